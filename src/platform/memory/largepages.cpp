/*
 * Maps anonymous memory aligned to large pages and asks the kernel to back it, or the whole large
 * pages inside an existing block, with them. Both paths call the advice function through one
 * atomic pointer, which tests can replace, and count its answer as advised or refused. A refusal
 * does not make Map fail.
 */
#include "platform/memory/largepages.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>

namespace platform::largepages {

namespace {

int SystemAdvise(void* Block, std::size_t Bytes) {
#ifdef MADV_HUGEPAGE
  return madvise(Block, Bytes, MADV_HUGEPAGE);
#else
  (void)Block;
  (void)Bytes;
  // Where the system headers lack the constant, each request counts as refused.
  return -1;
#endif
}

std::atomic<TAdvise> g_advise{&SystemAdvise};
std::atomic<std::size_t> g_advised{0};
std::atomic<std::size_t> g_refused{0};

std::size_t Rounded(std::size_t Bytes) { return (Bytes + kLargePage - 1) / kLargePage * kLargePage; }

}  // namespace

void* Map(std::size_t Bytes) noexcept {
  // Rounding up adds less than one large page and the mapping below adds another; the limit keeps
  // both sums from wrapping.
  if (Bytes == 0 || Bytes > SIZE_MAX - 2 * kLargePage) return nullptr;
  const std::size_t bytes = Rounded(Bytes);
  // One large page more than asked, so that an aligned block lies within;
  // the ends outside it go back at once.
  void* raw = mmap(nullptr, bytes + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  // The mask rounds up correctly only if kLargePage is a power of two.
  const std::uintptr_t aligned = (start + kLargePage - 1) & ~(std::uintptr_t{kLargePage} - 1);
  if (aligned > start) munmap(raw, aligned - start);
  // Were kLargePage 2 MiB, 4 MiB mapped at 5 MiB would end at 11: the block is 6 to 10, and 1 MiB
  // goes back on either side.
  const std::uintptr_t end = start + bytes + kLargePage;
  if (end > aligned + bytes) munmap(reinterpret_cast<void*>(aligned + bytes), end - (aligned + bytes));
  void* block = reinterpret_cast<void*>(aligned);
  // A refusal leaves the block in small pages, usable as it is.
  if (g_advise.load(std::memory_order_acquire)(block, bytes) == 0)
    g_advised.fetch_add(1, std::memory_order_relaxed);
  else
    g_refused.fetch_add(1, std::memory_order_relaxed);
  return block;
}

std::size_t AdviseInterior(void* Block, std::size_t Bytes) noexcept {
  const auto start = reinterpret_cast<std::uintptr_t>(Block);
  if (Block == nullptr || Bytes > UINTPTR_MAX - start) return 0;
  const std::uintptr_t first = (start + kLargePage - 1) & ~(std::uintptr_t{kLargePage} - 1);
  // The start is rounded up and the end down, so memory outside the caller's block is not advised.
  // With 2 MiB pages, 6 MiB at 3 MiB leaves 4 to 8, two pages.
  const std::uintptr_t end = (start + Bytes) & ~(std::uintptr_t{kLargePage} - 1);
  if (end <= first) return 0;
  if (g_advise.load(std::memory_order_acquire)(reinterpret_cast<void*>(first), end - first) != 0) {
    g_refused.fetch_add(1, std::memory_order_relaxed);
    return 0;
  }
  g_advised.fetch_add(1, std::memory_order_relaxed);
  return (end - first) / kLargePage;
}

void Unmap(void* Block, std::size_t Bytes) noexcept {
  if (Block == nullptr) return;
  // Bytes must be the size given to Map; rounding it again yields the length that was kept.
  munmap(Block, Rounded(Bytes));
}

std::size_t AdvisedBlocks() noexcept { return g_advised.load(std::memory_order_relaxed); }
std::size_t RefusedBlocks() noexcept { return g_refused.load(std::memory_order_relaxed); }

TAdvise SetAdviseForTests(TAdvise Advise) noexcept {
  // Returns the previous function so that a test can put it back; null restores the system call.
  return g_advise.exchange(Advise != nullptr ? Advise : &SystemAdvise, std::memory_order_acq_rel);
}

}  // namespace platform::largepages
