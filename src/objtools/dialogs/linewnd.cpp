// The parameter windows of the line, arc and circle tools and of the line
// edit tool.
#include <array>
#include <cstdint>

#include "controls/edits/historyedit.h"
#include "foundation/geometry/realgeom.h"
#include "foundation/text/numtext.h"
#include "objects/libraries/linestylelib.h"
#include "objects/saverecord.h"
#include "objects/kinds/styledlines.h"
#include "objtools/dialogs/objdialogs_impl.h"
#include "platform/gui/controls/controls_std.h"
#include "view/snap/latch.h"

using namespace platform;

namespace {

// The rows of the line windows follow the snapping controls.
constexpr int kRow = 29;
// Rows count from 0 below the snapping controls: row 2 starts at kParamBaseHeight + 58. A window
// of n rows takes its client height from RowTop(n) + 4.
constexpr int RowTop(int Row) { return kParamBaseHeight + kRow * Row; }

// Suggestions for the multiplier box, kept as text because they go into its list unchanged.
constexpr std::array<const char*, 7> kLineMultipliers{"0.25", "0.5", "1", "1.5", "2", "5", "10"};

// The buttons form a column to the right of the fields, which end at 68 + 154 = 222. A height of
// 25 in a row of 29 leaves 2 free above and below.
TSpeedButton* CommandButton(TForm& Form, const char* Name, const char* Glyph, const char* Hint, int Row) {
  TSpeedButton* b = Form.Create<TSpeedButton>(&Form, Name);
  b->SetBounds(227, RowTop(Row) + 2, 25, 25);
  b->SetCaption(Glyph);
  b->SetHint(Hint);
  b->SetShowHint(true);
  return b;
}

}  // namespace

// Enter goes on to the next control, as in the coordinate fields.
void EnterMovesOn(TForm& Form, TWinControl& Control) {
  // The handler keeps a reference to the form, so the form must outlive the control. It also takes
  // the control's single OnKeyDown slot.
  Control.OnKeyDown = [&Form](TComponent&, std::uint16_t& Key, TShiftState) {
    if (Key != VK_RETURN) return;
    // Clearing the key marks Enter as used up, so the control does not act on it as well.
    Key = 0;
    Form.FocusNextControl();
  };
}

// --- TLiniaSpecjalnaD ------------------------------------------------------

TLiniaSpecjalnaD::TLiniaSpecjalnaD() {
  SetName("LiniaSpecjalnaD");
  SetCaption("Wprowadzanie linii");
  SetHelpContext(442);
  SetClientHeight(RowTop(4) + 4);

  // Control is a template parameter because the rows hold combo boxes and a history edit. It has
  // to be created before the call; the label is created here and returned through the reference.
  auto row = [this](int Row, const char* Name, const char* Caption, TLabel*& Label, auto* Control) {
    Label = Create<TLabel>(this, Name);
    Label->SetBounds(4, RowTop(Row) + 8, 62, 14);
    Label->SetCaption(Caption);
    Control->SetBounds(68, RowTop(Row) + 4, 154, 21);
    Label->SetFocusControl(Control);
    EnterMovesOn(*this, *Control);
  };

  typLini_ = Create<TComboBox>(this, "TypLini");
  typLini_->SetSorted(true);
  typLini_->SetHint("Typ linii");
  row(0, "Label1", "Typ linii:", typLiniLabel_, typLini_);
  typLini_->OnChange = [this](TComponent&) { TypLiniChange(); };

  grubosc_ = Create<TComboBox>(this, "Grubosc");
  grubosc_->SetStyle(TComboBoxStyle::DropDownList);
  for (const char* item : {"domyślna", "cienka", "gruba"}) grubosc_->Items().Add(item);
  grubosc_->SetItemIndex(0);
  row(1, "Label2", "Grubość:", gruboscLabel_, grubosc_);
  grubosc_->OnChange = [this](TComponent&) { GruboscChange(); };

  mnoznik_ = Create<TComboBox>(this, "Mnoznik");
  for (const char* item : kLineMultipliers) mnoznik_->Items().Add(item);
  mnoznik_->SetText("1");
  row(2, "Label3", "Mnożnik:", mnoznikLabel_, mnoznik_);
  mnoznik_->OnKeyPress = [this](TComponent&, char32_t& Key) { EditKeyPress(Key); };
  mnoznik_->OnChange = [this](TComponent&) { MnoznikChange(); };

  pDlugosc_ = Create<THistoryEdit>(this, "pDlugosc");
  pDlugosc_->SetHistoryId(10);
  pDlugosc_->SetText("0");
  row(3, "Label4", "Długość:", dlugoscLabel_, pDlugosc_);
  pDlugosc_->OnKeyPress = [this](TComponent&, char32_t& Key) { EditKeyPress(Key); };
  pDlugosc_->OnChange = [this](TComponent&) { DlugoscChange(); };

  speedButton4_ = CommandButton(*this, "SpeedButton4", "Ł", "Wprowadź 2 i 3 punkt łuku", 0);
  // The button does no work itself. It closes the window with an extra result, which the tool then
  // carries out.
  speedButton4_->OnClick = [this](TComponent&) { SetModalResult(kExtraArc); };
  speedButton5_ = CommandButton(*this, "SpeedButton5", "Z", "Zamknij wielokąt", 1);
  speedButton5_->OnClick = [this](TComponent&) { SetModalResult(kExtraCloseLoop); };
  speedButton6_ = CommandButton(*this, "SpeedButton6", "Z⊥", "Zamknij wielokąt kątem prostym", 2);
  speedButton6_->OnClick = [this](TComponent&) { SetModalResult(kExtraCloseSquare); };
  // One group with the entry-mode buttons: closing by distances is an entry
  // mode of the coordinate fields.
  closeCSB_ = CommandButton(*this, "CloseCSB", "C", "Zamknij do czołówek", 3);
  closeCSB_->SetGroupIndex(2);
  // Unlike the buttons above, this one leaves the window open. It relabels the two coordinate
  // fields as distances, and the next confirmation is reported as closing by distances through
  // ExtraModalResult.
  closeCSB_->OnClick = [this](TComponent&) {
    SetFieldLabels("C1:", "C2:");
    inputMode_ = kEntryExtra;
  };

  OnCreate = [this](TComponent&) { FormCreate(); };
}

