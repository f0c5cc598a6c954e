// A note of what the program has pushed or set on the terminal that the
// terminal keeps after the program is gone: keypad mode and a level of the
// keyboard protocol. Whoever started the program names the file
// (KINTU_TERMINAL_NOTE); when the program is killed and cannot give the
// terminal back, the file holds the control strings that undo exactly what
// was set, in order, and nothing when nothing is left to undo.
#pragma once

#include <cstddef>
#include <string>

namespace kintu {

class TerminalNote {
 public:
  TerminalNote() = default;
  ~TerminalNote();
  TerminalNote(const TerminalNote&) = delete;
  TerminalNote& operator=(const TerminalNote&) = delete;

  // Creates the file (or empties it) with what undoes each setting; no
  // path, or one that cannot be written: no note is kept.
  void Open(const char* path, const std::string& keypad_off, const std::string& protocol_pop);
  // Records what is set on the terminal now. Safe in a signal handler.
  void Record(bool keypad, bool protocol) const;
  bool Kept() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  // The protocol's pop, then the keypad's undo: what Record writes is one
  // piece of it.
  char undo_[128] = {};
  size_t pop_length_ = 0;
  size_t keypad_length_ = 0;
};

}  // namespace kintu
