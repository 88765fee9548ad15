#include "view/sheets/grid.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "drawing/drawparams.h"
#include "drawing/realcanvas.h"
#include "drawing/windowdim.h"
#include "foundation/errors.h"
#include "foundation/text/numtext.h"
#include "layers/tree/sublayer.h"
#include "layers/tree/treehost.h"
#include "objects/grobj.h"
#include "objects/kinds/point.h"
#include "objects/kinds/styledlines.h"
#include "objects/kinds/texts.h"
#include "objects/layerobjects.h"
#include "objects/libraries/linestylelib.h"
#include "objects/libraries/styledcanvas.h"
#include "platform/gui/controls/controls_grids.h"
#include "platform/paint/gdi.h"
#include "view/core/tvview.h"

// The helpers live in a namespace of their own: the folder is built in
// unity batches, where another file's anonymous helpers share the scope.
namespace sheetgrid {
namespace {

// The distance a search starts from.
constexpr double kNoHit = 1.7e308;
// Set in the type mask of a hit.
constexpr std::uint32_t kHitBit = 0x40000000;
// A lattice period must span at least this many pixels on its axis to be
// walked (the height of the division lines has its own, larger threshold).
constexpr double kMinPeriodPixels = 1;
// No walk along one axis takes more steps than this, whatever the numbers.
constexpr std::int64_t kMaxAxisSteps = std::int64_t{1} << 20;
// The style parameters texts are drawn with by default: the size factors
// of the scales 1:500, 1:1000, 1:2000 and 1:5000.
constexpr TScaleAnchors kDefaultStyleParams{0.5f, 1.0f, 2.0f, 5.0f};
// Pen widths in pixels.
constexpr std::int32_t kThinPen = 1;
constexpr std::int32_t kThickPen = 3;
// The designations' text height when the setting is no usable number, and
// half the height used for the inset when it is 0.
constexpr double kDefaultNameHeight = 10;
constexpr double kZeroHeightInset = 5.0;
constexpr std::int32_t kDefaultJustification = 7;
// Pen style of solid lines.
constexpr std::uint8_t kSolidPen = 0;

// Frees an object of a search unless something took it meanwhile.
struct TFreeGraphObj {
  void operator()(TEGraphObj* Obj) const { FreeGraphObj(Obj); }
};
using TObjPtr = std::unique_ptr<TEGraphObj, TFreeGraphObj>;

bool UsablePeriod(double P) { return std::isfinite(P) && P > 0; }

// The distance in device pixels between the world points (X, Y) and
// (X + DX, Y + DY); -1 when the conversion gives no finite result.
double PixelSpan(const TWindowDim& Dims, double X, double Y, double DX, double DY) {
  const TRealPoint a = Dims.WorldToDeviceReal(TRealPoint{X, Y});
  const TRealPoint b = Dims.WorldToDeviceReal(TRealPoint{X + DX, Y + DY});
  const double d = std::hypot(b.X - a.X, b.Y - a.Y);
  return std::isfinite(d) ? d : -1;
}

// Whether the sheet height of Grid can be stepped by on Dims: positive and
// finite from a finite origin, and spanning at least Pixels.
bool HeightUsable(const TSheetGrid& Grid, const TWindowDim& Dims, double Pixels) {
  if (!UsablePeriod(Grid.Height) || !std::isfinite(Grid.X0) || !std::isfinite(Grid.Y0)) return false;
  return PixelSpan(Dims, Grid.X0, Grid.Y0, Grid.Height, 0) >= Pixels;
}

// The same for the sheet width, which has to span one pixel.
bool WidthUsable(const TSheetGrid& Grid, const TWindowDim& Dims) {
  if (!UsablePeriod(Grid.Width) || !std::isfinite(Grid.X0) || !std::isfinite(Grid.Y0)) return false;
  return PixelSpan(Dims, Grid.X0, Grid.Y0, 0, Grid.Width) >= kMinPeriodPixels;
}

// Both: a lattice of sheets that can be walked whole.
bool SheetsUsable(const TSheetGrid& Grid, const TWindowDim& Dims, double HeightPixels) {
  return HeightUsable(Grid, Dims, HeightPixels) && WidthUsable(Grid, Dims);
}

// Whether crosses of Spacing can be walked over the primary sheets Grid:
// the sheets large enough, the spacing a period of at least one pixel both
// ways, the arm a number.
bool CrossesUsable(const TSheetGrid& Grid, double Spacing, double Arm, const TWindowDim& Dims) {
  if (!HeightUsable(Grid, Dims, kGridMinCrossPixels) || !UsablePeriod(Spacing) || !std::isfinite(Arm)) return false;
  return PixelSpan(Dims, Grid.X0, Grid.Y0, Spacing, 0) >= kMinPeriodPixels &&
         PixelSpan(Dims, Grid.X0, Grid.Y0, 0, Spacing) >= kMinPeriodPixels;
}

// The first grid line at or after W1 of a lattice with Origin and Period:
// the remainder takes the sign of the dividend, so an origin below W1 puts
// the first line one period further.
double FirstLine(double Origin, double W1, double Period) {
  const double d = Origin - W1;
  double first = W1 + std::fmod(d, Period);
  if (d < 0) first += Period;
  return first;
}

// Visit(Start + i * Period) for i = 0, 1, ... while the value is below
// Limit, until Visit answers true; true when it did.
template <class F>
bool ForEachStep(double Start, double Period, double Limit, F&& Visit) {
  for (std::int64_t i = 0; i < kMaxAxisSteps; ++i) {
    const double v = Start + static_cast<double>(i) * Period;
    if (!(v < Limit)) break;
    if (Visit(v)) return true;
  }
  return false;
}

// --- The walks of the kinds, shared by drawing and searching ---------------------

// The lines of one division across the window: constant X spaced by the
// height (which passed the size test), then constant Y spaced by the width
// when it can be stepped by.
template <class F>
void WalkLines(const TSheetGrid& G, const TWindowDim& D, F&& Segment) {
  ForEachStep(FirstLine(G.X0, D.X1, G.Height), G.Height, D.X2, [&](double x) {
    Segment(TRealPoint{x, D.Y1}, TRealPoint{x, D.Y2});
    return false;
  });
  if (!WidthUsable(G, D)) return;
  ForEachStep(FirstLine(G.Y0, D.Y1, G.Width), G.Width, D.Y2, [&](double y) {
    Segment(TRealPoint{D.X1, y}, TRealPoint{D.X2, y});
    return false;
  });
}

// The lattice nodes of one division from one period before the first
// lines, each with its segment along Y and then along X; Segment answers
// true to end the walk.
template <class F>
void WalkNodes(const TSheetGrid& G, const TWindowDim& D, F&& Segment) {
  const double y0 = FirstLine(G.Y0, D.Y1, G.Width) - G.Width;
  ForEachStep(FirstLine(G.X0, D.X1, G.Height) - G.Height, G.Height, D.X2, [&](double x) {
    return ForEachStep(y0, G.Width, D.Y2, [&](double y) {
      return Segment(TRealPoint{x, y}, TRealPoint{x, y + G.Width}) ||
             Segment(TRealPoint{x, y}, TRealPoint{x + G.Height, y});
    });
  });
}

// The cross centres: a square lattice of period Spacing aligned with the
// primary sheets' origin, from one period before the window to one beyond.
template <class F>
void WalkCrosses(const TSheetGrid& G, double Spacing, const TWindowDim& D, F&& Centre) {
  const double y0 = FirstLine(G.Y0, D.Y1, Spacing) - Spacing;
  ForEachStep(FirstLine(G.X0, D.X1, Spacing) - Spacing, Spacing, D.X2 + Spacing, [&](double x) {
    return ForEachStep(y0, Spacing, D.Y2 + Spacing, [&](double y) { return Centre(TRealPoint{x, y}); });
  });
}

// The label point of a sheet whose north-east corner is Corner: inset by
// Half (half a text height) from the corner, edge middle or centre the
// justification names (keypad layout, north up).
TRealPoint LabelPoint(const TRealPoint& Corner, const TSheetGrid& G, std::int32_t J, double Half) {
  double dx = Half;
  if (J >= 4 && J <= 6) dx = G.Height / 2;
  else if (J >= 1 && J <= 3) dx = G.Height - Half;
  double dy = Half;
  if (J == 1 || J == 4 || J == 7) dy = G.Width - Half;
  else if (J == 2 || J == 5 || J == 8) dy = G.Width / 2;
  return TRealPoint{Corner.X - dx, Corner.Y - dy};
}

// Every sheet meeting the window, visited once by its north-east corner:
// Named(label point, name) for each sheet the sections name; true ends the
// walk. TestAbort runs before each sheet.
template <class A, class F>
void WalkNames(const TSheetGrid& G, double Scale, const TSections& Sections, std::int32_t J, double Half,
               const TWindowDim& D, A&& TestAbort, F&& Named) {
  const double y0 = FirstLine(G.Y0, D.Y1, G.Width);
  std::string name;
  ForEachStep(FirstLine(G.X0, D.X1, G.Height), G.Height, D.X2 + G.Height, [&](double x) {
    return ForEachStep(y0, G.Width, D.Y2 + G.Width, [&](double y) {
      TestAbort();
      const TRealPoint at = LabelPoint(TRealPoint{x, y}, G, J, Half);
      if (!Sections.GetSectionName(at.X, at.Y, Scale, name) || name.empty()) return false;
      return Named(at, name);
    });
  });
}

// --- Settings read at every drawing ------------------------------------------------

double NameHeight(const TGridSettings& S) {
  return std::isfinite(S.NameHeight) && S.NameHeight >= 0 ? S.NameHeight : kDefaultNameHeight;
}

std::int32_t NameJustification(const TGridSettings& S) {
  return S.NameJustification >= 1 && S.NameJustification <= 9 ? S.NameJustification : kDefaultJustification;
}

// Half the text height in world units before the scale factor.
double HalfHeight(double Height) { return Height == 0 ? kZeroHeightInset : Height * 0.5; }

// The printer colour and width of a kind.
struct TPrintLook {
  std::uint32_t Color;
  float Width;
};

TPrintLook PrintLook(const TGridSettings& S, TGridKind Kind) {
  switch (Kind) {
    case TGridKind::Primary: return {S.PrintPrimaryColor, S.PrintPrimaryWidth};
    case TGridKind::Secondary: return {S.PrintSecondaryColor, S.PrintSecondaryWidth};
    case TGridKind::Crosses: return {S.PrintCrossColor, S.PrintCrossWidth};
    case TGridKind::Names: break;
  }
  return {S.PrintNameColor, S.PrintNameWidth};
}

void PreparePrinting(TRealCanvas& Canvas, const TPrintLook& Print) {
  Canvas.SetPrintColor(Print.Color);
  Canvas.SetPrintPenWidths({Print.Width, Print.Width, Print.Width});
  if (Canvas.IsPrinting()) Canvas.Pen->SetWidthByIndex(0);
}

// The pen and print hooks of a line or cross element.
void PrepareLines(TRealCanvas& Canvas, std::uint32_t Color, bool Thick, const TPrintLook& Print) {
  Canvas.Pen->SetMode(platform::pmCopy);
  Canvas.Pen->SetStyle(kSolidPen);
  Canvas.Pen->SetWidth(Thick ? kThickPen : kThinPen);
  Canvas.Pen->SetColor(Color);
  Canvas.LineStyleFactor = 1.0;
  PreparePrinting(Canvas, Print);
}

void DrawSegment(TRealCanvas& Canvas, const TRealPoint& A, const TRealPoint& B, const TLine* Style) {
  if (Style != nullptr) Canvas.StyledLine(A.X, A.Y, B.X, B.Y, Style);
  else Canvas.Line(A.X, A.Y, B.X, B.Y);
}

// The distance of P from the line through A and B (A != B).
double DistanceToLine(const TRealPoint& P, const TRealPoint& A, const TRealPoint& B) {
  const double dx = B.X - A.X;
  const double dy = B.Y - A.Y;
  return std::fabs((P.X - A.X) * dy - (P.Y - A.Y) * dx) / std::hypot(dx, dy);
}

double Distance(const TRealPoint& P, const TRealPoint& Q) { return std::hypot(P.X - Q.X, P.Y - Q.Y); }

// A list index given as a real: out of the integer range it is no index.
std::int32_t IndexOf(double Value) {
  if (!std::isfinite(Value) || Value < std::numeric_limits<std::int32_t>::min() ||
      Value > std::numeric_limits<std::int32_t>::max())
    return -1;
  return static_cast<std::int32_t>(Value);
}

}  // namespace
}  // namespace sheetgrid

