// One run of the tool: banner, the pass over the menu file, summary, and the final prompt.
#pragma once

#include <filesystem>

#include "console.h"
#include "files.h"
#include "stored_text.h"

namespace renumber {

// Standard output and error as the files they may be, which must not change the run's files.
struct console_files {
  file_identity console = no_file;  // standard output
  file_identity errors = no_file;   // standard error
  // Where the refusal of a console that may be the menu file goes (standard error), if anywhere.
  console_output* errors_text = nullptr;
  // Looks at standard output again, once the banner has changed its size and last write; null
  // where `console` stays as it is.
  file_identity (*identify_console)() = nullptr;
};

// Renumbers the menu file in `folder` into the renumbered file and the change list, reporting on
// `console`, then prompts and waits on `input`; 0 after a complete pass reported in full, else 1.
int renumber_run(const std::filesystem::path& folder, console_input& input, console_output& console,
                 const console_files& files = {});

// The pass and the report over the three open files: the pass, their closes, the summary or what
// failed, the prompt; returns as renumber_run.
int pass_and_report(text_reader& menu, byte_sink& renumbered, byte_sink& changes,
                    console_input& input, console_output& console);

}  // namespace renumber
