// The console buffer, and the write calls behind it.
#include "console_stream.h"

#include <algorithm>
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

console_buffer::int_type console_buffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char byte = traits_type::to_char_type(c);
  put(&byte, 1);
  return failed_ ? traits_type::eof() : c;
}

std::streamsize console_buffer::xsputn(const char* text, std::streamsize count) {
  put(text, static_cast<std::size_t>(count));
  return failed_ ? 0 : count;
}

int console_buffer::sync() { return write_out() ? 0 : -1; }

void console_buffer::put(const char* text, std::size_t size) {
  while (size > 0 && !failed_) {
    // Room for a line end that grows to two bytes.
    if (buffer_size - used_ < 2 && !write_out()) return;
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

bool console_buffer::write_out() {
  if (!failed_ && used_ > 0) failed_ = !write_all(output_, buffer_.data(), used_);
  used_ = 0;
  return !failed_;
}

console_stream::console_stream(file_handle output) : std::ostream(nullptr), buffer_(output) {
  rdbuf(&buffer_);
}

console_stream::~console_stream() { flush(); }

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
