/*
 * Two cursor tools turn pointer moves into an affine change of a block, one by a plain shift, the
 * other by a grabbed handle. In the change tool, Move finds the handle under the pointer and
 * recomputes matrix_, AddPoint either grabs that handle or applies matrix_ to the block, and
 * NextPoint advances Stage. Stage ties these together: below 2 the tool hovers, from 2 on it
 * drags, and a drop returns it to 0. The block itself stays untouched during a drag, because the
 * previews draw it through matrix_. The handle, the base distance and the current entry must
 * therefore be settled before the matrix is computed, and the matrix before anything is drawn or
 * applied.
 */
#include "view/blocks/blocktools.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "drawing/pen.h"
#include "layers/tree/undo.h"
#include "objects/libraries/styledcanvas.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls.h"
#include "view/blocks/blockops.h"
#include "view/blocks/blocks.h"
#include "view/core/tvview.h"
#include "view/core/viewcfg.h"

namespace {

TRealPoint LatchXY(const TLatchEntry& E) { return TRealPoint{E.X, E.Y}; }

}  // namespace

// --- TBlockMoveKrzyz ---------------------------------------------------------

TBlockMoveKrzyz::TBlockMoveKrzyz(std::uint32_t Status, TBlock* Block, TKrzyzPointEvent OnPoint)
    : TLatchKrzyz(Status, std::move(OnPoint)), block_(Block) {}

// Moved is set before the base call because DrawCursor and DrawMarker draw nothing while it is 0.
std::int32_t TBlockMoveKrzyz::Move(const TRealPoint& Point) {
  Moved = 1;
  return TLatchKrzyz::Move(Point);
}

// The shift is the current point minus reference point 1: from (100, 50) to (130, 45) the members
// are drawn moved by (30, -5). GetTransform yields the same shift, so the preview and the result
// agree.
void TBlockMoveKrzyz::DrawCursor() {
  if (Moved == 0 || Canvas == nullptr || block_ == nullptr) return;
  Canvas->RestoreCanvasState();
  const TRealPoint ref = block_->RefPoint1();
  const TLatchEntry& e = CurrentEntry();
  block_->DrawMoved(*Canvas, TRealPoint{e.X - ref.X, e.Y - ref.Y});
  Canvas->FlushLines();
}

void TBlockMoveKrzyz::DrawMarker() {
  if (Moved == 0 || Canvas == nullptr) return;
  Canvas->RestoreCanvasState();
  Canvas->Pen->SetWidth(1);
  Canvas->Pen->SetMode(0);
  ShowHide(CurrentEntry());
}

// The preview is worked out from CurrentEntry, so it is hidden before that entry is replaced.
bool TBlockMoveKrzyz::AddPoint(const TLatchEntry& Entry) {
  HideAll();
  CurrentEntry() = Entry;
  Moved = 1;
  return true;
}

// Without a block the result is the plain identity.
void TBlockMoveKrzyz::GetTransform(TAffineMatrix& M) const {
  M = TAffineMatrix{};
  if (block_ == nullptr) return;
  const TRealPoint ref = block_->RefPoint1();
  const TLatchEntry& e = CurrentEntry();
  M.c = e.X - ref.X;
  M.f = e.Y - ref.Y;
}

// --- TBlockHandlesItem -------------------------------------------------------

void TBlockHandlesItem::Paint(TDefRealCanvas& Canvas) { Points.Draw(Canvas); }

// --- TBlockChangeKrzyz -------------------------------------------------------

TBlockChangeKrzyz::TBlockChangeKrzyz(TBlock* Block, TKrzyzPointEvent OnPoint, std::int32_t Stamp)
    : TNewMoveImpKrzyz(0, std::move(OnPoint)), block_(Block), stamp_(Stamp) {
  if (block_ != nullptr) block_->RecalcBounds();
  BlockManager().SetMode(0);
}

TBlockChangeKrzyz::~TBlockChangeKrzyz() {
  // The figures are not drawn any more; the handles leave the view here,
  // since the base destructor no longer reaches this class's Detach.
  Canvas = nullptr;
  Deactivate();
  // The mode is put back only if a manager still exists.
  if (TBlockManager* manager = ExistingBlockManager()) manager->SetMode(1);
}

std::uint32_t TBlockChangeKrzyz::BackgroundRGB() { return ColorToRGB(TvViewCfg().KolorTla); }

