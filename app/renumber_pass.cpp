// The pass. Most lines are settings stored with CR LF, which go to the renumbered file exactly as
// they are stored, so runs of them are copied without being converted; only header lines and
// lines ending in a lone LF need work.
#include "renumber_pass.h"

#include <cstring>
#include <string>

namespace renumber {
namespace {

// Renumbers one header line, `stored` as in the file, and writes it and its change record.
void rewrite_header(std::string_view stored, header_renumberer& renumberer, text_writer& renumbered,
                    text_writer& changes, std::string& line) {
  std::string_view read = stored;
  if (read.size() >= 2 && read.substr(read.size() - 2) == "\r\n") {
    line.assign(read.substr(0, read.size() - 2));
    line.push_back('\n');
    read = line;
  }
  const std::string_view text = renumberer.renumber_piece(read);
  if (text != read) {
    changes.write_text("Original value ");
    changes.write_text(read);
    changes.write_text(" New Value ");
    changes.write_text(text);
    changes.write_text("\n");
  }
  renumbered.write_text(text);
}

}  // namespace

pass_result renumber_pass(text_reader& menu, header_renumberer& renumberer, text_writer& renumbered,
                          text_writer& changes) {
  std::string line;
  std::string_view stored;
  read_status status;
  while ((status = menu.next_lines(stored)) == read_status::lines) {
    const char* const end = stored.data() + stored.size();
    const char* unwritten = stored.data();  // bytes from here on are to be stored as they are
    for (const char* begin = unwritten; begin < end;) {
      const char* lf =
          static_cast<const char*>(std::memchr(begin, '\n', static_cast<std::size_t>(end - begin)));
      const char* next = lf != nullptr ? lf + 1 : end;
      if (*begin == '[') {
        renumbered.write_stored({unwritten, static_cast<std::size_t>(begin - unwritten)});
        rewrite_header({begin, static_cast<std::size_t>(next - begin)}, renumberer, renumbered,
                       changes, line);
        unwritten = next;
      } else if (lf != nullptr && (lf == begin || lf[-1] != '\r')) {
        renumbered.write_stored({unwritten, static_cast<std::size_t>(lf - unwritten)});
        renumbered.write_stored("\r\n");
        unwritten = next;
      }
      begin = next;
    }
    renumbered.write_stored({unwritten, static_cast<std::size_t>(end - unwritten)});
    if (!renumbered.ok()) return pass_result::renumbered_write_failed;
    if (!changes.ok()) return pass_result::changes_write_failed;
  }
  return status == read_status::failed ? pass_result::read_failed : pass_result::complete;
}

}  // namespace renumber
