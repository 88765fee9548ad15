// What the parcel editor asks of its map view: the default tool back, the
// right-click hook cleared, drawing at once on the view's canvas (a running
// redraw waited for first), a figure kept over the map on the window's
// surface, a full redraw, the busy cursor. The program's
// editor reaches the group's map view through MakeEditView; tests give the
// editor a fake of their own.
//
// GUI thread only. The adapter keeps a reference to the view, which
// outlives it; it owns nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class TLotsDB;
class TRealCanvas;

// A figure ShowOverlay put over the map; freeing it takes the figure off
// (the window repainted).
class TEditOverlay {
 public:
  virtual ~TEditOverlay() = default;
};

class TEditViewI {
 public:
  virtual ~TEditViewI() = default;
  // The view's default cursor tool installed again.
  virtual void SetDefaultTool() = 0;
  // The hook a right click of a tool calls cleared.
  virtual void ClearRightClickHook() = 0;
  // The canvas to draw on at once, after a running redraw has ended; null
  // when the view has none. EndDraw flushes it and invalidates the whole
  // window; every non-null BeginDraw is followed by one EndDraw.
  virtual TRealCanvas* BeginDraw() = 0;
  virtual void EndDraw() = 0;
  // Paint drawn over the map image at every painting of the window, on the
  // window's surface (never on the image the redraw thread draws), until
  // the answer is freed; the answer must be freed while the view lives.
  // Null: the view has no such surface (base: none).
  virtual std::unique_ptr<TEditOverlay> ShowOverlay(std::function<void(TRealCanvas&)> Paint) { return nullptr; }
  // The whole view drawn again.
  virtual void RedrawAll() = 0;
  // The view's background colour (what erasing draws with).
  virtual std::uint32_t BackgroundColour() const = 0;
  // The hourglass cursor on (true) or the default cursor back (false).
  virtual void SetBusy(bool Busy) = 0;
};

// The view of Group as the editor needs it: an adapter over the group's map
// view when it is one, else a view that does nothing (a group of a test
// without a map view).
std::unique_ptr<TEditViewI> MakeEditView(TLotsDB& Group);

// The view's canvas to draw on at once for a scope: BeginDraw when made,
// EndDraw when the scope ends (only after a canvas was given).
class TEditCanvas {
 public:
  explicit TEditCanvas(TEditViewI& View) : view_(View), canvas_(View.BeginDraw()) {}
  ~TEditCanvas() {
    if (canvas_ != nullptr) view_.EndDraw();
  }
  TEditCanvas(const TEditCanvas&) = delete;
  TEditCanvas& operator=(const TEditCanvas&) = delete;
  // Null: the view has none, nothing is drawn.
  TRealCanvas* Canvas() const { return canvas_; }

 private:
  TEditViewI& view_;
  TRealCanvas* canvas_;
};

// The view's hourglass while it lives; the default cursor back however the
// scope ends.
class TEditBusy {
 public:
  explicit TEditBusy(TEditViewI& View) : view_(View) { view_.SetBusy(true); }
  ~TEditBusy() { view_.SetBusy(false); }
  TEditBusy(const TEditBusy&) = delete;
  TEditBusy& operator=(const TEditBusy&) = delete;

 private:
  TEditViewI& view_;
};
