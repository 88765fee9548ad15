/*
 * Turns the entities of a DXF drawing into object records and hands them to a sink. ReadEntities
 * gathers the group values of one entity, and Entity asks the sink for the target of its layer,
 * then passes it to Linear or Textual, which fill the shared record and store it through Put.
 * Polylines and symbol attributes span several entities, so the previous vertex, the closed flag
 * and the pending attributes live in the builder until SEQEND, and entities must arrive in file
 * order. DXF x runs to the right and becomes the record's Y, while DXF y becomes its X.
 */
#include "exchange/dxf/dxfentities.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

#include "exchange/dxf/dxfreader.h"
#include "exchange/dxf/dxfwriter.h"
#include "exchange/dxf/letters.h"
#include "exchange/dxf/namefiles.h"
#include "platform/files/codepage.h"

namespace {

constexpr double kDxfPi = std::numbers::pi;

std::string_view ValueTrim(std::string_view S) {
  const std::size_t B = S.find_first_not_of(" \t");
  if (B == std::string_view::npos) return {};
  const std::size_t E = S.find_last_not_of(" \t");
  return S.substr(B, E - B + 1);
}

// A group value as a real: 0 when it is no number or not finite.
double GroupNumber(std::string_view Value) {
  std::string_view T = ValueTrim(Value);
  // from_chars accepts no leading plus sign, which would otherwise turn "+2.5" into 0.
  if (!T.empty() && T.front() == '+') T.remove_prefix(1);
  double V = 0;
  const auto [Ptr, Ec] = std::from_chars(T.data(), T.data() + T.size(), V);
  // The whole value must be consumed, so "12abc" counts as 0 and not as 12.
  if (Ec != std::errc() || Ptr != T.data() + T.size() || !std::isfinite(V)) return 0;
  return V;
}

// Whole numbers of hostile values without overflowing conversions.
int DxfToInt(double V) {
  // The negated comparison also catches NaN, which gives -1000000. The limits keep later sums such
  // as 3 * VAlign within int.
  if (!(V > -1e6)) return -1000000;
  if (!(V < 1e6)) return 1000000;
  return static_cast<int>(std::lround(V));
}

float DxfToFloat(double V) {
  if (!std::isfinite(V)) return 0.0f;
  // Just under the largest float, because converting a double beyond the float range is undefined.
  constexpr double kMax = 3.0e38;
  return static_cast<float>(std::clamp(V, -kMax, kMax));
}

bool BuilderLinearType(std::string_view T) {
  return T == "LINE" || T == "ARC" || T == "CIRCLE" || T == "POLYLINE" || T == "VERTEX" || T == "SOLID" ||
         T == "3DFACE";
}

double FaceDistance(const TPointRec& A, const TPointRec& B) {
  const double Dx = A.X - B.X;
  const double Dy = A.Y - B.Y;
  const double Dz = static_cast<double>(A.Z) - static_cast<double>(B.Z);
  return std::sqrt(Dx * Dx + Dy * Dy + Dz * Dz);
}

// Twice the signed area of P1, P2, P.
double ChordSide(double X1, double Y1, double X2, double Y2, double PX, double PY) {
  // With X up and Y to the right, the result is positive when P lies left of the way from P1 to
  // P2, and 0 when it lies on their line.
  return (X2 - PX) * Y1 + (PX - X1) * Y2 + (X1 - X2) * PY;
}

// A DXF text decoded as the sublayer text format decodes a quoted text:
// "||" one bar, "|" before anything else a line break (code 0). Bytes of
// code page 1250; at most kRecTextMax of them kept.
std::string DecodeDxfText(std::string_view Bytes, bool& MultiLine) {
  std::string Out;
  MultiLine = false;
  // The limit counts decoded bytes, so a double bar uses one place. "a||b|c" becomes a, bar, b,
  // code 0, c, and a single bar at the end is a line break too.
  for (std::size_t I = 0; I < Bytes.size() && Out.size() < kRecTextMax; ++I) {
    if (Bytes[I] == '|') {
      if (I + 1 < Bytes.size() && Bytes[I + 1] == '|') {
        Out += '|';
        ++I;
      } else {
        Out += '\0';
        MultiLine = true;
      }
    } else {
      Out += Bytes[I];
    }
  }
  return Out;
}

// The UTF-8 name cut to kRecTextMax characters.
std::string CutSymbolName(const std::string& Utf8) {
  // Code page 1250 holds one byte per character, so the cut cannot split a UTF-8 sequence.
  std::string Bytes = platform::Utf8ToCp1250(Utf8);
  if (Bytes.size() > kRecTextMax) Bytes.resize(kRecTextMax);
  return platform::Cp1250ToUtf8(Bytes);
}

}  // namespace

