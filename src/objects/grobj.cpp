/*
 * Supplies the shared behaviour of graphic objects: neutral default answers, bit arithmetic on the
 * header words, and copying, drawing and freeing. Copies run through CreateNew and CopyFieldsFrom,
 * so a class that overrides those two also gets Clone, ConvertToClass, Assign and the drawings
 * made from a changed clone. The distance queries likewise build on IsNear, DistanceTo and
 * ProjectPoint. Some defaults raise ENotImplemented instead of answering, so callers must know the
 * class supports the operation. Owners clear their bit first and call FreeGraphObj afterwards; for
 * blocks this needs a block manager to have been set.
 */
#include "objects/grobj.h"

#include <cmath>

#include "drawing/realcanvas.h"
#include "foundation/containers/slabpool.h"
#include "foundation/errors.h"
#include "objects/saverecord.h"
#include "objects/interfaces/scalecorri.h"
#include "objects/interfaces/sublayeri.h"
#include "objects/interfaces/viewi.h"

namespace {

// Not owned here: SetBlockManager replaces the pointer without deleting the old manager. While it
// is null, UnmarkInBlock leaves the InBlock bit set, and FreeGraphObj then keeps the object.
IBlockManager* gBlockManager = nullptr;

// Frees a clone on every path, also when its drawing raises.
template <class Change>
void DrawChangedClone(const TEGraphObj& Obj, TRealCanvas& Canvas, Change change) {
  // The base copy path does not carry ColourWord, so the clone starts with the default colour and
  // no highlight unless its class copies more.
  std::unique_ptr<TEGraphObj> clone = Obj.Clone();
  change(*clone);
  clone->Draw(Canvas);
}

}  // namespace

IBlockManager* GetBlockManager() { return gBlockManager; }
void SetBlockManager(IBlockManager* Manager) { gBlockManager = Manager; }

void* TEGraphObj::operator new(std::size_t Size) {
  if constexpr (kGraphObjPooled) return GraphObjPool().Allocate(Size);
  return ::operator new(Size);
}

void TEGraphObj::operator delete(void* P, std::size_t Size) noexcept {
  // The destructor is virtual, so Size is that of the complete object even when deleting through a
  // base pointer, and matches what operator new was given. Both functions must test the same
  // constant, or pool memory would reach the heap.
  if constexpr (kGraphObjPooled) GraphObjPool().Release(P, Size);
  else ::operator delete(P);
}

TEGraphObj::TEGraphObj() : IndexWord(kIndexChanged), ColourWord(kColourNewObject), IdentWord(0) {}

// The index mask keeps bits 27 to 31 of the record out of the header word. A stray bit 27 to 30
// would count as an owner, and FreeGraphObj would not delete the object.
TEGraphObj::TEGraphObj(const ObjectSaveRecord& Rec)
    : IndexWord(Rec.GetIndex() & kIndexMask),
      ColourWord(kColourNewObject),
      IdentWord((Rec.GetIdentifier() & kIdentOperatMask) | (Rec.IsArchived() ? kIdentArchived : 0)) {}

TEGraphObj::~TEGraphObj() = default;

// The order sets the priority: colour mode, then highlight, then the object's own colour. A
// highlight field of 0x10000000 shifted right by 27 gives highlight 2.
void TEGraphObj::ApplyColor(TRealCanvas& Canvas) const {
  const std::uint32_t mode = ColourWord & kColourModeMask;
  if (mode == kColourModeSpecial) {
    Canvas.SetSpecialColor();
    return;
  }
  if (mode != 0) return;  // modes 1 and 2 leave the pen colour as it is
  const std::uint32_t highlight = (ColourWord & kColourHighlightMask) >> kColourHighlightShift;
  if (highlight != 0) {
    Canvas.SetHighlightColor(static_cast<int>(highlight));
    return;
  }
  // The default bit travels with the RGB, so a new object passes 0x01000000, which differs from
  // plain black, 0.
  Canvas.Pen->SetColor(ColourWord & (kColourDefault | kColourRgb));
}

TRealPoint TEGraphObj::GetStartPoint() const { return TRealPoint{}; }
TRealPoint TEGraphObj::GetEndPoint() const { return GetStartPoint(); }

TPointRec TEGraphObj::GetStartPoint3() const {
  const TRealPoint p = GetStartPoint();
  return TPointRec{p.X, p.Y, 0.0f};
}

// Falls back to the 3D start, not to GetEndPoint. A class with a separate end point must override
// this as well as the 2D version.
TPointRec TEGraphObj::GetEndPoint3() const { return GetStartPoint3(); }

