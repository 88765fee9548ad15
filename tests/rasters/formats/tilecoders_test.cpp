/*
 * Checks the zlib and JPEG coders that pack single raster tiles. Compress and Decompress wrap a
 * coder's calls: the output is sized by Bound, cut to the length returned, and unpacked into a
 * buffer of exactly TileBytes. Zip results are compared byte for byte; JPEG loses detail, so its
 * results are judged by MeanError against a limit. The remaining tests pin down failure: a
 * destination that is too small or a stream that does not fit the tile must throw ETvError, and
 * decoding must not write past the tile.
 */
#include "rasters/formats/tilecoders.h"

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/errors.h"
#include "rasters/formats/tvnformat.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Bound has to be asked before packing, as the final length is known only afterwards. The buffer
// is then shrunk to the count the coder returned, so the result's size is the packed size.
Bytes Compress(const tvn::TTileCoder& coder, const tvn::TTileShape& shape, const Bytes& tile) {
  Bytes out(coder.Bound(shape));
  out.resize(coder.Compress(shape, tile.data(), out.data(), out.size()));
  return out;
}

Bytes Decompress(const tvn::TTileCoder& coder, const tvn::TTileShape& shape, const Bytes& packed) {
  // The 0xEE filling makes bytes the decoder failed to write visible as differences from the tile.
  Bytes out(shape.TileBytes, 0xEE);
  coder.Decompress(shape, packed.data(), packed.size(), out.data());
  return out;
}

