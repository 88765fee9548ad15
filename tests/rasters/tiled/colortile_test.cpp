// The drawing of colour blocks as pictures: what an 8-bit and a 24-bit block
// leave on an image surface and on paper, unturned, with transparent
// entries, turned, mirrored and pixel by pixel.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/pdf_pages.h"
#include "common/scratch_folder.h"
#include "drawing/realcanvas.h"
#include "drawing/windowdim.h"
#include "foundation/errors.h"
#include "platform/paint/gdiimage.h"
#include "platform/paint/gdiprint.h"
#include "rasters/tiled/colortile.h"

namespace colortiletest {

using Picture = std::map<std::pair<int, int>, platform::TColor>;

constexpr platform::TColor kGround = 0xFFFFFF;
constexpr platform::TColor kLime = platform::clLime;

// A palette of four entries: 0 red, 1 blue, 2 dark green, 3 yellow; entry
// Clear (when >= 0) transparent.
TTileColours Palette(int Clear = -1) {
  TTileColours c;
  const platform::TColor colours[] = {0x0000FF, 0xFF0000, 0x006400, 0x00FFFF};
  for (int i = 0; i < 4; ++i) c.Set(static_cast<std::size_t>(i), colours[i], i == Clear);
  return c;
}

// An 8-bit block from rows of digits (palette indexes), rows padded to 4.
struct TBlock {
  std::vector<std::uint8_t> Bytes;
  std::int32_t Stride = 0;
  TRect Rect;
  int W = 0;
  int H = 0;
};

TBlock Indexed(const std::vector<std::string>& Rows) {
  TBlock b;
  b.W = static_cast<int>(Rows[0].size());
  b.H = static_cast<int>(Rows.size());
  b.Stride = (b.W + 3) / 4 * 4;
  b.Bytes.assign(static_cast<std::size_t>(b.Stride * b.H), 0);
  for (int j = 0; j < b.H; ++j)
    for (int i = 0; i < b.W; ++i)
      b.Bytes[static_cast<std::size_t>(j * b.Stride + i)] =
          static_cast<std::uint8_t>(Rows[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)] - '0');
  b.Rect = {0, 0, b.W - 1, b.H - 1};
  return b;
}

// A 24-bit block of W x H with pixel (i, j) = RGB(10 i, 20 j, 200).
TBlock TrueColour(int W, int H) {
  TBlock b;
  b.W = W;
  b.H = H;
  b.Stride = (3 * W + 3) / 4 * 4;
  b.Bytes.assign(static_cast<std::size_t>(b.Stride * H), 0);
  for (int j = 0; j < H; ++j)
    for (int i = 0; i < W; ++i) {
      std::uint8_t* p = b.Bytes.data() + j * b.Stride + 3 * i;
      p[0] = 200;
      p[1] = static_cast<std::uint8_t>(20 * j);
      p[2] = static_cast<std::uint8_t>(10 * i);
    }
  b.Rect = {0, 0, W - 1, H - 1};
  return b;
}

platform::TColor TrueAt(const TBlock& B, int I, int J) {
  const std::uint8_t* p = B.Bytes.data() + J * B.Stride + 3 * I;
  return platform::RGB(p[2], p[1], p[0]);
}

// What differs from the ground.
Picture Drawn(const platform::TBitmap& B) {
  Picture out;
  for (int y = 0; y < B.Height(); ++y)
    for (int x = 0; x < B.Width(); ++x)
      if (B.Pixel(x, y) != kGround) out[{x, y}] = B.Pixel(x, y);
  return out;
}

class TMirroredDim : public TWindowDim {
public:
  bool IsMirrored() const override { return true; }
};

// A canvas that prints (the printer's pixel rules), over any platform canvas.
class TPaperCanvas : public TRealCanvas {
public:
  using TRealCanvas::TRealCanvas;
  bool IsPrinting() const override { return true; }
};

void ShowWorld(TWindowDim& Dim, int W, int H, double Angle) {
  if (Angle != 0.0) Dim.SetAngle(Angle);
  Dim.X1 = 0;
  Dim.Y1 = 0;
  Dim.X2 = H;
  Dim.Y2 = W;
  Dim.SetDeviceSize(W, H);
}

