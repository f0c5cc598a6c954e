// The file on disk that a name of the program opens, for tools that look at
// a menu folder's files beside the program (their times, why one cannot be
// read).
#pragma once

#include <string>

#include "base/short_string.h"

namespace kintu {

// The path on disk, each component found whatever its letter case, as
// InputFile::Open finds it; false when there is no such file.
bool HostFileName(const ShortString& name, std::string* path);

}  // namespace kintu
