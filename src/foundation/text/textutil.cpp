/*
 * Small helpers for UTF-8 texts, string lists, paths and line reading. Where a length or position
 * is counted in characters, it is measured through code page 1250, so a Polish letter of two bytes
 * counts as one. NextLine is meant for a loop: each call takes one line off the front of Text and
 * returns false once nothing is left.
 */
#include "foundation/text/textutil.h"

#include "platform/files/codepage.h"

std::string ReplaceChar(std::string_view S, char32_t From, char32_t To) {
  const std::string from = platform::CodePointToUtf8(From);
  const std::string to = platform::CodePointToUtf8(To);
  std::string out;
  out.reserve(S.size());
  std::size_t i = 0;
  while (i < S.size()) {
    const std::size_t length = platform::Utf8CharLength(S, i);
    const std::string_view ch = S.substr(i, length);
    if (ch == from) {
      out += to;
    } else {
      out += ch;
    }
    i += length;
  }
  return out;
}

std::string RemoveFirstSemicolon(std::string_view S, std::int32_t& P) {
  const std::size_t at = S.find(';');
  if (at == std::string_view::npos) {
    P = -1;
    return std::string(S);
  }
  // P is a 0-based position in characters, not bytes: in "Ł;x" the semicolon is at byte 2, but P
  // becomes 1.
  P = static_cast<std::int32_t>(platform::Cp1250Length(S.substr(0, at)));
  std::string out(S.substr(0, at));
  out += S.substr(at + 1);
  return out;
}

std::string AddBackslash(std::string_view Path) {
  std::string out(Path);
  // An empty path stays empty; a lone backslash would turn it into a root path.
  if (!out.empty() && out.back() != '\\' && out.back() != '/') out += '\\';
  return out;
}

std::int32_t StringsIndexOf(const std::vector<std::string>& Strings, std::string_view S,
                            std::int32_t Default) {
  for (std::size_t i = 0; i < Strings.size(); ++i) {
    if (platform::SameText(Strings[i], S)) return static_cast<std::int32_t>(i);
  }
  return Default;
}

std::string StringsGetDef(std::int32_t Index, const std::vector<std::string>& Strings,
                          std::string_view Default) {
  if (Index < 0 || static_cast<std::size_t>(Index) >= Strings.size()) return std::string(Default);
  return Strings[static_cast<std::size_t>(Index)];
}

bool SameTextPrefix(std::string_view A, std::string_view B, std::int32_t MinLen) {
  const std::size_t length = platform::Cp1250Length(A);
  if (static_cast<std::int64_t>(length) < MinLen) return false;
  // B must be at least as long as A, since the comparison below cuts B to A's length.
  if (platform::Cp1250Length(B) < length) return false;
  return platform::SameText(A, platform::TruncateCp1250(B, length));
}

std::string_view TrimBlanks(std::string_view S) {
  const auto first = S.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return S.substr(first, S.find_last_not_of(" \t") - first + 1);
}

bool NextLine(std::string_view& Text, std::string_view& Line) {
  if (Text.empty()) return false;
  const std::size_t end = Text.find_first_of("\r\n");
  // Line is a view into the caller's text and is valid only as long as that text lives.
  Line = Text.substr(0, end);
  if (end == std::string_view::npos) {
    Text = {};
  } else {
    // CR LF is taken off as one break; otherwise its LF would show up as an extra empty line on
    // the next call.
    const bool crlf = Text[end] == '\r' && end + 1 < Text.size() && Text[end + 1] == '\n';
    Text.remove_prefix(end + (crlf ? 2 : 1));
  }
  return true;
}

std::string PadRight(std::string_view S, std::size_t Width) {
  const std::size_t n = platform::Cp1250Length(S);
  std::string out(S);
  // The test also guards the unsigned subtraction, which would wrap to a huge count; a text of
  // Width or more is returned uncut.
  if (n < Width) out.append(Width - n, ' ');
  return out;
}

std::string PadLeft(std::string_view S, std::size_t Width) {
  const std::size_t n = platform::Cp1250Length(S);
  return n < Width ? std::string(Width - n, ' ') + std::string(S) : std::string(S);
}
