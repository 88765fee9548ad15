// The drawing of a parcels group: the four passes on a recording canvas
// (what is drawn, where, in which colour, with which text parameters and
// print hooks), the number texts and the answers for the editing tools,
// and a few scenes in pixels.
#include "cadastre/group/lotsdraw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "cadastre/group/lots_fixture.h"
#include "cadastre/group/lotsdb.h"
#include "cadastre/group/numbertexts.h"
#include "cadbase/files/basetexts.h"
#include "cadbase/services/lotmodel.h"
#include "common/scratch_folder.h"
#include "common/pdf_pages.h"
#include "common/square_font.h"
#include "drawing/canvascfg.h"
#include "drawing/drawparams.h"
#include "drawing/strokefont.h"
#include "foundation/settings/settings.h"
#include "layers/tree/layernode.h"
#include "objects/libraries/styledcanvas.h"
#include "objects/libraries/symbollib.h"
#include "platform/files/codepage.h"
#include "platform/paint/gdi.h"
#include "platform/paint/gdiimage.h"
#include "printing/run/printrun_fixture.h"

// Named, not anonymous: the unity build puts this file beside the other
// tests of the group.
namespace lotsdraw_test {

using namespace platform;

// One drawing call of a pass with the canvas's state at that moment.
struct TCall {
  enum TWhat { kLine, kSymbol, kText } What = kLine;
  TRealPoint A;  // line start, symbol point, text origin
  TRealPoint B;  // line end, leader target
  std::string Text;
  std::uint8_t Mode = 0;
  std::uint32_t Colour = 0;
  std::uint8_t Justification = 0;
  std::uint8_t Flags = 0;
  std::uint8_t Options = 0;
  double Size = 0;
  std::int32_t PenWidth = 0;
  std::uint8_t PenMode = 0;
  std::uint8_t PenStyle = 0;
  TScaleAnchors Anchors{};
  const TLine* Style = nullptr;
  bool Underlined() const { return (Flags & dfUnderline) != 0; }
  bool Italic() const { return (Flags & dfItalic) != 0; }
};

// A view canvas that records lines, symbols and texts instead of drawing
// them, with the print hooks it is given; it can act as a print canvas and
// take any configured scale. With LockProbe it asks, from another thread,
// whether the group's lock is free for a writer and for a reader at each
// call.
class TRecordingCanvas : public TDefRealCanvas {
 public:
  TRecordingCanvas(TCanvas* C, TKonfiguracja& K, TWindowDim* D) : TDefRealCanvas(C, K, D) {}

  bool Printing = false;
  double CfgScale = 1.0;
  std::vector<TCall> Calls;
  std::vector<std::uint32_t> PrintColours;
  std::vector<std::array<float, 3>> PrintWidths;
  const TLotsDB* LockProbe = nullptr;
  // Per call, while probing: whether a writer could take the lock and
  // whether a reader could.
  std::vector<std::pair<bool, bool>> LockFree;

  bool IsPrinting() const override { return Printing; }
  double GetCfgScale() const override { return CfgScale; }
  void SetPrintColor(std::uint32_t C) override { PrintColours.push_back(C); }
  void SetPrintPenWidths(const std::array<float, 3>& W) override { PrintWidths.push_back(W); }
  void StyledLine(double X1, double Y1, double X2, double Y2, const TLine* S) override {
    TCall c = State(TCall::kLine);
    c.A = {X1, Y1};
    c.B = {X2, Y2};
    c.Style = S;
    Calls.push_back(c);
  }
  void DrawSymbol(TObject*, const TRealPoint& P, double) override {
    TCall c = State(TCall::kSymbol);
    c.A = P;
    Calls.push_back(c);
  }
  void VectorTextOut(std::string_view Text, std::uint8_t Mode, const TRealPoint& Origin, float,
                     const TRealPoint& ConnectTo) override {
    TCall c = State(TCall::kText);
    c.Text = std::string(Text);
    c.Mode = Mode;
    c.A = Origin;
    c.B = ConnectTo;
    Calls.push_back(c);
  }

  std::vector<TCall> Of(TCall::TWhat W) const {
    std::vector<TCall> out;
    for (const TCall& c : Calls)
      if (c.What == W) out.push_back(c);
    return out;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const TCall& c : Of(TCall::kText)) out.push_back(c.Text);
    return out;
  }
  void Clear() {
    Calls.clear();
    PrintColours.clear();
    PrintWidths.clear();
  }

 private:
  TCall State(TCall::TWhat W) {
    if (LockProbe != nullptr) {
      TModelLock& m = LockProbe->Lock();
      LockFree.push_back(std::async(std::launch::async, [&m] {
                           const bool writer = m.try_lock();
                           if (writer) m.unlock();
                           const bool reader = m.try_lock_shared();
                           if (reader) m.unlock_shared();
                           return std::pair{writer, reader};
                         }).get());
    }
    TCall c;
    c.What = W;
    c.Colour = Pen->Color();
    c.Justification = Justification;
    c.Flags = Flags;
    c.Options = Options;
    c.Size = Size;
    c.PenWidth = Pen->Width();
    c.PenMode = Pen->Mode();
    c.PenStyle = Pen->Style();
    c.Anchors = ScaleAnchors;
    return c;
  }
};

// Distinct colours for the entries of the group's colour table the scenes
// use, and for the settings' fixed colours.
constexpr std::uint8_t kEntryA = 40;
constexpr std::uint8_t kEntryB = 41;
constexpr std::uint32_t kColourA = 0x0000A0;
constexpr std::uint32_t kColourB = 0x00B000;
constexpr std::uint8_t kControlFeature = 5;  // class 1 with a symbol in the scenes that need one

// A parcels group of the fixture's base whose lists the test fills itself,
// drawn on a 200 x 200 recording canvas over the world (0, 0) - (100, 100).
struct Scene {
  explicit Scene(std::int32_t Kind = kLotsMain, const std::map<std::string, std::string>& Files = {})
      : lots(Kind, Files), group(lots.Group.get()) {
    dims.SetWorldRect(TRealRect{0, 0, 100, 100});
    dims.SetDeviceSize(200, 200);
    cfg = konf.GetGroup(std::make_unique<TCanvasCfg>());
    cfg->Skala = 1000;
    TConfig& s = lots.Config;
    s.ConnectionColour = 0x000001;
    s.EditedConnectionColour = 0x000002;
    s.BoundaryConnectionColour = 0x000003;
    s.NewConnectionColour = 0x000004;
    s.AdjacencyOutlineColour = 0x000005;
    s.EditedPointColour = 0x000006;
    s.LonePointColour = 0x000007;
    s.EditedPointNumberColour = 0x000008;
    s.EditedParcelNumberColour = 0x000009;
    s.NewParcelNumberColour = 0x00000A;
    G().Colours().SetColor(kEntryA, kColourA);
    G().Colours().SetColor(kEntryB, kColourB);
    std::unique_lock lock(G().Lock());
    G().LoadedPoints()->Clear();
    G().LoadedLots()->Clear();
    G().LoadedConnections()->Clear();
  }

