/*
 * Builds the form that edits a sublayer's header: a common base with names, colours, visibility
 * condition and thickness, and two forms on top of it for line and text sublayers. The setters put
 * values into fields and controls; after OK, CheckValues parses the edits back into the fields,
 * and a wrong text keeps the form open. Choices such as lists and check boxes are read straight
 * from their controls. The forms share the layout mark FExtraTop, which each constructor moves
 * below its own controls before placing the buttons again. The preview follows the colour and the
 * view's background, for which the base holds a subscription during its whole life.
 */
#include "layers/dialogs/sublayerdlg.h"

#include <algorithm>
#include <cmath>

#include "controls/justifypicker.h"
#include "controls/linepreview.h"
#include "foundation/text/numtext.h"
#include "objects/libraries/linestylelib.h"
#include "platform/gui/controls/controls_custom.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/paint/gdi.h"
#include "platform/paint/gdiimage.h"

using namespace platform;

namespace {

constexpr char kSublayerErrorCaption[] = "Błąd";
constexpr int kFormWidth = 430;

// The parent decides what the coordinates are relative to: the form itself or a group box on it.
// Without a focus control the label is plain text, as for the heading above the two line
// thicknesses.
TLabel* MakeLabel(TForm& form, TWinControl* parent, const char* caption, int left, int top,
                  TWinControl* focus = nullptr) {
  auto* l = form.Create<TLabel>(parent);
  l->SetBounds(left, top, 120, 16);
  l->SetCaption(caption);
  if (focus != nullptr) l->SetFocusControl(focus);
  return l;
}

TEdit* MakeEdit(TForm& form, TWinControl* parent, const char* name, int left, int top, int width,
                const char* text = "") {
  auto* e = form.Create<TEdit>(parent, name);
  e->SetBounds(left, top, width, 21);
  e->SetText(text);
  return e;
}

// The user can only pick from the rows, not type. Row 0 is chosen at the start, and callers work
// with the row index, so the order of the items carries meaning.
TComboBox* MakeList(TForm& form, TWinControl* parent, const char* name, int left, int top, int width,
                    std::vector<std::string> items) {
  auto* c = form.Create<TComboBox>(parent, name);
  c->SetStyle(TComboBoxStyle::DropDownList);
  c->SetBounds(left, top, width, 21);
  c->Items().Assign(items);
  c->SetItemIndex(0);
  return c;
}

// Round(V * 100) * 0.01 as text.
std::string TwoDecimals(double V) { return RealToTextSignificant(std::round(V * 100.0) * 0.01); }

}  // namespace

