// The layers-to-parcels extraction over a scratch text layer and a small
// parcel base: the work file layout, the point-number check (one table of
// report lines), the numbering of ring vertices past reserved and used
// numbers, the storing read back, and the two mends: every ring vertex is
// checked before anything is stored, and a base write failure while
// storing leaves the numbers stored so far in the report.
#include "exchange/extract/lotsextractor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cadbase/files/basefiles.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/changescope.h"
#include "cadbase/services/lotsservice.h"
#include "cadbase/services/pointsservice.h"
#include "cadbase/services/reservation.h"
#include "cadbase/small_base.h"
#include "exchange/sublayer/exchange_fixture.h"
#include "foundation/errors.h"
#include "platform/files/codepage.h"
#include "common/env_value.h"
#include "common/peer_process.h"
#include "foundation/users/users.h"
#include "parcels/maintenance/maintcmds.h"
#include "platform/files/faultinject.h"
#include "platform/files/paths.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace lotsextractor_test {

// Reserves the keys of Reserved for another job; a number is free when it
// is reserved for none and is not a point of the base.
class FakeReservations : public TReservationService {
 public:
  FakeReservations(TPointsService& Points, std::set<std::string> Reserved)
      : points_(Points), reserved_(std::move(Reserved)) {}
  void OpenFiles(bool) override {}
  bool IsOpen() const override { return true; }
  bool IsReservedForOther(const std::string& Key, bool) override { return reserved_.contains(Key); }
  bool IsNumberAvailable(const std::string& Key) override {
    ++Asked;
    return !reserved_.contains(Key) && points_.FindPoint(Key) < 0;
  }
  int Asked = 0;

 private:
  TPointsService& points_;
  std::set<std::string> reserved_;
};

std::string Key(const std::string& Number) {
  std::string key;
  EXPECT_TRUE(FormatNumberFieldEx(Number, kDefaultPointNumberFormat, key)) << Number;
  return key;
}

class LayersToLots : public ExchangeTest {
 protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    std::filesystem::create_directories(PathOf("baza"));
    db_ = MakeSmallBase(PathOf("baza") + "/");
    ASSERT_EQ(db_->Error, 0);
    points_ = std::make_unique<TPointsService>(*db_);
    lots_ = std::make_unique<TLotsService>(*db_);
    job_.Base = db_.get();
    job_.Points = points_.get();
    job_.Lots = lots_.get();
    job_.LotNumbers = Target(texts_, 0);
    job_.Connections = Target(lines_, 0);
    job_.Document = 5;
    job_.Feature = 3;
    job_.Stab = true;
    job_.ReportFile = PathOf("WarBledy.rap");
  }
  void TearDown() override {
    lots_.reset();
    points_.reset();
    db_.reset();
    ExchangeTest::TearDown();
  }

  // The report as UTF-8.
  std::string Report() { return platform::Cp1250ToUtf8(Read(job_.ReportFile)); }

  // A parcel of the work files: its vertices (the ring closed by the
  // caller) and its record.
  static void Parcel(TLayersExtractorToLots& E, const std::string& Number, double X, double Y,
                     const std::vector<std::pair<double, double>>& Ring) {
    TLotWorkRecord lot;
    lot.Number = Number;
    lot.LabelX = lot.TextX = X;
    lot.LabelY = lot.TextY = Y;
    lot.Justification = 7;
    lot.FirstVertex = E.VertexFile.Count();
    lot.VertexCount = static_cast<std::uint16_t>(Ring.size());
    for (const auto& [x, y] : Ring) E.VertexFile.AppendVertex(x, y);
    E.LotFile.AppendLot(lot);
  }
  static void MakeWorkFiles(TLayersExtractorToLots& E) {
    E.LotFile.Create();
    E.VertexFile.Create();
  }

  std::vector<std::string> Ring(const std::string& Number) {
    TLotClass lot;
    EXPECT_TRUE(lots_->FindLotEx(Number, lot, true)) << Number;
    TStrList numbers;
    EXPECT_TRUE(lots_->ReadLotRing(lot.Rec, kRingNumbers, numbers));
    std::vector<std::string> out;
    for (std::int32_t i = 0; i < numbers.Count(); ++i) out.push_back(numbers.Get(i));
    return out;
  }

  // Two squares side by side (X north, Y east): parcel A on Y 0..10, B on
  // Y 10..20, sharing the edge Y = 10.
  static std::vector<ObjectSaveRecord> TwoSquares() {
    return {Line(0, 0, 10, 0),   Line(10, 0, 10, 10),
            Line(10, 10, 0, 10), Line(0, 10, 0, 0),
            Line(10, 10, 10, 20), Line(10, 20, 0, 20),
            Line(0, 20, 0, 10)};
  }

  static ObjectSaveRecord Justified(ObjectSaveRecord R, std::uint8_t Flags) {
    R.SetTextFlags(Flags);
    return R;
  }
  static ObjectSaveRecord Pointing(double X, double Y, const std::string& Number, float DX, float DY) {
    ObjectSaveRecord r = Text(X, Y, Number, kTextKindRefText);
    r.SetRefOffset(TSingleVector{DX, DY});
    return r;
  }

  std::unique_ptr<TDataBase> db_;
  std::unique_ptr<TPointsService> points_;
  std::unique_ptr<TLotsService> lots_;
  TLotsExtractionJob job_;
};

