// Files in the layouts other programs write, made here with libpng, libtiff
// and by hand, read back pixel for pixel as colours.
#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/file_bytes.h"
#include "common/scratch_folder.h"
#include "rasters/graphfiles/graphlibrary.h"

namespace {

// A width of 11 is no multiple of 8, so rows below 8 bits a sample end in a partly used byte,
// except where several samples a pixel fill it out: at 1 bit a row takes 2 bytes with 5 spare
// bits. Five rows leave a short last strip when strips hold 2.
constexpr int kW = 11, kH = 5;

// A sample of channel C at (x, y) for Depth bits.
unsigned Sample(int X, int Y, int C, int Depth) {
  // Both the writers and the expected pictures call this, so a pixel's value never has to be
  // stored. The modulo keeps the low Depth bits: Sample(3, 2, 1, 4) sums to 408 and gives 8. The X
  // * Y term makes the step between neighbours differ from row to row.
  const unsigned top = (1u << Depth) - 1;
  return static_cast<unsigned>(X * 37 + Y * 101 + C * 53 + (X * Y) * 7) % (top + 1);
}

// Blends an 8-bit value over white, the 127 rounding to the nearest. A of 255 returns V and A of 0
// returns 255; V = 100 with A = 128 gives 177.
std::uint8_t Over(unsigned V, unsigned A) { return static_cast<std::uint8_t>((V * A + 255 * (255 - A) + 127) / 255); }

// Nothing is masked, so each channel must lie in 0 to 255 or it spills into the next one. Rgb(16,
// 246, 5) is 0x05F610.
std::uint32_t Rgb(unsigned R, unsigned G, unsigned B) { return R | (G << 8) | (B << 16); }

// Every pixel's colour, red in the low byte, as the library delivers it,
// rows from the top.
std::vector<std::uint32_t> ReadColours(const std::string& Path, bool* TopDown = nullptr) {
  auto lib = graphfiles::MakeGraphFilesLibrary();
  graphfiles::TColorGraphInfo info;
  std::vector<std::uint32_t> out;
  // An empty result stands for a refusal, and the refusal tests rely on it. A row that fails later
  // also returns empty, dropping the rows already read, so a partial picture is never compared.
  if (!lib->OpenColorGraphFile(Path, false, info)) return out;
  if (TopDown != nullptr) *TopDown = info.TopDown;
  std::vector<std::uint8_t> line(3 * info.Width + 3);
  for (int y = 0; y < info.Height; ++y) {
    if (!lib->GetColorLine(info.TopDown ? y : info.Height - 1 - y, line)) return {};
    for (int x = 0; x < info.Width; ++x) {
      if (info.BitsPerPixel == 1) {
        // The leftmost pixel sits in the highest bit: x = 9 is byte 1 shifted right by 6.
        out.push_back(info.Palette[(line[x / 8] >> (7 - x % 8)) & 1]);
      } else if (info.BitsPerPixel == 8) {
        out.push_back(info.Palette[line[x]]);
      } else {
        // Lines without a palette hold blue, green, red in that byte order, hence red at offset 2.
        out.push_back(Rgb(line[3 * x + 2], line[3 * x + 1], line[3 * x]));
      }
    }
  }
  return out;
}

// Walks the rows from the top and each row from the left, the same order as ReadColours, so the
// two vectors can be compared directly.
std::vector<std::uint32_t> Expected(const std::function<std::uint32_t(int, int)>& At) {
  std::vector<std::uint32_t> out;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) out.push_back(At(x, y));
  return out;
}

// --- PNG ---

// Packs samples of Depth bits, most significant first (16 bits big-endian).
void PutSample(std::vector<png_byte>& Row, int Index, unsigned V, int Depth) {
  if (Depth == 16) {
    Row[2 * Index] = static_cast<png_byte>(V >> 8);
    Row[2 * Index + 1] = static_cast<png_byte>(V);
  } else if (Depth == 8) {
    Row[Index] = static_cast<png_byte>(V);
  } else {
    // Index counts samples, not pixels. At 4 bits, sample 2 goes to the high half of byte 1 and
    // sample 3 to its low half. The bits are ORed in, so the row must start zeroed and each sample
    // be written once.
    const int per = 8 / Depth;
    Row[Index / per] = static_cast<png_byte>(Row[Index / per] | (V << (8 - Depth * (Index % per + 1))));
  }
}

