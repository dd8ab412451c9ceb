// The system calls of the file layer on Windows: the three files, identities, and the console's
// writes and its final wait. Files are unbuffered: the reader and writer do their own buffering.
// An output is opened without being emptied, compared with the files it must not be, and only
// then emptied, so that no name swapped in between can make it empty another file.
#include <algorithm>
#include <cstdio>

#include "console_stream.h"
#include "file_stream.h"
#include "standard_descriptors.h"
#include "windows_api.h"

namespace renumber {
namespace {

HANDLE as_handle(file_handle handle) { return static_cast<HANDLE>(handle); }

constexpr DWORD share_with_others = FILE_SHARE_READ | FILE_SHARE_WRITE;

bool is_any_of(const file_identity& identity, std::initializer_list<const file_identity*> others) {
  return std::any_of(others.begin(), others.end(), [&](const file_identity* other) {
    return may_be_same_file(identity, *other);
  });
}

// Returns the identity of `handle`: a file on a disk by its volume and index, anything else (a
// console, a pipe, NUL) as a shared device. A disk file whose index cannot be read is unknown.
file_identity identity_of(HANDLE handle) {
  if (GetFileType(handle) != FILE_TYPE_DISK) return no_file;
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(handle, &information)) return unknown_file;
  file_identity identity;
  identity.device = information.dwVolumeSerialNumber;
  identity.file = (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
  identity.keeps_its_bytes = true;
  return identity;
}

bool is_valid(file_handle handle) {
  return handle != nullptr && as_handle(handle) != INVALID_HANDLE_VALUE;
}

}  // namespace

file_identity identify_handle(file_handle handle) {
  return is_valid(handle) ? identity_of(as_handle(handle)) : no_file;
}

file_identity identify_path(const std::filesystem::path& path) {
  // No access rights asked: that needs neither the right to read the file nor its holder's
  // sharing. Backup semantics open a folder too.
  const HANDLE handle =
      CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? no_file : unknown_file;
  }
  const file_identity identity = identity_of(handle);
  CloseHandle(handle);
  return identity;
}

bool input_file::open(const std::filesystem::path& path) {
  // A folder cannot be opened this way: that is its refusal.
  const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, share_with_others, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const file_identity identity = identity_of(handle);
  if (!identity.is_known) {
    CloseHandle(handle);
    return false;
  }
  handle_ = handle;
  identity_ = identity;
  open_ = true;
  return true;
}

read_result input_file::read(char* buffer, std::size_t size) {
  DWORD count = 0;
  if (ReadFile(as_handle(handle_), buffer, static_cast<DWORD>(std::min(size, largest_transfer)),
               &count, nullptr)) {
    return {count, false};
  }
  // A pipe whose writer has closed it has come to its end.
  return {0, GetLastError() != ERROR_BROKEN_PIPE};
}

bool input_file::close() {
  if (!open_) return true;
  open_ = false;
  return CloseHandle(as_handle(handle_)) != 0;
}

bool output_file::open(const std::filesystem::path& path,
                       std::initializer_list<const file_identity*> others) {
  const HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, share_with_others, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const file_identity identity = identity_of(handle);
  const bool is_disk_file = identity.keeps_its_bytes;
  if (!identity.is_known || is_any_of(identity, others) ||
      (is_disk_file && (!SetFilePointerEx(handle, LARGE_INTEGER{}, nullptr, FILE_BEGIN) ||
                        !SetEndOfFile(handle)))) {
    CloseHandle(handle);
    return false;
  }
  handle_ = handle;
  identity_ = identity;
  is_disk_file_ = is_disk_file;
  open_ = true;
  return true;
}

bool write_all(file_handle handle, const char* data, std::size_t size) {
  if (!is_valid(handle)) return false;
  return write_in_turns(data, size, [handle](const char* bytes, std::size_t count) -> long long {
    DWORD taken = 0;
    if (!WriteFile(as_handle(handle), bytes, static_cast<DWORD>(count), &taken, nullptr)) return -1;
    return taken;
  });
}

bool output_file::write(const char* data, std::size_t size) {
  return write_all(handle_, data, size);
}

bool output_file::close() {
  if (!open_) return true;
  open_ = false;
  const bool flushed = !is_disk_file_ || FlushFileBuffers(as_handle(handle_)) != 0;
  return CloseHandle(as_handle(handle_)) != 0 && flushed;
}

// Windows has no descriptors to reopen and no write signals.
bool open_standard_descriptors() { return true; }

bool ignore_write_signals() { return true; }

file_handle standard_output() { return GetStdHandle(STD_OUTPUT_HANDLE); }

file_handle standard_error() { return GetStdHandle(STD_ERROR_HANDLE); }

std::string_view platform_console_line_end() { return "\r\n"; }

void standard_input::wait_for_line() {
  for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) {
  }
}

}  // namespace renumber
