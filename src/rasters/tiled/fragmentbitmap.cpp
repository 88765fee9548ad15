// The bitmap file image of a fragment of a tiled raster, written from the
// tiles of level 0 and read back into them, and the painting of a fragment
// through the paint editor.
#include "rasters/tiled/fragmentbitmap.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "foundation/storage/bytes.h"
#include "platform/gui/app/application.h"
#include "platform/gui/forms/dialogs.h"
#include "rasters/formats/levelbuilder.h"
#include "rasters/tiled/newraster.h"
#include "rasters/tiled/painteditor.h"
#include "rasters/tiled/rasterreader.h"

namespace {

const char* const kBadImage = "Błędny obraz fragmentu rastra";

// The slot is a local static handed out by reference, so the setter and the getter share one
// pointer, which is null until an editor is installed.
TRasterPaintEditorI*& InstalledEditor() {
  static TRasterPaintEditorI* editor = nullptr;
  return editor;
}

// Whether Tiles lies on Level's tile grid, in order.
bool OnGrid(const TTileRect& Tiles, const TRasColorPlanHeaderC& Level) {
  // The order test and the sign test together make the last column and row non-negative before
  // they are cast to unsigned for the comparison with the tile counts.
  return Tiles.FirstColumn >= 0 && Tiles.FirstRow >= 0 && Tiles.FirstColumn <= Tiles.LastColumn &&
         Tiles.FirstRow <= Tiles.LastRow && static_cast<std::uint32_t>(Tiles.LastColumn) < Level.TilesAcross &&
         static_cast<std::uint32_t>(Tiles.LastRow) < Level.TilesDown;
}

// The layout of Raster's fragment Tiles; EInternalError when Tiles does not
// lie on level 0.
TFragmentLayout LayoutOf(const TNewRaster& Raster, const TTileRect& Tiles) {
  if (Raster.Levels.empty() || !OnGrid(Tiles, *Raster.Levels.front()))
    throw EInternalError("TNewRaster: prostokąt kafli poza rastrem");
  // Both ends of the tile rectangle are inclusive, hence the + 1: columns 2 to 4 are three tiles.
  // The palette size is passed for any depth, and FragmentLayoutOf uses it at 8 bits alone.
  return FragmentLayoutOf(static_cast<std::uint32_t>(Tiles.LastColumn - Tiles.FirstColumn + 1),
                          static_cast<std::uint32_t>(Tiles.LastRow - Tiles.FirstRow + 1), Raster.TileSide(),
                          Raster.Header.BitsPerPixel, static_cast<std::uint32_t>(Raster.Palette.Entries.size()));
}

// Where row Y (from the top) of tile (Column, Row) of the fragment lies in
// the pixel data: the bitmap's rows run from south to north.
std::size_t RowPlace(const TFragmentLayout& Layout, const TTileRect& Tiles, std::uint32_t Side,
                     std::size_t TileRowBytes, std::int32_t Column, std::int32_t Row, std::uint32_t Y) {
  // Three distances add up: tiles to the left, rows below Y within its tile, and whole tile rows
  // to the south. With side 8, 8 bits and 2 x 2 tiles a row is 16 bytes; the top row of the
  // north-east tile starts at 8 + 7 x 16 + 1 x 8 x 16 = 248, the last 8 bytes of the 256-byte
  // image.
  return static_cast<std::size_t>(Column - Tiles.FirstColumn) * TileRowBytes +
         static_cast<std::size_t>(Side - 1 - Y) * Layout.RowBytes +
         static_cast<std::size_t>(Tiles.LastRow - Row) * Side * Layout.RowBytes;
}

}  // namespace

void SetRasterPaintEditor(TRasterPaintEditorI* Editor) { InstalledEditor() = Editor; }

// Returns the null editor while no editor is installed, so callers need no null test. Setting a
// null pointer goes back to it.
TRasterPaintEditorI& RasterPaintEditor() {
  static TNullRasterPaintEditor none;
  return InstalledEditor() != nullptr ? *InstalledEditor() : none;
}

