// The programs the side-by-side benchmark runs on the same work: KINTU
// started from its shortcut file and from a scan of its batch files, and
// the menu boxes of dialog and whiptail holding the same 49 items; for the
// starts alone, a static program that only writes KINTU's first picture and
// KINTU at a terminal that tells Esc apart from a sequence.
#pragma once

#include <string>
#include <vector>

namespace kintu::bench {

constexpr int kMenuEntries = 49;

struct Program {
  std::string label;  // as the report names it
  std::string path;
  std::vector<std::string> args;
  std::vector<std::string> environment;  // NAME=VALUE over the pty defaults
  bool is_kintu = false;
  bool from_shortcut_file = false;
  // Measured for its starts (first frame, Esc, instructions) only.
  bool starts_only = false;
  // The terminal answers the keyboard-protocol query (CSI ? u) and sends
  // Esc as the protocol does, CSI 27 u.
  bool answers_keyboard_protocol = false;
  std::string escape_key = "\x1b";
};

// A temporary directory with two copies of a 49-entry menu, one with its
// shortcut file and one without, and an image file for each. Removed with
// everything in it when the object goes.
class MenuFixture {
 public:
  MenuFixture();
  ~MenuFixture();
  MenuFixture(const MenuFixture&) = delete;
  MenuFixture& operator=(const MenuFixture&) = delete;

  // Writes the menus and images; the shortcut file is made by `kintu build`.
  bool Make(const std::string& binary_dir, std::string* error);

  const std::string& Directory() const { return directory_; }
  std::string ShortcutPrefix() const { return directory_ + "/shortcut/M"; }
  std::string ScanPrefix() const { return directory_ + "/scan/M"; }
  std::string ShortcutImage() const { return directory_ + "/shortcut.img"; }
  std::string ScanImage() const { return directory_ + "/scan.img"; }

 private:
  std::string directory_;
};

// The entry's title as the list shows it ("Program 07") and as its batch
// file writes it.
std::string EntryTitle(int number);

// KINTU from the shortcut file, KINTU from a scan, dialog, whiptail; a peer
// that is not installed is left out.
std::vector<Program> PeerPrograms(const MenuFixture& fixture, const std::string& binary_dir);

// KINTU from the shortcut file at a terminal with the keyboard protocol.
Program KintuWithKeyboardProtocol(const MenuFixture& fixture, const std::string& binary_dir);
// The static program that writes the picture in the file and ends at a key.
Program StaticPicture(const std::string& binary_dir, const std::string& picture_file);

// A program run under another one (valgrind, strace) with these arguments.
Program Wrapped(const Program& program, const std::string& wrapper,
                const std::vector<std::string>& wrapper_args);

}  // namespace kintu::bench
