/*
 * Makes the pictures of the point markers, ties the marker looks to their toolbar buttons and
 * shared pop-up menu, and keeps and draws the marked points of a view. A menu command goes from
 * the item through the tag of the button that opened the menu to a TMarker, and from there to its
 * current TViewMarker. Points are painted by their view marker through the look's DrawAt. Looks
 * and view markers hold plain pointers to one another, which the destructor of whichever goes
 * first clears. A flash runs on its own timer and is freed by a queued call that first checks that
 * its view marker still lives.
 */
#include "view/markers/pointmarkers.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "controls/toolbars/toolbarbutton.h"
#include "drawing/windowdim.h"
#include "platform/files/inifile.h"
#include "platform/gui/controls/colorgrid.h"
#include "platform/gui/controls/controls_menus.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/forms/dragframe.h"
#include "platform/gui/forms/forms.h"
#include "platform/gui/app/messages.h"
#include "platform/paint/gdiimage.h"
#include "view/snap/latch.h"
#include "view/markers/markers.h"
#include "view/markers/markerstatedialog.h"
#include "view/markers/textsearch.h"
#include "view/core/tvview.h"

namespace {

// The set made last. A set being destroyed clears this pointer only while it still names that set.
TMarkerSet* instance = nullptr;

constexpr int kSide = kMarkerPictureSide;
constexpr std::uint32_t kButtonFace = 0xC0C0C0;

// Whether pixel (X, Y) of the 20 x 20 fill mask of shape Index (0..4) is
// painted. The centre is pixel (10, 10), which DrawAt puts on the point.
bool ShapePixel(int Index, int X, int Y) {
  const int dx = X - 10;
  const int dy = Y - 10;
  const double d = std::sqrt(static_cast<double>(dx * dx + dy * dy));
  // Two crossed bars through the centre, each 2 * Half + 1 pixels thick and 2 * Reach + 1 long:
  // cross(1, 7) gives bars of 3 by 15 pixels.
  const auto cross = [&](int Half, int Reach) {
    return (std::abs(dx) <= Half && std::abs(dy) <= Reach) || (std::abs(dy) <= Half && std::abs(dx) <= Reach);
  };
  switch (Index) {
    case 0: return cross(1, 7);
    // Both diagonals, up to three pixels wide in a row, cut to the square of 15 by 15 pixels
    // around the centre.
    case 1: return std::abs(dx) <= 7 && std::abs(dy) <= 7 && (std::abs(dx - dy) <= 1 || std::abs(dx + dy) <= 1);
    // A ring made by distance from the centre: offset (3, 3) lies 4.24 away and is painted, (2, 3)
    // lies 3.61 away and stays open.
    case 2: return d >= 4.0 && d <= 6.5;
    case 3: return (d >= 4.0 && d <= 6.0) || cross(0, 8);
    case 4: return (d >= 6.0 && d <= 8.0) || cross(0, 9);
    default: return false;
  }
}

void PaintPixel(platform::TCanvas& Canvas, int X, int Y) { Canvas.SetPixel(X, Y, platform::clBlack); }

}  // namespace

// A shape picture holds two masks side by side, black on white: the fill in the left square and
// the outline in the right one, as DrawAt and the shape list expect. The button picture is a
// single square in the button's grey with the menu mark. Any other Id gives null.
std::unique_ptr<platform::TBitmap> LoadMarkerPicture(int Id) {
  if (Id == kMarkerButtonPicture) {
    auto picture = std::make_unique<platform::TBitmap>(kSide, kSide, kButtonFace);
    DrawMarkerMenuMark(picture->Canvas());
    return picture;
  }
  if (Id < kFirstMarkerPicture || Id > kLastMarkerPicture) return nullptr;
  const int shape = Id - kFirstMarkerPicture;
  auto picture = std::make_unique<platform::TBitmap>(2 * kSide, kSide, platform::clWhite);
  platform::TCanvas& canvas = picture->Canvas();
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      if (ShapePixel(shape, x, y)) {
        PaintPixel(canvas, x, y);
        continue;
      }
      // The outline: the pixels next to the shape, around it.
      bool next = false;
      // Looks at the eight neighbours, skipping those beyond the square, and stops at the first
      // one in the shape. For shape 0 the upper arm ends in row 3 at columns 9 to 11, so its
      // outline takes columns 8 to 12 of row 2.
      for (int ny = y - 1; ny <= y + 1 && !next; ++ny)
        for (int nx = x - 1; nx <= x + 1 && !next; ++nx)
          next = nx >= 0 && ny >= 0 && nx < kSide && ny < kSide && ShapePixel(shape, nx, ny);
      if (next) PaintPixel(canvas, kSide + x, y);
    }
  return picture;
}