// Null when there is no tool or when it does not offer these parameters, so every caller tests the
// result.
ILineToolParams* TLiniaSpecjalnaD::LineTool() const { return dynamic_cast<ILineToolParams*>(tool_); }

void TLiniaSpecjalnaD::FormCreate() {
  LineManager().FillStrings(typLini_->Items());
  // Must stay at index 0, which ShowToolValues selects for a style without its own line
  // definition.
  typLini_->Items().Insert(0, "domyślny");
}

// Drops the length row and the button beside it, then shortens the window to three rows. Hiding
// closeCSB_ also makes ShowExtraMode refuse the extra entry mode.
void TLiniaSpecjalnaD::EndAboveFourthRow() {
  dlugoscLabel_->SetVisible(false);
  pDlugosc_->SetVisible(false);
  closeCSB_->SetVisible(false);
  SetClientHeight(RowTop(3) + 4);
}

void TLiniaSpecjalnaD::HideCommandButtons() {
  speedButton4_->SetVisible(false);
  speedButton5_->SetVisible(false);
  speedButton6_->SetVisible(false);
}

// Brings the button and the labels in line with inputMode_. False means that nothing was set,
// either because another mode is active or because this window does not offer closing by
// distances.
bool TLiniaSpecjalnaD::ShowExtraMode() {
  if (inputMode_ != kEntryExtra || !closeCSB_->Visible()) return false;
  closeCSB_->SetDown(true);
  SetFieldLabels("C1:", "C2:");
  return true;
}

int TLiniaSpecjalnaD::ExtraModalResult() { return inputMode_ == kEntryExtra ? kExtraCloseDistances : kLatchOk; }

// True means the input is refused and Message says why. Without a line tool the message is empty
// and the input passes.
bool TLiniaSpecjalnaD::CheckExtraInput(std::string& Message) {
  ILineToolParams* tool = LineTool();
  Message = tool != nullptr ? tool->CheckCloseDistances(A, B) : std::string();
  return !Message.empty();
}

void TLiniaSpecjalnaD::DoShow() {
  // Filling the controls can run their change handlers. The flag makes those return early, so
  // showing the window does not write values back to the tool.
  loading_ = true;
  ShowToolValues();
  loading_ = false;
  TLatchDialog::DoShow();
}

void TLiniaSpecjalnaD::ShowToolValues() {
  ILineToolParams* tool = LineTool();
  if (tool == nullptr) return;
  // A template without a style of its own leaves the style fields as they are.
  if (const TSpecStyle* style = tool->TemplateStyle(); style != nullptr) {
    grubosc_->SetItemIndex(style->Thickness);
    if (style->LineDef != nullptr)
      typLini_->SetText(style->LineDef->Name);
    else
      typLini_->SetItemIndex(0);
    mnoznik_->SetText(FloatToText(style->Multiplier));
  }
  // Tools without a fixed length leave the field untouched.
  if (tool->HasFixedLength()) pDlugosc_->SetText(FloatToText(tool->FixedLength()));
}

