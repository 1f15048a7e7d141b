#pragma once
// The link to one sensor: a serial port and a Modbus RTU master that talks to
// one slave address at a time; on a Modbus TCP line the same PDUs in MBAP frames. Every failure is
// logged at llError and raised as Exception with its kind and facts (the port, its device, the
// address, the system's class of a port that failed); the error record keeps the code and text of
// the last failures.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/frames.h"
#include "device/line_stats.h"
#include "device/port_map.h"
#include "device/transport.h"
#include "log/failure.h"
#include "log/log_level.h"
#include "platform/event.h"

// What the line gives back of the frames sent: kOff nothing; kOn every frame,
// before the reply; kAuto finds out: received bytes that begin with exactly the
// frame just sent are its echo, and every later reply of the opening has one.
enum class TEchoMode { kAuto, kOn, kOff };

class TModbus {
 public:
  static constexpr size_t kReplyBufferSize = 2048;

  TModbus();
  virtual ~TModbus();
  TModbus(const TModbus&) = delete;
  TModbus& operator=(const TModbus&) = delete;

  // Port settings.
  void SetPortName(const std::string& name);
  void SetParity(int32_t code);
  void SetAddress(uint8_t address);
  // How "COMn" names become device paths; set by the front ends.
  void SetPortMap(TPortMap map) { PortMap = std::move(map); }
  const TPortMap& GetPortMap() const { return PortMap; }
  // How a serial device path is opened (line_open.h: a network line opens by
  // its own kind); the system's serial port unless set. Takes effect at the next Open.
  void SetTransportOpener(TransportOpener opener) { Opener = std::move(opener); }
  // The opener of every link created from now on (a simulated sensor in demo mode);
  // null restores the serial port. Set at start-up, before links are made.
  static void SetDefaultTransportOpener(TransportOpener opener);

  // For tools that expect silence, such as a bus scan or a poll for a sensor:
  // how long a command waits for its reply (200 ms unless set)…
  void SetReplyTimeout(uint32_t ms) { ReplyTimeout = ms; }
  uint32_t GetReplyTimeout() const { return ReplyTimeout; }
  // …the level at which a reply's time-out is logged (llError unless set)…
  void SetTimeoutLogLevel(TLogLevel level) { TimeoutLogLevel = level; }
  TLogLevel GetTimeoutLogLevel() const { return TimeoutLogLevel; }
  // …and the most detailed level of the lines the link writes (llVerbose: all,
  // unless set). Failures logged at llError are written whatever this says.
  void SetLogLimit(TLogLevel level) { LogLimit = level; }
  TLogLevel GetLogLimit() const { return LogLimit; }
  // …and, for a bus scan, whether the reply wait bounds only the first byte
  // of a reply, which is then read on to the end its own header gives, across
  // pauses (false unless set: the reply must end within the wait).
  void SetWholeReplies(bool whole) { WholeReplies = whole; }
  bool GetWholeReplies() const { return WholeReplies; }

  // A prefix for every line the link writes (its frames, values, failures),
  // such as "[tcp://gw1:4001] " when many links log at once; the texts of its
  // failures stay as they are. Empty unless set.
  void SetLogTag(std::string tag) { LogTag = std::move(tag); }
  const std::string& GetLogTag() const { return LogTag; }

  // Echoes are removed before a reply is logged and checked (kOff unless set).
  void SetEcho(TEchoMode mode) { Echo = mode; }
  TEchoMode GetEcho() const { return Echo; }

  // Reads and drops what arrives until the line has been quiet for quiet_ms,
  // or max_ms have passed: no byte of a late or broken reply is then left for
  // the next request. What was dropped is logged at llDebug.
  void Drain(uint32_t quiet_ms, uint32_t max_ms);

  void Open();
  void Close();
  bool IsOpen() const;

  // Sensor commands. On failure the out-parameter is left unwritten.
  void ReadL(double& l);
  void ReadT(double& t);
  void ReadVer(uint16_t& version);
  void ReadSN(int32_t& serial_number);
  void ReadAddr(uint8_t& address);
  void WriteAddr(uint8_t new_address);
  void SaveSettings();
  void Reboot();

  // Ends every wait of the link at once with "Принудительное завершение";
  // safe from any thread and from a signal handler.
  void RequestStop();
  // Makes the link usable again after a stop.
  void ClearStop();
  platform::NativeHandle GetStopEvent() const;
  // Whether the user asked to stop: a failure that comes with it is never dropped.
  bool StopRequested() const;

  // The line's health since the port was opened (kept after it is closed).
  const TLineStats& GetLineStats() const { return Stats; }

  // Frames and checks. CheckReply and the decoders take a reply as it came,
  // framed as the open line frames (RTU unless a Modbus TCP line is open).
  static uint16_t Crc16(const uint8_t* data, int32_t count);
  static std::string HexDump(const uint8_t* data, int32_t count);
  void CheckReply(const uint8_t* reply, int32_t length);

  // The read commands' own checks and decoding of a reply that passed CheckReply:
  // the length and the byte count must match, else "Ошибка пакета".
  double DecodeFloat(const uint8_t* reply, uint32_t length);  // ReadL, ReadT
  uint16_t DecodeVer(const uint8_t* reply, uint32_t length);
  int32_t DecodeSN(const uint8_t* reply, uint32_t length);
  uint8_t DecodeAddr(const uint8_t* reply, uint32_t length);
  TFraming GetFraming() const { return Framing; }
  // The address (unit) the last reply came from; nullopt when too short to tell.
  std::optional<uint8_t> GetReplyAddress() const;

