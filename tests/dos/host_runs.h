// The same menu run with the same keys on both hosts: KINTU.EXE in DOSBox
// under TESTSHEL.COM, and the POSIX build's core in this process on the
// headless backend. Keys are fed the DOS way on both: one whenever the
// program waits with the keyboard empty; kSnapshot there takes a picture of
// the screen instead.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "textscreen/screen.h"

namespace kintu::dostest {

constexpr uint16_t kSnapshot = 0xFFFF;
// Followed by x and y in pixels (8 a cell) and the buttons held: the state
// of a mouse driver from the next wait on (TESTSHEL.COM's own driver).
constexpr uint16_t kMouseState = 0xFFFE;

// A press and a release of the buttons at the screen cell (1-based).
std::vector<uint16_t> Click(uint8_t column, uint8_t row, uint16_t buttons);

struct Picture {
  Screen screen;
  uint8_t cursor_column = 0;  // 1-based
  uint8_t cursor_row = 0;
  bool cursor_visible = false;
  CursorShape cursor_shape = CursorShape::kInvisible;
  bool insert = false;  // the insert bit of the BIOS keyboard status byte
};

struct HostRun {
  bool finished = false;  // the program ended (in DOSBox: TESTSHEL wrote its results)
  bool stuck = false;     // it still waited when the keys were used up
  int exit_code = -1;
  std::vector<Picture> snapshots;
  Picture last;           // the screen when the program had ended
  std::vector<uint8_t> environment;  // the master environment block, all its bytes
  std::string standard_output;
  std::map<std::string, std::string> files;  // files of the case directory after the run
};

struct DosCase {
  std::string name;   // its directory: at most 8 characters
  std::string program = "C:\\KINTU.EXE";
  std::string tail;   // the command tail, with its leading blank
  std::vector<std::string> environment;  // NAME=VALUE, in this order
  uint16_t environment_size = 1024;      // a multiple of 16
  std::vector<uint16_t> keys;
  std::map<std::string, std::string> files;  // put into its directory
  std::vector<std::string> directories;       // made in its directory, before the files
};

// The files of examples/dos.
std::map<std::string, std::string> ExampleMenu();
std::string ReadFile(const std::string& path);
// Every regular file of the directory, by name.
std::map<std::string, std::string> ReadDirectory(const std::string& directory);

// Runs the cases in one DOSBox start, each in its own directory of drive C:
// (which holds KINTU.EXE, PICTURE.EXE and OVERFLOW.EXE) with TESTSHEL.COM, then shell_commands (DOS commands, run by DOSBox's own
// shell in C:\SHELL, which holds shell_files). Every file of C:\SHELL
// afterwards is returned in shell_results.
std::vector<HostRun> RunInDosBox(const std::vector<DosCase>& cases,
                                 const std::map<std::string, std::string>& shell_files,
                                 const std::string& shell_commands,
                                 std::map<std::string, std::string>* shell_results,
                                 std::string* failure);

// Runs the case with the POSIX build's core in a fresh directory.
HostRun RunOnPosix(const DosCase& run);

}  // namespace kintu::dostest
