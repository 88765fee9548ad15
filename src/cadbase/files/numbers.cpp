#include "cadbase/files/numbers.h"

#include <algorithm>
#include <charconv>

#include "foundation/errors.h"
#include "foundation/text/polishletters.h"
#include "platform/files/codepage.h"

namespace {

// No field of a key is wider than this, whatever its width byte says.
constexpr std::size_t kMaxFieldWidth = 60;
// The helpers' "at most N characters".
constexpr std::size_t kHelperTextLength = 19;
constexpr std::size_t kTrimmedTextLength = 100;

std::size_t FieldWidth(std::uint8_t W) { return std::min<std::size_t>(W, kMaxFieldWidth); }

// The four field widths of a format, cut to kMaxFieldWidth, and where the
// fields end in a key (1-based positions of their last characters).
struct TKeyLayout {
  std::size_t W1, W2, W3, W4;
  std::size_t Field1End() const { return W1; }
  std::size_t Field2End() const { return W1 + 1 + W2; }
  std::size_t Field3End() const { return W1 + W2 + W3 + 2; }
  std::size_t Length() const { return W1 + W2 + W3 + W4 + 3; }
};

TKeyLayout LayoutOf(const TNumberFormat& Format) {
  return {FieldWidth(Format[0]), FieldWidth(Format[1]), FieldWidth(Format[2]),
          FieldWidth(Format[3])};
}

bool IsAsciiLetterOrDigit(unsigned char C) {
  return (C >= '0' && C <= '9') || (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z');
}

// ASCII letters and digits with the 18 Polish letters of code page 1250.
bool IsExtendedLetterOrDigit(unsigned char C) {
  static const std::array<bool, 256> polish = [] {
    std::array<bool, 256> table{};
    for (int k = 0; k < kPolishLetterCount; ++k) table[PolishLetterByte(pcCp1250, k)] = true;
    return table;
  }();
  return IsAsciiLetterOrDigit(C) || polish[C];
}

bool IsControlOrBlank(unsigned char C) { return C <= ' '; }

// The key of a number text in code-page bytes; the worker of FormatNumberKey.
bool BuildKey(std::string_view Text, const TNumberFormat& Format, std::string& Key) {
  Key.clear();
  const std::string bytes = platform::Utf8ToCp1250(Text);
  std::string_view text = bytes;
  while (!text.empty() && IsControlOrBlank(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && IsControlOrBlank(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);

  const TKeyLayout layout = LayoutOf(Format);
  std::string_view head = text;
  std::string_view tail;
  const std::size_t slash = text.find('/');
  const bool hasSlash = slash != std::string_view::npos;
  if (hasSlash) {
    tail = text.substr(slash + 1);
    // Measured against the field as built, not the width byte: a width above
    // the field's limit must not let the tail run over the separators.
    if (tail.size() > layout.W4) return false;
    head = text.substr(0, slash);
  }

  std::string key;
  key.reserve(layout.Length());
  key.append(layout.W1, ' ').append(1, '.').append(layout.W2, ' ').append(1, '-');
  key.append(layout.W3, ' ').append(1, '/').append(layout.W4, ' ');

  const bool hasDash = head.find('-') != std::string_view::npos;
  const bool hasDot = head.find('.') != std::string_view::npos;
  // Writing goes right to left from k (1-based; 0 means no room left). A
  // number with a "." but no "-" ends in field 2; any other ends in field 3.
  std::size_t k = (!hasDash && hasDot) ? layout.Field2End() : layout.Field3End();
  for (std::size_t i = head.size(); i-- > 0;) {
    const char c = head[i];
    if (IsAsciiLetterOrDigit(static_cast<unsigned char>(c))) {
      if (k == 0 || key[k - 1] != ' ') return false;
      key[k - 1] = c;
      --k;
    } else if (c == '-' && !hasDot) {
      k = layout.Field1End();
    } else {
      // A separator moves to the end of the field on its left; a blank to
      // just before the first blank left, so it is only good right after a
      // separator.
      const std::size_t first = key.find(c);
      if (first == std::string::npos) return false;
      k = first;
    }
  }
  if (hasSlash) key.replace(key.size() - tail.size(), tail.size(), tail);
  Key = std::move(key);
  return true;
}

bool FormatCutKey(std::string_view Text, const TNumberFormat& Format, std::size_t Length,
                  std::string& Key) {
  std::string bytes;
  const bool ok = BuildKey(Text, Format, bytes);
  if (bytes.size() > Length) bytes.resize(Length);
  Key = platform::Cp1250ToUtf8(bytes);
  return ok;
}

void MakeUpperBoundBytes(std::string& Bytes, int N) {
  for (std::size_t i = Bytes.size(); i-- > 0;) {
    const auto c = static_cast<unsigned char>(Bytes[i]);
    if (c == '0') {
      if (N <= 0) return;
      --N;
      Bytes[i] = static_cast<char>(kUpperBoundByte);
    } else if (IsExtendedLetterOrDigit(c)) {
      return;
    } else if (c == ' ') {
      Bytes[i] = static_cast<char>(kUpperBoundByte);
    } else if (N <= 0) {
      return;
    }
  }
}

void MakeUpperBoundCut(std::string& Key, int N, std::size_t Length) {
  std::string bytes = platform::Utf8ToCp1250(Key);
  MakeUpperBoundBytes(bytes, N);
  if (bytes.size() > Length) bytes.resize(Length);
  Key = platform::Cp1250ToUtf8(bytes);
}

// At most Length code-page characters of Text from byte From on.
std::string TextFrom(std::string_view Text, std::size_t From, std::size_t Length) {
  return platform::TruncateCp1250(Text.substr(From), Length);
}

bool IsBlankOrTab(char C) { return C == ' ' || C == '\t'; }

}  // namespace

TNumberFormat MakeNumberFormat(std::uint8_t W1, std::uint8_t W2, std::uint8_t W3,
                               std::uint8_t W4) {
  return {W1, W2, W3, W4};
}

bool FormatNumberKey(std::string_view Text, const TNumberFormat& Format, std::string& Key) {
  std::string bytes;
  const bool ok = BuildKey(Text, Format, bytes);
  Key = platform::Cp1250ToUtf8(bytes);
  return ok;
}

bool FormatNumberField(std::string_view Text, const TNumberFormat& Format, std::string& Key) {
  return FormatCutKey(Text, Format, kLotKeyLength, Key);
}

bool FormatNumberFieldEx(std::string_view Text, const TNumberFormat& Format, std::string& Key) {
  return FormatCutKey(Text, Format, kPointKeyLength, Key);
}

std::string NormalizeNumberText(std::string_view Text) {
  const std::string bytes = platform::Utf8ToCp1250(Text);
  std::string result;
  std::string word;          // the pending word, perhaps led by a separator
  bool wordHasText = false;  // the word holds a letter or digit
  bool emitted = false;      // something is in the result
  for (const char c : bytes) {
    const auto code = static_cast<unsigned char>(c);
    if (c == ' ') continue;
    if (IsExtendedLetterOrDigit(code)) {
      word += c;
      wordHasText = true;
      continue;
    }
    if (wordHasText) {
      result += word;
      emitted = true;
    }
    word.clear();
    wordHasText = false;
    if (emitted) word = c;
  }
  if (wordHasText) result += word;
  return platform::Cp1250ToUtf8(result);
}

void MakeUpperBoundKey(std::string& Key, int N) {
  std::string bytes = platform::Utf8ToCp1250(Key);
  MakeUpperBoundBytes(bytes, N);
  Key = platform::Cp1250ToUtf8(bytes);
}

void MakeUpperBoundPointKey(std::string& Key, int N) { MakeUpperBoundCut(Key, N, kPointKeyLength); }

void MakeUpperBoundLotKey(std::string& Key, int N) { MakeUpperBoundCut(Key, N, kLotKeyLength); }

std::int32_t NumberPartToInt(std::string_view Key, const TNumberFormat& Format) {
  const std::string bytes = platform::Utf8ToCp1250(Key);
  const TKeyLayout layout = LayoutOf(Format);
  const std::size_t start = layout.Field2End() + 1;
  if (start >= bytes.size()) return 0;
  std::string_view field = std::string_view(bytes).substr(start, layout.W3);
  while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
  std::int32_t value = 0;
  const char* end = field.data() + field.size();
  const auto [ptr, ec] = std::from_chars(field.data(), end, value);
  if (ec != std::errc() || ptr != end) return 0;
  return value;
}

void GeneratePointNumber(std::string& Key, std::int32_t N, const TNumberFormat& Format) {
  if (N < 0) throw EInternalError(FormatMessage("GeneratePointNumber: numer ujemny %d", N));
  const TKeyLayout layout = LayoutOf(Format);
  const std::string digits = std::to_string(N);
  if (digits.size() > layout.W3) throw Exception(kGeneratedNumberOutOfRange);
  std::string bytes = platform::Utf8ToCp1250(Key);
  const std::size_t start = layout.Field2End() + 1;
  if (bytes.size() < start + layout.W3) bytes.resize(start + layout.W3, ' ');
  std::string field(layout.W3 - digits.size(), ' ');
  field += digits;
  bytes.replace(start, layout.W3, field);
  Key = platform::Cp1250ToUtf8(bytes);
}

std::string TextBeforeDash(std::string_view Text) {
  const std::size_t p = Text.find('-');
  return p == std::string_view::npos ? std::string() : std::string(Text.substr(0, p));
}

std::string TextBeforeSlash(std::string_view Text) {
  return std::string(Text.substr(0, Text.find('/')));
}

std::string TextAfterDash(std::string_view Text) {
  const std::size_t p = Text.find('-');
  return p == std::string_view::npos ? std::string(Text) : TextFrom(Text, p + 1, kHelperTextLength);
}

std::string TextAfterSlash(std::string_view Text) {
  const std::size_t p = Text.find('/');
  return p == std::string_view::npos ? std::string(Text) : TextFrom(Text, p + 1, kHelperTextLength);
}

std::string StripNumberPrefix(std::string_view Text, std::string_view Prefix) {
  if (Prefix.empty() || !Text.starts_with(Prefix)) return std::string(Text);
  return TextFrom(Text, Prefix.size(), kHelperTextLength);
}

std::string ReplaceExtraSlashes(std::string_view Text, char32_t Replacement) {
  const std::size_t first = Text.find('/');
  if (first == std::string_view::npos) return std::string(Text);
  const std::string with = platform::CodePointToUtf8(Replacement);
  std::string result(Text.substr(0, first + 1));
  for (const char c : Text.substr(first + 1)) {
    if (c == '/')
      result += with;
    else
      result += c;
  }
  return result;
}

std::string TrimLeadingBlanks(std::string_view Text) {
  std::size_t i = 0;
  while (i < Text.size() && IsBlankOrTab(Text[i])) ++i;
  return TextFrom(Text, i, kTrimmedTextLength);
}

std::string TrimTrailingBlanks(std::string_view Text) {
  while (!Text.empty() && IsBlankOrTab(Text.back())) Text.remove_suffix(1);
  return std::string(Text);
}

std::string MapCharsByTable(std::string_view Bytes) {
  // Mazovia byte -> code page 1250 byte of the same Polish letter, 0 for a
  // byte that stays.
  static const std::array<unsigned char, 256> table = [] {
    std::array<unsigned char, 256> t{};
    for (int k = 0; k < kPolishLetterCount; ++k)
      t[PolishLetterByte(pcMazovia, k)] = PolishLetterByte(pcCp1250, k);
    return t;
  }();
  std::string result(Bytes);
  for (char& c : result) {
    const unsigned char to = table[static_cast<unsigned char>(c)];
    if (to != 0) c = static_cast<char>(to);
  }
  return result;
}
