// The window "Informacja o rastrze" (TRasterInfoWnd): what the description
// of one raster, old (TRaster) or tiled (TNewRaster), says, read only: the
// file format ("TVR"; "TVN" with " (2 kolory)", " (256 kolorów)" or
// " (16M kolorów)" by its bits per pixel), the title as the sheet
// designation (its first 13 characters) and the rest (at most 100), the
// file name, the scanning date ("YY.MM.DD" of an old raster's date word,
// empty when unset; "YYYY.MM.DD" of a tiled raster's creation date), the
// scanning resolution, the acquisition, the fit kind, the mean fit error
// and the remarks; OK.
//
// GUI thread only. Whoever makes the window owns it (MakeForm); it owns its
// controls and keeps nothing of the raster.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gui/forms/forms.h"

class TRasterBase;

namespace platform {
class TButton;
class TLabel;
}  // namespace platform

inline constexpr char kRasterInfoCaption[] = "Informacja o rastrze";

// The name of a fit kind: 0 "brak", 1 "narożniki sekcji", 2 "dowolne
// punkty", 3 "precyzyjne", 4 "afiniczne", 5 "ortofotograficzne", 6
// "ortofotograficzne uproszczone"; empty for any other value.
std::string FitKindName(std::int32_t Kind);
// The name of an acquisition code: 1 "z pierworysu", 2 "z odbitki, skaner
// stołowy", 3 "z odbitki, skaner bębnowy", 4 "z innego, skaner stołowy",
// 5 "z innego, skaner bębnowy"; empty for 0 and any other value.
std::string AcquisitionName(std::int32_t Code);
// A mean fit error as shown: "nieokreslona" when negative (or no number),
// else the value with 2 decimals.
std::string AccuracyText(double Accuracy);
// "TVN" followed by " (2 kolory)", " (256 kolorów)" or " (16M kolorów)" for
// 1, 8 or 24 bits per pixel; "TVN" alone for any other value.
std::string TiledFormatName(std::int32_t BitsPerPixel);

class TRasterInfoWnd : public platform::TForm {
public:
  // Fills every label from Raster (an old or a tiled raster; any other
  // kind leaves them empty).
  explicit TRasterInfoWnd(TRasterBase& Raster);

  platform::TLabel* Fmt = nullptr;          // "Format pliku:"
  platform::TLabel* Title1 = nullptr;       // "Tytuł:", the designation
  platform::TLabel* Title2 = nullptr;       // the rest of the title
  platform::TLabel* FileName = nullptr;     // "Nazwa pliku:"
  platform::TLabel* Date = nullptr;         // "Data skaningu:"
  platform::TLabel* DPI = nullptr;          // "DPI:"
  platform::TLabel* From = nullptr;         // "Pozyskanie:"
  platform::TLabel* Wpas = nullptr;         // "Wpasowanie:"
  platform::TLabel* Accuracy = nullptr;     // "Dokładność [m]:"
  platform::TLabel* Description = nullptr;  // "Opis:"
  platform::TButton* OkBtn = nullptr;
};

// Shows the window of Raster modally.
void ShowRasterInfoWnd(TRasterBase& Raster);
