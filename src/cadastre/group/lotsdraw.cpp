#include "cadastre/group/lotsdraw.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "cadastre/group/lotsdb.h"
#include "cadastre/group/lotsview.h"
#include "cadastre/group/numbertexts.h"
#include "cadbase/database.h"
#include "cadbase/files/basetexts.h"
#include "cadbase/services/lotmodel.h"
#include "drawing/drawparams.h"
#include "drawing/realcanvas.h"
#include "objects/libraries/symbollib.h"
#include "platform/paint/gdi.h"
#include "shell/config/config.h"

namespace {

// The four aspects a pass draws, each with its own settings per group kind.
enum class TAspect { Connections, Points, LotNumbers, PointNumbers };

// The settings of one aspect for one group kind: the display condition and
// the text proportions (contours have their own, extra bases take the
// parcels'), the print colour, print width and automatic print width of
// texts (main, contours and extra bases each their own).
struct TAspectSettings {
  float Condition = 0;
  std::uint32_t PrintColour = 0;
  float PrintWidth = 0;
  bool AutoWidth = false;
  TFourReals Factors{};
};

TAspectSettings AspectSettings(const TConfig& S, std::int32_t Kind, TAspect Aspect) {
  const bool contours = Kind == kLotsContours;
  const bool extra = Kind == kLotsExtra;
  TAspectSettings a;
  switch (Aspect) {
    case TAspect::Connections:
      a.Condition = contours ? S.ContourConnectionCondition : S.ConnectionCondition;
      a.PrintColour = contours ? S.PrintContourConnectionColour
                      : extra  ? S.PrintExtraConnectionColour
                               : S.PrintConnectionColour;
      a.PrintWidth = contours ? S.PrintContourConnectionWidth
                     : extra  ? S.PrintExtraConnectionWidth
                              : S.PrintConnectionWidth;
      break;
    case TAspect::Points:
      a.Condition = contours ? S.ContourPointCondition : S.PointCondition;
      a.PrintColour = contours ? S.PrintContourPointColour
                      : extra  ? S.PrintExtraPointColour
                               : S.PrintPointColour;
      a.PrintWidth = contours ? S.PrintContourPointWidth
                     : extra  ? S.PrintExtraPointWidth
                              : S.PrintPointWidth;
      break;
    case TAspect::LotNumbers:
      a.Condition = contours ? S.ContourNumberCondition : S.ParcelNumberCondition;
      a.Factors = contours ? S.ContourNumberFactors : S.ParcelNumberFactors;
      a.PrintColour = contours ? S.PrintContourNumberColour
                      : extra  ? S.PrintExtraParcelNumberColour
                               : S.PrintParcelNumberColour;
      a.PrintWidth = contours ? S.PrintContourNumberWidth
                     : extra  ? S.PrintExtraParcelNumberWidth
                              : S.PrintParcelNumberWidth;
      a.AutoWidth = contours ? S.AutoContourNumberWidth
                    : extra  ? S.AutoExtraParcelNumberWidth
                             : S.AutoParcelNumberWidth;
      break;
    case TAspect::PointNumbers:
      a.Condition = contours ? S.ContourPointNumberCondition : S.PointNumberCondition;
      a.Factors = contours ? S.ContourPointNumberFactors : S.PointNumberFactors;
      a.PrintColour = contours ? S.PrintContourPointNumberColour
                      : extra  ? S.PrintExtraPointNumberColour
                               : S.PrintPointNumberColour;
      a.PrintWidth = contours ? S.PrintContourPointNumberWidth
                     : extra  ? S.PrintExtraPointNumberWidth
                              : S.PrintPointNumberWidth;
      a.AutoWidth = contours ? S.AutoContourPointNumberWidth
                    : extra  ? S.AutoExtraPointNumberWidth
                             : S.AutoPointNumberWidth;
      break;
  }
  return a;
}

// A display condition T draws always when 0, else when the canvas shows
// more than 1/T pixels per map unit (or dynamic display is off).
bool PassesCondition(const TRealCanvas& Canvas, float T) {
  return T == 0 || Canvas.PassesThreshold(1.0f / T);
}

// The print hooks of an aspect: its print colour and its print width as all
// three widths; a print canvas then draws with width 0 of them.
void GivePrintPen(TRealCanvas& Canvas, const TAspectSettings& A) {
  Canvas.SetPrintColor(A.PrintColour);
  Canvas.SetPrintPenWidths({A.PrintWidth, A.PrintWidth, A.PrintWidth});
  if (Canvas.IsPrinting()) Canvas.Pen->SetWidthByIndex(0);
}

// Options reset, texts and symbols upright.
void ResetOptions(TRealCanvas& Canvas) {
  Canvas.SetDrawOption(doClearAll, false);
  Canvas.SetDrawOption(doUpright, true);
}

double ScaleDenominator(const TRealCanvas& Canvas) { return Canvas.GetCfgScale() * 1000; }

// The circle radius of a control class 1 to 4, given for 1:1000.
double ClassRadius(const TConfig& S, std::uint8_t Class) {
  switch (Class) {
    case 1: return S.ControlRadius1;
    case 2: return S.ControlRadius2;
    case 3: return S.ControlRadius3;
    default: return S.ControlRadiusSurvey;
  }
}

// A radius that cannot cut anything back (negative, not finite) counts as 0.
double UsableGap(double R) { return std::isfinite(R) && R > 0 ? R : 0.0; }

// The leader mode of a number with a leader: from the right end of its line
// for the right-justified placements (3, 6, 9), else from the left end.
constexpr std::uint8_t kLeaderByJustification = 1;

// Abort is tested by every canvas call that draws; a long run of items that
// draw nothing tests it every so many.
constexpr std::int32_t kAbortStride = 1024;

// --- Connections ----------------------------------------------------------------

struct TConnectionPass {
  const TLotsDB& Group;
  const TConfig& S;
  TRealCanvas& Canvas;
  double MaskRadius = 0;
  double StabilisedRadius = 0;
};

// The free radius at one end of a connection on paper, in map units.
double EndGap(const TConnectionPass& Pass, const TMPointG& P) {
  const TControlClass* entry = ControlEntry(Pass.Group, P.Feature);
  if (entry != nullptr && entry->Symbol != nullptr) {
    const TSymbol& symbol = *entry->Symbol;
    if (symbol.BoundsKind != TSymbolBoundsKind::Round) return 0;
    return UsableGap(symbol.Bounds.Right * Pass.Canvas.GetSymbolSize(symbol));
  }
  double r;
  if (entry != nullptr && IsControlClass(entry->Class))
    r = ClassRadius(Pass.S, entry->Class);
  else if (P.Stabilised != 0)
    r = Pass.StabilisedRadius;
  else
    r = Pass.S.SnapToBoundaryPoints ? 0.0 : Pass.MaskRadius;
  return UsableGap(r * Pass.Canvas.GetCfgScale());
}

// The connection P1-P2 cut back at both ends by the end gaps; whole when
// neither end has a gap or the gaps leave nothing.
void DrawGappedConnection(const TConnectionPass& Pass, const TMPointG& P1, const TMPointG& P2) {
  const double g1 = EndGap(Pass, P1);
  const double g2 = EndGap(Pass, P2);
  const TLine* style = Pass.Group.LineStyle();
  if (g1 != 0 || g2 != 0) {
    const double dx = P2.X - P1.X;
    const double dy = P2.Y - P1.Y;
    const double d = std::hypot(dx, dy);
    if (d - g1 - g2 > 0) {
      Pass.Canvas.StyledLine(P1.X + dx * g1 / d, P1.Y + dy * g1 / d, P2.X - dx * g2 / d,
                             P2.Y - dy * g2 / d, style);
      return;
    }
  }
  Pass.Canvas.StyledLine(P1.X, P1.Y, P2.X, P2.Y, style);
}

// States of connections that are never drawn.
bool HiddenConnectionState(std::uint8_t State) {
  return State == editstate::kSame || !editstate::LiveConnection(State);
}

// --- Points and point numbers ---------------------------------------------------

// Calls Each with every point the point passes draw: every loaded point
// but those gone (TLotsDB::PointGone), or in an adjacency analysis the two
// ends of every outer connection (one that exactly one loaded parcel uses
// and whose state is not 10), a point on several such connections once for
// each.
template <class TEach>
void ForEachShownPoint(const TLotsDB& Group, TRealCanvas& Canvas, TEach&& Each) {
  const TObjList* points = Group.LoadedPoints();
  if (points == nullptr) return;
  const std::int32_t count = points->Count();
  if (!Group.Analysis()) {
    for (std::int32_t i = 0; i < count; ++i) {
      if (i % kAbortStride == 0) Canvas.TestAbort();
      const TMPointG& p = *points->ItemAs<TMPointG>(i);
      if (!Group.PointGone(p)) Each(p);
    }
    return;
  }
  const TObjList* connections = Group.LoadedConnections();
  if (connections == nullptr) return;
  for (std::int32_t i = 0; i < connections->Count(); ++i) {
    if (i % kAbortStride == 0) Canvas.TestAbort();
    const auto& c = *connections->ItemAs<TMConnection>(i);
    if (c.State() == editstate::kRemoved || c.Users() != 1) continue;
    for (const std::int32_t p : {c.PointLo, c.PointHi})
      if (p >= 0 && p < count) Each(*points->ItemAs<TMPointG>(p));
  }
}

struct TPointPass {
  const TLotsDB& Group;
  const TConfig& S;
  TRealCanvas& Canvas;
  double StabilisedRadius = 0;
  // Of the last point drawn: a state without its own size keeps it.
  std::int32_t Size = 1;
};

void DrawPoint(TPointPass& Pass, const TMPointG& P) {
  const bool stabilised = P.Stabilised != 0;
  if (!Pass.Group.Shown(stabilised ? kSubStabilised : kSubPoints)) return;
  TRealCanvas& canvas = Pass.Canvas;
  switch (P.State) {
    case 0:
      canvas.Pen->SetColor(Pass.Group.Colours().GetColor(P.PointColour));
      Pass.Size = Pass.S.PointSize;
      break;
    case 1:
      canvas.Pen->SetColor(Pass.S.EditedPointColour);
      Pass.Size = Pass.S.EditedPointSize;
      break;
    case 2:
      canvas.Pen->SetColor(Pass.S.LonePointColour);
      Pass.Size = Pass.S.EditedPointSize;
      break;
    default:
      break;
  }
  const TRealPoint at{P.X, P.Y};
  const TControlClass* entry = ControlEntry(Pass.Group, P.Feature);
  if (entry != nullptr && entry->Symbol != nullptr) {
    canvas.DrawSymbol(entry->Symbol, at, 0);
  } else if (entry != nullptr && IsControlClass(entry->Class)) {
    canvas.ScaledCircle(at, ClassRadius(Pass.S, entry->Class));
  } else if (stabilised) {
    canvas.ScaledCircle(at, Pass.StabilisedRadius);
  } else {
    canvas.TestAbort();
    canvas.RectMark(Pass.Size, Pass.Size, at);
  }
}

struct TNumberPass {
  TNumberPass(const TLotsDB& G, const TConfig& Settings, TRealCanvas& C)
      : Group(G), S(Settings), Canvas(C), window(*C.Dims()), charReach(kCharReach * C.Size * C.GetScaleFactor()) {}