void TDxfEntityValues::Take(int Code, const std::string& Value) {
  if (Code >= 10 && Code <= 13) {
    X[Code - 10] = GroupNumber(Value);
  } else if (Code >= 20 && Code <= 23) {
    Y[Code - 20] = GroupNumber(Value);
  } else if (Code >= 30 && Code <= 33) {
    Z[Code - 30] = GroupNumber(Value);
  } else {
    switch (Code) {
      // The text stays as raw, untrimmed bytes, since its blanks may matter; Textual converts it
      // later.
      case 1: Text = Value; break;
      case 2: Block = platform::Cp1250ToUtf8(ValueTrim(Value)); break;
      case 6: LineType = platform::UpperCase(platform::Cp1250ToUtf8(ValueTrim(Value))); break;
      case 8: Layer = platform::UpperCase(platform::Cp1250ToUtf8(ValueTrim(Value))); break;
      // Group 40 is the text height, but Linear reads the same field as the radius of arcs and
      // circles.
      case 40: Height = GroupNumber(Value); break;
      case 42: Bulge = GroupNumber(Value); break;
      case 50: Angle = GroupNumber(Value); break;
      case 51: EndAngle = GroupNumber(Value); break;
      case 66: Follow = GroupNumber(Value); break;
      case 70: Flags = GroupNumber(Value); break;
      case 72: HAlign = GroupNumber(Value); break;
      case 73: VAlign = GroupNumber(Value); break;
      default: break;
    }
  }
}

TDxfPlacedText DxfPlaceText(double AlignX, double AlignY, int HAlign, int VAlign, double Angle, double Height,
                            double Width, const TDxfTarget& Target) {
  TDxfPlacedText P{AlignX, AlignY, 1};
  const double C = std::cos(Angle);
  const double S = std::sin(Angle);
  const auto Move = [&](double U, double V) {
    if (U == 0.0 && V == 0.0) return;
    P.X += V * C + U * S;
    P.Y += V * S + U * C;
  };
  const double H = Height;
  if (Target.FreeJustification) {
    // Numbers the alignment like a keypad, 1 at the lower left and 9 at the upper right: HAlign 2
    // with VAlign 3 gives 9 + 2 - 2 = 9. HAlign 4 with VAlign 0 gives 5, the centre.
    const int J = VAlign == 0 ? HAlign + 1 : 3 * VAlign + HAlign - 2;
    // Alignments outside the keypad (damaged files) stand at the lower left.
    P.Flags = static_cast<std::uint8_t>(J >= 1 && J <= 9 ? J : 1);
    if (VAlign == 1) Move(0, H / 3);
    return P;
  }
  // To the text's top left corner.
  const int Column = ((HAlign % 3) + 3) % 3;
  // Width is counted in text heights, so Width * H is the length of the text. Taking HAlign modulo
  // 3 puts 4 in the centre column, and the second modulo keeps negative values in range.
  double U = Column == 0 ? 0.0 : Column == 1 ? -Width * H / 2 : -Width * H;
  double V = 0;
  if (VAlign == 0 && HAlign != 4)
    V = H;
  else if (VAlign == 2 || HAlign == 4)
    V = H / 2;
  else if (VAlign == 1)
    V = 4 * H / 3;
  Move(U, V);
  // Then to the reference point of the sublayer's justification.
  const int J = Target.Justification == 0 ? 7 : std::clamp<int>(Target.Justification & kTextFlagJustMask, 1, 9);
  const int Col = (J - 1) % 3;
  const int Row = (J - 1) / 3;
  U = Col == 0 ? 0.0 : Col == 1 ? Width * H / 2 : Width * H;
  V = Row == 0 ? -H : Row == 1 ? -H / 2 : 0.0;
  Move(U, V);
  P.Flags = Target.Justification;
  return P;
}

