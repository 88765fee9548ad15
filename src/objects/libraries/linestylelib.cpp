/*
 * Loads line styles from a definition file, fits their start, middle and end sections to segments,
 * circles and arcs, and draws the result or turns it into a DXF dash pattern. Drawing has two
 * stages: a Plan method computes placements without touching the canvas, then DrawPlacements or
 * DrawBent carries them out. Segments place sections with a matrix, while curves bend a scaled
 * copy and rotate it. The program-wide library is created on demand by LineManager, and a settings
 * change retires it so that the next call loads a new one.
 */
#include "objects/libraries/linestylelib.h"

#include <cmath>
#include <numbers>
#include <utility>

#include "drawing/realcanvas.h"
#include "foundation/errors.h"
#include "foundation/geometry/rounding.h"
#include "foundation/storage/bytes.h"
#include "foundation/storage/real48.h"
#include "foundation/text/textutil.h"
#include "objects/grobj.h"
#include "objects/libraries/libcfg.h"
#include "platform/files/codepage.h"
#include "platform/gui/controls/controls_strings.h"

namespace {

constexpr char kMissingFileMessage[] = "Brak pliku z liniami:";
constexpr char kBadFileMessage[] = "Błąd w pliku definicji linii";
constexpr char kBadLineMessage[] = "Błąd w definicji linii: ";

constexpr std::uint8_t kVariantMarker = 0xFF;
// Above this many middle copies a count is not rounded (it would not fit).
constexpr double kMaxCopies = 4.0e18;
constexpr std::size_t kNameFieldSize = 13;

// The style-file mode byte: below 10 as stored, m >= 10 as (m - 10) with bit 3.
std::uint8_t DecodeMode(std::uint8_t Stored) {
  // Read as signed, so bytes from 0x80 up are negative and pass through unchanged. A stored 12
  // becomes 2 plus the repeat-once bit.
  const auto m = static_cast<std::int8_t>(Stored);
  if (m < 10) return Stored;
  return static_cast<std::uint8_t>((m - 10) | kSectionRepeatOnce);
}

bool IsVariantRecord(const std::uint8_t* Rec) {
  return Rec[0] == kVariantMarker && Rec[1] == kVariantMarker;
}

// A line-style file checked against its outer layout.
TDefinitionFile ReadLineFile(const std::string& FileName) {
  return ReadDefinitionFile(FileName, kLineStyleFileMagic, kLineRecordSize, kMissingFileMessage,
                            kBadFileMessage);
}

// A section of a record, or null when its count is not above 0. Refuses a
// range outside the element table.
std::unique_ptr<TLineSection> ReadSection(const TDefinitionFile& Image, const std::uint8_t* Sec,
                                          const std::string& Name) {
  const std::int32_t first = GetI32(Sec);
  const std::int16_t count = GetI16(Sec + 4);
  if (count <= 0) return nullptr;
  // Records count from 1 in the file and from 0 in the image: first 5 with count 3 reads elements
  // 4 to 6. The 64-bit type keeps the subtraction and the range check from overflowing.
  const std::int64_t from = static_cast<std::int64_t>(first) - 1;
  if (from < 0 || from + count > Image.ElementCount) throw ETvError(kBadLineMessage + Name);
  auto section = std::make_unique<TLineSection>();
  section->StartPos = Real48ToDouble(Sec + 6);
  section->EndPos = Real48ToDouble(Sec + 12);
  section->Mode = DecodeMode(Sec[18]);
  // A section runs forwards over a sane length; elements far out of range
  // would make drawing plan endless copies or turns.
  if (!DefinitionValueInRange(section->StartPos) || !DefinitionValueInRange(section->EndPos) ||
      section->EndPos < section->StartPos)
    throw ETvError(kBadLineMessage + Name);
  for (std::int64_t i = from; i < from + count; ++i) {
    TElementRecord rec = ReadElementRecord(Image.Element(i));
    if (rec.Type <= kElemCircle && !ElementRecordInRange(rec))
      throw ETvError(kBadLineMessage + Name);
    // Makes positions relative to the section start, which placement, bending and the DXF pattern
    // rely on. In a section from 2 to 5, an element at Y 3 moves to Y 1.
    rec.Y1 -= section->StartPos;
    rec.Y2 -= section->StartPos;
    section->AddElementFromRecord(rec);
  }
  return section;
}

void ReadSections(const TDefinitionFile& Image, const std::uint8_t* Rec, const std::string& Name,
                  TLineImp& Def) {
  Def.StartSection = ReadSection(Image, Rec + kLineRecStartSection, Name);
  Def.MiddleSection = ReadSection(Image, Rec + kLineRecMiddleSection, Name);
  Def.EndSection = ReadSection(Image, Rec + kLineRecEndSection, Name);
}

std::string ReadName(const std::uint8_t* Rec) {
  // The first byte is the length and shares the 13-byte field, so at most 12 characters are taken
  // whatever it says.
  const std::size_t length = std::min<std::size_t>(Rec[0], kNameFieldSize - 1);
  const std::string stored(reinterpret_cast<const char*>(Rec + 1), length);
  // Upper case here matches the folding GetLineByName applies to the name it searches for.
  return UpperAsciiText(platform::Cp1250ToUtf8(stored));
}

// Builds the style of record I; advances I over the variant records it takes.
std::unique_ptr<TLine> ReadLine(const TDefinitionFile& Image, std::size_t& I) {
  const std::uint8_t* rec = Image.Record(I);
  auto line = std::make_unique<TLine>();
  line->Name = ReadName(rec);
  line->Number = GetU16(rec + kLineRecNumber);
  ReadSections(Image, rec, line->Name, *line);
  const auto pen = static_cast<std::int8_t>(rec[kLineRecPenStyle]);
  // A negative pen byte means the style has no pen to fall back on, so such a record must have
  // sections or it is refused below.
  if (pen < 0) {
    line->Flags |= kLineNoPenStyle;
    line->PenStyle = 0;
  } else {
    line->PenStyle = static_cast<std::uint8_t>(pen);
  }
  const std::uint16_t variants = GetU16(rec + kLineRecVariantCount);
  for (std::uint16_t v = 0; v < variants; ++v) {
    if (I + 1 >= Image.RecordCount || !IsVariantRecord(Image.Record(I + 1))) break;
    ++I;
    const std::uint8_t* variantRec = Image.Record(I);
    auto variant = std::make_unique<TLineImp>();
    ReadSections(Image, variantRec, line->Name, *variant);
    // A variant with another denominator is still read and checked, then dropped. If a denominator
    // repeats, the later variant replaces the earlier.
    switch (GetU16(variantRec + kLineRecVariantDenominator)) {
      case 500: line->Variant500 = std::move(variant); break;
      case 2000: line->Variant2000 = std::move(variant); break;
      case 5000: line->Variant5000 = std::move(variant); break;
      default: break;
    }
  }
  // Looks at the style after its variants are read; without sections it is drawn with its pen
  // alone and marked plain.
  if (!line->HasSections()) {
    if ((line->Flags & kLineNoPenStyle) != 0) throw ETvError(kBadLineMessage + line->Name);
    line->Flags |= kLinePlain;
  }
  return line;
}

// Across-and-along placement of a section with origin O on direction U.
TAffineMatrix PlaceAlong(const TStretchPair& Pair, double S, const TRealPoint& U,
                         const TRealPoint& O) {
  const double a = Pair.A * S;
  const double b = Pair.B * S;
  TAffineMatrix m;
  // Local X runs across the line and local Y along it. With U = (1, 0) a point (x, y) lands at
  // (O.X + b*y, O.Y - a*x), so positive X falls on the side reached by turning U clockwise in axes
  // with Y up.
  m.a = a * U.Y;
  m.b = b * U.X;
  m.c = O.X;
  m.d = -a * U.X;
  m.e = b * U.Y;
  m.f = O.Y;
  // Radii follow the across factor, also when the section is stretched along the line.
  m.s = a;
  return m;
}

// The scale of a section laid onto a circle.
TAffineMatrix BendScale(const TStretchPair& Pair, double S) {
  // Holds scale factors but no position or direction, since BendAroundCircle does the turning and
  // needs X across and Y along in final units.
  TAffineMatrix m;
  m.a = Pair.A * S;
  m.e = Pair.B * S;
  m.s = Pair.A * S;
  return m;
}

double ScaledLength(const TLineSection* Section, double S) {
  return Section ? Section->Length() * S : 0.0;
}

bool IsStretchable(const TLineSection* Section) { return Section && Section->Mode != 0; }

// The fitting shared by segments and arcs: how many middle copies and the
// stretch factor p, given the length L and the scaled section lengths.
struct TFit {
  // Factor that makes the stretched parts fill the length exactly; 1 leaves them at natural size.
  double p = 1.0;
  // Mode forced on the start and end sections, or -1 to let each use its own.
  int ModeOverride = -1;
  // Number of middle copies. It stays 0 when ModeOverride is set.
  std::int64_t n = 0;
};

TFit FitSections(const TLineImp& Def, double L, double Ls, double Le, double Lm) {
  TFit fit;
  // The end sections alone fill or exceed the length, so they are squeezed along the line and the
  // middle is left out. With L = 6 and Ls = Le = 4, p is 0.75 and each end takes 3.
  if (Ls + Le >= L) {
    fit.p = L / (Ls + Le);
    fit.ModeOverride = kSectionStretchAlong;
    return fit;
  }
  if (Lm == 0.0) return fit;
  // A middle section too short to count its copies is not repeated.
  const double copies = (L - Ls - Le) / Lm;
  // Written as a negation so that a NaN quotient is turned away as well as one too large for
  // Round.
  if (!(std::fabs(copies) < kMaxCopies)) return fit;
  fit.n = Round(copies);
  // A repeat-once middle section appears even where rounding would drop it; p then shrinks it to
  // the room left.
  if (fit.n == 0 && (Def.MiddleSection->Mode & kSectionRepeatOnce) != 0) fit.n = 1;
  if (fit.n < 0) fit.n = 0;
  // Bit 0 says the start section stretches, bit 1 the end section.
  const int k = (IsStretchable(Def.StartSection.get()) ? 1 : 0) +
                (IsStretchable(Def.EndSection.get()) ? 2 : 0);
  const double covered = static_cast<double>(fit.n) * Lm;
  double T = 0.0;
  double room = 0.0;
  // T is the natural length of the parts that stretch and room the length they must fill; rigid
  // ends are taken out of room instead. With no start section, a stretchable end of 2, a middle of
  // 3 and L = 12, n is 3, T = 11 and room = 12, so p is about 1.09.
  switch (k) {
    case 0: T = covered; room = L - Ls - Le; break;
    case 1: T = covered + Ls; room = L - Le; break;
    case 2: T = covered + Le; room = L - Ls; break;
    default: T = Ls + Le + covered; room = L; break;
  }
  // T is 0 when there are no copies and the ends are rigid or absent; p then stays 1 and the
  // remaining length is left blank.
  if (T != 0.0) fit.p = room / T;
  return fit;
}

TRealPoint Offset(const TRealPoint& P, const TRealPoint& U, double Distance) {
  return TRealPoint{P.X + U.X * Distance, P.Y + U.Y * Distance};
}

// The section copies of a plan, or more than kMaxSectionCopies when that is
// exceeded.
template <class TPlacement>
std::int64_t PlannedCopies(const std::vector<TPlacement>& Plan) {
  std::int64_t copies = 0;
  for (const TPlacement& placement : Plan) {
    // Compares by subtraction because counts may come close to kMaxCopies, where adding them first
    // could overflow.
    if (placement.Copies > kMaxSectionCopies - copies) return kMaxSectionCopies + 1;
    copies += placement.Copies;
  }
  return copies;
}

// The limit is checked before the first copy, so a false result means nothing was drawn. An empty
// plan draws nothing and returns true.
bool DrawPlacements(TRealCanvas& Canvas, const std::vector<TSectionPlacement>& Plan) {
  if (PlannedCopies(Plan) > kMaxSectionCopies) return false;
  for (const TSectionPlacement& placement : Plan) {
    TAffineMatrix m = placement.M;
    for (std::int64_t i = 0; i < placement.Copies; ++i) {
      Canvas.TestAbort();
      // Each offset is computed from the first placement rather than added to the previous one, so
      // rounding errors do not pile up over many copies.
      m.c = placement.M.c + static_cast<double>(i) * placement.Step.X;
      m.f = placement.M.f + static_cast<double>(i) * placement.Step.Y;
      placement.Section->DrawTransformed(Canvas, m);
    }
  }
  return true;
}

bool DrawBent(TRealCanvas& Canvas, const TRealPoint& Centre, double R,
              const std::vector<TBentPlacement>& Plan) {
  if (PlannedCopies(Plan) > kMaxSectionCopies) return false;
  for (const TBentPlacement& placement : Plan) {
    Canvas.TestAbort();
    // Bending rewrites the elements, so it works on a private copy; the definition serves other
    // drawings too.
    auto copy = TLineSection::CreateCopy(*placement.Section);
    // Scaling must come before bending, since R is in drawing units and the element lengths become
    // angles on that radius.
    TransformGraphObjList(*copy, placement.Scale);
    for (std::int32_t i = 0; i < copy->Count(); ++i) {
      copy->Element(i)->BendAroundCircle(R, placement.BendAngle);
    }
    // The first copy is bent about the local origin, so a plain shift to Centre puts it in place.
    copy->DrawMoved(Canvas, Centre);
    for (std::int64_t i = 1; i < placement.Copies; ++i) {
      Canvas.TestAbort();
      const double angle = static_cast<double>(i) * placement.StepAngle;
      // Further copies are the first one rotated by a multiple of StepAngle and moved to Centre,
      // which avoids bending again. The scale of 1 keeps the arc radii.
      TAffineMatrix m;
      m.a = std::cos(angle);
      m.b = -std::sin(angle);
      m.c = Centre.X;
      m.d = std::sin(angle);
      m.e = std::cos(angle);
      m.f = Centre.Y;
      m.s = 1.0;
      copy->DrawTransformed(Canvas, m);
    }
  }
  return true;
}

// Element record of a built-in dash: an axis line from Y = 0 to Y = To.
TElementRecord AxisDash(double To) {
  // X1, X2 and Y1 keep their zeros, so the dash lies on the axis and GetDashInterval reports it as
  // 0 to To.
  TElementRecord rec;
  rec.Type = 0;
  rec.Y2 = To;
  return rec;
}

// One row of the built-in table. A dash shorter than its section leaves the rest as a gap.
struct TBuiltInStyle {
  const char* Name;
  std::uint8_t PenStyle;
  double Middle;      // section length, 0: none
  double MiddleDash;  // dash 0 to this
  // End section length, 0 for none; its dash runs from 0 to EndDash.
  double End;
  double EndDash;
};

// Row order matters, because AddBuiltInStyles numbers the styles by position. Row "2" repeats a
// dash of 2 and a gap of 1, and its end section is all dash, so the line finishes on a stroke.
constexpr TBuiltInStyle kBuiltInStyles[] = {
    {"1", 0, 0, 0, 0, 0},   {"2", 1, 3, 2, 2, 2},     {"3", 1, 2, 1, 1, 1},
    {"4", 1, 5, 3, 3, 3},   {"5", 0, 0, 0, 0, 0},     {"6", 0, 0, 0, 0, 0},
    {"7", 0, 4, 3, 3, 3},   {"8", 1, 1, 0.5, 0.5, 0.5}, {"9", 2, 0, 0, 0, 0},
    {"10", 2, 0, 0, 0, 0},  {"11", 1, 6, 5, 5, 5},    {"12", 3, 0, 0, 0, 0},
    {"13", 4, 0, 0, 0, 0},  {"14", 5, 0, 0, 0, 0},
};

std::unique_ptr<TLineSection> BuiltInSection(double Length, double Dash) {
  // The table marks an absent section with exactly 0; a row without either section becomes a plain
  // style.
  if (Length == 0.0) return nullptr;
  auto section = std::make_unique<TLineSection>();
  section->Mode = kSectionStretchAlong;
  section->EndPos = Length;
  section->AddElementFromRecord(AxisDash(Dash));
  return section;
}

// Set when the program-wide library is freed at exit, when the settings
// group may already be gone: the libraries then leave it alone.
bool g_exiting = false;

// The program-wide library and the one retired by the last settings change.
struct TLineManagerHolder {
  // A destructor body runs before the members are destroyed, so both libraries find the flag set
  // when they come to unsubscribe.
  ~TLineManagerHolder() { g_exiting = true; }
  std::unique_ptr<TLineManager> Current;
  std::unique_ptr<TLineManager> Retired;
};

TLineManagerHolder& Holder() {
  static TLineManagerHolder holder;
  return holder;
}

}  // namespace