  // The group, also once a test has handed it to a layer tree.
  TLotsDB& G() { return *group; }
  TConfig& S() { return lots.Config; }

  // Appends a point; its index in the loaded points.
  std::int32_t Point(const std::string& Number, double X, double Y, std::uint8_t State = 0,
                     std::uint8_t Stabilised = 0, std::uint8_t Feature = 0, std::int8_t Justification = 7,
                     std::uint8_t Colour = kEntryA) {
    TPointRecord r;
    r.Number = Number;
    r.X = X;
    r.Y = Y;
    r.NumberX = X + 1;
    r.NumberY = Y + 2;
    r.Justification = Justification;
    r.Stabilised = Stabilised;
    r.Feature = Feature;
    auto p = std::make_unique<TMPointG>(r, 0, Colour, Colour);
    p->State = State;
    std::unique_lock lock(G().Lock());
    return G().LoadedPoints()->Add(std::move(p));
  }
  // Appends a parcel with its number at (X + 1, Y + 2).
  void Lot(const std::string& Number, double X, double Y, std::uint8_t State = 0, std::int8_t Justification = 5,
           std::uint8_t Colour = kEntryA) {
    auto l = std::make_unique<TMLot>(Number, State, X, Y, X + 1, Y + 2, Justification, Colour);
    std::unique_lock lock(G().Lock());
    G().LoadedLots()->Add(std::move(l));
  }
  // Appends a connection between two loaded points.
  void Connection(std::int32_t A, std::int32_t B, std::uint8_t State, std::uint8_t Users = 1,
                  std::uint8_t Colour = kEntryA) {
    auto c = std::make_unique<TMConnection>(A, B, 0, Colour);
    c->SetState(State);
    c->SetUsers(Users);
    std::unique_lock lock(G().Lock());
    G().LoadedConnections()->Add(std::move(c));
  }
  // The control-network table with feature kControlFeature of class 1 drawn
  // with Symbol (null: none) and Classes[f] the class of feature f.
  void ControlTable(TSymbol* Symbol, const std::map<std::uint8_t, std::uint8_t>& Classes = {}) {
    auto table = std::make_unique<TControlClasses>();
    (*table)[kControlFeature] = TControlClass{1, Symbol};
    for (const auto& [feature, cls] : Classes) (*table)[feature].Class = cls;
    G().Base().ControlClasses = std::move(table);
  }

  void DrawAll() {
    DrawConnections(G(), canvas);
    DrawPoints(G(), canvas);
    DrawLotNumbers(G(), canvas);
    DrawPointNumbers(G(), canvas);
  }

  TLotsScene lots;
  TLotsDB* group;
  TWindowDim dims;
  TKonfiguracja konf;
  TCanvasCfg* cfg = nullptr;
  TBitmap bitmap{200, 200};
  TRecordingCanvas canvas{&bitmap.Canvas(), konf, &dims};
};

bool Near(const TRealPoint& A, const TRealPoint& B) {
  return std::fabs(A.X - B.X) < 1e-9 && std::fabs(A.Y - B.Y) < 1e-9;
}

// --- Display conditions, the lock, the walk ------------------------------------

TEST(LotsDraw, DisplayConditionsByAspectAndKind) {
  // Each aspect with its own condition set, the others 0: T = 1000 draws
  // only above 0.001 pixels per unit, unless dynamic display is off; a
  // contours group reads the contour values.
  enum { kLines, kSymbols, kLotTexts, kPointTexts };
  const struct {
    int Aspect;
    std::int32_t Kind;
    float TConfig::*Condition;
  } aspects[] = {
      {kLines, kLotsMain, &TConfig::ConnectionCondition},
      {kSymbols, kLotsMain, &TConfig::PointCondition},
      {kLotTexts, kLotsMain, &TConfig::ParcelNumberCondition},
      {kPointTexts, kLotsMain, &TConfig::PointNumberCondition},
      {kLines, kLotsExtra, &TConfig::ConnectionCondition},
      {kLines, kLotsContours, &TConfig::ContourConnectionCondition},
      {kSymbols, kLotsContours, &TConfig::ContourPointCondition},
      {kLotTexts, kLotsContours, &TConfig::ContourNumberCondition},
      {kPointTexts, kLotsContours, &TConfig::ContourPointNumberCondition},
  };
  const struct {
    float T;
    double WorldSide;  // on 200 pixels
    bool Dynamic;
    bool Drawn;
  } views[] = {
      {0, 1e6, true, true},      // 0.0002 pixels per unit: 0 draws anyway
      {1000, 100, true, true},   // 2 pixels per unit
      {1000, 1e6, true, false},  // 0.0002
      {1000, 1e6, false, true},  // dynamic display off
  };
  for (const auto& a : aspects) {
    for (const auto& v : views) {
      TSymbol symbol;
      Scene s(a.Kind);
      s.ControlTable(&symbol);
      s.G().SetShown(kSubPointNumbers, true);
      s.G().SetShown(kSubLotNumbers, true);
      const std::int32_t p = s.Point("1", 1, 1, 0, 0, kControlFeature);
      const std::int32_t q = s.Point("2", 5, 5);
      s.Connection(p, q, 1);
      s.Lot("7", 3, 3);
      s.dims.SetWorldRect(TRealRect{0, 0, v.WorldSide, v.WorldSide});
      s.dims.SetDeviceSize(200, 200);
      s.cfg->DynamicDisplay = v.Dynamic;
      s.S().*a.Condition = v.T;
      s.DrawAll();
      const auto lines = s.canvas.Of(TCall::kLine).size();
      const auto symbols = s.canvas.Of(TCall::kSymbol).size();
      const auto texts = s.canvas.Texts();
      const bool lotText = std::find(texts.begin(), texts.end(), "7") != texts.end();
      const bool pointText = std::find(texts.begin(), texts.end(), "1") != texts.end();
      const bool drawn[] = {lines == 1, symbols == 1, lotText, pointText};
      for (int k = 0; k < 4; ++k)
        EXPECT_EQ(drawn[k], k == a.Aspect ? v.Drawn : true)
            << "aspect " << a.Aspect << " kind " << a.Kind << " T " << v.T << " side " << v.WorldSide
            << " dynamic " << v.Dynamic << " looking at " << k;
    }
  }
}

TEST(LotsDraw, EveryPassHoldsTheGroupLockSharedWhileItDraws) {
  Scene s;
  s.G().SetShown(kSubPointNumbers, true);
  s.G().SetShown(kSubLotNumbers, true);
  TSymbol symbol;
  s.ControlTable(&symbol);
  const std::int32_t p = s.Point("1", 1, 1, 0, 0, kControlFeature);
  const std::int32_t q = s.Point("2", 5, 5);
  s.Connection(p, q, 1);
  s.Lot("7", 3, 3);
  s.canvas.LockProbe = &s.G();
  s.DrawAll();
  // A line, a symbol, a parcel number and two point numbers.
  ASSERT_EQ(s.canvas.LockFree.size(), 5u);
  for (const auto& [writer, reader] : s.canvas.LockFree) {
    EXPECT_FALSE(writer) << "a writer could change the lists under a pass";
    EXPECT_TRUE(reader) << "a pass holds the lock exclusively";
  }
  // Released afterwards.
  EXPECT_TRUE(s.G().Lock().try_lock());
  s.G().Lock().unlock();
}

