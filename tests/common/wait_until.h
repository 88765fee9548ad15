// Waiting for another thread's work in a test: polls a condition every
// millisecond for at most ten seconds.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

// True once Condition holds; false when ten seconds pass first.
inline bool WaitUntil(const std::function<bool()>& Condition) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!Condition()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}
