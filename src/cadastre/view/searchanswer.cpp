#include "cadastre/view/searchanswer.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "platform/files/codepage.h"
#include "platform/files/files.h"

namespace searchanswer {

// The next line of Bytes without its end (CR LF or LF; a lone CR stays in
// the line); false at the end of the bytes.
bool NextLine(std::string_view& Bytes, std::string_view& Line) {
  if (Bytes.empty()) return false;
  const std::size_t end = Bytes.find('\n');
  Line = Bytes.substr(0, end);
  Bytes = end == std::string_view::npos ? std::string_view() : Bytes.substr(end + 1);
  if (!Line.empty() && Line.back() == '\r') Line.remove_suffix(1);
  return true;
}

bool IsBlank(char C) { return C == ' ' || C == '\t'; }

// One integer of 32 bits after any blanks, at Text's start; Text moves past it.
bool TakeInteger(std::string_view& Text, std::int32_t& Value) {
  while (!Text.empty() && IsBlank(Text.front())) Text.remove_prefix(1);
  const char* first = Text.data();
  const char* last = Text.data() + Text.size();
  if (first != last && *first == '+') ++first;
  const auto [end, error] = std::from_chars(first, last, Value);
  if (error != std::errc() || end == first) return false;
  Text.remove_prefix(static_cast<std::size_t>(end - Text.data()));
  // The number ends at a blank or the line's end.
  return Text.empty() || IsBlank(Text.front());
}

}  // namespace searchanswer

bool KnownSearchAnswerType(std::int32_t Type) {
  return Type == 1 || Type == 2 || Type == 11 || Type == 12 || Type == 13 || Type == 14;
}

bool SearchAnswerOfPoints(std::int32_t Type) { return Type == 13 || Type == 14; }

bool SearchAnswerOfExternalBase(std::int32_t Type) { return Type == 2 || Type == 12 || Type == 14; }

bool ParseSearchAnswer(std::string_view Bytes, TSearchAnswer& Answer) {
  using searchanswer::NextLine;
  Answer = TSearchAnswer{};
  std::string_view line;
  if (!NextLine(Bytes, line) || line.size() > kMaxSearchAnswerLine) return false;
  std::int32_t unused = 0;
  if (!searchanswer::TakeInteger(line, unused) || !searchanswer::TakeInteger(line, Answer.Type)) return false;
  if (!KnownSearchAnswerType(Answer.Type)) return true;

  if (SearchAnswerOfExternalBase(Answer.Type)) {
    if (!NextLine(Bytes, line) || line.size() > kMaxSearchAnswerLine) return false;
    Answer.ExternalDir = platform::Cp1250ToUtf8(line);
  }
  // The program's own lines up to its "**".
  for (;;) {
    if (!NextLine(Bytes, line) || line.size() > kMaxSearchAnswerLine) return false;
    if (line.starts_with("**")) break;
  }
  // Of two lines a parcel the second is its number; an odd last line has no
  // number.
  const bool twoLines = Answer.Type == 1 || Answer.Type == 2;
  bool second = false;
  while (NextLine(Bytes, line)) {
    if (line.size() > kMaxSearchAnswerLine) return false;
    if (twoLines) {
      second = !second;
      if (second) continue;
    }
    if (!line.empty()) Answer.Items.push_back(platform::Cp1250ToUtf8(line));
  }
  return true;
}

TSearchAnswerRead ReadSearchAnswerFile(const std::string& Path, TSearchAnswer& Answer) {
  Answer = TSearchAnswer{};
  platform::File file;
  if (!file.Open(Path, platform::FileAccess::Read, platform::FileShare::DenyNone)) return TSearchAnswerRead::CannotOpen;
  // One byte more than the bound tells a file that is too long (the size
  // only sizes the buffer: the file may change meanwhile).
  const std::int64_t size = file.Size();
  const std::size_t room =
      size >= 0 && static_cast<std::uint64_t>(size) < kMaxSearchAnswerBytes ? static_cast<std::size_t>(size) + 1
                                                                           : kMaxSearchAnswerBytes + 1;
  std::string bytes(room, '\0');
  std::size_t read = 0;
  for (;;) {
    if (read == bytes.size()) {
      // Longer than it was: more room, up to one byte past the bound.
      if (bytes.size() > kMaxSearchAnswerBytes) break;
      bytes.resize(std::min(2 * bytes.size(), kMaxSearchAnswerBytes + 1));
    }
    const std::int64_t got = file.ReadAt(read, bytes.data() + read, bytes.size() - read);
    if (got < 0) {
      file.Close();
      return TSearchAnswerRead::Malformed;
    }
    if (got == 0) break;
    read += static_cast<std::size_t>(got);
  }
  file.Close();
  if (read > kMaxSearchAnswerBytes) return TSearchAnswerRead::Malformed;
  bytes.resize(read);
  return ParseSearchAnswer(bytes, Answer) ? TSearchAnswerRead::Read : TSearchAnswerRead::Malformed;
}
