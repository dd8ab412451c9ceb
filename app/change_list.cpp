// The change list's heading and records. Both values of a record carry their own line ends, so a
// record for an ordinary header takes three lines: the old line, the new one, and an empty line.
#include "change_list.h"

namespace renumber {

void write_change_list_heading(text_writer& changes) { changes.write_text(change_list_heading); }

void write_change_record(text_writer& changes, std::string_view read, std::string_view written) {
  changes.write_line(original_value_label);
  changes.write_line(read);
  changes.write_line(new_value_label);
  changes.write_line(written);
  changes.write_line("\n");
}

}  // namespace renumber
