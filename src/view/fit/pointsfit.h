// Fit points and the fit-point window: the modal window in which the user
// collects the control points of a fit (coordinates, whether each takes
// part, whether its second position has been indicated, its residual and
// the mean error), the base of the transformation's coefficient window, the
// digitizer calibration and the raster fit windows, which supply the fit
// itself. With it the point dialog "Dodawanie punktów" and the reader of
// the fit-point text file.
//
// Fit-point text file (code page 1250), one point a line, tokens separated
// by blanks and tabs; lines with fewer than two tokens are skipped; numbers
// with a point as the decimal separator; a description is one token:
//
//   kind    tokens                   point
//   not 2   2                        X Y
//   not 2   3 or more                description X Y (further tokens ignored)
//   2       2                        X Y
//   2       3, the first a number    X Y Z
//   2       3, the first no number   description X Y
//   2       4 or more                description X Y Z (further ignored)
//
// Every point read is active and not pointed, Z 0 unless given.
//
// GUI thread only. The window does not own its point list: the creator
// does (and reads it afterwards); the window owns its controls.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/forms/forms.h"

namespace platform {
class TBitBtn;
class TButton;
class TEdit;
class TGroupBox;
class TLabel;
class TOpenDialog;
class TPanel;
class TSpeedButton;
}  // namespace platform
class TViewer;

// A fit point: a map point with its indicated second position.
struct TPointFit {
  TPointFit() = default;
  // Active, not pointed, residual 0.
  TPointFit(std::string Name, double X, double Y, double Z);
  virtual ~TPointFit() = default;
  std::string Name;
  double X = 0, Y = 0, Z = 0;
  // The indicated position (the calibration: tablet units x 128).
  std::int32_t PointedX = 0, PointedY = 0;
  // Takes part in the fit.
  bool Active = true;
  // The second position has been indicated.
  bool Pointed = false;
  // Distance from the fitted position after the last fit it took part in.
  float Residual = 0.0f;
};
// Owning list of fit points (descendants such as point pairs are stored as
// TPointFit).
using TPointFitList = std::vector<std::unique_ptr<TPointFit>>;

// The fit could not be computed because the active points lie on one line or
// coincide: Evaluate returns this; the window then keeps the accepting
// button disabled and shows kFitDegenerateText in ErrorPanel (no message box).
inline constexpr double kFitDegenerate = -2.0;
inline constexpr const char* kFitDegenerateText = "Punkty leżą na jednej prostej – dopasowanie niemożliwe";

// Appends the points of a fit-point file (the whole text of F) of the fit
// kind to Points. A token that is no number raises EConvertError
// "Błąd konwersji: <token>"; the points of the lines before it stay.
void ReadFitPointLines(std::istream& F, std::uint8_t Kind, TPointFitList& Points);

// The folder of the last fit-point file read (for the whole program;
// initially empty).
std::string& LastFitPointsFolder();

// The number of coordinate decimals the fit windows write with: the active
// map document's, else the program's precision setting (see
// TViewServicesI::CoordinateDecimals), kept within 0 to 15.
std::int32_t FitPointDecimals();

class TPointsFitWndBase : public platform::TForm {
 public:
  static constexpr int kHelpContext = 6352;
  // AddPoints closes the window with this result (the framework's "No").
  static constexpr int kMrAddPoints = 7;

  // Points: not owned. Owner: the window the dialogs open over (may be
  // null). Call Start at the end of the most derived constructor.
  TPointsFitWndBase(platform::TComponent* Owner, TPointFitList& Points, std::uint8_t Kind);
  ~TPointsFitWndBase() override;

  // SetTitles, then ShowPoints.
  void Start();
  // Refills the table and computes the fit when it can be computed: enough
  // points, every active point pointed, enough of them active.
  void ShowPoints();
  TPointFitList& Points() { return points_; }
  std::uint8_t Kind() const { return kind_; }
  std::int32_t Decimals() const { return decimals_; }

  TViewer* Viewer = nullptr;
  platform::TPanel* Panel1 = nullptr;
  platform::TPanel* ErrorPanel = nullptr;
  platform::TSpeedButton* AddPoint = nullptr;
  platform::TSpeedButton* AddPoints = nullptr;
  platform::TSpeedButton* DeletePoint = nullptr;
  platform::TSpeedButton* EditPoint = nullptr;
  platform::TSpeedButton* AddFromDisk = nullptr;
  platform::TSpeedButton* EnablePoint = nullptr;
  // "Wskaż punkty" (the accepting button; descendants recaption it),
  // "Anuluj", "Pomoc".
  platform::TBitBtn* BitBtn1 = nullptr;
  platform::TBitBtn* BitBtn2 = nullptr;
  platform::TBitBtn* BitBtn4 = nullptr;
  platform::TOpenDialog* OpenDialog = nullptr;

  // The buttons' handlers.
  void AddPointClick();
  void DeletePointClick();
  void EditPointClick();
  void EnablePointClick();
  // Reads points from a file the user picks, after asking whether to
  // remove the points there are. The table is shown anew in every case; a
  // bad number's error reaches the caller.
  void AddFromDiskClick();
  void AddPointsClick();

 protected:
  // Row's cells from Point; ResidualOnly: only the residual column.
  virtual void FillRow(std::int32_t Row, const TPointFit& Point, bool ResidualOnly);
  // The titles of the fixed row.
  virtual void SetTitles();
  // The fewest points a fit needs: 4 for kind 3, else 3.
  virtual std::int32_t MinPoints() const;
  // Computes the fit from the active points and stores their residuals;
  // returns the mean error, a negative value when there is none to show,
  // or kFitDegenerate.
  virtual double Evaluate() = 0;
  // Enables or disables the button that accepts the fit.
  virtual void EnableAccept(bool Enabled) = 0;
  // A new point: no name, at 0, 0, 0.
  virtual std::unique_ptr<TPointFit> NewPoint();
  // TAddFitPoint on Point; true when closed with OK.
  virtual bool ExecPointDialog(TPointFit& Point);
  // Appends the points of the text F to Points (ReadFitPointLines with the
  // window's kind); errors as there.
  virtual void ReadPointsFile(std::istream& F);

  // The point of the selected row, or null.
  TPointFit* SelectedPoint();

 private:
  TPointFitList& points_;
  std::uint8_t kind_ = 0;
  std::int32_t decimals_ = 2;
};

// The point dialog "Dodawanie punktów": description and coordinates of one
// point (Z only for kind 2). Closing with OK converts the coordinates; a bad
// one says "Nieprawidłowa wartość" and keeps the dialog open; when all
// convert they go to the point and its Pointed mark is cleared. Any other
// close changes nothing. The point is not owned.
class TAddFitPoint : public platform::TForm {
 public:
  TAddFitPoint(platform::TComponent* Owner, TPointFit& Point, std::uint8_t Kind);

  // The close handler: with OK it stores the point, or refuses (Action
  // None) at the first coordinate that does not convert.
  void FormClose(platform::TCloseAction& Action);

  platform::TLabel* DescrLab = nullptr;
  platform::TEdit* Descr = nullptr;
  platform::TGroupBox* GroupBox1 = nullptr;
  platform::TLabel* XXLab = nullptr;
  platform::TEdit* XX = nullptr;
  platform::TLabel* YYLab = nullptr;
  platform::TEdit* YY = nullptr;
  platform::TLabel* ZZLab = nullptr;
  platform::TEdit* ZZ = nullptr;
  platform::TBitBtn* BitBtn1 = nullptr;
  platform::TBitBtn* BitBtn2 = nullptr;

 private:
  TPointFit& point_;
  std::uint8_t kind_ = 0;
};
