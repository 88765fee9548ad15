/*
 * Converts between the bytes of a companion list and TFilledInterface values. Reading goes from
 * the ini section through ReadDfaValues to FromLine, one value at a time; WriteDfaValues takes
 * finished lines such as ToLine gives. Commas are not quoted in either direction, so a field's
 * text must not contain one.
 */
#include "fills/store/dfafile.h"

#include "foundation/text/numtext.h"
#include "platform/files/inifile.h"

namespace {

// The fields of Value between the separators "," (not trimmed), at least
// nine.
std::vector<std::string> Fields(std::string_view value) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = value.find(',', start);
    fields.emplace_back(value.substr(start, comma == std::string_view::npos ? value.size() - start : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  // FromLine reads f[0] to f[8] unchecked and relies on this: "1,A" becomes two fields and seven
  // empty ones. Fields past the ninth are kept but not read.
  if (fields.size() < 9) fields.resize(9);
  return fields;
}

std::int32_t IntOr(const std::string& text, std::int32_t fallback) {
  std::int32_t n = 0;
  return TryStrToInt(text, n) ? n : fallback;
}

}  // namespace

TFilledInterface TFilledInterface::FromLine(std::string_view Value) {
  const std::vector<std::string> f = Fields(Value);
  TFilledInterface r;
  // Only the low byte is kept: "257" reads as 1, and so does text that is no number.
  r.OriginKind = static_cast<std::uint8_t>(IntOr(f[0], 1) & 0xFF);
  r.Name = f[1];
  r.Program = f[2];
  r.ReturnsInfo = static_cast<std::uint8_t>(IntOr(f[3], 1) & 0xFF);
  r.DataDirectory = f[4];
  // An empty directory stays empty instead of turning into a lone "\".
  if (!r.DataDirectory.empty() && r.DataDirectory.back() != '\\') r.DataDirectory += '\\';
  r.Identifier = f[5];
  r.FontName = f[6].empty() ? std::string("Courier New") : f[6];
  r.FontSize = IntOr(f[7], 10);
  r.FontCharset = IntOr(f[8], 238);
  return r;
}

std::string TFilledInterface::ToLine() const {
  std::string s = std::to_string(OriginKind) + "," + Name + "," + Program + "," + std::to_string(ReturnsInfo) +
                  "," + DataDirectory + "," + Identifier;
  // Without the flag the font is left out, and FromLine then gives the default font back.
  if (ReturnsInfo == 1)
    s += "," + FontName + "," + std::to_string(FontSize) + "," + std::to_string(FontCharset);
  return s;
}

std::vector<std::string> ReadDfaValues(std::string_view Bytes) {
  platform::TIniFile ini(platform::TIniFile::InMemory, Bytes);
  std::vector<std::string> values;
  // Taken by reference so that each value can be moved out; the key is dropped.
  for (auto& [key, value] : ini.ReadSectionKeyValues(kDfaSection)) values.push_back(std::move(value));
  return values;
}

std::vector<TFilledInterface> ReadDfaInterfaces(std::string_view Bytes) {
  std::vector<TFilledInterface> list;
  for (const std::string& v : ReadDfaValues(Bytes)) list.push_back(TFilledInterface::FromLine(v));
  return list;
}

std::string WriteDfaValues(const std::vector<std::string>& Values) {
  platform::TIniFile ini(platform::TIniFile::InMemory, "");
  for (std::size_t i = 0; i < Values.size(); ++i)
    ini.WriteString(kDfaSection, std::to_string(i + 1), Values[i]);
  return ini.Text();
}
