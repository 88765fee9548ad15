// Targets of painting that keep their pixels: an off-screen bitmap, a window's
// persistent surface (what is drawn there stays until drawn over, so an XOR
// figure drawn twice vanishes), and a surface of that kind that no window
// shows (back buffers, tests).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/paint/gdi.h"
#include "platform/paint/paintsurface.h"

namespace platform {

// An off-screen image of 24-bit colour with its own canvas (the framework's
// bitmap). The canvas is made on first use and freed with the bitmap. Drawn
// on by one thread at a time (the canvas lock); not copyable.
class TBitmap {
 public:
  // A width or height below 1 gives 1.
  TBitmap(int width, int height, TColor fill = clWhite);
  ~TBitmap();
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  int Width() const;
  int Height() const;
  // New size; what fits is kept, the rest is filled. The canvas stays usable.
  void SetSize(int width, int height, TColor fill = clWhite);

  // Pixel at (x, y); 0xFFFFFFFF outside the bitmap.
  TColor Pixel(int x, int y) const;
  // True when both have the same size and pixels.
  bool SameAs(const TBitmap& other) const;

  TCanvas& Canvas();

  struct Impl;
  Impl& Internal() const { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// Some rows of a bitmap as a canvas of their own: it takes the bitmap's
// coordinates and draws what falls on rows Top .. Top + Height - 1 as the
// bitmap's own canvas draws it, pixel for pixel, and nothing elsewhere.
// Several threads may so draw at once into one bitmap, each through its own
// rows, rows apart. It draws into the bitmap's pixels as they are when it is
// made: it must be freed before the bitmap is resized or freed. Made by the
// thread that draws on the bitmap's own canvas; then one thread at a time
// draws through it (the canvas lock). It only draws: reading pixels through
// it is not supported, and a clip region it is given stays within its rows.
class TBitmapRows {
 public:
  // Top and Height are cut to the bitmap's rows; at least one row is kept.
  TBitmapRows(TBitmap& bitmap, int top, int height);
  ~TBitmapRows();
  TBitmapRows(const TBitmapRows&) = delete;
  TBitmapRows& operator=(const TBitmapRows&) = delete;

  int Top() const;
  int Height() const;
  TCanvas& Canvas();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A bitmap from a picture file's bytes held in memory (a picture built into
// the program, in any format the windowing system reads); transparent
// pixels come out in the colour behind. nullptr when the bytes are no
// picture.
std::unique_ptr<TBitmap> BitmapFromData(const void* data, std::size_t size, TColor behind = clWhite);

// Pixel rows of a device-independent bitmap (TDibInfo: 1, 8 or 24 bits a
// pixel, bottom-up when Height > 0, 1 bit most significant first, 24 bits as
// blue, green, red), each row RowBytes long (no padding is assumed), to and
// from a bitmap, for pictures kept in the rows of a file image.
//
// BitmapFromDibRows: a new bitmap of Info's size with the rows' pixels; an
// index past the palette is black. BitmapToDibRows: the bitmap's pixels
// written at the top left of the rows, the rows' pixels beyond the bitmap
// left as they are; a 1- or 8-bit pixel takes the index of the nearest
// colour of Info.Palette (NearestPaletteIndex). Both fail (null, false,
// nothing written) for another bit count, an empty palette at 1 or 8 bits,
// rows shorter than Info.Width takes, Bits shorter than the rows, a side
// below 1 and, when writing, a bitmap larger than Info. Any thread, one
// bitmap a thread; the bitmap's canvas must not be drawn on meanwhile.
std::unique_ptr<TBitmap> BitmapFromDibRows(const TDibInfo& Info, std::size_t RowBytes,
                                           std::span<const std::uint8_t> Bits);
bool BitmapToDibRows(const TBitmap& Bitmap, const TDibInfo& Info, std::size_t RowBytes,
                     std::span<std::uint8_t> Bits);

// A persistent surface that no window shows: a window surface's stand-in for
// back buffers and tests. GUI thread, or one drawing thread at a time.
class TImageSurface : public TPaintSurface {
 public:
  TImageSurface(int width, int height, TColor fill = clWhite);
  ~TImageSurface() override;

  // New size; the image is made anew (filled), as a resized window's is.
  void Resize(int width, int height, TColor fill = clWhite);
  // How many times SurfaceChanged was called.
  int ChangeCount() const { return changes_; }

  int SurfaceWidth() const override;
  int SurfaceHeight() const override;
  void* NativeImage() override;
  void SurfaceChanged(int x, int y, int w, int h) override;
  std::uint32_t PixelAt(int x, int y) const override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int changes_ = 0;
};

// The canvas of a window's surface (the window's device context, got for a
// stretch of drawing and released). Every drawing call paints on the image
// the surface has at that moment, so the canvas follows a resized window.
// Every drawing call shows what it drew when it ends (the surface's
// SurfaceChanged), as drawing on a window does; Update and releasing
// (destroying) show it too. GUI thread, or the thread the window hands it
// to, one at a time; the surface must outlive it.
class TSurfaceCanvas {
 public:
  explicit TSurfaceCanvas(TPaintSurface& surface);
  ~TSurfaceCanvas();
  TSurfaceCanvas(const TSurfaceCanvas&) = delete;
  TSurfaceCanvas& operator=(const TSurfaceCanvas&) = delete;

  TCanvas& Canvas();
  void Update();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