  // Whether a number of Bytes bytes at (X, Y) may reach the window, tested
  // before its text is made: the canvas would drop a text whose box misses
  // the window only after it was measured, and most numbers of a large
  // model lie outside a zoomed window.
  bool MayShow(double X, double Y, std::size_t Bytes) const {
    const double reach = charReach * static_cast<double>(Bytes + 1);
    return X + reach > window.X1 && X - reach < window.X2 && Y + reach > window.Y1 && Y - reach < window.Y2;
  }

  const TLotsDB& Group;
  const TConfig& S;
  TRealCanvas& Canvas;
  // Reused for every number.
  std::string Text;

 private:
  // No glyph of a stroke font is wider than twice the text height.
  static constexpr double kCharReach = 2.0;
  const TWindowDim& window;
  double charReach;
};

// The pass's text at (X, Y), justified by the absolute value of
// Justification; a negative byte draws it with a leader to the target. An
// empty text draws nothing, leader included.
void DrawNumber(TNumberPass& Pass, double X, double Y, std::int8_t Justification, double TargetX,
                double TargetY) {
  if (Pass.Text.empty()) return;
  TRealCanvas& canvas = Pass.Canvas;
  canvas.SetJustification(JustificationOf(Justification));
  if (Justification < 0)
    canvas.VectorTextOut(Pass.Text, kLeaderByJustification, TRealPoint{X, Y}, 0, TRealPoint{TargetX, TargetY});
  else
    canvas.VectorTextOutSimple(Pass.Text, TRealPoint{X, Y}, 0);
}

void DrawPointNumber(TNumberPass& Pass, const TMPointG& P) {
  const TLotsDB& group = Pass.Group;
  switch (P.State) {
    case 0: Pass.Canvas.Pen->SetColor(group.Colours().GetColor(P.NumberColour)); break;
    case 1:
    case 2: Pass.Canvas.Pen->SetColor(Pass.S.EditedPointNumberColour); break;
    case 3: return;
    default: break;
  }
  const TControlClass* entry = ControlEntry(group, P.Feature);
  const bool control = entry != nullptr && IsControlClass(entry->Class);
  // A control point's number is shown by either of the two number aspects,
  // any other number by the point numbers only.
  if (control ? !group.Shown(kSubPointNumbers) && !group.Shown(kSubControlNumbers)
              : !group.Shown(kSubPointNumbers))
    return;
  if (!Pass.MayShow(P.NumberX, P.NumberY, P.Number.size())) return;
  Pass.Canvas.SetUnderline(UnderlineNumber(group, P.Feature, P.Justification));
  Pass.Canvas.SetItalic(PointNumberItalic(group, P.Feature));
  Pass.Text.clear();
  PointDisplayName(group, P.Number, Pass.Text);
  DrawNumber(Pass, P.NumberX, P.NumberY, P.Justification, P.X, P.Y);
}

// The canvas set up for one kind of numbers: text proportions, options, the
// text height, a plain copy pen one pixel wide, the print hooks and the
// automatic print width of texts.
void PrepareNumbers(TRealCanvas& Canvas, const TAspectSettings& A, double Height) {
  Canvas.SetScaleAnchors(A.Factors);
  ResetOptions(Canvas);
  Canvas.SetSize(Height);
  // Copy, not the mode numbered 0, which on this canvas is the black pen
  // and would hide the colours by state.
  Canvas.Pen->SetMode(platform::pmCopy);
  Canvas.Pen->SetStyle(platform::psSolid);
  Canvas.Pen->SetWidth(1);
  GivePrintPen(Canvas, A);
  Canvas.SetTextPen(A.AutoWidth);
}

}  // namespace