void AddMarkerMenuItems(platform::TMenuItem& Menu) {
  for (const TMarkerMenuItem& entry : kMarkerMenuItems) {
    platform::TMenuItem* item = Menu.Add(entry.Caption);
    item->SetTag(entry.Tag);
    if (*entry.Hint != '\0') item->SetHint(entry.Hint);
  }
}

// --- TMarkerSet ------------------------------------------------------------------

TMarkerSet::TMarkerSet(platform::TPopupMenu* APopup) : Popup(APopup) {
  // Tag is captured by value, so one handler body serves all the command items. The handlers hold
  // this set's address, which is why the destructor has to remove them.
  ForEachCommandItem([this](platform::TMenuItem& Item, std::int32_t Tag) {
    Item.OnClick = [this, Tag](platform::TComponent&) {
      // The button that opened the menu names the marker.
      if (Popup == nullptr || Popup->PopupComponent() == nullptr) return;
      const std::intptr_t number = Popup->PopupComponent()->Tag();
      // The button's tag is the marker's index in Markers, given by AddMarker. A component with a
      // tag outside that range is ignored.
      if (number < 0 || static_cast<std::size_t>(number) >= Markers.size()) return;
      Markers[static_cast<std::size_t>(number)]->Command(Tag);
    };
  });
  instance = this;
}

TMarkerSet::~TMarkerSet() {
  // The menu outlives the set in the frame: its items run nothing more.
  ForEachCommandItem([](platform::TMenuItem& Item, std::int32_t) { Item.OnClick = nullptr; });
  Markers.clear();
  if (instance == this) instance = nullptr;
}

// Visits the top-level items whose tag lies in the range of marker commands and leaves the menu's
// other items alone. The constructor and the destructor both go through here, so the items hooked
// and unhooked are chosen by the same test.
void TMarkerSet::ForEachCommandItem(const std::function<void(platform::TMenuItem&, std::int32_t)>& Action) {
  if (Popup == nullptr) return;
  platform::TMenuItem& items = Popup->Items();
  for (int i = 0; i < items.Count(); ++i) {
    const auto tag = static_cast<std::int32_t>(items.Items(i)->Tag());
    if (tag >= kMarkerShowAll && tag <= kMarkerSearchInterface) Action(*items.Items(i), tag);
  }
}

TMarkerSet* TMarkerSet::Instance() { return instance; }

TMarker& TMarkerSet::AddMarker(TToolbarButton* Button, std::uint32_t Color, std::int32_t PictureId) {
  // The number is the marker's index, its button's tag and the suffix of its settings keys.
  // Inserting or removing markers in the middle would break that match.
  const int number = static_cast<int>(Markers.size());
  Markers.push_back(std::make_unique<TMarker>(Button, Color, PictureId, number));
  TMarker& marker = *Markers.back();
  if (Button != nullptr) {
    Button->SetTag(number);
    // The reference to marker stays valid while Markers grows, since the vector moves the owning
    // pointers and not the markers. The marker's destructor takes this handler off the button.
    Button->OnMouseDown = [this, &marker](platform::TComponent&, platform::TMouseButton Which,
                                          platform::TShiftState, int X, int Y) {
      if (Which != platform::TMouseButton::Right || Popup == nullptr || marker.Button == nullptr) return;
      // The button has to be set before the menu opens, because the items' handlers find the
      // marker through it. The items are enabled or disabled for the current view marker just
      // before they show.
      Popup->SetPopupComponent(marker.Button);
      if (marker.Current != nullptr) marker.Current->UpdateMenu();
      const platform::TGdiPoint at = platform::ClientToScreen(*marker.Button, X, Y);
      Popup->Popup(at.X, at.Y);
    };
  }
  return marker;
}

