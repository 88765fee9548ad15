// Large pages for large buffers that are written soon after they are made:
// blocks mapped from the system directly, aligned to kLargePage (2 MiB) and
// advised as transparent huge pages (the graphic objects' slabs, a list's
// entries and grid), and the advice for the large pages within a heap block
// (a window's image). Where the system backs memory so, its first touch costs
// one page fault per 2 MiB instead of one per 4 KiB page. Where the system
// refuses the advice (no transparent huge pages, or their use turned off)
// the memory is the same in small pages: nothing else differs.
//
// Threads: any thread may map, unmap and advise; the advice hook for tests
// is set while no other thread maps or advises. The caller owns a block until
// it unmaps it.
#pragma once

#include <cstddef>
#include <new>

namespace platform::largepages {

inline constexpr std::size_t kLargePage = std::size_t{2} * 1024 * 1024;

// Bytes rounded up to a multiple of kLargePage, at an address that is a
// multiple of kLargePage, zero-filled; nullptr when the system maps nothing.
void* Map(std::size_t Bytes) noexcept;
// A block from Map, with the Bytes given to Map; nullptr does nothing.
void Unmap(void* Block, std::size_t Bytes) noexcept;

// How many blocks (mapped, or advised within) the system accepted and refused
// the large-page advice for, over the process's life: for tests and measurements.
std::size_t AdvisedBlocks() noexcept;
std::size_t RefusedBlocks() noexcept;

// Advises the large pages lying wholly within [Block, Block + Bytes) (memory
// from anywhere: the heap, a mapping), before it is first touched; the
// partial pages at its ends stay small, so no memory beyond the block
// becomes resident. Answers how many large pages were advised (0 when the
// block holds none whole, or the system refused).
std::size_t AdviseInterior(void* Block, std::size_t Bytes) noexcept;

// An allocator for the large arrays that are written whole soon after they
// are made (a list's entries, sized to a count known beforehand; a list's
// grid): from the heap as std::allocator, blocks of kAdviseFrom bytes and
// more mapped whole by Map, so that no part of them lies in the small pages
// a heap block's unaligned ends would take (their last large page is
// resident whole once touched).
inline constexpr std::size_t kAdviseFrom = kLargePage;

template <class T>
struct TAllocator {
  using value_type = T;
  TAllocator() noexcept = default;
  template <class U>
  TAllocator(const TAllocator<U>&) noexcept {}
  T* allocate(std::size_t N) {
    if (N > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    const std::size_t bytes = N * sizeof(T);
    if (bytes < kAdviseFrom) return static_cast<T*>(::operator new(bytes));
    void* p = Map(bytes);
    if (p == nullptr) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  // N as given to allocate: the size tells the heap's blocks from mapped ones.
  void deallocate(T* P, std::size_t N) noexcept {
    if (N * sizeof(T) < kAdviseFrom)
      ::operator delete(P);
    else
      Unmap(P, N * sizeof(T));
  }
  template <class U>
  bool operator==(const TAllocator<U>&) const noexcept {
    return true;
  }
};

// For tests: the call that gives the advice (0 accepted, else refused), so
// that a refusing system can be played; nullptr restores the system's.
// Answers the one it replaces.
using TAdvise = int (*)(void* Block, std::size_t Bytes);
TAdvise SetAdviseForTests(TAdvise Advise) noexcept;

}  // namespace platform::largepages
