// Renumbers I-group headers, one line at a time: "[Family" "I" number "]" tail.
//
// Within each family (the text from "[" up to the first upper-case "I") the headers are numbered
// 1, 2, 3 and on in the order they are met; a family that comes back after others continues its
// count. Lines work on text with LF line ends; they know nothing of files.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "group_table.h"

namespace renumber {

class header_renumberer {
 public:
  // Creates a renumberer that has met no header yet and prints its warnings on `console`.
  explicit header_renumberer(std::ostream& console);

  // Returns the text to write in place of `line` (one whole line, its LF included if it has one):
  // `line` itself unless it is an I-group header. The returned view stays valid until the next
  // call. Prints a warning for an un-numbered group or a header without its closing "]".
  std::string_view renumber_piece(std::string_view line);

  // Returns the number of un-numbered groups (lines "[..." without an "I") met so far.
  std::uint64_t unnumbered_count() const { return unnumbered_count_; }

 private:
  std::ostream& console_;
  group_table families_;
  group_entry* current_family_ = nullptr;
  // The tail of the most recent header that had its "]"; a header without one borrows it.
  std::string header_tail_ = "\n";
  std::vector<char> rebuilt_;
  std::uint64_t unnumbered_count_ = 0;
};

}  // namespace renumber
