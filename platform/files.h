// The three files of a run, opened in binary mode and shared with other programs, read and
// written with the system's own calls (posix.cpp, windows.cpp); the menu file's check for a
// change while it was read (files.cpp); which file a handle or a name leads to; and the process's
// standard descriptors and write signals.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>

#include "source_and_sink.h"

namespace renumber {

#ifdef _WIN32
using file_handle = void*;  // a HANDLE
// The units of a file's times and of file_clock_now(): 100 nanoseconds.
inline constexpr std::int64_t file_time_units_per_second = 10000000;
#else
using file_handle = int;  // a descriptor
// The units of a file's times and of file_clock_now(): nanoseconds.
inline constexpr std::int64_t file_time_units_per_second = 1000000000;
#endif

// The time now, on the clock files are stamped by, in the units of a file's times.
std::int64_t file_clock_now();

// Reads up to `size` bytes of `handle` from `offset` on; returns how many (0 at the end), or a
// negative number on a failure.
long long read_at(file_handle handle, char* buffer, std::size_t size, std::uint64_t offset);

// Writes all `size` bytes of `data` to `handle`; false on a failure or a handle that is none.
bool write_all(file_handle handle, const char* data, std::size_t size);

// The most bytes, or a console's characters, one system read or write is given.
inline constexpr std::size_t largest_transfer = std::size_t{1} << 30;

// Hands all `size` elements of `data` (bytes, or a console's characters) to `write_some(data,
// count)`, which returns how many it took or a negative number; false on a failure.
template <typename element, typename system_write>
bool write_in_turns(const element* data, std::size_t size, system_write write_some) {
  while (size > 0) {
    const std::size_t given = std::min(size, largest_transfer);
    const long long taken = write_some(data, given);
    // A call that takes nothing fails; a report of more than was given (consoles have reported
    // twice the count) counts as all of it, so that no call starts past the end.
    if (taken <= 0) return false;
    const std::size_t count = std::min(static_cast<std::size_t>(taken), given);
    data += count;
    size -= count;
  }
  return true;
}

// What a handle or a name leads to, as far as the run's files are concerned.
enum class file_kind {
  // A terminal, the null device (on Windows also a console or a pipe), or no file at all: many
  // may use it at once, so it is none of the run's files.
  shared_device,
  // Known by its number, but it keeps no bytes: a pipe, a FIFO, a socket, a folder.
  other,
  // A file on a disk: what is written stays, another name may lead to it, and its size and times
  // tell whether it changed.
  disk_file,
  // A disk itself: what is written stays, and every node of it is that disk.
  disk_device,
  // Something that may keep its bytes, but whose device and number could not be read: it may
  // then be any file.
  unknown,
};

// Which file an open handle leads to, whatever name it was opened by, and how it stood then.
struct file_identity {
  file_kind kind = file_kind::shared_device;
  // The file system's device and the file's number on it (inode; volume and file index). For a
  // device node, the device it stands for, and 0, which is no file's number: two nodes of one
  // disk are that disk.
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  // For a file on a disk: its size, its last write and the last change of its status (Windows:
  // its change time, where the file system keeps one), in file_time_units_per_second; 0 where
  // there is none.
  std::uint64_t size = 0;
  std::int64_t modified = 0;
  std::int64_t changed = 0;

  // True for a shared device, which is none of the run's files.
  constexpr bool is_shared_device() const { return kind == file_kind::shared_device; }
  // True where the device and number were read.
  constexpr bool is_known() const { return kind != file_kind::unknown; }
  // True for a file on a disk, not a disk: it is flushed at its close, and its size and times
  // tell a change.
  constexpr bool is_disk_file() const { return kind == file_kind::disk_file; }
  // True where what is written stays (a file on a disk, a disk), or may (unknown).
  constexpr bool keeps_its_bytes() const {
    return kind == file_kind::disk_file || kind == file_kind::disk_device ||
           kind == file_kind::unknown;
  }
};

// The identity of something that is no file of the run's: a shared device, or no file at all.
inline constexpr file_identity no_file{file_kind::shared_device};

// The identity of a file that keeps its bytes but cannot be told from any other.
inline constexpr file_identity unknown_file{file_kind::unknown};

// Flushes `handle`, an output's, to the disk where it is a file on a disk, and closes it either
// way; false if either failed (a disk may report a write error only then).
bool close_output(file_handle handle, const file_identity& identity);

// True if `a` and `b` are known to be the same file.
inline bool is_same_file(const file_identity& a, const file_identity& b) {
  return a.is_known() && b.is_known() && !a.is_shared_device() && !b.is_shared_device() &&
         a.device == b.device && a.file == b.file;
}

// True unless `a` and `b` are known to be different files (a shared device is no other file). A
// file of the same number, size and last write on another device may be it too: an overlay
// mount shows the file of its upper folder under another device.
inline bool may_be_same_file(const file_identity& a, const file_identity& b) {
  if (a.is_shared_device() || b.is_shared_device()) return false;
  if (!a.is_known() || !b.is_known()) return true;
  if (a.device == b.device) return a.file == b.file;
  return a.is_disk_file() && b.is_disk_file() && a.file == b.file && a.size == b.size &&
         a.modified == b.modified;
}

// True unless `identity` is known to be none of the files in `others`.
inline bool may_be_any_of(const file_identity& identity,
                          std::initializer_list<const file_identity*> others) {
  return std::any_of(others.begin(), others.end(), [&](const file_identity* other) {
    return may_be_same_file(identity, *other);
  });
}

// True if a file on a disk that stood as `at_open` when it was opened and stands as `now` has
// changed as far as its size and times tell, `bytes_read` of it having been read (to its end, where
// `read_to_its_end`): another size or time, another kind, or more or fewer bytes read than it held.
inline bool size_or_times_tell_a_change(const file_identity& at_open, const file_identity& now,
                                        std::uint64_t bytes_read, bool read_to_its_end) {
  return !now.is_disk_file() || now.size != at_open.size || now.modified != at_open.modified ||
         now.changed != at_open.changed || bytes_read > at_open.size ||
         (read_to_its_end && bytes_read != at_open.size);
}

// Which file the open `handle` leads to; no_file for a handle that is none, unknown_file for one
// that cannot be looked at.
file_identity identify_handle(file_handle handle);

// Which file `path` names, also one that cannot be read; no_file for none, else unknown_file.
file_identity identify_path(const std::filesystem::path& path);

// Keeps descriptors 0 to 2 open (on the null device), so that no file the run opens takes a
// standard stream's place; false if one stays closed. Nothing to do on Windows.
bool open_standard_descriptors();

// Ignores SIGPIPE and SIGXFSZ, so that such a write fails as a write does; false if it cannot.
bool ignore_write_signals();

// How an open that may not wait ended: opened, failed, or not made because it would wait.
enum class open_outcome { opened, failed, would_wait };

// A file opened for reading only, a value that owns its handle from open() to close(). Where the
// file's times cannot tell a change made while it is read (it was written within a step of their
// clock before the open), it keeps a digest of the bytes read, to compare with the file's bytes
// after the pass.
class input_file final : public byte_source {
 public:
  input_file();
  ~input_file() override;
  input_file(const input_file&) = delete;
  input_file& operator=(const input_file&) = delete;

