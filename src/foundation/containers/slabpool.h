// Fixed-size slots for the many small objects a program run keeps (the
// graphic objects of loaded layers: a million and more), without the heap's
// own overhead of 8 to 16 bytes per allocation.
//
// One size class per slot size, in steps of 8 bytes up to kMaxSlot; a larger
// request goes to the global heap (Allocate and Release decide by the size
// alone, so the caller passes the same size to both, as a sized delete does).
// A class keeps its slots in slabs: blocks of kSlabBytes aligned to their own
// size, a header and then the slots. A class's first slab comes from the heap
// in small pages (a class of a few objects holds only the pages they touch),
// unless a thread cache (a bulk load) takes it; its further slabs come two at
// a time in chunks of kChunkBytes mapped from the system as large pages where
// it allows them (largepages.h): a million objects fill their slabs with
// about 40 page faults instead of 20,000. A
// chunk's free half waits for the next slab of any class; a chunk whose two
// halves are free goes back to the system. Release finds the slab from the address,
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
// yields). A thread cache maps and touches a new chunk before it takes the
// lock; a slot made one at a time may still map one under it. The pool owns
// its slabs; the slots belong to whoever allocated them until they are
// released. A pool destroyed while slots are still out frees its slabs all
// the same (the slots die with it): the program's own pool (GraphObjPool)
// is never destroyed.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

class TSlabPool {
 public:
  static constexpr std::size_t kGranule = 8;
  static constexpr std::size_t kMaxSlot = 256;
  static constexpr std::size_t kSlabBytes = 1024 * 1024;
  static constexpr std::size_t kChunkBytes = 2 * kSlabBytes;
  static constexpr std::size_t kDefaultKeepEmptyBytes = 64 * kSlabBytes;

  explicit TSlabPool(std::size_t KeepEmptyBytes = kDefaultKeepEmptyBytes);
  ~TSlabPool();
  TSlabPool(const TSlabPool&) = delete;
  TSlabPool& operator=(const TSlabPool&) = delete;

  // Size bytes (0 counts as 1); std::bad_alloc when the heap refuses a slab.
  void* Allocate(std::size_t Size);
  // P from Allocate with the same Size; nullptr does nothing.
  void Release(void* P, std::size_t Size) noexcept;

  // While one lives on a thread, that thread's allocations from the pool
  // take their slots without the class's lock at every slot: many
  // allocations on several threads at once (the objects of one layer file
  // read on several threads) would otherwise meet there at every object.
  // Under one lock it takes a batch of up to kCacheBatch freed slots, or,
  // where its class has none, every slot its slab has never handed out, so
  // that the objects one thread makes lie side by side as one thread's
  // would without it. The slots it holds count as out; those it has not
  // handed out go back to the pool at its end (a slab's untouched slots as
  // untouched). Made and ended on one thread (an inner one hides an outer
  // one until it ends), ended before its pool. Any thread may release the
  // slots it handed out, as any other slot.
  static constexpr std::uint32_t kCacheBatch = 64;

 private:
  struct TSlab;

 public:
  class TThreadCache {
   public:
    explicit TThreadCache(TSlabPool& Pool);
    ~TThreadCache();
    TThreadCache(const TThreadCache&) = delete;
    TThreadCache& operator=(const TThreadCache&) = delete;

   private:
    friend class TSlabPool;
    struct TSlots {
      void* Slot[kCacheBatch];
      std::uint32_t Next = 0;  // Slot[Next .. Count - 1] are still to hand out
      std::uint32_t Count = 0;
      // The never used slots of one slab, from RangeNext on.
      std::uint32_t RangeNext = 0;
      std::uint32_t RangeEnd = 0;
      TSlab* Range = nullptr;
    };
    TSlabPool& pool_;
    TThreadCache* outer_;
    TSlots slots_[kMaxSlot / kGranule];
  };

  // For tests and measurements: the slots out and the slabs held by the
  // class that serves Size (both 0 for a size the pool does not serve).
  std::size_t LiveSlots(std::size_t Size) const;
  std::size_t Slabs(std::size_t Size) const;
  // Over every class: the bytes of the slots out (what the objects hold) and
  // the bytes of the slabs held from the heap (used, partly used or kept
  // empty).
  std::size_t LiveBytes() const;
  std::size_t SlabBytes() const;
  // The bytes of the chunks mapped from the system (the slabs held in them
  // and the free halves of chunks whose other half is a slab): the classes'
  // first slabs, from the heap, are not among them.
  std::size_t MappedBytes() const;

 private:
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
  // Bulk: for a thread cache, whose first slab of a class is a chunk's half
  // as the later ones are (a bulk load fills it). With *Taken, the slab is
  // made in that memory (taken earlier by TakeSlabMemory, outside the lock)
  // and *Taken is cleared.
  TSlab* NewSlab(TClass& C, bool Bulk = false, TSlab** Taken = nullptr);
  // One slot of C; C is locked.
  void* TakeSlot(TClass& C);
  // C is locked: whether a slot of C needs a new slab (none has room, or
  // for Bulk the one at hand is a heap slab without freed slots).
  static bool NeedsNewSlab(const TClass& C, bool Bulk);
  // C is locked: the slab to take a slot from (made when NeedsNewSlab, in
  // *Taken's memory when given, as NewSlab).
  TSlab* SlabWithRoom(TClass& C, bool Bulk = false, TSlab** Taken = nullptr);
  // Gives Cache freed slots or a slab's never used ones, at least one (or
  // std::bad_alloc); answers the first of them, handed out.
  void* FillCache(TClass& C, TThreadCache::TSlots& Cache);
  // Slots the cache has not handed out back to the pool.
  void ReturnCache(std::size_t Class, TThreadCache::TSlots& Cache) noexcept;
  // C is locked and slab S has just lost its last slot out: whether S goes
  // back to the heap (unlinked and uncounted already) or is kept.
  bool SlabEmptied(TClass& C, TSlab* S);
  void FreeSlab(TSlab* S) noexcept;
  // A slab's memory: a class's First slab from the heap, else a spare half,
  // else the first half of a new chunk; std::bad_alloc when there is none.
  TSlab* TakeSlabMemory(bool First);
  // S's memory, no longer a slab: a spare half, or with its free other half
  // the whole chunk back to the system.
  void GiveBack(TSlab* S) noexcept;
  // allBusy_ is held.
  void PushSpare(TSlab* S);
  void LockAll() const;
  void UnlockAll() const;

  TClass classes_[kClasses];
  const std::size_t keepEmptyBytes_;
  std::atomic<std::size_t> emptyBytes_{0};  // the slabs kept empty, all classes
  // Every slab of every class, for the destructor (slabs are chained through
  // their headers; a full slab is in no class's list).
  TSlab* all_ = nullptr;
  TSlab* spare_ = nullptr;  // free halves of chunks
  std::size_t chunks_ = 0;
  // Guards all_, spare_, chunks_ and the Spare marks.
  mutable std::atomic_flag allBusy_ = ATOMIC_FLAG_INIT;
};

// The pool of the graphic objects (their class-level operator new and
// delete); made on first use and never destroyed, so that objects freed late
// in the program's exit still find it.
TSlabPool& GraphObjPool();
