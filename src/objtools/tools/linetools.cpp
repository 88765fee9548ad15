/*
 * Drives the tools that draw new lines, line chains, circles and three-point arcs. Entered points
 * sit in Entries, with the cursor as the current entry. UpdateTemplate reshapes the template
 * object from them, and Fire reports each point. The single-line tool can nest an arc tool that
 * takes over its state and later hands the finished arc back as the line tool's template. The
 * chain tool also counts points, remembers the first one so the chain can be closed, and hooks
 * undo and redo to keep its entries in step. Points made in code follow the order AddPoint,
 * NextPoint, Fire.
 */
#include "objtools/tools/linetools.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <utility>

#include "drawing/pen.h"
#include "layers/tree/layernode.h"
#include "layers/tree/sublayer.h"
#include "layers/tree/undo.h"
#include "objects/kinds/layerline.h"
#include "objects/libraries/styledcanvas.h"
#include "objects/kinds/styledlines.h"
#include "platform/gui/controls/controls.h"
#include "view/snap/baseline.h"
#include "view/tools/krzyzconf.h"
#include "view/markers/search.h"
#include "view/core/tvview.h"

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
// The chord arc of a three-point arc before its middle point is given.
constexpr double kChordArcRadius = 10000.0;
// The sublayer types a point search for the loop's neighbour looks in (the
// vertex snapping's).
constexpr std::uint32_t kVertexMask = 0xD342;

// Both texts end with a blank because CheckCloseDistances appends the formatted gap.
const char* const kCloseSumMessage = "C1 + C2 ma być większe od ";
const char* const kCloseDifferenceMessage = "|C1 - C2| ma być mniejsze od ";

// Measured in the plane; heights do not count.
double Distance(const TLatchEntry& A, const TLatchEntry& B) { return std::hypot(B.X - A.X, B.Y - A.Y); }

// UpdateTemplate with any error ignored: the template keeps its shape.
void UpdateIgnoringErrors(TNewGraphObjKrzyz& Tool) {
  try {
    Tool.UpdateTemplate();
  } catch (...) {
  }
}

// What the parameter windows of every line tool share.
TSpecStyle* StyleOf(TNewGraphObjKrzyz& Tool) {
  // Null when there is no template or it is not a linear object, so callers must test the result.
  auto* linear = dynamic_cast<TLiniowyObj*>(Tool.Template());
  return linear != nullptr ? linear->GetSpecParams() : nullptr;
}

// The cursor is taken off before Fn changes the style and put back afterwards, so it is not erased
// in a different look from the one it was drawn in. It also comes back when Fn throws, and the
// exception goes on to the caller.
void ChangeStyleOf(TNewGraphObjKrzyz& Tool, const std::function<void(TSpecStyle&)>& Fn) {
  TSpecStyle* style = StyleOf(Tool);
  if (style == nullptr || !Fn) return;
  Tool.HideCursor();
  try {
    Fn(*style);
  } catch (...) {
    Tool.ShowCursor();
    throw;
  }
  Tool.ShowCursor();
}


// The object an undone or redone operation of one sublayer changed.
TEGraphObj* ObjectOf(TUndoOperationImp& Op) {
  // The new object wins when the operation has one; otherwise the old one is taken, as for an
  // operation that only removed something. Null means the operation is of another kind or carries
  // no object.
  auto* item = dynamic_cast<TUndoOperationItem*>(&Op);
  if (item == nullptr) return nullptr;
  return item->NewObject() != nullptr ? item->NewObject() : item->OldObject();
}

// Sets a tool's fixed length to 0 while it lives: the closing segments of a
// loop run to exactly the points they are given.
class TFreeLength {
public:
  // Writes the field directly, without the redraw of SetFixedLength. The destructor restores the
  // value on every way out, so the tool that owns the field must outlive this guard.
  explicit TFreeLength(double& Length) : length_(Length), saved_(Length) { length_ = 0.0; }
  ~TFreeLength() { length_ = saved_; }
  TFreeLength(const TFreeLength&) = delete;
  TFreeLength& operator=(const TFreeLength&) = delete;

private:
  double& length_;
  double saved_;
};