void TLiniaSpecjalnaD::TypLiniChange() {
  ILineToolParams* tool = LineTool();
  if (loading_ || tool == nullptr) return;
  // No style of that name ("domyślny" included): the sublayer's style.
  const TLine* def = LineManager().GetLineByName(typLini_->Text());
  // The definition is looked up before the call and captured as a pointer, so the tool only has to
  // assign it.
  tool->ChangeStyle([def](TSpecStyle& S) { S.LineDef = def; });
}

void TLiniaSpecjalnaD::GruboscChange() {
  ILineToolParams* tool = LineTool();
  const int index = grubosc_->ItemIndex();
  // Index -1, no selection, must stop here: cast to 8 bits it would become a thickness of 255.
  if (loading_ || tool == nullptr || index < 0) return;
  tool->ChangeStyle([index](TSpecStyle& S) { S.Thickness = static_cast<std::uint8_t>(index); });
}

void TLiniaSpecjalnaD::MnoznikChange() {
  ILineToolParams* tool = LineTool();
  double value = 0.0;
  // While the text being typed is not a number, the tool keeps the last accepted multiplier and no
  // message interrupts the typing.
  if (loading_ || tool == nullptr || !TryStrToReal(mnoznik_->Text(), value)) return;
  // A multiplier the layer file cannot keep is ignored as a non-number is.
  if (!ObjectSaveRecord::MultiplierFits(value)) return;
  tool->ChangeStyle([value](TSpecStyle& S) { S.Multiplier = static_cast<float>(value); });
}

void TLiniaSpecjalnaD::DlugoscChange() {
  ILineToolParams* tool = LineTool();
  double value = 0.0;
  if (loading_ || tool == nullptr || !TryStrToReal(pDlugosc_->Text(), value)) return;
  // A length of 0 means no fixed length, so typing 0 releases it.
  tool->SetFixedLength(value);
}

// --- TLiniaSpecjalnaSingleD ------------------------------------------------

TLiniaSpecjalnaSingleD::TLiniaSpecjalnaSingleD() {
  SetName("LiniaSpecjalnaSingleD");
  SetCaption("Wprowadź linie");
  speedButton5_->SetVisible(false);
  speedButton6_->SetVisible(false);
  closeCSB_->SetVisible(false);
  // Moves the arc button down to row 1, the place of the hidden closing button, because the
  // parallel button takes row 0.
  speedButton4_->SetTop(RowTop(1) + 2);
  sbOdR_ = CommandButton(*this, "SBOdR", "║", "Odłożenie równoległe", 0);
  // The same group as closeCSB_ and the entry-mode buttons, so pressing one of them releases the
  // others.
  sbOdR_->SetGroupIndex(2);
  // Parallel lines are measured from a base line, so the button waits for EnableExtraControls to
  // report one.
  sbOdR_->SetEnabled(false);
  sbOdR_->OnClick = [this](TComponent&) {
    SetFieldLabels("Lewo:", "Prawo:");
    inputMode_ = kEntryExtra;
  };
}

void TLiniaSpecjalnaSingleD::EnableExtraControls(bool BaseLine) {
  TLiniaSpecjalnaD::EnableExtraControls(BaseLine);
  sbOdR_->SetEnabled(BaseLine);
}

// Here the mode depends on the button being enabled rather than visible: without a base line it is
// refused even if it was the last one used.
bool TLiniaSpecjalnaSingleD::ShowExtraMode() {
  if (inputMode_ != kEntryExtra || !sbOdR_->Enabled()) return false;
  sbOdR_->SetDown(true);
  SetFieldLabels("Lewo:", "Prawo:");
  return true;
}

// The same entry mode as in the loop window, but reported as a parallel line instead of closing by
// distances.
int TLiniaSpecjalnaSingleD::ExtraModalResult() { return inputMode_ == kEntryExtra ? kExtraParallel : kLatchOk; }

// --- TLukSpecjalnyD --------------------------------------------------------

TLukSpecjalnyD::TLukSpecjalnyD() {
  SetName("LukSpecjalnyD");
  SetCaption("Wprowadź łuk");
  // The arc window keeps only the three style rows; the commands for loops and the fixed length do
  // not apply.
  HideCommandButtons();
  EndAboveFourthRow();
}

