// The raster reader: opening within the budgets and its refusals, the run
// buffer, the tile cache and the edit tiles.
#include "rasters/tiled/rasterreader.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../common/scratch_folder.h"
#include "../common/tiledfiles.h"
#include "foundation/errors.h"
#include "foundation/storage/bytes.h"
#include "platform/files/files.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/forms/dialogs.h"
#include "rasters/tiled/newraster.h"
#include "rasters/tiled/tilecache.h"
#include "shell/config/config.h"

using tiledtest::TPlainKinds;
using tiledtest::TPlainTiledRaster;

namespace {

// Whether some handle holds the file: an exclusive open fails then.
bool FileHeld(const std::string& Path) {
  // Every failed open counts as held, so a path with no file behind it would too. Callers ask only
  // about files the test has written.
  platform::File probe;
  return !probe.Open(Path, platform::FileAccess::Read, platform::FileShare::Exclusive);
}

// Works on its own copy of the bytes. At is not checked, so it must lie inside the file.
std::vector<std::uint8_t> Patched(std::vector<std::uint8_t> Bytes, std::size_t At, std::uint8_t Value) {
  Bytes[At] = Value;
  return Bytes;
}

// Levels of 160, 40 and 10 KB of data.
std::vector<std::uint8_t> ThreeLevelFile() {
  // The three sizes are what the budgets below are measured against: 10 + 40 = 50 KB for the two
  // smaller levels, 210 KB for all of them.
  return tiledtest::FileBytes(tiledtest::Header(8, tvn::kCompressZip, 16, 16, 16), tvn::TPaletteBlock{},
                              {tiledtest::FillerLevel(16, 160 * 1024), tiledtest::FillerLevel(16, 40 * 1024),
                               tiledtest::FillerLevel(16, 10 * 1024)});
}

// An empty message means the file must open, and loaded then has one entry for each level, finest
// first. With a message, loaded and fileOpen are not looked at.
struct OpenCase {
  const char* name;
  std::function<std::vector<std::uint8_t>()> bytes;  // none: no file at all
  std::int32_t budgetKb;
  std::uint64_t allocationLimit;
  std::string message;  // before the file name; empty: opened
  std::vector<bool> loaded;
  bool fileOpen;
};

}  // namespace