// Clones the elements as well, so the copy can be scaled and bent without changing Source.
std::unique_ptr<TLineSection> TLineSection::CreateCopy(const TLineSection& Source) {
  auto copy = std::make_unique<TLineSection>();
  copy->Mode = Source.Mode;
  copy->StartPos = Source.StartPos;
  copy->EndPos = Source.EndPos;
  copy->CloneElementsFrom(Source);
  return copy;
}

std::unique_ptr<TSymbolImp> TLineSection::Clone() const { return CreateCopy(*this); }

TStretchPair SectionPair(const TLineSection* Section, int ModeOverride, double p) {
  // With an override the section is not looked at, so null is accepted in both cases.
  if (!Section && ModeOverride == -1) return {};
  const int mode = ModeOverride != -1 ? ModeOverride : Section->Mode;
  // The mask strips the repeat-once bit, which affects the number of copies and not the stretch.
  switch (mode & kSectionStretchMask) {
    case kSectionStretchBoth: return {p, p};
    case kSectionStretchAlong: return {1.0, p};
    default: return {};
  }
}

TLineImp::~TLineImp() = default;

double TLineImp::GetPatternLength() const { return MiddleSection ? MiddleSection->Length() : 0.0; }

// Plans the middle copies first, so the start and end sections are drawn after them.
std::vector<TSectionPlacement> TLineImp::PlanSegment(const TRealPoint& P1, const TRealPoint& P2,
                                                     double S) const {
  std::vector<TSectionPlacement> plan;
  const double dx = P2.X - P1.X;
  const double dy = P2.Y - P1.Y;
  const double L = std::hypot(dx, dy);
  // A zero-length segment has no direction to lay sections along.
  if (!(L > 0.0) || !std::isfinite(L)) return plan;
  const TRealPoint u{dx / L, dy / L};
  const double Ls = ScaledLength(StartSection.get(), S);
  const double Le = ScaledLength(EndSection.get(), S);
  const double Lm = ScaledLength(MiddleSection.get(), S);
  const TFit fit = FitSections(*this, L, Ls, Le, Lm);
  if (fit.n > 0) {
    const double startAlong = SectionPair(StartSection.get(), fit.ModeOverride, fit.p).B;
    // The first middle copy begins where the stretched start section ends, or at P1 when there is
    // none.
    const TRealPoint first = Offset(P1, u, StartSection ? Ls * startAlong : 0.0);
    const TStretchPair pair = SectionPair(MiddleSection.get(), -1, fit.p);
    // One step is the stretched length of a copy along the line, so the copies join end to end.
    plan.push_back({MiddleSection.get(), PlaceAlong(pair, S, u, first), fit.n,
                    Offset(TRealPoint{}, u, Lm * fit.p)});
  }
  if (StartSection) {
    const TStretchPair pair = SectionPair(StartSection.get(), fit.ModeOverride, fit.p);
    plan.push_back({StartSection.get(), PlaceAlong(pair, S, u, P1), 1, TRealPoint{}});
  }
  if (EndSection) {
    const TStretchPair pair = SectionPair(EndSection.get(), fit.ModeOverride, fit.p);
    // Set back from P2 by its stretched length, so the section finishes exactly on P2.
    plan.push_back(
        {EndSection.get(), PlaceAlong(pair, S, u, Offset(P2, u, -Le * pair.B)), 1, TRealPoint{}});
  }
  return plan;
}

