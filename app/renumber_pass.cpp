// The pass. Most lines are settings, which need no work, so the pass looks only at header lines:
// it finds them with a fast scan and hands each to the renumberer in its read form. The lines
// between them, and headers that come back unchanged, are written in bulk as they are stored.
#include "renumber_pass.h"

#include <string>

#include "change_list.h"
#include "line_scan.h"
#include "stored_text.h"

namespace renumber {
namespace {

std::string_view as_view(const char* begin, const char* end) {
  return {begin, static_cast<std::size_t>(end - begin)};
}

// Writes stored lines: as they are, unless a lone LF among them needs its CR.
void write_lines(text_writer& out, const char* begin, const char* end, bool has_lone_line_feed) {
  if (has_lone_line_feed) {
    out.write_stored_lines(as_view(begin, end));
  } else {
    out.write_stored(as_view(begin, end));
  }
}

}  // namespace

pass_result renumber_pass(text_reader& menu, header_renumberer& renumberer, text_writer& renumbered,
                          text_writer& changes) {
  std::string scratch;  // a header line in its read form
  std::string_view run;
  read_status status;
  while ((status = menu.next_lines(run)) == read_status::lines) {
    const char* const end = run.data() + run.size();
    const char* unwritten = run.data();  // bytes from here on are still to be written
    bool unwritten_has_lone_line_feed = false;
    for (header_search found = find_header_start(unwritten, end);;) {
      unwritten_has_lone_line_feed |= found.passed_lone_line_feed;
      const char* const line = found.header;
      if (line == end) break;
      const char* const lf = find_byte(line, end, stored_text::line_feed);
      const char* const next = lf == end ? end : lf + 1;
      const std::string_view read = stored_text::as_read(as_view(line, next), scratch);
      const std::string_view text = renumberer.renumber_piece(read);
      if (text != read) {
        write_lines(renumbered, unwritten, line, unwritten_has_lone_line_feed);
        renumbered.write_text(text);
        write_change_record(changes, read, text);
        unwritten = next;
        unwritten_has_lone_line_feed = false;
      } else if (lf != end && stored_text::is_lone_line_feed(line, lf)) {
        unwritten_has_lone_line_feed = true;  // the header stays in the run, with its lone LF
      }
      found = find_header_start(next, end);
    }
    write_lines(renumbered, unwritten, end, unwritten_has_lone_line_feed);
    if (!renumbered.ok()) return pass_result::renumbered_write_failed;
    if (!changes.ok()) return pass_result::changes_write_failed;
  }
  return status == read_status::failed ? pass_result::read_failed : pass_result::complete;
}

}  // namespace renumber
