/*
 * Edits the palette and the polygons of one hatched-area set while its map view stays usable. The
 * palette buttons change the slot of the selected grid row; the tool buttons start a pointing tool
 * in the view, whose points come back through StartPicking to FindAt, ModifyAt, RemoveAt or AddAt.
 * Changes to the polygon list are made under the set's draw lock, then the set is marked modified
 * and a redraw is asked for. The set, the view and the tool can each go before the window, so
 * callbacks and code after a modal dialog check self_ first.
 */
#include "fills/windows/editfilledarea.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <string>
#include <utility>

#include "cadastre/view/ntvview.h"
#include "drawing/realcanvas.h"
#include "fills/layers/filledarea.h"
#include "fills/layers/styles.h"
#include "fills/windows/polygonparamwnd.h"
#include "foundation/geometry/polygon.h"
#include "objects/libraries/styledcanvas.h"
#include "platform/gui/app/help.h"
#include "platform/gui/controls/controls_menus.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/controls/stringgrid.h"
#include "platform/gui/forms/dialogs.h"
#include "view/core/tvview.h"
#include "view/markers/pointmarkers.h"
#include "view/measure/measure.h"
#include "view/tools/krzyzconf.h"
#include "view/tools/pointtools.h"

using namespace platform;

// Named, not anonymous: the unity build puts this file beside others.
namespace editfilledarea {

constexpr int kButtonSide = 24;
constexpr int kGap = 4;
constexpr int kDesignWidth = 330;
constexpr int kGridHeight = 220;
// The tool buttons stay down one at a time.
constexpr int kToolGroup = 1;

constexpr char kAddColourCaption[] = "Dodawanie koloru";
constexpr char kAddColourPrompt[] = "Podaj opis";
constexpr char kChangeDescrCaption[] = "Zmiana opisu";
constexpr char kChangeDescrPrompt[] = "Podaj nowy opis";
// A ring needs three corners; fewer marked points outline nothing.
constexpr char kTooFewMarkerPoints[] = "Obrys markera musi mieć co najmniej 3 punkty";

// The captions AddPolygonBtn takes by the menu item's tag, in place of the
// glyphs: sublayer, layer, all layers, marker.
constexpr const char* kAddCaptions[] = {"+P", "+W", "+Ws", "+M"};

// Tells the user why a command is refused; the callers return right after it, before anything in
// the set has changed.
void Stop(const std::string& Text) { MessageBox(Text, "", MB_OK | MB_ICONERROR); }

}  // namespace editfilledarea

