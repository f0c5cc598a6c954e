/*
 * Builds the locale on the first call, in a temporary directory that lasts until the process
 * exits, and hands later callers the same path.
 */
#include "tests/support/latin1_locale.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/temp_dir.h"

namespace kintu::testing {

const std::string& Latin1LocalePath() {
  static TempDir directory;
  static const std::string path = [] {
    const std::string command = "localedef -i en_US -f ISO-8859-1 '" + directory.File(kLatin1Locale) +
                                "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0 ? directory.path() : std::string();
  }();
  // Stands outside the one-time initializer, so each call fails its test, not just the first.
  EXPECT_FALSE(path.empty()) << "localedef could not make " << kLatin1Locale
                             << " (the Debian package locales has it)";
  return path;
}

}  // namespace kintu::testing
