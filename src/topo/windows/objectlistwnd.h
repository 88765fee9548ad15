// The window "Lista obiektów" (TObjectListWnd) of the list command: the
// object picker (activeobjwnd.h) choosing the objects to list, the output
// file "Plik wyjściowy:" ("Lista" at first; "Przeglądaj" chooses it in a
// save dialog that opens in the folder last chosen there during the program
// run) and the columns of the list in the group "Zapisz" ("Kod obiektu"
// and "ID" checked at first).
//
// OK, after the picker's own close, needs the code to be one of the code
// list or the database name one of the name list (either in any letter
// case, as the lists compare); else it says
// "Należy określić poprawną nazwę bazy lub kod obiektu" and stays open with
// the focus on the code.
//
// GUI thread only. Whoever makes the window owns it (MakeForm); it owns its
// controls and refers to the manager, which outlives it.
#pragma once

#include <string>

#include "topo/windows/activeobjwnd.h"

namespace platform {
class TCheckBox;
class TGroupBox;
class TSaveDialog;
}  // namespace platform

inline constexpr char kObjectListCaption[] = "Lista obiektów";
inline constexpr char kNoDatabaseOrCodeText[] = "Należy określić poprawną nazwę bazy lub kod obiektu";

// The folder last chosen in the list window's save dialog for the program
// run (empty at start).
std::string& ObjectListFolder();

class TObjectListWnd : public TActiveObjectWnd {
 public:
  // The picker with its lists filled, ambiguous codes refused, the last
  // choice shown.
  explicit TObjectListWnd(TObjects& Objects);

  platform::TLabel* FileNameLabel = nullptr;
  platform::TEdit* FileName = nullptr;  // "Plik wyjściowy:"
  platform::TButton* Button1 = nullptr;  // "Przeglądaj"
  platform::TSaveDialog* SaveDialog = nullptr;
  platform::TGroupBox* Columns = nullptr;  // "Zapisz"
  platform::TCheckBox* Code = nullptr;
  platform::TCheckBox* DBType = nullptr;
  platform::TCheckBox* IDf = nullptr;
  platform::TCheckBox* From = nullptr;
  platform::TCheckBox* CreateDate = nullptr;
  platform::TCheckBox* ModyficationDate = nullptr;
  platform::TCheckBox* ObjType = nullptr;
  platform::TCheckBox* Area = nullptr;
  platform::TCheckBox* Kub = nullptr;
  platform::TCheckBox* Param1 = nullptr;
  platform::TCheckBox* Param2 = nullptr;
  platform::TCheckBox* Param3 = nullptr;
  platform::TCheckBox* ParamName = nullptr;

  // The save dialog in the last chosen folder; OK puts the path into
  // FileName and remembers its folder.
  void Button1Click();
  bool FormCloseQuery() override;
};