// The corner of the closing at C1 from F and C2 from the last point: the
// distance A along F -> last and the square of the offset H2 across it.
// False when the two distances cannot meet (also for a last point on F and
// for values that are not numbers).
bool CornerMeasures(double L, double C1, double C2, double& A, double& H2) {
  // The negated comparisons also turn away values that are not numbers.
  if (!(L > 0.0) || !std::isfinite(L)) return false;
  // Together the two tests also rule out a negative C1 or C2.
  if (!(C1 + C2 >= L) || !(std::fabs(C1 - C2) <= L)) return false;
  // For L = 10, C1 = 6 and C2 = 8, A = (36 - 64 + 100) / 20 = 3.6 and H2 = 36 - 12.96 = 23.04, so
  // the corner lies 4.8 off the line.
  A = (C1 * C1 - C2 * C2 + L * L) / (2.0 * L);
  // Distances that just meet give the point on the line.
  H2 = std::fmax(0.0, C1 * C1 - A * A);
  return std::isfinite(A) && std::isfinite(H2);
}

}  // namespace

// --- TEditNewLinia -------------------------------------------------------------

TEditNewLinia::TEditNewLinia(std::uint32_t Status, TEGraphObj* Template, TWarstwaOgolna* Sublayer,
                             TKrzyzPointEvent OnPoint)
    : TEditGraphObjKrzyz(Status, Template, Sublayer, std::move(OnPoint)) {
  // Two points complete a line, and the next one then starts afresh at stage 1 with a new start
  // point.
  CompleteCount = 2;
  RestartStage = 1;
}

std::string TEditNewLinia::GetStatusText(const TRealPoint& Point) {
  std::string text = TEditGraphObjKrzyz::GetStatusText(Point);
  // NoPoint is recognised by its address, not by its coordinates, so the caller must pass that
  // very object to get the plain text.
  if (&Point == &NoPoint()) return text;
  if (Stage >= 2 && PointIndex >= 1)
    text = KrzyzConf().FormatCoord(Distance(Entries[PointIndex - 1], CurrentEntry())) + "  " + text;
  return text;
}

// With a fixed length the click gives only the direction. Once the base returns true, the current
// entry is replaced by the template's real end, so whatever continues from this entry starts where
// the line stops.
bool TEditNewLinia::AddPoint(const TLatchEntry& Entry) {
  const bool done = TEditGraphObjKrzyz::AddPoint(Entry);
  if (done && fixedLength_ != 0.0 && Template() != nullptr) CurrentEntry() = Template()->GetEndPoint3();
  return done;
}

void TEditNewLinia::UpdateTemplate() {
  auto* line = dynamic_cast<TLinia*>(Template());
  if (line == nullptr) return;
  if (Stage < 2 || PointIndex < 1) {
    // No start yet: the start follows the cursor.
    line->SetPoint1(CurrentEntry());
    line->SetPoint2(CurrentEntry());
    return;
  }
  // A copy of the cursor is lengthened or shortened, not the entry itself. With p1 at (0, 0), the
  // cursor at (3, 4) and a fixed length of 10, l0 is 5 and the end becomes (6, 8). A cursor on the
  // start gives no direction, so the scaling is skipped, which also avoids dividing by zero.
  const TLatchEntry& p1 = Entries[PointIndex - 1];
  TLatchEntry p2 = CurrentEntry();
  const double l0 = Distance(p1, p2);
  if (fixedLength_ != 0.0 && l0 != 0.0) {
    p2.X = p1.X + (p2.X - p1.X) * fixedLength_ / l0;
    p2.Y = p1.Y + (p2.Y - p1.Y) * fixedLength_ / l0;
  }
  line->SetPoint1(p1);
  line->SetPoint2(p2);
}

TSpecStyle* TEditNewLinia::TemplateStyle() { return StyleOf(*this); }
void TEditNewLinia::ChangeStyle(const std::function<void(TSpecStyle&)>& Fn) { ChangeStyleOf(*this, Fn); }
const TLine* TEditNewLinia::SublayerLineDef() { return SublayerLineDefOf(Sublayer); }
bool TEditNewLinia::SublayerThick() { return SublayerDrawsThick(Sublayer); }

// A length of 0 means free. The cursor is hidden before the value changes because UpdateTemplate
// reshapes the template that is on show.
void TEditNewLinia::SetFixedLength(double L) {
  if (L == fixedLength_) return;
  HideCursor();
  fixedLength_ = L;
  UpdateIgnoringErrors(*this);
  ShowCursor();
}

// --- TEditNewOkrag -------------------------------------------------------------

TEditNewOkrag::TEditNewOkrag(std::uint32_t Status, TEGraphObj* Template, TWarstwaOgolna* Sublayer,
                             TKrzyzPointEvent OnPoint)
    : TEditGraphObjKrzyz(Status, Template, Sublayer, std::move(OnPoint)) {
  CompleteCount = 2;
  RestartStage = 1;
}

