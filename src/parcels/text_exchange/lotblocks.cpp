#include "parcels/text_exchange/lotblocks.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "cadbase/scalecorrection.h"
#include "foundation/geometry/rounding.h"
#include "foundation/text/numtext.h"
#include "foundation/text/tokenizer.h"
#include "parcels/text_exchange/landcodefiles.h"
#include "platform/files/codepage.h"

namespace {

constexpr char kLotBlockEndOfFile = 26;
constexpr std::int8_t kLotBlockDefaultJustification = 7;
constexpr std::int32_t kLotBlockMinJustification = 1;
constexpr std::int32_t kLotBlockMaxJustification = 9;
constexpr std::int32_t kLotBlockMinRingCount = 4;

constexpr std::size_t kLotBlockNumberWidth = 26;
constexpr std::size_t kLotBlockCoordinateWidth = 18;
constexpr std::size_t kLotBlockJustificationWidth = 3;

bool IsLotBlockBlank(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; }
bool IsLotBlockBlankOrTab(char C) { return C == ' ' || C == '\t'; }

bool IsLotBlockLeader(std::string_view Field) {
  return !Field.empty() && (Field[0] == 'T' || Field[0] == 't' || Field[0] == 'Y' || Field[0] == 'y');
}

bool NextLotBlockReal(TTokenizer& Tokens, double& X) {
  double value = 0;
  if (!Tokens.NextReal(value) || !std::isfinite(value)) return false;
  X = value;
  return true;
}

std::string TrimLotBlockLine(std::string_view Text) {
  while (!Text.empty() && IsLotBlockBlankOrTab(Text.front())) Text.remove_prefix(1);
  while (!Text.empty() && IsLotBlockBlankOrTab(Text.back())) Text.remove_suffix(1);
  return std::string(Text);
}

// Text right-aligned in Width code-page characters; a longer one whole.
std::string LotBlockRightAligned(std::string_view Text, std::size_t Width) {
  const std::size_t length = platform::Cp1250Length(Text);
  std::string result(length < Width ? Width - length : 0, ' ');
  result += Text;
  return result;
}

}  // namespace

void SetRingEntry(TRingEntry& Entry, const TPointRecord& Point) {
  Entry.Number = Point.Number;
  Entry.X = Point.X;
  Entry.Y = Point.Y;
  Entry.NumberX = Point.NumberX;
  Entry.NumberY = Point.NumberY;
  Entry.Feature = Point.Feature;
  Entry.Justification = Point.Justification;
  Entry.Stabilised = Point.Stabilised;
  Entry.Document = Point.Document;
}

void SetRingPoint(TPointRecord& Point, const TRingEntry& Entry) {
  Point.Number = Entry.Number;
  Point.X = Entry.X;
  Point.Y = Entry.Y;
  Point.NumberX = Entry.NumberX;
  Point.NumberY = Entry.NumberY;
  Point.Feature = Entry.Feature;
  Point.Justification = Entry.Justification;
  Point.Stabilised = Entry.Stabilised;
  Point.Document = Entry.Document;
}

bool RingAngleSumPasses(double S, std::size_t N) {
  constexpr double pi = std::numbers::pi;
  const double n = static_cast<double>(N);
  const double expected = (n - 3) * pi;
  const double other = 2 * (n - 1) * pi - S;
  return std::abs(S - expected) <= pi / 3 || std::abs(other - expected) <= pi / 3;
}

// --- Reading ----------------------------------------------------------------------

TLotBlockReader::TLotBlockReader(std::string_view Bytes, TPointLookup& Points, TLotImportReport& Report,
                                 TLotBlockReadOptions Options)
    : bytes_(Bytes.substr(0, Bytes.find(kLotBlockEndOfFile))),
      points_(Points),
      report_(Report),
      options_(std::move(Options)) {
  options_.PointLines.AllowExisting = true;
  options_.PointLines.AddDocuments = true;
}

