// The three files of a run, opened in binary mode: the text conventions are the reader's and the
// writer's own, so every platform stores the same bytes. Files are opened without excluding
// other programs, and without the C runtime: reads and writes go straight to the system. The
// system calls behind this are in files_posix.cpp and files_windows.cpp, one platform each.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <initializer_list>

#include "byte_stream.h"

namespace renumber {

#ifdef _WIN32
using file_handle = void*;  // a HANDLE
#else
using file_handle = int;  // a descriptor
#endif

// Writes all `size` bytes of `data` to `handle`; returns false if that failed or the handle is
// not one (a process without standard output on Windows).
bool write_all(file_handle handle, const char* data, std::size_t size);

// The most bytes, or a console's characters, one system read or write is given.
inline constexpr std::size_t largest_transfer = std::size_t{1} << 30;

// Hands all `size` elements of `data` (bytes, or a console's characters) to
// `write_some(data, count)`, a system write that reports how many of the `count` elements it
// took, or a negative number on failure. A call that takes nothing fails; a report of more than
// was given counts as all of it (consoles have been seen to report twice the count), so no call
// ever starts past the end. Returns false on a failure.
template <typename element, typename system_write>
bool write_in_turns(const element* data, std::size_t size, system_write write_some) {
  while (size > 0) {
    const std::size_t given = std::min(size, largest_transfer);
    const long long taken = write_some(data, given);
    if (taken <= 0) return false;
    const std::size_t count = std::min(static_cast<std::size_t>(taken), given);
    data += count;
    size -= count;
  }
  return true;
}

// Closes `handle`, an output's, once it is flushed to the disk where `is_disk_file`; returns false
// if the flush or the close failed: a disk may report a write error only then. The handle is
// closed either way. Every output_file closes so.
bool close_output(file_handle handle, bool is_disk_file);

// Which file an open handle leads to, whatever name it was opened by.
struct file_identity {
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  // True for a device that many may read and write at once without harm (a terminal,
  // /dev/null, a pipe): never taken for the same file as another.
  bool is_shared_device = false;
  // True for a file that keeps what is written to it (a file on a disk, a disk itself), whose
  // bytes another name may lead to; false for a terminal, a pipe, a socket.
  bool keeps_its_bytes = false;
  // False where the file keeps its bytes but `device` and `file` could not be read: it may then
  // be any file.
  bool is_known = true;
};

// The identity of something that is no file of the run's: a shared device, or no file at all.
inline constexpr file_identity no_file{0, 0, true, false, true};

// The identity of a file that keeps its bytes but cannot be told from any other.
inline constexpr file_identity unknown_file{0, 0, false, true, false};

// True unless `a` and `b` are known to be different files: they lead to one file that is not a
// shared device, or one of them keeps its bytes and cannot be told apart.
bool may_be_same_file(const file_identity& a, const file_identity& b);

// True unless `identity` is known to be none of the files in `others`.
bool may_be_any_of(const file_identity& identity,
                   std::initializer_list<const file_identity*> others);

// Which file the open `handle` leads to (standard output, say); a handle that is not one (a
// closed standard handle on Windows) is taken for a shared device.
file_identity identify_handle(file_handle handle);

// Which file `path` names, found without opening it for reading, so also where reading is not
// permitted; no_file where no file has that name, unknown_file where that cannot be told.
file_identity identify_path(const std::filesystem::path& path);

// A file opened for reading only; it is never written. A value: it owns its handle from a
// successful open() until close() or its end.
class input_file final : public byte_source {
 public:
  input_file() = default;
  ~input_file() override;
  input_file(const input_file&) = delete;
  input_file& operator=(const input_file&) = delete;

  // Opens `path` for reading; returns false if it cannot be opened or is a folder.
  bool open(const std::filesystem::path& path);

  read_result read(char* buffer, std::size_t size) override;
  // Closes the file, if open; returns false if that failed.
  bool close() override;

  const file_identity& identity() const { return identity_; }

 private:
  file_handle handle_{};
  bool open_ = false;
  file_identity identity_;
};

// A file created, or emptied if it exists, for writing. A value, as input_file is.
class output_file final : public byte_sink {
 public:
  output_file() = default;
  ~output_file() override;
  output_file(const output_file&) = delete;
  output_file& operator=(const output_file&) = delete;

  // Opens `path` for writing and empties it, unless it is one of the files in `others` under
  // another name (a link, or a name replaced while it was being opened): those are left as they
  // are. Returns false if it cannot be opened or may be one of `others`.
  bool open(const std::filesystem::path& path, std::initializer_list<const file_identity*> others);

  bool write(const char* data, std::size_t size) override;
  // Flushes a file on a disk to the disk, then closes it, if open; returns false if either
  // failed: a disk may report a write error only then.
  bool close() override;

  const file_identity& identity() const { return identity_; }

 private:
  file_handle handle_{};
  bool open_ = false;
  file_identity identity_;
  bool is_disk_file_ = false;  // a file on a disk, not a device or a pipe: flushed at the close
  std::uint64_t written_ = 0;
  std::uint64_t written_back_ = 0;  // how much of it the system was told to write back
};

}  // namespace renumber
