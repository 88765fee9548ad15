// The sheet grid of a map view: a node that shows without a scale and draws
// and finds nothing then; the cross sizes of the state grid; the 7- and
// 20-pixel thresholds; the designations' placement by justification, as
// recorded and in pixels; the first line on the window's lower edge; the
// images of a hidden grid; the all-zero extents; sheet sizes that would
// never let a walk end; the searches; the layer panel's pages, setters and
// restore; and the redraw stopped before every change. Drawing goes to a
// canvas that records lines and texts in world units, or to a bitmap.
#include "view/sheets/grid.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "common/fail.h"
#include "common/layer_view.h"
#include "common/scratch_folder.h"
#include "common/square_font.h"
#include "drawing/canvascfg.h"
#include "drawing/windowdim.h"
#include "foundation/errors.h"
#include "foundation/settings/settings.h"
#include "layers/tree/searches.h"
#include "layers/tree/sublayer.h"
#include "layers/tree/treehost.h"
#include "objects/kinds/point.h"
#include "objects/kinds/styledlines.h"
#include "objects/kinds/texts.h"
#include "objects/libraries/linestylelib.h"
#include "objects/libraries/styledcanvas.h"
#include "platform/files/codepage.h"
#include "platform/gui/app/messages.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/controls/controls_grids.h"
#include "platform/paint/gdi.h"
#include "platform/paint/gdiimage.h"
#include "view/core/tvview.h"
#include "view/patience.h"
#include "view/sheets/sections.h"

namespace {

// The north-west corner of zone 1 of the state grid: the lattice's origin.
constexpr double kZoneX0 = 5680000;
constexpr double kZoneY0 = 4352000;
// A window's lower corner in zone 1 that lies on the 1:500 lattice (a sheet
// is 250 m along X and 400 m along Y there).
constexpr double kWinX = 5600000;
constexpr double kWinY = 4400000;

constexpr std::uint32_t kPrimaryColour = 0x000011;
constexpr std::uint32_t kSecondaryColour = 0x002200;
constexpr std::uint32_t kCrossColour = 0x330000;
constexpr std::uint32_t kNameColour = 0x0000FF;  // red (0x00BBGGRR)
constexpr platform::TColor kWhite = 0x00FFFFFF;

// Shows the world from (X1, Y1) upwards and to the right, PixelsPerMetre
// both ways, on a device of W x H pixels.
void Show(TWindowDim& D, double X1, double Y1, double PixelsPerMetre, int W = 200, int H = 100) {
  D.X1 = X1;
  D.Y1 = Y1;
  D.X2 = X1 + H / PixelsPerMetre;
  D.Y2 = Y1 + W / PixelsPerMetre;
  D.SetDeviceSize(W, H);
}

struct TRecordedLine {
  TRealPoint A;
  TRealPoint B;
  const TLine* Style;
  std::uint32_t Colour;
  std::int32_t Width;
  std::uint8_t Mode;
  bool AlongY() const { return A.X == B.X; }  // a line of constant X
};

struct TRecordedText {
  std::string Text;
  TRealPoint At;
  int Justification;
  double Size;
  bool Italic;
  bool Underline;
  std::uint32_t Colour;
  std::uint8_t Mode;
};

// Records the segments and texts drawn on it in world units, and the print
// hooks; draws nothing.
class TRecordingCanvas : public TDefRealCanvas {
 public:
  using TDefRealCanvas::TDefRealCanvas;

  void Line(double X1, double Y1, double X2, double Y2) override { Record(X1, Y1, X2, Y2, nullptr); }
  void StyledLine(double X1, double Y1, double X2, double Y2, const TLine* Style) override {
    Record(X1, Y1, X2, Y2, Style);
  }
  void VectorTextOut(std::string_view Text, std::uint8_t, const TRealPoint& Origin, float,
                     const TRealPoint&) override {
    Texts.push_back(TRecordedText{std::string(Text), Origin, Justification, Size, (Flags & dfItalic) != 0,
                                  (Flags & dfUnderline) != 0, Pen->Color(), Pen->Mode()});
  }
  void SetPrintColor(std::uint32_t Colour) override { PrintColour = Colour; }
  void SetPrintPenWidths(const std::array<float, 3>& W) override { PrintWidths = W; }
  bool IsPrinting() const override { return Printing; }

  void Clear() {
    Segments.clear();
    Texts.clear();
  }
  std::vector<TRecordedLine> Of(std::uint32_t Colour) const {
    std::vector<TRecordedLine> out;
    for (const TRecordedLine& l : Segments)
      if (l.Colour == Colour) out.push_back(l);
    return out;
  }
  int Count(std::uint32_t Colour, bool AlongY) const {
    int n = 0;
    for (const TRecordedLine& l : Of(Colour)) n += l.AlongY() == AlongY ? 1 : 0;
    return n;
  }

  std::vector<TRecordedLine> Segments;
  std::vector<TRecordedText> Texts;
  std::uint32_t PrintColour = 0xFFFFFFFF;
  std::array<float, 3> PrintWidths{-1, -1, -1};
  bool Printing = false;

 private:
  void Record(double X1, double Y1, double X2, double Y2, const TLine* Style) {
    Segments.push_back(TRecordedLine{TRealPoint{X1, Y1}, TRealPoint{X2, Y2}, Style, Pen->Color(), Pen->Width(),
                                     Pen->Mode()});
  }
};

// A canvas of its own over a bitmap, with its own window.
template <class TCanvasClass>
struct TestCanvas {
  explicit TestCanvas(int W = 200, int H = 100) : bitmap(W, H) {}
  TKonfiguracja konf;
  platform::TBitmap bitmap;
  TWindowDim dims;
  TCanvasClass canvas{&bitmap.Canvas(), konf, &dims};
};

// Sections that answer every scale with one sheet record and one pair of
// cross sizes, whatever they are; the names come from zone 1.
class TAnsweringSections : public TSections {
 public:
  TAnsweringSections(const TSheetGrid& Grid, double Spacing, double Arm)
      : TSections(std::string(), 1, nullptr), grid_(Grid), spacing_(Spacing), arm_(Arm) {}
  bool GetSheetGrid(double, TSheetGrid& Grid) const override {
    Grid = grid_;
    return true;
  }
  bool GetCrossSizes(double, double& Spacing, double& Arm) const override {
    Spacing = spacing_;
    Arm = arm_;
    return true;
  }

