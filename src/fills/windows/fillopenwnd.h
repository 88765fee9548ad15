// "Odczyt szrafury" (TFillOpenWnd): chooses a fill file to load, either one
// of the sets of the group layer that are not loaded (picked from the list)
// or any file (typed, or chosen in the open dialog, which starts in the
// folder last used there during the program run). After OK the caller reads
// FName.
//
// GUI thread only. Whoever makes the window owns it (MakeForm); it owns its
// controls. The group layer and its sets are not owned and outlive the
// window.
#pragma once

#include <string>
#include <vector>

#include "platform/gui/forms/forms.h"

class TFilledArea;
class TFilledObjects;
class TOpenEditButton;
namespace platform {
class TBitBtn;
class TEdit;
class TLabel;
class TListBox;
class TOpenDialog;
}  // namespace platform

inline constexpr char kFillOpenCaption[] = "Odczyt szrafury";

// The folder last used in the open dialog, for the program run.
std::string& FillOpenFolder();

class TFillOpenWnd : public platform::TForm {
 public:
  // The sets that are not loaded listed: those of each directory group in
  // order, then the loose ones, each by title.
  explicit TFillOpenWnd(TFilledObjects& Group);
  ~TFillOpenWnd() override;

  // FName takes the selected set's file name.
  void FilledListClick();
  // Closes the window with OK.
  void FilledListDblClick();

  // The sets of the list's items, in list order.
  std::vector<TFilledArea*> Sets;

  platform::TLabel* FNameLabel = nullptr;
  platform::TEdit* FName = nullptr;
  TOpenEditButton* OpenEditButton1 = nullptr;
  platform::TLabel* FilledListLabel = nullptr;
  platform::TListBox* FilledList = nullptr;
  platform::TBitBtn* OkBtn = nullptr;
  platform::TBitBtn* CancelBtn = nullptr;
  platform::TBitBtn* HelpBtn = nullptr;
  platform::TOpenDialog* OpenDialog = nullptr;
};
