#include "cadbase/loading/listfile.h"

#include <array>
#include <cstdint>
#include <utility>

#include "foundation/text/polishletters.h"
#include "foundation/text/textutil.h"
#include "platform/files/codepage.h"
#include "platform/files/files.h"

namespace {

// The code-page bytes of the letters and digits a name starts with.
const std::array<bool, 256>& NameLetterCodes() {
  static const std::array<bool, 256> table = [] {
    std::array<bool, 256> t{};
    for (int c = '0'; c <= '9'; ++c) t[static_cast<std::size_t>(c)] = true;
    for (int c = 'A'; c <= 'Z'; ++c) t[static_cast<std::size_t>(c)] = true;
    for (int c = 'a'; c <= 'z'; ++c) t[static_cast<std::size_t>(c)] = true;
    for (int k = 0; k < kPolishLetterCount; ++k) t[PolishLetterByte(pcCp1250, k)] = true;
    return t;
  }();
  return table;
}

bool IsListKindLetter(char C) { return C == 'D' || C == 'd' || C == 'P' || C == 'p'; }

}  // namespace

std::size_t NameLetterOrDigitLength(std::string_view Text, std::size_t Pos) {
  const std::size_t length = platform::Utf8CharLength(Text, Pos);
  if (length == 0) return 0;
  const auto c = static_cast<unsigned char>(Text[Pos]);
  if (length == 1) return c < 0x80 && NameLetterCodes()[c] ? 1 : 0;
  // A well-formed sequence of several bytes: one of the Polish letters when
  // the code page holds it as one of theirs.
  const std::string byte = platform::Utf8ToCp1250(Text.substr(Pos, length));
  return byte.size() == 1 && NameLetterCodes()[static_cast<unsigned char>(byte[0])] ? length : 0;
}

TListLine ParseListLine(std::string_view Line) {
  TListLine result;
  if (!Line.empty() && Line.front() == ';') {
    result.Kind = TListLineKind::Comment;
    return result;
  }
  // The kind letters are ASCII: no byte of a UTF-8 sequence of several
  // bytes can be taken for one.
  std::size_t pos = 0;
  while (pos < Line.size() && !IsListKindLetter(Line[pos])) ++pos;
  if (pos == Line.size()) return result;
  const bool lot = Line[pos] == 'D' || Line[pos] == 'd';
  pos = Line.find(' ', pos);
  if (pos == std::string_view::npos) return result;
  // The name: from the first letter or digit after the space to the next
  // space.
  std::size_t start = pos + 1;
  while (start < Line.size() && NameLetterOrDigitLength(Line, start) == 0) {
    start += platform::Utf8CharLength(Line, start);
  }
  if (start >= Line.size()) return result;
  std::size_t end = Line.find(' ', start);
  if (end == std::string_view::npos) end = Line.size();
  result.Kind = lot ? TListLineKind::Lot : TListLineKind::Point;
  result.Name.assign(Line.substr(start, end - start));
  return result;
}

bool ReadListFileLines(const std::string& FileName, std::vector<std::string>& Lines) {
  Lines.clear();
  if (FileName.empty()) return false;
  platform::File file;
  if (!file.Open(FileName, platform::FileAccess::Read, platform::FileShare::DenyNone)) return false;
  // Read to the end whatever the file's size says (a file that grows or
  // reports no size), but never more than the limit.
  std::string bytes;
  constexpr std::size_t kChunk = std::size_t{1} << 16;
  for (;;) {
    const std::size_t have = bytes.size();
    if (have > static_cast<std::size_t>(kMaxListFileSize)) return false;
    bytes.resize(have + kChunk);
    const std::int64_t read = file.ReadAt(have, bytes.data() + have, kChunk);
    if (read < 0) return false;
    bytes.resize(have + static_cast<std::size_t>(read));
    if (read == 0) break;
  }
  file.Close();
  std::string_view rest = bytes;
  std::string_view line;
  while (NextLine(rest, line)) Lines.push_back(platform::Cp1250ToUtf8(line));
  return true;
}
