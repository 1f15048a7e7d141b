// scan: which addresses a sensor answers.

#include <fmt/format.h>

#include <cstdio>
#include <string>

#include "app/ops/scan.h"
#include "app/text/value_text.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "platform/terminal.h"

namespace {

constexpr int kBarWidth = 30;

// "\r[#####.........] 37/247" on a terminal's stderr; erased by Clear.
class ProgressBar {
 public:
  ProgressBar(int from, int to) : from_(from), total_(to - from + 1) {}
  ~ProgressBar() { Clear(); }

  void Show(int address) {
    if (!shown_ && !enabled_) return;
    const int done = address - from_ + 1;
    const int filled = done * kBarWidth / total_;
    std::fputs(fmt::format("\r[{}{}] {}/{}", std::string(filled, '#'),
                           std::string(kBarWidth - filled, '.'), done, total_)
                   .c_str(),
               stderr);
    std::fflush(stderr);
    shown_ = true;
  }
  // Before a line of output, which must not land inside the bar.
  void Clear() {
    if (!shown_) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    shown_ = false;
  }

 private:
  const int from_;
  const int total_;
  const bool enabled_ = platform::IsTerminal(platform::StdStream::kErr);
  bool shown_ = false;
};

}  // namespace

int RunScanCommand(TModbus& modbus, const CliArgs& args) {
  const TScanRange range{args.scan_from, args.scan_to, args.wait_ms};
  ProgressBar bar(range.from, range.to);
  const auto found = ScanBus(modbus, range, [&](const TScanStep& step) {
    if (step.found || !step.failure.empty()) bar.Clear();
    if (step.found)
      PrintLine(fmt::format("{}\t{}\t{}", step.address, SerialNumberText(step.found->serial_number),
                            VersionText(step.found->version)));
    if (!step.failure.empty()) {
      std::fflush(stdout);
      std::fputs(fmt::format("адрес {}: {}\n", step.address, step.failure).c_str(), stderr);
    }
    bar.Show(step.address);
  });
  bar.Clear();
  if (!found.empty()) return kExitDone;
  std::fflush(stdout);
  std::fputs(fmt::format("no sensor answered between {} and {}\n", range.from, range.to).c_str(),
             stderr);
  return kExitFailed;
}
