/*
 * Turns the command line into a menu prefix and carries program text back out in the locale's
 * character set. Taking the prefix also loads and installs the locale, so it comes before other
 * text work. Messages, those of the fatal-error hooks included, pass through the same encoder.
 */
#include "kintu_env/menu_folder_prefix.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "menu_model/menu_table.h"
#include "posix/locale_text.h"
#include "services/cp437.h"
#include "services/dos_services.h"
#include "services/text_file.h"

namespace kintu {

int MenuFolderPrefix(int argc, char** argv, const char* command, LocaleText* locale,
                     ShortString* prefix) {
  const char* argument = nullptr;
  for (int i = 2; i < argc; ++i) {
    // A lone "-" is no option and is taken as the PREFIX; "-x" is refused.
    bool option = argv[i][0] == '-' && argv[i][1] != '\0';
    if (option || argument != nullptr) {
      std::fprintf(stderr, "kintu-env: %s takes exactly one PREFIX, not '%s'\n", command, argv[i]);
      return 2;
    }
    argument = argv[i];
  }
  if (argument == nullptr) {
    std::fprintf(stderr, "kintu-env: %s needs a PREFIX (such as examples/MAIN)\n", command);
    return 2;
  }
  if (std::strlen(argument) > ShortString::kCapacity) {
    std::fprintf(stderr, "kintu-env: the PREFIX is longer than the 255 characters a menu prefix holds\n");
    return 2;
  }
  // The menu's own text rules: lines and names in the locale's text.
  locale->LoadFromEnvironment();
  // Must precede the decoding below, which follows the installed text rules. Bad arguments have
  // already returned 2, with no locale installed.
  locale->Install();
  TextDecoding text;
  text.Feed(reinterpret_cast<const uint8_t*>(argument), std::strlen(argument));
  *prefix = MenuPrefixFromMdir(text.Text(), PrefixDotInLastComponentOnly());
  return 0;
}

std::string PrefixText(const ShortString& prefix) {
  std::string text;
  for (size_t i = 0; i < prefix.Length(); ++i) {
    // One program character may become several bytes, so the length the encoder returns decides
    // how much is appended.
    char encoded[LocaleText::kMaxEncoded];
    text.append(encoded, EncodeProgramText(prefix[i], encoded));
  }
  return text;
}

ProgramEndHooks FatalErrorsToStandardError() {
  ProgramEndHooks hooks;
  hooks.write_text = [](void*, const uint8_t* text, size_t length) {
    ShortString shown;
    // Carriage returns are dropped: "a\r\n" is printed as "a\n".
    for (size_t i = 0; i < length; ++i) {
      if (text[i] != '\r') shown.Append(text[i]);
    }
    std::fputs(PrefixText(shown).c_str(), stderr);
  };
  hooks.end_program = [](void*, uint8_t exit_code) { std::exit(exit_code); };
  return hooks;
}

}  // namespace kintu
