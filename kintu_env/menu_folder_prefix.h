// What kintu-env's menu-folder commands share: the PREFIX argument taken as
// kintu takes MDIR, and fatal errors of the menu's file code reported on
// standard error.
#pragma once

#include <string>

#include "base/short_string.h"
#include "posix/locale_text.h"
#include "services/program_end.h"

namespace kintu {

// The one PREFIX argument of the command, as the menu prefix that MDIR with
// that value gives; text decoded as the menu decodes its environment, with
// the locale's text rules loaded into *locale and installed for the rest of
// the command. 0, or 2 after a message for bad arguments.
int MenuFolderPrefix(int argc, char** argv, const char* command, LocaleText* locale,
                     ShortString* prefix);

// The prefix as the system names its files, for messages.
std::string PrefixText(const ShortString& prefix);

// "Runtime error NNN at PLACE." goes to standard error and the program ends
// with the error number, as kintu ends.
ProgramEndHooks FatalErrorsToStandardError();

}  // namespace kintu
