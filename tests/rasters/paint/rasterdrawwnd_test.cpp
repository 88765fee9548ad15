// The paint editor of a tiled raster's fragment offscreen: a fragment at
// the raster's edge shown cut and written back whole, the figures of the
// editor (cross, rubber figures, selection) never in what OK writes, a
// selection copied the right way round, pasted pictures and texts placed
// by Enter and dropped by Esc, transparent text over the picture, the
// settings remembered after OK only, a two-colour raster's fixed colours,
// and the text window's refusal of an empty text.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "common/accelerators.h"
#include "foundation/storage/bytes.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/desktop/clipboard.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/text/textedit.h"
#include "platform/paint/gdiimage.h"
#include "rasters/common/tiledfit.h"
#include "rasters/common/tiledkind.h"
#include "rasters/paint/rasterdrawtextwnd.h"
#include "rasters/paint/rasterdrawwnd.h"
#include "rasters/tiled/fragmentbitmap.h"
#include "rasters/tiled/painteditor.h"

namespace rasterdrawwndtest {
namespace {

using namespace platform;
using tiledfit::LevelPixels;
using tiledfit::SetLevel0;
using tiledfit::TFitTestRaster;

constexpr TColor kPalette[4] = {RGB(250, 250, 250), RGB(200, 0, 0), RGB(0, 150, 0), RGB(0, 0, 100)};

// A pattern every position of which differs from its neighbours.
std::uint8_t Value(std::uint32_t X, std::uint32_t Y) { return static_cast<std::uint8_t>((X * 3 + Y * 7) % 200); }

// The colour the editor shows for a pixel value of the raster at Bits.
TColor Shown(std::uint8_t Bits, std::uint8_t V) {
  if (Bits == 1) return V & 1 ? clBlack : clWhite;
  if (Bits == 8) return kPalette[V % 4];
  return RGB(V + 2u, V + 1u, V);
}

// The picture of an image the editor wrote: its rows as a bitmap.
std::unique_ptr<TBitmap> Decoded(const std::vector<std::uint8_t>& Image) {
  const std::int32_t w = GetI32(&Image[18]), h = GetI32(&Image[22]);
  const std::uint16_t bits = GetU16(&Image[28]);
  const std::uint32_t offset = GetU32(&Image[10]);
  std::vector<TColor> palette;
  for (std::size_t at = 54; at + 4 <= offset; at += 4) palette.push_back(RGB(Image[at + 2], Image[at + 1], Image[at]));
  const std::size_t row = bits == 1 ? static_cast<std::size_t>(w) / 8 : static_cast<std::size_t>(w) * (bits / 8u);
  return BitmapFromDibRows(TDibInfo{w, h, bits, palette}, row,
                           std::span<const std::uint8_t>(Image).subspan(offset));
}

// A copy of a bitmap's pixels.
std::unique_ptr<TBitmap> CopyOf(TBitmap& Source) {
  auto copy = std::make_unique<TBitmap>(Source.Width(), Source.Height());
  copy->Canvas().BitBlt(0, 0, Source.Width(), Source.Height(), Source.Canvas(), 0, 0);
  return copy;
}

// Whether the top left of Big holds Small's pixels.
bool SameCorner(const TBitmap& Big, const TBitmap& Small) {
  for (int y = 0; y < Small.Height(); ++y)
    for (int x = 0; x < Small.Width(); ++x)
      if (Big.Pixel(x, y) != Small.Pixel(x, y)) return false;
  return true;
}

struct RasterDraw : ::testing::Test {
  RasterDraw() {
    RasterDrawSettings() = {};
    RasterDrawTextSettings() = {};
    SetClipboardText("");
  }
  ~RasterDraw() override {
    RasterDrawSettings() = {};
    RasterDrawTextSettings() = {};
  }

