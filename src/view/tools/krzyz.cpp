/*
 * Routes the view's events through a chain of nested cursor tools and keeps each tool's figures,
 * hint, button and status text in step with its state. An event goes down the Nested chain first;
 * when a nested tool ends, EndNested passes its point to the tool above as an ordinary move. A
 * completed click goes from Click through Fire to OnPoint, while Finish collects the result,
 * detaches the tool and then calls OnFinish. Activate must come before figures can appear, since
 * it supplies the canvas, and Deactivate clears them before it lets go of the view.
 */
#include "view/tools/krzyz.h"

#include <exception>
#include <utility>

#include "controls/toolbars/toolbarbutton.h"
#include "drawing/windowdim.h"
#include "foundation/errors.h"
#include "objects/grobj.h"
#include "objects/libraries/styledcanvas.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dragframe.h"
#include "view/tools/krzyzconf.h"
#include "view/core/viewimp.h"

namespace {

// Compared by address only; its coordinates are never shown.
const TRealPoint kNoPoint{};

// A function-local static is built on first use, so a procedure can be installed from another
// static initializer whatever the initialization order.
TKrzyzStatusProc& StatusProcSlot() {
  static TKrzyzStatusProc proc;
  return proc;
}

TKrzyzErrorDisplay& ErrorDisplaySlot() {
  static TKrzyzErrorDisplay display;
  return display;
}

void SetButtonDown(platform::TComponent* Button, bool Down) {
  if (Button == nullptr) return;
  if (auto* speed = dynamic_cast<platform::TSpeedButton*>(Button))
    speed->SetDown(Down);
  else if (auto* toolbar = dynamic_cast<TToolbarButton*>(Button))
    toolbar->SetDown(Down);
}

}  // namespace

const TRealPoint& NoPoint() { return kNoPoint; }

void SetKrzyzStatusProc(TKrzyzStatusProc Proc) { StatusProcSlot() = std::move(Proc); }

const TKrzyzStatusProc& KrzyzStatusProc() { return StatusProcSlot(); }

void SetKrzyzErrorDisplay(TKrzyzErrorDisplay Display) { ErrorDisplaySlot() = std::move(Display); }

void ShowKrzyzError(const std::string& Text) {
  if (const TKrzyzErrorDisplay& display = ErrorDisplaySlot()) {
    display(Text);
    return;
  }
  platform::Application().ShowException(Exception(Text));
}

namespace {
void FreeKrzyz(TKrzyz* Tool) { delete Tool; }
}  // namespace

TEditToolPtr EditToolOwner(std::unique_ptr<TKrzyz> Tool) {
  return TEditToolPtr(Tool.release(), TEditToolDeleter{&FreeKrzyz});
}

std::unique_ptr<TKrzyz> TakeEditTool(TEditToolPtr Tool) {
  // Releasing drops the custom deleter; the plain delete of unique_ptr does the same work as
  // FreeKrzyz.
  return std::unique_ptr<TKrzyz>(Tool.release());
}

std::string CurrentKrzyzErrorText() {
  try {
    // Rethrows the exception in flight to find its type; called outside a catch block, this would
    // end the program through std::terminate.
    throw;
  } catch (const std::exception& e) {
    return kKrzyzErrorPrefix + std::string(e.what());
  } catch (...) {
    return kKrzyzErrorPrefix + std::string("Nieznany błąd");
  }
}

TKrzyz::TKrzyz(std::uint32_t Status, TKrzyzPointEvent OnPoint)
    : OnPoint(std::move(OnPoint)), Status(Status) {}

// Flags, activated_, Nested, Data and Button start fresh, so the copy does not take its source's
// figures for its own and will not erase them.
TKrzyz::TKrzyz(const TKrzyz& Source)
    : TObject(),
      Canvas(Source.Canvas),
      View(Source.View),
      OnPoint(Source.OnPoint),
      Dims(Source.Dims) {}

