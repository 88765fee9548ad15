#include "foundation/containers/slabpool.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/memory/largepages.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "platform/memory/addresscheck.h"

#if defined(TOLVIKA_ADDRESS_CHECKED)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

struct TSlot {
  void* p;
  std::size_t size;
  std::uint8_t mark;
};

std::uint8_t MarkOf(std::size_t I) { return static_cast<std::uint8_t>(I * 37 + 11); }

// Every slot still holds the mark written into all its bytes.
void ExpectMarks(const std::vector<TSlot>& Slots) {
  for (const TSlot& s : Slots) {
    const auto* b = static_cast<const std::uint8_t*>(s.p);
    for (std::size_t i = 0; i < s.size; ++i) ASSERT_EQ(b[i], s.mark) << "slot of " << s.size << " bytes, byte " << i;
  }
}

TEST(SlabPoolTest, SlotsOfEverySizeAreAlignedAndDisjoint) {
  TSlabPool pool;
  std::vector<TSlot> slots;
  // Sizes off the granule and on it, the largest the pool serves, and one
  // above it (the heap's).
  const std::size_t sizes[] = {1, 7, 8, 9, 24, 60, 64, 72, 88, 100, 128, TSlabPool::kMaxSlot, TSlabPool::kMaxSlot + 1};
  for (int round = 0; round < 50; ++round)
    for (std::size_t size : sizes) {
      void* p = pool.Allocate(size);
      const auto at = reinterpret_cast<std::uintptr_t>(p);
      EXPECT_EQ(at % 8, 0u) << size;
      if (size % 16 == 0) {
        EXPECT_EQ(at % 16, 0u) << size;
      }
      const std::uint8_t mark = MarkOf(slots.size());
      std::memset(p, mark, size);
      slots.push_back({p, size, mark});
    }
  ExpectMarks(slots);
  EXPECT_EQ(pool.LiveSlots(72), 50u);
  EXPECT_EQ(pool.LiveSlots(TSlabPool::kMaxSlot + 1), 0u);  // not pooled
  for (const TSlot& s : slots) pool.Release(s.p, s.size);
  EXPECT_EQ(pool.LiveSlots(72), 0u);
  pool.Release(nullptr, 72);
}

// Objects freed in an order unrelated to their making, by size class and
// slab, leave the others intact; freed slots are used again before a new
// slab is taken; emptied slabs go back (a pool that keeps none beyond the
// one of each size).
TEST(SlabPoolTest, MixedFreesKeepTheRestReuseSlotsAndReturnEmptySlabs) {
  TSlabPool pool(0);
  constexpr std::size_t kSmall = 64, kLarge = 200;
  const std::size_t perSlab = (TSlabPool::kSlabBytes - 64) / kSmall;
  std::vector<TSlot> slots;
  for (std::size_t i = 0; i < 3 * perSlab; ++i) {
    const std::size_t size = i % 3 == 0 ? kLarge : kSmall;
    void* p = pool.Allocate(size);
    std::memset(p, MarkOf(i), size);
    slots.push_back({p, size, MarkOf(i)});
  }
  const std::size_t smallSlabs = pool.Slabs(kSmall);
  EXPECT_GE(smallSlabs, 2u);

  std::mt19937 rng(38);
  std::shuffle(slots.begin(), slots.end(), rng);
  std::vector<TSlot> freed(slots.begin(), slots.begin() + static_cast<std::ptrdiff_t>(slots.size() / 2));
  slots.erase(slots.begin(), slots.begin() + static_cast<std::ptrdiff_t>(slots.size() / 2));
  for (const TSlot& s : freed) pool.Release(s.p, s.size);
  ExpectMarks(slots);

  // The freed small slots come back before any new slab.
  std::set<void*> freedSmall;
  for (const TSlot& s : freed)
    if (s.size == kSmall) freedSmall.insert(s.p);
  const std::size_t slabsBefore = pool.Slabs(kSmall);
  std::vector<void*> again;
  for (std::size_t i = 0; i < freedSmall.size(); ++i) {
    void* p = pool.Allocate(kSmall);
    EXPECT_EQ(freedSmall.count(p), 1u);
    again.push_back(p);
  }
  EXPECT_EQ(pool.Slabs(kSmall), slabsBefore);
  EXPECT_EQ(std::set<void*>(again.begin(), again.end()).size(), again.size());
  ExpectMarks(slots);

  for (void* p : again) pool.Release(p, kSmall);
  for (const TSlot& s : slots) pool.Release(s.p, s.size);
  EXPECT_EQ(pool.LiveSlots(kSmall), 0u);
  EXPECT_EQ(pool.LiveSlots(kLarge), 0u);
  EXPECT_EQ(pool.Slabs(kSmall), 1u);
  EXPECT_EQ(pool.Slabs(kLarge), 1u);

  // One object made and freed in a loop takes no new slab each time.
  for (int i = 0; i < 1000; ++i) pool.Release(pool.Allocate(kSmall), kSmall);
  EXPECT_EQ(pool.Slabs(kSmall), 1u);
}

