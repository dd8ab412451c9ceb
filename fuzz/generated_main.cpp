// Property test for every build: the fuzz target's properties on menu files made by a seeded
// generator, so that the ordinary test run, not only the fuzz build, finds a property that no
// longer holds after a change of the rules (a header start, the letter, the bracket). The menus
// are made of the pieces the rules turn on: "[" at a line start or after a space, families with
// and without an "I", numbers of every form, "]" or none, tails, every line end, 0x1A, NUL, bytes
// above 0x7F and lines longer than a block. The same count and seed always make the same menus.
// A broken property aborts in the target; the menu is then written to the file named by
// --failing-menu (by default `generated_menu_that_failed`), which fuzz.replay can run and
// fuzz/regressions/ can keep.
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// SplitMix64: small, fast, and the same on every platform.
class generator {
 public:
  explicit generator(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // A number from 0 to `count` - 1.
  std::size_t below(std::size_t count) { return static_cast<std::size_t>(next() % count); }
  // One of the `count` texts of `texts`.
  template <std::size_t count>
  const char* pick(const char* const (&texts)[count]) {
    return texts[below(count)];
  }

 private:
  std::uint64_t state_;
};

const char* const line_starts[] = {
    "[", "[", "[", "[", "[ ", " [", "\t[", "[[", "", "Key=", ";", "\xEF\xBB\xBF[", "I", "]"};
const char* const families[] = {
    "",  "A",    "Panel", "Button", "a b",     "IcI", "Menu]Item",
    "x", "\xE9", "[",     "Panel ", "VIDEO\t", "0",   "AFamilyNameLongerThanAnyShortOne"};
const char* const numbers[] = {"",   "0",          "1",           "7",  "12", "-3",
                               " 5", "2147483647", "99999999999", "x9", "I",  "\xFF"};
const char* const tails[] = {"", "", " ; a comment", "]", "[", "I", " ]x", "\t"};
const char* const line_ends[] = {"\r\n", "\r\n", "\r\n", "\n", "\n", "\r", "\r\r\n", "\n\r"};

// Returns a menu file of up to 40 lines made from the pieces above.
std::string make_menu(generator& random) {
  std::string menu;
  const std::size_t lines = random.below(41);
  for (std::size_t i = 0; i < lines; ++i) {
    menu += random.pick(line_starts);
    menu += random.pick(families);
    if (random.below(4) != 0) menu += 'I';
    menu += random.pick(numbers);
    if (random.below(3) != 0) menu += ']';
    menu += random.pick(tails);
    // Now and then a line longer than the small blocks and the reader's first reads.
    if (random.below(16) == 0) menu.append(random.below(300), static_cast<char>('a' + i % 26));
    switch (random.below(40)) {
      case 0:
        menu += '\x1A';
        break;
      case 1:
        menu += '\0';
        break;
      default:
        break;
    }
    if (i + 1 < lines || random.below(4) != 0) menu += random.pick(line_ends);
  }
  return menu;
}

const char* failing_menu_path = "generated_menu_that_failed";
const std::string* current_menu = nullptr;

// On a broken property (the target aborts): keeps the menu it broke on, for the replay.
extern "C" void keep_failing_menu(int) {
  if (current_menu != nullptr) {
    if (std::FILE* file = std::fopen(failing_menu_path, "wb")) {
      std::fwrite(current_menu->data(), 1, current_menu->size(), file);
      std::fclose(file);
      std::fprintf(stderr, "the menu it broke on is in %s\n", failing_menu_path);
    }
  }
  std::_Exit(EXIT_FAILURE);
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t count = 3000;
  std::uint64_t seed = 20270105;
  for (int i = 1; i < argc; i += 2) {
    if (i + 1 == argc) {
      std::fprintf(stderr, "%s needs a value\n", argv[i]);
      return 2;
    }
    if (std::strcmp(argv[i], "--count") == 0) {
      count = std::strtoull(argv[i + 1], nullptr, 10);
    } else if (std::strcmp(argv[i], "--seed") == 0) {
      seed = std::strtoull(argv[i + 1], nullptr, 10);
    } else if (std::strcmp(argv[i], "--failing-menu") == 0) {
      failing_menu_path = argv[i + 1];
    } else {
      std::fprintf(stderr, "usage: %s [--count N] [--seed N] [--failing-menu PATH]\n", argv[0]);
      return 2;
    }
  }
  std::signal(SIGABRT, keep_failing_menu);
  generator random(seed);
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string menu = make_menu(random);
    current_menu = &menu;
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(menu.data()), menu.size());
    bytes += menu.size();
  }
  current_menu = nullptr;
  std::printf("%zu generated menus (%zu bytes, seed %llu), every property holds\n", count, bytes,
              static_cast<unsigned long long>(seed));
  return 0;
}