void TMarkerSet::LoadAll(const platform::TIniFile& Ini) {
  for (auto& marker : Markers) marker->LoadSettings(Ini);
}

void TMarkerSet::SaveAll(platform::TIniFile& Ini) const {
  for (const auto& marker : Markers) marker->SaveSettings(Ini);
}

// Appends one view marker per look, in the order of Markers. The constructor of each registers it
// with its look, while List owns it.
void TMarkerSet::CreateViewMarkers(TTvView& View, std::vector<std::unique_ptr<TViewMarkerI>>& List) {
  for (auto& marker : Markers) List.push_back(std::make_unique<TViewMarker>(marker.get(), View));
}

// --- TMarker ---------------------------------------------------------------------

TMarker::TMarker(TToolbarButton* AButton, std::uint32_t AColor, std::int32_t APictureId, int ANumber)
    : Button(AButton), Number(ANumber) {
  if (Button != nullptr) {
    DefaultHint = Button->Hint();
    PrepareMarkerButton(*Button);
  }
  Color = AColor & 0xFFFFFFu;
  OutlineColor = OutlineFor(Color);
  // A picture number out of range is pulled to the nearest valid one here, as there is no earlier
  // picture to keep; SetLook ignores such a number instead.
  PictureId = std::clamp(APictureId, kFirstMarkerPicture, kLastMarkerPicture);
  UpdateGlyph();
}

TMarker::~TMarker() {
  // Without their look the view markers draw nothing, and their own destructors no longer call
  // Unregister on it.
  for (TViewMarker* viewMarker : ViewMarkers) viewMarker->Marker = nullptr;
  ViewMarkers.clear();
  Current = nullptr;
  if (Button != nullptr) {
    Button->OnClick = nullptr;
    Button->OnMouseDown = nullptr;
  }
}

// Picks an outline that contrasts with the fill: black as soon as one colour channel exceeds 128,
// else white. 0x0000FF has a channel of 255 and gets black; 0x800000 has 128, which is not above
// the limit, and gets white.
std::uint32_t TMarker::OutlineFor(std::uint32_t Color) {
  const bool light = (Color & 0xFFu) > 128 || ((Color >> 8) & 0xFFu) > 128 || ((Color >> 16) & 0xFFu) > 128;
  return light ? 0x000000u : 0xFFFFFFu;
}

void TMarker::SetLook(std::uint32_t AColor, std::int32_t APictureId) {
  Color = AColor & 0xFFFFFFu;
  OutlineColor = OutlineFor(Color);
  if (APictureId >= kFirstMarkerPicture && APictureId <= kLastMarkerPicture) PictureId = APictureId;
  UpdateGlyph();
}

void TMarker::UpdateGlyph() {
  // The picture is needed even without a button, as DrawAt paints the map's points from it. It is
  // also loaded before the glyph, which is drawn with DrawAt.
  Picture = LoadMarkerPicture(PictureId);
  if (Button == nullptr) return;
  std::unique_ptr<platform::TBitmap> glyph = LoadMarkerPicture(kMarkerButtonPicture);
  DrawAt(glyph->Canvas(), kSide / 2, kSide / 2);
  Button->SetGlyph(glyph.get());
  Button->SetDisplayMode(TButtonDisplayMode::dmGlyphOnly);
  Button->Repaint();
}

