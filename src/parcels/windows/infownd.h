// The read-only information windows of one point or one parcel of a parcel
// base: the short windows "Podstawowe informacje o punkcie" (TPointShortInfo)
// and "Podstawowe informacje o działce" (TLotShortInfo), and the full windows
// "Informacja o punkcie" (TPointInfo) and "Informacja o działce" (TLotInfo)
// that "Więcej informacji" of a short window opens in its place. The full
// windows add the record's history, the survey document of its last change
// ("Więcej" shows it, "Uaktywnij" makes it the active one) and the related
// parcels or points.
//
// The short parcel window outlines the parcel on the map while it is open:
// over the map image on the window's surface, taken off when it closes, the
// image untouched (a view without such a surface: drawn at once on its
// canvas after a running redraw has ended, and the connection sublayers
// queued for a redraw when it closes) and keeps a running sum of the areas of the
// parcels looked at ("Sumuj powierzchnie"). The sum lives for the program
// run and is never saved.
//
// GUI thread only. The Show... functions make a window, show it modally and
// free it; whoever makes a window owns it, and it owns its controls (a short
// window owns the full window it opens, for as long as that one shows). The
// records are copied; the services, the group, the survey-document service
// and the edit view are the caller's and outlive the window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cadbase/files/basefiles.h"
#include "cadbase/files/basetexts.h"
#include "cadbase/operats/operatfiles.h"
#include "foundation/geometry/realgeom.h"
#include "platform/gui/forms/forms.h"

class TEditOverlay;
class TEditViewI;
class TRealCanvas;
class TLotsDB;
class TLotsService;
class TOperatService;
class TPointsService;
namespace platform {
class TBitBtn;
class TButton;
class TCheckBox;
class TLabel;
class TListBox;
}  // namespace platform

// The name the callers give the main base of the document.
inline constexpr char kMainBaseName[] = "Główna baza";

// What every information window is given beside its record.
struct TInfoWindowContext {
  // The base's display name: kMainBaseName, or an extra base's own name.
  std::string BaseName = kMainBaseName;
  // The view's survey-document service; null: none (the document row hides).
  TOperatService* Operats = nullptr;
  // The active document's "Ilość cyfr po przecinku" (0 to 6; others clamped).
  int Decimals = 2;
};

// The context for a record of Group's base: kMainBaseName for a main group
// (kinds 0 and 3), else the group's name; the survey-document service of the
// group's map view (null when the view is not a cadastral one); the decimals
// of the group's settings.
TInfoWindowContext InfoContextOf(TLotsDB& Group);

// The short windows, modal; "Więcej informacji" goes on to the full window.
// Points: the point service of the point's base. Group: the parcels group of
// the parcel's base; View: where the outline is drawn (null: the group's map
// view, MakeEditView).
void ShowPointShortInfo(const TPointRecord& Point, TPointsService& Points, const TInfoWindowContext& Context);
void ShowLotShortInfo(const TLotRecord& Lot, TLotsDB& Group, const TInfoWindowContext& Context,
                      TEditViewI* View = nullptr);
// The full windows alone, modal.
void ShowPointInfo(const TPointRecord& Point, TPointsService& Points, const TInfoWindowContext& Context);
void ShowLotInfo(const TLotRecord& Lot, TLotsService& Lots, const TInfoWindowContext& Context);

// --- Texts the windows show (free of any window, for the tests too) -----------

// Value in fixed notation with Decimals (clamped to 0..6), no leading blanks.
std::string InfoRealText(double Value, int Decimals);
// The text of the absolute value of a justification byte ("lewy, dół" ...);
// empty for values outside 1..9.
std::string JustificationText(std::int8_t Justification);
// "Brak" for a positive justification byte, "Obecny" otherwise.
std::string LeaderText(std::int8_t Justification);
// The feature text of code Feature: the number, the control-network class
// ("  (Osnowa klasy I" ...) when Classes is given and the code is below 100,
// and the name from Names (null: none) closed with ")".
std::string FeatureText(std::uint8_t Feature, const TFeatureNames* Names, const TControlClasses* Classes);
// "yyyy.mm.dd  hh.mm.ss", every part zero-padded.
std::string InfoDateTimeText(TPackedDateTime Value);
// The area text: the plane area, and " (corrected)" when the two differ;
// a single blank when the area could not be computed (Ok false).
std::string AreaText(bool Ok, double Area, double Corrected, int Decimals);

// The running sums of the short parcel windows, both 0 at start (tests put
// them back with a fresh value).
struct TLotAreaSum {
  double Plane = 0;
  double Corrected = 0;
};
TLotAreaSum& LotAreaSum();

// --- The windows ------------------------------------------------------------

namespace infownd {
class TRows;
}  // namespace infownd

// What the full windows of a point and of a parcel share: the base, the
// number, the place of the record and of its number, the leader and the
// justification on the left; the record's history and the survey document
// of its last change on the right ("Więcej" shows the document, "Uaktywnij"
// makes it the active one); OK below.
class TRecordInfo : public platform::TForm {
 public:
  platform::TLabel* BaseLab = nullptr;
  platform::TLabel* NumberLab = nullptr;
  platform::TLabel* XLab = nullptr;
  platform::TLabel* YLab = nullptr;
  platform::TLabel* NumXLab = nullptr;
  platform::TLabel* NumYLab = nullptr;
  platform::TLabel* LeaderLab = nullptr;
  platform::TLabel* JustLab = nullptr;
  platform::TLabel* CreatedTxt = nullptr;
  platform::TLabel* CreatedBy = nullptr;
  platform::TLabel* CreatedAt = nullptr;
  platform::TLabel* ModifiedTxt = nullptr;
  platform::TLabel* ModifiedBy = nullptr;
  platform::TLabel* ModifiedAt = nullptr;
  platform::TLabel* DeletedTxt = nullptr;
  platform::TLabel* DeletedBy = nullptr;
  platform::TLabel* DeletedAt = nullptr;
  platform::TLabel* OperatTxt = nullptr;
  platform::TLabel* OperatLab = nullptr;
  platform::TButton* OperatBtn = nullptr;    // "Więcej"
  platform::TButton* ActivateBtn = nullptr;  // "Uaktywnij"
  platform::TBitBtn* BitBtn1 = nullptr;      // OK

