// How text is stored in the menu file and in the two outputs: the line-end convention, the byte
// that ends the menu file, the start of a file in a form the tool cannot read, and how a stored
// line is read. Every part of the tool that looks at stored bytes takes these facts from here.
//
// Within the tool a line ends with a single LF. In the menu file a line ends with CR LF or with
// a lone LF, an LF without a CR right before it (a CR not followed by LF is an ordinary byte); in
// the outputs every line ends with `line_end`, CR LF. So stored lines without a lone LF are already
// in the outputs' form and are copied as they are (text_writer.cpp counts on it); only a lone LF
// needs its CR.
#pragma once

#include <string_view>

#include "header_renumberer.h"

namespace renumber::stored_text {

inline constexpr char line_feed = '\n';
inline constexpr char carriage_return = '\r';

// How every line end is stored in the outputs, and how the menu file usually stores it.
inline constexpr std::string_view line_end = "\r\n";

// A byte that ends the menu file for good: nothing from it on is read.
inline constexpr char end_of_input = '\x1a';

// How many bytes of the menu file tell whether it is stored in a form the tool cannot read.
inline constexpr std::size_t telling_start_size = 2;

// Returns true if the menu file begins with `start`, its first bytes, as a UTF-16 file does (the
// byte-order mark FF FE or FE FF): one byte a character is the stored form, and UTF-16 would be
// read as garbled bytes, its line ends given a CR that breaks the text's two-byte steps.
inline bool starts_as_utf16(std::string_view start) {
  return start == "\xff\xfe" || start == "\xfe\xff";
}

// Returns `stored`, one stored line that ends at its LF, if it has one, as the tool reads it:
// its text without the line end (CR LF, or a lone LF), and whether it had one.
inline line_piece read_line(std::string_view stored) {
  if (stored.empty() || stored.back() != line_feed) return {stored, false};
  stored.remove_suffix(stored.size() >= 2 && stored[stored.size() - 2] == carriage_return ? 2 : 1);
  return {stored, true};
}

}  // namespace renumber::stored_text
