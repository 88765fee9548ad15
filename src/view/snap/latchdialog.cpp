/*
 * Builds the snapping window from two button tables, collects up to three numbers and ends with a
 * modal result that tells the tool what was chosen. The button tag or entry mode is at once the
 * table index, the array index and the mode number, so the order of the tables is part of the
 * logic. The bound tool sets the window up through SetKrzyz, EnableButtons and SetInputMode.
 * Clicks then change inputMode_, and OkClick parses the fields, converts angles to radians and has
 * the base line check the values before the window may close. The texts of the fields are the
 * source of the values: A, B and Z are read from them again at each OK.
 */
#include "view/snap/latchdialog.h"

#include <array>
#include <numbers>

#include "foundation/geometry/realgeom.h"
#include "foundation/text/numtext.h"
#include "foundation/text/tokenizer.h"
#include "platform/gui/app/application.h"
#include "platform/gui/desktop/clipboard.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/forms/dragframe.h"
#include "view/snap/baseline.h"
#include "view/tools/krzyzconf.h"
#include "view/snap/latch.h"
#include "view/core/tvview.h"

using namespace platform;

namespace {

// Not owned. Whoever installs a window must install null before destroying it, because
// BaseLineClick calls through this pointer. While it is null, the "Baza" button does nothing.
TBaseLineDialogI* gBaseLineDialog = nullptr;


// One snap button: component name, caption and tooltip. The row's index becomes the button's tag
// and is later added to kLatchSnapOnce, so moving a row changes the modal result of its button.
struct TSnapButton {
  const char* name;
  const char* glyph;
  const char* hint;
};

// The snap buttons in the order of their tags (the snap modes).
constexpr std::array<TSnapButton, 9> kSnapButtons{{
    {"SBWszystko", "W", "Wstaw"},
    {"SBWarunkowo", "Zw", "Zatrzask warunkowy"},
    {"SBBezWar", "Zb", "Zatrzask bezwarunkowy"},
    {"SBPrzeciecie", "X", "Zatrzask do przecięcia"},
    {"SBLinia", "L", "Zatrzask do linii"},
    {"SBLinia90", "L⊥", "Zatrzask do linii pod kątem prostym"},
    {"SB90", "⊥", "Zatrzask do kąta prostego"},
    {"SB180", "—", "Zatrzask do kąta półpełnego"},
    {"SBMiddle", "Oś", "Prowadzenie osi"},
}};

// One entry mode's button and the labels it gives to the two fields. The row's index must equal
// the kEntry constant of the mode. There is no row for kEntryExtra (8), so that value must never
// index the table.
struct TEntryButton {
  const char* name;
  const char* glyph;
  const char* hint;
  const char* first;
  const char* second;
};

// The entry-mode buttons in the order of the modes, with the field labels
// of each mode.
constexpr std::array<TEntryButton, 8> kEntryButtons{{
    {"SBXY", "XY", "Współrzędne X,Y", "X:", "Y:"},
    {"SBdXdY", "dXY", "Współrzędne względem ostatniego punktu", "DX:", "DY:"},
    {"SBKat", "Az", "Azymut", "Odległość:", "Kąt:"},
    {"SBKat2", "Kt", "Kąt od ostatniego kierunku", "Odległość:", "Kąt:"},
    {"SBDP", "DP", "Domiar prostokątny", "Miara bieżąca:", "Domiar:"},
    {"SBWL", "WL", "Wcięcie liniowe", "Miara przy punkcie 1:", "Miara przy punkcie 2:"},
    {"SBWC", "WC", "Wcięcie kątowe", "Kąt przy punkcie 1:", "Kąt przy punkcie 2:"},
    {"SBBiegunowo", "Bg", "Biegunowo", "Odległość:", "Kąt:"},
}};

// Characters of a UTF-8 text (the caret counts them).
int CharCount(const std::string& Text) {
  // Continuation bytes have the form 10xxxxxx and are skipped: "Kąt" is 4 bytes but counts as 3
  // characters.
  int n = 0;
  for (unsigned char ch : Text) n += (ch & 0xC0) != 0x80;
  return n;
}

// Degrees or grads, as the cursor settings say, to radians.
double ToRadians(double Angle) { return Angle * 2.0 * std::numbers::pi / KrzyzConf().FullAngle; }

}  // namespace

void SetBaseLineDialog(TBaseLineDialogI* Dialog) { gBaseLineDialog = Dialog; }
TBaseLineDialogI* BaseLineDialog() { return gBaseLineDialog; }

