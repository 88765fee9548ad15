/*
 * Keeps one program-wide callback in an atomic pointer and calls it when set.
 */
#include "rasters/layers/rasterlamp.h"

#include <atomic>

namespace {
std::atomic<void (*)()> lampSink{nullptr};
}

void SetRasterLampSink(void (*Sink)()) { lampSink.store(Sink, std::memory_order_release); }

void ShowRasterLampGreen() {
  if (auto sink = lampSink.load(std::memory_order_acquire)) sink();
}