std::string TEditNewOkrag::GetStatusText(const TRealPoint& Point) {
  std::string text = TEditGraphObjKrzyz::GetStatusText(Point);
  if (&Point == &NoPoint()) return text;
  // The radius is read from the template, so the text shows what the last UpdateTemplate produced.
  auto* circle = dynamic_cast<TNEOkrag*>(Template());
  if (Stage >= 2 && circle != nullptr) text = "r= " + KrzyzConf().FormatCoord(circle->Radius) + "  " + text;
  return text;
}

std::unique_ptr<TLatchDialog> TEditNewOkrag::CreateDialog() {
  return MakeLineWindow(TLineWindow::Circle, (Options & kDialog3d) != 0);
}

// Mode 0 takes a centre and a point on the circle, mode 1 the two ends of a diameter, mode 2 three
// points on the circle. At stage 2 the radius is measured from the centre just set, so the centre
// must be assigned first.
void TEditNewOkrag::UpdateTemplate() {
  auto* circle = dynamic_cast<TNEOkrag*>(Template());
  if (circle == nullptr) return;
  const TLatchEntry& cur = CurrentEntry();
  if (Stage < 2 || PointIndex < 1) {
    // A small circle follows the cursor.
    circle->Centre = cur;
    circle->Radius = 0.1;
    return;
  }
  const TLatchEntry& prev = Entries[PointIndex - 1];
  if (Stage == 2) {
    if (mode_ == 0) {
      circle->Centre = prev;
    } else {
      // The two points as a diameter (mode 2 previews it so).
      circle->Centre = TLatchEntry{(prev.X + cur.X) / 2.0, (prev.Y + cur.Y) / 2.0, cur.Z};
    }
    circle->Radius = Distance(circle->Centre, cur);
    return;
  }
  if (mode_ != 2 || Stage != 3 || PointIndex != 2) return;
  // Solves for the centre relative to the first point, from half vectors to the other two. Points
  // (0, 0), (4, 0) and (0, 4) give h = (2, 0), g = (0, 2) and det = 4, hence u = (2, 2): centre
  // (2, 2), radius about 2.83.
  const TLatchEntry& e0 = Entries[0];
  const double hx = (Entries[1].X - e0.X) / 2.0;
  const double hy = (Entries[1].Y - e0.Y) / 2.0;
  const double gx = (Entries[2].X - e0.X) / 2.0;
  const double gy = (Entries[2].Y - e0.Y) / 2.0;
  const double det = hx * gy - gx * hy;
  // Collinear points: the circle stays as the last update left it.
  if (det == 0.0) return;
  const double h2 = hx * hx + hy * hy;
  const double g2 = gx * gx + gy * gy;
  const double ux = (h2 * gy - g2 * hy) / det;
  const double uy = (g2 * hx - h2 * gx) / det;
  // Nearly collinear points can overflow here; the circle then keeps its last shape, as for
  // collinear ones.
  if (!std::isfinite(ux) || !std::isfinite(uy)) return;
  circle->Centre = TLatchEntry{e0.X + ux, e0.Y + uy, cur.Z};
  circle->Radius = std::hypot(ux, uy);
}

// Refuses a circle without extent, for instance after two clicks on the same spot. The comparison
// is also false for a radius that is not a number.
bool TEditNewOkrag::CompleteObject() {
  auto* circle = dynamic_cast<TNEOkrag*>(Template());
  return circle == nullptr || circle->Radius > 0.0;
}

// Values outside 0 to 2 are ignored. CompleteCount has to change together with the mode, since
// only mode 2 needs a third point.
void TEditNewOkrag::SetMode(int M) {
  if (M < 0 || M > 2 || M == mode_) return;
  HideCursor();
  mode_ = M;
  CompleteCount = M == 2 ? 3 : 2;
  UpdateIgnoringErrors(*this);
  ShowCursor();
}

TSpecStyle* TEditNewOkrag::TemplateStyle() { return StyleOf(*this); }
void TEditNewOkrag::ChangeStyle(const std::function<void(TSpecStyle&)>& Fn) { ChangeStyleOf(*this, Fn); }
const TLine* TEditNewOkrag::SublayerLineDef() { return SublayerLineDefOf(Sublayer); }
bool TEditNewOkrag::SublayerThick() { return SublayerDrawsThick(Sublayer); }

// --- TEditNewSpecialLinia ------------------------------------------------------