// Builds the controls in code, then fills the grid. FillColorRows must come last because it needs
// Viewer, and the state of AddPolygonBtn follows from the HasRows it sets.
TEditFilledArea::TEditFilledArea(TFilledArea& Set, TTvView& View) : set_(&Set), view_(&View) {
  using namespace editfilledarea;
  SetName("EditFilledArea");
  SetCaption(kEditFilledAreaCaption + Set.Title);
  SetFormStyle(TFormStyle::StayOnTop);
  SetBorderStyle(TFormBorderStyle::SizeToolWin);
  SetHelpContext(kEditFilledAreaHelp);
  CloseOnEscape(*this);

  int left = kGap;
  // Places each button at the running position left and moves it on by 25: the first four stand at
  // 4, 29, 54 and 79, and after the extra gap Find stands at 108. A group other than 0 makes the
  // button stay down, and AllowAllUp lets a second click raise it, which the click handlers take
  // as the order to end the tool.
  auto button = [&](const char* Name, const char* Caption, const char* Hint, int Group) {
    auto* b = Create<TSpeedButton>(this, Name);
    b->SetCaption(Caption);
    b->SetHint(Hint);
    b->SetShowHint(true);
    b->SetFlat(true);
    b->SetBounds(left, kGap, kButtonSide, kButtonSide);
    if (Group != 0) {
      b->SetGroupIndex(Group);
      b->SetAllowAllUp(true);
    }
    left += kButtonSide + 1;
    return b;
  };
  Add = button("Add", "+", "Dodaj nowy kolor do palety", 0);
  Remove = button("Remove", "-", "Usuń zaznaczony kolor z palety", 0);
  Color = button("Color", "K", "Zmień kolor", 0);
  Descr = button("Descr", "O", "Zmień opis", 0);
  left += kGap;
  Find = button("Find", "Z", "Znajdź szrafurę", kToolGroup);
  ModifyPolygonBtn = button("ModifyPolygonBtn", "M", "Modyfikuj szrafurę", kToolGroup);
  AddPolygonBtn = button("AddPolygonBtn", kAddCaptions[0], "Dodaj obszar do szrafury", kToolGroup);
  RemovePolygonBtn = button("RemovePolygonBtn", "X", "Usuń zaszrafurowany obszar", kToolGroup);
  left += kGap;
  UndoBtn = button("UndoBtn", "<", "Przywróć usunięty zaszrafurowany obszr", 0);
  UndoBtn->SetEnabled(false);
  HelpBtn = button("HelpBtn", "?", "Wyświetl pomoc", 0);

  Add->OnClick = [this](TComponent&) { AddClick(); };
  Remove->OnClick = [this](TComponent&) { RemoveClick(); };
  Color->OnClick = [this](TComponent&) { ColorClick(); };
  Descr->OnClick = [this](TComponent&) { DescrClick(); };
  Find->OnClick = [this](TComponent&) { FindClick(); };
  ModifyPolygonBtn->OnClick = [this](TComponent&) { ModifyPolygonBtnClick(); };
  AddPolygonBtn->OnClick = [this](TComponent&) { AddPolygonBtnClick(); };
  AddPolygonBtn->OnMouseDown = [this](TComponent&, TMouseButton Button, TShiftState, int X, int Y) {
    AddPolygonBtnMouseDown(Button, X, Y);
  };
  RemovePolygonBtn->OnClick = [this](TComponent&) { RemovePolygonBtnClick(); };
  UndoBtn->OnClick = [this](TComponent&) { UndoBtnClick(); };
  HelpBtn->OnClick = [this](TComponent&) { HelpBtnClick(); };

  AddPolygonMenu = Create<TPopupMenu>(nullptr, "AddPolygonMenu");
  auto item = [this](const char* Name, const char* Caption, int Tag) {
    auto* i = Create<TMenuItem>(nullptr, Name);
    i->SetCaption(Caption);
    i->SetRadioItem(true);
    i->SetGroupIndex(1);
    i->SetTag(Tag);
    // The item passes itself on, so that one handler serves the four sources of an outline.
    i->OnClick = [this, i](TComponent&) { PolygonMenuClick(*i); };
    AddPolygonMenu->Items().Add(i);
    return i;
  };
  SubLayerAdd = item("SubLayerAdd", "Z podwarstwy", 0);
  LayerAdd = item("LayerAdd", "Z warstwy", 1);
  AllLayerAdd = item("AllLayerAdd", "Z warstw", 2);
  MarkerAdd = item("MarkerAdd", "Z markera", 3);
  SubLayerAdd->SetChecked(true);

  ColorDialog = Create<TColorDialog>(nullptr, "ColorDialog");
  ColorDialog->SetFullOpen(true);

  const int top = kGap + kButtonSide + kGap;
  // The width designed for the grid's resolution, on this screen's.
  const int width = MulDivRound(kDesignWidth, ScreenPixelsPerInch(), 120);
  Viewer = Create<TFillColourViewer>(this, "Viewer");
  Viewer->SetColCount(2);
  Viewer->SetFixedCols(0);
  Viewer->SetFixedRows(1);
  Viewer->SetOptions(goRowSelect);
  Viewer->SetCells(0, 0, "Kolor");
  Viewer->SetCells(1, 0, "Opis");
  Viewer->SetColWidths(0, 50);
  Viewer->SetBounds(kGap, top, width - 2 * kGap, kGridHeight);
  // The description column takes what the 50 wide colour column leaves, less 24 kept free. With
  // width 330 that is 330 - 8 - 50 - 24 = 248; it never gets narrower than 50.
  Viewer->SetColWidths(1, std::max(50, width - 2 * kGap - 50 - 24));
  SetClientWidth(width);
  SetClientHeight(top + kGridHeight + kGap);
  // The grid follows the window's size; the lower bounds 60 and 40 keep its width and height
  // positive however small the window is made.
  OnResize = [this](TComponent&) {
    Viewer->SetBounds(editfilledarea::kGap, Viewer->Top(), std::max(60, ClientWidth() - 2 * editfilledarea::kGap),
                      std::max(40, ClientHeight() - Viewer->Top() - editfilledarea::kGap));
    Viewer->Invalidate();
  };

  FillColorRows();
  AddPolygonBtn->SetEnabled(HasRows);
}

