/*
 * Collects an area of the map in four coordinate edits and turns it into a clip object at "OK".
 * ProgramCoordinateSources gathers what the main form and its active document offer, and the
 * constructor sets up the controls from that. Named areas, typed designations, point numbers and
 * the markers all write their numbers as text into X1, Y1, X2 and Y2, the state these ways of
 * entry share. OkClick parses that text into a rectangle or, while PolygonMark is down, copies the
 * marker's polygon instead. AskPrintArea runs the dialog modally and hands back the edits'
 * rectangle.
 */
#include "shell/document/coordinatewnd.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include "cadbase/files/basefiles.h"
#include "cadbase/files/numbers.h"
#include "cadbase/services/pointsservice.h"
#include "controls/toolbars/toolbarbutton.h"
#include "shell/document/cadastral.h"
#include "foundation/errors.h"
#include "foundation/text/numtext.h"
#include "foundation/text/textutil.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "shell/frame/mainform.h"
#include "shell/document/mdichild.h"
#include "shell/document/nmdichild.h"
#include "shell/frame/programsections.h"
#include "view/markers/markers.h"
#include "view/core/tvview.h"

using namespace platform;

namespace {

// Adapts a base's points service to the two questions the dialog asks, so that the dialog itself
// needs no knowledge of record numbers or point records.
class TPointsServiceCoordinates : public TCoordinatePointsI {
public:
  explicit TPointsServiceCoordinates(TPointsService& Service) : service_(Service) {}

  bool FormatNumber(std::string_view Text, std::string& Key) override {
    return FormatNumberFieldEx(Text, service_.Base.PointFormat, Key);
  }
  // Looks up the record number first, then reads the record; a negative number means not found. X
  // and Y are written after both steps succeed, so a failure leaves the caller's values alone.
  bool FindPoint(std::string_view Key, double& X, double& Y) override {
    const std::int32_t recNo = service_.FindPoint(Key);
    if (recNo < 0) return false;
    TPointRecord point;
    if (!service_.ReadPoint(recNo, point)) return false;
    X = point.X;
    Y = point.Y;
    return true;
  }

private:
  TPointsService& service_;
};

// A coordinate read from an edit: a finite number, a point as the decimal
// separator; leading and trailing blanks are allowed.
bool ReadCoordinate(const std::string& Text, double& Value) {
  double value = 0.0;
  // The finiteness test turns away infinities and NaN, which could not bound an area. Value stays
  // unchanged on failure.
  if (!TryStrToReal(TrimBlanks(Text), value) || !std::isfinite(value)) return false;
  Value = value;
  return true;
}

double CoordinateOf(const TEdit& Edit) {
  const std::string text = Edit.Text();
  double value = 0.0;
  // The message quotes the text as typed, blanks included, not the trimmed form that was parsed.
  if (!ReadCoordinate(text, value)) throw EConvertError("Błąd konwersji: " + text);
  return value;
}

// Text upper-cased in the letters a to z only (Polish letters stay as
// typed), without leading and trailing blanks.
std::string AreaText(std::string_view Text) {
  std::string result(TrimBlanks(Text));
  // Working byte by byte is enough because just a to z change: " abć " becomes "ABć".
  for (char& c : result)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return result;
}

constexpr unsigned kStop = MB_OK | MB_ICONERROR;

}  // namespace

std::unique_ptr<TCoordinatePointsI> MakeCoordinatePoints(TPointsService* Service) {
  // Null is a valid answer here: the dialog's constructor then disables the point-number edit.
  if (Service == nullptr) return nullptr;
  return std::make_unique<TPointsServiceCoordinates>(*Service);
}