void DxfArcRecord(double E, double N, double R, double StartDeg, double EndDeg, ObjectSaveRecord& Rec) {
  const double A1 = StartDeg * kDxfPi / 180.0;
  double A2 = EndDeg * kDxfPi / 180.0;
  const double X1 = N + R * std::sin(A1);
  const double Y1 = E + R * std::cos(A1);
  const double X2 = N + R * std::sin(A2);
  const double Y2 = E + R * std::cos(A2);
  // An arc passing through 0 degrees needs the larger end angle to find its middle: 350 to 10
  // becomes 350 to 370 with the middle at 360, where the plain mean would give 180 on the opposite
  // side.
  if (A1 > A2) A2 += 2 * kDxfPi;
  const double M = (A1 + A2) / 2;
  const double MX = N + R * std::sin(M);
  const double MY = E + R * std::cos(M);
  const double SM = ChordSide(X1, Y1, X2, Y2, MX, MY);
  const double SC = ChordSide(X1, Y1, X2, Y2, N, E);
  Rec.SetLineKind(kLineKindArc);
  // The ends are ordered so that the middle of the arc never lies left of the way from point 1 to
  // point 2.
  if (SM > 0) {
    Rec.SetPoint1(TPointRec{X2, Y2, 0.0f});
    Rec.SetPoint2(TPointRec{X1, Y1, 0.0f});
  } else {
    Rec.SetPoint1(TPointRec{X1, Y1, 0.0f});
    Rec.SetPoint2(TPointRec{X2, Y2, 0.0f});
  }
  // Centre and arc middle on the same side of the chord mean more than half a circle, which a
  // negative radius marks: 0 to 270 degrees gives -R, 0 to 90 gives R.
  Rec.SetRadius(SM * SC > 0 ? -R : R);
}

void DxfBulgeRecord(const TPointRec& P1, const TPointRec& P2, double Bulge, ObjectSaveRecord& Rec) {
  TPointRec A = P1;
  TPointRec B = P2;
  double Bu = Bulge;
  // A negative bulge runs clockwise; swapping the ends describes the same arc with a positive one.
  if (Bu < 0) {
    std::swap(A, B);
    Bu = -Bu;
  }
  Rec.SetPoint1(A);
  Rec.SetPoint2(B);
  const double C = std::hypot(B.X - A.X, B.Y - A.Y) / 2;
  if (Bu != 0.0 && C != 0.0) {
    // The bulge is the tangent of a quarter of the arc's angle, so T is half that angle and C /
    // sin(T) the radius. A chord of 2 with bulge 2 has C = 1 and sin(T) = 0.8, giving 1.25, stored
    // as -1.25 because T exceeds a quarter turn.
    const double T = 2 * std::atan(Bu);
    double R = C / std::sin(T);
    if (T > kDxfPi / 2) R = -R;
    Rec.SetLineKind(kLineKindArc);
    Rec.SetRadius(R);
  } else {
    Rec.SetLineKind(kLineKindLine);
    Rec.SetRadius(0);
  }
}

