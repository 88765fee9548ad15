// The modal edit dialogs of lines, texts, fractions and symbols.
#include <algorithm>
#include <array>
#include <cstdint>
#include <numbers>

#include "controls/justifypicker.h"
#include "controls/linepreview.h"
#include "foundation/geometry/realgeom.h"
#include "foundation/text/numtext.h"
#include "objects/libraries/linestylelib.h"
#include "objects/saverecord.h"
#include "objects/libraries/symbollib.h"
#include "objtools/dialogs/objdialogs_impl.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "view/tools/krzyzconf.h"

using namespace platform;

namespace {

// Puts an object's values into modal forms and takes them back once they pass the checks. The
// text, fraction and symbol dialogs share a base with height, angle and buttons; the line dialog
// stands apart and draws a preview of the chosen style. Load fills the controls, the OK handler
// parses and checks them, and Store copies the result out. Height, angle and multiplier travel
// through members written by the OK handler, so Store belongs after an accepted OK; the other
// values are read straight from the controls.
constexpr std::array<const char*, 7> kMultipliers{"0.25", "0.5", "1", "1.5", "2", "5", "10"};
// The preview's pen widths of a thin and a thick line.
constexpr std::array<std::int32_t, 2> kLineWidths{1, 3};

// The edit dialogs' numbers: digits, the full stop and backspace only.
void DigitsOnly(char32_t& Key) {
  // Key 8 is backspace. Keys are judged one at a time, so a text such as "1.2.3" still gets
  // through, and the OK handlers have to parse the whole field again.
  const bool allowed = Key == 8 || Key == U'.' || (Key >= U'0' && Key <= U'9');
  // Zeroing the key discards the keystroke before the control sees it.
  if (!allowed) Key = 0;
}

// With "Tekst jest za długi" and a limit of 10 this gives "Tekst jest za długi (najwyżej 10
// znaków)".
std::string TooLong(const char* What, std::size_t Limit) {
  return std::string(What) + " (najwyżej " + std::to_string(Limit) + " znaków)";
}

}  // namespace

// --- TNapisSymbolEditD -----------------------------------------------------

TNapisSymbolEditD::TNapisSymbolEditD() {
  SetName("NapisSymbolEditD");
  SetCaption("Edycja");
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetBorderIcons(biSystemMenu);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(236);

  hghtLabel_ = Create<TLabel>(this, "Label1");
  hghtLabel_->SetBounds(8, 12, 34, 14);
  hghtLabel_->SetCaption("Wys");
  hght_ = Create<TEdit>(this, "Hght");
  hght_->SetBounds(44, 8, 70, 21);
  hght_->SetText("1");
  hght_->SetHint("Wysokość");
  hght_->SetShowHint(true);
  hghtLabel_->SetFocusControl(hght_);

  katWLabel_ = Create<TLabel>(this, "Label2");
  katWLabel_->SetBounds(124, 12, 30, 14);
  katWLabel_->SetCaption("Kąt");
  katW_ = Create<TEdit>(this, "KatW");
  katW_->SetBounds(158, 8, 70, 21);
  katW_->SetText("0");
  katWLabel_->SetFocusControl(katW_);
  for (TEdit* e : {hght_, katW_}) e->OnKeyPress = [](TComponent&, char32_t& Key) { DigitsOnly(Key); };

  bitBtn1_ = Create<TBitBtn>(this, "BitBtn1");
  bitBtn1_->SetCaption("OK");
  bitBtn1_->SetDefault(true);
  // OK gets no modal result of its own, unlike Cancel: OkClick sets it after the checks, which
  // keeps the dialog open on bad input.
  bitBtn1_->OnClick = [this](TComponent&) { OkClick(); };
  bitBtn2_ = Create<TBitBtn>(this, "BitBtn2");
  bitBtn2_->SetCaption("Anuluj");
  bitBtn2_->SetModalResult(mrCancel);
  bitBtn2_->SetCancel(true);
  PlaceButtons(37);
  SetActiveControl(hght_);
}

