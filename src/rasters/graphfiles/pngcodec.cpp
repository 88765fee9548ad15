// PNG files through libpng's row interface. libpng reports errors by a long
// jump: every call that may raise one runs in a small function of its own
// that sets the jump point and holds no object with a destructor, and the
// error and warning handlers print nothing.
//
// Read: every colour type and depth. Palettes of 1 bit stay 1 bit; 2- and
// 4-bit palettes and greys are widened to 8-bit indices (greys with a grey
// palette); 16-bit channels keep their high byte; colour is delivered as
// blue, green, red, and alpha is blended over white paper. A transparency
// chunk is ignored. Interlaced files are refused: their rows exist only
// after the last pass over the whole image, which would then have to be
// held in memory.
// Written: 1 bit (white-black as grey with 1 = black, other pairs as a
// palette), 8 bits (palette, or grey without one) and 24 bits; not
// interlaced, the resolution in the physical-size chunk.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "rasters/graphfiles/graphcodec.h"

namespace graphfiles {

namespace {

[[noreturn]] void PngFail(png_structp Png, png_const_charp) { png_longjmp(Png, 1); }
void PngQuiet(png_structp, png_const_charp) {}

// What the header says and how the rows are delivered.
struct TPngLayout {
  png_uint_32 Width = 0, Height = 0;
  int Depth = 0, ColorType = 0, Interlace = 0;
  png_colorp Palette = nullptr;
  int PaletteCount = 0;
  std::size_t RowBytes = 0;  // after the transformations
};

// Reads the header and sets the transformations. No destructor in this frame.
bool PngReadStart(png_structp Png, png_infop Info, std::FILE* File, TPngLayout* Out) {
  if (setjmp(png_jmpbuf(Png))) return false;
  png_init_io(Png, File);
  png_set_user_limits(Png, kMaxGraphSide, kMaxGraphSide);
  png_set_chunk_malloc_max(Png, 8u << 20);
  png_set_check_for_invalid_index(Png, 0);
  png_read_info(Png, Info);
  png_get_IHDR(Png, Info, &Out->Width, &Out->Height, &Out->Depth, &Out->ColorType, &Out->Interlace, nullptr,
               nullptr);
  if (Out->Interlace != PNG_INTERLACE_NONE) return false;
  if (Out->ColorType == PNG_COLOR_TYPE_PALETTE &&
      png_get_PLTE(Png, Info, &Out->Palette, &Out->PaletteCount) != PNG_INFO_PLTE) {
    return false;
  }
  if (Out->Depth == 16) png_set_strip_16(Png);
  if (Out->Depth == 2 || Out->Depth == 4) png_set_packing(Png);
  if (Out->ColorType & PNG_COLOR_MASK_COLOR) png_set_bgr(Png);
  png_read_update_info(Png, Info);
  Out->RowBytes = png_get_rowbytes(Png, Info);
  return true;
}

bool PngReadOne(png_structp Png, png_bytep Row) {
  if (setjmp(png_jmpbuf(Png))) return false;
  png_read_row(Png, Row, nullptr);
  return true;
}

class TPngSource final : public TRowSource {
 public:
  ~TPngSource() override {
    Stop();
    if (file_ != nullptr) std::fclose(file_);
  }

  bool Open(const std::string& Path) {
    file_ = std::fopen(Path.c_str(), "rb");
    if (file_ == nullptr || !Start()) return false;
    const TPngLayout& l = layout_;
    info_.Width = static_cast<std::int32_t>(l.Width);
    info_.Height = static_cast<std::int32_t>(l.Height);
    info_.TopDown = true;
    const bool color = (l.ColorType & PNG_COLOR_MASK_COLOR) != 0;
    const bool palette = l.ColorType == PNG_COLOR_TYPE_PALETTE;
    info_.BitsPerPixel = palette || !color ? (l.Depth == 1 ? 1 : 8) : 24;
    if (palette) {
      info_.ColorCount = std::min(l.PaletteCount, 256);
      for (int i = 0; i < info_.ColorCount; ++i) {
        const png_color c = l.Palette[i];
        info_.Palette[i] = c.red | (c.green << 8) | (static_cast<std::uint32_t>(c.blue) << 16);
      }
    } else if (!color) {
      // Greys: level i of 2^depth (16 bits read as 8).
      const int levels = l.Depth >= 8 ? 256 : 1 << l.Depth;
      info_.ColorCount = levels;
      for (int i = 0; i < levels; ++i) {
        info_.Palette[i] = static_cast<std::uint32_t>(i * 255 / (levels - 1)) * 0x010101u;
      }
    }
    // The transformed row holds the delivered line, or 2 or 4 bytes a pixel
    // with alpha.
    const std::size_t w = l.Width;
    const std::size_t raw = l.ColorType == PNG_COLOR_TYPE_GRAY_ALPHA  ? 2 * w
                            : l.ColorType == PNG_COLOR_TYPE_RGB_ALPHA ? 4 * w
                                                                      : ColorLineBytes(info_.BitsPerPixel, info_.Width);
    if (l.RowBytes > kMaxGraphRowBytes || l.RowBytes < raw) return false;
    raw_.resize(l.RowBytes);
    return true;
  }

