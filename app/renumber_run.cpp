// The run: opens the three files in order, runs the pass, closes them in the same order, and
// reports the outcome. Every path ends with the final prompt.
#include "renumber_run.h"

#include <limits>
#include <memory>
#include <string>
#include <system_error>

#include "change_list.h"
#include "file_stream.h"
#include "header_renumberer.h"
#include "renumber_pass.h"
#include "text_reader.h"
#include "text_writer.h"

namespace renumber {
namespace {

constexpr const char* menu_name = "menu_1024_768.ini";
constexpr const char* renumbered_name = "menu_1024_768_ini.txt";
constexpr const char* changes_name = "menu_1024_768_changes.txt";

constexpr const char* banner = "Vandrel renumber program for menu_1024_768.ini\n";
constexpr const char* cannot_open_menu =
    "Cannot open file menu_1024_768.ini. Ensure it is in same folder as this program, and is not "
    "open elsewhere.\n";
constexpr const char* cannot_open_renumbered =
    "Cannot open renumbered file menu_1024_768_ini.txt. Is it open already somewhere?\n";
constexpr const char* cannot_open_changes =
    "Cannot open changes file menu_1024_768_changes.txt. Is it open already somewhere?\n";
constexpr const char* cannot_read_menu = "Cannot read file menu_1024_768.ini.\n";
constexpr const char* cannot_write_renumbered =
    "Cannot write renumbered file menu_1024_768_ini.txt. Is the disk full?\n";
constexpr const char* cannot_write_changes =
    "Cannot write changes file menu_1024_768_changes.txt. Is the disk full?\n";
constexpr const char* changes_named =
    "List of changes can be found in file 'menu_1024_768_changes.txt'\n";
constexpr const char* final_prompt = "Press 'Enter' (Carriage-return) to exit.";

// Opens an output file, unless it is the menu file under another name (a link), which must
// never be emptied.
std::unique_ptr<output_file> open_output(const std::filesystem::path& path,
                                         const std::filesystem::path& menu_path) {
  std::error_code ignored;
  if (std::filesystem::equivalent(path, menu_path, ignored)) return nullptr;
  return output_file::open(path);
}

const char* failure_message(pass_result result) {
  switch (result) {
    case pass_result::read_failed:
      return cannot_read_menu;
    case pass_result::renumbered_write_failed:
      return cannot_write_renumbered;
    case pass_result::changes_write_failed:
      return cannot_write_changes;
    case pass_result::complete:
      break;
  }
  return "";
}

// Everything between the banner and the final prompt; returns true after a complete pass.
bool renumber_files(const std::filesystem::path& folder, std::ostream& console) {
  const std::filesystem::path menu_path = folder / menu_name;
  // Files still open on an early return close in the reverse order of opening.
  std::unique_ptr<input_file> menu = input_file::open(menu_path);
  if (menu == nullptr) {
    console << cannot_open_menu;
    return false;
  }
  std::unique_ptr<output_file> renumbered = open_output(folder / renumbered_name, menu_path);
  if (renumbered == nullptr) {
    console << cannot_open_renumbered;
    return false;
  }
  std::unique_ptr<output_file> changes = open_output(folder / changes_name, menu_path);
  if (changes == nullptr) {
    console << cannot_open_changes;
    return false;
  }

  text_reader menu_text(*menu);
  text_writer renumbered_text(*renumbered);
  text_writer changes_text(*changes);
  write_change_list_heading(changes_text);
  header_renumberer renumberer(console);
  pass_result result = renumber_pass(menu_text, renumberer, renumbered_text, changes_text);

  // All three are closed whatever happened; the first failure is the one reported.
  const bool menu_closed = menu->close();
  const bool renumbered_closed = renumbered_text.flush() && renumbered->close();
  const bool changes_closed = changes_text.flush() && changes->close();
  if (result == pass_result::complete) {
    if (!menu_closed) {
      result = pass_result::read_failed;
    } else if (!renumbered_closed) {
      result = pass_result::renumbered_write_failed;
    } else if (!changes_closed) {
      result = pass_result::changes_write_failed;
    }
  }
  if (result != pass_result::complete) {
    console << failure_message(result);
    return false;
  }
  console << "Job done!\nNo of un-numbered groups = "
          << std::to_string(renumberer.unnumbered_count()) << "\n"
          << changes_named;
  return true;
}

}  // namespace

int renumber_run(const std::filesystem::path& folder, std::istream& input, std::ostream& console) {
  console << banner;
  const bool complete = renumber_files(folder, console);
  console << final_prompt << std::flush;
  input.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  return complete ? 0 : 1;
}

}  // namespace renumber
