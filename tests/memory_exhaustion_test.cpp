// A whole run in a folder, in-process, with memory running out at each of its allocations in
// turn, from the banner to the prompt: opening the files, the pass, closing them, the summary.
// Whichever allocation fails, the run must report it and name every output it left incomplete
// (or, where the failure is made up for, end as a complete run), with the files closed and
// nothing thrown. Each buffer that a run can do without, or must report, fails on its own too:
// the console stream's, the writers' larger ones for a large file, the reader's first block. A
// console stream with one message asks for no large buffer at all.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "byte_compare.h"
#include "memory_stream.h"
#include "renumber_arguments.h"
#include "renumber_run.h"
#include "temp_folder.h"
#include "tool_texts.h"

#ifdef _WIN32
#include "windows_api.h"
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#ifdef __linux__
#include <dirent.h>
#endif

namespace {

// The allocations counted while a run is measured; the first to fail, and whether every later
// one fails too (memory that has run out) or only that one (memory that is back at once).
struct allocation_plan {
  bool armed = false;
  std::size_t count = 0;
  std::size_t fail_at = 0;  // 1 for the first allocation; 0 for none
  bool later_ones_fail = false;
  std::size_t fail_size = 0;  // every allocation of exactly this many bytes fails; 0 for none
  std::size_t failed = 0;     // how many allocations were made to fail
};

allocation_plan plan;

void* allocate(std::size_t size) {
  if (plan.armed) {
    ++plan.count;
    if ((plan.fail_at != 0 &&
         (plan.count == plan.fail_at || (plan.later_ones_fail && plan.count > plan.fail_at))) ||
        (plan.fail_size != 0 && size == plan.fail_size)) {
      ++plan.failed;
      return nullptr;
    }
  }
  return std::malloc(size == 0 ? 1 : size);
}

// Not inlined into the replaced delete operators: GCC would take the free() of what the replaced
// new operators gave for a mismatched pair.
[[gnu::noinline]] void release(void* memory) noexcept { std::free(memory); }

}  // namespace

// The address sanitizer's allocator returns null for a request it cannot meet, as the system's
// does, in place of ending the program: the reader's block is asked for so below.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

// Every allocation of this test program goes through these; only a run under an armed plan is
// counted and made to fail.
void* operator new(std::size_t size) {
  void* const memory = allocate(size);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* memory) noexcept { release(memory); }
