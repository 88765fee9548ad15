/*
 * Builds the parameter window in code, checks the entries on OK and hands the result to the
 * block's members. The constructor lays out the controls and then connects the handlers that tick
 * the change boxes; FormCreate later fills the line styles and symbols from their libraries. A
 * caller enables the parameters, runs Execute and, after true, reads GetChangeSet and Values.
 * Values draws on two sources: numbers and line style come from what OkClick kept, the rest
 * straight from the controls. The form must therefore stay alive until the members have taken
 * their parameters.
 */
#include "view/blocks/blockedit.h"

#include <array>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <utility>

#include "controls/justifypicker.h"
#include "controls/linepreview.h"
#include "foundation/text/numtext.h"
#include "objects/libraries/linestylelib.h"
#include "objects/saverecord.h"
#include "objects/libraries/symbollib.h"
#include "objects/interfaces/viewi.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "view/tools/krzyzconf.h"

using namespace platform;

namespace {

// Offered values only; another multiplier can be typed, which is why OkClick checks the text.
constexpr std::array<const char*, 7> kMultipliers{"0.25", "0.5", "1", "1.5", "2", "5", "10"};
// The preview's pen widths of a thin and a thick line.
constexpr std::int32_t kThinWidth = 1;
constexpr std::int32_t kThickWidth = 3;
// The place of "gruba" in the thickness list filled by the constructor; the two must change
// together.
constexpr int kGrubaIndex = 2;

// Layout: a label, the parameter's control, its change box in the column
// "Zmienić"; one row of 27 pixels a parameter.
constexpr int kLabelLeft = 8;
constexpr int kControlLeft = 100;
constexpr int kControlWidth = 170;
constexpr int kChangeLeft = 288;
constexpr int kRow = 27;

// The numbers of the window: digits, the full stop and backspace only.
void DigitsOnly(char32_t& Key) {
  const bool allowed = Key == 8 || Key == U'.' || (Key >= U'0' && Key <= U'9');
  if (!allowed) Key = 0;
}

// A real number that a single keeps (a pasted "1e99" is none).
bool TrySingle(const std::string& Text, double& Value) {
  // The text is parsed as a double and then tried as a float: 1e38 passes, while 1e39 is a good
  // double but becomes infinite as a float and is refused.
  if (!TryStrToReal(Text, Value)) return false;
  return std::isfinite(static_cast<float>(Value));
}

std::string TooLong(const char* What, std::size_t Limit) {
  return std::string(What) + " (najwyżej " + std::to_string(Limit) + " znaków)";
}

}  // namespace

// What ApplyParams of the members read: the controls as they stand and the
// values OK kept.
class TBlockE::TValues final : public TBlockEValues {
public:
  // Keeps references and copies nothing, so the object is valid only as long as the form that owns
  // it.
  TValues(const TBlockE& Form, TComboBox& Grubosc, TJustyfikacja& Just, TComboBox& Symbol, TCheckBox& Underln,
          TCheckBox& Odn, TEdit& Text, TEdit& Mianownik)
      : form_(Form),
        grubosc_(Grubosc),
        just_(Just),
        symbol_(Symbol),
        underln_(Underln),
        odn_(Odn),
        text_(Text),
        mianownik_(Mianownik) {}

  const TLine* LineDef() const override { return form_.KeptLineDef(); }
  // A list with nothing selected has the index -1, which is given as 0, "domyślna".
  int GruboscIndex() const override { return grubosc_.ItemIndex() < 0 ? 0 : grubosc_.ItemIndex(); }
  double Multiplier() const override { return form_.KeptMultiplier(); }
  double Height() const override { return form_.KeptHeight(); }
  double Angle() const override { return form_.KeptAngle(); }
  std::uint8_t Just() const override { return just_.Justyfikacja(); }
  std::string SymbolText() const override { return symbol_.Text(); }
  bool Underln() const override { return underln_.Checked(); }
  bool Odn() const override { return odn_.Checked(); }
  std::string Text() const override { return text_.Text(); }
  std::string Mianownik() const override { return mianownik_.Text(); }

private:
  const TBlockE& form_;
  TComboBox& grubosc_;
  TJustyfikacja& just_;
  TComboBox& symbol_;
  TCheckBox& underln_;
  TCheckBox& odn_;
  TEdit& text_;
  TEdit& mianownik_;
};

