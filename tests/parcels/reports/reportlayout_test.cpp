// The page layout of the reports on a fake device of fixed metrics (texts
// 10 dots a character and 20 high, pages 1000 wide): page numbers on and
// off, a row exactly filling a page, the title, the totals never starting
// on a page's last line, a break inside a point list without the blank
// line, cut numbers, the margin, abort and device failure; the text-file
// fields, the file that cannot be written, the progress window and the
// number texts.
#include "parcels/reports/reportlayout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "common/scratch_folder.h"
#include "parcels/reports/report_fixture.h"
#include "platform/files/faultinject.h"
#include "platform/gui/forms/dialogs.h"
#include "shell/config/config.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace reportlayout_test {

using namespace report_fixture;

// --- Pages -------------------------------------------------------------------------------

struct PageCase {
  const char* Name;
  bool Numbered;
  const char* Title;
  int PageHeight;
  int Rows;
  bool BlankUnderNumber;  // false: the point lists' page check
  int Totals;             // 1: a totals block (two lines) after the rows
  const char* Expected;   // TFakeReportDevice::Listing
};

// Begin, a header row "H" and two line heights, Rows rows "r1" ...; with
// Totals a block "----" / "suma" that needs two free lines.
std::string LayOut(const PageCase& C, TReportResult* Result = nullptr) {
  TFakeReportDevice device;
  device.PageHeightDots = C.PageHeight;
  const TConfig settings = PrintSettings(C.Numbered);
  const TReportResult result = LayOutReport(device, settings, [&C](TPrintedReport& Page) {
    Page.Begin(C.Title);
    Page.Text(Page.Left(), "H");
    Page.Skip(2);
    for (int i = 1; i <= C.Rows; ++i) {
      if (!Page.BeginRow()) break;
      Page.Text(Page.Left(), "r" + std::to_string(i));
      Page.EndRow(C.BlankUnderNumber);
    }
    if (C.Totals > 0) {
      Page.PageCheck(2);
      Page.Text(Page.Left(), "----");
      Page.Skip(1);
      Page.Text(Page.Left(), "suma");
    }
  });
  if (Result != nullptr) *Result = result;
  return device.Listing();
}

class ReportPages : public ::testing::TestWithParam<PageCase> {};

