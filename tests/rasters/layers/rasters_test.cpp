/*
 * Tests how the raster group TRasters loads, scans, unloads, queries and draws rasters, mostly
 * against real files in a scratch folder. Each test writes rasters and, where needed, a catalogue
 * first and then constructs the group, because construction is when the catalogue is read. Dialogs
 * go to a scripted responder: answers are queued before the call that asks, and the texts shown
 * pile up in Shown() for the whole test. Drawing is checked through a lamp callback and by
 * counting pixels on an in-memory bitmap.
 */
#include "rasters/layers/rasters.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/scratch_folder.h"
#include "drawing/realcanvas.h"
#include "drawing/windowdim.h"
#include "platform/paint/gdiimage.h"
#include "foundation/threads/cancel.h"
#include "platform/files/codepage.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/forms/dialogs.h"
#include "rasters/common/testraster.h"
#include "rasters/common/tiledfiles.h"
#include "rasters/formats/rastercatalogue.h"
#include "rasters/formats/tvrformat.h"
#include "rasters/graphfiles/graphlibrary.h"
#include "rasters/layers/raster.h"
#include "rasters/tiled/newraster.h"
#include "rasters/tiled/tiledkinds.h"

namespace {

using rastercat::TCatalogueLine;

// The 10 is part of the expected text and matches the ten files PutRow writes; change the row
// length and this string must change too.
const char kTooMany[] = "W zaznaczonym obszarze znajduje się: 10 rastrów. Kontynuować odczytywanie rastrów ?";
const char kNone[] = "Dla podanego obszaru nie jest określony żaden raster";
const char kUnsaved[] = "W rastrach dokonano zmian, które nie zostały zapisane. Kontynuować ?";

// A raster folder with small tiled files and its catalogue.
class RasterGroup : public ::testing::Test {
protected:
  // Runs before each test body, so the tiled kinds are registered by the time a group loads a .tvn
  // file.
  void SetUp() override { RegisterTiledRasterKinds(); }

  // The trailing slash matters: RasterFolder() is compared with this exact string.
  std::string Folder() const { return folder.Path() + "/"; }
  // A small tiled raster file at Name (relative to the folder); its path.
  std::string PutRaster(const std::string& Name) const {
    return folder.Put(Name, tiledtest::ToString(tiledtest::PatternFile(40, 30, 16)));
  }
  // Call this before constructing TRasters. A group that already exists keeps the lines it has
  // until LoadCatalogue() is called.
  void PutCatalogue(const std::vector<TCatalogueLine>& Lines) const {
    folder.Put(rastercat::kCatalogueName, rastercat::CatalogueBytes(Lines));
  }
  // Ten rasters side by side along X: raster i covers [100 i, 100 i + 100] x
  // [0, 100].
  void PutRow() const {
    std::vector<TCatalogueLine> lines;
    // Neighbours share an edge: raster 3 covers X 300 to 400 and raster 4 starts at 400. The edge
    // tests depend on this.
    for (int i = 0; i < 10; ++i)
      lines.push_back({100.0 * i, 0, 100.0 * i + 100, 100, PutRaster("r" + std::to_string(i) + ".tvn")});
    PutCatalogue(lines);
  }

