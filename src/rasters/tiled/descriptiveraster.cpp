/*
 * Implements a raster whose tiles store encoded values rather than colours. ReadKindBlock loads
 * the block that names the palette file and has the reader's shared palettes load for the raster.
 * ToDisplayForm then turns a tile's values into palette indexes through the palette's intervals,
 * and DrawTile paints them with the current colour table; ToEditForm gives the values as singles,
 * from which GetValueAt answers point queries. Palette and intervals are used under the reader's
 * lock, while the colour table has a lock of its own and is replaced whole. Saving may first move
 * a temporary palette file beside the raster.
 */
#include "rasters/tiled/descriptiveraster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <variant>
#include <vector>

#include "foundation/errors.h"
#include "foundation/storage/bytes.h"
#include "platform/files/codepage.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"
#include "rasters/tiled/rasterforms.h"
#include "rasters/tiled/rasterreader.h"
#include "shell/config/config.h"

namespace {

// The table before any palette: every index transparent but the drawing's
// black.
std::shared_ptr<const TTileColours> EmptyTable() {
  // Index 0 is set clear, which also raises HasTransparent; the other entries keep their default,
  // opaque black. Without a palette ToDisplayForm fills tiles with index 0, so nothing of them is
  // painted.
  auto table = std::make_shared<TTileColours>();
  table->Set(0, 0, true);
  return table;
}

bool EndsWithText(const std::string& Text, std::string_view Tail) {
  // The length test comes first because the unsigned subtraction would wrap for a text shorter
  // than Tail.
  return Text.size() >= Tail.size() && platform::SameText(std::string_view(Text).substr(Text.size() - Tail.size()), Tail);
}

// The full path of a temporary palette file (".tmp"), kept in the block
// while the palettes cannot move beside the raster.
bool IsTemporaryRcd(const std::string& Name) {
  return !Name.empty() && Name.front() == '/' && EndsWithText(Name, ".tmp");
}

// Name with its last three characters replaced by "rcd".
std::string RcdBeside(const std::string& Name) {
  // Counts on a three-letter extension: "map.tvn" becomes "map.rcd". A name shorter than three
  // characters gives just "rcd".
  return (Name.size() >= 3 ? Name.substr(0, Name.size() - 3) : std::string()) + "rcd";
}

// A value as a single: no value, NaN and values off its range held to it.
float ToSingle(double V) {
  if (V == tvn::kNoValue || std::isnan(V)) return tvn::kNoValueSingle;
  constexpr double top = std::numeric_limits<float>::max();
  // Converting a double beyond the range of float is undefined, so 1e300 is held to the largest
  // float first.
  return static_cast<float>(std::clamp(V, -top, top));
}

}  // namespace

TDescriptiveRaster::TDescriptiveRaster(std::string FileName, std::uint32_t Colour, const tvn::TTvnHeader& Header,
                                       TRasterReader& Reader)
    : TColorRaster(std::move(FileName), Colour, Header, Reader), table_(EmptyTable()) {
  // Index 0 stands for "no colour here" in this kind, so drawing goes through the mask whatever
  // the palette.
  HasTransparent = true;
  DisabledCommands = kDisabledDescriptiveRaster;
}

TDescriptiveRaster::~TDescriptiveRaster() {
  try {
    // An exception leaving a destructor would end the program, so whatever Detach throws stops
    // here.
    Reader().DescriptivePalettes().Detach(*this);
  } catch (...) {
    // The rasters left keep the table they had; nothing is lost.
  }
}

std::string TDescriptiveRaster::KindName() const { return "TDescriptiveRaster"; }

std::string TDescriptiveRaster::FullRcdPath() const {
  if (Block.PaletteFile.empty()) return "";
  const std::string folder = platform::ExtractFileDir(FileName);
  // A temporary palette file that could not be moved beside the raster at
  // its saving is named by its full path.
  if (folder.empty() || IsTemporaryRcd(Block.PaletteFile)) return Block.PaletteFile;
  // Any folder stored in the block is dropped: for a raster in /maps, a palette file "/old/p.rcd"
  // is looked up as "/maps/p.rcd". The raster and its palette file can therefore move together.
  return platform::JoinPath(folder, platform::ExtractFileName(Block.PaletteFile));
}

