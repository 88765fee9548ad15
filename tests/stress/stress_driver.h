// Pieces every stress driver shares: the seed mixer, the path of the
// running program, starting this same program again as a worker, and the
// removal of a clean run's folder. Used from the driver's one thread.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace stressdriver {

// A 64-bit mixer (splitmix64's finaliser): seeds of workers and kill plans.
inline std::uint64_t Mix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// The running program's own path (empty when it cannot be read).
inline std::string SelfPath() {
  char path[4096];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  path[n] = 0;
  return path;
}

// Starts Args[0] with Args (output flushed first, so that the child does not
// write it again); the child's pid, or -1.
inline pid_t SpawnSelf(std::vector<std::string> Args) {
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (std::string& a : Args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

// At the end of a run: a clean run's own folder goes unless kept; otherwise
// its place is printed.
inline void FinishFolder(bool Clean, bool Keep, bool DirGiven, const std::string& Dir) {
  if (Clean && !Keep && !DirGiven) {
    std::error_code ec;
    std::filesystem::remove_all(Dir, ec);
  } else {
    std::printf("files kept in %s\n", Dir.c_str());
  }
}

}  // namespace stressdriver