// Opposite corners share a diagonal cursor. Handles 6 and 8, which ComputeMatrix scales along X,
// get the vertical cursor, and 7, scaled along Y, the horizontal one.
std::int16_t TBlockChangeKrzyz::CursorFor(std::int32_t Handle) {
  switch (Handle) {
    case 0:
      return 3;
    case 1:
      return 1;
    case 2:
    case 4:
      return platform::crSizeNESW;
    case 3:
    case 5:
      return platform::crSizeNWSE;
    case 6:
    case 8:
      return platform::crSizeNS;
    case 7:
      return platform::crSizeWE;
    case 9:
      return 2;
    default:
      return platform::crSizeNESW;
  }
}

void TBlockChangeKrzyz::SetHandlesVisible(bool Show) {
  if (handles_ == nullptr) return;
  handles_->Points.Visible = Show;
  if (view_ != nullptr) view_->InvalidateAll();
}

// The overlay keeps its own points, so this has to run again after each change of the block.
void TBlockChangeKrzyz::RefillHandles() {
  if (handles_ == nullptr || block_ == nullptr) return;
  block_->FillActivePoints(handles_->Points);
}

void TBlockChangeKrzyz::Attach() {
  TNewMoveImpKrzyz::Attach();
  if (view_ == nullptr || block_ == nullptr) return;
  auto item = std::make_unique<TBlockHandlesItem>(view_->Dims(), matrix_);
  // The raw pointer is taken before the item is moved into PaintItems, which owns it from then on.
  handles_ = item.get();
  RefillHandles();
  view_->PaintItems.push_back(std::move(item));
  SetHandlesVisible(true);
}

void TBlockChangeKrzyz::Detach() {
  if (handles_ != nullptr && view_ != nullptr) {
    TBlockHandlesItem* mine = handles_;
    // Erasing the entry frees the overlay, so handles_ is cleared right after; a second Detach
    // then skips this part.
    std::erase_if(view_->PaintItems, [mine](const std::unique_ptr<TPaintItem>& P) { return P.get() == mine; });
    view_->InvalidateAll();
  }
  handles_ = nullptr;
  TNewMoveImpKrzyz::Detach();
}

// The hit test runs only while hovering. During a drag handle_ keeps its value, so passing over
// another handle does not change the operation.
bool TBlockChangeKrzyz::UpdateGrip() {
  bool hit = true;
  if (Stage <= 1) {
    handle_ = handles_ != nullptr ? handles_->Points.HitTest(LatchXY(CurrentEntry())) : kHandleNone;
    cursor_ = CursorFor(handle_);
    hit = handle_ != kHandleNone;
  } else {
    cursor_ = -1;
  }
  UpdateViewHint();
  return hit;
}

// Handles 2 to 9 map to overlay points 0 to 7, so handle 6 reads Points[4]. A grab inside the
// outline stands for reference point 1, not for the place clicked.
void TBlockChangeKrzyz::GetGripPoint(TRealPoint& Point) {
  if (handle_ == kHandleInside && block_ != nullptr) {
    Point = block_->RefPoint1();
  } else if (handle_ >= 2 && handle_ <= 9 && handles_ != nullptr) {
    Point = handles_->Points.Points[static_cast<std::size_t>(handle_ - 2)];
  } else {
    Point = LatchXY(CurrentEntry());
  }
}

// Needs a block; AddPoint has checked it. With the origin at (100, 50) and a corner at (103, 54)
// the distance is hypot(3, 4) = 5. The side handles keep the sign of their difference, which
// ComputeMatrix relies on. Handles 1 and 9 do not use the value.
void TBlockChangeKrzyz::ComputeBaseDistance(const TRealPoint& Grip) {
  const TRealPoint o = block_->RefPoint1();
  switch (handle_) {
    case 2:
    case 3:
    case 4:
    case 5:
      baseDistance_ = std::hypot(Grip.X - o.X, Grip.Y - o.Y);
      break;
    case 6:
    case 8:
      baseDistance_ = o.X - Grip.X;
      break;
    case 7:
      baseDistance_ = Grip.Y - o.Y;
      break;
    default:
      break;
  }
  // ComputeMatrix divides by this value, so a grip level with the origin must not leave it at
  // zero.
  if (baseDistance_ == 0.0) baseDistance_ = 1.0;
}