// The background may be null. Otherwise it has to outlive the form, since the destructor still
// calls it.
TChangePodwarstwaHeader::TChangePodwarstwaHeader(TViewBackgroundI* Background)
    : FBackground(Background) {
  SetCaption("Edycja nagłówka podwarstwy");
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(kFormWidth);

  Nazwa = MakeEdit(*this, this, "Nazwa", 130, 8, 120);
  Nazwa->SetMaxLength(13);
  MakeLabel(*this, this, "Nazwa podwarstwy", 8, 11, Nazwa);
  DlugaNazwa = MakeEdit(*this, this, "DlugaNazwa", 130, 34, 290);
  DlugaNazwa->SetMaxLength(79);
  MakeLabel(*this, this, "Pełna nazwa", 8, 37, DlugaNazwa);

  Preview = Create<TPanel>(this, "Preview");
  Preview->SetBounds(260, 60, 160, 40);
  Preview->SetBevelOuter(TBevelCut::Lowered);
  Preview->SetHint("Kliknij aby zmienić kolor");
  Preview->SetShowHint(true);
  // Tab reaches the colour panels; Space opens the colour dialog.
  Preview->SetTabStop(true);
  Preview->OnClick = [this](TComponent&) { ChooseKolor(); };
  PrintKolorE = Create<TPanel>(this, "PrintKolorE");
  PrintKolorE->SetBounds(260, 106, 160, 21);
  PrintKolorE->SetBevelOuter(TBevelCut::Lowered);
  PrintKolorE->SetHint("Kolor dla wyrysu. Kliknij aby zmienić");
  PrintKolorE->SetShowHint(true);
  PrintKolorE->SetTabStop(true);
  PrintKolorE->OnClick = [this](TComponent&) {
    TColorDialog dialog;
    dialog.SetColor(FPrintKolor);
    dialog.SetFullOpen(true);
    if (dialog.Execute()) SetPrintKolor(dialog.Color());
  };

  Visible = Create<TCheckBox>(this, "Visible");
  Visible->SetBounds(8, 62, 120, 17);
  Visible->SetCaption("Widoczna");
  NotClipCB = Create<TCheckBox>(this, "NotClipCB");
  NotClipCB->SetBounds(130, 62, 125, 17);
  NotClipCB->SetCaption("Nie podlega obc.");
  NotClipCB->SetHint("Warstwa nie podlega obcinaniu przez region");
  NotClipCB->SetShowHint(true);

  WarWysw = MakeEdit(*this, this, "WarWysw", 130, 84, 60, "0");
  MakeLabel(*this, this, "Warunek [m/piksel]", 8, 87, WarWysw);
  NumberKeys(*WarWysw);
  BitBtn2 = Create<TButton>(this, "BitBtn2");
  BitBtn2->SetBounds(194, 82, 60, 25);
  BitBtn2->SetCaption("Bieżący");
  // Goes through SetWarunek, so the field and the text change together. With CurrentScale 0.4 the
  // value is 0.5 and the edit shows 2.
  BitBtn2->OnClick = [this](TComponent&) { SetWarunek(CurrentScale + 0.1); };
  Grubosc1E = MakeEdit(*this, this, "Grubosc1E", 130, 110, 60, "0");
  MakeLabel(*this, this, "Grubość [mm]", 8, 113, Grubosc1E);
  NumberKeys(*Grubosc1E);

  // First free pixel row below the common controls. The derived constructors start their own
  // controls here and then move the mark down.
  FExtraTop = 140;
  MovePodwarstwaBtn = Create<TButton>(this, "MovePodwarstwaBtn");
  MovePodwarstwaBtn->SetCaption("Przesuń");
  MovePodwarstwaBtn->SetHint("Przesuwa zawartość podwarstwy");
  MovePodwarstwaBtn->SetShowHint(true);
  // This button and the next close the form directly with their result; CheckValues does not run,
  // so texts typed before the click are not carried into the fields.
  MovePodwarstwaBtn->SetModalResult(kMoveContent);
  BitBtn4 = Create<TButton>(this, "BitBtn4");
  BitBtn4->SetCaption("Usuń zawartość");
  BitBtn4->SetHint("Usuń całą zawartość podwarstwy");
  BitBtn4->SetShowHint(true);
  BitBtn4->SetModalResult(kDeleteContent);
  BitBtn1 = Create<TBitBtn>(this, "BitBtn1");
  BitBtn1->SetKind(TBitBtnKind::OK);
  BitBtn1->OnClick = [this](TComponent&) {
    // The check of the actual form runs here, so the line and text forms need no OK handler of
    // their own. Setting mrNone keeps the form open after a failure.
    if (!CheckValues()) SetModalResult(mrNone);
  };
  Cancel = Create<TBitBtn>(this, "Cancel");
  Cancel->SetKind(TBitBtnKind::Cancel);
  Cancel->SetCaption("Anuluj");
  BitBtn3 = Create<TBitBtn>(this, "BitBtn3");
  BitBtn3->SetKind(TBitBtnKind::Help);
  BitBtn3->SetCaption("&Pomoc");

  // Places the row for the base form; a derived form calls it again once it has moved FExtraTop.
  PlaceButtons();
  // Closing without taking back what cannot be taken back is refused.
  OnCloseQuery = [this](TComponent&, bool& canClose) {
    // Only mrCancel is refused, and only while the Cancel button is disabled, so that button's
    // state decides whether the form may be left without OK.
    if (ModalResult() == mrCancel && !Cancel->Enabled()) canClose = false;
  };

  if (FBackground != nullptr)
    FSubscription = FBackground->Subscribe([this] { RenewBackground(); });
  // Run once by hand, because the subscription reports later changes and a form without a
  // background needs its white panel too.
  RenewBackground();
  SetActiveControl(Nazwa);
}

TChangePodwarstwaHeader::~TChangePodwarstwaHeader() {
  // The subscribed callback holds a pointer to this form, so it has to be withdrawn before the
  // form is gone.
  if (FBackground != nullptr) FBackground->Unsubscribe(FSubscription);
}

// Sets the five buttons in one row below FExtraTop and fits the form's height to them. With
// FExtraTop at 140 the row starts at 148 and the client height is 181. The buttons begin at 8, 92,
// 176, 260 and 344, so the last ends at 424, inside the form width of 430. The call can be
// repeated, since it computes everything anew.
void TChangePodwarstwaHeader::PlaceButtons() {
  const int top = FExtraTop + 8;
  TButton* row[] = {MovePodwarstwaBtn, BitBtn4, BitBtn1, Cancel, BitBtn3};
  int left = 8;
  for (TButton* b : row) {
    b->SetBounds(left, top, 80, 25);
    left += 84;
  }
  SetClientHeight(top + 33);
}

void TChangePodwarstwaHeader::RenewBackground() {
  // The panel's colour is set before the preview is renewed, because the text sample fills its
  // ground with that colour.
  Preview->SetColor(FBackground != nullptr ? FBackground->KolorTla() : clWhite);
  UpdatePreview();
}

void TChangePodwarstwaHeader::SetKolor(std::uint32_t Value) {
  if (Value == FKolor) return;
  FKolor = Value;
  UpdatePreview();
}