void WritePng(const std::string& Path, int ColorType, int Depth) {
  std::FILE* f = std::fopen(Path.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_set_IHDR(png, info, kW, kH, Depth, ColorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_color palette[16];
  if (ColorType == PNG_COLOR_TYPE_PALETTE) {
    // Sixteen entries cover palettes of up to 4 bits, the deepest palette case here. The largest
    // index, 15, gives 240, 120, 75, so no channel leaves its byte, and the test computes its
    // colours with the same formula.
    for (int i = 0; i < 16; ++i) palette[i] = png_color{png_byte(i * 16), png_byte(255 - i * 9), png_byte(i * 5)};
    png_set_PLTE(png, info, palette, 1 << Depth);
  }
  // Writes out the header and palette set so far, so both must be set before it and the rows can
  // only follow it.
  png_write_info(png, info);
  const int channels = png_get_channels(png, info);
  for (int y = 0; y < kH; ++y) {
    // A fresh zeroed row for each line, because PutSample only adds bits.
    std::vector<png_byte> row(png_get_rowbytes(png, info), 0);
    for (int x = 0; x < kW; ++x)
      for (int c = 0; c < channels; ++c) PutSample(row, x * channels + c, Sample(x, y, c, Depth), Depth);
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  // libpng does not close a file handed to it by png_init_io, so it is closed here, after
  // png_write_end has written the last chunks through it.
  std::fclose(f);
}

struct PngCase {
  // Depth is bits per channel, not per pixel: RGB at 16 takes 48 bits a pixel.
  int ColorType, Depth;
};

class ForeignPng : public testing::TestWithParam<PngCase> {};

// The expected colours come from Sample by arithmetic alone, without libpng, so a mistake in
// reading cannot cancel itself out.
TEST_P(ForeignPng, EveryPixel) {
  const PngCase p = GetParam();
  ScratchFolder dir;
  const std::string path = dir / "x.png";
  WritePng(path, p.ColorType, p.Depth);
  const int d = p.Depth;
  // Brings a sample to 8 bits: 16-bit ones keep their high byte, shallower ones are stretched so
  // that the top value becomes 255. At 2 bits, sample 2 becomes 2 * 255 / 3 = 170; at 8 bits
  // nothing changes.
  const auto eight = [d](unsigned v) { return d == 16 ? v >> 8 : v * 255 / ((1u << d) - 1); };
  const auto want = Expected([&](int x, int y) -> std::uint32_t {
    switch (p.ColorType) {
      case PNG_COLOR_TYPE_GRAY: {
        const unsigned g = eight(Sample(x, y, 0, d));
        return Rgb(g, g, g);
      }
      case PNG_COLOR_TYPE_GRAY_ALPHA: {
        // Value and alpha are each cut to 8 bits before blending. For 16-bit samples, blending
        // first and cutting afterwards could round differently.
        const unsigned g = Over(eight(Sample(x, y, 0, d)), eight(Sample(x, y, 1, d)));
        return Rgb(g, g, g);
      }
      case PNG_COLOR_TYPE_PALETTE: {
        // A palette sample is an index and is not stretched to 8 bits.
        const unsigned i = Sample(x, y, 0, d);
        return Rgb(i * 16, 255 - i * 9, i * 5);
      }
      case PNG_COLOR_TYPE_RGB:
        return Rgb(eight(Sample(x, y, 0, d)), eight(Sample(x, y, 1, d)), eight(Sample(x, y, 2, d)));
      default: {
        const unsigned a = eight(Sample(x, y, 3, d));
        return Rgb(Over(eight(Sample(x, y, 0, d)), a), Over(eight(Sample(x, y, 1, d)), a),
                   Over(eight(Sample(x, y, 2, d)), a));
      }
    }
  });
  EXPECT_EQ(ReadColours(path), want);
}

// Depths below 8 appear only with grey and palette, because PNG allows them for no other colour
// type.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ForeignPng,
    testing::Values(PngCase{PNG_COLOR_TYPE_GRAY, 1}, PngCase{PNG_COLOR_TYPE_GRAY, 2}, PngCase{PNG_COLOR_TYPE_GRAY, 4},
                    PngCase{PNG_COLOR_TYPE_GRAY, 8}, PngCase{PNG_COLOR_TYPE_GRAY, 16},
                    PngCase{PNG_COLOR_TYPE_GRAY_ALPHA, 8}, PngCase{PNG_COLOR_TYPE_GRAY_ALPHA, 16},
                    PngCase{PNG_COLOR_TYPE_PALETTE, 1}, PngCase{PNG_COLOR_TYPE_PALETTE, 2},
                    PngCase{PNG_COLOR_TYPE_PALETTE, 4}, PngCase{PNG_COLOR_TYPE_RGB, 16},
                    PngCase{PNG_COLOR_TYPE_RGB_ALPHA, 8}, PngCase{PNG_COLOR_TYPE_RGB_ALPHA, 16}));

// An interlaced PNG is refused: its rows exist only after the whole image.
TEST(ForeignPngRefusal, Interlaced) {
  ScratchFolder dir;
  const std::string path = dir / "i.png";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_set_IHDR(png, info, 8, 8, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // A flat grey is enough, since no pixel of this file is meant to come back.
  std::vector<png_byte> image(64, 100);
  std::vector<png_bytep> rows;
  for (int y = 0; y < 8; ++y) rows.push_back(image.data() + 8 * y);
  // png_write_image runs the interlace passes itself and goes over the picture several times, so
  // it needs pointers to all rows at once.
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
  EXPECT_TRUE(ReadColours(path).empty());
}

// --- TIFF ---

struct TiffCase {
  const char* Name;
  std::uint16_t Photometric, Bits, Samples, Compression;
  // Separate stores each channel in a plane of its own; BottomUp makes the first stored row the
  // lowest of the picture.
  bool Separate = false, BottomUp = false;
  // The file is valid TIFF, but the library is expected to deliver no pixel of it.
  bool Refused = false;
};

void WriteTiff(const std::string& Path, const TiffCase& C) {
  TIFF* tif = TIFFOpen(Path.c_str(), "w");
  ASSERT_NE(tif, nullptr);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kW);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kH);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, C.Bits);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, C.Samples);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, C.Photometric);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, C.Compression);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, C.Separate ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
  if (C.Samples == 4) {
    // Unassociated alpha means the colours are stored without being multiplied by it, which is
    // what the blending in Over assumes.
    const std::uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
  }
  if (C.BottomUp) TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_BOTLEFT);
  std::vector<std::uint16_t> map(std::size_t{1} << (C.Bits > 8 ? 8 : C.Bits));
  if (C.Photometric == PHOTOMETRIC_PALETTE) {
    std::vector<std::uint16_t> r(map.size()), g(map.size()), b(map.size());
    for (std::size_t i = 0; i < map.size(); ++i) {
      // TIFF colour maps hold 16-bit values. Multiplying by 257 repeats the byte in both halves,
      // 240 becoming 0xF0F0, so the high byte gives back the 8-bit colour.
      r[i] = static_cast<std::uint16_t>(i * 16 * 257);
      g[i] = static_cast<std::uint16_t>((255 - i * 9) * 257);
      b[i] = static_cast<std::uint16_t>(i * 5 * 257);
    }
    TIFFSetField(tif, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
  }
  // Five rows make strips of 2, 2 and 1 rows, so the last one is short.
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 2);
  for (int stored = 0; stored < kH; ++stored) {
    // stored counts rows as they lie in the file and y counts them from the top of the picture:
    // bottom-up, stored row 0 receives y = 4.
    const int y = C.BottomUp ? kH - 1 - stored : stored;
    std::vector<std::uint8_t> row(TIFFScanlineSize(tif), 0);
    for (int x = 0; x < kW; ++x) {
      // With planes apart only the first plane is written. That suffices because the one such case
      // must be refused.
      for (int c = 0; c < (C.Separate ? 1 : C.Samples); ++c) {
        const unsigned v = Sample(x, y, c, C.Bits);
        const int i = C.Separate ? x : x * C.Samples + c;
        if (C.Bits == 16) {
          const std::uint16_t s = static_cast<std::uint16_t>(v);
          std::memcpy(row.data() + 2 * i, &s, 2);  // libtiff takes the host's order
        } else {
          std::vector<png_byte> packed(row.begin(), row.end());
          PutSample(packed, i, v, C.Bits);
          row.assign(packed.begin(), packed.end());
        }
      }
    }
    TIFFWriteScanline(tif, row.data(), static_cast<std::uint32_t>(stored), 0);
  }
  // Closing writes out the last strip and the directory; before that the file cannot be read back.
  TIFFClose(tif);
}

