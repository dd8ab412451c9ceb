// What a Windows console is given: the text of the console as characters, converted from the
// code page each piece of text is read in. Windows only: windows.cpp holds the code, and only a
// Windows build's system_console holds a character_console.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace renumber {

// A Windows console, which is given characters, not bytes: each piece of text is read whole, as
// UTF-8 where it is valid UTF-8, else in the ANSI code page, and held in a buffer of characters
// (one write of 2000 pieces takes 0.005 s on wine's console, 2000 writes 0.58 s).
class character_console {
 public:
  // Returns the console that `output` (a HANDLE) is, each LF shown as `line_end`; null where it
  // is no console (a file, a pipe, NUL), which is given bytes, or there is no memory for one.
  static std::unique_ptr<character_console> open(void* output, std::string_view line_end);

  character_console(const character_console&) = delete;
  character_console& operator=(const character_console&) = delete;

  // Takes one piece of console text, each LF as the console's line end; false on a failure.
  bool write(std::string_view piece);
  // Writes the characters held; false on a failure.
  bool flush();

 private:
  character_console(void* output, std::string_view line_end)
      : output_(output), line_end_(line_end) {}

  // Adds the characters of `text`, read in `code_page`, writing out the buffer as it fills.
  bool add(std::string_view text, unsigned int code_page);

  // Older consoles refuse a single write of more than 64 KiB.
  static constexpr std::size_t buffer_characters = std::size_t{1} << 14;

  void* output_;
  std::string_view line_end_;
  wchar_t buffer_[buffer_characters];
  std::size_t used_ = 0;
};

// Returns the code page in which a Windows console reads `piece`, one piece of console text:
// CP_UTF8 where all of it is valid UTF-8 (ASCII included), else `ansi_code_page`.
unsigned int console_code_page(std::string_view piece, unsigned int ansi_code_page);

// What to_console_characters() converted: bytes of the text taken, UTF-16 characters made.
struct console_characters {
  std::size_t bytes = 0;
  std::size_t characters = 0;
};

// Converts the start of `text`, read in `code_page`, to UTF-16 in `out`, as many whole characters
// as `room` holds (no byte makes more than one, so `room` of at least 4 takes one of any code
// page); a character is never cut in two, so `text` may be converted in turns. Takes nothing
// where `room` holds no whole character, or where the conversion failed.
console_characters to_console_characters(std::string_view text, unsigned int code_page,
                                         wchar_t* out, std::size_t room);

}  // namespace renumber
