/*
 * Prepares the menus that the benchmarked programs show and describes how each program is started.
 * MenuFixture::Make fills two directories with the same batch files, has an image made for each,
 * and runs kintu once so that only the first gains a shortcut file. The Program values built
 * afterwards are plain data: they name paths inside the fixture, so the fixture must be made first
 * and outlive their runs. Wrapped rewrites such a value to run under another tool.
 */
#include "bench/peer_programs.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "bench/screen_frame.h"
#include "tests/support/pty_session.h"

namespace kintu::bench {
namespace {

namespace fs = std::filesystem;

std::string TwoDigits(int number) { return (number < 10 ? "0" : "") + std::to_string(number); }

// A batch file of the size menus have: header, a few help lines, commands.
std::string BatchFile(int number) {
  std::string digits = TwoDigits(number);
  return "@echo off\r\n"
         "REM Program_" + digits + " Starts program " + digits + " with its usual settings\r\n"
         "REM HELP Program " + digits + " runs from the menu.\r\n"
         "REM HELP It needs nothing else.\r\n"
         "echo Program " + digits + "\r\n"
         "exit 0\r\n";
}

// A failed open needs no test of its own: the stream stays in its failed state, the write does
// nothing and the result is false.
bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return static_cast<bool>(out);
}

bool MakeImage(const std::string& binary_dir, const std::string& image, const std::string& prefix) {
  // The single quotes keep a path with blanks in one argument when the shell splits the command.
  std::string command = "'" + binary_dir + "/kintu-env' create '" + image + "' 'MDIR=" + prefix +
                        "' >/dev/null";
  return std::system(command.c_str()) == 0;
}

// `kintu build` writes the shortcut file and then shows the menu; Esc ends it.
bool BuildShortcutFile(const std::string& binary_dir, const MenuFixture& fixture,
                       std::string* error) {
  PtySession session;
  PtyOptions options;
  options.environment = {"KINTU_MEMORY=" + fixture.ShortcutImage(), "KINTU_NOMOUSE=1"};
  if (!session.Start(binary_dir + "/kintu", {"build"}, options) ||
      !session.WaitForText("Program 01") || !WaitQuiet(session, 200, 5000)) {
    *error = "kintu build did not show its menu:\n" + session.ScreenText();
    return false;
  }
  session.Write("\x1b");
  // The file is looked for only once the process has ended; its name is the prefix plus K.CFG, so
  // shortcut/MK.CFG in the fixture's directory.
  if (!session.WaitExit() || !fs::exists(fixture.ShortcutPrefix() + "K.CFG")) {
    *error = "kintu build wrote no shortcut file";
    return false;
  }
  return true;
}

}  // namespace

MenuFixture::MenuFixture() {
  std::string pattern = (fs::temp_directory_path() / "kintu-bench-XXXXXX").string();
  // mkdtemp puts the real name into pattern in place. On failure directory_ stays empty, which
  // Make reports and the destructor skips.
  if (mkdtemp(pattern.data()) != nullptr) directory_ = pattern;
}

MenuFixture::~MenuFixture() {
  std::error_code ignored;
  if (!directory_.empty()) fs::remove_all(directory_, ignored);
}

bool MenuFixture::Make(const std::string& binary_dir, std::string* error) {
  if (directory_.empty()) {
    *error = "no temporary directory";
    return false;
  }
  for (const char* menu : {"shortcut", "scan"}) {
    fs::create_directory(directory_ + "/" + menu);
    for (int number = 1; number <= kMenuEntries; ++number) {
      if (!WriteFile(directory_ + "/" + menu + "/M" + TwoDigits(number) + ".BAT", BatchFile(number))) {
        *error = "cannot write the batch files";
        return false;
      }
    }
  }
  if (!MakeImage(binary_dir, ShortcutImage(), ShortcutPrefix()) ||
      !MakeImage(binary_dir, ScanImage(), ScanPrefix())) {
    *error = "kintu-env create failed";
    return false;
  }
  // This comes last because the run reads the shortcut image and lists the batch files written
  // above.
  return BuildShortcutFile(binary_dir, *this, error);
}

std::string EntryTitle(int number) { return "Program " + TwoDigits(number); }

std::vector<Program> PeerPrograms(const MenuFixture& fixture, const std::string& binary_dir) {
  std::vector<Program> programs;
  Program kintu;
  kintu.path = binary_dir + "/kintu";
  kintu.is_kintu = true;
  kintu.label = "kintu (shortcut file)";
  kintu.from_shortcut_file = true;
  kintu.environment = {"KINTU_MEMORY=" + fixture.ShortcutImage(), "KINTU_NOMOUSE=1"};
  // push_back stores a copy, so the changes below reach only the second entry.
  programs.push_back(kintu);
  kintu.label = "kintu (scan)";
  kintu.from_shortcut_file = false;
  kintu.environment = {"KINTU_MEMORY=" + fixture.ScanImage(), "KINTU_NOMOUSE=1"};
  programs.push_back(kintu);

  // The peers' menu box over the whole 80 x 25 terminal, items without tags
  // so that each line shows the same text as KINTU's list.
  struct Peer {
    const char* name;
    const char* no_tags;
  };
  for (Peer peer : {Peer{"dialog", "--no-tags"}, Peer{"whiptail", "--notags"}}) {
    Program program;
    program.label = peer.name;
    program.path = FindOnPath(peer.name);
    if (program.path.empty()) continue;
    // The three numbers are the box's height, its width and the count of list rows; after them
    // each item is a tag and its text, such as 7 and Program 07.
    program.args = {"--title", " Menu Options ", peer.no_tags, "--menu", " KINTU Menu System V2.1 ",
                    "24", "78", "17"};
    for (int number = 1; number <= kMenuEntries; ++number) {
      program.args.push_back(std::to_string(number));
      program.args.push_back(EntryTitle(number));
    }
    programs.push_back(program);
  }
  return programs;
}

Program KintuWithKeyboardProtocol(const MenuFixture& fixture, const std::string& binary_dir) {
  // Relies on PeerPrograms putting the shortcut-file start first.
  Program kintu = PeerPrograms(fixture, binary_dir).front();
  kintu.label = "kintu (shortcut file, Esc told apart)";
  // The copy still has is_kintu and from_shortcut_file set, so this flag is what makes the
  // report's lookup without a label pass over it.
  kintu.starts_only = true;
  kintu.answers_keyboard_protocol = true;
  kintu.escape_key = "\x1b[27u";
  return kintu;
}

Program StaticPicture(const std::string& binary_dir, const std::string& picture_file) {
  Program program;
  program.label = "static picture";
  program.path = binary_dir + "/bench/kintu-static-picture";
  program.args = {picture_file};
  program.starts_only = true;
  return program;
}

Program Wrapped(const Program& program, const std::string& wrapper,
                const std::vector<std::string>& wrapper_args) {
  // The copy keeps the environment, flags and Esc key. Program p with argument a under wrapper w
  // with argument x becomes w x p a.
  Program wrapped = program;
  wrapped.path = wrapper;
  wrapped.args = wrapper_args;
  wrapped.args.push_back(program.path);
  wrapped.args.insert(wrapped.args.end(), program.args.begin(), program.args.end());
  return wrapped;
}

}  // namespace kintu::bench
