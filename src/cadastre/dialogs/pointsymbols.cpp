/*
 * Edits the six point-symbol settings through six drop-down lists, filled from the symbol library.
 * The row table, lists_ and kPointSymbolSettings are matched purely by index: the constructor
 * selects each setting's current symbol, and OkClick writes the selections back in the same order.
 * Cancel has no handler, so neither settings record changes.
 */
#include "cadastre/dialogs/pointsymbols.h"

#include <cstddef>
#include <iterator>
#include <string>

#include "objects/libraries/symbollib.h"
#include "platform/gui/controls/controls_std.h"
#include "shell/document/nmdichild.h"

using namespace platform;

// Goes through the settings by member pointer and stops at the first empty one.
bool AllPointSymbolsSet(const TConfig& Settings) {
  for (TSymbolRef TConfig::*setting : kPointSymbolSettings)
    if ((Settings.*setting).Empty()) return false;
  return true;
}

TConfigPointsSymbolWnd::TConfigPointsSymbolWnd(TConfig& Settings, TConfig* MainSettings)
    : settings_(Settings), mainSettings_(MainSettings) {
  SetCaption(kCaption);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(330);
  SetClientHeight(234);
  // Row i edits kPointSymbolSettings[i], so reordering one without the other would store symbols
  // under the wrong point class.
  const struct {
    const char* Name;
    const char* Caption;
    TComboBox** List;
  } rows[] = {
      {"Points", "&Punkt:", &Points},
      {"StabPoints", "Punkt &stabilizowany:", &StabPoints},
      {"OsnowaI", "&Osnowa klasy I:", &OsnowaI},
      {"OsnowaII", "Osnowa &klasy II:", &OsnowaII},
      {"OsnowaIII", "Osnowa klasy &III:", &OsnowaIII},
      {"OsnowaIV", "Osnowa po&miarowa:", &OsnowaIV},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const int top = 8 + static_cast<int>(i) * 32;
    auto* label = Create<TLabel>(this, std::string("Label") + rows[i].Name);
    label->SetBounds(8, top + 4, 140, 16);
    label->SetCaption(rows[i].Caption);
    TComboBox* list = *rows[i].List = Create<TComboBox>(this, rows[i].Name);
    list->SetBounds(150, top, 172, 24);
    list->SetStyle(TComboBoxStyle::DropDownList);
    list->SetSorted(true);
    SymbolManager().FillStrings(list->Items());
    // The setting's symbol, or a symbol of its name when the library was
    // read again since.
    const TSymbolRef& setting = settings_.*kPointSymbolSettings[i];
    if (!setting.Empty()) {
      // The list is sorted, so a position says nothing about the symbol; the pointer is looked up
      // first, then the name. If both fail, index is -1 and nothing is selected.
      int index = list->Items().IndexOfObject(setting.Symbol);
      if (index < 0 && !setting.Name.empty()) index = list->Items().IndexOf(setting.Name);
      list->SetItemIndex(index);
    }
    label->SetFocusControl(list);
    lists_[i] = list;
  }
  OkButton = Create<TButton>(this, "OkButton");
  OkButton->SetBounds(82, 200, 75, 25);
  OkButton->SetCaption("OK");
  OkButton->SetDefault(true);
  OkButton->SetModalResult(mrOk);
  OkButton->OnClick = [this](TComponent&) { OkClick(); };
  CancelButton = Create<TButton>(this, "CancelButton");
  CancelButton->SetBounds(173, 200, 75, 25);
  CancelButton->SetCaption("Anuluj");
  CancelButton->SetCancel(true);
  CancelButton->SetModalResult(mrCancel);
  SetActiveControl(Points);
}

void TConfigPointsSymbolWnd::OkClick() {
  for (std::size_t i = 0; i < lists_.size(); ++i) {
    TComboBox& list = *lists_[i];
    const int index = list.ItemIndex();
    // A list with no selection leaves its setting as it was, so a symbol missing from the library
    // is not wiped by pressing OK.
    if (index < 0) continue;
    TSymbolRef& setting = settings_.*kPointSymbolSettings[i];
    setting.Symbol = static_cast<const TSymbol*>(list.Items().Objects(index));
    // The name is stored beside the pointer because the constructor falls back on it when the
    // pointer is no longer in the list.
    setting.Name = list.Items()[index];
  }
  // The main record is assigned as a whole, not just its six symbols. It may be absent or be
  // settings_ itself, and then there is nothing to copy.
  if (mainSettings_ != nullptr && mainSettings_ != &settings_) *mainSettings_ = CopyConfig(settings_);
}
