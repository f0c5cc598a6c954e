#include "services/dos_files.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "posix/host_file_name.h"
#include "posix/locale_text.h"
#include "services/cp437.h"
#include "services/dos_names.h"
#include "services/program_end.h"
#include "services/text_file.h"

namespace kintu {
namespace {

// File names compare and search in ASCII upper case, as DOS names do.
std::string UpperName(std::string name) {
  for (char& c : name) c = UpperNameChar(c);
  return name;
}

// The name's bytes as the system takes them: each character encoded in the
// locale's character set (unless raw is asked for). False for a
// name holding a NUL byte: the system would take only the part before it,
// which names another file.
bool PosixPath(const ShortString& name, std::string* path, bool raw = false) {
  path->clear();
  for (size_t i = 0; i < name.Length(); ++i) {
    char encoded[LocaleText::kMaxEncoded];
    size_t length = raw ? 1 : EncodeProgramText(name[i], encoded);
    if (raw) encoded[0] = static_cast<char>(name[i]);
    path->append(encoded, length);
  }
  std::replace(path->begin(), path->end(), '\\', '/');
  return path->find('\0') == std::string::npos;
}

// A name found on disk as the program's text: decoded where the host's text
// needs it.
ShortString ProgramName(const std::string& name) {
  TextDecoding text;
  for (char c : name) text.Feed(static_cast<uint8_t>(c));
  return text.Text();
}

// base "" is the current directory.
std::string Join(const std::string& base, const std::string& name) {
  if (base.empty()) return name;
  if (base.back() == '/') return base + name;
  return base + "/" + name;
}

const char* DirectoryArgument(const std::string& base) { return base.empty() ? "." : base.c_str(); }

void SplitLast(const std::string& path, std::string* directory, std::string* name) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    directory->clear();
    *name = path;
  } else {
    *directory = path.substr(0, slash == 0 ? 1 : slash);  // "/" stays the root
    *name = path.substr(slash + 1);
  }
}

bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// The entries of the last search, kept so that opening the files it found
// needs no second pass over a large directory. Valid while the directory is
// unchanged (same inode, same modification time).
struct SearchMemo {
  std::string directory;
  dev_t device = 0;
  ino_t inode = 0;
  struct timespec modified = {};
  std::vector<std::pair<std::string, std::string>> names;  // upper case, on disk; sorted
};
SearchMemo g_memo;

// The order of a search's names, the upper-case form first.
bool NameBefore(const std::pair<std::string, std::string>& a, const std::pair<std::string, std::string>& b) {
  int order = CompareNames(a.first.c_str(), b.first.c_str());
  return order != 0 ? order < 0 : CompareNames(a.second.c_str(), b.second.c_str()) < 0;
}

bool SameDirectoryState(const struct stat& info, const SearchMemo& memo) {
  return info.st_dev == memo.device && info.st_ino == memo.inode &&
         info.st_mtim.tv_sec == memo.modified.tv_sec && info.st_mtim.tv_nsec == memo.modified.tv_nsec;
}

bool FindInMemo(const std::string& directory, const std::string& upper, std::string* found) {
  if (g_memo.names.empty() || directory != g_memo.directory) return false;
  struct stat info;
  if (stat(DirectoryArgument(directory), &info) != 0 || !SameDirectoryState(info, g_memo)) return false;
  auto it = std::lower_bound(g_memo.names.begin(), g_memo.names.end(), std::make_pair(upper, std::string()),
                             NameBefore);
  if (it == g_memo.names.end() || it->first != upper || !Exists(Join(directory, it->second))) return false;
  *found = it->second;
  return true;
}

