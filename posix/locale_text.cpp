#include "posix/locale_text.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>

namespace kintu {

bool LocaleTextIsUtf8() {
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

}  // namespace kintu