void TChangePodwarstwaHeader::SetPrintKolor(std::uint32_t Value) {
  // Has no shortcut for an equal value, unlike SetKolor: the panel has to be coloured even when
  // the first value equals what the field already holds.
  FPrintKolor = Value;
  PrintKolorE->SetColor(Value);
}

void TChangePodwarstwaHeader::SetWarunek(double Value) {
  FWarunek = Value;
  const double shown = std::floor(100.0 / Value + 0.5) * 0.01;
  // For a zero Value the division above gives no finite number; the text is then 0, which
  // CheckCommon turns back into a zero condition.
  WarWysw->SetText(Value != 0.0 && std::isfinite(shown) ? RealToTextSignificant(shown) : "0");
}

// The field holds the full value while the edit shows two decimals. After an accepted OK the field
// holds what the edit shows, so 0.126 becomes 0.13.
void TChangePodwarstwaHeader::SetGrubosc(float Value) {
  FGrubosc = Value;
  Grubosc1E->SetText(TwoDecimals(Value));
}

// Replaces a number added earlier instead of adding a second one: "Nazwa - 2" with 5 becomes
// "Nazwa - 5". The cut is made at the first dash, so whatever follows a dash in the caption's own
// text goes too.
void TChangePodwarstwaHeader::AppendNumberToCaption(TControl& Control, int Number) {
  std::string text = Control.Caption();
  const std::size_t dash = text.find('-');
  if (dash != std::string::npos) text.erase(dash);
  // The blanks before the dash go with it: numbering the caption again keeps
  // one " - ", the gap does not widen at every call.
  while (!text.empty() && text.back() == ' ') text.pop_back();
  Control.SetCaption(text + " - " + std::to_string(Number));
}

// Filters single keys only: a comma becomes a point, and digits, points and backspace pass. A text
// such as "1.2.3" can still arise, so ReadReal has to judge the whole text on OK.
void TChangePodwarstwaHeader::NumberKeys(TEdit& Edit) {
  Edit.OnKeyPress = [](TComponent&, char32_t& key) {
    if (key == U',') key = U'.';
    if (!(key >= U'0' && key <= U'9') && key != U'.' && key != 8) key = 0;
  };
}

// Parses one edit into Value. A text that is no number, or gives an infinite or undefined one,
// brings up the message, moves the focus to the edit and returns false, on which the callers stop.
bool TChangePodwarstwaHeader::ReadReal(TEdit& Edit, const char* Message, double& Value) {
  if (TryStrToReal(Edit.Text(), Value) && std::isfinite(Value)) return true;
  MessageBox(Message, kSublayerErrorCaption, MB_OK | MB_ICONERROR);
  Edit.SetFocus();
  SetActiveControl(&Edit);
  return false;
}

// Reads the two numeric edits every form has, the condition first. Each is stored as soon as it is
// read, so a wrong thickness leaves the new condition already in its field.
bool TChangePodwarstwaHeader::CheckCommon() {
  double condition = 0.0;
  if (!ReadReal(*WarWysw, "Warunek nie jest liczbą rzeczywistą", condition)) return false;
  // Turns the shown value back into the stored reciprocal, the opposite of SetWarunek: 2.5 gives
  // 0.4. Zero stays zero and is not divided by.
  FWarunek = condition != 0.0 ? 1.0 / condition : 0.0;
  double thickness = 0.0;
  if (!ReadReal(*Grubosc1E, "Grubość nie jest liczbą rzeczywistą", thickness)) return false;
  FGrubosc = static_cast<float>(thickness);
  return true;
}

bool TChangePodwarstwaHeader::CheckValues() { return CheckCommon(); }

// Shared by the panel and by the preview controls that lie over it, so a click on either opens the
// same dialog. Cancelling leaves the colour as it was.
void TChangePodwarstwaHeader::ChooseKolor() {
  TColorDialog dialog;
  dialog.SetColor(FKolor);
  dialog.SetFullOpen(true);
  if (dialog.Execute()) SetKolor(dialog.Color());
}

// Line sublayers.

