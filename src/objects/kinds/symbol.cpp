/*
 * Places library symbols on a text layer by extending the text object: Text holds the name and
 * Symbol the library entry found for it. Where Symbol is null, drawing, bounds and hit tests fall
 * back to treating the name as text. TGrSymbol holds the common hit test and outline and asks
 * SymbolHeight and SymbolAngle for the values TWysKatSymbol adds. Symbol is a cached lookup, so
 * code that changes Text must look the symbol up again.
 */
#include "objects/kinds/symbol.h"

#include <cmath>
#include <numbers>

#include "drawing/realcanvas.h"
#include "objects/activepoints.h"
#include "objects/clipbounds.h"
#include "objects/interfaces/edittoolsi.h"
#include "objects/interfaces/layerobji.h"
#include "objects/saverecord.h"
#include "objects/interfaces/sublayeri.h"
#include "objects/libraries/symbollib.h"
#include "objects/interfaces/viewi.h"

namespace {

// Builds the map from symbol coordinates to the layer: scale by S, rotate by A, then move to P.
// With S 2, A a quarter turn and P (10, 20), the symbol point (1, 0) lands on (10, 22).
TAffineMatrix Placement(const TRealPoint& P, double S, double A) {
  const double sn = std::sin(A);
  const double cs = std::cos(A);
  return TAffineMatrix{S * cs, -S * sn, P.X, S * sn, S * cs, P.Y, S};
}

}  // namespace

// TGrSymbol.

TGrSymbol::TGrSymbol(const TRealPoint& Position, TSymbol* Symbol)
    : TNapis(Position, SymbolManager().GetSymbolName(Symbol)), Symbol(Symbol) {}

TGrSymbol::TGrSymbol(const ObjectSaveRecord& Rec) : TNapis(Rec) { Symbol = SymbolManager().GetSymbolByName(Text); }

bool TGrSymbol::FitsStoredLayout() const { return ObjectSaveRecord::TextFits(Text, kLayerSymbolNameMax); }

std::unique_ptr<TEGraphObj> TGrSymbol::ToExtendedClass() const { return ConvertToClass<TWysKatSymbol>(); }

void TGrSymbol::Draw(TRealCanvas& Canvas) const {
  if (Symbol == nullptr) {
    TNapis::Draw(Canvas);
    return;
  }
  ApplyColor(Canvas);
  Canvas.DrawSymbol(Symbol, Position, 0.0);
}

TRealRect TGrSymbol::GetBounds() const {
  if (Symbol == nullptr) return TNapis::GetBounds();
  return OffsetRealRect(Symbol->GetBounds(), Position);
}

double TGrSymbol::PlacedAngle(const TDrawParamsImp& Params) const {
  if (Params.GetDrawOption(doUpright)) return -Params.GetViewAngle();
  return SymbolAngle();
}

bool TGrSymbol::UnrotatedHit(const TRealPoint& P, const TRealPoint& Tol, const TDrawParamsImp& Params, double S,
                             double& D) const {
  // A size of 0 would make the division below fail, so nothing is hit.
  if (S == 0.0) return false;
  // Moves the question into symbol coordinates instead of transforming the symbol. With the anchor
  // at (100, 100) and S 2, the point (104, 100) with tolerance 1 is tested as (2, 0) with
  // tolerance 0.5.
  const double k = 1.0 / S;
  return Symbol->HitDistance(TRealPoint{(P.X - Position.X) * k, (P.Y - Position.Y) * k},
                             TRealPoint{Tol.X * k, Tol.Y * k}, &Params, D);
}

bool TGrSymbol::RotatedHit(const TRealPoint& P, const TRealPoint& Tol, const TDrawParamsImp& Params, double A,
                           double S, double& D) const {
  // An object with its own angle also arrives here when upright is on and the view is not turned;
  // it then stands unrotated and takes the cheaper test.
  if (Params.GetDrawOption(doUpright)) {
    if (Params.GetViewAngle() == 0.0) return UnrotatedHit(P, Tol, Params, S, D);
    A = -Params.GetViewAngle();
  }
  // A cheap rejection before the clone is made. With Extent 10 and S 2 the half side is 10, so at
  // tolerance 1 a point 12 from the anchor along X is dropped and one at 11 goes on to the full
  // test. Device symbols skip this check.
  if (!Symbol->IsDeviceSymbol()) {
    const double h = Symbol->Extent * S * 0.5;
    if (P.X + Tol.X < Position.X - h || P.X - Tol.X > Position.X + h || P.Y + Tol.Y < Position.Y - h ||
        P.Y - Tol.Y > Position.Y + h)
      return false;
  }
  // The library symbol is shared with other objects and with drawing threads, so the
  // transformation is applied to a private clone.
  const std::unique_ptr<TSymbolImp> clone = Symbol->Clone();
  TransformGraphObjList(*clone, Placement(Position, S, A));
  return clone->HitDistance(P, Tol, &Params, D);
}

