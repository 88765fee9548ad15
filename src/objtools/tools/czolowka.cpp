/*
 * Gives two tools the position flags and text height of a label, and the windows in which the user
 * edits them. The two-point tool lays the label out on its template from the previous point and
 * the current one. Both windows use the same set of controls: an edit is stored in the window,
 * then the tool's ApplyDialog pulls flags and height from it. On showing, values go from tool to
 * window while Loading keeps the control events from writing them back. The second tool and its
 * modal window point at each other, so whichever is destroyed first clears the other's pointer.
 */
#include "objtools/tools/czolowka.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/geometry/realgeom.h"
#include "foundation/text/numtext.h"
#include "objects/libraries/styledcanvas.h"
#include "objects/kinds/texts.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dragframe.h"
#include "view/tools/krzyzconf.h"

using namespace platform;

namespace {

// The keys a number field takes: digits, sign, point (a comma becomes one),
// exponent and Backspace.
void NumberKeyFilter(char32_t& Key) {
  if (Key == U',') Key = U'.';
  const bool allowed = Key == 8 || Key == U'+' || Key == U'-' || Key == U'.' || Key == U'E' || Key == U'e' ||
                       (Key >= U'0' && Key <= U'9');
  if (!allowed) Key = 0;
}

}  // namespace

// Replaces an unusable height by 1: 0, a negative number, infinity or anything above the float
// maximum. A height of 2.5 passes unchanged.
float CzolowkaToolHeight(double Height) {
  // Not a number compares false: it is refused with the rest.
  if (!(Height > 0.0) || Height > static_cast<double>(std::numeric_limits<float>::max())) return 1.0f;
  // The range test must come before this cast, because converting a double beyond the range of
  // float is undefined.
  return static_cast<float>(Height);
}

// --- TCzolowkaFields -------------------------------------------------------

void TCzolowkaFields::Make(TForm& Form, int Left, int Top, bool HeightBelow) {
  Position = Form.Create<TRadioGroup>(&Form, "Position");
  Position->SetBounds(Left, Top, 112, 72);
  Position->SetCaption("Pozycja");
  // GetFlags and SetFlags rely on this item order: 0 above, 1 on the line, 2 below.
  Position->Items().Add("Nad linią");
  Position->Items().Add("Na linii");
  Position->Items().Add("Pod linią");
  Position->SetItemIndex(0);

  Wasy = Form.Create<TCheckBox>(&Form, "Wasy");
  Wasy->SetBounds(Left + 120, Top + 6, 110, 17);
  Wasy->SetCaption("Wąsy");
  Underline = Form.Create<TCheckBox>(&Form, "Underline");
  Underline->SetBounds(Left + 120, Top + 26, 110, 17);
  Underline->SetCaption("Podkreślenie");

  HeightLabel = Form.Create<TLabel>(&Form, "HeightLabel");
  Height = Form.Create<TEdit>(&Form, "Height");
  // The radio group is 72 high, so an offset of 76 leaves a gap of 4 beneath it; the other layout
  // uses the free space under the check boxes.
  if (HeightBelow) {
    HeightLabel->SetBounds(Left, Top + 80, 58, 14);
    Height->SetBounds(Left + 62, Top + 76, 50, 21);
  } else {
    HeightLabel->SetBounds(Left + 120, Top + 51, 58, 14);
    Height->SetBounds(Left + 182, Top + 47, 66, 21);
  }
  HeightLabel->SetCaption("Wysokość:");
  HeightLabel->SetFocusControl(Height);
  // Both window constructors attach their handlers after Make, so this first text does not reach
  // HeightChange.
  Height->SetText("0");
}

std::uint8_t TCzolowkaFields::GetFlags() const {
  const int item = Position->ItemIndex();
  // Exactly one position flag is chosen, and an index other than 0 or 1 counts as below. Item 1
  // with Wasy checked gives kCzolowkaOnLine combined with kCzolowkaWasy.
  std::uint8_t f = item == 0 ? kCzolowkaAbove : item == 1 ? kCzolowkaOnLine : kCzolowkaBelow;
  if (Underline->Checked()) f |= kCzolowkaUnderline;
  if (Wasy->Checked()) f |= kCzolowkaWasy;
  return f;
}

