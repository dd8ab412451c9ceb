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

// Makes room after the pending line. The buffer grows only when one line fills it, and then by
// half or by a block, whichever is more, so that a line of any length takes few reallocations;
// a buffer of two blocks, always, made reading 200 MB a third slower.
bool text_reader::make_room() {
  if (end_ < capacity_) return true;
  const std::size_t growth = std::max(capacity_ / 2, block_size_);
  if (capacity_ > SIZE_MAX - growth) return false;
  char* grown = static_cast<char*>(std::realloc(buffer_.get(), capacity_ + growth));
  if (grown == nullptr) return false;
  static_cast<void>(buffer_.release());  // realloc has freed the old block, or grown it in place
  buffer_.reset(grown);
  capacity_ += growth;
  return true;
}

void text_reader::take_larger_blocks() {
  block_size_ = large_block_size;
  if (capacity_ >= large_block_size) return;
  // Without the memory for it, the smaller block serves as before.
  char* const grown = static_cast<char*>(std::realloc(buffer_.get(), large_block_size));
  if (grown == nullptr) return;
  static_cast<void>(buffer_.release());  // realloc has freed the old block, or grown it in place
  buffer_.reset(grown);
  capacity_ = large_block_size;
}

read_status text_reader::next_lines(std::string_view& run) {
  if (out_of_memory_) return read_status::out_of_memory;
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
    // Larger blocks once the input is large: with the writers' larger buffers, 0.96 of the time
    // on 200 MB; small files keep the small block, which 1 MiB would slow (1.10 on 2 MB).
    if (read_ == large_input_size && block_size_ < large_block_size) take_larger_blocks();
    if (!make_room()) {
      out_of_memory_ = true;
      return read_status::out_of_memory;
    }
    buffer = buffer_.get();

    const read_result got = source_.read(buffer + end_, capacity_ - end_);
    if (got.failed) return read_status::failed;
    if (got.count == 0) {
      input_ended_ = true;
      continue;
    }
    read_ = std::min(read_ + got.count, large_input_size);
    const char* const fresh = buffer + end_;
    const char* fresh_end = fresh + got.count;
    if (const char* const end_byte = find_byte(fresh, fresh_end, stored_text::end_of_input);
        end_byte != fresh_end) {
      fresh_end = end_byte;
      input_ended_ = true;
    }
    end_ = static_cast<std::size_t>(fresh_end - buffer);

    // Only the fresh bytes can hold a line end: the pending line had none. The vector search
    // passes over a block of a long line at once; the last LF is then found from the end, never
    // further back than the first.
    const char* const first_lf = find_byte(fresh, fresh_end, stored_text::line_feed);
    if (first_lf == fresh_end) continue;
    const char* lines_end = fresh_end;
    while (lines_end[-1] != stored_text::line_feed) --lines_end;
    run = {buffer, static_cast<std::size_t>(lines_end - buffer)};
    pending_begin_ = run.size();
    return read_status::lines;
  }
}

}  // namespace renumber
