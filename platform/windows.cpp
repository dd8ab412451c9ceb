// The system calls on Windows: files and their identities, the standard handles, the console's
// characters, writes and wait, the random source, and the command line and file names. An output
// is emptied only once it is known to be none of the files it must not be, so that no name
// swapped in meanwhile makes it empty another file.
#include <algorithm>
#include <climits>
#include <iterator>
#include <new>

#include "command_line.h"
#include "console.h"
#include "console_characters_windows.h"
#include "files.h"
#include "system_random.h"
#include "windows_api.h"
// windows.h first: bcrypt.h uses its types.
#include <bcrypt.h>
#include <shellapi.h>

namespace renumber {
namespace {

HANDLE as_handle(file_handle handle) { return static_cast<HANDLE>(handle); }

constexpr DWORD share_with_others = FILE_SHARE_READ | FILE_SHARE_WRITE;

std::int64_t file_time(const FILETIME& time) {
  return static_cast<std::int64_t>((std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime);
}

// Returns the identity of `handle`: a file on a disk by its volume and index, with its size and
// last write, a folder by the same, anything else (a console, a pipe, NUL) as a shared device. A
// disk file whose index cannot be read is unknown.
file_identity identity_of(HANDLE handle) {
  if (GetFileType(handle) != FILE_TYPE_DISK) return no_file;
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(handle, &information)) return unknown_file;
  file_identity identity;
  identity.kind = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                      ? file_kind::other
                      : file_kind::disk_file;
  identity.device = information.dwVolumeSerialNumber;
  identity.file = (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
  identity.size = (std::uint64_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow;
  identity.modified = file_time(information.ftLastWriteTime);
  // The change time tells a rewrite whose last write was put back; FAT keeps none (0).
  FILE_BASIC_INFO basic{};
  if (GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) {
    identity.changed = basic.ChangeTime.QuadPart;
  }
  return identity;
}

bool is_valid(file_handle handle) {
  return handle != nullptr && as_handle(handle) != INVALID_HANDLE_VALUE;
}

// The most bytes one character takes in any code page a console reads here (UTF-8's four).
constexpr std::size_t longest_character = 4;

// The most bytes one conversion is given: its counts are ints.
constexpr std::size_t largest_conversion = std::size_t{1} << 30;

bool is_utf8_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Returns how many bytes at the start of `text`, at most `limit`, are whole characters of
// `code_page`, so that a conversion in turns cuts none; `limit` where the bytes there are no
// characters at all, so that no cut can tell.
std::size_t whole_characters(std::string_view text, std::size_t limit, unsigned int code_page) {
  if (limit >= text.size()) return text.size();
  if (code_page == CP_UTF8) {
    std::size_t cut = limit;
    while (cut > 0 && limit - cut < longest_character - 1 && is_utf8_continuation(text[cut])) --cut;
    return is_utf8_continuation(text[cut]) ? limit : cut;
  }
  CPINFO information{};
  if (!GetCPInfo(code_page, &information) || information.MaxCharSize == 1) return limit;
  // A trail byte may look like a lead byte: only a walk from the start tells them apart.
  std::size_t cut = 0;
  for (;;) {
    const std::size_t step = IsDBCSLeadByteEx(code_page, static_cast<BYTE>(text[cut])) ? 2 : 1;
    if (cut + step > limit) break;
    cut += step;
  }
  return cut;
}

}  // namespace

unsigned int console_code_page(std::string_view piece, unsigned int ansi_code_page) {
  while (!piece.empty()) {
    const std::size_t bytes =
        whole_characters(piece, std::min(piece.size(), largest_conversion), CP_UTF8);
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, piece.data(), static_cast<int>(bytes),
                            nullptr, 0) == 0) {
      return ansi_code_page;
    }
    piece.remove_prefix(bytes);
  }
  return CP_UTF8;
}

console_characters to_console_characters(std::string_view text, unsigned int code_page,
                                         wchar_t* out, std::size_t room) {
  room = std::min(room, largest_conversion);
  const std::size_t bytes = whole_characters(text, std::min(text.size(), room), code_page);
  if (bytes == 0) return {};
  const int count = MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(bytes), out,
                                        static_cast<int>(room));
  if (count <= 0) return {};
  return {bytes, static_cast<std::size_t>(count)};
}

