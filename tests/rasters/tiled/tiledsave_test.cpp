// The tiled raster's generalization (the levels made, the reduction of the
// edge tiles, the thresholds of the levels, the partial rebuilding after an
// edit), its saving (in place, through the dialog with the fit report, a
// save failing on the way) and its export through the graphic-file library
// with the control file.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../../common/scratch_folder.h"
#include "../common/tiledfiles.h"
#include "common/fail.h"
#include "platform/files/faultinject.h"
#include "platform/files/files.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/forms/dialogs.h"
#include "rasters/common/tiledkind.h"
#include "rasters/formats/danfile.h"
#include "rasters/formats/levelbuilder.h"
#include "rasters/graphfiles/graphlibrary.h"
#include "rasters/tiled/colorraster.h"
#include "rasters/tiled/monoraster.h"
#include "rasters/tiled/rasterreader.h"
#include "rasters/tiled/tiledkinds.h"
#include "rasters/tiled/truecolorraster.h"
#include "shell/config/config.h"

namespace tiledsavetest {

using platform::TScriptedResponder;
using Pixel = std::function<std::uint8_t(std::uint32_t X, std::uint32_t Y)>;

// Level 0 of Width x Height pixels of Bits (one byte a pixel for 8 and 24
// bits, the same value in the three bytes of 24; for one bit a set pixel
// where the value is odd), tiles of Side, compressed as Raster compresses.
void SetLevel0(TNewRaster& Raster, std::uint32_t Width, std::uint32_t Height, const Pixel& Value) {
  const std::uint8_t bits = Raster.Header.BitsPerPixel;
  // The coder follows the compression in the header, because DecompressTile must later read these
  // tiles back. The header therefore has to be filled in before this call.
  tvn::TLevelBuilder builder(Width, Height, Raster.TileSide(), bits,
                             *Raster.Reader().Coders().ForCompression(Raster.Header.Compression));
  for (std::uint32_t y = 0; y < Height; ++y) {
    std::uint8_t* line = builder.Line(y);
    for (std::uint32_t x = 0; x < Width; ++x) {
      const std::uint8_t v = Value(x, y);
      if (bits == 1) {
        // The leftmost pixel is the highest bit of its byte: x = 10 goes to byte 1 with mask 0x80
        // >> 2 = 0x20. The bits are only ever set, so the builder's line is expected to start at
        // zero.
        if (v & 1) line[x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
      } else {
        for (std::uint32_t b = 0; b < bits / 8u; ++b) line[x * (bits / 8u) + b] = v;
      }
    }
  }
  tvn::TTvnLevel built = builder.Finish();
  // The file offsets stay at their defaults, since this level is made in memory and has no place
  // in a file yet.
  tvn::TLevelRecord record;
  record.Width = Width;
  record.Height = Height;
  auto level = std::make_unique<TRasColorPlanHeaderC>(record, std::move(built.Table), Raster.TileSide());
  level->Data = std::move(built.Data);
  // Marks the data as already in memory, so that nothing tries to read it from a file the raster
  // does not have.
  level->Loaded = true;
  Raster.Header.Width = Width;
  Raster.Header.Height = Height;
  // An existing level 0 is replaced alone and the coarser levels stay as they were. The
  // regeneralization test relies on this to get an edited level 0 under stale coarser ones.
  if (Raster.Levels.empty())
    Raster.Levels.push_back(std::move(level));
  else
    Raster.Levels[0] = std::move(level);
}

// The decoded pixels of an 8-bit level over its whole tile grid (tiles
// across x side columns), row by row.
std::vector<std::uint8_t> GridPixels(const TNewRaster& Raster, std::size_t Level) {
  const TRasColorPlanHeaderC& level = *Raster.Levels[Level];
  const std::uint32_t s = Raster.TileSide();
  // Whole tiles are counted, not the level's width: a level 40 pixels wide with a side of 16 takes
  // 3 tiles, so a row here is 48 bytes, and the padding can be checked too.
  const std::size_t across = std::size_t{level.TilesAcross} * s;
  std::vector<std::uint8_t> out(across * level.TilesDown * s);
  std::vector<std::uint8_t> tile(s * s);
  for (std::uint32_t ty = 0; ty < level.TilesDown; ++ty)
    for (std::uint32_t tx = 0; tx < level.TilesAcross; ++tx) {
      // Tiles are numbered row by row, so tile (tx, ty) has the index ty * TilesAcross + tx.
      Raster.DecompressTile(tile, tile.size(), level.TileBytes(std::size_t{ty} * level.TilesAcross + tx), s);
      for (std::uint32_t r = 0; r < s; ++r)
        std::copy_n(tile.begin() + r * s, s, out.begin() + (std::size_t{ty} * s + r) * across + tx * s);
    }
  return out;
}

// Records the redraw stops, and with them the levels the raster had then.
struct RedrawStops {
  // The callback is shared by the whole program and holds this object's address. The destructor
  // clears it, so that a later test does not call into a destroyed object. A second live
  // RedrawStops would replace the first one's callback.
  RedrawStops() {
    SetRasterRedrawStop([this](TNewRaster& Raster) { LevelsAtStop.push_back(Raster.Levels.size()); });
  }
  ~RedrawStops() { SetRasterRedrawStop({}); }
  std::vector<std::size_t> LevelsAtStop;
};

// A 256-colour raster that records the threshold every generalized tile of
// each new level was made with.
class RecordingColorRaster : public TColorRaster {
 public:
  using TColorRaster::TColorRaster;
  // Counts on a new level joining Levels after its tiles are made. While level 1 is made Levels
  // holds one entry, so the first tile stores its threshold in slot 0 and the following tiles are
  // compared with that slot; level 2 then uses slot 1.
  void GeneralizeTile(std::span<std::uint8_t> Dest, std::span<const std::uint8_t> Src, std::int32_t N) override {
    if (Thresholds.size() < Levels.size()) Thresholds.push_back(N);
    EXPECT_EQ(Thresholds[Levels.size() - 1], N) << "one threshold a level";
    // The real reduction still runs, so the levels get true pixels and the next level is made from
    // them.
    TColorRaster::GeneralizeTile(Dest, Src, N);
  }
  std::vector<std::int32_t> Thresholds;
};

std::vector<std::pair<std::uint32_t, std::uint32_t>> LevelSizes(const TNewRaster& Raster) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes;
  for (const auto& level : Raster.Levels) sizes.emplace_back(level->Width, level->Height);
  return sizes;
}

// Sides are halved rounding up, 375 to 188 and 125 to 63, and a level is made only while both
// sides are at least 16. After 32 x 24 would come 16 x 12, so the first case ends there. A 30 x
// 100 raster would give 15 x 50 and gets no coarser level, while 31 x 31 just reaches 16 x 16.
TEST(TiledGeneralize, LevelsHalveUntilASideFallsBelowSixteen) {
  struct Case {
    std::uint32_t width, height;
    std::uint16_t side;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> levels;  // after level 0
  };
  const std::vector<Case> cases = {
      {2000, 1500, 128, {{1000, 750}, {500, 375}, {250, 188}, {125, 94}, {63, 47}, {32, 24}}},
      {30, 100, 16, {}},
      {100, 30, 16, {}},
      {31, 31, 16, {{16, 16}}},
  };
  TRasterReader reader;
  for (const Case& c : cases) {
    // Made anew for each case, so the list of stops starts empty.
    RedrawStops stops;
    TMonoRaster raster("a.tvn", 0, SmallHeader(1, c.width, c.height, c.side), reader);
    SetLevel0(raster, c.width, c.height, [](std::uint32_t X, std::uint32_t Y) { return (X / 3 + Y / 5) & 1; });
    // A stale coarser level is dropped first.
    raster.Levels.push_back(std::make_unique<TRasColorPlanHeaderC>(tvn::TLevelRecord{22, 1, 1, 0, 0, 0},
                                                                   std::vector<std::uint32_t>{0, 0}, c.side));
    ASSERT_TRUE(raster.Generalize(0.5f));
    auto expected = c.levels;
    expected.insert(expected.begin(), {c.width, c.height});
    EXPECT_EQ(LevelSizes(raster), expected) << c.width << " x " << c.height;
    // Two levels at the stop, level 0 and the stale one, show that the callback ran before the
    // stale level was dropped. A single entry also shows that the redraw is stopped once for the
    // whole run, not once a level.
    EXPECT_EQ(stops.LevelsAtStop, std::vector<std::size_t>{2}) << "the redraw stopped before the levels changed";
    for (const auto& level : raster.Levels) {
      EXPECT_TRUE(level->IsLoaded());
      // The tile count must agree with the grid, partly filled edge tiles included: 1000 x 750
      // with a side of 128 is 8 x 6 = 48 tiles.
      EXPECT_EQ(level->TileCount(), level->TilesAcross * level->TilesDown);
    }
    // The table exists just while the kind generalizes; one left behind would show here as a
    // non-null pointer.
    EXPECT_EQ(raster.ReductionTable(), nullptr) << "the kind's generalization ended";
  }
}

TEST(TiledGeneralize, AnOddTileColumnAndRowAreReducedWithZeroForTheMissingTiles) {
  TRasterReader reader;
  TColorRaster raster("a.tvn", 0, SmallHeader(8, 80, 48, 16), reader);
  // 5 x 3 tiles; level 1 is 40 x 24 in 3 x 2 tiles, level 2 would be 20 x 12.
  const Pixel value = [](std::uint32_t X, std::uint32_t Y) {
    // The values run from 1 to 251 and are never 0, so a zero in the result can come from nothing
    // but a missing tile.
    return static_cast<std::uint8_t>((X * 7 + Y * 13) % 251 + 1);
  };
  SetLevel0(raster, 80, 48, value);
  ASSERT_TRUE(raster.Generalize(-1.0f));  // the north-west pixel of each block
  ASSERT_EQ(raster.Levels.size(), 2u);
  const std::vector<std::uint8_t> pixels = GridPixels(raster, 1);
  // 3 x 2 tiles with a side of 16 give a grid of 48 x 32 pixels, wider and taller than the 40 x 24
  // of the level itself.
  ASSERT_EQ(pixels.size(), 48u * 32u);
  for (std::uint32_t y = 0; y < 32; ++y)
    for (std::uint32_t x = 0; x < 48; ++x) {
      // Pixel (x, y) of level 1 comes from (2x, 2y) of level 0. Columns 40 to 47 and rows 24 to 31
      // would come from a sixth tile column and a fourth tile row that level 0 does not have, and
      // must be zero.
      const std::uint8_t want = 2 * x < 80 && 2 * y < 48 ? value(2 * x, 2 * y) : 0;
      ASSERT_EQ(pixels[y * 48 + x], want) << x << "," << y;
    }
}

// The thresholds are checked twice: straight from TLevelThresholds and as they reach
// GeneralizeTile. The factor 0.375 shows the carrying: a quarter-scaled threshold of 1.5 cannot be
// given as a whole number, so the levels alternate between 1 and 2 and the mean over each pair
// stays 1.5.
TEST(TiledGeneralize, EachLevelsThresholdComesThroughTheAccumulator) {
  struct Case {
    float factor;
    std::vector<std::int32_t> thresholds;  // levels 1 to 5
  };
  const std::vector<Case> cases = {
      {0.25f, {1, 1, 1, 1, 1}},      {0.375f, {1, 2, 1, 2, 1}}, {1.25f, {1, 1, 1, 1, 1}},
      {-1.0f, {-4, -4, -4, -4, -4}}, {0.5f, {2, 2, 2, 2, 2}},   {1.0f, {4, 4, 4, 4, 4}},
  };
  TRasterReader reader;
  for (const Case& c : cases) {
    TLevelThresholds thresholds(c.factor);
    std::vector<std::int32_t> direct;
    // Each call moves the accumulator on, so Next has to be called once a level and in the order
    // of the levels.
    for (std::size_t i = 0; i < c.thresholds.size(); ++i) direct.push_back(thresholds.Next());
    EXPECT_EQ(direct, c.thresholds) << c.factor;

    // 512 halves to 256, 128, 64, 32 and 16, which makes the five new levels the threshold lists
    // have values for.
    RecordingColorRaster raster("a.tvn", 0, SmallHeader(8, 512, 512, 16), reader);
    SetLevel0(raster, 512, 512, [](std::uint32_t X, std::uint32_t Y) { return static_cast<std::uint8_t>(X ^ Y); });
    ASSERT_TRUE(raster.Generalize(c.factor));
    // The factor is kept in the header as given, even the negative one and the one above 1.
    EXPECT_EQ(raster.Header.Generalization, c.factor);
    EXPECT_EQ(raster.Levels.size(), 6u);
    EXPECT_EQ(raster.Thresholds, c.thresholds) << c.factor;
  }
}

// Zlib streams of stored blocks: the zip coder reads them, and they differ
// from what it writes.
class StoredCoder : public tvn::TTileCoder {
 public:
  std::size_t Bound(const tvn::TTileShape& Shape) const override {
    // compressBound leaves room for the stream's own bytes, which matter here because a stored
    // block is longer than its source.
    return compressBound(static_cast<uLong>(Shape.TileBytes));
  }
  std::size_t Compress(const tvn::TTileShape& Shape, const std::uint8_t* Source, std::uint8_t* Dest,
                       std::size_t Capacity) const override {
    // compress2 uses this variable both ways: the capacity goes in and the number of bytes written
    // comes out.
    uLongf length = static_cast<uLongf>(Capacity);
    EXPECT_EQ(compress2(Dest, &length, Source, static_cast<uLong>(Shape.TileBytes), Z_NO_COMPRESSION), Z_OK);
    return length;
  }
  // Left empty because this coder is used just for writing: the tiles are read back with the
  // raster's own coder, through DecompressTile.
  void Decompress(const tvn::TTileShape&, const std::uint8_t*, std::size_t, std::uint8_t*) const override {}
};

TEST(TiledGeneralize, RegeneralizeRegionRebuildsOnlyTheTilesOverTheEditedRectangle) {
  TRasterReader reader;
  const Pixel before = [](std::uint32_t X, std::uint32_t Y) { return static_cast<std::uint8_t>((X * 3) ^ (Y * 5)); };
  // Level-0 tiles 5..6 across and 3..8 down painted over.
  const Pixel after = [&](std::uint32_t X, std::uint32_t Y) {
    // In pixels the painted part is X from 80 to 111 and Y from 48 to 143. It ends on tile
    // borders, so no level-0 tile is changed in part.
    return X / 16 >= 5 && X / 16 <= 6 && Y / 16 >= 3 && Y / 16 <= 8 ? static_cast<std::uint8_t>(200 + (X & 3))
                                                                    : before(X, Y);
  };
  // A third of the entries transparent, so that the thresholds matter.
  tvn::TPaletteBlock palette;
  palette.Entries.resize(256);
  for (std::size_t i = 0; i < 256; i += 3) palette.Entries[i].Transparent = 1;
  TColorRaster raster("a.tvn", 0, SmallHeader(8, 256, 256, 16), reader);
  raster.Palette = palette;
  SetLevel0(raster, 256, 256, before);
  ASSERT_TRUE(raster.Generalize(0.5f));
  // The coarser levels coded again without compression: the same pixels in
  // other bytes, so that a tile rebuilt is told from a tile kept.
  const StoredCoder stored;
  // Starts at 1: level 0 is the source of the rebuilding and is replaced as a whole later.
  for (std::size_t l = 1; l < raster.Levels.size(); ++l) {
    const TRasColorPlanHeaderC& level = *raster.Levels[l];
    tvn::TLevelBuilder builder(level.Width, level.Height, 16, 8, stored);
    std::vector<std::uint8_t> tile(256);
    for (std::uint32_t i = 0; i < level.TileCount(); ++i) {
      // Every tile is decoded and coded again in index order, because AppendTile puts tiles one
      // after another and the new table must number them as the old one did.
      raster.DecompressTile(tile, tile.size(), level.TileBytes(i), 16);
      builder.AppendTile(tvn::TTileShape{16, 256}, tile.data());
    }
    tvn::TTvnLevel built = builder.Finish();
    auto recoded = std::make_unique<TRasColorPlanHeaderC>(tvn::TLevelRecord{22, level.Width, level.Height, 0, 0, 0},
                                                          std::move(built.Table), 16);
    recoded->Data = std::move(built.Data);
    recoded->Loaded = true;
    // This destroys the old level, so the reference level above must not be used after it.
    raster.Levels[l] = std::move(recoded);
  }
  ASSERT_EQ(raster.Levels.size(), 5u);  // 256, 128, 64, 32, 16
  std::vector<std::vector<std::uint8_t>> oldData;
  std::vector<std::vector<std::uint32_t>> oldTables;
  for (const auto& level : raster.Levels) {
    // Copies, since the rebuilding changes the levels in place and the kept tiles are compared
    // with what was there before. Level 0 is copied too, which keeps the indices equal to the
    // level numbers.
    oldData.push_back(level->Data);
    oldTables.push_back(level->Table);
  }
  SetLevel0(raster, 256, 256, after);
  RedrawStops stops;
  // The arguments are tile numbers of level 0, first column, first row, last column and last row,
  // with the last ones included.
  raster.RegeneralizeRegion(5, 3, 6, 8);
  // One stop covers the rebuilding of all levels.
  EXPECT_EQ(stops.LevelsAtStop.size(), 1u);

  // What a whole generalization of the edited level 0 gives.
  TColorRaster whole("b.tvn", 0, SmallHeader(8, 256, 256, 16), reader);
  whole.Palette = palette;
  SetLevel0(whole, 256, 256, after);
  // The same factor as for raster. With another one the thresholds would differ, and the rebuilt
  // tiles could not be compared byte by byte.
  ASSERT_TRUE(whole.Generalize(0.5f));
  ASSERT_EQ(raster.Levels.size(), whole.Levels.size());

  std::int32_t x0 = 5, y0 = 3, x1 = 6, y1 = 8;
  for (std::size_t l = 1; l < raster.Levels.size(); ++l) {
    // Each coarser tile covers 2 x 2 finer ones, so the tile numbers halve rounding down. Columns
    // 5..6 and rows 3..8 become 2..3 and 1..4 on level 1, then 1..1 and 0..2, then 0..0 and 0..1,
    // and at last the single tile of level 4.
    x0 /= 2, y0 /= 2, x1 /= 2, y1 /= 2;
    const TRasColorPlanHeaderC& level = *raster.Levels[l];
    ASSERT_TRUE(level.IsLoaded());
    int rebuilt = 0;
    for (std::uint32_t ty = 0; ty < level.TilesDown; ++ty)
      for (std::uint32_t tx = 0; tx < level.TilesAcross; ++tx) {
        const std::size_t i = std::size_t{ty} * level.TilesAcross + tx;
        const auto got = level.TileBytes(i);
        const auto want = whole.Levels[l]->TileBytes(i);
        const bool inside = static_cast<std::int32_t>(tx) >= x0 && static_cast<std::int32_t>(tx) <= x1 &&
                            static_cast<std::int32_t>(ty) >= y0 && static_cast<std::int32_t>(ty) <= y1;
        // Tile i lies between Table[i] and Table[i + 1], so the table has one entry more than
        // there are tiles and the last tile needs no special case.
        const std::span<const std::uint8_t> old(oldData[l].data() + oldTables[l][i],
                                                oldTables[l][i + 1] - oldTables[l][i]);
        if (inside) {
          ++rebuilt;
          // A rebuilt tile has to match the whole generalization to the byte, which also shows
          // that it was made with the threshold of its own level.
          EXPECT_TRUE(std::equal(got.begin(), got.end(), want.begin(), want.end())) << "level " << l << " tile " << i;
        } else {
          EXPECT_TRUE(std::equal(got.begin(), got.end(), old.begin(), old.end())) << "level " << l << " tile " << i;
          // Guards the check above: if the stored bytes happened to equal freshly compressed ones,
          // a tile rebuilt needlessly would pass for a kept one.
          EXPECT_FALSE(std::equal(old.begin(), old.end(), want.begin(), want.end())) << "coded again";
        }
      }
    // Without this the test would pass on a level where no tile was compared as rebuilt.
    EXPECT_GT(rebuilt, 0) << "level " << l;
    // The rebuilt tiles differ in length from the stored ones, so the data length has to be set
    // again with them.
    EXPECT_EQ(level.DataLength, level.Data.size());
  }
}

// --- Saving ---

std::string Bytes(const std::string& Path) { return ScratchFolder::Get(Path); }

// Counts the entries directly in the folder, subfolders as one each. The tests use it to find
// temporary files left by a save.
std::size_t FilesIn(const std::string& Folder) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(Folder), {}));
}

