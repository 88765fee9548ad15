/*
 * Draws and edits two kinds of area marker on a map view, a rectangle and a polygon, and ties them
 * to toolbar buttons. A marker object holds the button and the colour shared by the view markers
 * registered with it, and its button acts on the current one. A view marker keeps its own shape
 * and Shown state and gives the view a pointing tool whose callbacks fill them in. The polygon
 * tools change the marker's polygon in place through a raw pointer, so a tool has to end before
 * its polygon is replaced. GetClip turns the shape into a clip object that the view marker keeps
 * and updates.
 */
#include "view/markers/markers.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "controls/toolbars/toolbarbutton.h"
#include "drawing/pen.h"
#include "drawing/realcanvas.h"
#include "objects/kinds/linear.h"
#include "objects/libraries/styledcanvas.h"
#include "foundation/errors.h"
#include "foundation/geometry/planegeom.h"
#include "platform/files/inifile.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/colorgrid.h"
#include "platform/gui/controls/controls_menus.h"
#include "platform/gui/forms/dragframe.h"
#include "platform/paint/gdiimage.h"
#include "view/measure/closedarea.h"
#include "view/tools/krzyzconf.h"
#include "view/tools/pointtools.h"
#include "view/markers/rectmarkerdialog.h"
#include "view/core/tvview.h"

namespace {

// The margin in pixels around a repainted vertex and its neighbours.
constexpr TPoint kVertexMargin{4, 4};
// Half the side of a vertex handle in pixels.
constexpr std::int32_t kHandleHalf = 4;
// The widths of the white halo and of the coloured outline.
constexpr std::int32_t kHaloWidth = 4;
constexpr std::int32_t kOutlineWidth = 2;
constexpr std::uint32_t kHaloColor = 0xFFFFFF;
// The groups the marker buttons toggle in (each a group of its own).
int nextButtonGroup = 100;

// Strictly left of the directed line A-B.
bool LeftOf(const TRealPoint& A, const TRealPoint& B, const TRealPoint& Q) {
  // The sign of the cross product of A-B and A-Q decides. With A (0,0), B (2,0) and Q (1,1) it
  // compares 2 > 0, so Q is left. A point on the line gives equality and counts as not left.
  return (B.X - A.X) * (Q.Y - A.Y) > (B.Y - A.Y) * (Q.X - A.X);
}

// The segments P1-P2 and A-B cross: each separates the other's ends.
bool SegmentsCross(const TRealPoint& P1, const TRealPoint& P2, const TRealPoint& A, const TRealPoint& B) {
  // An end lying exactly on the other segment counts as not left, so a touch is a crossing only
  // when the rest lies to the left. Against (0,0)-(4,0), the segment (2,0)-(2,3) crosses and
  // (2,0)-(2,-3) does not.
  return LeftOf(P1, P2, A) != LeftOf(P1, P2, B) && LeftOf(A, B, P1) != LeftOf(A, B, P2);
}

// The edge from the second-last to the last vertex crosses an edge that
// shares no vertex with it. The edges meeting at its ends (the one before
// it and the closing edge) only touch it there, and are not counted.
bool LastEdgeCrosses(const TRealPolygon& Polygon) {
  const std::int32_t n = Polygon.Count();
  // With three vertices every edge shares a vertex with the last one. The return also keeps n - 2
  // from going negative. Four vertices leave one test, edge 2-3 against edge 0-1.
  if (n < 4) return false;
  const TRealPoint a = Polygon.GetPoint(n - 2);
  const TRealPoint b = Polygon.GetPoint(n - 1);
  // Edges 0 .. n - 4 run between vertices other than the last two.
  for (std::int32_t i = 0; i + 1 <= n - 3; ++i)
    if (SegmentsCross(a, b, Polygon.GetPoint(i), Polygon.GetPoint(i + 1))) return true;
  return false;
}

// Drops a vertex that repeats the one before it (the last compared with
// the first too): such an edge has no length and no direction.
void DropRepeatedVertices(TRealPolygon& Polygon) {
  // Runs from the end so that a deletion does not shift the vertices still to be compared. A, A,
  // B, A becomes A, B, A here, and the loop below then drops the last A because it repeats the
  // first.
  for (std::int32_t i = Polygon.Count() - 1; i > 0; --i)
    if (SameRealPoint(Polygon.GetPoint(i), Polygon.GetPoint(i - 1))) Polygon.Delete(i);
  while (Polygon.Count() > 1 && SameRealPoint(Polygon.GetPoint(Polygon.Count() - 1), Polygon.GetPoint(0)))
    Polygon.Delete(Polygon.Count() - 1);
}

void SetPen(TDefRealCanvas& Canvas, std::uint32_t Color, std::int32_t Width) {
  Canvas.Pen->SetStyle(platform::psSolid);
  Canvas.Pen->SetMode(platform::pmCopy);
  // Keeps the three colour bytes and clears the top one.
  Canvas.Pen->SetColor(Color & 0xFFFFFFu);
  Canvas.Pen->SetWidth(Width);
}

}  // namespace