// The entry of directory whose name equals name whatever its letter case:
// the exact name first, else the smallest of the names that differ from it
// in case only (from the memo of the last search, or a pass over the
// directory).
bool FindEntry(const std::string& directory, const std::string& name, std::string* found) {
  if (name == "." || name == ".." || Exists(Join(directory, name))) {
    *found = name;
    return true;
  }
  std::string upper = UpperName(name);
  if (FindInMemo(directory, upper, found)) return true;
  DIR* dir = opendir(DirectoryArgument(directory));
  if (dir == nullptr) return false;
  bool any = false;
  while (struct dirent* entry = readdir(dir)) {
    const char* candidate = entry->d_name;
    if (!SameNameIgnoringCase(candidate, std::strlen(candidate), name.data(), name.size())) continue;
    if (!any || std::strcmp(candidate, found->c_str()) < 0) *found = candidate;
    any = true;
  }
  closedir(dir);
  return any;
}

// The path as it is on disk, each component found whatever its case. With
// an alternative (the same path with its components under other bytes), a
// component not found is looked for in that form as well.
bool ResolvePath(const std::string& path, std::string* resolved, const std::string* alternative = nullptr) {
  std::string base = !path.empty() && path[0] == '/' ? "/" : "";
  size_t start = 0, other_start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string component = path.substr(start, end - start);
    start = end + 1;
    std::string other;
    if (alternative != nullptr && other_start <= alternative->size()) {
      size_t other_end = alternative->find('/', other_start);
      if (other_end == std::string::npos) other_end = alternative->size();
      other = alternative->substr(other_start, other_end - other_start);
      other_start = other_end + 1;
    }
    if (component.empty()) continue;
    std::string found;
    if (!FindEntry(base, component, &found) && (other.empty() || other == component || !FindEntry(base, other, &found))) {
      return false;
    }
    base = Join(base, found);
  }
  *resolved = base;
  return true;
}

// A name the program gives as the path on disk: each component in UTF-8
// where the host's text is UTF-8, else (a name on disk that is no UTF-8)
// under its bytes as they are.
bool ResolveName(const ShortString& name, std::string* resolved) {
  std::string path, raw;
  if (!PosixPath(name, &path) || !PosixPath(name, &raw, true)) return false;
  return ResolvePath(path, resolved, &raw);
}

// The directory part of a name, resolved, and the last component in the
// host's encoding.
bool ResolveDirectoryOf(const ShortString& name, std::string* directory, std::string* last) {
  std::string path, raw, raw_directory, raw_last;
  if (!PosixPath(name, &path) || !PosixPath(name, &raw, true)) return false;
  SplitLast(path, directory, last);
  SplitLast(raw, &raw_directory, &raw_last);
  return ResolvePath(*directory, directory, &raw_directory);
}

bool IsDirectory(const std::string& path) {
  struct stat info;
  return stat(DirectoryArgument(path), &info) == 0 && S_ISDIR(info.st_mode);
}

uint16_t CreateError(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskWriteError;
    default:
      return kAccessDenied;
  }
}

// A file the user may not replace: what DOS calls read-only. No write bit at
// all counts as read-only also for a user whom the permissions do not bind.
bool MayReplace(const std::string& path, const struct stat& info) {
  return S_ISREG(info.st_mode) && (info.st_mode & 0222) != 0 && access(path.c_str(), W_OK) == 0;
}

// The output files being written, each with its temporary file until it is
// renamed or removed, so that an end of the program in the middle of writing
// still removes them.
struct OutputState {
  bool in_use = false;
  int descriptor = -1;
  char temporary_path[4096] = {};  // empty when none is pending
  char target_path[4096] = {};
};
constexpr int kMaxOutputFiles = 4;
OutputState g_outputs[kMaxOutputFiles];
bool g_cleanup_registered = false;

void RemovePendingAtExit() { RemovePendingOutputFiles(); }

// Every signal but those of a fault in the program itself, which must not
// wait.
void HeldSignals(sigset_t* held) {
  sigfillset(held);
  for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT}) sigdelset(held, fault);
}

// A free slot, -1 when every one is taken.
int16_t TakeOutputSlot() {
  if (!g_cleanup_registered) {
    std::atexit(RemovePendingAtExit);
    g_cleanup_registered = true;
  }
  for (int16_t i = 0; i < kMaxOutputFiles; ++i) {
    if (!g_outputs[i].in_use) {
      g_outputs[i].in_use = true;
      return i;
    }
  }
  return -1;
}

