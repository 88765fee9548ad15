/*
 * Measures lengths, distances and closed areas in the view and shows the results in modal dialogs
 * that can keep running sums. A command installs a pointing tool whose step callback finds or
 * builds the measured shape, marks it in the view, fills the dialog and waits for the answer.
 * Cancelling the dialog finishes the tool; closing it otherwise leaves the tool active for the
 * next pick. The dialog object lives as long as the tool, which carries the sums from step to
 * step, and the finish callback removes the marks and frees it. Drawn nodes and highlight words
 * are shared with the redraw threads, so they change only after WaitForRedraw. A marker's polygon
 * is measured without a tool, in a dialog of its own.
 */
#include "view/measure/measure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "drawing/realcanvas.h"
#include "foundation/errors.h"
#include "foundation/geometry/polygon.h"
#include "layers/tree/layertree.h"
#include "layers/tree/sublayer.h"
#include "objects/grobj.h"
#include "objects/interfaces/scalecorri.h"
#include "objects/libraries/styledcanvas.h"
#include "platform/gui/controls/controls_std.h"
#include "view/measure/closedarea.h"
#include "view/tools/krzyzconf.h"
#include "view/markers/markers.h"
#include "view/markers/search.h"

using namespace platform;

namespace {

constexpr char kLengthHint[] = "Pomiar długości";
constexpr char kAreaHint[] = "Wskaż zamknięty obszar";
// Passed down to the cancel window of the closed-area search.
constexpr char kAreaMessage[] = "Pomiar powierzchni";

// Line sublayers and the boundary connections of a parcel base.
constexpr std::uint32_t kLengthTypeMask = 0x1002;
// Together these two bits make up kLengthTypeMask (0x1000 + 0x2 = 0x1002). A length may be taken
// from either kind, while an area is searched with one of them at a time, chosen by the tool's
// Mode.
constexpr std::uint32_t kBoundaryMask = 0x1000;
constexpr std::uint32_t kLineMask = 0x2;

// The highlight the measured elements are drawn in.
constexpr int kMeasureHighlight = 3;
// THighlightScope takes the index in this encoded form; SetHighlightColor takes the plain index.
constexpr std::uint32_t kMeasureHighlightWord = HighlightWord(kMeasureHighlight);

// The beep of a zero area.
constexpr std::uint32_t kZeroAreaBeepFrequency = 1000;
constexpr std::uint32_t kZeroAreaBeepDuration = 100;

// A label at (Left, Top) and a value panel right of it.
TPanel* LabelledPanel(TForm& Form, TWinControl* Parent, const std::string& Name, const std::string& Caption,
                      int Left, int Top, int LabelWidth, int PanelWidth) {
  // The label gets the panel's name with "L" appended, so the two names differ. The panel starts
  // where the label's width ends: Left 12 with a label of 120 puts it at 132.
  auto* label = Form.Create<TLabel>(Parent, Name + "L");
  label->SetBounds(Left, Top + 4, LabelWidth, 16);
  label->SetCaption(Caption);
  auto* panel = Form.Create<TPanel>(Parent, Name);
  panel->SetBounds(Left + LabelWidth, Top, PanelWidth, 22);
  panel->SetBevelOuter(TBevelCut::Lowered);
  panel->SetAlignment(TAlignment::RightJustify);
  panel->SetCaption(std::string());
  return panel;
}

// Sets only place and caption; the caller adds the modal result or the click handler.
TBitBtn* Button(TForm& Form, const std::string& Name, const std::string& Caption, int Left, int Top) {
  auto* button = Form.Create<TBitBtn>(&Form, Name);
  button->SetBounds(Left, Top, 84, 27);
  button->SetCaption(Caption);
  return button;
}

}  // namespace

