// A temporary directory for tests that work on real files: made fresh by the
// constructor, removed with everything in it by the destructor.
#pragma once

#include <string>

namespace kintu::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory's absolute path, without a trailing "/".
  const std::string& path() const { return path_; }
  // path() + "/" + name.
  std::string File(const std::string& name) const;
  // Creates or replaces the file name (relative to the directory) with bytes.
  void Write(const std::string& name, const std::string& bytes) const;
  // Creates the subdirectory name (relative to the directory).
  void MakeDir(const std::string& name) const;
  // The whole content of the file name; empty when it cannot be read.
  std::string Read(const std::string& name) const;

 private:
  std::string path_;
};

}  // namespace kintu::testing