// The members are in an order that matters: the reader takes the address of settings, and the
// raster works through the reader. Being declared last, the raster is destroyed first, while both
// still exist.
struct TiledSaveTest : ::testing::Test {
  TiledSaveTest() {
    // Has to come before Open below, which makes the raster from the registered kinds.
    RegisterTiledRasterKinds();
    settings.Max256Raster = 1;  // KB: level 0 stays in the file
    path = dir.Put("arkusz.tvn", tiledtest::ToString(tiledtest::PatternFile(100, 60, 16, 3)));
    raster = reader.Open(path, 0);
  }
  ScratchFolder dir;
  TConfig settings;
  TRasterReader reader{&settings};
  std::string path;
  std::unique_ptr<TNewRaster> raster;
};

TEST_F(TiledSaveTest, SavingToTheRastersOwnFileWritesTheSameBytes) {
  // Checked in each test and not in the fixture, because a fatal assertion cannot be used in a
  // constructor.
  ASSERT_NE(raster, nullptr);
  ASSERT_TRUE(raster->File.IsOpen());
  // This makes the case a hard one: level 0 is still in the very file being replaced, so the save
  // has to read it from there before the new file takes its place.
  ASSERT_FALSE(raster->Levels[0]->IsLoaded());
  const std::string before = Bytes(path);
  // Set by hand, so that the flag found cleared below was cleared by the save.
  raster->Changed = true;
  RedrawStops stops;
  ASSERT_TRUE(raster->SaveToFile(path));
  EXPECT_EQ(stops.LevelsAtStop.size(), 1u);
  EXPECT_EQ(Bytes(path), before);
  EXPECT_FALSE(raster->File.IsOpen());
  EXPECT_FALSE(raster->Changed);
  EXPECT_EQ(raster->FileName, path);
  EXPECT_EQ(FilesIn(dir.Path()), 1u) << "no temporary file left";
  // The raster drawn from its new file: every level in memory.
  for (const auto& level : raster->Levels) EXPECT_TRUE(level->IsLoaded());
  // The offsets in memory must fit the file just written: the table of level 1 begins 22 bytes
  // after the end of level 0's data.
  EXPECT_EQ(raster->Levels[1]->TableOffset, raster->Levels[0]->DataOffset + raster->Levels[0]->DataLength + 22);
}

