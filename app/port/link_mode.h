#pragma once
// How the link waits and logs for one tool, for a scope: a scan waits less and
// logs its time-outs as debug lines; a watch logs failures only.

#include <cstdint>

#include "device/modbus.h"

struct TLinkModeSettings {
  uint32_t reply_timeout_ms;
  TLogLevel timeout_log_level;
  TLogLevel log_limit;
};

// Sets the three on the link and puts back what was there before.
class TLinkMode {
 public:
  TLinkMode(TModbus& link, const TLinkModeSettings& settings)
      : link_(link), saved_{link.GetReplyTimeout(), link.GetTimeoutLogLevel(), link.GetLogLimit()} {
    Apply(settings);
  }
  ~TLinkMode() { Apply(saved_); }
  TLinkMode(const TLinkMode&) = delete;
  TLinkMode& operator=(const TLinkMode&) = delete;

 private:
  void Apply(const TLinkModeSettings& s) {
    link_.SetReplyTimeout(s.reply_timeout_ms);
    link_.SetTimeoutLogLevel(s.timeout_log_level);
    link_.SetLogLimit(s.log_limit);
  }

  TModbus& link_;
  const TLinkModeSettings saved_;
};