// Empty slabs are kept for the next objects within the pool's budget, and
// given back beyond it.
TEST(SlabPoolTest, EmptySlabsAreKeptWithinTheBudgetAndUsedAgain) {
  TSlabPool pool(3 * TSlabPool::kSlabBytes);
  constexpr std::size_t kSize = 128;
  const std::size_t perSlab = (TSlabPool::kSlabBytes - 64) / kSize;
  std::vector<void*> slots;
  for (std::size_t i = 0; i < 5 * perSlab; ++i) slots.push_back(pool.Allocate(kSize));
  EXPECT_EQ(pool.Slabs(kSize), 5u);
  for (void* p : slots) pool.Release(p, kSize);
  EXPECT_EQ(pool.Slabs(kSize), 3u);
  EXPECT_EQ(pool.LiveSlots(kSize), 0u);
  // The kept slabs serve the next objects before a new slab is taken.
  slots.clear();
  for (std::size_t i = 0; i < 3 * perSlab; ++i) slots.push_back(pool.Allocate(kSize));
  EXPECT_EQ(pool.Slabs(kSize), 3u);
  slots.push_back(pool.Allocate(kSize));
  EXPECT_EQ(pool.Slabs(kSize), 4u);
  for (void* p : slots) pool.Release(p, kSize);
  EXPECT_EQ(pool.Slabs(kSize), 3u);
}

// The totals over every class: slots out by their class's slot size
// (a request rounded up to the class), slabs by their size; freed slots
// leave the first, kept empty slabs stay in the second.
TEST(SlabPoolTest, TotalsCountSlotsOutAndSlabsHeldOverEveryClass) {
  TSlabPool pool(4 * TSlabPool::kSlabBytes);
  EXPECT_EQ(pool.LiveBytes(), 0u);
  EXPECT_EQ(pool.SlabBytes(), 0u);
  void* a = pool.Allocate(20);   // class of 24 bytes
  void* b = pool.Allocate(24);
  void* c = pool.Allocate(200);  // class of 200 bytes
  void* large = pool.Allocate(TSlabPool::kMaxSlot + 1);  // from the heap: not counted
  EXPECT_EQ(pool.LiveBytes(), 24u + 24u + 200u);
  EXPECT_EQ(pool.SlabBytes(), 2 * TSlabPool::kSlabBytes);
  pool.Release(a, 20);
  pool.Release(c, 200);
  EXPECT_EQ(pool.LiveBytes(), 24u);
  EXPECT_EQ(pool.SlabBytes(), 2 * TSlabPool::kSlabBytes);
  pool.Release(b, 24);
  pool.Release(large, TSlabPool::kMaxSlot + 1);
  EXPECT_EQ(pool.LiveBytes(), 0u);
}

