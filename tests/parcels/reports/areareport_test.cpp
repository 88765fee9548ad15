// The parcel area report and the area transfer: the text form and the
// transfer file of a small list of known areas written exactly as the
// reference layout shows them; widths, halves to even and totals; parcels
// that cannot be read (one question, asked with the base's locks free);
// files that cannot be opened; the printed form's columns and its totals
// block on a page's foot (a fake device of fixed metrics); the example set
// written with and without the zone's correction and compared with
// expected files; one printout to a PDF file; the options window and the
// transfer window; the whole command through the group's selection.
#include "parcels/reports/areareport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cadbase/database.h"
#include "cadbase/files/numbers.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/lotsservice.h"
#include "common/fail.h"
#include "common/form_focus.h"
#include "common/pdf_pages.h"
#include "common/scratch_folder.h"
#include "parcels/reports/arealotwnd.h"
#include "parcels/reports/report_fixture.h"
#include "parcels/reports/reportlayout.h"
#include "platform/files/faultinject.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/paint/gdiprint.h"

namespace areareport_test {

using namespace platform;
using namespace report_fixture;

// The tests compare a message's flags as one whole value, so the buttons and the icon are both
// pinned. The question that can be answered Yes or No carries the error icon, the totals carry the
// information icon, and a failed file or lock release carries the error icon with OK alone.
constexpr unsigned kQuestionFlags = MB_YESNO | MB_ICONERROR;
constexpr unsigned kInfoFlags = MB_OK | MB_ICONINFORMATION;
constexpr unsigned kStopFlags = MB_OK | MB_ICONERROR;

// --- A source of known areas ---------------------------------------------------------------

struct FakeLot {
  // Handed over as text, so a number that the parcel format refuses, such as "1.2.3", can be given
  // to the collecting code as well.
  std::string Number;
  double Area = 0;
  double Terrain = 0;
  // Makes ReadLot fail, so the parcel never gets as far as LotArea.
  bool ReadFails = false;
  // Leaves ReadLot succeeding and makes only LotArea fail. Together with ReadFails it lets the
  // tests reach the two places where a parcel drops out separately.
  bool RingFails = false;
};

// Record N is Lots[N - 1]; the read lock is counted so that the tests can
// see it free when a message is shown.
class FakeAreaSource : public TLotAreaSource {
 public:
  explicit FakeAreaSource(std::vector<FakeLot> L) : Lots(std::move(L)) {}
  // Depth tells whether the lock is held now, Locks how often it was ever taken. A test that finds
  // Depth 0 and Locks 1 after a run knows that all parcels were read under one lock and that it
  // was given back.
  void LockFiles() override {
    ++Depth;
    ++Locks;
  }
  // Depth goes down even when the release is to be reported as failed, so UnlockFails changes only
  // the answer and the later checks of a free lock still work.
  bool UnlockFiles() override {
    --Depth;
    return !UnlockFails;
  }
  // Answers for record RecNo, counted from 1; a number below 1 or past the list is a failed read,
  // as is a parcel marked ReadFails. A read made without the lock fails the test but still returns
  // its data, so the rest of the run can be seen.
  bool ReadLot(std::int32_t RecNo, TLotRecord& Lot) override {
    EXPECT_GT(Depth, 0) << "read outside the lock";
    if (RecNo < 1 || RecNo > static_cast<std::int32_t>(Lots.size())) return false;
    const FakeLot& l = Lots[static_cast<std::size_t>(RecNo - 1)];
    if (l.ReadFails) return false;
    // Starts from an empty record, since the caller may pass the same one for parcel after parcel
    // and nothing of the previous parcel may remain.
    Lot = TLotRecord();
    Lot.Number = l.Number;
    Lot.RingCount = static_cast<std::uint16_t>(RecNo);  // which one, for LotArea
    return true;
  }
  // Receives the record without its number in the base, so it finds the parcel through RingCount,
  // where ReadLot put RecNo. Lot must therefore come from a successful ReadLot of this same
  // source: record 3 carries RingCount 3 and leads to Lots[2].
  bool LotArea(const TLotRecord& Lot, double& Area, double& Terrain) override {
    EXPECT_GT(Depth, 0) << "ring read outside the lock";
    const FakeLot& l = Lots[static_cast<std::size_t>(Lot.RingCount - 1)];
    if (l.RingFails) return false;
    Area = l.Area;
    Terrain = l.Terrain;
    return true;
  }
  const TNumberFormat& LotFormat() const override { return format_; }

  // The selection of every parcel in record order, 1 to the size of the list. The order of the
  // output is then the work of the code under test, not of the caller.
  std::vector<std::int32_t> All() const {
    std::vector<std::int32_t> r;
    for (std::size_t i = 0; i < Lots.size(); ++i) r.push_back(static_cast<std::int32_t>(i + 1));
    return r;
  }

  std::vector<FakeLot> Lots;
  int Depth = 0;
  int Locks = 0;
  bool UnlockFails = false;

 private:
  TNumberFormat format_ = kDefaultLotNumberFormat;
};

// The three parcels of the reference layout (given out of order).
std::vector<FakeLot> ThreeLots() {
  // The areas are chosen so that exact and whole totals differ. The plane areas sum to 240.25 +
  // 412.35 + 96.50 = 749.10, the terrain areas to 749.08, while the whole values give 240 + 412 +
  // 96 = 748 for both, 96.50 going down to the even 96.
  return {{"13-2", 240.25, 240.24}, {"12-345/6", 412.35, 412.34}, {"12-346", 96.50, 96.50}};
}

// A report job written to a file. Zoned decides whether the terrain column and its total appear,
// by a zone of 2 or 0. Tests that print on a device pass an empty name and switch ToFile off; the
// example set fills the name in later.
TLotAreaJob ReportJob(const std::string& File, bool Zoned, bool Sum = true) {
  TLotAreaJob job;
  job.Print = true;
  job.Zone = Zoned ? 2 : 0;
  job.Decimals = 2;
  job.Options.Title = "Wykaz pól działek";
  job.Options.Sum = Sum;
  job.ToFile = true;
  job.FileName = File;
  return job;
}

// A transfer job. Its file name lies in the Transfer part, not in the FileName that a report uses,
// and Area and AreaP choose the columns. The title is set on purpose: the expected transfer files
// show that it never reaches them.
TLotAreaJob TransferJob(const std::string& File, bool Zoned, int Decimals, bool Area = true, bool AreaP = true) {
  TLotAreaJob job;
  job.Print = false;
  job.Zone = Zoned ? 2 : 0;
  job.Decimals = Decimals;
  job.Options.Title = "Tytuł, który plik przeniesienia pomija";
  job.Transfer.FileName = File;
  job.Transfer.Area = Area;
  job.Transfer.AreaP = AreaP;
  return job;
}

// Googletest builds a new fixture for each test, so every test has its own scratch folder. Cases
// looped over inside one test share it and write to the same names again.
class AreaReportTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureApplication(); }
  // Only joins the path and creates nothing, so a name with a folder that does not exist, as
  // "brak/pola.txt", stays impossible to open.
  std::string Out(const char* Name) const { return (std::filesystem::path(dir_.Path()) / Name).string(); }
  ScratchFolder dir_;
};