void operator delete[](void* memory) noexcept { release(memory); }
void operator delete(void* memory, std::size_t) noexcept { release(memory); }
void operator delete[](void* memory, std::size_t) noexcept { release(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { release(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { release(memory); }

namespace renumber {
namespace {

namespace fs = std::filesystem;
using testing::file_holds;
using testing::same_bytes;
using testing::temp_folder;
using testing::write_file;
using namespace testing;  // the file names and console texts

// Returns the number of descriptors this process has open (-1 where that cannot be told).
int open_descriptors() {
#ifdef __linux__
  DIR* const folder = opendir("/proc/self/fd");
  if (folder == nullptr) return -1;
  int count = 0;
  while (readdir(folder) != nullptr) ++count;
  closedir(folder);
  return count;
#else
  return -1;
#endif
}

// Enough families and lines for the table and the change list to grow during the pass.
std::string menu_text() {
  std::string menu;
  for (int i = 0; i < 300; ++i) {
    menu += "[Family" + std::to_string(i % 40) + "I9] tail\r\nKey=" + std::to_string(i) + "\r\n";
  }
  return menu;
}

struct run_result {
  int status = -1;
  bool threw = false;
  std::string console;
};

// One run, `run(input, console)`, under `next_plan`; the plan is disarmed again before anything
// is checked.
template <typename run_function>
run_result run_under(const allocation_plan& next_plan, run_function run) {
  run_result result;
  memory_console console;  // its room is made before the plan is armed
  memory_input input;
  plan = next_plan;
  plan.armed = true;
  try {
    result.status = run(input, console);
  } catch (...) {
    result.threw = true;
  }
  plan.armed = false;
  result.console = console.str();
  return result;
}

// One run in `folder` under `next_plan`, with standard output and error as `files` says.
run_result run_with(const temp_folder& folder, const allocation_plan& next_plan,
                    const console_files& files = {}) {
  return run_under(next_plan, [&](console_input& input, console_output& console) {
    return renumber_run(folder.path(), input, console, files);
  });
}

TEST(memory_exhaustion,
     any_allocation_of_a_run_that_fails_is_reported_and_names_the_incomplete_outputs) {
  const std::string menu = menu_text();
  // The outputs of a complete run, and how many allocations it makes.
  std::string renumbered;
  std::string changes;
  std::string complete_console;
  std::size_t allocations = 0;
  {
    temp_folder folder;
    write_file(folder / menu_name, menu);
    const run_result complete = run_with(folder, {});
    ASSERT_EQ(complete.status, 0);
    ASSERT_FALSE(complete.threw);
    allocations = plan.count;
    complete_console = complete.console;
    renumbered = read_file(folder / renumbered_name);
    changes = read_file(folder / changes_name);
  }
  ASSERT_GT(allocations, 10u);
  ASSERT_EQ(complete_console, banner + summary(0) + prompt);

  const int descriptors_before = open_descriptors();
  for (const bool later_ones_fail : {false, true}) {
    for (std::size_t n = 1; n <= allocations; ++n) {
      SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(allocations) +
                   (later_ones_fail ? ", and every later one," : "") + " fails");
      temp_folder folder;
      write_file(folder / menu_name, menu);
      allocation_plan failing;
      failing.fail_at = n;
      failing.later_ones_fail = later_ones_fail;
      const run_result r = run_with(folder, failing);
      EXPECT_FALSE(r.threw);
      if (r.status == 0) {
        EXPECT_TRUE(same_bytes(r.console, complete_console));
        EXPECT_TRUE(file_holds(folder / renumbered_name, renumbered));
        EXPECT_TRUE(file_holds(folder / changes_name, changes));
      } else {
        // The memory message, then each output that did not get its whole text; an output not
        // named is complete, or was never made.
        EXPECT_EQ(r.status, 1);
        const bool names_renumbered = r.console.find(renumbered_incomplete) != std::string::npos;
        const bool names_changes = r.console.find(changes_incomplete) != std::string::npos;
        EXPECT_TRUE(same_bytes(r.console, banner + out_of_memory +
                                              (names_renumbered ? renumbered_incomplete : "") +
                                              (names_changes ? changes_incomplete : "") + prompt));
        if (!names_renumbered && fs::exists(folder / renumbered_name)) {
          EXPECT_TRUE(file_holds(folder / renumbered_name, renumbered));
        }
        if (!names_changes && fs::exists(folder / changes_name)) {
          EXPECT_TRUE(file_holds(folder / changes_name, changes));
        }
      }
      EXPECT_TRUE(file_holds(folder / menu_name, menu));
      EXPECT_EQ(open_descriptors(), descriptors_before) << "a file was left open";
    }
  }
}

// The console is a file, which must be judged before anything is written to it. When it is the
// menu file, nothing at all is written to it, whichever allocation fails. When it is another file,
// only memory that runs out before it could be judged (for the files' names) leaves it without a
// word, and no file is touched then; from the first allocation after that on, every failure is
// reported on it, the prompt last.
TEST(memory_exhaustion, a_console_that_is_a_file_gets_the_report_unless_it_is_the_menu_file) {
  const std::string menu = menu_text();
  for (const bool console_is_menu : {false, true}) {
    SCOPED_TRACE(console_is_menu ? "the console is the menu file" : "the console is another file");
    bool reported_before = false;
    for (std::size_t n = 1;; ++n) {
      SCOPED_TRACE("allocation " + std::to_string(n) + " fails");
      temp_folder folder;
      write_file(folder / menu_name, menu);
      write_file(folder / "report.txt", "");
      const file_identity console =
          identify_path(folder / (console_is_menu ? menu_name : "report.txt"));
      memory_console errors;
      allocation_plan failing;
      failing.fail_at = n;
      const run_result r = run_with(folder, failing, {console, no_file, &errors});
      EXPECT_FALSE(r.threw);
      EXPECT_TRUE(file_holds(folder / menu_name, menu));
      if (r.status == 0) {  // the failure was made up for
        EXPECT_FALSE(console_is_menu);
        EXPECT_TRUE(same_bytes(r.console, banner + summary(0) + prompt));
      } else if (console_is_menu || (r.console.empty() && !reported_before)) {
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(same_bytes(r.console, ""));
        EXPECT_FALSE(fs::exists(folder / renumbered_name));
      } else if (plan.count >= n) {
        EXPECT_EQ(r.status, 1);
        reported_before = true;
        EXPECT_EQ(r.console.rfind(banner + out_of_memory, 0), 0u) << r.console;
        EXPECT_EQ(r.console.rfind(prompt), r.console.size() - prompt.size()) << r.console;
      }
      if (plan.count < n) break;  // no allocation failed: every one has had its turn
    }
  }
}

// The arguments read with memory that runs out at each allocation in turn: the run, in the folder
// of the menu file's path they give, reports what failed, or completes; never a run elsewhere,
// nothing thrown.
TEST(memory_exhaustion, reading_the_arguments_without_memory_runs_nowhere_else) {
  const std::string menu = menu_text();
  for (std::size_t n = 1;; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n) + " fails");
    temp_folder folder;
    write_file(folder / menu_name, menu);
    const std::vector<fs::path> arguments{folder / menu_name};
    allocation_plan failing;
    failing.fail_at = n;
    const run_result r = run_under(failing, [&](console_input& input, console_output& console) {
      return renumber_with_arguments(arguments, true, "1.0.0", input, console, {});
    });
    EXPECT_FALSE(r.threw);
    EXPECT_TRUE(file_holds(folder / menu_name, menu));
    if (r.status == 0) {
      EXPECT_TRUE(same_bytes(r.console, banner + summary(0) + prompt));
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.console.rfind(banner + out_of_memory, 0), 0u) << r.console;
      EXPECT_EQ(r.console.rfind(prompt), r.console.size() - prompt.size()) << r.console;
    }
    if (plan.count < n) break;  // no allocation failed: every one has had its turn
  }
}

// The same for the run on open streams, with every stream closed, whether memory runs out in the
// pass or for the summary after it.
TEST(memory_exhaustion, any_allocation_of_the_run_on_open_streams_that_fails_is_reported) {
  const std::string menu = menu_text();
  const auto run_on_streams = [&](const allocation_plan& next_plan, testing::memory_source& source,
                                  testing::memory_sink& renumbered, testing::memory_sink& changes) {
    return run_under(next_plan, [&](console_input& input, console_output& console) {
      text_reader menu_text(source);
      return pass_and_report(menu_text, renumbered, changes, input, console);
    });
  };
  std::size_t allocations = 0;
  std::string complete_console;
  {
    testing::memory_source source(menu);
    testing::memory_sink renumbered, changes;
    const run_result complete = run_on_streams({}, source, renumbered, changes);
    ASSERT_EQ(complete.status, 0);
    allocations = plan.count;
    complete_console = complete.console;
  }
  ASSERT_EQ(complete_console, summary(0) + prompt);
  for (const bool later_ones_fail : {false, true}) {
    for (std::size_t n = 1; n <= allocations; ++n) {
      SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(allocations) +
                   (later_ones_fail ? ", and every later one," : "") + " fails");
      testing::memory_source source(menu);
      testing::memory_sink renumbered, changes;
      allocation_plan failing;
      failing.fail_at = n;
      failing.later_ones_fail = later_ones_fail;
      const run_result r = run_on_streams(failing, source, renumbered, changes);
      EXPECT_FALSE(r.threw);
      if (r.status == 0) {
        EXPECT_TRUE(same_bytes(r.console, complete_console));
      } else {
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(same_bytes(r.console, out_of_memory + renumbered_incomplete +
                                              changes_incomplete + prompt) ||
                    same_bytes(r.console, out_of_memory + prompt));  // for the summary's text
      }
      EXPECT_TRUE(source.closed && renumbered.closed && changes.closed);
    }
  }
}

// Keeps the size and a digest of what is written, not the bytes: the large files below would
// need hundreds of MB, and it allocates nothing.
class digest_sink final : public byte_sink {
 public:
  bool write(const char* data, std::size_t size) override {
    for (std::size_t i = 0; i < size; ++i) {
      digest = (digest ^ static_cast<unsigned char>(data[i])) * 0x100000001b3;  // FNV-1a
    }
    written += size;
    return true;
  }
  bool close() override {
    closed = true;
    return true;
  }

  std::uint64_t digest = 0xcbf29ce484222325;
  std::uint64_t written = 0;
  bool closed = false;
};

// A console file, opened as standard output would be.
#ifdef _WIN32
file_handle create_console_file(const fs::path& path) {
  return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}
void close_console_file(file_handle handle) { CloseHandle(handle); }
#else
file_handle create_console_file(const fs::path& path) {
  return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}
void close_console_file(file_handle handle) { close(handle); }
#endif

// Returns `text` with each LF as the platform's console line end, as the console stream writes it.
std::string on_the_console(std::string_view text) {
  std::string shown;
  for (const char c : text) {
    if (c == '\n') {
      shown += platform_console_line_end();
    } else {
      shown += c;
    }
  }
  return shown;
}

// What a run whose one buffer could not be allocated left: its status, what its console got, and
// what it should have got.
struct buffer_run {
  run_result run;
  std::string expected_console;
  bool outputs_as_expected = false;
};

// The console stream's buffer fails: it falls back to its small one, which must hold every
// warning, the summary and the prompt, each byte once, none past what was written.
buffer_run run_with_console_on_the_small_buffer() {
  temp_folder folder;
  std::string menu;
  std::string warnings;
  for (int i = 0; i < 2000; ++i) {
    const std::string line = "[General" + std::string(static_cast<std::size_t>(i % 300), 'g') + "]";
    menu += line + "\r\n";
    warnings += not_an_i_group(line + "\n");
  }
  menu += "[AI7]\r\n";
  write_file(folder / menu_name, menu);
  const file_handle console_file = create_console_file(folder / "console.txt");
  buffer_run result;
  {
    allocation_plan failing;
    failing.fail_size = system_console::buffer_size;
    plan = failing;
    plan.armed = true;
    memory_input input;
    try {
      system_console console(console_file);
      result.run.status = renumber_run(folder.path(), input, console);
    } catch (...) {
      result.run.threw = true;
    }
    plan.armed = false;
  }
  EXPECT_GT(plan.failed, 0u) << "the console stream never asked for its buffer";
  close_console_file(console_file);
  result.run.console = read_file(folder / "console.txt");
  result.expected_console = on_the_console(banner + warnings + summary(2000) + prompt);
  result.outputs_as_expected =
      file_holds(folder / changes_name, as_written(heading + change_record("[AI7]\n", "[AI1]\n")));
  return result;
}

// A menu file larger than the size from which the writers take their larger buffers, whose every
// line is a renumbered header, so that the change list passes that size too.
std::string large_menu() {
  std::string menu;
  while (menu.size() < large_file_size + large_file_size / 8) {
    menu += "[Family of headers I0] with a tail\r\n";
  }
  return menu;
}

// Runs the streams on `menu` under `next_plan`; the sinks keep digests of the outputs.
run_result run_large_streams(const std::string& menu, const allocation_plan& next_plan,
                             digest_sink& renumbered, digest_sink& changes,
                             std::size_t reader_block = default_block_size) {
  testing::memory_source source(menu);
  return run_under(next_plan, [&](console_input& input, console_output& console) {
    text_reader menu_text(source, reader_block);
    return pass_and_report(menu_text, renumbered, changes, input, console);
  });
}

// The writers' larger buffers fail: they go on with the buffers they have, to the end.
buffer_run run_with_writers_on_their_first_buffers() {
  const std::string menu = large_menu();
  digest_sink complete_renumbered, complete_changes;
  const run_result complete = run_large_streams(menu, {}, complete_renumbered, complete_changes);
  EXPECT_GT(complete_changes.written, large_file_size);
  digest_sink renumbered, changes;
  allocation_plan failing;
  failing.fail_size = large_block_size;
  buffer_run result;
  result.run = run_large_streams(menu, failing, renumbered, changes);
  // Each writer asks at each flush from that size on, and goes on with the buffer it has.
  EXPECT_GE(plan.failed, 2u) << "the writers never asked for their larger buffers";
  result.expected_console = complete.console;
  result.outputs_as_expected = renumbered.written == complete_renumbered.written &&
                               renumbered.digest == complete_renumbered.digest &&
                               changes.written == complete_changes.written &&
                               changes.digest == complete_changes.digest;
  return result;
}

// The reader's first block fails. It is taken with the C library's realloc, not `new`, so the
// plan cannot fail it: a block larger than any allocator gives stands in for it.
buffer_run run_with_no_first_block_for_the_reader() {
  const std::string menu = "[AI3]\r\nKey=1\r\n";
  digest_sink renumbered, changes;
  buffer_run result;
  result.run = run_large_streams(menu, {}, renumbered, changes, std::size_t{1} << 62);
  result.expected_console = out_of_memory + renumbered_incomplete + changes_incomplete + prompt;
  // The change list has its heading alone, the renumbered file nothing.
  result.outputs_as_expected = renumbered.written == 0 && changes.written == written_heading.size();
  return result;
}

struct failed_buffer_case {
  const char* name;
  buffer_run (*run)();
  int status;  // 0 where the run makes up for the buffer, 1 where it gives the memory message
};

void PrintTo(const failed_buffer_case& c, std::ostream* os) { *os << c.name; }

const failed_buffer_case failed_buffer_cases[] = {
    {"console_buffer", run_with_console_on_the_small_buffer, 0},
    {"writers_larger_buffers", run_with_writers_on_their_first_buffers, 0},
    {"readers_first_block", run_with_no_first_block_for_the_reader, 1},
};

class failed_buffer_test : public ::testing::TestWithParam<failed_buffer_case> {};

// A buffer that cannot be allocated gives the memory message or is made up for: never a crash,
// never a byte on the console that was not written to it.
TEST_P(failed_buffer_test, gives_the_memory_message_or_completes) {
  const failed_buffer_case& c = GetParam();
  const buffer_run r = c.run();
  EXPECT_FALSE(r.run.threw);
  EXPECT_EQ(r.run.status, c.status);
  EXPECT_TRUE(same_bytes(r.run.console, r.expected_console));
  EXPECT_TRUE(r.outputs_as_expected);
}

INSTANTIATE_TEST_SUITE_P(cases, failed_buffer_test, ::testing::ValuesIn(failed_buffer_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A console stream that is given one message, as standard error is given a refusal, writes it
// from its small buffer and asks for no large one; a stream given more takes the large one.
TEST(memory_exhaustion, a_console_with_one_message_asks_for_no_large_buffer) {
  const std::string longer_report(3 * system_console::buffer_size, 'r');
  for (const std::string* text : {&standard_output_is_unknown_file, &longer_report}) {
    const bool one_message = text == &standard_output_is_unknown_file;
    SCOPED_TRACE(one_message ? "one message" : "a longer report");
    temp_folder folder;
    const file_handle console_file = create_console_file(folder / "console.txt");
    allocation_plan counting;
    counting.fail_size = system_console::buffer_size;
    plan = counting;
    plan.armed = true;
    {
      system_console console(console_file);
      console.write(*text);
      EXPECT_TRUE(console.flush());
    }
    plan.armed = false;
    close_console_file(console_file);
    EXPECT_EQ(plan.failed, one_message ? 0u : 1u);
    EXPECT_TRUE(same_bytes(read_file(folder / "console.txt"), on_the_console(*text)));
  }
}

}  // namespace
}  // namespace renumber
