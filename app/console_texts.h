// The names of the run's three files and every text the tool prints on the console: the banner,
// the messages of a failure, the summary and the final prompt, the usage and the version; and
// the ones it prints on standard error instead, when standard output may be the menu file. Each
// is defined here once; the tool prints them from here, and the tests expect them from here.
// (The renumberer's two warnings are its own, in header_renumberer.h; the change list's words are
// in renumber_pass.h.)
#pragma once

namespace renumber::console_texts {

inline constexpr const char* menu_name = "menu_1024_768.ini";
inline constexpr const char* renumbered_name = "menu_1024_768_ini.txt";
inline constexpr const char* changes_name = "menu_1024_768_changes.txt";

inline constexpr const char* banner = "Vandrel renumber program for menu_1024_768.ini\n";

inline constexpr const char* cannot_open_menu =
    "Cannot open file menu_1024_768.ini. Ensure it is in same folder as this program, and is not "
    "open elsewhere.\n";
inline constexpr const char* cannot_open_renumbered =
    "Cannot open renumbered file menu_1024_768_ini.txt. Is it open already somewhere?\n";
inline constexpr const char* cannot_open_changes =
    "Cannot open changes file menu_1024_768_changes.txt. Is it open already somewhere?\n";
inline constexpr const char* cannot_read_menu = "Cannot read file menu_1024_768.ini.\n";
inline constexpr const char* out_of_memory = "Not enough memory to renumber menu_1024_768.ini.\n";
inline constexpr const char* menu_is_utf16 =
    "File menu_1024_768.ini is stored as UTF-16 (Unicode), which this program cannot read. Save "
    "it as ANSI or UTF-8, then run the program again.\n";
inline constexpr const char* cannot_write_renumbered =
    "Cannot write renumbered file menu_1024_768_ini.txt. Is the disk full?\n";
inline constexpr const char* cannot_write_changes =
    "Cannot write changes file menu_1024_768_changes.txt. Is the disk full?\n";
// The menu file changed while it was read (rewritten, emptied, appended to): both outputs may mix
// its two versions.
inline constexpr const char* menu_changed =
    "File menu_1024_768.ini changed while it was being read. Run the program again.\n";
inline constexpr const char* renumbered_untrusted =
    "Renumbered file menu_1024_768_ini.txt cannot be trusted.\n";
inline constexpr const char* changes_untrusted =
    "Changes file menu_1024_768_changes.txt cannot be trusted.\n";
// An output that did not get its whole text, because the pass stopped before the end of the menu.
inline constexpr const char* renumbered_incomplete =
    "Renumbered file menu_1024_768_ini.txt is incomplete.\n";
inline constexpr const char* changes_incomplete =
    "Changes file menu_1024_768_changes.txt is incomplete.\n";

// The summary after a complete pass: `job_done`, `unnumbered_count_label` with the count of
// un-numbered groups and a line end, then `changes_named`.
inline constexpr const char* job_done = "Job done!\n";
inline constexpr const char* unnumbered_count_label = "No of un-numbered groups = ";
inline constexpr const char* changes_named =
    "List of changes can be found in file 'menu_1024_768_changes.txt'\n";

// The last text of every run; it has no line end, so that the wait follows it on its line.
inline constexpr const char* final_prompt = "Press 'Enter' (Carriage-return) to exit.";

// What `--help` (or `-h`, `/?`) shows, and what `--version` shows before the version: both on
// standard output, alone, without the banner or the prompt.
inline constexpr const char* usage =
    "Usage: renumber [FOLDER | PATH/menu_1024_768.ini]\n"
    "       renumber --help | -h | /?\n"
    "       renumber --version\n"
    "\n"
    "Renumbers the I-group headers of menu_1024_768.ini ([PanelI7] and the like):\n"
    "1, 2, 3 and on within each family, in file order. The menu file is only read.\n"
    "Beside it the program writes menu_1024_768_ini.txt, the renumbered copy, and\n"
    "menu_1024_768_changes.txt, the change list, replacing earlier ones, then waits\n"
    "for Enter.\n"
    "\n"
    "The files are in FOLDER, or in the folder of the menu file named (a file\n"
    "dropped on the program names it so), else in the current folder. Other\n"
    "arguments are ignored.\n"
    "\n"
    "Exit status: 0 after a complete run, 1 after a failure.\n"
    "More in README.txt beside renumber.exe (the Windows zip), or in README.md with\n"
    "the sources.\n";
inline constexpr const char* version_label = "renumber ";

// The texts for standard error, not the console: standard output is the menu file, or a file that
// cannot be told apart from it, so the run writes nothing to it and ends at once, without the
// prompt.
inline constexpr const char* standard_output_is_menu =
    "Standard output is menu_1024_768.ini itself: nothing was written to it. Send the console "
    "text to another file.\n";
inline constexpr const char* standard_output_is_unknown_file =
    "Standard output is a file that cannot be told apart from menu_1024_768.ini: nothing was "
    "written to it. Send the console text to another file.\n";

}  // namespace renumber::console_texts
