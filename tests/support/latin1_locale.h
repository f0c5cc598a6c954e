// A locale whose character set is not UTF-8, for tests of text in the
// locale's character set: en_US.ISO-8859-1, compiled with localedef into a
// directory of its own (LOCPATH), since a machine seldom has it generated.
// A machine where it cannot be made fails the test that asks for it.
#pragma once

#include <string>

namespace kintu::testing {

constexpr char kLatin1Locale[] = "en_US.ISO-8859-1";

// The directory to name in LOCPATH; empty, with a test failure, when
// localedef could not make the locale.
const std::string& Latin1LocalePath();

}  // namespace kintu::testing