 private:
  TSheetGrid grid_;
  double spacing_;
  double arm_;
};

// A node drawn before the grid whose drawing waits at a gate, leaving when
// the canvas is aborted.
class TGateNode : public TWarstwaOgolna {
 public:
  TGateNode() { Name = "A"; }
  void Draw(TRealCanvas& Canvas) override {
    Canvas.TestAbort();
    struct TLeave {
      std::atomic<int>& Count;
      ~TLeave() { Count.fetch_add(1); }
    } leave{Left};
    Entered.fetch_add(1);
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (Gate.WaitFor(2) != platform::TWaitResult::Signaled) {
      Canvas.TestAbort();
      if (std::chrono::steady_clock::now() > deadline) throw EInternalError("gate never opened");
    }
    Canvas.TestAbort();
    Drawn.fetch_add(1);
  }
  TRealRect GetObszar() override { return Bounds; }
  bool IsVisible() const override { return true; }
  bool IsLoaded() const override { return true; }
  bool IsShown() const override { return true; }
  void SetVisibleAll(bool) override {}
  void AddObject(TEGraphObj*) override {}

  TRealRect Bounds{};
  std::atomic<int> Entered{0};
  std::atomic<int> Left{0};
  std::atomic<int> Drawn{0};
  platform::TEvent Gate{true, true};
};

// A search whose Accept refuses everything it is offered.
class TRefusingSearch : public TDoSearch {
 public:
  using TDoSearch::TDoSearch;
  bool Accept(TEGraphObj*) override {
    ++Offered;
    return false;
  }
  int Offered = 0;
};

class GridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    responder_ = std::make_unique<platform::TScriptedResponder>(Fail);
    view_ = std::make_unique<TTvView>(&document_);
    settings_.PrimaryColor = kPrimaryColour;
    settings_.SecondaryColor = kSecondaryColour;
    settings_.CrossColor = kCrossColour;
    settings_.NameColor = kNameColour;
  }

  void TearDown() override {
    if (view_) view_->WaitForRedraw(true);
    view_.reset();
    platform::PumpPostedMessages();
    responder_.reset();
  }

  void ShowAll() {
    settings_.ShowPrimary = true;
    settings_.ShowSecondary = true;
    settings_.ShowCrosses = true;
    settings_.ShowNames = true;
  }
  // Zone 1's state grid as the view's sections.
  void UseZone() { view_->SetSheetSections(std::make_unique<TSections>(std::string(), 1, nullptr)); }
  // A local system of the definition Text as the view's sections.
  void UseLocal(const std::string& Text) {
    view_->SetSheetSections(
        std::make_unique<TSections>(scratch_.Put("uklad.def", platform::Utf8ToCp1250(Text)), 0, nullptr));
  }
  TGGrid& AddGrid() {
    auto grid = std::make_unique<TGGrid>(*view_, settings_);
    TGGrid* raw = grid.get();
    view_->AddWarstwa(std::move(grid));
    return *raw;
  }
  void ViewShows(double X1, double Y1, double PixelsPerMetre) { Show(*view_->Dims(), X1, Y1, PixelsPerMetre); }

  // Runs S on Node with the view canvas's drawing parameters; the hit
  // stays in S (the caller's guard clears it).
  bool Find(TDoSearch& S, TWarstwaOgolna& Node) {
    S.DrawParams = view_->GetCanvas()->CreateDrawParams();
    S.Check(Node);
    return S.Found();
  }
  bool FindNear(TWarstwaOgolna& Node, const TRealPoint& P, double Tolerance = 1) {
    TSubSetSearch s(P, TRealPoint{Tolerance, Tolerance}, 0xFFFFFFFFu);
    TSearchHitGuard guard(s.Hit);
    return Find(s, Node);
  }

  LayerViewEnvironment env_;
  ScratchFolder scratch_;
  std::unique_ptr<platform::TScriptedResponder> responder_;
  TestLayerDocument document_;
  TGridSettings settings_;
  std::unique_ptr<TTvView> view_;
};

// --- No scale -----------------------------------------------------------------------

