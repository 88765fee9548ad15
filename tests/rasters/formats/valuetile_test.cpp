// The value tiles of descriptive rasters: coded and decoded back within one
// step, the levels of narrow and empty tiles, the constant tile at a
// resolution of 0, and hostile tiles.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "rasters/formats/valuetile.h"

namespace valuetiletest {

using tvn::kNoValue;

// Prefix and codes of Values coded at Resolution, one buffer as a tile.
std::vector<std::uint8_t> Tile(const std::vector<double>& Values, double Resolution, tvn::TValueTilePrefix& Prefix) {
  Prefix = tvn::ValueRangeOf(Values);
  std::vector<std::uint8_t> tile(tvn::kValuePrefixSize + Values.size());
  tvn::EncodeValueTile(Values, Prefix, Resolution, std::span(tile).subspan(tvn::kValuePrefixSize));
  const auto head = tvn::EncodeValuePrefix(Prefix);
  std::copy(head.begin(), head.end(), tile.begin());
  return tile;
}

TEST(ValueTile, RandomGridsWithHolesComeBackWithinOneStep) {
  std::mt19937 random(7);
  for (const double resolution : {0.0, 0.01, 0.5, 3.0}) {
    for (int round = 0; round < 20; ++round) {
      std::uniform_real_distribution<double> base(-1000, 1000);
      std::uniform_real_distribution<double> spread(0, round % 2 == 0 ? 5 : 5000);
      const double low = base(random);
      const double width = spread(random);
      std::uniform_real_distribution<double> value(low, low + width);
      std::vector<double> values(32 * 32);
      for (double& v : values) v = random() % 7 == 0 ? kNoValue : value(random);
      tvn::TValueTilePrefix prefix;
      const std::vector<std::uint8_t> tile = Tile(values, resolution, prefix);

      tvn::TValueTilePrefix read;
      std::vector<double> back(values.size());
      ASSERT_TRUE(tvn::DecodeValueTile(tile, tvn::kValuePrefixSize, resolution, read, back));
      EXPECT_EQ(read, prefix);
      const double step = tvn::ValueTileStep(prefix, resolution);
      for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i] == kNoValue) {
          EXPECT_EQ(back[i], kNoValue) << i;
          continue;
        }
        ASSERT_NE(back[i], kNoValue) << i;
        EXPECT_LE(back[i], values[i] + 1e-9 * std::fabs(values[i])) << i;
        EXPECT_GT(back[i] + step * (1 + 1e-9), values[i]) << "resolution " << resolution << " cell " << i;
      }
    }
  }
}

TEST(ValueTile, LevelsOfNarrowWideEmptyAndConstantTiles) {
  struct Case {
    const char* Name;
    std::vector<double> Values;
    double Resolution;
    std::uint16_t Levels;
    double Step;
    std::vector<std::uint8_t> Codes;  // before the delta coding
    std::vector<double> Back;
  };
  const std::vector<Case> cases = {
      // 10 / 254 is below 1: the step is the resolution, levels 10 + 1.
      {"narrow span", {100, 105, 110, kNoValue}, 1.0, 11, 1.0, {1, 6, 11, 0}, {100, 105, 110, kNoValue}},
      {"wide span", {0, 127, 254, 253.5}, 0.5, 255, 1.0, {1, 128, 255, 254}, {0, 127, 254, 253}},
      {"no value at all", {kNoValue, kNoValue, kNoValue, kNoValue}, 1.0, 0, 0.0, {0, 0, 0, 0}, {kNoValue, kNoValue, kNoValue, kNoValue}},
      // All equal at resolution 0: the step is 0, every value code 1.
      {"constant at resolution 0", {42, 42, kNoValue, 42}, 0.0, 255, 0.0, {1, 1, 0, 1}, {42, 42, kNoValue, 42}},
  };
  for (const Case& c : cases) {
    tvn::TValueTilePrefix prefix;
    const std::vector<std::uint8_t> tile = Tile(c.Values, c.Resolution, prefix);
    EXPECT_EQ(prefix.Levels, c.Levels) << c.Name;
    EXPECT_EQ(tvn::ValueTileStep(prefix, c.Resolution), c.Step) << c.Name;
    std::vector<std::uint8_t> codes;
    std::uint8_t code = 0;
    for (std::size_t i = tvn::kValuePrefixSize; i < tile.size(); ++i) codes.push_back(code += tile[i]);
    EXPECT_EQ(codes, c.Codes) << c.Name;
    std::vector<double> back(c.Values.size());
    ASSERT_TRUE(tvn::DecodeValueTile(tile, tvn::kValuePrefixSize, c.Resolution, prefix, back)) << c.Name;
    EXPECT_EQ(back, c.Back) << c.Name;
  }
}

TEST(ValueTile, CodesAreDeltaCodedAndWrapModulo256) {
  const std::vector<double> values = {254, 0, 254, kNoValue};
  tvn::TValueTilePrefix prefix;
  const std::vector<std::uint8_t> tile = Tile(values, 0, prefix);
  const std::vector<std::uint8_t> codes(tile.begin() + tvn::kValuePrefixSize, tile.end());
  // 255, 1, 255, 0 as differences.
  EXPECT_EQ(codes, (std::vector<std::uint8_t>{255, 2, 254, 1}));
}

TEST(ValueTile, HostileTilesDecodeWithoutReadingPastThem) {
  std::vector<double> values(16, 0);
  tvn::TValueTilePrefix prefix;
  // Shorter than prefix and codes: refused, every value none.
  const std::vector<std::uint8_t> shortTile(20, 5);
  EXPECT_FALSE(tvn::DecodeValueTile(shortTile, 18, 1, prefix, values));
  for (const double v : values) EXPECT_EQ(v, kNoValue);
  // A prefix longer than 18 bytes reads only 18 of them; a shorter one
  // leaves the rest zero.
  std::vector<std::uint8_t> tile(30 + 16, 1);
  EXPECT_TRUE(tvn::DecodeValueTile(tile, 30, 1, prefix, values));
  EXPECT_TRUE(tvn::DecodeValueTile(std::span(tile).first(4 + 16), 4, 1, prefix, values));
  EXPECT_EQ(prefix.Maximum, 0.0);
  EXPECT_EQ(prefix.Levels, 0);
  // Values beyond the prefix's range are held to the codes 1 to 255.
  tvn::TValueTilePrefix narrow{0, 10, 0};
  std::vector<std::uint8_t> codes(4);
  tvn::EncodeValueTile(std::vector<double>{-50, 5, 1e300, std::nan("")}, narrow, 0, codes);
  EXPECT_EQ(codes[0], 1);
  EXPECT_EQ(static_cast<std::uint8_t>(codes[0] + codes[1] + codes[2]), 255);
}

}  // namespace valuetiletest
