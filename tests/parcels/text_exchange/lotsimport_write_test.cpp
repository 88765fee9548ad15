// The writing pass of the parcel import: points first, each once and only
// when it differs from the stored one; new parcels added with their rings
// (once, however often the file lists them) and an inner point computed for
// those given at 0,0; stored parcels rewritten in place when their number
// placement differs; the progress window; and a change that fails ending
// the pass with the report listing what the base holds of the import.
//
// The temporary files are laid down here as the check pass leaves them (a
// point once, in the order of first appearance; one record per block), and
// the pass runs inside the guard and the write transaction, as the command
// runs it.
#include "parcels/text_exchange/lotsimporter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cadastre/group/lots_fixture.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/lotsservice.h"
#include "cadbase/services/pointsservice.h"
#include "common/scratch_folder.h"
#include "parcels/text_exchange/lotsimportcmd.h"
#include "parcels/text_exchange/pointlinesources.h"
#include "platform/files/codepage.h"
#include "platform/files/faultinject.h"

namespace lotsimport_write_test {

using platform::Utf8ToCp1250;

struct TCorner {
  std::string Number;
  double X, Y;
  // Written as the number alone: the stored point.
  bool Stored = false;
};

// A parcel block: the number line, the parcel line as given, the ring as
// point lines "number X Y" (the closing repeat added here).
std::string Block(const std::string& Number, const std::string& LotLine, const std::vector<TCorner>& Corners) {
  std::string s = std::string(26 - std::min<std::size_t>(26, Number.size()), ' ') + Number + "\r\n";
  s += LotLine + "\r\n" + std::to_string(Corners.size() + 1) + "\r\n";
  const auto line = [](const TCorner& c) {
    if (c.Stored) return c.Number + "\r\n";
    return c.Number + " " + std::to_string(c.X) + " " + std::to_string(c.Y) + "\r\n";
  };
  for (const TCorner& c : Corners) s += line(c);
  s += line(Corners.front());
  return s;
}

// A block whose ring names stored points by number alone.
std::string StoredBlock(const std::string& Number, const std::string& LotLine, const std::vector<std::string>& Ring) {
  std::string s = std::string(26 - std::min<std::size_t>(26, Number.size()), ' ') + Number + "\r\n";
  s += LotLine + "\r\n" + std::to_string(Ring.size() + 1) + "\r\n";
  for (const std::string& n : Ring) s += n + "\r\n";
  s += Ring.front() + "\r\n";
  return s;
}

// A square of side 10 with its lower left corner at (X, Y), corners named
// Prefix-1 .. Prefix-4.
std::vector<TCorner> Square(const std::string& Prefix, double X, double Y) {
  return {{Prefix + "-1", X, Y}, {Prefix + "-2", X, Y + 10}, {Prefix + "-3", X + 10, Y + 10}, {Prefix + "-4", X + 10, Y}};
}

class TRecordingProgress : public TLotsImportProgress {
 public:
  void Show(const std::string& Caption, std::int32_t Maximum) override {
    Shown.push_back(Caption);
    Max = Maximum;
  }
  void Position(std::int32_t Position) override { Positions.push_back(Position); }
  void Hide() override { ++Hidden; }
  std::vector<std::string> Shown;
  std::int32_t Max = -1;
  std::vector<std::int32_t> Positions;
  int Hidden = 0;
};

// The guard and the write transaction of the command around one stage.
class TCommandLocks {
 public:
  explicit TCommandLocks(TDataBase& Base) : base_(Base) {
    guard_ = base_.LockManager && base_.LockManager->EnterGuard();
    base_.LockFiles(true);
  }
  ~TCommandLocks() { End(); }
  bool End() {
    if (ended_) return true;
    ended_ = true;
    bool ok = base_.UnlockFiles(true);
    if (guard_) ok = base_.LockManager->LeaveGuard() && ok;
    return ok;
  }

 private:
  TDataBase& base_;
  bool guard_ = false;
  bool ended_ = false;
};

class LotsImportWriteTest : public ::testing::Test {
 protected:
  TLotsImportOptions Options(const std::string& Secondary) {
    TLotsImportOptions o;
    o.SecondaryName = files.Put("wtorny.txt", Secondary);
    o.ReportName = files / "raport.rap";
    o.Decimals = 2;
    return o;
  }