  bool ReadRow(std::int32_t Row, std::span<std::uint8_t> Out) override {
    if (Row < 0 || Row >= info_.Height || Out.size() < ColorLineBytes(info_.BitsPerPixel, info_.Width)) return false;
    if (Row < next_ || png_ == nullptr) {
      // A sequential decoder: start again from the first row.
      Stop();
      if (std::fseek(file_, 0, SEEK_SET) != 0 || !Start()) return false;
    }
    while (next_ <= Row) {
      if (!PngReadOne(png_, raw_.data())) {
        Stop();
        return false;
      }
      ++next_;
    }
    Deliver(Out);
    return true;
  }

 private:
  bool Start() {
    next_ = 0;
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFail, PngQuiet);
    if (png_ == nullptr) return false;
    info_ptr_ = png_create_info_struct(png_);
    TPngLayout layout;
    if (info_ptr_ == nullptr || !PngReadStart(png_, info_ptr_, file_, &layout)) {
      Stop();
      return false;
    }
    // A restart must meet the same file.
    if (layout_.Width != 0 && (layout.Width != layout_.Width || layout.Height != layout_.Height ||
                               layout.RowBytes != layout_.RowBytes || layout.ColorType != layout_.ColorType)) {
      Stop();
      return false;
    }
    layout_ = layout;
    return true;
  }

  void Stop() {
    if (png_ != nullptr) png_destroy_read_struct(&png_, info_ptr_ != nullptr ? &info_ptr_ : nullptr, nullptr);
    png_ = nullptr;
    info_ptr_ = nullptr;
    layout_.Palette = nullptr;
  }

  void Deliver(std::span<std::uint8_t> Out) const {
    const auto w = static_cast<std::size_t>(info_.Width);
    switch (layout_.ColorType) {
      case PNG_COLOR_TYPE_GRAY_ALPHA:
        for (std::size_t x = 0; x < w; ++x) Out[x] = OverWhite(raw_[2 * x], raw_[2 * x + 1]);
        break;
      case PNG_COLOR_TYPE_RGB_ALPHA:
        for (std::size_t x = 0; x < w; ++x) {
          const std::uint8_t a = raw_[4 * x + 3];
          for (std::size_t c = 0; c < 3; ++c) Out[3 * x + c] = OverWhite(raw_[4 * x + c], a);
        }
        break;
      default: {
        const std::size_t n = ColorLineBytes(info_.BitsPerPixel, info_.Width);
        std::copy(raw_.begin(), raw_.begin() + static_cast<std::ptrdiff_t>(n), Out.begin());
        if (info_.BitsPerPixel == 1 && w % 8 != 0) {
          Out[n - 1] = static_cast<std::uint8_t>(Out[n - 1] & (0xFF00u >> (w % 8)));
        }
        break;
      }
    }
  }

