// The parameter windows of the text and symbol tools.
#include <cmath>
#include <numbers>

#include "controls/justifypicker.h"
#include "foundation/geometry/realgeom.h"
#include "foundation/text/numtext.h"
#include "objects/libraries/symbollib.h"
#include "objtools/dialogs/objdialogs_impl.h"
#include "platform/gui/controls/controls_std.h"
#include "view/tools/krzyzconf.h"
#include "view/snap/latch.h"

using namespace platform;

// --- TNapisSymbolD ---------------------------------------------------------

TNapisSymbolD::TNapisSymbolD() {
  SetName("NapisSymbolD");
  SetClientHeight(kOwnTop);

  kat_ = Create<TCheckBox>(this, "Kat");
  kat_->SetBounds(4, kParamBaseHeight + 6, 84, 17);
  kat_->SetCaption("Pod kątem");
  kat_->OnClick = [this](TComponent&) {
    // SetChecked fires this handler as a click does, so loading_ must be tested before anything is
    // sent to the tool.
    if (ITextToolParams* tool = TextTool(); !loading_ && tool != nullptr) tool->SetAngled(kat_->Checked());
  };

  katWLabel_ = Create<TLabel>(this, "Label2");
  katWLabel_->SetBounds(104, kParamBaseHeight + 8, 30, 14);
  katWLabel_->SetCaption("Kąt:");
  katW_ = Create<TEdit>(this, "KatW");
  katW_->SetBounds(136, kParamBaseHeight + 4, 70, 21);
  katW_->SetText("0");
  katWLabel_->SetFocusControl(katW_);

  hghtLabel_ = Create<TLabel>(this, "Label1");
  hghtLabel_->SetBounds(4, kParamBaseHeight + 37, 62, 14);
  hghtLabel_->SetCaption("Wysokość:");
  hght_ = Create<TEdit>(this, "Hght");
  hght_->SetBounds(68, kParamBaseHeight + 33, 70, 21);
  hght_->SetText("1");
  hght_->SetHint("Wysokość");
  hght_->SetShowHint(true);
  hghtLabel_->SetFocusControl(hght_);

  for (TEdit* e : {katW_, hght_}) {
    e->OnKeyPress = [this](TComponent&, char32_t& Key) { EditKeyPress(Key); };
    EnterMovesOn(*this, *e);
  }
  hght_->OnChange = [this](TComponent&) {
    ITextToolParams* tool = TextTool();
    double value = 0.0;
    // Text that does not parse leaves the tool at the last height it was given, so a half-typed
    // number changes nothing.
    if (loading_ || tool == nullptr || !TryStrToReal(hght_->Text(), value)) return;
    tool->SetHeight(static_cast<float>(value));
  };
  katW_->OnChange = [this](TComponent&) {
    ITextToolParams* tool = TextTool();
    double value = 0.0;
    if (loading_ || tool == nullptr || !TryStrToReal(katW_->Text(), value)) return;
    // From the angle unit to radians: with FullAngle 400, a typed 100 gives 2 * pi * 100 / 400,
    // about 1.5708. ShowToolValues does the reverse.
    tool->SetAngle(static_cast<float>(2.0 * std::numbers::pi * value / KrzyzConf().FullAngle));
  };
}

// Takes over the control's OnKeyDown, so a handler set there earlier is lost. Other keys pass
// through untouched.
void TNapisSymbolD::ConfirmOnEnter(TWinControl& Control) {
  // The text or symbol is what the window is for: Enter in its field
  // closes the window as "Zamknij" does, and the tool goes on placing it
  // at the pointer.
  Control.OnKeyDown = [this](TComponent&, std::uint16_t& Key, TShiftState) {
    if (Key != VK_RETURN) return;
    // The key is used up even when ReadZ returns false and the window therefore stays open.
    Key = 0;
    if (ReadZ()) SetModalResult(kLatchClose);
  };
}

// Null both when no tool is bound and when the bound tool has no text parameters; the callers test
// for it each time.
ITextToolParams* TNapisSymbolD::TextTool() const { return dynamic_cast<ITextToolParams*>(tool_); }

void TNapisSymbolD::DoShow() {
  // The flag covers the virtual ShowToolValues, so the fields a descendant fills are guarded as
  // well. It is down again before the base class shows the window, and from then on changes reach
  // the tool.
  loading_ = true;
  ShowToolValues();
  loading_ = false;
  TLatchDialog::DoShow();
}

void TNapisSymbolD::ShowToolValues() {
  ITextToolParams* tool = TextTool();
  // Without a text tool the fields keep what they showed before.
  if (tool == nullptr) return;
  kat_->SetChecked(tool->IsAngled());
  kat_->SetEnabled(tool->IsAngleAllowed());
  katW_->SetEnabled(tool->IsAngleAllowed());
  // Hundredths of the angle unit, halves to the even one. Only shown: the
  // tool keeps its exact angle until the user edits the field.
  const double units = tool->GetAngle() * KrzyzConf().FullAngle / (2.0 * std::numbers::pi);
  // An angle of 1 radian with FullAngle 360 is 57.2958 units and is shown as 57.3. Writing that
  // back would change the angle, which is why this runs under loading_.
  katW_->SetText(FloatToText(std::nearbyint(units * 100.0) / 100.0));
  hght_->SetText(FloatToText(tool->GetHeight()));
  hght_->SetEnabled(tool->IsHeightAllowed());
}

