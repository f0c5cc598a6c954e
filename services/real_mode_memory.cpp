/*
 * Holds the one installed memory as a plain pointer; it is never deleted here.
 */
#include "services/real_mode_memory.h"

namespace kintu {
namespace {

RealModeMemory* installed_memory = nullptr;

}  // namespace

RealModeMemory* TheRealModeMemory() { return installed_memory; }

void InstallRealModeMemory(RealModeMemory* memory) { installed_memory = memory; }

}  // namespace kintu
