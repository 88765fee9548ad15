// The keys of a raster control file ".dan" and the way their lines are cut
// and their values read and written: one table for the readers and writers
// of both raster kinds (the old two-colour raster's in tvr, the tiled
// raster's in tvn, rasters/formats/danfile.h).
//
// A control file is text in code page 1250, one KEY=value a line. The key is
// the text before the first "=", the value at most the 100 characters after
// it; leading blanks of the line, the key and the value are dropped and the
// key is taken in upper case. The tiled reader also drops trailing blanks
// (of key and value); the old reader keeps them, so that "X1 = 1" names the
// key "X1 ", which it does not know. Blank lines are skipped.
//
// Written: "KEY=value" lines ending in CR LF, in the order of kKeys; reals
// with 2 decimals and at least 4 characters ("0.00", "-1.00"), integers
// without padding.
//
// Plain functions and constant tables: any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dan {

enum class TKey : std::uint8_t {
  Godlo,          // sheet designation (text)
  Opis,           // description (text)
  X1,             // sheet frame (reals)
  Y1,
  X2,
  Y2,
  RzeczX1,        // placement: lower-left corner (reals)
  RzeczY1,
  RzeczX2,        // upper-right corner
  RzeczY2,
  Pozyskanie,     // acquisition (integer)
  Rozdzielczosc,  // scanning resolution in dots per inch (integer)
  Data,           // date (text: "YY.MM.DD" old, "YYYY.MM.DD" tiled)
  Uwagi,          // remarks (text)
  Jakosc,         // mean fit error in metres, -1 undefined (real)
  Wpasowanie,     // fit kind (integer)
  Generalizacja,  // old: degree 1..15 (integer); tiled: coefficient (real)
  Kompresja,      // tiled only: tile compression code (integer)
  Kwadrat,        // tiled only: tile side (integer)
};
inline constexpr std::size_t kKeyCount = 19;

// The key names, indexed by TKey: the order in which the writers write them.
inline constexpr std::array<std::string_view, kKeyCount> kKeyNames = {
    "GODLO",   "OPIS",          "X1",   "Y1",    "X2",     "Y2",         "RZECZX1",
    "RZECZY1", "RZECZX2",       "RZECZY2", "POZYSKANIE", "ROZDZIELCZOSC", "DATA",
    "UWAGI",   "JAKOSC",        "WPASOWANIE", "GENERALIZACJA", "KOMPRESJA", "KWADRAT"};

inline constexpr std::string_view KeyName(TKey Key) { return kKeyNames[static_cast<std::size_t>(Key)]; }

// The key of an upper-case name, exactly as in kKeyNames; none for another.
std::optional<TKey> FindKey(std::string_view Name);

// The characters of a value that are read.
inline constexpr std::size_t kValueLength = 100;

// Which blanks the readers drop from a key and its value.
enum class TBlanks : std::uint8_t {
  Leading,      // the old raster's reader
  BothEnds,     // the tiled raster's reader
};

// One line split at its first "=".
struct TLine {
  std::string Key;         // upper case (ASCII letters; code page 1250 bytes kept)
  std::string_view Value;  // at most kValueLength bytes of the line, blanks dropped
};
enum class TLineKind : std::uint8_t {
  Blank,    // empty or blanks only: skipped
  NoEqual,  // no "=": a bad line
  Entry,
};
// Splits Line (code page 1250, no line end). Value points into Line.
TLineKind SplitLine(std::string_view Line, TBlanks Blanks, TLine& Out);

// "Błędna linia: " + Line (code page 1250) in UTF-8, the line cut at
// MaxLength bytes so that a hostile file cannot fill a message box.
std::string BadLineMessage(std::string_view Line, std::size_t MaxLength = std::string_view::npos);

// A real: optional sign, digits with an optional point, an optional
// exponent; nothing else (no comma, no trailing character).
bool ReadReal(std::string_view Value, double& X);
// A 32-bit integer: optional sign and decimal digits.
bool ReadInteger(std::string_view Value, std::int32_t& N);

// The placement checks both readers make, in this order: false with
// "Błędne określenie RZECZY1 i RZECZY2" unless Y1 < Y2, then with "Błędne
// określenie RZECZX1 i RZECZX2" unless X1 < X2.
bool CheckPlacement(double Y1, double X1, double Y2, double X2, std::string& Message);

// A real as written: 2 decimals, so at least 4 characters ("0.00"; never
// "-0.00").
std::string RealText(double X);
// An integer as written.
std::string IntegerText(std::int64_t N);

// Appends "KEY=" + Value + CR LF. Value is code page 1250; a CR or LF in it
// becomes a blank, so that one value stays one line.
void AppendLine(std::string& Out, TKey Key, std::string_view Value);

// The control file of a graphic or raster file: its name with the extension
// (from the last dot of the file name) replaced by ".dan"; a name without
// one gets ".dan".
std::string DanFileName(const std::string& FileName);

// A control file is a few hundred bytes: more than this is not one.
inline constexpr std::size_t kMaxFileBytes = 1 << 20;

// The file's bytes (at most kMaxFileBytes); false when it cannot be read
// whole.
bool ReadControlFile(const std::string& DanFile, std::string& Bytes);

}  // namespace dan