TFragmentLayout FragmentLayoutOf(std::uint32_t Columns, std::uint32_t Rows, std::uint32_t Side,
                                 std::uint8_t BitsPerPixel, std::uint32_t Colours) {
  // A side that is a power of two and at least 8 makes width / 8 below exact, so a one-bit row
  // ends on a whole byte and tiles can be joined by copying bytes.
  if (Side < 8 || (Side & (Side - 1)) != 0 || (BitsPerPixel != 1 && BitsPerPixel != 8 && BitsPerPixel != 24) ||
      Columns == 0 || Rows == 0)
    throw EInternalError("FragmentLayoutOf: kafle, których nie ma w rastrze");
  const std::uint64_t width = std::uint64_t{Columns} * Side;
  const std::uint64_t height = std::uint64_t{Rows} * Side;
  const std::uint64_t rowBytes = BitsPerPixel == 1 ? width / 8 : width * (BitsPerPixel / 8u);
  // At 8 bits a pixel can name no more than 256 entries, so a longer palette is cut there. The
  // pixels then start at 54 + 8 = 62 for 1 bit, at 54 + 1024 = 1078 for 256 colours and at 54 for
  // 24 bits.
  const std::uint64_t palette = BitsPerPixel == 1 ? 2 : BitsPerPixel == 8 ? std::min<std::uint32_t>(Colours, 256) : 0;
  const std::uint64_t offset = kBitmapFileHeaderSize + kBitmapInfoHeaderSize + 4 * palette;
  const std::uint64_t image = rowBytes * height;
  // Width and height are tested first. Once both fit in 31 bits the image size stays below 3 x
  // 2^62, so the 64-bit product in the last test has not wrapped; a wrapped one can occur only
  // where the first two tests already refuse.
  if (width > std::numeric_limits<std::int32_t>::max() || height > std::numeric_limits<std::int32_t>::max() ||
      offset + image > std::numeric_limits<std::uint32_t>::max())
    throw EInternalError("FragmentLayoutOf: obraz fragmentu większy niż 4 GB");
  TFragmentLayout l;
  l.Width = static_cast<std::uint32_t>(width);
  l.Height = static_cast<std::uint32_t>(height);
  l.BitsPerPixel = BitsPerPixel;
  l.PaletteCount = static_cast<std::uint32_t>(palette);
  l.RowBytes = static_cast<std::size_t>(rowBytes);
  l.PixelOffset = static_cast<std::uint32_t>(offset);
  l.ImageSize = static_cast<std::size_t>(image);
  l.FileSize = static_cast<std::size_t>(offset + image);
  return l;
}

void WriteFragmentHeaders(std::span<std::uint8_t> Image, const TFragmentLayout& Layout) {
  if (Image.size() < kBitmapFileHeaderSize + kBitmapInfoHeaderSize)
    throw EInternalError("WriteFragmentHeaders: za mało miejsca na nagłówki");
  std::uint8_t* p = Image.data();
  // Clearing both headers first gives the fields not written below, the reserved words and the
  // resolution, a defined value of zero.
  std::fill_n(p, kBitmapFileHeaderSize + kBitmapInfoHeaderSize, std::uint8_t{0});
  p[0] = 'B';
  p[1] = 'M';
  PutU32(p + 2, static_cast<std::uint32_t>(Layout.FileSize));
  PutU32(p + 10, Layout.PixelOffset);
  std::uint8_t* info = p + kBitmapFileHeaderSize;
  PutU32(info + 0, kBitmapInfoHeaderSize);
  // FragmentLayoutOf keeps both sizes within a signed 32-bit number, so the casts cannot turn them
  // negative. A negative height would mean rows from top to bottom, against RowPlace.
  PutI32(info + 4, static_cast<std::int32_t>(Layout.Width));
  PutI32(info + 8, static_cast<std::int32_t>(Layout.Height));
  PutU16(info + 12, 1);
  PutU16(info + 14, Layout.BitsPerPixel);
  PutU32(info + 16, 0);
  PutU32(info + 20, static_cast<std::uint32_t>(Layout.ImageSize));
  // A count of 0 stands for the full table of the depth in a bitmap header, so the two entries of
  // a one-bit image need not be counted here.
  const std::uint32_t used = Layout.BitsPerPixel == 8 ? Layout.PaletteCount : 0;
  PutU32(info + 32, used);
  PutU32(info + 36, used);
}

