// The POSIX build's run of a DOS case: the same core in this process, on
// the headless backend with a mouse, the master environment in a memory
// image of the same size and entries, and the keys fed as TESTSHEL.COM
// feeds them.
#include <unistd.h>

#include <stdexcept>

#include "kintu_env/environment_image.h"
#include "menu_model/master_environment.h"
#include "menu_model/menu_table.h"
#include "menu_ui/command_line.h"
#include "menu_ui/menu_loop.h"
#include "posix/memory_image.h"
#include "services/dos_services.h"
#include "tests/dos/host_runs.h"
#include "tests/support/headless.h"
#include "tests/support/temp_dir.h"
#include "textscreen/keyboard.h"
#include "textscreen/windows.h"
#include "widgets/pick_list.h"

namespace kintu::dostest {
namespace {

// Thrown out of Wait when no key is left. RunProgram catches only ProgramEnded, so this passes
// through the menu loop to RunOnPosix, which marks the run stuck.
struct KeysUsedUp {};

// One key whenever the program waits for one; none typed ahead.
class FeedingInput final : public Display, public InputSource {
 public:
  explicit FeedingInput(const std::vector<uint16_t>& keys) : keys_(keys) {}

  // The latest picture is kept here, and Wait copies it when it meets a kSnapshot.
  void Present(const Screen& screen, const CursorState& cursor, const PointerState&) override {
    shown_.screen = screen;
    shown_.cursor_column = cursor.column;
    shown_.cursor_row = cursor.row;
    shown_.cursor_visible = cursor.shape != CursorShape::kInvisible;
    shown_.cursor_shape = cursor.shape;
  }
  InputEvent Wait(int32_t timeout_ms) override {
    // A poll with no timeout gets an empty event and uses up no key, so the program never sees a
    // key typed ahead.
    if (timeout_ms == 0) return InputEvent();
    // Snapshots are taken before the check for the end, so one that closes the list still yields
    // its picture.
    while (next_ < keys_.size() && keys_[next_] == kSnapshot) {
      shown_.insert = InsertBit();
      snapshots.push_back(shown_);
      ++next_;
    }
    if (next_ == keys_.size()) throw KeysUsedUp();
    InputEvent event;
    // The marker needs three more words: x, y and the buttons. Pixels become 1-based cells, so x =
    // 632 gives 632 / 8 + 1 = 80.
    if (keys_[next_] == kMouseState && next_ + 3 < keys_.size()) {
      event.kind = InputEvent::Kind::kMouse;
      event.column = static_cast<uint8_t>(keys_[next_ + 1] / 8 + 1);
      event.row = static_cast<uint8_t>(keys_[next_ + 2] / 8 + 1);
      event.buttons = static_cast<uint8_t>(keys_[next_ + 3]);
      next_ += 4;
      return event;
    }
    event.kind = InputEvent::Kind::kKey;
    event.key = keys_[next_++];
    return event;
  }
  bool MousePresent() override { return true; }
  void EnableMouseReports() override {}

  std::vector<Picture> snapshots;

 private:
  std::vector<uint16_t> keys_;
  size_t next_ = 0;
  Picture shown_;
};

std::vector<uint8_t> EnvironmentBytes() {
  MasterEnvironment environment = FindMasterEnvironment();
  std::vector<uint8_t> bytes(environment.size);
  for (uint16_t i = 0; i < environment.size; ++i) {
    TheRealModeMemory()->ReadByte(environment.segment, i, &bytes[i]);
  }
  return bytes;
}

ShortString Short(const std::string& text) { return ShortString(text.data(), text.size()); }

void FillEnvironment(const DosCase& run) {
  for (const std::string& entry : run.environment) {
    size_t equals = entry.find('=');
    // The entry is split at its first equals sign, so A=B=C sets A to B=C.
    if (!SetEnvironmentValue(FindMasterEnvironment(), Short(entry.substr(0, equals)),
                             Short(entry.substr(equals + 1)))) {
      throw std::runtime_error("the case's environment does not fit: " + entry);
    }
  }
}

int RunProgram(const std::string& tail) {
  const char* arguments[2] = {"kintu", tail.c_str()};
  SetCommandTail(2, arguments);
  // An end raised deep in the core arrives as ProgramEnded. Its code is returned just like that of
  // a menu loop that comes back.
  try {
    if (IsNumberMode()) RunNumberMode(CommandArgument(1));
    return RunMenuLoop(IsBuildMode());
  } catch (const ProgramEnded& end) {
    return end.exit_code;
  }
}

}  // namespace

// Two mouse states, pressed and released, in the pixels that Wait turns back into cells: column 80
// is x = 632.
std::vector<uint16_t> Click(uint8_t column, uint8_t row, uint16_t buttons) {
  uint16_t x = static_cast<uint16_t>((column - 1) * 8), y = static_cast<uint16_t>((row - 1) * 8);
  return {kMouseState, x, y, buttons, kMouseState, x, y, 0};
}

HostRun RunOnPosix(const DosCase& run) {
  kintu::testing::TempDir directory;
  for (const std::string& name : run.directories) directory.MakeDir(name);
  for (const auto& [name, bytes] : run.files) directory.Write(name, bytes);
  char previous[4096];
  if (getcwd(previous, sizeof previous) == nullptr || chdir(directory.path().c_str()) != 0) {
    throw std::runtime_error("cannot enter " + directory.path());
  }
  HostRun result;
  {
    HeadlessBackend backend(/*mouse_present=*/true);
    backend.Install();
    FeedingInput input(run.keys);
    InstallBackends({&input, &input, &backend});
    MemoryImage image(NewEnvironmentImage(run.environment_size));
    InstallRealModeMemory(&image);
    // The menu table and the pick list outlive a run, so they are reset for the next case in this
    // process. FillEnvironment needs the memory image installed above.
    TheMenuTable().Reset();
    ResetPickList();
    FillEnvironment(run);
    try {
      result.exit_code = RunProgram(run.tail);
      result.finished = true;
    } catch (const KeysUsedUp&) {
      result.stuck = true;
    }
    result.snapshots = input.snapshots;
    result.last.screen = TheScreen();
    CursorState cursor = GetCursor();
    result.last.cursor_column = cursor.column;
    result.last.cursor_row = cursor.row;
    result.last.cursor_visible = cursor.shape != CursorShape::kInvisible;
    result.last.cursor_shape = cursor.shape;
    result.last.insert = InsertBit();
    result.environment = EnvironmentBytes();
    result.standard_output = backend.StandardOutput();
    // The image is a local of this block, so the global pointer is cleared before it is destroyed.
    // EnvironmentBytes above still reads through it.
    InstallRealModeMemory(nullptr);
  }
  // The current directory belongs to the whole process, so it is restored before the temporary
  // directory goes away and before another case starts.
  if (chdir(previous) != 0) throw std::runtime_error("cannot go back to the test's directory");
  result.files = ReadDirectory(directory.path());
  return result;
}

}  // namespace kintu::dostest
