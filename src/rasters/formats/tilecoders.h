// The tile coders of tiled raster files, one per compression code behind one
// small interface: codes 1 and 10 compress with zlib, code 2 with JPEG.
//
// A coder compresses one tile of a given shape into a buffer of a given
// capacity (at least its Bound for that shape: a compressed tile is never
// cut) and decompresses one into exactly the tile's bytes; any other result,
// a damaged stream included, raises ETvError "Błąd podczas kompresji" or
// "Błąd podczas dekompresji". Tiles written by these coders need not match
// tiles of other coders bit for bit; only the layout around them is fixed.
//
// The JPEG coder codes a tile of side x side pixels of three bytes (blue,
// green, red) or of one byte (grey); a tile of any other size (a one-bit
// tile, a descriptive tile with its prefix) it refuses both ways. Its
// settings (quality, decompression priority, smoothing) are the coder
// object's own: whoever owns the rasters owns the coders and sets them.
//
// Threads: Compress and Decompress keep no state between calls and may run on
// any number of threads at once (the redraw thread decodes while the GUI
// thread encodes); SetSettings may be called meanwhile from any thread, a
// call already running keeps the settings it started with.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace tvn {

// The shape of one tile: its side in pixels and its bytes before compression.
struct TTileShape {
  std::uint32_t Side = 0;
  std::size_t TileBytes = 0;
};

class TTileCoder {
 public:
  virtual ~TTileCoder() = default;
  // The most bytes one tile of this shape can take compressed.
  virtual std::size_t Bound(const TTileShape& Shape) const = 0;
  // Compresses Shape.TileBytes bytes of Source into Dest of Capacity bytes;
  // the compressed length.
  virtual std::size_t Compress(const TTileShape& Shape, const std::uint8_t* Source, std::uint8_t* Dest,
                               std::size_t Capacity) const = 0;
  // Decompresses Length bytes of Source into Dest of Shape.TileBytes bytes.
  virtual void Decompress(const TTileShape& Shape, const std::uint8_t* Source, std::size_t Length,
                          std::uint8_t* Dest) const = 0;
};

// Codes 1 and 10: zlib's one-shot calls.
class TZipCoder : public TTileCoder {
 public:
  std::size_t Bound(const TTileShape& Shape) const override;
  std::size_t Compress(const TTileShape& Shape, const std::uint8_t* Source, std::uint8_t* Dest,
                       std::size_t Capacity) const override;
  void Decompress(const TTileShape& Shape, const std::uint8_t* Source, std::size_t Length,
                  std::uint8_t* Dest) const override;
};

// "Jakość kompresji rastrów 16M kolorów" (1 to 100), "Priorytet dekompresji
// rastrów 16M kolorów" (0 better quality: the accurate inverse transform;
// otherwise better speed: the fast one) and "Wygładzanie rastrów 16M
// kolorów" (smooth upsampling of the colour planes).
struct TJpegSettings {
  std::uint8_t Quality = 80;
  std::uint8_t Priority = 0;
  bool Smoothing = true;
  friend bool operator==(const TJpegSettings&, const TJpegSettings&) = default;
};

// The settings of a packed value of the settings' three bytes: quality in
// bits 0 to 7, priority in 8 to 15, smoothing (non-zero) in 16 to 23.
TJpegSettings UnpackJpegSettings(std::uint32_t Packed);

// Code 2: libjpeg-turbo over memory.
class TJpegCoder : public TTileCoder {
 public:
  TJpegCoder();
  void SetSettings(const TJpegSettings& Settings);
  TJpegSettings Settings() const;
  std::size_t Bound(const TTileShape& Shape) const override;
  std::size_t Compress(const TTileShape& Shape, const std::uint8_t* Source, std::uint8_t* Dest,
                       std::size_t Capacity) const override;
  void Decompress(const TTileShape& Shape, const std::uint8_t* Source, std::size_t Length,
                  std::uint8_t* Dest) const override;

 private:
  // Quality in bits 0 to 7, priority in 8 to 15, smoothing in 16 to 23.
  std::atomic<std::uint32_t> packed_;
};

// The coders of one owner of rasters (the raster group's reader, a creation
// routine, a harness): one of each, found by compression code.
class TTileCoders {
 public:
  // The coder of a compression code; nullptr for an unknown code.
  const TTileCoder* ForCompression(std::uint8_t Compression) const;
  TJpegCoder& Jpeg() { return jpeg_; }
  const TZipCoder& Zip() const { return zip_; }

 private:
  TZipCoder zip_;
  TJpegCoder jpeg_;
};

}  // namespace tvn