// --- TOkragSpecjalnyD ------------------------------------------------------

TOkragSpecjalnyD::TOkragSpecjalnyD() {
  SetName("OkragSpecjalnyD");
  SetCaption("Edycja");
  SetHelpContext(443);
  // The three command buttons stay visible because the loop below turns them into the circle
  // modes.
  EndAboveFourthRow();
  const std::array<std::pair<TSpeedButton*, const char*>, 3> modes{{
      {speedButton4_, "Środek, promień"},
      {speedButton5_, "Średnica"},
      {speedButton6_, "3 punkty"},
  }};
  const std::array<const char*, 3> glyphs{"R", "Ø", "3P"};
  for (std::size_t i = 0; i < modes.size(); ++i) {
    TSpeedButton* b = modes[i].first;
    b->SetHint(modes[i].second);
    b->SetCaption(glyphs[i]);
    // The tag is the mode number handed to SetCircleMode, so the order of the table must match the
    // cases in ShowToolValues: 0, 1, 2.
    b->SetTag(static_cast<std::intptr_t>(i));
    // A group of their own: the snap-mode buttons keep theirs down.
    b->SetGroupIndex(3);
    // Replaces the inherited handler, so a click switches the mode and no longer closes the
    // window. The pointer is captured by value because b ends with each pass of the loop.
    b->OnClick = [this, b](TComponent&) { ModeClick(*b); };
  }
}

void TOkragSpecjalnyD::ShowToolValues() {
  // The inherited fields are filled first; then the button of the tool's current mode is pressed.
  // A mode of -1 presses none.
  TLiniaSpecjalnaD::ShowToolValues();
  ILineToolParams* tool = LineTool();
  if (tool == nullptr) return;
  switch (tool->CircleMode()) {
    case 0: speedButton4_->SetDown(true); break;
    case 1: speedButton5_->SetDown(true); break;
    case 2: speedButton6_->SetDown(true); break;
    default: break;
  }
}

void TOkragSpecjalnyD::ModeClick(TSpeedButton& Button) {
  if (ILineToolParams* tool = LineTool(); tool != nullptr) tool->SetCircleMode(static_cast<int>(Button.Tag()));
}

// --- TLiniaModifyD ---------------------------------------------------------

TLiniaModifyD::TLiniaModifyD() {
  SetName("LiniaModifyD");
  SetCaption("Edycja");
  // In the free corner left of "Zamknij".
  toBaseLineSB_ = Create<TSpeedButton>(this, "ToBaseLineSB");
  toBaseLineSB_->SetBounds(4, 108, 25, 25);
  toBaseLineSB_->SetCaption("→B");
  toBaseLineSB_->SetHint("Dociągnięcie do linii bazowej");
  toBaseLineSB_->SetShowHint(true);
  // Stays disabled until EnableExtraControls reports a base line to pull the end onto.
  toBaseLineSB_->SetEnabled(false);
  // This result has the same number as kExtraArc, 108, so it can be read only together with the
  // tool that owns the window.
  toBaseLineSB_->OnClick = [this](TComponent&) { SetModalResult(kExtraToBaseLine); };
}

void TLiniaModifyD::EnableExtraControls(bool BaseLine) { toBaseLineSB_->SetEnabled(BaseLine); }

// --- 3D forms --------------------------------------------------------------

TLiniaSpecjalna3dD::TLiniaSpecjalna3dD() {
  // Name and caption replace those set by the flat window's constructor, which has already built
  // the controls by now. The other 3D forms follow the same pattern.
  SetName("LiniaSpecjalna3dD");
  SetCaption("Edycja");
  ShowThirdCoordinate();
}

TLiniaSpecjalnaSingle3dD::TLiniaSpecjalnaSingle3dD() {
  SetName("LiniaSpecjalnaSingle3dD");
  SetCaption("Edycja");
  ShowThirdCoordinate();
}

TLukSpecjalny3dD::TLukSpecjalny3dD() {
  SetName("LukSpecjalny3dD");
  SetCaption("Edycja");
  ShowThirdCoordinate();
}

TOkragSpecjalny3dD::TOkragSpecjalny3dD() {
  SetName("OkragSpecjalny3dD");
  SetCaption("Edycja");
  ShowThirdCoordinate();
}

TLiniaModify3dD::TLiniaModify3dD() {
  SetName("LiniaModify3dD");
  SetCaption("Edycja");
  ShowThirdCoordinate();
}
