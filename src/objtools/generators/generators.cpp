/*
 * Turns the points a user gives into an affine matrix and, for embankments, stairs and terraces,
 * also into freshly computed elements. ComputeTransform has to run first: it sets the matrix and,
 * in the computed generators, replaces the element list; CreateObjects then copies the elements
 * through that matrix into an undo group, which AddToSublayer puts on the map. File-defined
 * generators keep their elements and differ only in how the matrix stretches them. The computed
 * ones share Spacing, and those that draw rows of lines ask through ConfirmLineCount before
 * building very many.
 */
#include "objtools/generators/generators.h"

#include <cmath>
#include <utility>

#include "foundation/errors.h"
#include "layers/tree/sublayer.h"
#include "objects/kinds/genelements.h"
#include "objects/libraries/linestylelib.h"
#include "objects/kinds/styledlines.h"
#include "platform/gui/forms/dialogs.h"

namespace {

// A / B, or 0 when B is 0.
double Quotient(double A, double B) { return B == 0.0 ? 0.0 : A / B; }

// The frame of the computed generators: y along P1 -> P2 and x along
// (-D.Y, D.X) / L, with the point's coordinates in it.
struct TSegmentFrame {
  TRealPoint P1;
  TRealPoint D;
  // X, Y and Matrix divide by this length, so callers test it for 0 first and use Degenerate
  // instead.
  double L = 0.0;

  TSegmentFrame(const TRealPoint& A, const TRealPoint& B) : P1(A), D{B.X - A.X, B.Y - A.Y} {
    L = std::hypot(D.X, D.Y);
  }
  // With P1 (0,0) and P2 (0,10) the point (3,4) gets x = -3 and y = 4: x is the signed distance
  // from the line, y the distance along it.
  double X(const TRealPoint& Q) const { return ((Q.Y - P1.Y) * D.X - (Q.X - P1.X) * D.Y) / L; }
  double Y(const TRealPoint& Q) const { return ((Q.X - P1.X) * D.X + (Q.Y - P1.Y) * D.Y) / L; }
  // Two equal points: everything onto P1.
  TAffineMatrix Degenerate(const TAffineMatrix& Old) const {
    TAffineMatrix m = Old;
    // D is zero here, so all four factors vanish and only the shift to P1 is left.
    m.a = -D.Y;
    m.b = D.X;
    m.c = P1.X;
    m.d = D.X;
    m.e = D.Y;
    m.f = P1.Y;
    return m;
  }
  // The frame's matrix; the linear scale is left as it was.
  TAffineMatrix Matrix(const TAffineMatrix& Old) const {
    TAffineMatrix m = Old;
    // Both axes have length 1, so this undoes X and Y, and elements built in the frame keep their
    // size on the map.
    m.a = -D.Y / L;
    m.b = D.X / L;
    m.c = P1.X;
    m.d = D.X / L;
    m.e = D.Y / L;
    m.f = P1.Y;
    return m;
  }
};

}  // namespace

// --- TGeneratedObjItem, TGeneratedObjList ---

TGeneratedObjItem::TGeneratedObjItem(TEGraphObj* Obj) : TUndoOperationItem(kUndoAdd, nullptr, Obj, TSublayerLater{}) {}

TGeneratedObjList::TGeneratedObjList(const std::string& GeneratorName)
    : TBlockUndoOperation("Generator " + GeneratorName) {}

void TGeneratedObjList::AddToSublayer(TPodwarstwa& Sublayer) {
  std::int32_t added = 0;
  try {
    // The counter moves on only after AddObject has succeeded, so on an error it tells exactly how
    // many objects must be taken back; the failing one is not among them.
    for (; added < Count(); ++added) {
      TGeneratedObjItem* item = Item(added);
      item->SetSublayer(&Sublayer);
      Sublayer.AddObject(item->NewObject());
    }
  } catch (...) {
    // The objects already added leave the sublayer again (the group still
    // holds them), so a failing shape leaves nothing behind.
    while (added > 0) Item(--added)->Undo();
    // The caller still learns of the failure, with the group intact and its objects off the
    // sublayer.
    throw;
  }
}

// --- TGeneratorImp ---

std::unique_ptr<TEGraphObj> TGeneratorImp::CreateElementFromRecord(const TElementRecord& Rec) const {
  switch (Rec.Type) {
    case kElemLine:
      return std::make_unique<TGLinia>(Rec);
    case kElemArc:
      return std::make_unique<TGLuk>(Rec);
    case kElemCircle:
      return std::make_unique<TGOkrag>(Rec);
    default:
      throw EInternalError(kInvalidElementType);
  }
}