// The origin that puts the block's top-left pixel on the device point D.
TRealPoint OriginFor(const TWindowDim& Dim, TPoint D, const TRect& Rect) {
  const TRealPoint corner = Dim.DeviceToWorldPt(D);
  return {corner.X - (Dim.Height - Rect.Top) / Dim.ScaleX, corner.Y - Rect.Left / Dim.ScaleY};
}

// A 40 x 30 white image surface, one pixel a world unit.
struct TSurface {
  explicit TSurface(bool Mirrored = false, double Angle = 0.0, bool Paper = false) : bitmap(40, 30, kGround) {
    dim = Mirrored ? std::make_unique<TMirroredDim>() : std::make_unique<TWindowDim>();
    ShowWorld(*dim, 40, 30, Angle);
    canvas = Paper ? std::make_unique<TPaperCanvas>(&bitmap.Canvas(), dim.get(), nullptr)
                   : std::make_unique<TRealCanvas>(&bitmap.Canvas(), dim.get(), nullptr);
  }
  void Draw(const TBlock& B, TPoint D, const TTileColours& C, bool PointPrint = false) {
    DrawIndexedTile(*canvas, OriginFor(*dim, D, B.Rect), B.Bytes, B.Stride, B.Rect, C, PointPrint);
  }
  void DrawTrue(const TBlock& B, TPoint D, const TColourTables* T = nullptr, bool PointPrint = false) {
    DrawTrueColorTile(*canvas, OriginFor(*dim, D, B.Rect), B.Bytes, B.Stride, B.Rect, T, PointPrint);
  }
  bool Unlocked() {
    bool locked = false;
    std::thread other([&] {
      locked = bitmap.Canvas().TryLock();
      if (locked) bitmap.Canvas().Unlock();
    });
    other.join();
    return locked;
  }
  platform::TBitmap bitmap;
  std::unique_ptr<TWindowDim> dim;
  std::unique_ptr<TRealCanvas> canvas;
};

// The pixels of an 8-bit block at D + (i, j), or D + (-i, j) mirrored,
// leaving out transparent entries.
Picture Expected(const TBlock& B, const TTileColours& C, TPoint D, bool Mirrored) {
  Picture out;
  for (int j = 0; j < B.H; ++j)
    for (int i = 0; i < B.W; ++i) {
      const std::uint8_t v = B.Bytes[static_cast<std::size_t>(j * B.Stride + i)];
      if (!C.Transparent[v]) out[{Mirrored ? D.X - i : D.X + i, D.Y + j}] = C.Display[v];
    }
  return out;
}

const std::vector<std::string> kRows = {"0123", "3210", "1302", "5000"};  // 5: past the palette

// Every path of an unturned block gives the same picture: the screen's one
// transfer (with and without a mask), and on a printer the transfer and the
// pixel by pixel painting, plain and mirrored.
TEST(DrawColorTile, UnturnedBlocksShowTheirPixelsOnEveryPath) {
  struct Case {
    bool Mirrored, Paper, PointPrint;
    int Clear;
  };
  const Case cases[] = {
      {false, false, false, -1}, {false, false, false, 0}, {false, true, true, -1}, {false, true, true, 0},
      {true, false, false, -1},  {true, false, false, 0},  {true, true, false, -1}, {true, true, false, 0},
      {true, true, true, -1},    {true, true, true, 0},
  };
  const TBlock b = Indexed(kRows);
  for (const Case& k : cases) {
    const TTileColours colours = Palette(k.Clear);
    TSurface s(k.Mirrored, 0.0, k.Paper);
    const TPoint d{k.Mirrored ? 20 : 5, 4};
    s.bitmap.Canvas().SetPixel(d.X, d.Y, kLime);  // under pixel (0, 0), entry 0
    s.Draw(b, d, colours, k.PointPrint);
    Picture expected = Expected(b, colours, d, k.Mirrored);
    if (k.Clear == 0) expected[{d.X, d.Y}] = kLime;
    EXPECT_EQ(Drawn(s.bitmap), expected) << "mirrored " << k.Mirrored << " paper " << k.Paper << " point "
                                         << k.PointPrint << " clear " << k.Clear;
    EXPECT_EQ(expected.at({k.Mirrored ? d.X - 0 : d.X, d.Y + 3}), platform::clBlack)
        << "an index past the palette is black";
    EXPECT_EQ(s.bitmap.Canvas().TextColor(), platform::clBlack);
    EXPECT_EQ(s.bitmap.Canvas().BkColor(), platform::clWhite);
  }
}

