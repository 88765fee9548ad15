// The sublayers of a parcels group: the pass each one draws, the nearest,
// area and matching searches (which node a hit names, its object, distance
// and type mask), visibility with the contours group's pairs, the shared
// colour slots, the setters and the restore of defaults, the images and
// sort names of the sublayers and of the groups of extra and contour
// bases, and the layer panel's pages they fill (offscreen).
#include "cadastre/group/sublayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <random>
#include <shared_mutex>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "cadastre/group/lots_fixture.h"
#include "cadastre/group/lotsdb.h"
#include "cadbase/files/basetexts.h"
#include "cadbase/services/lotmodel.h"
#include "common/layer_view.h"
#include "common/scratch_folder.h"
#include "common/square_font.h"
#include "controls/linepreview.h"
#include "drawing/canvascfg.h"
#include "drawing/strokefont.h"
#include "layers/tree/searches.h"
#include "layers/tree/sublayer.h"
#include "layers/tree/treehost.h"
#include "objects/kinds/point.h"
#include "objects/kinds/styledlines.h"
#include "objects/kinds/symbol.h"
#include "objects/kinds/texts.h"
#include "objects/libraries/linestylelib.h"
#include "objects/libraries/styledcanvas.h"
#include "objects/libraries/symbollib.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/paint/gdiimage.h"
#include "shell/panel/layerpanel.h"

// Named: the tests are built in unity batches with the folder's other files.
namespace lot_sublayer_tests {

using namespace platform;

constexpr std::uint32_t kBit30 = 0x40000000;
// A control-network feature of class 1 (no symbol unless a test gives one).
constexpr std::uint8_t kControlFeature = 5;

// A canvas that records where symbols and texts are drawn and how many
// styled lines, drawing nothing.
class TPassCanvas : public TDefRealCanvas {
 public:
  using TDefRealCanvas::TDefRealCanvas;
  std::vector<TRealPoint> Symbols;
  std::vector<std::string> Texts;
  int Lines = 0;
  void DrawSymbol(TObject*, const TRealPoint& P, double) override { Symbols.push_back(P); }
  void VectorTextOut(std::string_view Text, std::uint8_t, const TRealPoint&, float, const TRealPoint&) override {
    Texts.emplace_back(Text);
  }
  void StyledLine(double, double, double, double, const TLine*) override { ++Lines; }
  void Clear() {
    Symbols.clear();
    Texts.clear();
    Lines = 0;
  }
};

// A search that takes every object, or only those Take answers true for,
// and records the object indexes it was offered.
class TProbeSearch : public TDoSearch {
 public:
  using TDoSearch::TDoSearch;
  std::function<bool(TEGraphObj&)> Take;
  std::vector<std::uint32_t> Offered;
  bool Accept(TEGraphObj* Obj) override {
    Offered.push_back(Obj->GetIndex());
    return !Take || Take(*Obj);
  }
};

// The fixture's group with empty lists that the test fills itself, a
// square stroke font for the number labels, and a recording canvas over the
// world (0, 0) - (100, 100).
struct SubScene {
  explicit SubScene(std::int32_t Kind = kLotsMain) : lots(Kind), group(lots.Group.get()) {
    PutSquareFont(fonts);
    dims.SetWorldRect(TRealRect{0, 0, 100, 100});
    dims.SetDeviceSize(200, 200);
    konf.GetGroup(std::make_unique<TCanvasCfg>())->Skala = 1000;
    std::unique_lock lock(G().Lock());
    G().LoadedPoints()->Clear();
    G().LoadedLots()->Clear();
    G().LoadedConnections()->Clear();
  }
  ~SubScene() { FontManager().SetFolder(""); }

  // The group, also once a test gave it to a view's tree.
  TLotsDB& G() { return *group; }
  TConfig& S() { return lots.Config; }

  // The group's sublayer of that kind (null when the group has none).
  TLotSubLayer* Sub(int Kind) {
    for (int i = 0; i < G().GetCount(); ++i) {
      auto* sub = dynamic_cast<TLotSubLayer*>(G().GetItem(i));
      if (sub != nullptr && sub->Kind() == Kind) return sub;
    }
    return nullptr;
  }
  // Shows exactly the kinds listed.
  void ShowOnly(std::initializer_list<int> Kinds) {
    for (int k = 0; k < 6; ++k) G().SetShown(k, false);
    for (int k : Kinds) G().SetShown(k, true);
  }

  // A point with its number 2 above it (justification 7); its index.
  std::int32_t Point(const std::string& Number, double X, double Y, std::uint8_t Stabilised = 0,
                     std::uint8_t Feature = 0, std::int8_t Justification = 7) {
    TPointRecord r;
    r.Number = Number;
    r.X = X;
    r.Y = Y;
    r.NumberX = X + 2;
    r.NumberY = Y;
    r.Justification = Justification;
    r.Stabilised = Stabilised;
    r.Feature = Feature;
    std::unique_lock lock(G().Lock());
    return G().LoadedPoints()->Add(std::make_unique<TMPointG>(r, 0, G().SlotEntry(kSlotPoints),
                                                              G().SlotEntry(kSlotPointNumbers)));
  }
  // A parcel whose number lies at (X, Y) and whose parcel point 5 below.
  void Lot(const std::string& Number, double X, double Y, std::uint8_t State = 0, std::int8_t Justification = 7) {
    std::unique_lock lock(G().Lock());
    G().LoadedLots()->Add(std::make_unique<TMLot>(Number, State, X - 5, Y, X, Y, Justification,
                                                  G().SlotEntry(kSlotLotNumbers)));
  }
  void Connection(std::int32_t A, std::int32_t B, std::uint8_t State, std::uint8_t Users = 1,
                  std::uint8_t Colour = 0) {
    auto c = std::make_unique<TMConnection>(A, B, 0, Colour);
    c->SetState(State);
    c->SetUsers(Users);
    std::unique_lock lock(G().Lock());
    G().LoadedConnections()->Add(std::move(c));
  }
  // Feature kControlFeature of class 1 drawn with Symbol (null: none).
  void ControlTable(TSymbol* Symbol) {
    auto table = std::make_unique<TControlClasses>();
    (*table)[kControlFeature] = TControlClass{1, Symbol};
    G().Base().ControlClasses = std::move(table);
  }

