#include "cadbase/services/nearpoints.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <tuple>
#include <string>
#include <utility>
#include <vector>

#include "cadbase/small_base.h"
#include "common/scratch_folder.h"
#include "controls/progressbar.h"
#include "controls/smallwnd.h"
#include "foundation/errors.h"
#include "foundation/storage/recordfile.h"
#include "platform/files/faultinject.h"
#include "platform/gui/app/application.h"

namespace nearpoints_test {

struct TPlace {
  double X = 0;
  double Y = 0;
};

using TPairs = std::set<std::pair<std::int32_t, std::int32_t>>;

// A base of its own folder with the two services over it.
struct TNearBase {
  ScratchFolder Dir;
  std::unique_ptr<TDataBase> Base = MakeSmallBase(Dir.Path());
  TPointsService Points{*Base};
  TNearPointsService Service{Points};

  // The places as points "1.1-<n>" from First on, in one write transaction;
  // their record numbers.
  std::vector<std::int32_t> Put(const std::vector<TPlace>& Places, int First = 1) {
    std::vector<std::int32_t> recNos;
    Base->LockFiles(true);
    for (std::size_t k = 0; k < Places.size(); ++k)
      recNos.push_back(PutSmallPoint(*Base, "1.1-" + std::to_string(First + static_cast<int>(k)), Places[k].X,
                                     Places[k].Y));
    EXPECT_TRUE(Base->UnlockFiles(true));
    return recNos;
  }

