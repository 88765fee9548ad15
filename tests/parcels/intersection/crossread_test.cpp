// The reading stage of a pass: what it writes into the polygon, vertex,
// node and order files for the main parcels, a second parcels base and area
// objects, which parcels and objects it leaves out and lists, and that it
// releases the bases' locks on every way out. Each run is stopped right
// after the reading so that its temporary files can be looked at.
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "cadbase/scalecorrection.h"
#include "foundation/storage/recordfile.h"
#include "parcels/intersection/cross_fixture.h"
#include "platform/files/codepage.h"
#include "platform/files/files.h"

namespace crossreadtest {

constexpr double kX0 = 5500000;
constexpr double kY0 = 6500000;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A rectangle of the test's map, X from X0 to X1 and Y from Y0 to Y1 above
// the test's origin, anticlockwise.
CrossRing Rect(double X0, double Y0, double X1, double Y1) { return CrossRect(kX0 + X0, kY0 + Y0, kX0 + X1, kY0 + Y1); }
CrossPt At(double X, double Y) { return {kX0 + X, kY0 + Y}; }

// What the reading left in the temporary files of the pass.
struct Snapshot {
  bool Taken = false;
  std::vector<TCrossPoly> Polys;
  std::vector<std::vector<TCrossVertex>> Rings;  // by polygon record
  std::vector<double> Nodes;                     // node values in key order
  std::vector<std::int32_t> NodeRecs;
  std::vector<std::pair<int, std::int32_t>> Keys;  // polygon index: kind and record, in key order
  std::vector<std::int32_t> Headers;
  std::array<double, 4> Extent{};
  double OriginY = 0, OriginX = 0;
  std::int32_t NodeCount = 0, PolyCount = 0, SlabRecords = 0;