void PrepareMarkerButton(TToolbarButton& Button) {
  // A button still without a group gets a number of its own, so pressing it releases no other
  // marker button. A group already set is kept. Together with AllowAllUp this makes the button a
  // plain on/off switch.
  if (Button.GroupIndex() == 0) Button.SetGroupIndex(nextButtonGroup++);
  Button.SetAllowAllUp(true);
}

// Draws a small filled corner at the lower right of the glyph, the sign that the button has a
// menu. The last two strokes fill the triangle outlined by the first ones.
void DrawMarkerMenuMark(platform::TCanvas& Canvas) {
  Canvas.SetPen(platform::TPen{platform::clBlack, platform::psSolid, 1, platform::pmCopy});
  Canvas.MoveTo(16, 19);
  Canvas.LineTo(19, 19);
  Canvas.LineTo(19, 16);
  Canvas.LineTo(17, 18);
  Canvas.LineTo(19, 18);
}

// --- TRectMarker -----------------------------------------------------------------

TRectMarker::TRectMarker(TToolbarButton* AButton, std::uint32_t AColor) : Button(AButton), Color(AColor) {
  // A marker may have no button; the methods that use Button test for that.
  if (Button != nullptr) {
    DefaultHint = Button->Hint();
    PrepareMarkerButton(*Button);
    Button->OnMouseDown = [this](platform::TComponent&, platform::TMouseButton Which, platform::TShiftState,
                                 int X, int Y) {
      // Popup is looked up at the time of the click, so the menu can be assigned after
      // construction.
      if (Which != platform::TMouseButton::Right || Popup == nullptr || Button == nullptr) return;
      Popup->SetPopupComponent(Button);
      // The mouse position is relative to the button, while the menu is opened at a screen
      // position.
      const platform::TGdiPoint at = platform::ClientToScreen(*Button, X, Y);
      Popup->Popup(at.X, at.Y);
    };
  }
  UpdateGlyph();
}

// View markers may outlive this object. Clearing their Marker stops their destructors from calling
// Unregister on it and makes LookColor fall back to the default colour. The button may live on
// too, so the handlers that captured this object or a view marker are removed.
TRectMarker::~TRectMarker() {
  for (TViewRectMarker* viewMarker : viewMarkers_) viewMarker->Marker = nullptr;
  viewMarkers_.clear();
  Current = nullptr;
  if (Button != nullptr) {
    Button->OnClick = nullptr;
    Button->OnMouseDown = nullptr;
  }
}

void TRectMarker::Register(TViewRectMarker* ViewMarker) { viewMarkers_.push_back(ViewMarker); }

// Called from the view marker's destructor. If it was the current one, SetCurrent(nullptr) also
// removes the click handler, which holds a raw pointer to it.
void TRectMarker::Unregister(TViewRectMarker* ViewMarker) {
  std::erase(viewMarkers_, ViewMarker);
  if (Current == ViewMarker) SetCurrent(nullptr);
}

// Has to run after every change of Color, since the glyph is painted in that colour. The menu mark
// is drawn after the shape so that it stays on top.
void TRectMarker::UpdateGlyph() {
  if (Button == nullptr) return;
  platform::TBitmap glyph(kMarkerGlyphSize, kMarkerGlyphSize);
  platform::TCanvas& canvas = glyph.Canvas();
  canvas.SetPen(platform::TPen{Color & 0xFFFFFFu, platform::psInsideFrame, 2, platform::pmCopy});
  canvas.SetBrush(platform::TBrush{platform::clWhite, platform::bsClear});
  DrawGlyphShape(canvas);
  DrawMarkerMenuMark(canvas);
  Button->SetGlyph(&glyph);
  Button->SetDisplayMode(TButtonDisplayMode::dmGlyphOnly);
  Button->Repaint();
}

