// The block reader behind text_reader.
#include "text_reader.h"

#include <cstdint>
#include <cstring>

namespace renumber {
namespace {

constexpr char end_of_file_byte = '\x1a';

}  // namespace

text_reader::text_reader(byte_source& source, std::size_t block_size)
    : source_(source), capacity_(block_size > 0 ? block_size : 1) {
  buffer_.reset(static_cast<char*>(std::malloc(capacity_)));
  out_of_memory_ = buffer_ == nullptr;
}

read_status text_reader::next_lines(line_run& run) {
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
    if (end_ == capacity_) {
      // A line longer than the buffer: double it, or fail cleanly if memory runs out.
      char* grown = capacity_ <= SIZE_MAX / 2
                        ? static_cast<char*>(std::realloc(buffer, capacity_ * 2))
                        : nullptr;
      if (grown == nullptr) {
        out_of_memory_ = true;
        return read_status::failed;
      }
      buffer_.release();
      buffer_.reset(grown);
      buffer = grown;
      capacity_ *= 2;
    }

    const read_result got = source_.read(buffer + end_, capacity_ - end_);
    if (got.failed) return read_status::failed;
    if (got.count == 0) {
      input_ended_ = true;
      continue;
    }
    char* const fresh = buffer + end_;
    std::size_t fresh_count = got.count;
    if (const void* eof = std::memchr(fresh, end_of_file_byte, fresh_count)) {
      fresh_count = static_cast<std::size_t>(static_cast<const char*>(eof) - fresh);
      input_ended_ = true;
    }
    end_ += fresh_count;

    // Only the fresh bytes can hold a line end: the pending line had none.
    for (std::size_t i = end_; i > end_ - fresh_count; --i) {
      if (buffer[i - 1] == '\n') {
        run = {buffer, i};
        pending_begin_ = i;
        return read_status::lines;
      }
    }
  }
}

}  // namespace renumber
