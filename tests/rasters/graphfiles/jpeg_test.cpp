/*
 * Checks the graph file library's JPEG reading against small images that the test itself
 * compresses with libjpeg. WriteJpeg produces a picture split down the middle, so the expected
 * value of a pixel depends only on its column. The first test opens each file twice in turn, once
 * for colour lines and once for two-colour lines, closing one reading before it starts the other.
 * The second cuts a good file short at several lengths and requires that reading it prints nothing
 * to stderr.
 */
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

#include <gtest/gtest.h>

#include "common/file_bytes.h"
#include "common/scratch_folder.h"
#include "rasters/graphfiles/graphlibrary.h"

namespace {

// A JPEG file of Width × Height: left half dark, right half light, in
// colour (blue-ish dark, yellow-ish light) or grey; optionally progressive.
void WriteJpeg(const std::string& Path, int Width, int Height, bool Grey, bool Progressive = false) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  // The compressor keeps a pointer to err, so both live in this function until the compressor is
  // destroyed.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  std::FILE* f = std::fopen(Path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  jpeg_stdio_dest(&c, f);
  c.image_width = static_cast<JDIMENSION>(Width);
  c.image_height = static_cast<JDIMENSION>(Height);
  c.input_components = Grey ? 1 : 3;
  c.in_color_space = Grey ? JCS_GRAYSCALE : JCS_RGB;
  // The defaults depend on in_color_space, so the colour space is set first. Quality and
  // progression change those defaults and must follow, before compression starts.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  if (Progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  // One row is enough: libjpeg takes the samples during each write call. A colour row of 64 pixels
  // is 192 samples.
  std::vector<JSAMPLE> row(static_cast<std::size_t>(Width) * c.input_components);
  for (int y = 0; y < Height; ++y) {
    for (int x = 0; x < Width; ++x) {
      const bool dark = x < Width / 2;
      if (Grey) {
        row[x] = dark ? 20 : 230;
      } else {
        row[3 * x] = dark ? 10 : 240;
        row[3 * x + 1] = dark ? 20 : 220;
        row[3 * x + 2] = dark ? 90 : 30;
      }
    }
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&c, &p, 1);
  }
  // Finishing writes the remaining data through f, so the file is closed only after this.
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::fclose(f);
}

// JPEG is lossy, so samples are compared with a tolerance of 8 either way.
bool Near(int A, int B) { return std::abs(A - B) <= 8; }

// Colour and grey JPEG files read as colour lines (blue, green, red; greys
// through a grey palette) and as two colours by their luminance, rows asked
// again from the top; progressive files too.
TEST(GraphFilesJpeg, ColourGreyAndTwoColour) {
  ScratchFolder dir;
  auto lib = graphfiles::MakeGraphFilesLibrary();
  for (const bool grey : {false, true}) {
    for (const bool progressive : {false, true}) {
      const std::string path = dir / "zdjecie.jpg";
      WriteJpeg(path, 64, 24, grey, progressive);
      graphfiles::TColorGraphInfo info;
      ASSERT_TRUE(lib->OpenColorGraphFile(path, false, info));
      EXPECT_EQ(info.Width, 64);
      EXPECT_EQ(info.Height, 24);
      EXPECT_TRUE(info.TopDown);
      EXPECT_EQ(info.BitsPerPixel, grey ? 8 : 24);
      std::vector<std::uint8_t> line(3 * 64 + 3);
      // Going from row 20 back to row 0 makes the reader return to data it has already passed.
      for (const int y : {3, 20, 0}) {
        ASSERT_TRUE(lib->GetColorLine(y, line));
        if (grey) {
          // A grey line holds one palette index a pixel: column 5 is in the dark half, column 60
          // in the light one.
          EXPECT_TRUE(Near(info.Palette[line[5]] & 0xFF, 20));
          EXPECT_TRUE(Near(info.Palette[line[60]] & 0xFF, 230));
        } else {
          // Three bytes a pixel put column 5 at byte 15. WriteJpeg stored its red, green, blue as
          // 10, 20, 90, so they come back here as 90, 20, 10.
          EXPECT_TRUE(Near(line[15], 90) && Near(line[16], 20) && Near(line[17], 10)) << int(line[15]);
          EXPECT_TRUE(Near(line[180], 30) && Near(line[181], 220) && Near(line[182], 240));
        }
      }
      lib->CloseColorGraphFile();
      std::int32_t w = 0, h = 0;
      std::uint8_t order = 0;
      ASSERT_TRUE(lib->OpenGraphFile(path, false, w, h, order));
      EXPECT_EQ(order, 1);
      std::vector<std::uint8_t> row(8);
      // Two-colour rows are asked for from 1 up to the height, 24, whereas colour lines above
      // start at 0. The last row comes first, so this too goes backwards.
      for (const int y : {24, 1}) {
        ASSERT_TRUE(lib->GetLine(y, row));
        // Dark pixels are set bits: the 32 dark columns fill four bytes with ones and the 32 light
        // ones leave four zero.
        EXPECT_EQ(row, std::vector<std::uint8_t>({0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));
      }
      lib->CloseGraphFile();
    }
  }
}

// Damaged JPEG files are refused or fail at a row, silently.
TEST(GraphFilesJpeg, DamagedFiles) {
  ScratchFolder dir;
  auto lib = graphfiles::MakeGraphFilesLibrary();
  const std::string good = dir / "a.jpg";
  WriteJpeg(good, 40, 40, false);
  const Bytes bytes = ReadBytes(good);
  testing::internal::CaptureStderr();
  // The cuts leave 3 bytes, 30 bytes and half of the file, so reading can break off at different
  // stages.
  for (const std::size_t keep : {std::size_t{3}, std::size_t{30}, bytes.size() / 2}) {
    const std::string path = dir / "b.jpg";
    WriteBytes(path, Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(keep)));
    graphfiles::TColorGraphInfo info;
    // Either outcome of opening is accepted, and so is any result of a row. Only the silence is
    // checked, and the file is closed even after a refused opening.
    if (lib->OpenColorGraphFile(path, false, info)) {
      std::vector<std::uint8_t> line(3 * 40 + 3);
      for (int y = 0; y < info.Height; ++y) lib->GetColorLine(y, line);
    }
    lib->CloseColorGraphFile();
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
