/*
 * Runs one function for a range of indexes on helper threads and the calling thread, keeping the
 * first error until every thread has ended.
 */
#include "foundation/threads/parts.h"

#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

void RunInParts(int Parts, const std::function<void(int)>& Part) {
  std::exception_ptr failed;
  std::mutex failedLock;
  const auto run = [&](int Index) {
    try {
      Part(Index);
    } catch (...) {
      const std::lock_guard<std::mutex> g(failedLock);
      if (!failed) failed = std::current_exception();
    }
  };
  std::vector<std::thread> helpers;
  int made = 1;
  for (; made < Parts; ++made) {
    try {
      helpers.emplace_back(run, made);
    } catch (const std::system_error&) {
      break;  // no more threads: this one runs the rest
    }
  }
  run(0);
  for (int rest = made; rest < Parts; ++rest) run(rest);
  // The helpers refer to this call's locals, so they must end before failed is read or rethrown.
  for (std::thread& helper : helpers) helper.join();
  if (failed) std::rethrow_exception(failed);
}
