// Painting a fragment of a tiled raster: the bitmap image of its tiles, the
// edited image put back with only its tiles (and on each coarser level only
// those over them) rebuilt, the memory question, a one-bit image with its
// palette turned, and images that do not match the fragment.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/storage/bytes.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/forms/dialogs.h"
#include "rasters/common/tiledfit.h"
#include "rasters/common/tiledkind.h"
#include "rasters/tiled/fragmentbitmap.h"
#include "rasters/tiled/painteditor.h"

namespace fragmentbitmaptest {

using platform::TScriptedResponder;
using tiledfit::CompressedTiles;
using tiledfit::LevelPixels;
using tiledfit::SetLevel0;
using tiledfit::TFitTestRaster;

// Values run from 1 to 251 and are never 0, so a 0 in an image can only come from the area outside
// the raster.
std::uint8_t Value(std::uint32_t X, std::uint32_t Y) { return static_cast<std::uint8_t>((X * 7 + Y * 13) % 251 + 1); }

// An editor that checks nothing, records what it was given and changes
// the image through Paint.
class TFakeEditor : public TRasterPaintEditorI {
public:
  // The editor is installed globally for as long as this object lives, and the destructor puts the
  // null editor back. A test must therefore create it before calling EditFragment and keep one at
  // a time.
  TFakeEditor() { SetRasterPaintEditor(this); }
  ~TFakeEditor() override { SetRasterPaintEditor(nullptr); }
  // Copying is ruled out because the end of a copy would uninstall the editor while the first
  // object is still in use.
  TFakeEditor(const TFakeEditor&) = delete;
  TFakeEditor& operator=(const TFakeEditor&) = delete;