// A closed circle has no ends, so just the middle section is used, and a style without one gives
// an empty plan.
std::vector<TBentPlacement> TLineImp::PlanCircle(double R, double S) const {
  std::vector<TBentPlacement> plan;
  if (!MiddleSection || !(R > 0.0)) return plan;
  const double C = 2.0 * std::numbers::pi * R;
  const double Lm = MiddleSection->Length() * S;
  if (!(Lm > 0.0)) return plan;
  if (!(C / Lm < kMaxCopies)) return plan;
  std::int64_t n = Round(C / Lm);
  if (n == 0 && (MiddleSection->Mode & kSectionRepeatOnce) != 0) n = 1;
  if (n <= 0) return plan;
  // Stretches a whole number of copies to close the circle. With R = 10, S = 1 and a section of 5,
  // C / Lm is about 12.57, so n is 13, p about 0.967 and StepAngle 2*pi/13.
  const double p = C / (static_cast<double>(n) * Lm);
  TBentPlacement placement;
  placement.Section = MiddleSection.get();
  placement.Scale = BendScale(SectionPair(MiddleSection.get(), -1, p), S);
  placement.BendAngle = 0.0;
  placement.Copies = n;
  placement.StepAngle = Lm * p / R;
  plan.push_back(placement);
  return plan;
}

