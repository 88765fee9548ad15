// The print-area tool on a small map view, driven by the pointer: the page
// count in the status line (rounded up, margins of an unfitted frame
// counted, "Obcięcie" one page), the rectangle held to a frame's printout
// size, the page grid and the outline drawn over the map from the top and
// from the bottom, the snapping window's two buttons running the dialog
// quietly, and the tool freeing its dialog when it ends. The dialog is a
// fake over a real print canvas of a 300-dpi PDF printer.
#include "printing/dialog/printtool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drawing/canvascfg.h"
#include "drawing/pen.h"
#include "foundation/errors.h"
#include "objects/libraries/styledcanvas.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/paint/gdiimage.h"
#include "platform/paint/gdiprint.h"
#include "printing/run/printcanvas.h"
#include "printing/run/printcontainer.h"
#include "printing/run/printdims.h"
#include "view/tools/krzyzconf.h"
#include "view/snap/latchdialog.h"
#include "view/small_map_fixture.h"

namespace {

// What the fake dialog was told and answers, kept beyond its life.
struct TFakeState {
  bool Obciecie = false;
  bool FromTop = false;
  bool Fitted = false;
  TRealPoint FrameSize{};
  int ShowResult = 1;
  int FrameResult = 1;
  // Runs inside ShowModal and RunFormatka (checks, a raise).
  std::function<void()> OnRun;
  // Changes the frame's printout size as a loaded frame would.
  TRealPoint FrameSizeAfterRun{};
  bool Silent = false;
  bool NoParams = false;
  TRealPoint AreaSize{};
  TRealRect AreaWindow{};
  TPrintWskKrzyz* Tool = nullptr;
  std::vector<std::string> Log;
};

class TFakeAreaDialog : public TPrintAreaDialogI {
public:
  TFakeAreaDialog(std::shared_ptr<TFakeState> S, TPrintCanvasContainer& C) : state_(std::move(S)), container_(C) {}
  ~TFakeAreaDialog() override {
    state_->Log.push_back("zwolnione");
    // As the print dialog does: a linked tool forgets it.
    if (state_->Tool != nullptr) state_->Tool->SetPrintDlg(nullptr);
  }
  TPrintRealcanvas* GetPrintCanvas() const override { return container_.Canvas(); }
  void SetAreaWindow(const TRealPoint& Size, const TRealRect& Window) override {
    state_->AreaSize = Size;
    state_->AreaWindow = Window;
    container_.SetWindow(Window);
  }
  bool Obciecie() const override { return state_->Obciecie; }
  bool FromTop() const override { return state_->FromTop; }
  bool IsFrameFitted() const override { return state_->Fitted; }
  TRealPoint GetFramePrintSize() const override { return state_->FrameSize; }
  void SetQuiet(bool Silent, bool NoParamsWindow) override {
    state_->Silent = Silent;
    state_->NoParams = NoParamsWindow;
  }
  int ShowModal() override { return Run("okno", state_->ShowResult); }
  int RunFormatka() override { return Run("formatka", state_->FrameResult); }
  void SetTool(TPrintWskKrzyz* Tool) override {
    state_->Tool = Tool;
    state_->Log.push_back(Tool != nullptr ? "narzędzie" : "bez narzędzia");
  }

private:
  int Run(const std::string& What, int Result) {
    state_->Log.push_back(What + (state_->Silent ? " cicho" : "") + (state_->NoParams ? " bez parametrów" : ""));
    if (state_->OnRun) state_->OnRun();
    state_->FrameSize = state_->FrameSizeAfterRun;
    return Result;
  }
  std::shared_ptr<TFakeState> state_;
  TPrintCanvasContainer& container_;
};

// A segment of a figure in device pixels of the view.
struct TSeg {
  TPoint A;
  TPoint B;
};

// The small map view (X 0..100 up, Y 0..200 right, a unit a pixel) with a
// print canvas of a 300-dpi PDF printer at 1:500 and the print tool.
class PrintToolTest : public SmallMapTest {
protected:
  void SetUp() override {
    SmallMapTest::SetUp();
    SetKrzyzStatusProc([this](const std::string& Text) { statuses.push_back(Text); });
    konf.GetGroup(std::make_unique<TCanvasCfg>());
    platform::TPrinterSettings s;
    s.OutputFile = scratch_ / "obszar.pdf";
    s.Resolution = 300;
    printer = std::make_unique<platform::TPrinter>(s);
    container = std::make_unique<TPrintCanvasContainer>(*view->Dims(), konf);
    container->CreatePrinterCanvas(*printer);
    Dims().SetScaleDivisor(0.5f);
    ASSERT_GT(Dims().Width, 0);
    ASSERT_GT(Dims().Height, 0);
  }