  // A raster of Width x Height at Bits with tiles of 16, the pattern in it.
  std::unique_ptr<TFitTestRaster> Raster(std::uint8_t Bits, std::uint32_t Width = 40, std::uint32_t Height = 28) {
    auto raster = std::make_unique<TFitTestRaster>("a.tvn", 0u, SmallHeader(Bits, Width, Height, 16), reader);
    if (Bits == 8) {
      raster->Palette.Entries.resize(4);
      for (std::size_t i = 0; i < 4; ++i) raster->Palette.Entries[i].DisplayColor = kPalette[i];
    }
    SetLevel0(*raster, Width, Height, [Bits](std::uint32_t x, std::uint32_t y) {
      return Bits == 8 ? static_cast<std::uint8_t>(Value(x, y) % 4) : Value(x, y);
    });
    return raster;
  }
  std::unique_ptr<TRasterDrawWnd> Window(TNewRaster& Raster, const TTileRect& Tiles) {
    stream.clear();
    Raster.FragmentToBitmap(stream, Tiles);
    auto w = MakeForm<TRasterDrawWnd>(stream, Raster, Tiles);
    w->Show();
    return w;
  }

  TScriptedResponder responder{[](const std::string& f) { ADD_FAILURE() << f; }};
  TRasterReader reader;
  std::vector<std::uint8_t> stream;
};

// Tiles 1..2 across and 0..1 down of a raster of 40 x 28 with tiles of 16
// reach past both its edges: the picture is 24 x 28, the raster's pixels
// only; OK writes 32 x 32 again, the added pixels index 0 (white at one
// bit) or white, the rest as the raster had it.
TEST_F(RasterDraw, AFragmentAtTheEdgeShowsOnlyTheRasterAndIsWrittenBackInWholeTiles) {
  for (const std::uint8_t bits : {1, 8, 24}) {
    SCOPED_TRACE(testing::Message() << int{bits} << " bits");
    auto raster = Raster(bits);
    const TTileRect tiles{1, 0, 2, 1};
    auto w = Window(*raster, tiles);
    EXPECT_TRUE(stream.empty()) << "the image is taken in";
    ASSERT_EQ(w->Picture().Width(), 24);
    ASSERT_EQ(w->Picture().Height(), 28);
    for (int y = 0; y < 28; ++y)
      for (int x = 0; x < 24; ++x) {
        const std::uint8_t v = bits == 8 ? Value(16 + x, y) % 4 : Value(16 + x, y);
        ASSERT_EQ(w->Picture().Pixel(x, y), Shown(bits, v)) << x << "," << y;
      }
    EXPECT_EQ(w->Image->Width(), 24);
    EXPECT_EQ(w->Image->Height(), 28);
    w->OKBtn->Click();
    const TFragmentLayout layout = FragmentLayoutOf(2, 2, 16, bits, bits == 8 ? 4 : 0);
    ASSERT_EQ(stream.size(), layout.FileSize);
    EXPECT_NO_THROW(ReadFragmentHeaders(stream, layout));
    std::unique_ptr<TBitmap> back = Decoded(stream);
    ASSERT_NE(back, nullptr);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        const TColor want = x < 24 && y < 28 ? w->Picture().Pixel(x, y) : bits == 8 ? kPalette[0] : clWhite;
        ASSERT_EQ(back->Pixel(x, y), want) << x << "," << y;
      }
  }
}

// Through the raster's own painting, with the editor installed as the
// program installs it: a line painted in the editor reaches the tiles.
TEST_F(RasterDraw, EditFragmentPaintsThroughTheEditor) {
  SetRasterPaintEditor(&RasterDrawEditor());
  auto raster = Raster(8);
  RasterDrawSettings().Colors[1] = kPalette[2];
  responder.AnswerForm(
      [](TForm& f) {
        auto& w = dynamic_cast<TRasterDrawWnd&>(f);
        w.LineBtn->Click();
        w.Image->MouseDownAt(TMouseButton::Left, 2, 3);
        w.Image->MouseMoveTo(10, 3, ssLeft);
        w.Image->MouseUpAt(TMouseButton::Left, 10, 3);
        w.OKBtn->Click();
      },
      "Rysowanie na rastrze");
  // The map rectangle over pixels 0..31 x 0..15: tiles 0..1 x 0.
  const double h = raster->Header.Height;
  ASSERT_TRUE(raster->EditFragment(TMapRect{0.5, h - 16 + 0.5, 31.5, h - 0.5}));
  SetRasterPaintEditor(nullptr);
  const std::vector<std::uint8_t> pixels = LevelPixels(*raster, 0);
  for (std::uint32_t x = 0; x < 40; ++x) {
    const std::uint8_t want = x >= 2 && x < 10 ? 2 : Value(x, 3) % 4;
    EXPECT_EQ(pixels[3 * 40 + x], want) << x;
  }
  EXPECT_EQ(pixels[4 * 40 + 5], Value(5, 4) % 4);
}

// Dragged from bottom right to top left, the selection is copied as it
// stands in the picture; copying takes the cross and the dotted frame away.
TEST_F(RasterDraw, ASelectionDraggedFromBottomRightIsCopiedTheRightWayRound) {
  auto raster = Raster(24, 64, 64);
  auto w = Window(*raster, TTileRect{0, 0, 3, 3});
  const std::unique_ptr<TBitmap> before = CopyOf(w->Picture());
  w->SelectBtn->Click();
  EXPECT_EQ(w->Tool(), TDrawTool::Select);
  EXPECT_EQ(w->Image->Cursor(), crNone);
  w->Image->MouseMoveTo(40, 30);
  EXPECT_TRUE(w->CrossShown());
  EXPECT_FALSE(w->CopyBtn->Enabled());
  w->Image->MouseDownAt(TMouseButton::Left, 40, 30);
  w->Image->MouseMoveTo(25, 20, ssLeft);
  w->Image->MouseMoveTo(10, 12, ssLeft);
  w->Image->MouseUpAt(TMouseButton::Left, 10, 12);
  EXPECT_EQ(w->Selection(), (TGdiRect{40, 30, 10, 12}));
  EXPECT_TRUE(w->CopyBtn->Enabled());
  EXPECT_FALSE(w->Picture().SameAs(*before)) << "the frame and the cross are drawn";
  w->CopyBtn->Click();
  EXPECT_TRUE(w->Picture().SameAs(*before));
  EXPECT_FALSE(w->CopyBtn->Enabled());
  std::unique_ptr<TBitmap> copied = ClipboardBitmap();
  ASSERT_NE(copied, nullptr);
  ASSERT_EQ(copied->Width(), 30);
  ASSERT_EQ(copied->Height(), 18);
  for (int y = 0; y < 18; ++y)
    for (int x = 0; x < 30; ++x) ASSERT_EQ(copied->Pixel(x, y), before->Pixel(10 + x, 12 + y)) << x << "," << y;
  EXPECT_TRUE(w->PasteBtn->Enabled()) << "the clipboard now holds a picture";
}

// Each tool drawn with rubber moves, then the cross left on the picture
// and a selection left standing: OK writes the picture with the final
// figure only, as the drawing pen draws it.
TEST_F(RasterDraw, TheEditorsOwnFiguresNeverReachTheImageWrittenBack) {
  struct TCase {
    const char* Name;
    TDrawTool Tool;
    bool Fill;
    std::function<void(TCanvas&)> Expected;
  };
  const TPen pen{RGB(0, 0, 100), psSolid, 3, pmCopy};
  const TCase cases[] = {
      {"linia", TDrawTool::Line, false,
       [&](TCanvas& c) {
         c.SetPen(pen);
         c.MoveTo(5, 6);
         c.LineTo(30, 21);
       }},
      {"prostokąt wypełniony", TDrawTool::Rect, true,
       [&](TCanvas& c) {
         c.SetPen(pen);
         c.SetBrush(TBrush{pen.Color, bsSolid});
         c.Rectangle(TGdiRect{5, 6, 30, 21});
       }},
      {"elipsa", TDrawTool::Ellipse, false,
       [&](TCanvas& c) {
         c.SetPen(pen);
         c.SetBrush(TBrush{clBlack, bsClear});
         c.Ellipse(TGdiRect{5, 6, 30, 21});
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    RasterDrawSettings() = {3, c.Fill, {clWhite, pen.Color}, 1};
    auto raster = Raster(24, 48, 48);
    auto w = Window(*raster, TTileRect{0, 0, 2, 2});
    const std::unique_ptr<TBitmap> expected = CopyOf(w->Picture());
    c.Expected(expected->Canvas());
    TSpeedButton* buttons[] = {nullptr, w->LineBtn, w->RectBtn, w->EllipseBtn};
    buttons[static_cast<int>(c.Tool)]->Click();
    w->Image->MouseMoveTo(5, 6);
    w->Image->MouseDownAt(TMouseButton::Left, 5, 6);
    for (const TGdiPoint p : {TGdiPoint{40, 40}, TGdiPoint{12, 30}, TGdiPoint{30, 21}})
      w->Image->MouseMoveTo(p.X, p.Y, ssLeft);
    w->Image->MouseUpAt(TMouseButton::Left, 30, 21);
    w->Image->MouseMoveTo(20, 40);
    EXPECT_TRUE(w->CrossShown());
    w->SelectBtn->Click();
    w->Image->MouseDownAt(TMouseButton::Left, 44, 44);
    w->Image->MouseMoveTo(35, 30, ssLeft);
    w->Image->MouseUpAt(TMouseButton::Left, 35, 30);
    w->Image->MouseMoveTo(8, 40);
    w->OKBtn->Click();
    EXPECT_FALSE(w->CrossShown());
    std::unique_ptr<TBitmap> back = Decoded(stream);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(SameCorner(*back, *expected));
  }
}

// The pencil: a disc at the press, then a line and a disc at every move;
// the cross's circle goes at the size it was drawn even when the pen width
// changes under it.
TEST_F(RasterDraw, PencilStrokesAndTheCrossCircleOfAnEarlierWidth) {
  RasterDrawSettings() = {3, false, {clWhite, RGB(0, 0, 100)}, 1};
  auto raster = Raster(24, 48, 48);
  auto w = Window(*raster, TTileRect{0, 0, 2, 2});
  const std::unique_ptr<TBitmap> expected = CopyOf(w->Picture());
  {
    TCanvas& c = expected->Canvas();
    const TColor colour = RGB(0, 0, 100);
    auto disc = [&](int x, int y) {
      c.SetPen(TPen{colour, psClear, 1, pmCopy});
      c.SetBrush(TBrush{colour, bsSolid});
      c.Ellipse(TGdiRect{x - 1, y - 1, x + 3, y + 3});  // radius 2
    };
    disc(5, 6);
    TGdiPoint last{5, 6};
    for (const TGdiPoint p : {TGdiPoint{30, 6}, TGdiPoint{18, 21}}) {
      c.SetPen(TPen{colour, psSolid, 3, pmCopy});
      c.MoveTo(last.X, last.Y);
      c.LineTo(p.X, p.Y);
      disc(p.X, p.Y);
      last = p;
    }
  }
  w->BrushBtn->Click();
  w->Image->MouseMoveTo(5, 6);
  w->Image->MouseDownAt(TMouseButton::Left, 5, 6);
  w->Image->MouseMoveTo(30, 6, ssLeft);
  w->Image->MouseMoveTo(18, 21, ssLeft);
  w->Image->MouseUpAt(TMouseButton::Left, 18, 21);
  w->Image->MouseMoveTo(35, 35);
  // A wider pen while the cross with its circle stands on the picture.
  w->PenWidth->SetPosition(15);
  w->Image->MouseMoveTo(36, 30);
  w->PenWidth->SetPosition(1);
  w->OKBtn->Click();
  std::unique_ptr<TBitmap> back = Decoded(stream);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(SameCorner(*back, *expected));
}

// Lines along a row or a column, dragged with the cross standing at the
// press and moved along the line more than once (as the mouse gives them
// on the screen), each way and at two widths: the line is in the picture
// shown, away from the cross, and in what OK writes.
TEST_F(RasterDraw, StraightLinesAlongARowOrAColumnAreDrawn) {
  struct TCase {
    const char* Name;
    TGdiPoint From, Middle, To;
    int Width;
  };
  const TCase cases[] = {
      {"poziomo", {4, 10}, {20, 10}, {40, 10}, 1},      {"poziomo wstecz", {40, 12}, {20, 12}, {4, 12}, 1},
      {"pionowo", {10, 4}, {10, 20}, {10, 40}, 1},      {"pionowo wstecz", {12, 40}, {12, 20}, {12, 4}, 1},
      {"poziomo szeroko", {4, 10}, {20, 10}, {40, 10}, 3}, {"pionowo szeroko", {10, 4}, {10, 20}, {10, 40}, 3},
  };
  const TColor colour = RGB(0, 0, 100);
  for (const std::uint8_t bits : {std::uint8_t{24}, std::uint8_t{8}}) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + " " + std::to_string(bits));
      RasterDrawSettings() = {c.Width, false, {clWhite, bits == 8 ? kPalette[3] : colour}, 1};
      auto raster = Raster(bits, 48, 48);
      auto w = Window(*raster, TTileRect{0, 0, 2, 2});
      const std::unique_ptr<TBitmap> expected = CopyOf(w->Picture());
      expected->Canvas().SetPen(TPen{bits == 8 ? kPalette[3] : colour, psSolid, c.Width, pmCopy});
      expected->Canvas().MoveTo(c.From.X, c.From.Y);
      expected->Canvas().LineTo(c.To.X, c.To.Y);
      w->LineBtn->Click();
      w->Image->MouseMoveTo(c.From.X, c.From.Y);
      w->Image->MouseDownAt(TMouseButton::Left, c.From.X, c.From.Y);
      w->Image->MouseMoveTo(c.Middle.X, c.Middle.Y, ssLeft);
      w->Image->MouseMoveTo(c.Middle.X, c.Middle.Y, ssLeft);
      w->Image->MouseMoveTo(c.To.X, c.To.Y, ssLeft);
      w->Image->MouseUpAt(TMouseButton::Left, c.To.X, c.To.Y);
      // The cross goes to a corner, clear of the line.
      w->Image->MouseMoveTo(44, 44);
      for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 36; ++x)
          if (w->Picture().Pixel(x, y) != expected->Pixel(x, y)) {
            ADD_FAILURE() << "the picture shown differs at " << x << ", " << y;
            x = y = 36;
          }
      w->OKBtn->Click();
      std::unique_ptr<TBitmap> back = Decoded(stream);
      ASSERT_NE(back, nullptr);
      EXPECT_TRUE(SameCorner(*back, *expected));
    }
  }
}