TEST_F(GridTest, WithoutAScaleTheNodeIsShownButDrawsAndFindsNothing) {
  ShowAll();
  struct TCase {
    const char* What;
    bool Sections;
  };
  const TCase cases[] = {{"no sections object", false}, {"sections that know no scale", true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    view_->SetSheetSections(c.Sections ? std::make_unique<TSections>(std::string(), 0, nullptr) : nullptr);
    TGGrid& grid = AddGrid();
    EXPECT_EQ(grid.PrimaryScale(), 0);
    EXPECT_EQ(grid.SecondaryScale(), 0);

    // The layer panel shows the node with its four elements.
    {
      platform::TTreeView tree;
      view_->FillLayerTree(tree);
      platform::TTreeNode* item = grid.GetTreeNode();
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(item->Text(), "Podział sekcyjny");
      std::set<std::string> names;
      for (int i = 0; i < item->Count(); ++i) names.insert(item->Item(i)->Text());
      EXPECT_EQ(names, (std::set<std::string>{"Podział podstawowy", "Podział dodatkowy", "Krzyże", "Godła"}));
      EXPECT_EQ(grid.GetImageIndex(), kImageGridVisible);
      view_->Root()->DetachTreeNode();
    }

    // Nothing drawn at any zoom, nothing found.
    TestCanvas<TRecordingCanvas> c1;
    for (const double ppm : {0.001, 0.1, 10.0}) {
      Show(c1.dims, kWinX, kWinY, ppm);
      grid.Draw(c1.canvas);
      ViewShows(kWinX, kWinY, ppm);
      for (const TGridKind kind : {TGridKind::Primary, TGridKind::Secondary, TGridKind::Crosses, TGridKind::Names})
        EXPECT_FALSE(FindNear(grid.Element(kind), TRealPoint{kWinX, kWinY}, 50 / ppm));
      TPSearch points(TRealPoint{kWinX, kWinY}, TRealPoint{50 / ppm, 50 / ppm});
      TSearchHitGuard guard(points.Hit);
      EXPECT_FALSE(Find(points, grid));
    }
    EXPECT_TRUE(c1.canvas.Segments.empty());
    EXPECT_TRUE(c1.canvas.Texts.empty());
    view_->RemoveWarstwa(&grid);
  }
}

// --- Scales and sizes ---------------------------------------------------------------

TEST_F(GridTest, CrossesOnlyAtTenThousandOrLargerFiftyMetresApartAt500) {
  UseZone();
  settings_.ShowCrosses = true;
  TGGrid& grid = AddGrid();
  struct TCase {
    double Scale;
    double SheetHeight;
    bool Available;
    double Spacing;
    double Arm;
  };
  const TCase cases[] = {
      {500, 250, true, 50, 2.5},     {1000, 500, true, 100, 5},  {10000, 5000, true, 1000, 50},
      {25000, 10000, false, 0, 0},   {100000, 40000, false, 0, 0},
  };
  TestCanvas<TRecordingCanvas> c;
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Scale);
    grid.SetScale(true, k.Scale);
    EXPECT_EQ(grid.PrimaryScale(), k.Scale);
    EXPECT_EQ(grid.PrimarySheets().Height, k.SheetHeight);
    EXPECT_EQ(grid.CrossesAvailable(), k.Available);
    if (k.Available) {
      EXPECT_DOUBLE_EQ(grid.CrossSpacing(), k.Spacing);
      EXPECT_DOUBLE_EQ(grid.CrossArm(), k.Arm);
    }
    // Sheets of 40 pixels: crosses are drawn when the scale has them.
    c.canvas.Clear();
    Show(c.dims, kWinX, kWinY, 40 / k.SheetHeight);
    grid.Draw(c.canvas);
    EXPECT_EQ(!c.canvas.Segments.empty(), k.Available);
  }

  // At 1:500, one pixel a metre: centres 50 m apart on the lattice of the
  // zone's corner, one period beyond the window on every side; two arms of
  // 2.5 m each.
  grid.SetScale(true, 500);
  c.canvas.Clear();
  Show(c.dims, kWinX, kWinY, 1);
  grid.Draw(c.canvas);
  const std::vector<TRecordedLine> arms = c.canvas.Of(kCrossColour);
  ASSERT_EQ(arms.size(), 2u * 4 * 5);  // X 5599950..5600100, Y 4400000..4400200
  std::set<std::pair<double, double>> centres;
  for (std::size_t i = 0; i < arms.size(); i += 2) {
    const TRecordedLine& along = arms[i];
    const TRealPoint centre{along.A.X, (along.A.Y + along.B.Y) / 2};
    EXPECT_EQ(along.A, (TRealPoint{centre.X, centre.Y - 2.5}));
    EXPECT_EQ(along.B, (TRealPoint{centre.X, centre.Y + 2.5}));
    EXPECT_EQ(arms[i + 1].A, (TRealPoint{centre.X - 2.5, centre.Y}));
    EXPECT_EQ(arms[i + 1].B, (TRealPoint{centre.X + 2.5, centre.Y}));
    EXPECT_EQ(std::fmod(kZoneX0 - centre.X, 50), 0);
    EXPECT_EQ(std::fmod(centre.Y - kZoneY0, 50), 0);
    centres.insert({centre.X, centre.Y});
  }
  EXPECT_EQ(centres.size(), 20u);
  EXPECT_EQ(*centres.begin(), (std::pair<double, double>{kWinX - 50, kWinY}));
  EXPECT_EQ(*centres.rbegin(), (std::pair<double, double>{kWinX + 100, kWinY + 200}));
}

TEST_F(GridTest, LinesAndNamesNeedSevenPixelsASheetCrossesTwenty) {
  UseZone();
  ShowAll();
  settings_.SecondaryScale = 2000;  // sheets four times the primary ones
  TGGrid& grid = AddGrid();
  struct TCase {
    double Pixels;  // of a primary sheet's height (250 m)
    bool LinesAndNames;
    bool Crosses;
  };
  const TCase cases[] = {{6.99, false, false}, {7.01, true, false}, {19.99, true, false}, {20.01, true, true}};
  TestCanvas<TRecordingCanvas> c;
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Pixels);
    const double ppm = k.Pixels / 250;
    c.canvas.Clear();
    Show(c.dims, kWinX, kWinY, ppm);
    grid.Draw(c.canvas);
    EXPECT_EQ(!c.canvas.Of(kPrimaryColour).empty(), k.LinesAndNames);
    EXPECT_EQ(!c.canvas.Texts.empty(), k.LinesAndNames);
    EXPECT_EQ(!c.canvas.Of(kCrossColour).empty(), k.Crosses);
    // The secondary division has sheets of 28 pixels and more here.
    EXPECT_FALSE(c.canvas.Of(kSecondaryColour).empty());

    // The searches walk only what is drawn: a line on the window's lower
    // edge, a cross at its corner.
    ViewShows(kWinX, kWinY, ppm);
    EXPECT_EQ(FindNear(grid.Element(TGridKind::Primary), TRealPoint{kWinX + 0.5, kWinY + 100}), k.LinesAndNames);
    EXPECT_EQ(FindNear(grid.Element(TGridKind::Crosses), TRealPoint{kWinX + 0.3, kWinY + 0.4}), k.Crosses);
  }
}