// --- TGGrid ------------------------------------------------------------------------

TGGrid::TGGrid(TTvView& View, const TGridSettings& Settings)
    : TGrupaWarstw(kName), view_(View), settings_(Settings) {
  primary_ = TLook{Settings.ShowPrimary, Settings.PrimaryColor, Settings.PrimaryLineStyle, Settings.PrimaryThick};
  secondary_ =
      TLook{Settings.ShowSecondary, Settings.SecondaryColor, Settings.SecondaryLineStyle, Settings.SecondaryThick};
  crosses_ = TLook{Settings.ShowCrosses, Settings.CrossColor, Settings.CrossLineStyle, Settings.CrossThick};
  names_ = TLook{Settings.ShowNames, Settings.NameColor, nullptr, false};
  namesItalic_ = Settings.NamesItalic;
  ApplyScale(true, Settings.PrimaryScale);
  ApplyScale(false, Settings.SecondaryScale);
  SetFlag(kNodeLoaded | kNodeVisible | kNodeShown);
  AddChild(std::make_unique<TGGridElem>(TGridKind::Primary, "Podział podstawowy"));
  AddChild(std::make_unique<TGGridElem>(TGridKind::Secondary, "Podział dodatkowy"));
  AddChild(std::make_unique<TGGridElem>(TGridKind::Crosses, "Krzyże"));
  AddChild(std::make_unique<TGGridElem>(TGridKind::Names, "Godła"));
}

