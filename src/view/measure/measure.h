// Measuring on the map view: the length of a picked element, the distance
// between two entered points and the area and perimeter of a closed area
// pointed inside. Each command is a cursor tool that measures at every click
// and shows the result in a modal window with running sums: TPomiarD
// ("Pomiar długości") for lengths and distances, TPowierzchniaD ("Pomiar
// powierzchni") for areas. Every value is shown as measured and reduced by
// the scale correction of the map projection (none: the same value).
//
// The distance tool draws its segments over the map as paint items
// (TDlugoscLine) and the area tool shows the measured contours highlighted
// through a temporary node of the view's top group (TPolygonsWarstwa).
//
// GUI thread only; a TPolygonsWarstwa is also drawn by the view's redraw
// thread, so the view waits for it before it changes or frees one. The view
// owns its two windows; the tools own their picked list, their segments
// (through the view's paint items, from which they take them out when they
// end) and their node.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/geometry/realgeom.h"
#include "layers/tree/layernode.h"
#include "platform/gui/forms/forms.h"
#include "view/snap/latch.h"
#include "view/tools/pointtools.h"
#include "view/core/tvview.h"
#include "view/core/viewhost.h"

namespace platform {
class TBitBtn;
class TCheckBox;
class TGroupBox;
class TLabel;
class TPanel;
}  // namespace platform
class TPolygon;
class IScaleCorrection;

// A value as the measuring windows write it: Decimals digits after the
// point, and when Small is set and the value lies below 10^(1 - Decimals),
// Decimals + 4 so that a short distance does not show as zero.
std::string FormatMeasure(double Value, std::int32_t Decimals, bool Small);

// The projection correction of a length at P (factor 1e-6) and of an area
// at P (factor 2e-6); no correction: the value itself.
double CorrectLengthAt(const IScaleCorrection* Corr, const TRealPoint& P, double Length);
double CorrectAreaAt(const IScaleCorrection* Corr, const TRealPoint& P, double Area);

// The length and distance window.
class TPomiarD : public platform::TForm {
public:
  TPomiarD();

  void SetDistance(double V);
  void SetSum(double V);
  void SetCorrDistance(double V);
  void SetCorrSum(double V);
  void SetDeltaX(double V);
  void SetDeltaY(double V);
  // "Sumuj" ticked or unticked: the first time after the window was shown
  // the current values go into the sums.
  void SumCBClick();
  // "Przepisz": the sums become the current values.
  void BitBtn1Click();

  // Digits after the point (the cursor setting "Ilość cyfr po przecinku").
  std::int32_t Decimals = 2;
  double Dist = 0.0;
  double Sum = 0.0;
  double CorrDist = 0.0;
  double CorrSum = 0.0;
  double DeltaX = 0.0;
  double DeltaY = 0.0;
  // The current values are in the sums already.
  bool Summed = false;

  platform::TPanel* DistP = nullptr;
  platform::TPanel* PoprDistP = nullptr;
  platform::TPanel* SumP = nullptr;
  platform::TPanel* PoprSumP = nullptr;
  platform::TPanel* DeltaXP = nullptr;
  platform::TPanel* DeltaYP = nullptr;
  platform::TCheckBox* SumCB = nullptr;
  platform::TBitBtn* BitBtn1 = nullptr;  // "Przepisz"
  platform::TBitBtn* CloseBtn = nullptr;
  platform::TBitBtn* CancelBtn = nullptr;
  platform::TBitBtn* HelpBtn = nullptr;

protected:
  // Showing the window clears Summed.
  void DoShow() override;

private:
  void Show(platform::TPanel* Panel, double V);
};

// The area window.
class TPowierzchniaD : public platform::TForm {
public:
  TPowierzchniaD();

