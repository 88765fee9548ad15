#include "printing/run/printrun.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <tuple>
#include <utility>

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

TPageInk::TPageInk(const TPrintWindowDimImp& Dims, const TPrintFrameI* Frame)
    : pageW_(Dims.Width), pageH_(Dims.Height), fromTop_(Dims.FromTop) {
  const TPageGrid grid = Dims.GetPageGrid();
  span_ = TPageSpan{0, grid.Columns, 0, grid.Rows};
  totalH_ = Dims.GetTotalExtent().Height;
  std::vector<TRealRect> parts;
  const long double rv = Dims.ResolutionV();
  const long double rh = Dims.ResolutionH();
  if (Frame == nullptr || grid.Columns <= 0 || grid.Rows <= 0 || pageW_ <= 0 || pageH_ <= 0 || !(rv > 0) ||
      !(rh > 0) || !Frame->DrawnParts(parts))
    return;
  const long double left = Dims.MarginLeft;
  const long double top = Dims.MarginTop;
  boxes_.push_back(TBox{left, top, left + Dims.AreaWidth, top + Dims.AreaHeight});
  // The frame's origin as its page set-up places it, in pixels of the
  // whole printout from its top left corner (the same for both row orders).
  const TPoint anchor = PageAnchor(Frame->AnchorCode());
  const long double dx0 = anchor.X * static_cast<std::int64_t>(Dims.AreaWidth) / 2 + left;
  const long double dy0 = anchor.Y * static_cast<std::int64_t>(Dims.AreaHeight) / 2 + top;
  for (const TRealRect& r : parts) {
    const TBox b{dx0 + std::min(r.Top, r.Bottom) * rh, dy0 - std::max(r.Left, r.Right) * rv,
                 dx0 + std::max(r.Top, r.Bottom) * rh, dy0 - std::min(r.Left, r.Right) * rv};
    if (!std::isfinite(b.X0) || !std::isfinite(b.Y0) || !std::isfinite(b.X1) || !std::isfinite(b.Y1)) return;
    boxes_.push_back(b);
  }
  all_ = false;
  // The block of pages that print.
  std::int64_t c0 = grid.Columns, c1 = -1, r0 = grid.Rows, r1 = -1;
  for (std::int64_t row = 0; row < grid.Rows && grid.Rows * grid.Columns <= 1000000; ++row)
    for (std::int64_t column = 0; column < grid.Columns; ++column)
      if (Prints(column, row)) {
        c0 = std::min(c0, column);
        c1 = std::max(c1, column);
        r0 = std::min(r0, row);
        r1 = std::max(r1, row);
      }
  if (c1 < 0) {
    // Nothing anywhere (or too large a grid to look at): every page.
    all_ = true;
    return;
  }
  span_ = TPageSpan{c0, c1 - c0 + 1, r0, r1 - r0 + 1};
}

bool TPageInk::Prints(std::int64_t Column, std::int64_t Row) const {
  if (all_) return true;
  const long double x0 = static_cast<long double>(Column) * pageW_;
  const long double x1 = x0 + pageW_;
  long double y0 = static_cast<long double>(Row) * pageH_;
  long double y1 = y0 + pageH_;
  if (!fromTop_) {
    y0 = static_cast<long double>(totalH_) - static_cast<long double>(Row + 1) * pageH_;
    y1 = y0 + pageH_;
  }
  for (const TBox& b : boxes_)
    if (b.X0 < x1 && b.X1 > x0 && b.Y0 < y1 && b.Y1 > y0) return true;
  return false;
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
      // Pages that would print nothing (the empty part of a frame's
      // margins) are left out.
      const TPageInk ink(dims, Choices.Frame);
      const TPageSpan pages = ink.Span();
      bool first = true;
      for (std::int64_t row = pages.FirstRow; row < pages.FirstRow + pages.Rows; ++row) {
        for (std::int64_t column = pages.FirstColumn; column < pages.FirstColumn + pages.Columns; ++column) {
          if (!ink.Prints(column, row)) continue;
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