TGGrid::~TGGrid() = default;

const TSections* TGGrid::Sections() const { return view_.SheetSections(); }

TGGrid::TLook& TGGrid::Look(TGridKind Kind) {
  switch (Kind) {
    case TGridKind::Primary: return primary_;
    case TGridKind::Secondary: return secondary_;
    case TGridKind::Crosses: return crosses_;
    case TGridKind::Names: break;
  }
  return names_;
}

const TGGrid::TLook& TGGrid::Look(TGridKind Kind) const { return const_cast<TGGrid*>(this)->Look(Kind); }

void TGGrid::BeginChange() {
  // A grid outside a tree is drawn by nobody.
  if (changeDepth_++ == 0) redrawStopped_ = Owner != nullptr && view_.WaitForRedraw(true);
}

void TGGrid::EndChange() {
  if (--changeDepth_ > 0 || !redrawStopped_) return;
  redrawStopped_ = false;
  // The picture the stopped redraw left unfinished is drawn again.
  view_.StartRedraw();
}

void TGGrid::Change(const std::function<void()>& Apply) {
  BeginChange();
  try {
    Apply();
  } catch (...) {
    EndChange();
    throw;
  }
  EndChange();
}

void TGGrid::ApplyScale(bool Primary, double Scale) {
  if (Scale == 0) Scale = Primary ? settings_.PrimaryScale : settings_.SecondaryScale;
  const TSections* sections = Sections();
  const double normal = sections != nullptr ? sections->NormalizeScale(Scale) : 0;
  (Primary ? primaryScale_ : secondaryScale_) = normal;
  // A failed answer leaves the record as it was.
  if (sections != nullptr) sections->GetSheetGrid(normal, Primary ? primarySheets_ : secondarySheets_);
  if (Primary) crossesAvailable_ = sections != nullptr && sections->GetCrossSizes(normal, crossSpacing_, crossArm_);
}

