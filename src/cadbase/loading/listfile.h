// List files: text files that name parcels and points to load, one entry a
// line. They come from the users and from the query-interface programs and
// hold code page 1250, as every text file of the program; a line ends at LF,
// CR LF or a lone CR, and a final line end starts no line.
//
// A line whose first character is ";" is a comment. The kind letter is the
// first of "D", "d" (a parcel) or "P", "p" (a point) anywhere in the line;
// what stands before it is ignored. From the kind letter on, the first space
// ends the kind word ("Dzialka 12/3" is a parcel line). After that space the
// name starts at the first letter or digit (digits, Latin letters, the
// Polish letters) and runs to the next space or the end of the line; the
// rest is ignored. The name is a name expression (one number, Low:High, a
// prefix with "*"). A line with no kind letter, with no space after it, or
// with no name, and an empty line, are malformed.
//
// Pure functions without state; any thread. The file is read as hostile:
// any bytes are taken, every line however long, and a file larger than
// kMaxListFileSize is refused before its lines are made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr char kListLineErrorText[] = "Zły format wiersza: ";
inline constexpr char kListFileOpenErrorText[] = "Nie można otworzyć zbioru";

// Larger list files are refused: a list of half a million points stays
// below it, and the lines of a file of line ends alone stay in bounds.
inline constexpr std::int64_t kMaxListFileSize = std::int64_t{16} << 20;

enum class TListLineKind { Comment, Lot, Point, Bad };

struct TListLine {
  TListLineKind Kind = TListLineKind::Bad;
  std::string Name;  // for Lot and Point
};

// The length in bytes of the character at byte Pos of the UTF-8 Text when
// it is a letter or digit a name starts with (digits, Latin letters, the 18
// Polish letters), else 0 (also at or past the end).
std::size_t NameLetterOrDigitLength(std::string_view Text, std::size_t Pos);

// Parses one line (UTF-8, without its line end).
TListLine ParseListLine(std::string_view Line);

// The lines of a list file as UTF-8 texts without their line ends; false
// (and no lines) when the file cannot be opened or read, or is larger than
// kMaxListFileSize.
bool ReadListFileLines(const std::string& FileName, std::vector<std::string>& Lines);
