#include "parcels/reservations/resprint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <variant>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cadbase/files/numbers.h"
#include "cadbase/services/reservationstore.h"
#include "cadbase/small_base.h"
#include "common/accelerators.h"
#include "common/fail.h"
#include "common/pdf_pages.h"
#include "common/scratch_folder.h"
#include "controls/smallwnd.h"
#include "foundation/storage/btree.h"
#include "foundation/storage/recordfile.h"
#include "foundation/users/users.h"
#include "parcels/reservations/resprintsetup.h"
#include "platform/files/codepage.h"
#include "platform/files/faultinject.h"
#include "platform/files/files.h"
#include "platform/files/inifile.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/keys.h"
#include "platform/gui/app/messages.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/paint/gdi.h"
#include "platform/paint/gdiimage.h"
#include "platform/paint/gdiprint.h"

namespace resprint_test {
namespace {

using namespace platform;

constexpr std::uint16_t kEditor = 7;  // holds right 0x0100

// --- The settings record ---------------------------------------------------------

// The section's keys read over the defaults (a missing "Czcionka" gives the
// default font) and written back in full.
TEST(ResPrintSettingsTest, TheSectionIsReadOverTheDefaultsAndWrittenInFull) {
  ScratchFolder dir;
  // The settings file is in code page 1250.
  const std::string file = dir.Put("tolvika.ini", Utf8ToCp1250("[Konfiguracja wydruku dla rezerwacji punktów]\n"
                                                               "Tytuł=Punkty KERG\n"
                                                               "Numeruj strony=0\n"
                                                               "Ilość kolumn=5\n"));
  std::array<TPrintLayout, 5> layouts = TMainSettings{}.Layouts;
  ReadPrintLayouts(TIniFile(file), layouts);
  const TResPrnConfig& read = std::get<TResPrnConfig>(layouts[1]);
  TResPrnConfig expected;
  expected.Title = "Punkty KERG";
  expected.NumberPages = false;
  expected.Columns = 5;
  EXPECT_EQ(read.Title, expected.Title);
  EXPECT_EQ(read.NumberPages, expected.NumberPages);
  EXPECT_EQ(read.PageNumberText, "Strona");
  EXPECT_EQ(read.LeftMargin, 0);
  EXPECT_EQ(read.Columns, 5);
  EXPECT_EQ(read.Font, (TFontSpec{"Courier New", 10, 238, 0, 0}));

  std::get<TResPrnConfig>(layouts[1]).Font = TFontSpec{"Arial", 12, 238, 1, 0};
  std::get<TResPrnConfig>(layouts[1]).LeftMargin = 15;
  const std::string out = dir / "wynik.ini";
  {
    TIniFile ini(out);
    WritePrintLayouts(ini, layouts);
    ini.UpdateFile();
  }
  EXPECT_EQ(TIniFile(out).ReadSectionValues("Konfiguracja wydruku dla rezerwacji punktów"),
            (std::vector<std::string>{"Tytuł=Punkty KERG", "Numeruj strony=0", "Tekst przed numerem strony=Strona",
                                      "Lewy margines=15", "Ilość kolumn=5", "Czcionka=Arial,12,238,1,0"}));
}

// --- A page target of images ---------------------------------------------------------

// Pages as bitmaps of a printer's measures; the canvas's state goes on to
// the next page as a printer's canvas keeps it.
class TImagePages final : public TResPrintTarget {
 public:
  TImagePages(int Dpi, int Width, int Height, int OffsetX)
      : dpi_(Dpi), width_(Width), height_(Height), offsetX_(OffsetX) {
    pages_.push_back(std::make_unique<TBitmap>(Width, Height));
  }

  TCanvas& Canvas() override { return pages_.back()->Canvas(); }
  bool NewPage() override {
    if (FailNewPage) {
      error_ = "Drukarka nie przyjęła strony";
      return false;
    }
    const TCanvas& old = Canvas();
    const TFont font = old.Font();
    const TBrush brush = old.Brush();
    const std::uint32_t align = old.TextAlign();
    const TBkMode mode = old.BkMode();
    pages_.push_back(std::make_unique<TBitmap>(width_, height_));
    TCanvas& canvas = Canvas();
    canvas.SetFont(font);
    canvas.SetBrush(brush);
    canvas.SetTextAlign(align);
    canvas.SetBkMode(mode);
    return true;
  }
  int PageNumber() const override { return static_cast<int>(pages_.size()); }
  void ProcessMessages() override {
    if (OnMessages) OnMessages();
  }
  bool Aborted() const override { return AbortNow; }
  int DpiX() const override { return dpi_; }
  int DpiY() const override { return dpi_; }
  int PageWidth() const override { return width_; }
  int PageHeight() const override { return height_; }
  int PhysicalOffsetX() const override { return offsetX_; }
  std::string ErrorText() const override { return error_; }

