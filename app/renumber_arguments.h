// What the tool's command line asks for, and the tool as it asks: its usage text, its version,
// or the run in the current folder or in the one the first argument names.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "console.h"
#include "renumber_run.h"

namespace renumber {

// What the first argument asks for.
struct argument_request {
  enum class kind { run, usage, version };
  kind what = kind::run;
  // Where a run looks for the menu file and writes its outputs.
  std::filesystem::path folder = ".";
};

// Returns what `arguments` (the command line after the program's name) ask for: the usage for
// `--help`, `-h` or `/?`, the version for `--version`, the run in a folder that is an existing
// folder or the folder of a path whose last part is the menu file's name, else the run in the
// current folder (any other argument is ignored); may throw std::bad_alloc.
argument_request read_arguments(const std::vector<std::filesystem::path>& arguments);

// Does what `arguments` ask, `read` false where they could not be read for want of memory: shows
// the usage or `version` on `console`, status 0 (1 if it cannot be shown), or runs as
// renumber_run does in the folder asked for and returns its status.
int renumber_with_arguments(const std::vector<std::filesystem::path>& arguments, bool read,
                            std::string_view version, console_input& input, console_output& console,
                            const console_files& files);

}  // namespace renumber