// The controls, reached by pointers that are not deleted here. Snap is indexed by snap mode and
// Entry by entry mode, both without gaps.
struct TLatchDialog::TControls {
  std::array<TSpeedButton*, 9> Snap{};
  TLabel* LabelX = nullptr;
  TLabel* LabelY = nullptr;
  TLabel* LabelZ = nullptr;
  TEdit* EditX = nullptr;
  TEdit* EditY = nullptr;
  TEdit* EditZ = nullptr;
  TBitBtn* BtOK = nullptr;
  TSpeedButton* ClipPaste = nullptr;
  std::array<TSpeedButton*, 8> Entry{};
  TButton* BaseLine = nullptr;
  TButton* Close = nullptr;
  TButton* Cancel = nullptr;
};

TLatchDialog::TLatchDialog() : c_(std::make_unique<TControls>()) {
  SetName("LatchDialog");
  SetCaption("Zatrzask");
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetBorderIcons(biSystemMenu);
  SetFormStyle(TFormStyle::StayOnTop);
  SetKeyPreview(true);
  SetHelpContext(43);
  SetClientWidth(255);
  SetClientHeight(139);

  // Made in the order of the screen, row by row.
  for (std::size_t i = 0; i < kSnapButtons.size(); ++i) {
    TSpeedButton* b = Create<TSpeedButton>(this, kSnapButtons[i].name);
    // A step of 27 leaves 2 pixels between buttons; the ninth one starts at 4 + 27 * 8 = 220 and
    // ends at 245, inside the client width of 255.
    b->SetBounds(4 + 27 * static_cast<int>(i), 4, 25, 25);
    b->SetCaption(kSnapButtons[i].glyph);
    b->SetHint(kSnapButtons[i].hint);
    b->SetShowHint(true);
    // The snap row is group 1 and the entry row group 2, so that pressing a button in one row does
    // not release the one held down in the other.
    b->SetGroupIndex(1);
    b->SetTag(static_cast<std::intptr_t>(i));
    // Mouse-down rather than click, because the right button has its own meaning here.
    b->OnMouseDown = [this](TComponent& Sender, TMouseButton Button, TShiftState, int, int) {
      SnapMouseDown(Sender, Button);
    };
    c_->Snap[i] = b;
  }
  c_->Snap[0]->SetDown(true);

  c_->LabelX = Create<TLabel>(this, "LabelX");
  c_->LabelX->SetBounds(4, 33, 96, 14);
  c_->LabelY = Create<TLabel>(this, "LabelY");
  c_->LabelY->SetBounds(104, 33, 96, 14);
  c_->LabelZ = Create<TLabel>(this, "LabelZ");
  // The hidden Z controls overlap the Y field, which reaches from 104 to 200. ShowThirdCoordinate
  // narrows Y before it shows them.
  c_->LabelZ->SetBounds(168, 33, 58, 14);
  c_->LabelZ->SetCaption("Z:");
  c_->LabelZ->SetVisible(false);
  c_->EditX = Create<TEdit>(this, "EditX");
  c_->EditX->SetBounds(4, 48, 96, 21);
  c_->EditY = Create<TEdit>(this, "EditY");
  c_->EditY->SetBounds(104, 48, 96, 21);
  c_->EditZ = Create<TEdit>(this, "EditZ");
  c_->EditZ->SetBounds(168, 48, 58, 21);
  c_->EditZ->SetVisible(false);
  for (TEdit* e : {c_->EditX, c_->EditY, c_->EditZ}) {
    // The "0" matters for Z above all: OK, "Zamknij" and a one-time snap all parse that field,
    // even in the plain window where it stays hidden.
    e->SetText("0");
    e->SetShowHint(true);
    // Enter goes on to the next field (and from the last one to OK).
    e->OnKeyDown = [this](TComponent&, std::uint16_t& Key, TShiftState) {
      if (Key != VK_RETURN) return;
      Key = 0;
      FocusNextControl();
    };
  }
  c_->LabelX->SetFocusControl(c_->EditX);
  c_->LabelY->SetFocusControl(c_->EditY);
  c_->LabelZ->SetFocusControl(c_->EditZ);
  c_->EditX->OnEnter = [this](TComponent&) {
    c_->EditX->SetSelection(CharCount(c_->EditX->Text()), 0);
  };
  // ";" and "<" choose the relative and the last-direction entry.
  auto shortcutKeys = [this](TComponent&, char32_t& Key) {
    if (Key == U';' && c_->Entry[kEntryRelative]->Enabled()) {
      c_->Entry[kEntryRelative]->SetDown(true);
      EntryClick(kEntryRelative);
    } else if (Key == U'<' && c_->Entry[kEntryLastDirection]->Enabled()) {
      c_->Entry[kEntryLastDirection]->SetDown(true);
      EntryClick(kEntryLastDirection);
    }
    // Runs after a shortcut as well: ";" and "<" are not number characters, so the filter drops
    // them and they never reach the text, whether or not their button was enabled.
    EditKeyPress(Key);
  };
  c_->EditX->OnKeyPress = shortcutKeys;
  c_->EditY->OnKeyPress = shortcutKeys;
  c_->EditZ->OnKeyPress = [this](TComponent&, char32_t& Key) { EditKeyPress(Key); };

  c_->BtOK = Create<TBitBtn>(this, "btOK");
  c_->BtOK->SetBounds(204, 48, 24, 21);
  c_->BtOK->SetCaption("OK");
  c_->BtOK->OnClick = [this](TComponent&) { OkClick(); };
  c_->ClipPaste = Create<TSpeedButton>(this, "ClipPasteSB");
  c_->ClipPaste->SetBounds(230, 48, 22, 21);
  c_->ClipPaste->SetCaption("Wk");
  c_->ClipPaste->SetHint("Wklej");
  c_->ClipPaste->SetShowHint(true);
  c_->ClipPaste->OnClick = [this](TComponent&) { Paste(); };

  for (std::size_t i = 0; i < kEntryButtons.size(); ++i) {
    TSpeedButton* b = Create<TSpeedButton>(this, kEntryButtons[i].name);
    b->SetBounds(4 + 27 * static_cast<int>(i), 76, 25, 25);
    b->SetCaption(kEntryButtons[i].glyph);
    b->SetHint(kEntryButtons[i].hint);
    b->SetShowHint(true);
    b->SetGroupIndex(2);
    // Copied into the handler by value, since the loop index is gone by the time of a click.
    const auto mode = static_cast<std::uint8_t>(i);
    b->OnClick = [this, mode](TComponent&) { EntryClick(mode); };
    c_->Entry[i] = b;
  }
  // inputMode_ already starts as kEntryXY, so only the pressed button and the labels have to be
  // brought in line with it.
  c_->Entry[kEntryXY]->SetDown(true);
  SetFieldLabels(kEntryButtons[kEntryXY].first, kEntryButtons[kEntryXY].second);

  c_->BaseLine = Create<TButton>(this, "SpeedButton1");
  c_->BaseLine->SetBounds(220, 76, 32, 25);
  c_->BaseLine->SetCaption("Baza");
  c_->BaseLine->SetHint("Linia bazowa");
  c_->BaseLine->SetShowHint(true);
  c_->BaseLine->OnClick = [this](TComponent&) { BaseLineClick(); };
  c_->Close = Create<TButton>(this, "SpeedButton2");
  c_->Close->SetBounds(120, 108, 64, 25);
  c_->Close->SetCaption("Zamknij");
  c_->Close->OnClick = [this](TComponent&) {
    // The tool may read Z after a close, so an unreadable Z keeps the window open. "Anuluj" skips
    // this check.
    if (ReadZ()) SetModalResult(kLatchClose);
  };
  c_->Cancel = Create<TButton>(this, "SpeedButton3");
  c_->Cancel->SetBounds(188, 108, 64, 25);
  c_->Cancel->SetCaption("Anuluj");
  c_->Cancel->OnClick = [this](TComponent&) { SetModalResult(kLatchAbort); };
  // DoShow puts the pointer on this button, so a right click made right after the window opens
  // lands here and aborts.
  c_->Cancel->OnMouseDown = [this](TComponent&, TMouseButton Button, TShiftState, int, int) {
    if (Button == TMouseButton::Right) SetModalResult(kLatchAbort);
  };

  // Escape closes as a dialog key; the key preview, which sees it next,
  // makes that an abort.
  OnDialogKey = [this](TComponent&, std::uint16_t& Key, TShiftState) {
    // Key is left as it is, so that KeyDown still receives it and replaces this result with
    // kLatchAbort.
    if (Key == VK_ESCAPE) SetModalResult(kLatchClose);
  };
  SetActiveControl(c_->EditX);
}

