/*
 * Simulates a shared serial bus of sensors. A request frame is heard by every sensor that is not
 * restarting; each sensor it is addressed to answers from its registers; and answers from two or
 * more sensors merge into one corrupted frame, as if they had collided. Unplug, StartLine and Hear
 * call Settle, which brings restarted sensors back and plugs in the next sensor of a planned line.
 * A line sensor that has answered enough times from a moved address is unplugged, and the next one
 * is then due plug_ms later.
 */
#include "sim/bus.h"

#include <algorithm>
#include <cmath>

namespace sim {

SensorConfig NthSensor(SensorConfig first, int k) {
  // The addition is done unsigned so that it wraps instead of overflowing; for example, serial 100
  // with k 2 gives 102, and the displacement rises by 2.0.
  first.serial_number =
      static_cast<int32_t>(static_cast<uint32_t>(first.serial_number) + static_cast<uint32_t>(k));
  first.displacement += static_cast<float>(k);
  return first;
}

uint64_t Bus::Plug(const SensorConfig& config) {
  Sensor s;
  s.id = next_id_++;
  s.config = config;
  s.regs.displacement = config.displacement;
  s.regs.temperature = config.temperature;
  s.regs.version = config.version;
  s.regs.serial_number = config.serial_number;
  s.regs.address = config.address;
  s.regs.stored_address = config.address;
  // plugged_at keeps the address the sensor had when plugged in, and active is the address it
  // answers to now; the two differ once a stored address takes effect after a restart.
  s.plugged_at = config.address;
  s.active = config.address;
  sensors_.push_back(std::move(s));
  return sensors_.back().id;
}

bool Bus::Unplug(uint8_t address, Clock::time_point now) {
  Settle(now);
  for (size_t i = 0; i < sensors_.size(); ++i) {
    if (sensors_[i].active == address) {
      Remove(i, now);
      return true;
    }
  }
  return false;
}

void Bus::StartLine(const LinePlan& plan, Clock::time_point now) {
  line_ = plan;
  line_plugged_ = 0;
  line_sensor_ = 0;
  // A plan with no sensors schedules nothing; otherwise the Settle below plugs in the first sensor
  // at once, because now has been reached.
  line_next_at_ = plan.count > 0 ? std::optional(now) : std::nullopt;
  Settle(now);
}

void Bus::Remove(size_t index, Clock::time_point now) {
  // When the current line sensor goes, the next is due plug_ms later, unless all count sensors of
  // the plan have already been plugged in.
  if (sensors_[index].id == line_sensor_) {
    line_sensor_ = 0;
    if (line_plugged_ < line_.count) line_next_at_ = now + std::chrono::milliseconds(line_.plug_ms);
  }
  sensors_.erase(sensors_.begin() + static_cast<std::ptrdiff_t>(index));
}

void Bus::Settle(Clock::time_point now) {
  for (Sensor& s : sensors_) {
    // A sensor comes back on its stored address, so a new address takes effect only here, and it
    // then ignores its first ignore_after_restart requests.
    if (s.restarting && now >= s.back_at) {
      s.restarting = false;
      s.active = s.regs.stored_address;
      s.ignore_left = s.config.ignore_after_restart;
    }
  }
  if (line_next_at_ && now >= *line_next_at_) {
    line_next_at_.reset();
    // Only one line sensor at a time: the next one is scheduled only when this one is removed.
    line_sensor_ = Plug(NthSensor(line_.first, line_plugged_++));
  }
}

namespace {

// The values of a drifting sensor at now: a slow swing of the displacement
// and a temperature that creeps up and levels off.
void Drift(Bus::Sensor& s, Clock::time_point now) {
  if (!s.drift_from) s.drift_from = now;
  // t counts seconds from the first request the sensor drifts on, so at t = 0 the temperature
  // equals the configured one.
  const double t = std::chrono::duration<double>(now - *s.drift_from).count();
  s.regs.displacement = static_cast<float>(s.config.displacement + 0.8 * std::sin(t * 1.3) +
                                           0.2 * std::sin(t * 0.31));
  s.regs.temperature = static_cast<float>(s.config.temperature + 1.5 * (1 - std::exp(-t / 120)) +
                                          0.05 * std::sin(t * 0.7));
}

// The faults that answer well formed but not what was asked.
void Mislead(const Bus::Sensor& s, const Frame& request, Frame& reply) {
  // A request shorter than four bytes has no register number to mislead with.
  if (request.size() < 4) return;
  const auto reg = static_cast<uint16_t>(request[2] << 8 | request[3]);
  switch (s.config.fault) {
    case Fault::kWriteAsRead:
      if (request[1] != 16) return;
      // A write (function 16) is answered as a read of one register that holds the sensor's
      // address.
      reply = {request[0], 3, 2, 0, s.regs.address};
      break;
    case Fault::kWrongRegister:
      if (request[1] != 16 || reply[1] != 16) return;
      // Resizing to six bytes drops the old CRC; the echo then names the other of the two
      // registers, store or address.
      reply.resize(6);
      reply[3] = static_cast<uint8_t>(reg == kRegStore ? kRegAddress : kRegStore);
      break;
    case Fault::kOldAddress:
      if (request[1] != 3 || reg != kRegAddress || reply[1] != 3) return;
      reply.resize(5);
      // A read of the address register reports the address the sensor had when it was plugged in,
      // not its current one.
      reply[4] = s.plugged_at;
      break;
    default:
      return;
  }
  AppendCrc(reply);
}

}  // namespace

std::optional<Answer> Bus::Respond(Sensor& s, const Frame& frame, Clock::time_point now) {
  ++s.counters.frames;
  if (s.requests.size() == kHeardFrames) s.requests.pop_front();
  s.requests.push_back(frame);
  // Every frame is counted and kept among the last kHeardFrames, but only frames for the active
  // address, or the broadcast address 0, go further.
  if (frame[0] != s.active && frame[0] != 0) return std::nullopt;
  ++s.counters.requests;
  // The first answer_before_ignore requests are answered before ignore_left starts swallowing
  // requests.
  if (s.answer_before_ignore > 0) {
    --s.answer_before_ignore;
  } else if (s.ignore_left > 0) {
    --s.ignore_left;
    return std::nullopt;
  }
  Answer a;
  a.fault = s.config.fault;
  a.split_pause_ms = s.config.split_pause_ms;
  a.late_ms = s.config.late_ms;
  a.senders = {s.id};
  if (a.fault == Fault::kException) {
    a.bytes = ExceptionReply(frame[0], frame[1], kDeviceFailure);
    return a;
  }
  if (s.config.drift) Drift(s, now);
  Outcome out = Execute(s.regs, frame);
  // A restart gets no answer; the sensor hears nothing until back_at, when Settle brings it back.
  if (out.restart) {
    ++s.counters.restarts;
    s.restarting = true;
    s.back_at = now + std::chrono::milliseconds(s.config.restart_ms);
    return std::nullopt;
  }
  a.bytes = std::move(*out.reply);
  Mislead(s, frame, a.bytes);
  return a;
}

std::optional<Answer> Bus::Hear(const Frame& frame, Clock::time_point now) {
  Settle(now);
  // A frame with a bad CRC reaches every sensor that is on, but it is only counted as dropped.
  const bool valid = CrcValid(frame);
  std::vector<Answer> answers;
  std::vector<size_t> leaving;
  for (size_t i = 0; i < sensors_.size(); ++i) {
    Sensor& s = sensors_[i];
    if (s.restarting) continue;  // switched off: hears nothing
    if (!valid) {
      ++s.counters.dropped;
      continue;
    }
    auto answer = Respond(s, frame, now);
    // A silent sensor still carries out the request, changing its registers, but sends nothing.
    if (!answer || answer->fault == Fault::kSilent) continue;
    answers.push_back(std::move(*answer));
    // Moves are counted only once the active address differs from plugged_at. The leaving sensors
    // are removed in reverse order, so erasing one does not shift the index of another.
    if (s.id == line_sensor_ && s.active != s.plugged_at &&
        ++s.answers_after_move >= line_.answers_after_move)
      leaving.push_back(i);
  }
  // Its last answer still goes out: it is unplugged right after.
  for (auto it = leaving.rbegin(); it != leaving.rend(); ++it) Remove(*it, now);
  if (answers.empty()) return std::nullopt;
  if (answers.size() == 1) return std::move(answers.front());
  Answer mixed;
  std::vector<Frame> replies;
  for (Answer& a : answers) {
    replies.push_back(std::move(a.bytes));
    mixed.senders.push_back(a.senders.front());
  }
  mixed.bytes = Collide(replies);
  return mixed;
}

void Bus::CountReply(const std::vector<uint64_t>& senders) {
  for (Sensor& s : sensors_)
    if (std::find(senders.begin(), senders.end(), s.id) != senders.end()) ++s.counters.replies;
}

Bus::Sensor* Bus::First() {
  return sensors_.empty() ? nullptr : &sensors_.front();
}

std::vector<SensorState> Bus::States() const {
  std::vector<SensorState> states;
  for (const Sensor& s : sensors_)
    states.push_back({s.regs.serial_number, s.active, s.regs.address, s.restarting, s.counters});
  return states;
}

// Bytes at the same position are ANDed together; for example, 0x0F and 0x35 give 0x05, and the
// longer reply keeps its tail.
Frame Collide(const std::vector<Frame>& replies) {
  // A driven 0 wins over a 1 where two transmitters overlap.
  Frame line;
  for (const Frame& r : replies) {
    for (size_t i = 0; i < r.size(); ++i) {
      if (i < line.size())
        line[i] &= r[i];
      else
        line.push_back(r[i]);
    }
  }
  // If the merged bytes still happen to pass the CRC check, the last byte is flipped, so a
  // collision never reads as a valid frame.
  if (CrcValid(line)) line.back() ^= 0xA5;
  return line;
}

}  // namespace sim