TEST(RasterReaderOpen, BudgetsAndRefusals) {
  // The kind named here is the one left without a maker, which the descriptive case below needs in
  // order to be refused.
  TPlainKinds kinds({tvn::TRasterKind::Descriptive});
  // Levels are taken from the smallest up while their sum fits. With 60 KB, 10 and 40 go in and
  // 160 would make 210, so level 0 stays on disk. Budget 0 means no limit, not no memory. The
  // allocation limit of 100 KB stops the 160 KB level only when the budget asks for it, so the
  // last case opens with the same limit.
  const std::vector<OpenCase> cases = {
      {"budget 0: every level read, file closed", ThreeLevelFile, 0, UINT64_MAX, "", {true, true, true}, false},
      {"60 KB: levels 2 and 1 in memory, file open", ThreeLevelFile, 60, UINT64_MAX, "", {false, true, true}, true},
      {"below the smallest level: nothing loaded", ThreeLevelFile, 5, UINT64_MAX, "", {false, false, false}, true},
      {"a file without levels is closed", [] {
         // This file opens: the empty loaded list here stands for a raster of zero levels, and
         // with nothing left to read the file needn't stay open.
         return tiledtest::FileBytes(tiledtest::Header(8, 1, 16, 16, 16), tvn::TPaletteBlock{}, {});
       },
       0, UINT64_MAX, "", {}, false},
      {"4 bits a pixel", [] { return Patched(ThreeLevelFile(), tvn::hdr::Bits, 4); }, 0, UINT64_MAX,
       "Nieodpowiednia ilość kolorów rastra: ", {}, false},
      {"compression 3", [] { return Patched(ThreeLevelFile(), tvn::hdr::Compression, 3); }, 0, UINT64_MAX,
       "Nieznany typ kompresji rastra: ", {}, false},
      {"wrong magic", [] { return Patched(ThreeLevelFile(), 3, '3'); }, 0, UINT64_MAX, "Błędna struktura pliku: ",
       {}, false},
      {"five bytes", [] { return std::vector<std::uint8_t>{'T', 'V', 'C', '2', 236}; }, 0, UINT64_MAX,
       "Błędna struktura pliku: ", {}, false},
      {"unreadable file", nullptr, 0, UINT64_MAX, "Nie można odczytać pliku: ", {}, false},
      {"a descriptive file without its kind", [] { return tiledtest::PatternFile(16, 16, 16, 1, 8, 10); }, 0,
       UINT64_MAX, "Nieodpowiednia ilość kolorów rastra: ", {}, false},
      {"a level table past the end of the file",
       [] {
         // The end is cut off while the tables and sizes written earlier stay as they were, so
         // they point past the last byte.
         auto b = ThreeLevelFile();
         b.resize(b.size() - 20 * 1024);
         return b;
       },
       0, UINT64_MAX, "Błędna struktura pliku: ", {}, false},
      {"a level that cannot be allocated", ThreeLevelFile, 0, 100 * 1024, "Brak pamięci na dane rastra: ", {},
       false},
      {"the limit above every level in the budget", ThreeLevelFile, 60, 100 * 1024, "", {false, true, true},
       true},
  };
  // Each case gets its own folder, reader and responder, so no cached tile, budget or queued
  // answer carries over to the next.
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    // A case without bytes names a file that is never written.
    const std::string path =
        c.bytes ? folder.Put("arkusz.tvn", tiledtest::ToString(c.bytes())) : folder / "brak.tvn";
    TRasterReader reader;
    // The files here are 8-bit, so the second field, the 256-colour budget, is the one that
    // counts. The last is the tile cache in megabytes.
    reader.SetBudgets(TRasterBudgets{0, c.budgetKb, 0, 5});
    reader.SetAllocationLimit(c.allocationLimit);
    platform::TScriptedResponder responder([](const std::string& f) { ADD_FAILURE() << f; });
    // An answer is queued only where a refusal is expected, so a message box in a case that should
    // open has none waiting.
    if (!c.message.empty()) responder.AnswerMessageBox(platform::IDOK);
    // Opening may change the cursor while it works, but it must be back whether the open succeeds
    // or is refused.
    const int cursor = platform::Application().ScreenCursor();
    std::unique_ptr<TNewRaster> raster = reader.Open(path, 0x404040);
    EXPECT_EQ(platform::Application().ScreenCursor(), cursor);
    if (c.message.empty()) {
      ASSERT_NE(raster, nullptr);
      EXPECT_TRUE(responder.Shown().empty());
      ASSERT_EQ(raster->Levels.size(), c.loaded.size());
      for (std::size_t i = 0; i < c.loaded.size(); ++i) EXPECT_EQ(raster->Levels[i]->IsLoaded(), c.loaded[i]) << i;
      // The file stays open exactly when some level is still on disk. The raster's own view and
      // the exclusive open must agree on it.
      EXPECT_EQ(raster->File.IsOpen(), c.fileOpen);
      EXPECT_EQ(FileHeld(path), c.fileOpen);
      EXPECT_EQ(raster->GetColor(), 0x404040u);
      // Thirteen characters, the two trailing blanks included: the name is not trimmed.
      EXPECT_EQ(raster->GetName(), "7.125.30.01  ");
      EXPECT_EQ(raster->DisabledCommands, kDisabledTiledRaster);
      // Freed while the reader still lives, which shows that the handle belongs to the raster and
      // not to the reader.
      raster.reset();
      EXPECT_FALSE(FileHeld(path)) << "the raster closes its file";
    } else {
      EXPECT_EQ(raster, nullptr);
      ASSERT_EQ(responder.Shown().size(), 1u);
      EXPECT_EQ(responder.Shown()[0].text, c.message + path);
      EXPECT_EQ(responder.Shown()[0].caption, "");
      // The mask keeps the icon bits of the message box flags and leaves the buttons out of the
      // comparison.
      EXPECT_EQ(responder.Shown()[0].flags & 0xF0u, platform::MB_ICONERROR);
      // Without a file the exclusive open fails as well, and FileHeld would answer true for the
      // wrong reason.
      if (c.bytes) {
        EXPECT_FALSE(FileHeld(path)) << "nothing keeps the file";
      }
    }
    // Reached after the reset or after a refusal, so a raster built before the refusal was noticed
    // must be gone too.
    EXPECT_EQ(TPlainTiledRaster::Alive.load(), 0);
  }
}