TCoordinateWndSources ProgramCoordinateSources() {
  TCoordinateWndSources sources;
  auto* main = dynamic_cast<TMainForm*>(Application().MainForm());
  // The defaults of the structure serve when the main form is absent or of another class.
  if (main == nullptr) return sources;
  sources.Decimals = EditedConfig(*main).Decimals;
  // A parcels base has no named areas of its own: the program's serve.
  sources.NamedAreas = main->WindowAreas;
  TMDIChild* document = main->ActiveMDIDocument();
  TTvView* view = document != nullptr ? &document->View() : nullptr;
  // SectionsFor is called even with a null view. Sections may end up pointing at the object held
  // by OwnSections; moving the structure later moves just the pointer, so that address stays good.
  sources.Sections = &SectionsFor(*main, view, sources.OwnSections);
  if (view != nullptr) {
    sources.RectMarker = view->RectMarker();
    sources.PolygonMarker = view->PolygonMarker();
  }
  // The glyphs are borrowed from the main form's buttons, and each button is tested first because
  // it may not exist.
  if (main->MarkRect != nullptr) sources.RectGlyph = main->MarkRect->Glyph();
  if (main->PolygonMarkerSB != nullptr) sources.PolygonGlyph = main->PolygonMarkerSB->Glyph();
  return sources;
}

TCoordinateWnd::TCoordinateWnd(std::unique_ptr<TCoordinatePointsI> Points, const std::string& X1Text,
                               const std::string& X2Text, const std::string& Y1Text,
                               const std::string& Y2Text)
    : TCoordinateWnd(std::move(Points), X1Text, X2Text, Y1Text, Y2Text, ProgramCoordinateSources()) {}

TCoordinateWnd::TCoordinateWnd(std::unique_ptr<TCoordinatePointsI> Points, const std::string& X1Text,
                               const std::string& X2Text, const std::string& Y1Text,
                               const std::string& Y2Text, TCoordinateWndSources Sources)
    : points_(std::move(Points)), sources_(std::move(Sources)) {
  // Must come first: the control pointers used below are null until the controls are built.
  BuildControls();
  PointTxt->SetEnabled(points_ != nullptr);

  // A negative setting counts as no decimals, so -1 gives 0.
  decimals_ = sources_.Decimals < 0 ? 0 : sources_.Decimals;
  firstPointNext_ = true;

  // The starting texts go in as given, without parsing or formatting: "0" stays "0" even with two
  // decimals set.
  X1->SetText(X1Text);
  X2->SetText(X2Text);
  Y1->SetText(Y1Text);
  Y2->SetText(Y2Text);

  // The items are added in the order of NamedAreas, because IdentChosen uses the item index
  // directly as an index into that vector.
  for (const TIdent& area : sources_.NamedAreas) Ident->Items().Add(area.Name);

  // A marker without an area gives nothing to take: its button stays off.
  const bool rectMarked = sources_.RectMarker != nullptr && !sources_.RectMarker->IsEmpty();
  if (rectMarked && sources_.RectGlyph != nullptr) RectMarkCoord->SetGlyph(sources_.RectGlyph);
  // Whether a marker can be used is settled once, while the dialog is being made; nothing here
  // enables the button later.
  RectMarkCoord->SetEnabled(rectMarked);
  const bool polygonMarked = sources_.PolygonMarker != nullptr && !sources_.PolygonMarker->IsEmpty();
  if (polygonMarked && sources_.PolygonGlyph != nullptr) PolygonMark->SetGlyph(sources_.PolygonGlyph);
  PolygonMark->SetEnabled(polygonMarked);
}

TCoordinateWnd::~TCoordinateWnd() = default;

