/*
 * Implements the 24-bit raster kind around one piece of state, the correction block. ReadKindBlock
 * fills it and WriteKindBlock stores it, while DrawTile and ApplyColorTables both ask ActiveTables
 * whether to map pixels through it. Changes made by ShowRasterEffects become visible through a
 * queued redraw, which goes to an installed function or else to the active document's view.
 */
#include "rasters/tiled/truecolorraster.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <utility>
#include <variant>

#include "foundation/errors.h"
#include "platform/gui/forms/dialogs.h"
#include "rasters/tiled/rasterforms.h"
#include "rasters/tiled/scalerow.h"
#include "shell/config/config.h"
#include "shell/document/nmdichild.h"
#include "view/core/tvview.h"

namespace {

// A local static is built on first use, so the queue can be set or read during the start-up of
// other files without depending on their order.
TRasterRedrawQueue& RedrawQueue() {
  static TRasterRedrawQueue queue;
  return queue;
}

}  // namespace

void SetRasterRedrawQueue(TRasterRedrawQueue Queue) { RedrawQueue() = std::move(Queue); }

void QueueRasterRedraw(TNewRaster& Raster) {
  // An installed function replaces the default entirely. Without one, the redraw is dropped when
  // there is no active window or it has no view yet.
  if (RedrawQueue()) {
    RedrawQueue()(Raster);
    return;
  }
  if (TNMDIChild* child = ActiveNMDIChild(); child != nullptr && child->DocumentView() != nullptr)
    child->DocumentView()->QueueRedraw(&Raster);
}

TTrueColorRaster::TTrueColorRaster(std::string FileName, std::uint32_t Colour, const tvn::TTvnHeader& Header,
                                   TRasterReader& Reader)
    : TNewRaster(std::move(FileName), Colour, Header, Reader) {
  DisabledCommands = kDisabledTiledRaster;
}

std::string TTrueColorRaster::KindName() const { return "TTrueColorRaster"; }

void TTrueColorRaster::GeneralizeTile(std::span<std::uint8_t> Dest, std::span<const std::uint8_t> Src,
                                      std::int32_t) {
  const std::size_t s = TileSide();
  const std::size_t tileBytes = 3 * s * s;
  if (s == 0 || Dest.size() < tileBytes || Src.size() < 4 * tileBytes)
    throw EInternalError("TTrueColorRaster.GeneralizeTile: bufory krótsze niż kafle");
  for (std::size_t r = 0; r < s; ++r)
    for (std::size_t c = 0; c < s; ++c) {
      const std::size_t x = 2 * c;
      const std::size_t y = 2 * r;
      // The four source tiles follow one another as top left, top right, bottom left, bottom
      // right. With s = 256, the target pixel r = 10, c = 200 reads x = 400, y = 20, which is tile
      // 1 at column 144, row 20.
      const std::size_t tile = x / s + 2 * (y / s);
      std::memcpy(Dest.data() + 3 * (r * s + c), Src.data() + tile * tileBytes + 3 * ((y % s) * s + (x % s)), 3);
    }
}

// The result points into the caller's Tables, which in turn points at the arrays of Corrections.
// It is valid only while both live, and a later change of the corrections shows through it.
const TColourTables* TTrueColorRaster::ActiveTables(TColourTables& Tables) const {
  if (Corrections.Active == 0) return nullptr;
  Tables = TColourTables{Corrections.Red.data(), Corrections.Green.data(), Corrections.Blue.data()};
  return &Tables;
}

void TTrueColorRaster::DrawTile(TRealCanvas& Canvas, const TRealPoint& Origin, std::span<const std::uint8_t> Block,
                                std::int32_t Stride, const TRect& Rect) {
  TColourTables tables;
  DrawTrueColorTile(Canvas, Origin, Block, Stride, Rect, ActiveTables(tables), Settings().PointRasterPrint);
}

bool TTrueColorRaster::PickColor(std::uint32_t& Value) {
  platform::TColorDialog dialog;
  dialog.SetFullOpen(true);
  dialog.SetColor(0xFFFFFF);
  if (!dialog.Execute()) return false;
  const std::uint32_t c = dialog.Color();
  // Swaps the outer bytes, since the dialog keeps red lowest and the pixels keep it highest:
  // 0x0000FF becomes 0xFF0000. Cancel has returned before this, leaving Value as it was.
  Value = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
  return true;
}

// More than a query: asking for the size also sets the block offset in the header and the length
// in the corrections.
std::uint32_t TTrueColorRaster::KindBlockSize() {
  Header.BlockOffset = tvn::kHeaderSize;
  Corrections.Length = tvn::kCorrectionBlockSize;
  return tvn::kCorrectionBlockSize;
}

void TTrueColorRaster::WriteKindBlock(tvn::TByteSink& File) {
  const auto bytes = tvn::EncodeCorrectionBlock(Corrections);
  File.Write(bytes.data(), bytes.size());
}

void TTrueColorRaster::ReadKindBlock(tvn::TByteSource& File) {
  // The format's reading: the block's own length (at most 771 bytes), the
  // rest zero; a zero block without a block offset.
  tvn::TKindBlock block;
  // A fault throws before Corrections is assigned, so the previous block survives a failed read. A
  // block of another kind also leaves it alone.
  const tvn::TTvnFault fault = tvn::ReadKindBlock(File, Header, block);
  if (fault != tvn::TTvnFault::None) throw ETvError(tvn::TvnFaultMessage(fault, FileName));
  if (auto* corrections = std::get_if<tvn::TColorCorrectionBlock>(&block)) Corrections = *corrections;
}

void TTrueColorRaster::ApplyColorTables(std::span<std::uint8_t> Tile) {
  TColourTables tables;
  // The division counts whole pixels, so one or two extra bytes at the end of Tile are not mapped.
  if (ActiveTables(tables) != nullptr) MapThroughTables(Tile.data(), Tile.size() / 3, tables);
}

// Widened before the multiplication, because a setting of 2097152 would already give 2147483648,
// one past the 32-bit range.
std::int64_t TTrueColorRaster::CacheBudgetBytes() { return std::int64_t{Settings().Max16MRaster} * 1024; }

void TTrueColorRaster::ScaleRow(std::span<const std::uint8_t> Src, std::span<std::uint8_t> Dst, bool OtherDepth,
                                std::int32_t Count, double Factor) {
  ScalePixelRow(Src, Dst, OtherDepth ? 1 : 3, Count, Factor);
}

bool TTrueColorRaster::ShowRasterEffects(std::int32_t Kind) {
  if (Kind == 3) {
    // The drawing reads the corrections: its redraw stops first.
    BeginChange();
    // Only the flag is cleared; the three tables keep their values.
    Corrections.Active = 0;
    QueueRasterRedraw(*this);
    return true;
  }
  if (Kind < 0 || Kind > 2) return false;
  return RasterForms().Effects(*this, Kind);
}