TEST(RasterReaderOpen, APaletteFileWithoutItsBlockRaisesAndLeavesNothing) {
  TPlainKinds kinds;
  ScratchFolder folder;
  const std::string path = folder.Put(
      "bez.tvn", tiledtest::ToString(tiledtest::FileBytes(tiledtest::Header(8, tvn::kCompressZip, 16, 16, 16), {},
                                                          {tiledtest::FillerLevel(16, 64)})));
  // Unlike the refusals above, which show a box and return null, this failure comes out as an
  // exception. The responder gets no answer because no box may appear.
  TRasterReader reader;
  platform::TScriptedResponder responder([](const std::string& f) { ADD_FAILURE() << f; });
  const int cursor = platform::Application().ScreenCursor();
  try {
    reader.Open(path, 0);
    ADD_FAILURE() << "opened";
  } catch (const ETvError& e) {
    EXPECT_STREQ(e.what(), "Błąd podczas odczytu palety kolorów rastra");
  }
  EXPECT_TRUE(responder.Shown().empty());
  // The exception must also pass through the code that restores the cursor and closes the file.
  EXPECT_EQ(platform::Application().ScreenCursor(), cursor);
  EXPECT_FALSE(FileHeld(path));
  EXPECT_EQ(TPlainTiledRaster::Alive.load(), 0);
}

namespace {

// A reader over a pattern file of 8-bit tiles of side 256 (64 KB each),
// 4 x 2 tiles at level 0 and 2 x 1 at level 1, nothing held in memory
// (budget 1 KB), the cache at Megabytes.
struct ReaderFixture {
  explicit ReaderFixture(double Megabytes, std::uint8_t Bits = 8, std::uint16_t Side = 256) {
    path = folder.Put("siatka.tvn", tiledtest::ToString(tiledtest::PatternFile(4 * Side, 2 * Side, Side, 2, Bits)));
    // All three colour budgets are 1 KB so that the fixture works for any Bits. Zero would load
    // every level and leave nothing to read from the file.
    reader.SetBudgets(TRasterBudgets{1, 1, 1, Megabytes});
    raster = reader.Open(path, 0);
    // A fatal assertion can't be used in a constructor, so a failed open is only recorded here and
    // Raster() must not be called after it.
    EXPECT_NE(raster, nullptr);
  }
  ~ReaderFixture() { raster.reset(); }
  TNewRaster& Raster() { return *raster; }
  // The tile's first byte, checked against the pattern.
  void Fetch(std::int32_t Tile, std::int32_t Level = 0, TNewRaster* Other = nullptr) {
    // The last argument is false because no ReadRun comes before; the run tests pass true. A
    // failed assertion leaves only this method, not the calling test.
    TTileRef t = reader.GetTile(Other ? *Other : *raster, Level, Tile, false);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ((*t)[0], tiledtest::TileValue(Level, Tile));
    // The end is compared as well, which suits 8-bit tiles only: a 24-bit tile has three more
    // bytes after its pixels.
    EXPECT_EQ(t->back(), tiledtest::TileValue(Level, Tile));
  }

  // The order of the members matters. They are destroyed from the last up, so the raster goes
  // first, while its reader still lives and before the folder that holds its open file.
  TPlainKinds kinds;
  ScratchFolder folder;
  std::string path;
  TRasterReader reader;
  std::unique_ptr<TNewRaster> raster;
};

}  // namespace

