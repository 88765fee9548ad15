// The window "Tworzenie rastra opisowego" (TRasterDescriptiveWnd): the
// parameters of a new descriptive raster built from a terrain description:
// the side of the unit square in metres (2 decimals, 1.00 at first), the
// resolution of the described value (6 decimals, 0.010000 at first), the
// raster's corners X1, Y1 (lower left) and X2, Y2 (upper right), which the
// button RectMarkCoord takes from the active view's marking rectangle, and
// the terrain: the heights of a terrain file (".ofd", chosen in an open
// dialog) or of the contour lines generated last (the triangulation
// library's). The caller reads the controls after OK and builds the raster.
//
// OK with the unit square or the resolution not above 0 says "Wartość
// jednego z parametrów <= 0" and leaves the window open; Cancel (its button,
// Escape, the close box) always closes.
//
// The folder of the last terrain file chosen is remembered for the program
// run.
//
// GUI thread only. Whoever makes the window owns it (MakeForm); it owns its
// controls and its open dialog; the marking rectangle is the view's.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gui/forms/forms.h"

class TFloatEdit;
class TViewRectMarker;

namespace platform {
class TBitBtn;
class TBitmap;
class TButton;
class TEdit;
class TGroupBox;
class TLabel;
class TOpenDialog;
class TRadioButton;
class TSpeedButton;
}  // namespace platform

inline constexpr char kRasterDescriptiveCaption[] = "Tworzenie rastra opisowego";
inline constexpr int kRasterDescriptiveHelpContext = 6321;
inline constexpr char kNonPositiveParameter[] = "Wartość jednego z parametrów <= 0";
inline constexpr char kTerrainFileFilter[] = "Opisy terenu (*.ofd)|*.ofd|Wszystkie pliki (*.*)|*.*";

// What the window takes from the program when it is made.
struct TRasterDescriptiveSources {
  // The active view's marking rectangle (null: none); not owned.
  TViewRectMarker* RectMarker = nullptr;
  // The glyph of the main form's marking-rectangle button (copied; null:
  // none).
  const platform::TBitmap* RectGlyph = nullptr;
  // The triangulation library's check: the contour lines serve when it is
  // positive.
  std::int32_t TriangulationCheck = 0;
};

// The running program's sources: the marking rectangle of the main form's
// active document's view, the glyph of the main form's button and the
// library's check (GetTrojkatyCheck).
TRasterDescriptiveSources ProgramDescriptiveSources();

// The folder of the terrain file last chosen in the window, for the run.
std::string& RasterDescriptiveFolder();

class TRasterDescriptiveWnd : public platform::TForm {
public:
  // With the running program's sources.
  TRasterDescriptiveWnd();
  explicit TRasterDescriptiveWnd(const TRasterDescriptiveSources& Sources);
  // Remembers the folder of the file last chosen in the dialog.
  ~TRasterDescriptiveWnd() override;

  // RX1, RY1, RX2, RY2 := the marking rectangle's Left, Top, Right,
  // Bottom.
  void RectMarkCoordClick();
  // LandFile and its button enabled for FileZ only.
  void TerrainClick();
  // The open dialog; a chosen file goes into LandFile.
  void LandFileViewClick();
  // Whether PixelSize and Precision are above 0; else the message.
  bool CheckParameters();

  platform::TLabel* PixelSizeLabel = nullptr;  // "Wielkość kwadratu ..."
  TFloatEdit* PixelSize = nullptr;
  platform::TLabel* PrecisionLabel = nullptr;  // "Rozdzielczość ..."
  TFloatEdit* Precision = nullptr;
  platform::TGroupBox* Coords = nullptr;  // "Współrzędne rzeczywiste ..."
  TFloatEdit* RX1 = nullptr;
  TFloatEdit* RY1 = nullptr;
  TFloatEdit* RX2 = nullptr;
  TFloatEdit* RY2 = nullptr;
  platform::TSpeedButton* RectMarkCoord = nullptr;
  platform::TGroupBox* Terrain = nullptr;  // "Opis terenu"
  platform::TRadioButton* FileZ = nullptr;
  platform::TRadioButton* ContourLineZ = nullptr;
  platform::TEdit* LandFile = nullptr;
  platform::TButton* LandFileView = nullptr;  // "Przeglądaj..."
  platform::TButton* OkBtn = nullptr;
  platform::TButton* CancelBtn = nullptr;
  platform::TBitBtn* HelpBtn = nullptr;
  platform::TOpenDialog* OpenDialog = nullptr;

private:
  TViewRectMarker* rectMarker_ = nullptr;
};
