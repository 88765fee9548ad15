#include "cadastre/group/landcodes.h"

#include <string_view>

#include "foundation/containers/objlist.h"
#include "foundation/storage/fileopener.h"
#include "foundation/text/textsplit.h"
#include "foundation/text/textutil.h"
#include "platform/files/codepage.h"
#include "platform/files/inifile.h"

namespace {

constexpr std::string_view kLandSettingsSection = "Ustawienia";
constexpr std::string_view kLandSlashKey = "Zastąp /";
constexpr std::string_view kLandCodesSection = "Kontury klasyfikacyjne";

// The code point of the character at byte i of Text (a blank past the end).
// The ini reader gives well-formed UTF-8; a stray byte stands for itself.
char32_t SlashCharAt(std::string_view Text, std::size_t i) {
  const std::size_t length = platform::Utf8CharLength(Text, i);
  if (length == 0) return U' ';
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(Text[i + k]); };
  if (length == 1) return byte(0);
  char32_t cp = byte(0) & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) cp = (cp << 6) | (byte(k) & 0x3F);
  return cp;
}

// The byte where the character after the one at byte i starts.
std::size_t SlashNextChar(std::string_view Text, std::size_t i) {
  const std::size_t length = platform::Utf8CharLength(Text, i);
  return i + (length == 0 ? 1 : length);
}

}  // namespace

void LandCodesFromIni(const platform::TIniFile& Ini, TLandCodes& Codes) {
  Codes = TLandCodes();
  // Two blanks appended, so that an empty value or a lone quote gives a blank.
  const std::string slash = Ini.ReadString(kLandSettingsSection, kLandSlashKey, "") + "  ";
  Codes.SlashReplacement =
      slash.front() == '"' ? SlashCharAt(slash, SlashNextChar(slash, 0)) : SlashCharAt(slash, 0);

  TStrList items;
  for (const auto& [key, value] : Ini.ReadSectionKeyValues(kLandCodesSection)) {
    // An empty value gives no items; an empty item between commas gives the
    // key alone.
    SplitText(value, items, 0, true);
    for (std::int32_t i = 0; i < items.Count(); ++i) Codes.Codes.push_back(key + items.Get(i));
  }
}

bool ReadLandCodes(const std::string& BaseDir, TLandCodes& Codes) {
  return ReadLandCodes(FileOpener(), BaseDir, Codes);
}

bool ReadLandCodes(TFileOpener& Opener, const std::string& BaseDir, TLandCodes& Codes) {
  Codes = TLandCodes();
  const std::string path = AddBackslash(BaseDir) + kLandCodesFile;
  // Read through the opener: a marked name under the bound account, never
  // under the program's own identity (the opener refuses it then).
  std::string bytes;
  {
    platform::File file = Opener.FileOpen(path, fmOpenRead | fmShareDenyNone);
    if (!file.IsOpen()) return false;
    const std::int64_t size = file.Size();
    if (size < 0 || size > kMaxLandCodesFileSize) return false;
    if (!ReadWholeFile(file, bytes)) return false;
  }
  LandCodesFromIni(platform::TIniFile(platform::TIniFile::InMemory, bytes), Codes);
  return true;
}
