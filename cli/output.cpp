#include "cli/output.h"

#include <cstdio>

#include "platform/os_error.h"

namespace {

// Set once a write to stdout failed (full disk, closed pipe): the value is
// lost, so the run cannot count as done.
bool g_output_failed = false;
int g_output_error = 0;

void NoteOutputFailure() {
  if (!g_output_failed) g_output_error = platform::LastError();
  g_output_failed = true;
}

}  // namespace

bool PrintLine(const std::string& text) {
  if (std::fputs((text + "\n").c_str(), stdout) != EOF && std::fflush(stdout) == 0) return true;
  NoteOutputFailure();
  return false;
}

void PrintProblem(const std::string& text) {
  std::fflush(stdout);
  std::fputs((text + "\n").c_str(), stderr);
  std::fflush(stderr);
}

bool OutputDelivered() {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) NoteOutputFailure();
  return !g_output_failed;
}

int OutputError() {
  return g_output_error;
}
