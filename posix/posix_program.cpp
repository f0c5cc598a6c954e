#include "posix/posix_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "posix/locale_text.h"
#include "posix/standard_output.h"
#include "posix/system_clock.h"
#include "posix/terminal_input.h"
#include "posix/terminal_note.h"
#include "posix/terminal_output.h"
#include "posix/terminal_profile.h"
#include "services/cp437.h"
#include "services/dos_files.h"
#include "services/program_end.h"
#include "services/text_file.h"
#include "textscreen/backend.h"
#include "textscreen/windows.h"

namespace kintu {
namespace {

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr char kWakeResize = 'W';
constexpr char kWakeContinue = 'C';

// The terminal as the program found it and what gives it back. The signal
// handlers read these, so they are filled before any handler is installed
// and never change while one may run.
struct SavedTerminal {
  termios modes{};
  char restore[512] = {};
  size_t restore_length = 0;
  // Set while the keyboard protocol is pushed; then it is popped as well.
  volatile sig_atomic_t keyboard_protocol = 0;
  // What is set on the terminal, for the caller to undo after a kill.
  TerminalNote note;
};

// The terminal's input, with the program's parent watched: once the parent
// is gone (the script that runs the menu killed with SIGKILL), nobody is
// left to take a choice, and the program must not go on reading the terminal
// beside the shell that has it again. It then ends as on a hang-up. Where
// the system sends no signal for it, the look before every wait finds it:
// each wait ends within a second, for the clock.
class WatchedInput final : public InputSource {
 public:
  void Watch(InputSource* input, pid_t parent) {
    input_ = input;
    parent_ = parent;
  }
  InputEvent Wait(int32_t timeout_ms) override {
    if (getppid() != parent_) raise(SIGHUP);
    return input_->Wait(timeout_ms);
  }
  bool MousePresent() override { return input_->MousePresent(); }
  void EnableMouseReports() override { input_->EnableMouseReports(); }
  bool KeyBegun() override { return input_->KeyBegun(); }