// A pasted picture: Esc drops it (and the selection), Enter places it
// where the box stands, one pixel inside its border.
TEST_F(RasterDraw, EscDropsAPastedPictureAndEnterPlacesIt) {
  auto raster = Raster(24, 48, 48);
  auto w = Window(*raster, TTileRect{0, 0, 2, 2});
  const std::unique_ptr<TBitmap> before = CopyOf(w->Picture());
  SetClipboardText("");
  EXPECT_FALSE(w->PasteBtn->Enabled());
  TBitmap red(5, 4, RGB(255, 0, 0));
  ASSERT_TRUE(SetClipboardBitmap(red));
  EXPECT_TRUE(w->PasteBtn->Enabled()) << "the watch heard the clipboard";

  // A selection stands; the paste leaves no tool and no selection.
  w->SelectBtn->Click();
  w->Image->MouseDownAt(TMouseButton::Left, 30, 30);
  w->Image->MouseMoveTo(40, 40, ssLeft);
  w->Image->MouseUpAt(TMouseButton::Left, 40, 40);
  w->PasteBtn->Click();
  EXPECT_EQ(w->Tool(), TDrawTool::None);
  EXPECT_FALSE(w->SelectBtn->Down());
  EXPECT_EQ(w->Image->Cursor(), crDefault);
  ASSERT_TRUE(w->PasteBox->Visible());
  EXPECT_EQ(w->PasteBox->Left(), 0);
  EXPECT_EQ(w->PasteBox->Top(), 0);
  EXPECT_EQ(w->PasteBox->Width(), 7);
  EXPECT_EQ(w->PasteBox->Height(), 6);
  EXPECT_TRUE(w->Picture().SameAs(*before));
  w->Image->SendKey(VK_ESCAPE);
  EXPECT_FALSE(w->PasteBox->Visible());
  EXPECT_EQ(w->PastePicture(), nullptr);
  EXPECT_TRUE(w->Picture().SameAs(*before));
  EXPECT_EQ(w->ModalResult(), mrNone) << "Esc does not close the editor";

  w->PasteBtn->Click();
  w->PasteBox->MouseDownAt(TMouseButton::Left, 2, 2);
  w->PasteBox->MouseMoveTo(12, 8, ssLeft);
  w->PasteBox->MouseUpAt(TMouseButton::Left, 12, 8);
  EXPECT_EQ(w->PasteBox->Left(), 10);
  EXPECT_EQ(w->PasteBox->Top(), 6);
  w->PenWidth->SendKey(VK_RETURN);
  EXPECT_FALSE(w->PasteBox->Visible());
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 48; ++x) {
      const bool inside = x >= 11 && x < 16 && y >= 7 && y < 11;
      ASSERT_EQ(w->Picture().Pixel(x, y), inside ? RGB(255, 0, 0) : before->Pixel(x, y)) << x << "," << y;
    }
  EXPECT_EQ(w->ModalResult(), mrNone) << "Enter does not close the editor";
}

