// The change list's heading and records. Both values of a record carry their own line ends, so a
// record for an ordinary header takes three lines: the old line, the new one, and an empty line.
#include "change_list.h"

namespace renumber {

void write_change_list_heading(text_writer& changes) { changes.write_stored(change_list_heading); }

void write_change_record(text_writer& changes, std::string_view stored, const piece_text& written) {
  changes.write(original_value_label);
  changes.write_stored(stored);
  changes.write(new_value_label);
  changes.write_piece(written);
  changes.end_line();
}

}  // namespace renumber