// Paints the fill mask in Color, then the outline mask in OutlineColor, each with the brush set
// just before its copy. The mask's centre pixel lands on (X, Y), so the copy starts 10 pixels left
// of and above it. The canvas gets its own brush back.
void TMarker::DrawAt(platform::TCanvas& Canvas, std::int32_t X, std::int32_t Y) const {
  if (!Picture) return;
  platform::TCanvas& source = Picture->Canvas();
  const platform::TBrush saved = Canvas.Brush();
  Canvas.SetBrush(platform::TBrush{Color});
  Canvas.BitBlt(X - kSide / 2, Y - kSide / 2, kSide, kSide, source, 0, 0, platform::MASKBRUSH);
  Canvas.SetBrush(platform::TBrush{OutlineColor});
  Canvas.BitBlt(X - kSide / 2, Y - kSide / 2, kSide, kSide, source, kSide, 0, platform::MASKBRUSH);
  Canvas.SetBrush(saved);
}

void TMarker::LoadSettings(const platform::TIniFile& Ini) {
  const std::string n = std::to_string(Number);
  // The present values serve as defaults, so a missing key changes nothing. SetLook drops the top
  // byte of the colour and a picture number out of range.
  const auto color = static_cast<std::uint32_t>(
      Ini.ReadInteger(kMarkersSection, "Color" + n, static_cast<std::int32_t>(Color)));
  const std::int32_t picture = Ini.ReadInteger(kMarkersSection, "Picture" + n, PictureId);
  SetLook(color, picture);
}

void TMarker::SaveSettings(platform::TIniFile& Ini) const {
  const std::string n = std::to_string(Number);
  Ini.WriteInteger(kMarkersSection, "Color" + n, static_cast<std::int32_t>(Color));
  Ini.WriteInteger(kMarkersSection, "Picture" + n, PictureId);
}

// Moves the button's state and click to another view marker but not its hint, which MakeCurrent
// sets afterwards. The click handler keeps a plain pointer; Unregister calls this with null when
// the current view marker goes, so the button does not hold on to it.
void TMarker::SetCurrent(TViewMarker* ViewMarker) {
  if (ViewMarker == Current) return;
  Current = ViewMarker;
  if (Button == nullptr) return;
  if (ViewMarker == nullptr) {
    Button->OnClick = nullptr;
    return;
  }
  Button->SetDown(ViewMarker->Visible);
  Button->OnClick = [ViewMarker](platform::TComponent& Sender) {
    if (auto* button = dynamic_cast<TToolbarButton*>(&Sender)) ViewMarker->ButtonClick(*button);
  };
}

void TMarker::SetButtonHint(const std::string& Text) {
  if (Button != nullptr) Button->SetHint(Text.empty() ? DefaultHint : Text);
}

void TMarker::SyncButton() {
  if (Button != nullptr) Button->SetDown(Current != nullptr && Current->Visible);
}

void TMarker::Command(std::int32_t Tag) {
  if (Current != nullptr) CommandOn(*Current, Tag);
}

std::string TMarker::NoParcelsGroupText(std::int32_t Tag) {
  const char* what = Tag == kMarkerSearchLot     ? "działek"
                     : Tag == kMarkerSearchPoint ? "punktów"
                                                 : "punktów osnowy";
  return std::string("Baza działek nie została otwarta i nie można wyszukać ") + what + " z aktualnej bazy";
}