// Formats with a fixed number of decimals, held to 0..20. With Small set, a value below 10^(1 -
// digits) gets four more, so that a short length does not lose its significant digits: with 2
// decimals the limit is 0.1, and 0.05 becomes "0.050000" while 0.25 stays "0.25".
std::string FormatMeasure(double Value, std::int32_t Decimals, bool Small) {
  int digits = std::clamp(Decimals, 0, 20);
  if (Small && std::fabs(Value) < std::pow(10.0, 1 - digits)) digits += 4;
  // The first call only measures the text. The buffer then needs one character more for the
  // terminating zero, which the resize below drops again.
  const int size = std::snprintf(nullptr, 0, "%.*f", digits, Value);
  if (size <= 0) return std::string();
  std::string text(static_cast<std::size_t>(size) + 1, '\0');
  std::snprintf(text.data(), text.size(), "%.*f", digits, Value);
  text.resize(static_cast<std::size_t>(size));
  // A value that rounds to zero has no sign.
  if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

// Without a correction the length is returned unchanged. P is passed as both ends, so the
// correction is that of this one place.
double CorrectLengthAt(const IScaleCorrection* Corr, const TRealPoint& P, double Length) {
  if (Corr == nullptr) return Length;
  return CorrectDistanceMid(*Corr, P, P, Length);
}

// The correction counts in millionths of a length. With a correction of 100, an area of 5000 loses
// 5000 * 100 * 2e-6 = 1 and becomes 4999; a negative correction enlarges it.
double CorrectAreaAt(const IScaleCorrection* Corr, const TRealPoint& P, double Area) {
  if (Corr == nullptr) return Area;
  // An area scales with the square of the lengths: twice the correction.
  return Area - Area * Corr->GetCorrectionAt(P) * 2e-6;
}

// --- TPomiarD --------------------------------------------------------------------

TPomiarD::TPomiarD() {
  SetCaption("Pomiar długości");
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetBorderIcons(biSystemMenu);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(372);
  SetClientHeight(252);

  constexpr int kLabel = 120;
  constexpr int kPanel = 220;
  DistP = LabelledPanel(*this, this, "DistP", "Odległość", 12, 10, kLabel, kPanel);
  PoprDistP = LabelledPanel(*this, this, "PoprDistP", "Z poprawką", 12, 38, kLabel, kPanel);
  SumP = LabelledPanel(*this, this, "SumP", "Suma odległości", 12, 66, kLabel, kPanel);
  PoprSumP = LabelledPanel(*this, this, "PoprSumP", "Z poprawką", 12, 94, kLabel, kPanel);
  DeltaXP = LabelledPanel(*this, this, "DeltaX", "ΔX:", 12, 122, kLabel, kPanel);
  DeltaYP = LabelledPanel(*this, this, "DeltaY", "ΔY:", 12, 150, kLabel, kPanel);

  SumCB = Create<TCheckBox>(this, "SumCB");
  SumCB->SetBounds(12, 182, 120, 20);
  SumCB->SetCaption("Sumuj");
  SumCB->OnClick = [this](TComponent&) { SumCBClick(); };

  BitBtn1 = Button(*this, "BitBtn1", "Przepisz", 8, 214);
  BitBtn1->SetHint("Przepisz zmierzoną ");
  BitBtn1->SetShowHint(true);
  BitBtn1->OnClick = [this](TComponent&) { BitBtn1Click(); };
  CloseBtn = Button(*this, "CloseBtn", "Zamknij", 98, 214);
  // Only the mrCancel of the button below ends the measuring tool; mrOk lets the user pick again.
  CloseBtn->SetModalResult(mrOk);
  CloseBtn->SetDefault(true);
  CancelBtn = Button(*this, "CancelBtn", "Anuluj", 188, 214);
  CancelBtn->SetModalResult(mrCancel);
  CancelBtn->SetCancel(true);
  HelpBtn = Create<TBitBtn>(this, "HelpBtn");
  HelpBtn->SetKind(TBitBtnKind::Help);
  HelpBtn->SetBounds(278, 214, 84, 27);
  HelpBtn->SetCaption("&Pomoc");
}

// The dialog object is reused from one measurement to the next, so the flag is cleared at each
// showing to let the sum box act on the new value.
void TPomiarD::DoShow() {
  Summed = false;
  TForm::DoShow();
}

// Small is set here: short lengths are shown with the extra decimals. Decimals must be set before
// any setter runs, since the text is made at once.
void TPomiarD::Show(TPanel* Panel, double V) { Panel->SetCaption(FormatMeasure(V, Decimals, true)); }

// With the box ticked the value also goes into the sum, so this is called once per measurement: a
// second call would add it again. A sum of 10 and a distance of 5 give 15.
void TPomiarD::SetDistance(double V) {
  Dist = V;
  if (SumCB->Checked()) SetSum(Sum + V);
  Show(DistP, V);
}

// Replaces the total without looking at the box, which lets the click handlers use it in either
// state.
void TPomiarD::SetSum(double V) {
  Sum = V;
  Show(SumP, V);
}

// Keeps its own total beside the uncorrected one. Each measurement has to call both setters, or
// the two sums would cover different measurements.
void TPomiarD::SetCorrDistance(double V) {
  CorrDist = V;
  if (SumCB->Checked()) SetCorrSum(CorrSum + V);
  Show(PoprDistP, V);
}

void TPomiarD::SetCorrSum(double V) {
  CorrSum = V;
  Show(PoprSumP, V);
}

void TPomiarD::SetDeltaX(double V) {
  DeltaX = V;
  Show(DeltaXP, V);
}

void TPomiarD::SetDeltaY(double V) {
  DeltaY = V;
  Show(DeltaYP, V);
}

// Adds the current values to both sums, at most once per showing: Summed makes later clicks do
// nothing until the dialog is shown again.
void TPomiarD::SumCBClick() {
  if (Summed) return;
  Summed = true;
  SetSum(Sum + Dist);
  SetCorrSum(CorrSum + CorrDist);
}

// Restarts the sums from the current measurement: with a sum of 40 and a distance of 12.5 the sum
// becomes 12.5. Setting Summed keeps a later click on the box from adding the same value again.
void TPomiarD::BitBtn1Click() {
  SetSum(Dist);
  SetCorrSum(CorrDist);
  Summed = true;
}

// --- TPowierzchniaD --------------------------------------------------------------

TPowierzchniaD::TPowierzchniaD() {
  SetCaption("Pomiar powierzchni");
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetBorderIcons(biSystemMenu);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(372);
  SetClientHeight(238);

  // Two columns fit the group box of width 356: the left one ends at 8 + 56 + 110 = 174, the right
  // one runs from 180 to 346.
  constexpr int kLabel = 56;
  constexpr int kPanel = 110;
  AreaBox = Create<TGroupBox>(this, "AreaBox");
  AreaBox->SetBounds(8, 6, 356, 78);
  AreaBox->SetCaption("Powierzchnia");
  DistP = LabelledPanel(*this, AreaBox, "DistP", "", 8, 18, kLabel, kPanel);
  PoprDistP = LabelledPanel(*this, AreaBox, "PoprDistP", "Z popr.", 180, 18, kLabel, kPanel);
  SumP = LabelledPanel(*this, AreaBox, "SumP", "Suma", 8, 46, kLabel, kPanel);
  PoprSumP = LabelledPanel(*this, AreaBox, "PoprSumP", "Z popr.", 180, 46, kLabel, kPanel);

  PerimeterBox = Create<TGroupBox>(this, "PerimeterBox");
  PerimeterBox->SetBounds(8, 90, 356, 78);
  PerimeterBox->SetCaption("Długość obwodnicy");
  ObwP = LabelledPanel(*this, PerimeterBox, "ObwP", "", 8, 18, kLabel, kPanel);
  PoprObwP = LabelledPanel(*this, PerimeterBox, "PoprObwP", "Z popr.", 180, 18, kLabel, kPanel);
  SumObwP = LabelledPanel(*this, PerimeterBox, "SumObwP", "Suma", 8, 46, kLabel, kPanel);
  PoprSumObwP = LabelledPanel(*this, PerimeterBox, "PoprSumObwP", "Z popr.", 180, 46, kLabel, kPanel);

  SumCB = Create<TCheckBox>(this, "SumCB");
  SumCB->SetBounds(12, 176, 120, 20);
  SumCB->SetCaption("Sumuj");
  SumCB->OnClick = [this](TComponent&) { SumCBClick(); };

  BitBtn1 = Button(*this, "BitBtn1", "Przepisz", 8, 202);
  BitBtn1->SetHint("Przepisz zmierzoną ");
  BitBtn1->SetShowHint(true);
  BitBtn1->OnClick = [this](TComponent&) { BitBtn1Click(); };
  CloseBtn = Button(*this, "CloseBtn", "Zamknij", 144, 202);
  CloseBtn->SetModalResult(mrOk);
  CloseBtn->SetDefault(true);
  CancelBtn = Button(*this, "CancelBtn", "Anuluj", 280, 202);
  CancelBtn->SetModalResult(mrCancel);
  CancelBtn->SetCancel(true);
}

// As in the length dialog, each showing allows one addition by the sum box.
void TPowierzchniaD::DoShow() {
  Summed = false;
  TForm::DoShow();
}

// Small is off, so an area or perimeter that is tiny for the chosen decimals is shown as zero.
void TPowierzchniaD::Show(TPanel* Panel, double V) { Panel->SetCaption(FormatMeasure(V, Decimals, false)); }

// The four value setters follow one pattern: store, add to the matching sum when the box is
// ticked, show. Each touches only its own pair, so their order is free, but each must run once per
// measurement.
void TPowierzchniaD::SetArea(double V) {
  Area = V;
  if (SumCB->Checked()) SetAreaSum(AreaSum + V);
  Show(DistP, V);
}

void TPowierzchniaD::SetPerimeter(double V) {
  Perimeter = V;
  if (SumCB->Checked()) SetPerimeterSum(PerimeterSum + V);
  Show(ObwP, V);
}

void TPowierzchniaD::SetCorrArea(double V) {
  CorrArea = V;
  if (SumCB->Checked()) SetCorrAreaSum(CorrAreaSum + V);
  Show(PoprDistP, V);
}

void TPowierzchniaD::SetCorrPerimeter(double V) {
  CorrPerimeter = V;
  if (SumCB->Checked()) SetCorrPerimeterSum(CorrPerimeterSum + V);
  Show(PoprObwP, V);
}

// The sum setters assign and never add; the addition is done by their callers.
void TPowierzchniaD::SetAreaSum(double V) {
  AreaSum = V;
  Show(SumP, V);
}

void TPowierzchniaD::SetPerimeterSum(double V) {
  PerimeterSum = V;
  Show(SumObwP, V);
}

void TPowierzchniaD::SetCorrAreaSum(double V) {
  CorrAreaSum = V;
  Show(PoprSumP, V);
}

void TPowierzchniaD::SetCorrPerimeterSum(double V) {
  CorrPerimeterSum = V;
  Show(PoprSumObwP, V);
}

// All four sums move together under the one flag, so areas and perimeters always take in the same
// measurement here.
void TPowierzchniaD::SumCBClick() {
  if (Summed) return;
  Summed = true;
  SetAreaSum(AreaSum + Area);
  SetPerimeterSum(PerimeterSum + Perimeter);
  SetCorrAreaSum(CorrAreaSum + CorrArea);
  SetCorrPerimeterSum(CorrPerimeterSum + CorrPerimeter);
}

// Overwrites all four sums with the current values and blocks the box for the rest of this
// showing.
void TPowierzchniaD::BitBtn1Click() {
  SetAreaSum(Area);
  SetPerimeterSum(Perimeter);
  SetCorrAreaSum(CorrArea);
  SetCorrPerimeterSum(CorrPerimeter);
  Summed = true;
}

// --- TDlugoscLine ----------------------------------------------------------------

void TDlugoscLine::Paint(TDefRealCanvas& DefCanvas) {
  // The pen is set up in full before the line is drawn, so the result does not depend on what was
  // painted with this canvas before.
  TRealCanvas& canvas = DefCanvas;
  canvas.Pen->SetWidth(1);
  canvas.Pen->SetMode(pmCopy);
  canvas.Pen->SetStyle(psSolid);
  canvas.SetHighlightColor(kMeasureHighlight);
  canvas.Line(P1.X, P1.Y, P2.X, P2.Y);
}

// --- TPolygonsWarstwa ------------------------------------------------------------

TPolygonsWarstwa::TPolygonsWarstwa() = default;

// The polygons go with the node, and their elements hand their objects to FreeGraphObj; objects
// still held by a sublayer survive.
TPolygonsWarstwa::~TPolygonsWarstwa() = default;

// One flag switches all contours at once, which AreaFinish uses to repaint them in their own
// colours.
void TPolygonsWarstwa::Draw(TRealCanvas& Canvas) {
  for (const auto& polygon : Polygons) {
    if (Highlighted)
      polygon->DrawHighlighted(Canvas);
    else
      polygon->Draw(Canvas);
  }
}

// This node holds whole contours, taken through Add; a single object offered to it is an error.
void TPolygonsWarstwa::AddObject(TEGraphObj*) { throw EInternalError("TPolygonsWarstwa.AddObject"); }

// Takes ownership and ignores null. The list may be reallocated, so the caller first waits until
// no redraw thread is walking it.
void TPolygonsWarstwa::Add(std::unique_ptr<TPolygon> Polygon) {
  if (Polygon) Polygons.push_back(std::move(Polygon));
}

// --- The view's measuring --------------------------------------------------------

// The program's cursor settings hold the decimals (a view's local copy of
// the group does not take them).
std::int32_t TTvView::MeasureDecimals() const { return ::KrzyzConf().Decimals; }

// Shows one measured length and returns true when the user cancelled. D is the vector from P to
// the other end: P (100, 200) and D (30, 40) put the correction point at (115, 220). Length is
// passed separately because along an arc it is longer than D.
bool TTvView::ShowMeasureResult(const TRealPoint& P, const TRealPoint& D, double Length) {
  // Created on the first step and kept until the tool finishes, which is what preserves the sums
  // and the ticked box.
  if (!measureDialog_) measureDialog_ = MakeForm<TPomiarD>();
  TPomiarD& dialog = *measureDialog_;
  dialog.Decimals = MeasureDecimals();
  dialog.SetDistance(Length);
  const TRealPoint middle{P.X + D.X / 2.0, P.Y + D.Y / 2.0};
  dialog.SetCorrDistance(CorrectLengthAt(DistanceParam, middle, Length));
  dialog.SetDeltaX(std::fabs(D.X));
  dialog.SetDeltaY(std::fabs(D.Y));
  return dialog.ShowModal() == mrCancel;
}

void TTvView::CmdMeasureLength() {
  auto tool = std::make_unique<TLengthKrzyz>(status_, [this](TKrzyz* Sender) { return LengthStep(Sender); });
  // The callbacks are attached before the view takes the tool over.
  tool->OnFinish = [this](TKrzyz* Sender, std::int32_t) { LengthFinish(Sender); };
  tool->SetHint(kLengthHint);
  SetKrzyz(std::move(tool));
}

// Handles one pick: finds the element under the cursor, repaints it highlighted and shows its
// length. False keeps the tool active, also when nothing was hit; true ends the command.
bool TTvView::LengthStep(TKrzyz* Tool) {
  auto* tool = dynamic_cast<TLengthKrzyz*>(Tool);
  if (tool == nullptr) return false;
  TRealPoint at;
  tool->GetPoint(at);
  // The view's search object is shared, so it is reset first and then given its kind and mask.
  TSearch& s = Search();
  s.Reset();
  s.SearchKind = TSearch::kSubset;
  s.TypeMask = kLengthTypeMask;
  THitScope found;
  s.Run(at, tool->GetCelownikSize(), found.Hit);
  if (found.Hit.Sublayer == nullptr || found.Hit.Object == nullptr) return false;
  TEGraphObj& element = *found.Hit.Object;
  const TGrObjItem item{&element, found.Hit.Sublayer};
  // Only an element its sublayer holds outlives the hit: it is the one
  // redrawn when the tool ends.
  const bool held = found.Hit.Sublayer->IndexOfObject(&element) >= 0;
  // An element picked twice is listed once, so it is repainted once at the end.
  if (held && std::none_of(tool->Picked.begin(), tool->Picked.end(),
                           [&](const TGrObjItem& P) { return P.Object == &element; }))
    tool->Picked.push_back(item);
  // The colour word is written only while no redraw thread draws it.
  WaitForRedraw(false);
  {
    // The inner block limits the highlight to this redraw, so the element does not keep the colour
    // word while the modal dialog is open.
    const THighlightScope highlight(element, kMeasureHighlightWord);
    RedrawPodwarstwa(item);
  }
  const TRealPoint start = element.GetStartPoint();
  const TRealPoint end = element.GetEndPoint();
  if (!ShowMeasureResult(start, TRealPoint{end.X - start.X, end.Y - start.Y}, element.GetLength())) return false;
  // Cancelled: the command ends here, and the view frees the tool without
  // finishing it again.
  Tool->Finish();
  return true;
}

void TTvView::LengthFinish(TKrzyz* Tool) {
  auto* tool = dynamic_cast<TLengthKrzyz*>(Tool);
  if (tool == nullptr) return;
  // A view being destroyed is not drawn on, but the list and the dialog are still released.
  if (!Destroying()) {
    for (const TGrObjItem& item : tool->Picked) {
      auto* sublayer = dynamic_cast<TPodwarstwa*>(item.Sublayer);
      // An element deleted meanwhile is not drawn again.
      if (sublayer != nullptr && sublayer->IndexOfObject(item.Object) >= 0) RedrawPodwarstwa(item);
    }
  }
  tool->Picked.clear();
  // Frees the sums too: the next length or distance command starts with a new dialog.
  measureDialog_.reset();
}

void TTvView::CmdMeasureDistance() {
  auto tool = std::make_unique<TDistanceKrzyz>(status_, [this](TKrzyz* Sender) { return DistanceStep(Sender); });
  tool->OnFinish = [this](TKrzyz* Sender, std::int32_t) { DistanceFinish(Sender); };
  SetKrzyz(std::move(tool));
}

// Measures the straight line between the tool's two points and leaves it painted while the tool is
// active.
bool TTvView::DistanceStep(TKrzyz* Tool) {
  auto* tool = dynamic_cast<TDistanceKrzyz*>(Tool);
  if (tool == nullptr) return false;
  TRealPoint first;
  TRealPoint second;
  tool->GetFirstSegment(first, second);
  auto line = std::make_unique<TDlugoscLine>(first, second);
  // PaintItems owns the line; the tool keeps a plain pointer, taken before the move, by which
  // DistanceFinish recognises its own lines.
  tool->Lines.push_back(line.get());
  PaintItems.push_back(std::move(line));
  Invalidate();
  // Plain Pythagoras: a difference of (3, 4) gives 5.
  const TRealPoint d{second.X - first.X, second.Y - first.Y};
  if (!ShowMeasureResult(first, d, std::sqrt(d.X * d.X + d.Y * d.Y))) return false;
  Tool->Finish();
  return true;
}

void TTvView::DistanceFinish(TKrzyz* Tool) {
  auto* tool = dynamic_cast<TDistanceKrzyz*>(Tool);
  if (tool == nullptr) return;
  // The tool's pointers are taken away before the lines are freed, so none is left dangling in it.
  // Paint items from elsewhere stay.
  const std::vector<TDlugoscLine*> lines = std::move(tool->Lines);
  tool->Lines.clear();
  std::erase_if(PaintItems, [&lines](const std::unique_ptr<TPaintItem>& Item) {
    return std::find(lines.begin(), lines.end(), Item.get()) != lines.end();
  });
  if (!Destroying()) Invalidate();
  measureDialog_.reset();
}

void TTvView::CmdPickClosedArea(std::uint8_t Mode) {
  std::unique_ptr<TAreaKrzyz> tool = CreateAreaPickTool(Mode);
  tool->SetHint(kAreaHint);
  SetKrzyz(std::move(tool));
}

// Besides making the tool, this already hangs an empty contour node in the top group; AreaFinish
// has to run for the node to leave it.
std::unique_ptr<TAreaKrzyz> TTvView::CreateAreaPickTool(std::uint8_t Mode) {
  auto tool = std::make_unique<TAreaKrzyz>(status_, [this](TKrzyz* Sender) { return AreaStep(Sender); });
  tool->OnFinish = [this](TKrzyz* Sender, std::int32_t) { AreaFinish(Sender); };
  tool->Mode = Mode;
  auto layer = std::make_unique<TPolygonsWarstwa>();
  layer->Highlighted = true;
  // The group will own the node, so the tool's pointer is taken before the move.
  tool->Layer = layer.get();
  // No redraw thread may walk the group while it changes.
  WaitForRedraw(false);
  TopGroup()->AddChild(std::move(layer));
  return tool;
}

// Finds the area at the picked point, adds its contour to the highlighted node and shows the
// measures. A chain that did not close is still drawn and shown, with area 0 and the perimeter of
// the elements it has.
bool TTvView::AreaStep(TKrzyz* Tool) {
  auto* tool = dynamic_cast<TAreaKrzyz*>(Tool);
  if (tool == nullptr) return false;
  TRealPoint at;
  tool->GetPoint(at);
  // Bit 1 of Mode selects boundary connections instead of lines; bit 2 applies the view's area
  // scope instead of staying in the sublayer. Mode 3 does both.
  const std::uint32_t mask = (tool->Mode & 1) != 0 ? kBoundaryMask : kLineMask;
  std::unique_ptr<TPolygon> polygon = FindClosedArea(at, mask, (tool->Mode & 2) != 0, kAreaMessage);
  if (!polygon) return false;
  // The reference stays valid after the move below, because the node then owns the same polygon;
  // without a node the local pointer keeps it.
  TPolygon& measured = *polygon;
  if (tool->Layer != nullptr) {
    // The node is drawn by the redraw threads: it changes only between them.
    WaitForRedraw(false);
    tool->Layer->Add(std::move(polygon));
    QueueRedraw(tool->Layer);
  }

  if (!areaDialog_) areaDialog_ = MakeForm<TPowierzchniaD>();
  TPowierzchniaD& dialog = *areaDialog_;
  dialog.Decimals = MeasureDecimals();
  // The sign only tells the direction of travel, so it is dropped.
  const double area = std::fabs(measured.Area());
  dialog.SetArea(area);
  if (area == 0.0) StartBeep(kZeroAreaBeepFrequency, kZeroAreaBeepDuration);
  // The area takes one correction, at the mean of the element ends; the perimeter below is
  // corrected element by element.
  dialog.SetCorrArea(CorrectAreaAt(DistanceParam, measured.VertexMean(), area));
  dialog.SetPerimeter(measured.Perimeter());
  const IScaleCorrection* corr = DistanceParam;
  dialog.SetCorrPerimeter(measured.SumOverElements([corr](const TRealPoint& Start, const TRealPoint& End, double L) {
    return corr != nullptr ? CorrectDistanceMid(*corr, Start, End, L) : L;
  }));
  if (dialog.ShowModal() != mrCancel) return false;
  // Finishing runs AreaFinish, which frees the dialog, so the dialog reference must not be used
  // after this.
  Tool->Finish();
  return true;
}

void TTvView::AreaFinish(TKrzyz* Tool) {
  auto* tool = dynamic_cast<TAreaKrzyz*>(Tool);
  if (tool == nullptr) return;
  // Clearing the pointer makes a second call skip the node.
  TPolygonsWarstwa* layer = std::exchange(tool->Layer, nullptr);
  if (layer != nullptr) {
    WaitForRedraw(false);
    // The contours drawn once more in their own colours over the highlight;
    // the node leaves the group only once that drawing has ended.
    layer->Highlighted = false;
    QueueRedraw(layer);
    WaitForRedraw(false);
    // Ownership passes from the group to the tool, so the node and its contours live on until the
    // tool lets go of them.
    tool->OwnedLayer = TopGroup()->RemoveChild(layer);
  }
  areaDialog_.reset();
}

// Does nothing without a polygon marker or while the marker holds no polygon.
void TTvView::CmdAreaResult() {
  TViewPolygonMarker* marker = PolygonMarker();
  if (marker == nullptr) return;
  if (const TRealPolygon* polygon = marker->GetPolygon()) ShowAreaResult(*polygon);
}

void TTvView::ShowAreaResult(const TRealPolygon& Polygon) {
  // This dialog is separate from the picking tool's, so their sums do not mix. It is kept between
  // calls until the user cancels it, which discards its sums.
  if (!areaResultDialog_) areaResultDialog_ = MakeForm<TPowierzchniaD>();
  TPowierzchniaD& dialog = *areaResultDialog_;
  dialog.Decimals = MeasureDecimals();
  const double area = std::fabs(Polygon.Area());
  dialog.SetArea(area);
  if (area == 0.0) StartBeep(kZeroAreaBeepFrequency, kZeroAreaBeepDuration);
  // The area correction is taken at the Left, Top corner of the bounds, not at a mean of the
  // vertices as for a picked area.
  const TRealPoint corner{Polygon.Bounds.Left, Polygon.Bounds.Top};
  dialog.SetCorrArea(CorrectAreaAt(DistanceParam, corner, area));
  dialog.SetPerimeter(Polygon.Perimeter());
  const IScaleCorrection* corr = DistanceParam;
  dialog.SetCorrPerimeter(Polygon.WalkOutline([corr](const TRealPoint& A, const TRealPoint& B, double L) {
    return corr != nullptr ? CorrectDistanceMid(*corr, A, B, L) : L;
  }));
  if (dialog.ShowModal() == mrCancel) areaResultDialog_.reset();
}