TChangeLiniowaPodwarstwaHeader::TChangeLiniowaPodwarstwaHeader(TViewBackgroundI* Background,
                                                               const TLineManager* Library,
                                                               TKonfiguracja* Konfiguracja)
    : TChangePodwarstwaHeader(Background) {
  SetCaption("Edycja nagłówka podwarstwy liniowej");
  SetHelpContext(kHelpContext);
  const int top = FExtraTop;

  TypLiniGroup = Create<TGroupBox>(this, "TypLiniGroup");
  TypLiniGroup->SetBounds(8, top, 414, 76);
  TypLiniGroup->SetCaption("Typ linii");
  TypLini = Create<TComboBox>(TypLiniGroup, "TypLini");
  // With sorted rows an index says nothing about a line's number in the library, so the box is
  // handled by name and Linia links name and number.
  TypLini->SetSorted(true);
  TypLini->SetBounds(90, 18, 140, 21);
  (Library != nullptr ? *Library : LineManager()).FillStrings(TypLini->Items());
  MakeLabel(*this, TypLiniGroup, "Nazwa:", 8, 21, TypLini);
  GruboscCB = MakeList(*this, TypLiniGroup, "Grubosc", 90, 46, 90, {"cienka", "gruba"});
  MakeLabel(*this, TypLiniGroup, "Grubość ekranowa:", 8, 49, GruboscCB);
  mnoznik = MakeEdit(*this, TypLiniGroup, "mnoznik", 300, 18, 60, "1");
  MakeLabel(*this, TypLiniGroup, "Mnożnik:", 240, 21, mnoznik);
  NumberKeys(*mnoznik);
  CanChangeTypLini = Create<TCheckBox>(TypLiniGroup, "CanChangeTypLini");
  CanChangeTypLini->SetBounds(240, 48, 170, 17);
  CanChangeTypLini->SetCaption("Modyfikacja typu lini");
  CanChangeTypLini->SetVisible(false);

  // The row index is what SetJakZ takes and GetJakZ returns, so reordering these texts would
  // change the meaning of the value.
  JakZ = MakeList(*this, this, "JakZ", 130, top + 84, 120, {"brak", "obowiązkowa", "nieobowiązkowa"});
  MakeLabel(*this, this, "Współrzędna Z:", 8, top + 87, JakZ);
  MakeLabel(*this, this, "Grubość linii", 8, top + 113);
  Grubosc2E = MakeEdit(*this, this, "Grubosc2E", 130, top + 128, 60, "0");
  MakeLabel(*this, this, "cienkiej [mm]:", 8, top + 131, Grubosc2E);
  NumberKeys(*Grubosc2E);
  Grubosc3E = MakeEdit(*this, this, "Grubosc3E", 330, top + 128, 60, "0");
  MakeLabel(*this, this, "grubej [mm]:", 220, top + 131, Grubosc3E);
  NumberKeys(*Grubosc3E);
  // The line controls take 156 pixels, which moves the mark from 140 to 296; PlaceButtons below
  // then puts the buttons at 304.
  FExtraTop = top + 156;

  Linia = Create<TSpecialLine>(Preview, "Linia", Library, Konfiguracja);
  // Covers the panel except for a rim of 4 pixels, where the view's background colour shows. The
  // panel's own click handler is therefore not enough, and Linia gets one as well.
  Linia->SetBounds(4, 4, Preview->Width() - 8, Preview->Height() - 8);
  Linia->SetRealWidth(20.0);
  Linia->SetRealHeight(3.2);
  Linia->SetLineWidth(1);
  Linia->OnClick = [this](TComponent&) { ChooseKolor(); };

  TypLini->OnChange = [this](TComponent&) {
    // An empty text is passed over, so Linia keeps the last type while the user clears the box to
    // type another name.
    if (!TypLini->Text().empty()) Linia->SetNazwa(TypLini->Text());
  };
  GruboscCB->OnChange = [this](TComponent&) { Linia->SetLineWidth(GetScreenWidth()); };
  // The base constructor renewed its preview before Linia existed, so the line gets its colour
  // here.
  UpdatePreview();
  PlaceButtons();
}

void TChangeLiniowaPodwarstwaHeader::UpdatePreview() {
  // The background can be renewed during construction, when there is no line yet.
  if (Linia != nullptr) Linia->SetKolor(Kolor());
}

// Goes by way of the preview: Linia takes the number, and the name it then reports fills the box.
// The box is not searched for the number.
void TChangeLiniowaPodwarstwaHeader::SetLineType(std::int32_t Number) {
  Linia->SetNumer(Number);
  TypLini->SetText(Linia->Nazwa());
}

// Codes 0 and 1 choose the thin row, any other the thick one. GetScreenWidth gives back 1 or 3, so
// a code does not always return unchanged: 0 comes back as 1 and 2 as 3. The preview is set by
// hand with that same width.
void TChangeLiniowaPodwarstwaHeader::SetScreenWidth(int Code) {
  GruboscCB->SetItemIndex(Code == 0 || Code == 1 ? 0 : 1);
  Linia->SetLineWidth(GetScreenWidth());
}

void TChangeLiniowaPodwarstwaHeader::SetJakZ(int Index) { JakZ->SetItemIndex(Index); }

// Shown without rounding to two decimals, unlike the thicknesses, so a fine multiplier stays
// readable in the edit.
void TChangeLiniowaPodwarstwaHeader::SetMnoznik(float Value) {
  FMnoznik = Value;
  mnoznik->SetText(RealToTextSignificant(Value));
}

void TChangeLiniowaPodwarstwaHeader::SetGruboscCienka(float Value) {
  FGruboscCienka = Value;
  Grubosc2E->SetText(TwoDecimals(Value));
}

void TChangeLiniowaPodwarstwaHeader::SetGruboscGruba(float Value) {
  FGruboscGruba = Value;
  Grubosc3E->SetText(TwoDecimals(Value));
}

