/*
 * Draws the visible part of a tiled raster and supplies the default answers that raster kinds
 * override. Draw picks the level nearest to the wanted resolution, stores it in DrawLevel and
 * hands the window, whole or in print parts, to DrawTiles. That turns world coordinates into a
 * device and a source rectangle, and ComposeVisibleImage fills one image from the reader's tiles
 * for the kind's DrawTile; very small rasters get a mark instead. Code that changes levels calls
 * BeginChange first, so that drawing has stopped and the reader has forgotten the raster.
 */
#include "rasters/tiled/newraster.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <utility>

#include "drawing/realcanvas.h"
#include "drawing/windowdim.h"
#include "foundation/errors.h"
#include "foundation/geometry/rounding.h"
#include "platform/files/codepage.h"
#include "platform/paint/gdi.h"
#include "rasters/tiled/rasterreader.h"
#include "shell/document/nmdichild.h"
#include "view/core/tvview.h"

namespace {

// Holds the installed stop routine. While it is empty, BeginChange turns to the view of the active
// document window.
TRasterRedrawStop& RedrawStop() {
  static TRasterRedrawStop stop;
  return stop;
}

// The header's extent, normalised: Left, Top = Xmin, Ymin; Right, Bottom =
// Xmax, Ymax.
TRealRect ExtentOf(const tvn::TTvnHeader& Header) {
  TRealRect r{Header.RealX1, Header.RealY1, Header.RealX2, Header.RealY2};
  NormalizeRealRect(r);
  return r;
}

// Whether the extent E (Left, Top = Xmin, Ymin; Right, Bottom = Xmax, Ymax)
// meets the window W.
bool Meets(const TRealRect& E, const TWorldWindow& W) {
  // The comparisons are strict, so an extent that merely touches the window's edge still counts as
  // meeting it.
  return !(E.Top > W.Y2 || E.Bottom < W.Y1 || E.Left > W.X2 || E.Right < W.X1);
}

std::int64_t RoundPixel(double V) {
  // Far outside any device or level: clamped before rounding, so a
  // hostile extent cannot overflow the conversion.
  constexpr double kLimit = 1e15;
  return Round(std::clamp(V, -kLimit, kLimit));
}

// Consecutive device columns (or rows) that show pixels of one tile column
// (or row): the tile and the first and last device index.
// Contiguous: the span shows consecutive source pixels, one each.
struct TTileSpan {
  std::int64_t Tile;
  std::int64_t First;
  std::int64_t Last;
  bool Contiguous;
};

// Groups the map in one pass, so it needs values that never fall; otherwise a tile could appear in
// several spans. With shift 8 the map 254, 255, 256, 258 gives tile 0 for indices 0 to 1,
// contiguous, and tile 1 for indices 2 to 3, not contiguous because 257 is skipped.
std::vector<TTileSpan> TileSpans(const std::vector<std::int32_t>& Map, std::uint32_t Shift) {
  std::vector<TTileSpan> spans;
  for (std::size_t i = 0; i < Map.size(); ++i) {
    const std::int64_t tile = Map[i] >> Shift;
    const auto index = static_cast<std::int64_t>(i);
    if (spans.empty() || spans.back().Tile != tile) {
      spans.push_back({tile, index, index, true});
    } else {
      spans.back().Contiguous = spans.back().Contiguous && Map[i] == Map[i - 1] + 1;
      spans.back().Last = index;
    }
  }
  return spans;
}

}  // namespace

void SetRasterRedrawStop(TRasterRedrawStop Stop) { RedrawStop() = std::move(Stop); }

TRasColorPlanHeaderC::TRasColorPlanHeaderC(const tvn::TLevelRecord& Record, std::vector<std::uint32_t> Table,
                                           std::uint32_t TileSide)
    : Width(Record.Width),
      Height(Record.Height),
      TableOffset(Record.TableOffset),
      DataOffset(Record.DataOffset),
      Table(std::move(Table)) {
  // The member has to be named through this: the parameter of the same name has been moved from by
  // now.
  TableCount = static_cast<std::uint32_t>(this->Table.size());
  // The table holds the start of each tile and, as its last entry, the end of the data, so that
  // entry is the total length.
  DataLength = this->Table.empty() ? 0 : this->Table.back();
  if (TileSide != 0) {
    // Rounds up to whole tiles: with side 256 a width of 256 gives 1 tile and 257 gives 2. Zero is
    // handled apart because the unsigned Width - 1 would wrap.
    TilesAcross = Width == 0 ? 0 : (Width - 1) / TileSide + 1;
    TilesDown = Height == 0 ? 0 : (Height - 1) / TileSide + 1;
  }
}