TEST_F(TiledSaveTest, GeneralizingAnOpenedRasterReadsLevel0AndForgetsTheCachedTiles) {
  ASSERT_NE(raster, nullptr);
  ASSERT_TRUE(raster->File.IsOpen());
  // Reads tile 0 of level 0 before it is fetched, so that the cache holds something for the
  // generalization to forget.
  reader.ReadRun(*raster, 0, 0, 1);
  reader.GetTile(*raster, 0, 0, true);
  ASSERT_TRUE(reader.IsCached(*raster, 0, 0));
  bool cachedAtStop = false;
  // The lambda refers to a local variable and the callback outlives the test, so it is cleared
  // right after Generalize. The result is asserted after that, since a failing ASSERT_TRUE leaves
  // the test at once and would skip the clearing.
  SetRasterRedrawStop([&](TNewRaster& R) { cachedAtStop = reader.IsCached(R, 0, 0); });
  const bool done = raster->Generalize(0.5f);
  SetRasterRedrawStop({});
  ASSERT_TRUE(done);
  // The order matters: tiles dropped while a redraw still runs could be fetched again from the old
  // levels.
  EXPECT_TRUE(cachedAtStop) << "the redraw stopped first";
  EXPECT_FALSE(reader.IsCached(*raster, 0, 0)) << "then the tiles forgotten";
  // One coarser level: after 50 x 30 would come 25 x 15, and 15 is below 16.
  EXPECT_EQ(LevelSizes(*raster), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{100, 60}, {50, 30}}));
  EXPECT_TRUE(raster->Levels[0]->IsLoaded());
  EXPECT_FALSE(raster->File.IsOpen()) << "every level in memory";
}