// Transparent text shows the picture under it wherever the box goes;
// opaque text stands on its background; OK places what is pending.
TEST_F(RasterDraw, TransparentTextShowsThePictureUnderTheBoxWhereverItGoes) {
  auto raster = Raster(24, 64, 64);
  auto w = Window(*raster, TTileRect{0, 0, 3, 3});
  const std::unique_ptr<TBitmap> before = CopyOf(w->Picture());
  // A tool's cross stands on the picture when the text begins.
  w->LineBtn->Click();
  w->Image->MouseMoveTo(5, 5);
  responder.AnswerForm(
      [](TForm& f) {
        auto& t = dynamic_cast<TRasterDrawTextWnd&>(f);
        EXPECT_TRUE(t.Transparent->Checked());
        EXPECT_FALSE(t.BackgroundBtn->Enabled());
        t.Memo->SetText("Ab\nc");
        t.OKBtn->Click();
      },
      "Wstaw tekst na rastrze");
  w->TextBtn->Click();
  ASSERT_TRUE(w->PasteBox->Visible());
  ASSERT_TRUE(w->TextPaste());
  const TBitmap* paste = w->PastePicture();
  ASSERT_NE(paste, nullptr);
  EXPECT_TRUE(RasterDrawTextSettings().Font.has_value()) << "OK remembers";
  // How many pixels of the paste show the picture under the box at
  // (Left, Top) of the box.
  auto under = [&](int Left, int Top) {
    int same = 0;
    for (int y = 0; y < paste->Height(); ++y)
      for (int x = 0; x < paste->Width(); ++x) same += paste->Pixel(x, y) == before->Pixel(Left + 1 + x, Top + 1 + y);
    return same;
  };
  const int area = paste->Width() * paste->Height();
  EXPECT_GT(under(0, 0), area / 2);
  EXPECT_LT(under(0, 0), area) << "the text is drawn";
  w->PasteBox->MouseDownAt(TMouseButton::Left, 3, 3);
  w->PasteBox->MouseMoveTo(20, 14, ssLeft);
  w->PasteBox->MouseUpAt(TMouseButton::Left, 20, 14);
  ASSERT_EQ(w->PasteBox->Left(), 17);
  EXPECT_GT(under(17, 11), area / 2);
  EXPECT_LT(under(0, 0), area / 2) << "not the picture of the old place";
  const int width = paste->Width(), height = paste->Height();
  w->OKBtn->Click();
  std::unique_ptr<TBitmap> back = Decoded(stream);
  ASSERT_NE(back, nullptr);
  int changed = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool inBox = x >= 18 && x < 18 + width && y >= 12 && y < 12 + height;
      if (!inBox) ASSERT_EQ(back->Pixel(x, y), before->Pixel(x, y)) << x << "," << y;
      else changed += back->Pixel(x, y) != before->Pixel(x, y);
    }
  EXPECT_GT(changed, 0) << "OK placed the text";

  // Opaque: the text's background colour fills the box.
  auto again = Window(*raster, TTileRect{0, 0, 3, 3});
  responder.AnswerForm([](TForm& f) {
    auto& t = dynamic_cast<TRasterDrawTextWnd&>(f);
    EXPECT_EQ(t.Lines(), (std::vector<std::string>{"Ab", "c"})) << "the text is remembered";
    t.Transparent->SetChecked(false);
    EXPECT_TRUE(t.BackgroundBtn->Enabled());
    t.OKBtn->Click();
  });
  again->TextBtn->Click();
  ASSERT_NE(again->PastePicture(), nullptr);
  EXPECT_EQ(again->PastePicture()->Pixel(again->PastePicture()->Width() - 1, 0), clWhite);
  EXPECT_TRUE(again->TextPaste());
}