// --- The reference layout --------------------------------------------------------------------

TEST_F(AreaReportTest, ThreeParcelsGiveTheReferenceFileTransferAndTotals) {
  FakeAreaSource source(ThreeLots());
  // The callback is asked when a message is shown and its answer kept with that message as
  // LocksFree. A check after the run could not tell whether the lock was still held while the user
  // was reading.
  TRecordingReportUi ui([&] { return source.Depth == 0; });
  const std::string report = Out("pola.txt");
  EXPECT_EQ(RunLotAreas(source, source.All(), ReportJob(report, true), TConfig(), ui), TLotAreaRunOutcome::Done);
  // The number column is 11 wide, the 8 characters of "12-345/6" plus 3, and each area column 8.
  // The dashes start after the number column and span both areas, 16 characters. The last total
  // has no line end after it.
  EXPECT_EQ(ReportUtf8(report),
            "Wykaz pól działek\r\n"
            "\r\n"
            "                 pole (m^2)\r\n"
            "Nr działki    zred.  rzecz.\r\n"
            "\r\n"
            "12-345/6        412     412\r\n"
            "12-346           96      96\r\n"
            "13-2            240     240\r\n"
            "           ----------------\r\n"
            "                748     748");
  ASSERT_EQ(ui.Shown.size(), 1u);
  EXPECT_EQ(ui.Shown[0].Text,
            "Sumaryczna powierzchnia: 749.10 Z sumy: 748\r\n"
            "Sumaryczna powierzchnia terenu: 749.08 Z sumy: 748");
  EXPECT_EQ(ui.Shown[0].Caption, "Wydruk pól działek");
  EXPECT_EQ(ui.Shown[0].Flags, kInfoFlags);
  EXPECT_TRUE(ui.Shown[0].LocksFree);
  // Has to stand before the transfers below: they use the same source, and each run takes the lock
  // once more.
  EXPECT_EQ(source.Locks, 1);
  EXPECT_EQ(source.Depth, 0);

  // The transfer of the same parcels: no title, the numbers in 24, the
  // areas with the document's decimals in 14.
  const struct {
    const char* name;
    // The decimals shape both the file's areas and the exact totals of the message. With 0 the
    // exact 749.10 and 749.08 both read 749, and 96.50 is written as 96 by the same rule of halves
    // to even; the sum of whole areas stays 748 in each case.
    int decimals;
    // The two boxes choose the file's columns only. The message follows the zone: with the terrain
    // column alone it still names both totals, and without a zone the terrain line is gone.
    bool area, areaP, zoned;
    std::string file;
    std::string totals;
  } cases[] = {
      {"both, d = 2", 2, true, true, true,
       "                12-345/6        412.35        412.34\r\n"
       "                  12-346         96.50         96.50\r\n"
       "                    13-2        240.25        240.24\r\n",
       "Sumaryczna powierzchnia: 749.10 Z sumy: 748\r\nSumaryczna powierzchnia terenu: 749.08 Z sumy: 748"},
      {"both, d = 0", 0, true, true, true,
       "                12-345/6           412           412\r\n"
       "                  12-346            96            96\r\n"
       "                    13-2           240           240\r\n",
       "Sumaryczna powierzchnia: 749 Z sumy: 748\r\nSumaryczna powierzchnia terenu: 749 Z sumy: 748"},
      {"the terrain only", 2, false, true, true,
       "                12-345/6        412.34\r\n"
       "                  12-346         96.50\r\n"
       "                    13-2        240.24\r\n",
       "Sumaryczna powierzchnia: 749.10 Z sumy: 748\r\nSumaryczna powierzchnia terenu: 749.08 Z sumy: 748"},
      {"no zone, the plane only", 2, true, false, false,
       "                12-345/6        412.35\r\n"
       "                  12-346         96.50\r\n"
       "                    13-2        240.25\r\n",
       "Sumaryczna powierzchnia: 749.10 Z sumy: 748"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TRecordingReportUi tui([&] { return source.Depth == 0; });
    const std::string transfer = Out("pola.prz");
    EXPECT_EQ(RunLotAreas(source, source.All(), TransferJob(transfer, c.zoned, c.decimals, c.area, c.areaP),
                          TConfig(), tui),
              TLotAreaRunOutcome::Done);
    EXPECT_EQ(ReportUtf8(transfer), c.file);
    ASSERT_EQ(tui.Shown.size(), 1u);
    EXPECT_EQ(tui.Shown[0].Text, c.totals);
    EXPECT_EQ(tui.Shown[0].Caption, "Przenoszenie pól działek");
    EXPECT_EQ(tui.Shown[0].Flags, kInfoFlags);
    // "wait" and "arrow" frame the reading of the base, which is over before the progress for the
    // three parcels starts. Collecting on its own leaves just that pair, as the test of a throwing
    // source shows.
    EXPECT_EQ(tui.Events, (std::vector<std::string>{"wait", "arrow", "start Export pól trwa... 3", "pos 0", "end"}));
  }
}

// Cutting leaves out the part of a number that repeats the row above: 12-346 after 12-345/6 is
// written as three blanks and 346, while 13-2 stays whole. The column keeps the width of the uncut
// numbers, 8 + 3 = 11.
TEST_F(AreaReportTest, WithoutAZoneTheTerrainColumnAndItsTotalAreAbsent) {
  FakeAreaSource source(ThreeLots());
  TRecordingReportUi ui;
  const std::string report = Out("pola.txt");
  TLotAreaJob job = ReportJob(report, false);
  job.Options.CutNumbers = true;
  RunLotAreas(source, source.All(), job, TConfig(), ui);
  EXPECT_EQ(ReportUtf8(report),
            "Wykaz pól działek\r\n"
            "\r\n"
            "         pole (m^2)\r\n"
            "Nr działki    zred.\r\n"
            "\r\n"
            "12-345/6        412\r\n"
            "   346           96\r\n"
            "13-2            240\r\n"
            "           --------\r\n"
            "                748");
  ASSERT_EQ(ui.Shown.size(), 1u);
  EXPECT_EQ(ui.Shown[0].Text, "Sumaryczna powierzchnia: 749.10 Z sumy: 748");
}

// With no rows the columns fall back to their least widths, 10 for the number, which is the length
// of "Nr działki", and 8 for an area. Clearing the title removes its line and the blank line after
// it. The message with the totals appears whether or not the report prints them.
TEST_F(AreaReportTest, NoChosenParcelsGiveTheHeaderAndZeroTotals) {
  FakeAreaSource source({});
  for (const bool sum : {true, false}) {
    SCOPED_TRACE(sum ? "with totals" : "without totals");
    TRecordingReportUi ui;
    const std::string report = Out("pola.txt");
    TLotAreaJob job = ReportJob(report, true, sum);
    job.Options.Title.clear();
    RunLotAreas(source, {}, job, TConfig(), ui);
    std::string want =
        "                pole (m^2)\r\n"
        "Nr działki   zred.  rzecz.\r\n"
        "\r\n";
    if (sum) want += "          ----------------\r\n                 0       0";
    EXPECT_EQ(ReportUtf8(report), want);
    ASSERT_EQ(ui.Shown.size(), 1u);
    EXPECT_EQ(ui.Shown[0].Text, "Sumaryczna powierzchnia: 0.00 Z sumy: 0\r\nSumaryczna powierzchnia terenu: 0.00 Z sumy: 0");
  }
}

// --- Widths and whole areas ------------------------------------------------------------------

TEST_F(AreaReportTest, WholeAreasGoToTheEvenNeighbourAndWidthsFollowTheTotalsOrTheLargest) {
  const struct {
    const char* name;
    std::vector<FakeLot> lots;
    bool sum;
    // Sums of areas rounded one by one, not the rounded exact sum. In the third case 9999999.4
    // gives 9999999 and 9999999.5 goes to the even 10000000; adding 5 to each makes 10000004 and
    // 10000005.
    std::int64_t wholePlane, wholeTerrain;
    // Both widths are the longest content plus 3, with least values of 10 and 8. The sum 11000000
    // has eight digits, so its column is 8 + 3 = 11; the sum 194 would need only 6 and gets 8.
    int numberWidth, areaWidth;
  } cases[] = {
      // 96.5 -> 96 and 97.5 -> 98: the sum of whole areas is 194, that of
      // the exact ones 194.00 too.
      {"halves", {{"1-1", 96.5, 96.5}, {"1-2", 97.5, 97.5}}, true, 194, 194, 10, 8},
      // Seven digits of the sum: 7 + 3 = 10.
      {"the total decides", {{"1-1", 6000000, 6000000}, {"1-2", 5000000, 5000000}}, true, 11000000, 11000000, 10, 11},
      // Without totals the largest single parcel decides (its terrain
      // area here, 9999999.5 -> 10000000, eight digits).
      {"the largest decides", {{"1-1", 9999999.4, 9999999.5}, {"1-2", 5, 5}}, false, 10000004, 10000005, 10, 11},
      {"small areas", {{"1-1", 0.4, 0.4}}, false, 0, 0, 10, 8},
      // A long number widens its column: 12 + 3.
      {"a long number", {{"0012-345/678", 1, 1}}, true, 1, 1, 15, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeAreaSource source(c.lots);
    TRecordingReportUi ui;
    TLotAreaList list;
    // The third argument is the opposite of Sum: when no totals are printed, the width has to come
    // from the largest single parcel, so the collecting is told to look for it. The shape is then
    // worked out from the filled list alone.
    CollectLotAreas(source, source.All(), !c.sum, ui, list);
    EXPECT_EQ(list.WholePlaneSum, c.wholePlane);
    EXPECT_EQ(list.WholeTerrainSum, c.wholeTerrain);
    TAreaPrnConfig options;
    options.Sum = c.sum;
    const TAreaReportShape shape = AreaReportShape(list, options, true);
    EXPECT_EQ(shape.NumberWidth, c.numberWidth);
    EXPECT_EQ(shape.AreaWidth, c.areaWidth);
  }
  // The rows show the whole values.
  FakeAreaSource source({{"1-1", 96.5, 96.5}, {"1-2", 97.5, 97.5}});
  TRecordingReportUi ui;
  const std::string report = Out("pola.txt");
  TLotAreaJob job = ReportJob(report, false, false);
  job.Options.Title.clear();
  RunLotAreas(source, source.All(), job, TConfig(), ui);
  // Without totals the text stops after the last row, and that row does have its line end, unlike
  // the last line of a report with totals.
  EXPECT_EQ(ReportUtf8(report),
            "        pole (m^2)\r\n"
            "Nr działki   zred.\r\n"
            "\r\n"
            "1-1             96\r\n"
            "1-2             98\r\n");
}

// --- Parcels that cannot be read ---------------------------------------------------------------

TEST_F(AreaReportTest, UnreadableParcelsAskOnceWithTheLocksFree) {
  // A record that cannot be read, a number the parcel format refuses and a
  // ring that cannot be read: each left out, one question for all.
  std::vector<FakeLot> lots = ThreeLots();
  // The three bad parcels drop out at different steps: this one in ReadLot, the next when its
  // number is checked against the format, the last in LotArea. Each has an area of 10, so one
  // wrongly counted would show in the totals of 749.10 and 748.
  lots.push_back({"12-400", 10, 10, true, false});
  lots.push_back({"1.2.3", 10, 10});
  lots.push_back({"12-401", 10, 10, false, true});
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "Yes" : "No");
    for (const bool print : {true, false}) {
      SCOPED_TRACE(print ? "report" : "transfer");
      FakeAreaSource source(lots);
      TRecordingReportUi ui([&] { return source.Depth == 0; });
      // A single answer for three unreadable parcels: the question is put once after the reading,
      // not once for each.
      ui.Answers = {yes ? IDYES : IDNO};
      const std::string file = Out(print ? "pola.txt" : "pola.prz");
      // The scratch folder lives through all the passes of both loops, so a file left by another
      // pass must go before the check that "No" writes nothing.
      std::filesystem::remove(file);
      const TLotAreaJob job = print ? ReportJob(file, true) : TransferJob(file, true, 2);
      // "No" ends the run as Stopped, with the question as its sole message; "Yes" goes on with
      // the readable parcels and closes with the totals.
      EXPECT_EQ(RunLotAreas(source, source.All(), job, TConfig(), ui),
                yes ? TLotAreaRunOutcome::Done : TLotAreaRunOutcome::Stopped);
      ASSERT_EQ(ui.Shown.size(), yes ? 2u : 1u);
      EXPECT_EQ(ui.Shown[0].Text, "Wystąpiły błędy przy odczytywaniu działek z bazy. Kontynuować ?");
      EXPECT_EQ(ui.Shown[0].Caption, "");
      EXPECT_EQ(ui.Shown[0].Flags, kQuestionFlags);
      EXPECT_TRUE(ui.Shown[0].LocksFree) << "the question waits for the user";
      EXPECT_EQ(source.Locks, 1);
      EXPECT_EQ(source.Depth, 0);
      EXPECT_EQ(std::filesystem::exists(file), yes) << "No: no output";
      if (!yes) continue;
      // The totals leave them out as well.
      EXPECT_EQ(ui.Shown[1].Text,
                "Sumaryczna powierzchnia: 749.10 Z sumy: 748\r\n"
                "Sumaryczna powierzchnia terenu: 749.08 Z sumy: 748");
      const std::string text = ReportUtf8(file);
      for (const char* missing : {"12-400", "1.2.3", "12-401"}) EXPECT_EQ(text.find(missing), std::string::npos);
    }
  }
}

