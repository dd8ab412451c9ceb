// What the three files share on every platform; the system calls are in files_posix.cpp and
// files_windows.cpp.
#include "file_stream.h"

#include <algorithm>

namespace renumber {

bool may_be_same_file(const file_identity& a, const file_identity& b) {
  if (a.is_shared_device || b.is_shared_device) return false;
  if (!a.is_known || !b.is_known) return true;
  return a.device == b.device && a.file == b.file;
}

bool may_be_any_of(const file_identity& identity,
                   std::initializer_list<const file_identity*> others) {
  return std::any_of(others.begin(), others.end(), [&](const file_identity* other) {
    return may_be_same_file(identity, *other);
  });
}

bool output_file::close() {
  if (!open_) return true;
  open_ = false;
  return close_output(handle_, is_disk_file_);
}

input_file::~input_file() { close(); }

output_file::~output_file() { close(); }

}  // namespace renumber
