// Old two-colour raster files (rasters/formats/tvrformat.h): read as the
// raster group reads them; an accepted file holds exactly the levels its
// header counts, every row of every level decodes (DecodeRow, into a buffer
// with a guard past its end) to exactly its level's row length, nothing
// written past it; written, read again and written again to the same bytes.
// The same bytes as a file are opened by the old raster (rasters/layers/
// raster.h), which accepts exactly what the format accepts, and an accepted
// raster is drawn onto a small image at the scale the choice byte picks
// (whole, 1:1, magnified, reduced past the outline limit, partly outside).
//
// Input: a choice byte (bits 0-2 the view), the file's bytes.
#include <stdlib.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "drawing/realcanvas.h"
#include "drawing/windowdim.h"
#include "foundation/errors.h"
#include "fuzz_common.h"
#include "platform/paint/gdiimage.h"
#include "rasters/formats/tvrformat.h"
#include "rasters/layers/raster.h"

namespace {

constexpr std::size_t kGuard = 16;

void CheckRows(const tvr::TTvrFile& File) {
  for (const tvr::TTvrLevel& level : File.Levels) {
    const std::size_t bytes = tvr::RowBytes(level.Width);
    std::vector<std::uint8_t> row(bytes + kGuard, 0xA5);
    for (std::uint32_t r = 0; r < level.Height; ++r) {
      const std::int64_t n =
          tvr::DecodeRow(level.CodedRow(r), File.Header.Codes, File.Header.Escape, std::span(row).first(bytes));
      fuzz::Check(n == static_cast<std::int64_t>(bytes), "an accepted row of another length");
      for (std::size_t i = bytes; i < row.size(); ++i) fuzz::Check(row[i] == 0xA5, "a row written past its buffer");
    }
  }
}

void Draw(TModRaster& Raster, std::uint8_t View) {
  const TRealRect r = Raster.GetObszar();
  const double w = r.Bottom - r.Top, h = r.Right - r.Left;  // Y and X extents
  if (!(w > 0 && h > 0 && w < 1e12 && h < 1e12)) return;
  TWindowDim dims;
  // The window in world units: the whole raster, a corner, or a sliver.
  static constexpr double kShare[8] = {1.0, 0.5, 0.01, 1e-4, 2.0, 1.0, 0.25, 1e-6};
  const double share = kShare[View & 7];
  const double y0 = (View & 7) == 5 ? r.Top - w / 2 : r.Top;
  dims.SetDeviceSize(64, 48);
  dims.SetWorldRect(TRealRect{r.Left, y0, r.Left + h * share, y0 + w * share});
  platform::TBitmap bitmap(64, 48, 0xFFFFFF);
  TRealCanvas canvas(&bitmap.Canvas(), &dims, nullptr);
  try {
    Raster.Draw(canvas);
  } catch (const EAbortDraw&) {
    fuzz::Check(false, "a drawing aborted without an abort");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool offscreen = [] { return ::setenv("QT_QPA_PLATFORM", "offscreen", 1) == 0; }();
  (void)offscreen;
  fuzz::Choices in(data, size);
  const std::uint8_t view = in.Byte();
  const std::span<const std::uint8_t> bytes(in.Rest(), in.RestSize());
  tvn::TMemorySource source(bytes);
  tvr::TTvrFile file;
  const tvr::TTvrFault fault = tvr::ReadTvrFile(source, file);

  const std::string path = fuzz::PutFile("Raster.tvr", bytes.data(), bytes.size());
  TModRaster raster(path, 0x0000FF, nullptr);
  fuzz::Check(raster.ReadFile() == fault, "the raster and the format read differently");
  if (fault != tvr::TTvrFault::None) {
    fuzz::Check(file.Levels.empty(), "a refused file with levels");
    return 0;
  }
  fuzz::Check(file.Levels.size() == file.Header.LevelCount, "levels other than the header counts");
  CheckRows(file);

  tvn::TMemorySink first;
  tvr::WriteTvrFile(first, file);
  tvn::TMemorySource again(first.Bytes());
  tvr::TTvrFile back;
  fuzz::Check(tvr::ReadTvrFile(again, back) == tvr::TTvrFault::None, "a written file refused");
  tvn::TMemorySink second;
  tvr::WriteTvrFile(second, back);
  fuzz::Check(first.Bytes() == second.Bytes(), "a written file written again differently");

  Draw(raster, view);
  return 0;
}