class ForeignTiff : public testing::TestWithParam<TiffCase> {};

TEST_P(ForeignTiff, EveryPixelOrRefused) {
  const TiffCase p = GetParam();
  ScratchFolder dir;
  const std::string path = dir / "x.tif";
  WriteTiff(path, p);
  // libtiff prints its warnings and errors to stderr by default. Capturing starts after the file
  // is written, so only the reading counts, and it must stay silent for refused files too.
  testing::internal::CaptureStderr();
  bool topDown = true;
  const std::vector<std::uint32_t> got = ReadColours(path, &topDown);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // Leaves before the orientation check, since topDown keeps its initial value when the file does
  // not open.
  if (p.Refused) {
    EXPECT_TRUE(got.empty()) << p.Name;
    return;
  }
  EXPECT_EQ(topDown, !p.BottomUp) << p.Name;
  const int d = p.Bits;
  const auto eight = [d](unsigned v) { return d == 16 ? v >> 8 : v * 255 / ((1u << d) - 1); };
  const auto want = Expected([&](int x, int y) -> std::uint32_t {
    switch (p.Photometric) {
      case PHOTOMETRIC_MINISBLACK:
      case PHOTOMETRIC_MINISWHITE: {
        unsigned g = eight(Sample(x, y, 0, d));
        // Here 0 is white, so the value is inverted after scaling: a 1-bit sample of 1 becomes 255
        // and then 0, black.
        if (p.Photometric == PHOTOMETRIC_MINISWHITE) g = 255 - g;
        return Rgb(g, g, g);
      }
      case PHOTOMETRIC_PALETTE: {
        const unsigned i = Sample(x, y, 0, d);
        return Rgb(i * 16, 255 - i * 9, i * 5);
      }
      default: {
        // Without a fourth sample the alpha is 255, and Over then returns the colour unchanged.
        const unsigned a = p.Samples == 4 ? eight(Sample(x, y, 3, d)) : 255;
        return Rgb(Over(eight(Sample(x, y, 0, d)), a), Over(eight(Sample(x, y, 1, d)), a),
                   Over(eight(Sample(x, y, 2, d)), a));
      }
    }
  });
  EXPECT_EQ(got, want) << p.Name;
}

