// The block reader behind text_reader.
#include "text_reader.h"

#include <cstring>

namespace renumber {
namespace {

constexpr char end_of_file_byte = '\x1a';

}  // namespace

text_reader::text_reader(byte_source& source, std::size_t block_size)
    : source_(source), buffer_(block_size > 0 ? block_size : 1) {}

read_status text_reader::next_lines(std::string_view& stored) {
  if (pending_begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + pending_begin_, end_ - pending_begin_);
    end_ -= pending_begin_;
    pending_begin_ = 0;
  }
  for (;;) {
    if (input_ended_) {
      if (end_ == 0) return read_status::end;
      stored = std::string_view(buffer_.data(), end_);
      end_ = 0;
      return read_status::lines;
    }
    if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);

    const read_result got = source_.read(buffer_.data() + end_, buffer_.size() - end_);
    if (got.failed) return read_status::failed;
    if (got.count == 0) {
      input_ended_ = true;
      continue;
    }
    char* const fresh = buffer_.data() + end_;
    std::size_t fresh_count = got.count;
    if (const void* eof = std::memchr(fresh, end_of_file_byte, fresh_count)) {
      fresh_count = static_cast<std::size_t>(static_cast<const char*>(eof) - fresh);
      input_ended_ = true;
    }
    end_ += fresh_count;

    // Only the fresh bytes can hold a line end: the pending line had none.
    for (std::size_t i = end_; i > end_ - fresh_count; --i) {
      if (buffer_[i - 1] == '\n') {
        stored = std::string_view(buffer_.data(), i);
        pending_begin_ = i;
        return read_status::lines;
      }
    }
  }
}

}  // namespace renumber
