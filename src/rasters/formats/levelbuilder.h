// Builds one level of a tiled raster in memory from its lines (a conversion
// of a graphic file, a generalization) or tile by tile (a computed raster).
//
// Lines go into a buffer of one row of tiles (tiles across x tile bytes,
// zeroed); when a line of a later row of tiles arrives, or at Finish, the
// row is cut: each tile is gathered row by row, compressed into a buffer of
// the coder's bound (never cut) and appended to the level's data, and the
// next table entry is the previous one plus the compressed length. Lines
// never given stay zero. The data grows in steps of 524,288 bytes (by half
// of what it holds once that is more) and is cut to its length at the end.
//
// One thread at a time; the builder owns its buffers, the coder is the
// caller's and must outlive it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "rasters/formats/tilecoders.h"
#include "rasters/formats/tvnformat.h"

namespace tvn {

class TLevelBuilder {
 public:
  // A level of Width x Height pixels of BitsPerPixel (1, 8 or 24), tiles of
  // Side; EInternalError for a side the format refuses or an empty level.
  TLevelBuilder(std::uint32_t Width, std::uint32_t Height, std::uint32_t Side, std::uint8_t BitsPerPixel,
                const TTileCoder& Coder);

  // Bytes of one line: (Width + 7) div 8, Width or 3 x Width.
  std::size_t LineBytes() const { return lineBytes_; }

  // Line Y (rows of tiles before it are cut first); LineBytes() bytes to
  // fill. Lines go in increasing order; a line before the current row of
  // tiles raises EInternalError.
  std::uint8_t* Line(std::uint32_t Y);
  void AddLine(std::uint32_t Y, const std::uint8_t* Bytes);

  // Appends one whole tile (of a raster built tile by tile, with the tile
  // bytes of its shape): the next tile in table order.
  void AppendTile(const TTileShape& Shape, const std::uint8_t* Tile);
  // Appends one tile already compressed (kept as it was in another level of
  // the same shape): the next tile in table order.
  void AppendCompressed(const std::uint8_t* Compressed, std::size_t Length);

  // Cuts the remaining rows of tiles; the level, loaded, with its table.
  TTvnLevel Finish();

 private:
  void CutRow();

  std::uint32_t height_;
  std::uint32_t side_;
  const TTileCoder& coder_;
  TTileShape shape_;
  std::size_t lineBytes_;
  std::size_t rowBytes_;       // bytes of one line of the tile-row buffer
  std::size_t tileRowBytes_;   // bytes of one row of a tile
  std::uint64_t across_;
  std::uint64_t rows_;
  std::uint64_t tiles_;
  std::uint64_t currentRow_ = 0;  // row of tiles in the buffer
  std::vector<std::uint8_t> buffer_;
  std::vector<std::uint8_t> tile_;
  std::vector<std::uint8_t> packed_;
  TTvnLevel level_;
};

}  // namespace tvn
