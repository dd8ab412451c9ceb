// The pass. Most lines are settings stored with CR LF, which go to the renumbered file exactly as
// they are stored, so runs of them are copied in one piece, unlooked at. So are header lines
// stored with CR LF that already carry the right number. Only other header lines and lines
// ending in a lone LF are written on their own.
#include "renumber_pass.h"

#include <cstring>

#include "line_scan.h"
#include "short_text.h"

namespace renumber {
namespace {

std::string_view as_view(const char* begin, const char* end) {
  return {begin, static_cast<std::size_t>(end - begin)};
}

void record_change(text_writer& changes, std::string_view read, std::string_view text) {
  changes.write_stored("Original value ");
  changes.write_text(read);
  changes.write_stored(" New Value ");
  changes.write_text(text);
  changes.write_stored("\r\n");
}

}  // namespace

pass_result renumber_pass(text_reader& menu, header_renumberer& renumberer, text_writer& renumbered,
                          text_writer& changes) {
  line_run run;
  read_status status;
  while ((status = menu.next_lines(run)) == read_status::lines) {
    char* const end = run.data + run.size;
    const char* unwritten = run.data;  // bytes from here on are to be stored as they are
    for (char* p = run.data;;) {
      p += find_line_needing_work(p, end) - p;
      if (p == end) break;
      if (*p == '\n') {
        renumbered.write_stored(as_view(unwritten, p));
        renumbered.write_stored("\r\n");
        unwritten = ++p;
        continue;
      }
      char* lf = static_cast<char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
      if (lf == nullptr) lf = end;
      char* const next = lf != end ? lf + 1 : end;
      // The line as read ends in a single LF: for CR LF, it is made in place by writing the LF
      // over the CR, which is put back if the line is then copied as stored.
      const bool crlf = lf != end && lf > p && lf[-1] == '\r';
      if (crlf) lf[-1] = '\n';
      const std::string_view read = as_view(p, crlf ? lf : next);
      const std::string_view text = renumberer.renumber_piece(read);
      const bool changed = !same_bytes(text, read);
      if (changed || (lf != end && !crlf)) {
        renumbered.write_stored(as_view(unwritten, p));
        renumbered.write_text(text);
        if (changed) record_change(changes, read, text);
        unwritten = next;
      } else if (crlf) {
        lf[-1] = '\r';  // unchanged and stored right: it stays in the run
      }
      p = next;
    }
    renumbered.write_stored(as_view(unwritten, end));
    if (!renumbered.ok()) return pass_result::renumbered_write_failed;
    if (!changes.ok()) return pass_result::changes_write_failed;
  }
  return status == read_status::failed ? pass_result::read_failed : pass_result::complete;
}

}  // namespace renumber