std::int32_t TEditNewSpecialLinia::KeyDown(std::int32_t Key) {
  // The base tool sees the key first; the arc starts only if the base left it unhandled. ClaimsKey
  // must list the same key.
  const std::int32_t r = TEditNewLinia::KeyDown(Key);
  if (r == kKeyNotHandled && Key == (platform::VK_F2 | kKeyAltGr)) {
    StartArcMode();
    return kKeyHandled;
  }
  return r;
}

bool TEditNewSpecialLinia::ClaimsKey(std::int32_t Key) const {
  return TEditNewLinia::ClaimsKey(Key) || Key == (platform::VK_F2 | kKeyAltGr);
}

std::string TEditNewSpecialLinia::GetHint() {
  if (!Hint().empty()) return TEditNewLinia::GetHint();
  const char* part = Stage >= 2 ? "Koniec linii (Esc cofa początek)." : "Początek linii (Esc kończy).";
  return std::string(part) + " " + GetLatchModeName();
}

std::unique_ptr<TLatchDialog> TEditNewSpecialLinia::CreateDialog() {
  return MakeLineWindow(TLineWindow::Single, (Options & kDialog3d) != 0);
}

bool TEditNewSpecialLinia::DoExtraResult(std::int32_t ModalResult) {
  if (ModalResult == kExtraArc) {
    StartArcMode();
    return false;
  }
  if (ModalResult == kExtraParallel) {
    // A is the distance to the left of the base line and B to the right; the left one is passed on
    // negated. A distance of 0 means no line on that side.
    const TLatchDialog* d = Dialog();
    const double left = d != nullptr ? d->A : 0.0;
    const double right = d != nullptr ? d->B : 0.0;
    HideAll();
    // A base line that cannot give a point is shown; the tool stays.
    Guard([&] {
      if (left != 0.0) AddParallelLine(-left);
      if (right != 0.0) AddParallelLine(right);
    });
    ShowAll();
    return false;
  }
  return TEditNewLinia::DoExtraResult(ModalResult);
}

// A line whose ends coincide in the plane is refused, even if their heights differ.
bool TEditNewSpecialLinia::CompleteObject() {
  const TEGraphObj* t = Template();
  if (t == nullptr) return true;
  return !SameRealPoint(XY(t->GetStartPoint3()), XY(t->GetEndPoint3()));
}

// The height typed in the window while it is open, otherwise that of the current entry.
float TEditNewSpecialLinia::WindowZ() const {
  return Dialog() != nullptr ? static_cast<float>(Dialog()->Z) : CurrentEntry().Z;
}

// Hands the drawing to a nested arc tool. Both callbacks capture this tool, so the arc must not
// outlive it. A completed arc comes back through ArcDone, one that ends without completing through
// ArcFinished.
void TEditNewSpecialLinia::StartArcMode() {
  auto arc = std::make_unique<TEditNewLuk3P>(Status, nullptr, Sublayer, [this](TKrzyz* Sender) {
    return ArcDone(static_cast<TEditNewLuk3P&>(*Sender));
  });
  TEditNewLuk3P& a = *arc;
  a.OnFinish = [this](TKrzyz* Sender, std::int32_t Result) {
    ArcFinished(static_cast<TEditNewLuk3P&>(*Sender), Result);
  };
  a.SetOption((Options & kDialog3d) != 0);

  // The arc inherits the points entered so far, so a start already given for the line becomes the
  // start of the arc.
  TLatchState state;
  SaveState(state);
  a.RestoreState(state);
  // No point entered yet: the arc's first click gives its start.
  if (a.PointIndex < 1) a.Stage = 1;

  // The blank arc takes over the line's style. OwnObject leaves it with the arc tool until
  // ReleaseTemplate takes it away.
  auto* blank = new TLukSpecjalny();
  if (const TSpecStyle* style = StyleOf(*this)) blank->Style.InitStyleCopy(*style);
  a.SetTemplate(blank);
  a.OwnObject(blank);

  HideCursor();
  StartNestedInner(std::move(arc));
  // Activated, the arc took the view's snap mode: it snaps as this tool did.
  a.Redraw(SnapMode);
}

