/*
 * Turns pixel lines or ready tiles into the compressed data and offset table of one level. Line
 * hands out space in a buffer one tile high; CutRow slices that buffer into tiles and passes them
 * to AppendTile, which compresses them and hands them to AppendCompressed, where data and table
 * grow. Line and CutRow share currentRow_, which only moves forward, and Finish must come last.
 */
#include "rasters/formats/levelbuilder.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/errors.h"

namespace tvn {

namespace {

constexpr std::size_t kDataGrowStep = 524288;

}  // namespace

TLevelBuilder::TLevelBuilder(std::uint32_t Width, std::uint32_t Height, std::uint32_t Side,
                             std::uint8_t BitsPerPixel, const TTileCoder& Coder)
    : height_(Height), side_(Side), coder_(Coder) {
  if (!IsValidTileSide(Side) || Width == 0 || Height == 0 ||
      (BitsPerPixel != 1 && BitsPerPixel != 8 && BitsPerPixel != 24))
    throw EInternalError("TLevelBuilder: level " + std::to_string(Width) + " x " + std::to_string(Height) +
                         ", side " + std::to_string(Side) + ", " + std::to_string(BitsPerPixel) + " bits");
  shape_ = {Side, TileBytes(BitsPerPixel, Side)};
  // At 1 bit a width of 10 needs (10 + 7) / 8 = 2 bytes; at 24 bits it needs 30.
  lineBytes_ = BitsPerPixel == 1 ? (std::size_t{Width} + 7) / 8 : std::size_t{Width} * (BitsPerPixel / 8);
  tileRowBytes_ = shape_.TileBytes / Side;
  across_ = TilesAcross(Width, Side);
  rows_ = TilesAcross(Height, Side);
  tiles_ = across_ * rows_;
  rowBytes_ = across_ * tileRowBytes_;
  level_.Width = Width;
  level_.Height = Height;
  level_.Table.reserve(tiles_ + 1);
  // Entry i is where tile i starts and entry i + 1 where it ends, so n tiles need n + 1 entries
  // and the level is full once the size exceeds tiles_.
  level_.Table.push_back(0);
  level_.Loaded = true;
}

std::uint8_t* TLevelBuilder::Line(std::uint32_t Y) {
  const std::uint64_t row = Y / side_;
  // Rows of tiles before currentRow_ are already compressed and can no longer be changed.
  if (Y >= height_ || row < currentRow_)
    throw EInternalError("TLevelBuilder.Line: line " + std::to_string(Y) + " out of order");
  while (currentRow_ < row) CutRow();
  if (buffer_.empty()) buffer_.assign(rowBytes_ * side_, 0);
  // The caller must fill the line before asking for one in a later row of tiles, since cutting
  // clears the buffer.
  return buffer_.data() + std::size_t{Y % side_} * rowBytes_;
}

void TLevelBuilder::AddLine(std::uint32_t Y, const std::uint8_t* Bytes) { std::memcpy(Line(Y), Bytes, lineBytes_); }

void TLevelBuilder::CutRow() {
  if (buffer_.empty()) buffer_.assign(rowBytes_ * side_, 0);
  tile_.resize(shape_.TileBytes);
  for (std::uint64_t c = 0; c < across_; ++c) {
    for (std::uint32_t r = 0; r < side_; ++r)
      std::memcpy(tile_.data() + std::size_t{r} * tileRowBytes_,
                  buffer_.data() + std::size_t{r} * rowBytes_ + c * tileRowBytes_, tileRowBytes_);
    AppendTile(shape_, tile_.data());
  }
  // Without this, lines not given in the next row would repeat pixels of this one.
  std::fill(buffer_.begin(), buffer_.end(), 0);
  ++currentRow_;
}

void TLevelBuilder::AppendTile(const TTileShape& Shape, const std::uint8_t* Tile) {
  if (level_.Table.size() > tiles_) throw EInternalError("TLevelBuilder.AppendTile: the level is full");
  packed_.resize(coder_.Bound(Shape));
  const std::size_t length = coder_.Compress(Shape, Tile, packed_.data(), packed_.size());
  AppendCompressed(packed_.data(), length);
}

void TLevelBuilder::AppendCompressed(const std::uint8_t* Compressed, std::size_t Length) {
  if (level_.Table.size() > tiles_) throw EInternalError("TLevelBuilder.AppendCompressed: the level is full");
  std::vector<std::uint8_t>& data = level_.Data;
  const std::uint64_t end = std::uint64_t{level_.Table.back()} + Length;
  // Table entries are 32-bit offsets; the test runs before anything is added, so the level is
  // unchanged when it throws.
  if (end > UINT32_MAX) throw EOutOfMemory("Błąd podczas kompresji");
  if (data.capacity() < end) {
    // Steps of 512 KiB, or half of what is held when that is more: a large
    // level is not copied again at every step.
    const std::uint64_t want = std::max<std::uint64_t>(end, data.capacity() + data.capacity() / 2);
    // With 524288 held and 600000 needed, half more is 786432, rounded up to two steps, 1048576.
    data.reserve(((want + kDataGrowStep - 1) / kDataGrowStep) * kDataGrowStep);
  }
  data.insert(data.end(), Compressed, Compressed + Length);
  level_.Table.push_back(static_cast<std::uint32_t>(end));
}

TTvnLevel TLevelBuilder::Finish() {
  // Rows begun by lines are cut; a level built tile by tile has its tiles.
  while (level_.Table.size() <= tiles_ && (currentRow_ < rows_)) CutRow();
  if (level_.Table.size() != tiles_ + 1) throw EInternalError("TLevelBuilder.Finish: tiles missing");
  level_.Data.shrink_to_fit();
  // The level is moved out, so the builder must not be used afterwards.
  return std::move(level_);
}

}  // namespace tvn
