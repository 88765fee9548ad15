// New tiled rasters: graphic files of one, eight and 24 bits written by the
// graphic-file library's writers, libtiff and libjpeg converted and compared
// pixel for pixel with their source (reduced, made 256-colour or true colour on the way,
// top-down and bottom-up), described by default or from a control file;
// failures at each step leaving nothing open; descriptive rasters computed
// from a sloping plane with holes, refused sizes, and the work stopped.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../../common/scratch_folder.h"
#include "../common/tiledkind.h"
#include "common/fail.h"
#include "controls/smallwnd.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/forms/forms.h"
#include "rasters/formats/valuetile.h"
#include "rasters/graphfiles/graphlibrary.h"
#include "rasters/layers/rasterbase.h"
#include "rasters/tiled/colorraster.h"
#include "rasters/tiled/descriptiveraster.h"
#include "rasters/tiled/newraster.h"
#include "rasters/tiled/rastercreate.h"
#include "rasters/tiled/rasterreader.h"

namespace rastercreatetest {

using platform::TScriptedResponder;

// The image a test writes: Width x Height pixels of Bits, lines from the
// top, each in the library's line layout.
struct Image {
  // With one or eight bits a pixel is an index into Palette; with 24 bits Palette stays empty.
  // Lines holds Height rows of packed bytes without padding, so 150 pixels take 19 bytes at one
  // bit, 150 at eight and 450 at 24.
  std::int32_t Width = 0, Height = 0, Bits = 8;
  std::vector<std::uint32_t> Palette;  // 0x00BBGGRR
  std::vector<std::vector<std::uint8_t>> Lines;
};

// An image whose pixels follow Pixel(x, y): for one bit a set bit where it
// is odd, for 8 bits the index, for 24 bits blue, green, red from the three
// low bytes of the value.
Image MakeImage(std::int32_t Width, std::int32_t Height, std::int32_t Bits,
                const std::function<std::uint32_t(std::int32_t, std::int32_t)>& Pixel) {
  Image image{Width, Height, Bits, {}, {}};
  // The one-bit length rounds up to whole bytes: a width of 37 gives (37 + 7) / 8 = 5 bytes, of
  // which the last carries five pixels.
  const std::size_t bytes = Bits == 1 ? (Width + 7) / 8 : static_cast<std::size_t>(Width) * (Bits / 8);
  for (std::int32_t y = 0; y < Height; ++y) {
    std::vector<std::uint8_t> line(bytes, 0);
    for (std::int32_t x = 0; x < Width; ++x) {
      const std::uint32_t v = Pixel(x, y);
      if (Bits == 1) {
        // The leftmost pixel sits in the highest bit of its byte. Pixel 10 goes to byte 1 under
        // the mask 0x80 >> 2 = 0x20. Bits after the last pixel keep the zero they were filled
        // with, which the whole-line comparisons rely on.
        if (v & 1) line[x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
      } else if (Bits == 8) {
        // Only the low byte is kept, so a pattern that exceeds 255 wraps round instead of failing;
        // 300 is stored as 44.
        line[x] = static_cast<std::uint8_t>(v);
      } else {
        line[3 * x] = static_cast<std::uint8_t>(v);
        line[3 * x + 1] = static_cast<std::uint8_t>(v >> 8);
        line[3 * x + 2] = static_cast<std::uint8_t>(v >> 16);
      }
    }
    image.Lines.push_back(std::move(line));
  }
  // Index 0 is black here, so the zero bits are the dark ones. A test that needs the opposite
  // order replaces Palette after this call.
  if (Bits == 1) image.Palette = {0x000000, 0xFFFFFF};
  // Red equals the index, so the 256 colours are all different and a shifted or swapped entry
  // shows up at once. Entry 37 is blue 111, green 218, red 37.
  if (Bits == 8)
    for (std::uint32_t i = 0; i < 256; ++i) image.Palette.push_back((i * 3 % 256) << 16 | (255 - i) << 8 | i);
  return image;
}

// Writes Image through the real library's writer.
void WriteImage(const std::string& Path, const Image& Picture) {
  const std::unique_ptr<graphfiles::TGraphLibrary> library = graphfiles::MakeGraphFilesLibrary();
  // The ASSERT macros only leave this function. A failure here marks the test as failed, but the
  // caller runs on and tries to convert a file that may be missing or incomplete.
  ASSERT_TRUE(library->OpenWriteColorGraphFile(Path, Picture.Bits, Picture.Width, Picture.Height, 300,
                                               Picture.Palette))
      << Path;
  for (std::int32_t y = 0; y < Picture.Height; ++y) ASSERT_TRUE(library->ColorWriteLine(y, Picture.Lines[y]));
  ASSERT_TRUE(library->CloseColorGraphFile()) << Path;
}

// Writes Image (1 or 24 bits) with libtiff: one bit coded by the fax
// group 4 coder in strips, 24 bits LZW coded in strips or in tiles of 16 x
// 16.
void WriteForeignTiff(const std::string& Path, const Image& Picture, bool Tiled = false) {
  TIFF* tif = TIFFOpen(Path.c_str(), "w");
  ASSERT_NE(tif, nullptr);
  // Only one bit is treated as two-colour. Other depths are written as three samples of eight
  // bits, so an 8-bit indexed Image must not be passed: its lines hold a third of the bytes that
  // the swaps below touch.
  const bool mono = Picture.Bits == 1;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, Picture.Width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, Picture.Height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, mono ? 1 : 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, mono ? 1 : 3);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  if (!Tiled) {
    // Set bits are ink: black on white.
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, mono ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, mono ? COMPRESSION_CCITTFAX4 : COMPRESSION_LZW);
    // Strips of eight rows split the picture into several separately coded pieces, so the reader
    // has to cross strip borders: 150 rows make 19 strips, the last with six rows.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 8);
    for (std::int32_t y = 0; y < Picture.Height; ++y) {
      // The row is copied because Picture is const and the colour order must change: lines hold
      // blue, green, red while TIFF's RGB wants red first, so the first and third byte of each
      // pixel are exchanged.
      std::vector<std::uint8_t> row = Picture.Lines[y];
      if (!mono)
        for (std::int32_t x = 0; x < Picture.Width; ++x) std::swap(row[3 * x], row[3 * x + 2]);
      ASSERT_EQ(TIFFWriteScanline(tif, row.data(), static_cast<std::uint32_t>(y), 0), 1);
    }
  } else {
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, 16);
    // TIFFTileSize works from the tags, so the tile sides, sample count and bit depth must be set
    // before this call. Here it gives 16 x 16 x 3 = 768 bytes.
    std::vector<std::uint8_t> tile(TIFFTileSize(tif));
    for (std::int32_t ty = 0; ty < Picture.Height; ty += 16)
      for (std::int32_t tx = 0; tx < Picture.Width; tx += 16) {
        // Tiles at the right and bottom edges are written full size, so the buffer is cleared
        // first; otherwise the part outside the picture would carry pixels of the previous tile.
        // With a width of 90 the sixth tile starts at 80 and has ten real columns.
        std::fill(tile.begin(), tile.end(), 0);
        for (std::int32_t y = ty; y < std::min(ty + 16, Picture.Height); ++y)
          for (std::int32_t x = tx; x < std::min(tx + 16, Picture.Width); ++x)
            for (int c = 0; c < 3; ++c)  // red, green, blue from blue, green, red
              tile[((y - ty) * 16 + (x - tx)) * 3 + c] = Picture.Lines[y][3 * x + 2 - c];
        ASSERT_GT(TIFFWriteTile(tif, tile.data(), static_cast<std::uint32_t>(tx), static_cast<std::uint32_t>(ty), 0, 0),
                  0);
      }
  }
  TIFFClose(tif);
}