  // The temporary files as the check pass leaves them for these bytes.
  void LayDown(TLotsImporter& Importer) {
    ASSERT_TRUE(Importer.Temp.Create(false));
    TPointsServiceLookup lookup(Group().PointsService(), Group().Base().PointFormat);
    TLotBlockReadOptions read;
    read.LotNumberFormat = Group().Base().LotFormat;
    read.PointLines.Resolution = Importer.Resolution();
    TLotBlockReader reader(Importer.SecondaryBytes(), lookup, Importer, read);
    TLotRecord lot;
    for (TReadParcelResult r; (r = reader.ReadParcel(lot)) != TReadParcelResult::End;) {
      ASSERT_EQ(r, TReadParcelResult::Read) << lot.Number;
      for (const TRingEntry& e : reader.Ring()) {
        bool error = false;
        if (Importer.Temp.HasPoint(e.Number, error)) continue;
        ASSERT_FALSE(error);
        ASSERT_TRUE(Importer.Temp.AppendPoint(e));
      }
      TTempLotRecord rec;
      rec.Number = lot.Number;
      rec.RingCount = lot.RingCount;
      ASSERT_TRUE(Importer.Temp.AppendLot(TImportSide::Secondary, rec));
    }
    ASSERT_EQ(Importer.ErrorState(), kLotsImportOk);
  }

  // The pass inside the command's locks; the end of the transaction must
  // go through unless a fault was armed.
  bool Write(TLotsImporter& Importer, bool EndOk = true) {
    TCommandLocks locks(Group().Base());
    const bool result = Importer.ImportAll();
    EXPECT_EQ(locks.End(), EndOk);
    return result;
  }

  TLotsDB& Group() { return *scene->Group; }
  bool FindLot(const std::string& Number, TLotClass& Lot) { return Group().LotsService().FindLotEx(Number, Lot, true); }
  bool FindPoint(const std::string& Number, TPointGClass& Point) {
    return Group().PointsService().FindPointEx(Number, Point, true);
  }
  std::vector<std::string> RingOf(const TLotRecord& Lot) {
    TStrList list;
    EXPECT_TRUE(Group().LotsService().ReadLotRing(Lot, kRingNumbers, list));
    std::vector<std::string> ring;
    for (std::int32_t i = 0; i < list.Count(); ++i) ring.push_back(list.Get(i));
    return ring;
  }
  std::string Report() { return ScratchFolder::Get(files / "raport.rap"); }

