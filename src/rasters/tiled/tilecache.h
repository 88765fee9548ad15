// The decoded tiles of the tiled rasters: one cache of display-form tiles
// bounded in bytes and emptied least recently used first, and a list of at
// most 20 tiles in edit form. Both belong to the raster reader
// (rasterreader.h), which fetches and decodes tiles into them.
//
// A decoded tile is handed out with shared ownership (TTileRef): the cache
// keeps one reference and every caller holds its own while it samples the
// tile, so that evicting or forgetting a tile never frees it under a
// drawing; a tile larger than the whole budget is not cached at all and goes
// with the caller's last reference.
//
// Threads: the cache and the edit list are used only by their reader, under
// its lock. A TTileRef may be read on any thread: the tile it points to is
// never changed after it was decoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class TNewRaster;

// The bytes of one decoded tile: its prefix (descriptive rasters) and its
// s x s pixels (plus 3 bytes at 24 bits per pixel, so that the last pixel
// may be read as a 32-bit word), or the kind's edit form.
using TTileData = std::vector<std::uint8_t>;
using TTileRef = std::shared_ptr<const TTileData>;

// One decoded tile of a raster's level.
struct TCacheElem {
  TCacheElem(const TNewRaster* Raster, std::int32_t Level, std::int32_t Tile)
      : Raster(Raster), Level(Level), Tile(Tile) {}
  const TNewRaster* Raster;
  std::int32_t Level;
  std::int32_t Tile;
  TTileRef Data;
};

// The key order of the cache: by raster (the order of their addresses),
// then by level, then by tile, each ascending.
int CompareCacheKeys(const TNewRaster* RasterA, std::int32_t LevelA, std::int32_t TileA, const TNewRaster* RasterB,
                     std::int32_t LevelB, std::int32_t TileB);

// The cached tiles sorted by key, without duplicates; owns its elements.
class TCacheList {
public:
  // The element of that key, or null.
  TCacheElem* Find(const TNewRaster* Raster, std::int32_t Level, std::int32_t Tile) const;
  // Inserts Elem at its sorted place; false (Elem dropped) when its key is
  // present already.
  bool Insert(std::unique_ptr<TCacheElem> Elem);
  // Deletes the element (and the cache's reference to its tile).
  void Remove(const TCacheElem* Elem);
  // True when every tile First to First + Count - 1 of (Raster, Level) is
  // present; true for Count 0 and below.
  bool ContainsRun(const TNewRaster* Raster, std::int32_t Level, std::int32_t First, std::int32_t Count) const;
  std::size_t Count() const { return items_.size(); }
  bool Empty() const { return items_.empty(); }
  void Clear() { items_.clear(); }
  // The elements in key order.
  const std::vector<std::unique_ptr<TCacheElem>>& Items() const { return items_; }

private:
  // The first position whose key is not below (Raster, Level, Tile).
  std::size_t LowerBound(const TNewRaster* Raster, std::int32_t Level, std::int32_t Tile) const;
  std::vector<std::unique_ptr<TCacheElem>> items_;
};

// The budget of the tile cache in bytes for "Wielkość cache'u" in
// megabytes: round(Megabytes x 1024 x 1024), halves to even, at least
// 100,000.
std::int64_t CacheBudgetOf(double Megabytes);

// At most this many tiles in edit form.
inline constexpr std::size_t kMaxEditTiles = 20;
