// The block reader behind text_reader.
#include "text_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "line_scan.h"
#include "stored_text.h"

namespace renumber {

text_reader::text_reader(byte_source& source, std::size_t block_size)
    : source_(source), block_size_(block_size > 0 ? block_size : 1), capacity_(block_size_) {
  buffer_.reset(static_cast<char*>(std::malloc(capacity_)));
  out_of_memory_ = buffer_ == nullptr;
}

// Makes room for a whole block after the pending line. The buffer grows only for a pending line
// longer than a block, and then by half that line or a block, whichever is more: reads never
// fill it with more lines, and a line of any length takes few reallocations.
bool text_reader::make_room() {
  if (capacity_ - end_ >= block_size_) return true;
  if (end_ > SIZE_MAX / 2 - block_size_) return false;
  const std::size_t wanted =
      end_ <= block_size_ ? 2 * block_size_ : end_ + std::max(end_ / 2, block_size_);
  const std::size_t rounded = (wanted + block_size_ - 1) / block_size_ * block_size_;
  char* grown = static_cast<char*>(std::realloc(buffer_.get(), rounded));
  if (grown == nullptr) return false;
  buffer_.release();
  buffer_.reset(grown);
  capacity_ = rounded;
  return true;
}

read_status text_reader::next_lines(std::string_view& run) {
  if (out_of_memory_) return read_status::failed;
  char* buffer = buffer_.get();
  if (pending_begin_ > 0) {
    std::memmove(buffer, buffer + pending_begin_, end_ - pending_begin_);
    end_ -= pending_begin_;
    pending_begin_ = 0;
  }
  for (;;) {
    if (input_ended_) {
      if (end_ == 0) return read_status::end;
      run = {buffer, end_};
      end_ = 0;
      return read_status::lines;
    }
    if (!make_room()) {
      out_of_memory_ = true;
      return read_status::failed;
    }
    buffer = buffer_.get();

    const read_result got = source_.read(buffer + end_, block_size_);
    if (got.failed) return read_status::failed;
    if (got.count == 0) {
      input_ended_ = true;
      continue;
    }
    const char* const fresh = buffer + end_;
    const char* fresh_end = fresh + got.count;
    if (const char* const end_byte = find_byte(fresh, fresh_end, stored_text::end_of_input);
        end_byte != fresh_end) {
      fresh_end = end_byte;
      input_ended_ = true;
    }
    end_ = static_cast<std::size_t>(fresh_end - buffer);

    // Only the fresh bytes can hold a line end: the pending line had none. The vector search
    // passes over a block of a long line at once; the last LF is then near the end.
    if (find_byte(fresh, fresh_end, stored_text::line_feed) == fresh_end) continue;
    for (const char* p = fresh_end; p > fresh; --p) {
      if (p[-1] == stored_text::line_feed) {
        run = {buffer, static_cast<std::size_t>(p - buffer)};
        pending_begin_ = run.size();
        return read_status::lines;
      }
    }
  }
}

}  // namespace renumber