// Writes a 24-bit Image as a JPEG file of quality 95 with libjpeg.
void WriteJpeg(const std::string& Path, const Image& Picture) {
  FILE* out = std::fopen(Path.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  jpeg_compress_struct c{};
  jpeg_error_mgr errors{};
  // The standard error manager ends the process on a fatal libjpeg error, so such an error stops
  // the whole test program rather than failing one test.
  c.err = jpeg_std_error(&errors);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, out);
  c.image_width = static_cast<JDIMENSION>(Picture.Width);
  c.image_height = static_cast<JDIMENSION>(Picture.Height);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  // The defaults depend on the input colour space, so in_color_space must be set before this call,
  // and the quality after it, since the defaults set a quality of their own.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  jpeg_start_compress(&c, TRUE);
  for (std::int32_t y = 0; y < Picture.Height; ++y) {
    std::vector<std::uint8_t> row = Picture.Lines[y];
    // libjpeg takes red first under JCS_RGB, hence the exchange of blue and red on a copy of the
    // line.
    for (std::int32_t x = 0; x < Picture.Width; ++x) std::swap(row[3 * x], row[3 * x + 2]);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::fclose(out);
}

// Level 0 of Raster decoded, lines from the top in the library's layout.
std::vector<std::vector<std::uint8_t>> Level0Lines(const TNewRaster& Raster) {
  const TRasColorPlanHeaderC& level = *Raster.Levels.at(0);
  const std::uint32_t s = Raster.TileSide();
  const std::uint32_t bits = Raster.Header.BitsPerPixel;
  const std::size_t tileRow = bits == 1 ? s / 8 : std::size_t{s} * (bits / 8);
  const std::size_t lineBytes = bits == 1 ? (level.Width + 7) / 8 : std::size_t{level.Width} * (bits / 8);
  std::vector<std::vector<std::uint8_t>> lines(level.Height, std::vector<std::uint8_t>(lineBytes));
  std::vector<std::uint8_t> tile(Raster.TileByteSize());
  for (std::uint32_t ty = 0; ty < level.TilesDown; ++ty)
    for (std::uint32_t tx = 0; tx < level.TilesAcross; ++tx) {
      // Tiles are numbered row by row from the top left, so tile (tx 1, ty 1) of a level two tiles
      // wide is number 3.
      Raster.DecompressTile(tile, tile.size(), level.TileBytes(std::size_t{ty} * level.TilesAcross + tx), s);
      // The second condition cuts off the rows below the picture: with 140 lines the lower tile
      // supplies rows 128 to 139, only 12 of its 128.
      for (std::uint32_t r = 0; r < s && ty * s + r < level.Height; ++r) {
        const std::size_t start = tx * tileRow;
        const std::size_t n = std::min(tileRow, lineBytes - start);
        std::copy_n(tile.begin() + r * tileRow, n, lines[ty * s + r].begin() + start);
      }
    }
  return lines;
}

// Line Y of a two-colour Image as the two-colour raster holds it: 1 where
// the picture shows its darker colour, the bits after the last pixel 0.
std::vector<std::uint8_t> InkBits(const Image& Picture, std::int32_t Y) {
  // Darkness is judged by the plain sum of the three channels, so black gives 0 and white 765. If
  // both colours sum to the same, index 1 counts as ink.
  const auto light = [](std::uint32_t C) { return (C & 0xFF) + (C >> 8 & 0xFF) + (C >> 16 & 0xFF); };
  const bool inkIsZero = light(Picture.Palette.at(0)) < light(Picture.Palette.at(1));
  std::vector<std::uint8_t> line(Picture.Lines[Y].size(), 0);
  for (std::int32_t x = 0; x < Picture.Width; ++x) {
    const bool one = (Picture.Lines[Y][x / 8] & (0x80u >> (x % 8))) != 0;
    // A bit is set when it differs from inkIsZero. With black at index 0 the zero bits become
    // ones, so the result is the complement of the stored line, except for the padding, which the
    // loop never reaches and which stays 0.
    if (one != inkIsZero) line[x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
  }
  return line;
}

// The description window answering as told, and counting its calls.
class FakeDescriptionWindow : public TRasterDescriptionWindowI {
public:
  // The object installs itself as the description window for its lifetime and removes itself at
  // the end. Copying is deleted, since the destructor of a copy would unregister the window while
  // the first object is still in use.
  FakeDescriptionWindow() { SetRasterDescriptionWindow(this); }
  ~FakeDescriptionWindow() override { SetRasterDescriptionWindow(nullptr); }
  FakeDescriptionWindow(const FakeDescriptionWindow&) = delete;
  FakeDescriptionWindow& operator=(const FakeDescriptionWindow&) = delete;
  bool Edit(TRasterBase&) override {
    ++Calls;
    return Answer;
  }
  bool Answer = true;
  int Calls = 0;
};

// The raster forms: every generalization form confirmed unless told, the
// descriptive description window as told.
class Forms : public TFakeRasterForms {
public:
  Forms() {
    // The lambdas read Generalize when they are called, not when they are installed, so a test can
    // change the answer between two conversions. They hold this, so the object must stay where it
    // was built.
    OnNew = [this](std::int32_t&) { return Generalize; };
    OnColor = [this](TColorGeneralizationState&) { return Generalize; };
  }
  bool DescriptiveDescription(TDescriptivePalettes&, TDescriptiveRaster& Raster) override {
    ++DescriptionCalls;
    // The hook runs before the answer is given, so a test can fill in the raster as a user would
    // in the window and still confirm or cancel through DescriptionAnswer.
    if (OnDescription) OnDescription(Raster);
    return DescriptionAnswer;
  }
  bool Generalize = true;
  bool DescriptionAnswer = true;
  int DescriptionCalls = 0;
  std::function<void(TDescriptiveRaster&)> OnDescription;
};

// Runs conversions against a scratch folder with the windows replaced by fakes that confirm by
// default. The fakes are members, so they are in place before the constructor body runs and until
// its destructor has finished.
struct GraphicConversion : ::testing::Test {
  GraphicConversion() {
    SetRasterRedrawStop([](TNewRaster&) {});
    // True-colour tiles are stored with loss, so the tolerances in the tests below hold for the
    // tile coder as it is set here.
    reader.SetJpegDefaults(100);
  }
  ~GraphicConversion() override {
    SetRasterRedrawStop({});
    // GraphicConversionFaults installs a factory that captures the fixture. It is cleared here so
    // that the next test gets the real library and no call reaches a fixture that is gone.
    graphfiles::SetGraphLibraryFactory({});
  }

  std::unique_ptr<TNewRaster> Convert(const std::string& Name, bool ReadControlFile = false,
                                      std::int32_t Reduce = 0, bool To256 = false, bool To16M = false,
                                      bool Invert = false) {
    // The defaults ask for a plain conversion: no control file, no reduction, the file's own depth
    // and no inversion. A null result means that the conversion was refused, failed or cancelled.
    return ConvertGraphicFileToTvn(reader, dir / Name, Invert, ReadControlFile, Reduce, To256, To16M,
                                   "Raster.tvn", 0x123456);
  }

  ScratchFolder dir;
  TRasterReader reader;
  Forms forms;
  FakeDescriptionWindow description;
};

// The largest difference of two lines of 24-bit pixels, byte by byte.
int LargestDifference(const std::vector<std::uint8_t>& A, const std::vector<std::uint8_t>& B) {
  int most = 0;
  // Only the common length is compared, so a line that is too short would pass unnoticed here. The
  // bytes are widened to int before the subtraction, so the difference may be negative until abs
  // is taken.
  for (std::size_t i = 0; i < std::min(A.size(), B.size()); ++i) most = std::max(most, std::abs(A[i] - B[i]));
  return most;
}

// --- Conversion ---

TEST_F(GraphicConversion, FilesOfEachDepthAndLayoutConvertPixelForPixel) {
  // 150 x 140 crosses a tile edge both ways; BMP files are stored bottom-up.
  struct Case {
    const char* file;
    std::int32_t bits;
  };
  const auto pixel = [](std::int32_t x, std::int32_t y) -> std::uint32_t {
    // The second term is even and at most 198, the first at most 6, so the index never passes 204.
    // In one-bit files only the first term decides whether the value is odd. At x = 10, y = 20 it
    // is (3 + 4) % 7 + 60 = 60.
    return static_cast<std::uint32_t>((x / 3 + y / 5) % 7 + 2 * (x + y) % 200);
  };
  // A smooth colour image, so that the tiles' lossy coder keeps it close.
  const auto smooth = [](std::int32_t x, std::int32_t y) -> std::uint32_t {
    return static_cast<std::uint32_t>(x) | static_cast<std::uint32_t>(y) << 8 | 0x80u << 16;
  };
  for (const Case& c : {Case{"mono.bmp", 1}, Case{"mono.tif", 1}, Case{"kolor.png", 8}, Case{"kolor.bmp", 8},
                        Case{"kolor.tif", 8}, Case{"foto.tif", 24}, Case{"foto.png", 24}, Case{"foto.bmp", 24}}) {
    SCOPED_TRACE(c.file);
    const Image image = MakeImage(150, 140, c.bits, c.bits == 24 ? smooth : pixel);
    WriteImage(dir / c.file, image);
    // No answer to a message box is prepared, so a conversion is expected to run without showing
    // one.
    TScriptedResponder responder(Fail);
    const std::unique_ptr<TNewRaster> raster = Convert(c.file);
    ASSERT_NE(raster, nullptr);
    EXPECT_EQ(raster->FileName, "Raster.tvn");
    EXPECT_TRUE(raster->Changed);
    const tvn::TTvnHeader& h = raster->Header;
    EXPECT_EQ(h.Width, 150u);
    EXPECT_EQ(h.Height, 140u);
    EXPECT_EQ(h.BitsPerPixel, c.bits);
    // The depth decides the coding: 24 bits go to JPEG tiles, which lose a little, the other
    // depths to a lossless one. That is why only the 24-bit lines are compared with a tolerance.
    EXPECT_EQ(h.Compression, c.bits == 24 ? tvn::kCompressJpeg : tvn::kCompressZip);
    EXPECT_GT(raster->Levels.size(), 1u) << "the reduced levels are built";
    const auto lines = Level0Lines(*raster);
    ASSERT_EQ(lines.size(), 140u);
    for (std::int32_t y = 0; y < 140; ++y) {
      if (c.bits == 24)
        ASSERT_LE(LargestDifference(lines[y], image.Lines[y]), 6) << "line " << y;
      else if (c.bits == 1)
        ASSERT_EQ(lines[y], InkBits(image, y)) << "line " << y;
      else
        ASSERT_EQ(lines[y], image.Lines[y]) << "line " << y;
    }
    if (c.bits == 8) {
      ASSERT_EQ(raster->Palette.Entries.size(), 256u);
      // The expected counts come from the source picture and add up to 150 x 140 = 21000. Indices
      // above 204 do not occur, so their entries must report 0.
      std::vector<std::uint32_t> counts(256, 0);
      for (const auto& line : image.Lines)
        for (std::uint8_t p : line) ++counts[p];
      for (std::size_t i = 0; i < 256; ++i) {
        EXPECT_EQ(raster->Palette.Entries[i].DisplayColor, image.Palette[i]) << i;
        EXPECT_EQ(raster->Palette.Entries[i].EntryColor, image.Palette[i]) << i;
        EXPECT_EQ(raster->Palette.Entries[i].PixelCount, counts[i]) << i;
      }
    } else {
      EXPECT_TRUE(raster->Palette.Entries.empty());
    }
  }
  // The description window is asked once for each of the eight files.
  EXPECT_EQ(description.Calls, 8);
}

// Covers both palette orders in PNG and in BMP, then inverts one picture of each format. InkBits
// works out the expected lines from the palette, so the same expectation serves both orders.
TEST_F(GraphicConversion, ATwoColourFileGivesItsDarkerColourAsInkWhicheverIndexHoldsIt) {
  // The two-colour raster draws its 1 bits: a scan stored black-first (as
  // grey PNG files are) must not come out as a negative; "Inwersja barw"
  // swaps ink and paper.
  struct Case {
    const char* file;
    std::vector<std::uint32_t> palette;
    bool invert;
  };
  const auto pixel = [](std::int32_t x, std::int32_t y) -> std::uint32_t { return (x * y + x / 3) % 5 == 0; };
  for (const Case& c : {Case{"czarny.png", {0x000000, 0xFFFFFF}, false}, Case{"bialy.png", {0xFFFFFF, 0x000000}, false},
                        Case{"czarny.bmp", {0x000000, 0xFFFFFF}, false}, Case{"bialy.bmp", {0xFFFFFF, 0x000000}, false},
                        Case{"inw.bmp", {0xFFFFFF, 0x000000}, true}, Case{"inw.png", {0x000000, 0xFFFFFF}, true}}) {
    SCOPED_TRACE(c.file);
    Image image = MakeImage(37, 21, 1, pixel);
    image.Palette = c.palette;
    WriteImage(dir / c.file, image);
    TScriptedResponder responder(Fail);
    const std::unique_ptr<TNewRaster> raster = Convert(c.file, false, 0, false, false, c.invert);
    ASSERT_NE(raster, nullptr);
    const auto lines = Level0Lines(*raster);
    ASSERT_EQ(lines.size(), 21u);
    for (std::int32_t y = 0; y < 21; ++y) {
      std::vector<std::uint8_t> expected = InkBits(image, y);
      if (c.invert) {
        for (std::uint8_t& b : expected) b = static_cast<std::uint8_t>(~b);
        // Inverting whole bytes also sets the padding, which the raster keeps at 0. With 37 % 8 =
        // 5, 0xFF00 >> 5 is 0x7F8, whose low byte 0xF8 keeps the five real pixels and clears the
        // last three bits.
        expected.back() &= static_cast<std::uint8_t>(0xFF00u >> (37 % 8));
      }
      ASSERT_EQ(lines[y], expected) << "line " << y;
    }
  }
}

TEST_F(GraphicConversion, TiffInStripsAndTilesAndJpegFilesOfOtherWritersConvert) {
  // The scan has an upright line in every 17th column and one full row at 77. Its width of 203 is
  // neither a multiple of eight nor of 128, so the last byte and the last tile are only partly
  // filled.
  const Image scan = MakeImage(203, 150, 1, [](std::int32_t x, std::int32_t y) { return (x % 17 == 0) || y == 77; });
  const Image photo = MakeImage(90, 70, 24, [](std::int32_t x, std::int32_t y) {
    // Blue reaches 178 and green 207, so neither spills into the next channel.
    return static_cast<std::uint32_t>(2 * x) | static_cast<std::uint32_t>(3 * y) << 8 | 0x40u << 16;
  });
  // The photograph also in tiles of 16 x 16, its sides no multiples of 16.
  struct TiffInput {
    const Image* Picture;
    std::string File;
    bool Tiled;
  };
  for (const auto& [image, file, tiled] : {TiffInput{&scan, "fax.tif", false}, TiffInput{&photo, "pasy.tif", false},
                                          TiffInput{&photo, "kafle.tif", true}}) {
    SCOPED_TRACE(file);
    WriteForeignTiff(dir / file, *image, tiled);
    TScriptedResponder responder(Fail);
    const auto raster = Convert(file);
    ASSERT_NE(raster, nullptr);
    EXPECT_EQ(raster->Header.BitsPerPixel, image->Bits);
    const auto lines = Level0Lines(*raster);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(image->Height));
    for (std::int32_t y = 0; y < image->Height; ++y) {
      if (image->Bits == 24)
        ASSERT_LE(LargestDifference(lines[y], image->Lines[y]), 6) << "line " << y;
      else
        ASSERT_EQ(lines[y], image->Lines[y]) << "line " << y;
    }
  }
  // A JPEG photograph: coded twice with losses, so only close.
  WriteJpeg(dir / "foto.jpg", photo);
  {
    TScriptedResponder responder(Fail);
    const auto raster = Convert("foto.jpg");
    ASSERT_NE(raster, nullptr);
    EXPECT_EQ(raster->Header.BitsPerPixel, 24);
    const auto lines = Level0Lines(*raster);
    ASSERT_EQ(lines.size(), 70u);
    // The picture passes through JPEG once in the file and once more in the tiles, so the
    // tolerance is twice that of the losslessly stored files.
    for (std::int32_t y = 0; y < 70; ++y) ASSERT_LE(LargestDifference(lines[y], photo.Lines[y]), 12) << "line " << y;
  }
}

TEST_F(GraphicConversion, WithoutAControlFileTheDefaultDescriptionKeepsTheProportions) {
  WriteImage(dir / "plan.png", MakeImage(200, 100, 8, [](std::int32_t x, std::int32_t) { return x; }));
  TScriptedResponder responder(Fail);
  const auto raster = Convert("plan.png");
  ASSERT_NE(raster, nullptr);
  const tvn::TTvnHeader& h = raster->Header;
  EXPECT_EQ(h.TileSide, 128);
  // Y runs across and X up the sheet. The real extent keeps 800 across and scales the other side
  // by the picture: 800 x 100 / 200 = 400, while the sheet extent stays 800 by 500.
  EXPECT_EQ(std::vector<double>({h.Y1, h.X1, h.Y2, h.X2}), std::vector<double>({0, 0, 800, 500}));
  EXPECT_EQ(std::vector<double>({h.RealY1, h.RealX1, h.RealY2, h.RealX2}), std::vector<double>({0, 0, 800, 400}));
  EXPECT_EQ(h.Quality, -1);
  EXPECT_NE(h.Date, 0u) << "the file's date";

  tvn::TTvnHeader d;
  SetDefaultDescription(d, 300, 900, 77);
  // A tall picture is not limited by the sheet: 800 x 900 / 300 = 2400.
  EXPECT_EQ(d.RealX2, 2400);
  EXPECT_EQ(d.Date, 77u);
}

TEST_F(GraphicConversion, AControlFileDescribesTheRasterAndOneWithoutTheExtentIsRefused) {
  // For one-bit pictures only the lowest bit of x ^ y counts, which makes a chessboard.
  WriteImage(dir / "ARKUSZ.TIF", MakeImage(40, 30, 1, [](std::int32_t x, std::int32_t y) { return x ^ y; }));
  {
    dir.Put("ARKUSZ.dan",
            "GODLO=7.125.30.01\r\nOPIS=opis\r\nRZECZX1=100\r\nRZECZY1=200\r\nRZECZX2=130\r\nRZECZY2=240\r\n"
            "X1=1\r\nY1=2\r\nX2=3\r\nY2=4\r\n");
    TScriptedResponder responder(Fail);
    const auto raster = Convert("ARKUSZ.TIF", true);
    ASSERT_NE(raster, nullptr);
    const tvn::TTvnHeader& h = raster->Header;
    // The name joins GODLO and OPIS with two spaces. The control file is found by the picture's
    // name with the extension .dan.
    EXPECT_EQ(h.Name, "7.125.30.01  opis");
    EXPECT_EQ(std::vector<double>({h.RealX1, h.RealY1, h.RealX2, h.RealY2}),
              std::vector<double>({100, 200, 130, 240}));
    EXPECT_EQ(h.TileSide, 128) << "no KWADRAT";
    EXPECT_EQ(h.Width, 40u);
  }
  struct Case {
    const char* dan;  // null: no control file
    std::string message;
  };
  for (const Case& c : {Case{"GODLO=A\r\nOPIS=B\r\n", "Błędne określenie RZECZY1 i RZECZY2"},
                        Case{"RZECZY1=1\r\nbez znaku\r\n", "Błędna linia: bez znaku"},
                        Case{nullptr, "Nie mozna otworzyć pliku: " + dir / "ARKUSZ.dan"}}) {
    // The cases share one file name, and the control file of the case before is still there. Put
    // replaces it, and the last case must delete it to test its absence.
    if (c.dan != nullptr)
      dir.Put("ARKUSZ.dan", c.dan);
    else
      std::filesystem::remove(dir / "ARKUSZ.dan");
    TScriptedResponder responder(Fail);
    responder.AnswerMessageBox(platform::IDOK);
    EXPECT_EQ(Convert("ARKUSZ.TIF", true), nullptr) << c.message;
    ASSERT_EQ(responder.Shown().size(), 1u) << c.message;
    EXPECT_EQ(responder.Shown()[0].text, c.message);
    EXPECT_EQ(responder.Shown()[0].caption, "");
    EXPECT_EQ(responder.Shown()[0].flags, platform::MB_OK | platform::MB_ICONERROR);
  }
}

// Checks the rounding rule of the reduction: 1001 x 50% = 500.5 becomes 500, and the scale is then
// 500 / 1001 rather than exactly one half. Eight bits are stored without loss, so each pixel can
// be compared exactly.
TEST_F(GraphicConversion, AFiftyPercentReductionOf1001LinesGives500AndKeepsTheFirstPixelOfEachTarget) {
  const auto pixel = [](std::int32_t x, std::int32_t y) { return static_cast<std::uint32_t>((x * 7 + y * 13) % 256); };
  WriteImage(dir / "duzy.png", MakeImage(1001, 1001, 8, pixel));
  TScriptedResponder responder(Fail);
  const auto raster = Convert("duzy.png", false, 50);
  ASSERT_NE(raster, nullptr);
  EXPECT_EQ(raster->Header.Width, 500u);
  EXPECT_EQ(raster->Header.Height, 500u);
  // Target j takes the first source i with round(i x 500 / 1001) = j.
  const double f = 500.0 / 1001.0;
  std::vector<std::int32_t> first(500, -1);
  for (std::int32_t i = 0; i < 1001; ++i) {
    // Sources 0 and 1 give 0 and 0.4995, both target 0; source 2 gives 0.999 and is the first for
    // target 1. Source 1000 gives 499.5005, which rounds to 500 and falls outside, hence the check
    // of j.
    const auto j = static_cast<std::int32_t>(std::nearbyint(i * f));
    if (j < 500 && first[j] < 0) first[j] = i;
  }
  // Every target must have found a source, since -1 would be used as a coordinate in the
  // comparison below.
  ASSERT_EQ(std::count(first.begin(), first.end(), -1), 0);
  const auto lines = Level0Lines(*raster);
  for (std::int32_t y = 0; y < 500; ++y)
    for (std::int32_t x = 0; x < 500; ++x)
      ASSERT_EQ(lines[y][x], pixel(first[x], first[y])) << x << "," << y;
}

TEST_F(GraphicConversion, TrueColourGoesToTheFixedPaletteAndAPaletteToTrueColour) {
  // The mapping's own cases: pure red to the special red, a light grey just
  // past white's reach to 247, a nearly white pixel to white.
  struct Map {
    std::uint8_t b, g, r, index;
  };
  // Ordinary colours map to blue / 64 x 64 + green / 32 x 8 + red / 32, so 64, 32, 96 gives 75.
  // For 240, 240, 240 this formula would give 255, the entry for white; the expected 247 keeps
  // light grey apart from it.
  for (const Map& m : {Map{0, 0, 255, 249}, Map{240, 240, 240, 247}, Map{250, 250, 250, 255}, Map{0, 0, 0, 0},
                       Map{64, 32, 96, 1 * 64 + 1 * 8 + 3}})
    EXPECT_EQ(MapToFixedPalette(m.b, m.g, m.r), m.index) << int(m.b) << "," << int(m.g) << "," << int(m.r);
  const auto& fixed = FixedPalette256();
  // Entries hold 0x00BBGGRR. Index 83 splits into blue 1, green 2, red 3 and stands for 1 x 64, 2
  // x 32 and 3 x 32.
  EXPECT_EQ(fixed[1 * 64 + 2 * 8 + 3], (64u << 16) | (64u << 8) | 96u);
  EXPECT_EQ(std::vector<std::uint32_t>(fixed.begin() + 248, fixed.end()),
            (std::vector<std::uint32_t>{0xA4A0A0, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00,
                                        0xFFFFFF}));

  const auto rgb = [](std::int32_t x, std::int32_t y) -> std::uint32_t {
    return static_cast<std::uint32_t>(x * 9 % 256) | static_cast<std::uint32_t>(y * 5 % 256) << 8 |
           static_cast<std::uint32_t>((x + y) % 256) << 16;
  };
  const Image photo = MakeImage(60, 50, 24, rgb);
  WriteImage(dir / "foto.png", photo);
  {
    TScriptedResponder responder(Fail);
    const auto raster = Convert("foto.png", false, 0, true, true);  // To16M ignored for 24 bits
    ASSERT_NE(raster, nullptr);
    EXPECT_EQ(raster->Header.BitsPerPixel, 8);
    EXPECT_EQ(raster->Header.Compression, tvn::kCompressZip);
    ASSERT_EQ(raster->Palette.Entries.size(), 256u);
    for (std::size_t i = 0; i < 256; ++i) EXPECT_EQ(raster->Palette.Entries[i].DisplayColor, fixed[i]) << i;
    const auto lines = Level0Lines(*raster);
    for (std::int32_t y = 0; y < 50; ++y)
      for (std::int32_t x = 0; x < 60; ++x) {
        const std::uint8_t* p = &photo.Lines[y][3 * x];
        // PNG and the 8-bit tiles are both lossless, so each index must be exactly what the
        // mapping gives for the source pixel; no tolerance is needed.
        ASSERT_EQ(lines[y][x], MapToFixedPalette(p[0], p[1], p[2])) << x << "," << y;
      }
  }

  // Flat squares of palette colours, so that the lossy tiles keep them.
  const auto blocks = [](std::int32_t x, std::int32_t y) { return static_cast<std::uint32_t>((x / 16 + y / 16) * 37); };
  const Image indexed = MakeImage(64, 48, 8, blocks);
  WriteImage(dir / "mapa.png", indexed);
  TScriptedResponder responder(Fail);
  const auto raster = Convert("mapa.png", false, 0, true, true);  // To256 ignored for 8 bits
  ASSERT_NE(raster, nullptr);
  EXPECT_EQ(raster->Header.BitsPerPixel, 24);
  EXPECT_EQ(raster->Header.Compression, tvn::kCompressJpeg);
  EXPECT_TRUE(raster->Palette.Entries.empty());
  const auto lines = Level0Lines(*raster);
  for (std::int32_t y = 0; y < 48; ++y) {
    std::vector<std::uint8_t> expected;
    for (std::int32_t x = 0; x < 64; ++x) {
      const std::uint32_t c = indexed.Palette[indexed.Lines[y][x]];
      // The palette colour 0x00BBGGRR is taken apart into the line order blue, green, red.
      expected.insert(expected.end(), {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                                       static_cast<std::uint8_t>(c)});
    }
    ASSERT_LE(LargestDifference(lines[y], expected), 8) << "line " << y;
  }
}

// A library that serves an image from memory and records what it is asked.
struct LibraryLog {
  // The first group of fields tells the fake how to fail and what to report; a failingLine of -1
  // refuses no line. The fields from invert on are filled in by the fake for the test to read.
  bool missing = false;
  bool entryMissing = false;
  bool openFails = false;
  std::int32_t failingLine = -1;
  graphfiles::TColorGraphInfo info;
  bool invert = false;
  std::vector<std::int32_t> asked;
  int made = 0, opened = 0, closed = 0;
};

class FakeLibrary : public graphfiles::TGraphLibrary {
public:
  FakeLibrary(LibraryLog& Log, const Image& Picture) : log_(Log), image_(Picture) {}
  bool HasEntry(graphfiles::TGraphEntry Entry) const override {
    // A single absent entry is enough to test that the converter checks the library's functions
    // before it uses them.
    return !(log_.entryMissing && Entry == graphfiles::TGraphEntry::GetColorLine);
  }
  bool OpenColorGraphFile(const std::string&, bool Invert, graphfiles::TColorGraphInfo& Info) override {
    log_.invert = Invert;
    // A refused opening is not counted in opened, so the balance of opened and closed expects no
    // close after it.
    if (log_.openFails) return false;
    ++log_.opened;
    Info = log_.info;
    return true;
  }
  bool GetColorLine(std::int32_t Line, std::span<std::uint8_t> Buffer) override {
    // The request is noted before the refusal, so the failing line also appears in asked.
    log_.asked.push_back(Line);
    if (Line == log_.failingLine) return false;
    // Stored bottom-up when the log says so.
    const std::int32_t y = log_.info.TopDown ? Line : image_.Height - 1 - Line;
    const auto& line = image_.Lines.at(static_cast<std::size_t>(y));
    // The buffer must have room for three bytes a pixel and three more, whatever the depth: 63
    // bytes for a width of 20, although an 8-bit line fills only 20.
    EXPECT_GE(Buffer.size(), 3 * static_cast<std::size_t>(image_.Width) + 3);
    std::copy(line.begin(), line.end(), Buffer.begin());
    return true;
  }
  bool CloseColorGraphFile() override {
    ++log_.closed;
    return true;
  }

private:
  // Both are references to the fixture's members, so the log outlives the library object and can
  // be read after the converter has released it.
  LibraryLog& log_;
  const Image& image_;
};

struct GraphicConversionFaults : GraphicConversion {
  GraphicConversionFaults() {
    // The file itself must exist although its content is never read, because the converter reports
    // a missing input on its own.
    dir.Put("skan.tif", "any bytes: the fake library reads the image");
    ResetLog();
    graphfiles::SetGraphLibraryFactory([this]() -> std::unique_ptr<graphfiles::TGraphLibrary> {
      ++log.made;
      if (log.missing) return nullptr;
      return std::make_unique<FakeLibrary>(log, image);
    });
  }
  // An 8-bit image of three palette colours (the first with a high byte).
  void ResetLog() {
    // The log is reassigned in place and not replaced by a new object, so the factory and its
    // libraries go on writing to the same one. The counters return to zero here too.
    log = LibraryLog{};
    log.info.Width = image.Width;
    log.info.Height = image.Height;
    log.info.BitsPerPixel = 8;
    // The picture uses the indices 0 to 3 but reports three colours, so index 3 lies just past the
    // palette.
    log.info.ColorCount = 3;
    log.info.Palette[0] = 0xFF000000u | 0x0000FF;
    log.info.Palette[1] = 0x00FF00;
    log.info.Palette[2] = 0xFF0000;
  }
  // Declared before log and, like it, ready when the constructor body calls ResetLog, which takes
  // the size from it. At 300 lines it spans three rows of tiles.
  const Image image = MakeImage(20, 300, 8, [](std::int32_t x, std::int32_t y) { return (x + y) % 4; });
  LibraryLog log;
};

TEST_F(GraphicConversionFaults, BottomUpFilesAreReadFromTheirLastLineAndTheInversionIsAsked) {
  log.info.TopDown = false;
  TScriptedResponder responder(Fail);
  const auto raster = Convert("skan.tif", false, 0, false, false, true);
  ASSERT_NE(raster, nullptr);
  EXPECT_TRUE(log.invert);
  ASSERT_EQ(log.asked.size(), 300u);
  // The converter asks for the last file line first, so that the raster is filled from its top.
  EXPECT_EQ(log.asked.front(), 299);
  EXPECT_EQ(log.asked.back(), 0);
  // The fake only records the inversion and delivers its pixels unchanged. Equal lines therefore
  // show that for 8-bit pictures the converter leaves the inverting to the library.
  EXPECT_EQ(Level0Lines(*raster), image.Lines);
  // Palette colours lose what lies above their 24 bits; a pixel index past
  // the palette counts nowhere.
  ASSERT_EQ(raster->Palette.Entries.size(), 3u);
  EXPECT_EQ(raster->Palette.Entries[0].DisplayColor, 0x0000FFu);
  // The picture has 20 x 300 = 6000 pixels spread evenly over four indices, which makes 1500 each.
  EXPECT_EQ(raster->Palette.Entries[0].PixelCount, 1500u);
  EXPECT_EQ(raster->Palette.Entries[2].PixelCount, 1500u);
  EXPECT_EQ(log.closed, 1);
}

// Each case breaks one step, in the order in which the conversion reaches them. Null must come
// back with exactly one message, or with none when the user cancelled, and an opened file must be
// closed again.
TEST_F(GraphicConversionFaults, EveryFailureIsToldAndLeavesNothingOpen) {
  struct Case {
    const char* name;
    std::function<void(GraphicConversionFaults&)> arrange;
    std::string message;  // empty: none, the user cancelled
    std::int32_t reduce = 0;
  };
  const std::vector<Case> cases = {
      {"reduction of 100 percent", [](GraphicConversionFaults&) {}, "Błędna redukcja rozdzielczości: 100%", 100},
      {"negative reduction", [](GraphicConversionFaults&) {}, "Błędna redukcja rozdzielczości: -5%", -5},
      {"no library", [](GraphicConversionFaults& t) { t.log.missing = true; }, "Nie znaleziono pliku: RasGraph.dll"},
      {"no input", [](GraphicConversionFaults& t) { std::filesystem::remove(t.dir / "skan.tif"); },
       "Nie można otworzyć pliku: "},
      {"an entry missing", [](GraphicConversionFaults& t) { t.log.entryMissing = true; }, "Błędny plik: RasGraph.dll"},
      {"not opened", [](GraphicConversionFaults& t) { t.log.openFails = true; }, "Brak lub błędny plik rastra"},
      {"16 bits reported", [](GraphicConversionFaults& t) { t.log.info.BitsPerPixel = 16; }, "Brak lub błędny plik rastra"},
      {"no lines reported", [](GraphicConversionFaults& t) { t.log.info.Height = 0; }, "Brak lub błędny plik rastra"},
      {"too many colours", [](GraphicConversionFaults& t) { t.log.info.ColorCount = 257; }, "Brak lub błędny plik rastra"},
      {"nothing left after the reduction", [](GraphicConversionFaults& t) { t.log.info.Width = 1; },
       "Błędna redukcja rozdzielczości: 50%", 50},
      {"a line refused", [](GraphicConversionFaults& t) { t.log.failingLine = 200; }, "Błąd podczas odczytywania rastra"},
      {"generalization cancelled", [](GraphicConversionFaults& t) { t.forms.Generalize = false; }, ""},
      {"description cancelled", [](GraphicConversionFaults& t) { t.description.Answer = false; }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // State is restored before arrange, because earlier cases change the log, delete the input
    // file or cancel a window, and would otherwise decide the result of the cases after them.
    ResetLog();
    forms.Generalize = true;
    description.Answer = true;
    dir.Put("skan.tif", "x");
    c.arrange(*this);
    TScriptedResponder responder(Fail);
    if (!c.message.empty()) responder.AnswerMessageBox(platform::IDOK);
    EXPECT_EQ(Convert("skan.tif", false, c.reduce), nullptr);
    if (c.message.empty()) {
      EXPECT_TRUE(responder.Shown().empty());
    } else {
      ASSERT_EQ(responder.Shown().size(), 1u);
      // Only the beginning is compared, because the message about the missing input goes on with
      // the path.
      EXPECT_EQ(responder.Shown()[0].text.substr(0, c.message.size()), c.message);
      EXPECT_EQ(responder.Shown()[0].flags, platform::MB_OK | platform::MB_ICONERROR);
    }
    // Compared with opened rather than with 1, because in the cases that fail before or at the
    // opening both must be 0.
    EXPECT_EQ(log.closed, log.opened) << "closed once opened";
    if (c.reduce == 100 || c.reduce < 0) {
      EXPECT_EQ(log.made, 0) << "refused before the library is loaded";
    }
  }
}

TEST_F(GraphicConversion, ADamagedGraphicFileIsToldAsSuch) {
  // The products run up to 63 x 63 = 3969 and wrap to a byte, which gives a picture with enough
  // detail for half of its file to lack real lines.
  WriteImage(dir / "dobry.png", MakeImage(64, 64, 8, [](std::int32_t x, std::int32_t y) { return x * y; }));
  const std::string whole = ScratchFolder::Get(dir / "dobry.png");
  dir.Put("ucinek.png", whole.substr(0, whole.size() / 2));
  dir.Put("smieci.png", std::string(300, 'z'));
  for (const char* file : {"ucinek.png", "smieci.png"}) {
    TScriptedResponder responder(Fail);
    responder.AnswerMessageBox(platform::IDOK);
    EXPECT_EQ(Convert(file), nullptr) << file;
    ASSERT_EQ(responder.Shown().size(), 1u) << file;
    const std::string& text = responder.Shown()[0].text;
    // The truncated file still has a valid beginning, so the fault may show at the opening or only
    // at a line. Both messages are accepted.
    EXPECT_TRUE(text == "Brak lub błędny plik rastra" || text == "Błąd podczas odczytywania rastra") << text;
  }
}

// --- Descriptive rasters ---

// A sloping plane over the world with round holes, counting its calls.
class SlopeSource : public TValueSource {
public:
  double ValueAt(double Y, double X) override {
    ++Calls;
    // The hook gets the number of the current call, counted from 1, and runs before the value is
    // worked out, so a test can act in the middle of a tile.
    if (OnCall) OnCall(Calls);
    if (Hole(Y, X)) return NoValue;
    return Value(Y, X);
  }
  // The plane is 100 at X = 5000, Y = 7000 and rises by 0.5 per metre of X and 0.25 per metre of
  // Y. At cell centres these are exact multiples of 1/8, so extremes can be compared with ==.
  static double Value(double Y, double X) { return 100.0 + 0.5 * (X - 5000.0) + 0.25 * (Y - 7000.0); }
  static bool Hole(double Y, double X) {
    const double dy = Y - 7040.0, dx = X - 5100.0;
    // Besides the disc of radius 30 there is a strip without values beyond Y = 7270, which reaches
    // the raster's right edge.
    return dy * dy + dx * dx < 30.0 * 30.0 || Y > 7270.0;
  }
  int Calls = 0;
  std::function<void(int)> OnCall;
};

// Adds a main form, so that the tests can see it disabled during the computation and enabled
// afterwards.
struct ComputedDescriptive : GraphicConversion {
  ComputedDescriptive() {
    main = platform::MakeForm<platform::TForm>();
    platform::Application().SetMainForm(main.get());
  }
  // The application only gets the raw pointer, so it is cleared before the member main destroys
  // the form.
  ~ComputedDescriptive() override { platform::Application().SetMainForm(nullptr); }
  std::unique_ptr<platform::TForm> main;
  SlopeSource source;
  // 300 cells across (Y), 140 down (X) of 1 m: three by two tiles.
  TExtent extent{5000.0, 5140.0, 7000.0, 7300.0};
};

TEST_F(ComputedDescriptive, ValuesComeBackWithinAStepAndHolesStayHoles) {
  bool disabledMeanwhile = true;
  // The flag can only fall: one call with the main form enabled leaves it false for the rest of
  // the run.
  source.OnCall = [&](int) { disabledMeanwhile = disabledMeanwhile && !main->Enabled(); };
  // The description window names a palette file and its palette.
  const std::string rcd = dir.Put("teren.rcd", "[Wysokosci]\r\nPaleta0=,150,00FF00,00FF00,1\r\n"
                                               "Paleta1=150,,0000FF,FF0000,1\r\n");
  // The window is where the palette gets chosen, so the raster's palette can only be looked up
  // after it is confirmed.
  forms.OnDescription = [&](TDescriptiveRaster& Raster) {
    Raster.Block.PaletteFile = rcd;
    Raster.Block.PaletteName = "Wysokosci";
  };
  TScriptedResponder responder(Fail);
  // Extent given with its corners swapped: normalised.
  const auto raster = CreateDescriptiveRaster(reader, source, TExtent{5140.0, 5000.0, 7300.0, 7000.0}, 1.0, 0.01,
                                              0x00FF00);
  ASSERT_NE(raster, nullptr);
  EXPECT_TRUE(disabledMeanwhile);
  EXPECT_TRUE(main->Enabled());
  EXPECT_EQ(forms.DescriptionCalls, 1);
  EXPECT_EQ(raster->PaletteName, "Wysokosci");
  ASSERT_NE(raster->DescrPalette(), nullptr);
  EXPECT_EQ(raster->DescrPalette()->PaletteName, "Wysokosci") << "the palette looked up in the reader's list";
  EXPECT_EQ(raster->FileName, "Raster.tvn");
  EXPECT_TRUE(raster->Changed);
  const tvn::TTvnHeader& h = raster->Header;
  EXPECT_EQ(h.Width, 300u);
  EXPECT_EQ(h.Height, 140u);
  EXPECT_EQ(h.BitsPerPixel, 8);
  EXPECT_EQ(h.Compression, tvn::kCompressValues);
  EXPECT_EQ(h.TileSide, 128);
  EXPECT_EQ(std::vector<double>({h.Y1, h.X1, h.Y2, h.X2, h.RealY1, h.RealX1, h.RealY2, h.RealX2}),
            std::vector<double>({7000, 5000, 7300, 5140, 7000, 5000, 7300, 5140}));
  EXPECT_EQ(h.Quality, -1);
  EXPECT_EQ(raster->Block.PixelSize, 1.0);
  EXPECT_EQ(raster->Block.ValueResolution, 0.01);
  // Tiles are computed whole, so the source is also asked for cells outside the extent: 384 x 256
  // cells instead of 300 x 140.
  EXPECT_EQ(source.Calls, 6 * 128 * 128) << "every cell of every tile";
  EXPECT_GT(raster->Levels.size(), 1u);

  const TRasColorPlanHeaderC& level = *raster->Levels[0];
  ASSERT_EQ(level.TilesAcross, 3u);
  ASSERT_EQ(level.TilesDown, 2u);
  const std::size_t prefix = raster->TilePrefixLength();
  // A decoded tile is a prefix followed by one byte per cell, and the prefix is what turns those
  // bytes back into values.
  std::vector<std::uint8_t> tile(prefix + 128 * 128);
  std::vector<double> values(128 * 128);
  double smallest = 1e308, largest = -1e308;
  int holes = 0;
  for (std::uint32_t ty = 0; ty < 2; ++ty)
    for (std::uint32_t tx = 0; tx < 3; ++tx) {
      raster->DecompressTile(tile, tile.size(), level.TileBytes(ty * 3 + tx), 128);
      tvn::TValueTilePrefix p;
      ASSERT_TRUE(tvn::DecodeValueTile(tile, prefix, 0.01, p, values));
      const double step = tvn::ValueTileStep(p, 0.01);
      for (std::uint32_t i = 0; i < 128; ++i)
        for (std::uint32_t j = 0; j < 128; ++j) {
          // The first row lies at the greatest X and values are taken at cell centres, so the top
          // left cell is X = 5139.5, Y = 7000.5. In the lower tiles X goes down to 4884.5, below
          // the extent.
          const double x = 5140.0 - (128.0 * ty + i) - 0.5, y = 7000.0 + (128.0 * tx + j) + 0.5;
          const double got = values[i * 128 + j];
          if (SlopeSource::Hole(y, x)) {
            ++holes;
            ASSERT_EQ(got, tvn::kNoValue) << tx << "," << ty << " " << j << "," << i;
            continue;
          }
          const double want = SlopeSource::Value(y, x);
          // The extremes are gathered from the source over the same whole tiles, edge cells
          // outside the extent included, because the raster's own Smallest and Largest are
          // compared with them exactly.
          smallest = std::min(smallest, want);
          largest = std::max(largest, want);
          // The tolerance is the tile's own step, not 0.01: a full tile spans 127 x 0.75 = 95.25,
          // and one byte per cell cannot resolve that finer than about 0.37.
          ASSERT_NEAR(got, want, step + 1e-9) << tx << "," << ty << " " << j << "," << i;
        }
    }
  // Guards against a comparison that met no holes. The disc alone covers about 2827 cells, and the
  // strip 114 columns of 256 rows.
  EXPECT_GT(holes, 2000);
  EXPECT_EQ(raster->Block.Smallest, smallest);
  EXPECT_EQ(raster->Block.Largest, largest);
}

TEST_F(ComputedDescriptive, SizesThatGiveNoCellGiveNoRaster) {
  struct Case {
    const char* name;
    TExtent extent;
    double pixel;
  };
  // These sizes give no raster and no message either. The last extent is 0.5 m high, exactly half
  // a cell, and still yields no row.
  for (const Case& c : {Case{"pixel size 0", extent, 0.0}, Case{"negative pixel size", extent, -1.0},
                        Case{"narrower than half a cell", TExtent{5000.0, 5140.0, 7000.0, 7000.4}, 1.0},
                        Case{"lower than half a cell", TExtent{5000.0, 5000.5, 7000.0, 7300.0}, 1.0}}) {
    TScriptedResponder responder(Fail);
    EXPECT_EQ(CreateDescriptiveRaster(reader, source, c.extent, c.pixel, 0.01, 0), nullptr) << c.name;
    EXPECT_TRUE(responder.Shown().empty()) << c.name;
  }
  TScriptedResponder responder(Fail);
  responder.AnswerMessageBox(platform::IDOK);
  // A millionth of a metre would give 300,000,000 columns and 140,000,000 rows. Unlike the cases
  // above this is told to the user, and the source is not called even once.
  EXPECT_EQ(CreateDescriptiveRaster(reader, source, extent, 1e-6, 0.01, 0), nullptr);
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].text, "Zbyt duży raster");
  EXPECT_EQ(source.Calls, 0);
  EXPECT_TRUE(main->Enabled());
}

