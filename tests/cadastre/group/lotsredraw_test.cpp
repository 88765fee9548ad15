// The redraw thread against the GUI thread for a parcels group: one thread
// draws the group again and again, whole and through its sublayers, while
// the test's thread loads the base, clears it and changes the display
// state, as the selection window, the layer tree's walks, the toolbars and
// the layer panel do. scripts/test runs the suites named
// LotsRedrawConcurrency* under ThreadSanitizer (build/tsan); the other
// builds check that nothing is lost or freed twice.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "cadastre/group/lots_fixture.h"
#include "cadastre/group/lotsdb.h"
#include "common/scratch_folder.h"
#include "common/square_font.h"
#include "drawing/canvascfg.h"
#include "drawing/dim_fixture.h"
#include "drawing/strokefont.h"
#include "foundation/settings/settings.h"
#include "objects/libraries/styledcanvas.h"
#include "platform/paint/gdiimage.h"

namespace {

TEST(LotsRedrawConcurrency, LoadsClearsAndStyleChangesWhileTheGroupIsDrawn) {
  TLotsScene scene;
  TLotsDB& g = *scene.Group;
  for (int k = 0; k < 6; ++k) g.SetShown(k, true);
  // The numbers are drawn in the square stroke font.
  ScratchFolder fonts;
  PutSquareFont(fonts);
  struct TFontsBack {
    ~TFontsBack() { FontManager().SetFolder(""); }
  } fontsBack;

  platform::TBitmap bitmap(200, 100);
  TWindowDim dim = MakeDim(-5, -5, 60, 60, 200, 100);
  TKonfiguracja konf;
  TDefRealCanvas canvas(&bitmap.Canvas(), konf, &dim);

  std::atomic<bool> stop{false};
  std::atomic<int> draws{0};
  std::thread redraw([&] {
    while (!stop.load()) {
      g.Draw(canvas);
      for (int i = 0; i < g.GetCount(); ++i) g.GetItem(i)->Draw(canvas);
      canvas.FlushLines();
      draws.fetch_add(1);
    }
  });

  const TRealRect everything{-100, -100, 100, 100};
  for (int round = 0; round < 60; ++round) {
    g.LoadInWindow(everything, nullptr);
    ASSERT_EQ(g.GetLoadError(), 0);
    g.SetItalic(kItalicPointNumbers, round % 2 == 0);
    g.SetSlotColour(kSlotPoints, static_cast<std::uint32_t>(round));
    g.SetThick(round % 3 == 0);
    g.SetPointNumberForm(round % 3);
    g.SetLotNumberForm(round % 4);
    g.ApplyConfig();
    if (round % 2 == 1) g.Unload();
  }
  while (draws.load() < 3) std::this_thread::yield();
  stop.store(true);
  redraw.join();

  // The last round left the base loaded once more.
  g.LoadInWindow(everything, nullptr);
  EXPECT_EQ(g.LoadedLots()->Count(), 3);
  EXPECT_EQ(g.LoadedPoints()->Count(), 9);
  EXPECT_EQ(g.LoadedConnections()->Count(), 10);
}

}  // namespace