  bool Edit(std::vector<std::uint8_t>& Stream, TNewRaster&, const TTileRect& Tiles) override {
    ++Calls;
    Shown = Tiles;
    // Copied before Paint runs, so Given keeps the image as the raster made it.
    Given = Stream;
    // Stream is changed in place; without a Paint function the image goes back untouched.
    if (Paint) Paint(Stream);
    // True puts the image back into the raster; false stands for a cancelled edit.
    return Answer;
  }
  std::function<void(std::vector<std::uint8_t>&)> Paint;
  bool Answer = true;
  int Calls = 0;
  TTileRect Shown;
  std::vector<std::uint8_t> Given;
};

// The map rectangle over the pixels [Left, Right) x [Top, Bottom) of a
// raster placed one map unit a pixel (SmallHeader), less half a pixel on
// each side.
TMapRect OverPixels(const TNewRaster& Raster, double Left, double Top, double Right, double Bottom) {
  // Map Y grows upwards while pixel rows count down from the top, so the rows are turned over. In
  // a raster 144 high, pixels 40 to 76 by 20 to 51 become left 40.5, bottom 93.5, right 75.5, top
  // 123.5. The half pixel keeps an edge that falls on a tile boundary from touching the next tile.
  const double h = Raster.Header.Height;
  return TMapRect{Left + 0.5, h - Bottom + 0.5, Right - 0.5, h - Top - 0.5};
}

TEST(FragmentBitmap, TheImageHoldsTheTilesBottomUpBehindItsHeadersAndPalette) {
  TRasterReader reader;
  TFitTestRaster raster("a.tvn", 0, SmallHeader(8, 80, 72, 16), reader);
  // Three entries instead of a full table: the pixel offset has to follow the real size of the
  // palette.
  raster.Palette.Entries.resize(3);
  raster.Palette.Entries[1].DisplayColor = 0x00332211;  // red 0x11, green 0x22, blue 0x33
  SetLevel0(raster, 80, 72, Value);
  std::vector<std::uint8_t> image;
  // First column, first row, last column, last row, both ends included: columns 1 to 3 and rows 2
  // to 4, or 48 x 48 pixels.
  const TTileRect tiles{1, 2, 3, 4};  // the last row of tiles lies half below the raster
  raster.FragmentToBitmap(image, tiles);

  // 14 bytes of file header and 40 of information header make 54, then four bytes for each palette
  // entry, so the pixels start at 66. A row of 48 bytes is a multiple of four and needs no
  // padding.
  const std::uint32_t w = 48, h = 48, offset = 54 + 4 * 3;
  ASSERT_EQ(image.size(), offset + w * h);
  EXPECT_EQ(image[0], 'B');
  EXPECT_EQ(image[1], 'M');
  EXPECT_EQ(GetU32(&image[2]), image.size());
  EXPECT_EQ(GetU32(&image[10]), offset);
  EXPECT_EQ(GetU32(&image[14]), 40u);
  EXPECT_EQ(GetI32(&image[18]), 48);
  // A positive height marks rows stored from the bottom up.
  EXPECT_EQ(GetI32(&image[22]), 48);
  EXPECT_EQ(GetU16(&image[26]), 1);
  EXPECT_EQ(GetU16(&image[28]), 8);
  EXPECT_EQ(GetU32(&image[30]), 0u);
  EXPECT_EQ(GetU32(&image[34]), w * h);
  EXPECT_EQ(GetU32(&image[46]), 3u);
  EXPECT_EQ(GetU32(&image[50]), 3u);
  // Entry 1 starts at 54 + 4 = 58. The bitmap stores blue, green, red and a zero byte, while
  // DisplayColor holds red in its lowest byte.
  EXPECT_EQ((std::vector<std::uint8_t>(image.begin() + 58, image.begin() + 62)),
            (std::vector<std::uint8_t>{0x33, 0x22, 0x11, 0}));
  // Stored row 0 is the fragment's southernmost row.
  for (std::uint32_t i = 0; i < h; ++i)
    for (std::uint32_t x = 0; x < w; ++x) {
      // Tile column 1 starts at pixel 16 and tile row 2 at pixel 32. Stored row 0 is pixel row 32
      // + 47 = 79, below the raster, and must be 0; stored row 8 is row 71, the last real one.
      const std::uint32_t px = 16 + x, py = 32 + (h - 1 - i);
      const std::uint8_t want = py < 72 ? Value(px, py) : 0;
      ASSERT_EQ(image[offset + i * w + x], want) << x << "," << i;
    }
}

TEST(FragmentBitmap, TheMemoryEstimateAsksFromFiveWholeMegabytes) {
  EXPECT_EQ(FragmentMegabytes(3 * 256 * 256, 2, 2), 0u);  // 786,432 bytes
  // 196,608 bytes a tile times 30 tiles is 5,898,240 bytes; the part beyond five megabytes is
  // dropped.
  EXPECT_EQ(FragmentMegabytes(3 * 256 * 256, 6, 5), 5u);
  // 25 tiles take 4,915,200 bytes, just short of five megabytes, so no question would be asked.
  EXPECT_EQ(FragmentMegabytes(3 * 256 * 256, 5, 5), 4u);

  struct Case {
    std::uint32_t width, height;
    bool asks;
  };
  // In tiles of 256 pixels these are 2 x 2 and 6 x 5, the first two estimates above.
  for (const Case& c : {Case{512, 512, false}, Case{1536, 1280, true}}) {
    TRasterReader reader;
    TFitTestRaster raster("a.tvn", 0, SmallHeader(24, c.width, c.height, 256), reader);
    SetLevel0(raster, c.width, c.height, [](std::uint32_t, std::uint32_t) { return std::uint8_t{9}; });
    TFakeEditor editor;
    // EditFragment returns false in both cases, once because the editor cancels and once because
    // the question is declined. The number of editor calls tells them apart.
    editor.Answer = false;
    TScriptedResponder responder;
    if (c.asks) responder.AnswerMessageBox(platform::IDNO);
    EXPECT_FALSE(raster.EditFragment(OverPixels(raster, 0, 0, c.width, c.height)));
    if (c.asks) {
      ASSERT_EQ(responder.Shown().size(), 1u);
      EXPECT_EQ(responder.Shown()[0].text, "Edycja zaznaczonego fragmentu rastra wymaga ponad 5 MB pamięci.\r\n"
                                           "Kontynuować ?");
      EXPECT_EQ(responder.Shown()[0].flags, platform::MB_YESNO | platform::MB_ICONQUESTION);
      EXPECT_EQ(editor.Calls, 0) << "declined: no editor";
    } else {
      EXPECT_TRUE(responder.Shown().empty());
      EXPECT_EQ(editor.Calls, 1);
    }
  }
}

TEST(FragmentBitmap, PaintingRebuildsOnlyTheTilesUnderTheFragmentOnEveryLevel) {
  TRasterReader reader;
  TFitTestRaster raster("a.tvn", 0, SmallHeader(8, 160, 144, 16), reader);
  SetLevel0(raster, 160, 144, Value);
  ASSERT_TRUE(raster.Generalize(0.5f));
  ASSERT_EQ(raster.Levels.size(), 4u);  // 160 x 144, 80 x 72, 40 x 36, 20 x 18
  // The compressed bytes of each tile on each level are kept, so a tile that was rebuilt without
  // need, or left out, can be told from the rest.
  std::vector<std::vector<std::vector<std::uint8_t>>> before;
  for (const auto& level : raster.Levels) before.push_back(CompressedTiles(*level));

  TFakeEditor editor;
  editor.Paint = [](std::vector<std::uint8_t>& Image) {
    // Filling starts at the pixel offset read from the header; overwriting the headers would make
    // the image unfit to be put back.
    std::fill(Image.begin() + GetU32(&Image[10]), Image.end(), std::uint8_t{200});
  };
  // Pixels 40..75 x 20..50: tiles 2..4 x 1..3.
  ASSERT_TRUE(raster.EditFragment(OverPixels(raster, 40, 20, 76, 51)));
  // 40 / 16 = 2 and 75 / 16 = 4 across, 20 / 16 = 1 and 50 / 16 = 3 down.
  EXPECT_EQ(editor.Shown, (TTileRect{2, 1, 4, 3}));

  const std::vector<std::uint8_t> pixels = LevelPixels(raster, 0);
  for (std::uint32_t y = 0; y < 144; ++y)
    for (std::uint32_t x = 0; x < 160; ++x) {
      // The image holds whole tiles, so filling it paints pixels 32 to 79 by 16 to 63, more than
      // the 40 to 75 by 20 to 50 that were asked for.
      const bool painted = x >= 32 && x < 80 && y >= 16 && y < 64;
      ASSERT_EQ(pixels[y * 160 + x], painted ? 200 : Value(x, y)) << x << "," << y;
    }
  TTileRect over{2, 1, 4, 3};
  for (std::size_t l = 0; l < raster.Levels.size(); ++l) {
    const auto after = CompressedTiles(*raster.Levels[l]);
    const auto& level = *raster.Levels[l];
    ASSERT_EQ(after.size(), before[l].size());
    for (std::uint32_t ty = 0; ty < level.TilesDown; ++ty)
      for (std::uint32_t tx = 0; tx < level.TilesAcross; ++tx) {
        // Tile positions in the rectangle are signed and the loop counters unsigned, hence the
        // casts before comparing.
        const bool inside = static_cast<std::int32_t>(tx) >= over.FirstColumn &&
                            static_cast<std::int32_t>(tx) <= over.LastColumn &&
                            static_cast<std::int32_t>(ty) >= over.FirstRow &&
                            static_cast<std::int32_t>(ty) <= over.LastRow;
        // Tiles are numbered row by row from the top left.
        const std::size_t i = std::size_t{ty} * level.TilesAcross + tx;
        if (inside)
          EXPECT_NE(after[i], before[l][i]) << "level " << l << " tile " << tx << "," << ty;
        else
          EXPECT_EQ(after[i], before[l][i]) << "level " << l << " tile " << tx << "," << ty;
      }
    // A tile covers two by two tiles of the finer level, so the rectangle is halved for the next
    // one: {2,1,4,3}, {1,0,2,1}, {0,0,1,0}, {0,0,0,0}.
    over = {over.FirstColumn / 2, over.FirstRow / 2, over.LastColumn / 2, over.LastRow / 2};
  }
}

TEST(FragmentBitmap, AOneBitImageWithABlackFirstEntryIsInvertedBack) {
  TRasterReader reader;
  TFitTestRaster raster("a.tvn", 0, SmallHeader(1, 48, 32, 16), reader);
  const auto pattern = [](std::uint32_t X, std::uint32_t Y) { return static_cast<std::uint8_t>((X / 3 + Y) % 3 == 0); };
  SetLevel0(raster, 48, 32, pattern);
  const std::vector<std::uint8_t> original = LevelPixels(raster, 0);

  struct Case {
    const char* what;
    bool swapPalette;  // the editor saved with black first and every bit turned
  };
  for (const Case& c : {Case{"as written", false}, Case{"black first", true}}) {
    TFakeEditor editor;
    editor.Paint = [&](std::vector<std::uint8_t>& Image) {
      // A set bit in the raster is black, as the second palette entry says.
      EXPECT_EQ((std::vector<std::uint8_t>(Image.begin() + 54, Image.begin() + 62)),
                (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0}))
          << "white first, black second";
      if (!c.swapPalette) return;
      // Entry 0 becomes black and entry 1 white; the fourth byte of entry 1 is already 0 and is
      // left alone.
      std::fill_n(Image.begin() + 54, 4, std::uint8_t{0});
      std::fill_n(Image.begin() + 58, 3, std::uint8_t{0xFF});
      // With both the palette and the bits turned, the picture looks the same, so putting it back
      // must turn the bits again. The row padding is turned as well: 48 pixels take 6 bytes,
      // stored in 8.
      for (std::size_t i = GetU32(&Image[10]); i < Image.size(); ++i) Image[i] = static_cast<std::uint8_t>(~Image[i]);
    };
    ASSERT_TRUE(raster.EditFragment(OverPixels(raster, 0, 0, 48, 32))) << c.what;
    EXPECT_EQ(LevelPixels(raster, 0), original) << c.what << ": black stays black";
  }
}

