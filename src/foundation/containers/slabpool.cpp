#include "foundation/containers/slabpool.h"

#include "platform/memory/addresscheck.h"
#include "platform/memory/largepages.h"

#include <cstdlib>
#include <new>
#include <thread>

#if defined(TOLVIKA_ADDRESS_CHECKED)
#include <sanitizer/asan_interface.h>
#define TOLVIKA_POISON(P, N) ASAN_POISON_MEMORY_REGION((P), (N))
#define TOLVIKA_UNPOISON(P, N) ASAN_UNPOISON_MEMORY_REGION((P), (N))
#else
#define TOLVIKA_POISON(P, N) ((void)(P), (void)(N))
#define TOLVIKA_UNPOISON(P, N) ((void)(P), (void)(N))
#endif

// The leak checker looks for pointers in the heap and the program's data,
// not in memory mapped by hand: a chunk is one of the places it searches
// while it is mapped, so that the heap blocks its objects own, and a class's
// heap slab linked from a chunk's slab, are not taken for leaked.
#if defined(TOLVIKA_ADDRESS_CHECKED)
#include <sanitizer/lsan_interface.h>
#define TOLVIKA_LEAK_ROOT(P, N) __lsan_register_root_region((P), (N))
#define TOLVIKA_NO_LEAK_ROOT(P, N) __lsan_unregister_root_region((P), (N))
#else
#define TOLVIKA_LEAK_ROOT(P, N) ((void)(P), (void)(N))
#define TOLVIKA_NO_LEAK_ROOT(P, N) ((void)(P), (void)(N))
#endif

// The header at the start of every slab; the slots follow at kHeaderBytes.
// A free slot holds the address of the next free slot of its slab. Under
// AddressSanitizer a slot is poisoned while it is free and the part of the
// slab never handed out stays poisoned, so a use after free of a pooled
// object is reported as it is for the heap.
struct TSlabPool::TSlab {
  TClass* Owner = nullptr;
  TSlab* Prev = nullptr;  // in the class's list of slabs with a free slot
  TSlab* Next = nullptr;
  TSlab* AllPrev = nullptr;  // in the pool's list of every slab
  TSlab* AllNext = nullptr;
  void* Free = nullptr;
  std::uint32_t Live = 0;
  std::uint32_t Bump = 0;  // slots handed out at least once
  bool Listed = false;     // in the class's list
  bool Empty = false;      // kept without a slot out (counted in EmptyCount)
  // Not a slab of any class: the free half of a chunk whose other half is
  // one, in the pool's spare list (through Prev and Next).
  bool Spare = false;
  // From the heap in small pages, not half of a chunk (a class's first slab).
  bool Heap = false;
};

namespace {

constexpr std::size_t kHeaderBytes = 64;
static_assert(sizeof(void*) <= TSlabPool::kGranule);
static_assert(TSlabPool::kChunkBytes == platform::largepages::kLargePage);
static_assert(TSlabPool::kChunkBytes == 2 * TSlabPool::kSlabBytes);

std::byte* Slots(void* Slab) { return static_cast<std::byte*>(Slab) + kHeaderBytes; }

}  // namespace

TSlabPool::TSlabPool(std::size_t KeepEmptyBytes) : keepEmptyBytes_(KeepEmptyBytes) {
  static_assert(sizeof(TSlab) <= kHeaderBytes);
  for (std::size_t i = 0; i < kClasses; ++i) {
    classes_[i].SlotSize = (i + 1) * kGranule;
    classes_[i].Capacity = static_cast<std::uint32_t>((kSlabBytes - kHeaderBytes) / classes_[i].SlotSize);
  }
}

TSlabPool::~TSlabPool() {
  for (TSlab* s = all_; s != nullptr;) {
    TSlab* next = s->AllNext;
    TOLVIKA_UNPOISON(s, kSlabBytes);
    GiveBack(s);
    s = next;
  }
}