  ScratchFolder folder;
  // Whatever the responder reports through its callback becomes a test failure.
  platform::TScriptedResponder responder{[](const std::string& f) { ADD_FAILURE() << f; }};
};

// Pins the limit from both sides. The window ending at X = 850 stops inside raster 8 (800 to 900),
// which gives nine; ending at 950 it also reaches raster 9, and the question appears.
TEST_F(RasterGroup, NineRastersLoadWithoutAQuestionAndTenAsk) {
  PutRow();
  {
    TRasters group(Folder(), nullptr);
    ASSERT_EQ(group.Catalogue().size(), 10u);
    group.LoadInWindow({50, 10, 850, 90}, nullptr);  // rasters 0 to 8
    EXPECT_TRUE(responder.Shown().empty());
    EXPECT_EQ(group.GetCount(), 9);
    EXPECT_EQ(group.GetRaster(0)->Name, "7.125.30.01  ") << "named after the sheet designation";
  }
  // Each answer gets a fresh group so the count starts at zero, while the responder is shared.
  // That is why the number of texts is taken before the call and compared with one more.
  for (int answer : {platform::IDNO, platform::IDYES}) {
    TRasters group(Folder(), nullptr);
    const std::size_t before = responder.Shown().size();
    responder.AnswerMessageBox(answer);
    group.LoadInWindow({50, 10, 950, 90}, nullptr);
    ASSERT_EQ(responder.Shown().size(), before + 1);
    EXPECT_EQ(responder.Shown().back().text, kTooMany);
    EXPECT_EQ(group.GetCount(), answer == platform::IDYES ? 10 : 0);
  }
}

TEST_F(RasterGroup, TouchingIsNoOverlapAndTheSameWindowLoadsAgain) {
  PutRow();
  TRasters group(Folder(), nullptr);
  // Along the edge of raster 0 and corner to corner with it: nothing.
  responder.AnswerMessageBox(platform::IDOK);
  // The window's right edge and raster 0's left edge are both X = 0, so the shared area is zero
  // and the raster does not count as found.
  group.LoadInWindow({-50, 0, 0, 100}, nullptr);
  responder.AnswerMessageBox(platform::IDOK);
  // Only the point (0, 100) is shared with raster 0.
  group.LoadInWindow({-50, 100, 0, 150}, nullptr);
  ASSERT_EQ(responder.Shown().size(), 2u);
  EXPECT_EQ(responder.Shown()[0].text, kNone);
  EXPECT_EQ(group.GetCount(), 0);
  // With a cancel window, finding nothing says nothing.
  TCancel cancel(2000, "");
  group.LoadInWindow({-50, 0, 0, 100}, &cancel);
  EXPECT_EQ(responder.Shown().size(), 2u);
  // A window over the edge between rasters 1 and 2, twice: each raster twice.
  group.LoadInWindow({190, 10, 210, 20}, &cancel);
  // X = 200 is the border of rasters 1 and 2, so each call adds two. Rasters already loaded are
  // not skipped, hence four after both calls.
  group.LoadInWindow({210, 10, 190, 20}, &cancel);  // corners in any order
  EXPECT_EQ(group.GetCount(), 4);
  // rfind with start position 0 can match only at the beginning, so this checks the prefix and
  // leaves the rest of the message open.
  EXPECT_EQ(cancel.Message().rfind("Raster: ", 0), 0u);
}

TEST_F(RasterGroup, CataloguePathsWithBlanksAndBothFormatsLoad) {
  std::filesystem::create_directory(folder / "moje rastry");
  const std::string tiled = PutRaster("moje rastry/arkusz 1.tvn");
  // An old sheet of 64 x 48 pixels.
  tvr::TTvrFile old;
  old.Header.Title = "7.125.30.02  stary";
  old.Header.PlaceX2 = 10;
  old.Header.PlaceY2 = 10;
  // One flat buffer of 48 rows, each RowBytes(64) bytes long; BuildLevels gets it together with
  // the same width and height.
  const std::vector<std::uint8_t> rows(48 * tvr::RowBytes(64), 0x81);
  tvr::BuildLevels(old, 64, 48, rows);
  std::string error;
  ASSERT_TRUE(tvr::SaveTvrFile(folder / "moje rastry/stary arkusz.tvr", old, error)) << error;
  PutCatalogue({{0, 0, 10, 10, tiled}, {5, 5, 15, 15, folder / "moje rastry/stary arkusz.tvr"}});
  TRasters group(Folder(), nullptr);
  ASSERT_EQ(group.Catalogue().size(), 2u);
  // The window lies where the two catalogue rectangles overlap, 5 to 10 on both axes, so one call
  // has to load both formats.
  group.LoadInWindow({6, 6, 7, 7}, nullptr);
  ASSERT_EQ(group.GetCount(), 2);
  EXPECT_TRUE(responder.Shown().empty());
  int old_ = 0, tiled_ = 0;
  for (int i = 0; i < 2; ++i) {
    // Each successful cast adds 1. Counting by type keeps the test independent of load order, and
    // one hit per type shows that neither raster passes as the other.
    old_ += dynamic_cast<TModRaster*>(group.GetRaster(i)) != nullptr;
    tiled_ += dynamic_cast<TNewRaster*>(group.GetRaster(i)) != nullptr;
  }
  EXPECT_EQ(old_, 1) << "the old sheet through the old raster";
  EXPECT_EQ(tiled_, 1) << "the tiled file through the reader";
}

// With no catalogue at all the call stays silent, unlike a catalogue without a match, which brings
// up the kNone message.
TEST_F(RasterGroup, WithoutACatalogueLoadingInAWindowDoesNothing) {
  TRasters group(Folder(), nullptr);
  EXPECT_FALSE(group.HasCatalogue());
  group.LoadInWindow({0, 0, 1000, 1000}, nullptr);
  EXPECT_TRUE(responder.Shown().empty());
  EXPECT_EQ(group.GetCount(), 0);
}

// The tree mixes files to be added (either letter case of the ending, nested folders, a blank in
// the name) with ones to be left out: a text file, a .tvn whose content is no raster, and an empty
// folder.
TEST_F(RasterGroup, TheScanAppendsUnlistedRasterFilesOfTheTree) {
  const std::string root = folder / "skan";
  std::filesystem::create_directories(root + "/a/b");
  std::filesystem::create_directories(root + "/pusty");
  const std::string listed = PutRaster("skan/listed.tvn");
  PutRaster("skan/a/NOWY.TVN");
  PutRaster("skan/a/b/mały plik.tvn");
  PutRaster("skan/a/b/notatka.txt");
  folder.Put("skan/a/zly.tvn", "TVC3 not a raster");
  // The explicit length 5 keeps the zero byte at the end of the literal; built from the bare
  // literal, the string would stop before it.
  folder.Put("skan/a/stary.TvR", std::string("TV\x01\x40\x00", 5) + std::string(64, '\0'));
  // The listed file appears upper-cased in the catalogue.
  PutCatalogue({{0, 0, 1, 1, platform::UpperCase(listed)}});

  TRasters group(Folder(), nullptr);
  ASSERT_TRUE(group.ScanCatalogue(root));
  std::vector<TCatalogueLine> lines;
  ASSERT_TRUE(rastercat::ReadCatalogueFile(folder / rastercat::kCatalogueName, lines));
  std::vector<std::string> paths;
  for (const TCatalogueLine& l : lines) paths.push_back(l.Path);
  // New lines go after the existing one, so entry 0 stays put and only the appended paths are
  // sorted, which frees the comparison from the order of the folder walk.
  std::sort(paths.begin() + 1, paths.end());
  EXPECT_EQ(paths, (std::vector<std::string>{platform::UpperCase(listed), root + "/a/NOWY.TVN",
                                              root + "/a/b/mały plik.tvn", root + "/a/stary.TvR"}));
  EXPECT_EQ(lines[1].X2, 100);
  EXPECT_EQ(lines[1].Y2, 200) << "the real-world corners of the header";
  EXPECT_EQ(group.Catalogue().size(), 1u) << "not re-read by the scan";

  // A second scan finds everything listed, the path with a blank too.
  ASSERT_TRUE(group.ScanCatalogue(root + "/"));
  std::vector<TCatalogueLine> again;
  ASSERT_TRUE(rastercat::ReadCatalogueFile(folder / rastercat::kCatalogueName, again));
  EXPECT_EQ(again.size(), lines.size());
  // The reread brings in the one original line and the three appended ones, four in total.
  group.LoadCatalogue();
  EXPECT_EQ(group.Catalogue().size(), 4u);
  EXPECT_TRUE(responder.Shown().empty());
}

TEST_F(RasterGroup, TheScanMakesTheCatalogueAndReportsWhenItCannot) {
  PutRaster("a.tvn");
  {
    TRasters group(Folder(), nullptr);
    // CreateCatalogue takes its folder from a file dialog; the answer is a pattern inside the
    // folder to scan.
    responder.AnswerFileName(folder / "*.*");
    ASSERT_TRUE(group.CreateCatalogue());
    group.LoadCatalogue();
    EXPECT_EQ(group.Catalogue().size(), 1u);
    // Cancelling the dialog makes CreateCatalogue return false.
    responder.AnswerCancel();
    EXPECT_FALSE(group.CreateCatalogue());
  }
  // The folder "brak" is never created, so the catalogue has nowhere to be written, although the
  // folder being scanned does exist.
  TRasters group(folder / "brak/", nullptr);
  responder.AnswerMessageBox(platform::IDOK);
  EXPECT_FALSE(group.ScanCatalogue(folder.Path()));
  ASSERT_FALSE(responder.Shown().empty());
  // The / binds tighter than +, so the path is joined first and the texts are then added around
  // it.
  EXPECT_EQ(responder.Shown().back().text, "Nie można utworzyć pliku: " + folder / "brak/" + "rastry.cnf");
}

TEST_F(RasterGroup, CanCloseAsksOnceForAllChangedRasters) {
  TRasters group(Folder(), nullptr);
  bool canClose = true;
  group.AddRaster(std::make_unique<TTestRaster>());
  group.CanClose(canClose);
  EXPECT_TRUE(responder.Shown().empty()) << "nothing changed: no question";
  EXPECT_TRUE(canClose);
  group.AddRaster(std::make_unique<TTestRaster>());
  group.AddRaster(std::make_unique<TTestRaster>());
  group.GetRaster(1)->Changed = true;
  group.GetRaster(2)->Changed = true;
  // Changed stays set after either answer, so the second pass asks again. canClose is reset to
  // true each time, so that a false can come only from the call.
  for (int answer : {platform::IDYES, platform::IDNO}) {
    canClose = true;
    const std::size_t before = responder.Shown().size();
    responder.AnswerMessageBox(answer);
    group.CanClose(canClose);
    ASSERT_EQ(responder.Shown().size(), before + 1) << "one question for two rasters";
    EXPECT_EQ(responder.Shown().back().text, kUnsaved);
    EXPECT_EQ(canClose, answer == platform::IDYES);
  }
}

// The unchanged raster goes without a question. The refused one stays and moves from index 1 to
// index 0.
TEST_F(RasterGroup, UnloadAsksForEachChangedRasterAndKeepsTheRefused) {
  TRasters group(Folder(), nullptr);
  std::vector<const TWarstwaOgolna*> forgotten;
  group.AddRaster(std::make_unique<TTestRaster>());
  auto changed = std::make_unique<TTestRaster>();
  changed->Changed = true;
  changed->RasterName = "zmieniony";
  group.AddRaster(std::move(changed));
  responder.AnswerMessageBox(platform::IDNO);
  group.Unload();
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].text, "Usuwany raster: zmieniony nie został zapisany. Usunąć ?");
  ASSERT_EQ(group.GetCount(), 1);
  EXPECT_EQ(group.GetRaster(0)->Name, "zmieniony");
  // The raster's own unload goes through the group.
  responder.AnswerMessageBox(platform::IDYES);
  // The group drops the raster during this call, so the pointer from GetRaster(0) should not be
  // used afterwards.
  group.GetRaster(0)->Unload();
  EXPECT_EQ(group.GetCount(), 0);
}