const std::vector<std::pair<double, double>> kSquare = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};

TEST(LotWorkFile, RecordBytesAsLaidOut) {
  TLotWorkRecord r;
  r.Number = "12/3";
  r.LabelX = 1.5;
  r.LabelY = -2;
  r.TextX = 3;
  r.TextY = 4;
  r.Justification = -5;
  r.VertexCount = 0x0102;
  r.FirstVertex = 0x03040506;
  std::uint8_t b[kLotWorkRecordSize];
  EncodeLotWorkRecord(r, b);
  EXPECT_EQ(b[0], 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b + 1), 4), "12/3");
  EXPECT_EQ(b[5], 0);
  EXPECT_EQ(b[26 + 6], 0xF8);  // 1.5 = 0x3FF8000000000000
  EXPECT_EQ(b[26 + 7], 0x3F);
  EXPECT_EQ(b[58], 0xFB);
  EXPECT_EQ(b[59], 0x02);
  EXPECT_EQ(b[60], 0x01);
  EXPECT_EQ(b[61], 0x06);
  EXPECT_EQ(b[64], 0x03);
  TLotWorkRecord back;
  DecodeLotWorkRecord(b, back);
  EXPECT_EQ(back.Number, r.Number);
  EXPECT_EQ(back.LabelY, -2);
  EXPECT_EQ(back.Justification, -5);
  EXPECT_EQ(back.VertexCount, 0x0102);
  EXPECT_EQ(back.FirstVertex, 0x03040506u);

  // A work file goes with its object; a record beyond those written is
  // refused, never read.
  std::string name;
  {
    TWorkFile f(kVertexWorkRecordSize);
    f.Create();
    name = f.Name();
    EXPECT_NE(std::filesystem::path(name).filename().string().rfind("tv_", 0), std::string::npos);
    f.AppendVertex(1, 2);
    double x = 0, y = 0;
    f.ReadVertex(0, x, y);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 2);
    EXPECT_THROW(f.ReadVertex(1, x, y), EInOutError);
    EXPECT_TRUE(std::filesystem::exists(name));
  }
  EXPECT_FALSE(std::filesystem::exists(name));
}

