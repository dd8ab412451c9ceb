// The console buffer, the write calls behind it, and the wait on standard input.
#include "console_stream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "windows_api.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace renumber {
namespace {

#ifdef _WIN32
constexpr bool stores_crlf = true;  // the console's own line end there
#else
constexpr bool stores_crlf = false;
#endif

}  // namespace

void console_stream::write(std::string_view text_view) {
  const char* text = text_view.data();
  std::size_t size = text_view.size();
  while (size > 0 && !failed_) {
    // Room for a line end that grows to two bytes.
    if (buffer_size - used_ < 2 && !flush()) return;
    std::size_t run = std::min(size, buffer_size - used_ - 1);
    const char* lf = nullptr;
    if (stores_crlf) {
      lf = static_cast<const char*>(std::memchr(text, '\n', run));
      if (lf != nullptr) run = static_cast<std::size_t>(lf - text);
    }
    std::memcpy(buffer_.data() + used_, text, run);
    used_ += run;
    text += run;
    size -= run;
    if (lf != nullptr) {
      buffer_[used_++] = '\r';
      buffer_[used_++] = '\n';
      ++text;
      --size;
    }
  }
}

bool console_stream::flush() {
  if (!failed_ && used_ > 0) failed_ = !write_all(output_, buffer_.data(), used_);
  used_ = 0;
  return !failed_;
}

void standard_input::wait_for_line() {
  for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) {
  }
}

file_handle standard_output() {
#ifdef _WIN32
  return GetStdHandle(STD_OUTPUT_HANDLE);
#else
  return STDOUT_FILENO;
#endif
}

file_handle standard_error() {
#ifdef _WIN32
  return GetStdHandle(STD_ERROR_HANDLE);
#else
  return STDERR_FILENO;
#endif
}

}  // namespace renumber
