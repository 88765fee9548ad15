/*
 * Asks the toolkit and the C library afresh on each call and falls back to a usable answer when a
 * query fails. The thread count builds on the processor count; the other functions stand alone.
 */
#include "platform/files/sysinfo.h"

#include <sched.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <QSysInfo>

#include <algorithm>

namespace platform {

std::string SystemNameAndVersion() {
  // The toolkit reads the distribution's name from os-release.
  std::string product = QSysInfo::prettyProductName().toStdString();
  std::string kernel;
  utsname u{};
  if (uname(&u) == 0) kernel = std::string(u.sysname) + " " + u.release;
  // When the toolkit has no distribution name, or returns the very text built from uname, the
  // kernel text stands alone instead of appearing twice.
  if (product.empty() || product == kernel) return kernel.empty() ? std::string("Linux") : kernel;
  if (kernel.empty()) return product;
  return product + ", jądro " + kernel;
}

std::uint64_t PhysicalMemoryBytes() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

int UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // The call fails when the kernel's mask does not fit cpu_set_t; the online count then serves,
  // though it ignores pinning.
  if (sched_getaffinity(0, sizeof(set), &set) == 0) return std::max(CPU_COUNT(&set), 1);
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

int WorkerThreads() {
  constexpr int kMostThreads = 4;
  return std::min(UsableProcessors(), kMostThreads);
}

}  // namespace platform