int TGeneratorImp::GetPointCount() const { return 2; }

// Works on copies, so the generator's own elements stay in definition coordinates and can be used
// again with another matrix.
std::unique_ptr<TGeneratedObjList> TGeneratorImp::CreateObjects(const TAffineMatrix& M, std::uint32_t OperatId) const {
  auto list = std::make_unique<TGeneratedObjList>(Name);
  for (std::int32_t i = 0; i < Count(); ++i) {
    std::unique_ptr<TEGraphObj> obj = Element(i)->CreateBaseCopy();
    obj->SetIdent(OperatId);
    obj->Transform(M);
    // Until the item exists the unique_ptr still owns the object, so an error while making the
    // item does not leak it.
    auto item = std::make_unique<TGeneratedObjItem>(obj.get());
    // The item holds the object through its owner bit from here on.
    obj.release();
    list->Add(std::move(item));
  }
  return list;
}

double TGeneratorImp::GetSpacing(const GeneratorContext&) { return 0.0; }
void TGeneratorImp::SetSpacing(const GeneratorContext&, double) {}
void TGeneratorImp::AdoptDefaultSpacing(const GeneratorContext&) {}
bool TGeneratorImp::HasSpacing() const { return false; }

void TGeneratorImp::ConfirmLineCount(double Lines, const char* Text, bool P3Given, bool P4Given, double Spacing) {
  // Written as a negation so that a count that is not a number passes without a question.
  if (!(Lines > kLineCountQuestionLimit)) return;
  // The line count is not part of the comparison: while the end point moves, the answer holds for
  // the same points given and the same Spacing. Giving P3 or changing the spacing asks anew.
  const bool sameShape = question_.Asked && question_.P3Given == P3Given && question_.P4Given == P4Given &&
                         question_.Spacing == Spacing;
  if (!sameShape) {
    const int answer = platform::MessageBox(
        Text, kLineCountCaption, platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2);
    question_ = TQuestion{true, answer == platform::IDYES, P3Given, P4Given, Spacing};
  }
  // A remembered refusal aborts each further call for the same shape without showing the box
  // again.
  if (!question_.Accepted) throw EAbort();
}

// --- File-defined generators ---

void TGenerator::ComputeTransform(const TRealPoint& P1, const TRealPoint& P2, const TRealPoint*, TAffineMatrix& M,
                                  const TRealPoint*) {
  // Stretches only along P1P2: y = 1 / Scale lands on P2, while x keeps its size. With P1 (0,0),
  // P2 (0,10) and Scale 0.5 the point (1,2) goes to (1,10). Equal points collapse everything onto
  // P1.
  const TRealPoint d{P2.X - P1.X, P2.Y - P1.Y};
  const double l = std::hypot(d.X, d.Y);
  M.a = Quotient(d.Y, l);
  M.b = Scale * d.X;
  M.c = P1.X;
  M.d = Quotient(-d.X, l);
  M.e = Scale * d.Y;
  M.f = P1.Y;
  M.s = l * Scale;
}

void TGenerator2P::ComputeTransform(const TRealPoint& P1, const TRealPoint& P2, const TRealPoint*, TAffineMatrix& M,
                                    const TRealPoint*) {
  const TRealPoint d{P2.X - P1.X, P2.Y - P1.Y};
  // Both axes get the same factor, so the proportions are kept: with P1 (0,0), P2 (0,10) and Scale
  // 0.5 the point (1,2) goes to (5,10).
  M.a = Scale * d.Y;
  M.b = Scale * d.X;
  M.c = P1.X;
  M.d = -Scale * d.X;
  M.e = Scale * d.Y;
  M.f = P1.Y;
  M.s = std::hypot(d.X, d.Y) * Scale;
}

int TGenerator3P::GetPointCount() const { return 3; }