 private:
  InputSource* input_ = nullptr;
  pid_t parent_ = 0;
};

// The program's hold on the terminal: its profile, the backends and the
// self-pipe that wakes the input wait for resizes and continues.
struct TerminalProgram {
  bool started = false;
  bool cannot_position_cursor = false;
  SavedTerminal saved;
  termios raw{};
  int wake[2] = {-1, -1};
  TerminalProfile profile;
  alignas(TerminalOutput) unsigned char output_room[sizeof(TerminalOutput)];
  alignas(TerminalInput) unsigned char input_room[sizeof(TerminalInput)];
  SystemClock clock;
  LocaleText text;  // the locale's character set, the text decoder's context
  TerminalOutput* output = nullptr;
  TerminalInput* input = nullptr;
  WatchedInput watched_input;
};

TerminalProgram& Program() {
  // Never destroyed: the end of the program may run from exit handlers.
  static TerminalProgram* program = new TerminalProgram();
  return *program;
}

void WriteAllRaw(int fd, const char* data, size_t length) {
  while (length > 0) {
    ssize_t n = write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    length -= static_cast<size_t>(n);
  }
}

void Append(char* buffer, size_t capacity, size_t* length, const std::string& text) {
  size_t n = text.size() < capacity - *length ? text.size() : capacity - *length;
  std::memcpy(buffer + *length, text.data(), n);
  *length += n;
}

void PrepareSavedTerminal(SavedTerminal* saved, const TerminalProfile& profile) {
  saved->restore_length = 0;
  std::string restore = kMouseReportsOff + profile.reset_attributes;
  if (!profile.set_cursor_style.empty()) restore += profile.reset_cursor_style;
  restore += profile.show_cursor + profile.keypad_off;
  Append(saved->restore, sizeof saved->restore, &saved->restore_length, restore);
}

// Gives the terminal its modes back; safe in a signal handler.
void GiveBackTerminal(SavedTerminal& saved) {
  if (saved.keyboard_protocol) {
    WriteAllRaw(STDOUT_FILENO, kKeyboardProtocolPop, sizeof kKeyboardProtocolPop - 1);
    saved.keyboard_protocol = 0;  // popped: a continue pushes it again
  }
  WriteAllRaw(STDOUT_FILENO, saved.restore, saved.restore_length);
  saved.note.Record(false, false);
  // A terminal that another process group holds now (the shell, once the
  // script that ran the program is gone) has that shell's modes.
  pid_t holder = tcgetpgrp(STDIN_FILENO);
  if (holder < 0 || holder == getpgrp()) tcsetattr(STDIN_FILENO, TCSADRAIN, &saved.modes);
}

// The terminal given back, the program ends by the signal itself, so that
// whoever started it sees what ended it.
void HandleEndSignal(int signal_number) {
  // A shortcut file being rebuilt stays as it was, without the new one beside it.
  RemovePendingOutputFiles();
  // Not stopped for writing to a terminal that another process group holds.
  signal(SIGTTOU, SIG_IGN);
  GiveBackTerminal(Program().saved);
  if (signal_number == SIGQUIT) {
    // No core file: the program was asked to end, it did not fail.
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
  }
  signal(signal_number, SIG_DFL);
  sigset_t own;
  sigemptyset(&own);
  sigaddset(&own, signal_number);
  raise(signal_number);
  sigprocmask(SIG_UNBLOCK, &own, nullptr);
  _exit(128 + signal_number);  // not reached
}

void WakeInput(char byte) {
  int saved_errno = errno;
  ssize_t ignored = write(Program().wake[1], &byte, 1);
  (void)ignored;
  errno = saved_errno;
}

void HandleResize(int) { WakeInput(kWakeResize); }

void SetHandler(int signal_number, void (*handler)(int));

// A stop from outside: the terminal is given back while the program is
// stopped and taken again when it continues.
void HandleStop(int) {
  int saved_errno = errno;
  TerminalProgram& program = Program();
  GiveBackTerminal(program.saved);
  signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);
  // Continued.
  SetHandler(SIGTSTP, HandleStop);
  tcsetattr(STDIN_FILENO, TCSADRAIN, &program.raw);
  // The rest (keypad, mouse reports, the picture) comes from the input wait.
  WakeInput(kWakeContinue);
  errno = saved_errno;
}

// Continued after any stop: the shell may have set its own modes meanwhile.
void HandleContinue(int) {
  int saved_errno = errno;
  tcsetattr(STDIN_FILENO, TCSADRAIN, &Program().raw);
  WakeInput(kWakeContinue);
  errno = saved_errno;
}

void SetHandler(int signal_number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // The end signals must not interrupt each other's restoring.
  for (int s : kEndSignals) sigaddset(&action.sa_mask, s);
  action.sa_flags = SA_RESTART;
  sigaction(signal_number, &action, nullptr);
}

void TerminalSize(int* columns, int* rows) {
  winsize size{};
  *columns = kScreenColumns;
  *rows = kScreenRows;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    *columns = size.ws_col;
    *rows = size.ws_row;
  }
}

// Runs in the input wait, outside any signal handler.
void OnWake(char byte) {
  TerminalProgram& program = Program();
  if (!program.started || (byte != kWakeResize && byte != kWakeContinue)) return;
  if (byte == kWakeContinue) program.input->Resume();
  int columns, rows;
  TerminalSize(&columns, &rows);
  program.output->Resize(columns, rows);
  program.input->SetTerminalRows(rows);
  PresentScreen();
}

