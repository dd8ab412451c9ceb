// Renumbers I-group headers, one line at a time: "[Family" "I" number "]" tail.
//
// Within each family (the text from "[" up to the first upper-case "I") the headers are numbered
// 1, 2, 3 and on in the order they are met; a family that comes back after others continues its
// count. Lines are text with LF line ends; the renumberer knows nothing of files. Its two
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

// Returns true if `line` is a header line: one that begins with `header_start`.
inline bool starts_header(std::string_view line) {
  return !line.empty() && line.front() == header_start;
}

// The two warnings, each printed before the line it is about, the line exactly as read.
// A line that begins with `header_start` but holds no "I": an un-numbered group.
inline constexpr std::string_view not_an_i_group_warning = "Not an I-group: ";
// A header without a "]" after its "I".
inline constexpr std::string_view lacks_closing_bracket_warning = "This line lacks a closing ']'! ";

class header_renumberer {
 public:
  // Creates a renumberer that has met no header yet and prints its warnings on `console`.
  explicit header_renumberer(text_output& console);

  // Returns the text to write in place of `line` (one whole line, its LF included if it has one):
  // `line` itself, the very same view, when its text stays as it is (every line that is not an
  // I-group header, and headers that already carry their number); otherwise the rebuilt header,
  // which then always differs from `line`. The returned view stays valid until the next call.
  // Prints a warning for an un-numbered group or a header without its closing "]".
  std::string_view renumber_piece(std::string_view line);

  // Hints that `line` is the next line to be renumbered after this one, so that renumbering it
  // may wait less for memory. Only the text before its "I" is looked at, so its line end may be
  // in any form. Changes nothing that renumber_piece() returns or prints.
  void expect(std::string_view line) {
    // A small table stays in the cache, and its lookups do not wait.
    if (families_.is_large()) prefetch_family(line);
  }

  // Returns the number of un-numbered groups (lines "[..." without an "I") met so far.
  std::uint64_t unnumbered_count() const { return unnumbered_count_; }

 private:
  void prefetch_family(std::string_view line);

  text_output& console_;
  group_table families_;
  // The tail of the most recent header that had its "]"; a header without one borrows it.
  std::string header_tail_ = "\n";
  std::string rebuilt_;
  std::uint64_t unnumbered_count_ = 0;
};

}  // namespace renumber
