// The point import over a small shared base: one table of check-pass
// refusals (protected fields, a move beyond the limit, a new number met
// twice, reservations and a reservation store that cannot answer, bad lines
// answered "Tak" and "Nie"), each leaving the base's files as they were and
// every lock released before its message; one table of accepted imports (a
// move equal to the limit, ticked fields rewritten, an unchanged point left
// alone, the selective import, form-1 defaults and the stamping document);
// 2,500 points lock-tested in batches of 1000, 1000 and 500 with this
// workstation's own lock not counting; a failed write naming its point with
// the points before it on disk; an exception thrown through the run; and
// with a second workstation (the helper program pointimportpeer): a point it
// holds opens the lock window, it waits on the guard until the import ends,
// a number it reserved for its job is refused, and the file it rewrites
// between the passes changes nothing of what is imported.
#include "parcels/text_exchange/pointimport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "cadastre/group/lotsdb.h"
#include "cadbase/operats/operatservice.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/pointsservice.h"
#include "cadbase/services/reservationstore.h"
#include "cadbase/small_base.h"
#include "common/fail.h"
#include "common/peer_process.h"
#include "common/scratch_folder.h"
#include "parcels/text_exchange/exchange_fakes.h"
#include "parcels/text_exchange/export_fakes.h"
#include "parcels/text_exchange/pointimportwnd.h"
#include "parcels/text_exchange/pointlines.h"
#include "platform/files/faultinject.h"
#include "platform/files/files.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/forms/dialogs.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace pointimport_test {

using namespace platform;
using exchange_fakes::Rec;

struct TShown {
  std::string Kind;  // error, info, ask, locked
  std::string Text;
  std::string Caption;
  bool LocksFree = false;  // the guard and the base's transaction released when shown
  friend bool operator==(const TShown& A, const TShown& B) {
    return A.Kind == B.Kind && A.Text == B.Text && A.Caption == B.Caption;
  }
};

std::ostream& operator<<(std::ostream& Out, const TShown& S) {
  return Out << S.Kind << " \"" << S.Text << "\" \"" << S.Caption << "\"";
}

// Records what the import shows; questions take the queued answers, then
// "Nie".
class TRecordingUi : public TPointImportUi {
 public:
  explicit TRecordingUi(std::function<bool()> LocksFree) : locksFree_(std::move(LocksFree)) {}
  void Error(const std::string& Text, const std::string& Caption) override { Add("error", Text, Caption); }
  void Information(const std::string& Text, const std::string& Caption) override { Add("info", Text, Caption); }
  bool Ask(const std::string& Text, const std::string& Caption) override {
    Add("ask", Text, Caption);
    return asked_ < Answers.size() && Answers[asked_++];
  }
  void Locked(const std::string& Message, const TObjList& Conflicts) override {
    Add("locked", Message, "");
    for (std::int32_t i = 0; i < Conflicts.Count(); ++i) {
      const auto* e = static_cast<const TErrorElem*>(Conflicts.Get(i));
      Holders.push_back({e->Index, e->ClientId});
    }
  }
  void ProgressStart(const std::string& Caption, std::int64_t Maximum) override {
    ++Starts;
    ProgressCaption = Caption;
    ProgressMaximum = Maximum;
  }
  void ProgressPosition(std::int64_t Position) override {
    Positions.push_back(Position);
    if (OnPosition) OnPosition();
  }
  void ProgressEnd() override { ++Ends; }
  void Hourglass(bool On) override { HourglassOn = On; }

  std::vector<TShown> Shown;
  std::vector<bool> Answers;
  std::vector<std::pair<std::int32_t, std::uint16_t>> Holders;
  int Starts = 0;
  int Ends = 0;
  std::string ProgressCaption;
  std::int64_t ProgressMaximum = -1;
  std::vector<std::int64_t> Positions;
  std::function<void()> OnPosition;
  bool HourglassOn = false;

 private:
  void Add(const char* Kind, const std::string& Text, const std::string& Caption) {
    Shown.push_back({Kind, Text, Caption, locksFree_()});
  }
  std::function<bool()> locksFree_;
  std::size_t asked_ = 0;
};

// A reservation service that answers "reserved" for every number, able to
// tell or not.
class TFakeReservations : public TReservationService {
 public:
  explicit TFakeReservations(bool Unchecked) : unchecked_(Unchecked) {}
  void OpenFiles(bool) override {}
  bool IsOpen() const override { return true; }
  bool IsReservedForOther(const std::string& Key, bool) override {
    Asked.push_back(Key);
    return true;
  }
  bool IsNumberAvailable(const std::string&) override { return false; }
  bool CannotCheck() const override { return unchecked_; }
  std::vector<std::string> Asked;