  const std::vector<std::unique_ptr<TBitmap>>& Pages() const { return pages_; }

  std::function<void()> OnMessages;
  bool AbortNow = false;
  bool FailNewPage = false;

 private:
  int dpi_, width_, height_, offsetX_;
  std::string error_;
  std::vector<std::unique_ptr<TBitmap>> pages_;
};

// --- The expected layout -------------------------------------------------------------

struct TPageGeometry {
  int Dpi = 100;
  int Width = 800;
  int Height = 600;
  int OffsetX = 0;
};

struct TPlacedText {
  int X = 0;
  int Y = 0;
  std::uint32_t Align = TA_LEFT | TA_TOP;
  std::string Text;
};

struct TExpectedLayout {
  std::vector<std::vector<TPlacedText>> Pages;
  // Where each number went: page (from 0) and row on it (from 0), column.
  struct TCell {
    int Page, Row, Column, X;
  };
  std::vector<TCell> Cells;
  int Rows() const {
    std::set<std::pair<int, int>> rows;
    for (const TCell& c : Cells) rows.insert({c.Page, c.Row});
    return static_cast<int>(rows.size());
  }
};

TFont PrintFont(const TResPrnConfig& S, int Dpi) {
  TFont font;
  font.Name = S.Font.Name;
  font.Height = -static_cast<int>(std::lround(S.Font.Size * Dpi / 72.0));
  font.CharSet = static_cast<std::uint8_t>(S.Font.Charset);
  font.Weight = S.Font.Bold != 0 ? 700 : 0;
  font.Italic = S.Font.Italic != 0;
  font.Color = clBlack;
  return font;
}

// The printout as it should look: the page number at the right edge of
// every page (when numbered), the title centred and the two job lines on the
// first page, then the numbers row by row, left to right, in columns of an
// equal share of the width right of the margin; a row that would come
// within two lines of the bottom goes to the next page.
TExpectedLayout Expect(const TPageGeometry& G, const TResPrnConfig& S, const std::string& KergLine,
                       const std::vector<std::string>& Numbers) {
  TBitmap measure(10, 10);
  measure.Canvas().SetFont(PrintFont(S, G.Dpi));
  const int h = measure.Canvas().TextExtent("X").Y;
  const int left = std::max(0, static_cast<int>(std::lround(S.LeftMargin * G.Dpi / 25.4)) - G.OffsetX);
  const int columns = std::max(1, S.Columns);
  const int width = (G.Width - left) / columns;

  TExpectedLayout layout;
  int y = 0;
  auto header = [&] {
    layout.Pages.emplace_back();
    y = 0;
    if (S.NumberPages) {
      layout.Pages.back().push_back(
          {G.Width, 0, TA_RIGHT | TA_TOP, S.PageNumberText + " " + std::to_string(layout.Pages.size())});
      y += h;
    }
  };
  header();
  if (!S.Title.empty()) {
    layout.Pages.back().push_back({G.Width / 2, y, TA_CENTER | TA_TOP, S.Title});
    y += 2 * measure.Canvas().TextExtent(S.Title).Y;
  }
  layout.Pages.back().push_back({left, y, TA_LEFT | TA_TOP, KergLine});
  y += 2 * h;
  layout.Pages.back().push_back({left, y, TA_LEFT | TA_TOP, "Numery zarezerwowanych punktów"});
  y += 2 * h;
  int row = 0;
  for (std::size_t i = 0; i < Numbers.size(); ++i) {
    const int column = static_cast<int>(i % static_cast<std::size_t>(columns));
    if (i > 0 && column == 0) {
      if (G.Height > y + 2 * h) {
        y += h;
        ++row;
      } else {
        header();
        row = 0;
      }
    }
    const int x = left + column * width;
    layout.Pages.back().push_back({x, y, TA_LEFT | TA_TOP, Numbers[i]});
    layout.Cells.push_back({static_cast<int>(layout.Pages.size()) - 1, row, column, x});
  }
  return layout;
}

// The expected pages drawn, compared with the printed ones pixel for pixel.
void ExpectSamePages(const TImagePages& Printed, const TExpectedLayout& Layout, const TPageGeometry& G,
                     const TResPrnConfig& S) {
  ASSERT_EQ(Printed.Pages().size(), Layout.Pages.size());
  for (std::size_t p = 0; p < Layout.Pages.size(); ++p) {
    TBitmap expected(G.Width, G.Height);
    TCanvas& canvas = expected.Canvas();
    canvas.SetBkMode(TBkMode::Transparent);
    canvas.SetFont(PrintFont(S, G.Dpi));
    for (const TPlacedText& t : Layout.Pages[p]) {
      canvas.SetTextAlign(t.Align);
      canvas.TextOut(t.X, t.Y, t.Text);
    }
    EXPECT_TRUE(Printed.Pages()[p]->SameAs(expected)) << "page " << p + 1;
  }
}

// --- A base with reservations ----------------------------------------------------------

class ResPrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    TUsersFileEditor editor;
    editor.New();
    editor.AddUser(kEditor, "geodeta", "Geodeta");
    editor.SetRights(kEditor, kResRightModifyBase);
    ASSERT_EQ(editor.Save(dir / "users.dat"), kUsersOk);
    UserManager().Clear();
    ASSERT_EQ(UserManager().Load(dir / "users.dat"), kUsersOk);
    base = MakeSmallBase(dir.Path(), kEditor, false);
    ASSERT_EQ(base->Error, 0);
    store = std::make_unique<TReservationStore>(
        dir.Path(), *base, true, false,
        [](const std::string&, const std::string&, unsigned) { return IDYES; });
    store->OpenFiles(true);
    ASSERT_TRUE(store->IsOpen());
    job.Sek = TReservationStore::SekField("AB");
    job.Nr = 12;
    job.Year = 2024;
    job.Lp = 3;
    job.Description = "Podział działki";
  }
  void TearDown() override {
    DisarmFault();
    store.reset();
    base.reset();
    UserManager().Clear();
    UserManager().Loaded = false;
  }

