// What a Windows console is given: the text of the console as characters, converted from the
// code page each piece of text is read in. Windows only; windows.cpp holds the code.
#pragma once

#include <cstddef>
#include <string_view>

namespace renumber {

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