bool TEditNewSpecialLinia::ArcDone(TEditNewLuk3P& Arc) {
  // Cleared first so that ArcFinished does not run as well for an arc that was completed.
  Arc.OnFinish = nullptr;
  // The arc has advanced over its end: entry 0 is the arc's end point.
  CurrentEntry() = Arc.Entries[0];
  // The qualified call moves this tool on past the arc's end as if it had entered that point
  // itself. The stage then restarts as after a finished line, and an earlier refusal is forgotten.
  TLatchKrzyz::NextPoint();
  Stage = RestartStage;
  Flags &= static_cast<std::uint8_t>(~kPointRefused);

  // The old line is remembered before PutTemplate replaces it and freed only afterwards. The arc
  // must be in place before Fire, which reports the current template as complete.
  TEGraphObj* line = Template();
  HideCursor();
  PutTemplate(Arc.ReleaseTemplate());
  FreeGraphObj(line);
  // The command stores the arc as it stores a line and gives a new line.
  Fire(true, XY(CurrentEntry()));
  return true;
}

void TEditNewSpecialLinia::ArcFinished(TEditNewLuk3P& Arc, std::int32_t Result) {
  // Nobody took the arc over, so the object released by the nested tool is freed here. ShowCursor
  // then undoes the hiding done in StartArcMode.
  FreeGraphObj(Arc.ReleaseTemplate());
  ShowCursor();
}

// Draws a line beside the base line by entering its two shifted ends as ordinary points. Without a
// base line nothing happens.
void TEditNewSpecialLinia::AddParallelLine(double Offset) {
  const TBaseLine* base = BaseLine();
  if (base == nullptr) return;
  const float z = WindowZ();
  TRealPoint q1;
  TRealPoint q2;
  base->OffsetAtEnd(true, Offset, q1);
  base->OffsetAtEnd(false, Offset, q2);
  const TLatchEntry start{q1.X, q1.Y, z};
  if (Stage == CompleteCount && PointIndex >= 1) {
    // The entered start gives way to the parallel line's.
    Entries[PointIndex - 1] = start;
  } else {
    const bool r = AddPoint(start);
    NextPoint();
    Fire(r, q1);
  }
  const bool r = AddPoint(TLatchEntry{q2.X, q2.Y, z});
  NextPoint();
  Fire(r, q2);
}

// --- TEditNewSpecialLiniaLoop --------------------------------------------------

TEditNewSpecialLiniaLoop::TEditNewSpecialLiniaLoop(std::uint32_t Status, TEGraphObj* Template,
                                                   TWarstwaOgolna* Sublayer, TKrzyzPointEvent OnPoint)
    : TEditNewSpecialLinia(Status, Template, Sublayer, std::move(OnPoint)) {
  // After each segment the tool stays at stage 2, so the end of one segment is the start of the
  // next.
  RestartStage = 2;
}

TEditNewSpecialLiniaLoop::~TEditNewSpecialLiniaLoop() { Unhook(); }

// The undo manager's callbacks capture this tool and must be gone before it is. Calling this again
// is harmless, because hooked_ is cleared.
void TEditNewSpecialLiniaLoop::Unhook() {
  if (hooked_ == nullptr) return;
  hooked_->OnUndo = nullptr;
  hooked_->OnRedo = nullptr;
  hooked_ = nullptr;
}

void TEditNewSpecialLiniaLoop::DrawCursor() {
  TEditNewSpecialLinia::DrawCursor();
  if (Points <= 0 || Canvas == nullptr) return;
  // A filled dot: the template's dotted pen would leave its short strokes
  // blank.
  Canvas->FlushLines();
  Canvas->Pen->SetStyle(0);
  Canvas->DotMark(4, XY(FirstPoint));
  Canvas->FlushLines();
  Canvas->RestoreCanvasState();
  Canvas->Pen->SetWidth(1);
}

std::string TEditNewSpecialLiniaLoop::GetStatusText(const TRealPoint& Point) {
  std::string text = TEditNewSpecialLinia::GetStatusText(Point);
  if (&Point == &NoPoint()) return text;
  // The clockwise angle at the last entered point, from the previous segment to the cursor, in the
  // configured units. A difference of -pi/2 becomes 3pi/2, shown as 270.00 when a full turn is
  // 360.
  if (PointIndex > 1) {
    const TLatchEntry& e0 = Entries[0];
    const TLatchEntry& e1 = Entries[1];
    const TLatchEntry& e2 = Entries[2];
    double angle = static_cast<double>(ClockwiseAngle(e2.X - e1.X, e2.Y - e1.Y) -
                                       ClockwiseAngle(e0.X - e1.X, e0.Y - e1.Y));
    if (angle > kTwoPi) angle -= kTwoPi;
    if (angle < 0.0) angle += kTwoPi;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", angle * KrzyzConf().FullAngle / kTwoPi);
    text = std::string(1, '<').append(buf).append("  ").append(text);
  }
  if (LastLength != 0.0) text = std::string(1, '(').append(KrzyzConf().FormatCoord(LastLength)).append(") ").append(text);
  return text;
}