  // A job record with its key, as the browsers add one; its record number.
  std::uint32_t AddJob(TResJobRecord& Job) {
    EXPECT_TRUE(store->LockJobs(true));
    TResJobImage image{};
    EncodeResJobRecord(Job, image.data());
    std::int32_t recNo = 0;
    AddRec(store->JobFile(), recNo, image.data());
    std::string key = TReservationStore::JobKey(Job);
    AddKey(store->JobIndex(), recNo, key);
    EXPECT_EQ(DBErrorCode, DBErrNone);
    EXPECT_TRUE(store->UnlockJobs(true));
    return static_cast<std::uint32_t>(recNo);
  }

  // Numbers "1-1" .. "1-Count" (From on) reserved for JobRecNo, each a point
  // record with its two keys; their display forms in key order.
  std::vector<std::string> Reserve(std::uint32_t JobRecNo, int Count, int From = 1) {
    std::vector<std::pair<std::string, std::string>> keyed;
    EXPECT_TRUE(store->LockJobPoints(true));
    EXPECT_TRUE(store->LockPoints(true));
    for (int n = From; n < From + Count; ++n) {
      std::string field;
      EXPECT_TRUE(store->PointKeyField("1-" + std::to_string(n), field));
      TResPointRecord point;
      point.PointNumber = NormalizeNumberText(field);
      point.Job = JobRecNo;
      TResPointImage image{};
      EncodeResPointRecord(point, image.data());
      std::int32_t recNo = 0;
      AddRec(store->PointFile(), recNo, image.data());
      std::string jobPointKey = TReservationStore::JobPointKey(JobRecNo, field);
      AddKey(store->JobPointIndex(), recNo, jobPointKey);
      std::string pointKey = field;
      AddKey(store->PointIndex(), recNo, pointKey);
      EXPECT_EQ(DBErrorCode, DBErrNone);
      keyed.emplace_back(field, point.PointNumber);
    }
    EXPECT_TRUE(store->UnlockPoints(true));
    EXPECT_TRUE(store->UnlockJobPoints(true));
    std::sort(keyed.begin(), keyed.end());
    std::vector<std::string> numbers;
    for (const auto& k : keyed) numbers.push_back(k.second);
    return numbers;
  }

  // Job J with Count numbers, and after it another job with numbers of its
  // own (where the walk through J's keys must stop).
  std::vector<std::string> JobWithNumbers(int Count) {
    AddJob(job);
    TResJobRecord other;
    other.Sek = TReservationStore::SekField("CD");
    other.Nr = 1;
    other.Year = 2024;
    other.Lp = 1;
    const std::uint32_t jobRec = 1;
    const std::uint32_t otherRec = AddJob(other);
    EXPECT_GT(otherRec, jobRec);
    std::vector<std::string> numbers = Reserve(jobRec, Count);
    Reserve(otherRec, 3, 1000);
    return numbers;
  }

  static std::string KergLine() { return "Nr KERG:   AB-12/2024 lp 3"; }

  // The job printed on image pages.
  TResPrintResult PrintImages(TImagePages& Pages, TResPrnConfig& Settings) {
    return PrintReservationPages(*store, job, Settings, Pages);
  }

  bool Unlocked() { return store->GroupFile().LockDepth == 0; }

  ScratchFolder dir;
  std::unique_ptr<TDataBase> base;
  std::unique_ptr<TReservationStore> store;
  TResJobRecord job;
};

