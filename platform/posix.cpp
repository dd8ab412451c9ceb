// The system calls on POSIX systems: files and their identities, the standard descriptors and
// write signals, the standard handles, the console's writes and wait, the random source, and the
// command line and file names. An output is emptied only once it is known to be none of the files
// it must not be, so that no name swapped in meanwhile makes it empty another file.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>

#include "command_line.h"
#include "console.h"
#include "files.h"
#include "system_random.h"

namespace renumber {
namespace {

// Opens without waiting for the other end of a FIFO, then makes the descriptor wait as usual; -1
// if it cannot be opened. An open that would wait for another program's lease (or an NFS
// delegation) is made only if `may_wait`; else -1 with `would_wait` set.
int open_without_waiting_for_a_fifo(const std::filesystem::path& path, int flags, bool may_wait,
                                    bool& would_wait) {
  flags |= O_CLOEXEC | O_NOCTTY;
  int descriptor = ::open(path.c_str(), flags | O_NONBLOCK, 0666);
  // A lease refuses an open that does not wait, at once; its holder lets go when an open that
  // waits asks it to. A FIFO never gets here: without its other end it fails with ENXIO.
  would_wait = descriptor < 0 && errno == EWOULDBLOCK;
  if (would_wait && may_wait) {
    would_wait = false;
    descriptor = ::open(path.c_str(), flags, 0666);
  }
  if (descriptor < 0) return -1;
  const int status_flags = fcntl(descriptor, F_GETFL);
  if (status_flags == -1 || fcntl(descriptor, F_SETFL, status_flags & ~O_NONBLOCK) == -1) {
    ::close(descriptor);
    return -1;
  }
  return descriptor;
}

// Writes the file's data through to the disk; false if the disk reported a failure. A file system
// without the call (EINVAL) is none; EROFS is one: ext4 turns read-only after a failed write.
bool sync_data(int descriptor) {
  for (;;) {
    if (fdatasync(descriptor) == 0) return true;
    if (errno == EINVAL) return true;
    if (errno != EINTR) return false;
  }
}

std::int64_t nanoseconds(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

file_kind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return file_kind::disk_file;
  if (S_ISBLK(mode)) return file_kind::disk_device;
  if (S_ISCHR(mode)) return file_kind::shared_device;
  return file_kind::other;
}

file_identity identity_of(const struct stat& status) {
  file_identity identity;
  identity.kind = kind_of(status.st_mode);
  const bool is_device_node = S_ISBLK(status.st_mode) || S_ISCHR(status.st_mode);
  identity.device = static_cast<std::uint64_t>(is_device_node ? status.st_rdev : status.st_dev);
  identity.file = is_device_node ? 0 : static_cast<std::uint64_t>(status.st_ino);
  if (identity.is_disk_file()) {
    identity.size = static_cast<std::uint64_t>(status.st_size);
    identity.modified = nanoseconds(status.st_mtim);
    identity.changed = nanoseconds(status.st_ctim);
  }
  return identity;
}

// Returns what `transfer()`, a read or write of `descriptor`, returns, or -1 on a failure. A
// descriptor that its other owner made non-blocking and that is not ready for `events` (a full
// pipe, an input with nothing yet) is waited for with poll, spending no core; an interrupted
// call is made again.
template <typename system_call>
ssize_t when_ready(int descriptor, short events, system_call transfer) {
  for (;;) {
    const ssize_t count = transfer();
    if (count >= 0) return count;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd ready{descriptor, events, 0};
      if (poll(&ready, 1, -1) < 0 && errno != EINTR) return -1;
    } else if (errno != EINTR) {
      return -1;
    }
  }
}

}  // namespace

file_identity identify_handle(file_handle handle) {
  struct stat status {};
  if (fstat(handle, &status) == 0) return identity_of(status);
  // A descriptor that is open but cannot be looked at may be any file, the menu file too.
  return errno == EBADF ? no_file : unknown_file;
}

file_identity identify_path(const std::filesystem::path& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) == 0) return identity_of(status);
  return errno == ENOENT || errno == ENOTDIR ? no_file : unknown_file;
}

open_outcome input_file::open_file(const std::filesystem::path& path, bool may_wait) {
  bool would_wait = false;
  const int descriptor = open_without_waiting_for_a_fifo(path, O_RDONLY, may_wait, would_wait);
  if (descriptor < 0) return would_wait ? open_outcome::would_wait : open_outcome::failed;
  // Read before the file's times: a write after them is stamped at least this late.
  const std::int64_t opened_at = file_clock_now();
  struct stat status {};
  if (fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
    ::close(descriptor);
    return open_outcome::failed;
  }
  opened(descriptor, identity_of(status), opened_at);
  return open_outcome::opened;
}

read_result input_file::read(char* buffer, std::size_t size) {
  const ssize_t count = when_ready(
      handle_, POLLIN, [&] { return ::read(handle_, buffer, std::min(size, largest_transfer)); });
  if (count < 0) return {0, true};
  count_read(buffer, static_cast<std::size_t>(count));
  return {static_cast<std::size_t>(count), false};
}

long long read_at(file_handle handle, char* buffer, std::size_t size, std::uint64_t offset) {
  for (;;) {
    const ssize_t count =
        pread(handle, buffer, std::min(size, largest_transfer), static_cast<off_t>(offset));
    if (count >= 0 || errno != EINTR) return count;
  }
}

std::int64_t file_clock_now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return nanoseconds(now);
}

bool input_file::close() {
  if (!open_) return true;
  open_ = false;
  return ::close(handle_) == 0;
}

