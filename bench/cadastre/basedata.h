// The generated parcel base the parcel-base benchmarks share: the numbers,
// keys, coordinates and rings of its parcels and points, the order they are
// added in and the numbers looked up, made once per size and kept for the
// run. Parcels lie on a grid of 100 m cells, 1,000 to a row; parcel i owns
// points 5i .. 5i+4, the corners of its cell's 90 m square with a fifth
// corner at the middle of its top.
//
// Benchmark thread only; BaseData owns what it makes, for the process.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "cadbase/files/basefiles.h"
#include "cadbase/files/numbers.h"

namespace cadbench {

// Points per parcel: every parcel has five corners of its own, its ring the
// five and the first again.
inline constexpr int kPointsPerLot = 5;
inline constexpr int kRingEntries = kPointsPerLot + 1;
// Random exact lookups of each kind, and parcels whose rings are read, per run.
inline constexpr int kLookups = 100000;
inline constexpr int kRingReads = 10000;

// A base of Lots parcels and 5 x Lots points. Parcel i owns points 5i .. 5i+4.
struct TBaseData {
  int Lots = 0;
  int Points = 0;
  std::vector<std::string> LotNumbers;    // number texts, by parcel
  std::vector<std::string> LotKeys;       // their 25-character keys
  std::vector<std::string> PointNumbers;  // by point
  std::vector<std::string> PointKeys;     // their 19-character keys
  std::vector<int> PointOrder;            // the order points are added in (random)
  std::vector<int> LotOrder;              // the order parcels are added in (random)
  std::vector<int> PointProbes;           // kLookups random points
  std::vector<int> LotProbes;             // kLookups random parcels
  std::vector<int> RingProbes;            // kRingReads random parcels

  double PointX(int j) const;
  double PointY(int j) const;
  double LotX(int i) const;
  double LotY(int i) const;
  // The record a service is given to add (stamps and links are the service's).
  TPointRecord PointToAdd(int j) const;
  TLotRecord LotToAdd(int i) const;
  // The ring as the parcels service takes it: number texts, first repeated.
  std::vector<std::string> Ring(int i) const;
  // The ring after the significant change of the change workload: the fourth
  // corner dropped.
  std::vector<std::string> SmallerRing(int i) const;
};

// Parcel i's corners are its cell's 90 m square with a fifth corner at the
// middle of its top, in ring order: bottom left, bottom right, top right,
// top middle, top left.
inline double TBaseData::PointX(int j) const {
  const int i = j / kPointsPerLot;
  static constexpr double dx[kPointsPerLot] = {0, 90, 90, 45, 0};
  return 5000000.0 + (i % 1000) * 100.0 + dx[j % kPointsPerLot];
}
inline double TBaseData::PointY(int j) const {
  const int i = j / kPointsPerLot;
  static constexpr double dy[kPointsPerLot] = {0, 0, 90, 95, 90};
  return 6000000.0 + (i / 1000) * 100.0 + dy[j % kPointsPerLot];
}
inline double TBaseData::LotX(int i) const { return 5000000.0 + (i % 1000) * 100.0 + 45.0; }
inline double TBaseData::LotY(int i) const { return 6000000.0 + (i / 1000) * 100.0 + 45.0; }

inline TPointRecord TBaseData::PointToAdd(int j) const {
  TPointRecord p;
  p.Number = PointNumbers[static_cast<std::size_t>(j)];
  p.X = PointX(j);
  p.Y = PointY(j);
  p.NumberX = p.X + 1;
  p.NumberY = p.Y + 1;
  p.Stabilised = static_cast<std::uint8_t>(j % 2);
  p.Feature = static_cast<std::uint8_t>(j % 7);
  return p;
}

inline TLotRecord TBaseData::LotToAdd(int i) const {
  TLotRecord l;
  l.Number = LotNumbers[static_cast<std::size_t>(i)];
  l.X = LotX(i);
  l.Y = LotY(i);
  l.NumberX = l.X;
  l.NumberY = l.Y;
  return l;
}

inline std::vector<std::string> TBaseData::Ring(int i) const {
  std::vector<std::string> ring;
  for (int k = 0; k < kPointsPerLot; ++k) ring.push_back(PointNumbers[static_cast<std::size_t>(kPointsPerLot * i + k)]);
  ring.push_back(ring.front());
  return ring;
}

inline std::vector<std::string> TBaseData::SmallerRing(int i) const {
  std::vector<std::string> ring = Ring(i);
  ring.erase(ring.begin() + 3);
  return ring;
}

// "a.b-c" from three numbers.
inline std::string NumberText(const char* format, int a, int b, int c) {
  char text[64];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

// Made on first use, kept for the run.
inline const TBaseData& BaseData(int lots) {
  static std::map<int, std::unique_ptr<TBaseData>> made;
  std::unique_ptr<TBaseData>& slot = made[lots];
  if (slot) return *slot;
  slot = std::make_unique<TBaseData>();
  TBaseData& d = *slot;
  d.Lots = lots;
  d.Points = lots * kPointsPerLot;
  // Parcels "p.o-n" and every third with a denominator ("p.o-n/k"); points
  // "p.s-n". Both unique by construction, in the default number formats.
  for (int i = 0; i < lots; ++i) {
    std::string number = NumberText("%d.%d-%d", 1 + i / 50000, 1 + (i % 50000) / 10000, 1 + i % 10000);
    if (i % 3 == 0) {
      number += '/';
      number += std::to_string(1 + i % 7);
    }
    std::string key;
    if (!FormatNumberField(number, kDefaultLotNumberFormat, key) || key.size() != kLotKeyLength) {
      std::fprintf(stderr, "parcel number %s makes no key\n", number.c_str());
      std::exit(2);
    }
    d.LotNumbers.push_back(number);
    d.LotKeys.push_back(key);
  }
  for (int j = 0; j < d.Points; ++j) {
    std::string number = NumberText("%d.%d-%d", 1 + j / 100000, 1 + (j / 10000) % 10, 1 + j % 10000);
    std::string key;
    if (!FormatNumberFieldEx(number, kDefaultPointNumberFormat, key) || key.size() != kPointKeyLength) {
      std::fprintf(stderr, "point number %s makes no key\n", number.c_str());
      std::exit(2);
    }
    d.PointNumbers.push_back(number);
    d.PointKeys.push_back(key);
  }
  std::mt19937_64 rng(20261212 + static_cast<unsigned>(lots));
  d.PointOrder.resize(static_cast<std::size_t>(d.Points));
  for (int j = 0; j < d.Points; ++j) d.PointOrder[static_cast<std::size_t>(j)] = j;
  std::shuffle(d.PointOrder.begin(), d.PointOrder.end(), rng);
  d.LotOrder.resize(static_cast<std::size_t>(lots));
  for (int i = 0; i < lots; ++i) d.LotOrder[static_cast<std::size_t>(i)] = i;
  std::shuffle(d.LotOrder.begin(), d.LotOrder.end(), rng);
  std::uniform_int_distribution<int> anyPoint(0, d.Points - 1);
  std::uniform_int_distribution<int> anyLot(0, lots - 1);
  for (int k = 0; k < kLookups; ++k) d.PointProbes.push_back(anyPoint(rng));
  for (int k = 0; k < kLookups; ++k) d.LotProbes.push_back(anyLot(rng));
  for (int k = 0; k < kRingReads; ++k) d.RingProbes.push_back(anyLot(rng));
  return d;
}

}  // namespace cadbench
