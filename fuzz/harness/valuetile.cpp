// Value tiles of descriptive rasters (rasters/formats/valuetile.h): a
// hostile tile decoded (never read past, every value a number or none), its
// values coded again and decoded to within one step with the same holes;
// the tile also shown, turned into its edit form and generalized by the
// descriptive raster (rasters/tiled/descriptiveraster.h) with the default
// palette.
//
// Input: choice byte (bits 0-2 the tile side 2 to 32 as a power of two
// from 16 down, bits 3-4 the prefix length 18, 0, 4 or 30), 8 bytes of
// value resolution, the tile.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "foundation/errors.h"
#include "foundation/storage/bytes.h"
#include "fuzz_common.h"
#include "rasters/formats/valuetile.h"
#include "rasters/tiled/descriptiveraster.h"
#include "rasters/tiled/rasterreader.h"

namespace {

constexpr std::uint32_t kSides[] = {16, 8, 4, 2, 32, 16, 16, 16};
constexpr std::size_t kPrefixes[] = {18, 0, 4, 30};

// A raster of each side and prefix over one reader, on the default palette.
TDescriptiveRaster& RasterOf(std::uint32_t Side, std::size_t Prefix) {
  static TRasterReader reader;
  static std::map<std::pair<std::uint32_t, std::size_t>, std::unique_ptr<TDescriptiveRaster>> rasters;
  auto& r = rasters[{Side, Prefix}];
  if (r == nullptr) {
    tvn::TTvnHeader header;
    header.Width = header.Height = Side;
    header.BitsPerPixel = 8;
    header.Compression = tvn::kCompressValues;
    header.TileSide = static_cast<std::uint16_t>(Side);
    r = std::make_unique<TDescriptiveRaster>("d.tvn", 0, header, reader);
    r->Block.PrefixLength = static_cast<std::uint16_t>(Prefix);
    r->Block.Smallest = -100;
    r->Block.Largest = 100;
    reader.DescriptivePalettes().Load(*r);
  }
  return *r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 9) return 0;
  const std::uint32_t side = kSides[data[0] & 7];
  const std::size_t prefixLength = kPrefixes[(data[0] >> 3) & 3];
  const double resolution = GetF64(data + 1);
  const std::span<const std::uint8_t> tile(data + 9, size - 9);
  const std::size_t n = std::size_t{side} * side;

  std::vector<double> values(n);
  tvn::TValueTilePrefix prefix;
  const bool whole = tvn::DecodeValueTile(tile, prefixLength, resolution, prefix, values);
  fuzz::Check(whole == (tile.size() >= prefixLength + n), "a tile of its size refused or a short one decoded");

  // Coded again from its own range, decoded within one step, holes kept.
  const bool plain = std::isfinite(resolution) && resolution >= 0 && resolution < 1e100;
  bool finite = true;
  for (const double v : values) finite = finite && (v == tvn::kNoValue || (std::isfinite(v) && std::fabs(v) < 1e100));
  if (whole && plain && finite) {
    tvn::TValueTilePrefix range = tvn::ValueRangeOf(values);
    std::vector<std::uint8_t> codes(n);
    tvn::EncodeValueTile(values, range, resolution, codes);
    std::vector<std::uint8_t> again(tvn::kValuePrefixSize + n);
    const auto head = tvn::EncodeValuePrefix(range);
    std::memcpy(again.data(), head.data(), head.size());
    std::memcpy(again.data() + head.size(), codes.data(), n);
    std::vector<double> back(n);
    tvn::TValueTilePrefix read;
    fuzz::Check(tvn::DecodeValueTile(again, tvn::kValuePrefixSize, resolution, read, back), "a coded tile refused");
    const double step = tvn::ValueTileStep(range, resolution);
    for (std::size_t i = 0; i < n; ++i) {
      fuzz::Check((values[i] == tvn::kNoValue) == (back[i] == tvn::kNoValue), "a hole moved");
      if (values[i] == tvn::kNoValue) continue;
      const double slack = 1e-9 * (std::fabs(values[i]) + std::fabs(range.Minimum) + step) + 1e-300;
      // Below the value by less than a step (equal at the step 0).
      fuzz::Check(back[i] <= values[i] + slack && (values[i] < back[i] + step + slack || values[i] == back[i]),
                  "a value off by a step");
    }
  }

  // Through the raster: shown, edited, generalized.
  TDescriptiveRaster& raster = RasterOf(side, prefixLength);
  raster.Block.ValueResolution = resolution;
  std::vector<std::uint8_t> decoded(prefixLength + n, 0);
  std::memcpy(decoded.data(), tile.data(), std::min(tile.size(), decoded.size()));
  fuzz::Check(raster.ToDisplayForm(decoded).size() == n, "a display tile of another size");
  fuzz::Check(raster.ToEditForm(decoded).size() == 4 * n, "an edit tile of another size");
  raster.EndDrawTiles();
  std::vector<std::uint8_t> four;
  for (int q = 0; q < 4; ++q) four.insert(four.end(), decoded.begin(), decoded.end());
  std::vector<std::uint8_t> dest(decoded.size());
  raster.GeneralizeTile(dest, four, 0);
  std::vector<double> reduced(n);
  fuzz::Check(tvn::DecodeValueTile(dest, prefixLength, resolution, prefix, reduced), "a generalized tile refused");
  return 0;
}
