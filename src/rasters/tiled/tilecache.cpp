/*
 * Holds tiles in a single vector sorted by key, so that a lookup is a binary search. Find, Insert
 * and Remove all start from LowerBound, which gives the position of a key or the place where it
 * belongs, and then check what stands there. Evicting and counting bytes are left to the caller;
 * CacheBudgetOf only turns a size in megabytes into a limit in bytes.
 */
#include "rasters/tiled/tilecache.h"

#include <algorithm>
#include <cmath>
#include <functional>

int CompareCacheKeys(const TNewRaster* RasterA, std::int32_t LevelA, std::int32_t TileA, const TNewRaster* RasterB,
                     std::int32_t LevelB, std::int32_t TileB) {
  // std::less orders pointers to unrelated objects consistently, which the built-in < does not
  // promise; the binary search depends on that.
  if (RasterA != RasterB) return std::less<const TNewRaster*>()(RasterA, RasterB) ? -1 : 1;
  if (LevelA != LevelB) return LevelA < LevelB ? -1 : 1;
  if (TileA != TileB) return TileA < TileB ? -1 : 1;
  return 0;
}

std::size_t TCacheList::LowerBound(const TNewRaster* Raster, std::int32_t Level, std::int32_t Tile) const {
  // The 0 only fills the value parameter of lower_bound; the lambda ignores it and compares with
  // the captured key.
  const auto it = std::lower_bound(items_.begin(), items_.end(), 0, [&](const std::unique_ptr<TCacheElem>& e, int) {
    return CompareCacheKeys(e->Raster, e->Level, e->Tile, Raster, Level, Tile) < 0;
  });
  return static_cast<std::size_t>(it - items_.begin());
}

TCacheElem* TCacheList::Find(const TNewRaster* Raster, std::int32_t Level, std::int32_t Tile) const {
  const std::size_t i = LowerBound(Raster, Level, Tile);
  if (i < items_.size() && CompareCacheKeys(items_[i]->Raster, items_[i]->Level, items_[i]->Tile, Raster, Level, Tile) == 0)
    return items_[i].get();
  return nullptr;
}

bool TCacheList::Insert(std::unique_ptr<TCacheElem> Elem) {
  const std::size_t i = LowerBound(Elem->Raster, Elem->Level, Elem->Tile);
  if (i < items_.size() &&
      CompareCacheKeys(items_[i]->Raster, items_[i]->Level, items_[i]->Tile, Elem->Raster, Elem->Level, Elem->Tile) == 0)
    return false;
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(i), std::move(Elem));
  return true;
}

void TCacheList::Remove(const TCacheElem* Elem) {
  const std::size_t i = LowerBound(Elem->Raster, Elem->Level, Elem->Tile);
  // Compares addresses, not keys: another element with an equal key stays. After the erase Elem is
  // dangling.
  if (i < items_.size() && items_[i].get() == Elem) items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
}

bool TCacheList::ContainsRun(const TNewRaster* Raster, std::int32_t Level, std::int32_t First,
                             std::int32_t Count) const {
  // A 64-bit counter lets a run end at the last 32-bit number: First 2147483647 with Count 1 stops
  // at 2147483648.
  for (std::int64_t t = First; t < std::int64_t{First} + Count; ++t)
    if (Find(Raster, Level, static_cast<std::int32_t>(t)) == nullptr) return false;
  return true;
}

std::int64_t CacheBudgetOf(double Megabytes) {
  constexpr std::int64_t kMinimum = 100000;
  // NaN fails both comparisons below and so gets the minimum. An ordinary 0.05 becomes 52428.8,
  // rounds to 52429 and is raised to 100000.
  const double bytes = Megabytes * 1024.0 * 1024.0;
  // Past what a 64-bit count holds the budget is simply unbounded.
  if (!(bytes < 9.0e18)) return bytes > 0 ? INT64_MAX : kMinimum;
  return std::max<std::int64_t>(kMinimum, static_cast<std::int64_t>(std::nearbyint(bytes)));
}
