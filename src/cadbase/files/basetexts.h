// The two optional text files of a parcel base that describe point features:
// "cechy.cnf", the names of the feature codes, and "osnowy.cnf", the
// control-network class and the symbol of the points of each feature code.
// Both are code page 1250 text in the base directory, read through the
// program's file opener; fields are separated by blanks and tabs and split by
// the line tokenizer (foundation/text/tokenizer.h).
//
// cechy.cnf, one feature a line:
//   N name      N an integer 0..99; the name is the rest of the line after the
//               blanks that follow N, at most 200 characters. A later line for
//               the same N replaces the earlier name.
// Lines whose first character is ";" are comments. Any other line (no integer
// first, N out of range, no text after N, an empty line) is skipped.
//
// osnowy.cnf, one feature a line:
//   N C [symbol]   N an integer 0..99, C an integer class (its low byte is
//                  kept), then the name of a symbol of the symbol library.
//                  A later line for the same N sets the class again, and
//                  the symbol when it names one.
// Lines whose first character is ";" are comments, and lines that hold only
// blanks are skipped. Any other line whose N or C is missing or not an
// integer, or whose N lies outside 0..99, is malformed: the whole table is
// then dropped, and the base has no control-network classes at all.
//
// A missing file is not an error. Lines longer than kBaseTextLineLimit bytes
// are read up to that limit only.
//
// Free functions without state; one thread at a time per table (the base
// object's GUI thread). The caller (the base object) owns the names and the
// table; a table entry points at a symbol it does not own: the symbol
// belongs to the library the lookup answers from.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class TSymbol;

// Feature codes run from 0 to kFeatureCount - 1.
inline constexpr std::size_t kFeatureCount = 100;
// Bytes of one line (UTF-8) that the readers look at.
inline constexpr std::size_t kBaseTextLineLimit = 4096;

// The names of the feature codes, "" for a code without a name. UTF-8.
using TFeatureNames = std::array<std::string, kFeatureCount>;

// The control-network class of one feature code (0 when osnowy.cnf does not
// list it) and the symbol its points are drawn with (null: none; not owned).
struct TControlClass {
  std::uint8_t Class = 0;
  TSymbol* Symbol = nullptr;
};
using TControlClasses = std::array<TControlClass, kFeatureCount>;

// The symbol library's lookup by name: the symbol of that name, or null when
// the library has none. An empty function stands for no library: osnowy.cnf
// is then read and no symbol attached.
using TSymbolLookup = std::function<TSymbol*(std::string_view Name)>;

// Clears all names, then reads Directory + "cechy.cnf". A file that cannot be
// opened or read leaves every name empty.
void ReadFeatures(const std::string& Directory, TFeatureNames& Names);

// Reads Directory + "osnowy.cnf" into a new table of zeroed entries that
// replaces Table. A file that cannot be opened or read leaves Table as it
// was; a malformed line leaves no table (Table null).
void ReadControlClasses(const std::string& Directory, const TSymbolLookup& Lookup,
                        std::unique_ptr<TControlClasses>& Table);
