// The benchmark's floor: the file work that renumber does, done the way renumber does it, and
// nothing more, so that the tool's time over the floor's is the tool's own cost. Run in the menu
// file's folder, it opens menu_1024_768.ini, then menu_1024_768_ini.txt and
// menu_1024_768_changes.txt (created, not emptied at the open), and empties both once all three
// are open. It reads the menu in blocks of 256 KiB, of 1 MiB once 32 MiB have been read or from
// the start for a menu of at least 32 MiB, and writes the menu's bytes to the renumbered file and
// CHANGE_BYTES bytes to the change list, in writes of a block less a few hundred bytes, the change
// list's spread over the pass as its buffer fills. On Linux it starts each output's writeback
// every 8 MiB, gives the renumbered file room on the disk for the menu's size once it is emptied
// (fallocate, its size kept) if that is 256 KiB or more, and it flushes both outputs to the disk
// before it closes them (fdatasync; FlushFileBuffers on Windows), as renumber does. It prints
// nothing.
//
//   floor_copy CHANGE_BYTES
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "windows_api.h"

#ifdef _WIN32
#include <io.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr std::size_t small_block = std::size_t{1} << 18;
constexpr std::size_t large_block = std::size_t{1} << 20;
constexpr std::uint64_t large_file = std::uint64_t{32} << 20;
constexpr std::uint64_t writeback_step = std::uint64_t{8} << 20;
// How much less than a full block each write is: the tool hands a buffer over when the next text
// does not fit in it, so that its writes fall short of whole blocks at aligned offsets (which it
// tried and left: the system then now and then spent far longer in the writes).
constexpr std::size_t short_of_full = 300;

[[noreturn]] void fail(const char* what, const char* name) {
  std::fprintf(stderr, "floor_copy: cannot %s %s\n", what, name);
  std::exit(1);
}

#ifdef _WIN32
using descriptor = int;
descriptor open_file(const char* name, bool output) {
  const descriptor file = output ? _open(name, _O_WRONLY | _O_CREAT | _O_BINARY, 0666)
                                 : _open(name, _O_RDONLY | _O_BINARY);
  if (file < 0) fail("open", name);
  return file;
}
void empty(descriptor file, const char* name) {
  if (_chsize_s(file, 0) != 0) fail("empty", name);
}
long long read_some(descriptor file, char* data, std::size_t size) {
  return _read(file, data, static_cast<unsigned>(size));
}
long long write_some(descriptor file, const char* data, std::size_t size) {
  return _write(file, data, static_cast<unsigned>(size));
}
std::uint64_t size_of(descriptor file) {
  const long long size = _filelengthi64(file);
  return size > 0 ? static_cast<std::uint64_t>(size) : 0;
}
void start_writeback(descriptor, std::uint64_t, std::uint64_t) {}
void reserve(descriptor, std::uint64_t) {}
bool store_on_disk(descriptor file) {
  return FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(file))) != 0;
}
bool close_file(descriptor file) { return _close(file) == 0; }
#else
using descriptor = int;
descriptor open_file(const char* name, bool output) {
  const descriptor file = output ? ::open(name, O_WRONLY | O_CREAT | O_CLOEXEC, 0666)
                                 : ::open(name, O_RDONLY | O_CLOEXEC);
  if (file < 0) fail("open", name);
  return file;
}
void empty(descriptor file, const char* name) {
  struct stat status {};
  if (fstat(file, &status) != 0) fail("look at", name);
  if (S_ISREG(status.st_mode) && ftruncate(file, 0) != 0) fail("empty", name);
}
long long read_some(descriptor file, char* data, std::size_t size) {
  return ::read(file, data, size);
}
long long write_some(descriptor file, const char* data, std::size_t size) {
  return ::write(file, data, size);
}
std::uint64_t size_of(descriptor file) {
  struct stat status {};
  return fstat(file, &status) == 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
}
void start_writeback(descriptor file, std::uint64_t from, std::uint64_t count) {
#ifdef SYNC_FILE_RANGE_WRITE
  static_cast<void>(sync_file_range(file, static_cast<off_t>(from), static_cast<off_t>(count),
                                    SYNC_FILE_RANGE_WRITE));
#else
  static_cast<void>(file), static_cast<void>(from), static_cast<void>(count);
#endif
}
void reserve(descriptor file, std::uint64_t size) {
#ifdef FALLOC_FL_KEEP_SIZE
  if (size >= (std::uint64_t{256} << 10)) {
    static_cast<void>(fallocate(file, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)));
  }
