// The window "Przeniesienie do obiektów" (TMakeAreaObjWnd) of the transfer
// command: the area file of the building extraction ("Plik wejściowy:",
// "Obj.txt" at first; "Zmień" chooses it in an open dialog that starts in
// the folder last chosen there during the program run), the outline code
// ("Kod obrysu:"), the building code ("Kod budynku:", empty: no parents)
// and the data source of the new objects ("Sposób pozyskania:", its index
// 0 to 5 as stored in the records, "nieznany" at first).
//
// GUI thread only. Whoever makes the window owns it (MakeForm); it owns its
// controls.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gui/forms/forms.h"

namespace platform {
class TBitBtn;
class TButton;
class TComboBox;
class TEdit;
class TLabel;
class TOpenDialog;
}  // namespace platform

inline constexpr char kMakeAreaObjCaption[] = "Przeniesienie do obiektów";
inline constexpr char kMakeAreaObjOpenTitle[] = "Podaj nazwę pliku wejściowego";

// The folder last chosen with "Zmień" for the program run (empty at start).
std::string& MakeAreaObjFolder();

class TMakeAreaObjWnd : public platform::TForm {
 public:
  TMakeAreaObjWnd();

  platform::TLabel* FileNameLabel = nullptr;
  platform::TEdit* FileName = nullptr;      // "Plik wejściowy:"
  platform::TButton* Browse = nullptr;      // "Zmień"
  platform::TLabel* OutlineCodeLabel = nullptr;
  platform::TEdit* OutlineCode = nullptr;   // "Kod obrysu:"
  platform::TLabel* BuildingCodeLabel = nullptr;
  platform::TEdit* BuildingCode = nullptr;  // "Kod budynku:"
  platform::TLabel* SourceLabel = nullptr;
  platform::TComboBox* Source = nullptr;    // "Sposób pozyskania:"
  platform::TButton* OkBtn = nullptr;
  platform::TButton* CancelBtn = nullptr;
  platform::TBitBtn* HelpBtn = nullptr;
  platform::TOpenDialog* OpenDialog = nullptr;

  // The open dialog in the remembered folder with the edit's name; the
  // chosen path into the edit, its folder remembered.
  void BrowseClick();
  // The chosen data source (0 to 5; 0 when none is chosen).
  std::uint8_t DataSource() const;
};