bool TDescriptiveRaster::EditDescription() {
  // Taken before the form runs, since the form may change the block that the path is built from.
  const std::string before = FullRcdPath();
  if (!RasterForms().DescriptiveDescription(Reader().DescriptivePalettes(), *this)) return false;
  Changed = true;
  // Full paths are compared, so a changed spelling that leads to the same file does not reload the
  // palettes. The raster counts as changed either way.
  if (!platform::SameText(FullRcdPath(), before)) {
    BeginChange();
    Reader().DescriptivePalettes().Load(*this);
  }
  return true;
}

bool TDescriptiveRaster::ChangeColors() {
  // Remembered because naming a palette file below sets Changed, which has to be undone if the
  // form is cancelled.
  const bool wasChanged = Changed;
  bool made = false;
  std::string temporary;
  if (Block.PaletteFile.empty()) {
    if (!platform::ExtractFileDir(FileName).empty()) {
      // Only the name is set here and no file is created, so a cancelled form has nothing to
      // delete in this case.
      Block.PaletteFile = RcdBeside(FileName);
    } else {
      // A raster without a folder has no place beside it for palettes, so they live in a temporary
      // file until WriteKindBlock moves it. Zero means that the file could not be made.
      if (platform::MakeTempFile(platform::TempFolder(), "Rcd", temporary) == 0) {
        Reader().ShowKindMessage("Nie można utworzyć pliku: " + platform::JoinPath(platform::TempFolder(), "Rcd*.tmp"));
        return false;
      }
      Block.PaletteFile = temporary;
    }
    Changed = true;
    made = true;
  }
  if (!RasterForms().DescriptiveColors(*this)) {
    if (made) {
      // Nothing was chosen: the raster keeps no palette file.
      if (!temporary.empty()) platform::DeleteFile(temporary);
      Block.PaletteFile.clear();
      Changed = wasChanged;
    }
    return false;
  }
  // An empty name in the block is filled from PaletteName at the next save, so the raster then has
  // something to write even if nothing else changed.
  if (!Changed) Changed = Block.PaletteName.empty();
  BeginChange();
  TDescriptivePalettes& palettes = Reader().DescriptivePalettes();
  // When ReloadFile reports false, the palettes are loaded for this raster alone.
  if (!palettes.ReloadFile(FullRcdPath(), *this)) palettes.Load(*this);
  return true;
}

// Calls the TNewRaster version by name, passing over whatever TColorRaster does.
bool TDescriptiveRaster::AskGeneralizationParams(float Param) { return TNewRaster::AskGeneralizationParams(Param); }

// Builds one tile of the next coarser level from four. Src holds them one after another, each a
// prefix and then one byte a cell, in the order upper left, upper right, lower left, lower right.
// All four are decoded, averaged in 2 x 2 groups and encoded again over their joint range.
void TDescriptiveRaster::GeneralizeTile(std::span<std::uint8_t> Dest, std::span<const std::uint8_t> Src,
                                        std::int32_t) {
  const std::size_t s = TileSide();
  const std::size_t n = s * s;
  const std::size_t prefix = TilePrefixLength();
  const std::size_t raw = prefix + n;
  // With a side below 2, half would be 0 and no cell would be averaged.
  if (s < 2 || Dest.size() < raw || Src.size() < 4 * raw)
    throw EInternalError("TDescriptiveRaster.GeneralizeTile: bufory krótsze niż kafle");
  const double resolution = Block.ValueResolution;
  tvn::TValueTilePrefix range;
  range.Minimum = kOpenBound;
  range.Maximum = tvn::kNoValue;
  std::vector<double> quarters(4 * n);
  for (std::size_t q = 0; q < 4; ++q) {
    tvn::TValueTilePrefix p;
    const std::span<double> values(quarters.data() + q * n, n);
    tvn::DecodeValueTile(Src.subspan(q * raw, raw), prefix, resolution, p, values);
    // A quarter without levels has no range to offer and must not widen the joint one. The means
    // cannot leave the joint range, so it serves for encoding them.
    if (p.Levels > 0) {
      range.Minimum = std::min(range.Minimum, p.Minimum);
      range.Maximum = std::max(range.Maximum, p.Maximum);
    }
  }
  const std::size_t half = s / 2;
  std::vector<double> means(n, tvn::kNoValue);
  for (std::size_t q = 0; q < 4; ++q) {
    const double* quarter = quarters.data() + q * n;
    // Quarters 2 and 3 fill the lower half, 1 and 3 the right half. With s = 256, cells 10-11 by
    // 20-21 of quarter 3 become row 128 + 5, column 128 + 10.
    const std::size_t rowBase = q >= 2 ? half : 0;
    const std::size_t columnBase = q % 2 == 1 ? half : 0;
    for (std::size_t r = 0; r < half; ++r)
      for (std::size_t c = 0; c < half; ++c) {
        double sum = 0;
        int count = 0;
        for (std::size_t dy = 0; dy < 2; ++dy)
          for (std::size_t dx = 0; dx < 2; ++dx) {
            const double v = quarter[(2 * r + dy) * s + 2 * c + dx];
            // Cells without a value do not weigh on the mean: 4, 6 and two empty cells give 5. A
            // group of four empty cells stays without a value.
            if (v == tvn::kNoValue) continue;
            sum += v;
            ++count;
          }
        if (count > 0) means[(rowBase + r) * s + columnBase + c] = sum / count;
      }
  }
  // Cleared first, because the encoded prefix may be shorter than the room kept for it.
  std::fill_n(Dest.begin(), prefix, std::uint8_t{0});
  tvn::EncodeValueTile(means, range, resolution, Dest.subspan(prefix, n));
  const auto head = tvn::EncodeValuePrefix(range);
  std::memcpy(Dest.data(), head.data(), std::min(prefix, head.size()));
}