void TCzolowkaFields::SetFlags(std::uint8_t F) {
  // The flags are tested in order: if both above and on-line are set, above wins, and if neither
  // is set, the group shows below.
  Position->SetItemIndex((F & kCzolowkaAbove) != 0 ? 0 : (F & kCzolowkaOnLine) != 0 ? 1 : 2);
  Wasy->SetChecked((F & kCzolowkaWasy) != 0);
  Underline->SetChecked((F & kCzolowkaUnderline) != 0);
}

void TCzolowkaFields::ShowHeight(double H) { Height->SetText(KrzyzConf().FormatCoord(H)); }

// Text that does not parse reads as 0, which CzolowkaToolHeight then turns into a height of 1 for
// the tool.
double TCzolowkaFields::ReadHeight() const {
  double h = 0.0;
  return TryStrToReal(Height->Text(), h) ? h : 0.0;
}

// --- TCzolowkaLineKrzyz ----------------------------------------------------

TCzolowkaLineKrzyz::TCzolowkaLineKrzyz(std::uint32_t Status, TEGraphObj* Template, TWarstwaOgolna* Sublayer,
                                       TKrzyzPointEvent OnPoint)
    : TNewGraphObjKrzyz(Status, Template, Sublayer, std::move(OnPoint)) {
  CompleteCount = 2;
  RestartStage = 1;
  // The base constructor put the template without SetTemplate.
  if (const auto* text = dynamic_cast<const TWysKatNapis*>(Template)) {
    Flags = text->GetCzolowkaFlags();
    Height = text->Height;
  }
}

void TCzolowkaLineKrzyz::SetTemplate(TEGraphObj* Object) {
  TNewGraphObjKrzyz::SetTemplate(Object);
  // UpdateTemplate writes the tool's fields into the template, so the fields take the new object's
  // values here. An object of another class leaves them as they were.
  if (const auto* text = dynamic_cast<const TWysKatNapis*>(Object)) {
    Flags = text->GetCzolowkaFlags();
    Height = text->Height;
  }
}

void TCzolowkaLineKrzyz::UpdateTemplate() {
  auto* text = dynamic_cast<TWysKatNapis*>(Template());
  // Below stage 2 there is no earlier point to measure from.
  if (text == nullptr || Stage < 2) return;
  TLatchEntry p;
  GetPrevEntry(p);
  const TLatchEntry& q = CurrentEntry();
  const TRealPoint d{q.X - p.X, q.Y - p.Y};
  text->Height = Height;
  // For the points (0, 0) and (6, 8) the label gets the midpoint (3, 4), the direction (6, 8) and
  // the length 10.
  text->SetCzolowka(TRealPoint{(p.X + q.X) / 2.0, (p.Y + q.Y) / 2.0}, d, Hypot(d.X, d.Y), Flags);
}

void TCzolowkaLineKrzyz::DrawExtra() {
  if (Stage < 2 || Canvas == nullptr) return;
  TLatchEntry p;
  GetPrevEntry(p);
  const TLatchEntry& q = CurrentEntry();
  Canvas->LineDirect(p.X, p.Y, q.X, q.Y);
}

// Answers false for two identical points, whose direction and length would be 0. The comparison is
// exact, so any difference in X or Y is enough.
bool TCzolowkaLineKrzyz::CompleteObject() {
  TLatchEntry p;
  GetPrevEntry(p);
  const TLatchEntry& q = CurrentEntry();
  return p.X != q.X || p.Y != q.Y;
}

std::unique_ptr<TLatchDialog> TCzolowkaLineKrzyz::CreateDialog() { return MakeForm<TCzolowkaDialog>(); }

void TCzolowkaLineKrzyz::ApplyDialog() {
  const auto* dialog = dynamic_cast<const TCzolowkaDialog*>(Dialog());
  if (dialog == nullptr) return;
  Flags = dialog->GetFlags();
  Height = CzolowkaToolHeight(dialog->TextHeight);
  // The template may change only between hiding and showing, so that hiding still works on the
  // shape that was drawn.
  HideCursor();
  UpdateTemplate();
  ShowCursor();
}

// --- TCzolowkaWskKrzyz -----------------------------------------------------

TCzolowkaWskKrzyz::TCzolowkaWskKrzyz(std::uint32_t Status, TKrzyzPointEvent OnPoint)
    : TWskKoloKrzyz(Status, std::move(OnPoint)) {}

TCzolowkaWskKrzyz::~TCzolowkaWskKrzyz() {
  // Without this the window's destructor would call DialogClosed on a tool that no longer exists.
  if (Dialog != nullptr) Dialog->Tool = nullptr;
  // Detach is this class's own: deactivate here.
  Canvas = nullptr;
  Deactivate();
}

