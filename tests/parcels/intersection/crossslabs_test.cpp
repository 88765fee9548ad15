// The cutting stage over the temporary files of a pass: trapezoid chains and
// slab records, block writes, second-base pieces beyond the main range, and
// a failed block write.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/storage/bytes.h"
#include "parcels/intersection/cross_fixture.h"
#include "parcels/intersection/crosscompute.h"
#include "platform/files/codepage.h"
#include "platform/files/faultinject.h"

namespace {

// A comb of Teeth triangular teeth 2 m wide at X 2..12 on a back at X 0..2:
// one trapezoid in the slab of the back and one per tooth above it.
CrossRing SlabsComb(int Teeth) {
  CrossRing ring{{0, 0}, {0, 2.0 * Teeth}, {2, 2.0 * Teeth}};
  for (int k = Teeth - 1; k >= 0; --k) {
    ring.push_back({12, 2.0 * k + 1});
    ring.push_back({2, 2.0 * k});
  }
  return ring;
}

class CrossSlabsTest : public ::testing::Test {
 protected:
  // Runs one pass against Seconds (each one second base) and stops it after
  // the cutting, handing the stage's files to Check first.
  void CutPass(std::vector<std::vector<CrossLot>> Seconds, const std::function<void(TCrossComputeProbe&)>& Check,
               double Marg = 0) {
    std::vector<std::unique_ptr<TLRekBaz>> items;
    for (const auto& lots : Seconds) items.push_back(bases.SecondBase(lots, "Brak", Marg));
    const TLotsDB::TCrossBaseList list = CrossBaseList(std::move(items));
    TCrossCompute c(window, bases.Main(), list, 1, false, 2);
    bool checked = false;
    c.AfterStage = [&](int Stage) {
      if (Stage != 2) return true;
      TCrossComputeProbe p{c};
      Check(p);
      checked = true;
      return false;
    };
    c.Run(bases.Output(), bases.Report());
    EXPECT_TRUE(checked);
  }

  // Writes the main parcels under one write hold (no flush per point).
  void Mains(const std::vector<CrossLot>& Lots) {
    bases.Base().LockFiles(true);
    for (const CrossLot& lot : Lots) bases.MainLot(lot.Number, lot.Ring);
    EXPECT_TRUE(bases.Base().UnlockFiles(true));
  }

  CrossBases bases;
  FakeCrossProgress window;
};

TEST_F(CrossSlabsTest, ChainsRunOnAcrossTheBlocksAndSlabRecordsHoldTheFirstTrapezoidsLines) {
  // 2100 teeth and the back: 2101 trapezoids, more than one block of 2031.
  const int teeth = 2100;
  Mains({{"1", SlabsComb(teeth)}});
  CutPass({{{"A", CrossRect(100, 100, 110, 110)}}}, [&](TCrossComputeProbe& p) {
    ASSERT_EQ(p.TrapWritten(), teeth + 1);
    EXPECT_EQ(p.TrapBuffered(), 0);
    EXPECT_EQ(p.TrapFile()->Count(), teeth + 1);
    std::set<std::int32_t> seen;
    double area = 0;
    std::string key;
    std::int32_t node = 0;
    std::vector<double> values;
    for (bool more = p.NodeIndex()->First(key, node); more; more = p.NodeIndex()->Next(key, node)) {
      const double x = CrossNodeValue(key, p.Decimals());
      values.push_back(x);
      const TCrossNode& entry = p.Nodes().at(static_cast<std::size_t>(node));
      if (x == 0) {
        EXPECT_EQ(entry.First, -1) << "the lowest node ends no slab";
      }
      if (entry.First == -1) continue;
      std::uint8_t slab[kCrossSlabRecSize];
      ASSERT_TRUE(p.SlabFile()->Read(node, slab));
      EXPECT_EQ(GetF64(slab + 8), x);
      EXPECT_EQ(GetF64(slab), x == 12 ? 2 : 0) << x;
      // The chain: newest first, every record once.
      std::size_t inSlab = 0;
      for (std::int32_t t = entry.First; t != -1;) {
        TCrossTrap trap;
        ASSERT_TRUE(p.ReadTrapezoid(t, trap)) << t;
        EXPECT_TRUE(seen.insert(t).second) << t;
        EXPECT_LT(trap.Next, t);
        EXPECT_EQ(trap.Base, 1);
        area += 0.5 * ((trap.S3 - trap.S0) + (trap.S2 - trap.S1)) * (x - GetF64(slab));
        ++inSlab;
        t = trap.Next;
      }
      EXPECT_EQ(inSlab, x == 12 ? static_cast<std::size_t>(teeth) : 1u) << x;
    }
    // The second base's rectangle lies beyond the pass: no nodes of it.
    EXPECT_EQ(values, (std::vector<double>{0, 2, 12}));
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(teeth + 1));
    EXPECT_NEAR(area, 14.0 * teeth, 1e-3);
  });
}