void TEditNewSpecialLiniaLoop::Attach() {
  TEditNewSpecialLinia::Attach();
  if (MapView() == nullptr) return;
  // Any earlier hooks go first, so attaching again leaves none behind on another manager.
  Unhook();
  hooked_ = MapView()->GetUndoManager();
  hooked_->OnUndo = [this](TUndoOperationImp& Op) { LoopUndone(Op); };
  hooked_->OnRedo = [this](TUndoOperationImp& Op) { LoopRedone(Op); };
}

void TEditNewSpecialLiniaLoop::Detach() {
  Unhook();
  TEditNewSpecialLinia::Detach();
}

std::int32_t TEditNewSpecialLiniaLoop::KeyDown(std::int32_t Key) {
  const std::int32_t r = TEditNewSpecialLinia::KeyDown(Key);
  // F7 and Shift+F7 count as handled even when the loop cannot be closed yet; only a successful
  // closing ends the tool.
  if (r != kKeyNotHandled) return r;
  if (Key == platform::VK_F7) return CloseLoop() ? kKeyHandledEnd : kKeyHandled;
  if (Key == (platform::VK_F7 | kKeyShift)) return CloseSquare() ? kKeyHandledEnd : kKeyHandled;
  return r;
}

bool TEditNewSpecialLiniaLoop::ClaimsKey(std::int32_t Key) const {
  return TEditNewSpecialLinia::ClaimsKey(Key) || Key == platform::VK_F7 || Key == (platform::VK_F7 | kKeyShift);
}

std::string TEditNewSpecialLiniaLoop::GetHint() {
  if (!Hint().empty()) return TEditNewSpecialLinia::GetHint();
  const char* part =
      Stage >= 2 ? "Następny punkt (F7 zamyka, Esc kończy)." : "Początek ciągu linii (Esc kończy).";
  return std::string(part) + " " + GetLatchModeName();
}

// Keeps the loop's own record around the base's work: the first point, the first segment and the
// number of points. FirstObject can be null at one point after an undo, and the segment now being
// drawn then becomes the first.
bool TEditNewSpecialLiniaLoop::AddPoint(const TLatchEntry& Entry) {
  HideCursor();
  if (Points <= 0) {
    FirstPoint = Entry;
    FirstObject = Template();
    Points = 0;
  } else if (Points == 1 && FirstObject == nullptr) {
    FirstObject = Template();
  }
  ++Points;
  const bool done = TEditNewSpecialLinia::AddPoint(Entry);
  // A refused point is no point of the loop.
  if ((Flags & kPointRefused) != 0) --Points;
  // Read here because the following Fire hands the template over and a new line may take its
  // place.
  if (done && Template() != nullptr) LastLength = Template()->GetLength();
  ShowCursor();
  return done;
}

std::unique_ptr<TLatchDialog> TEditNewSpecialLiniaLoop::CreateDialog() {
  return MakeLineWindow(TLineWindow::Loop, (Options & kDialog3d) != 0);
}

bool TEditNewSpecialLiniaLoop::DoExtraResult(std::int32_t ModalResult) {
  switch (ModalResult) {
    case kExtraCloseLoop: return CloseLoop();
    case kExtraCloseSquare: return CloseSquare();
    case kExtraCloseDistances: return CloseByDistances();
    default: return TEditNewSpecialLinia::DoExtraResult(ModalResult);
  }
}

// Needs three points, since with two the closing segment would only retrace the first. The first
// point is entered again as a normal click would be, with any fixed length suspended.
bool TEditNewSpecialLiniaLoop::CloseLoop() {
  if (Points < 3) return false;
  TFreeLength free(fixedLength_);
  const TLatchEntry f = FirstPoint;
  const bool r = AddPoint(f);
  NextPoint();
  Fire(r, XY(f));
  return true;
}

