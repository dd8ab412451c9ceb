// Windows only: runs renumber.exe (the path in the first argument) in fresh folders while this
// program holds one of the files open with a chosen share mode, as another program would, and
// checks the console text, the exit status and the files left behind. Also a run in a folder
// whose name is not ASCII, outputs that are hard links to the menu file or to each other,
// read-only, hidden or folders, and runs whose console (standard output) is one of the three
// files, one of them through cmd's own redirection, or a pipe whose reader has gone. The
// read-only cases are skipped where a read-only file can be written (wine run as root), unless
// the second argument is --ordinary-user, which makes that a failure.
// Prints each failure, the expected text beside the actual one, and exits 1 if there was any.
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "tool_texts.h"
#include "windows_api.h"

namespace {

namespace fs = std::filesystem;
using renumber::testing::changes_name;
using renumber::testing::menu_name;
using renumber::testing::renumbered_name;

// Returns the console text `text` as the tool's standard output holds it when it is a file: each
// LF as CR LF, as a Windows console shows it.
std::string on_the_console(std::string_view text) {
  std::string shown;
  for (const char c : text) {
    if (c == '\n') shown += '\r';
    shown += c;
  }
  return shown;
}

const std::string banner = on_the_console(renumber::testing::banner);
const std::string prompt = renumber::testing::prompt;
const std::string cannot_open_menu = on_the_console(renumber::testing::cannot_open_menu);
const std::string cannot_open_renumbered =
    on_the_console(renumber::testing::cannot_open_renumbered);
const std::string cannot_open_changes = on_the_console(renumber::testing::cannot_open_changes);
const std::string summary = on_the_console(renumber::testing::summary(0));
const std::string standard_output_is_menu =
    on_the_console(renumber::testing::standard_output_is_menu);

const std::string menu = "[AI3]\r\nKey=1\r\n";
const std::string renumbered = renumber::testing::as_written("[AI1]\nKey=1\n");
const std::string changes = renumber::testing::as_written(
    renumber::testing::heading + renumber::testing::change_record("[AI3]\n", "[AI1]\n"));

int failures = 0;

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary);
  file << bytes;
}

std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void expect(bool holds, const std::string& what) {
  if (holds) return;
  std::cout << "FAILED: " << what << "\n";
  ++failures;
}

// Expects `actual` to be `expected`; a failure shows both.
void expect_text(const std::string& actual, const std::string& expected, const std::string& what) {
  expect(actual == expected, what + " \"" + actual + "\", expected \"" + expected + "\"");
}

void expect_file(const fs::path& path, const std::string& contents, const std::string& what) {
  expect(fs::exists(path), what + ": the file is missing");
  expect_text(read_file(path), contents, what + ": the file holds");
}