  void ReleaseMore() override {
    SetKrzyzStatusProc({});
    container.reset();
    printer.reset();
  }

  TPrintWindowDimImp& Dims() { return *container->PrintDims(); }
  // A page's width (along world Y) and height (along world X) in metres.
  double PageW() { return Dims().Width * Dims().GetScaleDivisor() / Dims().ResolutionH(); }
  double PageH() { return Dims().Height * Dims().GetScaleDivisor() / Dims().ResolutionV(); }

  // The tool as the view's tool, with the fake dialog; OnPoint answers
  // Accept.
  TPrintWskKrzyz& Install(bool Accept = false) {
    auto tool = std::make_unique<TPrintWskKrzyz>(0, [this, Accept](TKrzyz* Sender) {
      TRealPoint a;
      TRealPoint b;
      static_cast<TLatchKrzyz*>(Sender)->GetFirstSegment(a, b);
      reported.push_back(RealRect(a.X, a.Y, b.X, b.Y));
      return Accept;
    });
    TPrintWskKrzyz& t = *tool;
    t.SetPrintDlg(std::make_unique<TFakeAreaDialog>(state, *container));
    view->SetKrzyz(std::move(tool));
    return t;
  }

  void Move(double X, double Y) {
    using E = TTvView::TExternalPointerEvent;
    view->HandleExternalPointer({0, E::kMoved, TRealPoint{X, Y}});
  }
  void Click(double X, double Y) {
    using E = TTvView::TExternalPointerEvent;
    Move(X, Y);
    view->HandleExternalPointer({1, E::kButton, TRealPoint{X, Y}});
  }

  // The segments Figure draws, taken from a canvas of its own over the
  // view's dimensions.
  std::vector<TSeg> Segments(TPrintWskKrzyz& Tool, void (TKrzyz::*Figure)()) {
    platform::TBitmap bitmap(200, 100);
    TXORCanvas fake(&bitmap.Canvas(), konf, view->Dims());
    TXORCanvas* own = Tool.Canvas;
    Tool.Canvas = &fake;
    (Tool.*Figure)();
    Tool.Canvas = own;
    std::vector<TSeg> segs;
    const TListaWektorow& lines = *fake.Lines;
    std::int32_t at = 0;
    for (std::int32_t part = 0; part < lines.PartCount(); ++part) {
      const std::int32_t n = lines.Part(part);
      for (std::int32_t i = 1; i < n; ++i) segs.push_back(TSeg{lines.Point(at + i - 1), lines.Point(at + i)});
      at += n;
    }
    fake.ClearLines();
    return segs;
  }

  // The world X of each segment lying across the view (one device row),
  // and the world Y of each standing one (one device column), sorted; the
  // short strokes of the pointer's cross are left out.
  void Sides(const std::vector<TSeg>& Segs, std::vector<double>& Across, std::vector<double>& Standing) {
    Across.clear();
    Standing.clear();
    for (const TSeg& s : Segs) {
      if (std::abs(s.A.X - s.B.X) + std::abs(s.A.Y - s.B.Y) < 30) continue;
      if (s.A.Y == s.B.Y) Across.push_back(view->Dims()->DeviceToWorldPt(s.A).X);
      if (s.A.X == s.B.X) Standing.push_back(view->Dims()->DeviceToWorldPt(s.A).Y);
    }
    std::sort(Across.begin(), Across.end());
    std::sort(Standing.begin(), Standing.end());
  }