TEST_F(GridTest, FirstLineOnTheLowerEdgeIsDrawnOnlyWhenTheOriginLiesAtOrAboveIt) {
  // Zone 1's corner lies above every window of the zone along X and below
  // it along Y (its west edge): a lattice line on the lower edge along X is
  // drawn, one on the lower edge along Y gives way to the next line.
  UseZone();
  settings_.ShowPrimary = true;
  TGGrid& grid = AddGrid();
  struct TCase {
    const char* What;
    double X1;
    double Y1;
    std::vector<double> XLines;
    std::vector<double> YLines;
  };
  const TCase cases[] = {
      {"lower edges on lattice lines", kWinX, kWinY, {kWinX, kWinX + 250, kWinX + 500, kWinX + 750},
       {kWinY + 400, kWinY + 800, kWinY + 1200, kWinY + 1600}},
      {"lower edges between lattice lines", kWinX + 100, kWinY + 100,
       {kWinX + 250, kWinX + 500, kWinX + 750, kWinX + 1000},
       {kWinY + 400, kWinY + 800, kWinY + 1200, kWinY + 1600, kWinY + 2000}},
  };
  TestCanvas<TRecordingCanvas> c;
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.What);
    c.canvas.Clear();
    Show(c.dims, k.X1, k.Y1, 0.1);  // 1000 m by 2000 m
    grid.Draw(c.canvas);
    std::vector<double> xs;
    std::vector<double> ys;
    for (const TRecordedLine& l : c.canvas.Segments) {
      if (l.AlongY()) {
        xs.push_back(l.A.X);
        EXPECT_EQ(l.A.Y, c.dims.Y1);
        EXPECT_EQ(l.B.Y, c.dims.Y2);
      } else {
        ys.push_back(l.A.Y);
        EXPECT_EQ(l.A.X, c.dims.X1);
        EXPECT_EQ(l.B.X, c.dims.X2);
      }
    }
    EXPECT_EQ(xs, k.XLines);
    EXPECT_EQ(ys, k.YLines);
  }
}

// --- Designations ------------------------------------------------------------------

// One base sheet "AB" of 250 m by 400 m with its south-west corner at
// (1000, 2000).
const char* const kOneSheet = "1:500\n250\n400\n/\nAB 1000 2000\n";

TEST_F(GridTest, JustificationPlacesTheNameInsideItsSheet) {
  UseLocal(kOneSheet);
  settings_.ShowNames = true;
  settings_.NamesItalic = true;
  TGGrid& grid = AddGrid();
  TestCanvas<TRecordingCanvas> c(400, 250);
  Show(c.dims, 1000, 2000, 1, 400, 250);
  struct TCase {
    const char* What;
    std::int32_t Justification;
    double Height;
    TRealPoint At;
    int Drawn;  // the justification the canvas took
  };
  // The sheet's north-east corner is (1250, 2400); half a text height is
  // 5 m, also for a height of 0.
  const TCase cases[] = {
      {"7: half a text height inside the north-west corner", 7, 10, {1245, 2005}, 7},
      {"5: the centre", 5, 10, {1125, 2200}, 5},
      {"3: inside the south-east corner", 3, 10, {1005, 2395}, 3},
      {"height 0", 7, 0, {1245, 2005}, 7},
      {"justification out of range", 12, 10, {1245, 2005}, 7},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.What);
    // Read at every drawing, without a word to the grid.
    settings_.NameJustification = k.Justification;
    settings_.NameHeight = k.Height;
    c.canvas.Clear();
    grid.Draw(c.canvas);
    ASSERT_EQ(c.canvas.Texts.size(), 1u);
    const TRecordedText& t = c.canvas.Texts[0];
    EXPECT_EQ(t.Text, "AB");
    EXPECT_EQ(t.At, k.At);
    EXPECT_EQ(t.Justification, k.Drawn);
    EXPECT_EQ(t.Size, k.Height);
    EXPECT_TRUE(t.Italic);
    EXPECT_FALSE(t.Underline);
    EXPECT_EQ(t.Colour, kNameColour);
    EXPECT_EQ(t.Mode, platform::pmCopy);
  }
}

// The bounding box of the pixels of Colour: left, top, right, bottom; all
// -1 when there is none.
std::array<int, 4> BoxOf(const platform::TBitmap& B, platform::TColor Colour, int& Others) {
  std::array<int, 4> box{-1, -1, -1, -1};
  Others = 0;
  for (int y = 0; y < B.Height(); ++y)
    for (int x = 0; x < B.Width(); ++x) {
      const platform::TColor p = B.Pixel(x, y);
      if (p != Colour) {
        Others += p != kWhite ? 1 : 0;
        continue;
      }
      if (box[0] < 0) box = {x, y, x, y};
      box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
    }
  return box;
}

TEST_F(GridTest, NamesAreDrawnInTheirColourWhereTheJustificationPutsThem) {
  PutSquareFont(scratch_);
  UseLocal(kOneSheet);
  settings_.ShowNames = true;
  settings_.NameHeight = 50;
  TGGrid& grid = AddGrid();
  // One pixel a metre: the sheet fills the bitmap, its north-west corner at
  // pixel (0, 0).
  for (const std::int32_t j : {7, 5}) {
    SCOPED_TRACE(j);
    settings_.NameJustification = j;
    TestCanvas<TDefRealCanvas> c(400, 250);
    Show(c.dims, 1000, 2000, 1, 400, 250);
    grid.Draw(c.canvas);
    c.canvas.FlushLines();
    int others = 0;
    const std::array<int, 4> box = BoxOf(c.bitmap, kNameColour, others);
    ASSERT_GE(box[0], 0) << "nothing drawn";
    // Drawn in the name's colour, nothing in any other.
    EXPECT_EQ(others, 0);
    if (j == 7) {
      // The text begins half a text height (25 pixels) inside the corner.
      EXPECT_NEAR(box[0], 25, 2);
      EXPECT_NEAR(box[1], 25, 2);
      EXPECT_LT(box[3], 125);
    } else {
      EXPECT_NEAR((box[0] + box[2]) / 2.0, 200, 2);
      EXPECT_NEAR((box[1] + box[3]) / 2.0, 125, 2);
    }
  }
  FontManager().SetFolder("");
}

// --- Visibility and extents ----------------------------------------------------------

