// One of several processes writing one log with a small rotation limit.
// Usage: log_writer_child LOG TAG LINES MAX_FILE_SIZE MAX_ARCHIVES
// Writes "TAG 0" .. "TAG LINES-1" at llInfo, a few lines per drain.
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "log/log.h"

int main(int argc, char** argv) {
  if (argc != 6) return 2;
  const std::string tag = argv[2];
  const int lines = std::atoi(argv[3]);
  TLog log(argv[1]);
  log.SetLevel(llInfo);
  log.SetRotation(std::strtoull(argv[4], nullptr, 10), std::atoi(argv[5]));
  for (int i = 0; i < lines; ++i) {
    log.Write(tag + " " + std::to_string(i), llInfo);
    // Lets the writer drain often, so rotations of both processes interleave.
    if (i % 4 == 3) std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  return 0;
}
