// Peak memory of one benchmark workload: MemoryStart resets the process's
// peak resident size to what it holds now (Linux clear_refs) and notes it;
// MemoryReport sets the counter "peak_MiB" to the growth of the peak since
// then. Meaningful when the workload runs alone in its process
// (--benchmark_filter), since memory a workload before it freed may be
// reused without growing the process. Main thread only.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace benchmemory {

// A "Vm...:  <n> kB" line of /proc/self/status, in KiB; 0 when absent.
inline long StatusKiB(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, field.size(), field) == 0 && line.size() > field.size() && line[field.size()] == ':')
      return std::atol(line.c_str() + field.size() + 1);
  }
  return 0;
}

inline long& MemoryBase() {
  static long base = 0;
  return base;
}

inline void MemoryStart() {
  std::ofstream("/proc/self/clear_refs") << "5";
  MemoryBase() = StatusKiB("VmRSS");
}

inline void MemoryReport(benchmark::State& state) {
  state.counters["peak_MiB"] = static_cast<double>(StatusKiB("VmHWM") - MemoryBase()) / 1024.0;
}

}  // namespace benchmemory