std::vector<TBentPlacement> TLineImp::PlanArc(double R, double A0, double Sweep, double S) const {
  std::vector<TBentPlacement> plan;
  // The arc length is fitted like a segment's. A zero or negative sweep gives no positive length
  // and therefore an empty plan.
  const double L = R * Sweep;
  if (!(R > 0.0) || !(L > 0.0) || !std::isfinite(L)) return plan;
  const double Ls = ScaledLength(StartSection.get(), S);
  const double Le = ScaledLength(EndSection.get(), S);
  const double Lm = ScaledLength(MiddleSection.get(), S);
  const TFit fit = FitSections(*this, L, Ls, Le, Lm);
  if (fit.n > 0) {
    const double startAlong =
        StartSection ? SectionPair(StartSection.get(), fit.ModeOverride, fit.p).B : fit.p;
    TBentPlacement middle;
    middle.Section = MiddleSection.get();
    middle.Scale = BendScale(SectionPair(MiddleSection.get(), -1, fit.p), S);
    // Dividing a length by R turns it into an angle, here the one the stretched start section
    // covers.
    middle.BendAngle = A0 + Ls * startAlong / R;
    middle.Copies = fit.n;
    middle.StepAngle = Lm * fit.p / R;
    plan.push_back(middle);
  }
  if (StartSection) {
    TBentPlacement start;
    start.Section = StartSection.get();
    start.Scale = BendScale(SectionPair(StartSection.get(), fit.ModeOverride, fit.p), S);
    start.BendAngle = A0;
    plan.push_back(start);
  }
  if (EndSection) {
    const TStretchPair pair = SectionPair(EndSection.get(), fit.ModeOverride, fit.p);
    TBentPlacement end;
    end.Section = EndSection.get();
    end.Scale = BendScale(pair, S);
    // Starts early by the angle of its own stretched length, so it ends at A0 + Sweep.
    end.BendAngle = A0 + Sweep - Le * pair.B / R;
    plan.push_back(end);
  }
  return plan;
}

