/*
 * Gives segment and offset access to a memory image held in a vector or in a file. Both kinds pass
 * their accesses through ImageAddress, which yields a byte index or refuses the whole run. For the
 * file, ReadRun copies from pages loaded on demand, while WriteRun changes the file first and the
 * loaded pages after it, so that both agree; the other file operations are built on these two. A
 * file write that fails partway may already have changed some bytes.
 */
#include "posix/memory_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace kintu {
namespace {

constexpr uint32_t kSegmentBytes = 0x10000;

// The program's image file, open for the whole run once installed.
FileMemoryImage program_image;

}  // namespace

bool ImageAddress(size_t image_size, uint16_t segment, uint16_t offset, uint32_t count,
                  size_t* address) {
  // A run never wraps around the end of its segment: that would reach bytes
  // the caller did not mean.
  if (static_cast<uint32_t>(offset) + count > kSegmentBytes) return false;
  // 0050h:0010h gives 510h. The sum is not wrapped at 1 MB: FFFFh:FFFFh gives 10FFEFh.
  size_t start = static_cast<size_t>(segment) * 16 + offset;
  // Subtracting after the first test cannot underflow. In an image of 100 bytes, start 98 allows a
  // count of 2 but not 3; an empty run may start at 100.
  if (start > image_size || count > image_size - start) return false;
  *address = start;
  return true;
}

// ---- MemoryImage ----

bool MemoryImage::ReadByte(uint16_t segment, uint16_t offset, uint8_t* value) {
  size_t address;
  if (!ImageAddress(bytes_.size(), segment, offset, 1, &address)) return false;
  *value = bytes_[address];
  return true;
}

bool MemoryImage::ReadWord(uint16_t segment, uint16_t offset, uint16_t* value) {
  size_t address;
  // A word at offset FFFFh is refused, because its high byte would lie beyond the segment.
  if (!ImageAddress(bytes_.size(), segment, offset, 2, &address)) return false;
  *value = static_cast<uint16_t>(bytes_[address] | (bytes_[address + 1] << 8));
  return true;
}

bool MemoryImage::WriteBytes(uint16_t segment, uint16_t offset, const uint8_t* data,
                             uint16_t count) {
  size_t address;
  if (!ImageAddress(bytes_.size(), segment, offset, count, &address)) return false;
  // An empty vector may give a null pointer, which memcpy must not get even for no bytes.
  if (count > 0) std::memcpy(bytes_.data() + address, data, count);
  return true;
}

bool MemoryImage::MoveBytes(uint16_t segment, uint16_t from, uint16_t to, uint16_t count) {
  size_t source, target;
  if (!ImageAddress(bytes_.size(), segment, from, count, &source) ||
      !ImageAddress(bytes_.size(), segment, to, count, &target)) {
    return false;
  }
  // The two runs may overlap, hence memmove; both were checked before any byte moves.
  if (count > 0) std::memmove(bytes_.data() + target, bytes_.data() + source, count);
  return true;
}

bool MemoryImage::FillZero(uint16_t segment, uint16_t offset, uint16_t count) {
  size_t address;
  if (!ImageAddress(bytes_.size(), segment, offset, count, &address)) return false;
  if (count > 0) std::memset(bytes_.data() + address, 0, count);
  return true;
}

// ---- FileMemoryImage ----

FileMemoryImage::~FileMemoryImage() { Close(); }

bool FileMemoryImage::Open(const std::string& path, bool writable) {
  // Drops the former file and its pages first, so that a failure below leaves the image closed.
  Close();
  int fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat status;
  int error = 0;
  if (::fstat(fd, &status) != 0) {
    error = errno;
  } else if (!S_ISREG(status.st_mode)) {
    error = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
  }
  if (error != 0) {
    ::close(fd);
    // Set again after close, which may have changed errno.
    errno = error;
    return false;
  }
  fd_ = fd;
  writable_ = writable;
  size_ = static_cast<size_t>(status.st_size);
  // Only the first 1 MB and 64 KB can be addressed by segment and offset.
  size_t addressable = std::min<size_t>(size_, 0x10FFF0);
  // One empty slot for each page, rounded up: 5000 bytes need two. Nothing is read yet.
  pages_.assign((addressable + kPageBytes - 1) / kPageBytes, {});
  return true;
}

void FileMemoryImage::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = 0;
  writable_ = false;
  pages_.clear();
}

