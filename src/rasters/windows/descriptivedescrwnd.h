// The window "Modyfikacja opisu" of a descriptive raster: its format ("TVN
// opisowy"), image size and creation date are shown; its title (the sheet
// designation of at most 13 characters and the description after it), its
// remarks, its palette file (".rcd", chosen in an open dialog that starts
// in the folder of the palette file last chosen in this run) and its
// default palette are edited. OK writes them into the raster's header and
// kind block: the title as the designation padded with blanks to 13
// characters followed by the description, cut to 50; the remarks cut to
// 70, the palette file to 149 and the default palette to 29 characters.
// Cancel writes nothing. The window neither marks the raster changed nor
// loads its palette (the raster's EditDescription does).
//
// GUI thread only. Whoever makes the window owns it (MakeForm); it owns its
// controls and refers to the raster, which outlives it. The folder last
// chosen is kept for the program run.
#pragma once

#include <string>

#include "platform/gui/forms/forms.h"

class TDescriptivePalettes;
class TDescriptiveRaster;

namespace platform {
class TBitBtn;
class TButton;
class TEdit;
class TLabel;
}  // namespace platform

inline constexpr char kDescriptiveDescrCaption[] = "Modyfikacja opisu";

class TDescriptiveDescrWnd : public platform::TForm {
public:
  explicit TDescriptiveDescrWnd(TDescriptiveRaster& Raster);

  platform::TLabel* Fmt = nullptr;        // "Format pliku:"
  platform::TLabel* PicWidth = nullptr;   // "Szerokość obrazu:"
  platform::TLabel* PicHeight = nullptr;  // "Wysokość obrazu:"
  platform::TEdit* Title1 = nullptr;      // "Tytuł:", the designation
  platform::TEdit* Title2 = nullptr;      // the description
  platform::TEdit* Descr = nullptr;       // "Opis:"
  platform::TLabel* Date = nullptr;       // "Data utworzenia:"
  platform::TEdit* PaletteFile = nullptr;  // "Plik z paletą kolorów:"
  platform::TButton* Browse = nullptr;
  platform::TEdit* DefaultPalette = nullptr;  // "Domyślna paleta:"
  platform::TButton* OkBtn = nullptr;
  platform::TButton* CancelBtn = nullptr;
  platform::TBitBtn* HelpBtn = nullptr;

private:
  void BrowseClick();
  // Writes the edits into the raster (OK only).
  void FormClose();

  TDescriptiveRaster& raster_;
  std::string chosen_;  // the file chosen in the open dialog, if any
};

// The folder the palette file dialog starts in (empty at start).
const std::string& LastPaletteDirectory();

// TDescriptiveDescrWnd over Raster, modal; true when closed with OK. The
// reader's palettes are not needed by the window itself: the raster loads
// its palette afterwards.
bool RunDescriptiveDescrWnd(TDescriptivePalettes& Palettes, TDescriptiveRaster& Raster);
