// BMP files read and written one row at a time, for images far too large to
// hold whole (scanned map sheets): the reader seeks to the row asked for and
// decodes only it, the writer puts each row in its place as it comes. The
// whole-image decoding of small images is DecodeBmpImage (bmpdecode.h).
//
// Read: headers of 12 bytes (the old core header) and of 40 to 124 bytes;
// 1, 4 and 8 bits a pixel with a palette, 16 and 32 bits (default layouts or
// bit-field masks) and 24 bits, uncompressed. Run-length compressed files
// are refused (their rows cannot be reached without decoding all before
// them). Rows are delivered in the order the file stores them (stored row 0
// is the bottom row of a bottom-up file), as 1 bit a pixel (1-bit files,
// most significant bit first, bits after the last pixel 0), 8 bits (palette
// indices; 4-bit files widened) or 24 bits (blue, green, red). The file is
// hostile: both sides at most kMaxBmpRowSide, the palette count at most what
// the depth allows, and every row must lie inside the file, or it is refused
// at Open.
//
// Written: 1 bit with a palette of two colours, 8 bits with a palette of up
// to 256 colours, 24 bits; bottom-up (the usual layout), the rows given from
// the top. Close answers whether every row was written and the file is
// complete on disk.
//
// Threads: an object serves one thread at a time; the caller owns it.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace platform {

// The largest width and height of a BMP file read or written row by row.
inline constexpr std::int32_t kMaxBmpRowSide = 1000000;

struct TBmpRowInfo {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  bool TopDown = false;           // stored row 0 is the top row
  std::int32_t BitsPerPixel = 0;  // as delivered: 1, 8 or 24
  std::int32_t ColorCount = 0;    // palette colours (1 and 8 bits), else 0
  std::array<std::uint32_t, 256> Palette{};  // red in the low byte; unused entries 0
};

class TBmpRowReader {
 public:
  TBmpRowReader() = default;
  ~TBmpRowReader();
  TBmpRowReader(const TBmpRowReader&) = delete;
  TBmpRowReader& operator=(const TBmpRowReader&) = delete;

  // Opens the file and reads its headers; false for a file that cannot be
  // read or is no BMP image this reader takes.
  bool Open(const std::string& Path);
  const TBmpRowInfo& Info() const { return info_; }
  // The row's bytes as delivered: (W + 7) / 8, W or 3 × W. False when the
  // row is out of range, the buffer too small or the file cannot be read.
  bool ReadRow(std::int32_t StoredRow, std::span<std::uint8_t> Out);
  void Close();

 private:
  int fd_ = -1;
  TBmpRowInfo info_;
  std::int32_t fileBits_ = 0;
  std::uint64_t dataOffset_ = 0;
  std::uint64_t stride_ = 0;
  std::array<std::uint32_t, 3> masks_{};  // red, green, blue of 16 and 32 bits
  std::string raw_;
};

class TBmpRowWriter {
 public:
  TBmpRowWriter() = default;
  ~TBmpRowWriter();
  TBmpRowWriter(const TBmpRowWriter&) = delete;
  TBmpRowWriter& operator=(const TBmpRowWriter&) = delete;

  // Creates the file: BitsPerPixel 1 (Palette of 1 or 2 colours, white and
  // black when empty), 8 (up to 256 colours; a grey ramp when empty) or 24
  // (Palette ignored). Dpi is recorded as the resolution. False when the
  // arguments are out of range or the file cannot be created.
  bool Open(const std::string& Path, std::int32_t BitsPerPixel, std::int32_t Width, std::int32_t Height,
            std::int32_t Dpi, std::span<const std::uint32_t> Palette);
  // The next row from the top: (W + 7) / 8, W or 3 × W bytes (blue, green,
  // red). False past the last row, for a short row or a failed write.
  bool WriteRow(std::span<const std::uint8_t> Row);
  // Closes the file: true when every row was written, flushed and closed.
  bool Close();

 private:
  std::FILE* file_ = nullptr;
  std::int32_t bits_ = 0, width_ = 0, height_ = 0, next_ = 0;
  std::uint64_t dataOffset_ = 0, stride_ = 0;
  bool failed_ = false;
  std::string row_;
};

}  // namespace platform
