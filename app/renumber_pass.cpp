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

}  // namespace

pass_result renumber_pass(text_reader& menu, header_renumberer& renumberer, text_writer& renumbered,
                          text_writer& changes) {
  std::string scratch;  // a header line in its read form
  std::string_view run;
  read_status status;
  while ((status = menu.next_lines(run)) == read_status::lines) {
    const char* const end = run.data() + run.size();
    const char* unwritten = run.data();  // bytes from here on are still to be written
    // One search of the whole run tells whether its lines are all in stored form already, as in
    // most files: then the lines between headers need no search of their own. Against a search
    // of each piece, whole runs, 21 paired each: 200 MB with every header renumbered, 0.87 of the
    // time; the 200 MB menu file, 0.95.
    const bool stored_as_written = find_lone_line_feed(run.data(), end) == end;
    const auto write_lines = [&](const char* from, const char* to) {
      if (stored_as_written) {
        renumbered.write_stored(as_view(from, to));
      } else {
        renumbered.write_stored_lines(as_view(from, to));
      }
    };
    const auto after_line = [end](const char* line) {  // the next line's start, or `end`
      const char* const lf = find_byte(line, end, stored_text::line_feed);
      return lf == end ? end : lf + 1;
    };
    const char* line = find_header_start(unwritten, end);
    const char* line_stop = line == end ? end : after_line(line);
    while (line != end) {
      // The header after this one is found first, so that the renumberer can start loading
      // what it needs for that one while it renumbers this one. Against the same build without
      // it, whole runs, 21 paired each: 100 MB of 1,000,000 families, 0.75 of the time; 1,000
      // families and the 20 MB menu file, 1.00; the 200 MB menu file, 1.01. One search of each
      // line for its end serves both turns.
      const char* const following = find_header_start(line_stop, end);
      const char* const following_stop = following == end ? end : after_line(following);
      if (following != end) renumberer.expect(as_view(following, following_stop));

      const std::string_view read = stored_text::as_read(as_view(line, line_stop), scratch);
      const std::string_view text = renumberer.renumber_piece(read);
      if (text.data() != read.data()) {  // the renumberer returns an unchanged line itself
        write_lines(unwritten, line);
        renumbered.write_line(text);  // a header line: its LF, if any, is its last byte
        write_change_record(changes, read, text);
        unwritten = line_stop;
      }
      line = following;
      line_stop = following_stop;
    }
    write_lines(unwritten, end);
    if (!renumbered.ok() && !changes.ok()) break;
  }
  pass_result result;
  result.read_failed = status == read_status::failed;
  result.out_of_memory = status == read_status::out_of_memory;
  result.renumbered_write_failed = !renumbered.ok();
  result.changes_write_failed = !changes.ok();
  return result;
}

}  // namespace renumber
