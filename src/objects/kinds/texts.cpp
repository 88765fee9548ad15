/*
 * Draws, bounds, hit-tests, edits and stores text labels placed by an anchor point. Work that
 * needs the text's real extent runs along one path: CopyDrawParams makes a private parameter copy,
 * the virtual PrepareParams puts the object's own settings into it, MeasureText or BuildStrokes
 * yields the text in font units, and GetTextTransform places it in the world. Base methods pick up
 * the properties of later classes through virtuals such as TextAngle and BoundsLength. Saving,
 * copying, comparing and filling the information rows call the parent's version first and then add
 * to it or overwrite it.
 */
#include "objects/kinds/texts.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "drawing/realcanvas.h"
#include "objects/activepoints.h"
#include "objects/clipbounds.h"
#include "objects/interfaces/edittoolsi.h"
#include "objects/kinds/layerline.h"
#include "objects/interfaces/layerobji.h"
#include "objects/saverecord.h"
#include "objects/interfaces/sublayeri.h"
#include "objects/interfaces/viewi.h"

namespace {

// The straight segment test the stroke text asks for every stroke.
class TSegmentHit final : public IStrokeSegmentHit {
 public:
  bool SegmentHitDistance(const TRealPoint& A, const TRealPoint& B, const TRealPoint& P,
                          const TRealPoint& Tol, double& D) override {
    // A temporary line is built for each stroke segment, so that strokes are measured by the same
    // HitDistance as drawn lines; it gets no drawing parameters.
    const TDefSpecLinia line(A, B);
    return line.HitDistance(P, Tol, nullptr, D);
  }
};

// U runs across the baseline and V along it, so a line parallel to the text keeps U fixed. With
// a=0, b=2, c=10, d=-2, e=0, f=20 the font point U=1, V=3 lands at X = 6 + 10 = 16, Y = -2 + 20 =
// 18.
TRealPoint FontToWorld(const TAffineMatrix& T, double U, double V) {
  return TRealPoint{T.a * U + T.b * V + T.c, T.d * U + T.e * V + T.f};
}

std::string CoordText(double V) { return CursorFormat().FormatCoord(V); }

// H is half the side: P (10, 10) with H 6 gives 4..16 on both axes.
TRealRect Square(const TRealPoint& P, double H) { return TRealRect{P.X - H, P.Y - H, P.X + H, P.Y + H}; }

// Justifications are numbered three to a row, so the remainder gives the column: 1, 4, 7 left, 2,
// 5, 8 middle, 3, 6, 9 right. A justification of 0, as in a default-constructed text, falls under
// right.
const char* JustColumnName(int J) {
  switch (J % 3) {
    case 1:
      return "lewa";
    case 2:
      return "środkowa";
    default:
      return "prawa";
  }
}

// The rows count from the bottom: 1..3, 4..6, 7..9. For J = 0 the integer division -1 / 3 gives 0,
// hence the bottom row.
const char* JustRowName(int J) {
  switch ((J - 1) / 3) {
    case 0:
      return "dolna";
    case 1:
      return "środkowa";
    default:
      return "górna";
  }
}

}  // namespace

std::unique_ptr<TSimpleDrawParams> CopyDrawParams(const TDrawParamsImp* Params) {
  if (Params == nullptr) return std::make_unique<TDrawParams>();
  // The rotated view's class must be asked for by type: copying it into a plain TDrawParams would
  // lose its way of placing texts.
  if (dynamic_cast<const TSkrDrawParams*>(Params) != nullptr) return std::make_unique<TSkrDrawParams>(*Params);
  return std::make_unique<TDrawParams>(*Params);
}

