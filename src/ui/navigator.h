// The button bar under a record browser: up to twelve speed buttons, one per
// action chosen when the bar is made, each calling one operation of the
// browser's manager (TViewerManager). The bar takes the grid's left edge
// and width and sits 10 pixels below it, 25 pixels high; the buttons share
// its width in the fixed order of the actions; each shows the picture of its
// action (src/ui/pictures, drawn by scripts/drawglyphs and built in).
//
// GUI thread only. The bar is a panel owned by the window that made it (as
// its buttons are owned by the bar); the manager and the grid are the
// window's and must outlive every click, which the window ensures by
// freeing the manager only when it closes.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/gui/controls/controls_std.h"

class TViewer;
class TViewerManager;

// The actions, one bit each in a navigator's set, in the bar's order.
enum TNavigatorAction : int {
  nbFirst = 0,
  nbPageUp = 1,
  nbLineUp = 2,
  nbLineDown = 3,
  nbPageDown = 4,
  nbLast = 5,
  nbSearch = 6,
  nbInsert = 7,
  nbDelete = 8,
  nbEdit = 9,
  nbInfo = 10,
  nbRefresh = 11,
};
inline constexpr int kNavigatorActions = 12;
// Every browser gets the moves, the search, the information and the
// refresh; the changes only where the base may be written.
inline constexpr std::uint32_t kNavigatorBrowse = 0x0C7F;
inline constexpr std::uint32_t kNavigatorChanges = 0x0380;

// The hints of the actions, by action number.
inline constexpr std::array<const char*, kNavigatorActions> kNavigatorHints = {
    "Przesuń się na początek listy",       "Przesuń się o jedną stronę w górę", "Przesuń się o jedną pozycję w górę",
    "Przesuń się o jedną pozycję w dół",   "Przesuń się o jedną stronę w dół",  "Przesuń się na koniec listy",
    "Poszukaj elementu",                   "Wstaw nowy element",                "Usuń element",
    "Przejdź do edycji elementu",          "Informacja o elemencie",            "Odśwież zawartość listy"};

class TNavigator : public platform::TPanel {
 public:
  // Makes the bar on Owner (which owns it) under Grid with the buttons of
  // Actions (bit n = action n); each button's tag is its action.
  static TNavigator* Make(platform::TWinControl& Owner, std::uint32_t Actions, TViewerManager& Manager,
                          TViewer& Grid);

  TNavigator(std::uint32_t Actions, TViewerManager& Manager, TViewer& Grid);

  // The button of Action, or null when the bar has none.
  platform::TSpeedButton* Button(int Action) const;
  std::uint32_t Actions() const { return actions_; }
  // What a click on the button of Action runs (also without that button).
  void Run(int Action);

 private:
  void Build();

  std::uint32_t actions_;
  TViewerManager& manager_;
  TViewer& grid_;
  std::array<platform::TSpeedButton*, kNavigatorActions> buttons_{};
};
