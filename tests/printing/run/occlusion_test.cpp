// Printed lines cut under the outlines of texts and symbols: which pieces of
// a segment remain under boxes and circles, which sublayers a text
// sublayer's target masks, when a check group collects and drops its
// outlines, and that the grid of many outlines leaves the same pieces as
// testing every outline.
//
// The tree is made by hand: catalogue A { DROGI (line sublayers 0 to 3),
// RZEKI (line sublayer 0), OPISY (text sublayers 0 to 2) } and catalogue B
// { INNE (line sublayer 0) }. The texts are probes that give a fixed
// outline. Segments are drawn through a view canvas on a bitmap with one
// pixel a world unit and read back from its line buffer.
#include "printing/run/occlusion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "drawing/dim_fixture.h"
#include "foundation/settings/settings.h"
#include "layers/store/layerfile.h"
#include "layers/tree/layertree.h"
#include "layers/tree/sublayer.h"
#include "layers/tree/treehost.h"
#include "objects/clipbounds.h"
#include "objects/kinds/layerline.h"
#include "objects/libraries/styledcanvas.h"
#include "platform/paint/gdiimage.h"
#include "printing/run/occlusiongroups.h"

namespace {

using TMakeOutline = std::function<std::unique_ptr<TClipBounds>()>;

// The box X0..X1 (up) by Y0..Y1 (right), as a text lays it out: from the
// lower left corner along the baseline (Y) and up the letters (X).
TMakeOutline Box(double X0, double Y0, double X1, double Y1) {
  return [=] {
    return std::make_unique<TTextBounds>(
        TOcclusionBox{TRealPoint{X0, Y0}, TRealPoint{0, Y1 - Y0}, TRealPoint{X1 - X0, 0}});
  };
}

TMakeOutline Circle(double X, double Y, double R) {
  return [=] { return std::make_unique<TSymbolCircleBounds>(TRealPoint{X, Y}, R); };
}

// A text of the tests: gives the outline it was made with and counts how
// often it was asked.
class TOutlineProbe : public TDefSpecLinia {
 public:
  explicit TOutlineProbe(TMakeOutline Make)
      : TDefSpecLinia(TRealPoint{0, 0}, TRealPoint{1, 1}), Make(std::move(Make)) {}
  std::unique_ptr<TEGraphObj> CreateNew() const override { return std::make_unique<TOutlineProbe>(Make); }
  std::unique_ptr<TClipBounds> CreateOutline(const TDrawParamsImp* Params) const override {
    ++Asked;
    if (Params == nullptr) ADD_FAILURE() << "outline asked without drawing parameters";
    return Make();
  }
  TMakeOutline Make;
  static inline int Asked = 0;
};

template <class T>
T* Add(TGrupaWarstw& G, std::unique_ptr<T> Node) {
  T* raw = Node.get();
  G.AddChild(std::move(Node));
  return raw;
}

// A layer without a file: sublayer 0 of its kind and Extra more.
std::unique_ptr<TWarstwa> MakeLayer(const std::string& Name, bool Lines, int Extra = 0) {
  TMainWarstwaHeader header;
  header.Kind = Lines ? 1 : 0;
  auto layer = std::make_unique<TWarstwa>(nullptr, nullptr, header, Name, nullptr);
  for (int n = 1; n <= Extra; ++n) {
    if (Lines) layer->AddChild(std::make_unique<TPodwarstwaLiniowa>(nullptr, nullptr, n, nullptr));
    else layer->AddChild(std::make_unique<TPodwarstwaTextowa>(nullptr, nullptr, n, nullptr));
  }
  layer->SetVisible(true);
  return layer;
}

// A printed piece in device pixels (x1, y1, x2, y2).
using TPiece = std::array<int, 4>;
using TPieces = std::vector<TPiece>;

class OcclusionTest : public ::testing::Test {
 protected:
  OcclusionTest() : bitmap(100, 100), dim(MakeDim(0, 0, 100, 100, 100, 100)), canvas(&bitmap.Canvas(), konf, &dim) {}

