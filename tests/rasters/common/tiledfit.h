// What the tests of the tiled raster's fits and fragment painting share:
// level 0 made from a pixel function, a level's pixels decoded, its
// compressed tiles, and a kind whose background and decoding a test
// controls. Test machinery; GUI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/app/application.h"
#include "rasters/formats/levelbuilder.h"
#include "rasters/tiled/newraster.h"
#include "rasters/tiled/rasterreader.h"

namespace tiledfit {

using Pixel = std::function<std::uint8_t(std::uint32_t X, std::uint32_t Y)>;

// Level 0 of Width x Height (one byte a pixel for 8 bits, the value in the
// three bytes of 24 bits plus 0, 1, 2; for one bit a set pixel where the
// value is odd), compressed as Raster compresses; the header's size too.
inline void SetLevel0(TNewRaster& Raster, std::uint32_t Width, std::uint32_t Height, const Pixel& Value) {
  const std::uint8_t bits = Raster.Header.BitsPerPixel;
  tvn::TLevelBuilder builder(Width, Height, Raster.TileSide(), bits,
                             *Raster.Reader().Coders().ForCompression(Raster.Header.Compression));
  for (std::uint32_t y = 0; y < Height; ++y) {
    std::uint8_t* line = builder.Line(y);
    for (std::uint32_t x = 0; x < Width; ++x) {
      const std::uint8_t v = Value(x, y);
      if (bits == 1) {
        if (v & 1) line[x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
      } else {
        for (std::uint32_t b = 0; b < bits / 8u; ++b) line[x * (bits / 8u) + b] = static_cast<std::uint8_t>(v + b);
      }
    }
  }
  tvn::TTvnLevel built = builder.Finish();
  tvn::TLevelRecord record;
  record.Width = Width;
  record.Height = Height;
  auto level = std::make_unique<TRasColorPlanHeaderC>(record, std::move(built.Table), Raster.TileSide());
  level->Data = std::move(built.Data);
  level->Loaded = true;
  Raster.Header.Width = Width;
  Raster.Header.Height = Height;
  Raster.Levels.clear();
  Raster.Levels.push_back(std::move(level));
}

// The pixels of a level, row by row over its width and height: one byte a
// pixel (1 bit: 0 or 1), three at 24 bits.
inline std::vector<std::uint8_t> LevelPixels(const TNewRaster& Raster, std::size_t Level) {
  const TRasColorPlanHeaderC& level = *Raster.Levels.at(Level);
  const std::uint32_t s = Raster.TileSide();
  const std::uint8_t bits = Raster.Header.BitsPerPixel;
  const std::size_t bpp = bits == 24 ? 3 : 1;
  std::vector<std::uint8_t> out(std::size_t{level.Width} * level.Height * bpp);
  std::vector<std::uint8_t> tile(Raster.TileByteSize());
  for (std::uint32_t ty = 0; ty < level.TilesDown; ++ty)
    for (std::uint32_t tx = 0; tx < level.TilesAcross; ++tx) {
      Raster.DecompressTile(tile, tile.size(), level.TileBytes(std::size_t{ty} * level.TilesAcross + tx), s);
      for (std::uint32_t r = 0; r < s; ++r)
        for (std::uint32_t c = 0; c < s; ++c) {
          const std::uint32_t x = tx * s + c, y = ty * s + r;
          if (x >= level.Width || y >= level.Height) continue;
          const std::size_t at = r * s + c;
          for (std::size_t b = 0; b < bpp; ++b)
            out[(std::size_t{y} * level.Width + x) * bpp + b] =
                bits == 1 ? static_cast<std::uint8_t>((tile[at / 8] >> (7 - at % 8)) & 1) : tile[at * bpp + b];
        }
    }
  return out;
}

// Every compressed tile of a level, in table order.
inline std::vector<std::vector<std::uint8_t>> CompressedTiles(const TRasColorPlanHeaderC& Level) {
  std::vector<std::vector<std::uint8_t>> tiles;
  for (std::size_t i = 0; i < Level.TileCount(); ++i) {
    const auto bytes = Level.TileBytes(i);
    tiles.emplace_back(bytes.begin(), bytes.end());
  }
  return tiles;
}

// A kind that reduces four tiles by their north-west pixels, answers
// Background for the turned raster's background (or cancels), and after
// FailAfter decoded tiles (0: never) turns its compression into one nobody
// knows, so that the next tile cannot be compressed. It records whether
// the main form was enabled at each decoding.
class TFitTestRaster : public TNewRaster {
public:
  using TNewRaster::TNewRaster;

  void GeneralizeTile(std::span<std::uint8_t> Dest, std::span<const std::uint8_t> Src, std::int32_t) override {
    const std::size_t s = TileSide();
    const std::size_t bytes = TileByteSize();
    const std::size_t bpp = Header.BitsPerPixel == 24 ? 3 : 1;
    for (std::size_t y = 0; y < s; ++y)
      for (std::size_t x = 0; x < s; ++x) {
        const std::size_t sx = 2 * x, sy = 2 * y;
        const std::size_t tile = sx / s + 2 * (sy / s);
        const std::size_t at = (sy % s) * s + sx % s;
        if (Header.BitsPerPixel == 1) {
          const bool set = (Src[tile * bytes + at / 8] >> (7 - at % 8)) & 1;
          const std::size_t to = y * s + x;
          if (set) Dest[to / 8] |= static_cast<std::uint8_t>(0x80u >> (to % 8));
          else Dest[to / 8] &= static_cast<std::uint8_t>(~(0x80u >> (to % 8)));
        } else {
          for (std::size_t b = 0; b < bpp; ++b) Dest[(y * s + x) * bpp + b] = Src[tile * bytes + at * bpp + b];
        }
      }
  }
  void DrawTile(TRealCanvas&, const TRealPoint&, std::span<const std::uint8_t>, std::int32_t,
                const TRect&) override {}
  std::int64_t CacheBudgetBytes() override { return 0; }
  void ScaleRow(std::span<const std::uint8_t>, std::span<std::uint8_t>, bool, std::int32_t, double) override {}
  bool PickColor(std::uint32_t& Value) override {
    ++ColorsPicked;
    Value = Background;
    return GiveBackground;
  }
  std::vector<std::uint8_t> ToDisplayForm(std::vector<std::uint8_t> Tile) override {
    const platform::TForm* form = platform::Application().MainForm();
    if (form != nullptr) MainFormEnabled.push_back(form->Enabled());
    if (FailAfter > 0 && ++decoded_ == FailAfter) Header.Compression = 77;
    return Tile;
  }
  std::string KindName() const override { return "TFitTestRaster"; }

  std::uint32_t Background = 0;
  bool GiveBackground = true;
  int ColorsPicked = 0;
  int FailAfter = 0;
  std::vector<bool> MainFormEnabled;

private:
  int decoded_ = 0;
};

}  // namespace tiledfit