void TGGrid::SetScale(bool Primary, double Scale) {
  Change([&] { ApplyScale(Primary, Scale); });
}

void TGGrid::ReapplyScales() {
  Change([&] {
    ApplyScale(true, primaryScale_);
    ApplyScale(false, secondaryScale_);
  });
}

bool TGGrid::IsVisible() const { return primary_.Show || secondary_.Show || crosses_.Show || names_.Show; }

void TGGrid::SetVisible(bool B) {
  Change([&] { TGrupaWarstw::SetVisible(B); });
}

std::uint32_t TGGrid::GetColor() const { return children_.empty() ? 0 : children_.front()->GetColor(); }

void TGGrid::Draw(TRealCanvas& Canvas) {
  // A walk over the group may be changing it.
  if (HasFlag(kNodeWalking)) return;
  if (Canvas.GetAbort()) throw EAbortDraw();
  std::shared_lock lock(childrenLock_);
  for (auto& c : children_) {
    auto* element = dynamic_cast<TGGridElem*>(c.get());
    if (element != nullptr && element->IsVisible()) element->DrawKind(Canvas);
  }
}

std::string TGGrid::GetSortName() const { return std::string(1, '\xFF'); }

TGGridElem& TGGrid::Element(TGridKind Kind) const {
  for (auto& c : children_) {
    auto* element = dynamic_cast<TGGridElem*>(c.get());
    if (element != nullptr && element->Kind() == Kind) return *element;
  }
  throw EInternalError("TGGrid.Element: brak elementu siatki");
}

