#include "app/ops/line_turnaround.h"

#include <algorithm>
#include <cmath>

#include "device/line_stats.h"
#include "device/modbus.h"

std::optional<uint32_t> LineTurnaroundUs(const TModbus& link) {
  const TAddressStats total = link.GetLineStats().Total();
  if (total.turnaround_ms.empty()) return std::nullopt;
  const double us = TurnaroundOf(total.turnaround_ms).median * 1000.0;
  return static_cast<uint32_t>(std::max(0.0, std::round(us)));
}
