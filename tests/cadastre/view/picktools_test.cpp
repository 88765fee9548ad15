// The cadastral view's pick-tool starters and the drawing of a number being
// moved: the shortened texts by the group's display state, the reference
// line of a negative justification, the tool surface as the only canvas
// drawn on, and the tools installed or handed back.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cadastre/group/lotsdb.h"
#include "cadastre/group/numbertexts.h"
#include "cadastre/view/example_window.h"
#include "cadastre/view/ntvview.h"
#include "cadbase/files/numbers.h"
#include "cadastre/group/lots_fixture.h"
#include "common/fail.h"
#include "drawing/windowdim.h"
#include "foundation/settings/settings.h"
#include "objects/libraries/styledcanvas.h"
#include "platform/gui/app/responder.h"
#include "platform/paint/gdiimage.h"
#include "view/snap/latch.h"
#include "view/tools/hinttools.h"
#include "view/tools/pointtools.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace picktools_test {

using namespace platform;

// One stroke text drawn: the text, where, how justified, the leader mode
// and its end.
struct TDrawnText {
  std::string Text;
  TRealPoint Origin;
  std::uint8_t Justification = 0;
  std::uint8_t Mode = 0;
  TRealPoint ConnectTo;
  std::uint8_t Flags = 0;
  double Size = 0;
};

// A canvas that records its stroke texts instead of drawing them.
class TTextCanvas : public TDefRealCanvas {
 public:
  TTextCanvas(TCanvas* C, TKonfiguracja& K, TWindowDim* D) : TDefRealCanvas(C, K, D) {}
  void VectorTextOut(std::string_view Text, std::uint8_t Mode, const TRealPoint& Origin, float,
                     const TRealPoint& ConnectTo) override {
    Texts.push_back({std::string(Text), Origin, Justification, Mode, ConnectTo, Flags, Size});
  }
  std::vector<TDrawnText> Texts;
};

struct TNumberScene {
  explicit TNumberScene(std::int32_t Kind) : lots(Kind) {
    dims.SetWorldRect(TRealRect{0, 0, 100, 100});
    dims.SetDeviceSize(200, 200);
    konf.GetGroup(std::make_unique<TCanvasCfg>())->Skala = 1000;
  }
  // Text drawn as a point (IsPoint) or parcel number with Justification.
  TDrawnText Draw(bool IsPoint, const std::string& Text, std::int8_t Justification = 7) {
    canvas.Texts.clear();
    TNTvView::PaintLotNumber(canvas, *lots.Group, IsPoint, 10, 20, 30, 40, Text, 0x0000FF, 2.5, Justification, 1,
                             0, TTextStyleParams{1, 1, 1, 1});
    EXPECT_EQ(canvas.Texts.size(), 1u) << Text;
    return canvas.Texts.empty() ? TDrawnText{} : canvas.Texts[0];
  }
  TLotsScene lots;
  TWindowDim dims;
  TKonfiguracja konf;
  TBitmap bitmap{200, 200};
  TTextCanvas canvas{&bitmap.Canvas(), konf, &dims};
};

// The text drawn follows the group's display state: the point-number mode
// for a point, the slash replacement of a contour group before the
// parcel-number mode for a parcel.
TEST(PickTools, NumbersAreShortenedByTheGroupsDisplayState) {
  {
    TNumberScene s(kLotsMain);
    const struct {
      int Mode;
      const char* Expected;
    } modes[] = {{kShowWhole, "12-345"}, {kShowProper, "345"}};
    for (const auto& m : modes) {
      s.lots.Group->SetPointNumberForm(m.Mode);
      EXPECT_EQ(s.Draw(true, "12-345").Text, m.Expected) << "point mode " << m.Mode;
    }
    // A parcel number of a main group keeps its later slashes.
    s.lots.Group->SetLotNumberForm(kShowDesignation);
    EXPECT_EQ(s.Draw(false, "12/3/4").Text, "3/4");
  }
  {
    TNumberScene s(kLotsContours);
    ASSERT_EQ(s.lots.Group->SlashReplacement(), U' ');
    s.lots.Group->SetLotNumberForm(kShowDesignation);
    EXPECT_EQ(s.Draw(false, "12/3/4").Text, "3 4");
    s.lots.Group->SetLotNumberForm(kShowWhole);
    EXPECT_EQ(s.Draw(false, "12/3/4").Text, "12/3 4");
  }
}

// -7 draws justified 7 with the reference line from the number to its
// point; 7 draws the text alone. The height and the first text flag go to
// the canvas too.
TEST(PickTools, ANegativeJustificationDrawsTheReferenceLine) {
  TNumberScene s(kLotsMain);
  const TDrawnText leader = s.Draw(false, "5", -7);
  EXPECT_EQ(leader.Justification, 7);
  EXPECT_NE(leader.Mode, 0) << "a reference line";
  EXPECT_EQ(leader.Origin.X, 30);
  EXPECT_EQ(leader.Origin.Y, 40);
  EXPECT_EQ(leader.ConnectTo.X, 10);
  EXPECT_EQ(leader.ConnectTo.Y, 20);
  EXPECT_EQ(leader.Size, 2.5);
  EXPECT_NE(leader.Flags & dfUnderline, 0);
  EXPECT_EQ(leader.Flags & dfItalic, 0);

  const TDrawnText plain = s.Draw(false, "5", 7);
  EXPECT_EQ(plain.Justification, 7);
  EXPECT_EQ(plain.Mode, 0) << "no reference line";
}