std::span<const std::uint8_t> TRasColorPlanHeaderC::TileBytes(std::size_t Index) const {
  // A tile ends where the next one starts, so the entry after Index must exist too. An unloaded
  // level, an index past the end and offsets that do not fit the data all give an empty span. The
  // span points into Data and is valid only as long as that is unchanged.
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
  // For a power of two the count of trailing zeros is its logarithm: side 256 gives shift 8 and
  // mask 255, so tile and offset come from a shift and an AND. Zero is kept apart because its
  // count would be 32, too far to shift a 32-bit value.
  TileShift = side == 0 ? 0 : static_cast<std::uint32_t>(std::countr_zero(side));
  TileMask = side == 0 ? 0 : side - 1;
  DisabledCommands = kDisabledTiledRaster;
  Name = GetName();
}

TNewRaster::~TNewRaster() {
  // The reader is told first, while the levels and the file of this raster still exist.
  reader_->ForgetRaster(*this);
  File.Close();
  Levels.clear();
  Palette.Entries.clear();
}

TRealRect TNewRaster::GetObszar() { return ExtentOf(Header); }

void TNewRaster::BeginChange() {
  if (RedrawStop()) {
    RedrawStop()(*this);
  } else if (TNMDIChild* child = ActiveNMDIChild(); child != nullptr && child->DocumentView() != nullptr) {
    child->DocumentView()->WaitForRedraw(true);
  }
  // Forgetting comes after the redraw has been stopped; a redraw still running could ask the
  // reader for tiles of this raster again.
  reader_->ForgetRaster(*this);
}

// Goes from the coarsest level, the last, toward level 0 and stops once the resolution no longer
// gets closer. Over 1000 units, widths of 8000, 4000 and 2000 give 8, 4 and 2 pixels a unit; for a
// wanted 3.5 the differences are 1.5, 0.5 and 4.5, so level 1 is chosen. The levels must therefore
// be ordered from fine to coarse.
std::int32_t TNewRaster::ChooseLevel(double PixelsPerUnit) const {
  const TRealRect e = ExtentOf(Header);
  // Y runs across the screen and X up it, and ExtentOf keeps Y in Top and Bottom, so this
  // difference is the raster's width in world units.
  const double across = e.Bottom - e.Top;
  if (Levels.empty() || !(across > 0.0)) return 0;
  double best = 1.7e308;
  std::int32_t chosen = static_cast<std::int32_t>(Levels.size()) - 1;
  for (std::int32_t l = chosen; l >= 0; --l) {
    const double resolution = Levels[static_cast<std::size_t>(l)]->Width / across;
    const double difference = std::fabs(resolution - PixelsPerUnit);
    // An equal difference stops the search as well, so a tie stays with the coarser level. The
    // negated form also stops on a value that is not a number.
    if (!(difference < best)) break;
    best = difference;
    chosen = l;
  }
  return chosen;
}

