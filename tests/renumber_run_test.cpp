// A whole run in a folder, in-process: console text, the files left behind, the exit status, and
// every path that cannot open, read or write a file.
#include "renumber_run.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "byte_compare.h"
#include "files.h"
#include "memory_stream.h"
#include "stored_text.h"
#include "temp_folder.h"
#include "tool_texts.h"
#include "windows_api.h"

namespace renumber {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::temp_folder;
using testing::write_file;
using namespace testing;  // the file names and console texts

struct run_output {
  int status;
  std::string console;
};

run_output run_in(const fs::path& folder, const std::string& input = "") {
  memory_input in(input);
  memory_console console;
  const int status = renumber_run(folder, in, console);
  return {status, console.str()};
}

TEST(renumber_run, renumbers_the_menu_file_and_reports) {
  temp_folder folder;
  write_file(folder / menu_name, "[General]\r\n[AI3]\r\nKey=1\r\n[AI2]\r\n");
  // Longer than the new text, so that an output written over but not emptied shows its old tail.
  write_file(folder / renumbered_name, "old contents that must go, all of them, to the last byte");
  write_file(folder / changes_name, std::string(200, 'o'));
  const run_output out = run_in(folder.path());
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(out.console, banner + not_an_i_group("[General]\n") + summary(1) + prompt);
  EXPECT_EQ(read_file(folder / renumbered_name), as_written("[General]\n[AI1]\nKey=1\n[AI2]\n"));
  EXPECT_EQ(read_file(folder / changes_name),
            as_written(heading + change_record("[AI3]\n", "[AI1]\n")));
}

TEST(renumber_run, leaves_the_menu_file_as_it_was) {
  temp_folder folder;
  const std::string menu = "[AI9]\n[BI9]\r\n";
  write_file(folder / menu_name, menu);
  const fs::file_time_type modified = fs::last_write_time(folder / menu_name);
  EXPECT_EQ(run_in(folder.path()).status, 0);
  EXPECT_EQ(read_file(folder / menu_name), menu);
  EXPECT_EQ(fs::last_write_time(folder / menu_name), modified);
}

TEST(renumber_run, final_wait_takes_one_line_of_input) {
  temp_folder folder;
  write_file(folder / menu_name, "");
  memory_input in("first line\nsecond line\n");
  memory_console console;
  EXPECT_EQ(renumber_run(folder.path(), in, console), 0);
  EXPECT_EQ(in.waits, 1);
  EXPECT_EQ(in.rest(), "second line\n");
}

// An input that notes, when first waited on, what the console had shown by then.
class noting_input final : public console_input {
 public:
  explicit noting_input(const memory_console& console) : console_(console) {}
  std::string shown_at_first_wait;
  bool waited = false;

  void wait_for_line() override {
    if (!waited) shown_at_first_wait = console_.str().substr(0, console_.flushed_size);
    waited = true;
  }

