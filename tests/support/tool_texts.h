// The file names and console texts that the tests expect of a run, written out as a user sees
// them, so that a change of the tool's own texts shows up as a failing test.
#pragma once

#include <string>

namespace renumber::testing {

inline constexpr const char* menu_name = "menu_1024_768.ini";
inline constexpr const char* renumbered_name = "menu_1024_768_ini.txt";
inline constexpr const char* changes_name = "menu_1024_768_changes.txt";

inline const std::string banner = "Vandrel renumber program for menu_1024_768.ini\n";
inline const std::string prompt = "Press 'Enter' (Carriage-return) to exit.";
inline const std::string heading = "List of changes to 'menu_1024_768.ini' file.\n\n";
inline const std::string stored_heading = "List of changes to 'menu_1024_768.ini' file.\r\n\r\n";
inline const std::string cannot_read_menu = "Cannot read file menu_1024_768.ini.\n";

// The summary after a complete pass that met `unnumbered` un-numbered groups.
inline std::string summary(int unnumbered) {
  return "Job done!\nNo of un-numbered groups = " + std::to_string(unnumbered) +
         "\nList of changes can be found in file 'menu_1024_768_changes.txt'\n";
}

}  // namespace renumber::testing
