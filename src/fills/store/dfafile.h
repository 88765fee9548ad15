// The companion interface list of a fill file: the fill file's path with the
// extension ".dfa", an ini text (code page 1250) with one section,
// "Interfejsy", whose keys "1", "2", ... each hold one outside hatching
// interface of the set as fields separated by ",":
//   1 origin kind (1 parcels, 0 topographic objects; not a number: 1)
//   2 name   3 program   4 returns information (not a number: 1)
//   5 data directory (a final "\" added when missing)   6 identifier
//   7 font name ("Courier New")  8 font size (10)  9 character set (238)
// Fields 7 to 9 are written only when the information flag is 1. Keys are
// read in file order whatever they are; missing trailing fields read empty.
//
// Plain values and functions: any thread may use them on its own data.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One outside hatching interface of a set. Texts are UTF-8.
struct TFilledInterface {
  std::uint8_t OriginKind = 1;
  std::string Name;
  std::string Program;
  std::uint8_t ReturnsInfo = 0;
  std::string DataDirectory;
  std::string Identifier;
  std::string FontName = "Courier New";
  std::int32_t FontSize = 10;
  std::int32_t FontCharset = 238;

  // One value of the section read by the rules above.
  static TFilledInterface FromLine(std::string_view Value);
  // The value as written: fields 1 to 6, and 7 to 9 when ReturnsInfo is 1.
  std::string ToLine() const;
  friend bool operator==(const TFilledInterface&, const TFilledInterface&) = default;
};

inline constexpr std::string_view kDfaSection = "Interfejsy";

// The values of the section "Interfejsy" of a companion's bytes, in file
// order (a missing section: none).
std::vector<std::string> ReadDfaValues(std::string_view Bytes);
// The interfaces of a companion's bytes.
std::vector<TFilledInterface> ReadDfaInterfaces(std::string_view Bytes);
// The bytes of a companion holding Values under the keys "1", "2", ... (no
// value: an empty file).
std::string WriteDfaValues(const std::vector<std::string>& Values);
