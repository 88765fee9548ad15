// Graphic files converted into new tiled rasters (ConvertGraphicFileToTvn):
// level 0 built one row of tiles at a time, then the reduced levels, with
// the generalization form and the description window answered at once.
//
// Timed (one conversion an iteration, 12,000 x 12,000 pixels):
//   - BM_ConvertTrueColour: a 24-bit photograph-like image in a tiled TIFF
//     file (tiles of 256 x 256, LZW coded) written once with libtiff before
//     the timing and read through the graphic-file library a row of tiles at
//     a time; the raster's tiles coded by the JPEG coder at quality 80.
//   - BM_ConvertFaxScan: a one-bit scan written once by the graphic-file
//     library's TIFF writer (fax group 4 coded) and read back through it.
// Counters: lines per second; CodedMiB, level 0's compressed size; RowMiB,
// one row of tiles of the target; peak_MiB, how far the process's peak
// resident size rose (the coded levels, one row of tiles of the target, the
// reader's band of one row of the file's tiles and the coders' buffers:
// never the image).
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/peak_memory.h"
#include "platform/files/paths.h"
#include "rasters/graphfiles/graphlibrary.h"
#include "rasters/layers/rasterbase.h"
#include "rasters/tiled/newraster.h"
#include "rasters/tiled/rastercreate.h"
#include "rasters/tiled/rasterforms.h"
#include "rasters/tiled/rasterreader.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace convertbench {

constexpr std::int32_t kSide = 12000;
constexpr std::size_t kPool = 64;

// Every form and the description window confirmed as they come.
class TConfirmingForms final : public TRasterFormsI, public TRasterDescriptionWindowI {
public:
  TConfirmingForms() {
    SetRasterForms(this);
    SetRasterDescriptionWindow(this);
  }
  ~TConfirmingForms() override {
    SetRasterForms(nullptr);
    SetRasterDescriptionWindow(nullptr);
  }
  TConfirmingForms(const TConfirmingForms&) = delete;
  TConfirmingForms& operator=(const TConfirmingForms&) = delete;
  bool ColorGeneralization(TColorGeneralizationState&) override { return true; }
  bool NewGeneralization(std::int32_t&) override { return true; }
  bool RasterColors(TNewRaster&) override { return true; }
  bool SelectRasterColor(TNewRaster&, std::int32_t&) override { return true; }
  bool Effects(TNewRaster&, std::int32_t) override { return true; }
  bool Edit(TRasterBase&) override { return true; }
};

// A file removed when the run ends.
struct TScratchFile {
  std::string Path;
  ~TScratchFile() {
    if (!Path.empty()) std::remove(Path.c_str());
  }
};

// The one-bit scan's file, written once per run: thin lines, text-like
// specks and a frame, coded by the library's TIFF writer.
const std::string& FaxScan() {
  static const TScratchFile scan{[] {
    const std::string file = platform::JoinPath(platform::SharedTempFolder(), "tolvika-bench-fax.tif");
    const auto library = graphfiles::MakeGraphFilesLibrary();
    const std::uint32_t palette[2] = {0xFFFFFF, 0x000000};
    if (!library->OpenWriteColorGraphFile(file, 1, kSide, kSide, 400, palette)) return std::string();
    std::vector<std::uint8_t> row((kSide + 7) / 8);
    for (std::int32_t y = 0; y < kSide; ++y) {
      std::fill(row.begin(), row.end(), 0);
      for (std::int32_t x = 0; x < kSide; ++x) {
        const bool ink = x % 997 == 3 || (y % 640 == 10 && x % 5000 < 3000) || (x * 31 + y * 17) % 211 == 0 ||
                         x < 4 || y < 4;
        if (ink) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      }
      if (!library->ColorWriteLine(y, row)) return std::string();
    }
    return library->CloseColorGraphFile() ? file : std::string();
  }()};
  return scan.Path;
}

void Convert(benchmark::State& State, const std::string& Input) {
  TConfirmingForms forms;
  SetRasterRedrawStop([](TNewRaster&) {});
  TRasterReader reader;
  double coded = 0, row = 0;
  benchmemory::MemoryStart();
  for (auto _ : State) {
    const std::unique_ptr<TNewRaster> raster =
        ConvertGraphicFileToTvn(reader, Input, false, false, 0, false, false, "Raster.tvn", 0);
    if (!raster) {
      State.SkipWithError("not converted");
      break;
    }
    coded = static_cast<double>(raster->Levels[0]->Data.size()) / (1 << 20);
    row = static_cast<double>(raster->TileByteSize()) * raster->Levels[0]->TilesAcross / (1 << 20);
  }
  benchmemory::MemoryReport(State);
  SetRasterRedrawStop({});
  State.counters["CodedMiB"] = coded;
  State.counters["RowMiB"] = row;
  State.SetItemsProcessed(State.iterations() * kSide);
}

// The 24-bit photograph's file, written once per run with libtiff in tiles
// of 256 x 256 (the last row and column of tiles cut: 12,000 is no multiple
// of 256), LZW coded: smooth gradients with some texture, red, green, blue.
const std::string& TiledPhoto() {
  static const TScratchFile photo{[] {
    constexpr std::uint32_t tileSide = 256;
    const std::string file = platform::JoinPath(platform::SharedTempFolder(), "tolvika-bench-photo.tif");
    TIFF* tif = TIFFOpen(file.c_str(), "w");
    if (tif == nullptr) return std::string();
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(kSide));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(kSide));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, tileSide);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, tileSide);
    std::vector<std::uint8_t> tile(3 * tileSide * tileSide);
    bool ok = true;
    for (std::uint32_t ty = 0; ok && ty < static_cast<std::uint32_t>(kSide); ty += tileSide) {
      for (std::uint32_t tx = 0; ok && tx < static_cast<std::uint32_t>(kSide); tx += tileSide) {
        for (std::uint32_t r = 0; r < tileSide; ++r) {
          const std::uint32_t y = ty + r;
          for (std::uint32_t c = 0; c < tileSide; ++c) {
            const std::uint32_t x = tx + c;
            std::uint8_t* p = &tile[3 * (r * tileSide + c)];
            p[0] = static_cast<std::uint8_t>(200 - x / 80 + y % 5);
            p[1] = static_cast<std::uint8_t>(x / 30 + (x * 7 + y * 13) % 9);
            p[2] = static_cast<std::uint8_t>(x / 50 + y % 64);
          }
        }
        ok = TIFFWriteTile(tif, tile.data(), tx, ty, 0, 0) > 0;
      }
    }
    TIFFClose(tif);
    if (!ok) std::remove(file.c_str());
    return ok ? file : std::string();
  }()};
  return photo.Path;
}

void BM_ConvertTrueColour(benchmark::State& State) {
  if (TiledPhoto().empty()) {
    State.SkipWithError("the photograph could not be written");
    return;
  }
  Convert(State, TiledPhoto());
}
BENCHMARK(BM_ConvertTrueColour)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ConvertFaxScan(benchmark::State& State) {
  if (FaxScan().empty()) {
    State.SkipWithError("the scan could not be written");
    return;
  }
  Convert(State, FaxScan());
}
BENCHMARK(BM_ConvertFaxScan)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace convertbench
