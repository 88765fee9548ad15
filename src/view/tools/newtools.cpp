/*
 * Runs the tools that move or build one graphic object while the user points. Attach prepares the
 * pen and saves the canvas state, which DrawCursor restores before drawing the template. Steps
 * such as AddPoint and Backspace hide the drawing before changing it, since XOR erases a shape
 * only by drawing the same shape again. When building, AddPoint leaves its verdict in Stage and
 * kPointRefused, and NextPoint reads both to advance, stay or restart.
 */
#include "view/tools/newtools.h"

#include <utility>

#include "drawing/pen.h"
#include "layers/tree/layernode.h"
#include "objects/grobj.h"
#include "objects/libraries/styledcanvas.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls.h"
#include "view/tools/krzyzconf.h"

// --- TNewMoveImpKrzyz ------------------------------------------------------

std::int32_t TNewMoveImpKrzyz::TryLatchPoint(const TPoint& ScreenPoint) {
  if (Stage < 2) return 0;
  TRealPoint p = NoPoint();
  return RightClick(p, ScreenPoint);
}

std::int32_t TNewMoveImpKrzyz::TryLatch(std::int32_t Key) { return Stage < 2 ? 0 : KeyDown(Key); }

bool TNewMoveImpKrzyz::LatchAndMove(const TRealPoint& Point) {
  if (Stage >= 2) return Click(Point);
  return LatchPoint(0, TLatchEntry{Point.X, Point.Y, CurrentEntry().Z});
}

// --- TNewMoveGraphObjKrzyz -------------------------------------------------

TNewMoveGraphObjKrzyz::TNewMoveGraphObjKrzyz(std::uint32_t Status, TEGraphObj* Template,
                                             TWarstwaOgolna* Sublayer, TKrzyzPointEvent OnPoint)
    : TNewMoveImpKrzyz(Status, std::move(OnPoint)), Sublayer(Sublayer) {
  PutTemplate(Template);
}

TNewMoveGraphObjKrzyz::~TNewMoveGraphObjKrzyz() {
  // Detach tests Canvas, so clearing it first keeps deactivation from touching the pen or the
  // saved state.
  Canvas = nullptr;
  Deactivate();
}

void TNewMoveGraphObjKrzyz::Attach() {
  TNewMoveImpKrzyz::Attach();
  if (Canvas == nullptr) return;
  if (Sublayer != nullptr) Sublayer->PrepareCanvas(*Canvas);
  Canvas->Pen->SetStyle(3);
  Canvas->Pen->SetMode(6);
  Canvas->Pen->SetColor(0);
  // Saved before the width becomes 1, so a later restore brings back the width in force here.
  Canvas->SaveCanvasState();
  Canvas->Pen->SetWidth(1);
}

void TNewMoveGraphObjKrzyz::Detach() {
  if (Canvas != nullptr) {
    Canvas->RestoreCanvasState();
    Canvas->Pen->SetWidth(1);
    Canvas->SaveCanvasState();
  }
  TNewMoveImpKrzyz::Detach();
}

void TNewMoveGraphObjKrzyz::PutTemplate(TEGraphObj* Object) {
  template_ = Object;
  Excluded = Object;
}

// --- TMoveGraphObjKrzyz ----------------------------------------------------

std::int32_t TMoveGraphObjKrzyz::Move(const TRealPoint& Point) {
  TLatchEntry& e = CurrentEntry();
  if (Stage == 0)
    Stage = 1;
  else if (template_ != nullptr)
    template_->Move(TRealPoint{Point.X - e.X, Point.Y - e.Y});
  // Stored after the step, so the next displacement counts from here: a pointer going from (10,
  // 10) to (13, 14) moves the template by (3, 4).
  e.X = Point.X;
  e.Y = Point.Y;
  return 0;
}

void TMoveGraphObjKrzyz::DrawCursor() {
  if (Stage == 0 || template_ == nullptr || Canvas == nullptr) return;
  Canvas->RestoreCanvasState();
  template_->Draw(*Canvas);
  Canvas->FlushLines();
}

void TMoveGraphObjKrzyz::DrawMarker() {
  if (Stage == 0 || Canvas == nullptr) return;
  Canvas->RestoreCanvasState();
  Canvas->Pen->SetWidth(1);
  ShowHide(CurrentEntry());
}

