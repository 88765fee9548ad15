// The view's print run on a test view with a fake frame, into PDF files:
// the page walk, the pages that print against the page set-ups, "Tylko
// form.", the hooks and the frame per page, the world window and the
// resolution put back, an error in the middle of a page, the
// region grown and let go, and a redraw running when the run starts
// (scripts/test runs PrintRunRedraw* once more under ThreadSanitizer).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/geometry/polygon.h"
#include "platform/files/files.h"
#include "common/pdf_pages.h"
#include "printing/run/printrun_fixture.h"

namespace {

using printtest::PrintRunFixture;

std::vector<std::string> Events(printtest::TRunLog& Log) {
  std::lock_guard<std::mutex> lock(Log.Lock);
  return Log.Events;
}

int Count(const std::vector<std::string>& Events, const std::string& What) {
  int n = 0;
  for (const std::string& e : Events) n += e == What ? 1 : 0;
  return n;
}

class PrintRunTest : public PrintRunFixture {};

// At 254 dots per inch (10 pixels a millimetre) and 1:1000 a metre is 10
// pixels: the area's width in pixels is exact.
TEST_F(PrintRunTest, PagesFollowTheGridAndObciecieKeepsTheFirst) {
  struct TCase {
    const char* name;
    double areaY;  // world width of the area (metres)
    double areaX;  // world height
    bool obciecie;
    int pages;
  };
  MakePrinter("siatka.pdf", 1000.0, 254);
  const std::int64_t w = dims.Width;  // the printable width in pixels
  const std::int64_t h = dims.Height;
  ASSERT_GT(w, 0);
  const TCase cases[] = {
      {"dokladnie jedna strona", w / 10.0, 10.0, false, 1},
      {"o piksel wiecej", (w + 1) / 10.0, 10.0, false, 2},
      {"dwie na dwie", (2 * w) / 10.0, (h + 1) / 10.0, false, 4},
      {"obciecie", (2 * w) / 10.0, (h + 1) / 10.0, true, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    view->Log->Events.clear();
    choices.AreaSize = TRealPoint{c.areaX, c.areaY};
    choices.Obciecie = c.obciecie;
    PrintWindow(*view, *canvas, choices);
    EXPECT_EQ(pdftest::Pages(File("siatka.pdf")), c.pages);
    EXPECT_EQ(Count(Events(*view->Log), "strona"), c.pages);
    EXPECT_EQ(Count(Events(*view->Log), "mapa"), c.pages);
  }
}

// A frame that says where it draws (rectangles in millimetres from its
// anchor) and draws nothing.
class TPartsFrame : public TPrintFrameI {
public:
  bool HasMargins() const override { return true; }
  std::array<double, 4> Margins() const override { return M; }
  int AnchorCode() const override { return Anchor; }
  void Draw(TRealCanvas&) override {}
  bool DrawnParts(std::vector<TRealRect>& P) const override {
    P = Parts;
    return true;
  }
  std::array<double, 4> M{};
  int Anchor = 7;
  std::vector<TRealRect> Parts;
};

// The pages the print dialog counts and the run prints (TPageInk) are the
// pages on which the run's own page set-ups put the area or a part of the
// frame: with rows from the top or from the bottom, mirrored or not, for
// every anchor; their number is the count the dialog shows.
TEST_F(PrintRunTest, PagesThatPrintAreThoseThePageSetUpsPutSomethingOn) {
  MakePrinter("strony.pdf", 1000.0, 254);
  const std::int64_t W = dims.Width, H = dims.Height;
  TPartsFrame drawn;
  // Small parts up, down, left and right of the anchor, far enough to reach
  // other pages than the area's.
  drawn.Parts = {TRealRect{-5, -5, 5, 5}, TRealRect{-200, 300, -190, 310}, TRealRect{100, -150, 110, -140},
                 TRealRect{-400, -10, -395, 400}};
  int blank = 0;
  using TMargins = std::array<double, 4>;  // top, left, bottom, right
  for (const TMargins& margins : {TMargins{0, 0, 0, 0}, TMargins{10, 20, 300, 250}, TMargins{350, 260, 5, 5}})
    for (const TRealPoint area : {TRealPoint{50.0, 40.0}, TRealPoint{123.4, 401.0}, TRealPoint{333.0, 250.0}})
      for (const int anchor : {1, 3, 5, 7, 8})
        for (const bool fromTop : {true, false})
          for (const bool mirror : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "margins " << margins[0] << " " << margins[1] << " " << margins[2]
                                              << " " << margins[3] << ", area " << area.X << " x " << area.Y
                                              << ", anchor " << anchor << (fromTop ? ", from the top" : "")
                                              << (mirror ? ", mirrored" : ""));
            drawn.M = margins;
            drawn.Anchor = anchor;
            dims.FromTop = fromTop;
            dims.Mirror = mirror;
            dims.SetDivisorMode(true);
            dims.SetMargins(margins[0], margins[1], margins[2], margins[3]);
            dims.SetAreaExtent(area);
            const TPageInk ink(dims, &drawn);
            const TPageGrid grid = dims.GetPageGrid();
            std::int64_t inked = 0;
            for (std::int64_t row = 0; row < grid.Rows; ++row)
              for (std::int64_t column = 0; column < grid.Columns; ++column) {
                const TPageOffset page{column * W, row * H};
                // The map page clips to the area on the page, a pixel wider
                // each way.
                dims.BeginMapPage(page, nullptr);
                const TRect clip = dims.ClipRect();
                bool something = clip.Left + 2 < clip.Right && clip.Top + 2 < clip.Bottom;
                dims.BeginFramePage(page, anchor, nullptr);
                for (const TRealRect& part : drawn.Parts) {
                  const TPoint a = dims.WorldToDevicePt(TRealPoint{part.Left, part.Top});
                  const TPoint b = dims.WorldToDevicePt(TRealPoint{part.Right, part.Bottom});
                  something = something || (std::min(a.X, b.X) < W && std::max(a.X, b.X) > 0 &&
                                            std::min(a.Y, b.Y) < H && std::max(a.Y, b.Y) > 0);
                }
                dims.SetDivisorMode(true);
                EXPECT_EQ(ink.Prints(column, row), something) << "page " << column << ", " << row;
                inked += something ? 1 : 0;
                blank += something ? 0 : 1;
              }
            EXPECT_EQ(ink.Pages(), inked);
          }
  // Pages with nothing on them were among those looked at.
  EXPECT_GT(blank, 0);
}

TEST_F(PrintRunTest, HooksComeOncePerPageBeforeTheMapAndTheFrameAfterItsSetUp) {
  MakePrinter("kolejnosc.pdf", 250.0);  // four pages
  choices.Frame = frame.get();
  frame->Anchor = 5;
  choices.OffsetH = 5.0;
  choices.OffsetV = 5.0;
  std::vector<std::string> windows;
  const double x1 = dims.X1 = -7, y1 = dims.Y1 = -8, x2 = dims.X2 = 9, y2 = dims.Y2 = 10;
  view->OnPage = [&](TPrintRealcanvas& c) {
    // The map page: the printer's canvas is the one bound, in map units.
    EXPECT_EQ(view->SeenPrinterCanvas, &printer->Canvas());
    EXPECT_TRUE(c.PrintDims().GetDivisorMode());
  };
  PrintWindow(*view, *canvas, choices);
  const std::vector<std::string> events = Events(*view->Log);
  ASSERT_EQ(events.size(), 16u);
  const std::int64_t w = dims.Width, h = dims.Height;
  const std::int64_t areaW = dims.AreaWidth, areaH = dims.AreaHeight;
  const std::int64_t left = dims.MarginLeft, top = dims.MarginTop;
  int page = 0;
  for (std::int64_t row = 0; row < 2; ++row) {
    for (std::int64_t column = 0; column < 2; ++column, ++page) {
      SCOPED_TRACE(page);
      EXPECT_EQ(events[page * 4 + 0], "strona");
      EXPECT_EQ(events[page * 4 + 1], "warstwy");
      EXPECT_EQ(events[page * 4 + 2], "mapa");
      // Anchor 5: the frame's origin at the area's centre, in millimetres.
      const std::int64_t ox = areaW / 2 - column * w + left;
      const std::int64_t oy = areaH / 2 - row * h + top;
      EXPECT_EQ(events[page * 4 + 3], "ramka " + std::to_string(ox) + "," + std::to_string(oy) + " mm");
    }
  }
  EXPECT_EQ(pdftest::Pages(File("kolejnosc.pdf")), 4);
  // The world window as it was before the run.
  EXPECT_EQ(dims.X1, x1);
  EXPECT_EQ(dims.Y1, y1);
  EXPECT_EQ(dims.X2, x2);
  EXPECT_EQ(dims.Y2, y2);
}

TEST_F(PrintRunTest, TylkoFormWithoutAFramePrintsAnEmptyPage) {
  MakePrinter("pusta.pdf", 500.0);
  choices.TylkoForm = true;
  PrintWindow(*view, *canvas, choices);
  EXPECT_TRUE(Events(*view->Log).empty());
  ASSERT_EQ(pdftest::Pages(File("pusta.pdf")), 1);
  pdftest::TGreyPage page = pdftest::Render(File("pusta.pdf"), 1, 20, File("pusta"));
  int dark = 0;
  for (int y = 0; y < page.Height; ++y)
    for (int x = 0; x < page.Width; ++x) dark += page.Dark(x, y) ? 1 : 0;
  EXPECT_EQ(dark, 0);

  // With a frame the frame alone prints.
  choices.Frame = frame.get();
  PrintWindow(*view, *canvas, choices);
  const std::vector<std::string> events = Events(*view->Log);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].rfind("ramka ", 0), 0u);
  EXPECT_NE(pdftest::Text(File("pusta.pdf")).find("Zażółć gęślą jaźń"), std::string::npos);
}

