// The stress drivers' judge of a hang: how long the workers have gone
// without progress in time they could have used. A worker that waits for a
// processor on a loaded machine (it stands in the kernel's run queue) is
// starved, not hung; a worker blocked on a lock it will never get sleeps
// and does not queue. From the last progress on, the judge takes the wall
// time less the longest time any live worker spent queued for a processor
// (the kernel's scheduler statistics, /proc/<pid>/schedstat): a real
// deadlock grows it as fast as the wall clock, starvation hardly at all.
// Where the kernel keeps no such statistics, the wall time alone counts.
//
// Used by the driver's thread only; it owns nothing but its samples.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

namespace stallclock {

// Milliseconds the process has waited in a run queue so far, or -1.
inline std::int64_t QueuedMs(pid_t Pid) {
  const std::string path = "/proc/" + std::to_string(Pid) + "/schedstat";
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) return -1;
  unsigned long long running = 0, waiting = 0;
  const int read = std::fscanf(f, "%llu %llu", &running, &waiting);
  std::fclose(f);
  return read == 2 ? static_cast<std::int64_t>(waiting / 1000000ull) : -1;
}

class TStallClock {
public:
  // Progress was seen at NowMs: the count starts again.
  void Progress(std::int64_t NowMs) {
    since_ = NowMs;
    base_.clear();
  }

  // Milliseconds without progress that count towards a hang at NowMs, for
  // the live workers (the keys of Workers); the longest queue wait goes into
  // QueuedOut. The driver polls every few milliseconds and progress comes
  // many times a second: the kernel's figures are read only once a pause
  // has lasted kSampleAfterMs, so that a working run costs no reads. The
  // waits before that moment are counted as stalled, which can only make
  // the judge stricter, by less than a second.
  std::int64_t StalledMs(std::int64_t NowMs, const std::map<pid_t, int>& Workers, std::int64_t* QueuedOut = nullptr) {
    std::int64_t queued = 0;
    if (NowMs - since_ >= kSampleAfterMs) {
      for (const auto& [pid, place] : Workers) {
        const std::int64_t q = QueuedMs(pid);
        if (q < 0) continue;
        // A worker first seen now starts from its present wait.
        const auto [it, fresh] = base_.emplace(pid, q);
        if (!fresh && q - it->second > queued) queued = q - it->second;
      }
    }
    if (QueuedOut != nullptr) *QueuedOut = queued;
    const std::int64_t stalled = NowMs - since_ - queued;
    return stalled > 0 ? stalled : 0;
  }

private:
  static constexpr std::int64_t kSampleAfterMs = 1000;
  std::int64_t since_ = 0;
  std::map<pid_t, std::int64_t> base_;
};

}  // namespace stallclock
