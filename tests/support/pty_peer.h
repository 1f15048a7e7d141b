#pragma once
// The far end of a pseudo-terminal, scripted per test: it reads each request
// and answers with the parts the script gives, with pauses between them.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/frames.h"

struct ReplyPart {
  int delay_ms = 0;  // before the part
  Bytes bytes;
};

class PtyPeer {
 public:
  // The answer to a request; empty for silence.
  using Script = std::function<std::vector<ReplyPart>(const Bytes& request)>;

  explicit PtyPeer(Script script);
  ~PtyPeer();
  PtyPeer(const PtyPeer&) = delete;
  PtyPeer& operator=(const PtyPeer&) = delete;

  const std::string& SlavePath() const { return slave_path_; }
  std::vector<Bytes> Requests();
  // Requests whose whole answer (or silence) is done.
  size_t Answered() const { return answered_.load(); }
  // Closes the master end now: the slave sees a hang-up.
  void HangUp();

 private:
  void Serve();

  int master_ = -1;
  int wake_ = -1;  // eventfd that ends Serve
  std::string slave_path_;
  Script script_;
  std::mutex lock_;
  std::vector<Bytes> requests_;
  std::atomic<size_t> answered_{0};
  std::thread thread_;
};
