// Facts about the system the program runs on, for the About window: its
// name and version, and the amount of physical memory. Any thread may call
// these.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The distribution's name with its version and the kernel's, for instance
// "Debian GNU/Linux 12 (bookworm), jądro Linux 6.1.0-18-amd64" (from
// os-release and uname). What is not known is left out; never empty.
std::string SystemNameAndVersion();

// The machine's physical memory in bytes; 0 when the system does not say.
std::uint64_t PhysicalMemoryBytes();

}  // namespace platform