void TRectMarker::DrawGlyphShape(platform::TCanvas& Canvas) { Canvas.Rectangle(platform::TGdiRect{2, 2, 18, 18}); }

std::string TRectMarker::GetSettingsKey() const { return "Rect Color"; }

std::unique_ptr<TViewRectMarker> TRectMarker::CreateViewMarker(TTvView& View) {
  return std::make_unique<TViewRectMarker>(this, View);
}

// The present colour is the default, so a missing entry changes nothing. The kinds of marker share
// one section and differ by GetSettingsKey. Views are not repainted here, only the button.
void TRectMarker::LoadSettings(const platform::TIniFile& Ini) {
  Color = static_cast<std::uint32_t>(
              Ini.ReadInteger(kMarkersSection, GetSettingsKey(), static_cast<std::int32_t>(Color))) &
          0xFFFFFFu;
  UpdateGlyph();
}

void TRectMarker::SaveSettings(platform::TIniFile& Ini) const {
  Ini.WriteInteger(kMarkersSection, GetSettingsKey(), static_cast<std::int32_t>(Color));
}

// Points the shared button at one view's marker: its pressed state shows that marker and a click
// goes to it. Null disconnects the click. The handler keeps a raw pointer, which Unregister clears
// before the view marker is gone.
void TRectMarker::SetCurrent(TViewRectMarker* ViewMarker) {
  Current = ViewMarker;
  if (Button == nullptr) return;
  if (ViewMarker == nullptr) {
    Button->OnClick = nullptr;
    return;
  }
  Button->SetDown(ViewMarker->Visible());
  Button->OnClick = [ViewMarker](platform::TComponent& Sender) {
    if (auto* button = dynamic_cast<TToolbarButton*>(&Sender)) ViewMarker->ButtonClick(*button);
  };
}

// An empty text brings back the hint the button had when the marker was made.
void TRectMarker::SetButtonHint(const std::string& Text) {
  if (Button != nullptr) Button->SetHint(Text.empty() ? DefaultHint : Text);
}

// Shows the state of Current, not of the caller, so a change in a view whose marker is not current
// leaves the button as it is.
void TRectMarker::SyncButton() {
  if (Current != nullptr && Button != nullptr) Button->SetDown(Current->Visible());
}

void TRectMarker::EditAppearance() {
  const int index = platform::ColorGridIndexOf(Color);
  auto dialog = platform::MakeForm<TRectMarkerDialog>();
  // A colour of no cell shows no cell chosen: only a choice replaces it.
  dialog->Kolor->SetForegroundIndex(index);
  if (dialog->ShowModal() != platform::mrOk) return;
  const int chosen = dialog->Kolor->ForegroundIndex();
  // Leaving the dialog with the same cell, or with no cell, keeps the colour, even one that is not
  // in the grid.
  if (chosen == index || chosen == platform::kNoColorGridIndex) return;
  Color = platform::ColorGridColor(chosen);
  UpdateGlyph();
  // The look is every view's: each view showing the marker draws it anew.
  for (TViewRectMarker* viewMarker : viewMarkers_)
    if (viewMarker->Visible()) viewMarker->View.InvalidateAll();
}

// --- TPolygonMarker --------------------------------------------------------------

void TPolygonMarker::DrawGlyphShape(platform::TCanvas& Canvas) {
  // The first point is repeated at the end because a polyline does not close itself.
  const platform::TGdiPoint points[] = {{1, 1}, {13, 6}, {19, 1}, {18, 19}, {2, 18}, {6, 10}, {1, 1}};
  Canvas.Polyline(points, static_cast<int>(std::size(points)));
}

std::string TPolygonMarker::GetSettingsKey() const { return "Polygon color"; }

std::unique_ptr<TViewRectMarker> TPolygonMarker::CreateViewMarker(TTvView& View) {
  return std::make_unique<TViewPolygonMarker>(this, View);
}

// --- TViewRectMarker -------------------------------------------------------------

TViewRectMarker::TViewRectMarker(TRectMarker* AMarker, TTvView& AView) : Marker(AMarker), View(AView) {
  if (Marker != nullptr) Marker->Register(this);
}

TViewRectMarker::~TViewRectMarker() {
  if (Marker != nullptr) Marker->Unregister(this);
}

std::uint32_t TViewRectMarker::LookColor() const { return Marker != nullptr ? Marker->Color : kRectMarkerColor; }

