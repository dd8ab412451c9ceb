// What the command line asks for, decided in the process: the usage, the version, the folder of
// a run, and the arguments that are ignored; and what the tool then writes and waits for. The
// table through the real executable is tests/argument_cases.cmake.
#include "renumber_arguments.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "memory_stream.h"
#include "temp_folder.h"
#include "tool_texts.h"

namespace renumber {
namespace {

namespace fs = std::filesystem;
using testing::memory_console;
using testing::memory_input;
using testing::temp_folder;
using testing::write_file;
using kind = argument_request::kind;

// A folder beside the run's with a menu file in it, and one without.
struct folders {
  temp_folder root;
  fs::path with_menu = root / "with menu";
  fs::path without_menu = root / "without menu";
  folders() {
    fs::create_directory(with_menu);
    fs::create_directory(without_menu);
    write_file(with_menu / testing::menu_name, "[AI3]\r\n");
  }
};

// One row: the arguments (WITH and WITHOUT stand for the two folders' paths), what they ask, and
// the folder a run is in ("." for the current one).
struct argument_case {
  const char* name;
  std::vector<std::string> arguments;
  kind what;
  std::string folder;
};

void PrintTo(const argument_case& c, std::ostream* os) { *os << c.name; }

// Names the menu file in capitals: on Windows that is its name, elsewhere another file's.
#ifdef _WIN32
const std::string capitals_folder = "WITH";
#else
const std::string capitals_folder = ".";
#endif

const argument_case argument_cases[] = {
    {"none", {}, kind::run, "."},
    {"help", {"--help"}, kind::usage, "."},
    {"short_help", {"-h"}, kind::usage, "."},
    {"windows_help", {"/?"}, kind::usage, "."},
    {"help_then_a_folder", {"--help", "WITH"}, kind::usage, "."},
    {"version", {"--version"}, kind::version, "."},
    {"folder", {"WITH"}, kind::run, "WITH"},
    {"folder_without_a_menu_file", {"WITHOUT"}, kind::run, "WITHOUT"},
    {"menu_file", {"WITH/menu_1024_768.ini"}, kind::run, "WITH"},
    {"missing_menu_file", {"WITHOUT/menu_1024_768.ini"}, kind::run, "WITHOUT"},
    {"menu_file_alone", {"menu_1024_768.ini"}, kind::run, "."},
    {"menu_file_in_capitals", {"WITH/MENU_1024_768.INI"}, kind::run, capitals_folder},
    {"folder_then_help", {"WITH", "--help"}, kind::run, "WITH"},
    {"other_option", {"--verbose"}, kind::run, "."},
    {"help_in_capitals", {"--HELP"}, kind::run, "."},
    {"help_second", {"anything", "--help"}, kind::run, "."},
    {"other_file", {"WITH/other.ini"}, kind::run, "."},
    {"missing_folder", {"WITH/missing"}, kind::run, "."},
    {"empty", {""}, kind::run, "."},
};

class read_arguments_test : public ::testing::TestWithParam<argument_case> {};

// Returns `text` with WITH and WITHOUT as the paths of the two folders.
fs::path in_folders(const std::string& text, const folders& f) {
  if (text.rfind("WITHOUT", 0) == 0) return f.without_menu.string() + text.substr(7);
  if (text.rfind("WITH", 0) == 0) return f.with_menu.string() + text.substr(4);
  return text;
}

TEST_P(read_arguments_test, asks_for_what_the_first_argument_names) {
  const argument_case& c = GetParam();
  const folders f;
  std::vector<fs::path> arguments;
  for (const std::string& argument : c.arguments) arguments.push_back(in_folders(argument, f));
  const argument_request request = read_arguments(arguments);
  EXPECT_EQ(request.what, c.what);
  if (c.what == kind::run) {
    EXPECT_TRUE(fs::equivalent(request.folder, in_folders(c.folder, f))) << request.folder;
  }
}

INSTANTIATE_TEST_SUITE_P(cases, read_arguments_test, ::testing::ValuesIn(argument_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The usage and the version are shown alone: no banner, no prompt, no wait, status 0.
TEST(renumber_with_arguments, shows_the_usage_and_the_version_alone) {
  for (const auto& [argument, shown] :
       {std::pair<const char*, std::string>{"--help", console_texts::usage},
        {"--version", "renumber 1.2.3+4.gabcdef0\n"}}) {
    memory_input input("\n");
    memory_console console;
    EXPECT_EQ(renumber_with_arguments({argument}, true, "1.2.3+4.gabcdef0", input, console, {}), 0)
        << argument;
    EXPECT_EQ(console.str(), shown);
    EXPECT_EQ(console.flushed_size, shown.size()) << argument;
    EXPECT_EQ(input.waits, 0) << argument;
  }
}

TEST(renumber_with_arguments, a_usage_that_cannot_be_shown_ends_with_status_1) {
  memory_input input;
  memory_console console;
  console.fails = true;
  EXPECT_EQ(renumber_with_arguments({"--help"}, true, "1.0.0", input, console, {}), 1);
  EXPECT_EQ(input.waits, 0);
}

// A folder is run in: its missing menu file gets the run's message, and the run waits.
TEST(renumber_with_arguments, runs_in_the_folder_named) {
  const folders f;
  memory_input input;
  memory_console console;
  EXPECT_EQ(renumber_with_arguments({f.without_menu}, true, "1.0.0", input, console, {}), 1);
  EXPECT_EQ(console.str(), testing::banner + testing::cannot_open_menu + testing::prompt);
  EXPECT_EQ(input.waits, 1);
  EXPECT_TRUE(fs::is_empty(f.without_menu));
}

// Arguments that could not be read for want of memory: nothing runs anywhere. A console that
// keeps its bytes may be the menu file and gets nothing; any other gets the message and waits.
TEST(renumber_with_arguments, arguments_without_memory_run_nothing) {
  {
    memory_input input;
    memory_console console;
    EXPECT_EQ(renumber_with_arguments({}, false, "1.0.0", input, console, {}), 1);
    EXPECT_EQ(console.str(), testing::banner + testing::out_of_memory + testing::prompt);
    EXPECT_EQ(input.waits, 1);
  }
  {
    memory_input input;
    memory_console console;
    console_files files;
    files.console = unknown_file;
    EXPECT_EQ(renumber_with_arguments({}, false, "1.0.0", input, console, files), 1);
    EXPECT_EQ(console.str(), "");
    EXPECT_EQ(input.waits, 0);
  }
}

}  // namespace
}  // namespace renumber
