// The command line as the system gives it, and how the system compares file names: the
// platform's part of reading the tool's arguments (app/command_line.h decides what they ask).
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

namespace renumber {

// Reads the arguments after the program's name into `arguments`, each as the system holds it
// (Windows: the wide command line, so that any folder name comes through; POSIX: `argv`);
// false, with `arguments` empty, where memory runs out.
bool read_command_line(int argc, char** argv, std::vector<std::filesystem::path>& arguments);

// True if `path` leads to a folder (through links, as an open does).
bool is_folder(const std::filesystem::path& path);

// True if `name` is the file name `expected` as this system's file names compare: byte for byte
// on POSIX, upper and lower case alike on Windows.
bool is_file_name(const std::filesystem::path& name, std::string_view expected);

}  // namespace renumber
