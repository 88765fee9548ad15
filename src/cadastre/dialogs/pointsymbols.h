// "Konfiguracja symboli punktów": the six symbols with which a dump of
// parcels to layers draws points (plain, stabilised, control points of
// classes I, II and III, survey control points), chosen from the symbol
// library and kept in the settings ("Działki" of the profile).
//
// The dialog writes the settings itself on OK: each list with a selection
// sets its setting in the active document window's settings record (a list
// without one leaves its setting as it was); the main window's record then
// becomes a copy of that record, so that later windows and the profile
// written at exit get the choice too.
//
// GUI thread only. Whoever makes the dialog owns it; it owns its controls.
// The settings records are the caller's and outlive the dialog; the symbols
// are the program library's.
#pragma once

#include <array>

#include "platform/gui/forms/forms.h"
#include "shell/config/config.h"

namespace platform {
class TButton;
class TComboBox;
}  // namespace platform

// The six point-symbol settings, in the dialog's order.
inline constexpr std::array<TSymbolRef TConfig::*, 6> kPointSymbolSettings{
    &TConfig::PointSymbol,    &TConfig::StabilisedSymbol, &TConfig::Control1Symbol,
    &TConfig::Control2Symbol, &TConfig::Control3Symbol,   &TConfig::ControlSurveySymbol};

// Whether every one of the six settings holds a symbol.
bool AllPointSymbolsSet(const TConfig& Settings);

class TConfigPointsSymbolWnd : public platform::TForm {
public:
  static constexpr char kCaption[] = "Konfiguracja symboli punktów";

  // Settings: the active document window's record. MainSettings: the main
  // window's record, made a copy of Settings after OK; null (or Settings
  // itself) when no document window has a record of its own.
  TConfigPointsSymbolWnd(TConfig& Settings, TConfig* MainSettings);

  platform::TComboBox* Points = nullptr;
  platform::TComboBox* StabPoints = nullptr;
  platform::TComboBox* OsnowaI = nullptr;
  platform::TComboBox* OsnowaII = nullptr;
  platform::TComboBox* OsnowaIII = nullptr;
  platform::TComboBox* OsnowaIV = nullptr;
  platform::TButton* OkButton = nullptr;
  platform::TButton* CancelButton = nullptr;

private:
  void OkClick();

  TConfig& settings_;
  TConfig* mainSettings_;
  // The lists in the order of kPointSymbolSettings.
  std::array<platform::TComboBox*, 6> lists_{};
};