TEST_F(TiledSaveTest, SaveAsAsksTheNameAndMovesTheFitReportBesideTheFile) {
  ASSERT_NE(raster, nullptr);
  const std::string report = dir.Put("Ras1.tmp", "raport\r\n");
  // A report already lies under the target's name, so the move has to replace it.
  dir.Put("nowy.rap", "stary raport");
  raster->ReportFile = report;
  raster->Changed = true;
  const std::string target = dir / "nowy.tvn";
  // The responder is given Fail, to report what the script does not expect. The answers are queued
  // before the call that shows the dialog.
  TScriptedResponder responder(Fail);
  responder.AnswerDialog([&](platform::TCommonDialog& d) {
    // A cast to a reference throws if another kind of dialog is shown, so the wrong dialog cannot
    // be answered by mistake.
    auto& save = dynamic_cast<platform::TSaveDialog&>(d);
    EXPECT_EQ(save.Title(), "Podaj nazwę pliku rastra");
    EXPECT_EQ(save.Filter(), "Rastry (*.tvn)|*tvn|Wszystkie pliki (*.*)|*.*");
    EXPECT_EQ(save.DefaultExt(), "tvn");
    EXPECT_EQ(save.FileName(), path);
    EXPECT_NE(save.Options() & platform::ofOverwritePrompt, 0u);
    save.SetFileName(target);
    return true;
  });
  const std::string before = Bytes(path);
  ASSERT_TRUE(raster->SaveAs());
  EXPECT_EQ(Bytes(target), before);
  EXPECT_EQ(Bytes(path), before) << "the old file stays";
  EXPECT_EQ(raster->FileName, target);
  EXPECT_EQ(LastTiledSaveFolder(), dir.Path());
  EXPECT_EQ(Bytes(dir / "nowy.rap"), "raport\r\n");
  // The report is moved, not copied: its first file has to be gone.
  EXPECT_FALSE(platform::FileExists(report));

  // The second round: a cancelled dialog makes SaveAs return false, and the raster must still
  // count as unsaved.
  responder.AnswerCancel();
  raster->Changed = true;
  EXPECT_FALSE(raster->SaveAs());
  EXPECT_TRUE(raster->Changed);
}