TKrzyz::~TKrzyz() {
  // The canvas may already be gone: nothing is drawn from here on.
  Canvas = nullptr;
  Deactivate();
  Nested.reset();
  // A graphic object is released from the unique_ptr first, otherwise it would be freed twice: by
  // FreeGraphObj and again by the member's destructor.
  if (auto* graphic = dynamic_cast<TEGraphObj*>(Data.get())) {
    Data.release();
    FreeGraphObj(graphic);
  }
}

void TKrzyz::SetViewCursor() {
  if (View != nullptr) View->SetCursor(platform::crCross);
}

std::string TKrzyz::GetStatusText(const TRealPoint& Point) {
  // The test is on the address, so a copy of NoPoint() is formatted like any other point.
  if (&Point == &NoPoint()) return {};
  const TKrzyzConf& conf = KrzyzConf();
  return conf.FormatCoord(Point.X) + " , " + conf.FormatCoord(Point.Y);
}

std::unique_ptr<TKrzyz> TKrzyz::Clone() const { return std::make_unique<TKrzyz>(*this); }

void TKrzyz::GetPoint(TRealPoint& Point) { Point = NoPoint(); }

// Dispatch.

std::int32_t TKrzyz::HandleMove(const TRealPoint& Point) {
  // Set while OnPoint runs: if the callback lets further events in, they must not re-enter the
  // tool.
  if (IsBusy()) return 0;
  if (Nested) {
    // Answer 1 from the nested tool asks the outer one to follow the pointer too. Only the outer
    // cursor is redrawn then, because StartNested has hidden its marker.
    if (Nested->HandleMove(Point) != 1) return 0;
    HideCursor();
    const std::int32_t r = Move(Point);
    ShowCursor();
    return r;
  }
  // Erasing means drawing the same figure again, so it has to happen before Move changes the
  // coordinates it is drawn from.
  HideAll();
  const std::int32_t r = Move(Point);
  ShowAll();
  ShowStatus(Point);
  return r;
}

bool TKrzyz::HandleClick(const TRealPoint& Point) {
  if (IsBusy()) return false;
  if (Nested) {
    if (Nested->HandleClick(Point)) EndNested();
    // Not the nested tool's answer: kAccepted holds what Fire recorded for this tool's own last
    // reported point.
    return (Flags & kAccepted) != 0;
  }
  bool r = false;
  bool aborted = false;
  // Guard returns true when Click raised. An abort then counts as no point, while another error,
  // already shown to the user, counts as a completed click and goes on to OnPoint.
  if (Guard([&] { r = Click(Point); }, &aborted)) r = !aborted;
  return Fire(r, Point);
}

std::int32_t TKrzyz::HandleRightClick(TRealPoint& Point, const TPoint& ScreenPoint) {
  if (IsBusy()) return kRightNothing;
  if (Nested) {
    const std::int32_t r = Nested->HandleRightClick(Point, ScreenPoint);
    // The end of a nested tool is turned into kRightNothing, so the view does not end the outer
    // tool as well.
    if (r != kRightEnd) return r;
    EndNested();
    return kRightNothing;
  }
  if (OnRightClick) {
    const std::int32_t r = OnRightClick(this);
    if (r == kRightEnd) {
      HideAll();
      return kRightEnd;
    }
    // Answers 0 and 1 both fall through to the tool's own RightClick; others, such as 2 or 4, go
    // straight to the view.
    if (r != kRightBackspace && r != kRightDefault) return r;
  }
  return RightClick(Point, ScreenPoint);
}

bool TKrzyz::HandleBackspace() {
  if (Nested) {
    if (Nested->HandleBackspace()) EndNested();
    return false;
  }
  // Backspace returns how much input is left. The base returns 0, so a tool that does not override
  // it finishes on the first backspace. OnBackspace runs before Finish and so still finds the tool
  // attached.
  const std::int32_t remaining = Backspace();
  const bool done = remaining == 0;
  if (OnBackspace) {
    try {
      OnBackspace(this, remaining);
    } catch (const EAbort&) {
    } catch (...) {
      ShowKrzyzError(CurrentKrzyzErrorText());
    }
  }
  if (done)
    Finish();
  else
    UpdateViewHint();
  return done;
}