// Top is the lower edge of the last field. The derived constructors call this again after adding
// their rows, which moves the buttons and resizes the form. For Top = 37 the buttons start at 41
// and the client height is 37 + 4 + 25 + 8 = 74.
void TNapisSymbolEditD::PlaceButtons(int Top) {
  bitBtn1_->SetBounds(40, Top + 4, 75, 25);
  bitBtn2_->SetBounds(121, Top + 4, 75, 25);
  SetClientHeight(Top + 4 + 25 + 8);
}

void TNapisSymbolEditD::SetHeight(float H) {
  Height = H;
  hght_->SetText(FloatToText(H));
}

void TNapisSymbolEditD::SetAngle(float A) {
  Angle = A;
  // The member stays in radians while the field shows the configured unit. With a FullAngle of
  // 400, pi/2 is shown as 100; OkClick does the reverse.
  katW_->SetText(FloatToText(A * KrzyzConf().FullAngle / (2.0 * std::numbers::pi)));
}

void TNapisSymbolEditD::ShowError(const std::string& Text, TWinControl& Field) {
  MessageBox(Text, "Błąd", MB_OK | MB_ICONERROR);
  // The focus moves after the message box has been closed, so the user lands in the field to
  // correct.
  Field.SetFocus();
}

// Checks run from the first field to the last and stop at the first failure, so one message
// appears at a time. Height may already be overwritten when a later check fails; that does no
// harm, because the runners call Store only after mrOk.
void TNapisSymbolEditD::OkClick() {
  double height = 0.0;
  if (!TryStrToReal(hght_->Text(), height)) {
    ShowError("Wysokosc nie jest liczbą rzeczywistą.", *hght_);
    return;
  }
  Height = static_cast<float>(height);
  double angle = 0.0;
  if (!TryStrToReal(katW_->Text(), angle)) {
    ShowError("Kąt nie jest liczbą rzeczywistą.", *katW_);
    return;
  }
  // Back to radians: 90 with a FullAngle of 360 gives 2 * pi * 90 / 360 = pi/2.
  Angle = static_cast<float>(2.0 * std::numbers::pi * angle / KrzyzConf().FullAngle);
  // The fields particular to the concrete dialog are checked last, once both numbers are known to
  // parse.
  if (!Validate()) return;
  SetModalResult(mrOk);
}

// --- TNapisEditD -----------------------------------------------------------

TNapisEditD::TNapisEditD() {
  SetName("NapisEditD");
  hghtLabel_->SetCaption("Wys.:");

  just_ = Create<TJustyfikacja>(this, "Just");
  just_->SetBounds(8, 37, 100, 50);
  just_->SetHint("Justyfikacja");
  just_->SetShowHint(true);
  odn_ = Create<TCheckBox>(this, "Odn");
  odn_->SetBounds(116, 41, 112, 17);
  odn_->SetCaption("Odnośnik");
  odn_->OnClick = [this](TComponent&) {
    // Works one way only: ticking the reference ticks the underline too, but clearing it leaves
    // the underline alone, and the user may still untick the underline afterwards.
    if (odn_->Checked()) underln_->SetChecked(true);
  };
  underln_ = Create<TCheckBox>(this, "Underln");
  underln_->SetBounds(116, 66, 112, 17);
  underln_->SetCaption("Podkreślenie");

  text_ = Create<TEdit>(this, "Text");
  text_->SetBounds(8, 95, 220, 21);
  text_->SetHint("Tekst");
  text_->SetShowHint(true);
  // The text field ends at 95 + 21 = 116, so the buttons set by the base constructor move below
  // it.
  PlaceButtons(116);
  SetActiveControl(hght_);
}

void TNapisEditD::Load(const TTextEditValues& V) {
  SetHeight(V.Height);
  SetAngle(V.Angle);
  just_->SetJustyfikacja(V.Justification);
  // Set before the underline: should this run the click handler above, the underline it ticks is
  // replaced by the object's own value.
  odn_->SetChecked(V.Reference);
  // The object's underline as it is, even under a reference.
  underln_->SetChecked(V.Underline);
  text_->SetText(V.Text);
}

