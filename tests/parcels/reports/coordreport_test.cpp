// The coordinate report: the text form on a small base of three points
// (the options switching columns off, decimals, cut numbers, a number that
// does not fit the format, no points), the printed form on the fake device
// and once on a PDF printer, the unreadable points asked about once with the
// locks released, the file that cannot be opened, the command's start and
// its options window; and the example set's points in text files compared
// byte for byte with expected files.
#include "parcels/reports/coordreport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cadbase/database.h"
#include "cadbase/files/basefiles.h"
#include "cadbase/files/numbers.h"
#include "cadbase/operats/operatfiles.h"
#include "cadbase/operats/operatservice.h"
#include "cadbase/services/pointsservice.h"
#include "common/fail.h"
#include "common/form_focus.h"
#include "common/pdf_pages.h"
#include "foundation/storage/btree.h"
#include "foundation/storage/recordfile.h"
#include "foundation/users/users.h"
#include "parcels/reports/report_fixture.h"
#include "platform/files/codepage.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/forms/forms.h"
#include "platform/paint/gdiprint.h"
#include "shell/config/config.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace coordreport_test {

using namespace platform;
using namespace report_fixture;

// Appends a point with its key (when its number fits the point format);
// its record number.
std::int32_t PutPoint(TDataBase& Base, const std::string& Number, double X, double Y, std::uint8_t Feature,
                      bool Stabilised, std::uint32_t Document) {
  TPointRecord point;
  point.Number = Number;
  point.X = X;
  point.Y = Y;
  point.Feature = Feature;
  point.Stabilised = Stabilised ? 1 : 0;
  point.Document = Document;
  std::string key;
  const bool fits = FormatNumberFieldEx(Number, Base.PointFormat, key);
  std::int32_t recNo = 0;
  Base.LockFiles(true);
  EXPECT_TRUE(AddPointRecord(Base.Points, point, recNo)) << Number;
  if (fits) AddKey(Base.PointIndex, recNo, key);
  EXPECT_TRUE(Base.UnlockFiles(true));
  return recNo;
}

void ClearRights() {
  UserManager().Clear();
  UserManager().Loaded = false;
}

std::string Cp(const std::vector<std::string>& Lines) { return Utf8ToCp1250(CrLf(Lines)); }

// The three points of the example in the description of the report:
// 12-101 under the survey document "P.6640.12.2001", 12-102 and 13-5
// without one.
class CoordReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearRights();
    g = TReportGroup::Small();
    g->Operats.Open(g->Dir / "operaty");
    ASSERT_TRUE(g->Operats.Opened);
    TOperatRec document;
    document.Kind = 1;
    document.Base = "P.6640.12.2001";
    std::int32_t number = 0;
    ASSERT_EQ(g->Operats.AddDocument(document, number), TOperatService::TOperatWrite::Done);
    r101 = PutPoint(g->Base(), "12-101", 567.12, 210.50, 7, true, static_cast<std::uint32_t>(number));
    r102 = PutPoint(g->Base(), "12-102", 600.0, 250.25, 0, false, 0);
    r5 = PutPoint(g->Base(), "13-5", -12.5, 7.0, 3, true, 0);
    AddMore(g->Base());
    g->MakeGroup();
    settings.PrintToFile = true;
    settings.PrintFileName = g->Dir / "wykaz.txt";
    // The command reads the group's settings.
    g->Config.PrintToFile = true;
    g->Config.PrintFileName = settings.PrintFileName;
  }
  void TearDown() override { ClearRights(); }
  // More records of a test's own before the group is made.
  virtual void AddMore(TDataBase&) {}

  TCoordReportRun Write(const TCoordPrnConfig& Options, const std::vector<std::int32_t>& RecNos,
                        TRecordingReportUi& Ui, TReportDevice* Device = nullptr) {
    TCoordReportSource source{g->Group->PointsService(), g->Base().PointFormat, &g->Operats};
    return WriteCoordReport(source, RecNos, Options, settings, Ui, Device);
  }
  std::vector<std::int32_t> All() const { return {r5, r102, r101}; }  // sorted by the report
  std::string Written() const { return FileText(settings.PrintFileName); }

  std::unique_ptr<TReportGroup> g;
  TConfig settings;
  std::int32_t r101 = 0, r102 = 0, r5 = 0;
};

// --- The text form -----------------------------------------------------------------------

