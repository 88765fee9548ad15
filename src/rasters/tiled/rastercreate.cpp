// The making of new tiled rasters from graphic files and from value sources.
#include "rasters/tiled/rastercreate.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "controls/progressbar.h"
#include "controls/smallwnd.h"
#include "foundation/errors.h"
#include "foundation/text/datetime.h"
#include "platform/files/files.h"
#include "platform/files/system.h"
#include "platform/gui/app/application.h"
#include "platform/gui/forms/dialogs.h"
#include "rasters/formats/danfile.h"
#include "rasters/formats/levelbuilder.h"
#include "rasters/graphfiles/graphlibrary.h"
#include "rasters/tiled/colorraster.h"
#include "rasters/tiled/descriptiveraster.h"
#include "rasters/tiled/descrpalette.h"
#include "rasters/tiled/monoraster.h"
#include "rasters/tiled/newraster.h"
#include "rasters/tiled/rasterforms.h"
#include "rasters/tiled/rasterreader.h"
#include "rasters/tiled/truecolorraster.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace rastercreate {

constexpr std::uint32_t kDefaultTileSide = 128;
// The source lines between two moves of the conversion's progress bar.
constexpr std::int32_t kProgressLines = 100;

std::nullptr_t Stop(const std::string& Text) {
  platform::MessageBox(Text, "", platform::MB_OK | platform::MB_ICONERROR);
  return nullptr;
}

// The graphic file's modification time, packed; 0 when unknown.
std::uint32_t FileDate(const std::string& Path) {
  const std::int64_t seconds = platform::FileModificationTime(Path);
  if (seconds < 0) return 0;
  TPackedDateTime date = 0;
  FileDateToPacked(date, platform::ToLocalTime(seconds));
  return date;
}

// Closes the library's open colour file whatever the conversion's outcome.
class TColorFileCloser {
public:
  explicit TColorFileCloser(graphfiles::TGraphLibrary& Library) : library_(Library) {}
  ~TColorFileCloser() { library_.CloseColorGraphFile(); }
  TColorFileCloser(const TColorFileCloser&) = delete;
  TColorFileCloser& operator=(const TColorFileCloser&) = delete;

private:
  graphfiles::TGraphLibrary& library_;
};

// A level made by a builder, held whole in memory.
std::unique_ptr<TRasColorPlanHeaderC> ResidentLevel(tvn::TTvnLevel Built, std::uint32_t Side) {
  tvn::TLevelRecord record;
  record.Width = Built.Width;
  record.Height = Built.Height;
  auto level = std::make_unique<TRasColorPlanHeaderC>(record, std::move(Built.Table), Side);
  level->Data = std::move(Built.Data);
  level->Loaded = true;
  return level;
}

// The colour depth of the new raster and the conversion of each line.
enum class TDepthChange { None, To24, To8 };

// What the library reported holds for a conversion: a size, a depth the
// conversion knows and a palette that fits its table.
bool InfoUsable(const graphfiles::TColorGraphInfo& Info) {
  return Info.Width > 0 && Info.Height > 0 &&
         (Info.BitsPerPixel == 1 || Info.BitsPerPixel == 8 || Info.BitsPerPixel == 24) && Info.ColorCount >= 0 &&
         Info.ColorCount <= 256;
}

// Whether the bits of a two-colour file's lines must be turned over: the
// two-colour raster draws its 1 bits in the raster's colour, so 1 must be
// the file's ink, as the two-colour reading takes it. Lines of a grey 1-bit
// file come with black as colour 0.
bool InkIsColourZero(const graphfiles::TColorGraphInfo& Info) {
  return Info.BitsPerPixel == 1 && Info.ColorCount >= 2 && graphfiles::IsInkColor(Info.Palette[0]) &&
         !graphfiles::IsInkColor(Info.Palette[1]);
}

// Turns over the first Width bits of a two-colour line; the bits after the
// last pixel stay 0.
void TurnOverBits(std::vector<std::uint8_t>& Line, std::uint32_t Width) {
  const std::size_t bytes = (std::size_t{Width} + 7) / 8;
  for (std::size_t i = 0; i < bytes; ++i) Line[i] = static_cast<std::uint8_t>(~Line[i]);
  if (Width % 8 != 0) Line[bytes - 1] &= static_cast<std::uint8_t>(0xFF00u >> (Width % 8));
}

