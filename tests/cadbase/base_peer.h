// A second workstation for the tests of the parcel base: the base's helper
// program (helpers/basepeer.cpp) in a process of its own, driven by lines
// on its input, and the milliseconds since a moment, for the tests that
// time how long one workstation holds up another.
#pragma once

#include <chrono>
#include <cstdint>

#include "common/peer_process.h"

class BasePeer : public PeerProcess {
 public:
  BasePeer() : PeerProcess(HELPER_BASEPEER) {}
};

inline std::int64_t MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}