TLatchDialog::~TLatchDialog() {
  // A tool unbound earlier with SetKrzyz(nullptr) is not called.
  if (tool_ != nullptr) tool_->ResetState();
}

// The base line is the view's overlay painter when that painter is a TBaseLine; with another
// painter, or none, the cast gives null. It is looked up at each call and not kept, so the answer
// follows the view's present state.
TBaseLine* TLatchDialog::ToolBaseLine() const {
  if (tool_ == nullptr || tool_->MapView() == nullptr) return nullptr;
  return dynamic_cast<TBaseLine*>(tool_->MapView()->OverlayPainter());
}

// Null leaves the buttons as they were. With a tool, a current entry mode whose button becomes
// disabled stays selected; OkClick refuses it later.
void TLatchDialog::SetKrzyz(TLatchKrzyz* Tool) {
  tool_ = Tool;
  if (Tool == nullptr) return;
  const bool baseLine = ToolBaseLine() != nullptr;
  for (std::uint8_t mode : {kEntryOffsets, kEntryDistances, kEntryAngles, kEntryPolar})
    c_->Entry[mode]->SetEnabled(baseLine);
  EnableExtraControls(baseLine);
}

void TLatchDialog::PlaceNear(int X, int Y) { PlaceBeside(X, Y); }

// One earlier point is enough for a relative position or a perpendicular; a last direction takes
// two. With PointIndex 1, snap button 5 and the relative and azimuth entries are enabled, while
// snap buttons 6 and 7 and the last-direction entry stay disabled.
void TLatchDialog::EnableButtons(std::int32_t PointIndex) {
  c_->Snap[5]->SetEnabled(PointIndex >= 1);
  c_->Entry[kEntryRelative]->SetEnabled(PointIndex >= 1);
  c_->Entry[kEntryAzimuth]->SetEnabled(PointIndex >= 1);
  c_->Snap[6]->SetEnabled(PointIndex >= 2);
  c_->Snap[7]->SetEnabled(PointIndex >= 2);
  c_->Entry[kEntryLastDirection]->SetEnabled(PointIndex >= 2);
}

