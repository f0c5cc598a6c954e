// Files as the program names them, with DOS rules on a POSIX file system:
// names found whatever their case on disk, "\" and "/" as separators, and a
// directory search with DOS wildcards.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/short_string.h"
#include "services/text_file.h"

namespace kintu {

// A file opened for reading. Open fails (no error by itself) when the file
// is missing, a directory, or cannot be read.
class InputFile : public ByteSource {
 public:
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  bool Open(const ShortString& name);
  // > 0 bytes read, 0 at the end, < 0 the negated DOS error number.
  int32_t Read(uint8_t* buffer, size_t count) override;
  // 0, or the DOS error number of a failed close.
  uint16_t Close();
  bool IsOpen() const { return descriptor_ >= 0; }
  // Whether the file opened may have been planted: it lies in a folder that
  // other users can write and belongs to another user (neither the caller
  // nor the administrator). Never so on a host without owners.
  bool PlantedByOther() const { return planted_; }

 private:
  int descriptor_ = -1;
  bool planted_ = false;
};

// A file written anew: the data goes to a file beside the target and is
// renamed over it at Commit, so a failed write never leaves a half-written
// target and leaves no temporary file behind. The host keeps the file's
// state (its paths may be long); the object holds the host's slot number.
class OutputFile : public ByteSink {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();  // a file not committed is removed

  // 0, or the DOS error number (3 missing directory, 4 too many files open,
  // 5 access denied, ...).
  uint16_t Create(const ShortString& name);
  // 0, or 101 when the disk cannot take all of it.
  uint16_t Write(const uint8_t* data, size_t count) override;
  // Flushes, closes and renames over the target; 0 or the DOS error number.
  uint16_t Commit();
  // Drops what was written; the target stays as it was.
  void Abandon();

 private:
  int16_t slot_ = -1;
};

// Removes the temporary files of OutputFiles not yet committed. Safe to
// call from a signal handler; also runs at exit.
void RemovePendingOutputFiles();

// The directory search: pattern with "?" and "*" (letter case ignored, "?"
// matching one character or nothing at the end of the name part), every kind
// of entry, names in upper case, in ascending order of their upper-case bytes.
class DirectorySearch {
 public:
  DirectorySearch() = default;
  DirectorySearch(const DirectorySearch&) = delete;
  DirectorySearch& operator=(const DirectorySearch&) = delete;
  ~DirectorySearch();

  bool FindFirst(const ShortString& pattern, uint8_t attributes);
  bool FindNext();
  // The name found last, without its directory.
  const ShortString& Name() const { return name_; }

 private:
  void* state_ = nullptr;  // the platform's list of matches, owned
  ShortString name_;
};

}  // namespace kintu