  ScratchFolder fonts;
  TLotsScene lots;
  TLotsDB* group;
  TWindowDim dims;
  TKonfiguracja konf;
  TBitmap bitmap{200, 200};
  TPassCanvas canvas{&bitmap.Canvas(), konf, &dims};
};

// The program's line-style library (the built-in styles, no style file and
// its box kept quiet) for one test, released afterwards: it holds on to the
// settings it was made under.
struct LineLibrary {
  LineLibrary() { SetLibraryErrorBox([](const std::string&) {}); }
  ~LineLibrary() {
    ReleaseLineManager();
    SetLibraryErrorBox(nullptr);
  }
  const TLine* Style(std::uint16_t Number) const { return LineManager().GetLine(Number); }
};

// A nearest search (Search, or SearchPoint) of one sublayer at P; the hit
// is the test's to clear.
struct Found {
  THitScope scope;
  TLotSubLayer* Node = nullptr;  // the parcel sublayer the hit names
  TSearchHit& Hit() { return scope.Hit; }
};

void Nearest(TLotSubLayer& Sub, const TRealPoint& P, double Tol, Found& F, bool PointOnly = false) {
  TDoSearch s(P, TRealPoint{Tol, Tol});
  if (PointOnly)
    Sub.SearchPoint(s, F.Hit());
  else
    Sub.Search(s, F.Hit());
  F.Node = TLotSubLayer::OfHitSublayer(F.Hit().Sublayer);
}

// --- An empty group --------------------------------------------------------------

TEST(LotSubLayer, SearchesOfAnEmptyGroupFindNothing) {
  TLotsScene lots;  // nothing loaded
  TLotsDB& g = *lots.Group;
  for (int k = 0; k < 6; ++k) g.SetShown(k, true);
  ASSERT_EQ(g.GetCount(), 6);
  for (int i = 0; i < g.GetCount(); ++i) {
    auto& sub = dynamic_cast<TLotSubLayer&>(*g.GetItem(i));
    SCOPED_TRACE(sub.Name);
    TDoSearch s(TRealPoint{0, 0}, TRealPoint{100, 100});
    THitScope a, b, c, d;
    sub.Search(s, a.Hit);
    sub.SearchPoint(s, b.Hit);
    sub.SearchField(s, c.Hit);
    sub.SearchMatching(s, d.Hit);
    for (const TSearchHit* h : {&a.Hit, &b.Hit, &c.Hit, &d.Hit}) {
      EXPECT_EQ(h->Sublayer, nullptr);
      EXPECT_EQ(h->Object, nullptr);
    }
    EXPECT_EQ(sub.GetObszar(), (TRealRect{0, 0, 0, 0}));
    EXPECT_FALSE(sub.IsLoaded());
    EXPECT_EQ(sub.GetImageIndex(), 11);
    g.SetShown(sub.Kind(), false);
    EXPECT_EQ(sub.GetImageIndex(), 13);
  }
}

// --- Drawing ------------------------------------------------------------------------

TEST(LotSubLayer, EachSublayerDrawsThePassOfItsKind) {
  TSymbol symbol;
  SubScene s;
  s.ControlTable(&symbol);
  const std::int32_t plain = s.Point("11", 10, 10, 0, kControlFeature);
  const std::int32_t stab = s.Point("12", 20, 20, 1, kControlFeature);
  s.Connection(plain, stab, 1);
  s.Lot("7", 40, 40);
  // Shown kinds -> drawn by each sublayer kind: symbols (their X), texts,
  // lines.
  const struct {
    std::vector<int> Shown;
    int Kind;
    std::vector<double> Symbols;
    std::vector<std::string> Texts;
    int Lines;
  } cases[] = {
      {{kSubStabilised}, kSubStabilised, {20}, {}, 0},
      {{kSubStabilised}, kSubPoints, {20}, {}, 0},  // the pair's pass, by both flags
      {{kSubPoints}, kSubStabilised, {10}, {}, 0},
      {{kSubPoints, kSubStabilised}, kSubPoints, {10, 20}, {}, 0},
      {{kSubConnections, kSubLotNumbers, kSubPointNumbers}, kSubPoints, {}, {}, 0},
      {{kSubControlNumbers}, kSubPointNumbers, {}, {"11", "12"}, 0},  // both are control points
      {{kSubPointNumbers}, kSubControlNumbers, {}, {"11", "12"}, 0},
      {{kSubPoints, kSubStabilised, kSubLotNumbers}, kSubControlNumbers, {}, {}, 0},
      {{kSubConnections}, kSubConnections, {}, {}, 1},
      {{kSubPoints, kSubLotNumbers}, kSubConnections, {}, {}, 0},
      {{kSubLotNumbers}, kSubLotNumbers, {}, {"7"}, 0},
      {{kSubConnections, kSubPoints}, kSubLotNumbers, {}, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Kind);
    s.ShowOnly({});
    for (int k : c.Shown) s.G().SetShown(k, true);
    s.canvas.Clear();
    s.Sub(c.Kind)->Draw(s.canvas);
    std::vector<double> xs;
    for (const TRealPoint& p : s.canvas.Symbols) xs.push_back(p.X);
    EXPECT_EQ(xs, c.Symbols);
    EXPECT_EQ(s.canvas.Texts, c.Texts);
    EXPECT_EQ(s.canvas.Lines, c.Lines);
  }
  // In a walk both sublayers of a pair ask, and the pass runs once.
  s.ShowOnly({kSubPoints, kSubStabilised, kSubPointNumbers, kSubControlNumbers});
  s.canvas.Clear();
  s.G().SetFlag(kNodeWalking);
  s.G().BeginWalk();
  for (int k : {kSubPoints, kSubStabilised, kSubPointNumbers, kSubControlNumbers}) s.Sub(k)->Draw(s.canvas);
  s.G().EndWalk();
  s.G().ClearFlag(kNodeWalking);
  EXPECT_EQ(s.canvas.Symbols.size(), 2u);
  EXPECT_EQ(s.canvas.Texts.size(), 2u);
}

// --- The nearest search -------------------------------------------------------------

TEST(LotSubLayer, StabilisedPointsAlonePickedAndNamed) {
  SubScene s;
  s.Point("11", 10, 10);
  s.Point("12", 20, 20, 1);
  s.ShowOnly({kSubStabilised});
  {
    Found f;
    Nearest(*s.Sub(kSubStabilised), TRealPoint{20.5, 20}, 1, f);
    ASSERT_EQ(f.Node, s.Sub(kSubStabilised));
    EXPECT_EQ(f.Hit().Sublayer, s.Sub(kSubStabilised)->HitSublayer());
    EXPECT_EQ(f.Hit().Sublayer->Name, "Punkty stabilizowane");
    EXPECT_DOUBLE_EQ(f.Hit().Distance, 0.5);
    EXPECT_EQ(f.Hit().TypeMask, 512u | kBit30);
    auto* p = dynamic_cast<TPunkt*>(f.Hit().Object);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Position.X, 20);
    EXPECT_EQ(p->Position.Y, 20);
  }
  for (int k : {kSubStabilised, kSubPoints}) {
    Found f;
    Nearest(*s.Sub(k), TRealPoint{10, 10}, 1, f);
    EXPECT_EQ(f.Hit().Sublayer, nullptr) << "a hidden plain point picked through kind " << k;
  }
  // With points shown, the points sublayer covers every point and names the
  // stabilised ones by their own sublayer; the stabilised sublayer is not
  // searched then.
  s.ShowOnly({kSubPoints, kSubStabilised});
  {
    Found f;
    Nearest(*s.Sub(kSubPoints), TRealPoint{20, 20.25}, 1, f, true);
    EXPECT_EQ(f.Node, s.Sub(kSubStabilised));
    EXPECT_EQ(f.Hit().TypeMask, 256u | kBit30);
    Found g;
    Nearest(*s.Sub(kSubPoints), TRealPoint{10, 10}, 1, g);
    EXPECT_EQ(g.Node, s.Sub(kSubPoints));
    Found h;
    Nearest(*s.Sub(kSubStabilised), TRealPoint{20, 20}, 1, h);
    EXPECT_EQ(h.Hit().Sublayer, nullptr);
  }
  // The tolerance rectangle's border is in; beyond it nothing.
  {
    Found in, out;
    Nearest(*s.Sub(kSubPoints), TRealPoint{11, 11}, 1, in);
    EXPECT_NE(in.Hit().Sublayer, nullptr);
    Nearest(*s.Sub(kSubPoints), TRealPoint{11.001, 10}, 1, out);
    EXPECT_EQ(out.Hit().Sublayer, nullptr);
  }
}

