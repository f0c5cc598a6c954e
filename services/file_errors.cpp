/*
 * Turns a failed close into a fatal error naming the file.
 */
#include "services/file_errors.h"

#include "services/program_end.h"

namespace kintu {

void CloseOrFail(InputFile& file, const ShortString& name) {
  uint16_t error = file.Close();
  if (error != 0) FatalError(error, name);
}

}  // namespace kintu