// Threads make and free at once, and free what another thread made (the
// GUI thread frees objects a load made, a redraw frees its clones); with and
// without a cache of their own on the making threads.
TEST(SlabPoolTest, ThreadsAllocateAndFreeEachOthersSlots) {
  for (const bool cached : {false, true}) {
  SCOPED_TRACE(cached ? "cached" : "plain");
  TSlabPool pool(0);
  constexpr int kThreads = 4;
  constexpr int kPerThread = 20000;
  std::vector<std::vector<TSlot>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&pool, &made, t, cached] {
      std::optional<TSlabPool::TThreadCache> cache;
      if (cached) cache.emplace(pool);
      std::vector<TSlot>& mine = made[static_cast<std::size_t>(t)];
      for (int i = 0; i < kPerThread; ++i) {
        const std::size_t size = 56 + 8 * static_cast<std::size_t>(i % 3);
        void* p = pool.Allocate(size);
        const auto mark = static_cast<std::uint8_t>(t * 50 + i % 50);
        std::memset(p, mark, size);
        mine.push_back({p, size, mark});
        // Every other slot is freed at once by its maker.
        if (i % 2 == 1) {
          pool.Release(mine.back().p, mine.back().size);
          mine.pop_back();
        }
      }
    });
  for (std::thread& th : threads) th.join();
  for (const std::vector<TSlot>& mine : made) ExpectMarks(mine);
  std::set<void*> distinct;
  for (const std::vector<TSlot>& mine : made)
    for (const TSlot& s : mine) distinct.insert(s.p);
  EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kThreads * kPerThread / 2));

  // Each thread frees the slots of the next one.
  threads.clear();
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&pool, &made, t] {
      for (const TSlot& s : made[static_cast<std::size_t>((t + 1) % kThreads)]) pool.Release(s.p, s.size);
    });
  for (std::thread& th : threads) th.join();
  for (std::size_t size : {56u, 64u, 72u}) {
    EXPECT_EQ(pool.LiveSlots(size), 0u) << size;
    EXPECT_EQ(pool.Slabs(size), 1u) << size;
  }
  }
}

// A thread's cache hands out the never used slots of a slab side by side,
// as one thread alone would get them, the freed slots of its class before
// them, and gives back at its end what it did not hand out: the never used
// slots as never used (the next allocation gets the next slot), the freed
// ones as free. A slab emptied through a cache is kept or given back as any
// other, and a kept one is counted once when it is used again.
TEST(SlabPoolTest, AThreadCacheHandsOutSlotsSideBySideAndGivesBackTheRest) {
  TSlabPool pool(0);
  std::vector<void*> made;
  {
    TSlabPool::TThreadCache cache(pool);
    for (int i = 0; i < 1000; ++i) made.push_back(pool.Allocate(64));
    for (std::size_t i = 1; i < made.size(); ++i)
      EXPECT_EQ(static_cast<char*>(made[i]) - static_cast<char*>(made[i - 1]), 64) << i;
    EXPECT_GT(pool.LiveSlots(64), 1000u);  // the rest of the slab is the cache's
  }
  EXPECT_EQ(pool.LiveSlots(64), 1000u);
  EXPECT_EQ(pool.Slabs(64), 1u);
  void* next = pool.Allocate(64);
  EXPECT_EQ(static_cast<char*>(next) - static_cast<char*>(made.back()), 64);
  made.push_back(next);

  // Freed slots come first, as a batch; those not handed out stay free.
  std::set<void*> live(made.begin(), made.end());
  std::set<void*> freed;
  for (std::size_t i = 0; i < 200; i += 2) {
    pool.Release(made[i], 64);
    live.erase(made[i]);
    freed.insert(made[i]);
  }
  {
    TSlabPool::TThreadCache cache(pool);
    for (int i = 0; i < 10; ++i) {
      void* p = pool.Allocate(64);
      EXPECT_EQ(freed.count(p), 1u) << i;
      live.insert(p);
    }
  }
  EXPECT_EQ(pool.LiveSlots(64), live.size());

  // Everything freed: the slab is kept (the first empty one of its class),
  // used again through a cache, and counted as empty once.
  for (void* p : live) pool.Release(p, 64);
  live.clear();
  EXPECT_EQ(pool.LiveSlots(64), 0u);
  {
    TSlabPool::TThreadCache cache(pool);
    for (int i = 0; i < 10; ++i) live.insert(pool.Allocate(64));
  }
  EXPECT_EQ(pool.LiveSlots(64), 10u);
  for (void* p : live) pool.Release(p, 64);
  EXPECT_EQ(pool.LiveSlots(64), 0u);
  EXPECT_EQ(pool.Slabs(64), 1u);
  // A cache that hands out nothing returns the whole slab untouched.
  { TSlabPool::TThreadCache cache(pool); }
  EXPECT_EQ(pool.LiveSlots(64), 0u);
  EXPECT_EQ(pool.SlabBytes(), TSlabPool::kSlabBytes);
}