bool TEditNewSpecialLiniaLoop::CloseSquare() {
  if (Points < 3 || FirstObject == nullptr || PointIndex < 1) return false;
  TFreeLength free(fixedLength_);
  const TLatchEntry f = FirstPoint;
  // d is at right angles to the first segment, and the corner is the foot of the last point on the
  // line through the first point along d. With a first segment from (0, 0) to (10, 0) and the last
  // point at (8, 6), the corner is (0, 6), which gives right angles both there and at the first
  // point.
  const TPointRec e = FirstObject->GetEndPoint3();
  const TRealPoint d{e.Y - f.Y, f.X - e.X};
  const TRealPoint q = PerpendicularFoot(XY(f), d, XY(Entries[PointIndex - 1]));
  // The corner gets the height new points get.
  const TLatchEntry corner{q.X, q.Y, CurrentEntry().Z};
  bool r = AddPoint(corner);
  NextPoint();
  Fire(r, q);
  r = AddPoint(f);
  NextPoint();
  Fire(r, XY(f));
  return true;
}

// Closes with two segments through a corner at distance A from the first point and B from the
// last. Everything taken from Entries is worked out before the first AddPoint, because last and e0
// are references into entries that then move on.
bool TEditNewSpecialLiniaLoop::CloseByDistances() {
  if (Points < 3 || PointIndex < 1 || Dialog() == nullptr) return false;
  const TLatchEntry f = FirstPoint;
  const TLatchEntry& last = Entries[PointIndex - 1];
  const double vx = last.X - f.X;
  const double vy = last.Y - f.Y;
  const double l = std::hypot(vx, vy);
  double a = 0.0;
  double h2 = 0.0;
  // A last point on the first one gives no direction: refused like
  // distances that cannot meet.
  if (!CornerMeasures(l, Dialog()->A, Dialog()->B, a, h2)) return false;
  const double ux = vx / l;
  const double uy = vy / l;
  double h = std::sqrt(h2);
  // Away from the point entered before the last one.
  const TLatchEntry& e0 = Entries[0];
  // A positive value means e0 lies on the left of the direction from first to last, so the corner
  // goes to the right. With first (0, 0), last (10, 0), distances 6 and 8 and e0 at (5, 5), h
  // becomes -4.8 and the corner (3.6, -4.8).
  if ((e0.Y - f.Y) * ux - (e0.X - f.X) * uy > 0.0) h = -h;
  const TLatchEntry corner{f.X + ux * a - uy * h, f.Y + uy * a + ux * h, WindowZ()};
  TFreeLength free(fixedLength_);
  bool r = AddPoint(corner);
  NextPoint();
  Fire(r, XY(corner));
  r = AddPoint(f);
  NextPoint();
  Fire(r, XY(f));
  return true;
}

// An empty result means the distances will do. The test is the one CloseByDistances uses, so both
// agree. For a gap of 10, distances 3 and 4 give the sum message, 15 and 2 the difference message.
std::string TEditNewSpecialLiniaLoop::CheckCloseDistances(double C1, double C2) {
  const double l = PointIndex >= 1 ? Distance(Entries[PointIndex - 1], FirstPoint) : 0.0;
  double a = 0.0;
  double h2 = 0.0;
  if (CornerMeasures(l, C1, C2, a, h2)) return {};
  const std::string gap = KrzyzConf().FormatCoord(l);
  // Either the distances do not reach across the gap (or there is no gap
  // at all), or one of them reaches past the other's end.
  if (l > 0.0 && C1 + C2 >= l) return kCloseDifferenceMessage + gap;
  return kCloseSumMessage + gap;
}

void TEditNewSpecialLiniaLoop::LoopUndone(TUndoOperationImp& Op) {
  if (PointIndex < 1) return;
  TEGraphObj* obj = ObjectOf(Op);
  if (obj == nullptr) return;
  // Only an object with an end on the last entered point belongs to the end of the loop; k = 0
  // leaves the tool untouched. Otherwise the loop steps back to the object's other end.
  const int k = obj->EndPointIndex(XY(Entries[PointIndex - 1]));
  if (k == 0) return;
  HideAll();
  LastLength = 0.0;
  // Copied before PointIndex and the entries change, as the cursor's slot depends on PointIndex.
  const TLatchEntry cursor = CurrentEntry();
  Entries[0] = k == 1 ? obj->GetEndPoint3() : obj->GetStartPoint3();

  TSearchHit hit;
  if (MapView() != nullptr) {
    TSearch& s = MapView()->Search();
    s.Reset();
    s.SearchKind = TSearch::kPointSubsetOmit;
    s.OmitObject = Template();
    s.TypeMask = kVertexMask;
    try {
      s.Run(XY(Entries[0]), GetCelownikSize(), hit);
    } catch (...) {
      // A cancelled search finds nothing.
      ClearSearchHit(hit);
    }
  }
  if (hit.Sublayer != nullptr && hit.Object != nullptr) {
    // The loop goes on from the segment before: the direction modes work
    // along it at once, and the cursor stays the cursor.
    PointIndex = 0;
    LatchOnObject(*hit.Object, Entries[0]);
    Entries[2] = cursor;
    PointIndex = 2;
  } else if (PointIndex >= 2) {
    // No neighbour was found, so just the one point is left and the cursor moves down to entry 1.
    // Snap mode 3 is given up here.
    PointIndex = 1;
    Entries[1] = Entries[2];
    if (SnapMode == 3) SnapMode = 0;
  }
  ClearSearchHit(hit);

  --Points;
  // The first segment is gone, and AddPoint will note the next one in its place.
  if (Points <= 1) FirstObject = nullptr;
  UpdateIgnoringErrors(*this);
  ShowAll();
}

