// A tiled raster drawn on a redraw thread while the GUI thread reads its
// tiles and runs commands that change its levels and header: each command
// stops the redraw first (TNewRaster::BeginChange) and lets it go on after.
// Run under ThreadSanitizer too (scripts/test): no race.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "../../common/scratch_folder.h"
#include "../common/tiledfiles.h"
#include "drawing/realcanvas.h"
#include "drawing/windowdim.h"
#include "foundation/errors.h"
#include "platform/gui/app/responder.h"
#include "platform/paint/gdiimage.h"
#include "rasters/tiled/newraster.h"
#include "rasters/tiled/rasterreader.h"
#include "rasters/tiled/tiledkinds.h"
#include "shell/config/config.h"

namespace {

// The redraw's side of the stop: the drawing loop runs while allowed; Stop
// waits until the loop is between two drawings and holds it there.
class TRedrawGate {
public:
  void Stop() {
    std::unique_lock<std::mutex> lock(mutex_);
    stopped_ = true;
    changed_.wait(lock, [&] { return !drawing_; });
  }
  void Go() {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = false;
    changed_.notify_all();
  }
  // False once Finish was called.
  bool BeginDrawing() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return !stopped_ || finished_; });
    drawing_ = !finished_;
    return drawing_;
  }
  void EndDrawing() {
    std::lock_guard<std::mutex> lock(mutex_);
    drawing_ = false;
    changed_.notify_all();
  }
  void Finish() {
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
    changed_.notify_all();
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopped_ = false;
  bool drawing_ = false;
  bool finished_ = false;
};

}  // namespace

TEST(TiledDrawThreads, CommandsChangeARasterWhileItsViewRedraws) {
  RegisterTiledRasterKinds();
  ScratchFolder folder;
  // 8 x 6 tiles at level 0, 4 x 3 at level 1, 24 bits: the minimum cache
  // holds few of them, so tiles are dropped and decoded all the time.
  const std::string path =
      folder.Put("watki.tvn", tiledtest::ToString(tiledtest::PatternFile(256, 192, 32, 2, 24)));
  // Whole levels of at most 1 KB: level 0 stays on disk.
  TConfig settings;
  settings.Max16MRaster = 1;
  TRasterReader reader(&settings);
  reader.SetBudgets(TRasterBudgets{1, 1, 1, 0});
  platform::TScriptedResponder responder([](const std::string& f) { ADD_FAILURE() << f; });
  std::unique_ptr<TNewRaster> raster = reader.Open(path, 0xFF);
  ASSERT_NE(raster, nullptr);
  ASSERT_FALSE(raster->Levels[0]->IsLoaded());

  TRedrawGate gate;
  SetRasterRedrawStop([&](TNewRaster&) { gate.Stop(); });
  std::atomic<int> drawings{0};
  std::atomic<int> failures{0};
  std::thread redraw([&] {
    // The view: the raster's 200 x 100 world units on 200 x 100 pixels, or
    // at half that scale every other time (level 1).
    platform::TBitmap bitmap(200, 100, 0xFFFFFF);
    TWindowDim dim;
    TRealCanvas canvas(&bitmap.Canvas(), &dim, nullptr);
    for (int n = 0; gate.BeginDrawing(); ++n) {
      dim.X1 = 0;
      dim.Y1 = 0;
      dim.X2 = n % 2 == 0 ? 100 : 200;
      dim.Y2 = n % 2 == 0 ? 200 : 400;
      dim.SetDeviceSize(200, 100);
      try {
        raster->Draw(canvas);
      } catch (const Exception&) {
        ++failures;
      }
      gate.EndDrawing();
      ++drawings;
    }
  });

  for (int i = 0; i < 40 || drawings.load() < 20; ++i) {
    // What the GUI thread reads meanwhile (the descriptive value, edits).
    TTileRef tile = reader.GetTile(*raster, 0, i % 48, false);
    EXPECT_EQ((*tile)[0], tiledtest::TileValue(0, static_cast<std::uint32_t>(i % 48)));
    TTileRef edit = reader.GetEditTile(*raster, 1, i % 12);
    EXPECT_NE(edit, nullptr);
    // A command that changes the raster: the redraw stopped first.
    raster->BeginChange();
    if (i % 10 == 5) reader.LoadLevel(*raster, 1);
    raster->Header.RealY2 = i % 2 == 0 ? 200 : 201;
    raster->Header.Name = "arkusz " + std::to_string(i);
    gate.Go();
  }
  gate.Finish();
  redraw.join();
  SetRasterRedrawStop(nullptr);
  EXPECT_EQ(failures.load(), 0);
  raster.reset();
}