// --- Layouts on image pages -------------------------------------------------------------

struct LayoutCase {
  const char* Name;
  int Numbers;
  int Columns;
  int Margin;       // millimetres
  int OffsetX;      // the printer's unprintable left edge, dots
  bool Numbered;
  const char* Title;
  int Pages;        // expected
  int Rows;         // expected, over all pages
};

// Pages of 800 x 600 dots at 100 dots per inch: the numbers start after
// seven lines (page number, title twice, two job lines twice) and rows are
// 14 dots apart; a full page holds 35 rows on the first page.
const LayoutCase kLayouts[] = {
    {"one", 1, 3, 0, 0, true, "Rezerwacja punktów", 1, 1},
    {"thirtyseven", 37, 3, 10, 0, true, "Rezerwacja punktów", 1, 13},
    {"fivehundred", 500, 3, 10, 0, true, "Rezerwacja punktów", 0, 167},
    {"hundred_in_three", 100, 3, 0, 0, true, "Rezerwacja punktów", 0, 34},
    {"no_columns", 20, 0, 0, 0, true, "Rezerwacja punktów", 1, 20},
    {"negative_columns", 20, -4, 0, 0, true, "Rezerwacja punktów", 1, 20},
    {"margin_under_the_edge", 12, 2, 0, 50, true, "Rezerwacja punktów", 1, 6},
    {"margin_past_the_edge", 12, 2, 20, 50, true, "Rezerwacja punktów", 1, 6},
    {"empty_title", 9, 3, 0, 0, true, "", 1, 3},
    {"not_numbered", 300, 4, 5, 0, false, "Rezerwacja punktów", 0, 75},
};

void PrintTo(const LayoutCase& Case, std::ostream* Out) { *Out << Case.Name; }

class ResPrintLayoutTest : public ResPrintTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(ResPrintLayoutTest, NumbersFillTheRowsLeftToRightAndGoOnOnNewPages) {
  const LayoutCase& c = GetParam();
  const std::vector<std::string> numbers = JobWithNumbers(c.Numbers);
  ASSERT_EQ(numbers.size(), static_cast<std::size_t>(c.Numbers));
  TResPrnConfig settings;
  settings.Columns = c.Columns;
  settings.LeftMargin = c.Margin;
  settings.NumberPages = c.Numbered;
  settings.Title = c.Title;
  const TPageGeometry geometry{100, 800, 600, c.OffsetX};
  TImagePages pages(geometry.Dpi, geometry.Width, geometry.Height, geometry.OffsetX);
  bool lockedWhilePrinting = true;
  pages.OnMessages = [&] { lockedWhilePrinting = lockedWhilePrinting && !Unlocked(); };

  const TResPrintResult result = PrintImages(pages, settings);
  EXPECT_EQ(result.Outcome, TResPrintOutcome::Printed) << result.Error;
  EXPECT_TRUE(lockedWhilePrinting);
  EXPECT_TRUE(Unlocked());
  // A count below 1 is printed as one column and stays so.
  EXPECT_EQ(settings.Columns, std::max(1, c.Columns));

  const TExpectedLayout layout = Expect(geometry, settings, KergLine(), numbers);
  EXPECT_EQ(layout.Rows(), c.Rows);
  if (c.Pages > 0) {
    EXPECT_EQ(layout.Pages.size(), static_cast<std::size_t>(c.Pages));
  } else {
    EXPECT_GT(layout.Pages.size(), 1u);
  }
  EXPECT_EQ(result.Pages, static_cast<int>(layout.Pages.size()));
  // Rows left to right: number i in column i mod the count; the last row
  // holds what is left.
  const int columns = std::max(1, c.Columns);
  for (std::size_t i = 0; i < layout.Cells.size(); ++i)
    EXPECT_EQ(layout.Cells[i].Column, static_cast<int>(i % columns)) << i;
  if (c.Numbers == 100 && columns == 3) {
    EXPECT_EQ(layout.Cells.back().Column, 0);
    EXPECT_EQ(layout.Cells[98].Column, 2);
  }
  // The margin from the paper's edge, less what the printer cannot reach,
  // never below the printable area's edge.
  if (c.OffsetX > 0 && c.Margin == 0) {
    EXPECT_EQ(layout.Cells.front().X, 0);
  }
  if (c.OffsetX > 0 && c.Margin == 20) {
    EXPECT_EQ(layout.Cells.front().X, 79 - 50);
  }
  ExpectSamePages(pages, layout, geometry, settings);
}

INSTANTIATE_TEST_SUITE_P(Layouts, ResPrintLayoutTest, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.Name); });

