// The nearest-neighbour scaling of one pixel row that the tiled kinds use
// when a graphic file is converted: source pixel i goes to destination
// pixel round(i x Factor) (halves to the even neighbour), the first source
// pixel of a destination pixel winning. Any thread; no state.
#pragma once

#include <cmath>
#include <cstdint>
#include <span>

// Calls Fn(i, j) for every source pixel i below Count whose destination
// pixel j differs from the previous source pixel's.
template <class F>
void ForEachScaledPixel(std::int32_t Count, double Factor, F Fn) {
  std::int64_t previous = -1;
  for (std::int64_t i = 0; i < Count; ++i) {
    // Halves to the even neighbour (the default rounding).
    const double scaled = std::nearbyint(static_cast<double>(i) * Factor);
    if (!(scaled >= 0.0 && scaled < 9.0e15)) continue;
    const auto j = static_cast<std::int64_t>(scaled);
    if (j == previous) continue;
    previous = j;
    Fn(i, j);
  }
}

// Count pixels of Bytes bytes from Src into Dst; pixels past either buffer
// are left out, destination pixels no source pixel reaches keep their
// contents.
void ScalePixelRow(std::span<const std::uint8_t> Src, std::span<std::uint8_t> Dst, std::size_t Bytes,
                   std::int32_t Count, double Factor);
