/*
 * Answers whether a number, or a point at given coordinates, was met before, without scanning the
 * whole list. Each index keeps its keys in a vector in order of insertion, while a slot table
 * holds their 1-based positions there. A lookup follows the probe sequence from the key's home
 * slot and compares the full key at each position it meets. Neither index refuses a duplicate, so
 * a caller that wants distinct keys looks up before it inserts.
 */
#include "exchange/extract/lotsindexes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace lotsindexes {

constexpr double kNumberSlotsPerEntry = 1.2;
constexpr double kPointSlotsPerEntry = 1.3;
constexpr std::size_t kCharsPerWord = 4;

// Slots for Entries entries at Ratio slots each, always one more than the
// entries so that the index never fills.
std::size_t SlotsFor(std::size_t Entries, double Ratio) {
  // Rounding down can leave no spare slot: 3 numbers at 1.2 give 3.6, cut to 3, which the next
  // line lifts to 4.
  const auto slots = static_cast<std::size_t>(std::floor(static_cast<double>(Entries) * Ratio));
  return std::max(slots, Entries + 1);
}

// Grows before the index is three quarters full.
bool Crowded(std::size_t Entries, std::size_t Slots) { return (Entries + 1) * 4 > Slots * 3; }

}  // namespace lotsindexes

using namespace lotsindexes;

// --- Numbers -----------------------------------------------------------------------------------

void TNumberIndex::Allocate(std::size_t Capacity) {
  Free();
  // Capacity is a hint, not a limit: 100 numbers get 120 slots, and the 91st insertion already
  // makes the index grow.
  index_.Allocate(SlotsFor(Capacity, kNumberSlotsPerEntry));
}

void TNumberIndex::Free() {
  index_.Free();
  numbers_.clear();
}

std::uint32_t TNumberIndex::Home(std::string_view Number, std::size_t Slots) {
  std::uint32_t a = 0, b = 0;
  std::size_t read = 0;
  for (auto it = Number.rbegin(); it != Number.rend() && read < 2 * kCharsPerWord; ++it, ++read) {
    std::uint32_t& word = read < kCharsPerWord ? a : b;
    // "12" gives a = 50 · 256 + 49 = 12849 and b = 0, so with 10 slots its home is slot 9.
    word = word * 256u + static_cast<unsigned char>(*it);
  }
  const auto h = static_cast<std::int32_t>(a ^ b);
  const std::int64_t magnitude = std::llabs(static_cast<std::int64_t>(h));
  return static_cast<std::uint32_t>(magnitude % static_cast<std::int64_t>(Slots));
}

bool TNumberIndex::Contains(std::string_view Number) const {
  // Home divides by the slot count, so an index without slots must answer before it is called.
  if (index_.Slots() == 0) return false;
  TEntryIndex::TCursor cursor(index_, Home(Number, index_.Slots()));
  for (std::int32_t e = cursor.Next(); e > 0; e = cursor.Next())
    if (numbers_[static_cast<std::size_t>(e) - 1] == Number) return true;
  return false;
}

void TNumberIndex::Insert(std::string_view Number) {
  // Grow files every number already in numbers_, so it runs before the new one is appended;
  // otherwise that one would be filed twice.
  if (index_.Slots() == 0 || Crowded(numbers_.size(), index_.Slots())) Grow();
  numbers_.emplace_back(Number);
  index_.Insert(Home(Number, index_.Slots()), static_cast<std::int32_t>(numbers_.size()));
}

void TNumberIndex::Grow() {
  // Home slots depend on the slot count, so every key is filed again. An empty index starts with 2
  // slots, then grows to 4 and 8.
  index_.Allocate(SlotsFor(2 * numbers_.size() + 1, kNumberSlotsPerEntry));
  for (std::size_t i = 0; i < numbers_.size(); ++i)
    index_.Insert(Home(numbers_[i], index_.Slots()), static_cast<std::int32_t>(i + 1));
}

// --- Points ------------------------------------------------------------------------------------

void TPointIndex::Allocate(std::size_t Expected) {
  Free();
  index_.Allocate(SlotsFor(Expected, kPointSlotsPerEntry));
}

void TPointIndex::Free() {
  index_.Free();
  keys_.clear();
}

TPointIndex::TFound TPointIndex::Find(double X, double Y) const {
  if (index_.Slots() == 0) return {};
  TEntryIndex::TCursor cursor(index_, TLayersExtractor::NodeHome(X, Y, index_.Slots()));
  for (std::int32_t e = cursor.Next(); e > 0; e = cursor.Next()) {
    const TKey& key = keys_[static_cast<std::size_t>(e) - 1];
    // Equality without a tolerance: callers must round coordinates the same way before adding and
    // before looking up.
    if (key.X == X && key.Y == Y) return TFound{key.Base, key.Value};
  }
  return {};
}

void TPointIndex::AddBase(std::int32_t RecNo, double X, double Y) { Add(TKey{X, Y, true, RecNo}); }

void TPointIndex::AddEntry(std::int32_t Entry, double X, double Y) { Add(TKey{X, Y, false, Entry}); }

void TPointIndex::Add(const TKey& Key) {
  if (index_.Slots() == 0 || Crowded(keys_.size(), index_.Slots())) Grow();
  keys_.push_back(Key);
  index_.Insert(TLayersExtractor::NodeHome(Key.X, Key.Y, index_.Slots()), static_cast<std::int32_t>(keys_.size()));
}

void TPointIndex::Grow() {
  index_.Allocate(SlotsFor(2 * keys_.size() + 1, kPointSlotsPerEntry));
  for (std::size_t i = 0; i < keys_.size(); ++i)
    index_.Insert(TLayersExtractor::NodeHome(keys_[i].X, keys_[i].Y, index_.Slots()),
                  static_cast<std::int32_t>(i + 1));
}
