// The land codes of a parcel base: "Kody_U.ini" in the base folder names the
// classification contours' land codes and the character that stands for each
// "/" after the first in a contour number.
//
//   [Ustawienia]
//   Zastąp /="_"            ; the replacement, bare or in double quotes
//   [Kontury klasyfikacyjne]
//   R=I,II,IIIa             ; the codes RI, RII and RIIIa
//
// Pure reading; one thread at a time (a marked folder is read under the bound
// account, which applies to the calling thread).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TFileOpener;
namespace platform {
class TIniFile;
}

// The file's name in the base folder.
inline constexpr char kLandCodesFile[] = "Kody_U.ini";

// A file bigger than this is not read: a real one holds a few dozen keys.
inline constexpr std::int64_t kMaxLandCodesFileSize = 16 * 1024 * 1024;

struct TLandCodes {
  // The character shown for every "/" after the first of a contour number;
  // a blank when the file gives none.
  char32_t SlashReplacement = U' ';
  // Each key of "Kontury klasyfikacyjne" followed by each comma-separated
  // item of its value, in file order.
  std::vector<std::string> Codes;
};

// Codes from the ini file: emptied first, then filled from its two sections.
// Missing sections or keys give the defaults.
void LandCodesFromIni(const platform::TIniFile& Ini, TLandCodes& Codes);

// Reads "Kody_U.ini" of the base folder BaseDir (with or without a trailing
// separator) through the file opener: a folder with the account mark is read
// under the bound account and never under the program's own identity. Codes
// is emptied first. False, with Codes left empty, when the file is missing,
// cannot be reached or is bigger than kMaxLandCodesFileSize. A failed logon of
// the bound account raises ELogonUserFailed, as the opener does.
bool ReadLandCodes(const std::string& BaseDir, TLandCodes& Codes);
// The same through Opener instead of the program's opener.
bool ReadLandCodes(TFileOpener& Opener, const std::string& BaseDir, TLandCodes& Codes);
