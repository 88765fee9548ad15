// The old raster: loaded and saved through its file, and drawn onto an
// image surface at every scale, compared pixel by pixel with the picture
// expected.
#include "rasters/layers/raster.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/scratch_folder.h"
#include "drawing/realcanvas.h"
#include "drawing/windowdim.h"
#include "foundation/errors.h"
#include "platform/files/faultinject.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/paint/gdiimage.h"
#include "rasters/layers/rasterlamp.h"
#include "shell/config/config.h"

namespace oldraster_test {
namespace {

using Pixels = std::set<std::pair<int, int>>;
constexpr platform::TColor kInk = 0x0000FF;

// Rows of '#' (ink) and '.', as the bytes of an image.
std::vector<std::uint8_t> Rows(const std::vector<std::string>& Picture) {
  const std::size_t w = Picture[0].size(), rb = (w + 7) / 8;
  std::vector<std::uint8_t> bits(rb * Picture.size(), 0);
  for (std::size_t y = 0; y < Picture.size(); ++y)
    for (std::size_t x = 0; x < w; ++x)
      if (Picture[y][x] == '#') bits[y * rb + x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
  return bits;
}

// A raster of the picture placed with its lower left corner at (Y, X) and
// PixelSize world units a pixel.
std::unique_ptr<TModRaster> Sheet(const std::vector<std::string>& Picture, double Y, double X, double PixelSize = 1.0,
                                  bool Fast = false) {
  auto r = std::make_unique<TModRaster>("arkusz.tvr", kInk, nullptr);
  r->SetImage(static_cast<std::uint32_t>(Picture[0].size()), static_cast<std::uint32_t>(Picture.size()),
              Rows(Picture));
  tvr::TTvrHeader& h = r->Header();
  h.PlaceY1 = Y;
  h.PlaceX1 = X;
  h.PlaceY2 = Y + PixelSize * static_cast<double>(Picture[0].size());
  h.PlaceX2 = X + PixelSize * static_cast<double>(Picture.size());
  r->FastDisplay = Fast;
  return r;
}

class TPaperCanvas : public TRealCanvas {
public:
  using TRealCanvas::TRealCanvas;
  bool IsPrinting() const override { return true; }
};

// A white W x H surface showing world Y from Y0, X from X0, Sy and Sx device
// pixels a world unit.
struct TSurface {
  TSurface(int W, int H, double Sy = 1.0, double Sx = 1.0, double Y0 = 0, double X0 = 0, bool Printing = false)
      : bitmap(W, H, 0xFFFFFF) {
    dim.X1 = X0;
    dim.Y1 = Y0;
    dim.X2 = X0 + H / Sx;
    dim.Y2 = Y0 + W / Sy;
    dim.SetDeviceSize(W, H);
    if (Printing)
      canvas = std::make_unique<TPaperCanvas>(&bitmap.Canvas(), &dim, nullptr);
    else
      canvas = std::make_unique<TRealCanvas>(&bitmap.Canvas(), &dim, nullptr);
  }
  Pixels Painted() const {
    Pixels out;
    for (int y = 0; y < bitmap.Height(); ++y)
      for (int x = 0; x < bitmap.Width(); ++x)
        if (bitmap.Pixel(x, y) == kInk) out.insert({x, y});
    return out;
  }
  platform::TBitmap bitmap;
  TWindowDim dim;
  std::unique_ptr<TRealCanvas> canvas;
};

// The ink of a picture drawn 1:1 with its top left pixel at device (X, Y).
Pixels At(const std::vector<std::string>& Picture, int X, int Y) {
  Pixels out;
  for (std::size_t i = 0; i < Picture.size(); ++i)
    for (std::size_t j = 0; j < Picture[i].size(); ++j)
      if (Picture[i][j] == '#') out.insert({X + static_cast<int>(j), Y + static_cast<int>(i)});
  return out;
}

// The raster with level 1 alone, through a file with one level.
std::unique_ptr<TModRaster> OneLevel(std::unique_ptr<TModRaster> R) {
  ScratchFolder dir;
  tvr::TTvrFile f;
  f.Header = R->Header();
  f.Levels = {R->Level(0)};
  std::string error;
  EXPECT_TRUE(tvr::SaveTvrFile(dir / "a.tvr", f, error)) << error;
  auto r = std::make_unique<TModRaster>(dir / "a.tvr", kInk, nullptr);
  EXPECT_EQ(r->ReadFile(), tvr::TTvrFault::None);
  EXPECT_EQ(r->LevelCount(), 1);
  r->FastDisplay = R->FastDisplay;
  return r;
}

std::atomic<int> lampCalls{0};
void CountLamp() { ++lampCalls; }

const std::vector<std::string> kL = {"#.......", "#.......", "#..#....", "####...."};

TEST(OldRasterDraw, OneToOneDrawsThePictureAndTurnsTheLampGreenOnScreenOnly) {
  SetRasterLampSink(&CountLamp);
  for (bool printing : {false, true}) {
    lampCalls = 0;
    TSurface s(40, 30, 1, 1, 0, 0, printing);
    auto r = Sheet(kL, 5, 10);  // columns 5..12, world rows 10..13
    r->Draw(*s.canvas);
    // The top row of the sheet (world X 13..14) is device row 30 - 14 = 16.
    EXPECT_EQ(s.Painted(), At(kL, 5, 16)) << printing;
    EXPECT_EQ(lampCalls, printing ? 0 : 1);
    EXPECT_EQ(r->DrawnLevel, 0);
  }
  SetRasterLampSink(nullptr);
}

TEST(OldRasterDraw, OutsideNothingTouchingOnePixel) {
  struct Case {
    const char* name;
    double y, x;
    std::size_t painted;
  };
  const Case cases[] = {
      {"left", -20, 5, 0}, {"right", 41, 5, 0}, {"above", 5, 31, 0}, {"below", 5, -20, 0},
      {"touching the left edge", -8, 5, 1}, {"touching the top edge", 5, 30, 1},
      {"touching the bottom edge below the client area", 5, -4, 0},
  };
  for (const Case& c : cases) {
    TSurface s(40, 30);
    auto r = Sheet(kL, c.y, c.x);
    r->Draw(*s.canvas);
    EXPECT_EQ(s.Painted().size(), c.painted) << c.name;
  }
  // A sheet narrower than a device pixel: one pixel at its corner.
  TSurface s(40, 30);
  auto r = Sheet(kL, 10.2, 5, 0.02);
  r->Draw(*s.canvas);
  EXPECT_EQ(s.Painted(), (Pixels{{10, 30 - 5}}));
}

// A vertical line one pixel wide at column Column of a Width-pixel sheet,
// drawn reduced Ratio times each way from level 1.
// OnlyRow >= 0: one pixel, on that row, instead of the line.
Pixels ReducedLine(int Width, int Column, int Ratio, bool Fast, int OnlyRow = -1) {
  std::vector<std::string> picture(static_cast<std::size_t>(Ratio), std::string(static_cast<std::size_t>(Width), '.'));
  for (std::size_t y = 0; y < picture.size(); ++y)
    if (OnlyRow < 0 || static_cast<int>(y) == OnlyRow) picture[y][static_cast<std::size_t>(Column)] = '#';
  TSurface s(Width / Ratio + 4, 4, 1.0 / Ratio, 1.0 / Ratio);
  auto r = OneLevel(Sheet(picture, 0, 0, 1.0, Fast));
  r->Draw(*s.canvas);
  return s.Painted();
}

TEST(OldRasterDraw, ReductionKeepsInkUpTo24AndSamplesBeyond) {
  // Precise display: every ink pixel of a block shows, up to 24 to one.
  EXPECT_EQ(ReducedLine(96, 50, 24, false), (Pixels{{2, 3}}));
  // 25 to one always samples: the line off the sampled column is lost.
  EXPECT_TRUE(ReducedLine(100, 51, 25, false).empty());
  EXPECT_EQ(ReducedLine(100, 50, 25, false), (Pixels{{2, 3}}));
  // Fast display samples at any reduction.
  EXPECT_TRUE(ReducedLine(96, 50, 24, true).empty());
  // One pixel inside a block of 24 x 24 shows in the precise display only.
  EXPECT_EQ(ReducedLine(96, 50, 24, false, 13), (Pixels{{2, 3}}));
  EXPECT_TRUE(ReducedLine(96, 48, 24, true, 13).empty());
  EXPECT_EQ(ReducedLine(96, 48, 24, true, 0), (Pixels{{2, 3}})) << "the block's first pixel";
}

TEST(OldRasterDraw, Beyond250ToOneOnlyTheOutline) {
  // 2,008 columns onto 8 device columns, 2 rows onto 8 device rows.
  std::vector<std::string> picture(2, std::string(251 * 8, '.'));
  TSurface s(20, 20, 1.0 / 251, 4.0);
  auto r = OneLevel(Sheet(picture, 0, 0));
  r->Draw(*s.canvas);
  Pixels outline;
  for (int x = 0; x < 8; ++x) outline.insert({x, 12}), outline.insert({x, 19});
  for (int y = 12; y < 20; ++y) outline.insert({0, y}), outline.insert({7, y});
  EXPECT_EQ(s.Painted(), outline);
}

TEST(OldRasterDraw, RowsSpreadWithStepsOfZeroAndOne) {
  // 8 columns onto 4 (reduced), 2 rows onto 4 (row ratio 0): row steps
  // 1, 0, 1, 0.
  const std::vector<std::string> picture = {"##......", "......##"};
  for (bool fast : {false, true}) {
    TSurface s(10, 10, 0.5, 2.0);
    auto r = Sheet(picture, 0, 0, 1.0, fast);
    r->Draw(*s.canvas);
    // Device rows 6..9 (top first); precise: the rows with step 0 stay
    // empty; fast: the current source row shows again.
    const Pixels expected = fast ? Pixels{{0, 6}, {3, 7}, {3, 8}} : Pixels{{0, 6}, {3, 8}};
    EXPECT_EQ(s.Painted(), expected) << (fast ? "fast" : "precise");
  }
}

TEST(OldRasterDraw, LevelTwoOnceItsPixelsReachTheDevicesAndOneLevelAlwaysLevelOne) {
  std::vector<std::string> picture(40, std::string(400, '.'));
  picture[20][200] = '#';
  struct Case {
    double scale;
    bool oneLevel;
    int level;
  };
  const Case cases[] = {{0.25, false, 1}, {0.2501, false, 0}, {0.1, false, 1}, {0.1, true, 0}, {0.25, true, 0}};
  for (const Case& c : cases) {
    TSurface s(120, 20, c.scale, c.scale);
    auto r = Sheet(picture, 0, 0);
    if (c.oneLevel) r = OneLevel(std::move(r));
    r->Draw(*s.canvas);
    EXPECT_EQ(r->DrawnLevel, c.level) << c.scale << " " << c.oneLevel;
    EXPECT_EQ(s.Painted().size(), 1u) << c.scale << " " << c.oneLevel;
  }
}

TEST(OldRasterDraw, WiderThan65535Pixels) {
  // 70,000 pixels across, a line at column 69,990.
  std::vector<std::string> picture(24, std::string(70000, '.'));
  for (auto& row : picture) row[69990] = '#';
  auto r = Sheet(picture, 0, 0);
  // 1:1 at the right end.
  TSurface near(40, 30, 1, 1, 69980, 0);
  r->Draw(*near.canvas);
  Pixels line;
  for (int y = 6; y < 30; ++y) line.insert({10, y});
  EXPECT_EQ(near.Painted(), line);
  // Reduced 24 times in the precise display, from level 1.
  TSurface whole(3000, 1, 1.0 / 24, 1.0 / 24);
  OneLevel(std::move(r))->Draw(*whole.canvas);
  EXPECT_EQ(whole.Painted(), (Pixels{{69990 / 24, 0}}));
}

TEST(OldRasterDraw, AnAbortEndsTheDrawingWithNothingPainted) {
  for (double scale : {1.0, 0.5, 4.0}) {
    TSurface s(40, 30, scale, scale);
    auto r = Sheet(kL, 1, 1);
    s.canvas->SetAbort(true);
    EXPECT_THROW(r->Draw(*s.canvas), EAbortDraw) << scale;
    EXPECT_TRUE(s.Painted().empty()) << scale;
  }
}

TEST(OldRaster, LoadsSavesAndKeepsTheOldFileWhenSavingFails) {
  ScratchFolder dir;
  platform::TScriptedResponder responder;
  auto r = Sheet(kL, 100, 200);
  r->Header().Title = "7.125.30.01  Żółw";
  r->Header().FrameY1 = 3;
  r->Header().FrameX1 = 4;
  r->Header().FrameY2 = 1;
  r->Header().FrameX2 = 2;
  r->Changed = true;
  // A pending fit report goes beside the raster as "rap".
  r->ReportFile = dir.Put("Ras1.tmp", "raport");
  const std::string path = dir / "arkusz.tvr";
  ASSERT_TRUE(r->SaveToFile(path));
  EXPECT_EQ(r->FileName, path);
  EXPECT_FALSE(r->Changed);
  EXPECT_EQ(ScratchFolder::Get(dir / "arkusz.rap"), "raport");
  EXPECT_FALSE(std::filesystem::exists(dir / "Ras1.tmp"));

  TModRaster back(path, kInk, nullptr);
  ASSERT_TRUE(back.LoadFromFile());
  EXPECT_EQ(back.GetName(), "7.125.30.01  ");
  EXPECT_EQ(back.GetObszar(), (TRealRect{200, 100, 204, 108}));
  EXPECT_EQ(back.GetStoredRect(), (TRealRect{1, 2, 3, 4}));
  EXPECT_EQ(back.LevelCount(), 2);
  EXPECT_EQ(back.DisabledCommands, kDisabledOldRaster);
  EXPECT_EQ(back.GetImageIndex(), 19);
  std::vector<std::uint8_t> row(1);
  EXPECT_EQ(back.ReadRow(0, 3, row), 1u);
  EXPECT_EQ(row[0], 0xF0);

  // A failing write: a message, and the file, name and flag stay.
  const std::string before = ScratchFolder::Get(path);
  back.Changed = true;
  back.SetImage(64, 64, std::vector<std::uint8_t>(8 * 64, 0x5A));
  {
    platform::FaultPlan plan;
    plan.Op = platform::FaultOp::Write;
    plan.Nth = 2;
    platform::FaultScope fault(plan);
    responder.AnswerMessageBox(platform::IDOK);
    EXPECT_FALSE(back.SaveToFile(dir / "inny.tvr"));
  }
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].text.rfind("Błąd podczas tworzenia pliku z rastrem", 0), 0u)
      << responder.Shown()[0].text;
  EXPECT_EQ(responder.Shown()[0].caption, "");
  EXPECT_EQ(back.FileName, path);
  EXPECT_TRUE(back.Changed);
  EXPECT_EQ(ScratchFolder::Get(path), before);
  EXPECT_FALSE(std::filesystem::exists(dir / "inny.tvr"));