TEST_F(GridTest, HidingAllFourElementsHidesTheGrid) {
  UseZone();
  ShowAll();
  TGGrid& grid = AddGrid();
  TGGridElem& primary = grid.Element(TGridKind::Primary);
  TGGridElem& names = grid.Element(TGridKind::Names);
  EXPECT_EQ(grid.GetImageIndex(), kImageGridVisible);
  EXPECT_EQ(primary.GetImageIndex(), kImageGridLineVisible);
  EXPECT_EQ(names.GetImageIndex(), kImageGridNamesVisible);
  const TGridKind order[] = {TGridKind::Primary, TGridKind::Secondary, TGridKind::Crosses, TGridKind::Names};
  for (const TGridKind kind : order) {
    EXPECT_TRUE(grid.IsVisible());
    grid.Element(kind).SetVisible(false);
  }
  EXPECT_FALSE(grid.IsVisible());
  EXPECT_EQ(grid.GetImageIndex(), kImageGridHidden);
  EXPECT_EQ(primary.GetImageIndex(), kImageGridLineHidden);
  EXPECT_EQ(names.GetImageIndex(), kImageGridNamesHidden);
  // The group shows and hides all four at once.
  grid.SetVisible(true);
  for (const TGridKind kind : order) EXPECT_TRUE(grid.Element(kind).IsVisible());
  EXPECT_EQ(grid.GetImageIndex(), kImageGridVisible);
  grid.SetVisible(false);
  EXPECT_EQ(grid.GetImageIndex(), kImageGridHidden);
  // A hidden grid draws nothing.
  TestCanvas<TRecordingCanvas> c;
  Show(c.dims, kWinX, kWinY, 1);
  grid.Draw(c.canvas);
  EXPECT_TRUE(c.canvas.Segments.empty());
}

TEST_F(GridTest, EveryElementReportsTheAllZeroExtent) {
  ShowAll();
  auto map = std::make_unique<TGateNode>();
  map->Bounds = TRealRect{10, 20, 30, 40};
  view_->AddWarstwa(std::move(map));
  TGGrid& grid = AddGrid();
  const TRealRect zero{0, 0, 0, 0};
  struct TCase {
    const char* What;
    std::function<void()> Sections;
  };
  const TCase cases[] = {
      {"no sections", [&] { view_->SetSheetSections(nullptr); }},
      {"state grid", [&] { UseZone(); }},
      {"local system", [&] { UseLocal(kOneSheet); }},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.What);
    k.Sections();
    for (const double scale : {500.0, 5000.0}) {
      grid.SetScale(true, scale);
      grid.SetScale(false, scale);
      for (const TGridKind kind : {TGridKind::Primary, TGridKind::Secondary, TGridKind::Crosses, TGridKind::Names})
        EXPECT_EQ(grid.Element(kind).GetObszar(), zero);
      EXPECT_EQ(grid.GetObszar(), zero);
      // The map's extent is the other layer's alone.
      TRealRect extent{};
      view_->GetDataExtent(extent);
      EXPECT_EQ(extent, (TRealRect{10, 20, 30, 40}));
    }
  }
}

// --- Sizes that would never let a walk end --------------------------------------------

TEST_F(GridTest, SheetSizesThatWouldNeverEndAWalkDrawAndFindNothing) {
  settings_.ShowPrimary = true;
  settings_.ShowCrosses = true;
  settings_.ShowNames = true;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct TCase {
    const char* What;
    TSheetGrid Sheets;
    double Spacing;
    double Arm;
    bool XLines;   // constant X, stepped by the height
    bool YLines;   // constant Y, stepped by the width
    bool Crosses;
    bool Names;    // and the line search, which walks both
  };
  const TCase cases[] = {
      {"sound", {kZoneX0, kZoneY0, 250, 400}, 50, 2.5, true, true, true, true},
      {"negative height", {kZoneX0, kZoneY0, -250, 400}, 50, 2.5, false, false, false, false},
      {"zero height", {kZoneX0, kZoneY0, 0, 400}, 50, 2.5, false, false, false, false},
      {"height not a number", {kZoneX0, kZoneY0, nan, 400}, 50, 2.5, false, false, false, false},
      {"infinite height", {kZoneX0, kZoneY0, inf, 400}, 50, 2.5, false, false, false, false},
      {"negative width", {kZoneX0, kZoneY0, 250, -400}, 50, 2.5, true, false, true, false},
      {"zero width", {kZoneX0, kZoneY0, 250, 0}, 50, 2.5, true, false, true, false},
      {"infinite width", {kZoneX0, kZoneY0, 250, inf}, 50, 2.5, true, false, true, false},
      {"width below a pixel", {kZoneX0, kZoneY0, 250, 1e-9}, 50, 2.5, true, false, true, false},
      {"origin not a number", {nan, kZoneY0, 250, 400}, 50, 2.5, false, false, false, false},
      {"negative cross spacing", {kZoneX0, kZoneY0, 250, 400}, -50, 2.5, true, true, false, true},
      {"zero cross spacing", {kZoneX0, kZoneY0, 250, 400}, 0, 2.5, true, true, false, true},
      {"cross spacing below a pixel", {kZoneX0, kZoneY0, 250, 400}, 1e-12, 2.5, true, true, false, true},
      {"cross arm not a number", {kZoneX0, kZoneY0, 250, 400}, 50, nan, true, true, false, true},
  };
  TestCanvas<TRecordingCanvas> c;
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.What);
    view_->SetSheetSections(std::make_unique<TAnsweringSections>(k.Sheets, k.Spacing, k.Arm));
    TGGrid& grid = AddGrid();
    // 1000 m by 2000 m: a sheet of 250 m spans 25 pixels.
    c.canvas.Clear();
    Show(c.dims, kWinX, kWinY, 0.1);
    grid.Draw(c.canvas);
    EXPECT_EQ(c.canvas.Count(kPrimaryColour, true) > 0, k.XLines);
    EXPECT_EQ(c.canvas.Count(kPrimaryColour, false) > 0, k.YLines);
    EXPECT_EQ(!c.canvas.Of(kCrossColour).empty(), k.Crosses);
    EXPECT_EQ(!c.canvas.Texts.empty(), k.Names);

    ViewShows(kWinX, kWinY, 0.1);
    EXPECT_EQ(FindNear(grid.Element(TGridKind::Primary), TRealPoint{kWinX + 0.5, kWinY + 100}), k.Names);
    EXPECT_EQ(FindNear(grid.Element(TGridKind::Crosses), TRealPoint{kWinX + 0.3, kWinY + 0.4}), k.Crosses);
    view_->RemoveWarstwa(&grid);
  }
}