void TDescriptiveRaster::DrawTile(TRealCanvas& Canvas, const TRealPoint& Origin, std::span<const std::uint8_t> Block,
                                  std::int32_t Stride, const TRect& Rect) {
  // This reference keeps the table alive for the whole drawing, even if InstallColorTable replaces
  // it meanwhile.
  const std::shared_ptr<const TTileColours> table = ColorTable();
  DrawIndexedTile(Canvas, Origin, Block, Stride, Rect, *table, Settings().PointRasterPrint);
}

void TDescriptiveRaster::EndDrawTiles() {
  // The palette's items are also used and reordered by ToDisplayForm, so the masks go under the
  // same lock. It builds them again when next needed.
  std::lock_guard guard(Reader().KindLock());
  if (palette_ == nullptr) return;
  for (const auto& item : palette_->Items) item->FreeMask();
}

std::uint32_t TDescriptiveRaster::TilePrefixLength() const { return Block.PrefixLength; }

std::vector<double> TDescriptiveRaster::DecodeValues(const std::vector<std::uint8_t>& Tile) const {
  std::vector<double> values(std::size_t{TileSide()} * TileSide());
  tvn::TValueTilePrefix prefix;
  tvn::DecodeValueTile(Tile, TilePrefixLength(), Block.ValueResolution, prefix, values);
  return values;
}

std::vector<std::uint8_t> TDescriptiveRaster::ToDisplayForm(std::vector<std::uint8_t> Tile) {
  // Under the reader's lock: the palette reference and its intervals stay as
  // they are while the tile is converted.
  const std::uint32_t s = TileSide();
  const std::size_t n = std::size_t{s} * s;
  const std::vector<double> values = DecodeValues(Tile);
  Tile.assign(n, 0);
  // Without intervals the tile is all index 0, the transparent one.
  if (palette_ == nullptr || palette_->Items.empty()) return Tile;
  auto& items = palette_->Items;
  const TDescriptivePaletteItem* current = nullptr;
  std::uint8_t remembered = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double v = values[i];
    // Runs of equal values reuse the last interval and index. The pattern mask depends on the
    // position, so it is still asked for each cell.
    if (i > 0 && v == values[i - 1]) {
      Tile[i] = current != nullptr && current->MaskAllows(i) ? remembered : 0;
      continue;
    }
    current = nullptr;
    for (std::size_t k = 0; k < items.size(); ++k)
      if (items[k]->Lower <= v && v < items[k]->Upper) {
        // The interval found last is searched first from now on.
        if (k > 0) std::rotate(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(k), items.begin() + static_cast<std::ptrdiff_t>(k) + 1);
        // The pattern mask of an interval is made when the block first
        // shows it (for this raster's tile side).
        if (!items.front()->HasMask(s)) items.front()->BuildMask(s);
        current = items.front().get();
        break;
      }
    if (current == nullptr) {
      Tile[i] = 0;
      remembered = 0;
      continue;
    }
    // With Lower 10, Scale 2 and indexes 5 to 9, the value 11.7 gives trunc(3.4) = 3 and so index
    // 8; 15 gives 10, which is held to 4 and so index 9.
    double step = std::trunc((v - current->Lower) * current->Scale);
    // Written as a negation so that a NaN step also becomes 0.
    if (!(step >= 0)) step = 0;
    const double last = current->LastIndex - current->FirstIndex;
    if (step > last) step = last;
    remembered = static_cast<std::uint8_t>(current->FirstIndex + static_cast<std::int32_t>(step));
    Tile[i] = current->MaskAllows(i) ? remembered : 0;
  }
  return Tile;
}