TEST(LotSubLayer, APointOfAClassWithASymbolIsPickedAsTheSymbol) {
  // The symbol objects name their symbol through the program's library.
  struct SymbolLibrary {
    SymbolLibrary() { SetLibraryErrorBox([](const std::string&) {}); }
    ~SymbolLibrary() {
      ReleaseSymbolManager();
      SetLibraryErrorBox(nullptr);
    }
  } library;
  TSymbol symbol;
  SubScene s;
  s.ControlTable(&symbol);
  s.Point("11", 10, 10, 0, kControlFeature);
  s.Point("12", 30, 30, 0, kControlFeature + 1);
  Found a, b;
  Nearest(*s.Sub(kSubPoints), TRealPoint{10, 10}, 1, a);
  auto* sym = dynamic_cast<TGrSymbol*>(a.Hit().Object);
  ASSERT_NE(sym, nullptr);
  EXPECT_EQ(sym->Symbol, &symbol);
  Nearest(*s.Sub(kSubPoints), TRealPoint{30, 30}, 1, b);
  EXPECT_NE(dynamic_cast<TPunkt*>(b.Hit().Object), nullptr);
}

TEST(LotSubLayer, ControlNumbersPickedAloneAndNamedByTheirSublayer) {
  SubScene s;
  s.ControlTable(nullptr);
  s.Point("11", 10, 10, 0, kControlFeature);  // number at (12, 10)
  s.Point("22", 40, 40);                      // number at (42, 40)
  const TRealPoint control{12, 10};
  const TRealPoint plain{42, 40};

  s.ShowOnly({kSubControlNumbers});
  {
    Found f;
    Nearest(*s.Sub(kSubControlNumbers), control, 2, f);
    ASSERT_EQ(f.Node, s.Sub(kSubControlNumbers));
    EXPECT_EQ(f.Hit().TypeMask, 2048u | kBit30);
    auto* t = dynamic_cast<TWysNapis*>(f.Hit().Object);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Text, "11");
    EXPECT_TRUE(t->IsUnderline()) << "control numbers are underlined by the settings";
    EXPECT_FLOAT_EQ(t->Height, 2);
    for (int k : {kSubControlNumbers, kSubPointNumbers}) {
      Found g;
      Nearest(*s.Sub(k), plain, 2, g);
      EXPECT_EQ(g.Hit().Sublayer, nullptr) << "a hidden point number picked through kind " << k;
    }
  }
  s.ShowOnly({kSubPointNumbers});
  {
    Found f, g, h;
    Nearest(*s.Sub(kSubPointNumbers), control, 2, f, true);
    EXPECT_EQ(f.Node, s.Sub(kSubControlNumbers));
    EXPECT_EQ(f.Hit().TypeMask, 1024u | kBit30);
    Nearest(*s.Sub(kSubPointNumbers), plain, 2, g);
    ASSERT_EQ(g.Node, s.Sub(kSubPointNumbers));
    EXPECT_FALSE(dynamic_cast<TWysNapis*>(g.Hit().Object)->IsUnderline());
    // Point numbers shown: the control-number sublayer is not searched.
    s.G().SetShown(kSubControlNumbers, true);
    Nearest(*s.Sub(kSubControlNumbers), control, 2, h);
    EXPECT_EQ(h.Hit().Sublayer, nullptr);
  }
}

TEST(LotSubLayer, ANumberWithALeaderIsPickedAsATextWithItsReferencePoint) {
  SubScene s;
  s.Point("11", 10, 10, 0, 0, -7);
  s.Lot("77", 50, 50, 0, -7);
  s.ShowOnly({kSubPointNumbers, kSubLotNumbers});
  Found f, g;
  Nearest(*s.Sub(kSubPointNumbers), TRealPoint{12, 10}, 2, f);
  auto* t = dynamic_cast<TWysKatOdnNapis*>(f.Hit().Object);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetJustyfikacja(), 7);
  EXPECT_TRUE(t->IsUnderline());
  EXPECT_NEAR(t->GetRefPoint().X, 10, 1e-6);
  EXPECT_NEAR(t->GetRefPoint().Y, 10, 1e-6);
  Nearest(*s.Sub(kSubLotNumbers), TRealPoint{50, 50}, 2, g);
  auto* u = dynamic_cast<TWysKatOdnNapis*>(g.Hit().Object);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->Text, "77");
  EXPECT_NEAR(u->GetRefPoint().X, 45, 1e-6);
  EXPECT_EQ(g.Hit().TypeMask, 8192u | kBit30);
  // A long leader is picked far from its label too.
  {
    std::unique_lock lock(s.G().Lock());
    s.G().LoadedLots()->Clear();
    s.G().LoadedLots()->Add(std::make_unique<TMLot>("8", 0, 90, 10, 90, 95, std::int8_t{-7}, 0));
  }
  Found h;
  Nearest(*s.Sub(kSubLotNumbers), TRealPoint{90, 20}, 3, h);
  auto* w = dynamic_cast<TWysKatOdnNapis*>(h.Hit().Object);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Text, "8");
}

TEST(LotSubLayer, ParcelNumbersOfStatesZeroAndOneOnly) {
  SubScene s;
  s.ShowOnly({kSubLotNumbers});
  const std::uint8_t states[] = {0, 1, 2, 3, 4};
  for (std::uint8_t st : states) s.Lot(std::to_string(10 + st), 20.0 * st + 5, 50, st);
  for (std::uint8_t st : states) {
    Found f;
    Nearest(*s.Sub(kSubLotNumbers), TRealPoint{20.0 * st + 5, 50}, 2, f);
    EXPECT_EQ(f.Hit().Sublayer != nullptr, st <= 1) << "state " << int(st);
  }
}

TEST(LotSubLayer, AdjacencyAnalysisHidesParcelNumbersAndSharedConnections) {
  SubScene s;
  s.ShowOnly({kSubLotNumbers, kSubConnections});
  s.Lot("77", 50, 50);
  const std::int32_t a = s.Point("1", 0, 0);
  const std::int32_t b = s.Point("2", 0, 10);
  const std::int32_t c = s.Point("3", 2, 0);
  const std::int32_t d = s.Point("4", 2, 10);
  s.Connection(a, b, 1, 2);  // along X = 0, used by two loaded parcels
  s.Connection(c, d, 1, 1);  // along X = 2, an outer one
  const TRealPoint near{0.5, 5};
  for (const bool analysis : {false, true}) {
    SCOPED_TRACE(analysis);
    s.G().SetAnalysis(analysis);
    Found n, l;
    Nearest(*s.Sub(kSubLotNumbers), TRealPoint{50, 50}, 2, n);
    EXPECT_EQ(n.Hit().Sublayer != nullptr, !analysis);
    Nearest(*s.Sub(kSubConnections), near, 3, l);
    auto* line = dynamic_cast<TLiniaSpecjalna*>(l.Hit().Object);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->P1.X, analysis ? 2 : 0);
    EXPECT_DOUBLE_EQ(l.Hit().Distance, analysis ? 1.5 : 0.5);
    EXPECT_EQ(l.Hit().TypeMask, 4096u | kBit30);
  }
}

