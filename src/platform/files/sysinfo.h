// Facts about the system the program runs on: for the About window its
// name and version and the amount of physical memory, for the drawing and
// loading threads the processors the program may run on. Any thread may call these.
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

// The processors this process may run on (its affinity mask, so a program
// pinned to four cores of eight answers 4); at least 1.
int UsableProcessors();

// The threads a job that shares its work takes (drawing a map in bands,
// reading a set's layer files): the processors the process may use, four at
// most. More would mostly wait for memory and the allocator, and each adds
// buffers of its own.
int WorkerThreads();

}  // namespace platform