struct TextCase {
  const char* Name;
  int Decimals;
  bool Cut, Coord, Feature, Stabilisation, Operat;
  std::vector<std::string> Lines;  // after the title and its empty line
};

class CoordReportText : public CoordReportTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(CoordReportText, ColumnsFollowTheOptions) {
  const TextCase& c = GetParam();
  settings.Decimals = static_cast<std::uint8_t>(c.Decimals);
  TCoordPrnConfig options;
  options.CutNumbers = c.Cut;
  options.Coordinates = c.Coord;
  options.Feature = c.Feature;
  options.Stabilisation = c.Stabilisation;
  options.Operat = c.Operat;
  TRecordingReportUi ui = g->Ui();
  const TCoordReportRun run = Write(options, All(), ui);
  EXPECT_EQ(run.Result.Outcome, TReportOutcome::Done) << run.Result.Error;
  EXPECT_EQ(run.Listed, 3);
  std::vector<std::string> lines = {"Wykaz współrzędnych punktów granicznych", ""};
  lines.insert(lines.end(), c.Lines.begin(), c.Lines.end());
  EXPECT_EQ(Cp1250ToUtf8(Written()), CrLf(lines));
  EXPECT_EQ(Written(), Cp(lines));
  EXPECT_TRUE(ui.Shown.empty());
  EXPECT_TRUE(g->LocksFree());
}

INSTANTIATE_TEST_SUITE_P(
    Table, CoordReportText,
    ::testing::Values(
        // The example of the description, byte for byte.
        TextCase{"EveryOption", 2, false, true, true, true, true,
                 {"Nr punktu    wsp.X    wsp.Y Cecha St.  Podstawa zmian", "",
                  "12-101      567.12   210.50     7   T  P.6640.12.2001", "12-102      600.00   250.25     0   N",
                  "13-5        -12.50     7.00     3   T"}},
        // Cut: three blanks in place of "12-" on the second line.
        TextCase{"Cut", 2, true, true, true, true, true,
                 {"Nr punktu    wsp.X    wsp.Y Cecha St.  Podstawa zmian", "",
                  "12-101      567.12   210.50     7   T  P.6640.12.2001", "   102      600.00   250.25     0   N",
                  "13-5        -12.50     7.00     3   T"}},
        // Nothing after the last shown column.
        TextCase{"NoOperat", 2, false, true, true, true, false,
                 {"Nr punktu    wsp.X    wsp.Y Cecha St.", "", "12-101      567.12   210.50     7   T",
                  "12-102      600.00   250.25     0   N", "13-5        -12.50     7.00     3   T"}},
        TextCase{"FeatureAndOperatOnly", 2, false, false, true, false, true,
                 {"Nr punktu Cecha  Podstawa zmian", "", "12-101        7  P.6640.12.2001", "12-102        0",
                  "13-5          3"}},
        // No decimals: the coordinate length of 600 is 3; halves to even.
        TextCase{"NoDecimals", 0, false, true, true, true, true,
                 {"Nr punktu wsp.X wsp.Y Cecha St.  Podstawa zmian", "",
                  "12-101      567   210     7   T  P.6640.12.2001", "12-102      600   250     0   N",
                  "13-5        -12     7     3   T"}}),
    [](const ::testing::TestParamInfo<TextCase>& I) { return std::string(I.param.Name); });

TEST_F(CoordReportTest, NoPointsGiveTheTitleAndTheHeader) {
  TRecordingReportUi ui = g->Ui();
  const TCoordReportRun run = Write(TCoordPrnConfig{}, {}, ui);
  EXPECT_EQ(run.Result.Outcome, TReportOutcome::Done);
  EXPECT_EQ(Written(), Cp({"Wykaz współrzędnych punktów granicznych", "",
                           "Nr punktu  wsp.X  wsp.Y Cecha St.  Podstawa zmian", ""}));
}

// An empty title writes neither the title nor its empty line.
TEST_F(CoordReportTest, AnEmptyTitleWritesNoTitleLines) {
  TCoordPrnConfig options;
  options.Title.clear();
  options.Operat = false;
  TRecordingReportUi ui = g->Ui();
  Write(options, {r102}, ui);
  EXPECT_EQ(Written(), Cp({"Nr punktu    wsp.X    wsp.Y Cecha St.", "", "12-102      600.00   250.25     0   N"}));
}