 private:
  bool unchecked_;
};

std::string FileOf(const std::vector<std::string>& Lines) {
  std::string bytes;
  for (const auto& line : Lines) bytes += EncodeExchangeLine(line);
  return bytes;
}

const TShown kCheckFailed{"info", "Import nie może zostać przeprowadzony z powodu błędów", "", false};

TShown Protected(const std::string& Number) {
  return {"error", "Punkt " + Number + " istnieje i nie można go zmodyfikować", "Błąd", false};
}

class PointImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    base = MakeSmallBase(dir.Path(), 7, true);
    ASSERT_EQ(base->Error, 0);
    ASSERT_TRUE(base->LockManager);
    points = std::make_unique<TPointsService>(*base);
    // The stored point the tables change: number position apart from the
    // point, feature 3, stabilised, justification 5 without a leader.
    Store(Rec("1-1", 100, 200, 101, 202, 3, true, 5));
  }
  void TearDown() override { SetPointImportPassHook({}); }

  void Store(TPointRecord Point, std::uint32_t Document = 0) {
    ASSERT_EQ(points->AddPoint(Point, Document, false, nullptr, 100), kPointWritten) << Point.Number;
  }
  bool Find(const std::string& Number, TPointRecord& Point) {
    TPointGClass found;
    if (!points->FindPointEx(Number, found, true)) return false;
    Point = found.Rec;
    return true;
  }

  // Neither this process's guard nor its transaction over the base is held:
  // the guard byte can be locked through a handle of our own, and the
  // base's lock anchor has no hold open.
  bool LocksFree() const {
    File probe;
    if (!probe.Open(dir / "tolvika.loc", FileAccess::ReadWrite, FileShare::DenyNone)) return false;
    if (!probe.LockRange(8, 1)) return false;
    probe.UnlockRange(8, 1);
    return base->LockAnchor.LockDepth == 0;
  }

  TRecordingUi Ui() {
    return TRecordingUi([this] { return LocksFree(); });
  }

  TPointImportResult Import(const std::vector<std::string>& Lines, const TPointImportOptions& Options,
                            TRecordingUi& Ui, std::int32_t Stamp = 0) {
    TPointImportServices services{*base, *points, nullptr};
    return RunPointImport(services, Options, FileOf(Lines), Stamp, Ui);
  }

  ScratchFolder dir;
  std::unique_ptr<TDataBase> base;
  std::unique_ptr<TPointsService> points;
};

// The exact line of the stored point, and its variants.
const std::string kSame = "1-1 100.00 200.00 101.00 202.00 3 T N 5";

struct RefusalCase {
  const char* What;
  std::vector<std::string> Lines;
  std::function<void(TPointImportOptions&)> Set;
  std::vector<TShown> Expected;
  std::int64_t Lines_ = 0;  // counted lines
  int Reservations = 0;     // 1 a number reserved, 2 a store that cannot answer
  std::vector<bool> Answers = {};
};

