// The master environment on a full 32 KB block: reading a variable, and
// replacing one, in an image held in memory and in an image file (the
// program's case, where every write reaches the file at once).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "kintu_env/environment_image.h"
#include "menu_model/master_environment.h"
#include "posix/memory_image.h"
#include "services/real_mode_memory.h"

namespace kintu {
namespace {

namespace fs = std::filesystem;

constexpr int kVariables = 280;  // of 108 bytes each: 30 KB of the 32 KB block

std::string Name(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "VAR%03d", i);
  return name;
}

// A 32 KB environment block filled with kVariables entries.
std::vector<uint8_t> FullImage() {
  MemoryImage image(NewEnvironmentImage(kMaxEnvironmentBytes));
  InstallRealModeMemory(&image);
  MasterEnvironment environment = FindMasterEnvironment();
  for (int i = 0; i < kVariables; ++i) {
    if (!AppendEnvironmentEntry(environment, Name(i) + "=" + std::string(100, 'a' + i % 26))) std::abort();
  }
  InstallRealModeMemory(nullptr);
  return image.Bytes();
}

// The image behind the benchmark: range(0) 0 in memory, 1 an image file.
class InstalledImage {
 public:
  explicit InstalledImage(bool file) {
    if (!file) {
      memory_ = std::make_unique<MemoryImage>(FullImage());
      InstallRealModeMemory(memory_.get());
      return;
    }
    path_ = (fs::temp_directory_path() / ("kintu-micro-env-" + std::to_string(getpid()))).string();
    std::string error;
    if (!WriteNewImageFile(path_, FullImage(), &error)) std::abort();
    file_ = std::make_unique<FileMemoryImage>();
    if (!file_->Open(path_, true)) std::abort();
    InstallRealModeMemory(file_.get());
  }
  ~InstalledImage() {
    InstallRealModeMemory(nullptr);
    file_.reset();
    if (!path_.empty()) fs::remove(path_);
  }

 private:
  std::unique_ptr<MemoryImage> memory_;
  std::unique_ptr<FileMemoryImage> file_;
  std::string path_;
};

void Label(benchmark::State& state) { state.SetLabel(state.range(0) == 0 ? "in memory" : "image file"); }

void BM_GetLastVariable(benchmark::State& state) {
  InstalledImage image(state.range(0) == 1);
  MasterEnvironment environment = FindMasterEnvironment();
  ShortString name(Name(kVariables - 1).c_str());
  for (auto _ : state) benchmark::DoNotOptimize(GetEnvironmentValue(environment, name));
  if (GetEnvironmentValue(environment, name).Length() != 100) state.SkipWithError("wrong value");
  Label(state);
}
BENCHMARK(BM_GetLastVariable)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_GetMissingVariable(benchmark::State& state) {
  InstalledImage image(state.range(0) == 1);
  MasterEnvironment environment = FindMasterEnvironment();
  for (auto _ : state) benchmark::DoNotOptimize(GetEnvironmentValue(environment, "MC"));
  Label(state);
}
BENCHMARK(BM_GetMissingVariable)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A replaced entry goes to the end of the list and the block behind its old
// place moves up. Replacing the variables in their order always takes the
// first entry: the whole block moves, the worst case.
void BM_SetFirstVariable(benchmark::State& state) {
  InstalledImage image(state.range(0) == 1);
  MasterEnvironment environment = FindMasterEnvironment();
  ShortString names[kVariables];
  for (int i = 0; i < kVariables; ++i) names[i] = ShortString(Name(i).c_str());
  const ShortString value(std::string(100, 'y').c_str());
  int next = 0;
  for (auto _ : state) {
    if (!SetEnvironmentValue(environment, names[next], value)) state.SkipWithError("the set failed");
    next = (next + 1) % kVariables;
  }
  Label(state);
}
BENCHMARK(BM_SetFirstVariable)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The hand-off's store: MC, new at the end of the full block, then replaced.
void BM_SetMC(benchmark::State& state) {
  InstalledImage image(state.range(0) == 1);
  MasterEnvironment environment = FindMasterEnvironment();
  const ShortString values[2] = {"07", "42"};
  int turn = 0;
  for (auto _ : state) {
    if (!SetEnvironmentValue(environment, "MC", values[turn])) state.SkipWithError("the set failed");
    turn ^= 1;
  }
  Label(state);
}
BENCHMARK(BM_SetMC)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kintu