// A job without numbers, and a job that is no longer in RezKERG.idx: one
// page with the page number, the title and the two job lines only.
TEST_F(ResPrintTest, AJobWithoutNumbersOrNoLongerThereGivesTheHeadingOnly) {
  JobWithNumbers(0);
  TResJobRecord gone = job;
  gone.Nr = 99;
  for (const TResJobRecord& printed : {job, gone}) {
    TResPrnConfig settings;
    const TPageGeometry geometry;
    TImagePages pages(geometry.Dpi, geometry.Width, geometry.Height, geometry.OffsetX);
    const TResPrintResult result = PrintReservationPages(*store, printed, settings, pages);
    EXPECT_EQ(result.Outcome, TResPrintOutcome::Printed) << result.Error;
    EXPECT_EQ(result.Pages, 1);
    EXPECT_TRUE(Unlocked());
    const std::string kerg = "Nr KERG:   AB-" + std::to_string(printed.Nr) + "/2024 lp 3";
    ExpectSamePages(pages, Expect(geometry, settings, kerg, {}), geometry, settings);
  }
}

// "Przerwij" between two columns ends the printout there; a page the
// printer refuses and a read error of RezPunkt.dat end it with their
// reason. The job points are unlocked on every path.
TEST_F(ResPrintTest, AnAbortOrAFailureEndsThePrintoutAndReleasesTheLock) {
  JobWithNumbers(200);
  TResPrnConfig settings;
  {
    TImagePages pages(100, 800, 600, 0);
    int calls = 0;
    pages.OnMessages = [&] { pages.AbortNow = ++calls == 5; };
    const TResPrintResult result = PrintImages(pages, settings);
    EXPECT_EQ(result.Outcome, TResPrintOutcome::Aborted);
    EXPECT_EQ(calls, 5);
    EXPECT_TRUE(Unlocked());
  }
  {
    TImagePages pages(100, 800, 600, 0);
    pages.FailNewPage = true;
    const TResPrintResult result = PrintImages(pages, settings);
    EXPECT_EQ(result.Outcome, TResPrintOutcome::Failed);
    EXPECT_EQ(result.Error, "Drukarka nie przyjęła strony");
    EXPECT_EQ(pages.Pages().size(), 1u);
    EXPECT_TRUE(Unlocked());
  }
  {
    TImagePages pages(100, 800, 600, 0);
    int calls = 0;
    // From the first number on every read of the points file fails: armed
    // later, the numbers would come from the records read ahead with the
    // first ones, without touching the disk.
    pages.OnMessages = [&] {
      if (++calls == 1) ArmFault({FaultOp::Read, 1, true, "RezPunkt.dat"});
    };
    const TResPrintResult result = PrintImages(pages, settings);
    DisarmFault();
    EXPECT_EQ(result.Outcome, TResPrintOutcome::Failed);
    EXPECT_NE(result.Error.find("rezerwacji punktów"), std::string::npos) << result.Error;
    EXPECT_TRUE(Unlocked());
  }
}

// --- The printout on the program's printer, to a PDF file ----------------------------------

using TPdfWord = pdftest::TWord;

// The edge of the paper a page of text keeps clear: a quarter inch.
constexpr double kClearEdgePt = 18.0;

std::vector<std::vector<TPdfWord>> PdfWords(const std::string& Pdf) {
  std::vector<std::vector<TPdfWord>> pages;
  for (pdftest::TWordPage& page : pdftest::Words(Pdf)) pages.push_back(std::move(page.Words));
  return pages;
}

class ResPrintPdfTest : public ResPrintTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    ResPrintTest::SetUp();
    kept = Printer().Settings();
    TPrinterSettings pdf = PrinterDefaults("");
    pdf.OutputFile = dir / "rezerwacja.pdf";
    pdf.Title = "poprzedni";
    ASSERT_TRUE(Printer().SetSettings(pdf));
  }
  void TearDown() override {
    Printer().SetSettings(kept);
    ResPrintTest::TearDown();
  }
  TPrinterSettings kept;
};

