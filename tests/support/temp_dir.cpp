/*
 * Gives a test a directory of its own for as long as the object lives; the methods take names
 * relative to it. A failure to create or write aborts the test process with a message, while
 * errors during removal are ignored.
 */
#include "tests/support/temp_dir.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace kintu::testing {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base ? base : "/tmp") + "/kintu-test-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so pattern then holds the real path.
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  path_ = std::filesystem::canonical(pattern).string();
}

TempDir::~TempDir() {
  // Tests may leave read-only entries behind; make them removable first.
  std::error_code error;
  chmod(path_.c_str(), 0700);
  for (auto it = std::filesystem::recursive_directory_iterator(path_, error);
       it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    // chmod follows symbolic links, so a link to a directory could change modes outside the tree.
    if (it->is_directory(error) && !it->is_symlink(error)) {
      chmod(it->path().c_str(), 0700);
    }
  }
  std::filesystem::remove_all(path_, error);
}

std::string TempDir::File(const std::string& name) const { return path_ + "/" + name; }

void TempDir::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "TempDir: cannot write %s\n", File(name).c_str());
    std::abort();
  }
}

void TempDir::MakeDir(const std::string& name) const {
  std::error_code error;
  // The result is also false when the directory already exists, which is no error.
  if (!std::filesystem::create_directories(File(name), error) && error) {
    std::fprintf(stderr, "TempDir: cannot make %s\n", File(name).c_str());
    std::abort();
  }
}

std::string TempDir::Read(const std::string& name) const {
  std::ifstream in(File(name), std::ios::binary);
  // A file that cannot be opened reads as empty.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace kintu::testing