TEST(LotSubLayer, ConnectionsNearestByTheirLineOnlyInSearch) {
  SubScene s;
  s.ShowOnly({kSubConnections});
  s.S().LineScale = 2.5;
  LineLibrary lines;
  const TLine* style = lines.Style(3);
  s.G().SetLineStyle(style, style != nullptr ? style->Name : "");
  // Equal Y: the distance is |y - y1|, also beyond the segment's ends in X.
  const std::int32_t a = s.Point("1", 0, 4);
  const std::int32_t b = s.Point("2", 10, 4);
  s.Connection(a, b, 4);
  const struct {
    TRealPoint At;
    double Distance;
  } cases[] = {{{5, 5}, 1}, {{5, 2.5}, 1.5}, {{10.5, 4.5}, 0.5}};
  for (const auto& c : cases) {
    Found f;
    Nearest(*s.Sub(kSubConnections), c.At, 2, f);
    ASSERT_NE(f.Hit().Object, nullptr);
    EXPECT_DOUBLE_EQ(f.Hit().Distance, c.Distance);
    auto* line = dynamic_cast<TLiniaSpecjalna*>(f.Hit().Object);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Style.LineDef, style);
    EXPECT_FLOAT_EQ(line->Style.Multiplier, 2.5f);
  }
  // An oblique connection: the distance to its infinite line.
  {
    std::unique_lock lock(s.G().Lock());
    s.G().LoadedConnections()->Clear();
  }
  const std::int32_t c = s.Point("3", 20, 20);
  const std::int32_t d = s.Point("4", 30, 30);
  s.Connection(c, d, 1);
  Found f;
  Nearest(*s.Sub(kSubConnections), TRealPoint{26, 24}, 3, f);
  EXPECT_NEAR(f.Hit().Distance, std::sqrt(2.0), 1e-12);
  // A segment that does not reach the tolerance rectangle is no candidate,
  // however near its line.
  Found g;
  Nearest(*s.Sub(kSubConnections), TRealPoint{41, 40}, 3, g);
  EXPECT_EQ(g.Hit().Sublayer, nullptr);
  // SearchPoint leaves the connections out.
  Found h;
  Nearest(*s.Sub(kSubConnections), TRealPoint{26, 24}, 3, h, true);
  EXPECT_EQ(h.Hit().Sublayer, nullptr);
}

TEST(LotSubLayer, ConnectionStatesOfTheSearchesAndTheirColours) {
  SubScene s;
  s.ShowOnly({kSubConnections});
  s.S().EditedConnectionColour = 0x000002;
  s.S().BoundaryConnectionColour = 0x000003;
  s.S().NewConnectionColour = 0x000004;
  s.G().Colours().SetColor(40, 0x0000A0);
  // One connection per state, each along its own Y and crossing X = 5.
  const struct {
    std::uint8_t State;
    bool Nearest;  // picked by the nearest search
    bool Ray;      // met by the area and matching searches
    std::int64_t Colour;  // of the area search's line; -1 the default
  } cases[] = {
      {0, false, false, -1}, {1, true, false, 0x0000A0}, {2, true, true, 0x02}, {3, true, true, 0x02},
      {4, true, true, 0x03}, {5, false, true, 0x03},     {6, false, false, -1}, {7, false, false, -1},
      {8, true, true, 0x04}, {9, false, false, -1},      {10, false, false, -1}, {11, false, true, -1},
      {15, false, true, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.State));
    {
      std::unique_lock lock(s.G().Lock());
      s.G().LoadedConnections()->Clear();
      s.G().LoadedPoints()->Clear();
    }
    const std::int32_t a = s.Point("1", 0, 10);
    const std::int32_t b = s.Point("2", 10, 10);
    s.Connection(a, b, c.State, 1, 40);
    Found f;
    Nearest(*s.Sub(kSubConnections), TRealPoint{5, 10.5}, 1, f);
    EXPECT_EQ(f.Hit().Sublayer != nullptr, c.Nearest);

    TDoSearch ray(TRealPoint{5, 0}, TRealPoint{1, 1});
    THitScope r;
    s.Sub(kSubConnections)->SearchField(ray, r.Hit);
    ASSERT_EQ(r.Hit.Sublayer != nullptr, c.Ray);
    TProbeSearch all(TRealPoint{5, 0}, TRealPoint{1, 1});
    THitScope m;
    s.Sub(kSubConnections)->SearchMatching(all, m.Hit);
    EXPECT_EQ(all.Offered.size(), c.Ray ? 1u : 0u);
    if (!c.Ray) continue;
    EXPECT_DOUBLE_EQ(r.Hit.Distance, 10);
    EXPECT_EQ(r.Hit.TypeMask, 4096u);
    const TEGraphObj& line = *r.Hit.Object;
    EXPECT_EQ(line.GetIndex(), 0u);
    if (c.Colour >= 0) {
      EXPECT_FALSE(line.HasDefaultColor());
      EXPECT_EQ(line.ColourWord & kColourRgb, static_cast<std::uint32_t>(c.Colour));
    } else {
      EXPECT_TRUE(line.HasDefaultColor());
    }
  }
}

TEST(LotSubLayer, TheRayMeetsTheFirstConnectionAboveTheShiftedPoint) {
  SubScene s;
  s.ShowOnly({kSubConnections});
  // The index of the connection met (-1: none) and the hit's distance.
  double distance = 0;
  auto ray = [&](const TRealPoint& P, double Start = 1.7e308) {
    TDoSearch search(P, TRealPoint{1, 1});
    search.Hit.Distance = Start;
    THitScope h;
    s.Sub(kSubConnections)->SearchField(search, h.Hit);
    distance = h.Hit.Distance;
    return h.Hit.Object != nullptr ? static_cast<std::int64_t>(h.Hit.Object->GetIndex()) : -1;
  };
  // Parallel to the ray, on it: never counted.
  s.Connection(s.Point("1", 5, 0), s.Point("2", 5, 10), 4);
  EXPECT_EQ(ray(TRealPoint{5 - 0.000123456, -5}), -1);
  // The ray starts 0.000123456 to the right: a connection ending on the
  // search point's X is not met, one starting there is.
  s.Connection(s.Point("3", 0, 2), s.Point("4", 5, 2), 4);
  s.Connection(s.Point("5", 5, 3), s.Point("6", 10, 3), 4);
  EXPECT_EQ(ray(TRealPoint{5, -7}), 2);
  EXPECT_DOUBLE_EQ(distance, 10);
  // Behind the start point: not met.
  EXPECT_EQ(ray(TRealPoint{5, 3.5}), -1);
  // The nearer crossing wins, of two equal ones the first; the search's
  // distance bounds what may be met.
  s.Connection(s.Point("7", 0, 1), s.Point("8", 10, 1), 4);
  s.Connection(s.Point("9", 0, 1), s.Point("10", 10, 1), 4);
  EXPECT_EQ(ray(TRealPoint{5, -7}), 3);
  EXPECT_EQ(distance, 8);
  EXPECT_EQ(ray(TRealPoint{5, -7}, 8), -1);
  EXPECT_EQ(ray(TRealPoint{5, -7}, 8.5), 3);
  // Only the connections sublayer, and only while shown.
  TDoSearch search(TRealPoint{5, -7}, TRealPoint{1, 1});
  THitScope other;
  s.G().SetShown(kSubPoints, true);
  s.Sub(kSubPoints)->SearchField(search, other.Hit);
  EXPECT_EQ(other.Hit.Sublayer, nullptr);
  s.G().SetShown(kSubConnections, false);
  EXPECT_EQ(ray(TRealPoint{5, -7}), -1);
}