TEST(DrawColorTile, APartInsideTheGridStartsAtItsOwnCorner) {
  TSurface s;
  TBlock b = Indexed({"12", "30"});
  b.Rect = {7, 3, 8, 4};
  const TTileColours colours = Palette(0);
  s.Draw(b, {10, 10}, colours);
  EXPECT_EQ(Drawn(s.bitmap), (Picture{{{10, 10}, 0xFF0000}, {{11, 10}, 0x006400}, {{10, 11}, 0x00FFFF}}));
}

TEST(DrawColorTile, TrueColourBlocksShowTheirPixelsAndTheCorrectionTables) {
  for (bool paperPoint : {false, true}) {
    TSurface s(false, 0.0, paperPoint);
    TBlock b = TrueColour(6, 4);
    const TBlock original = b;
    s.DrawTrue(b, {3, 2}, nullptr, paperPoint);
    Picture expected;
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 6; ++i) expected[{3 + i, 2 + j}] = TrueAt(original, i, j);
    EXPECT_EQ(Drawn(s.bitmap), expected) << (paperPoint ? "point print" : "transfer");
  }
  // A red table mapping everything to 0: red 0 on the canvas, green and blue
  // as stored.
  std::uint8_t zero[256] = {};
  std::uint8_t same[256];
  for (int v = 0; v < 256; ++v) same[v] = static_cast<std::uint8_t>(v);
  const TColourTables tables{zero, same, same};
  TSurface s;
  TBlock b = TrueColour(6, 4);
  const TBlock original = b;
  s.DrawTrue(b, {3, 2}, &tables);
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(s.bitmap.Pixel(3 + i, 2 + j), TrueAt(original, i, j) & 0xFFFF00u) << i << "," << j;
  EXPECT_EQ(b.Bytes, original.Bytes) << "the block handed in keeps its pixels";
}

// Turned by 30 degrees (cos 0.866, sin 0.5) a pixel lands at its truncated
// turned offset from the block's top-left device point, with the neighbours
// the fractions ask for; the rest of the window keeps the canvas.
TEST(DrawColorTile, TurnedPixelsLandWithTheirEdgeNeighbours) {
  struct Case {
    int I, J;
    bool Mirrored;
    std::vector<std::pair<int, int>> Offsets;
  };
  const Case cases[] = {
      {3, 5, false, {{0, 5}, {-1, 5}, {0, 6}}},  // rx 0.098: the left one too; ry 5.830: the lower one
      {3, 5, true, {{0, 5}, {1, 5}, {0, 6}}},    // mirrored: the right one
      {1, 0, false, {{0, 0}, {1, 0}}},           // rx 0.866: the right one
      {3, 0, false, {{2, 1}}},                   // rx 2.598, ry 1.5: none
      {14, 4, false, {{10, 10}, {9, 10}}},           // rx 10.124: x0 + 9 too; ry 10.464: none
      {14, 4, true, {{-10, 10}, {-9, 10}}},          // mirrored: on the other side
      {15, 4, false, {{10, 10}, {11, 10}, {10, 11}}},  // rx 10.990: x0 + 11; ry 10.964: the lower one
      {15, 5, false, {{10, 11}, {10, 12}}},          // rx 10.490: none; ry 11.830: the lower one
  };
  for (const Case& k : cases) {
    // Entry 0 (transparent) everywhere but the one pixel of entry 1, the
    // block's last: on the window image a later pixel, transparent or not,
    // would take the place of a neighbour.
    std::vector<std::string> rows(static_cast<std::size_t>(k.J + 1), std::string(static_cast<std::size_t>(k.I + 1), '0'));
    rows[static_cast<std::size_t>(k.J)][static_cast<std::size_t>(k.I)] = '1';
    const TBlock b = Indexed(rows);
    // A printer paints turned blocks pixel by pixel, a screen through the
    // window image: the same pixels.
    for (bool paper : {false, true}) {
      if (k.Mirrored && !paper) continue;  // screens are never mirrored
      TSurface s(k.Mirrored, std::numbers::pi / 6, paper);
      const TPoint d{20, 12};
      s.Draw(b, d, Palette(0));
      Picture expected;
      for (auto [x, y] : k.Offsets) expected[{d.X + x, d.Y + y}] = 0xFF0000;
      EXPECT_EQ(Drawn(s.bitmap), expected) << k.I << "," << k.J << (k.Mirrored ? " mirrored" : "")
                                           << (paper ? " paper" : " screen");
    }
  }
}

