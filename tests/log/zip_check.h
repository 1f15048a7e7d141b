#pragma once
// An archive of the rotation read back by a reader of the system's own.

#include <string>

struct ZipCheck {
  std::string summary;  // "<entries> <first name> <method> <ok|bad>"
  std::string content;  // bytes of the first entry
};

// scratch: a file the reader may use and remove.
ZipCheck ReadZip(const std::string& zip, const std::string& scratch);