  // A damaged file: its message with the path.
  dir.Put("zly.tvr", before.substr(0, before.size() - 1));
  TModRaster bad(dir / "zly.tvr", kInk, nullptr);
  responder.AnswerMessageBox(platform::IDOK);
  EXPECT_FALSE(bad.LoadFromFile());
  ASSERT_EQ(responder.Shown().size(), 2u);
  EXPECT_EQ(responder.Shown()[1].text, "Błędna struktura pliku: " + (dir / "zly.tvr"));
}

TEST(OldRaster, ChangeColorsTakesTheDialogsColourOnOkOnly) {
  platform::TScriptedResponder responder;
  auto r = Sheet(kL, 0, 0);
  responder.AnswerDialog([](platform::TCommonDialog& d) {
    auto& c = dynamic_cast<platform::TColorDialog&>(d);
    EXPECT_TRUE(c.FullOpen());
    EXPECT_EQ(c.Color(), kInk);
    c.SetColor(0x00123456);
    return true;
  });
  EXPECT_TRUE(r->ChangeColors());
  EXPECT_EQ(r->GetColor(), 0x00123456u);
  responder.AnswerCancel();
  EXPECT_FALSE(r->ChangeColors());
  EXPECT_EQ(r->GetColor(), 0x00123456u);
}

}  // namespace
}  // namespace oldraster_test