std::span<const TRingEntry> TLotBlockReader::Ring() const {
  return std::span<const TRingEntry>(ring_.data(), ringCount_);
}

void TLotBlockReader::SkipBlanks() {
  while (pos_ < bytes_.size() && IsLotBlockBlank(bytes_[pos_])) ++pos_;
}

TLotBlockReader::TLine TLotBlockReader::NextLine(std::string& Bytes) {
  SkipBlanks();
  if (pos_ >= bytes_.size()) return TLine::End;
  std::size_t end = bytes_.find_first_of("\r\n", pos_);
  if (end == std::string_view::npos) end = bytes_.size();
  Bytes.assign(bytes_.substr(pos_, end - pos_));
  pos_ = end;
  return TLine::Read;
}

// Each ring entry takes a line of at least one character, and the lines
// need a line end between them: N entries need 2N - 1 bytes.
bool TLotBlockReader::RingCountFits(std::int32_t Count) {
  SkipBlanks();
  if (Count > static_cast<std::int32_t>(MaxRingEntries)) return false;
  const std::size_t rest = bytes_.size() - pos_;
  return static_cast<std::size_t>(Count) <= (rest + 1) / 2;
}

TReadParcelResult TLotBlockReader::ReadParcelLine(const std::string& Bytes, TLotRecord& Lot) {
  const std::string line = DecodeExchangeLine(Bytes);
  TTokenizer tokens;
  tokens.Init(line);
  auto bad = [&] {
    report_.ReportError(kLotMsgBadStructure, line);
    return TReadParcelResult::BadBlock;
  };
  // A coordinate the base's check would call damaged.
  auto outOfRange = [&] {
    report_.ReportError(kLotMsgOutOfRange, line);
    return TReadParcelResult::BadBlock;
  };
  const auto inRange = [&] {
    return CoordinateInRange(Lot.X) && CoordinateInRange(Lot.Y) && CoordinateInRange(Lot.NumberX) &&
           CoordinateInRange(Lot.NumberY);
  };
  if (!NextLotBlockReal(tokens, Lot.X) || !NextLotBlockReal(tokens, Lot.Y)) return bad();
  Lot.NumberX = Lot.X;
  Lot.NumberY = Lot.Y;
  Lot.Justification = kLotBlockDefaultJustification;

  TOperatRefs* documents = options_.PointLines.Documents;
  std::string field;
  if (!tokens.NextToken(field)) {
    if (documents != nullptr) return bad();
    return inRange() ? TReadParcelResult::Read : outOfRange();
  }
  std::int32_t justification = 0;
  std::string leader;
  if (!TryStrToReal(field, Lot.NumberX) || !std::isfinite(Lot.NumberX) ||
      !NextLotBlockReal(tokens, Lot.NumberY) || !tokens.NextToken(leader) ||
      !tokens.NextInt(justification) || justification < kLotBlockMinJustification ||
      justification > kLotBlockMaxJustification)
    return bad();
  Lot.Justification = static_cast<std::int8_t>(IsLotBlockLeader(leader) ? -justification : justification);
  std::string ref;
  if (documents != nullptr && !tokens.NextToken(ref)) return bad();
  // Tested before the document is looked up, which may add it.
  if (!inRange()) return outOfRange();
  if (documents != nullptr) {
    // As for the point lines: a document missing from an open document base
    // is added, and when it cannot be, the parcel is left out rather than
    // taken without the document its line names. A closed document base
    // (0 for every reference) gives parcels without documents.
    std::int32_t document = documents->FindOperatByRef(ref);
    if (document == -1 && options_.PointLines.AddDocuments) {
      document = documents->FindOrAddOperatByRef(ref);
      if (document <= 0) return bad();
    }
    Lot.Document = document > 0 ? static_cast<std::uint32_t>(document) : 0;
  }
  return TReadParcelResult::Read;
}

