// scan: which addresses a sensor answers.

#include <fmt/format.h>

#include <string>

#include "app/ops/scan.h"
#include "app/text/tr.h"
#include "app/text/value_text.h"
#include "cli/commands.h"
#include "cli/live_line.h"
#include "cli/output.h"

namespace {

// Characters in the bar; a full bar is this many '#'.
constexpr int kBarWidth = 30;

// "[#####.........] 37/247" on a terminal's stderr.
class ProgressBar {
 public:
  // Counts both ends: scanning 1..247 gives a total of 247.
  ProgressBar(int from, int to) : from_(from), total_(to - from + 1) {}

  void Show(int address) {
    const int done = address - from_ + 1;
    // Integer division rounds down: from 1 to 247, address 37 gives done 37 and filled 37*30/247 =
    // 4; the last address fills all 30.
    const int filled = done * kBarWidth / total_;
    line_.Show(fmt::format("[{}{}] {}/{}", std::string(filled, '#'),
                           std::string(kBarWidth - filled, '.'), done, total_));
  }
  // Before a line of output.
  void Clear() { line_.Clear(); }

 private:
  const int from_;
  const int total_;
  LiveLine line_;
};

}  // namespace

int RunScanCommand(TModbus& modbus, const CliArgs& args) {
  const TScanRange range{args.scan_from, args.scan_to, args.wait_ms};
  ProgressBar bar(range.from, range.to);
  bool collision = false;
  const auto found = ScanBus(modbus, range, [&](const TScanStep& step) {
    const bool failed = step.collision || !step.failure.empty();
    // Erased before either kind of output, so neither lands inside the bar.
    if (step.found || failed) bar.Clear();
    if (step.found)
      PrintLine(fmt::format("{}\t{}\t{}", step.address, SerialNumberText(step.found->serial_number),
                            VersionText(step.found->version)));
    collision = collision || step.collision;
    if (failed)
      PrintProblem(TrFormat("адрес {}: {}", step.address,
                            step.collision ? Tr("несколько датчиков") : step.failure));
    if (!step.again) bar.Show(step.address);
  });
  bar.Clear();
  // A collision wins over any sensors found: the exit status is kExitCollision even when other
  // addresses answered alone.
  if (collision) {
    PrintProblem(
        Tr("Несколько датчиков с одним адресом: подключайте их по одному и давайте каждому свой "
           "адрес (krt-n56-cli start N)."));
    return kExitCollision;
  }
  // Failures at single addresses do not fail the scan once any sensor answered.
  if (!found.empty()) return kExitDone;
  PrintProblem(TrFormat("Ни один датчик не ответил по адресам {}..{}", range.from, range.to));
  return kExitFailed;
}