// A descriptive test kind: the value is X + Y, none where X is above 50.
class TValueRaster : public TTestRaster, public TDescriptiveValueI {
public:
  // Stored is set to the extent that decides whether a point falls on this raster; Offset tells
  // the values of two such rasters apart.
  explicit TValueRaster(TRealRect Extent, float Offset = 0) : offset_(Offset) { Stored = Extent; }
  bool ValueAt(const TRealPoint& P, float& Value) override {
    // Counted before the X test, so a refused question counts as well.
    ++Asked;
    if (P.X > 50) return false;
    Value = static_cast<float>(P.X + P.Y) + offset_;
    return true;
  }
  int Asked = 0;

private:
  float offset_;
};

TEST_F(RasterGroup, TheDescriptiveValueOfTheFirstRasterHoldingThePoint) {
  TRasters group(Folder(), nullptr);
  group.AddRaster(std::make_unique<TTestRaster>());  // not descriptive
  auto first = std::make_unique<TValueRaster>(TRealRect{0, 0, 100, 100});
  first->RasterName = "a";
  // Moving the unique_ptr hands over ownership but leaves the object where it is, so this
  // reference stays valid while the group keeps the raster.
  TValueRaster& a = *first;
  group.AddRaster(std::move(first));
  auto second = std::make_unique<TValueRaster>(TRealRect{0, 0, 200, 200}, 1000);
  second->RasterName = "b";
  group.AddRaster(std::move(second));

  struct Case {
    TRealPoint P;
    std::string Value, Difference;
  };
  // The call below passes 1.5 to subtract and 2 decimals. For (10.25, 20) the value is 30.25 and
  // the difference 28.75; for (10, 100) raster b gives 110 + 1000 = 1110.
  const Case cases[] = {
      {{0, 0}, "0.00", "-1.50"},          // the lower corner is in
      {{10.25, 20}, "30.25", "28.75"},    // inside
      {{60, 10}, "", ""},                  // the first raster holds no value there: only it is asked
      {{10, 100}, "1110.00", "1108.50"},  // the upper edge is out: the next raster
      {{100, 10}, "", ""},                 // out of the first, and the second has no value at X > 50
      {{300, 300}, "", ""},                // outside every raster
  };
  for (const Case& c : cases) {
    // Both strings start with old text, so the empty results prove that the call clears them.
    std::string value = "stare", difference = "stare";
    group.DescriptiveValueAt(c.P, 1.5, 2, value, difference);
    EXPECT_EQ(value, c.Value) << c.P.X << " " << c.P.Y;
    EXPECT_EQ(difference, c.Difference) << c.P.X << " " << c.P.Y;
  }
  // Only the first three points lie within raster a, whose upper edges are excluded; the other
  // three never reach its ValueAt.
  EXPECT_EQ(a.Asked, 3);
}