std::unique_ptr<character_console> character_console::open(void* output,
                                                           std::string_view line_end) {
  DWORD mode = 0;
  if (!is_valid(output) || !GetConsoleMode(as_handle(output), &mode)) return nullptr;
  return std::unique_ptr<character_console>(new (std::nothrow) character_console(output, line_end));
}

bool character_console::write(std::string_view piece) {
  const unsigned int code_page = console_code_page(piece, GetACP());
  // An LF is never part of another character, in UTF-8 or in any ANSI code page.
  for (;;) {
    const std::size_t lf = piece.find('\n');
    if (!add(piece.substr(0, lf), code_page)) return false;
    if (lf == std::string_view::npos) return true;
    if (!add(line_end_, CP_UTF8)) return false;
    piece.remove_prefix(lf + 1);
  }
}

bool character_console::flush() {
  const bool written = write_in_turns(
      buffer_, used_, [this](const wchar_t* characters, std::size_t count) -> long long {
        // Counted in characters, as they were given.
        DWORD taken = 0;
        if (!WriteConsoleW(as_handle(output_), characters, static_cast<DWORD>(count), &taken,
                           nullptr)) {
          return -1;
        }
        return taken;
      });
  used_ = 0;
  return written;
}

bool character_console::add(std::string_view text, unsigned int code_page) {
  while (!text.empty()) {
    if (buffer_characters - used_ < longest_character && !flush()) return false;
    const console_characters converted =
        to_console_characters(text, code_page, buffer_ + used_, buffer_characters - used_);
    if (converted.bytes == 0) return false;
    used_ += converted.characters;
    text.remove_prefix(converted.bytes);
  }
  return true;
}

// A Windows console is given characters, whole pieces of text at a time; anything else bytes.
system_console::system_console(file_handle output, std::string_view line_end)
    : output_(output),
      line_end_(line_end),
      characters_(character_console::open(output, line_end)) {}

void system_console::write(std::string_view text) {
  if (characters_ == nullptr) return write_bytes(text);
  // Whole, so that the piece is read in one code page.
  if (!failed_) failed_ = !characters_->write(text);
}

bool system_console::flush() {
  if (characters_ == nullptr) return flush_bytes();
  if (!failed_) failed_ = !characters_->flush();
  return !failed_;
}

file_identity identify_handle(file_handle handle) {
  return is_valid(handle) ? identity_of(as_handle(handle)) : no_file;
}

file_identity identify_path(const std::filesystem::path& path) {
  // No access rights asked: that needs neither the right to read the file nor its holder's
  // sharing. Wine allows it too: a file another program holds with no sharing at all opens so,
  // and its volume and index can be read. Backup semantics open a folder too.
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

open_outcome input_file::open_file(const std::filesystem::path& path, bool) {
  // An open here never waits for another program. A folder cannot be opened this way: that is its
  // refusal.
  const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, share_with_others, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return open_outcome::failed;
  // Read before the file's times: a write after them is stamped at least this late.
  const std::int64_t opened_at = file_clock_now();
  const file_identity identity = identity_of(handle);
  if (!identity.is_known()) {
    CloseHandle(handle);
    return open_outcome::failed;
  }
  opened(handle, identity, opened_at);
  return open_outcome::opened;
}

read_result input_file::read(char* buffer, std::size_t size) {
  DWORD count = 0;
  if (ReadFile(as_handle(handle_), buffer, static_cast<DWORD>(std::min(size, largest_transfer)),
               &count, nullptr)) {
    count_read(buffer, count);
    return {count, false};
  }
  // A pipe whose writer has closed it has come to its end.
  return {0, GetLastError() != ERROR_BROKEN_PIPE};
}

long long read_at(file_handle handle, char* buffer, std::size_t size, std::uint64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD count = 0;
  if (ReadFile(as_handle(handle), buffer, static_cast<DWORD>(std::min(size, largest_transfer)),
               &count, &at)) {
    return count;
  }
  return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
}

std::int64_t file_clock_now() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  return file_time(now);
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
  if (!identity.is_known() || may_be_any_of(identity, others)) {
    CloseHandle(handle);
    return false;
  }
  handle_ = handle;
  identity_ = identity;
  open_ = true;
  return true;
}