void TEditNewSpecialLiniaLoop::LoopRedone(TUndoOperationImp& Op) {
  if (PointIndex < 1) return;
  TEGraphObj* obj = ObjectOf(Op);
  if (obj == nullptr) return;
  const int k = obj->EndPointIndex(XY(Entries[PointIndex - 1]));
  if (k == 0) return;
  HideAll();
  LastLength = 0.0;
  // The cursor is saved to entry 2 first, because with one entered point it sits in entry 1, which
  // is overwritten below.
  Entries[2] = CurrentEntry();
  const TPointRec start = obj->GetStartPoint3();
  const TPointRec end = obj->GetEndPoint3();
  // The object's end that matched the last point becomes entry 0 and its far end entry 1, so
  // drawing continues from the far end whichever way the object runs.
  Entries[1] = k == 1 ? end : start;
  Entries[0] = k == 1 ? start : end;
  PointIndex = 2;
  if (Points == 1) FirstObject = obj;
  ++Points;
  UpdateIgnoringErrors(*this);
  ShowAll();
}

// --- TEditNewLuk3P -------------------------------------------------------------

TEditNewLuk3P::TEditNewLuk3P(std::uint32_t Status, TEGraphObj* Template, TWarstwaOgolna* Sublayer,
                             TKrzyzPointEvent OnPoint)
    : TEditGraphObjKrzyz(Status, Template, Sublayer, std::move(OnPoint)) {
  // Begins at stage 2, with the start expected from the tool that launches it; StartArcMode sets
  // stage 1 when there is none.
  CompleteCount = 3;
  Stage = 2;
}

std::int32_t TEditNewLuk3P::Backspace() {
  // The inherited start is not dropped here; 0 reports that nothing was taken back.
  if (Stage <= 2) return 0;
  HideAll();
  DropLastPoint();
  --Stage;
  UpdateIgnoringErrors(*this);
  ShowAll();
  return 1;
}

std::unique_ptr<TLatchDialog> TEditNewLuk3P::CreateDialog() {
  return MakeLineWindow(TLineWindow::Arc, (Options & kDialog3d) != 0);
}

void TEditNewLuk3P::UpdateTemplate() {
  auto* arc = dynamic_cast<TNELuk*>(Template());
  if (arc == nullptr || Stage < 2 || PointIndex < 1) return;
  // With only the start known, a very large radius makes the arc look almost like its chord: over
  // a chord of 10 it bulges by about 0.00125.
  if (Stage == 2) {
    arc->SetPoint1(Entries[PointIndex - 1]);
    arc->SetPoint2(CurrentEntry());
    arc->Radius = kChordArcRadius;
    return;
  }
  arc->SetFromThreePoints(Entries[0], Entries[1], Entries[2]);
}

// Passes the arc to the caller, who must free it or place it in another tool. Ownership is given
// up before the template is cleared, so this tool does not free the object it returns.
TEGraphObj* TEditNewLuk3P::ReleaseTemplate() {
  TEGraphObj* t = Template();
  HideCursor();
  if (OwnedObject() == t) OwnObject(nullptr);
  PutTemplate(nullptr);
  return t;
}

TSpecStyle* TEditNewLuk3P::TemplateStyle() { return StyleOf(*this); }
void TEditNewLuk3P::ChangeStyle(const std::function<void(TSpecStyle&)>& Fn) { ChangeStyleOf(*this, Fn); }
const TLine* TEditNewLuk3P::SublayerLineDef() { return SublayerLineDefOf(Sublayer); }
bool TEditNewLuk3P::SublayerThick() { return SublayerDrawsThick(Sublayer); }
