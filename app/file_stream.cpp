// Files through the system's own calls, unbuffered: the reader and writer do their own buffering.
// An output is opened without being emptied, compared with the files it must not be, and only
// then emptied, so that no name swapped in between can make it empty another file.
#include "file_stream.h"

#include <algorithm>
#include <new>

#include "windows_api.h"

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace renumber {
namespace {

// Larger reads and writes are split: the system calls take at most this many bytes at once.
constexpr std::size_t largest_transfer = std::size_t{1} << 30;

bool is_any_of(const file_identity& identity, std::initializer_list<const file_identity*> others) {
  return std::any_of(others.begin(), others.end(),
                     [&](const file_identity* other) { return same_file(identity, *other); });
}

void close_handle(file_handle handle);

// Returns the owner `file` of `handle`, made with new (std::nothrow). Where there was no memory
// for it, closes the handle and throws std::bad_alloc: no file is left open without an owner.
template <typename file_type>
std::unique_ptr<file_type> owner_or_close(file_type* file, file_handle handle) {
  if (file == nullptr) {
    close_handle(handle);
    throw std::bad_alloc();
  }
  return std::unique_ptr<file_type>(file);
}

#ifdef _WIN32

HANDLE as_handle(file_handle handle) { return static_cast<HANDLE>(handle); }

void close_handle(file_handle handle) { CloseHandle(as_handle(handle)); }

constexpr DWORD share_with_others = FILE_SHARE_READ | FILE_SHARE_WRITE;

// Sets `identity`, and `is_disk_file` when the handle leads to a file on a disk; returns false if
// the identity of a disk file cannot be told.
bool identify(HANDLE handle, file_identity& identity, bool& is_disk_file) {
  is_disk_file = GetFileType(handle) == FILE_TYPE_DISK;
  if (!is_disk_file) {
    identity.is_shared_device = true;
    return true;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(handle, &information)) return false;
  identity.device = information.dwVolumeSerialNumber;
  identity.file = (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
  identity.keeps_its_bytes = true;
  return true;
}

#else

void close_handle(file_handle handle) { ::close(handle); }

// Opens without waiting for the other end of a FIFO, then makes the descriptor wait as usual.
int open_without_waiting_for_a_fifo(const std::filesystem::path& path, int flags) {
  flags |= O_CLOEXEC | O_NOCTTY;
  int descriptor = ::open(path.c_str(), flags | O_NONBLOCK, 0666);
  // A lease on the file (another program's, an NFS delegation) refuses an open that does not
  // wait, at once; its holder lets go when an open that waits asks it to. A FIFO never gets here:
  // without its other end it fails with ENXIO.
  if (descriptor < 0 && errno == EWOULDBLOCK) descriptor = ::open(path.c_str(), flags, 0666);
  if (descriptor < 0) return -1;
  const int status_flags = fcntl(descriptor, F_GETFL);
  if (status_flags == -1 || fcntl(descriptor, F_SETFL, status_flags & ~O_NONBLOCK) == -1) {
    ::close(descriptor);
    return -1;
  }
  return descriptor;
}

// Writes the stored file's data through to the disk; returns false if the disk reported a
// failure. A file system without the call (EINVAL) is no failure. EROFS is one: the file was
// opened for writing, so its file system was made read-only since, as ext4 does after a write
// failed, and the data may be lost.
bool sync_data(int descriptor) {
  for (;;) {
    if (fdatasync(descriptor) == 0) return true;
    if (errno == EINVAL) return true;
    if (errno != EINTR) return false;
  }
}

file_identity identity_of(const struct stat& status) {
  file_identity identity;
  identity.device = static_cast<std::uint64_t>(status.st_dev);
  identity.file = static_cast<std::uint64_t>(status.st_ino);
  identity.is_shared_device = S_ISCHR(status.st_mode);
  identity.keeps_its_bytes = S_ISREG(status.st_mode) || S_ISBLK(status.st_mode);
  return identity;
}

#endif

}  // namespace

bool same_file(const file_identity& a, const file_identity& b) {
  return !a.is_shared_device && !b.is_shared_device && a.device == b.device && a.file == b.file;
}

#ifdef _WIN32

file_identity identify_handle(file_handle handle) {
  file_identity identity;
  bool is_disk_file = false;
  if (handle == nullptr || as_handle(handle) == INVALID_HANDLE_VALUE ||
      !identify(as_handle(handle), identity, is_disk_file)) {
    return no_file;
  }
  return identity;
}

std::unique_ptr<input_file> input_file::open(const std::filesystem::path& path) {
  // A folder cannot be opened this way: that is its refusal.
  const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, share_with_others, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  file_identity identity;
  bool is_disk_file = false;
  if (!identify(handle, identity, is_disk_file)) {
    CloseHandle(handle);
    return nullptr;
  }
  return owner_or_close(new (std::nothrow) input_file(handle, identity), handle);
}

read_result input_file::read(char* buffer, std::size_t size) {
  DWORD count = 0;
  if (ReadFile(as_handle(handle_), buffer, static_cast<DWORD>(std::min(size, largest_transfer)),
               &count, nullptr)) {
    return {count, false};
  }
  // A pipe whose writer has closed it has come to its end.
  return {0, GetLastError() != ERROR_BROKEN_PIPE};
}

bool input_file::close() {
  if (!open_) return true;
  open_ = false;
  return CloseHandle(as_handle(handle_)) != 0;
}

std::unique_ptr<output_file> output_file::open(const std::filesystem::path& path,
                                               std::initializer_list<const file_identity*> others) {
  const HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, share_with_others, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  file_identity identity;
  bool is_disk_file = false;
  if (!identify(handle, identity, is_disk_file) || is_any_of(identity, others) ||
      (is_disk_file && (!SetFilePointerEx(handle, LARGE_INTEGER{}, nullptr, FILE_BEGIN) ||
                        !SetEndOfFile(handle)))) {
    CloseHandle(handle);
    return nullptr;
  }
  return owner_or_close(new (std::nothrow) output_file(handle, identity, is_disk_file), handle);
}

bool write_all(file_handle handle, const char* data, std::size_t size) {
  if (handle == nullptr || as_handle(handle) == INVALID_HANDLE_VALUE) return false;
  while (size > 0) {
    DWORD count = 0;
    if (!WriteFile(as_handle(handle), data, static_cast<DWORD>(std::min(size, largest_transfer)),
                   &count, nullptr) ||
        count == 0) {
      return false;
    }
    data += count;
    size -= count;
  }
  return true;
}

bool output_file::close() {
  if (!open_) return true;
  open_ = false;
  const bool flushed = !is_disk_file_ || FlushFileBuffers(as_handle(handle_)) != 0;
  return CloseHandle(as_handle(handle_)) != 0 && flushed;
}

#else

file_identity identify_handle(file_handle handle) {
  struct stat status {};
  if (fstat(handle, &status) != 0) return no_file;
  return identity_of(status);
}

std::unique_ptr<input_file> input_file::open(const std::filesystem::path& path) {
  const int descriptor = open_without_waiting_for_a_fifo(path, O_RDONLY);
  if (descriptor < 0) return nullptr;
  struct stat status {};
  if (fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
    ::close(descriptor);
    return nullptr;
  }
  return owner_or_close(new (std::nothrow) input_file(descriptor, identity_of(status)), descriptor);
}

read_result input_file::read(char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t count = ::read(handle_, buffer, std::min(size, largest_transfer));
    if (count >= 0) return {static_cast<std::size_t>(count), false};
    if (errno != EINTR) return {0, true};
  }
}

bool input_file::close() {
  if (!open_) return true;
  open_ = false;
  return ::close(handle_) == 0;
}

std::unique_ptr<output_file> output_file::open(const std::filesystem::path& path,
                                               std::initializer_list<const file_identity*> others) {
  // A FIFO without a reader fails here rather than waiting for one.
  const int descriptor = open_without_waiting_for_a_fifo(path, O_WRONLY | O_CREAT);
  if (descriptor < 0) return nullptr;
  struct stat status {};
  if (fstat(descriptor, &status) != 0 || is_any_of(identity_of(status), others) ||
      (S_ISREG(status.st_mode) && ftruncate(descriptor, 0) != 0)) {
    ::close(descriptor);
    return nullptr;
  }
  return owner_or_close(new (std::nothrow)
                            output_file(descriptor, identity_of(status), S_ISREG(status.st_mode)),
                        descriptor);
}

bool write_all(file_handle handle, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t count = ::write(handle, data, std::min(size, largest_transfer));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A pipe that its other owner made non-blocking is full for now: wait until it takes more.
      pollfd writable{handle, POLLOUT, 0};
      if (poll(&writable, 1, -1) < 0 && errno != EINTR) return false;
      continue;
    }
    if (count <= 0) return false;
    data += count;
    size -= static_cast<std::size_t>(count);
  }
  return true;
}

bool output_file::close() {
  if (!open_) return true;
  open_ = false;
  const bool synced = !is_disk_file_ || sync_data(handle_);
  return ::close(handle_) == 0 && synced;
}

#endif

bool output_file::write(const char* data, std::size_t size) {
  return write_all(handle_, data, size);
}

input_file::~input_file() { close(); }

output_file::~output_file() { close(); }

}  // namespace renumber
