/*
 * Runs a program as a Windows child with its stdout and stderr on pipes. Each pipe is drained by a
 * Drain thread, so the child never blocks on a full pipe while the parent waits for it.
 * RunWinChild quotes argv into one command line, waits up to guard_ms, and terminates a child that
 * outlives the wait. It collects both outputs once the pipes reach their end.
 */
#include "tests/support/win32_child.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <thread>

namespace {

std::wstring Wide(const std::string& utf8) {
  // The first call, with no buffer, gives the count of UTF-16 units; the second fills a string of
  // exactly that size.
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

// One argument as the C runtime splits a command line again (no argument of
// ours ends in a backslash or holds a quote).
std::wstring Quoted(const std::string& arg) {
  // An empty argument is quoted as well, so it stays an empty argument instead of vanishing from
  // the command line.
  if (!arg.empty() && arg.find_first_of(" \t") == std::string::npos) return Wide(arg);
  return L"\"" + Wide(arg) + L"\"";
}

// Reads a pipe to its end on a thread of its own.
class Drain {
 public:
  explicit Drain(HANDLE pipe)
      : thread_([this, pipe] {
          char buf[4096];
          DWORD n = 0;
          while (ReadFile(pipe, buf, sizeof buf, &n, nullptr) && n > 0) text_.append(buf, n);
          CloseHandle(pipe);
        }) {}
  std::string Take() {
    thread_.join();
    return std::move(text_);
  }

 private:
  std::string text_;
  std::thread thread_;
};

}  // namespace

WinChildResult RunWinChild(const std::vector<std::string>& argv, int guard_ms) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE out_read, out_write, err_read, err_write;
  CreatePipe(&out_read, &out_write, &inherit, 0);
  CreatePipe(&err_read, &err_write, &inherit, 0);
  // The read ends stay with the parent; only the write ends are handed to the child.
  SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);

  std::wstring command;
  for (const std::string& arg : argv) command += (command.empty() ? L"" : L" ") + Quoted(arg);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = INVALID_HANDLE_VALUE;
  startup.hStdOutput = out_write;
  startup.hStdError = err_write;
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &process);
  // The parent's copies of the write ends must be closed here, or ReadFile in the Drain threads
  // would never see the pipes end once the child exits.
  CloseHandle(out_write);
  CloseHandle(err_write);
  Drain out(out_read), err(err_read);
  WinChildResult result;
  if (started) {
    // On a timeout or a failed wait the child is killed and exit_code stays -1.
    if (WaitForSingleObject(process.hProcess, static_cast<DWORD>(guard_ms)) != WAIT_OBJECT_0) {
      TerminateProcess(process.hProcess, 255);
      WaitForSingleObject(process.hProcess, INFINITE);
    } else {
      DWORD code = 0;
      GetExitCodeProcess(process.hProcess, &code);
      result.exit_code = static_cast<int>(code);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  result.out = out.Take();
  result.err = err.Take();
  return result;
}