// Calls the point and point-number passes for every node a walk visits.
class TDrawingVisitor : public TUpdateWarstwa {
 public:
  TDrawingVisitor(TLotsDB& G, TRealCanvas& C) : TUpdateWarstwa(0), group_(G), canvas_(C) {}
  void Update(TWarstwaOgolna&) override {
    ++Visits;
    DrawPoints(group_, canvas_);
    DrawPointNumbers(group_, canvas_);
  }
  int Visits = 0;

 private:
  TLotsDB& group_;
  TRealCanvas& canvas_;
};

TEST(LotsDraw, PointAndPointNumberPassesRunOncePerWalk) {
  Scene s;
  s.G().SetShown(kSubPointNumbers, true);
  TSymbol symbol;
  s.ControlTable(&symbol);
  s.Point("1", 1, 1, 0, 0, kControlFeature);
  TDrawingVisitor visitor(s.G(), s.canvas);
  for (int walk = 0; walk < 2; ++walk) {
    s.canvas.Clear();
    s.G().Walk(visitor);
    EXPECT_GE(visitor.Visits, 2 * (walk + 1));
    EXPECT_EQ(s.canvas.Of(TCall::kSymbol).size(), 1u) << "walk " << walk;
    EXPECT_EQ(s.canvas.Texts(), std::vector<std::string>{"1"}) << "walk " << walk;
  }
  // Outside a walk every call draws.
  s.canvas.Clear();
  DrawPoints(s.G(), s.canvas);
  DrawPoints(s.G(), s.canvas);
  EXPECT_EQ(s.canvas.Of(TCall::kSymbol).size(), 2u);
}

TEST(LotsDraw, SettingsAreReadAtEveryDrawing) {
  Scene s;
  s.G().SetShown(kSubLotNumbers, true);
  const std::int32_t p = s.Point("1", 1, 1);
  const std::int32_t q = s.Point("2", 5, 5);
  s.Connection(p, q, 2);
  s.Lot("7", 3, 3, 1);
  s.DrawAll();
  s.S().EditedConnectionColour = 0x123456;
  s.S().EditedParcelNumberColour = 0x654321;
  s.S().ParcelNumberHeight = 4.5;
  s.canvas.Clear();
  s.DrawAll();
  ASSERT_EQ(s.canvas.Of(TCall::kLine).size(), 1u);
  EXPECT_EQ(s.canvas.Of(TCall::kLine)[0].Colour, 0x123456u);
  ASSERT_EQ(s.canvas.Of(TCall::kText).size(), 1u);
  EXPECT_EQ(s.canvas.Of(TCall::kText)[0].Colour, 0x654321u);
  EXPECT_EQ(s.canvas.Of(TCall::kText)[0].Size, 4.5);
}

// --- Connections ------------------------------------------------------------------

TEST(LotsDraw, ConnectionColoursByState) {
  Scene s;
  const std::int32_t p = s.Point("1", 1, 1);
  const std::int32_t q = s.Point("2", 5, 5);
  // In list order; 11 to 15 keep the colour of the connection drawn before.
  const struct {
    std::uint8_t State;
    std::uint8_t Entry;
    std::int64_t Colour;  // -1: not drawn
  } cases[] = {
      {0, kEntryA, -1},       {1, kEntryA, kColourA}, {1, kEntryB, kColourB}, {11, kEntryA, kColourB},
      {2, kEntryA, 0x02},     {3, kEntryA, 0x02},     {15, kEntryA, 0x02},    {4, kEntryA, 0x03},
      {5, kEntryA, 0x03},     {6, kEntryA, -1},       {7, kEntryA, -1},       {8, kEntryA, 0x04},
      {9, kEntryA, -1},       {10, kEntryA, -1},      {12, kEntryA, 0x04},
  };
  std::vector<std::uint32_t> expected;
  for (const auto& c : cases) {
    s.Connection(p, q, c.State, 1, c.Entry);
    if (c.Colour >= 0) expected.push_back(static_cast<std::uint32_t>(c.Colour));
  }
  s.G().SetThick(true);
  s.S().LineScale = 2.5;
  DrawConnections(s.G(), s.canvas);
  std::vector<std::uint32_t> drawn;
  for (const TCall& c : s.canvas.Of(TCall::kLine)) {
    drawn.push_back(c.Colour);
    EXPECT_TRUE(Near(c.A, TRealPoint{1, 1}) && Near(c.B, TRealPoint{5, 5}));
    EXPECT_EQ(c.Style, s.G().LineStyle());
    EXPECT_EQ(c.PenWidth, 3);
  }
  EXPECT_EQ(drawn, expected);
  EXPECT_EQ(s.canvas.LineStyleFactor, 2.5);
}

TEST(LotsDraw, AdjacencyAnalysisShowsOnlyTheOuterRing) {
  // Two parcels side by side: 0-1-2-3 around the first, 1-4-5-2 around the
  // second, 1-2 shared. Point 6 lies on no connection; 7-8 is an outer
  // connection in state 10; 8-9 one that three parcels use.
  Scene s;
  s.G().SetShown(kSubPointNumbers, true);
  s.G().SetShown(kSubLotNumbers, true);
  const double at[][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {20, 0}, {20, 10},
                          {50, 50}, {60, 60}, {70, 70}, {80, 80}};
  for (int i = 0; i < 10; ++i) s.Point(std::to_string(i), at[i][0], at[i][1]);
  s.Connection(0, 1, 1);
  s.Connection(1, 2, 1, 2);
  s.Connection(2, 3, 1);
  s.Connection(0, 3, 1);
  s.Connection(1, 4, 1);
  s.Connection(4, 5, 1);
  s.Connection(2, 5, 1);
  s.Connection(7, 8, 10);
  s.Connection(8, 9, 1, 3);
  s.Lot("7", 5, 5);
  s.Lot("8", 15, 5);
  s.G().SetAnalysis(true);
  s.DrawAll();

  std::vector<std::uint32_t> colours;
  for (const TCall& c : s.canvas.Of(TCall::kLine)) colours.push_back(c.Colour);
  const std::vector<std::uint32_t> expected{0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x05};
  EXPECT_EQ(colours, expected) << "the shared connection and the one in state 10 are left out";
  // The numbers of the points at the ends of the outer connections, once
  // per connection; no parcel numbers at all.
  const std::vector<std::string> numbers{"0", "1", "2", "3", "0", "3", "1", "4", "4", "5", "2", "5"};
  EXPECT_EQ(s.canvas.Texts(), numbers);
}

