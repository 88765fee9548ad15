#include "platform/files/sysinfo.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <QSysInfo>

namespace platform {

std::string SystemNameAndVersion() {
  // The toolkit reads the distribution's name from os-release.
  std::string product = QSysInfo::prettyProductName().toStdString();
  std::string kernel;
  utsname u{};
  if (uname(&u) == 0) kernel = std::string(u.sysname) + " " + u.release;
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

}  // namespace platform