// A whole turned block: its corner at (x0, y0), its far corner where the
// turn puts it, no hole inside, and outside it the canvas unchanged, for
// the 8-bit kind (whose entry 0 is no black) and the 24-bit kind alike.
TEST(DrawColorTile, ATurnedBlockCoversItsTurnedSquareOnly) {
  const TPoint d{12, 6};
  for (bool trueColour : {false, true}) {
    TSurface s(false, std::numbers::pi / 6);
    s.bitmap.Canvas().SetPixel(2, 2, kLime);
    platform::TColor colour = 0;
    if (trueColour) {
      TBlock b = TrueColour(10, 10);
      for (int j = 0; j < 10; ++j)
        for (int i = 0; i < 10; ++i) {
          std::uint8_t* p = b.Bytes.data() + j * b.Stride + 3 * i;
          p[0] = 0;
          p[1] = 0x80;
          p[2] = 0x80;
        }
      colour = platform::RGB(0x80, 0x80, 0);
      s.DrawTrue(b, d);
    } else {
      const TBlock b = Indexed(std::vector<std::string>(10, std::string(10, '2')));
      colour = 0x006400;
      s.Draw(b, d, Palette());
    }
    const Picture drawn = Drawn(s.bitmap);
    // rx = 0.866 i - 0.5 j, ry = 0.5 i + 0.866 j.
    EXPECT_EQ(s.bitmap.Pixel(d.X, d.Y), colour);
    EXPECT_EQ(s.bitmap.Pixel(d.X + 3, d.Y + 12), colour) << "pixel (9, 9) at (3.29, 12.29)";
    EXPECT_EQ(s.bitmap.Pixel(d.X + 2, d.Y + 6), colour) << "the centre";
    EXPECT_EQ(s.bitmap.Pixel(2, 2), kLime);
    EXPECT_EQ(s.bitmap.Pixel(d.X - 1, d.Y), colour) << "the corner's left neighbour (rx 0)";
    EXPECT_EQ(s.bitmap.Pixel(d.X - 2, d.Y), kGround) << "left of the corner";
    EXPECT_EQ(s.bitmap.Pixel(d.X + 9, d.Y + 1), kGround) << "beyond the turned top edge";
    for (const auto& [p, c] : drawn)
      if (p != std::pair{2, 2}) {
        EXPECT_EQ(c, colour) << p.first << "," << p.second;
      }
    // About the block's 100 pixels (some land on one another, the
    // neighbours add a few).
    EXPECT_GE(drawn.size(), 90u);
    EXPECT_LE(drawn.size(), 125u);
  }
}

TEST(DrawColorTile, AnAbortedDrawingPaintsNothingAndUnlocksTheCanvas) {
  struct Case {
    double Angle;
    bool Paper;
  };
  for (const Case k : {Case{std::numbers::pi / 6, false}, Case{0.0, true}, Case{std::numbers::pi / 6, true}}) {
    TSurface s(false, k.Angle, k.Paper);
    s.canvas->SetAbort(true);
    const TBlock b = Indexed(kRows);
    EXPECT_THROW(s.Draw(b, {20, 12}, Palette(), true), EAbortDraw);
    EXPECT_TRUE(s.Unlocked());
    EXPECT_TRUE(Drawn(s.bitmap).empty());
  }
}