termios RawModes(const termios& cooked) {
  termios raw = cooked;
  // No signal keys and no flow control: Ctrl-C, Ctrl-Z, Ctrl-\, Ctrl-S and
  // Ctrl-Q arrive as keys.
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

void WriteMessageToWindow(void* /*program*/, const uint8_t* text, size_t length) {
  WriteToWindow(text, length);
}

void EndHook(void* /*program*/, uint8_t exit_code) { EndTerminalProgram(exit_code); }

void CloseWake(TerminalProgram& program) {
  for (int& fd : program.wake) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

}  // namespace

void UseLocaleText() {
  static_assert(kUtf8More == kTextMore && kUtf8Invalid == kTextInvalid);
  Program().text.LoadFromEnvironment();
  Program().text.Install();
}

void StartNumberModeOutput() { InstallProgramEndHooks(StandardOutputHooks()); }

bool TerminalStarted() { return Program().started; }

bool TerminalCannotPositionCursor() { return Program().cannot_position_cursor; }

bool StartTerminal() {
  TerminalProgram& program = Program();
  if (program.started) return true;
  program.cannot_position_cursor = false;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return false;
  termios modes{};
  if (tcgetattr(STDIN_FILENO, &modes) != 0) return false;
  UseLocaleText();
  if (!LoadTerminalProfile(nullptr, &program.profile)) {
    program.cannot_position_cursor = true;
    return false;
  }
  if (pipe2(program.wake, O_NONBLOCK | O_CLOEXEC) != 0) return false;
  program.saved.modes = modes;
  program.raw = RawModes(modes);
  PrepareSavedTerminal(&program.saved, program.profile);
  program.saved.note.Open(std::getenv("KINTU_TERMINAL_NOTE"), program.profile.keypad_off, kKeyboardProtocolPop);
  for (int s : kEndSignals) SetHandler(s, HandleEndSignal);
  // A file-size limit then fails the write as a full disk does (error 101)
  // instead of killing the program with the terminal still raw.
  signal(SIGXFSZ, SIG_IGN);
  if (tcsetattr(STDIN_FILENO, TCSADRAIN, &program.raw) != 0) {
    for (int s : kEndSignals) signal(s, SIG_DFL);
    CloseWake(program);
    return false;
  }
  SetHandler(SIGWINCH, HandleResize);
  SetHandler(SIGTSTP, HandleStop);
  SetHandler(SIGCONT, HandleContinue);
  int columns, rows;
  TerminalSize(&columns, &rows);
  program.output = new (program.output_room) TerminalOutput(STDOUT_FILENO, program.profile, columns, rows);
  program.input = new (program.input_room) TerminalInput(
      STDIN_FILENO, STDOUT_FILENO, program.profile, program.wake[0], OnWake, &program.saved.keyboard_protocol,
      &program.saved.note);
  program.input->SetTerminalRows(rows);
  program.started = true;
  program.input->QueryKeyboardProtocol();
  pid_t parent = getppid();
  program.watched_input.Watch(program.input, parent);
#ifdef __linux__
  prctl(PR_SET_PDEATHSIG, SIGHUP);
#endif
  // A parent gone before the signal was asked for sent none.
  if (getppid() != parent) raise(SIGHUP);
  Backends backends;
  backends.display = program.output;
  backends.input = &program.watched_input;
  backends.clock = &program.clock;
  InstallBackends(backends);
  ProgramEndHooks hooks;
  hooks.write_text = WriteMessageToWindow;
  hooks.end_program = EndHook;
  InstallProgramEndHooks(hooks);
  return true;
}

void RestoreTerminal() {
  TerminalProgram& program = Program();
  if (!program.started) return;
  program.started = false;
  // First nothing may take the terminal again; the end signals keep their
  // handlers, which give it back as well.
  signal(SIGWINCH, SIG_DFL);
  signal(SIGTSTP, SIG_DFL);
  signal(SIGCONT, SIG_DFL);
  program.input->Stop();
  GiveBackTerminal(program.saved);
  for (int s : kEndSignals) signal(s, SIG_DFL);
  program.input->~TerminalInput();
  program.output->~TerminalOutput();
  program.input = nullptr;
  program.output = nullptr;
  InstallBackends(Backends());
  CloseWake(program);
  StartNumberModeOutput();
}

void EndTerminalProgram(uint8_t exit_code) {
  if (TerminalStarted()) PresentScreen();
  RestoreTerminal();
  std::exit(exit_code);
}

}  // namespace kintu
