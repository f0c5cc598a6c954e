/*
 * Runs a child on the slave side of a pseudo terminal and mirrors what it prints into a libvterm
 * screen. Launch forks and sets up the emulator, while Start and StartFunction supply what the
 * child runs. Output comes in through Pump, which hands it to Feed; the waits are loops around
 * Pump. The screen readers see only what has been fed so far, so a test has to pump or wait before
 * it reads. output_ended_ marks the end of the output and exited_ the reaped child, and the two
 * can come in either order.
 */
#include "tests/support/pty_session.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "services/cp437.h"

extern char** environ;

namespace kintu {

// Defined here so that the header needs no libvterm. The screen belongs to vt and goes with it in
// vterm_free; both stay null until Launch.
struct PtySession::Emulator {
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
};

namespace {

using SteadyClock = std::chrono::steady_clock;

// Never negative, because poll() takes a negative timeout as a wait without end. The cast
// truncates, so 0.9 ms left gives 0 and counts as expired.
int RemainingMs(SteadyClock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

// The lead byte takes the highest bits and each further byte six: U+00E9 gives C3 A9.
void AppendUtf8(uint32_t c, std::string* out) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | c >> 6));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | c >> 12));
    out->push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | c >> 18));
    out->push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

int PaletteIndex(const VTermColor& color, bool foreground) {
  // Asked first, since libvterm marks a default colour by a flag on top of its indexed or direct
  // type. DosCellAt takes any negative result as the default.
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&color) : VTERM_COLOR_IS_DEFAULT_BG(&color)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&color)) return color.indexed.idx;
  return -2;  // a direct colour: never sent by the program
}

// ANSI colour order to DOS colour order (the mapping is its own inverse).
constexpr uint8_t kDosOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::vector<std::string> ChildEnvironment(const std::vector<std::string>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  // The defaults go ahead of the caller's changes, so a caller can replace or unset them. Each
  // change first removes the entries of its name, so a name set twice ends up once, with the last
  // value.
  std::vector<std::string> all = {"TERM=xterm-256color", "LC_ALL=C.UTF-8"};
  all.insert(all.end(), changes.begin(), changes.end());
  for (const std::string& change : all) {
    std::string name = change.substr(0, change.find('='));
    // The '=' is part of the comparison, or a change of PATH would remove PATH_INFO too.
    std::erase_if(env, [&](const std::string& e) { return e.compare(0, name.size() + 1, name + "=") == 0; });
    if (change.find('=') != std::string::npos) env.push_back(change);
  }
  return env;
}

}  // namespace

PtySession::PtySession() : emulator_(std::make_unique<Emulator>()) {}

PtySession::~PtySession() {
  // An exited child has been reaped and its id may belong to another process by now, so nothing is
  // signalled then.
  if (pid_ > 0 && !exited_) {
    // The child leads its own session: end its helpers as well.
    kill(-pid_, SIGKILL);
    // Covers a child that does not lead its group yet, for which the group kill finds nothing.
    kill(pid_, SIGKILL);
    Reap(true);
  }
  if (master_ >= 0) close(master_);
  if (emulator_->vt != nullptr) vterm_free(emulator_->vt);
}

bool PtySession::Start(const std::string& path, const std::vector<std::string>& args,
                       const PtyOptions& options) {
  std::vector<std::string> env = ChildEnvironment(options.environment);
  std::vector<std::string> argv_strings = {options.argv0.empty() ? path : options.argv0};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  // Built before the fork: the child only calls exec.
  std::vector<char*> argv, envp;
  // The arrays point into the strings, which must stay unchanged until the fork. execve wants both
  // arrays ended by a null pointer.
  for (std::string& a : argv_strings) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  // execve returns only when it fails; the child then reaches the _exit(127) in Launch.
  return Launch([&] { execve(path.c_str(), argv.data(), envp.data()); }, options);
}

bool PtySession::StartFunction(const std::function<int()>& child, const PtyOptions& options) {
  std::vector<std::string> env = ChildEnvironment(options.environment);
  return Launch(
      [&] {
        clearenv();
        // putenv keeps the pointer and makes no copy. That holds because env lives until the child
        // leaves.
        for (std::string& e : env) putenv(e.data());
        // _exit runs no exit handlers and flushes no stdio buffers copied from the test process,
        // so a child that prints through stdio has to flush it itself.
        _exit(child());
      },
      options);
}