// --- TGGridElem ----------------------------------------------------------------------

// Stands for its element in search hits: no objects, no file, no owner,
// read-only. Whatever would change it is refused.
class TGGridElem::THitSublayer final : public TPodwarstwa {
 public:
  explicit THitSublayer(TGGridElem& AElement) : TPodwarstwa(nullptr, nullptr, 0, nullptr), Element(AElement) {
    SetFlag(kNodeLoaded | kNodeVisible | kNodeShown | kNodeReadOnly);
  }

  TGGridElem& Element;

  std::uint32_t GetTypeMask() override { return Element.GetTypeMask(); }
  void AddObject(TEGraphObj*) override {
    throw EInternalError("TGGridElem: siatka sekcyjna nie przyjmuje obiektów");
  }
  void ReplaceAtIndex(int, TEGraphObj*) override {
    throw EInternalError("TGGridElem: siatka sekcyjna nie przyjmuje obiektów");
  }
  std::unique_ptr<TEGraphObj> CreateObjectFromRecord(const ObjectSaveRecord&) override {
    throw EInternalError("TGGridElem: siatka sekcyjna nie czyta obiektów");
  }
  std::unique_ptr<TEGraphObj> CreateNewObject(const TEGraphObj&) override {
    throw EInternalError("TGGridElem: siatka sekcyjna nie tworzy obiektów");
  }
  void ConfigureNewObjectTool(TNewObjectToolI&) override {
    throw EInternalError("TGGridElem: siatka sekcyjna nie tworzy obiektów");
  }
};

TGGridElem::TGGridElem(TGridKind Kind, std::string AName)
    : kind_(Kind), hitSublayer_(std::make_unique<THitSublayer>(*this)) {
  Name = std::move(AName);
}

TGGridElem::~TGGridElem() = default;

TPodwarstwa* TGGridElem::HitSublayer() const { return hitSublayer_.get(); }

TGGridElem* TGGridElem::OfHitSublayer(const TPodwarstwa* Sublayer) {
  const auto* hit = dynamic_cast<const THitSublayer*>(Sublayer);
  return hit != nullptr ? &hit->Element : nullptr;
}

TGGrid* TGGridElem::Grid() const { return dynamic_cast<TGGrid*>(Owner); }

bool TGGridElem::IsVisible() const {
  const TGGrid* g = Grid();
  return g != nullptr && g->Look(kind_).Show;
}

void TGGridElem::SetVisible(bool B) {
  TGGrid* g = Grid();
  if (g == nullptr || g->Look(kind_).Show == B) return;
  g->Change([&] {
    g->Look(kind_).Show = B;
    Owner->ChildStateChanged(B, true);
  });
}

std::uint32_t TGGridElem::GetColor() const {
  const TGGrid* g = Grid();
  return g != nullptr ? g->Look(kind_).Color : 0;
}

void TGGridElem::Draw(TRealCanvas& Canvas) {
  if (IsVisible()) DrawKind(Canvas);
}

