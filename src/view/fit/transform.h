// The affine transformation of a layer's coordinates as the user sets it:
// the dialog "Transformacja" (six coefficients and the target folder), the
// coefficient evaluation window (a fit-point window over pairs of points,
// each a target position and its source position) with its pair dialog,
// and the point-pair text file the window reads and writes.
//
// The point-pair file, one pair a line, in code page 1250:
//   target X, target Y, source X, source Y, each in the 23-character real
//   form (a blank or a minus, one digit, a point, 14 decimals, "E", the
//   exponent's sign and four digits: " 1.50000000000000E+0000") followed by
//   one blank, then the description, then CR LF.
// Read back free-format: the four numbers may be separated by any blanks,
// tabs and line ends; the rest of the line holding the fourth number,
// without its leading blanks, is the description. A Ctrl+Z ends the text.
//
// GUI thread only (the program-wide values too). Whoever makes a window
// owns it; a window owns its controls; TTransformEvalWsp owns its list of
// pairs and frees it with itself.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <string>

#include "foundation/geometry/realgeom.h"
#include "platform/gui/forms/forms.h"
#include "view/fit/pointsfit.h"

namespace platform {
class TBitBtn;
class TButton;
class TEdit;
class TGroupBox;
class TLabel;
class TOpenDialog;
class TPanel;
class TSaveDialog;
class TSpeedButton;
}  // namespace platform
class TOpenEditButton;

// Values kept for the running program and shared by all documents; nothing
// is written to a file.
// The record last accepted in TTransformD; the identity at first.
TAffineMatrix& LastTransform();
// The target folder last accepted in TTransformD, with its final separator;
// empty at first.
std::string& LastTargetDir();
// The folder of the point-pair file last written; empty at first.
std::string& LastPairsDir();

// A point pair: X and Y are the target coordinates (after the
// transformation), SourceX and SourceY the source ones (before it); Name is
// the description, Z is 0. Both positions are typed, so a pair is active
// and pointed from the start.
struct TRPointFit : TPointFit {
  TRPointFit();
  TRPointFit(std::string Name, double X, double Y, double SourceX, double SourceY);
  double SourceX = 0.0;
  double SourceY = 0.0;
};

// A number in the file's 23-character real form.
std::string PairNumberText(double Value);
// The file's text for the pairs, in list order, active or not (the mark is
// not stored). A point that is no pair is written with source 0, 0.
std::string PointPairsText(const TPointFitList& Pairs);
// Writes the file whole (replacing it only once written); EInOutError
// "Nie można zapisać pliku <path>: <reason>" when it cannot be.
void WritePointPairsFile(const std::string& Path, const TPointFitList& Pairs);
// Appends the pairs of the text to Pairs (each a TRPointFit, active and
// pointed). A number that cannot be read, or missing at the end of the
// text, raises EInOutError naming the line; the pairs before it stay.
void ReadPointPairs(std::istream& F, TPointFitList& Pairs);

// The point pair dialog "Transformacja": the description, the position after
// the transformation (XX, YY) and before it (PX, PY). OK converts XX, YY,
// PX, PY in this order; the first that is no real number is said so ("X nie
// jest liczbą rzeczywistą" or "Y ..."), gets the focus, and the dialog stays
// open. XX and PX take only what a number is typed with ("," becomes ".").
class TTransformEditPoint : public platform::TForm {
 public:
  static constexpr int kHelpContext = 414;

  TTransformEditPoint();

  // Stores P and shows it with the cursor settings' decimals.
  void SetTarget(const TRealPoint& P);
  void SetSource(const TRealPoint& P);
  // After OK the typed positions, else the ones set.
  const TRealPoint& Target() const { return target_; }
  const TRealPoint& Source() const { return source_; }