TEST_F(CrossSlabsTest, SecondBasePiecesBeyondTheMainPiecesAreNotWritten) {
  Mains({{"1", CrossRect(0, 0, 10, 10)}, {"2", CrossRect(20, 20, 30, 30)}});
  // East of parcel 1 within a metre and beyond a metre of it, and over
  // parcel 2 up to north of the pass's X extent: by slab (upper line), only
  // the pieces beside the main pieces are written.
  CutPass({{{"near", CrossRect(0, 10.5, 10, 20)}, {"far", CrossRect(0, 11.5, 10, 20)},
            {"north", CrossRect(25, 20, 40, 30)}}},
          [&](TCrossComputeProbe& p) {
            std::multiset<std::string> second;
            std::string key;
            std::int32_t node = 0;
            for (bool more = p.NodeIndex()->First(key, node); more; more = p.NodeIndex()->Next(key, node)) {
              const double x = CrossNodeValue(key, p.Decimals());
              for (std::int32_t t = p.Nodes().at(static_cast<std::size_t>(node)).First; t != -1;) {
                TCrossTrap trap;
                ASSERT_TRUE(p.ReadTrapezoid(t, trap));
                if (trap.Base == 2)
                  second.insert(p.Poly(static_cast<std::int32_t>(trap.Poly)).Name + " " + std::to_string(static_cast<int>(x)));
                t = trap.Next;
              }
            }
            EXPECT_EQ(second, (std::multiset<std::string>{"near 10", "north 30"}));
          },
          100);
}

TEST_F(CrossSlabsTest, AFailedTrapezoidBlockWriteStopsTheRun) {
  Mains({{"1", SlabsComb(2100)}});
  std::vector<std::unique_ptr<TLRekBaz>> items;
  items.push_back(bases.SecondBase({{"A", CrossRect(0, 0, 12, 5000)}}));
  const TLotsDB::TCrossBaseList list = CrossBaseList(std::move(items));
  {
    TCrossCompute c(window, bases.Main(), list, 1, false, 2);
    platform::FaultScope fault({platform::FaultOp::Write, 1, true, "prz6"});
    c.Run(bases.Output(), bases.Report());
    EXPECT_TRUE(platform::FaultStruck());
    EXPECT_TRUE(c.ErrorsFound());
  }
  EXPECT_EQ(CrossBases::Lines(bases.Report()), std::vector<std::string>{platform::Utf8ToCp1250(kCrossDiskError)});
  EXPECT_TRUE(CrossBases::Lines(bases.Output()).empty());
  EXPECT_TRUE(bases.TempFiles().empty());
}

// The slab records are written once the cutting ends; a failed write of
// them stops the run with the disk error before the overlay.
TEST_F(CrossSlabsTest, AFailedWriteOfTheSlabRecordsStopsTheRun) {
  // A strip with a zigzag side whose 5000 corners lie each on its own X:
  // more slab records than the file's buffer holds, so the first 4096
  // placeholders reach the disk during the reading (its first write) and
  // the slab lines go over them (its second).
  CrossRing ring{{4999, 0}, {0, 0}};
  for (int k = 0; k < 5000; ++k) ring.push_back({static_cast<double>(k), 1 + 0.5 * (k % 2)});
  Mains({{"1", ring}});
  std::vector<std::unique_ptr<TLRekBaz>> items;
  items.push_back(bases.SecondBase({{"A", CrossRect(0, 0, 5000, 2)}}));
  const TLotsDB::TCrossBaseList list = CrossBaseList(std::move(items));
  std::vector<int> stages;
  {
    TCrossCompute c(window, bases.Main(), list, 1, false, 2);
    c.AfterStage = [&](int Stage) {
      stages.push_back(Stage);
      return true;
    };
    platform::FaultScope fault({platform::FaultOp::Write, 2, true, "prz5"});
    c.Run(bases.Output(), bases.Report());
    EXPECT_TRUE(platform::FaultStruck());
    EXPECT_TRUE(c.ErrorsFound());
  }
  // The reading ended, the cutting did not.
  EXPECT_EQ(stages, std::vector<int>{1});
  EXPECT_EQ(CrossBases::Lines(bases.Report()), std::vector<std::string>{platform::Utf8ToCp1250(kCrossDiskError)});
  EXPECT_TRUE(CrossBases::Lines(bases.Output()).empty());
  EXPECT_TRUE(bases.TempFiles().empty());
}

}  // namespace
