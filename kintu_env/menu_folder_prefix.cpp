#include "kintu_env/menu_folder_prefix.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "menu_ui/menu_loop.h"
#include "posix/posix_program.h"
#include "textscreen/cp437.h"
#include "textscreen/text_file.h"

namespace kintu {

int MenuFolderPrefix(int argc, char** argv, const char* command, ShortString* prefix) {
  const char* argument = nullptr;
  for (int i = 2; i < argc; ++i) {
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
  UseLocaleText();
  TextDecoding text;
  text.Feed(reinterpret_cast<const uint8_t*>(argument), std::strlen(argument));
  *prefix = MenuPrefixFromMdir(text.Text());
  // The menu cuts a prefix at its first ".": one in a folder's name would
  // leave another folder's menu.
  const ShortString cut = text.Text().Copy(prefix->Length() + 1, ShortString::kCapacity);
  if (cut.Pos('/') != 0 || cut.Pos('\\') != 0) {
    std::fprintf(stderr,
                 "kintu-env: '%s' holds a '.' before its last '/': the menu cuts a prefix at its "
                 "first '.', here to '%s'; name the menu without one (examples/MAIN, not "
                 "./examples/MAIN)\n",
                 argument, PrefixText(*prefix).c_str());
    return 2;
  }
  return 0;
}

std::string PrefixText(const ShortString& prefix) {
  std::string text;
  const bool utf8 = TheTextDecoder() != nullptr;
  for (size_t i = 0; i < prefix.Length(); ++i) {
    char encoded[4] = {static_cast<char>(prefix[i])};
    text.append(encoded, utf8 ? EncodeTextUtf8(prefix[i], encoded) : 1);
  }
  return text;
}

ProgramEndHooks FatalErrorsToStandardError() {
  ProgramEndHooks hooks;
  hooks.write_text = [](void*, const uint8_t* text, size_t length) {
    ShortString shown;
    for (size_t i = 0; i < length; ++i) {
      if (text[i] != '\r') shown.Append(text[i]);
    }
    std::fputs(PrefixText(shown).c_str(), stderr);
  };
  hooks.end_program = [](void*, uint8_t exit_code) { std::exit(exit_code); };
  return hooks;
}

}  // namespace kintu