class PickToolsView : public ExampleWindowTest {};

// A number drawn while it moves goes to the tool surface only: the image
// the redraw thread paints keeps its pixels.
TEST_F(PickToolsView, ANumberIsDrawnOnTheToolSurfaceNotOnTheMapImage) {
  TScriptedResponder responder(Fail);
  TNMDIChild* window = OpenExample();
  ASSERT_NE(window, nullptr);
  TNTvView& view = ViewOf(*window);
  ASSERT_NE(view.MainGroup(), nullptr);
  view.WaitForRedraw(false);
  TBitmap* image = view.BackBitmap();
  ASSERT_NE(image, nullptr);
  std::vector<std::uint32_t> before;
  for (int y = 0; y < image->Height(); ++y)
    for (int x = 0; x < image->Width(); ++x) before.push_back(image->Pixel(x, y));

  const TWindowDim& d = *view.Dims();
  const double cx = (d.X1 + d.X2) / 2, cy = (d.Y1 + d.Y2) / 2;
  view.DrawLotNumber(*view.MainGroup(), false, cx, cy, cx, cy, "0012-106", 0x0000FF, (d.X2 - d.X1) / 5, -5, 0, 0,
                     TTextStyleParams{1, 1, 1, 1});

  std::vector<std::uint32_t> after;
  for (int y = 0; y < image->Height(); ++y)
    for (int x = 0; x < image->Width(); ++x) after.push_back(image->Pixel(x, y));
  EXPECT_TRUE(before == after) << "the map image was drawn on";
}

// Every starter that installs leaves its tool as the view's, with the
// caller's Data and the prompt; those asked to return only hand the tool
// over and leave the current one in place.
TEST_F(PickToolsView, StartersInstallTheirToolsOrHandThemBack) {
  TScriptedResponder responder(Fail);
  TNMDIChild* window = OpenExample();
  ASSERT_NE(window, nullptr);
  TNTvView& view = ViewOf(*window);
  const auto accept = [](TKrzyz*) { return true; };
  const TShotSearchEvent noSearch;

  const struct {
    const char* Name;
    std::function<TKrzyz*()> Start;
  } installed[] = {
      {"StartWskPunktKrzyz", [&] { return view.StartWskPunktKrzyz(11, accept, "A"); }},
      {"StartTwoShot", [&] { return view.StartTwoShot(12, accept, noSearch, "B"); }},
      {"StartChainShot", [&] { return view.StartChainShot(13, accept, noSearch, "C"); }},
      {"StartWskKoloKrzyz", [&] { return view.StartWskKoloKrzyz(14, accept, "D"); }},
      {"StartWskKoloPunktKrzyz", [&] { return view.StartWskKoloPunktKrzyz(15, accept, "E"); }},
      {"StartMoveNapisKrzyz",
       [&] { return view.StartMoveNapisKrzyz(16, 2.0f, 0, TTextStyleParams{1, 1, 1, 1}, accept, {}, {}, "F"); }},
      {"StartRectKrzyz", [&] { return view.StartRectKrzyz(17, accept, "G"); }},
      {"StartLWskPunktKrzyz",
       [&]() -> TKrzyz* {
         EXPECT_EQ(view.StartLWskPunktKrzyz(18, false, accept, "H"), nullptr);
         return view.Krzyz();
       }},
  };
  std::uint32_t data = 11;
  for (const auto& c : installed) {
    SCOPED_TRACE(c.Name);
    TKrzyz* tool = c.Start();
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(view.Krzyz(), tool);
    EXPECT_EQ(tool->Extra, data++);
    auto* hinted = dynamic_cast<THintKrzyz*>(tool);
    ASSERT_NE(hinted, nullptr);
    EXPECT_EQ(hinted->Hint().size(), 1u);
  }
  EXPECT_NE(dynamic_cast<TLWskPunktKrzyz*>(view.Krzyz()), nullptr);

  // Returned only: the snapping point tool stays the view's.
  TKrzyz* current = view.Krzyz();
  std::unique_ptr<TZoomRect> rect = view.StartZoomRect(true, accept, "Prostokąt");
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->Hint(), "Prostokąt");
  EXPECT_EQ(view.Krzyz(), current);
  std::unique_ptr<TLWskPunktKrzyz> point = view.StartLWskPunktKrzyz(7, true, accept, "Punkt");
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(point->Extra, 7u);
  EXPECT_EQ(view.Krzyz(), current);
  std::unique_ptr<TWskNapisKrzyz> text =
      view.StartWskNapisKrzyz("12", 0, 0, 2.0f, 0, TTextStyleParams{1, 1, 1, 1}, 0, 0, accept, {}, "Napis");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(view.Krzyz(), current);

  // Not returned only, the rectangle tool replaces the current one.
  EXPECT_EQ(view.StartZoomRect(false, accept, "Prostokąt"), nullptr);
  EXPECT_NE(dynamic_cast<TZoomRect*>(view.Krzyz()), nullptr);
  view.ResetKrzyz();
}

}  // namespace picktools_test
