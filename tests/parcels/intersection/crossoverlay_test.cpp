// The overlay stage over the temporary files of a pass: equal combinations
// of several slabs in one area record, slabs without a main trapezoid, and
// a failed rewrite of an area record.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/storage/bytes.h"
#include "parcels/intersection/cross_fixture.h"
#include "parcels/intersection/crosscompute.h"
#include "parcels/intersection/crossgeometry.h"
#include "platform/files/codepage.h"
#include "platform/files/faultinject.h"

namespace {

class CrossOverlayTest : public ::testing::Test {
 protected:
  // Runs one pass against one second base of Lots and gives the area
  // records after the overlay by the names of their combinations.
  std::map<std::string, double> Overlay(const std::vector<CrossLot>& Lots) {
    std::vector<std::unique_ptr<TLRekBaz>> items;
    items.push_back(bases.SecondBase(Lots, "Brak", 100));
    const TLotsDB::TCrossBaseList list = CrossBaseList(std::move(items));
    TCrossCompute c(window, bases.Main(), list, 1, false, 2);
    std::map<std::string, double> areas;
    c.AfterStage = [&](int Stage) {
      if (Stage != 3) return true;
      TCrossComputeProbe p{c};
      EXPECT_EQ(p.ComboIndex()->Path().empty(), false);
      std::string key;
      std::int32_t rec = 0;
      for (bool more = p.ComboIndex()->First(key, rec); more; more = p.ComboIndex()->Next(key, rec)) {
        std::uint8_t bytes[kCrossAreaRecSize];
        EXPECT_TRUE(p.AreaFile()->Read(rec, bytes));
        const std::string names = p.Poly(static_cast<std::int32_t>(CrossKeyValue(key, 0))).Name + "|" +
                                  p.Poly(static_cast<std::int32_t>(CrossKeyValue(key, kCrossKeyDigits))).Name;
        EXPECT_EQ(areas.count(names), 0u) << names;
        areas[names] = GetF64(bytes);
      }
      EXPECT_EQ(p.AreaFile()->Count(), static_cast<std::int32_t>(areas.size()));
      return false;
    };
    c.Run(bases.Output(), bases.Report());
    return areas;
  }

  // One second base named "Brak" and nothing else, for a test that drives
  // the stages itself.
  static TLotsDB::TCrossBaseList EmptyBaseList() {
    auto item = std::make_unique<TLRekBaz>();
    item->Empty = "Brak";
    TLotsDB::TCrossBaseList list;
    list.push_back(std::move(item));
    return list;
  }

