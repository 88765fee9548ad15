// The drawing of one block of colour pixels of a tiled raster on a canvas:
// the block the tiled raster samples at device resolution (one block pixel
// for one device pixel of the unturned window grid), 8-bit palette indexes
// or 24-bit blue-green-red pixels, put on the canvas in one bitmap transfer,
// turned pixel by pixel into a window-size image when the view is rotated,
// with transparent palette entries and the window outside a turned block
// kept through a one-bit mask, and painted pixel by pixel on a printer with
// "Punktowy wydruk rastra", for turned printing and when the transfer fails.
// The 256-colour, descriptive and true-colour kinds draw through it.
//
// Threads: called on the thread that draws the view (or prints); it holds
// the platform canvas's lock for its whole run and reads nothing but its
// arguments. The caller owns the block and the colour table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "foundation/geometry/intpoint.h"
#include "foundation/geometry/realgeom.h"

class TRealCanvas;

// The colour table of an 8-bit block, one entry a pixel value: the colour
// it is drawn in (0x00BBGGRR) and whether it is left out. Values past the
// palette's entries are opaque black; a transparent entry's colour is black
// whatever its palette entry says (the masked transfer needs black there).
struct TTileColours {
  std::array<std::uint32_t, 256> Display{};
  std::array<bool, 256> Transparent{};
  // Some entry is transparent: the unturned block goes through the mask.
  bool HasTransparent = false;

  // Entry I: Colour, or black and transparent when Clear.
  void Set(std::size_t I, std::uint32_t Colour, bool Clear) {
    Display[I] = Clear ? 0u : (Colour & 0xFFFFFFu);
    Transparent[I] = Clear;
    HasTransparent = HasTransparent || Clear;
  }
};

// The three correction tables of a true-colour raster, each a new value for
// every old one of its component.
struct TColourTables {
  const std::uint8_t* Red = nullptr;
  const std::uint8_t* Green = nullptr;
  const std::uint8_t* Blue = nullptr;
};

// Draws an 8-bit block: Buffer holds h rows from the top, each Stride bytes
// (a multiple of 4, at least w), one palette index a pixel; Rect the
// inclusive device bounds of the block in the unturned grid whose
// bottom-left world corner is Origin, so that the block's top-left pixel
// lies at Origin + ((H - Rect.Top) / ScaleX, Rect.Left / ScaleY), H the
// client height. PointPrint is the raster's "Punktowy wydruk rastra".
// Raises EAbortDraw when the canvas is aborted (polled once a block row),
// EOutOfMemory "Brak pamięci" when a work buffer cannot be had, and
// EInternalError when Buffer is shorter than Rect and Stride say. Every
// buffer is freed and the canvas unlocked on every path.
void DrawIndexedTile(TRealCanvas& Canvas, const TRealPoint& Origin, std::span<const std::uint8_t> Buffer,
                     std::int32_t Stride, const TRect& Rect, const TTileColours& Colours, bool PointPrint);

// Draws a 24-bit block the same way (three bytes a pixel, blue, green, red;
// Stride at least 3 w), without transparency. With Tables, the block is
// drawn mapped through them (a mapped copy; the caller's block stays).
void DrawTrueColorTile(TRealCanvas& Canvas, const TRealPoint& Origin, std::span<const std::uint8_t> Buffer,
                       std::int32_t Stride, const TRect& Rect, const TColourTables* Tables, bool PointPrint);

// Maps Count blue-green-red pixels at Pixels through Tables in place.
void MapThroughTables(std::uint8_t* Pixels, std::size_t Count, const TColourTables& Tables);

// The most bytes one work buffer of the tile drawing may take (by default
// no more than the address space allows); a larger one is refused as memory
// that cannot be had. Tests lower it to reach that path.
void SetTileBufferLimit(std::size_t Bytes);
std::size_t TileBufferLimit();
