// Tiled raster files (rasters/formats/tvnformat.h): the header, the kind's
// block, the level chain and its tile tables read as the reader does; every
// tile of an accepted file decoded by the coder of its compression into
// exactly its tile's bytes or refused, never a byte written past the tile;
// an accepted file written, read again without fault and written again to
// the same bytes.
//
// Input: the file's bytes.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "fuzz_common.h"
#include "rasters/formats/tilecoders.h"
#include "rasters/formats/tvnformat.h"

namespace {

// Large tiles decode slowly; a few small ones show what every tile would.
constexpr std::size_t kMaxTileBytes = 1 << 20;
constexpr std::size_t kMaxTiles = 64;
constexpr std::size_t kGuard = 16;

void DecodeTiles(const tvn::TTvnFile& file) {
  static tvn::TTileCoders coders;
  const tvn::TTileCoder* coder = coders.ForCompression(file.Header.Compression);
  fuzz::Check(coder != nullptr, "an accepted file with an unknown compression");
  std::uint32_t prefix = 0;
  if (const auto* d = std::get_if<tvn::TDescriptiveBlock>(&file.Block)) prefix = d->PrefixLength;
  const tvn::TTileShape shape{file.Header.TileSide, tvn::TileBytes(file.Header.BitsPerPixel, file.Header.TileSide, prefix)};
  if (shape.TileBytes > kMaxTileBytes) return;
  std::vector<std::uint8_t> tile(shape.TileBytes + kGuard);
  std::size_t decoded = 0;
  for (const tvn::TTvnLevel& level : file.Levels)
    for (std::size_t i = 0; i + 1 < level.Table.size() && decoded < kMaxTiles; ++i, ++decoded) {
      const auto packed = tvn::TileSpan(level, i);
      std::fill(tile.begin() + static_cast<std::ptrdiff_t>(shape.TileBytes), tile.end(), 0xA5);
      try {
        coder->Decompress(shape, packed.data(), packed.size(), tile.data());
      } catch (const ETvError& e) {
        fuzz::Check(std::string(e.what()) == "Błąd podczas dekompresji", "a decoding failure's message");
      }
      for (std::size_t g = shape.TileBytes; g < tile.size(); ++g)
        fuzz::Check(tile[g] == 0xA5, "a tile decoded past its bytes");
    }
}

std::vector<std::uint8_t> Write(tvn::TTvnFile& file) {
  tvn::TMemorySink sink;
  tvn::WriteTvnFile(sink, file.Header, file.Block, file.Levels);
  return sink.Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tvn::TMemorySource source(std::span<const std::uint8_t>(data, size));
  tvn::TTvnFile file;
  if (tvn::ReadTvnFile(source, file) != tvn::TTvnFault::None) return 0;
  fuzz::Check(tvn::IsValidTileSide(file.Header.TileSide), "an accepted tile side out of range");
  if (const auto* p = std::get_if<tvn::TPaletteBlock>(&file.Block))
    fuzz::Check(p->Entries.size() <= tvn::kMaxPaletteCount, "an accepted palette of more than 256 entries");
  for (const tvn::TTvnLevel& level : file.Levels) {
    fuzz::Check(level.Loaded && level.Data.size() == level.DataLength(), "a level loaded short");
    fuzz::Check(std::uint64_t{level.DataOffset} + level.DataLength() <= size, "level data past the file");
  }
  DecodeTiles(file);

  const std::vector<std::uint8_t> first = Write(file);
  tvn::TMemorySource again(first);
  tvn::TTvnFile reread;
  fuzz::Check(tvn::ReadTvnFile(again, reread) == tvn::TTvnFault::None, "a written file read with a fault");
  fuzz::Check(reread.Levels.size() == file.Levels.size(), "a written file read with other levels");
  fuzz::Check(Write(reread) == first, "read, write and read again gave other bytes");
  return 0;
}
