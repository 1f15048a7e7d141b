#include "app/ops/restart.h"

#include "device/modbus.h"
#include "log/failure.h"

bool RestartSilenceForgiven(const Exception& failure) {
  return failure.Kind() == FailureKind::kReadTimeout || failure.Kind() == FailureKind::kBadReply;
}

void RestartSensor(TModbus& link) {
  try {
    link.Reboot();
  } catch (const Exception& e) {
    if (link.StopRequested() || !RestartSilenceForgiven(e)) throw;
  }
}