bool TGrSymbol::HitDistance(const TRealPoint& P, const TRealPoint& Tol, const TDrawParamsImp* Params,
                            double& D) const {
  if (Symbol == nullptr) return TNapis::HitDistance(P, Tol, Params, D);
  // The parameters are copied because the object's height overrides their size, and the caller's
  // set must stay unchanged.
  const std::unique_ptr<TSimpleDrawParams> params = CopyDrawParams(Params);
  if (SymbolHeight() != 0.0f) params->SetSize(SymbolHeight());
  const double s = params->GetSymbolSize(*Symbol);
  if (params->GetViewAngle() != 0.0 && params->GetDrawOption(doUpright))
    return RotatedHit(P, Tol, *params, -params->GetViewAngle(), s, D);
  if (SymbolAngle() == 0.0) return UnrotatedHit(P, Tol, *params, s, D);
  return RotatedHit(P, Tol, *params, SymbolAngle(), s, D);
}

ObjectValue TGrSymbol::GetValue() const {
  ObjectValue v;
  v.Kind = TObjectValueKind::SymbolName;
  v.Text = Text;
  return v;
}

void TGrSymbol::SaveToRecord(ObjectSaveRecord& Rec) const {
  TNapis::SaveToRecord(Rec);
  // Must follow the base call, so that the symbol kind is what remains in the kind byte.
  Rec.SetKindByte(kTextKindSymbol);
}

std::unique_ptr<TActivePoints> TGrSymbol::CreateActivePoints(TDrawParamsImp& Params) const {
  auto points = std::make_unique<TSymbolActivePoints>(Params.Dims());
  GetSnapPoints(*points, &Params);
  return points;
}

void TGrSymbol::FillInfo(IGrObjInfo& Info) const { FillTextInfo(Info, "Symbol", "Nazwa"); }

std::unique_ptr<TClipBounds> TGrSymbol::CreateOutline(const TDrawParamsImp* Params) const {
  if (Symbol == nullptr) return nullptr;
  const std::unique_ptr<TSimpleDrawParams> params = CopyDrawParams(Params);
  if (SymbolHeight() != 0.0f) params->SetSize(SymbolHeight());
  const double s = params->GetSymbolSize(*Symbol);
  const TRealRect& b = Symbol->Bounds;
  switch (Symbol->BoundsKind) {
    case TSymbolBoundsKind::Round:
      // For a round symbol Left and Top hold the centre and Right the radius. Centre (1, 0) and
      // radius 3 at size 2 with the anchor at (10, 10) give centre (12, 10) and radius 6.
      return std::make_unique<TSymbolCircleBounds>(TRealPoint{Position.X + s * b.Left, Position.Y + s * b.Top},
                                                   s * b.Right);
    case TSymbolBoundsKind::Rectangle: {
      const TAffineMatrix m = Placement(Position, s, PlacedAngle(*params));
      TOcclusionBox box;
      // The box is one corner plus two edge vectors, which get the matrix's rotation and scale but
      // not its shift. A 4 by 2 rectangle at size 2 has edges (8, 0) and (0, 4); turned by a
      // quarter they are (0, 8) and (-4, 0).
      box.O = AffineTransformPoint(m, TRealPoint{b.Left, b.Top});
      box.A = TRealPoint{m.a * (b.Right - b.Left), m.d * (b.Right - b.Left)};
      box.B = TRealPoint{m.b * (b.Bottom - b.Top), m.e * (b.Bottom - b.Top)};
      return std::make_unique<TTextBounds>(box);
    }
    default:
      return nullptr;
  }
}

std::uint16_t TGrSymbol::GetCapabilities() const {
  // 0x58 is 0x40 + 0x10 + 0x08, the bits by which TWysKatSymbol::ApplyParams takes symbol, angle
  // and height.
  return static_cast<std::uint16_t>(TNapis::GetCapabilities() | 0x0058);
}

