// Waiting in the view's tests for what a redraw thread or a plug-in does:
// how long a test waits for anything before it gives up, and the wait that
// takes the queued messages meanwhile. Test thread only.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "platform/gui/app/messages.h"

inline constexpr std::chrono::seconds kPatience{10};

// Takes queued messages and calls until Done holds or the patience ends.
inline bool PumpUntil(const std::function<bool()>& Done) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  for (;;) {
    platform::PumpPostedMessages();
    if (Done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}
