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

TPageInk::TInputs TPageInk::InputsOf(const TPrintWindowDimImp& Dims, const TPrintFrameI* Frame) {
  TInputs in;
  in.PageWidth = Dims.Width;
  in.PageHeight = Dims.Height;
  in.Grid = Dims.GetPageGrid();
  in.TotalHeight = Dims.GetTotalExtent().Height;
  in.AreaWidth = Dims.AreaWidth;
  in.AreaHeight = Dims.AreaHeight;
  in.MarginLeft = Dims.MarginLeft;
  in.MarginTop = Dims.MarginTop;
  in.ResolutionV = Dims.ResolutionV();
  in.ResolutionH = Dims.ResolutionH();
  in.FromTop = Dims.FromTop;
  if (Frame != nullptr && Frame->DrawnParts(in.Parts)) {
    in.FrameParts = true;
    in.Anchor = Frame->AnchorCode();
  } else {
    in.Parts.clear();
  }
  return in;
}

TPageInk::TPageInk(const TPrintWindowDimImp& Dims, const TPrintFrameI* Frame) : TPageInk(InputsOf(Dims, Frame)) {}

TPageInk::TPageInk(TInputs Inputs) : in_(std::move(Inputs)) {
  const TPageGrid grid = in_.Grid;
  span_ = TPageSpan{0, grid.Columns, 0, grid.Rows};
  // Every page of the grid, until the frame's parts say otherwise.
  pages_ = grid.Columns * grid.Rows;
  const long double rv = in_.ResolutionV;
  const long double rh = in_.ResolutionH;
  if (!in_.FrameParts || grid.Columns <= 0 || grid.Rows <= 0 || in_.PageWidth <= 0 || in_.PageHeight <= 0 ||
      !(rv > 0) || !(rh > 0))
    return;
  const long double left = in_.MarginLeft;
  const long double top = in_.MarginTop;
  std::vector<TBox> boxes;
  boxes.push_back(TBox{left, top, left + in_.AreaWidth, top + in_.AreaHeight});
  // The frame's origin as its page set-up places it, in pixels of the
  // whole printout from its top left corner (the same for both row orders).
  const TPoint anchor = PageAnchor(in_.Anchor);
  const long double dx0 = anchor.X * in_.AreaWidth / 2 + in_.MarginLeft;
  const long double dy0 = anchor.Y * in_.AreaHeight / 2 + in_.MarginTop;
  for (const TRealRect& r : in_.Parts) {
    const TBox b{dx0 + std::min(r.Top, r.Bottom) * rh, dy0 - std::max(r.Left, r.Right) * rv,
                 dx0 + std::max(r.Top, r.Bottom) * rh, dy0 - std::min(r.Left, r.Right) * rv};
    if (!std::isfinite(b.X0) || !std::isfinite(b.Y0) || !std::isfinite(b.X1) || !std::isfinite(b.Y1)) return;
    boxes.push_back(b);
  }
  // Too large a grid to look at page by page: every page.
  if (grid.Rows * grid.Columns > 1000000) return;
  boxes_ = std::move(boxes);
  all_ = false;
  // The block of pages that print, and how many.
  std::int64_t c0 = grid.Columns, c1 = -1, r0 = grid.Rows, r1 = -1, n = 0;
  for (std::int64_t row = 0; row < grid.Rows; ++row)
    for (std::int64_t column = 0; column < grid.Columns; ++column)
      if (Prints(column, row)) {
        c0 = std::min(c0, column);
        c1 = std::max(c1, column);
        r0 = std::min(r0, row);
        r1 = std::max(r1, row);
        ++n;
      }
  if (c1 < 0) {
    // Nothing anywhere: every page.
    all_ = true;
    boxes_.clear();
    return;
  }
  span_ = TPageSpan{c0, c1 - c0 + 1, r0, r1 - r0 + 1};
  pages_ = n;
}

bool TPageInk::Prints(std::int64_t Column, std::int64_t Row) const {
  if (all_) return true;
  const long double pageW = in_.PageWidth;
  const long double pageH = in_.PageHeight;
  const long double x0 = Column * pageW;
  const long double x1 = x0 + pageW;
  long double y0 = Row * pageH;
  if (!in_.FromTop) y0 = static_cast<long double>(in_.TotalHeight) - (Row + 1) * pageH;
  const long double y1 = y0 + pageH;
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
      bool first = true;
      ink.ForEachPage([&](std::int64_t Column, std::int64_t Row) {
        if (!first) Canvas.NewPage();
        first = false;
        PrintFormatka(View, Canvas, Choices,
                      TPageOffset{Column * static_cast<std::int64_t>(dims.Width),
                                  Row * static_cast<std::int64_t>(dims.Height)});
      });
    }
    Canvas.EndDocument();
  } catch (...) {
    Canvas.AbortDocument();
    throw;
  }
}