  static void ExpectNear(const std::vector<double>& Got, std::vector<double> Want, const std::string& What) {
    std::sort(Want.begin(), Want.end());
    ASSERT_EQ(Got.size(), Want.size()) << What;
    for (std::size_t i = 0; i < Got.size(); ++i) EXPECT_NEAR(Got[i], Want[i], 1.0) << What << " #" << i;
  }

  std::string Coords(double X, double Y) {
    return KrzyzConf().FormatCoord(X) + " , " + KrzyzConf().FormatCoord(Y) + " ";
  }

  TKonfiguracja konf;
  std::unique_ptr<platform::TPrinter> printer;
  std::unique_ptr<TPrintCanvasContainer> container;
  std::shared_ptr<TFakeState> state = std::make_shared<TFakeState>();
  std::vector<std::string> statuses;
  std::vector<TRealRect> reported;
};

bool EndsWith(const std::string& S, const std::string& Tail) {
  return S.size() >= Tail.size() && S.compare(S.size() - Tail.size(), Tail.size(), Tail) == 0;
}

// Before the first corner only the coordinates; from it on the pages
// across and down in front of them, counted as the print run prints.
TEST_F(PrintToolTest, StatusLineCountsThePagesFromTheFirstCornerOn) {
  TPrintWskKrzyz& tool = Install();
  Move(20, 30);
  ASSERT_FALSE(statuses.empty());
  EXPECT_EQ(statuses.back(), " " + Coords(20, 30));
  Click(20, 30);
  EXPECT_EQ(statuses.back().substr(0, 7), " s:1x1 ") << statuses.back();
  EXPECT_TRUE(EndsWith(statuses.back(), Coords(20, 30))) << statuses.back();

  struct Case {
    const char* What;
    double Across;  // the rectangle in pages
    double Down;
    std::array<double, 4> MarginsMm;  // top, left, bottom, right
    bool Fitted;
    bool Obciecie;
    const char* Pages;
  };
  const Case cases[] = {
      {"inside one page", 0.4, 0.7, {}, false, false, "s:1x1 "},
      {"exactly two pages wide", 2.0, 1.0, {}, false, false, "s:2x1 "},
      {"a little more than two", 2.01, 1.5, {}, false, false, "s:3x2 "},
      {"the frame's margins counted", 2.0, 1.0, {0, 10, 0, 0}, false, false, "s:3x1 "},
      {"top and bottom margins", 2.0, 1.0, {5, 0, 5, 0}, false, false, "s:2x2 "},
      {"a fitted frame's margins not", 2.0, 1.0, {5, 10, 5, 0}, true, false, "s:2x1 "},
      {"Obcięcie", 7.5, 3.5, {}, false, true, "s:1x1 "},
  };
  for (const Case& c : cases) {
    // The figures go off before the choices change, as the dialog does it.
    tool.HideAll();
    Dims().SetMargins(c.MarginsMm[0], c.MarginsMm[1], c.MarginsMm[2], c.MarginsMm[3]);
    state->Fitted = c.Fitted;
    state->Obciecie = c.Obciecie;
    tool.ShowAll();
    // Dragged up and to the left of the first corner, too.
    for (int way : {1, -1}) {
      const double x = 20 + way * c.Down * PageH();
      const double y = 30 + way * c.Across * PageW();
      Move(x, y);
      const std::string pages = std::string(" ") + c.Pages;
      EXPECT_EQ(statuses.back().substr(0, pages.size()), pages) << c.What << ": " << statuses.back();
      EXPECT_TRUE(EndsWith(statuses.back(), Coords(x, y))) << c.What;
    }
  }
}

// A turned view turns the pages on the map: a quarter turn puts the page's
// width along world X.
TEST_F(PrintToolTest, PagesFollowTheTurnOfTheView) {
  view->Dims()->SetAngle(std::acos(0.0));
  container->CreatePrinterCanvas(*printer);
  Dims().SetScaleDivisor(0.5f);
  ASSERT_NE(Dims().Angle(), 0.0);
  Install();
  Click(0, 0);
  Move(2 * PageW(), 0);
  EXPECT_EQ(statuses.back().substr(0, 7), " s:2x1 ") << statuses.back();
  Move(0, 1.5 * PageH());
  EXPECT_EQ(statuses.back().substr(0, 7), " s:1x2 ") << statuses.back();
}

// A frame printout of 400 x 300 mm at 300 dpi holds the rectangle to
// 300 mm of paper across and 400 mm up, at any map scale; the pointer
// becomes the cross while it holds.
TEST_F(PrintToolTest, FramePrintoutSizeHoldsTheRectangle) {
  struct Case {
    float Divisor;
    double Up;      // 400 mm at the scale, metres
    double Across;  // 300 mm
  };
  for (const Case& c : {Case{0.5f, 200.0, 150.0}, Case{0.25f, 100.0, 75.0}}) {
    const std::string what = "1:" + std::to_string(static_cast<int>(c.Divisor * 1000));
    Dims().SetScaleDivisor(c.Divisor);
    state->FrameSize = TRealPoint{400.0, 300.0};
    reported.clear();
    TPrintWskKrzyz& tool = Install();
    EXPECT_TRUE(tool.LimitOn) << what;
    EXPECT_NEAR(tool.LimitH, 300.0 * 300.0 / 25.4, 1e-9) << what;
    EXPECT_NEAR(tool.LimitV, 400.0 * 300.0 / 25.4, 1e-9) << what;
    Move(10, 20);
    EXPECT_EQ(view->Cursor(), platform::crNone) << what;
    Click(10, 20);
    EXPECT_EQ(view->Cursor(), platform::crCross) << what;

    struct Drag {
      double X, Y;
      double WantX, WantY;
    };
    const Drag drags[] = {
        {10 + 1000, 20 + 1000, 10 + c.Up, 20 + c.Across},
        {10 - 1000, 20 + 10, 10 - c.Up, 20 + 10},
        {10 + 5, 20 - 1000, 10 + 5, 20 - c.Across},
        {10 + 0.5 * c.Up, 20 + 0.5 * c.Across, 10 + 0.5 * c.Up, 20 + 0.5 * c.Across},
    };
    for (const Drag& d : drags) {
      Move(d.X, d.Y);
      EXPECT_NEAR(tool.CurrentEntry().X, d.WantX, 1e-6) << what;
      EXPECT_NEAR(tool.CurrentEntry().Y, d.WantY, 1e-6) << what;
      EXPECT_TRUE(EndsWith(statuses.back(), Coords(d.WantX, d.WantY))) << what << ": " << statuses.back();
    }
    // The corner clicked beyond the limit is held too.
    Click(10 + 1000, 20 - 1000);
    ASSERT_EQ(reported.size(), 1u) << what;
    EXPECT_NEAR(reported[0].Left, 10.0, 1e-6) << what;
    EXPECT_NEAR(reported[0].Right, 10 + c.Up, 1e-6) << what;
    EXPECT_NEAR(reported[0].Top, 20 - c.Across, 1e-6) << what;
    EXPECT_NEAR(reported[0].Bottom, 20.0, 1e-6) << what;
    EXPECT_EQ(view->Cursor(), platform::crNone) << what;
    view->FreeKrzyz();
  }

  // No frame size: nothing held.
  state->FrameSize = TRealPoint{};
  TPrintWskKrzyz& free = Install();
  EXPECT_FALSE(free.LimitOn);
  Click(10, 20);
  EXPECT_EQ(view->Cursor(), platform::crNone);
  Move(5000, 6000);
  EXPECT_DOUBLE_EQ(free.CurrentEntry().X, 5000);
  EXPECT_DOUBLE_EQ(free.CurrentEntry().Y, 6000);
}

// 120 pages across and 10 down show only the area's outline; fewer show
// the grid, whose rows start at the top or at the bottom as "Od góry"
// says.
TEST_F(PrintToolTest, PageGridOrOutlineFromTheTopOrTheBottom) {
  TPrintWskKrzyz& tool = Install();
  Move(0, 0);
  // Before the first corner: the far edges of one page at the pointer.
  {
    std::vector<TSeg> marker = Segments(tool, &TKrzyz::DrawMarker);
    std::vector<double> across;
    std::vector<double> standing;
    Sides(marker, across, standing);
    ExpectNear(across, {PageH()}, "the first page's top edge");
    ExpectNear(standing, {PageW()}, "its right edge");
  }
  Click(0, 0);

  struct Case {
    double Across, Down;  // pages
    bool FromTop;
    std::size_t Lines;
    std::vector<double> Rows;     // world X of the lines across, in pages
    std::vector<double> Columns;  // world Y of the standing lines, in pages
  };
  const Case cases[] = {
      {119.5, 9.5, false, 4, {0, 9.5}, {0, 119.5}},
      {119.5, 9.5, true, 4, {0, 9.5}, {0, 119.5}},
      {99.5, 9.5, false, 101 + 11 + 2, {}, {}},
      {99.5, 9.5, true, 101 + 11 + 2, {}, {}},
      {2.5, 1.5, false, 9, {0, 1, 2, 1.5}, {0, 1, 2, 3, 2.5}},
      {2.5, 1.5, true, 9, {1.5, 0.5, -0.5, 0}, {0, 1, 2, 3, 2.5}},
  };
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.Across) + " x " + std::to_string(c.Down) +
                             (c.FromTop ? " from the top" : " from the bottom");
    tool.HideAll();
    state->FromTop = c.FromTop;
    tool.ShowAll();
    Move(c.Down * PageH(), c.Across * PageW());
    const std::vector<TSeg> segs = Segments(tool, &TKrzyz::DrawCursor);
    EXPECT_EQ(segs.size(), c.Lines) << what;
    if (c.Rows.empty()) continue;
    std::vector<double> rows;
    std::vector<double> columns;
    Sides(segs, rows, columns);
    std::vector<double> wantRows;
    for (double r : c.Rows) wantRows.push_back(r * PageH());
    std::vector<double> wantColumns;
    for (double k : c.Columns) wantColumns.push_back(k * PageW());
    ExpectNear(rows, wantRows, what + ", rows");
    ExpectNear(columns, wantColumns, what + ", columns");
  }
}

