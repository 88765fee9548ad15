// Sheet designations of the state grid. A text that decodes gives a sheet
// of one of the eight sizes, and naming any point of that sheet gives the
// text back (its first 13 characters, trailing blanks dropped); a point that
// is named lies in the sheet its designation decodes to, south and west
// edges included.
//
// Input: choice bytes (zone, 1 to 5 by its value modulo 5; scale index by
// its value modulo 8; X and Y as 8 bytes each, little-endian doubles), then
// the text.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_common.h"
#include "view/sheets/godlo.h"

namespace {

double RealOf(fuzz::Choices& C) {
  std::uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= static_cast<std::uint64_t>(C.Byte()) << (8 * i);
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

const TGodloScale* ScaleOfSheet(double Height, double Width) {
  for (const TGodloScale& scale : kGodloScales)
    if (scale.Height == Height && scale.Width == Width) return &scale;
  return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Choices choices(data, size);
  const int zone = choices.Byte() % kGodloZoneCount + 1;
  const TGodloScale& wanted = kGodloScales[choices.Byte() % kGodloScaleCount];
  const double x = RealOf(choices);
  const double y = RealOf(choices);
  const std::string_view text(reinterpret_cast<const char*>(choices.Rest()), choices.RestSize());

  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  if (GodloToRect(text, x1, y1, x2, y2)) {
    std::string_view own = text.substr(0, kGodloMaxLength);
    while (!own.empty() && own.back() == ' ') own.remove_suffix(1);
    const TGodloScale* scale = ScaleOfSheet(x2 - x1, y2 - y1);
    fuzz::Check(scale != nullptr, "a sheet of no table size");
    fuzz::Check(own.size() == static_cast<std::size_t>(scale->Length), "a designation of another length");
    const int ownZone = own[0] - '0';
    std::string again;
    fuzz::Check(RectToGodlo(ownZone, scale->Height, x1, y1, scale->Width, again) && again == own,
                "the south-west corner names another sheet");
    fuzz::Check(RectToGodlo(ownZone, scale->Height, x2 - 0.5, y2 - 0.5, scale->Width, again) && again == own,
                "the north-east corner names another sheet");
  }

  std::string name;
  if (RectToGodlo(zone, wanted.Height, x, y, wanted.Width, name)) {
    fuzz::Check(name.size() == static_cast<std::size_t>(wanted.Length), "a name of another length");
    fuzz::Check(GodloToRect(name, x1, y1, x2, y2), "a name that does not decode");
    fuzz::Check(x1 <= x && x < x2 && y1 <= y && y < y2, "the named sheet does not hold the point");
    fuzz::Check(x2 - x1 == wanted.Height && y2 - y1 == wanted.Width, "the named sheet has another size");
  }
  return 0;
}