TEST_F(RasterDraw, TheTextWindowRefusesOkWithoutTextAndCancelDropsThePaste) {
  auto raster = Raster(8);
  auto w = Window(*raster, TTileRect{0, 0, 1, 1});
  responder.AnswerForm([](TForm& f) { dynamic_cast<TRasterDrawTextWnd&>(f).OKBtn->Click(); });
  responder.AnswerMessageBox(IDOK);
  responder.AnswerForm([](TForm& f) {
    auto& t = dynamic_cast<TRasterDrawTextWnd&>(f);
    t.CancelBtn->Click();
  });
  w->TextBtn->Click();
  ASSERT_GE(responder.Shown().size(), 2u);
  EXPECT_EQ(responder.Shown()[1].kind, TModalKind::MessageBox);
  EXPECT_EQ(responder.Shown()[1].text, "Nie podano tekstu");
  EXPECT_EQ(responder.Shown()[1].caption, "");
  EXPECT_EQ(responder.Shown()[1].flags, MB_OK | MB_ICONERROR);
  EXPECT_FALSE(w->PasteBox->Visible());
  EXPECT_FALSE(w->TextPaste());
  EXPECT_FALSE(RasterDrawTextSettings().Font.has_value()) << "nothing remembered";
}

// Pen width, fill, the panels' colours and the chosen panel: kept after OK,
// not after Cancel, and the next editor starts with them.
TEST_F(RasterDraw, SettingsAreRememberedAfterOkOnly) {
  auto raster = Raster(24);
  auto change = [&](TRasterDrawWnd& w) {
    w.PenWidth->SetPosition(7);
    w.FillFigures->SetChecked(true);
    responder.AnswerDialog([](TCommonDialog& d) {
      auto& colour = dynamic_cast<TColorDialog&>(d);
      EXPECT_EQ(colour.Color(), clWhite);
      EXPECT_TRUE(colour.FullOpen());
      colour.SetColor(RGB(1, 2, 3));
      return true;
    });
    w.ColorPanel1->MouseDownAt(TMouseButton::Right, 4, 4);
    w.ColorPanel1->MouseUpAt(TMouseButton::Right, 4, 4);
    EXPECT_EQ(w.PenColor(), RGB(1, 2, 3));
    EXPECT_EQ(w.ColorPanel1->BevelOuter(), TBevelCut::Lowered);
    EXPECT_EQ(w.ColorPanel2->BevelOuter(), TBevelCut::Raised);
  };
  {
    auto w = Window(*raster, TTileRect{0, 0, 1, 1});
    EXPECT_EQ(w->PenColor(), clBlack);
    EXPECT_EQ(w->ColorPanel2->BevelOuter(), TBevelCut::Lowered);
    change(*w);
    w->CancelBtn->Click();
    EXPECT_EQ(RasterDrawSettings(), TRasterDrawSettings{});
  }
  {
    auto w = Window(*raster, TTileRect{0, 0, 1, 1});
    EXPECT_EQ(w->PenWidth->Position(), 1);
    change(*w);
    // A right click the colour dialog cancels changes nothing.
    responder.AnswerCancel();
    w->ColorPanel2->MouseUpAt(TMouseButton::Right, 4, 4);
    EXPECT_EQ(w->ColorPanel1->BevelOuter(), TBevelCut::Lowered);
    w->OKBtn->Click();
  }
  const TRasterDrawSettings want{7, true, {RGB(1, 2, 3), clBlack}, 0};
  EXPECT_EQ(RasterDrawSettings(), want);
  auto w = Window(*raster, TTileRect{0, 0, 1, 1});
  EXPECT_EQ(w->PenWidth->Position(), 7);
  EXPECT_TRUE(w->FillFigures->Checked());
  EXPECT_EQ(w->ColorPanel1->Color(), RGB(1, 2, 3));
  EXPECT_EQ(w->ColorPanel1->BevelOuter(), TBevelCut::Lowered);
  EXPECT_EQ(w->PenColor(), RGB(1, 2, 3));
}