bool PtySession::Launch(const std::function<void()>& run_child, const PtyOptions& options) {
  // A session runs one child: pid_ stays set after the child has ended, so a second start fails.
  if (pid_ > 0) return false;
  rows_ = options.rows;
  columns_ = options.columns;
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows_);
  size.ws_col = static_cast<unsigned short>(columns_);
  // The child waits for the parent's go so that the modes at start are
  // read before the child can change them.
  int go[2];
  if (pipe(go) != 0) return false;
  // The child gets a session of its own with the slave as its terminal. Its pid is therefore also
  // the group and session id, on which the destructor and SessionProcess rely.
  pid_ = forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ < 0) {
    close(go[0]);
    close(go[1]);
    return false;
  }
  if (pid_ == 0) {
    // If the child kept this write end, its read could not see the end of file should the parent
    // die before the go.
    close(go[1]);
    char byte;
    while (read(go[0], &byte, 1) < 0 && errno == EINTR) {
    }
    close(go[0]);
    if (!options.working_directory.empty() && chdir(options.working_directory.c_str()) != 0) _exit(126);
    run_child();
    _exit(127);
  }
  close(go[0]);
  // On Linux the master reports the modes of the pair, so the parent needs no slave descriptor.
  // TermiosNow works the same way.
  tcgetattr(master_, &termios_at_start_);
  // Pump reads until EAGAIN and would hang on a blocking descriptor.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  emulator_->vt = vterm_new(rows_, columns_);
  vterm_set_utf8(emulator_->vt, 1);
  // Answers to the terminal's queries go back to the child, as a real
  // terminal's would.
  vterm_output_set_callback(
      emulator_->vt,
      [](const char* s, size_t len, void* user) {
        // A C callback cannot capture, so the session comes in through user. It can be neither
        // copied nor moved, so the pointer stays good.
        int fd = static_cast<PtySession*>(user)->master_;
        while (len > 0) {
          ssize_t n = write(fd, s, len);
          if (n <= 0) return;
          s += n;
          len -= static_cast<size_t>(n);
        }
      },
      this);
  emulator_->screen = vterm_obtain_screen(emulator_->vt);
  // Static because libvterm keeps a pointer to the table, not a copy.
  static const VTermScreenCallbacks callbacks = {
      .damage = nullptr,
      .moverect = nullptr,
      .movecursor = nullptr,
      .settermprop =
          [](VTermProp prop, VTermValue* value, void* user) {
            auto* self = static_cast<PtySession*>(user);
            if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible_ = value->boolean != 0;
            if (prop == VTERM_PROP_CURSORSHAPE) self->cursor_shape_ = value->number;
            // Stays true after the program leaves the alternate screen, so a test can still tell
            // that it was used.
            if (prop == VTERM_PROP_ALTSCREEN && value->boolean) self->alternate_screen_seen_ = true;
            return 1;
          },
      .bell = nullptr,
      .resize = nullptr,
      .sb_pushline =
          [](int, const VTermScreenCell*, void* user) {
            auto* self = static_cast<PtySession*>(user);
            if (!self->resizing_) ++self->scrolled_lines_;
            return 1;
          },
      .sb_popline = nullptr,
  };
  vterm_screen_set_callbacks(emulator_->screen, &callbacks, this);
  vterm_screen_enable_altscreen(emulator_->screen, 1);
  // libvterm wants a reset before the first input. With the callbacks already in place, the
  // properties it sets reach the session too.
  vterm_screen_reset(emulator_->screen, 1);
  ssize_t written;
  do {
    // The modes are saved and the emulator is ready, so the child may run now.
    written = write(go[1], "g", 1);
  } while (written < 0 && errno == EINTR);
  close(go[1]);
  return true;
}

// A short write drops what went out and goes on with the rest, so true means that the pty took
// every byte.
bool PtySession::Write(std::string_view bytes) {
  if (master_ < 0) return false;
  while (!bytes.empty()) {
    ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd p = {master_, POLLOUT, 0};
      // Sleeps until the pty has room instead of spinning on EAGAIN.
      poll(&p, 1, 1000);
      continue;
    }
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// The raw bytes are kept beside the emulation, for WaitForOutput and TakeOutput. An escape
// sequence cut between two reads does no harm, as libvterm keeps its parser state from call to
// call.
void PtySession::Feed(const char* bytes, size_t length) {
  output_.append(bytes, length);
  vterm_input_write(emulator_->vt, bytes, length);
  vterm_screen_flush_damage(emulator_->screen);
}

// The timeout bounds the wait for the first bytes only; after that it reads on until the pty is
// empty.
bool PtySession::Pump(int timeout_ms) {
  if (master_ < 0 || output_ended_) return false;
  bool any = false;
  pollfd p = {master_, POLLIN, 0};
  int ready = poll(&p, 1, timeout_ms);
  // A hang-up also makes poll ready, so the end of the output still reaches the read below.
  if (ready <= 0) return false;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n > 0) {
      Feed(buffer, static_cast<size_t>(n));
      any = true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // EIO: every slave descriptor is closed, the child's output is over.
    if (n == 0 || errno != EAGAIN) output_ended_ = true;
    break;
  }
  return any;
}