  void SetUp() override {
    InstallPrintClipFactory();
    TOutlineProbe::Asked = 0;
    Build();
  }
  void TearDown() override {
    root.reset();
    LayerTreeHost().Clips = nullptr;
  }

  void Build() {
    root.reset();
    root = std::make_unique<TBazaWarstw>("Mapa");
    a = Add(*root, std::make_unique<TKatalogWarstw>(nullptr, "A", nullptr, "", "", nullptr));
    b = Add(*root, std::make_unique<TKatalogWarstw>(nullptr, "B", nullptr, "", "", nullptr));
    drogi = Add(*a, MakeLayer("DROGI", true, 3));
    rzeki = Add(*a, MakeLayer("RZEKI", true));
    opisy = Add(*a, MakeLayer("OPISY", false, 2));
    inne = Add(*b, MakeLayer("INNE", true));
  }

  TPodwarstwa& Sub(TWarstwa* Layer, int N) { return dynamic_cast<TPodwarstwa&>(*Layer->GetItem(N)); }
  TPodwarstwaTextowa& Texts(int N) { return dynamic_cast<TPodwarstwaTextowa&>(*opisy->GetItem(N)); }

  // Gives a text sublayer its texts and target; it is shown unless Hidden.
  void Mask(TPodwarstwaTextowa& T, const std::vector<TMakeOutline>& Outlines, const std::string& Target,
            std::uint8_t Count = 0, std::vector<std::uint8_t> Numbers = {}, bool Hidden = false) {
    for (const TMakeOutline& o : Outlines) T.AddObject(new TOutlineProbe(o));
    T.MaskedLayer = Target;
    T.MaskedCount = Count;
    std::copy(Numbers.begin(), Numbers.end(), T.MaskedNumbers);
    T.MarkLoaded();
    T.SetVisible(!Hidden);
  }

  // A list as the print canvas makes it for a catalogue.
  std::unique_ptr<TTextBoundsList> Prepare(TKatalogWarstw* Catalogue) {
    auto list = std::make_unique<TTextBoundsList>(canvas.CreateDrawParams());
    list->Collect(Catalogue);
    return list;
  }

  // Prints Seg as the print canvas does once Printed was selected: straight
  // when no group applies, else cut by the list.
  TPieces Print(TTextBoundsList& List, TPodwarstwa& Printed, const TRealEnds& Seg) {
    List.SelectSublayer(&Printed);
    canvas.Lines->Clear();
    if (List.NothingApplies()) canvas.LineOrDot(Seg);
    else List.DrawClippedLine(Seg, canvas);
    return Read();
  }