TEST(FragmentBitmap, AnImageThatDoesNotMatchTheFragmentChangesNothing) {
  TRasterReader reader;
  TFitTestRaster raster("a.tvn", 0, SmallHeader(8, 64, 48, 16), reader);
  SetLevel0(raster, 64, 48, Value);
  // Columns 1 and 2, rows 0 and 1: an image of 32 x 32 pixels, one byte each.
  const TTileRect tiles{1, 0, 2, 1};
  std::vector<std::uint8_t> good;
  raster.FragmentToBitmap(good, tiles);
  const std::vector<std::uint8_t> data = raster.Levels[0]->Data;

  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> spoil;
  };
  // Each case breaks one property of a good image. The missing row is 32 bytes; a negative height
  // means rows from the top. The huge offset checks against wrapping: 0xFFFFFFF0 plus the 1,024
  // pixel bytes would be 0x3F0 in 32 bits and look as if it fitted.
  const std::vector<Case> cases = {
      {"not BM", [](auto& I) { I[0] = 'X'; }},
      {"shorter than its headers", [](auto& I) { I.resize(50); }},
      {"a row missing", [](auto& I) { I.resize(I.size() - 32); }},
      {"another width", [](auto& I) { PutI32(&I[18], 48); }},
      {"rows from the top", [](auto& I) { PutI32(&I[22], -32); }},
      {"another depth", [](auto& I) { PutU16(&I[28], 24); }},
      {"compressed", [](auto& I) { PutU32(&I[30], 1); }},
      {"pixel offset past the end", [](auto& I) { PutU32(&I[10], 0xFFFFFFF0u); }},
      {"information header past the end", [](auto& I) { PutU32(&I[14], 0x7FFFFFFFu); }},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh copy, so the damage does not add up.
    std::vector<std::uint8_t> image = good;
    c.spoil(image);
    try {
      raster.BitmapToTiles(image, tiles);
      ADD_FAILURE() << c.what << ": taken";
    } catch (const ETvError& e) {
      EXPECT_STREQ(e.what(), "Błędny obraz fragmentu rastra") << c.what;
    }
    // Compared after each refusal: an image has to be checked completely before the first tile is
    // written.
    EXPECT_EQ(raster.Levels[0]->Data, data) << c.what;
  }
  // The unspoilt image goes back to the same pixels.
  raster.BitmapToTiles(good, tiles);
  // The expected pixels are built row by row from Value, the function that filled the raster, so
  // this does not rely on an earlier reading of it.
  EXPECT_EQ(LevelPixels(raster, 0), [&] {
    std::vector<std::uint8_t> p;
    for (std::uint32_t y = 0; y < 48; ++y)
      for (std::uint32_t x = 0; x < 64; ++x) p.push_back(Value(x, y));
    return p;
  }());
}

TEST(FragmentBitmap, OutsideTheRasterOrCancelledNothingChanges) {
  TRasterReader reader;
  TFitTestRaster raster("a.tvn", 0, SmallHeader(8, 32, 32, 16), reader);
  SetLevel0(raster, 32, 32, Value);
  const std::vector<std::uint8_t> data = raster.Levels[0]->Data;
  {
    TScriptedResponder responder;
    responder.AnswerMessageBox(platform::IDOK);
    // The raster covers 0 to 32 in both map directions, so this rectangle does not meet it at all.
    EXPECT_FALSE(raster.EditFragment(TMapRect{40, 40, 50, 50}));
    ASSERT_EQ(responder.Shown().size(), 1u);
    EXPECT_EQ(responder.Shown()[0].text, "Wskazany obszar do rysowania znajduje się poza rastrem");
    EXPECT_EQ(responder.Shown()[0].caption, "");
  }
  // No editor installed: the null editor cancels.
  EXPECT_FALSE(raster.EditFragment(TMapRect{0, 0, 32, 32}));
  // One comparison covers both attempts, the one outside the raster and the cancelled one.
  EXPECT_EQ(raster.Levels[0]->Data, data);
}

}  // namespace fragmentbitmaptest