  void OperatBtnClick();
  void ActivateBtnClick();

 protected:
  // The texts that say what the record is.
  struct TTexts {
    const char* Number;       // "Numer punktu:"
    const char* Place;        // "Współrzędne punktu:"
    const char* NumberPlace;  // "Położenie numeru punktu:"
    const char* Created;      // "Punkt utworzył:"
    const char* Modified;
    const char* Deleted;
  };

  // The window of a record whose last change has survey document Document.
  TRecordInfo(std::uint32_t Document, const TInfoWindowContext& Context);

  // The left rows from the base down to the justification.
  template <class TRecord>
  void PlaceRows(infownd::TRows& Rows, const TRecord& R, const TTexts& Texts);
  // The history and survey-document rows of the right column.
  template <class TRecord>
  void HistoryRows(infownd::TRows& Right, const TRecord& R, const TTexts& Texts);
  // OK below the longer column, the window's height fitted to it.
  void EndRows(const infownd::TRows& Left, const infownd::TRows& Right);

  const TInfoWindowContext context_;

 private:
  TOperatService* operats_;
  std::uint32_t operatNumber_ = 0;
  TOperatRec operatRecord_{};
};

class TPointInfo : public TRecordInfo {
 public:
  TPointInfo(const TPointRecord& Point, TPointsService& Points, const TInfoWindowContext& Context);

  platform::TLabel* StabLab = nullptr;
  platform::TLabel* FeatureLab = nullptr;
  platform::TLabel* LotsTxt = nullptr;
  platform::TListBox* Lots = nullptr;
};

class TLotInfo : public TRecordInfo {
 public:
  TLotInfo(const TLotRecord& Lot, TLotsService& Lots, const TInfoWindowContext& Context);

  platform::TLabel* MinXLab = nullptr;
  platform::TLabel* MaxXLab = nullptr;
  platform::TLabel* MinYLab = nullptr;
  platform::TLabel* MaxYLab = nullptr;
  platform::TLabel* AreaLab = nullptr;
  platform::TLabel* PointsTxt = nullptr;
  platform::TListBox* Points = nullptr;
};

class TPointShortInfo : public platform::TForm {
 public:
  TPointShortInfo(const TPointRecord& Point, TPointsService& Points, const TInfoWindowContext& Context);

  platform::TLabel* BaseLab = nullptr;
  platform::TLabel* NumberLab = nullptr;
  platform::TLabel* XLab = nullptr;
  platform::TLabel* YLab = nullptr;
  platform::TLabel* StabLab = nullptr;
  platform::TLabel* FeatureLab = nullptr;
  platform::TBitBtn* BitBtn1 = nullptr;  // OK
  platform::TButton* Button1 = nullptr;  // "Więcej informacji"
  platform::TBitBtn* BitBtn3 = nullptr;  // "Pomoc"

  // The full window in place of this one; this one ends with OK.
  void Button1Click();
  // The full window while it shows (tests drive it through the responder).
  TPointInfo* Full() const { return full_; }

 private:
  TPointRecord point_;
  TPointsService& points_;
  TInfoWindowContext context_;
  TPointInfo* full_ = nullptr;
};

class TLotShortInfo : public platform::TForm {
 public:
  // View null: the group's map view.
  TLotShortInfo(const TLotRecord& Lot, TLotsDB& Group, const TInfoWindowContext& Context, TEditViewI* View = nullptr);
  ~TLotShortInfo() override;

  platform::TLabel* BaseLab = nullptr;
  platform::TLabel* NumberLab = nullptr;
  platform::TLabel* XLab = nullptr;
  platform::TLabel* YLab = nullptr;
  platform::TLabel* AreaLab = nullptr;
  platform::TCheckBox* Sum = nullptr;  // "Sumuj powierzchnie"
  platform::TLabel* SumAreaLab = nullptr;
  platform::TBitBtn* BitBtn1 = nullptr;
  platform::TButton* Button1 = nullptr;
  platform::TBitBtn* BitBtn3 = nullptr;

  void Button1Click();
  void SumClick();
  // The outline taken off the map; drawn on the view's canvas, the
  // connection sublayers of the group queued for a redraw instead.
  void FormClose();

  // The parcel's boundary ring as read at creation (empty: unreadable).
  const std::vector<TRealPoint>& Ring() const { return ring_; }
  // Whether the outline was drawn.
  bool OutlineDrawn() const { return outlineDrawn_; }
  // Whether it shows over the map image (not drawn into it).
  bool OutlineOverlaid() const { return overlay_ != nullptr; }
  TLotInfo* Full() const { return full_; }

 private:
  void DrawOutline();
  void PaintOutline(TRealCanvas& Canvas) const;

  TLotRecord lot_;
  TLotsDB& group_;
  TInfoWindowContext context_;
  std::unique_ptr<TEditViewI> ownView_;
  TEditViewI* view_;
  bool areaOk_ = false;
  double area_ = 0;
  double corrected_ = 0;
  std::vector<TRealPoint> ring_;
  bool outlineDrawn_ = false;
  // The outline over the map; freed before the view it is on.
  std::unique_ptr<TEditOverlay> overlay_;
  bool closed_ = false;
  TLotInfo* full_ = nullptr;
};
