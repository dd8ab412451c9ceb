// The console's buffer of bytes and its line ends; the write calls behind it, what a Windows
// console is given (characters) and the wait on standard input are the platform's (posix.cpp,
// windows.cpp).
#include "console.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace renumber {

bool system_console::make_room() {
  if (!large_buffer_asked_for_) {
    large_buffer_asked_for_ = true;
    large_buffer_.reset(new (std::nothrow) char[buffer_size]);
    if (large_buffer_ != nullptr) {
      std::memcpy(large_buffer_.get(), buffer_, used_);
      buffer_ = large_buffer_.get();
      capacity_ = buffer_size;
      return true;
    }
  }
  return flush_bytes();
}

void system_console::write_bytes(std::string_view text_view) {
  const char* text = text_view.data();
  std::size_t size = text_view.size();
  const bool converts_line_ends = line_end_ != "\n";
  while (size > 0 && !failed_) {
    // Room for a whole line end at the end of what is copied.
    if (capacity_ - used_ <= line_end_.size() && !make_room()) return;
    std::size_t run = std::min(size, capacity_ - used_ - line_end_.size());
    const char* lf = nullptr;
    if (converts_line_ends) {
      lf = static_cast<const char*>(std::memchr(text, '\n', run));
      if (lf != nullptr) run = static_cast<std::size_t>(lf - text);
    }
    std::memcpy(buffer_ + used_, text, run);
    used_ += run;
    text += run;
    size -= run;
    if (lf != nullptr) {
      std::memcpy(buffer_ + used_, line_end_.data(), line_end_.size());
      used_ += line_end_.size();
      ++text;
      --size;
    }
  }
}

bool system_console::flush_bytes() {
  if (!failed_ && used_ > 0) failed_ = !write_all(output_, buffer_, used_);
  used_ = 0;
  return !failed_;
}

}  // namespace renumber