  std::FILE* file_ = nullptr;
  png_structp png_ = nullptr;
  png_infop info_ptr_ = nullptr;
  TPngLayout layout_;
  std::int32_t next_ = 0;
  std::vector<std::uint8_t> raw_;
};

// Writing: the file and whether a write or flush failed.
struct TPngOutput {
  std::FILE* File = nullptr;
  bool Failed = false;
};

void PngWriteData(png_structp Png, png_bytep Data, png_size_t Size) {
  auto* out = static_cast<TPngOutput*>(png_get_io_ptr(Png));
  if (std::fwrite(Data, 1, Size, out->File) != Size) {
    out->Failed = true;
    png_error(Png, "write");
  }
}

void PngFlushData(png_structp Png) {
  auto* out = static_cast<TPngOutput*>(png_get_io_ptr(Png));
  if (std::fflush(out->File) != 0) {
    out->Failed = true;
    png_error(Png, "flush");
  }
}

struct TPngSetup {
  png_uint_32 Width = 0, Height = 0;
  int Depth = 8, ColorType = PNG_COLOR_TYPE_GRAY;
  png_color Palette[256] = {};
  int PaletteCount = 0;
  png_uint_32 PixelsPerMetre = 0;
  bool Bgr = false, InvertMono = false;
};

bool PngWriteStart(png_structp Png, png_infop Info, TPngOutput* Out, const TPngSetup* S) {
  if (setjmp(png_jmpbuf(Png))) return false;
  png_set_write_fn(Png, Out, PngWriteData, PngFlushData);
  png_set_check_for_invalid_index(Png, 0);
  png_set_IHDR(Png, Info, S->Width, S->Height, S->Depth, S->ColorType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (S->PaletteCount > 0) png_set_PLTE(Png, Info, S->Palette, S->PaletteCount);
  if (S->PixelsPerMetre > 0) png_set_pHYs(Png, Info, S->PixelsPerMetre, S->PixelsPerMetre, PNG_RESOLUTION_METER);
  png_write_info(Png, Info);
  if (S->Bgr) png_set_bgr(Png);
  if (S->InvertMono) png_set_invert_mono(Png);
  return true;
}

bool PngWriteOne(png_structp Png, png_bytep Row) {
  if (setjmp(png_jmpbuf(Png))) return false;
  png_write_row(Png, Row);
  return true;
}

bool PngWriteFinish(png_structp Png, png_infop Info) {
  if (setjmp(png_jmpbuf(Png))) return false;
  png_write_end(Png, Info);
  return true;
}

class TPngSink final : public TRowSink {
 public:
  ~TPngSink() override { Release(); }

  bool Open(const std::string& Path, std::int32_t BitsPerPixel, std::int32_t Width, std::int32_t Height,
            std::int32_t Dpi, std::span<const std::uint32_t> Palette) {
    TPngSetup s;
    s.Width = static_cast<png_uint_32>(Width);
    s.Height = static_cast<png_uint_32>(Height);
    s.PixelsPerMetre = Dpi > 0 ? static_cast<png_uint_32>(std::lround(std::min(Dpi, 1000000) * 10000.0 / 254.0)) : 0;
    if (BitsPerPixel == 24) {
      s.ColorType = PNG_COLOR_TYPE_RGB;
      s.Bgr = true;
    } else {
      s.Depth = BitsPerPixel;
      const bool whiteBlack = Palette.empty() || (Palette.size() == 2 && (Palette[0] & 0xFFFFFF) == 0xFFFFFF &&
                                                  (Palette[1] & 0xFFFFFF) == 0);
      const bool blackWhite = Palette.size() == 2 && (Palette[0] & 0xFFFFFF) == 0 &&
                              (Palette[1] & 0xFFFFFF) == 0xFFFFFF;
      if (BitsPerPixel == 1 && (whiteBlack || blackWhite)) {
        s.InvertMono = whiteBlack;  // grey 1 bit: 0 is black
      } else if (!Palette.empty()) {
        s.ColorType = PNG_COLOR_TYPE_PALETTE;
        s.PaletteCount = static_cast<int>(Palette.size());
        for (std::size_t i = 0; i < Palette.size(); ++i) {
          s.Palette[i] = png_color{static_cast<png_byte>(Palette[i]), static_cast<png_byte>(Palette[i] >> 8),
                                   static_cast<png_byte>(Palette[i] >> 16)};
        }
      }
    }
    bits_ = BitsPerPixel;
    width_ = Width;
    height_ = Height;
    out_.File = std::fopen(Path.c_str(), "wb");
    if (out_.File == nullptr) return false;
    png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFail, PngQuiet);
    if (png_ == nullptr) return false;
    info_ = png_create_info_struct(png_);
    if (info_ == nullptr || !PngWriteStart(png_, info_, &out_, &s)) {
      failed_ = true;
      return false;
    }
    return true;
  }

  bool WriteRow(std::span<const std::uint8_t> Row) override {
    const std::size_t n = ColorLineBytes(bits_, width_);
    if (png_ == nullptr || failed_ || next_ >= height_ || Row.size() < n) return false;
    row_.assign(Row.begin(), Row.begin() + static_cast<std::ptrdiff_t>(n));
    if (!PngWriteOne(png_, row_.data())) {
      failed_ = true;
      return false;
    }
    ++next_;
    return true;
  }

  bool Close() override {
    bool ok = png_ != nullptr && !failed_ && next_ == height_ && PngWriteFinish(png_, info_) && !out_.Failed;
    if (out_.File != nullptr) {
      ok = std::fflush(out_.File) == 0 && ok;
      ok = std::fclose(out_.File) == 0 && ok;
      out_.File = nullptr;
    }
    Release();
    return ok;
  }

 private:
  void Release() {
    if (png_ != nullptr) png_destroy_write_struct(&png_, info_ != nullptr ? &info_ : nullptr);
    png_ = nullptr;
    info_ = nullptr;
    if (out_.File != nullptr) std::fclose(out_.File);
    out_.File = nullptr;
  }

  TPngOutput out_;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  std::int32_t bits_ = 0, width_ = 0, height_ = 0, next_ = 0;
  bool failed_ = false;
  std::vector<std::uint8_t> row_;
};

}  // namespace

std::unique_ptr<TRowSource> OpenPngSource(const std::string& Path) {
  auto source = std::make_unique<TPngSource>();
  if (!source->Open(Path)) return nullptr;
  return source;
}

std::unique_ptr<TRowSink> CreatePngSink(const std::string& Path, std::int32_t BitsPerPixel, std::int32_t Width,
                                        std::int32_t Height, std::int32_t Dpi, std::span<const std::uint32_t> Palette) {
  if (!SinkArgumentsValid(BitsPerPixel, Width, Height, Palette)) return nullptr;
  auto sink = std::make_unique<TPngSink>();
  if (!sink->Open(Path, BitsPerPixel, Width, Height, Dpi, Palette)) return nullptr;
  return sink;
}

}  // namespace graphfiles