// Clearing *self_ comes first, so that a tool callback arriving while ReleaseTools runs finds no
// window. EditWindow is cleared only if it still points here, since DoClose or Detach may have
// done it already.
TEditFilledArea::~TEditFilledArea() {
  *self_ = nullptr;
  ReleaseTools();
  if (set_ != nullptr && set_->EditWindow == this) set_->EditWindow = nullptr;
}

// --- Rows ---------------------------------------------------------------------------------------

void TEditFilledArea::FillColorRows() {
  // HasRows is false both for an empty palette and once the set is gone; the palette commands test
  // it because the grid may still show a row without a slot.
  HasRows = set_ != nullptr && Viewer->Fill(*set_);
}

int TEditFilledArea::SelectedSlot() const { return Viewer->SlotOf(Viewer->Row()); }

void TEditFilledArea::SelectRow(int Row) {
  if (Row >= Viewer->FixedRows() && Row < Viewer->RowCount()) Viewer->SetRow(Row);
}

// A slot that has no row leaves the selection as it is.
void TEditFilledArea::SelectSlot(int Slot) {
  const int row = Viewer->RowOf(Slot);
  if (row > 0) SelectRow(row);
}

// --- Colours ------------------------------------------------------------------------------------

void TEditFilledArea::AddClick() {
  using namespace editfilledarea;
  if (set_ == nullptr) return;
  // Takes the lowest free slot, a negative colour marking a free one: with 0 and 2 in use the new
  // colour goes to 1. The search comes before the dialogs, so a full palette is reported before
  // the user has chosen anything.
  int slot = -1;
  for (int s = 0; s < kFillColourSlots && slot < 0; ++s)
    if (set_->ColourSlots[static_cast<std::size_t>(s)].Colour < 0) slot = s;
  if (slot < 0) {
    Stop(kNoMoreColours);
    return;
  }
  if (!ColorDialog->Execute()) return;
  std::string description;
  if (!InputQuery(kAddColourCaption, kAddColourPrompt, description)) return;
  // Written only after both dialogs were accepted, so cancelling either leaves the slot free. The
  // mask keeps the three colour bytes; the stored value thus cannot be negative and be taken for a
  // free slot.
  set_->SetColor(slot, static_cast<std::int32_t>(ColorDialog->Color() & 0x00FFFFFF));
  set_->SetColorDescription(slot, std::move(description));
  set_->Modified = true;
  FillColorRows();
  // The new colour's row, wherever its slot put it: the next polygon added
  // takes the colour just made.
  SelectSlot(slot);
  AddPolygonBtn->SetEnabled(HasRows);
}

