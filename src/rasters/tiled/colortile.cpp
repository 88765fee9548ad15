/*
 * Draws a block of 8-bit or 24-bit pixels on a platform canvas, with one drawer template serving
 * both formats. DrawTrueColorTile first maps the colours in a copy when it is given tables; both
 * entry points then reach DrawBlock, which checks sizes, flushes pending lines, locks the canvas
 * and runs a drawer once. The drawer places the block, turns it into a window-size image for a
 * rotated screen view, builds the mask, and chooses a plain transfer, a masked transfer or single
 * pixels. Position, window image and mask are shared members, so Draw has to fill them before the
 * output methods run.
 */
#include "rasters/tiled/colortile.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

#include "drawing/realcanvas.h"
#include "drawing/windowdim.h"
#include "foundation/errors.h"
#include "platform/paint/gdi.h"
#include "rasters/layers/rasterbase.h"

namespace {

// Relaxed ordering is enough because no other data depends on the limit. It is compared with each
// buffer's own size, not with the sum of the buffers alive at once.
std::atomic<std::size_t> gBufferLimit{SIZE_MAX};

// A zeroed work buffer, or EOutOfMemory.
std::vector<std::uint8_t> WorkBuffer(std::size_t Bytes) {
  if (Bytes > gBufferLimit.load(std::memory_order_relaxed)) throw EOutOfMemory("Brak pamięci");
  try {
    // The zero fill is relied on later: cells that nobody plots stay black in a 24-bit window
    // image, and their mask bits stay clear.
    return std::vector<std::uint8_t>(Bytes, 0);
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory("Brak pamięci");
  }
}

// Rounds a byte count up to the 4-byte row alignment of a DIB: five 24-bit pixels take 15 bytes,
// and (15 + 3) / 4 * 4 = 16, while 16 stays 16.
std::int64_t Pad4(std::int64_t Bytes) { return (Bytes + 3) / 4 * 4; }

bool FitsInt(std::int64_t V) { return V >= INT_MIN && V <= INT_MAX; }

// A one-bit mask: rows of RowBytes bytes, bit x of a row (most significant
// first) set where the image pixel is shown.
struct TMask {
  std::int64_t RowBytes = 0;
  std::vector<std::uint8_t> Bits;
  void Make(std::int64_t W, std::int64_t H) {
    // Rows are padded to 32 bits, as a one-bit DIB wants them, so Bits can be transferred without
    // a copy: a width of 33 gives 64 / 32 * 4 = 8 bytes.
    RowBytes = (W + 31) / 32 * 4;
    Bits = WorkBuffer(static_cast<std::size_t>(RowBytes * H));
  }
  void Set(std::int64_t X, std::int64_t Y) {
    // X = 10 falls in byte 1 under 0x80 >> 2 = 0x20. Nothing is range-checked here; the caller
    // keeps X and Y inside the sizes given to Make.
    Bits[static_cast<std::size_t>(Y * RowBytes + (X >> 3))] |= static_cast<std::uint8_t>(0x80u >> (X & 7));
  }
  bool IsSet(std::int64_t X, std::int64_t Y) const {
    return (Bits[static_cast<std::size_t>(Y * RowBytes + (X >> 3))] & (0x80u >> (X & 7))) != 0;
  }
};

// Text and background colours of a canvas put back when the scope ends.
class TTextColoursScope {
public:
  // The colours to restore are read here, so the scope has to open before the first change to
  // them.
  explicit TTextColoursScope(platform::TCanvas& Canvas)
      : canvas_(Canvas), text_(Canvas.TextColor()), background_(Canvas.BkColor()) {}
  ~TTextColoursScope() {
    canvas_.SetTextColor(text_);
    canvas_.SetBkColor(background_);
  }
  // A copy would put the colours back a second time, perhaps over a later change.
  TTextColoursScope(const TTextColoursScope&) = delete;
  TTextColoursScope& operator=(const TTextColoursScope&) = delete;

private:
  platform::TCanvas& canvas_;
  platform::TColor text_;
  platform::TColor background_;
};

// What differs between the 8-bit and the 24-bit block.
struct TIndexedPixels {
  static constexpr int kBytes = 1;
  static constexpr std::uint16_t kBitCount = 8;
  // Held by reference, so the colour table must outlive the drawing call.
  const TTileColours& Colours;
  bool Transparent() const { return Colours.HasTransparent; }
  bool Skipped(const std::uint8_t* P) const { return Colours.Transparent[*P]; }
  std::uint32_t Colour(const std::uint8_t* P) const { return Colours.Display[*P]; }
};

struct TTruePixels {
  static constexpr int kBytes = 3;
  static constexpr std::uint16_t kBitCount = 24;
  // Being constantly false, this leaves a turned window view as the one case in which 24-bit
  // pixels use the mask.
  static bool Transparent() { return false; }
  static bool Skipped(const std::uint8_t*) { return false; }
  static std::uint32_t Colour(const std::uint8_t* P) { return platform::RGB(P[2], P[1], P[0]); }
};

// The picture that goes to the canvas: the block itself, or the window
// image of a turned view.
struct TShown {
  // Borrowed from the caller's block or from window_, and valid only as long as they are.
  const std::uint8_t* Bits = nullptr;
  std::int64_t Stride = 0;
  std::int64_t Width = 0;
  std::int64_t Height = 0;
  // Canvas position of the first pixel; the pixels of a mirrored block run leftwards from it.
  std::int64_t X0 = 0;
  std::int64_t Y0 = 0;
};

// Kind supplies the pixel size, colour lookup and transparency at compile time. An instance is
// meant for one block: TransferMasked takes a non-empty window_ as the sign of a turned view.
template <class Kind>
class TTileDrawer {
public:
  TTileDrawer(TRealCanvas& Canvas, const TWindowDim& Dims, platform::TCanvas& Dc, Kind Pixels, bool PointPrint)
      : canvas_(Canvas), dims_(Dims), dc_(Dc), kind_(Pixels), pointPrint_(PointPrint) {}