void TGenerator3P::ComputeTransform(const TRealPoint& P1, const TRealPoint& P2, const TRealPoint* P3,
                                    TAffineMatrix& M, const TRealPoint* P4) {
  // While the third point is still to be given, the shape follows the two-point rule with its
  // width unscaled.
  if (P3 == nullptr) {
    TGenerator::ComputeTransform(P1, P2, P3, M, P4);
    return;
  }
  const TRealPoint d{P2.X - P1.X, P2.Y - P1.Y};
  const double l = std::hypot(d.X, d.Y);
  // The signed distance of P3 from the line P1P2, divided by L and by the
  // definition's width (nothing across when P1 = P2).
  const double k =
      Quotient((P3->Y - P1.Y) * d.X + (P1.X - P3->X) * d.Y, d.X * d.X + d.Y * d.Y) * Scale3;
  // k is divided by the squared length because d brings one length back. With P1 (0,0), P2 (0,10),
  // P3 (4,3) and Scale3 1, k is -0.4 and M.a is 4, so x = 1 lies as far out as P3 and on its side.
  M.a = -k * d.Y;
  M.b = Scale * d.X;
  M.c = P1.X;
  M.d = k * d.X;
  M.e = Scale * d.Y;
  M.f = P1.Y;
  // The linear scale is the mean of the two directions; the first uses the straight distance P1P3,
  // not the distance across.
  M.s = (std::hypot(P3->X - P1.X, P3->Y - P1.Y) * Scale3 + l * Scale) / 2.0;
}

int TGenerator1P::GetPointCount() const { return 1; }

void TGenerator1P::ComputeTransform(const TRealPoint& P1, const TRealPoint&, const TRealPoint*, TAffineMatrix& M,
                                    const TRealPoint*) {
  // A pure shift: the definition is neither turned nor scaled, and P2 has no influence.
  M = TAffineMatrix{1.0, 0.0, P1.X, 0.0, 1.0, P1.Y, 1.0};
}

void TGenerator2PNS::ComputeTransform(const TRealPoint& P1, const TRealPoint& P2, const TRealPoint*,
                                      TAffineMatrix& M, const TRealPoint*) {
  const TRealPoint d{P2.X - P1.X, P2.Y - P1.Y};
  const double l = std::hypot(d.X, d.Y);
  // Turns without scaling. For equal points the diagonal becomes 1, so the definition stands
  // unturned at P1 instead of collapsing.
  M.a = l == 0.0 ? 1.0 : d.Y / l;
  M.b = Quotient(d.X, l);
  M.c = P1.X;
  M.d = Quotient(-d.X, l);
  M.e = l == 0.0 ? 1.0 : d.Y / l;
  M.f = P1.Y;
  M.s = 1.0;
}

// --- Embankments ---

int TSkarpaGenerator::GetPointCount() const { return 4; }

void TSkarpaGenerator::ComputeTransform(const TRealPoint& P1, const TRealPoint& P2, const TRealPoint* P3,
                                        TAffineMatrix& M, const TRealPoint* P4) {
  const TSegmentFrame frame(P1, P2);
  const double L = frame.L;
  if (L == 0.0) {
    // A shape always starts from two equal points.
    NewShape();
    M = frame.Degenerate(M);
    return;
  }

  // The bottom edge's ends: the far one from P3, the near one from P4, both
  // on the same side of the top edge; C is the one nearer to P1.
  double x3 = -1.0, y3 = L - 1.0;
  if (P3 != nullptr) {
    x3 = frame.X(*P3);
    y3 = frame.Y(*P3);
  }
  double x4 = 1.0, y4 = 1.0;
  if (P4 != nullptr) {
    // Only P4's distance from the top edge counts; its side is taken from x3 below.
    x4 = std::fabs(frame.X(*P4));
    y4 = frame.Y(*P4);
  }
  if (!(x3 > 0.0)) x4 = -x4;
  // Keeps the end nearer to P1 first, so the two side edges do not cross when the user gives the
  // points the other way round.
  if (y4 > y3) {
    std::swap(x3, x4);
    std::swap(y3, y4);
  }

  double s = Spacing;
  // A spacing of zero, below zero or not a number means automatic: a quarter of the summed widths,
  // so x3 = -3 and x4 = -5 give 2.
  if (!(s >= 1e-14)) s = std::fabs(x3 + x4) * 0.25;
  // Catches a spacing vanishingly small against the length, for example when both widths are 0.
  if (L * 1e-6 > s) s = 1.0;

  // The question is tied to Spacing, not to s: an automatic s changes with every move and would
  // ask each time. A refusal throws here, before the matrix or the elements are touched.
  ConfirmLineCount(L / s, kEmbankmentQuestion, P3 != nullptr, P4 != nullptr, Spacing);
  ComputedSpacing = s;
  M = frame.Matrix(M);
  // A confirmed shape stays within the bound of lines.
  if (L / s > kMaxGeneratedLines) s = L / kMaxGeneratedLines;

  // The boundary opposite the top edge at t along it, and the midline
  // between the two.
  const auto bound = [&](double t) {
    // Rises along the near side edge, follows the bottom edge and returns along the far side edge.
    // With L = 10, x3 = x4 = -2, y4 = 2 and y3 = 8 the values at t = 1, 5 and 9 are -1, -2 and -1.
    if (t < y4) return x4 * Quotient(t, y4);
    if (t > y3) return x3 * Quotient(t - L, y3 - L);
    return x4 + (t - y4) * Quotient(x3 - x4, y3 - y4);
  };
  // Joins the midpoints of the two side edges; in the same example it gives -1 at t = 5.
  const auto mid = [&](double t) { return x4 / 2.0 + (t - y4 / 2.0) * Quotient(x3 - x4, L + y3 - y4); };

  Clear();
  for (std::int64_t i = 0;; ++i) {
    // Multiplied from the index rather than summed, so rounding does not build up over many lines.
    const double t = static_cast<double>(i) * s;
    if (!(t < L)) break;
    const double b = bound(t);
    double end = b;
    // Each second line is a short one ending at the midline, or at the boundary where that is
    // nearer, as it can be close to the ends.
    if (i % 2 == 1) {
      const double m = mid(t);
      if (std::fabs(b) > std::fabs(m)) end = m;
    }
    Add(std::make_unique<TGLinia>(TRealPoint{0.0, t}, TRealPoint{end, t}));
  }
  const TRealPoint a{0.0, 0.0}, bTop{0.0, L}, c{x4, y4}, e{x3, y3};
  // Edges come after the slope lines; what they look like, or whether they exist, is up to the
  // overrides, since the base hooks add nothing.
  AddSideEdge(a, c);
  AddSideEdge(bTop, e);
  AddTopEdge(a, bTop);
  AddBottomEdge(c, e);
}

