/*
 * Extends the active-object window with an output file name and thirteen check boxes for the
 * columns of a list. The base constructor runs first and makes the code and name boxes and the
 * buttons, which are then moved below the new controls. The folder of the last chosen file is
 * shared by the windows of one program run.
 */
#include "topo/windows/objectlistwnd.h"

#include "platform/files/codepage.h"
#include "platform/files/paths.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"

using namespace platform;

// Named, not anonymous: the unity build puts this file beside others.
namespace objectlistwnd {

constexpr int kFileTop = 136;
constexpr int kGroupTop = 168;
constexpr int kRowHeight = 20;
// Seven rows hold up to 14 boxes. The group's height, the buttons and the window's height follow
// from this number.
constexpr int kCheckRows = 7;  // the 13 columns of the list, two to a row
constexpr int kColumnWidth = 150;

}  // namespace objectlistwnd

// Returned by reference, so callers both read and assign it; it starts empty.
std::string& ObjectListFolder() {
  static std::string folder;
  return folder;
}

TObjectListWnd::TObjectListWnd(TObjects& Objects) : TActiveObjectWnd(Objects, true, false, false) {
  using namespace objectlistwnd;
  SetCaption(kObjectListCaption);

  FileNameLabel = Create<TLabel>(this, "FileNameLabel");
  FileNameLabel->SetBounds(8, kFileTop + 3, 108, 16);
  FileNameLabel->SetCaption("Plik &wyjściowy:");
  FileName = Create<TEdit>(this, "FileName");
  FileName->SetBounds(120, kFileTop, 120, 22);
  FileName->SetText("Lista");
  FileNameLabel->SetFocusControl(FileName);
  Button1 = Create<TButton>(this, "Button1");
  Button1->SetBounds(246, kFileTop - 1, 74, 25);
  Button1->SetCaption("Prze&glądaj");
  Button1->OnClick = [this](TComponent&) { Button1Click(); };
  SaveDialog = Create<TSaveDialog>(this, "SaveDialog");

  Columns = Create<TGroupBox>(this, "Columns");
  Columns->SetCaption("Zapisz");
  Columns->SetBounds(8, kGroupTop, 312, 24 + kCheckRows * kRowHeight);
  int row = 0;
  // The running number gives the place, so the order of the calls below matters: number 12, the
  // last, goes to the left column at 20 + 6 * 20 = 140.
  auto column = [&](const char* Name, const char* Caption) {
    auto* box = Create<TCheckBox>(Columns, Name);
    // Two to a row, so that the screen reads them (and Tab takes them) in
    // the order of the list's columns.
    box->SetBounds(10 + (row % 2) * kColumnWidth, 20 + (row / 2) * kRowHeight, kColumnWidth - 8, 18);
    box->SetCaption(Caption);
    ++row;
    return box;
  };
  Code = column("Code", "K&od obiektu");
  DBType = column("DBType", "Typ &bazy");
  IDf = column("IDf", "I&D");
  From = column("From", "Po&zyskanie");
  CreateDate = column("CreateDate", "Data &utworzenia");
  ModyficationDate = column("ModyficationDate", "Data &modyfikacji");
  ObjType = column("ObjType", "T&yp obiektu");
  Area = column("Area", "Powi&erzchnia");
  Kub = column("Kub", "Kub&atura");
  Param1 = column("Param1", "Parametr &1");
  Param2 = column("Param2", "Parametr &2");
  Param3 = column("Param3", "Parametr &3");
  ParamName = column("ParamName", "Nazwy pa&rametrów");
  // A list names its objects unless the user says otherwise.
  Code->SetChecked(true);
  IDf->SetChecked(true);

  // 168 + 24 + 140 + 10 = 342.
  const int buttonsTop = kGroupTop + 24 + kCheckRows * kRowHeight + 10;
  for (TButton* button : std::initializer_list<TButton*>{OkBtn, CancelBtn, HelpBtn}) button->SetTop(buttonsTop);
  SetClientHeight(buttonsTop + 33);
}

void TObjectListWnd::Button1Click() {
  SaveDialog->SetInitialDir(ObjectListFolder());
  SaveDialog->SetFileName(FileName->Text());
  // Cancelling leaves both the file name and the remembered folder as they were.
  if (!SaveDialog->Execute()) return;
  FileName->SetText(SaveDialog->FileName());
  ObjectListFolder() = ExtractFileDir(SaveDialog->FileName());
}

// The base decides first, and its refusal ends the check without this message. After that a listed
// code or a listed name is enough; the code is upper-cased before the search, the name is looked
// up as typed. Otherwise the window stays open with the focus on the code.
bool TObjectListWnd::FormCloseQuery() {
  if (!TActiveObjectWnd::FormCloseQuery()) return false;
  if (Codes->Items().IndexOf(UpperCase(Codes->Text())) >= 0 || Names->Items().IndexOf(Names->Text()) >= 0)
    return true;
  MessageBox(kNoDatabaseOrCodeText, "", MB_OK | MB_ICONERROR);
  SetActiveControl(Codes);
  return false;
}
