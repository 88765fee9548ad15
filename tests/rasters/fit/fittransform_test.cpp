// The fit transforms of tiled rasters: the source pixel of each simple
// transform, the quarter turns, cut and mirror on small rasters of every
// depth, the affine fit's coefficients, residuals, mean error and report,
// the orthophoto fits, the refusals with their messages, the pixels that
// fall outside the old grid and the palette counts, the shift, and that an
// abort, a singular system or a compression failure leave the raster as it
// was with the main form enabled again.
#include "rasters/fit/fittransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../../common/file_bytes.h"
#include "../../common/scratch_folder.h"
#include "../common/tiledfiles.h"
#include "common/fail.h"
#include "controls/smallwnd.h"
#include "foundation/errors.h"
#include "platform/files/codepage.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/messages.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/forms/forms.h"
#include "rasters/common/tiledkind.h"
#include "rasters/fit/terrain.h"
#include "rasters/formats/levelbuilder.h"
#include "rasters/tiled/newraster.h"
#include "rasters/tiled/rasterreader.h"

namespace fittransformtest {

using platform::TScriptedResponder;
using tiledtest::TPlainTiledRaster;
// The value of pixel (X, Y); for one bit a set pixel where it is odd, for
// 24 bits the three bytes V, V + 1, V + 2.
using Pixel = std::function<std::uint8_t(std::uint32_t X, std::uint32_t Y)>;

// A raster of Bits over a zip-compressed level 0 of Width x Height pixels,
// tiles of Side, and (8 bits) a palette of 256 entries.
std::unique_ptr<TPlainTiledRaster> MakeRaster(TRasterReader& Reader, std::uint8_t Bits, std::uint32_t Width,
                                              std::uint32_t Height, std::uint16_t Side, const Pixel& Value) {
  auto raster = std::make_unique<TPlainTiledRaster>("a.tvn", 0, SmallHeader(Bits, Width, Height, Side), Reader);
  if (Bits == 8) raster->Palette.Entries.resize(256);
  tvn::TLevelBuilder builder(Width, Height, Side, Bits, *Reader.Coders().ForCompression(raster->Header.Compression));
  for (std::uint32_t y = 0; y < Height; ++y) {
    std::uint8_t* line = builder.Line(y);
    for (std::uint32_t x = 0; x < Width; ++x) {
      const std::uint8_t v = Value(x, y);
      if (Bits == 1) {
        if (v & 1) line[x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
      } else {
        for (std::uint32_t b = 0; b < Bits / 8u; ++b) line[x * (Bits / 8u) + b] = static_cast<std::uint8_t>(v + b);
      }
    }
  }
  tvn::TTvnLevel built = builder.Finish();
  tvn::TLevelRecord record;
  record.Width = Width;
  record.Height = Height;
  auto level = std::make_unique<TRasColorPlanHeaderC>(record, std::move(built.Table), Side);
  level->Data = std::move(built.Data);
  level->Loaded = true;
  raster->Levels.push_back(std::move(level));
  return raster;
}

// The pixels of level 0 within its width and height, row by row: one byte
// a pixel (0 or 1 for one bit), three for 24 bits.
std::vector<std::uint8_t> Pixels(const TNewRaster& Raster) {
  const TRasColorPlanHeaderC& level = *Raster.Levels[0];
  const std::uint32_t s = Raster.TileSide();
  const std::uint32_t bytes = Raster.Header.BitsPerPixel == 24 ? 3 : 1;
  std::vector<std::uint8_t> tile(Raster.TileByteSize());
  std::vector<std::uint8_t> out(std::size_t{level.Width} * level.Height * bytes);
  for (std::uint32_t ty = 0; ty < level.TilesDown; ++ty)
    for (std::uint32_t tx = 0; tx < level.TilesAcross; ++tx) {
      Raster.DecompressTile(tile, tile.size(), level.TileBytes(std::size_t{ty} * level.TilesAcross + tx), s);
      for (std::uint32_t r = 0; r < s && ty * s + r < level.Height; ++r)
        for (std::uint32_t c = 0; c < s && tx * s + c < level.Width; ++c) {
          const std::size_t at = std::size_t{r} * s + c;
          const std::size_t to = (std::size_t{ty * s + r} * level.Width + tx * s + c) * bytes;
          if (bytes == 3)
            for (int b = 0; b < 3; ++b) out[to + b] = tile[3 * at + b];
          else if (Raster.Header.BitsPerPixel == 1)
            out[to] = (tile[at / 8] >> (7 - at % 8)) & 1;
          else
            out[to] = tile[at];
        }
    }
  return out;
}

// Everything a failed transform must leave as it was.
struct Snapshot {
  explicit Snapshot(const TNewRaster& Raster)
      : Header(Raster.Header),
        Table(Raster.Levels[0]->Table),
        Data(Raster.Levels[0]->Data),
        Width(Raster.Levels[0]->Width),
        Height(Raster.Levels[0]->Height),
        Palette(Raster.Palette) {}
  bool operator==(const Snapshot&) const = default;
  tvn::TTvnHeader Header;
  std::vector<std::uint32_t> Table;
  std::vector<std::uint8_t> Data;
  std::uint32_t Width, Height;
  tvn::TPaletteBlock Palette;
};

std::uint8_t Pattern(std::uint32_t X, std::uint32_t Y) { return static_cast<std::uint8_t>((X * 7 + Y * 13) % 251); }

// A fit point: map (Y, X), height Z, pixel (Column, Row).
TRasterFitPoint FitPoint(double Y, double X, double Z, double Column, double Row) {
  TRasterFitPoint p;
  p.A = Y;
  p.B = X;
  p.C = Z;
  p.D = Column;
  p.E = Row;
  return p;
}

// The texts of the message boxes shown.
std::vector<std::string> Messages(const TScriptedResponder& Responder) {
  std::vector<std::string> texts;
  for (const platform::TShownModal& shown : Responder.Shown())
    if (shown.kind == platform::TModalKind::MessageBox) texts.push_back(shown.text);
  return texts;
}

// A terrain of one height everywhere.
class FlatTerrain : public TOrtoLandDescr {
public:
  explicit FlatTerrain(double Z) : TOrtoLandDescr(Z) {}
  double GetZ(double, double) override { return DefaultZ(); }
};

// The program's main form while a test lives, enabled.
class MainForm {
public:
  MainForm() : form_(platform::MakeForm<platform::TForm>()) {
    form_->SetEnabled(true);
    platform::Application().SetMainForm(form_.get());
  }
  ~MainForm() { platform::Application().SetMainForm(nullptr); }
  MainForm(const MainForm&) = delete;
  MainForm& operator=(const MainForm&) = delete;
  bool Enabled() const { return form_->Enabled(); }

private:
  std::unique_ptr<platform::TForm> form_;
};

// --- The simple transforms ---

TEST(FitTransformMapPoint, SimpleTransformsNameTheirSourcePixels) {
  TRasterReader reader;
  auto raster = MakeRaster(reader, 8, 3, 5, 16, Pattern);
  // New grids 5 x 3 (the turns) or 3 x 5 (mirror, half turn).
  TRotate90 r90(*raster, TPoint{5, 3}, 0);
  TRotate180 r180(*raster, TPoint{3, 5}, 0);
  TRotate270 r270(*raster, TPoint{5, 3}, 0);
  TRotateMirror mirror(*raster, TPoint{3, 5}, 0);
  TCut cut(*raster, TPoint{2, 2}, TPoint{1, 3});
  struct Case {
    const TFitTransform* transform;
    TPoint dest, source;
  };
  const std::vector<Case> cases = {
      {&r90, {0, 0}, {0, 4}},  {&r90, {4, 0}, {0, 0}},    {&r90, {1, 2}, {2, 3}},    {&r180, {0, 0}, {2, 4}},
      {&r180, {2, 4}, {0, 0}}, {&r180, {1, 1}, {1, 3}},   {&r270, {0, 0}, {2, 0}},   {&r270, {4, 2}, {0, 4}},
      {&r270, {1, 2}, {0, 1}}, {&mirror, {0, 0}, {2, 0}}, {&mirror, {2, 4}, {0, 4}}, {&cut, {0, 0}, {1, 3}},
      {&cut, {1, 1}, {2, 4}},
  };
  for (const Case& c : cases) {
    const TPoint got = c.transform->MapPoint(c.dest);
    EXPECT_EQ(got.X, c.source.X) << typeid(*c.transform).name() << " " << c.dest.X << "," << c.dest.Y;
    EXPECT_EQ(got.Y, c.source.Y) << typeid(*c.transform).name() << " " << c.dest.X << "," << c.dest.Y;
  }
  // The rotation by any angle: a quarter turn with its shifts, halves to
  // the even neighbour.
  TRotateFit quarter(*raster, TPoint{5, 3}, 0, TRotationBlock{1.0, 0.0, TPoint{0, 0}, TPoint{2, 0}});
  EXPECT_EQ(quarter.MapPoint(TPoint{1, 2}).X, 0);
  EXPECT_EQ(quarter.MapPoint(TPoint{1, 2}).Y, 1);
  TRotateFit half(*raster, TPoint{5, 3}, 0, TRotationBlock{0.0, 0.5, TPoint{1, 0}, TPoint{0, 0}});
  EXPECT_EQ(half.MapPoint(TPoint{0, 3}).X, 0) << "0.5 to 0";
  EXPECT_EQ(half.MapPoint(TPoint{2, 5}).X, 2) << "1.5 to 2";
  EXPECT_EQ(half.MapPoint(TPoint{4, 5}).Y, 2) << "2.5 to 2";
}

TEST(FitTransformApply, QuarterTurnThenThreeQuartersGivesBackThePixelsAtEveryDepth) {
  for (const std::uint8_t bits : {1, 8, 24}) {
    TRasterReader reader;
    auto raster = MakeRaster(reader, bits, 40, 24, 16, Pattern);
    const std::vector<std::uint8_t> before = Pixels(*raster);
    TRotate90 turn(*raster, TPoint{24, 40}, 0);
    turn.ProgressCaption = kRotateProgressCaption;
    ASSERT_TRUE(turn.Apply()) << int{bits};
    EXPECT_EQ(raster->Header.Width, 24u);
    EXPECT_EQ(raster->Header.Height, 40u);
    EXPECT_EQ(raster->Levels[0]->TilesAcross, 2u);
    EXPECT_EQ(raster->Levels[0]->TilesDown, 3u);
    EXPECT_EQ(raster->Levels[0]->TableCount, 7u);
    const std::vector<std::uint8_t> turned = Pixels(*raster);
    const std::size_t bytes = bits == 24 ? 3 : 1;
    // The new top-left pixel is the old bottom-left one.
    for (std::size_t b = 0; b < bytes; ++b) EXPECT_EQ(turned[b], before[23 * 40 * bytes + b]) << int{bits};
    TRotate270 back(*raster, TPoint{40, 24}, 0);
    ASSERT_TRUE(back.Apply());
    EXPECT_EQ(Pixels(*raster), before) << int{bits};
  }
}

TEST(FitTransformApply, CutKeepsTheRectangleAndMirrorExchangesLeftAndRight) {
  TRasterReader reader;
  auto raster = MakeRaster(reader, 8, 40, 24, 16, Pattern);
  TCut cut(*raster, TPoint{20, 7}, TPoint{13, 9});
  ASSERT_TRUE(cut.Apply());
  ASSERT_EQ(raster->Header.Width, 20u);
  ASSERT_EQ(raster->Header.Height, 7u);
  std::vector<std::uint8_t> pixels = Pixels(*raster);
  for (std::uint32_t y = 0; y < 7; ++y)
    for (std::uint32_t x = 0; x < 20; ++x) ASSERT_EQ(pixels[y * 20 + x], Pattern(x + 13, y + 9)) << x << "," << y;
  TRotateMirror mirror(*raster, TPoint{20, 7}, 0);
  ASSERT_TRUE(mirror.Apply());
  pixels = Pixels(*raster);
  for (std::uint32_t y = 0; y < 7; ++y)
    for (std::uint32_t x = 0; x < 20; ++x) ASSERT_EQ(pixels[y * 20 + x], Pattern(19 - x + 13, y + 9));
}

// A source pixel left of or above the old grid: the fill colour at 24 bits,
// the fill index at 8 bits (the cleared value there), 0 at one bit; an
// 8-bit raster's counts hold every new pixel, those outside included.
TEST(FitTransformApply, PixelsOutsideTheOldGridAndThePaletteCounts) {
  for (const std::uint8_t bits : {1, 8, 24}) {
    TRasterReader reader;
    auto raster = MakeRaster(reader, bits, 20, 18, 16, [](std::uint32_t X, std::uint32_t Y) {
      return static_cast<std::uint8_t>(X + Y == 0 ? 1 : 3);
    });
    // Source = destination less (2, 1): the first two columns and the
    // first row come from outside.
    TRotateFit shift(*raster, TPoint{22, 19}, 0x0A0B0C, TRotationBlock{0.0, 1.0, TPoint{0, 0}, TPoint{-2, -1}});
    ASSERT_TRUE(shift.Apply());
    const std::vector<std::uint8_t> pixels = Pixels(*raster);
    const std::size_t bytes = bits == 24 ? 3 : 1;
    for (std::uint32_t y = 0; y < 19; ++y)
      for (std::uint32_t x = 0; x < 22; ++x) {
        const bool outside = x < 2 || y < 1;
        const std::uint8_t inner = (x == 2 && y == 1) ? 1 : 3;
        const std::size_t at = (std::size_t{y} * 22 + x) * bytes;
        if (bits == 24) {
          const std::vector<std::uint8_t> want =
              outside ? std::vector<std::uint8_t>{0x0C, 0x0B, 0x0A}
                      : std::vector<std::uint8_t>{inner, std::uint8_t(inner + 1), std::uint8_t(inner + 2)};
          ASSERT_EQ(std::vector<std::uint8_t>(pixels.begin() + at, pixels.begin() + at + 3), want) << x << "," << y;
        } else if (bits == 8) {
          ASSERT_EQ(pixels[at], outside ? 0x0C : inner) << x << "," << y;
        } else {
          ASSERT_EQ(pixels[at], outside ? 0 : 1) << x << "," << y;
        }
      }
    if (bits == 8) {
      // 22 x 19 new pixels: 2 x 19 + 20 outside, one pixel of index 1, the
      // rest of index 3.
      const auto& entries = raster->Palette.Entries;
      EXPECT_EQ(entries[0x0C].PixelCount, 58u);
      EXPECT_EQ(entries[1].PixelCount, 1u);
      EXPECT_EQ(entries[3].PixelCount, 22u * 19u - 59u);
      std::uint64_t sum = 0;
      for (const auto& e : entries) sum += e.PixelCount;
      EXPECT_EQ(sum, 22u * 19u);
    }
  }
}

// The source tiles are fetched through a cache of one tile here: the two
// held by the transform serve pixels that alternate between two tiles
// without decoding them again.
class Alternating : public TFitTransform {
public:
  using TFitTransform::TFitTransform;
  TPoint MapPoint(TPoint Dest) const override { return TPoint{(Dest.X % 2) * 256 + Dest.X / 2, Dest.Y}; }
};

TEST(FitTransformApply, TheLastTwoSourceTilesStayAtHandWhenTheCacheDropsThem) {
  ScratchFolder folder;
  tiledtest::TPlainKinds kinds;
  TRasterReader reader;
  TRasterBudgets budgets;
  budgets.Max256Raster = 1;       // level 0 stays in the file: each decoding reads it
  budgets.RasterCacheSize = 0.0;  // 100,000 bytes: one 8-bit tile of 256
  reader.SetBudgets(budgets);
  const std::string path = folder.Put("a.tvn", tiledtest::ToString(tiledtest::PatternFile(512, 256, 256)));
  std::unique_ptr<TNewRaster> raster = reader.Open(path, 0);
  ASSERT_NE(raster, nullptr);
  ASSERT_FALSE(raster->Levels[0]->IsLoaded());
  Alternating alternating(*raster, TPoint{512, 256}, 0);
  const std::uint64_t reads = reader.TileReads();
  ASSERT_TRUE(alternating.Apply());
  EXPECT_EQ(reader.TileReads() - reads, 2u) << "each source tile read once";
  const std::vector<std::uint8_t> pixels = Pixels(*raster);
  for (std::uint32_t y = 0; y < 256; y += 51)
    for (std::uint32_t x = 0; x < 512; ++x) {
      const std::uint32_t sx = (x % 2) * 256 + x / 2;
      const std::uint8_t want = ((sx ^ y) & 1) == 0 ? tiledtest::TileValue(0, sx / 256)
                                                    : static_cast<std::uint8_t>((sx * 2654435761u + y * 40503u) >> 11);
      ASSERT_EQ(pixels[y * 512 + x], want) << x << "," << y;
    }
}

// --- The affine fit ---

// Pixel to map: Y = 1000 + 0.5 c + 0.1 r, X = 5000 + 0.05 c - 0.4 r, with a
// deviation E in Y of the corners (+, -, -, +) that no affine map takes up.
std::vector<TRasterFitPoint> AffinePoints(double E) {
  const auto y = [](double C, double R) { return 1000 + 0.5 * C + 0.1 * R; };
  const auto x = [](double C, double R) { return 5000 + 0.05 * C - 0.4 * R; };
  return {FitPoint(y(0, 0) + E, x(0, 0), 0, 0, 0), FitPoint(y(10, 0) - E, x(10, 0), 0, 10, 0),
          FitPoint(y(0, 10) - E, x(0, 10), 0, 0, 10), FitPoint(y(10, 10) + E, x(10, 10), 0, 10, 10),
          FitPoint(y(5, 5), x(5, 5), 0, 5, 5)};
}

TEST(AfiFit, KnownCoefficientsResidualsAndMeanError) {
  TRasterReader reader;
  auto raster = MakeRaster(reader, 8, 40, 24, 16, Pattern);
  for (const double e : {0.0, 0.3}) {
    std::vector<TRasterFitPoint> points = AffinePoints(e);
    TAfiFit fit(*raster, 0, points.data(), static_cast<std::int32_t>(points.size()));
    const double mean = fit.MeanError();
    // Centroid (5, 5): Y = 1000 + 3 + 0.5 u + 0.1 v about the mean Y.
    EXPECT_NEAR(fit.PixelToMapY()[0], 0.0, 1e-9);
    EXPECT_NEAR(fit.PixelToMapY()[1], 0.5, 1e-9);
    EXPECT_NEAR(fit.PixelToMapY()[2], 0.1, 1e-9);
    EXPECT_NEAR(fit.PixelToMapX()[1], 0.05, 1e-9);
    EXPECT_NEAR(fit.PixelToMapX()[2], -0.4, 1e-9);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(points[i].Residual, e, 1e-6) << i;
    EXPECT_NEAR(points[4].Residual, 0.0, 1e-6);
    // sqrt(4 e^2 / (2 x 5 - 4)).
    EXPECT_NEAR(mean, std::sqrt(4 * e * e / 6), 1e-6);
  }
  // Nothing of the raster changed by the mean error alone.
  EXPECT_EQ(raster->Header.FitKind, kFitKindNone);
}

// Y = 1000 + 0.5 c, X = 5000 - 0.5 r: the same grid at its map place; a
// half turn, Y = 1000 - 0.5 c, X = 5000 + 0.5 r: the pixel corners turn
// about, so the first column and row come from outside the old grid.
TEST(AfiFit, ComputeResamplesAndPlacesTheRaster) {
  struct Case {
    double sy, sx;  // Y = 1000 + sy c, X = 5000 + sx r
    std::array<double, 4> rect;
    std::function<std::int32_t(std::uint32_t X, std::uint32_t Y)> source;  // -1 outside
  };
  const std::vector<Case> cases = {
      {0.5, -0.5, {1000, 4988, 1020, 5000}, [](std::uint32_t X, std::uint32_t Y) { return Pattern(X, Y); }},
      {-0.5,
       0.5,
       {980, 5000, 1000, 5012},
       [](std::uint32_t X, std::uint32_t Y) { return X == 0 || Y == 0 ? -1 : Pattern(40 - X, 24 - Y); }},
  };
  for (const Case& c : cases) {
    TRasterReader reader;
    auto raster = MakeRaster(reader, 8, 40, 24, 16, Pattern);
    std::vector<TRasterFitPoint> points;
    for (const auto& [col, row] : std::vector<std::pair<double, double>>{{0, 0}, {40, 0}, {0, 24}, {40, 24}, {13, 7}})
      points.push_back(FitPoint(1000 + c.sy * col, 5000 + c.sx * row, 0, col, row));
    TScriptedResponder responder(Fail);
    ScratchFolder folder;
    raster->ReportFile = folder / "raport.tmp";
    TAfiFit fit(*raster, 250, points.data(), static_cast<std::int32_t>(points.size()));
    fit.WriteReport();
    ASSERT_TRUE(fit.Compute());
    EXPECT_TRUE(responder.Shown().empty());
    EXPECT_EQ(raster->Header.Width, 40u);
    EXPECT_EQ(raster->Header.Height, 24u);
    EXPECT_EQ(raster->Header.FitKind, kFitKindAffine);
    EXPECT_NEAR(raster->Header.Quality, 0.0, 1e-6);
    const tvn::TTvnHeader& h = raster->Header;
    const std::array<double, 4> frame = {h.Y1, h.X1, h.Y2, h.X2};
    const std::array<double, 4> extent = {h.RealY1, h.RealX1, h.RealY2, h.RealX2};
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(frame[i], c.rect[i], 1e-6);
      EXPECT_NEAR(extent[i], c.rect[i], 1e-6);
    }
    EXPECT_NEAR(fit.PixelWidth(), 0.5, 1e-9);
    EXPECT_NEAR(fit.PixelHeight(), 0.5, 1e-9);
    const std::vector<std::uint8_t> pixels = Pixels(*raster);
    for (std::uint32_t y = 0; y < 24; ++y)
      for (std::uint32_t x = 0; x < 40; ++x) {
        const std::int32_t s = c.source(x, y);
        ASSERT_EQ(pixels[y * 40 + x], s < 0 ? 250 : s) << c.sy << ": " << x << "," << y;
      }
  }
}

// Points on one line (on the raster, or on the map only) and an orthophoto
// fit whose heights are all equal: the fit's message, no change.
TEST(AfiFit, SingularSystemsShowTheirMessageAndChangeNothing) {
  FlatTerrain terrain(100);
  struct Case {
    const char* what;
    std::function<std::unique_ptr<TAfiFit>(TNewRaster&, std::vector<TRasterFitPoint>&)> make;
    std::vector<TRasterFitPoint> points;
    const char* message;
    std::size_t shown;  // by WriteReport and Compute: the affine fit's mean
                        // error needs only the pixels to span a plane
  };
  std::vector<TRasterFitPoint> collinearPixels, collinearMap, flat, sloped;
  for (int i = 0; i < 6; ++i) {
    collinearPixels.push_back(FitPoint(1000 + i * 3.0, 5000 - i * i, 0, 2.0 * i, 3.0 * i));
    collinearMap.push_back(FitPoint(1000 + i * 2.0, 5000 + i * 4.0, 0, i % 3, i * i));
    flat.push_back(FitPoint(1000 + i * 3.0, 5000 - i * i, 100, i * 2.0, (i * i) % 7));
  }
  const auto afi = [](TNewRaster& R, std::vector<TRasterFitPoint>& P) {
    return std::make_unique<TAfiFit>(R, 0, P.data(), static_cast<std::int32_t>(P.size()));
  };
  const auto orto = [&terrain](TNewRaster& R, std::vector<TRasterFitPoint>& P) -> std::unique_ptr<TAfiFit> {
    return std::make_unique<TOrtoFit>(R, 0, P.data(), static_cast<std::int32_t>(P.size()), terrain);
  };
  const auto simple = [](TNewRaster& R, std::vector<TRasterFitPoint>& P) -> std::unique_ptr<TAfiFit> {
    return std::make_unique<TSimpleOrtoFit>(R, 0, P.data(), static_cast<std::int32_t>(P.size()));
  };
  const auto move = [](TNewRaster& R, std::vector<TRasterFitPoint>& P) -> std::unique_ptr<TAfiFit> {
    return std::make_unique<TMoveFit>(R, 0, P.data(), static_cast<std::int32_t>(P.size()));
  };
  const std::vector<Case> cases = {
      {"affine, pixels on a line", afi, collinearPixels, kFitSingularText, 2},
      {"affine, map points on a line", afi, collinearMap, kFitSingularText, 1},
      {"shift, pixels on a line", move, collinearPixels, kFitSingularText, 2},
      {"simplified orthophoto, map points on a line", simple, collinearMap, kFitSingularText, 2},
      {"orthophoto, equal heights", orto, flat, kOrtoFitSingularText, 2},
  };
  for (const Case& c : cases) {
    TRasterReader reader;
    MainForm main;
    ScratchFolder folder;
    auto raster = MakeRaster(reader, 8, 40, 24, 16, Pattern);
    raster->ReportFile = folder / "Ras1.tmp";
    raster->Header.FitKind = kFitKindCorners;
    raster->Header.Quality = 0.25;
    const Snapshot before(*raster);
    std::vector<TRasterFitPoint> points = c.points;
    TScriptedResponder responder(Fail);
    for (std::size_t i = 0; i < c.shown; ++i) responder.AnswerMessageBox(platform::IDOK);
    auto fit = c.make(*raster, points);
    fit->WriteReport();
    EXPECT_FALSE(fit->Compute()) << c.what;
    EXPECT_TRUE(fit->Singular()) << c.what;
    EXPECT_EQ(Messages(responder), std::vector<std::string>(c.shown, c.message)) << c.what;
    for (const platform::TShownModal& shown : responder.Shown()) {
      EXPECT_EQ(shown.caption, "");
      EXPECT_EQ(shown.flags & 0xF0u, platform::MB_ICONERROR);
    }
    EXPECT_TRUE(Snapshot(*raster) == before) << c.what;
    EXPECT_EQ(platform::FileExists(raster->ReportFile), c.shown == 1) << "no report of a refused mean error";
    EXPECT_TRUE(main.Enabled());
  }
}

// The orthophoto fit reproduces points made by a projective map with
// heights (centring the map points and the pixels keeps a map of that
// family): the residuals and the mean error are 0.
TEST(OrtoFit, PointsOfAProjectiveMapHaveNoResiduals) {
  TRasterReader reader;
  auto raster = MakeRaster(reader, 8, 40, 24, 16, Pattern);
  // Pixel from map (a, b) and height z.
  const std::array<double, 11> l = {2.0, 0.1, 0.01, 0.0, -0.2, -2.0, 0.02, 0.0, 0.001, 0.0005, 0.0001};
  std::vector<TRasterFitPoint> points;
  const double ys[] = {-5, 3, 7, -2, 1, 6, -6, 4};
  const double xs[] = {-4, -6, 5, 6, 0, 2, 3, -1};
  const double zs[] = {10, 20, 5, 15, 12, 8, 30, 1};
  for (int i = 0; i < 8; ++i) {
    const double a = ys[i], b = xs[i], z = zs[i];
    const double d = l[8] * a + l[9] * b + l[10] * z + 1;
    points.push_back(
        FitPoint(a, b, z, (l[0] * a + l[1] * b + l[2] * z + l[3]) / d, (l[4] * a + l[5] * b + l[6] * z + l[7]) / d));
  }
  FlatTerrain terrain(10);
  TOrtoFit fit(*raster, 0, points.data(), static_cast<std::int32_t>(points.size()), terrain);
  EXPECT_NEAR(fit.MeanError(), 0.0, 1e-6);
  for (const auto& p : points) EXPECT_NEAR(p.Residual, 0.0, 1e-6);
}

// The simplified orthophoto fit reproduces points of a plane projective
// map; a mean error that cannot be computed answers -1 after its message
// and leaves the residuals.
TEST(OrtoFit, PlaneProjectivePointsHaveNoResidualsAndASingularMeanErrorIsMinusOne) {
  TRasterReader reader;
  auto raster = MakeRaster(reader, 8, 40, 24, 16, Pattern);
  std::vector<TRasterFitPoint> points;
  const double l[8] = {1.5, 0.2, 3.0, -0.1, -1.8, 7.0, 0.002, -0.001};
  for (const auto& [a, b] :
       std::vector<std::pair<double, double>>{{-9, 4}, {8, 6}, {7, -5}, {-6, -7}, {1, 2}, {3, -1}}) {
    const double d = l[6] * a + l[7] * b + 1;
    points.push_back(
        FitPoint(2000 + a, 6000 + b, 0, (l[0] * a + l[1] * b + l[2]) / d, (l[3] * a + l[4] * b + l[5]) / d));
  }
  TSimpleOrtoFit fit(*raster, 0, points.data(), static_cast<std::int32_t>(points.size()));
  EXPECT_NEAR(fit.MeanError(), 0.0, 1e-6);
  for (const auto& p : points) EXPECT_NEAR(p.Residual, 0.0, 1e-6);

  for (auto& p : points) {
    p.D = p.A;  // the pixels on one line
    p.E = 2 * p.A;
    p.Residual = 9.0f;
  }
  TScriptedResponder responder(Fail);
  responder.AnswerMessageBox(platform::IDOK);
  TAfiFit affine(*raster, 0, points.data(), static_cast<std::int32_t>(points.size()));
  EXPECT_EQ(affine.MeanError(), -1.0);
  EXPECT_EQ(Messages(responder), std::vector<std::string>{kFitSingularText});
  for (const auto& p : points) EXPECT_EQ(p.Residual, 9.0f);
}

// A terrain that records where it was asked and answers Z.
class RecordingTerrain : public TOrtoLandDescr {
public:
  explicit RecordingTerrain(double Z) : TOrtoLandDescr(Z) {}
  double GetZ(double Y, double X) override {
    Asked.emplace_back(Y, X);
    return DefaultZ();
  }
  std::vector<std::pair<double, double>> Asked;
};

// Pixels that depend on the height: the orthophoto fit asks the terrain at
// the map point of every new pixel, the first being the new rectangle's
// north-west corner, and leaves fit kind 5 with the reported quality.
TEST(OrtoFit, ComputeAsksTheTerrainForEveryNewPixel) {
  TRasterReader reader;
  auto raster = MakeRaster(reader, 8, 40, 24, 16, Pattern);
  ScratchFolder folder;
  raster->ReportFile = folder / "Ras1.tmp";
  std::vector<TRasterFitPoint> points;
  const double ys[] = {1000, 1020, 1000, 1020, 1007, 1013, 1003, 1017};
  const double xs[] = {5000, 5000, 4988, 4988, 4995, 4991, 4990, 4998};
  const double zs[] = {10, 40, 25, 5, 50, 0, 30, 15};
  for (int i = 0; i < 8; ++i)
    points.push_back(
        FitPoint(ys[i], xs[i], zs[i], 2 * (ys[i] - 1000) + 0.01 * zs[i], 2 * (5000 - xs[i]) - 0.02 * zs[i]));
  RecordingTerrain terrain(20);
  TOrtoFit fit(*raster, 0, points.data(), static_cast<std::int32_t>(points.size()), terrain);
  fit.WriteReport();
  ASSERT_TRUE(fit.Compute());
  EXPECT_EQ(raster->Header.FitKind, kFitKindOrtho);
  EXPECT_NEAR(raster->Header.Quality, 0.0, 1e-6);
  ASSERT_EQ(terrain.Asked.size(), std::size_t(fit.NewWidth()) * fit.NewHeight());
  EXPECT_DOUBLE_EQ(terrain.Asked[0].first, fit.NewMapRect()[0]);
  EXPECT_DOUBLE_EQ(terrain.Asked[0].second, fit.NewMapRect()[3]);
  const Bytes report = ReadBytes(raster->ReportFile);
  const std::string text(report.begin(), report.end());
  EXPECT_NE(text.find("\r\n 1     5000.00     1000.00       10.00        0.00\r\n"), std::string::npos) << text;
}

// The simplified orthophoto fit of an affine set of points reproduces them,
// and its Compute places and resamples the raster as kind 6.
TEST(OrtoFit, SimplifiedFitOfAnAffineSetComputesKindSix) {
  TRasterReader reader;
  auto raster = MakeRaster(reader, 8, 40, 24, 16, Pattern);
  std::vector<TRasterFitPoint> points;
  for (const auto& [col, row] : std::vector<std::pair<double, double>>{{0, 0}, {40, 0}, {0, 24}, {40, 24}, {13, 7}})
    points.push_back(FitPoint(1000 + 0.5 * col, 5000 - 0.5 * row, 0, col, row));
  TSimpleOrtoFit fit(*raster, 0, points.data(), static_cast<std::int32_t>(points.size()));
  EXPECT_NEAR(fit.MeanError(), 0.0, 1e-6);
  const std::vector<std::uint8_t> before = Pixels(*raster);
  ASSERT_TRUE(fit.Compute());
  EXPECT_EQ(raster->Header.FitKind, kFitKindSimpleOrtho);
  EXPECT_EQ(Pixels(*raster), before);
  EXPECT_NEAR(raster->Header.RealY2, 1020.0, 1e-6);
}

TEST(MoveFit, ChangesOnlyThePlacement) {
  TRasterReader reader;
  auto raster = MakeRaster(reader, 8, 40, 24, 16, Pattern);
  raster->Header.FitKind = kFitKindCorners;
  raster->Palette.Entries[5].PixelCount = 77;
  const Snapshot before(*raster);
  std::vector<TRasterFitPoint> points;
  for (const auto& [col, row] : std::vector<std::pair<double, double>>{{0, 0}, {40, 0}, {0, 24}, {20, 12}})
    points.push_back(FitPoint(700 + 0.25 * col, 300 - 0.25 * row, 0, col, row));
  TMoveFit fit(*raster, 0, points.data(), static_cast<std::int32_t>(points.size()));
  ASSERT_TRUE(fit.Compute());
  Snapshot after(*raster);
  const tvn::TTvnHeader& h = raster->Header;
  EXPECT_NEAR(h.Y1, 700, 1e-9);
  EXPECT_NEAR(h.X1, 294, 1e-9);
  EXPECT_NEAR(h.Y2, 710, 1e-9);
  EXPECT_NEAR(h.X2, 300, 1e-9);
  EXPECT_NEAR(h.RealY1, 700, 1e-9);
  EXPECT_NEAR(h.RealX2, 300, 1e-9);
  // Everything but the two rectangles as it was.
  after.Header.Y1 = before.Header.Y1;
  after.Header.X1 = before.Header.X1;
  after.Header.Y2 = before.Header.Y2;
  after.Header.X2 = before.Header.X2;
  after.Header.RealY1 = before.Header.RealY1;
  after.Header.RealX1 = before.Header.RealX1;
  after.Header.RealY2 = before.Header.RealY2;
  after.Header.RealX2 = before.Header.RealX2;
  EXPECT_TRUE(after == before);
}

// --- What a failed resampling leaves ---

// Fails the compression of the tile after Good tiles.
class FailingCut : public TCut {
public:
  FailingCut(TNewRaster& Raster, TPoint Size, std::int32_t Good) : TCut(Raster, Size, TPoint{0, 0}), good_(Good) {}

protected:
  std::size_t CompressRawTile(std::span<std::uint8_t> Dest, std::span<const std::uint8_t> Raw) override {
    if (good_-- == 0) throw ETvError("Błąd podczas kompresji");
    return TCut::CompressRawTile(Dest, Raw);
  }

private:
  std::int32_t good_;
};

TEST(FitTransformApply, AnAbortOrACompressionFailureLeavesTheRasterAndEnablesTheMainForm) {
  for (const bool abort : {true, false}) {
    TRasterReader reader;
    MainForm main;
    auto raster = MakeRaster(reader, 8, 40, 24, 16, Pattern);
    raster->Header.FitKind = kFitKindPoints;
    raster->Header.Quality = 0.5;
    raster->Palette.Entries[9].PixelCount = 123;
    const Snapshot before(*raster);
    std::vector<TRasterFitPoint> points;
    for (const auto& [col, row] : std::vector<std::pair<double, double>>{{0, 0}, {40, 0}, {0, 24}, {40, 24}})
      points.push_back(FitPoint(1000 - 0.5 * col, 5000 + 0.5 * row, 0, col, row));
    TScriptedResponder responder(Fail);
    ScratchFolder folder;
    raster->ReportFile = folder / "Ras1.tmp";
    bool enabledMeanwhile = true;
    std::string caption;
    if (abort) {
      platform::QueueCall([&] {
        for (platform::TForm* form : platform::VisibleForms())
          if (auto* progress = dynamic_cast<TProgressAbortWnd*>(form)) {
            caption = progress->Caption();
            enabledMeanwhile = main.Enabled();
            progress->AbortBtn->Click();
          }
      });
      TAfiFit fit(*raster, 3, points.data(), static_cast<std::int32_t>(points.size()));
      fit.WriteReport();
      EXPECT_FALSE(fit.Compute());
      EXPECT_EQ(caption, kFitProgressCaption);
      EXPECT_FALSE(enabledMeanwhile) << "the main form is disabled while resampling";
    } else {
      FailingCut cut(*raster, TPoint{40, 24}, 2);
      EXPECT_THROW(cut.Apply(), ETvError);
    }
    EXPECT_TRUE(Snapshot(*raster) == before) << (abort ? "abort" : "compression");
    EXPECT_TRUE(main.Enabled()) << (abort ? "abort" : "compression");
    EXPECT_TRUE(responder.Shown().empty());
  }
}

// --- The reports ---

TEST(FitTransformReport, AffineAndOrthophotoLinesAndTheMeanError) {
  ScratchFolder folder;
  TRasterReader reader;
  auto raster = MakeRaster(reader, 8, 40, 24, 16, Pattern);
  raster->Header.Name = "7.125.30.01  opis";
  raster->ReportFile = folder / "Ras1.tmp";
  std::vector<TRasterFitPoint> points = AffinePoints(0.3);
  TAfiFit fit(*raster, 0, points.data(), static_cast<std::int32_t>(points.size()));
  fit.WriteReport();
  EXPECT_EQ(raster->Header.Quality, 0.0) << "the quality waits for the new level";
  const std::string expected =
      "7.125.30.01  \r\n\r\n"
      " 1     5000.00     1000.30        0.30\r\n"
      " 2     5000.50     1004.70        0.30\r\n"
      " 3     4996.00     1000.70        0.30\r\n"
      " 4     4996.50     1006.30        0.30\r\n"
      " 5     4998.25     1003.00        0.00\r\n"
      "\r\n" +
      platform::Utf8ToCp1250("Średni błąd: 0.24") + "\r\n";
  const Bytes written = ReadBytes(raster->ReportFile);
  EXPECT_EQ(std::string(written.begin(), written.end()), expected);
  ASSERT_TRUE(fit.Compute());
  EXPECT_NEAR(raster->Header.Quality, std::sqrt(4 * 0.09 / 6), 1e-6);

  FlatTerrain terrain(0);
  TRasterFitPoint p = FitPoint(1234.5, -98.7, 152.1, 0, 0);
  p.Residual = 0.25f;
  TOrtoFit orto(*raster, 0, &p, 1, terrain);
  EXPECT_EQ(orto.ReportLine(p), "      -98.70     1234.50      152.10        0.25");
  EXPECT_EQ(fit.ReportLine(p), "      -98.70     1234.50        0.25");
}

TEST(FitTransformReport, AFileThatCannotBeMadeIsToldAndTheFitGoesOn) {
  ScratchFolder folder;
  TRasterReader reader;
  auto raster = MakeRaster(reader, 8, 40, 24, 16, Pattern);
  raster->ReportFile = platform::JoinPath(folder / "brak", "Ras1.tmp");
  std::vector<TRasterFitPoint> points = AffinePoints(0.0);
  TScriptedResponder responder(Fail);
  responder.AnswerMessageBox(platform::IDOK);
  TAfiFit fit(*raster, 0, points.data(), static_cast<std::int32_t>(points.size()));
  fit.WriteReport();
  EXPECT_EQ(Messages(responder), std::vector<std::string>{kFitReportNotCreatedText});
  ASSERT_TRUE(fit.Compute());
  EXPECT_EQ(raster->Header.FitKind, kFitKindAffine);
}

TEST(FitKinds, PointsFitOptionsMapToStoredKinds) {
  EXPECT_EQ(FitKindOfPointsFit(kPointsFitSimilarity), kFitKindPoints);
  EXPECT_EQ(FitKindOfPointsFit(kPointsFitAffine), kFitKindAffine);
  EXPECT_EQ(FitKindOfPointsFit(kPointsFitOrtho), kFitKindOrtho);
  EXPECT_EQ(FitKindOfPointsFit(kPointsFitSimpleOrtho), kFitKindSimpleOrtho);
  EXPECT_EQ(FitKindOfPointsFit(kPointsFitShift), kFitKindNone);
}

}  // namespace fittransformtest