// The trailing flags are Separate, BottomUp and Refused, in that order. Separate planes, deflate
// and separated inks are the layouts expected to be refused.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ForeignTiff,
    testing::Values(TiffCase{"white 8 bits", PHOTOMETRIC_MINISWHITE, 8, 1, COMPRESSION_NONE},
                    TiffCase{"black 4 bits packbits", PHOTOMETRIC_MINISBLACK, 4, 1, COMPRESSION_PACKBITS},
                    TiffCase{"black 16 bits lzw", PHOTOMETRIC_MINISBLACK, 16, 1, COMPRESSION_LZW},
                    TiffCase{"white 1 bit group 4", PHOTOMETRIC_MINISWHITE, 1, 1, COMPRESSION_CCITTFAX4},
                    TiffCase{"palette 2 bits", PHOTOMETRIC_PALETTE, 2, 1, COMPRESSION_NONE},
                    TiffCase{"palette 4 bits lzw", PHOTOMETRIC_PALETTE, 4, 1, COMPRESSION_LZW},
                    TiffCase{"rgb 16 bits packbits", PHOTOMETRIC_RGB, 16, 3, COMPRESSION_PACKBITS},
                    TiffCase{"rgba 8 bits", PHOTOMETRIC_RGB, 8, 4, COMPRESSION_LZW},
                    TiffCase{"bottom-up", PHOTOMETRIC_MINISBLACK, 8, 1, COMPRESSION_LZW, false, true},
                    TiffCase{"planes apart", PHOTOMETRIC_RGB, 8, 3, COMPRESSION_NONE, true, false, true},
                    TiffCase{"deflate", PHOTOMETRIC_MINISBLACK, 8, 1, COMPRESSION_ADOBE_DEFLATE, false, false,
                             true},
                    TiffCase{"separated", PHOTOMETRIC_SEPARATED, 8, 4, COMPRESSION_NONE, false, false, true}));

// --- Tiled TIFF ---

// One image written once in strips and once in tiles of TileW x TileH; its
// sides are not multiples of the tile's, so the last row and column of
// tiles are cut.
struct TiledCase {
  const char* Name;
  std::uint16_t Photometric, Bits, Samples, Compression;
  // TIFF requires tile sides that are multiples of 16. The writer below also relies on this for
  // every tile to start on a whole byte.
  std::uint32_t TileW, TileH;
};

// In 16 x 16 tiles this makes three columns and three rows of tiles, the last column with 13
// pixels of the image and the last row with 5.
constexpr int kTiledW = 45, kTiledH = 37;