const TControlClass* ControlEntry(const TLotsDB& Group, std::uint8_t Feature) {
  const auto& table = Group.Base().ControlClasses;
  if (!table) return nullptr;
  static const TControlClass kNone{};
  if (Feature >= table->size()) return &kNone;
  return &(*table)[Feature];
}

bool IsControlClass(std::uint8_t Class) { return Class >= 1 && Class <= 4; }

// --- The passes -------------------------------------------------------------------

void DrawConnections(TLotsDB& Group, TRealCanvas& Canvas) {
  const TConfig& s = Group.Settings();
  const TAspectSettings aspect = AspectSettings(s, Group.Kind(), TAspect::Connections);
  if (!PassesCondition(Canvas, aspect.Condition)) return;
  std::shared_lock lock(Group.Lock());
  Canvas.LineStyleFactor = s.LineScale;
  Canvas.Pen->SetMode(platform::pmCopy);
  Canvas.Pen->SetWidth(Group.Thick() ? 3 : 1);
  const double denominator = ScaleDenominator(Canvas);
  TConnectionPass pass{Group, s, Canvas, ValueForScale(s.MaskRadii, denominator),
                       ValueForScale(s.StabilisedRadii, denominator)};
  Canvas.SetSize(s.ControlSymbolHeight);
  GivePrintPen(Canvas, aspect);

  const TObjList* connections = Group.LoadedConnections();
  const TObjList* points = Group.LoadedPoints();
  if (connections == nullptr || points == nullptr) return;
  const bool gaps = Canvas.IsPrinting() && Group.Kind() != kLotsContours;
  const bool analysis = Group.Analysis();
  const std::int32_t pointCount = points->Count();
  for (std::int32_t i = 0; i < connections->Count(); ++i) {
    if (i % kAbortStride == 0) Canvas.TestAbort();
    const auto& c = *connections->ItemAs<TMConnection>(i);
    const std::uint8_t state = c.State();
    if (HiddenConnectionState(state)) continue;
    if (c.PointLo < 0 || c.PointHi >= pointCount || c.PointLo > c.PointHi) continue;
    if (analysis) {
      const std::uint8_t users = c.Users();
      if (users == 2) continue;
      Canvas.Pen->SetColor(users == 1 ? s.ConnectionColour : s.AdjacencyOutlineColour);
    } else {
      switch (state) {
        case 1: Canvas.Pen->SetColor(Group.Colours().GetColor(c.Colour)); break;
        case 2:
        case 3: Canvas.Pen->SetColor(s.EditedConnectionColour); break;
        case 4:
        case 5: Canvas.Pen->SetColor(s.BoundaryConnectionColour); break;
        case 8: Canvas.Pen->SetColor(s.NewConnectionColour); break;
        default: break;  // 11 to 15 keep the colour of the connection before
      }
    }
    const auto& p1 = *points->ItemAs<TMPointG>(c.PointLo);
    const auto& p2 = *points->ItemAs<TMPointG>(c.PointHi);
    if (gaps)
      DrawGappedConnection(pass, p1, p2);
    else
      Canvas.StyledLine(p1.X, p1.Y, p2.X, p2.Y, Group.LineStyle());
  }
}