TEST(LotSubLayer, MatchingOffersEveryBoundaryConnectionAndKeepsACopyOfTheLastTaken) {
  SubScene s;
  s.ShowOnly({kSubConnections});
  s.S().BoundaryConnectionColour = 0x000003;
  s.S().EditedConnectionColour = 0x000002;
  for (int i = 0; i < 4; ++i) {
    const std::int32_t a = s.Point("a", 0, 10.0 * i);
    const std::int32_t b = s.Point("b", 10, 10.0 * i);
    s.Connection(a, b, i == 1 ? 1 : (i == 2 ? 2 : 4));
  }
  TProbeSearch search(TRealPoint{0, 0}, TRealPoint{1, 1});
  std::vector<TEGraphObj*> offered;
  search.Take = [&](TEGraphObj& Obj) {
    offered.push_back(&Obj);
    return Obj.GetIndex() != 3;
  };
  THitScope h;
  s.Sub(kSubConnections)->SearchMatching(search, h.Hit);
  // State 1 is not offered; one work line for all.
  EXPECT_EQ(search.Offered, (std::vector<std::uint32_t>{0, 2, 3}));
  ASSERT_EQ(offered.size(), 3u);
  EXPECT_EQ(offered[0], offered[2]);
  ASSERT_NE(h.Hit.Object, nullptr);
  EXPECT_NE(h.Hit.Object, offered[0]);
  EXPECT_EQ(h.Hit.Object->GetIndex(), 2u);
  EXPECT_EQ(h.Hit.Object->ColourWord & kColourRgb, 0x000002u);
  EXPECT_EQ(dynamic_cast<TLiniaSpecjalna*>(h.Hit.Object)->P1.Y, 20);
  EXPECT_EQ(TLotSubLayer::OfHitSublayer(h.Hit.Sublayer), s.Sub(kSubConnections));
  EXPECT_EQ(h.Hit.TypeMask, 4096u);

  // A search that keeps the line it was offered (into a block, say) keeps
  // that connection's line: the next ones get a work line of their own.
  TProbeSearch keeping(TRealPoint{0, 0}, TRealPoint{1, 1});
  TEGraphObj* kept = nullptr;
  keeping.Take = [&](TEGraphObj& Obj) {
    if (kept == nullptr) {
      Obj.MarkInBlock();
      kept = &Obj;
    }
    return false;
  };
  THitScope k;
  s.Sub(kSubConnections)->SearchMatching(keeping, k.Hit);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->GetIndex(), 0u);
  EXPECT_EQ(dynamic_cast<TLiniaSpecjalna*>(kept)->P1.Y, 0);
  kept->IndexWord &= ~kIndexInBlock;
  FreeGraphObj(kept);
}

// --- Through the layer tree's searches -------------------------------------------

TEST(LotSubLayer, TypeMasksSortNamesAndTheTreeSearch) {
  SubScene s;
  const struct {
    int Kind;
    std::uint32_t Mask;
    const char* Sort;
    TPanelPage Page;
  } cases[] = {
      {kSubPoints, 256, "3", TPanelPage::Points},          {kSubStabilised, 512, "4", TPanelPage::Points},
      {kSubPointNumbers, 1024, "5", TPanelPage::Texts},    {kSubControlNumbers, 2048, "6", TPanelPage::Texts},
      {kSubConnections, 4096, "1", TPanelPage::Connections}, {kSubLotNumbers, 8192, "2", TPanelPage::Texts},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Kind);
    TLotSubLayer& sub = *s.Sub(c.Kind);
    EXPECT_EQ(sub.GetTypeMask(), c.Mask);
    EXPECT_EQ(sub.GetSortName(), c.Sort);
    for (int p = 0; p < static_cast<int>(TPanelPage::Count); ++p)
      EXPECT_EQ(PanelPageShown(static_cast<TPanelPage>(p), sub.GetTypeMaskEx()), static_cast<TPanelPage>(p) == c.Page);
    sub.NodeState.SetTicked(true);
    EXPECT_EQ(sub.GetTypeMaskEx(), c.Mask | kMaskTicked);
    sub.NodeState.SetTicked(false);
  }
  // The group keeps its children in sort-name order.
  std::vector<int> order;
  for (int i = 0; i < s.G().GetCount(); ++i) order.push_back(dynamic_cast<TLotSubLayer*>(s.G().GetItem(i))->Kind());
  EXPECT_EQ(order, (std::vector<int>{kSubConnections, kSubLotNumbers, kSubPoints, kSubStabilised, kSubPointNumbers,
                                     kSubControlNumbers}));

  // The tree's search of points and stabilised points finds the stabilised
  // point through the points sublayer, naming its own sublayer.
  s.Point("11", 10, 10);
  s.Point("12", 20, 20, 1);
  TSubSetSearch search(TRealPoint{20, 20.5}, TRealPoint{1, 1}, 0x300);
  TSearchHitGuard guard(search.Hit);
  search.Check(s.G());
  ASSERT_TRUE(search.Found());
  EXPECT_EQ(TLotSubLayer::OfHitSublayer(search.Hit.Sublayer), s.Sub(kSubStabilised));
  EXPECT_EQ(search.Hit.TypeMask, 256u | kBit30);
}

TEST(LotSubLayer, ContoursGroupNamesTheNodesItHas) {
  // A contours group has no stabilised-points or control-number sublayer:
  // their points and numbers are named by the points and point numbers.
  SubScene s(kLotsContours);
  ASSERT_EQ(s.G().GetCount(), 4);
  s.ControlTable(nullptr);
  s.Point("11", 10, 10, 1);
  s.Point("22", 40, 40, 0, kControlFeature);
  s.Sub(kSubPoints)->SetVisible(true);
  s.Sub(kSubPointNumbers)->SetVisible(true);
  Found f, g;
  Nearest(*s.Sub(kSubPoints), TRealPoint{10, 10}, 1, f);
  EXPECT_EQ(f.Node, s.Sub(kSubPoints));
  Nearest(*s.Sub(kSubPointNumbers), TRealPoint{42, 40}, 2, g);
  EXPECT_EQ(g.Node, s.Sub(kSubPointNumbers));
}

// --- Visibility ------------------------------------------------------------------------

