#pragma once
// A pymodbus peer: a script run by the system's Python as a child with the
// given arguments, which prints where it serves as its first line; it ends
// when this object goes.

#include <cstdint>
#include <string>
#include <vector>

class PymodbusPeer {
 public:
  explicit PymodbusPeer(const std::string& script, const std::vector<std::string>& args = {});
  // Closes its stdin, which ends it, and waits for it.
  ~PymodbusPeer();
  PymodbusPeer(const PymodbusPeer&) = delete;
  PymodbusPeer& operator=(const PymodbusPeer&) = delete;

  // The device path (or address) the script printed; empty when it did not start.
  const std::string& Path() const { return path_; }

 private:
  int64_t pid_ = -1;
  int stdin_ = -1;
  std::string path_;
};