void DrawPoints(TLotsDB& Group, TRealCanvas& Canvas) {
  if (!Group.TakeDrawMark(0)) return;
  const TConfig& s = Group.Settings();
  const TAspectSettings aspect = AspectSettings(s, Group.Kind(), TAspect::Points);
  if (!PassesCondition(Canvas, aspect.Condition)) return;
  std::shared_lock lock(Group.Lock());
  TPointPass pass{Group, s, Canvas, ValueForScale(s.StabilisedRadii, ScaleDenominator(Canvas)),
                  s.PointSize};
  ResetOptions(Canvas);
  Canvas.SetSize(s.ControlSymbolHeight);
  Canvas.Pen->SetMode(platform::pmCopy);
  Canvas.Pen->SetStyle(platform::psSolid);
  Canvas.Pen->SetWidth(1);
  GivePrintPen(Canvas, aspect);
  ForEachShownPoint(Group, Canvas, [&](const TMPointG& P) { DrawPoint(pass, P); });
}

void DrawLotNumbers(TLotsDB& Group, TRealCanvas& Canvas) {
  const TConfig& s = Group.Settings();
  const TAspectSettings aspect = AspectSettings(s, Group.Kind(), TAspect::LotNumbers);
  if (!PassesCondition(Canvas, aspect.Condition)) return;
  std::shared_lock lock(Group.Lock());
  PrepareNumbers(Canvas, aspect, s.ParcelNumberHeight);
  Canvas.SetUnderline(false);
  Canvas.SetItalic(Group.Italic(kItalicLotNumbers));
  if (Group.Analysis()) return;

  TNumberPass pass(Group, s, Canvas);
  if (const TObjList* lots = Group.LoadedLots(); lots != nullptr) {
    for (std::int32_t i = 0; i < lots->Count(); ++i) {
      if (i % kAbortStride == 0) Canvas.TestAbort();
      const auto& lot = *lots->ItemAs<TMLot>(i);
      switch (lot.State) {
        case 0: Canvas.Pen->SetColor(Group.Colours().GetColor(lot.Colour)); break;
        case 1: Canvas.Pen->SetColor(s.EditedParcelNumberColour); break;
        case 2: Canvas.Pen->SetColor(s.NewParcelNumberColour); break;
        case 3:
        case 4: continue;
        default: break;
      }
      if (!pass.MayShow(lot.NumberX, lot.NumberY, lot.Number.size())) continue;
      Canvas.SetUnderline(lot.Justification < 0);
      pass.Text.clear();
      LotDisplayName(Group, lot.Number, pass.Text);
      DrawNumber(pass, lot.NumberX, lot.NumberY, lot.Justification, lot.X, lot.Y);
    }
  }
  if (!Group.View().InsertedNumbersShown()) return;
  const TObjList& inserted = Group.InsertedNumbers();
  for (std::int32_t i = 0; i < inserted.Count(); ++i) {
    if (i % kAbortStride == 0) Canvas.TestAbort();
    const auto& n = *inserted.ItemAs<TMLotP>(i);
    Canvas.Pen->SetColor(Group.Colours().GetColor(n.Colour));
    // The byte as a parcel keeps it; the position rectangle holds the
    // number's place and the leader's target.
    const auto justification = static_cast<std::int8_t>(n.Justification);
    if (!pass.MayShow(n.Position.Left, n.Position.Top, n.Number.size())) continue;
    Canvas.SetUnderline(justification < 0);
    pass.Text.clear();
    LotDisplayName(Group, n.Number, pass.Text);
    DrawNumber(pass, n.Position.Left, n.Position.Top, justification, n.Position.Right,
               n.Position.Bottom);
  }
}