std::int32_t TCzolowkaWskKrzyz::RightClick(TRealPoint& Point, const TPoint& ScreenPoint) {
  if (Dialog != nullptr) return kRightNothing;
  std::unique_ptr<TCzolowkaSimple> dialog = MakeForm<TCzolowkaSimple>();
  // Tool must be set before ShowModal, because DoShow fills the controls from it.
  dialog->Tool = this;
  Dialog = dialog.get();
  dialog->PlaceNear(ScreenPoint.X, ScreenPoint.Y);
  // The modal result is not used, since edits reach the tool as they are made.
  dialog->ShowModal();
  // Freeing the window clears Dialog (DialogClosed) unless the tool went
  // while the window was open; then nothing of it is touched.
  dialog.reset();
  return kRightNothing;
}

void TCzolowkaWskKrzyz::Detach() {
  HideAll();
  TWskKoloKrzyz::Detach();
}

void TCzolowkaWskKrzyz::DialogClosed() { Dialog = nullptr; }

// Only stores the values; unlike the line tool, it rebuilds no template and redraws nothing.
void TCzolowkaWskKrzyz::ApplyDialog() {
  if (Dialog == nullptr) return;
  Flags = Dialog->GetFlags();
  Height = CzolowkaToolHeight(Dialog->TextHeight);
}

// --- TCzolowkaDialog -------------------------------------------------------

TCzolowkaDialog::TCzolowkaDialog() {
  SetName("CzolowkaDialog");
  SetCaption("Czołówka");
  SetHelpContext(4451);

  // The label's row goes above the snapping window's controls.
  constexpr int kRow = 78;
  // This must run before Make adds the label's controls, so that only the inherited ones move: a
  // control at top 4 goes to 82.
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    c->SetBounds(c->Left(), c->Top() + kRow, c->Width(), c->Height());
  }
  SetClientHeight(ClientHeight() + kRow);

  fields_.Make(*this, 4, 2, false);
  // One handler serves all three controls, because ApplyDialog rereads the flags and the height
  // together.
  fields_.Position->OnClick = [this](TComponent&) { PositionClick(); };
  fields_.Wasy->OnClick = [this](TComponent&) { PositionClick(); };
  fields_.Underline->OnClick = [this](TComponent&) { PositionClick(); };
  fields_.Height->OnKeyPress = [this](TComponent&, char32_t& Key) { EditKeyPress(Key); };
  fields_.Height->OnChange = [this](TComponent&) { HeightChange(); };
  // Enter goes on to the next field, as in the coordinate fields.
  fields_.Height->OnKeyDown = [this](TComponent&, std::uint16_t& Key, TShiftState) {
    if (Key != VK_RETURN) return;
    Key = 0;
    FocusNextControl();
  };
}

void TCzolowkaDialog::SetHeight(double H) {
  // TextHeight keeps the exact height and the field only its formatted text. A later click on a
  // check box therefore hands the tool the unrounded value.
  TextHeight = H;
  fields_.ShowHeight(H);
}

void TCzolowkaDialog::DoShow() {
  TLatchDialog::DoShow();
  // Without Loading, the change event of the height field would make the tool read the flags from
  // the controls before SetFlags has shown the tool's own, and so overwrite them.
  Loading = true;
  if (const auto* tool = dynamic_cast<const TCzolowkaLineKrzyz*>(tool_)) {
    SetHeight(tool->Height);
    SetFlags(tool->Flags);
  }
  Loading = false;
}

void TCzolowkaDialog::PositionClick() {
  if (Loading) return;
  if (auto* tool = dynamic_cast<TCzolowkaLineKrzyz*>(tool_)) tool->ApplyDialog();
}

void TCzolowkaDialog::HeightChange() {
  // The field showing the tool's height (rounded) does not set it.
  if (Loading) return;
  // Each change of the text is applied at once: typing 12 sets first 1, then 12.
  TextHeight = fields_.ReadHeight();
  PositionClick();
}

// --- TRightDialog ----------------------------------------------------------

