#include "parcels/windows/textpalette.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <utility>

#include "controls/edits/numedit.h"
#include "controls/justifypicker.h"
#include "platform/files/codepage.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_std.h"
#include "shell/config/config.h"
#include "shell/document/nmdichild.h"
#include "view/tools/texttools.h"

using namespace platform;

namespace textpalette {

constexpr int kMargin = 8;
constexpr int kWidth = 240;
// The window of "Modyfikacja justyfikacji i odnośnika": wide enough for the
// window manager to show the whole title beside its buttons (a bold 8-point
// title with icon, minimise, maximise and close buttons needs 340 pixels;
// some room for wider fonts).
constexpr int kModLotWidth = 380;
// The controls' group: as wide as the narrow window's inside.
constexpr int kGroupWidth = kWidth - 2 * kMargin;
constexpr int kButtonWidth = 85;
constexpr int kButtonHeight = 25;
constexpr int kJustifyWidth = 100;
constexpr int kJustifyHeight = 50;
// The longest parcel number kept between the windows, in characters.
constexpr int kLastNumberLength = 25;

// Shared by every parcel-number window of the running program.
std::string lastNumber;
int keptLength = -1;

// The bytes of the first Count characters of Text (all of it when shorter).
std::size_t CharBytes(std::string_view Text, int Count) {
  std::size_t at = 0;
  for (int i = 0; i < Count && at < Text.size(); ++i) at += Utf8CharLength(Text, at);
  return at;
}

// Whether the active document lets the user change a number's justification
// (the setting's default, off, when no document is open).
bool JustificationChangeAllowed() {
  TNMDIChild* document = ActiveNMDIChild();
  return document != nullptr && document->WindowConfig.AllowJustificationChange;
}

}  // namespace textpalette

// The palette: the picker and the leader box at the top, OK and "Anuluj"
// below; a derived window moves them down to make room for its own controls.
TTextPalette::TTextPalette() {
  using namespace textpalette;
  SetName("TextPalette");
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetBorderIcons(biSystemMenu);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(kWidth);
  // Over the window it belongs to (the main form), not lost behind it.
  if (TForm* main = Application().MainForm()) SetPopupParent(main);

  Label2 = Create<TLabel>(this, "Label2");
  Label2->SetCaption("&Justyfikacja:");
  Justify = Create<TJustyfikacja>(this, "Justify");
  Justify->OnChange = [this](TComponent&) { JustifyChange(); };
  Label2->SetFocusControl(Justify);
  Odnosnik = Create<TCheckBox>(this, "Odnosnik");
  Odnosnik->SetCaption("&Odnośnik");
  Odnosnik->OnClick = [this](TComponent&) { OdnosnikClick(); };

  BitBtn1 = Create<TBitBtn>(this, "BitBtn1");
  BitBtn1->SetKind(TBitBtnKind::OK);
  BitBtn2 = Create<TBitBtn>(this, "BitBtn2");
  BitBtn2->SetCaption("&Anuluj");
  BitBtn2->SetModalResult(mrAbort);
  BitBtn2->SetCancel(true);
  PlaceControls(kMargin);

  OnMouseDown = [this](TComponent&, TMouseButton Button, TShiftState, int X, int Y) {
    PaletteMouseDown(Button, X, Y);
  };
  // Clicks outside the window reach it whenever it is shown: the form takes
  // the mouse on each showing and gives it back on hiding and freeing.
  SetMouseCapture(true);
}

TTextPalette::~TTextPalette() { SetMouseCapture(false); }

int TTextPalette::GroupLeft() const {
  using namespace textpalette;
  return std::max(kMargin, (ClientWidth() - kGroupWidth) / 2);
}

void TTextPalette::PlaceControls(int Top) {
  using namespace textpalette;
  const int left = GroupLeft();
  Label2->SetBounds(left, Top, kJustifyWidth, 16);
  Justify->SetBounds(left, Top + 18, kJustifyWidth, kJustifyHeight);
  Odnosnik->SetBounds(left + kJustifyWidth + 16, Top + 18, kGroupWidth - kJustifyWidth - 16, 20);
  const int buttons = Top + 18 + kJustifyHeight + 12;
  BitBtn1->SetBounds(left, buttons, kButtonWidth, kButtonHeight);
  BitBtn2->SetBounds(left + kGroupWidth - kButtonWidth, buttons, kButtonWidth, kButtonHeight);
  SetClientHeight(buttons + kButtonHeight + kMargin);
}

void TTextPalette::SetOdnosnik(TWskNapisKrzyzImpl& Tool) {
  tool_ = &Tool;
  Justify->SetJustyfikacja(Tool.Justification());
  // The box follows the tool without telling it back.
  auto click = std::move(Odnosnik->OnClick);
  Odnosnik->SetChecked(Tool.GetLeader());
  Odnosnik->OnClick = std::move(click);
}

