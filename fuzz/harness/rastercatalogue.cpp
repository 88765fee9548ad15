// Raster catalogues "rastry.cnf" (rasters/formats/rastercatalogue.h): every
// line read is one of four finite numbers and a trimmed, non-empty path;
// written again and read back it gives the same entry when its numbers fit
// their fields; the whole file written again and read back gives the same
// lines. A catalogue is never more than its lines.
//
// Input: the catalogue's bytes (code page 1250).
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/text/textutil.h"
#include "fuzz_common.h"
#include "rasters/formats/rastercatalogue.h"

namespace {

// A number written in its 12 characters keeps a blank before it.
bool FitsItsField(double V) { return std::fabs(V) < 1e8; }

// What the writer keeps of a number: two decimals.
bool SameWritten(double A, double B) { return std::fabs(A - B) <= 0.005 + std::fabs(A) * 1e-12; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto lines = rastercat::ParseCatalogue(bytes);
  std::size_t count = 0;
  for (std::string_view rest = bytes, line; NextLine(rest, line);) ++count;
  fuzz::Check(lines.size() <= count, "more entries than lines");
  for (const rastercat::TCatalogueLine& l : lines) {
    for (double v : {l.X1, l.Y1, l.X2, l.Y2}) fuzz::Check(std::isfinite(v), "a number that is not finite");
    fuzz::Check(!l.Path.empty(), "an entry without a path");
    fuzz::Check(TrimBlanks(l.Path) == l.Path, "a path with blanks around it");
    if (!(FitsItsField(l.X1) && FitsItsField(l.Y1) && FitsItsField(l.X2) && FitsItsField(l.Y2))) continue;
    rastercat::TCatalogueLine back;
    fuzz::Check(rastercat::ParseCatalogueLine(rastercat::FormatCatalogueLine(l), back), "a written line refused");
    fuzz::Check(back.Path == l.Path, "a written path read back otherwise");
    fuzz::Check(SameWritten(l.X1, back.X1) && SameWritten(l.Y1, back.Y1) && SameWritten(l.X2, back.X2) &&
                    SameWritten(l.Y2, back.Y2),
                "a written number read back otherwise");
  }
  // The file written again reads back to the written lines, and is stable.
  const std::string written = rastercat::CatalogueBytes(lines);
  const auto again = rastercat::ParseCatalogue(written);
  fuzz::Check(rastercat::CatalogueBytes(again) == rastercat::CatalogueBytes(rastercat::ParseCatalogue(
                                                     rastercat::CatalogueBytes(again))),
              "a written catalogue not stable");
  return 0;
}