  // The names of the polygons of base Base, headers left out.
  std::vector<std::string> Names(int Base) const {
    std::vector<std::string> names;
    for (const TCrossPoly& p : Polys) {
      if (p.Base == Base && p.FirstVertex >= 0) names.push_back(p.Name);
    }
    return names;
  }
  const TCrossPoly* Find(const std::string& Name, int Base) const {
    for (const TCrossPoly& p : Polys) {
      if (p.Name == Name && p.Base == Base && p.FirstVertex >= 0) return &p;
    }
    return nullptr;
  }
  const std::vector<TCrossVertex>& RingOf(const std::string& Name, int Base) const {
    static const std::vector<TCrossVertex> kNone;
    for (std::size_t i = 0; i < Polys.size(); ++i) {
      if (Polys[i].Name == Name && Polys[i].Base == Base && Polys[i].FirstVertex >= 0) return Rings[i];
    }
    return kNone;
  }
};

struct Options {
  int Decimals = 2;
  std::int32_t Zone = 0;
  bool Correction = false;
};

// Runs the intersection over Bases with one pass and stops it after the
// reading, keeping what the stage wrote. Prepare sees the computation
// before the run.
Snapshot ReadPass(CrossBases& B, FakeCrossProgress& W, const TLotsDB::TCrossBaseList& Bases, Options O = {},
                  const std::function<void(TCrossCompute&)>& Prepare = nullptr) {
  Snapshot s;
  TCrossCompute c(W, B.Main(O.Decimals, O.Zone), Bases, 1, O.Correction, 2);
  c.AfterStage = [&](int Stage) {
    if (Stage != 1) return true;
    TCrossComputeProbe p{c};
    s.Taken = true;
    for (std::int32_t r = 0; r < p.PolyFile()->Count(); ++r) {
      s.Polys.push_back(p.Poly(r));
      const TCrossPoly& poly = s.Polys.back();
      std::vector<TCrossVertex> ring(poly.VertexCount);
      if (!ring.empty()) {
        EXPECT_TRUE(
            p.VertexFile()->Read(poly.FirstVertex, ring.data(), static_cast<std::int32_t>(poly.VertexCount)))
            << poly.Name;
      }
      s.Rings.push_back(std::move(ring));
    }
    std::string key;
    std::int32_t recNo = 0;
    for (bool more = p.NodeIndex()->First(key, recNo); more; more = p.NodeIndex()->Next(key, recNo)) {
      s.Nodes.push_back(CrossNodeValue(key, p.Decimals()));
      s.NodeRecs.push_back(recNo);
    }
    for (bool more = p.PolyIndex()->First(key, recNo); more; more = p.PolyIndex()->Next(key, recNo))
      s.Keys.emplace_back(key.empty() ? -1 : static_cast<int>(key[0]), recNo);
    s.Headers = p.HeaderRecords();
    s.Extent = p.PassExtent();
    s.OriginY = p.OriginY();
    s.OriginX = p.OriginX();
    s.NodeCount = p.NodeCount();
    s.PolyCount = p.PolyCount();
    s.SlabRecords = p.SlabFile()->Count();
    return false;
  };
  if (Prepare) Prepare(c);
  c.Run(B.Output(), B.Report());
  return s;
}

// The report's lines as UTF-8.
std::vector<std::string> ReportLines(const CrossBases& B) {
  std::vector<std::string> lines;
  for (const std::string& line : CrossBases::Lines(B.Report())) lines.push_back(platform::Cp1250ToUtf8(line));
  return lines;
}

// The area of a ring, positive when it runs anticlockwise with Y to the
// right and X up.
double CcwArea(const std::vector<TCrossVertex>& Ring) {
  double a = 0;
  for (std::size_t j = 1; j < Ring.size(); ++j) a += Ring[j - 1].Y * Ring[j].X - Ring[j].Y * Ring[j - 1].X;
  return a / 2;
}

// Changes parcel records of the base in Dir (opened as another client
// would) by Change, for every record whose number is Number.
void ChangeLot(const std::string& Dir, const std::string& Number, const std::function<void(TLotRecord&)>& Change) {
  TDataBase base(Dir, 7, true, true, false, kDefaultLotNumberFormat, kDefaultPointNumberFormat);
  ASSERT_EQ(base.Error, 0);
  base.LockFiles(true);
  bool found = false;
  for (std::int32_t r = 1; r < FileLen(base.Lots); ++r) {
    TLotRecord lot;
    ASSERT_TRUE(ReadLotRecord(base.Lots, r, lot));
    if (lot.Number != Number) continue;
    Change(lot);
    EXPECT_TRUE(WriteLotRecord(base.Lots, r, lot));
    found = true;
  }
  EXPECT_TRUE(base.UnlockFiles(true));
  EXPECT_TRUE(found) << Number;
}

std::unique_ptr<TLRekBaz> EmptySecondBase(CrossBases& B) { return B.SecondBase({}); }

// An objects database of the test: the objects of every code it is asked
// for, offered in order until Found answers false.
class FakeObjectsDatabase : public TCrossObjectsDatabase {
 public:
  std::string Name() const override { return "Obiekty"; }
  std::vector<std::string> Codes() const override { return {"UZ"}; }
  std::vector<std::string> BaseTypes() const override { return {}; }
  void SelectObjects(const std::string& Code, const std::string& ObjType, const std::string& Ident,
                     const std::function<bool(const TCrossObject& Object)>& Found) override {
    Asked.push_back(Code + "|" + ObjType + "|" + Ident);
    for (std::size_t i = 0; i < Objects.size(); ++i) {
      if (BeforeObject) BeforeObject(i);
      ++Offered;
      if (!Found(Objects[i])) break;
    }
  }