void TMarker::CommandOn(TViewMarker& Target, std::int32_t Tag) {
  TTvView& view = Target.View;
  // Shared frame of the four object searches. The parcels group is checked before Clear, so a
  // refused search leaves the old points as they were; the search through the interface does
  // without that group. Clear also hides the marker, hence SetVisible after the hook has run.
  const auto search = [&](void (TTvView::*Hook)(TViewMarkerI&)) {
    if (Tag != kMarkerSearchInterface && !view.HasParcelsGroup()) {
      platform::MessageBox(NoParcelsGroupText(Tag), "", platform::MB_OK | platform::MB_ICONERROR);
      return;
    }
    Target.Clear();
    (view.*Hook)(Target);
    Target.SetVisible(true);
  };
  switch (Tag) {
    case kMarkerShowAll:
    case kMarkerHideAll:
      // Acts on the view markers of this look in all their views, not just on Target.
      for (TViewMarker* viewMarker : ViewMarkers) viewMarker->SetVisible(Tag == kMarkerShowAll);
      break;
    case kMarkerClear: Target.Clear(); return;
    case kMarkerAppearance: EditAppearance(); return;
    case kMarkerPick: Target.StartPick(); return;
    case kMarkerFlash: Target.Flash(); return;
    case kMarkerZoom: Target.ZoomToExtent(); return;
    case kMarkerSearchLot: search(&TTvView::SearchLot); break;
    case kMarkerSearchPoint: search(&TTvView::SearchPoint); break;
    case kMarkerSearchControl: search(&TTvView::SearchControlPoints); break;
    case kMarkerSearchInterface: search(&TTvView::SearchByInterface); break;
    case kMarkerSearchText:
      // When the text search returns false, the marker is neither shown nor zoomed to.
      if (!SearchTextIntoMarker(view, Target)) return;
      Target.SetVisible(true);
      SyncButton();
      Target.ZoomToExtent();
      return;
    default: return;
  }
  // Reached by the cases that end in break. SetVisible does not touch the button, so it is brought
  // into line here; Clear and PickPoint do that themselves.
  SyncButton();
}

void TMarker::EditAppearance() {
  const int cell = TEditMarkerState::CellOf(Color);
  const int shape = PictureId - kFirstMarkerPicture;
  auto dialog = platform::MakeForm<TEditMarkerState>();
  dialog->Kolor->SetForegroundIndex(cell);
  dialog->Shape->SetItemIndex(shape);
  if (dialog->ShowModal() != platform::mrOk) return;
  const int chosenCell = dialog->Kolor->ForegroundIndex();
  const int chosenShape = dialog->Shape->ItemIndex();
  // Confirming the values the dialog was opened with leaves the look alone, so no glyph is rebuilt
  // and no view repainted.
  if (chosenCell == cell && chosenShape == shape) return;
  // No cell chosen (a colour the grid does not show) keeps the colour.
  const std::uint32_t color = chosenCell == platform::kNoColorGridIndex ? Color : platform::ColorGridColor(chosenCell);
  SetLook(color, chosenShape >= 0 ? kFirstMarkerPicture + chosenShape : PictureId);
  // The look is every view's: each view showing the marker draws it anew.
  for (TViewMarker* viewMarker : ViewMarkers)
    if (viewMarker->Visible) viewMarker->Invalidate();
}

// Called from the view marker's destructor. Dropping it as current also takes the click handler
// that points to it off the button.
void TMarker::Unregister(TViewMarker* ViewMarker) {
  std::erase(ViewMarkers, ViewMarker);
  if (Current == ViewMarker) SetCurrent(nullptr);
}

// --- TWidocznyMarker -------------------------------------------------------------

TWidocznyMarker::TWidocznyMarker(const TRealPoint& APoint, TViewMarker& AOwner) : Point(APoint), Owner(&AOwner) {
  InvalidateSquare();
}

TWidocznyMarker::~TWidocznyMarker() {
  // A hidden point has nothing on the screen to wipe. The square is found through Owner, so the
  // view marker has to outlive its points.
  if (Visible) InvalidateSquare();
}

void TWidocznyMarker::InvalidateSquare() const {
  Owner->View.InvalidateAround(Point, TPoint{kMarkerPointHalf, kMarkerPointHalf});
}

void TWidocznyMarker::Paint(platform::TCanvas& Canvas, const TWindowDim& Window) const {
  // Besides the flag that SelectVisible sets, the point must lie in the window being painted,
  // which may have moved since.
  if (!Visible || Owner->Marker == nullptr || !Window.PointInWindow(Point)) return;
  const TPoint at = Window.WorldToDevicePt(Point);
  Owner->Marker->DrawAt(Canvas, at.X, at.Y);
  // The ring goes over the marker, at the same device point.
  if (Flash != nullptr) Flash->Paint(Canvas, at.X, at.Y);
}