void TTextPalette::PaletteMouseDown(TMouseButton Button, int X, int Y) {
  if (Button == TMouseButton::Right) {
    SetModalResult(mrAbort);
    return;
  }
  if (X < 0 || Y < 0 || X >= ClientWidth() || Y >= ClientHeight()) SetModalResult(mrCancel);
}

void TTextPalette::JustifyChange() {
  if (tool_ != nullptr) tool_->SetJustification(Justify->Justyfikacja());
}

void TTextPalette::OdnosnikClick() {
  if (tool_ != nullptr) tool_->SetLeader(Odnosnik->Checked());
}

TAddLotWnd::TAddLotWnd() {
  using namespace textpalette;
  SetName("AddLotWnd");
  SetCaption(kAddLotCaption);
  Label1 = Create<TLabel>(this, "Label1");
  Label1->SetCaption("&Numer działki:");
  Label1->SetBounds(kMargin, kMargin, kWidth - 2 * kMargin, 16);
  LotName = Create<TPrevEdit>(this, "LotName");
  LotName->SetBounds(kMargin, kMargin + 18, kWidth - 2 * kMargin, 21);
  Label1->SetFocusControl(LotName);
  PlaceControls(kMargin + 18 + 21 + 10);
  Odnosnik->Hide();

  if (keptLength >= 0) LotName->SetText(lastNumber.substr(0, CharBytes(lastNumber, keptLength)));
  LotName->PrevText = lastNumber;
  if (!JustificationChangeAllowed()) Justify->SetEnabled(false);
  SetActiveControl(LotName);
  OnClose = [this](TComponent&, TCloseAction&) { FormClose(); };
}

void TAddLotWnd::FormClose() {
  using namespace textpalette;
  if (ModalResult() != mrOk) return;
  std::string text = LotName->Text();
  // The first ";" marks where the kept prefix ends; it is no part of the
  // number. Its place is counted in characters, as the edit counts them.
  const std::size_t at = text.find(';');
  int kept = -1;
  if (at != std::string::npos) {
    kept = 0;
    for (std::size_t i = 0; i < at; i += Utf8CharLength(text, i)) ++kept;
    text.erase(at, 1);
  }
  lastNumber = text.substr(0, CharBytes(text, kLastNumberLength));
  if (kept >= 0) keptLength = kept;
  LotName->SetText(lastNumber);
}

const std::string& TAddLotWnd::LastNumber() { return textpalette::lastNumber; }
int TAddLotWnd::KeptLength() { return textpalette::keptLength; }

void TAddLotWnd::ResetKept() {
  textpalette::lastNumber.clear();
  textpalette::keptLength = -1;
}

TModLotWnd::TModLotWnd(bool LeaderAlwaysShown, std::function<void(bool& Wanted)> OnWriteOnDisk)
    : leaderAlwaysShown_(LeaderAlwaysShown), onWriteOnDisk_(std::move(OnWriteOnDisk)) {
  using namespace textpalette;
  SetName("ModLotWnd");
  SetCaption(kModLotCaption);
  SetClientWidth(kModLotWidth);
  WriteOnDisk = Create<TCheckBox>(this, "WriteOnDisk");
  WriteOnDisk->SetCaption("&Zapis na dysk");
  WriteOnDisk->SetBounds(GroupLeft(), kMargin, kGroupWidth, 20);
  WriteOnDisk->SetChecked(true);
  WriteOnDisk->Hide();
  WriteOnDisk->OnClick = [this](TComponent&) { WriteOnDiskClick(); };
  PlaceControls(kMargin + 20 + 8);
  if (!JustificationChangeAllowed()) {
    Justify->SetEnabled(false);
    Odnosnik->SetEnabled(false);
  }
}

void TModLotWnd::OdnosnikClick() {
  TTextPalette::OdnosnikClick();
  if (Tool() != nullptr) Tool()->ChangeWithRedraw(Odnosnik->Checked() || leaderAlwaysShown_ ? 1 : 0);
}

void TModLotWnd::WriteOnDiskClick() {
  // The window's own change of the box below comes back here once.
  if (WriteOnDisk->Tag() == 1) {
    WriteOnDisk->SetTag(0);
    return;
  }
  if (!onWriteOnDisk_) return;
  const bool state = WriteOnDisk->Checked();
  bool wanted = state;
  onWriteOnDisk_(wanted);
  if (wanted != state) {
    WriteOnDisk->SetTag(1);
    WriteOnDisk->SetChecked(wanted);
  }
}
