#include "app/ops/restart.h"

#include "app/ops/ask_sensor.h"
#include "device/modbus.h"
#include "platform/failure.h"

void RestartSensor(TModbus& link) {
  const TAskResult asked = AskSensor(link, [&] { link.Reboot(); });
  // Raised as the link raised it, with its facts; it has logged it.
  if (asked.outcome == TAsked::kRefused) throw *asked.failure;
}