// --- TViewMarker -----------------------------------------------------------------

TViewMarker::TViewMarker(TMarker* AMarker, TTvView& AView) : Marker(AMarker), View(AView) {
  if (Marker != nullptr) Marker->ViewMarkers.push_back(this);
}

TViewMarker::~TViewMarker() {
  *alive_ = false;
  Flashes.clear();
  Points.clear();
  if (Marker != nullptr) Marker->Unregister(this);
}

void TViewMarker::Clear() {
  // Must come first: it works from the points that are removed below, and does nothing once the
  // list is empty.
  Invalidate();
  SetCaption("");
  // The flashes mark points that go now.
  Flashes.clear();
  Points.clear();
  Extent = TRealRect{};
  Visible = false;
  if (Marker != nullptr) Marker->SyncButton();
}

void TViewMarker::AddPoint(double X, double Y) {
  AddPointMarker(std::make_unique<TWidocznyMarker>(TRealPoint{X, Y}, *this));
}

// Takes the point over and keeps Extent around the points. The first gives a square with a margin;
// the second replaces it by the exact box of the two, without the margin; later ones stretch it.
// After (0, 0), (10, 5) and (4, 9) it spans 0 to 10 by 0 to 9.
void TViewMarker::AddPointMarker(std::unique_ptr<TWidocznyMarker> Point) {
  const TRealPoint p = Point->Point;
  Point->Owner = this;
  Points.push_back(std::move(Point));
  if (Points.size() == 1) {
    Extent = RealRect(p.X - kMarkerExtentMargin, p.Y - kMarkerExtentMargin, p.X + kMarkerExtentMargin,
                      p.Y + kMarkerExtentMargin);
  } else if (Points.size() == 2) {
    const TRealPoint first = Points.front()->Point;
    Extent = RealRect(first.X, first.Y, p.X, p.Y);
  } else {
    if (p.X < Extent.Left)
      Extent.Left = p.X;
    else if (p.X > Extent.Right)
      Extent.Right = p.X;
    if (p.Y < Extent.Top)
      Extent.Top = p.Y;
    else if (p.Y > Extent.Bottom)
      Extent.Bottom = p.Y;
  }
}

void TViewMarker::SetExtent(double X1, double Y1, double X2, double Y2) { Extent = RealRect(X1, Y1, X2, Y2); }

void TViewMarker::SetCaption(const std::string& Text) {
  Caption = Text;
  if (IsCurrent()) Marker->SetButtonHint(Text);
}

void TViewMarker::SetVisible(bool Value) {
  // The flag is set before the repaint is requested, and the same request serves for showing and
  // for hiding. The button is left to the caller.
  if (Value == Visible) return;
  Visible = Value;
  Invalidate();
}

void TViewMarker::Invalidate() {
  if (IsEmpty()) return;
  // Above the limit one repaint of the whole view replaces a separate request for each point.
  if (Points.size() > kMarkerLocalInvalidateLimit) {
    View.InvalidateAll();
    return;
  }
  for (const auto& point : Points) point->InvalidateSquare();
}

void TViewMarker::ZoomToExtent() {
  if (IsEmpty()) return;
  // Works on a copy, so Extent stays exact. Points (5, 3) and (5, 9) give a width of 0, and the
  // margin is then added in both directions.
  TRealRect r = Extent;
  // A single point, or points on one line, have no area to show.
  if (!(r.Right > r.Left) || !(r.Bottom > r.Top))
    InflateRealRect(r, kMarkerExtentMargin, kMarkerExtentMargin);
  View.SetWindowLocked(r);
}

void TViewMarker::Paint(platform::TCanvas& Canvas, const TWindowDim& Window) {
  if (!Visible || IsEmpty()) return;
  for (const auto& point : Points) point->Paint(Canvas, Window);
}