// The halo goes first and the outline over it: widths 4 and 2 leave one white pixel on either
// side, which keeps the outline visible on any background.
void TViewRectMarker::Paint(TDefRealCanvas& Canvas) {
  if (!Shown) return;
  SetPen(Canvas, kHaloColor, kHaloWidth);
  Canvas.FrameRect(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom);
  SetPen(Canvas, LookColor(), kOutlineWidth);
  Canvas.FrameRect(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom);
}

// A rectangle of zero width or height is empty. Written as negated comparisons so that a side that
// is not a number counts as empty too.
bool TViewRectMarker::IsEmpty() const { return !(Rect.Right > Rect.Left) || !(Rect.Bottom > Rect.Top); }

void TViewRectMarker::GetRect(TRealRect& R) { R = Rect; }

void TViewRectMarker::StartPick() {
  auto tool = std::make_unique<TLWskRectKrzyz>(View.Status(), [this](TKrzyz* Sender) {
    TRealPoint a;
    TRealPoint b;
    static_cast<TLatchKrzyz*>(Sender)->GetFirstSegment(a, b);
    Rect = RealRect(a.X, a.Y, b.X, b.Y);
    // The clip is updated in place, not replaced, because GetClip hands out a reference to this
    // very object.
    if (auto* clip = dynamic_cast<TRectClip*>(Clip.get())) clip->Rect = Rect;
    View.InvalidateAll();
    // Two corners on one line give no area: the marker stays hidden.
    Shown = !IsEmpty();
    // Comes after Shown is set, since SyncButton reads the marker's visibility.
    if (Marker != nullptr) Marker->SyncButton();
    SetName("Wskazane");
    return true;
  });
  View.SetKrzyz(std::move(tool));
}

// The clip is made at the first call and kept. Later calls put the present rectangle into the same
// object.
TClip& TViewRectMarker::GetClip() {
  if (!Clip)
    Clip = std::make_unique<TRectClip>(Rect);
  else if (auto* clip = dynamic_cast<TRectClip*>(Clip.get()))
    clip->Rect = Rect;
  return *Clip;
}

// Sets the rectangle from code rather than by pointing. One with an area becomes visible and the
// view's window moves to it; one without hides the marker and leaves the window alone.
void TViewRectMarker::SetRect(const TRealRect& R) {
  Rect = RealRect(R.Left, R.Top, R.Right, R.Bottom);
  if (auto* clip = dynamic_cast<TRectClip*>(Clip.get())) clip->Rect = Rect;
  View.InvalidateAll();
  Shown = !IsEmpty();
  if (Shown) Show();
  if (Marker != nullptr) Marker->SyncButton();
}

void TViewRectMarker::Refresh() {
  TRealRect r{};
  View.ZoomToTypedArea(r);
  SetRect(r);
}

void TViewRectMarker::Show() {
  const TRealRect r = GetRect();
  if (!IsEmptyRealRect(r)) View.SetWindowLocked(r);
}

// The name is kept for this view, but reaches the shared button only while this marker is current.
// IsCurrent must be false when Marker is null, as Marker is used right after it.
void TViewRectMarker::SetName(const std::string& Text) {
  Name = Text;
  if (IsCurrent()) Marker->SetButtonHint(Text);
}

// The hint follows the switch, so the button shows this view's name, or its default hint when the
// name is empty.
void TViewRectMarker::MakeCurrent() {
  if (Marker == nullptr) return;
  Marker->SetCurrent(this);
  Marker->SetButtonHint(Name);
}

// The button has already changed its state when this runs. With nothing to show, a press is taken
// back: Shown is false, Down is true, IsEmpty holds, so the button is released again.
void TViewRectMarker::ButtonClick(TToolbarButton& Button) {
  if (Button.Down() == Shown) return;
  if (IsEmpty()) {
    Button.SetDown(false);
    return;
  }
  SetVisible(Button.Down());
}

void TViewRectMarker::EditAppearance() {
  if (Marker != nullptr) Marker->EditAppearance();
}

// Does not touch the button, so a caller other than the button's own click has to call SyncButton
// as well.
void TViewRectMarker::SetVisible(bool Value) {
  if (Value == Shown) return;
  Shown = Value;
  View.InvalidateAll();
}

// --- TViewPolygonMarker ----------------------------------------------------------

