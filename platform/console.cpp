// The console buffer and its line ends; the write calls behind it, the console that is given
// characters and the wait on standard input are the platform's (posix.cpp, windows.cpp).
#include "console.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace renumber {

system_console::system_console(file_handle output, std::string_view line_end)
    : output_(output),
      line_end_(line_end),
      characters_(open_character_console(output, line_end)),
      buffer_(small_buffer_),
      capacity_(sizeof small_buffer_) {}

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
  return flush();
}

void system_console::write(std::string_view text_view) {
  if (characters_ != nullptr) {
    // Whole, so that the piece is read in one code page.
    if (!failed_) failed_ = !characters_->write(text_view);
    return;
  }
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

bool system_console::flush() {
  if (characters_ != nullptr) {
    if (!failed_) failed_ = !characters_->flush();
    return !failed_;
  }
  if (!failed_ && used_ > 0) failed_ = !write_all(output_, buffer_, used_);
  used_ = 0;
  return !failed_;
}

}  // namespace renumber