// Point-number texts against the base: each case's report line.
TEST_F(LayersToLots, PointNumberCheckReportsEachFault) {
  PutSmallPoint(*db_, "1-7", 50, 50);
  PutSmallPoint(*db_, "1-8", 60, 60);
  auto pointer = Text(70, 70, "1-9", kTextKindRefText, 1);
  pointer.SetRefOffset(TSingleVector{1, 1});
  auto centred = Text(80, 80, "1-10", kTextKindText, 1);
  centred.SetTextFlags(5);
  Add(texts_, {Text(1.234, 2.345, "1-1", kTextKindText, 1),   // fine
               Text(3, 4, "1-1", kTextKindText, 1),           // 102
               Text(5, 6, "1#2", kTextKindText, 1),           // 103
               Text(50, 50, "1-7", kTextKindText, 1),         // the base point at its place: silent
               Text(61, 60, "1-8", kTextKindText, 1),         // 104
               Text(9, 9, "1-20", kTextKindText, 1),          // 106
               pointer, centred});                            // 111 twice
  db_->Reservations = std::make_unique<FakeReservations>(*points_, std::set<std::string>{Key("1-20")});
  job_.PointNumbers = Target(texts_, 1);
  TLayersExtractorToLots e(ui_);
  e.Begin(job_);
  EXPECT_FALSE(e.CheckPointNumbers());
  e.Finish();
  EXPECT_EQ(Report(),
            "            1-1 X:3.00 Y:4.00  Powtarzający się numer punktu\r\n"
            "            1#2 X:5.00 Y:6.00  Błędny numer punktu\r\n"
            "            1-8 X:61.00 Y:60.00  Punkt taki istnieje w bazie i ma inne współrzędne\r\n"
            "           1-20 Zarezerwowany numeru punktu\r\n"
            "            1-9 X:70.00 Y:70.00  Niedozwolona justyfikacja lub odnośnik\r\n"
            "           1-10 X:80.00 Y:80.00  Niedozwolona justyfikacja lub odnośnik\r\n");
  EXPECT_EQ(ui_.caption, kPointNumbersProgress);

  // With "Zezwolenie na zmianę justyfikacji" the pointer and the
  // justification pass.
  job_.AllowJustification = true;
  TLayersExtractorToLots allowed(ui_);
  allowed.Begin(job_);
  EXPECT_FALSE(allowed.CheckPointNumbers());
  allowed.Finish();
  EXPECT_EQ(Report().find("Niedozwolona"), std::string::npos);
}

// Generated numbers count up from the start number past reserved numbers,
// base points and the numbers of the point texts; a vertex on a base point
// takes it; the points and the parcel are stored with their fields.
TEST_F(LayersToLots, VerticesNumberedPastReservedAndUsedAndStored) {
  PutSmallPoint(*db_, "1-2", 500, 500);  // used elsewhere
  PutSmallPoint(*db_, "9-1", 0, 0);      // the first corner
  auto reservations = std::make_unique<FakeReservations>(*points_, std::set<std::string>{Key("1-3")});
  db_->Reservations = std::move(reservations);
  // A point text at the third corner, another at no corner (not stored),
  // and one naming "1-4" away from every corner: the numbering passes it.
  // A text at the base point's place is dropped without a word.
  Add(texts_, {Text(10, 10, "1-50", kTextKindText, 1), Text(300, 300, "1-51", kTextKindText, 1),
               Text(400, 400, "1-4", kTextKindText, 1), Text(0, 0, "1-60", kTextKindText, 1)});
  job_.PointNumbers = Target(texts_, 1);
  TLayersExtractorToLots e(ui_);
  e.Begin(job_);
  MakeWorkFiles(e);
  Parcel(e, "10", 5, 5, kSquare);
  std::string start;
  ASSERT_TRUE(e.StartNumber("1", start));
  std::int32_t next = 0;
  e.BuildPointIndex(next);
  EXPECT_EQ(next, 4);
  ASSERT_TRUE(e.AssignPointNumbers(true, start, next));
  e.SaveToDatabase(next);
  e.Finish();
  EXPECT_EQ(Report(), "");
  EXPECT_EQ(e.StoredPoints, (std::vector<std::string>{"1-50", "1-1", "1-5"}));
  EXPECT_EQ(e.StoredLots, (std::vector<std::string>{"10"}));
  EXPECT_EQ(Ring("10"), (std::vector<std::string>{"9-1", "1-1", "1-50", "1-5", "9-1"}));
  TPointGClass p;
  ASSERT_TRUE(points_->FindPointEx("1-5", p, true));
  EXPECT_EQ(p.Rec.X, 10);
  EXPECT_EQ(p.Rec.Y, 0);
  EXPECT_EQ(p.Rec.NumberX, 10);
  EXPECT_EQ(p.Rec.Justification, 7);
  EXPECT_EQ(p.Rec.Stabilised, 1);
  EXPECT_EQ(p.Rec.Feature, 3);
  EXPECT_EQ(p.Rec.Document, 5u);
  EXPECT_FALSE(points_->FindPointEx("1-51", p, true));
  EXPECT_FALSE(points_->FindPointEx("1-60", p, true));
  TLotClass lot;
  ASSERT_TRUE(lots_->FindLotEx("10", lot, true));
  EXPECT_EQ(lot.Rec.X, 5);
  EXPECT_EQ(lot.Rec.Justification, 7);
  EXPECT_EQ(lot.Rec.Document, 5u);
}

