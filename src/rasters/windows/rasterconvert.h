// The window "Konwersja do formatu rastra" (TRasterConvert): the parameters
// of converting a graphic file into a raster. The input file ("Plik
// wejściowy:", chosen with "Przeglądaj..." in an open dialog titled "Podaj
// nazwę pliku do konwersji"), "Inwersja barw", "Wpasowanie na podstawie
// pliku", the extra reduction of the resolution in per cent (0 to 99,
// "0" at first), the raster kind (new "TVN", index 0, or old "TVR", index 1)
// and, for the new kind only, forcing 16M colours to 256 or 256 to 16M.
//
// Each raster kind comes with the comma-separated extensions the
// graphic-file library reads for it; an empty list means that kind cannot be
// made: without new-kind extensions the old kind is chosen, and with either
// list empty the choice is disabled. The open dialog lists the files of the
// chosen kind. OK with a reduction that is no integer from 0 to 99 says
// "Niepoprawna wartość" and leaves the window open with the edit focused and
// its text selected; Cancel always closes. The caller reads the controls
// after OK and does the conversion.
//
// The folder of the last file chosen is remembered for the program run.
//
// GUI thread only. Whoever makes the window owns it (MakeForm); it owns its
// controls and its open dialog.
#pragma once

#include <string>

#include "platform/gui/forms/forms.h"

namespace platform {
class TBitBtn;
class TButton;
class TCheckBox;
class TEdit;
class TLabel;
class TOpenDialog;
class TRadioGroup;
}  // namespace platform

inline constexpr char kRasterConvertCaption[] = "Konwersja do formatu rastra";
inline constexpr int kRasterConvertHelpContext = 632;
inline constexpr char kInvalidValue[] = "Niepoprawna wartość";
// The two items of RasterType.
inline constexpr int kConvertToNew = 0;
inline constexpr int kConvertToOld = 1;

// The open-dialog filter of comma-separated extensions ("bmp,tif"):
// "Pliki graficzne|*.bmp;*.tif|bmp|*.bmp|tif|*.tif". Blanks around an
// extension and empty items are dropped; empty for no extension.
std::string GraphicFilesFilter(const std::string& Extensions);

// The folder of the graphic file last chosen in the window, for the run.
std::string& RasterConvertFolder();

class TRasterConvert : public platform::TForm {
public:
  TRasterConvert(const std::string& NewExtensions, const std::string& OldExtensions);

  // What choosing a raster kind does: the dialog's filter of that kind;
  // Force256 and Force16M enabled for the new kind only, cleared when
  // disabled.
  void RasterTypeClick();
  // "Przeglądaj...": the open dialog in the remembered folder; a chosen
  // file goes into InFile and its folder is remembered.
  void InFileViewClick();
  // Whether Reduction holds an integer from 0 to 99; else the message,
  // the edit focused and its text selected.
  bool CheckReduction();

  platform::TLabel* InFileLabel = nullptr;  // "Plik wejściowy:"
  platform::TEdit* InFile = nullptr;
  platform::TButton* InFileView = nullptr;  // "Przeglądaj..."
  platform::TCheckBox* Inversion = nullptr;
  platform::TCheckBox* FromFile = nullptr;
  platform::TLabel* ReductionLabel = nullptr;  // "Dodatkowa redukcja ..."
  platform::TEdit* Reduction = nullptr;
  platform::TLabel* PercentLabel = nullptr;  // "%"
  platform::TRadioGroup* RasterType = nullptr;
  platform::TCheckBox* Force256 = nullptr;
  platform::TCheckBox* Force16M = nullptr;
  platform::TButton* OkBtn = nullptr;
  platform::TButton* CancelBtn = nullptr;
  platform::TBitBtn* HelpBtn = nullptr;
  platform::TOpenDialog* OpenDialog = nullptr;

  // The open-dialog filters of the new and the old kind.
  std::string NewFilter;
  std::string OldFilter;
};