void TLatchDialog::ShowSnapMode(std::uint8_t Mode) {
  // The top bit is not part of the button number: 0x85 presses button 5. A number beyond the nine
  // buttons changes nothing.
  const std::uint8_t mode = Mode & 0x7F;
  if (mode < c_->Snap.size()) c_->Snap[mode]->SetDown(true);
}

// The mode is stored before ShowExtraMode runs, so the hook already sees it. If the hook declines,
// as the base version does, the mode falls back to kEntryXY; this also keeps the index below
// within the table. A hook that accepts sets its own labels and buttons.
void TLatchDialog::SetInputMode(std::uint8_t Mode) {
  if (Mode == inputMode_) return;
  inputMode_ = Mode;
  if (Mode >= kEntryExtra) {
    if (ShowExtraMode()) return;
    inputMode_ = kEntryXY;
  }
  c_->Entry[inputMode_]->SetDown(true);
  SetFieldLabels(kEntryButtons[inputMode_].first, kEntryButtons[inputMode_].second);
}

void TLatchDialog::SetFieldLabels(const std::string& First, const std::string& Second) {
  c_->LabelX->SetCaption(First);
  c_->LabelX->SetHint(First);
  c_->LabelY->SetCaption(Second);
  c_->LabelY->SetHint(Second);
  c_->EditX->SetHint(First);
  c_->EditY->SetHint(Second);
}

void TLatchDialog::SetFirstFieldText(const std::string& Text) {
  c_->EditX->SetText(Text);
  c_->EditX->SetFocus();
  // Set here too, because OnEnter need not run when the field already has the focus.
  c_->EditX->SetSelection(CharCount(Text), 0);
}

// Mode must be below kEntryExtra, as it indexes the table unchecked. The typed numbers stay and
// are only read differently at the next OK.
void TLatchDialog::EntryClick(std::uint8_t Mode) {
  SetFieldLabels(kEntryButtons[Mode].first, kEntryButtons[Mode].second);
  inputMode_ = Mode;
}

void TLatchDialog::ShowError(const std::string& Text, TWinControl& Field) {
  // The window stays on top of everything: the message box would lie under
  // it. It comes back into the top layer when it is shown again.
  SetTopMost(false);
  MessageBox(Text, "Błąd", MB_OK | MB_ICONERROR);
  Field.SetFocus();
}