// "Parametry wydruku" and "Załaduj formatkę" in the snapping window: the
// window hides, the dialog gets the area pointed so far and runs silent
// and without the frame parameters window with the tool's figures off;
// then the flags are off, the figures and the window back, the size limit
// taken again when the dialog said OK (1), and the window ends with 2.
TEST_F(PrintToolTest, WindowButtonsRunTheDialogQuietly) {
  struct Case {
    const char* Button;
    const char* Hint;
    int Result;
    bool LimitTaken;
    const char* Run;
  };
  const Case cases[] = {
      {"SpeedButton4", "Parametry wydruku", 1, true, "okno cicho bez parametrów"},
      {"SpeedButton4", "Parametry wydruku", 2, false, "okno cicho bez parametrów"},
      {"SpeedButton5", "Załaduj formatkę", 1, true, "formatka cicho bez parametrów"},
      {"SpeedButton5", "Załaduj formatkę", 0, false, "formatka cicho bez parametrów"},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.Hint) + " answering " + std::to_string(c.Result);
    *state = TFakeState{};
    state->ShowResult = c.Result;
    state->FrameResult = c.Result;
    state->FrameSizeAfterRun = TRealPoint{400.0, 300.0};
    TPrintWskKrzyz& tool = Install();
    Click(10, 20);
    Move(60, 120);
    bool checked = false;
    state->OnRun = [&] {
      checked = true;
      ASSERT_NE(tool.Dialog(), nullptr);
      EXPECT_FALSE(tool.Dialog()->Visible()) << what << ": the window hides";
      EXPECT_EQ(tool.Flags & (TKrzyz::kCursorShown | TKrzyz::kMarkerShown), 0) << what;
    };
    int windowResult = -1;
    responder->AnswerForm(
        [&](platform::TForm& form) {
          auto* button = form.Find<platform::TSpeedButton>(c.Button);
          ASSERT_NE(button, nullptr) << what;
          EXPECT_EQ(button->Hint(), c.Hint) << what;
          button->Click();
          windowResult = form.ModalResult();
          EXPECT_TRUE(form.Visible()) << what << ": the window is back";
        },
        "Zatrzask");
    TRealPoint at{60, 120};
    EXPECT_EQ(tool.HandleRightClick(at, TPoint{10, 10}), kRightNothing) << what;
    EXPECT_TRUE(checked) << what;
    EXPECT_EQ(windowResult, 2) << what;
    ASSERT_FALSE(state->Log.empty());
    EXPECT_EQ(state->Log.back(), c.Run) << what;
    EXPECT_FALSE(state->Silent) << what << ": the flags are off afterwards";
    EXPECT_FALSE(state->NoParams) << what;
    EXPECT_DOUBLE_EQ(state->AreaSize.X, 50) << what;
    EXPECT_DOUBLE_EQ(state->AreaSize.Y, 100) << what;
    EXPECT_EQ(state->AreaWindow, (TRealRect{10, 20, 60, 120})) << what;
    EXPECT_EQ(container->Window(), (TRealRect{10, 20, 60, 120})) << what;
    EXPECT_EQ(tool.LimitOn, c.LimitTaken) << what;
    EXPECT_EQ(tool.Flags & (TKrzyz::kCursorShown | TKrzyz::kMarkerShown),
              TKrzyz::kCursorShown | TKrzyz::kMarkerShown)
        << what;
    EXPECT_EQ(view->Krzyz(), &tool) << what << ": the tool goes on";
    EXPECT_TRUE(reported.empty()) << what << ": nothing printed";
    view->FreeKrzyz();
  }
}