  // State for callers to inspect.
  const std::string& GetPortName() const { return PortName; }
  int32_t GetParity() const { return Parity; }
  uint8_t GetAddress() const { return Address; }
  int32_t GetErrorCode() const { return ErrorCode; }
  const std::string& GetErrorText() const { return ErrorText; }
  // The device path the last Open resolved the port name to.
  const std::string& GetDevicePath() const { return DevicePath; }
  // Where a failure now would be: the port, the device it leads to (the open
  // one's, else as the map resolves it), the map's line for it, the address.
  FailureFacts Facts() const;
  const uint8_t* GetReplyBuffer() const { return ReplyBuffer.data(); }
  // The number of bytes the last transaction received, also when it failed.
  uint32_t GetReplyLength() const { return ReplyLength; }
  // The time from the end of the last request's send to its reply's first
  // byte, in microseconds; 0 when no byte came (or it came with the echo).
  uint32_t GetFirstByteUs() const { return FirstByteUs; }

  // The transaction and the port primitives it rests on (public for tests and tools).
  void Request(const uint8_t* pdu, int32_t pdu_length, const uint8_t*& reply,
               uint32_t& reply_length, uint32_t wait_ms);
  void Send(const uint8_t* data, uint32_t count);
  void Receive(uint8_t* buffer, uint32_t size, uint32_t& count, uint32_t wait_ms);

 private:
  void ClearError();
  // The link's own lines: written within LogLimit only. Hides ::LinkLog in members.
  void LinkLog(std::string_view text, TLogLevel level) const;
  [[noreturn]] void Fail(const std::string& text, FailureKind kind);
  // Fail, logging the text at level instead of llError (nothing beyond LogLimit).
  [[noreturn]] void FailAt(const std::string& text, TLogLevel level, FailureKind kind);
  // Records, counts and logs failure (at level, nothing beyond LogLimit) and raises it.
  [[noreturn]] void Raise(const Exception& failure, TLogLevel level);
  // Facts() for device.
  FailureFacts FactsAt(const std::string& device) const;
  // Open's failure for the system's error code os_error on device path.
  [[noreturn]] void FailOpen(const std::string& path, int os_error);
  // The OS text of the last error; kDisconnected when it says the port went away.
  [[noreturn]] void FailOS();
  void Configure();
  void SetupBuffers();
  void SetupLine();
  void SetupTimeouts();
  // The function's own rules for a reply's PDU (as CheckReply gives them).
  void CheckPdu(TPduView pdu);
  // The MBAP header of a reply: the request's transaction, protocol 0, its own
  // length and the unit asked; a gateway that reached no sensor is its time-out.
  void CheckMbap(const uint8_t* reply, int32_t length);
  // The PDU of a reply that passed CheckReply must be required_length bytes
  // (as an RTU frame) with byte_count, else "Ошибка пакета".
  TPduView RequireReply(const uint8_t* reply, uint32_t length, uint32_t required_length,
                        uint8_t byte_count);
  // Counts a failure of kind in the line's health of the current address.
  void CountFailure(FailureKind kind);
  // Logs the line's health when the opening had more than one exchange.
  void LogLineStats() const;
  // One write of the 8-byte pdu; a reply that does not echo its function,
  // register and count fails with "Ошибка пакета".
  void WriteCommand(const uint8_t* pdu);
  // One transport receive into buffer at offset got; count grows by what came.
  TransportResult ReceiveMore(uint8_t* buffer, uint32_t size, uint32_t& count, int wait_ms);
  // Takes the echo of frame off the count bytes received: false when an echo
  // was expected and the bytes do not begin with it.
  bool RemoveEcho(const std::vector<uint8_t>& frame, uint32_t& count, uint32_t wait_ms);
  // Modbus TCP: a whole answer to one of the few requests before this one
  // came late, and this one's may follow it within the wait: count bytes
  // become the next reply, or the wait fails as a time-out.
  void SkipLateAnswers(uint32_t& count, uint32_t wait_ms);
  // Receive's failure for result, which is no kDone.
  [[noreturn]] void FailReceive(TransportResult result);
  // Clears the error record, reads with the 5-byte request and decodes the reply.
  template <typename T>
  T ReadRegisters(const uint8_t (&pdu)[5], T (TModbus::*decode)(const uint8_t*, uint32_t));

  std::string PortName;
  std::unique_ptr<ITransport> Handle;  // null while the port is closed
  const int32_t BaudRate = 9600;
  int32_t Parity = 2;
  uint32_t ReplyTimeout = 200;
  TLogLevel TimeoutLogLevel = llError;
  TLogLevel LogLimit = llVerbose;
  bool WholeReplies = false;
  TEchoMode Echo = TEchoMode::kOff;
  bool EchoFound = false;  // in this opening
  uint32_t ReplyLength = 0;
  uint32_t FirstByteUs = 0;
  int64_t SentAtUs = 0;  // when the last send ended
  std::string LogTag;
  // Opening and a transaction are tried once, without delay: no loop is kept for them.
  static constexpr int32_t Attempts = 1;
  static constexpr int32_t AttemptDelay = 0;
  uint8_t Address = 1;
  std::vector<uint8_t> ReplyBuffer;
  int32_t ErrorCode = 0;
  std::string ErrorText;
  platform::Event StopEvent{platform::Event::Mode::kManualReset};
  TPortMap PortMap;
  TransportOpener Opener;
  std::string DevicePath;
  int ReportedOsError = 0;            // of the last FailOS since Open
  TFraming Framing = TFraming::kRtu;  // of the open line
  uint16_t Transaction = 0;           // MBAP: the last request's
  TLineStats Stats;
};