// The source throws on its second record, when the lock is held and one parcel is already read.
// The exception has to reach the caller, and on its way out both the lock and the wait cursor must
// be given back, hence Depth 0 and the final "arrow".
TEST_F(AreaReportTest, AnExceptionOfTheBaseReleasesTheLock) {
  class ThrowingSource : public FakeAreaSource {
   public:
    using FakeAreaSource::FakeAreaSource;
    bool ReadLot(std::int32_t RecNo, TLotRecord& Lot) override {
      if (RecNo == 2) throw std::runtime_error("odczyt");
      return FakeAreaSource::ReadLot(RecNo, Lot);
    }
  };
  ThrowingSource source(ThreeLots());
  TRecordingReportUi ui;
  TLotAreaList list;
  EXPECT_THROW(CollectLotAreas(source, source.All(), false, ui, list), std::runtime_error);
  EXPECT_EQ(source.Depth, 0);
  EXPECT_EQ(ui.Events, (std::vector<std::string>{"wait", "arrow"}));
}

// A release that fails is told to the user but does not end the run: the totals still follow as
// the second message. The text is a plain stop message, without the question asked for unreadable
// parcels.
TEST_F(AreaReportTest, AFailedReleaseOfTheLockIsSaid) {
  FakeAreaSource source(ThreeLots());
  source.UnlockFails = true;
  TRecordingReportUi ui;
  RunLotAreas(source, source.All(), ReportJob(Out("pola.txt"), true), TConfig(), ui);
  ASSERT_EQ(ui.Shown.size(), 2u);
  EXPECT_EQ(ui.Shown[0].Text, "Nie udało się zwolnić blokady plików bazy");
  EXPECT_EQ(ui.Shown[0].Flags, kStopFlags);
  EXPECT_EQ(ui.Shown[1].Caption, "Wydruk pól działek");
}