// A dialog that raises: the window, the figures and the flags come back
// all the same.
TEST_F(PrintToolTest, WindowComesBackWhenTheDialogRaises) {
  TPrintWskKrzyz& tool = Install();
  Click(10, 20);
  Move(60, 120);
  state->OnRun = [] { throw ETolvikaError(std::string("Błąd formatki")); };
  responder->AnswerForm([&](platform::TForm& form) {
    auto* button = form.Find<platform::TSpeedButton>("SpeedButton5");
    ASSERT_NE(button, nullptr);
    EXPECT_THROW(button->Click(), ETolvikaError);
    EXPECT_TRUE(form.Visible());
    EXPECT_FALSE(state->Silent);
    EXPECT_FALSE(state->NoParams);
    EXPECT_NE(tool.Flags & TKrzyz::kCursorShown, 0);
    form.SetModalResult(kLatchClose);
  });
  TRealPoint at{60, 120};
  EXPECT_EQ(tool.HandleRightClick(at, TPoint{10, 10}), kRightNothing);
  EXPECT_EQ(view->Krzyz(), &tool);
}

// The tool owns its dialog: a completed rectangle the view accepts ends the
// tool, which unlinks and frees the dialog; a dialog going by itself is
// only forgotten; a new dialog frees the old one.
TEST_F(PrintToolTest, ToolFreesItsDialogWhenItEnds) {
  TPrintWskKrzyz& tool = Install(true);
  EXPECT_EQ(state->Tool, &tool);
  Click(10, 20);
  Click(60, 120);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0], (TRealRect{10, 20, 60, 120}));
  EXPECT_NE(view->Krzyz(), &tool);
  const std::vector<std::string> ended{"narzędzie", "bez narzędzia", "zwolnione"};
  EXPECT_EQ(state->Log, ended);

  // Going by itself: the tool keeps no pointer to it and frees nothing.
  auto other = std::make_shared<TFakeState>();
  TPrintWskKrzyz alone(0, nullptr);
  auto made = std::make_unique<TFakeAreaDialog>(other, *container);
  TFakeAreaDialog* raw = made.get();
  alone.SetPrintDlg(std::move(made));
  EXPECT_EQ(alone.PrintDlg(), raw);
  delete raw;
  EXPECT_EQ(alone.PrintDlg(), nullptr);
  const std::vector<std::string> gone{"narzędzie", "zwolnione"};
  EXPECT_EQ(other->Log, gone);

  // Replaced: the old one unlinked and freed.
  auto first = std::make_shared<TFakeState>();
  auto second = std::make_shared<TFakeState>();
  alone.SetPrintDlg(std::make_unique<TFakeAreaDialog>(first, *container));
  alone.SetPrintDlg(std::make_unique<TFakeAreaDialog>(second, *container));
  EXPECT_EQ(first->Log, ended);
  EXPECT_EQ(second->Tool, &alone);
}

}  // namespace