TEST_F(RasterGroup, TheGroupAsALayer) {
  TRasters group(Folder(), nullptr);
  EXPECT_EQ(group.Name, "Rastry");
  EXPECT_EQ(group.GetSortName(), std::string(1, '\x02'));
  EXPECT_EQ(group.GetTypeMask(), kMaskRaster);
  EXPECT_TRUE(group.IsLoaded());
  EXPECT_FALSE(group.IsVisible());
  EXPECT_EQ(group.GetImageIndex(), 20);
  group.AddRaster(std::make_unique<TTestRaster>(0x123456));
  // Visibility follows the content: the empty group is hidden, and adding a visible raster shows
  // it and changes the icon from 20 to 19.
  EXPECT_TRUE(group.IsVisible());
  EXPECT_EQ(group.GetImageIndex(), 19);
  EXPECT_EQ(group.GetColor(), 0x123456u);
  int index = -1;
  responder.AnswerMessageBox(platform::IDOK);
  // A missing file brings up one message, returns false and leaves index untouched.
  EXPECT_FALSE(group.LoadRasterFile(folder / "brak.tvn", 0, index));
  EXPECT_EQ(index, -1);
  EXPECT_EQ(group.RasterFolder(), Folder());
}

// A test raster that tells what the canvas said while it was drawn.
class TDrawnRaster : public TTestRaster {
public:
  void Draw(TRealCanvas& Canvas) override {
    ++Drawn;
    // The bit has to be recorded during the call, since the group clears it again before its own
    // Draw returns.
    DirectDrawing = Canvas.GetStateBit7();
  }
  int Drawn = 0;
  bool DirectDrawing = false;
};

