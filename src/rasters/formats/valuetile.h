// The tiles of descriptive tiled rasters (tvnformat.h): each tile keeps its
// values quantized between its own smallest and largest value, as a prefix
// of 18 bytes followed by s x s codes, one byte a cell, rows from the top.
//
// Prefix: 0 f64 smallest value of the tile; 8 f64 largest value, -1.7e308
// when the tile holds no value; 16 u16 levels: 0 for a tile without values,
// 255 when the step is (largest - smallest) / 254, else
// trunc((largest - smallest) / resolution) + 1.
// Codes: 0 no value; k from 1 to 255 the value smallest + (k - 1) x step,
// where step = (largest - smallest) x (1 / 254), raised to the raster's value
// resolution when smaller. The codes are delta coded: the first byte is the
// code of cell 0, every later byte (code - code of the cell before) mod 256.
//
// A tile whose values are all equal at a value resolution of 0 has the step
// 0: every cell holding a value gets code 1 and decodes to the smallest
// value. Decoding treats the tile as hostile: any prefix and any codes give
// finite or no-value results for every cell, never a read past the tile.
//
// Plain functions: any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tvn {

// No value: as a double in the decoded tiles, as a single in the edit form.
inline constexpr double kNoValue = -1.7e308;
inline constexpr float kNoValueSingle = -3.4e38f;
inline constexpr std::size_t kValuePrefixSize = 18;

struct TValueTilePrefix {
  double Minimum = 0;
  double Maximum = kNoValue;
  std::uint16_t Levels = 0;
  friend bool operator==(const TValueTilePrefix&, const TValueTilePrefix&) = default;
};

std::array<std::uint8_t, kValuePrefixSize> EncodeValuePrefix(const TValueTilePrefix& Prefix);
// The first min(Bytes.size(), 18) bytes over a zeroed prefix.
TValueTilePrefix DecodeValuePrefix(std::span<const std::uint8_t> Bytes);

// The quantization step of a tile: 0 for a tile without values.
double ValueTileStep(const TValueTilePrefix& Prefix, double Resolution);

// The smallest and largest value of Values (no-value cells left out); the
// maximum stays kNoValue when no cell holds a value.
TValueTilePrefix ValueRangeOf(std::span<const double> Values);

// Codes Values (s x s doubles, kNoValue for no value) into Codes (as many
// bytes) with Prefix holding the tile's minimum and maximum; sets the
// prefix's levels. Values outside the prefix's range are clamped to the
// codes 1 to 255. EInternalError when Codes is shorter than Values.
void EncodeValueTile(std::span<const double> Values, TValueTilePrefix& Prefix, double Resolution,
                     std::span<std::uint8_t> Codes);

// Decodes Tile (PrefixLength bytes of prefix, of which at most 18 are read,
// then the codes) into Values (s x s doubles) and Prefix. False, with every
// value kNoValue, when Tile is shorter than its prefix and codes.
bool DecodeValueTile(std::span<const std::uint8_t> Tile, std::size_t PrefixLength, double Resolution,
                     TValueTilePrefix& Prefix, std::span<double> Values);

}  // namespace tvn