TDxfEntityBuilder::TDxfEntityBuilder(const TDxfImportOptions& Options, TDxfElementSink& Sink)
    : options_(Options), sink_(Sink) {}

void TDxfEntityBuilder::ReadEntities(TDxfEntityReader& Reader) {
  std::string Type;
  std::string Value;
  int Code = 0;
  TDxfEntityValues V;
  while (Reader.NextEntity(Type)) {
    const bool Known = BuilderLinearType(Type) || Type == "SEQEND" || Type == "INSERT" || Type == "TEXT" ||
                       Type == "ATTRIB";
    if (!Known) continue;
    // Without the reset, groups absent from this entity would keep the values of the one before.
    V.Reset();
    while (Reader.NextGroup(Code, Value)) V.Take(Code, Value);
    Entity(Type, V);
  }
}

int TDxfEntityBuilder::StyleOf(const std::string& LineType) const {
  std::string Name = LineType;
  if (options_.LineTypes != nullptr)
    if (const TTransEntry* E = FindTrans(*options_.LineTypes, Name); E != nullptr && !E->Value.empty())
      Name = E->Value;
  int N = 0;
  const auto [Ptr, Ec] = std::from_chars(Name.data(), Name.data() + Name.size(), N);
  // A name that is a plain number from 1 to 13 is the style itself; anything else, "14" included,
  // goes to StyleByName. An empty name gives 0.
  if (!Name.empty() && Ec == std::errc() && Ptr == Name.data() + Name.size() && N >= 1 && N <= 13) return N;
  if (Name.empty() || !options_.StyleByName) return 0;
  return std::clamp(options_.StyleByName(Name), 0, 65535);
}

// Relies on target_, so the sink must have answered for the entity, or SEQEND restored
// polyTarget_, before this runs.
void TDxfEntityBuilder::StartRecord() {
  rec_.Clear();
  rec_.SetSublayer(static_cast<std::uint8_t>(target_.Sublayer));
  rec_.SetIdentifier(static_cast<std::uint32_t>(options_.ActiveDocument));
}

void TDxfEntityBuilder::Put(bool Linear) {
  if (Linear) rec_.SetWord(kRecMultiplier, static_cast<std::uint16_t>(std::clamp(options_.Scale, 0, 65535)));
  sink_.Store(target_, Linear, rec_);
}

void TDxfEntityBuilder::Entity(std::string_view Type, const TDxfEntityValues& V) {
  const bool Seq = Type == "SEQEND";
  // SEQEND ends either the attributes of a symbol or a polyline, and attributesPending_ decides
  // which.
  const bool IsLinear = BuilderLinearType(Type) || (Seq && !attributesPending_);
  const bool IsText = Type == "INSERT" || Type == "TEXT" || Type == "ATTRIB" || (Seq && attributesPending_);
  if (!IsLinear && !IsText) return;
  if (Seq) {
    if (IsText) {
      attributesPending_ = false;
      return;
    }
    // The end of a polyline: a closed one gets its closing segment on the
    // target of its last vertex.
    if (closed_ && hasPrevious_) {
      target_ = polyTarget_;
      // The closing segment takes its curve from the bulge of the last vertex, held in
      // previousBulge_; the 0 passed here is never drawn.
      Vertex(first_.X, first_.Y, first_.Z, 0, StyleOf(V.LineType));
    }
    closed_ = false;
    hasPrevious_ = false;
    return;
  }
  if (IsLinear) attributesPending_ = false;
  std::string Layer = V.Layer;
  // While attributes are pending, layer "0" means the layer of the entity before, so attributes
  // follow their symbol.
  if (attributesPending_ && Layer == "0") Layer = insertLayer_;
  insertLayer_ = Layer;
  if (Type == "POLYLINE") {
    // A new polyline forgets the vertices of any before it, also when it is
    // dropped itself.
    hasPrevious_ = false;
    previousBulge_ = 0;
    previous_ = TPointRec{-999999876.0, 0, 0.0f};
    closed_ = false;
  }
  // Each vertex is judged by its own layer, so vertices may be stored although their POLYLINE was
  // refused; closed_ then stays false and no closing segment follows.
  if (!sink_.Target(Layer, IsLinear, target_)) return;
  if (IsLinear)
    Linear(Type, V);
  else
    Textual(Type, V);
}

