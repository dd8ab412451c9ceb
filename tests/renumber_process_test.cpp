// The real executable in hostile surroundings (Linux): closed standard descriptors, a console
// whose reader has gone or whose disk is full, a file-size limit, too little memory, and names
// that are FIFOs. Each run happens in a child with its own working folder; the files it leaves,
// its exit status and its standard error are checked.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "byte_compare.h"
#include "temp_folder.h"
#include "tool_texts.h"

namespace renumber {
namespace {

namespace fs = std::filesystem;
using testing::temp_folder;
using testing::write_file;
using namespace testing;  // the file names and console texts

// The menu file most cases use, and what the run makes of it.
const std::string small_menu = "[General]\r\n[AI3]\r\nKey=1\r\n";
const std::string small_renumbered = as_written("[General]\n[AI1]\nKey=1\n");
const std::string small_changes = as_written(heading + change_record("[AI3]\n", "[AI1]\n"));
const std::string small_summary = summary(1);
// The console text of a complete run on small_menu.
const std::string small_console = banner + not_an_i_group("[General]\n") + small_summary + prompt;

struct child_result {
  bool exited = false;  // otherwise killed by a signal, or hung and killed by the test
  int status = -1;      // the exit status, or the signal
  bool hung = false;
  std::string console;     // standard output, when it went to the console file
  std::string errors;      // standard error
  double cpu_seconds = 0;  // user and system time of the whole run
};

// What a case does in the child before the tool starts: the descriptors 0, 1 and 2 are already
// set (standard input from /dev/null, output and error to files), the folder is current.
using child_setup = std::function<void()>;

// Settings added to the tool's environment, each "NAME=value".
using environment_settings = std::vector<std::string>;

// Starts the tool in `work`, after `setup` in the child, with `settings` added to its environment;
// returns its process id.
pid_t start_tool(const fs::path& work, const fs::path& logs, const child_setup& setup = {},
                 const environment_settings& settings = {}) {
  const std::string console_path = logs / "console.txt";
  const std::string errors_path = logs / "errors.txt";
  std::vector<char*> environment;
  for (char** setting = environ; *setting != nullptr; ++setting) environment.push_back(*setting);
  for (const std::string& setting : settings)
    environment.push_back(const_cast<char*>(setting.c_str()));
  environment.push_back(nullptr);
  char* const arguments[] = {const_cast<char*>(RENUMBER_TOOL), nullptr};
  const pid_t pid = fork();
  if (pid == 0) {
    // Only async-signal-safe calls until the exec, apart from the case's own setup.
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(console_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int err = open(errors_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
        chdir(work.c_str()) != 0) {
      _exit(120);
    }
    close(in);
    close(out);
    close(err);
    signal(SIGPIPE, SIG_DFL);
    signal(SIGXFSZ, SIG_DFL);
    if (setup) setup();
    execve(RENUMBER_TOOL, arguments, environment.data());
    _exit(121);
  }
  return pid;
}

// Waits for the tool started by start_tool, giving up on it after a generous time.
child_result finish_tool(pid_t pid, const fs::path& logs) {
  child_result result;
  if (pid < 0) return result;
  int status = 0;
  rusage usage{};
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (wait4(pid, &status, WNOHANG, &usage) == 0) {
    if (std::chrono::steady_clock::now() > give_up) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      result.hung = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  result.exited = WIFEXITED(status);
  result.status = result.exited ? WEXITSTATUS(status) : WTERMSIG(status);
  const auto seconds = [](const timeval& time) { return time.tv_sec + time.tv_usec / 1e6; };
  result.cpu_seconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  result.console = read_file(logs / "console.txt");
  result.errors = read_file(logs / "errors.txt");
  return result;
}

// Runs the tool in `work`, after `setup` in the child, with `settings` added to its environment.
child_result run_tool(const fs::path& work, const fs::path& logs, const child_setup& setup = {},
                      const environment_settings& settings = {}) {
  return finish_tool(start_tool(work, logs, setup, settings), logs);
}

// A run folder `work` with the menu file in it, and a folder for the console and error texts.
struct run_folders {
  temp_folder root;
  fs::path work = root / "work";
  fs::path logs = root / "logs";
  run_folders() {
    fs::create_directory(work);
    fs::create_directory(logs);
  }
};

// Puts the file `name` (of the run folder, where it is relative) on the descriptor `target`, opened
// with `flags`; in the child, before the exec.
void open_onto(const char* name, int flags, int target) {
  const int file = open(name, flags, 0666);
  if (file < 0 || dup2(file, target) < 0) _exit(122);
  close(file);
}

// Both outputs of a run on small_menu in `work`, complete.
void expect_small_outputs_complete(const fs::path& work) {
  EXPECT_TRUE(file_holds(work / renumbered_name, small_renumbered));
  EXPECT_TRUE(file_holds(work / changes_name, small_changes));
}

// The menu file small_menu in `work`, as it was, and both outputs complete.
void expect_small_outputs(const fs::path& work) {
  EXPECT_TRUE(file_holds(work / menu_name, small_menu));
  expect_small_outputs_complete(work);
}

// A run on small_menu that ended as usual: exit status 0, the whole report on the console, and
// nothing on standard error.
void expect_complete_small_report(const child_result& r) {
  EXPECT_TRUE(r.exited) << "killed by signal " << r.status;
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(same_bytes(r.console, small_console));
  EXPECT_TRUE(same_bytes(r.errors, ""));
}

// A run on small_menu in `work` that went as usual: the whole report, the menu file as it was,
// and both outputs complete.
void expect_complete_small_run(const child_result& r, const fs::path& work) {
  expect_complete_small_report(r);
  expect_small_outputs(work);
}

// Reads what `pipe_end` brings until it ends, `wanted` bytes have come, or `give_up`, at most
// `chunk` bytes a read with a pause of `pause` after each, as a slow console would.
std::string read_from_pipe(int pipe_end, std::size_t wanted,
                           std::chrono::steady_clock::time_point give_up, std::size_t chunk = 4096,
                           std::chrono::milliseconds pause = std::chrono::milliseconds(0)) {
  std::string shown;
  std::string bytes(chunk, '\0');
  while (shown.size() < wanted && std::chrono::steady_clock::now() < give_up) {
    pollfd readable{pipe_end, POLLIN, 0};
    if (poll(&readable, 1, 100) <= 0) continue;
    const ssize_t count = read(pipe_end, bytes.data(), chunk);
    if (count <= 0) break;
    shown.append(bytes.data(), static_cast<std::size_t>(count));
    std::this_thread::sleep_for(pause);
  }
  return shown;
}

// As `wanted`: all that comes until the pipe ends or the time is up.
constexpr std::size_t whole_text = static_cast<std::size_t>(-1);

TEST(renumber_process, runs_normally_on_a_plain_console) {
  run_folders f;
  write_file(f.work / menu_name, small_menu);
  const child_result r = run_tool(f.work, f.logs);
  expect_complete_small_run(r, f.work);
}

// Enough warnings to fill the console's buffer many times over.
std::string menu_with_many_warnings(std::string* renumbered) {
  std::string menu;
  std::string renumbered_as_read;
  for (int i = 0; i < 20000; ++i) {
    menu += "[General]\r\nKey=1\r\n";
    renumbered_as_read += "[General]\nKey=1\n";
  }
  *renumbered = as_written(renumbered_as_read + "[AI1]\n");
  menu += "[AI7]\r\n";
  return menu;
}

// The console is a pipe here, as a terminal would be: all the text, the prompt last, must have
// reached it while the tool still waits for its line.
TEST(renumber_process, the_prompt_reaches_the_console_before_the_wait) {
  run_folders f;
  write_file(f.work / menu_name, small_menu);
  int input[2];
  int output[2];
  ASSERT_EQ(pipe(input), 0);
  ASSERT_EQ(pipe(output), 0);
  const pid_t pid = start_tool(f.work, f.logs, [input, output] {
    dup2(input[0], 0);
    dup2(output[1], 1);
    for (const int end : {input[0], input[1], output[0], output[1]}) close(end);
  });
  close(input[0]);
  close(output[1]);
  const std::string shown = read_from_pipe(
      output[0], small_console.size(), std::chrono::steady_clock::now() + std::chrono::seconds(20));
  EXPECT_TRUE(same_bytes(shown, small_console));
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the tool did not wait";
  EXPECT_EQ(write(input[1], "\n", 1), 1);
  close(input[1]);
  const child_result r = finish_tool(pid, f.logs);
  close(output[0]);
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(same_bytes(r.errors, ""));
  expect_small_outputs(f.work);
}

// With standard input and output closed, the files the tool opens must not take their places:
// the console text (more than any buffer holds) would land in them.
void expect_many_warnings_outputs(const fs::path& work, const std::string& menu,
                                  const std::string& renumbered) {
  EXPECT_TRUE(file_holds(work / menu_name, menu));
  EXPECT_TRUE(file_holds(work / renumbered_name, renumbered));
  EXPECT_TRUE(
      file_holds(work / changes_name, as_written(heading + change_record("[AI7]\n", "[AI1]\n"))));
}

// Surroundings of the console that must never stop or spoil the files: the tool runs on a menu
// whose warnings are more than any buffer holds, over a good renumbered file from before.
struct console_case {
  const char* name;
  void (*setup)();  // in the child, before the exec: only async-signal-safe calls
  int status;       // 1 where the console could not be written
};

void PrintTo(const console_case& c, std::ostream* os) { *os << c.name; }

const console_case console_cases[] = {
    // The files the tool opens must not take the places of closed standard descriptors.
    {"closed_standard_input_and_output_do_not_become_files",
     [] {
       close(0);
       close(1);
     },
     0},
    {"all_three_standard_descriptors_closed",
     [] {
       close(0);
       close(1);
       close(2);
     },
     0},
    {"a_console_whose_reader_has_gone_does_not_stop_the_files",
     [] {
       int pipe_ends[2];
       if (pipe(pipe_ends) != 0) _exit(122);
       close(pipe_ends[0]);  // the reader is gone before the tool writes anything
       dup2(pipe_ends[1], 1);
       close(pipe_ends[1]);
     },
     1},
    {"a_full_disk_under_the_console_does_not_stop_the_files",
     [] {
       const int full = open("/dev/full", O_WRONLY);
       dup2(full, 1);
       close(full);
     },
     1},
};

class console_surroundings_test : public ::testing::TestWithParam<console_case> {};

TEST_P(console_surroundings_test, leave_the_files_right) {
  const console_case& c = GetParam();
  run_folders f;
  std::string renumbered;
  const std::string menu = menu_with_many_warnings(&renumbered);
  write_file(f.work / menu_name, menu);
  write_file(f.work / renumbered_name, "a previous good file");
  const child_result r = run_tool(f.work, f.logs, c.setup);
  EXPECT_FALSE(r.hung);
  EXPECT_TRUE(r.exited) << "killed by signal " << r.status;
  EXPECT_EQ(r.status, c.status);
  EXPECT_TRUE(same_bytes(r.errors, ""));
  expect_many_warnings_outputs(f.work, menu, renumbered);
}

INSTANTIATE_TEST_SUITE_P(cases, console_surroundings_test, ::testing::ValuesIn(console_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(renumber_process, a_console_text_shorter_than_the_buffer_on_a_full_disk_still_fails) {
  run_folders f;
  write_file(f.work / menu_name, small_menu);
  const child_result r = run_tool(f.work, f.logs, [] {
    const int full = open("/dev/full", O_WRONLY);
    dup2(full, 1);
    close(full);
  });
  EXPECT_TRUE(r.exited) << "killed by signal " << r.status;
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(same_bytes(r.errors, ""));
  expect_small_outputs(f.work);
}

TEST(renumber_process, a_file_size_limit_gives_the_write_message) {
  run_folders f;
  std::string menu;
  for (int i = 0; i < 40000; ++i) menu += "Key=some setting of the menu\r\n";
  write_file(f.work / menu_name, menu);
  const child_result r = run_tool(f.work, f.logs, [] {
    const rlimit limit{100 * 1024, 100 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
  });
  EXPECT_TRUE(r.exited) << "killed by signal " << r.status;
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(same_bytes(r.console, banner + cannot_write_renumbered + prompt));
  EXPECT_TRUE(same_bytes(r.errors, ""));
  EXPECT_TRUE(file_holds(f.work / menu_name, menu));
}

// The bulk copy of a line whose line end is a lone LF takes time in proportion to the line's
// length: 16 MB take a small part of a second. The run is given up on after 20 s, and its
// processor time is bounded at 10 s, so generously that only a copy whose time grows with the
// square of the line's length misses it (a hang detector, not a benchmark).
TEST(renumber_process, a_long_line_with_a_lone_line_feed_is_copied_in_linear_time) {
  run_folders f;
  const std::string long_line = "Key=" + std::string(16 * 1000 * 1000, 'x');
  const std::string menu = "[AI5]\n" + long_line + "\n[AI5]\n";
  write_file(f.work / menu_name, menu);
  const child_result r = run_tool(f.work, f.logs);
  EXPECT_FALSE(r.hung) << "the copy did not end within 20 s";
  EXPECT_LT(r.cpu_seconds, 10);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(same_bytes(r.console, banner + summary(0) + prompt));
  EXPECT_TRUE(
      file_holds(f.work / renumbered_name, as_written("[AI1]\n" + long_line + "\n[AI2]\n")));
}

#if defined(__SANITIZE_ADDRESS__)
#define RENUMBER_UNDER_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RENUMBER_UNDER_ADDRESS_SANITIZER 1
#endif
#endif

// Too little memory for the menu file: one header line longer than the memory there is, or too
// many families. The pass stops there, and both outputs, which have only part of their text, are
// named; the menu file is as it was.
struct memory_limit_case {
  const char* name;
  std::string (*menu)();
  rlim_t limit;  // bytes of address space
};

void PrintTo(const memory_limit_case& c, std::ostream* os) { *os << c.name; }

const memory_limit_case memory_limit_cases[] = {
    {"a_long_header", [] { return "[AI5]" + std::string(100 * 1000 * 1000, 'x') + "\r\n"; },
     150 * 1000 * 1000},
    {"many_families",
     [] {
       std::string menu;
       for (int i = 0; i < 300000; ++i) menu += "[Family" + std::to_string(i) + "I5]\r\nKey=1\r\n";
       return menu;
     },
     16 * 1024 * 1024},
    // The first lines are read and written; then a line longer than the memory there is.
    {"a_long_line_after_the_first_lines",
     [] {
       std::string menu;
       for (int i = 0; i < 1000; ++i) menu += "[AI5]\r\nKey=1\r\n";
       return menu + "Key=" + std::string(120 * 1000 * 1000, 'x') + "\r\n[AI5]\r\n";
     },
     100 * 1000 * 1000},
};

class memory_limit_test : public ::testing::TestWithParam<memory_limit_case> {};

TEST_P(memory_limit_test, names_both_outputs_incomplete) {
#ifdef RENUMBER_UNDER_ADDRESS_SANITIZER
  GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#endif
  const memory_limit_case& c = GetParam();
  run_folders f;
  const std::string menu = c.menu();
  write_file(f.work / menu_name, menu);
  const rlim_t limit = c.limit;
  const child_result r = run_tool(f.work, f.logs, [limit] {
    const rlimit address_space{limit, limit};
    setrlimit(RLIMIT_AS, &address_space);
  });
  EXPECT_TRUE(r.exited) << "killed by signal " << r.status;
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(same_bytes(
      r.console, banner + out_of_memory + renumbered_incomplete + changes_incomplete + prompt));
  EXPECT_TRUE(same_bytes(r.errors, ""));
  EXPECT_TRUE(file_holds(f.work / menu_name, menu));
  EXPECT_LT(fs::file_size(f.work / renumbered_name), menu.size());
}

INSTANTIATE_TEST_SUITE_P(cases, memory_limit_test, ::testing::ValuesIn(memory_limit_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The first lines are read before either output is opened: a first line longer than the memory
// there is leaves both outputs as they were.
TEST(renumber_process, a_first_line_too_long_for_the_memory_leaves_both_outputs_as_they_were) {
#ifdef RENUMBER_UNDER_ADDRESS_SANITIZER
  GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#endif
  run_folders f;
  const std::string menu = "[AI5]" + std::string(120 * 1000 * 1000, 'x') + "\r\n[BI1]\r\n";
  write_file(f.work / menu_name, menu);
  write_file(f.work / renumbered_name, "a renumbered file from before");
  write_file(f.work / changes_name, "a change list from before");
  const child_result r = run_tool(f.work, f.logs, [] {
    const rlimit address_space{100 * 1000 * 1000, 100 * 1000 * 1000};
    setrlimit(RLIMIT_AS, &address_space);
  });
  EXPECT_TRUE(r.exited) << "killed by signal " << r.status;
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(same_bytes(r.console, banner + out_of_memory + prompt));
  EXPECT_TRUE(file_holds(f.work / renumbered_name, "a renumbered file from before"));
  EXPECT_TRUE(file_holds(f.work / changes_name, "a change list from before"));
}

// The least address space the tool is stated to need, and more: at every limit from there on, the
// run either completes or reports what failed, names each output it left incomplete, and ends
// with the prompt; never a signal, never a file emptied without a word.
TEST(renumber_process, small_address_spaces_end_with_a_message_and_the_prompt) {
#ifdef RENUMBER_UNDER_ADDRESS_SANITIZER
  GTEST_SKIP() << "the address sanitizer needs more address space than the limits leave";
#endif
  std::string menu;
  std::string renumbered;
  for (int i = 0; i < 20000; ++i) {
    menu += "[Family" + std::to_string(i) + "I5]\r\nKey=1\r\n";
    renumbered += "[Family" + std::to_string(i) + "I1]\r\nKey=1\r\n";
  }
  const std::string older = "a renumbered file from before";
  int completed = 0;
  for (rlim_t kib = 3584; kib <= 12 * 1024; kib += 128) {
    SCOPED_TRACE(std::to_string(kib) + " KiB of address space");
    run_folders f;
    write_file(f.work / menu_name, menu);
    write_file(f.work / renumbered_name, older);
    const child_result r = run_tool(f.work, f.logs, [kib] {
      const rlimit limit{kib * 1024, kib * 1024};
      setrlimit(RLIMIT_AS, &limit);
    });
    ASSERT_TRUE(r.exited) << "killed by signal " << r.status;
    EXPECT_TRUE(file_holds(f.work / menu_name, menu));
    EXPECT_EQ(r.console.rfind(prompt), r.console.size() - prompt.size()) << r.console;
    if (r.status == 0) {
      ++completed;
      continue;
    }
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.console.rfind(banner, 0), 0u) << r.console;
    if (r.console.find(renumbered_incomplete) == std::string::npos &&
        r.console.find(cannot_write_renumbered) == std::string::npos) {
      const std::string left = read_file(f.work / renumbered_name);
      EXPECT_TRUE(left == older || left == renumbered) << left.size() << " bytes left";
    }
  }
  EXPECT_GT(completed, 0) << "no limit was large enough for the run";
}

// A file system that reports a write error only when the data goes to the disk (a full backing
// store under a loop device or a thin-provisioned disk), or only at the close (a network file
// system): the tool loads a library that fails that call on one file. That file gets its
// message, and the run fails; the other files are as they must be.
struct late_failure_case {
  const char* name;
  const char* setting;  // the failing call, and on which file
  std::string message;
  bool renumbered_complete;
  bool changes_complete;
};

void PrintTo(const late_failure_case& c, std::ostream* os) { *os << c.name; }

const late_failure_case late_failure_cases[] = {
    {"renumbered_file_not_stored_on_the_disk", "RENUMBER_FAIL_FDATASYNC=menu_1024_768_ini.txt",
     cannot_write_renumbered, false, true},
    {"change_list_not_stored_on_the_disk", "RENUMBER_FAIL_FDATASYNC=menu_1024_768_changes.txt",
     cannot_write_changes, true, false},
    {"change_list_on_a_file_system_made_read_only",
     "RENUMBER_READ_ONLY_FDATASYNC=menu_1024_768_changes.txt", cannot_write_changes, true, false},
    {"renumbered_file_close_fails", "RENUMBER_FAIL_CLOSE=menu_1024_768_ini.txt",
     cannot_write_renumbered, false, true},
    {"change_list_close_fails", "RENUMBER_FAIL_CLOSE=menu_1024_768_changes.txt",
     cannot_write_changes, true, false},
    {"menu_file_close_fails", "RENUMBER_FAIL_CLOSE=menu_1024_768.ini", cannot_read_menu, true,
     true},
};

class late_failure_test : public ::testing::TestWithParam<late_failure_case> {};

environment_settings with_failing_call(const char* setting) {
  // The sanitizers' runtime wants to be loaded first; the library has no part in what it checks.
  return {std::string("LD_PRELOAD=") + RENUMBER_FAILING_CALLS_SHIM, setting,
          "ASAN_OPTIONS=verify_asan_link_order=0"};
}

// The files of the run folder `work` that process `pid` holds open.
std::vector<std::string> run_files_open(pid_t pid, const fs::path& work) {
  std::vector<std::string> open_files;
  const std::string folder = fs::canonical(work).string() + "/";
  std::error_code error;
  for (const fs::directory_entry& entry :
       fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    const std::string target = fs::read_symlink(entry.path(), error).string();
    if (!error && target.rfind(folder, 0) == 0) open_files.push_back(target.substr(folder.size()));
  }
  return open_files;
}

// Waits until the console file `console` ends with the prompt, for at most ten seconds.
bool wait_for_prompt(const fs::path& console) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < give_up) {
    std::error_code error;
    const std::string shown = fs::exists(console, error) ? read_file(console) : std::string();
    if (shown.size() >= prompt.size() &&
        shown.compare(shown.size() - prompt.size(), prompt.size(), prompt) == 0) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

TEST_P(late_failure_test, gives_that_files_message) {
  const late_failure_case& c = GetParam();
  run_folders f;
  write_file(f.work / menu_name, small_menu);
  // Standard input stays open until the test has looked at the tool waiting at its prompt: every
  // file is closed by then, whichever call failed.
  int input[2];
  ASSERT_EQ(pipe(input), 0);
  const pid_t pid = start_tool(
      f.work, f.logs,
      [input] {
        dup2(input[0], 0);
        close(input[0]);
        close(input[1]);
      },
      with_failing_call(c.setting));
  close(input[0]);
  EXPECT_TRUE(wait_for_prompt(f.logs / "console.txt"));
  EXPECT_EQ(run_files_open(pid, f.work), std::vector<std::string>{});
  EXPECT_EQ(write(input[1], "\n", 1), 1);
  close(input[1]);
  const child_result r = finish_tool(pid, f.logs);
  EXPECT_TRUE(r.exited) << "killed by signal " << r.status;
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(same_bytes(r.console, banner + not_an_i_group("[General]\n") + c.message + prompt));
  EXPECT_TRUE(same_bytes(r.errors, ""));
  EXPECT_TRUE(file_holds(f.work / menu_name, small_menu));
  if (c.renumbered_complete) {
    EXPECT_TRUE(file_holds(f.work / renumbered_name, small_renumbered));
  }
  if (c.changes_complete) {
    EXPECT_TRUE(file_holds(f.work / changes_name, small_changes));
  }
}

INSTANTIATE_TEST_SUITE_P(cases, late_failure_test, ::testing::ValuesIn(late_failure_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// An output that cannot be emptied (ftruncate fails) after both are open, over the results of an
// earlier run: the renumbered file, emptied first, leaves both as they were; the change list,
// emptied second, has its message, and the renumbered file, emptied already, is named.
struct emptying_failure_case {
  const char* name;
  const char* setting;
  std::string console;
  std::string renumbered;
};

void PrintTo(const emptying_failure_case& c, std::ostream* os) { *os << c.name; }

const std::string earlier_renumbered = "earlier renumbered\r\n";
const std::string earlier_changes = "earlier changes\r\n";

const emptying_failure_case emptying_failure_cases[] = {
    {"renumbered_file", "RENUMBER_FAIL_FTRUNCATE=menu_1024_768_ini.txt",
     banner + cannot_open_renumbered + prompt, earlier_renumbered},
    {"change_list", "RENUMBER_FAIL_FTRUNCATE=menu_1024_768_changes.txt",
     banner + cannot_open_changes + renumbered_incomplete + prompt, ""},
};

class emptying_failure_test : public ::testing::TestWithParam<emptying_failure_case> {};

TEST_P(emptying_failure_test, names_every_output_it_emptied) {
  const emptying_failure_case& c = GetParam();
  run_folders f;
  write_file(f.work / menu_name, small_menu);
  write_file(f.work / renumbered_name, earlier_renumbered);
  write_file(f.work / changes_name, earlier_changes);
  const child_result r = run_tool(f.work, f.logs, {}, with_failing_call(c.setting));
  EXPECT_TRUE(r.exited) << "killed by signal " << r.status;
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(same_bytes(r.console, c.console));
  EXPECT_TRUE(same_bytes(r.errors, ""));
  EXPECT_TRUE(file_holds(f.work / menu_name, small_menu));
  EXPECT_TRUE(file_holds(f.work / renumbered_name, c.renumbered));
  EXPECT_TRUE(file_holds(f.work / changes_name, earlier_changes));
}

INSTANTIATE_TEST_SUITE_P(cases, emptying_failure_test, ::testing::ValuesIn(emptying_failure_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The library itself changes nothing while it fails no call on the run's files.
TEST(renumber_process, runs_normally_with_the_failing_calls_library_aimed_elsewhere) {
  run_folders f;
  write_file(f.work / menu_name, small_menu);
  const child_result r =
      run_tool(f.work, f.logs, {}, with_failing_call("RENUMBER_FAIL_FDATASYNC=another_file.txt"));
  expect_complete_small_run(r, f.work);
}

// A file system that has no fdatasync() (EINVAL) has nothing to flush: no failure.
TEST(renumber_process, an_output_on_a_file_system_without_fdatasync_is_no_failure) {
  for (const char* output : {renumbered_name, changes_name}) {
    SCOPED_TRACE(output);
    run_folders f;
    write_file(f.work / menu_name, small_menu);
    const std::string setting = std::string("RENUMBER_EINVAL_FDATASYNC=") + output;
    const child_result r = run_tool(f.work, f.logs, {}, with_failing_call(setting.c_str()));
    expect_complete_small_run(r, f.work);
  }
}

// The console is the menu file, which the user may not read: it is judged by its name, before
// anything is written to it, and gets nothing; the refusal goes to standard error.
TEST(renumber_process, a_console_that_is_the_menu_file_which_cannot_be_read_gets_nothing) {
  run_folders f;
  write_file(f.work / menu_name, small_menu);
  const child_result r = run_tool(
      f.work, f.logs, [] { open_onto(menu_name, O_WRONLY | O_APPEND, 1); },
      with_failing_call("RENUMBER_DENY_OPEN=menu_1024_768.ini"));
  EXPECT_TRUE(r.exited) << "killed by signal " << r.status;
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(file_holds(f.work / menu_name, small_menu));
  EXPECT_FALSE(fs::exists(f.work / renumbered_name));
  EXPECT_FALSE(fs::exists(f.work / changes_name));
  EXPECT_TRUE(same_bytes(r.errors, standard_output_is_menu));
}

// The console is the menu file, and the status of standard output or of standard error cannot be
// read (fstat fails): a console that cannot be told apart from the menu file gets nothing, and
// so does standard error, which may be the menu file too; a refusal goes to a standard error
// that is known to be another file.
struct unreadable_status_case {
  const char* name;
  const char* setting;
  std::string errors;
};

void PrintTo(const unreadable_status_case& c, std::ostream* os) { *os << c.name; }

const unreadable_status_case unreadable_status_cases[] = {
    {"standard_output", "RENUMBER_FAIL_FSTAT=1", standard_output_is_unknown_file},
    {"standard_error", "RENUMBER_FAIL_FSTAT=2", ""},
};

class unreadable_status_test : public ::testing::TestWithParam<unreadable_status_case> {};

TEST_P(unreadable_status_test, is_no_console_for_the_refusal) {
  const unreadable_status_case& c = GetParam();
  run_folders f;
  write_file(f.work / menu_name, small_menu);
  const child_result r = run_tool(
      f.work, f.logs, [] { open_onto(menu_name, O_WRONLY | O_APPEND, 1); },
      with_failing_call(c.setting));
  EXPECT_TRUE(r.exited) << "killed by signal " << r.status;
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(file_holds(f.work / menu_name, small_menu));
  EXPECT_FALSE(fs::exists(f.work / renumbered_name));
  EXPECT_TRUE(same_bytes(r.errors, c.errors));
}

INSTANTIATE_TEST_SUITE_P(cases, unreadable_status_test,
                         ::testing::ValuesIn(unreadable_status_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The same menu file that cannot be read, with a console that is another file: the message.
TEST(renumber_process, a_menu_file_that_cannot_be_read_gets_its_message) {
  run_folders f;
  write_file(f.work / menu_name, small_menu);
  const child_result r = run_tool(
      f.work, f.logs, [] { open_onto("report.txt", O_WRONLY | O_CREAT | O_TRUNC, 1); },
      with_failing_call("RENUMBER_DENY_OPEN=menu_1024_768.ini"));
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(file_holds(f.work / "report.txt", banner + cannot_open_menu + prompt));
  EXPECT_TRUE(same_bytes(r.errors, ""));
  EXPECT_FALSE(fs::exists(f.work / renumbered_name));
}

// A FIFO cannot be flushed to a disk (fdatasync() fails on it): as an output with a reader it is
// written as a file is, and the run succeeds.
TEST(renumber_process, a_fifo_as_the_renumbered_file_with_a_reader_gets_the_whole_text) {
  run_folders f;
  write_file(f.work / menu_name, small_menu);
  const fs::path fifo = f.work / renumbered_name;
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  std::string received;
  std::thread drain([&] {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool writer_seen = false;
    while (std::chrono::steady_clock::now() < give_up) {
      pollfd readable{reader, POLLIN, 0};
      if (poll(&readable, 1, 100) <= 0) continue;
      char bytes[4096];
      const ssize_t count = read(reader, bytes, sizeof bytes);
      if (count > 0) {
        writer_seen = true;
        received.append(bytes, static_cast<std::size_t>(count));
      } else if (count == 0 && writer_seen) {
        break;  // the tool has closed it
      } else if (count == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    }
  });
  const child_result r = run_tool(f.work, f.logs);
  drain.join();
  close(reader);
  EXPECT_TRUE(r.exited) << "killed by signal " << r.status;
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(same_bytes(r.console, small_console));
  EXPECT_TRUE(same_bytes(received, small_renumbered));
  EXPECT_TRUE(file_holds(f.work / changes_name, small_changes));
}

TEST(renumber_process, a_fifo_as_the_renumbered_file_without_a_reader_cannot_be_opened) {
  run_folders f;
  write_file(f.work / menu_name, small_menu);
  ASSERT_EQ(mkfifo((f.work / renumbered_name).c_str(), 0666), 0);
  const child_result r = run_tool(f.work, f.logs);
  EXPECT_FALSE(r.hung);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(same_bytes(r.console, banner + cannot_open_renumbered + prompt));
  EXPECT_TRUE(same_bytes(r.errors, ""));
  EXPECT_FALSE(fs::exists(f.work / changes_name));
}

// Without a writer, the FIFO holds nothing: the run sees an empty menu file.
TEST(renumber_process, a_fifo_as_the_menu_file_without_a_writer_is_read_as_empty) {
  run_folders f;
  ASSERT_EQ(mkfifo((f.work / menu_name).c_str(), 0666), 0);
  const child_result r = run_tool(f.work, f.logs);
  EXPECT_FALSE(r.hung);
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(same_bytes(r.console, banner + summary(0) + prompt));
  EXPECT_TRUE(same_bytes(r.errors, ""));
  EXPECT_TRUE(file_holds(f.work / renumbered_name, ""));
  EXPECT_TRUE(file_holds(f.work / changes_name, written_heading));
}

// The console (standard output) is one of the three files, as after `renumber > name` or
// `renumber >> name`, or an output name leads to it. The menu file is never changed, not even by
// the console's own text, and an output that is the console is refused.
struct console_file_case {
  const char* name;
  void (*prepare)(const fs::path& work);  // in the test, before the run
  void (*setup)();                        // in the child: only async-signal-safe calls
  // The files of the run folder afterwards; null: it must not exist.
  const std::string* renumbered;  // null: also a link or a FIFO that it found there
  const std::string* changes;
  std::string console;  // what reached the console file in the logs folder
  std::string errors;
};

void PrintTo(const console_file_case& c, std::ostream* os) { *os << c.name; }

const std::string empty_text;
const std::string console_refusing_renumbered = banner + cannot_open_renumbered + prompt;
const std::string console_refusing_changes = banner + cannot_open_changes + prompt;

const console_file_case console_file_cases[] = {
    {"console_appends_to_the_menu_file", [](const fs::path&) {},
     [] { open_onto(menu_name, O_WRONLY | O_APPEND, 1); }, nullptr, nullptr, "",
     standard_output_is_menu},
    {"console_writes_over_the_menu_file", [](const fs::path&) {},
     [] { open_onto(menu_name, O_WRONLY, 1); }, nullptr, nullptr, "", standard_output_is_menu},
    {"console_and_standard_error_are_the_menu_file", [](const fs::path&) {},
     [] {
       open_onto(menu_name, O_WRONLY | O_APPEND, 1);
       dup2(1, 2);
     },
     nullptr, nullptr, "", ""},
    {"console_is_the_menu_file_and_standard_error_is_closed", [](const fs::path&) {},
     [] {
       open_onto(menu_name, O_WRONLY | O_APPEND, 1);
       close(2);
     },
     nullptr, nullptr, "", ""},
    // The console text lands in the renumbered file, but nothing else does.
    {"console_is_the_renumbered_file", [](const fs::path&) {},
     [] { open_onto(renumbered_name, O_WRONLY | O_CREAT | O_TRUNC, 1); },
     &console_refusing_renumbered, nullptr, "", ""},
    {"console_is_the_change_list", [](const fs::path&) {},
     [] { open_onto(changes_name, O_WRONLY | O_CREAT | O_TRUNC, 1); }, &empty_text,
     &console_refusing_changes, "", ""},
    {"renumbered_file_is_a_link_to_standard_output",
     [](const fs::path& work) { fs::create_symlink("/dev/stdout", work / renumbered_name); },
     {},
     nullptr,
     nullptr,
     console_refusing_renumbered,
     ""},
    {"change_list_is_a_link_to_standard_output",
     [](const fs::path& work) { fs::create_symlink("/dev/stdout", work / changes_name); },
     {},
     &empty_text,
     nullptr,
     console_refusing_changes,
     ""},
    // The console text goes into the FIFO, and nothing else does.
    {"renumbered_file_is_a_fifo_that_is_the_console",
     [](const fs::path& work) { mkfifo((work / renumbered_name).c_str(), 0666); },
     [] { open_onto(renumbered_name, O_RDWR, 1); }, nullptr, nullptr, "", ""},
};

class console_file_test : public ::testing::TestWithParam<console_file_case> {};

TEST_P(console_file_test, leaves_the_menu_file_and_refuses_the_console_as_an_output) {
  const console_file_case& c = GetParam();
  run_folders f;
  write_file(f.work / menu_name, small_menu);
  c.prepare(f.work);
  const bool linked_changes = fs::is_symlink(f.work / changes_name);
  const child_result r = run_tool(f.work, f.logs, c.setup);
  EXPECT_FALSE(r.hung);
  EXPECT_TRUE(r.exited) << "killed by signal " << r.status;
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(file_holds(f.work / menu_name, small_menu));
  if (c.renumbered == nullptr) {
    EXPECT_TRUE(!fs::exists(f.work / renumbered_name) || fs::is_symlink(f.work / renumbered_name) ||
                fs::is_fifo(f.work / renumbered_name));
  } else {
    EXPECT_TRUE(file_holds(f.work / renumbered_name, *c.renumbered));
  }
  if (c.changes != nullptr) {
    EXPECT_TRUE(file_holds(f.work / changes_name, *c.changes));
  } else if (!linked_changes) {
    EXPECT_FALSE(fs::exists(f.work / changes_name));
  }
  EXPECT_TRUE(same_bytes(r.console, c.console));
  EXPECT_TRUE(same_bytes(r.errors, c.errors));
}

INSTANTIATE_TEST_SUITE_P(cases, console_file_test, ::testing::ValuesIn(console_file_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Waits past the clock's step, so that a change gets a time of its own.
void after_a_clock_step() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }

// The menu file changed by another program while the tool reads it (an editor saving it, `cat
// new > menu_1024_768.ini`): the run says so and names both outputs as not to be trusted, never
// "Job done!". The renumbered file is a FIFO that the test reads, so the pass waits, with most
// of the menu file unread, until the change is made.
struct menu_change_case {
  const char* name;
  void (*change)(const fs::path& menu);
};

void PrintTo(const menu_change_case& c, std::ostream* os) { *os << c.name; }

const menu_change_case menu_change_cases[] = {
    {"emptied", [](const fs::path& menu) { fs::resize_file(menu, 0); }},
    {"rewritten_with_the_same_size",
     [](const fs::path& menu) {
       after_a_clock_step();
       write_file(menu, std::string(fs::file_size(menu), 'x'));
     }},
    {"appended_to",
     [](const fs::path& menu) {
       const int file = open(menu.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
       if (file >= 0 && write(file, "[CI9]\r\n", 7) == 7) close(file);
     }},
};

class menu_change_test : public ::testing::TestWithParam<menu_change_case> {};

TEST_P(menu_change_test, is_reported_and_both_outputs_are_named_untrusted) {
  run_folders f;
  std::string menu;
  while (menu.size() < (std::size_t{4} << 20)) menu += "[AI0]\r\nKey=some setting\r\n";
  write_file(f.work / menu_name, menu);
  ASSERT_EQ(mkfifo((f.work / renumbered_name).c_str(), 0666), 0);
  // Opened for reading first, so that the tool's open finds a reader.
  const int renumbered = open((f.work / renumbered_name).c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(renumbered, 0);
  const pid_t pid = start_tool(f.work, f.logs);
  // The first bytes come once the pass has begun; the FIFO is then full and the pass waits.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::string copied = read_from_pipe(renumbered, 1, give_up);
  EXPECT_FALSE(copied.empty()) << "the pass did not begin";
  GetParam().change(f.work / menu_name);
  copied += read_from_pipe(renumbered, whole_text, give_up + std::chrono::seconds(10));
  close(renumbered);
  const child_result r = finish_tool(pid, f.logs);
  EXPECT_TRUE(r.exited) << "killed by signal " << r.status;
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(same_bytes(
      r.console, banner + menu_changed + renumbered_untrusted + changes_untrusted + prompt));
  EXPECT_TRUE(same_bytes(r.errors, ""));
}

INSTANTIATE_TEST_SUITE_P(cases, menu_change_test, ::testing::ValuesIn(menu_change_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Runs `command` in a shell and returns the first line it prints, or "" where it fails.
std::string first_line_of(const std::string& command) {
  FILE* const output = popen(command.c_str(), "r");
  if (output == nullptr) return "";
  char line[256] = {};
  const bool read = std::fgets(line, sizeof line, output) != nullptr;
  const int status = pclose(output);
  if (!read || status != 0) return "";
  std::string text(line);
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// A loop device over a small image file that holds a menu, detached at the end; root only.
class loop_disk {
 public:
  explicit loop_disk(const fs::path& image) {
    std::string bytes = small_menu;
    bytes.resize(4096, '\n');
    write_file(image, bytes);
    if (geteuid() == 0) device_ = first_line_of("losetup --find --show '" + image.string() + "'");
  }
  ~loop_disk() {
    if (!device_.empty()) first_line_of("losetup --detach '" + device_ + "'");
  }
  loop_disk(const loop_disk&) = delete;
  loop_disk& operator=(const loop_disk&) = delete;

  // The device's node, or "" where none could be made.
  const std::string& device() const { return device_; }
  // What the device holds now.
  std::string bytes() const { return read_file(device_); }

 private:
  std::string device_;
};

// The menu file is a disk, and standard output or the renumbered file another node of that same
// disk, under another name: the disk is the menu file, and nothing is written onto it.
struct disk_node_case {
  const char* name;
  bool console_is_the_node;  // otherwise the renumbered file is a link to it
  std::string console;
  std::string errors;
};

void PrintTo(const disk_node_case& c, std::ostream* os) { *os << c.name; }

const disk_node_case disk_node_cases[] = {
    {"console_is_another_node_of_the_menu_disk", true, "", standard_output_is_menu},
    {"renumbered_file_is_another_node_of_the_menu_disk", false,
     banner + cannot_open_renumbered + prompt, ""},
};

class disk_node_test : public ::testing::TestWithParam<disk_node_case> {};

TEST_P(disk_node_test, is_the_menu_file_itself) {
  const disk_node_case& c = GetParam();
  run_folders f;
  const loop_disk disk(f.root / "disk.img");
  if (disk.device().empty()) GTEST_SKIP() << "no loop device here (needs root and losetup)";
  struct stat status {};
  ASSERT_EQ(stat(disk.device().c_str(), &status), 0);
  ASSERT_EQ(mknod((f.work / "disk node").c_str(), S_IFBLK | 0600, status.st_rdev), 0);
  fs::create_symlink(disk.device(), f.work / menu_name);
  if (!c.console_is_the_node) fs::create_symlink("disk node", f.work / renumbered_name);
  const std::string before = disk.bytes();
  const child_result r = run_tool(f.work, f.logs, [&c] {
    if (c.console_is_the_node) open_onto("disk node", O_WRONLY, 1);
  });
  EXPECT_TRUE(r.exited) << "killed by signal " << r.status;
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(same_bytes(disk.bytes(), before));
  if (!c.console_is_the_node) {
    EXPECT_TRUE(same_bytes(r.console, c.console));
  }
  EXPECT_TRUE(same_bytes(r.errors, c.errors));
  EXPECT_FALSE(fs::exists(f.work / changes_name));
}

INSTANTIATE_TEST_SUITE_P(cases, disk_node_test, ::testing::ValuesIn(disk_node_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Another disk as the renumbered file (its name a link to the disk's node): a device, not a file
// on a disk, so it is neither emptied nor flushed as a file is, and takes the text at its start.
TEST(renumber_process, another_disk_as_the_renumbered_file_is_written_from_its_start) {
  run_folders f;
  const loop_disk disk(f.root / "disk.img");
  if (disk.device().empty()) GTEST_SKIP() << "no loop device here (needs root and losetup)";
  write_file(f.work / menu_name, small_menu);
  fs::create_symlink(disk.device(), f.work / renumbered_name);
  const std::string before = disk.bytes();
  const child_result r = run_tool(f.work, f.logs);
  EXPECT_TRUE(r.exited) << "killed by signal " << r.status;
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(same_bytes(r.console, small_console));
  EXPECT_TRUE(same_bytes(disk.bytes(), small_renumbered + before.substr(small_renumbered.size())));
  EXPECT_TRUE(file_holds(f.work / changes_name, small_changes));
}

// An overlay mount over the run folder, unmounted at the end; root only.
class overlay_mount {
 public:
  overlay_mount(const fs::path& lower, const fs::path& upper, const fs::path& work,
                const fs::path& merged)
      : merged_(merged) {
    for (const fs::path& folder : {lower, work, merged}) fs::create_directories(folder);
    const std::string options =
        "lowerdir=" + lower.string() + ",upperdir=" + upper.string() + ",workdir=" + work.string();
    mounted_ = mount("overlay", merged.c_str(), "overlay", 0, options.c_str()) == 0;
  }
  ~overlay_mount() {
    if (mounted_) umount2(merged_.c_str(), MNT_DETACH);
  }
  overlay_mount(const overlay_mount&) = delete;
  overlay_mount& operator=(const overlay_mount&) = delete;

  bool mounted() const { return mounted_; }

 private:
  fs::path merged_;
  bool mounted_ = false;
};

// The run folder is an overlay's upper folder, and the console is the menu file as the overlay
// shows it (`renumber >> /merged/menu_1024_768.ini`): another device, but the file's number, size
// and last write are the menu file's. It cannot be told apart from it, and gets nothing.
TEST(renumber_process, a_console_that_is_the_menu_file_through_an_overlay_mount_gets_nothing) {
  run_folders f;
  write_file(f.work / menu_name, small_menu);
  const overlay_mount overlay(f.root / "lower", f.work, f.root / "overlay work", f.root / "merged");
  if (!overlay.mounted()) GTEST_SKIP() << "no overlay mount here (needs root)";
  const std::string console = (f.root / "merged" / menu_name).string();
  const child_result r =
      run_tool(f.work, f.logs, [&console] { open_onto(console.c_str(), O_WRONLY | O_APPEND, 1); });
  EXPECT_TRUE(r.exited) << "killed by signal " << r.status;
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(file_holds(f.work / menu_name, small_menu));
  EXPECT_TRUE(same_bytes(r.errors, standard_output_is_unknown_file));
  EXPECT_FALSE(fs::exists(f.work / renumbered_name));
}

// The same overlay, with the console the renumbered file from before as the overlay shows it
// (`renumber >> /merged/menu_1024_768_ini.txt`): the banner changes its size and last write, so it
// is looked at again before the outputs' open, and the renumbered file that may be it is refused.
// Its text lands in the renumbered file, but nothing else does.
TEST(renumber_process, a_console_that_is_the_renumbered_file_through_an_overlay_mount_is_refused) {
  run_folders f;
  write_file(f.work / menu_name, small_menu);
  write_file(f.work / renumbered_name, "older\r\n");
  const overlay_mount overlay(f.root / "lower", f.work, f.root / "overlay work", f.root / "merged");
  if (!overlay.mounted()) GTEST_SKIP() << "no overlay mount here (needs root)";
  const std::string console = (f.root / "merged" / renumbered_name).string();
  const child_result r =
      run_tool(f.work, f.logs, [&console] { open_onto(console.c_str(), O_WRONLY | O_APPEND, 1); });
  EXPECT_TRUE(r.exited) << "killed by signal " << r.status;
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(file_holds(f.work / menu_name, small_menu));
  EXPECT_TRUE(file_holds(f.work / renumbered_name, "older\r\n" + console_refusing_renumbered));
  EXPECT_TRUE(same_bytes(r.errors, ""));
  EXPECT_FALSE(fs::exists(f.work / changes_name));
}

// The console is a pipe, and the menu file's name leads to something else than a file: the pipe
// itself (a link to /dev/stdout), read back, would be the console's own text, and is refused
// whatever its kind; a name that cannot be looked at (a link to itself) cannot be the pipe, which
// keeps nothing, and gets its message on it.
struct pipe_console_case {
  const char* name;
  const char* menu_link;
  std::string console;
  std::string errors;
};

void PrintTo(const pipe_console_case& c, std::ostream* os) { *os << c.name; }

const pipe_console_case pipe_console_cases[] = {
    {"menu_file_is_the_console", "/dev/stdout", "", standard_output_is_menu},
    {"menu_file_links_to_itself", menu_name, banner + cannot_open_menu + prompt, ""},
};

class pipe_console_test : public ::testing::TestWithParam<pipe_console_case> {};

TEST_P(pipe_console_test, never_reads_its_own_text) {
  const pipe_console_case& c = GetParam();
  run_folders f;
  fs::create_symlink(c.menu_link, f.work / menu_name);
  int output[2];
  ASSERT_EQ(pipe(output), 0);
  const pid_t pid = start_tool(f.work, f.logs, [output] {
    dup2(output[1], 1);
    close(output[0]);
    close(output[1]);
  });
  close(output[1]);
  const std::string shown = read_from_pipe(
      output[0], whole_text, std::chrono::steady_clock::now() + std::chrono::seconds(20));
  close(output[0]);
  const child_result r = finish_tool(pid, f.logs);
  EXPECT_FALSE(r.hung);
  EXPECT_TRUE(r.exited) << "killed by signal " << r.status;
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(same_bytes(shown, c.console));
  EXPECT_TRUE(same_bytes(r.errors, c.errors));
  EXPECT_FALSE(fs::exists(f.work / renumbered_name));
  EXPECT_FALSE(fs::exists(f.work / changes_name));
}

INSTANTIATE_TEST_SUITE_P(cases, pipe_console_test, ::testing::ValuesIn(pipe_console_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The console is a file, and the menu file's name leads to it when the tool opens it and to the
// menu file again right after (another program swapping the name): the file opened is the
// console's, which the tool must not read its own text from, nor write any to. Judged by the name
// after the open, it would pass for another file.
TEST(renumber_process, a_menu_name_that_leads_to_the_console_at_the_open_alone_is_refused) {
  run_folders f;
  write_file(f.work / "real.ini", small_menu);
  write_file(f.work / "report.txt", "");
  fs::create_symlink("report.txt", f.work / menu_name);
  const child_result r = run_tool(
      f.work, f.logs, [] { open_onto("report.txt", O_WRONLY | O_APPEND, 1); },
      with_failing_call("RENUMBER_RELINK_AFTER_OPEN=menu_1024_768.ini>real.ini"));
  EXPECT_TRUE(r.exited) << "killed by signal " << r.status;
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(fs::read_symlink(f.work / menu_name), "real.ini") << "the name was not swapped";
  EXPECT_TRUE(file_holds(f.work / "report.txt", ""));
  EXPECT_TRUE(same_bytes(r.errors, standard_output_is_menu));
  EXPECT_TRUE(file_holds(f.work / "real.ini", small_menu));
  EXPECT_FALSE(fs::exists(f.work / renumbered_name));
}

// A console file that is none of the three is written as usual.
TEST(renumber_process, a_console_that_is_another_file_in_the_folder_gets_the_whole_report) {
  run_folders f;
  write_file(f.work / menu_name, small_menu);
  const child_result r =
      run_tool(f.work, f.logs, [] { open_onto("report.txt", O_WRONLY | O_CREAT | O_TRUNC, 1); });
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(file_holds(f.work / "report.txt", small_console));
  EXPECT_TRUE(same_bytes(r.errors, ""));
  expect_small_outputs(f.work);
}

// Holds a lease on a file from a process of its own, as another program (or a network file
// system's delegation) would, and lets go as soon as the system says an open waits for it.
class lease_holder {
 public:
  // A write lease (F_WRLCK) stops every other open, a read lease (F_RDLCK) an open for writing.
  lease_holder(const fs::path& path, int lease) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      sigset_t lease_break;
      sigemptyset(&lease_break);
      sigaddset(&lease_break, SIGIO);  // the signal that asks a lease holder to let go
      sigprocmask(SIG_BLOCK, &lease_break, nullptr);
      const int file = open(path.c_str(), lease == F_WRLCK ? O_RDWR : O_RDONLY);
      const char held = file >= 0 && fcntl(file, F_SETLEASE, lease) == 0 ? 'y' : 'n';
      if (write(ready[1], &held, 1) != 1 || held != 'y') _exit(2);
      const timespec patience{20, 0};
      if (sigtimedwait(&lease_break, nullptr, &patience) != SIGIO) _exit(3);
      fcntl(file, F_SETLEASE, F_UNLCK);
      close(file);
      _exit(0);
    }
    close(ready[1]);
    char held = 'n';
    held_ = pid_ > 0 && read(ready[0], &held, 1) == 1 && held == 'y';
    close(ready[0]);
  }
  ~lease_holder() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  lease_holder(const lease_holder&) = delete;
  lease_holder& operator=(const lease_holder&) = delete;

  bool held() const { return held_; }
  // Waits for the holder to end; true if it was asked to let go and did.
  bool was_asked_and_let_go() {
    int status = 0;
    const bool ended = waitpid(pid_, &status, 0) == pid_;
    pid_ = -1;
    return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  pid_t pid_ = -1;
  bool held_ = false;
};

struct lease_case {
  const char* name;
  const char* leased_name;
  int lease;
};

void PrintTo(const lease_case& c, std::ostream* os) { *os << c.name; }

const lease_case lease_cases[] = {
    {"write_lease_on_the_menu_file", menu_name, F_WRLCK},
    {"read_lease_on_the_renumbered_file", renumbered_name, F_RDLCK},
    {"read_lease_on_the_change_list", changes_name, F_RDLCK},
};

class lease_test : public ::testing::TestWithParam<lease_case> {};

// An open that does not wait is refused at once under a lease; the tool's open waits for the
// holder to let go, as any program's open does.
TEST_P(lease_test, a_lease_whose_holder_lets_go_is_waited_for) {
  const lease_case& c = GetParam();
  run_folders f;
  write_file(f.work / menu_name, small_menu);
  if (c.leased_name != std::string(menu_name)) write_file(f.work / c.leased_name, "older");
  lease_holder holder(f.work / c.leased_name, c.lease);
  ASSERT_TRUE(holder.held()) << "no lease could be taken on " << c.leased_name;
  const child_result r = run_tool(f.work, f.logs);
  EXPECT_TRUE(holder.was_asked_and_let_go());
  EXPECT_FALSE(r.hung);
  expect_complete_small_run(r, f.work);
}

INSTANTIATE_TEST_SUITE_P(cases, lease_test, ::testing::ValuesIn(lease_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The menu file is leased, and while the tool's open waits its name comes to lead to the console,
// a file (another program swapping the name): the console gets nothing before the open, which
// shows what the name leads to, and is then refused.
TEST(renumber_process, a_console_file_gets_no_banner_before_an_open_that_waits_for_a_lease) {
  run_folders f;
  write_file(f.work / menu_name, small_menu);
  write_file(f.work / "report.txt", "");
  lease_holder holder(f.work / menu_name, F_WRLCK);
  ASSERT_TRUE(holder.held()) << "no lease could be taken on " << menu_name;
  const child_result r = run_tool(
      f.work, f.logs, [] { open_onto("report.txt", O_WRONLY | O_APPEND, 1); },
      with_failing_call("RENUMBER_RELINK_BEFORE_WAITING_OPEN=menu_1024_768.ini>report.txt"));
  EXPECT_FALSE(r.hung);
  EXPECT_TRUE(r.exited) << "killed by signal " << r.status;
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(fs::is_symlink(f.work / menu_name)) << "the name was not swapped";
  EXPECT_TRUE(file_holds(f.work / "report.txt", ""));
  EXPECT_TRUE(same_bytes(r.errors, standard_output_is_menu));
  EXPECT_FALSE(fs::exists(f.work / renumbered_name));
}

// The console is a pipe that the tool's parent made non-blocking, whose reader takes nothing for a
// second and then reads slowly: a full pipe is no failed console, every byte of far more than the
// pipe holds arrives, and the tool waits without spinning on a core meanwhile.
TEST(renumber_process, a_non_blocking_console_pipe_that_fills_up_is_waited_for_without_spinning) {
  run_folders f;
  std::string renumbered;
  const std::string menu = menu_with_many_warnings(&renumbered);
  write_file(f.work / menu_name, menu);
  int output[2];
  ASSERT_EQ(pipe(output), 0);
  const pid_t pid = start_tool(f.work, f.logs, [output] {
    dup2(output[1], 1);
    close(output[0]);
    close(output[1]);
    if (fcntl(1, F_SETFL, fcntl(1, F_GETFL) | O_NONBLOCK) != 0) _exit(122);
  });
  close(output[1]);
  std::this_thread::sleep_for(std::chrono::seconds(1));  // the pipe fills meanwhile
  const std::string shown = read_from_pipe(
      output[0], whole_text, std::chrono::steady_clock::now() + std::chrono::seconds(20), 4096,
      std::chrono::milliseconds(1));
  close(output[0]);
  const child_result r = finish_tool(pid, f.logs);
  std::string expected = banner;
  for (int i = 0; i < 20000; ++i) expected += not_an_i_group("[General]\n");
  expected += summary(20000) + prompt;
  EXPECT_GT(expected.size(), 4u * 65536);
  EXPECT_TRUE(r.exited) << "killed by signal " << r.status;
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(same_bytes(shown, expected));
  EXPECT_TRUE(same_bytes(r.errors, ""));
  expect_many_warnings_outputs(f.work, menu, renumbered);
  // A run of this menu takes a few milliseconds of processor time; a second of spinning shows.
  EXPECT_LT(r.cpu_seconds, 0.5);
}

// Standard input as the program that started the tool left it: the final wait takes one line, and
// no more, and ends there, whether or not more input may come.
struct final_wait_case {
  const char* name;
  bool non_blocking;
};

void PrintTo(const final_wait_case& c, std::ostream* os) { *os << c.name; }

const final_wait_case final_wait_cases[] = {
    {"a_pipe_that_stays_open_after_its_line", false},
    {"a_non_blocking_pipe", true},
};

class final_wait_test : public ::testing::TestWithParam<final_wait_case> {};

TEST_P(final_wait_test, waits_for_one_line_and_ends_after_it) {
  const final_wait_case& c = GetParam();
  run_folders f;
  write_file(f.work / menu_name, small_menu);
  int input[2];
  ASSERT_EQ(pipe(input), 0);
  const bool non_blocking = c.non_blocking;
  const pid_t pid = start_tool(f.work, f.logs, [input, non_blocking] {
    dup2(input[0], 0);
    close(input[0]);
    close(input[1]);
    if (non_blocking && fcntl(0, F_SETFL, fcntl(0, F_GETFL) | O_NONBLOCK) != 0) _exit(122);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the tool did not wait for its line";
  // The line, and the start of another that the tool must leave alone; the pipe stays open.
  EXPECT_EQ(write(input[1], "\nmore", 5), 5);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool ended = false;
  while (!ended && std::chrono::steady_clock::now() < give_up) {
    pollfd none{};
    poll(&none, 0, 5);
    siginfo_t info{};
    ended = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pid;
  }
  EXPECT_TRUE(ended) << "the tool did not end after its line";
  const child_result r = finish_tool(pid, f.logs);
  close(input[1]);
  char rest[8] = {};
  EXPECT_EQ(read(input[0], rest, sizeof rest), 4);
  EXPECT_EQ(std::string(rest), "more") << "the wait took more than its line";
  close(input[0]);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(same_bytes(r.console, small_console));
  EXPECT_LT(r.cpu_seconds, 0.35) << "the wait spun on a core";
  expect_small_outputs(f.work);
}

INSTANTIATE_TEST_SUITE_P(cases, final_wait_test, ::testing::ValuesIn(final_wait_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Where the open descriptor `descriptor` of process `pid` leads, or "" if it is closed.
std::string descriptor_target(pid_t pid, int descriptor) {
  std::error_code error;
  const fs::path target =
      fs::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(descriptor), error);
  return error ? std::string() : target.string();
}

// Waits until the tool, started as process `pid`, has `path` open; returns false if it did not
// within ten seconds. Before the exec the child holds the test's own descriptors.
bool wait_until_open(pid_t pid, const fs::path& path) {
  const std::string target = fs::canonical(path).string();
  const fs::path tool = fs::canonical(RENUMBER_TOOL);
  const fs::path executable = "/proc/" + std::to_string(pid) + "/exe";
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < give_up) {
    std::error_code error;
    for (int descriptor = 0; descriptor < 32 && fs::read_symlink(executable, error) == tool;
         ++descriptor) {
      if (descriptor_target(pid, descriptor) == target) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// A FIFO as the menu file, with a writer that is there before the tool starts and writes only
// when told to. Opened for reading and writing, it needs no reader to open.
class menu_fifo_writer {
 public:
  explicit menu_fifo_writer(const fs::path& work) {
    if (mkfifo((work / menu_name).c_str(), 0666) == 0) {
      writer_ = open((work / menu_name).c_str(), O_RDWR | O_CLOEXEC);
    }
  }
  ~menu_fifo_writer() { finish(""); }
  menu_fifo_writer(const menu_fifo_writer&) = delete;
  menu_fifo_writer& operator=(const menu_fifo_writer&) = delete;

  bool ready() const { return writer_ >= 0; }
  // Writes `bytes` and closes the FIFO: the tool then reads its end.
  bool finish(const std::string& bytes) {
    if (writer_ < 0) return false;
    const bool written =
        write(writer_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    close(writer_);
    writer_ = -1;
    return written;
  }

 private:
  int writer_ = -1;
};

// The banner shows before the menu file is opened and read, however long that takes: here the
// menu's writer waits for the banner before it writes anything.
TEST(renumber_process, the_banner_is_on_the_console_before_the_menu_file_is_read) {
  run_folders f;
  menu_fifo_writer menu(f.work);
  ASSERT_TRUE(menu.ready());
  int output[2];
  ASSERT_EQ(pipe(output), 0);
  const pid_t pid = start_tool(f.work, f.logs, [output] {
    dup2(output[1], 1);
    close(output[0]);
    close(output[1]);
  });
  close(output[1]);
  std::string shown = read_from_pipe(output[0], banner.size(),
                                     std::chrono::steady_clock::now() + std::chrono::seconds(5));
  EXPECT_TRUE(same_bytes(shown, banner)) << "the banner had not reached the console";
  // The FIFO holds what was written only while it is open: the tool must have opened it first.
  EXPECT_TRUE(wait_until_open(pid, f.work / menu_name));
  EXPECT_TRUE(menu.finish(small_menu));
  shown += read_from_pipe(output[0], whole_text,
                          std::chrono::steady_clock::now() + std::chrono::seconds(20));
  close(output[0]);
  const child_result r = finish_tool(pid, f.logs);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(same_bytes(shown, small_console));
  EXPECT_TRUE(same_bytes(r.errors, ""));
  EXPECT_TRUE(file_holds(f.work / renumbered_name, small_renumbered));
  EXPECT_TRUE(file_holds(f.work / changes_name, small_changes));
}

// A menu file that is slow to come, a FIFO whose writer writes half a second after the tool
// opened it: the reads wait for it, and the whole file is read.
TEST(renumber_process, a_fifo_as_the_menu_file_whose_writer_is_slow_is_read_whole) {
  run_folders f;
  menu_fifo_writer menu(f.work);
  ASSERT_TRUE(menu.ready());
  const pid_t pid = start_tool(f.work, f.logs);
  EXPECT_TRUE(wait_until_open(pid, f.work / menu_name));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_TRUE(menu.finish(small_menu));
  const child_result r = finish_tool(pid, f.logs);
  expect_complete_small_report(r);
  expect_small_outputs_complete(f.work);  // the menu, a FIFO, cannot be read again
}

// The null device is shared: both outputs may lead to it.
TEST(renumber_process, both_outputs_links_to_the_null_device_are_written) {
  run_folders f;
  write_file(f.work / menu_name, small_menu);
  fs::create_symlink("/dev/null", f.work / renumbered_name);
  fs::create_symlink("/dev/null", f.work / changes_name);
  const child_result r = run_tool(f.work, f.logs);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(same_bytes(r.console, small_console));
  EXPECT_TRUE(same_bytes(r.errors, ""));
  EXPECT_TRUE(file_holds(f.work / menu_name, small_menu));
  EXPECT_TRUE(fs::is_symlink(f.work / renumbered_name) && fs::is_symlink(f.work / changes_name));
}

// With standard error closed, the menu file would be opened on descriptor 2, where any text for
// standard error would go: while the tool reads the menu, descriptor 2 must be the null device.
TEST(renumber_process, a_closed_standard_error_is_the_null_device_while_the_files_are_open) {
  run_folders f;
  menu_fifo_writer menu(f.work);
  ASSERT_TRUE(menu.ready());
  const pid_t pid = start_tool(f.work, f.logs, [] { close(2); });
  EXPECT_TRUE(wait_until_open(pid, f.work / menu_name)) << "the tool never opened the menu file";
  EXPECT_EQ(descriptor_target(pid, 2), "/dev/null");
  EXPECT_TRUE(menu.finish(small_menu));
  const child_result r = finish_tool(pid, f.logs);
  expect_complete_small_report(r);
  expect_small_outputs_complete(f.work);  // the menu, a FIFO, cannot be read again
}

}  // namespace
}  // namespace renumber
