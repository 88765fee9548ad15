/*
 * Gives lines, circles and arcs one shared style behaviour: each class holds a TSpecStyle and
 * wraps the methods of its geometric base class. A style arrives from a save record, the style
 * dialog, a block edit or another object, and goes out to the canvas, a record or the information
 * rows. Drawing sets the style before calling the base, because the base draws with the canvas
 * state it finds. Saving and information run the base first and add the style to its result. The
 * three templates in the unnamed namespace hold the steps that are the same for all three classes.
 */
#include "objects/kinds/styledlines.h"

#include "drawing/realcanvas.h"
#include "foundation/geometry/rounding.h"
#include "objects/interfaces/edittoolsi.h"
#include "objects/interfaces/layerobji.h"
#include "objects/libraries/linestylelib.h"
#include "objects/interfaces/sublayeri.h"
#include "objects/interfaces/viewi.h"

// The style record.

void TSpecStyle::InitStyle(const TLine* Def, double Mult, std::uint8_t Thick) {
  LineDef = Def;
  Multiplier = static_cast<float>(Mult);
  Thickness = Thick;
}

void TSpecStyle::InitStyleFromRecord(const ObjectSaveRecord& Rec) {
  Multiplier = static_cast<float>(Rec.GetMultiplier());
  LineDef = LineManager().GetLine(Rec.GetStyleNumber());
  Thickness = Rec.GetThickness();
}

// The style source is set even when it is null, so a style left on the canvas by an earlier object
// does not carry over to this one.
void TSpecStyle::ApplyStyle(TRealCanvas& Canvas) const {
  Canvas.SetStyleSource(LineDef);
  if (Multiplier != 0.0f) Canvas.LineStyleFactor = Multiplier;
  Canvas.Pen->SetWidthByIndex(Thickness);
}

TStoreResult TSpecStyle::SaveStyle(ObjectSaveRecord& Rec) const {
  // Merges the thickness into the kind byte without touching its other bits: thickness 2 turns
  // 0x01 into 0x11. The mask also keeps a value above 3 from spilling into the neighbouring bits.
  const auto kind = static_cast<std::uint8_t>((Rec.GetKindByte() & ~kThicknessMask) |
                                              ((Thickness << kThicknessShift) & kThicknessMask));
  Rec.SetKindByte(kind);
  // Without a LineDef the number already in the record stays, so the caller's record decides which
  // style is read back.
  if (LineDef != nullptr) Rec.SetStyleNumber(LineDef->Number);
  return Rec.SetMultiplier(Multiplier);
}

const char* TSpecStyle::ThicknessName(std::uint8_t T) {
  // The two stored bits can also hold 3; it falls to the default name along with 0.
  switch (T) {
    case 1:
      return "Cienka";
    case 2:
      return "Gruba";
    default:
      return "Domyślna";
  }
}

void TSpecStyle::FillStyleInfo(IGrObjInfo& Info, int Row) const {
  Info.SetLabel(Row, 0, "Typ linii");
  Info.SetValue(Row, 1, LineDef != nullptr ? LineDef->Name : std::string("Domyślny"));
  if (LineDef != nullptr) {
    Info.SetLabel(Row, 2, "Nr");
    Info.SetValue(Row, 2, std::to_string(LineDef->Number));
  }
  Info.SetLabel(Row + 1, 0, "Grubość");
  Info.SetValue(Row + 1, 1, ThicknessName(Thickness));
  Info.SetLabel(Row + 1, 2, "Mnożnik");
  // Rounding to thousandths hides the float's binary tail: 0.1f widens to about 0.1000000015,
  // becomes 100 after scaling and rounding, and is shown as 0.1. Zero is tested first because it
  // means the default, not a factor.
  if (Multiplier == 0.0f)
    Info.SetValue(Row + 1, 2, "Domyślny");
  else
    Info.SetValue(Row + 1, 2,
                  FloatToText(static_cast<double>(Round(static_cast<long double>(Multiplier) * 1000.0L)) * 0.001));
}

int TSpecStyle::ReadBlockStyle(std::uint16_t Mask, const TBlockEValues& Dialog) {
  if ((Mask & kBlockTypLinii) != 0) LineDef = Dialog.LineDef();
  if ((Mask & kBlockGrubosc) != 0) {
    // The index is clamped to the three known thicknesses: -1 becomes 0 and 5 becomes 2.
    const int t = Dialog.GruboscIndex();
    Thickness = static_cast<std::uint8_t>(t < 0 ? 0 : (t > 2 ? 2 : t));
  }
  if ((Mask & kBlockMnoznik) != 0) Multiplier = static_cast<float>(Dialog.Multiplier());
  // Reports that a style field was selected, not that its value differs: writing the same
  // thickness again still gives 1.
  return (Mask & 7) != 0 ? 1 : 0;
}

