// The file layer's system calls on POSIX systems: files, identities, standard descriptors and
// signals, the console's writes and wait. An output is emptied only once it is known to be none of
// the files it must not be, so that no name swapped in meanwhile makes it empty another file.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "console_stream.h"
#include "file_stream.h"

namespace renumber {
namespace {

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

// Writes the file's data through to the disk; false if the disk reported a failure. A file system
// without the call (EINVAL) is none; EROFS is one: ext4 turns read-only after a failed write.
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

// Waits until `descriptor`, made non-blocking by another owner, is ready for `events`.
bool wait_until_ready(int descriptor, short events) {
  pollfd ready{descriptor, events, 0};
  return poll(&ready, 1, -1) >= 0 || errno == EINTR;
}

}  // namespace

file_identity identify_handle(file_handle handle) {
  struct stat status {};
  if (fstat(handle, &status) != 0) return no_file;
  return identity_of(status);
}

file_identity identify_path(const std::filesystem::path& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) == 0) return identity_of(status);
  return errno == ENOENT || errno == ENOTDIR ? no_file : unknown_file;
}

bool input_file::open(const std::filesystem::path& path) {
  const int descriptor = open_without_waiting_for_a_fifo(path, O_RDONLY);
  if (descriptor < 0) return false;
  struct stat status {};
  if (fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
    ::close(descriptor);
    return false;
  }
  handle_ = descriptor;
  identity_ = identity_of(status);
  size_ = S_ISREG(status.st_mode) ? static_cast<std::uint64_t>(status.st_size) : 0;
  open_ = true;
  return true;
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

bool output_file::open(const std::filesystem::path& path,
                       std::initializer_list<const file_identity*> others) {
  // A FIFO without a reader fails here rather than waiting for one.
  const int descriptor = open_without_waiting_for_a_fifo(path, O_WRONLY | O_CREAT);
  if (descriptor < 0) return false;
  struct stat status {};
  if (fstat(descriptor, &status) != 0 || may_be_any_of(identity_of(status), others) ||
      (S_ISREG(status.st_mode) && ftruncate(descriptor, 0) != 0)) {
    ::close(descriptor);
    return false;
  }
  handle_ = descriptor;
  identity_ = identity_of(status);
  is_disk_file_ = S_ISREG(status.st_mode);
  open_ = true;
  return true;
}

bool write_all(file_handle handle, const char* data, std::size_t size) {
  return write_in_turns(data, size, [handle](const char* bytes, std::size_t count) -> long long {
    for (;;) {
      const ssize_t taken = ::write(handle, bytes, count);
      if (taken >= 0) return taken;
      // A pipe that its other owner made non-blocking is full for now: wait until it takes more.
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        if (!wait_until_ready(handle, POLLOUT)) return -1;
      } else if (errno != EINTR) {
        return -1;
      }
    }
  });
}

bool output_file::write(const char* data, std::size_t size) {
  if (!write_all(handle_, data, size)) return false;
  written_ += size;
#ifdef SYNC_FILE_RANGE_WRITE
  // Writeback started every 8 MiB leaves the close little to flush: 0.91 of the time on 200 MB.
  // It is only advice: a failure to write back shows at the flush.
  constexpr std::uint64_t writeback_step = std::uint64_t{8} << 20;
  if (is_disk_file_ && written_ - written_back_ >= writeback_step) {
    static_cast<void>(sync_file_range(handle_, static_cast<off_t>(written_back_),
                                      static_cast<off_t>(written_ - written_back_),
                                      SYNC_FILE_RANGE_WRITE));
    written_back_ = written_;
  }
#endif
  return true;
}

bool close_output(file_handle handle, bool is_disk_file) {
  const bool synced = !is_disk_file || sync_data(handle);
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
std::unique_ptr<character_console> open_character_console(file_handle, std::string_view) {
  return nullptr;
}

void standard_input::wait_for_line() {
  // One byte a read, so that nothing after the line is taken from whoever shares the input.
  for (;;) {
    char byte = 0;
    const ssize_t count = ::read(STDIN_FILENO, &byte, 1);
    if (count == 0 || (count == 1 && byte == '\n')) return;
    if (count < 0) {
      // An input that its other owner made non-blocking has no line yet: wait for one.
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        if (!wait_until_ready(STDIN_FILENO, POLLIN)) return;
      } else if (errno != EINTR) {
        return;
      }
    }
  }
}

}  // namespace renumber