// A white surface of 100 x 100 pixels showing the world from (0, 0) with
// Units world units a pixel.
struct TGroupSurface {
  explicit TGroupSurface(double Units) : bitmap(100, 100, 0xFFFFFF) {
    dim.X1 = 0;
    dim.Y1 = 0;
    // With Units 0.5 the surface shows 50 world units across, with 20 it shows 2000.
    dim.X2 = 100 * Units;
    dim.Y2 = 100 * Units;
    dim.SetDeviceSize(100, 100);
    canvas = std::make_unique<TRealCanvas>(&bitmap.Canvas(), &dim, nullptr);
  }
  int Pixels(platform::TColor Colour) const {
    int n = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x) n += bitmap.Pixel(x, y) == Colour;
    return n;
  }
  platform::TBitmap bitmap;
  TWindowDim dim;
  // Declared last so that it is destroyed first: the canvas holds pointers to bitmap and dim.
  std::unique_ptr<TRealCanvas> canvas;
};

TEST_F(RasterGroup, DrawingSetsTheLampAndDrawsTheVisibleRastersDirectly) {
  std::vector<std::uint8_t> lamp;
  TRasterGroupHooks hooks;
  // The hook captures lamp by reference, so the vector is declared before the group and outlives
  // it.
  hooks.Lamp = [&](std::uint8_t State) { lamp.push_back(State); };
  TRasters group(Folder(), nullptr, hooks);
  TGroupSurface surface(1.0);
  group.Draw(*surface.canvas);
  EXPECT_EQ(lamp, std::vector<std::uint8_t>{0}) << "an empty group puts the lamp out";

  auto shown = std::make_unique<TDrawnRaster>();
  auto hidden = std::make_unique<TDrawnRaster>();
  hidden->SetVisible(false);
  TDrawnRaster& a = *shown;
  TDrawnRaster& b = *hidden;
  group.AddRaster(std::move(shown));
  group.AddRaster(std::move(hidden));
  lamp.clear();
  group.Draw(*surface.canvas);
  EXPECT_EQ(lamp, std::vector<std::uint8_t>{2}) << "red while nothing is at full resolution";
  EXPECT_EQ(a.Drawn, 1);
  EXPECT_TRUE(a.DirectDrawing) << "rasters are drawn with the canvas's bit 7 set";
  EXPECT_EQ(b.Drawn, 0) << "a hidden raster is not drawn";
  EXPECT_FALSE(surface.canvas->GetStateBit7()) << "the bit cleared again";

  // The marker: a red circle mark at its point.
  group.SetMarker({50, 50}, true);
  const int white = surface.Pixels(0xFFFFFF);
  group.Draw(*surface.canvas);
  // Flushed before counting so that lines still held by the canvas reach the bitmap.
  surface.canvas->FlushLines();
  // The earlier count was taken after the previous draw, so more than ten newly coloured pixels
  // must come from the marker.
  EXPECT_LT(surface.Pixels(0xFFFFFF), white - 10);
}