// Whether the page at P is mapped in the process.
bool Mapped(const void* P) {
  unsigned char in = 0;
  return mincore(reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(P) & ~std::uintptr_t{4095}), 1, &in) == 0;
}

std::uintptr_t ChunkOf(const void* P) {
  return reinterpret_cast<std::uintptr_t>(P) & ~(std::uintptr_t{TSlabPool::kChunkBytes} - 1);
}

// A pool that goes while slots are still out gives back every chunk with
// them, and the chunks' spare halves too.
TEST(SlabPoolTest, ADestroyedPoolFreesSlabsWithSlotsStillOut) {
  auto pool = std::make_unique<TSlabPool>();
  std::vector<void*> slots;
  for (int i = 0; i < 10000; ++i) {
    slots.push_back(pool->Allocate(40));
    std::memset(slots.back(), 1, 40);
  }
  // The class's second slab: the first half of a chunk, the other spare.
  const std::size_t per40 = (TSlabPool::kSlabBytes - 64) / 40;
  for (std::size_t i = slots.size(); i < per40 + 1; ++i) slots.push_back(pool->Allocate(40));
  EXPECT_EQ(pool->LiveSlots(40), per40 + 1);
  EXPECT_EQ(pool->MappedBytes(), TSlabPool::kChunkBytes);
  EXPECT_TRUE(Mapped(slots.back()));
  pool.reset();
  EXPECT_FALSE(Mapped(slots.back()));
  EXPECT_FALSE(Mapped(reinterpret_cast<void*>(ChunkOf(slots.back()) + TSlabPool::kSlabBytes)));
}

// A class's first slab is the heap's; its further slabs, of any class, are
// the two halves of chunks aligned to the large page; a chunk goes back to
// the system when both halves are free, not before; a free half is the next
// slab. With the large-page advice refused the pool works the same.
TEST(SlabPoolTest, SlabsShareChunksThatGoBackWhenBothHalvesAreFree) {
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "advice refused" : "advised");
    platform::largepages::TAdvise system = nullptr;
    if (refused) system = platform::largepages::SetAdviseForTests([](void*, std::size_t) { return -1; });
    {
      TSlabPool pool(0);
      // Four slabs of 64 bytes: the heap's, both halves of chunk A, the first
      // half of chunk B.
      const std::size_t per64 = (TSlabPool::kSlabBytes - 64) / 64;
      std::vector<void*> sixtyFours;
      for (std::size_t i = 0; i < 3 * per64 + 1; ++i) sixtyFours.push_back(pool.Allocate(64));
      EXPECT_EQ(pool.Slabs(64), 4u);
      EXPECT_EQ(pool.MappedBytes(), 2 * TSlabPool::kChunkBytes);
      const std::uintptr_t chunkA = ChunkOf(sixtyFours[per64]);
      const std::uintptr_t chunkB = ChunkOf(sixtyFours.back());
      EXPECT_EQ(ChunkOf(sixtyFours[2 * per64]), chunkA);
      EXPECT_NE(chunkA, chunkB);
      EXPECT_EQ(chunkA % platform::largepages::kLargePage, 0u);
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(sixtyFours[2 * per64]) - chunkA,
                TSlabPool::kSlabBytes + 64);  // the second half's first slot

      // Two slabs of 8 bytes: the heap's, and the free half of chunk B.
      const std::size_t per8 = (TSlabPool::kSlabBytes - 64) / 8;
      std::vector<void*> eights;
      for (std::size_t i = 0; i < per8 + 1; ++i) eights.push_back(pool.Allocate(8));
      EXPECT_EQ(pool.Slabs(8), 2u);
      EXPECT_EQ(ChunkOf(eights.back()), chunkB);
      EXPECT_EQ(pool.MappedBytes(), 2 * TSlabPool::kChunkBytes);

      // Freed in order: the heap's slab is kept empty, chunk A's first half
      // waits beside the second, which then takes chunk A back; chunk B's
      // first half waits beside the slab of 8 bytes.
      for (std::size_t i = 0; i < 2 * per64; ++i) pool.Release(sixtyFours[i], 64);
      EXPECT_EQ(pool.MappedBytes(), 2 * TSlabPool::kChunkBytes);
      EXPECT_TRUE(Mapped(reinterpret_cast<void*>(chunkA)));
      for (std::size_t i = 2 * per64; i < 3 * per64; ++i) pool.Release(sixtyFours[i], 64);
      EXPECT_EQ(pool.MappedBytes(), TSlabPool::kChunkBytes);
      EXPECT_FALSE(Mapped(reinterpret_cast<void*>(chunkA)));
      pool.Release(sixtyFours.back(), 64);
      EXPECT_EQ(pool.Slabs(64), 1u);
      EXPECT_EQ(pool.MappedBytes(), TSlabPool::kChunkBytes);
      EXPECT_TRUE(Mapped(eights.back()));
      for (void* p : eights) pool.Release(p, 8);
      EXPECT_EQ(pool.Slabs(8), 1u);
      EXPECT_EQ(pool.MappedBytes(), 0u);
      EXPECT_FALSE(Mapped(reinterpret_cast<void*>(chunkB)));
      EXPECT_EQ(pool.LiveBytes(), 0u);
    }
    if (refused) platform::largepages::SetAdviseForTests(system);
  }
}