// A two-colour raster: the panels are white and black whatever was
// remembered, and a right click only chooses the panel.
TEST_F(RasterDraw, ATwoColourRastersColoursAreFixed) {
  RasterDrawSettings() = {2, false, {RGB(200, 0, 0), RGB(0, 0, 200)}, 0};
  auto raster = Raster(1);
  auto w = Window(*raster, TTileRect{0, 0, 1, 1});
  EXPECT_EQ(w->ColorPanel1->Color(), clWhite);
  EXPECT_EQ(w->ColorPanel2->Color(), clBlack);
  EXPECT_EQ(w->PenColor(), clWhite);
  w->ColorPanel2->MouseDownAt(TMouseButton::Right, 4, 4);
  w->ColorPanel2->MouseUpAt(TMouseButton::Right, 4, 4);
  EXPECT_TRUE(responder.Shown().empty()) << "no colour dialog";
  EXPECT_EQ(w->PenColor(), clBlack);
  EXPECT_EQ(w->ColorPanel2->BevelOuter(), TBevelCut::Lowered);
}

// Colour picking reads the picture, not the cross: pressed without a move
// first, the cross of the last move may stand over the pixel pressed.
TEST_F(RasterDraw, ColourPickingReadsThePictureNotTheCross) {
  auto raster = Raster(1);
  auto w = Window(*raster, TTileRect{0, 0, 1, 1});
  w->GetColorBtn->Click();
  w->Image->MouseMoveTo(3, 0);
  w->Image->MouseDownAt(TMouseButton::Left, 1, 0);  // value 3: set, black
  w->Image->MouseUpAt(TMouseButton::Left, 1, 0);
  EXPECT_EQ(w->PenColor(), clBlack);
  w->Image->MouseDownAt(TMouseButton::Left, 2, 0);  // value 6: clear, white
  EXPECT_EQ(w->PenColor(), clWhite);
  EXPECT_EQ(w->ColorPanel2->Color(), clWhite);
}

