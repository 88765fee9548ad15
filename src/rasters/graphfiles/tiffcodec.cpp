// TIFF files through libtiff's scanline interface, over a file descriptor
// of our own so that every write and the close reach the caller. libtiff's
// messages are swallowed: the library's handlers print nothing.
//
// Read: the first image of the file, in strips or in tiles, uncompressed,
// PackBits, LZW or CCITT group 4; two-colour and grey (black
// or white as zero, 1 to 16 bits), palette (1 to 8 bits) and RGB (8 or 16
// bits, with an alpha blended over white paper), samples interleaved. 1 bit
// stays 1 bit with its two colours; 2 and 4 bits widen to 8-bit indices; 16
// bits keep their high byte. The orientation tag's bottom-left start
// reports a bottom-up file; other orientations are read as top-left. Rows
// are decoded from the start of their strip (or on from the last row read in
// it), so that reading a single-strip file from its end costs a pass over
// the strip per row. A tiled file is read a row of tiles at a time: the
// row of tiles holding the row asked is decoded into a band of the image's
// width and one tile's height, and the band's rows are served from it; only
// one band is held, so an earlier band is decoded again when asked. Tile
// sides must be multiples of 16 (as the format requires) and the tile and
// the band within kMaxTiffBandBytes.
// Written: white-black 1 bit (white as zero) and black-white 1 bit in group
// 4, other 1-bit pairs and 8 bits as a palette in PackBits or LZW (8 bits
// without palette as grey), 24 bits as RGB in LZW; the resolution in dots
// per inch.
#include <fcntl.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <mutex>
#include <string>
#include <vector>

#include "rasters/graphfiles/graphcodec.h"