// Styles match by library entry, not by name or number, and the multipliers must be exactly equal.
bool TSpecStyle::SameStyle(const TSpecStyle& Other) const {
  return LineDef == Other.LineDef && Thickness == Other.Thickness && Multiplier == Other.Multiplier;
}

bool EditSpecStyle(TLiniowyObj& Obj, TSpecStyle& S, IPodwarstwa* Sublayer, int Index, TRealCanvas& Canvas,
                   std::int32_t EraseColour) {
  IObjectEditors& editors = RequireObjectEditors("EditSpecStyle");
  // The dialog works on this copy, so a cancelled edit leaves S as it was.
  TLineStyleEditValues v;
  v.Thickness = S.Thickness;
  v.LineDef = S.LineDef;
  v.Multiplier = S.Multiplier;
  if (!editors.EditLineStyle(v, Sublayer)) return false;
  // S may change only inside the callback: the old picture has to be drawn with the old style to
  // be erased, and the new one with the new style.
  ApplyModalEdit(Obj, Sublayer, Index, Canvas, EraseColour, [&] {
    S.Thickness = v.Thickness;
    S.LineDef = v.LineDef;
    S.Multiplier = v.Multiplier;
  });
  return true;
}

namespace {

// Marks the object changed only when a style bit was in Mask, so a block edit of other fields
// leaves it unmarked.
template <class T>
int ApplyStyleParams(T& Obj, std::uint16_t Mask, const TBlockEValues& Dialog) {
  const int r = Obj.Style.ReadBlockStyle(Mask, Dialog);
  if (r == 1) Obj.MarkChanged();
  return r;
}

// A source of another class carries no matching style; the object then keeps its own.
template <class T>
void CopyStyle(T& Obj, const TEGraphObj& Source) {
  if (const auto* s = dynamic_cast<const T*>(&Source)) Obj.Style.InitStyleCopy(s->Style);
}

// Objects of different classes never match here, even with equal style values, because the cast
// fails first.
template <class T>
bool SameStyleOf(const T& Obj, const TEGraphObj& Other) {
  const auto* o = dynamic_cast<const T*>(&Other);
  return o != nullptr && Obj.Style.SameStyle(o->Style);
}

}  // namespace

// Lines.

TLiniaSpecjalna::TLiniaSpecjalna(const TRealPoint& A, const TRealPoint& B, const TLine* LineDef,
                                 double Multiplier)
    : TDefSpecLinia(A, B) {
  // Thickness 0 leaves the new line at the default width until an edit changes it.
  Style.InitStyle(LineDef, Multiplier, 0);
}

TLiniaSpecjalna::TLiniaSpecjalna(const ObjectSaveRecord& Rec) : TDefSpecLinia(Rec) {
  Style.InitStyleFromRecord(Rec);
}

bool TLiniaSpecjalna::Edit(IPodwarstwa* Sublayer, int Index, TRealCanvas& Canvas, std::int32_t EraseColour) {
  return EditSpecStyle(*this, Style, Sublayer, Index, Canvas, EraseColour);
}

void TLiniaSpecjalna::Draw(TRealCanvas& Canvas) const {
  ApplyColor(Canvas);
  Style.ApplyStyle(Canvas);
  TDefSpecLinia::Draw(Canvas);
}

// Unlike Draw, this sets no colour itself; only the style is applied before the base draws.
void TLiniaSpecjalna::DrawTransformed(TRealCanvas& Canvas, const TAffineMatrix& M) const {
  Style.ApplyStyle(Canvas);
  TDefSpecLinia::DrawTransformed(Canvas, M);
}

void TLiniaSpecjalna::DrawMoved(TRealCanvas& Canvas, const TRealPoint& D) const {
  Style.ApplyStyle(Canvas);
  TDefSpecLinia::DrawMoved(Canvas, D);
}

void TLiniaSpecjalna::SaveToRecord(ObjectSaveRecord& Rec) const {
  // The base must write first: SaveStyle merges its bits into the kind byte it finds, and a later
  // write of that byte could drop them.
  TDefSpecLinia::SaveToRecord(Rec);
  Style.SaveStyle(Rec);
}

void TLiniaSpecjalna::FillInfo(IGrObjInfo& Info) const {
  TDefSpecLinia::FillInfo(Info);
  // The style fills rows 11 and 12, directly after the rows kept for the geometry.
  Style.FillStyleInfo(Info, 11);
}

int TLiniaSpecjalna::ApplyParams(std::uint16_t Mask, const TBlockEValues& Dialog) {
  return ApplyStyleParams(*this, Mask, Dialog);
}

bool TLiniaSpecjalna::SameGeometry(const TEGraphObj& Other) const {
  return TDefSpecLinia::SameGeometry(Other) && SameStyleOf(*this, Other);
}

