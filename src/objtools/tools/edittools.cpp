/*
 * Moves or reshapes an existing line, arc, circle or point object by dragging one of its handles.
 * While hovering, CheckTemplate tests what lies under the pointer and sets the cursor; for lines,
 * arcs and circles it also stores Handle, which later selects the branch of UpdateTemplate. The
 * picking click in EditAddPoint calls BeginModify, then GetHandlePoint, puts a clone into
 * template_ and runs UpdateTemplate on it. Until the completing click Backup holds the object in
 * the sublayer, so a step can start from the original geometry while only the clone changes.
 */
#include "objtools/tools/edittools.h"

#include <cmath>
#include <utility>

#include "drawing/drawparams.h"
#include "layers/tree/sublayer.h"
#include "objects/activepoints.h"
#include "objects/kinds/circle.h"
#include "objects/kinds/linear.h"
#include "objects/kinds/point.h"
#include "objects/kinds/styledlines.h"
#include "view/snap/baseline.h"
#include "view/tools/krzyzconf.h"

namespace {

// Cursors of the handles (the program's own cursors).
constexpr std::int16_t kCursorMove = 1;
constexpr std::int16_t kCursorNone = 3;
constexpr std::int16_t kCursorShape = 4;

TPointRec WithZ(const TRealPoint& P, float Z) { return TPointRec{P.X, P.Y, Z}; }

}  // namespace

// --- TEditLiniowyObj ---------------------------------------------------------

TEditLiniowyObj::TEditLiniowyObj(std::uint32_t Status, TKrzyzPointEvent OnPoint)
    : TEditGraphObjKrzyz(Status, std::move(OnPoint)) {
  // Both values lie below 2, the stage EditAddPoint gives a drag: the tool starts hovering, and
  // hovers again when EditDetach cuts a drag short.
  Stage = 0;
  RestartStage = 1;
}

bool TEditLiniowyObj::Click(const TRealPoint& Point) { return EditClick(Point); }

std::int32_t TEditLiniowyObj::RightClick(TRealPoint& Point, const TPoint& ScreenPoint) {
  return EditRightClick(Point, ScreenPoint);
}

std::int32_t TEditLiniowyObj::KeyDown(std::int32_t Key) { return EditKeyDown(Key); }

// Handles win over the body: only when none is hit does a pointer within half a handle of the
// object count as handle 1, so the object can be grabbed between its handles too. 0 means nothing
// was hit.
std::int32_t TEditLiniowyObj::HitHandle(const TRealPoint& P) const {
  if (template_ == nullptr || !Handles) return 0;
  std::int32_t h = template_->HitActivePoint(P, *Handles, Params.get());
  if (h == 0) {
    TRealPoint s;
    Handles->HalfHandleSize(s);
    if (template_->IsNear(P, s, Params.get())) h = 1;
  }
  return h;
}

bool TEditLiniowyObj::CheckTemplate() {
  // Handle stays as picked for the whole drag; testing again here could switch it as the pointer
  // passes another handle.
  if (Dragging()) {
    Cursor = -1;
    return true;
  }
  Handle = HitHandle(XY(CurrentEntry()));
  Cursor = CursorOf(Handle);
  // On false EditAddPoint starts no drag.
  return Handle != 0;
}

std::int16_t TEditLiniowyObj::CursorOf(std::int32_t AHandle) const {
  switch (AHandle) {
    case 1: return kCursorMove;
    case 2:
    case 3: return kCursorShape;
    default: return kCursorNone;
  }
}

std::string TEditLiniowyObj::HandleName(std::int32_t AHandle) const {
  switch (AHandle) {
    case 1: return "Położenie";
    case 2:
    case 3: return "Punkt końcowy";
    default: return {};
  }
}

std::string TEditLiniowyObj::GetHint() {
  const std::string name = HandleName(Handle);
  std::string text = HintPrefix();
  if (!name.empty()) text += ", " + name;
  if (Dragging()) text += ". " + GetLatchModeName();
  return text;
}

std::string TEditLiniowyObj::GetStatusText(const TRealPoint& Point) {
  std::string text = TEditGraphObjKrzyz::GetStatusText(Point);
  if (!Dragging() || template_ == nullptr) return text;
  // While dragging template_ is the clone, so the length shown follows the pointer.
  return KrzyzConf().FormatCoord(template_->GetLength()) + "  " + text;
}

void TEditLiniowyObj::GetHandlePoint(TRealPoint& P) {
  if (Handle == 1 && template_ != nullptr) {
    // q starts as the pointer's own position and is then projected onto the object. EditAddPoint
    // writes the result back into the current entry; with LastPoint equal to it, the first
    // DragWhole shifts by zero and the object does not jump.
    TPointRec q = CurrentEntry();
    template_->ProjectPoint(XY(CurrentEntry()), Params.get(), q);
    P = XY(q);
    LastPoint = P;
    return;
  }
  TEditGraphObjKrzyz::GetHandlePoint(P);
}