std::size_t TextLength(const std::string& Text) {
  std::size_t n = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so each character counts
  // once, at its first byte: "Kąt" has 4 bytes and gives 3.
  for (unsigned char c : Text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

namespace {

// The temporary through which a text of a class other than the edit class is
// edited: a referenced text keeps its reference shown; any other gets a
// reference point one unit along +Y from the anchor, used when the user
// turns the reference on.
std::unique_ptr<TWysKatOdnNapisW> TextEditCopy(const TNapis& Text) {
  std::unique_ptr<TWysKatOdnNapisW> copy = Text.ConvertToClass<TWysKatOdnNapisW>();
  // TWysKatOdnNapis has no switch of its own to hand over, and NoReference starts at 1 (off), so
  // the reference has to be turned on here. The cast also accepts classes derived from it.
  if (dynamic_cast<const TWysKatOdnNapis*>(&Text) != nullptr)
    copy->NoReference = 0;
  else
    copy->RefOffset = TSingleVector{0.0f, 1.0f};
  return copy;
}

}  // namespace

// TNapis.

TNapis::TNapis(const TRealPoint& Position, const std::string& Text) : Position(Position), Text(Text) {}

bool TNapis::Edit(IPodwarstwa* Sublayer, int, TRealCanvas& Canvas, std::int32_t EraseColour) {
  // The index is looked up through this object, since the copy made next is not in the sublayer's
  // list and could not be found there.
  const int index = ListIndexOf(Sublayer, *this);
  return EditOwnedCopy(TextEditCopy(*this), Sublayer, index, Canvas, EraseColour);
}

TEditToolPtr TNapis::EditKrzyz(IPodwarstwa* Sublayer, int, TRealCanvas& Canvas, std::int32_t Colour) {
  const int index = ListIndexOf(Sublayer, *this);
  // The pointer is released before the call because CreateEditTool with OwnSelf true takes the
  // copy over at once, even if it raises; a unique_ptr still holding it would free it a second
  // time.
  return TextEditCopy(*this).release()->CreateEditTool(Sublayer, index, Canvas, Colour, true);
}

TNapis::TNapis(const ObjectSaveRecord& Rec) : TLinTextObj(Rec), Position(Rec.GetAnchor()), Text(Rec.GetText()) {}

std::unique_ptr<TVectorChar> TNapis::MeasureText(const TDrawParamsImp& Params) const {
  return Params.MeasureText(Text);
}

bool TNapis::FitsStoredLayout() const { return ObjectSaveRecord::TextFits(Text, kRecTextMax); }

std::unique_ptr<TEGraphObj> TNapis::ToExtendedClass() const { return ConvertToClass<TWysKatOdnNapisW>(); }

// Nothing to set: a plain text takes font, size and justification from the parameters as they are.
void TNapis::PrepareParams(TDrawParamsImp&, bool) const {}

std::unique_ptr<TVectorChar> TNapis::BuildStrokes(const TDrawParamsImp& Params) const {
  return Params.BuildTextRuled(Text);
}

void TNapis::Draw(TRealCanvas& Canvas) const {
  ApplyColor(Canvas);
  Canvas.VectorTextOutSimple(Text, Position, 0.0f);
}

// Both conditions matter: a colour mode or a highlight makes the result depend on the pen left by
// earlier objects.
bool TNapis::DrawsAlone() const {
  return (ColourWord & kColourModeMask) == 0 && GetHighlightIndex() == 0;
}

void TNapis::Transform(const TAffineMatrix& M) { Position = AffineTransformPoint(M, Position); }

void TNapis::Move(const TRealPoint& D) {
  Position.X += D.X;
  Position.Y += D.Y;
}

// An estimate from the character count, without measuring: three characters give a half side of 6.
// The square reaches equally far on all sides, so it does not depend on justification.
TRealRect TNapis::GetBounds() const { return Square(Position, 2.0 * static_cast<double>(BoundsLength())); }

TRealRect TNapis::GetBoundsFor(const TDrawParamsImp* Params) const {
  // GetBounds is virtual, so a derived class that comes here without parameters gets its own
  // estimate.
  if (Params == nullptr) return GetBounds();
  return Square(Position, static_cast<double>(BoundsLength()) * Params->GetSize());
}

// Tests the anchor alone; a point close to the letters but far from the anchor is not near.
// HitDistance is the test that follows the strokes.
bool TNapis::IsNear(const TRealPoint& P, const TRealPoint& Tol, const TDrawParamsImp*) const {
  return RealRectContainsPoint(ToleranceBox(P, Tol), Position);
}

// Works in two stages: a cheap box test about the anchor, then the distance to the real strokes.
// Params must already be prepared, and D is written just on a hit, so a caller's earlier value
// survives a miss.
bool TNapis::TextPartHit(TSimpleDrawParams& Params, const TRealPoint& P, const TRealPoint& Tol, double& D,
                         bool& Placed, TAffineMatrix& T) const {
  // Cleared first so that after an early rejection the caller knows T was not filled and must
  // compute the placement itself.
  Placed = false;
  const double s = Params.GetSize() * 2.0;
  // One character is added so that an empty text still has a box. With size 2 and 4 characters, s
  // = 4 and r = 5 x 4 = 20: an unrotated text is rejected beyond 4 along X and 20 along Y, an
  // angled one beyond 20 on both.
  const double r = static_cast<double>(BoundsLength() + 1) * s;
  const double hx = SquareRejection() ? r : s;
  const double hy = r;
  // Touching the box counts as outside.
  if (P.X + Tol.X <= Position.X - hx || P.X - Tol.X >= Position.X + hx) return false;
  if (P.Y + Tol.Y <= Position.Y - hy || P.Y - Tol.Y >= Position.Y + hy) return false;
  // Building strokes is the costly step, which is why it comes after the rejection.
  const std::unique_ptr<TVectorChar> strokes = BuildStrokes(Params);
  T = Params.GetTextTransform(*strokes, Position, TextAngle());
  Placed = true;
  TSegmentHit segment;
  // Close to the largest double, so that any real distance is smaller.
  double d = 1.7e308;
  const bool hit = StrokeTextDistance(*strokes, P, Tol, T, segment, d);
  if (hit) D = d;
  return hit;
}

bool TNapis::HitDistance(const TRealPoint& P, const TRealPoint& Tol, const TDrawParamsImp* Params,
                         double& D) const {
  const std::unique_ptr<TSimpleDrawParams> params = CopyDrawParams(Params);
  // With false, a height of 0 leaves the size of the parameters in force, the same rule that Draw
  // follows.
  PrepareParams(*params, false);
  bool placed = false;
  TAffineMatrix t;
  return TextPartHit(*params, P, Tol, D, placed, t);
}

// Measured to the anchor, not to the strokes, so it can differ widely from the D of HitDistance.
double TNapis::DistanceTo(const TRealPoint& P, const TDrawParamsImp*) const {
  return Hypot(P.X - Position.X, P.Y - Position.Y);
}

void TNapis::ProjectPoint(const TRealPoint&, const TDrawParamsImp*, TPointRec& Q) const {
  Q.X = Position.X;
  Q.Y = Position.Y;
}

void TNapis::DrawMarker(TRealCanvas& Canvas) const { Canvas.PointCross(Position); }

// The parent's part goes first and the kind byte after it; classes with a reference point call
// this and then write their own kind over it, so the order must stay.
void TNapis::SaveToRecord(ObjectSaveRecord& Rec) const {
  TLinTextObj::SaveToRecord(Rec);
  Rec.SetKindByte(kTextKindText);
  Rec.SetAnchor(Position);
  Rec.SetText(Text);
}

std::unique_ptr<TActivePoints> TNapis::CreateActivePoints(TDrawParamsImp& Params) const {
  auto points = std::make_unique<TNapisActivePoints>(Params.Dims());
  GetSnapPoints(*points, &Params);
  return points;
}

void TNapis::FillTextInfo(IGrObjInfo& Info, const char* Kind, const char* TextLabel) const {
  TEGraphObj::FillInfo(Info);
  Info.SetValue(0, 2, Kind);
  Info.SetLabel(8, 0, TextLabel);
  Info.SetValue(8, 1, Text);
  Info.SetLabel(9, 0, "X");
  Info.SetValue(9, 1, CoordText(Position.X));
  Info.SetLabel(9, 2, "Y");
  Info.SetValue(9, 2, CoordText(Position.Y));
  // Height and angle are filled with defaults here; derived classes write their values into the
  // same cells of row 10 afterwards.
  Info.SetLabel(10, 0, "Wysokość");
  Info.SetValue(10, 1, "Domyślna");
  Info.SetLabel(10, 2, "Kąt");
  Info.SetValue(10, 2, "0");
}

void TNapis::FillInfo(IGrObjInfo& Info) const {
  FillTextInfo(Info, "Tekst", "Tekst");
  Info.SetLabel(11, 0, "Justyfikacja");
  Info.SetValue(11, 1, "Domyślna");
  Info.SetLabel(11, 2, "Styl");
  Info.SetValue(11, 2, "---");
}

// Gives the measured text a margin of d / 2 on every side, d being an eighth of the height. For
// Height 32, Width 100 and Depth 40, d = 4: C is the font point U = 2, V = -2, the edge along the
// baseline is 104 and the one across it 44, so the box covers U from 2 to -42 and V from -2 to
// 102.
TTextBox TNapis::ComputeTextBox(TSimpleDrawParams& Params) const {
  const std::unique_ptr<TVectorChar> m = MeasureText(Params);
  const TAffineMatrix t = Params.GetTextTransform(*m, Position, TextAngle());
  const double d = static_cast<double>(m->Height / 8);
  TTextBox box;
  box.C = TRealPoint{(d * t.a - d * t.b) * 0.5 + t.c, (d * t.d - d * t.e) * 0.5 + t.f};
  const double w = static_cast<double>(m->Width) + d;
  box.U = TRealPoint{w * t.b, w * t.e};
  const double h = static_cast<double>(m->Depth) + d;
  // Negative because the text extends from the baseline side towards falling U.
  box.V = TRealPoint{-h * t.a, -h * t.d};
  return box;
}

std::unique_ptr<TClipBounds> TNapis::CreateOutline(const TDrawParamsImp* Params) const {
  const std::unique_ptr<TSimpleDrawParams> params = CopyDrawParams(Params);
  PrepareParams(*params, false);
  const TTextBox b = ComputeTextBox(*params);
  TOcclusionBox box;
  // The same rectangle as the text box, described from the other end of V: the origin moves to C +
  // V and the second edge is turned round to lead back to C.
  box.O = TRealPoint{b.C.X + b.V.X, b.C.Y + b.V.Y};
  box.A = b.U;
  box.B = TRealPoint{-b.V.X, -b.V.Y};
  return std::make_unique<TTextBounds>(box);
}

std::uint16_t TNapis::GetCapabilities() const {
  return static_cast<std::uint16_t>(TLinTextObj::GetCapabilities() | 0x03B8);
}

bool TNapis::SameGeometry(const TEGraphObj& Other) const {
  const auto* o = dynamic_cast<const TNapis*>(&Other);
  // The null test has to stand before the fields of o are read.
  return TLinTextObj::SameGeometry(Other) && o != nullptr && o->Text == Text &&
         SameRealPoint(o->Position, Position);
}

void TNapis::CopyFieldsFrom(const TEGraphObj& Source) {
  TLinTextObj::CopyFieldsFrom(Source);
  // Each class in the chain copies what the source also has. Copying a TWysNapis into a
  // TWysKatOdnNapisW takes position, text, height and flags, and leaves angle, offset and
  // reference switch as they were.
  if (const auto* s = dynamic_cast<const TNapis*>(&Source)) {
    Position = s->Position;
    Text = s->Text;
  }
}

// TWysNapis.

TWysNapis::TWysNapis(const TRealPoint& Position, const std::string& Text, double Height,
                     std::uint8_t Justification, bool Underline)
    : TNapisT(Position, Text), Height(static_cast<float>(Height)), Flags(Justification) {
  SetUnderline(Underline);
}

TWysNapis::TWysNapis(const ObjectSaveRecord& Rec) : TNapisT(Rec), Height(Rec.GetHeight()) {
  Flags = Rec.GetTextFlags() & kTextFlagReadMask;
  const int j = Flags & kTextFlagJustMask;
  // SetJustyfikacja replaces the low four bits alone, so the marks survive the correction: stored
  // flags 0x10 become 0x17, still underlined.
  if (j < 1 || j > 9) SetJustyfikacja(kDefaultJustification);
}

void TWysNapis::PrepareParams(TDrawParamsImp& Params, bool SizeZeroToo) const {
  Params.SetJustification(GetJustyfikacja());
  Params.SetUnderline(IsUnderline());
  Params.SetOverline(IsOverline());
  // A height of 0 stands for "use the current size" and is normally not passed on; GetSnapPoints
  // passes SizeZeroToo as true and sets it all the same.
  if (Height != 0.0f || SizeZeroToo) Params.SetSize(Height);
}

void TWysNapis::Draw(TRealCanvas& Canvas) const {
  ApplyColor(Canvas);
  // The canvas is itself the parameter object, so these settings remain in it after the call. A
  // following text of height 0 is drawn with the size left here.
  PrepareParams(Canvas, false);
  Canvas.VectorTextOutSimple(Text, Position, TextAngle());
}

TRealRect TWysNapis::GetBounds() const {
  // Uses the own height without parameters: 5 characters of height 2 give a half side of 10, and a
  // height of 0 shrinks the square to the anchor.
  return Square(Position, static_cast<double>(BoundsLength()) * Height);
}

TRealRect TWysNapis::GetBoundsFor(const TDrawParamsImp* Params) const {
  // Only the size is asked (a text list measures every text so): a copy on
  // the stack, of the plain class, whose size is that of CopyDrawParams's
  // copy (a turned view's class differs in the placing of texts only).
  TDrawParams params = Params != nullptr ? TDrawParams(*Params) : TDrawParams();
  // Set without the zero test of PrepareParams, so a text of height 0 does not take the size from
  // Params here.
  params.SetSize(Height);
  return Square(Position, static_cast<double>(BoundsLength()) * params.GetSize());
}

void TWysNapis::SaveToRecord(ObjectSaveRecord& Rec) const {
  TNapisT::SaveToRecord(Rec);
  Rec.SetHeight(Height);
  Rec.SetTextFlags(Flags);
}

void TWysNapis::FillInfo(IGrObjInfo& Info) const {
  TNapisT::FillInfo(Info);
  // For height 0 the default wording written by the base stays in the cell.
  if (Height != 0.0f) Info.SetValue(10, 1, FloatToText(Height));
  const int j = GetJustyfikacja();
  // Column first, then row: justification 7 has 7 % 3 = 1 and (7 - 1) / 3 = 2, which reads
  // "lewa,górna".
  Info.SetValue(11, 1, std::string(JustColumnName(j)) + "," + JustRowName(j));
  if (IsUnderline()) Info.SetValue(11, 2, "Podkreślenie");
  if (IsOverline()) Info.SetValue(11, 2, "Nadkreślenie");
}

// The line keeps one U and runs over V from 0 to the text width, so it turns with the text. The
// overline bit selects the top offset, otherwise the base offset is taken.
std::unique_ptr<TDefSpecLinia> TWysNapis::UnderlineLine(const TVectorChar& Measure,
                                                        const TAffineMatrix& T) const {
  const double l = IsOverline() ? Measure.TopOffset : Measure.BaseOffset;
  return std::make_unique<TDefSpecLinia>(FontToWorld(T, -l, 0.0), FontToWorld(T, -l, Measure.Width));
}

void TWysNapis::GetAuxLines(const TDrawParamsImp* Params, TAuxLines& Lines) const {
  // All entries are emptied before the early return, so lines from an earlier call cannot remain
  // in the caller's array.
  for (auto& l : Lines) l.reset();
  if (!IsUnderline()) return;
  const std::unique_ptr<TSimpleDrawParams> params = CopyDrawParams(Params);
  // Justification and size must be set before measuring, because both the measure and the
  // placement are asked of these parameters.
  params->SetJustification(GetJustyfikacja());
  if (Height != 0.0f) params->SetSize(Height);
  const std::unique_ptr<TVectorChar> m = MeasureText(*params);
  Lines[3] = UnderlineLine(*m, params->GetTextTransform(*m, Position, TextAngle()));
}

bool TWysNapis::SameGeometry(const TEGraphObj& Other) const {
  const auto* o = dynamic_cast<const TWysNapis*>(&Other);
  // Heights are compared exactly, without a tolerance, and the flags as a whole byte, so a
  // difference in underline alone makes two texts unequal.
  return TNapisT::SameGeometry(Other) && o != nullptr && o->Height == Height && o->Flags == Flags;
}

void TWysNapis::CopyFieldsFrom(const TEGraphObj& Source) {
  TNapisT::CopyFieldsFrom(Source);
  if (const auto* s = dynamic_cast<const TWysNapis*>(&Source)) {
    Height = s->Height;
    Flags = s->Flags;
  }
}

// TWysKatNapis.

TWysKatNapis::TWysKatNapis(const TRealPoint& Position, const std::string& Text, double Height,
                           std::uint8_t Justification, bool Underline, float Angle)
    : TWysNapis(Position, Text, Height, Justification, Underline), Angle(Angle) {}

TWysKatNapis::TWysKatNapis(const ObjectSaveRecord& Rec) : TWysNapis(Rec), Angle(Rec.GetAngle()) {}

// Adds nothing to the parent's drawing; the rotation comes in through the overridden TextAngle.
void TWysKatNapis::Draw(TRealCanvas& Canvas) const { TWysNapis::Draw(Canvas); }

void TWysKatNapis::Transform(const TAffineMatrix& M) {
  // This moves the anchor only. Height is not touched, so a scaling matrix shifts and turns the
  // label without resizing it.
  TWysNapis::Transform(M);
  double a = TransformAngle(M, Angle);
  // One full turn is added to a negative result: -π/2 is stored as 3π/2.
  if (a < 0.0) a += 2.0 * std::numbers::pi;
  Angle = static_cast<float>(a);
}

void TWysKatNapis::SaveToRecord(ObjectSaveRecord& Rec) const {
  TWysNapis::SaveToRecord(Rec);
  Rec.SetAngle(Angle);
}

void TWysKatNapis::FillInfo(IGrObjInfo& Info) const {
  TWysNapis::FillInfo(Info);
  Info.SetValue(10, 2, CursorFormat().FormatAngle(Angle));
}

bool TWysKatNapis::SameGeometry(const TEGraphObj& Other) const {
  const auto* o = dynamic_cast<const TWysKatNapis*>(&Other);
  return TWysNapis::SameGeometry(Other) && o != nullptr && o->Angle == Angle;
}

void TWysKatNapis::CopyFieldsFrom(const TEGraphObj& Source) {
  TWysNapis::CopyFieldsFrom(Source);
  if (const auto* s = dynamic_cast<const TWysKatNapis*>(&Source)) Angle = s->Angle;
}

// Sets justification, underline, anchor, angle and text in one go. Height must hold its final
// value beforehand, as the gap to the segment is computed from it. Bit 0 is tested before bit 1
// and wins if both are set.
void TWysKatNapis::SetCzolowka(const TRealPoint& Pos, const TRealPoint& Direction, double Distance,
                               std::uint8_t CzFlags) {
  double sign;
  if ((CzFlags & 1) != 0) {
    SetJustyfikacja(2);
    sign = 1.0;
  } else if ((CzFlags & 2) != 0) {
    SetJustyfikacja(5);
    sign = 0.0;
  } else {
    SetJustyfikacja(8);
    sign = -1.0;
  }
  SetUnderline((CzFlags & 0x10) != 0);
  Position = Pos;
  TRealPoint dir = Direction;
  // A segment and its reverse must give the same label, so the direction is turned to point
  // towards positive X.
  if (dir.X < 0.0) dir = TRealPoint{-dir.X, -dir.Y};
  double a = static_cast<double>(ClockwiseAngle(dir.X, dir.Y));
  // Keeps the text from standing upside down and notes which way the gap must go. An angle of π/4
  // stays and flips the sign; 7π/4 is lowered to 3π/4, found to be above π/2, and raised back to
  // 7π/4 with the sign kept.
  if (a > std::numbers::pi) a -= std::numbers::pi;
  if (a <= std::numbers::pi / 2.0)
    sign = -sign;
  else
    a += std::numbers::pi;
  // A direction reversed along X (Y of -0) comes out as a full turn: the
  // same label as at 0, and it is stored as 0.
  if (a >= 2.0 * std::numbers::pi) a -= 2.0 * std::numbers::pi;
  Angle = static_cast<float>(a);
  const double len = Hypot(dir.X, dir.Y);
  // A zero direction would divide by zero, so the label then stays at Pos. Otherwise it moves at
  // right angles to the segment by a fifth of the height: direction (3, 4) with height 10 gives k
  // = ±0.4, a shift of (1.6, -1.2) or its opposite, length 2. With bit 1 the sign is 0 and nothing
  // moves.
  if (len != 0.0) {
    const double k = 0.2 * sign * Height / len;
    Position.X += dir.Y * k;
    Position.Y -= dir.X * k;
  }
  Text = CursorFormat().FormatCoord(Distance);
  if ((CzFlags & 8) != 0) Text = "-" + Text + "-";
}

// Reads back from the fields what SetCzolowka put there: an underlined "-12.50-" with
// justification 2 gives 1 + 0x10 + 8 = 0x19. The value 4 is not tested by SetCzolowka and so leads
// to its last branch again.
std::uint8_t TWysKatNapis::GetCzolowkaFlags() const {
  const int j = GetJustyfikacja();
  std::uint8_t f = (j >= 1 && j <= 3) ? 1 : ((j >= 4 && j <= 6) ? 2 : 4);
  if (IsUnderline()) f |= 0x10;
  // The emptiness test guards front and back, which are undefined on an empty string. A lone "-"
  // counts as both ends.
  if (!Text.empty() && Text.front() == '-' && Text.back() == '-') f |= 8;
  return f;
}

// TWysKatOdnNapis.

TWysKatOdnNapis::TWysKatOdnNapis(const TRealPoint& Position, const std::string& Text, double Height,
                                 std::uint8_t Justification, bool Underline, float Angle,
                                 const TRealPoint& RefPoint)
    : TWysKatNapis(Position, Text, Height, Justification, Underline, Angle) {
  // The offset is taken from Position, so it can be set only after the base constructor has stored
  // the anchor.
  SetRefPoint(RefPoint);
}

TWysKatOdnNapis::TWysKatOdnNapis(const ObjectSaveRecord& Rec) : TWysKatNapis(Rec), RefOffset(Rec.GetRefOffset()) {}

bool TWysKatOdnNapis::FitsStoredLayout() const { return ObjectSaveRecord::TextFits(Text, kLayerRefTextMax); }

std::unique_ptr<TDefSpecLinia> TWysKatOdnNapis::MakeReferenceLine(const TVectorChar& Measure,
                                                                  const TAffineMatrix& T,
                                                                  const TDrawParamsImp& Params) const {
  const std::array<std::int32_t, 2> a = Params.GetTextAnchorOffsets(Measure, 1);
  // The first anchor offset runs along the baseline and the second across it, negated as in
  // UnderlineLine. The far end is a world point already and is not transformed.
  return std::make_unique<TDefSpecLinia>(FontToWorld(T, -a[1], a[0]), GetRefPoint());
}

void TWysKatOdnNapis::Draw(TRealCanvas& Canvas) const {
  ApplyColor(Canvas);
  PrepareParams(Canvas, false);
  Canvas.VectorTextOut(Text, 1, Position, Angle, GetRefPoint());
}

TRealRect TWysKatOdnNapis::GetBoundsFor(const TDrawParamsImp* Params) const {
  const TRealRect square = TWysKatNapis::GetBoundsFor(Params);
  // The square covers the letters alone, while the reference point may lie far outside it; joining
  // the two keeps the whole reference line within the bounds.
  return UnionRealRect(square, RealRect(Position.X, Position.Y, GetRefPoint().X, GetRefPoint().Y));
}

bool TWysKatOdnNapis::HitDistance(const TRealPoint& P, const TRealPoint& Tol, const TDrawParamsImp* Params,
                                  double& D) const {
  // Tests letters and reference line with one set of prepared parameters and reports the nearer
  // hit. Distances of 0.4 to the text and 0.1 to the line give D = 0.1; if neither is hit, D stays
  // as it was.
  const std::unique_ptr<TSimpleDrawParams> params = CopyDrawParams(Params);
  PrepareParams(*params, false);
  bool placed = false;
  TAffineMatrix t;
  double dt = 1.7e308;
  const bool hitT = TextPartHit(*params, P, Tol, dt, placed, t);
  const std::unique_ptr<TVectorChar> m = MeasureText(*params);
  // The quick rejection around the text says nothing about the line, which can reach well beyond
  // it. When the strokes were not built, the placement is therefore computed here from the
  // measured text.
  if (!placed) t = params->GetTextTransform(*m, Position, Angle);
  const std::unique_ptr<TDefSpecLinia> ref = MakeReferenceLine(*m, t, *params);
  double dr = 1.7e308;
  const bool hitR = ref->HitDistance(P, Tol, params.get(), dr);
  if (hitT) {
    D = (hitR && dr < dt) ? dr : dt;
    return true;
  }
  if (hitR) D = dr;
  return hitR;
}

void TWysKatOdnNapis::SaveToRecord(ObjectSaveRecord& Rec) const {
  TWysKatNapis::SaveToRecord(Rec);
  Rec.SetKindByte(kTextKindRefText);
  Rec.SetRefOffset(RefOffset);
}

void TWysKatOdnNapis::FillInfo(IGrObjInfo& Info) const {
  TWysKatNapis::FillInfo(Info);
  const TRealPoint r = GetRefPoint();
  Info.SetLabel(12, 0, "Współrzędne odnośnika");
  Info.SetLabel(13, 0, "X");
  Info.SetValue(13, 1, CoordText(r.X));
  Info.SetLabel(13, 2, "Y");
  Info.SetValue(13, 2, CoordText(r.Y));
}

void TWysKatOdnNapis::GetAuxLines(const TDrawParamsImp* Params, TAuxLines& Lines) const {
  // Emptied first, as in the parent; then the underline, if set, goes into entry 3 and the
  // reference line into entry 2, both from one measurement and placement.
  for (auto& l : Lines) l.reset();
  const std::unique_ptr<TSimpleDrawParams> params = CopyDrawParams(Params);
  params->SetJustification(GetJustyfikacja());
  if (Height != 0.0f) params->SetSize(Height);
  const std::unique_ptr<TVectorChar> m = MeasureText(*params);
  const TAffineMatrix t = params->GetTextTransform(*m, Position, Angle);
  if (IsUnderline()) Lines[3] = UnderlineLine(*m, t);
  // The overline is set after measuring and placing, so that of these steps just the attach point
  // of the reference line can be affected by it.
  params->SetOverline(IsOverline());
  Lines[2] = MakeReferenceLine(*m, t, *params);
}

void TWysKatOdnNapis::CopyFieldsFrom(const TEGraphObj& Source) {
  TWysKatNapis::CopyFieldsFrom(Source);
  if (const auto* s = dynamic_cast<const TWysKatOdnNapis*>(&Source)) RefOffset = s->RefOffset;
}

// TWysKatOdnNapisW.

TEditToolPtr TWysKatOdnNapisW::CreateEditTool(IPodwarstwa* Sublayer, int Index, TRealCanvas& Canvas,
                                              std::int32_t Colour, bool OwnSelf) {
  // The owned object is handed to the lookup as well, so that ownership also holds when the
  // editors cannot be obtained. After a call with OwnSelf true the caller must not free this
  // object.
  return RequireObjectEditorsFor(OwnSelf ? this : nullptr, "TWysKatOdnNapisW.CreateEditTool")
      .MakeEditTool(TEditToolKind::Text, *this, Sublayer, Index, Canvas, Colour, OwnSelf);
}

TEditToolPtr TWysKatOdnNapisW::EditKrzyz(IPodwarstwa* Sublayer, int Index, TRealCanvas& Canvas,
                                         std::int32_t Colour) {
  // The text stays in its sublayer while it is edited, so the tool must not own it.
  return CreateEditTool(Sublayer, Index, Canvas, Colour, false);
}

bool TWysKatOdnNapisW::Edit(IPodwarstwa* Sublayer, int Index, TRealCanvas& Canvas, std::int32_t EraseColour) {
  return RunTextDialog(Sublayer, Index, Canvas, EraseColour, nullptr);
}

// Fills a value block from the fields, shows the dialog on that block, and copies it back on
// acceptance. A cancelled dialog returns false with the object untouched. A null Denominator
// selects the plain text dialog.
bool TWysKatOdnNapisW::RunTextDialog(IPodwarstwa* Sublayer, int Index, TRealCanvas& Canvas,
                                     std::int32_t EraseColour, std::string* Denominator) {
  IObjectEditors& editors = RequireObjectEditors("TWysKatOdnNapisW.Edit");
  TTextEditValues v;
  v.Height = Height;
  v.Angle = Angle;
  v.Text = Text;
  if (Denominator != nullptr) v.Denominator = *Denominator;
  v.Justification = GetJustyfikacja();
  v.Reference = NoReference == 0;
  v.Underline = IsUnderline();
  if (!editors.EditText(Denominator != nullptr, v)) return false;
  // The fields are changed inside the callback, not before the call, because the old picture has
  // to be erased while the object still has its old values.
  ApplyModalEdit(*this, Sublayer, Index, Canvas, EraseColour, [&] {
    SetJustyfikacja(v.Justification);
    Angle = v.Angle;
    Height = v.Height;
    Text = v.Text;
    if (Denominator != nullptr) *Denominator = v.Denominator;
    NoReference = v.Reference ? 0 : 1;
    SetUnderline(v.Underline);
  });
  return true;
}

TWysKatOdnNapisW::TWysKatOdnNapisW(const ObjectSaveRecord& Rec)
    : TWysKatOdnNapis(Rec), NoReference((Rec.GetKindByte() & kTextKindRefBit) == 0 ? 1 : 0) {}

bool TWysKatOdnNapisW::FitsStoredLayout() const {
  // The limit depends on the switch: a text of 45 characters fits with the reference off (47) but
  // no longer fits once it is turned on (39).
  return HasReference() ? TWysKatOdnNapis::FitsStoredLayout() : TNapis::FitsStoredLayout();
}

void TWysKatOdnNapisW::Draw(TRealCanvas& Canvas) const {
  // The calls name their class explicitly; a virtual call here would come straight back to this
  // method.
  if (HasReference())
    TWysKatOdnNapis::Draw(Canvas);
  else
    TWysKatNapis::Draw(Canvas);
}

TRealRect TWysKatOdnNapisW::GetBoundsFor(const TDrawParamsImp* Params) const {
  return HasReference() ? TWysKatOdnNapis::GetBoundsFor(Params) : TWysKatNapis::GetBoundsFor(Params);
}

bool TWysKatOdnNapisW::HitDistance(const TRealPoint& P, const TRealPoint& Tol, const TDrawParamsImp* Params,
                                   double& D) const {
  return HasReference() ? TWysKatOdnNapis::HitDistance(P, Tol, Params, D)
                        : TWysKatNapis::HitDistance(P, Tol, Params, D);
}

void TWysKatOdnNapisW::SaveToRecord(ObjectSaveRecord& Rec) const {
  TWysKatOdnNapis::SaveToRecord(Rec);
  // Must follow the parent's call, which has written the kind of a referenced text. The offset it
  // saved remains in the record, so a hidden reference point is not lost.
  Rec.SetKindByte(HasReference() ? kTextKindRefText : kTextKindText);
}

// Corners 0 to 3 go round the box from C, then come the midpoints of the two edges across the
// baseline. With C (0, 0), U (0, 10) and V (2, 0) the corners are (0, 0), (0, 10), (2, 10), (2, 0)
// and the midpoints (1, 0) and (1, 10).
void TWysKatOdnNapisW::GetSnapPoints(IActivePoints& Points, const TDrawParamsImp* Params) const {
  const std::unique_ptr<TSimpleDrawParams> params = CopyDrawParams(Params);
  PrepareParams(*params, true);
  const TTextBox b = ComputeTextBox(*params);
  const TRealPoint p0 = b.C;
  const TRealPoint p1{b.C.X + b.U.X, b.C.Y + b.U.Y};
  const TRealPoint p2{p1.X + b.V.X, p1.Y + b.V.Y};
  const TRealPoint p3{b.C.X + b.V.X, b.C.Y + b.V.Y};
  Points.SetPoint(0, p0);
  Points.SetPoint(1, p1);
  Points.SetPoint(2, p2);
  Points.SetPoint(3, p3);
  Points.SetPoint(4, TRealPoint{(p0.X + p3.X) / 2.0, (p0.Y + p3.Y) / 2.0});
  Points.SetPoint(5, TRealPoint{(p1.X + p2.X) / 2.0, (p1.Y + p2.Y) / 2.0});
  // The reference point comes last, so the numbers of the other six do not change with the switch.
  if (HasReference()) {
    Points.SetPoint(6, GetRefPoint());
    Points.SetCount(7);
  } else {
    Points.SetCount(6);
  }
}

void TWysKatOdnNapisW::FillInfo(IGrObjInfo& Info) const {
  if (HasReference()) {
    TWysKatOdnNapis::FillInfo(Info);
    return;
  }
  TWysKatNapis::FillInfo(Info);
  // The reference rows stay, empty.
  Info.SetValue(12, 0, "");
  Info.SetValue(13, 0, "");
}

void TWysKatOdnNapisW::GetAuxLines(const TDrawParamsImp* Params, TAuxLines& Lines) const {
  if (HasReference())
    TWysKatOdnNapis::GetAuxLines(Params, Lines);
  else
    TWysKatNapis::GetAuxLines(Params, Lines);
}

// Copies the fields selected in Mask and leaves the rest. The result tells that a field was
// selected, even if its new value equals the old one. Marking the object as changed is left to the
// caller.
bool TWysKatOdnNapisW::ApplyTextParams(std::uint16_t Mask, const TBlockEValues& Dialog) {
  bool any = false;
  if ((Mask & kBlockJust) != 0) {
    SetJustyfikacja(Dialog.Just());
    any = true;
  }
  if ((Mask & kBlockKat) != 0) {
    Angle = static_cast<float>(Dialog.Angle());
    any = true;
  }
  if ((Mask & kBlockHght) != 0) {
    Height = static_cast<float>(Dialog.Height());
    any = true;
  }
  if ((Mask & kBlockText) != 0) {
    Text = Dialog.Text();
    any = true;
  }
  if ((Mask & kBlockOdn) != 0) {
    // Switching the reference on brings back the point kept in RefOffset; the offset itself is not
    // altered.
    NoReference = Dialog.Odn() ? 0 : 1;
    any = true;
  }
  if ((Mask & kBlockUnderln) != 0) {
    SetUnderline(Dialog.Underln());
    any = true;
  }
  return any;
}

int TWysKatOdnNapisW::ApplyParams(std::uint16_t Mask, const TBlockEValues& Dialog) {
  const bool any = ApplyTextParams(Mask, Dialog);
  // With no matching bit in Mask the object is not marked and 0 is returned.
  if (any) MarkChanged();
  return any ? 1 : 0;
}

void TWysKatOdnNapisW::CopyFieldsFrom(const TEGraphObj& Source) {
  TWysKatOdnNapis::CopyFieldsFrom(Source);
  // A source without the switch leaves NoReference alone, even if it has a reference point; the
  // caller must then set it, as TextEditCopy does.
  if (const auto* s = dynamic_cast<const TWysKatOdnNapisW*>(&Source)) NoReference = s->NoReference;
}