// 1, 37 and 500 numbers in three columns at a margin of 20 mm: each page
// read row by row gives the numbers in their key order, three to a row at
// the same three positions, the first at 20 mm from the paper's edge; only
// the first page has the title and the job lines, every page its number.
TEST_P(ResPrintPdfTest, NumbersLieInRowsOfThreeColumnsPageAfterPage) {
  const std::vector<std::string> numbers = JobWithNumbers(GetParam());
  TResPrnConfig settings;
  settings.LeftMargin = 20;
  TScriptedResponder responder(Fail);
  const TResPrintResult result = PrintReservationJob(*store, job, settings, Printer());
  ASSERT_EQ(result.Outcome, TResPrintOutcome::Printed) << result.Error;
  EXPECT_TRUE(Unlocked());
  EXPECT_EQ(Printer().Settings().Title, "poprzedni");
  const std::string pdf = Printer().Settings().OutputFile;
  EXPECT_EQ(pdftest::Info(pdf, "Title"), "Wydruk rezerwacji punktów");
  const int pageCount = pdftest::Pages(pdf);
  EXPECT_EQ(pageCount, result.Pages);

  const std::vector<std::vector<TPdfWord>> pages = PdfWords(pdf);
  ASSERT_EQ(static_cast<int>(pages.size()), pageCount);
  std::vector<std::string> read;
  std::vector<double> columnX;
  const double marginPt = 20 / 25.4 * 72;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    std::string text;
    for (const TPdfWord& w : pages[p]) text += w.Text + " ";
    EXPECT_NE(text.find("Strona " + std::to_string(p + 1)), std::string::npos) << p;
    EXPECT_EQ(text.find("Rezerwacja punktów") != std::string::npos, p == 0) << p;
    EXPECT_EQ(text.find("AB-12/2024 lp 3") != std::string::npos, p == 0) << p;
    // The numbers of the page by rows (top down), left to right.
    std::vector<TPdfWord> cells;
    for (const TPdfWord& w : pages[p])
      if (w.Text.rfind("1-", 0) == 0) cells.push_back(w);
    std::stable_sort(cells.begin(), cells.end(), [](const TPdfWord& a, const TPdfWord& b) {
      return a.Y < b.Y - 0.5 || (std::abs(a.Y - b.Y) <= 0.5 && a.X < b.X);
    });
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const std::size_t index = read.size();
      const std::size_t column = index % 3;
      if (columnX.size() <= column) columnX.push_back(cells[i].X);
      EXPECT_NEAR(cells[i].X, columnX[column], 0.5) << cells[i].Text;
      if (column > 0) {
        EXPECT_NEAR(cells[i].Y, cells[i - 1].Y, 0.5) << cells[i].Text;
      }
      // A page ends only after a full row.
      if (i == 0 && p > 0) {
        EXPECT_EQ(column, 0u) << cells[i].Text;
      }
      read.push_back(cells[i].Text);
    }
  }
  EXPECT_EQ(read, numbers);
  ASSERT_FALSE(columnX.empty());
  EXPECT_NEAR(columnX[0], marginPt, 1.0);
  if (columnX.size() == 3) {
    // The columns share the page's area for text, which ends a quarter
    // inch before the paper's right edge.
    const double width = (210 / 25.4 * 72 - kClearEdgePt - marginPt) / 3;
    EXPECT_NEAR(columnX[1] - columnX[0], width, 1.0);
    EXPECT_NEAR(columnX[2] - columnX[1], width, 1.0);
  }
  if (GetParam() == 500) {
    EXPECT_GT(pageCount, 1);
  } else {
    EXPECT_EQ(pageCount, 1);
  }
  EXPECT_TRUE(responder.Shown().empty());
}

INSTANTIATE_TEST_SUITE_P(Counts, ResPrintPdfTest, ::testing::Values(1, 37, 500));

// Without a left margin nothing stands at the paper's edge, where a printer
// cuts it: every word of every page lies a quarter inch inside the paper,
// the numbers' first column and the job lines begin there, and "Strona n"
// ends there at the right.
TEST_F(ResPrintPdfTest, AtNoMarginEveryWordStaysAQuarterInchInsideThePaper) {
  JobWithNumbers(500);
  TResPrnConfig settings;
  settings.LeftMargin = 0;
  TScriptedResponder responder(Fail);
  const TResPrintResult result = PrintReservationJob(*store, job, settings, Printer());
  ASSERT_EQ(result.Outcome, TResPrintOutcome::Printed) << result.Error;
  const std::vector<pdftest::TWordPage> pages = pdftest::Words(Printer().Settings().OutputFile);
  ASSERT_GT(pages.size(), 1u);
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const pdftest::TWordPage& page = pages[p];
    SCOPED_TRACE("page " + std::to_string(p + 1));
    ASSERT_FALSE(page.Words.empty());
    EXPECT_NEAR(pdftest::ExpectWordsInside(page, kClearEdgePt), kClearEdgePt, 1.0);
    const auto number = std::find_if(page.Words.begin(), page.Words.end(),
                                     [](const pdftest::TWord& w) { return w.Text == "Strona"; });
    ASSERT_NE(number, page.Words.end()) << p;
    ASSERT_NE(number + 1, page.Words.end()) << p;
    EXPECT_NEAR((number + 1)->Right, page.Width - kClearEdgePt, 1.0) << p;
    EXPECT_NEAR(number->Y, kClearEdgePt, 1.0) << p;
  }
}