// Below stage 2 the matrix is the identity, which also clears a dropped or abandoned change.
void TBlockChangeKrzyz::ComputeMatrix() {
  if (Stage < 2 || block_ == nullptr) {
    matrix_ = TAffineMatrix{};
    return;
  }
  const TRealPoint c = LatchXY(CurrentEntry());
  const TRealPoint o = block_->RefPoint1();
  const double d = baseDistance_;
  TAffineMatrix m;
  switch (handle_) {
    case 1:
      m.c = c.X - o.X;
      m.f = c.Y - o.Y;
      break;
    case 2:
    case 3:
    case 4:
    case 5: {
      // With the origin (100, 50), a base distance of 5 and the pointer at (106, 58), k = 10 / 5 =
      // 2 and the offsets are -100 and -50. The origin maps to itself and the grabbed corner (103,
      // 54) to (106, 58).
      const double k = std::hypot(c.X - o.X, c.Y - o.Y) / d;
      m.a = k;
      m.e = k;
      m.c = (1 - k) * o.X;
      m.f = (1 - k) * o.Y;
      m.s = k;
      break;
    }
    case 6:
    case 8: {
      // Both differences are signed, so dragging past the origin mirrors the block: with o.X =
      // 100, d = 20 and c.X = 130, k is -1.5.
      const double k = (o.X - c.X) / d;
      m.a = k;
      m.c = (1 - k) * o.X;
      m.s = k;
      break;
    }
    case 7: {
      const double k = (c.Y - o.Y) / d;
      m.e = k;
      m.f = (1 - k) * o.Y;
      m.s = k;
      break;
    }
    case 9: {
      const TRealPoint r2 = block_->RefPoint2();
      // The angle runs from the line between the reference points to the line from the origin to
      // the pointer. Dot and cross product over both lengths give its cosine and sine: u = (10, 0)
      // and w = (0, 5) give 0 and 1, a quarter turn. The pointer's distance has no effect. When l
      // is 0 the previous matrix_ stays.
      const TRealPoint u{r2.X - o.X, r2.Y - o.Y};
      const TRealPoint w{c.X - o.X, c.Y - o.Y};
      const double l = std::hypot(u.X, u.Y) * std::hypot(w.X, w.Y);
      // A handle dragged onto the origin has no direction.
      if (l == 0.0) return;
      m.a = (u.X * w.X + u.Y * w.Y) / l;
      m.d = (u.X * w.Y - u.Y * w.X) / l;
      m.b = -m.d;
      m.e = m.a;
      m.c = (1 - m.a) * o.X + o.Y * m.d;
      m.f = (1 - m.a) * o.Y - o.X * m.d;
      m.s = matrix_.s;
      break;
    }
    default:
      return;
  }
  matrix_ = m;
}

std::int32_t TBlockChangeKrzyz::Move(const TRealPoint& Point) {
  if (Stage == 0) Stage = 1;
  const std::int32_t r = TNewMoveImpKrzyz::Move(Point);
  // The order counts: UpdateGrip chooses the handle and cursor that the next two calls use.
  UpdateGrip();
  SetViewCursor();
  ComputeMatrix();
  return r;
}

// As the object move tool: the grab takes the point as it is, the drop is
// snapped; the snapping window and keys serve only the drop. (The inherited
// LatchAndMove, TryLatchPoint and TryLatch call these very operations, so
// the snapping tool's own ones are called here.)
bool TBlockChangeKrzyz::Click(const TRealPoint& Point) {
  if (Stage >= 2) return TNewMoveImpKrzyz::Click(Point);
  return LatchAndMove(Point);
}

std::int32_t TBlockChangeKrzyz::RightClick(TRealPoint& Point, const TPoint& ScreenPoint) {
  if (Stage < 2) return 0;
  return TNewMoveImpKrzyz::RightClick(Point, ScreenPoint);
}

std::int32_t TBlockChangeKrzyz::KeyDown(std::int32_t Key) {
  if (Stage < 2) return 0;
  return TNewMoveImpKrzyz::KeyDown(Key);
}

void TBlockChangeKrzyz::SetViewCursor() {
  if (View != nullptr) View->SetCursor(Stage <= 1 ? static_cast<int>(cursor_) : static_cast<int>(platform::crNone));
}