// The steps build on one another and can't be reordered: tiles decoded in one are what a later one
// finds in the cache. Five megabytes hold 80 tiles of 64 KB, so nothing is evicted on the way.
TEST(RasterReaderRun, ReadsOnlyWhatNeitherTheRunNorTheCacheHolds) {
  ReaderFixture f(5);
  TNewRaster& r = f.Raster();
  struct Step {
    const char* what;
    std::function<void()> act;
    std::uint64_t reads;  // file reads the step adds
    std::int32_t runFirst, runCount;
  };
  // ReadRun looks at the run and then the cache. Tiles 2 and 3 are read together although 2 is
  // already cached, since 3 is in neither place, and that replaces the run 0..2. Asking for 0..2
  // again finds all three cached, so the run stays at 2..3.
  const std::vector<Step> steps = {
      {"a row of three tiles: one read", [&] { f.reader.ReadRun(r, 0, 0, 3); }, 1, 0, 3},
      {"tiles inside the run", [&] { f.reader.ReadRun(r, 0, 1, 2); }, 0, 0, 3},
      {"decoded from the run",
       [&] {
         for (int t = 0; t < 3; ++t) EXPECT_EQ((*f.reader.GetTile(r, 0, t, true))[0], tiledtest::TileValue(0, t));
       },
       0, 0, 3},
      {"a tile past the run: a new run", [&] { f.reader.ReadRun(r, 0, 2, 2); }, 1, 2, 2},
      {"all cached: nothing read, the run kept", [&] { f.reader.ReadRun(r, 0, 0, 3); }, 0, 2, 2},
      {"count 0 reads nothing", [&] { f.reader.ReadRun(r, 0, 7, 0); }, 0, 2, 2},
      {"a loaded level becomes the run whole",
       [&] {
         // Both calls together cost one read: once the level is in memory, asking for tile 1 alone
         // makes the run its whole 2 tiles.
         ASSERT_TRUE(f.reader.LoadLevel(r, 1));
         f.reader.ReadRun(r, 1, 1, 1);
       },
       1, 0, 2},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    const std::uint64_t before = f.reader.TileReads();
    s.act();
    EXPECT_EQ(f.reader.TileReads() - before, s.reads);
    const TRasterReader::TRunState run = f.reader.Run();
    EXPECT_EQ(run.Raster, &r);
    EXPECT_EQ(run.First, s.runFirst);
    EXPECT_EQ(run.Count, s.runCount);
  }
  // The file has levels 0 and 1 only. A missing level is answered with false, not with an
  // exception.
  EXPECT_FALSE(f.reader.LoadLevel(r, 2));
  // Tiles 6, 7 and 8 are asked for, but level 0 ends at tile 7.
  EXPECT_THROW(f.reader.ReadRun(r, 0, 6, 3), EInternalError);
  // Forgetting must drop the run along with the cached tiles, or the run would go on naming a
  // raster that may be freed.
  f.reader.ForgetRaster(r);
  EXPECT_EQ(f.reader.Run().Raster, nullptr);
  EXPECT_EQ(f.reader.CachedTiles(), 0u);
  EXPECT_EQ(f.reader.CacheBytes(), 0);
}

