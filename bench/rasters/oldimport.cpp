// The import of a scanned sheet into an old raster and its generalization.
//
// The sheet is 30,000 x 40,000 pixels (150 MB as a one-bit image), made a
// row at a time from 64 rows of a drawing-like pattern (thin lines, text-
// like specks, a frame), as a graphic file's reader would deliver them; no
// image is held.
//
// Timed:
//   - BM_ImportSheet: both passes (statistics, then coding) into level 1;
//     rows per second. Counters: CodedMiB, the level's coded size, and
//     PeakGrowthMiB, how far the process's peak resident size rose during
//     the first run (the work memory beyond the coded level, which must stay
//     a few row buffers whatever the height).
//   - BM_GeneralizeSheet: level 2 of the imported sheet at degree 5; level-1
//     rows per second.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "rasters/formats/tvrgeneralize.h"
#include "rasters/formats/tvrimport.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace oldimport {

constexpr std::int32_t kWidth = 30000;
constexpr std::int32_t kHeight = 40000;
constexpr std::size_t kRowBytes = (kWidth + 7) / 8;
constexpr std::size_t kPool = 64;

// The peak resident size of the process in KiB.
long PeakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

class TSheetRows final : public tvr::TImportRowSource {
public:
  TSheetRows() : pool_(kPool * kRowBytes, 0) {
    for (std::size_t y = 0; y < kPool; ++y) {
      std::uint8_t* row = &pool_[y * kRowBytes];
      for (std::size_t x = 0; x < static_cast<std::size_t>(kWidth); ++x) {
        const bool ink = x % 997 == 3 || (y == 10 && x % 5000 < 3000) || ((x * 31 + y * 17) % 211 == 0) || x < 4;
        if (ink) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      }
    }
  }
  bool GetLine(std::int32_t Row, std::span<std::uint8_t> Buffer) override {
    const std::uint8_t* row = &pool_[(static_cast<std::size_t>(Row) * 7 % kPool) * kRowBytes];
    std::copy(row, row + kRowBytes, Buffer.begin());
    return true;
  }

private:
  std::vector<std::uint8_t> pool_;
};

tvr::TTvrFile& Sheet() {
  static tvr::TTvrFile file;
  return file;
}

void BM_ImportSheet(benchmark::State& State) {
  TSheetRows rows;
  const tvr::TImportInput input{kWidth, kHeight, 1, 0, 0};
  const long before = PeakKiB();
  long growth = -1;
  for (auto _ : State) {
    tvr::TTvrFile file;
    if (!tvr::ImportRows(rows, input, {}, {}, file)) State.SkipWithError("import refused");
    if (growth < 0) growth = PeakKiB() - before;
    State.counters["CodedMiB"] = static_cast<double>(file.Levels[0].Data.size()) / (1 << 20);
    Sheet() = std::move(file);
  }
  State.counters["PeakGrowthMiB"] = static_cast<double>(growth) / 1024;
  State.SetItemsProcessed(State.iterations() * kHeight);
}
BENCHMARK(BM_ImportSheet)->Unit(benchmark::kMillisecond);

void BM_GeneralizeSheet(benchmark::State& State) {
  if (Sheet().Levels.empty()) {
    TSheetRows rows;
    tvr::ImportRows(rows, {kWidth, kHeight, 1, 0, 0}, {}, {}, Sheet());
  }
  tvr::TTvrFile& file = Sheet();
  const tvr::TRunEncoder encoder = tvr::MakeEncoder(file.Header.Codes, file.Header.Escape);
  for (auto _ : State) tvr::GeneralizeLevels(file, encoder, 5);
  State.SetItemsProcessed(State.iterations() * kHeight);
}
BENCHMARK(BM_GeneralizeSheet)->Unit(benchmark::kMillisecond);

}  // namespace oldimport
