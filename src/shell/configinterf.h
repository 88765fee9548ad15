// The interface, batch-control and documentation-centre pages.
//
// GUI thread only. The configuration window owns the page set; the kit's
// owner owns its controls.
#pragma once

#include "shell/config.h"
#include "shell/configkit.h"

class TConfigDialogI;

class TConfigInterfacePages {
 public:
  TConfigInterfacePages(TConfigPageKit& Kit, TConfigDialogI& Dialog);

  void LoadShowRemote(const TConfig& C);
  void SaveShowRemote(TConfig& C);
  void LoadInterfaceQ(const TConfig& C);
  void SaveInterfaceQ(TConfig& C);
  void LoadInterfaces(const TConfig& C);
  void SaveInterfaces(TConfig& C);
  void LoadInterfHalmera(const TConfig& C);
  void SaveInterfHalmera(TConfig& C);
  // Commits the entry being edited into the working copies (on closing).
  void CommitEdits();

  // The page panels, on the kit's page area.
  platform::TPanel* ShowRemote = nullptr;
  platform::TPanel* InterfaceQ = nullptr;
  platform::TPanel* Interfaces = nullptr;
  platform::TPanel* InterfHalmera = nullptr;

 private:
  TConfigPageKit& kit_;
  [[maybe_unused]] TConfigDialogI& dialog_;
};