// Covers the two ways a user can give up: during the computation, where the description window
// must not appear any more, and in that window once the values are ready.
TEST_F(ComputedDescriptive, PrzerwijAtTheSecondTileOrACancelledDescriptionLeavesNoRaster) {
  // The user clicks "Przerwij" while the second tile is computed.
  source.OnCall = [](int Call) {
    // A tile takes 128 x 128 = 16384 calls, so call 16389 is the fifth cell of the second tile.
    if (Call != 128 * 128 + 5) return;
    for (platform::TForm* form : platform::VisibleForms())
      if (auto* progress = dynamic_cast<TProgressAbortWnd*>(form)) {
        EXPECT_EQ(progress->Caption(), "Tworzenie rastra");
        // The button is clicked from inside the value source, as the computation runs within this
        // one call and leaves the test no other moment to act.
        progress->AbortBtn->Click();
      }
  };
  {
    TScriptedResponder responder(Fail);
    EXPECT_EQ(CreateDescriptiveRaster(reader, source, extent, 1.0, 0.01, 0), nullptr);
    EXPECT_EQ(source.Calls, 2 * 128 * 128) << "the tile under way ends, the third never starts";
    EXPECT_EQ(forms.DescriptionCalls, 0);
    // The main form must be enabled again on the aborted path too, or the program would stay
    // locked after "Przerwij".
    EXPECT_TRUE(main->Enabled());
  }
  source.OnCall = {};
  forms.DescriptionAnswer = false;
  TScriptedResponder responder(Fail);
  EXPECT_EQ(CreateDescriptiveRaster(reader, source, extent, 1.0, 0.01, 0), nullptr);
  EXPECT_EQ(forms.DescriptionCalls, 1);
  EXPECT_TRUE(main->Enabled());
}

}  // namespace rastercreatetest
