/*
 * Reads and writes uncompressed BMP files row by row, holding one row in memory. The reader's Open
 * checks the headers and works out the palette or masks, the row stride and the offset of the
 * pixel data; ReadRow then computes a row's place from these, so rows may be asked for in any
 * order. The writer's Open puts out the complete header first, WriteRow takes rows strictly from
 * the top and stores them from the file's end backwards, and Close tells whether the file is
 * whole. A failed write sticks: later rows are refused and Close answers false.
 */
#include "platform/paint/bmprows.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>

namespace platform {

namespace {

std::uint32_t BmpU16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
// The top byte is widened to unsigned before its shift: as a promoted int, a value of 0x80 or more
// would run into the sign bit.
std::uint32_t BmpU32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
void BmpPut16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void BmpPut32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Reads exactly Size bytes at Offset; false on a short read or an error.
bool BmpReadAt(int Fd, std::uint64_t Offset, void* Data, std::size_t Size) {
  auto* out = static_cast<std::uint8_t*>(Data);
  while (Size > 0) {
    const ssize_t n = ::pread(Fd, out, Size, static_cast<off_t>(Offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    out += n;
    Offset += static_cast<std::uint64_t>(n);
    Size -= static_cast<std::size_t>(n);
  }
  return true;
}

// One channel of a 16- or 32-bit pixel through its mask, scaled to 8 bits.
std::uint8_t BmpMaskedChannel(std::uint32_t Pixel, std::uint32_t Mask) {
  if (Mask == 0) return 0;
  const int shift = std::countr_zero(Mask);
  const std::uint32_t m = Mask >> shift;
  const int width = std::bit_width(m);
  const std::uint32_t v = (Pixel >> shift) & m;
  if (width >= 8) return static_cast<std::uint8_t>(v >> (width - 8));
  return static_cast<std::uint8_t>(v * 255 / m);
}

// A mask is taken when its set bits are one run (a hostile mask of scattered
// bits would still decode, but is no BMP any writer makes).
bool BmpMaskUsable(std::uint32_t Mask) {
  if (Mask == 0) return true;
  // A single run, shifted down, is all ones, so adding 1 clears every bit of it: 0x7C00 becomes
  // 31, and 31 & 32 is 0. Mask 0x0A becomes 5, and 5 & 6 is 4, so it is refused.
  const std::uint32_t m = Mask >> std::countr_zero(Mask);
  return (m & (m + 1)) == 0;
}

}  // namespace

TBmpRowReader::~TBmpRowReader() { Close(); }

void TBmpRowReader::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  info_ = {};
}

// Each refusal goes through Close, so a failed Open leaves no descriptor and an empty Info.
bool TBmpRowReader::Open(const std::string& Path) {
  Close();
  fd_ = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return false;
  struct stat st {};
  // Room for the file header and the largest info header accepted. The first 18 bytes include the
  // info header's own size, which must be checked before the rest is read into this buffer.
  std::uint8_t head[14 + 124] = {};
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || !BmpReadAt(fd_, 0, head, 18) || head[0] != 'B' ||
      head[1] != 'M') {
    Close();
    return false;
  }
  const auto fileSize = static_cast<std::uint64_t>(st.st_size);
  const std::uint32_t headerSize = BmpU32(head + 14);
  const bool core = headerSize == 12;
  if (!core && (headerSize < 40 || headerSize > 124)) {
    Close();
    return false;
  }
  if (!BmpReadAt(fd_, 18, head + 18, headerSize - 4)) {
    Close();
    return false;
  }
  const std::uint8_t* h = head + 14;
  std::int64_t width = 0, height = 0;
  std::uint32_t planes = 0, bits = 0, compression = 0, used = 0;
  if (core) {
    width = BmpU16(h + 4);
    height = BmpU16(h + 6);
    planes = BmpU16(h + 8);
    bits = BmpU16(h + 10);
  } else {
    // The sides are signed here, and a negative height means top-down: -200 is 200 rows, top row
    // first. The 64-bit variables let even the smallest 32-bit value be negated.
    width = static_cast<std::int32_t>(BmpU32(h + 4));
    height = static_cast<std::int32_t>(BmpU32(h + 8));
    planes = BmpU16(h + 12);
    bits = BmpU16(h + 14);
    compression = BmpU32(h + 16);
    used = BmpU32(h + 32);
  }
  info_.TopDown = height < 0;
  if (height < 0) height = -height;
  const bool paletted = bits == 1 || bits == 4 || bits == 8;
  const bool masked = (bits == 16 || bits == 32) && compression == 3;
  if (planes != 1 || width < 1 || height < 1 || width > kMaxBmpRowSide || height > kMaxBmpRowSide ||
      !(paletted || bits == 16 || bits == 24 || bits == 32) || !(compression == 0 || masked) ||
      (core && !paletted && bits != 24)) {
    Close();
    return false;
  }
  std::uint64_t tableOffset = 14 + headerSize;
  if (bits == 16) masks_ = {0x7C00, 0x03E0, 0x001F};
  if (bits == 32) masks_ = {0xFF0000, 0x00FF00, 0x0000FF};
  if (masked) {
    std::uint8_t m[12];
    // Headers of 52 bytes or more contain the masks; shorter ones have them directly behind the
    // header.
    if (headerSize >= 52) {
      std::copy(h + 40, h + 52, m);
    } else {
      if (!BmpReadAt(fd_, tableOffset, m, 12)) {
        Close();
        return false;
      }
      tableOffset += 12;
    }
    masks_ = {BmpU32(m), BmpU32(m + 4), BmpU32(m + 8)};
    if (!std::all_of(masks_.begin(), masks_.end(), BmpMaskUsable)) {
      Close();
      return false;
    }
  }
  if (paletted) {
    const std::uint32_t most = 1u << bits;
    // A count of 0 means the full palette, and a larger one is cut to what the depth allows, so at
    // most 256 entries of 4 bytes reach the table.
    const std::uint32_t count = used == 0 || used > most ? most : used;
    const std::uint32_t entry = core ? 3 : 4;
    std::uint8_t table[256 * 4];
    if (!BmpReadAt(fd_, tableOffset, table, count * entry)) {
      Close();
      return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint8_t* e = table + i * entry;
      info_.Palette[i] = e[2] | (e[1] << 8) | (static_cast<std::uint32_t>(e[0]) << 16);
    }
    info_.ColorCount = static_cast<std::int32_t>(count);
  }
  fileBits_ = static_cast<std::int32_t>(bits);
  info_.Width = static_cast<std::int32_t>(width);
  info_.Height = static_cast<std::int32_t>(height);
  info_.BitsPerPixel = bits == 1 ? 1 : paletted ? 8 : 24;
  // Rows are padded to whole 4-byte units: 10 pixels of 24 bits are 240 bits, giving 271 / 32 = 8
  // units, or 32 bytes.
  stride_ = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
  dataOffset_ = BmpU32(head + 10);
  // Every row lies inside the file.
  if (dataOffset_ < 14 + headerSize || dataOffset_ > fileSize ||
      stride_ * static_cast<std::uint64_t>(height) > fileSize - dataOffset_) {
    Close();
    return false;
  }
  return true;
}

bool TBmpRowReader::ReadRow(std::int32_t StoredRow, std::span<std::uint8_t> Out) {
  if (fd_ < 0 || StoredRow < 0 || StoredRow >= info_.Height) return false;
  const auto w = static_cast<std::size_t>(info_.Width);
  const std::size_t need = info_.BitsPerPixel == 1 ? (w + 7) / 8 : info_.BitsPerPixel == 8 ? w : 3 * w;
  if (Out.size() < need) return false;
  raw_.resize(stride_);
  auto* raw = reinterpret_cast<std::uint8_t*>(raw_.data());
  if (!BmpReadAt(fd_, dataOffset_ + stride_ * static_cast<std::uint64_t>(StoredRow), raw, stride_)) return false;
  switch (fileBits_) {
    case 1:
      std::copy(raw, raw + need, Out.begin());
      // Clears the padding bits: for 10 pixels, 0xFF00 >> 2 has the low byte 0xC0, which keeps the
      // last two pixels.
      if (w % 8 != 0) Out[need - 1] &= static_cast<std::uint8_t>(0xFF00u >> (w % 8));
      break;
    case 4:
      // The high half of a byte is the left pixel: 0x3A gives indices 3 and 10.
      for (std::size_t x = 0; x < w; ++x) Out[x] = (raw[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0x0F;
      break;
    case 8:
    case 24:
      std::copy(raw, raw + need, Out.begin());
      break;
    default:
      for (std::size_t x = 0; x < w; ++x) {
        const std::uint32_t p = fileBits_ == 16 ? BmpU16(raw + 2 * x) : BmpU32(raw + 4 * x);
        // The masks are kept red first, but pixels are delivered blue first.
        Out[3 * x] = BmpMaskedChannel(p, masks_[2]);
        Out[3 * x + 1] = BmpMaskedChannel(p, masks_[1]);
        Out[3 * x + 2] = BmpMaskedChannel(p, masks_[0]);
      }
      break;
  }
  return true;
}

// An unfinished file is closed but stays on disk, and the outcome is not reported; only Close does
// that.
TBmpRowWriter::~TBmpRowWriter() {
  if (file_ != nullptr) std::fclose(file_);
}

bool TBmpRowWriter::Open(const std::string& Path, std::int32_t BitsPerPixel, std::int32_t Width,
                         std::int32_t Height, std::int32_t Dpi, std::span<const std::uint32_t> Palette) {
  if (file_ != nullptr) return false;
  if (!(BitsPerPixel == 1 || BitsPerPixel == 8 || BitsPerPixel == 24) || Width < 1 || Height < 1 ||
      Width > kMaxBmpRowSide || Height > kMaxBmpRowSide || Palette.size() > 256 ||
      (BitsPerPixel == 1 && Palette.size() > 2)) {
    return false;
  }
  std::uint32_t colors[256] = {};
  std::size_t count = 0;
  if (BitsPerPixel == 1) {
    colors[0] = 0xFFFFFF;  // paper; 1 = ink, black
    // A palette of one colour replaces just the paper; the ink stays black. Two entries are
    // written in either case.
    std::copy(Palette.begin(), Palette.end(), colors);
    count = 2;
  } else if (BitsPerPixel == 8) {
    if (Palette.empty()) {
      for (std::uint32_t i = 0; i < 256; ++i) colors[i] = i * 0x010101u;
      count = 256;
    } else {
      std::copy(Palette.begin(), Palette.end(), colors);
      count = Palette.size();
    }
  }
  bits_ = BitsPerPixel;
  width_ = Width;
  height_ = Height;
  next_ = 0;
  failed_ = false;
  stride_ = (static_cast<std::uint64_t>(Width) * static_cast<std::uint64_t>(BitsPerPixel) + 31) / 32 * 4;
  // Both headers and the 4-byte palette entries come before the pixels: 62 bytes for 1 bit, 1078
  // for a full 8-bit palette, 54 for 24 bits.
  dataOffset_ = 14 + 40 + 4 * count;
  const std::uint64_t total = dataOffset_ + stride_ * static_cast<std::uint64_t>(Height);
  if (total > 0xFFFFFFFFu) return false;  // the header's 32-bit sizes
  std::string head(dataOffset_, '\0');
  auto* p = reinterpret_cast<std::uint8_t*>(head.data());
  p[0] = 'B';
  p[1] = 'M';
  BmpPut32(p + 2, static_cast<std::uint32_t>(total));
  BmpPut32(p + 10, static_cast<std::uint32_t>(dataOffset_));
  BmpPut32(p + 14, 40);
  BmpPut32(p + 18, static_cast<std::uint32_t>(Width));
  BmpPut32(p + 22, static_cast<std::uint32_t>(Height));  // positive: bottom-up
  BmpPut16(p + 26, 1);
  BmpPut16(p + 28, static_cast<std::uint32_t>(BitsPerPixel));
  BmpPut32(p + 34, static_cast<std::uint32_t>(stride_ * static_cast<std::uint64_t>(Height)));
  // Dots per inch become pixels per metre: 96 gives 3779.5, stored as 3780. The clamp keeps the
  // result within 32 bits.
  const auto ppm = static_cast<std::uint32_t>(std::lround(std::clamp(Dpi, 0, 1000000) * 10000.0 / 254.0));
  BmpPut32(p + 38, ppm);
  BmpPut32(p + 42, ppm);
  BmpPut32(p + 46, BitsPerPixel == 24 ? 0 : static_cast<std::uint32_t>(count));
  for (std::size_t i = 0; i < count; ++i) {
    std::uint8_t* e = p + 54 + 4 * i;
    e[0] = static_cast<std::uint8_t>(colors[i] >> 16);
    e[1] = static_cast<std::uint8_t>(colors[i] >> 8);
    e[2] = static_cast<std::uint8_t>(colors[i]);
  }
  file_ = std::fopen(Path.c_str(), "wb");
  if (file_ == nullptr) return false;
  // The file stays open after a failed header write, until Close or the destructor.
  if (std::fwrite(head.data(), 1, head.size(), file_) != head.size()) failed_ = true;
  return !failed_;
}

bool TBmpRowWriter::WriteRow(std::span<const std::uint8_t> Row) {
  if (file_ == nullptr || failed_ || next_ >= height_) return false;
  const auto w = static_cast<std::size_t>(width_);
  const std::size_t need = bits_ == 1 ? (w + 7) / 8 : bits_ == 8 ? w : 3 * w;
  if (Row.size() < need) return false;
  // Zeroes the whole stride first, so the padding never carries bytes of the previous row.
  row_.assign(stride_, '\0');
  std::copy(Row.begin(), Row.begin() + static_cast<std::ptrdiff_t>(need), row_.begin());
  if (bits_ == 1 && w % 8 != 0) row_[need - 1] = static_cast<char>(row_[need - 1] & (0xFF00 >> (w % 8)));
  // Rows come from the top; the file stores the bottom row first.
  const std::uint64_t at = dataOffset_ + stride_ * static_cast<std::uint64_t>(height_ - 1 - next_);
  if (std::fseek(file_, static_cast<long>(at), SEEK_SET) != 0 ||
      std::fwrite(row_.data(), 1, row_.size(), file_) != row_.size()) {
    failed_ = true;
    return false;
  }
  ++next_;
  return true;
}

bool TBmpRowWriter::Close() {
  if (file_ == nullptr) return false;
  bool ok = !failed_ && next_ == height_;
  // The flush and the close stand before "&& ok" so that they run even after an earlier failure.
  ok = std::fflush(file_) == 0 && ok;
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  return ok;
}

}  // namespace platform