void WriteTiledPair(const std::string& Strips, const std::string& Tiles, const TiledCase& C) {
  // Rounded up to whole bytes: 45 pixels of 4 bits are 180 bits, so 23 bytes.
  const auto rowBytes = static_cast<std::size_t>((kTiledW * C.Bits * C.Samples + 7) / 8);
  // The rows are packed once and the same bytes go to both files. The test only asks that the two
  // read alike, so the order of the two bytes in a 16-bit sample does not matter here.
  std::vector<std::vector<png_byte>> image(kTiledH, std::vector<png_byte>(rowBytes, 0));
  for (int y = 0; y < kTiledH; ++y)
    for (int x = 0; x < kTiledW; ++x)
      for (int c = 0; c < C.Samples; ++c) PutSample(image[y], x * C.Samples + c, Sample(x, y, c, C.Bits), C.Bits);
  for (const bool tiled : {false, true}) {
    TIFF* tif = TIFFOpen((tiled ? Tiles : Strips).c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kTiledW);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kTiledH);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, C.Bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, C.Samples);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, C.Photometric);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, C.Compression);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    if (C.Photometric == PHOTOMETRIC_PALETTE) {
      const std::size_t n = std::size_t{1} << C.Bits;
      std::vector<std::uint16_t> r(n), g(n), b(n);
      for (std::size_t i = 0; i < n; ++i) {
        // Red rises and green falls with the index, so no two entries are equal and a wrong index
        // shows as a wrong colour.
        r[i] = static_cast<std::uint16_t>(i * 257);
        g[i] = static_cast<std::uint16_t>((255 - i) * 257);
        b[i] = static_cast<std::uint16_t>((i * 7 % 256) * 257);
      }
      TIFFSetField(tif, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
    }
    if (!tiled) {
      TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 8);
      for (int y = 0; y < kTiledH; ++y) ASSERT_EQ(TIFFWriteScanline(tif, image[y].data(), y, 0), 1);
    } else {
      TIFFSetField(tif, TIFFTAG_TILEWIDTH, C.TileW);
      TIFFSetField(tif, TIFFTAG_TILELENGTH, C.TileH);
      // libtiff works out both sizes from the tags, so they are asked for only after the tile
      // sides and sample layout are set.
      const auto tileRow = static_cast<std::size_t>(TIFFTileRowSize(tif));
      std::vector<std::uint8_t> tile(static_cast<std::size_t>(TIFFTileSize(tif)));
      for (std::uint32_t ty = 0; ty < static_cast<std::uint32_t>(kTiledH); ty += C.TileH) {
        for (std::uint32_t tx = 0; tx < static_cast<std::uint32_t>(kTiledW); tx += C.TileW) {
          // Pixels beyond the image's edge are left as noise: the reader
          // must cut them off.
          for (std::size_t i = 0; i < tile.size(); ++i) tile[i] = static_cast<std::uint8_t>(i * 13 + 5);
          // Byte position of the tile's left edge within an image row: for tx = 32 it is 96 at 24
          // bits a pixel and 16 at 4 bits.
          const std::size_t at = tx * C.Bits * C.Samples / 8;
          for (std::uint32_t r = 0; r < C.TileH && ty + r < static_cast<std::uint32_t>(kTiledH); ++r) {
            // Cuts the copy at the image's right edge. For 24-bit pixels in tiles 16 wide, the
            // last column starts at byte 96 of 135 and takes 39 bytes of its 48; the rest stays
            // noise.
            const std::size_t n = std::min(tileRow, rowBytes - at);
            std::copy_n(image[ty + r].begin() + static_cast<std::ptrdiff_t>(at), n,
                        tile.begin() + static_cast<std::ptrdiff_t>(r * tileRow));
          }
          // The tile is named by a pixel position inside it, not by its number.
          ASSERT_GT(TIFFWriteTile(tif, tile.data(), tx, ty, 0, 0), 0);
        }
      }
    }
    TIFFClose(tif);
  }
}

// The rows of a file in the given order, through colour reading and through
// two-colour reading, each row's bytes as the library delivers them.
struct RowsRead {
  graphfiles::TColorGraphInfo Info;
  // Entry i belongs to the i-th row asked for, not to row i; a row asked for twice appears twice.
  std::vector<Bytes> Colour, TwoColour;
};