TRealPoint TEGraphObj::GetPointN(int N) const {
  if (N == 1) return GetStartPoint();
  if (N == 2) return GetEndPoint();
  return TRealPoint{};
}

TPointRec TEGraphObj::GetPointN3(int N) const {
  if (N == 1) return GetStartPoint3();
  if (N == 2) return GetEndPoint3();
  return TPointRec{};
}

// This object supplies the class and Source the fields. The two may differ in class, since
// CopyFieldsFrom takes any TEGraphObj.
std::unique_ptr<TEGraphObj> TEGraphObj::CreateCopy(const TEGraphObj& Source) const {
  std::unique_ptr<TEGraphObj> n = CreateNew();
  n->CopyFieldsFrom(Source);
  return n;
}

std::unique_ptr<TEGraphObj> TEGraphObj::ToExtendedClass() const { return Clone(); }
std::unique_ptr<TEGraphObj> TEGraphObj::ExtendedCopyOrNil() const { return ToExtendedClass(); }

void TEGraphObj::DrawTransformed(TRealCanvas& Canvas, const TAffineMatrix& M) const {
  DrawChangedClone(*this, Canvas, [&](TEGraphObj& c) { c.Transform(M); });
}

void TEGraphObj::DrawMoved(TRealCanvas& Canvas, const TRealPoint& D) const {
  DrawChangedClone(*this, Canvas, [&](TEGraphObj& c) { c.Move(D); });
}

void TEGraphObj::DrawPointTransformed(TRealCanvas& Canvas, int N, const TAffineMatrix& M) const {
  DrawChangedClone(*this, Canvas, [&](TEGraphObj& c) { c.TransformPoint(N, M); });
}

void TEGraphObj::TransformPoint(int N, const TAffineMatrix& M) { Transform(M); }

TRealRect TEGraphObj::GetBoundsFor(const TDrawParamsImp* Params) const { return GetBounds(); }

bool TEGraphObj::IsSimpleDraw() const { return true; }

void TEGraphObj::BendAroundCircle(double R, double A0) {
  throw ENotImplemented("TEGraphObj.BendAroundCircle");
}

bool TEGraphObj::IsNear(const TRealPoint& P, const TRealPoint& Tol, const TDrawParamsImp* Params) const {
  return false;
}

bool TEGraphObj::HitDistance(const TRealPoint& P, const TRealPoint& Tol, const TDrawParamsImp* Params,
                             double& D) const {
  if (!IsNear(P, Tol, Params)) return false;
  D = DistanceTo(P, Params);
  return true;
}

double TEGraphObj::DistanceTo(const TRealPoint& P, const TDrawParamsImp* Params) const { return 1e100; }

void TEGraphObj::ProjectPoint(const TRealPoint& P, const TDrawParamsImp* Params, TPointRec& Q) const {}

// Passes no drawing parameters, so overrides of IsNear and DistanceTo must accept nullptr.
double TEGraphObj::DistanceIfNear(const TRealPoint& P, const TRealPoint& Tol) const {
  if (IsNear(P, Tol, nullptr)) return DistanceTo(P, nullptr);
  return -1.0;
}

void TEGraphObj::NearestPoint(const TRealPoint& P, TPointRec& Q) const { ProjectPoint(P, nullptr, Q); }

int TEGraphObj::NearestEndIndex(const TRealPoint& P) const {
  // Starting from P matters where ProjectPoint leaves Q alone: the end test then runs on P itself
  // instead of on an unset point.
  TPointRec q{P.X, P.Y, 0.0f};
  NearestPoint(P, q);
  return EndPointIndex(TRealPoint{q.X, q.Y});
}

void TEGraphObj::DrawMarker(TRealCanvas& Canvas) const {}

double TEGraphObj::GetLength() const { return 0.0; }

std::string TEGraphObj::GetText() const { return std::string(); }

ObjectValue TEGraphObj::GetValue() const {
  ObjectValue v;
  v.Text = GetText();
  // Empty text selects the number, so a text object whose text is empty reports its length.
  if (v.Text.empty()) {
    v.Kind = TObjectValueKind::Number;
    v.Number = GetLength();
  } else {
    v.Kind = TObjectValueKind::Text;
  }
  return v;
}

double TEGraphObj::GetCorrectedLength(const IScaleCorrection* Corr, double D) const {
  if (Corr == nullptr) return D;
  return CorrectDistanceMid(*Corr, GetStartPoint(), GetEndPoint(), D);
}

void TEGraphObj::AppendPathPoints(const TRealPoint& From, TRealPointsList& List, TRealPoint& Far) const {
  Far = GetStartPoint();
}

double TEGraphObj::RayDistanceY(const TRealPoint& P) const { return -1.0; }