TViewPolygonMarker::~TViewPolygonMarker() = default;

void TViewPolygonMarker::Paint(TDefRealCanvas& Canvas) {
  if (!Shown || !Polygon || Polygon->Count() == 0) return;
  SetPen(Canvas, kHaloColor, kHaloWidth);
  Canvas.PolygonOutline(*Polygon);
  SetPen(Canvas, LookColor(), kOutlineWidth);
  Canvas.PolygonOutline(*Polygon);
  if (!Modifying) return;
  // The square handles are drawn with a one-pixel pen and appear only while the polygon is being
  // modified.
  SetPen(Canvas, LookColor(), 1);
  for (std::int32_t i = 0; i < Polygon->Count(); ++i) Canvas.RectMark(kHandleHalf, kHandleHalf, Polygon->GetPoint(i));
}

// Tells whether a polygon exists, not whether it has vertices. A drawing just started is not empty
// here, which is why Paint tests Count itself.
bool TViewPolygonMarker::IsEmpty() const { return !Polygon; }

void TViewPolygonMarker::GetRect(TRealRect& R) {
  if (!Polygon) {
    R = TRealRect{};
    return;
  }
  // Recomputed at each call, so the result also fits a polygon whose vertices a tool is still
  // moving.
  Polygon->RecalcBounds();
  R = Polygon->Bounds;
}

void TViewPolygonMarker::StartPick() {
  Shown = false;
  if (Modifying) View.ResetKrzyz();
  auto polygon = std::make_unique<TRealPolygon>();
  // The tool works on the polygon through this pointer. Moving the unique_ptr into Polygon below
  // does not move the object, so the pointer stays valid, and it also tells this drawing from a
  // later one.
  TRealPolygon* drawn = polygon.get();
  auto tool = std::make_unique<TCreatePolygonKrzyz>(
      View.Status(),
      [this](TKrzyz*) {
        // The marker becomes visible at the first click; until then there is nothing to draw.
        Shown = true;
        if (Marker != nullptr) Marker->SyncButton();
        return false;
      },
      *drawn);
  tool->OnFinish = [this, drawn](TKrzyz*, std::int32_t) {
    // A drawing replaced by a newer one leaves the marker alone.
    if (Polygon.get() != drawn) return;
    // The follower left where the last vertex was clicked adds nothing.
    DropRepeatedVertices(*drawn);
    // Fewer than three different vertices enclose no area, so the drawing is dropped. Clicks at A,
    // B, C with the follower still on C leave A, B, C, C, which is reduced to three and kept;
    // clicks at A and B alone leave two.
    if (drawn->Count() < 3) {
      // This frees the object that drawn and the tool point to, so neither may be used afterwards.
      Polygon.reset();
      Shown = false;
      if (Marker != nullptr) Marker->SyncButton();
    } else {
      drawn->Orient();
      drawn->RecalcBounds();
    }
    View.InvalidateAll();
  };
  // The right button ends the drawing.
  tool->OnRightClick = [](TKrzyz* Sender) {
    Sender->Finish();
    return kRightEnd;
  };
  // The tool it replaces ends first, with the polygon it was given.
  View.SetKrzyz(std::move(tool));
  // Moved in only after SetKrzyz. Done earlier, it would free the old polygon while the tool being
  // replaced still pointed to it.
  Polygon = std::move(polygon);
  View.InvalidateAll();
  if (Marker != nullptr) Marker->SyncButton();
}

void TViewPolygonMarker::StartModify() {
  if (IsEmpty()) return;
  // The polygon is edited in place, without a copy, so finished changes cannot be taken back as a
  // whole.
  TRealPolygon* edited = Polygon.get();
  auto tool = std::make_unique<TModifyPolygonKrzyz>(View.Status(), [](TKrzyz*) { return false; }, *edited);
  tool->OnFinish = [this, edited](TKrzyz*, std::int32_t) {
    // Bounds are recomputed only if the marker still holds the polygon this tool was given.
    if (Polygon.get() == edited) edited->RecalcBounds();
    SetModifying(false);
  };
  View.SetKrzyz(std::move(tool));
  // Must follow SetKrzyz: a modifying tool that is being replaced ends there, and its OnFinish
  // sets Modifying to false.
  SetModifying(true);
  Shown = true;
  if (Marker != nullptr) Marker->SyncButton();
  View.InvalidateAll();
}