std::int32_t TKrzyz::HandleKey(std::int32_t Key) {
  if (IsBusy()) return kKeyNotHandled;
  if (!Nested) return KeyDown(Key);
  const std::int32_t r = Nested->HandleKey(Key);
  // Only the nested tool ends; the view is told the key was handled, not that the command is over.
  if (r != kKeyHandledEnd) return r;
  EndNested();
  return kKeyHandled;
}

bool TKrzyz::HandleClaimsKey(std::int32_t Key) const {
  if (IsBusy()) return false;
  return Nested ? Nested->HandleClaimsKey(Key) : ClaimsKey(Key);
}

void TKrzyz::RedrawFigures() {
  if (Canvas == nullptr) return;
  // The shown flags stay as they are: the figures are drawn again over a repainted background, not
  // toggled. kRepainting lets a drawing method recognise this case.
  Flags |= kRepainting;
  if ((Flags & kMarkerShown) != 0) DrawFigure(&TKrzyz::DrawMarker);
  if ((Flags & kCursorShown) != 0) DrawFigure(&TKrzyz::DrawCursor);
  if (Nested) Nested->RedrawFigures();
  Flags &= static_cast<std::uint8_t>(~kRepainting);
}

// Life.

void TKrzyz::Activate(platform::TControl* AView, TXORCanvas* ACanvas, const TRealPoint& Point) {
  // Activated again (the view starting with its tool in place): detached
  // first, so that every Attach has its Detach.
  if (activated_) Deactivate();
  View = AView;
  Canvas = ACanvas;
  Dims = ACanvas != nullptr ? ACanvas->Dims() : nullptr;
  activated_ = true;
  // With the base GetStatusText this sends two blanks, which clears the previous tool's
  // coordinates.
  ShowStatus(NoPoint());
  Attach();
  SetViewCursor();
  if (Nested) {
    Nested->Activate(AView, ACanvas, Point);
  } else {
    HideAll();
    HandleMove(Point);
  }
  UpdateButton(true);
}

void TKrzyz::Deactivate() {
  // Only a tool that was activated: a copy shares its source's view without
  // having shown anything on it.
  if (!activated_) return;
  UpdateButton(false);
  // Erasing needs Canvas and Detach may need View, so both pointers are cleared last.
  HideAll();
  if (Nested) Nested->Deactivate();
  Detach();
  View = nullptr;
  Canvas = nullptr;
  Dims = nullptr;
  activated_ = false;
}

bool TKrzyz::Finish() {
  if (Nested && Nested->Finish()) Nested.reset();
  // Set before any callback runs, so a Finish called again from OnFinish does nothing and returns
  // false.
  if ((Flags & kFinished) != 0) return false;
  Flags |= kFinished;
  bool ok = true;
  Guard([&] {
    // The result is read while the tool is still attached; OnFinish runs after the tool has left
    // the view and may install another. A negative result makes Finish return false; if a step
    // raises, ok keeps its initial true.
    const std::int32_t result = GetResult();
    Deactivate();
    if (OnFinish) OnFinish(this, result);
    ok = result >= 0;
  });
  return ok;
}

void TKrzyz::StartNested(std::unique_ptr<TKrzyz> Tool) {
  if (Nested) {
    Nested->Finish();
    Nested.reset();
  } else {
    HideMarker();
  }
  Nested = std::move(Tool);
  // A null Tool just ends the current nested one.
  if (!Nested) return;
  Nested->Parent = this;
  // Without a view the nested tool waits, and Activate of this tool activates it later.
  if (View != nullptr) Nested->Activate(View, Canvas, PointerPos());
}

void TKrzyz::StartNestedInner(std::unique_ptr<TKrzyz> Tool) {
  Innermost()->StartNested(std::move(Tool));
}