TEST_F(GridTest, LocalFilesWithSizesThatWouldNeverEndAWalk) {
  settings_.ShowPrimary = true;
  settings_.ShowCrosses = true;
  settings_.ShowNames = true;
  TestCanvas<TRecordingCanvas> c;
  Show(c.dims, kWinX, kWinY, 0.1);
  ViewShows(kWinX, kWinY, 0.1);

  // A negative height is refused by the reader: the sections know no scale.
  responder_->AnswerMessageBox(platform::IDOK);
  UseLocal("1:500\n-250\n400\n/\nA 5600000 4400000\n");
  ASSERT_EQ(responder_->Shown().size(), 1u);
  EXPECT_EQ(responder_->Shown()[0].text, "Błąd w pliku z definicjią układu lokalnego");
  {
    TGGrid& grid = AddGrid();
    EXPECT_EQ(grid.PrimaryScale(), 0);
    grid.Draw(c.canvas);
    EXPECT_TRUE(c.canvas.Segments.empty());
    EXPECT_TRUE(c.canvas.Texts.empty());
    EXPECT_FALSE(FindNear(grid, TRealPoint{kWinX, kWinY}, 10));
    view_->RemoveWarstwa(&grid);
  }

  // A width of a millionth of a metre is read: the lines across the width
  // and the designations are left out, the rest is drawn.
  UseLocal("1:500\n250\n0.000001\n/\nA 5600000 4400000\n");
  TGGrid& grid = AddGrid();
  EXPECT_EQ(grid.PrimaryScale(), 500);
  grid.Draw(c.canvas);
  EXPECT_EQ(c.canvas.Count(kPrimaryColour, true), 4);
  EXPECT_EQ(c.canvas.Count(kPrimaryColour, false), 0);
  EXPECT_FALSE(c.canvas.Of(kCrossColour).empty());
  EXPECT_TRUE(c.canvas.Texts.empty());
  EXPECT_FALSE(FindNear(grid.Element(TGridKind::Primary), TRealPoint{kWinX, kWinY + 100}));
  EXPECT_TRUE(FindNear(grid.Element(TGridKind::Crosses), TRealPoint{kWinX + 50, kWinY + 50}));
}

// --- Searches -----------------------------------------------------------------------

TEST_F(GridTest, SearchesAnswerWithLinesNodesCrossesAndNames) {
  PutSquareFont(scratch_);
  UseZone();
  ShowAll();
  settings_.PrimaryLineStyle = LineManager().GetLine(2);
  TGGrid& grid = AddGrid();
  ViewShows(kWinX, kWinY, 1);
  TGGridElem& primary = grid.Element(TGridKind::Primary);

  {
    // The nearest search: the segment of the lattice node below the point,
    // as a special line in the element's style, at the distance from its
    // line.
    TSubSetSearch s(TRealPoint{kWinX + 0.4, kWinY + 130}, TRealPoint{1, 1}, 0xFFFFFFFFu);
    TSearchHitGuard guard(s.Hit);
    ASSERT_TRUE(Find(s, primary));
    EXPECT_EQ(s.Hit.Sublayer, primary.HitSublayer());
    EXPECT_EQ(TGGridElem::OfHitSublayer(s.Hit.Sublayer), &primary);
    EXPECT_EQ(s.Hit.TypeMask, kMaskGridLines | 0x40000000u);
    EXPECT_NEAR(s.Hit.Distance, 0.4, 1e-6);
    auto* line = dynamic_cast<TLiniaSpecjalna*>(s.Hit.Object);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->P1, (TRealPoint{kWinX, kWinY}));
    EXPECT_EQ(line->P2, (TRealPoint{kWinX, kWinY + 400}));
    EXPECT_EQ(line->Style.LineDef, settings_.PrimaryLineStyle);
    EXPECT_TRUE(line->IsUnowned());
  }
  {
    // The point search: the lattice node.
    TPSearch s(TRealPoint{kWinX + 0.3, kWinY + 0.4}, TRealPoint{1, 1});
    TSearchHitGuard guard(s.Hit);
    ASSERT_TRUE(Find(s, primary));
    auto* node = dynamic_cast<TPunkt*>(s.Hit.Object);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetStartPoint(), (TRealPoint{kWinX, kWinY}));
    EXPECT_NEAR(s.Hit.Distance, 0.5, 1e-9);
  }
  {
    // Crosses answer both searches with their centres.
    TGGridElem& crosses = grid.Element(TGridKind::Crosses);
    TPSearch s(TRealPoint{kWinX + 50.3, kWinY + 49.6}, TRealPoint{1, 1});
    TSearchHitGuard guard(s.Hit);
    ASSERT_TRUE(Find(s, crosses));
    auto* centre = dynamic_cast<TPunkt*>(s.Hit.Object);
    ASSERT_NE(centre, nullptr);
    EXPECT_EQ(centre->GetStartPoint(), (TRealPoint{kWinX + 50, kWinY + 50}));
    EXPECT_EQ(s.Hit.TypeMask, kMaskGridCrosses | 0x40000000u);
  }
  {
    // The designation of the sheet whose north-east corner is
    // (kWinX + 250, kWinY + 400), as a text with its own height and
    // justification.
    TGGridElem& names = grid.Element(TGridKind::Names);
    const TRealPoint label{kWinX + 250 - 5, kWinY + 5};
    std::string expected;
    ASSERT_TRUE(view_->SheetSections()->GetSectionName(label.X, label.Y, 500, expected));
    TSubSetSearch s(label, TRealPoint{2, 2}, 0xFFFFFFFFu);
    TSearchHitGuard guard(s.Hit);
    ASSERT_TRUE(Find(s, names));
    auto* text = dynamic_cast<TWysNapis*>(s.Hit.Object);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Text, expected);
    EXPECT_EQ(text->Position, label);
    EXPECT_EQ(text->Height, 10.0f);
    EXPECT_EQ(text->GetJustyfikacja(), 7);
    EXPECT_EQ(s.Hit.TypeMask, kMaskGridNames | 0x40000000u);
    // A designation is text-like: over the whole grid it is the hit, also
    // where a grid line runs half a metre from the point.
    TSubSetSearch all(TRealPoint{label.X, kWinY + 0.5}, TRealPoint{6, 6}, 0xFFFFFFFFu);
    TSearchHitGuard allGuard(all.Hit);
    ASSERT_TRUE(Find(all, grid));
    EXPECT_EQ(all.Hit.Sublayer, names.HitSublayer());
  }
  {
    // What the search refuses is freed and the walk goes on: at a node the
    // segments of two nodes are offered.
    TRefusingSearch s(TRealPoint{kWinX + 0.4, kWinY + 0.4}, TRealPoint{1, 1});
    TSearchHitGuard guard(s.Hit);
    EXPECT_FALSE(Find(s, primary));
    EXPECT_GT(s.Offered, 1);
  }
  // A hidden element finds nothing.
  primary.SetVisible(false);
  EXPECT_FALSE(FindNear(primary, TRealPoint{kWinX + 0.4, kWinY + 130}));
  FontManager().SetFolder("");
}