#else
  static_cast<void>(file), static_cast<void>(size);
#endif
}
bool store_on_disk(descriptor file) { return fdatasync(file) == 0 || errno == EINVAL; }
bool close_file(descriptor file) { return ::close(file) == 0; }
#endif

// An output as renumber writes one: its writeback started every 8 MiB.
struct output {
  const char* name;
  descriptor file;
  std::uint64_t written = 0;
  std::uint64_t written_back = 0;

  void write(const char* data, std::size_t size) {
    while (size > 0) {
      const long long count = write_some(file, data, size);
      if (count <= 0) fail("write", name);
      data += count;
      size -= static_cast<std::size_t>(count);
      written += static_cast<std::uint64_t>(count);
    }
    if (written - written_back >= writeback_step) {
      start_writeback(file, written_back, written - written_back);
      written_back = written;
    }
  }
  void close() {
    if (!store_on_disk(file)) fail("store on the disk", name);
    if (!close_file(file)) fail("close", name);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: floor_copy CHANGE_BYTES\n");
    return 2;
  }
  const std::uint64_t change_bytes = std::strtoull(argv[1], nullptr, 10);
  const char* const menu_name = "menu_1024_768.ini";
  const descriptor menu = open_file(menu_name, false);
  output renumbered{"menu_1024_768_ini.txt", open_file("menu_1024_768_ini.txt", true)};
  output changes{"menu_1024_768_changes.txt", open_file("menu_1024_768_changes.txt", true)};
  empty(renumbered.file, renumbered.name);
  empty(changes.file, changes.name);

  // The change list's share of the pass is due in proportion to the menu read so far.
  const std::uint64_t menu_size = size_of(menu);
  reserve(renumbered.file, menu_size);
  std::size_t block_size = menu_size >= large_file ? large_block : small_block;
  // Neither buffer is filled beyond what is written from it, as the tool's are not: a small run
  // touches only the pages it uses.
  const std::unique_ptr<char[]> block(new char[large_block]);
  const std::unique_ptr<char[]> change_text(new char[large_block]);
  std::memset(change_text.get(), 'x',
              static_cast<std::size_t>(std::min<std::uint64_t>(large_block, change_bytes)));
  std::uint64_t read_total = 0;
  std::size_t filled = 0;  // bytes of the block read and not yet written
  for (;;) {
    const long long count = read_some(menu, block.get() + filled, block_size - filled);
    if (count < 0) fail("read", menu_name);
    filled += static_cast<std::size_t>(count);
    read_total += static_cast<std::uint64_t>(count);
    if (count == 0 || filled == block_size) {
      // A full buffer less a text that did not fit, as the tool's writer hands its buffer over.
      const std::size_t written = count == 0 ? filled : filled - short_of_full;
      renumbered.write(block.get(), written);
      std::memmove(block.get(), block.get() + written, filled - written);
      filled -= written;
      // The changes buffer, the same size, is written whenever it would be full.
      const std::uint64_t due = menu_size > 0 ? change_bytes * read_total / menu_size : 0;
      while (due >= changes.written + block_size && changes.written + block_size <= change_bytes) {
        changes.write(change_text.get(), block_size - short_of_full);
      }
      if (read_total >= large_file) block_size = large_block;
    }
    if (count == 0) break;
  }
  while (changes.written < change_bytes) {
    changes.write(change_text.get(), static_cast<std::size_t>(std::min<std::uint64_t>(
                                         block_size, change_bytes - changes.written)));
  }
  if (!close_file(menu)) fail("close", menu_name);
  renumbered.close();
  changes.close();
  return 0;
}
