// Writes a benchmark menu file, the same bytes for the same arguments on every machine.
//
// A size of MEGABYTES may also be given in kilobytes, with a K after the number (100K).
//
//   generate_menu menu PATH MEGABYTES   groups of 4 to 12 settings under headers of a few dozen
//                                       families that interleave and come back, a fifth of
//                                       them numbered wrong, and a few un-numbered groups
//   generate_menu menu_lf PATH MEGABYTES      the same lines, each ending in LF alone (so the
//                                             file is smaller)
//   generate_menu menu_mixed PATH MEGABYTES   the same lines, about half ending in LF alone
//   generate_menu misnumbered PATH MEGABYTES  like menu, but every I-group header numbered wrong
//   generate_menu families PATH MEGABYTES COUNT   groups of two settings under headers of COUNT
//                                             families of names the same length, drawn at random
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

// How the lines of a file end.
enum class line_ends { crlf, lf, mixed };

class output {
 public:
  output(const char* path, line_ends ends)
      : file_(std::fopen(path, "wb")), path_(path), ends_(ends), end_choice_(19700101) {
    if (file_ == nullptr) fail("cannot create");
  }
  explicit output(const char* path) : output(path, line_ends::crlf) {}
  ~output() {
    if (std::fclose(file_) != 0) fail("cannot write");
  }
  void line(const std::string& text) {
    // The choice of line end draws on a sequence of its own, so that every kind of line end
    // gets the same lines.
    const bool lf_alone =
        ends_ == line_ends::lf || (ends_ == line_ends::mixed && end_choice_.chance(50));
    const char* end = lf_alone ? "\n" : "\r\n";
    const std::size_t end_size = lf_alone ? 1 : 2;
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() ||
        std::fwrite(end, 1, end_size, file_) != end_size) {
      fail("cannot write");
    }
    crlf_size_ += text.size() + 2;
  }
  // The size the file would have with CR LF line ends.
  std::uint64_t crlf_size() const { return crlf_size_; }

 private:
  [[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "generate_menu: %s %s\n", what, path_);
    std::exit(1);
  }
  std::FILE* file_;
  const char* path_;
  line_ends ends_;
  random_numbers end_choice_;
  std::uint64_t crlf_size_ = 0;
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

// The header of a family's next group: its right number `right`, or with `wrong_percent`
// chance a number a hand edit might leave (one too high, none, or half of it).
std::string header(const std::string& family, int right, int wrong_percent,
                   random_numbers& random) {
  std::string number = std::to_string(right);
  if (random.chance(wrong_percent)) {
    const int kind = random.between(0, 2);
    number = kind == 0 ? std::to_string(right + 1) : kind == 1 ? "" : std::to_string(right / 2);
  }
  return family + "I" + number + "]";
}

void write_menu(const char* path, std::uint64_t bytes, line_ends ends, int wrong_percent) {
  random_numbers random(20261222);
  std::vector<std::string> families;
  for (const char* screen : screens) {
    for (const char* widget : widgets) families.push_back(std::string("[") + screen + widget);
  }
  std::vector<int> counts(families.size(), 0);
  output out(path, ends);
  out.line("; Menu layout for a 1024 x 768 screen");
  out.line("[General]");
  out.line("Version=3");
  out.line("");
  while (out.crlf_size() < bytes) {
    const int family = random.between(0, static_cast<int>(families.size()) - 1);
    for (int run = random.between(1, 5); run > 0; --run) {
      std::string line = header(families[family], ++counts[family], wrong_percent, random);
      if (random.chance(5)) line += " ; " + std::string(words[random.between(0, 11)]);
      out.line(line);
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

void write_families(const char* path, std::uint64_t bytes, int count) {
  random_numbers random(20261223);
  std::vector<int> counts(static_cast<std::size_t>(count), 0);
  output out(path);
  char name[16];
  while (out.crlf_size() < bytes) {
    const int family = random.between(0, count - 1);
    std::snprintf(name, sizeof name, "[Fam%07d", family);
    out.line(header(name, ++counts[static_cast<std::size_t>(family)], 20, random));
    out.line("Left=" + std::to_string(random.between(0, 1023)));
    out.line("Top=" + std::to_string(random.between(0, 767)));
  }
}

void write_long_line(const char* path, std::uint64_t bytes) {
  output out(path);
  std::string line = "[LongI9] ";
  line.append(bytes, 'x');
  out.line(line);
}

// The bytes of a size in megabytes, or in kilobytes when a K follows the number.
std::uint64_t size_in_bytes(const char* text) {
  char* unit;
  const std::uint64_t count = std::strtoull(text, &unit, 10);
  return std::strcmp(unit, "K") == 0 ? count << 10 : count << 20;
}

[[noreturn]] void usage() {
  std::fprintf(stderr,
               "usage: generate_menu menu|menu_lf|menu_mixed|misnumbered|long_line PATH MEGABYTES\n"
               "       generate_menu families PATH MEGABYTES COUNT\n");
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) usage();
  const std::string kind = argv[1];
  const char* path = argv[2];
  const std::uint64_t bytes = size_in_bytes(argv[3]);
  if (kind == "families") {
    if (argc != 5) usage();
    write_families(path, bytes, std::atoi(argv[4]));
    return 0;
  }
  if (argc != 4) usage();
  if (kind == "menu") {
    write_menu(path, bytes, line_ends::crlf, 20);
  } else if (kind == "menu_lf") {
    write_menu(path, bytes, line_ends::lf, 20);
  } else if (kind == "menu_mixed") {
    write_menu(path, bytes, line_ends::mixed, 20);
  } else if (kind == "misnumbered") {
    write_menu(path, bytes, line_ends::crlf, 100);
  } else if (kind == "long_line") {
    write_long_line(path, bytes);
  } else {
    usage();
  }
  return 0;
}