TEST(RasterReaderRun, ATableNotStartingAtZeroServesTheSameTiles) {
  // Tile 0 begins 64 bytes into the level's data: the tiles are found by
  // their entries whether the run is read from the file or the whole level.
  TPlainKinds kinds;
  ScratchFolder folder;
  tvn::TTileCoders coders;
  tvn::TTvnLevel level = tiledtest::PatternLevel(0, 64, 32, 16, 8, coders.Zip());
  // The data and the table must move together. Every entry is shifted, the closing one included,
  // so that the last tile's length stays right.
  level.Data.insert(level.Data.begin(), 64, 0xEE);
  for (std::uint32_t& entry : level.Table) entry += 64;
  std::vector<tvn::TTvnLevel> levels;
  levels.push_back(std::move(level));
  const std::string path = folder.Put(
      "przesuniety.tvn", tiledtest::ToString(tiledtest::FileBytes(tiledtest::Header(8, tvn::kCompressZip, 16, 64, 32),
                                                                  tvn::TPaletteBlock{}, std::move(levels))));
  // Budget 0 puts the level in memory and 1 KB leaves it in the file, so the two passes take the
  // two ways of filling a run.
  for (std::int32_t budgetKb : {0, 1}) {
    SCOPED_TRACE(budgetKb);
    TRasterReader reader;
    reader.SetBudgets(TRasterBudgets{0, budgetKb, 0, 5});
    std::unique_ptr<TNewRaster> raster = reader.Open(path, 0);
    ASSERT_NE(raster, nullptr);
    EXPECT_EQ(raster->Levels[0]->IsLoaded(), budgetKb == 0);
    for (std::int32_t row = 0; row < 2; ++row) {
      reader.ReadRun(*raster, 0, row * 4, 4);
      for (std::int32_t t = row * 4; t < row * 4 + 4; ++t)
        EXPECT_EQ((*reader.GetTile(*raster, 0, t, true))[0], tiledtest::TileValue(0, t)) << t;
    }
  }
}

TEST(RasterReaderLevel, LoadingALevelPastTheLimitRaisesAndKeepsItOnDisk) {
  ReaderFixture f(5);
  // Lowered only after the open, so that the limit meets the later loads and not the opening
  // itself.
  f.reader.SetAllocationLimit(1000);
  try {
    f.reader.LoadLevel(f.Raster(), 0);
    ADD_FAILURE() << "loaded";
  } catch (const EOutOfMemory& e) {
    EXPECT_STREQ(e.what(), "Brak pamięci");
  }
  EXPECT_FALSE(f.Raster().Levels[0]->IsLoaded());
  // A run needs a buffer under the same limit, and eight tiles don't fit in 1000 bytes. The failed
  // call must leave no half-filled run behind.
  EXPECT_THROW(f.reader.ReadRun(f.Raster(), 0, 0, 8), EOutOfMemory);
  EXPECT_EQ(f.reader.Run().Raster, nullptr);
}

TEST(TileCache, BudgetOfTheSetting) {
  // A megabyte is 1,048,576 bytes, so 0.1875 gives 196,608, and 0.05 gives about 52,400, which is
  // raised to the minimum of 100,000. Zero and negative settings end at the same minimum.
  const std::vector<std::pair<double, std::int64_t>> cases = {
      {0, 100000}, {0.05, 100000}, {-3, 100000}, {0.1875, 196608}, {5, 5242880}};
  for (const auto& [mb, bytes] : cases) {
    EXPECT_EQ(CacheBudgetOf(mb), bytes) << mb;
    TRasterReader reader;
    reader.SetBudgets(TRasterBudgets{0, 0, 0, mb});
    EXPECT_EQ(reader.CacheBudget(), bytes) << mb;
  }
  // Whoever makes the reader hands it the settings record's budgets.
  TConfig settings;
  // Four different values, so that two swapped fields would show.
  settings.MaxMonoRaster = 11;
  settings.Max256Raster = 22;
  settings.Max16MRaster = 33;
  settings.RasterCacheSize = 0.05;
  TRasterReader reader(&settings);
  // The cache size comes back as 0.05: the minimum applies to the budget in bytes, not to the
  // stored setting.
  EXPECT_EQ(reader.Budgets(), (TRasterBudgets{11, 22, 33, 0.05}));
  // The reader keeps the address of the settings, so they are declared before it and outlive it.
  EXPECT_EQ(reader.Settings(), &settings);
}

TEST(TileCache, ContainsRun) {
  TCacheList list;
  // Only an address to serve as a key. It points to no raster and must never be followed.
  const auto* raster = reinterpret_cast<const TNewRaster*>(&list);
  for (std::int32_t t : {3, 4, 6}) list.Insert(std::make_unique<TCacheElem>(raster, 1, t));
  EXPECT_FALSE(list.Insert(std::make_unique<TCacheElem>(raster, 1, 4))) << "no duplicate";
  // An empty run is contained wherever it starts, even at tile 9, which is not in the list.
  EXPECT_TRUE(list.ContainsRun(raster, 1, 9, 0));
  EXPECT_TRUE(list.ContainsRun(raster, 1, 3, 2));
  // Tiles 3 to 6 include 5, which was never inserted; one gap is enough for false.
  EXPECT_FALSE(list.ContainsRun(raster, 1, 3, 4));
  // The level and the raster are part of the key, so the same tile number under another of either
  // is not found.
  EXPECT_FALSE(list.ContainsRun(raster, 0, 3, 1));
  EXPECT_FALSE(list.ContainsRun(nullptr, 1, 3, 1));
}