// The preview control holds the chosen type, both after SetLineType and after a choice in the box,
// so the result is read from there.
std::int32_t TChangeLiniowaPodwarstwaHeader::GetSpecialLineNumber() const { return Linia->Numer(); }

int TChangeLiniowaPodwarstwaHeader::GetScreenWidth() const {
  return GruboscCB->ItemIndex() == 1 ? 3 : 1;
}

int TChangeLiniowaPodwarstwaHeader::GetJakZ() const { return JakZ->ItemIndex(); }

// Stops at the first wrong field, the common ones included: one OK shows at
// most one error box.
bool TChangeLiniowaPodwarstwaHeader::CheckValues() {
  if (!CheckCommon()) return false;
  double multiplier = 0.0;
  if (!ReadReal(*mnoznik, "mnożnik nie jest liczbą rzeczywistą", multiplier)) return false;
  // Parsing accepts zero, so it is refused separately, with its own message and the focus on the
  // edit.
  if (multiplier == 0.0) {
    MessageBox("mnożnik nie może być zerem", kSublayerErrorCaption, MB_OK | MB_ICONERROR);
    mnoznik->SetFocus();
    SetActiveControl(mnoznik);
    return false;
  }
  double thin = 0.0;
  if (!ReadReal(*Grubosc2E, "Grubość nie jest liczbą rzeczywistą", thin)) return false;
  double thick = 0.0;
  if (!ReadReal(*Grubosc3E, "Grubość nie jest liczbą rzeczywistą", thick)) return false;
  // The three values wait in locals until all have been read, so a refused OK leaves these fields
  // as they were. CheckCommon has by then stored its own two.
  FMnoznik = static_cast<float>(multiplier);
  FGruboscCienka = static_cast<float>(thin);
  FGruboscGruba = static_cast<float>(thick);
  return true;
}

// Text sublayers.