TEST_P(ReportPages, RowsAndPageBreaksFollowTheLineHeight) {
  TReportResult result;
  EXPECT_EQ(LayOut(GetParam(), &result), GetParam().Expected);
  EXPECT_EQ(result.Outcome, TReportOutcome::Done);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReportPages,
    ::testing::Values(
        // The last row of a page starts one line height above its end: the
        // fifth row would end at the page's end and goes to page 2, under
        // the page number and a blank line.
        PageCase{"Numbered", true, "T", 200, 6, true, 0,
                 "1 0 1000 R Strona 1\n1 20 500 C T\n1 60 0 L H\n1 100 0 L r1\n1 120 0 L r2\n1 140 0 L r3\n"
                 "1 160 0 L r4\n2 0 1000 R Strona 2\n2 40 0 L r5\n2 60 0 L r6\n"},
        // One dot more and the fifth row fills the page exactly.
        PageCase{"RowExactlyFillingThePage", true, "T", 201, 6, true, 0,
                 "1 0 1000 R Strona 1\n1 20 500 C T\n1 60 0 L H\n1 100 0 L r1\n1 120 0 L r2\n1 140 0 L r3\n"
                 "1 160 0 L r4\n1 180 0 L r5\n2 0 1000 R Strona 2\n2 40 0 L r6\n"},
        // No page-number line: the title at 0 and the next page's rows from
        // 0, with no blank line.
        PageCase{"NotNumbered", false, "T", 200, 7, true, 0,
                 "1 0 500 C T\n1 40 0 L H\n1 80 0 L r1\n1 100 0 L r2\n1 120 0 L r3\n1 140 0 L r4\n"
                 "1 160 0 L r5\n2 0 0 L r6\n2 20 0 L r7\n"},
        // An empty title prints nothing: the header stands under the number.
        PageCase{"EmptyTitle", true, "", 200, 1, true, 0, "1 0 1000 R Strona 1\n1 20 0 L H\n1 60 0 L r1\n"},
        PageCase{"EmptyTitleNotNumbered", false, "", 200, 1, true, 0, "1 0 0 L H\n1 40 0 L r1\n"},
        // A point list broken by a page goes on directly under the number,
        // without a new header.
        PageCase{"BreakInsideAPointList", true, "T", 200, 6, false, 0,
                 "1 0 1000 R Strona 1\n1 20 500 C T\n1 60 0 L H\n1 100 0 L r1\n1 120 0 L r2\n1 140 0 L r3\n"
                 "1 160 0 L r4\n2 0 1000 R Strona 2\n2 20 0 L r5\n2 40 0 L r6\n"},
        // The totals need two lines: with two left they stay...
        PageCase{"TotalsFit", true, "T", 200, 2, true, 1,
                 "1 0 1000 R Strona 1\n1 20 500 C T\n1 60 0 L H\n1 100 0 L r1\n1 120 0 L r2\n"
                 "1 140 0 L ----\n1 160 0 L suma\n"},
        // ... with only the last line left they go to a new page.
        PageCase{"TotalsNeverOnTheLastLine", true, "T", 200, 3, true, 1,
                 "1 0 1000 R Strona 1\n1 20 500 C T\n1 60 0 L H\n1 100 0 L r1\n1 120 0 L r2\n1 140 0 L r3\n"
                 "2 0 1000 R Strona 2\n2 40 0 L ----\n2 60 0 L suma\n"}),
    [](const ::testing::TestParamInfo<PageCase>& I) { return std::string(I.param.Name); });

