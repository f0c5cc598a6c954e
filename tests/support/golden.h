// Golden screens: a screen compared cell by cell with tests/golden/NAME.txt,
// a dump as platform/screen_dump.h writes it.
//
//   EXPECT_TRUE(ScreenMatchesGolden("menu_screen_title_24"));
//
// A mismatch shows the expected and the actual picture and lists every
// differing cell (row, column, character and attribute, expected / actual).
// Run the tests with KINTU_UPDATE_GOLDEN=1 to write the files from what the
// screens show now, then look at the pictures before committing them.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "textscreen/screen.h"

namespace kintu {

::testing::AssertionResult ScreenMatchesGolden(const std::string& name,
                                               const Screen& screen = TheScreen());

// The same as an expectation, for tests that need no message of their own.
void ExpectScreenMatchesGolden(const std::string& name, const Screen& screen = TheScreen());

}  // namespace kintu
