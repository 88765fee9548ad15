// The 256-colour kind: its reduction of four tiles against a plain
// per-pixel reading of the rule, its generalization form, the transparent
// colour it finds, its pixel counts, its row scaling, its palette block and
// its drawing.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "drawing/realcanvas.h"
#include "drawing/windowdim.h"
#include "foundation/errors.h"
#include "platform/paint/gdiimage.h"
#include "rasters/common/tiledkind.h"
#include "rasters/tiled/colorraster.h"
#include "rasters/tiled/rasterreader.h"

namespace colorrastertest {

// The side of a tile in pixels, so one tile is 256 bytes at a byte a pixel and the four tiles
// GeneralizeTile reduces are 1024.
constexpr std::uint32_t kSide = 16;

// A transparent entry gets display colour 0 and keeps its own colour in EntryColor. Its display
// colour therefore looks like black, and code must ask Transparent to tell the two apart.
tvn::TColorEntry Entry(std::uint32_t Colour, bool Transparent = false, std::uint32_t Count = 0) {
  tvn::TColorEntry e;
  e.DisplayColor = Transparent ? 0 : Colour;
  e.EntryColor = Colour;
  e.Transparent = Transparent ? 1 : 0;
  e.PixelCount = Count;
  return e;
}

struct ColorRasterTest : ::testing::Test {
  // Stands before raster because members are built in order of declaration and raster is
  // constructed with it; it also outlives raster on destruction.
  TRasterReader reader;
  std::unique_ptr<TColorRaster> raster =
      std::make_unique<TColorRaster>("a.tvn", 0u, SmallHeader(8, 32, 32, kSide), reader);
};

// The rule read pixel by pixel: a value at or above the entry count is an
// opaque black entry.
std::uint8_t Reduced(const std::vector<tvn::TColorEntry>& P, std::uint8_t TL, std::uint8_t TR, std::uint8_t BL,
                     std::uint8_t BR, int N, bool Dark) {
  // A threshold of zero or less switches the rule off: the top left pixel is taken as it is,
  // transparent or past the palette alike.
  if (N <= 0) return TL;
  auto transparent = [&](std::uint8_t v) { return v < P.size() && P[v].Transparent != 0; };
  // The sum of the three colour bytes, 0 for black to 765 for white. An index past the palette
  // gives 0 and so ties with a real black.
  auto darkness = [&](std::uint8_t v) {
    if (v >= P.size()) return 0u;
    const std::uint32_t c = P[v].DisplayColor;
    return (c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF);
  };
  const std::uint8_t inOrder[4] = {TL, TR, BL, BR};
  int opaqueCount = 0;
  int firstTransparent = -1;
  int firstOpaque = -1;
  int darkest = -1;  // ties: BR before BL before TR before TL
  for (int k = 0; k < 4; ++k) {
    const std::uint8_t v = inOrder[k];
    if (transparent(v)) {
      if (firstTransparent < 0) firstTransparent = v;
      continue;
    }
    ++opaqueCount;
    if (firstOpaque < 0) firstOpaque = v;
  }
  // Runs from BR back to TL and replaces only on strictly less, so the later pixel keeps a tie.
  // For 4, 3, 5, 2 in the palette of GeneralizeTileCases, 2 at BR has darkness 0 and the equally
  // black 4 at TL does not displace it.
  for (int k = 3; k >= 0; --k) {
    const std::uint8_t v = inOrder[k];
    if (!transparent(v) && (darkest < 0 || darkness(v) < darkness(static_cast<std::uint8_t>(darkest)))) darkest = v;
  }
  // N is at least 1 here, so reaching the threshold means that an opaque pixel was found and
  // neither darkest nor firstOpaque is still -1.
  if (opaqueCount >= N) return static_cast<std::uint8_t>(Dark ? darkest : firstOpaque);
  // With N up to 4, falling short of the threshold means at least one pixel is transparent. The
  // answer 0 is left for a larger N over four opaque pixels.
  return static_cast<std::uint8_t>(firstTransparent < 0 ? 0 : firstTransparent);
}

TEST_F(ColorRasterTest, GeneralizeTileFollowsThePixelRuleOverRandomTilesAndPalettes) {
  // The seed is fixed, so a failing round comes back when the same build is run again; the message
  // below names the round.
  std::mt19937 rng(125);
  for (int round = 0; round < 24; ++round) {
    // Palettes of 1 to 256 entries: bytes past the count occur.
    const std::size_t n = 1 + rng() % 256;
    raster->Palette.Entries.clear();
    for (std::size_t i = 0; i < n; ++i) raster->Palette.Entries.push_back(Entry(rng() & 0xFFFFFF, rng() % 5 == 0));
    // Few values so that equal darkness and repeated values occur.
    const int values = 1 + static_cast<int>(rng() % 12);
    std::vector<std::uint8_t> src(4 * kSide * kSide);
    // At most 12 values in steps of 23, so the largest is 11 * 23 = 253 and fits a byte. With a
    // short palette many of them lie past its end.
    for (auto& v : src) v = static_cast<std::uint8_t>((rng() % values) * 23);
    // From -1 to 4: the switched-off rule at -1 and 0, then each threshold four pixels can reach.
    const int N = static_cast<int>(rng() % 6) - 1;
    const bool dark = rng() % 2 == 0;
    // The preference for dark travels in the parameter, above 1 for dark and below 1 for not,
    // while the threshold is handed over separately as N.
    raster->Header.Generalization = dark ? 1.5f : 0.5f;
    // 0xEE is 238, which is no multiple of 23 and so cannot be a right answer; a pixel left
    // unwritten shows up as a mismatch.
    std::vector<std::uint8_t> dest(kSide * kSide, 0xEE);
    raster->GeneralizeTile(dest, src, N);
    // Reads the four tiles as one square of 32 x 32. They lie one after another as TL, TR, BL, BR,
    // each row by row: x = 17, y = 2 is in tile 1, at 256 + 2 * 16 + 1 = 289.
    auto at = [&](std::size_t x, std::size_t y) {
      return src[(x / kSide + 2 * (y / kSide)) * kSide * kSide + (y % kSide) * kSide + x % kSide];
    };
    for (std::size_t r = 0; r < kSide; ++r)
      for (std::size_t c = 0; c < kSide; ++c)
        ASSERT_EQ(dest[r * kSide + c], Reduced(raster->Palette.Entries, at(2 * c, 2 * r), at(2 * c + 1, 2 * r),
                                               at(2 * c, 2 * r + 1), at(2 * c + 1, 2 * r + 1), N, dark))
            << "round " << round << " pixel " << c << "," << r << " N " << N << " entries " << n;
  }
}

// One 2 x 2 block in the top-left corner of tile 0; the rest zero.
std::uint8_t ReduceOne(TColorRaster& R, std::uint8_t TL, std::uint8_t TR, std::uint8_t BL, std::uint8_t BR, int N) {
  // The zeros around the block reduce to pixels nobody looks at; only dest[0] depends on the four
  // values given.
  std::vector<std::uint8_t> src(4 * kSide * kSide, 0);
  src[0] = TL;
  src[1] = TR;
  src[kSide] = BL;
  src[kSide + 1] = BR;
  std::vector<std::uint8_t> dest(kSide * kSide, 0xEE);
  R.GeneralizeTile(dest, src, N);
  return dest[0];
}

TEST_F(ColorRasterTest, GeneralizeTileCases) {
  // 0, 1 transparent; 2 black; 3 white; 4 black again; 5 grey.
  raster->Palette.Entries = {Entry(0xFF0000, true), Entry(0x00FF00, true), Entry(0x000000), Entry(0xFFFFFF),
                             Entry(0x000000), Entry(0x808080)};
  struct Case {
    std::uint8_t TL, TR, BL, BR;
    int N;
    float Param;
    std::uint8_t Expected;
    const char* What;
  };
  // In the first case 3 and 5 are opaque, two against a threshold of 3, so a transparent index is
  // due and TR's 1 comes before BL's 0. In the fourth, white has darkness 765 and grey 3 * 128 =
  // 384, so 5 wins.
  const Case cases[] = {
      {3, 1, 0, 5, 3, 0.75f, 1, "threshold 3, two transparent: the first of them (TR before BL)"},
      {0, 3, 1, 5, 3, 0.75f, 0, "threshold 3, two transparent: TL first"},
      {4, 3, 5, 2, 1, 1.25f, 2, "threshold 1, dark: black at BR beats black at TL"},
      {3, 5, 5, 3, 1, 1.25f, 5, "threshold 1, dark: the grey, first seen at BL"},
      {3, 5, 5, 2, 1, 0.5f, 3, "threshold 1 without dark: TL"},
      {1, 3, 5, 2, 2, 0.5f, 3, "threshold 2 without dark: TR, the first opaque"},
      {1, 3, 5, 2, -4, -1.0f, 1, "losowa: TL, transparent or not"},
      {200, 1, 0, 0, 1, 1.25f, 200, "an index past the palette: opaque black"},
      {1, 0, 0, 200, 2, 0.5f, 1, "one opaque of past the palette below threshold 2: transparent"},
  };
  for (const Case& k : cases) {
    raster->Header.Generalization = k.Param;
    EXPECT_EQ(ReduceOne(*raster, k.TL, k.TR, k.BL, k.BR, k.N), k.Expected) << k.What;
  }
  // One byte less than a tile: the size of the destination is checked and refused with an internal
  // error.
  std::vector<std::uint8_t> shortDest(kSide * kSide - 1);
  EXPECT_THROW(raster->GeneralizeTile(shortDest, std::vector<std::uint8_t>(4 * kSide * kSide), 1), EInternalError);
}

TEST_F(ColorRasterTest, TheGeneralizationFormStartsFromTheParameterAndStoresTheChoice) {
  TFakeRasterForms forms;
  struct Case {
    float Stored;
    int Type, Position;
    bool Dark;
  };
  // The parameter packs three choices. A negative one is type 0; otherwise the fraction times 100
  // is the position, and 1 added to it means dark: 1.5 gives 50 and dark, 0.75 gives 75 without
  // dark. Zero shows the form's defaults, 50 and dark.
  const Case cases[] = {{1.5f, 1, 50, true}, {0.75f, 1, 75, false}, {-1.0f, 0, 50, false}, {0.0f, 1, 50, true}};
  for (const Case& k : cases) {
    raster->Header.Generalization = k.Stored;
    forms.OnColor = [](TColorGeneralizationState&) { return true; };  // OK unchanged
    EXPECT_TRUE(raster->AskGeneralizationParams(0.0f));
    const TColorGeneralizationState& shown = forms.Shown.back();
    EXPECT_EQ(shown.GenerType, k.Type) << k.Stored;
    EXPECT_EQ(shown.Position, k.Position) << k.Stored;
    EXPECT_EQ(shown.PreferDark, k.Dark) << k.Stored;
    EXPECT_TRUE(shown.FindTransparentEnabled);
    // Zero is left out because the form shows 50 and dark for it, so OK need not store a zero
    // again.
    if (k.Stored != 0.0f) {
      EXPECT_FLOAT_EQ(raster->Header.Generalization, k.Stored) << "OK unchanged stores it again";
    }
  }
  // Only the type is changed; position and dark stay as shown and must not find their way into the
  // stored -1.
  forms.OnColor = [](TColorGeneralizationState& S) {
    S.GenerType = 0;
    return true;
  };
  EXPECT_TRUE(raster->AskGeneralizationParams(0.0f));
  EXPECT_FLOAT_EQ(raster->Header.Generalization, -1.0f) << "losowa";
  // Fills in a choice that would have been stored as 0.3 and then answers Cancel, so a change made
  // before looking at the answer would be seen.
  forms.OnColor = [](TColorGeneralizationState& S) {
    S.GenerType = 1;
    S.Position = 30;
    S.PreferDark = false;
    return false;
  };
  EXPECT_FALSE(raster->AskGeneralizationParams(0.0f));
  EXPECT_FLOAT_EQ(raster->Header.Generalization, -1.0f) << "cancel changes nothing";
  EXPECT_TRUE(raster->AskGeneralizationParams(1.75f)) << "a parameter of its own: no form";
  EXPECT_FLOAT_EQ(raster->Header.Generalization, 1.75f);
  // Four cases, the choice of type 0 and the cancelled form make six; the call with 1.75 added
  // none.
  EXPECT_EQ(forms.Shown.size(), 6u);
}

TEST_F(ColorRasterTest, FindTransparentMarksTheLargestCountTheLowerIndexOnTies) {
  TFakeRasterForms forms;
  forms.OnColor = [](TColorGeneralizationState& S) {
    S.FindTransparent = true;
    return true;
  };
  // Entries 1 and 2 tie at 9, so the lower index is the one to be marked.
  raster->Palette.Entries = {Entry(0x111111, false, 5), Entry(0x222222, false, 9), Entry(0x333333, false, 9)};
  EXPECT_TRUE(raster->AskGeneralizationParams(0.0f));
  EXPECT_EQ(raster->Palette.Entries[1].Transparent, 1);
  EXPECT_EQ(raster->Palette.Entries[1].DisplayColor, 0u);
  EXPECT_EQ(raster->Palette.Entries[1].EntryColor, 0x222222u) << "the entry colour stays";
  EXPECT_EQ(raster->Palette.Entries[2].Transparent, 0);
  EXPECT_TRUE(raster->HasTransparent);
  // The form's answer still asks for a transparent colour, and entry 2 now has the largest count
  // among the opaque ones. It must stay unmarked, because the request counts only while it is
  // offered.
  EXPECT_TRUE(raster->AskGeneralizationParams(0.0f));
  EXPECT_FALSE(forms.Shown.back().FindTransparentEnabled) << "offered only while no entry is transparent";
  EXPECT_EQ(raster->Palette.Entries[2].Transparent, 0);
  // No entries: nothing to mark.
  raster->Palette.Entries.clear();
  // The flag is a field of its own, so emptying the palette does not reset it; it is cleared by
  // hand to show that the call does not set it again.
  raster->HasTransparent = false;
  EXPECT_TRUE(raster->AskGeneralizationParams(0.0f));
  EXPECT_FALSE(raster->HasTransparent);
}

struct ColorCountsTest : ::testing::Test {
  TRasterReader reader;
  // Level 0 of Width x 20 in tiles of 16.
  std::unique_ptr<TColorRaster> Raster(std::uint32_t Width) {
    auto r = std::make_unique<TColorRaster>("a.tvn", 0u, SmallHeader(8, Width, 20, kSide), reader);
    tvn::TLevelRecord record;
    record.Width = Width;
    record.Height = 20;
    // Columns rounded up, times the two rows that 20 pixels need: a width of 40 gives (39 / 16 +
    // 1) * 2 = 6 tiles. The level is given one offset more than it has tiles.
    const std::uint32_t tiles = ((Width - 1) / kSide + 1) * 2;
    r->Levels.push_back(
        std::make_unique<TRasColorPlanHeaderC>(record, std::vector<std::uint32_t>(tiles + 1, 0), kSide));
    // Each count starts at 1000, enough to lose a whole tile of 256 without the unsigned number
    // wrapping.
    r->Palette.Entries = {Entry(0x10, false, 1000), Entry(0x20, false, 1000), Entry(0x30, false, 1000)};
    return r;
  }
  std::vector<std::uint8_t> Compressed(const TColorRaster& R, std::uint8_t Value) {
    const std::vector<std::uint8_t> tile(kSide * kSide, Value);
    // Generous room for the packed tile; CompressTile returns the length it used and the buffer is
    // then cut to it.
    std::vector<std::uint8_t> out(2 * kSide * kSide + 256);
    out.resize(R.CompressTile(out, tile, kSide));
    return out;
  }
};

TEST_F(ColorCountsTest, UpdateColorCountsMovesTheValidPixelsOfATile) {
  struct Case {
    std::uint32_t Width;
    int TileX, TileY;
    std::uint32_t Moved;
    const char* What;
  };
  // Column 2 of a width of 40 starts at pixel 32 and has 8 left; row 1 of a height of 20 starts at
  // 16 and has 4 left. The first case guards the remainder: 32 % 16 is 0, yet the last column is a
  // full 16 wide.
  const Case cases[] = {
      {32, 1, 0, 256, "the last column of a width that is a multiple of the side: whole"},
      {40, 2, 0, 8 * 16, "the last column of 40: 8 pixels across"},
      {40, 0, 1, 16 * 4, "the last row of 20: 4 rows"},
      {40, 2, 1, 8 * 4, "the last corner"},
      {40, 1, 0, 256, "an inner tile"},
  };
  for (const Case& k : cases) {
    auto r = Raster(k.Width);
    const std::vector<std::uint8_t> now(kSide * kSide, 2);
    r->UpdateColorCounts(now, Compressed(*r, 1), k.TileX, k.TileY);
    EXPECT_EQ(r->Palette.Entries[1].PixelCount, 1000 - k.Moved) << k.What;
    EXPECT_EQ(r->Palette.Entries[2].PixelCount, 1000 + k.Moved) << k.What;
    EXPECT_EQ(r->Palette.Entries[0].PixelCount, 1000u) << k.What;
  }
}

TEST_F(ColorCountsTest, IndexesBeyondThePaletteAreLeftOutOfTheCounts) {
  auto r = Raster(32);
  // Old pixels 200 (past the three entries) become 0; new pixels 250 replace
  // old ones of 1.
  std::vector<std::uint8_t> now(kSide * kSide, 0);
  // Entry 0 gains 256 and no entry loses any, so the counts no longer add up to what they were
  // before.
  r->UpdateColorCounts(now, Compressed(*r, 200), 0, 0);
  EXPECT_EQ(r->Palette.Entries[0].PixelCount, 1256u);
  std::vector<std::uint8_t> beyond(kSide * kSide, 250);
  r->UpdateColorCounts(beyond, Compressed(*r, 1), 0, 0);
  EXPECT_EQ(r->Palette.Entries[1].PixelCount, 1000u - 256u);
  EXPECT_EQ(r->Palette.Entries[2].PixelCount, 1000u);
  // A damaged stored tile: the decompression's error, counts unchanged.
  const std::vector<std::uint8_t> damaged = {1, 2, 3, 4};
  // The new tile is all zeros, so counting it before the old one is unpacked would raise entry 0
  // above 1256.
  EXPECT_THROW(r->UpdateColorCounts(now, damaged, 0, 0), ETvError);
  EXPECT_EQ(r->Palette.Entries[0].PixelCount, 1256u);
}

TEST_F(ColorRasterTest, ScaleRowKeepsTheFirstSourcePixelOfEachDestinationPixel) {
  const std::vector<std::uint8_t> src = {10, 11, 12, 13};
  std::vector<std::uint8_t> dst = {0xEE, 0xEE, 0xEE, 0xEE};
  // Pixel i goes to round(i * 0.5), halves to the even number: 0 and 1 both land on 0, where 10
  // stays and 11 is dropped, 2 lands on 1 and 3 on 2. The last byte is not written.
  raster->ScaleRow(src, dst, false, 4, 0.5);
  EXPECT_EQ(dst, (std::vector<std::uint8_t>{10, 12, 13, 0xEE})) << "round(0.5) = 0, round(1.5) = 2";
  // Three bytes a pixel with the other depth; factor 2 leaves gaps.
  const std::vector<std::uint8_t> wide = {1, 2, 3, 4, 5, 6};
  std::vector<std::uint8_t> out(12, 0);
  // The second pixel goes to pixel 2, byte 6; the pixels between are left as they were, not
  // filled.
  raster->ScaleRow(wide, out, true, 2, 2.0);
  EXPECT_EQ(out, (std::vector<std::uint8_t>{1, 2, 3, 0, 0, 0, 4, 5, 6, 0, 0, 0}));
}

TEST_F(ColorRasterTest, ThePaletteBlockIsWrittenAndReadBack) {
  raster->Palette.Entries = {Entry(0x0000FF, false, 7), Entry(0x00FF00, true, 3)};
  raster->Palette.Entries[0].Description = "Las";
  EXPECT_EQ(raster->KindBlockSize(), 8u + 2 * 112u);
  EXPECT_EQ(raster->Header.PaletteOffset, 236u);
  tvn::TMemorySink sink;
  // Stands for the bytes before the block, so that it begins at the palette offset of 236 the
  // header names.
  const std::vector<std::uint8_t> gap(236, 0);
  sink.Write(gap.data(), gap.size());
  raster->WriteKindBlock(sink);
  ASSERT_EQ(sink.Bytes().size(), 236u + 8 + 224);
  tvn::TMemorySource source(sink.Bytes());
  TColorRaster back("b.tvn", 0u, raster->Header, reader);
  back.ReadKindBlock(source);
  EXPECT_EQ(back.Palette, raster->Palette);
  // Needed before the check below: it works out HasTransparent from the entries.
  back.UpdateTransparency();
  EXPECT_TRUE(back.HasTransparent);
  // Without a palette offset.
  TColorRaster none("c.tvn", 0u, SmallHeader(8), reader);
  try {
    none.ReadKindBlock(source);
    ADD_FAILURE() << "no error";
  } catch (const ETvError& e) {
    EXPECT_STREQ(e.what(), "Błąd podczas odczytu palety kolorów rastra");
  }
  // A head of more than 256 entries.
  std::vector<std::uint8_t> bytes = sink.Bytes();
  // Both bytes are set to 1, so read as a 16-bit count they give 257 in either byte order, one
  // more than allowed.
  bytes[236 + 2] = 0x01;
  bytes[236 + 3] = 0x01;
  tvn::TMemorySource many(bytes);
  EXPECT_THROW(back.ReadKindBlock(many), ETvError);
}

TEST_F(ColorRasterTest, PickColorAnswersTheChosenIndex) {
  TFakeRasterForms forms;
  std::uint32_t value = 99;
  EXPECT_FALSE(raster->PickColor(value));
  // A form that is not confirmed leaves the caller's value alone.
  EXPECT_EQ(value, 99u);
  forms.Answer = true;
  forms.SelectedIndex = 7;
  EXPECT_TRUE(raster->PickColor(value));
  EXPECT_EQ(value, 7u);
}

// Drawn through the palette: fewer than 256 entries (past them black), a
// transparent entry that leaves the canvas, and a stale invariant (a
// transparent entry with a display colour) still left out.
TEST_F(ColorRasterTest, DrawTileUsesThePaletteAndItsTransparentEntries) {
  raster->Palette.Entries = {Entry(0x0000FF), Entry(0x00FF00, true)};
  raster->Palette.Entries[1].DisplayColor = 0x00FF00;  // should be 0; the drawing does not trust it
  raster->UpdateTransparency();
  // White, a colour neither entry has, so a pixel the drawing skipped can be told from one painted
  // black or green.
  platform::TBitmap bitmap(8, 4, 0xFFFFFF);
  TWindowDim dim;
  // The extents 4 in X and 8 in Y match the bitmap's 4 rows and 8 columns, so a unit is a pixel
  // and the four values fall on the first four pixels of the top row.
  dim.X1 = 0;
  dim.Y1 = 0;
  dim.X2 = 4;
  dim.Y2 = 8;
  dim.SetDeviceSize(8, 4);
  TRealCanvas canvas(&bitmap.Canvas(), &dim, nullptr);
  const std::vector<std::uint8_t> block = {0, 1, 9, 0};
  // The rectangle's ends are inclusive: 0 to 3 is four pixels across, and 0 to 0 is one row.
  raster->DrawTile(canvas, {0.0, 0.0}, block, 4, TRect{0, 0, 3, 0});
  EXPECT_EQ(bitmap.Pixel(0, 0), 0x0000FFu);
  EXPECT_EQ(bitmap.Pixel(1, 0), 0xFFFFFFu) << "transparent";
  EXPECT_EQ(bitmap.Pixel(2, 0), 0x000000u) << "past the palette";
  EXPECT_EQ(bitmap.Pixel(3, 0), 0x0000FFu);
}

}  // namespace colorrastertest
