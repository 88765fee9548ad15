// Tiled raster files (rasters/formats/tvnformat.h): the header, the kind's
// block, the level chain and its tile tables read as the reader does; every
// tile of an accepted file decoded by the coder of its compression into
// exactly its tile's bytes or refused, never a byte written past the tile;
// an accepted file written, read again without fault and written again to
// the same bytes.
//
// Every input also goes through the raster reader (rasters/tiled/
// rasterreader.h) as the raster group opens a file, with a whole-level
// budget of 1 KB so that small levels are held in memory and the others
// read tile by tile: it opens exactly the files the format accepts (a
// refusal with one of its messages, or the kind block's error); then every
// tile of every level is fetched a row at a time through the run buffer and
// decoded to the bytes the coder gives it directly, or refused as damaged.
// The kinds are those registered in the process; a kind nobody registered
// is served by the harness's plain kind, which reads the block as the
// format does and keeps the tiles as decoded.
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
#include "rasters/tiled/newraster.h"
#include "rasters/tiled/rasterreader.h"
#include "rasters/tiled/tiledkinds.h"

namespace {

// Large tiles decode slowly; a few small ones show what every tile would.
constexpr std::size_t kMaxTileBytes = 1 << 20;
constexpr std::size_t kMaxTiles = 64;
constexpr std::size_t kGuard = 16;
// The reader fetches at most this many tiles of a file.
constexpr std::size_t kMaxReaderTiles = 4096;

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

// The kind of a depth no library registered: the format's block, tiles
// kept as decoded.
class TPlainKind : public TNewRaster {
 public:
  using TNewRaster::TNewRaster;
  void GeneralizeTile(std::span<std::uint8_t>, std::span<const std::uint8_t>, std::int32_t) override {}
  void DrawTile(TRealCanvas&, const TRealPoint&, std::span<const std::uint8_t>, std::int32_t,
                const TRect&) override {}
  std::int64_t CacheBudgetBytes() override { return 1024; }
  void ScaleRow(std::span<const std::uint8_t>, std::span<std::uint8_t>, bool, std::int32_t, double) override {}
  void ReadKindBlock(tvn::TByteSource& File) override {
    tvn::TKindBlock block;
    const tvn::TTvnFault fault = tvn::ReadKindBlock(File, Header, block);
    if (fault != tvn::TTvnFault::None) throw ETvError(tvn::TvnFaultMessage(fault, FileName));
  }
};

void RegisterMissingKinds() {
  for (tvn::TRasterKind k : {tvn::TRasterKind::Mono, tvn::TRasterKind::Color, tvn::TRasterKind::Descriptive,
                             tvn::TRasterKind::TrueColor})
    if (!IsRasterKindRegistered(k))
      RegisterRasterKind(k, [](const std::string& name, std::uint32_t colour, const tvn::TTvnHeader& header,
                               TRasterReader& reader) -> std::unique_ptr<TNewRaster> {
        return std::make_unique<TPlainKind>(name, colour, header, reader);
      });
}

bool IsReaderMessage(const std::string& text, const std::string& path) {
  for (const char* m : {"Nie można odczytać pliku: ", "Błędna struktura pliku: ", "Nieznany typ kompresji rastra: ",
                        "Nieodpowiednia ilość kolorów rastra: ", "Brak pamięci na dane rastra: "})
    if (text == m + path) return true;
  return false;
}

// Opens the input through the reader and fetches its tiles; whether it
// opened.
bool ThroughReader(const std::uint8_t* data, std::size_t size, const tvn::TTvnFile* accepted) {
  static bool registered = (RegisterTiledRasterKinds(), RegisterMissingKinds(), true);
  (void)registered;
  const std::string path = fuzz::PutFile("raster.tvn", data, size);
  TRasterReader reader;
  reader.SetBudgets(TRasterBudgets{1, 1, 1, 0.2});
  int messages = 0;
  reader.SetMessageShow([&](const std::string& text) {
    // A descriptive raster's palette that cannot be had: the raster opens
    // with the default palette.
    for (const char* m : {"Zadeklarowany plik: ", "Brak domyślnej palety", "Błąd podczas odczytu palety: ",
                          "Błąd podczas odczytu z palety: "})
      if (text.rfind(m, 0) == 0) return;
    ++messages;
    fuzz::Check(IsReaderMessage(text, path), "a message of the reader's opening: " + text);
  });
  std::unique_ptr<TNewRaster> raster;
  try {
    raster = reader.Open(path, 0);
  } catch (const ETvError& e) {
    const std::string m = e.what();
    fuzz::Check(m == "Błąd podczas odczytu palety kolorów rastra" || m == "Błąd podczas odczytu nagłówka rastra" ||
                    IsReaderMessage(m, path),
                "the kind block's error: " + m);
  }
  if (raster == nullptr) return false;
  fuzz::Check(messages == 0, "a raster opened after a message");
  fuzz::Check(accepted != nullptr, "the reader opened a file the format refuses");
  fuzz::Check(raster->Levels.size() == accepted->Levels.size(), "the reader read other levels");
  const std::size_t plain = raster->TileByteSize() + raster->TilePrefixLength();
  if (plain == 0 || plain > kMaxTileBytes) return true;
  const tvn::TTileCoder* coder = raster->Reader().Coders().ForCompression(raster->Header.Compression);
  std::vector<std::uint8_t> direct(plain);
  const bool plain_kind = dynamic_cast<const TPlainKind*>(raster.get()) != nullptr;
  std::size_t fetched = 0;
  for (std::int32_t l = 0; l < static_cast<std::int32_t>(raster->Levels.size()); ++l) {
    const TRasColorPlanHeaderC& level = *raster->Levels[static_cast<std::size_t>(l)];
    for (std::uint32_t row = 0; row < level.TilesDown && fetched < kMaxReaderTiles; ++row) {
      const auto first = static_cast<std::int32_t>(row * level.TilesAcross);
      reader.ReadRun(*raster, l, first, static_cast<std::int32_t>(level.TilesAcross));
      for (std::int32_t t = first; t < first + static_cast<std::int32_t>(level.TilesAcross); ++t, ++fetched) {
        const auto packed = tvn::TileSpan(accepted->Levels[static_cast<std::size_t>(l)], static_cast<std::size_t>(t));
        bool damaged = false;
        try {
          coder->Decompress(tvn::TTileShape{raster->Header.TileSide, plain}, packed.data(), packed.size(),
                            direct.data());
        } catch (const ETvError&) {
          damaged = true;
        }
        try {
          TTileRef tile = reader.GetTile(*raster, l, t, true);
          fuzz::Check(!damaged, "the reader decoded a damaged tile");
          // A registered kind may keep another form of the tile.
          if (plain_kind)
            fuzz::Check(tile->size() >= plain && std::equal(direct.begin(), direct.end(), tile->begin()),
                        "the reader's tile differs from the coder's");
        } catch (const ETvError& e) {
          fuzz::Check(damaged && std::string(e.what()) == "Błąd podczas dekompresji", "a tile refused by the reader");
        }
      }
    }
  }
  fuzz::Check(reader.CacheBytes() <= reader.CacheBudget(), "the cache over its budget");
  raster.reset();
  fuzz::Check(reader.CachedTiles() == 0 && reader.Run().Raster == nullptr, "a freed raster left in the reader");
  return true;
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
  const bool accepted = tvn::ReadTvnFile(source, file) == tvn::TTvnFault::None;
  const bool opened = ThroughReader(data, size, accepted ? &file : nullptr);
  fuzz::Check(opened == accepted, "the reader refused a file the format accepts");
  if (!accepted) return 0;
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