void TGGridElem::DrawKind(TRealCanvas& Canvas) {
  using namespace sheetgrid;
  const TGGrid* g = Grid();
  const TWindowDim* dims = Canvas.Dims();
  if (g == nullptr || dims == nullptr) return;
  const TGridSettings& s = g->Settings();
  const TGGrid::TLook& look = g->Look(kind_);
  switch (kind_) {
    case TGridKind::Primary:
    case TGridKind::Secondary: {
      const bool primary = kind_ == TGridKind::Primary;
      const TSheetGrid& sheets = primary ? g->PrimarySheets() : g->SecondarySheets();
      if ((primary ? g->PrimaryScale() : g->SecondaryScale()) == 0) return;
      if (!HeightUsable(sheets, *dims, kGridMinLinePixels)) return;
      PrepareLines(Canvas, look.Color, look.Thick, PrintLook(s, kind_));
      WalkLines(sheets, *dims,
                [&](const TRealPoint& A, const TRealPoint& B) { DrawSegment(Canvas, A, B, look.Style); });
      return;
    }
    case TGridKind::Crosses: {
      const TSheetGrid& sheets = g->PrimarySheets();
      const double spacing = g->CrossSpacing();
      const double arm = g->CrossArm();
      if (g->PrimaryScale() == 0 || !g->CrossesAvailable() || !CrossesUsable(sheets, spacing, arm, *dims)) return;
      PrepareLines(Canvas, look.Color, look.Thick, PrintLook(s, kind_));
      WalkCrosses(sheets, spacing, *dims, [&](const TRealPoint& C) {
        // A fine lattice gives millions of crosses: a stopped redraw ends here.
        Canvas.TestAbort();
        DrawSegment(Canvas, TRealPoint{C.X, C.Y - arm}, TRealPoint{C.X, C.Y + arm}, look.Style);
        DrawSegment(Canvas, TRealPoint{C.X - arm, C.Y}, TRealPoint{C.X + arm, C.Y}, look.Style);
        return false;
      });
      return;
    }
    case TGridKind::Names: {
      const TSheetGrid& sheets = g->PrimarySheets();
      const TSections* sections = g->Sections();
      if (g->PrimaryScale() == 0 || sections == nullptr || !SheetsUsable(sheets, *dims, kGridMinLinePixels)) return;
      const double height = NameHeight(s);
      const std::int32_t j = NameJustification(s);
      Canvas.SetDrawOption(doClearAll, false);
      Canvas.SetSize(height);
      Canvas.SetUnderline(false);
      Canvas.SetItalic(g->namesItalic_);
      // Drawn in copy mode, so that the names take their colour.
      Canvas.Pen->SetMode(platform::pmCopy);
      Canvas.Pen->SetStyle(kSolidPen);
      Canvas.Pen->SetWidth(kThinPen);
      Canvas.Pen->SetColor(look.Color);
      Canvas.SetJustification(static_cast<std::uint8_t>(j));
      Canvas.SetScaleAnchors(kDefaultStyleParams);
      Canvas.SetTextPen(false);
      PreparePrinting(Canvas, PrintLook(s, kind_));
      const double half = HalfHeight(height) * Canvas.GetScaleFactor();
      WalkNames(
          sheets, g->PrimaryScale(), *sections, j, half, *dims, [&] { Canvas.TestAbort(); },
          [&](const TRealPoint& At, const std::string& Name) {
            Canvas.VectorTextOutSimple(Name, At, 0.0f);
            return false;
          });
      return;
    }
  }
}

platform::TTreeNode* TGGridElem::AddTreeNode(platform::TTreeView& Items, platform::TTreeNode* Parent) {
  // The item's data is the node as a TWarstwaOgolna.
  TWarstwaOgolna* self = this;
  platform::TTreeNode* item = Items.AddChild(Parent, Name, self);
  item->SetImageIndex(GetImageIndex());
  item->SetSelectedIndex(GetImageIndex());
  NodeState.AttachTreeNode(item);
  return item;
}

void TGGridElem::ShowInfo(TLayerInfo& Panel) {
  using namespace sheetgrid;
  const TGGrid* g = Grid();
  if (g == nullptr) return;
  const TGGrid::TLook& look = g->Look(kind_);
  if (const TSections* sections = g->Sections()) sections->ListScales(Panel.Scales);
  else Panel.Scales.clear();
  const double scale = kind_ == TGridKind::Secondary ? g->SecondaryScale() : g->PrimaryScale();
  Panel.Scale = RealToStr(scale, 0);
  if (kind_ == TGridKind::Names) {
    Panel.Page = TLayerInfo::TPage::GridNames;
    Panel.FontColour = look.Color;
    Panel.Italic = g->namesItalic_;
    return;
  }
  Panel.Page = TLayerInfo::TPage::GridLines;
  Panel.SampleColour = look.Color;
  Panel.SampleStyle = look.Style;
  Panel.StyleName = look.Style != nullptr ? look.Style->Name : std::string();
  Panel.SampleWidth = look.Thick ? kThickPen : kThinPen;
  Panel.WidthMode = look.Thick ? 2 : 1;
}