TRightDialog::TRightDialog() {
  SetName("RightDialog");
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetBorderIcons(biSystemMenu);
  // The form sees keys before the focused control does, so Escape and Enter work while the height
  // field is being edited.
  SetKeyPreview(true);
  SetClientWidth(230);
  SetClientHeight(104);

  closeSB_ = Create<TSpeedButton>(this, "CloseSB");
  closeSB_->SetBounds(122, 78, 52, 22);
  closeSB_->SetCaption("Zamknij");
  closeSB_->SetHint("Zamknij");
  closeSB_->SetShowHint(true);
  closeSB_->SetFlat(true);
  closeSB_->OnClick = [this](TComponent&) { CloseClick(); };

  abortSB_ = Create<TSpeedButton>(this, "AbortSB");
  abortSB_->SetBounds(176, 78, 52, 22);
  abortSB_->SetCaption("Anuluj");
  abortSB_->SetHint("Anuluj");
  abortSB_->SetShowHint(true);
  abortSB_->SetFlat(true);
  abortSB_->OnClick = [this](TComponent&) { SetModalResult(mrAbort); };
  // A right press over the button goes to the button and not to the form's MouseDown, so it needs
  // a handler of its own.
  abortSB_->OnMouseDown = [this](TComponent&, TMouseButton Button, TShiftState, int, int) {
    if (Button == TMouseButton::Right) SetModalResult(mrAbort);
  };
}

TRightDialog::~TRightDialog() {
  // Tool is null here when the tool was destroyed first.
  if (Tool != nullptr) Tool->DialogClosed();
}

void TRightDialog::PlaceNear(int X, int Y) { PlaceBeside(X, Y); }

void TRightDialog::CloseClick() {
  // Both the button and Enter come through this check; Escape, the abort button and the right
  // mouse button set mrAbort without it.
  if (CanClose()) SetModalResult(mrCancel);
}

void TRightDialog::DoShow() {
  // The mouse pointer is moved 5 pixels inside the corner of the close button, so a click without
  // moving the mouse closes the window.
  const TGdiPoint pointer = ClientToScreen(*closeSB_, 5, 5);
  SetCursorPos(pointer.X, pointer.Y);
  SetTopMost(true);
  TForm::DoShow();
}

void TRightDialog::KeyDown(std::uint16_t& Key, TShiftState Shift) {
  if (Key == VK_ESCAPE) {
    SetModalResult(mrAbort);
    // A zeroed key counts as handled and does not go on to the focused control.
    Key = 0;
    return;
  }
  if (Key == VK_RETURN) {
    CloseClick();
    Key = 0;
    return;
  }
  TForm::KeyDown(Key, Shift);
}

void TRightDialog::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == TMouseButton::Right) SetModalResult(mrAbort);
  TForm::MouseDown(Button, Shift, X, Y);
}

// --- TCzolowkaSimple -------------------------------------------------------

TCzolowkaSimple::TCzolowkaSimple() {
  SetName("CzolowkaSimple");
  SetCaption("Czołówka");
  SetHelpContext(4451);

  // The height field then spans 66 to 116 across and 78 to 99 down, which fits left of the close
  // button at 122 and within the client height of 104.
  fields_.Make(*this, 4, 2, true);
  fields_.Position->OnClick = [this](TComponent&) { PositionClick(); };
  fields_.Wasy->OnClick = [this](TComponent&) { PositionClick(); };
  fields_.Underline->OnClick = [this](TComponent&) { PositionClick(); };
  fields_.Height->OnKeyPress = [](TComponent&, char32_t& Key) { NumberKeyFilter(Key); };
  fields_.Height->OnChange = [this](TComponent&) { HeightChange(); };
  SetActiveControl(fields_.Height);
}

// Gives null when Tool is null or of another class, so each caller tests the result.
TCzolowkaWskKrzyz* TCzolowkaSimple::CzolowkaTool() const { return dynamic_cast<TCzolowkaWskKrzyz*>(Tool); }

void TCzolowkaSimple::SetHeight(double H) {
  TextHeight = H;
  fields_.ShowHeight(H);
}

void TCzolowkaSimple::DoShow() {
  TRightDialog::DoShow();
  // The setters below raise the same events as the user's edits, so both handlers must stay idle
  // until flags and height are shown.
  Loading = true;
  if (const TCzolowkaWskKrzyz* tool = CzolowkaTool()) {
    SetHeight(tool->Height);
    SetFlags(tool->Flags);
  }
  Loading = false;
}

void TCzolowkaSimple::PositionClick() {
  if (Loading) return;
  if (TCzolowkaWskKrzyz* tool = CzolowkaTool()) tool->ApplyDialog();
}

void TCzolowkaSimple::HeightChange() {
  if (Loading) return;
  TextHeight = fields_.ReadHeight();
  PositionClick();
}