TEST(LotsDraw, PointsInAnAdjacencyAnalysisAreDrawnOncePerOuterConnection) {
  Scene s;
  TSymbol symbol;
  s.ControlTable(&symbol);
  const std::int32_t a = s.Point("a", 0, 0, 0, 0, kControlFeature);
  const std::int32_t b = s.Point("b", 10, 0, 0, 0, kControlFeature);
  const std::int32_t c = s.Point("c", 10, 10, 0, 0, kControlFeature);
  s.Point("alone", 50, 50, 0, 0, kControlFeature);
  s.Connection(a, b, 1);
  s.Connection(b, c, 1);
  s.Connection(a, c, 1, 2);
  s.G().SetAnalysis(true);
  DrawPoints(s.G(), s.canvas);
  std::vector<std::pair<double, double>> drawn;
  for (const TCall& k : s.canvas.Of(TCall::kSymbol)) drawn.emplace_back(k.A.X, k.A.Y);
  const std::vector<std::pair<double, double>> expected{{0, 0}, {10, 0}, {10, 0}, {10, 10}};
  EXPECT_EQ(drawn, expected);
}

TEST(LotsDraw, PrintGapsAtConnectionEnds) {
  // A connection from (0, 0) along X drawn at 1:1000 (stabilised radius
  // 0.4, masking radius 0.5, class radii 3.5 and 1.5, control-symbol size
  // 2) or at 1:2000 (0.4 and 0.5, times 2).
  TSymbol round;
  round.BoundsKind = TSymbolBoundsKind::Round;
  round.Bounds = TRealRect{0, 0, 0.75, 0};
  TSymbol square;
  square.BoundsKind = TSymbolBoundsKind::Rectangle;
  square.Bounds = TRealRect{-1, -1, 1, 1};
  enum TEnd { Plain, Stabilised, Class1, Class3, RoundSymbol, SquareSymbol };
  const struct {
    const char* Name;
    std::int32_t Kind;
    bool Printing;
    double CfgScale;
    bool Snap;
    TEnd A, B;
    double Length;
    double From, To;  // the line drawn along X
  } cases[] = {
      {"two stabilised points", kLotsMain, true, 1, false, Stabilised, Stabilised, 10, 0.4, 9.6},
      {"at 1:2000", kLotsMain, true, 2, false, Stabilised, Plain, 10, 0.8, 9.0},
      {"plain ends are masked", kLotsMain, true, 1, false, Plain, Plain, 10, 0.5, 9.5},
      {"pulled to boundary points", kLotsMain, true, 1, true, Plain, Plain, 10, 0, 10},
      {"pulled, a stabilised end stays free", kLotsMain, true, 1, true, Stabilised, Plain, 10, 0.4, 10},
      {"control classes, the class before stabilised", kLotsMain, true, 1, false, Class1, Class3, 10, 3.5, 8.5},
      {"round symbol: radius times size", kLotsMain, true, 1, false, RoundSymbol, Plain, 10, 1.5, 9.5},
      {"other symbols keep the end", kLotsMain, true, 1, false, SquareSymbol, Stabilised, 10, 0, 9.6},
      {"gaps longer than the line: whole", kLotsMain, true, 1, false, Class1, Class1, 6, 0, 6},
      {"gaps as long as the line: whole", kLotsMain, true, 2, false, Plain, Plain, 2, 0, 2},
      {"extra base", kLotsExtra, true, 1, false, Stabilised, Stabilised, 10, 0.4, 9.6},
      {"contours: never", kLotsContours, true, 1, false, Stabilised, Stabilised, 10, 0, 10},
      {"screen: never", kLotsMain, false, 1, false, Stabilised, Stabilised, 10, 0, 10},
  };
  for (const auto& c : cases) {
    Scene s(c.Kind);
    s.cfg->SkalaFlagi = 0;  // symbols take the canvas's size
    s.S().SnapToBoundaryPoints = c.Snap;
    s.S().ControlSymbolHeight = 2;
    s.S().MaskRadii = {0.5f, 0.5f, 0.5f, 0.5f};
    s.S().StabilisedRadii = {0.6f, 0.4f, 0.4f, 0.3f};
    s.ControlTable(&round, {{6, 1}, {7, 3}});
    (*s.G().Base().ControlClasses)[8].Symbol = &square;
    auto end = [&](TEnd E, double X) {
      switch (E) {
        case Stabilised: return s.Point("s", X, 0, 0, 1);
        case Class1: return s.Point("c1", X, 0, 0, 0, 6);
        case Class3: return s.Point("c3", X, 0, 0, 1, 7);
        case RoundSymbol: return s.Point("r", X, 0, 0, 1, kControlFeature);
        case SquareSymbol: return s.Point("q", X, 0, 0, 1, 8);
        default: return s.Point("p", X, 0, 0, 0, 9);
      }
    };
    const std::int32_t a = end(c.A, 0);
    const std::int32_t b = end(c.B, c.Length);
    s.Connection(a, b, 1);
    s.canvas.Printing = c.Printing;
    s.canvas.CfgScale = c.CfgScale;
    DrawConnections(s.G(), s.canvas);
    const auto lines = s.canvas.Of(TCall::kLine);
    ASSERT_EQ(lines.size(), 1u) << c.Name;
    EXPECT_NEAR(lines[0].A.X, c.From, 1e-6) << c.Name;
    EXPECT_NEAR(lines[0].B.X, c.To, 1e-6) << c.Name;
    EXPECT_EQ(lines[0].A.Y, 0) << c.Name;
    EXPECT_EQ(lines[0].B.Y, 0) << c.Name;
  }
}

// --- Parcel numbers -------------------------------------------------------------------

TEST(LotsDraw, ParcelNumbersByStateAndTheirConnectionsByTheirOwn) {
  Scene s;
  s.G().SetShown(kSubLotNumbers, true);
  const std::int32_t p = s.Point("1", 1, 1);
  const std::int32_t q = s.Point("2", 5, 5);
  s.Connection(p, q, 1);
  // In list order: 5 and above keep the colour of the number before.
  s.Lot("a", 1, 1, 0, 5, kEntryB);
  s.Lot("b", 1, 1, 5);
  s.Lot("c", 1, 1, 1);
  s.Lot("d", 1, 1, 3);
  s.Lot("e", 1, 1, 2);
  s.Lot("f", 1, 1, 4);
  s.Lot("g", 1, 1, 7);
  s.DrawAll();
  std::vector<std::pair<std::string, std::uint32_t>> drawn;
  for (const TCall& c : s.canvas.Of(TCall::kText)) drawn.emplace_back(c.Text, c.Colour);
  const std::vector<std::pair<std::string, std::uint32_t>> expected{
      {"a", kColourB}, {"b", kColourB}, {"c", 0x09}, {"e", 0x0A}, {"g", 0x0A}};
  EXPECT_EQ(drawn, expected);
  EXPECT_EQ(s.canvas.Of(TCall::kLine).size(), 1u);
}

