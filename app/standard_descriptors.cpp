// Standard descriptors and write signals on POSIX systems.
#include "standard_descriptors.h"

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace renumber {

bool open_standard_descriptors() {
#ifndef _WIN32
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is taken, which is this one: the lower ones are open.
    const int null_device = open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY);
    if (null_device != descriptor) {
      if (null_device >= 0) close(null_device);
      return false;
    }
  }
#endif
  return true;
}

void ignore_write_signals() {
#ifndef _WIN32
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
#endif
}

}  // namespace renumber