// Without a start number every vertex with neither a base point nor a text
// is reported in two columns of 12; nothing is stored after it.
TEST_F(LayersToLots, VertexWithoutNumberReportedInTwoColumns) {
  TLayersExtractorToLots e(ui_);
  e.Begin(job_);
  MakeWorkFiles(e);
  Parcel(e, "10", 5, 5, {{0, 0}, {0, 10.5}, {10, 10}, {0, 0}});
  PutSmallPoint(*db_, "9-1", 0, 0);
  PutSmallPoint(*db_, "9-2", 10, 10);
  std::string start;
  std::int32_t next = 0;
  e.BuildPointIndex(next);
  EXPECT_FALSE(e.AssignPointNumbers(false, start, next));
  e.Finish();
  EXPECT_EQ(Report(), "        0.00       10.50   Brak numeru punktu\r\n");
}

// A generated number beyond its field ends the run with nothing stored.
TEST_F(LayersToLots, GeneratedNumberBeyondItsFieldRaises) {
  TLayersExtractorToLots e(ui_);
  e.Begin(job_);
  MakeWorkFiles(e);
  Parcel(e, "10", 5, 5, kSquare);
  std::string start;
  ASSERT_TRUE(e.StartNumber("1-999998", start));
  std::int32_t next = 0;
  e.BuildPointIndex(next);
  try {
    e.AssignPointNumbers(true, start, next);
    FAIL() << "no exception";
  } catch (const Exception& x) {
    EXPECT_STREQ(x.what(), kGeneratedNumberOutOfRange);
  }
  e.Finish();
  EXPECT_EQ(db_->PointCount(), 0);
}

// Mend: a ring vertex without a point is found before anything is stored,
// reported with its coordinates, and nothing goes to the base.
TEST_F(LayersToLots, IncompleteRingStoresNothing) {
  TLayersExtractorToLots e(ui_);
  e.Begin(job_);
  MakeWorkFiles(e);
  Parcel(e, "10", 5, 5, kSquare);
  Parcel(e, "11", 25, 5, {{20, 0}, {20, 10}, {30, 10}, {30, 0}, {20, 0}});
  std::string start;
  ASSERT_TRUE(e.StartNumber("1", start));
  std::int32_t next = 0;
  e.BuildPointIndex(next);
  ASSERT_TRUE(e.AssignPointNumbers(true, start, next));
  // A vertex no numbering met.
  TLotWorkRecord broken;
  broken.Number = "12";
  broken.FirstVertex = e.VertexFile.Count();
  broken.VertexCount = 5;
  for (const auto& [x, y] : kSquare) e.VertexFile.AppendVertex(x == 10 && y == 10 ? 10.25 : x, y);
  e.LotFile.AppendLot(broken);
  // A ring of two corners, which the base would refuse half-way.
  Parcel(e, "13", 1, 1, {{0, 0}, {0, 10}, {0, 0}});
  e.SaveToDatabase(next);
  e.Finish();
  EXPECT_EQ(Report(),
            "      Błąd 1123 X:10.25 Y:10.00\r\n"
            "             13 X:1.00 Y:1.00  Brak kontynuacji połączenia\r\n");
  EXPECT_EQ(db_->PointCount(), 0);
  EXPECT_EQ(db_->LotCount(), 0);
  EXPECT_TRUE(e.StoredPoints.empty());
}