// Rows are placed from a running top that starts at 24, so a new row moves everything below it and
// the window's height follows. With the present rows the buttons stand at 413 and the client
// height is 446.
TBlockE::TBlockE() {
  SetName("BlockE");
  SetCaption("Edycja bloku");
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetBorderIcons(biSystemMenu);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(316);

  zmienicL_ = Create<TLabel>(this, "ZmienicL");
  zmienicL_->SetBounds(kChangeLeft - 14, 6, 44, 14);
  zmienicL_->SetCaption("Zmienić");

  // Makes a row's caption, set 4 pixels lower to line up with the text in the control, and ties it
  // to that control for the focus.
  auto label = [this](int Top, const char* Name, const char* Caption, TWinControl* Control) {
    TLabel* l = Create<TLabel>(this, Name);
    l->SetBounds(kLabelLeft, Top + 4, kControlLeft - kLabelLeft - 4, 14);
    l->SetCaption(Caption);
    if (Control != nullptr) l->SetFocusControl(Control);
    return l;
  };
  // The change box of a row, its top a little below the control's so that
  // Tab reaches it right after the control.
  auto change = [this](int Top, const char* Name) {
    TCheckBox* c = Create<TCheckBox>(this, Name);
    c->SetBounds(kChangeLeft, Top + 2, 17, 17);
    c->SetCaption("");
    return c;
  };

  int top = 24;
  grubosc_ = Create<TComboBox>(this, "Grubosc");
  grubosc_->SetStyle(TComboBoxStyle::DropDownList);
  // The order is part of the contract: GruboscIndex gives 0, 1 or 2 for these items, and
  // kGrubaIndex counts on "gruba" being last.
  for (const char* item : {"domyślna", "cienka", "gruba"}) grubosc_->Items().Add(item);
  grubosc_->SetItemIndex(0);
  grubosc_->SetBounds(kControlLeft, top, kControlWidth, 21);
  gruboscL_ = label(top, "GruboscL", "Grubość:", grubosc_);
  gruboscC_ = change(top, "GruboscC");

  top += kRow;
  typLini_ = Create<TComboBox>(this, "TypLini");
  typLini_->SetStyle(TComboBoxStyle::DropDownList);
  typLini_->SetSorted(true);
  typLini_->SetBounds(kControlLeft, top, kControlWidth, 21);
  typLiniL_ = label(top, "TypLiniL", "Typ linii:", typLini_);
  typLiniiC_ = change(top, "TypLiniiC");

  top += kRow;
  mnoznik_ = Create<TComboBox>(this, "Mnoznik");
  for (const char* item : kMultipliers) mnoznik_->Items().Add(item);
  mnoznik_->SetText("1");
  mnoznik_->SetBounds(kControlLeft, top, kControlWidth, 21);
  mnoznikL_ = label(top, "MnoznikL", "Mnożnik:", mnoznik_);
  mnoznikC_ = change(top, "MnoznikC");

  top += kRow;
  // The preview of the chosen line type and thickness. It has no change box, being no parameter
  // itself.
  lineP_ = Create<TPanel>(this, "LineP");
  lineP_->SetBounds(kControlLeft, top, kControlWidth, 24);
  lineP_->SetBevelOuter(TBevelCut::Lowered);
  lineP_->SetCaption("");
  linia_ = Create<TSpecialLine>(lineP_, "Linia");
  linia_->SetBounds(2, 2, kControlWidth - 4, 20);
  linia_->SetNumer(1);
  linia_->SetNazwa("1");
  linia_->SetLineWidth(kThinWidth);

  top += kRow + 3;
  hght_ = Create<TEdit>(this, "Hght");
  hght_->SetText("1");
  hght_->SetHint("Wysokość");
  hght_->SetShowHint(true);
  hght_->SetBounds(kControlLeft, top, 80, 21);
  hghtL_ = label(top, "HghtL", "Wysokość :", hght_);
  hghtL_->SetHint("Wysokość");
  hghtL_->SetShowHint(true);
  hghtC_ = change(top, "HghtC");

  top += kRow;
  katW_ = Create<TEdit>(this, "KatW");
  katW_->SetText("0");
  katW_->SetBounds(kControlLeft, top, 80, 21);
  katL_ = label(top, "KatL", "Kąt", katW_);
  katC_ = change(top, "KatC");

  top += kRow;
  odn_ = Create<TCheckBox>(this, "Odn");
  odn_->SetCaption("Odnośnik");
  odn_->SetBounds(kControlLeft, top + 2, kControlWidth, 17);
  odnC_ = change(top, "OdnC");

  top += 23;
  underln_ = Create<TCheckBox>(this, "Underln");
  underln_->SetCaption("Podkreślenie");
  underln_->SetBounds(kControlLeft, top + 2, kControlWidth, 17);
  underlnC_ = change(top, "UnderlnC");

  top += kRow;
  just_ = Create<TJustyfikacja>(this, "Just");
  just_->SetBounds(kControlLeft, top, 100, 50);
  just_->SetHint("Justyfikacja");
  just_->SetShowHint(true);
  justL_ = label(top, "JustL", "Justyfikacja:", just_);
  // The justification control is 50 pixels high, so its box is moved down by 16 to stand near the
  // middle.
  justC_ = change(top + 16, "JustC");

  top += 50 + 6;
  symbol_ = Create<TComboBox>(this, "Symbol");
  symbol_->SetBounds(kControlLeft, top, kControlWidth, 21);
  symbolL_ = label(top, "SymbolL", "Symbol:", symbol_);
  symbolC_ = change(top, "SymbolC");

  top += kRow;
  text_ = Create<TEdit>(this, "Text");
  text_->SetBounds(kControlLeft, top, kControlWidth, 21);
  textL_ = label(top, "TextL", "Tekst/Licznik", text_);
  textC_ = change(top, "TextC");

  top += kRow;
  mianownik_ = Create<TEdit>(this, "Mianownik");
  mianownik_->SetBounds(kControlLeft, top, kControlWidth, 21);
  mianownikL_ = label(top, "MianownikL", "Mianownik:", mianownik_);
  mianownikC_ = change(top, "MianownikC");

  top += kRow + 4;
  operatL_ = Create<TLabel>(this, "OperatL");
  operatL_->SetBounds(kLabelLeft, top + 4, kChangeLeft - kLabelLeft - 8, 14);
  operatL_->SetCaption("Przypisz aktualny operat");
  operatC_ = change(top, "OperatC");

  top += kRow + 6;
  bitBtn1_ = Create<TBitBtn>(this, "BitBtn1");
  bitBtn1_->SetBounds(78, top, 75, 25);
  bitBtn1_->SetCaption("OK");
  bitBtn1_->SetDefault(true);
  // OK gets no modal result of its own, unlike the cancel button: OkClick sets it only when the
  // checks have passed, and otherwise the window stays open.
  bitBtn1_->OnClick = [this](TComponent&) { OkClick(); };
  bitBtn2_ = Create<TBitBtn>(this, "BitBtn2");
  bitBtn2_->SetBounds(163, top, 75, 25);
  bitBtn2_->SetCaption("Anuluj");
  bitBtn2_->SetModalResult(mrCancel);
  bitBtn2_->SetCancel(true);
  SetClientHeight(top + 25 + 8);
  SetActiveControl(grubosc_);

  // Editing a parameter ticks its change box. The handlers come after the
  // first values, which tick nothing.
  grubosc_->OnChange = [this](TComponent&) { GruboscChange(); };
  typLini_->OnChange = [this](TComponent&) { TypLiniChange(); };
  // Captures the pointer to the box by value. The boxes belong to the form, as do the controls
  // whose handlers use them.
  const auto ticks = [](TCheckBox* Box) { return [Box](TComponent&) { Box->SetChecked(true); }; };
  mnoznik_->OnChange = ticks(mnoznikC_);
  hght_->OnChange = ticks(hghtC_);
  katW_->OnChange = ticks(katC_);
  just_->OnChange = ticks(justC_);
  symbol_->OnChange = ticks(symbolC_);
  underln_->OnClick = ticks(underlnC_);
  odn_->OnClick = ticks(odnC_);
  text_->OnChange = ticks(textC_);
  mianownik_->OnChange = ticks(mianownikC_);
  for (TWinControl* c : {static_cast<TWinControl*>(mnoznik_), static_cast<TWinControl*>(hght_),
                         static_cast<TWinControl*>(katW_)})
    c->OnKeyPress = [](TComponent&, char32_t& Key) { DigitsOnly(Key); };

  // Made after the controls, since it binds references to them.
  values_ = std::make_unique<TValues>(*this, *grubosc_, *just_, *symbol_, *underln_, *odn_, *text_, *mianownik_);
  OnCreate = [this](TComponent&) { FormCreate(); };
}