  CrossBases bases;
  FakeCrossProgress window;
};

TEST_F(CrossOverlayTest, EqualCombinationsOfSeveralSlabsAddIntoOneRecord) {
  // The second parcel's corners at X 10 and 20 cut the parcel into three
  // slabs; all three pieces are one combination.
  bases.MainLot("1", CrossRect(0, 0, 30, 20));
  const auto areas = Overlay({{"A", {{-5, -5}, {-5, 25}, {10, 25}, {20, 25}, {35, 25}, {35, -5}, {20, -5}, {10, -5}}}});
  ASSERT_EQ(areas.size(), 1u);
  EXPECT_NEAR(areas.at("1|A"), 600, 1e-9);
}

TEST_F(CrossOverlayTest, SlabsWithoutAMainTrapezoidGiveNothing) {
  // The second parcel reaches far north of the parcel: its slabs there add
  // no combination; the west part of the parcel is uncovered.
  bases.MainLot("1", CrossRect(0, 0, 10, 20));
  const auto areas = Overlay({{"A", CrossRect(-5, 5, 60, 25)}});
  ASSERT_EQ(areas.size(), 2u);
  EXPECT_NEAR(areas.at("1|A"), 150, 1e-9);
  EXPECT_NEAR(areas.at("1|Brak"), 50, 1e-9);
}

TEST_F(CrossOverlayTest, AFailedRewriteOfAnAreaRecordIsADiskError) {
  const TLotsDB::TCrossBaseList list = EmptyBaseList();
  TCrossCompute c(window, bases.Main(), list, 1, false, 2);
  TCrossComputeProbe p{c};
  ASSERT_TRUE(p.CreateTempFiles());
  ASSERT_TRUE(p.ReportFile().Open(bases.Report(), platform::FileAccess::Write, platform::FileShare::DenyWrite,
                                  platform::FileCreation::CreateAlways));
  crossgeom::TCrossPieces pieces(2);
  const std::uint32_t combo[] = {1, 2};
  const crossgeom::TCrossPoint square[] = {{0, 0}, {0, 2}, {2, 2}, {2, 0}};
  pieces.Add(combo, 0, 1, square, 4);
  // Twice without a fault: one record with both areas.
  ASSERT_TRUE(p.AccumulateAreas(pieces));
  ASSERT_TRUE(p.AccumulateAreas(pieces));
  ASSERT_EQ(p.AreaFile()->Count(), 1);
  std::uint8_t bytes[kCrossAreaRecSize];
  ASSERT_TRUE(p.AreaFile()->Read(0, bytes));
  EXPECT_EQ(GetF64(bytes), 8);
  // On disk, the rewrite fails: a disk error, no exception.
  ASSERT_TRUE(p.AreaFile()->Flush());
  {
    platform::FaultScope fault({platform::FaultOp::Write, 1, false, p.AreaFile()->Path()});
    EXPECT_FALSE(p.AccumulateAreas(pieces));
    EXPECT_TRUE(platform::FaultStruck());
  }
  EXPECT_TRUE(c.ErrorsFound());
  p.ReportFile().Close();
  EXPECT_EQ(CrossBases::Lines(bases.Report()), std::vector<std::string>{platform::Utf8ToCp1250(kCrossDiskError)});
  p.RemoveTempFiles();
  EXPECT_TRUE(bases.TempFiles().empty());
}

// The overlay remembers the area records of the combinations it met; more
// combinations than it keeps make it forget them and search the index
// again, and every piece still adds to the one record of its combination.
TEST_F(CrossOverlayTest, ManyCombinationsStillAddIntoOneRecordEach) {
  const TLotsDB::TCrossBaseList list = EmptyBaseList();
  TCrossCompute c(window, bases.Main(), list, 1, false, 2);
  TCrossComputeProbe p{c};
  ASSERT_TRUE(p.CreateTempFiles());
  // Far more combinations than the overlay keeps in mind, each a square of
  // its own size, in two slabs: the second meets every one again.
  constexpr std::uint32_t kCombos = 9000;
  crossgeom::TCrossPieces pieces(2);
  for (std::uint32_t k = 0; k < kCombos; ++k) {
    const std::uint32_t combo[] = {0, 7};
    const double side = 1 + k % 5;
    const crossgeom::TCrossPoint square[] = {{0, 0}, {0, side}, {side, side}, {side, 0}};
    pieces.Add(combo, 0, k + 1, square, 4);
  }
  ASSERT_TRUE(p.AccumulateAreas(pieces));
  ASSERT_TRUE(p.AccumulateAreas(pieces));
  ASSERT_EQ(p.AreaFile()->Count(), static_cast<std::int32_t>(kCombos));
  for (std::uint32_t k = 0; k < kCombos; ++k) {
    std::string key;
    AppendCrossKeyValue(key, k + 1);
    AppendCrossKeyValue(key, 7);
    std::int32_t rec = -1;
    bool found = false;
    ASSERT_TRUE(p.ComboIndex()->Find(key, rec, found));
    ASSERT_TRUE(found) << k;
    std::uint8_t bytes[kCrossAreaRecSize];
    ASSERT_TRUE(p.AreaFile()->Read(rec, bytes));
    const double side = 1 + k % 5;
    ASSERT_EQ(GetF64(bytes), 2 * side * side) << k;
  }
  EXPECT_FALSE(c.ErrorsFound());
  p.RemoveTempFiles();
  EXPECT_TRUE(bases.TempFiles().empty());
}

// The overlay follows the trapezoid chains in the blocks the cutting kept
// in memory, or in the trapezoid file once the pass passed the bound the
// blocks may hold: the result file is the same byte for byte either way,
// the kept blocks found by record number across several of them.
TEST_F(CrossOverlayTest, TrapezoidsKeptInMemoryOrReadFromTheFileGiveTheSameResult) {
  // A comb of 2100 teeth (2101 trapezoids of the main parcel alone: two
  // blocks with the second base's) under a second base of strips.
  const int teeth = 2100;
  CrossRing comb{{0, 0}, {0, 2.0 * teeth}, {2, 2.0 * teeth}};
  for (int k = teeth - 1; k >= 0; --k) {
    comb.push_back({12, 2.0 * k + 1});
    comb.push_back({2, 2.0 * k});
  }
  bases.MainLot("1", comb);
  std::vector<CrossLot> strips;
  for (int k = 0; k < 6; ++k) {
    const double y0 = k * 700.0 - 1;
    strips.push_back({"S" + std::to_string(k), CrossRect(-1, y0, 13, y0 + 700)});
  }
  std::vector<std::unique_ptr<TLRekBaz>> items;
  items.push_back(bases.SecondBase(strips, "Brak", 100));
  const TLotsDB::TCrossBaseList list = CrossBaseList(std::move(items));

  struct TCase {
    const char* Name;
    std::size_t KeepBytes;
    bool KeptAll;
  };
  const std::size_t block = static_cast<std::size_t>(kCrossTrapBlockRecords) * kCrossTrapRecSize;
  const TCase cases[] = {
      {"every block kept", kCrossKeptTrapBytes, true},
      {"none kept", 0, false},
      {"the first block kept, then dropped", block, false},
  };
  std::string first;
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.Name);
    TCrossCompute c(window, bases.Main(), list, 1, false, 2);
    TCrossComputeProbe p{c};
    p.TrapKeepBytes() = t.KeepBytes;
    std::int32_t written = 0;
    bool keptAll = !t.KeptAll;
    c.AfterStage = [&](int Stage) {
      if (Stage == 3) {
        written = p.TrapWritten();
        keptAll = p.TrapKeptAll();
      }
      return true;
    };
    c.Run(bases.Output(), bases.Report());
    EXPECT_FALSE(c.ErrorsFound());
    EXPECT_GT(written, kCrossTrapBlockRecords);
    EXPECT_EQ(keptAll, t.KeptAll);
    const std::string result = ScratchFolder::Get(bases.Output());
    EXPECT_GE(CrossBases::Lines(bases.Output()).size(), 6u);
    if (first.empty()) {
      first = result;
    } else {
      EXPECT_EQ(result, first);
    }
    EXPECT_TRUE(bases.TempFiles().empty());
  }
}

}  // namespace