TChangeTextowaPodwarstwaHeader::TChangeTextowaPodwarstwaHeader(TViewBackgroundI* Background,
                                                               const TLayerListI* Layers)
    : TChangePodwarstwaHeader(Background), FLayers(Layers) {
  SetCaption("Edycja nagłówka podwarstwy tekstowej");
  SetHelpContext(kHelpContext);
  NotClipCB->SetCaption("Nie podlega obcinaniu");
  NotClipCB->SetWidth(160);
  const int top = FExtraTop;

  Sample = Create<TPaintBox>(Preview, "Sample");
  Sample->SetBounds(4, 4, Preview->Width() - 8, Preview->Height() - 8);
  // Drawing happens only in this handler; changes of colour, slant or background merely ask for a
  // repaint.
  Sample->OnPaint = [this](TComponent&) { PaintSample(); };
  Sample->OnClick = [this](TComponent&) { ChooseKolor(); };

  Italic = Create<TCheckBox>(this, "Italic");
  Italic->SetBounds(8, top, 120, 17);
  Italic->SetCaption("Pochylony");
  Italic->OnClick = [this](TComponent&) { UpdatePreview(); };
  CzyKat = Create<TCheckBox>(this, "CzyKat");
  CzyKat->SetBounds(130, top, 120, 17);
  CzyKat->SetCaption("Pod kątem");
  WysokoscE = MakeEdit(*this, this, "Wysokosc", 130, top + 24, 60, "0");
  MakeLabel(*this, this, "Wysokość [mm]:", 8, top + 27, WysokoscE);
  NumberKeys(*WysokoscE);
  Zatrzask = MakeList(*this, this, "Zatrzask", 130, top + 50, 120, {"brak", "bezwarunkowy", "warunkowy"});
  MakeLabel(*this, this, "Zatrzask:", 8, top + 53, Zatrzask);

  MnoznikiGroup = Create<TGroupBox>(this, "MnoznikiGroup");
  MnoznikiGroup->SetBounds(8, top + 78, 250, 72);
  MnoznikiGroup->SetCaption("Mnożniki");
  // The four arrays run in parallel, and their order is also that of FMnozniki: index 0 belongs to
  // 1:500 and index 3 to 1:5000. SetMnozniki and CheckValues list the edits in the same order.
  const char* scales[] = {"1: 500", "1:1000", "1:2000", "1:5000"};
  const char* names[] = {"s500", "s1000", "s2000", "s5000"};
  const char* initial[] = {"0.5", "1", "2", "5"};
  TEdit** edits[] = {&s500, &s1000, &s2000, &s5000};
  // Columns are 60 pixels apart, at 8, 68, 128 and 188; the last edit ends at 242, inside the
  // group's width of 250.
  for (int i = 0; i < 4; ++i) {
    *edits[i] = MakeEdit(*this, MnoznikiGroup, names[i], 8 + 60 * i, 40, 54, initial[i]);
    MakeLabel(*this, MnoznikiGroup, scales[i], 8 + 60 * i, 20, *edits[i]);
    NumberKeys(**edits[i]);
  }

  Justyfikacja1 = Create<TJustyfikacja>(this, "Justyfikacja1");
  Justyfikacja1->SetBounds(320, top + 24, 100, 50);
  MakeLabel(*this, this, "Justyfikacja:", 320, top + 4);
  Justyfikacja1->OnChange = [this](TComponent&) { FJustyfikacja = Justyfikacja1->Justyfikacja(); };
  HeightCantChange = Create<TCheckBox>(this, "HeightCantChange");
  HeightCantChange->SetBounds(266, top + 82, 156, 17);
  HeightCantChange->SetCaption("Stała wysokość");
  JustCantChange = Create<TCheckBox>(this, "JustCantChange");
  JustCantChange->SetBounds(266, top + 104, 156, 17);
  JustCantChange->SetCaption("Stała justyfikacja");
  AutoWidth = Create<TCheckBox>(this, "AutoWidth");
  AutoWidth->SetBounds(266, top + 126, 156, 17);
  AutoWidth->SetCaption("Automatyczna grubość");
  // The disabled thickness edit keeps its text, and CheckCommon reads it all the same.
  AutoWidth->OnClick = [this](TComponent&) { Grubosc1E->SetEnabled(!AutoWidth->Checked()); };

  Zaslania = Create<TGroupBox>(this, "Zaslania");
  Zaslania->SetBounds(8, top + 156, 414, 128);
  Zaslania->SetCaption("Zasłania");
  // Rows 0 and 1 are fixed choices and real layers begin at row 2. The tests against 0, 1 and 2 in
  // the masking methods rest on this order.
  std::vector<std::string> layers{"Nic", "Wszystkie"};
  if (FLayers != nullptr)
    for (std::string& name : FLayers->LayerNames()) layers.push_back(std::move(name));
  ZasWarstwa = MakeList(*this, Zaslania, "ZasWarstwa", 90, 18, 150, layers);
  MakeLabel(*this, Zaslania, "Warstwę:", 8, 21, ZasWarstwa);
  ZasWarstwa->OnChange = [this](TComponent&) { LayerChosen(); };
  ZasPodwarstwa = Create<TListBox>(Zaslania, "ZasPodwarstwa");
  ZasPodwarstwa->SetBounds(90, 46, 150, 74);
  MakeLabel(*this, Zaslania, "Podwarstwy:", 8, 49, ZasPodwarstwa);
  ZasPodwL = MakeList(*this, Zaslania, "ZasPodwL", 306, 46, 100, {});
  ZasAdd = Create<TButton>(Zaslania, "ZasAdd");
  ZasAdd->SetBounds(246, 46, 54, 25);
  ZasAdd->SetCaption("Dodaj");
  ZasAdd->OnClick = [this](TComponent&) { AddMasked(); };
  ZasDel = Create<TButton>(Zaslania, "ZasDel");
  ZasDel->SetBounds(246, 76, 54, 25);
  ZasDel->SetCaption("Usuń");
  ZasDel->OnClick = [this](TComponent&) { DeleteMasked(); };
  // Row 0, "Nic", is chosen at the start, and without a layer there are no sublayers to pick.
  EnableMasking(false);
  FExtraTop = top + 292;
  PlaceButtons();
}

void TChangeTextowaPodwarstwaHeader::UpdatePreview() {
  if (Sample != nullptr) Sample->Invalidate();
}

void TChangeTextowaPodwarstwaHeader::PaintSample() {
  TSurfaceCanvas surface(Sample->Surface());
  TCanvas& c = surface.Canvas();
  c.FillRect(TGdiRect{0, 0, Sample->Width(), Sample->Height()}, TBrush{Preview->Color()});
  TFont font;
  font.Name = "Arial";
  // The 4-pixel rims leave the sample 32 pixels high, which gives a font height of 24; the lower
  // limit of 1 keeps the height positive in a very small box.
  font.Height = std::max(Sample->Height() - 8, 1);
  font.Italic = GetItalic();
  font.Color = Kolor();
  c.SetFont(font);
  c.SetBkMode(TBkMode::Transparent);
  // Centred alignment makes the x given to TextOut the middle of the text, hence half the sample's
  // width.
  c.SetTextAlign(TA_CENTER | TA_TOP);
  c.TextOut(Sample->Width() / 2, 2, "Tekst");
}

void TChangeTextowaPodwarstwaHeader::SetJustyfikacja(int Value) {
  Justyfikacja1->SetJustyfikacja(Value);
  // The field takes what the picker holds after the call, not Value itself, so the two agree.
  FJustyfikacja = Justyfikacja1->Justyfikacja();
}

void TChangeTextowaPodwarstwaHeader::SetWysokosc(float Value) {
  FWysokosc = Value;
  WysokoscE->SetText(RealToTextSignificant(Value));
}