// Decides anew which points get drawn: first those inside Window, then, if they are too many, a
// thinned selection. Earlier flags are overwritten, so points hidden by thinning can come back
// when fewer lie in the window.
void TViewMarker::SelectVisible(const TWindowDim& Window) {
  std::int32_t count = 0;
  for (const auto& point : Points) {
    point->Visible = Window.PointInWindow(point->Point);
    if (point->Visible) ++count;
  }
  if (count <= kMarkerThinningLimit) return;
  // Every (step + 1)-th point of the list keeps its state; the rest hide.
  const std::size_t period = static_cast<std::size_t>(count / 256 + 1) + 1;
  for (std::size_t i = 0; i < Points.size(); ++i)
    if (i % period != 0) Points[i]->Visible = false;
}

void TViewMarker::ResetVisible() {
  // The marker ends up shown exactly when it has points.
  SetVisible(!IsEmpty());
  if (Marker != nullptr) Marker->SyncButton();
}

void TViewMarker::MakeCurrent() {
  if (Marker == nullptr) return;
  Marker->SetCurrent(this);
  // Set here and not in SetCurrent, so the hint is refreshed even when this view marker was
  // already the current one.
  Marker->SetButtonHint(Caption);
}

void TViewMarker::Command(std::int32_t Tag) {
  if (Marker != nullptr) Marker->CommandOn(*this, Tag);
}

void TViewMarker::StartPick() {
  auto tool = std::make_unique<TLWskPunktKrzyz>(
      View.Status(),
      [this](TKrzyz* Sender) {
        TLatchEntry entry;
        static_cast<TLatchKrzyz*>(Sender)->GetPrevEntry(entry);
        PickPoint(TRealPoint{entry.X, entry.Y});
        // The tool stays: every further click adds a point.
        return false;
      },
      "Wstaw marker.");
  View.SetKrzyz(std::move(tool));
}

void TViewMarker::PickPoint(const TRealPoint& Point) {
  // The earlier points show again with the new one.
  if (!Visible && !IsEmpty()) View.InvalidateAll();
  AddPointMarker(std::make_unique<TWidocznyMarker>(Point, *this));
  Visible = true;
  if (Marker != nullptr) Marker->SyncButton();
  SetCaption("Wskazane");
}

void TViewMarker::Flash() {
  if (!Visible || IsEmpty()) return;
  Flashes.push_back(std::make_unique<TFlashMarker>(*this, &View));
}

void TViewMarker::ButtonClick(TToolbarButton& Button) {
  // The button has already changed its state when this runs. If it agrees with the marker there is
  // nothing to do; otherwise the marker follows the button, except that an empty marker sends the
  // button back up.
  if (Button.Down() == Visible) return;
  if (IsEmpty()) {
    Button.SetDown(false);
    return;
  }
  Visible = Button.Down();
  Invalidate();
}

void TViewMarker::UpdateMenu(platform::TMenuItem& Menu) const {
  for (int i = 0; i < Menu.Count(); ++i) {
    platform::TMenuItem* item = Menu.Items(i);
    switch (item->Tag()) {
      // Flashing is offered up to a limited number of points, as each step of a flash repaints a
      // ring around those in the window.
      case kMarkerFlash: item->SetEnabled(!IsEmpty() && Points.size() <= kMarkerFlashLimit); break;
      case kMarkerClear:
      case kMarkerZoom: item->SetEnabled(!IsEmpty()); break;
      default: break;
    }
  }
}

void TViewMarker::UpdateMenu() const {
  TMarkerSet* set = TMarkerSet::Instance();
  if (set != nullptr && set->Popup != nullptr) UpdateMenu(set->Popup->Items());
}

// Destroys the flash. A pointer no longer in the list is merely compared and removes nothing, so a
// flash that Clear has already freed does no harm here.
void TViewMarker::RemoveFlash(TFlashMarker* Flash) {
  std::erase_if(Flashes, [Flash](const std::unique_ptr<TFlashMarker>& f) { return f.get() == Flash; });
}

