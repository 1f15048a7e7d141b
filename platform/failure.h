#pragma once
// The one way to fail, in every layer: an Exception with the kind the code
// decides on, the facts the user's advice needs (the port, its device, the
// address, the system's class of the failure), classified where it happened,
// and its text: in Russian for the log, in the user's language for a face.

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

// What went wrong, for the code that decides what to do next; the message is
// for people only and is never compared.
enum class FailureKind {
  kOther,
  kStopped,          // the user asked to stop
  kReadTimeout,      // no reply began within the wait
  kWriteTimeout,     // the line took no bytes in time
  kBadReply,         // a reply that is malformed or not the one asked for
  kSensorException,  // the sensor answered with a Modbus exception
  kOs,               // a call of the system failed
  kDisconnected,     // the port went away while in use (an adapter pulled out)
  kUsage,            // a setting or an argument that cannot be used
  kFile,             // a file that cannot be read or written
};

namespace platform {

// What the system said of a port or a network line that could not be opened
// or went away, so that the user can be told what to do about it.
enum class PortFailure {
  kNone,          // the port opened and stayed
  kOther,         // it could not be opened, for a reason the system tells no more of
  kNotFound,      // no such device
  kDenied,        // the user may not open it
  kBusy,          // another program holds it
  kNoUart,        // a device, but no serial port with hardware behind it
  kGone,          // it went away while open (an adapter pulled out, a connection closed)
  kHostNotFound,  // a network line's name does not resolve
  kRefused,       // nothing listens on its port
  kTimedOut,      // nothing answered in time
  kUnreachable,   // no route to the network or the host
};

}  // namespace platform

// Where a failure happened, as the link knew it then.
struct FailureFacts {
  std::string port;        // the port's name as given ("COM3"); may be empty
  std::string device;      // the device path or network line the port led to
  std::string port_entry;  // the settings' line that mapped it ("COM3=/dev/ttyUSB0"), if one did
  uint8_t address = 0;     // the sensor's address asked
  platform::PortFailure port_failure = platform::PortFailure::kNone;
  int os_error = 0;  // the system's code behind port_failure
};

// The one error type the system raises. Its text is a Russian source, with
// the values of its {} fields: Message() is that text filled in (the log's,
// and what the code's tests compare), Text() the same in the user's language
// (a face's); a text no catalogue has, as the system's own, stays as it is.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message, FailureKind kind = FailureKind::kOther,
                     std::optional<FailureFacts> facts = std::nullopt);
  Exception(std::string source, std::vector<std::string> args, FailureKind kind,
            std::optional<FailureFacts> facts = std::nullopt);
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Message() const { return message_; }
  std::string Text() const;
  FailureKind Kind() const { return kind_; }
  // nullopt for a failure raised away from a link (a file, a setting).
  const std::optional<FailureFacts>& Facts() const { return facts_; }

 private:
  std::string source_;
  std::vector<std::string> args_;
  std::string message_;
  FailureKind kind_;
  std::optional<FailureFacts> facts_;
};

// source with each "{}" replaced by the next of args, in order.
std::string FillFields(const std::string& source, const std::vector<std::string>& args);
