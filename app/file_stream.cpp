// Files through the C runtime, unbuffered there: the reader and writer do their own buffering.
#include "file_stream.h"

#include <sys/stat.h>

namespace renumber {
namespace {

std::FILE* open_file(const std::filesystem::path& path, bool for_writing) {
#ifdef _WIN32
  std::FILE* file = _wfopen(path.c_str(), for_writing ? L"wb" : L"rb");
#else
  std::FILE* file = std::fopen(path.c_str(), for_writing ? "wb" : "rb");
#endif
  if (file != nullptr) std::setvbuf(file, nullptr, _IONBF, 0);
  return file;
}

bool is_folder(std::FILE* file) {
#ifdef _WIN32
  (void)file;
  return false;  // Windows already refuses to open a folder as a file.
#else
  struct stat status {};
  return fstat(fileno(file), &status) == 0 && S_ISDIR(status.st_mode);
#endif
}

}  // namespace

std::unique_ptr<input_file> input_file::open(const std::filesystem::path& path) {
  std::FILE* file = open_file(path, false);
  if (file == nullptr) return nullptr;
  if (is_folder(file)) {
    std::fclose(file);
    return nullptr;
  }
  return std::unique_ptr<input_file>(new input_file(file));
}

input_file::~input_file() { close(); }

read_result input_file::read(char* buffer, std::size_t size) {
  const std::size_t count = std::fread(buffer, 1, size, file_);
  return {count, count < size && std::ferror(file_) != 0};
}

bool input_file::close() {
  if (file_ == nullptr) return true;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  return closed;
}

std::unique_ptr<output_file> output_file::open(const std::filesystem::path& path) {
  std::FILE* file = open_file(path, true);
  if (file == nullptr) return nullptr;
  return std::unique_ptr<output_file>(new output_file(file));
}

output_file::~output_file() { close(); }

bool output_file::write(const char* data, std::size_t size) {
  return std::fwrite(data, 1, size, file_) == size;
}

bool output_file::close() {
  if (file_ == nullptr) return true;
  const bool flushed = std::fflush(file_) == 0;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  return flushed && closed;
}

}  // namespace renumber