// Holds `path` open with `access`, as another program would, until destroyed.
class holder {
 public:
  holder(const fs::path& path, DWORD share_mode, DWORD access)
      : handle_(CreateFileW(path.c_str(), access, share_mode, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~holder() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  holder(const holder&) = delete;
  holder& operator=(const holder&) = delete;
  bool holds() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

struct run_result {
  DWORD status = 0;
  std::string console;
  std::string errors;
};

HANDLE inheritable(const fs::path& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, TRUE};
  return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &attributes,
                     disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Where a run's console (standard output) goes: a file beside the folder, or the file `name` in
// it, as after `renumber.exe > name` (`access` GENERIC_WRITE) or `renumber.exe >> name`
// (FILE_APPEND_DATA). With `through_cmd`, cmd's own redirection `>> name` opens it, as when a user
// types `renumber.exe < NUL >> name` at the prompt. With `pipe_without_reader`, it is a pipe
// whose reader has gone before the run, so that every write to it fails.
struct console_file {
  const char* name = nullptr;
  DWORD access = GENERIC_WRITE;
  bool through_cmd = false;
  bool pipe_without_reader = false;
};

// Returns the writing end of a pipe whose reading end is closed, to be inherited.
HANDLE pipe_without_reader() {
  SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, TRUE};
  HANDLE reader = INVALID_HANDLE_VALUE;
  HANDLE writer = INVALID_HANDLE_VALUE;
  if (!CreatePipe(&reader, &writer, &attributes, 0)) return INVALID_HANDLE_VALUE;
  CloseHandle(reader);
  return writer;
}

// Returns the path of the console file of a run in `folder` with `console`.
fs::path console_path(const fs::path& folder, const console_file& console) {
  return console.name == nullptr ? fs::path(folder.wstring() + L".console") : folder / console.name;
}

// Returns the path of the file beside `folder` that holds a run's standard error.
fs::path errors_path(const fs::path& folder) { return folder.wstring() + L".errors"; }

// Runs the tool in `folder`, with standard input empty and its output in files beside it, or the
// console in `console`; returns its exit status. The console file is read once nothing holds it.
DWORD run_tool(const fs::path& tool, const fs::path& folder, const console_file& console) {
  const HANDLE input = inheritable(L"NUL", GENERIC_READ, OPEN_EXISTING);
  // Through cmd, its own standard output is a file beside the folder: anything cmd says.
  const console_file output_file = console.through_cmd ? console_file{} : console;
  const HANDLE output =
      console.pipe_without_reader
          ? pipe_without_reader()
          : inheritable(console_path(folder, output_file), output_file.access,
                        output_file.access == GENERIC_WRITE ? CREATE_ALWAYS : OPEN_EXISTING);
  const HANDLE errors = inheritable(errors_path(folder), GENERIC_WRITE, CREATE_ALWAYS);
  expect(output != INVALID_HANDLE_VALUE, "the console file could not be opened");
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = errors;
  PROCESS_INFORMATION process{};
  const std::wstring quoted_tool = L"\"" + tool.wstring() + L"\"";
  // cmd /c takes the quotes around the whole command off, and runs the rest as typed.
  std::wstring command_line = console.through_cmd ? L"cmd.exe /c \"" + quoted_tool + L" < NUL >> " +
                                                        fs::path(console.name).wstring() + L"\""
                                                  : quoted_tool;
  DWORD status = 0;
  // Wine on a loaded machine has been seen to refuse a start now and then: a few tries.
  bool started = false;
  for (int attempt = 0; attempt < 3 && !started; ++attempt) {
    if (attempt > 0) Sleep(500);
    started =
        CreateProcessW(console.through_cmd ? nullptr : tool.c_str(), command_line.data(), nullptr,
                       nullptr, TRUE, 0, nullptr, folder.c_str(), &startup, &process) != 0;
  }
  if (!started) {
    expect(false, "the tool could not be started (error " + std::to_string(GetLastError()) + ")");
  } else {
    if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) {
      TerminateProcess(process.hProcess, 99);
      WaitForSingleObject(process.hProcess, INFINITE);
      expect(false, "the tool did not end");
    }
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(input);
  CloseHandle(output);
  CloseHandle(errors);
  return status;
}

struct check_case {
  const char* name;
  const wchar_t* folder_name;
  // Sets the folder up; returns what must stay held during the run (may be null).
  std::function<std::unique_ptr<holder>(const fs::path&)> prepare;
  DWORD status;
  std::string console;
  // Checks the files once the run has ended and nothing is held any more.
  std::function<void(const fs::path&, const std::string&)> check_files;
  console_file console_into{};  // by default a file of its own
  std::string errors{};         // what standard error holds
  // Needs a system that keeps a read-only file from being written: wine run as root writes it.
  bool needs_read_only = false;
};

std::unique_ptr<holder> hold(const fs::path& path, DWORD share_mode, const std::string& name,
                             DWORD access = GENERIC_READ | GENERIC_WRITE) {
  auto held = std::make_unique<holder>(path, share_mode, access);
  expect(held->holds(), name + ": could not hold the file");
  return held;
}

void expect_only_the_menu_file(const fs::path& folder, const std::string& name) {
  expect_file(folder / menu_name, menu, name + ", menu file");
  expect(!fs::exists(folder / renumbered_name), name + ": a renumbered file was created");
  expect(!fs::exists(folder / changes_name), name + ": a change list was created");
}

void expect_normal_files(const fs::path& folder, const std::string& name) {
  expect_file(folder / menu_name, menu, name + ", menu file");
  expect_file(folder / renumbered_name, renumbered, name + ", renumbered file");
  expect_file(folder / changes_name, changes, name + ", change list");
}

// Writes `bytes` to `path` and gives it the attribute `attribute` (read-only, hidden).
std::unique_ptr<holder> write_with_attribute(const fs::path& path, const std::string& bytes,
                                             DWORD attribute) {
  write_file(path, bytes);
  expect(SetFileAttributesW(path.c_str(), attribute) != 0,
         "could not set the attributes of " + path.string());
  return nullptr;
}

// Returns true if a read-only file in `folder` cannot be opened for writing.
bool read_only_is_kept(const fs::path& folder) {
  const fs::path probe = folder / L"read_only_probe";
  write_with_attribute(probe, "", FILE_ATTRIBUTE_READONLY);
  const HANDLE handle = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  SetFileAttributesW(probe.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(probe.c_str());
  return handle == INVALID_HANDLE_VALUE;
}

// Clears the attributes of the files in `folder`, so that they can be removed.
void make_removable(const fs::path& folder) {
  std::error_code ignored;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ignored)) {
    if (!entry.is_directory(ignored)) {
      SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
  }
}

// The files after a run that could not open the renumbered file, `renumbered_before` the bytes
// it held: the menu file as it was, that file as it was, and no change list.
void expect_renumbered_refused(const fs::path& folder, const std::string& name,
                               const std::string& renumbered_before) {
  expect_file(folder / menu_name, menu, name + ", menu file");
  expect_file(folder / renumbered_name, renumbered_before, name + ", renumbered file");
  expect(!fs::exists(folder / changes_name), name + ": a change list was created");
}

// The renumbered file of an earlier run, which a run that cannot open its change list keeps.
const std::string earlier_renumbered = "the renumbered file of an earlier run";

// The files after a run that could not open the change list: the renumbered file of the earlier
// run as it was, not emptied, and the change list as it was.
void expect_changes_refused(const fs::path& folder, const std::string& name,
                            const std::string& changes_before) {
  expect_file(folder / menu_name, menu, name + ", menu file");
  expect_file(folder / renumbered_name, earlier_renumbered, name + ", renumbered file");
  expect_file(folder / changes_name, changes_before, name + ", change list");
}

// An earlier output, which a run must not leave as it is.
const std::string earlier = "an earlier output, longer than the new one, that a run replaces";

}  // namespace

int main(int argc, char** argv) {
  const bool ordinary_user = argc == 3 && std::string_view(argv[2]) == "--ordinary-user";
  if (argc != 2 && !ordinary_user) {
    // --ordinary-user: the read-only cases must run (as a user who is not root, under wine).
    std::cout << "usage: file_sharing_check RENUMBER_EXE [--ordinary-user]\n";
    return 2;
  }
  const fs::path tool = fs::absolute(argv[1]);
  wchar_t temp[MAX_PATH + 1];
  const fs::path base = fs::path(std::wstring(temp, GetTempPathW(MAX_PATH + 1, temp))) /
                        (L"renumber_file_sharing_check_" + std::to_wstring(GetCurrentProcessId()));
  std::error_code ignored;
  fs::remove_all(base, ignored);
  fs::create_directories(base);

  const check_case cases[] = {
      {"renumbered file held without sharing", L"held_output",
       [](const fs::path& f) {
         write_file(f / renumbered_name, "held");
         return hold(f / renumbered_name, 0, "renumbered file held without sharing");
       },
       1, banner + cannot_open_renumbered + prompt,
       [](const fs::path& f, const std::string& name) {
         expect_file(f / menu_name, menu, name + ", menu file");
         expect_file(f / renumbered_name, "held", name + ", renumbered file");
         expect(!fs::exists(f / changes_name), name + ": a change list was created");
       }},
      {"renumbered file held with read and write sharing", L"shared_output",
       [](const fs::path& f) {
         write_file(f / renumbered_name, "an older renumbered file, longer than the new one");
         return hold(f / renumbered_name, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     "renumbered file held with read and write sharing");
       },
       0, banner + summary + prompt, expect_normal_files},
      {"menu file held without sharing", L"held_menu",
       [](const fs::path& f) { return hold(f / menu_name, 0, "menu file held without sharing"); },
       1, banner + cannot_open_menu + prompt,
       [](const fs::path& f, const std::string& name) {
         expect_file(f / menu_name, menu, name + ", menu file");
         expect(!fs::exists(f / renumbered_name), name + ": a renumbered file was created");
         expect(!fs::exists(f / changes_name), name + ": a change list was created");
       }},
      {"folder with a name that is not ASCII", L"\u00dcn\u00efc\u00f6d\u00e9-\u65e5\u672c\u8a9e",
       [](const fs::path&) { return std::unique_ptr<holder>(); }, 0, banner + summary + prompt,
       expect_normal_files},
      {"renumbered file a hard link to the menu file", L"renumbered_linked_to_menu",
       [](const fs::path& f) {
         expect(CreateHardLinkW((f / renumbered_name).c_str(), (f / menu_name).c_str(), nullptr),
                "could not link the renumbered file to the menu file");
         return std::unique_ptr<holder>();
       },
       1, banner + cannot_open_renumbered + prompt,
       [](const fs::path& f, const std::string& name) {
         expect_file(f / menu_name, menu, name + ", menu file");
         expect(!fs::exists(f / changes_name), name + ": a change list was created");
       }},
      {"change list a hard link to the renumbered file", L"changes_linked_to_renumbered",
       [](const fs::path& f) {
         write_file(f / renumbered_name, "an earlier renumbered file");
         expect(CreateHardLinkW((f / changes_name).c_str(), (f / renumbered_name).c_str(), nullptr),
                "could not link the change list to the renumbered file");
         return std::unique_ptr<holder>();
       },
       1, banner + cannot_open_changes + prompt,
       [](const fs::path& f, const std::string& name) {
         expect_file(f / menu_name, menu, name + ", menu file");
         expect_file(f / renumbered_name, "an earlier renumbered file", name + ", renumbered file");
       }},
      // The console text lands in the console's file, but nothing else does.
      {"console is the renumbered file",
       L"console_is_renumbered",
       [](const fs::path&) { return std::unique_ptr<holder>(); },
       1,
       banner + cannot_open_renumbered + prompt,
       [](const fs::path& f, const std::string& name) {
         expect_file(f / menu_name, menu, name + ", menu file");
         expect(!fs::exists(f / changes_name), name + ": a change list was created");
       },
       {renumbered_name, GENERIC_WRITE}},
      {"console is the change list",
       L"console_is_changes",
       [](const fs::path&) { return std::unique_ptr<holder>(); },
       1,
       banner + cannot_open_changes + prompt,
       [](const fs::path& f, const std::string& name) {
         expect_file(f / menu_name, menu, name + ", menu file");
         expect_file(f / renumbered_name, "", name + ", renumbered file");
       },
       {changes_name, GENERIC_WRITE}},
      // Nothing is written to the menu file: the refusal goes to standard error.
      {"console appends to the menu file",
       L"console_appends_to_menu",
       [](const fs::path&) { return std::unique_ptr<holder>(); },
       1,
       menu,
       [](const fs::path& f, const std::string& name) {
         expect_file(f / menu_name, menu, name + ", menu file");
         expect(!fs::exists(f / renumbered_name), name + ": a renumbered file was created");
         expect(!fs::exists(f / changes_name), name + ": a change list was created");
       },
       {menu_name, FILE_APPEND_DATA},
       standard_output_is_menu},
      // The menu file cannot be opened for reading, so only its name tells that the console is
      // that file: the refusal comes before anything is written. The holder reads it and shares
      // only writing, so that a console can still be opened to append to it (wine's cmd shares
      // only reading: it cannot open a file that another program may write).
      {"console appends to the menu file, held without read sharing",
       L"console_appends_to_held_menu",
       [](const fs::path& f) {
         return hold(f / menu_name, FILE_SHARE_WRITE,
                     "console appends to the menu file, held without read sharing", GENERIC_READ);
       },
       1,
       menu,
       expect_only_the_menu_file,
       {menu_name, FILE_APPEND_DATA},
       standard_output_is_menu},
      {"cmd's >> appends the console to the menu file, held without read sharing",
       L"cmd_appends_to_held_menu",
       [](const fs::path& f) {
         return hold(f / menu_name, FILE_SHARE_WRITE,
                     "cmd's >> appends the console to the menu file, held without read sharing",
                     GENERIC_READ);
       },
       1,
       menu,
       expect_only_the_menu_file,
       {menu_name, FILE_APPEND_DATA, true},
       standard_output_is_menu},
      {"renumbered file read-only",
       L"read_only_renumbered",
       [](const fs::path& f) {
         return write_with_attribute(f / renumbered_name, earlier, FILE_ATTRIBUTE_READONLY);
       },
       1,
       banner + cannot_open_renumbered + prompt,
       [](const fs::path& f, const std::string& name) {
         expect_renumbered_refused(f, name, earlier);
       },
       {},
       {},
       true},
      {"change list read-only",
       L"read_only_changes",
       [](const fs::path& f) {
         write_file(f / renumbered_name, earlier_renumbered);
         return write_with_attribute(f / changes_name, earlier, FILE_ATTRIBUTE_READONLY);
       },
       1,
       banner + cannot_open_changes + prompt,
       [](const fs::path& f, const std::string& name) { expect_changes_refused(f, name, earlier); },
       {},
       {},
       true},
      // As a spreadsheet program holds the file it shows: others may read it, not write it.
      {"renumbered file held with read sharing alone", L"read_shared_renumbered",
       [](const fs::path& f) {
         write_file(f / renumbered_name, earlier);
         return hold(f / renumbered_name, FILE_SHARE_READ,
                     "renumbered file held with read sharing alone");
       },
       1, banner + cannot_open_renumbered + prompt,
       [](const fs::path& f, const std::string& name) {
         expect_renumbered_refused(f, name, earlier);
       }},
      {"change list held with read sharing alone", L"read_shared_changes",
       [](const fs::path& f) {
         write_file(f / renumbered_name, earlier_renumbered);
         write_file(f / changes_name, earlier);
         return hold(f / changes_name, FILE_SHARE_READ, "change list held with read sharing alone");
       },
       1, banner + cannot_open_changes + prompt,
       [](const fs::path& f, const std::string& name) {
         expect_changes_refused(f, name, earlier);
       }},
      {"folder named like the renumbered file", L"folder_as_renumbered",
       [](const fs::path& f) {
         fs::create_directory(f / renumbered_name);
         return std::unique_ptr<holder>();
       },
       1, banner + cannot_open_renumbered + prompt,
       [](const fs::path& f, const std::string& name) {
         expect_file(f / menu_name, menu, name + ", menu file");
         expect(fs::is_directory(f / renumbered_name), name + ": the folder is gone");
         expect(!fs::exists(f / changes_name), name + ": a change list was created");
       }},
      {"folder named like the change list", L"folder_as_changes",
       [](const fs::path& f) {
         fs::create_directory(f / changes_name);
         return std::unique_ptr<holder>();
       },
       1, banner + cannot_open_changes + prompt,
       [](const fs::path& f, const std::string& name) {
         expect_file(f / menu_name, menu, name + ", menu file");
         expect_file(f / renumbered_name, "", name + ", renumbered file");
         expect(fs::is_directory(f / changes_name), name + ": the folder is gone");
       }},
      // The files are the job: a console that cannot be written spoils none of them, but the run
      // fails. Nothing can be read from it.
      {"console a pipe whose reader has gone",
       L"console_pipe_without_reader",
       [](const fs::path&) { return std::unique_ptr<holder>(); },
       1,
       "",
       expect_normal_files,
       {nullptr, GENERIC_WRITE, false, true}},
      // Opened as it is, not created anew (which Windows refuses for a hidden file): written.
      {"both outputs hidden", L"hidden_outputs",
       [](const fs::path& f) {
         write_with_attribute(f / renumbered_name, earlier, FILE_ATTRIBUTE_HIDDEN);
         return write_with_attribute(f / changes_name, earlier, FILE_ATTRIBUTE_HIDDEN);
       },
       0, banner + summary + prompt, expect_normal_files},
  };
  const bool read_only_kept = read_only_is_kept(base);
  expect(read_only_kept || !ordinary_user,
         "a read-only file could be opened for writing: is this user root?");

  for (const check_case& c : cases) {
    if (c.needs_read_only && !read_only_kept) {
      std::cout << c.name << ": skipped, a read-only file can be written here (wine as root)\n";
      continue;
    }
    const fs::path folder = base / c.folder_name;
    fs::create_directory(folder);
    write_file(folder / menu_name, menu);
    run_result result;
    {
      const std::unique_ptr<holder> held = c.prepare(folder);
      result.status = run_tool(tool, folder, c.console_into);
    }
    result.console = read_file(console_path(folder, c.console_into));
    result.errors = read_file(errors_path(folder));
    expect(result.status == c.status,
           std::string(c.name) + ": exit status " + std::to_string(result.status));
    expect_text(result.console, c.console, std::string(c.name) + ": console text");
    expect(result.errors == c.errors,
           std::string(c.name) + ": standard error \"" + result.errors + "\"");
    c.check_files(folder, c.name);
    make_removable(folder);
    std::cout << c.name << ": done\n";
  }
  fs::remove_all(base, ignored);
  return failures == 0 ? 0 : 1;
}
