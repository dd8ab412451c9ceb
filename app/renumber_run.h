// One run of the tool: banner, the pass over the menu file, summary, and the final prompt.
#pragma once

#include <filesystem>
#include <istream>
#include <ostream>

namespace renumber {

// Renumbers menu_1024_768.ini in `folder` into menu_1024_768_ini.txt and writes the change list
// menu_1024_768_changes.txt beside it, reporting on `console`; then prompts and waits for a line
// (or the end) on `input`. Returns 0 after a complete pass, 1 after any failure.
int renumber_run(const std::filesystem::path& folder, std::istream& input, std::ostream& console);

}  // namespace renumber