bool TLineImp::DrawSegment(TRealCanvas& Canvas, const TRealPoint& P1, const TRealPoint& P2,
                           double S) const {
  return DrawPlacements(Canvas, PlanSegment(P1, P2, S));
}

bool TLineImp::DrawCircle(TRealCanvas& Canvas, const TRealPoint& Centre, double R,
                          double S) const {
  return DrawBent(Canvas, Centre, R, PlanCircle(R, S));
}

bool TLineImp::DrawArc(TRealCanvas& Canvas, const TRealPoint& Centre, double R, double A0,
                       double Sweep, double S) const {
  return DrawBent(Canvas, Centre, R, PlanArc(R, A0, Sweep, S));
}

TLine::~TLine() = default;

const TLineImp& TLine::DefinitionFor(double ScaleDenominator) const {
  const TLineImp* variant = nullptr;
  if (ScaleDenominator < kScaleBand1) {
    variant = Variant500.get();
  } else if (ScaleDenominator < kScaleBand2) {
    variant = nullptr;
  } else if (ScaleDenominator < kScaleBand3) {
    variant = Variant2000.get();
  } else {
    variant = Variant5000.get();
  }
  // The second scale band, and a band whose variant is absent, use the style's own sections. The
  // reference lives no longer than the style.
  return variant ? *variant : *this;
}