void TNewRaster::Draw(TRealCanvas& Canvas) {
  // Cleared ahead of the early returns, so a raster that is not drawn this time does not keep the
  // answer of an earlier drawing.
  FullResolution.store(false, std::memory_order_relaxed);
  const TWindowDim* dims = Canvas.Dims();
  if (!IsVisible() || dims == nullptr || Levels.empty() || !(dims->ScaleX > 0.0) || !(dims->ScaleY > 0.0)) return;
  const TWorldWindow window{dims->X1, dims->Y1, dims->X2, dims->Y2};
  const TRealRect e = ExtentOf(Header);
  if (!Meets(e, window) || e.Top == e.Bottom || e.Left == e.Right) return;
  // The level is chosen once for the whole drawing; print parts read it back from here and so
  // share one resolution.
  DrawLevel.store(ChooseLevel(dims->ScaleY), std::memory_order_relaxed);

  if (!Canvas.IsPrinting() || dims->Rotated()) {
    DrawTiles(Canvas, window);
    return;
  }
  // On paper: parts of 600 x 600 device pixels, along X from the bottom in
  // the outer loop and along Y from the left in the inner one, each widened
  // by one device pixel toward the next part so that neighbours overlap.
  // The parts are counted from the device size, not stepped through the
  // world, so that far from the origin a part still moves on.
  const double partX = kPrintChunkPixels / dims->ScaleX;
  const double partY = kPrintChunkPixels / dims->ScaleY;
  const double pixelX = 1.0 / dims->ScaleX;
  const double pixelY = 1.0 / dims->ScaleY;
  const auto parts = [](double Extent, double Part) {
    // Capped at a million parts before the conversion to an integer; a zero, negative or undefined
    // quotient gives no parts.
    const double n = std::ceil(Extent / Part);
    return n > 0.0 ? static_cast<std::int64_t>(std::min(n, 1e6)) : std::int64_t{0};
  };
  const std::int64_t down = parts(window.X2 - window.X1, partX);
  const std::int64_t across = parts(window.Y2 - window.Y1, partY);
  for (std::int64_t i = 0; i < down; ++i) {
    const double x = window.X1 + static_cast<double>(i) * partX;
    double xEnd = std::min(x + partX, window.X2);
    // In device pixels, an extent of 1500 gives three parts: 0 to 601, 600 to 1201 and 1200 to
    // 1500. The last one is not widened, as that would pass the window's edge.
    if (xEnd + pixelX < window.X2) xEnd += pixelX;
    for (std::int64_t k = 0; k < across; ++k) {
      const double y = window.Y1 + static_cast<double>(k) * partY;
      double yEnd = std::min(y + partY, window.Y2);
      if (yEnd + pixelY < window.Y2) yEnd += pixelY;
      DrawTiles(Canvas, TWorldWindow{x, y, xEnd, yEnd});
    }
  }
}