  std::unique_ptr<TLotsScene> scene = std::make_unique<TLotsScene>();
  ScratchFolder files;
};

// --- Points ---------------------------------------------------------------------------

TEST_F(LotsImportWriteTest, PointsAreWrittenBeforeTheParcelsAndAnEqualPointIsNotRewritten) {
  // 7-1 stands on three new points and the stored 1-1 as it is stored; 1-9
  // comes with new coordinates.
  const std::string file =
      Block("7-1", "5 5", {{"1-1", 0, 0, true}, {"5-1", 0, -10}, {"5-2", -10, -10}, {"5-3", -10, 0}}) +
      Block("7-2", "45 45", {{"1-9", 41, 41}, {"5-4", 41, 49}, {"5-5", 49, 49}, {"5-6", 49, 41}});
  TPointGClass before1, before9;
  ASSERT_TRUE(FindPoint("1-1", before1));
  ASSERT_TRUE(FindPoint("1-9", before9));
  const std::int32_t recordsBefore = FileLen(Group().Base().Points);

  TLotsImporter importer(Options(file), Group());
  LayDown(importer);
  ASSERT_TRUE(Write(importer));

  // The parcels found every ring point in the base: the points came first.
  TLotClass l1, l2;
  ASSERT_TRUE(FindLot("7-1", l1));
  ASSERT_TRUE(FindLot("7-2", l2));
  EXPECT_EQ(RingOf(l1.Rec), (std::vector<std::string>{"1-1", "5-1", "5-2", "5-3", "1-1"}));
  EXPECT_EQ(RingOf(l2.Rec), (std::vector<std::string>{"1-9", "5-4", "5-5", "5-6", "1-9"}));
  EXPECT_EQ(importer.PartialChanges.Points, (std::vector<std::string>{"5-1", "5-2", "5-3", "1-9", "5-4", "5-5", "5-6"}));
  EXPECT_EQ(importer.PartialChanges.Lots, (std::vector<std::string>{"7-1", "7-2"}));

  // 1-1 kept its record (only its new link to 7-1 changed it); 1-9 moved.
  TPointGClass after1, after9;
  ASSERT_TRUE(FindPoint("1-1", after1));
  ASSERT_TRUE(FindPoint("1-9", after9));
  EXPECT_EQ(after1.RecNo, before1.RecNo);
  EXPECT_EQ(after1.Rec.Modified, before1.Rec.Modified);
  EXPECT_EQ(after1.Rec.Changed, before1.Rec.Changed);
  EXPECT_EQ(after9.Rec.X, 41);
  EXPECT_EQ(after9.Rec.Y, 41);
  // Six new points and the moved 1-9's new version.
  EXPECT_EQ(FileLen(Group().Base().Points), recordsBefore + 7);
  EXPECT_EQ(importer.ErrorState(), kLotsImportOk);
  EXPECT_FALSE(importer.ChangedInPart);
}

// --- Inner points ---------------------------------------------------------------------

TEST_F(LotsImportWriteTest, InnerPointOnTheScanLineOrTheVertexMeanWithAWarning) {
  // A comb of T teeth reaching over the vertex mean: 2T crossings.
  const auto comb = [](int Teeth) {
    std::vector<TCorner> c{{"c", 0, 0}};
    for (int i = 0; i < Teeth; ++i) {
      c.push_back({"c", 10, 2.0 * i});
      c.push_back({"c", 10, 2.0 * i + 1});
      c.push_back({"c", 1, 2.0 * i + 1});
      c.push_back({"c", 1, 2.0 * i + 2});
    }
    c.push_back({"c", 0, 2.0 * Teeth});
    return c;
  };
  const double k = 0.0012345;
  struct Case {
    const char* name;
    std::vector<TCorner> corners;
    // Expected; none: the vertex mean plus the offset.
    std::optional<double> x, y;
    bool warned;
  };
  const Case cases[] = {
      {"square", {{"a", 0, 0}, {"a", 0, 10}, {"a", 10, 10}, {"a", 10, 0}}, 5 + k, 5, false},
      {"U shape: the arm of the largest Y, not the notch",
       {{"a", 0, 0}, {"a", 0, 30}, {"a", 20, 30}, {"a", 20, 20}, {"a", 10, 20}, {"a", 10, 10}, {"a", 20, 10}, {"a", 20, 0}},
       12.5 + k,
       25,
       false},
      {"all vertices on one X: no crossing", {{"a", 3, 0}, {"a", 3, 10}, {"a", 3, 20}}, 3 + k, 10 + k, true},
      {"50 crossings are placed", comb(25), std::nullopt, 48.5, false},
      {"52 crossings are too many", comb(26), std::nullopt, std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TLotsImporter importer(Options(Block("7-1", "0 0", Square("5", 0, 0))), Group());
    std::vector<TRingEntry> ring;
    double sx = 0, sy = 0;
    for (const TCorner& v : c.corners) {
      TRingEntry e;
      e.Number = v.Number;
      e.X = v.X;
      e.Y = v.Y;
      ring.push_back(e);
      sx += v.X;
      sy += v.Y;
    }
    ring.push_back(ring.front());
    const double n = static_cast<double>(c.corners.size());
    double x = -1, y = -1;
    importer.ComputeNumberPoint(ring, "7-1", x, y);
    EXPECT_DOUBLE_EQ(x, c.x.value_or(sx / n + k));
    EXPECT_DOUBLE_EQ(y, c.y.value_or(sy / n + k));
    EXPECT_EQ(importer.ErrorState(), c.warned ? kLotsImportWarnings : kLotsImportOk);
    importer.FreeTempFiles();
    // A report without messages is deleted.
    EXPECT_EQ(Report(), c.warned ? Utf8ToCp1250("Proszę sprawdzić punkt wstawienia numeru działki 7-1\r\n") : "");
  }
}

TEST_F(LotsImportWriteTest, NewParcelsAt00GetTheirInnerPointAndTheNumberOnIt) {
  const std::vector<TCorner> u{{"6-1", 0, 0},   {"6-2", 0, 30},  {"6-3", 20, 30}, {"6-4", 20, 20},
                               {"6-5", 10, 20}, {"6-6", 10, 10}, {"6-7", 20, 10}, {"6-8", 20, 0}};
  const std::string file = Block("7-1", "0 0", Square("5", 100, 100)) +
                           // A leader at 0,0: the number sits on its point, without one.
                           Block("7-2", "0 0 0 0 T 3", u) +
                           // Given inner point and placement.
                           Block("7-3", "2 2 4 4 N 5", Square("8", 200, 200));
  TLotsImporter importer(Options(file), Group());
  LayDown(importer);
  ASSERT_TRUE(Write(importer));
  TLotClass l;
  const struct {
    const char* Number;
    double X, Y;
    int Justification;
  } placed[] = {{"7-1", 105.0012345, 105, 7}, {"7-2", 12.5012345, 25, 3}};
  for (const auto& p : placed) {
    SCOPED_TRACE(p.Number);
    ASSERT_TRUE(FindLot(p.Number, l));
    EXPECT_DOUBLE_EQ(l.Rec.X, p.X);
    EXPECT_DOUBLE_EQ(l.Rec.Y, p.Y);
    EXPECT_EQ(l.Rec.NumberX, l.Rec.X);
    EXPECT_EQ(l.Rec.NumberY, l.Rec.Y);
    EXPECT_EQ(l.Rec.Justification, p.Justification);
  }
  // Given inner point and placement are kept.
  ASSERT_TRUE(FindLot("7-3", l));
  EXPECT_EQ(l.Rec.X, 2);
  EXPECT_EQ(l.Rec.NumberX, 4);
  EXPECT_EQ(l.Rec.Justification, 5);
  EXPECT_EQ(importer.ErrorState(), kLotsImportOk);
}

TEST_F(LotsImportWriteTest, AParcelThatCannotBePlacedIsAddedWithTheMeanAndAWarning) {
  // Every vertex on X = 3 (a degenerate ring the check would refuse by its
  // angle sum; here the temporary files are laid down by hand).
  const std::string file = Block("7-1", "0 0", {{"5-1", 3, 0}, {"5-2", 3, 10}, {"5-3", 3, 20}});
  TLotsImporter importer(Options(file), Group());
  ASSERT_TRUE(importer.Temp.Create(false));
  const double ys[] = {0, 10, 20};
  for (int i = 0; i < 3; ++i) {
    TRingEntry e;
    e.Number = "5-" + std::to_string(i + 1);
    e.X = 3;
    e.Y = ys[i];
    ASSERT_TRUE(importer.Temp.AppendPoint(e));
  }
  ASSERT_TRUE(importer.Temp.AppendLot(TImportSide::Secondary, {"7-1", 4, 0}));
  ASSERT_TRUE(Write(importer));
  TLotClass l;
  ASSERT_TRUE(FindLot("7-1", l));
  EXPECT_DOUBLE_EQ(l.Rec.X, 3.0012345);
  EXPECT_DOUBLE_EQ(l.Rec.Y, 10.0012345);
  EXPECT_EQ(importer.ErrorState(), kLotsImportWarnings);
  importer.FreeTempFiles();
  EXPECT_EQ(Report(), Utf8ToCp1250("Proszę sprawdzić punkt wstawienia numeru działki 7-1\r\n"));
}

// --- Parcels --------------------------------------------------------------------------

TEST_F(LotsImportWriteTest, TheSameNewParcelListedTwiceIsAddedOnce) {
  const std::string file = Block("7-1", "5 5", Square("5", 0, 100)) + Block("7-1", "6 6", Square("5", 0, 100));
  TLotsImporter importer(Options(file), Group());
  LayDown(importer);
  const std::int32_t recordsBefore = FileLen(Group().Base().Lots);
  ASSERT_TRUE(Write(importer));
  TLotClass l;
  ASSERT_TRUE(FindLot("7-1", l));
  EXPECT_EQ(l.Rec.X, 5) << "the first block's";
  EXPECT_EQ(FileLen(Group().Base().Lots), recordsBefore + 1);
  EXPECT_EQ(importer.PartialChanges.Lots, std::vector<std::string>{"7-1"});
  EXPECT_EQ(importer.ErrorState(), kLotsImportOk);
}

TEST_F(LotsImportWriteTest, AStoredParcelDifferingInItsNumberPositionIsRewrittenInPlaceWithItsRing) {
  // 2-1 and 2-2 stored with inner point (5, 5) and justification 7.
  for (const char* n : {"2-1", "2-2"}) {
    TLotClass stored;
    ASSERT_TRUE(FindLot(n, stored));
    TLotRecord changed = stored.Rec;
    changed.X = changed.Y = changed.NumberX = changed.NumberY = 5;
    changed.Justification = 7;
    ASSERT_EQ(Group().LotsService().WriteLotIfChanged(changed, stored.Rec, -1), kLotWritten);
  }
  TLotClass before1, before2;
  ASSERT_TRUE(FindLot("2-1", before1));
  ASSERT_TRUE(FindLot("2-2", before2));
  const std::string file = StoredBlock("2-1", "5 5 3 4 N 7", {"1-1", "1-2", "1-3", "1-4"}) +
                           StoredBlock("2-2", "5 5", {"1-2", "1-5", "1-6", "1-3"});
  TLotsImporter importer(Options(file), Group());
  LayDown(importer);
  const std::int32_t recordsBefore = FileLen(Group().Base().Lots);
  ASSERT_TRUE(Write(importer));

  TLotClass after1, after2;
  ASSERT_TRUE(FindLot("2-1", after1));
  ASSERT_TRUE(FindLot("2-2", after2));
  EXPECT_EQ(after1.RecNo, before1.RecNo);
  EXPECT_EQ(after1.Rec.NumberX, 3);
  EXPECT_EQ(after1.Rec.NumberY, 4);
  EXPECT_EQ(after1.Rec.X, 5);
  EXPECT_EQ(after1.Rec.RingOffset, before1.Rec.RingOffset) << "the ring is not rewritten";
  EXPECT_EQ(after1.Rec.Created, before1.Rec.Created);
  EXPECT_EQ(after2.Rec, before2.Rec) << "nothing differs: nothing written";
  EXPECT_EQ(FileLen(Group().Base().Lots), recordsBefore);
  EXPECT_TRUE(importer.PartialChanges.Points.empty()) << "the stored points equal the file's";
  EXPECT_EQ(importer.PartialChanges.Lots, std::vector<std::string>{"2-1"});
}

TEST_F(LotsImportWriteTest, ProgressCountsPointsAndParcelsAndMovesEveryHundred) {
  // 35 squares of their own corners (140 points) and 5 triangles over
  // corners of the first five: 40 parcels.
  std::string file;
  for (int i = 0; i < 35; ++i) file += Block("8-" + std::to_string(i + 1), "5 5", Square(std::to_string(100 + i), 20.0 * i, 1000));
  for (int i = 0; i < 5; ++i) {
    const std::string p = std::to_string(100 + i);
    file += StoredBlock("9-" + std::to_string(i + 1), "5 5", {p + "-1", p + "-2", p + "-3"});
  }
  TLotsImporter importer(Options(file), Group());
  TRecordingProgress progress;
  importer.Progress = &progress;
  // The triangles' corners exist only after the squares' points are
  // written: lay the temporary files down from the squares, then the
  // triangles' records.
  ASSERT_TRUE(importer.Temp.Create(false));
  for (int i = 0; i < 35; ++i) {
    for (const TCorner& c : Square(std::to_string(100 + i), 20.0 * i, 1000)) {
      TRingEntry e;
      e.Number = c.Number;
      e.X = c.X;
      e.Y = c.Y;
      e.NumberX = c.X;
      e.NumberY = c.Y;
      e.Justification = 7;
      ASSERT_TRUE(importer.Temp.AppendPoint(e));
    }
    ASSERT_TRUE(importer.Temp.AppendLot(TImportSide::Secondary, {"8-" + std::to_string(i + 1), 5, 0}));
  }
  for (int i = 0; i < 5; ++i)
    ASSERT_TRUE(importer.Temp.AppendLot(TImportSide::Secondary, {"9-" + std::to_string(i + 1), 4, 0}));
  ASSERT_TRUE(Write(importer));
  EXPECT_EQ(progress.Shown, std::vector<std::string>{"Import działek trwa..."});
  EXPECT_EQ(progress.Max, 180);
  EXPECT_EQ(progress.Positions, std::vector<std::int32_t>{100});
  EXPECT_EQ(progress.Hidden, 1);
  EXPECT_EQ(importer.Counter, 180);
  EXPECT_EQ(importer.PartialChanges.Points.size(), 140u);
  EXPECT_EQ(importer.PartialChanges.Lots.size(), 40u);
}

// --- A change that fails ---------------------------------------------------------------

TEST_F(LotsImportWriteTest, AFailedChangeEndsThePassAndTheReportListsWhatTheBaseHolds) {
  // Four new squares on new corners.
  std::string file;
  for (int i = 0; i < 4; ++i) file += Block("7-" + std::to_string(i + 1), "5 5", Square(std::to_string(5 + i), 20.0 * i, 100));
  const auto points = [](int Squares) {
    std::vector<std::string> n;
    for (int i = 0; i < Squares; ++i)
      for (int k = 1; k <= 4; ++k) n.push_back(std::to_string(5 + i) + "-" + std::to_string(k));
    return n;
  };
  const auto listed = [](const char* Title, const std::vector<std::string>& Numbers) {
    std::string s = Utf8ToCp1250(Title) + "\r\n";
    for (const std::string& n : Numbers) s += "  " + n + "\r\n";
    return s;
  };
  const std::string stopped = "\r\n  Import przerwany.\r\n";
  struct Case {
    const char* name;
    platform::FaultPlan fault;
    std::vector<std::string> archived;  // left by the replacement stage
    std::string failure;                // the report's first lines
    std::vector<std::string> points, lots;
    bool changedInPart;
  };
  const Case cases[] = {
      {"the third parcel's ring cannot be written",
       {platform::FaultOp::Write, 3, false, "Polaczen"},
       {},
       Utf8ToCp1250("Błąd w bazie podczas odczytu punktów należących do importowanej działki 7-3") + stopped,
       points(4),
       {"7-1", "7-2"},
       true},
      {"after the replacement archived two parcels",
       {platform::FaultOp::Write, 1, false, "Polaczen"},
       {"2-1", "2-2"},
       Utf8ToCp1250("Błąd w bazie podczas odczytu punktów należących do importowanej działki 7-1") + stopped,
       points(4),
       {},
       true},
      {"the first point cannot be written", {platform::FaultOp::Write, 1, false, "Punkty.dat"}, {},
       Utf8ToCp1250("Nie można zapisać punktu 5-1") + stopped, {}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TLotsImporter importer(Options(file), Group());
    LayDown(importer);
    importer.PartialChanges.Archived = c.archived;
    bool result = true;
    {
      TCommandLocks locks(Group().Base());
      platform::FaultScope fault(c.fault);
      result = importer.ImportAll();
      EXPECT_TRUE(platform::FaultStruck());
      locks.End();
    }
    EXPECT_FALSE(result);
    EXPECT_EQ(importer.ErrorState(), kLotsImportErrors);
    EXPECT_EQ(importer.ChangedInPart, c.changedInPart);
    EXPECT_EQ(importer.PartialChanges.Points, c.points);
    EXPECT_EQ(importer.PartialChanges.Lots, c.lots);
    std::string expected = c.failure;
    if (!c.archived.empty()) expected += listed("Działki przeniesione do archiwum przed błędem:", c.archived);
    if (!c.points.empty()) expected += listed("Punkty zapisane przed błędem:", c.points);
    if (!c.lots.empty()) expected += listed("Działki zapisane przed błędem:", c.lots);
    importer.FreeTempFiles();
    EXPECT_EQ(Report(), expected);
    // What the report lists is in the base; the parcel that failed and the
    // ones after it are not.
    for (const std::string& n : c.lots) {
      TLotClass l;
      EXPECT_TRUE(FindLot(n, l)) << n;
    }
    for (int i = static_cast<int>(c.lots.size()) + 1; i <= 4; ++i) {
      TLotClass l;
      EXPECT_FALSE(FindLot("7-" + std::to_string(i), l)) << i;
    }
    // The command's question says so and names the report.
    if (c.changedInPart) {
      const TLotsImportNotice q = LotsImportChangedInPartQuestion(importer.ReportPath(), false);
      EXPECT_NE(q.Text.find("zmianie części bazy"), std::string::npos) << q.Text;
      EXPECT_NE(q.Text.find(importer.ReportPath()), std::string::npos) << q.Text;
    }
    // Next case on a fresh base.
    scene = std::make_unique<TLotsScene>();
  }
}

}  // namespace lotsimport_write_test