// A cancelled start (the PDF file's name not given) prints nothing and says
// nothing; a file that cannot be made is told to the user; neither leaves
// the job points locked or the printer's job name changed.
TEST_F(ResPrintTest, APrinterThatCannotStartIsToldAndLeavesNothingBehind) {
  JobWithNumbers(5);
  const TPrinterSettings kept = Printer().Settings();
  TPrinterSettings pdf = PrinterDefaults("");
  pdf.Title = "poprzedni";
  pdf.OutputFile = dir / "brak/rezerwacja.pdf";
  ASSERT_TRUE(Printer().SetSettings(pdf));
  TResPrnConfig settings;
  {
    TScriptedResponder responder(Fail);
    responder.AnswerMessageBox(IDOK);
    const TResPrintResult result = PrintReservationJob(*store, job, settings, Printer());
    EXPECT_EQ(result.Outcome, TResPrintOutcome::Failed);
    EXPECT_FALSE(result.Error.empty());
    ASSERT_EQ(responder.Shown().size(), 1u);
    EXPECT_EQ(responder.Shown()[0].text, result.Error);
    EXPECT_EQ(responder.Shown()[0].caption, "Błąd");
  }
  pdf.OutputFile.clear();
  ASSERT_TRUE(Printer().SetSettings(pdf));
  {
    TScriptedResponder responder(Fail);
    responder.AnswerCancel();
    const TResPrintResult result = PrintReservationJob(*store, job, settings, Printer());
    EXPECT_EQ(result.Outcome, TResPrintOutcome::Aborted);
    EXPECT_EQ(responder.Shown().size(), 1u);
  }
  EXPECT_TRUE(Unlocked());
  EXPECT_FALSE(Printer().Printing());
  EXPECT_EQ(Printer().Settings().Title, "poprzedni");
  Printer().SetSettings(kept);
}

// "Przerwij" of the printing window drops the document: no file is left.
TEST_F(ResPrintTest, PrzerwijDropsTheDocument) {
  JobWithNumbers(300);
  const TPrinterSettings kept = Printer().Settings();
  TPrinterSettings pdf = PrinterDefaults("");
  pdf.OutputFile = dir / "przerwany.pdf";
  ASSERT_TRUE(Printer().SetSettings(pdf));
  TResPrnConfig settings;
  TScriptedResponder responder(Fail);
  QueueCall([] {
    for (TForm* form : VisibleForms())
      if (auto* window = dynamic_cast<TPrintingWnd*>(form)) window->AbortBtn->Click();
  });
  const TResPrintResult result = PrintReservationJob(*store, job, settings, Printer());
  EXPECT_EQ(result.Outcome, TResPrintOutcome::Aborted);
  EXPECT_FALSE(FileExists(pdf.OutputFile));
  EXPECT_TRUE(Unlocked());
  EXPECT_TRUE(responder.Shown().empty());
  Printer().SetSettings(kept);
}

// --- The print settings window ------------------------------------------------------------

TResPrnConfig Changed() {
  TResPrnConfig s;
  s.Title = "Wykaz";
  s.NumberPages = false;
  s.PageNumberText = "Str.";
  s.LeftMargin = 7;
  s.Columns = 4;
  s.Font = TFontSpec{"Arial", 12, 238, 1, 1};
  return s;
}

bool Same(const TResPrnConfig& A, const TResPrnConfig& B) {
  return A.Title == B.Title && A.NumberPages == B.NumberPages && A.PageNumberText == B.PageNumberText &&
         A.LeftMargin == B.LeftMargin && A.Columns == B.Columns && A.Font == B.Font;
}

// The window shows the record; "Ok" takes every value, "Anuluj" none.
TEST(ResPrintSetupTest, OkTakesEveryValueAndAnulujNone) {
  EnsureApplication();
  TResPrnConfig settings;
  {
    auto dialog = MakeForm<TResPrintSetup>(settings);
    EXPECT_EQ(dialog->Caption(), "Ustawienia drukowania");
    EXPECT_EQ(dialog->Title->Text(), "Rezerwacja punktów");
    EXPECT_TRUE(dialog->PageNumbered->Checked());
    EXPECT_EQ(dialog->PageNumberText->Text(), "Strona");
    EXPECT_EQ(dialog->Marg->Text(), "0");
    EXPECT_EQ(dialog->ColumnCount->Text(), "3");
    EXPECT_EQ(dialog->Font->Caption(), "Courier New,10");
  }
  const TResPrnConfig wanted = Changed();
  auto fill = [&](TResPrintSetup& dialog) {
    dialog.Title->SetText(wanted.Title);
    dialog.PageNumbered->SetChecked(false);
    dialog.PageNumberText->SetText(wanted.PageNumberText);
    dialog.Marg->SetText(" 7");
    dialog.ColumnCount->SetText("4 ");
    dialog.Button2->Click();
    EXPECT_EQ(dialog.Font->Caption(), "Arial,12");
  };
  TScriptedResponder responder(Fail);
  for (bool ok : {false, true}) {
    auto dialog = MakeForm<TResPrintSetup>(settings);
    responder.AnswerForm([&](TForm& form) {
      auto& d = dynamic_cast<TResPrintSetup&>(form);
      fill(d);
      (ok ? d.OkBtn : d.CancelBtn)->Click();
    });
    responder.AnswerDialog([](TCommonDialog& d) {
      TFontChoice& font = dynamic_cast<TFontDialog&>(d).Font();
      EXPECT_EQ(font.name, "Courier New");
      EXPECT_EQ(font.charset, 238);
      font.name = "Arial";
      font.size = 12;
      font.bold = true;
      font.italic = true;
      return true;
    });
    EXPECT_EQ(dialog->ShowModal(), ok ? mrOk : mrCancel);
    EXPECT_TRUE(Same(settings, ok ? wanted : TResPrnConfig{})) << ok;
  }
  EXPECT_EQ(responder.Pending(), 0);
}

