#include "cadastre/group/numbertexts.h"

#include <cmath>

#include "cadbase/files/basefiles.h"
#include "cadbase/files/numbers.h"
#include "platform/files/codepage.h"

float ValueForScale(const std::array<float, 4>& Values, double Denominator) {
  static constexpr double kScales[4] = {500, 1000, 2000, 5000};
  double best = 1.7e308;
  float value = 0;
  for (int i = 0; i < 4; ++i) {
    const double distance = std::fabs(Denominator - kScales[i]);
    // Strictly nearer only: a tie keeps the smaller scale met first.
    if (distance < best) {
      best = distance;
      value = Values[static_cast<std::size_t>(i)];
    }
  }
  return value;
}

namespace {

// Out := the text of a number in Mode; a mode the kind of number has not
// leaves Out as it was.
void ApplyShowMode(const std::string& Number, int Mode, std::string_view CutPrefix, bool Lot, std::string& Out) {
  switch (Mode) {
    case kShowWhole: Out = Number; break;
    case kShowProper: Out = TextAfterDash(Number); break;
    case kShowCut: Out = StripNumberPrefix(Number, CutPrefix); break;
    case kShowDesignation:
      if (Lot) Out = TextAfterSlash(Number);
      break;
    default: break;
  }
}

}  // namespace

void LotDisplayText(std::string_view Number, int Kind, char32_t SlashReplacement, int Mode,
                    std::string_view CutPrefix, std::string& Out) {
  std::string number(Number);
  if (Kind == kGroupKindContours || Kind == kGroupKindMainWithCodes)
    number = platform::TruncateCp1250(ReplaceExtraSlashes(number, SlashReplacement), LotNumberLength);
  ApplyShowMode(number, Mode, CutPrefix, true, Out);
}

void PointDisplayText(std::string_view Number, int Mode, std::string_view CutPrefix, std::string& Out) {
  ApplyShowMode(platform::TruncateCp1250(Number, PointNumberLength), Mode, CutPrefix, false, Out);
}
