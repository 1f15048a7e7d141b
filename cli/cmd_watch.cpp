// watch: displacement and temperature again and again.

#include <fmt/format.h>

#include <cstdio>

#include "app/value_text.h"
#include "app/watch.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "device/modbus.h"

int RunWatchCommand(TModbus& modbus, const CliArgs& args) {
  modbus.SetAddress(args.address);
  bool failed = false;
  RunWatch(modbus, {args.interval_ms, args.count}, [&](const TWatchSample& s) {
    const std::string time = IsoTimeText(s.time);
    if (s.ok) {
      PrintLine(time + "\t" + DisplacementText(s.l) + "\t" + TemperatureText(s.t));
      return;
    }
    failed = true;
    std::fflush(stdout);
    std::fputs((time + "\t" + s.failure + "\n").c_str(), stderr);
  });
  return failed ? kExitFailed : kExitDone;
}