TEST(LotsDraw, ContourNumbersWithTheSlashReplacement) {
  Scene s(kLotsMain, {{"Kody_U.ini", Utf8ToCp1250("[Ustawienia]\r\nZastąp /=_\r\n")}});
  ASSERT_EQ(s.G().Kind(), kLotsMainWithCodes);
  s.G().SetShown(kSubLotNumbers, true);
  s.Lot("12/R/II", 1, 1);
  DrawLotNumbers(s.G(), s.canvas);
  s.G().SetLotNumberForm(kShowDesignation);
  DrawLotNumbers(s.G(), s.canvas);
  EXPECT_EQ(s.canvas.Texts(), (std::vector<std::string>{"12/R_II", "R_II"}));
}

TEST(LotsDraw, NegativeJustificationDrawsALeaderAndTheLine) {
  Scene s;
  s.G().SetShown(kSubLotNumbers, true);
  s.G().SetShown(kSubPointNumbers, true);
  s.Lot("L-", 10, 20, 0, -3);
  s.Lot("L+", 10, 20, 0, 9);
  s.Point("P-", 30, 40, 0, 0, 0, -5);
  s.Point("P+", 30, 40, 0, 0, 0, 1);
  DrawLotNumbers(s.G(), s.canvas);
  DrawPointNumbers(s.G(), s.canvas);
  const auto texts = s.canvas.Of(TCall::kText);
  ASSERT_EQ(texts.size(), 4u);
  const struct {
    const char* Text;
    std::uint8_t Justification;
    bool Leader;
    TRealPoint Target;
  } expected[] = {{"L-", 3, true, {10, 20}}, {"L+", 9, false, {}}, {"P-", 5, true, {30, 40}}, {"P+", 1, false, {}}};
  for (std::size_t i = 0; i < 4; ++i) {
    const TCall& c = texts[i];
    const auto& e = expected[i];
    EXPECT_EQ(c.Text, e.Text);
    EXPECT_EQ(c.Justification, e.Justification) << e.Text;
    EXPECT_EQ(c.Underlined(), e.Leader) << e.Text;
    const TRealPoint origin = i < 2 ? TRealPoint{11, 22} : TRealPoint{31, 42};
    EXPECT_TRUE(Near(c.A, origin)) << e.Text;
    if (e.Leader) {
      EXPECT_NE(c.Mode, 0) << e.Text;
      EXPECT_TRUE(Near(c.B, e.Target)) << e.Text;
    } else {
      EXPECT_EQ(c.Mode, 0) << e.Text;
    }
  }
}

TEST(LotsDraw, InsertedNumbersOnlyWithTheViewsSwitch) {
  Scene s;
  s.G().SetShown(kSubLotNumbers, true);
  TMLot model("12/3", 0, 0, 0, 0, 0, -4, kEntryB);
  {
    std::unique_lock lock(s.G().Lock());
    s.G().InsertedNumbers().Add(std::make_unique<TMLotP>(model, 7, 8));
  }
  DrawLotNumbers(s.G(), s.canvas);
  EXPECT_TRUE(s.canvas.Texts().empty());
  s.lots.View.InsertedShown = true;
  s.G().SetLotNumberForm(kShowProper);
  DrawLotNumbers(s.G(), s.canvas);
  const auto texts = s.canvas.Of(TCall::kText);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].Text, "12/3");
  EXPECT_EQ(texts[0].Colour, kColourB);
  EXPECT_EQ(texts[0].Justification, 4);
  EXPECT_TRUE(Near(texts[0].A, TRealPoint{7, 8}));
  // Not in an adjacency analysis.
  s.canvas.Clear();
  s.G().SetAnalysis(true);
  DrawLotNumbers(s.G(), s.canvas);
  EXPECT_TRUE(s.canvas.Texts().empty());
}

// --- Point numbers ---------------------------------------------------------------------

// Numbers far outside the window are passed over before their text is
// made; one whose text may still reach into the window is drawn, and a
// state that keeps the previous colour keeps that of a number passed over.
TEST(LotsDraw, NumbersOutsideTheWindowArePassedOverBeforeTheirText) {
  Scene s;
  s.G().SetShown(kSubPointNumbers, true);
  s.G().SetShown(kSubLotNumbers, true);
  // The window is (0, 0) - (100, 100); numbers 2 high (the point numbers'
  // height), their positions 1 and 2 beyond their points.
  s.Point("in", 50, 50);
  s.Point("edge", -4, 50);           // its number at (-3, 52): 3 outside, within reach
  s.Point("far", -500, 50, 1);       // edited colour, passed over
  s.Point("kept", 50, 60, 5);        // state 5 keeps the colour before it
  s.Point("far2", 50, 5000);
  DrawPointNumbers(s.G(), s.canvas);
  EXPECT_EQ(s.canvas.Texts(), (std::vector<std::string>{"in", "edge", "kept"}));
  const auto texts = s.canvas.Of(TCall::kText);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[2].Colour, 0x000008u) << "the colour of the passed-over edited number";
}

TEST(LotsDraw, PointNumbersByStateFlagsAndControlClass) {
  const struct {
    const char* Name;
    bool PointNumbers, ControlNumbers, Table, UnderlineControl;
    std::vector<std::string> Shown;
  } cases[] = {
      {"point numbers show every number", true, false, true, true, {"n0", "c", "n1", "n2", "n4"}},
      {"control numbers alone", false, true, true, true, {"c"}},
      {"without a table nothing is a control point", false, true, false, true, {}},
      {"both", true, true, true, false, {"n0", "c", "n1", "n2", "n4"}},
  };
  for (const auto& c : cases) {
    Scene s;
    if (c.Table) s.ControlTable(nullptr);
    s.S().UnderlineControlNames = c.UnderlineControl;
    s.G().SetShown(kSubPointNumbers, c.PointNumbers);
    s.G().SetShown(kSubControlNumbers, c.ControlNumbers);
    s.G().SetItalic(kItalicPointNumbers, false);
    s.G().SetItalic(kItalicControlNumbers, true);
    s.Point("n0", 1, 1, 0, 0, 0, 7, kEntryB);
    s.Point("c", 1, 1, 0, 0, kControlFeature, 7, kEntryA);
    s.Point("n1", 1, 1, 1);
    s.Point("n3", 1, 1, 3);
    s.Point("n2", 1, 1, 2);
    s.Point("n4", 1, 1, 4);
    DrawPointNumbers(s.G(), s.canvas);
    EXPECT_EQ(s.canvas.Texts(), c.Shown) << c.Name;
    for (const TCall& t : s.canvas.Of(TCall::kText)) {
      const bool control = t.Text == "c";
      EXPECT_EQ(t.Italic(), control) << c.Name << " " << t.Text;
      EXPECT_EQ(t.Underlined(), control && c.UnderlineControl) << c.Name << " " << t.Text;
      EXPECT_EQ(t.Mode, 0) << "an underlined control number has no leader";
      const std::uint32_t colour = t.Text == "n0"  ? kColourB
                                   : control       ? kColourA
                                                   : 0x08u;  // 1, 2 and then 4 keeping it
      EXPECT_EQ(t.Colour, colour) << c.Name << " " << t.Text;
    }
  }
}