// The address must have passed ImageAddress, which keeps the index inside pages_ and start below
// size_. The pointer holds until the pages are dropped by Close or a failed write.
const uint8_t* FileMemoryImage::Page(size_t address) {
  std::vector<uint8_t>& page = pages_[address / kPageBytes];
  if (page.empty()) {
    const size_t start = address / kPageBytes * kPageBytes;
    // The last page may be short: in a file of 5000 bytes the second has 904. The bytes go into
    // pages_ only when complete, so a failed read leaves the slot empty and the next call tries
    // again.
    std::vector<uint8_t> bytes(std::min(kPageBytes, size_ - start));
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t got = ::pread(fd_, bytes.data() + done, bytes.size() - done,
                            static_cast<off_t>(start + done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return nullptr;  // an error, or the file was shortened behind our back
      done += static_cast<size_t>(got);
    }
    page = std::move(bytes);
  }
  return page.data();
}

bool FileMemoryImage::ReadRun(uint16_t segment, uint16_t offset, uint8_t* data,
                              uint16_t count) {
  size_t address;
  if (fd_ < 0 || !ImageAddress(size_, segment, offset, count, &address)) return false;
  for (size_t done = 0; done < count;) {
    const uint8_t* page = Page(address + done);
    if (page == nullptr) return false;
    // A run is split at page borders: 10 bytes from address 4090 take 6 from the first page and 4
    // from the second. If a later page fails, data is already partly filled.
    size_t within = (address + done) % kPageBytes;
    size_t run = std::min<size_t>(count - done, kPageBytes - within);
    std::memcpy(data + done, page + within, run);
    done += run;
  }
  return true;
}

bool FileMemoryImage::WriteRun(uint16_t segment, uint16_t offset, const uint8_t* data,
                               uint16_t count) {
  size_t address;
  if (fd_ < 0 || !writable_ || !ImageAddress(size_, segment, offset, count, &address)) {
    return false;
  }
  // Never grow a file that someone shortened since it was opened.
  struct stat status;
  if (::fstat(fd_, &status) != 0 ||
      static_cast<size_t>(status.st_size) < address + count) {
    return false;
  }
  size_t done = 0;
  while (done < count) {
    ssize_t put = ::pwrite(fd_, data + done, count - done, static_cast<off_t>(address + done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      // Some bytes may have been written before the failure, so all pages are dropped and later
      // reads fetch the file's real content.
      pages_.assign(pages_.size(), {});  // the file's bytes are no longer known
      return false;
    }
    done += static_cast<size_t>(put);
  }
  for (size_t i = 0; i < count; ++i) {
    // Pages not loaded yet are skipped; their first read will find the new bytes in the file.
    std::vector<uint8_t>& page = pages_[(address + i) / kPageBytes];
    if (!page.empty()) page[(address + i) % kPageBytes] = data[i];
  }
  return true;
}

bool FileMemoryImage::ReadByte(uint16_t segment, uint16_t offset, uint8_t* value) {
  return ReadRun(segment, offset, value, 1);
}

bool FileMemoryImage::ReadWord(uint16_t segment, uint16_t offset, uint16_t* value) {
  uint8_t bytes[2];
  // Going through ReadRun lets a word straddle two pages, as at address 4095.
  if (!ReadRun(segment, offset, bytes, 2)) return false;
  *value = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
  return true;
}

bool FileMemoryImage::WriteBytes(uint16_t segment, uint16_t offset, const uint8_t* data,
                                 uint16_t count) {
  return WriteRun(segment, offset, data, count);
}

bool FileMemoryImage::MoveBytes(uint16_t segment, uint16_t from, uint16_t to,
                                uint16_t count) {
  size_t unused;
  // A bad target is refused before anything is read. The copy through a buffer of its own makes
  // overlapping runs come out right.
  if (!ImageAddress(size_, segment, to, count, &unused)) return false;
  std::vector<uint8_t> run(count);
  return ReadRun(segment, from, run.data(), count) &&
         WriteRun(segment, to, run.data(), count);
}

bool FileMemoryImage::FillZero(uint16_t segment, uint16_t offset, uint16_t count) {
  std::vector<uint8_t> zeros(count, 0);
  return WriteRun(segment, offset, zeros.data(), count);
}

bool InstallMemoryImageFromEnvironment() {
  // The image is taken out of use before it is closed, and goes back only after a successful Open.
  InstallRealModeMemory(nullptr);
  program_image.Close();
  const char* path = std::getenv("KINTU_MEMORY");
  if (path == nullptr || *path == '\0') return false;
  // Asking for write access makes a file that can only be read fail here, not at the first change.
  if (!program_image.Open(path, true)) return false;
  InstallRealModeMemory(&program_image);
  return true;
}

}  // namespace kintu
