#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// Names of threads by the operating system's thread id; a named thread's lines
// read "name: text".
class TLogThreadListL {
 public:
  // The first name registered for the id, or empty text.
  std::string GetName(uint32_t thread_id);
  void Register(std::string name, uint32_t thread_id);

 private:
  struct Entry {
    std::string name;
    uint32_t thread_id;
  };
  std::vector<Entry> List;
  std::mutex Lock;
  std::atomic<bool> empty_{true};  // lets the common case skip the lock
};