  void SetArea(double V);
  void SetPerimeter(double V);
  void SetCorrArea(double V);
  void SetCorrPerimeter(double V);
  void SetAreaSum(double V);
  void SetPerimeterSum(double V);
  void SetCorrAreaSum(double V);
  void SetCorrPerimeterSum(double V);
  void SumCBClick();
  void BitBtn1Click();

  std::int32_t Decimals = 2;
  double Area = 0.0;
  double AreaSum = 0.0;
  double Perimeter = 0.0;
  double PerimeterSum = 0.0;
  double CorrArea = 0.0;
  double CorrAreaSum = 0.0;
  double CorrPerimeter = 0.0;
  double CorrPerimeterSum = 0.0;
  bool Summed = false;

  platform::TGroupBox* AreaBox = nullptr;
  platform::TGroupBox* PerimeterBox = nullptr;
  platform::TPanel* DistP = nullptr;
  platform::TPanel* PoprDistP = nullptr;
  platform::TPanel* SumP = nullptr;
  platform::TPanel* PoprSumP = nullptr;
  platform::TPanel* ObwP = nullptr;
  platform::TPanel* PoprObwP = nullptr;
  platform::TPanel* SumObwP = nullptr;
  platform::TPanel* PoprSumObwP = nullptr;
  platform::TCheckBox* SumCB = nullptr;
  platform::TBitBtn* BitBtn1 = nullptr;  // "Przepisz"
  platform::TBitBtn* CloseBtn = nullptr;
  platform::TBitBtn* CancelBtn = nullptr;

protected:
  void DoShow() override;

private:
  void Show(platform::TPanel* Panel, double V);
};

// One measured segment drawn over the map in highlight colour 3.
class TDlugoscLine : public TPaintItem {
public:
  TDlugoscLine(const TRealPoint& P1, const TRealPoint& P2) : P1(P1), P2(P2) {}
  bool Visible() const override { return Shown; }
  void Paint(TDefRealCanvas& Canvas) override;

  bool Shown = true;
  TRealPoint P1;
  TRealPoint P2;
};

// A node of the view's top group that draws closed areas, highlighted or in
// their own colours. It never widens the view's extent.
class TPolygonsWarstwa : public TWarstwaOgolna {
public:
  TPolygonsWarstwa();
  ~TPolygonsWarstwa() override;

  TRealRect GetObszar() override { return TRealRect{}; }
  bool IsVisible() const override { return true; }
  bool IsLoaded() const override { return true; }
  bool IsShown() const override { return true; }
  void Draw(TRealCanvas& Canvas) override;
  void SetVisibleAll(bool B) override {}
  // Holds only closed areas: EInternalError.
  void AddObject(TEGraphObj* Obj) override;

  void Add(std::unique_ptr<TPolygon> Polygon);

  std::vector<std::unique_ptr<TPolygon>> Polygons;
  bool Highlighted = false;
};

// The length tool: the sight box and the elements picked so far (each once;
// the elements belong to their sublayers).
class TLengthKrzyz : public TWskKoloKrzyz {
public:
  using TWskKoloKrzyz::TWskKoloKrzyz;
  std::vector<TGrObjItem> Picked;
};

// The distance tool: two snapped points a segment; the segments it drew
// (owned by the view's paint items).
class TDistanceKrzyz : public TLWskLineKrzyz {
public:
  using TLWskLineKrzyz::TLWskLineKrzyz;
  std::vector<TDlugoscLine*> Lines;
};

// The area tool: a point inside the area. Mode bit 0: parcel-boundary
// connections instead of line sublayers; bit 1: the view's area scope
// instead of the sublayer. Layer: its node in the view's top group while
// the tool runs (the group holds it), then OwnedLayer.
class TAreaKrzyz : public TWskPunktKrzyz {
public:
  using TWskPunktKrzyz::TWskPunktKrzyz;
  std::int32_t Mode = 0;
  TPolygonsWarstwa* Layer = nullptr;
  std::unique_ptr<TWarstwaOgolna> OwnedLayer;
};