Bytes RandomTile(std::size_t n, unsigned seed) {
  // The standard fixes the numbers this generator gives for a seed, so a failing tile can be made
  // again anywhere.
  std::mt19937 random(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<std::uint8_t>(random());
  return b;
}

// A smooth picture with some detail, as a photograph: blue, green, red.
Bytes PhotoTile(std::uint32_t side) {
  Bytes b(std::size_t{side} * side * 3);
  for (std::uint32_t y = 0; y < side; ++y)
    for (std::uint32_t x = 0; x < side; ++x) {
      std::uint8_t* p = &b[(std::size_t{y} * side + x) * 3];
      // Blue grows from left to right and green from top to bottom; at side 16 the last column
      // gets 15 * 255 / 16 = 239.
      p[0] = static_cast<std::uint8_t>(x * 255 / side);
      p[1] = static_cast<std::uint8_t>(y * 255 / side);
      // Red is a chessboard of 8-pixel squares with the values 128 and 168, which gives the
      // picture its sharp edges.
      p[2] = static_cast<std::uint8_t>(128 + ((x / 8 + y / 8) % 2) * 40);
    }
  return b;
}

// Average absolute difference per byte. The length comes from a, so a must not be empty and b must
// be at least as long.
double MeanError(const Bytes& a, const Bytes& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
  return sum / static_cast<double>(a.size());
}

TEST(TileCoders, ZipRoundTripsEveryShape) {
  tvn::TTileCoders coders;
  for (std::uint8_t code : {std::uint8_t{1}, std::uint8_t{10}})
    for (std::uint32_t side : {16u, 128u, 512u})
      for (std::uint8_t bits : {std::uint8_t{1}, std::uint8_t{8}, std::uint8_t{24}}) {
        SCOPED_TRACE(std::to_string(code) + " " + std::to_string(side) + " " + std::to_string(bits));
        // The tile's bytes follow from depth and side: at side 16 one bit gives 32 bytes, 8 bits
        // 256 and 24 bits 768.
        const tvn::TTileShape shape{side, tvn::TileBytes(bits, side)};
        const tvn::TTileCoder& coder = *coders.ForCompression(code);
        const Bytes constant(shape.TileBytes, 0x5A);
        // Random bytes are the hard case for the bound, since they hardly pack; the constant tile
        // is the easy one.
        const Bytes random = RandomTile(shape.TileBytes, side + bits);
        EXPECT_EQ(Decompress(coder, shape, Compress(coder, shape, constant)), constant);
        const Bytes packed = Compress(coder, shape, random);
        EXPECT_LE(packed.size(), coder.Bound(shape));
        EXPECT_EQ(Decompress(coder, shape, packed), random);
      }
  // A code without a coder gives a null pointer, so callers must test the result before using it.
  EXPECT_EQ(coders.ForCompression(3), nullptr);
}

// Small tiles that do not compress can take more than twice their bytes
// (a JPEG stream's tables alone are some 600 bytes); the buffer is sized by
// the coder's bound, and a buffer too small fails rather than cut the tile.
TEST(TileCoders, IncompressibleSmallTilesAreNeverCut) {
  tvn::TJpegCoder jpeg;
  // Quality goes up from the default 80 to 100, which with random pixels makes the stream long.
  jpeg.SetSettings({100, 0, true});
  for (std::uint8_t bits : {std::uint8_t{8}, std::uint8_t{24}}) {
    SCOPED_TRACE(static_cast<int>(bits));
    const tvn::TTileShape shape{16, tvn::TileBytes(bits, 16)};
    const Bytes tile = RandomTile(shape.TileBytes, 7);
    const Bytes packed = Compress(jpeg, shape, tile);
    // A grey tile has 256 bytes, so the limit is 512, and the tables alone pass it. A colour tile
    // has 768 bytes and is not held to this.
    if (bits == 8) {
      EXPECT_GT(packed.size(), 2 * shape.TileBytes);
    }
    EXPECT_LE(packed.size(), jpeg.Bound(shape));
    EXPECT_EQ(Decompress(jpeg, shape, packed).size(), shape.TileBytes);
    // One byte less than this tile needs, the closest case in which the coder must throw and not
    // return a shortened stream.
    Bytes small(packed.size() - 1);
    EXPECT_THROW(jpeg.Compress(shape, tile.data(), small.data(), small.size()), ETvError);
  }

  tvn::TZipCoder zip;
  const tvn::TTileShape mono{16, tvn::TileBytes(1, 16)};
  const Bytes bits = RandomTile(mono.TileBytes, 9);
  const Bytes zipped = Compress(zip, mono, bits);
  // Thirty-two random bytes offer nothing to pack, and the zlib header and checksum come on top,
  // so the result is longer than the tile.
  EXPECT_GT(zipped.size(), mono.TileBytes);
  EXPECT_EQ(Decompress(zip, mono, zipped), bits);
  Bytes small(zipped.size() - 1);
  EXPECT_THROW(zip.Compress(mono, bits.data(), small.data(), small.size()), ETvError);
}

TEST(TileCoders, JpegRoundTripsColourAndGrey) {
  tvn::TJpegCoder jpeg;
  for (std::uint32_t side : {16u, 128u, 512u}) {
    SCOPED_TRACE(side);
    const tvn::TTileShape colour{side, tvn::TileBytes(24, side)};
    const Bytes photo = PhotoTile(side);
    const Bytes packed = Compress(jpeg, colour, photo);
    // At side 16 a quarter of the tile is 192 bytes, less than the JPEG tables take, so the size
    // is checked only for larger tiles.
    if (side >= 128) {
      EXPECT_LT(packed.size(), photo.size() / 4);
    }
    EXPECT_LT(MeanError(Decompress(jpeg, colour, packed), photo), 6.0);
    const Bytes constant(colour.TileBytes, 200);
    EXPECT_LT(MeanError(Decompress(jpeg, colour, Compress(jpeg, colour, constant)), constant), 1.0);

    const tvn::TTileShape grey{side, tvn::TileBytes(8, side)};
    const Bytes values(grey.TileBytes, 17);
    EXPECT_LT(MeanError(Decompress(jpeg, grey, Compress(jpeg, grey, values)), values), 1.0);
  }
}

// The settings are the coder's own; both transforms and both upsamplings
// decode the same stream closely alike, and the quality shows in the size.
TEST(TileCoders, JpegSettingsBelongToTheCoder) {
  tvn::TJpegCoder first;
  tvn::TJpegCoder second;
  EXPECT_EQ(first.Settings(), (tvn::TJpegSettings{80, 0, true}));
  second.SetSettings({30, 1, false});
  EXPECT_EQ(second.Settings(), (tvn::TJpegSettings{30, 1, false}));
  // Asked again after the second coder was changed: settings shared between coders would show
  // here.
  EXPECT_EQ(first.Settings(), (tvn::TJpegSettings{80, 0, true}));

  const tvn::TTileShape shape{128, tvn::TileBytes(24, 128)};
  const Bytes photo = PhotoTile(128);
  const Bytes good = Compress(first, shape, photo);
  const Bytes poor = Compress(second, shape, photo);
  EXPECT_LT(poor.size(), good.size());
  const Bytes accurate = Decompress(first, shape, good);
  // Both coders decode the one stream packed by the first, so the difference measured comes from
  // their decoding settings and not from the quality.
  const Bytes fast = Decompress(second, shape, good);
  EXPECT_LT(MeanError(accurate, fast), 4.0);
}

// Every decoder gives exactly the tile's bytes or fails: a stream of
// another size, a tile the coder cannot hold, a damaged stream.
TEST(TileCoders, DecodersAcceptOnlyTheTileBytes) {
  tvn::TTileCoders coders;
  const tvn::TJpegCoder& jpeg = coders.Jpeg();
  const tvn::TZipCoder& zip = coders.Zip();
  const tvn::TTileShape colour16{16, tvn::TileBytes(24, 16)};
  const Bytes stream = Compress(jpeg, colour16, PhotoTile(16));
  struct Case {
    const char* name;
    // A reference, so coders must outlive the cases; it is declared before them in the test.
    const tvn::TTileCoder& coder;
    tvn::TTileShape shape;
    Bytes packed;
  };
  Bytes cut = stream;
  cut.resize(cut.size() / 2);
  Bytes damaged = stream;
  // Overwrites the second half except the last two bytes, where a JPEG stream has its end marker,
  // so the damage lies inside the data and not in a missing end.
  for (std::size_t i = damaged.size() / 2; i < damaged.size() - 2; ++i) damaged[i] = 0xFF;
  const Bytes zipped = Compress(zip, {16, 256}, Bytes(256, 3));
  // The shape says how many bytes must come out. The 256 packed bytes are too few for a tile of
  // 768 and too many for one of 32, and both must fail.
  const std::vector<Case> cases = {
      {"JPEG tile of side 16 in a raster of side 32", jpeg, {32, tvn::TileBytes(24, 32)}, stream},
      {"JPEG stream in a one-bit raster", jpeg, {16, tvn::TileBytes(1, 16)}, stream},
      {"JPEG stream in a descriptive raster", jpeg, {16, tvn::TileBytes(8, 16, 18)}, stream},
      {"JPEG stream cut in half", jpeg, colour16, cut},
      {"JPEG stream damaged", jpeg, colour16, damaged},
      {"empty JPEG stream", jpeg, colour16, {}},
      {"not a JPEG stream", jpeg, colour16, zipped},
      {"zlib tile of 256 bytes read as 768", zip, colour16, zipped},
      {"zlib tile of 256 bytes read as 32", zip, {16, 32}, zipped},
      {"zlib stream cut", zip, {16, 256}, Bytes(zipped.begin(), zipped.end() - 3)},
      {"not a zlib stream", zip, {16, 256}, stream},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Sixty-four spare bytes follow the tile, so writing too far changes a 0xEE there instead of
    // going outside the buffer.
    Bytes out(c.shape.TileBytes + 64, 0xEE);
    EXPECT_THROW(c.coder.Decompress(c.shape, c.packed.data(), c.packed.size(), out.data()), ETvError);
    // Nothing written past the tile.
    for (std::size_t i = c.shape.TileBytes; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE);
  }
  // One-bit and descriptive tiles are not coded by JPEG.
  Bytes dest(jpeg.Bound({16, 32}));
  const Bytes bits(32, 1);
  // A plain try block is used because the message is compared as well as the type; ADD_FAILURE
  // reports the case where nothing is thrown.
  try {
    jpeg.Compress({16, 32}, bits.data(), dest.data(), dest.size());
    ADD_FAILURE() << "a one-bit tile coded by JPEG";
  } catch (const ETvError& e) {
    EXPECT_STREQ(e.what(), "Błąd podczas kompresji");
  }
}

}  // namespace
