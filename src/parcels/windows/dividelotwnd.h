// The parcel division window "Podział działki": designs the line that
// divides one parcel of the parcel editor's edit set in two, parallel to the
// map view's base line, so that the part on the base line's side has a
// given area (in m2 or % of the parcel) or a given width (in m or % of the
// parcel's width across the direction). The line is shown on the map with
// its length; on the user's yes the editor lays it (ApplyDivisionLine).
//
// While the user points on the map (the base line, the parcel) the window
// hides (modal result "No") and the view's pointing tool runs; each
// pointing then queues exactly one resume on the GUI thread, which shows the
// window modally again. The geometry is in parcels/editor/division.h.
//
// GUI thread only. A window made by TDivideLotWnd::Open belongs to the
// application's forms (ApplicationForms) and is released when it is closed
// for good (any close but the hiding "No"); the tools and the queued
// resumes reach it only while it lives. The window owns its controls and
// both boundary copies; the editor, its group and the map view are not
// owned and must outlive the window's showing (a pointing ended by the
// view's own end lets the window go unshown). The base line belongs to the
// view.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "parcels/editor/division.h"
#include "platform/gui/forms/forms.h"

class TDlugoscLine;
class TETObject;
class TFloatEdit;
class TKrzyz;
class TNTvView;
class TTvView;

namespace platform {
class TBitBtn;
class TButton;
class TLabel;
class TRadioGroup;
}  // namespace platform

inline constexpr char kDivideLotCaption[] = "Podział działki";

class TDivideLotWnd : public platform::TForm {
 public:
  // Precision from the document's decimals; the view's base line (if any)
  // made visible.
  explicit TDivideLotWnd(TETObject& Editor);
  ~TDivideLotWnd() override;

  // Makes the window for Editor and shows it modally; it lives on while it
  // is hidden for pointing. Nothing while a window is open already.
  static void Open(TETObject& Editor);
  // The window Open keeps alive (null when none is open).
  static TDivideLotWnd* Current();

  // "pola powierzchni": the first unit "m2"; "szerokości": "m"; then
  // UnitsClick.
  void DivTypeClick();
  // UnitLab shows the chosen unit.
  void UnitsClick();
  // "Wskaż kierunek": the base-line window and its result.
  void ShowBaseLineBtnClick();
  // "Wskaż działkę": the checks, then the parcel-pointing tool.
  void ShowLotBtnClick();

  // The pointing tool's pick at (X, Y): the closed area of the edit set's
  // connections there, checked, divided (DivideLot). Always true (the
  // point is taken); the resume is queued.
  bool FindLotToDivide(double X, double Y);
  // The division of the parcel bounded by Boundary (closed) along the base
  // line from (BaseX1, BaseY1) to (BaseX2, BaseY2): by area or by width as
  // the window is set, each refusal said, the line shown and, on yes,
  // handed to the editor.
  void DivideLot(const std::vector<TDivSegment>& Boundary, double BaseX1, double BaseY1, double BaseX2,
                 double BaseY2);

  // The queued resume of one pointing: with ShowBaseLine the view's base
  // line made visible again; then the window shown modally again.
  void Resume(bool ShowBaseLine);

  // A close for good (not the hiding "No"): the boundary copies dropped,
  // the view's base line hidden (it stays with the view).
  void Closed();

  // The precision factor 10^d of the document.
  std::int32_t Precision() const { return precision_; }
  // The last dividing line and its ends.
  const TDivLines& Lines() const { return lines_; }

  platform::TRadioGroup* DivType = nullptr;
  platform::TRadioGroup* Units = nullptr;
  TFloatEdit* Area = nullptr;
  platform::TLabel* UnitLab = nullptr;
  platform::TButton* ShowBaseLineBtn = nullptr;
  platform::TButton* ShowLotBtn = nullptr;
  platform::TBitBtn* CancelBtn = nullptr;

 private:
  // The line cutting off the part of area Target (corrected, rounded,
  // below the parcel's); the question with the area obtained.
  std::string DivideByArea(double Target, double BaseX1, double BaseY1, double BaseX2, double BaseY2);
  // The width asked for checked against the parcel's (refused: said, empty
  // answer), the line placed; the question.
  std::string DivideByWidth(double BaseX1, double BaseY1, double BaseX2, double BaseY2);
  // The dividing segment shown among the view's figures, the question
  // asked, the segment removed; on yes the editor lays the line.
  void Confirm(const std::string& Question);
  // The window hides for a pointing; Install puts the tool on the view.
  // The tool's pick and finish share one resume.
  void StartPointing();
  // Queues the resume of the pointing now running (once; later calls do
  // nothing).
  void QueueResume(bool ShowBaseLine);
  // The finish handler of a pointing tool on View: the resume, or, when the
  // view itself goes (its document closes), the window let go unshown.
  std::function<void(TKrzyz*, std::int32_t)> EndOfPointing(TTvView* View);
  // The window as the tools and the queued calls reach it: empty once the
  // window is gone, so that a tool finished later leaves it alone.
  std::weak_ptr<TDivideLotWnd*> Self() const { return self_; }
  // The map view of the editor's group; null without one.
  TNTvView* MapView() const;
  // The base line's points; false when the view shows none.
  bool BaseLinePoints(double& X1, double& Y1, double& X2, double& Y2) const;
  // Base lines made by the tools.
  bool PickBaseLine(double X, double Y, double StepX, double StepY);
  void SetBaseLine(double X1, double Y1, double X2, double Y2);
  // The value of Area, rounded.
  double Wanted() const;

  TETObject& editor_;
  std::int32_t precision_ = 100;
  std::int32_t decimals_ = 2;
  std::vector<TDivSegment> srcPolygon_;
  std::vector<TDivSegment> workPolygon_;
  TDivLines lines_;
  TDivisionEnd first_;
  TDivisionEnd second_;
  // The pending resume of the pointing now running: set once queued.
  std::shared_ptr<bool> resumed_;
  // Alive while the window is: the queued resumes check it.
  std::shared_ptr<TDivideLotWnd*> self_ = std::make_shared<TDivideLotWnd*>(this);
};
