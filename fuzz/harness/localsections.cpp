// The local-system definition file of the sheet sections: read into a
// document's sections with a zone, then asked what the grid and the sheet
// commands ask. A file read has its scales ascending with the base last,
// each listed as the scale it gives, with a sheet grid of finite positive
// size; one not read leaves the sections on the state grid or on nothing.
//
// Input: choice byte (zone, 0 to 5, by its value modulo 6), then the file.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/text/numtext.h"
#include "fuzz_common.h"
#include "view/sheets/godlo.h"
#include "view/sheets/sections.h"

namespace {

// The grid asks a few scales; so does the oracle.
constexpr std::size_t kScalesAsked = 16;

bool Finite(const TExtent& E) {
  return std::isfinite(E.MinX) && std::isfinite(E.MaxX) && std::isfinite(E.MinY) && std::isfinite(E.MaxY);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Choices choices(data, size);
  const int zone = choices.Byte() % 6;
  const std::string_view bytes(reinterpret_cast<const char*>(choices.Rest()), choices.RestSize());
  TSections sections(std::string(), zone, nullptr);
  const bool loaded = sections.LoadFromText(bytes);
  fuzz::Check(loaded == sections.Loaded(), "the result is not the loaded state");

  std::vector<std::string> scales;
  sections.ListScales(scales);
  if (!loaded) {
    fuzz::Check(scales.size() == (zone != 0 ? static_cast<std::size_t>(kGodloScaleCount) : 0u),
                "sections not loaded list other scales than their zone's");
    return 0;
  }
  fuzz::Check(!scales.empty(), "no base scale listed");
  const double base = sections.GetScaleAt(static_cast<std::int32_t>(scales.size()) - 1);
  fuzz::Check(std::isfinite(base) && base > 0, "base scale not positive");
  fuzz::Check(sections.GetScaleAt(-1) == base && sections.GetScaleAt(static_cast<std::int32_t>(scales.size())) == base,
              "an index outside the list does not give the base scale");
  double previous = 0;
  for (std::size_t i = 0; i < scales.size() && i < kScalesAsked; ++i) {
    const double scale = sections.GetScaleAt(static_cast<std::int32_t>(i));
    fuzz::Check(RealToStr(scale, 0) == scales[i], "a listed scale is not the scale at its index");
    fuzz::Check(std::isfinite(scale) && scale > 0, "a scale not positive");
    fuzz::Check(i + 1 == scales.size() || scale >= previous, "division scales not ascending");
    previous = scale;
    fuzz::Check(sections.NormalizeScale(scale) == scale, "a listed scale is normalised away");
    TSheetGrid grid;
    fuzz::Check(sections.GetSheetGrid(scale, grid), "a listed scale has no sheet grid");
    fuzz::Check(std::isfinite(grid.X0) && std::isfinite(grid.Y0) && std::isfinite(grid.Height) &&
                    std::isfinite(grid.Width) && grid.Height > 0 && grid.Width > 0,
                "a sheet grid not finite and positive");
    std::string name;
    if (sections.GetSectionName(grid.X0 + grid.Height / 2, grid.Y0 + grid.Width / 2, scale, name)) {
      fuzz::Check(!name.empty(), "a sheet named with nothing");
      TExtent extent;
      if (sections.GetSectionExtent(name, extent))
        fuzz::Check(Finite(extent) && extent.MinX <= extent.MaxX && extent.MinY <= extent.MaxY,
                    "a sheet's extent not finite and ordered");
    } else {
      fuzz::Check(name.empty(), "a failed answer left a name");
    }
  }
  return 0;
}