// Positive entries are dashes, negative ones gaps and 0 a dot. An empty vector stands for an
// unbroken line, while nullopt means the sections give no pattern.
std::optional<std::vector<float>> TLine::GetDXFPattern(std::int32_t ScaleDenominator) const {
  if (IsPlain()) {
    switch (PenStyle) {
      case 1: return std::vector<float>{1, -1};
      case 2: return std::vector<float>{0, -1};
      case 3: return std::vector<float>{1, -1, 0, -1};
      case 4: return std::vector<float>{1, -1, 0, -1, 0, -1};
      case 5:
      case 6: return std::vector<float>{1};
      default: return std::vector<float>{};
    }
  }
  const TLineImp& def = DefinitionFor(ScaleDenominator);

  const TLineSection* middle = def.MiddleSection.get();
  if (!middle) return std::nullopt;
  // Scales sheet lengths with the denominator: a dash of 2 gives 1 at 500 and 4 at 2000.
  const double factor = ScaleDenominator / 1000.0;
  TDXFLine boundaries;
  for (std::int32_t i = 0; i < middle->Count(); ++i) {
    float a = 0;
    float b = 0;
    // Elements off the axis report false and leave no trace in the pattern.
    if (middle->ItemAs<TEGraphObj>(i)->GetDashInterval(a, b)) boundaries.AddInterval(a, b);
  }
  if (boundaries.Count() == 0) return std::nullopt;
  // Element positions are relative to the section's start, so the section
  // runs from 0 to its length.
  const auto start = 0.0f;
  const auto end = static_cast<float>(middle->Length());
  // Without a boundary at 0 the pattern would lose the gap before the first dash; an End boundary
  // there opens that gap.
  if (boundaries.PositionAt(0) > start) boundaries.InsertBoundary(0, start, TDashBoundary::End);
  // Closes the last gap. For a dash 0 to 2 in a section of 3 the boundaries become 0, 2 and 3,
  // which gives {2, -1} at a denominator of 1000.
  if (boundaries.PositionAt(boundaries.Count() - 1) < end) {
    boundaries.InsertBoundary(boundaries.Count(), end, TDashBoundary::Start);
  }
  // A single dash over the whole section repeats without gaps, so it counts as unbroken.
  if (boundaries.Count() == 2 && boundaries.KindAt(0) == TDashBoundary::Start) {
    return std::vector<float>{};
  }
  std::vector<float> pattern;
  for (std::int32_t i = 0; i + 1 < boundaries.Count(); ++i) {
    const TDashBoundary kind = boundaries.KindAt(i);
    const auto distance =
        static_cast<float>((boundaries.PositionAt(i + 1) - boundaries.PositionAt(i)) * factor);
    // A dot has no length of its own, so it adds a 0 ahead of the gap that follows it.
    if (kind == TDashBoundary::Dot) pattern.push_back(0.0f);
    pattern.push_back(kind == TDashBoundary::Start ? distance : -distance);
  }
  return pattern;
}