std::vector<RefusalCase> Refusals() {
  const auto none = [](TPointImportOptions&) {};
  const auto coords = [](double Limit) {
    return [Limit](TPointImportOptions& O) {
      O.Coordinates = true;
      O.Displacement = Limit;
    };
  };
  const TShown askBad{"ask", "Błędna linia: zła linia\n\rPrzerwać odczyt kolejnych linii ?", "Błąd", false};
  const TShown askBad2{"ask", "Błędna linia: też zła\n\rPrzerwać odczyt kolejnych linii ?", "Błąd", false};
  return {
      {"coordinates without their box", {"8-1 1 1", "1-1 100.01 200.00 101.00 202.00 3 T N 5"}, none,
       {Protected("1-1"), kCheckFailed}, 2},
      {"number position without its box",
       {"1-1 100.00 200.00 101.00 202.50 3 T N 5"},
       [](TPointImportOptions& O) { O.NCoordinates = false; },
       {Protected("1-1"), kCheckFailed}, 1},
      {"feature without its box", {"1-1 100.00 200.00 101.00 202.00 4 T N 5"}, none, {Protected("1-1"), kCheckFailed}, 1},
      {"stabilisation without its box", {"1-1 100.00 200.00 101.00 202.00 3 N N 5"}, none,
       {Protected("1-1"), kCheckFailed}, 1},
      {"a leader (the justification's sign) without Align", {"1-1 100.00 200.00 101.00 202.00 3 T T 5"}, none,
       {Protected("1-1"), kCheckFailed}, 1},
      {"justification without Align", {"1-1 100.00 200.00 101.00 202.00 3 T N 6"}, none,
       {Protected("1-1"), kCheckFailed}, 1},
      {"a move one hundredth beyond the limit", {"1-1 100.61 200.80 101.00 202.00 3 T N 5"}, coords(1.0),
       {Protected("1-1"), kCheckFailed}, 1},
      {"a new number met twice", {"8-1 1 2", "8-2 3 4", "8-1 5 6", "8-3 1 1"}, none,
       {Protected("8-1"), kCheckFailed}, 3},
      {"a number reserved for another job", {"8-1 1 2"}, none,
       {{"error", "Punkt 8-1 jest zarezerwowany", "Błąd"}, kCheckFailed}, 1, 1},
      {"a reservation store that cannot answer", {"8-1 1 2"}, none,
       {{"error", kReservationCheckFailedText, kReservationCaption}, kCheckFailed}, 1, 2},
      {"a bad line answered Tak stops reading", {"8-1 1 2", "zła linia", "8-2 1 2", "też zła"}, none,
       {askBad, kCheckFailed}, 2, 0, {true}},
      // After the first failure accepted lines are not tested (the changed
      // coordinates of 1-1 are not reported), bad ones are still shown.
      {"bad lines answered Nie are all shown",
       {"zła linia", "8-1 1 2", "", "1-1 999.00 999.00", "   ", "też zła"}, none,
       {askBad, askBad2, kCheckFailed}, 4, 0, {false, false}},
      // Coordinates the base's check would call damaged: the line is named
      // with its reason, and no line before it is written either.
      {"an X of 1e26 answered Tak stops reading", {"8-1 1 2", "8-2 1e26 2", "8-3 1 2"}, none,
       {{"ask", "Współrzędna poza dopuszczalnym zakresem w linii: 8-2 1e26 2\n\rPrzerwać odczyt kolejnych linii ?",
         "Błąd", false},
        kCheckFailed},
       2, 0, {true}},
      {"a Y of 5.8e306 of an existing point with every box ticked", {"1-1 100.00 5.8e306 101.00 202.00 3 T N 5"},
       [](TPointImportOptions& O) {
         O.SelectiveImport = true;
         O.Coordinates = true;
       },
       {{"ask",
         "Współrzędna poza dopuszczalnym zakresem w linii: 1-1 100.00 5.8e306 101.00 202.00 3 T N 5\n\r"
         "Przerwać odczyt kolejnych linii ?",
         "Błąd", false},
        kCheckFailed},
       1},
  };
}

TEST_F(PointImportTest, CheckPassRefusalsWriteNothing) {
  for (const RefusalCase& c : Refusals()) {
    SCOPED_TRACE(c.What);
    if (c.Reservations != 0) base->Reservations = std::make_unique<TFakeReservations>(c.Reservations == 2);
    const std::string before = SmallBaseFilesText(dir.Path());
    TPointImportOptions options;
    c.Set(options);
    TRecordingUi ui = Ui();
    ui.Answers = c.Answers;
    const TPointImportResult result = Import(c.Lines, options, ui);
    EXPECT_EQ(result.Status, TPointImportStatus::CheckFailed);
    EXPECT_EQ(result.Lines, c.Lines_);
    EXPECT_EQ(ui.Shown, c.Expected);
    // Every message comes after the locks went back.
    for (const TShown& s : ui.Shown) EXPECT_TRUE(s.LocksFree) << s;
    EXPECT_EQ(ui.Starts, 0);
    EXPECT_FALSE(ui.HourglassOn);
    EXPECT_EQ(SmallBaseFilesText(dir.Path()), before);
    EXPECT_TRUE(LocksFree());
    base->Reservations = std::make_unique<TNullReservationService>(*base);
  }
}

struct AcceptedCase {
  const char* What;
  std::vector<std::string> Lines;
  std::function<void(TPointImportOptions&)> Set;
  std::int64_t Added = 0, Modified = 0, Unchanged = 0;
  // The stored 1-1 (or 8-1) afterwards.
  std::string Number;
  TPointRecord Expected;
  std::uint32_t Document = 0;
};