// --- TFlashMarker ----------------------------------------------------------------

TFlashMarker::TFlashMarker(TViewMarker& AViewMarker, TTvView* AView) : View(AView), Owner(AViewMarker) {
  Timer = std::make_unique<platform::TTimer>();
  Timer->SetInterval(kIntervalMs);
  Timer->OnTimer = [this] { Tick(); };
  Timer->SetEnabled(true);
  // The points must refer to the flash before the first repaint, since they paint the ring through
  // that pointer.
  Mark(true);
  InvalidateRings();
}

TFlashMarker::~TFlashMarker() {
  if (Timer) Timer->SetEnabled(false);
  // Points that meanwhile belong to another flash keep it; just the references to this one are
  // cleared.
  for (const auto& point : Owner.Points)
    if (point->Flash == this) point->Flash = nullptr;
}

void TFlashMarker::Mark(bool On) {
  // Without a View the points are marked whatever view they belong to; with one, just those whose
  // owner lies in that view.
  for (const auto& point : Owner.Points)
    if (View == nullptr || &point->Owner->View == View) point->Flash = On ? this : nullptr;
}

void TFlashMarker::Tick() {
  if (ended_) return;
  // On the last step the points are unmarked before the repaint, so that this repaint wipes the
  // ring instead of drawing it again.
  Mark(Step < kLastStep);
  InvalidateRings();
  ++Step;
  if (Step <= kLastStep) return;
  // Freed outside the timer's own handler, while its view marker lives.
  ended_ = true;
  Timer->SetEnabled(false);
  // The weak pointer fails to lock once the view marker is gone, and the flag reads false while it
  // is being destroyed. Owner and flash are used only after both tests.
  platform::QueueCall([alive = std::weak_ptr<bool>(Owner.alive_), owner = &Owner, flash = this] {
    const std::shared_ptr<bool> live = alive.lock();
    if (live && *live) owner->RemoveFlash(flash);
  });
}

void TFlashMarker::InvalidateRings() const {
  TTvView& view = View != nullptr ? *View : Owner.View;
  if (view.Destroying()) return;
  const std::int32_t r = Radius();
  // The square inscribed in the circle is left alone.
  const std::int32_t inner = 256 * r / 362 - 1;
  const TWindowDim& window = *view.Dims();
  for (const auto& point : Owner.Points) {
    if (!window.PointInWindow(point->Point)) continue;
    const TPoint c = window.WorldToDevicePt(point->Point);
    const std::int32_t side = 2 * r + 1;
    view.InvalidateRect(c.X - r, c.Y - r, side, r - inner);                   // above
    view.InvalidateRect(c.X - r, c.Y + inner + 1, side, r - inner);           // below
    view.InvalidateRect(c.X - r, c.Y - inner, r - inner, 2 * inner + 1);      // left
    view.InvalidateRect(c.X + inner + 1, c.Y - inner, r - inner, 2 * inner + 1);  // right
  }
}

void TFlashMarker::Paint(platform::TCanvas& Canvas, std::int32_t X, std::int32_t Y) const {
  if (Owner.Marker == nullptr) return;
  const std::int32_t r = Radius();
  const platform::TPen savedPen = Canvas.Pen();
  const platform::TBrush savedBrush = Canvas.Brush();
  // The inside-frame style keeps the 2-pixel line within the ellipse's box, and so within the
  // strips that InvalidateRings repaints. The clear brush leaves the marker and the map visible
  // inside the ring.
  Canvas.SetPen(platform::TPen{Owner.Marker->Color, platform::psInsideFrame, 2, platform::pmCopy});
  Canvas.SetBrush(platform::TBrush{platform::clWhite, platform::bsClear});
  Canvas.Ellipse(platform::TGdiRect{X - r, Y - r, X + r, Y + r});
  Canvas.SetPen(savedPen);
  Canvas.SetBrush(savedBrush);
}