TEST(LotsDraw, ALeaderedPointNumberKeepsTheItalicOfItsOwnSublayer) {
  // Only the control numbers take the control numbers' slant; an ordinary
  // number with a leader is still an ordinary number.
  Scene s;
  s.ControlTable(nullptr);
  s.G().SetShown(kSubPointNumbers, true);
  s.G().SetItalic(kItalicPointNumbers, false);
  s.G().SetItalic(kItalicControlNumbers, true);
  s.Point("n", 1, 1, 0, 0, 0, -7);
  DrawPointNumbers(s.G(), s.canvas);
  ASSERT_EQ(s.canvas.Of(TCall::kText).size(), 1u);
  EXPECT_FALSE(s.canvas.Of(TCall::kText)[0].Italic());
  EXPECT_TRUE(s.canvas.Of(TCall::kText)[0].Underlined());
  EXPECT_FALSE(PointNumberItalic(s.G(), 0));
}

// --- Canvas preparation and print hooks ----------------------------------------------

TEST(LotsDraw, TextParametersAndPrintHooksByKind) {
  const struct {
    std::int32_t Kind;
    // Connections, points, parcel numbers, point numbers.
    std::array<std::uint32_t, 4> Colours;
    std::array<float, 4> Widths;
    std::array<bool, 2> Auto;  // parcel numbers, point numbers
    bool ContourFactors;
  } cases[] = {
      {kLotsMain, {0x11, 0x12, 0x13, 0x14}, {0.11f, 0.12f, 0.13f, 0.14f}, {true, false}, false},
      {kLotsContours, {0x21, 0x22, 0x23, 0x24}, {0.21f, 0.22f, 0.23f, 0.24f}, {false, true}, true},
      {kLotsExtra, {0x31, 0x32, 0x33, 0x34}, {0.31f, 0.32f, 0.33f, 0.34f}, {true, true}, false},
  };
  for (const auto& c : cases) {
    Scene s(c.Kind);
    TConfig& k = s.S();
    k.PrintConnectionColour = 0x11, k.PrintPointColour = 0x12, k.PrintParcelNumberColour = 0x13;
    k.PrintPointNumberColour = 0x14;
    k.PrintContourConnectionColour = 0x21, k.PrintContourPointColour = 0x22;
    k.PrintContourNumberColour = 0x23, k.PrintContourPointNumberColour = 0x24;
    k.PrintExtraConnectionColour = 0x31, k.PrintExtraPointColour = 0x32;
    k.PrintExtraParcelNumberColour = 0x33, k.PrintExtraPointNumberColour = 0x34;
    k.PrintConnectionWidth = 0.11f, k.PrintPointWidth = 0.12f, k.PrintParcelNumberWidth = 0.13f;
    k.PrintPointNumberWidth = 0.14f;
    k.PrintContourConnectionWidth = 0.21f, k.PrintContourPointWidth = 0.22f;
    k.PrintContourNumberWidth = 0.23f, k.PrintContourPointNumberWidth = 0.24f;
    k.PrintExtraConnectionWidth = 0.31f, k.PrintExtraPointWidth = 0.32f;
    k.PrintExtraParcelNumberWidth = 0.33f, k.PrintExtraPointNumberWidth = 0.34f;
    k.AutoParcelNumberWidth = true, k.AutoPointNumberWidth = false;
    k.AutoContourNumberWidth = false, k.AutoContourPointNumberWidth = true;
    k.AutoExtraParcelNumberWidth = true, k.AutoExtraPointNumberWidth = true;
    k.ParcelNumberFactors = {1, 2, 3, 4};
    k.PointNumberFactors = {5, 6, 7, 8};
    k.ContourNumberFactors = {9, 10, 11, 12};
    k.ContourPointNumberFactors = {13, 14, 15, 16};
    k.ParcelNumberHeight = 3.25;
    k.PointNumberHeight = 1.75;
    s.G().SetShown(kSubLotNumbers, true);
    s.G().SetShown(kSubPointNumbers, true);
    s.G().SetItalic(kItalicLotNumbers, true);
    s.Point("1", 1, 1);
    s.Lot("2", 1, 1);
    // Whatever an earlier layer left on the canvas.
    s.canvas.SetDrawOption(doSizeLocked, true);
    s.canvas.SetDrawOption(doJustificationLocked, true);
    s.canvas.Pen->SetMode(pmBlack);
    s.canvas.Pen->SetWidth(3);
    s.canvas.SetUnderline(true);
    s.DrawAll();
    std::vector<std::uint32_t> colours = s.canvas.PrintColours;
    EXPECT_EQ(colours, std::vector<std::uint32_t>(c.Colours.begin(), c.Colours.end())) << c.Kind;
    ASSERT_EQ(s.canvas.PrintWidths.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
      EXPECT_EQ(s.canvas.PrintWidths[i], (std::array<float, 3>{c.Widths[i], c.Widths[i], c.Widths[i]}))
          << c.Kind << " aspect " << i;
    const auto texts = s.canvas.Of(TCall::kText);
    ASSERT_EQ(texts.size(), 2u);
    const TCall& lot = texts[0];
    const TCall& point = texts[1];
    const TScaleAnchors lotAnchors = c.ContourFactors ? TScaleAnchors{9, 10, 11, 12} : TScaleAnchors{1, 2, 3, 4};
    const TScaleAnchors pointAnchors =
        c.ContourFactors ? TScaleAnchors{13, 14, 15, 16} : TScaleAnchors{5, 6, 7, 8};
    EXPECT_EQ(lot.Anchors, lotAnchors);
    EXPECT_EQ(point.Anchors, pointAnchors);
    EXPECT_EQ(lot.Size, 3.25);
    EXPECT_EQ(point.Size, 1.75);
    EXPECT_TRUE(lot.Italic());
    EXPECT_FALSE(lot.Underlined());
    EXPECT_EQ((lot.Flags & dfTextPen) != 0, c.Auto[0]) << c.Kind;
    EXPECT_EQ((point.Flags & dfTextPen) != 0, c.Auto[1]) << c.Kind;
    for (const TCall& t : texts) {
      EXPECT_EQ(t.Options, 1u << doUpright) << c.Kind;
      EXPECT_EQ(t.PenWidth, 1);
      EXPECT_EQ(t.PenMode, pmCopy) << "numbers in their own colours, not black";
      EXPECT_EQ(t.PenStyle, psSolid);
    }
  }
}

// --- Texts and answers for the editing tools ----------------------------------------------

TEST(LotsDraw, DisplayModesThroughTheGroup) {
  Scene contours(kLotsMain, {{"Kody_U.ini", Utf8ToCp1250("[Ustawienia]\r\nZastąp /=\"+\"\r\n")}});
  Scene main;
  for (Scene* s : {&contours, &main}) {
    s->G().SetLotCutPrefix("3.4-");
    s->G().SetPointCutPrefix("5.6-");
  }
  const struct {
    Scene* S;
    int Mode;
    const char* Lot;
    const char* LotShown;
    const char* Point;
    const char* PointShown;
  } cases[] = {
      {&main, kShowWhole, "3.4-12/5/a", "3.4-12/5/a", "5.6-101", "5.6-101"},
      {&main, kShowProper, "3.4-12/5/a", "12/5/a", "5.6-101", "101"},
      {&main, kShowCut, "3.4-12/5/a", "12/5/a", "5.6-101", "101"},
      {&main, kShowCut, "7.4-12/5", "7.4-12/5", "7.6-101", "7.6-101"},
      {&main, kShowDesignation, "12/5/a", "5/a", "5.6-101", "?"},
      {&contours, kShowWhole, "3.4-12/5/a", "3.4-12/5+a", "5.6-101", "5.6-101"},
      {&contours, kShowDesignation, "12/R/II", "R+II", "5.6-101", "?"},
      {&main, 9, "12", "?", "101", "?"},
  };
  for (const auto& c : cases) {
    c.S->G().SetLotNumberForm(c.Mode);
    c.S->G().SetPointNumberForm(c.Mode);
    std::string lot = "?";
    std::string point = "?";
    LotDisplayName(c.S->G(), c.Lot, lot);
    PointDisplayName(c.S->G(), c.Point, point);
    EXPECT_EQ(lot, c.LotShown) << c.Lot << " mode " << c.Mode;
    EXPECT_EQ(point, c.PointShown) << c.Point << " mode " << c.Mode;
  }
}

TEST(LotsDraw, AModeOutsideTheTableDrawsNoStaleText) {
  Scene s;
  s.G().SetShown(kSubLotNumbers, true);
  s.G().SetShown(kSubPointNumbers, true);
  s.Lot("1", 1, 1);
  s.Lot("2", 1, 1);
  s.Point("3", 1, 1);
  s.G().SetLotNumberForm(9);
  s.G().SetPointNumberForm(9);
  DrawLotNumbers(s.G(), s.canvas);
  DrawPointNumbers(s.G(), s.canvas);
  EXPECT_TRUE(s.canvas.Texts().empty());
}

TEST(LotsDraw, UnderlineItalicAndCircleRadiusForTheEditingTools) {
  // Classes: 5 -> 1, 6 -> 2, 7 -> 3, 8 -> 4 (measurement), 9 -> 0, 10 -> 7.
  const std::map<std::uint8_t, std::uint8_t> classes{{6, 2}, {7, 3}, {8, 4}, {9, 0}, {10, 7}};
  const struct {
    bool Table;
    bool UnderlineControl;
    std::uint8_t Feature;
    std::int8_t Justification;
    bool Stabilised;
    bool Underline;
    bool Italic;  // the control numbers' slant (on) or the point numbers' (off)
    double Radius;
  } cases[] = {
      {true, true, kControlFeature, 7, false, true, true, 3.5},
      {true, true, 6, 7, true, true, true, 2.5},
      {true, true, 7, 7, false, true, true, 1.5},
      {true, true, 8, 7, false, true, true, 0.8},
      {true, false, 8, 7, false, false, true, 0.8},
      {true, true, 9, 7, true, false, false, 0.4},
      {true, true, 9, -7, false, true, false, 0},
      {true, true, 10, 7, false, false, false, 0},
      // A feature code beyond the table is no control point.
      {true, true, 200, 7, true, false, false, 0.4},
      {false, true, kControlFeature, 7, true, false, false, 0.4},
      {false, true, kControlFeature, -1, false, true, false, 0},
  };
  for (const auto& c : cases) {
    Scene s;
    if (c.Table) s.ControlTable(nullptr, classes);
    s.S().UnderlineControlNames = c.UnderlineControl;
    s.G().SetItalic(kItalicPointNumbers, false);
    s.G().SetItalic(kItalicControlNumbers, true);
    const std::string at = "feature " + std::to_string(c.Feature) + " table " + std::to_string(c.Table);
    EXPECT_EQ(UnderlineNumber(s.G(), c.Feature, c.Justification), c.Underline) << at;
    EXPECT_EQ(PointNumberItalic(s.G(), c.Feature), c.Italic) << at;
    EXPECT_NEAR(PointCircleRadius(s.G(), c.Feature, c.Stabilised), c.Radius, 1e-6) << at;
  }
  // The stabilised radius follows the view's scale.
  Scene s;
  s.lots.View.Denominator = 500;
  EXPECT_FLOAT_EQ(static_cast<float>(PointCircleRadius(s.G(), 0, true)), 0.5f);
  s.lots.View.Denominator = 5000;
  EXPECT_FLOAT_EQ(static_cast<float>(PointCircleRadius(s.G(), 0, true)), 0.3f);
}

// --- Pixels ---------------------------------------------------------------------------------

// A screen canvas over the world (0, 0) - (20, 20) on 200 x 200 pixels
// (10 pixels a unit) at 1:1000, with the square stroke font.
struct PixelScene {
  PixelScene() {
    PutSquareFont(fonts);
    s.dims.SetWorldRect(TRealRect{0, 0, 20, 20});
    s.dims.SetDeviceSize(200, 200);
    s.cfg->Kroj = 1;
  }
  ~PixelScene() { FontManager().SetFolder(""); }

  // The number of pixels of Colour within R pixels of the device point of P.
  int Around(const TBitmap& B, const TRealPoint& P, int R, std::uint32_t Colour) const {
    const TPoint d = s.dims.WorldToDevicePt(P);
    int n = 0;
    for (int y = d.Y - R; y <= d.Y + R; ++y)
      for (int x = d.X - R; x <= d.X + R; ++x) n += B.Pixel(x, y) == Colour;
    return n;
  }
  // Whether the circle of radius R pixels about P has Colour at its four
  // extreme points (give or take a pixel).
  bool Ring(const TBitmap& B, const TRealPoint& P, int R, std::uint32_t Colour) const {
    const TPoint d = s.dims.WorldToDevicePt(P);
    const TPoint at[] = {{d.X + R, d.Y}, {d.X - R, d.Y}, {d.X, d.Y + R}, {d.X, d.Y - R}};
    for (const TPoint& a : at) {
      bool hit = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) hit = hit || B.Pixel(a.X + dx, a.Y + dy) == Colour;
      if (!hit) return false;
    }
    return true;
  }

  ScratchFolder fonts;
  Scene s;
  TBitmap bitmap{200, 200};
  TDefRealCanvas canvas{&bitmap.Canvas(), s.konf, &s.dims};
};