void TEditFilledArea::RemoveClick() {
  if (set_ == nullptr || !HasRows) return;
  const int slot = SelectedSlot();
  if (slot < 0) return;
  // Polygons refer to their colour by slot number, so a slot still used by one of them must not be
  // freed.
  for (const auto& p : set_->Polygons)
    if (p->ColourSlot == slot) {
      editfilledarea::Stop(kColourInUse);
      return;
    }
  set_->SetColor(slot, -1);
  set_->SetColorDescription(slot, {});
  set_->Modified = true;
  const int row = Viewer->Row();
  FillColorRows();
  // Keeps the selection at the same height. If row 3 was selected and the grid now has 3 rows,
  // heading included, row 2 is selected instead.
  SelectRow(row < Viewer->RowCount() ? row : Viewer->RowCount() - 1);
  // Without a colour no polygon can be added, so a running add tool is ended before its button is
  // disabled.
  if (!HasRows && AddPolygonBtn->Down()) {
    ReleaseTools();
    AddPolygonBtn->SetDown(false);
  }
  AddPolygonBtn->SetEnabled(HasRows);
  // Removed polygons of that colour could not come back: they go.
  std::erase_if(Removed, [slot](const std::unique_ptr<TFilledPolygon>& p) { return p->ColourSlot == slot; });
  UndoBtn->SetEnabled(!Removed.empty());
}

void TEditFilledArea::ColorClick() {
  if (set_ == nullptr || !HasRows) return;
  const int slot = SelectedSlot();
  if (slot < 0) return;
  ColorDialog->SetColor(static_cast<TColor>(set_->ColourSlots[static_cast<std::size_t>(slot)].Colour));
  if (!ColorDialog->Execute()) return;
  const auto colour = static_cast<std::int32_t>(ColorDialog->Color() & 0x00FFFFFF);
  set_->SetColor(slot, colour);
  set_->Modified = true;
  // The grid holds its own copy of the row's colour; it is changed here too, which spares a refill
  // and keeps the selection.
  const int row = Viewer->Row();
  if (row >= 0 && row < static_cast<int>(Viewer->RowColours.size()))
    Viewer->RowColours[static_cast<std::size_t>(row)] = colour;
  Viewer->Invalidate();
  Redraw(false);
}

void TEditFilledArea::DescrClick() {
  using namespace editfilledarea;
  if (set_ == nullptr || !HasRows) return;
  const int slot = SelectedSlot();
  if (slot < 0) return;
  std::string description = set_->ColourSlots[static_cast<std::size_t>(slot)].Description;
  if (!InputQuery(kChangeDescrCaption, kChangeDescrPrompt, description)) return;
  set_->SetColorDescription(slot, description);
  // Column 1 holds the descriptions, so the one cell is rewritten without filling the grid again.
  Viewer->SetCells(1, Viewer->Row(), description);
  set_->Modified = true;
}

// --- Picking tools ------------------------------------------------------------------------------

void TEditFilledArea::StartPicking(TSpeedButton& Button, const char* Prompt,
                                   void (TEditFilledArea::*Pick)(const TRealPoint&)) {
  if (view_ == nullptr) {
    Button.SetDown(false);
    return;
  }
  // The tool belongs to the view and may outlive the window. It therefore holds a weak reference
  // to self_ instead of this; the pointer is gone or null once the window is, and the callback
  // then answers true to end the picking.
  std::weak_ptr<TEditFilledArea*> self = self_;
  TKrzyzPointEvent onPoint = [self, Pick](TKrzyz* Sender) {
    const std::shared_ptr<TEditFilledArea*> alive = self.lock();
    if (!alive || *alive == nullptr) return true;
    auto* tool = dynamic_cast<TWskPunktKrzyz*>(Sender);
    if (tool != nullptr) ((*alive)->*Pick)(TRealPoint{tool->X, tool->Y});
    // The tool goes on picking until the user ends it.
    return false;
  };
  TWskPunktKrzyz* tool = nullptr;
  // A cadastral view starts the tool itself; for another view the tool is made here and handed
  // over. The raw pointer is taken before the move, since made is empty afterwards.
  if (auto* cadastral = dynamic_cast<TNTvView*>(view_)) {
    tool = cadastral->StartWskPunktKrzyz(0, std::move(onPoint), Prompt);
  } else {
    auto made = std::make_unique<TWskPunktKrzyz>(view_->Status(), std::move(onPoint));
    made->SetHint(Prompt);
    tool = made.get();
    view_->SetKrzyz(std::move(made));
  }
  if (tool == nullptr) {
    Button.SetDown(false);
    return;
  }
  tool_ = tool;
  tool->OnFinish = [self](TKrzyz* Sender, std::int32_t) {
    const std::shared_ptr<TEditFilledArea*> alive = self.lock();
    if (alive && *alive != nullptr) (*alive)->ToolEnded(Sender);
  };
  // The tool's end puts the button up.
  tool->SetButton(&Button);
  Button.SetDown(true);
}