bool PtySession::WaitFor(const std::function<bool(const PtySession&)>& predicate, int timeout_ms) {
  auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    // Takes in what is already there before the first look, so even a timeout of 0 sees it. The
    // predicate is asked ahead of the deadline, so output from the last slice counts as well.
    Pump(0);
    if (predicate(*this)) return true;
    if (RemainingMs(deadline) == 0) return false;
    // Short slices: a predicate may look at more than the output (the
    // terminal's modes, the child's state).
    int slice = RemainingMs(deadline) < 20 ? RemainingMs(deadline) : 20;
    if (output_ended_) {
      // Pump would return at once here and the loop would spin.
      poll(nullptr, 0, slice);
    } else {
      Pump(slice);
    }
  }
}

// Each row is searched alone, so text that wraps onto the next row is not found.
bool PtySession::WaitForText(std::string_view text, int timeout_ms) {
  return WaitFor([text](const PtySession& s) { return s.ScreenContains(text); }, timeout_ms);
}

// TakeOutput only moves a mark, so bytes already taken still match here.
bool PtySession::WaitForOutput(std::string_view bytes, int timeout_ms) {
  return WaitFor([bytes](const PtySession& s) { return s.Output().find(bytes) != std::string::npos; },
                 timeout_ms);
}

std::string PtySession::TakeOutput() {
  // taken_ is an offset into output_, which only grows: with 10 bytes taken and 25 there, this
  // gives the 15 new ones.
  std::string taken = output_.substr(taken_);
  taken_ = output_.size();
  return taken;
}

EmulatedCell PtySession::CellAt(int row, int column) const {
  EmulatedCell result;
  VTermScreenCell cell{};
  VTermPos pos = {row - 1, column - 1};
  // A position off the screen, or a session not started, gives a blank in default colours.
  if (emulator_->screen == nullptr || !vterm_screen_get_cell(emulator_->screen, pos, &cell)) {
    result.text = " ";
    return result;
  }
  // A cell can hold a base character and combining ones; a 0 ends them unless the array is full.
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
    AppendUtf8(cell.chars[i], &result.text);
  }
  if (result.text.empty()) result.text = " ";
  result.foreground = PaletteIndex(cell.fg, true);
  result.background = PaletteIndex(cell.bg, false);
  result.bold = cell.attrs.bold;
  result.blink = cell.attrs.blink;
  result.reverse = cell.attrs.reverse;
  result.underline = cell.attrs.underline != 0;
  return result;
}

Cell PtySession::DosCellAt(int row, int column) const {
  VTermScreenCell cell{};
  VTermPos pos = {row - 1, column - 1};
  Cell result;
  if (emulator_->screen == nullptr || !vterm_screen_get_cell(emulator_->screen, pos, &cell)) return result;
  int code = cell.chars[0] == 0 ? ' ' : UnicodeToCp437(cell.chars[0]);
  result.character = static_cast<uint8_t>(code < 0 ? '?' : code);
  int fg = PaletteIndex(cell.fg, true);
  int bg = PaletteIndex(cell.bg, false);
  // The table maps the three colour bits, so the brightness bit is carried over beside it: ANSI 9
  // gives 4 | 8 = 12. A default foreground becomes 7.
  fg = fg < 0 ? 7 : (kDosOfAnsi[fg & 7] | (fg & 8));
  // The attribute has three bits for the background, as bit 7 is blink, so a bright background
  // comes out as its plain colour.
  bg = bg < 0 ? 0 : kDosOfAnsi[bg & 7];
  if (cell.attrs.bold) fg |= 8;
  // The colour bits change places while brightness stays with the foreground: 14 on 1 becomes 9 on
  // 6, attribute 69h.
  if (cell.attrs.reverse) {
    int swapped = fg;
    fg = bg | (swapped & 8);
    bg = swapped & 7;
  }
  result.attribute = static_cast<uint8_t>((cell.attrs.blink ? 0x80 : 0) | bg << 4 | fg);
  return result;
}

// Goes by the model's size, not the emulator's; positions outside a smaller terminal give a
// default Cell.
Screen PtySession::EmulatedScreen() const {
  Screen screen;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      screen.At(static_cast<uint8_t>(row), static_cast<uint8_t>(column)) = DosCellAt(row, column);
    }
  }
  return screen;
}

// Nothing is trimmed, so trailing blanks belong to the row, and a byte offset is no column once a
// character takes several bytes.
std::string PtySession::Row(int row) const {
  std::string text;
  for (int column = 1; column <= columns_; ++column) text += CellAt(row, column).text;
  return text;
}

std::string PtySession::ScreenText() const {
  std::string text;
  for (int row = 1; row <= rows_; ++row) text += Row(row) + "\n";
  return text;
}

bool PtySession::ScreenContains(std::string_view text) const {
  for (int row = 1; row <= rows_; ++row) {
    if (Row(row).find(text) != std::string::npos) return true;
  }
  return false;
}

