// What the menu file's check for a change while it was read shares on both platforms: its times
// and size looked at again, and where the times cannot tell (the "racily clean" rule that version
// control systems use), a digest of the bytes read, compared with the file's bytes read again.
#include <algorithm>
#include <new>

#include "files.h"

// The digest's code, compiled into this file alone.
#define XXH_INLINE_ALL
#include "xxhash.h"

namespace renumber {
namespace {

// The longest step of a file system's clock that is allowed for: FAT32 and exFAT stamp a last
// write in steps of 2 seconds, ext2 and ext4 with small inodes in whole seconds. A write within
// one step of a time stamped before the open may get that same time.
constexpr std::int64_t clock_step = 2 * file_time_units_per_second;

// What the bytes of the menu file are read again in.
constexpr std::size_t reread_block = std::size_t{1} << 18;

}  // namespace

// XXH3, 64 bits: on 200 MB in 1 MiB pieces 7.1 ms, XXH64 8.8 ms, XXH32 103 ms (SSE2, this
// machine); a change is missed with a chance of one in 2^64. Kept only where the times cannot
// tell: the digest and the second read cost a run on a 200 MB menu file just written 1.14 of its
// wall time (1.09-1.20, 11 pairs), far from the 1% that would pay for keeping it on every run.
struct input_file::contents_digest {
  XXH3_state_t state;
};

input_file::input_file() = default;

input_file::~input_file() { close(); }

void input_file::opened(file_handle handle, const file_identity& identity, std::int64_t opened_at) {
  handle_ = handle;
  identity_ = identity;
  open_ = true;
  bytes_read_ = 0;
  read_to_its_end_ = false;
  digest_.reset();
  // A time from the future cannot tell either.
  times_cannot_tell_ = identity.is_disk_file() &&
                       std::max(identity.modified, identity.changed) > opened_at - clock_step;
  if (!times_cannot_tell_) return;
  digest_.reset(new (std::nothrow) contents_digest);
  if (digest_ != nullptr) XXH3_64bits_reset(&digest_->state);
}

void input_file::count_read(const char* buffer, std::size_t count) {
  bytes_read_ += count;
  read_to_its_end_ = read_to_its_end_ || count == 0;
  if (digest_ != nullptr) XXH3_64bits_update(&digest_->state, buffer, count);
}

bool input_file::changed_since_open() {
  // A FIFO or a device has no size or times that tell.
  if (!open_ || !identity_.is_disk_file()) return false;
  if (size_or_times_tell_a_change(identity_, identify_handle(handle_), bytes_read_,
                                  read_to_its_end_)) {
    return true;
  }
  return times_cannot_tell_ && !reads_the_same_again();
}

bool input_file::reads_the_same_again() {
  // Without the digest nothing tells: the file counts as changed.
  if (digest_ == nullptr) return false;
  const std::unique_ptr<char[]> large(new (std::nothrow) char[reread_block]);
  char small[4096];
  char* const block = large != nullptr ? large.get() : small;
  const std::size_t block_size = large != nullptr ? reread_block : sizeof small;
  XXH3_state_t again;
  XXH3_64bits_reset(&again);
  for (std::uint64_t offset = 0; offset < bytes_read_;) {
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(block_size, bytes_read_ - offset));
    const long long count = read_at(handle_, block, wanted, offset);
    if (count <= 0) return false;
    XXH3_64bits_update(&again, block, static_cast<std::size_t>(count));
    offset += static_cast<std::uint64_t>(count);
  }
  return XXH3_64bits_digest(&again) == XXH3_64bits_digest(&digest_->state);
}

}  // namespace renumber
