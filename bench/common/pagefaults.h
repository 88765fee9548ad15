// Minor page faults of the process so far (getrusage ru_minflt): the count
// of fresh pages a workload touches, read before and after it. Counts every
// thread of the process, so the workload's own threads are included. Any
// thread may call it.
#pragma once

#include <sys/resource.h>

#include <cstdint>

namespace benchfaults {

inline std::int64_t MinorFaults() {
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
  return usage.ru_minflt;
}

}  // namespace benchfaults