// One line of the source in the new raster's depth into Target: 8 to 24 bits
// through the palette (blue, green, red bytes), 24 to 8 bits to the fixed
// palette, else copied.
void ConvertLine(TDepthChange Change, const std::uint8_t* Source, std::uint8_t* Target, std::uint32_t Width,
                 std::size_t LineBytes, const std::array<std::uint32_t, 256>& Palette) {
  switch (Change) {
    case TDepthChange::None: std::copy_n(Source, LineBytes, Target); break;
    case TDepthChange::To24:
      for (std::uint32_t x = 0; x < Width; ++x) {
        const std::uint32_t c = Palette[Source[x]];
        Target[3 * x] = static_cast<std::uint8_t>(c >> 16);
        Target[3 * x + 1] = static_cast<std::uint8_t>(c >> 8);
        Target[3 * x + 2] = static_cast<std::uint8_t>(c);
      }
      break;
    case TDepthChange::To8:
      for (std::uint32_t x = 0; x < Width; ++x)
        Target[x] = MapToFixedPalette(Source[3 * x], Source[3 * x + 1], Source[3 * x + 2]);
      break;
  }
}

}  // namespace rastercreate

const std::array<std::uint32_t, 256>& FixedPalette256() {
  static const std::array<std::uint32_t, 256> palette = [] {
    std::array<std::uint32_t, 256> p{};
    for (std::uint32_t b = 0; b < 4; ++b)
      for (std::uint32_t g = 0; g < 8; ++g)
        for (std::uint32_t r = 0; r < 8; ++r) p[b * 64 + g * 8 + r] = (b * 64) << 16 | (g * 32) << 8 | r * 32;
    constexpr std::uint32_t kFixed[8] = {0xA4A0A0, 0x0000FF, 0x00FF00, 0x00FFFF,
                                         0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
    std::copy(std::begin(kFixed), std::end(kFixed), p.begin() + 248);
    return p;
  }();
  return palette;
}

std::uint8_t MapToFixedPalette(std::uint8_t Blue, std::uint8_t Green, std::uint8_t Red) {
  const std::array<std::uint32_t, 256>& palette = FixedPalette256();
  for (std::uint32_t i = 248; i < 256; ++i) {
    const std::uint32_t c = palette[i];
    const int difference = std::abs(static_cast<int>(c & 0xFF) - Red) +
                           std::abs(static_cast<int>((c >> 8) & 0xFF) - Green) +
                           std::abs(static_cast<int>((c >> 16) & 0xFF) - Blue);
    if (difference < 16) return static_cast<std::uint8_t>(i);
  }
  const std::uint32_t index = std::min((Blue + 32u) / 64u, 3u) * 64u + std::min((Green + 16u) / 32u, 7u) * 8u +
                              std::min((Red + 16u) / 32u, 7u);
  return static_cast<std::uint8_t>(index >= 248 ? index - 8 : index);
}

void SetDefaultDescription(tvn::TTvnHeader& Header, std::uint32_t Width, std::uint32_t Height,
                           std::uint32_t FileDate) {
  Header.TileSide = rastercreate::kDefaultTileSide;
  Header.Y1 = 0;
  Header.X1 = 0;
  Header.Y2 = 800;
  Header.X2 = 500;
  Header.RealY1 = 0;
  Header.RealX1 = 0;
  Header.RealY2 = 800;
  // The extent keeps the image's proportions (a square one without a width).
  const double across = Width == 0 ? 1.0 : static_cast<double>(Width);
  const double down = Width == 0 ? 1.0 : static_cast<double>(Height);
  Header.RealX2 = Header.RealX1 + (Header.Y2 - Header.Y1) * down / across;
  Header.Date = FileDate;
  Header.Quality = -1;
}

std::unique_ptr<TNewRaster> ConvertGraphicFileToTvn(TRasterReader& Reader, const std::string& InputFile, bool Invert,
                                                    bool ReadControlFile, std::int32_t ReducePercent, bool To256,
                                                    bool To16M, const std::string& OutputFile, std::uint32_t Colour) {
  namespace rc = rastercreate;
  using graphfiles::TGraphEntry;
  // A reduction of 100 percent or more would leave no pixel, a negative one
  // would leave holes between the scaled pixels.
  if (ReducePercent < 0 || ReducePercent >= 100)
    return rc::Stop("Błędna redukcja rozdzielczości: " + std::to_string(ReducePercent) + "%");

  // Step 1: the library, the file's date, the entries.
  const std::unique_ptr<graphfiles::TGraphLibrary> library = graphfiles::LoadGraphLibrary();
  if (!library) return rc::Stop("Nie znaleziono pliku: RasGraph.dll");
  {
    platform::File file;
    if (!file.Open(InputFile, platform::FileAccess::Read, platform::FileShare::DenyNone))
      return rc::Stop("Nie można otworzyć pliku: " + InputFile);
  }
  const std::uint32_t date = rc::FileDate(InputFile);
  if (!library->HasEntry(TGraphEntry::OpenColorGraphFile) || !library->HasEntry(TGraphEntry::GetColorLine) ||
      !library->HasEntry(TGraphEntry::CloseColorGraphFile))
    return rc::Stop("Błędny plik: RasGraph.dll");

  // Step 2: the input opened; from here it is closed whatever happens.
  graphfiles::TColorGraphInfo info;
  if (!library->OpenColorGraphFile(InputFile, Invert, info)) return rc::Stop("Brak lub błędny plik rastra");
  const rc::TColorFileCloser closer(*library);
  if (!rc::InfoUsable(info)) return rc::Stop("Brak lub błędny plik rastra");

  // Step 3: the depth of the raster.
  std::array<std::uint32_t, 256> palette{};
  std::copy(std::begin(info.Palette), std::end(info.Palette), palette.begin());
  for (std::uint32_t& c : palette) c &= 0xFFFFFF;
  std::int32_t colorCount = info.ColorCount;
  std::uint8_t bits = static_cast<std::uint8_t>(info.BitsPerPixel);
  rc::TDepthChange change = rc::TDepthChange::None;
  if (bits == 8 && To16M) {
    bits = 24;
    change = rc::TDepthChange::To24;
  } else if (bits == 24 && To256) {
    bits = 8;
    change = rc::TDepthChange::To8;
    palette = FixedPalette256();
    colorCount = 256;
  }

  // Step 4: the new size.
  const std::int64_t keep = 100 - ReducePercent;
  const auto width = static_cast<std::uint32_t>(keep * info.Width / 100);
  const auto height = static_cast<std::uint32_t>(keep * info.Height / 100);
  if (width == 0 || height == 0)
    return rc::Stop("Błędna redukcja rozdzielczości: " + std::to_string(ReducePercent) + "%");

  // Step 5: the header.
  tvn::TTvnHeader header;
  header.Width = width;
  header.Height = height;
  header.BitsPerPixel = bits;
  header.Compression = bits == 24 ? tvn::kCompressJpeg : tvn::kCompressZip;
  if (ReadControlFile) {
    if (!tvn::ReadNewDanFile(header, InputFile)) return nullptr;
  } else {
    SetDefaultDescription(header, width, height, date);
  }

  // Step 6: the raster of the depth, with the palette of an 8-bit one.
  std::unique_ptr<TNewRaster> raster;
  if (bits == 1)
    raster = std::make_unique<TMonoRaster>(OutputFile, Colour, header, Reader);
  else if (bits == 8)
    raster = std::make_unique<TColorRaster>(OutputFile, Colour, header, Reader);
  else
    raster = std::make_unique<TTrueColorRaster>(OutputFile, Colour, header, Reader);
  raster->Changed = true;
  if (bits == 8) {
    raster->Palette.HeadLength = tvn::kPaletteHeadSize;
    raster->Palette.EntriesOffset = 0;
    raster->Palette.Entries.assign(static_cast<std::size_t>(colorCount), tvn::TColorEntry{});
    for (std::size_t i = 0; i < raster->Palette.Entries.size(); ++i) {
      raster->Palette.Entries[i].DisplayColor = palette[i];
      raster->Palette.Entries[i].EntryColor = palette[i];
    }
    raster->UpdateTransparency();
  }

  // Steps 7 and 8: level 0, one row of tiles at a time.
  {
    const tvn::TTileCoder* coder = Reader.Coders().ForCompression(header.Compression);
    if (coder == nullptr) throw ETvError("Błąd podczas kompresji");
    tvn::TLevelBuilder builder(width, height, raster->TileSide(), bits, *coder);
    const auto sourceHeight = static_cast<std::uint32_t>(info.Height);
    const auto sourceWidth = static_cast<std::uint32_t>(info.Width);
    const bool turnOver = rc::InkIsColourZero(info);
    const double factor = static_cast<double>(height) / static_cast<double>(info.Height);
    // The library's line, and the line scaled to the new width in the
    // source's depth.
    std::vector<std::uint8_t> line(3 * std::size_t{sourceWidth} + 3);
    const std::size_t sourcePixelBytes = info.BitsPerPixel == 24 ? 3 : 1;
    std::vector<std::uint8_t> scaled(ReducePercent == 0 ? 0
                                     : info.BitsPerPixel == 1
                                         ? (std::size_t{width} + 7) / 8
                                         : sourcePixelBytes * width);
    std::vector<std::uint32_t> counts(bits == 8 ? 256 : 0, 0);
    std::int64_t previous = -1;
    const auto progress = platform::MakeForm<TProgressWnd>("Konwersja pliku wejściowego",
                                                           static_cast<std::int32_t>(sourceHeight));
    progress->Show();
    for (std::uint32_t k = 0; k < sourceHeight; ++k) {
      if (k % rc::kProgressLines == 0) progress->Bar->SetPosition(static_cast<std::int32_t>(k));
      const double rounded = std::nearbyint(static_cast<double>(k) * factor);
      const auto t = static_cast<std::int64_t>(rounded);
      const std::uint32_t stored = info.TopDown ? k : sourceHeight - 1 - k;
      if (!library->GetColorLine(static_cast<std::int32_t>(stored), line))
        return rc::Stop("Błąd podczas odczytywania rastra");
      if (turnOver) rc::TurnOverBits(line, sourceWidth);
      // A line that falls where the one before fell, or below the last
      // line of the raster (a half rounded up), is left out.
      if (t == previous || t >= static_cast<std::int64_t>(height)) continue;
      previous = t;
      const std::uint8_t* source = line.data();
      if (ReducePercent != 0) {
        // Target pixels no source pixel reaches stay 0, not those of the
        // line before.
        std::fill(scaled.begin(), scaled.end(), 0);
        raster->ScaleRow(line, scaled, change != rc::TDepthChange::None, static_cast<std::int32_t>(sourceWidth),
                         factor);
        source = scaled.data();
      }
      std::uint8_t* target = builder.Line(static_cast<std::uint32_t>(t));
      rc::ConvertLine(change, source, target, width, builder.LineBytes(), palette);
      if (bits == 8)
        for (std::uint32_t x = 0; x < width; ++x) ++counts[target[x]];
    }
    progress->Bar->SetPosition(static_cast<std::int32_t>(sourceHeight));
    raster->Levels.push_back(rc::ResidentLevel(builder.Finish(), raster->TileSide()));
    for (std::size_t i = 0; i < raster->Palette.Entries.size(); ++i) raster->Palette.Entries[i].PixelCount = counts[i];
  }

  // Step 9: the reduced levels and the description.
  if (!raster->Generalize(0)) return nullptr;
  if (!raster->EditDescription()) return nullptr;
  raster->Changed = true;
  return raster;
}

namespace rastercreate {

// The side of the tiles of a computed raster.
constexpr std::uint32_t kComputedTileSide = 128;

// The number of cells over Length: round(Length / PixelSize), halves to
// even; -1 when it is not a number or beyond kMaxComputedSide.
std::int64_t CellCount(double Length, double PixelSize) {
  const double cells = std::nearbyint(Length / PixelSize);
  if (!(cells >= 0.0)) return -1;
  if (cells > static_cast<double>(kMaxComputedSide)) return -1;
  return static_cast<std::int64_t>(cells);
}

}  // namespace rastercreate

std::unique_ptr<TDescriptiveRaster> CreateDescriptiveRaster(TRasterReader& Reader, TValueSource& Source,
                                                            const TExtent& Extent, double PixelSize,
                                                            double ValueResolution, std::uint32_t Colour) {
  namespace rc = rastercreate;
  // Step 1: the size.
  if (!(PixelSize > 0.0) || !std::isfinite(PixelSize)) return nullptr;
  TExtent extent = Extent;
  NormalizeExtent(extent);
  const std::int64_t across = rc::CellCount(extent.MaxY - extent.MinY, PixelSize);
  const std::int64_t down = rc::CellCount(extent.MaxX - extent.MinX, PixelSize);
  if (across < 0 || down < 0) return rc::Stop("Zbyt duży raster");
  if (across == 0 || down == 0) return nullptr;
  const auto width = static_cast<std::uint32_t>(across);
  const auto height = static_cast<std::uint32_t>(down);

  // Step 2: the header, the raster and its block.
  tvn::TTvnHeader header;
  header.Width = width;
  header.Height = height;
  header.BitsPerPixel = 8;
  header.Compression = tvn::kCompressValues;
  header.TileSide = rc::kComputedTileSide;
  header.Y1 = header.RealY1 = extent.MinY;
  header.X1 = header.RealX1 = extent.MinX;
  header.Y2 = header.RealY2 = extent.MaxY;
  header.X2 = header.RealX2 = extent.MaxX;
  TPackedDateTime now = 0;
  NowPackedDateTime(now);
  header.Date = now;
  header.Quality = -1;
  auto raster = std::make_unique<TDescriptiveRaster>("Raster.tvn", Colour, header, Reader);
  raster->Changed = true;
  raster->Block = tvn::TDescriptiveBlock{};
  raster->Block.PixelSize = PixelSize;
  raster->Block.ValueResolution = ValueResolution;
  raster->Block.Smallest = kValueCeiling;
  raster->Block.Largest = kValueFloor;
  Source.NoValue = tvn::kNoValue;

  // Steps 3 to 5: level 0, tile by tile from the top, the main window
  // disabled and the progress window shown meanwhile.
  {
    const tvn::TTileCoder* coder = Reader.Coders().ForCompression(header.Compression);
    if (coder == nullptr) throw ETvError("Błąd podczas kompresji");
    tvn::TLevelBuilder builder(width, height, rc::kComputedTileSide, 8, *coder);
    const std::uint32_t side = rc::kComputedTileSide;
    const std::uint32_t tilesAcross = (width + side - 1) / side;
    const std::uint32_t tilesDown = (height + side - 1) / side;
    const std::size_t cells = std::size_t{side} * side;
    const std::size_t prefixLength = raster->TilePrefixLength();
    std::vector<double> values(cells);
    std::vector<std::uint8_t> tile(prefixLength + cells);
    const platform::TMainFormDisabled disabled;
    const auto progress = platform::MakeForm<TProgressAbortWnd>(
        "Tworzenie rastra", static_cast<std::int32_t>(std::uint64_t{tilesAcross} * tilesDown));
    progress->Show();
    for (std::uint32_t ty = 0; ty < tilesDown; ++ty)
      for (std::uint32_t tx = 0; tx < tilesAcross; ++tx) {
        progress->Step(static_cast<std::int32_t>(std::uint64_t{ty} * tilesAcross + tx));
        if (progress->Aborted()) return nullptr;
        tvn::TValueTilePrefix prefix;
        prefix.Minimum = kValueCeiling;
        prefix.Maximum = kValueFloor;
        for (std::uint32_t i = 0; i < side; ++i) {
          const double x = extent.MaxX - static_cast<double>(side * ty + i) * PixelSize - PixelSize / 2;
          for (std::uint32_t j = 0; j < side; ++j) {
            const double y = extent.MinY + static_cast<double>(side * tx + j) * PixelSize + PixelSize / 2;
            double value = Source.ValueAt(y, x);
            // Anything but a finite value is a hole.
            if (value == Source.NoValue || !std::isfinite(value)) value = tvn::kNoValue;
            values[std::size_t{i} * side + j] = value;
            if (value == tvn::kNoValue) continue;
            prefix.Minimum = std::min(prefix.Minimum, value);
            prefix.Maximum = std::max(prefix.Maximum, value);
          }
        }
        tvn::EncodeValueTile(values, prefix, ValueResolution,
                             std::span<std::uint8_t>(tile.data() + prefixLength, cells));
        const auto head = tvn::EncodeValuePrefix(prefix);
        std::copy(head.begin(), head.end(), tile.begin());
        builder.AppendTile(tvn::TTileShape{side, tile.size()}, tile.data());
        if (prefix.Maximum != kValueFloor) {
          raster->Block.Smallest = std::min(raster->Block.Smallest, prefix.Minimum);
          raster->Block.Largest = std::max(raster->Block.Largest, prefix.Maximum);
        }
      }
    raster->Levels.push_back(rc::ResidentLevel(builder.Finish(), side));
  }
  if (!raster->Generalize(0)) return nullptr;

  // Step 6: the description window sets the title, the palette file and
  // the default palette; step 7: that palette is looked up (once, after the
  // window: the raster shows no palette before).
  if (!RasterForms().DescriptiveDescription(Reader.DescriptivePalettes(), *raster)) return nullptr;
  raster->Changed = true;
  raster->PaletteName = raster->Block.PaletteName;
  Reader.DescriptivePalettes().Load(*raster);
  return raster;
}