void TNapisEditD::Store(TTextEditValues& V) const {
  V.Height = Height;
  V.Angle = Angle;
  V.Justification = just_->Justyfikacja();
  V.Reference = odn_->Checked();
  V.Underline = underln_->Checked();
  V.Text = text_->Text();
}

// The limit follows the check box as it stands now, not as it was loaded, because a reference is
// stored with a different maximum length.
std::size_t TNapisEditD::StoredLimit() const { return odn_->Checked() ? kLayerRefTextMax : kRecTextMax; }

bool TNapisEditD::Validate() {
  if (text_->Text().empty()) {
    ShowError("Tekst nie może być pusty", *text_);
    return false;
  }
  if (!ObjectSaveRecord::TextFits(text_->Text(), StoredLimit())) {
    ShowError(TooLong("Tekst jest za długi", StoredLimit()), *text_);
    return false;
  }
  return true;
}

// --- TUlamekEditD ----------------------------------------------------------

TUlamekEditD::TUlamekEditD() {
  SetName("UlamekEditD");
  textLabel_ = Create<TLabel>(this, "Label3");
  textLabel_->SetBounds(8, 95, 106, 14);
  textLabel_->SetCaption("Licznik");
  // The text field built by the base becomes the numerator: it is halved in width and moved 16
  // down to make room for the labels, and the denominator takes the right half.
  text_->SetBounds(8, 111, 106, 21);
  text_->SetHint("Licznik");
  textLabel_->SetFocusControl(text_);
  mianownikLabel_ = Create<TLabel>(this, "Label4");
  mianownikLabel_->SetBounds(122, 95, 106, 14);
  mianownikLabel_->SetCaption("Mianownik");
  mianownik_ = Create<TEdit>(this, "Mianownik");
  mianownik_->SetBounds(122, 111, 106, 21);
  mianownik_->SetHint("Mianownik");
  mianownik_->SetShowHint(true);
  mianownikLabel_->SetFocusControl(mianownik_);
  PlaceButtons(132);
}

// The base fills everything but the denominator; the numerator is carried in V.Text.
void TUlamekEditD::Load(const TTextEditValues& V) {
  TNapisEditD::Load(V);
  mianownik_->SetText(V.Denominator);
}

void TUlamekEditD::Store(TTextEditValues& V) const {
  TNapisEditD::Store(V);
  V.Denominator = mianownik_->Text();
}

// Replaces the plain text check instead of extending it, since the limit applies to both parts
// together. The separator counts too: "12" over "5" takes 2 + 1 + 1 = 4. It is built with
// std::string(1, '\0') because a "\0" literal would be appended as an empty string.
bool TUlamekEditD::Validate() {
  if (text_->Text().empty()) {
    ShowError("Tekst licznika nie może być pusty", *text_);
    return false;
  }
  if (mianownik_->Text().empty()) {
    ShowError("Tekst mianownika nie może być pusty", *mianownik_);
    return false;
  }
  // Stored as numerator, separator, denominator in one text field.
  const std::string joined = text_->Text() + std::string(1, '\0') + mianownik_->Text();
  if (!ObjectSaveRecord::TextFits(joined, StoredLimit())) {
    ShowError("Licznik i mianownik są za długie (razem z separatorem najwyżej " + std::to_string(StoredLimit()) +
                  " znaków)",
              *text_);
    return false;
  }
  return true;
}

// --- TSymbolEditD ----------------------------------------------------------

