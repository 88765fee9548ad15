// The raster reader used by two threads at once, as the view's redraw thread
// and the GUI thread use it: one fetches and samples the tiles of two rasters
// row by row, the other opens and frees rasters, loads levels, forgets the
// two rasters and reads their edit tiles. Run under ThreadSanitizer too
// (scripts/test): no race, and no tile freed while it is sampled.
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../../common/scratch_folder.h"
#include "../common/tiledfiles.h"
#include "platform/gui/app/responder.h"
#include "rasters/tiled/newraster.h"
#include "rasters/tiled/rasterreader.h"

TEST(RasterReaderThreads, FetchingWhileOpeningForgettingAndEditing) {
  tiledtest::TPlainKinds kinds;
  ScratchFolder folder;
  // 8 x 8 tiles of 4 KB at level 0, 4 x 4 at level 1; the minimum cache
  // (100,000 bytes) holds 24 of them, so tiles are evicted all the time.
  const std::string path = folder.Put("watki.tvn", tiledtest::ToString(tiledtest::PatternFile(512, 512, 64, 2)));
  TRasterReader reader;
  reader.SetBudgets(TRasterBudgets{1, 1, 1, 0});
  platform::TScriptedResponder responder([](const std::string& f) { ADD_FAILURE() << f; });
  std::unique_ptr<TNewRaster> first = reader.Open(path, 0);
  std::unique_ptr<TNewRaster> second = reader.Open(path, 0);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_FALSE(first->Levels[0]->IsLoaded());

  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  std::atomic<int> rounds{0};
  std::thread redraw([&] {
    TNewRaster* rasters[2] = {first.get(), second.get()};
    while (!stop.load()) {
      for (TNewRaster* r : rasters)
        for (std::int32_t level = 0; level < 2; ++level) {
          const std::int32_t across = level == 0 ? 8 : 4;
          for (std::int32_t row = 0; row < across; ++row) {
            reader.ReadRun(*r, level, row * across, across);
            for (std::int32_t t = row * across; t < (row + 1) * across; ++t) {
              TTileRef tile = reader.GetTile(*r, level, t, true);
              // Sampled after the reader may have dropped it.
              std::uint32_t sum = 0;
              for (std::size_t i = 0; i < tile->size(); i += 2 * 64 + 2) sum += (*tile)[i];
              if ((*tile)[0] != tiledtest::TileValue(level, t) || sum == 0) ++wrong;
            }
          }
        }
      ++rounds;
    }
  });

  for (int i = 0; i < 60 || rounds.load() < 3; ++i) {
    std::unique_ptr<TNewRaster> third = reader.Open(path, 0);
    ASSERT_NE(third, nullptr);
    if (i % 3 == 0) reader.ForgetRaster(*first);
    if (i % 3 == 1) reader.ForgetRaster(*second);
    TTileRef edit = reader.GetEditTile(i % 2 == 0 ? *first : *second, 0, i % 64);
    if ((*edit)[0] != tiledtest::TileValue(0, static_cast<std::uint32_t>(i % 64))) ++wrong;
    if (i == 30) reader.LoadLevel(*second, 0);
    reader.GetTile(*third, 1, i % 16, false);
  }
  stop = true;
  redraw.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_TRUE(responder.Shown().empty());
  EXPECT_LE(reader.CacheBytes(), reader.CacheBudget());
}
