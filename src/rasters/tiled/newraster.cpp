#include "rasters/tiled/newraster.h"

#include <bit>
#include <utility>

#include "foundation/errors.h"
#include "platform/files/codepage.h"
#include "rasters/tiled/rasterreader.h"

TRasColorPlanHeaderC::TRasColorPlanHeaderC(const tvn::TLevelRecord& Record, std::vector<std::uint32_t> Table,
                                           std::uint32_t TileSide)
    : Width(Record.Width),
      Height(Record.Height),
      TableOffset(Record.TableOffset),
      DataOffset(Record.DataOffset),
      Table(std::move(Table)) {
  TableCount = static_cast<std::uint32_t>(this->Table.size());
  DataLength = this->Table.empty() ? 0 : this->Table.back();
  if (TileSide != 0) {
    TilesAcross = Width == 0 ? 0 : (Width - 1) / TileSide + 1;
    TilesDown = Height == 0 ? 0 : (Height - 1) / TileSide + 1;
  }
}

std::span<const std::uint8_t> TRasColorPlanHeaderC::TileBytes(std::size_t Index) const {
  if (!Loaded || Index + 1 >= Table.size()) return {};
  const std::uint32_t first = Table[Index];
  const std::uint32_t last = Table[Index + 1];
  if (first > last || last > Data.size()) return {};
  return std::span<const std::uint8_t>(Data.data() + first, last - first);
}

TNewRaster::TNewRaster(std::string FileName, std::uint32_t Colour, const tvn::TTvnHeader& Header,
                       TRasterReader& Reader)
    : TRasterBase(std::move(FileName), Colour, Reader.Settings()), Header(Header), reader_(&Reader) {
  const std::uint32_t side = Header.TileSide;
  TileShift = side == 0 ? 0 : static_cast<std::uint32_t>(std::countr_zero(side));
  TileMask = side == 0 ? 0 : side - 1;
  DisabledCommands = kDisabledTiledRaster;
  Name = GetName();
}

TNewRaster::~TNewRaster() {
  reader_->ForgetRaster(*this);
  File.Close();
  Levels.clear();
  Palette.Entries.clear();
}

TRealRect TNewRaster::GetObszar() {
  TRealRect r{Header.RealX1, Header.RealY1, Header.RealX2, Header.RealY2};
  NormalizeRealRect(r);
  return r;
}

void TNewRaster::Draw(TRealCanvas&) {}

TRealRect TNewRaster::GetStoredRect() {
  TRealRect r{Header.X1, Header.Y1, Header.X2, Header.Y2};
  NormalizeRealRect(r);
  return r;
}

std::string TNewRaster::GetName() {
  std::string bytes = platform::Utf8ToCp1250(Header.Name);
  if (bytes.size() > tvn::kDesignationLength) bytes.resize(tvn::kDesignationLength);
  return platform::Cp1250ToUtf8(bytes);
}

std::string TNewRaster::KindName() const { return "TNewRaster"; }

// --- The kind's operations: the base's answers ---

bool TNewRaster::AskGeneralizationParams(float Param) {
  Header.Generalization = Param;
  return true;
}

void TNewRaster::PrepareGeneralization(std::int32_t) {}
void TNewRaster::EndGeneralization() {}
void TNewRaster::BeginDrawTiles() {}
void TNewRaster::EndDrawTiles() {}

bool TNewRaster::PickColor(std::uint32_t& Value) {
  Value = 0;
  return true;
}

std::uint32_t TNewRaster::TilePrefixLength() const { return 0; }

std::vector<std::uint8_t> TNewRaster::ToDisplayForm(std::vector<std::uint8_t> Tile) { return Tile; }

std::vector<std::uint8_t> TNewRaster::ToEditForm(std::vector<std::uint8_t>) { return {}; }

std::uint32_t TNewRaster::KindBlockSize() { return 0; }
void TNewRaster::WriteKindBlock(tvn::TByteSink&) {}
void TNewRaster::ReadKindBlock(tvn::TByteSource&) {}
void TNewRaster::UpdateColorCounts(std::span<const std::uint8_t>, std::span<const std::uint8_t>, std::int32_t,
                                   std::int32_t) {}
void TNewRaster::ApplyColorTables(std::span<std::uint8_t>) {}
void TNewRaster::UpdateTransparency() {}

// --- Tiles ---

std::size_t TNewRaster::TileByteSize() const {
  const std::size_t side = Header.TileSide;
  switch (Header.BitsPerPixel) {
    case 1: return side * side / 8;
    case 8: return side * side;
    case 24: return 3 * side * side;
    default: return 0;
  }
}

std::size_t TNewRaster::CompressTile(std::span<std::uint8_t> Dest, std::span<const std::uint8_t> Source,
                                     std::uint32_t Side) const {
  const tvn::TTileCoder* coder = reader_->Coders().ForCompression(Header.Compression);
  if (coder == nullptr) return 0;
  const tvn::TTileShape shape{Side, Source.size()};
  const std::size_t bound = coder->Bound(shape);
  if (Dest.size() >= bound) return coder->Compress(shape, Source.data(), Dest.data(), Dest.size());
  // The coder wants room for the worst case; a smaller buffer takes the
  // result when it fits.
  std::vector<std::uint8_t> work(bound);
  const std::size_t n = coder->Compress(shape, Source.data(), work.data(), work.size());
  if (n > Dest.size()) throw ETvError("Błąd podczas kompresji");
  std::copy_n(work.begin(), n, Dest.begin());
  return n;
}

void TNewRaster::DecompressTile(std::span<std::uint8_t> Dest, std::size_t DestLength,
                                std::span<const std::uint8_t> Source, std::uint32_t Side) const {
  const tvn::TTileCoder* coder = reader_->Coders().ForCompression(Header.Compression);
  if (coder == nullptr) return;
  if (DestLength > Dest.size()) throw EInternalError("TNewRaster.DecompressTile: a buffer shorter than its tile");
  coder->Decompress(tvn::TTileShape{Side, DestLength}, Source.data(), Source.size(), Dest.data());
}