// Takes exactly four values, in the order 1:500, 1:1000, 1:2000, 1:5000.
void TChangeTextowaPodwarstwaHeader::SetMnozniki(const float (&Values)[4]) {
  TEdit* edits[] = {s500, s1000, s2000, s5000};
  for (int i = 0; i < 4; ++i) {
    FMnozniki[i] = Values[i];
    edits[i]->SetText(RealToTextSignificant(Values[i]));
  }
}

void TChangeTextowaPodwarstwaHeader::SetItalic(bool Value) {
  Italic->SetChecked(Value);
  UpdatePreview();
}

bool TChangeTextowaPodwarstwaHeader::GetItalic() const { return Italic->Checked(); }

void TChangeTextowaPodwarstwaHeader::SetCzyKat(bool Value) { CzyKat->SetChecked(Value); }

bool TChangeTextowaPodwarstwaHeader::GetCzyKat() const { return CzyKat->Checked(); }

void TChangeTextowaPodwarstwaHeader::SetZatrzask(int Index) { Zatrzask->SetItemIndex(Index); }

int TChangeTextowaPodwarstwaHeader::GetZatrzask() const { return Zatrzask->ItemIndex(); }

void TChangeTextowaPodwarstwaHeader::SetAutoWidth(bool Value) {
  AutoWidth->SetChecked(Value);
  // Sets the edit's state directly, so that it is right whether or not a change made by code
  // reaches the click handler.
  Grubosc1E->SetEnabled(!Value);
}

bool TChangeTextowaPodwarstwaHeader::GetAutoWidth() const { return AutoWidth->Checked(); }

// An empty text means row 0 and "*" row 1; any other text is looked up as a layer name. The search
// begins at row 2, so a layer that happens to be called "Nic" is not taken for the fixed row. This
// and SetZasPodwarstwy may be called in either order, since both end by filling the list from the
// layer and the record.
void TChangeTextowaPodwarstwaHeader::SetZasWarstwa(const std::string& Layer) {
  int index = 0;
  if (Layer == "*") {
    index = 1;
  } else if (!Layer.empty()) {
    index = -1;
    for (int i = 2; i < ZasWarstwa->Items().Count(); ++i)
      if (ZasWarstwa->Items()[i] == Layer) index = i;
    // A layer the list does not know is kept, not turned into "Nic".
    if (index < 0) index = ZasWarstwa->Items().Add(Layer);
  }
  ZasWarstwa->SetItemIndex(index);
  // Called by hand so that the sublayer lists fit the row just set.
  LayerChosen();
}

// The opposite of SetZasWarstwa: no choice or "Nic" gives an empty text, "Wszystkie" gives "*",
// and later rows give the layer's name.
std::string TChangeTextowaPodwarstwaHeader::GetZasWarstwa() const {
  const int index = ZasWarstwa->ItemIndex();
  if (index <= 0) return {};
  if (index == 1) return "*";
  return ZasWarstwa->Items()[index];
}

void TChangeTextowaPodwarstwaHeader::EnableMasking(bool On) {
  ZasPodwarstwa->SetEnabled(On);
  ZasPodwL->SetEnabled(On);
  ZasAdd->SetEnabled(On);
  ZasDel->SetEnabled(On);
}

// Rebuilds everything that depends on the chosen layer. Without a real layer (rows 0 and 1, or
// none) both lists are emptied and the masking controls are off. FZas is not touched, so its
// numbers are looked up again among the new layer's sublayers.
void TChangeTextowaPodwarstwaHeader::LayerChosen() {
  const int index = ZasWarstwa->ItemIndex();
  FSublayers.clear();
  ZasPodwarstwa->Items().Clear();
  if (index < 2) {
    ZasPodwL->Items().Clear();
    EnableMasking(false);
    return;
  }
  if (FLayers != nullptr) FSublayers = FLayers->Sublayers(ZasWarstwa->Items()[index]);
  // "Wszystkie" takes row 0, so the sublayer at FSublayers[i] stands at row i + 1; AddMasked
  // subtracts that one again. This list must therefore stay unsorted.
  std::vector<std::string> available{"Wszystkie"};
  for (const TSublayerEntry& s : FSublayers) available.push_back(s.Name);
  ZasPodwL->Items().Assign(available);
  ZasPodwL->SetItemIndex(0);
  // Has to come before FillChosen, which switches the adding controls off again when the record
  // names no sublayers.
  EnableMasking(true);
  FillChosen();
}