// Repeated calls replace the tool started here instead of stacking. With A holding B, the first
// call puts X under B and marks B; the second goes from A to B, stops at the mark and replaces X
// with Y.
void TKrzyz::StartNestedOnce(std::unique_ptr<TKrzyz> Tool) {
  TKrzyz* level = this;
  while (level->Nested && (level->Flags & kNestedHere) == 0) level = level->Nested.get();
  level->StartNested(std::move(Tool));
  level->Flags |= kNestedHere;
}

void TKrzyz::EndNested() {
  if (!Nested) return;
  TRealPoint p = NoPoint();
  // The point must be fetched before the nested tool is freed.
  Nested->GetPoint(p);
  // Its figures go before it does: a freed tool draws nothing.
  for (TKrzyz* tool = Nested.get(); tool != nullptr; tool = tool->Nested.get()) tool->HideAll();
  Nested.reset();
  SetViewCursor();
  HideAll();
  // Detaching and attaching again lets the outer tool redo its setup on the view, for instance
  // show its own hint in place of the nested tool's.
  Detach();
  Attach();
  Flags &= static_cast<std::uint8_t>(~kNestedHere);
  HandleMove(p);
}

// Figures.

void TKrzyz::ShowAll() {
  if (Canvas != nullptr && (Flags & kMarkerShown) == 0) {
    DrawFigure(&TKrzyz::DrawMarker);
    Flags |= kMarkerShown;
  }
  if (Canvas != nullptr && (Flags & kCursorShown) == 0) {
    DrawFigure(&TKrzyz::DrawCursor);
    Flags |= kCursorShown;
  }
}

void TKrzyz::HideAll() {
  if ((Flags & kCursorShown) != 0) {
    if (Canvas != nullptr) DrawFigure(&TKrzyz::DrawCursor);
    Flags &= static_cast<std::uint8_t>(~kCursorShown);
  }
  if ((Flags & kMarkerShown) != 0) {
    if (Canvas != nullptr) DrawFigure(&TKrzyz::DrawMarker);
    Flags &= static_cast<std::uint8_t>(~kMarkerShown);
  }
}

// The canvas inverts a pixel that several lines of one batch share only
// once, so a figure must go out in batches of its own: drawn together with
// the other figure when shown and alone when hidden, a shared pixel would
// stay behind.
void TKrzyz::DrawFigure(void (TKrzyz::*Draw)()) {
  Canvas->FlushLines();
  (this->*Draw)();
  Canvas->FlushLines();
}

void TKrzyz::ShowCursor() {
  // A second draw would erase the cursor, so a repeated call has to do nothing.
  if (Canvas == nullptr || (Flags & kCursorShown) != 0) return;
  DrawFigure(&TKrzyz::DrawCursor);
  Flags |= kCursorShown;
}

void TKrzyz::HideCursor() {
  // The flag is cleared even without a canvas, so a later ShowCursor starts from a true state.
  if ((Flags & kCursorShown) == 0) return;
  Flags &= static_cast<std::uint8_t>(~kCursorShown);
  if (Canvas == nullptr) return;
  DrawFigure(&TKrzyz::DrawCursor);
}

void TKrzyz::ShowMarker() {
  if (Canvas == nullptr || (Flags & kMarkerShown) != 0) return;
  DrawFigure(&TKrzyz::DrawMarker);
  Flags |= kMarkerShown;
}

void TKrzyz::HideMarker() {
  if ((Flags & kMarkerShown) == 0) return;
  Flags &= static_cast<std::uint8_t>(~kMarkerShown);
  if (Canvas == nullptr) return;
  DrawFigure(&TKrzyz::DrawMarker);
}

void TKrzyz::ShowMarkerInner() {
  TKrzyz* tool = this;
  for (;;) {
    // One busy tool anywhere on the way down leaves the markers untouched.
    if (tool->IsBusy()) return;
    if (!tool->Nested) break;
    tool = tool->Nested.get();
  }
  tool->ShowMarker();
}

void TKrzyz::HideMarkerInner() {
  TKrzyz* tool = this;
  for (;;) {
    if (tool->IsBusy()) return;
    if (!tool->Nested) break;
    tool = tool->Nested.get();
  }
  tool->HideMarker();
}