  // Opens `path` for reading, waiting as long as the system makes an open wait (for another
  // program's lease); returns false if it cannot be opened or is a folder.
  bool open(const std::filesystem::path& path) {
    return open_file(path, true) == open_outcome::opened;
  }

  // Opens `path` for reading as open() does, unless that would wait: then it returns would_wait.
  open_outcome open_at_once(const std::filesystem::path& path) { return open_file(path, false); }

  read_result read(char* buffer, std::size_t size) override;
  // True if the file on a disk may have changed since its open: its size or times differ, the
  // bytes read do not match its size, or, where its times cannot tell, its bytes read again
  // differ from those read.
  bool changed_since_open() override;
  // The file's size when it was opened, for a file on a disk; else 0.
  std::uint64_t size_hint() const override { return identity_.size; }
  // Closes the file, if open; returns false if that failed.
  bool close() override;

  const file_identity& identity() const { return identity_; }
  // True where the file's times could not tell a change, so that its bytes are read again.
  bool is_read_again() const { return times_cannot_tell_; }

 private:
  struct contents_digest;

  open_outcome open_file(const std::filesystem::path& path, bool may_wait);
  // Takes `identity`, the open handle's as it stood at `opened_at` (file_clock_now() before it
  // was read), and decides whether its times can tell a change.
  void opened(file_handle handle, const file_identity& identity, std::int64_t opened_at);
  // Counts `count` bytes just read into `buffer`, and adds them to the digest where it is kept.
  void count_read(const char* buffer, std::size_t count);
  // True if the first bytes_read_ bytes of the file, read again, are those read.
  bool reads_the_same_again();

  file_handle handle_{};
  bool open_ = false;
  file_identity identity_;
  std::uint64_t bytes_read_ = 0;
  bool read_to_its_end_ = false;
  bool times_cannot_tell_ = false;
  // Kept where the times cannot tell; null there only when there was no memory for it.
  std::unique_ptr<contents_digest> digest_;
};

// A file created, or opened as it is if it exists, for writing; emptied only when told. A
// value, as input_file is.
class output_file final : public byte_sink {
 public:
  output_file() = default;
  ~output_file() override { close(); }
  output_file(const output_file&) = delete;
  output_file& operator=(const output_file&) = delete;

  // Opens `path` without emptying it, unless it may be one of `others` under another name (a
  // link, a name swapped in meanwhile), which stays as it is; false if it is not opened.
  bool open(const std::filesystem::path& path, std::initializer_list<const file_identity*> others);

  // Empties the opened file, if it is a file on a disk; false if that failed.
  bool empty();
  // Asks the system for room for `size` bytes on the disk, without changing the file's size or
  // its bytes; only advice. What is not written into by the close is given back there.
  void reserve(std::uint64_t size);

  bool write(const char* data, std::size_t size) override;
  // Flushes a file on a disk to the disk, then closes it, if open; false if either failed.
  bool close() override {
    if (!open_) return true;
    open_ = false;
    give_back_unwritten_room();
    return close_output(handle_, identity_);
  }

  const file_identity& identity() const { return identity_; }

 private:
  // Frees the room that reserve() took past what was written; the bytes and the size stay.
  void give_back_unwritten_room();

  file_handle handle_{};
  bool open_ = false;
  file_identity identity_;
  std::uint64_t written_ = 0;
  std::uint64_t written_back_ = 0;  // how much of it the system was told to write back
  std::uint64_t reserved_ = 0;      // the room that reserve() took
};

}  // namespace renumber