std::vector<AcceptedCase> Accepted() {
  const auto coords = [](double Limit) {
    return [Limit](TPointImportOptions& O) {
      O.Coordinates = true;
      O.Displacement = Limit;
    };
  };
  return {
      {"a move equal to the limit", {"1-1 100.60 200.80 101.00 202.00 3 T N 5"}, coords(1.0), 0, 1, 0, "1-1",
       Rec("1-1", 100.6, 200.8, 101, 202, 3, true, 5)},
      {"a move equal to a limit not exact in binary", {"1-1 100.30 200.00 101.00 202.00 3 T N 5"}, coords(0.3), 0,
       1, 0, "1-1", Rec("1-1", 100.3, 200, 101, 202, 3, true, 5)},
      {"a ticked field rewritten", {"1-1 100.00 200.00 101.00 202.00 9 N N 5"},
       [](TPointImportOptions& O) {
         O.Feature = true;
         O.Stabilization = true;
       },
       0, 1, 0, "1-1", Rec("1-1", 100, 200, 101, 202, 9, false, 5)},
      {"a number position moved (ticked at the start)", {"1-1 100.00 200.00 105.00 206.00 3 T N 5"},
       [](TPointImportOptions&) {}, 0, 1, 0, "1-1", Rec("1-1", 100, 200, 105, 206, 3, true, 5)},
      {"a point that differs in nothing is left alone", {kSame}, [](TPointImportOptions&) {}, 0, 0, 1, "1-1",
       Rec("1-1", 100, 200, 101, 202, 3, true, 5)},
      {"the selective import takes only the ticked fields",
       {"1-1 555.00 666.00 1.00 2.00 8 N T 2"},
       [](TPointImportOptions& O) {
         O.SelectiveImport = true;
         O.Feature = true;
         O.NCoordinates = false;
       },
       0, 1, 0, "1-1", Rec("1-1", 100, 200, 101, 202, 8, true, 5)},
      {"form 1 takes the defaults and the stamping document", {"8-1 10.004 20.006"},
       [](TPointImportOptions& O) {
         O.DefaultFeature = 7;
         O.DefaultStab = true;
       },
       1, 0, 0, "8-1", Rec("8-1", 10, 20.01, 10, 20.01, 7, true, 7), 4},
  };
}

TEST_F(PointImportTest, AcceptedLinesAreWrittenAsTheOptionsSay) {
  for (const AcceptedCase& c : Accepted()) {
    SCOPED_TRACE(c.What);
    // Each case starts from the stored point as SetUp made it.
    base.reset();
    points.reset();
    ScratchFolder fresh;
    base = MakeSmallBase(fresh.Path(), 7, true);
    points = std::make_unique<TPointsService>(*base);
    Store(Rec("1-1", 100, 200, 101, 202, 3, true, 5));
    TPointRecord old;
    ASSERT_TRUE(Find("1-1", old));
    const std::string before = SmallBaseFilesText(fresh.Path());
    TPointImportOptions options;
    c.Set(options);
    TRecordingUi ui([] { return true; });
    const TPointImportResult result = Import(c.Lines, options, ui, 4);
    EXPECT_EQ(result.Status, TPointImportStatus::Done);
    EXPECT_TRUE(ui.Shown.empty()) << ui.Shown.front();
    EXPECT_EQ(result.Added, c.Added);
    EXPECT_EQ(result.Modified, c.Modified);
    EXPECT_EQ(result.Unchanged, c.Unchanged);
    TPointRecord stored;
    ASSERT_TRUE(Find(c.Number, stored));
    EXPECT_EQ(stored.X, c.Expected.X);
    EXPECT_EQ(stored.Y, c.Expected.Y);
    EXPECT_EQ(stored.NumberX, c.Expected.NumberX);
    EXPECT_EQ(stored.NumberY, c.Expected.NumberY);
    EXPECT_EQ(stored.Feature, c.Expected.Feature);
    EXPECT_EQ(stored.Stabilised, c.Expected.Stabilised);
    EXPECT_EQ(stored.Justification, c.Expected.Justification);
    EXPECT_EQ(stored.Document, c.Document);
    // A point left alone is not written at all.
    if (c.Unchanged > 0) {
      EXPECT_EQ(stored, old);
      EXPECT_EQ(SmallBaseFilesText(fresh.Path()), before);
    }
    base.reset();
    points.reset();
  }
  base = MakeSmallBase(dir.Path(), 7, true);
  points = std::make_unique<TPointsService>(*base);
}

