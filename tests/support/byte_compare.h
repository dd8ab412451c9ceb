// Byte-for-byte comparison of texts of any size, with a report a reader can act on: the two
// sizes, the first differing offset, and an escaped excerpt of each side around it. GoogleTest's
// own comparison of two strings prints a line diff whose cost grows with the product of their
// line counts, which for outputs of megabytes takes more memory than the machine has.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "temp_folder.h"

namespace renumber::testing {

// Returns `bytes` as C-style text: printable ASCII as it is, escapes for the rest.
inline std::string escaped(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    switch (c) {
      case '\r':
        text += "\\r";
        break;
      case '\n':
        text += "\\n";
        break;
      case '\t':
        text += "\\t";
        break;
      case '\\':
        text += "\\\\";
        break;
      case '"':
        text += "\\\"";
        break;
      default:
        if (c >= 32 && c < 127) {
          text += c;
        } else {
          char code[5];
          std::snprintf(code, sizeof code, "\\x%02x", static_cast<unsigned char>(c));
          text += code;
        }
    }
  }
  return text;
}

// Succeeds if `actual` holds exactly the bytes of `expected`; the failure names the sizes and
// the first difference, with at most `context` bytes of each side before and after it.
inline ::testing::AssertionResult same_bytes(std::string_view actual, std::string_view expected,
                                             std::size_t context = 32) {
  if (actual == expected) return ::testing::AssertionSuccess();
  const std::size_t at = static_cast<std::size_t>(
      std::mismatch(actual.begin(), actual.begin() + std::min(actual.size(), expected.size()),
                    expected.begin())
          .first -
      actual.begin());
  const std::size_t from = at > context ? at - context : 0;
  const auto excerpt = [&](std::string_view bytes) {
    return "\"" + escaped(bytes.substr(std::min(from, bytes.size()), at - from + context)) + "\"";
  };
  return ::testing::AssertionFailure()
         << actual.size() << " bytes, expected " << expected.size()
         << "; the first difference at byte " << at << "\n  actual   from byte " << from << ": "
         << excerpt(actual) << "\n  expected from byte " << from << ": " << excerpt(expected);
}

// Succeeds if the file at `path` holds exactly the bytes of `expected`.
inline ::testing::AssertionResult file_holds(const std::filesystem::path& path,
                                             std::string_view expected) {
  ::testing::AssertionResult result = same_bytes(read_file(path), expected);
  if (!result) result << "\n  in " << path;
  return result;
}

}  // namespace renumber::testing