TSymbolEditD::TSymbolEditD() {
  SetName("SymbolEditD");
  symbolLabel_ = Create<TLabel>(this, "Label3");
  symbolLabel_->SetBounds(8, 41, 44, 14);
  symbolLabel_->SetCaption("Symbol");
  symbol_ = Create<TComboBox>(this, "Symbol");
  symbol_->SetBounds(58, 37, 170, 21);
  symbol_->SetHint("Symbol");
  symbol_->SetShowHint(true);
  symbolLabel_->SetFocusControl(symbol_);
  PlaceButtons(58);
  SetActiveControl(hght_);
  // The names are filled in at the form's creation, ahead of Load, which the runner calls on the
  // finished form.
  OnCreate = [this](TComponent&) { SymbolManager().FillStrings(symbol_->Items()); };
}

void TSymbolEditD::Load(const TSymbolEditValues& V) {
  SetHeight(V.Height);
  SetAngle(V.Angle);
  symbol_->SetText(V.Name);
}

void TSymbolEditD::Store(TSymbolEditValues& V) const {
  V.Height = Height;
  V.Angle = Angle;
  V.Name = symbol_->Text();
}

bool TSymbolEditD::Validate() {
  // The name is judged by its length in the layer file alone, not by whether the list contains it.
  if (!ObjectSaveRecord::TextFits(symbol_->Text(), kLayerSymbolNameMax)) {
    ShowError(TooLong("Nazwa symbolu jest za długa", kLayerSymbolNameMax), *symbol_);
    return false;
  }
  return true;
}

// --- TLiniaEditD -----------------------------------------------------------

TLiniaEditD::TLiniaEditD() {
  SetName("LiniaEditD");
  SetCaption("Edycja");
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetBorderIcons(biSystemMenu);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(236);

  // Places one label and combo box pair. The box must exist already, while the label is created
  // here and handed back through the reference. Top = 37 puts the box at 37 and its label at 41,
  // level with the box's text.
  auto row = [this](int Top, const char* Name, const char* Caption, TLabel*& Label, TComboBox* Box) {
    Label = Create<TLabel>(this, Name);
    Label->SetBounds(8, Top + 4, 62, 14);
    Label->SetCaption(Caption);
    Box->SetBounds(72, Top, 156, 21);
    Label->SetFocusControl(Box);
  };
  typLini_ = Create<TComboBox>(this, "TypLini");
  typLini_->SetStyle(TComboBoxStyle::DropDownList);
  typLini_->SetSorted(true);
  row(8, "Label1", "Typ linii:", typLiniLabel_, typLini_);
  typLini_->OnChange = [this](TComponent&) { TypLiniChange(); };

  grubosc_ = Create<TComboBox>(this, "Grubosc");
  grubosc_->SetStyle(TComboBoxStyle::DropDownList);
  // The order matters: the item index is the stored thickness, 0 for the sublayer's, 1 for thin
  // and 2 for thick.
  for (const char* item : {"domyślna", "cienka", "gruba"}) grubosc_->Items().Add(item);
  grubosc_->SetItemIndex(0);
  row(37, "Label2", "Grubość:", gruboscLabel_, grubosc_);
  grubosc_->OnChange = [this](TComponent&) { GruboscChange(); };

  mnoznik_ = Create<TComboBox>(this, "Mnoznik");
  for (const char* item : kMultipliers) mnoznik_->Items().Add(item);
  mnoznik_->SetText("1");
  row(66, "Label3", "Mnożnik:", mnoznikLabel_, mnoznik_);
  mnoznik_->OnKeyPress = [](TComponent&, char32_t& Key) { DigitsOnly(Key); };

  panel_ = Create<TPanel>(this, "Panel1");
  panel_->SetBounds(8, 95, 220, 24);
  panel_->SetBevelOuter(TBevelCut::Lowered);
  panel_->SetCaption("");
  linia_ = Create<TSpecialLine>(panel_, "Linia");
  linia_->SetBounds(2, 2, 216, 20);

  bitBtn1_ = Create<TBitBtn>(this, "BitBtn1");
  bitBtn1_->SetBounds(40, 127, 75, 25);
  bitBtn1_->SetCaption("OK");
  bitBtn1_->SetDefault(true);
  bitBtn1_->OnClick = [this](TComponent&) { OkClick(); };
  bitBtn2_ = Create<TBitBtn>(this, "BitBtn2");
  bitBtn2_->SetBounds(121, 127, 75, 25);
  bitBtn2_->SetCaption("Anuluj");
  bitBtn2_->SetModalResult(mrCancel);
  bitBtn2_->SetCancel(true);
  SetClientHeight(160);
  SetActiveControl(typLini_);

  OnCreate = [this](TComponent&) { FormCreate(); };
}