bool output_file::open(const std::filesystem::path& path,
                       std::initializer_list<const file_identity*> others) {
  // A FIFO without a reader fails here rather than waiting for one.
  bool would_wait = false;
  const int descriptor =
      open_without_waiting_for_a_fifo(path, O_WRONLY | O_CREAT, true, would_wait);
  if (descriptor < 0) return false;
  struct stat status {};
  if (fstat(descriptor, &status) != 0 || may_be_any_of(identity_of(status), others)) {
    ::close(descriptor);
    return false;
  }
  handle_ = descriptor;
  identity_ = identity_of(status);
  open_ = true;
  return true;
}

bool output_file::empty() { return !identity_.is_disk_file() || ftruncate(handle_, 0) == 0; }

// The room taken at once, its size kept, so that the writes need not find blocks as they go:
// 0.90 of the wall time on the 200 MB menu file, 0.945 with every header renumbered, 0.94 on
// 2 MB (21 pairs; room for the change list too was slower, 1.02 to 1.12). The output is still
// emptied at its open and grows, never a mix of new and old bytes as one overwritten and cut at
// its close would be after a run stopped part way.
void output_file::reserve(std::uint64_t size) {
#ifdef FALLOC_FL_KEEP_SIZE
  // A small output, a write or two, has no blocks to find ahead: the call alone cost a 1 KB menu
  // file 1.015 of its time (11 pairs).
  constexpr std::uint64_t least_worth_reserving = std::uint64_t{256} << 10;
  if (identity_.is_disk_file() && size >= least_worth_reserving &&
      fallocate(handle_, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0) {
    reserved_ = size;
  }
#else
  static_cast<void>(size);
#endif
}

// Cut at the size it has, as it stands, which frees only the blocks past its end: no byte it
// holds goes. A failure leaves them taken until the next run empties the file: the
// bytes are whole either way.
void output_file::give_back_unwritten_room() {
  struct stat status {};
  if (written_ < reserved_ && fstat(handle_, &status) == 0) {
    static_cast<void>(ftruncate(handle_, status.st_size));
  }
}

bool write_all(file_handle handle, const char* data, std::size_t size) {
  return write_in_turns(data, size, [handle](const char* bytes, std::size_t count) -> long long {
    return when_ready(handle, POLLOUT, [&] { return ::write(handle, bytes, count); });
  });
}

bool output_file::write(const char* data, std::size_t size) {
  if (!write_all(handle_, data, size)) return false;
  written_ += size;
#ifdef SYNC_FILE_RANGE_WRITE
  // Writeback started every 8 MiB leaves the close little to flush: 0.91 of the time on 200 MB.
  // It is only advice: a failure to write back shows at the flush.
  constexpr std::uint64_t writeback_step = std::uint64_t{8} << 20;
  if (identity_.is_disk_file() && written_ - written_back_ >= writeback_step) {
    static_cast<void>(sync_file_range(handle_, static_cast<off_t>(written_back_),
                                      static_cast<off_t>(written_ - written_back_),
                                      SYNC_FILE_RANGE_WRITE));
    written_back_ = written_;
  }
#endif
  return true;
}

bool close_output(file_handle handle, const file_identity& identity) {
  const bool synced = !identity.is_disk_file() || sync_data(handle);
  return ::close(handle) == 0 && synced;
}

bool open_standard_descriptors() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is taken, which is this one: the lower ones are open.
    const int null_device = ::open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY);
    if (null_device != descriptor) {
      if (null_device >= 0) ::close(null_device);
      return false;
    }
  }
  return true;
}

bool ignore_write_signals() {
  return signal(SIGPIPE, SIG_IGN) != SIG_ERR && signal(SIGXFSZ, SIG_IGN) != SIG_ERR;
}

file_handle standard_output() { return STDOUT_FILENO; }

file_handle standard_error() { return STDERR_FILENO; }

std::string_view platform_console_line_end() { return "\n"; }

// A POSIX terminal is given bytes, which it reads in its own character set.
system_console::system_console(file_handle output, std::string_view line_end)
    : output_(output), line_end_(line_end) {}

void system_console::write(std::string_view text) { write_bytes(text); }

bool system_console::flush() { return flush_bytes(); }

void standard_input::wait_for_line() {
  // One byte a read, so that nothing after the line is taken from whoever shares the input.
  char byte = 0;
  while (when_ready(STDIN_FILENO, POLLIN, [&] { return ::read(STDIN_FILENO, &byte, 1); }) == 1 &&
         byte != '\n') {
  }
}

// The system's random source asked directly: one system call, where std::random_device costs an
// object per draw and, in libstdc++, up to 100 tries of the processor's random instruction per
// number on machines where it keeps failing.
bool fill_from_system_random(void* bytes, std::size_t size) {
  // GRND_NONBLOCK: early in a boot, before the system's pool is ready, it fails at once rather
  // than wait, and the caller falls back on what it has at hand.
  char* at = static_cast<char*>(bytes);
  while (size > 0) {
    const ssize_t got = getrandom(at, size, GRND_NONBLOCK);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    at += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

bool read_command_line(int argc, char** argv, std::vector<std::filesystem::path>& arguments) {
  arguments.clear();
  try {
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  } catch (const std::bad_alloc&) {
    arguments.clear();
    return false;
  }
  return true;
}

bool is_folder(const std::filesystem::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool is_file_name(const std::filesystem::path& name, std::string_view expected) {
  return name.native() == expected;
}

}  // namespace renumber