// --- Drawing settings ----------------------------------------------------------------

TEST_F(GridTest, EachKindDrawsWithItsColourWidthStyleAndPrintSettings) {
  UseZone();
  ShowAll();
  settings_.PrimaryLineStyle = LineManager().GetLine(1);
  settings_.SecondaryLineStyle = LineManager().GetLine(2);
  settings_.CrossLineStyle = nullptr;
  settings_.PrimaryThick = false;
  settings_.SecondaryThick = true;
  settings_.CrossThick = true;
  settings_.PrintPrimaryColor = 0x101010;
  settings_.PrintSecondaryColor = 0x202020;
  settings_.PrintCrossColor = 0x303030;
  settings_.PrintPrimaryWidth = 0.1f;
  settings_.PrintSecondaryWidth = 0.2f;
  settings_.PrintCrossWidth = 0.3f;
  TGGrid& grid = AddGrid();
  struct TCase {
    TGridKind Kind;
    std::uint32_t Colour;
    const TLine* Style;
    std::int32_t Width;
    std::uint32_t PrintColour;
    float PrintWidth;
  };
  const TCase cases[] = {
      {TGridKind::Primary, kPrimaryColour, settings_.PrimaryLineStyle, 1, 0x101010, 0.1f},
      {TGridKind::Secondary, kSecondaryColour, settings_.SecondaryLineStyle, 3, 0x202020, 0.2f},
      {TGridKind::Crosses, kCrossColour, nullptr, 3, 0x303030, 0.3f},
  };
  for (const bool printing : {false, true}) {
    for (const TCase& k : cases) {
      SCOPED_TRACE(static_cast<int>(k.Kind));
      SCOPED_TRACE(printing);
      TestCanvas<TRecordingCanvas> c;
      c.canvas.Printing = printing;
      Show(c.dims, kWinX, kWinY, 1);
      grid.Element(k.Kind).DrawKind(c.canvas);
      ASSERT_FALSE(c.canvas.Segments.empty());
      for (const TRecordedLine& l : c.canvas.Segments) {
        EXPECT_EQ(l.Colour, k.Colour);
        EXPECT_EQ(l.Style, k.Style);
        EXPECT_EQ(l.Mode, platform::pmCopy);
        // A printer takes the pen's default width.
        EXPECT_EQ(l.Width, printing ? c.canvas.Pen->SavedWidth() : k.Width);
      }
      EXPECT_EQ(c.canvas.LineStyleFactor, 1.0);
      EXPECT_EQ(c.canvas.PrintColour, k.PrintColour);
      EXPECT_EQ(c.canvas.PrintWidths, (std::array<float, 3>{k.PrintWidth, k.PrintWidth, k.PrintWidth}));
    }
  }

  // While a walk goes over the group, the group draws nothing.
  TestCanvas<TRecordingCanvas> c;
  Show(c.dims, kWinX, kWinY, 1);
  grid.SetFlag(kNodeWalking);
  grid.Draw(c.canvas);
  EXPECT_TRUE(c.canvas.Segments.empty());
  grid.ClearFlag(kNodeWalking);
  grid.Draw(c.canvas);
  EXPECT_FALSE(c.canvas.Segments.empty());
}

// --- The layer panel -------------------------------------------------------------------