// The settings are read at each draw, so they must be the same when a figure is shown and when it
// is erased. With CelownikW and CelownikH both 5, the mark gets 7 and 7, while DrawFrame gets 5
// and 5.
void TKrzyz::DrawCross(const TRealPoint& Point) {
  if (Canvas == nullptr) return;
  const TKrzyzConf& conf = KrzyzConf();
  if (conf.RysujKrzyz)
    Canvas->CrossHair(Point);
  else
    Canvas->CrossMark(conf.CelownikW + 2, conf.CelownikH + 2, Point);
}

void TKrzyz::DrawFrame(const TRealPoint& Point) {
  if (Canvas == nullptr) return;
  const TKrzyzConf& conf = KrzyzConf();
  Canvas->RectMark(conf.CelownikW, conf.CelownikH, Point);
}

void TKrzyz::SetButton(platform::TComponent* AButton) {
  TKrzyz* tool = Innermost();
  tool->Button = AButton;
  SetButtonDown(AButton, tool->View != nullptr);
}

void TKrzyz::UpdateButton(bool Down) {
  SetButtonDown(Button, Down);
  if (Nested) Nested->UpdateButton(Down);
}

// Status and hint.

void TKrzyz::ShowStatus(const TRealPoint& Point) {
  const TKrzyzStatusProc& proc = KrzyzStatusProc();
  if (!proc) return;
  std::string text(1, ' ');
  text.append(GetStatusText(Point)).push_back(' ');
  proc(text);
}

void TKrzyz::UpdateViewHint() {
  std::string hint = GetHint();
  // An empty hint leaves the view's current one in place.
  if (View != nullptr && !hint.empty()) View->SetHint(std::move(hint));
}

bool TKrzyz::Fire(bool Report, const TRealPoint& Point) {
  ShowStatus(Point);
  UpdateViewHint();
  // Without OnPoint a completed click is returned as it is, and kAccepted does not change.
  if (!Report || !OnPoint) return Report;
  Flags |= kInCallback;
  bool r = false;
  // An error or abort in the callback counts as acceptance. The tool's members are used after the
  // call, so OnPoint must not free the tool.
  if (Guard([&] { r = OnPoint(this); })) r = true;
  if (r)
    Flags |= kAccepted;
  else
    Flags &= static_cast<std::uint8_t>(~kAccepted);
  // After a refusal the tool goes on, so its figures come back if the callback hid them; a nested
  // tool started meanwhile needs the marker to stay hidden.
  if (!r && !Nested) ShowAll();
  Flags &= static_cast<std::uint8_t>(~kInCallback);
  return r;
}

void TKrzyz::SetStatus(std::uint32_t Value) {
  for (TKrzyz* tool = this; tool != nullptr; tool = tool->Nested.get()) tool->Status = Value;
}

TKrzyz* TKrzyz::Innermost() {
  TKrzyz* tool = this;
  while (tool->Nested) tool = tool->Nested.get();
  return tool;
}

TRealPoint TKrzyz::PointerPos() const {
  TRealPoint p;
  if (auto* view = dynamic_cast<TTvViewImp*>(View)) {
    view->GetPointerPos(p);
    return p;
  }
  // With no view or dimensions the default point is returned.
  if (View == nullptr || Dims == nullptr) return p;
  const platform::TGdiPoint screen = platform::CursorPos();
  const platform::TGdiPoint client = platform::ScreenToClient(*View, screen.X, screen.Y);
  return Dims->DeviceToWorldPt(TPoint{client.X, client.Y});
}

bool TKrzyz::Guard(const std::function<void()>& Fn, bool* Aborted) {
  if (Aborted != nullptr) *Aborted = false;
  try {
    Fn();
    return false;
  } catch (const EAbort&) {
    // An abort is silent and leaves the figures alone; other errors hide them before the message
    // appears.
    if (Aborted != nullptr) *Aborted = true;
    return true;
  } catch (...) {
    const std::string text = CurrentKrzyzErrorText();
    HideAll();
    ShowKrzyzError(text);
    return true;
  }
}
