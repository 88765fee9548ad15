/*
 * Each row of controls stands for one kind, and its index is at once the place in choice_,
 * defaults_ and colours_ and the argument of both click handlers. The handlers write a new index
 * straight into the caller's bytes and then call ShowKind, which redraws the row from those bytes,
 * so the controls hold no state of their own. The constructor keeps a copy of the bytes, and the
 * destructor puts it back when the modal result is not mrOk.
 */
#include "cadastre/windows/colorswnd.h"

#include <algorithm>
#include <optional>
#include <string>

#include "cadbase/loading/loadgroup.h"
#include "cadbase/services/lotmodel.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"

using namespace platform;

TColorsWnd::TColorsWnd(TColorMng& Table, std::span<std::uint8_t, 8> Choice, TModelLock* Lock)
    : table_(Table), lock_(Lock), choice_(Choice) {
  // Taken before any control exists, so that no handler can have changed the bytes yet.
  std::copy(choice_.begin(), choice_.end(), opened_.begin());
  SetCaption("Ustawienia kolorów");
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(300);
  SetClientHeight(196);
  dialog_ = Create<TColorDialog>(nullptr, "ColorDialog");
  dialog_->SetFullOpen(true);

  // A row per kind, in the choice's order: its caption, "Domyślny", the
  // colour and "Zmień"; the tab order follows the rows.
  struct TRow {
    const char* Caption;
    const char* Check;
    const char* Colour;
    const char* Button;
    // Addresses of the window's public pointers, through which the loop below fills in the control
    // it has just made.
    TCheckBox** CheckBox;
    TPanel** Panel;
    TButton** Change;
  };
  // The order must stay that of the bytes in the choice: the row number is used as the index
  // there.
  const TRow rows[] = {
      {"Połączenia:", "ConDefault", "ConColor", "Connection", &ConDefault, &ConColor, &Connection},
      {"Punkty:", "PointDefault", "PointColor", "Point", &PointDefault, &PointColor, &Point},
      {"Numery:", "NPointDefault", "NPointColor", "NPoint", &NPointDefault, &NPointColor, &NPoint},
      {"Działki:", "LotDefault", "LotColor", "Lot", &LotDefault, &LotColor, &Lot},
  };
  for (int kind = 0; kind < 4; ++kind) {
    const TRow& row = rows[kind];
    // Rows are 36 apart: the last one has y = 8 + 3 * 36 = 116 and its button ends at 143, above
    // the OK row at 160.
    const int y = 8 + kind * 36;
    auto* label = Create<TLabel>(this, std::string("Label") + row.Check);
    label->SetBounds(8, y + 6, 80, 16);
    label->SetCaption(row.Caption);
    TCheckBox* check = *row.CheckBox = Create<TCheckBox>(this, row.Check);
    check->SetBounds(90, y + 4, 80, 20);
    check->SetCaption("Domyślny");
    check->SetTag(kind);
    check->OnClick = [this, kind](TComponent&) { ConDefaultClick(kind); };
    TPanel* colour = *row.Panel = Create<TPanel>(this, row.Colour);
    colour->SetBevelOuter(TBevelCut::Lowered);
    colour->SetCaption("");
    colour->SetBounds(174, y + 2, 40, 24);
    TButton* change = *row.Change = Create<TButton>(this, row.Button);
    change->SetBounds(220, y + 2, 72, 25);
    change->SetCaption("Zmień");
    change->SetTag(kind);
    change->OnClick = [this, kind](TComponent&) { ConnectionClick(kind); };
    defaults_[static_cast<std::size_t>(kind)] = check;
    colours_[static_cast<std::size_t>(kind)] = colour;
  }
  OkButton = Create<TButton>(this, "OkButton");
  OkButton->SetBounds(60, 160, 75, 25);
  OkButton->SetCaption("OK");
  OkButton->SetDefault(true);
  OkButton->SetModalResult(mrOk);
  CancelButton = Create<TButton>(this, "CancelButton");
  CancelButton->SetBounds(165, 160, 75, 25);
  CancelButton->SetCaption("Anuluj");
  CancelButton->SetCancel(true);
  CancelButton->SetModalResult(mrCancel);
  // Needs both pointer arrays filled, as ShowKind reads them for its row.
  for (int kind = 0; kind < 4; ++kind) ShowKind(kind);
}

TColorsWnd::~TColorsWnd() {
  // The bytes go back when the window is destroyed, not when it closes; until then the caller
  // still sees the edited ones.
  if (ModalResult() != mrOk) std::copy(opened_.begin(), opened_.end(), choice_.begin());
}

void TColorsWnd::ShowKind(int Kind) {
  const std::uint8_t current = choice_[static_cast<std::size_t>(Kind)];
  // The default lies four bytes further on: kind 1 compares byte 1 with byte 5.
  const bool isDefault = current == choice_[static_cast<std::size_t>(Kind) + 4];
  TCheckBox& check = *defaults_[static_cast<std::size_t>(Kind)];
  // Ticking from code fires OnClick as a user's click does; the flag makes ConDefaultClick return
  // at once instead of calling back into here.
  showing_ = true;
  check.SetChecked(isDefault);
  showing_ = false;
  // The default is left by choosing a colour, not by unticking.
  check.SetEnabled(!isDefault);
  colours_[static_cast<std::size_t>(Kind)]->SetColor(table_.GetColor(current));
}

void TColorsWnd::ConnectionClick(int Kind) {
  dialog_->SetColor(table_.GetColor(choice_[static_cast<std::size_t>(Kind)]));
  if (!dialog_->Execute()) return;
  // Every confirmed choice takes a new entry, the same colour again too,
  // while the group's drawing passes stand aside.
  std::uint8_t entry = TColorMng::kNoEntry;
  {
    // Optional, because without a lock there is nothing to hold. The block ends the hold before
    // the message box below, so drawing does not wait for the user.
    std::optional<TModelLock::TStyleHold> hold;
    if (lock_ != nullptr) hold.emplace(*lock_);
    entry = table_.AddColour(dialog_->Color());
  }
  // The kind keeps its former index, and its row needs no refresh.
  if (entry == TColorMng::kNoEntry) {
    MessageBox("Dalsze zmiany kolorów są niemożliwe", "", MB_OK | MB_ICONERROR);
    return;
  }
  choice_[static_cast<std::size_t>(Kind)] = entry;
  ShowKind(Kind);
}

void TColorsWnd::ConDefaultClick(int Kind) {
  if (showing_) return;
  TCheckBox& check = *defaults_[static_cast<std::size_t>(Kind)];
  if (check.Checked()) choice_[static_cast<std::size_t>(Kind)] = choice_[static_cast<std::size_t>(Kind) + 4];
  ShowKind(Kind);
}
