// What the three files share on every platform; the system calls are in files_posix.cpp and
// files_windows.cpp.
#include "file_stream.h"

#include <algorithm>

namespace renumber {

// True only on proof: an unknown identity or a shared device gives false, so false does not mean
// the files differ.
bool is_same_file(const file_identity& a, const file_identity& b) {
  return a.is_known && b.is_known && !a.is_shared_device && !b.is_shared_device &&
         a.device == b.device && a.file == b.file;
}

bool may_be_same_file(const file_identity& a, const file_identity& b) {
  if (a.is_shared_device || b.is_shared_device) return false;
  // Tested after the shared devices, so an unknown file against a terminal is still false.
  if (!a.is_known || !b.is_known) return true;
  if (a.device == b.device) return a.file == b.file;
  // Differing device numbers alone do not prove two files different: file 7 on devices 1 and 2,
  // with equal size and time, gives true.
  return a.is_regular_file && b.is_regular_file && a.file == b.file && a.size == b.size &&
         a.modified == b.modified;
}

bool may_be_any_of(const file_identity& identity,
                   std::initializer_list<const file_identity*> others) {
  return std::any_of(others.begin(), others.end(), [&](const file_identity* other) {
    return may_be_same_file(identity, *other);
  });
}

bool input_file::open(const std::filesystem::path& path) {
  return open_file(path, true) == open_outcome::opened;
}

open_outcome input_file::open_at_once(const std::filesystem::path& path) {
  return open_file(path, false);
}

bool output_file::close() {
  if (!open_) return true;
  // Cleared first, so that even after a failed close the destructor does not close the handle
  // again.
  open_ = false;
  return close_output(handle_, is_disk_file_);
}

input_file::~input_file() { close(); }

// Drops the result: only an explicit close() reports a failed flush.
output_file::~output_file() { close(); }

}  // namespace renumber
