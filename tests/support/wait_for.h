#pragma once
// Waits for what another thread or process makes true, as a hang guard only:
// no test depends on how long it takes.

#include <chrono>
#include <functional>
#include <thread>

// Looks at done() until it holds, calling pause() between looks (processing a
// window's events, say); false once a generous guard has passed.
inline bool WaitFor(
    const std::function<bool()>& done, const std::function<void()>& pause = [] {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }) {
  const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done()) {
    if (std::chrono::steady_clock::now() > guard) return false;
    pause();
  }
  return true;
}