// Defined here, where TValues is a complete type; the header only declares it, and the unique_ptr
// could not delete it there.
TBlockE::~TBlockE() = default;

void TBlockE::FormCreate() {
  LineManager().FillStrings(typLini_->Items());
  // The default style takes index 0. TypLiniChange and OkClick rely on that: only an index above 0
  // stands for a style of the library.
  typLini_->Items().Insert(0, "Domyślny");
  typLini_->SetItemIndex(0);
  SymbolManager().FillStrings(symbol_->Items());
}

void TBlockE::GruboscChange() {
  // Only "gruba" is drawn thick; "domyślna" and "cienka" look the same in the preview.
  linia_->SetLineWidth(grubosc_->ItemIndex() == kGrubaIndex ? kThickWidth : kThinWidth);
  gruboscC_->SetChecked(true);
}

void TBlockE::TypLiniChange() {
  // Index 0, the default, and -1, no selection, both show line number 1; a library style is found
  // by its name.
  if (typLini_->ItemIndex() <= 0)
    linia_->SetNumer(1);
  else
    linia_->SetNazwa(typLini_->Text());
  typLiniiC_->SetChecked(true);
}

// Each capability bit switches a whole row, its change box included. The preview panel goes with
// the line type and not with the thickness. Ticks are not touched, only the enabled state.
void TBlockE::EnableControls(std::uint16_t Capabilities) {
  const auto enable = [Capabilities](unsigned Bit, std::initializer_list<TControl*> Controls) {
    const bool on = (Capabilities & Bit) != 0;
    for (TControl* c : Controls) c->SetEnabled(on);
  };
  enable(kBlockTypLinii, {typLiniiC_, typLini_, typLiniL_, lineP_});
  enable(kBlockGrubosc, {gruboscC_, grubosc_, gruboscL_});
  enable(kBlockMnoznik, {mnoznikC_, mnoznik_, mnoznikL_});
  enable(kBlockHght, {hghtC_, hght_, hghtL_});
  enable(kBlockKat, {katC_, katW_, katL_});
  enable(kBlockJust, {justC_, just_, justL_});
  enable(kBlockSymbol, {symbolC_, symbol_, symbolL_});
  enable(kBlockUnderln, {underlnC_, underln_});
  enable(kBlockOdn, {odnC_, odn_});
  enable(kBlockText, {textC_, text_, textL_});
  enable(kBlockMianownik, {mianownikC_, mianownik_, mianownikL_});
}