void DrawPointNumbers(TLotsDB& Group, TRealCanvas& Canvas) {
  if (!Group.TakeDrawMark(1)) return;
  const TConfig& s = Group.Settings();
  const TAspectSettings aspect = AspectSettings(s, Group.Kind(), TAspect::PointNumbers);
  if (!PassesCondition(Canvas, aspect.Condition)) return;
  std::shared_lock lock(Group.Lock());
  PrepareNumbers(Canvas, aspect, s.PointNumberHeight);
  TNumberPass pass(Group, s, Canvas);
  ForEachShownPoint(Group, Canvas, [&](const TMPointG& P) { DrawPointNumber(pass, P); });
}

// --- Texts and answers for the editing tools --------------------------------------

void PointDisplayName(const TLotsDB& Group, std::string_view Number, std::string& Out) {
  PointDisplayText(Number, Group.PointMode(), Group.PointCutPrefix(), Out);
}

void LotDisplayName(const TLotsDB& Group, std::string_view Number, std::string& Out) {
  LotDisplayText(Number, Group.Kind(), Group.SlashReplacement(), Group.LotMode(), Group.LotCutPrefix(),
                 Out);
}

bool UnderlineNumber(const TLotsDB& Group, std::uint8_t Feature, std::int8_t Justification) {
  if (Justification < 0) return true;
  const TControlClass* entry = ControlEntry(Group, Feature);
  return entry != nullptr && IsControlClass(entry->Class) && Group.Settings().UnderlineControlNames;
}

bool PointNumberItalic(const TLotsDB& Group, std::uint8_t Feature) {
  const TControlClass* entry = ControlEntry(Group, Feature);
  const bool control = entry != nullptr && IsControlClass(entry->Class);
  return Group.Italic(control ? kItalicControlNumbers : kItalicPointNumbers);
}

double PointCircleRadius(const TLotsDB& Group, std::uint8_t Feature, bool Stabilised) {
  const TConfig& s = Group.Settings();
  double r = 0;
  if (Stabilised) r = ValueForScale(s.StabilisedRadii, Group.View().ScaleDenominator());
  const TControlClass* entry = ControlEntry(Group, Feature);
  if (entry != nullptr && IsControlClass(entry->Class)) r = ClassRadius(s, entry->Class);
  return r;
}
