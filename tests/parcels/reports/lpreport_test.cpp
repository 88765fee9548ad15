// The report of parcels with their ring points and side lengths: the text
// file of the example set against expected files (decimals 2 and 0, with
// and without the zone's correction), the file layout on a small parcel
// (the survey-document column keeping the side lengths aligned, cut
// numbers, no parenthesis where the corrected length writes the same), the
// damaged parcels (one question, asked with the locks free; a parcel with
// an unreadable ring listed with its header only), the printed page on a
// device of fixed metrics (a page break inside the point list, the
// separators, a parcel on a page of its own, a parcel kept whole), the
// printout once to a PDF file, and the options window with its command.
#include "parcels/reports/lpreport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "cadbase/database.h"
#include "cadbase/files/basefiles.h"
#include "cadbase/operats/operatservice.h"
#include "cadbase/services/lotsservice.h"
#include "common/accelerators.h"
#include "common/fail.h"
#include "common/form_focus.h"
#include "common/pdf_pages.h"
#include "parcels/reports/report_fixture.h"
#include "platform/files/codepage.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/paint/gdiprint.h"

namespace lpreport_test {

using namespace report_fixture;
using namespace platform;

constexpr unsigned kQuestionFlags = MB_YESNO | MB_ICONERROR;

// --- Small bases ---------------------------------------------------------------------------

// A point of the small base with its stabilisation and survey document.
std::int32_t PutPoint(TDataBase& Base, const std::string& Number, double X, double Y, std::uint8_t Feature,
                      bool Stabilised, std::uint32_t Document = 0) {
  const std::int32_t recNo = PutSmallPoint(Base, Number, X, Y, Feature);
  Base.LockFiles(true);
  TPointRecord p;
  EXPECT_TRUE(ReadPointRecord(Base.Points, recNo, p));
  p.Stabilised = Stabilised ? 1 : 0;
  p.Document = Document;
  EXPECT_TRUE(WritePointRecord(Base.Points, recNo, p));
  EXPECT_TRUE(Base.UnlockFiles(true));
  return recNo;
}

// A parcel of the small base over the point records Ring, with its survey
// document.
std::int32_t PutLot(TDataBase& Base, const std::string& Number, const std::vector<std::int32_t>& Ring,
                    std::uint32_t Document = 0) {
  std::vector<std::uint32_t> ring(Ring.begin(), Ring.end());
  const std::int32_t recNo = PutSmallLot(Base, Number, ring);
  Base.LockFiles(true);
  TLotRecord lot;
  EXPECT_TRUE(ReadLotRecord(Base.Lots, recNo, lot));
  lot.Document = Document;
  EXPECT_TRUE(WriteLotRecord(Base.Lots, recNo, lot));
  EXPECT_TRUE(Base.UnlockFiles(true));
  return recNo;
}

// The source over a small base, the survey documents being the test's, and
// the parcels of FailLots never readable.
class TTestSource : public TBaseLotsPointsSource {
 public:
  TTestSource(TDataBase& Base, TLotsService& Lots) : TBaseLotsPointsSource(Base, Lots, nullptr), base_(Base) {}
  bool ReadLot(std::int32_t RecNo, TLotRecord& Lot) override {
    if (FailLots.count(RecNo) != 0) return false;
    return TBaseLotsPointsSource::ReadLot(RecNo, Lot);
  }
  bool Designation(std::uint32_t Document, std::string& Text) override {
    const auto found = Designations.find(Document);
    if (found == Designations.end()) return false;
    Text = found->second;
    return true;
  }
  bool LocksFree() const { return BaseLocksFree(base_); }

  std::map<std::uint32_t, std::string> Designations;
  std::set<std::int32_t> FailLots;

 private:
  TDataBase& base_;
};

// The parcel of the page's example: 12-345/6 with four corners, the
// corner 12-103 not stabilised and of feature 0, the parcel under the
// document "P.6640.12.2001".
struct TSquareBase {
  TSquareBase() {
    base = MakeSmallBase(dir.Path(), 7);
    EXPECT_EQ(base->Error, 0);
    p[0] = PutPoint(*base, "12-101", 500, 200, 7, true);
    p[1] = PutPoint(*base, "12-102", 500, 220, 7, true);
    p[2] = PutPoint(*base, "12-103", 520.62, 220, 0, false);
    p[3] = PutPoint(*base, "12-104", 520.62, 200, 7, true);
    lot = PutLot(*base, "12-345/6", {p[0], p[1], p[2], p[3], p[0]}, 1);
    lots = std::make_unique<TLotsService>(*base);
    source = std::make_unique<TTestSource>(*base, *lots);
    source->Designations[1] = "P.6640.12.2001";
  }

  // The report of RecNos into a file of the folder, read back in UTF-8.
  std::string Text(const TLotsPointsJob& Job, const std::vector<std::int32_t>& RecNos, TRecordingReportUi& Ui) {
    TLotsPointsJob job = Job;
    job.ToFile = true;
    job.FileName = dir / "raport.txt";
    lots->Zone = job.Zone;
    EXPECT_EQ(RunLotsPoints(*source, RecNos, job, TConfig(), Ui), TLotsPointsOutcome::Done);
    return ReportUtf8(job.FileName);
  }
  std::string Text(const TLotsPointsJob& Job) {
    TRecordingReportUi ui;
    const std::string text = Text(Job, {lot}, ui);
    EXPECT_TRUE(ui.Shown.empty());
    return text;
  }

