// Loaded into the real executable by the process tests (LD_PRELOAD) to make the system fail one
// file as a disk can, late: with RENUMBER_FAIL_FDATASYNC set to a file name, fdatasync() on that
// file fails with EIO, as on a disk whose backing store is full; with RENUMBER_READ_ONLY_FDATASYNC
// set, with EROFS, as on ext4 once such a failure has made it read-only; with
// RENUMBER_EINVAL_FDATASYNC set, with EINVAL, as on a file system that has no such call; with
// RENUMBER_FAIL_CLOSE set, close() of that file closes it and then reports EIO, as a network file
// system may. With RENUMBER_DENY_OPEN set, open() of that name fails with EACCES, as for a file
// the user may not read (which root could). With RENUMBER_FAIL_READ set, read() of that file
// fails with EIO from its 256 KiB on, as on a disk whose sector there cannot be read; the
// Windows tests load it into wine, whose ReadFile reads a file so. With RENUMBER_FAIL_FSTAT set
// to a descriptor's number, fstat() of that descriptor fails with EIO, as on a file system that
// cannot read the file's status. With RENUMBER_FAIL_FTRUNCATE set, ftruncate() of that file fails
// with EIO. With RENUMBER_RELINK_AFTER_OPEN set to "NAME>TARGET", the first open() of NAME that
// succeeds makes NAME, right after it, a symbolic link to TARGET, as another program swapping the
// name meanwhile would; with RENUMBER_RELINK_BEFORE_WAITING_OPEN, the first open() of NAME after
// one that a lease refused (EWOULDBLOCK) does so right before it, as a swap while the open waits
// would (an open that may wait may try once more without waiting first, and the lease's holder,
// asked to let go by the refused open, may have done so by then). A file is named by the last part
// of its path. Every other call goes to the C library as usual.
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdarg>
#include <string>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Returns true if `variable` is set and names the file open on `descriptor`.
bool names_file_of(const char* variable, int descriptor) {
  const char* const wanted = std::getenv(variable);
  if (wanted == nullptr) return false;
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
  char target[PATH_MAX];
  const ssize_t size = readlink(link, target, sizeof target - 1);
  if (size < 0) return false;
  target[size] = '\0';
  const char* const slash = std::strrchr(target, '/');
  return std::strcmp(slash == nullptr ? target : slash + 1, wanted) == 0;
}

// Returns true if `variable` is set and names the last part of `path`.
bool names_path(const char* variable, const char* path) {
  const char* const wanted = std::getenv(variable);
  if (wanted == nullptr || path == nullptr) return false;
  const char* const slash = std::strrchr(path, '/');
  return std::strcmp(slash == nullptr ? path : slash + 1, wanted) == 0;
}

using descriptor_call = int (*)(int);
using open_call = int (*)(const char*, int, ...);
using read_call = ssize_t (*)(int, void*, size_t);
using fstat_call = int (*)(int, struct stat*);
using ftruncate_call = int (*)(int, off_t);

// Where reads of the file named by RENUMBER_FAIL_READ start to fail.
constexpr off_t failing_read_offset = 256 * 1024;

// If `variable` is set to "NAME>TARGET" and NAME is the last part of `path`, makes `path` a
// symbolic link to TARGET, once in the process's life.
void relink_once(const char* variable, const char* path) {
  static bool relinked = false;
  const char* const setting = std::getenv(variable);
  if (relinked || setting == nullptr || path == nullptr) return;
  const char* const arrow = std::strchr(setting, '>');
  if (arrow == nullptr) return;
  const std::string name(setting, arrow);
  const char* const slash = std::strrchr(path, '/');
  if (name != (slash == nullptr ? path : slash + 1)) return;
  relinked = true;
  const int saved = errno;
  const std::string link = std::string(path) + ".relink";
  if (symlink(arrow + 1, link.c_str()) == 0) rename(link.c_str(), path);
  errno = saved;
}

// open() and open64(), one and the same call here, with the mode an O_CREAT open passes.
int open_unless_denied(const char* name, const char* path, int flags, va_list arguments) {
  const mode_t mode = (flags & O_CREAT) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
  if (names_path("RENUMBER_DENY_OPEN", path)) {
    errno = EACCES;
    return -1;
  }
  static bool refused_for_a_lease = false;
  if (refused_for_a_lease) relink_once("RENUMBER_RELINK_BEFORE_WAITING_OPEN", path);
  const open_call next = reinterpret_cast<open_call>(dlsym(RTLD_NEXT, name));
  const int result = next(path, flags, mode);
  if (result < 0 && errno == EWOULDBLOCK) refused_for_a_lease = true;
  if (result >= 0) relink_once("RENUMBER_RELINK_AFTER_OPEN", path);
  return result;
}

descriptor_call next_definition(const char* name) {
  return reinterpret_cast<descriptor_call>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fdatasync(int descriptor) {
  if (names_file_of("RENUMBER_FAIL_FDATASYNC", descriptor)) {
    errno = EIO;
    return -1;
  }
  if (names_file_of("RENUMBER_READ_ONLY_FDATASYNC", descriptor)) {
    errno = EROFS;
    return -1;
  }
  if (names_file_of("RENUMBER_EINVAL_FDATASYNC", descriptor)) {
    errno = EINVAL;
    return -1;
  }
  static const descriptor_call next = next_definition("fdatasync");
  return next(descriptor);
}

extern "C" int close(int descriptor) {
  const bool fails = names_file_of("RENUMBER_FAIL_CLOSE", descriptor);
  static const descriptor_call next = next_definition("close");
  const int result = next(descriptor);
  if (fails) {
    errno = EIO;
    return -1;
  }
  return result;
}

extern "C" ssize_t read(int descriptor, void* buffer, size_t size) {
  if (names_file_of("RENUMBER_FAIL_READ", descriptor) &&
      lseek(descriptor, 0, SEEK_CUR) >= failing_read_offset) {
    errno = EIO;
    return -1;
  }
  static const read_call next = reinterpret_cast<read_call>(dlsym(RTLD_NEXT, "read"));
  return next(descriptor, buffer, size);
}

extern "C" int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const int result = open_unless_denied("open", path, flags, arguments);
  va_end(arguments);
  return result;
}

extern "C" int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const int result = open_unless_denied("open64", path, flags, arguments);
  va_end(arguments);
  return result;
}

extern "C" int fstat(int descriptor, struct stat* status) {
  const char* const failing = std::getenv("RENUMBER_FAIL_FSTAT");
  if (failing != nullptr && std::atoi(failing) == descriptor) {
    errno = EIO;
    return -1;
  }
  static const fstat_call next = reinterpret_cast<fstat_call>(dlsym(RTLD_NEXT, "fstat"));
  return next(descriptor, status);
}

extern "C" int ftruncate(int descriptor, off_t size) {
  if (names_file_of("RENUMBER_FAIL_FTRUNCATE", descriptor)) {
    errno = EIO;
    return -1;
  }
  static const ftruncate_call next =
      reinterpret_cast<ftruncate_call>(dlsym(RTLD_NEXT, "ftruncate"));
  return next(descriptor, size);
}