int TDXFLine::Compare(void* Key1, void* Key2) const {
  const float a = TParamsL::ParamOf(Key1);
  const float b = TParamsL::ParamOf(Key2);
  return a < b ? -1 : (a > b ? 1 : 0);
}

// Inserts at Index as told, without sorting, so the caller must choose an index that keeps the
// positions ascending.
void TDXFLine::InsertBoundary(std::int32_t Index, float Position, TDashBoundary Kind) {
  Insert(Index, TPointerPair{TParamsL::ParamKey(Position),
                             reinterpret_cast<void*>(static_cast<std::intptr_t>(Kind))});
}

float TDXFLine::PositionAt(std::int32_t Index) const { return TParamsL::ParamOf(GetFirst(Index)); }

TDashBoundary TDXFLine::KindAt(std::int32_t Index) const {
  // The kind is kept as an integer in the pair's second pointer, which must not be dereferenced.
  return static_cast<TDashBoundary>(reinterpret_cast<std::intptr_t>(GetItem(Index).Second));
}

std::int32_t TDXFLine::InsertionPlace(float Position) const {
  std::int32_t index = 0;
  Find(TParamsL::ParamKey(Position), index);
  return index;
}

// Merges A to B into the dashes so far and needs A <= B. Adding 1 to 3 to a dash 0 to 2 deletes
// the end at 2 and inserts one at 3, leaving a single dash 0 to 3.
void TDXFLine::AddInterval(float A, float B) {
  const std::int32_t ia = InsertionPlace(A);
  const std::int32_t ib = InsertionPlace(B);
  const auto startsBefore = [this](std::int32_t I) {
    return I > 0 && KindAt(I - 1) == TDashBoundary::Start;
  };
  if (ia == ib) {
    if (startsBefore(ia)) return;  // inside a dash
    if (A == B) {
      InsertBoundary(ia, A, TDashBoundary::Dot);
    } else {
      InsertBoundary(ia, A, TDashBoundary::Start);
      InsertBoundary(ia + 1, B, TDashBoundary::End);
    }
    return;
  }
  const bool needStart = !startsBefore(ia);
  const bool needEnd = !startsBefore(ib);
  // Boundaries covered by the new interval go, last first, so that the remaining indices stay
  // valid.
  for (std::int32_t i = ib - 1; i >= ia; --i) Delete(i);
  std::int32_t at = ia;
  if (needStart) InsertBoundary(at++, A, TDashBoundary::Start);
  if (needEnd) InsertBoundary(at, B, TDashBoundary::End);
}

// Takes over the retired library and releases it in the destructor, so styles from before a
// settings change can outlive that change.
TLineManager::TLineManager(std::unique_ptr<TLineManager> Previous)
    : Previous(std::move(Previous)) {
  subscribedTo_ = &SymbolLineManagerCfg();
  subscribedTo_->AddChangeHandler(TConfNotify(this, &TLineManager::SettingsChanged));
  LoadFromFile(LineDefsFileName());
  AddBuiltInStyles();
}

TLineManager::~TLineManager() {
  // Comes first so that the settings group cannot call a library that is being taken apart.
  Unsubscribe();
  Previous.reset();
  Clear();
}