TEST(LotsDraw, PixelsOfSquaresCirclesAndControlCircles) {
  PixelScene px;
  Scene& s = px.s;
  s.ControlTable(nullptr, {{6, 2}});
  s.S().PointSize = 2;
  s.S().EditedPointSize = 4;
  s.S().StabilisedRadii = {0.6f, 0.8f, 0.4f, 0.3f};
  s.S().ControlRadius2 = 0.5;
  s.Point("plain", 3, 3, 0, 0, 0, 7, kEntryA);
  s.Point("edited", 10, 3, 1);
  s.Point("stabilised", 3, 10, 0, 1, 0, 7, kEntryB);
  s.Point("control", 12, 12, 0, 1, 6, 7, kEntryB);
  DrawPoints(s.G(), px.canvas);
  px.canvas.FlushLines();
  const TBitmap& b = px.bitmap;
  // A hollow square of half side 2 pixels (plain) and 4 (edited).
  EXPECT_GT(px.Around(b, {3, 3}, 2, kColourA), 8);
  EXPECT_EQ(px.Around(b, {3, 3}, 1, kColourA), 0);
  EXPECT_GT(px.Around(b, {10, 3}, 4, 0x06), 16);
  EXPECT_EQ(px.Around(b, {10, 3}, 3, 0x06), 0);
  // A circle of 0.8 units (8 pixels) for the stabilised point at 1:1000,
  // of the class radius 0.5 (5 pixels) for the control point.
  EXPECT_TRUE(px.Ring(b, {3, 10}, 8, kColourB));
  EXPECT_EQ(px.Around(b, {3, 10}, 4, kColourB), 0);
  EXPECT_TRUE(px.Ring(b, {12, 12}, 5, kColourB));
  EXPECT_FALSE(px.Ring(b, {12, 12}, 8, kColourB));

  // Stabilised points hidden: the control point is a stabilised one too.
  s.G().SetShown(kSubStabilised, false);
  TBitmap second{200, 200};
  TDefRealCanvas canvas{&second.Canvas(), s.konf, &s.dims};
  DrawPoints(s.G(), canvas);
  canvas.FlushLines();
  EXPECT_GT(px.Around(second, {3, 3}, 2, kColourA), 8);
  EXPECT_EQ(px.Around(second, {3, 10}, 9, kColourB), 0);
  EXPECT_EQ(px.Around(second, {12, 12}, 9, kColourB), 0);
}

