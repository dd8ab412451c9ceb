// The console as the run sees it: text written to it and flushed, and a line waited for on its
// input. On the real console, all text goes through one buffer, handed to standard output with
// the system's own write call when it is full and when flushed: 1000 warnings on wine's console
// take 0.13 s, against 7 s through the byte-by-byte console stream of MinGW-w64's C runtime. A
// Windows console is given characters instead, each piece converted whole and held in a buffer
// of characters: one write of 2000 pieces takes 0.005 s there, 2000 writes 0.58 s.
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

// A console that is given characters, not bytes (a Windows console): each piece of text it takes
// is read whole, as UTF-8 where the piece is valid UTF-8 and in the ANSI code page otherwise, so
// that it shows the characters a menu file of either kind holds. Its characters are held until
// its buffer is full or it is flushed.
class character_console {
 public:
  virtual ~character_console() = default;
  // Takes one piece of console text, each LF as the console's line end; returns false if writing
  // out a full buffer failed.
  virtual bool write(std::string_view piece) = 0;
  // Writes the characters held; returns false if that failed.
  virtual bool flush() = 0;
};

// Returns the character console that `output` is, showing each LF as `line_end`; null where
// `output` is given bytes (a file, a pipe, a device; on POSIX systems every handle, a terminal
// too), and where there is no memory for it, which leaves the bytes as they are.
std::unique_ptr<character_console> open_character_console(file_handle output,
                                                          std::string_view line_end);

// Console text for a file handle, held in one buffer until it is full or flushed, each LF
// reaching the console as `line_end`. A write that fails marks it failed; from then on all text
// is dropped and every flush fails.
class console_stream final : public console_output {
 public:
  static constexpr std::size_t buffer_size = std::size_t{1} << 16;

  // Writes to `output`, which it does not own.
  // A console that is given characters gets each piece as characters (open_character_console),
  // anything else the bytes as they are.
  explicit console_stream(file_handle output,
                          std::string_view line_end = platform_console_line_end());
  console_stream(const console_stream&) = delete;
  console_stream& operator=(const console_stream&) = delete;
  // Flushes what is left.
  ~console_stream() { flush(); }

  void write(std::string_view text) override;
  bool flush() override;

 private:
  file_handle output_;
  std::string_view line_end_;
  // Set where `output_` is given characters: then it holds the text, not the buffer below.
  std::unique_ptr<character_console> characters_;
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
