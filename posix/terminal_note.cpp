/*
 * Keeps a file in step with the control strings still owed to the terminal: Open lays both out in
 * one buffer, so Record only writes a slice of it with plain system calls.
 */
#include "posix/terminal_note.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kintu {

TerminalNote::~TerminalNote() {
  if (fd_ >= 0) close(fd_);
}

void TerminalNote::Open(const char* path, const std::string& keypad_off, const std::string& protocol_pop) {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  // Strings too long together for undo_ leave no note at all, never a cut one.
  if (path == nullptr || *path == '\0' || protocol_pop.size() + keypad_off.size() > sizeof undo_) return;
  fd_ = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  std::memcpy(undo_, protocol_pop.data(), protocol_pop.size());
  std::memcpy(undo_ + protocol_pop.size(), keypad_off.data(), keypad_off.size());
  pop_length_ = protocol_pop.size();
  keypad_length_ = keypad_off.size();
}

void TerminalNote::Record(bool keypad, bool protocol) const {
  if (fd_ < 0) return;
  // A signal handler may have interrupted code about to read errno.
  int saved_errno = errno;
  // With a 4-byte pop and a 5-byte keypad undo, both set gives bytes 0-8, the keypad alone 4-8,
  // neither a length of 0, which empties the file.
  const char* from = protocol ? undo_ : undo_ + pop_length_;
  size_t length = (protocol ? pop_length_ : 0) + (keypad ? keypad_length_ : 0);
  // Written over the old note, then cut to its length: a shorter note never
  // keeps a tail of the longer one.
  size_t done = 0;
  while (done < length) {
    ssize_t n = pwrite(fd_, from + done, length - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  while (ftruncate(fd_, static_cast<off_t>(done)) != 0 && errno == EINTR) {
  }
  errno = saved_errno;
}

}  // namespace kintu