// --- Files that cannot be opened -------------------------------------------------------------

TEST_F(AreaReportTest, AnOutputFileThatCannotBeOpenedIsSaidAndTheTotalsFollow) {
  // The folder "brak" is never made, so opening the file fails. The last check of the loop makes
  // sure that the run did not create it either.
  const std::string missing = Out("brak/pola.txt");
  const struct {
    const char* name;
    TLotAreaJob job;
    const char* caption;
    const char* totalsCaption;
  } cases[] = {
      {"report", ReportJob(missing, true), "Drukowanie do pliku niemożliwe", "Wydruk pól działek"},
      {"transfer", TransferJob(missing, true, 2), "Export pól niemożliwy", "Przenoszenie pól działek"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeAreaSource source(ThreeLots());
    TRecordingReportUi ui([&] { return source.Depth == 0; });
    // The outcome reports the failed output, yet the totals are still shown after the error, since
    // they come from the collected areas and not from the file.
    EXPECT_EQ(RunLotAreas(source, source.All(), c.job, TConfig(), ui), TLotAreaRunOutcome::OutputFailed);
    ASSERT_EQ(ui.Shown.size(), 2u);
    EXPECT_EQ(ui.Shown[0].Text, "Nie można otworzyć pliku: " + missing);
    EXPECT_EQ(ui.Shown[0].Caption, c.caption);
    EXPECT_EQ(ui.Shown[0].Flags, kStopFlags);
    EXPECT_TRUE(ui.Shown[0].LocksFree);
    EXPECT_EQ(ui.Shown[1].Caption, c.totalsCaption);
    EXPECT_FALSE(std::filesystem::exists(missing));
  }
}

TEST_F(AreaReportTest, AWriteThatFailsIsSaidNotTakenForAFile) {
  for (const bool print : {true, false}) {
    SCOPED_TRACE(print ? "report" : "transfer");
    FakeAreaSource source(ThreeLots());
    TRecordingReportUi ui([&] { return source.Depth == 0; });
    const std::string file = Out(print ? "pola.txt" : "pola.prz");
    const TLotAreaJob job = print ? ReportJob(file, true) : TransferJob(file, true, 2);
    {
      // The disk full at the first write of that file.
      FaultScope full({FaultOp::Write, 1, true, file});
      // Run inside the braces so that the fault is lifted before the checks. FaultStruck is asked
      // while the scope is still alive and proves that the error came from the injected fault.
      EXPECT_EQ(RunLotAreas(source, source.All(), job, TConfig(), ui), TLotAreaRunOutcome::OutputFailed);
      EXPECT_TRUE(FaultStruck());
    }
    ASSERT_EQ(ui.Shown.size(), 2u);
    // rfind with position 0 tests for a beginning: the message must start with this text and the
    // file's name, whatever it adds after them.
    EXPECT_EQ(ui.Shown[0].Text.rfind("Błąd zapisu do pliku: " + file, 0), 0u) << ui.Shown[0];
    EXPECT_EQ(ui.Shown[0].Caption, "Błąd");
    EXPECT_EQ(ui.Shown[0].Flags, kStopFlags);
    EXPECT_TRUE(ui.Shown[0].LocksFree);
    EXPECT_EQ(ui.Shown[1].Flags, kInfoFlags) << "the totals follow";
  }
}

// --- The printed form ------------------------------------------------------------------------

TEST_F(AreaReportTest, PrintedColumnsStandAtTheWidthsOfZeros) {
  FakeAreaSource source(ThreeLots());
  TRecordingReportUi ui;
  TFakeReportDevice device;
  // High enough for everything to fit on page 1, so the listing shows columns and line steps
  // without a page break.
  device.PageHeightDots = 1000;
  TLotAreaJob job = ReportJob("", true);
  job.ToFile = false;
  job.Options.CutNumbers = true;
  EXPECT_EQ(RunLotAreas(source, source.All(), job, PrintSettings(), ui, &device), TLotAreaRunOutcome::Done);
  // Number width 11, area width 8, ten dots a character: the plane column
  // ends at 190, the terrain column at 270. The rest of a cut number starts
  // after "12-" (30 dots) and the C spacing of "-" (3).
  EXPECT_EQ(device.Listing(),
            "1 0 1000 R Strona 1\n"
            "1 20 500 C Wykaz pól działek\n"
            "1 60 270 R pole (m^2)\n"
            "1 80 0 L Nr działki\n"
            "1 80 190 R zred.\n"
            "1 80 270 R rzecz.\n"
            "1 120 0 L 12-\n"
            "1 120 33 L 345/6\n"
            "1 120 190 R 412\n"
            "1 120 270 R 412\n"
            "1 140 33 L 346\n"
            "1 140 190 R 96\n"
            "1 140 270 R 96\n"
            "1 160 0 L 13-\n"
            "1 160 33 L 2\n"
            "1 160 190 R 240\n"
            "1 160 270 R 240\n"
            "1 180 190 R --------\n"
            "1 180 270 R --------\n"
            "1 200 190 R 748\n"
            "1 200 270 R 748\n");
  ASSERT_EQ(ui.Shown.size(), 1u);
  EXPECT_EQ(ui.Shown[0].Caption, "Wydruk pól działek");
}

TEST_F(AreaReportTest, TheTotalsNeverStartOnAPagesLastLine) {
  // Ten lines of 20 dots a page. Page 1: the page number, the title (two
  // lines), "pole (m^2)", the header and a blank: rows from Y 120. Pages
  // after it: the page number and a blank, rows from Y 40.
  const struct {
    int rows;
    int totalsPage;
    // Rows on page 1 stand at 120, 140 and 160, on later pages at 40 to 160; the line at 180 stays
    // unused. With 8 rows five are on page 2, at 40 to 120, so the dashes come at 140 and the sum
    // at 160. With 9 the dashes alone would still fit, so both move to page 3.
    int dashesY;
  } cases[] = {
      {1, 1, 140},  // two free lines after the row: the totals stay
      {2, 2, 40},   // one free line: both go to the next page
      {3, 2, 40},   // the rows filled page 1 already
      {8, 2, 140},  // rows at 40..120 of page 2, two free lines left
      {9, 3, 40},   // rows at 40..140 of page 2, one free line left
      {10, 3, 40},  // rows at 40..160 filled page 2
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows);
    std::vector<FakeLot> lots;
    // Numbers from 1-101 on all have the same length, so the width of the number column is the
    // same in every case.
    for (int i = 1; i <= c.rows; ++i) lots.push_back({"1-" + std::to_string(100 + i), 10, 10});
    FakeAreaSource source(lots);
    TRecordingReportUi ui;
    TFakeReportDevice device;
    device.PageHeightDots = 200;
    TLotAreaJob job = ReportJob("", false);
    job.ToFile = false;
    RunLotAreas(source, source.All(), job, PrintSettings(), ui, &device);
    // With no zone there is one area column, so a single text of dashes exists. The sums stay at
    // 100 or below, which keeps the column at its least width of 8 and the dashes at eight
    // characters.
    const TFakeText* dashes = device.Find("--------");
    ASSERT_NE(dashes, nullptr);
    EXPECT_EQ(dashes->Page, c.totalsPage);
    EXPECT_EQ(dashes->Y, c.dashesY);
    // The sum is the last text (a row may show the same figure).
    ASSERT_FALSE(device.Texts.empty());
    const TFakeText* sum = &device.Texts.back();
    EXPECT_EQ(sum->Text, std::to_string(10 * c.rows));
    EXPECT_EQ(sum->Page, c.totalsPage);
    EXPECT_EQ(sum->Y, c.dashesY + 20);
    // The whole height of the sum's line, 20 dots, must fit on the page, not just its upper edge.
    EXPECT_LE(sum->Y + 20, device.PageHeightDots);
    // A page begun for the totals has its page number, not the header.
    if (c.totalsPage > 1 && c.dashesY == 40) {
      const auto page = device.OnPage(c.totalsPage);
      ASSERT_GE(page.size(), 1u);
      EXPECT_EQ(page.front().Text, "Strona " + std::to_string(c.totalsPage));
      EXPECT_EQ(device.Find("Nr działki")->Page, 1);
    }
  }
}