// Shows the record FZas as rows. A count of 0 stands for the whole layer and gives the single row
// "Wszystko". Otherwise each number is looked up in FSublayers; one without a match gets no row
// but stays in the record.
void TChangeTextowaPodwarstwaHeader::FillChosen() {
  ZasPodwarstwa->Items().Clear();
  if (ZasWarstwa->ItemIndex() < 2) return;
  if (FZas.Count == 0) {
    ZasPodwarstwa->Items().Add("Wszystko");
    ZasPodwL->SetEnabled(false);
    // The disabled button is also the mark by which DeleteMasked tells the "Wszystko" row from
    // rows of single sublayers.
    ZasAdd->SetEnabled(false);
    return;
  }
  ZasPodwL->SetEnabled(true);
  ZasAdd->SetEnabled(true);
  for (int i = 0; i < FZas.Count; ++i) {
    for (const TSublayerEntry& s : FSublayers) {
      if (s.Number == FZas.Numbers[i]) {
        // The sublayer's number travels in the row's object pointer, as a plain integer and not an
        // address, so that DeleteMasked can find it without the name.
        ZasPodwarstwa->Items().Add(s.Name, reinterpret_cast<void*>(static_cast<std::intptr_t>(s.Number)));
        break;
      }
    }
  }
}

void TChangeTextowaPodwarstwaHeader::SetZasPodwarstwy(const TZasloniecieRecord& Record) {
  FZas = Record;
  // Limits a count that came from outside, since the loops over Numbers trust it.
  FZas.Count = std::min<std::uint8_t>(FZas.Count, TZasloniecieRecord::kMax);
  FillChosen();
}

void TChangeTextowaPodwarstwaHeader::AddMasked() {
  const int picked = ZasPodwL->ItemIndex();
  if (picked < 0 || ZasWarstwa->ItemIndex() < 2) return;
  // Choosing "Wszystkie" empties the record, because a count of 0 means all sublayers; FillChosen
  // then shows the one row.
  if (picked == 0) {
    FZas.Count = 0;
    FillChosen();
    return;
  }
  const std::size_t at = static_cast<std::size_t>(picked - 1);
  if (at >= FSublayers.size()) return;
  const std::uint8_t number = FSublayers[at].Number;
  // Tested before the write below, so the index stays under kMax. A full record and a number
  // already present both end the call without a message.
  if (FZas.Count >= TZasloniecieRecord::kMax) return;
  for (int i = 0; i < FZas.Count; ++i)
    if (FZas.Numbers[i] == number) return;
  // Writes at the old count and then raises it: with two numbers held, the new one goes to
  // Numbers[2] and the count becomes 3.
  FZas.Numbers[FZas.Count++] = number;
  const int row = ZasPodwarstwa->Items().Add(FSublayers[at].Name,
                                             reinterpret_cast<void*>(static_cast<std::intptr_t>(number)));
  ZasPodwarstwa->SetItemIndex(row);
}

void TChangeTextowaPodwarstwaHeader::DeleteMasked() {
  const int row = ZasPodwarstwa->ItemIndex();
  if (row < 0) return;
  if (!ZasAdd->Enabled()) {
    // Leaving "Wszystko": the record's own numbers come back.
    ZasAdd->SetEnabled(true);
    ZasPodwL->SetEnabled(true);
    ZasPodwarstwa->Items().Clear();
    const std::uint8_t count = FZas.Count;
    FZas.Count = count;
    for (int i = 0; i < FZas.Count; ++i)
      for (const TSublayerEntry& s : FSublayers)
        if (s.Number == FZas.Numbers[i]) {
          ZasPodwarstwa->Items().Add(s.Name, reinterpret_cast<void*>(static_cast<std::intptr_t>(s.Number)));
          break;
        }
    return;
  }
  const auto number =
      static_cast<std::uint8_t>(reinterpret_cast<std::intptr_t>(ZasPodwarstwa->Items().Objects(row)));
  for (int i = 0; i < FZas.Count; ++i) {
    if (FZas.Numbers[i] == number) {
      // The last number fills the gap and its old place is cleared: removing 3 from 3, 5, 8 leaves
      // 8, 5 and a count of 2. The order in the record may then differ from that of the rows,
      // which does no harm because rows are matched by number.
      FZas.Numbers[i] = FZas.Numbers[FZas.Count - 1];
      FZas.Numbers[FZas.Count - 1] = 0;
      --FZas.Count;
      break;
    }
  }
  ZasPodwarstwa->Items().Delete(row);
}

// Reads the height and the four multipliers into locals and stores them only when all are numbers,
// so a refused OK leaves these fields unchanged. The first wrong edit ends the check, so one OK
// shows one message. Check boxes, lists and the masking record need no parsing and are not looked
// at here.
bool TChangeTextowaPodwarstwaHeader::CheckValues() {
  if (!CheckCommon()) return false;
  double height = 0.0;
  if (!ReadReal(*WysokoscE, "Wysokosc nie jest liczbą rzeczywistą", height)) return false;
  TEdit* edits[] = {s500, s1000, s2000, s5000};
  double values[4] = {};
  for (int i = 0; i < 4; ++i)
    if (!ReadReal(*edits[i], "Mnoznik nie jest liczbą rzeczywistą", values[i])) return false;
  FWysokosc = static_cast<float>(height);
  for (int i = 0; i < 4; ++i) FMnozniki[i] = static_cast<float>(values[i]);
  return true;
}
