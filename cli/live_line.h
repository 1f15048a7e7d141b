#pragma once
// A line of stderr redrawn in place while a command runs, on a terminal only;
// erased before any other output, which must not land inside it.

#include <cstdio>
#include <string>

#include "platform/terminal.h"

class LiveLine {
 public:
  LiveLine() = default;
  ~LiveLine() { Clear(); }
  LiveLine(const LiveLine&) = delete;
  LiveLine& operator=(const LiveLine&) = delete;

  bool Enabled() const { return enabled_; }
  void Show(const std::string& text) {
    if (!enabled_) return;
    std::fputs(("\r\033[K" + text).c_str(), stderr);
    std::fflush(stderr);
    shown_ = true;
  }
  void Clear() {
    if (!shown_) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    shown_ = false;
  }

 private:
  const bool enabled_ = platform::IsTerminal(platform::StdStream::kErr);
  bool shown_ = false;
};