  void Draw(const TRealPoint& Origin, const std::uint8_t* Buffer, std::int64_t Stride, const TRect& Rect) {
    const std::int64_t w = static_cast<std::int64_t>(Rect.Right) - Rect.Left + 1;
    const std::int64_t h = static_cast<std::int64_t>(Rect.Bottom) - Rect.Top + 1;
    // World X runs up the window and world Y across it, hence the swapped axes. With Height 600,
    // Top 100 and ScaleX 2 the corner lies 250 above Origin.X; with Left 40 and ScaleY 2 it lies
    // 20 beyond Origin.Y.
    const TRealPoint corner{Origin.X + (dims_.Height - Rect.Top) / dims_.ScaleX,
                            Origin.Y + Rect.Left / dims_.ScaleY};
    const TPoint device = dims_.WorldToDevicePt(corner);
    x0_ = device.X;
    y0_ = device.Y;
    mirrored_ = dims_.IsMirrored();
    rotated_ = dims_.Rotated();
    printing_ = canvas_.IsPrinting();

    TShown shown{Buffer, Stride, w, h, x0_, y0_};
    // Only the screen needs the window image; turned printing plots straight to the device in
    // PaintPixels.
    const bool turnedWindow = rotated_ && !printing_;
    if (turnedWindow) {
      if (dims_.Width <= 0 || dims_.Height <= 0) return;
      TurnIntoWindow(Buffer, Stride, w, h);
      // The turned image starts at the window's own corner and PlotTurnedPixel has already applied
      // the mirroring, so the offset is zero and flip below stays off.
      shown = TShown{window_.data(), windowStride_, dims_.Width, dims_.Height, 0, 0};
    } else if (kind_.Transparent()) {
      mask_.Make(w, h);
    }
    // Transparent entries leave the canvas as it is: their mask bits are
    // clear, those of the others set (a turned view's mask already holds
    // only what was plotted).
    const bool masked = turnedWindow || kind_.Transparent();
    if (kind_.Transparent()) {
      for (std::int64_t j = 0; j < shown.Height; ++j) {
        const std::uint8_t* row = shown.Bits + j * shown.Stride;
        std::uint8_t* bits = mask_.Bits.data() + j * mask_.RowBytes;
        // Eight pixels make one mask byte, the leftmost in bit 7. A width of 10 gives a second
        // byte with n = 2, which fills bits 7 and 6 only.
        for (std::int64_t i = 0; i < shown.Width; i += 8) {
          const std::int64_t n = std::min<std::int64_t>(8, shown.Width - i);
          unsigned shownBits = 0;
          for (std::int64_t k = 0; k < n; ++k)
            shownBits |= static_cast<unsigned>(!kind_.Skipped(row + (i + k) * Kind::kBytes)) << (7 - k);
          // The AND keeps clear what TurnIntoWindow never plotted. Those cells hold index 0 and
          // would otherwise be shown whenever entry 0 is opaque.
          bits[i >> 3] = static_cast<std::uint8_t>(turnedWindow ? bits[i >> 3] & shownBits : shownBits);
        }
      }
    }
    const bool transfer = !printing_ || (!pointPrint_ && !rotated_);
    if (transfer && FitsInt(shown.X0) && FitsInt(shown.Y0)) {
      const bool flip = mirrored_ && !turnedWindow;
      if (masked) {
        TransferMasked(shown, flip);
        return;
      }
      // A false result falls through to PaintPixels, which draws the same pixels one at a time.
      if (TransferPlain(shown, flip)) return;
    }
    PaintPixels(shown);
  }

private:
  // Every block pixel turned about (x0, y0) onto the window image, with the
  // edge neighbours that close the gaps truncation leaves; the mask marks
  // what was plotted.
  void TurnIntoWindow(const std::uint8_t* Buffer, std::int64_t Stride, std::int64_t W, std::int64_t H) {
    // The same stride that DibRows works out, so the window image is transferred without
    // repacking.
    windowStride_ = Pad4(static_cast<std::int64_t>(dims_.Width) * Kind::kBytes);
    // The 24-bit image keeps three spare bytes after its last row.
    window_ = WorkBuffer(static_cast<std::size_t>(windowStride_ * dims_.Height + (Kind::kBytes == 3 ? 3 : 0)));
    mask_.Make(dims_.Width, dims_.Height);
    for (std::int64_t j = 0; j < H; ++j) {
      // This may leave by an exception; the work buffers are vectors and free themselves on the
      // way out.
      canvas_.TestAbort();
      const std::uint8_t* row = Buffer + j * Stride;
      // Later pixels overwrite earlier ones, edge neighbours included, so the loop order decides
      // which value a shared cell ends with.
      for (std::int64_t i = 0; i < W; ++i) PlotTurnedPixel(i, j, row + i * Kind::kBytes, true);
    }
  }