void TCoordinateWnd::BuildControls() {
  SetCaption("Współrzędne okna");
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetBorderIcons(biSystemMenu);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(328);
  SetClientHeight(252);

  // The coordinates first: the Tab key goes through the controls as they
  // stand, X1, Y1, X2, Y2, then the area, the point number and the buttons.
  CoordinatesLabel = Create<TLabel>(this, "CoordinatesLabel");
  CoordinatesLabel->SetBounds(8, 12, 200, 16);
  CoordinatesLabel->SetCaption("Współrzędne punktów:");
  RectMarkCoord = Create<TToolbarButton>(this, "RectMarkCoord");
  RectMarkCoord->SetBounds(264, 6, 26, 26);
  RectMarkCoord->SetTabStop(false);
  RectMarkCoord->SetHint("Pobierz współrzędne z prostokąta zaznaczającego");
  RectMarkCoord->SetShowHint(true);
  RectMarkCoord->OnClick = [this](TComponent&) { RectMarkCoordClick(); };
  PolygonMark = Create<TToolbarButton>(this, "PolygonMark");
  PolygonMark->SetBounds(294, 6, 26, 26);
  PolygonMark->SetTabStop(false);
  // A group of its own together with AllowAllUp makes this single button a toggle.
  // PolygonMarkClick and OkClick read its Down state to tell polygon mode from rectangle mode.
  PolygonMark->SetGroupIndex(1);
  PolygonMark->SetAllowAllUp(true);
  PolygonMark->SetHint("Pobierz współrzędne obszaru z markera zaznaczającego dowolny obszar");
  PolygonMark->SetShowHint(true);
  PolygonMark->OnClick = [this](TComponent&) { PolygonMarkClick(); };

  // Makes one labelled edit. Label and Edit are references to the member pointers, so the call
  // sets the members themselves. With Left = 8 the edit spans 36 to 160, which leaves 8 pixels
  // before the second column at 168.
  auto edit = [this](TLabel*& Label, TEdit*& Edit, const char* Name, const char* Caption, int Left, int Top) {
    Label = Create<TLabel>(this, std::string(Name) + "Label");
    Label->SetBounds(Left, Top + 4, 24, 16);
    Label->SetCaption(Caption);
    Edit = Create<TEdit>(this, Name);
    Edit->SetBounds(Left + 28, Top, 124, 21);
    Label->SetFocusControl(Edit);
  };
  edit(X1Label, X1, "X1", "X1:", 8, 40);
  edit(Y1Label, Y1, "Y1", "Y1:", 168, 40);
  edit(X2Label, X2, "X2", "X2:", 8, 68);
  edit(Y2Label, Y2, "Y2", "Y2:", 168, 68);

  IdentLabel = Create<TLabel>(this, "IdentLabel");
  IdentLabel->SetBounds(8, 104, 312, 16);
  IdentLabel->SetCaption("Wybór przez godło lub identyfikator:");
  Ident = Create<TComboBox>(this, "Ident");
  Ident->SetBounds(8, 122, 312, 21);
  Ident->SetStyle(TComboBoxStyle::DropDown);
  IdentLabel->SetFocusControl(Ident);
  // A choice from the list (not typing) takes the chosen area.
  Ident->OnClick = [this](TComponent&) { IdentChosen(); };
  Ident->OnKeyDown = [this](TComponent&, std::uint16_t& Key, TShiftState) {
    if (Key != VK_RETURN) return;
    // Clearing Key marks Enter as used up here, where it means "look up this text" and not "accept
    // the dialog".
    Key = 0;
    IdentEnter();
  };

  PointsLabel = Create<TLabel>(this, "PointsLabel");
  PointsLabel->SetBounds(8, 156, 312, 16);
  PointsLabel->SetCaption("Wybór przez numery dwóch punktów");
  LabelTxt = Create<TLabel>(this, "LabelTxt");
  LabelTxt->SetBounds(8, 180, 150, 16);
  LabelTxt->SetCaption(kFirstPointStart);
  PointTxt = Create<TEdit>(this, "PointTxt");
  PointTxt->SetBounds(168, 176, 152, 21);
  LabelTxt->SetFocusControl(PointTxt);
  PointTxt->OnKeyDown = [this](TComponent&, std::uint16_t& Key, TShiftState) {
    if (Key != VK_RETURN) return;
    Key = 0;
    PointTxtEnter();
  };

  BitBtn1 = Create<TBitBtn>(this, "BitBtn1");
  BitBtn1->SetKind(TBitBtnKind::OK);
  BitBtn1->SetBounds(72, 214, 80, 27);
  // The OK kind closes the dialog with mrOk unless OkClick sets the modal result back to mrNone.
  BitBtn1->OnClick = [this](TComponent&) { OkClick(); };
  BitBtn2 = Create<TBitBtn>(this, "BitBtn2");
  BitBtn2->SetKind(TBitBtnKind::Cancel);
  BitBtn2->SetBounds(176, 214, 80, 27);
  SetActiveControl(X1);
}

