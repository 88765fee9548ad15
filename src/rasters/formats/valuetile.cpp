/*
 * Packs the cells of a raster tile into one byte each and unpacks them again. ValueRangeOf finds
 * the range first, EncodeValueTile then derives the step from it and fills in Levels, and only
 * after that is the prefix ready for EncodeValuePrefix. The value resolution is not stored in the
 * prefix, so decoding needs the same one that was used for coding.
 */
#include "rasters/formats/valuetile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/errors.h"
#include "foundation/storage/bytes.h"

namespace tvn {

std::array<std::uint8_t, kValuePrefixSize> EncodeValuePrefix(const TValueTilePrefix& Prefix) {
  std::array<std::uint8_t, kValuePrefixSize> a{};
  PutF64(a.data(), Prefix.Minimum);
  PutF64(a.data() + 8, Prefix.Maximum);
  PutU16(a.data() + 16, Prefix.Levels);
  return a;
}

TValueTilePrefix DecodeValuePrefix(std::span<const std::uint8_t> Bytes) {
  std::array<std::uint8_t, kValuePrefixSize> a{};
  std::memcpy(a.data(), Bytes.data(), std::min(Bytes.size(), a.size()));
  TValueTilePrefix p;
  p.Minimum = GetF64(a.data());
  p.Maximum = GetF64(a.data() + 8);
  p.Levels = GetU16(a.data() + 16);
  return p;
}

double ValueTileStep(const TValueTilePrefix& Prefix, double Resolution) {
  if (Prefix.Maximum == kNoValue) return 0;
  const double step = (Prefix.Maximum - Prefix.Minimum) * (1.0 / 254);
  return step < Resolution ? Resolution : step;
}

TValueTilePrefix ValueRangeOf(std::span<const double> Values) {
  TValueTilePrefix p;
  // Starts at the opposite extreme, so that the first value replaces it.
  p.Minimum = -kNoValue;
  for (const double v : Values) {
    if (v == kNoValue || std::isnan(v)) continue;
    p.Minimum = std::min(p.Minimum, v);
    p.Maximum = std::max(p.Maximum, v);
  }
  if (p.Maximum == kNoValue) p.Minimum = 0;
  return p;
}

void EncodeValueTile(std::span<const double> Values, TValueTilePrefix& Prefix, double Resolution,
                     std::span<std::uint8_t> Codes) {
  if (Codes.size() < Values.size()) throw EInternalError("EncodeValueTile: codes shorter than the values");
  const std::size_t n = Values.size();
  if (Prefix.Maximum == kNoValue) {
    Prefix.Levels = 0;
    std::fill_n(Codes.begin(), n, std::uint8_t{0});
    return;
  }
  const double range = Prefix.Maximum - Prefix.Minimum;
  double step = range * (1.0 / 254);
  if (step < Resolution) {
    step = Resolution;
    // A range of 10 at resolution 0.5 would give a step of about 0.04, so the step becomes 0.5 and
    // Levels 21.
    const double levels = std::trunc(range / Resolution) + 1;
    Prefix.Levels = static_cast<std::uint16_t>(std::clamp(levels, 0.0, 255.0));
  } else {
    Prefix.Levels = 255;
  }
  std::uint8_t previous = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double v = Values[i];
    std::uint8_t code = 0;
    if (v != kNoValue) {
      // A step of 0 (all values equal at resolution 0) gives every value
      // code 1; values off the range and NaN are held to codes 1 to 255.
      double q = step > 0 ? (v - Prefix.Minimum) / step : 0.0;
      if (!(q >= 0)) q = 0;
      // Capped before the conversion to int, which is undefined for a double out of its range. The
      // fraction is cut off: with step 0.5, a value 3.7 above the minimum gets code 8 and decodes
      // to 3.5 above it.
      if (q > 254) q = 254;
      code = static_cast<std::uint8_t>(static_cast<int>(q) + 1);
    }
    // Codes 5 then 3 are stored as 5 and 254; the decoder's byte sum wraps 259 back to 3.
    Codes[i] = static_cast<std::uint8_t>(code - previous);
    previous = code;
  }
}

bool DecodeValueTile(std::span<const std::uint8_t> Tile, std::size_t PrefixLength, double Resolution,
                     TValueTilePrefix& Prefix, std::span<double> Values) {
  const std::size_t n = Values.size();
  Prefix = DecodeValuePrefix(Tile.first(std::min({PrefixLength, kValuePrefixSize, Tile.size()})));
  // The first test keeps the subtraction in the second from wrapping below zero.
  if (Tile.size() < PrefixLength || Tile.size() - PrefixLength < n) {
    std::fill(Values.begin(), Values.end(), kNoValue);
    return false;
  }
  const double step = ValueTileStep(Prefix, Resolution);
  // Codes start after the whole stated prefix, even when it is longer than the 18 bytes read.
  const std::uint8_t* codes = Tile.data() + PrefixLength;
  std::uint8_t code = 0;
  for (std::size_t i = 0; i < n; ++i) {
    code = static_cast<std::uint8_t>(code + codes[i]);
    Values[i] = code == 0 ? kNoValue : Prefix.Minimum + (code - 1) * step;
  }
  return true;
}

}  // namespace tvn
