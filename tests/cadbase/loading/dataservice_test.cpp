/*
 * Drives a TDataBaseService against a small base on disk and checks what ends up in the loaded
 * model, the choice lists, the lookup tables and the error code. Most tests build a scene, which
 * writes nine points and three adjoining parcels before the service sizes its tables, then call
 * LoadLot or LoadPoint and compare numbers. A load fills the lists of the model, while the tables
 * map record numbers to list positions. Because the tables are sized from the record counts,
 * records written later either need a new start or are met as a base change, and several tests
 * rely on that difference. The remaining tests cover the connection table, changes by a second
 * client, updates of loaded points, mode switches and resets that fail.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cadbase/files/basefiles.h"
#include "cadbase/loading/dataservice.h"
#include "cadbase/loading/fake_group.h"
#include "cadbase/services/pointsservice.h"
#include "cadbase/small_base.h"
#include "common/scratch_folder.h"
#include "foundation/threads/cancel.h"
#include "platform/gui/app/application.h"

namespace dataservice_tests {

using Texts = std::vector<std::string>;

// The record a point number has in Punkty.idx, or -1.
std::int32_t PointRecordOf(TDataBase& Base, const std::string& Number) {
  // The number is brought into the base's own number format first, because the search is made by
  // the formatted key. A number that does not fit is reported with EXPECT, since ASSERT cannot be
  // used in a function that returns a value.
  std::string key;
  EXPECT_TRUE(FormatNumberFieldEx(Number, Base.PointFormat, key)) << Number;
  TPointsService points(Base);
  return points.FindPoint(key);
}

// A small base and a loading service over a fake group:
//
//   1-4 --- 1-3 --- 1-6 --- 1-8
//    | 2-1   |  2-2  |  2-3  |        1-9 alone at (50, 50)
//   1-1 --- 1-2 --- 1-5 --- 1-7
//
// 2-1 and 2-2 share the segment 1-2 / 1-3, 2-2 and 2-3 the segment 1-5 /
// 1-6. Records by number in P and L.
struct TScene {
  // The order matters. Points are written before parcels because Ring looks their records up in P,
  // and the service makes its tables only after the base is filled, so the nine points and three
  // parcels are inside the counts. With the header each file then holds one record more: 10 for
  // points and 4 for parcels. Client number 7 is this workstation; the tests that open the base a
  // second time use 8.
  explicit TScene(std::int32_t Mode = kModeLayer) {
    platform::EnsureApplication();
    Base = MakeSmallBase(Dir.Path(), 7);
    EXPECT_EQ(Base->Error, 0);
    const struct {
      const char* Number;
      double X, Y;
    } points[] = {{"1-1", 0, 0},   {"1-2", 10, 0},  {"1-3", 10, 10}, {"1-4", 0, 10}, {"1-5", 20, 0},
                  {"1-6", 20, 10}, {"1-7", 30, 0},  {"1-8", 30, 10}, {"1-9", 50, 50}};
    for (const auto& p : points) P[p.Number] = PutSmallPoint(*Base, p.Number, p.X, p.Y);
    L["2-1"] = PutSmallLot(*Base, "2-1", Ring({"1-1", "1-2", "1-3", "1-4", "1-1"}));
    L["2-2"] = PutSmallLot(*Base, "2-2", Ring({"1-2", "1-5", "1-6", "1-3", "1-2"}));
    L["2-3"] = PutSmallLot(*Base, "2-3", Ring({"1-5", "1-7", "1-8", "1-6", "1-5"}));
    Service = std::make_unique<TDataBaseService>(*Base, Model.Colours, Model.ColorIndexes, Model.Group);
    Service->Attach(Model.Lots, Model.Points, Model.Connections, Model.LotRecords, Model.PointRecords,
                    Mode);
    Service->PrepareTables();
    Service->ResetChoice();
  }

  // Turns point numbers into record numbers. Nothing closes the ring here, so a caller who wants a
  // valid one repeats the first number at the end, and a test for an open ring leaves it out. An
  // unknown number throws from P.at.
  std::vector<std::uint32_t> Ring(const Texts& Numbers) {
    std::vector<std::uint32_t> ring;
    for (const std::string& n : Numbers) ring.push_back(static_cast<std::uint32_t>(P.at(n)));
    return ring;
  }

  // A parcel record and its ring written as they stand, without key or
  // links: for damaged and archived parcels.
  std::int32_t PutRawLot(const std::string& Number, const std::vector<std::uint32_t>& Ring,
                         std::uint8_t Archive = RecordActive) {
    TLotRecord lot;
    lot.Number = Number;
    lot.Archive = Archive;
    lot.RingCount = static_cast<std::uint16_t>(Ring.size());
    std::int32_t recNo = 0;
    Base->LockFiles(true);
    // The ring goes first because AppendRing fills in RingOffset, which must be in the record
    // before AddLotRecord stores it. Both writes sit inside one write lock.
    EXPECT_TRUE(AppendRing(Base->RingFile, Ring, lot.RingOffset));
    EXPECT_TRUE(AddLotRecord(Base->Lots, lot, recNo));
    EXPECT_TRUE(Base->UnlockFiles(true));
    L[Number] = recNo;
    return recNo;
  }

  // A point record with the given inline links (at most four), or with a
  // chain: LinkCount above 4 and Head its first node.
  std::int32_t PutRawPoint(const std::string& Number, const std::vector<std::uint32_t>& Links,
                           std::uint16_t ChainCount = 0, std::uint32_t Head = 0) {
    TPointRecord point;
    point.Number = Number;
    point.X = 100;
    point.Y = 100;
    // A count above four changes the meaning of Links[0]: it is then the first node of the chain
    // and no longer a parcel record. Passing a chain count therefore makes the Links argument
    // irrelevant.
    if (ChainCount > 0) {
      point.LinkCount = ChainCount;
      point.Links[0] = Head;
    } else {
      point.LinkCount = static_cast<std::uint16_t>(Links.size());
      for (std::size_t i = 0; i < Links.size(); ++i) point.Links[i] = Links[i];
    }
    std::int32_t recNo = 0;
    Base->LockFiles(true);
    EXPECT_TRUE(AddPointRecord(Base->Points, point, recNo));
    EXPECT_TRUE(Base->UnlockFiles(true));
    P[Number] = recNo;
    return recNo;
  }

  // The tables and the choice made anew at the base's present counts, as
  // before a load (records written since are inside them).
  void StartOver() { Service->ResetChoice(); }

  // The scene's loaders take numbers and look the records up in L and P. A record that a test did
  // not enter there, such as one written by another client, has to be passed to the service
  // directly by record number.
  void LoadLot(const std::string& Number, std::int32_t Depth) { Service->LoadLot(L.at(Number), Depth); }
  void LoadPoint(const std::string& Number, std::int32_t Depth) {
    Service->LoadPoint(P.at(Number), Depth);
  }

  // The loaded (layer mode) or chosen parcels' numbers in list order.
  Texts LotNumbers() {
    Texts out;
    // Layer mode keeps loaded objects, so the numbers come from them. The choice modes keep record
    // numbers only, so the numbers are read back from the base. In point choice this list is
    // expected to be empty.
    if (Service->Mode == kModeLayer) {
      for (std::int32_t i = 0; i < Model.Lots.Count(); ++i) out.push_back(Model.Lots.ItemAs<TMLot>(i)->Number);
      return out;
    }
    return LotRecordNumbers(*Base, Model.LotRecords);
  }
  // The loaded or chosen points' numbers, sorted.
  Texts PointNumbers() {
    Texts out;
    if (Service->Mode == kModeLayer) {
      for (std::int32_t i = 0; i < Model.Points.Count(); ++i) out.push_back(Model.Points.ItemAs<TMPointG>(i)->Number);
    } else {
      out = PointRecordNumbers(*Base, Model.PointRecords);
    }
    // Sorted as text, so that expectations do not depend on the order of loading: "1-4" comes
    // before "1-40", and that before "1-5".
    std::sort(out.begin(), out.end());
    return out;
  }
  // The returned point still belongs to the model's list. Fetch it again after a load or an
  // update, because the service may put another object in its place. The result is null when no
  // loaded point has the number.
  TMPointG* LoadedPoint(const std::string& Number) {
    for (std::int32_t i = 0; i < Model.Points.Count(); ++i)
      if (Model.Points.ItemAs<TMPointG>(i)->Number == Number) return Model.Points.ItemAs<TMPointG>(i);
    return nullptr;
  }
  // The position is the index in Model.Points, and -1 stands for a point record that is not
  // loaded. Connections are looked up by these positions and not by record numbers.
  std::int32_t PointPosition(const std::string& Number) { return Service->PointMap->Get(P.at(Number)); }
  // The connection between two loaded points, by their numbers.
  TMConnection* Connection(const std::string& A, const std::string& B) {
    std::int32_t slot = -1;
    return Service->FindConnection(PointPosition(A), PointPosition(B), slot);
  }

  // The order of the members is also the order of teardown, reversed: the service goes first, then
  // the filter, the model and the base it works on, and the scratch folder last, when the base
  // that has files in it is gone.
  ScratchFolder Dir;
  std::unique_ptr<TDataBase> Base;
  std::map<std::string, std::int32_t> P;
  std::map<std::string, std::int32_t> L;
  TLoadedModel Model;
  TFakeFilter Filter;
  std::unique_ptr<TDataBaseService> Service;
};

// The expected point sets, already sorted as PointNumbers returns them. Each name of a ring
// appears once although the ring itself repeats its first point at the end.
const Texts kRing21 = {"1-1", "1-2", "1-3", "1-4"};
const Texts kRings2122 = {"1-1", "1-2", "1-3", "1-4", "1-5", "1-6"};
const Texts kAllGrid = {"1-1", "1-2", "1-3", "1-4", "1-5", "1-6", "1-7", "1-8"};

// --- The edge cases of loading, one scene each -------------------------------------

struct TLoadCase {
  // Each case gets a scene of its own in the given mode. Run does the loading; then the error
  // code, both number lists and the last message are compared, and Check, when present, looks at
  // details. Since a failed load keeps what it had added before the error, Lots and Points are
  // filled in for error cases too.
  const char* Name;
  std::int32_t Mode;
  std::function<void(TScene&)> Run;
  std::int32_t Error;
  Texts Lots;    // loaded, or chosen in parcel choice, in list order
  Texts Points;  // loaded, or chosen in point choice, sorted
  std::string LastMessage;
  std::function<void(TScene&)> Check;  // more, or empty
};

TEST(DataBaseServiceLoading, EdgeCases) {
  const std::vector<TLoadCase> cases = {
      {"a parcel loaded twice is one parcel", kModeLayer,
       [](TScene& s) {
         s.LoadLot("2-1", 1);
         s.LoadLot("2-1", 1);
         s.LoadLot("2-1", 2);
       },
       0, {"2-1", "2-2"}, kRings2122, "",
       [](TScene& s) {
         // LoadLot(2-1, 2) a second time walks the ring again without
         // adding a segment of 2-1 twice.
         EXPECT_EQ(s.Model.Connections.Count(), 7);
         EXPECT_EQ(s.Connection("1-1", "1-2")->Users(), 1);
         EXPECT_EQ(s.Model.LotRecords.Count(), 2);
       }},
      {"two parcels share one connection", kModeLayer,
       [](TScene& s) {
         s.LoadLot("2-1", 1);
         s.LoadLot("2-2", 1);
       },
       0, {"2-1", "2-2"}, kRings2122, "",
       [](TScene& s) {
         EXPECT_EQ(s.Model.Connections.Count(), 7);
         // Asked for with the ends swapped on purpose: 2-1 runs from 1-2 to 1-3 and 2-2 from 1-3
         // to 1-2, and both must find the same connection. LotA and LotB hold positions in
         // Model.Lots, 0 for 2-1 and 1 for 2-2, in the order in which the parcels used it.
         TMConnection* shared = s.Connection("1-3", "1-2");
         ASSERT_NE(shared, nullptr);
         EXPECT_EQ(shared->Users(), 2);
         EXPECT_EQ(shared->LotA, 0);
         EXPECT_EQ(shared->LotB, 1);
         EXPECT_EQ(shared->State(), TMConnection::kStateNew);
         EXPECT_EQ(shared->Colour, s.Model.ColorIndexes[0]);
         EXPECT_EQ(s.Connection("1-4", "1-1")->Users(), 1);
         EXPECT_EQ(s.Model.Lots.ItemAs<TMLot>(1)->Colour, s.Model.ColorIndexes[3]);
         const TMPointG* point = s.LoadedPoint("1-5");
         EXPECT_EQ(point->PointColour, s.Model.ColorIndexes[1]);
         EXPECT_EQ(point->NumberColour, s.Model.ColorIndexes[2]);
       }},
      {"an open ring: 10007 with the number, the parcel stays", kModeLayer,
       [](TScene& s) {
         // Four different points and no return to 1-1, so the ring is not closed. The parcel is
         // already in the list when this is found, but no point has been added yet.
         s.PutRawLot("2-7", s.Ring({"1-1", "1-2", "1-3", "1-4"}));
         // The parcel was written after the scene made its tables. Without a new start the load
         // would be taken as a base change and would end quietly with error 0, so the ring would
         // not be examined at all.
         s.StartOver();
         s.LoadLot("2-7", 1);
         s.LoadLot("2-1", 1);  // nothing after an error
       },
       kLoadErrRing, {"2-7"}, {}, "2-7", {}},
      {"a ring entry one past the last point record: 10007", kModeLayer,
       [](TScene& s) {
         // With 10 records in the file the valid numbers end at 9, so 10 is the first one outside.
         // The ring is closed, and the load gets as far as 1-1 and 1-2 with the one segment
         // between them before it stops at the third entry.
         const auto past = static_cast<std::uint32_t>(FileLen(s.Base->Points));
         s.PutRawLot("2-8", {std::uint32_t(s.P["1-1"]), std::uint32_t(s.P["1-2"]), past,
                             std::uint32_t(s.P["1-1"])});
         s.StartOver();
         s.LoadLot("2-8", 1);
       },
       kLoadErrRing, {"2-8"}, {"1-1", "1-2"}, "2-8",
       [](TScene& s) {
         EXPECT_EQ(s.Model.Connections.Count(), 1);
         // The map must keep its length: the bad entry may not make it grow to take record 10.
         EXPECT_EQ(s.Service->PointMap->Count(), FileLen(s.Base->Points));
       }},
      {"a ring entry 0: 10007", kModeLayer,
       [](TScene& s) {
         // The first and last entries agree, so the ring counts as closed and it is the entry 0
         // itself that is refused. Record 0 is the header and no point, and as it comes first
         // nothing is loaded before the error.
         s.PutRawLot("2-8", {0, std::uint32_t(s.P["1-2"]), std::uint32_t(s.P["1-3"]), 0});
         s.StartOver();
         s.LoadLot("2-8", 1);
       },
       kLoadErrRing, {"2-8"}, {}, "2-8", {}},
      {"a ring running past Polaczen.dat: 10007", kModeLayer,
       [](TScene& s) {
         TLotRecord lot;
         lot.Number = "2-8";
         // No ring is written for this parcel. The offset lies close to the top of the 32-bit
         // range, far behind the end of a small file, so reading the five entries has to fail.
         lot.RingOffset = 0xFFFFFF00u;
         lot.RingCount = 5;
         std::int32_t recNo = 0;
         s.Base->LockFiles(true);
         EXPECT_TRUE(AddLotRecord(s.Base->Lots, lot, recNo));
         EXPECT_TRUE(s.Base->UnlockFiles(true));
         s.StartOver();
         // Called by record number because this parcel was added without PutRawLot and has no
         // entry in L.
         s.Service->LoadLot(recNo, 1);
       },
       kLoadErrRing, {"2-8"}, {}, "2-8", {}},
      {"a link to an archived parcel, current state: 10008", kModeLayer,
       [](TScene& s) {
         const std::int32_t lot = s.PutRawLot("2-9", s.Ring({"1-1", "1-2", "1-3", "1-1"}), RecordArchived);
         // The point is added to the model before its links are followed, so it remains loaded
         // when the archived parcel behind the link ends the load. Unlike the ring errors, this
         // one leaves the last message empty.
         s.PutRawPoint("1-30", {std::uint32_t(lot)});
         s.StartOver();
         s.LoadPoint("1-30", 1);
       },
       kLoadErrRecord, {}, {"1-30"}, "", {}},
      {"a ring naming an archived point, current state: 10008 at that point", kModeLayer,
       [](TScene& s) {
         TPointRecord old;
         old.Number = "1-33";
         old.Archive = RecordArchived;
         std::int32_t recNo = 0;
         s.Base->LockFiles(true);
         EXPECT_TRUE(AddPointRecord(s.Base->Points, old, recNo));
         EXPECT_TRUE(s.Base->UnlockFiles(true));
         s.P["1-33"] = recNo;
         // The archived point stands second in the ring, so 1-1 is loaded before the error and 1-2
         // after it is not. That is why the expected list holds 1-1 alone.
         s.PutRawLot("2-12", s.Ring({"1-1", "1-33", "1-2", "1-1"}));
         s.StartOver();
         s.LoadLot("2-12", 1);
       },
       kLoadErrRecord, {"2-12"}, {"1-1"}, "", {}},
      {"a link to an archived parcel at a past date loads it", kModeLayer,
       [](TScene& s) {
         const std::int32_t lot = s.PutRawLot("2-9", s.Ring({"1-1", "1-2", "1-3", "1-1"}), RecordArchived);
         s.PutRawPoint("1-30", {std::uint32_t(lot)});
         s.StartOver();
         // The records are the same as in the case for the current state above. Only this date
         // differs, and it turns error 10008 into a normal load of the archived parcel.
         s.Service->ArchiveDate = 1;
         s.LoadPoint("1-30", 1);
       },
       0, {"2-9"}, {"1-1", "1-2", "1-3", "1-30"}, "", {}},
      {"a link beyond Dzialki.dat: 10008, no table touched", kModeLayer,
       [](TScene& s) {
         // Dzialki.dat has 4 records here, numbered 0 to 3, so a link of 4 is the first one
         // outside and would also be the first index past the LoadedLots table. The check
         // afterwards makes sure that no entry was marked on the way to the error.
         s.PutRawPoint("1-31", {std::uint32_t(FileLen(s.Base->Lots))});
         s.StartOver();
         s.LoadPoint("1-31", 1);
       },
       kLoadErrRecord, {}, {"1-31"}, "",
       [](TScene& s) {
         EXPECT_EQ(s.Model.LotRecords.Count(), 0);
         for (std::int32_t r = 0; r < s.Service->LoadedLots->Count(); ++r) EXPECT_EQ(s.Service->LoadedLots->Get(r), 0) << r;
       }},
      {"a link 0: 10008", kModeLayer,
       [](TScene& s) {
         s.PutRawPoint("1-31", {0});
         s.StartOver();
         s.LoadPoint("1-31", 1);
       },
       kLoadErrRecord, {}, {"1-31"}, "", {}},
      {"a parcel number far beyond the file in parcel choice: 10008", kModeLotChoice,
       [](TScene& s) {
         // The limit must be checked before the choice table is read, since 4 is already one past
         // its last entry. The second call arrives when the error is set and must leave it as it
         // is.
         s.Service->LoadLot(FileLen(s.Base->Lots), 1);
         s.Service->LoadLot(1 << 30, 2);
       },
       kLoadErrRecord, {}, {},
       "",
       [](TScene& s) {
         for (std::int32_t r = 0; r < s.Service->ChosenLots->Count(); ++r) EXPECT_EQ(s.Service->ChosenLots->Get(r), 0) << r;
       }},
      {"a point number beyond Punkty.dat: 10008", kModePointChoice,
       [](TScene& s) { s.Service->LoadPoint(FileLen(s.Base->Points), 0); }, kLoadErrRecord, {}, {}, "",
       {}},
      {"a parcel appended after the tables were made: the base change is noticed", kModeLayer,
       [](TScene& s) {
         s.LoadLot("2-1", 1);
         // Written without a new start, so the parcel is outside the counts the tables were made
         // for. From then on no parcel is added, not even 2-2, which was there from the beginning,
         // and this is not an error: the code stays 0 and 2-1 stays loaded.
         s.PutRawLot("2-11", s.Ring({"1-5", "1-7", "1-8", "1-5"}));
         s.LoadLot("2-11", 1);
         s.LoadLot("2-2", 1);
       },
       0, {"2-1"}, kRing21, "",
       [](TScene& s) {
         EXPECT_TRUE(s.Service->BaseChanged);
         EXPECT_EQ(s.Service->PointNames.Count(), 4);
       }},
      {"a point appended after the map was made: the map follows", kModeLayer,
       [](TScene& s) {
         s.PutRawPoint("1-32", {});
         // A changed base stops parcels but not isolated points. The point's record is past the
         // old end of the map, so the map has to be as long as the file before the position can be
         // entered.
         s.LoadPoint("1-32", 0);
       },
       0, {}, {"1-32"}, "",
       [](TScene& s) {
         EXPECT_TRUE(s.Service->BaseChanged);
         EXPECT_EQ(s.Service->PointMap->Count(), FileLen(s.Base->Points));
         EXPECT_EQ(s.PointPosition("1-32"), 0);
       }},
      {"a point filter passes boundary points and stops an isolated one", kModeLayer,
       [](TScene& s) {
         s.Filter.Refused = {"1-1", "1-9"};
         s.Service->PointFilter = &s.Filter;
         s.LoadLot("2-1", 1);
         s.LoadPoint("1-9", 0);
         // Only the isolated point is asked about.
         EXPECT_EQ(s.Filter.Asked, Texts{"1-9"});
       },
       0, {"2-1"}, kRing21, "", {}},
      {"a point filter in point choice asks about every point", kModePointChoice,
       [](TScene& s) {
         s.Filter.Refused = {"1-1"};
         s.Service->PointFilter = &s.Filter;
         // Depth 2 is needed because in point choice a parcel loaded at depth 1 chooses no points.
         // Here the ring's points are chosen in their own right and not as part of a parcel, so
         // the filter can drop 1-1.
         s.LoadLot("2-1", 2);
       },
       0, {}, {"1-2", "1-3", "1-4"}, "", {}},
      {"a parcel filter stops a neighbour", kModeLayer,
       [](TScene& s) {
         s.Filter.Refused = {"2-2"};
         s.Service->LotFilter = &s.Filter;
         // Depth 2 would bring in 2-2 over the shared points. The refusal also keeps out 1-5 and
         // 1-6, which only 2-2 would have added.
         s.LoadLot("2-1", 2);
       },
       0, {"2-1"}, kRing21, "", {}},
      {"a segment used twice by one parcel ends in state 0", kModeLayer,
       [](TScene& s) {
         // The ring goes out to 1-3 and back the same way. Its four steps cover two segments, each
         // walked once in either direction, so there are two connections with two uses each, both
         // by the same parcel.
         s.PutRawLot("2-10", s.Ring({"1-1", "1-2", "1-3", "1-2", "1-1"}));
         s.StartOver();
         s.LoadLot("2-10", 1);
       },
       0, {"2-10"}, {"1-1", "1-2", "1-3"}, "",
       [](TScene& s) {
         EXPECT_EQ(s.Model.Connections.Count(), 2);
         for (const auto& [a, b] : {std::pair{"1-1", "1-2"}, std::pair{"1-2", "1-3"}}) {
           TMConnection* c = s.Connection(a, b);
           ASSERT_NE(c, nullptr) << a << " " << b;
           EXPECT_EQ(c->State(), TMConnection::kStateSameLot);
           EXPECT_EQ(c->Users(), 2);
         }
       }},
      {"a point of five parcels follows its chain", kModeLayer,
       [](TScene& s) {
         // Five triangles around the point 1-40, linked through a chain
         // (newest first).
         std::vector<std::uint32_t> lots;
         // The records refer to each other in a circle: the parcels need the point's record number
         // and the point needs the chain of parcels. So the point is written without links, then
         // the parcels, then the chain, and the point is rewritten last.
         const std::int32_t centre = s.PutRawPoint("1-40", {});  // links written below
         for (int i = 0; i < 5; ++i)
           lots.push_back(static_cast<std::uint32_t>(
               s.PutRawLot("3-" + std::to_string(i + 1),
                           {std::uint32_t(centre), std::uint32_t(s.P["1-" + std::to_string(i + 1)]),
                            std::uint32_t(s.P["1-" + std::to_string(i + 2)]), std::uint32_t(centre)})));
         // Each new node points at the one before it. The node of 3-1 is written first and ends
         // the chain, the node of 3-5 last and becomes the head, so following the chain from the
         // head loads 3-5 first and 3-1 last.
         std::uint32_t next = LinkChainEnd;
         s.Base->LockFiles(true);
         for (std::uint32_t lot : lots) {
           std::uint32_t at = 0;
           EXPECT_TRUE(AppendLinkNode(s.Base->LinkFile, TLinkNode{lot, next}, at));
           next = at;
         }
         TPointRecord point;
         EXPECT_TRUE(ReadPointRecord(s.Base->Points, centre, point));
         // Five is one more than fits inline, so Links[0] is read as the head of the chain.
         point.LinkCount = 5;
         point.Links[0] = next;
         EXPECT_TRUE(WritePointRecord(s.Base->Points, centre, point));
         EXPECT_TRUE(s.Base->UnlockFiles(true));
         s.StartOver();
         s.LoadPoint("1-40", 1);
       },
       0, {"3-5", "3-4", "3-3", "3-2", "3-1"}, {"1-1", "1-2", "1-3", "1-4", "1-40", "1-5", "1-6"}, "",
       {}},
      {"a chain beyond PunktDz.dat: 10002", kModeLayer,
       [](TScene& s) {
         // The count of 5 makes the load follow a chain, and the head of 1 << 20 lies far outside
         // the link file. The node cannot be read, which is reported as a disk error and not as a
         // bad record.
         s.PutRawPoint("1-41", {}, 5, 1u << 20);
         s.StartOver();
         s.LoadPoint("1-41", 1);
       },
       kLoadErrDisk, {}, {"1-41"}, "", {}},
  };
  for (const TLoadCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TScene s(c.Mode);
    c.Run(s);
    EXPECT_EQ(s.Service->ErrorCode, c.Error);
    EXPECT_EQ(s.LotNumbers(), c.Lots);
    EXPECT_EQ(s.PointNumbers(), c.Points);
    EXPECT_EQ(s.Service->LastMessage, c.LastMessage);
    if (c.Check) c.Check(s);
  }
}

// --- Depths -----------------------------------------------------------------------------

TEST(DataBaseServiceLoading, Depths) {
  struct TDepthCase {
    std::int32_t Mode;
    bool Lot;
    const char* Number;
    std::int32_t Depth;
    Texts Lots;
    Texts Points;
  };
  // For a parcel, depth 1 takes the parcel alone, and each further step adds the parcels that
  // share points with those already reached: 2-1, then 2-2 over 1-2 and 1-3, then 2-3 over 1-5 and
  // 1-6. For a point, depth 0 takes the point alone and depth 1 its parcels, so 1-2 gives two
  // parcels at once. In point choice a parcel's ring is chosen one step later, from depth 2.
  const std::vector<TDepthCase> cases = {
      {kModeLayer, true, "2-1", 0, {}, {}},
      {kModeLayer, true, "2-1", 1, {"2-1"}, kRing21},
      {kModeLayer, true, "2-1", 2, {"2-1", "2-2"}, kRings2122},
      {kModeLayer, true, "2-1", 3, {"2-1", "2-2", "2-3"}, kAllGrid},
      {kModeLayer, false, "1-1", 0, {}, {"1-1"}},
      {kModeLayer, false, "1-1", 1, {"2-1"}, kRing21},
      {kModeLayer, false, "1-1", 2, {"2-1", "2-2"}, kRings2122},
      {kModeLayer, false, "1-2", 1, {"2-1", "2-2"}, kRings2122},
      {kModeLayer, false, "1-9", 1, {}, {"1-9"}},
      {kModeLotChoice, true, "2-1", 1, {"2-1"}, {}},
      {kModeLotChoice, true, "2-1", 2, {"2-1", "2-2"}, {}},
      {kModeLotChoice, false, "1-1", 0, {}, {}},
      {kModeLotChoice, false, "1-1", 1, {"2-1"}, {}},
      {kModeLotChoice, false, "1-1", 2, {"2-1", "2-2"}, {}},
      {kModePointChoice, false, "1-1", 0, {}, {"1-1"}},
      {kModePointChoice, false, "1-1", 1, {}, {"1-1"}},
      {kModePointChoice, true, "2-1", 1, {}, {}},
      {kModePointChoice, true, "2-1", 2, {}, kRing21},
      {kModePointChoice, true, "2-1", 3, {}, kRings2122},
  };
  for (const TDepthCase& c : cases) {
    SCOPED_TRACE(std::string("mode ") + std::to_string(c.Mode) + (c.Lot ? " LoadLot " : " LoadPoint ") +
                 c.Number + " " + std::to_string(c.Depth));
    TScene s(c.Mode);
    if (c.Lot) {
      s.LoadLot(c.Number, c.Depth);
    } else {
      s.LoadPoint(c.Number, c.Depth);
    }
    EXPECT_EQ(s.Service->ErrorCode, 0);
    EXPECT_EQ(s.LotNumbers(), c.Lots);
    EXPECT_EQ(s.PointNumbers(), c.Points);
    // A choice mode counts only its own kind and returns 0 for the other. In layer mode both
    // counts follow what is loaded.
    EXPECT_EQ(s.Service->ChosenLotCount(), static_cast<std::int32_t>(c.Mode == kModePointChoice ? 0 : c.Lots.size()));
    EXPECT_EQ(s.Service->ChosenPointCount(),
              static_cast<std::int32_t>(c.Mode == kModeLotChoice ? 0 : c.Points.size()));
  }
}

// --- The connection table ---------------------------------------------------------

TEST(DataBaseServiceTables, ConnectionTableSize) {
  ScratchFolder dir;
  platform::EnsureApplication();
  auto base = MakeSmallBase(dir.Path(), 7);
  ASSERT_EQ(base->Error, 0);
  // 999 points: Punkty.dat of 1000 records, its header included.
  base->LockFiles(true);
  for (int i = 1; i <= 999; ++i) {
    TPointRecord point;
    point.Number = "5-" + std::to_string(i);
    std::int32_t recNo = 0;
    ASSERT_TRUE(AddPointRecord(base->Points, point, recNo));
  }
  ASSERT_TRUE(base->UnlockFiles(true));
  ASSERT_EQ(FileLen(base->Points), 1000);
  // A length given by the group is raised by a fifth for the capacity, 500 to 600, and the size is
  // a fifth above the capacity, 600 to 720 and 1600 to 1920. Zero and a negative length both fall
  // back to the capacity of 1600 for this base of 1000 point records.
  for (const auto& [length, capacity, size] :
       {std::tuple{0, 1600, 1920}, std::tuple{500, 600, 720}, std::tuple{-3, 1600, 1920}}) {
    SCOPED_TRACE(length);
    TLoadedModel model;
    model.Group.HashLength = length;
    TDataBaseService service(*base, model.Colours, model.ColorIndexes, model.Group);
    service.Attach(model.Lots, model.Points, model.Connections, model.LotRecords, model.PointRecords,
                   kModeLayer);
    service.PrepareTables();
    ASSERT_NE(service.ConnectionTable, nullptr);
    EXPECT_EQ(service.ConnectionTable->Capacity, capacity);
    EXPECT_EQ(service.ConnectionTable->Size, size);
    EXPECT_EQ(service.PointMap->Count(), 1000);
    EXPECT_EQ(service.PointMapLength, 1000);
    // The base has no parcels, so the parcel table holds the header's entry alone. Record 999 is
    // the last point and the last valid index of the map, and it reads -1 because nothing is
    // loaded.
    EXPECT_EQ(service.LoadedLotsLength, 1);
    EXPECT_EQ(service.PointMap->Get(999), -1);
  }
}

TEST(DataBaseServiceTables, HiddenConnectionsAndAFullTable) {
  TScene s;
  s.LoadLot("2-1", 1);
  const std::int32_t a = s.PointPosition("1-1");
  const std::int32_t b = s.PointPosition("1-2");
  std::int32_t slot = -1;
  // The ends are passed in reverse order here and in the right order further down; both must lead
  // to the same connection.
  TMConnection* visible = s.Service->FindConnection(b, a, slot);
  ASSERT_NE(visible, nullptr);
  ASSERT_GE(slot, 0);

  // A deleted connection is not found; a new use of its segment makes a
  // new connection.
  visible->SetState(10);
  EXPECT_EQ(s.Service->FindConnection(a, b, slot), nullptr);
  s.Service->AddConnection(a, b, 0);
  TMConnection* twin = s.Service->FindConnection(a, b, slot);
  ASSERT_NE(twin, nullptr);
  EXPECT_NE(twin, visible);
  // The deleted connection keeps its place in the list: the four segments of 2-1 and the twin make
  // five. Positions of the others therefore do not move.
  EXPECT_EQ(s.Model.Connections.Count(), 5);

  // The deleted one hidden in state 6: the next use takes it up again
  // (state 4) and hides the twin (state 9).
  const std::int32_t hiddenSlot = s.Service->ConnectionTable->Hash(a, b);
  const std::int32_t index = s.Model.Connections.IndexOf(visible);
  s.Service->ConnectionTable->Slots.Put(hiddenSlot, THashTable::HiddenSlot(index));
  visible->SetState(6);
  const std::uint8_t users = visible->Users();
  s.Service->AddConnection(b, a, 0);
  EXPECT_EQ(visible->State(), 4);
  EXPECT_EQ(visible->Users(), users + 1);
  EXPECT_EQ(twin->State(), 9);
  EXPECT_EQ(s.Service->FindConnection(a, b, slot), visible);
  // The connection is found in the very slot that held the hidden mark, so taking it up again
  // happens in place and no entry is added to the list.
  EXPECT_EQ(slot, hiddenSlot);
  EXPECT_EQ(s.Model.Connections.Count(), 5);

  // Hidden in state 7 and used without a parcel, it is passed by and a new
  // connection made; used by a parcel it is taken up (state 5) and that new
  // one hidden.
  s.Service->ConnectionTable->Slots.Put(hiddenSlot, THashTable::HiddenSlot(index));
  visible->SetState(7);
  s.Service->AddConnection(a, b, TMConnection::kNoLot);
  EXPECT_EQ(visible->State(), 7);
  ASSERT_EQ(s.Model.Connections.Count(), 6);
  auto* loose = s.Model.Connections.ItemAs<TMConnection>(5);
  EXPECT_EQ(loose->LotA, TMConnection::kNoLot);
  EXPECT_EQ(s.Service->FindConnection(a, b, slot), loose);
  s.Service->AddConnection(a, b, 0);
  EXPECT_EQ(visible->State(), 5);
  EXPECT_EQ(loose->State(), 9);
  EXPECT_EQ(s.Service->FindConnection(a, b, slot), visible);
  EXPECT_EQ(s.Model.Connections.Count(), 6);

  // A table that is full refuses the next segment: 10000.
  TScene full;
  // Put in after the scene has made its normal table. The four segments of 2-1 fill it exactly,
  // which is still no error. For 2-2 the shared segment is already there, but its first new one
  // finds no room, and the count stays at 4.
  full.Service->ConnectionTable = std::make_unique<THashTable>(4);
  full.LoadLot("2-1", 1);
  EXPECT_EQ(full.Service->ErrorCode, 0);
  EXPECT_EQ(full.Model.Connections.Count(), 4);
  full.LoadLot("2-2", 1);
  EXPECT_EQ(full.Service->ErrorCode, kLoadErrTableFull);
  EXPECT_EQ(full.Model.Connections.Count(), 4);
}

// --- Another workstation changes the base ------------------------------------------

TEST(DataBaseServiceBaseChange, AppendedRecordsFreezeParcelsAndRefreshIsolatedPoints) {
  TScene s;
  s.LoadLot("2-1", 1);
  s.LoadPoint("1-9", 0);
  // The four points of 2-1 come first, so 1-9 stands at position 4. The colours set below are
  // unlike those given by loading, so that it can be seen whether they are carried over to the new
  // record.
  const std::int32_t position = s.PointPosition("1-9");
  TMPointG* before = s.LoadedPoint("1-9");
  before->PointColour = 40;
  before->NumberColour = 41;

  // The same base through a second open, as another workstation: 1-9 moved
  // (its old record archived, a new one appended), and a new point.
  auto other = std::make_unique<TDataBase>(s.Dir.Path(), 8, true, true, true, kDefaultLotNumberFormat,
                                           kDefaultPointNumberFormat);
  ASSERT_EQ(other->Error, 0);
  TPointsService there(*other);
  TPointRecord old;
  ASSERT_TRUE(ReadPointRecord(other->Points, s.P["1-9"], old));
  TPointRecord moved = old;
  moved.X = 55;
  ASSERT_EQ(there.ModifyPoint(moved, old, false, nullptr, -1, -1), kPointWritten);
  const std::int32_t newest = PointRecordOf(*other, "1-9");
  ASSERT_GT(newest, s.P["1-9"]);
  TPointRecord added;
  added.Number = "1-50";
  ASSERT_EQ(there.AddPoint(added, 0, false, nullptr, -1), kPointWritten);
  const std::int32_t addedRec = PointRecordOf(*other, "1-50");
  ASSERT_GT(addedRec, newest);

  // Noticed under a read transaction.
  EXPECT_FALSE(s.Service->BaseChanged);
  s.Base->LockDataFiles(false);
  s.Service->RefreshCounts();
  ASSERT_TRUE(s.Base->UnlockDataFiles(false));
  EXPECT_TRUE(s.Service->BaseChanged);
  EXPECT_EQ(s.Service->PointMap->Count(), FileLen(s.Base->Points));
  // The four points of 2-1 and the point 1-9 have names in the list.
  EXPECT_EQ(s.Service->PointNames.Count(), 5);

  // Parcels: nothing. A parcel's point: nothing.
  s.LoadLot("2-2", 1);
  s.LoadPoint("1-5", 0);
  EXPECT_EQ(s.LotNumbers(), Texts{"2-1"});
  EXPECT_EQ(s.Model.Points.Count(), 5);

  // The newest record of 1-9 takes the old one's place and colours.
  s.Service->LoadPoint(newest, 0);
  EXPECT_EQ(s.Service->ErrorCode, 0);
  ASSERT_EQ(s.Model.Points.Count(), 5);
  // Read from the list again by position and not through the earlier pointer, because loading the
  // newest record may have put a different object there. The old record's map entry must be
  // cleared, or two records would lead to one position.
  const TMPointG* after = s.Model.Points.ItemAs<TMPointG>(position);
  EXPECT_EQ(after->RecNo, newest);
  EXPECT_EQ(after->X, 55);
  EXPECT_EQ(after->PointColour, 40);
  EXPECT_EQ(after->NumberColour, 41);
  EXPECT_EQ(s.Service->PointMap->Get(s.P["1-9"]), -1);
  EXPECT_EQ(s.Service->PointMap->Get(newest), position);

  // A new isolated point is appended and named.
  s.Service->LoadPoint(addedRec, 0);
  ASSERT_EQ(s.Model.Points.Count(), 6);
  EXPECT_EQ(s.Service->PointMap->Get(addedRec), 5);
  std::int32_t at = -1;
  ASSERT_TRUE(s.Service->PointNames.Find("1-50", at));
  EXPECT_EQ(static_cast<TPName*>(s.Service->PointNames.Items(at))->Index, 5);

  // Parcel choice notices the count as well, and adds nothing then.
  s.Service->Mode = kModeLotChoice;
  // The new start after the change of mode takes over the present counts, so that the parcel added
  // next is the only difference RefreshCounts can find. The choice then stays closed until the
  // next ResetChoice.
  s.Service->ResetChoice();
  ASSERT_GT(s.PutRawLot("2-20", s.Ring({"1-1", "1-2", "1-3", "1-1"})), 0);
  s.Service->RefreshCounts();
  EXPECT_TRUE(s.Service->ChoiceStale);
  s.LoadLot("2-1", 1);
  EXPECT_EQ(s.Model.LotRecords.Count(), 0);
  s.Service->ResetChoice();
  EXPECT_FALSE(s.Service->ChoiceStale);
  s.LoadLot("2-1", 1);
  EXPECT_EQ(s.Model.LotRecords.Count(), 1);
}

// --- A modified point follows into the model ----------------------------------------

TEST(DataBaseServiceUpdate, WithoutABaseChangeTheMinorFieldsFollow) {
  TScene s;
  s.LoadLot("2-1", 1);
  TPointsService here(*s.Base);
  TPointRecord old;
  ASSERT_TRUE(ReadPointRecord(s.Base->Points, s.P["1-2"], old));
  TPointRecord changed = old;
  // Only fields that do not need a new record are changed. The point keeps its record number, the
  // file does not grow, and so the service sees no base change.
  changed.NumberX = 12.5;
  changed.Justification = -3;
  ASSERT_EQ(here.ModifyPoint(changed, old, false, nullptr, -1, -1), kPointWritten);
  s.Service->CheckBaseChanged();
  ASSERT_FALSE(s.Service->BaseChanged);
  // Read back so that the update gets what the file really holds after the write, the Modified
  // field included.
  TPointRecord stored;
  ASSERT_TRUE(ReadPointRecord(s.Base->Points, s.P["1-2"], stored));

  bool touched = false;
  EXPECT_TRUE(s.Service->UpdateLoadedPoint(old, stored, touched, nullptr));
  EXPECT_TRUE(touched);
  const TMPointG* point = s.LoadedPoint("1-2");
  EXPECT_EQ(point->NumberX, 12.5);
  EXPECT_EQ(point->Justification, -3);
  EXPECT_EQ(point->Modified, stored.Modified);
  EXPECT_EQ(point->RecNo, s.P["1-2"]);

  // A point not loaded: nothing touched.
  TPointRecord other;
  ASSERT_TRUE(ReadPointRecord(s.Base->Points, s.P["1-9"], other));
  // The flag still holds true from the update before, so this also checks that the service clears
  // it. A point that is not loaded counts as success, not as a refusal.
  EXPECT_TRUE(s.Service->UpdateLoadedPoint(other, other, touched, nullptr));
  EXPECT_FALSE(touched);
}

// Prepares the same situation for each test: 1-9 is loaded and marked as being edited, while the
// base already has it under the number 1-19 in a new record. The model still shows the old number
// and the service has noticed the change, so each test has only to call UpdateLoadedPoint and look
// at the locks, the map and the names.
class DataBaseServiceUpdateRenamed : public ::testing::Test {
protected:
  void SetUp() override {
    s.LoadLot("2-1", 1);
    s.LoadPoint("1-9", 0);
    position = s.PointPosition("1-9");
    s.LoadedPoint("1-9")->State = 1;  // being edited
    TPointsService here(*s.Base);
    ASSERT_TRUE(ReadPointRecord(s.Base->Points, s.P["1-9"], old));
    renamed = old;
    renamed.Number = "1-19";
    ASSERT_EQ(here.ModifyPoint(renamed, old, false, nullptr, -1, -1), kPointWritten);
    newRec = PointRecordOf(*s.Base, "1-19");
    ASSERT_GT(newRec, s.P["1-9"]);
    // The renaming appended a record, and the service must notice this before the update, since
    // the test is about the path taken when the base has changed.
    s.Service->CheckBaseChanged();
    ASSERT_TRUE(s.Service->BaseChanged);
  }
  // Returns the point locks of this client only. A lock that client 8 holds does not appear, which
  // the test of a refused update relies on.
  std::vector<std::string> OwnLocks() {
    std::vector<std::string> names;
    EXPECT_TRUE(s.Base->LockManager->ReadPointLocks(names));
    return names;
  }

  TScene s;
  std::int32_t position = -1;
  std::int32_t newRec = 0;
  TPointRecord old;
  TPointRecord renamed;
};

TEST_F(DataBaseServiceUpdateRenamed, TheNewNumberIsLockedAndThePointReplaced) {
  TPointsService here(*s.Base);
  TObjList conflicts;
  // Takes the lock that belongs to a point being edited. After the update only 1-19 may be locked,
  // so the service has to give up the old name as well as take the new one.
  ASSERT_TRUE(here.LockPointName("1-9", conflicts, nullptr));
  TObjList locks;
  bool touched = false;
  EXPECT_TRUE(s.Service->UpdateLoadedPoint(old, renamed, touched, &locks));
  EXPECT_TRUE(touched);
  EXPECT_EQ(locks.Count(), 0);
  EXPECT_EQ(OwnLocks(), std::vector<std::string>{"1-19"});
  const TMPointG* point = s.Model.Points.ItemAs<TMPointG>(position);
  EXPECT_EQ(point->Number, "1-19");
  EXPECT_EQ(point->RecNo, newRec);
  EXPECT_EQ(point->State, 1);
  EXPECT_EQ(s.Service->PointMap->Get(s.P["1-9"]), -1);
  EXPECT_EQ(s.Service->PointMap->Get(newRec), position);
  std::int32_t at = -1;
  EXPECT_FALSE(s.Service->PointNames.Find("1-9", at));
  ASSERT_TRUE(s.Service->PointNames.Find("1-19", at));
  EXPECT_EQ(static_cast<TPName*>(s.Service->PointNames.Items(at))->Index, position);
}

TEST_F(DataBaseServiceUpdateRenamed, APointNotBeingEditedIsRenamedWithoutALock) {
  // The state decides whether the new number has to be locked. With 0 the lock that client 8 takes
  // below is not consulted, and no lock of our own is left behind either.
  s.LoadedPoint("1-9")->State = 0;
  // Another client's lock on the new number does not matter then.
  auto other = std::make_unique<TDataBase>(s.Dir.Path(), 8, true, true, true, kDefaultLotNumberFormat,
                                           kDefaultPointNumberFormat);
  ASSERT_EQ(other->Error, 0);
  TPointsService there(*other);
  TObjList conflicts;
  ASSERT_TRUE(there.LockPointName("1-19", conflicts, nullptr));
  TObjList locks;
  bool touched = false;
  EXPECT_TRUE(s.Service->UpdateLoadedPoint(old, renamed, touched, &locks));
  EXPECT_TRUE(touched);
  EXPECT_EQ(locks.Count(), 0);
  EXPECT_TRUE(OwnLocks().empty());
  const TMPointG* point = s.Model.Points.ItemAs<TMPointG>(position);
  EXPECT_EQ(point->Number, "1-19");
  EXPECT_EQ(point->RecNo, newRec);
  EXPECT_EQ(s.Service->PointMap->Get(newRec), position);
}

TEST_F(DataBaseServiceUpdateRenamed, ALockHeldByAnotherClientRefusesIt) {
  auto other = std::make_unique<TDataBase>(s.Dir.Path(), 8, true, true, true, kDefaultLotNumberFormat,
                                           kDefaultPointNumberFormat);
  ASSERT_EQ(other->Error, 0);
  TPointsService there(*other);
  TObjList conflicts;
  ASSERT_TRUE(there.LockPointName("1-19", conflicts, nullptr));

  // The list of conflicts is optional, and the refusal must be the same without it. The first
  // refusal leaves number, record, map and names as they were, which is why the second pass can
  // start from the same state.
  for (const bool withList : {true, false}) {
    SCOPED_TRACE(withList);
    TObjList locks;
    // Starts as true so that a refusal which forgets to clear it is noticed.
    bool touched = true;
    EXPECT_FALSE(s.Service->UpdateLoadedPoint(old, renamed, touched, withList ? &locks : nullptr));
    EXPECT_FALSE(touched);
    if (withList) {
      ASSERT_EQ(locks.Count(), 1);
      EXPECT_EQ(locks.ItemAs<TErrorElem>(0)->ClientId, 8);
    }
    const TMPointG* point = s.Model.Points.ItemAs<TMPointG>(position);
    EXPECT_EQ(point->Number, "1-9");
    EXPECT_EQ(point->RecNo, s.P["1-9"]);
    EXPECT_EQ(s.Service->PointMap->Get(s.P["1-9"]), position);
    std::int32_t at = -1;
    EXPECT_TRUE(s.Service->PointNames.Find("1-9", at));
  }
  EXPECT_TRUE(OwnLocks().empty());
}

// --- Modes, clearing and counts -----------------------------------------------------------

TEST(DataBaseServiceModes, VisualModeBothWays) {
  for (const std::int32_t mode : {kModeLotChoice, kModePointChoice}) {
    SCOPED_TRACE(mode);
    TScene s(kModeLayer);
    s.LoadLot("2-1", 1);
    s.Model.Lots.ItemAs<TMLot>(0)->State = TMLot::kStateNew;  // not a parcel of the base
    s.LoadLot("2-2", 1);
    // The mode is changed with two parcels already loaded. In a choice mode ResetChoice leaves the
    // loaded model alone, which is why 2-3 becomes the third parcel further down.
    s.Service->Mode = mode;
    s.Service->ResetChoice();

    s.Service->SetVisual(true);
    EXPECT_TRUE(s.Service->VisualUsed);
    EXPECT_EQ(s.Service->Mode, kModeLayer);
    EXPECT_EQ(s.Service->SavedMode, mode);
    EXPECT_EQ(s.Service->ChosenLots, nullptr);
    EXPECT_EQ(s.Service->ChosenPoints, nullptr);
    EXPECT_EQ(s.Model.LotRecords.Count(), 1);  // 2-2 alone
    // The points of both rings are counted, 1-1 to 1-6. Those of 2-1 are included although the
    // parcel itself, being new, is left out of the parcel records.
    EXPECT_EQ(s.Model.PointRecords.Count(), 6);
    s.LoadLot("2-3", 1);  // marked on the map
    EXPECT_EQ(s.Model.Lots.Count(), 3);

    // Set by hand to show that leaving visual mode clears an earlier error and brings back the
    // saved mode.
    s.Service->ErrorCode = kLoadErrRing;
    s.Service->SetVisual(false);
    EXPECT_EQ(s.Service->Mode, mode);
    EXPECT_EQ(s.Service->ErrorCode, 0);
    EXPECT_FALSE(s.Service->ChoiceStale);
    if (mode == kModeLotChoice) {
      EXPECT_EQ(s.LotNumbers(), (Texts{"2-2", "2-3"}));
      ASSERT_NE(s.Service->ChosenLots, nullptr);
      EXPECT_NE(s.Service->ChosenLots->Get(s.L["2-1"]), 0);
      // What is marked is chosen already; 2-1, state 2 on the map, too.
      s.LoadLot("2-1", 1);
      s.LoadLot("2-3", 1);
      EXPECT_EQ(s.Model.LotRecords.Count(), 2);
    } else {
      EXPECT_EQ(s.PointNumbers(), kAllGrid);
      ASSERT_NE(s.Service->ChosenPoints, nullptr);
      EXPECT_NE(s.Service->ChosenPoints->Get(s.P["1-8"]), 0);
      EXPECT_EQ(s.Service->ChosenPoints->Get(s.P["1-9"]), 0);
      s.LoadPoint("1-9", 0);
      s.LoadPoint("1-1", 0);
      // Eight points were marked on the map. Adding 1-9 makes nine, and 1-1 is chosen already and
      // does not count again.
      EXPECT_EQ(s.Model.PointRecords.Count(), 9);
    }
  }

  // Switched on after the base grew: the base change is noticed.
  TScene s(kModeLotChoice);
  // The point is written behind the counts taken when the scene started. Going back afterwards
  // does not hide the change: the choice comes out stale.
  s.PutRawPoint("1-60", {});
  s.Service->SetVisual(true);
  EXPECT_TRUE(s.Service->BaseChanged);
  s.Service->SetVisual(false);
  EXPECT_TRUE(s.Service->ChoiceStale);
}

TEST(DataBaseServiceModes, ResetChoiceClearLoadedAndDropAfterLoadError) {
  TScene s;
  // With a text layer present, clearing the loaded model has to unload it too, and the group's
  // list of calls shows that this happens exactly once.
  s.Model.Group.TextLayer = true;
  s.LoadLot("2-1", 2);
  s.Service->History.Add("Okno");
  s.Service->BaseChanged = true;
  s.Service->ErrorCode = kLoadErrRing;
  s.Service->ResetChoice();
  EXPECT_EQ(s.Service->ErrorCode, 0);
  EXPECT_FALSE(s.Service->BaseChanged);
  EXPECT_EQ(s.Model.Lots.Count() + s.Model.Points.Count() + s.Model.Connections.Count() +
                s.Model.LotRecords.Count() + s.Model.PointRecords.Count(),
            0);
  EXPECT_EQ(s.Service->ConnectionTable->Count, 0);
  EXPECT_EQ(s.Service->PointMap->Get(s.P["1-1"]), -1);
  EXPECT_EQ(s.Service->LoadedLots->Get(s.L["2-1"]), 0);
  EXPECT_EQ(s.Model.Group.Calls, Texts{"UnloadTextLayer"});
  // A reset keeps the history. Only the drop after an error, further down, empties it together
  // with the tables.
  EXPECT_EQ(s.Service->History.Count(), 1);

  // After an error while the parcels are edited what is loaded stays.
  s.LoadLot("2-1", 2);
  s.Service->ErrorCode = kLoadErrRecord;
  // While the group is being edited the drop is refused and returns false, so the edited parcels
  // stay together with the tables that describe them.
  s.Model.Group.Editing = true;
  EXPECT_FALSE(s.Service->DropAfterLoadError());
  EXPECT_EQ(s.Model.Lots.Count(), 2);
  EXPECT_EQ(s.Model.Connections.Count(), 7);
  EXPECT_NE(s.Service->PointMap, nullptr);
  EXPECT_EQ(s.Service->History.Count(), 1);

  s.Model.Group.Editing = false;
  EXPECT_TRUE(s.Service->DropAfterLoadError());
  EXPECT_EQ(s.Model.Lots.Count() + s.Model.Points.Count() + s.Model.Connections.Count(), 0);
  EXPECT_EQ(s.Service->PointMap, nullptr);
  EXPECT_EQ(s.Service->LoadedLots, nullptr);
  EXPECT_EQ(s.Service->ConnectionTable, nullptr);
  EXPECT_EQ(s.Service->History.Count(), 0);

  // Loading starts again from new tables.
  s.Service->PrepareTables();
  s.Service->ErrorCode = 0;
  s.LoadLot("2-3", 1);
  EXPECT_EQ(s.LotNumbers(), Texts{"2-3"});
}

// Tables that cannot be made (a connection table beyond what can be
// allocated) leave the loaded model as it was, its lists and tables in step,
// so that an editor keeping it after the error finds it whole.
TEST(DataBaseServiceModes, AResetThatCannotMakeItsTablesKeepsTheModelWhole) {
  TScene s;
  s.LoadLot("2-1", 2);
  // Set after the load, so the working tables were made with the normal length and only the next
  // attempt to make them fails. New tables must therefore be complete before the old ones and the
  // model are given up.
  s.Model.Group.HashLength = std::numeric_limits<std::int32_t>::max();
  s.Model.Group.Editing = true;
  // Both ways that start by making new tables are tried, one after the other on the same scene, so
  // the second also shows that the first failure left nothing half done.
  for (const bool all : {false, true}) {
    SCOPED_TRACE(all ? "load everything" : "reset");
    if (all) {
      std::unique_ptr<TCancel> none;
      s.Service->LoadAll(none);
    } else {
      s.Service->ResetChoice();
    }
    EXPECT_EQ(s.Service->ErrorCode, kLoadErrMemory);
    EXPECT_FALSE(s.Service->DropAfterLoadError());
    EXPECT_EQ(s.LotNumbers(), (Texts{"2-1", "2-2"}));
    EXPECT_EQ(s.PointNumbers(), kRings2122);
    EXPECT_EQ(s.Model.Connections.Count(), 7);
    for (std::int32_t i = 0; i < s.Model.Points.Count(); ++i) {
      const auto* point = s.Model.Points.ItemAs<TMPointG>(i);
      // Lists and tables must still agree in both directions: each loaded point is found under its
      // record at its own position, and each loaded parcel is still marked as loaded.
      EXPECT_EQ(s.Service->PointMap->Get(point->RecNo), i) << point->Number;
    }
    for (std::int32_t i = 0; i < s.Model.Lots.Count(); ++i)
      EXPECT_NE(s.Service->LoadedLots->Get(s.Model.Lots.ItemAs<TMLot>(i)->RecNo), 0) << i;
    ASSERT_NE(s.Connection("1-2", "1-3"), nullptr);
    EXPECT_EQ(s.Connection("1-2", "1-3")->Users(), 2);
  }
  // Loading goes on from there: nothing twice.
  s.Service->ErrorCode = 0;
  s.LoadLot("2-3", 1);
  EXPECT_EQ(s.LotNumbers(), (Texts{"2-1", "2-2", "2-3"}));
  // The ring of 2-3 has four segments and shares 1-5 / 1-6 with 2-2, so three are added to the
  // seven. A larger number would mean that the old connection table had been lost.
  EXPECT_EQ(s.Model.Connections.Count(), 10);
}

TEST(DataBaseServiceModes, Counts) {
  TScene s;
  s.PutRawLot("2-9", s.Ring({"1-1", "1-2", "1-3", "1-1"}), RecordArchived);
  s.Base->LockFiles(true);
  // Raises the free count by hand, because the archived parcel was written raw. The file then has
  // 4 parcel records, and LotCount takes the free one off and gives 3, while LotRecordCount stays
  // at 4.
  AddToFreeCount(s.Base->Lots, 1);
  ASSERT_TRUE(s.Base->UnlockFiles(true));
  EXPECT_EQ(s.Service->LotRecordCount(), 4);
  EXPECT_EQ(s.Service->LotCount(), 3);
  EXPECT_EQ(s.Service->PointRecordCount(), 9);
  EXPECT_EQ(s.Service->PointCount(), 9);
  EXPECT_EQ(s.Service->ErrorCode, 0);

  // The service starts with the base's error word.
  TLoadedModel model;
  // Set before the service is made, since its constructor is what copies the error. It is put back
  // to 0 at the end because the scene still uses this base while it is taken down.
  s.Base->Error = 10009;
  TDataBaseService broken(*s.Base, model.Colours, model.ColorIndexes, model.Group);
  EXPECT_EQ(broken.ErrorCode, 10009);
  EXPECT_EQ(broken.Mode, kModeLayer);
  EXPECT_TRUE(broken.ShowMessages);
  // No lists have been attached to this service, and the count must still answer with 0.
  EXPECT_EQ(broken.ChosenLotCount(), 0);
  s.Base->Error = 0;
}

}  // namespace dataservice_tests
