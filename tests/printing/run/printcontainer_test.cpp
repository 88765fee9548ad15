// The print canvas container: a clone without canvas, the printer canvas
// replaced after a printer change, the preview canvas of a clone, and the
// arcs setting of the print settings.
#include "printing/run/printcontainer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "drawing/windowdim.h"
#include "foundation/settings/printcfg.h"
#include "platform/paint/gdiprint.h"
#include "printing/preview/metacanvas.h"
#include "printing/run/printrun_fixture.h"

namespace {

// Each test builds its own container from a view's dimensions and the fixture's konf; scratch,
// which receives the printers' files, also comes from the base fixture.
class PrintContainerTest : public printtest::PrintRunFixture {
protected:
  // The caller owns the printer. The printer canvas keeps a pointer to it, so the tests declare
  // the printer before the container, which is then destroyed first.
  std::unique_ptr<platform::TPrinter> Printer(const std::string& Name, int Dpi) {
    platform::TPrinterSettings s;
    s.OutputFile = scratch / Name;
    s.Resolution = Dpi;
    return std::make_unique<platform::TPrinter>(s);
  }
  TWindowDim source;
  // Corners as X1, Y1, X2, Y2, so the centre is ((100 + 180) / 2, (200 + 260) / 2) = (140, 230),
  // the reference point expected once the window is applied.
  const TRealRect window{100.0, 200.0, 180.0, 260.0};
};

TEST_F(PrintContainerTest, CloneHasNoCanvasUntilItsPreviewCanvas) {
  auto printer300 = Printer("a.pdf", 300);
  TPrintCanvasContainer container(source, konf);
  // Without a canvas applying the window does nothing.
  container.SetWindow(window);
  container.ApplyWindow();
  EXPECT_EQ(container.Canvas(), nullptr);
  EXPECT_EQ(container.PrintDims(), nullptr);
  container.CreatePrinterCanvas(*printer300);
  TPrintRealcanvas* own = container.Canvas();
  ASSERT_NE(own, nullptr);

  // A clone refers to the same source dimensions and settings objects, which must outlive it, and
  // takes over the window, but starts with neither canvas nor print dimensions.
  std::unique_ptr<TPrintCanvasContainer> clone = container.Clone();
  EXPECT_EQ(clone->Canvas(), nullptr);
  EXPECT_EQ(clone->PrintDims(), nullptr);
  EXPECT_EQ(&clone->SourceDims(), &source);
  EXPECT_EQ(&clone->Konfiguracja(), &konf);
  EXPECT_EQ(clone->Window(), window);
  clone->ApplyWindow();
  EXPECT_EQ(clone->Canvas(), nullptr);

  // The preview needs only the printer's geometry, not the printer itself.
  clone->CreatePreviewCanvas(ReadPrinterGeometry(*printer300));
  auto* preview = dynamic_cast<TPreviewRealCanvas*>(clone->Canvas());
  ASSERT_NE(preview, nullptr);
  auto* metaDims = dynamic_cast<TMetafileWindowDim*>(clone->PrintDims());
  ASSERT_NE(metaDims, nullptr);
  // The turned type is expected only for a view with a non-zero angle, and source is never given
  // one.
  EXPECT_EQ(dynamic_cast<TSkrMetafileWindowDim*>(metaDims), nullptr);
  EXPECT_EQ(&preview->PrintDims(), metaDims);
  // The window applied: kept by the recording, its centre the reference.
  EXPECT_EQ(metaDims->SavedWindow(), window);
  EXPECT_EQ(metaDims->ReferencePoint, (TRealPoint{140.0, 230.0}));
  // The printer's resolution.
  EXPECT_DOUBLE_EQ(metaDims->ResolutionH(), 300 / 25.4);
  EXPECT_DOUBLE_EQ(preview->Metafile().ReferenceDotsPerMmX(), 300 / 25.4);
  // The container the clone came from keeps its own canvas.
  EXPECT_EQ(container.Canvas(), own);
  // Destroying the clone together with its preview canvas must leave the original's canvas in
  // place.
  clone.reset();
  EXPECT_EQ(container.Canvas(), own);
}

TEST_F(PrintContainerTest, NewPrinterCanvasKeepsTheWindowAndTheRotation) {
  struct Case {
    const char* Name;
    double Angle;
  };
  for (const Case& c : {Case{"upright view", 0.0}, Case{"turned view", 0.35}}) {
    SCOPED_TRACE(c.Name);
    TWindowDim view;
    view.SetAngle(c.Angle);
    auto printer300 = Printer("b300.pdf", 300);
    auto printer600 = Printer("b600.pdf", 600);
    TPrintCanvasContainer container(view, konf);
    container.SetWindow(window);
    container.CreatePrinterCanvas(*printer300);
    // Set while the first canvas exists and with no ApplyWindow call, so the checks below show
    // that creating a canvas applies the latest window: its centre is ((-5 + 7) / 2, (-6 + 8) / 2)
    // = (1, 1).
    const TRealRect second{-5.0, -6.0, 7.0, 8.0};
    container.SetWindow(second);

    // The printer changed: a new canvas on it.
    container.CreatePrinterCanvas(*printer600);
    auto* canvas = dynamic_cast<TPrintRealCanvasPr*>(container.Canvas());
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->Printer(), printer600.get());
    TPrintWindowDimImp& dims = *container.PrintDims();
    EXPECT_EQ(&canvas->PrintDims(), &dims);
    // Compared with the angle test, so one line demands the turned type at 0.35 and rules it out
    // at 0.
    EXPECT_EQ(dynamic_cast<TSkrPrintWindowDim*>(&dims) != nullptr, c.Angle != 0.0);
    EXPECT_EQ(dims.Angle(), c.Angle);
    EXPECT_EQ(dims.Rotated(), c.Angle != 0.0);
    EXPECT_EQ((TRealRect{dims.X1, dims.Y1, dims.X2, dims.Y2}), second);
    EXPECT_EQ(dims.ReferencePoint, (TRealPoint{1.0, 1.0}));
    EXPECT_DOUBLE_EQ(dims.ResolutionV(), 600 / 25.4);
    EXPECT_EQ(dims.Width, printer600->PageWidth());

    // The preview of a turned view records turned too.
    container.CreatePreviewCanvas(ReadPrinterGeometry(*printer600));
    // Creating the preview replaced the print dimensions, so they are fetched again here instead
    // of going through dims.
    EXPECT_EQ(dynamic_cast<TSkrMetafileWindowDim*>(container.PrintDims()) != nullptr, c.Angle != 0.0);
    EXPECT_EQ(container.PrintDims()->Angle(), c.Angle);
    EXPECT_EQ(container.Window(), second);
  }
}

TEST_F(PrintContainerTest, ArcsAsSegmentsFollowTheWindowsArcsSetting) {
  auto printer300 = Printer("c.pdf", 300);
  TPrintCanvasContainer container(source, konf);
  container.SetWindow(window);
  for (const bool windowsArcs : {true, false}) {
    SCOPED_TRACE(windowsArcs ? "Windows arcs" : "segments");
    // The setting is the inverse of the loop variable and is written before either canvas is
    // created. With windowsArcs true, SplitArcs is false and csPrintOption must be clear on both
    // the printer and the preview canvas.
    PrintConf().SplitArcs = !windowsArcs;
    container.CreatePrinterCanvas(*printer300);
    EXPECT_EQ((container.Canvas()->State & csPrintOption) != 0, !windowsArcs);
    container.CreatePreviewCanvas(ReadPrinterGeometry(*printer300));
    EXPECT_EQ((container.Canvas()->State & csPrintOption) != 0, !windowsArcs);
  }
}

}  // namespace