void TBlockE::SetAssignOperat(bool Checked) { operatC_->SetChecked(Checked); }

bool TBlockE::Execute() { return ShowModal() == mrOk; }

// Combines the bits of the ticked boxes: with only height and angle ticked the result is
// kBlockHght | kBlockKat, with none ticked it is 0. A new parameter needs its pair in this table,
// or its tick has no effect.
std::uint16_t TBlockE::GetChangeSet() const {
  const std::pair<const TCheckBox*, unsigned> boxes[] = {
      {typLiniiC_, kBlockTypLinii}, {gruboscC_, kBlockGrubosc}, {mnoznikC_, kBlockMnoznik},
      {hghtC_, kBlockHght},         {katC_, kBlockKat},         {justC_, kBlockJust},
      {symbolC_, kBlockSymbol},     {underlnC_, kBlockUnderln}, {odnC_, kBlockOdn},
      {textC_, kBlockText},         {mianownikC_, kBlockMianownik}, {operatC_, kBlockOperat},
  };
  unsigned set = 0;
  for (const auto& [box, bit] : boxes)
    if (box->Checked()) set |= bit;
  return static_cast<std::uint16_t>(set);
}

const TBlockEValues& TBlockE::Values() const { return *values_; }

// The focus is set after the message box has closed, so that it stays on the field to be
// corrected.
void TBlockE::ShowError(const std::string& Text, TWinControl& Field) {
  MessageBox(Text, kBlockEErrorCaption, MB_OK | MB_ICONERROR);
  Field.SetFocus();
}

