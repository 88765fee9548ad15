// The view's print run: a map view printed page by page onto a print canvas.
// The area is cut into the page grid of the canvas's print window dimensions;
// every page gets the view's layer tree and then the sheet frame. What the
// print dialog decided reaches the run through TPrintChoices, and the loaded
// sheet frame through TPrintFrameI.
//
// Threads: the GUI thread only. The run waits for the view's running redraw
// before it begins the document (the redraw thread draws the same nodes),
// and does not stop it. Nothing here owns the view, the canvas, the frame
// or the choices' region; the run's own copy of the region lives for the run
// only and the canvas is left without a region afterwards.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "foundation/geometry/realgeom.h"
#include "printing/run/printdims.h"

class TPrintRealcanvas;
class TRealCanvas;
class TRealPolygon;
class TTvView;

// The loaded sheet frame as the print run sees it.
class TPrintFrameI {
public:
  virtual ~TPrintFrameI() = default;
  // Whether the frame brings margins of its own, replacing the offsets.
  virtual bool HasMargins() const = 0;
  // Its margins in millimetres of paper: top, left, bottom, right.
  virtual std::array<double, 4> Margins() const = 0;
  // Where the frame is anchored on the area (PageAnchor codes 0..9).
  virtual int AnchorCode() const = 0;
  // Draws the frame in millimetres of paper on Canvas.
  virtual void Draw(TRealCanvas& Canvas) = 0;
  // Where the parts of what Draw draws lie, in the same millimetres (world
  // X up the page, Y across, from the anchor), generously, one rectangle a
  // part; false when the frame cannot say (then every page of the grid
  // prints).
  virtual bool DrawnParts(std::vector<TRealRect>& Parts) const { return false; }
};

// The columns and rows of a page grid, in the run's numbering (rows from
// the top with "Od góry", else from the bottom).
struct TPageSpan {
  std::int64_t FirstColumn = 0;
  std::int64_t Columns = 0;
  std::int64_t FirstRow = 0;
  std::int64_t Rows = 0;
};

// Which pages of the grid anything prints on: those the area reaches and
// those a part of what the frame draws reaches. A page that holds only the
// empty part of a frame's margins prints nothing and is left out. Every
// page prints without a frame or when the frame cannot say what it draws.
// Made for the dimensions as they stand (margins, area, resolution). The
// print run prints the pages ForEachPage walks, and the print dialog counts
// them with Pages(), so that what it tells the user is what prints.
class TPageInk {
public:
  // Everything the pages that print depend on, taken from the dimensions
  // and the frame: equal inputs give the same pages, so a caller may keep a
  // TPageInk while the inputs of its dimensions and frame stay equal.
  struct TInputs {
    std::int64_t PageWidth = 0;
    std::int64_t PageHeight = 0;
    TPageGrid Grid;
    std::int64_t TotalHeight = 0;
    std::int64_t AreaWidth = 0;
    std::int64_t AreaHeight = 0;
    std::int64_t MarginLeft = 0;
    std::int64_t MarginTop = 0;
    double ResolutionV = 0.0;
    double ResolutionH = 0.0;
    bool FromTop = true;
    // Whether there is a frame that said where it draws: then its anchor
    // code and the parts of what it draws.
    bool FrameParts = false;
    int Anchor = 0;
    std::vector<TRealRect> Parts;
    friend bool operator==(const TInputs&, const TInputs&) = default;
  };
  static TInputs InputsOf(const TPrintWindowDimImp& Dims, const TPrintFrameI* Frame);

  TPageInk(const TPrintWindowDimImp& Dims, const TPrintFrameI* Frame);
  explicit TPageInk(TInputs Inputs);
  const TInputs& Inputs() const { return in_; }
  // The smallest block of the grid that holds every page that prints.
  TPageSpan Span() const { return span_; }
  bool Prints(std::int64_t Column, std::int64_t Row) const;
  // How many pages print: those ForEachPage visits.
  std::int64_t Pages() const { return pages_; }
  // Visit(Column, Row) for every page that prints, in the run's order: row
  // by row of the span, column by column within a row.
  template <class F>
  void ForEachPage(F&& Visit) const {
    for (std::int64_t row = span_.FirstRow; row < span_.FirstRow + span_.Rows; ++row)
      for (std::int64_t column = span_.FirstColumn; column < span_.FirstColumn + span_.Columns; ++column)
        if (Prints(column, row)) Visit(column, row);
  }

private:
  struct TBox {
    long double X0, Y0, X1, Y1;  // pixels of the whole printout from its top left
  };
  TInputs in_;
  std::vector<TBox> boxes_;
  bool all_ = true;
  TPageSpan span_;
  std::int64_t pages_ = 0;
};

// What the print dialog decided.
struct TPrintChoices {
  // "Korekta X" and "Y": the vertical and the horizontal resolution are
  // multiplied by them for the run.
  double CorrectionX = 1.0;
  double CorrectionY = 1.0;
  bool Mirror = false;     // "Odbicie lustrzane"
  bool FromTop = true;     // "Od góry"
  bool Occlusion = false;  // "Przesłanianie"
  // "Region": the polygon the print is clipped to, or null (not owned).
  const TRealPolygon* Region = nullptr;
  // The printer offsets in millimetres: across and down.
  double OffsetH = 0.0;
  double OffsetV = 0.0;
  // The area's world size (dX, dY).
  TRealPoint AreaSize{};
  bool Obciecie = false;   // "Obcięcie": the first page only
  bool TylkoForm = false;  // "Tylko form.": the frame only, no map
  // The loaded frame, or null (not owned).
  TPrintFrameI* Frame = nullptr;
};

// Prints View onto Canvas as Choices say: the canvas's dimensions take the
// corrections, mirror, direction, margins and area; the region is a copy of
// Choices.Region grown outwards by 10^-n (n the cursor settings' decimals);
// the document begins once a running redraw of the view has ended; pages
// are walked row by row (only the first with "Obcięcie"), each printed by
// PrintFormatka. Any error aborts the document (a PDF file begun is
// removed) and goes on to the caller; the screen cursor is the hourglass
// while pages print and the default one afterwards in every case. The
// dimensions' resolution is put back afterwards, so corrections do not
// compound over runs of the same canvas.
void PrintWindow(TTvView& View, TPrintRealcanvas& Canvas, const TPrintChoices& Choices);

// One page of the run at Page: unless "Tylko form." the map page set-up, the
// view's hooks, the layer tree; then, with a frame, the frame page set-up
// with the frame's anchor and the frame. The world window is restored
// afterwards, also when drawing raises.
void PrintFormatka(TTvView& View, TPrintRealcanvas& Canvas, const TPrintChoices& Choices,
                   const TPageOffset& Page);
