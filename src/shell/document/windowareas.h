// The named map areas of "okno.inf" in the program folder: one area a line,
// its name and the two corners of its extent (X1 Y1 X2 Y2), separated by
// blanks or tabs, in code page 1250; lines end in LF, CR LF or CR.
//
// Pure reading; any thread. The caller owns the list it gets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cadbase/files/identlist.h"

// Each area is a TIdent with its extent normalised (each minimum not above
// its maximum).

// The areas' file name in the program folder.
inline constexpr const char* kWindowAreasFile = "okno.inf";

// A file bigger than this is not read (no areas): a real list holds a few
// hundred lines.
inline constexpr std::int64_t kMaxWindowAreasFileSize = 16 * 1024 * 1024;

// The areas of the file at Path, in file order. A line without a name and
// four numbers (finite, point as decimal separator) is skipped; anything
// after the fifth field is ignored. A missing, unreadable or oversized file
// gives no areas and no message.
std::vector<TIdent> ReadWindowAreas(const std::string& Path);
// The same from the text of such a file (UTF-8).
std::vector<TIdent> ParseWindowAreas(const std::string& Text);
