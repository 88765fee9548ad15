// Parcel and point numbers of a cadastral base and their keys: the typed
// number text turned into the fixed-width key under which Dzialki.idx and
// Punkty.idx order their records, the way back from a key to a compact text,
// upper-bound keys for range searches, the running number of a point key, and
// the small text helpers of the number displays.
//
// Pure functions without state: any thread may call them. Nothing here
// touches a file.
//
// Number text: c1 "." c2 "-" c3 "/" c4; the text before the first "-" is the
// precinct, c3 the parcel's or point's own number, the text after the first
// "/" the denominator (or the land-use code of a contour).
//
// Number format: four widths w1..w4 in characters, w1 first. A field is never
// wider than 60 characters, whatever its width byte says.
//
// Key layout (positions 1-based, a..d the four widths cut to 60):
//   1 .. a                   field 1, right-aligned, blank-padded on the left
//   a + 1                    "."
//   a + 2 .. a + b + 1       field 2
//   a + b + 2                "-"
//   a + b + 3 .. a + b + c + 2   field 3 (the running number)
//   a + b + c + 3            "/"
//   then d characters        field 4 (the text after the "/", as typed)
// An absent component leaves its field blank; the separators always stand.
// The default formats make keys of exactly 25 (parcels) and 19 (points)
// characters.
//
// Encoding. Number texts and keys are UTF-8 in memory, like every other text
// of the program and like the keys the index engine takes (it stores and
// compares them as code page 1250 bytes). Widths, positions and the "at most
// N characters" of the helpers count code-page characters, so a Polish letter
// is one character of a field although it takes two bytes of UTF-8. Keys
// order as the indexes order them only when compared in code-page byte order
// (platform::CompareOrdinal), not by std::string's operator<. A character that
// code page 1250 cannot hold stands as "?" in a key, as it would in the file.
// The one exception is MapCharsByTable, which works on raw bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The four widths of the components of a number, w1 first.
using TNumberFormat = std::array<std::uint8_t, 4>;

inline constexpr TNumberFormat kDefaultLotNumberFormat{4, 2, 6, 10};   // key of 25
inline constexpr TNumberFormat kDefaultPointNumberFormat{4, 4, 6, 2};  // key of 19

// Length in code-page characters of the keys of Dzialki.idx and Punkty.idx.
inline constexpr std::size_t kLotKeyLength = 25;
inline constexpr std::size_t kPointKeyLength = 19;

// The code-page byte that MakeUpperBoundKey puts in place of blanks and
// zeros: the highest byte, above every character a number can hold
// (U+02D9 in UTF-8).
inline constexpr unsigned char kUpperBoundByte = 255;

inline constexpr const char* kGeneratedNumberOutOfRange =
    "Generowany numer punktu przekroczył górny zakres";

TNumberFormat MakeNumberFormat(std::uint8_t W1, std::uint8_t W2, std::uint8_t W3,
                               std::uint8_t W4);

// Builds the key of a number text. Characters of code 32 or less are cut
// from both ends. Before the first "/" only ASCII letters and digits, ".",
// "-" and a blank directly after a separator are accepted; after it anything
// is, up to the width of field 4. Fails (false, Key empty) when a component
// does not fit its field, two parts of the number fall into one field
// ("1.2.3") or a character is not accepted. Never raises.
bool FormatNumberKey(std::string_view Text, const TNumberFormat& Format, std::string& Key);
// FormatNumberKey with the key cut to 25 (parcels) or 19 (points) code-page
// characters; only a format wider than the defaults' sums makes a longer key.
bool FormatNumberField(std::string_view Text, const TNumberFormat& Format, std::string& Key);
bool FormatNumberFieldEx(std::string_view Text, const TNumberFormat& Format, std::string& Key);

// The compact number text of a key or of a typed number: blanks vanish,
// separators before the first and after the last letter or digit are dropped,
// a run of separators between two words collapses to its last one. Letters
// here include the Polish letters; any other character (",", ";") counts as
// a separator and stays. The key of "12-345/6" gives "12-345/6" again.
std::string NormalizeNumberText(std::string_view Text);

// The upper bound of a key range, made in place: walking from the end, every
// blank becomes kUpperBoundByte, and up to N "0" digits do too, each taking
// one of N; separators are passed while N is above 0; any other letter or
// digit (Polish letters included) ends the walk.
void MakeUpperBoundKey(std::string& Key, int N);
// The same, the result cut to 19 or 25 code-page characters.
void MakeUpperBoundPointKey(std::string& Key, int N);
void MakeUpperBoundLotKey(std::string& Key, int N);

// The value of field 3 of a key as a decimal integer (leading blanks
// allowed); 0 when the field is blank, holds anything but digits or is beyond
// the 32-bit range.
std::int32_t NumberPartToInt(std::string_view Key, const TNumberFormat& Format);
// Writes N right-aligned, blank-padded, over field 3 of Key; the other fields
// stay. Raises Exception(kGeneratedNumberOutOfRange) when N has more digits
// than field 3 holds (Key unchanged), EInternalError for a negative N. A key
// too short to hold field 3 is first padded with blanks.
void GeneratePointNumber(std::string& Key, std::int32_t N, const TNumberFormat& Format);

// The text before the first "-", empty when there is none.
std::string TextBeforeDash(std::string_view Text);
// The text before the first "/", the whole text when there is none.
std::string TextBeforeSlash(std::string_view Text);
// At most 19 characters after the first "-" ("/"), the whole text when there
// is none.
std::string TextAfterDash(std::string_view Text);
std::string TextAfterSlash(std::string_view Text);
// At most 19 characters following Prefix when Text begins with it, else Text
// unchanged (an empty Prefix cuts nothing).
std::string StripNumberPrefix(std::string_view Text, std::string_view Prefix);
// Text with every "/" after the first replaced by Replacement.
std::string ReplaceExtraSlashes(std::string_view Text, char32_t Replacement);
// Text from its first character that is neither blank nor tab, at most 100
// characters; empty when there is none.
std::string TrimLeadingBlanks(std::string_view Text);
// Text without its trailing blanks and tabs.
std::string TrimTrailingBlanks(std::string_view Text);

// Raw bytes of an old file in the Mazovia code page, before any conversion:
// each of the 18 Polish letters is replaced by its code page 1250 byte, once
// (a replaced byte is not looked up again); every other byte stays. A text
// already converted to UTF-8 is recoded with RecodePolishLetters instead
// (foundation/text/polishletters.h).
std::string MapCharsByTable(std::string_view Bytes);
