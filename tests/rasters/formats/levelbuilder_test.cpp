/*
 * Checks that TLevelBuilder cuts an image into square tiles, compresses each through the given
 * coder and returns them from Finish as one level. Pixels reach the builder either through Line,
 * which gives a buffer to fill for a row, or through AppendTile, which takes a whole tile. The
 * tests then unpack the tiles with the same coder and compare the bytes, or check what is refused.
 */
#include "rasters/formats/levelbuilder.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/errors.h"
#include "rasters/formats/tilecoders.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The coder and shape must match those the level was built with: the output buffer is sized from
// shape.TileBytes before the coder writes into it.
Bytes TileOf(const tvn::TTvnLevel& level, std::size_t index, const tvn::TTileCoder& coder,
             const tvn::TTileShape& shape) {
  const auto packed = tvn::TileSpan(level, index);
  Bytes tile(shape.TileBytes);
  coder.Decompress(shape, packed.data(), packed.size(), tile.data());
  return tile;
}

// Every pixel lands in its tile, row by row, tile row 0 at the top; pixels
// beyond the width and height, and lines never given, are zero.
TEST(LevelBuilder, CutsRowsOfTilesInOrder) {
  tvn::TZipCoder zip;
  struct Case {
    std::uint32_t width, height;
    std::uint8_t bits;
    std::size_t tiles;
  };
  // With a side of 16, 33x17 is one pixel over both ways and needs 3 x 2 = 6 tiles; 17x40 needs 2
  // x 3.
  for (const Case c : {Case{1, 1, 1, 1}, Case{32, 16, 8, 2}, Case{33, 17, 8, 6}, Case{40, 20, 24, 6},
                       Case{17, 40, 1, 6}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "@" + std::to_string(c.bits));
    const std::uint32_t side = 16;
    tvn::TLevelBuilder builder(c.width, c.height, side, c.bits, zip);
    const std::size_t bpp = c.bits == 24 ? 3 : 1;
    // Starts at 1 so that zero can only mean "not written". The largest value expected back is 1 +
    // 119 + 57 = 177 (40x20 at 24 bits), so none wraps round to zero.
    const auto value = [](std::uint32_t x, std::uint32_t y) { return static_cast<std::uint8_t>(1 + x + 3 * y); };
    for (std::uint32_t y = 0; y < c.height; y += (y == 2 ? 2 : 1)) {  // line 3 never given
      std::uint8_t* line = builder.Line(y);
      for (std::size_t i = 0; i < builder.LineBytes(); ++i) line[i] = value(static_cast<std::uint32_t>(i), y);
    }
    const tvn::TTvnLevel level = builder.Finish();
    ASSERT_EQ(level.Table.size(), c.tiles + 1);
    EXPECT_EQ(level.Data.size(), level.DataLength());
    const tvn::TTileShape shape{side, tvn::TileBytes(c.bits, side)};
    const std::size_t rowBytes = shape.TileBytes / side;
    // At 1 bit a line is rounded up to whole bytes: 17 pixels take 3, and the third is expected
    // back whole, spare bits included.
    const std::size_t lineBytes = c.bits == 1 ? (c.width + 7) / 8 : c.width * bpp;
    const std::size_t across = (c.width - 1) / side + 1;
    for (std::size_t t = 0; t < c.tiles; ++t) {
      const Bytes tile = TileOf(level, t, zip, shape);
      for (std::uint32_t r = 0; r < side; ++r)
        for (std::size_t b = 0; b < rowBytes; ++b) {
          const std::uint32_t y = static_cast<std::uint32_t>((t / across) * side + r);
          const std::size_t i = (t % across) * rowBytes + b;
          const std::uint8_t expected =
              (y < c.height && y != 3 && i < lineBytes) ? value(static_cast<std::uint32_t>(i), y) : 0;
          ASSERT_EQ(tile[r * rowBytes + b], expected) << "tile " << t << " row " << r << " byte " << b;
        }
    }
  }
}

TEST(LevelBuilder, BuildsTileByTileAndRefusesWhatDoesNotFit) {
  tvn::TZipCoder zip;
  const tvn::TTileShape shape{16, tvn::TileBytes(8, 16, 18)};
  tvn::TLevelBuilder builder(20, 10, 16, 8, zip);
  const Bytes a(shape.TileBytes, 1);
  const Bytes b(shape.TileBytes, 2);
  builder.AppendTile(shape, a.data());
  builder.AppendTile(shape, b.data());
  // A 20x10 level has room for 2 x 1 tiles, so the third is refused; the checks below show that
  // the refusal leaves the first two in place.
  EXPECT_THROW(builder.AppendTile(shape, b.data()), EInternalError);
  const tvn::TTvnLevel level = builder.Finish();
  ASSERT_EQ(level.Table.size(), 3u);
  EXPECT_EQ(TileOf(level, 1, zip, shape), b);

  tvn::TLevelBuilder ordered(16, 64, 16, 1, zip);
  ordered.Line(40);
  EXPECT_THROW(ordered.Line(10), EInternalError);
  EXPECT_THROW(ordered.Line(64), EInternalError);
  EXPECT_THROW(tvn::TLevelBuilder(16, 16, 8, 1, zip), EInternalError);
  EXPECT_THROW(tvn::TLevelBuilder(0, 16, 16, 1, zip), EInternalError);
}

// A JPEG level of small random tiles: every compressed tile whole, though
// larger than twice the tile.
TEST(LevelBuilder, KeepsCompressedTilesWhole) {
  tvn::TJpegCoder jpeg;
  jpeg.SetSettings({100, 0, true});
  tvn::TLevelBuilder builder(32, 16, 16, 8, jpeg);
  std::uint32_t seed = 1;
  for (std::uint32_t y = 0; y < 16; ++y) {
    std::uint8_t* line = builder.Line(y);
    for (std::size_t i = 0; i < builder.LineBytes(); ++i) {
      // The fixed seed gives the same noise on every run, and unsigned overflow wraps by
      // definition. The byte comes from bits 16 to 23, as the low bits of such a generator repeat
      // quickly.
      seed = seed * 1103515245u + 12345u;
      line[i] = static_cast<std::uint8_t>(seed >> 16);
    }
  }
  const tvn::TTvnLevel level = builder.Finish();
  const tvn::TTileShape shape{16, tvn::TileBytes(8, 16)};
  for (std::size_t t = 0; t < 2; ++t) {
    EXPECT_GT(tvn::TileSpan(level, t).size(), 2 * shape.TileBytes);
    // JPEG is lossy, so the pixels are not compared; a tile that unpacks without an error is
    // enough here.
    EXPECT_NO_THROW(TileOf(level, t, jpeg, shape));
  }
}

}  // namespace