std::vector<std::uint8_t> TDescriptiveRaster::ToEditForm(std::vector<std::uint8_t> Tile) {
  const std::vector<double> values = DecodeValues(Tile);
  // Swapping with an empty vector really releases the tile's memory before the larger buffer is
  // allocated; clear would keep it.
  std::vector<std::uint8_t>().swap(Tile);
  std::vector<std::uint8_t> singles(4 * values.size());
  for (std::size_t i = 0; i < values.size(); ++i) PutF32(singles.data() + 4 * i, ToSingle(values[i]));
  return singles;
}

// More than a query: it also places the block straight after the header and sets its length, so
// both are ready when the header is written.
std::uint32_t TDescriptiveRaster::KindBlockSize() {
  Header.BlockOffset = tvn::kHeaderSize;
  Block.Length = tvn::kDescriptiveBlockSize;
  return tvn::kDescriptiveBlockSize;
}

void TDescriptiveRaster::WriteKindBlock(tvn::TByteSink& File) {
  // The file gets this copy with a bare palette file name, while Block may keep a full path in
  // memory.
  tvn::TDescriptiveBlock written = Block;
  if (EndsWithText(Block.PaletteFile, ".tmp")) {
    // The palettes were edited before the raster had a folder: their
    // temporary file moves beside the raster being written.
    const std::string target = SavingPath.empty() ? FileName : SavingPath;
    const std::string moved = RcdBeside(target);
    const std::string temporary = Block.PaletteFile;
    if (platform::RenameFile(temporary, moved)) {
      // The shared palettes must learn the new name too, or they would go on looking for the
      // temporary file.
      Reader().DescriptivePalettes().RenameFile(temporary, moved);
      // In memory the full path, so that the palettes are found also when
      // the raster's own name does not change (a failed save).
      Block.PaletteFile = moved;
      written.PaletteFile = platform::ExtractFileName(moved);
    } else {
      // The block keeps naming the temporary file, which still holds the
      // palettes; the raster is saved all the same.
      Reader().ShowKindMessage(kPaletteSaveFailure + moved);
    }
  } else {
    written.PaletteFile = platform::ExtractFileName(Block.PaletteFile);
  }
  // Stored in the block as well, so that memory and file agree after the save.
  if (Block.PaletteName.empty()) Block.PaletteName = PaletteName;
  written.PaletteName = Block.PaletteName;
  written.Length = tvn::kDescriptiveBlockSize;
  const auto bytes = tvn::EncodeDescriptiveBlock(written);
  File.Write(bytes.data(), bytes.size());
}

void TDescriptiveRaster::ReadKindBlock(tvn::TByteSource& File) {
  if (Header.BlockOffset == 0) throw ETvError("Błąd podczas odczytu nagłówka rastra");
  tvn::TKindBlock block;
  const tvn::TTvnFault fault = tvn::ReadKindBlock(File, Header, block);
  if (fault != tvn::TTvnFault::None) throw ETvError(tvn::TvnFaultMessage(fault, FileName));
  const auto* descriptive = std::get_if<tvn::TDescriptiveBlock>(&block);
  // The block was read properly but belongs to another raster kind.
  if (descriptive == nullptr) throw ETvError("Błąd podczas odczytu nagłówka rastra");
  Block = *descriptive;
  PaletteName = Block.PaletteName;
  // Comes last, because Load is handed this raster and needs Block already filled for the palette
  // file's path.
  Reader().DescriptivePalettes().Load(*this);
}