  platform::TLabel* DescrL = nullptr;
  platform::TEdit* Descr = nullptr;
  platform::TGroupBox* TargetG = nullptr;
  platform::TEdit* XX = nullptr;
  platform::TEdit* YY = nullptr;
  platform::TGroupBox* SourceG = nullptr;
  platform::TEdit* PX = nullptr;
  platform::TEdit* PY = nullptr;
  platform::TButton* OKBtn = nullptr;
  platform::TButton* CancelBtn = nullptr;
  platform::TBitBtn* HelpBtn = nullptr;

 private:
  void OKClick();

  TRealPoint target_;
  TRealPoint source_;
};

// Base of the window's own list: made before the fit-point window that
// shows it, freed after it.
struct TOwnedPointFitList {
  TPointFitList OwnedPairs;
};

// The coefficient evaluation window (fit kind 1: at least three active
// pairs): seven columns (description, target X and Y, source X and Y,
// "Wybr.", "Delta L"), " OK " accepting a fit, "Zapisz punkty do pliku"
// writing the pairs. Pairs whose sources lie on one line or coincide give no
// fit: " OK " stays disabled and the window says why.
class TTransformEvalWsp : private TOwnedPointFitList, public TPointsFitWndBase {
 public:
  static constexpr int kHelpContext = 414;

  explicit TTransformEvalWsp(platform::TComponent* Owner = nullptr);
  ~TTransformEvalWsp() override;

  // a to f of Rec fitted to the active pairs (Rec's scale untouched); false
  // with Rec unchanged when they give no fit.
  bool ComputeAffine(TAffineMatrix& Rec) const;
  // Writes the point-pair file the save dialog names (nothing when it is
  // cancelled); LastPairsDir becomes its folder.
  void SaveToDiskClick();

  platform::TSpeedButton* SaveToDisk = nullptr;
  platform::TSaveDialog* SaveD = nullptr;

 protected:
  void FillRow(std::int32_t Row, const TPointFit& Point, bool ResidualOnly) override;
  void SetTitles() override;
  double Evaluate() override;
  void EnableAccept(bool Enabled) override;
  std::unique_ptr<TPointFit> NewPoint() override;
  bool ExecPointDialog(TPointFit& Point) override;
  void ReadPointsFile(std::istream& F) override;
};

// The dialog "Transformacja": the coefficients a to f (edits AE, DE, GE and
// BE, EE, HE), "Oblicz" fitting them to point pairs, and the folder the
// transformed data go to. It starts from LastTransform and LastTargetDir and
// changes them only when it closes with OK.
class TTransformD : public platform::TForm {
 public:
  static constexpr int kHelpContext = 414;

  TTransformD();

  // The dialog's working record; after OK the accepted one, its scale
  // (a + e) / 2.
  const TAffineMatrix& Coefs() const { return coefs_; }
  // The text of DirE (after OK with its final separator).
  std::string GetTargetDir() const;

  // "Oblicz": the evaluation window on a new list of pairs; a fit accepted
  // there replaces a to f and the edits show it.
  void ObliczClick();

  platform::TLabel* Label1 = nullptr;
  platform::TLabel* Label2 = nullptr;
  platform::TLabel* Label3 = nullptr;
  platform::TPanel* CoefsP = nullptr;
  platform::TEdit* AE = nullptr;
  platform::TEdit* DE = nullptr;
  platform::TEdit* GE = nullptr;
  platform::TEdit* BE = nullptr;
  platform::TEdit* EE = nullptr;
  platform::TEdit* HE = nullptr;
  platform::TButton* BitBtn4 = nullptr;
  platform::TLabel* Label4 = nullptr;
  platform::TEdit* DirE = nullptr;
  TOpenEditButton* DirBtn = nullptr;
  platform::TOpenDialog* DirDialog = nullptr;
  platform::TLabel* Warning = nullptr;
  platform::TButton* OKBtn = nullptr;
  platform::TButton* CancelBtn = nullptr;
  platform::TBitBtn* HelpBtn = nullptr;

 private:
  void ShowCoefs();
  void OKClick();

  TAffineMatrix coefs_;
};
