// Renumbers I-group headers, "[Family" "I" number "]" tail, one line at a time: each family (the
// text from "[" up to the first "I") is numbered 1, 2, 3 and on in the order met, and one that
// comes back continues its count. It knows nothing of files, and writes its own two warnings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console_output.h"
#include "group_table.h"

namespace renumber {

// A header line's first byte; every other line is left as it is, so the pass skips such lines.
inline constexpr char header_start = '[';

// The two warnings, each printed before the line as read: a header without "I" (an un-numbered
// group), and one without "]" after its "I".
inline constexpr std::string_view not_an_i_group_warning = "Not an I-group: ";
inline constexpr std::string_view lacks_closing_bracket_warning = "This line lacks a closing ']'! ";

// One line: its text without its line end, and whether it has one (the last line may not).
struct line_piece {
  std::string_view text;
  bool ends_line = false;
};

// What to write in place of a line: the line itself unless `changed`, else `prefix` + `numbered` +
// `tail` and a line end if `ends_line`, valid until the next line is renumbered.
struct piece_text {
  bool changed = false;
  std::string_view prefix;    // up to the "I"
  std::string_view numbered;  // "I", the new number and "]"
  std::string_view tail;      // what follows the "]", without its line end
  bool ends_line = false;
  // True if `prefix` and `tail` are the line's own bytes, at its start and its end, and
  // `ends_line` is the line's own: then only `numbered` differs from the line.
  bool own_tail = false;
};

class header_renumberer {
 public:
  // Creates a renumberer that has met no header yet and warns on `console`; its family table's
  // key is drawn from `random`.
  header_renumberer(console_output& console, random_source random);

  // Returns what to write in place of `line` (changed only where it differs), warning on it.
  piece_text renumber_piece(line_piece line);

  // Hints that `line` comes next, so its family's slot is loaded early when the table outgrows
  // the caches: 0.77 of the time with 1,000,000 families. Changes no result.
  void prefetch_family_of(line_piece line) {
    if (families_.is_large()) prefetch_family(line.text);
  }

  // Returns how many un-numbered groups (headers without "I") were met.
  std::uint64_t unnumbered_count() const { return unnumbered_count_; }

 private:
  void warn(std::string_view warning, line_piece line);
  void prefetch_family(std::string_view text);
  // Sets the number's text to `number`.
  void spell(std::uint64_t number);
  // Sets the number's text, which spells one less than family_'s last number, to that number.
  void count_on();

  console_output& console_;
  group_table families_;
  group_entry* family_ = nullptr;  // the last header's family, valid until the next find_or_add
  // The tail of the most recent header that had its "]"; a header without one borrows it.
  std::string header_tail_;
  bool header_tail_ends_line_ = true;
  // "I", the digits of the last number given, ending at number_end_at, and "]".
  static constexpr std::size_t number_end_at = 21;
  char numbered_[number_end_at + 1] = {};
  char* number_begin_ = numbered_ + number_end_at;
  std::uint64_t unnumbered_count_ = 0;
};

}  // namespace renumber