bool TMoveGraphObjKrzyz::AddPoint(const TLatchEntry& Entry) {
  HideAll();
  TLatchEntry& e = CurrentEntry();
  // Adds only the rest from the last pointer position: grabbed at X 10, dragged to 13 and snapped
  // to 12, the template moves 3, then -1, in total 2.
  if (template_ != nullptr) template_->Move(TRealPoint{Entry.X - e.X, Entry.Y - e.Y});
  e = Entry;
  Stage = 1;
  return true;
}

// --- TNewGraphObjKrzyz -----------------------------------------------------

void TNewGraphObjKrzyz::UpdateQuietly() {
  try {
    UpdateTemplate();
  } catch (...) {
    // The template keeps its last geometry.
  }
}

std::int32_t TNewGraphObjKrzyz::Move(const TRealPoint& Point) {
  if (Stage == 0) Stage = 1;
  const std::int32_t r = TNewMoveGraphObjKrzyz::Move(Point);
  // Must precede SetViewCursor, which shows the Cursor value set here.
  CheckTemplate();
  SetViewCursor();
  UpdateQuietly();
  return r;
}

void TNewGraphObjKrzyz::DrawCursor() {
  if (Stage < 2 || template_ == nullptr || Canvas == nullptr) return;
  Canvas->RestoreCanvasState();
  if (SolidCursorPen()) Canvas->Pen->SetStyle(0);
  template_->Draw(*Canvas);
  DrawExtra();
  Canvas->FlushLines();
  Canvas->RestoreCanvasState();
  Canvas->Pen->SetWidth(1);
}

void TNewGraphObjKrzyz::DrawMarker() {
  if (Stage != 0 && Cursor == -1) ShowHide(CurrentEntry());
}

void TNewGraphObjKrzyz::SetViewCursor() {
  if (View != nullptr) View->SetCursor(Stage <= RestartStage ? static_cast<int>(Cursor) : static_cast<int>(platform::crNone));
}

bool TNewGraphObjKrzyz::AddPoint(const TLatchEntry& Entry) {
  HideAll();
  CurrentEntry() = Entry;
  bool ok = true;
  try {
    UpdateTemplate();
  } catch (...) {
    // A failed update bars completion, but before CompleteCount only CheckTemplate can refuse the
    // point.
    ok = false;
  }
  if (CheckTemplate()) {
    Flags &= static_cast<std::uint8_t>(~kPointRefused);
  } else {
    Flags |= kPointRefused;
    ok = false;
    ShowAll();
  }
  if (Stage >= CompleteCount) {
    if (ok) ok = CompleteObject();
    if (ok) {
      // Stage 0 tells NextPoint that the object is complete. With CompleteCount 2 and RestartStage
      // 1, the first point leads to stage 2, the second completes, and NextPoint returns to 1.
      Stage = 0;
      Flags &= static_cast<std::uint8_t>(~kPointRefused);
      return true;
    }
    PlaySignal(KrzyzConf(), kSignalError);
    ShowAll();
    Flags |= kPointRefused;
    return false;
  }
  ShowAll();
  return false;
}

void TNewGraphObjKrzyz::NextPoint() {
  // Leaving before the base call keeps the stage, so another try can replace the refused point.
  if ((Flags & kPointRefused) != 0) return;
  HideAll();
  TNewMoveGraphObjKrzyz::NextPoint();
  if (Stage != 0) {
    ++Stage;
    UpdateQuietly();
  } else {
    // Just completed: the next object starts here.
    Stage = RestartStage;
  }
  ShowAll();
}

std::int32_t TNewGraphObjKrzyz::Backspace() {
  if (Stage <= RestartStage) return 0;
  HideAll();
  DropLastPoint();
  // Taken before the decrement: stage 4 with RestartStage 1 gives 3, so a successful step back
  // never returns 0.
  const std::int32_t r = Stage - RestartStage;
  --Stage;
  UpdateQuietly();
  ShowAll();
  return r;
}

void TNewGraphObjKrzyz::SetTemplate(TEGraphObj* Object) {
  // The old template goes off the screen before it is let go.
  HideCursor();
  PutTemplate(Object);
  ShowCursor();
}

bool TNewGraphObjKrzyz::CheckTemplate() {
  Cursor = -1;
  return true;
}

void TNewGraphObjKrzyz::ClearTemplate() {
  HideCursor();
  TEGraphObj* old = template_;
  // Cleared before the object is freed, so neither template_ nor Excluded is left pointing at it.
  PutTemplate(nullptr);
  FreeGraphObj(old);
  ShowCursor();
}
