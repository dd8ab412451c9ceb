// A whole run in a folder, in-process, with memory running out at each of its allocations in
// turn, from the banner to the prompt: opening the files, the pass, closing them, the summary.
// Whichever allocation fails, the run must report it and name every output it left incomplete
// (or, where the failure is made up for, end as a complete run), with the files closed and
// nothing thrown.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include "byte_compare.h"
#include "memory_stream.h"
#include "renumber_run.h"
#include "temp_folder.h"
#include "tool_texts.h"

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
};

allocation_plan plan;

void* allocate(std::size_t size) {
  if (plan.armed) {
    ++plan.count;
    if (plan.fail_at != 0 &&
        (plan.count == plan.fail_at || (plan.later_ones_fail && plan.count > plan.fail_at))) {
      return nullptr;
    }
  }
  return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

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
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }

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

// The same for the run on open streams, with every stream closed, whether memory runs out in the
// pass or for the summary after it.
TEST(memory_exhaustion, any_allocation_of_the_run_on_open_streams_that_fails_is_reported) {
  const std::string menu = menu_text();
  const auto run_on_streams = [&](const allocation_plan& next_plan, testing::memory_source& source,
                                  testing::memory_sink& renumbered, testing::memory_sink& changes) {
    return run_under(next_plan, [&](console_input& input, console_output& console) {
      text_reader menu_text(source);
      return renumber_open_files(menu_text, renumbered, changes, input, console);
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

}  // namespace
}  // namespace renumber
