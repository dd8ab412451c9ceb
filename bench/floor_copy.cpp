// The benchmark's floor: the least a program must do to give renumber's results, and nothing
// more. Run in the menu file's folder, it opens menu_1024_768.ini, creates or empties
// menu_1024_768_ini.txt and menu_1024_768_changes.txt (C runtime files without their own
// buffer, so every write is one system call), copies the menu in 256 KiB blocks into the renumbered
// file and writes CHANGE_BYTES bytes to the change list, in 256 KiB writes spread over the pass as
// a change list buffer fills. It flushes both outputs to the disk before it closes them, as
// renumber does (fdatasync; FlushFileBuffers on Windows). It prints nothing.
//
//   floor_copy CHANGE_BYTES
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "windows_api.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

constexpr std::size_t block_size = std::size_t{1} << 18;

std::FILE* open_unbuffered(const char* name, const char* mode) {
  std::FILE* file = std::fopen(name, mode);
  if (file == nullptr) {
    std::fprintf(stderr, "floor_copy: cannot open %s\n", name);
    std::exit(1);
  }
  std::setvbuf(file, nullptr, _IONBF, 0);
  return file;
}

void write_all(std::FILE* file, const char* data, std::size_t size, const char* name) {
  if (std::fwrite(data, 1, size, file) != size) {
    std::fprintf(stderr, "floor_copy: cannot write %s\n", name);
    std::exit(1);
  }
}

// Flushes an output's data to the disk.
void store_on_disk(std::FILE* file, const char* name) {
#ifdef _WIN32
  const bool stored =
      FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)))) != 0;
#else
  const bool stored = fdatasync(fileno(file)) == 0;
#endif
  if (!stored) {
    std::fprintf(stderr, "floor_copy: cannot store %s on the disk\n", name);
    std::exit(1);
  }
}

void close_file(std::FILE* file, const char* name) {
  if (std::fclose(file) != 0) {
    std::fprintf(stderr, "floor_copy: cannot close %s\n", name);
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: floor_copy CHANGE_BYTES\n");
    return 2;
  }
  const std::uint64_t change_bytes = std::strtoull(argv[1], nullptr, 10);
  const char* const menu_name = "menu_1024_768.ini";
  const char* const renumbered_name = "menu_1024_768_ini.txt";
  const char* const changes_name = "menu_1024_768_changes.txt";

  std::FILE* menu = open_unbuffered(menu_name, "rb");
  std::FILE* renumbered = open_unbuffered(renumbered_name, "wb");
  std::FILE* changes = open_unbuffered(changes_name, "wb");

  // The change list's share of the pass is due in proportion to the menu read so far.
  if (std::fseek(menu, 0, SEEK_END) != 0) {
    std::fprintf(stderr, "floor_copy: cannot read %s\n", menu_name);
    return 1;
  }
  const long menu_size = std::ftell(menu);
  std::rewind(menu);

  // Neither buffer is filled beyond what is written from it, as the tool's are not: a small run
  // touches only the pages it uses.
  const std::unique_ptr<char[]> block(new char[block_size]);
  const std::size_t change_text_size =
      static_cast<std::size_t>(std::min<std::uint64_t>(block_size, change_bytes));
  const std::unique_ptr<char[]> change_text(new char[change_text_size > 0 ? change_text_size : 1]);
  std::memset(change_text.get(), 'x', change_text_size);
  std::uint64_t read_total = 0;
  std::uint64_t changes_written = 0;
  for (;;) {
    const std::size_t count = std::fread(block.get(), 1, block_size, menu);
    if (count == 0) break;
    write_all(renumbered, block.get(), count, renumbered_name);
    read_total += count;
    const std::uint64_t due =
        menu_size > 0 ? change_bytes * read_total / static_cast<std::uint64_t>(menu_size) : 0;
    while (due >= changes_written + block_size) {
      write_all(changes, change_text.get(), block_size, changes_name);
      changes_written += block_size;
    }
  }
  if (std::ferror(menu) != 0) {
    std::fprintf(stderr, "floor_copy: cannot read %s\n", menu_name);
    return 1;
  }
  while (changes_written < change_bytes) {
    const std::size_t size = static_cast<std::size_t>(
        std::min<std::uint64_t>(block_size, change_bytes - changes_written));
    write_all(changes, change_text.get(), size, changes_name);
    changes_written += size;
  }
  close_file(menu, menu_name);
  store_on_disk(renumbered, renumbered_name);
  close_file(renumbered, renumbered_name);
  store_on_disk(changes, changes_name);
  close_file(changes, changes_name);
  return 0;
}