void TNewRaster::DrawTiles(TRealCanvas& Canvas, const TWorldWindow& Window) {
  const TWindowDim* dims = Canvas.Dims();
  if (dims == nullptr || !(dims->ScaleX > 0.0) || !(dims->ScaleY > 0.0)) return;
  const TRealRect e = ExtentOf(Header);
  // Tested again here because a print part can miss a raster that the whole window meets.
  if (!Meets(e, Window) || e.Top == e.Bottom || e.Left == e.Right) return;
  const std::int32_t levelIndex = DrawLevel.load(std::memory_order_relaxed);
  if (levelIndex < 0 || static_cast<std::size_t>(levelIndex) >= Levels.size()) return;
  const TRasColorPlanHeaderC& level = *Levels[static_cast<std::size_t>(levelIndex)];
  if (level.Width == 0 || level.Height == 0) return;

  const double xMin = e.Left, yMin = e.Top, xMax = e.Right, yMax = e.Bottom;
  const double kx = dims->ScaleX, ky = dims->ScaleY;
  const std::int64_t h = dims->Height;
  const double west = std::max(yMin, Window.Y1), east = std::min(yMax, Window.Y2);
  const double south = std::max(xMin, Window.X1), north = std::min(xMax, Window.X2);
  // Columns grow with Y, while rows are counted down from the window height because X grows
  // upward. The right and bottom edges are inclusive, hence the - 1: 100 units at scale 2 starting
  // at the window's edge cover columns 0 to 199.
  const std::int64_t dl = RoundPixel((west - Window.Y1) * ky);
  const std::int64_t dt = h - RoundPixel((north - Window.X1) * kx);
  const std::int64_t dr = RoundPixel((east - Window.Y1) * ky) - 1;
  const std::int64_t db = h - RoundPixel((south - Window.X1) * kx) - 1;
  // Each level is stretched over the full extent, so the same world coordinates lead to pixels of
  // whichever level was chosen.
  const double py = level.Width / (yMax - yMin);
  const double px = level.Height / (xMax - xMin);
  const std::int64_t width = level.Width, height = level.Height;
  std::int64_t sl = RoundPixel((west - yMin) * py);
  std::int64_t st = height - RoundPixel((north - xMin) * px);
  std::int64_t sr = RoundPixel((east - yMin) * py) - 1;
  std::int64_t sb = height - RoundPixel((south - xMin) * px) - 1;
  // The device rectangle is bounded by the window, the source by the level.
  constexpr std::int64_t kDeviceLimit = std::numeric_limits<std::int32_t>::max() / 4;
  // A quarter of the 32-bit range leaves room for the casts below and for the widths and heights
  // worked out from these corners.
  if (dl < -kDeviceLimit || dt < -kDeviceLimit || dr > kDeviceLimit || db > kDeviceLimit) return;

  // Past this test the device rectangle is at least two pixels wide and high. ComposeVisibleImage
  // depends on that, since it divides by width - 1 and height - 1.
  if (!(dl < dr && dt < db)) {
    // The pixel that holds the middle of the visible part: the rounded
    // edges of a raster smaller than a pixel may lie beside the window.
    const std::int64_t x = static_cast<std::int64_t>(std::floor(((west + east) / 2 - Window.Y1) * ky));
    const std::int64_t y = h - 1 - static_cast<std::int64_t>(std::floor(((south + north) / 2 - Window.X1) * kx));
    DrawMark(Canvas, Window, TRect{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), 0, 0}, false);
    return;
  }
  // A window narrower than one source pixel still shows that pixel: the
  // source rectangle keeps at least one column and row, inside the level.
  sl = std::clamp<std::int64_t>(sl, 0, width - 1);
  st = std::clamp<std::int64_t>(st, 0, height - 1);
  // The far edges are clamped after the near ones and use them as their lower bound, so the source
  // rectangle cannot come out reversed.
  sr = std::clamp<std::int64_t>(sr, sl, width - 1);
  sb = std::clamp<std::int64_t>(sb, st, height - 1);

  // Source pixels per device pixel across the width. At most 1 on level 0 means that no source
  // column is skipped on the screen.
  const double ratio = static_cast<double>(sr - sl) / static_cast<double>(dr - dl);
  if (!Canvas.IsPrinting() && ratio <= 1.0 && levelIndex == 0) FullResolution.store(true, std::memory_order_relaxed);
  const TRect device{static_cast<std::int32_t>(dl), static_cast<std::int32_t>(dt), static_cast<std::int32_t>(dr),
                     static_cast<std::int32_t>(db)};
  // The right edge is inclusive, so this catches rasters up to six device pixels wide.
  if (dr - dl <= 5) {
    DrawMark(Canvas, Window, device, true);
    return;
  }
  const TRect source{static_cast<std::int32_t>(sl), static_cast<std::int32_t>(st), static_cast<std::int32_t>(sr),
                     static_cast<std::int32_t>(sb)};
  // The end call is made on both paths, so whatever a kind sets up in BeginDrawTiles is matched
  // even when composing the image throws.
  BeginDrawTiles();
  try {
    ComposeVisibleImage(Canvas, Window, device, source);
  } catch (...) {
    EndDrawTiles();
    throw;
  }
  EndDrawTiles();
}

