// Writes a benchmark menu file, the same bytes for the same arguments on every machine.
//
//   generate_menu menu PATH MEGABYTES   groups of 4 to 12 settings under headers of a few dozen
//                                       families that interleave and come back, most already
//                                       numbered right, and a few un-numbered groups
//   generate_menu families PATH COUNT   COUNT distinct families, each met twice
//   generate_menu long_line PATH MEGABYTES   one header line of that size
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// splitmix64: a fixed, portable sequence, unlike the standard distributions.
class random_numbers {
 public:
  explicit random_numbers(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // A number in [low, high].
  int between(int low, int high) {
    return low + static_cast<int>(next() % static_cast<std::uint64_t>(high - low + 1));
  }
  bool chance(int percent) { return between(1, 100) <= percent; }

 private:
  std::uint64_t state_;
};

class output {
 public:
  explicit output(const char* path) : file_(std::fopen(path, "wb")), path_(path) {
    if (file_ == nullptr) fail("cannot create");
  }
  ~output() {
    if (std::fclose(file_) != 0) fail("cannot write");
  }
  void line(const std::string& text) {
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() ||
        std::fwrite("\r\n", 1, 2, file_) != 2) {
      fail("cannot write");
    }
    written_ += text.size() + 2;
  }
  std::uint64_t written() const { return written_; }

 private:
  [[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "generate_menu: %s %s\n", what, path_);
    std::exit(1);
  }
  std::FILE* file_;
  const char* path_;
  std::uint64_t written_ = 0;
};

// Family names hold no upper-case I: the family is the text before the first one.
const char* const widgets[] = {"Panel",  "Button", "Label", "Menu",
                               "Slider", "Check",  "Tab",   "Frame"};
const char* const screens[] = {"Main", "Options", "Load", "Save", "Map", "Stats"};
const char* const keys[] = {"Left",  "Top",     "Width",   "Height", "Caption", "Font",
                            "Color", "Visible", "Tooltip", "Action", "Align",   "Anchor"};
const char* const words[] = {"Start",   "Continue", "Options", "Quit",  "Back",   "Apply",
                             "Default", "Sound",    "Video",   "Speed", "Normal", "Fast"};

std::string setting(random_numbers& random) {
  const char* key = keys[random.between(0, 11)];
  if (random.chance(60)) return std::string(key) + "=" + std::to_string(random.between(0, 1023));
  return std::string(key) + "=" + words[random.between(0, 11)] + " " + words[random.between(0, 11)];
}

void write_menu(const char* path, std::uint64_t bytes) {
  random_numbers random(20261222);
  std::vector<std::string> families;
  for (const char* screen : screens) {
    for (const char* widget : widgets) families.push_back(std::string("[") + screen + widget);
  }
  std::vector<int> counts(families.size(), 0);
  output out(path);
  out.line("; Menu layout for a 1024 x 768 screen");
  out.line("[General]");
  out.line("Version=3");
  out.line("");
  while (out.written() < bytes) {
    const int family = random.between(0, static_cast<int>(families.size()) - 1);
    for (int run = random.between(1, 5); run > 0; --run) {
      const int right = ++counts[family];
      std::string number = std::to_string(right);
      if (random.chance(20)) {
        // Groups inserted, moved or copied by hand.
        const int kind = random.between(0, 2);
        number = kind == 0 ? std::to_string(right + 1) : kind == 1 ? "" : std::to_string(right / 2);
      }
      std::string header = families[family] + "I" + number + "]";
      if (random.chance(5)) header += " ; " + std::string(words[random.between(0, 11)]);
      out.line(header);
      for (int settings = random.between(4, 12); settings > 0; --settings)
        out.line(setting(random));
      out.line("");
    }
    if (random.chance(1)) {
      out.line("[Fonts]");
      out.line("Size=" + std::to_string(random.between(8, 24)));
      out.line("");
    }
  }
}

void write_families(const char* path, int count) {
  output out(path);
  for (int round = 0; round < 2; ++round) {
    for (int family = 0; family < count; ++family) {
      out.line("[F" + std::to_string(family) + "I0]");
      out.line("Left=1");
    }
  }
}

void write_long_line(const char* path, std::uint64_t bytes) {
  output out(path);
  std::string line = "[LongI9] ";
  line.append(bytes, 'x');
  out.line(line);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: generate_menu menu|families|long_line PATH SIZE\n");
    return 2;
  }
  const std::uint64_t size = std::strtoull(argv[3], nullptr, 10);
  if (std::strcmp(argv[1], "menu") == 0) {
    write_menu(argv[2], size << 20);
  } else if (std::strcmp(argv[1], "families") == 0) {
    write_families(argv[2], static_cast<int>(size));
  } else if (std::strcmp(argv[1], "long_line") == 0) {
    write_long_line(argv[2], size << 20);
  } else {
    std::fprintf(stderr, "generate_menu: unknown kind %s\n", argv[1]);
    return 2;
  }
  return 0;
}
