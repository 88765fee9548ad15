#include "foundation/containers/largepages.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using largepages::kLargePage;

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
    largepages::TAdvise system = nullptr;
    if (c.Refused) system = largepages::SetAdviseForTests(&Refuse);
    const std::size_t refusedBefore = largepages::RefusedBlocks();
    const std::size_t advisedBefore = largepages::AdvisedBlocks();
    auto* p = static_cast<unsigned char*>(largepages::Map(c.Bytes));
    if (c.Refused) largepages::SetAdviseForTests(system);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % kLargePage, 0u);
    const std::size_t rounded = (c.Bytes + kLargePage - 1) / kLargePage * kLargePage;
    EXPECT_TRUE(Mapped(p, rounded));
    EXPECT_EQ(largepages::RefusedBlocks() - refusedBefore + largepages::AdvisedBlocks() - advisedBefore, 1u);
    if (c.Refused) EXPECT_EQ(largepages::RefusedBlocks() - refusedBefore, 1u);
    for (std::size_t i = 0; i < rounded; i += 4096) ASSERT_EQ(p[i], 0) << i;
    EXPECT_EQ(p[rounded - 1], 0);
    std::memset(p, 0x5A, rounded);
    EXPECT_EQ(p[rounded - 1], 0x5A);
    largepages::Unmap(p, c.Bytes);
    EXPECT_FALSE(Mapped(p, 4096));
    EXPECT_FALSE(Mapped(p + rounded - 4096, 4096));
  }
}

TEST(LargePagesTest, NothingAskedNothingMapped) {
  EXPECT_EQ(largepages::Map(0), nullptr);
  EXPECT_EQ(largepages::Map(SIZE_MAX), nullptr);
  largepages::Unmap(nullptr, kLargePage);
}

}  // namespace
