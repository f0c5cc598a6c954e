// A program or an in-process child function run in a pseudo terminal, with
// its output fed into a terminal emulator so that tests can read the screen
// a user would see.
//
// Typical use:
//
//   PtySession session;
//   PtyOptions options;
//   options.environment = {"KINTU_MEMORY=" + image_path};
//   ASSERT_TRUE(session.Start(KINTU_BINARY_DIR "/kintu", {}, options));
//   ASSERT_TRUE(session.WaitForText("Menu Options"));
//   session.Write("\r");
//   ASSERT_TRUE(session.WaitExit());
//   EXPECT_EQ(session.ExitCode(), 3);
//
// Every wait blocks in poll() on the pty and gives up after its timeout
// (generous by default); a wait that gives up returns false, so a test
// asserts on the result instead of on elapsed time.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "textscreen/screen.h"

namespace kintu {

// Long enough for a whole program to start on a small, busy machine with
// sanitizers; only a test that is failing anyway waits this long.
constexpr int kDefaultWaitMs = 30000;

struct PtyOptions {
  int columns = 80;
  int rows = 25;
  // Applied in order over the inherited environment and the defaults
  // TERM=xterm-256color and LC_ALL=C.UTF-8: "NAME=VALUE" sets, "NAME" unsets.
  std::vector<std::string> environment;
  // The child's working directory; empty keeps the test's.
  std::string working_directory;
  // The child's argv[0] for Start; empty gives the path. A leading "-" is
  // how login starts a login shell.
  std::string argv0;
};

// One cell of the emulated screen.
struct EmulatedCell {
  std::string text;     // UTF-8; " " for an empty cell
  int foreground = -1;  // palette index 0-15 (SGR 30-37 -> 0-7, 90-97 -> 8-15); -1 default
  int background = -1;  // palette index; -1 default
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool underline = false;
};

class PtySession {
 public:
  PtySession();
  ~PtySession();  // kills a child still running and reaps it
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Runs the program (argv[0] is the path) in a new pty. False when the pty
  // or the fork fails; a failed exec ends the child with exit code 127.
  bool Start(const std::string& path, const std::vector<std::string>& args,
             const PtyOptions& options = {});
  // Runs child() in a forked copy of the test process whose standard
  // input, output and error are the pty; its result is the exit code
  // (the child leaves with _exit, never returning into the test).
  bool StartFunction(const std::function<int()>& child, const PtyOptions& options = {});

  pid_t Pid() const { return pid_; }
  int MasterFd() const { return master_; }

  // Bytes typed at the terminal.
  bool Write(std::string_view bytes);
  // Reads what arrives within timeout_ms (0: only what is there); true when
  // anything came.
  bool Pump(int timeout_ms);
  // Pumps until the predicate holds, looking at it whenever output arrives
  // and every 20 ms; false when the timeout passed first.
  bool WaitFor(const std::function<bool(const PtySession&)>& predicate,
               int timeout_ms = kDefaultWaitMs);
  bool WaitForText(std::string_view text, int timeout_ms = kDefaultWaitMs);
  // The raw output since the session started holds the bytes.
  bool WaitForOutput(std::string_view bytes, int timeout_ms = kDefaultWaitMs);

  // All bytes the child has written so far.
  const std::string& Output() const { return output_; }
  // The bytes written since the last call (or the start).
  std::string TakeOutput();

  // The emulated screen, 1-based. A row is the UTF-8 text of all its cells.
  std::string Row(int row) const;
  std::string ScreenText() const;  // all rows, each ended with '\n'
  EmulatedCell CellAt(int row, int column) const;
  // The cell as the program's screen model holds it: the code page 437
  // character ('?' when it has none) and the DOS attribute of its colours
  // (blink as bit 7; a reversed cell with its colours swapped).
  Cell DosCellAt(int row, int column) const;
  // The top left 80 x 25 cells as DosCellAt gives them, for comparing
  // with a screen model or a golden dump.
  Screen EmulatedScreen() const;
  bool ScreenContains(std::string_view text) const;
  int CursorRow() const;
  int CursorColumn() const;
  bool CursorVisible() const { return cursor_visible_; }
  // VTERM_PROP_CURSORSHAPE_BLOCK (1), _UNDERLINE (2) or _BAR_LEFT (3).
  int CursorShape() const { return cursor_shape_; }
  bool AlternateScreenSeen() const { return alternate_screen_seen_; }
  // Lines that the child's output scrolled off the emulated screen's top.
  int ScrolledLines() const { return scrolled_lines_; }
  int ScreenRows() const { return rows_; }
  int ScreenColumns() const { return columns_; }

  // Sets the pty's window size (the child gets SIGWINCH) and the emulator's.
  void Resize(int columns, int rows);
  bool Signal(int signal_number);
  // Some process of the child's session has started the program name (its
  // executable's base name, at most 15 bytes as the kernel keeps it). Once
  // it has, the program runs with its own signal dispositions, not those
  // of the shell that is starting it.
  bool SessionRuns(std::string_view name) const { return SessionProcess(name) > 0; }
  // The process id of such a process; -1 when there is none.
  pid_t SessionProcess(std::string_view name) const;
  // Closes the terminal as a closed terminal window does: the child gets
  // SIGHUP and reads and writes fail with EIO. Screen and output stay
  // readable; nothing more arrives.
  void CloseTerminal();
  // Pumps output until the child has ended and its output is all read (the
  // pty closed, or a second without more from a process that outlives the
  // child); false when it is still running.
  bool WaitExit(int timeout_ms = kDefaultWaitMs);
  bool Exited() const { return exited_; }
  int Status() const { return status_; }  // as waitpid gives it
  int ExitCode() const;                   // -1 unless it exited normally
  int TermSignal() const;                 // 0 unless a signal ended it

  // The pty's modes just before the child ran, and now (all zero once the
  // terminal is closed).
  const termios& TermiosAtStart() const { return termios_at_start_; }
  termios TermiosNow() const;

 private:
  struct Emulator;
  bool Launch(const std::function<void()>& run_child, const PtyOptions& options);
  void Feed(const char* bytes, size_t length);
  void Reap(bool block);

  pid_t pid_ = -1;
  int master_ = -1;
  bool output_ended_ = false;
  bool exited_ = false;
  int status_ = 0;
  int rows_ = 25;
  int columns_ = 80;
  std::string output_;
  size_t taken_ = 0;
  termios termios_at_start_{};
  bool cursor_visible_ = true;
  int cursor_shape_ = 1;
  bool alternate_screen_seen_ = false;
  int scrolled_lines_ = 0;
  bool resizing_ = false;
  std::unique_ptr<Emulator> emulator_;
};

// The modes a program must give back: input, output, control and local
// flags and the control characters.
bool SameTerminalModes(const termios& a, const termios& b);

// Where a program of that name lies on PATH; empty when it is not there.
std::string FindOnPath(const std::string& name);

}  // namespace kintu