// A null Symbol gives false, since the cast of a null pointer is null.
bool TGrSymbol::HasDPISymbol() const { return dynamic_cast<const TDPISymbol*>(Symbol) != nullptr; }

void TGrSymbol::CopyFieldsFrom(const TEGraphObj& Source) {
  TNapis::CopyFieldsFrom(Source);
  if (const auto* s = dynamic_cast<const TGrSymbol*>(&Source)) Symbol = s->Symbol;
}

bool TGrSymbol::Edit(IPodwarstwa* Sublayer, int, TRealCanvas& Canvas, std::int32_t EraseColour) {
  // The position is searched for in Sublayer, because the copy has to replace this object there.
  const int index = ListIndexOf(Sublayer, *this);
  return EditOwnedCopy(ConvertToClass<TWysKatSymbol>(), Sublayer, index, Canvas, EraseColour);
}

TEditToolPtr TGrSymbol::EditKrzyz(IPodwarstwa* Sublayer, int, TRealCanvas& Canvas, std::int32_t Colour) {
  const int index = ListIndexOf(Sublayer, *this);
  // The released copy belongs to the tool, as the final true tells it; TWysKatSymbol::EditKrzyz
  // passes false because there the tool works on the object itself.
  TWysKatSymbol* copy = ConvertToClass<TWysKatSymbol>().release();
  return RequireObjectEditorsFor(copy, "TGrSymbol.EditKrzyz")
      .MakeEditTool(TEditToolKind::Symbol, *copy, Sublayer, index, Canvas, Colour, true);
}

// TWysKatSymbol.

bool TWysKatSymbol::Edit(IPodwarstwa* Sublayer, int Index, TRealCanvas& Canvas, std::int32_t EraseColour) {
  IObjectEditors& editors = RequireObjectEditors("TWysKatSymbol.Edit");
  TSymbolEditValues v;
  v.Height = Height;
  v.Angle = Angle;
  v.Name = Text;
  if (!editors.EditSymbol(v)) return false;
  // The fields change only inside the callback, since erasing needs the old placement; the lookup
  // comes after Text because it uses the new name.
  ApplyModalEdit(*this, Sublayer, Index, Canvas, EraseColour, [&] {
    Angle = v.Angle;
    Height = v.Height;
    Text = v.Name;
    Symbol = SymbolManager().GetSymbolByName(Text);
  });
  return true;
}

TEditToolPtr TWysKatSymbol::EditKrzyz(IPodwarstwa* Sublayer, int Index, TRealCanvas& Canvas,
                                      std::int32_t Colour) {
  return RequireObjectEditors("TWysKatSymbol.EditKrzyz")
      .MakeEditTool(TEditToolKind::Symbol, *this, Sublayer, Index, Canvas, Colour, false);
}

TWysKatSymbol::TWysKatSymbol(const TRealPoint& Position, TSymbol* Symbol, double Height, float Angle)
    : TGrSymbol(Position, Symbol), Height(static_cast<float>(Height)), Angle(Angle) {}

TWysKatSymbol::TWysKatSymbol(const ObjectSaveRecord& Rec)
    : TGrSymbol(Rec), Height(Rec.GetHeight()), Angle(Rec.GetAngle()) {}

void TWysKatSymbol::Draw(TRealCanvas& Canvas) const {
  ApplyColor(Canvas);
  // Height 0 leaves the size already set on the canvas in force.
  if (Height != 0.0f) Canvas.SetSize(Height);
  if (Symbol != nullptr)
    Canvas.DrawSymbol(Symbol, Position, Angle);
  else
    Canvas.VectorTextOutSimple(Text, Position, Angle);
}

void TWysKatSymbol::Transform(const TAffineMatrix& M) {
  TGrSymbol::Transform(M);
  double a = TransformAngle(M, Angle);
  // Brings a negative result back into the positive turn: -1.571 becomes about 4.712.
  if (a < 0.0) a += 2.0 * std::numbers::pi;
  Angle = static_cast<float>(a);
}

bool TWysKatSymbol::HitDistance(const TRealPoint& P, const TRealPoint& Tol, const TDrawParamsImp* Params,
                                double& D) const {
  // Handled here because TGrSymbol turns to the text test before it applies SymbolHeight; the name
  // would then be tested at the wrong size.
  if (Symbol == nullptr) {
    const std::unique_ptr<TSimpleDrawParams> params = CopyDrawParams(Params);
    if (Height != 0.0f) params->SetSize(Height);
    return TNapis::HitDistance(P, Tol, params.get(), D);
  }
  return TGrSymbol::HitDistance(P, Tol, Params, D);
}

