#include "view/sheets/godlo.h"

#include <cmath>

namespace {

// The sheet of the whole zone's first division step, halved before each
// part: 40 000 by 64 000 is the 1:100 000 sheet.
constexpr std::int64_t kStartHeight = 80000;
constexpr std::int64_t kStartWidth = 128000;
// The 1:2 000 sheets divide the 1:10 000 sheet 5 by 5.
constexpr std::int64_t kNumberedHeight = 1000;
constexpr std::int64_t kNumberedWidth = 1600;
constexpr std::int64_t kNumberedPerRow = 5;
constexpr std::int64_t kQuarteredHeight = 2500;  // the 1:5 000 sheet
constexpr std::int32_t kSheetsPerZoneSide = 10;
// Beyond this no point lies in any zone, and truncation to whole metres
// stays within 64 bits.
constexpr double kMaxCoordinate = 1e12;

bool IsDigit(char C) { return C >= '0' && C <= '9'; }
bool IsQuarter(char C) { return C >= '1' && C <= '4'; }

// A quarter digit halves the sheet in both directions: 1 north-west,
// 2 north-east, 3 south-west, 4 south-east.
void ApplyQuarter(char Q, std::int64_t SX, std::int64_t SY, std::int64_t& X, std::int64_t& Y) {
  if (Q == '1' || Q == '2') X += SX;
  if (Q == '2' || Q == '4') Y += SY;
}

bool ValidLength(std::size_t Length) {
  for (const TGodloScale& scale : kGodloScales)
    if (static_cast<std::size_t>(scale.Length) == Length) return true;
  return false;
}

// Every position of the designation D (trailing blanks gone) against the
// pattern Zrc.qqq.nnq.q (Zrc.qqq.q at 1:5 000).
bool MatchesGrammar(std::string_view D) {
  const std::size_t n = D.size();
  if (!ValidLength(n)) return false;
  if (D[0] < '1' || D[0] > '5' || !IsDigit(D[1]) || !IsDigit(D[2])) return false;
  if (n == 3) return true;
  if (D[3] != '.') return false;
  for (std::size_t i = 4; i < n && i < 7; ++i)
    if (!IsQuarter(D[i])) return false;
  if (n <= 7) return true;
  if (D[7] != '.') return false;
  if (n == 9) return IsQuarter(D[8]);
  if (!IsDigit(D[8]) || !IsDigit(D[9])) return false;
  const int number = (D[8] - '0') * 10 + (D[9] - '0');
  if (number < 1 || number > 25) return false;
  if (n == 10) return true;
  if (!IsQuarter(D[10])) return false;
  if (n == 11) return true;
  return D[11] == '.' && IsQuarter(D[12]);
}

const TGodloScale* ScaleOfSize(std::int32_t SizeX, std::int32_t SizeY) {
  for (const TGodloScale& scale : kGodloScales)
    if (scale.Height == SizeX && scale.Width == SizeY) return &scale;
  return nullptr;
}

}  // namespace

std::int32_t GodloScaleIndex(double Scale) {
  for (std::int32_t i = 0; i < kGodloScaleCount; ++i)
    if (static_cast<double>(kGodloScales[static_cast<std::size_t>(i)].Scale) == Scale) return i;
  return -1;
}

bool GodloToRect(std::string_view Designation, double& X1, double& Y1, double& X2, double& Y2) {
  std::string_view d = Designation.substr(0, kGodloMaxLength);
  while (!d.empty() && d.back() == ' ') d.remove_suffix(1);
  if (!MatchesGrammar(d)) return false;

  const TGodloZone& zone = kGodloZones[static_cast<std::size_t>(d[0] - '1')];
  std::int64_t sx = kStartHeight / 2;
  std::int64_t sy = kStartWidth / 2;
  // X starts at the zone's north edge and ends at the sheet's south edge.
  std::int64_t x = zone.X0 - (d[1] - '0' + 1) * sx;
  std::int64_t y = zone.Y0 + (d[2] - '0') * sy;
  for (std::size_t i = 4; i < d.size(); ++i) {
    const char c = d[i];
    if (c == '.') continue;
    if (i == 8 && d.size() > 9) {
      // The 1:2 000 number, two digits, 01 to 25 row by row from the north.
      const std::int64_t number = (d[8] - '0') * 10 + (d[9] - '0') - 1;
      sx = kNumberedHeight;
      sy = kNumberedWidth;
      x += (kNumberedPerRow - 1 - number / kNumberedPerRow) * sx;
      y += (number % kNumberedPerRow) * sy;
      ++i;
      continue;
    }
    sx /= 2;
    sy /= 2;
    ApplyQuarter(c, sx, sy, x, y);
  }
  X1 = static_cast<double>(x);
  Y1 = static_cast<double>(y);
  X2 = static_cast<double>(x + sx);
  Y2 = static_cast<double>(y + sy);
  return true;
}

bool RectToGodlo(std::int32_t Zone, std::int32_t SizeX, double X, double Y, std::int32_t SizeY,
                 std::string& Designation) {
  if (Zone < 1 || Zone > kGodloZoneCount) return false;
  if (ScaleOfSize(SizeX, SizeY) == nullptr) return false;
  if (!(std::fabs(X) < kMaxCoordinate) || !(std::fabs(Y) < kMaxCoordinate)) return false;
  const TGodloZone& zone = kGodloZones[static_cast<std::size_t>(Zone - 1)];

  // Whole metres; a point on a sheet edge of the wanted size moves into the
  // sheet north or east of it, so a sheet holds its south and west edges.
  auto xi = static_cast<std::int64_t>(std::trunc(X));
  auto yi = static_cast<std::int64_t>(std::trunc(Y));
  if (xi % SizeX == 0) ++xi;
  if (yi % SizeY == 0) ++yi;
  std::int64_t dx = zone.X0 - xi;
  std::int64_t dy = yi - zone.Y0;
  if (dx < 0 || dy < 0) return false;

  std::string text;
  std::int64_t sx = kStartHeight / 2;
  std::int64_t sy = kStartWidth / 2;
  std::int64_t r = dx / sx;
  std::int64_t c = dy / sy;
  if (r >= kSheetsPerZoneSide || c >= kSheetsPerZoneSide) return false;
  dx %= sx;
  dy %= sy;
  text += static_cast<char>('0' + Zone);
  text += static_cast<char>('0' + r);
  text += static_cast<char>('0' + c);
  auto done = [&] { return sx == SizeX && sy == SizeY; };
  auto quarter = [&] {
    sx /= 2;
    sy /= 2;
    r = dx / sx;
    c = dy / sy;
    dx %= sx;
    dy %= sy;
    text += static_cast<char>('0' + 2 * r + c + 1);
  };

  if (!done()) {
    text += '.';
    // 1:50 000, 1:25 000 and 1:10 000.
    for (int part = 0; part < 3 && !done(); ++part) quarter();
  }
  if (!done()) {
    text += '.';
    if (SizeX == kQuarteredHeight) {
      quarter();
    } else {
      // The 1:2 000 number within the 1:10 000 sheet; what follows descends
      // from its sheet.
      sx = kNumberedHeight;
      sy = kNumberedWidth;
      r = dx / sx;
      c = dy / sy;
      dx %= sx;
      dy %= sy;
      const std::int64_t number = kNumberedPerRow * r + c + 1;
      text += static_cast<char>('0' + number / 10);
      text += static_cast<char>('0' + number % 10);
      if (!done()) quarter();  // 1:1 000
      if (!done()) {
        text += '.';
        quarter();  // 1:500
      }
    }
  }
  Designation = std::move(text);
  return true;
}