 private:
  const memory_console& console_;
};

TEST(renumber_run, prompt_is_shown_before_the_wait) {
  temp_folder folder;
  write_file(folder / menu_name, "[AI1]\r\n");
  memory_console console;
  noting_input input(console);
  EXPECT_EQ(renumber_run(folder.path(), input, console), 0);
  EXPECT_TRUE(input.waited);
  EXPECT_EQ(input.shown_at_first_wait, console.str());
  EXPECT_EQ(console.str().substr(console.str().size() - prompt.size()), prompt);
}

// A console that cannot be written: the files are made all the same, the wait still takes its
// line, and the run fails.
TEST(renumber_run, a_console_that_cannot_be_written_fails_the_run_after_the_files) {
  temp_folder folder;
  write_file(folder / menu_name, "[General]\r\n[AI3]\r\n");
  memory_console console;
  console.fails = true;
  memory_input input("\n");
  EXPECT_EQ(renumber_run(folder.path(), input, console), 1);
  EXPECT_EQ(read_file(folder / renumbered_name), as_written("[General]\n[AI1]\n"));
  EXPECT_EQ(read_file(folder / changes_name),
            as_written(heading + change_record("[AI3]\n", "[AI1]\n")));
  EXPECT_EQ(input.waits, 1);
  EXPECT_EQ(input.rest(), "");
}

// The run on open streams: a close, a write or the memory failing, or a menu file that changed
// while it was read. Every file that failed is named, the menu file first, then the renumbered
// file; an output not named is complete and true to the menu file.
struct stream_failure_case {
  const char* name;
  bool menu_close_fails;
  bool renumbered_close_fails;
  bool changes_close_fails;
  bool runs_out_of_memory;
  std::size_t renumbered_capacity;  // the bytes its sink takes
  std::size_t changes_capacity;
  std::string messages;
  bool menu_changes = false;  // the menu file changes while it is read
};

void PrintTo(const stream_failure_case& c, std::ostream* os) { *os << c.name; }

constexpr std::size_t unlimited = static_cast<std::size_t>(-1);

const stream_failure_case stream_failure_cases[] = {
    {"menu_close_fails", true, false, false, false, unlimited, unlimited, cannot_read_menu},
    {"renumbered_close_fails", false, true, false, false, unlimited, unlimited,
     cannot_write_renumbered},
    {"changes_close_fails", false, false, true, false, unlimited, unlimited, cannot_write_changes},
    {"every_close_fails", true, true, true, false, unlimited, unlimited,
     cannot_read_menu + cannot_write_renumbered + cannot_write_changes},
    {"memory_runs_out_during_the_pass", false, false, false, true, unlimited, unlimited,
     out_of_memory + renumbered_incomplete + changes_incomplete},
    // Memory ran out, then the menu file's close failed: the memory is named, not a failed read.
    {"menu_close_fails_after_memory_ran_out", true, false, false, true, unlimited, unlimited,
     out_of_memory + renumbered_incomplete + changes_incomplete},
    // The whole text waits in the writer's buffer until the last flush, which fails.
    {"last_flush_of_the_renumbered_file_fails", false, false, false, false, 5, unlimited,
     cannot_write_renumbered},
    {"last_flush_of_the_change_list_fails", false, false, false, false, unlimited, 5,
     cannot_write_changes},
    {"both_last_flushes_fail", false, false, false, false, 5, 5,
     cannot_write_renumbered + cannot_write_changes},
    {"change_list_close_and_renumbered_flush_fail", false, false, true, false, 5, unlimited,
     cannot_write_renumbered + cannot_write_changes},
    {"menu_close_and_change_list_flush_fail", true, false, false, false, unlimited, 5,
     cannot_read_menu + cannot_write_changes},
    {"menu_file_changes_while_it_is_read", false, false, false, false, unlimited, unlimited,
     menu_changed + renumbered_untrusted + changes_untrusted, true},
    {"menu_file_changes_and_the_renumbered_flush_fails", false, false, false, false, 5, unlimited,
     menu_changed + cannot_write_renumbered + changes_untrusted, true},
    {"menu_file_changes_and_memory_runs_out", false, false, false, true, unlimited, unlimited,
     out_of_memory + menu_changed + renumbered_incomplete + changes_incomplete, true},
    // The failed read first, as the files stand in their order, then what it read.
    {"menu_file_changes_and_its_close_fails", true, false, false, false, unlimited, unlimited,
     cannot_read_menu + menu_changed + renumbered_untrusted + changes_untrusted, true},
};

class stream_failure_test : public ::testing::TestWithParam<stream_failure_case> {};

TEST_P(stream_failure_test, is_reported_instead_of_the_summary_with_every_file_closed) {
  const stream_failure_case& c = GetParam();
  const std::string menu = "[AI3]\r\nKey=1\r\n";
  testing::memory_source menu_source(menu, testing::memory_source::never,
                                     c.runs_out_of_memory ? 8 : testing::memory_source::never);
  menu_source.runs_out_of_memory = c.runs_out_of_memory;
  menu_source.close_fails = c.menu_close_fails;
  menu_source.changed = c.menu_changes;
  testing::memory_sink renumbered(c.renumbered_capacity);
  renumbered.close_fails = c.renumbered_close_fails;
  testing::memory_sink changes(c.changes_capacity);
  changes.close_fails = c.changes_close_fails;
  memory_input input;
  memory_console console;
  text_reader menu_text(menu_source);
  EXPECT_EQ(pass_and_report(menu_text, renumbered, changes, input, console), 1);
  EXPECT_EQ(console.str(), c.messages + prompt);
  EXPECT_TRUE(menu_source.closed);
  EXPECT_TRUE(renumbered.closed);
  EXPECT_TRUE(changes.closed);
  if (c.messages.find(cannot_read_menu) == std::string::npos &&
      c.messages.find(out_of_memory) == std::string::npos) {
    if (c.messages.find(cannot_write_renumbered) == std::string::npos) {
      EXPECT_EQ(renumbered.bytes, as_written("[AI1]\nKey=1\n"));
    }
    if (c.messages.find(cannot_write_changes) == std::string::npos) {
      EXPECT_EQ(changes.bytes, as_written(heading + change_record("[AI3]\n", "[AI1]\n")));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(cases, stream_failure_test, ::testing::ValuesIn(stream_failure_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(pass_and_report, a_complete_pass_on_streams_gives_the_summary) {
  testing::memory_source menu_source("[General]\n[AI3]\n");
  testing::memory_sink renumbered;
  testing::memory_sink changes;
  memory_input input;
  memory_console console;
  text_reader menu_text(menu_source);
  EXPECT_EQ(pass_and_report(menu_text, renumbered, changes, input, console), 0);
  EXPECT_EQ(console.str(), not_an_i_group("[General]\n") + summary(1) + prompt);
  EXPECT_EQ(renumbered.bytes, as_written("[General]\n[AI1]\n"));
  EXPECT_TRUE(menu_source.closed && renumbered.closed && changes.closed);
}

// The pass stops early, after several blocks have been written: a read fails, or memory runs out.
// Both outputs have only part of their text, and the console names each of them after the menu
// file, so that no output the console leaves unnamed is incomplete.
TEST(pass_and_report, a_pass_that_stops_early_names_both_outputs_as_incomplete) {
  std::string menu;
  std::string whole_renumbered;
  for (int i = 1; static_cast<std::size_t>(menu.size()) < 8 * default_block_size; ++i) {
    menu += "[AI0]\r\nKey=some setting of the menu\r\n";
    whole_renumbered += as_written("[AI" + std::to_string(i) + "]\nKey=some setting of the menu\n");
  }
  const std::size_t fifth_block = 4 * default_block_size;
  const struct {
    const char* name;
    bool runs_out_of_memory;
    std::string stop_message;
  } cases[] = {
      {"a_read_fails_at_the_fifth_block", false, cannot_read_menu},
      {"memory_runs_out_at_the_fifth_block", true, out_of_memory},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::memory_source menu_source(menu, testing::memory_source::never, fifth_block);
    menu_source.runs_out_of_memory = c.runs_out_of_memory;
    testing::memory_sink renumbered;
    testing::memory_sink changes;
    memory_input input;
    memory_console console;
    text_reader menu_text(menu_source);
    EXPECT_EQ(pass_and_report(menu_text, renumbered, changes, input, console), 1);
    EXPECT_EQ(console.str(), c.stop_message + renumbered_incomplete + changes_incomplete + prompt);
    EXPECT_TRUE(menu_source.closed && renumbered.closed && changes.closed);
    // What was written is the start of the whole text, and far from all of it.
    EXPECT_GT(renumbered.bytes.size(), 0u);
    EXPECT_LT(renumbered.bytes.size(), whole_renumbered.size() / 2);
    EXPECT_EQ(whole_renumbered.compare(0, renumbered.bytes.size(), renumbered.bytes), 0);
  }
}

struct open_failure_case {
  const char* name;
  std::function<void(const temp_folder&)> prepare;
  std::string message;
  // Otherwise a renumbered file from before stays as it was, and none is made where there was none.
  bool creates_empty_renumbered_file;
};

void PrintTo(const open_failure_case& c, std::ostream* os) { *os << c.name; }

const std::string some_menu = "[AI5]\r\n";

const open_failure_case open_failure_cases[] = {
    {"no_menu_file", [](const temp_folder&) {}, cannot_open_menu, false},
    {"folder_named_like_the_menu_file",
     [](const temp_folder& f) { fs::create_directory(f / menu_name); }, cannot_open_menu, false},
    {"folder_named_like_the_renumbered_file",
     [](const temp_folder& f) {
       write_file(f / menu_name, some_menu);
       fs::create_directory(f / renumbered_name);
     },
     cannot_open_renumbered, false},
    {"folder_named_like_the_change_list",
     [](const temp_folder& f) {
       write_file(f / menu_name, some_menu);
       fs::create_directory(f / changes_name);
     },
     cannot_open_changes, true},
    {"renumbered_file_is_a_link_to_the_menu_file",
     [](const temp_folder& f) {
       write_file(f / menu_name, some_menu);
       fs::create_hard_link(f / menu_name, f / renumbered_name);
     },
     cannot_open_renumbered, false},
    {"change_list_is_a_link_to_the_menu_file",
     [](const temp_folder& f) {
       write_file(f / menu_name, some_menu);
       fs::create_hard_link(f / menu_name, f / changes_name);
     },
     cannot_open_changes, true},
    {"change_list_is_a_link_to_the_renumbered_file",
     [](const temp_folder& f) {
       write_file(f / menu_name, some_menu);
       write_file(f / renumbered_name, "an earlier renumbered file");
       fs::create_hard_link(f / renumbered_name, f / changes_name);
     },
     cannot_open_changes, false},
    // The last good run's result is not emptied by a run that cannot write its own.
    {"change_list_cannot_be_opened_after_an_earlier_run",
     [](const temp_folder& f) {
       write_file(f / menu_name, some_menu);
       write_file(f / renumbered_name, "an earlier renumbered file");
       fs::create_directory(f / changes_name);
     },
     cannot_open_changes, false},
#ifndef _WIN32
    // Symbolic links need privileges on Windows.
    {"renumbered_file_is_a_symbolic_link_to_the_menu_file",
     [](const temp_folder& f) {
       write_file(f / menu_name, some_menu);
       fs::create_symlink(menu_name, f / renumbered_name);
     },
     cannot_open_renumbered, false},
    {"change_list_is_a_symbolic_link_to_the_renumbered_file",
     [](const temp_folder& f) {
       write_file(f / menu_name, some_menu);
       write_file(f / renumbered_name, "an earlier renumbered file");
       fs::create_symlink(renumbered_name, f / changes_name);
     },
     cannot_open_changes, false},
#endif
};

class open_failure_test : public ::testing::TestWithParam<open_failure_case> {};

TEST_P(open_failure_test, reports_the_file_and_ends_with_the_prompt) {
  const open_failure_case& c = GetParam();
  temp_folder folder;
  c.prepare(folder);
  const bool had_menu = fs::is_regular_file(folder / menu_name);
  const bool had_renumbered = fs::is_regular_file(folder / renumbered_name);
  const std::string renumbered_before = had_renumbered ? read_file(folder / renumbered_name) : "";
  const bool had_changes = fs::exists(folder / changes_name);

  const run_output out = run_in(folder.path());
  EXPECT_EQ(out.status, 1);
  EXPECT_EQ(out.console, banner + c.message + prompt);
  if (had_menu) {
    EXPECT_EQ(read_file(folder / menu_name), some_menu);
  }
  if (c.creates_empty_renumbered_file) {
    EXPECT_EQ(read_file(folder / renumbered_name), "");
  } else if (had_renumbered) {
    EXPECT_EQ(read_file(folder / renumbered_name), renumbered_before);
  } else if (!fs::is_directory(folder / renumbered_name)) {
    EXPECT_FALSE(fs::exists(folder / renumbered_name));
  }
  if (!had_changes) {
    EXPECT_FALSE(fs::exists(folder / changes_name));
  }
}

INSTANTIATE_TEST_SUITE_P(cases, open_failure_test, ::testing::ValuesIn(open_failure_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The console (standard output) as one of the run's files, told apart by the identity of the
// opened file, as the tool tells it from its standard output.
file_identity identity_of_file(const fs::path& path) {
  input_file file;
  EXPECT_TRUE(file.open(path)) << path;
  return file.identity();
}

// What a run left on standard output and standard error, and how many lines it waited for.
struct console_run {
  int status;
  std::string console;
  std::string errors;
  int waits;
};

// Runs in `folder` with standard output the file `console_file` and standard error the file
// `errors_file`, each as the tool would identify it, and `input` for the final wait.
console_run run_with_consoles(const fs::path& folder, const file_identity& console_file,
                              const file_identity& errors_file, const std::string& input = "") {
  memory_input in(input);
  memory_console console;
  memory_console errors;
  const int status = renumber_run(folder, in, console, {console_file, errors_file, &errors});
  return {status, console.str(), errors.str(), in.waits};
}

TEST(renumber_run, a_console_that_is_the_menu_file_gets_nothing_and_the_refusal_goes_to_errors) {
  temp_folder folder;
  write_file(folder / menu_name, some_menu);
  const console_run out =
      run_with_consoles(folder.path(), identity_of_file(folder / menu_name), no_file, "\n");
  EXPECT_EQ(out.status, 1);
  EXPECT_EQ(out.console, "");
  EXPECT_EQ(out.errors, standard_output_is_menu);
  EXPECT_EQ(read_file(folder / menu_name), some_menu);
  EXPECT_FALSE(fs::exists(folder / renumbered_name));
  EXPECT_FALSE(fs::exists(folder / changes_name));
}

TEST(renumber_run, standard_error_that_is_the_menu_file_too_gets_nothing_either) {
  temp_folder folder;
  write_file(folder / menu_name, some_menu);
  const file_identity menu = identity_of_file(folder / menu_name);
  const console_run out = run_with_consoles(folder.path(), menu, menu);
  EXPECT_EQ(out.status, 1);
  EXPECT_EQ(out.console, "");
  EXPECT_EQ(out.errors, "");
}

// A console that keeps its bytes but whose identity cannot be read (as under wine, for a handle
// redirected by a Unix shell) may be any of the files: it gets nothing, the refusal goes to
// standard error unless that cannot be told apart either, and no output is made.
TEST(renumber_run, a_console_that_cannot_be_told_apart_from_the_files_gets_nothing) {
  for (const bool errors_known : {true, false}) {
    SCOPED_TRACE(errors_known ? "standard error another file" : "standard error unknown too");
    temp_folder folder;
    write_file(folder / menu_name, some_menu);
    const console_run out =
        run_with_consoles(folder.path(), unknown_file, errors_known ? no_file : unknown_file, "\n");
    EXPECT_EQ(out.status, 1);
    EXPECT_EQ(out.console, "");
    EXPECT_EQ(out.errors, errors_known ? standard_output_is_unknown_file : "");
    EXPECT_EQ(out.waits, 0);
    EXPECT_EQ(read_file(folder / menu_name), some_menu);
    EXPECT_FALSE(fs::exists(folder / renumbered_name));
    EXPECT_FALSE(fs::exists(folder / changes_name));
  }
}

#ifndef _WIN32
// A console that is a file, and a menu file name that leads nowhere it can be told (a link to
// itself): the console may be the menu file, so it gets nothing, and the refusal says why.
TEST(renumber_run, a_console_file_and_a_menu_name_that_cannot_be_followed_is_refused) {
  temp_folder folder;
  fs::create_symlink(menu_name, folder / menu_name);
  write_file(folder / "report.txt", "");
  const console_run out =
      run_with_consoles(folder.path(), identity_of_file(folder / "report.txt"), no_file);
  EXPECT_EQ(out.status, 1);
  EXPECT_EQ(out.console, "");
  EXPECT_EQ(out.errors, standard_output_is_unknown_file);
  EXPECT_FALSE(fs::exists(folder / renumbered_name));
}
#endif

// A console that is a file other than the three gets the whole report.
TEST(renumber_run, a_console_that_is_another_file_gets_the_whole_report) {
  temp_folder folder;
  write_file(folder / menu_name, "[General]\r\n");
  write_file(folder / "report.txt", "");
  const console_run out =
      run_with_consoles(folder.path(), identity_of_file(folder / "report.txt"), no_file);
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(out.console, banner + not_an_i_group("[General]\n") + summary(1) + prompt);
  EXPECT_EQ(out.errors, "");
}

// A UTF-16 menu file is refused before either output is emptied: the renumbered file and the
// change list from before stay as they were. A UTF-8 byte-order mark is an ordinary byte.
TEST(renumber_run, a_utf16_menu_file_is_refused_and_leaves_the_outputs_as_they_were) {
  for (const std::string mark : {"\xff\xfe", "\xfe\xff"}) {
    temp_folder folder;
    const std::string menu = mark + std::string("[\0A\0I\0005\0]\0\r\0\n\0", 14);
    write_file(folder / menu_name, menu);
    write_file(folder / renumbered_name, "the renumbered file from before");
    write_file(folder / changes_name, "the change list from before");
    const run_output out = run_in(folder.path());
    EXPECT_EQ(out.status, 1);
    EXPECT_EQ(out.console, banner + menu_is_utf16 + prompt);
    EXPECT_EQ(read_file(folder / menu_name), menu);
    EXPECT_EQ(read_file(folder / renumbered_name), "the renumbered file from before");
    EXPECT_EQ(read_file(folder / changes_name), "the change list from before");
  }
  for (const std::string start : {"\xff", "\xfe", "\xef\xbb\xbf[AI5]\r\n", "\xfe\xfeKey\r\n"}) {
    temp_folder folder;
    write_file(folder / menu_name, start);
    const run_output out = run_in(folder.path());
    EXPECT_EQ(out.status, 0) << out.console;
    EXPECT_EQ(read_file(folder / renumbered_name), start);
  }
}

TEST(renumber_run, a_console_that_is_an_output_refuses_that_output_without_emptying_it) {
  for (const char* output : {renumbered_name, changes_name}) {
    temp_folder folder;
    write_file(folder / menu_name, some_menu);
    write_file(folder / output, "the console's file");
    memory_input input;
    memory_console console;
    const console_files files{identity_of_file(folder / output), no_file, nullptr};
    EXPECT_EQ(renumber_run(folder.path(), input, console, files), 1);
    const bool is_renumbered = output == std::string(renumbered_name);
    EXPECT_EQ(console.str(),
              banner + (is_renumbered ? cannot_open_renumbered : cannot_open_changes) + prompt);
    EXPECT_EQ(read_file(folder / output), "the console's file");
    EXPECT_EQ(read_file(folder / menu_name), some_menu);
  }
}

#ifndef _WIN32
// Another program keeps replacing the renumbered file by a symbolic link, now to a harmless
// file, now to the menu file, while the tool runs again and again: the menu file must never be
// emptied, whichever link each open meets.
TEST(renumber_run, a_link_to_the_menu_file_swapped_in_during_runs_never_empties_it) {
  temp_folder folder;
  const std::string menu = "[AI3]\r\nKey=1\r\n";
  write_file(folder / menu_name, menu);
  write_file(folder / "harmless.txt", "");
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    const fs::path renumbered = folder / renumbered_name;
    const fs::path next = folder / "next_link";
    std::error_code ignored;
    for (bool to_menu = false; !stop; to_menu = !to_menu) {
      fs::remove(next, ignored);
      fs::create_symlink(to_menu ? menu_name : "harmless.txt", next, ignored);
      fs::rename(next, renumbered, ignored);  // replaces whatever the name held, in one step
    }
  });
  int runs_that_emptied_the_menu = 0;
  for (int i = 0; i < 400; ++i) {
    const run_output out = run_in(folder.path());
    if (read_file(folder / menu_name) != menu) {
      ++runs_that_emptied_the_menu;
      write_file(folder / menu_name, menu);
    }
    EXPECT_TRUE(out.status == 0 || out.console == banner + cannot_open_renumbered + prompt)
        << out.console;
  }
  stop = true;
  swapper.join();
  EXPECT_EQ(runs_that_emptied_the_menu, 0);
}
#endif

#ifndef _WIN32
// Another program keeps swapping the menu file's name between the menu and a link to the
// console's file while the tool runs again and again. The console is judged against the file
// that was opened, so it is refused before anything reaches it, or the run reads the menu: the
// console's file never gets the banner of a run that then refuses it.
TEST(renumber_run, a_menu_name_swapped_for_the_console_file_never_gets_the_banner) {
  temp_folder folder;
  write_file(folder / "real_menu.ini", some_menu);
  write_file(folder / "console.txt", "");
  const file_identity console_file = identity_of_file(folder / "console.txt");
  fs::create_symlink("real_menu.ini", folder / menu_name);
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    const fs::path next = folder / "next_link";
    std::error_code ignored;
    for (bool to_console = false; !stop; to_console = !to_console) {
      fs::remove(next, ignored);
      fs::create_symlink(to_console ? "console.txt" : "real_menu.ini", next, ignored);
      fs::rename(next, folder / menu_name, ignored);
    }
  });
  int refusals = 0;
  int runs_that_read_the_menu = 0;
  // Until both ends have been met often, however the swapper's thread is scheduled.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (int runs = 0; (runs < 400 || refusals < 50 || runs_that_read_the_menu < 50) &&
                     std::chrono::steady_clock::now() < give_up;
       ++runs) {
    const console_run out = run_with_consoles(folder.path(), console_file, no_file);
    if (out.status == 1 && out.console.empty()) {
      ++refusals;
      EXPECT_EQ(out.errors, standard_output_is_menu);
    } else {
      ++runs_that_read_the_menu;
      EXPECT_EQ(out.status, 0) << out.console;
      EXPECT_EQ(out.console, banner + summary(0) + prompt);
    }
  }
  stop = true;
  swapper.join();
  EXPECT_GT(refusals, 0);
  EXPECT_GT(runs_that_read_the_menu, 0);
}
#endif

#ifdef __linux__
// Linux only: /dev/full refuses every write, and /proc/self/mem every read at offset 0.

struct io_failure_case {
  const char* name;
  const char* linked_name;  // the file that is a link to `device`
  const char* device;
  std::string message;
  std::vector<std::pair<const char*, std::string>> files_after;  // closed as usual, with these
};

void PrintTo(const io_failure_case& c, std::ostream* os) { *os << c.name; }

const std::string full_disk_menu = "[AI3]\r\nKey=1\r\n";

const io_failure_case io_failure_cases[] = {
    {"full_disk_for_the_renumbered_file",
     renumbered_name,
     "/dev/full",
     cannot_write_renumbered,
     {{changes_name, as_written(heading + change_record("[AI3]\n", "[AI1]\n"))}}},
    {"full_disk_for_the_change_list",
     changes_name,
     "/dev/full",
     cannot_write_changes,
     {{renumbered_name, as_written("[AI1]\nKey=1\n")}}},
    // The first read fails, before the outputs are opened: neither is made.
    {"failed_read_of_the_menu_file", menu_name, "/proc/self/mem", cannot_read_menu, {}},
};

class io_failure_test : public ::testing::TestWithParam<io_failure_case> {};

TEST_P(io_failure_test, is_reported_instead_of_the_summary) {
  const io_failure_case& c = GetParam();
  temp_folder folder;
  if (std::string_view(c.linked_name) != menu_name) write_file(folder / menu_name, full_disk_menu);
  fs::create_symlink(c.device, folder / c.linked_name);
  const run_output out = run_in(folder.path());
  EXPECT_EQ(out.status, 1);
  EXPECT_EQ(out.console, banner + c.message + prompt);
  for (const auto& [name, contents] : c.files_after) {
    EXPECT_EQ(read_file(folder / name), contents) << name;
  }
  if (c.files_after.empty()) {
    EXPECT_FALSE(fs::exists(folder / renumbered_name));
    EXPECT_FALSE(fs::exists(folder / changes_name));
  }
}

INSTANTIATE_TEST_SUITE_P(cases, io_failure_test, ::testing::ValuesIn(io_failure_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The change list fails at its first write, long before the end of the menu: the renumbered file
// is written to the end all the same, and it is the only output the console does not name. The
// same the other way round.
TEST(renumber_run, an_output_that_still_writes_is_written_to_the_end_when_the_other_fails) {
  std::string menu;
  std::string renumbered;
  for (int i = 1; i <= 40000; ++i) {
    menu += "[AI0]\r\nKey=some setting\r\n";
    renumbered += as_written("[AI" + std::to_string(i) + "]\nKey=some setting\n");
  }
  std::string changes = written_heading;
  for (int i = 1; i <= 40000; ++i) {
    changes += as_written(change_record("[AI0]\n", "[AI" + std::to_string(i) + "]\n"));
  }
  const struct {
    const char* failing_name;
    const char* complete_name;
    const std::string* complete_bytes;
    std::string message;
  } cases[] = {
      {changes_name, renumbered_name, &renumbered, cannot_write_changes},
      {renumbered_name, changes_name, &changes, cannot_write_renumbered},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failing_name);
    temp_folder folder;
    write_file(folder / menu_name, menu);
    fs::create_symlink("/dev/full", folder / c.failing_name);
    const run_output out = run_in(folder.path());
    EXPECT_EQ(out.status, 1);
    EXPECT_EQ(out.console, banner + c.message + prompt);
    EXPECT_TRUE(file_holds(folder / c.complete_name, *c.complete_bytes));
    EXPECT_TRUE(file_holds(folder / menu_name, menu));
  }
}

#endif

#ifdef _WIN32
// An output on a disk that takes every byte but whose flush fails: it closes as every output file
// does, through a handle that cannot be flushed, one open for reading alone (FlushFileBuffers
// fails on it with ERROR_ACCESS_DENIED, under wine too).
class unflushable_output final : public byte_sink {
 public:
  explicit unflushable_output(const fs::path& path)
      : handle_(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~unflushable_output() override { close(); }
  unflushable_output(const unflushable_output&) = delete;
  unflushable_output& operator=(const unflushable_output&) = delete;

  bool write(const char* data, std::size_t size) override {
    bytes.append(data, size);
    return true;
  }
  bool close() override {
    if (closed) return true;
    closed = true;
    return close_output(handle_, file_identity{file_kind::disk_file});
  }

  std::string bytes;
  bool closed = false;

 private:
  HANDLE handle_;
};

TEST(pass_and_report, an_output_whose_flush_fails_at_its_close_is_reported) {
  const std::string menu = "[AI3]\r\nKey=1\r\n";
  for (const bool renumbered_fails : {true, false}) {
    SCOPED_TRACE(renumbered_fails ? "renumbered file" : "change list");
    temp_folder folder;
    testing::memory_source menu_source(menu);
    unflushable_output failing(folder / "output.txt");
    testing::memory_sink other;
    byte_sink& renumbered = renumbered_fails ? static_cast<byte_sink&>(failing) : other;
    byte_sink& changes = renumbered_fails ? static_cast<byte_sink&>(other) : failing;
    memory_input input;
    memory_console console;
    text_reader menu_text(menu_source);
    EXPECT_EQ(pass_and_report(menu_text, renumbered, changes, input, console), 1);
    EXPECT_EQ(console.str(),
              (renumbered_fails ? cannot_write_renumbered : cannot_write_changes) + prompt);
    EXPECT_TRUE(failing.closed);
    // Every byte was written: only the flush failed.
    const std::string renumbered_bytes = as_written("[AI1]\nKey=1\n");
    const std::string changes_bytes = as_written(heading + change_record("[AI3]\n", "[AI1]\n"));
    EXPECT_EQ(failing.bytes, renumbered_fails ? renumbered_bytes : changes_bytes);
    EXPECT_EQ(other.bytes, renumbered_fails ? changes_bytes : renumbered_bytes);
  }
}
#endif

}  // namespace
}  // namespace renumber
