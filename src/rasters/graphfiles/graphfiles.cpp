// The real graphic-file library: picks the codec of a file by its first
// bytes when reading and by its extension when writing, and makes two-colour
// rows of the colour lines the codecs deliver.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "rasters/graphfiles/graphcodec.h"
#include "rasters/graphfiles/graphlibrary.h"

namespace graphfiles {

// Both destructors are virtual, so a codec's own destructor runs when the library resets a pointer
// to the base.
TRowSource::~TRowSource() = default;
TRowSink::~TRowSink() = default;

// An empty palette passes at every depth. A 1-bit file may also bring a single colour, but not
// three.
bool SinkArgumentsValid(std::int32_t BitsPerPixel, std::int32_t Width, std::int32_t Height,
                        std::span<const std::uint32_t> Palette) {
  return (BitsPerPixel == 1 || BitsPerPixel == 8 || BitsPerPixel == 24) && Width >= 1 && Height >= 1 &&
         Width <= kMaxGraphSide && Height <= kMaxGraphSide && Palette.size() <= 256 &&
         (BitsPerPixel != 1 || Palette.size() <= 2);
}

namespace {

// The format lists. Reading takes the same formats for two-colour and
// colour rasters (colour files are thresholded for two colours), as a file
// dialog filter: an entry for all of them first, then one per format.
constexpr const char* kReadFormats =
    "Pliki graficzne (*.bmp;*.png;*.tif;*.tiff;*.jpg;*.jpeg)|*.bmp;*.png;*.tif;*.tiff;*.jpg;*.jpeg"
    "|BMP (*.bmp)|*.bmp|PNG (*.png)|*.png|TIFF (*.tif;*.tiff)|*.tif;*.tiff|JPEG (*.jpg;*.jpeg)|*.jpg;*.jpeg";
// Lists one extension per format, while KindOfName accepts "TIFF" as well.
constexpr const char* kWriteFormats = "BMP,PNG,TIF";

enum class TFileKind { Unknown, Bmp, Png, Tiff, Jpeg };

// The format by the file's first bytes, whatever its name says.
TFileKind KindOfContent(const std::string& Path) {
  std::FILE* f = std::fopen(Path.c_str(), "rb");
  if (f == nullptr) return TFileKind::Unknown;
  unsigned char b[8] = {};
  // The count matters as much as the bytes: each signature test asks for enough bytes read, so an
  // empty or very short file ends as Unknown.
  const std::size_t n = std::fread(b, 1, sizeof b, f);
  std::fclose(f);
  if (n >= 2 && b[0] == 'B' && b[1] == 'M') return TFileKind::Bmp;
  if (n >= 8 && b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G') return TFileKind::Png;
  // The number 42 is stored in the byte order that the two letters announce, so it is bytes 42, 0
  // after "II" and 0, 42 after "MM".
  if (n >= 4 && ((b[0] == 'I' && b[1] == 'I' && b[2] == 42 && b[3] == 0) ||
                 (b[0] == 'M' && b[1] == 'M' && b[2] == 0 && b[3] == 42))) {
    return TFileKind::Tiff;
  }
  if (n >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return TFileKind::Jpeg;
  return TFileKind::Unknown;
}

// The format to write by the name's extension, in any case.
TFileKind KindOfName(const std::string& Path) {
  const std::size_t dot = Path.find_last_of('.');
  const std::size_t slash = Path.find_last_of('/');
  // A dot before the last slash belongs to a directory: "out.d/scan" has its dot at 3 and its
  // slash at 5, so it has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return TFileKind::Unknown;
  std::string ext = Path.substr(dot + 1);
  // The cast to unsigned char is needed because toupper is undefined for negative values, which
  // bytes above 127 become where char is signed.
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (ext == "BMP") return TFileKind::Bmp;
  if (ext == "PNG") return TFileKind::Png;
  if (ext == "TIF" || ext == "TIFF") return TFileKind::Tiff;
  return TFileKind::Unknown;
}

// The file is opened twice: KindOfContent closes its own handle, and the codec then opens the path
// afresh. Null means an unknown format or a refusal by the codec.
std::unique_ptr<TRowSource> OpenSource(const std::string& Path) {
  switch (KindOfContent(Path)) {
    case TFileKind::Bmp:
      return OpenBmpSource(Path);
    case TFileKind::Png:
      return OpenPngSource(Path);
    case TFileKind::Tiff:
      return OpenTiffSource(Path);
    case TFileKind::Jpeg:
      return OpenJpegSource(Path);
    case TFileKind::Unknown:
      break;
  }
  return nullptr;
}

// A name ending in ".jpg" gives null here, since KindOfName never answers Jpeg.
std::unique_ptr<TRowSink> CreateSink(const std::string& Path, std::int32_t BitsPerPixel, std::int32_t Width,
                                     std::int32_t Height, std::int32_t Dpi, std::span<const std::uint32_t> Palette) {
  switch (KindOfName(Path)) {
    case TFileKind::Bmp:
      return CreateBmpSink(Path, BitsPerPixel, Width, Height, Dpi, Palette);
    case TFileKind::Png:
      return CreatePngSink(Path, BitsPerPixel, Width, Height, Dpi, Palette);
    case TFileKind::Tiff:
      return CreateTiffSink(Path, BitsPerPixel, Width, Height, Dpi, Palette);
    default:
      break;
  }
  return nullptr;
}

bool IsInk(std::uint32_t Red, std::uint32_t Green, std::uint32_t Blue) {
  // The weights add up to 1000, so the comparison stays in integers. Grey 127 gives 127000 and is
  // ink; grey 128 gives 128000 and is paper. Pure green, at 149685, is paper, and pure red, at
  // 76245, is ink.
  return 299 * Red + 587 * Green + 114 * Blue < 128 * 1000;
}

// Keeps two independent halves, one for two-colour files and one for colour files, so one of each
// may be open together. Within a half, opening a file for reading or writing first closes what was
// open there. That close's result is dropped, so a caller must close a written file itself to
// learn whether it is whole.
class TGraphFilesLibrary final : public TGraphLibrary {
 public:
  std::string GetGraphInfo() override { return kReadFormats; }
  std::string GetColorGraphInfo() override { return kReadFormats; }
  std::string GetWriteGraphInfo() override { return kWriteFormats; }
  std::string GetWriteColorGraphInfo() override { return kWriteFormats; }

  bool OpenGraphFile(const std::string& Name, bool Invert, std::int32_t& Width, std::int32_t& Height,
                     std::uint8_t& RowOrder) override {
    CloseGraphFile();
    monoSource_ = OpenSource(Name);
    if (!monoSource_) return false;
    const TColorGraphInfo& info = monoSource_->Info();
    // Fills all 256 entries, not just ColorCount, so that GetLine can look up any 8-bit index
    // without a range check. An entry left at 0 is black and counts as ink.
    for (std::size_t i = 0; i < inkOf_.size(); ++i) inkOf_[i] = IsInkColor(info.Palette[i]);
    invert_ = Invert;
    // Sized for the stored depth, not for the two-colour result: GetLine decodes into it and then
    // reduces it.
    line_.assign(ColorLineBytes(info.BitsPerPixel, info.Width), 0);
    Width = info.Width;
    Height = info.Height;
    RowOrder = info.TopDown ? 1 : 0;
    return true;
  }

  bool GetLine(std::int32_t Row, std::span<std::uint8_t> Buffer) override {
    if (!monoSource_) return false;
    const TColorGraphInfo& info = monoSource_->Info();
    const std::size_t bytes = ColorLineBytes(1, info.Width);
    // Rows count from 1 here and from 0 in the source. The range and buffer tests come first, so a
    // refused call does not move the decoder.
    if (Row < 1 || Row > info.Height || Buffer.size() < bytes || !monoSource_->ReadRow(Row - 1, line_)) {
      return false;
    }
    const auto w = static_cast<std::size_t>(info.Width);
    const std::uint8_t* in = line_.data();
    std::uint8_t* out = Buffer.data();
    const std::uint8_t flip = invert_ ? 0xFF : 0x00;
    if (info.BitsPerPixel == 1) {
      // Bit 1 is ink when colour 1 is dark, bit 0 when colour 0 is.
      if (inkOf_[0] == inkOf_[1]) {
        // Both colours fall on the same side of the threshold, so the pixels make no difference:
        // two dark colours give all ink, or all paper when inverted.
        std::memset(out, (inkOf_[1] ? 0xFF : 0x00) ^ flip, bytes);
      } else {
        // Zero means the stored bits already have the wanted sense: colour 1 is the ink without
        // Invert, or colour 0 is with it. Otherwise every bit is flipped.
        const std::uint8_t x = (inkOf_[1] ? 0x00 : 0xFF) ^ flip;
        if (x == 0) {
          std::memcpy(out, in, bytes);
        } else {
          // Eight bytes at a time: a sheet's row is thousands of bytes.
          std::size_t i = 0;
          for (; i + 8 <= bytes; i += 8) {
            std::uint64_t v;
            // Copying through memcpy avoids any demand on the alignment of the two buffers, and
            // the complement does not depend on byte order.
            std::memcpy(&v, in + i, 8);
            v = ~v;
            std::memcpy(out + i, &v, 8);
          }
          // The last bytes, at most seven: a row 100 pixels wide has 13 bytes, eight done above
          // and five here.
          for (; i < bytes; ++i) out[i] = static_cast<std::uint8_t>(~in[i]);
        }
      }
    } else {
      // The loop below only sets ink bits, so the caller's old contents must go first.
      std::memset(out, 0, bytes);
      for (std::size_t x = 0; x < w; ++x) {
        const bool ink = info.BitsPerPixel == 8 ? inkOf_[in[x]] : IsInk(in[3 * x + 2], in[3 * x + 1], in[3 * x]);
        // The leftmost pixel takes the highest bit: pixel 10 sets 0x20 in byte 1.
        if (ink) out[x / 8] = static_cast<std::uint8_t>(out[x / 8] | (0x80u >> (x % 8)));
      }
      if (flip != 0) {
        for (std::size_t i = 0; i < bytes; ++i) out[i] = static_cast<std::uint8_t>(~out[i]);
      }
    }
    // Must follow the inversion, which turns the unused bits to 1. For width 10 the mask's low
    // byte is 0xC0, keeping two pixels. A width divisible by 8 is skipped, as the mask would then
    // clear a full byte.
    if (w % 8 != 0) out[bytes - 1] = static_cast<std::uint8_t>(out[bytes - 1] & (0xFF00u >> (w % 8)));
    return true;
  }

  bool CloseGraphFile() override {
    monoSource_.reset();
    bool ok = true;
    // Close comes before the reset because a destructor could not report a failure. With no sink
    // open the answer is true.
    if (monoSink_) ok = monoSink_->Close();
    monoSink_.reset();
    return ok;
  }

  bool OpenWriteGraphFile(const std::string& Name, std::int32_t BitsPerPixel, std::int32_t Width,
                          std::int32_t Height, std::int32_t Dpi) override {
    CloseGraphFile();
    if (BitsPerPixel != 1) return false;
    // Paper white, ink black: bit 1 is colour 1.
    static constexpr std::uint32_t kPaperInk[2] = {0xFFFFFF, 0x000000};
    monoSink_ = CreateSink(Name, 1, Width, Height, Dpi, kPaperInk);
    return monoSink_ != nullptr;
  }

  bool WriteLine(std::span<const std::uint8_t> Row) override { return monoSink_ && monoSink_->WriteRow(Row); }

  bool OpenColorGraphFile(const std::string& Name, bool Invert, TColorGraphInfo& Info) override {
    CloseColorGraphFile();
    colorSource_ = OpenSource(Name);
    if (!colorSource_) return false;
    // This is a copy, so the inversion below changes the caller's palette and leaves the source's
    // own as stored.
    Info = colorSource_->Info();
    colorInvert_ = Invert;
    // Inverted colours: the palette's for indexed files, the pixels' for
    // true-colour ones.
    if (Invert) {
      // Flips the three channels and keeps the top byte: red 0x0000FF becomes cyan 0xFFFF00.
      for (std::int32_t i = 0; i < Info.ColorCount; ++i) Info.Palette[i] ^= 0xFFFFFF;
    }
    return true;
  }

  bool GetColorLine(std::int32_t Line, std::span<std::uint8_t> Buffer) override {
    if (!colorSource_) return false;
    const TColorGraphInfo& info = colorSource_->Info();
    if (Line < 0 || Line >= info.Height || Buffer.size() < ColorLineBytes(info.BitsPerPixel, info.Width) ||
        !colorSource_->ReadRow(Line, Buffer)) {
      return false;
    }
    // Indexed lines pass unchanged, since their palette was already inverted at opening.
    if (colorInvert_ && info.BitsPerPixel == 24) {
      const std::size_t n = ColorLineBytes(24, info.Width);
      for (std::size_t i = 0; i < n; ++i) Buffer[i] = static_cast<std::uint8_t>(~Buffer[i]);
    }
    return true;
  }

  bool OpenWriteColorGraphFile(const std::string& Name, std::int32_t BitsPerPixel, std::int32_t Width,
                               std::int32_t Height, std::int32_t Dpi,
                               std::span<const std::uint32_t> Palette) override {
    CloseColorGraphFile();
    colorSink_ = CreateSink(Name, BitsPerPixel, Width, Height, Dpi,
                            BitsPerPixel == 24 ? std::span<const std::uint32_t>{} : Palette);
    // Kept here because a sink does not tell its width or depth, and ColorWriteLine needs both to
    // check a line's length.
    colorWidth_ = Width;
    colorBits_ = BitsPerPixel;
    nextLine_ = 0;
    return colorSink_ != nullptr;
  }

  // Lines come from the top, in order; another line number is refused.
  bool ColorWriteLine(std::int32_t Line, std::span<const std::uint8_t> Data) override {
    // WriteRow takes no line number, so a skipped or repeated line would silently shift the rest
    // of the image.
    if (!colorSink_ || Line != nextLine_ || Data.size() < ColorLineBytes(colorBits_, colorWidth_)) return false;
    if (!colorSink_->WriteRow(Data)) return false;
    // Advances only after a successful write, so nextLine_ equals the number of lines the sink
    // accepted.
    ++nextLine_;
    return true;
  }

  bool CloseColorGraphFile() override {
    colorSource_.reset();
    bool ok = true;
    if (colorSink_) ok = colorSink_->Close();
    colorSink_.reset();
    return ok;
  }

 private:
  std::unique_ptr<TRowSource> monoSource_;
  std::unique_ptr<TRowSink> monoSink_;
  // Set by OpenGraphFile for the current two-colour source, as are invert_ and line_.
  std::array<bool, 256> inkOf_{};
  bool invert_ = false;
  std::vector<std::uint8_t> line_;
  std::unique_ptr<TRowSource> colorSource_;
  std::unique_ptr<TRowSink> colorSink_;
  bool colorInvert_ = false;
  std::int32_t colorWidth_ = 0, colorBits_ = 0, nextLine_ = 0;
};

}  // namespace

// Unpacks red from the low byte, then green and blue; the top byte is ignored.
bool IsInkColor(std::uint32_t Color) { return IsInk(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF); }

std::unique_ptr<TGraphLibrary> MakeGraphFilesLibrary() { return std::make_unique<TGraphFilesLibrary>(); }

}  // namespace graphfiles
