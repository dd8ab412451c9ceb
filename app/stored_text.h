// How text is stored in the menu file and in the two outputs: the line-end convention, the byte
// that ends the menu file, and how a stored line is read. Every part of the tool that looks at
// stored bytes takes these facts from here, so changing the convention is one edit.
//
// Within the tool a line ends with a single LF. In the menu file a line ends with CR LF or with
// a lone LF, an LF without a CR right before it (a CR not followed by LF is an ordinary byte); in
// the outputs every line ends with `line_end`, CR LF. So stored lines without a lone LF are already
// in the outputs' form and are copied as they are; only a lone LF needs its CR.
#pragma once

#include <string>
#include <string_view>

namespace renumber::stored_text {

inline constexpr char line_feed = '\n';
inline constexpr char carriage_return = '\r';

// How every line end is stored in the outputs, and how the menu file usually stores it.
inline constexpr std::string_view line_end = "\r\n";

// Whether a line end that the menu file stores as CR LF is already in the outputs' form. Then the
// writer copies stored lines as they are and gives only a lone LF its CR, the fast path for a
// file whose lines end with CR LF; otherwise it rewrites every line end as `line_end`.
inline constexpr bool cr_lf_is_line_end =
    line_end.size() == 2 && line_end[0] == carriage_return && line_end[1] == line_feed;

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

// Returns `stored`, one whole stored line, as the tool reads it: a CR LF line end becomes LF.
// Uses `scratch` for the copy when one is needed.
inline std::string_view as_read(std::string_view stored, std::string& scratch) {
  const std::size_t size = stored.size();
  if (size < 2 || stored[size - 1] != line_feed || stored[size - 2] != carriage_return) {
    return stored;
  }
  scratch.assign(stored.data(), size - 2);
  scratch += line_feed;
  return scratch;
}

}  // namespace renumber::stored_text