// A thread cache serves a bulk load: a class's first slab it takes is a
// chunk's half in large pages, not the heap's small pages; and where the
// class's slab at hand is the heap's with only never used slots, the cache
// passes over them (they stay untouched) for a chunk's half. Objects made
// one at a time still get the heap's slab first.
TEST(SlabPoolTest, AThreadCacheTakesItsSlabsFromChunks) {
  const auto slabOf = [](const void* P) {
    return reinterpret_cast<std::uintptr_t>(P) & ~(std::uintptr_t{TSlabPool::kSlabBytes} - 1);
  };
  {
    TSlabPool pool(0);
    std::vector<void*> made;
    {
      TSlabPool::TThreadCache cache(pool);
      for (int i = 0; i < 100; ++i) made.push_back(pool.Allocate(64));
    }
    EXPECT_EQ(pool.Slabs(64), 1u);
    EXPECT_EQ(pool.MappedBytes(), TSlabPool::kChunkBytes);
    for (void* p : made) pool.Release(p, 64);
  }
  {
    TSlabPool pool(0);
    void* single = pool.Allocate(32);
    EXPECT_EQ(pool.MappedBytes(), 0u);
    std::vector<void*> made;
    {
      TSlabPool::TThreadCache cache(pool);
      for (int i = 0; i < 100; ++i) made.push_back(pool.Allocate(32));
    }
    EXPECT_EQ(pool.Slabs(32), 2u);
    EXPECT_EQ(pool.MappedBytes(), TSlabPool::kChunkBytes);
    for (void* p : made) EXPECT_NE(slabOf(p), slabOf(single));
    // Made one at a time again: the next slot of the latest slab.
    void* next = pool.Allocate(32);
    EXPECT_EQ(static_cast<char*>(next) - static_cast<char*>(made.back()), 32);
    pool.Release(next, 32);
    for (void* p : made) pool.Release(p, 32);
    pool.Release(single, 32);
    EXPECT_EQ(pool.LiveBytes(), 0u);
  }
}

// A class's heap slab made before a bulk load is linked behind the load's
// chunk slabs, in memory mapped by hand: the leak checker searches the
// chunks too, so the heap slab (and what objects in a chunk own) is not
// reported as leaked while the pool holds it. Only where the checker is in.
#if defined(TOLVIKA_ADDRESS_CHECKED)
// A heap slab (one object made alone) and a bulk load's slots after it; the
// first slot keeps the lone object's address, the second a heap block's: no
// pointer to either is left anywhere else.
__attribute__((noinline)) std::vector<void*> MakeBehindAChunk(TSlabPool& Pool) {
  std::vector<void*> made;
  void* single = Pool.Allocate(48);
  {
    TSlabPool::TThreadCache cache(Pool);
    for (int i = 0; i < 100; ++i) made.push_back(Pool.Allocate(48));
  }
  *static_cast<void**>(made[0]) = single;
  *static_cast<int**>(made[1]) = new int(7);
  return made;
}
#endif

