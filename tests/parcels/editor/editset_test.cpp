// What a locking request adds to the edit set and which states it gives,
// over one small hand-made group of three parcels in a row and a free point:
//
//   p0 ---c1--- p1 ---c4--- p2 ---c7--- p3        p8 alone at (50, 50)
//    |    A      |    B      |    C      |
//   c0   c10    c3          c6          c9
//    |  (A|A)    |           |           |
//   p4 ---c2--- p5 ---c5--- p6 ---c8--- p7
//
// p0 is at (0, 10), p4 at (0, 0), the points 10 apart. c3 is shared by A and
// B, c6 by B and C; c10 runs from p0 to p5 inside A (the same parcel on
// both sides, state 0); the others have one parcel (the outer boundary).
// D is a discarded parcel (state 4) whose only connection c11 (p3 to p8)
// was removed (state 10). Record numbers: points 10 + index, parcels 100 +
// index.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cadbase/services/lotmodel.h"
#include "foundation/containers/bitarray.h"
#include "foundation/containers/objlist.h"
#include "foundation/containers/sortedlist.h"
#include "foundation/geometry/extent.h"
#include "parcels/editor/editset.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace editset_test {

constexpr std::int32_t kPointCount = 9;
constexpr std::int32_t kLotCount = 4;

struct TConnectionSpec {
  std::int32_t A, B, LotA, LotB;
  std::uint8_t State;
};

// The group of the picture, in fresh lists.
class TRowScene {
 public:
  TRowScene() {
    const double xy[kPointCount][2] = {{0, 10}, {10, 10}, {20, 10}, {30, 10}, {0, 0},
                                       {10, 0}, {20, 0},  {30, 0},  {50, 50}};
    for (std::int32_t i = 0; i < kPointCount; ++i) {
      TPointRecord rec;
      rec.Number = "1-" + std::to_string(i);
      rec.X = xy[i][0];
      rec.Y = xy[i][1];
      Points.Add(std::make_unique<TMPointG>(rec, 10 + i, 0, 0));
    }
    const char* names[kLotCount] = {"A", "B", "C", "D"};
    for (std::int32_t i = 0; i < kLotCount; ++i) {
      auto lot = std::make_unique<TMLot>(names[i], TMLot::kStateLoaded, 0, 0, 0, 0, 1, 0);
      lot->RecNo = 100 + i;
      Lots.Add(std::move(lot));
    }
    Lots.ItemAs<TMLot>(3)->State = 4;
    const std::int32_t no = TMConnection::kNoLot;
    const TConnectionSpec specs[] = {
        {0, 4, 0, no, 1}, {0, 1, 0, no, 1}, {4, 5, 0, no, 1}, {1, 5, 0, 1, 1}, {1, 2, 1, no, 1}, {5, 6, 1, no, 1},
        {2, 6, 1, 2, 1},  {2, 3, 2, no, 1}, {6, 7, 2, no, 1}, {3, 7, 2, no, 1}, {0, 5, 0, 0, 0}, {3, 8, 3, no, 10}};
    for (const TConnectionSpec& s : specs) {
      auto c = std::make_unique<TMConnection>(s.A, s.B, s.LotA, 0);
      c->AddLot(s.LotB);
      c->SetState(s.State);
      Connections.Add(std::move(c));
    }
    // Live connections meeting at each point (c11 is not live).
    Degrees.assign(kPointCount, 0);
    for (std::int32_t i = 0; i < Connections.Count(); ++i) {
      const TMConnection& c = *Connections.ItemAs<TMConnection>(i);
      if (c.State() >= 6 && c.State() != 8) continue;
      ++Degrees[static_cast<std::size_t>(c.PointLo)];
      ++Degrees[static_cast<std::size_t>(c.PointHi)];
    }
  }

  void Mark(bool Apply, const TEditRequest& Request) {
    MarkEditSet(Points, Lots, Connections, Degrees, EditPoints, EditLots, Apply, Request);
  }

  // "1" for a set bit, one character per list entry.
  static std::string Bits(const TBit& Set, std::int32_t Count) {
    std::string text;
    for (std::int32_t i = 0; i < Count; ++i) text += Set.Get(i) != 0 ? '1' : '0';
    return text;
  }
  std::string PointBits() const { return Bits(EditPoints, kPointCount); }
  std::string LotBits() const { return Bits(EditLots, kLotCount); }
  // The states as digits (connections as numbers, blank-separated).
  std::string PointStates() const {
    std::string text;
    for (std::int32_t i = 0; i < Points.Count(); ++i) text += std::to_string(Points.ItemAs<TMPointG>(i)->State);
    return text;
  }
  std::string LotStates() const {
    std::string text;
    for (std::int32_t i = 0; i < Lots.Count(); ++i) text += std::to_string(Lots.ItemAs<TMLot>(i)->State);
    return text;
  }
  std::string ConnectionStates() const {
    std::string text;
    for (std::int32_t i = 0; i < Connections.Count(); ++i) {
      if (i > 0) text += ' ';
      text += std::to_string(Connections.ItemAs<TMConnection>(i)->State());
    }
    return text;
  }
  std::string AllStates() const { return PointStates() + " / " + LotStates() + " / " + ConnectionStates(); }

