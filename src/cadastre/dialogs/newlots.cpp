/*
 * Runs two independent groups of four width edits, lots_ and points_, through the same code.
 * BuildWidths fills a group with its defaults and records their sum; DefaultClick switches between
 * those defaults and free editing, and WidthChange restores the sum after each edit. The
 * adjusting_ flag is shared by both groups and keeps the dialog's own SetValue calls from being
 * treated as user edits. After OK the caller reads the result through FormatOf, which needs the
 * dialog still alive.
 */
#include "cadastre/dialogs/newlots.h"

#include <cstddef>
#include <string>

#include "controls/edits/numedit.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"

using namespace platform;

namespace {

// The edits of a format and the separators between them, left to right.
constexpr int kWidthsLeft = 28;
constexpr int kWidthEdit = 36;
constexpr int kWidthStep = 52;
constexpr char kSeparators[] = ".-/";

}  // namespace

TNewLotsWnd::TNewLotsWnd() {
  SetCaption(kCaption);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(300);
  SetClientHeight(240);
  BaseType = Create<TRadioGroup>(this, "BaseType");
  BaseType->SetBounds(8, 6, 284, 66);
  BaseType->SetCaption("Czy główna baza będzie:");
  // The order of the two items must match kLotsBase and kContoursBase, since BaseKind returns the
  // item index as it is.
  BaseType->Items().Add("&bazą działek");
  BaseType->Items().Add("bazą &konturów klasyfikacyjnych");
  BaseType->SetItemIndex(kLotsBase);

  BuildWidths(lots_, "F1", "&Domyślny format numerów", 80, kMaxLotWidth);
  BuildWidths(points_, "F2", "Domyślny format numerów &punktów", 142, kMaxPointWidth);
  DefLFormat = lots_.Default;
  DefPFormat = points_.Default;
  F11 = lots_.Edits[0];
  F12 = lots_.Edits[1];
  F13 = lots_.Edits[2];
  F14 = lots_.Edits[3];
  F21 = points_.Edits[0];
  F22 = points_.Edits[1];
  F23 = points_.Edits[2];
  F24 = points_.Edits[3];

  OkButton = Create<TButton>(this, "OkButton");
  OkButton->SetBounds(64, 206, 75, 25);
  OkButton->SetCaption("OK");
  OkButton->SetDefault(true);
  OkButton->SetModalResult(mrOk);
  CancelButton = Create<TButton>(this, "CancelButton");
  CancelButton->SetBounds(161, 206, 75, 25);
  CancelButton->SetCaption("Anuluj");
  CancelButton->SetCancel(true);
  CancelButton->SetModalResult(mrCancel);
  SetActiveControl(BaseType);
}

void TNewLotsWnd::BuildWidths(TWidths& Group, const char* Prefix, const char* Caption, int Top, int MaxWidth) {
  // The group is recognised by its address, so BuildWidths must be given the member itself; a copy
  // would get the point defaults, and the handlers below would refer to it after it had gone.
  const bool lotsGroup = &Group == &lots_;
  Group.Defaults = lotsGroup ? kDefaultLotNumberFormat : kDefaultPointNumberFormat;
  Group.Sum = 0;
  for (const std::uint8_t width : Group.Defaults) Group.Sum += width;
  Group.Default = Create<TCheckBox>(this, lotsGroup ? "DefLFormat" : "DefPFormat");
  Group.Default->SetBounds(8, Top, 284, 20);
  Group.Default->SetCaption(Caption);
  // Ticked before OnClick is attached, so that DefaultClick cannot run while Edits still holds
  // null pointers.
  Group.Default->SetChecked(true);
  Group.Default->OnClick = [this, &Group](TComponent&) { DefaultClick(Group); };
  for (int i = 0; i < 4; ++i) {
    // The edits stand at 28, 80, 132 and 184; each is 36 wide, which leaves 16 for the separator
    // before the next.
    const int left = kWidthsLeft + i * kWidthStep;
    auto* edit = Create<TIntegerEdit>(this, Prefix + std::to_string(i + 1));
    edit->SetBounds(left, Top + 26, kWidthEdit, 22);
    edit->SetMin(kMinWidth);
    edit->SetMax(MaxWidth);
    edit->SetMaxLength(2);
    edit->SetValue(Group.Defaults[static_cast<std::size_t>(i)]);
    edit->SetEnabled(false);
    // Attached after the limits and the value are set: WidthChange reads all four edits, and the
    // later ones do not exist yet.
    edit->OnChange = [this, &Group, i](TComponent&) { WidthChange(Group, i); };
    Group.Edits[static_cast<std::size_t>(i)] = edit;
    if (i == 3) break;
    auto* separator = Create<TLabel>(this, Prefix + std::string("Sep") + std::to_string(i + 1));
    separator->SetBounds(left + kWidthEdit, Top + 29, kWidthStep - kWidthEdit, 16);
    separator->SetAlignment(TAlignment::Center);
    separator->SetCaption(std::string(1, kSeparators[i]));
  }
}

void TNewLotsWnd::DefaultClick(TWidths& Group) {
  if (Group.Default->Checked()) {
    // Without the flag, restoring the first default could make WidthChange shift the other widths
    // halfway through the loop.
    adjusting_ = true;
    for (std::size_t i = 0; i < 4; ++i) Group.Edits[i]->SetValue(Group.Defaults[i]);
    adjusting_ = false;
  } else {
    // The message has only an OK button: it informs, and the widths become editable below whatever
    // the user thinks of it.
    MessageBox(kWarning, kWarningCaption, MB_OK | MB_ICONINFORMATION);
  }
  const bool editable = !Group.Default->Checked();
  for (TIntegerEdit* edit : Group.Edits) edit->SetEnabled(editable);
}

void TNewLotsWnd::WidthChange(TWidths& Group, int Changed) {
  if (adjusting_) return;
  adjusting_ = true;
  // The other three in field order, taken from the last.
  int others[3];
  int count = 0;
  for (int i = 0; i < 4; ++i)
    if (i != Changed) others[count++] = i;
  // The sum is taken afresh at each step, since a width held at its minimum leaves part of the
  // difference to the next. Take Sum 10 and widths 4 3 2 1, the first raised to 6. The sum is 12;
  // the last would become -1 and stays 1; the third would become 0 and is set to 1; the sum is now
  // 11, so the second goes from 3 to 2. The result is 6 2 1 1.
  for (int step = 2; step >= 0; --step) {
    int sum = 0;
    for (const TIntegerEdit* edit : Group.Edits) sum += edit->Value();
    if (sum == Group.Sum) break;
    TIntegerEdit& edit = *Group.Edits[static_cast<std::size_t>(others[step])];
    const int wanted = edit.Value() + (Group.Sum - sum);
    edit.SetValue(wanted >= edit.Min() && wanted <= edit.Max() ? wanted : edit.Min());
  }
  adjusting_ = false;
}

TNumberFormat TNewLotsWnd::FormatOf(const TWidths& Group) const {
  if (Group.Default->Checked()) return Group.Defaults;
  TNumberFormat format{};
  // The narrowing loses nothing within the edits' limits, which end at 19 and 13.
  for (std::size_t i = 0; i < 4; ++i) format[i] = static_cast<std::uint8_t>(Group.Edits[i]->Value());
  return MakeNumberFormat(format[0], format[1], format[2], format[3]);
}

int TNewLotsWnd::BaseKind() const { return BaseType->ItemIndex(); }

TNumberFormat TNewLotsWnd::LotFormat() const { return FormatOf(lots_); }

TNumberFormat TNewLotsWnd::PointFormat() const { return FormatOf(points_); }
