// The run, in its order: the menu file opened and the console judged against it, the banner, the
// outputs opened and emptied, then the pass over the three open files, their closes in the same
// order, and the report. Every path that may write to the console ends with the prompt.
#include "renumber_run.h"

#include <charconv>
#include <cstdint>
#include <iterator>
#include <new>

#include "console_texts.h"
#include "files.h"
#include "header_renumberer.h"
#include "renumber_pass.h"
#include "stored_text.h"
#include "system_random.h"

namespace renumber {
namespace {

// Writes `text` to `console` and flushes it, so that it is shown at once.
void show(console_output& console, std::string_view text) {
  console.write(text);
  console.flush();
}

// Shows the final prompt and waits; returns the exit status.
int end_run(bool complete, console_input& input, console_output& console) {
  console.write(console_texts::final_prompt);
  const bool shown = console.flush();
  input.wait_for_line();
  return complete && shown ? 0 : 1;
}

// Returns the refusal of a console `console` that may be the menu file `menu`, or null where it
// may be written.
const char* console_refusal(const file_identity& console, const file_identity& menu) {
  // The menu file itself, whatever its kind: a pipe that the menu file's name leads to (a link to
  // /dev/stdout) would be read back as the menu.
  if (is_same_file(console, menu)) return console_texts::standard_output_is_menu;
  // A file that cannot be told apart from it may be it; a pipe or a terminal keeps nothing.
  if (console.keeps_its_bytes() && may_be_same_file(console, menu)) {
    return console_texts::standard_output_is_unknown_file;
  }
  return nullptr;
}

// True if the console may be the menu file `menu`: then its refusal goes to standard error,
// unless that may be the menu file too, and the console gets nothing.
bool refuses_console(const console_files& files, const file_identity& menu) {
  const char* const refusal = console_refusal(files.console, menu);
  if (refusal == nullptr) return false;
  if (files.errors_text != nullptr && console_refusal(files.errors, menu) == nullptr) {
    show(*files.errors_text, refusal);
  }
  return true;
}

// The file that the menu file's name leads to as `menu` was opened: the open file, or by its name
// where it is not open.
file_identity menu_identity(const input_file& menu, open_outcome opened,
                            const std::filesystem::path& menu_path) {
  return opened == open_outcome::opened ? menu.identity() : identify_path(menu_path);
}

}  // namespace

int renumber_run(const std::filesystem::path& folder, console_input& input, console_output& console,
                 const console_files& files) {
  input_file menu;
  output_file renumbered;
  output_file changes;
  // Closes what is open, in the reverse order of opening, shows `failure` (and `emptied`, the
  // text of an output it left empty) and ends the run.
  const auto give_up = [&](const char* failure, const char* emptied = nullptr) {
    changes.close();
    renumbered.close();
    menu.close();
    console.write(failure);
    if (emptied != nullptr) console.write(emptied);
    return end_run(false, input, console);
  };
  bool banner_shown = false;
  const auto show_banner = [&] {
    show(console, console_texts::banner);
    banner_shown = true;
  };
  try {
    // Every name is made first, so that memory that runs out leaves no output emptied, unnamed.
    const std::filesystem::path menu_path = folder / console_texts::menu_name;
    const std::filesystem::path renumbered_path = folder / console_texts::renumbered_name;
    const std::filesystem::path changes_path = folder / console_texts::changes_name;
    // The menu file is opened before anything is written, and the console judged against the
    // open file, so that no name swapped in meanwhile leads the console text into it. An open
    // that waits (for another program's lease) comes after the banner, which shows why the run
    // waits, where the console keeps nothing (a terminal, a pipe); a console that keeps its
    // bytes gets the banner only after the open.
    open_outcome opened = menu.open_at_once(menu_path);
    const bool banner_first =
        opened == open_outcome::would_wait && !files.console.keeps_its_bytes();
    if (banner_first) show_banner();
    if (opened == open_outcome::would_wait) {
      opened = menu.open(menu_path) ? open_outcome::opened : open_outcome::failed;
    }
    if (refuses_console(files, menu_identity(menu, opened, menu_path))) return 1;
    if (!banner_first) show_banner();
    if (opened != open_outcome::opened) return give_up(console_texts::cannot_open_menu);

    // The first lines are read before an output is opened, so that a UTF-16 file, a failed read
    // or a first line too long for the memory leaves both as they were.
    text_reader menu_text(menu);
    std::string_view first_lines;
    const read_status first = menu_text.read_ahead(first_lines);
    if (first == read_status::failed) return give_up(console_texts::cannot_read_menu);
    if (first == read_status::out_of_memory) return give_up(console_texts::out_of_memory);
    if (first == read_status::lines && stored_text::starts_as_utf16(first_lines)) {
      return give_up(console_texts::menu_is_utf16);
    }
    // No output may be the menu file, the console or the other output under another name; the
    // console is looked at again, since the banner changed its size and last write, which tell
    // a file seen through an overlay mount. Both are emptied only once all three files are
    // open, so that an output that cannot be opened leaves the other's earlier result as it
    // was; a change list that cannot be emptied names the renumbered file, emptied before it.
    const file_identity console_now =
        files.identify_console != nullptr ? files.identify_console() : files.console;
    if (!renumbered.open(renumbered_path, {&menu.identity(), &files.console, &console_now})) {
      return give_up(console_texts::cannot_open_renumbered);
    }
    if (!changes.open(changes_path,
                      {&menu.identity(), &renumbered.identity(), &files.console, &console_now})) {
      return give_up(console_texts::cannot_open_changes);
    }
    if (!renumbered.empty()) return give_up(console_texts::cannot_open_renumbered);
    if (!changes.empty()) {
      return give_up(console_texts::cannot_open_changes, console_texts::renumbered_incomplete);
    }
    renumbered.reserve(menu.identity().size);

    return pass_and_report(menu_text, renumbered, changes, input, console);
  } catch (const std::bad_alloc&) {
    // Memory ran out: for a name, before any file was opened and before the console was judged,
    // where a console that keeps its bytes may be the menu file and gets nothing; or later, for
    // the console's text.
    if (!banner_shown) {
      if (files.console.keeps_its_bytes()) return 1;
      console.write(console_texts::banner);
    }
    return give_up(console_texts::out_of_memory);
  }
}

namespace {

// The texts that say what is wrong with one output.
struct output_texts {
  const char* write_failed;
  const char* incomplete;
  const char* untrusted;
};

// Names what is wrong with one output, if anything: its failed write, else a pass that stopped
// before the end of the menu file, else a menu file that changed while it was read.
void name_output(console_output& console, const output_texts& texts, bool write_failed,
                 bool stopped_early, bool menu_changed) {
  if (write_failed) {
    console.write(texts.write_failed);
  } else if (stopped_early) {
    console.write(texts.incomplete);
  } else if (menu_changed) {
    console.write(texts.untrusted);
  }
}

}  // namespace

int pass_and_report(text_reader& menu, byte_sink& renumbered, byte_sink& changes,
                    console_input& input, console_output& console) {
  pass_result result;
  try {
    // The writers' buffers and the family table live only for the pass; memory that runs out
    // (a long line, many families) ends it early.
    text_writer renumbered_text(renumbered);
    text_writer changes_text(changes);
    write_change_list_heading(changes_text);
    header_renumberer renumberer(console, fill_from_system_random);
    result = renumber_pass(menu, renumberer, renumbered_text, changes_text);
    result.renumbered_write_failed = !renumbered_text.flush() || result.renumbered_write_failed;
    result.changes_write_failed = !changes_text.flush() || result.changes_write_failed;
  } catch (const std::bad_alloc&) {
    result.out_of_memory = true;
  }
  // All three are closed whatever happened. Every file that failed and every output left
  // incomplete is named, in the files' order, so that an output not named is complete.
  const bool stopped_early = result.stopped_early();
  // Looked at again before its close: a menu file rewritten or emptied while it was read (an
  // editor saving it) gives outputs that match neither version.
  result.menu_changed = menu.source_changed();
  result.read_failed = (!menu.close() && !result.out_of_memory) || result.read_failed;
  result.renumbered_write_failed = !renumbered.close() || result.renumbered_write_failed;
  result.changes_write_failed = !changes.close() || result.changes_write_failed;
  if (result.complete()) {
    char count[24];
    const char* const count_end =
        std::to_chars(std::begin(count), std::end(count), result.unnumbered_count).ptr;
    console.write(console_texts::job_done);
    console.write(console_texts::unnumbered_count_label);
    console.write(std::string_view(count, static_cast<std::size_t>(count_end - count)));
    console.write("\n");
    console.write(console_texts::changes_named);
    return end_run(true, input, console);
  }
  if (result.out_of_memory) console.write(console_texts::out_of_memory);
  if (result.read_failed) console.write(console_texts::cannot_read_menu);
  if (result.menu_changed) console.write(console_texts::menu_changed);
  name_output(console,
              {console_texts::cannot_write_renumbered, console_texts::renumbered_incomplete,
               console_texts::renumbered_untrusted},
              result.renumbered_write_failed, stopped_early, result.menu_changed);
  name_output(console,
              {console_texts::cannot_write_changes, console_texts::changes_incomplete,
               console_texts::changes_untrusted},
              result.changes_write_failed, stopped_early, result.menu_changed);
  return end_run(false, input, console);
}

}  // namespace renumber