void TNewRaster::DrawMark(TRealCanvas& Canvas, const TWorldWindow& Window, const TRect& Device, bool Frame) {
  platform::TCanvas* dc = Canvas.Canvas;
  const TWindowDim* dims = Canvas.Dims();
  if (dc == nullptr || dims == nullptr) return;
  // Device corners of the window's own grid, placed through the world as
  // the blocks are (a print part's grid starts at its own corner).
  const auto corner = [&](double Column, double Row) {
    // Reverses the mapping of DrawTiles: a column leads to Y, and a row, counted from the top, is
    // turned round with the height to give X.
    return dims->WorldToDevicePt(
        TRealPoint{Window.X1 + (dims->Height - Row) / dims->ScaleX, Window.Y1 + Column / dims->ScaleY});
  };
  Canvas.FlushLines();
  platform::TCanvasLock lock(*dc);
  // The mask drops the top byte and leaves the three colour components.
  const platform::TColor colour = GetColor() & 0xFFFFFFu;
  if (!Frame) {
    const TPoint p = corner(Device.Left, Device.Top);
    dc->SetPixel(p.X, p.Y, colour);
    return;
  }
  // The canvas is shared with other drawing, so its pen and brush are kept and put back at the
  // end.
  const platform::TPen savedPen = dc->Pen();
  const platform::TBrush savedBrush = dc->Brush();
  dc->SetPen(platform::TPen{colour, platform::psSolid, 1, platform::pmCopy});
  platform::TBrush clear;
  clear.Style = platform::bsClear;
  dc->SetBrush(clear);
  const TPoint a = corner(Device.Left, Device.Top);
  // Right and Bottom name the last pixels covered; adding 1 reaches their outer edge.
  const TPoint b = corner(Device.Right + 1.0, Device.Top);
  const TPoint c = corner(Device.Right + 1.0, Device.Bottom + 1.0);
  const TPoint d = corner(Device.Left, Device.Bottom + 1.0);
  if (!dims->Rotated() && !dims->IsMirrored()) {
    dc->Rectangle(platform::TGdiRect{a.X, a.Y, c.X, c.Y});
  } else {
    // A turned or mirrored frame: the outline through its four corners.
    const platform::TGdiPoint outline[5] = {{a.X, a.Y}, {b.X, b.Y}, {c.X, c.Y}, {d.X, d.Y}, {a.X, a.Y}};
    // A polyline does not close itself, so the first corner is repeated as the fifth point.
    dc->Polyline(outline, 5);
  }
  dc->SetPen(savedPen);
  dc->SetBrush(savedBrush);
}