double TSkarpaGenerator::GetSpacing(const GeneratorContext&) { return Spacing; }

void TSkarpaGenerator::SetSpacing(const GeneratorContext&, double D) { Spacing = D; }

void TSkarpaGenerator::AdoptDefaultSpacing(const GeneratorContext&) {
  // Freezes the last automatic spacing, so later shapes no longer derive it from their width. A
  // value already set is kept.
  if (Spacing == 0.0) Spacing = ComputedSpacing;
}

bool TSkarpaGenerator::HasSpacing() const { return true; }

void TSkarpaGenerator::AddTopEdge(const TRealPoint&, const TRealPoint&) {}
void TSkarpaGenerator::AddBottomEdge(const TRealPoint&, const TRealPoint&) {}
void TSkarpaGenerator::AddSideEdge(const TRealPoint&, const TRealPoint&) {}

void TSkarpaGenerator::AddStyledEdge(const TRealPoint& A, const TRealPoint& B, const char* StyleName,
                                     std::uint16_t Number) {
  const TLineManager& styles = LineManager();
  const TLine* style = styles.GetLineByName(StyleName);
  // The number is only the fallback for a library without a style of that name.
  if (style == nullptr) style = styles.GetLine(Number);
  Add(std::make_unique<TLiniaSpecjalna>(A, B, style, 1.0));
}

void TSkarpaUmocniona::AddTopEdge(const TRealPoint& A, const TRealPoint& B) { AddStyledEdge(A, B, "WSG", 1); }

void TSkarpaUmocniona::AddBottomEdge(const TRealPoint& C, const TRealPoint& D) { AddStyledEdge(C, D, "WSD", 2); }

void TSkarpaUmocniona::AddSideEdge(const TRealPoint& P, const TRealPoint& Q) { Add(std::make_unique<TGLinia>(P, Q)); }

void TSkarpaNieumocniona::AddTopEdge(const TRealPoint& A, const TRealPoint& B) { AddStyledEdge(A, B, "WSQ", 2); }

// --- Stairs and terraces ---

int TSchodyGenerator::GetPointCount() const { return 3; }

bool TSchodyGenerator::PrepareFrame(const TRealPoint& P1, const TRealPoint& P2, const TRealPoint* P3,
                                    TAffineMatrix& M, double& L, double& W) {
  const TSegmentFrame frame(P1, P2);
  L = frame.L;
  if (L == 0.0) {
    NewShape();
    M = frame.Degenerate(M);
    return false;
  }
  M = frame.Matrix(M);
  // No spacing, no new elements: M is already valid, but W is not set and the caller must stop on
  // false.
  if (Spacing == 0.0) return false;
  W = P3 != nullptr ? frame.X(*P3) : 1.0;
  if (W < 0.0) {
    // The shape goes to P3's side.
    W = -W;
    // Flipping the x axis lets the builders count on W not being negative: P3 at x = -3 gives W =
    // 3 with the cells still on its side.
    M.a = -M.a;
    M.d = -M.d;
  }
  return true;
}