// A finish reported late by an earlier tool must not clear the pointer to the one now running,
// hence the comparison.
void TEditFilledArea::ToolEnded(TKrzyz* Tool) {
  if (Tool == tool_) tool_ = nullptr;
}

// Ends the window's tool and raises the four tool buttons. tool_ is cleared before ResetKrzyz, so
// ToolEnded, called on the way, finds nothing left to do. The view's tool is reset only if it is
// still the one started here; a tool started elsewhere goes on, and a view being destroyed is not
// touched.
void TEditFilledArea::ReleaseTools() {
  TKrzyz* tool = tool_;
  tool_ = nullptr;
  if (tool != nullptr && view_ != nullptr && !view_->Destroying() && view_->Krzyz() == tool) view_->ResetKrzyz();
  for (TSpeedButton* b : {Find, ModifyPolygonBtn, AddPolygonBtn, RemovePolygonBtn})
    if (b != nullptr && b->Down()) b->SetDown(false);
}

void TEditFilledArea::FindClick() {
  // The click has already changed Down(): down means start, up means that the user pressed the
  // button again to stop.
  if (Find->Down()) StartPicking(*Find, kPickPolygonPrompt, &TEditFilledArea::FindAt);
  else ReleaseTools();
}

void TEditFilledArea::ModifyPolygonBtnClick() {
  if (ModifyPolygonBtn->Down()) StartPicking(*ModifyPolygonBtn, kPickPolygonPrompt, &TEditFilledArea::ModifyAt);
  else ReleaseTools();
}

void TEditFilledArea::RemovePolygonBtnClick() {
  if (RemovePolygonBtn->Down()) StartPicking(*RemovePolygonBtn, kPickRemovePrompt, &TEditFilledArea::RemoveAt);
  else ReleaseTools();
}

void TEditFilledArea::AddPolygonBtnClick() {
  if (MarkerAdd->Checked()) {
    // The marker's points are taken at once: no tool, the button up.
    ReleaseTools();
    AddPolygonBtn->SetDown(false);
    const std::vector<TRealPoint> points = MarkerPoints();
    if (!points.empty()) AddPolygonFromPoints(points);
    return;
  }
  // With an empty palette the new polygon would have no colour slot, so no tool is started and the
  // button goes up.
  if (AddPolygonBtn->Down() && HasRows) StartPicking(*AddPolygonBtn, kPickAreaPrompt, &TEditFilledArea::AddAt);
  else ReleaseTools();
}

void TEditFilledArea::AddPolygonBtnMouseDown(TMouseButton Button, int X, int Y) {
  if (Button != TMouseButton::Right) return;
  // The marker may have changed since the last time, so the item is enabled afresh at each
  // opening. One point is enough to enable it; fewer than three are refused by
  // AddPolygonFromPoints.
  MarkerAdd->SetEnabled(!MarkerPoints().empty());
  int x = X;
  int y = Y;
  MousePointToScreen(*AddPolygonBtn, x, y);
  AddPolygonMenu->SetPopupComponent(AddPolygonBtn);
  AddPolygonMenu->Popup(x, y);
}

