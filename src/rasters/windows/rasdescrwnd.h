// The window "Modyfikacja opisu" (TRasDescrWnd): the description of one
// raster, old (TModRaster) or tiled (TNewRaster), shown at the end of every
// import of a graphic file and by the raster's EditDescription.
//
// Shown: the file format ("TVR"; "TVN" with " (2 kolory)", " (256 kolorów)"
// or " (16M kolorów)"), the stage ("odczytany", "wpasowany", "po
// generalizacji"; a tiled raster "po generalizacji" while its fit error is
// negative, else "wpasowany"), the image size, the fit kind, the mean fit
// error ("nieokreślony" when negative, else 2 decimals) and the scanning
// date ("YY.MM.DD" old, "YYYY.MM.DD" tiled). Edited: the title as the sheet
// designation (its first 13 characters, blanks around them dropped) and
// the description after it, the acquisition, the scanning resolution, the
// remarks and the placement's lower-left corner and right edge (X2 follows:
// the pixels stay square).
//
// A raster without an acquisition code gets code 1 when the window is made
// (also when it is then cancelled). On OK the window writes into the
// raster's header: the title (the designation padded with blanks to 13
// characters, then the description, cut to 50), the remarks (cut to 70),
// the acquisition and the resolution; when X1, Y1 or Y2 was edited also
// X1, Y1, Y2, X2 = X1 + (Y2 - Y1) height / width and the fit error -1. It
// neither marks the raster changed nor redraws (EditDescription and the
// import do what follows).
//
// GUI thread only. Whoever makes the window owns it (MakeForm); it owns its
// controls and refers to the raster, which outlives it.
#pragma once

#include <string>

#include "platform/gui/forms/forms.h"

class TFloatEdit;
class TIntegerEdit;
class TRasterBase;
class TRasterDescriptionWindowI;

namespace platform {
class TBitBtn;
class TButton;
class TComboBox;
class TEdit;
class TGroupBox;
class TLabel;
}  // namespace platform

inline constexpr char kRasDescrCaption[] = "Modyfikacja opisu";
inline constexpr int kRasDescrHelpContext = 633;

class TRasDescrWnd : public platform::TForm {
public:
  // Fills the window from Raster (an old or a tiled raster).
  explicit TRasDescrWnd(TRasterBase& Raster);

  platform::TLabel* Fmt = nullptr;        // "Format pliku:"
  platform::TLabel* Etp = nullptr;        // "Etap:"
  platform::TLabel* PicWidth = nullptr;   // "Szerokość obrazu:"
  platform::TLabel* PicHeight = nullptr;  // "Wysokość obrazu:"
  platform::TEdit* Title1 = nullptr;      // "Tytuł:", the designation
  platform::TEdit* Title2 = nullptr;      // the description
  platform::TComboBox* From = nullptr;    // "Pozyskanie:"
  platform::TLabel* Wpas = nullptr;       // "Typ wpasowania:"
  TIntegerEdit* DPI = nullptr;            // "Rozdzielczość skanowania (DPI):"
  platform::TLabel* Err = nullptr;        // "Średni błąd [m]:"
  platform::TLabel* Date = nullptr;       // "Data skanowania:"
  platform::TEdit* Descr = nullptr;       // "Opis:"
  platform::TGroupBox* Coords = nullptr;  // "Współrzędne rzeczywiste ..."
  TFloatEdit* RX1 = nullptr;
  TFloatEdit* RY1 = nullptr;
  TFloatEdit* RX2 = nullptr;  // disabled: follows from the others
  TFloatEdit* RY2 = nullptr;
  platform::TButton* OkBtn = nullptr;
  platform::TButton* CancelBtn = nullptr;
  platform::TBitBtn* HelpBtn = nullptr;

  // Whether RX1, RY1 or RY2 was edited.
  bool PlacementChanged() const { return placementChanged_; }

private:
  void Fill();
  // Writes the edits into the raster's header (OK only).
  void FormClose();

  TRasterBase& raster_;
  bool placementChanged_ = false;
};

// A raster's title as the description windows show it: the sheet
// designation (its first 13 characters, blanks around them dropped) and the
// description after it.
struct TRasterTitleParts {
  std::string Designation;
  std::string Description;
};
TRasterTitleParts SplitRasterTitle(const std::string& Title);
// Back: the designation padded with blanks to 13 characters, then the
// description, cut to 50 characters (code page 1250).
std::string JoinRasterTitle(const std::string& Designation, const std::string& Description);

// The description window behind TRasterBase::EditDescription: shows
// TRasDescrWnd modally, true on OK. One for the whole program.
TRasterDescriptionWindowI& RasterDescriptionWindow();