// --- The example set ---------------------------------------------------------------------------

// The active parcels of the example set, in record order.
std::vector<std::int32_t> ExampleLots(TDataBase& Base) {
  // Record numbers run from 1 until the first read that fails; archived records are skipped
  // without ending the walk. The bound of 100000 keeps the loop finite should the reads go on
  // succeeding.
  TLotsService service(Base);
  std::vector<std::int32_t> recNos;
  TLotRecord lot;
  for (std::int32_t recNo = 1; recNo < 100000 && service.ReadLot(recNo, lot); ++recNo)
    if (lot.Archive == RecordActive) recNos.push_back(recNo);
  return recNos;
}

class AreaExampleTest : public AreaReportTest {
 protected:
  void SetUp() override {
    AreaReportTest::SetUp();
    group_ = TReportGroup::Example();
    // Every seventh active parcel, the last first: a choice as the
    // selection window gives one, small enough to check by hand.
    const std::vector<std::int32_t> all = ExampleLots(group_->Base());
    // Each choice is put in front of the earlier ones, so the list runs all[14], all[7], all[0] at
    // its end. The run thus gets the parcels in the reverse of record order.
    for (std::size_t i = 0; i < all.size(); i += 7) recNos_.insert(recNos_.begin(), all[i]);
    // A selection this small would let the comparisons below pass on next to nothing, so the setup
    // stops the test instead.
    ASSERT_GT(recNos_.size(), 10u);
  }
  // The areas of the example set with the correction of Zone.
  TLotAreaRunOutcome Run(const TLotAreaJob& Job, TRecordingReportUi& Ui, TReportDevice* Device = nullptr,
                         const TConfig& Settings = TConfig()) {
    TLotsService lots(group_->Base());
    // The areas come from the service, which has its own Zone. It has to match the job's, or the
    // terrain areas would be computed for another zone than the one the report is laid out for.
    // The service and the source both outlive the run.
    lots.Zone = Job.Zone;
    TBaseLotAreaSource source(group_->Base(), lots);
    return RunLotAreas(source, recNos_, Job, Settings, Ui, Device);
  }
  std::unique_ptr<TReportGroup> group_;
  std::vector<std::int32_t> recNos_;
};