// Moves by the step since the last call, not from the start of the drag. With LastPoint (10, 5)
// and the entry at (12, 9) the shift is (2, 4) and LastPoint becomes (12, 9); a second call at the
// same entry, as on the completing click, shifts by nothing.
void TEditLiniowyObj::DragWhole() {
  const TRealPoint p = XY(CurrentEntry());
  template_->Move(TRealPoint{p.X - LastPoint.X, p.Y - LastPoint.Y});
  LastPoint = p;
}

void TEditLiniowyObj::UpdateTemplate() {
  // Only the working copy changes: while hovering the template is the
  // object in the sublayer.
  if (!Dragging()) return;
  auto* line = dynamic_cast<TNELinia*>(template_);
  switch (Handle) {
    case 1:
      DragWhole();
      break;
    case 2:
      if (line != nullptr) line->SetPoint1(CurrentPoint());
      break;
    case 3:
      if (line != nullptr) line->SetPoint2(CurrentPoint());
      break;
    default:
      break;
  }
}

// --- TEditLine ---------------------------------------------------------------

void TEditLine::BeginModify() {
  // Unlike the base, this fills three entries and makes entry 2 current. The pick is copied first,
  // because setting PointIndex changes which entry CurrentEntry gives.
  Entries[2] = CurrentEntry();
  if (template_ != nullptr) {
    TPointRec nearest = Entries[2];
    template_->NearestPoint(XY(Entries[2]), nearest);
    Entries[0] = nearest;
    // The end that stays: the other one than the end nearest the pick.
    TPointRec fixed = template_->EndPointIndex(XY(nearest)) == 1 ? template_->GetEndPoint3()
                                                                  : template_->GetStartPoint3();
    fixed.Z = 0.0f;
    Entries[1] = fixed;
  }
  PointIndex = 2;
}

std::unique_ptr<TLatchDialog> TEditLine::CreateDialog() {
  return MakeLineWindow(TLineWindow::Modify, (Options & kDialog3d) != 0);
}

bool TEditLine::DoExtraResult(std::int32_t ModalResult) {
  if (ModalResult != kExtraToBaseLine) return TEditLiniowyObj::DoExtraResult(ModalResult);
  const TBaseLine* base = BaseLine();
  // The equation comes from Backup, not from the clone, which the drag may already have turned:
  // the point lands where the base line crosses the line as it is stored.
  const auto* line = dynamic_cast<const TNELinia*>(Backup);
  if (base == nullptr || line == nullptr || !Dragging()) return false;
  const TLineABC abc = line->GetLineEquation();
  TRealPoint p;
  base->IntersectLine(TBaseLine::TLineEquation{abc.A, abc.B, abc.C}, p);
  // Parallel lines give (0, 0): nothing to land on.
  if (SameRealPoint(p, TRealPoint{0.0, 0.0})) return false;
  // The crossing has only X and Y, so Z is kept from the current entry. The point is then added
  // like a completing click, and Fire reports whether it was accepted.
  const bool added = AddPoint(TLatchEntry{p.X, p.Y, CurrentEntry().Z});
  NextPoint();
  Fire(added, p);
  return false;
}

TSpecStyle* TEditLine::TemplateStyle() {
  auto* obj = dynamic_cast<TLiniowyObj*>(template_);
  return obj != nullptr ? obj->GetSpecParams() : nullptr;
}

void TEditLine::ChangeStyle(const std::function<void(TSpecStyle&)>& Fn) {
  TSpecStyle* style = TemplateStyle();
  if (style == nullptr) return;
  // The figure is drawn in XOR, so it has to be erased with the style it was drawn in; changing
  // the style first would leave traces on the screen.
  HideCursor();
  Fn(*style);
  ShowCursor();
}

const TLine* TEditLine::SublayerLineDef() { return SublayerLineDefOf(Sublayer); }

bool TEditLine::SublayerThick() { return SublayerDrawsThick(Sublayer); }

// --- TEditLuk ----------------------------------------------------------------

std::int16_t TEditLuk::CursorOf(std::int32_t AHandle) const {
  if (AHandle == 1) return kCursorMove;
  if (AHandle >= 2 && AHandle <= 4) return kCursorShape;
  return kCursorNone;
}

void TEditLuk::UpdateTemplate() {
  if (!Dragging()) return;
  auto* arc = dynamic_cast<TNELuk*>(template_);
  const auto* old = dynamic_cast<const TNELuk*>(Backup);
  // Too few handles stop the whole step, moving included, since the middle is read from Points[1]
  // below.
  if (arc == nullptr || old == nullptr || !Handles || Handles->Count < 3) return;
  // The ends and the middle of the arc in the sublayer.
  const TPointRec a = old->Point1();
  const TPointRec b = old->Point2();
  const TPointRec m = WithZ(Handles->Points[1], 0.0f);
  const TPointRec p = CurrentPoint();
  // SetFromThreePoints takes the two ends, then the point between them. With ends (0, 0) and (10,
  // 0), dragging handle 3 to (5, 2) gives the arc through these three points. Using the stored
  // ends keeps steps from adding up.
  switch (Handle) {
    case 1:
      DragWhole();
      break;
    case 2:
      arc->SetFromThreePoints(p, b, m);
      break;
    case 3:
      arc->SetFromThreePoints(a, b, p);
      break;
    case 4:
      arc->SetFromThreePoints(a, p, m);
      break;
    default:
      break;
  }
}