TFragmentPixels ReadFragmentHeaders(std::span<const std::uint8_t> Image, const TFragmentLayout& Expected) {
  const std::uint64_t size = Image.size();
  // The size test must come first: it covers the two signature bytes and the fixed-offset reads
  // that follow.
  if (size < kBitmapFileHeaderSize + kBitmapInfoHeaderSize || Image[0] != 'B' || Image[1] != 'M')
    throw ETvError(kBadImage);
  const std::uint8_t* p = Image.data();
  const std::uint8_t* info = p + kBitmapFileHeaderSize;
  // This size and the colour count come from the image, so both are widened to 64 bits; the sums
  // with them further down then cannot wrap round to a small, acceptable number.
  const std::uint64_t infoSize = GetU32(info);
  const std::int32_t width = GetI32(info + 4);
  const std::int32_t height = GetI32(info + 8);
  const std::uint16_t bits = GetU16(info + 14);
  const std::uint32_t compression = GetU32(info + 16);
  const std::uint64_t used = GetU32(info + 32);
  // Sign is tested before the casts to unsigned. A negative height, which marks rows stored from
  // the top, is refused because RowPlace counts rows from the bottom.
  if (infoSize < kBitmapInfoHeaderSize || kBitmapFileHeaderSize + infoSize > size || width <= 0 || height <= 0 ||
      static_cast<std::uint32_t>(width) != Expected.Width || static_cast<std::uint32_t>(height) != Expected.Height ||
      bits != Expected.BitsPerPixel || compression != 0)
    throw ETvError(kBadImage);
  std::uint64_t offset = GetU32(p + 10);
  // A true-colour image may carry a colour table its pixel offset does not
  // count.
  if (bits == 24) offset += 4 * used;
  // The rows are compared with size - offset, which cannot go below zero because offset > size has
  // already been ruled out.
  if (offset > size || std::uint64_t{Expected.RowBytes} * Expected.Height > size - offset) throw ETvError(kBadImage);
  TFragmentPixels pixels;
  pixels.PixelOffset = static_cast<std::size_t>(offset);
  if (bits == 1) {
    // The palette follows the information header; an image without room
    // for its first entry keeps its bits as they are.
    const std::uint64_t entry = kBitmapFileHeaderSize + infoSize;
    // The three colour bytes must end before the pixels as well as inside the image. With a
    // 40-byte information header the entry is at 54: an offset of 62 leaves room for it, an offset
    // of 54 does not, and the answer stays false.
    if (entry + 3 <= size && entry + 3 <= offset)
      pixels.FirstEntryBlack = p[entry] == 0 && p[entry + 1] == 0 && p[entry + 2] == 0;
  }
  return pixels;
}

std::uint64_t FragmentMegabytes(std::size_t TileBytes, std::uint64_t Columns, std::uint64_t Rows) {
  // The division rounds down: 25 tiles of 196608 bytes are 4.69 megabytes and count as 4, below
  // the limit for asking, while 30 of them are 5.63 and count as 5.
  return std::uint64_t{TileBytes} * Columns * Rows / 1048576;
}

