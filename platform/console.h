// The real console: standard output and error as console_output, and the final wait on standard
// input. All text is held in one buffer written with the system's own call: 1000 warnings on
// wine's console take 0.13 s, against 7 s through MinGW-w64's byte-by-byte C runtime stream.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "console_characters_windows.h"
#include "console_output.h"
#include "files.h"

namespace renumber {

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

// Console text for a file handle, in one buffer, each LF written as `line_end`, or on a Windows
// console as its characters; after a failed write all text is dropped and every flush fails.
class system_console final : public console_output {
 public:
  static constexpr std::size_t buffer_size = std::size_t{1} << 16;

  // Writes to `output`, which it does not own: characters to a Windows console, else bytes.
  explicit system_console(file_handle output,
                          std::string_view line_end = platform_console_line_end());
  system_console(const system_console&) = delete;
  system_console& operator=(const system_console&) = delete;
  // Flushes what is left.
  ~system_console() { flush(); }

  // Each in the platform's file: on Windows, a console is given characters.
  void write(std::string_view text) override;
  bool flush() override;

 private:
  // Makes room in a full buffer: the large one, the first time, where there is the memory for it,
  // else a flush; false if the flush failed.
  bool make_room();
  // Adds `text` to the buffer as bytes, each LF as `line_end_`, writing it out as it fills.
  void write_bytes(std::string_view text);
  // Writes out the bytes held; false if that or an earlier write failed.
  bool flush_bytes();

  file_handle output_;
  std::string_view line_end_;
  // Asked for once the small buffer is full, so that a stream with one message (standard error)
  // takes no more; on the heap, not in main's frame, whose stack may be small; without memory,
  // the small one stays.
  std::unique_ptr<char[]> large_buffer_;
  bool large_buffer_asked_for_ = false;
  char small_buffer_[256];
  char* buffer_ = small_buffer_;
  std::size_t capacity_ = sizeof small_buffer_;
  std::size_t used_ = 0;
  bool failed_ = false;
#ifdef _WIN32
  // Set where `output_` is a Windows console: then it holds the text, not the buffer above.
  std::unique_ptr<character_console> characters_;
#endif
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
