// The console's text: one buffer for all of it, handed to standard output with the system's own
// write call when it is full and when flushed. The C runtime of MinGW-w64 writes a console
// stream byte by byte, each one a round trip to the console: 1000 warnings (26 KB) took 6.8 to
// 8.8 s on wine's console through std::cout, and 0.12 to 0.14 s through this buffer.
#pragma once

#include <array>
#include <cstddef>
#include <ostream>
#include <streambuf>

#include "file_stream.h"

namespace renumber {

// The buffer behind console_stream. A write that fails marks it failed; from then on all text
// is dropped and every flush fails.
class console_buffer final : public std::streambuf {
 public:
  static constexpr std::size_t buffer_size = std::size_t{1} << 16;

  // Writes to `output`, which it does not own.
  explicit console_buffer(file_handle output) : output_(output) {}
  console_buffer(const console_buffer&) = delete;
  console_buffer& operator=(const console_buffer&) = delete;

  bool failed() const { return failed_; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  void put(const char* text, std::size_t size);
  bool write_out();

  file_handle output_;
  std::array<char, buffer_size> buffer_;  // not zeroed: only what is written to it is read
  std::size_t used_ = 0;
  bool failed_ = false;
};

// An output stream over a console_buffer: on Windows each LF reaches the console as CR LF.
class console_stream final : public std::ostream {
 public:
  // Writes to `output`, which it does not own.
  explicit console_stream(file_handle output);
  // Flushes what is left.
  ~console_stream() override;

 private:
  console_buffer buffer_;
};

// Returns the handle of standard output.
file_handle standard_output();

// Returns the handle of standard error.
file_handle standard_error();

}  // namespace renumber
