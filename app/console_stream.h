// The console as the run sees it: text written to it and flushed, and a line waited for on its
// input. On the real console, all text goes through one buffer, handed to standard output with
// the system's own write call when it is full and when flushed: 1000 warnings on wine's console
// take 0.13 s, against 7 s through the byte-by-byte console stream of MinGW-w64's C runtime.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "file_stream.h"
#include "text_output.h"

namespace renumber {

// Where the run's console text goes.
class console_output : public text_output {
 public:
  // Hands everything written so far on to be shown; returns false if this or any earlier write
  // failed.
  virtual bool flush() = 0;

 protected:
  ~console_output() = default;
};

// Where the run waits for its last line of input.
class console_input {
 public:
  // Waits for a line and takes it, up to and with its LF, or for the end of the input.
  virtual void wait_for_line() = 0;

 protected:
  ~console_input() = default;
};

// Returns how a line ends on this platform's console: LF, or CR LF on Windows.
std::string_view platform_console_line_end();

// Console text for a file handle, held in one buffer until it is full or flushed, each LF
// reaching the console as `line_end`. A write that fails marks it failed; from then on all text
// is dropped and every flush fails.
class console_stream final : public console_output {
 public:
  static constexpr std::size_t buffer_size = std::size_t{1} << 16;

  // Writes to `output`, which it does not own.
  explicit console_stream(file_handle output,
                          std::string_view line_end = platform_console_line_end());
  console_stream(const console_stream&) = delete;
  console_stream& operator=(const console_stream&) = delete;
  // Flushes what is left.
  ~console_stream() { flush(); }

  void write(std::string_view text) override;
  bool flush() override;

  // Returns true once a write has failed.
  bool failed() const { return failed_; }

 private:
  file_handle output_;
  std::string_view line_end_;
  // On the heap, not in main's frame, whose stack may be small; not zeroed: only what is
  // written to it is read. Where there is no memory for it, the small buffer serves.
  std::unique_ptr<char[]> large_buffer_;
  char small_buffer_[256];
  char* buffer_;
  std::size_t capacity_;
  std::size_t used_ = 0;
  bool failed_ = false;
};

// Standard input, read a byte at a time with the system's own call.
class standard_input final : public console_input {
 public:
  void wait_for_line() override;
};

// Returns the handle of standard output.
file_handle standard_output();

// Returns the handle of standard error.
file_handle standard_error();

}  // namespace renumber