namespace graphfiles {

namespace {

// The descriptor behind a TIFF handle and whether a write failed.
struct TTiffFile {
  int Fd = -1;
  bool Failed = false;
};

tmsize_t TiffReadProc(thandle_t H, void* Data, tmsize_t Size) {
  auto* f = static_cast<TTiffFile*>(H);
  auto* out = static_cast<char*>(Data);
  tmsize_t done = 0;
  while (done < Size) {
    const ssize_t n = ::read(f->Fd, out + done, static_cast<std::size_t>(Size - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += n;
  }
  return done;
}

tmsize_t TiffWriteProc(thandle_t H, void* Data, tmsize_t Size) {
  auto* f = static_cast<TTiffFile*>(H);
  const auto* in = static_cast<const char*>(Data);
  tmsize_t done = 0;
  while (done < Size) {
    const ssize_t n = ::write(f->Fd, in + done, static_cast<std::size_t>(Size - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      f->Failed = true;
      return -1;
    }
    done += n;
  }
  return done;
}

toff_t TiffSeekProc(thandle_t H, toff_t Offset, int Whence) {
  const off_t at = ::lseek(static_cast<TTiffFile*>(H)->Fd, static_cast<off_t>(Offset), Whence);
  return at < 0 ? static_cast<toff_t>(-1) : static_cast<toff_t>(at);
}

// The descriptor is closed by its owner, who sees the result.
int TiffCloseProc(thandle_t) { return 0; }

toff_t TiffSizeProc(thandle_t H) {
  struct stat st {};
  return ::fstat(static_cast<TTiffFile*>(H)->Fd, &st) == 0 ? static_cast<toff_t>(st.st_size) : 0;
}

int TiffMapProc(thandle_t, void**, toff_t*) { return 0; }
void TiffUnmapProc(thandle_t, void*, toff_t) {}

int TiffQuiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// The most one decoded tile or one band of tile rows may take.
constexpr std::uint64_t kMaxTiffBandBytes = std::uint64_t{256} << 20;

// Opens a handle over the descriptor, its messages swallowed and no single
// allocation above 256 MiB.
TIFF* TiffOpen(const std::string& Name, const char* Mode, TTiffFile* File) {
  static std::once_flag once;
  std::call_once(once, [] {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
  });
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (options == nullptr) return nullptr;
  TIFFOpenOptionsSetErrorHandlerExtR(options, TiffQuiet, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, TiffQuiet, nullptr);
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t{256} << 20);
  TIFF* tif = TIFFClientOpenExt(Name.c_str(), Mode, File, TiffReadProc, TiffWriteProc, TiffSeekProc,
                                TiffCloseProc, TiffSizeProc, TiffMapProc, TiffUnmapProc, options);
  TIFFOpenOptionsFree(options);
  return tif;
}

class TTiffSource final : public TRowSource {
 public:
  ~TTiffSource() override {
    if (tif_ != nullptr) TIFFClose(tif_);
    if (file_.Fd >= 0) ::close(file_.Fd);
  }

  bool Open(const std::string& Path) {
    file_.Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file_.Fd < 0) return false;
    tif_ = TiffOpen(Path, "rm", &file_);
    if (tif_ == nullptr) return false;
    std::uint32_t width = 0, height = 0;
    std::uint16_t bits = 1, samples = 1, photometric = 0, planar = PLANARCONFIG_CONTIG, compression = 0,
                  orientation = ORIENTATION_TOPLEFT;
    if (!TIFFGetField(tif_, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tif_, TIFFTAG_IMAGELENGTH, &height) ||
        !TIFFGetField(tif_, TIFFTAG_PHOTOMETRIC, &photometric)) {
      return false;
    }
    TIFFGetFieldDefaulted(tif_, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif_, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif_, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif_, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tif_, TIFFTAG_ORIENTATION, &orientation);
    if (width < 1 || height < 1 || width > static_cast<std::uint32_t>(kMaxGraphSide) ||
        height > static_cast<std::uint32_t>(kMaxGraphSide)) {
      return false;
    }
    if (!(compression == COMPRESSION_NONE || compression == COMPRESSION_PACKBITS ||
          compression == COMPRESSION_LZW || compression == COMPRESSION_CCITTFAX4) ||
        !TIFFIsCODECConfigured(compression)) {
      return false;
    }
    const bool grey = photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK;
    if (grey && samples == 1 && (bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16)) {
      kind_ = TKind::Grey;
    } else if (photometric == PHOTOMETRIC_PALETTE && samples == 1 &&
               (bits == 1 || bits == 2 || bits == 4 || bits == 8)) {
      kind_ = TKind::Palette;
    } else if (photometric == PHOTOMETRIC_RGB && (samples == 3 || samples == 4) && (bits == 8 || bits == 16) &&
               planar == PLANARCONFIG_CONTIG) {
      kind_ = TKind::Rgb;
    } else {
      return false;
    }
    bits_ = bits;
    samples_ = samples;
    info_.Width = static_cast<std::int32_t>(width);
    info_.Height = static_cast<std::int32_t>(height);
    info_.TopDown = orientation != ORIENTATION_BOTLEFT;
    info_.BitsPerPixel = kind_ == TKind::Rgb ? 24 : bits == 1 ? 1 : 8;
    if (kind_ == TKind::Grey) {
      const int levels = bits >= 8 ? 256 : 1 << bits;
      info_.ColorCount = levels;
      for (int i = 0; i < levels; ++i) {
        const int v = i * 255 / (levels - 1);
        info_.Palette[i] = static_cast<std::uint32_t>(photometric == PHOTOMETRIC_MINISWHITE ? 255 - v : v) * 0x010101u;
      }
    } else if (kind_ == TKind::Palette) {
      std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
      if (!TIFFGetField(tif_, TIFFTAG_COLORMAP, &red, &green, &blue) || red == nullptr || green == nullptr ||
          blue == nullptr) {
        return false;
      }
      info_.ColorCount = 1 << bits;  // libtiff holds 2^bits entries
      for (int i = 0; i < info_.ColorCount; ++i) {
        info_.Palette[i] = (red[i] >> 8) | (green[i] & 0xFF00) | (static_cast<std::uint32_t>(blue[i] >> 8) << 16);
      }
    }
    const tmsize_t scanline = TIFFScanlineSize(tif_);
    const std::uint64_t wanted = (static_cast<std::uint64_t>(width) * bits * samples + 7) / 8;
    if (scanline <= 0 || static_cast<std::uint64_t>(scanline) > kMaxGraphRowBytes ||
        static_cast<std::uint64_t>(scanline) < wanted) {
      return false;
    }
    if (TIFFIsTiled(tif_)) return OpenTiles(static_cast<std::uint64_t>(scanline));
    std::uint32_t rowsPerStrip = 0;
    TIFFGetFieldDefaulted(tif_, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    rowsPerStrip_ = static_cast<std::int32_t>(std::clamp<std::uint32_t>(rowsPerStrip, 1, height));
    raw_.resize(static_cast<std::size_t>(scanline));
    return true;
  }

  // Checks the tile layout and sizes the tile and band buffers. Scanline is
  // the bytes of one image row as libtiff counts them.
  bool OpenTiles(std::uint64_t Scanline) {
    std::uint32_t tileWidth = 0, tileHeight = 0;
    if (!TIFFGetField(tif_, TIFFTAG_TILEWIDTH, &tileWidth) || !TIFFGetField(tif_, TIFFTAG_TILELENGTH, &tileHeight) ||
        tileWidth < 16 || tileHeight < 16 || tileWidth % 16 != 0 || tileHeight % 16 != 0 ||
        tileWidth > static_cast<std::uint32_t>(kMaxGraphSide) ||
        tileHeight > static_cast<std::uint32_t>(kMaxGraphSide)) {
      return false;
    }
    const std::uint64_t tileRow = (std::uint64_t{tileWidth} * bits_ * samples_ + 7) / 8;
    const std::uint64_t tileBytes = tileRow * tileHeight;
    const tmsize_t libTile = TIFFTileSize(tif_), libTileRow = TIFFTileRowSize(tif_);
    if (tileBytes > kMaxTiffBandBytes || libTile <= 0 || libTileRow <= 0 ||
        static_cast<std::uint64_t>(libTile) != tileBytes || static_cast<std::uint64_t>(libTileRow) != tileRow) {
      return false;
    }
    // The band: the whole image width (as a scanline), one tile high but no
    // higher than the image.
    const std::uint32_t bandHeight = std::min<std::uint32_t>(tileHeight, static_cast<std::uint32_t>(info_.Height));
    if (Scanline * bandHeight > kMaxTiffBandBytes) return false;
    tileWidth_ = tileWidth;
    tileHeight_ = static_cast<std::int32_t>(tileHeight);
    tileRowBytes_ = static_cast<std::size_t>(tileRow);
    scanline_ = static_cast<std::size_t>(Scanline);
    tile_.resize(static_cast<std::size_t>(tileBytes));
    band_.resize(scanline_ * bandHeight);
    bandStart_ = -1;
    return true;
  }

  // Decodes the row of tiles starting at image row Start into the band.
  bool ReadBand(std::int32_t Start) {
    bandStart_ = -1;
    const auto rows = static_cast<std::size_t>(std::min(tileHeight_, info_.Height - Start));
    const auto w = static_cast<std::uint32_t>(info_.Width);
    for (std::uint32_t x = 0; x < w; x += tileWidth_) {
      const ttile_t tile = TIFFComputeTile(tif_, x, static_cast<std::uint32_t>(Start), 0, 0);
      if (TIFFReadEncodedTile(tif_, tile, tile_.data(), static_cast<tmsize_t>(tile_.size())) !=
          static_cast<tmsize_t>(tile_.size())) {
        return false;
      }
      // Tile sides are multiples of 16 pixels, so each tile starts on a byte
      // of the row; the last tile of the row is cut at the image's edge.
      const std::size_t at = static_cast<std::size_t>(x / tileWidth_) * tileRowBytes_;
      const std::size_t n = std::min(tileRowBytes_, scanline_ - at);
      for (std::size_t r = 0; r < rows; ++r) {
        std::copy_n(tile_.begin() + static_cast<std::ptrdiff_t>(r * tileRowBytes_), n,
                    band_.begin() + static_cast<std::ptrdiff_t>(r * scanline_ + at));
      }
    }
    bandStart_ = Start;
    return true;
  }

  bool ReadRow(std::int32_t Row, std::span<std::uint8_t> Out) override {
    if (Row < 0 || Row >= info_.Height || Out.size() < ColorLineBytes(info_.BitsPerPixel, info_.Width)) return false;
    const std::uint8_t* raw = raw_.data();
    if (tileHeight_ > 0) {
      const std::int32_t start = Row / tileHeight_ * tileHeight_;
      if (start != bandStart_ && !ReadBand(start)) return false;
      raw = band_.data() + static_cast<std::size_t>(Row - start) * scanline_;
    } else if (!ReadStripRow(Row)) {
      return false;
    }
    Convert(raw, Out);
    return true;
  }

 private:
  enum class TKind { Grey, Palette, Rgb };
  static bool HostIsBigEndian() {
    const std::uint16_t probe = 1;
    return *reinterpret_cast<const std::uint8_t*>(&probe) == 0;
  }

  // Decodes stored row Row of a striped file into raw_.
  bool ReadStripRow(std::int32_t Row) {
    // Most codecs cannot skip rows: a row is reached by decoding from the
    // start of its strip, or from the next row when it lies ahead in the
    // strip under way.
    const std::int32_t stripStart = Row / rowsPerStrip_ * rowsPerStrip_;
    std::int32_t from = next_ > stripStart && next_ <= Row ? next_ : stripStart;
    for (; from <= Row; ++from) {
      if (TIFFReadScanline(tif_, raw_.data(), static_cast<std::uint32_t>(from), 0) < 0) {
        next_ = -1;
        return false;
      }
      next_ = from + 1;
    }
    return true;
  }

  // One row as the file stores it (Raw) into the colour-line form.
  void Convert(const std::uint8_t* Raw, std::span<std::uint8_t> Out) const {
    const auto w = static_cast<std::size_t>(info_.Width);
    if (kind_ == TKind::Rgb) {
      const std::size_t step = samples_ * (bits_ / 8);
      const std::size_t high = bits_ == 16 ? (HostIsBigEndian() ? 0 : 1) : 0;  // the high byte of a sample
      for (std::size_t x = 0; x < w; ++x) {
        const std::uint8_t* p = Raw + x * step;
        const std::size_t size = bits_ / 8;
        const std::uint8_t r = p[high], g = p[size + high], b = p[2 * size + high];
        const std::uint8_t a = samples_ == 4 ? p[3 * size + high] : 255;
        Out[3 * x] = OverWhite(b, a);
        Out[3 * x + 1] = OverWhite(g, a);
        Out[3 * x + 2] = OverWhite(r, a);
      }
    } else if (bits_ == 1) {
      const std::size_t n = (w + 7) / 8;
      std::copy_n(Raw, n, Out.begin());
      if (w % 8 != 0) Out[n - 1] = static_cast<std::uint8_t>(Out[n - 1] & (0xFF00u >> (w % 8)));
    } else if (bits_ == 8) {
      std::copy_n(Raw, w, Out.begin());
    } else if (bits_ == 16) {
      const std::size_t high = HostIsBigEndian() ? 0 : 1;
      for (std::size_t x = 0; x < w; ++x) Out[x] = Raw[2 * x + high];
    } else {
      // 2 or 4 bits, most significant first.
      const std::size_t per = 8 / bits_;
      const unsigned mask = (1u << bits_) - 1;
      for (std::size_t x = 0; x < w; ++x) {
        const unsigned shift = static_cast<unsigned>(8 - bits_ * (x % per + 1));
        Out[x] = static_cast<std::uint8_t>((Raw[x / per] >> shift) & mask);
      }
    }
  }

  TTiffFile file_;
  TIFF* tif_ = nullptr;
  TKind kind_ = TKind::Grey;
  std::size_t bits_ = 1, samples_ = 1;
  std::int32_t rowsPerStrip_ = 1;
  std::int32_t next_ = 0;  // the row after the last one decoded
  std::vector<std::uint8_t> raw_;
  // Tiled files: tile sides (tileHeight_ 0 for strips), bytes of a tile's
  // row and of an image row, the decoded tile, and the band of tile rows
  // with the image row it starts at (-1 when none is held).
  std::uint32_t tileWidth_ = 0;
  std::int32_t tileHeight_ = 0;
  std::size_t tileRowBytes_ = 0, scanline_ = 0;
  std::vector<std::uint8_t> tile_, band_;
  std::int32_t bandStart_ = -1;
};

class TTiffSink final : public TRowSink {
 public:
  ~TTiffSink() override { Release(); }

  bool Open(const std::string& Path, std::int32_t BitsPerPixel, std::int32_t Width, std::int32_t Height,
            std::int32_t Dpi, std::span<const std::uint32_t> Palette) {
    bits_ = BitsPerPixel;
    width_ = Width;
    height_ = Height;
    file_.Fd = ::open(Path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (file_.Fd < 0) return false;
    tif_ = TiffOpen(Path, "w", &file_);
    if (tif_ == nullptr) return false;
    const auto white = [](std::uint32_t c) { return (c & 0xFFFFFF) == 0xFFFFFF; };
    const auto black = [](std::uint32_t c) { return (c & 0xFFFFFF) == 0; };
    std::uint16_t photometric = PHOTOMETRIC_RGB, compression = COMPRESSION_LZW, samples = 1;
    if (BitsPerPixel == 1 && (Palette.empty() || (Palette.size() == 2 && white(Palette[0]) && black(Palette[1])))) {
      photometric = PHOTOMETRIC_MINISWHITE;
      compression = COMPRESSION_CCITTFAX4;
    } else if (BitsPerPixel == 1 && Palette.size() == 2 && black(Palette[0]) && white(Palette[1])) {
      photometric = PHOTOMETRIC_MINISBLACK;
      compression = COMPRESSION_CCITTFAX4;
    } else if (BitsPerPixel == 24) {
      samples = 3;
    } else if (Palette.empty()) {
      photometric = PHOTOMETRIC_MINISBLACK;
    } else {
      photometric = PHOTOMETRIC_PALETTE;
      if (BitsPerPixel == 1) compression = COMPRESSION_PACKBITS;
    }
    const auto sampleBits = static_cast<std::uint16_t>(BitsPerPixel == 24 ? 8 : BitsPerPixel);
    bool ok = TIFFSetField(tif_, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(Width)) &&
              TIFFSetField(tif_, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(Height)) &&
              TIFFSetField(tif_, TIFFTAG_BITSPERSAMPLE, sampleBits) &&
              TIFFSetField(tif_, TIFFTAG_SAMPLESPERPIXEL, samples) &&
              TIFFSetField(tif_, TIFFTAG_PHOTOMETRIC, photometric) &&
              TIFFSetField(tif_, TIFFTAG_COMPRESSION, compression) &&
              TIFFSetField(tif_, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
              TIFFSetField(tif_, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif_, 0));
    if (ok && Dpi > 0) {
      ok = TIFFSetField(tif_, TIFFTAG_XRESOLUTION, static_cast<double>(Dpi)) &&
           TIFFSetField(tif_, TIFFTAG_YRESOLUTION, static_cast<double>(Dpi)) &&
           TIFFSetField(tif_, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    }
    if (ok && photometric == PHOTOMETRIC_PALETTE) {
      // The colour map always has 2^bits entries; the colours beyond the
      // palette are black.
      const std::size_t n = std::size_t{1} << BitsPerPixel;
      std::vector<std::uint16_t> red(n, 0), green(n, 0), blue(n, 0);
      for (std::size_t i = 0; i < Palette.size(); ++i) {
        red[i] = static_cast<std::uint16_t>((Palette[i] & 0xFF) * 257);
        green[i] = static_cast<std::uint16_t>(((Palette[i] >> 8) & 0xFF) * 257);
        blue[i] = static_cast<std::uint16_t>(((Palette[i] >> 16) & 0xFF) * 257);
      }
      ok = TIFFSetField(tif_, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    }
    failed_ = !ok;
    return ok;
  }

  bool WriteRow(std::span<const std::uint8_t> Row) override {
    const std::size_t n = ColorLineBytes(bits_, width_);
    if (tif_ == nullptr || failed_ || next_ >= height_ || Row.size() < n) return false;
    row_.assign(Row.begin(), Row.begin() + static_cast<std::ptrdiff_t>(n));
    if (bits_ == 24) {
      for (std::size_t x = 0; x < n; x += 3) std::swap(row_[x], row_[x + 2]);  // blue, green, red to RGB
    }
    if (TIFFWriteScanline(tif_, row_.data(), static_cast<std::uint32_t>(next_), 0) < 0 || file_.Failed) {
      failed_ = true;
      return false;
    }
    ++next_;
    return true;
  }

  bool Close() override {
    bool ok = tif_ != nullptr && !failed_ && next_ == height_;
    if (tif_ != nullptr) {
      ok = TIFFFlush(tif_) == 1 && ok;
      TIFFClose(tif_);
      tif_ = nullptr;
    }
    ok = !file_.Failed && ok;
    if (file_.Fd >= 0) {
      ok = ::close(file_.Fd) == 0 && ok;
      file_.Fd = -1;
    }
    return ok;
  }

 private:
  void Release() {
    if (tif_ != nullptr) TIFFClose(tif_);
    tif_ = nullptr;
    if (file_.Fd >= 0) ::close(file_.Fd);
    file_.Fd = -1;
  }

  TTiffFile file_;
  TIFF* tif_ = nullptr;
  std::int32_t bits_ = 0, width_ = 0, height_ = 0, next_ = 0;
  bool failed_ = false;
  std::vector<std::uint8_t> row_;
};

}  // namespace

std::unique_ptr<TRowSource> OpenTiffSource(const std::string& Path) {
  auto source = std::make_unique<TTiffSource>();
  if (!source->Open(Path)) return nullptr;
  return source;
}

std::unique_ptr<TRowSink> CreateTiffSink(const std::string& Path, std::int32_t BitsPerPixel, std::int32_t Width,
                                         std::int32_t Height, std::int32_t Dpi,
                                         std::span<const std::uint32_t> Palette) {
  if (!SinkArgumentsValid(BitsPerPixel, Width, Height, Palette)) return nullptr;
  auto sink = std::make_unique<TTiffSink>();
  if (!sink->Open(Path, BitsPerPixel, Width, Height, Dpi, Palette)) return nullptr;
  return sink;
}

}  // namespace graphfiles