TEST_F(TiledSaveTest, ASaveFailingOnTheWayKeepsTheOldFileTheNameAndTheChangedFlag) {
  ASSERT_NE(raster, nullptr);
  const std::string before = Bytes(path);
  const std::string other = dir / "inny.tvn";
  // Each case makes the nth operation of one kind fail. A failed write is expected with the error
  // number as the caption of the box, a failed flush or rename with an empty caption.
  struct Case {
    platform::FaultOp op;
    std::uint32_t nth;
    std::string caption;  // of the message box
    std::string text;
  };
  const std::vector<Case> cases = {
      // The third write is the first level's record: the header and the
      // palette are in the temporary file already.
      {platform::FaultOp::Write, 3, std::to_string(platform::kErrorDiskFull), "Błąd podczas tworzenia pliku z rastrem"},
      {platform::FaultOp::Write, 9, std::to_string(platform::kErrorDiskFull), "Błąd podczas tworzenia pliku z rastrem"},
      {platform::FaultOp::Flush, 1, "", "Błąd podczas tworzenia pliku z rastrem: "},
      {platform::FaultOp::Rename, 1, "", "Nie można utworzyć pliku z rastrem: "},
  };
  // Both ways of saving are tried: over the raster's own file, which must survive, and to a new
  // name, which must not appear.
  for (const std::string& target : {path, other}) {
    for (const Case& c : cases) {
      raster->Changed = true;
      TScriptedResponder responder(Fail);
      responder.AnswerMessageBox(platform::IDOK);
      {
        platform::FaultPlan plan;
        plan.Op = c.op;
        plan.Nth = c.nth;
        // Limits the fault to paths in the scratch folder, so that other file work in the process
        // is neither hit nor counted.
        plan.PathContains = dir.Path();
        platform::FaultScope fault(plan);
        EXPECT_FALSE(raster->SaveToFile(target));
        // Without this a case whose operation never happened, such as a ninth write in a shorter
        // save, would prove nothing. It is asked while the scope is still alive.
        EXPECT_TRUE(platform::FaultStruck());
      }
      ASSERT_EQ(responder.Shown().size(), 1u);
      EXPECT_EQ(responder.Shown()[0].caption, c.caption);
      // Just the beginning is compared, because some of the texts end in a colon with a detail
      // after it.
      EXPECT_EQ(responder.Shown()[0].text.substr(0, c.text.size()), c.text);
      EXPECT_EQ(Bytes(path), before);
      EXPECT_FALSE(platform::FileExists(other));
      EXPECT_EQ(FilesIn(dir.Path()), 1u) << "no temporary file left";
      EXPECT_EQ(raster->FileName, path);
      EXPECT_TRUE(raster->Changed);
    }
  }
  // The raster is whole: saved again, it writes the same file.
  ASSERT_TRUE(raster->SaveToFile(other));
  // Equal bytes show that the eight failed saves left the levels, the header and the file offsets
  // fit for use.
  EXPECT_EQ(Bytes(other), before);
}

