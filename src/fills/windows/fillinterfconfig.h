// "Konfiguracja interfejsów dla szrafury" (TFillInterfConfig): the list of
// outside hatching interfaces of one saved hatched-area set, the entries of
// its companion file (the fill file's name with ".dfa"). Each list item
// holds one entry; the controls show the selected one and are stored back
// into it whenever the selection changes and on OK.
//
// OK writes the companion whole to a temporary file beside it and renames
// that over it (never a half-written companion); only when that succeeded is
// the set's interface list replaced by the window's entries. When the file
// cannot be written, "Nie można utworzyć pliku: <name>" is shown (stop
// icon, empty caption) and the window stays open with the list, the set and
// the file as they were. "Anuluj" touches neither the set nor the file.
//
// GUI thread only. Whoever makes the window owns it (MakeForm); it owns its
// controls and its entries. The set is not owned and outlives the window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fills/store/dfafile.h"
#include "platform/gui/forms/forms.h"

class TFilledArea;
class TOpenEditButton;
namespace platform {
class TBitBtn;
class TButton;
class TCheckBox;
class TEdit;
class TFolderDialog;
class TFontDialog;
class TLabel;
class TListBox;
class TOpenDialog;
class TPanel;
class TRadioGroup;
}  // namespace platform

inline constexpr char kFillInterfConfigCaption[] = "Konfiguracja interfejsów dla szrafury";
inline constexpr char kNoInterfaceName[] = "Nie podano nazwy nowego interfejsu";
inline constexpr char kCannotCreateFile[] = "Nie można utworzyć pliku: ";

// The folder last used in the program browse dialog, for the program run.
std::string& FillInterfProgramFolder();

class TFillInterfConfig : public platform::TForm {
 public:
  // The entries of the set's companion, in file order, one item each.
  explicit TFillInterfConfig(TFilledArea& Set);
  ~TFillInterfConfig() override;

  // The controls stored into the entry being edited (when one is), then
  // the selected item's entry shown and made the one being edited.
  void InterfaceListClick();
  // A new entry with the defaults and the typed name, selected and shown;
  // without a name "Nie podano nazwy nowego interfejsu".
  void NewBtnClick();
  // The selected entry removed; none is being edited afterwards.
  void RemoveBtnClick();
  // The font dialog on the panel's font; on OK the panel takes it.
  void InterfaceFontClick();
  // What OK does: the entry being edited stored, the companion replaced,
  // then the set's list. False (the message shown, nothing changed) when
  // the companion could not be written.
  bool Store();

  // The entries of the items, in list order.
  std::vector<std::unique_ptr<TFilledInterface>> Entries;
  // The entry whose fields the controls show (none: null).
  TFilledInterface* Editing = nullptr;

  platform::TLabel* InterfaceListLabel = nullptr;
  platform::TListBox* InterfaceList = nullptr;
  platform::TLabel* NewInterfLabel = nullptr;
  platform::TEdit* NewInterf = nullptr;
  platform::TButton* NewBtn = nullptr;
  platform::TButton* RemoveBtn = nullptr;
  platform::TRadioGroup* IntType = nullptr;
  platform::TLabel* PathLabel = nullptr;
  platform::TEdit* Path = nullptr;
  TOpenEditButton* OpenEditButton1 = nullptr;
  platform::TLabel* DataPathLabel = nullptr;
  platform::TEdit* DataPath = nullptr;
  TOpenEditButton* OpenEditButton2 = nullptr;
  platform::TLabel* IdLabel = nullptr;
  platform::TEdit* Id = nullptr;
  platform::TCheckBox* Wait = nullptr;
  platform::TPanel* InterfaceFont = nullptr;
  platform::TBitBtn* BitBtn1 = nullptr;
  platform::TBitBtn* BitBtn2 = nullptr;
  platform::TOpenDialog* ProgramDialog = nullptr;
  platform::TFolderDialog* DataDialog = nullptr;
  platform::TFontDialog* FontDialog = nullptr;

 protected:
  void DoClose(platform::TCloseAction& Action) override;

 private:
  TFilledArea& set_;
  // The sample on the panel, in the chosen font.
  platform::TLabel* fontSample_ = nullptr;
  // The panel's font as the entry keeps it.
  std::string fontName_ = "Courier New";
  std::int32_t fontSize_ = 10;
  std::int32_t fontCharset_ = 238;
  void ShowFont();
};