TEST_F(RasterDraw, TheWindowsKeysAndCaptions) {
  auto raster = Raster(24);
  auto w = Window(*raster, TTileRect{0, 0, 1, 1});
  EXPECT_EQ(w->Caption(), "Rysowanie na rastrze");
  EXPECT_EQ(w->HelpContext(), 63535);
  EXPECT_EQ(ControlAcceleratorClashes(*w), std::vector<std::string>{});
  EXPECT_EQ(w->LineBtn->Hint(), "Rysuj linie");
  EXPECT_EQ(w->PasteBtn->Hint(), "Wklej obraz ze schowka");
  EXPECT_EQ(w->OKBtn->Hint(), "Zamknij okno i zaakceptuj dokonane zmiany");
  // A tool hides the system cursor over the picture; releasing its button
  // leaves no tool and brings the cursor back.
  w->EllipseBtn->Click();
  EXPECT_EQ(w->Image->Cursor(), crNone);
  w->Image->MouseMoveTo(10, 10);
  EXPECT_TRUE(w->CrossShown());
  w->EllipseBtn->Click();
  EXPECT_EQ(w->Tool(), TDrawTool::None);
  EXPECT_FALSE(w->CrossShown());
  EXPECT_EQ(w->Image->Cursor(), crDefault);
  responder.AnswerForm([](TForm& f) {
    EXPECT_EQ(ControlAcceleratorClashes(f), std::vector<std::string>{});
    f.SetModalResult(mrCancel);
  });
  w->TextBtn->Click();
}

}  // namespace
}  // namespace rasterdrawwndtest