// A number the point format cannot hold is not listed, but its length and
// its coordinates widen the columns (10 and 8 + 3).
class CoordReportUnfitTest : public CoordReportTest {
 protected:
  void AddMore(TDataBase& Base) override { unfit = PutPoint(Base, "12345-1", -98765.4321, 0, 0, false, 0); }
  std::int32_t unfit = 0;
};

TEST_F(CoordReportUnfitTest, ANumberThatDoesNotFitWidensTheColumnsOnly) {
  TRecordingReportUi ui = g->Ui();
  const TCoordReportRun run = Write(TCoordPrnConfig{}, {r101, unfit}, ui);
  EXPECT_EQ(run.Listed, 1);
  EXPECT_EQ(run.Unreadable, 0);
  EXPECT_TRUE(ui.Shown.empty());
  EXPECT_EQ(Written(), Cp({"Wykaz współrzędnych punktów granicznych", "",
                           "Nr punktu       wsp.X      wsp.Y Cecha St.  Podstawa zmian", "",
                           "12-101         567.12     210.50     7   T  P.6640.12.2001"}));
}

// --- Unreadable points (asked once, with nothing held) -------------------------------------

TEST_F(CoordReportTest, UnreadablePointsAreAskedAboutOnceWithTheLocksReleased) {
  for (const int answer : {IDNO, IDYES}) {
    std::filesystem::remove(settings.PrintFileName);
    TRecordingReportUi ui = g->Ui();
    ui.Answers = {answer};
    const TCoordReportRun run = Write(TCoordPrnConfig{}, {r101, 5000, r5, 5001}, ui);
    EXPECT_EQ(run.Unreadable, 2);
    ASSERT_EQ(ui.Shown.size(), 1u) << answer;
    EXPECT_EQ(ui.Shown[0].Text, "Wystąpiły błędy przy odczytywaniu punktów z bazy. Kontynuować ?");
    EXPECT_EQ(ui.Shown[0].Caption, "");
    EXPECT_EQ(ui.Shown[0].Flags, MB_YESNO | MB_ICONERROR);
    EXPECT_TRUE(ui.Shown[0].LocksFree);
    EXPECT_TRUE(g->LocksFree());
    if (answer == IDNO) {
      EXPECT_EQ(run.Result.Outcome, TReportOutcome::Cancelled);
      EXPECT_FALSE(run.Output);
      EXPECT_FALSE(std::filesystem::exists(settings.PrintFileName));
    } else {
      EXPECT_EQ(run.Result.Outcome, TReportOutcome::Done);
      EXPECT_EQ(Written(), Cp({"Wykaz współrzędnych punktów granicznych", "",
                               "Nr punktu    wsp.X    wsp.Y Cecha St.  Podstawa zmian", "",
                               "12-101      567.12   210.50     7   T  P.6640.12.2001",
                               "13-5        -12.50     7.00     3   T"}));
    }
  }
}

TEST_F(CoordReportTest, AFileThatCannotBeOpenedIsToldWithTheLocksReleased) {
  settings.PrintFileName = g->Dir / "brak/wykaz.txt";
  TRecordingReportUi ui = g->Ui();
  const TCoordReportRun run = Write(TCoordPrnConfig{}, All(), ui);
  EXPECT_EQ(run.Result.Outcome, TReportOutcome::Failed);
  EXPECT_FALSE(run.Output);
  ASSERT_EQ(ui.Shown.size(), 1u);
  EXPECT_EQ(ui.Shown[0].Text, "Nie można otworzyć pliku: " + settings.PrintFileName);
  EXPECT_EQ(ui.Shown[0].Caption, "Drukowanie do pliku niemożliwe");
  EXPECT_EQ(ui.Shown[0].Flags, MB_OK | MB_ICONERROR);
  EXPECT_TRUE(ui.Shown[0].LocksFree);
  EXPECT_FALSE(std::filesystem::exists(g->Dir / "brak"));
  // No progress window was shown; the hourglass went before the message.
  EXPECT_EQ(ui.Events, (std::vector<std::string>{"wait", "arrow"}));
}

// --- The printed form --------------------------------------------------------------------

struct PrintCase {
  const char* Name;
  bool Cut, Coord, Operat;
  const char* Expected;  // the rows after the page number and the title
};

class CoordReportPrint : public CoordReportTest, public ::testing::WithParamInterface<PrintCase> {};