  std::vector<TCrossObject> Objects;
  std::vector<std::string> Asked;
  int Offered = 0;
  std::function<void(std::size_t)> BeforeObject;
};

TCrossObject Object(const std::string& Ident, const CrossRing& Ring, std::uint8_t Layout = 0) {
  TCrossObject o;
  o.Ident = Ident;
  o.Layout = Layout;
  for (const CrossPt& p : Ring) o.Boundary.push_back(TRealPoint{p.X, p.Y});
  if (!o.Boundary.empty()) o.Boundary.push_back(o.Boundary.front());
  return o;
}

std::unique_ptr<TORekBaz> ObjectsBase(FakeObjectsDatabase& Database, std::uint8_t ExitKind, double Marg = 0) {
  auto base = std::make_unique<TORekBaz>();
  base->Text = "UZ";
  base->Marg = Marg;
  base->Empty = "Brak";
  base->Database = &Database;
  base->Code = "UZ";
  base->ObjType = "B";
  base->Ident = "*";
  base->ExitKind = ExitKind;
  return base;
}

// --- The polygon file ---------------------------------------------------------------------

TEST(CrossReadTest, PolygonFileHoldsEachBaseHeaderThenItsPolygonsCounterClockwise) {
  CrossBases B;
  B.MainLot("1", Rect(0, 0, 10, 20));
  CrossRing clockwise = Rect(10, 0, 20, 20);
  std::reverse(clockwise.begin(), clockwise.end());
  B.MainLot("2", clockwise);
  TLotsDB::TCrossBaseList bases;
  bases.push_back(B.SecondBase({{"A", Rect(5, 5, 15, 15)}}, "Brak"));
  FakeCrossProgress W;
  const Snapshot s = ReadPass(B, W, bases);
  ASSERT_TRUE(s.Taken);

  ASSERT_EQ(s.Polys.size(), 5u);
  const std::vector<std::pair<std::string, int>> order = {{"", 1}, {"1", 1}, {"2", 1}, {"Brak", 2}, {"A", 2}};
  for (std::size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(s.Polys[i].Name, order[i].first) << i;
    EXPECT_EQ(s.Polys[i].Base, order[i].second) << i;
  }
  for (std::size_t i : {0u, 3u}) {
    EXPECT_EQ(s.Polys[i].FirstVertex, -1);
    EXPECT_EQ(s.Polys[i].VertexCount, 0u);
    EXPECT_EQ(s.Polys[i].Area, 0);
  }
  EXPECT_EQ(s.Headers.at(1), 0);
  EXPECT_EQ(s.Headers.at(2), 3);
  EXPECT_EQ(s.PolyCount, 5);

  // Reduced to the first vertex read; closed, anticlockwise, positive area.
  EXPECT_EQ(s.OriginX, kX0);
  EXPECT_EQ(s.OriginY, kY0);
  const std::vector<double> areas = {0, 200, 200, 0, 100};
  std::int32_t next = 0;
  for (std::size_t i = 0; i < s.Polys.size(); ++i) {
    if (s.Polys[i].FirstVertex < 0) continue;
    const auto& ring = s.Rings[i];
    EXPECT_EQ(s.Polys[i].FirstVertex, next) << i;
    next += static_cast<std::int32_t>(ring.size());
    ASSERT_EQ(ring.size(), 5u) << i;
    EXPECT_EQ(ring.front().X, ring.back().X) << i;
    EXPECT_EQ(ring.front().Y, ring.back().Y) << i;
    EXPECT_DOUBLE_EQ(CcwArea(ring), areas[i]) << i;
    EXPECT_DOUBLE_EQ(s.Polys[i].Area, areas[i]) << i;
  }
  EXPECT_DOUBLE_EQ(s.Polys[1].MeanX, 5);
  EXPECT_DOUBLE_EQ(s.Polys[1].MeanY, 10);
  EXPECT_DOUBLE_EQ(s.Polys[2].MeanX, 15);
  EXPECT_DOUBLE_EQ(s.Polys[4].MeanX, 10);
  // The clockwise parcel is kept in the reverse order of its ring.
  std::vector<TCrossVertex> read;
  for (const CrossPt& p : clockwise) read.push_back({p.Y - kY0, p.X - kX0});
  read.push_back(read.front());
  for (std::size_t j = 0; j < read.size(); ++j) {
    EXPECT_EQ(s.Rings[2][j].X, read[read.size() - 1 - j].X) << j;
    EXPECT_EQ(s.Rings[2][j].Y, read[read.size() - 1 - j].Y) << j;
  }

  // The pass's extent is the main parcels'; the nodes are every distinct X.
  EXPECT_EQ(s.Extent, (std::array<double, 4>{0, 20, 0, 20}));
  EXPECT_EQ(s.Nodes, (std::vector<double>{0, 5, 10, 15, 20}));
  EXPECT_EQ(s.NodeCount, 5);
  EXPECT_EQ(s.SlabRecords, 5);
  std::vector<std::int32_t> recs = s.NodeRecs;
  std::sort(recs.begin(), recs.end());
  EXPECT_EQ(recs, (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
  // One order key per polygon: the main ones first, each kind by mean X.
  EXPECT_EQ(s.Keys, (std::vector<std::pair<int, std::int32_t>>{{1, 1}, {1, 2}, {2, 4}}));

  EXPECT_EQ(W.Ranges[TCrossProgress::kBarMain], 2);
  EXPECT_EQ(W.Positions[TCrossProgress::kBarMain], 2);
  EXPECT_EQ(W.Ranges[TCrossProgress::kBarSecond], 1);
  EXPECT_EQ(W.Positions[TCrossProgress::kBarSecond], 1);
  EXPECT_EQ(W.ObjectsLabel, false);
  EXPECT_TRUE(W.ShownBars.count(TCrossProgress::kBarSecond));
  EXPECT_EQ(ReportLines(B), std::vector<std::string>{kCrossNoMismatch});
}

// --- Which parcels of a second base are taken -------------------------------------------

TEST(CrossReadTest, SecondBaseTakesAParcelByItsPointInTheWindowAndOnlyWhenItsRingReachesThePass) {
  struct Case {
    const char* What;
    CrossRing Ring;
    CrossPt Point;
    double Marg;
    bool Taken;
  };
  const std::vector<Case> cases = {
      {"point inside", Rect(5, 5, 15, 15), At(8, 8), 0, true},
      {"point outside, ring across the pass", Rect(5, 5, 15, 15), At(12, 12), 0, false},
      {"the same with a larger margin", Rect(5, 5, 15, 15), At(12, 12), 2, true},
      {"point on the window's bound", Rect(5, 5, 15, 15), At(10, 3), 0, true},
      {"point on the widened bound", Rect(5, 5, 15, 15), At(12, 3), 2, true},
      {"point inside, ring beyond the pass", Rect(20, 20, 30, 30), At(9, 9), 0, false},
      {"point in the margin, ring beyond the pass", Rect(20, 20, 30, 30), At(25, 25), 50, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    CrossBases B;
    B.MainLot("1", Rect(0, 0, 10, 10));
    TLotsDB::TCrossBaseList bases;
    bases.push_back(B.SecondBase({{"A", c.Ring, c.Point}}, "Brak", c.Marg));
    FakeCrossProgress W;
    const Snapshot s = ReadPass(B, W, bases);
    ASSERT_TRUE(s.Taken);
    EXPECT_EQ(s.Names(2), c.Taken ? std::vector<std::string>{"A"} : std::vector<std::string>{});
    // A parcel not taken adds no node either.
    if (!c.Taken) {
      EXPECT_EQ(s.Nodes, (std::vector<double>{0, 10}));
    }
    EXPECT_EQ(ReportLines(B), std::vector<std::string>{kCrossNoMismatch});
  }
}

TEST(CrossReadTest, ArchivedParcelsOfASecondBaseAreNeverTakenThoseChosenInTheMainBaseAre) {
  CrossBases B;
  B.MainLot("1", Rect(0, 0, 10, 10));
  B.MainLot("2", Rect(0, 10, 10, 20));
  ChangeLot(B.Base().Directory, "2", [](TLotRecord& Lot) { Lot.Archive = RecordArchived; });
  TLotsDB::TCrossBaseList bases;
  auto second = B.SecondBase({{"A", Rect(2, 2, 8, 8)}, {"B", Rect(2, 2, 8, 8)}});
  ChangeLot(second->Path, "B", [](TLotRecord& Lot) { Lot.Archive = RecordArchived; });
  bases.push_back(std::move(second));
  FakeCrossProgress W;
  const Snapshot s = ReadPass(B, W, bases);
  ASSERT_TRUE(s.Taken);
  EXPECT_EQ(s.Names(1), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(s.Names(2), std::vector<std::string>{"A"});
}

TEST(CrossReadTest, OnlyDenominatorsAreCarriedWhenAskedAndTheBaseHasItsLandCodes) {
  struct Case {
    bool Decode;
    bool LandCodes;
    std::vector<std::string> Names;
  };
  const std::string longer = "4/ABCDEFGHIJKLMNOPQRSTUV";  // 22 characters after "/"
  const std::vector<Case> cases = {
      {false, false, {"12/3", "7", "1/2/3", longer}},
      {false, true, {"12/3", "7", "1/2/3", longer}},
      {true, false, {"12/3", "7", "1/2/3", longer}},
      {true, true, {"3", "7", "2/3", "ABCDEFGHIJKLMNOPQRS"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Decode ? "decode" : "whole") + (c.LandCodes ? ", Kody_U.ini" : ""));
    CrossBases B;
    B.MainLot("1", Rect(0, 0, 10, 10));
    auto second = B.SecondBase({{"12/3", Rect(0, 0, 2, 2)},
                                {"7", Rect(2, 0, 4, 2)},
                                {"1/2/3", Rect(4, 0, 6, 2)},
                                {"4/5", Rect(6, 0, 8, 2)}},
                               "Brak", 0, c.Decode);
    // A number longer than the key format takes, as another program may
    // have written it.
    ChangeLot(second->Path, "4/5", [&](TLotRecord& Lot) { Lot.Number = longer; });
    if (c.LandCodes) std::ofstream(second->Path + "/Kody_U.ini", std::ios::binary) << "[Kontury klasyfikacyjne]\r\n";
    TLotsDB::TCrossBaseList bases;
    bases.push_back(std::move(second));
    FakeCrossProgress W;
    const Snapshot s = ReadPass(B, W, bases);
    ASSERT_TRUE(s.Taken);
    EXPECT_EQ(s.Names(2), c.Names);
  }
}

// --- Projection correction ----------------------------------------------------------------

TEST(CrossReadTest, AreasAreCorrectedAtTheMeanPointOnlyWhenAskedInAZone) {
  struct Case {
    std::int32_t Zone;
    bool Correction;
    bool Corrected;
  };
  for (const Case& c : std::vector<Case>{{0, true, false}, {1, false, false}, {1, true, true}, {5, true, true}}) {
    SCOPED_TRACE("zone " + std::to_string(c.Zone) + (c.Correction ? " corrected" : ""));
    CrossBases B;
    B.MainLot("1", CrossRect(5500000, 4700000, 5500010, 4700020));
    TLotsDB::TCrossBaseList bases;
    bases.push_back(B.SecondBase({{"A", CrossRect(5500000, 4700000, 5500010, 4700010)}}));
    FakeCrossProgress W;
    const Snapshot s = ReadPass(B, W, bases, {2, c.Zone, c.Correction});
    ASSERT_TRUE(s.Taken);
    const TCrossPoly* main = s.Find("1", 1);
    const TCrossPoly* second = s.Find("A", 2);
    ASSERT_TRUE(main && second);
    const double mainArea = c.Corrected ? CorrectArea(c.Zone, 200, 5500005, 4700010) : 200;
    const double secondArea = c.Corrected ? CorrectArea(c.Zone, 100, 5500005, 4700005) : 100;
    if (c.Corrected) {
      EXPECT_NE(mainArea, 200);
    }
    EXPECT_NEAR(main->Area, mainArea, 1e-9);
    EXPECT_NEAR(second->Area, secondArea, 1e-9);
  }
}

// --- Area objects ---------------------------------------------------------------------------

TEST(CrossReadTest, ObjectsAreTakenByTheirFirstPointAndNamedByTheChosenAttribute) {
  CrossBases B;
  B.MainLot("1", Rect(0, 0, 10, 10));
  FakeObjectsDatabase db;
  TCrossObject twelve = Object("O1", Rect(2, 2, 8, 8), 1);
  twelve.Numeric[0] = 12;
  TCrossObject half = Object("O2", Rect(1, 1, 3, 3), 2);
  half.Numeric[0] = 12.5;
  TCrossObject text = Object("O3", Rect(4, 4, 6, 6), 6);
  text.Text[0] = "Tekst atrybutu dłuższy niż pole nazwy";
  // Its boundary reaches into the pass, its first point does not.
  const TCrossObject outside = Object("O4", {At(12, 5), At(12, 8), At(5, 8), At(5, 5)}, 0);
  const TCrossObject noBoundary = Object("O5", {}, 0);
  const TCrossObject plain = Object("O6", Rect(6, 6, 9, 9), 7);
  db.Objects = {twelve, half, text, outside, noBoundary, plain};
  TLotsDB::TCrossBaseList bases;
  auto objects = ObjectsBase(db, 1);
  objects->Empty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234";  // cut to 25 in its header
  bases.push_back(std::move(objects));
  FakeCrossProgress W;
  const Snapshot s = ReadPass(B, W, bases);
  ASSERT_TRUE(s.Taken);

  EXPECT_EQ(db.Asked, std::vector<std::string>{"UZ|B|*"});
  EXPECT_EQ(s.Polys.at(static_cast<std::size_t>(s.Headers.at(2))).Name, "ABCDEFGHIJKLMNOPQRSTUVWXY");
  EXPECT_EQ(s.Names(2), (std::vector<std::string>{"12", "       12.50", "Tekst atrybutu dłuższy ni", "O6"}));
  const TCrossPoly* p = s.Find("12", 2);
  ASSERT_NE(p, nullptr);
  EXPECT_DOUBLE_EQ(p->Area, 36);
  EXPECT_GT(CcwArea(s.RingOf("12", 2)), 0);
  EXPECT_EQ(W.ObjectsLabel, true);
  EXPECT_FALSE(W.ShownBars.count(TCrossProgress::kBarSecond));
  EXPECT_EQ(ReportLines(B), std::vector<std::string>{kCrossNoMismatch});
}

TEST(CrossReadTest, ObjectNameFollowsTheExitKindAndTheAttributeLayout) {
  struct Case {
    int ExitKind;
    std::uint8_t Layout;
    int Decimals;
    std::string Name;
  };
  TCrossObject o;
  o.Ident = "ID7";
  o.Numeric[0] = 12;
  o.Numeric[1] = 12.5;
  o.Numeric[2] = -4.75;
  o.Text[0] = "pierwszy";
  o.Text[1] = "drugi";
  o.Text[2] = "trzeci";
  const std::vector<Case> cases = {
      {0, 1, 2, "ID7"},          {1, 1, 2, "12"},           {1, 5, 2, "12"},       {1, 6, 2, "pierwszy"},
      {1, 7, 2, "ID7"},          {1, 0, 2, "ID7"},          {2, 1, 2, "ID7"},      {2, 2, 2, "       12.50"},
      {2, 4, 3, "      12.500"}, {2, 5, 2, "drugi"},        {2, 6, 2, "ID7"},      {3, 2, 2, "ID7"},
      {3, 3, 2, "       -4.75"}, {3, 4, 2, "trzeci"},       {3, 5, 2, "ID7"},      {4, 3, 2, "ID7"},
  };
  for (const Case& c : cases) {
    TCrossObject object = o;
    object.Layout = c.Layout;
    EXPECT_EQ(CrossObjectName(object, c.ExitKind, c.Decimals), c.Name)
        << "exit " << c.ExitKind << ", layout " << int(c.Layout);
  }
  // A whole number of any size as its digits; no number at all names the object by its identifier.
  TCrossObject big = o;
  big.Layout = 1;
  big.Numeric[0] = 123456789012.0;
  EXPECT_EQ(CrossObjectName(big, 1, 2), "123456789012");
  big.Numeric[0] = kNaN;
  EXPECT_EQ(CrossObjectName(big, 1, 2), "ID7");
}

// A failed write while an object is stored stops the selection and the
// pass, and says so in the report.
TEST(CrossReadTest, AFailedStoreOfAnObjectStopsTheSelectionAndThePass) {
  CrossBases B;
  B.MainLot("1", Rect(0, 0, 10, 10));
  FakeObjectsDatabase db;
  db.Objects = {Object("O1", Rect(1, 1, 2, 2)), Object("O2", Rect(3, 3, 4, 4)), Object("O3", Rect(5, 5, 6, 6))};
  TLotsDB::TCrossBaseList bases;
  bases.push_back(ObjectsBase(db, 0));
  FakeCrossProgress W;
  const Snapshot s = ReadPass(B, W, bases, {}, [&](TCrossCompute& c) {
    db.BeforeObject = [&c](std::size_t i) {
      // The vertex file is gone before the second object.
      if (i == 1) TCrossComputeProbe{c}.VertexFile()->Remove();
    };
  });
  EXPECT_FALSE(s.Taken);
  EXPECT_EQ(db.Offered, 2);
  const std::vector<std::string> report = ReportLines(B);
  EXPECT_NE(std::find(report.begin(), report.end(), kCrossDiskError), report.end());
  EXPECT_EQ(std::find(report.begin(), report.end(), kCrossNoMismatch), report.end());
  EXPECT_EQ(W.Questions, std::vector<std::string>{kCrossAskReport});
  EXPECT_TRUE(B.TempFiles().empty());
}

// --- Bases that cannot be read ----------------------------------------------------------

TEST(CrossReadTest, ASecondBaseThatCannotBeOpenedIsReportedAndStopsTheRun) {
  struct Case {
    const char* What;
    std::function<std::string(CrossBases&)> Dir;
    const char* Line;
  };
  const std::vector<Case> cases = {
      {"no base there", [](CrossBases& B) { return B.Dir() / "nothing"; }, kCrossLotBaseOpen},
      {"a parcel file of another record size",
       [](CrossBases& B) {
         const std::string dir = EmptySecondBase(B)->Path;
         std::filesystem::copy_file(dir + "/" + PointsDataFileName, dir + "/" + LotsDataFileName,
                                    std::filesystem::copy_options::overwrite_existing);
         return dir;
       },
       kCrossBadLotBase},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    CrossBases B;
    B.MainLot("1", Rect(0, 0, 10, 10));
    auto second = std::make_unique<TLRekBaz>();
    second->Path = c.Dir(B);
    second->Empty = "Brak";
    TLotsDB::TCrossBaseList bases;
    bases.push_back(std::move(second));
    FakeCrossProgress W;
    const Snapshot s = ReadPass(B, W, bases);
    EXPECT_FALSE(s.Taken);
    EXPECT_EQ(ReportLines(B), std::vector<std::string>{c.Line});
    EXPECT_EQ(W.Questions, std::vector<std::string>{kCrossAskReport});
    EXPECT_TRUE(CrossBases::Lines(B.Output()).empty());
    EXPECT_TRUE(B.TempFiles().empty());
  }
}

// Main parcels that cannot make a polygon are listed and left out; the
// others of the pass are read as usual.
TEST(CrossReadTest, UnusableMainParcelsAreListedAndLeftOut) {
  struct Case {
    const char* What;
    std::function<void(CrossBases&)> Add;  // adds and chooses the parcel "Z"
    std::string Line;
  };
  const std::string tooFew = "Działka Z pominięta: za mało punktów obwodu";
  const std::string badCoordinates = "Działka Z pominięta: niepoprawne współrzędne";
  auto ringCount = [](std::uint16_t Count) {
    return [Count](CrossBases& B) {
      B.MainLot("Z", Rect(0, 0, 5, 5));
      ChangeLot(B.Base().Directory, "Z", [Count](TLotRecord& Lot) { Lot.RingCount = Count; });
    };
  };
  auto corner = [](double X, double Y) {
    return [X, Y](CrossBases& B) { B.MainLot("Z", {At(0, 0), {X, Y}, At(5, 5), At(5, 0)}); };
  };
  const std::vector<Case> cases = {
      {"record beyond the file", [](CrossBases& B) { B.Chosen().push_back(999); },
       "Nie można odczytać działki nr rekordu 999"},
      {"one-point ring", [](CrossBases& B) { B.MainLot("Z", {At(1, 1)}); }, tooFew},
      {"two-point ring", [](CrossBases& B) { B.MainLot("Z", {At(1, 1), At(2, 2)}); }, tooFew},
      {"corners one under the resolution",
       [](CrossBases& B) { B.MainLot("Z", {At(1, 1), At(1.001, 1), At(1, 1.001)}); }, tooFew},
      {"ring count beyond the ring file", ringCount(200), tooFew},
      {"ring count of one", ringCount(1), tooFew},
      {"ring count of zero", ringCount(0), tooFew},
      {"ring far beyond the file",
       [](CrossBases& B) {
         B.MainLot("Z", Rect(0, 0, 5, 5));
         ChangeLot(B.Base().Directory, "Z", [](TLotRecord& Lot) { Lot.RingOffset = 0x7fff0000u; });
       },
       tooFew},
      {"not a number", corner(kNaN, kY0), badCoordinates},
      {"infinite", corner(kX0, std::numeric_limits<double>::infinity()), badCoordinates},
      {"far off the map", corner(1e300, kY0), badCoordinates},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    CrossBases B;
    c.Add(B);  // first, so that it is read before the usable parcel
    B.MainLot("1", Rect(0, 0, 10, 10));
    TLotsDB::TCrossBaseList bases;
    bases.push_back(B.SecondBase({{"A", Rect(2, 2, 8, 8)}}));
    FakeCrossProgress W;
    const Snapshot s = ReadPass(B, W, bases);
    ASSERT_TRUE(s.Taken);
    EXPECT_EQ(s.Names(1), std::vector<std::string>{"1"});
    EXPECT_EQ(s.Names(2), std::vector<std::string>{"A"});
    // The origin may be the left-out parcel's first corner; the nodes and
    // the extent are the usable parcels' alone.
    ASSERT_TRUE(std::isfinite(s.OriginX) && std::isfinite(s.OriginY));
    const double dx = s.OriginX - kX0, dy = s.OriginY - kY0;
    std::vector<double> nodes;
    for (double x : s.Nodes) nodes.push_back(x + dx);
    EXPECT_EQ(nodes, (std::vector<double>{0, 2, 8, 10}));
    EXPECT_EQ(s.Extent, (std::array<double, 4>{0 - dy, 10 - dy, 0 - dx, 10 - dx}));
    EXPECT_EQ(ReportLines(B), std::vector<std::string>{c.Line});
    EXPECT_EQ(W.Questions, std::vector<std::string>{kCrossAskReport});
  }
}

// Second-base parcels and objects that cannot make a polygon are listed
// too, when they would reach the pass.
TEST(CrossReadTest, UnusableSecondParcelsAndObjectsAreListedAndLeftOut) {
  CrossBases B;
  B.MainLot("1", Rect(0, 0, 10, 10));
  FakeObjectsDatabase db;
  TCrossObject nan = Object("O7", Rect(1, 1, 3, 3));
  nan.Boundary[2].Y = kNaN;
  db.Objects = {Object("O6", {At(4, 4)}), nan, Object("O8", Rect(5, 5, 6, 6)), Object("O9", {At(40, 40)})};
  auto second = B.SecondBase({{"P", {At(1, 1), At(2, 2)}, At(1, 1)},
                              {"Q", Rect(2, 2, 8, 8)},
                              {"R", {At(1, 1), At(1, 2), At(2, 2)}, At(1, 1)},
                              {"S", Rect(3, 3, 4, 4)}});
  ChangeLot(second->Path, "S", [](TLotRecord& Lot) { Lot.RingCount = 300; });
  TLotsDB::TCrossBaseList bases;
  bases.push_back(std::move(second));
  bases.push_back(ObjectsBase(db, 0));
  FakeCrossProgress W;
  const Snapshot s = ReadPass(B, W, bases);
  ASSERT_TRUE(s.Taken);
  EXPECT_EQ(s.Names(2), (std::vector<std::string>{"Q", "R"}));
  EXPECT_EQ(s.Names(3), std::vector<std::string>{"O8"});
  EXPECT_EQ(ReportLines(B), (std::vector<std::string>{"Działka P pominięta: za mało punktów obwodu",
                                                       "Działka S pominięta: za mało punktów obwodu",
                                                       "Obiekt O6 pominięty: za mało punktów obwodu",
                                                       "Obiekt O7 pominięty: niepoprawne współrzędne"}));
}

// --- Locks ----------------------------------------------------------------------------------

// Notes at every poll whether the parcel files of the bases are held.
class LockWatchingProgress : public FakeCrossProgress {
 public:
  bool Poll() override {
    for (std::size_t i = 0; i < Files.size(); ++i) Seen[i] = Seen[i] || Held(Files[i]);
    return FakeCrossProgress::Poll();
  }
  // Whether a transaction of a base holds its parcel file's lock bytes.
  static bool Held(const std::string& Dzialki) {
    platform::File f;
    EXPECT_TRUE(f.Open(Dzialki, platform::FileAccess::Read, platform::FileShare::DenyNone)) << Dzialki;
    return f.IsLockedByOther(16, 117);
  }
  std::vector<std::string> Files;
  std::vector<bool> Seen;
};

TEST(CrossReadTest, TheBasesAreHeldWhileReadAndReleasedAlsoAfterAnAbort) {
  for (std::int64_t abortAt : {0, 1, 2}) {
    SCOPED_TRACE("abort at poll " + std::to_string(abortAt));
    CrossBases B;
    B.MainLot("1", Rect(0, 0, 10, 10));
    std::vector<CrossLot> lots;
    for (int i = 0; i < 100; ++i) lots.push_back({"D" + std::to_string(i), Rect(i % 10, 0, i % 10 + 1, 1)});
    TLotsDB::TCrossBaseList bases;
    auto second = B.SecondBase(lots);
    const std::vector<std::string> files = {B.Base().Directory + LotsDataFileName,
                                            second->Path + "/" + LotsDataFileName};
    bases.push_back(std::move(second));
    LockWatchingProgress W;
    W.Files = files;
    W.Seen.assign(files.size(), false);
    W.AbortAtPoll = abortAt;
    const Snapshot s = ReadPass(B, W, bases);
    // The first poll is the main base's, the second the second base's at
    // its 100th record.
    EXPECT_EQ(s.Taken, abortAt == 0);
    EXPECT_TRUE(W.Seen[0]);
    EXPECT_EQ(W.Seen[1], abortAt != 1);
    if (abortAt == 0) {
      EXPECT_EQ(s.Names(2).size(), 100u);
    }
    for (const std::string& f : files) EXPECT_FALSE(LockWatchingProgress::Held(f)) << f;
    EXPECT_TRUE(B.TempFiles().empty());
  }
}

}  // namespace crossreadtest