// The start is tested first, so when both ends coincide the answer is 1.
int TEGraphObj::EndPointIndex(const TRealPoint& P) const {
  if (SameRealPoint(P, GetStartPoint())) return 1;
  if (SameRealPoint(P, GetEndPoint())) return 2;
  return 0;
}

double TEGraphObj::GetDirectionAt(int N) const { return 0.0; }

bool TEGraphObj::IsZeroLength() const { return false; }

double TEGraphObj::GetAreaTerm(bool Dir, const TRealPoint& Origin) const { return 0.0; }

// Clear comes first, so a class adding fields must call this before it writes its own.
void TEGraphObj::SaveToRecord(ObjectSaveRecord& Rec) const {
  Rec.Clear();
  Rec.SetIndex(GetIndex());
  Rec.SetIdentifier(IdentWord);
}

bool TEGraphObj::IsSameObject(const TEGraphObj* Other) const {
  if (Other == this) return true;
  // Because this object is unowned and all bits must agree, Other must be unowned too: 0x0000000C
  // does not match 0x4000000C, the same index held by a list.
  return Other != nullptr && IsUnowned() && IndexWord == Other->IndexWord;
}

bool TEGraphObj::Edit(IPodwarstwa* Sublayer, int Index, TRealCanvas& Canvas, std::int32_t EraseColour) {
  return false;
}

void TEGraphObj::NextField(std::string& Field) {}

void TEGraphObj::ReplaceField(const std::string& Field, const std::string& Value) {}

int TEGraphObj::HitActivePoint(const TRealPoint& P, const IActivePoints& Points,
                               const TDrawParamsImp* Params) const {
  return Points.HitTest(P);
}

TEditToolPtr TEGraphObj::EditKrzyz(IPodwarstwa* Sublayer, int Index, TRealCanvas& Canvas,
                                   std::int32_t Colour) {
  throw ENotImplemented("TEGraphObj.EditKrzyz");
}

std::unique_ptr<TActivePoints> TEGraphObj::CreateActivePoints(TDrawParamsImp& Params) const {
  throw ENotImplemented("TEGraphObj.CreateActivePoints");
}

void TEGraphObj::GetSnapPoints(IActivePoints& Points, const TDrawParamsImp* Params) const {}

void TEGraphObj::FillInfo(IGrObjInfo& Info) const {
  if (IsArchived()) {
    Info.SetValue(1, 1, "Z archiwum");
    Info.SetLabel(5, 1, "Usunął");
  } else {
    Info.SetLabel(5, 1, "Modyfikował");
  }
}

std::unique_ptr<TClipBounds> TEGraphObj::CreateOutline(const TDrawParamsImp* Params) const {
  throw ENotImplemented("TEGraphObj.CreateOutline");
}

std::unique_ptr<TEGraphObj> TEGraphObj::CreateBaseCopy() const { return Clone(); }

bool TEGraphObj::IsStraightLine() const { return false; }

bool TEGraphObj::IsLinearObj() const { return false; }

bool TEGraphObj::GetDashInterval(float& A, float& B) const {
  throw ENotImplemented("TEGraphObj.GetDashInterval");
}

void TEGraphObj::GetAuxLines(const TDrawParamsImp* Params, TAuxLines& Lines) const {
  // Entries left from an earlier call are freed here, so the caller may reuse the array.
  for (auto& line : Lines) line.reset();
}

std::uint16_t TEGraphObj::GetCapabilities() const { return kCapsBase; }

int TEGraphObj::ApplyParams(std::uint16_t Mask, const TBlockEValues& Dialog) {
  throw ENotImplemented("TEGraphObj.ApplyParams");
}

bool TEGraphObj::HasDPISymbol() const { return false; }

bool TEGraphObj::SameGeometry(const TEGraphObj& Other) const { return true; }

// Clears the first entry alone; later entries keep what they held.
void TEGraphObj::CreateTopologySegments(TTopologySegments& Segs, double Ext) { Segs[0].reset(); }

// GetIdent drops the Archived bit and SetIdent keeps the target's, so a copy of an archived object
// is not itself archived.
void TEGraphObj::CopyFieldsFrom(const TEGraphObj& Source) { SetIdent(Source.GetIdent()); }

void TEGraphObj::SetIndex(std::uint32_t I) { IndexWord = (IndexWord & ~kIndexMask) | (I & kIndexMask); }

// Owner bits survive because the owners still hold the object. With IndexWord 0xC0000000 and I = 7
// the result is 0x40000007; SetIndexChanged would give 0xC0000007.
void TEGraphObj::SetIndexUnchanged(std::uint32_t I) {
  IndexWord = (IndexWord & kIndexOwnerBits) | (I & kIndexMask);
}