void TNewRaster::ComposeVisibleImage(TRealCanvas& Canvas, const TWorldWindow& Window, const TRect& Device,
                                     const TRect& Source) {
  const std::int32_t levelIndex = DrawLevel.load(std::memory_order_relaxed);
  const TRasColorPlanHeaderC& level = *Levels[static_cast<std::size_t>(levelIndex)];
  const std::int64_t w = std::int64_t{Device.Right} - Device.Left + 1;
  const std::int64_t h = std::int64_t{Device.Bottom} - Device.Top + 1;
  const std::uint32_t bits = Header.BitsPerPixel;
  // Rows are padded to a multiple of four bytes. For 33 pixels that gives 8 bytes at 1 bit, 36 at
  // 8 bits and 100 at 24 bits.
  const std::int64_t rowBytes = bits == 1 ? (w + 31) / 32 * 4 : bits == 8 ? (w + 3) / 4 * 4 : (3 * w + 3) / 4 * 4;
  const std::size_t plain = TileByteSize();
  const std::uint32_t side = Header.TileSide;
  // TileByteSize answers 0 for a depth it does not know, and nothing is drawn then.
  if (plain == 0 || side == 0) return;

  // The source column of every device column and the source row of every
  // device row, nearest pixel.
  std::vector<std::int32_t> columns;
  std::vector<std::int32_t> rows;
  const std::size_t imageBytes = static_cast<std::size_t>(h * rowBytes + 3);
  std::unique_ptr<std::uint8_t[]> image;
  try {
    columns.resize(static_cast<std::size_t>(w));
    rows.resize(static_cast<std::size_t>(h));
    image.reset(new std::uint8_t[imageBytes]);
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory("Brak pamięci");
  } catch (const std::length_error&) {
    throw EOutOfMemory("Brak pamięci");
  }
  // Every pixel of 8 and 24 bits is written below: only the row ends and
  // the tail start zeroed; one-bit pixels are set bit by bit into zeros.
  const std::int64_t used = bits == 1 ? 0 : w * static_cast<std::int64_t>(bits / 8);
  if (bits == 1) {
    std::memset(image.get(), 0, imageBytes);
  } else {
    for (std::int64_t j = 0; j < h; ++j)
      std::memset(image.get() + j * rowBytes + used, 0, static_cast<std::size_t>(rowBytes - used));
    std::memset(image.get() + h * rowBytes, 0, 3);
  }
  // Dividing by w - 1 places the first device column on Source.Left and the last on Source.Right.
  // Seven columns over source pixels 0 to 2 step by a third and show 0, 0, 1, 1, 1, 2, 2.
  const double across = static_cast<double>(Source.Right - Source.Left) / static_cast<double>(w - 1);
  const double down = static_cast<double>(Source.Bottom - Source.Top) / static_cast<double>(h - 1);
  for (std::int64_t i = 0; i < w; ++i)
    columns[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(Round(i * across + Source.Left), Source.Left, Source.Right));
  for (std::int64_t j = 0; j < h; ++j)
    rows[static_cast<std::size_t>(j)] = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(Round(j * down + Source.Top), Source.Top, Source.Bottom));
  const std::vector<TTileSpan> columnSpans = TileSpans(columns, TileShift);
  const std::vector<TTileSpan> rowSpans = TileSpans(rows, TileShift);
  const std::int64_t tilesAcross = level.TilesAcross;
  // The maps rise from left to right and from top to bottom, so checking the last span in each
  // direction covers the earlier ones.
  if (columnSpans.back().Tile >= tilesAcross || rowSpans.back().Tile >= std::int64_t{level.TilesDown}) return;

  const std::int64_t firstColumn = columnSpans.front().Tile;
  const std::int64_t tileColumns = columnSpans.back().Tile - firstColumn + 1;
  const std::size_t bytesPerPixel = bits == 24 ? 3 : 1;
  // The byte of every device column's source pixel within its tile row.
  std::vector<std::uint32_t> offsets(columns.size());
  for (std::size_t i = 0; i < columns.size(); ++i)
    offsets[i] = static_cast<std::uint32_t>((static_cast<std::uint32_t>(columns[i]) & TileMask) * bytesPerPixel);
  for (const TTileSpan& band : rowSpans) {
    // One read for the tile row's compressed bytes.
    reader_->ReadRun(*this, levelIndex, static_cast<std::int32_t>(band.Tile * tilesAcross + firstColumn),
                     static_cast<std::int32_t>(tileColumns));
    for (const TTileSpan& span : columnSpans) {
      // Tested once a tile, so a long image can be given up between tiles. If this throws,
      // DrawTiles still makes its closing call.
      Canvas.TestAbort();
      const TTileRef tile =
          reader_->GetTile(*this, levelIndex, static_cast<std::int32_t>(band.Tile * tilesAcross + span.Tile), true);
      // The display form may keep the kind's prefix before the pixels.
      const std::size_t prefix = tile->size() >= TilePrefixLength() + plain ? TilePrefixLength() : 0;
      // The loops below index the tile without further checks, so a short one has to be stopped
      // here.
      if (tile->size() < prefix + plain) throw EInternalError("TNewRaster.DrawTiles: a tile shorter than its pixels");
      const std::uint8_t* pixels = tile->data() + prefix;
      for (std::int64_t j = band.First; j <= band.Last; ++j) {
        // The mask turns a row of the level into a row of its tile: row 700 with side 256 is row
        // 188 of tile row 2.
        const std::size_t sourceRow = static_cast<std::size_t>(rows[static_cast<std::size_t>(j)]) & TileMask;
        std::uint8_t* out = image.get() + j * rowBytes;
        // The copy takes just this span's bytes, which the previous pass of this loop has written,
        // hence j > band.First. One-bit images are left out because two spans may meet inside one
        // byte.
        if (bits != 1 && j > band.First && rows[static_cast<std::size_t>(j)] == rows[static_cast<std::size_t>(j - 1)]) {
          // Magnified: the row above shows the same source row.
          const std::int64_t first = span.First * static_cast<std::int64_t>(bytesPerPixel);
          std::memcpy(out + first, out - rowBytes + first,
                      static_cast<std::size_t>(span.Last - span.First + 1) * bytesPerPixel);
          continue;
        }
        if (bits == 1) {
          const std::uint8_t* in = pixels + sourceRow * (side / 8);
          for (std::int64_t i = span.First; i <= span.Last; ++i) {
            const std::size_t c = static_cast<std::size_t>(columns[static_cast<std::size_t>(i)]) & TileMask;
            // The leftmost pixel is the highest bit: column 10 is tested in byte 1 with mask 0x20.
            // Bits are added by OR, so a byte shared by two spans keeps both parts.
            if ((in[c >> 3] & (0x80u >> (c & 7))) != 0) out[i >> 3] |= static_cast<std::uint8_t>(0x80u >> (i & 7));
          }
        } else {
          const std::uint8_t* in = pixels + sourceRow * side * bytesPerPixel;
          if (span.Contiguous) {
            // One source pixel a device pixel, side by side: one copy.
            const std::size_t c = static_cast<std::size_t>(columns[static_cast<std::size_t>(span.First)]) & TileMask;
            std::memcpy(out + span.First * static_cast<std::int64_t>(bytesPerPixel), in + c * bytesPerPixel,
                        static_cast<std::size_t>(span.Last - span.First + 1) * bytesPerPixel);
            continue;
          }
          const std::uint32_t* offset = offsets.data();
          if (bytesPerPixel == 1) {
            for (std::int64_t i = span.First; i <= span.Last; ++i) out[i] = in[offset[i]];
          } else {
            std::uint8_t* o = out + 3 * span.First;
            for (std::int64_t i = span.First; i <= span.Last; ++i, o += 3) {
              const std::uint8_t* p = in + offset[i];
              o[0] = p[0];
              o[1] = p[1];
              o[2] = p[2];
            }
          }
        }
      }
    }
  }
  // The whole image goes out in one call. Its origin is the corner of the window, not of the
  // raster, because Device is counted in the window's grid.
  DrawTile(Canvas, TRealPoint{Window.X1, Window.Y1}, std::span<const std::uint8_t>(image.get(), imageBytes),
           static_cast<std::int32_t>(rowBytes), Device);
}

