// The terminal input decoder over any bytes from the terminal (UTF-8 or a
// single-byte character set, with or without mouse reports): decoding always
// makes progress to the end of the input, and every event is one the
// keyboard and mouse layers can take.
#include <fcntl.h>
#include <unistd.h>

#include "fuzz/support/fuzz_support.h"
#include "posix/terminal_input.h"
#include "posix/terminal_profile.h"

using namespace kintu;

static const TerminalProfile& Profile(bool utf8, bool mouse) {
  static TerminalProfile profiles[4];
  static bool loaded = false;
  if (!loaded) {
    setenv("TERM", "xterm-256color", 1);
    unsetenv("KINTU_NOMOUSE");
    for (int i = 0; i < 4; ++i) {
      FUZZ_CHECK(LoadTerminalProfile("xterm-256color", &profiles[i]));
      BuildGlyphTables(i & 1 ? "UTF-8" : "ISO-8859-1", &profiles[i]);
      profiles[i].has_mouse = i & 2;
    }
    loaded = true;
  }
  return profiles[(utf8 ? 1 : 0) | (mouse ? 2 : 0)];
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;  // stays within a pipe's buffer
  fuzzing::Input input(data, size);
  uint8_t mode = input.Byte();
  std::string bytes = input.Rest();
  int fds[2];
  FUZZ_CHECK(pipe(fds) == 0);
  FUZZ_CHECK(write(fds[1], bytes.data(), bytes.size()) == ssize_t(bytes.size()));
  close(fds[1]);
  int out = open("/dev/null", O_WRONLY);
  {
    TerminalInput decoder(fds[0], out, Profile(mode & 1, mode & 2), -1, nullptr);
    // No wait: every begun sequence is taken as it stands at once; 1 ms: the
    // rest of one split across reads still joins it.
    decoder.SetEscapeWait(mode & 8 ? 1 : 0);
    if (mode & 4) decoder.EnableMouseReports();
    bool closed = false;
    for (size_t polls = 0; polls <= 64 * bytes.size() + 64 && !closed; ++polls) {
      InputEvent event = decoder.Wait(mode & 8 ? 1 : 0);
      closed = event.kind == InputEvent::Kind::kClosed;
      if (event.kind == InputEvent::Kind::kMouse) {
        FUZZ_CHECK(event.column >= 1 && event.row >= 1 && event.buttons <= 7);
      }
    }
    FUZZ_CHECK(closed);
  }
  close(fds[0]);
  close(out);
  return 0;
}
