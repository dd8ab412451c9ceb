// Replay driver for the fuzz target: runs it once on each file named on the command line, so
// that any build (not only libFuzzer's) checks the fuzz properties on the kept inputs. A broken
// property aborts in the target; an input that cannot be read fails the run, by file name.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// Reads the whole file at `path` into `bytes`; false if it cannot be opened or read.
bool read_file(const char* path, std::vector<std::uint8_t>& bytes) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  bytes.clear();
  std::uint8_t block[4096];
  std::size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
    bytes.insert(bytes.end(), block, block + got);
  }
  const bool read_ok = std::ferror(file) == 0;
  return std::fclose(file) == 0 && read_ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s INPUT...\n", argv[0]);
    return 2;
  }
  std::vector<std::uint8_t> bytes;
  for (int i = 1; i < argc; ++i) {
    if (!read_file(argv[i], bytes)) {
      std::fprintf(stderr, "cannot read %s\n", argv[i]);
      return 1;
    }
    // Named first, so that a property the target aborts on is reported with its input.
    std::printf("%s (%zu bytes)\n", argv[i], bytes.size());
    std::fflush(stdout);
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  }
  std::printf("%d inputs replayed, every property holds\n", argc - 1);
  return 0;
}
