// The fatal end of a file that cannot be closed.
#pragma once

#include "base/short_string.h"
#include "services/dos_files.h"

namespace kintu {

// Closes the file; a failed close ends the program with its error at name.
void CloseOrFail(InputFile& file, const ShortString& name);

}  // namespace kintu