TEST(SlabPoolTest, AHeapSlabBehindAChunkIsNoLeak) {
#if defined(TOLVIKA_ADDRESS_CHECKED)
  TSlabPool pool(0);
  std::vector<void*> made = MakeBehindAChunk(pool);
  ASSERT_EQ(pool.Slabs(48), 2u);
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
  delete *static_cast<int**>(made[1]);
  pool.Release(*static_cast<void**>(made[0]), 48);
  for (void* p : made) pool.Release(p, 48);
  EXPECT_EQ(pool.LiveBytes(), 0u);
#else
  GTEST_SKIP() << "no leak checker in this build";
#endif
}

// The chunks' halves go spare and come back under many threads making and
// freeing slabs of several classes at once (ThreadSanitizer watches the
// spare list's lock).
TEST(SlabPoolTest, ThreadsTakeAndGiveBackChunkHalves) {
  TSlabPool pool(0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&pool, t] {
      const std::size_t size = 64 + 8 * static_cast<std::size_t>(t);
      const std::size_t perSlab = (TSlabPool::kSlabBytes - 64) / size;
      for (int round = 0; round < 6; ++round) {
        std::vector<void*> slots;
        for (std::size_t i = 0; i < 2 * perSlab + 1; ++i) {
          slots.push_back(pool.Allocate(size));
          *static_cast<std::size_t*>(slots.back()) = i;
        }
        for (std::size_t i = 0; i < slots.size(); ++i) ASSERT_EQ(*static_cast<std::size_t*>(slots[i]), i);
        for (void* p : slots) pool.Release(p, size);
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(pool.LiveBytes(), 0u);
  // One empty slab kept per class, the heap's: every chunk gone back.
  EXPECT_EQ(pool.MappedBytes(), 0u);
}

// Bulk loads on several threads fill slabs of one class at once, each
// taking its new slabs' memory before the class's lock, while another
// thread makes and frees slots of that class one at a time (a slab with
// freed slots may turn up between a load's look and its lock, and the
// memory it took then goes back): every slot is its own, and once all are
// freed no chunk is held but the one a kept empty slab may lie in.
TEST(SlabPoolTest, BulkLoadsOnSeveralThreadsShareAClassWithSingleSlots) {
  TSlabPool pool(0);
  constexpr std::size_t kSize = 96;
  const std::size_t perSlab = (TSlabPool::kSlabBytes - 64) / kSize;
  constexpr int kLoaders = 3;
  std::vector<std::vector<TSlot>> made(kLoaders + 1);
  std::vector<std::thread> threads;
  for (int t = 0; t < kLoaders; ++t)
    threads.emplace_back([&, t] {
      TSlabPool::TThreadCache cache(pool);
      std::vector<TSlot>& mine = made[static_cast<std::size_t>(t)];
      for (std::size_t i = 0; i < 3 * perSlab; ++i) {
        void* p = pool.Allocate(kSize);
        const auto mark = static_cast<std::uint8_t>(t * 60 + i % 60);
        std::memset(p, mark, kSize);
        mine.push_back({p, kSize, mark});
      }
    });
  threads.emplace_back([&] {
    std::vector<TSlot>& mine = made[kLoaders];
    for (std::size_t i = 0; i < 2 * perSlab; ++i) {
      void* p = pool.Allocate(kSize);
      std::memset(p, 0xEE, kSize);
      mine.push_back({p, kSize, 0xEE});
      if (i % 3 != 0) {
        pool.Release(mine.back().p, kSize);
        mine.pop_back();
      }
    }
  });
  for (std::thread& th : threads) th.join();
  std::set<void*> distinct;
  for (const std::vector<TSlot>& mine : made) {
    ExpectMarks(mine);
    for (const TSlot& slot : mine) distinct.insert(slot.p);
  }
  std::size_t count = 0;
  for (const std::vector<TSlot>& mine : made) count += mine.size();
  EXPECT_EQ(distinct.size(), count);
  for (const std::vector<TSlot>& mine : made)
    for (const TSlot& slot : mine) pool.Release(slot.p, slot.size);
  EXPECT_EQ(pool.LiveBytes(), 0u);
  EXPECT_LE(pool.MappedBytes(), TSlabPool::kChunkBytes);
}

}  // namespace