  ScratchFolder dir;
  std::unique_ptr<TDataBase> base;
  std::int32_t p[4] = {};
  std::int32_t lot = 0;
  std::unique_ptr<TLotsService> lots;
  std::unique_ptr<TTestSource> source;
};

// The options of the page's example: every point column but the survey
// document, the parcel's document, no cut numbers.
TLotsPointsJob ExampleJob() {
  TLotsPointsJob job;
  job.Options.Title = "Wykaz działek";
  job.Options.PointOperat = false;
  job.Options.CutNumbers = false;
  job.Decimals = 2;
  job.Zone = 0;
  return job;
}

// The lines of a text, without their CR LF.
std::vector<std::string> Lines(const std::string& Text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < Text.size()) {
    const std::size_t end = Text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(Text.substr(start));
      break;
    }
    lines.push_back(Text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Characters of a UTF-8 text.
std::size_t Chars(const std::string& Text) { return Utf8ToCp1250(Text).size(); }

// --- The text file -------------------------------------------------------------------------

TEST(LotsPointsText, ThePagesExampleReadsByteForByte) {
  TSquareBase s;
  EXPECT_EQ(s.Text(ExampleJob()),
            CrLf({"Wykaz działek",
                  "",
                  "Nr działki: 12-345/6 Powierzchnia: 412 m^2  Podstawa zmian: P.6640.12.2001",
                  "",
                  "Nr punktu    wsp.X    wsp.Y Cecha St.  Czołówka",
                  "",
                  "12-101      500.00   200.00     7   T",
                  "12-102      500.00   220.00     7   T     20.00",
                  "12-103      520.62   220.00     0   N     20.62",
                  "12-104      520.62   200.00     7   T     20.00",
                  "12-101      500.00   200.00     7   T     20.62",
                  ""}));
}

// Every point column is written only with its option; the parcel's document
// only with its own; an empty title writes no title lines.
TEST(LotsPointsText, EachColumnFollowsItsOption) {
  struct Case {
    const char* name;
    int decimals;
    std::function<void(TLPPrnConfig&)> set;
    std::vector<std::string> expected;  // from the parcel line to the second point
  };
  const Case cases[] = {
      {"nothing but the numbers", 2,
       [](TLPPrnConfig& o) {
         o.Coordinates = o.Feature = o.Stabilisation = o.PointOperat = o.Headings = o.ParcelOperat = false;
       },
       {"Nr działki: 12-345/6 Powierzchnia: 412 m^2", "", "Nr punktu", "", "12-101   ", "12-102   "}},
      // "Czołówka" fills its 8 + 0 characters.
      {"side lengths alone, d 0", 0,
       [](TLPPrnConfig& o) { o.Coordinates = o.Feature = o.Stabilisation = o.ParcelOperat = false; },
       {"Nr działki: 12-345/6 Powierzchnia: 412 m^2", "", "Nr punktuCzołówka", "", "12-101   ",
        "12-102         20"}},
      {"cut numbers", 2,
       [](TLPPrnConfig& o) {
         o.CutNumbers = true;
         o.Coordinates = o.Headings = o.ParcelOperat = false;
       },
       {"Nr działki: 12-345/6 Powierzchnia: 412 m^2", "", "Nr punktu Cecha St.", "", "12-101        7   T",
        "   102        7   T"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TSquareBase s;
    TLotsPointsJob job = ExampleJob();
    job.Options.Title.clear();
    job.Decimals = c.decimals;
    c.set(job.Options);
    const std::vector<std::string> lines = Lines(s.Text(job));
    ASSERT_GE(lines.size(), c.expected.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(c.expected.size())),
              c.expected);
  }
}

// With the survey documents of the points, designations of any length (or
// none to read) keep every side length ending where "Czołówka" ends.
TEST(LotsPointsText, SideLengthsStayAlignedWhateverTheDesignations) {
  for (const int decimals : {0, 2, 3}) {
    SCOPED_TRACE(decimals);
    TSquareBase s;
    // 12-101 none, 12-102 a short one, 12-103 a long one, 12-104 25 characters.
    s.base->LockFiles(true);
    const std::uint32_t documents[4] = {0, 2, 3, 4};
    for (int i = 0; i < 4; ++i) {
      TPointRecord p;
      ASSERT_TRUE(ReadPointRecord(s.base->Points, s.p[i], p));
      p.Document = documents[i];
      ASSERT_TRUE(WritePointRecord(s.base->Points, s.p[i], p));
    }
    ASSERT_TRUE(s.base->UnlockFiles(true));
    s.source->Designations[2] = "A";
    s.source->Designations[3] = "Ś.6640.12.2001";
    s.source->Designations[4] = std::string(25, 'Z');
    TLotsPointsJob job = ExampleJob();
    job.Options.PointOperat = true;
    job.Decimals = decimals;
    const std::vector<std::string> lines = Lines(s.Text(job));
    ASSERT_GE(lines.size(), 12u);
    const std::string& header = lines[4];
    ASSERT_EQ(header.rfind("Czołówka"), header.size() - std::string("Czołówka").size()) << header;
    const std::size_t end = Chars(header);
    for (int row = 7; row <= 10; ++row) {
      SCOPED_TRACE(lines[row]);
      EXPECT_EQ(Chars(lines[row]), end);
      EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(lines[row].back())));
    }
    // The designations stand after the stabilisation column and two blanks.
    EXPECT_NE(lines[7].find("T  A "), std::string::npos);
    EXPECT_NE(lines[8].find("N  Ś.6640.12.2001 "), std::string::npos);
    EXPECT_NE(lines[9].find("T  " + std::string(25, 'Z') + " "), std::string::npos);
    // The first point has no side length and nothing after its designation.
    EXPECT_EQ(lines[6].substr(lines[6].size() - 2), " T");
  }
}

// The closing side repeats the first point with its length; a side whose
// corrected length writes the same has no parenthesis, and zone 0 never
// has one.
TEST(LotsPointsText, CorrectedLengthOnlyWhereItsTextDiffers) {
  struct Case {
    const char* name;
    std::int32_t zone;
    int decimals;
    bool parentheses;
  };
  // Sides of 1000 m at the centre of zone 3 (-200 parts per million): the
  // correction lengthens them by 0.2 m, which shows with 2 decimals and
  // vanishes with 0.
  const Case cases[] = {{"zone 0", 0, 2, false}, {"zone 3, d 2", 3, 2, true}, {"zone 3, d 0", 3, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder dir;
    auto base = MakeSmallBase(dir.Path(), 7);
    const std::int32_t a = PutPoint(*base, "1-1", 5999000, 3501000, 0, true);
    const std::int32_t b = PutPoint(*base, "1-2", 6000000, 3501000, 0, true);
    const std::int32_t e = PutPoint(*base, "1-3", 6000000, 3502000, 0, true);
    const std::int32_t lot = PutLot(*base, "1-9", {a, b, e, a});
    TLotsService lots(*base);
    lots.Zone = c.zone;
    TTestSource source(*base, lots);
    TLotsPointsJob job;
    job.Options.Title.clear();
    job.Options.Coordinates = job.Options.Feature = job.Options.Stabilisation = false;
    job.Options.PointOperat = job.Options.ParcelOperat = false;
    job.Zone = c.zone;
    job.Decimals = c.decimals;
    job.ToFile = true;
    job.FileName = dir / "r.txt";
    TRecordingReportUi ui;
    ASSERT_EQ(RunLotsPoints(source, {lot}, job, TConfig(), ui), TLotsPointsOutcome::Done);
    const std::vector<std::string> lines = Lines(ReportUtf8(job.FileName));
    ASSERT_GE(lines.size(), 8u);
    // The first row has no length; the last repeats 1-1 with the closing side.
    EXPECT_EQ(lines[4], "1-1      ");
    EXPECT_EQ(lines[7].substr(0, 9), "1-1      ");
    const std::string closing = c.decimals == 0 ? "1414" : "1414.21";
    EXPECT_NE(lines[7].find(closing), std::string::npos) << lines[7];
    for (int row = 5; row <= 7; ++row)
      EXPECT_EQ(lines[row].find(" (") != std::string::npos, c.parentheses) << lines[row];
    // The parcel line shows the terrain area only when its whole value differs.
    EXPECT_EQ(lines[0].find(") m^2") != std::string::npos, c.zone != 0) << lines[0];
  }
}

// --- Damaged parcels -------------------------------------------------------------------------

// A parcel whose ring cannot be read and one whose record cannot be read:
// one question, with the base's locks free; No writes nothing; Yes lists the
// first with its header only and leaves the second out.
TEST(LotsPointsText, DamagedParcelsAskOnceWithTheLocksFree) {
  for (const bool goOn : {false, true}) {
    SCOPED_TRACE(goOn ? "Yes" : "No");
    TSquareBase s;
    // A ring that does not close.
    const std::int32_t open = PutLot(*s.base, "12-400", {s.p[0], s.p[1], s.p[2], s.p[3]});
    const std::int32_t lost = PutLot(*s.base, "12-500", {s.p[0], s.p[1], s.p[2], s.p[0]});
    s.source->FailLots.insert(lost);
    TRecordingReportUi ui([&s] { return s.source->LocksFree(); });
    ui.Answers = {goOn ? IDYES : IDNO};
    TLotsPointsJob job = ExampleJob();
    job.ToFile = true;
    job.FileName = s.dir / "raport.txt";
    const TLotsPointsOutcome outcome = RunLotsPoints(*s.source, {open, lost, s.lot}, job, TConfig(), ui);
    ASSERT_EQ(ui.Shown.size(), 1u);
    EXPECT_EQ(ui.Shown[0].Text, "Wystąpiły błędy przy odczytywaniu działek z bazy. Kontynuować ?");
    EXPECT_EQ(ui.Shown[0].Caption, "");
    EXPECT_EQ(ui.Shown[0].Flags, kQuestionFlags);
    EXPECT_TRUE(ui.Shown[0].LocksFree);
    EXPECT_TRUE(s.source->LocksFree());
    if (!goOn) {
      EXPECT_EQ(outcome, TLotsPointsOutcome::Stopped);
      EXPECT_FALSE(std::filesystem::exists(job.FileName));
      continue;
    }
    EXPECT_EQ(outcome, TLotsPointsOutcome::Done);
    const std::string text = ReportUtf8(job.FileName);
    EXPECT_EQ(text.find("12-500"), std::string::npos);
    const std::size_t at = text.find("Nr działki: 12-400");
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.substr(at), CrLf({"Nr działki: 12-400", "", "Nr punktu    wsp.X    wsp.Y Cecha St.  Czołówka",
                                     "", ""}));
    EXPECT_NE(text.find("Nr działki: 12-345/6 Powierzchnia: 412 m^2"), std::string::npos);
  }
}

// A file that cannot be made is said once the locks are free; nothing is
// asked and nothing written.
TEST(LotsPointsText, AFileThatCannotBeOpenedIsSaidWithTheLocksFree) {
  TSquareBase s;
  TRecordingReportUi ui([&s] { return s.source->LocksFree(); });
  TLotsPointsJob job = ExampleJob();
  job.ToFile = true;
  job.FileName = s.dir / "brak/raport.txt";
  EXPECT_EQ(RunLotsPoints(*s.source, {s.lot}, job, TConfig(), ui), TLotsPointsOutcome::OutputFailed);
  ASSERT_EQ(ui.Shown.size(), 1u);
  EXPECT_EQ(ui.Shown[0].Text, "Nie można otworzyć pliku: " + job.FileName);
  EXPECT_EQ(ui.Shown[0].Caption, "Drukowanie do pliku niemożliwe");
  EXPECT_EQ(ui.Shown[0].Flags, MB_OK | MB_ICONERROR);
  EXPECT_TRUE(ui.Shown[0].LocksFree);
  EXPECT_TRUE(s.source->LocksFree());
}

// --- The example set -----------------------------------------------------------------------

class LotsPointsExample : public ::testing::Test {
 protected:
  // The active parcels of the example set, in record order.
  static std::vector<std::int32_t> ActiveLots(TDataBase& Base) {
    std::vector<std::int32_t> recNos;
    TLotRecord lot;
    for (std::int32_t recNo = 1; recNo < 100000 && ReadLotRecord(Base.Lots, recNo, lot); ++recNo)
      if (lot.Archive == RecordActive) recNos.push_back(recNo);
    return recNos;
  }
};

TEST_F(LotsPointsExample, TextFilesMatchTheExpectedOnes) {
  struct Case {
    const char* file;
    int decimals;
    std::int32_t zone;
    std::function<void(TLPPrnConfig&)> set;
  };
  const Case cases[] = {
      {"lpreport_d2.txt", 2, 0, [](TLPPrnConfig&) {}},
      {"lpreport_d2_strefa1.txt", 2, 1, [](TLPPrnConfig&) {}},
      {"lpreport_d0_strefa1_obciete.txt", 0, 1,
       [](TLPPrnConfig& o) {
         o.CutNumbers = true;
         o.PointOperat = false;
         o.Title = "Działki obrębu 0012";
       }},
  };
  auto g = TReportGroup::Example();
  // The first twelve active parcels: divided strips of four corners and a
  // parcel of six among them.
  std::vector<std::int32_t> recNos = ActiveLots(g->Base());
  ASSERT_GT(recNos.size(), 12u);
  recNos.resize(12);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    g->Group->LotsService().Zone = c.zone;
    TBaseLotsPointsSource source(g->Base(), g->Group->LotsService(), &g->Operats);
    TLotsPointsJob job;
    c.set(job.Options);
    job.Decimals = c.decimals;
    job.Zone = c.zone;
    job.ToFile = true;
    job.FileName = g->Dir / c.file;
    TRecordingReportUi ui = g->Ui();
    // Chosen in reverse: the report sorts them.
    std::vector<std::int32_t> chosen(recNos.rbegin(), recNos.rend());
    ASSERT_EQ(RunLotsPoints(source, chosen, job, g->Config, ui), TLotsPointsOutcome::Done);
    EXPECT_TRUE(ui.Shown.empty());
    EXPECT_TRUE(g->LocksFree());
    // The progress window at 0, then closed.
    EXPECT_EQ(ui.Events, (std::vector<std::string>{"wait", "arrow",
                                                    "start Druk do pliku trwa... " + std::to_string(recNos.size()),
                                                    "pos 0", "end"}));
    ExpectSameFile(job.FileName, c.file);
  }
}

