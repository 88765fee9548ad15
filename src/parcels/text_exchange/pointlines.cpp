#include "parcels/text_exchange/pointlines.h"

#include <cmath>
#include <cstdlib>

#include "foundation/geometry/rounding.h"
#include "foundation/text/numtext.h"
#include "foundation/text/tokenizer.h"
#include "platform/files/codepage.h"

namespace {

constexpr int kPointLineMaxDecimals = 6;
constexpr std::int32_t kPointLineMaxFeature = 255;
constexpr std::int32_t kPointLineMinJustification = 1;
constexpr std::int32_t kPointLineMaxJustification = 9;
constexpr std::int8_t kPointLineDefaultJustification = 7;

constexpr std::size_t kPointLineNumberWidth = 20;
constexpr std::size_t kPointLineCoordinateWidth = 18;
constexpr std::size_t kPointLineFeatureWidth = 4;
constexpr std::size_t kPointLineJustificationWidth = 3;

constexpr char kPointLineNoDocumentRef[] = "_";

// Appends Text right-aligned in Width code-page characters (never cut). A
// text that fills or exceeds its width after another field gets one blank
// before it: glued to the field before, the two would read back as one.
void AppendPointLineField(std::string& Line, std::string_view Text, std::size_t Width) {
  const std::size_t length = platform::Cp1250Length(Text);
  if (length < Width)
    Line.append(Width - length, ' ');
  else if (!Line.empty())
    Line += ' ';
  Line += Text;
}

// A coordinate field: it must convert completely and be finite ("1e999"
// overflows, "inf" and "nan" are no numbers), then it is rounded to the
// resolution.
bool ParsePointLineCoordinate(const std::string& Field, std::int32_t Resolution, double& Value) {
  double x = 0;
  if (!TryStrToReal(Field, x) || !std::isfinite(x)) return false;
  Value = RoundToFactor(x, Resolution);
  return std::isfinite(Value);
}

bool ParsePointLineFeature(const std::string& Field, std::uint8_t& Feature) {
  std::int32_t n = 0;
  if (!TryStrToInt(Field, n) || n < 0 || n > kPointLineMaxFeature) return false;
  Feature = static_cast<std::uint8_t>(n);
  return true;
}

// Every coordinate of a line, as rounded, one that the base's check takes.
bool PointLineInRange(const TPointRecord& Point) {
  return CoordinateInRange(Point.X) && CoordinateInRange(Point.Y) && CoordinateInRange(Point.NumberX) &&
         CoordinateInRange(Point.NumberY);
}

// One character that is a letter of code page 1250 (Polish letters too).
bool IsPointLineLetter(std::string_view Field) {
  if (Field.empty() || platform::Utf8CharLength(Field, 0) != Field.size()) return false;
  const std::string bytes = platform::Utf8ToCp1250(Field);
  if (bytes.size() != 1) return false;
  const auto c = static_cast<unsigned char>(bytes[0]);
  return platform::UpperCp1250(c) != platform::LowerCp1250(c);
}

// "T", "t", "Y" and "y" say yes, for the stabilisation and the leader.
bool IsPointLineYes(std::string_view Field) {
  return Field == "T" || Field == "t" || Field == "Y" || Field == "y";
}

}  // namespace

int PointLineDecimals(int Stored) {
  if (Stored < 0) return 0;
  return Stored > kPointLineMaxDecimals ? kPointLineMaxDecimals : Stored;
}

std::int32_t PointLineResolution(int Stored) {
  std::int32_t resolution = 1;
  for (int i = PointLineDecimals(Stored); i > 0; --i) resolution *= 10;
  return resolution;
}

bool IsOperatRef(std::string_view Ref) {
  return Ref.size() >= 2 && Ref[0] >= '1' && Ref[0] <= '5' && Ref[1] == '#';
}

bool ParsePointLine(TPointLookup& Points, std::string_view Line, TPointRecord& Point,
                    const TPointLineOptions& Options, std::int32_t* Document) {
  return ReadPointLine(Points, Line, Point, Options, Document) == TPointLineRead::Read;
}

