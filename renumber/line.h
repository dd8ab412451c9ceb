// A line as the renumberer takes it and what it gives back in its place, and the byte that starts
// a header: all that the text layer needs to know of the header rule.
#pragma once

#include <string_view>

namespace renumber {

// A header line's first byte; every other line is left as it is, so the pass skips such lines.
inline constexpr char header_start = '[';

// One line as read: its text without its line end, and whether it has one (the last may not).
struct line {
  std::string_view text;
  bool ends_line = false;
};

// What to write in place of a line that changes: `prefix` + `numbered` + `tail` and a line end if
// `ends_line`, valid until the next line is renumbered.
struct renumbered_line {
  std::string_view prefix;    // up to the "I"
  std::string_view numbered;  // "I", the new number and "]"
  std::string_view tail;      // what follows the "]", without its line end
  bool ends_line = false;
  // True if `prefix` and `tail` are the line's own bytes, at its start and its end, and
  // `ends_line` is the line's own: then only `numbered` differs from the line.
  bool own_tail = false;
};

}  // namespace renumber