void TEditFilledArea::PolygonMenuClick(TMenuItem& Item) {
  for (TMenuItem* i : {SubLayerAdd, LayerAdd, AllLayerAdd, MarkerAdd}) i->SetChecked(i == &Item);
  // The tag is an index into the four captions, so it is clamped to 0 to 3; tag 1 gives "+W".
  const auto tag = static_cast<std::size_t>(std::clamp<std::intptr_t>(Item.Tag(), 0, 3));
  AddPolygonBtn->SetCaption(editfilledarea::kAddCaptions[tag]);
  // A running tool is ended before the choice is acted on. The button is then set down by code,
  // because AddPolygonBtnClick reads Down() to decide whether to start; for the marker it stays
  // up, as no tool is needed.
  if (AddPolygonBtn->Down()) ReleaseTools();
  if (&Item != MarkerAdd && HasRows) AddPolygonBtn->SetDown(true);
  AddPolygonBtnClick();
}

// Brings back the polygon removed last, so repeated use goes backwards through the removals. It
// joins the end of Polygons, not its former place.
void TEditFilledArea::UndoBtnClick() {
  if (set_ == nullptr || Removed.empty()) return;
  {
    // The lock covers only the change of the list and is released before the redraw is asked for.
    // The moved-from, empty entry of Removed is dropped after it.
    std::unique_lock lock(set_->DrawLock());
    set_->Polygons.push_back(std::move(Removed.back()));
  }
  Removed.pop_back();
  set_->Modified = true;
  UndoBtn->SetEnabled(!Removed.empty());
  Redraw(false);
}

void TEditFilledArea::HelpBtnClick() { ShowHelp(HelpFile(), kEditFilledAreaHelp); }

// --- Picks --------------------------------------------------------------------------------------

void TEditFilledArea::FindAt(const TRealPoint& P) {
  // Here and in the other picks set_ can be null, because closing the window lets go of the set
  // before the window itself is freed.
  if (set_ == nullptr) return;
  TFilledPolygon* polygon = set_->FindPolygonAt(P.X, P.Y);
  if (polygon == nullptr) {
    ++Signals;
    PlaySignal(KrzyzConf(), kSignalError);
    return;
  }
  // Shows the found polygon's colour in the palette; that slot is also the one a polygon added
  // next would take.
  SelectSlot(polygon->ColourSlot);
  const TDescriptionParts parts = polygon->SplitDescription();
  std::string hint;
  switch (parts.Kind) {
    case dkParcel:
      hint = "Działka: " + parts.Second;
      break;
    case dkObject:
      hint = "Obiekt: " + parts.First + "   nr: " + parts.Second;
      break;
    case dkOther:
      hint = "Szrafura: " + parts.Second;
      break;
    default:
      break;
  }
  // Set for every kind: one not listed above leaves the hint empty, so the text of the previous
  // pick does not stay. Without a running tool nothing happens.
  if (auto* tool = dynamic_cast<THintKrzyz*>(tool_)) tool->SetHint(hint);
}

void TEditFilledArea::ModifyAt(const TRealPoint& P) {
  if (set_ == nullptr) return;
  TFilledPolygon* polygon = set_->FindPolygonAt(P.X, P.Y);
  if (polygon == nullptr) return;
  // A copy of the shared pointer, not of this: the modal dialog lets other events run, and if the
  // window is destroyed meanwhile, *self can still be read while members cannot.
  const std::shared_ptr<TEditFilledArea*> self = self_;
  auto dialog = MakeForm<TPolygonParamWnd>(*set_, *polygon, true);
  if (dialog->ShowModal() != mrOk || *self == nullptr) return;
  set_->Modified = true;
  // StyleSlot is checked against the table size before it is used as an index; a slot outside it
  // counts as style -1.
  const std::int32_t style = polygon->StyleSlot < kFillStyleSlots ? set_->StyleSlots[polygon->StyleSlot] : -1;
  // A hatch lets the map under it show: the whole map is drawn again.
  Redraw(style > kLastPatternStyle);
}