bool TLatchDialog::ReadZ() {
  if (TryStrToReal(c_->EditZ->Text(), Z)) return true;
  ShowError("Z nie jest liczbą rzeczywistą", *c_->EditZ);
  return false;
}

// Parses all three fields, then checks that the mode is available, then converts and checks the
// values; the first failure leaves the window open. Since A and B are read from the text at each
// press, a retry after an error never converts an angle twice: with a FullAngle of 400, a typed
// 100 becomes pi/2 every time.
void TLatchDialog::OkClick() {
  if (!TryStrToReal(c_->EditX->Text(), A)) {
    ShowError(c_->LabelX->Caption() + " nie jest liczbą rzeczywistą", *c_->EditX);
    return;
  }
  if (!TryStrToReal(c_->EditY->Text(), B)) {
    ShowError(c_->LabelY->Caption() + " nie jest liczbą rzeczywistą", *c_->EditY);
    return;
  }
  if (!ReadZ()) return;

  // A mode whose button is disabled lacks the points it is computed from
  // (the window may come back in a mode remembered from an earlier point).
  if (inputMode_ < kEntryExtra && !c_->Entry[inputMode_]->Enabled()) {
    // Modes 4 to 7 need a base line, the last-direction mode two points, and the remaining modes
    // that can be disabled, relative and azimuth, one point.
    const char* missing = inputMode_ >= kEntryOffsets          ? "Brak linii bazowej"
                          : inputMode_ == kEntryLastDirection ? "Brak dwóch poprzednich punktów"
                                                              : "Brak poprzedniego punktu";
    ShowError(missing, *c_->EditX);
    return;
  }

  std::string message;
  bool wrong = false;
  const TBaseLine* baseLine = ToolBaseLine();
  switch (inputMode_) {
    case kEntryAzimuth:
    case kEntryLastDirection:
    case kEntryPolar:
      // Only the second field is an angle in these modes; A stays a distance.
      B = ToRadians(B);
      break;
    case kEntryOffsets:
      if (baseLine != nullptr) wrong = baseLine->CheckBaseLineOffsets(A, B, message);
      break;
    case kEntryDistances:
      if (baseLine != nullptr) wrong = baseLine->CheckBaseLineMeasures(A, B, message);
      break;
    case kEntryAngles:
      // Both fields are angles here and are converted before the check, which therefore receives
      // radians.
      A = ToRadians(A);
      B = ToRadians(B);
      if (baseLine != nullptr) wrong = baseLine->CheckBaseLineAngles(A, B, message);
      break;
    case kEntryExtra:
      wrong = CheckExtraInput(message);
      break;
    default:
      break;
  }
  // The buttons show the state at the time of SetKrzyz, so the base line may be gone although the
  // button is enabled. The cases above skip their check on null and rely on this refusal; the
  // polar mode has no other check.
  if (inputMode_ >= kEntryOffsets && inputMode_ <= kEntryPolar && baseLine == nullptr) {
    wrong = true;
    message = "Brak linii bazowej";
  }
  if (wrong) {
    ShowError(message, *c_->EditX);
    return;
  }
  // Called for each entry mode, not just the extra one, so a descendant's override also decides
  // the result of a plain coordinate entry.
  SetModalResult(ExtraModalResult());
}

// Attached to the snap buttons only, which makes the cast valid and keeps the tag within 0 to 8.
void TLatchDialog::SnapMouseDown(TComponent& Sender, TMouseButton Button) {
  auto& button = static_cast<TSpeedButton&>(Sender);
  if (!button.Enabled()) return;
  const auto tag = static_cast<std::uint8_t>(button.Tag());
  if (Button == TMouseButton::Right) {
    // The tool's snap mode changes; the window stays open.
    button.SetDown(true);
    if (tool_ != nullptr) tool_->Redraw(tag);
    return;
  }
  // X and Y are not parsed, since the snap supplies the point; Z still has to be a number. Tag 3
  // ends the window with 19 + 3 = 22.
  if (ReadZ()) SetModalResult(kLatchSnapOnce + tag);
}

