// The tiled raster itself (tile geometry, the coders by compression code,
// the JPEG defaults, the name) and its drawing as pictures on an image
// surface: 1:1 with a window edge inside a tile, the level chosen, one
// pixel, the small frame, printing in overlapping parts, an abort in the
// middle of a tile row and a damaged tile.
#include <gtest/gtest.h>

#include <map>
#include <numbers>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../../common/scratch_folder.h"
#include "../common/tiledfiles.h"
#include "drawing/realcanvas.h"
#include "drawing/windowdim.h"
#include "foundation/errors.h"
#include "platform/gui/app/responder.h"
#include "platform/paint/gdiimage.h"
#include "rasters/formats/levelbuilder.h"
#include "rasters/tiled/newraster.h"
#include "rasters/tiled/rasterreader.h"
#include "rasters/tiled/tiledkinds.h"
#include "rasters/tiled/truecolorraster.h"
#include "shell/document/cadastral.h"

namespace tileddrawtest {

using Picture = std::map<std::pair<int, int>, platform::TColor>;
constexpr platform::TColor kGround = 0xFFFFFF;
constexpr std::uint32_t kRasterColour = 0x0000FF;

// The colour of pixel (X, Y) of level Level of a pattern file with tiles of
// Side, Across tiles a row (tiledfiles.h: the tile's value or noise; blue,
// green + 1, red + 2).
platform::TColor PatternColour(std::uint32_t Level, std::uint32_t X, std::uint32_t Y, std::uint32_t Side,
                               std::uint32_t Across) {
  const std::uint8_t v = ((X ^ Y) & 1) == 0 ? tiledtest::TileValue(Level, (Y / Side) * Across + X / Side)
                                            : static_cast<std::uint8_t>((X * 2654435761u + Y * 40503u) >> 11);
  return platform::RGB(static_cast<std::uint8_t>(v + 2), static_cast<std::uint8_t>(v + 1), v);
}

// A 24-bit zip file of Width x Height at level 0 with Levels levels (each
// half the one before) placed on the world rectangle Y0..Y0 + Across,
// X0..X0 + Down.
std::string TrueFile(std::uint32_t Width, std::uint32_t Height, std::uint16_t Side, std::uint32_t Levels, double Y0,
                     double X0, double Across, double Down, std::uint8_t Compression = tvn::kCompressZip) {
  static tvn::TTileCoders coders;
  std::vector<tvn::TTvnLevel> levels;
  std::uint32_t w = Width, h = Height;
  for (std::uint32_t l = 0; l < Levels; ++l, w = std::max(1u, w / 2), h = std::max(1u, h / 2))
    levels.push_back(tiledtest::PatternLevel(l, w, h, Side, 24, *coders.ForCompression(Compression)));
  tvn::TTvnHeader header = tiledtest::Header(24, Compression, Side, Width, Height);
  header.RealY1 = header.Y1 = Y0;
  header.RealX1 = header.X1 = X0;
  header.RealY2 = header.Y2 = Y0 + Across;
  header.RealX2 = header.X2 = X0 + Down;
  return tiledtest::ToString(tiledtest::FileBytes(header, tvn::TColorCorrectionBlock{}, std::move(levels)));
}

// A true-colour raster that counts its drawing brackets, records the blocks
// it draws, and sets the canvas's abort flag once AbortAfter tiles were
// decoded (0: never).
class TRecordingRaster : public TTrueColorRaster {
public:
  using TTrueColorRaster::TTrueColorRaster;
  void BeginDrawTiles() override { ++Begun; }
  void EndDrawTiles() override { ++Ended; }
  void DrawTile(TRealCanvas& Canvas, const TRealPoint& Origin, std::span<const std::uint8_t> Block,
                std::int32_t Stride, const TRect& Rect) override {
    Blocks.push_back(Rect);
    TTrueColorRaster::DrawTile(Canvas, Origin, Block, Stride, Rect);
  }
  std::vector<std::uint8_t> ToDisplayForm(std::vector<std::uint8_t> Tile) override {
    if (AbortAfter > 0 && ++Decoded == AbortAfter && AbortCanvas != nullptr) AbortCanvas->SetAbort(true);
    return Tile;
  }
  int Begun = 0;
  int Ended = 0;
  int Decoded = 0;
  int AbortAfter = 0;
  TRealCanvas* AbortCanvas = nullptr;
  std::vector<TRect> Blocks;
};

// The recording kind for 24-bit files while it lives; the registered kinds
// come back after.
class TRecordingKind {
public:
  TRecordingKind() {
    RegisterTiledRasterKinds();
    saved_ = RasterKindMaker(tvn::TRasterKind::TrueColor);
    RegisterRasterKind(tvn::TRasterKind::TrueColor, [](const std::string& FileName, std::uint32_t Colour,
                                                       const tvn::TTvnHeader& Header, TRasterReader& Reader) {
      return std::unique_ptr<TNewRaster>(std::make_unique<TRecordingRaster>(FileName, Colour, Header, Reader));
    });
  }
  ~TRecordingKind() { RegisterRasterKind(tvn::TRasterKind::TrueColor, saved_); }
  TRecordingKind(const TRecordingKind&) = delete;
  TRecordingKind& operator=(const TRecordingKind&) = delete;

private:
  TRasterKindMaker saved_;
};

class TPaperCanvas : public TRealCanvas {
public:
  using TRealCanvas::TRealCanvas;
  bool IsPrinting() const override { return true; }
};

// A white image surface of W x H showing the world from (X1, Y1) with Units
// world units a device pixel.
struct TSurface {
  TSurface(int W, int H, double Y1, double X1, double Units, bool Paper = false, double Angle = 0.0)
      : bitmap(W, H, kGround) {
    if (Angle != 0.0) dim.SetAngle(Angle);
    dim.X1 = X1;
    dim.Y1 = Y1;
    dim.X2 = X1 + H * Units;
    dim.Y2 = Y1 + W * Units;
    dim.SetDeviceSize(W, H);
    canvas = Paper ? std::make_unique<TPaperCanvas>(&bitmap.Canvas(), &dim, nullptr)
                   : std::make_unique<TRealCanvas>(&bitmap.Canvas(), &dim, nullptr);
  }
  Picture Drawn() const {
    Picture out;
    for (int y = 0; y < bitmap.Height(); ++y)
      for (int x = 0; x < bitmap.Width(); ++x)
        if (bitmap.Pixel(x, y) != kGround) out[{x, y}] = bitmap.Pixel(x, y);
    return out;
  }
  platform::TBitmap bitmap;
  TWindowDim dim;
  std::unique_ptr<TRealCanvas> canvas;
};

class TiledDraw : public ::testing::Test {
protected:
  TRecordingRaster& Open(const std::string& Bytes) {
    const std::string path = folder.Put("r" + std::to_string(rasters.size()) + ".tvn", Bytes);
    std::unique_ptr<TNewRaster> r = reader.Open(path, kRasterColour);
    EXPECT_NE(r, nullptr);
    rasters.push_back(std::move(r));
    return dynamic_cast<TRecordingRaster&>(*rasters.back());
  }
  TRecordingKind kind;
  ScratchFolder folder;
  platform::TScriptedResponder responder{[](const std::string& f) { ADD_FAILURE() << f; }};
  TRasterReader reader;
  std::vector<std::unique_ptr<TNewRaster>> rasters;
};

// --- The tiled raster ---

TEST(TiledRaster, TileGeometryAndTileSizes) {
  tvn::TLevelRecord record;
  record.Width = 1000;
  record.Height = 600;
  const TRasColorPlanHeaderC level(record, std::vector<std::uint32_t>(13, 0), 256);
  EXPECT_EQ(level.TilesAcross, 4u);
  EXPECT_EQ(level.TilesDown, 3u);
  EXPECT_EQ(level.TileCount(), 12u);
  EXPECT_EQ(1000 - 3 * 256, 232) << "the eastern tiles' used columns";

  tiledtest::TPlainKinds kinds;
  TRasterReader reader;
  const std::pair<std::uint8_t, std::size_t> sizes[] = {{1, 8192}, {8, 65536}, {24, 196608}, {4, 0}, {32, 0}};
  for (auto [bits, bytes] : sizes) {
    tiledtest::TPlainTiledRaster r("a.tvn", 0, tiledtest::Header(bits, tvn::kCompressZip, 256, 1000, 600), reader);
    EXPECT_EQ(r.TileByteSize(), bytes) << int{bits} << " bits";
  }
}

TEST(TiledRaster, NameIsTheTitlesFirstThirteenCharacters) {
  tiledtest::TPlainKinds kinds;
  TRasterReader reader;
  tvn::TTvnHeader h = tiledtest::Header(8, tvn::kCompressZip, 64, 64, 64);
  h.Name = "ŁÓDŹ.125.30ABC";  // 16 characters in all, Polish letters among them
  h.Name += "DE";
  tiledtest::TPlainTiledRaster r("a.tvn", 0, h, reader);
  EXPECT_EQ(r.GetName(), "ŁÓDŹ.125.30AB");
}

// Codes 1 and 10 compress alike and read back, and a cut stream raises;
// JPEG failures raise the coders' messages both ways.
TEST(TiledRaster, TileCodingByCompressionCode) {
  tiledtest::TPlainKinds kinds;
  TRasterReader reader;
  std::vector<std::uint8_t> tile(64 * 64);
  for (std::size_t i = 0; i < tile.size(); ++i) tile[i] = static_cast<std::uint8_t>(i * 7 / 64);
  std::vector<std::vector<std::uint8_t>> packed;
  for (std::uint8_t code : {tvn::kCompressZip, tvn::kCompressValues}) {
    tiledtest::TPlainTiledRaster r("a.tvn", 0, tiledtest::Header(8, code, 64, 64, 64), reader);
    std::vector<std::uint8_t> dest(2 * tile.size());
    dest.resize(r.CompressTile(dest, tile, 64));
    packed.push_back(dest);
    std::vector<std::uint8_t> back(tile.size());
    r.DecompressTile(back, back.size(), dest, 64);
    EXPECT_EQ(back, tile) << int{code};
    try {
      r.DecompressTile(back, back.size(), std::span<const std::uint8_t>(dest.data(), dest.size() / 2), 64);
      ADD_FAILURE() << "a cut zip tile read";
    } catch (const ETvError& e) {
      EXPECT_STREQ(e.what(), "Błąd podczas dekompresji");
    }
  }
  EXPECT_EQ(packed[0], packed[1]);
  std::vector<std::uint8_t> dest(2 * tile.size());

  // A one-bit tile is no JPEG picture; a stream of noise no JPEG stream.
  tiledtest::TPlainTiledRaster mono("a.tvn", 0, tiledtest::Header(1, tvn::kCompressJpeg, 64, 64, 64), reader);
  const std::vector<std::uint8_t> bits(64 * 64 / 8, 0x55);
  try {
    mono.CompressTile(dest, bits, 64);
    ADD_FAILURE() << "a one-bit JPEG tile written";
  } catch (const ETvError& e) {
    EXPECT_STREQ(e.what(), "Błąd podczas kompresji");
  }
  tiledtest::TPlainTiledRaster colour("a.tvn", 0, tiledtest::Header(24, tvn::kCompressJpeg, 64, 64, 64), reader);
  std::vector<std::uint8_t> pixels(3 * 64 * 64);
  const std::vector<std::uint8_t> noise(300, 0x3C);
  try {
    colour.DecompressTile(pixels, pixels.size(), noise, 64);
    ADD_FAILURE() << "noise read as a JPEG tile";
  } catch (const ETvError& e) {
    EXPECT_STREQ(e.what(), "Błąd podczas dekompresji");
  }
}

// InitJpeg reaches the coder of the reader the sink serves.
TEST(TiledRaster, JpegDefaultsReachTheReadersCoder) {
  TRasterReader reader;
  EXPECT_EQ(reader.Coders().Jpeg().Settings(), (tvn::TJpegSettings{80, 0, true}));
  SetJpegDefaultsSink([&](std::uint32_t packed) { reader.SetJpegDefaults(packed); });
  InitJpeg(55, 1, false);
  SetJpegDefaultsSink(nullptr);
  EXPECT_EQ(reader.Coders().Jpeg().Settings(), (tvn::TJpegSettings{55, 1, false}));
}

// --- Drawing ---

// 1:1, the window's left edge 20 pixels into the first tile column and its
// top edge inside the second tile row: every device pixel shows its source
// pixel, the rest stays; level 0 at 1:1 on screen is full resolution.
TEST_F(TiledDraw, OneToOneWithTheWindowEdgeInsideATile) {
  TRecordingRaster& r = Open(TrueFile(100, 70, 32, 1, 10, 5, 100, 70));
  TSurface s(80, 50, 30, 0, 1.0);
  r.Draw(*s.canvas);
  Picture expected;
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 80; ++x) {
      const int column = 30 + x - 10;  // world Y of the pixel's left edge minus the raster's west
      const int row = 75 - (50 - y);   // the raster's north minus world X of the pixel's top edge
      if (column < 100 && row >= 0 && row < 70)
        expected[{x, y}] = PatternColour(0, static_cast<std::uint32_t>(column), static_cast<std::uint32_t>(row), 32, 4);
    }
  EXPECT_EQ(s.Drawn(), expected);
  EXPECT_TRUE(r.FullResolution.load());
  EXPECT_EQ(r.Begun, 1);
  EXPECT_EQ(r.Ended, 1);
}