// Columns of "0" widths from the left margin: number 9 (90 dots), X and Y
// 6 + 3 each, feature "000000", stabilisation "0000", the document two
// "0" after; a column switched off adds nothing.
TEST_P(CoordReportPrint, ColumnsLieAtTheirEnds) {
  const PrintCase& c = GetParam();
  settings.PrintToFile = false;
  TCoordPrnConfig options;
  options.CutNumbers = c.Cut;
  options.Coordinates = c.Coord;
  options.Operat = c.Operat;
  TFakeReportDevice device;
  device.PageHeightDots = 1000;
  TRecordingReportUi ui = g->Ui();
  const TCoordReportRun run = Write(options, All(), ui, &device);
  EXPECT_EQ(run.Result.Outcome, TReportOutcome::Done) << run.Result.Error;
  EXPECT_EQ(device.Listing(), std::string("1 0 1000 R Strona 1\n1 20 500 C Wykaz współrzędnych punktów granicznych\n") +
                                  c.Expected);
  EXPECT_TRUE(g->LocksFree());
}

INSTANTIATE_TEST_SUITE_P(
    Table, CoordReportPrint,
    ::testing::Values(
        PrintCase{"EveryColumn", false, true, true,
                  "1 60 0 L Nr punktu\n1 60 180 R wsp.X\n1 60 270 R wsp.Y\n1 60 330 R Cecha\n1 60 370 R St.\n"
                  "1 60 390 L Podstawa zmian\n"
                  "1 100 0 L 12-101\n1 100 180 R 567.12\n1 100 270 R 210.50\n1 100 330 R 7\n1 100 370 R T\n"
                  "1 100 390 L P.6640.12.2001\n"
                  "1 120 0 L 12-102\n1 120 180 R 600.00\n1 120 270 R 250.25\n1 120 330 R 0\n1 120 370 R N\n"
                  "1 140 0 L 13-5\n1 140 180 R -12.50\n1 140 270 R 7.00\n1 140 330 R 3\n1 140 370 R T\n"},
        // The rests after "12-" start at its width plus the C spacing (3).
        PrintCase{"CutWithoutCoordinatesAndDocument", true, false, false,
                  "1 60 0 L Nr punktu\n1 60 150 R Cecha\n1 60 190 R St.\n"
                  "1 100 0 L 12-\n1 100 33 L 101\n1 100 150 R 7\n1 100 190 R T\n"
                  "1 120 33 L 102\n1 120 150 R 0\n1 120 190 R N\n"
                  "1 140 0 L 13-\n1 140 33 L 5\n1 140 150 R 3\n1 140 190 R T\n"}),
    [](const ::testing::TestParamInfo<PrintCase>& I) { return std::string(I.param.Name); });

