// The three files of a run, opened in binary mode: the text conventions are the reader's and the
// writer's own, so every platform stores the same bytes.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>

#include "byte_stream.h"

namespace renumber {

// A file opened for reading only; it is never written.
class input_file final : public byte_source {
 public:
  // Opens `path` for reading; returns null if it cannot be opened or is a folder.
  static std::unique_ptr<input_file> open(const std::filesystem::path& path);
  ~input_file() override;

  read_result read(char* buffer, std::size_t size) override;
  // Closes the file; returns false if that failed.
  bool close();

 private:
  explicit input_file(std::FILE* file) : file_(file) {}
  std::FILE* file_;
};

// A file created, or emptied if it exists, for writing.
class output_file final : public byte_sink {
 public:
  // Opens `path` for writing; returns null if it cannot be opened.
  static std::unique_ptr<output_file> open(const std::filesystem::path& path);
  ~output_file() override;

  bool write(const char* data, std::size_t size) override;
  // Flushes and closes the file; returns false if either failed.
  bool close();

 private:
  explicit output_file(std::FILE* file) : file_(file) {}
  std::FILE* file_;
};

}  // namespace renumber
