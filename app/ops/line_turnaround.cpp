/*
 * Estimates a line's turnaround in microseconds from the median of its recorded turnaround times.
 * On TCP lines, the time the request itself takes on the far serial line is subtracted, and the
 * result is clamped at zero. For example, a 12.5 ms median on raw TCP gives 12500 − 8333.6, which
 * rounds to 4166.
 */
#include "app/ops/line_turnaround.h"

#include <algorithm>
#include <cmath>

#include "device/line_stats.h"
#include "device/modbus.h"
#include "device/port_map.h"

namespace {

// A read request's 8 characters at 9600 bit/s 8N1, the sensor's own line.
constexpr double kFarRequestUs = 8 * 1041.7;

}  // namespace

std::optional<uint32_t> LineTurnaroundUs(const TModbus& link) {
  const TAddressStats total = link.GetLineStats().Total();
  // With no turnaround recorded, there is no estimate.
  if (total.turnaround_ms.empty()) return std::nullopt;
  double us = TurnaroundOf(total.turnaround_ms).median * 1000.0;
  const TLineKind kind = LineKindOf(link.GetDevicePath());
  if (kind == TLineKind::kRawTcp || kind == TLineKind::kModbusTcp) us -= kFarRequestUs;
  // Clamped at zero, so a fast TCP reply never turns into a negative value.
  return static_cast<uint32_t>(std::max(0.0, std::round(us)));
}