void TEditFilledArea::RemoveAt(const TRealPoint& P) {
  if (set_ == nullptr) return;
  TFilledPolygon* polygon = set_->FindPolygonAt(P.X, P.Y);
  if (polygon == nullptr) return;
  {
    // The redraw thread may be walking Polygons, so the search by address and the erasing are done
    // under one lock. Ownership moves to Removed, which keeps the polygon for UndoBtnClick; only
    // the empty entry is erased.
    std::unique_lock lock(set_->DrawLock());
    auto it = std::find_if(set_->Polygons.begin(), set_->Polygons.end(),
                           [polygon](const std::unique_ptr<TFilledPolygon>& p) { return p.get() == polygon; });
    if (it == set_->Polygons.end()) return;
    Removed.push_back(std::move(*it));
    set_->Polygons.erase(it);
  }
  set_->Modified = true;
  UndoBtn->SetEnabled(true);
  // What lay under the polygon shows again: the whole map is drawn.
  Redraw(true);
}

// Looks for the closed area round the point, shows its edges on the map and lets
// AddPolygonFromPoints ask for the parameters. If no outline is found, nothing is said and the
// tool goes on.
void TEditFilledArea::AddAt(const TRealPoint& P) {
  if (set_ == nullptr || view_ == nullptr) return;
  // The same order as the menu tags: 0 sublayer, 1 layer, 2 all layers.
  const std::uint8_t scope = SubLayerAdd->Checked() ? 0 : LayerAdd->Checked() ? 1 : 2;
  std::unique_ptr<TRealPointsList> outline = view_->ClosedAreaOutline(P, kSearchingArea, scope);
  if (!outline || outline->Count() < 2) return;
  std::vector<TRealPoint> points;
  for (std::int32_t i = 0; i < outline->Count(); ++i) points.push_back(outline->GetPoint(i));
  // The outline ends on its first point; the ring is closed again below.
  if (points.size() > 1 && points.front().X == points.back().X && points.front().Y == points.back().Y)
    points.pop_back();
  // The area's edges over the map while its parameters are asked for.
  std::vector<TPaintItem*> lines;
  // One line per edge, the closing edge first: for points 0, 1, 2 the lines are 0-2, 0-1 and 1-2.
  // The view owns the lines; the list keeps bare pointers only to recognise them later.
  for (std::size_t i = 0; i < points.size(); ++i) {
    const TRealPoint& a = i == 0 ? points.front() : points[i - 1];
    const TRealPoint& b = i == 0 ? points.back() : points[i];
    auto line = std::make_unique<TDlugoscLine>(a, b);
    lines.push_back(line.get());
    view_->PaintItems.push_back(std::move(line));
  }
  view_->InvalidateAll();
  // Remembered because view_ may be null after the dialog; it is compared, not used.
  TTvView* view = view_;
  const std::shared_ptr<TEditFilledArea*> self = self_;
  AddPolygonFromPoints(points);
  // The window may have let go of its view meanwhile (the view went, and
  // its paint items with it).
  if (*self == nullptr || view_ != view) return;
  // Reached after OK and after cancel alike. Only the lines added above are taken out, matched by
  // address; other paint items stay.
  std::erase_if(view_->PaintItems, [&lines](const std::unique_ptr<TPaintItem>& item) {
    return std::find(lines.begin(), lines.end(), item.get()) != lines.end();
  });
  view_->InvalidateAll();
}