// --- TEditOkrag --------------------------------------------------------------

std::int16_t TEditOkrag::CursorOf(std::int32_t AHandle) const {
  if (AHandle == 1 || AHandle == 2) return kCursorMove;
  if (AHandle >= 3 && AHandle <= 5) return kCursorShape;
  return kCursorNone;
}

std::string TEditOkrag::HandleName(std::int32_t AHandle) const {
  switch (AHandle) {
    case 1:
    case 2: return "Położenie";
    case 3:
    case 4: return "Średnica";
    case 5: return "Promień";
    default: return {};
  }
}

void TEditOkrag::UpdateTemplate() {
  if (!Dragging()) return;
  auto* circle = dynamic_cast<TNEOkrag*>(template_);
  if (circle == nullptr) return;
  const TPointRec p = CurrentPoint();
  // The opposite end of the diameter as the handles show it.
  const auto diameterFrom = [&](int FixedSnap) {
    if (!Handles || Handles->Count <= FixedSnap) return;
    const TRealPoint fixed = Handles->Points[static_cast<std::size_t>(FixedSnap)];
    // The circle is laid on the diameter from the fixed end to the pointer: fixed (0, 0) and
    // pointer (6, 8) give centre (3, 4) and radius 5.
    circle->Centre = TPointRec{(p.X + fixed.X) / 2.0, (p.Y + fixed.Y) / 2.0, p.Z};
    circle->Radius = std::hypot(p.X - circle->Centre.X, p.Y - circle->Centre.Y);
  };
  switch (Handle) {
    case 1:
      DragWhole();
      // Move shifts X and Y only, so the height is set separately.
      circle->Centre.Z = p.Z;
      break;
    case 2:
      circle->Centre = p;
      break;
    case 3:
      // Handle n lies at Points[n - 2]; handle 3 therefore keeps Points[2], the place of handle 4,
      // and handle 4 keeps Points[1].
      diameterFrom(2);
      break;
    case 4:
      diameterFrom(1);
      break;
    case 5:
      circle->Radius = std::hypot(p.X - circle->Centre.X, p.Y - circle->Centre.Y);
      break;
    default:
      break;
  }
}

bool TEditOkrag::CompleteObject() {
  const auto* circle = dynamic_cast<const TNEOkrag*>(template_);
  if (circle == nullptr) return true;
  // A diameter end dragged onto the other, or the radius onto the centre:
  // no circle is left to store.
  const TRealPoint c = XY(circle->Centre);
  // A radius too small for SameRealPoint to tell the rim from the centre is refused as well. On
  // false EditAddPoint signals an error and the drag goes on.
  return circle->Radius > 0.0 && !SameRealPoint(c, TRealPoint{c.X + circle->Radius, c.Y});
}

// --- TEditPunkt --------------------------------------------------------------

TEditPunkt::TEditPunkt(std::uint32_t Status, TKrzyzPointEvent OnPoint)
    : TEditGraphObjKrzyz(Status, std::move(OnPoint)) {
  Stage = 0;
  RestartStage = 1;
}

bool TEditPunkt::Click(const TRealPoint& Point) { return EditClick(Point); }

std::int32_t TEditPunkt::RightClick(TRealPoint& Point, const TPoint& ScreenPoint) {
  return EditRightClick(Point, ScreenPoint);
}

std::int32_t TEditPunkt::KeyDown(std::int32_t Key) { return EditKeyDown(Key); }

bool TEditPunkt::CheckTemplate() {
  if (Stage >= 2 && Backup != nullptr) {
    Cursor = -1;
    return true;
  }
  // Only the handle itself counts here, without the fallback to the body that HitHandle has.
  const bool hit = template_ != nullptr && Handles &&
                   template_->HitActivePoint(XY(CurrentEntry()), *Handles, Params.get()) != 0;
  Cursor = hit ? kCursorMove : kCursorNone;
  return hit;
}

void TEditPunkt::UpdateTemplate() {
  if (Stage < 2 || Backup == nullptr) return;
  // The position is set outright, Z included, so no last point has to be kept between steps.
  if (auto* point = dynamic_cast<TPunkt*>(template_); point != nullptr) point->Position = CurrentEntry();
}

void TEditPunkt::GetHandlePoint(TRealPoint& P) {
  if (const auto* point = dynamic_cast<const TPunkt*>(template_); point != nullptr) {
    // The drag starts from the object's own position, not from the click: a point at (100, 200)
    // picked at (101, 199) puts the entry and the pointer at (100, 200), so picking alone does not
    // shift it.
    P = XY(point->Position);
    return;
  }
  TEditGraphObjKrzyz::GetHandlePoint(P);
}