TReadParcelResult TLotBlockReader::ReadParcel(TLotRecord& Lot) {
  Lot = TLotRecord{};
  ringCount_ = 0;
  SkipBlanks();
  if (pos_ >= bytes_.size()) return TReadParcelResult::End;

  auto unexpectedEnd = [&] {
    report_.ReportError(kLotMsgUnexpectedEnd, "");
    return TReadParcelResult::BadBlock;
  };

  // The number line.
  std::string bytes;
  NextLine(bytes);
  std::string number = TrimLotBlockLine(DecodeExchangeLine(bytes));
  if (options_.OldNumbers != nullptr) number = options_.OldNumbers->ConvertBack(number);
  std::string key;
  if (!FormatNumberField(number, options_.LotNumberFormat, key)) {
    report_.ReportError(kLotMsgBadStructure, number);
    return TReadParcelResult::BadBlock;
  }
  // The cut may end on blanks or tabs that stood inside the line; they go
  // too, since the file cannot carry a number that ends in them (the line
  // is trimmed), and the number must read back as it was stored.
  Lot.Number = TrimLotBlockLine(platform::TruncateCp1250(number, LotNumberLength));
  // A line whose number lies past the cut (after control characters and
  // blanks the format check passes over) would store what stands before it,
  // a number without a letter or a digit.
  const auto letterOrDigit = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
  if (Lot.Number.size() != number.size() && std::none_of(Lot.Number.begin(), Lot.Number.end(), letterOrDigit)) {
    report_.ReportError(kLotMsgBadStructure, number);
    return TReadParcelResult::BadBlock;
  }
  if (options_.CheckLandCode && !options_.CheckLandCode(Lot.Number)) {
    report_.ReportError(kLotMsgBadDenominator, number);
    return TReadParcelResult::BadBlock;
  }

  if (NextLine(bytes) == TLine::End) return unexpectedEnd();
  if (ReadParcelLine(bytes, Lot) == TReadParcelResult::BadBlock) return TReadParcelResult::BadBlock;

  // The ring count line.
  if (NextLine(bytes) == TLine::End) return unexpectedEnd();
  const std::string countLine = DecodeExchangeLine(bytes);
  TTokenizer tokens;
  tokens.Init(countLine);
  std::int32_t count = 0;
  if (!tokens.NextInt(count)) {
    report_.ReportError(kLotMsgBadStructure, countLine);
    return TReadParcelResult::BadBlock;
  }
  if (count < kLotBlockMinRingCount) {
    report_.ReportError(kLotMsgTooFewPoints, Lot.Number);
    return TReadParcelResult::BadBlock;
  }
  if (!RingCountFits(count)) {
    report_.ReportError(kLotMsgBadStructure, countLine);
    return TReadParcelResult::BadBlock;
  }
  Lot.RingCount = static_cast<std::uint16_t>(count);
  const auto n = static_cast<std::size_t>(count);
  if (ring_.size() < n) ring_.resize(n);

  // The ring.
  TReadParcelResult result = TReadParcelResult::Read;
  std::string first;
  double angles = 0;
  TPointRecord point;
  for (std::size_t i = 0; i < n; ++i) {
    if (NextLine(bytes) == TLine::End) return unexpectedEnd();
    const std::string line = DecodeExchangeLine(bytes);
    const TPointLineRead read = ReadPointLine(points_, line, point, options_.PointLines);
    if (read != TPointLineRead::Read) {
      report_.ReportError(read == TPointLineRead::OutOfRange ? kLotMsgOutOfRange : kLotMsgBadStructure, line);
      return TReadParcelResult::BadBlock;
    }
    TRingEntry& entry = ring_[i];
    SetRingEntry(entry, point);
    ringCount_ = i + 1;

    // The angle at each vertex once its next point is known; at the last
    // entry also the angle at the closing point, between the last but one
    // and the second entry.
    if (i >= 2) {
      const TRingEntry& a = ring_[i - 2];
      const TRingEntry& v = ring_[i - 1];
      angles += AngleBetween(v.X, v.Y, a.X, a.Y, entry.X, entry.Y);
    }
    if (i == 0) first = bytes;
    if (i + 1 == n) {
      const TRingEntry& a = ring_[i - 1];
      const TRingEntry& b = ring_[1];
      angles += AngleBetween(entry.X, entry.Y, a.X, a.Y, b.X, b.Y);
      if (bytes != first) {
        report_.ReportError(kLotMsgRingNotClosed, Lot.Number);
        result = TReadParcelResult::CheckFailed;
      }
    }
  }
  if (!RingAngleSumPasses(angles, n)) {
    report_.ReportError(kLotMsgAngleSum, Lot.Number);
    result = TReadParcelResult::CheckFailed;
  }
  return result;
}