void TNewRaster::FragmentToBitmap(std::vector<std::uint8_t>& Stream, const TTileRect& Tiles) {
  const TFragmentLayout layout = LayoutOf(*this, Tiles);
  // The zero fill is relied on below: it supplies the black second entry of the one-bit palette
  // and the fourth byte of each 8-bit entry.
  Stream.assign(layout.FileSize, 0);
  WriteFragmentHeaders(Stream, layout);
  std::uint8_t* palette = Stream.data() + kBitmapFileHeaderSize + kBitmapInfoHeaderSize;
  if (layout.BitsPerPixel == 1) {
    // Entry 0 white, entry 1 black: a set bit is a black pixel.
    std::fill_n(palette, 3, std::uint8_t{0xFF});
  } else if (layout.BitsPerPixel == 8) {
    // The display colour has blue in bits 16 to 23 and red in the lowest byte, whereas the file
    // wants blue first: 0x123456 is written as 0x12, 0x34, 0x56.
    for (std::uint32_t i = 0; i < layout.PaletteCount; ++i) {
      const std::uint32_t c = Palette.Entries[i].DisplayColor;
      palette[4 * i + 0] = static_cast<std::uint8_t>(c >> 16);
      palette[4 * i + 1] = static_cast<std::uint8_t>(c >> 8);
      palette[4 * i + 2] = static_cast<std::uint8_t>(c);
    }
  }
  const std::uint32_t side = TileSide();
  const std::size_t tileBytes = TileByteSize();
  // Shifting by TileShift divides by the tile side: a one-bit tile of side 256 has 8192 bytes, and
  // 8192 >> 8 gives rows of 32.
  const std::size_t tileRowBytes = tileBytes >> TileShift;
  const std::size_t prefix = TilePrefixLength();
  const TRasColorPlanHeaderC& level = *Levels.front();
  std::uint8_t* pixels = Stream.data() + layout.PixelOffset;
  for (std::int32_t ty = Tiles.FirstRow; ty <= Tiles.LastRow; ++ty)
    for (std::int32_t tx = Tiles.FirstColumn; tx <= Tiles.LastColumn; ++tx) {
      const TTileRef tile = Reader().GetTile(*this, 0, ty * static_cast<std::int32_t>(level.TilesAcross) + tx, false);
      // A tile is its prefix followed by its pixels. Both lengths are checked before the row
      // copies, which do no checking of their own.
      if (!tile || tile->size() < prefix + tileBytes) throw EInternalError("TNewRaster.FragmentToBitmap: krótki kafel");
      for (std::uint32_t y = 0; y < side; ++y)
        std::copy_n(tile->data() + prefix + y * tileRowBytes, tileRowBytes,
                    pixels + RowPlace(layout, Tiles, side, tileRowBytes, tx, ty, y));
    }
}

void TNewRaster::BitmapToTiles(std::span<const std::uint8_t> Stream, const TTileRect& Tiles) {
  // Redrawing has to stop and the reader has to let go of this raster before level 0 is replaced
  // at the end.
  BeginChange();
  if (Levels.empty()) throw EInternalError("TNewRaster.BitmapToTiles: raster bez poziomów");
  // Tiles outside the fragment are taken over as compressed bytes, and TileBytes gives those out
  // only for a loaded level.
  Reader().LoadLevel(*this, 0);
  // The expected layout is worked out again from the raster, so an image whose size or depth was
  // changed in the editor is refused before any tile is built.
  const TFragmentLayout layout = LayoutOf(*this, Tiles);
  const TFragmentPixels found = ReadFragmentHeaders(Stream, layout);
  const tvn::TTileCoder* coder = Reader().Coders().ForCompression(Header.Compression);
  if (coder == nullptr) throw ETvError("Błąd podczas kompresji");

  const TRasColorPlanHeaderC& old = *Levels.front();
  const std::uint32_t side = TileSide();
  const std::size_t tileBytes = TileByteSize();
  const std::size_t tileRowBytes = tileBytes >> TileShift;
  const std::size_t prefix = TilePrefixLength();
  // An editor may return a one-bit image with black as its first entry, which reverses the meaning
  // of the bits. XOR with 0xFF turns 0xF0 into 0x0F; XOR with 0 leaves other images as they are.
  const std::uint8_t invert = layout.BitsPerPixel == 1 && found.FirstEntryBlack ? 0xFF : 0x00;
  const std::uint8_t* pixels = Stream.data() + found.PixelOffset;
  std::vector<std::uint8_t> raw(prefix + tileBytes);
  // The kind moves its pixel counts tile by tile; they go back as they were
  // when the new level cannot be made.
  const tvn::TPaletteBlock palette = Palette;
  try {
    tvn::TLevelBuilder level(old.Width, old.Height, side, Header.BitsPerPixel, *coder);
    // Tiles are appended in row-major order, one on each pass through either branch. A skipped or
    // doubled append would shift the tiles after it.
    for (std::uint32_t ty = 0; ty < old.TilesDown; ++ty)
      for (std::uint32_t tx = 0; tx < old.TilesAcross; ++tx) {
        const std::size_t index = std::size_t{ty} * old.TilesAcross + tx;
        const std::span<const std::uint8_t> bytes = old.TileBytes(index);
        const bool inside = static_cast<std::int32_t>(tx) >= Tiles.FirstColumn &&
                            static_cast<std::int32_t>(tx) <= Tiles.LastColumn &&
                            static_cast<std::int32_t>(ty) >= Tiles.FirstRow &&
                            static_cast<std::int32_t>(ty) <= Tiles.LastRow;
        // An untouched tile keeps its compressed bytes, so it is neither decoded nor encoded
        // again, and the colour counts are not asked to change for it.
        if (!inside) {
          level.AppendCompressed(bytes.data(), bytes.size());
          continue;
        }
        // The kind's prefix stays that of the old tile.
        if (prefix > 0) DecompressTile(raw, raw.size(), bytes, side);
        // These rows overwrite the whole pixel part of raw, which is why one buffer can serve all
        // the tiles of the fragment.
        for (std::uint32_t y = 0; y < side; ++y) {
          const std::uint8_t* row = pixels + RowPlace(layout, Tiles, side, tileRowBytes, static_cast<std::int32_t>(tx),
                                                      static_cast<std::int32_t>(ty), y);
          std::uint8_t* out = raw.data() + prefix + y * tileRowBytes;
          for (std::size_t b = 0; b < tileRowBytes; ++b) out[b] = static_cast<std::uint8_t>(row[b] ^ invert);
        }
        // The kind receives the new pixels without the prefix and the old tile still compressed,
        // so it can compare the two.
        UpdateColorCounts(std::span<const std::uint8_t>(raw).subspan(prefix), bytes, static_cast<std::int32_t>(tx),
                          static_cast<std::int32_t>(ty));
        level.AppendTile(tvn::TTileShape{side, raw.size()}, raw.data());
      }
    tvn::TTvnLevel built = level.Finish();
    tvn::TLevelRecord record;
    record.Width = built.Width;
    record.Height = built.Height;
    record.TableOffset = old.TableOffset;
    record.DataOffset = old.DataOffset;
    auto fresh = std::make_unique<TRasColorPlanHeaderC>(record, std::move(built.Table), side);
    // The data goes in before Loaded is set, because TileBytes takes that flag as leave to read
    // Data.
    fresh->Data = std::move(built.Data);
    fresh->Loaded = true;
    // The exchange is the last step in the try block: an exception while building leaves the old
    // level in place. Do not use old after this call, since it refers to the level being replaced.
    ReplaceLevel0(std::move(fresh));
  } catch (...) {
    Palette = palette;
    throw;
  }
}