  TIntList Find(double Distance, const TIntList* Subset = nullptr) {
    TIntList result;
    Service.FindNearPoints(Subset, result, Distance);
    EXPECT_EQ(Base->Points.LockDepth, 0) << "the transaction was not ended";
    return result;
  }
};

// The groups of a result from position From on, by their first record
// number; a group not closed by 0, an empty group, a point with two groups
// or a member listed twice in one group is a failure.
std::map<std::int32_t, std::vector<std::int32_t>> GroupsOf(const TIntList& Result, std::int32_t From = 0) {
  std::map<std::int32_t, std::vector<std::int32_t>> groups;
  std::int32_t i = From;
  while (i < Result.Count()) {
    const std::int32_t head = Result.Get(i++);
    EXPECT_GT(head, 0) << "at " << i - 1;
    std::vector<std::int32_t> members;
    while (i < Result.Count() && Result.Get(i) != 0) members.push_back(Result.Get(i++));
    EXPECT_LT(i, Result.Count()) << "the group of " << head << " is not closed";
    ++i;
    EXPECT_FALSE(members.empty()) << "the group of " << head << " is empty";
    EXPECT_EQ(std::set<std::int32_t>(members.begin(), members.end()).size(), members.size())
        << "a member twice in the group of " << head;
    EXPECT_TRUE(groups.emplace(head, members).second) << "two groups of " << head;
  }
  return groups;
}

// Every (first, member) of the groups.
TPairs ListedPairs(const TIntList& Result, std::int32_t From = 0) {
  TPairs pairs;
  for (const auto& [head, members] : GroupsOf(Result, From))
    for (const std::int32_t m : members) pairs.emplace(head, m);
  return pairs;
}

// Both orders of each pair of places (by index), as record numbers.
TPairs BothWays(const std::vector<std::pair<int, int>>& Near, const std::vector<std::int32_t>& RecNos) {
  TPairs pairs;
  for (const auto& [a, b] : Near) {
    pairs.emplace(RecNos[static_cast<std::size_t>(a)], RecNos[static_cast<std::size_t>(b)]);
    pairs.emplace(RecNos[static_cast<std::size_t>(b)], RecNos[static_cast<std::size_t>(a)]);
  }
  return pairs;
}

// The near pairs of Places by comparing every two, both orders, as record
// numbers.
TPairs BruteForcePairs(const std::vector<TPlace>& Places, const std::vector<std::int32_t>& RecNos, double Distance) {
  TPairs pairs;
  for (std::size_t a = 0; a < Places.size(); ++a) {
    for (std::size_t b = 0; b < Places.size(); ++b) {
      if (a == b) continue;
      const double dx = Places[a].X - Places[b].X;
      const double dy = Places[a].Y - Places[b].Y;
      const bool near = Distance == 0 ? Places[a].X == Places[b].X && Places[a].Y == Places[b].Y
                                      : std::sqrt(dx * dx + dy * dy) < Distance;
      if (near) pairs.emplace(RecNos[a], RecNos[b]);
    }
  }
  return pairs;
}

TIntList ListOf(const std::vector<std::int32_t>& RecNos) {
  TIntList list;
  for (const std::int32_t r : RecNos) list.Add(r);
  return list;
}

std::vector<std::int32_t> Entries(const TIntList& List) {
  std::vector<std::int32_t> v;
  for (std::int32_t i = 0; i < List.Count(); ++i) v.push_back(List.Get(i));
  return v;
}

constexpr double kGridX = 5467123.455;
constexpr double kGridY = 5812345.671;

struct TNearCase {
  const char* Name;
  double Distance;
  std::vector<TPlace> Places;
  std::vector<std::pair<int, int>> Near;  // indexes into Places
};

class NearPointsTest : public ::testing::Test {
protected:
  void SetUp() override { platform::EnsureApplication(); }
  void TearDown() override { platform::DisarmFault(); }
};

TEST_F(NearPointsTest, PairsAreThoseCloserThanTheDistance) {
  const double up = std::numeric_limits<double>::infinity();
  const TNearCase cases[] = {
      {"distance 0: bit-identical coordinates only",
       0,
       {{kGridX, kGridY},
        {kGridX, kGridY},
        {kGridX, kGridY},
        {std::nextafter(kGridX, up), kGridY},
        {kGridX, std::nextafter(kGridY, -up)},
        {kGridX + 0.0001, kGridY},
        {100, 200},
        {100, 200},
        {-100, 200}},
       {{0, 1}, {0, 2}, {1, 2}, {6, 7}}},
      {"pairs in neighbouring cells, along each axis and across a corner",
       0.25,
       {{0.2, 5}, {0.3, 5}, {10.49, 7.3}, {10.51, 7.3}, {20.24, 30.24}, {20.26, 30.26}, {40.1, 50.2}, {40.1, 50.3},
        {60.0, 60.0}, {60.26, 60.0}},
       {{0, 1}, {2, 3}, {4, 5}, {6, 7}}},
      {"on both sides of a zero coordinate",
       0.25,
       {{-0.1, 3}, {0.1, 3}, {-0.3, 8}, {-0.1, 8}, {3, -0.12}, {3, 0.12}, {-5.1, -7.0}, {-5.0, -7.1}, {0.4, 13},
        {-0.4, 13}},
       {{0, 1}, {2, 3}, {4, 5}, {6, 7}}},
      {"one hash for cells far apart",
       0.25,
       // Cells (1, 0) and (-1, 0) hash alike, and so do (1000, 0) and (0, 1).
       {{0.3, 0.1}, {-0.3, 0.1}, {250.1, 0.1}, {0.1, 0.3}},
       {}},
      {"exactly the distance apart is not near",
       0.25,
       {{1000.5, 7}, {1000.75, 7}, {2000.5, 7}, {2000.5, 7.25}, {3000.5, 7}, {3000.5, 7.2499}},
       {{4, 5}}},
      {"a right triangle's sides",
       5,
       {{0, 0}, {3, 4}, {100, 0}, {103, 3.999}},
       {{2, 3}}},
      {"state grid at a centimetre",
       0.01,
       {{kGridX, kGridY}, {kGridX + 0.006, kGridY + 0.004}, {kGridX + 100, kGridY}, {kGridX + 100.0095, kGridY},
        {kGridX + 200, kGridY}, {kGridX + 200.0101, kGridY}, {kGridX + 300, kGridY - 0.0099},
        {kGridX + 300, kGridY}},
       {{0, 1}, {2, 3}, {6, 7}}},
  };
  for (const TNearCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TNearBase base;
    ASSERT_EQ(base.Base->Error, 0);
    const std::vector<std::int32_t> recNos = base.Put(c.Places);
    const TIntList result = base.Find(c.Distance);
    EXPECT_EQ(ListedPairs(result), BothWays(c.Near, recNos));
  }
}

// The state grid (both coordinates above 5,000,000) at a centimetre, with a
// cell hash that cannot be taken in 32 bits, against comparing every two
// points: 2,000 random points in a square metre, a few exact copies among
// them, the same points at the distance 0 as well.
TEST_F(NearPointsTest, StateGridAgreesWithEveryPairCompared) {
  std::mt19937_64 random(20261215);
  std::uniform_real_distribution<double> offset(0.0, 1.0);
  std::vector<TPlace> places;
  for (int k = 0; k < 2000; ++k) {
    if (k % 100 == 99) {
      places.push_back(places[static_cast<std::size_t>(k / 2)]);
    } else {
      places.push_back({5500000.0 + offset(random), 5800000.0 + offset(random)});
    }
  }
  TNearBase base;
  const std::vector<std::int32_t> recNos = base.Put(places);
  for (const double distance : {0.01, 0.0}) {
    SCOPED_TRACE(distance);
    const TPairs expected = BruteForcePairs(places, recNos, distance);
    ASSERT_FALSE(expected.empty());
    const TIntList result = base.Find(distance);
    EXPECT_EQ(ListedPairs(result), expected);
    // Each pair twice (once in each group) and nothing else but the heads
    // and the closing zeros.
    EXPECT_EQ(result.Count(), static_cast<std::int32_t>(expected.size() + 2 * GroupsOf(result).size()));
  }
}

TEST_F(NearPointsTest, ArchivedPointsTakePartOnlyWhenListed) {
  TNearBase base;
  const std::vector<std::int32_t> r = base.Put({{10, 20}, {10, 20}, {10, 20}, {30, 40}, {30.1, 40}});
  ASSERT_EQ(base.Points.DeletePoint("1.1-2", 0, false, nullptr), 0);
  ASSERT_EQ(base.Points.DeletePoint("1.1-5", 0, false, nullptr), 0);
  for (const double distance : {0.0, 0.5}) {
    SCOPED_TRACE(distance);
    const TPairs wholeBase = ListedPairs(base.Find(distance));
    EXPECT_EQ(wholeBase, BothWays({{0, 2}}, r));
    // A list takes the records it names, archived or not.
    const TIntList subset = ListOf({r[0], r[1], r[3], r[4]});
    const TPairs listed = ListedPairs(base.Find(distance, &subset));
    EXPECT_EQ(listed, BothWays(distance == 0 ? std::vector<std::pair<int, int>>{{0, 1}}
                                             : std::vector<std::pair<int, int>>{{0, 1}, {3, 4}},
                               r));
  }
}

TEST_F(NearPointsTest, ListSearchesOnlyTheRecordsItNames) {
  TNearBase base;
  const std::vector<std::int32_t> r = base.Put({{10, 20}, {10, 20}, {10, 20}, {10.2, 20}, {50, 50}});
  // Entries naming no record are left out; a record listed twice (a corner
  // of two parcels) is one point: one group, once in each other group.
  const TIntList subset = ListOf({0, r[0], -7, r[2], r[3], 100000, r[3], r[0]});
  EXPECT_EQ(ListedPairs(base.Find(0, &subset)), BothWays({{0, 2}}, r));
  EXPECT_EQ(ListedPairs(base.Find(0.5, &subset)), BothWays({{0, 2}, {0, 3}, {2, 3}}, r));
}

TEST_F(NearPointsTest, EmptyBaseOrEmptyListGivesNoGroup) {
  TNearBase empty;
  TNearBase full;
  full.Put({{10, 20}, {10, 20}});
  const TIntList none;
  for (const double distance : {0.0, 0.01, 100.0}) {
    SCOPED_TRACE(distance);
    // Result is appended to: what the caller had stays.
    TIntList result;
    result.Add(42);
    empty.Service.FindNearPoints(nullptr, result, distance);
    full.Service.FindNearPoints(&none, result, distance);
    EXPECT_EQ(Entries(result), std::vector<std::int32_t>{42});
  }
}

TEST_F(NearPointsTest, ProgressShowsBothPasses) {
  TNearBase base;
  base.Put({{1, 1}, {1, 1}, {2, 2}});
  std::vector<std::tuple<std::string, std::int32_t, std::int32_t>> shown;
  base.Service.ProgressShown = [&](TProgressWnd& Window) {
    shown.emplace_back(Window.Caption(), Window.Bar->Max(), Window.Bar->Position());
  };
  const TIntList result = base.Find(0);
  EXPECT_EQ(GroupsOf(result).size(), 2u);
  const std::int32_t records = FileLen(base.Base->Points);
  using TShown = std::vector<std::tuple<std::string, std::int32_t, std::int32_t>>;
  EXPECT_EQ(shown, (TShown{{"Odczyt punktów", records, 0}, {"Wyszukiwanie punktów", records, 0}}));
  shown.clear();
  const TIntList subset = ListOf({1, 2, 3});
  base.Find(0, &subset);
  EXPECT_EQ(shown, (TShown{{"Odczyt punktów", 3, 0}, {"Wyszukiwanie punktów", 3, 0}}));
}

// A distance so small that a cell index leaves the 32-bit range, or not a
// number, or a stored coordinate that is not a number: the search stops
// with its message, keeps what the caller had and ends its transaction.
TEST_F(NearPointsTest, CellBeyondRangeStopsWithTheMessage) {
  TNearBase base;
  const std::vector<std::int32_t> r = base.Put({{kGridX, kGridY}, {kGridX, kGridY}});
  const double notANumber = std::numeric_limits<double>::quiet_NaN();
  for (const double distance : {0.0001, 1e-300, notANumber}) {
    SCOPED_TRACE(distance);
    TIntList result;
    result.Add(42);
    try {
      base.Service.FindNearPoints(nullptr, result, distance);
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Nie można wykonać opearcji. Prawdopodobnie podany dystans był za mały");
    }
    EXPECT_EQ(Entries(result), std::vector<std::int32_t>{42});
    EXPECT_EQ(base.Base->Points.LockDepth, 0);
  }
  // The base is usable afterwards, and the smallest sound distance works.
  EXPECT_EQ(ListedPairs(base.Find(0.01)), BothWays({{0, 1}}, r));

  // A stored point whose X is not a number has no cell; at the distance 0
  // it equals nothing and the other pairs are found.
  const std::vector<std::int32_t> odd = base.Put({{notANumber, 5}, {notANumber, 5}}, 10);
  EXPECT_THROW(base.Find(0.5), Exception);
  EXPECT_EQ(base.Base->Points.LockDepth, 0);
  EXPECT_EQ(ListedPairs(base.Find(0)), BothWays({{0, 1}}, r));
}

// Every read of the search made to fail in turn, over the whole base and
// over a list: the search either stops with the read error, keeping only
// whole groups, each as the full answer has it, in the full answer's order,
// or (a fault past its last read) gives the full answer; never a shorter
// answer without a word.
TEST_F(NearPointsTest, FailedReadStopsTheSearchKeepingWholeGroups) {
  TNearBase base;
  // Two blocks of the file, a copy of a point of the first in the second.
  std::vector<TPlace> places;
  for (int k = 0; k < 1100; ++k) places.push_back({1000.0 + k, 2000.0});
  places[5] = places[1050] = places[7] = {1.5, 2.5};
  places[9] = {1000.0 + 8, 2000.001};
  const std::vector<std::int32_t> r = base.Put(places);
  const TIntList list = ListOf({r[5], r[8], r[1050], r[9], r[7], r[300]});
  for (const TIntList* subset : {static_cast<const TIntList*>(nullptr), &list}) {
    for (const double distance : {0.0, 0.01}) {
      SCOPED_TRACE(testing::Message() << (subset == nullptr ? "whole base" : "list") << ", distance " << distance);
      platform::FaultScope count({platform::FaultOp::Read, 1000000, false, PointsDataFileName});
      const TIntList full = base.Find(distance, subset);
      const std::uint32_t reads = platform::FaultCalls();
      platform::DisarmFault();
      ASSERT_GE(GroupsOf(full).size(), 3u);
      ASSERT_GT(reads, 4u);
      bool stoppedWithGroups = false;
      for (std::uint32_t nth = 1; nth <= reads + 1; ++nth) {
        SCOPED_TRACE(nth);
        TIntList result;
        result.Add(42);
        bool failed = false;
        {
          platform::FaultScope fault({platform::FaultOp::Read, nth, false, PointsDataFileName});
          try {
            base.Service.FindNearPoints(subset, result, distance);
          } catch (const Exception& e) {
            failed = true;
            EXPECT_EQ(e.Message(), "Błąd odczytu punktów");
          }
          EXPECT_EQ(failed, platform::FaultStruck());
        }
        EXPECT_EQ(base.Base->Points.LockDepth, 0);
        ASSERT_GE(result.Count(), 1);
        ASSERT_EQ(result.Get(0), 42);
        GroupsOf(result, 1);
        const std::vector<std::int32_t> got = Entries(result);
        const std::vector<std::int32_t> whole = Entries(full);
        ASSERT_LE(got.size() - 1, whole.size());
        EXPECT_TRUE(std::equal(got.begin() + 1, got.end(), whole.begin())) << "not a beginning of the full answer";
        if (!failed) {
          EXPECT_EQ(got.size() - 1, whole.size());
        } else if (got.size() > 1) {
          stoppedWithGroups = true;
        }
      }
      EXPECT_TRUE(stoppedWithGroups) << "no failure came after a group";
    }
  }
}

}  // namespace nearpoints_test
