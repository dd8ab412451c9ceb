// Loaded into the real executable by the process tests (LD_PRELOAD) to make the system fail one
// file as a disk can, late: with RENUMBER_FAIL_FDATASYNC set to a file name, fdatasync() on that
// file fails with EIO, as on a disk whose backing store is full; with RENUMBER_READ_ONLY_FDATASYNC
// set, with EROFS, as on ext4 once such a failure has made it read-only; with RENUMBER_FAIL_CLOSE
// set, close() of that file closes it and then reports EIO, as a network file system may. A file is
// named by the last part of its path. Every other call goes to the C library as usual.
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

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

using descriptor_call = int (*)(int);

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