// The temporary name goes first: the end handlers may look at it any time.
void ReleaseOutputSlot(int16_t& slot) {
  OutputState& output = g_outputs[slot];
  output.temporary_path[0] = '\0';
  output.target_path[0] = '\0';
  output.descriptor = -1;
  output.in_use = false;
  slot = -1;
}

}  // namespace

void RemovePendingOutputFiles() {
  for (OutputState& output : g_outputs) {
    if (output.temporary_path[0] != '\0') unlink(output.temporary_path);
    output.temporary_path[0] = '\0';
  }
}

// ---- InputFile

namespace {

// The caller and the administrator: a file of theirs was put there by one
// whom the caller trusts anyway.
bool TrustedOwner(uid_t owner) { return owner == geteuid() || owner == 0; }

// Whether any user can put files into the folder that holds path, as into
// /tmp (sticky or not). A folder of another user, or one shared through its
// group, is one the caller chose to use and is trusted as today.
bool OthersMayWrite(const std::string& path) {
  std::string directory, name;
  SplitLast(path, &directory, &name);
  struct stat info;
  if (stat(DirectoryArgument(directory), &info) != 0) return true;
  return (info.st_mode & S_IWOTH) != 0;
}

}  // namespace

InputFile::~InputFile() { Close(); }

bool InputFile::Open(const ShortString& name) {
  Close();
  planted_ = false;
  // A name is looked for in UTF-8 first; a file whose name is no valid UTF-8
  // was found under its bytes as they are.
  std::string path;
  if (!ResolveName(name, &path)) return false;
  // Non-blocking so that a named pipe cannot hang the open; only regular
  // files are accepted anyway.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return false;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  descriptor_ = fd;
  planted_ = !TrustedOwner(info.st_uid) && OthersMayWrite(path);
  return true;
}

int32_t InputFile::Read(uint8_t* buffer, size_t count) {
  if (descriptor_ < 0) return -static_cast<int32_t>(kDiskReadError);
  if (count > 0x7FFFFFFF) count = 0x7FFFFFFF;
  for (;;) {
    ssize_t got = read(descriptor_, buffer, count);
    if (got >= 0) return static_cast<int32_t>(got);
    if (errno != EINTR) return -static_cast<int32_t>(kDiskReadError);
  }
}

uint16_t InputFile::Close() {
  if (descriptor_ < 0) return 0;
  int result = close(descriptor_);
  descriptor_ = -1;
  return result == 0 || errno == EINTR ? 0 : kDiskReadError;
}

// ---- OutputFile

OutputFile::~OutputFile() { Abandon(); }

namespace {

// Where a new file of that name goes: an existing entry of any letter case
// (through a link, the file it names), else the name as written.
struct OutputTarget {
  std::string path;
  std::string directory;
  bool exists = false;
  struct stat info = {};
};

uint16_t FindTarget(const ShortString& name, OutputTarget* target) {
  std::string base, existing;
  if (!ResolveDirectoryOf(name, &target->directory, &base) || base.empty() || !IsDirectory(target->directory)) {
    return kPathNotFound;
  }
  target->path = Join(target->directory, FindEntry(target->directory, base, &existing) ? existing : base);
  struct stat& info = target->info;
  char real[PATH_MAX];
  if (lstat(target->path.c_str(), &info) == 0 && S_ISLNK(info.st_mode) && stat(target->path.c_str(), &info) == 0) {
    // A link is followed only to a file of its own owner: a link that one
    // user planted must not let another one (root, say) replace a file of a
    // third party.
    struct stat link;
    if (lstat(target->path.c_str(), &link) != 0 || link.st_uid != info.st_uid) return kAccessDenied;
    if (realpath(target->path.c_str(), real) != nullptr) {
      target->path = real;
      SplitLast(target->path, &target->directory, &base);
    }
  }
  target->exists = stat(target->path.c_str(), &info) == 0;
  if (target->exists && !MayReplace(target->path, info)) return kAccessDenied;
  return 0;
}

// Removes the temporary files that an earlier run, ended before it could
// remove them (killed, a power cut), left in directory: those of the name
// pattern whose process is gone. A name whose process number is in use
// again is left alone.
void RemoveStaleTemporaries(const std::string& directory) {
  DIR* dir = opendir(DirectoryArgument(directory));
  if (dir == nullptr) return;
  while (struct dirent* entry = readdir(dir)) {
    long pid = 0;
    unsigned number = 0;
    int length = 0;
    if (std::sscanf(entry->d_name, ".kintu-%ld-%u.tmp%n", &pid, &number, &length) != 2 ||
        entry->d_name[length] != '\0' || pid <= 0 || pid == static_cast<long>(getpid())) {
      continue;
    }
    if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    struct stat info;
    if (fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode)) {
      unlinkat(dirfd(dir), entry->d_name, 0);
    }
  }
  closedir(dir);
}

