// A fresh program state for each test: every program-wide object as the
// program starts, so that no test sees what an earlier one left behind.
#pragma once

namespace kintu {

// The menu table, its prefix and the program title empty; the pick list,
// the line editor, the window defaults and the menu loop as built in; no
// backends and no memory image installed. Fixtures install theirs after it.
void FreshProgramState();

}  // namespace kintu