  // Pixel (X, Y) of the window image or of the device: false outside the
  // client area.
  bool PlotBlockPixel(std::int64_t X, std::int64_t Y, const std::uint8_t* Value, bool ToBuffer) {
    // This clip is what keeps the unchecked writes into window_ and mask_ within their buffers.
    if (X < 0 || Y < 0 || X >= dims_.Width || Y >= dims_.Height) return false;
    if (ToBuffer) {
      std::memcpy(window_.data() + Y * windowStride_ + X * Kind::kBytes, Value, Kind::kBytes);
      mask_.Set(X, Y);
    } else {
      dc_.SetPixel(static_cast<int>(X), static_cast<int>(Y), kind_.Colour(Value));
    }
    return true;
  }

  void PlotTurnedPixel(std::int64_t I, std::int64_t J, const std::uint8_t* Value, bool ToBuffer) {
    TExtPoint turned;
    dims_.Rotate(TExtPoint{static_cast<long double>(I), static_cast<long double>(J)}, 1, turned);
    // Truncated toward zero (the offsets stay within the block's diagonal).
    const auto tx = static_cast<std::int64_t>(turned.X);
    const auto ty = static_cast<std::int64_t>(turned.Y);
    const std::int64_t x = mirrored_ ? x0_ - tx : x0_ + tx;
    const std::int64_t y = y0_ + ty;
    // A pixel whose own cell is outside the client area plots no neighbours either.
    if (!PlotBlockPixel(x, y, Value, ToBuffer)) return;
    int d = EdgeNeighbourOffset(mirrored_, static_cast<double>(turned.X - static_cast<long double>(tx)));
    if (d != 0) PlotBlockPixel(x + d, y, Value, ToBuffer);
    d = EdgeNeighbourOffset(false, static_cast<double>(turned.Y - static_cast<long double>(ty)));
    if (d != 0) PlotBlockPixel(x, y + d, Value, ToBuffer);
  }