// A grab and a refused grab both return false; kPointRefused is what tells NextPoint whether to go
// on to the drag.
bool TBlockChangeKrzyz::AddPoint(const TLatchEntry& Entry) {
  HideAll();
  CurrentEntry() = Entry;
  // Computed again here so that a drop applies the entered point, which snapping may have put
  // elsewhere than the last move.
  ComputeMatrix();
  if (block_ == nullptr) return false;
  if (Stage < 2) {
    if (!UpdateGrip()) {
      // Nothing to grab here: the point window stays where it is.
      Flags |= kPointRefused;
      ShowAll();
      return false;
    }
    Flags &= static_cast<std::uint8_t>(~kPointRefused);
    TRealPoint grip;
    GetGripPoint(grip);
    ComputeBaseDistance(grip);
    block_->HideSelection(BackgroundRGB());
    SetHandlesVisible(false);
    // The drag starts exactly at the grip, so the first factor is 1 and the block does not jump.
    CurrentEntry().X = grip.X;
    CurrentEntry().Y = grip.Y;
    if (view_ != nullptr) view_->MoveCursorTo(grip);
    return false;
  }
  // The drop. Undo is kept up to kBlockUndoLimit members: the command asks
  // about working without undo only above that count.
  try {
    if (!undo_ && block_->Count() <= kBlockUndoLimit) {
      undo_ = block_->ModifyWithUndo(stamp_, matrix_);
    } else {
      block_->ModifyNoUndo(stamp_, matrix_);
    }
  } catch (...) {
    // The operation failed (with undo it has put the block back): the
    // tool goes back to hovering with the selection and the handles shown.
    matrix_ = TAffineMatrix{};
    RefillHandles();
    SetHandlesVisible(true);
    block_->ShowSelection();
    Stage = 0;
    throw;
  }
  if (undo_) undo_->TakeFinalPoints();
  // The hover that follows tests the handles of the changed block as they
  // stand, not through the change just applied.
  matrix_ = TAffineMatrix{};
  RefillHandles();
  SetHandlesVisible(true);
  block_->ShowSelection();
  Stage = 0;
  Flags &= static_cast<std::uint8_t>(~kPointRefused);
  return true;
}

// After a grab Stage goes from 1 to 2 and the drag begins; after a drop it goes from 0 to 1, back
// to hovering.
void TBlockChangeKrzyz::NextPoint() {
  if ((Flags & kPointRefused) != 0) return;
  HideAll();
  TNewMoveImpKrzyz::NextPoint();
  ++Stage;
  ShowAll();
}

std::int32_t TBlockChangeKrzyz::Backspace() {
  if (Stage <= 1) return 0;
  HideAll();
  DropLastPoint();
  --Stage;
  // With Stage back at 1 this resets matrix_ to the identity. The block needs no restoring, since
  // a drag does not change it.
  ComputeMatrix();
  SetHandlesVisible(true);
  if (block_ != nullptr) block_->ShowSelection();
  ShowAll();
  return 1;
}

std::int32_t TBlockChangeKrzyz::GetResult() {
  if (block_ != nullptr) block_->ShowSelection();
  return TNewMoveImpKrzyz::GetResult();
}

std::string TBlockChangeKrzyz::GetHint() {
  std::string hint = kBlockChangeHint;
  switch (handle_) {
    case 1:
      hint += kBlockHandlePosition;
      break;
    case 2:
    case 3:
    case 4:
    case 5:
      hint += kBlockHandleSize;
      break;
    case 6:
    case 8:
      hint += kBlockHandleHeight;
      break;
    case 7:
      hint += kBlockHandleWidth;
      break;
    case 9:
      hint += kBlockHandleRotation;
      break;
    default:
      break;
  }
  if (Stage > 1) hint += ". " + GetLatchModeName();
  return hint;
}

void TBlockChangeKrzyz::DrawCursor() {
  if (Stage < 2 || Canvas == nullptr || block_ == nullptr) return;
  Canvas->RestoreCanvasState();
  block_->DrawTransformed(*Canvas, matrix_);
  Canvas->FlushLines();
}

void TBlockChangeKrzyz::DrawMarker() {
  if (Stage < 2 || Canvas == nullptr) return;
  Canvas->RestoreCanvasState();
  Canvas->Pen->SetWidth(1);
  ShowHide(CurrentEntry());
}

// The move leaves undo_ empty, so a later drop on a block within the limit would start a new
// operation.
std::unique_ptr<TBlockUndo> TBlockChangeKrzyz::TakeUndo() { return std::move(undo_); }
