// The point-fit windows of a raster: TPointsFitWnd for the fits by points
// of kinds 0 (similarity), 1 (affine), 3 (simplified orthophoto) and 4
// (shift), and TPointsOrtoFitWnd for the orthophoto fit (kind 2) with its
// terrain description. The kinds are those of the points fit (the numbers
// the raster's FitByPoints and ApplyFit take), not the fit-kind byte of a
// raster file.
//
// Both are the fit-point window (view/fit/pointsfit.h) with a "Wpasuj"
// button: fitting is enabled only when every active point has been picked
// on the raster and the active points reach the kind's minimum (3; 4 for
// kind 3; 6 for kind 2); the raster then computes the mean error, shown as
// "Średni błąd: " ... " m" unless negative. The window only collects the
// points; its result tells the caller what to do next:
//   mrOk ("Wskaż punkty")          pick the points on the raster;
//   kMrFit (6, "Wpasuj")           run the fit;
//   kMrAddPoints (7)               add points by pointing on the map;
//   mrCancel                       nothing.
//
// The orthophoto window describes the terrain: a constant height, the
// heights of a terrain file (".ofd") or of the contour lines generated last
// (the triangulation library's; the choice is disabled while the library
// has no triangles). The description is made when first needed ("Wpasuj",
// "Ustal wys. punktów wpas.") and dropped whenever a terrain input changes;
// its errors ("Nie podano nazwy pliku z opisem terenu", "Nie określono typu
// pliku z opisem terenu", "Podano błędny typ pliku z opisem terenu", those
// of the file readers) are raised from the button's handler, so the
// window's error handling shows them and the window stays open. The choice,
// the height and the file name of a window closed other than by Cancel are
// remembered for the program run (not in the settings) and restored by the
// next window.
//
// GUI thread only. Whoever makes a window owns it (MakeForm). The point
// list and the raster are the caller's and outlive the window. The window
// owns its controls and its terrain description until the caller takes it
// (TakeLandDescription) or the window goes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "rasters/fit/fittransform.h"  // the kinds kPointsFit...
#include "view/fit/pointsfit.h"

class TFloatEdit;
class TOrtoLandDescr;
class TRasterBase;
namespace platform {
class TButton;
class TGroupBox;
class TLabel;
class TRadioButton;
class TSpeedButton;
}  // namespace platform

class TPointsFitWnd : public TPointsFitWndBase {
public:
  // The "Wpasuj" result (the framework's Yes).
  static constexpr int kMrFit = 6;

  // Kind: 0, 1, 3 or 4 (the caption and help context follow it: 1
  // "Wpasowanie afiniczne" 63521, 3 "Wpasowanie ortofotograficzne
  // uproszczone" 63532, 4 "Przesunięcie rastra" 63531, 0 the base's).
  TPointsFitWnd(platform::TComponent* Owner, TPointFitList& Points, std::uint8_t Kind, TRasterBase& Raster);
  ~TPointsFitWnd() override;

  // "Wpasuj": closes with kMrFit.
  virtual void FitClick();
  // The terrain description to hand to the fit (borrowed; none here).
  virtual TOrtoLandDescr* LandDescription();
  // The same, handed over to the caller (none here).
  virtual std::unique_ptr<TOrtoLandDescr> TakeLandDescription();

  TRasterBase& Raster() { return raster_; }

  platform::TSpeedButton* Fit = nullptr;  // hint "Wpasuj", on Panel1

protected:
  // TPointsFitWnd(..., Kind 2, ...) made by the orthophoto window, which
  // calls Start itself.
  struct TNoStart {};
  TPointsFitWnd(platform::TComponent* Owner, TPointFitList& Points, std::uint8_t Kind, TRasterBase& Raster,
                TNoStart);

  // The raster's mean error of the active points (ApplyFit).
  double Evaluate() override;
  // Fit enabled.
  void EnableAccept(bool Enabled) override;

private:
  TRasterBase& raster_;
};

// The terrain inputs of the orthophoto window remembered for the program
// run: Choice 0 constant height, 1 file, 2 contour lines.
struct TOrthoTerrainInputs {
  std::int32_t Choice = 0;
  double Z = 0.0;
  std::string FileName;
};
TOrthoTerrainInputs& LastOrthoTerrainInputs();

// What the orthophoto window takes from the program when it is made.
struct TOrthoFitSources {
  // The triangulation library's check: the contour lines serve when it is
  // not 0.
  std::int32_t TriangulationCheck = 0;
};
// The running program's: the library's check (GetTrojkatyCheck).
TOrthoFitSources ProgramOrthoFitSources();

inline constexpr char kOrthoNoFileName[] = "Nie podano nazwy pliku z opisem terenu";
inline constexpr char kOrthoNoFileType[] = "Nie określono typu pliku z opisem terenu";
inline constexpr char kOrthoBadFileType[] = "Podano błędny typ pliku z opisem terenu";

class TPointsOrtoFitWnd : public TPointsFitWnd {
public:
  static constexpr int kHelpContextOrtho = 63533;

  // The orthophoto fit (kind 2) of Points on Raster; the remembered inputs
  // restored.
  TPointsOrtoFitWnd(platform::TComponent* Owner, TPointFitList& Points, TRasterBase& Raster);
  TPointsOrtoFitWnd(platform::TComponent* Owner, TPointFitList& Points, TRasterBase& Raster,
                    const TOrthoFitSources& Sources);
  ~TPointsOrtoFitWnd() override;

  // Makes the description when there is none; raises its errors.
  void CheckLandDescription();
  // Makes the description, then closes with kMrFit.
  void FitClick() override;
  // "Ustal wys. punktów wpas.": every point's Z (active or not) from the
  // description at its map point; the table anew.
  void SetZBtnClick();
  // A terrain radio button: enables the inputs of the choice, drops the
  // description.
  void TerrainClick();
  // The open button of DescrFile: a file chosen goes into DescrFile.
  void DescrFileButtonClick();
  // With any result but Cancel: the inputs remembered.
  void FormClose(platform::TCloseAction& Action);

  TOrtoLandDescr* LandDescription() override;
  std::unique_ptr<TOrtoLandDescr> TakeLandDescription() override;

  platform::TGroupBox* TerrainBox = nullptr;       // "Opis terenu"
  platform::TRadioButton* PermanentZ = nullptr;    // "Stała wysokość"
  TFloatEdit* Z = nullptr;                         // 2 decimals
  platform::TRadioButton* VariableZ = nullptr;     // "Opis wysokości z pliku:"
  platform::TEdit* DescrFile = nullptr;
  platform::TButton* DescrFileButton = nullptr;    // opens the file dialog
  platform::TRadioButton* ContourLineZ = nullptr;  // "Opis wysokości z ostatnio wygenerowanych warstwic"
  platform::TButton* SetZBtn = nullptr;            // "Ustal wys. punktów wpas."
  platform::TOpenDialog* DescrDialog = nullptr;

protected:
  // The row with Z (columns "Opis", "Wsp. X", "Wsp. Y", "Wsp. Z", "Wybr.",
  // "Wskaz.", "Delta L").
  void FillRow(std::int32_t Row, const TPointFit& Point, bool ResidualOnly) override;
  void SetTitles() override;
  // 6.
  std::int32_t MinPoints() const override;

private:
  std::unique_ptr<TOrtoLandDescr> land_;
};