// The larger limit needs both: the reference's change box ticked and the reference itself
// unticked. If the reference is set, or left as each member has it, the smaller limit applies.
std::size_t TBlockE::TextLimit() const {
  // A member with a reference point keeps fewer characters; only when the
  // reference is being taken away does every member keep the full record.
  return odnC_->Checked() && !odn_->Checked() ? kRecTextMax : kLayerRefTextMax;
}

// Checks first and keeps last: every failed check returns before the kept values are written, so a
// refused OK leaves them as they were and the window open. Only the first error is told, and the
// next one shows at the next OK.
void TBlockE::OkClick() {
  double multiplier = 0.0;
  if (!TrySingle(mnoznik_->Text(), multiplier)) {
    ShowError(kBlockEBadMultiplier, *mnoznik_);
    return;
  }
  // The layer file keeps thousandths in 16 bits.
  if (mnoznikC_->Checked() && !ObjectSaveRecord::MultiplierFits(multiplier)) {
    // In thousandths 65.535 is 65535, the largest number 16 bits hold; 70 would need 70000 and is
    // refused. A multiplier that is not to be changed skips this check, as it is not written to
    // the members.
    ShowError(kBlockEMultiplierRange, *mnoznik_);
    return;
  }
  double height = 0.0;
  if (!TrySingle(hght_->Text(), height)) {
    ShowError(kBlockEBadHeight, *hght_);
    return;
  }
  double angle = 0.0;
  if (!TrySingle(katW_->Text(), angle)) {
    ShowError(kBlockEBadAngle, *katW_);
    return;
  }
  // Any setting other than exactly 360 counts as 400 units to the circle.
  const double fullCircle = KrzyzConf().FullAngle == 360.0 ? 360.0 : 400.0;

  // Taken once, because the numerator, the denominator and the two together are measured against
  // the same limit. The symbol's name has a limit of its own.
  const std::size_t limit = TextLimit();
  if (symbolC_->Checked() && !ObjectSaveRecord::TextFits(symbol_->Text(), kLayerSymbolNameMax)) {
    ShowError(TooLong("Nazwa symbolu jest za długa", kLayerSymbolNameMax), *symbol_);
    return;
  }
  // Each text is checked alone before the pair, so that the focus goes to the field that is too
  // long by itself.
  if (textC_->Checked() && !ObjectSaveRecord::TextFits(text_->Text(), limit)) {
    ShowError(TooLong("Tekst jest za długi", limit), *text_);
    return;
  }
  if (mianownikC_->Checked() && !ObjectSaveRecord::TextFits(mianownik_->Text(), limit)) {
    ShowError(TooLong("Mianownik jest za długi", limit), *mianownik_);
    return;
  }
  // A fraction keeps numerator, separator and denominator in one field.
  if (textC_->Checked() && mianownikC_->Checked() &&
      !ObjectSaveRecord::TextFits(text_->Text() + std::string(1, '\0') + mianownik_->Text(), limit)) {
    // Two texts may fit singly and fail together: with a limit of 20, two of 10 characters make 21
    // with the separator. The pair is checked only when both are to be changed.
    ShowError(
        "Licznik i mianownik są za długie (razem z separatorem najwyżej " + std::to_string(limit) + " znaków)",
        *text_);
    return;
  }

  // From here on nothing can be refused. The casts cannot overflow, as TrySingle has already tried
  // the values as floats.
  multiplier_ = static_cast<float>(multiplier);
  height_ = static_cast<float>(height);
  // Converts to radians: 90 with a circle of 360 and 100 with a circle of 400 both give about
  // 1.5708.
  angle_ = static_cast<float>(angle * 2.0 * std::numbers::pi / fullCircle);
  const int line = typLini_->ItemIndex();
  // The list keeps a pointer to the library's style beside each name; the default at index 0 is
  // passed on as null. The pointer is borrowed and must not be deleted.
  lineDef_ = line > 0 ? static_cast<const TLine*>(typLini_->Items().Objects(line)) : nullptr;
  // Ends ShowModal, and Execute returns true.
  SetModalResult(mrOk);
}

void InstallBlockParamsDialog() {
  // Every request makes a new window, which belongs to the caller, so no ticks or values carry
  // over from one edit to the next.
  SetBlockParamsDialogMaker([]() -> std::unique_ptr<TBlockParamsDialogI> { return MakeForm<TBlockE>(); });
}