  platform::TDibInfo Header(const TShown& Shown) const {
    platform::TDibInfo info;
    info.Width = static_cast<std::int32_t>(Shown.Width);
    // A negative height marks the rows of a DIB as running from the top down, the order in which
    // the block holds them.
    info.Height = -static_cast<std::int32_t>(Shown.Height);
    info.BitCount = Kind::kBitCount;
    // The branch must be resolved at compile time, because the 24-bit kind has no Colours member.
    if constexpr (Kind::kBytes == 1) info.Palette.assign(kind_.Colours.Display.begin(), kind_.Colours.Display.end());
    return info;
  }

  // The rows of Shown as the transfer takes them: padded to 4 bytes.
  const std::uint8_t* DibRows(const TShown& Shown, std::vector<std::uint8_t>& Copy) const {
    const std::int64_t dibStride = Pad4(Shown.Width * Kind::kBytes);
    // Otherwise the rows are repacked into Copy, which the caller must keep alive until the
    // transfer is done. A 24-bit block 5 pixels wide with a stride of 20 is repacked to 16.
    if (dibStride == Shown.Stride) return Shown.Bits;
    Copy = WorkBuffer(static_cast<std::size_t>(dibStride * Shown.Height));
    for (std::int64_t j = 0; j < Shown.Height; ++j)
      std::memcpy(Copy.data() + j * dibStride, Shown.Bits + j * Shown.Stride,
                  static_cast<std::size_t>(Shown.Width * Kind::kBytes));
    return Copy.data();
  }

  bool TransferPlain(const TShown& Shown, bool Flip) {
    std::vector<std::uint8_t> copy;
    const std::uint8_t* rows = DibRows(Shown, copy);
    const auto w = static_cast<int>(Shown.Width);
    const auto h = static_cast<int>(Shown.Height);
    const std::size_t size = static_cast<std::size_t>(Pad4(Shown.Width * Kind::kBytes) * Shown.Height);
    // A negative target width mirrors the picture, drawing it leftwards from X0.
    return dc_.StretchDIBits(static_cast<int>(Shown.X0), static_cast<int>(Shown.Y0), Flip ? -w : w, h, 0, 0, w, h,
                             rows, size, Header(Shown), platform::SRCCOPY);
  }