// Once on a PDF printer: the job's name, the page number, the title and
// the rows reach the file; the printer's own job name is put back.
TEST_F(CoordReportTest, ThePrintedFormReachesAPdfFile) {
  const TPrinterSettings kept = Printer().Settings();
  TPrinterSettings pdf = PrinterDefaults("");
  pdf.OutputFile = g->Dir / "wspolrzedne.pdf";
  pdf.Title = "poprzedni";
  ASSERT_TRUE(Printer().SetSettings(pdf));
  settings.PrintToFile = false;
  settings.LeftMargin = 20;
  TCoordReportRun run;
  {
    TScriptedResponder responder(Fail);
    TRecordingReportUi ui = g->Ui();
    run = Write(TCoordPrnConfig{}, All(), ui);
    EXPECT_TRUE(ui.Shown.empty());
  }
  const TPrinterSettings after = Printer().Settings();
  Printer().SetSettings(kept);
  ASSERT_EQ(run.Result.Outcome, TReportOutcome::Done) << run.Result.Error;
  EXPECT_EQ(after.Title, "poprzedni");
  EXPECT_TRUE(g->LocksFree());
  EXPECT_EQ(pdftest::Info(pdf.OutputFile, "Title"), "Wydruk współrzędnych punktów");
  EXPECT_EQ(pdftest::Pages(pdf.OutputFile), 1);
  const std::string text = pdftest::Text(pdf.OutputFile);
  for (const char* expected : {"Strona 1", "Wykaz współrzędnych punktów granicznych", "Nr punktu", "wsp.X",
                               "Podstawa zmian", "12-101", "567.12", "P.6640.12.2001", "13-5", "-12.50"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

// --- The command and its window ------------------------------------------------------------

TEST_F(CoordReportTest, OkStoresTheWindowIntoTheDocumentAndTheDefault) {
  TCoordPrnConfig document, main;
  main.Title = "inny";
  g->Group->Choose = All();
  TScriptedResponder responder(Fail);
  responder.AnswerForm(
      [](TForm& F) {
        auto& w = dynamic_cast<TPrintCoordWnd&>(F);
        EXPECT_TRUE(w.Operat->Enabled());
        EXPECT_EQ(w.Title->Items().Count(), 2);
        w.Title->SetText("Wykaz współrzędnych osnowy geodezyjnej");
        w.Feature->SetChecked(false);
        w.Cut->SetChecked(true);
        w.BitBtn1->Click();
      },
      "Wydruk współrzędnych punktów");
  TRecordingReportUi ui = g->Ui();
  RunCoordReportCommand(*g->Group, &g->Operats, {&document, &main}, ui);
  EXPECT_EQ(g->Group->Windows, 1);
  EXPECT_EQ(document.Title, "Wykaz współrzędnych osnowy geodezyjnej");
  EXPECT_FALSE(document.Feature);
  EXPECT_TRUE(document.CutNumbers);
  EXPECT_TRUE(document.Operat);
  EXPECT_EQ(main.Title, document.Title);
  EXPECT_EQ(main.Feature, document.Feature);
  EXPECT_EQ(main.CutNumbers, document.CutNumbers);
  // The report followed the document's options.
  EXPECT_EQ(Written(), Cp({"Wykaz współrzędnych osnowy geodezyjnej", "",
                           "Nr punktu    wsp.X    wsp.Y St.  Podstawa zmian", "",
                           "12-101      567.12   210.50   T  P.6640.12.2001", "   102      600.00   250.25   N",
                           "13-5        -12.50     7.00   T"}));
}

TEST_F(CoordReportTest, CancelLeavesTheOptionsAsTheyWere) {
  TCoordPrnConfig document, main;
  document.Title = "dokument";
  main.Title = "domyślny";
  g->Group->Choose = All();
  TScriptedResponder responder(Fail);
  responder.AnswerForm([](TForm& F) {
    auto& w = dynamic_cast<TPrintCoordWnd&>(F);
    w.Title->SetText("zmieniony");
    w.Coord->SetChecked(false);
    w.BitBtn2->Click();
  });
  TRecordingReportUi ui = g->Ui();
  RunCoordReportCommand(*g->Group, &g->Operats, {&document, &main}, ui);
  EXPECT_EQ(document.Title, "dokument");
  EXPECT_TRUE(document.Coordinates);
  EXPECT_EQ(main.Title, "domyślny");
  EXPECT_FALSE(std::filesystem::exists(settings.PrintFileName));
}

// With the survey-document base closed "Operat" is cleared and disabled,
// and OK stores it cleared.
TEST_F(CoordReportTest, AClosedDocumentBaseDisablesOperat) {
  g->Operats.Close();
  TCoordPrnConfig document, main;
  g->Group->Choose = {r101};
  TScriptedResponder responder(Fail);
  responder.AnswerForm([](TForm& F) {
    auto& w = dynamic_cast<TPrintCoordWnd&>(F);
    EXPECT_FALSE(w.Operat->Checked());
    EXPECT_FALSE(w.Operat->Enabled());
    w.BitBtn1->Click();
  });
  TRecordingReportUi ui = g->Ui();
  RunCoordReportCommand(*g->Group, &g->Operats, {&document, &main}, ui);
  EXPECT_FALSE(document.Operat);
  EXPECT_FALSE(main.Operat);
  EXPECT_EQ(Written(), Cp({"Wykaz współrzędnych punktów granicznych", "", "Nr punktu    wsp.X    wsp.Y Cecha St.",
                           "", "12-101      567.12   210.50     7   T"}));
}

// The keyboard walks the window as it is laid out: the title, the cut box,
// the four boxes of "Drukuj" top down, then the buttons top down.
TEST(PrintCoordWnd, TabFollowsTheScreen) {
  EnsureApplication();
  TCoordPrnConfig options;
  TScriptedResponder responder(Fail);
  responder.AnswerForm([](TForm& F) {
    EXPECT_EQ(Focused(F), "Title");
    EXPECT_EQ(TabThrough(F, 10), (std::vector<std::string>{"Cut", "Coord", "Feature", "Stabilization", "Operat",
                                                          "BitBtn1", "BitBtn3", "BitBtn2", "Button1", "Title"}));
    F.SetModalResult(mrCancel);
  });
  const auto window = MakeForm<TPrintCoordWnd>(options, nullptr, true);
  EXPECT_FALSE(ShowReportWindow(*window));
}

// Without the printing right: the message and nothing else; a cancelled
// selection or a load error ends silently before the window.
TEST_F(CoordReportTest, TheStartStopsWithoutTheRightOrAChoice) {
  {
    TUsersFileEditor editor;
    editor.New();
    editor.AddUser(7, "zofia", "Zofia Zielińska");
    editor.SetRights(7, 0x0100 | 0x0400);
    ASSERT_EQ(editor.Save(g->Dir / "users.dat"), kUsersOk);
    UserManager().Clear();
    ASSERT_EQ(UserManager().Load(g->Dir / "users.dat"), kUsersOk);
    TCoordPrnConfig document;
    TRecordingReportUi ui = g->Ui();
    TScriptedResponder responder(Fail);
    RunCoordReportCommand(*g->Group, &g->Operats, {&document, nullptr}, ui);
    ASSERT_EQ(ui.Shown.size(), 1u);
    EXPECT_EQ(ui.Shown[0].Text, "Użytkownik nie posiada prawa robienia wydruków");
    EXPECT_EQ(ui.Shown[0].Caption, "");
    EXPECT_EQ(ui.Shown[0].Flags, MB_OK | MB_ICONERROR);
    EXPECT_EQ(g->Group->Windows, 0);
  }
  {
    TUsersFileEditor editor;
    editor.New();
    editor.AddUser(7, "zofia", "Zofia Zielińska");
    editor.SetRights(7, kRightPrintouts);
    ASSERT_EQ(editor.Save(g->Dir / "users.dat"), kUsersOk);
    UserManager().Clear();
    ASSERT_EQ(UserManager().Load(g->Dir / "users.dat"), kUsersOk);
    g->Group->Answer = mrCancel;
    TCoordPrnConfig document;
    TRecordingReportUi ui = g->Ui();
    TScriptedResponder responder(Fail);  // a window shown would be a failure
    RunCoordReportCommand(*g->Group, &g->Operats, {&document, nullptr}, ui);
    EXPECT_TRUE(ui.Shown.empty());
    EXPECT_EQ(g->Group->Windows, 1);
    EXPECT_FALSE(std::filesystem::exists(settings.PrintFileName));
  }
}

// --- The example set ---------------------------------------------------------------------

struct ExampleCase {
  const char* File;
  int Decimals;
  bool Cut;
};

class CoordReportExample : public ::testing::TestWithParam<ExampleCase> {};

// Every active point of the example set, chosen in reverse record order,
// written with every column: compared byte for byte with the expected file.
TEST_P(CoordReportExample, TheExampleSetMatchesItsExpectedFile) {
  const ExampleCase& c = GetParam();
  ClearRights();
  auto g = TReportGroup::Example();
  std::vector<std::int32_t> recNos;
  TPointRecord point;
  for (std::int32_t recNo = 1; recNo < 100000 && g->Group->PointsService().ReadPoint(recNo, point); ++recNo)
    if (point.Archive == RecordActive) recNos.insert(recNos.begin(), recNo);
  ASSERT_GT(recNos.size(), 10u);
  TConfig settings;
  settings.Decimals = static_cast<std::uint8_t>(c.Decimals);
  settings.PrintToFile = true;
  settings.PrintFileName = g->Dir / c.File;
  TCoordPrnConfig options;
  options.CutNumbers = c.Cut;
  TRecordingReportUi ui = g->Ui();
  TCoordReportSource source{g->Group->PointsService(), g->Base().PointFormat, &g->Operats};
  const TCoordReportRun run = WriteCoordReport(source, recNos, options, settings, ui);
  ASSERT_EQ(run.Result.Outcome, TReportOutcome::Done) << run.Result.Error;
  EXPECT_EQ(run.Listed, static_cast<int>(recNos.size()));
  EXPECT_TRUE(ui.Shown.empty());
  ExpectSameFile(settings.PrintFileName, c.File);
}

INSTANTIATE_TEST_SUITE_P(Files, CoordReportExample,
                         ::testing::Values(ExampleCase{"coord_example_d2.txt", 2, false},
                                           ExampleCase{"coord_example_d0_cut.txt", 0, true}),
                         [](const ::testing::TestParamInfo<ExampleCase>& I) {
                           return std::string(I.param.Decimals == 2 ? "TwoDecimals" : "NoDecimalsCut");
                         });

}  // namespace coordreport_test
