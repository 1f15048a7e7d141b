// watch: displacement and temperature again and again.

#include <fmt/format.h>

#include "app/ops/watch.h"
#include "app/port/failure_advice.h"
#include "app/text/tr.h"
#include "app/text/value_text.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "device/modbus.h"

int RunWatchCommand(TModbus& modbus, const CliArgs& args) {
  modbus.SetAddress(args.address);
  bool failed = false;
  TAdviceOnce advice;
  RunWatch(modbus, {args.interval_ms, args.count}, [&](const TWatchSample& s) {
    const std::string time = IsoTimeText(s.time);
    if (s.ok) {
      advice.Succeeded();
      // Nobody reads the readings any more: the port is let go at once.
      if (!PrintLine(time + "\t" + DisplacementText(s.l) + "\t" + TemperatureText(s.t)))
        modbus.RequestStop();
      return;
    }
    failed = true;
    PrintProblem(time + "\t" + s.failure->Text());
    if (const std::string next = advice.After(FactsOf(*s.failure, modbus), s.failure->Kind(), {});
        !next.empty())
      PrintProblem(next);
  });
  // Also after Ctrl+C, which ends the watch normally.
  if (args.stats)
    for (const auto& [address, stats] : modbus.GetLineStats().ByAddress())
      PrintLine(TrFormat("Связь, адрес {}: {}", address, LineStatsShownText(stats)));
  return failed ? kExitFailed : kExitDone;
}
