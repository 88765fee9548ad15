// "Zapisywanie szrafur" (TSaveFilledArea): writes chosen loaded
// hatched-area sets into a new fill file with a typed title, sharing equal
// colours between the sets when "Unifikacja palet kolorów" is checked.
// The save dialog starts in the folder last saved into during the program
// run; at the first save of a run that is the folder of the first fill
// directory of the group layer, made when it does not exist.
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
namespace platform {
class TBitBtn;
class TCheckBox;
class TEdit;
class TLabel;
class TListBox;
class TSaveDialog;
}  // namespace platform

inline constexpr char kSaveFilledAreaCaption[] = "Zapisywanie szrafur";
inline constexpr int kFillDialogsHelp = 644;
inline constexpr char kNoSetsChosen[] = "Nie wybrano żadnych szrafur";

// The folder last saved into, for the program run (empty at start).
std::string& FillSaveFolder();

// The file dialogs' filter of fill files (the save and the open window).
inline constexpr char kFillFileFilter[] = "Szrafury (*.tvs)|*.tvs|Wszystkie pliki (*.*)|*.*";

// The buttons OK, "Anuluj" and "Pomoc" of the save and open dialogs in a
// row at Top, ending at Width, which becomes the client width; the client
// height ends below them.
void AddFillDialogButtons(platform::TForm& Form, int Top, int Width, platform::TBitBtn*& Ok,
                          platform::TBitBtn*& Cancel, platform::TBitBtn*& Help);

// Appends the sets of Group that are loaded (Loaded) or not: those of each
// directory group in order, then the loose ones.
void ListFillSets(TFilledObjects& Group, bool Loaded, std::vector<TFilledArea*>& Sets);

class TSaveFilledArea : public platform::TForm {
 public:
  // The loaded sets listed: those of each directory group in order, then
  // the loose ones, each by title.
  explicit TSaveFilledArea(TFilledObjects& Group);

  // What OK does: no set chosen: the message, false (the window stays).
  // Else the save dialog; confirmed: the chosen sets written in list order
  // and the folder remembered. True when the window may close (also when
  // the save dialog was cancelled: nothing is written).
  bool Save();

  // The sets of the list's items, in list order.
  std::vector<TFilledArea*> Sets;

  platform::TLabel* FilledNameLabel = nullptr;
  platform::TEdit* FilledName = nullptr;
  platform::TLabel* FilledListLabel = nullptr;
  platform::TListBox* FilledList = nullptr;
  platform::TCheckBox* PaletteUnification = nullptr;
  platform::TBitBtn* OkBtn = nullptr;
  platform::TBitBtn* CancelBtn = nullptr;
  platform::TBitBtn* HelpBtn = nullptr;
  platform::TSaveDialog* SaveDialog = nullptr;

 protected:
  void DoClose(platform::TCloseAction& Action) override;

 private:
  TFilledObjects& group_;
};
