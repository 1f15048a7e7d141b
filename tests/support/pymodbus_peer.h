#pragma once
// pymodbus as a Modbus RTU slave on a pseudo-terminal: the peer script run by
// the system's Python as a child; it ends when this object goes.

#include <cstdint>
#include <string>

class PymodbusPeer {
 public:
  explicit PymodbusPeer(const std::string& script);
  // Closes its stdin, which ends it, and waits for it.
  ~PymodbusPeer();
  PymodbusPeer(const PymodbusPeer&) = delete;
  PymodbusPeer& operator=(const PymodbusPeer&) = delete;

  // The device path the script printed; empty when it did not start.
  const std::string& Path() const { return path_; }

 private:
  int64_t pid_ = -1;
  int stdin_ = -1;
  std::string path_;
};