TRealRect TNewRaster::GetStoredRect() {
  TRealRect r{Header.X1, Header.Y1, Header.X2, Header.Y2};
  NormalizeRealRect(r);
  return r;
}

std::string TNewRaster::GetName() {
  // The length limit is applied in code page 1250, where a character is one byte, so the cut
  // cannot split a character as it could in UTF-8.
  std::string bytes = platform::Utf8ToCp1250(Header.Name);
  if (bytes.size() > tvn::kDesignationLength) bytes.resize(tvn::kDesignationLength);
  return platform::Cp1250ToUtf8(bytes);
}

std::string TNewRaster::KindName() const { return "TNewRaster"; }

// --- The kind's operations: the base's answers ---

bool TNewRaster::AskGeneralizationParams(float Param) {
  // The base takes the value as given and asks nothing; kinds with a form override this.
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

// Tile buffers are laid out as prefix plus pixels, so a kind that returns another length here
// changes the layout that BitmapToTiles and ComposeVisibleImage work with.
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
  // Gives the pixels alone, without the kind's prefix. For side 256 that is 8192, 65536 or 196608
  // bytes at 1, 8 and 24 bits.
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
  // Without a coder for the header's compression the result is 0 and Dest is untouched, so callers
  // have to check the returned length.
  const tvn::TTileCoder* coder = reader_->Coders().ForCompression(Header.Compression);
  if (coder == nullptr) return 0;
  const tvn::TTileShape shape{Side, Source.size()};
  const std::size_t bound = coder->Bound(shape);
  // Compresses straight into Dest when it can hold the worst case, which saves the extra buffer
  // and copy.
  if (Dest.size() >= bound) return coder->Compress(shape, Source.data(), Dest.data(), Dest.size());
  // The coder wants room for the worst case; a smaller buffer takes the
  // result when it fits.
  std::vector<std::uint8_t> work(bound);
  const std::size_t n = coder->Compress(shape, Source.data(), work.data(), work.size());
  // The size is checked before copying, so Dest is unchanged when the result does not fit.
  if (n > Dest.size()) throw ETvError("Błąd podczas kompresji");
  std::copy_n(work.begin(), n, Dest.begin());
  return n;
}

void TNewRaster::DecompressTile(std::span<std::uint8_t> Dest, std::size_t DestLength,
                                std::span<const std::uint8_t> Source, std::uint32_t Side) const {
  const tvn::TTileCoder* coder = reader_->Coders().ForCompression(Header.Compression);
  // Without a coder this returns silently and leaves Dest as it was; callers cannot tell from the
  // call itself that nothing was decoded.
  if (coder == nullptr) return;
  if (DestLength > Dest.size()) throw EInternalError("TNewRaster.DecompressTile: a buffer shorter than its tile");
  // DestLength, not the size of Dest, tells the coder the plain length of the tile, so a larger
  // buffer may be passed.
  coder->Decompress(tvn::TTileShape{Side, DestLength}, Source.data(), Source.size(), Dest.data());
}