// --- Export ---

// What the fake library was asked.
struct LibraryLog {
  bool missing = false;              // LoadGraphLibrary answers null
  graphfiles::TGraphEntry absent{};  // this entry is missing ...
  bool someAbsent = false;           // ... when set
  bool openFails = false;
  // Lines are numbered from 0, so -1 matches none and no line is refused.
  std::int32_t failingLine = -1;
  bool closeFails = false;
  std::string name;
  std::int32_t bits = 0, width = 0, height = 0, dpi = 0;
  std::vector<std::uint32_t> palette;
  std::vector<std::vector<std::uint8_t>> lines;
  // opened counts the successful openings, closed every call to close, even one that reports a
  // failure.
  int opened = 0, closed = 0;
};

// Keeps a reference to the log and owns nothing: the export destroys the library when it ends,
// while the log lives in the fixture and can be read afterwards.
class FakeLibrary : public graphfiles::TGraphLibrary {
 public:
  explicit FakeLibrary(LibraryLog& Log) : log_(Log) {}
  bool HasEntry(graphfiles::TGraphEntry Entry) const override { return !(log_.someAbsent && Entry == log_.absent); }
  std::string GetWriteColorGraphInfo() override { return "BMP,PNG,TIF"; }
  bool OpenWriteColorGraphFile(const std::string& Name, std::int32_t Bits, std::int32_t Width, std::int32_t Height,
                               std::int32_t Dpi, std::span<const std::uint32_t> Palette) override {
    log_.name = Name;
    log_.bits = Bits, log_.width = Width, log_.height = Height, log_.dpi = Dpi;
    // Copied, because the span is valid just for the length of the call.
    log_.palette.assign(Palette.begin(), Palette.end());
    if (log_.openFails) return false;
    ++log_.opened;
    return true;
  }
  bool ColorWriteLine(std::int32_t Line, std::span<const std::uint8_t> Data) override {
    // The lines stored so far give the number of the next one, so a line skipped, repeated or out
    // of order is caught at once.
    EXPECT_EQ(Line, static_cast<std::int32_t>(log_.lines.size())) << "lines from the top, in order";
    if (Line == log_.failingLine) return false;
    log_.lines.emplace_back(Data.begin(), Data.end());
    return true;
  }
  bool CloseColorGraphFile() override {
    ++log_.closed;
    return !log_.closeFails;
  }

 private:
  LibraryLog& log_;
};

struct TiledExportTest : ::testing::Test {
  TiledExportTest() {
    // The factory makes a new library for each load, all writing to the same log. It holds the
    // fixture's address, so the destructor has to reset it.
    graphfiles::SetGraphLibraryFactory([this]() -> std::unique_ptr<graphfiles::TGraphLibrary> {
      if (log.missing) return nullptr;
      return std::make_unique<FakeLibrary>(log);
    });
    // The folder is shared between tests and would otherwise still hold the one of an earlier
    // export.
    LastTiledExportFolder().clear();
    tvn::TTvnHeader h = SmallHeader(8, 40, 20, 16);
    h.Name = "7.125.30.01  opis arkusza";
    h.Remarks = "uwagi";
    h.Resolution = 300;
    // The eight coordinates all differ, so swapped fields are seen. Halves and quarters are exact
    // in binary and fit two decimals, so they come back from the control file unchanged.
    h.Y1 = 1000.25, h.X1 = 2000.5, h.Y2 = 1040.25, h.X2 = 2020.5;
    h.RealY1 = 1000, h.RealX1 = 2000, h.RealY2 = 1040, h.RealX2 = 2020;
    h.Quality = 0.37, h.FitKind = 2, h.Acquisition = 3, h.Generalization = 0.5f;
    // The date is packed with the years since 1980 from bit 25, the month from bit 21 and the day
    // from bit 16. The low 16 bits stay zero, and the control file has no time that could restore
    // them.
    h.Date = (std::uint32_t{2026 - 1980} << 25) | (12u << 21) | (18u << 16);
    // Made directly and not through the reader, so there is no raster file in the folder. The
    // second dot in the name tests the name proposed by the dialog.
    raster = std::make_unique<TColorRaster>(dir / "arkusz.x.tvn", 0, h, reader);
    SetLevel0(*raster, 40, 20, value);
    // Four colours, one for each value that the pixels take.
    for (std::uint32_t c : {0x0000FFu, 0x00FF00u, 0xFF0000u, 0x123456u}) {
      tvn::TColorEntry e;
      e.DisplayColor = c;
      e.EntryColor = c;
      raster->Palette.Entries.push_back(e);
    }
  }
  ~TiledExportTest() override { graphfiles::SetGraphLibraryFactory({}); }

  // The save dialog answered with Name in the folder and the filter entry Index.
  void AnswerName(TScriptedResponder& Responder, const std::string& Name, int Index) {
    // Name and Index are captured by value, because the dialog is answered after this method has
    // returned.
    Responder.AnswerDialog([this, Name, Index](platform::TCommonDialog& d) {
      auto& save = dynamic_cast<platform::TSaveDialog&>(d);
      EXPECT_EQ(save.Title(), "Podaj nazwę pliku do którego eksportować raster");
      EXPECT_EQ(save.Filter(), "BMP|*.BMP|PNG|*.PNG|TIF|*.TIF");
      EXPECT_EQ(save.FileName(), "arkusz") << "the name before its first dot";
      EXPECT_EQ(save.Options() & platform::ofOverwritePrompt, 0u);
      save.SetFileName(dir / Name);
      // The filter index counts from 1: 1 is BMP, 2 is PNG and 3 is TIF.
      save.SetFilterIndex(Index);
      return true;
    });
  }

  // The values are 0 to 3. Rows y and 19 - y differ by 2 modulo 4 in every pixel, so an image
  // written upside down cannot pass.
  const Pixel value = [](std::uint32_t X, std::uint32_t Y) { return static_cast<std::uint8_t>((X + 2 * Y) % 4); };
  ScratchFolder dir;
  TRasterReader reader;
  LibraryLog log;
  std::unique_ptr<TColorRaster> raster;
};