TEST_F(AreaExampleTest, ReportsAndTransfersMatchTheExpectedFiles) {
  const struct {
    // One name serves three times: for the output in the scratch folder, for the stored file it is
    // compared with, and as the key of the totals.
    const char* expected;
    TLotAreaJob job;
    bool cut;
  } cases[] = {
      {"areas_zone2_sum.txt", ReportJob("", true, true), false},
      {"areas_nozone_cut.txt", ReportJob("", false, false), true},
      {"areas_transfer_zone2_d2.txt", TransferJob("", true, 2), false},
      {"areas_transfer_nozone_d0.txt", TransferJob("", false, 0, true, false), false},
  };
  std::map<std::string, std::string> totals;
  // Taken by value because the table is const and each job still needs its file name and the
  // cutting option.
  for (auto c : cases) {
    SCOPED_TRACE(c.expected);
    const std::string file = Out(c.expected);
    // Sets the names of both kinds of job at once; Print decides which of them is used.
    c.job.FileName = c.job.Transfer.FileName = file;
    c.job.Options.CutNumbers = c.cut;
    TRecordingReportUi ui([&] { return group_->LocksFree(); });
    EXPECT_EQ(Run(c.job, ui), TLotAreaRunOutcome::Done);
    ExpectSameFile(file, c.expected);
    ASSERT_EQ(ui.Shown.size(), 1u);
    EXPECT_TRUE(ui.Shown[0].LocksFree);
    totals[c.expected] = ui.Shown[0].Text;
  }
  // The report and the transfer of one zone total the same areas; without
  // the zone's correction the terrain line is absent.
  EXPECT_EQ(totals["areas_zone2_sum.txt"], totals["areas_transfer_zone2_d2.txt"]);
  EXPECT_NE(totals["areas_zone2_sum.txt"].find("\r\nSumaryczna powierzchnia terenu: "), std::string::npos);
  EXPECT_EQ(totals["areas_nozone_cut.txt"].find("terenu"), std::string::npos);
  EXPECT_EQ(totals["areas_transfer_nozone_d0.txt"].find('.'), std::string::npos) << "d = 0: no decimals";
}

TEST_F(AreaExampleTest, ThePrintedFormReachesAPdfFile) {
  // The printer object is shared by the whole program, so its settings are kept here and put back
  // after the run; otherwise later tests would print into this file.
  const TPrinterSettings kept = Printer().Settings();
  TPrinterSettings pdf = PrinterDefaults("");
  pdf.OutputFile = Out("pola.pdf");
  // A title that the run has to replace for its own document and then put back: the PDF must carry
  // "Wydruk pól działek", the printer afterwards "poprzedni" again.
  pdf.Title = "poprzedni";
  ASSERT_TRUE(Printer().SetSettings(pdf));
  TLotAreaJob job = ReportJob("", true);
  job.ToFile = false;
  TRecordingReportUi ui;
  TScriptedResponder responder(Fail);  // the printing window shows no modal
  EXPECT_EQ(Run(job, ui, nullptr, PrintSettings()), TLotAreaRunOutcome::Done);
  // Read before the kept settings return, since after that the title would say nothing about what
  // the run left behind.
  EXPECT_EQ(Printer().Settings().Title, "poprzedni");
  Printer().SetSettings(kept);
  EXPECT_EQ(pdftest::Info(Out("pola.pdf"), "Title"), "Wydruk pól działek");
  EXPECT_GE(pdftest::Pages(Out("pola.pdf")), 1);
  const std::string text = pdftest::Text(Out("pola.pdf"), 1);
  for (const char* part : {"Strona 1", "Wykaz pól działek", "pole (m^2)", "Nr działki", "zred.", "rzecz.", "0012-1"})
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  ASSERT_EQ(ui.Shown.size(), 1u);
  EXPECT_EQ(ui.Shown[0].Caption, "Wydruk pól działek");
}

// A printout on the program's printer into a PDF file at no left margin:
// every text of every page lies a quarter inch inside the paper, where a
// printer reaches it; the numbers start there, "Strona n" ends there at
// the right. The column headings stand on the first page only.
TEST_F(AreaReportTest, PdfPagesKeepEveryTextAQuarterInchInsideThePaper) {
  // A PDF point is 1/72 inch, so a quarter inch is 72 / 4 = 18 points.
  constexpr double kClearEdgePt = 18.0;
  std::vector<FakeLot> lots;
  // Enough rows to need at least two pages, which the test requires: the page numbers and the
  // missing headings of later pages can be checked only there.
  for (int i = 1; i <= 150; ++i) lots.push_back({"7-" + std::to_string(1000 + i), 1000.0 + i, 1000.0 + i});
  FakeAreaSource source(lots);
  const TPrinterSettings kept = Printer().Settings();
  TPrinterSettings pdf = PrinterDefaults("");
  pdf.OutputFile = Out("pola.pdf");
  ASSERT_TRUE(Printer().SetSettings(pdf));
  TLotAreaJob job = ReportJob("", true);
  job.ToFile = false;
  TRecordingReportUi ui;
  TScriptedResponder responder(Fail);
  EXPECT_EQ(RunLotAreas(source, source.All(), job, PrintSettings(), ui, nullptr), TLotAreaRunOutcome::Done);
  // The printer's settings return before the first ASSERT below, which could leave the test early.
  Printer().SetSettings(kept);

  const std::vector<pdftest::TWordPage> pages = pdftest::Words(Out("pola.pdf"));
  ASSERT_GE(pages.size(), 2u);
  for (std::size_t p = 0; p < pages.size(); ++p) {
    SCOPED_TRACE("page " + std::to_string(p + 1));
    const pdftest::TWordPage& page = pages[p];
    ASSERT_FALSE(page.Words.empty());
    // Besides checking that each word lies inside, the returned distance must itself be near 18
    // points, so a page whose text stands much farther from the edge fails too.
    EXPECT_NEAR(pdftest::ExpectWordsInside(page, kClearEdgePt), kClearEdgePt, 1.0);
    // Words are joined with a blank on either side, so a heading searched with its blanks matches
    // a whole word only: " działki " is not found in the title's "działek".
    std::string text = " ";
    for (const pdftest::TWord& w : page.Words) text += w.Text + " ";
    const auto number = std::find_if(page.Words.begin(), page.Words.end(),
                                     [](const pdftest::TWord& w) { return w.Text == "Strona"; });
    ASSERT_NE(number, page.Words.end());
    // The page number is the word right after "Strona"; without this check a page ending in that
    // word would be read past its end.
    ASSERT_NE(number + 1, page.Words.end());
    EXPECT_EQ((number + 1)->Text, std::to_string(p + 1));
    EXPECT_NEAR((number + 1)->Right, page.Width - kClearEdgePt, 1.0);
    EXPECT_NEAR(number->Y, kClearEdgePt, 1.0);
    for (const char* heading : {" działki ", " zred. ", " rzecz. ", " (m^2) "})
      EXPECT_EQ(text.find(heading) != std::string::npos, p == 0) << heading << "\n" << text;
  }
}