RowsRead ReadRows(const std::string& Path, const std::vector<int>& Order) {
  RowsRead out;
  auto lib = graphfiles::MakeGraphFilesLibrary();
  if (!lib->OpenColorGraphFile(Path, false, out.Info)) return out;
  for (const int y : Order) {
    // A byte the library leaves alone keeps 0xEE, so the comparison also notices when the two
    // readings fill different parts of the line.
    Bytes line(3 * kTiledW, 0xEE);
    if (!lib->GetColorLine(y, line)) return {};
    out.Colour.push_back(line);
  }
  // The same library object serves both readings, so the colour one is closed before the
  // two-colour one opens.
  lib->CloseColorGraphFile();
  std::int32_t w = 0, h = 0;
  std::uint8_t order = 0;
  if (!lib->OpenGraphFile(Path, false, w, h, order)) return {};
  for (const int y : Order) {
    Bytes line((kTiledW + 7) / 8, 0xEE);
    // GetLine counts rows from 1, while GetColorLine counts them from 0.
    if (!lib->GetLine(y + 1, line)) return {};
    out.TwoColour.push_back(line);
  }
  lib->CloseGraphFile();
  return out;
}

class TiledTiff : public testing::TestWithParam<TiledCase> {};

TEST_P(TiledTiff, RowsInAnyOrderEqualTheSameImageInStrips) {
  const TiledCase p = GetParam();
  ScratchFolder dir;
  const std::string strips = dir / "strips.tif", tiles = dir / "tiles.tif";
  WriteTiledPair(strips, tiles, p);
  std::vector<int> forward(kTiledH);
  for (int y = 0; y < kTiledH; ++y) forward[y] = y;
  // Read in forward order, so that position and row number agree and want can be indexed by row.
  const RowsRead want = ReadRows(strips, forward);
  ASSERT_EQ(want.Colour.size(), static_cast<std::size_t>(kTiledH)) << p.Name;

  std::vector<int> backward(forward.rbegin(), forward.rend());
  std::vector<int> random = forward;
  // The fixed seed repeats the same shuffle on every run of a build, so a failing order can be
  // reproduced.
  std::mt19937 rng(132);
  std::shuffle(random.begin(), random.end(), rng);
  // Rows 15 and 16, and 31 and 32, lie on either side of a border between tiles 16 rows high;
  // going 0, 36, 0 returns to tiles already left behind.
  random.insert(random.end(), {0, kTiledH - 1, 0, 16, 15, 32, 31});  // across bands and back
  for (const auto* order : {&forward, &backward, &random}) {
    testing::internal::CaptureStderr();
    const RowsRead got = ReadRows(tiles, *order);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // Stops before the loop below would index an empty result. ReadRows returns both lists full or
    // both empty, so checking one covers the other.
    ASSERT_EQ(got.Colour.size(), order->size()) << p.Name;
    EXPECT_EQ(got.Info.Width, kTiledW);
    EXPECT_EQ(got.Info.Height, kTiledH);
    EXPECT_EQ(got.Info.BitsPerPixel, want.Info.BitsPerPixel) << p.Name;
    EXPECT_EQ(got.Info.ColorCount, want.Info.ColorCount) << p.Name;
    EXPECT_TRUE(std::equal(std::begin(got.Info.Palette), std::end(got.Info.Palette), std::begin(want.Info.Palette)));
    for (std::size_t i = 0; i < order->size(); ++i) {
      const auto y = static_cast<std::size_t>((*order)[i]);
      EXPECT_EQ(got.Colour[i], want.Colour[y]) << p.Name << " colour row " << y;
      EXPECT_EQ(got.TwoColour[i], want.TwoColour[y]) << p.Name << " two-colour row " << y;
    }
  }
}

// The tile 48 wide is broader than the 45-pixel image, so a single cut column holds every row; the
// others split each row over two or three tiles.
INSTANTIATE_TEST_SUITE_P(
    Layouts, TiledTiff,
    testing::Values(TiledCase{"rgb 24 bits lzw", PHOTOMETRIC_RGB, 8, 3, COMPRESSION_LZW, 16, 16},
                    TiledCase{"rgb 24 bits wide tiles", PHOTOMETRIC_RGB, 8, 3, COMPRESSION_NONE, 32, 16},
                    TiledCase{"palette 8 bits packbits", PHOTOMETRIC_PALETTE, 8, 1, COMPRESSION_PACKBITS, 16, 32},
                    TiledCase{"palette 4 bits", PHOTOMETRIC_PALETTE, 4, 1, COMPRESSION_NONE, 16, 16},
                    TiledCase{"white 1 bit group 4", PHOTOMETRIC_MINISWHITE, 1, 1, COMPRESSION_CCITTFAX4, 16, 16},
                    TiledCase{"black 16 bits lzw", PHOTOMETRIC_MINISBLACK, 16, 1, COMPRESSION_LZW, 48, 16}));