// --- Writing ----------------------------------------------------------------------

bool WritesPointLines(const TPointLineFields& F) {
  return F.Number || F.Coordinates || F.NCoordinates || F.Feature || F.Stabilization || F.Reference ||
         F.Align || F.Operat;
}

namespace {

// A field right-aligned in Width after the fields before it. A text that
// fills its width gets a blank before it all the same: glued to the field
// before, the two would read back as one.
void AppendLotBlockField(std::string& Line, std::string_view Text, std::size_t Width) {
  if (platform::Cp1250Length(Text) >= Width) Line += ' ';
  Line += LotBlockRightAligned(Text, Width);
}

// Ties go away from zero, as in the point lines and as the base rounds.
bool AppendLotBlockCoordinate(std::string& Line, double X, int Decimals) {
  if (!std::isfinite(X)) return false;
  AppendLotBlockField(Line, RealToStr(RoundToFactor(X, PointLineResolution(Decimals)), Decimals),
                      kLotBlockCoordinateWidth);
  return true;
}

std::string LotBlockDocumentRef(TOperatRefs* Documents, std::uint32_t Document) {
  const auto number = static_cast<std::int32_t>(Document);
  std::string ref = Documents != nullptr && number > 0 ? Documents->OperatRefText(number) : "";
  return ref.empty() ? "_" : ref;
}

}  // namespace

bool AppendLotBlock(std::string& Out, const TLotRecord& Lot, std::span<const TPointRecord> Ring,
                    const TLotBlockWriteOptions& Options) {
  const bool pointLines = WritesPointLines(Options.PointFields);
  if (Lot.RingCount < kLotBlockMinRingCount) return false;
  if (pointLines && Ring.size() != Lot.RingCount) return false;
  const int decimals = PointLineDecimals(Options.Decimals);
  const TLotBlockFields& fields = Options.LotFields;

  std::string block;
  const std::string number =
      Options.OldNumbers != nullptr ? Options.OldNumbers->Convert(Lot.Number) : Lot.Number;
  block += EncodeExchangeLine(LotBlockRightAligned(number, kLotBlockNumberWidth));

  std::string line;
  if (!AppendLotBlockCoordinate(line, Lot.X, decimals) || !AppendLotBlockCoordinate(line, Lot.Y, decimals))
    return false;
  if (fields.LNCoordinates &&
      (!AppendLotBlockCoordinate(line, Lot.NumberX, decimals) ||
       !AppendLotBlockCoordinate(line, Lot.NumberY, decimals)))
    return false;
  if (fields.LReference) line += Lot.Justification < 0 ? " T" : " N";
  if (fields.LAlign)
    AppendLotBlockField(line, std::to_string(std::abs(int{Lot.Justification})), kLotBlockJustificationWidth);
  if (fields.LOperat) {
    line += ' ';
    line += LotBlockDocumentRef(Options.Documents, Lot.Document);
  }
  block += EncodeExchangeLine(line);
  block += EncodeExchangeLine(std::to_string(Lot.RingCount));

  if (pointLines) {
    for (const TPointRecord& point : Ring) {
      if (!FormatPointLine(point, Options.PointFields, Options.Decimals, Options.Documents, line))
        return false;
      block += EncodeExchangeLine(line);
    }
    block += EncodeExchangeLine("");
  }
  Out += block;
  return true;
}
