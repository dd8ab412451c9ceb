// The tool's command line: the asks for its usage and version answered at once, without a file
// opened or a wait; a folder, or the menu file's path as a drop on the program gives it, for the
// run; anything else ignored, as the run has always ignored its arguments.
#include "renumber_arguments.h"

#include <new>

#include "command_line.h"
#include "console_texts.h"

namespace renumber {
namespace {

// Writes `text` to `console`; 0 if it was shown, else 1.
int answer(console_output& console, std::string_view text) {
  console.write(text);
  return console.flush() ? 0 : 1;
}

// Arguments that could not be read for want of memory: nothing is known of where to run, so
// nothing runs. A console that keeps its bytes may be the menu file, and gets nothing; any other
// gets the banner, the message and the prompt, and the run waits as every run does. Returns 1.
int report_arguments_unread(console_input& input, console_output& console,
                            const console_files& files) {
  if (files.console.keeps_its_bytes()) return 1;
  console.write(console_texts::banner);
  console.write(console_texts::out_of_memory);
  console.write(console_texts::final_prompt);
  console.flush();
  input.wait_for_line();
  return 1;
}

}  // namespace

argument_request read_arguments(const std::vector<std::filesystem::path>& arguments) {
  argument_request request;
  if (arguments.empty()) return request;
  const std::filesystem::path& first = arguments.front();
  if (first == "--help" || first == "-h" || first == "/?") {
    request.what = argument_request::kind::usage;
  } else if (first == "--version") {
    request.what = argument_request::kind::version;
  } else if (is_folder(first)) {
    request.folder = first;
  } else if (is_file_name(first.filename(), console_texts::menu_name)) {
    // A missing file there gets the run's own message for a menu file that cannot be opened.
    request.folder = first.has_parent_path() ? first.parent_path() : ".";
  }
  return request;
}

int renumber_with_arguments(const std::vector<std::filesystem::path>& arguments, bool read,
                            std::string_view version, console_input& input, console_output& console,
                            const console_files& files) {
  argument_request request;
  try {
    if (read) request = read_arguments(arguments);
  } catch (const std::bad_alloc&) {
    read = false;
  }
  if (!read) return report_arguments_unread(input, console, files);
  switch (request.what) {
    case argument_request::kind::usage:
      return answer(console, console_texts::usage);
    case argument_request::kind::version:
      console.write(console_texts::version_label);
      console.write(version);
      return answer(console, "\n");
    case argument_request::kind::run:
      break;
  }
  return renumber_run(request.folder, input, console, files);
}

}  // namespace renumber