void TDxfEntityBuilder::Linear(std::string_view Type, const TDxfEntityValues& V) {
  const int Style = StyleOf(V.LineType);
  if (Type == "LINE") {
    StartRecord();
    rec_.SetLineKind(kLineKindLine);
    rec_.SetPoint1(TPointRec{V.Y[0], V.X[0], DxfToFloat(V.Z[0])});
    rec_.SetPoint2(TPointRec{V.Y[1], V.X[1], DxfToFloat(V.Z[1])});
    rec_.SetStyleNumber(static_cast<std::uint16_t>(Style));
    Put(true);
  } else if (Type == "ARC") {
    StartRecord();
    DxfArcRecord(V.X[0], V.Y[0], V.Height, V.Angle, V.EndAngle, rec_);
    rec_.SetStyleNumber(static_cast<std::uint16_t>(Style));
    Put(true);
  } else if (Type == "CIRCLE") {
    StartRecord();
    rec_.SetLineKind(kLineKindCircle);
    rec_.SetPoint1(TPointRec{V.Y[0], V.X[0], 0.0f});
    rec_.SetRadius(V.Height);
    rec_.SetStyleNumber(static_cast<std::uint16_t>(Style));
    Put(true);
  } else if (Type == "POLYLINE") {
    closed_ = (DxfToInt(V.Flags) & 1) != 0;
    polyTarget_ = target_;
  } else if (Type == "VERTEX") {
    polyTarget_ = target_;
    Vertex(V.Y[0], V.X[0], DxfToFloat(V.Z[0]), V.Bulge, Style);
  } else if (Type == "SOLID" || Type == "3DFACE") {
    Face(V, Style);
  }
}

void TDxfEntityBuilder::Vertex(double X, double Y, double Z, double Bulge, int Style) {
  const TPointRec P{X, Y, DxfToFloat(Z)};
  if (!hasPrevious_) {
    first_ = P;
    hasPrevious_ = true;
  } else {
    StartRecord();
    // A bulge belongs to the segment that starts at its vertex, hence the previous one is used,
    // while style and target come from the vertex just read.
    DxfBulgeRecord(previous_, P, previousBulge_, rec_);
    rec_.SetStyleNumber(static_cast<std::uint16_t>(Style));
    Put(true);
  }
  previous_ = P;
  previousBulge_ = Bulge;
}

void TDxfEntityBuilder::Face(const TDxfEntityValues& V, int Style) {
  TPointRec C[4];
  for (int I = 0; I < 4; ++I) C[I] = TPointRec{V.Y[I], V.X[I], DxfToFloat(V.Z[I])};
  const int Count = C[3] == C[2] ? 3 : 4;
  // Corners given in zigzag order would make the outline cross itself. For the unit square (0,0),
  // (0,1), (1,0), (1,1) the sums are 2.83 and 2, so the last two corners change places and the
  // outline runs round the edge.
  if (Count == 4 && FaceDistance(C[1], C[2]) + FaceDistance(C[0], C[3]) > FaceDistance(C[1], C[3]) + FaceDistance(C[0], C[2]))
    std::swap(C[2], C[3]);
  const int Flags = DxfToInt(V.Flags);
  for (int I = 0; I < Count; ++I) {
    StartRecord();
    rec_.SetLineKind(kLineKindLine);
    rec_.SetPoint1(C[I]);
    rec_.SetPoint2(C[(I + 1) % Count]);
    rec_.SetStyleNumber(static_cast<std::uint16_t>((Flags >> I) & 1 ? 14 : Style));
    Put(true);
  }
}