int TGGridElem::GetImageIndex() const {
  if (kind_ == TGridKind::Names) return IsVisible() ? kImageGridNamesVisible : kImageGridNamesHidden;
  return IsVisible() ? kImageGridLineVisible : kImageGridLineHidden;
}

std::uint32_t TGGridElem::GetTypeMask() {
  switch (kind_) {
    case TGridKind::Crosses: return kMaskGridCrosses;
    case TGridKind::Names: return kMaskGridNames;
    case TGridKind::Primary:
    case TGridKind::Secondary: break;
  }
  return kMaskGridLines;
}

void TGGridElem::RunSearch(TDoSearch& S, TSearchHit& Hit, bool Nearest) {
  using namespace sheetgrid;
  Hit.Sublayer = nullptr;
  TGGrid* g = Grid();
  if (g == nullptr || !IsVisible()) return;
  Hit.Object = nullptr;
  Hit.Distance = kNoHit;
  const TWindowDim* dims = g->View().Dims();
  if (dims == nullptr) return;
  const TRealRect rect = S.SearchRect();
  bool found = false;
  // An object the search accepts ends the walk; one it refuses is freed.
  auto offer = [&](TObjPtr Obj, double D) {
    if (!S.Accept(Obj.get())) return false;
    Hit.Object = Obj.release();
    Hit.Distance = D;
    found = true;
    return true;
  };
  const TGGrid::TLook& look = g->Look(kind_);
  switch (kind_) {
    case TGridKind::Primary:
    case TGridKind::Secondary: {
      const bool primary = kind_ == TGridKind::Primary;
      const TSheetGrid& sheets = primary ? g->PrimarySheets() : g->SecondarySheets();
      if ((primary ? g->PrimaryScale() : g->SecondaryScale()) == 0) break;
      if (!SheetsUsable(sheets, *dims, kGridMinLinePixels)) break;
      WalkNodes(sheets, *dims, [&](const TRealPoint& A, const TRealPoint& B) {
        if (Nearest) {
          TRealPoint a = A;
          TRealPoint b = B;
          if (!ClipRealSegment(a, b, rect)) return false;
          return offer(TObjPtr(new TLiniaSpecjalna(A, B, look.Style, 1.0)), DistanceToLine(S.Point, A, B));
        }
        const TRealPoint* at = RealRectContainsPoint(rect, A) ? &A : RealRectContainsPoint(rect, B) ? &B : nullptr;
        if (at == nullptr) return false;
        return offer(TObjPtr(new TPunkt(*at)), Distance(S.Point, *at));
      });
      break;
    }
    case TGridKind::Crosses: {
      const TSheetGrid& sheets = g->PrimarySheets();
      const double spacing = g->CrossSpacing();
      if (g->PrimaryScale() == 0 || !g->CrossesAvailable() || !CrossesUsable(sheets, spacing, g->CrossArm(), *dims))
        break;
      WalkCrosses(sheets, spacing, *dims, [&](const TRealPoint& C) {
        if (!RealRectContainsPoint(rect, C)) return false;
        return offer(TObjPtr(new TPunkt(C)), Distance(S.Point, C));
      });
      break;
    }
    case TGridKind::Names: {
      const TSheetGrid& sheets = g->PrimarySheets();
      const TSections* sections = g->Sections();
      if (g->PrimaryScale() == 0 || sections == nullptr || !SheetsUsable(sheets, *dims, kGridMinLinePixels)) break;
      const TGridSettings& s = g->Settings();
      const double height = NameHeight(s);
      const std::int32_t j = NameJustification(s);
      std::unique_ptr<TDrawParams> own;
      TDrawParamsImp* params = S.DrawParams.get();
      if (params == nullptr) {
        TDefRealCanvas* canvas = g->View().GetCanvas();
        if (canvas == nullptr) break;
        own = canvas->CreateDrawParams();
        params = own.get();
      }
      // As for drawing: the text height, the italic flag and the default
      // style parameters.
      params->SetDrawOption(doClearAll, false);
      params->SetSize(height);
      params->SetUnderline(false);
      params->SetItalic(g->namesItalic_);
      params->SetJustification(static_cast<std::uint8_t>(j));
      if (auto* simple = dynamic_cast<TSimpleDrawParams*>(params)) simple->ScaleAnchors = kDefaultStyleParams;
      else if (auto* canvas = dynamic_cast<TSimpleRealCanvas*>(params)) canvas->SetScaleAnchors(kDefaultStyleParams);
      const double half = HalfHeight(height) * params->GetScaleFactor();
      const auto justification = static_cast<std::uint8_t>(j);
      WalkNames(
          sheets, g->PrimaryScale(), *sections, j, half, *dims, [] {},
          [&](const TRealPoint& At, const std::string& Name) {
            double d = 0;
            if (!TextHitTest(Name, At, justification, false, false, TRealPoint{}, S.Point, S.Tolerance, *params, d))
              return false;
            return offer(TObjPtr(new TWysNapis(At, Name, height, justification, false)), d);
          });
      break;
    }
  }
  if (!found) return;
  hitSublayer_->Name = Name;
  hitSublayer_->Colour = look.Color;
  Hit.Sublayer = hitSublayer_.get();
  Hit.TypeMask = GetTypeMask() | kHitBit;
}