  // The mask clears the shown pixels to black (destination AND NOT mask),
  // the image is ORed onto them; where the mask is clear the image is black
  // and the canvas keeps its pixels.
  void TransferMasked(const TShown& Shown, bool Flip) {
    const auto w = static_cast<int>(Shown.Width);
    const auto h = static_cast<int>(Shown.Height);
    const int x = static_cast<int>(Shown.X0);
    const int y = static_cast<int>(Shown.Y0);
    platform::TDibInfo maskInfo;
    maskInfo.Width = w;
    maskInfo.Height = -h;
    maskInfo.BitCount = 1;
    // Set bits become white and clear bits black: a canvas pixel 0x123456 turns to 0 under white
    // and stays 0x123456 under black.
    maskInfo.Palette = {platform::clBlack, platform::clWhite};
    // Restores the colours on both return paths and also when WorkBuffer throws below.
    const TTextColoursScope colours(dc_);
    dc_.SetTextColor(platform::clBlack);
    dc_.SetBkColor(platform::clWhite);
    // This has to precede the image transfer: ORing onto pixels not yet cleared would mix the old
    // and new colours.
    dc_.StretchDIBits(x, y, Flip ? -w : w, h, 0, 0, w, h, mask_.Bits.data(), mask_.Bits.size(), maskInfo,
                      platform::DSNA);
    if constexpr (Kind::kBytes == 1) {
      if (!window_.empty()) {
        // The window image outside the turned block holds index 0, which
        // need not be black: the image goes as colours, black where the
        // mask is clear.
        std::vector<std::uint8_t> colours = WorkBuffer(static_cast<std::size_t>(Shown.Width * 4 * Shown.Height));
        for (std::int64_t j = 0; j < Shown.Height; ++j) {
          const std::uint8_t* in = Shown.Bits + j * Shown.Stride;
          std::uint8_t* out = colours.data() + j * Shown.Width * 4;
          for (std::int64_t i = 0; i < Shown.Width; ++i, out += 4) {
            // Cells passed over keep the zeros of WorkBuffer, and ORing zero leaves the canvas
            // pixel unchanged.
            if (!mask_.IsSet(i, j)) continue;
            const std::uint32_t c = kind_.Colours.Display[in[i]];
            // Display keeps red in its low byte, while a 32-bit DIB pixel starts with blue, so the
            // components are stored in reverse.
            out[0] = static_cast<std::uint8_t>(platform::GetBValue(c));
            out[1] = static_cast<std::uint8_t>(platform::GetGValue(c));
            out[2] = static_cast<std::uint8_t>(platform::GetRValue(c));
          }
        }
        platform::TDibInfo info;
        info.Width = w;
        info.Height = -h;
        info.BitCount = 32;
        dc_.StretchDIBits(x, y, Flip ? -w : w, h, 0, 0, w, h, colours.data(), colours.size(), info,
                          platform::SRCPAINT);
        return;
      }
    }
    // Here a clear mask bit already goes with a black pixel: transparent entries have colour 0,
    // and unplotted 24-bit cells are zero.
    std::vector<std::uint8_t> copy;
    const std::uint8_t* rows = DibRows(Shown, copy);
    const std::size_t size = static_cast<std::size_t>(Pad4(Shown.Width * Kind::kBytes) * Shown.Height);
    dc_.StretchDIBits(x, y, Flip ? -w : w, h, 0, 0, w, h, rows, size, Header(Shown), platform::SRCPAINT);
  }

  // Pixel by pixel: printing with "Punktowy wydruk rastra", turned printing,
  // or the transfer failed.
  void PaintPixels(const TShown& Shown) {
    for (std::int64_t j = 0; j < Shown.Height; ++j) {
      canvas_.TestAbort();
      const std::uint8_t* row = Shown.Bits + j * Shown.Stride;
      for (std::int64_t i = 0; i < Shown.Width; ++i) {
        const std::uint8_t* p = row + i * Kind::kBytes;
        if (kind_.Skipped(p)) continue;
        // A turned view gets here only when printing, so Shown is still the block itself and i and
        // j are block coordinates.
        if (rotated_) {
          PlotTurnedPixel(i, j, p, false);
          continue;
        }
        const std::int64_t x = mirrored_ ? Shown.X0 - i : Shown.X0 + i;
        const std::int64_t y = Shown.Y0 + j;
        // Tested for each pixel, since a row that starts near the end of the int range may fit
        // only in part.
        if (FitsInt(x) && FitsInt(y)) dc_.SetPixel(static_cast<int>(x), static_cast<int>(y), kind_.Colour(p));
      }
    }
  }

