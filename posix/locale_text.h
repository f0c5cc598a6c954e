// The locale's text encoding, for the programs that draw no screen as well
// as for the menu.
#pragma once

namespace kintu {

// Whether the locale's text (LC_CTYPE, taken from the environment) is UTF-8.
bool LocaleTextIsUtf8();

}  // namespace kintu