// Needs a started session, since vt is null before Launch has made it.
int PtySession::CursorRow() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(emulator_->vt), &pos);
  return pos.row + 1;
}

int PtySession::CursorColumn() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(emulator_->vt), &pos);
  return pos.col + 1;
}

void PtySession::Resize(int columns, int rows) {
  columns_ = columns;
  rows_ = rows;
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  // Rows the emulator drops when it shrinks are no scrolling by the child.
  resizing_ = true;
  vterm_set_size(emulator_->vt, rows, columns);
  resizing_ = false;
  // The kernel reports a changed size with SIGWINCH. The emulator already has the new size when
  // the redraw is pumped.
  ioctl(master_, TIOCSWINSZ, &size);
}

void PtySession::CloseTerminal() {
  // Keeps what the child has written so far, which could not be read after the close.
  Pump(0);
  if (master_ >= 0) close(master_);
  // With -1, Write fails and the destructor closes nothing; output_ended_ makes the waits sleep
  // instead of polling.
  master_ = -1;
  output_ended_ = true;
}

// Reaches the child alone, not its helpers, and gives false once Reap has seen it end.
bool PtySession::Signal(int signal_number) {
  return pid_ > 0 && !exited_ && kill(pid_, signal_number) == 0;
}

pid_t PtySession::SessionProcess(std::string_view name) const {
  if (pid_ <= 0 || exited_) return -1;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return -1;
  pid_t found = -1;
  while (dirent* entry = readdir(proc)) {
    if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
    // Read with plain calls: the process may end meanwhile, and a read that
    // fails then is no process of the session.
    int fd = open((std::string("/proc/") + entry->d_name + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    char buffer[512];
    ssize_t got = read(fd, buffer, sizeof buffer - 1);
    close(fd);
    if (got <= 0) continue;
    std::string stat(buffer, static_cast<size_t>(got));
    // "pid (comm) state ppid pgrp session ...": comm may hold blanks and
    // parentheses, so the fields after it are found from its last ')'.
    size_t left = stat.find('('), right = stat.rfind(')');
    if (left == std::string::npos || right == std::string::npos || right < left) continue;
    int parent = 0, group = 0, session = 0;
    char state = 0;
    // For "42 (a) b) S 7 42 42" the text after the last ')' gives S, 7, 42 and 42. Parent and
    // group are read only to get to the session.
    if (std::sscanf(stat.c_str() + right + 1, " %c %d %d %d", &state, &parent, &group, &session) != 4) continue;
    // A zombie keeps its name but no longer runs, so it is passed over.
    if (session == pid_ && state != 'Z' && stat.compare(left + 1, right - left - 1, name) == 0) {
      found = static_cast<pid_t>(std::atoi(entry->d_name));
      break;
    }
  }
  closedir(proc);
  return found;
}

void PtySession::Reap(bool block) {
  if (pid_ <= 0 || exited_) return;
  pid_t r;
  do {
    // With WNOHANG a running child gives 0, which leaves exited_ false.
    r = waitpid(pid_, &status_, block ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == pid_) exited_ = true;
}

bool PtySession::WaitExit(int timeout_ms) {
  auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    // Comes before the deadline check, so a child that has already ended counts even with a
    // timeout of 0.
    Reap(false);
    if (exited_) {
      // What the child wrote just before it ended may still be on its way
      // through the pty: the output is over when the last slave descriptor
      // is closed (EIO). A process of the session that outlives the child
      // may hold one open; then the output counts as over after a second
      // in which nothing more came.
      while (!output_ended_ && Pump(1000)) {
      }
      return true;
    }
    int left = RemainingMs(deadline);
    if (left == 0) return false;
    // No more output to wait on: check for the end in short blocking sleeps.
    if (output_ended_) {
      poll(nullptr, 0, left < 20 ? left : 20);
    } else {
      // Draining goes on during the wait, because a child blocked on a full pty could not end. The
      // slice is short so that an exit without output is noticed soon.
      Pump(left < 50 ? left : 50);
    }
  }
}

int PtySession::ExitCode() const {
  return exited_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

int PtySession::TermSignal() const { return exited_ && WIFSIGNALED(status_) ? WTERMSIG(status_) : 0; }

termios PtySession::TermiosNow() const {
  termios now{};
  if (master_ >= 0) tcgetattr(master_, &now);
  return now;
}

// Compared member by member, as termios may also hold line speeds and padding.
bool SameTerminalModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string directories = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  // For "/a:/b" start goes 0, 3 and then 6, past the size of 5, which ends the loop after the last
  // directory.
  while (start <= directories.size()) {
    size_t end = directories.find(':', start);
    if (end == std::string::npos) end = directories.size();
    std::string candidate = directories.substr(start, end - start) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

}  // namespace kintu