TEST(TileCache, FetchesEvictionAndOwnership) {
  struct Case {
    const char* name;
    double megabytes;
    std::vector<std::pair<std::int32_t, std::int32_t>> fetches;  // level, tile
    std::vector<std::pair<std::int32_t, std::int32_t>> cached;
    std::vector<std::pair<std::int32_t, std::int32_t>> dropped;
  };
  // The first budget is 196,608 bytes, exactly three tiles of 65,536. Fetching 1 again makes 2 the
  // least recently used, so 4 pushes out 2 and not 1. The minimum of 100,000 holds one tile, as
  // two would need 131,072.
  const std::vector<Case> cases = {
      {"three tiles: 1, 2, 3, 1, 4 evicts 2", 0.1875, {{0, 1}, {0, 2}, {0, 3}, {0, 1}, {0, 4}},
       {{0, 1}, {0, 3}, {0, 4}}, {{0, 2}}},
      {"the same tile of two levels twice", 5, {{0, 0}, {1, 0}}, {{0, 0}, {1, 0}}, {}},
      {"minimum budget: one tile of 64 KB", 0, {{0, 0}, {0, 1}}, {{0, 1}}, {{0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReaderFixture f(c.megabytes);
    for (const auto& [level, tile] : c.fetches) f.Fetch(tile, level);
    for (const auto& [level, tile] : c.cached) EXPECT_TRUE(f.reader.IsCached(f.Raster(), level, tile)) << tile;
    for (const auto& [level, tile] : c.dropped) EXPECT_FALSE(f.reader.IsCached(f.Raster(), level, tile)) << tile;
    EXPECT_EQ(f.reader.CacheBytes(), static_cast<std::int64_t>(c.cached.size() * 65536));
    EXPECT_EQ(f.reader.CachedTiles(), c.cached.size());
  }
}

TEST(TileCache, TheSameTileOfTwoRastersIsCachedTwiceAndForgottenApart) {
  ReaderFixture f(5);
  // The same file opened twice gives two rasters with separate keys, so tile 0 is decoded and
  // stored for each.
  std::unique_ptr<TNewRaster> second = f.reader.Open(f.path, 0);
  ASSERT_NE(second, nullptr);
  f.Fetch(0);
  f.Fetch(1);
  f.Fetch(0, 0, second.get());
  EXPECT_EQ(f.reader.CachedTiles(), 3u);
  // The tile is cached already, so this adds a second owner and not a fourth tile.
  TTileRef held = f.reader.GetTile(f.Raster(), 0, 1, false);
  f.reader.ForgetRaster(f.Raster());
  EXPECT_EQ(f.reader.CacheBytes(), 65536) << "one tile's size off for each tile forgotten";
  EXPECT_TRUE(f.reader.IsCached(*second, 0, 0));
  // Forgetting releases the cache's share only. A tile still in use stays readable until its
  // holder lets go.
  ASSERT_EQ(held.use_count(), 1) << "the caller's reference is the tile's last";
  EXPECT_EQ((*held)[100], tiledtest::TileValue(0, 1));
  // Freeing the raster makes it leave the reader's cache by itself, without a call to
  // ForgetRaster.
  second.reset();
  EXPECT_EQ(f.reader.CachedTiles(), 0u) << "a freed raster is forgotten";
}

TEST(TileCache, ATileLargerThanTheBudgetIsFreedWithItsLastHolder) {
  // 24 bits, side 256: 196,608 bytes a tile against the minimum 100,000.
  ReaderFixture f(0, 24);
  std::weak_ptr<const TTileData> watch;
  {
    TTileRef tile = f.reader.GetTile(f.Raster(), 0, 5, false);
    // Three bytes follow the pixels: 196,608 + 3 = 196,611.
    ASSERT_EQ(tile->size(), 3u * 256 * 256 + 3);
    EXPECT_EQ((*tile)[2], tiledtest::TileValue(0, 5) + 2) << "red of the first pixel";
    EXPECT_FALSE(f.reader.IsCached(f.Raster(), 0, 5));
    EXPECT_EQ(f.reader.CacheBytes(), 0);
    // A weak reference doesn't keep the tile alive, so it shows whether anyone else still does
    // once the block ends.
    watch = tile;
  }
  EXPECT_TRUE(watch.expired());
}

TEST(TileCache, ADamagedTileRaisesAndCachesNothing) {
  TPlainKinds kinds;
  ScratchFolder folder;
  // Two tiles side by side, so one can be damaged while the other stays readable.
  std::vector<std::uint8_t> bytes = tiledtest::PatternFile(32, 16, 16, 1);
  // Tile 1's stream: its data starts after the header, the palette, the
  // record, the table of three entries and tile 0.
  const std::size_t data = 236 + 8 + 256 * 112 + 22 + 12;
  // The table starts at byte 28,938, so the entry of tile 1 is at 28,942 and the data begins at
  // 28,950. Entries count from the start of the data, hence the sum in the next line.
  const std::uint32_t second = GetU32(&bytes[236 + 8 + 256 * 112 + 22 + 4]);
  // Flipping all the bits guarantees that the byte changes, whatever it was.
  bytes[data + second] ^= 0xFF;
  bytes[data + second + 1] ^= 0xFF;
  const std::string path = folder.Put("zly.tvn", tiledtest::ToString(bytes));
  TRasterReader reader;
  std::unique_ptr<TNewRaster> raster = reader.Open(path, 0);
  ASSERT_NE(raster, nullptr);
  // Tile 0 must still decode; it is the one tile of 16 x 16 = 256 bytes that the counts at the end
  // find.
  EXPECT_EQ((*reader.GetTile(*raster, 0, 0, false))[0], tiledtest::TileValue(0, 0));
  // Display and edit tiles are kept apart, so both ways of fetching have to raise and store
  // nothing.
  for (bool edit : {false, true}) {
    try {
      edit ? reader.GetEditTile(*raster, 0, 1) : reader.GetTile(*raster, 0, 1, false);
      ADD_FAILURE() << "decoded";
    } catch (const ETvError& e) {
      EXPECT_STREQ(e.what(), "Błąd podczas dekompresji");
    }
  }
  EXPECT_EQ(reader.CachedTiles(), 1u);
  EXPECT_EQ(reader.EditTiles(), 0u);
  EXPECT_EQ(reader.CacheBytes(), 256);
}

TEST(TileCache, TheTwentyFirstEditTileDropsTheLeastRecentlyUsed) {
  TPlainKinds kinds;
  ScratchFolder folder;
  // 7 x 3 tiles of side 16.
  const std::string path = folder.Put("edit.tvn", tiledtest::ToString(tiledtest::PatternFile(112, 48, 16)));
  TRasterReader reader;
  std::unique_ptr<TNewRaster> raster = reader.Open(path, 0);
  ASSERT_NE(raster, nullptr);
  // The file has 21 tiles, 0 to 20: twenty fill the list and one is left over to overflow it.
  for (int t = 0; t < 20; ++t) EXPECT_EQ((*reader.GetEditTile(*raster, 0, t))[0], tiledtest::TileValue(0, t));
  // Moves tile 0 to the recent end, which leaves tile 1 as the next to go. Without this call the
  // 21st tile would drop tile 0.
  reader.GetEditTile(*raster, 0, 0);  // used again
  EXPECT_EQ(reader.EditTiles(), 20u);
  reader.GetEditTile(*raster, 0, 20);
  EXPECT_EQ(reader.EditTiles(), 20u);
  EXPECT_TRUE(reader.IsEditTile(*raster, 0, 0));
  EXPECT_FALSE(reader.IsEditTile(*raster, 0, 1));
  EXPECT_TRUE(reader.IsEditTile(*raster, 0, 20));
  EXPECT_EQ(reader.CachedTiles(), 0u) << "edit tiles stay out of the display cache";
  reader.ForgetRaster(*raster);
  EXPECT_EQ(reader.EditTiles(), 0u);
}

TEST(TiledRasterCore, HeaderDerivedFieldsAndBaseAnswers) {
  TPlainKinds kinds;
  TRasterReader reader;
  tvn::TTvnHeader h = tiledtest::Header(24, tvn::kCompressJpeg, 128, 300, 200);
  // The corners are given the wrong way round on purpose; the extent must come back ordered, 10
  // before 50.
  h.RealX1 = 50;
  h.RealX2 = 10;
  TPlainTiledRaster raster("a.tvn", 7, h, reader);
  // The shift and mask replace division by the tile side: 128 is 2 to the 7th, and 127 masks the
  // position inside a tile.
  EXPECT_EQ(raster.TileShift, 7u);
  EXPECT_EQ(raster.TileMask, 127u);
  EXPECT_EQ(raster.TileByteSize(), 3u * 128 * 128);
  EXPECT_TRUE(raster.Levels.empty());
  EXPECT_FALSE(raster.File.IsOpen());
  const TRealRect extent = raster.GetObszar();
  EXPECT_EQ(extent.Left, 10);
  EXPECT_EQ(extent.Right, 50);
  // Starts at a value other than 0, so that the check below proves it was overwritten.
  std::uint32_t colour = 5;
  EXPECT_TRUE(raster.PickColor(colour));
  EXPECT_EQ(colour, 0u);
  EXPECT_TRUE(raster.AskGeneralizationParams(0.5f));
  EXPECT_EQ(raster.Header.Generalization, 0.5f);
  EXPECT_EQ(raster.KindBlockSize(), 0u);
  EXPECT_EQ(raster.TilePrefixLength(), 0u);
  // The size is worked out from the header at each call, so changing the depth here takes effect
  // at once. A depth of 4 gives 0, and one bit a pixel gives 16,384 / 8 = 2048 bytes.
  raster.Header.BitsPerPixel = 4;
  EXPECT_EQ(raster.TileByteSize(), 0u);
  raster.Header.BitsPerPixel = 1;
  EXPECT_EQ(raster.TileByteSize(), 128u * 128 / 8);

  // The tile coding of the header's compression, both ways; an unknown
  // code does nothing.
  raster.Header.BitsPerPixel = 8;
  raster.Header.Compression = tvn::kCompressZip;
  // A tile of one repeated value packs into 64 bytes, while the noise below can't. The output
  // buffer's size is the limit CompressTile has to respect.
  std::vector<std::uint8_t> tile(128 * 128, 7), packed(64), back(128 * 128 + 3, 0);
  const std::size_t n = raster.CompressTile(packed, tile, 128);
  ASSERT_GT(n, 0u);
  // Only the n bytes written are passed on, not the whole buffer. The tile's size is given
  // separately because the destination is three bytes longer.
  raster.DecompressTile(back, tile.size(), std::span(packed.data(), n), 128);
  EXPECT_TRUE(std::equal(tile.begin(), tile.end(), back.begin()));
  std::vector<std::uint8_t> noise(128 * 128);
  // The multiplication scatters the bits so that neighbouring bytes have no pattern to compress;
  // it is repeatable, unlike a random source.
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
  EXPECT_THROW(raster.CompressTile(packed, noise, 128), ETvError) << "it does not fit";
  EXPECT_THROW(raster.DecompressTile(back, tile.size(), std::span(packed.data(), 3), 128), ETvError);
  raster.Header.Compression = 3;
  // Zero bytes written is the only sign of an unknown code here. Opening a file with the same code
  // is refused with a message instead.
  EXPECT_EQ(raster.CompressTile(packed, tile, 128), 0u);
}