  TObjList Points;
  TObjList Lots;
  TObjList Connections;
  std::vector<std::uint32_t> Degrees;
  TBit EditPoints{kPointCount};
  TBit EditLots{kLotCount};
};

// One request: point records, parcel records, an extent, or nothing (all
// empty). The record lists are given sorted.
struct TRequestSpec {
  std::vector<std::int32_t> PointRecords;
  std::vector<std::int32_t> LotRecords;
  bool HasExtent = false;
  TExtent Extent{};
};

// The request's lists kept alive for the call.
class TRequestData {
 public:
  explicit TRequestData(const TRequestSpec& Spec) : extent_(Spec.Extent) {
    for (std::int32_t r : Spec.PointRecords) points_.Add(r);
    for (std::int32_t r : Spec.LotRecords) lots_.Add(r);
    if (!Spec.PointRecords.empty()) Request.PointRecords = &points_;
    if (!Spec.LotRecords.empty()) Request.LotRecords = &lots_;
    if (Spec.HasExtent) Request.Extent = &extent_;
  }
  TEditRequest Request;

 private:
  TIntList points_;
  TIntList lots_;
  TExtent extent_;
};

TRequestSpec Everything() { return {}; }
TRequestSpec ByLots(std::vector<std::int32_t> Records) { return {{}, std::move(Records), false, {}}; }
TRequestSpec ByPoints(std::vector<std::int32_t> Records) { return {std::move(Records), {}, false, {}}; }
TRequestSpec ByExtent(double MinX, double MaxX, double MinY, double MaxY) {
  return {{}, {}, true, TExtent{MinX, MaxX, MinY, MaxY}};
}

struct TMarkCase {
  const char* Name;
  // Requests applied first (the edit set as earlier commands left it).
  std::vector<TRequestSpec> Before;
  TRequestSpec Request;
  // Bits p0..p8 and A..D after the request (with or without Apply).
  const char* PointBits;
  const char* LotBits;
  // States after the request with Apply: points p0..p8, parcels A..D,
  // connections c0..c11.
  const char* PointStates;
  const char* LotStates;
  const char* ConnectionStates;
};

const TMarkCase kMarkCases[] = {
    {"everything loaded", {}, Everything(),
     "111111111", "1111", "111111112", "1114", "4 4 4 2 4 4 2 4 4 4 3 10"},
    // The connection A|B takes B in with A; B's connection to C, whose
    // parcel is not in the set, becomes border, and C's own stay ordinary.
    {"parcel A", {}, ByLots({100}),
     "111011100", "1100", "111011100", "1104", "4 4 4 2 4 4 4 1 1 1 3 10"},
    // The border connection B|C becomes edited when C joins; the outer
    // boundary stays border.
    {"parcel C after parcel A", {ByLots({100})}, ByLots({102}),
     "111111110", "1110", "111111110", "1114", "4 4 4 2 4 4 2 4 4 4 3 10"},
    {"parcel B brings both neighbours", {}, ByLots({101}),
     "111111110", "1110", "111111110", "1114", "4 4 4 2 4 4 2 4 4 4 3 10"},
    // Nothing new: the same bits, the same states.
    {"parcel A again", {ByLots({100})}, ByLots({100}),
     "111011100", "1100", "111011100", "1104", "4 4 4 2 4 4 4 1 1 1 3 10"},
    // D's only connection was removed: its record takes nothing in, and it
    // keeps state 4.
    {"discarded parcel", {}, ByLots({103}),
     "000000000", "0000", "000000000", "0004", "1 1 1 1 1 1 1 1 1 1 0 10"},
    {"two parcels, sorted list", {}, ByLots({100, 102}),
     "111111110", "1110", "111111110", "1114", "4 4 4 2 4 4 2 4 4 4 3 10"},
    {"rectangle with only the free point", {}, ByExtent(45, 55, 45, 55),
     "000000001", "0000", "000000002", "0004", "1 1 1 1 1 1 1 1 1 1 0 10"},
    {"rectangle around p1", {}, ByExtent(9, 11, 9, 11),
     "111011100", "1100", "111011100", "1104", "4 4 4 2 4 4 4 1 1 1 3 10"},
    // p3 lies on the rectangle's lower-left corner: bounds belong to it.
    {"rectangle touching p3", {}, ByExtent(30, 40, 10, 20),
     "001100110", "0010", "001100110", "0014", "1 1 1 1 1 1 4 4 4 4 0 10"},
    {"points by record", {}, ByPoints({13, 18}),
     "000100001", "0000", "000100002", "0004", "1 1 1 1 1 1 1 1 1 1 0 10"},
    // A point list is the only request honoured when given.
    {"point list before parcel list", {}, TRequestSpec{{18}, {100}, true, TExtent{0, 100, 0, 100}},
     "000000001", "0000", "000000002", "0004", "1 1 1 1 1 1 1 1 1 1 0 10"},
};