// 2,500 new points with blank lines among them: three lock tests of 1000,
// 1000 and 500 numbers, a name this workstation holds not counting, the
// progress set at every hundredth line, all points written.
TEST_F(PointImportTest, LargeFileIsLockTestedInBatches) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 2500; ++i) {
    lines.push_back("7-" + std::to_string(i) + " " + std::to_string(i) + ".00 " + std::to_string(2 * i) + ".00");
    if (i % 700 == 0) lines.push_back("  \t ");
  }
  lines.push_back("");
  TObjList conflicts;
  ASSERT_TRUE(points->LockPointName("7-2400", conflicts, nullptr));
  TRecordingUi ui = Ui();
  const TPointImportResult result = Import(lines, TPointImportOptions{}, ui);
  EXPECT_EQ(result.Status, TPointImportStatus::Done);
  EXPECT_TRUE(ui.Shown.empty());
  EXPECT_EQ(result.Lines, 2500);
  EXPECT_EQ(result.LockBatches, (std::vector<std::int32_t>{1000, 1000, 500}));
  EXPECT_EQ(result.Added, 2500);
  EXPECT_EQ(ui.ProgressCaption, "Import punktów trwa...");
  EXPECT_EQ(ui.ProgressMaximum, 2500);
  ASSERT_EQ(ui.Positions.size(), 25u);
  EXPECT_EQ(ui.Positions.front(), 0);
  EXPECT_EQ(ui.Positions.back(), 2400);
  EXPECT_EQ(ui.Starts, 1);
  EXPECT_EQ(ui.Ends, 1);
  for (int i : {1, 1000, 1001, 2400, 2500}) {
    TPointRecord p;
    ASSERT_TRUE(Find("7-" + std::to_string(i), p)) << "7-" << i;
    EXPECT_EQ(p.X, i);
    EXPECT_EQ(p.Y, 2 * i);
  }
  EXPECT_TRUE(LocksFree());
  EXPECT_TRUE(points->UnlockAllPoints());
}

// A write that fails at the third new point: the import stops there with
// a message that names it, the two before it are on disk (a base opened
// anew reads them), it and the points after it are not in the base, and
// the locks are gone.
TEST_F(PointImportTest, FailedWriteStopsAtItsPoint) {
  TRecordingUi ui = Ui();
  TPointImportResult result;
  {
    FaultScope fault({FaultOp::Write, 3, false, "Punkty.dat", 1});
    result = Import({"5-1 1 1", "5-2 2 2", "5-3 3 3", "5-4 4 4", "5-5 5 5"}, TPointImportOptions{}, ui);
    EXPECT_TRUE(FaultStruck());
  }
  EXPECT_EQ(result.Status, TPointImportStatus::WriteFailed);
  EXPECT_EQ(result.FailedPoint, "5-3");
  EXPECT_EQ(result.Added, 2);
  ASSERT_EQ(ui.Shown.size(), 1u);
  EXPECT_EQ(ui.Shown[0],
            (TShown{"error", "Nie można zapisać punktu 5-3. Punkty przed nim zostały zapisane.", "Błąd podczas importu"}));
  EXPECT_TRUE(ui.Shown[0].LocksFree);
  EXPECT_EQ(ui.Ends, 1);
  EXPECT_TRUE(LocksFree());
  points.reset();
  base.reset();
  auto reopened = std::make_unique<TDataBase>(dir.Path(), 7, true, true, false, kDefaultLotNumberFormat,
                                              kDefaultPointNumberFormat);
  ASSERT_EQ(reopened->Error, 0);
  TPointsService service(*reopened);
  for (int i = 1; i <= 5; ++i) {
    TPointGClass found;
    EXPECT_EQ(service.FindPointEx("5-" + std::to_string(i), found, true), i <= 2) << i;
    if (i <= 2) {
      EXPECT_EQ(found.Rec.X, i);
    }
  }
  reopened.reset();
  base = MakeSmallBase(dir.Path(), 7, true);
  points = std::make_unique<TPointsService>(*base);
}

// An exception out of the sink in the middle of the import pass: the guard
// and the transaction are released, the progress window goes, the
// hourglass is off.
TEST_F(PointImportTest, ExceptionReleasesEverything) {
  TRecordingUi ui = Ui();
  ui.OnPosition = [&] {
    if (ui.Positions.size() == 2) throw std::runtime_error("stop");
  };
  std::vector<std::string> lines;
  for (int i = 1; i <= 150; ++i) lines.push_back("4-" + std::to_string(i) + " 1 1");
  EXPECT_THROW(Import(lines, TPointImportOptions{}, ui), std::runtime_error);
  EXPECT_TRUE(LocksFree());
  EXPECT_EQ(ui.Ends, 1);
  EXPECT_FALSE(ui.HourglassOn);
  // The base goes on working: the points before the exception stay.
  TPointRecord p;
  EXPECT_TRUE(Find("4-100", p));
  EXPECT_FALSE(Find("4-101", p));
}