// The base copies the shared fields and CopyStyle adds the style, so a clone draws like its
// source.
void TLiniaSpecjalna::CopyFieldsFrom(const TEGraphObj& Source) {
  TDefSpecLinia::CopyFieldsFrom(Source);
  CopyStyle(*this, Source);
}

// Circles.

TOkragSpecjalny::TOkragSpecjalny(const ObjectSaveRecord& Rec) : TDefSpecOkrag(Rec) {
  Style.InitStyleFromRecord(Rec);
}

bool TOkragSpecjalny::Edit(IPodwarstwa* Sublayer, int Index, TRealCanvas& Canvas, std::int32_t EraseColour) {
  return EditSpecStyle(*this, Style, Sublayer, Index, Canvas, EraseColour);
}

void TOkragSpecjalny::Draw(TRealCanvas& Canvas) const {
  ApplyColor(Canvas);
  Style.ApplyStyle(Canvas);
  TDefSpecOkrag::Draw(Canvas);
}

void TOkragSpecjalny::DrawTransformed(TRealCanvas& Canvas, const TAffineMatrix& M) const {
  Style.ApplyStyle(Canvas);
  TDefSpecOkrag::DrawTransformed(Canvas, M);
}

void TOkragSpecjalny::DrawMoved(TRealCanvas& Canvas, const TRealPoint& D) const {
  Style.ApplyStyle(Canvas);
  TDefSpecOkrag::DrawMoved(Canvas, D);
}

// Same order as for lines: geometry and kind byte first, then the thickness bits on top.
void TOkragSpecjalny::SaveToRecord(ObjectSaveRecord& Rec) const {
  TDefSpecOkrag::SaveToRecord(Rec);
  Style.SaveStyle(Rec);
}

void TOkragSpecjalny::FillInfo(IGrObjInfo& Info) const {
  TDefSpecOkrag::FillInfo(Info);
  Style.FillStyleInfo(Info, 11);
}

int TOkragSpecjalny::ApplyParams(std::uint16_t Mask, const TBlockEValues& Dialog) {
  return ApplyStyleParams(*this, Mask, Dialog);
}

// Geometry is compared first; the style is looked at only when that agrees.
bool TOkragSpecjalny::SameGeometry(const TEGraphObj& Other) const {
  return TDefSpecOkrag::SameGeometry(Other) && SameStyleOf(*this, Other);
}

void TOkragSpecjalny::CopyFieldsFrom(const TEGraphObj& Source) {
  TDefSpecOkrag::CopyFieldsFrom(Source);
  CopyStyle(*this, Source);
}

// Arcs.

TLukSpecjalny::TLukSpecjalny(const ObjectSaveRecord& Rec) : TDefSpecLuk(Rec) { Style.InitStyleFromRecord(Rec); }

bool TLukSpecjalny::Edit(IPodwarstwa* Sublayer, int Index, TRealCanvas& Canvas, std::int32_t EraseColour) {
  return EditSpecStyle(*this, Style, Sublayer, Index, Canvas, EraseColour);
}

void TLukSpecjalny::Draw(TRealCanvas& Canvas) const {
  ApplyColor(Canvas);
  Style.ApplyStyle(Canvas);
  TDefSpecLuk::Draw(Canvas);
}

void TLukSpecjalny::DrawTransformed(TRealCanvas& Canvas, const TAffineMatrix& M) const {
  Style.ApplyStyle(Canvas);
  TDefSpecLuk::DrawTransformed(Canvas, M);
}

void TLukSpecjalny::DrawMoved(TRealCanvas& Canvas, const TRealPoint& D) const {
  Style.ApplyStyle(Canvas);
  TDefSpecLuk::DrawMoved(Canvas, D);
}

void TLukSpecjalny::SaveToRecord(ObjectSaveRecord& Rec) const {
  TDefSpecLuk::SaveToRecord(Rec);
  Style.SaveStyle(Rec);
}

void TLukSpecjalny::FillInfo(IGrObjInfo& Info) const {
  TDefSpecLuk::FillInfo(Info);
  // Arcs start the style at row 14 instead of 11, so it takes rows 14 and 15.
  Style.FillStyleInfo(Info, 14);
}

int TLukSpecjalny::ApplyParams(std::uint16_t Mask, const TBlockEValues& Dialog) {
  return ApplyStyleParams(*this, Mask, Dialog);
}

bool TLukSpecjalny::SameGeometry(const TEGraphObj& Other) const {
  return TDefSpecLuk::SameGeometry(Other) && SameStyleOf(*this, Other);
}

// A plain arc as source supplies only the base fields; Style stays as it is.
void TLukSpecjalny::CopyFieldsFrom(const TEGraphObj& Source) {
  TDefSpecLuk::CopyFieldsFrom(Source);
  CopyStyle(*this, Source);
}
