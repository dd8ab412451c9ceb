// The process's surroundings, made safe before the run opens anything: on POSIX systems the
// standard descriptors and the signals that writes can raise. Nothing to do on Windows.
#pragma once

namespace renumber {

// Makes sure descriptors 0, 1 and 2 are open, reopening a closed one on the null device, so that
// no file the run opens can take a standard stream's place. Returns false if one stays closed.
bool open_standard_descriptors();

// Ignores SIGPIPE and SIGXFSZ: a write to a pipe whose reader has gone, or past the file-size
// limit, then fails as a write does, instead of ending the process. Returns false if it could not.
bool ignore_write_signals();

}  // namespace renumber