// Mend: a write of the parcel file failing while storing leaves in the
// report what the base holds now, and the error reaches the caller.
TEST_F(LayersToLots, WriteFailureWhileStoringNamesWhatWasStored) {
  TLayersExtractorToLots e(ui_);
  e.Begin(job_);
  MakeWorkFiles(e);
  Parcel(e, "10", 5, 5, kSquare);
  Parcel(e, "11", 25, 5, {{20, 0}, {20, 10}, {30, 10}, {30, 0}, {20, 0}});
  std::string start;
  ASSERT_TRUE(e.StartNumber("1", start));
  std::int32_t next = 0;
  e.BuildPointIndex(next);
  ASSERT_TRUE(e.AssignPointNumbers(true, start, next));
  std::string message;
  {
    platform::FaultPlan plan;
    plan.Op = platform::FaultOp::Write;
    plan.PathContains = "Dzialki.dat";
    plan.Nth = 3;  // the second parcel (two writes a parcel)
    platform::FaultScope fault(plan);
    try {
      e.SaveToDatabase(next);
    } catch (const Exception& x) {
      message = x.what();
    }
    EXPECT_TRUE(platform::FaultStruck());
  }
  e.Finish();
  EXPECT_NE(message.find(kStoredListInReport + job_.ReportFile), std::string::npos) << message;
  const std::string report = Report();
  EXPECT_EQ(report.rfind(kStoreInterrupted, 0), 0u) << report;
  std::string expected = std::string(kStoredPoints) + "\r\n";
  for (const std::string& n : e.StoredPoints) expected += n + "\r\n";
  expected += std::string(kStoredLots) + "\r\n10\r\n";
  EXPECT_NE(report.find(expected), std::string::npos) << report;
  EXPECT_EQ(e.StoredPoints.size(), 8u);
  EXPECT_EQ(db_->PointCount(), 8);
  EXPECT_EQ(db_->LotCount(), 1);
}

// The run as the command makes it: a report that cannot be made raises
// EErFileException; a run always deletes its work files.
TEST_F(LayersToLots, ReportNotCreatableAndWorkFilesDeleted) {
  job_.ReportFile = PathOf("brak/WarBledy.rap");
  TLayersExtractorToLots e(ui_);
  try {
    e.Run(job_);
    FAIL() << "no exception";
  } catch (const EErFileException& x) {
    EXPECT_STREQ(x.what(), kLotsReportNotCreated);
  }
  job_.ReportFile = PathOf("WarBledy.rap");
  Add(texts_, {Text(5, 5, "10")});
  TLayersExtractorToLots run(ui_);
  run.Run(job_);
  EXPECT_EQ(run.LotFile.Name(), "");
  EXPECT_EQ(run.VertexFile.Name(), "");
  EXPECT_EQ(db_->LotCount(), 0);
}

}  // namespace lotsextractor_test

namespace lotsextractor_test {

// Another workstation holding a parcel number and a point number in the
// lock file: both are reported with its user, and nothing is stored.
TEST_F(LayersToLots, NumbersLockedByAnotherWorkstationReported) {
  PeerProcess peer(HELPER_LOTSPEER);
  ASSERT_EQ(peer.Ask("openws " + PathOf("baza") + "/"), "ok 0");
  ASSERT_EQ(peer.Ask("locklot 10"), "ok 1");
  ASSERT_EQ(peer.Ask("lockpt 1-50"), "ok 1");
  // This workstation's own hold of a number is no lock against it.
  std::vector<std::string> own{"11"};
  ASSERT_TRUE(db_->LockManager->EnterGuard());
  ASSERT_TRUE(db_->LockManager->LockLotNames(own));
  ASSERT_TRUE(db_->LockManager->LeaveGuard());
  Add(texts_, {Text(5, 5, "10"), Text(25, 5, "11"), Text(10, 10, "1-50", kTextKindText, 1)});
  job_.PointNumbers = Target(texts_, 1);
  TLayersExtractorToLots e(ui_);
  EXPECT_TRUE(e.Run(job_));
  const std::string user = UserManager().GetUserName(2);
  auto row = [](const std::string& a, const std::string& b) {
    return std::string(20 - platform::Utf8ToCp1250(a).size(), ' ') + a +
           std::string(40 - platform::Utf8ToCp1250(b).size(), ' ') + b + "\r\n";
  };
  const std::string report = Report();
  EXPECT_NE(report.find(std::string(kLockedLotsTitle) + "\r\n" + row(kLockedLotsNumber, kLockedLotsUser) +
                        row("10", user)),
            std::string::npos)
      << report;
  EXPECT_NE(report.find(std::string(kLockedPointsTitle) + "\r\n" + row(kLockedPointsNumber, kLockedPointsUser) +
                        row("1-50", user)),
            std::string::npos)
      << report;
  EXPECT_EQ(report.find(row("11", user)), std::string::npos) << report;
  EXPECT_EQ(db_->LotCount(), 0);
  EXPECT_EQ(db_->PointCount(), 0);
}

}  // namespace lotsextractor_test