TEST_F(GridTest, PanelPagesSettersAndRestoreByKind) {
  UseZone();
  ShowAll();
  settings_.SecondaryScale = 1000;
  settings_.PrimaryLineStyle = LineManager().GetLine(1);
  TGGrid& grid = AddGrid();
  TGGridElem& primary = grid.Element(TGridKind::Primary);
  TGGridElem& secondary = grid.Element(TGridKind::Secondary);
  TGGridElem& crosses = grid.Element(TGridKind::Crosses);
  TGGridElem& names = grid.Element(TGridKind::Names);
  const std::vector<std::string> zoneScales = {"500", "1000", "2000", "5000", "10000", "25000", "50000", "100000"};

  {
    TLayerInfo info;
    secondary.ShowInfo(info);
    EXPECT_EQ(info.Page, TLayerInfo::TPage::GridLines);
    EXPECT_EQ(info.SampleColour, kSecondaryColour);
    EXPECT_EQ(info.WidthMode, 2);  // thick by default
    EXPECT_EQ(info.SampleWidth, 3);
    EXPECT_EQ(info.Scales, zoneScales);
    EXPECT_EQ(info.Scale, "1000");
    TLayerInfo p;
    primary.ShowInfo(p);
    EXPECT_EQ(p.SampleStyle, settings_.PrimaryLineStyle);
    EXPECT_EQ(p.StyleName, settings_.PrimaryLineStyle->Name);
    EXPECT_EQ(p.WidthMode, 1);
    EXPECT_EQ(p.Scale, "500");
    TLayerInfo n;
    names.ShowInfo(n);
    EXPECT_EQ(n.Page, TLayerInfo::TPage::GridNames);
    EXPECT_EQ(n.FontColour, kNameColour);
    EXPECT_FALSE(n.Italic);
    EXPECT_EQ(n.Scale, "500");
  }

  // Each setter answers whether it changed something; a setter that does
  // not fit the kind changes nothing.
  const TLine* other = LineManager().GetLine(3);
  EXPECT_TRUE(names.SetItalic(true));
  EXPECT_FALSE(names.SetItalic(true));
  EXPECT_FALSE(primary.SetItalic(true));
  EXPECT_TRUE(primary.SetLineType(other));
  EXPECT_FALSE(primary.SetLineType(other));
  EXPECT_FALSE(names.SetLineType(other));
  EXPECT_TRUE(primary.SetLotsThick(1.0));
  EXPECT_FALSE(primary.SetLotsThick(1.0));
  EXPECT_FALSE(names.SetLotsThick(1.0));
  EXPECT_TRUE(primary.SetColor(0xABCDEF));
  EXPECT_TRUE(primary.SetColor(0xABCDEF));
  EXPECT_EQ(primary.GetColor(), 0xABCDEFu);
  EXPECT_EQ(names.GetColor(), kNameColour);

  // A scale chosen on the designations' page moves the primary division and
  // the crosses; one chosen for the secondary lines only the secondary.
  EXPECT_TRUE(names.SetGridScale(2));
  EXPECT_EQ(grid.PrimaryScale(), 2000);
  EXPECT_EQ(grid.PrimarySheets().Height, 1000);
  EXPECT_DOUBLE_EQ(grid.CrossSpacing(), 200);
  EXPECT_EQ(grid.SecondaryScale(), 1000);
  EXPECT_TRUE(secondary.SetGridScale(3));
  EXPECT_EQ(grid.SecondaryScale(), 5000);
  EXPECT_EQ(grid.SecondarySheets().Height, 2500);
  EXPECT_EQ(grid.PrimaryScale(), 2000);
  EXPECT_TRUE(crosses.SetGridScale(4));
  EXPECT_EQ(grid.PrimaryScale(), 10000);
  // An index that is no index gives the sections' default scale.
  EXPECT_TRUE(crosses.SetGridScale(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_EQ(grid.PrimaryScale(), 500);
  EXPECT_TRUE(crosses.SetGridScale(1e300));
  EXPECT_EQ(grid.PrimaryScale(), 500);

  // Restoring one element brings back both scales and its own values only.
  names.SetGridScale(1);
  secondary.SetGridScale(5);
  EXPECT_TRUE(primary.RestoreOriginal());
  EXPECT_EQ(grid.PrimaryScale(), 500);
  EXPECT_EQ(grid.SecondaryScale(), 1000);
  EXPECT_EQ(primary.GetColor(), kPrimaryColour);
  TLayerInfo p;
  primary.ShowInfo(p);
  EXPECT_EQ(p.SampleStyle, settings_.PrimaryLineStyle);
  EXPECT_EQ(p.WidthMode, 1);
  TLayerInfo n;
  names.ShowInfo(n);
  EXPECT_TRUE(n.Italic);
  EXPECT_TRUE(names.RestoreOriginal());
  names.ShowInfo(n);
  EXPECT_FALSE(n.Italic);
}

// --- The redraw --------------------------------------------------------------------

// The redraw thread reads the grid without a lock: every change stops it
// first, and a full redraw follows; a setter that changes nothing leaves it.
TEST_F(GridTest, ChangesStopTheRedrawFirstAndDrawAgain) {
  UseZone();
  ShowAll();
  ViewShows(kWinX, kWinY, 1);
  auto gate = std::make_unique<TGateNode>();
  TGateNode* node = gate.get();
  view_->AddWarstwa(std::move(gate));
  TGGrid& grid = AddGrid();
  node->Gate.ResetEvent();

  view_->StartRedraw();
  ASSERT_TRUE(PumpUntil([&] { return node->Entered.load() == 1; }));
  int redraws = view_->FullRedraws();
  struct TStep {
    const char* What;
    std::function<void()> Change;
    bool Stops;
  };
  const TStep steps[] = {
      {"colour", [&] { grid.Element(TGridKind::Primary).SetColor(0x123456); }, true},
      {"the same colour", [&] { grid.Element(TGridKind::Primary).SetColor(0x123456); }, false},
      {"visibility of the group (four elements, one stop)", [&] { grid.SetVisible(false); }, true},
      {"the same visibility", [&] { grid.Element(TGridKind::Names).SetVisible(false); }, false},
      {"scale", [&] { grid.SetScale(true, 1000); }, true},
      {"italic", [&] { grid.Element(TGridKind::Names).SetItalic(true); }, true},
      {"restore", [&] { grid.Element(TGridKind::Crosses).RestoreOriginal(); }, true},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.What);
    const int left = node->Left.load();
    step.Change();
    if (step.Stops) {
      // The drawing had left before the change was made ...
      EXPECT_EQ(node->Left.load(), left + 1);
      // ... and the picture is drawn again.
      EXPECT_EQ(view_->FullRedraws(), ++redraws);
      ASSERT_TRUE(PumpUntil([&] { return node->Entered.load() == node->Left.load() + 1; }));
    } else {
      EXPECT_EQ(node->Left.load(), left);
      EXPECT_EQ(view_->FullRedraws(), redraws);
    }
    EXPECT_EQ(node->Drawn.load(), 0);
  }
  node->Gate.SetEvent();
  view_->WaitForRedraw(false);
  ASSERT_TRUE(PumpUntil([&] { return view_->RedrawCount() == 0; }));
  EXPECT_EQ(node->Drawn.load(), 1);
}

}  // namespace