void TViewPolygonMarker::StartClosedArea() {
  auto tool = std::make_unique<TWskPunktKrzyz>(
      View.Status(),
      [this](TKrzyz* Sender) {
        auto* pointer = static_cast<TWskPunktKrzyz*>(Sender);
        std::unique_ptr<TPolygon> area =
            View.FindClosedArea(TRealPoint{pointer->X, pointer->Y}, kClosedAreaMask, false, kClosedAreaMessage);
        // With no area found, or one of two points or fewer, the click is refused and the marker
        // keeps its former polygon.
        if (!area || area->GetCount() <= 2) return false;
        std::unique_ptr<TRealPolygon> outline = area->ToRealPolygon();
        if (!outline) return false;
        outline->Orient();
        outline->RecalcBounds();
        Polygon = std::move(outline);
        View.InvalidateAll();
        Shown = true;
        if (Marker != nullptr) Marker->SyncButton();
        return true;
      },
      kClosedAreaHint);
  View.SetKrzyz(std::move(tool));
}

// Builds the clip anew from the polygon at each call, pushed outwards by one unit of the last
// decimal shown. The offset is made on a clone, so the marker's own polygon keeps its vertices.
// Calling it without a polygon raises EInternalError; test IsEmpty first.
TClip& TViewPolygonMarker::GetClip() {
  if (!Polygon) throw EInternalError("TViewPolygonMarker.CreateClip: FPolygon=nil");
  const std::int32_t decimals = std::clamp(KrzyzConf().Decimals, 0, 20);
  // Two decimals give a margin of 0.01, none give 1. The clamp keeps the exponent between 0 and
  // -20 whatever the settings hold.
  const double margin = std::pow(10.0, -decimals);
  std::unique_ptr<TRealPolygon> outline = Polygon->Clone();
  try {
    outline->Offset(margin);
  } catch (const EGeometryError&) {
    // A repeated vertex or a spike has no outward direction: without them
    // the outline can be pushed out; failing that it serves as it is.
    outline = Polygon->Clone();
    DropRepeatedVertices(*outline);
    try {
      outline->Offset(margin);
    } catch (const EGeometryError&) {
      outline = Polygon->Clone();
    }
  }
  // An existing clip object gets the new outline, so references returned earlier stay valid.
  if (auto* clip = dynamic_cast<TPolygonClip*>(Clip.get()))
    clip->SetPolygon(std::move(outline));
  else
    Clip = std::make_unique<TPolygonClip>(std::move(outline));
  return *Clip;
}

void TViewPolygonMarker::SetModifying(bool Value) {
  if (Value == Modifying) return;
  Modifying = Value;
  // A hidden marker draws no handles, so the change needs no repaint.
  if (Shown) View.InvalidateAll();
}

void TViewPolygonMarker::SaveToLayer() {
  if (Polygon) View.CmdSaveMarkerToLayer(*Polygon);
}

// --- TCreatePolygonKrzyz ---------------------------------------------------------

TCreatePolygonKrzyz::TCreatePolygonKrzyz(std::uint32_t Status, TKrzyzPointEvent OnPoint, TRealPolygon& APolygon)
    : TLWskPunktKrzyz(Status, std::move(OnPoint)), Polygon(&APolygon) {}

// Marks the part of the view touched by the last vertex and the edges meeting there. Callers run
// it before and after a change, so that both the old and the new place are repainted. A single
// vertex has no neighbours and gets only its own surroundings.
void TCreatePolygonKrzyz::InvalidateLast() {
  TTvView* view = MapView();
  const std::int32_t n = Polygon->Count();
  if (view == nullptr || n == 0) return;
  if (n == 1)
    view->InvalidateAround(Polygon->GetPoint(0), kVertexMargin);
  else
    view->InvalidateWorldRect(Polygon->VertexBounds(n - 1), kVertexMargin);
}

// The last vertex is not fixed yet: it follows the pointer, and a click fixes it and adds the next
// follower.
std::int32_t TCreatePolygonKrzyz::Move(const TRealPoint& Point) {
  const std::int32_t r = TLWskPunktKrzyz::Move(Point);
  if (Polygon->Count() > 0) {
    InvalidateLast();
    Polygon->SetPoint(Polygon->Count() - 1, Point);
    InvalidateLast();
  }
  return r;
}