class MarkEditSetTest : public ::testing::TestWithParam<TMarkCase> {
 protected:
  // The scene after the case's earlier requests.
  static std::unique_ptr<TRowScene> Prepared(const TMarkCase& Case) {
    auto scene = std::make_unique<TRowScene>();
    for (const TRequestSpec& before : Case.Before) {
      TRequestData data(before);
      scene->Mark(true, data.Request);
    }
    return scene;
  }
};

TEST_P(MarkEditSetTest, DryRunMarksOnlyTheSets) {
  const TMarkCase& c = GetParam();
  std::unique_ptr<TRowScene> scene = Prepared(c);
  const std::string statesBefore = scene->AllStates();
  TRequestData data(c.Request);
  scene->Mark(false, data.Request);
  EXPECT_EQ(scene->PointBits(), c.PointBits);
  EXPECT_EQ(scene->LotBits(), c.LotBits);
  EXPECT_EQ(scene->AllStates(), statesBefore) << "a dry run changes no state";
}

TEST_P(MarkEditSetTest, ApplyGivesTheStates) {
  const TMarkCase& c = GetParam();
  std::unique_ptr<TRowScene> scene = Prepared(c);
  TRequestData data(c.Request);
  scene->Mark(true, data.Request);
  EXPECT_EQ(scene->PointBits(), c.PointBits);
  EXPECT_EQ(scene->LotBits(), c.LotBits);
  EXPECT_EQ(scene->PointStates(), c.PointStates);
  EXPECT_EQ(scene->LotStates(), c.LotStates);
  EXPECT_EQ(scene->ConnectionStates(), c.ConnectionStates);
  // No spare bit beyond the lists: an item appended later (a new parcel)
  // must not find itself in the set.
  EXPECT_EQ(scene->EditPoints.Get(kPointCount), 0);
  EXPECT_EQ(scene->EditLots.Get(kLotCount), 0);
}

INSTANTIATE_TEST_SUITE_P(Requests, MarkEditSetTest, ::testing::ValuesIn(kMarkCases),
                         [](const ::testing::TestParamInfo<TMarkCase>& Info) {
                           std::string name;
                           for (const char* p = Info.param.Name; *p != '\0'; ++p)
                             name += (std::isalnum(static_cast<unsigned char>(*p)) != 0) ? *p : '_';
                           return name;
                         });

// Sets shorter than the lists (the group loaded more since they were sized)
// grow, and the new bits start cleared.
TEST(MarkEditSetSizes, ShortSetsGrowCleared) {
  TRowScene scene;
  scene.EditPoints = TBit(2);
  scene.EditLots = TBit(1);
  // Bits just beyond the short sizes, left over in their last words.
  scene.EditPoints.Put(2, 1);
  scene.EditLots.Put(1, 1);
  TRequestData data(ByPoints({18}));
  scene.Mark(false, data.Request);
  EXPECT_EQ(scene.EditPoints.BitCount(), kPointCount);
  EXPECT_EQ(scene.EditLots.BitCount(), kLotCount);
  EXPECT_EQ(scene.PointBits(), "000000001");
  EXPECT_EQ(scene.LotBits(), "0000");
}

// The state of a point of the edit set by the connections meeting it,
// counted without wrapping (a point met by 256 connections is not free).
TEST(PointStateFor, ByDegree) {
  const struct {
    std::uint32_t Degree;
    std::uint8_t State;
  } cases[] = {{0, 2}, {1, 2}, {2, 1}, {3, 1}, {256, 1}, {65536, 1}};
  for (const auto& c : cases) EXPECT_EQ(PointStateFor(c.Degree), c.State) << c.Degree;
}

}  // namespace editset_test