TEST(LotSubLayer, HidingAContourGroupsPointsAndNumbersClearsTheirPairs) {
  struct Case {
    std::int32_t Kind;
    int Sub;
    int Pair;  // its flag follows in a contours group
    const char* Sync;
  };
  const Case cases[] = {
      {kLotsContours, kSubPoints, kSubStabilised, "SyncContourButtons0"},
      {kLotsContours, kSubPointNumbers, kSubControlNumbers, "SyncContourButtons2"},
      {kLotsMain, kSubPoints, kSubStabilised, "SyncLotDisplayButtons0"},
      {kLotsExtra, kSubPointNumbers, kSubControlNumbers, "SyncLotDisplayButtons2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Sync);
    SubScene s(c.Kind);
    s.ShowOnly({c.Sub, c.Pair});
    s.lots.View.Calls.clear();
    s.Sub(c.Sub)->SetVisible(false);
    EXPECT_FALSE(s.Sub(c.Sub)->IsVisible());
    EXPECT_EQ(s.G().Shown(c.Pair), c.Kind != kLotsContours);
    EXPECT_EQ(s.lots.View.Calls, std::vector<std::string>{c.Sync});
    s.Sub(c.Sub)->SetVisible(true);
    EXPECT_TRUE(s.G().Shown(c.Pair));
  }
}

TEST(LotSubLayer, TheOwnerHearsOfAChangedFlagOnly) {
  SubScene s;
  s.ShowOnly({kSubPoints});
  // Hiding the last shown kind: the owner recomputes and finds none.
  s.Sub(kSubPoints)->SetVisible(false);
  EXPECT_FALSE(s.G().HasFlag(kNodeVisible));
  // Hiding a hidden kind tells the owner nothing (it would recompute).
  s.G().SetFlag(kNodeVisible);
  s.Sub(kSubLotNumbers)->SetVisible(false);
  EXPECT_TRUE(s.G().HasFlag(kNodeVisible));
  // Showing one: the owner is visible again.
  s.G().ClearFlag(kNodeVisible);
  s.Sub(kSubConnections)->SetVisible(true);
  EXPECT_TRUE(s.G().HasFlag(kNodeVisible));
}

// --- Colours, setters, defaults ----------------------------------------------------------

TEST(LotSubLayer, PairsShareTheirColourSlot) {
  SubScene s;
  const struct {
    int Kind, Pair, Other;
  } cases[] = {{kSubPoints, kSubStabilised, kSubPointNumbers},
               {kSubStabilised, kSubPoints, kSubConnections},
               {kSubPointNumbers, kSubControlNumbers, kSubLotNumbers},
               {kSubControlNumbers, kSubPointNumbers, kSubPoints},
               {kSubConnections, kSubConnections, kSubLotNumbers},
               {kSubLotNumbers, kSubLotNumbers, kSubConnections}};
  std::uint32_t colour = 0x100000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Kind);
    colour += 0x10;
    const std::uint32_t other = s.Sub(c.Other)->GetColor();
    EXPECT_TRUE(s.Sub(c.Kind)->SetColor(colour));
    EXPECT_FALSE(s.Sub(c.Kind)->SetColor(colour));
    EXPECT_EQ(s.Sub(c.Kind)->GetColor(), colour);
    EXPECT_EQ(s.Sub(c.Pair)->GetColor(), colour);
    EXPECT_EQ(s.Sub(c.Other)->GetColor(), other);
  }
}

TEST(LotSubLayer, SettersChangeOnlyWhatTheirKindHas) {
  SubScene s;
  LineLibrary lines;
  const TLine* style = lines.Style(2);
  ASSERT_NE(style, nullptr);
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    TLotSubLayer& sub = *s.Sub(k);
    const int italic = k == kSubPointNumbers     ? kItalicPointNumbers
                       : k == kSubControlNumbers ? kItalicControlNumbers
                       : k == kSubLotNumbers     ? kItalicLotNumbers
                                                 : -1;
    const bool before[3] = {s.G().Italic(0), s.G().Italic(1), s.G().Italic(2)};
    EXPECT_EQ(sub.SetItalic(true), italic >= 0);
    EXPECT_FALSE(sub.SetItalic(true));
    for (int w = 0; w < 3; ++w) EXPECT_EQ(s.G().Italic(w), w == italic ? true : before[w]);
    const bool thick = s.G().Thick();
    EXPECT_EQ(sub.SetLotsThick(1.0), k == kSubConnections && !thick);
    EXPECT_EQ(s.G().Thick(), k == kSubConnections ? true : thick);
    const TLine* line = s.G().LineStyle();
    EXPECT_EQ(sub.SetLineType(style), k == kSubConnections && line != style);
    EXPECT_EQ(s.G().LineStyle(), k == kSubConnections ? style : line);
  }
  EXPECT_EQ(s.G().LineStyleName(), style->Name);
  EXPECT_TRUE(s.Sub(kSubConnections)->SetLotsThick(0));
  EXPECT_FALSE(s.G().Thick());
}

TEST(LotSubLayer, RestoreOriginalInAContoursGroup) {
  // Created with the contour defaults; the settings' points colour is the
  // one of "Kolor numerów punktów dla konturów klasyfikacyjnych".
  SubScene s(kLotsContours);
  TConfig& c = s.S();
  c.ContourPointColour = 0x0000AA;
  c.ContourPointNumberColour = 0x00BB00;
  c.ContourConnectionColour = 0xCC0000;
  c.ContourNumberColour = 0x0D0D0D;
  c.ItalicNumbers = true;
  LineLibrary lines;
  const TLine* line = lines.Style(4);
  ASSERT_NE(line, nullptr);
  c.ContourLine = TLineRef{line, line->Name};
  struct Case {
    int Kind;
    std::uint32_t Colour;
    int Slot;
  };
  const Case cases[] = {{kSubPoints, 0x0000AA, kSlotPoints},
                        {kSubPointNumbers, 0x00BB00, kSlotPointNumbers},
                        {kSubConnections, 0xCC0000, kSlotConnections},
                        {kSubLotNumbers, 0x0D0D0D, kSlotLotNumbers}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Kind);
    TLotSubLayer& sub = *s.Sub(k.Kind);
    sub.SetColor(0x777777);
    sub.SetItalic(false);
    sub.SetLotsThick(1);
    sub.SetLineType(lines.Style(2));
    EXPECT_TRUE(sub.RestoreOriginal());
    EXPECT_EQ(sub.GetColor(), k.Colour);
    EXPECT_EQ(s.G().SlotEntry(k.Slot), s.G().InitialSlotEntry(k.Slot));
    EXPECT_FALSE(sub.RestoreOriginal()) << "nothing left to restore";
  }
  EXPECT_FALSE(s.G().Thick());
  EXPECT_EQ(s.G().LineStyle(), line);
  EXPECT_EQ(s.G().LineStyleName(), line->Name);
  EXPECT_TRUE(s.G().Italic(kItalicPointNumbers));
  EXPECT_TRUE(s.G().Italic(kItalicLotNumbers));
  // The italic flag alone differing is a change too.
  s.Sub(kSubLotNumbers)->SetItalic(false);
  EXPECT_TRUE(s.Sub(kSubLotNumbers)->RestoreOriginal());
}

// --- Images of the groups of extra and contour bases -----------------------------------

