#include "printing/run/printrun.h"

#include <cmath>
#include <memory>

#include "foundation/geometry/polygon.h"
#include "layers/tree/layertree.h"
#include "platform/gui/app/application.h"
#include "printing/run/printcanvas.h"
#include "view/tools/krzyzconf.h"
#include "view/core/tvview.h"

namespace {

// The dimensions' world window, put back when the scope ends.
class TWorldWindowKeeper {
public:
  explicit TWorldWindowKeeper(TPrintWindowDimImp& Dims)
      : dims_(Dims), x1_(Dims.X1), y1_(Dims.Y1), x2_(Dims.X2), y2_(Dims.Y2) {}
  ~TWorldWindowKeeper() {
    dims_.X1 = x1_;
    dims_.Y1 = y1_;
    dims_.X2 = x2_;
    dims_.Y2 = y2_;
  }
  TWorldWindowKeeper(const TWorldWindowKeeper&) = delete;
  TWorldWindowKeeper& operator=(const TWorldWindowKeeper&) = delete;

private:
  TPrintWindowDimImp& dims_;
  double x1_, y1_, x2_, y2_;
};

// Everything the run changes beyond the document: the canvas's region (the
// run's copy goes with the run), the resolution the corrections multiplied
// and the screen cursor.
class TRunScope {
public:
  TRunScope(TPrintRealcanvas& Canvas)
      : canvas_(Canvas),
        resolutionV_(Canvas.PrintDims().ResolutionV()),
        resolutionH_(Canvas.PrintDims().ResolutionH()) {}
  ~TRunScope() {
    canvas_.SetClipRegion(nullptr);
    if (resolutionV_ > 0.0 && resolutionH_ > 0.0) canvas_.PrintDims().SetScales(resolutionV_, resolutionH_);
    platform::Application().SetScreenCursor(platform::crDefault);
  }
  TRunScope(const TRunScope&) = delete;
  TRunScope& operator=(const TRunScope&) = delete;

  std::unique_ptr<TRealPolygon> Region;

private:
  TPrintRealcanvas& canvas_;
  double resolutionV_;
  double resolutionH_;
};

}  // namespace

void PrintFormatka(TTvView& View, TPrintRealcanvas& Canvas, const TPrintChoices& Choices,
                   const TPageOffset& Page) {
  TWorldWindowKeeper keeper(Canvas.PrintDims());
  if (!Choices.TylkoForm) {
    Canvas.BeginHandleOutput(Page);
    View.BeforePagePrint(Canvas.Canvas, Canvas);
    View.BeforeLayersPrint(Canvas.Canvas, Canvas);
    Canvas.ApplyPen();
    Canvas.ClearLines();
    if (View.Root() != nullptr) View.Root()->Draw(Canvas);
    Canvas.FlushLines();
  }
  if (Choices.Frame != nullptr) {
    Canvas.EndHandleOutput(Page, Choices.Frame->AnchorCode());
    Canvas.ApplyPen();
    Canvas.ClearLines();
    Choices.Frame->Draw(Canvas);
    Canvas.FlushLines();
  }
}

void PrintWindow(TTvView& View, TPrintRealcanvas& Canvas, const TPrintChoices& Choices) {
  TPrintWindowDimImp& dims = Canvas.PrintDims();
  TRunScope scope(Canvas);
  dims.ScaleBy(Choices.CorrectionX, Choices.CorrectionY);
  dims.Mirror = Choices.Mirror;
  dims.FromTop = Choices.FromTop;
  Canvas.SetNoOcclusion(!Choices.Occlusion);
  Canvas.SetClipRegion(nullptr);
  if (Choices.Region != nullptr) {
    scope.Region = Choices.Region->Clone();
    // Grown by one unit of the last coordinate digit shown, so that what
    // lies on the region's outline prints.
    const int decimals = KrzyzConf().Decimals;
    scope.Region->Offset(std::pow(10.0, -decimals));
    Canvas.SetClipRegion(scope.Region.get());
  }
  if (Choices.Frame != nullptr && Choices.Frame->HasMargins()) {
    const std::array<double, 4> m = Choices.Frame->Margins();
    dims.SetMargins(m[0], m[1], m[2], m[3]);
  } else if (Choices.FromTop) {
    dims.SetMargins(Choices.OffsetV, Choices.OffsetH, 0.0, 0.0);
  } else {
    dims.SetMargins(0.0, Choices.OffsetH, Choices.OffsetV, 0.0);
  }
  dims.SetAreaExtent(Choices.AreaSize);

  // The redraw thread draws the same nodes (both set their drawn flags):
  // the run waits for it to end without stopping it.
  View.WaitForRedraw(false);
  Canvas.BeginDocument();
  platform::Application().SetScreenCursor(platform::crHourGlass);
  try {
    if (Choices.Obciecie) {
      PrintFormatka(View, Canvas, Choices, TPageOffset{0, 0});
    } else {
      const TPageGrid grid = dims.GetPageGrid();
      bool first = true;
      for (std::int64_t row = 0; row < grid.Rows; ++row) {
        for (std::int64_t column = 0; column < grid.Columns; ++column) {
          if (!first) Canvas.NewPage();
          first = false;
          PrintFormatka(View, Canvas, Choices,
                        TPageOffset{column * static_cast<std::int64_t>(dims.Width),
                                    row * static_cast<std::int64_t>(dims.Height)});
        }
      }
    }
    Canvas.EndDocument();
  } catch (...) {
    Canvas.AbortDocument();
    throw;
  }
}
