// The pass. It looks only at header lines, found with a fast search, and hands each to the
// renumberer as read. The lines between changed headers are written in bulk as the menu file
// holds them; a changed header goes from its parts straight into both outputs' buffers.
#include "renumber_pass.h"

#include "stored_text.h"

namespace renumber {
namespace {

// Appends the record of a changed line, `held` as the menu file holds it, read, and `written` in
// its place; both carry their line ends, so a header's record is three lines, the last one empty.
void write_change_record(text_writer& changes, std::string_view held,
                         const renumbered_line& written) {
  const line read = stored_text::as_read(held);
  changes.write(original_value_label);
  changes.write(read.text);
  if (read.ends_line) changes.end_line();
  changes.write(new_value_label);
  changes.write_line(written);
  changes.end_line();
}

// Appends the record of a changed line whose own prefix and tail it keeps, from `held`, the line
// as the menu file holds it and already in the written form, and its tail as held, from
// `text.tail` up to `held_end`.
void write_own_tail_change_record(text_writer& changes, std::string_view held,
                                  const renumbered_line& text, const char* held_end) {
  changes.write(original_value_label);
  changes.write(held);
  changes.write(new_value_label);
  changes.write(text.prefix);
  changes.write(text.numbered);
  changes.write(
      std::string_view(text.tail.data(), static_cast<std::size_t>(held_end - text.tail.data())));
  changes.end_line();
}

// Returns the held line that begins at `begin`, up to and with its LF, or up to `end`.
std::string_view held_line_at(const char* begin, const char* end) {
  const char* const lf = find_byte(begin, end, stored_text::line_feed);
  return std::string_view(begin, static_cast<std::size_t>((lf == end ? end : lf + 1) - begin));
}

}  // namespace

void write_change_list_heading(text_writer& changes) {
  // Each LF as the outputs' line end: a few bytes, once, need no bulk conversion.
  for (const char c : change_list_heading) {
    if (c == stored_text::line_feed) {
      changes.end_line();
    } else {
      changes.write(std::string_view(&c, 1));
    }
  }
}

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
    const bool held_as_written = find_lone_line_feed(run.data(), end) == end;
    const char* unwritten = run.data();  // bytes from here on are still to be written
    // The header after each is found first, so that the renumberer can start loading its family.
    const char* header = find_header_start(run.data(), end);
    std::string_view held = header == end ? std::string_view() : held_line_at(header, end);
    renumbered_line text;
    while (header != end) {
      const char* const header_stop = header + held.size();
      const char* const following = find_header_start(header_stop, end);
      const std::string_view following_held =
          following == end ? std::string_view() : held_line_at(following, end);
      if (following != end) renumberer.prefetch_family_of(stored_text::as_read(following_held));
      // The line goes as a value, not a local whose copy was stored and read back wider: 0.90 of
      // the CPU time on 200 MB, 0.92 with every header renumbered, 0.94 on 2 MB.
      if (!renumberer.renumber_line(stored_text::as_read(held), text)) {
        // An unchanged line goes with the bulk copy.
      } else if (text.own_tail) {
        // Prefix and tail go with the bulk copy: 0.945 of the CPU time with every header
        // renumbered (0.97 of the wall time); on 200 MB and 2 MB the same within noise.
        renumbered.write_held_lines(unwritten, text.prefix.data() + text.prefix.size(),
                                    held_as_written);
        renumbered.write(text.numbered);
        unwritten = text.tail.data();
        if (held_as_written) {
          write_own_tail_change_record(changes, held, text, header_stop);
        } else {
          write_change_record(changes, held, text);
        }
      } else {
        renumbered.write_held_lines(unwritten, header, held_as_written);
        renumbered.write_line(text);
        write_change_record(changes, held, text);
        unwritten = header_stop;
      }
      header = following;
      held = following_held;
    }
    renumbered.write_held_lines(unwritten, end, held_as_written);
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