  TRealCanvas& canvas_;
  const TWindowDim& dims_;
  platform::TCanvas& dc_;
  Kind kind_;
  bool pointPrint_;
  std::int64_t x0_ = 0;
  std::int64_t y0_ = 0;
  bool mirrored_ = false;
  bool rotated_ = false;
  bool printing_ = false;
  std::vector<std::uint8_t> window_;
  std::int64_t windowStride_ = 0;
  TMask mask_;
};

// Checks the block against its bounds and runs the drawer under the lock.
template <class Kind>
void DrawBlock(TRealCanvas& Canvas, const TRealPoint& Origin, std::span<const std::uint8_t> Buffer,
               std::int32_t Stride, const TRect& Rect, Kind Pixels, bool PointPrint) {
  // Widened before subtracting, because Right - Left + 1 can overflow 32 bits.
  const std::int64_t w = static_cast<std::int64_t>(Rect.Right) - Rect.Left + 1;
  const std::int64_t h = static_cast<std::int64_t>(Rect.Bottom) - Rect.Top + 1;
  if (w <= 0 || h <= 0) return;
  // The drawer's row arithmetic is unchecked and rests on this test. A 24-bit block 10 wide and 20
  // high needs a stride of at least 30, and with a stride of 32 a buffer of 640 bytes.
  if (Stride <= 0 || static_cast<std::int64_t>(Stride) < w * Kind::kBytes || w > 65536 || h > 65536 ||
      Buffer.size() < static_cast<std::size_t>(h) * static_cast<std::size_t>(Stride))
    throw EInternalError("DrawTile: blok krótszy niż jego prostokąt");
  platform::TCanvas* dc = Canvas.Canvas;
  const TWindowDim* dims = Canvas.Dims();
  // Draw divides by both scales, so a zero scale ends the call before anything is flushed or
  // locked.
  if (dc == nullptr || dims == nullptr || dims->ScaleX == 0.0 || dims->ScaleY == 0.0) return;
  // What earlier layers left in the line buffer goes first: the raster lies
  // under what is drawn after it.
  Canvas.FlushLines();
  platform::TCanvasLock lock(*dc);
  TTileDrawer<Kind> drawer(Canvas, *dims, *dc, Pixels, PointPrint);
  drawer.Draw(Origin, Buffer.data(), Stride, Rect);
}

}  // namespace

// The limit is process-wide and takes effect from the next WorkBuffer call; buffers already made
// are not touched.
void SetTileBufferLimit(std::size_t Bytes) { gBufferLimit.store(Bytes, std::memory_order_relaxed); }
std::size_t TileBufferLimit() { return gBufferLimit.load(std::memory_order_relaxed); }

// Each table is indexed by a whole byte, so it must have 256 entries; null tables are not tested
// for.
void MapThroughTables(std::uint8_t* Pixels, std::size_t Count, const TColourTables& Tables) {
  for (std::size_t k = 0; k < Count; ++k, Pixels += 3) {
    Pixels[0] = Tables.Blue[Pixels[0]];
    Pixels[1] = Tables.Green[Pixels[1]];
    Pixels[2] = Tables.Red[Pixels[2]];
  }
}

void DrawIndexedTile(TRealCanvas& Canvas, const TRealPoint& Origin, std::span<const std::uint8_t> Buffer,
                     std::int32_t Stride, const TRect& Rect, const TTileColours& Colours, bool PointPrint) {
  DrawBlock(Canvas, Origin, Buffer, Stride, Rect, TIndexedPixels{Colours}, PointPrint);
}

void DrawTrueColorTile(TRealCanvas& Canvas, const TRealPoint& Origin, std::span<const std::uint8_t> Buffer,
                       std::int32_t Stride, const TRect& Rect, const TColourTables* Tables, bool PointPrint) {
  const std::int64_t w = static_cast<std::int64_t>(Rect.Right) - Rect.Left + 1;
  const std::int64_t h = static_cast<std::int64_t>(Rect.Bottom) - Rect.Top + 1;
  std::vector<std::uint8_t> mapped;
  // Repeats DrawBlock's conditions so that a block failing them is not read here. It goes on
  // unmapped, and DrawBlock returns or raises.
  if (Tables != nullptr && w > 0 && h > 0 && Stride > 0 && static_cast<std::int64_t>(Stride) >= 3 * w &&
      Buffer.size() >= static_cast<std::size_t>(h) * static_cast<std::size_t>(Stride)) {
    mapped = WorkBuffer(static_cast<std::size_t>(h) * static_cast<std::size_t>(Stride));
    std::memcpy(mapped.data(), Buffer.data(), mapped.size());
    for (std::int64_t j = 0; j < h; ++j)
      MapThroughTables(mapped.data() + j * Stride, static_cast<std::size_t>(w), *Tables);
    // The span now points into mapped, which lives until DrawBlock has returned.
    Buffer = mapped;
  }
  DrawBlock(Canvas, Origin, Buffer, Stride, Rect, TTruePixels{}, PointPrint);
}
