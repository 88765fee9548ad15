// The box index of a parcels group's searches: which entries a query gives
// (boxes over several cells, either orientation of the query, an extent of
// one value, entries that cannot be put into the grid and are never lost),
// that every entry meeting the query is among the candidates in ascending
// order on random boxes, and the generation of the model lock.
#include "cadastre/group/lotsindex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <mutex>
#include <random>
#include <shared_mutex>
#include <vector>

#include "cadbase/loading/loadgroup.h"

// Named: the tests are built in unity batches with the folder's other files.
namespace lots_index_tests {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TRealRect Box(double L, double T, double R, double B) { return TRealRect{L, T, R, B}; }

std::vector<std::int32_t> Query(const TBoxIndex& Index, const TRealRect& R) {
  std::vector<std::int32_t> out;
  Index.Query(R, out);
  return out;
}

// Whether every index of Want is in Got, Got ascending without repeats.
void ExpectCandidates(const std::vector<std::int32_t>& Got, const std::vector<std::int32_t>& Want) {
  for (std::size_t i = 1; i < Got.size(); ++i) EXPECT_LT(Got[i - 1], Got[i]) << "at " << i;
  for (const std::int32_t w : Want) EXPECT_NE(std::find(Got.begin(), Got.end(), w), Got.end()) << "missing " << w;
}

TEST(LotsBoxIndex, QueriesOfATableOfBoxes) {
  // A 100 x 100 field of points 10 apart, plus boxes over several cells,
  // a point with a NaN, an infinite one and an inverted one.
  std::vector<TIndexedBox> entries;
  std::int32_t n = 0;
  for (int y = 0; y <= 100; y += 10)
    for (int x = 0; x <= 100; x += 10) entries.push_back({n++, Box(x, y, x, y)});
  const std::int32_t wide = n++;
  entries.push_back({wide, Box(5, 45, 95, 55)});  // across the middle
  const std::int32_t tall = n++;
  entries.push_back({tall, Box(33, 0, 34, 100)});
  const std::int32_t nan = n++;
  entries.push_back({nan, Box(kNaN, 3, kNaN, 3)});
  const std::int32_t inf = n++;
  entries.push_back({inf, Box(-kInf, 0, 1, 1)});
  const std::int32_t inverted = n++;
  entries.push_back({inverted, Box(70, 70, 60, 60)});
  TBoxIndex index;
  index.Build(entries);
  EXPECT_EQ(index.Size(), entries.size());
  EXPECT_GE(index.AlwaysCount(), 3u);
  EXPECT_GT(index.Columns() * index.Rows(), 1);

  const auto pointAt = [](int X, int Y) { return (Y / 10) * 11 + X / 10; };
  const struct {
    const char* Name;
    TRealRect R;
    std::vector<std::int32_t> Want;     // must be among the candidates
    std::vector<std::int32_t> Unwanted;  // far away: must not be
  } cases[] = {
      {"a point's corner", Box(19, 19, 21, 21), {pointAt(20, 20), nan, inf, inverted}, {pointAt(80, 80)}},
      {"the same upside down", Box(21, 21, 19, 19), {pointAt(20, 20), nan, inf, inverted}, {pointAt(80, 80)}},
      {"the wide box's right end", Box(94, 50, 94, 50), {wide}, {pointAt(0, 0)}},
      {"the tall box's middle", Box(33.5, 77, 33.5, 77), {tall}, {pointAt(100, 0)}},
      {"on a border exactly", Box(30, 30, 30, 30), {pointAt(30, 30)}, {pointAt(90, 90)}},
      {"outside the extent", Box(500, 500, 600, 600), {nan, inf, inverted}, {pointAt(100, 100), wide}},
      {"everything", Box(-1, -1, 101, 101), {pointAt(0, 0), pointAt(100, 100), wide, tall, nan}, {}},
      {"a NaN query", Box(kNaN, 0, 5, 5), {pointAt(0, 0), pointAt(100, 100), wide, tall, nan, inf}, {}},
      {"an infinite query", Box(-kInf, 49, kInf, 51), {pointAt(0, 50), pointAt(100, 50), wide}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::vector<std::int32_t> got = Query(index, c.R);
    ExpectCandidates(got, c.Want);
    for (const std::int32_t u : c.Unwanted) EXPECT_EQ(std::find(got.begin(), got.end(), u), got.end()) << u;
  }
}

TEST(LotsBoxIndex, DegenerateExtentsAndNothingToGrid) {
  const struct {
    const char* Name;
    std::vector<TIndexedBox> Entries;
    TRealRect R;
    std::vector<std::int32_t> Want;
  } cases[] = {
      {"no entries", {}, Box(0, 0, 1, 1), {}},
      {"one point", {{0, Box(5, 5, 5, 5)}}, Box(5, 5, 5, 5), {0}},
      {"all on one spot", {{0, Box(5, 5, 5, 5)}, {1, Box(5, 5, 5, 5)}, {2, Box(5, 5, 5, 5)}}, Box(4, 4, 6, 6), {0, 1, 2}},
      {"on a horizontal line", {{0, Box(0, 5, 0, 5)}, {1, Box(50, 5, 50, 5)}, {2, Box(100, 5, 100, 5)}}, Box(49, 0, 51, 9), {1}},
      {"on a vertical line", {{0, Box(5, 0, 5, 0)}, {1, Box(5, 50, 5, 50)}, {2, Box(5, 100, 5, 100)}}, Box(0, 99, 9, 101), {2}},
      {"only NaN", {{0, Box(kNaN, kNaN, kNaN, kNaN)}, {1, Box(1, kNaN, 1, kNaN)}}, Box(0, 0, 1, 1), {0, 1}},
      {"far apart", {{0, Box(-1e300, -1e300, -1e300, -1e300)}, {1, Box(1e300, 1e300, 1e300, 1e300)}, {2, Box(0, 0, 0, 0)}}, Box(-1, -1, 1, 1), {2}},
      {"subnormal spread", {{0, Box(0, 0, 0, 0)}, {1, Box(4e-324, 4e-324, 4e-324, 4e-324)}}, Box(0, 0, 0, 0), {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TBoxIndex index;
    index.Build(c.Entries);
    EXPECT_EQ(index.Size(), c.Entries.size());
    EXPECT_LE(static_cast<std::int64_t>(index.Columns()) * index.Rows(), TBoxIndex::kMaxCells);
    const std::vector<std::int32_t> got = Query(index, c.R);
    ExpectCandidates(got, c.Want);
  }
  // A far query of the two far points gives them and not the middle one.
  TBoxIndex far;
  far.Build(cases[6].Entries);
  ExpectCandidates(Query(far, Box(1e300, 1e300, 1e300, 1e300)), {1});
}

TEST(LotsBoxIndex, EveryMeetingBoxIsACandidateInListOrder) {
  // Random boxes of mixed sizes (some over many cells, some NaN), random
  // queries: every box meeting the query is a candidate, and not every box
  // is (the grid narrows).
  std::mt19937 rng(20261215);
  std::uniform_real_distribution<double> at(-1000, 1000);
  std::uniform_real_distribution<double> size(0, 30);
  std::vector<TIndexedBox> entries;
  for (std::int32_t i = 0; i < 3000; ++i) {
    const double x = at(rng), y = at(rng);
    const double w = i % 97 == 0 ? 1500 : size(rng), h = i % 89 == 0 ? 1500 : size(rng);
    entries.push_back({i, i % 211 == 0 ? Box(kNaN, y, kNaN, y) : Box(x, y, x + w, y + h)});
  }
  TBoxIndex index;
  index.Build(entries);
  std::size_t narrowed = 0;
  for (int q = 0; q < 500; ++q) {
    const double x = at(rng), y = at(rng), w = size(rng) * (q % 10 == 0 ? 20 : 1), h = size(rng);
    const TRealRect r = q % 2 == 0 ? Box(x, y, x + w, y + h) : Box(x + w, y + h, x, y);
    std::vector<std::int32_t> want;
    for (const TIndexedBox& e : entries) {
      const bool meets = !(e.Box.Right < x || e.Box.Left > x + w || e.Box.Bottom < y || e.Box.Top > y + h);
      if (meets || e.Box.Left != e.Box.Left) want.push_back(e.Index);
    }
    const std::vector<std::int32_t> got = Query(index, r);
    ExpectCandidates(got, want);
    if (got.size() < entries.size() / 4) ++narrowed;
  }
  EXPECT_GT(narrowed, 400u);
}

TEST(LotsModelLock, EveryExclusiveHoldMovesTheGenerationOn) {
  TModelLock lock;
  const std::uint64_t g0 = lock.Generation();
  { std::shared_lock s(lock); }
  EXPECT_TRUE(lock.try_lock_shared());
  lock.unlock_shared();
  EXPECT_EQ(lock.Generation(), g0);
  { std::unique_lock u(lock); }
  EXPECT_EQ(lock.Generation(), g0 + 1);
  ASSERT_TRUE(lock.try_lock());
  EXPECT_EQ(lock.Generation(), g0 + 2);
  // A shared try while held exclusively fails and changes nothing.
  EXPECT_FALSE(lock.try_lock_shared());
  lock.unlock();
  {
    std::shared_lock s(lock);
    // Not taken exclusively while shared: no new generation.
    EXPECT_FALSE(lock.try_lock());
  }
  EXPECT_EQ(lock.Generation(), g0 + 2);
}

}  // namespace lots_index_tests