TEST(DrawColorTile, AWorkBufferThatCannotBeHadIsOutOfMemory) {
  const std::size_t limit = TileBufferLimit();
  SetTileBufferLimit(100);  // the window image of 40 x 30 needs 1200 bytes
  TSurface turned(false, std::numbers::pi / 6);
  TBlock b = TrueColour(4, 4);
  try {
    turned.DrawTrue(b, {20, 12});
    ADD_FAILURE() << "no error";
  } catch (const EOutOfMemory& e) {
    EXPECT_STREQ(e.what(), "Brak pamięci");
  }
  EXPECT_TRUE(turned.Unlocked());
  EXPECT_TRUE(Drawn(turned.bitmap).empty());
  SetTileBufferLimit(limit);
}

TEST(DrawColorTile, ABlockShorterThanItsRectangleIsRefused) {
  TSurface s;
  const std::vector<std::uint8_t> bytes(15, 1);
  EXPECT_THROW(DrawIndexedTile(*s.canvas, {0, 0}, bytes, 4, TRect{0, 0, 3, 3}, Palette(), false), EInternalError);
  EXPECT_THROW(DrawIndexedTile(*s.canvas, {0, 0}, bytes, 4, TRect{0, 0, 4, 0}, Palette(), false), EInternalError)
      << "a row wider than its stride";
}

// On paper: 240 x 120 in blocks of 60, entry 1 (black) where the block's
// column and row add up to an even number, entry 0 transparent elsewhere;
// the same through the masked transfer and pixel by pixel, and turned.
TEST(DrawColorTile, PrintsTheSamePictureInOneTransferAndPixelByPixel) {
  std::vector<std::string> rows(120, std::string(240, '0'));
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 240; ++x)
      if ((x / 60 + y / 60) % 2 == 0) rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = '1';
  const TBlock b = Indexed(rows);
  TTileColours colours;
  colours.Set(0, 0xFFFFFF, true);
  colours.Set(1, 0x000000, false);
  struct Case {
    bool PointPrint;
    double Angle;
  };
  for (const Case k : {Case{false, 0.0}, Case{true, 0.0}, Case{false, std::numbers::pi / 2}}) {
    ScratchFolder dir;
    platform::TPrinterSettings printerSettings;
    printerSettings.OutputFile = dir / "raster.pdf";
    platform::TPrinter printer(printerSettings);  // 600 dots per inch
    ASSERT_TRUE(printer.BeginDoc());
    TWindowDim dim;
    ShowWorld(dim, printer.Canvas().Width(), printer.Canvas().Height(), k.Angle);
    TPaperCanvas canvas(&printer.Canvas(), &dim, nullptr);
    DrawIndexedTile(canvas, OriginFor(dim, {600, 600}, b.Rect), b.Bytes, b.Stride, b.Rect, colours, k.PointPrint);
    ASSERT_TRUE(printer.EndDoc());
    const pdftest::TGreyPage page = pdftest::Render(printerSettings.OutputFile, 1, 150, dir / "strona");
    // 150 dots per inch: a quarter of the printer's dots. Turned by 90
    // degrees block (bx, by) lies at (600 - 60 by - 30, 600 + 60 bx + 30).
    for (int by = 0; by < 2; ++by)
      for (int bx = 0; bx < 4; ++bx) {
        const int x = k.Angle == 0.0 ? 600 + 60 * bx + 30 : 600 - 60 * by - 30;
        const int y = k.Angle == 0.0 ? 600 + 60 * by + 30 : 600 + 60 * bx + 30;
        EXPECT_EQ(page.Dark(x / 4, y / 4), (bx + by) % 2 == 0)
            << "block " << bx << "," << by << " point " << k.PointPrint << " angle " << k.Angle;
      }
    EXPECT_FALSE(page.Dark(100, 100));
  }
}

}  // namespace colortiletest
