#pragma once
// The sensors on one RS-485 line and what the line carries back for a frame:
// every sensor hears every frame; when more than one answers, the replies
// collide. A production line may present fresh sensors one after another.
// No I/O and no locking: the caller owns both.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "sim/register_map.h"
#include "sim/rtu.h"
#include "sim/sensor_config.h"

namespace sim {

using Clock = std::chrono::steady_clock;

// Fresh sensors presented one at a time, as on a production line.
struct LinePlan {
  int count = 0;       // how many sensors in all
  SensorConfig first;  // the k-th is NthSensor(first, k)
  // A sensor is unplugged after this many answers at an address other than
  // the one it came with, i.e. once it was moved and the move was read back.
  int answers_after_move = 1;
  int plug_ms = 500;  // from one sensor leaving to the next one answering
};

// One sensor as a test sees it.
struct SensorState {
  int32_t serial_number = 0;
  uint8_t address = 0;  // in force now (besides 0)
  uint8_t pending_address = 0;
  bool restarting = false;
  Counters counters;
};

// What goes back on the line for one frame.
struct Answer {
  Frame bytes;
  Fault fault = Fault::kNone;  // how to send them; kNone for a collision
  int split_pause_ms = 0;
  int late_ms = 0;
  std::vector<uint64_t> senders;  // Bus ids, for CountReply
};

// Frames each sensor keeps of those it heard, the latest: enough for any test
// to look back on, and a demo left running for days stays the size it was.
inline constexpr size_t kHeardFrames = 256;

class Bus {
 public:
  struct Sensor {
    uint64_t id = 0;
    SensorConfig config;
    Registers regs;
    uint8_t plugged_at = 0;  // the address it came with
    uint8_t active = 0;      // the address it answers besides 0
    Clock::time_point back_at{};
    std::optional<Clock::time_point> drift_from;  // the first request heard
    bool restarting = false;
    int ignore_left = 0;
    int answer_before_ignore = 0;  // requests answered before ignore_left applies
    int answers_after_move = 0;
    Counters counters;
    std::deque<Frame> requests;  // the latest kHeardFrames
  };

  // Plugs a sensor in; it answers at config.address at once. Returns its id.
  uint64_t Plug(const SensorConfig& config);
  // Unplugs the first sensor whose address in force is address; false when none.
  bool Unplug(uint8_t address, Clock::time_point now);
  // Presents the plan's first sensor now, the rest one after another.
  void StartLine(const LinePlan& plan, Clock::time_point now);

  // Ends restarts whose silence is over and plugs in a line sensor that is due.
  void Settle(Clock::time_point now);
  // A frame that silence ended; nullopt when nothing answers.
  std::optional<Answer> Hear(const Frame& frame, Clock::time_point now);
  void CountReply(const std::vector<uint64_t>& senders);

  // The first sensor plugged in that is still there, or null.
  Sensor* First();
  std::vector<SensorState> States() const;

 private:
  std::optional<Answer> Respond(Sensor& s, const Frame& frame, Clock::time_point now);
  void Remove(size_t index, Clock::time_point now);

  std::vector<Sensor> sensors_;
  uint64_t next_id_ = 1;
  LinePlan line_;
  int line_plugged_ = 0;      // line sensors presented so far
  uint64_t line_sensor_ = 0;  // id of the one on the line now, 0 when none
  std::optional<Clock::time_point> line_next_at_;
};

// The line's bytes when several replies overlap: never a valid frame, since
// two transmitters are never in step.
Frame Collide(const std::vector<Frame>& replies);

}  // namespace sim
