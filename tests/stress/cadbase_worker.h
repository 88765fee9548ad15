// One worker process of the parcel-base stress run (cadbase_worker.cpp): a
// workstation editing the shared base as the editing commands do. One
// thread per process.
#pragma once

#include <cstdint>
#include <string>

#include "cadbase_layout.h"

namespace cadstress {

struct WorkerArgs {
  std::string Dir;              // the base, the logs and the shared file
  int Place = 0;                // its status slot
  std::uint32_t Inc = 0;        // incarnation, unique in the run; client id Inc + 1
  std::uint64_t Seed = 0;
  std::int64_t DeadlineMs = 0;  // NowMs() at which it stops
  // Injected crash of incarnation 0 ("chain-node-rewritten",
  // "parcel-added-unkeyed", in which incarnation 1 takes part), or empty.
  std::string CrashAt;
};

// Runs one worker; the process's exit code (0, or 3 after a fault).
int RunWorker(const WorkerArgs& Args);

}  // namespace cadstress
