// The named map areas of "okno.inf": every area read has a name without
// blanks and a finite, normalised extent, and no more areas than lines.
//
// Input: the file.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "shell/document/windowareas.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::PutFile(kWindowAreasFile, data, size);
  const std::vector<TIdent> areas = ReadWindowAreas(path);
  // Every LF and every CR may end a line.
  const auto lines = std::count(data, data + size, '\n') + std::count(data, data + size, '\r') + 1;
  fuzz::Check(static_cast<std::ptrdiff_t>(areas.size()) <= lines, "more areas than lines");
  for (const TIdent& area : areas) {
    fuzz::Check(!area.Name.empty() && area.Name.find_first_of(" \t\r\n") == std::string::npos,
                "an area name empty or with blanks");
    const TExtent& e = area.Extent;
    fuzz::Check(std::isfinite(e.MinX) && std::isfinite(e.MaxX) && std::isfinite(e.MinY) &&
                    std::isfinite(e.MaxY),
                "an extent not finite");
    fuzz::Check(e.MinX <= e.MaxX && e.MinY <= e.MaxY, "an extent not normalised");
  }
  return 0;
}
