// The file layer: the write loop's count of what a system write took, which files may be one
// file, the identities of the kinds of file, the menu file's check for a change, a file's handle
// with its one owner, an output's room asked for ahead, and on Windows an output's close, which
// fails where its flush fails.
#include "files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "temp_folder.h"

#ifdef _WIN32
#include "windows_api.h"
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef __linux__
#include <sys/sysmacros.h>
#endif

namespace renumber {
namespace {

namespace fs = std::filesystem;
using testing::temp_folder;
using testing::write_file;

// A system write that takes some of what it is given and reports a count, true or not.
struct reporting_case {
  const char* name;
  // Returns the count the call reports when given `given` bytes; it takes min(report, given).
  long long (*report)(std::size_t given);
  bool succeeds;
};

void PrintTo(const reporting_case& c, std::ostream* os) { *os << c.name; }

const reporting_case reporting_cases[] = {
    {"takes_all", [](std::size_t given) { return static_cast<long long>(given); }, true},
    // A console seen to report twice what it was given: all of it was taken, no more.
    {"reports_twice_the_count", [](std::size_t given) { return 2 * static_cast<long long>(given); },
     true},
    {"takes_three_bytes_a_call",
     [](std::size_t given) { return static_cast<long long>(given < 3 ? given : 3); }, true},
    {"takes_nothing", [](std::size_t) { return 0LL; }, false},
    {"fails", [](std::size_t) { return -1LL; }, false},
};

class write_in_turns_test : public ::testing::TestWithParam<reporting_case> {};

TEST_P(write_in_turns_test, hands_over_every_byte_once_and_never_past_the_end) {
  const reporting_case& c = GetParam();
  const std::string text = "[AI1]\r\nKey=some setting\r\n";
  std::string taken;
  const char* const end = text.data() + text.size();
  bool past_the_end = false;
  const bool written = write_in_turns(
      text.data(), text.size(), [&](const char* data, std::size_t size) -> long long {
        past_the_end = past_the_end || data + size > end || size == 0;
        const long long report = c.report(size);
        if (report > 0) taken.append(data, std::min(size, static_cast<std::size_t>(report)));
        return report;
      });
  EXPECT_EQ(written, c.succeeds);
  EXPECT_FALSE(past_the_end);
  if (c.succeeds) {
    EXPECT_EQ(taken, text);
  }
}

INSTANTIATE_TEST_SUITE_P(cases, write_in_turns_test, ::testing::ValuesIn(reporting_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// What each kind of identity answers: the run's rules ask only these questions.
struct kind_case {
  const char* name;
  file_kind kind;
  bool is_shared_device;
  bool is_known;
  bool is_disk_file;
  bool keeps_its_bytes;
};

void PrintTo(const kind_case& c, std::ostream* os) { *os << c.name; }

const kind_case kind_cases[] = {
    {"shared_device", file_kind::shared_device, true, true, false, false},
    {"other", file_kind::other, false, true, false, false},
    {"disk_file", file_kind::disk_file, false, true, true, true},
    {"disk_device", file_kind::disk_device, false, true, false, true},
    {"unknown", file_kind::unknown, false, false, false, true},
};

class file_kind_test : public ::testing::TestWithParam<kind_case> {};

TEST_P(file_kind_test, answers_the_questions_asked_of_it) {
  const kind_case& c = GetParam();
  const file_identity identity{c.kind, 1, 5};
  EXPECT_EQ(identity.is_shared_device(), c.is_shared_device);
  EXPECT_EQ(identity.is_known(), c.is_known);
  EXPECT_EQ(identity.is_disk_file(), c.is_disk_file);
  EXPECT_EQ(identity.keeps_its_bytes(), c.keeps_its_bytes);
}

INSTANTIATE_TEST_SUITE_P(cases, file_kind_test, ::testing::ValuesIn(kind_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(file_identity, no_file_is_a_shared_device_and_unknown_file_keeps_its_bytes) {
  EXPECT_TRUE(no_file.is_shared_device());
  EXPECT_FALSE(unknown_file.is_known());
  EXPECT_TRUE(unknown_file.keeps_its_bytes());
}

// An identity of `kind`, of `size` bytes last written at `modified`.
constexpr file_identity identity(file_kind kind, std::uint64_t device, std::uint64_t file,
                                 std::uint64_t size = 100, std::int64_t modified = 7) {
  return {kind, device, file, size, modified, modified};
}

constexpr file_identity disk_file(std::uint64_t device, std::uint64_t file,
                                  std::uint64_t size = 100, std::int64_t modified = 7) {
  return identity(file_kind::disk_file, device, file, size, modified);
}

// Two identities, and whether they may be, and are known to be, one file.
struct same_file_case {
  const char* name;
  file_identity a;
  file_identity b;
  bool may_be_same;
  bool is_same;
};

void PrintTo(const same_file_case& c, std::ostream* os) { *os << c.name; }

const same_file_case same_file_cases[] = {
    {"one_file", disk_file(1, 5), disk_file(1, 5), true, true},
    {"another_number_on_the_device", disk_file(1, 5), disk_file(1, 6), false, false},
    // An overlay mount shows the file of its upper folder under another device, with its
    // number, size and last write: such a file may be the same one, though it is not known to be.
    {"same_number_size_and_last_write_on_another_device", disk_file(1, 5), disk_file(2, 5), true,
     false},
    {"another_size_on_another_device", disk_file(1, 5), disk_file(2, 5, 101), false, false},
    {"another_last_write_on_another_device", disk_file(1, 5), disk_file(2, 5, 100, 8), false,
     false},
    // A copy that keeps the times (cp -p) on another file system.
    {"another_number_on_another_device", disk_file(1, 5), disk_file(2, 6), false, false},
    // Disks themselves have no size or times to match.
    {"a_disk_and_a_file_of_its_number_on_another_device", identity(file_kind::disk_device, 1, 5),
     disk_file(2, 5), false, false},
    {"two_nodes_of_one_disk", identity(file_kind::disk_device, 1, 0),
     identity(file_kind::disk_device, 1, 0), true, true},
    {"a_fifo_and_itself", identity(file_kind::other, 1, 5), identity(file_kind::other, 1, 5), true,
     true},
    {"a_fifo_and_another", identity(file_kind::other, 1, 5), identity(file_kind::other, 1, 6),
     false, false},
    // A shared device is never a file of the run.
    {"a_shared_device_and_itself", identity(file_kind::shared_device, 1, 5),
     identity(file_kind::shared_device, 1, 5), false, false},
    {"a_shared_device_and_a_file", identity(file_kind::shared_device, 1, 5), disk_file(1, 5), false,
     false},
    {"no_file_and_an_unknown_file", no_file, unknown_file, false, false},
    // A file that cannot be told apart may be any file.
    {"an_unknown_file_and_a_file", unknown_file, disk_file(1, 5), true, false},
    {"a_file_and_an_unknown_file", disk_file(3, 9), unknown_file, true, false},
    {"two_unknown_files", unknown_file, unknown_file, true, false},
};

class same_file_test : public ::testing::TestWithParam<same_file_case> {};

TEST_P(same_file_test, tells_which_files_may_be_one) {
  const same_file_case& c = GetParam();
  EXPECT_EQ(may_be_same_file(c.a, c.b), c.may_be_same);
  EXPECT_EQ(may_be_same_file(c.b, c.a), c.may_be_same);
  EXPECT_EQ(is_same_file(c.a, c.b), c.is_same);
}

INSTANTIATE_TEST_SUITE_P(cases, same_file_test, ::testing::ValuesIn(same_file_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(identify_path, finds_the_file_a_name_leads_to_and_no_file_for_a_missing_name) {
  temp_folder folder;
  write_file(folder / "a.txt", "a");
  write_file(folder / "b.txt", "b");
  input_file a;
  ASSERT_TRUE(a.open(folder / "a.txt"));
  const file_identity by_name = identify_path(folder / "a.txt");
  EXPECT_TRUE(by_name.is_disk_file());
  EXPECT_TRUE(may_be_same_file(by_name, a.identity()));
  EXPECT_FALSE(may_be_same_file(identify_path(folder / "b.txt"), a.identity()));
  // A folder is no file on a disk: it has no size or times that tell, and is never the menu file.
  EXPECT_EQ(identify_path(folder.path()).kind, file_kind::other);
  const file_identity missing = identify_path(folder / "missing.txt");
  EXPECT_FALSE(may_be_same_file(missing, a.identity()));
  EXPECT_FALSE(may_be_same_file(missing, unknown_file));
}

// Reads `file` to its end.
void read_to_the_end(input_file& file) {
  char buffer[16];
  for (read_result got = file.read(buffer, sizeof buffer); got.count > 0 && !got.failed;
       got = file.read(buffer, sizeof buffer)) {
  }
}

// The menu file as another program may change it while it is read, after the tool has read it
// to its end: every change shows, and a file left alone is unchanged.
struct change_case {
  const char* name;
  void (*change)(const fs::path& path);
  bool shows;
};

void PrintTo(const change_case& c, std::ostream* os) { *os << c.name; }

const std::string read_menu = "[AI3]\r\nKey=1\r\n[BI7]\r\n";

// Waits past the clock's step, so that a change gets a time of its own.
void after_a_clock_step() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }

const change_case change_cases[] = {
    {"left_alone", [](const fs::path&) {}, false},
    {"read_again_by_another_program", [](const fs::path& path) { testing::read_file(path); },
     false},
    {"appended_to", [](const fs::path& path) { std::ofstream(path, std::ios::app) << "[CI1]\r\n"; },
     true},
    {"emptied", [](const fs::path& path) { fs::resize_file(path, 0); }, true},
    {"rewritten_with_the_same_size",
     [](const fs::path& path) {
       after_a_clock_step();
       write_file(path, std::string(read_menu.size(), 'x'));
     },
     true},
    // The last write put back after a rewrite, as a copy that keeps the times: its status change
    // (on Windows its change time) tells, and its bytes.
    {"rewritten_with_its_last_write_put_back",
     [](const fs::path& path) {
       const fs::file_time_type modified = fs::last_write_time(path);
       after_a_clock_step();
       write_file(path, std::string(read_menu.size(), 'x'));
       fs::last_write_time(path, modified);
     },
     true},
};

class changed_since_open_test : public ::testing::TestWithParam<change_case> {};

TEST_P(changed_since_open_test, shows_every_change_to_the_file_read) {
  const change_case& c = GetParam();
  temp_folder folder;
  write_file(folder / "menu.ini", read_menu);
  input_file file;
  ASSERT_TRUE(file.open(folder / "menu.ini"));
  read_to_the_end(file);
  c.change(folder / "menu.ini");
  EXPECT_EQ(file.changed_since_open(), c.shows);
}

INSTANTIATE_TEST_SUITE_P(cases, changed_since_open_test, ::testing::ValuesIn(change_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The size and times of a file at its open and after the pass, with times that cannot tell (put
// back, or too coarse: FAT keeps no change time), and the bytes read: only the size and the count
// of bytes read can tell these changes.
struct size_change_case {
  const char* name;
  std::uint64_t size_now;
  std::uint64_t bytes_read;
  bool read_to_its_end;
  bool shows;
};

void PrintTo(const size_change_case& c, std::ostream* os) { *os << c.name; }

const size_change_case size_change_cases[] = {
    {"read_whole_and_left_alone", 1000, 1000, true, false},
    {"read_in_part_and_left_alone", 1000, 400, false, false},
    {"cut_after_the_read", 600, 1000, true, true},
    {"cut_during_the_read_read_to_that_end_and_grown_back", 1000, 600, true, true},
    {"grown_during_the_read_and_cut_back", 1000, 1200, false, true},
    {"grown_during_the_read_read_to_its_end_and_cut_back", 1000, 1200, true, true},
    {"grown_after_the_read", 1200, 1000, true, true},
};

class size_change_test : public ::testing::TestWithParam<size_change_case> {};

TEST_P(size_change_test, shows_where_the_size_or_the_bytes_read_differ) {
  const size_change_case& c = GetParam();
  const file_identity at_open = identity(file_kind::disk_file, 1, 5, 1000, 7);
  const file_identity now = identity(file_kind::disk_file, 1, 5, c.size_now, 7);
  EXPECT_EQ(size_or_times_tell_a_change(at_open, now, c.bytes_read, c.read_to_its_end), c.shows);
}

INSTANTIATE_TEST_SUITE_P(cases, size_change_test, ::testing::ValuesIn(size_change_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(size_or_times_tell_a_change, each_time_and_the_kind_tell) {
  const file_identity at_open = identity(file_kind::disk_file, 1, 5, 1000, 7);
  file_identity modified = at_open;
  modified.modified = 8;
  file_identity changed = at_open;
  changed.changed = 8;
  EXPECT_FALSE(size_or_times_tell_a_change(at_open, at_open, 1000, true));
  EXPECT_TRUE(size_or_times_tell_a_change(at_open, modified, 1000, true));
  EXPECT_TRUE(size_or_times_tell_a_change(at_open, changed, 1000, true));
  EXPECT_TRUE(size_or_times_tell_a_change(at_open, unknown_file, 1000, true));
}

// A file whose times cannot tell a change: it is read again after the pass, and its bytes decide.
// Writes through a memory map of a page already written through it stamp no time.
class file_map {
 public:
  explicit file_map(const fs::path& path, std::size_t size) : size_(size) {
#ifdef _WIN32
    file_ =
        CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file_ == INVALID_HANDLE_VALUE) return;
    mapping_ = CreateFileMappingW(file_, nullptr, PAGE_READWRITE, 0, 0, nullptr);
    if (mapping_ == nullptr) return;
    bytes_ = static_cast<char*>(MapViewOfFile(mapping_, FILE_MAP_WRITE, 0, 0, size));
#else
    descriptor_ = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (descriptor_ < 0) return;
    void* const bytes = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor_, 0);
    if (bytes != MAP_FAILED) bytes_ = static_cast<char*>(bytes);
#endif
  }
  ~file_map() {
#ifdef _WIN32
    if (bytes_ != nullptr) UnmapViewOfFile(bytes_);
    if (mapping_ != nullptr) CloseHandle(mapping_);
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
#else
    if (bytes_ != nullptr) munmap(bytes_, size_);
    if (descriptor_ >= 0) close(descriptor_);
#endif
  }
  file_map(const file_map&) = delete;
  file_map& operator=(const file_map&) = delete;

  bool mapped() const { return bytes_ != nullptr; }
  // Writes `text` over the file's first bytes, through the map.
  void write(std::string_view text) { std::copy(text.begin(), text.end(), bytes_); }

 private:
  std::size_t size_;
  char* bytes_ = nullptr;
#ifdef _WIN32
  HANDLE file_ = INVALID_HANDLE_VALUE;
  HANDLE mapping_ = nullptr;
#else
  int descriptor_ = -1;
#endif
};

// The size and times of `path` as identify_path reads them.
file_identity stamps_of(const fs::path& path) {
  input_file file;
  EXPECT_TRUE(file.open(path));
  return file.identity();
}

TEST(changed_since_open, a_rewrite_that_stamps_no_time_shows_by_the_bytes_read_again) {
  for (const bool rewritten : {false, true}) {
    SCOPED_TRACE(rewritten ? "rewritten" : "left alone");
    temp_folder folder;
    write_file(folder / "menu.ini", read_menu);
    file_map map(folder / "menu.ini", read_menu.size());
    ASSERT_TRUE(map.mapped());
    // Dirtied before the open, as another program may have: later writes there stamp nothing.
    map.write("[");
    input_file file;
    ASSERT_TRUE(file.open(folder / "menu.ini"));
    EXPECT_TRUE(file.is_read_again()) << "written just now, its times cannot tell";
    read_to_the_end(file);
    if (rewritten) map.write("[ZI9]");
    const file_identity now = stamps_of(folder / "menu.ini");
    if (now.modified != file.identity().modified || now.changed != file.identity().changed) {
      GTEST_SKIP() << "the write through the map stamped a time here";
    }
    EXPECT_EQ(file.changed_since_open(), rewritten);
  }
}

#ifdef __linux__
// A file system whose times are whole seconds (ext4 with 128-byte inodes), in an image mounted on
// a loop device for the test and unmounted after it; root only.
class whole_second_file_system {
 public:
  explicit whole_second_file_system(const fs::path& folder)
      : image_(folder / "seconds.img"), mount_point_(folder / "seconds") {
    if (geteuid() != 0) return;
    fs::create_directory(mount_point_);
    mounted_ = run("mke2fs -q -t ext4 -I 128 -F '" + image_.string() + "' 1M") &&
               run("mount -o loop '" + image_.string() + "' '" + mount_point_.string() + "'");
  }
  ~whole_second_file_system() {
    if (mounted_) run("umount '" + mount_point_.string() + "'");
  }
  whole_second_file_system(const whole_second_file_system&) = delete;
  whole_second_file_system& operator=(const whole_second_file_system&) = delete;

  bool mounted() const { return mounted_; }
  fs::path operator/(const char* name) const { return mount_point_ / name; }

 private:
  static bool run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
  }

  fs::path image_;
  fs::path mount_point_;
  bool mounted_ = false;
};

// Waits until just after the start of the next second of the clock, so that what follows within
// it is stamped with one time on a file system of whole seconds (whose stamps come from a clock
// that may lag by a tick).
void to_the_next_second() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  std::this_thread::sleep_for(std::chrono::seconds(1) + std::chrono::milliseconds(50) -
                              (now - std::chrono::duration_cast<std::chrono::seconds>(now)));
}

// On a file system of whole-second times, a same-size rewrite within the second of the last write
// stamps the same times: only the bytes, read again, tell it; a file left alone reads the same.
TEST(changed_since_open, a_rewrite_within_a_whole_second_time_shows_by_the_bytes_read_again) {
  temp_folder folder;
  const whole_second_file_system seconds(folder.path());
  if (!seconds.mounted()) GTEST_SKIP() << "no loop mount here (needs root, mke2fs and mount)";
  for (const bool rewritten : {false, true}) {
    SCOPED_TRACE(rewritten ? "rewritten" : "left alone");
    const fs::path menu = seconds / "menu.ini";
    to_the_next_second();
    write_file(menu, read_menu);
    input_file file;
    ASSERT_TRUE(file.open(menu));
    EXPECT_TRUE(file.is_read_again());
    read_to_the_end(file);
    if (rewritten) write_file(menu, std::string(read_menu.size(), 'x'));
    const file_identity now = stamps_of(menu);
    if (now.modified != file.identity().modified || now.changed != file.identity().changed) {
      GTEST_SKIP() << "the second turned before the rewrite";
    }
    EXPECT_EQ(file.changed_since_open(), rewritten);
  }
}
#endif

// Sets the last write of `path` to `modified`, in the units of a file's times; false on a failure.
bool put_last_write_back(const fs::path& path, std::int64_t modified) {
#ifdef _WIN32
  const HANDLE file =
      CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  FILETIME time{static_cast<DWORD>(modified), static_cast<DWORD>(modified >> 32)};
  const bool set = SetFileTime(file, nullptr, nullptr, &time) != 0;
  CloseHandle(file);
  return set;
#else
  const timespec times[2] = {{0, UTIME_OMIT},
                             {static_cast<time_t>(modified / file_time_units_per_second),
                              static_cast<long>(modified % file_time_units_per_second)}};
  return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
#endif
}

// A file last written more than the file system's clock step (2 seconds) before the open: its
// times tell, and it is read only once.
TEST(input_file, reads_again_only_a_file_written_within_the_clock_step_before_the_open) {
  temp_folder folder;
  write_file(folder / "menu.ini", read_menu);
  input_file just_written;
  ASSERT_TRUE(just_written.open(folder / "menu.ini"));
  EXPECT_TRUE(just_written.is_read_again());
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  input_file older;
  ASSERT_TRUE(older.open(folder / "menu.ini"));
  EXPECT_FALSE(older.is_read_again());
  read_to_the_end(older);
  EXPECT_FALSE(older.changed_since_open());
  // Rewritten with its last write put back exactly: read once, the change time (the status
  // change) tells it.
  write_file(folder / "menu.ini", std::string(read_menu.size(), 'x'));
  ASSERT_TRUE(put_last_write_back(folder / "menu.ini", older.identity().modified));
  ASSERT_EQ(stamps_of(folder / "menu.ini").modified, older.identity().modified);
  EXPECT_TRUE(older.changed_since_open());
}

TEST(input_file, tells_its_size_when_opened) {
  temp_folder folder;
  write_file(folder / "menu.ini", std::string(1000, 'x'));
  input_file menu;
  ASSERT_TRUE(menu.open(folder / "menu.ini"));
  EXPECT_EQ(menu.size_hint(), 1000U);
  write_file(folder / "empty.ini", "");
  input_file empty;
  ASSERT_TRUE(empty.open(folder / "empty.ini"));
  EXPECT_EQ(empty.size_hint(), 0U);
}

#ifdef __linux__
// A FIFO has no size or times that tell: what its writer writes is no change.
TEST(changed_since_open, a_fifo_is_never_changed) {
  temp_folder folder;
  ASSERT_EQ(mkfifo((folder / "menu.ini").c_str(), 0666), 0);
  const int writer = open((folder / "menu.ini").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  input_file file;
  ASSERT_TRUE(file.open(folder / "menu.ini"));
  ASSERT_EQ(write(writer, "[AI1]\n", 6), 6);
  close(writer);
  read_to_the_end(file);
  EXPECT_FALSE(file.changed_since_open());
}

// Two nodes of one block device are that device, whatever their names; another device's node is
// another. Made with mknod, which needs the right to; the devices need not be there.
TEST(identify_path, two_nodes_of_one_block_device_are_the_same_file) {
  temp_folder folder;
  const dev_t disk = makedev(7, 200);
  if (mknod((folder / "disk").c_str(), S_IFBLK | 0600, disk) != 0) {
    GTEST_SKIP() << "no right to make device nodes here";
  }
  ASSERT_EQ(mknod((folder / "same disk").c_str(), S_IFBLK | 0600, disk), 0);
  ASSERT_EQ(mknod((folder / "other disk").c_str(), S_IFBLK | 0600, makedev(7, 201)), 0);
  const file_identity first = identify_path(folder / "disk");
  EXPECT_EQ(first.kind, file_kind::disk_device);
  EXPECT_TRUE(is_same_file(first, identify_path(folder / "same disk")));
  EXPECT_FALSE(may_be_same_file(first, identify_path(folder / "other disk")));
}

// Returns the identity of what `path` leads to, opened as the console would be.
file_identity identity_of_opened(const char* path, int flags) {
  const int descriptor = open(path, flags | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return unknown_file;
  const file_identity identity = identify_handle(descriptor);
  close(descriptor);
  return identity;
}

TEST(identify_handle, tells_files_that_keep_their_bytes_from_shared_devices) {
  temp_folder folder;
  write_file(folder / "console.txt", "");
  const file_identity file = identity_of_opened((folder / "console.txt").c_str(), O_WRONLY);
  EXPECT_EQ(file.kind, file_kind::disk_file);
  const file_identity null_device = identity_of_opened("/dev/null", O_WRONLY);
  EXPECT_EQ(null_device.kind, file_kind::shared_device);
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  const file_identity pipe_identity = identify_handle(pipe_ends[1]);
  EXPECT_EQ(pipe_identity.kind, file_kind::other);
  close(pipe_ends[0]);
  close(pipe_ends[1]);
}

// A disk itself keeps what is written to it, as a file does: a console sent to it must be judged
// before anything is written.
TEST(identify_handle, a_block_device_keeps_its_bytes) {
  for (const fs::directory_entry& entry : fs::directory_iterator("/dev")) {
    struct stat status {};
    if (stat(entry.path().c_str(), &status) != 0 || !S_ISBLK(status.st_mode)) continue;
    const file_identity identity = identity_of_opened(entry.path().c_str(), O_RDONLY);
    if (!identity.is_known()) continue;  // not permitted here
    EXPECT_EQ(identity.kind, file_kind::disk_device) << entry.path();
    return;
  }
  GTEST_SKIP() << "no block device that can be opened here";
}
#endif

// A file's handle has one owner: a copy would close it twice.
static_assert(!std::is_copy_constructible_v<input_file> && !std::is_copy_assignable_v<input_file>);
static_assert(!std::is_copy_constructible_v<output_file> &&
              !std::is_copy_assignable_v<output_file>);

// Room asked for ahead changes neither the bytes nor the size: the output holds what was
// written, less or more than the room, and the room past its end is free again after the close.
struct reserve_case {
  const char* name;
  std::uint64_t room;
  std::string written;
};

const reserve_case reserve_cases[] = {
    {"more_room_than_written", std::uint64_t{8} << 20, "[AI1]\r\n"},
    {"less_room_than_written", std::uint64_t{256} << 10, std::string(300000, 'x')},
    {"no_room", 0, "[AI1]\r\n"},
};

class reserve_test : public ::testing::TestWithParam<reserve_case> {};

TEST_P(reserve_test, keeps_the_bytes_and_gives_back_what_was_not_written) {
  temp_folder folder;
  write_file(folder / "output.txt", std::string(300000, 'o'));
  {
    output_file output;
    ASSERT_TRUE(output.open(folder / "output.txt", {}));
    ASSERT_TRUE(output.empty());
    output.reserve(GetParam().room);
    ASSERT_TRUE(output.write(GetParam().written.data(), GetParam().written.size()));
    ASSERT_TRUE(output.close());
  }
  EXPECT_EQ(testing::read_file(folder / "output.txt"), GetParam().written);
#ifndef _WIN32
  struct stat status {};
  ASSERT_EQ(stat((folder / "output.txt").c_str(), &status), 0);
  EXPECT_LT(static_cast<std::uint64_t>(status.st_blocks) * 512, GetParam().written.size() + 65536);
#endif
}

INSTANTIATE_TEST_SUITE_P(cases, reserve_test, ::testing::ValuesIn(reserve_cases),
                         [](const auto& info) { return std::string(info.param.name); });

#ifdef _WIN32
// Windows only: a handle open for reading alone cannot be flushed (FlushFileBuffers fails with
// ERROR_ACCESS_DENIED, under wine too), as a disk that reports a write error only at the flush.

HANDLE open_with(const fs::path& path, DWORD access) {
  return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool is_open(HANDLE handle) {
  DWORD flags = 0;
  return GetHandleInformation(handle, &flags) != 0;
}

struct close_case {
  const char* name;
  DWORD access;
  file_kind kind;
  bool closes_cleanly;
};

class close_output_test : public ::testing::TestWithParam<close_case> {};

TEST_P(close_output_test, fails_where_the_flush_fails_and_closes_the_handle_either_way) {
  temp_folder folder;
  const HANDLE handle = open_with(folder / "output.txt", GetParam().access);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  EXPECT_EQ(close_output(handle, file_identity{GetParam().kind}), GetParam().closes_cleanly);
  EXPECT_FALSE(is_open(handle));
}

INSTANTIATE_TEST_SUITE_P(cases, close_output_test,
                         ::testing::Values(close_case{"flushed_disk_file", GENERIC_WRITE,
                                                      file_kind::disk_file, true},
                                           close_case{"disk_file_that_cannot_be_flushed",
                                                      GENERIC_READ, file_kind::disk_file, false},
                                           // Only a file on a disk is flushed.
                                           close_case{"no_disk_file_is_flushed", GENERIC_READ,
                                                      file_kind::shared_device, true}),
                         [](const auto& info) { return std::string(info.param.name); });
#endif

}  // namespace
}  // namespace renumber