namespace lotsextractor_test {

struct TLotCase {
  const char* Name;
  std::vector<ObjectSaveRecord> Texts;
  bool Allow;
  std::string Report;
  std::vector<std::string> Stored;
};

// The parcel-number cases, each a run of its own over the two squares with
// parcel "7" in the base already: the report and the parcels stored.
TEST_F(LayersToLots, ParcelNumberCases) {
  const std::vector<TLotCase> cases = {
      {"a number whose parcel exists is passed over silently", {Text(5, 5, "7"), Text(5, 15, "8")}, false, "", {"8"}},
      {"a number twice: the second at its label position",
       {Text(5, 5, "20"), Text(5, 15, "20")},
       false,
       "                            20 X:5.00 Y:15.00  Powtarzający się numer działki\r\n",
       {}},
      {"a pointer is refused at the rounded text position",
       {Pointing(50.004, 50, "21", -45, -45)},
       false,
       "             21 X:50.00 Y:50.00  Niedozwolona justyfikacja lub odnośnik\r\n",
       {}},
      {"a pointer with the setting on is searched at its end", {Pointing(50, 50, "21", -45, -45)}, true, "", {"21"}},
      {"justification 5 refused, 0 accepted",
       {Justified(Text(5, 5, "22"), 5), Justified(Text(5, 15, "23"), 0)},
       false,
       "             22 X:5.00 Y:5.00  Niedozwolona justyfikacja lub odnośnik\r\n",
       {}},
      {"outside every ring with lines east, and nothing east",
       {Text(5, -5, "24"), Text(5, 30, "25")},
       false,
       "             24 X:5.00 Y:-5.00  Niezgodna suma kątów\r\n"
       "             25 X:5.00 Y:30.00  Brak kontynuacji połączenia\r\n",
       {}},
      {"a bad number at its position as stored, two decimals",
       {Text(1.234, 2.346, "2#6"), Text(5.004, 5.006, "26")},
       false,
       "            2#6 X:1.23 Y:2.35  Błędny numer działki\r\n",
       {}},
      {"an empty number sublayer", {}, false, "", {}},
  };
  Add(lines_, TwoSquares());
  const std::int32_t corner = PutSmallPoint(*db_, "9-1", 0, 0);
  const std::int32_t far = PutSmallPoint(*db_, "9-2", 100, 100);
  PutSmallLot(*db_, "7", {static_cast<std::uint32_t>(corner), static_cast<std::uint32_t>(far),
                          static_cast<std::uint32_t>(corner)});
  job_.FirstPoint = "1";
  for (const TLotCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case on the same base copy: its texts alone, and the parcels it
    // stored taken out again after.
    Write(texts_->Path() + ".keep", Read(texts_->Path()));
    Add(texts_, c.Texts);
    job_.AllowJustification = c.Allow;
    TLayersExtractorToLots e(ui_);
    EXPECT_EQ(e.Run(job_), !c.Report.empty());
    EXPECT_EQ(Report(), c.Report);
    EXPECT_EQ(e.StoredLots, c.Stored);
    for (const std::string& n : c.Stored) EXPECT_EQ(lots_->DeleteLot(n, 0, false, nullptr), 0);
    Write(texts_->Path(), Read(texts_->Path() + ".keep"));
  }
}

// What a stored parcel carries: its ring around the label, the label and
// text positions rounded, the text's justification negated for a pointer.
TEST_F(LayersToLots, StoredParcelFromPointerText) {
  Add(lines_, TwoSquares());
  Add(texts_, {Pointing(50.004, 50, "21", -45, -45), Text(10, 10, "1-30", kTextKindText, 1)});
  job_.AllowJustification = true;
  job_.FirstPoint = "1";
  job_.PointNumbers = Target(texts_, 1);
  TLayersExtractorToLots e(ui_);
  EXPECT_FALSE(e.Run(job_)) << Report();
  TLotClass lot;
  ASSERT_TRUE(lots_->FindLotEx("21", lot, true));
  EXPECT_EQ(lot.Rec.X, 5);
  EXPECT_EQ(lot.Rec.Y, 5);
  EXPECT_EQ(lot.Rec.NumberX, 50);
  EXPECT_EQ(lot.Rec.Justification, -7);
  const std::vector<std::string> ring = Ring("21");
  ASSERT_EQ(ring.size(), 5u);
  EXPECT_EQ(ring.front(), ring.back());
  EXPECT_NE(std::find(ring.begin(), ring.end(), "1-30"), ring.end());
  EXPECT_EQ(db_->PointCount(), 4);
}

}  // namespace lotsextractor_test