// Leads one edit from the choice of tiles to the rebuilt levels. A false answer means the area was
// outside, the user declined or the editor reported no change to take; BitmapToTiles has not been
// reached then.
bool TNewRaster::EditFragment(const TMapRect& Area) {
  TTileRect tiles;
  if (!TilesUnder(Area, tiles)) {
    platform::MessageBox("Wskazany obszar do rysowania znajduje się poza rastrem", "",
                         platform::MB_OK | platform::MB_ICONERROR);
    return false;
  }
  const std::uint64_t megabytes =
      FragmentMegabytes(TileByteSize(), static_cast<std::uint64_t>(tiles.LastColumn - tiles.FirstColumn + 1),
                        static_cast<std::uint64_t>(tiles.LastRow - tiles.FirstRow + 1));
  if (megabytes >= kFragmentAskMegabytes &&
      platform::MessageBox("Edycja zaznaczonego fragmentu rastra wymaga ponad " + std::to_string(megabytes) +
                               " MB pamięci.\r\nKontynuować ?",
                           "", platform::MB_YESNO | platform::MB_ICONQUESTION) != platform::IDYES)
    return false;
  std::vector<std::uint8_t> stream;
  FragmentToBitmap(stream, tiles);
  // The editor works on the same buffer that is read back below, so stream is both its input and
  // its result.
  if (!RasterPaintEditor().Edit(stream, *this, tiles)) return false;
  {
    platform::THourGlassScope hourglass;
    BitmapToTiles(stream, tiles);
  }
  // BitmapToTiles renews level 0 alone, so this has to follow it, over the same inclusive tile
  // range.
  RegeneralizeRegion(tiles.FirstColumn, tiles.FirstRow, tiles.LastColumn, tiles.LastRow);
  return true;
}