TEST_F(TiledDraw, TheLevelClosestToTheOutputAndOnEqualDifferencesTheCoarser) {
  // Levels of 1, 0.5 and 0.25 pixels a world unit across.
  TRecordingRaster& r = Open(TrueFile(100, 72, 16, 3, 0, 0, 100, 72));
  const std::pair<double, std::int32_t> cases[] = {{1.0, 0},  {0.75, 1}, {0.7501, 0}, {0.5, 1},
                                                   {0.375, 2}, {0.1, 2},  {40.0, 0}};
  for (auto [scale, level] : cases) EXPECT_EQ(r.ChooseLevel(scale), level) << scale;

  // Two units a pixel: level 1 shown 1:1, not at full resolution.
  TSurface s(50, 36, 0, 0, 2.0);
  r.Draw(*s.canvas);
  EXPECT_EQ(r.DrawLevel.load(), 1);
  EXPECT_FALSE(r.FullResolution.load());
  Picture expected;
  for (std::uint32_t y = 0; y < 36; ++y)
    for (std::uint32_t x = 0; x < 50; ++x) expected[{x, y}] = PatternColour(1, x, y, 16, 4);
  EXPECT_EQ(s.Drawn(), expected);
}

// Magnified three times and reduced by a third: every device pixel shows
// the source pixel under its middle or a neighbour of it (the maps round
// from the rectangles' inclusive edges).
TEST_F(TiledDraw, MagnifiedAndReducedPixelsComeFromUnderThem) {
  TRecordingRaster& r = Open(TrueFile(40, 30, 16, 1, 0, 0, 40, 30));
  for (double units : {1.0 / 3, 1.5}) {
    const int w = static_cast<int>(40 / units), h = static_cast<int>(30 / units);
    TSurface s(w, h, 0, 0, units);
    r.Draw(*s.canvas);
    int far = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int cx = static_cast<int>((x + 0.5) * units), cy = static_cast<int>((y + 0.5) * units);
        bool near = false;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int sx = cx + dx, sy = cy + dy;
            if (sx < 0 || sy < 0 || sx >= 40 || sy >= 30) continue;
            const auto ux = static_cast<std::uint32_t>(sx), uy = static_cast<std::uint32_t>(sy);
            near = near || s.bitmap.Pixel(x, y) == PatternColour(0, ux, uy, 16, 3);
          }
        far += near ? 0 : 1;
      }
    EXPECT_EQ(far, 0) << units;
    EXPECT_FALSE(r.FullResolution.load() && units > 1);
  }
}

