// The land-use code files "kody_uz" and "kody_uz1" and the conversion of
// contour numbers between the current notation and the old numeric one.
//
// File (Mazovia code page, lines ended by CR LF, LF or CR): one code a line,
//   field 1  an integer, the code number
//   field 2  the land-use code
// further fields ignored. Fields are split as by TTokenizer::Init (word
// mode). A line whose first field is not an integer, or that has no second
// field, is skipped; so is a code holding a control character, which would
// otherwise end up in parcel numbers. In the code the 18 Polish letters of the Mazovia code
// page are turned into their code page 1250 letters (MapCharsByTable, on the
// bytes) before the code page 1250 text is taken into UTF-8; other bytes stay.
//
// Only the part of a parcel number after its first "/" (the contour part) is
// converted; the text up to and including that "/" stays.
//   "kody_uz1" (plain):    code C         <-> its number n in decimal
//   "kody_uz"  (detailed): code C, an optional soil class in Roman numerals
//                          I..VIII and an optional subclass letter
//                          <-> the number in two digits (a leading zero below
//                          10), the class as one digit, the subclass as a
//                          digit ("a" = "1", "b" = "2", ...)
//
// Invariants of a loaded list: 1. the pairs are sorted by code, letter case
// aside, pairs of equal codes in file order; 2. the list is never changed
// after loading.
//
// A loaded TOldLandsNumbersConvert is read-only: any number of threads may
// convert with it at once. The caller owns it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The two land-use code files, told apart by their names.
enum class TLandCodeFileKind {
  Plain,     // "kody_uz1": a code and its number
  Detailed,  // "kody_uz": code number, soil class and subclass
};

inline constexpr char kDetailedLandCodeFileName[] = "kody_uz";
inline constexpr char kPlainLandCodeFileName[] = "kody_uz1";

// The kind of a land-use code file by its file name (the last component of
// Path, letter case aside); none for any other name.
std::optional<TLandCodeFileKind> LandCodeFileKind(std::string_view Path);

// One line of a land-use code file.
struct TLandCodePair {
  std::string Code;  // UTF-8
  std::int32_t Number = 0;

  friend bool operator==(const TLandCodePair&, const TLandCodePair&) = default;
};

class TOldLandsNumbersConvert {
 public:
  // The list read from the raw bytes of a land-use code file of Kind.
  TOldLandsNumbersConvert(std::string_view Bytes, TLandCodeFileKind Kind);

  // Current notation to old (the export): a number without "/", or whose
  // contour code is not in the list, comes back unchanged.
  std::string Convert(std::string_view Number) const;
  // Old notation to current (the import on every number line); unchanged
  // when the contour part names no code of the list.
  std::string ConvertBack(std::string_view Number) const;

  TLandCodeFileKind Kind() const { return kind_; }
  const std::vector<TLandCodePair>& Pairs() const { return pairs_; }

  // The first pair (in code order) whose code equals Code, letter case
  // aside; null when none.
  const TLandCodePair* FindCode(std::string_view Code) const;
  // The first pair in code order with Number; null when none.
  const TLandCodePair* FindNumber(std::int32_t Number) const;

 private:
  std::vector<TLandCodePair> pairs_;
  TLandCodeFileKind kind_;
};

// A land-use code file larger than this is refused: the real files hold
// some hundred lines.
inline constexpr std::size_t kMaxLandCodeFileSize = 4u << 20;

inline constexpr char kLandCodeFileNameError[] = "Nie wybrano pliku kody_uz1 lub kody_uz";
inline constexpr char kLandCodeFileReadError[] = "Nie można odczytać pliku ";

// TOldLandsNumbersConvert.Create: loads the file at Path, its kind taken
// from its name. Null with Error set (Polish, naming the file) when the name
// is neither "kody_uz" nor "kody_uz1", or the file cannot be read whole (or
// is larger than kMaxLandCodeFileSize).
std::unique_ptr<TOldLandsNumbersConvert> LoadOldLandsNumbers(const std::string& Path,
                                                             std::string& Error);