// Builds a separate library owned by the caller; it does not enter the holder and is not
// subscribed here.
std::unique_ptr<TLineManager> TLineManager::CreateFromFile(const std::string& FileName) {
  std::unique_ptr<TLineManager> manager(new TLineManager());
  manager->LoadFromFile(FileName);
  manager->AddBuiltInStyles();
  return manager;
}

void TLineManager::Unsubscribe() {
  // The cleared pointer makes a second call harmless: a retired library unsubscribes in
  // SettingsChanged and again in its destructor.
  if (!subscribedTo_ || g_exiting) return;
  subscribedTo_->RemoveChangeHandler(TConfNotify(this, &TLineManager::SettingsChanged));
  subscribedTo_ = nullptr;
}

const void* TLineManager::KeyOf(const TObject* Item) const {
  // The key points into the item itself, so Number must not change while the style is in the list,
  // or the sort order breaks.
  return &static_cast<const TLine*>(Item)->Number;
}

int TLineManager::Compare(const void* Key1, const void* Key2) const {
  const auto a = *static_cast<const std::uint16_t*>(Key1);
  const auto b = *static_cast<const std::uint16_t*>(Key2);
  return a < b ? -1 : (a > b ? 1 : 0);
}

bool TLineManager::AddLine(std::unique_ptr<TLine> Line) {
  return TSortedList::Add(std::move(Line)) >= 0;
}

TLine* TLineManager::GetLine(std::uint16_t Number) const {
  std::int32_t index = 0;
  return Find(&Number, index) ? Line(index) : nullptr;
}

// The list is ordered by number, so a name needs a linear search; of several equal names the
// lowest number wins. Gives null when none matches.
TLine* TLineManager::GetLineByName(std::string_view Name) const {
  const std::string key = UpperAsciiText(Name);
  for (std::int32_t i = 0; i < Count(); ++i) {
    if (Line(i)->Name == key) return Line(i);
  }
  return nullptr;
}

void TLineManager::FillStrings(platform::TStrings& Strings) const {
  // Each entry carries a pointer to its style, which remains the library's and must not be used
  // after the library is gone.
  for (std::int32_t i = 0; i < Count(); ++i) Strings.Add(Line(i)->Name, Line(i));
}

// Errors are shown and not passed on. Styles read before a bad record stay, and the callers go on
// to add the built-in ones.
void TLineManager::LoadFromFile(const std::string& FileName) {
  try {
    const TDefinitionFile image = ReadLineFile(FileName);
    for (std::size_t i = 0; i < image.RecordCount; ++i) {
      // Skips variant records that no style claimed; ReadLine moves i past those it takes.
      if (IsVariantRecord(image.Record(i))) continue;
      AddLine(ReadLine(image, i));
    }
  } catch (const EWindowsIOError& error) {
    ShowLibraryError(error);
  } catch (const ETvError& error) {
    ShowLibraryError(error);
  }
}

void TLineManager::AddBuiltInStyles() {
  std::uint16_t number = 0;
  for (const TBuiltInStyle& style : kBuiltInStyles) {
    auto line = std::make_unique<TLine>();
    line->Name = style.Name;
    line->Number = ++number;
    line->PenStyle = style.PenStyle;
    line->MiddleSection = BuiltInSection(style.Middle, style.MiddleDash);
    line->EndSection = BuiltInSection(style.End, style.EndDash);
    if (!line->HasSections()) line->Flags |= kLinePlain;
    AddLine(std::move(line));
  }
}

void TLineManager::SettingsChanged(TParametryConf* Sender) {
  TLineManagerHolder& holder = Holder();
  // This call runs on the current library, so it is moved aside and not destroyed. Retired is
  // empty at this point, because creating the current library took its content.
  if (holder.Current.get() == this) holder.Retired = std::move(holder.Current);
  Unsubscribe();
}

std::string LineDefsFileName() { return LibraryFilePath(SymbolLineManagerCfg().LineDefs); }

TLineManager& LineManager() {
  TLineManagerHolder& holder = Holder();
  if (!holder.Current) {
    // Passes the retired library on as Previous, which leaves Retired free for the next settings
    // change.
    holder.Current = std::make_unique<TLineManager>(std::move(holder.Retired));
  }
  return *holder.Current;
}

// Here g_exiting is still false, so the libraries do unsubscribe, and the settings group must
// still exist. A later LineManager call loads the file again.
void ReleaseLineManager() {
  TLineManagerHolder& holder = Holder();
  holder.Current.reset();
  holder.Retired.reset();
}
