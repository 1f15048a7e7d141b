#pragma once
// Runs a Windows program of ours as a child for a test, its output captured,
// with a generous guard that ends it if it hangs.

#include <string>
#include <vector>

struct WinChildResult {
  int exit_code = -1;  // -1 when the guard ended it
  std::string out;
  std::string err;
};

// argv[0] is the program's path; arguments are UTF-8.
WinChildResult RunWinChild(const std::vector<std::string>& argv, int guard_ms = 60000);
