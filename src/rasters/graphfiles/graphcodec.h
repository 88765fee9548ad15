// The codecs behind the graphic-file library: one row source per readable
// format and one row sink per writable one. A source delivers the file's
// rows in stored order in the library's colour-line form (1 bit a pixel with
// two palette colours, 8 bits with a palette, or 24 bits as blue, green,
// red); the library makes two-colour rows of them. A sink takes rows from
// the top in the same form.
//
// Limits (every file read is untrusted): width and height at most
// kMaxGraphSide, a row's decoded bytes at most kMaxGraphRowBytes, palettes at
// most 256 colours; anything beyond is refused at open, before a buffer is
// sized from it.
//
// Threads: an object serves one thread at a time; owned by the library
// object that opened it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "rasters/graphfiles/graphlibrary.h"

namespace graphfiles {

inline constexpr std::int32_t kMaxGraphSide = 1000000;
// A row as the file stores it, before reduction (16-bit RGBA: 8 bytes a
// pixel at the largest width).
inline constexpr std::uint64_t kMaxGraphRowBytes = 8ull * kMaxGraphSide + 16;

// Bytes of one colour line of Width pixels at BitsPerPixel 1, 8 or 24.
inline std::size_t ColorLineBytes(std::int32_t BitsPerPixel, std::int32_t Width) {
  const auto w = static_cast<std::size_t>(Width);
  return BitsPerPixel == 1 ? (w + 7) / 8 : BitsPerPixel == 8 ? w : 3 * w;
}

// Blends a channel of a pixel with coverage Alpha over white paper.
inline std::uint8_t OverWhite(std::uint8_t Value, std::uint8_t Alpha) {
  return static_cast<std::uint8_t>((Value * Alpha + 255 * (255 - Alpha) + 127) / 255);
}

class TRowSource {
 public:
  virtual ~TRowSource();
  // Width, height, delivered depth, TopDown, palette (red in the low byte).
  const TColorGraphInfo& Info() const { return info_; }
  // Stored row Row (from 0) into Out (at least ColorLineBytes of the info).
  // Any order; a sequential decoder starts again for an earlier row.
  virtual bool ReadRow(std::int32_t Row, std::span<std::uint8_t> Out) = 0;

 protected:
  TColorGraphInfo info_;
};

class TRowSink {
 public:
  virtual ~TRowSink();
  // The next row from the top, ColorLineBytes long.
  virtual bool WriteRow(std::span<const std::uint8_t> Row) = 0;
  // True when every row was written and the file flushed and closed.
  virtual bool Close() = 0;
};

// Readers: null when the file cannot be opened or is refused.
std::unique_ptr<TRowSource> OpenBmpSource(const std::string& Path);
std::unique_ptr<TRowSource> OpenPngSource(const std::string& Path);
std::unique_ptr<TRowSource> OpenTiffSource(const std::string& Path);
std::unique_ptr<TRowSource> OpenJpegSource(const std::string& Path);

// Writers: BitsPerPixel 1 (two palette colours; white and black, 1 = black,
// when the palette is empty), 8 (up to 256 colours; grey when empty) or 24.
// Null when the arguments are out of range or the file cannot be created.
std::unique_ptr<TRowSink> CreateBmpSink(const std::string& Path, std::int32_t BitsPerPixel, std::int32_t Width,
                                        std::int32_t Height, std::int32_t Dpi, std::span<const std::uint32_t> Palette);
std::unique_ptr<TRowSink> CreatePngSink(const std::string& Path, std::int32_t BitsPerPixel, std::int32_t Width,
                                        std::int32_t Height, std::int32_t Dpi, std::span<const std::uint32_t> Palette);
std::unique_ptr<TRowSink> CreateTiffSink(const std::string& Path, std::int32_t BitsPerPixel, std::int32_t Width,
                                         std::int32_t Height, std::int32_t Dpi,
                                         std::span<const std::uint32_t> Palette);

// Whether the arguments of a writer are in range (shared by the sinks).
bool SinkArgumentsValid(std::int32_t BitsPerPixel, std::int32_t Width, std::int32_t Height,
                        std::span<const std::uint32_t> Palette);

}  // namespace graphfiles