// Results 16 to 18 pass through as this window's own result and close it, leaving the tool to
// carry out the command. After another result the window stays open and gets back its former
// layer, which need not be the top one if an error was shown before.
void TLatchDialog::BaseLineClick() {
  TBaseLineDialogI* dialog = BaseLineDialog();
  if (dialog == nullptr) return;
  // The base-line window must not lie under this one.
  const bool topMost = TopMost();
  SetTopMost(false);
  const int result = dialog->ShowModalFor(tool_ != nullptr ? tool_->MapView() : nullptr);
  if (result >= kLatchBaseLineByPoints && result <= kLatchBaseLineRemove) {
    SetModalResult(result);
    return;
  }
  SetTopMost(topMost);
}

void TLatchDialog::Paste() {
  // The tokenizer reads one line: line breaks separate numbers as blanks do.
  std::string text = ClipboardText();
  for (char& ch : text)
    if (ch == '\r' || ch == '\n') ch = ' ';
  TTokenizer tokens;
  tokens.InitEx(text);
  double first = 0.0;
  double second = 0.0;
  // Nothing has been changed yet, so a clipboard without a leading number leaves the fields and
  // the mode alone.
  if (!tokens.NextRealComma(first)) return;
  // Two numbers are taken as a coordinate pair, so the window leaves modes such as azimuth. From
  // "10 20 30", X gets 10, Y gets 20 and the 30 is ignored.
  if (tokens.NextRealComma(second)) {
    A = first;
    B = second;
    c_->EditX->SetText(FloatToText(first));
    c_->EditY->SetText(FloatToText(second));
    SetInputMode(kEntryXY);
    return;
  }
  // A single number keeps the entry mode, as it may be a distance or an angle. With none of the
  // fields focused it is dropped.
  if (c_->EditX->Focused()) {
    A = first;
    c_->EditX->SetText(FloatToText(first));
  } else if (c_->EditY->Focused()) {
    B = first;
    c_->EditY->SetText(FloatToText(first));
  } else if (c_->EditZ->Focused()) {
    Z = first;
    c_->EditZ->SetText(FloatToText(first));
  }
}

// Setting Key to 0 swallows the character. The filter looks at single characters, not at the
// number as a whole: "1e-" can be typed and is refused only at OK. Of the control characters only
// backspace (8) gets through, and Enter moves on.
void TLatchDialog::EditKeyPress(char32_t& Key) {
  if (Key == U',') Key = U'.';
  if (Key == U'\r') {
    Key = 0;
    FocusNextControl();
    return;
  }
  const bool allowed = Key == 8 || Key == U'+' || Key == U'-' || Key == U'.' || Key == U'E' ||
                       Key == U'e' || (Key >= U'0' && Key <= U'9');
  if (!allowed) Key = 0;
}

void TLatchDialog::DoShow() {
  const TGdiPoint pointer = ClientToScreen(*c_->Cancel, 5, 5);
  SetCursorPos(pointer.X, pointer.Y);
  // Needed at each show, because ShowError and BaseLineClick may have taken the window out of the
  // top layer.
  SetTopMost(true);
  TForm::DoShow();
}

void TLatchDialog::KeyDown(std::uint16_t& Key, TShiftState Shift) {
  if (Key == VK_ESCAPE) {
    SetModalResult(kLatchAbort);
    Key = 0;
    return;
  }
  // Works in the 3D layout as well, where the paste button is hidden.
  if (Key == platform::VK_F9) {
    Paste();
    Key = 0;
    return;
  }
  TForm::KeyDown(Key, Shift);
}

void TLatchDialog::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == TMouseButton::Right) SetModalResult(kLatchAbort);
  TForm::MouseDown(Button, Shift, X, Y);
}

TLatchDialog3d::TLatchDialog3d() {
  SetName("LatchDialog3d");
  SetClientHeight(140);
  ShowThirdCoordinate();
}

// The three fields share one row: X spans 4 to 85, Y 88 to 165 and Z 168 to 226. OK, which stood
// at 204, would cover the Z field, so it moves to 230, where the paste button was, and ends at
// 254.
void TLatchDialog::ShowThirdCoordinate() {
  c_->LabelX->SetWidth(81);
  c_->EditX->SetWidth(81);
  c_->LabelY->SetBounds(88, c_->LabelY->Top(), 77, c_->LabelY->Height());
  c_->EditY->SetBounds(88, c_->EditY->Top(), 77, c_->EditY->Height());
  c_->LabelZ->SetVisible(true);
  c_->EditZ->SetVisible(true);
  c_->EditZ->OnKeyPress = nullptr;
  c_->ClipPaste->SetVisible(false);
  // OK takes the place of the hidden paste button.
  c_->BtOK->SetLeft(c_->ClipPaste->Left());
}
