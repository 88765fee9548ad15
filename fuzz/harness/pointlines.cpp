// Point lines (parcels/text_exchange/pointlines.h): every line of the input
// read by ParsePointLine as a reader of the point or parcel import reads it,
// from the file's code page and as raw bytes taken for UTF-8. Oracles: an
// accepted line gives a number under the base's format of at most 19
// characters, finite coordinates on the resolution's grid, a feature and a
// justification 1..9 (signed) as the format allows; the line written again
// from the record (all fields, the decimals of the resolution) is read back
// to the same record, through the file's bytes (lines of the code page
// whose coordinates the decimals carry exactly).
//
// Input: choice bytes (bit 0 existing points allowed, bit 1 documents read,
// bit 2 documents added, bits 3-5 the decimals, bit 6 stabilised by default;
// then the default feature), then the lines (code page 1250, LF or CR LF).
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/geometry/rounding.h"
#include "exchange_common.h"
#include "fuzz_common.h"
#include "parcels/text_exchange/pointlines.h"
#include "platform/files/codepage.h"
#include "platform/files/textfile.h"

namespace {

// The one stored point: fields no line can give, so that it is told apart.
TPointRecord StoredPoint() {
  TPointRecord p = fuzz::ExchangePoint("5-77", 1e300, -0.125, 0, 0, 0, false, -128);
  p.Document = 0xFFFFFFFFu;
  return p;
}

bool OnGrid(double Value, std::int32_t Resolution) { return RoundToFactor(Value, Resolution) == Value; }

// A coordinate the written line's decimals carry exactly.
bool Representable(double Value, std::int32_t Resolution) {
  return std::fabs(Value * Resolution) < 4503599627370496.0;  // 2^52
}

void CheckAccepted(fuzz::OnePointBase& Points, fuzz::DocumentList* Documents, const TPointLineOptions& Options, int Decimals,
                   const TPointRecord& Point, std::int32_t Document, bool Existing, bool RoundTrip) {
  if (Existing) return;  // the stored record, taken as it is
  std::string key;
  fuzz::Check(FormatNumberFieldEx(Point.Number, kDefaultPointNumberFormat, key), "a number not under the format");
  fuzz::Check(platform::Cp1250Length(Point.Number) <= PointNumberLength, "a number longer than its field");
  const double coordinates[] = {Point.X, Point.Y, Point.NumberX, Point.NumberY};
  for (double c : coordinates) {
    fuzz::Check(std::isfinite(c), "a coordinate not finite");
    fuzz::Check(OnGrid(c, Options.Resolution), "a coordinate off the resolution's grid");
  }
  const int justification = Point.Justification < 0 ? -Point.Justification : Point.Justification;
  fuzz::Check(justification >= 1 && justification <= 9, "a justification outside 1..9");
  fuzz::Check(Point.Stabilised <= 1, "a stabilisation other than 0 or 1");
  fuzz::Check(Documents != nullptr || (Point.Document == 0 && Document == 0), "a document without a service");
  fuzz::Check(Document >= -1 && (Document > 0 ? Point.Document == static_cast<std::uint32_t>(Document)
                                              : Point.Document == 0),
              "the document told differs from the record's");

  if (!RoundTrip) return;
  for (double c : coordinates)
    if (!Representable(c, Options.Resolution)) return;
  std::string line;
  fuzz::Check(FormatPointLine(Point, {}, Decimals, Documents, line), "an accepted point not written");
  const std::string bytes = EncodeExchangeLine(line);
  TPointLineOptions again = Options;
  // The written line is whole: a document service reads its document, and
  // nothing is added that is not there.
  again.AddDocuments = false;
  TPointRecord read;
  std::int32_t readDocument = 0;
  fuzz::Check(ParsePointLine(Points, DecodeExchangeLine(bytes.substr(0, bytes.size() - 1)), read, again,
                             &readDocument),
              "a written line not read back: " + line);
  fuzz::Check(read == Point, "a written line read back differs: " + line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Choices choices(data, size);
  const std::uint8_t flags = choices.Byte();
  const std::uint8_t feature = choices.Byte();
  const int decimals = (flags >> 3) & 7;
  fuzz::OnePointBase points(StoredPoint());
  fuzz::DocumentList documents(/*FailSomeAdds=*/true);
  TPointLineOptions options;
  options.AllowExisting = (flags & 1) != 0;
  options.Documents = (flags & 2) != 0 ? &documents : nullptr;
  options.AddDocuments = (flags & 4) != 0;
  options.DefaultStabilised = (flags & 64) != 0;
  options.DefaultFeature = feature;
  options.Resolution = PointLineResolution(decimals);

  const std::string_view text(reinterpret_cast<const char*>(choices.Rest()), choices.RestSize());
  for (std::string_view bytes : platform::SplitLines(text)) {
    // The line from the file's code page, then its raw bytes taken for UTF-8
    // (not always well-formed: not written again).
    const std::string lines[] = {DecodeExchangeLine(bytes), std::string(bytes)};
    for (const std::string& line : lines) {
      TPointRecord point;
      std::int32_t document = 7;
      if (!ParsePointLine(points, line, point, options, &document)) continue;
      const bool existing = point.Number == "5-77" && point.X == 1e300;
      CheckAccepted(points, options.Documents != nullptr ? &documents : nullptr, options, decimals, point, document,
                    existing, &line == &lines[0]);
    }
  }
  return 0;
}
