// The dialog "Współrzędne okna": the user gives an area of the map, either
// a rectangle by its corner coordinates or the polygon drawn beforehand with
// the polygon marker. The rectangle can be typed, taken from a named area or
// a sheet designation (typed, or chosen in the list), built from the numbers
// of two surveyed points, or taken from the rectangle marker. After "OK" the
// dialog holds a clip object for the area: a TRectClip of the normalised
// rectangle, or a TPolygonClip of the marked polygon.
//
// Each dialog owns its own result; a caller that keeps the area beyond the
// dialog takes it (TakeClip), so no two dialogs ever share one clip.
//
// GUI thread only. Whoever makes the dialog owns it; it owns its controls,
// its points lookup, its result and, when the program's temporary sheet
// sections serve, those. The view's markers and sheet sections it uses are
// the view's: the view must outlive the dialog (callers show it at once).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cadbase/files/identlist.h"
#include "foundation/geometry/clip.h"
#include "platform/gui/forms/forms.h"
#include "printing/dialog/viewprint.h"
#include "view/sheets/sections.h"

namespace platform {
class TBitBtn;
class TBitmap;
class TComboBox;
class TCustomEdit;
class TEdit;
class TLabel;
}  // namespace platform
class TPointsService;
class TToolbarButton;
class TViewPolygonMarker;
class TViewRectMarker;

// What the dialog asks of the parcels base whose point numbers may be typed.
class TCoordinatePointsI {
public:
  virtual ~TCoordinatePointsI() = default;
  // Key := Text brought to the base's point-number format; false when the
  // number does not fit it.
  virtual bool FormatNumber(std::string_view Text, std::string& Key) = 0;
  // X, Y := the coordinates of the active point of Key; false when there
  // is none (or it cannot be read).
  virtual bool FindPoint(std::string_view Key, double& X, double& Y) = 0;
};

// The lookup over a base's points service (which must outlive it); null
// for a null service.
std::unique_ptr<TCoordinatePointsI> MakeCoordinatePoints(TPointsService* Service);

// What the dialog takes from the program when it is made.
struct TCoordinateWndSources {
  // Digits after the point of every coordinate the dialog writes.
  int Decimals = 2;
  // The named areas offered in the list, in list order.
  std::vector<TIdent> NamedAreas;
  // Asked for the extent of a typed designation or area name; null: every
  // typed text is unknown. Not owned, unless it is OwnSections.
  TLocalSections* Sections = nullptr;
  std::unique_ptr<TSections> OwnSections;
  // The active view's markers (null: none); not owned.
  TViewRectMarker* RectMarker = nullptr;
  TViewPolygonMarker* PolygonMarker = nullptr;
  // The glyphs of the main form's marker buttons (copied; null: none).
  const platform::TBitmap* RectGlyph = nullptr;
  const platform::TBitmap* PolygonGlyph = nullptr;
};

// The running program's sources: the main form's active document window
// (its copy of "Ilość cyfr po przecinku", its view's sheet sections or the
// program's temporary ones, its view's markers), the program's named areas
// of "okno.inf" and the glyphs of the "Markery" buttons. Without a main
// form: the default decimals and nothing else.
TCoordinateWndSources ProgramCoordinateSources();

class TCoordinateWnd : public platform::TForm {
public:
  // The texts of the prompt of the two-point entry.
  static constexpr char kFirstPointStart[] = "Podaj pierwszy punkt:";
  static constexpr char kFirstPoint[] = "Podaj pierwszy punkt";
  static constexpr char kSecondPoint[] = "Podaj drugi punkt";

  // Points: the lookup of typed point numbers, or null (the point-number
  // entry is then disabled). The starting texts of the edits come in the
  // order X1, X2, Y1, Y2. The first form takes the running program's
  // sources; the second is given them.
  TCoordinateWnd(std::unique_ptr<TCoordinatePointsI> Points, const std::string& X1Text,
                 const std::string& X2Text, const std::string& Y1Text, const std::string& Y2Text);
  TCoordinateWnd(std::unique_ptr<TCoordinatePointsI> Points, const std::string& X1Text,
                 const std::string& X2Text, const std::string& Y1Text, const std::string& Y2Text,
                 TCoordinateWndSources Sources);
  ~TCoordinateWnd() override;

  // The edits' values. Reading raises EConvertError "Błąd konwersji: " and
  // the text when the text is not a number (a point is the decimal
  // separator); writing puts the value with the dialog's decimals.
  double GetX1() const;
  double GetY1() const;
  double GetX2() const;
  double GetY2() const;
  void SetX1(double Value);
  void SetY1(double Value);
  void SetX2(double Value);
  void SetY2(double Value);
  // Fills the four edits (callers preset the dialog with it).
  void SetCoordinates(double AX1, double AY1, double AX2, double AY2);
  int Decimals() const { return decimals_; }

  // The polygon-marker button's handler; callers that put PolygonMark down
  // in code call it to open the dialog in polygon mode. The edits are
  // enabled exactly while the button is up; the marked polygon's bounds
  // fill them either way.
  void PolygonMarkClick();

  // The area given at "OK" (null before, and after a close without "OK"
  // or TakeClip). Owned by the dialog.
  const TClip* Clip() const { return clip_.get(); }
  // The area for the caller to keep.
  std::unique_ptr<TClip> TakeClip() { return std::move(clip_); }

  platform::TLabel* PointsLabel = nullptr;
  platform::TLabel* LabelTxt = nullptr;
  platform::TEdit* PointTxt = nullptr;
  platform::TLabel* IdentLabel = nullptr;
  platform::TComboBox* Ident = nullptr;
  platform::TLabel* CoordinatesLabel = nullptr;
  TToolbarButton* RectMarkCoord = nullptr;
  TToolbarButton* PolygonMark = nullptr;
  platform::TLabel* X1Label = nullptr;
  platform::TEdit* X1 = nullptr;
  platform::TLabel* Y1Label = nullptr;
  platform::TEdit* Y1 = nullptr;
  platform::TLabel* X2Label = nullptr;
  platform::TEdit* X2 = nullptr;
  platform::TLabel* Y2Label = nullptr;
  platform::TEdit* Y2 = nullptr;
  platform::TBitBtn* BitBtn1 = nullptr;
  platform::TBitBtn* BitBtn2 = nullptr;

private:
  void BuildControls();
  // Enter in PointTxt: the next of the two points.
  void PointTxtEnter();
  // An item of Ident chosen by the user.
  void IdentChosen();
  // Enter in Ident: the typed designation or area name.
  void IdentEnter();
  void RectMarkCoordClick();
  // "OK": the result, or the dialog stays open.
  void OkClick();
  void FillFromExtent(const TExtent& Extent);
  void WriteValue(platform::TEdit& Edit, double Value);
  static void FocusAndSelect(platform::TCustomEdit& Edit);

  std::unique_ptr<TCoordinatePointsI> points_;
  TCoordinateWndSources sources_;
  int decimals_ = 2;
  bool firstPointNext_ = true;
  std::unique_ptr<TClip> clip_;
};

// The print of a given area asks for it with this dialog: the four edits
// preset to "0", the view's sheet sections only (a view without them offers
// no designations), no point-number entry. The area is the rectangle of the
// edits at "OK", the identifier the text of Ident.
class TCoordinatePrintArea : public TPrintAreaAskI {
public:
  bool AskPrintArea(TTvView& View, TRealRect& Rect, std::string& Ident) override;
};
