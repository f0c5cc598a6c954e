/*
 * Installs an image file as the real-mode memory just long enough to look up one variable, and
 * returns the value as a string.
 */
#include "tests/support/image_file.h"

#include "menu_model/master_environment.h"
#include "posix/memory_image.h"
#include "services/real_mode_memory.h"

namespace kintu::testing {

std::string ImageVariable(const std::string& path, const char* name) {
  FileMemoryImage memory;
  if (!memory.Open(path, false)) return "<no image>";
  InstallRealModeMemory(&memory);
  ShortString value = GetEnvironmentValue(FindMasterEnvironment(), name);
  // The image is a local object, so the global must let go of it before the return destroys it.
  InstallRealModeMemory(nullptr);
  return std::string(reinterpret_cast<const char*>(value.Data()), value.Length());
}

}  // namespace kintu::testing