// Documents imported: without "Operatu" a line naming another document
// than the stored point's is refused (and no document is added); with it
// the document named is added in the import pass and stamps the modified
// point and the new one, "_" leaving a new point without one.
TEST_F(PointImportTest, DocumentsImported) {
  TOperatService documents;
  documents.Open(dir / "operaty");
  ASSERT_TRUE(documents.Opened);
  TPointImportServices services{*base, *points, &documents};
  TPointImportOptions options;
  options.ImpOperat = true;
  const std::string ref = "1#OP_1/2024";
  {
    TRecordingUi ui = Ui();
    const std::string before = SmallBaseFilesText(dir.Path());
    const TPointImportResult result =
        RunPointImport(services, options, FileOf({kSame + " " + ref}), 0, ui);
    EXPECT_EQ(result.Status, TPointImportStatus::CheckFailed);
    EXPECT_EQ(ui.Shown, (std::vector<TShown>{Protected("1-1"), kCheckFailed}));
    EXPECT_EQ(SmallBaseFilesText(dir.Path()), before);
    EXPECT_EQ(documents.FindOperatByRef(ref), -1);
  }
  options.Operat = true;
  TRecordingUi ui = Ui();
  const TPointImportResult result = RunPointImport(
      services, options,
      FileOf({kSame + " " + ref, "8-1 1.00 1.00 1.00 1.00 3 T N 7 " + ref, "8-2 2.00 2.00 2.00 2.00 3 T N 7 _"}), 9,
      ui);
  EXPECT_EQ(result.Status, TPointImportStatus::Done);
  EXPECT_TRUE(ui.Shown.empty());
  EXPECT_EQ(result.Modified, 1);
  EXPECT_EQ(result.Added, 2);
  const std::int32_t added = documents.FindOperatByRef(ref);
  ASSERT_GT(added, 0);
  TPointRecord p;
  ASSERT_TRUE(Find("1-1", p));
  EXPECT_EQ(p.Document, static_cast<std::uint32_t>(added));
  ASSERT_TRUE(Find("8-1", p));
  EXPECT_EQ(p.Document, static_cast<std::uint32_t>(added));
  ASSERT_TRUE(Find("8-2", p));
  EXPECT_EQ(p.Document, 0u);
  EXPECT_TRUE(LocksFree());
  EXPECT_EQ(documents.Anchor.LockDepth, 0);
}

// --- With a second workstation -------------------------------------------------------------

class PointImportPeerTest : public PointImportTest {
 protected:
  void SetUp() override {
    PointImportTest::SetUp();
    // The program's base has the reservation store (its files made here).
    auto store = std::make_unique<TReservationStore>(base->Directory, *base, true, false,
                                                     [](const std::string&, const std::string&, unsigned) {
                                                       return IDYES;
                                                     });
    store->OpenFiles(true);
    ASSERT_TRUE(store->IsOpen());
    base->Reservations = std::move(store);
    ASSERT_EQ(peer.Ask("open " + dir.Path()), "ok 0 1");
  }
  PeerProcess peer{HELPER_POINTIMPORTPEER};
};

// A number the other workstation holds: the lock window with "Punkt 9-5 jest
// zablokowany" and that workstation alone as the holder, then the
// information box; nothing written.
TEST_F(PointImportPeerTest, APointHeldElsewhereOpensTheLockWindow) {
  ASSERT_EQ(peer.Ask("lockpoint 9-5"), "ok 1");
  const std::string before = SmallBaseFilesText(dir.Path());
  std::vector<std::string> messages;
  std::vector<std::uint16_t> holders;
  bool freeWhenShown = false;
  TLotsDB::SetLockReport([&](const std::string& Message, const std::vector<std::string>&, const TObjList& Conflicts) {
    messages.push_back(Message);
    freeWhenShown = LocksFree();
    for (std::int32_t i = 0; i < Conflicts.Count(); ++i)
      holders.push_back(static_cast<const TErrorElem*>(Conflicts.Get(i))->ClientId);
  });
  TScriptedResponder responder(Fail);
  responder.AnswerMessageBox(IDOK);
  TPointImportScreenUi ui;
  TPointImportServices services{*base, *points, nullptr};
  const TPointImportResult result =
      RunPointImport(services, TPointImportOptions{}, FileOf({"9-1 1 1", "9-5 5 5", "9-6 6 6"}), 0, ui);
  TLotsDB::SetLockReport({});
  EXPECT_EQ(result.Status, TPointImportStatus::CheckFailed);
  EXPECT_EQ(messages, std::vector<std::string>{"Punkt 9-5 jest zablokowany"});
  EXPECT_EQ(holders, std::vector<std::uint16_t>{2});
  EXPECT_TRUE(freeWhenShown);
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].text, "Import nie może zostać przeprowadzony z powodu błędów");
  EXPECT_EQ(responder.Shown()[0].caption, "");
  EXPECT_EQ(responder.Shown()[0].flags, MB_OK | MB_ICONINFORMATION);
  EXPECT_EQ(SmallBaseFilesText(dir.Path()), before);
  EXPECT_EQ(peer.Ask("unlockpoint 9-5"), "ok 1");
}