namespace lotsextractor_test {

// Installing the extraction switches the command on.
TEST(LayersToLotsInstall, InstallSwitchesTheCommandOn) {
  RemoveLayersToLotsExtraction();
  EXPECT_FALSE(LayersToLotsOffered());
  InstallLayersToLotsExtraction();
  EXPECT_TRUE(LayersToLotsOffered());
  RemoveLayersToLotsExtraction();
  EXPECT_FALSE(LayersToLotsOffered());
}

// Another workstation adding a point while the extraction stores under the
// guard and the write transaction, as the command holds them: it waits, and
// both finish.
TEST_F(LayersToLots, PeerAddingPointsWaitsForTheRun) {
  PeerProcess peer(HELPER_LOTSPEER);
  ASSERT_EQ(peer.Ask("openws " + PathOf("baza") + "/"), "ok 0");
  Add(lines_, TwoSquares());
  Add(texts_, {Text(5, 5, "10"), Text(5, 15, "11")});
  job_.FirstPoint = "1";
  {
    TChangeScope scope(*db_, TChangeScope::TFiles::All);
    ASSERT_TRUE(scope.Held());
    peer.Send("addpt 2-1 100 100");
    TLayersExtractorToLots e(ui_);
    EXPECT_FALSE(e.Run(job_)) << Report();
    EXPECT_EQ(e.StoredPoints.size(), 6u);
    EXPECT_EQ(peer.Read(200), "timeout");
    EXPECT_TRUE(scope.End());
  }
  EXPECT_EQ(peer.Read(), "ok 0");
  EXPECT_EQ(db_->LotCount(), 2);
  TPointGClass p;
  EXPECT_TRUE(points_->FindPointEx("2-1", p, true));
}

}  // namespace lotsextractor_test

namespace lotsextractor_test {

// The "tv_*.tmp" files in the temporary folder.
std::set<std::string> WorkFiles() {
  std::set<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(platform::TempFolder())) {
    const std::string name = e.path().filename().string();
    if (name.rfind("tv_", 0) == 0 && name.ends_with(".tmp")) out.insert(name);
  }
  return out;
}

// A run ended by an error (a generated number beyond its field) stores
// nothing and leaves no work file behind.
TEST_F(LayersToLots, FailedRunLeavesNoWorkFiles) {
  Add(lines_, TwoSquares());
  Add(texts_, {Text(5, 5, "10")});
  job_.FirstPoint = "1-999998";
  // A temporary folder of this test's own, so that no other process's
  // files come and go in it.
  const std::string runtime = PathOf("run");
  std::filesystem::create_directories(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
  EnvValue own("XDG_RUNTIME_DIR", runtime);
  ASSERT_EQ(platform::TempFolder(), runtime + "/tolvika");
  const std::set<std::string> before = WorkFiles();
  TLayersExtractorToLots e(ui_);
  try {
    e.Run(job_);
    FAIL() << "no exception";
  } catch (const Exception& x) {
    EXPECT_STREQ(x.what(), kGeneratedNumberOutOfRange);
  }
  EXPECT_TRUE(before.empty());
  EXPECT_TRUE(WorkFiles().empty());
  EXPECT_EQ(Report(), "");
  EXPECT_EQ(db_->PointCount(), 0);
  EXPECT_EQ(db_->LotCount(), 0);
}

}  // namespace lotsextractor_test