void TWysKatSymbol::SaveToRecord(ObjectSaveRecord& Rec) const {
  TGrSymbol::SaveToRecord(Rec);
  Rec.SetHeight(Height);
  Rec.SetAngle(Angle);
}

void TWysKatSymbol::GetSnapPoints(IActivePoints& Points, const TDrawParamsImp* Params) const {
  if (Symbol == nullptr) {
    Points.SetCount(0);
    return;
  }
  const std::unique_ptr<TSimpleDrawParams> params = CopyDrawParams(Params);
  if (Height != 0.0f) params->SetSize(Height);
  const double s = params->GetSymbolSize(*Symbol);
  const TAffineMatrix m = Placement(Position, s, PlacedAngle(*params));
  const TRealRect& b = Symbol->Bounds;
  TRealPoint u[8];
  if (Symbol->BoundsKind == TSymbolBoundsKind::Round) {
    // The circle is treated as its enclosing square, so both kinds of bounds give the same point
    // order: four side midpoints, then four corners.
    const double cx = b.Left, cy = b.Top, r = b.Right;
    u[0] = {cx - r, cy};
    u[1] = {cx + r, cy};
    u[2] = {cx, cy - r};
    u[3] = {cx, cy + r};
    u[4] = {cx + r, cy - r};
    u[5] = {cx + r, cy + r};
    u[6] = {cx - r, cy + r};
    u[7] = {cx - r, cy - r};
  } else {
    // For a box from (0, 0) to (4, 2) the midpoint is (2, 1), so the first point is (0, 1) and the
    // sixth the corner (4, 2).
    const double mx = (b.Left + b.Right) / 2.0, my = (b.Top + b.Bottom) / 2.0;
    u[0] = {b.Left, my};
    u[1] = {b.Right, my};
    u[2] = {mx, b.Top};
    u[3] = {mx, b.Bottom};
    u[4] = {b.Right, b.Top};
    u[5] = {b.Right, b.Bottom};
    u[6] = {b.Left, b.Bottom};
    u[7] = {b.Left, b.Top};
  }
  for (int i = 0; i < 8; ++i) Points.SetPoint(i, AffineTransformPoint(m, u[i]));
  // All eight points are written but only the first four are counted; the corners lie beyond the
  // count.
  Points.SetCount(4);
}

void TWysKatSymbol::FillInfo(IGrObjInfo& Info) const {
  TGrSymbol::FillInfo(Info);
  // With height 0 the cell keeps what the base put there.
  if (Height != 0.0f) Info.SetValue(10, 1, FloatToText(Height));
  Info.SetValue(10, 2, CursorFormat().FormatAngle(Angle));
}

int TWysKatSymbol::ApplyParams(std::uint16_t Mask, const TBlockEValues& Dialog) {
  bool any = false;
  if ((Mask & kBlockKat) != 0) {
    Angle = static_cast<float>(Dialog.Angle());
    any = true;
  }
  if ((Mask & kBlockHght) != 0) {
    Height = static_cast<float>(Dialog.Height());
    any = true;
  }
  if ((Mask & kBlockSymbol) != 0) {
    Text = Dialog.SymbolText();
    // Needs the new Text from the line above; a name the library lacks leaves Symbol null and the
    // object is drawn as its name.
    Symbol = SymbolManager().GetSymbolByName(Text);
    any = true;
  }
  if (any) MarkChanged();
  return any ? 1 : 0;
}

// Height and angle must be exactly equal, and a plain TGrSymbol never matches.
bool TWysKatSymbol::SameGeometry(const TEGraphObj& Other) const {
  const auto* o = dynamic_cast<const TWysKatSymbol*>(&Other);
  return TGrSymbol::SameGeometry(Other) && o != nullptr && o->Height == Height && o->Angle == Angle;
}

void TWysKatSymbol::CopyFieldsFrom(const TEGraphObj& Source) {
  TGrSymbol::CopyFieldsFrom(Source);
  // A source without height and angle leaves this object's own values in place.
  if (const auto* s = dynamic_cast<const TWysKatSymbol*>(&Source)) {
    Height = s->Height;
    Angle = s->Angle;
  }
}