void TDxfEntityBuilder::Textual(std::string_view Type, const TDxfEntityValues& V) {
  StartRecord();
  double Height = 0;
  double Angle = 0;
  std::uint8_t Flags = 1;
  const double Scale = options_.Scale > 0 ? options_.Scale : 1000;
  if (Type == "INSERT") {
    // Set before the symbol can be dropped below, so the attributes of an eliminated symbol are
    // still imported.
    attributesPending_ = V.Follow > 0 && options_.ImportAttributes;
    std::string Name = V.Block;
    // The lookup uses the upper-case name, but a block without a translation keeps its own
    // spelling.
    const TTransEntry* E =
        options_.Symbols != nullptr ? FindTrans(*options_.Symbols, platform::UpperCase(V.Block)) : nullptr;
    if (E == nullptr && options_.EliminateSymbols) return;
    if (E != nullptr && !E->Value.empty()) Name = E->Value;
    rec_.SetKindByte(kTextKindSymbol);
    rec_.SetAnchor(TRealPoint{V.Y[0], V.X[0]});
    rec_.SetText(CutSymbolName(Name));
    Height = Scale * 0.001;
    Angle = V.Angle;
  } else {
    if (Type == "ATTRIB" && !attributesPending_) return;
    std::string Bytes = platform::Utf8ToCp1250(FromDxfLetters(platform::Cp1250ToUtf8(V.Text), options_.Letters));
    bool Underline = false;
    if (Bytes.rfind("%%U", 0) == 0) {
      Bytes.erase(0, 3);
      Underline = true;
    }
    bool MultiLine = false;
    const std::string Decoded = DecodeDxfText(Bytes, MultiLine);
    // Converts a drawing height by the scale: 2.5 at scale 500 becomes 5. A missing height takes
    // the target's default.
    Height = V.Height == 0.0 ? target_.TextHeight : V.Height / Scale * 1000.0;
    Angle = V.Angle;
    // Turns counter-clockwise degrees into clockwise radians: 90 becomes 270 degrees, about 4.712.
    // Zero is left out, as it would become a full turn.
    if (Angle != 0.0) Angle = (360.0 - Angle) / 360.0 * 2 * kDxfPi;
    double X = V.Y[0];
    double Y = V.X[0];
    if (options_.ImportJustification) {
      double AX = V.Y[1];
      double AY = V.X[1];
      // A second alignment point of (0, 0) counts as absent, and the insertion point takes its
      // place.
      if (V.X[1] == 0.0 && V.Y[1] == 0.0) {
        AX = X;
        AY = Y;
      }
      const TDxfPlacedText P = DxfPlaceText(AX, AY, DxfToInt(V.HAlign), DxfToInt(V.VAlign), Angle, Height,
                                            DxfTextWidth(Decoded), target_);
      X = P.X;
      Y = P.Y;
      Flags = P.Flags;
    }
    // Added only now, because the placement replaces all the flags.
    if (Underline) Flags = static_cast<std::uint8_t>(Flags | kTextFlagUnderline);
    rec_.SetKindByte(MultiLine ? static_cast<std::uint8_t>(kTextKindText | kTextKindFractionBit) : kTextKindText);
    rec_.SetAnchor(TRealPoint{X, Y});
    rec_.SetText(platform::Cp1250ToUtf8(Decoded));
    rec_.SetHeight(DxfToFloat(Height));
    rec_.SetAngle(DxfToFloat(Angle));
    rec_.SetTextFlags(Flags);
    Put(false);
    return;
  }
  if (Angle != 0.0) Angle = (360.0 - Angle) / 360.0 * 2 * kDxfPi;
  rec_.SetHeight(DxfToFloat(Height));
  rec_.SetAngle(DxfToFloat(Angle));
  rec_.SetTextFlags(Flags);
  Put(false);
}