TEST(LotSubLayer, GroupsOfExtraAndContourBases) {
  TFakeLotsView view;
  TLotsGroup extra("Dodatkowe działki", 0, view);
  TLotsGroup contours("Kontury klasyfikacyjne", 1, view);
  TLotsGroup other("?", 7, view);
  EXPECT_EQ(extra.GetSortName(), "2");
  EXPECT_EQ(contours.GetSortName(), "3");
  EXPECT_EQ(other.GetSortName(), "");
  const struct {
    bool Shown, Loaded;
    int Extra, Contours;
  } cases[] = {{true, true, 12, 16}, {true, false, 11, 15}, {false, true, 14, 14}, {false, false, 13, 13}};
  for (const auto& c : cases) {
    view.ExtraShown = view.ContoursShown = c.Shown;
    view.ExtraLoaded = view.ContoursLoaded = c.Loaded;
    EXPECT_EQ(extra.GetImageIndex(), c.Extra);
    EXPECT_EQ(contours.GetImageIndex(), c.Contours);
  }
  // Each asks its own state.
  view.ExtraShown = false;
  view.ContoursShown = true;
  EXPECT_EQ(extra.GetImageIndex(), 13);
  EXPECT_EQ(contours.GetImageIndex(), 15);
}

// --- The layer panel's pages -------------------------------------------------------------

TEST(LotSubLayer, ThePanelShowsEachSublayersPage) {
  LayerViewEnvironment env;
  platform::TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
  SubScene s;
  TLotsDB& g = s.G();
  TestLayerView v;
  auto owned = std::move(s.lots.Group);
  v.view->Root()->AddChild(std::move(owned));
  auto panel = std::make_unique<TWarstwyControl>();
  LayerTreeHost().Panel = panel.get();
  panel->SetView(v.view.get());

  const TLine* style = LineManager().GetLine(3);
  ASSERT_NE(style, nullptr);
  s.Sub(kSubConnections)->SetColor(0x0000C0);
  s.Sub(kSubConnections)->SetLineType(style);
  s.Sub(kSubConnections)->SetLotsThick(1);
  s.Sub(kSubPoints)->SetColor(0x00C000);
  s.Sub(kSubPointNumbers)->SetColor(0xC00000);
  s.Sub(kSubPointNumbers)->SetItalic(false);
  s.Sub(kSubControlNumbers)->SetItalic(true);
  s.Sub(kSubLotNumbers)->SetColor(0x123456);
  s.Sub(kSubLotNumbers)->SetItalic(true);
  auto select = [&](int Kind) {
    TLotSubLayer& sub = *s.Sub(Kind);
    ASSERT_NE(sub.GetTreeNode(), nullptr);
    EXPECT_EQ(sub.GetTreeNode()->Text(), sub.Name);
    panel->WarstwyTree->SetSelected(sub.GetTreeNode());
    panel->ShowSelected();
  };

  select(kSubConnections);
  EXPECT_TRUE(panel->PageShown(TPanelPage::Connections));
  EXPECT_FALSE(panel->PageShown(TPanelPage::Info));
  EXPECT_EQ(panel->JnTypLini->Kolor(), 0x0000C0u);
  EXPECT_EQ(panel->JnTypLini->LineDef(), style);
  EXPECT_EQ(panel->JnTypLini->LineWidth(), 3);
  EXPECT_EQ(panel->JnTypLiniNazwa->Text(), style->Name);
  EXPECT_TRUE(panel->JnWidthG->Checked());
  EXPECT_FALSE(panel->JnWidthC->Checked());
  // Showing the page changed nothing.
  EXPECT_TRUE(g.Thick());
  EXPECT_EQ(g.LineStyle(), style);

  for (int k : {kSubPoints, kSubStabilised}) {
    select(k);
    EXPECT_TRUE(panel->PageShown(TPanelPage::Points));
    EXPECT_EQ(panel->JnTypPunktu->Color(), 0x00C000u);
    EXPECT_EQ(panel->WarstwaKolor->Color(), 0x00C000u);
  }
  const struct {
    int Kind;
    std::uint32_t Colour;
    bool Italic;
  } texts[] = {{kSubPointNumbers, 0xC00000, false}, {kSubControlNumbers, 0xC00000, true},
               {kSubLotNumbers, 0x123456, true}, {kSubPointNumbers, 0xC00000, false}};
  for (const auto& t : texts) {
    SCOPED_TRACE(t.Kind);
    select(t.Kind);
    EXPECT_TRUE(panel->PageShown(TPanelPage::Texts));
    EXPECT_EQ(panel->JnTypTextu->Font().Color, t.Colour);
    EXPECT_EQ(panel->JnTextItalic->Checked(), t.Italic);
  }
  EXPECT_FALSE(g.Italic(kItalicPointNumbers));
  EXPECT_TRUE(g.Italic(kItalicControlNumbers));

  // Thin connections tick the other button.
  s.Sub(kSubConnections)->SetLotsThick(0);
  select(kSubConnections);
  EXPECT_TRUE(panel->JnWidthC->Checked());
  EXPECT_FALSE(panel->JnWidthG->Checked());
  EXPECT_EQ(panel->JnTypLini->LineWidth(), 1);

  panel->SetView(nullptr);
  LayerTreeHost().Panel = nullptr;
  panel.reset();
}

// --- The search indexes ---------------------------------------------------------------

// The nearest hit of every sublayer of the fixture's base follows the model
// through unloading, loading again and an item moved under the lock: the
// indexes are made again after every exclusive hold of the lock, and only
// then.
TEST(LotSubLayer, SearchesFollowTheModelThroughEveryChange) {
  TLotsScene lots;
  TLotsDB& g = *lots.Group;
  lots.LoadAll();
  ASSERT_NE(lots.Point("1-9"), nullptr);
  auto sub = [&](int Kind) -> TLotSubLayer& {
    for (int i = 0; i < g.GetCount(); ++i) {
      auto* n = dynamic_cast<TLotSubLayer*>(g.GetItem(i));
      if (n != nullptr && n->Kind() == Kind) return *n;
    }
    throw std::runtime_error("no sublayer");
  };
  for (int k = 0; k < 6; ++k) g.SetShown(k, k == kSubPoints || k == kSubConnections);
  // Whether a point (a connection) is found within 1 of At.
  auto pointAt = [&](const TRealPoint& At) {
    Found f;
    Nearest(sub(kSubPoints), At, 1, f);
    return f.Hit().Object != nullptr;
  };
  auto connectionAt = [&](const TRealPoint& At) {
    Found f;
    Nearest(sub(kSubConnections), At, 1, f);
    return f.Hit().Object != nullptr;
  };
  EXPECT_TRUE(pointAt({50, 50}));
  const std::uint64_t built = g.SearchIndexBuilds();
  EXPECT_TRUE(pointAt({50.5, 50}));
  EXPECT_FALSE(pointAt({60, 60}));
  EXPECT_EQ(g.SearchIndexBuilds(), built) << "searches under one generation share the index";
  // Showing, colouring or restyling changes no position: the indexes stay.
  g.SetShown(kSubPointNumbers, true);
  g.SetItalic(kItalicPointNumbers, true);
  g.SetSlotColour(kSlotPoints, 0x123456);
  g.ApplyConfig();
  EXPECT_TRUE(pointAt({50.5, 50}));
  EXPECT_EQ(g.SearchIndexBuilds(), built) << "a change of style keeps the indexes";

  g.Unload();
  EXPECT_FALSE(pointAt({50, 50}));
  EXPECT_FALSE(connectionAt({5, 0}));
  lots.LoadAll();
  EXPECT_TRUE(pointAt({50, 50}));
  EXPECT_TRUE(connectionAt({5, 0}));

  // 1-9 moves to (70, 70), 1-1 to (0, -40): the point is found where it is
  // now, and so are the connections from 1-1.
  EXPECT_FALSE(connectionAt({0, -30}));
  {
    std::unique_lock lock(g.Lock());
    lots.Point("1-9")->X = 70;
    lots.Point("1-9")->Y = 70;
    lots.Point("1-1")->Y = -40;
  }
  EXPECT_FALSE(pointAt({50, 50}));
  EXPECT_TRUE(pointAt({70, 70}));
  EXPECT_TRUE(connectionAt({0, -30}));
  EXPECT_TRUE(connectionAt({5, -20}));
  EXPECT_FALSE(connectionAt({5, 0}));
}