void TSlabPool::Lock(const TClass& C) {
  while (C.Busy.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
}

void TSlabPool::Unlock(const TClass& C) { C.Busy.clear(std::memory_order_release); }

void TSlabPool::Link(TClass& C, TSlab* S) {
  S->Prev = nullptr;
  S->Next = C.Partial;
  if (C.Partial != nullptr) C.Partial->Prev = S;
  C.Partial = S;
  S->Listed = true;
}

void TSlabPool::Unlink(TClass& C, TSlab* S) {
  if (S->Prev != nullptr) S->Prev->Next = S->Next;
  else C.Partial = S->Next;
  if (S->Next != nullptr) S->Next->Prev = S->Prev;
  S->Prev = S->Next = nullptr;
  S->Listed = false;
}

void TSlabPool::LockAll() const {
  while (allBusy_.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
}

void TSlabPool::UnlockAll() const { allBusy_.clear(std::memory_order_release); }

void TSlabPool::PushSpare(TSlab* S) {
  S->Spare = true;
  S->Prev = nullptr;
  S->Next = spare_;
  if (spare_ != nullptr) spare_->Prev = S;
  spare_ = S;
}

TSlabPool::TSlab* TSlabPool::TakeSlabMemory(bool First) {
  if (First) {
    // A class's first slab in small pages: a class of a few objects holds
    // only the pages they use, not a large page.
    void* memory = std::aligned_alloc(kSlabBytes, kSlabBytes);
    if (memory == nullptr) throw std::bad_alloc();
    auto* s = new (memory) TSlab;
    s->Heap = true;
    return s;
  }
  LockAll();
  TSlab* half = spare_;
  if (half != nullptr) {
    spare_ = half->Next;
    if (spare_ != nullptr) spare_->Prev = nullptr;
    // Under the lock: a slab freed in the other half now keeps the chunk.
    half->Spare = false;
    UnlockAll();
    return half;
  }
  UnlockAll();
  // A new chunk: its first half is the slab, the second waits as a spare.
  void* chunk = platform::largepages::Map(kChunkBytes);
  if (chunk == nullptr) throw std::bad_alloc();
  TOLVIKA_LEAK_ROOT(chunk, kChunkBytes);
  auto* second = new (static_cast<std::byte*>(chunk) + kSlabBytes) TSlab;
  LockAll();
  PushSpare(second);
  ++chunks_;
  UnlockAll();
  return static_cast<TSlab*>(chunk);
}

void TSlabPool::GiveBack(TSlab* S) noexcept {
  if (S->Heap) {
    S->~TSlab();
    std::free(S);
    return;
  }
  S->~TSlab();
  auto* buddy = reinterpret_cast<TSlab*>(reinterpret_cast<std::uintptr_t>(S) ^ kSlabBytes);
  LockAll();
  if (!buddy->Spare) {
    new (S) TSlab;
    PushSpare(S);
    UnlockAll();
    return;
  }
  // Both halves free: the chunk goes back to the system.
  if (buddy->Prev != nullptr) buddy->Prev->Next = buddy->Next;
  else spare_ = buddy->Next;
  if (buddy->Next != nullptr) buddy->Next->Prev = buddy->Prev;
  --chunks_;
  UnlockAll();
  buddy->~TSlab();
  const std::uintptr_t chunk = reinterpret_cast<std::uintptr_t>(S) & ~(std::uintptr_t{kChunkBytes} - 1);
  TOLVIKA_NO_LEAK_ROOT(reinterpret_cast<void*>(chunk), kChunkBytes);
  platform::largepages::Unmap(reinterpret_cast<void*>(chunk), kChunkBytes);
}

TSlabPool::TSlab* TSlabPool::NewSlab(TClass& C, bool Bulk, TSlab** Taken) {
  TSlab* memory = nullptr;
  if (Taken != nullptr && *Taken != nullptr) {
    memory = *Taken;
    *Taken = nullptr;
  } else {
    memory = TakeSlabMemory(C.SlabCount == 0 && !Bulk);
  }
  const bool heap = memory->Heap;
  auto* s = new (memory) TSlab;
  s->Heap = heap;
  s->Owner = &C;
  TOLVIKA_POISON(Slots(s), kSlabBytes - kHeaderBytes);
  LockAll();
  s->AllNext = all_;
  if (all_ != nullptr) all_->AllPrev = s;
  all_ = s;
  UnlockAll();
  ++C.SlabCount;
  Link(C, s);
  return s;
}

namespace {

// The cache of this thread, if one lives (TThreadCache).
thread_local TSlabPool::TThreadCache* t_cache = nullptr;

}  // namespace

bool TSlabPool::NeedsNewSlab(const TClass& C, bool Bulk) {
  const TSlab* s = C.Partial;
  // A bulk load passes over a heap slab's never used slots (they stay
  // untouched, for the objects made one at a time): they lie in small pages.
  return s == nullptr || (Bulk && s->Heap && s->Free == nullptr);
}

TSlabPool::TSlab* TSlabPool::SlabWithRoom(TClass& C, bool Bulk, TSlab** Taken) {
  TSlab* s = NeedsNewSlab(C, Bulk) ? NewSlab(C, Bulk, Taken) : C.Partial;
  // A kept empty slab is in use again.
  if (s->Empty) {
    s->Empty = false;
    --C.EmptyCount;
    emptyBytes_.fetch_sub(kSlabBytes, std::memory_order_relaxed);
  }
  return s;
}

void* TSlabPool::TakeSlot(TClass& C) {
  TSlab* s = SlabWithRoom(C);
  void* p;
  if (s->Free != nullptr) {
    p = s->Free;
    TOLVIKA_UNPOISON(p, C.SlotSize);
    s->Free = *static_cast<void**>(p);
  } else {
    p = Slots(s) + static_cast<std::size_t>(s->Bump++) * C.SlotSize;
    TOLVIKA_UNPOISON(p, C.SlotSize);
  }
  if (++s->Live == C.Capacity) Unlink(C, s);
  ++C.Live;
  return p;
}

void* TSlabPool::Allocate(std::size_t Size) {
  if (Size > kMaxSlot) return ::operator new(Size);
  const std::size_t index = ClassIndex(Size == 0 ? 1 : Size);
  TClass& c = classes_[index];
  if (TThreadCache* cache = t_cache; cache != nullptr && &cache->pool_ == this) {
    TThreadCache::TSlots& slots = cache->slots_[index];
    if (slots.Next < slots.Count) return slots.Slot[slots.Next++];
    if (slots.RangeNext < slots.RangeEnd)
      return Slots(slots.Range) + static_cast<std::size_t>(slots.RangeNext++) * c.SlotSize;
    return FillCache(c, slots);
  }
  Lock(c);
  void* p;
  try {
    p = TakeSlot(c);
  } catch (...) {
    Unlock(c);
    throw;
  }
  Unlock(c);
  return p;
}

void* TSlabPool::FillCache(TClass& C, TThreadCache::TSlots& Cache) {
  ReturnCache(ClassIndex(C.SlotSize), Cache);
  // A new slab's memory is taken before the class's lock: mapping a chunk
  // and touching it (the system clears a whole large page) takes far longer
  // than the pointer moves the lock is for, and the other threads of a bulk
  // load would wait for it there. Memory another thread's frees made
  // needless meanwhile goes back at the end.
  Lock(C);
  const bool needed = NeedsNewSlab(C, true);
  Unlock(C);
  TSlab* taken = needed ? TakeSlabMemory(false) : nullptr;
  const auto giveBackUnused = [this, &taken] {
    if (taken == nullptr) return;
    GiveBack(new (taken) TSlab);
    taken = nullptr;
  };
  Lock(C);
  try {
    // A thread cache serves a bulk load: a class's first slab too comes in
    // large pages, as its later ones.
    TSlab* s = SlabWithRoom(C, true, &taken);
    if (s->Free == nullptr) {
      // Every slot the slab has never handed out, taken at once: no other
      // allocation bumps in this slab while the cache holds them.
      Cache.Range = s;
      Cache.RangeNext = s->Bump;
      Cache.RangeEnd = C.Capacity;
      TOLVIKA_UNPOISON(Slots(s) + static_cast<std::size_t>(s->Bump) * C.SlotSize,
                       static_cast<std::size_t>(C.Capacity - s->Bump) * C.SlotSize);
      C.Live += C.Capacity - s->Bump;
      s->Live += C.Capacity - s->Bump;
      s->Bump = C.Capacity;
      Unlink(C, s);
      Unlock(C);
      giveBackUnused();
      return Slots(s) + static_cast<std::size_t>(Cache.RangeNext++) * C.SlotSize;
    }
    while (Cache.Count < kCacheBatch && (Cache.Count == 0 || (C.Partial != nullptr && C.Partial->Free != nullptr)))
      Cache.Slot[Cache.Count++] = TakeSlot(C);
  } catch (...) {
    // What was taken serves; none at all is the caller's failure.
    if (Cache.Count == 0) {
      Unlock(C);
      giveBackUnused();
      throw;
    }
  }
  Unlock(C);
  giveBackUnused();
  return Cache.Slot[Cache.Next++];
}

void TSlabPool::ReturnCache(std::size_t Class, TThreadCache::TSlots& Cache) noexcept {
  const std::size_t size = (Class + 1) * kGranule;
  for (std::uint32_t k = Cache.Next; k < Cache.Count; ++k) Release(Cache.Slot[k], size);
  Cache.Next = Cache.Count = 0;
  TSlab* s = Cache.Range;
  if (s == nullptr) return;
  Cache.Range = nullptr;
  const std::uint32_t unused = Cache.RangeEnd - Cache.RangeNext;
  if (unused == 0) return;
  TClass& c = classes_[Class];
  Lock(c);
  // The slab's bump index still stands at the range's end: the slots
  // never handed out become never used again, their memory untouched.
  TOLVIKA_POISON(Slots(s) + static_cast<std::size_t>(Cache.RangeNext) * c.SlotSize,
                 static_cast<std::size_t>(unused) * c.SlotSize);
  s->Bump -= unused;
  s->Live -= unused;
  c.Live -= unused;
  if (!s->Listed) Link(c, s);
  const bool drop = s->Live == 0 && SlabEmptied(c, s);
  Unlock(c);
  if (drop) FreeSlab(s);
}

bool TSlabPool::SlabEmptied(TClass& C, TSlab* S) {
  // The first empty slab of a class stays; further ones while the kept
  // ones are within the pool's budget.
  if (C.EmptyCount > 0 && emptyBytes_.load(std::memory_order_relaxed) + kSlabBytes > keepEmptyBytes_) {
    Unlink(C, S);
    --C.SlabCount;
    return true;
  }
  S->Empty = true;
  ++C.EmptyCount;
  emptyBytes_.fetch_add(kSlabBytes, std::memory_order_relaxed);
  return false;
}

void TSlabPool::FreeSlab(TSlab* S) noexcept {
  LockAll();
  if (S->AllPrev != nullptr) S->AllPrev->AllNext = S->AllNext;
  else all_ = S->AllNext;
  if (S->AllNext != nullptr) S->AllNext->AllPrev = S->AllPrev;
  UnlockAll();
  TOLVIKA_UNPOISON(S, kSlabBytes);
  GiveBack(S);
}

void TSlabPool::Release(void* P, std::size_t Size) noexcept {
  if (P == nullptr) return;
  if (Size > kMaxSlot) {
    // Unsized: not every compiler of the project enables sized deallocation.
    ::operator delete(P);
    return;
  }
  auto* s = reinterpret_cast<TSlab*>(reinterpret_cast<std::uintptr_t>(P) & ~(std::uintptr_t{kSlabBytes} - 1));
  TClass& c = *s->Owner;
  Lock(c);
  *static_cast<void**>(P) = s->Free;
  s->Free = P;
  TOLVIKA_POISON(P, c.SlotSize);
  --c.Live;
  if (!s->Listed) Link(c, s);
  const bool drop = --s->Live == 0 && SlabEmptied(c, s);
  Unlock(c);
  if (drop) FreeSlab(s);
}

TSlabPool::TThreadCache::TThreadCache(TSlabPool& Pool) : pool_(Pool), outer_(t_cache) { t_cache = this; }

TSlabPool::TThreadCache::~TThreadCache() {
  t_cache = outer_;
  for (std::size_t i = 0; i < kClasses; ++i) pool_.ReturnCache(i, slots_[i]);
}

std::size_t TSlabPool::LiveSlots(std::size_t Size) const {
  if (Size > kMaxSlot) return 0;
  const TClass& c = classes_[ClassIndex(Size == 0 ? 1 : Size)];
  Lock(c);
  const std::size_t n = c.Live;
  Unlock(c);
  return n;
}

std::size_t TSlabPool::Slabs(std::size_t Size) const {
  if (Size > kMaxSlot) return 0;
  const TClass& c = classes_[ClassIndex(Size == 0 ? 1 : Size)];
  Lock(c);
  const std::size_t n = c.SlabCount;
  Unlock(c);
  return n;
}

std::size_t TSlabPool::LiveBytes() const {
  std::size_t bytes = 0;
  for (const TClass& c : classes_) {
    Lock(c);
    bytes += c.Live * c.SlotSize;
    Unlock(c);
  }
  return bytes;
}

std::size_t TSlabPool::SlabBytes() const {
  std::size_t slabs = 0;
  for (const TClass& c : classes_) {
    Lock(c);
    slabs += c.SlabCount;
    Unlock(c);
  }
  return slabs * kSlabBytes;
}

std::size_t TSlabPool::MappedBytes() const {
  LockAll();
  const std::size_t n = chunks_;
  UnlockAll();
  return n * kChunkBytes;
}

TSlabPool& GraphObjPool() {
  // Never destroyed: objects may be freed by other static objects' destructors.
  static TSlabPool* const pool = new TSlabPool;
  return *pool;
}