TPointLineRead ReadPointLine(TPointLookup& Points, std::string_view Line, TPointRecord& Point,
                             const TPointLineOptions& Options, std::int32_t* Document) {
  constexpr TPointLineRead refused = TPointLineRead::Refused;
  Point = TPointRecord{};
  if (Document != nullptr) *Document = 0;

  TTokenizer fields;
  fields.Init(Line);
  std::string field;
  if (!fields.NextToken(field)) return refused;
  std::string key;
  if (!FormatNumberFieldEx(field, Points.PointNumberFormat(), key)) return refused;
  Point.Number = platform::TruncateCp1250(field, PointNumberLength);

  // The number alone: the stored point, for readers that allow it.
  if (!fields.NextToken(field)) {
    if (!Options.AllowExisting || Options.Documents != nullptr) return refused;
    if (!Points.FindPoint(Point.Number, Point)) return refused;
    if (Document != nullptr) *Document = static_cast<std::int32_t>(Point.Document);
    return TPointLineRead::Read;
  }
  if (!ParsePointLineCoordinate(field, Options.Resolution, Point.X)) return refused;
  if (!fields.NextToken(field) || !ParsePointLineCoordinate(field, Options.Resolution, Point.Y)) return refused;
  Point.NumberX = Point.X;
  Point.NumberY = Point.Y;

  // Form 1.
  std::string fourth;
  if (!fields.NextToken(fourth)) {
    if (Options.Documents != nullptr) return refused;
    Point.Feature = Options.DefaultFeature;
    Point.Stabilised = Options.DefaultStabilised ? 1 : 0;
    Point.Justification = kPointLineDefaultJustification;
    return PointLineInRange(Point) ? TPointLineRead::Read : TPointLineRead::OutOfRange;
  }
  std::string fifth;
  if (!fields.NextToken(fifth)) return refused;

  std::string stabilisation;
  if (IsPointLineLetter(fifth)) {
    // Form 2: feature and stabilisation.
    if (!ParsePointLineFeature(fourth, Point.Feature)) return refused;
    stabilisation = fifth;
  } else {
    // Form 3: the number position, feature and stabilisation.
    if (!ParsePointLineCoordinate(fourth, Options.Resolution, Point.NumberX) ||
        !ParsePointLineCoordinate(fifth, Options.Resolution, Point.NumberY))
      return refused;
    if (!fields.NextToken(field) || !ParsePointLineFeature(field, Point.Feature)) return refused;
    if (!fields.NextToken(stabilisation) || !IsPointLineLetter(stabilisation)) return refused;
  }
  Point.Stabilised = IsPointLineYes(stabilisation) ? 1 : 0;

  // Leader and justification, each optional; a justification field that is
  // no integer counts as absent (7) and is passed.
  bool leader = false;
  std::int32_t justification = kPointLineDefaultJustification;
  if (fields.NextToken(field)) {
    leader = IsPointLineYes(field);
    if (fields.NextToken(field) && TryStrToInt(field, justification)) {
      if (justification < kPointLineMinJustification || justification > kPointLineMaxJustification) return refused;
    } else {
      justification = kPointLineDefaultJustification;
    }
  }
  Point.Justification = static_cast<std::int8_t>(leader ? -justification : justification);

  if (Options.Documents != nullptr && !fields.NextToken(field)) return refused;
  // Tested before the document is looked up, which may add it.
  if (!PointLineInRange(Point)) return TPointLineRead::OutOfRange;
  if (Options.Documents != nullptr) {
    std::int32_t number = Options.Documents->FindOperatByRef(field);
    if (number == -1 && Options.AddDocuments) {
      // A document missing from an open document base that cannot be added:
      // the point would lose the document its line names.
      number = Options.Documents->FindOrAddOperatByRef(field);
      if (number <= 0) return refused;
    }
    if (number > 0) Point.Document = static_cast<std::uint32_t>(number);
    if (Document != nullptr) *Document = number < -1 ? -1 : number;
  }
  return TPointLineRead::Read;
}

bool FormatPointLine(const TPointRecord& Point, const TPointLineFields& Fields, int Decimals,
                     TOperatRefs* Documents, std::string& Line) {
  Line.clear();
  if ((Fields.Coordinates && (!std::isfinite(Point.X) || !std::isfinite(Point.Y))) ||
      (Fields.NCoordinates && (!std::isfinite(Point.NumberX) || !std::isfinite(Point.NumberY))))
    return false;
  const int decimals = PointLineDecimals(Decimals);
  const std::int32_t resolution = PointLineResolution(Decimals);
  // Ties go away from zero, as the base rounds coordinates, not to the even
  // neighbour of the plain conversion.
  const auto coordinate = [&](double Value) { return RealToStr(RoundToFactor(Value, resolution), decimals); };
  if (Fields.Number) AppendPointLineField(Line, Point.Number, kPointLineNumberWidth);
  if (Fields.Coordinates) {
    AppendPointLineField(Line, coordinate(Point.X), kPointLineCoordinateWidth);
    AppendPointLineField(Line, coordinate(Point.Y), kPointLineCoordinateWidth);
  }
  if (Fields.NCoordinates) {
    AppendPointLineField(Line, coordinate(Point.NumberX), kPointLineCoordinateWidth);
    AppendPointLineField(Line, coordinate(Point.NumberY), kPointLineCoordinateWidth);
  }
  if (Fields.Feature) AppendPointLineField(Line, std::to_string(Point.Feature), kPointLineFeatureWidth);
  if (Fields.Stabilization) Line += Point.Stabilised != 0 ? " T" : " N";
  if (Fields.Reference) Line += Point.Justification < 0 ? " T" : " N";
  if (Fields.Align) {
    const int justification = std::abs(static_cast<int>(Point.Justification));
    AppendPointLineField(Line, std::to_string(justification), kPointLineJustificationWidth);
  }
  if (Fields.Operat) {
    Line += ' ';
    const auto document = static_cast<std::int32_t>(Point.Document);
    std::string ref = Documents != nullptr && document > 0 ? Documents->OperatRefText(document) : "";
    // A reference is one field: an empty one would leave the line without it.
    Line += ref.empty() ? kPointLineNoDocumentRef : ref;
  }
  return true;
}

std::string EncodeExchangeLine(std::string_view Line) {
  std::string bytes = platform::Utf8ToCp1250(Line);
  bytes += "\r\n";
  return bytes;
}

std::string DecodeExchangeLine(std::string_view Bytes) {
  if (!Bytes.empty() && Bytes.back() == '\r') Bytes.remove_suffix(1);
  return platform::Cp1250ToUtf8(Bytes);
}