// What a hit of a search is, to compare two searches' hits.
struct THitPrint {
  bool Found = false;
  const TPodwarstwa* Sublayer = nullptr;
  double Distance = 0;
  std::uint32_t TypeMask = 0;
  std::string Kind;
  TRealRect Bounds{};
  std::uint32_t Index = 0;
  std::string Text;

  explicit THitPrint(const TSearchHit& H) {
    Found = H.Object != nullptr;
    Sublayer = H.Sublayer;
    if (!Found) return;
    Distance = H.Distance;
    TypeMask = H.TypeMask;
    const TEGraphObj& o = *H.Object;
    Kind = typeid(o).name();
    Bounds = o.GetBounds();
    Index = o.GetIndex();
    if (const auto* t = dynamic_cast<const TWysNapis*>(&o)) Text = t->Text;
  }
  bool operator==(const THitPrint& B) const {
    const auto same = [](double A, double C) { return A == C || (A != A && C != C); };
    return Found == B.Found && Sublayer == B.Sublayer && same(Distance, B.Distance) && TypeMask == B.TypeMask &&
           Kind == B.Kind && same(Bounds.Left, B.Bounds.Left) && same(Bounds.Top, B.Bounds.Top) &&
           same(Bounds.Right, B.Bounds.Right) && same(Bounds.Bottom, B.Bounds.Bottom) && Index == B.Index &&
           Text == B.Text;
  }
};

std::ostream& operator<<(std::ostream& Out, const THitPrint& H) {
  if (!H.Found) return Out << "(none)";
  return Out << H.Kind << " '" << H.Text << "' #" << H.Index << " at " << H.Bounds.Left << "," << H.Bounds.Top
             << " d=" << H.Distance << " mask=" << H.TypeMask;
}

// A scrambled model on a coarse lattice (many items at equal distances from
// the search points, duplicates, leaders, control points, every connection
// and parcel state, items with a NaN or a point that is not loaded): every
// search gives the same hit with the indexes as with a walk over the whole
// lists.
TEST(LotSubLayer, SearchesWithTheIndexesMatchAWalkOverTheWholeLists) {
  SubScene s;
  s.ControlTable(nullptr);
  std::mt19937 rng(4242);
  auto pick = [&](int N) { return static_cast<int>(rng() % static_cast<unsigned>(N)); };
  const std::int8_t justifications[] = {7, -7, 1, -3, 5};
  std::vector<std::int32_t> points;
  for (int i = 0; i < 300; ++i) {
    std::string number = std::to_string(pick(100000) >> pick(17));
    if (pick(10) == 0) number = "1/" + number;
    const std::int32_t p = s.Point(number, pick(21), pick(21), pick(5) == 0 ? 1 : 0,
                                   pick(6) == 0 ? kControlFeature : 0, justifications[pick(5)]);
    points.push_back(p);
    std::unique_lock lock(s.G().Lock());
    auto& m = *s.G().LoadedPoints()->ItemAs<TMPointG>(p);
    m.NumberX = m.X + pick(5) - 2;
    m.NumberY = m.Y + pick(5) - 2;
    if (i % 97 == 5) m.X = std::numeric_limits<double>::quiet_NaN();
    if (i % 101 == 7) m.NumberY = std::numeric_limits<double>::infinity();
  }
  for (int i = 0; i < 80; ++i) s.Lot(std::to_string(pick(500)), pick(21), pick(21), pick(4), justifications[pick(5)]);
  for (int i = 0; i < 300; ++i) {
    const std::int32_t a = points[static_cast<std::size_t>(pick(300))];
    const std::int32_t b = i % 50 == 0 ? 100000 : points[static_cast<std::size_t>(pick(300))];
    s.Connection(a, b, static_cast<std::uint8_t>(pick(13)), static_cast<std::uint8_t>(1 + pick(2)));
  }
  const std::vector<std::vector<int>> shows = {
      {kSubPoints, kSubStabilised, kSubPointNumbers, kSubControlNumbers, kSubConnections, kSubLotNumbers},
      {kSubStabilised, kSubControlNumbers},
      {kSubPoints, kSubPointNumbers, kSubConnections}};
  // Hits of each sublayer kind, so that the comparison is not one of
  // empty answers.
  std::array<int, 6> hits{};
  for (int q = 0; q < 300; ++q) {
    const TRealPoint at{pick(41) * 0.5 - 0.5, pick(41) * 0.5 - 0.5};
    const double tolerances[] = {0.5, 1, 2, 3.5};
    const double tol = tolerances[pick(4)];
    const double start = pick(3) == 0 ? 1.7e308 : pick(30) * 0.5;
    const auto& show = shows[static_cast<std::size_t>(q % 3)];
    for (int k = 0; k < 6; ++k)
      s.G().SetShown(k, std::find(show.begin(), show.end(), k) != show.end());
    s.G().SetAnalysis(q % 7 == 0);
    SCOPED_TRACE(testing::Message() << "search " << q << " at " << at.X << "," << at.Y << " tol " << tol);
    for (int k = 0; k < 6; ++k) {
      TLotSubLayer* sub = s.Sub(k);
      std::vector<THitPrint> prints[2];
      for (const bool indexed : {true, false}) {
        s.G().SetSearchIndexesUsed(indexed);
        Found near, point;
        Nearest(*sub, at, tol, near);
        Nearest(*sub, at, tol, point, true);
        TDoSearch ray(at, TRealPoint{tol, tol});
        ray.Hit.Distance = start;
        THitScope field;
        sub->SearchField(ray, field.Hit);
        auto& p = prints[indexed ? 0 : 1];
        p.emplace_back(near.Hit());
        p.emplace_back(point.Hit());
        p.emplace_back(field.Hit);
      }
      s.G().SetSearchIndexesUsed(true);
      for (const THitPrint& p : prints[0]) hits[static_cast<std::size_t>(k)] += p.Found ? 1 : 0;
      for (std::size_t i = 0; i < prints[0].size(); ++i)
        EXPECT_EQ(prints[0][i], prints[1][i]) << "sublayer " << k << ", search " << i;
    }
  }
  for (int k = 0; k < 6; ++k) EXPECT_GT(hits[static_cast<std::size_t>(k)], 20) << "sublayer " << k;
}

}  // namespace lot_sublayer_tests
