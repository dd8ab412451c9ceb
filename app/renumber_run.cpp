// The run: opens the three files in order, runs the pass, closes them in the same order, and
// reports the outcome. Every path ends with the final prompt.
#include "renumber_run.h"

#include <cstdint>
#include <memory>
#include <new>

#include "change_list.h"
#include "console_texts.h"
#include "file_stream.h"
#include "header_renumberer.h"
#include "renumber_pass.h"
#include "text_reader.h"
#include "text_writer.h"

namespace renumber {
namespace {

// What the pass left behind.
struct pass_outcome {
  pass_result result;
  std::uint64_t unnumbered_count = 0;
};

// The pass with its buffers, which live only for it. Memory that runs out, for a long line or for
// many families, ends it as a failed read does.
pass_outcome make_pass(byte_source& menu, byte_sink& renumbered, byte_sink& changes,
                       text_output& console) {
  pass_outcome outcome;
  try {
    text_reader menu_text(menu);
    text_writer renumbered_text(renumbered);
    text_writer changes_text(changes);
    write_change_list_heading(changes_text);
    header_renumberer renumberer(console);
    outcome.result = renumber_pass(menu_text, renumberer, renumbered_text, changes_text);
    outcome.unnumbered_count = renumberer.unnumbered_count();
    // What is still buffered is each output's last write; flush() also fails after any
    // earlier failed write.
    outcome.result.renumbered_write_failed = !renumbered_text.flush();
    outcome.result.changes_write_failed = !changes_text.flush();
  } catch (const std::bad_alloc&) {
    outcome.result.read_failed = true;
  }
  return outcome;
}

// Writes `text` to `console` and flushes it, so that it is shown at once.
void show(console_output& console, std::string_view text) {
  console.write(text);
  console.flush();
}

// The final prompt, visible before the wait, and the wait; returns the exit status.
int end_run(bool complete, console_input& input, console_output& console) {
  console.write(console_texts::final_prompt);
  const bool shown = console.flush();
  input.wait_for_line();
  return complete && shown ? 0 : 1;
}

}  // namespace

int renumber_open_files(byte_source& menu, byte_sink& renumbered, byte_sink& changes,
                        console_input& input, console_output& console) {
  pass_outcome outcome = make_pass(menu, renumbered, changes, console);
  // All three are closed whatever happened. Every file that failed is named, in the order they
  // were opened, so that an output the console does not name is complete.
  pass_result& result = outcome.result;
  result.read_failed = !menu.close() || result.read_failed;
  result.renumbered_write_failed = !renumbered.close() || result.renumbered_write_failed;
  result.changes_write_failed = !changes.close() || result.changes_write_failed;
  if (result.complete()) {
    try {
      console.write(console_texts::summary(outcome.unnumbered_count));
      return end_run(true, input, console);
    } catch (const std::bad_alloc&) {
      result.read_failed = true;  // no memory for the summary's text, which was not printed
    }
  }
  if (result.read_failed) console.write(console_texts::cannot_read_menu);
  if (result.renumbered_write_failed) console.write(console_texts::cannot_write_renumbered);
  if (result.changes_write_failed) console.write(console_texts::cannot_write_changes);
  return end_run(false, input, console);
}

namespace {

// Opens the two outputs after the open `menu` and runs the rest of the run on them, setting
// `status`; returns null then. On a refusal, returns that output's message, with the outputs
// opened before it closed again.
const char* open_outputs_and_renumber(const std::filesystem::path& folder, input_file& menu,
                                      const file_identity& console_file, console_input& input,
                                      console_output& console, int& status) {
  // Neither output may be the menu file or the console, nor the change list the renumbered file,
  // under another name: emptying it would lose it, or mix the console text into it.
  std::unique_ptr<output_file> renumbered =
      output_file::open(folder / console_texts::renumbered_name, {&menu.identity(), &console_file});
  if (renumbered == nullptr) return console_texts::cannot_open_renumbered;
  std::unique_ptr<output_file> changes =
      output_file::open(folder / console_texts::changes_name,
                        {&menu.identity(), &renumbered->identity(), &console_file});
  if (changes == nullptr) return console_texts::cannot_open_changes;
  status = renumber_open_files(menu, *renumbered, *changes, input, console);
  return nullptr;
}

}  // namespace

int renumber_run(const std::filesystem::path& folder, console_input& input, console_output& console,
                 const console_files& files) {
  // A console that keeps its bytes may be the menu file under another name: it gets nothing, not
  // even the banner, before the opened menu file has been compared with it. Any other console
  // shows the banner at once, before an open that may wait (for a lease to be let go).
  bool banner_shown = false;
  const auto show_banner = [&] {
    show(console, console_texts::banner);
    banner_shown = true;
  };
  if (!files.console.keeps_its_bytes) show_banner();
  int status = 1;
  const char* refusal = nullptr;
  try {
    std::unique_ptr<input_file> menu = input_file::open(folder / console_texts::menu_name);
    if (menu != nullptr && same_file(menu->identity(), files.console)) {
      if (files.errors_text != nullptr && !same_file(menu->identity(), files.errors)) {
        show(*files.errors_text, console_texts::standard_output_is_menu);
      }
      return 1;
    }
    if (!banner_shown) show_banner();
    refusal = menu == nullptr
                  ? console_texts::cannot_open_menu
                  : open_outputs_and_renumber(folder, *menu, files.console, input, console, status);
  } catch (const std::bad_alloc&) {
    // Memory ran out while the files were being opened (for their names or their owners): the
    // files opened by then are closed, and the run fails as when memory runs out in the pass.
    // The banner is shown once the console is known not to be the menu file: before that,
    // nothing may be written to it.
    if (!banner_shown) return 1;
    refusal = console_texts::cannot_read_menu;
  }
  if (refusal == nullptr) return status;
  console.write(refusal);
  return end_run(false, input, console);
}

}  // namespace renumber