// --- The printed page --------------------------------------------------------------------------

// A base of parcels in a row, each a polygon of Corners[i] corners (ring
// entries Corners[i] + 1), numbered 1-1, 1-2, ...
struct TRowBase {
  explicit TRowBase(const std::vector<int>& Corners) {
    base = MakeSmallBase(dir.Path(), 7);
    int point = 0;
    for (std::size_t i = 0; i < Corners.size(); ++i) {
      std::vector<std::int32_t> ring;
      for (int k = 0; k < Corners[i]; ++k) {
        // Corners on a circle, so that every polygon is simple.
        const double angle = 6.283185307179586 * k / Corners[i];
        ring.push_back(PutPoint(*base, "2-" + std::to_string(++point), 1000 * i + 100 * std::cos(angle),
                                100 * std::sin(angle), 1, true));
      }
      ring.push_back(ring.front());
      lots.push_back(PutLot(*base, "1-" + std::to_string(i + 1), ring));
    }
    service = std::make_unique<TLotsService>(*base);
    source = std::make_unique<TTestSource>(*base, *service);
  }
  // The printout on Device with Options (no title, every point column but
  // the survey document).
  void Print(TFakeReportDevice& Device, const std::function<void(TLPPrnConfig&)>& Set, bool NumberPages = true) {
    TLotsPointsJob job;
    job.Options.Title.clear();
    job.Options.PointOperat = job.Options.ParcelOperat = false;
    Set(job.Options);
    TRecordingReportUi ui;
    EXPECT_EQ(RunLotsPoints(*source, lots, job, PrintSettings(NumberPages), ui, &Device), TLotsPointsOutcome::Done);
    EXPECT_TRUE(ui.Shown.empty());
    EXPECT_TRUE(source->LocksFree());
  }