// --- The windows -----------------------------------------------------------------------------

class AreaWindowTest : public AreaReportTest {
 protected:
  // The folder remembered by the transfer window outlives the window. Resetting it before and
  // after each test keeps the tests independent of their order and leaves nothing for other
  // fixtures.
  void SetUp() override {
    AreaReportTest::SetUp();
    ResetExportLotAreaDirectory();
  }
  void TearDown() override { ResetExportLotAreaDirectory(); }
};

TEST_F(AreaWindowTest, OptionsWindowStoresOnOkOnly) {
  for (const bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "OK" : "Anuluj");
    TAreaPrnConfig document;
    document.Title = "Pola";
    document.CutNumbers = true;
    document.Sum = false;
    TAreaPrnConfig main;
    main.Title = "domyślny";
    // The window starts from the document's record, not from the main one, whose title "domyślny"
    // must not appear. On OK both records take the new values; on "Anuluj" neither may change,
    // though the controls were altered in the same way.
    auto w = MakeForm<TPrnAreaWnd>(document, &main);
    EXPECT_EQ(w->Caption(), "Wydruk pól powierzchni");
    EXPECT_EQ(w->HelpContext(), 33111);
    EXPECT_EQ(w->Title->Text(), "Pola");
    EXPECT_TRUE(w->Cut->Checked());
    EXPECT_FALSE(w->Sum->Checked());
    TScriptedResponder responder(Fail);
    std::string first;
    std::vector<std::string> visited;
    responder.AnswerForm([&](TForm& f) {
      first = Focused(f);
      // Seven controls take the focus, so the eighth Tab must arrive at "Cut" again, which proves
      // that the circle is closed. "BitBtn3" comes between "BitBtn1" and "BitBtn2".
      visited = TabThrough(f, 8);
      w->Title->SetText("Nowy");
      w->Cut->Click();
      w->Sum->Click();
      (ok ? w->BitBtn1 : w->BitBtn2)->Click();
    });
    EXPECT_EQ(ShowReportWindow(*w), ok);
    EXPECT_EQ(first, "Title");
    EXPECT_EQ(visited, (std::vector<std::string>{"Cut", "Sum", "BitBtn1", "BitBtn3", "BitBtn2", "Button1", "Title",
                                                 "Cut"}));
    if (ok) {
      EXPECT_EQ(document.Title, "Nowy");
      EXPECT_FALSE(document.CutNumbers);
      EXPECT_TRUE(document.Sum);
      EXPECT_EQ(main.Title, "Nowy");
      EXPECT_TRUE(main.Sum);
    } else {
      EXPECT_EQ(document.Title, "Pola");
      EXPECT_TRUE(document.CutNumbers);
      EXPECT_FALSE(document.Sum);
      EXPECT_EQ(main.Title, "domyślny");
    }
  }
}

TEST_F(AreaWindowTest, TransferWindowNeedsABoxAndAName) {
  auto w = MakeForm<TExportLotAreaWnd>();
  EXPECT_EQ(w->Caption(), "Przenoszenie pól działek");
  EXPECT_EQ(w->FName->Text(), "Pola");
  EXPECT_TRUE(w->Area->Checked());
  EXPECT_TRUE(w->AreaP->Checked());
  TScriptedResponder responder(Fail);
  // Both boxes unticked: OK and Enter keep the window, without a message;
  // an empty name likewise; then one box and a name let it close.
  int refusals = 0;
  // The four answers belong to a single ShowModal: each refused close leaves the window running
  // and the next answer goes on with it. First both boxes are off, then Enter is tried, then a
  // blank name with one box on; only the fourth closes. The three later answers each count one
  // refusal.
  responder.AnswerForm([&](TForm&) {
    w->Area->Click();
    w->AreaP->Click();
    w->OkBtn->Click();
  });
  responder.AnswerForm([&](TForm&) {
    ++refusals;
    w->FName->SendKey(VK_RETURN);
  });
  responder.AnswerForm([&](TForm&) {
    ++refusals;
    w->AreaP->Click();
    w->FName->SetText("  ");
    w->OkBtn->Click();
  });
  responder.AnswerForm([&](TForm&) {
    ++refusals;
    w->FName->SetText("/tmp/pola.prz");
    w->OkBtn->Click();
  });
  EXPECT_EQ(w->ShowModal(), mrOk);
  EXPECT_EQ(refusals, 3);
  EXPECT_EQ(responder.Shown().size(), 1u) << "the window only, no message";
  EXPECT_FALSE(w->Area->Checked());
  EXPECT_TRUE(w->AreaP->Checked());
  // Although the typed name has a folder, only a file picked through the dialog and confirmed with
  // OK sets the remembered one.
  EXPECT_EQ(ExportLotAreaDirectory(), "") << "a typed name is no choice through the dialog";

  // Anuluj (Escape) closes whatever the boxes say.
  auto c = MakeForm<TExportLotAreaWnd>();
  TScriptedResponder cancel(Fail);
  std::string first;
  std::vector<std::string> visited;
  cancel.AnswerForm([&](TForm& f) {
    first = Focused(f);
    visited = TabThrough(f, 6);
    c->Area->Click();
    c->AreaP->Click();
    f.ActiveControl()->SendKey(VK_ESCAPE);
  });
  EXPECT_EQ(c->ShowModal(), mrCancel);
  EXPECT_EQ(first, "FName");
  EXPECT_EQ(visited, (std::vector<std::string>{"BrowseBtn", "Area", "AreaP", "OkBtn", "CancelBtn", "FName"}));
}