TEST_F(TiledExportTest, AnEightBitRasterGoesLineByLineWithItsPaletteAndItsControlFile) {
  TScriptedResponder responder(Fail);
  // The extra dots test the making of the name: it is cut at the first dot, put in capitals and
  // given the extension of the chosen filter, which turns wynik.a.b with filter 2 into WYNIK.PNG.
  AnswerName(responder, "wynik.a.b", 2);
  responder.AnswerMessageBox(platform::IDYES);
  raster->ExportToGraphicFile();
  EXPECT_EQ(log.name, dir / "WYNIK.PNG");
  EXPECT_EQ(LastTiledExportFolder(), dir.Path());
  EXPECT_EQ(log.bits, 8);
  EXPECT_EQ(log.width, 40);
  EXPECT_EQ(log.height, 20);
  EXPECT_EQ(log.dpi, 300);
  EXPECT_EQ(log.palette, (std::vector<std::uint32_t>{0x0000FF, 0x00FF00, 0xFF0000, 0x123456}));
  ASSERT_EQ(log.lines.size(), 20u);
  for (std::uint32_t y = 0; y < 20; ++y) {
    // A line is 40 bytes, the raster's width, although the tiles under it reach to 48: the padding
    // must not be exported.
    ASSERT_EQ(log.lines[y].size(), 40u);
    for (std::uint32_t x = 0; x < 40; ++x) ASSERT_EQ(log.lines[y][x], value(x, y)) << x << "," << y;
  }
  EXPECT_EQ(log.closed, 1);
  ASSERT_EQ(responder.Shown().back().text, "Utworzyć plik sterujący ?");
  EXPECT_EQ(responder.Shown().back().flags, platform::MB_YESNO | platform::MB_ICONQUESTION);

  // The control file read back by the tiled reader gives the header.
  const std::string dan = ScratchFolder::Get(dir / "WYNIK.dan");
  // The header's name is split after 13 characters. GODLO takes the number with its two spaces and
  // OPIS takes the rest, so the two joined give the name again.
  EXPECT_NE(dan.find("GODLO=7.125.30.01  \r\nOPIS=opis arkusza\r\nX1=2000.50\r\nY1=1000.25\r\n"), std::string::npos)
      << dan;
  EXPECT_NE(dan.find("DATA=2026.12.18\r\nUWAGI=uwagi\r\nJAKOSC=0.37\r\nWPASOWANIE=2\r\nGENERALIZACJA=0.50\r\n"
                     "KOMPRESJA=1\r\nKWADRAT=16\r\n"),
            std::string::npos)
      << dan;
  tvn::TTvnHeader back;
  back.BitsPerPixel = 8;
  std::string message;
  ASSERT_TRUE(tvn::ParseDanText(dan, back, message)) << message;
  const tvn::TTvnHeader& h = raster->Header;
  EXPECT_EQ(back.Name, h.Name);
  EXPECT_EQ(back.Remarks, h.Remarks);
  // Exact comparison of doubles is right here, since every value was chosen to survive being
  // written with two decimals.
  EXPECT_EQ(std::vector<double>(
                {back.Y1, back.X1, back.Y2, back.X2, back.RealY1, back.RealX1, back.RealY2, back.RealX2, back.Quality}),
            std::vector<double>({h.Y1, h.X1, h.Y2, h.X2, h.RealY1, h.RealX1, h.RealY2, h.RealX2, h.Quality}));
  EXPECT_EQ(back.Date, h.Date);
  EXPECT_EQ(back.Resolution, h.Resolution);
  EXPECT_EQ(back.Acquisition, h.Acquisition);
  EXPECT_EQ(back.FitKind, h.FitKind);
  EXPECT_EQ(back.Generalization, h.Generalization);
  EXPECT_EQ(back.TileSide, h.TileSide);
}

// Two failures come before the dialog and three after it. The file must be closed exactly when it
// was opened: no close after a failed opening, one after a refused line, and one when closing
// itself fails.
TEST_F(TiledExportTest, FailuresAreToldAndTheFileIsClosedOnceOpened) {
  struct Case {
    const char* name;
    std::function<void(LibraryLog&)> arrange;
    bool dialog;          // the save dialog is reached
    std::string message;  // the stop message, then the export ends
    int closed;
  };
  const std::vector<Case> cases = {
      {"no library", [](LibraryLog& l) { l.missing = true; }, false, "Nie znaleziono pliku: RasGraph.dll", 0},
      {"an entry missing",
       [](LibraryLog& l) {
         l.someAbsent = true;
         l.absent = graphfiles::TGraphEntry::ColorWriteLine;
       },
       false, "Błędny plik: RasGraph.dll", 0},
      {"not opened", [](LibraryLog& l) { l.openFails = true; }, true, "Błąd podczas otwierania pliku: ", 0},
      {"a line refused", [](LibraryLog& l) { l.failingLine = 17; }, true, "Błąd podczas zapisu eksportowanego pliku",
       1},
      {"not completed", [](LibraryLog& l) { l.closeFails = true; }, true, "Błąd podczas zapisu eksportowanego pliku",
       1},
  };
  for (const Case& c : cases) {
    // Assigned and not replaced, so the factory's reference to the log stays good. It also clears
    // the faults and counts of the case before.
    log = LibraryLog{};
    c.arrange(log);
    TScriptedResponder responder(Fail);
    // The answer is queued just for the cases that reach the dialog; in the others the export ends
    // with the message box.
    if (c.dialog) AnswerName(responder, "wynik", 1);
    responder.AnswerMessageBox(platform::IDOK);
    raster->ExportToGraphicFile();
    ASSERT_FALSE(responder.Shown().empty()) << c.name;
    EXPECT_EQ(responder.Shown().back().text.substr(0, c.message.size()), c.message) << c.name;
    EXPECT_EQ(responder.Shown().back().flags, platform::MB_OK | platform::MB_ICONERROR) << c.name;
    EXPECT_EQ(log.closed, c.closed) << c.name;
    // A failed export must end before the question about the control file.
    EXPECT_FALSE(platform::FileExists(dir / "WYNIK.dan")) << c.name;
  }
  // Cancelling the dialog ends the export before any file is opened.
  log = LibraryLog{};
  TScriptedResponder responder(Fail);
  responder.AnswerCancel();
  raster->ExportToGraphicFile();
  // The log was reset above, so the count belongs to this export alone.
  EXPECT_EQ(log.opened, 0);
}