// Makes a closed ring of the points, in the colour of the selected row, and adds it to the set
// once the parameter dialog is accepted. Points come without a repeated first point, since the
// ring is closed here.
void TEditFilledArea::AddPolygonFromPoints(const std::vector<TRealPoint>& Points) {
  if (set_ == nullptr) return;
  if (Points.size() < 3) {
    editfilledarea::Stop(editfilledarea::kTooFewMarkerPoints);
    return;
  }
  const int slot = SelectedSlot();
  if (slot < 0) return;
  std::vector<TFillPoint> ring;
  ring.reserve(Points.size() + 1);
  // The extent starts inside out, so the first point sets all four bounds. lowest() is needed for
  // the maxima: min() of a double is a tiny positive number and would be wrong for negative
  // coordinates.
  TPolygonExtent extent{std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest(),
                        std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest()};
  for (const TRealPoint& p : Points) {
    // The fill point takes Y first: a point with X 100 and Y 200 becomes {200, 100}.
    ring.push_back(TFillPoint{p.Y, p.X});
    extent.MinY = std::min(extent.MinY, p.Y);
    extent.MaxY = std::max(extent.MaxY, p.Y);
    extent.MinX = std::min(extent.MinX, p.X);
    extent.MaxX = std::max(extent.MaxX, p.X);
  }
  // Repeats the first point to close the ring, so four corners give five entries.
  ring.push_back(ring.front());
  auto polygon = std::make_unique<TFilledPolygon>(static_cast<std::uint16_t>(slot), 0, extent, std::move(ring),
                                                  std::string());
  const std::shared_ptr<TEditFilledArea*> self = self_;
  auto dialog = MakeForm<TPolygonParamWnd>(*set_, *polygon, false);
  // The polygon belongs to this function until OK; on cancel it is freed and the set stays as it
  // was. set_ is tested as well, because a window closed but not yet freed has let go of its set
  // while *self is still valid.
  if (dialog->ShowModal() != mrOk || *self == nullptr || set_ == nullptr) return;
  {
    std::unique_lock lock(set_->DrawLock());
    set_->Polygons.push_back(std::move(polygon));
  }
  set_->Modified = true;
  Redraw(false);
}

// Empty without a view, without markers, or when the last marker is not a TViewMarker; the popup
// menu and the add button both take empty as nothing to offer.
std::vector<TRealPoint> TEditFilledArea::MarkerPoints() const {
  std::vector<TRealPoint> points;
  if (view_ == nullptr || view_->ViewMarkers.empty()) return points;
  // The view's own marker is the last one.
  if (const auto* marker = dynamic_cast<const TViewMarker*>(view_->ViewMarkers.back().get()))
    for (const auto& p : marker->Points) points.push_back(p->Point);
  return points;
}

// --- Drawing and life ---------------------------------------------------------------------------

void TEditFilledArea::Redraw(bool Full) {
  if (view_ == nullptr || set_ == nullptr) return;
  if (TDefRealCanvas* canvas = view_->GetCanvas()) canvas->SetStateBit7(true);
  if (Full) view_->StartRedraw();
  else view_->QueueRedraw(set_);
}

// Action is set after the base call, so the window is freed whatever the base chose. The removed
// polygons go too: undo does not outlast the window.
void TEditFilledArea::DoClose(TCloseAction& Action) {
  TForm::DoClose(Action);
  Action = TCloseAction::Free;
  ReleaseTools();
  Removed.clear();
  if (set_ != nullptr && set_->EditWindow == this) set_->EditWindow = nullptr;
  set_ = nullptr;
}

// Cuts the window off from a set or view that is going away, without the usual close. With the
// view being destroyed, tool_ is dropped first so that the tool is not touched. *self_ is cleared
// before Release(), so callbacks and code waiting behind a modal dialog see that the window is
// gone.
void TEditFilledArea::Detach() {
  if (view_ != nullptr && view_->Destroying()) tool_ = nullptr;
  ReleaseTools();
  if (set_ != nullptr && set_->EditWindow == this) set_->EditWindow = nullptr;
  set_ = nullptr;
  view_ = nullptr;
  Removed.clear();
  *self_ = nullptr;
  SetVisible(false);
  Release();
}

// Keeps one window per set: a second call shows the existing one, and View is then not used. The
// application's form list owns the window; EditWindow only refers to it.
TEditFilledArea& ShowEditWindow(TFilledArea& Set, TTvView& View) {
  if (Set.EditWindow == nullptr) {
    TEditFilledArea* window = ApplicationForms().InsertComponent(MakeForm<TEditFilledArea>(Set, View));
    Set.EditWindow = window;
  }
  Set.EditWindow->Show();
  return *Set.EditWindow;
}

void CloseEditWindow(TFilledArea& Set) {
  // Detach clears EditWindow itself, so a second call does nothing.
  if (Set.EditWindow != nullptr) Set.EditWindow->Detach();
}
