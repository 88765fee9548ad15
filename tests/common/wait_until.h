// Waiting for another thread's or process's work in a test: polls a
// condition, by default every millisecond for at most ten seconds.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

// True once Condition holds; false when Limit passes first.
inline bool WaitUntil(const std::function<bool()>& Condition,
                      std::chrono::milliseconds Limit = std::chrono::seconds(10),
                      std::chrono::milliseconds Poll = std::chrono::milliseconds(1)) {
  const auto deadline = std::chrono::steady_clock::now() + Limit;
  while (!Condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(Poll);
  }
  return true;
}
