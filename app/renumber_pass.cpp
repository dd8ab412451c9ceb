// The pass. It looks only at header lines, found with a fast search, and hands each to the
// renumberer as read. The lines between changed headers are written in bulk as stored; a changed
// header goes from its parts straight into both outputs' buffers.
#include "renumber_pass.h"

#include "stored_text.h"

namespace renumber {
namespace {

// Appends the record of a changed line, `read` and `written` in its place; both carry their line
// ends, so a header's record is three lines, the last one empty.
void write_change_record(text_writer& changes, line_piece read, const piece_text& written) {
  changes.write(original_value_label);
  changes.write(read.text);
  if (read.ends_line) changes.end_line();
  changes.write(new_value_label);
  changes.write_piece(written);
  changes.end_line();
}

// Appends the record of a changed line whose own prefix and tail it keeps, from `stored`, the line
// as stored in the outputs' form, and its stored tail, from `text.tail` up to `stored_end`.
void write_stored_change_record(text_writer& changes, std::string_view stored,
                                const piece_text& text, const char* stored_end) {
  changes.write(original_value_label);
  changes.write(stored);
  changes.write(new_value_label);
  changes.write(text.prefix);
  changes.write(text.numbered);
  changes.write(
      std::string_view(text.tail.data(), static_cast<std::size_t>(stored_end - text.tail.data())));
  changes.end_line();
}

}  // namespace

void write_change_list_heading(text_writer& changes) { changes.write_stored(change_list_heading); }

pass_result renumber_pass(text_reader& menu, header_renumberer& renumberer, text_writer& renumbered,
                          text_writer& changes) {
  if (menu.known_large()) {
    renumbered.expect_large_output();
    changes.expect_large_output();
  }
  std::string_view run;
  read_status status;
  while ((status = menu.next_lines(run)) == read_status::lines) {
    const char* const end = run.data() + run.size();
    // One lone-LF search a run: 0.91 of the time of converting each piece, every header changed.
    const bool stored_as_written = find_lone_line_feed(run.data(), end) == end;
    const char* unwritten = run.data();  // bytes from here on are still to be written
    const auto write_lines_up_to = [&](const char* to) {
      const std::string_view lines(unwritten, static_cast<std::size_t>(to - unwritten));
      if (stored_as_written) {
        renumbered.write(lines);
      } else {
        renumbered.write_stored(lines);
      }
    };
    // The header after each is found first, so that the renumberer can start loading its family.
    const auto stored_line_at = [end](const char* line) {
      const char* const lf = find_byte(line, end, stored_text::line_feed);
      return std::string_view(line, static_cast<std::size_t>((lf == end ? end : lf + 1) - line));
    };
    const char* line = find_header_start(run.data(), end);
    std::string_view stored = line == end ? std::string_view() : stored_line_at(line);
    while (line != end) {
      const char* const line_stop = line + stored.size();
      const char* const following = find_header_start(line_stop, end);
      const std::string_view following_stored =
          following == end ? std::string_view() : stored_line_at(following);
      if (following != end) renumberer.expect(stored_text::read_line(following_stored));
      const line_piece read = stored_text::read_line(stored);
      const piece_text text = renumberer.renumber_piece(read);
      if (text.changed && text.own_tail) {
        // Prefix and tail go with the bulk copy: 0.975 of the time, every header renumbered.
        write_lines_up_to(text.prefix.data() + text.prefix.size());
        renumbered.write(text.numbered);
        unwritten = text.tail.data();
        if (stored_as_written) {
          write_stored_change_record(changes, stored, text, line_stop);
        } else {
          write_change_record(changes, read, text);
        }
      } else if (text.changed) {
        write_lines_up_to(line);
        renumbered.write_piece(text);
        write_change_record(changes, read, text);
        unwritten = line_stop;
      }
      line = following;
      stored = following_stored;
    }
    write_lines_up_to(end);
  }
  pass_result result;
  result.unnumbered_count = renumberer.unnumbered_count();
  result.read_failed = status == read_status::failed;
  result.out_of_memory = status == read_status::out_of_memory;
  result.renumbered_write_failed = !renumbered.ok();
  result.changes_write_failed = !changes.ok();
  return result;
}

}  // namespace renumber