// A two-colour raster: its set pixels in the raster's colour, the others
// leave the canvas, the window's edge 5 pixels into the first tile.
TEST_F(TiledDraw, TwoColourPixelsInTheRastersColour) {
  static tvn::TTileCoders coders;
  const auto set = [](std::uint32_t X, std::uint32_t Y) { return (X * 3 + Y) % 7 == 0; };
  tvn::TLevelBuilder builder(40, 30, 16, 1, coders.Zip());
  for (std::uint32_t y = 0; y < 30; ++y) {
    std::uint8_t* line = builder.Line(y);
    std::fill_n(line, builder.LineBytes(), 0);
    for (std::uint32_t x = 0; x < 40; ++x)
      if (set(x, y)) line[x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
  }
  std::vector<tvn::TTvnLevel> levels;
  levels.push_back(builder.Finish());
  tvn::TTvnHeader header = tiledtest::Header(1, tvn::kCompressZip, 16, 40, 30);
  header.RealY2 = header.Y2 = 40;
  header.RealX2 = header.X2 = 30;
  const std::string path = folder.Put("mono.tvn", tiledtest::ToString(tiledtest::FileBytes(header, {}, std::move(levels))));
  std::unique_ptr<TNewRaster> r = reader.Open(path, kRasterColour);
  ASSERT_NE(r, nullptr);
  TSurface s(35, 30, 5, 0, 1.0);
  r->Draw(*s.canvas);
  Picture expected;
  for (std::uint32_t y = 0; y < 30; ++y)
    for (std::uint32_t x = 5; x < 40; ++x)
      if (set(x, y)) expected[{static_cast<int>(x) - 5, static_cast<int>(y)}] = kRasterColour;
  EXPECT_EQ(s.Drawn(), expected);
}

// Zoomed out until the raster covers less than two pixels: one pixel in the
// raster's colour; outside the window or without width: nothing.
TEST_F(TiledDraw, ARasterOfAboutOnePixelAndNone) {
  TRecordingRaster& r = Open(TrueFile(64, 64, 32, 1, 0, 0, 100, 100));
  TSurface far(20, 20, 0, 0, 1000.0);
  r.Draw(*far.canvas);
  EXPECT_EQ(far.Drawn(), (Picture{{{0, 19}, kRasterColour}}));
  EXPECT_EQ(r.Begun, 0);

  TSurface outside(20, 20, 101, 0, 1.0);
  r.Draw(*outside.canvas);
  EXPECT_TRUE(outside.Drawn().empty());
  TRecordingRaster& flat = Open(TrueFile(64, 64, 32, 1, 0, 0, 0, 100));
  TSurface s(20, 20, 0, 0, 1.0);
  flat.Draw(*s.canvas);
  EXPECT_TRUE(s.Drawn().empty());
}

// Two to six pixels wide: a one-pixel frame in the raster's colour; seven:
// the picture.
TEST_F(TiledDraw, ASmallRasterIsAFrame) {
  TRecordingRaster& r = Open(TrueFile(64, 64, 32, 1, 0, 0, 100, 100));
  for (int n = 2; n <= 7; ++n) {
    TSurface s(20, 20, 0, 0, 100.0 / n);
    r.Draw(*s.canvas);
    Picture frame;
    for (int y = 20 - n; y < 20; ++y)
      for (int x = 0; x < n; ++x)
        if (x == 0 || y == 20 - n || x == n - 1 || y == 19) frame[{x, y}] = kRasterColour;
    if (n < 7) {
      EXPECT_EQ(s.Drawn(), frame) << n;
    } else {
      EXPECT_NE(s.Drawn(), frame);
      EXPECT_EQ(s.Drawn().size(), 49u);
    }
  }
}

// On paper the window is drawn in parts of at most 601 x 601 pixels that
// overlap by one, with the screen's picture.
TEST_F(TiledDraw, PrintingInOverlappingParts) {
  TRecordingRaster& r = Open(TrueFile(1300, 700, 128, 1, 0, 0, 1300, 700));
  TSurface screen(1300, 700, 0, 0, 1.0);
  r.Draw(*screen.canvas);
  ASSERT_EQ(r.Blocks.size(), 1u);
  r.Blocks.clear();
  TSurface paper(1300, 700, 0, 0, 1.0, true);
  r.Draw(*paper.canvas);
  EXPECT_FALSE(r.FullResolution.load()) << "printing never turns the lamp green";
  ASSERT_EQ(r.Blocks.size(), 6u);
  for (const TRect& b : r.Blocks) {
    EXPECT_LE(b.Right - b.Left + 1, 601);
    EXPECT_LE(b.Bottom - b.Top + 1, 601);
  }
  // The first part: the bottom-left 601 x 601 pixels.
  EXPECT_EQ(r.Blocks[0], (TRect{0, 99, 600, 699}));
  // Along Y next: its left column the first's last.
  EXPECT_EQ(r.Blocks[1].Left, 0);
  EXPECT_EQ(r.Blocks[1].Right, 600);
  int differing = 0;
  for (int y = 0; y < 700; ++y)
    for (int x = 0; x < 1300; ++x) differing += paper.bitmap.Pixel(x, y) != screen.bitmap.Pixel(x, y) ? 1 : 0;
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(screen.bitmap.Pixel(1299, 0), PatternColour(0, 1299, 0, 128, 11));
}

// The abort flag, raised while the second tile of the second tile row is
// fetched, ends the drawing before the next tile: nothing on the canvas,
// the brackets closed, and the raster draws whole afterwards.
TEST_F(TiledDraw, AnAbortInTheMiddleOfATileRowDrawsNothing) {
  TRecordingRaster& r = Open(TrueFile(100, 70, 32, 1, 0, 0, 100, 70));
  TSurface s(100, 70, 0, 0, 1.0);
  r.AbortAfter = 6;
  r.AbortCanvas = s.canvas.get();
  EXPECT_THROW(r.Draw(*s.canvas), EAbortDraw);
  EXPECT_EQ(r.Decoded, 6);
  EXPECT_TRUE(s.Drawn().empty());
  EXPECT_EQ(r.Begun, 1);
  EXPECT_EQ(r.Ended, 1);
  EXPECT_TRUE(r.Blocks.empty());
  s.canvas->SetAbort(false);
  r.AbortAfter = 0;
  r.Draw(*s.canvas);
  EXPECT_EQ(s.Drawn().size(), 7000u);
}

// A JPEG tile that does not decode: "Błąd podczas dekompresji" reaches the
// redraw, and nothing of the window is drawn.
TEST_F(TiledDraw, ADamagedJpegTileRaises) {
  static tvn::TTileCoders coders;
  tvn::TTvnLevel level = tiledtest::PatternLevel(0, 64, 64, 32, 24, coders.Jpeg());
  std::fill_n(level.Data.begin() + level.Table[3], 16, 0);  // the last tile's stream head
  tvn::TTvnHeader header = tiledtest::Header(24, tvn::kCompressJpeg, 32, 64, 64);
  header.RealY2 = header.Y2 = 64;
  header.RealX2 = header.X2 = 64;
  std::vector<tvn::TTvnLevel> levels;
  levels.push_back(std::move(level));
  TRecordingRaster& r =
      Open(tiledtest::ToString(tiledtest::FileBytes(header, tvn::TColorCorrectionBlock{}, std::move(levels))));
  TSurface s(64, 64, 0, 0, 1.0);
  try {
    r.Draw(*s.canvas);
    ADD_FAILURE() << "a damaged tile drawn";
  } catch (const ETvError& e) {
    EXPECT_STREQ(e.what(), "Błąd podczas dekompresji");
  }
  EXPECT_TRUE(s.Drawn().empty());
  EXPECT_EQ(r.Ended, 1);
}

// On a view turned by 30 degrees a pixel lands at its truncated turned
// offset from the raster's north-west corner, with the neighbour its
// fraction asks for: the last pixel of a raster of 15 x 5, (14, 4), turns
// to (10.124, 10.464) and also paints the one to its left; that of a raster
// of 13 x 2, (12, 1), to (9.892, 6.866) and also the ones to its right and
// below. The other pixels are transparent.
TEST_F(TiledDraw, TurnedPixelsFillTheirEdgeNeighbours) {
  struct Case {
    std::uint32_t I, J;
    std::vector<std::pair<int, int>> Offsets;
  };
  const Case cases[] = {{14, 4, {{10, 10}, {9, 10}}}, {12, 1, {{9, 6}, {10, 6}, {9, 7}}}};
  static tvn::TTileCoders coders;
  for (const Case& k : cases) {
    tvn::TLevelBuilder builder(k.I + 1, k.J + 1, 16, 8, coders.Zip());
    for (std::uint32_t y = 0; y <= k.J; ++y) std::fill_n(builder.Line(y), k.I + 1, 0);
    builder.Line(k.J)[k.I] = 1;
    std::vector<tvn::TTvnLevel> levels;
    levels.push_back(builder.Finish());
    tvn::TPaletteBlock palette;
    palette.Entries.resize(2);
    palette.Entries[0].Transparent = 1;
    palette.Entries[1].DisplayColor = 0xFF0000;
    tvn::TTvnHeader header = tiledtest::Header(8, tvn::kCompressZip, 16, k.I + 1, k.J + 1);
    header.RealY1 = header.Y1 = 20;
    header.RealY2 = header.Y2 = 20 + k.I + 1;
    header.RealX1 = header.X1 = 10;
    header.RealX2 = header.X2 = 10 + k.J + 1;
    const std::string path = folder.Put("obrot" + std::to_string(k.I) + ".tvn",
                                        tiledtest::ToString(tiledtest::FileBytes(header, palette, std::move(levels))));
    std::unique_ptr<TNewRaster> r = reader.Open(path, kRasterColour);
    ASSERT_NE(r, nullptr);
    TSurface s(40, 30, 0, 0, 1.0, false, std::numbers::pi / 6);
    r->Draw(*s.canvas);
    const TPoint d = s.dim.WorldToDevicePt(TRealPoint{header.RealX2, 20});
    Picture expected;
    for (auto [x, y] : k.Offsets) expected[{d.X + x, d.Y + y}] = 0xFF0000;
    EXPECT_EQ(s.Drawn(), expected) << k.I << "," << k.J;
  }
}

}  // namespace tileddrawtest