void TEGraphObj::SetIndexChanged(std::uint32_t I) {
  IndexWord = (IndexWord & kIndexOwnerBits) | kIndexChanged | (I & kIndexMask);
}

void TEGraphObj::UnmarkInList(TEGraphObj* Obj) {
  if (Obj != nullptr) Obj->IndexWord &= ~kIndexInList;
}

void TEGraphObj::UnmarkInBlock(TEGraphObj* Obj, const TBlock* Block) {
  IBlockManager* manager = GetBlockManager();
  if (Obj == nullptr || manager == nullptr) return;
  // One bit stands for membership in however many blocks, so the manager must be asked whether
  // another block still holds the object before it is cleared.
  if (!manager->IsInOtherBlock(*Obj, Block)) Obj->IndexWord &= ~kIndexInBlock;
}

// A bit, not a counter: marking the same side twice is undone by a single UnmarkUndoRef.
void TEGraphObj::MarkUndoRef(bool BeforeState) { IndexWord |= BeforeState ? kIndexUndoBefore : kIndexUndoAfter; }

void TEGraphObj::UnmarkUndoRef(TEGraphObj* Obj, bool BeforeState) {
  if (Obj != nullptr) Obj->IndexWord &= ~(BeforeState ? kIndexUndoBefore : kIndexUndoAfter);
}

// Clearing the default bit makes the new colour take effect: 0x01000000 with C = 0xFF becomes
// 0x000000FF.
void TEGraphObj::SetKolor(std::uint32_t C) {
  ColourWord = (ColourWord & ~(kColourRgb | kColourDefault)) | (C & kColourRgb);
}

// The RGB bits stay stored, so switching the default off brings the earlier colour back.
void TEGraphObj::SetDefaultColor(bool B) {
  if (B)
    ColourWord |= kColourDefault;
  else
    ColourWord &= ~kColourDefault;
}

// V is the field in place, not a number from 1 to 3: passing 2 would store 0, while
// HighlightWord(2) gives 0x10000000.
void TEGraphObj::SetHighlightIndex(std::uint32_t V) {
  ColourWord = (ColourWord & ~kColourHighlightMask) | (V & kColourHighlightMask);
}

void TEGraphObj::SetColorMode(std::uint32_t V) {
  ColourWord = (ColourWord & ~kColourModeMask) | (V & kColourModeMask);
}

void TEGraphObj::SetIdent(std::uint32_t I) {
  IdentWord = (IdentWord & kIdentArchived) | (I & kIdentOperatMask);
}

std::unique_ptr<TEGraphObj> TEGraphObj::Clone() const { return CreateCopy(*this); }

std::unique_ptr<TEGraphObj> TEGraphObj::ConvertToClass(const TEGraphObj& Prototype) const {
  std::unique_ptr<TEGraphObj> n = Prototype.CreateNew();
  n->CopyFieldsFrom(*this);
  return n;
}

// Both words are put back in case an override of CopyFieldsFrom alters them. Assigning therefore
// does not set Changed; a caller that needs it calls MarkChanged.
void TEGraphObj::Assign(const TEGraphObj& Source) {
  if (&Source == this) return;
  const std::uint32_t index = IndexWord;
  const std::uint32_t colour = ColourWord;
  CopyFieldsFrom(Source);
  IndexWord = index;
  ColourWord = colour;
}

void TEGraphObj::DrawWithLayer(IPodwarstwa& Sublayer, TRealCanvas& Canvas, std::int32_t Colour) const {
  Sublayer.PrepareCanvas(Canvas);
  // The colour must follow PrepareCanvas, which sets up the canvas for the sublayer, and precede
  // the save, so that the saved state includes it.
  if (Colour != -1) {
    Canvas.Pen->SetColor(static_cast<std::uint32_t>(Colour));
    Canvas.SaveCanvasState();
  }
  Draw(Canvas);
}

// With IndexWord 0x60000000 (list and undo before-state), the list clears its bit and this call
// does nothing; once the undo entry clears its own, the next call deletes.
void FreeGraphObj(TEGraphObj* Obj) {
  if (Obj != nullptr && Obj->IsUnowned()) delete Obj;
}

// Y / R turns arc length into an angle, so R must not be 0. With R = 10, A0 = 0 and P = (2, 5*pi),
// the angle is pi/2 and the radius 12, giving about (0, 12). Both are computed before P is
// overwritten.
void PolarWrapPoint(TRealPoint& P, double R, double A0) {
  const double a = P.Y / R + A0;
  const double r = P.X + R;
  P = TRealPoint{r * std::cos(a), r * std::sin(a)};
}

double VectorAzimuth(double dX, double dY) { return Azimuth(dX, dY); }
