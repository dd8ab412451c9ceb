// The system's random source on POSIX systems, asked directly: one system call, where
// std::random_device costs an object per draw and, in libstdc++, up to 100 tries of the
// processor's random instruction per number on machines where it keeps failing.
#include <sys/random.h>

#include <cerrno>

#include "system_random.h"

namespace renumber {
namespace detail {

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

}  // namespace detail
}  // namespace renumber
