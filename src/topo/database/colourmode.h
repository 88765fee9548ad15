// The colour modes of object marking, applied to the colour word of a
// graphic element: a mode with any of the bits 0x01000000, 0x08000000 and
// 0x10000000 replaces only the element's highlight bits by its own bits
// 27-28 (0x08000000, 0x10000000, 0x18000000: highlight 1 to 3; 0x01000000:
// none, the normal display); 0x20000000 gives the element its sublayer's
// colour; any other mode is an explicit colour (its low 24 bits) and keeps
// the highlight. Pure functions; the caller owns the element and does this
// on the GUI thread.
#pragma once

#include <cstdint>

#include "objects/grobj.h"

inline constexpr std::uint32_t kColourModeNormal = 0x01000000;
inline constexpr std::uint32_t kColourModeHighlight1 = 0x08000000;
inline constexpr std::uint32_t kColourModeHighlight2 = 0x10000000;
inline constexpr std::uint32_t kColourModeHighlight3 = 0x18000000;
inline constexpr std::uint32_t kColourModeSublayer = 0x20000000;

inline bool IsHighlightMode(std::uint32_t Mode) {
  return (Mode & (kColourModeNormal | kColourModeHighlight1 | kColourModeHighlight2)) != 0;
}

inline void ApplyColourMode(TEGraphObj& Object, std::uint32_t Mode) {
  if (IsHighlightMode(Mode))
    Object.SetHighlightIndex(Mode & kColourHighlightMask);
  else if (Mode == kColourModeSublayer)
    Object.SetDefaultColor(true);
  else
    Object.SetKolor(Mode & kColourRgb);
}
