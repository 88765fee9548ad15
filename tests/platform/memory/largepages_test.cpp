#include "platform/memory/largepages.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace {

namespace lp = platform::largepages;

using lp::kLargePage;

// Whether every page of [P, P + Bytes) is mapped in the process (mincore
// answers ENOMEM for a range with an unmapped page).
bool Mapped(const void* P, std::size_t Bytes) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> vec((Bytes + page - 1) / page);
  errno = 0;
  return mincore(const_cast<void*>(P), Bytes, vec.data()) == 0;
}

int Refuse(void*, std::size_t) { return -1; }

// A block of any size is a multiple of the large page at an aligned address,
// zero-filled and writable to its last byte; unmapped, it is gone. The same
// with the advice refused: the block serves as small pages, and the refusal
// is counted.
TEST(LargePagesTest, BlocksAreAlignedZeroedWritableAndGoBack) {
  struct TCase {
    std::size_t Bytes;
    bool Refused;
  };
  const TCase cases[] = {{1, false}, {kLargePage, false}, {kLargePage + 1, false}, {5 * kLargePage - 4096, false},
                         {1, true},  {3 * kLargePage, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Bytes << (c.Refused ? " refused" : " advised"));
    lp::TAdvise system = nullptr;
    if (c.Refused) system = lp::SetAdviseForTests(&Refuse);
    const std::size_t refusedBefore = lp::RefusedBlocks();
    const std::size_t advisedBefore = lp::AdvisedBlocks();
    auto* p = static_cast<unsigned char*>(lp::Map(c.Bytes));
    if (c.Refused) lp::SetAdviseForTests(system);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % kLargePage, 0u);
    const std::size_t rounded = (c.Bytes + kLargePage - 1) / kLargePage * kLargePage;
    EXPECT_TRUE(Mapped(p, rounded));
    EXPECT_EQ(lp::RefusedBlocks() - refusedBefore + lp::AdvisedBlocks() - advisedBefore, 1u);
    if (c.Refused) EXPECT_EQ(lp::RefusedBlocks() - refusedBefore, 1u);
    for (std::size_t i = 0; i < rounded; i += 4096) ASSERT_EQ(p[i], 0) << i;
    EXPECT_EQ(p[rounded - 1], 0);
    std::memset(p, 0x5A, rounded);
    EXPECT_EQ(p[rounded - 1], 0x5A);
    lp::Unmap(p, c.Bytes);
    EXPECT_FALSE(Mapped(p, 4096));
    EXPECT_FALSE(Mapped(p + rounded - 4096, 4096));
  }
}

TEST(LargePagesTest, NothingAskedNothingMapped) {
  EXPECT_EQ(lp::Map(0), nullptr);
  EXPECT_EQ(lp::Map(SIZE_MAX), nullptr);
  lp::Unmap(nullptr, kLargePage);
}

// The advice covers the large pages wholly within a block and nothing
// beyond it: a table of blocks at and off the large pages' bounds.
TEST(LargePagesTest, TheInteriorOfABlockIsAdvisedAndNothingBeyondIt) {
  static std::uintptr_t from = 0, to = 0;
  const lp::TAdvise system = lp::SetAdviseForTests([](void* P, std::size_t N) {
    from = reinterpret_cast<std::uintptr_t>(P);
    to = from + N;
    return 0;
  });
  constexpr std::uintptr_t base = 64 * kLargePage;  // never touched: the advice is recorded only
  struct TCase {
    std::uintptr_t Start;
    std::size_t Bytes;
    std::size_t Pages;
    std::uintptr_t From, To;
  };
  const TCase cases[] = {
      {base, kLargePage, 1, base, base + kLargePage},
      {base, 3 * kLargePage - 1, 2, base, base + 2 * kLargePage},
      {base + 16, 3 * kLargePage, 2, base + kLargePage, base + 3 * kLargePage},
      {base + 16, 2 * kLargePage - 32, 0, 0, 0},
      {base + kLargePage - 4096, kLargePage + 8192, 1, base + kLargePage, base + 2 * kLargePage},
      {base + 1, kLargePage, 0, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "start +" << (c.Start - base) << ", " << c.Bytes << " bytes");
    from = to = 0;
    EXPECT_EQ(lp::AdviseInterior(reinterpret_cast<void*>(c.Start), c.Bytes), c.Pages);
    EXPECT_EQ(from, c.From);
    EXPECT_EQ(to, c.To);
  }
  EXPECT_EQ(lp::AdviseInterior(nullptr, 4 * kLargePage), 0u);
  EXPECT_EQ(lp::AdviseInterior(reinterpret_cast<void*>(base), SIZE_MAX), 0u);
  // Refused: nothing advised, the count of refusals grows.
  lp::SetAdviseForTests(&Refuse);
  const std::size_t refused = lp::RefusedBlocks();
  EXPECT_EQ(lp::AdviseInterior(reinterpret_cast<void*>(base), 4 * kLargePage), 0u);
  EXPECT_EQ(lp::RefusedBlocks(), refused + 1);
  lp::SetAdviseForTests(system);
}

// A vector through the allocator: small arrays as the heap's, large ones
// mapped whole at a large page's bound (no part in a heap block's small
// pages) and advised, with the advice refused too; the contents as a plain
// vector's, through a growth that moves them from the heap to a mapping.
TEST(LargePagesTest, TheAllocatorAdvisesOnlyLargeArrays) {
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "refused" : "advised");
    lp::TAdvise system = nullptr;
    if (refused) system = lp::SetAdviseForTests(&Refuse);
    const std::size_t before = lp::AdvisedBlocks() + lp::RefusedBlocks();
    std::vector<std::uint32_t, lp::TAllocator<std::uint32_t>> small(1000, 7);
    EXPECT_EQ(lp::AdvisedBlocks() + lp::RefusedBlocks(), before);
    std::vector<std::uint32_t, lp::TAllocator<std::uint32_t>> large(lp::kAdviseFrom, 0);
    EXPECT_EQ(lp::AdvisedBlocks() + lp::RefusedBlocks(), before + 1);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(large.data()) % kLargePage, 0u);
    if (refused) lp::SetAdviseForTests(system);
    for (std::size_t i = 0; i < large.size(); i += 997) large[i] = static_cast<std::uint32_t>(i);
    for (std::size_t i = 0; i < large.size(); i += 997) ASSERT_EQ(large[i], i);
    EXPECT_EQ(small[999], 7u);
    small.resize(lp::kAdviseFrom / sizeof(std::uint32_t) + 1, 9);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(small.data()) % kLargePage, 0u);
    EXPECT_EQ(small[999], 7u);
    EXPECT_EQ(small[1000], 9u);
    EXPECT_EQ(small.back(), 9u);
    EXPECT_THROW(large.get_allocator().allocate(SIZE_MAX / 2), std::bad_array_new_length);
  }
}

}  // namespace