void TGGridElem::Search(TDoSearch& S, TSearchHit& Hit) { RunSearch(S, Hit, true); }

void TGGridElem::SearchPoint(TDoSearch& S, TSearchHit& Hit) { RunSearch(S, Hit, false); }

bool TGGridElem::RestoreOriginal() {
  TGGrid* g = Grid();
  if (g == nullptr) return false;
  const TGridSettings& s = g->Settings();
  g->Change([&] {
    g->ApplyScale(true, s.PrimaryScale);
    g->ApplyScale(false, s.SecondaryScale);
    TGGrid::TLook& look = g->Look(kind_);
    switch (kind_) {
      case TGridKind::Primary:
        look.Color = s.PrimaryColor;
        look.Style = s.PrimaryLineStyle;
        look.Thick = s.PrimaryThick;
        break;
      case TGridKind::Secondary:
        look.Color = s.SecondaryColor;
        look.Style = s.SecondaryLineStyle;
        look.Thick = s.SecondaryThick;
        break;
      case TGridKind::Crosses:
        look.Color = s.CrossColor;
        look.Style = s.CrossLineStyle;
        look.Thick = s.CrossThick;
        break;
      case TGridKind::Names:
        look.Color = s.NameColor;
        g->namesItalic_ = s.NamesItalic;
        break;
    }
  });
  return true;
}

bool TGGridElem::SetItalic(bool B) {
  TGGrid* g = Grid();
  if (g == nullptr || kind_ != TGridKind::Names) return false;
  if (g->namesItalic_ == B) return false;
  g->Change([&] { g->namesItalic_ = B; });
  return true;
}

bool TGGridElem::SetColor(std::uint32_t Colour) {
  TGGrid* g = Grid();
  if (g == nullptr) return false;
  if (g->Look(kind_).Color != Colour) g->Change([&] { g->Look(kind_).Color = Colour; });
  return true;
}

bool TGGridElem::SetLineType(const TLine* Style) {
  TGGrid* g = Grid();
  if (g == nullptr || kind_ == TGridKind::Names || g->Look(kind_).Style == Style) return false;
  g->Change([&] { g->Look(kind_).Style = Style; });
  return true;
}

bool TGGridElem::SetLotsThick(double Value) {
  TGGrid* g = Grid();
  const bool thick = Value != 0;
  if (g == nullptr || kind_ == TGridKind::Names || g->Look(kind_).Thick == thick) return false;
  g->Change([&] { g->Look(kind_).Thick = thick; });
  return true;
}

bool TGGridElem::SetGridScale(double Index) {
  using namespace sheetgrid;
  TGGrid* g = Grid();
  if (g == nullptr) return false;
  const TSections* sections = g->Sections();
  const double scale = sections != nullptr ? sections->GetScaleAt(IndexOf(Index)) : 0;
  g->SetScale(kind_ != TGridKind::Secondary, scale);
  return true;
}

void TGGridElem::AddObject(TEGraphObj*) {
  throw EInternalError("TGGridElem.AddObject: siatka sekcyjna nie przechowuje obiektów");
}