// A margin or a column count that is no whole number: "Niepoprawna postać
// liczby", the window stays open with the bad field focused, and nothing of
// the edit is taken, so that a later "Anuluj" leaves the record as it was.
TEST(ResPrintSetupTest, ABadNumberKeepsTheWindowOpenAndTakesNothing) {
  EnsureApplication();
  for (const auto& values : {std::pair{"1,5", "3"}, std::pair{"5", "x"}, std::pair{"", "2"}}) {
    const char* margin = values.first;
    const char* columns = values.second;
    TResPrnConfig settings;
    auto dialog = MakeForm<TResPrintSetup>(settings);
    TScriptedResponder responder(Fail);
    responder.AnswerForm(
        [&](TForm& form) {
          auto& d = dynamic_cast<TResPrintSetup&>(form);
          d.Title->SetText("Zmieniony");
          d.PageNumbered->SetChecked(false);
          d.Marg->SetText(margin);
          d.ColumnCount->SetText(columns);
          d.OkBtn->Click();
        },
        "Ustawienia drukowania");
    responder.AnswerMessageBox(IDOK);
    responder.AnswerForm([&](TForm& form) {
      auto& d = dynamic_cast<TResPrintSetup&>(form);
      EXPECT_TRUE(Same(settings, TResPrnConfig{})) << margin << "/" << columns;
      EXPECT_EQ(d.ActiveControl(), std::string(margin) == "5" ? static_cast<TWinControl*>(d.ColumnCount)
                                                                : static_cast<TWinControl*>(d.Marg));
      d.CancelBtn->Click();
    });
    EXPECT_EQ(dialog->ShowModal(), mrCancel);
    EXPECT_TRUE(Same(settings, TResPrnConfig{})) << margin << "/" << columns;
    ASSERT_EQ(responder.Shown().size(), 2u);  // the form once, then the message
    EXPECT_EQ(responder.Shown()[1].kind, TModalKind::MessageBox);
    EXPECT_EQ(responder.Shown()[1].text, "Niepoprawna postać liczby");
    EXPECT_EQ(responder.Shown()[1].caption, "");
    EXPECT_EQ(responder.Shown()[1].flags, static_cast<unsigned>(MB_OK));
  }
}

// Each control a user reaches has a letter of its own (Enter and Escape
// are "Ok" and "Anuluj"), and Tab walks them as they lie on the screen.
TEST(ResPrintSetupTest, EachControlHasALetterOfItsOwnAndTabGoesAsOnTheScreen) {
  EnsureApplication();
  TResPrnConfig settings;
  auto dialog = MakeForm<TResPrintSetup>(settings);
  EXPECT_EQ(ControlAcceleratorClashes(*dialog), std::vector<std::string>{});
  for (const TControl* control : std::initializer_list<const TControl*>{
           dialog->PageNumbered, dialog->Button1, dialog->Button2})
    EXPECT_NE(Accelerator(control->Caption()), "") << control->Name();
  EXPECT_TRUE(dialog->OkBtn->Default());
  EXPECT_TRUE(dialog->CancelBtn->Cancel());
  dialog->Show();
  std::vector<std::string> order{dialog->ActiveControl()->Name()};
  for (int i = 0; i < 9; ++i) {
    dialog->ActiveControl()->SendKey(VK_TAB);
    order.push_back(dialog->ActiveControl()->Name());
  }
  EXPECT_EQ(order, (std::vector<std::string>{"Title", "PageNumbered", "PageNumberText", "Marg", "ColumnCount",
                                             "Button2", "Button1", "OkBtn", "CancelBtn", "Title"}));
}

}  // namespace
}  // namespace resprint_test
