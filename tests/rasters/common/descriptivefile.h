// Descriptive raster files for the tests, written by the format's own
// writers from a value function, and palette forms that answer as a test
// tells them. Test machinery; GUI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/scratch_folder.h"
#include "rasters/common/tiledkind.h"
#include "rasters/formats/levelbuilder.h"
#include "rasters/formats/tilecoders.h"
#include "rasters/formats/tvnformat.h"
#include "rasters/formats/valuetile.h"
#include "rasters/tiled/descriptiveraster.h"

namespace descrtest {

// The value of pixel (X, Y), row 0 at the top; tvn::kNoValue for none.
using TValueOf = std::function<double(std::uint32_t X, std::uint32_t Y)>;

// One encoded tile (prefix and codes) of side Side from Values.
inline std::vector<std::uint8_t> EncodedTile(const std::vector<double>& Values, double Resolution) {
  tvn::TValueTilePrefix prefix = tvn::ValueRangeOf(Values);
  std::vector<std::uint8_t> tile(tvn::kValuePrefixSize + Values.size());
  tvn::EncodeValueTile(Values, prefix, Resolution, std::span(tile).subspan(tvn::kValuePrefixSize));
  const auto head = tvn::EncodeValuePrefix(prefix);
  std::copy(head.begin(), head.end(), tile.begin());
  return tile;
}

// A descriptive raster file of Width x Height, tiles of Side, one level,
// extent X 0..Height, Y 0..Width (one world unit a pixel), naming the
// palette file PaletteFile and the palette PaletteName.
inline std::string DescriptiveFile(const ScratchFolder& Dir, const std::string& Name, std::uint32_t Width,
                                   std::uint32_t Height, std::uint16_t Side, double Resolution, const TValueOf& ValueOf,
                                   const std::string& PaletteFile = "", const std::string& PaletteName = "") {
  tvn::TTvnHeader header = SmallHeader(8, Width, Height, Side);
  header.Compression = tvn::kCompressValues;
  tvn::TZipCoder coder;
  tvn::TLevelBuilder builder(Width, Height, Side, 8, coder);
  tvn::TDescriptiveBlock block;
  block.PixelSize = 1;
  block.ValueResolution = Resolution;
  block.Smallest = 1e308;
  block.Largest = -1e308;
  block.PaletteFile = PaletteFile;
  block.PaletteName = PaletteName;
  const std::uint32_t across = (Width - 1) / Side + 1, down = (Height - 1) / Side + 1;
  for (std::uint32_t ty = 0; ty < down; ++ty)
    for (std::uint32_t tx = 0; tx < across; ++tx) {
      std::vector<double> values(std::size_t{Side} * Side, tvn::kNoValue);
      for (std::uint32_t y = 0; y < Side; ++y)
        for (std::uint32_t x = 0; x < Side; ++x) {
          const std::uint32_t px = tx * Side + x, py = ty * Side + y;
          if (px >= Width || py >= Height) continue;
          const double v = ValueOf(px, py);
          values[std::size_t{y} * Side + x] = v;
          if (v == tvn::kNoValue) continue;
          block.Smallest = std::min(block.Smallest, v);
          block.Largest = std::max(block.Largest, v);
        }
      const std::vector<std::uint8_t> tile = EncodedTile(values, Resolution);
      builder.AppendTile(tvn::TTileShape{Side, tile.size()}, tile.data());
    }
  std::vector<tvn::TTvnLevel> levels;
  levels.push_back(builder.Finish());
  tvn::TMemorySink sink;
  tvn::WriteTvnFile(sink, header, block, levels);
  return Dir.Put(Name, std::string(sink.Bytes().begin(), sink.Bytes().end()));
}

// Forms whose palette window runs OnColors (null: Cancel) and whose
// description window runs OnDescription (null: Cancel).
class TDescriptiveForms : public TFakeRasterForms {
public:
  bool DescriptiveColors(TDescriptiveRaster& Raster) override {
    ++ColorsShown;
    return OnColors ? OnColors(Raster) : false;
  }
  bool DescriptiveDescription(TDescriptivePalettes&, TDescriptiveRaster& Raster) override {
    return OnDescription ? OnDescription(Raster) : false;
  }
  std::function<bool(TDescriptiveRaster&)> OnColors;
  std::function<bool(TDescriptiveRaster&)> OnDescription;
  int ColorsShown = 0;
};

}  // namespace descrtest