double TCoordinateWnd::GetX1() const { return CoordinateOf(*X1); }
double TCoordinateWnd::GetY1() const { return CoordinateOf(*Y1); }
double TCoordinateWnd::GetX2() const { return CoordinateOf(*X2); }
double TCoordinateWnd::GetY2() const { return CoordinateOf(*Y2); }
void TCoordinateWnd::SetX1(double Value) { WriteValue(*X1, Value); }
void TCoordinateWnd::SetY1(double Value) { WriteValue(*Y1, Value); }
void TCoordinateWnd::SetX2(double Value) { WriteValue(*X2, Value); }
void TCoordinateWnd::SetY2(double Value) { WriteValue(*Y2, Value); }

void TCoordinateWnd::SetCoordinates(double AX1, double AY1, double AX2, double AY2) {
  SetX1(AX1);
  SetY1(AY1);
  SetX2(AX2);
  SetY2(AY2);
}

// The value lives on only as this text. With two decimals, 12.3456 keeps two digits after the
// point, and GetX1 or OkClick later reads back that shortened number.
void TCoordinateWnd::WriteValue(TEdit& Edit, double Value) { Edit.SetText(RealToStr(Value, decimals_)); }

void TCoordinateWnd::FocusAndSelect(TCustomEdit& Edit) {
  if (TForm* form = Edit.ParentForm()) form->SetActiveControl(&Edit);
  Edit.SetFocus();
  // With the whole text selected, the next typing replaces the rejected or finished entry.
  Edit.SelectAll();
}

// The lower bounds go to point 1 and the upper bounds to point 2.
void TCoordinateWnd::FillFromExtent(const TExtent& Extent) {
  SetX1(Extent.MinX);
  SetX2(Extent.MaxX);
  SetY1(Extent.MinY);
  SetY2(Extent.MaxY);
}

// Steps between the two points by firstPointNext_. Entering 12 and then 15 puts point 12 in X1, Y1
// and point 15 in X2, Y2; a third number starts over and replaces X1, Y1.
void TCoordinateWnd::PointTxtEnter() {
  const std::string text = PointTxt->Text();
  // Enter on an empty edit while the second point is awaited goes back to the first one. The
  // coordinates already filled stay. An empty text for the first point goes on to the format
  // check.
  if (!firstPointNext_ && text.empty()) {
    firstPointNext_ = true;
    LabelTxt->SetCaption(kFirstPoint);
    return;
  }
  if (points_ == nullptr) return;
  std::string key;
  if (!points_->FormatNumber(text, key)) {
    MessageBox("Zły format punktu", "Błąd", kStop);
    FocusAndSelect(*PointTxt);
    return;
  }
  double x = 0.0;
  double y = 0.0;
  // A failed lookup returns before firstPointNext_ is flipped, so the same point is asked for
  // again.
  if (!points_->FindPoint(key, x, y)) {
    MessageBox("Punktu nie znaleziono", "Błąd", kStop);
    FocusAndSelect(*PointTxt);
    return;
  }
  if (firstPointNext_) {
    SetX1(x);
    SetY1(y);
    LabelTxt->SetCaption(kSecondPoint);
  } else {
    SetX2(x);
    SetY2(y);
    LabelTxt->SetCaption(kFirstPoint);
  }
  // Flipped last, after the coordinates and the prompt have been set for the point just found.
  firstPointNext_ = !firstPointNext_;
  FocusAndSelect(*PointTxt);
}

void TCoordinateWnd::IdentChosen() {
  const int index = Ident->ItemIndex();
  // The index is negative when no item is chosen, and then the edits are left as they are.
  if (index < 0 || index >= static_cast<int>(sources_.NamedAreas.size())) return;
  FillFromExtent(sources_.NamedAreas[static_cast<std::size_t>(index)].Extent);
}

void TCoordinateWnd::IdentEnter() {
  const std::string typed = Ident->Text();
  if (typed.empty()) return;
  const std::string name = AreaText(typed);
  TExtent extent;
  // The lookup uses the upper-cased name, and Ident takes that form only on success; after an
  // error the user's own typing stays to be corrected. A null Sections leads to the same message
  // as an unknown name.
  if (sources_.Sections != nullptr && sources_.Sections->GetSectionExtent(name, extent)) {
    Ident->SetText(name);
    FillFromExtent(extent);
    return;
  }
  MessageBox("Nieznany identyfikator obszaru", "Błąd", kStop);
}