  ScratchFolder dir;
  std::unique_ptr<TDataBase> base;
  std::vector<std::int32_t> lots;
  std::unique_ptr<TLotsService> service;
  std::unique_ptr<TTestSource> source;
};

// Where a text was printed (page 0 when it was not).
struct TAt {
  int Page = 0;
  int Y = -1;
  friend bool operator==(const TAt&, const TAt&) = default;
};
std::ostream& operator<<(std::ostream& Out, const TAt& At) { return Out << "page " << At.Page << " y " << At.Y; }
TAt Where(const TFakeReportDevice& Device, const std::string& Text) {
  const TFakeText* t = Device.Find(Text);
  return t == nullptr ? TAt{} : TAt{t->Page, t->Y};
}

// Lines are 20 dots; a page of 200 holds the page number and nine more
// lines. A parcel of 12 corners has 13 point rows: its rows run on past the
// page's end directly under the next page's number, with no new header.
TEST(LotsPointsPrint, APageBreakInThePointListContinuesUnderThePageNumber) {
  TRowBase rows({12});
  TFakeReportDevice device;
  device.PageHeightDots = 200;
  rows.Print(device, [](TLPPrnConfig&) {});
  // Page 1: number line, parcel line at 20, header at 60, rows from 100.
  EXPECT_EQ(Where(device, "Nr działki: 1-1"), (TAt{1, 20}));
  EXPECT_EQ(Where(device, "Nr punktu"), (TAt{1, 60}));
  EXPECT_EQ(Where(device, "2-1"), (TAt{1, 100}));
  EXPECT_EQ(Where(device, "2-4"), (TAt{1, 160}));
  // 2-5 would end at 200: it opens page 2 right under "Strona 2".
  EXPECT_EQ(Where(device, "Strona 2"), (TAt{2, 0}));
  EXPECT_EQ(Where(device, "2-5"), (TAt{2, 20}));
  EXPECT_EQ(Where(device, "2-12"), (TAt{2, 160}));
  std::vector<std::string> secondPage;
  for (const TFakeText& t : device.OnPage(3)) secondPage.push_back(t.Text);
  ASSERT_FALSE(secondPage.empty());
  EXPECT_EQ(secondPage[0], "Strona 3");
  EXPECT_EQ(secondPage[1], "2-1");
  EXPECT_EQ(Where(device, "2-1").Page, 1);
  for (int page = 2; page <= 3; ++page)
    for (const TFakeText& t : device.OnPage(page)) EXPECT_NE(t.Text, "Nr punktu") << page;
  // Without page numbers a new page starts its rows at 0.
  TFakeReportDevice plain;
  plain.PageHeightDots = 200;
  rows.Print(plain, [](TLPPrnConfig&) {}, false);
  EXPECT_EQ(Where(plain, "2-5"), (TAt{1, 160}));
  EXPECT_EQ(Where(plain, "2-6"), (TAt{2, 0}));
}

