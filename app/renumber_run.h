// One run of the tool: banner, the pass over the menu file, summary, and the final prompt.
#pragma once

#include <filesystem>

#include "byte_stream.h"
#include "console_stream.h"
#include "file_stream.h"

namespace renumber {

// Standard output and standard error as the files they may be: a console sent into one of the
// run's files must not change the menu file, nor take an output's place.
struct console_files {
  file_identity console = no_file;  // standard output
  file_identity errors = no_file;   // standard error
  // Where the refusal of a console that may be the menu file goes (standard error), if anywhere.
  console_output* errors_text = nullptr;
};

// Renumbers menu_1024_768.ini in `folder` into menu_1024_768_ini.txt and writes the change list
// menu_1024_768_changes.txt beside it, reporting on `console`; then prompts and waits for a line
// (or the end) on `input`. Returns 0 after a complete pass reported in full, 1 after any failure,
// a console that could not be written included. A console that may be the menu file gets
// nothing: the refusal goes to `files.errors_text`, and the run ends with 1 at once.
int renumber_run(const std::filesystem::path& folder, console_input& input, console_output& console,
                 const console_files& files = {});

// The run from the point where its three files are open (the banner already shown): the change
// list's heading, the pass, the closing of `menu`, `renumbered` and `changes` in that order, the
// failure messages or the summary, and the final prompt and wait. Returns as renumber_run does.
int renumber_streams(byte_source& menu, byte_sink& renumbered, byte_sink& changes,
                     console_input& input, console_output& console);

}  // namespace renumber