TEST_F(RasterGroup, ATiledRasterMagnifiedOnScreenTurnsTheLampGreen) {
  const std::string file = PutRaster("a.tvn");  // 40 x 30 pixels over 100 x 200 world units
  // A raster pixel is 100 / 40 = 2.5 world units wide. At 0.5 units per screen pixel it spreads
  // over 5 screen pixels; at 20 units, 8 raster pixels fall into one.
  for (const double units : {0.5, 20.0}) {
    std::vector<std::uint8_t> lamp;
    TRasterGroupHooks hooks;
    hooks.Lamp = [&](std::uint8_t State) { lamp.push_back(State); };
    TRasters group(Folder(), nullptr, hooks);
    int index = -1;
    ASSERT_TRUE(group.LoadRasterFile(file, 0, index));
    TGroupSurface surface(units);
    group.Draw(*surface.canvas);
    if (units < 1)
      EXPECT_EQ(lamp, (std::vector<std::uint8_t>{2, 1})) << "magnified: green after red";
    else
      EXPECT_EQ(lamp, std::vector<std::uint8_t>{2}) << "reduced: red";
  }
}

}  // namespace

namespace {

// The group asks the graphic-file library for its format lists once when it
// is made and keeps at most 1,001 characters of each; a missing library or
// entry leaves them empty, silently.
TEST_F(RasterGroup, TheGraphicFormatListsAreAskedOnceAndKept) {
  // Reports the colour list as the one missing entry, so a single group shows both the length cut
  // and the empty result.
  struct TLists : graphfiles::TGraphLibrary {
    bool HasEntry(graphfiles::TGraphEntry Entry) const override {
      return Entry != graphfiles::TGraphEntry::GetColorGraphInfo;
    }
    std::string GetGraphInfo() override { return std::string(1500, 'x'); }
  };
  int made = 0;
  // The factory is global and this one refers to the local variable made, so it must be replaced
  // before the test ends.
  graphfiles::SetGraphLibraryFactory([&made]() -> std::unique_ptr<graphfiles::TGraphLibrary> {
    ++made;
    return std::make_unique<TLists>();
  });
  {
    TRasters group(Folder(), nullptr);
    // One library object serves both lists.
    EXPECT_EQ(made, 1);
    EXPECT_EQ(group.GraphFormats(), std::string(1001, 'x'));
    EXPECT_EQ(group.ColorGraphFormats(), "");
  }
  graphfiles::SetGraphLibraryFactory([]() -> std::unique_ptr<graphfiles::TGraphLibrary> { return nullptr; });
  {
    TRasters group(Folder(), nullptr);
    EXPECT_EQ(group.GraphFormats(), "");
    EXPECT_TRUE(responder.Shown().empty());
  }
  // An empty factory brings back the default library, both for the checks below and for tests that
  // run later.
  graphfiles::SetGraphLibraryFactory({});
  TRasters group(Folder(), nullptr);
  EXPECT_NE(group.ColorGraphFormats().find("*.png"), std::string::npos);
  EXPECT_EQ(group.ColorGraphFormats(), group.GraphFormats());
}

}  // namespace