void TDescriptiveRaster::UpdateColorCounts(std::span<const std::uint8_t>, std::span<const std::uint8_t>, std::int32_t,
                                           std::int32_t) {}

void TDescriptiveRaster::UpdateTransparency() { HasTransparent = true; }

// The new table is built aside and only the pointer is exchanged under the lock. A drawing in
// progress finishes with the table it holds.
void TDescriptiveRaster::InstallColorTable(const TDescriptiveColorTable& Table) {
  auto colours = std::make_shared<TTileColours>(Table.Colours);
  colours->HasTransparent = true;
  {
    std::lock_guard guard(tableLock_);
    table_ = std::move(colours);
  }
  // The 256-colour palette in step, for the windows that show it.
  Palette.HeadLength = 0;
  Palette.EntriesOffset = 0;
  // At least one entry is kept, so that Entries[0] below exists even for a Count of 0; a Count of
  // 300 is held to 256.
  Palette.Entries.assign(static_cast<std::size_t>(std::clamp(Table.Count, 1, 256)), tvn::TColorEntry{});
  for (std::size_t i = 0; i < Palette.Entries.size(); ++i) Palette.Entries[i].DisplayColor = Table.Display[i];
  Palette.Entries[0].Transparent = 1;
  HasTransparent = true;
}

std::shared_ptr<const TTileColours> TDescriptiveRaster::ColorTable() const {
  std::lock_guard guard(tableLock_);
  return table_;
}

bool TDescriptiveRaster::GetValueAt(const TRealPoint& Point, float& Value) {
  Value = tvn::kNoValueSingle;
  if (Levels.empty()) return false;
  const std::int32_t drawn = DrawLevel.load();
  const std::size_t levelIndex =
      std::min<std::size_t>(drawn < 0 ? 0 : static_cast<std::size_t>(drawn), Levels.size() - 1);
  const TRasColorPlanHeaderC& level = *Levels[levelIndex];
  const double across = std::fabs(Header.RealY2 - Header.RealY1);
  const double down = std::fabs(Header.RealX2 - Header.RealX1);
  // The negated comparisons also turn away NaN extents, and the divisions below never meet a zero.
  if (level.Width == 0 || level.Height == 0 || !(across > 0) || !(down > 0)) return false;
  // The cell holding the point; a point on the lower or the right edge
  // belongs to the last row or column.
  const double column = std::floor((Point.Y - Header.RealY1) * level.Width / across);
  const double rowUp = std::floor((Point.X - Header.RealX1) * level.Height / down);
  // Clamping lets NaN through, and converting it to an integer would be undefined.
  if (!std::isfinite(column) || !std::isfinite(rowUp)) return false;
  const auto c = static_cast<std::uint32_t>(std::clamp(column, 0.0, level.Width - 1.0));
  // World X grows upwards but rows are counted from the top: in a level 800 high, rowUp 1 is row
  // 798. Points outside the raster are held to the nearest border cell.
  const auto r = static_cast<std::uint32_t>(std::clamp(level.Height - 1.0 - rowUp, 0.0, level.Height - 1.0));
  // With 256-cell tiles and 4 tiles across, column 300 and row 600 lie in tile 1 + 2 * 4 = 9, at
  // cell 88 * 256 + 44 = 22572.
  const std::uint32_t tile = (c >> TileShift) + (r >> TileShift) * level.TilesAcross;
  const TTileRef edit = Reader().GetEditTile(*this, static_cast<std::int32_t>(levelIndex), static_cast<std::int32_t>(tile));
  const std::size_t cell = std::size_t{r & TileMask} * TileSide() + (c & TileMask);
  // An edit tile has 4 bytes a cell, as ToEditForm writes them, so the whole single must lie
  // inside it.
  if (edit == nullptr || edit->size() < 4 * (cell + 1)) return false;
  Value = GetF32(edit->data() + 4 * cell);
  return Value != tvn::kNoValueSingle;
}

bool TDescriptiveRaster::ValueAt(const TRealPoint& Point, float& Value) {
  try {
    return GetValueAt(Point, Value);
  } catch (const Exception&) {
    // A tile that cannot be read shows no value under the cursor.
    Value = tvn::kNoValueSingle;
    return false;
  }
}