// Two parcels of 3 corners (4 rows: the second parcel's line 3 lines below
// the first's last row). Which page and line the second parcel starts on,
// and the line drawn, by the options and the room left.
TEST(LotsPointsPrint, SeparatorsNewPagesAndWholeParcels) {
  struct Case {
    const char* name;
    std::vector<int> corners;
    int pageHeight;
    std::function<void(TLPPrnConfig&)> set;
    TAt second;      // where "Nr działki: 1-2" is printed
    int lines;       // separator lines drawn
    int lineY;       // of the first line drawn
  };
  // The first parcel's last row (1-1 repeated) is at 20 + 40 + 40 + 3 * 20 =
  // 160 on page 1.
  const Case cases[] = {
      {"blank lines", {3, 3}, 1000, [](TLPPrnConfig&) {}, {1, 220}, 0, 0},
      {"a drawn line", {3, 3}, 1000, [](TLPPrnConfig& o) { o.SeparateByLine = true; }, {1, 220}, 1, 200},
      // 1000 > 160 + 80 fails only at 240: the separator still fits.
      {"room for the separator", {3, 3}, 241, [](TLPPrnConfig& o) { o.SeparateByLine = true; }, {1, 220}, 1, 200},
      {"no room for the separator", {3, 3}, 240, [](TLPPrnConfig& o) { o.SeparateByLine = true; }, {2, 20}, 0, 0},
      {"a page of its own", {3, 3}, 1000,
       [](TLPPrnConfig& o) {
         o.ParcelsOnSeparatePage = true;
         o.SeparateByLine = true;
       },
       {2, 20}, 0, 0},
      // Kept whole: 220 + (4 + 4) * 20 = 380 is beyond 379, not beyond 380.
      {"kept whole, fits", {3, 3}, 380, [](TLPPrnConfig& o) { o.KeepTogether = true; }, {1, 220}, 0, 0},
      {"kept whole, moved", {3, 3}, 379, [](TLPPrnConfig& o) { o.KeepTogether = true; }, {2, 20}, 0, 0},
      {"not kept whole", {3, 3}, 379, [](TLPPrnConfig&) {}, {1, 220}, 0, 0},
      // A parcel longer than any page is moved once and printed across pages.
      {"too long for any page", {3, 40}, 400, [](TLPPrnConfig& o) { o.KeepTogether = true; }, {2, 20}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TRowBase rows(c.corners);
    TFakeReportDevice device;
    device.PageHeightDots = c.pageHeight;
    rows.Print(device, c.set);
    EXPECT_EQ(Where(device, "Nr działki: 1-1"), (TAt{1, 20}));
    EXPECT_EQ(Where(device, "2-1"), (TAt{1, 100}));
    EXPECT_EQ(Where(device, "Nr działki: 1-2"), c.second);
    ASSERT_EQ(static_cast<int>(device.Lines.size()), c.lines);
    if (c.lines > 0) {
      const TFakeLine& l = device.Lines[0];
      EXPECT_EQ(l.Page, 1);
      EXPECT_EQ(l.X1, 0);
      EXPECT_EQ(l.X2, 1000);
      EXPECT_EQ(l.Y1, c.lineY);
      EXPECT_EQ(l.Y2, c.lineY);
      // 0.4 mm at 10 dots a millimetre.
      EXPECT_EQ(l.PenWidth, 4);
    }
    // Every point of every parcel is printed.
    int points = 0;
    for (const int n : c.corners) points += n;
    for (int k = 1; k <= points; ++k) EXPECT_NE(device.Find("2-" + std::to_string(k)), nullptr) << k;
  }
}

// The columns' right ends on paper (10 dots a character): number 9, X and
// Y 9 each (the coordinate length 6 plus 3), feature 6, stabilisation 4,
// the survey document from 2 further, the side length 26 + 8 + 2 beyond
// it; the corrected length's parenthesis starts at the side length's end.
// The parcel line's parts follow each other two blanks apart.
TEST(LotsPointsPrint, ColumnsStandWhereTheirWidthsEnd) {
  TSquareBase s;
  s.source->Designations[2] = "P.1";
  s.base->LockFiles(true);
  TPointRecord p;
  ASSERT_TRUE(ReadPointRecord(s.base->Points, s.p[1], p));
  p.Document = 2;
  ASSERT_TRUE(WritePointRecord(s.base->Points, s.p[1], p));
  ASSERT_TRUE(s.base->UnlockFiles(true));
  TLotsPointsJob job = ExampleJob();
  job.Options.PointOperat = true;
  TFakeReportDevice device;
  device.PageHeightDots = 1000;
  TRecordingReportUi ui;
  ASSERT_EQ(RunLotsPoints(*s.source, {s.lot}, job, PrintSettings(), ui, &device), TLotsPointsOutcome::Done);
  const std::string listing = device.Listing();
  EXPECT_EQ(listing,
            "1 0 1000 R Strona 1\n"
            "1 20 500 C Wykaz działek\n"
            "1 60 0 L Nr działki: 12-345/6\n"
            "1 60 220 L Powierzchnia: 412\n"
            "1 60 410 L m^2\n"
            "1 60 460 L Podstawa zmian: P.6640.12.2001\n"
            "1 100 0 L Nr punktu\n"
            "1 100 180 R wsp.X\n"
            "1 100 270 R wsp.Y\n"
            "1 100 330 R Cecha\n"
            "1 100 370 R St.\n"
            "1 100 390 L Podstawa zmian\n"
            "1 100 750 R Czołówka\n"
            "1 140 0 L 12-101\n"
            "1 140 180 R 500.00\n"
            "1 140 270 R 200.00\n"
            "1 140 330 R 7\n"
            "1 140 370 R T\n"
            "1 160 0 L 12-102\n"
            "1 160 180 R 500.00\n"
            "1 160 270 R 220.00\n"
            "1 160 330 R 7\n"
            "1 160 370 R T\n"
            "1 160 390 L P.1\n"
            "1 160 750 R 20.00\n"
            "1 180 0 L 12-103\n"
            "1 180 180 R 520.62\n"
            "1 180 270 R 220.00\n"
            "1 180 330 R 0\n"
            "1 180 370 R N\n"
            "1 180 750 R 20.62\n"
            "1 200 0 L 12-104\n"
            "1 200 180 R 520.62\n"
            "1 200 270 R 200.00\n"
            "1 200 330 R 7\n"
            "1 200 370 R T\n"
            "1 200 750 R 20.00\n"
            "1 220 0 L 12-101\n"
            "1 220 180 R 500.00\n"
            "1 220 270 R 200.00\n"
            "1 220 330 R 7\n"
            "1 220 370 R T\n"
            "1 220 750 R 20.62\n");
}

// Cut numbers on paper: the prefix at the margin on the first row of a
// parcel only (again at the next parcel), the rests after its width and
// the C spacing of "-"; the corrected lengths in parentheses from the side
// length's end, the terrain area on the parcel line.
TEST(LotsPointsPrint, CutNumbersAndCorrectedLengths) {
  ScratchFolder dir;
  auto base = MakeSmallBase(dir.Path(), 7);
  const std::int32_t a = PutPoint(*base, "7-1", 5999000, 3501000, 0, true);
  const std::int32_t b = PutPoint(*base, "7-2", 6000000, 3501000, 0, true);
  const std::int32_t e = PutPoint(*base, "7-3", 6000000, 3502000, 0, true);
  const std::int32_t l1 = PutLot(*base, "1-1", {a, b, e, a});
  const std::int32_t l2 = PutLot(*base, "1-2", {e, b, a, e});
  TLotsService lots(*base);
  lots.Zone = 3;
  TTestSource source(*base, lots);
  TLotsPointsJob job;
  job.Options.Title.clear();
  job.Options.CutNumbers = true;
  job.Options.Coordinates = job.Options.Feature = job.Options.Stabilisation = false;
  job.Options.PointOperat = job.Options.ParcelOperat = false;
  job.Zone = 3;
  TFakeReportDevice device;
  TRecordingReportUi ui;
  ASSERT_EQ(RunLotsPoints(source, {l1, l2}, job, PrintSettings(false), ui, &device), TLotsPointsOutcome::Done);
  std::vector<std::string> numbers;
  for (const TFakeText& t : device.Texts)
    if (t.X == 0 || t.X == 23) numbers.push_back(std::to_string(t.X) + " " + t.Text);
  EXPECT_EQ(numbers, (std::vector<std::string>{"0 Nr działki: 1-1", "0 Nr punktu", "0 7-", "23 1", "23 2", "23 3",
                                               "23 1", "0 Nr działki: 1-2", "0 Nr punktu", "0 7-", "23 3", "23 2",
                                               "23 1", "23 3"}));
  // Sides end at 9 + 10 characters; the parenthesis starts there.
  int parentheses = 0;
  for (const TFakeText& t : device.Texts) {
    if (t.Text.rfind("  (", 0) == 0) {
      ++parentheses;
      EXPECT_EQ(t.X, 190);
      EXPECT_EQ(t.Align, TReportAlign::Left);
    }
  }
  EXPECT_EQ(parentheses, 6);
  const TFakeText* area = device.Find("Powierzchnia: 500000");
  ASSERT_NE(area, nullptr);
  // The terrain area follows in parentheses, two blanks on.
  bool terrain = false;
  for (const TFakeText& t : device.Texts)
    if (t.Y == area->Y && t.Page == area->Page && t.Text.rfind("(", 0) == 0)
      terrain = t.X == area->X + 10 * static_cast<int>(Chars("Powierzchnia: 500000  "));
  EXPECT_TRUE(terrain);
}

// "Przerwij" during the printout: no further parcel is printed and the
// locks are free.
TEST(LotsPointsPrint, AnAbortStopsAtTheNextParcel) {
  TRowBase rows({3, 3, 3});
  TFakeReportDevice device;
  device.AbortAtPoll = 2;
  TLotsPointsJob job;
  TRecordingReportUi ui;
  EXPECT_EQ(RunLotsPoints(*rows.source, rows.lots, job, PrintSettings(), ui, &device),
            TLotsPointsOutcome::Cancelled);
  EXPECT_NE(device.Find("Nr działki: 1-1"), nullptr);
  EXPECT_EQ(device.Find("Nr działki: 1-2"), nullptr);
  EXPECT_TRUE(ui.Shown.empty());
  EXPECT_TRUE(rows.source->LocksFree());
}

// A printer that fails at a page break: the report ends, the failure is
// said once the locks are free.
TEST(LotsPointsPrint, APrinterFailureIsSaidWithTheLocksFree) {
  TRowBase rows({12});
  TFakeReportDevice device;
  device.PageHeightDots = 200;
  device.FailNewPageAt = 2;
  TLotsPointsJob job;
  TRecordingReportUi ui([&rows] { return rows.source->LocksFree(); });
  EXPECT_EQ(RunLotsPoints(*rows.source, rows.lots, job, PrintSettings(), ui, &device),
            TLotsPointsOutcome::OutputFailed);
  ASSERT_EQ(ui.Shown.size(), 1u);
  EXPECT_EQ(ui.Shown[0].Text, "Błąd drukarki");
  EXPECT_EQ(ui.Shown[0].Caption, "Błąd");
  EXPECT_TRUE(ui.Shown[0].LocksFree);
  EXPECT_EQ(device.Find("2-5"), nullptr);
}

// A base that raises while the report reads (while gathering, or while
// writing either form) leaves no lock behind.
TEST(LotsPointsPrint, AnErrorOfTheBaseLeavesNoLock) {
  struct TThrowingSource : TTestSource {
    using TTestSource::TTestSource;
    bool ReadRing(const TLotRecord& Lot, TObjList& Ring) override {
      if (++Rings > ThrowAfter) throw std::runtime_error("Błąd odczytu bazy");
      return TTestSource::ReadRing(Lot, Ring);
    }
    int Rings = 0;
    int ThrowAfter = 0;
  };
  struct Case {
    const char* name;
    int throwAfter;  // ring reads that go well first
    bool toFile;
  };
  const Case cases[] = {{"gathering", 0, true}, {"the file", 1, true}, {"the printout", 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TSquareBase s;
    TThrowingSource source(*s.base, *s.lots);
    source.ThrowAfter = c.throwAfter;
    TLotsPointsJob job = ExampleJob();
    job.ToFile = c.toFile;
    job.FileName = s.dir / "raport.txt";
    TFakeReportDevice device;
    TRecordingReportUi ui([&source] { return source.LocksFree(); });
    if (c.toFile) {
      EXPECT_THROW(RunLotsPoints(source, {s.lot}, job, TConfig(), ui, &device), std::runtime_error);
    } else {
      // The printed form's frame turns it into the report's failure.
      EXPECT_EQ(RunLotsPoints(source, {s.lot}, job, PrintSettings(), ui, &device), TLotsPointsOutcome::OutputFailed);
      ASSERT_EQ(ui.Shown.size(), 1u);
      EXPECT_EQ(ui.Shown[0].Text, "Błąd odczytu bazy");
      EXPECT_TRUE(ui.Shown[0].LocksFree);
    }
    EXPECT_TRUE(source.LocksFree());
    // The hourglass went with the gathering.
    EXPECT_EQ(ui.Events.size() >= 2 ? ui.Events[1] : std::string(), "arrow");
  }
}

// The printed form once on a PDF printer: the job's title, the page number,
// the parcel line, the header and the rows.
TEST(LotsPointsPrint, PrintsToAPdfFile) {
  TSquareBase s;
  TPrinterSettings settings = PrinterDefaults("");
  settings.OutputFile = s.dir / "dzialki.pdf";
  TPrinter printer(settings);
  TLotsPointsJob job = ExampleJob();
  TConfig config = PrintSettings();
  TRecordingReportUi ui;
  TScriptedResponder responder(Fail);
  ASSERT_EQ(RunLotsPoints(*s.source, {s.lot}, job, config, ui, nullptr, &printer), TLotsPointsOutcome::Done);
  EXPECT_TRUE(ui.Shown.empty());
  EXPECT_TRUE(s.source->LocksFree());
  const std::string pdf = settings.OutputFile;
  EXPECT_EQ(pdftest::Info(pdf, "Title"), "Wydruk działek, punktów i czołówek");
  EXPECT_EQ(pdftest::Pages(pdf), 1);
  const std::string text = pdftest::Run("pdftotext -layout " + pdftest::Quoted(pdf) + " - 2>/dev/null");
  for (const char* expected : {"Strona 1", "Wykaz działek", "Nr działki: 12-345/6", "Powierzchnia: 412", "m^2",
                               "Podstawa zmian: P.6640.12.2001", "Nr punktu", "wsp.X", "Czołówka", "12-103",
                               "520.62", "20.62"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

// --- The window and the command ------------------------------------------------------------

TEST(PrnLPWnd, OpensWithTheRecordAndStoresItOnOk) {
  TLPPrnConfig record;
  record.Title = "Tytuł próbny";
  record.CutNumbers = true;
  record.Feature = false;
  record.SeparateByEmptyLine = false;
  record.SeparateByLine = true;
  record.KeepTogether = true;
  TLPPrnConfig defaults;
  auto w = MakeForm<TPrnLPWnd>(record, &defaults, true);
  EXPECT_EQ(w->Caption(), "Wydruk działek, punktów i czołówek");
  EXPECT_EQ(w->HelpContext(), 33112);
  EXPECT_EQ(w->Title->Text(), "Tytuł próbny");
  EXPECT_TRUE(w->Cut->Checked());
  EXPECT_FALSE(w->Feature->Checked());
  EXPECT_TRUE(w->POperat->Enabled());
  EXPECT_FALSE(w->SpaceSeparator->Checked());
  EXPECT_TRUE(w->LineSeparator->Checked());
  EXPECT_TRUE(w->ProtectLot->Checked());
  EXPECT_TRUE(ControlAcceleratorClashes(*w).empty());
  {
    // The tab order follows the screen: the options from the title down
    // (only the checked separator takes the focus), then the column of
    // buttons.
    auto walked = MakeForm<TPrnLPWnd>(record, &defaults, true);
    walked->Show();
    walked->Title->SetFocus();
    EXPECT_EQ(TabThrough(*walked, 15),
              (std::vector<std::string>{"Cut", "Coord", "Feature", "Stabilization", "POperat", "Distance", "LOperat",
                                        "SeparateLot", "LineSeparator", "ProtectLot", "BitBtn1", "BitBtn3", "BitBtn2",
                                        "Button1", "Title"}));
  }

  TScriptedResponder responder(Fail);
  responder.AnswerForm([](TForm& f) {
    auto& lp = dynamic_cast<TPrnLPWnd&>(f);
    lp.Title->SetText("Nowy");
    lp.Distance->SetChecked(false);
    lp.SpaceSeparator->SetChecked(true);
    lp.BitBtn1->Click();
  });
  EXPECT_TRUE(ShowReportWindow(*w));
  EXPECT_EQ(record.Title, "Nowy");
  EXPECT_FALSE(record.Headings);
  EXPECT_TRUE(record.SeparateByEmptyLine);
  EXPECT_FALSE(record.SeparateByLine);
  EXPECT_TRUE(record.CutNumbers);
  EXPECT_EQ(defaults.Title, "Nowy");
  EXPECT_FALSE(defaults.Headings);
  EXPECT_TRUE(defaults.KeepTogether);
}

TEST(PrnLPWnd, CancelChangesNothingAndAClosedDocumentBaseClearsItsBoxes) {
  TLPPrnConfig record;
  TLPPrnConfig defaults;
  defaults.Title = "Domyślny";
  {
    auto w = MakeForm<TPrnLPWnd>(record, &defaults, true);
    TScriptedResponder responder(Fail);
    responder.AnswerForm([](TForm& f) {
      auto& lp = dynamic_cast<TPrnLPWnd&>(f);
      lp.Title->SetText("Zmieniony");
      lp.BitBtn2->Click();
    });
    EXPECT_FALSE(ShowReportWindow(*w));
    EXPECT_EQ(record.Title, "Wykaz działek");
    EXPECT_EQ(defaults.Title, "Domyślny");
  }
  ASSERT_TRUE(record.PointOperat);
  ASSERT_TRUE(record.ParcelOperat);
  auto w = MakeForm<TPrnLPWnd>(record, &defaults, false);
  EXPECT_FALSE(w->POperat->Checked());
  EXPECT_FALSE(w->POperat->Enabled());
  EXPECT_FALSE(w->LOperat->Checked());
  EXPECT_FALSE(w->LOperat->Enabled());
  TScriptedResponder responder(Fail);
  responder.AnswerForm(mrOk);
  EXPECT_TRUE(ShowReportWindow(*w));
  EXPECT_FALSE(record.PointOperat);
  EXPECT_FALSE(record.ParcelOperat);
  EXPECT_FALSE(defaults.ParcelOperat);
}

// The command over a group: the selection, the window (its choices go to
// the document's record and the default), then the text file of the
// document's settings; without a document window a record of the call's
// own. A cancelled window writes nothing.
TEST(LotsPointsCommand, RunsTheWindowThenWritesTheFile) {
  auto g = TReportGroup::Small();
  const std::int32_t a = PutPoint(g->Base(), "3-1", 0, 0, 2, true);
  const std::int32_t b = PutPoint(g->Base(), "3-2", 0, 30, 2, false);
  const std::int32_t c = PutPoint(g->Base(), "3-3", 40, 0, 2, true);
  const std::int32_t lot = PutLot(g->Base(), "4-1", {a, b, c, a});
  g->Config.PrintToFile = true;
  g->Config.PrintFileName = g->Dir / "wykaz.txt";
  g->View.Zone = 0;
  g->MakeGroup();
  g->Group->Choose = {lot};
  TLPPrnConfig document;
  TLPPrnConfig defaults;
  {
    TRecordingReportUi ui = g->Ui();
    TScriptedResponder responder(Fail);
    responder.AnswerForm([](TForm& f) { dynamic_cast<TPrnLPWnd&>(f).BitBtn2->Click(); });
    LotsPointsCommand(*g->Group, nullptr, {&document, &defaults}, ui);
    EXPECT_FALSE(std::filesystem::exists(g->Config.PrintFileName));
  }
  TRecordingReportUi ui = g->Ui();
  TScriptedResponder responder(Fail);
  responder.AnswerForm([](TForm& f) {
    auto& lp = dynamic_cast<TPrnLPWnd&>(f);
    lp.Coord->SetChecked(false);
    lp.Title->SetText("");
    lp.BitBtn1->Click();
  });
  LotsPointsCommand(*g->Group, nullptr, {&document, &defaults}, ui);
  EXPECT_EQ(g->Group->Windows, 2);
  EXPECT_FALSE(document.Coordinates);
  EXPECT_FALSE(defaults.Coordinates);
  EXPECT_TRUE(ui.Shown.empty());
  EXPECT_TRUE(g->LocksFree());
  EXPECT_EQ(ReportUtf8(g->Config.PrintFileName),
            CrLf({"Nr działki: 4-1 Powierzchnia: 600 m^2", "", "Nr punktu Cecha St.  Czołówka", "",
                  "3-1           2   T", "3-2           2   N     30.00", "3-3           2   T     50.00",
                  "3-1           2   T     40.00", ""}));
}

}  // namespace lpreport_test