// A new file in directory under a name of its own; the descriptor, or -1
// with *error set.
int CreateTemporary(const std::string& directory, mode_t mode, std::string* path, uint16_t* error) {
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[64];
    std::snprintf(name, sizeof name, ".kintu-%ld-%u.tmp", static_cast<long>(getpid()), counter++);
    *path = Join(directory, name);
    // O_EXCL never follows a link and never takes over an existing file.
    int fd = open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) return fd;
    if (errno != EEXIST) {
      *error = CreateError(errno);
      return -1;
    }
  }
  *error = kAccessDenied;
  return -1;
}

}  // namespace

uint16_t OutputFile::Create(const ShortString& name) {
  Abandon();
  OutputTarget target;
  uint16_t error = FindTarget(name, &target);
  if (error != 0) return error;
  // Room for the names: the temporary one is the directory and 40 more.
  const OutputState sizes;
  if (target.path.size() >= sizeof sizes.target_path ||
      target.directory.size() + 40 >= sizeof sizes.temporary_path) {
    return kPathNotFound;
  }
  slot_ = TakeOutputSlot();
  if (slot_ < 0) return kTooManyOpenFiles;
  OutputState& output = g_outputs[slot_];
  RemoveStaleTemporaries(target.directory);
  mode_t mode = target.exists ? (target.info.st_mode & 07777) : 0644;
  std::string temporary;
  // The temporary file is known to the end handlers from its creation on: a
  // signal that came in between would end the program and leave it behind.
  sigset_t held, before;
  HeldSignals(&held);
  sigprocmask(SIG_BLOCK, &held, &before);
  int fd = CreateTemporary(target.directory, mode, &temporary, &error);
  if (fd >= 0) std::snprintf(output.temporary_path, sizeof output.temporary_path, "%s", temporary.c_str());
  sigprocmask(SIG_SETMASK, &before, nullptr);
  if (fd < 0) {
    Abandon();
    return error;
  }
  if (target.exists) {
    fchmod(fd, mode);  // the umask must not narrow the target's permissions
    if (fchown(fd, static_cast<uid_t>(-1), target.info.st_gid) != 0) {
      // Not a member of the target's group: the file keeps the default one.
    }
  }
  output.descriptor = fd;
  std::snprintf(output.target_path, sizeof output.target_path, "%s", target.path.c_str());
  return 0;
}

uint16_t OutputFile::Write(const uint8_t* data, size_t count) {
  if (slot_ < 0 || g_outputs[slot_].descriptor < 0) return kDiskWriteError;
  while (count > 0) {
    ssize_t written = write(g_outputs[slot_].descriptor, data, count);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // A write error ends the program; nothing half-written may stay.
      Abandon();
      return kDiskWriteError;
    }
    data += written;
    count -= static_cast<size_t>(written);
  }
  return 0;
}

