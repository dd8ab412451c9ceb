// Renumbers I-group headers, "[Family" "I" number "]" tail, one line at a time: each family (the
// text from "[" up to the first "I") is numbered 1, 2, 3 and on in the order met, and one that
// comes back continues its count. It knows nothing of files, and writes its own two warnings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console_output.h"
#include "group_table.h"
#include "line.h"

namespace renumber {

// The two warnings, each printed before the line as read: a header without "I" (an un-numbered
// group), and one without "]" after its "I".
inline constexpr std::string_view not_an_i_group_warning = "Not an I-group: ";
inline constexpr std::string_view lacks_closing_bracket_warning = "This line lacks a closing ']'! ";

class header_renumberer {
 public:
  // Creates a renumberer that has met no header yet and warns on `console`; its family table's
  // key is drawn from `random`.
  header_renumberer(console_output& console, random_source random);

  // Returns true if `read` is to be written otherwise, and then sets `written` to what to write
  // in its place; warns on it. The answer in a register and the parts written one by one into the
  // caller's place, not a whole result returned: 0.975 of the CPU time, every header renumbered.
  bool renumber_line(line read, renumbered_line& written) {
    return renumber(read.text, read.ends_line, written);
  }

  // Hints that `next` comes next, so its family's slot is loaded early when the table outgrows
  // the caches: 0.77 of the time with 1,000,000 families. Changes no result.
  void prefetch_family_of(line next) {
    if (families_.is_large()) prefetch_family(next.text);
  }

  // Returns how many un-numbered groups (headers without "I") were met.
  std::uint64_t unnumbered_count() const { return unnumbered_count_; }

 private:
  // renumber_line, with the line's parts in registers, not a line on the stack: 0.975 of the CPU
  // time on 200 MB, 0.96 with every header renumbered and on 2 MB.
  bool renumber(std::string_view text, bool ends_line, renumbered_line& written);
  void warn(std::string_view warning, line read);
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