TEST(ReportPage, PageNumberTextAndPagesBegunReachTheDevice) {
  TFakeReportDevice device;
  device.PageHeightDots = 100;  // the header and three rows
  TConfig settings = PrintSettings(true, "Str.");
  const TReportResult result = LayOutReport(device, settings, [](TPrintedReport& Page) {
    Page.Begin("");
    for (int i = 0; i < 5 && Page.BeginRow(); ++i) Page.EndRow();
  });
  EXPECT_EQ(result.Outcome, TReportOutcome::Done);
  ASSERT_NE(device.Find("Str. 2"), nullptr);
  EXPECT_EQ(device.PagesBegun, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(device.FontsSet, 1);
  EXPECT_EQ(device.Font, settings.Font);
}

// The margin in dots less the unprintable edge, never below 0.
TEST(ReportPage, MarginLessTheUnprintableOffset) {
  const struct {
    int Mm, Offset, Left;
  } cases[] = {{0, 0, 0}, {5, 0, 50}, {5, 20, 30}, {5, 50, 0}, {5, 80, 0}, {-3, 0, 0}};
  for (const auto& c : cases) {
    TFakeReportDevice device;
    device.OffsetX = c.Offset;
    TConfig settings = PrintSettings();
    settings.LeftMargin = c.Mm;
    int left = -1;
    LayOutReport(device, settings, [&left](TPrintedReport& Page) {
      Page.Begin("");
      left = Page.Left();
    });
    EXPECT_EQ(left, c.Left) << c.Mm << " mm, offset " << c.Offset;
  }
}

// The sorted numbers 1-10, 1-11, 2-5, 7 and 2-6: the prefix printed on the
// first row of its run, the rests after its width plus the C spacing of
// "-" (3), a number without "-" whole, clearing the prefix.
TEST(ReportPage, CutNumbersPrintTheirPrefixOncePerRun) {
  TFakeReportDevice device;
  device.Width = 1000;
  device.PageHeightDots = 1000;
  TConfig settings = PrintSettings(false);
  LayOutReport(device, settings, [](TPrintedReport& Page) {
    Page.Begin("");
    for (const char* n : {"1-10", "1-11", "2-5", "7", "2-6"}) {
      Page.Number(n, true);
      Page.EndRow();
    }
    Page.Number("1-12", false);
  });
  EXPECT_EQ(device.Listing(),
            "1 0 0 L 1-\n1 0 23 L 10\n1 20 23 L 11\n1 40 0 L 2-\n1 40 23 L 5\n1 60 0 L 7\n"
            "1 80 0 L 2-\n1 80 23 L 6\n1 100 0 L 1-12\n");
}

TEST(ReportPage, AnAbortStopsTheRows) {
  TFakeReportDevice device;
  device.AbortAtPoll = 3;
  int rows = 0;
  const TReportResult result = LayOutReport(device, PrintSettings(), [&rows](TPrintedReport& Page) {
    Page.Begin("T");
    while (Page.BeginRow()) {
      Page.Text(0, "r");
      Page.EndRow();
      ++rows;
    }
  });
  EXPECT_EQ(result.Outcome, TReportOutcome::Aborted);
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(device.Texts.size(), 4u);  // the page number, the title and two rows
}

TEST(ReportPage, AFailedNewPageEndsTheReportWithTheDevicesError) {
  TFakeReportDevice device;
  device.FailNewPageAt = 2;
  int rows = 0;
  const TReportResult result = LayOutReport(device, PrintSettings(), [&rows](TPrintedReport& Page) {
    Page.Begin("T");
    for (int i = 0; i < 10 && Page.BeginRow(); ++i) {
      Page.Text(0, "r");
      Page.EndRow();
      ++rows;
    }
  });
  EXPECT_EQ(result.Outcome, TReportOutcome::Failed);
  EXPECT_EQ(result.Error, "Błąd drukarki");
  EXPECT_EQ(rows, 6);  // the seventh would start page 2
  EXPECT_EQ(device.Page, 1);
}

TEST(ReportPage, AnExceptionOfTheBodyIsAFailure) {
  TFakeReportDevice device;
  const TReportResult result = LayOutReport(device, PrintSettings(), [](TPrintedReport&) {
    throw std::runtime_error("Błąd odczytu");
  });
  EXPECT_EQ(result.Outcome, TReportOutcome::Failed);
  EXPECT_EQ(result.Error, "Błąd odczytu");
}

// --- The text file -----------------------------------------------------------------------

TEST(ReportTextFile, FieldsAreBlankFilledAndWrittenWholeWhenLonger) {
  ScratchFolder dir;
  const std::string path = dir / "r.txt";
  TReportTextFile file;
  ASSERT_TRUE(file.Open(path));
  file.Title("");
  file.Title("Wykaz łąk");
  file.Left("ab", 5);
  file.Left("abcdef", 3);
  file.Right("7", 6);
  file.Right("1234567", 6);
  file.Left("łą", 4);
  file.EndLine();
  file.Number("1-10", true, 6);
  file.Number("1-11", true, 6);
  file.Number("1-12", false, 2);
  file.EndLine();
  ASSERT_TRUE(file.Finish());
  EXPECT_EQ(FileText(path),
            "Wykaz \xB3\xB9k\r\n\r\n"
            "ab   abcdef     71234567\xB3\xB9  \r\n"
            "1-10    11  1-12\r\n");
}

TEST(ReportTextFile, AFileThatCannotBeMadeIsNotOpened) {
  ScratchFolder dir;
  TReportTextFile file;
  EXPECT_FALSE(file.Open(dir / "brak/r.txt"));
  EXPECT_FALSE(file.Open(""));
  EXPECT_FALSE(std::filesystem::exists(dir / "brak"));
}

TEST(ReportTextFile, AFailedWriteIsReportedByFinish) {
  ScratchFolder dir;
  const std::string path = dir / "pelny.txt";
  TReportTextFile file;
  ASSERT_TRUE(file.Open(path));
  platform::FaultScope fault({platform::FaultOp::Write, 1, true, "pelny.txt"});
  file.Put("wiersz");
  file.EndLine();
  EXPECT_FALSE(file.Finish());
  EXPECT_FALSE(file.Ok());
  EXPECT_NE(file.ErrorText().find(path), std::string::npos) << file.ErrorText();
}

TEST(ReportTextFile, TheOpenFailureMessage) {
  TRecordingReportUi ui;
  ShowReportFileOpenFailure(ui, "/x/raport.txt");
  ASSERT_EQ(ui.Shown.size(), 1u);
  EXPECT_EQ(ui.Shown[0].Text, "Nie można otworzyć pliku: /x/raport.txt");
  EXPECT_EQ(ui.Shown[0].Caption, "Drukowanie do pliku niemożliwe");
  EXPECT_EQ(ui.Shown[0].Flags, platform::MB_OK | platform::MB_ICONERROR);
}

TEST(ReportTextFile, TheProgressMovesEveryHundredItems) {
  TRecordingReportUi ui;
  {
    TReportProgress progress(ui, 250);
    for (int i = 0; i < 250; ++i) progress.Item(i);
  }
  EXPECT_EQ(ui.Events, (std::vector<std::string>{"start Druk do pliku trwa... 250", "pos 0", "pos 100", "pos 200",
                                                 "end"}));
}

// --- Number texts ------------------------------------------------------------------------

TEST(ReportNumbers, FixedTexts) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double Value;
    int Decimals;
    const char* Text;
  } cases[] = {{567.12, 2, "567.12"},   {-12.5, 2, "-12.50"},        {0, 0, "0"},          {7, 6, "7.000000"},
               {7, 9, "7.000000"},      {7.4, -1, "7"},              {-0.001, 2, "0.00"},  {-0.006, 2, "-0.01"},
               {1234567.891, 3, "1234567.891"}, {nan, 2, "nan"},     {inf, 2, "inf"},      {-inf, 2, "-inf"}};
  for (const auto& c : cases) {
    EXPECT_EQ(FixedText(c.Value, c.Decimals), c.Text) << c.Value << " " << c.Decimals;
    EXPECT_EQ(FixedLength(c.Value, c.Decimals), static_cast<int>(std::string(c.Text).size()));
  }
}