  TPieces Read() {
    TPieces out;
    int p = 0;
    for (int part = 0; part < canvas.Lines->PartCount(); ++part) {
      const int n = canvas.Lines->Part(part);
      EXPECT_EQ(n, 2);
      if (n == 2) {
        const auto d1 = canvas.Lines->Point(p);
        const auto d2 = canvas.Lines->Point(p + 1);
        out.push_back({d1.X, d1.Y, d2.X, d2.Y});
      }
      p += n;
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  TPieces Expected(const std::vector<TRealEnds>& World) {
    TPieces out;
    for (const TRealEnds& e : World) {
      const auto d1 = dim.WorldToDevicePt(e[0]);
      const auto d2 = dim.WorldToDevicePt(e[1]);
      out.push_back({d1.X, d1.Y, d2.X, d2.Y});
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  platform::TBitmap bitmap;
  TWindowDim dim;
  TKonfiguracja konf;
  TDefRealCanvas canvas;
  std::unique_ptr<TBazaWarstw> root;
  TKatalogWarstw* a = nullptr;
  TKatalogWarstw* b = nullptr;
  TWarstwa* drogi = nullptr;
  TWarstwa* rzeki = nullptr;
  TWarstwa* opisy = nullptr;
  TWarstwa* inne = nullptr;
};

TEST_F(OcclusionTest, OutlinesCutTheSegmentsUnderThem) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    const char* What;
    std::vector<TMakeOutline> Outlines;
    TRealEnds Seg;
    std::vector<TRealEnds> Remains;
  };
  const Row rows[] = {
      {"inside a box: gone", {Box(40, 40, 60, 60)}, {{{50, 45}, {50, 55}}}, {}},
      {"crossing a box: two pieces",
       {Box(40, 40, 60, 60)},
       {{{50, 20}, {50, 80}}},
       {{{{50, 20}, {50, 40}}}, {{{50, 60}, {50, 80}}}}},
      {"ending inside a box: shortened to its edge",
       {Box(40, 40, 60, 60)},
       {{{50, 20}, {50, 50}}},
       {{{{50, 20}, {50, 40}}}}},
      {"beside a box: whole", {Box(40, 40, 60, 60)}, {{{70, 20}, {70, 80}}}, {{{{70, 20}, {70, 80}}}}},
      {"crossing a circle: two pieces",
       {Circle(50, 50, 10)},
       {{{50, 20}, {50, 80}}},
       {{{{50, 20}, {50, 40}}}, {{{50, 60}, {50, 80}}}}},
      {"tangent to a circle: whole", {Circle(50, 50, 10)}, {{{60, 30}, {60, 70}}}, {{{{60, 30}, {60, 70}}}}},
      {"the circle's line crossed beyond the segment: whole",
       {Circle(50, 50, 10)},
       {{{56, 10}, {56, 30}}},
       {{{{56, 10}, {56, 30}}}}},
      {"pieces split off are cut by the other outlines, earlier and later",
       {Box(40, 60, 60, 70), Box(40, 20, 60, 30), Box(40, 80, 60, 90)},
       {{{50, 0}, {50, 100}}},
       {{{{50, 0}, {50, 20}}}, {{{50, 30}, {50, 60}}}, {{{50, 70}, {50, 80}}}, {{{50, 90}, {50, 100}}}}},
      {"an outline that is not a number hides nothing",
       {Box(nan, 40, 60, 60), Circle(50, nan, 10)},
       {{{50, 20}, {50, 80}}},
       {{{{50, 20}, {50, 80}}}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.What);
    Build();
    Mask(Texts(0), r.Outlines, "*");
    const std::unique_ptr<TTextBoundsList> list = Prepare(a);
    EXPECT_EQ(Print(*list, Sub(drogi, 0), r.Seg), Expected(r.Remains));
  }
}

TEST_F(OcclusionTest, TheTargetDecidesWhichSublayersAreMasked) {
  const TRealEnds seg{TRealPoint{50, 20}, TRealPoint{50, 80}};
  enum class Cat { A, B };
  struct Printed {
    const char* Layer;
    int Number;
    bool Cut;
  };
  struct Row {
    const char* What;
    std::string Target;
    std::uint8_t Count;
    std::vector<std::uint8_t> Numbers;
    bool Hidden;
    Cat Catalogue;
    std::vector<Printed> Prints;
  };
  const Row rows[] = {
      {"\"*\" masks every sublayer of its catalogue, its own layer included",
       "*", 0, {}, false, Cat::A,
       {{"DROGI", 0, true}, {"DROGI", 3, true}, {"RZEKI", 0, true}, {"OPISY", 1, true}, {"OPISY", 0, true}}},
      {"\"*\" masks nothing of another catalogue", "*", 0, {}, false, Cat::B, {{"INNE", 0, false}}},
      {"a layer masks its line sublayers only", "RZEKI", 0, {}, false, Cat::A,
       {{"RZEKI", 0, true}, {"DROGI", 0, false}, {"RZEKI", 0, true}}},
      {"a layer that does not exist masks nothing", "BRAK", 0, {}, false, Cat::A,
       {{"DROGI", 0, false}, {"RZEKI", 0, false}}},
      {"a hidden text sublayer masks nothing", "*", 0, {}, true, Cat::A, {{"DROGI", 0, false}}},
      {"no target masks nothing", "", 0, {}, false, Cat::A, {{"DROGI", 0, false}}},
      {"the sublayers 1 and 3 of a layer, no other", "DROGI", 2, {1, 3}, false, Cat::A,
       {{"DROGI", 0, false}, {"DROGI", 1, true}, {"DROGI", 2, false}, {"DROGI", 3, true}, {"RZEKI", 0, false}}},
      {"a count above ten reads the ten numbers only", "DROGI", 200, {9, 9, 9, 9, 9, 9, 9, 9, 9, 2}, false, Cat::A,
       {{"DROGI", 2, true}, {"DROGI", 0, false}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.What);
    Build();
    Mask(Texts(0), {Box(40, 40, 60, 60)}, r.Target, r.Count, r.Numbers, r.Hidden);
    const std::unique_ptr<TTextBoundsList> list = Prepare(r.Catalogue == Cat::A ? a : b);
    for (const Printed& p : r.Prints) {
      SCOPED_TRACE(std::string(p.Layer) + "/" + std::to_string(p.Number));
      TWarstwa* layer = std::string(p.Layer) == "DROGI"   ? drogi
                        : std::string(p.Layer) == "RZEKI" ? rzeki
                        : std::string(p.Layer) == "OPISY" ? opisy
                                                          : inne;
      const TPieces printed = Print(*list, Sub(layer, p.Number), seg);
      EXPECT_EQ(printed.size(), p.Cut ? 2u : 1u);
      if (!p.Cut) {
        EXPECT_EQ(printed, Expected({seg}));
      }
    }
  }
}

// A layer target collects its texts when the first segment of that layer
// needs them, keeps them while the layer's sublayers print (a text
// sublayer between them changes nothing) and drops them when a line
// sublayer of another layer is selected.
TEST_F(OcclusionTest, ALayerTargetCollectsOncePerRunOfItsLayer) {
  const TRealEnds seg{TRealPoint{50, 20}, TRealPoint{50, 80}};
  Mask(Texts(0), {Box(40, 40, 60, 60), Circle(50, 90, 5)}, "DROGI");
  const std::unique_ptr<TTextBoundsList> list = Prepare(a);
  EXPECT_EQ(TOutlineProbe::Asked, 0);
  EXPECT_TRUE(list->NothingApplies());

  list->SelectSublayer(&Sub(drogi, 0));
  EXPECT_FALSE(list->NothingApplies());
  EXPECT_EQ(TOutlineProbe::Asked, 0);  // nothing drawn yet
  EXPECT_EQ(Print(*list, Sub(drogi, 0), seg).size(), 2u);
  EXPECT_EQ(Print(*list, Sub(drogi, 0), seg).size(), 2u);
  EXPECT_EQ(Print(*list, Sub(drogi, 2), seg).size(), 2u);
  EXPECT_EQ(TOutlineProbe::Asked, 2);

  // A text sublayer's own lines follow the last line sublayer.
  EXPECT_EQ(Print(*list, Sub(opisy, 1), seg).size(), 2u);
  EXPECT_EQ(TOutlineProbe::Asked, 2);

  EXPECT_EQ(Print(*list, Sub(rzeki, 0), seg).size(), 1u);
  EXPECT_TRUE(list->NothingApplies());
  EXPECT_EQ(Print(*list, Sub(drogi, 1), seg).size(), 2u);
  EXPECT_EQ(TOutlineProbe::Asked, 4);
}

// A new list for the next catalogue: the groups of the first are gone.
TEST_F(OcclusionTest, EachCatalogueHasItsOwnGroups) {
  Mask(Texts(0), {Box(40, 40, 60, 60)}, "*");
  const std::unique_ptr<TTextBoundsList> first = Prepare(a);
  EXPECT_FALSE(first->NothingApplies());
  const std::unique_ptr<TTextBoundsList> second = Prepare(b);
  EXPECT_TRUE(second->NothingApplies());
  second->SelectSublayer(&Sub(inne, 0));
  EXPECT_TRUE(second->NothingApplies());
}

// Without the factory (a tree outside the program) texts mask nothing.
TEST_F(OcclusionTest, WithoutTheFactoryNothingIsMasked) {
  LayerTreeHost().Clips = nullptr;
  Mask(Texts(0), {Box(40, 40, 60, 60)}, "*");
  EXPECT_TRUE(Prepare(a)->NothingApplies());
}

// --- The grid of many outlines ---

// The pieces of a group over random segments, with and without the grid.
TEST(OcclusionGridTest, LeavesTheSamePiecesAsTestingEveryOutline) {
  std::mt19937 random(55);
  std::uniform_real_distribution<double> where(5000000.0, 5000400.0);
  std::uniform_real_distribution<double> step(-30.0, 30.0);
  auto outlines = [&] {
    std::vector<std::unique_ptr<TClipBounds>> out;
    std::mt19937 again(7);
    std::uniform_real_distribution<double> w(5000000.0, 5000400.0);
    std::uniform_real_distribution<double> s(0.5, 12.0);
    std::uniform_real_distribution<double> t(0.0, 6.283185307179586);
    for (int i = 0; i < 2000; ++i) {
      const TRealPoint o{w(again), w(again)};
      if (i % 5 == 0) {
        out.push_back(std::make_unique<TSymbolCircleBounds>(o, s(again) / 3));
        continue;
      }
      const double a = t(again);
      const double len = s(again);
      const double h = s(again) / 4;
      // A turned text box: A along the baseline, B a quarter turn from it.
      const TRealPoint along{len * std::cos(a), len * std::sin(a)};
      const TRealPoint up{-h * std::sin(a), h * std::cos(a)};
      out.push_back(std::make_unique<TTextBounds>(TOcclusionBox{o, along, up}));
    }
    // A long box across many cells and a large circle at a corner.
    out.push_back(std::make_unique<TTextBounds>(
        TOcclusionBox{TRealPoint{5000100, 5000100}, TRealPoint{0, 150}, TRealPoint{3, 0}}));
    out.push_back(std::make_unique<TSymbolCircleBounds>(TRealPoint{5000000, 5000000}, 60));
    return out;
  };
  TClipAll indexed(outlines());
  TClipAll plain(outlines());
  plain.SetGridAllowed(false);

  std::vector<TRealEnds> segs;
  for (int i = 0; i < 5000; ++i) {
    const TRealPoint p{where(random), where(random)};
    segs.push_back({p, TRealPoint{p.X + step(random), p.Y + step(random)}});
  }
  // Along the axes, of one point, across the whole map and beside it.
  segs.push_back({TRealPoint{5000050, 4999990}, TRealPoint{5000050, 5000410}});
  segs.push_back({TRealPoint{4999990, 5000077}, TRealPoint{5000410, 5000077}});
  segs.push_back({TRealPoint{5000123, 5000321}, TRealPoint{5000123, 5000321}});
  segs.push_back({TRealPoint{4999990, 4999990}, TRealPoint{5000410, 5000410}});
  segs.push_back({TRealPoint{5000410, 4999990}, TRealPoint{4999990, 5000410}});
  segs.push_back({TRealPoint{4999000, 4999000}, TRealPoint{4999010, 4999900}});

  int cut = 0;
  for (const TRealEnds& seg : segs) {
    TLineList a(seg);
    TLineList b(seg);
    indexed.ClipLines(a, nullptr);
    plain.ClipLines(b, nullptr);
    ASSERT_EQ(a.Items, b.Items) << "segment " << seg[0].X << " " << seg[0].Y << " " << seg[1].X << " "
                                << seg[1].Y;
    if (a.Items.size() != 1 || a.Items[0] != seg) ++cut;
  }
  // Enough segments met an outline for the comparison to mean something.
  EXPECT_GT(cut, 500);
}

}  // namespace