// The other workstation asks for the guard while the import holds it
// (between the passes): it waits until the import has ended, then goes on.
TEST_F(PointImportPeerTest, AWriterElsewhereWaitsForTheImport) {
  bool waited = false;
  SetPointImportPassHook([&] {
    EXPECT_FALSE(LocksFree());
    EXPECT_EQ(peer.Ask("guardwait"), "waiting");
    waited = peer.Read(400) == "timeout";
  });
  TRecordingUi ui = Ui();
  ::alarm(60);
  const TPointImportResult result = Import({"3-1 1 1", "3-2 2 2"}, TPointImportOptions{}, ui);
  EXPECT_EQ(peer.Read(), "entered 1");
  ::alarm(0);
  EXPECT_TRUE(waited);
  EXPECT_EQ(result.Status, TPointImportStatus::Done);
  EXPECT_EQ(result.Added, 2);
}

// A number the other workstation reserved for its survey job: "Punkt 9-7
// jest zarezerwowany", nothing written.
TEST_F(PointImportPeerTest, ANumberReservedElsewhereIsRefused) {
  ASSERT_EQ(peer.Ask("reserve 9-7"), "ok 1");
  const std::string before = SmallBaseFilesText(dir.Path());
  TRecordingUi ui = Ui();
  const TPointImportResult result = Import({"9-6 1 1", "9-7 2 2", "9-8 3 3"}, TPointImportOptions{}, ui);
  EXPECT_EQ(result.Status, TPointImportStatus::CheckFailed);
  EXPECT_EQ(ui.Shown, (std::vector<TShown>{{"error", "Punkt 9-7 jest zarezerwowany", "Błąd"}, kCheckFailed}));
  EXPECT_TRUE(ui.Shown[0].LocksFree);
  EXPECT_EQ(SmallBaseFilesText(dir.Path()), before);
}

// The file rewritten by the other workstation between the passes: the import
// writes exactly the lines the check pass tested.
TEST_F(PointImportPeerTest, AFileRewrittenBetweenThePassesChangesNothing) {
  const std::string path = dir.Put("punkty.txt", FileOf({"6-1 100.00 100.00", "6-2 110.00 110.00", "6-3 120.00 120.00"}));
  SetPointImportPassHook([&] { EXPECT_EQ(peer.Ask("rewrite " + path), "ok 1"); });
  TRecordingUi ui = Ui();
  TPointImportServices services{*base, *points, nullptr};
  const TPointImportResult result = ImportPointFile(services, TPointImportOptions{}, path, 0, ui);
  EXPECT_EQ(result.Status, TPointImportStatus::Done);
  EXPECT_TRUE(ui.Shown.empty());
  EXPECT_EQ(result.Added, 3);
  for (int i = 1; i <= 3; ++i) {
    TPointRecord p;
    ASSERT_TRUE(Find("6-" + std::to_string(i), p)) << "6-" << i;
    EXPECT_EQ(p.X, 90 + 10 * i);
  }
  TPointRecord p;
  EXPECT_FALSE(Find("6-99", p));
  EXPECT_EQ(ScratchFolder::Get(path).substr(0, 3), "6-1");
  EXPECT_NE(ScratchFolder::Get(path).find("6-99"), std::string::npos);
}