TEST_F(TiledExportTest, TheGraphicFileLibraryWritesFilesThatReadBackPixelForPixel) {
  graphfiles::SetGraphLibraryFactory({});  // the real library
  struct Case {
    int filter;  // BMP, PNG, TIF
    const char* file;
  };
  for (const Case& c : {Case{1, "WYNIK.BMP"}, Case{2, "WYNIK.PNG"}, Case{3, "WYNIK.TIF"}}) {
    TScriptedResponder responder(Fail);
    AnswerName(responder, "wynik", c.filter);
    responder.AnswerMessageBox(platform::IDNO);
    raster->ExportToGraphicFile();
    ASSERT_EQ(responder.Shown().back().text, "Utworzyć plik sterujący ?") << c.file;

    // The file is read through a library loaded anew, after the export has finished with its own.
    const std::unique_ptr<graphfiles::TGraphLibrary> library = graphfiles::LoadGraphLibrary();
    ASSERT_NE(library, nullptr);
    graphfiles::TColorGraphInfo info;
    ASSERT_TRUE(library->OpenColorGraphFile(dir / c.file, false, info)) << c.file;
    EXPECT_EQ(info.Width, 40);
    EXPECT_EQ(info.Height, 20);
    EXPECT_EQ(info.BitsPerPixel, 8) << c.file;
    // At least 4 and not exactly 4, because a format may store a palette filled up to a fixed
    // size.
    ASSERT_GE(info.ColorCount, 4) << c.file;
    for (std::size_t i = 0; i < 4; ++i)
      EXPECT_EQ(info.Palette[i] & 0xFFFFFFu, raster->Palette.Entries[i].DisplayColor) << c.file << " colour " << i;
    // Room for 40 pixels of three bytes and 3 bytes more, though these 8-bit lines fill just the
    // first 40.
    std::vector<std::uint8_t> line(3 * 40 + 3);
    for (std::int32_t stored = 0; stored < 20; ++stored) {
      ASSERT_TRUE(library->GetColorLine(stored, line)) << c.file << " line " << stored;
      const std::uint32_t y = static_cast<std::uint32_t>(info.TopDown ? stored : 19 - stored);
      for (std::uint32_t x = 0; x < 40; ++x) ASSERT_EQ(line[x], value(x, y)) << c.file << " " << x << "," << y;
    }
    EXPECT_TRUE(library->CloseColorGraphFile());
  }
}

TEST_F(TiledExportTest, AControlFileThatCannotBeWrittenIsTold) {
  // A folder with the control file's name stands in the way, so the file cannot be created there.
  std::filesystem::create_directory(dir / "WYNIK.dan");
  TScriptedResponder responder(Fail);
  AnswerName(responder, "wynik", 1);
  // Two boxes are expected, in this order: yes to the question about the control file, then OK to
  // the error message.
  responder.AnswerMessageBox(platform::IDYES);
  responder.AnswerMessageBox(platform::IDOK);
  raster->ExportToGraphicFile();
  EXPECT_EQ(responder.Shown().back().text, "Błąd podczas zapisu pliku sterującego");
  EXPECT_EQ(log.lines.size(), 20u) << "the graphic file stays written";
}

TEST_F(TiledExportTest, TrueColourLinesGoThroughTheColourTables) {
  TTrueColorRaster rgb(dir / "foto.tvn", 0, SmallHeader(24, 20, 18, 16), reader);
  // The largest value is 19 * 10 + 17 = 207, so the cast to a byte loses nothing.
  SetLevel0(rgb, 20, 18, [](std::uint32_t X, std::uint32_t Y) { return static_cast<std::uint8_t>(X * 10 + Y); });
  rgb.Corrections.Active = 1;
  // Each table changes its channel in another way: blue inverted, green halved, red kept. Swapped
  // tables or channels would therefore show.
  for (int i = 0; i < 256; ++i) {
    rgb.Corrections.Blue[i] = static_cast<std::uint8_t>(255 - i);
    rgb.Corrections.Green[i] = static_cast<std::uint8_t>(i / 2);
    rgb.Corrections.Red[i] = static_cast<std::uint8_t>(i);
  }
  TScriptedResponder responder(Fail);
  // Just the name is answered and no filter is chosen, so the export is expected to take the first
  // format, BMP.
  responder.AnswerFileName(dir / "foto");
  responder.AnswerMessageBox(platform::IDNO);
  rgb.ExportToGraphicFile();
  EXPECT_EQ(log.name, dir / "FOTO.BMP");
  EXPECT_EQ(log.bits, 24);
  EXPECT_TRUE(log.palette.empty());
  ASSERT_EQ(log.lines.size(), 18u);
  for (std::uint32_t y = 0; y < 18; ++y) {
    // 20 pixels of three bytes, again without the padding of the second tile, which reaches to
    // pixel 32.
    ASSERT_EQ(log.lines[y].size(), 60u);
    for (std::uint32_t x = 0; x < 20; ++x) {
      const std::uint8_t v = static_cast<std::uint8_t>(x * 10 + y);
      // The bytes of a pixel go blue, green, red. For x = 2 and y = 3 the stored value is 23 in
      // all three, and the line must hold 232, 11 and 23.
      EXPECT_EQ(log.lines[y][3 * x], 255 - v);
      EXPECT_EQ(log.lines[y][3 * x + 1], v / 2);
      EXPECT_EQ(log.lines[y][3 * x + 2], v);
    }
  }
  // The question was answered with no, so no control file may be there.
  EXPECT_FALSE(platform::FileExists(dir / "FOTO.dan"));
}

}  // namespace tiledsavetest