// Windows gets no room ahead: the gain is measured on Linux alone.
void output_file::reserve(std::uint64_t) {}

void output_file::give_back_unwritten_room() {}

bool output_file::empty() {
  return !identity_.is_disk_file() ||
         (SetFilePointerEx(as_handle(handle_), LARGE_INTEGER{}, nullptr, FILE_BEGIN) &&
          SetEndOfFile(as_handle(handle_)));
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

bool close_output(file_handle handle, const file_identity& identity) {
  const bool flushed = !identity.is_disk_file() || FlushFileBuffers(as_handle(handle)) != 0;
  return CloseHandle(as_handle(handle)) != 0 && flushed;
}

// Windows has no descriptors to reopen and no write signals.
bool open_standard_descriptors() { return true; }

bool ignore_write_signals() { return true; }

file_handle standard_output() { return GetStdHandle(STD_OUTPUT_HANDLE); }

file_handle standard_error() { return GetStdHandle(STD_ERROR_HANDLE); }

std::string_view platform_console_line_end() { return "\r\n"; }

void standard_input::wait_for_line() {
  // One byte a read, so that nothing after the line is taken from whoever shares the input (the
  // C runtime's buffer takes all a pipe holds); a console hands its line over a byte at a time.
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (!is_valid(input)) return;
  for (;;) {
    char byte = 0;
    DWORD count = 0;
    // The end, a pipe whose writer has gone (ERROR_BROKEN_PIPE) and any other failure end it.
    if (!ReadFile(input, &byte, 1, &count, nullptr) || count == 0 || byte == '\n') return;
  }
}

// The system's random source asked directly: one call of BCryptGenRandom, in bcrypt.dll, which
// every Windows since Vista has.
bool fill_from_system_random(void* bytes, std::size_t size) {
  if (size > ULONG_MAX) return false;
  return BCRYPT_SUCCESS(BCryptGenRandom(nullptr, static_cast<PUCHAR>(bytes),
                                        static_cast<ULONG>(size), BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

bool read_command_line(int, char**, std::vector<std::filesystem::path>& arguments) {
  // The wide command line, not `argv`, whose bytes are in the ANSI code page: a folder whose name
  // has characters outside it (dropped on the exe, say) would not come through.
  arguments.clear();
  int count = 0;
  wchar_t** const words = CommandLineToArgvW(GetCommandLineW(), &count);
  if (words == nullptr) return false;
  bool read = true;
  try {
    for (int i = 1; i < count; ++i) {
      std::wstring word = words[i];
      // A quoted folder typed with its last backslash, "C:\My Menu\", reads as C:\My Menu" (the
      // backslash escapes the quote). No file name holds a quote, so it was that backslash.
      if (!word.empty() && word.back() == L'"') word.back() = L'\\';
      arguments.emplace_back(std::move(word));
    }
  } catch (const std::bad_alloc&) {
    arguments.clear();
    read = false;
  }
  LocalFree(words);
  return read;
}

bool is_folder(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool is_file_name(const std::filesystem::path& name, std::string_view expected) {
  // The expected names are short and ASCII, so each byte is its character. The comparison is
  // the one the file system makes of names (ordinal, ignoring case), not a language's.
  wchar_t expected_wide[64];
  const std::wstring& wide = name.native();
  if (wide.size() != expected.size() || expected.size() > std::size(expected_wide)) return false;
  std::copy(expected.begin(), expected.end(), expected_wide);
  return CompareStringOrdinal(wide.c_str(), static_cast<int>(wide.size()), expected_wide,
                              static_cast<int>(expected.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace renumber