// The first click at A leaves A, A, the second A being the follower. After a move and a click at B
// the polygon is A, B, B.
bool TCreatePolygonKrzyz::AddPoint(const TLatchEntry& Entry) {
  const bool r = TLWskPunktKrzyz::AddPoint(Entry);
  const TRealPoint p = XY(Entry);
  InvalidateLast();
  if (Polygon->Count() == 0)
    Polygon->AddPoint(p);
  else
    Polygon->SetPoint(Polygon->Count() - 1, p);
  const std::int32_t n = Polygon->Count();
  // The edge just fixed must have a length and cross no earlier edge;
  // otherwise the clicked vertex goes on following the pointer.
  const bool append =
      n == 1 || (!SameRealPoint(Polygon->GetPoint(n - 2), Polygon->GetPoint(n - 1)) && !LastEdgeCrosses(*Polygon));
  // With (0,0), (2,0), (2,2) fixed, a click at (1,-1) would cut the first edge, so nothing is
  // added and that vertex stays the follower. The closing edge is not tested.
  if (append) Polygon->AddPoint(p);
  InvalidateLast();
  return r;
}

// Takes back the last fixed vertex. From A, B and a follower, the follower is deleted and B
// becomes the new follower at the pointer's place. Returns 1 when something was removed and 0 for
// an empty polygon.
std::int32_t TCreatePolygonKrzyz::Backspace() {
  const std::int32_t n = Polygon->Count();
  if (n == 0) return 0;
  InvalidateLast();
  Polygon->Delete(n - 1);
  // The vertex before follows the pointer from here on.
  if (n > 1) Polygon->SetPoint(n - 2, XY(CurrentEntry()));
  InvalidateLast();
  return 1;
}

std::unique_ptr<TKrzyz> TCreatePolygonKrzyz::Clone() const { return std::make_unique<TCreatePolygonKrzyz>(*this); }

// --- TModifyPolygonKrzyz ---------------------------------------------------------

TModifyPolygonKrzyz::TModifyPolygonKrzyz(std::uint32_t Status, TKrzyzPointEvent OnPoint, TRealPolygon& APolygon)
    : TLatchKrzyz(Status, std::move(OnPoint)), Polygon(&APolygon) {}

void TModifyPolygonKrzyz::InvalidateAround(std::int32_t Index) {
  TTvView* view = MapView();
  // An index out of range is ignored, so the result of a failed search can be passed on.
  if (view == nullptr || Index < 0 || Index >= Polygon->Count()) return;
  if (Polygon->Count() == 1)
    view->InvalidateAround(Polygon->GetPoint(Index), kVertexMargin);
  else
    view->InvalidateWorldRect(Polygon->VertexBounds(Index), kVertexMargin);
}

// Vertices are tried before edges; near a corner both would match and the vertex could never be
// caught. For an edge, VertexIndex is the vertex it starts from, and it is negative when nothing
// is hit.
void TModifyPolygonKrzyz::HitTest() {
  const TRealPoint p = XY(CurrentEntry());
  const TRealPoint sight = GetCelownikSize();
  VertexIndex = Polygon->FindVertexNear(p, sight);
  if (VertexIndex >= 0) {
    HitKind = kHitVertex;
    return;
  }
  VertexIndex = Polygon->FindEdgeNear(p, sight);
  HitKind = VertexIndex >= 0 ? kHitEdge : kHitNothing;
}

// While dragging, the vertex follows the pointer and the hit is left alone, since VertexIndex must
// go on naming the dragged vertex.
std::int32_t TModifyPolygonKrzyz::Move(const TRealPoint& Point) {
  const std::int32_t r = TLatchKrzyz::Move(Point);
  if (State == kDragging) {
    InvalidateAround(VertexIndex);
    Polygon->SetPoint(VertexIndex, Point);
    InvalidateAround(VertexIndex);
  } else {
    HitTest();
    SetViewCursor();
  }
  return r;
}