// --- TNapisD ---------------------------------------------------------------

TNapisD::TNapisD() {
  SetName("NapisD");
  SetCaption("Tekst");
  SetHelpContext(444);

  just_ = Create<TJustyfikacja>(this, "Just");
  just_->SetBounds(4, kOwnTop, 100, 50);
  just_->SetHint("Justyfikacja");
  just_->SetShowHint(true);
  just_->OnChange = [this](TComponent&) {
    if (ITextToolParams* tool = TextTool(); !loading_ && tool != nullptr)
      tool->SetJustification(just_->Justyfikacja());
  };

  odn_ = Create<TCheckBox>(this, "Odn");
  odn_->SetBounds(112, kOwnTop + 4, 120, 17);
  odn_->SetCaption("Odnośnik");
  odn_->OnClick = [this](TComponent&) { OdnClick(); };

  underln_ = Create<TCheckBox>(this, "Underln");
  underln_->SetBounds(112, kOwnTop + 29, 120, 17);
  underln_->SetCaption("Podkreślenie");
  underln_->OnClick = [this](TComponent&) {
    if (ITextToolParams* tool = TextTool(); !loading_ && tool != nullptr) tool->SetUnderline(underln_->Checked());
  };

  text_ = Create<TEdit>(this, "Text");
  text_->SetBounds(4, kOwnTop + 56, 247, 21);
  text_->SetHint("Tekst");
  text_->SetShowHint(true);
  text_->OnChange = [this](TComponent&) {
    if (ITextToolParams* tool = TextTool(); !loading_ && tool != nullptr) tool->SetText(text_->Text());
  };
  ConfirmOnEnter(*text_);

  // The text field starts at 253 and is 21 high, so the window ends at 280 with 6 pixels to spare.
  SetClientHeight(kOwnTop + 56 + 21 + 6);
  SetActiveControl(text_);
}

void TNapisD::ShowToolValues() {
  // The shared fields come first; the tool is then looked up again, because the base method
  // returns without a sign when there is none.
  TNapisSymbolD::ShowToolValues();
  ITextToolParams* tool = TextTool();
  if (tool == nullptr) return;
  just_->SetJustyfikacja(tool->GetJustification());
  underln_->SetChecked(tool->GetUnderline());
  // This calls OdnClick, which returns at once under loading_: a tool with a reference but no
  // underline is shown just so, and the underline is not ticked for it.
  odn_->SetChecked(tool->GetReference());
  text_->SetText(tool->GetEditText());
  just_->SetEnabled(tool->IsJustificationAllowed());
}

void TNapisD::DoHide() {
  // Set while hiding rather than while showing, so that it cannot take the focus from a field
  // chosen during the opening.
  SetActiveControl(text_);
  TNapisSymbolD::DoHide();
}

void TNapisD::OdnClick() {
  ITextToolParams* tool = TextTool();
  if (loading_ || tool == nullptr) return;
  // Sent before the underline is ticked, so the tool hears of the reference first and of the
  // underline second.
  tool->SetReference(odn_->Checked());
  // A reference line is drawn from the underline: ticking the reference
  // ticks the underline (its own handler turns it on in the template).
  // Unticking leaves the underline as it is.
  if (odn_->Checked() && !underln_->Checked()) underln_->SetChecked(true);
}

// --- TSymbolD --------------------------------------------------------------

TSymbolD::TSymbolD() {
  SetName("SymbolD");
  SetCaption("Symbol");
  SetHelpContext(445);
  // The height field is inherited; only its wording differs here, and its value still goes through
  // SetHeight.
  hghtLabel_->SetCaption("Wielkość:");
  hght_->SetHint("Wielkość");

  symbolLabel_ = Create<TLabel>(this, "Label3");
  symbolLabel_->SetBounds(4, kOwnTop + 4, 62, 14);
  symbolLabel_->SetCaption("Symbol:");
  symbol_ = Create<TComboBox>(this, "Symbol");
  symbol_->SetBounds(68, kOwnTop, 183, 21);
  symbol_->SetHint("Symbol");
  symbolLabel_->SetFocusControl(symbol_);
  ConfirmOnEnter(*symbol_);
  symbol_->OnChange = [this](TComponent&) {
    if (ITextToolParams* tool = TextTool(); !loading_ && tool != nullptr) tool->SetSymbolName(symbol_->Text());
  };
  SetClientHeight(kOwnTop + 21 + 6);

  // ShowToolValues looks names up in these items, so they have to be there before the first
  // showing. The list is not filled again when the window is shown later.
  OnCreate = [this](TComponent&) { SymbolManager().FillStrings(symbol_->Items()); };
}

void TSymbolD::ShowToolValues() {
  TNapisSymbolD::ShowToolValues();
  ITextToolParams* tool = TextTool();
  if (tool == nullptr) return;
  const std::string name = tool->GetSymbolName();
  // The text is set first and the index after it, so that a negative index can be recognised and
  // the unknown name wiped. Under loading_ neither step reaches SetSymbolName, and the tool keeps
  // its name.
  symbol_->SetText(name);
  // A name the library lacks leaves the box empty.
  symbol_->SetItemIndex(symbol_->Items().IndexOf(name));
  if (symbol_->ItemIndex() < 0) symbol_->SetText("");
}
