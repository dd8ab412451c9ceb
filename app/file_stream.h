// The three files of a run, opened in binary mode: the text conventions are the reader's and the
// writer's own, so every platform stores the same bytes. Files are opened without excluding
// other programs, and without the C runtime: reads and writes go straight to the system.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>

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

// Which file an open handle leads to, whatever name it was opened by.
struct file_identity {
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  // True for a device that many may read and write at once without harm (a terminal,
  // /dev/null, a pipe on Windows): never taken for the same file as another.
  bool is_shared_device = false;
  // True for a file that keeps what is written to it (a file on a disk, a disk itself), whose
  // bytes another name may lead to; false for a terminal, a pipe, a socket.
  bool keeps_its_bytes = false;
};

// The identity of something that is no file of the run's: a shared device.
inline constexpr file_identity no_file{0, 0, true, false};

// True when `a` and `b` lead to one file that is not a shared device.
bool same_file(const file_identity& a, const file_identity& b);

// Which file the open `handle` leads to (standard output, say); a handle whose file cannot be
// told, or that is not one, is taken for a shared device.
file_identity identify_handle(file_handle handle);

// A file opened for reading only; it is never written.
class input_file final : public byte_source {
 public:
  // Opens `path` for reading; returns null if it cannot be opened or is a folder.
  static std::unique_ptr<input_file> open(const std::filesystem::path& path);
  ~input_file() override;
  input_file(const input_file&) = delete;
  input_file& operator=(const input_file&) = delete;

  read_result read(char* buffer, std::size_t size) override;
  // Closes the file; returns false if that failed.
  bool close() override;

  const file_identity& identity() const { return identity_; }

 private:
  input_file(file_handle handle, const file_identity& identity)
      : handle_(handle), identity_(identity) {}
  file_handle handle_;
  bool open_ = true;
  file_identity identity_;
};

// A file created, or emptied if it exists, for writing.
class output_file final : public byte_sink {
 public:
  // Opens `path` for writing and empties it, unless it is one of the files in `others` under
  // another name (a link, or a name replaced while it was being opened): those are left as they
  // are. Returns null if it cannot be opened or is one of `others`.
  static std::unique_ptr<output_file> open(const std::filesystem::path& path,
                                           std::initializer_list<const file_identity*> others);
  ~output_file() override;
  output_file(const output_file&) = delete;
  output_file& operator=(const output_file&) = delete;

  bool write(const char* data, std::size_t size) override;
  // Flushes a file on a disk to the disk, then closes it; returns false if either failed: a
  // disk may report a write error only then.
  bool close() override;

  const file_identity& identity() const { return identity_; }

 private:
  output_file(file_handle handle, const file_identity& identity, bool is_disk_file)
      : handle_(handle), identity_(identity), is_disk_file_(is_disk_file) {}
  file_handle handle_;
  bool open_ = true;
  file_identity identity_;
  bool is_disk_file_;  // a file stored on a disk, not a device or a pipe: flushed at the close
};

}  // namespace renumber