// One click takes hold of a vertex and the next one drops it. The tool's own drawing is hidden
// first and shown again at the end, because the position and State change in between.
bool TModifyPolygonKrzyz::AddPoint(const TLatchEntry& Entry) {
  HideAll();
  CurrentEntry() = Entry;
  const TRealPoint p = XY(Entry);
  if (State == kDragging) {
    InvalidateAround(VertexIndex);
    Polygon->SetPoint(VertexIndex, p);
    InvalidateAround(VertexIndex);
    // A refused drop leaves State at kDragging, so the vertex goes on following the pointer until
    // it is dropped elsewhere or Backspace puts it back.
    if (Polygon->VertexEdgesCross(VertexIndex)) {
      // The outline would cross itself: the vertex is not dropped here.
      PlaySignal(KrzyzConf(), kSignalError);
    } else {
      State = kIdle;
      Inserted = false;
    }
  } else {
    HitTest();
    Inserted = false;
    if (HitKind == kHitEdge) {
      const TRealPoint q = Polygon->ClosestPointOnEdge(p, VertexIndex);
      // A click on edge 2 puts the new vertex at index 3, between the old vertices 2 and 3. On the
      // closing edge the index equals Count and the vertex is appended.
      ++VertexIndex;
      Polygon->InsertPoint(VertexIndex, q);
      Inserted = true;
      HitKind = kHitVertex;
      InvalidateAround(VertexIndex);
    }
    if (HitKind == kHitVertex) {
      // Kept for UndoDrag. The current position is then moved onto the vertex itself, so that the
      // drag starts from its exact place and not from the spot clicked.
      SavedPoint = Polygon->GetPoint(VertexIndex);
      CurrentEntry().X = SavedPoint.X;
      CurrentEntry().Y = SavedPoint.Y;
      State = kDragging;
    }
  }
  ShowAll();
  SetViewCursor();
  return false;
}

// Puts the polygon back as it was before the drag: a vertex inserted by the click is deleted, an
// existing one returns to SavedPoint. Does nothing when no drag is under way.
void TModifyPolygonKrzyz::UndoDrag() {
  if (State != kDragging) return;
  if (Inserted)
    Polygon->Delete(VertexIndex);
  else
    Polygon->SetPoint(VertexIndex, SavedPoint);
  State = kIdle;
  Inserted = false;
  if (TTvView* view = MapView()) view->InvalidateAll();
}

std::int32_t TModifyPolygonKrzyz::Backspace() {
  if (State != kDragging) return TLatchKrzyz::Backspace();
  HideAll();
  UndoDrag();
  // Needed because the undo may have deleted a vertex, after which VertexIndex would name another
  // one.
  HitTest();
  ShowAll();
  SetViewCursor();
  return 1;
}

std::int32_t TModifyPolygonKrzyz::KeyDown(std::int32_t Key) {
  if (Key != kKeyDelete || State != kIdle) return TLatchKrzyz::KeyDown(Key);
  // Delete is always this tool's while nothing is dragged.
  if (HitKind == kHitVertex && VertexIndex >= 0 && Polygon->Count() > 3) {
    // Done before the deletion, while the index still names this vertex. The area spans both
    // neighbours, so it also covers the new edge that will join them. Only a polygon of more than
    // three vertices gets here, so a triangle stays whole.
    InvalidateAround(VertexIndex);
    Polygon->Delete(VertexIndex);
    Polygon->RecalcBounds();
    HitTest();
    SetViewCursor();
  }
  return kKeyHandled;
}

std::int32_t TModifyPolygonKrzyz::GetResult() {
  // An unfinished drag is undone first, so a position that was never accepted does not stay in the
  // polygon.
  UndoDrag();
  return TLatchKrzyz::GetResult();
}

void TModifyPolygonKrzyz::SetViewCursor() {
  if (View == nullptr) return;
  if (State == kDragging) {
    // The system cursor is hidden during a drag because DrawMarker then shows the tool's own mark.
    View->SetCursor(platform::crNone);
    return;
  }
  switch (HitKind) {
    case kHitVertex: View->SetCursor(kCursorVertex); break;
    case kHitEdge: View->SetCursor(platform::crCross); break;
    default: View->SetCursor(kCursorNothing); break;
  }
}

void TModifyPolygonKrzyz::DrawMarker() {
  if (State == kDragging) ShowHide(CurrentEntry());
}

// The copy works on the same polygon, which belongs to the view marker and not to the tool.
std::unique_ptr<TKrzyz> TModifyPolygonKrzyz::Clone() const { return std::make_unique<TModifyPolygonKrzyz>(*this); }

// --- The view's markers ----------------------------------------------------------

TViewRectMarker* TTvView::RectMarker() const { return dynamic_cast<TViewRectMarker*>(rectMarker_); }

// Gives null when the view has no marker of this type, so callers must test the result.
TViewPolygonMarker* TTvView::PolygonMarker() const { return dynamic_cast<TViewPolygonMarker*>(polygonMarker_); }