TEST_F(PrintRunTest, ALayerRaisingMidPageAbortsTheJobRemovesTheFileAndPassesTheErrorOn) {
  MakePrinter("blad.pdf", 250.0);
  square->FailAt = 2;  // the second page
  dims.X1 = 1;
  dims.Y1 = 2;
  dims.X2 = 3;
  dims.Y2 = 4;
  const double resolution = dims.ResolutionV();
  choices.CorrectionX = 1.01;
  try {
    PrintWindow(*view, *canvas, choices);
    ADD_FAILURE() << "no error";
  } catch (const EPrintError& e) {
    // The tree names the node the error came from.
    EXPECT_NE(std::string(e.what()).find("Kwadrat"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("Błąd warstwy"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(printer->Printing());
  EXPECT_FALSE(platform::FileExists(File("blad.pdf")));
  EXPECT_EQ(platform::Application().ScreenCursor(), platform::crDefault);
  EXPECT_EQ(dims.X1, 1);
  EXPECT_EQ(dims.Y2, 4);
  EXPECT_EQ(dims.ResolutionV(), resolution);

  // The canvas prints again afterwards.
  square->FailAt = 0;
  PrintWindow(*view, *canvas, choices);
  EXPECT_EQ(pdftest::Pages(File("blad.pdf")), 4);
}

TEST_F(PrintRunTest, CorrectionsApplyToTheRunOnlyAndDoNotCompound) {
  MakePrinter("korekta.pdf", 500.0);
  const double v = dims.ResolutionV(), hr = dims.ResolutionH();
  choices.CorrectionX = 1.01;
  std::vector<double> seen;
  view->OnPage = [&](TPrintRealcanvas& c) { seen.push_back(c.PrintDims().ResolutionV()); };
  PrintWindow(*view, *canvas, choices);
  PrintWindow(*view, *canvas, choices);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_DOUBLE_EQ(seen[0], v * 1.01);
  EXPECT_DOUBLE_EQ(seen[1], v * 1.01);
  EXPECT_DOUBLE_EQ(dims.ResolutionV(), v);
  EXPECT_DOUBLE_EQ(dims.ResolutionH(), hr);
}

TEST_F(PrintRunTest, RegionIsACopyGrownByOneLastDigitAndIsLetGoAfterTheRun) {
  MakePrinter("region.pdf", 500.0);
  TRealPolygon region;
  region.AddPoint(TRealPoint{10, 10});
  region.AddPoint(TRealPoint{90, 10});
  region.AddPoint(TRealPoint{90, 90});
  region.AddPoint(TRealPoint{10, 90});
  region.Orient();
  choices.Region = &region;
  struct TSeen {
    TRealRect bounds{};
    const TRealPolygon* polygon = nullptr;
  };
  std::vector<TSeen> seen;
  view->OnPage = [&](TPrintRealcanvas& c) {
    ASSERT_NE(c.GetClipRegion(), nullptr);
    seen.push_back({c.GetClipRegion()->Bounds, c.GetClipRegion()});
  };
  for (int decimals : {2, 3}) {
    SCOPED_TRACE(decimals);
    KrzyzConf().Decimals = decimals;
    seen.clear();
    PrintWindow(*view, *canvas, choices);
    ASSERT_EQ(seen.size(), 1u);
    const double grow = decimals == 2 ? 0.01 : 0.001;
    EXPECT_NE(seen[0].polygon, &region);
    const TRealRect& b = seen[0].bounds;
    EXPECT_NEAR(std::min(b.Left, b.Right), 10 - grow, 1e-9);
    EXPECT_NEAR(std::min(b.Top, b.Bottom), 10 - grow, 1e-9);
    EXPECT_NEAR(std::max(b.Left, b.Right), 90 + grow, 1e-9);
    EXPECT_NEAR(std::max(b.Top, b.Bottom), 90 + grow, 1e-9);
    // The run's copy is gone, and the canvas no longer points at it.
    EXPECT_EQ(canvas->GetClipRegion(), nullptr);
  }
  EXPECT_EQ(std::min(region.Bounds.Left, region.Bounds.Right), 10);
}

// The redraw thread draws the tree on the view's canvas while the run would
// draw it on the print canvas: the run waits for the thread to end.
class PrintRunRedrawTest : public PrintRunFixture {};

TEST_F(PrintRunRedrawTest, ARunningRedrawEndsBeforeTheRunDrawsAndIsNotStopped) {
  MakePrinter("w_trakcie.pdf", 500.0);
  square->Gate.store(false);
  view->StartRedraw();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!square->Entered.load() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(square->Entered.load());
  std::thread opener([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    square->Gate.store(true);
  });
  PrintWindow(*view, *canvas, choices);
  opener.join();
  const std::vector<std::string> events = Events(*view->Log);
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events[0], "ekran-start");
  // Not stopped: the redraw drew its square to the end, then the run drew.
  EXPECT_EQ(events[1], "ekran-koniec");
  EXPECT_EQ(events[2], "strona");
  EXPECT_EQ(pdftest::Pages(File("w_trakcie.pdf")), 1);
  view->WaitForRedraw(false);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (view->RedrawCount() > 0 && std::chrono::steady_clock::now() < until) platform::PumpPostedMessages();
}

}  // namespace
