// The window "Zerowanie warstw": the last question before the chosen layers
// are emptied, listing them, with "Tworzyć kopię", which asks on OK for the
// folder that gets a copy of their files first.
//
// GUI thread only. Whoever makes the window owns it; it owns its controls.
#pragma once

#include <string>
#include <vector>

#include "platform/gui/forms/forms.h"

namespace platform {
class TBitBtn;
class TCheckBox;
class TLabel;
class TListBox;
class TSaveDialog;
}  // namespace platform

class TClearWarstwaQ : public platform::TForm {
 public:
  TClearWarstwaQ();

  void SetLayers(const std::vector<std::string>& Layers);
  // The folder for the copy after OK with "Tworzyć kopię"; empty without.
  const std::string& BackupDir() const { return backupDir_; }

  platform::TLabel* Label1 = nullptr;
  platform::TLabel* Label2 = nullptr;
  platform::TListBox* WarstwyList = nullptr;
  platform::TLabel* Label3 = nullptr;
  platform::TCheckBox* Backup = nullptr;
  platform::TBitBtn* BitBtn1 = nullptr;
  platform::TBitBtn* BitBtn2 = nullptr;
  platform::TSaveDialog* Dir = nullptr;

 private:
  // OK: with "Tworzyć kopię" the folder is asked for; cancelling that
  // dialog keeps the window open.
  void OkClick();

  std::string backupDir_;
};