void TCoordinateWnd::RectMarkCoordClick() {
  if (sources_.RectMarker == nullptr) return;
  const TRealRect r = sources_.RectMarker->GetRect();
  // SetCoordinates takes its values point by point (X1, Y1, X2, Y2), unlike the constructor's
  // texts, which come as X1, X2, Y1, Y2.
  SetCoordinates(r.Left, r.Top, r.Right, r.Bottom);
}

void TCoordinateWnd::PolygonMarkClick() {
  const bool up = !PolygonMark->Down();
  // Done before the marker test, so the edits follow the button even when there is no marker to
  // take bounds from.
  for (TEdit* edit : {X1, Y1, X2, Y2}) edit->SetEnabled(up);
  if (sources_.PolygonMarker == nullptr) return;
  TRealRect r;
  sources_.PolygonMarker->GetRect(r);
  SetCoordinates(r.Left, r.Top, r.Right, r.Bottom);
}

void TCoordinateWnd::OkClick() {
  // In polygon mode the texts of the edits are not checked, since the result comes from the marker
  // alone.
  if (PolygonMark->Down()) {
    TViewPolygonMarker* marker = sources_.PolygonMarker;
    if (marker == nullptr || marker->IsEmpty()) {
      // Only a caller that pressed the button of an unmarked view gets
      // here: there is no area to hand back.
      SetModalResult(mrNone);
      MessageBox("Nie zaznaczono obszaru markerem", "Błąd", kStop);
      return;
    }
    // A copy of the marker's clip: the marker keeps (and renews) its own.
    const auto* markerClip = dynamic_cast<const TPolygonClip*>(&marker->GetClip());
    // The polygon is needed in its own type for copying, so a clip of another class or without a
    // polygon is treated as an internal error, not as a user's mistake.
    if (markerClip == nullptr || markerClip->Polygon() == nullptr)
      throw EInternalError("TCoordinateWnd.OkClick: brak wielokąta markera");
    clip_ = std::make_unique<TPolygonClip>(markerClip->Polygon()->Clone());
    return;
  }
  double values[4] = {};
  // Fixes the order of checking: the first bad edit in this order gets the message and the focus,
  // and the remaining ones are not looked at.
  TEdit* const order[4] = {X1, X2, Y1, Y2};
  for (int i = 0; i < 4; ++i) {
    if (!ReadCoordinate(order[i]->Text(), values[i])) {
      SetModalResult(mrNone);
      MessageBox("Nieprawidłowa wartość", "", kStop);
      FocusAndSelect(*order[i]);
      return;
    }
  }
  // The values were read as X1, X2, Y1, Y2, but the clip takes them by corner, hence the indexes
  // 0, 2, 1, 3. For X1 = 10, X2 = 30, Y1 = 5, Y2 = 25 the call is TRectClip(10, 5, 30, 25).
  clip_ = std::make_unique<TRectClip>(values[0], values[2], values[1], values[3]);
}

bool TCoordinatePrintArea::AskPrintArea(TTvView& View, TRealRect& Rect, std::string& Ident) {
  TCoordinateWndSources sources = ProgramCoordinateSources();
  // Sections may point into OwnSections, so both are replaced together: the old object goes, and
  // the pointer is set anew before anything uses it.
  sources.OwnSections.reset();
  sources.Sections = View.SheetSections();
  // Point numbers typed in the dialog are looked up in the view's main
  // parcels base.
  TLotsDBI* lots = CadastralOf(&View).LotsDB();
  // Without a parcels base, or with one that gives no points service, the lookup is null and the
  // point-number edit is disabled.
  auto dialog = MakeForm<TCoordinateWnd>(MakeCoordinatePoints(lots != nullptr ? lots->CoordinatePoints() : nullptr),
                                         "0", "0", "0", "0", std::move(sources));
  // On any other close Rect and Ident keep the caller's values.
  if (dialog->ShowModal() != mrOk) return false;
  // Only the edits are read; the clip made by OkClick is not taken and goes with the dialog. After
  // PolygonMarkClick the edits hold the marked polygon's bounds, so the result is a rectangle in
  // that mode too.
  Rect = RealRect(dialog->GetX1(), dialog->GetY1(), dialog->GetX2(), dialog->GetY2());
  Ident = dialog->Ident->Text();
  return true;
}