// A file that cannot be opened: "Nie można otworzyć zbioru", nothing taken.
TEST_F(PointImportTest, MissingFileIsSaid) {
  TRecordingUi ui = Ui();
  TPointImportServices services{*base, *points, nullptr};
  const TPointImportResult result = ImportPointFile(services, TPointImportOptions{}, dir / "brak.txt", 0, ui);
  EXPECT_EQ(result.Status, TPointImportStatus::FileFailed);
  EXPECT_EQ(ui.Shown, (std::vector<TShown>{{"error", "Nie można otworzyć zbioru", "Błąd"}}));
}

// The example base's active points exported with every field and their
// survey documents, then imported with the documents into an empty base
// with an empty document base of its own, come back field by field; each
// document comes back as a new record of the empty document base that
// carries the same reference.
TEST(PointImportRoundTrip, TheExampleBasesPointsComeBackFieldByField) {
  EnsureApplication();
  export_fakes::TExampleBase example;
  ASSERT_EQ(example.Base->Error, 0);
  TDataBase& source = *example.Base;
  TPointsService sourcePoints(source);
  TOperatService& sourceDocuments = example.Operats;
  ASSERT_TRUE(sourceDocuments.Opened);

  std::vector<std::int32_t> recNos;
  std::vector<TPointRecord> stored;
  export_fakes::ActivePoints(sourcePoints, recNos, stored);
  ASSERT_FALSE(stored.empty());
  const std::string path = example.Set / "Punkty";
  {
    TBasePointExportSource exportSource(sourcePoints, &sourceDocuments);
    export_fakes::TRecordingUi exportUi;
    const TExportResult r = ExportPointsToFile(exportSource, recNos, TPointExportOptions{}, path, exportUi);
    ASSERT_EQ(r.Outcome, TExportOutcome::Written);
    ASSERT_EQ(r.Written, static_cast<std::int32_t>(stored.size()));
    EXPECT_TRUE(exportUi.Messages.empty());
  }

  // The empty base with the example's number formats, and its own empty
  // document base.
  ScratchFolder empty;
  TDataBase(empty.Path(), 7, true, false, false, source.LotFormat, source.PointFormat);
  TDataBase base(empty.Path(), 7, true, true, true, source.LotFormat, source.PointFormat);
  ASSERT_EQ(base.Error, 0);
  TPointsService points(base);
  TOperatService documents;
  documents.Open(empty / "operaty");
  ASSERT_TRUE(documents.Opened);

  TPointImportServices services{base, points, &documents};
  TPointImportOptions options;
  options.ImpOperat = true;
  TRecordingUi ui([&base] { return base.LockAnchor.LockDepth == 0; });
  const TPointImportResult result = ImportPointFile(services, options, path, 0, ui);
  EXPECT_EQ(result.Status, TPointImportStatus::Done);
  EXPECT_TRUE(ui.Shown.empty()) << (ui.Shown.empty() ? TShown{} : ui.Shown.front());
  EXPECT_FALSE(result.ReleaseFailed);
  EXPECT_EQ(result.Lines, static_cast<std::int64_t>(stored.size()));
  EXPECT_EQ(result.Added, static_cast<std::int64_t>(stored.size()));

  std::vector<std::int32_t> backRecNos;
  std::vector<TPointRecord> back;
  export_fakes::ActivePoints(points, backRecNos, back);
  ASSERT_EQ(back.size(), stored.size());
  EXPECT_EQ(base.PointCount(), static_cast<std::int32_t>(stored.size()));
  for (std::size_t i = 0; i < stored.size(); ++i) {
    const TPointRecord& s = stored[i];
    const TPointRecord& b = back[i];
    SCOPED_TRACE(s.Number);
    EXPECT_EQ(b.Number, s.Number);
    EXPECT_EQ(b.X, s.X);
    EXPECT_EQ(b.Y, s.Y);
    EXPECT_EQ(b.NumberX, s.NumberX);
    EXPECT_EQ(b.NumberY, s.NumberY);
    EXPECT_EQ(b.Feature, s.Feature);
    EXPECT_EQ(b.Stabilised, s.Stabilised);
    EXPECT_EQ(b.Justification, s.Justification);
    ASSERT_GT(s.Document, 0u);
    ASSERT_GT(b.Document, 0u);
    EXPECT_EQ(documents.OperatRefText(static_cast<std::int32_t>(b.Document)),
              sourceDocuments.OperatRefText(static_cast<std::int32_t>(s.Document)));
    // Found by its number too.
    TPointGClass found;
    ASSERT_TRUE(points.FindPointEx(s.Number, found, true));
    EXPECT_EQ(found.Rec, b);
  }
}

}  // namespace pointimport_test