TEST_F(AreaWindowTest, TransferWindowRemembersTheFolderOfTheChosenFile) {
  std::vector<std::string> starts;
  std::vector<unsigned> options;
  std::vector<std::string> titles;
  // Opens a new window each time, so whatever the next call starts with was remembered outside the
  // window. The dialog's answer is queued after the form's because the dialog opens inside it,
  // from the click on the browse button. An empty Chosen stands for a cancelled dialog.
  auto browse = [&](const std::string& Chosen, bool Ok) {
    auto w = MakeForm<TExportLotAreaWnd>();
    TScriptedResponder responder(Fail);
    responder.AnswerForm([&](TForm&) {
      w->BrowseBtn->Click();
      (Ok ? w->OkBtn : w->CancelBtn)->Click();
    });
    responder.AnswerDialog([&](TCommonDialog& d) {
      auto& save = dynamic_cast<TSaveDialog&>(d);
      starts.push_back(save.InitialDir());
      options.push_back(save.Options());
      titles.push_back(save.Title());
      if (Chosen.empty()) return false;
      save.SetFileName(Chosen);
      return true;
    });
    w->ShowModal();
    // Read after the window has closed, so a name chosen in the dialog is seen even when the
    // window itself was cancelled.
    return w->FName->Text();
  };
  EXPECT_EQ(browse("/dane/pola/p1.txt", false), "/dane/pola/p1.txt");
  EXPECT_EQ(ExportLotAreaDirectory(), "") << "Anuluj: not remembered";
  EXPECT_EQ(browse("/dane/pola/p2.txt", true), "/dane/pola/p2.txt");
  EXPECT_EQ(ExportLotAreaDirectory(), "/dane/pola");
  // The dialog is cancelled but the window accepted: the name "Pola" has no folder, and the folder
  // remembered before must survive.
  EXPECT_EQ(browse("", true), "Pola") << "a cancelled dialog keeps the name";
  EXPECT_EQ(ExportLotAreaDirectory(), "/dane/pola");
  // The second dialog still starts with no folder, because the first choice was dropped with
  // "Anuluj"; the third starts where the accepted second choice lay.
  EXPECT_EQ(starts, (std::vector<std::string>{"", "", "/dane/pola"}));
  for (const unsigned o : options) {
    EXPECT_NE(o & ofOverwritePrompt, 0u);
    EXPECT_NE(o & ofPathMustExist, 0u);
  }
  for (const std::string& t : titles) EXPECT_EQ(t, "Podaj nazwę pliku do eksportu pól");
}

// --- The command ---------------------------------------------------------------------------

class AreaCommandTest : public AreaWindowTest {};

TEST_F(AreaCommandTest, TheCommandShowsItsWindowAndWritesTheChosenParcels) {
  auto g = TReportGroup::Small();
  const std::int32_t p1 = PutSmallPoint(g->Base(), "1-1", 0, 0);
  const std::int32_t p2 = PutSmallPoint(g->Base(), "1-2", 0, 0.5);
  const std::int32_t p3 = PutSmallPoint(g->Base(), "1-3", 193, 0.5);
  const std::int32_t p4 = PutSmallPoint(g->Base(), "1-4", 193, 0);
  const std::int32_t p5 = PutSmallPoint(g->Base(), "1-5", 195, 0);
  const std::int32_t p6 = PutSmallPoint(g->Base(), "1-6", 195, 0.5);
  // Points are made with signed record numbers while a parcel's ring takes unsigned ones. Each
  // ring below names its first point again at the end to close it.
  const auto u = [](std::int32_t r) { return static_cast<std::uint32_t>(r); };
  // 193 x 0.5 = 96.5 and 2 x 0.5 = 1 square metres.
  const std::int32_t a = PutSmallLot(g->Base(), "1-20", {u(p1), u(p2), u(p3), u(p4), u(p1)});
  const std::int32_t b = PutSmallLot(g->Base(), "1-3", {u(p4), u(p3), u(p6), u(p5), u(p4)});
  g->View.Zone = 0;
  g->MakeGroup();
  // Chosen with 1-20 first, yet both outputs start with 1-3: numbers are ordered by value, 3
  // before 20, where an order by text would put 1-20 first.
  g->Group->Choose = {a, b};
  g->Config.PrintToFile = true;
  g->Config.PrintFileName = Out("pola.txt");
  // One decimal shows in the transfer as 1.0 and 96.5 and in the message as 97.5. The report has
  // whole areas all the same: 96.5 goes to the even 96, and 96 + 1 = 97.
  g->Config.Decimals = 1;

  // The report: its window with the document's record, OK.
  {
    TAreaPrnConfig document;
    document.Title = "";
    TAreaPrnConfig main;
    TRecordingReportUi ui([&] { return g->LocksFree(); });
    TScriptedResponder responder(Fail);
    responder.AnswerForm([&](TForm& f) {
      auto& w = dynamic_cast<TPrnAreaWnd&>(f);
      EXPECT_EQ(w.Title->Text(), "");
      w.BitBtn1->Click();
    });
    LotAreasCommand(*g->Group, true, {&document, &main}, ui);
    // The selection window came up exactly once, before the options window answered above.
    EXPECT_EQ(g->Group->Windows, 1);
    EXPECT_EQ(ReportUtf8(Out("pola.txt")),
              "        pole (m^2)\r\n"
              "Nr działki   zred.\r\n"
              "\r\n"
              "1-3              1\r\n"
              "1-20            96\r\n"
              "          --------\r\n"
              "                97");
    ASSERT_EQ(ui.Shown.size(), 1u);
    EXPECT_EQ(ui.Shown[0].Text, "Sumaryczna powierzchnia: 97.5 Z sumy: 97");
  }
  // The transfer at zone 0: AreaP offered unticked and disabled.
  {
    TRecordingReportUi ui;
    TScriptedResponder responder(Fail);
    responder.AnswerForm([&](TForm& f) {
      auto& w = dynamic_cast<TExportLotAreaWnd&>(f);
      // The window itself starts with both boxes ticked; it is the command that takes AreaP away
      // when the zone is 0, as there is then no terrain area to write.
      EXPECT_TRUE(w.Area->Checked());
      EXPECT_FALSE(w.AreaP->Checked());
      EXPECT_FALSE(w.AreaP->Enabled());
      w.FName->SetText(Out("pola.prz"));
      w.OkBtn->Click();
    });
    LotAreasCommand(*g->Group, false, {}, ui);
    EXPECT_EQ(ReportUtf8(Out("pola.prz")),
              "                     1-3           1.0\r\n"
              "                    1-20          96.5\r\n");
    ASSERT_EQ(ui.Shown.size(), 1u);
    EXPECT_EQ(ui.Shown[0].Caption, "Przenoszenie pól działek");
  }
  // Cancelled windows and selection end without output or message.
  std::filesystem::remove(Out("pola.txt"));
  // Step 0 cancels the selection, step 1 the report's options window and step 2 the transfer
  // window. The command has to end quietly at each of these points.
  for (const int step : {0, 1, 2}) {
    SCOPED_TRACE(step);
    g->Group->Answer = step == 0 ? mrCancel : mrOk;
    TRecordingReportUi ui;
    TScriptedResponder responder(Fail);
    // In step 0 no answer is queued, so an options window opened after a cancelled selection would
    // fail the test.
    if (step > 0) responder.AnswerForm(mrCancel);
    LotAreasCommand(*g->Group, step != 2, {}, ui);
    EXPECT_TRUE(ui.Shown.empty());
    EXPECT_FALSE(std::filesystem::exists(Out("pola.txt")));
  }
}

}  // namespace areareport_test
