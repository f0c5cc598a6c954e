// The shortcut file MenuPrefix + "K.CFG": a text cache of one menu's title,
// header and entries, so that a normal start need not open every batch file.
// It is read in every pass and rewritten only in build mode.
#pragma once

#include "base/short_string.h"

namespace kintu {

// MenuPrefix + "K.CFG".
ShortString ShortcutFileName(const ShortString& menu_prefix);

// When the file of the current menu can be opened: MenuTitle and MenuHeader
// from its first two lines; nothing else changes.
void ReadShortcutTitles();

// When the file can be opened: title, header, Count and the entries from the
// whole file. A count beyond the table's 49 slots keeps the first 49 entries;
// the rest are read (a malformed number there is still fatal) and dropped.
void ReadShortcutFile();

// Writes the file anew from the menu table. The old file is replaced only once the new one is
// complete; every failure is fatal with its DOS error number.
void WriteShortcutFile();

}  // namespace kintu
