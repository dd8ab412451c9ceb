// Renumbers I-group headers, one line at a time: "[Family" "I" number "]" tail.
//
// Within each family (the text from "[" up to the first upper-case "I") the headers are numbered
// 1, 2, 3 and on in the order they are met; a family that comes back after others continues its
// count. A line is text and, perhaps, a line end; the renumberer knows nothing of files. Its two
// warnings, about a line that is not an I-group and about a header without its "]", are its own:
// it writes them to the console it is given.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "group_table.h"
#include "text_output.h"

namespace renumber {

// The byte that starts a header: a line is a header line only if this is its very first byte.
// Every other line is returned unchanged and touches no state, which is what lets the pass's fast
// scan skip every line that does not begin with it.
inline constexpr char header_start = '[';

// The two warnings, each printed before the line it is about, the line as read.
// A line that begins with `header_start` but holds no "I": an un-numbered group.
inline constexpr std::string_view not_an_i_group_warning = "Not an I-group: ";
// A header without a "]" after its "I".
inline constexpr std::string_view lacks_closing_bracket_warning = "This line lacks a closing ']'! ";

// One line: its text, without its line end, and whether it has one (the last line of a file may
// not). The line end is an LF.
struct line_piece {
  std::string_view text;
  bool ends_line = false;
};

// The text to write in place of a line: the line itself, unless `changed`; then the rebuilt
// header, `prefix` + `numbered` + `tail`, and a line end if `ends_line`. The parts stay valid
// until the next line is renumbered.
struct piece_text {
  bool changed = false;
  std::string_view prefix;    // up to the "I"
  std::string_view numbered;  // "I", the new number and "]"
  std::string_view tail;      // what follows the "]", without its line end
  bool ends_line = false;
};

class header_renumberer {
 public:
  // Creates a renumberer that has met no header yet and prints its warnings on `console`.
  explicit header_renumberer(text_output& console);

  // Returns the text to write in place of `line`: unchanged for every line that is not an
  // I-group header and for headers that already carry their number; otherwise the rebuilt
  // header, which then always differs from `line`. Prints a warning for an un-numbered group or
  // a header without its closing "]".
  piece_text renumber_piece(line_piece line);

  // Hints that `line` is the next line to be renumbered after this one, so that its family's
  // lookup may wait less for memory: 0.75 of the time with 1,000,000 families. Changes nothing
  // that renumber_piece() returns or prints.
  void expect(line_piece line) {
    // A small table stays in the caches, and its lookups do not wait.
    if (families_.is_large()) prefetch_family(line.text);
  }

  // Returns the number of un-numbered groups (lines "[..." without an "I") met so far.
  std::uint64_t unnumbered_count() const { return unnumbered_count_; }

 private:
  void warn(std::string_view warning, line_piece line);
  void prefetch_family(std::string_view text);

  text_output& console_;
  group_table families_;
  group_entry* family_ = nullptr;  // the last header's family, valid until the next find_or_add
  // The tail of the most recent header that had its "]"; a header without one borrows it.
  std::string header_tail_;
  bool header_tail_ends_line_ = true;
  char numbered_[22];  // "I", at most 20 digits and "]"
  std::uint64_t unnumbered_count_ = 0;
};

}  // namespace renumber