void TLiniaEditD::FormCreate() {
  LineManager().FillStrings(typLini_->Items());
  // Index 0 is reserved for the sublayer's style. Load, Store and TypLiniChange all test the index
  // and not the caption, so this entry has to stay first.
  typLini_->Items().Insert(0, "Domyślny");
  typLini_->SetItemIndex(0);
}

void TLiniaEditD::Load(const TLineStyleEditValues& V) {
  // The sublayer's values come first, because the two change handlers called at the end read them
  // for the preview.
  SublayerLineDef = V.SublayerLineDef;
  SublayerThick = V.SublayerThick;
  // A thickness outside the three items, such as 5, is shown as the default.
  grubosc_->SetItemIndex(V.Thickness <= 2 ? V.Thickness : 0);
  typLini_->SetItemIndex(V.LineDef != nullptr ? typLini_->Items().IndexOf(V.LineDef->Name) : 0);
  // A style whose name is not in the list leaves no item selected; the default entry is then
  // chosen.
  if (typLini_->ItemIndex() < 0) typLini_->SetItemIndex(0);
  SetMultiplier(V.Multiplier);
  // Both handlers are called directly so that the preview matches the loaded values before the
  // user touches anything.
  TypLiniChange();
  GruboscChange();
}

void TLiniaEditD::Store(TLineStyleEditValues& V) const {
  // With no item selected the index is -1, which max turns into 0 before the cast; otherwise it
  // would be stored as 255.
  V.Thickness = static_cast<std::uint8_t>(std::max(grubosc_->ItemIndex(), 0));
  // A null LineDef stands for the sublayer's style.
  V.LineDef = typLini_->ItemIndex() > 0 ? LineManager().GetLineByName(typLini_->Text()) : nullptr;
  V.Multiplier = Multiplier;
}

void TLiniaEditD::SetMultiplier(float M) {
  Multiplier = M;
  mnoznik_->SetText(FloatToText(M));
}

void TLiniaEditD::GruboscChange() {
  bool thick = false;
  switch (grubosc_->ItemIndex()) {
    case 1: thick = false; break;
    case 2: thick = true; break;
    // The default entry, and also no selection, shows the sublayer's thickness.
    default: thick = SublayerThick; break;
  }
  linia_->SetLineWidth(kLineWidths[thick ? 1 : 0]);
}

void TLiniaEditD::TypLiniChange() {
  // For the default entry the preview draws the sublayer's own style, and only when there is one
  // to pass on; any other entry is looked up by name.
  if (typLini_->ItemIndex() <= 0) {
    if (SublayerLineDef != nullptr) linia_->SetLineDef(SublayerLineDef);
  } else {
    linia_->SetNazwa(typLini_->Text());
  }
}

void TLiniaEditD::OkClick() {
  double value = 0.0;
  if (!TryStrToReal(mnoznik_->Text(), value)) {
    MessageBox("Mnożnik nie jest liczbą rzeczywistą.", "Błąd", MB_OK | MB_ICONERROR);
    mnoznik_->SetFocus();
    return;
  }
  // The layer file keeps thousandths in 16 bits.
  if (!ObjectSaveRecord::MultiplierFits(value)) {
    // The upper bound is 65535 thousandths, the largest unsigned 16-bit number.
    MessageBox("Mnożnik musi leżeć w przedziale od 0 do 65.535", "Błąd", MB_OK | MB_ICONERROR);
    mnoznik_->SetFocus();
    return;
  }
  // Written only after both checks, so Store never passes on a refused multiplier.
  Multiplier = static_cast<float>(value);
  SetModalResult(mrOk);
}