// A tag's value in a little-endian classic TIFF file (first directory),
// replaced in place (as a LONG when it does not fit a SHORT); the tag must
// hold one SHORT or LONG.
void PatchTag(Bytes& File, std::uint16_t Tag, std::uint32_t Value) {
  const auto u16 = [&](std::size_t At) { return static_cast<std::uint32_t>(File[At] | File[At + 1] << 8); };
  // Bytes 4 to 7 of the file header hold the offset of the first directory.
  const std::size_t ifd = u16(4) | u16(6) << 16;
  for (std::uint32_t i = 0; i < u16(ifd); ++i) {
    // A directory is a 2-byte count followed by entries of 12 bytes: tag, type, count, and the
    // value at offset 8.
    const std::size_t e = ifd + 2 + 12 * i;
    if (u16(e) != Tag) continue;
    if (Value > 0xFFFF) File[e + 2] = TIFF_LONG;
    // All four bytes are written, low byte first, so the field reads correctly as either a SHORT
    // or a LONG.
    for (int b = 0; b < 4; ++b) File[e + 8 + b] = static_cast<std::uint8_t>(Value >> (8 * b));
    return;
  }
  FAIL() << "no tag " << Tag;
}

TEST(TiledTiffSizes, TilesNotMultiplesOfSixteenOrBeyondTheLimitsAreRefused) {
  ScratchFolder dir;
  const std::string strips = dir / "strips.tif", tiles = dir / "tiles.tif";
  WriteTiledPair(strips, tiles, TiledCase{"rgb", PHOTOMETRIC_RGB, 8, 3, COMPRESSION_NONE, 16, 16});
  // Shows that the file reads before patching, so each refusal below comes from the changed tag.
  ASSERT_FALSE(ReadColours(tiles).empty());
  struct Patch {
    std::uint16_t Tag;
    std::uint32_t Value;
  };
  // 24 and 8 are not multiples of 16. Zero and the two large values are, so they must be caught by
  // other checks: 0x40000000 rows of 48 bytes exceed 32 bits, and a width of 0x100000 needs 3 MB a
  // row.
  for (const Patch& patch : {Patch{TIFFTAG_TILEWIDTH, 24}, Patch{TIFFTAG_TILELENGTH, 8}, Patch{TIFFTAG_TILEWIDTH, 0},
                             Patch{TIFFTAG_TILELENGTH, 0x40000000}, Patch{TIFFTAG_TILEWIDTH, 0x100000}}) {
    // Read anew each time, so the patches do not add up.
    Bytes file = ReadBytes(tiles);
    PatchTag(file, patch.Tag, patch.Value);
    const std::string bad = dir / "bad.tif";
    WriteBytes(bad, file);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(ReadColours(bad).empty()) << patch.Tag << " = " << patch.Value;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
}

// --- BMP ---

struct BmpCase {
  const char* Name;
  int Bits;
  std::uint32_t HeaderSize;
  std::uint32_t Compression;
  // Red, green and blue. With compression 0 they are not written to the file and only describe the
  // layout the format implies; cases of up to 8 bits leave them unused.
  std::uint32_t Masks[3];
};

// A bottom-up BMP file of kW × kH with the case's layout; palette entry i
// is the colour Rgb(i * 16, 255 - i * 9, i * 5) mod 256.
Bytes MakeBmp(const BmpCase& C) {
  // The 12-byte core header has 16-bit sides, no compression field and palette entries of 3 bytes
  // instead of 4.
  const bool core = C.HeaderSize == 12;
  const int colours = C.Bits <= 8 ? 1 << C.Bits : 0;
  // Masks follow a 40-byte header as a block of their own; the 108-byte header carries them inside
  // itself.
  const bool masks = C.Compression == 3 && C.HeaderSize == 40;
  // BMP rows are padded to 4 bytes: 11 pixels of 8 bits take 12 bytes, and of 1 bit take 4.
  const std::uint32_t stride = (kW * C.Bits + 31) / 32 * 4;
  const std::uint32_t offset = 14 + C.HeaderSize + (masks ? 12 : 0) + colours * (core ? 3 : 4);
  Bytes b;
  const auto u16 = [&](std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  const auto u32 = [&](std::uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  b.push_back('B');
  b.push_back('M');
  u32(offset + stride * kH);
  u32(0);
  u32(offset);
  u32(C.HeaderSize);
  if (core) {
    u16(kW), u16(kH), u16(1), u16(static_cast<std::uint32_t>(C.Bits));
  } else {
    // A positive height marks the rows as bottom-up, which the row loop below follows.
    u32(kW), u32(kH), u16(1), u16(static_cast<std::uint32_t>(C.Bits)), u32(C.Compression), u32(stride * kH);
    u32(2835), u32(2835), u32(0), u32(0);
    // Fills the longer header past byte 40: the three masks at 40, 44 and 48, then zeros to its
    // end.
    for (std::uint32_t i = 40; i < C.HeaderSize; i += 4) u32(i < 52 ? C.Masks[(i - 40) / 4] : 0);
  }
  if (masks) u32(C.Masks[0]), u32(C.Masks[1]), u32(C.Masks[2]);
  for (int i = 0; i < colours; ++i) {
    b.push_back(static_cast<std::uint8_t>(i * 5));
    // Goes below zero from index 29 on and wraps in the cast: index 30 gives 241.
    b.push_back(static_cast<std::uint8_t>(255 - i * 9));
    b.push_back(static_cast<std::uint8_t>(i * 16));
    if (!core) b.push_back(0);
  }
  for (int y = kH - 1; y >= 0; --y) {
    std::vector<png_byte> row(stride, 0);
    for (int x = 0; x < kW; ++x) {
      if (C.Bits <= 8) {
        PutSample(row, x, Sample(x, y, 0, C.Bits), C.Bits);
      } else {
        // Each channel's sample at the mask's place.
        std::uint32_t pixel = 0;
        for (int c = 0; c < 3; ++c) {
          const std::uint32_t m = C.Masks[c];
          // The mask must not be zero, as __builtin_ctz has no defined result for it.
          const int shift = __builtin_ctz(m);
          // Scales the 8-bit sample to the width of the mask: 200 in a 6-bit green becomes 200 *
          // 63 / 255 = 49, stored at bit 5.
          pixel |= (Sample(x, y, c, 8) * (m >> shift) / 255) << shift;
        }
        for (int i = 0; i < C.Bits / 8; ++i) row[x * C.Bits / 8 + i] = static_cast<png_byte>(pixel >> (8 * i));
      }
    }
    b.insert(b.end(), row.begin(), row.end());
  }
  return b;
}

class ForeignBmp : public testing::TestWithParam<BmpCase> {};

TEST_P(ForeignBmp, EveryPixel) {
  const BmpCase p = GetParam();
  ScratchFolder dir;
  const std::string path = dir / "x.bmp";
  WriteBytes(path, MakeBmp(p));
  const auto want = Expected([&](int x, int y) -> std::uint32_t {
    if (p.Bits <= 8) {
      const unsigned i = Sample(x, y, 0, p.Bits);
      // i is unsigned, so 255 - i * 9 wraps at a multiple of 256 and the remainder equals the byte
      // MakeBmp wrote.
      return Rgb(i * 16 % 256, (255 - i * 9) % 256, i * 5 % 256);
    }
    unsigned c[3];
    for (int k = 0; k < 3; ++k) {
      const std::uint32_t m = p.Masks[k] >> __builtin_ctz(p.Masks[k]);
      const unsigned v = Sample(x, y, k, 8) * m / 255;
      // Repeats the loss of the narrow field and then stretches it back: the 49 above returns as
      // 49 * 255 / 63 = 198, not 200. Fields of 8 bits or more keep their top 8 bits.
      c[k] = m >= 255 ? v >> (std::bit_width(m) - 8) : v * 255 / m;
    }
    return Rgb(c[0], c[1], c[2]);
  });
  EXPECT_EQ(ReadColours(path), want) << p.Name;
}

// The last case puts red in the top byte and leaves the lowest unused, so a reader that ignored
// the masks and assumed the usual byte order would get other colours.
INSTANTIATE_TEST_SUITE_P(Layouts, ForeignBmp,
                         testing::Values(BmpCase{"core 8 bits", 8, 12, 0, {}}, BmpCase{"core 1 bit", 1, 12, 0, {}},
                                         BmpCase{"4 bits", 4, 40, 0, {}},
                                         BmpCase{"16 bits 555", 16, 40, 0, {0x7C00, 0x03E0, 0x001F}},
                                         BmpCase{"16 bits 565 masks", 16, 40, 3, {0xF800, 0x07E0, 0x001F}},
                                         BmpCase{"32 bits", 32, 40, 0, {0xFF0000, 0xFF00, 0xFF}},
                                         BmpCase{"32 bits masks in a v4 header", 32, 108, 3,
                                                 {0xFF000000, 0xFF0000, 0xFF00}}));

}  // namespace