TEST(LotsDraw, PixelsOfNumbersInTheirColours) {
  PixelScene px;
  Scene& s = px.s;
  s.G().SetShown(kSubLotNumbers, true);
  s.G().SetShown(kSubPointNumbers, true);
  s.S().ParcelNumberHeight = 2;
  s.S().PointNumberHeight = 2;
  s.S().ParcelNumberFactors = {1, 1, 1, 1};
  s.S().PointNumberFactors = {1, 1, 1, 1};
  s.Lot("12", 4, 4, 1);  // edited: 0x09
  s.Point("7", 14, 14, 0, 0, 0, 7, kEntryB);
  // What a black pen mode left behind would turn every number black.
  px.canvas.Pen->SetMode(pmBlack);
  DrawLotNumbers(s.G(), px.canvas);
  DrawPointNumbers(s.G(), px.canvas);
  px.canvas.FlushLines();
  const TBitmap& b = px.bitmap;
  EXPECT_GT(px.Around(b, {5, 6}, 40, 0x09), 20);
  EXPECT_GT(px.Around(b, {15, 16}, 40, kColourB), 10);
  EXPECT_EQ(px.Around(b, {10, 10}, 100, clBlack), 0);
}

// --- Printing ------------------------------------------------------------------------------

// The print run's view that notes where chosen world points fall on the
// device when the layers are printed.
class TWatchingPrintView : public printtest::TTestPrintView {
 public:
  void BeforeLayersPrint(TCanvas*, TDefRealCanvas& PrintCanvas) override {
    Device.clear();
    for (const TRealPoint& p : Watch) Device.push_back(PrintCanvas.Dims()->WorldToDevicePt(p));
  }
  std::vector<TRealPoint> Watch;
  std::vector<TPoint> Device;
};

class LotsDrawPrint : public printtest::PrintRunFixture {
 protected:
  void SetUp() override {
    PrintRunFixture::SetUp();
    watching = new TWatchingPrintView;
    view.reset(watching);
    konf.GetGroup(std::make_unique<TCanvasCfg>())->Skala = 1000;
  }
  TWatchingPrintView* watching = nullptr;
};

TEST_F(LotsDrawPrint, TheGroupPrintsToPdfWithGapsAtStabilisedPoints) {
  // At 254 dots per inch and 1:1000 a metre is 10 pixels: the stabilised
  // points get circles of 0.4 m (4 pixels), the connections between them
  // stop 0.4 m short of both; a contours group's connection runs through.
  Scene main;
  Scene contours(kLotsContours);
  for (Scene* s : {&main, &contours}) {
    s->S().PrintConnectionWidth = 0.2f;
    s->S().PrintContourConnectionWidth = 0.2f;
    s->S().PrintPointWidth = 0.2f;
    s->S().PrintContourPointWidth = 0.2f;
  }
  // Upright connections (world X is up on the device).
  const std::int32_t a = main.Point("a", 20, 30, 0, 1);
  const std::int32_t b = main.Point("b", 80, 30, 0, 1);
  main.Connection(a, b, 1);
  const std::int32_t c = contours.Point("c", 20, 60, 0, 1);
  const std::int32_t d = contours.Point("d", 80, 60, 0, 1);
  contours.Connection(c, d, 1);
  view->Root()->AddChild(std::move(main.lots.Group));
  view->Root()->AddChild(std::move(contours.lots.Group));
  watching->Watch = {{20, 30}, {80, 30}, {20, 60}, {80, 60}};
  MakePrinter("dzialki.pdf", 1000.0, 254);
  PrintWindow(*view, *canvas, choices);

  ASSERT_EQ(pdftest::Pages(File("dzialki.pdf")), 1);
  const pdftest::TGreyPage page = pdftest::Render(File("dzialki.pdf"), 1, 254, File("strona"));
  ASSERT_EQ(watching->Device.size(), 4u);
  // Dark within a pixel of (X, Y).
  auto inked = [&](int X, int Y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (page.Dark(X + dx, Y + dy)) return true;
    return false;
  };
  for (std::size_t i = 0; i < 4; ++i) {
    const TPoint p = watching->Device[i];
    const int inwards = i % 2 == 0 ? 1 : -1;  // towards the other end
    SCOPED_TRACE(::testing::Message() << "end " << i << " at " << p.X << ", " << p.Y);
    // The circle drawn about the point, left and right of it.
    EXPECT_TRUE(inked(p.X - 4, p.Y) && inked(p.X + 4, p.Y));
    // Inside the circle, on the connection's own column: nothing in the
    // main group, the connection in the contours group.
    const bool gap = i < 2;
    EXPECT_EQ(page.Dark(p.X, p.Y - 2 * inwards), !gap);
    EXPECT_EQ(page.Dark(p.X, p.Y - inwards), !gap);
    // Further along, the connection in both.
    EXPECT_TRUE(inked(p.X, p.Y - 20 * inwards));
  }
}

}  // namespace lotsdraw_test
