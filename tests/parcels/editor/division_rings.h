// Parcel boundaries for the division's tests: closed rings of segments
// through given points. Plain values; any thread.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <utility>
#include <vector>

#include "parcels/editor/division.h"

namespace division_rings {

// The closed boundary through Points in order.
inline std::vector<TDivSegment> Ring(std::initializer_list<std::pair<double, double>> Points) {
  const std::vector<std::pair<double, double>> p(Points);
  std::vector<TDivSegment> ring;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const auto& a = p[i];
    const auto& b = p[(i + 1) % p.size()];
    ring.push_back(TDivSegment{a.first, a.second, b.first, b.second});
  }
  return ring;
}

// 20 across X, 40 along Y; a base line along the long side X = 0.
inline std::vector<TDivSegment> Rectangle() { return Ring({{0, 0}, {0, 40}, {20, 40}, {20, 0}}); }

}  // namespace division_rings
