// The fit-point text file of the fit windows (view/fit/pointsfit.h), read for a
// fit kind. Every point read is active, not pointed, finite, and named by
// one token at most; a bad number raises only the conversion error and
// keeps the points of the lines before it; there are never more points than
// lines. The points read, written again in the file's form, read back the
// same.
//
// Input: choice byte (fit kind, 0 to 4, by its value modulo 5), then the
// file.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "foundation/errors.h"
#include "fuzz_common.h"
#include "platform/files/codepage.h"
#include "view/fit/pointsfit.h"

namespace {

constexpr std::uint8_t kKindWithHeights = 2;

std::string Number(double V) {
  char text[64];
  const auto res = std::to_chars(text, text + sizeof text, V);
  return std::string(text, res.ptr);
}

// The file's form of the points: a name only where there is one, Z only
// for the kind with heights.
std::string Written(const TPointFitList& Points, std::uint8_t Kind) {
  std::string out;
  for (const auto& p : Points) {
    std::string line;
    if (!p->Name.empty()) line = platform::Utf8ToCp1250(p->Name) + " ";
    line += Number(p->X) + " " + Number(p->Y);
    if (Kind == kKindWithHeights) line += " " + Number(p->Z);
    out += line + "\r\n";
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Choices choices(data, size);
  const auto kind = static_cast<std::uint8_t>(choices.Byte() % 5);
  const std::string bytes(reinterpret_cast<const char*>(choices.Rest()), choices.RestSize());

  TPointFitList points;
  std::istringstream in(bytes);
  try {
    ReadFitPointLines(in, kind, points);
  } catch (const EConvertError& e) {
    fuzz::Check(std::string_view(e.what()).starts_with("Błąd konwersji: "), "a conversion error without its text");
  }

  std::size_t lines = 1;
  for (char c : bytes) lines += c == '\n';
  fuzz::Check(points.size() <= lines, "more points than lines");
  for (const auto& p : points) {
    fuzz::Check(p->Active && !p->Pointed, "a point read active not, or pointed");
    fuzz::Check(std::isfinite(p->X) && std::isfinite(p->Y) && std::isfinite(p->Z), "a coordinate not finite");
    fuzz::Check(p->Name.find_first_of(" \t\n") == std::string::npos, "a name of more than one token");
    fuzz::Check(kind == kKindWithHeights || p->Z == 0, "a height outside the kind with heights");
  }

  // Whatever was read reads back the same from the file's own form.
  TPointFitList again;
  std::istringstream written(Written(points, kind));
  try {
    ReadFitPointLines(written, kind, again);
  } catch (const EConvertError&) {
    fuzz::Fail("the points read do not read back");
  }
  fuzz::Check(again.size() == points.size(), "points lost when read back");
  for (std::size_t i = 0; i < points.size(); ++i) {
    const TPointFit& a = *points[i];
    const TPointFit& b = *again[i];
    fuzz::Check(a.Name == b.Name && a.X == b.X && a.Y == b.Y && a.Z == b.Z, "a point read back differs");
  }
  return 0;
}
