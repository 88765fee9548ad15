// The bitmap file image of a fragment of a tiled raster's level 0, as the
// paint editor takes and gives it back: a 14-byte file header ("BM", file
// size, pixel data offset), a 40-byte information header (width = tiles
// across x tile side, height = tiles down x tile side, positive: rows
// bottom-up; 1 plane; the raster's bits per pixel; no compression; image
// size; colours used and important = the palette count at 8 bits, else 0),
// the palette (1 bit: white, black; 8 bits: each raster palette entry as
// blue, green, red, 0; 24 bits: none) and the pixel rows, each tiles across
// x tile side pixels in the tiles' own byte layout, without padding.
// Every field is written and read one by one, little-endian.
//
// Any thread; plain functions over the caller's data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

inline constexpr std::uint32_t kBitmapFileHeaderSize = 14;
inline constexpr std::uint32_t kBitmapInfoHeaderSize = 40;
// The fragment's memory, in whole megabytes, from which painting asks first.
inline constexpr std::uint64_t kFragmentAskMegabytes = 5;

// The layout of the image of a fragment.
struct TFragmentLayout {
  std::uint32_t Width = 0;   // pixels of a row
  std::uint32_t Height = 0;  // rows
  std::uint8_t BitsPerPixel = 0;
  std::uint32_t PaletteCount = 0;  // entries written (1 bit: 2)
  std::size_t RowBytes = 0;
  std::uint32_t PixelOffset = 0;
  std::size_t ImageSize = 0;
  std::size_t FileSize = 0;
};

// The layout of Columns x Rows tiles of Side at BitsPerPixel (1, 8, 24) with
// Colours palette entries (8 bits). EInternalError when the image would
// exceed 4 GB or the depth or side is not a tile's.
TFragmentLayout FragmentLayoutOf(std::uint32_t Columns, std::uint32_t Rows, std::uint32_t Side,
                                 std::uint8_t BitsPerPixel, std::uint32_t Colours);

// Writes the two headers of Layout at the start of Image (at least 54 bytes).
void WriteFragmentHeaders(std::span<std::uint8_t> Image, const TFragmentLayout& Layout);

// What the reading of an edited image found: where its pixel rows start and
// whether its first palette entry is black (a one-bit image to invert).
struct TFragmentPixels {
  std::size_t PixelOffset = 0;
  bool FirstEntryBlack = false;
};

// Checks Image against Expected (the layout the fragment was written with):
// "BM", an information header of 40 bytes or more inside the image, the
// same width, height (positive), bits per pixel and no compression, every
// pixel row inside the image. Raises ETvError "Błędny obraz fragmentu
// rastra" when it does not hold.
TFragmentPixels ReadFragmentHeaders(std::span<const std::uint8_t> Image, const TFragmentLayout& Expected);

// The memory a fragment of Columns x Rows tiles of TileBytes each takes, in
// whole megabytes (rounded down).
std::uint64_t FragmentMegabytes(std::size_t TileBytes, std::uint64_t Columns, std::uint64_t Rows);
