// Fixed-size slots for the many small objects a program run keeps (the
// graphic objects of loaded layers: a million and more), without the heap's
// own overhead of 8 to 16 bytes per allocation.
//
// One size class per slot size, in steps of 8 bytes up to kMaxSlot; a larger
// request goes to the global heap (Allocate and Release decide by the size
// alone, so the caller passes the same size to both, as a sized delete does).
// A class keeps its slots in slabs: blocks of kSlabBytes aligned to their own
// size, a header and then the slots. Release finds the slab from the address,
// so an object may be freed by any of its owners, in any order, on any thread.
// Each slab keeps its own free list, its live count and a bump index: slots
// never handed out are never touched, so a slab holds resident memory only as
// far as it has been used. A slab whose last slot is freed is kept for the
// next objects while the empty slabs of the pool stay within KeepEmptyBytes
// (as the heap keeps freed blocks: a layer unloaded and loaded again finds
// its memory), and goes back to the heap beyond that; one empty slab per
// class is always kept, so that a loop making and freeing one object does
// not allocate a slab each time.
//
// Slots are aligned to 8 bytes (16 for slots of a multiple of 16); types with
// a larger alignment must not be placed here.
//
// Threads: any thread may allocate and release; each size class has its own
// lock (a spin lock: the work under it is a few pointer moves; a waiter
// yields). The pool owns its slabs; the slots belong to whoever allocated
// them until they are released. A pool destroyed while slots are still out
// frees its slabs all the same (the slots die with it): the program's own
// pool (GraphObjPool) is never destroyed.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

class TSlabPool {
 public:
  static constexpr std::size_t kGranule = 8;
  static constexpr std::size_t kMaxSlot = 256;
  static constexpr std::size_t kSlabBytes = 1024 * 1024;
  static constexpr std::size_t kDefaultKeepEmptyBytes = 64 * kSlabBytes;

  explicit TSlabPool(std::size_t KeepEmptyBytes = kDefaultKeepEmptyBytes);
  ~TSlabPool();
  TSlabPool(const TSlabPool&) = delete;
  TSlabPool& operator=(const TSlabPool&) = delete;

  // Size bytes (0 counts as 1); std::bad_alloc when the heap refuses a slab.
  void* Allocate(std::size_t Size);
  // P from Allocate with the same Size; nullptr does nothing.
  void Release(void* P, std::size_t Size) noexcept;

  // For tests and measurements: the slots out and the slabs held by the
  // class that serves Size (both 0 for a size the pool does not serve).
  std::size_t LiveSlots(std::size_t Size) const;
  std::size_t Slabs(std::size_t Size) const;
  // Over every class: the bytes of the slots out (what the objects hold) and
  // the bytes of the slabs held from the heap (used, partly used or kept
  // empty).
  std::size_t LiveBytes() const;
  std::size_t SlabBytes() const;

 private:
  struct TSlab;
  struct TClass {
    mutable std::atomic_flag Busy = ATOMIC_FLAG_INIT;
    std::size_t SlotSize = 0;
    std::uint32_t Capacity = 0;  // slots per slab
    TSlab* Partial = nullptr;    // slabs with a free slot, most recently freed into first
    std::size_t SlabCount = 0;
    std::size_t EmptyCount = 0;  // slabs kept without a slot out
    std::size_t Live = 0;
  };
  static constexpr std::size_t kClasses = kMaxSlot / kGranule;

  static std::size_t ClassIndex(std::size_t Size) { return (Size + kGranule - 1) / kGranule - 1; }
  static void Lock(const TClass& C);
  static void Unlock(const TClass& C);
  static void Link(TClass& C, TSlab* S);
  static void Unlink(TClass& C, TSlab* S);
  TSlab* NewSlab(TClass& C);

  TClass classes_[kClasses];
  const std::size_t keepEmptyBytes_;
  std::atomic<std::size_t> emptyBytes_{0};  // the slabs kept empty, all classes
  // Every slab of every class, for the destructor (slabs are chained through
  // their headers; a full slab is in no class's list).
  TSlab* all_ = nullptr;
  std::atomic_flag allBusy_ = ATOMIC_FLAG_INIT;
};

// The pool of the graphic objects (their class-level operator new and
// delete); made on first use and never destroyed, so that objects freed late
// in the program's exit still find it.
TSlabPool& GraphObjPool();