void TSchodyGenerator::ComputeTransform(const TRealPoint& P1, const TRealPoint& P2, const TRealPoint* P3,
                                        TAffineMatrix& M, const TRealPoint*) {
  // A local copy, because ConfirmLineCount may throw and M must then stay as it was.
  TAffineMatrix m = M;
  double L = 0.0, W = 0.0;
  if (!PrepareFrame(P1, P2, P3, m, L, W)) {
    M = m;
    return;
  }
  // A spacing the user typed below zero counts by its size; one that is not
  // a number makes no treads.
  double s = std::fabs(Spacing);
  ConfirmLineCount(W / s, kStairsQuestion, P3 != nullptr, false, Spacing);
  M = m;
  if (W / s > kMaxGeneratedLines) s = W / kMaxGeneratedLines;

  Clear();
  Add(std::make_unique<TGLinia>(TRealPoint{0.0, 0.0}, TRealPoint{W, 0.0}));
  Add(std::make_unique<TGLinia>(TRealPoint{0.0, L}, TRealPoint{W, L}));
  for (std::int64_t i = 0;; ++i) {
    // Counts from the far edge back, so an uneven remainder ends up at the P1P2 line: W = 1 and s
    // = 0.3 give lines at 1, 0.7, 0.4 and 0.1.
    const double x = W - static_cast<double>(i) * s;
    if (!(x > 0.0)) break;
    Add(std::make_unique<TGLinia>(TRealPoint{x, 0.0}, TRealPoint{x, L}));
  }
}

double TSchodyGenerator::GetSpacing(const GeneratorContext& Ctx) {
  // Reading fixes the default: after this call Spacing holds a value for the scale asked with, and
  // a later scale does not change it.
  if (Spacing == 0.0) SetDefaultSpacing(Ctx.Scale);
  return Spacing;
}

void TSchodyGenerator::SetSpacing(const GeneratorContext& Ctx, double D) {
  Spacing = D;
  if (D == 0.0) SetDefaultSpacing(Ctx.Scale);
}

void TSchodyGenerator::AdoptDefaultSpacing(const GeneratorContext& Ctx) {
  if (Spacing == 0.0) SetDefaultSpacing(Ctx.Scale);
}

bool TSchodyGenerator::HasSpacing() const { return true; }

void TSchodyGenerator::SetDefaultSpacing(std::int32_t Scale) {
  // Scale 500 gives 0.5 and scale 1000 gives 0.7; at 750 the value drops from about 0.75 to 0.525.
  Spacing = Scale < 750 ? Scale * 0.001 : Scale * 0.7 * 0.001;
}

void TTarasGenerator::ComputeTransform(const TRealPoint& P1, const TRealPoint& P2, const TRealPoint* P3,
                                       TAffineMatrix& M, const TRealPoint*) {
  double L = 0.0, W = 0.0;
  // No question is asked here, so M can be written directly; on false it is set but the cell is
  // not built.
  if (!PrepareFrame(P1, P2, P3, M, L, W)) return;
  Clear();
  BuildCell(L, W);
}

namespace {

// Lines through the corners in order.
void AddPath(TSymbolImp& Elements, std::initializer_list<TRealPoint> Corners) {
  const TRealPoint* previous = nullptr;
  // N corners give N - 1 lines, so a closed outline has to repeat its first corner at the end.
  for (const TRealPoint& p : Corners) {
    if (previous != nullptr) Elements.Add(std::make_unique<TGLinia>(*previous, p));
    previous = &p;
  }
}

}  // namespace

void TTarasGenerator::BuildCell(double L, double W) {
  const double s = Spacing;
  AddPath(*this, {{0, 0}, {W, 0}, {W, L}, {0, L}, {0, 0}});
  // The inner outline lies Spacing inside the outer one: W = 4, L = 6 and s = 1 put it between
  // (1,1) and (3,5).
  AddPath(*this, {{s, s}, {W - s, s}, {W - s, L - s}, {s, L - s}, {s, s}});
}

void TTaras2Generator::BuildCell(double L, double W) {
  const double s = Spacing;
  // Both outlines stay open on the P1P2 side at x = 0, so the inner one starts and ends on that
  // line, Spacing in from the corners.
  AddPath(*this, {{0, 0}, {W, 0}, {W, L}, {0, L}});
  AddPath(*this, {{0, s}, {W - s, s}, {W - s, L - s}, {0, L - s}});
}