TEST(ReportNumbers, WholeAreasRoundHalvesToEven) {
  const struct {
    double Area;
    std::int64_t Whole;
  } cases[] = {{0.5, 0},   {1.5, 2},   {2.5, 2},    {2.4999, 2}, {-0.5, 0},
               {-1.5, -2}, {748.5, 748}, {749.5, 750}, {1e300, 0}, {std::numeric_limits<double>::quiet_NaN(), 0}};
  for (const auto& c : cases) EXPECT_EQ(WholeArea(c.Area), c.Whole) << c.Area;
  EXPECT_EQ(WholeAreaText(-1.5), "-2");
}

TEST(ReportNumbers, DecimalsAboveSixCountAsSix) {
  TConfig settings;
  for (const auto& [stored, used] : std::vector<std::pair<int, int>>{{0, 0}, {2, 2}, {6, 6}, {7, 6}, {255, 6}}) {
    settings.Decimals = static_cast<std::uint8_t>(stored);
    EXPECT_EQ(ReportDecimals(settings), used) << stored;
  }
}

// The file form's cut rule over a run of numbers.
TEST(ReportNumbers, FileCutNumbersBlankTheRepeatedPrefix) {
  TFileCutNumbers cut;
  const std::vector<std::pair<std::string, std::string>> run = {
      {"1-10", "1-10"}, {"1-11", "  11"}, {"2-5", "2-5"}, {"7", "7"}, {"2-6", "2-6"}, {"2-6/1", "  6/1"},
      {"12-101", "12-101"}, {"12-102", "   102"}};
  for (const auto& [number, shown] : run) EXPECT_EQ(cut.Next(number), shown) << number;
  cut.Reset();
  EXPECT_EQ(cut.Next("12-103"), "12-103");
}

}  // namespace reportlayout_test
