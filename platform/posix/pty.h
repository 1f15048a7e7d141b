#pragma once
// POSIX only: pseudo-terminals and raw terminal lines for the simulated sensor: the
// simulator serves the master end, the program under test opens the slave path
// as its serial port.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/event.h"
#include "platform/file.h"

namespace platform {

// A raw pseudo-terminal pair. Check Valid(): creation can fail (errno set).
class Pty {
 public:
  Pty();
  ~Pty() = default;
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  bool Valid() const { return master_.Valid() && slave_.Valid(); }
  int MasterFd() const { return static_cast<int>(master_.Get()); }
  // The device path for the master of the bus to open, e.g. "/dev/pts/7".
  const std::string& SlavePath() const { return slave_path_; }

 private:
  FileHandle master_;
  // Held open so that the master end never sees a hang-up between two openers
  // of the slave path.
  FileHandle slave_;
  std::string slave_path_;
};

// Opens a terminal device for reading and writing, raw, 9600 bit/s, 8N1, non-blocking.
// Invalid handle with errno on failure.
FileHandle OpenRawLine(const std::string& path);

inline constexpr int kReadTimeout = 0;
inline constexpr int kReadStopped = -2;
// Reads what has arrived on fd, waiting at most timeout_ms (kInfinite: no limit)
// for the first byte; stop (may be kInvalidHandle) cuts the wait short.
// Bytes read, kReadTimeout, kReadStopped, or -1 with errno.
int ReadWithin(int fd, uint8_t* buffer, size_t size, int timeout_ms, NativeHandle stop);

// Writes all bytes, waiting at most timeout_ms for room on a full line; false
// with errno (ETIMEDOUT when nobody drains the line).
bool WriteBytes(int fd, const uint8_t* data, size_t count, int timeout_ms);

// Points link at target, replacing an existing link; false with errno.
bool MakeSymlink(const std::string& target, const std::string& link);
// Removes link if it is a symbolic link; false with errno.
bool RemoveSymlink(const std::string& link);

}  // namespace platform