uint16_t OutputFile::Commit() {
  if (slot_ < 0 || g_outputs[slot_].descriptor < 0) return kDiskWriteError;
  OutputState& output = g_outputs[slot_];
  bool flushed = fsync(output.descriptor) == 0 || errno == EINVAL;
  bool closed = close(output.descriptor) == 0 || errno == EINTR;
  output.descriptor = -1;
  uint16_t error = flushed && closed ? 0 : kDiskWriteError;
  struct stat info;
  if (error == 0 && stat(output.target_path, &info) == 0 && !MayReplace(output.target_path, info)) {
    error = kAccessDenied;
  }
  if (error == 0 && rename(output.temporary_path, output.target_path) != 0) error = CreateError(errno);
  if (error != 0) {
    Abandon();
    return error;
  }
  ReleaseOutputSlot(slot_);
  return 0;
}

void OutputFile::Abandon() {
  if (slot_ < 0) return;
  OutputState& output = g_outputs[slot_];
  if (output.descriptor >= 0) close(output.descriptor);
  if (output.temporary_path[0] != '\0') unlink(output.temporary_path);
  ReleaseOutputSlot(slot_);
}

// ---- DirectorySearch

namespace {

constexpr uint8_t kHiddenAttribute = 0x02;
constexpr uint8_t kDirectoryAttribute = 0x10;

// Normal files always qualify; dot files need the hidden bit of the mask,
// subdirectories the directory bit.
bool AdmittedBy(uint8_t attributes, int directory_fd, const struct dirent& entry) {
  if (entry.d_name[0] == '.' && !(attributes & kHiddenAttribute)) return false;
  if (attributes & kDirectoryAttribute) return true;
  bool is_directory = entry.d_type == DT_DIR;
  if (entry.d_type == DT_UNKNOWN || entry.d_type == DT_LNK) {
    struct stat info;
    is_directory = fstatat(directory_fd, entry.d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
  }
  return !is_directory;
}

struct SearchMatches {
  std::vector<std::string> names;  // upper case, sorted
  size_t next = 0;
};

}  // namespace

DirectorySearch::~DirectorySearch() { delete static_cast<SearchMatches*>(state_); }

bool DirectorySearch::FindFirst(const ShortString& pattern, uint8_t attributes) {
  delete static_cast<SearchMatches*>(state_);
  state_ = nullptr;
  name_.Clear();
  std::string name_pattern, resolved;
  if (!ResolveDirectoryOf(pattern, &resolved, &name_pattern)) return false;
  DIR* dir = opendir(DirectoryArgument(resolved));
  if (dir == nullptr) return false;
  // The directory's state is taken before the pass, so that a change made
  // during it makes the memo stale.
  SearchMemo memo;
  struct stat info;
  bool known = fstat(dirfd(dir), &info) == 0;
  memo.directory = resolved;
  memo.device = info.st_dev;
  memo.inode = info.st_ino;
  memo.modified = info.st_mtim;
  while (struct dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == ".." || !MatchesDosPattern(name_pattern.data(), name_pattern.size(), name.data(), name.size())) {
      continue;
    }
    if (!AdmittedBy(attributes, dirfd(dir), *entry)) continue;
    memo.names.emplace_back(UpperName(name), std::move(name));
  }
  closedir(dir);
  std::sort(memo.names.begin(), memo.names.end(), NameBefore);
  auto* matches = new SearchMatches;
  for (const auto& [upper, on_disk] : memo.names) matches->names.push_back(upper);
  state_ = matches;
  g_memo = known ? std::move(memo) : SearchMemo();
  return FindNext();
}

bool DirectorySearch::FindNext() {
  auto* matches = static_cast<SearchMatches*>(state_);
  if (matches == nullptr || matches->next >= matches->names.size()) return false;
  const std::string& name = matches->names[matches->next++];
  name_ = ProgramName(name);
  return true;
}

}  // namespace kintu

namespace kintu {

bool HostFileName(const ShortString& name, std::string* path) { return ResolveName(name, path); }

}  // namespace kintu
