/*
 * Loads a list of land-use codes with their numbers and rewrites the part of a parcel number after
 * its first slash from code to number and back. The loader picks the notation from the file name
 * and hands it with the bytes to the constructor, which parses and sorts the pairs. Convert looks
 * a pair up by code, ConvertBack by number, and both give the input back when the lookup fails.
 */
#include "parcels/text_exchange/landcodefiles.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "cadbase/files/numbers.h"
#include "foundation/text/numtext.h"
#include "foundation/text/tokenizer.h"
#include "platform/files/codepage.h"
#include "platform/files/paths.h"
#include "platform/files/smallfile.h"

namespace {

// The contour part is taken at most this long (code-page characters).
constexpr std::size_t kLandCodeContourLength = 25;
// The code-page distance between a subclass letter and its digit
// ("a" <-> "1").
constexpr int kLandCodeSubclassShift = 48;

// Soil classes by their digit; "0" stands for no class.
constexpr std::array<const char*, 10> kLandCodeRomanByDigit = {"",  "I",  "II",  "III",  "IV",
                                                       "V", "VI", "VII", "VIII", "IX"};
// The Roman runs the old notation has a digit for: I..VIII.
constexpr int kLandCodeHighestClass = 8;

bool IsLandCodeRomanLetter(char C) { return C == 'I' || C == 'V'; }

// A code-page byte that may stand in a number: no control character.
bool IsLandCodePrintable(int B) { return B >= 32 && B != 127 && B <= 255; }

// A code would carry such a character into parcel numbers.
bool LandCodeHasControl(std::string_view Text) {
  // The cast keeps the bytes of non-ASCII UTF-8 letters, negative where char is signed, from
  // counting as control characters.
  return std::any_of(Text.begin(), Text.end(),
                     [](char C) { return static_cast<unsigned char>(C) < 32 || C == 127; });
}

std::string LandCodeTwoDigits(std::int32_t N) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d", static_cast<int>(N));
  return buffer;
}

}  // namespace

std::optional<TLandCodeFileKind> LandCodeFileKind(std::string_view Path) {
  const std::string name = platform::ExtractFileName(Path);
  if (platform::SameText(name, kDetailedLandCodeFileName)) return TLandCodeFileKind::Detailed;
  if (platform::SameText(name, kPlainLandCodeFileName)) return TLandCodeFileKind::Plain;
  return std::nullopt;
}

TOldLandsNumbersConvert::TOldLandsNumbersConvert(std::string_view Bytes, TLandCodeFileKind Kind)
    : kind_(Kind) {
  std::size_t start = 0;
  while (start < Bytes.size()) {
    // Either character ends a line, so CR LF leaves an empty line between its two halves; that
    // line has no first field and is skipped below.
    std::size_t end = Bytes.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = Bytes.size();
    const std::string line = platform::Cp1250ToUtf8(MapCharsByTable(Bytes.substr(start, end - start)));
    start = end + 1;

    TTokenizer tokens;
    tokens.Init(line);
    std::string field;
    TLandCodePair pair;
    if (!tokens.NextToken(field) || !TryStrToInt(field, pair.Number)) continue;
    if (!tokens.NextToken(pair.Code) || LandCodeHasControl(pair.Code)) continue;
    pairs_.push_back(std::move(pair));
  }
  // The sort must be stable: FindCode takes the first match, so of codes equal apart from letter
  // case the one earlier in the file wins.
  std::stable_sort(pairs_.begin(), pairs_.end(), [](const TLandCodePair& A, const TLandCodePair& B) {
    return platform::CompareText(A.Code, B.Code) < 0;
  });
}

const TLandCodePair* TOldLandsNumbersConvert::FindCode(std::string_view Code) const {
  for (const TLandCodePair& pair : pairs_)
    if (platform::SameText(pair.Code, Code)) return &pair;
  return nullptr;
}

// When two codes share a number, the one first in code order is returned, so ConvertBack can give
// a different code from the one Convert started with.
const TLandCodePair* TOldLandsNumbersConvert::FindNumber(std::int32_t Number) const {
  for (const TLandCodePair& pair : pairs_)
    if (pair.Number == Number) return &pair;
  return nullptr;
}

// The work is done on the code-page bytes: the notations count characters
// and shift subclass letters by their codes.
std::string TOldLandsNumbersConvert::Convert(std::string_view Number) const {
  const std::string bytes = platform::Utf8ToCp1250(Number);
  const std::size_t slash = bytes.find('/');
  if (slash == std::string::npos) return std::string(Number);
  const std::string prefix = bytes.substr(0, slash + 1);
  const std::string contour = bytes.substr(slash + 1, kLandCodeContourLength);

  if (kind_ == TLandCodeFileKind::Plain) {
    const TLandCodePair* pair = FindCode(platform::Cp1250ToUtf8(contour));
    if (pair == nullptr) return std::string(Number);
    return platform::Cp1250ToUtf8(prefix) + std::to_string(pair->Number);
  }

  // The code runs up to the first "I" or "V" after its first character.
  std::size_t roman = std::string::npos;
  // Starting at 1 leaves a code that itself begins with "I" or "V" at least one character. In
  // "RIIIa" the split falls at 1: code "R", class "III", subclass "a".
  for (std::size_t i = 1; i < contour.size(); ++i) {
    if (IsLandCodeRomanLetter(contour[i])) {
      roman = i;
      break;
    }
  }
  const TLandCodePair* pair = FindCode(platform::Cp1250ToUtf8(contour.substr(0, roman)));
  if (pair == nullptr) return std::string(Number);
  // Two digits, which is what ConvertBack reads.
  std::string result = prefix + LandCodeTwoDigits(pair->Number);
  if (roman != std::string::npos) {
    std::size_t end = roman;
    while (end < contour.size() && IsLandCodeRomanLetter(contour[end])) ++end;
    const std::string run = contour.substr(roman, end - roman);
    int digit = 0;
    // The run is never empty, so entry 0 cannot match. The digit stays 0 for a run that is no
    // class, such as "IIII", and the result then ends after the number.
    for (int d = 1; d <= kLandCodeHighestClass; ++d)
      if (run == kLandCodeRomanByDigit[static_cast<std::size_t>(d)]) digit = d;
    if (digit == 0) return platform::Cp1250ToUtf8(result);
    result += static_cast<char>('0' + digit);
    if (end < contour.size()) {
      // 'a' is 97, less 48 is 49, the character '1': with number 5 for "R", "12/RIIIa" becomes
      // "12/0531". A letter whose shifted code is unprintable, such as 'A' (17), is left out.
      const int subclass = static_cast<unsigned char>(contour[end]) - kLandCodeSubclassShift;
      if (IsLandCodePrintable(subclass)) result += static_cast<char>(subclass);
    }
  }
  return platform::Cp1250ToUtf8(result);
}

std::string TOldLandsNumbersConvert::ConvertBack(std::string_view Number) const {
  const std::string bytes = platform::Utf8ToCp1250(Number);
  const std::size_t slash = bytes.find('/');
  if (slash == std::string::npos) return std::string(Number);
  const std::string prefix = platform::Cp1250ToUtf8(bytes.substr(0, slash + 1));

  std::int32_t n = 0;
  if (kind_ == TLandCodeFileKind::Plain) {
    if (!TryStrToInt(bytes.substr(slash + 1, kLandCodeContourLength), n)) return std::string(Number);
    const TLandCodePair* pair = FindNumber(n);
    if (pair == nullptr) return std::string(Number);
    return prefix + pair->Code;
  }

  // The positions after the slash are fixed: two for the number, one for the class, one for the
  // subclass. "12/0531" reads as 5, '3' and '1', giving "12/RIIIa" again.
  if (!TryStrToInt(bytes.substr(slash + 1, 2), n)) return std::string(Number);
  const TLandCodePair* pair = FindNumber(n);
  if (pair == nullptr) return std::string(Number);
  std::string result = prefix + pair->Code;
  const std::size_t classAt = slash + 3;
  // A byte that is no digit adds no class, yet the subclass is still read from its own position.
  if (classAt < bytes.size() && bytes[classAt] >= '0' && bytes[classAt] <= '9')
    result += kLandCodeRomanByDigit[static_cast<std::size_t>(bytes[classAt] - '0')];
  const std::size_t subclassAt = slash + 4;
  if (subclassAt < bytes.size()) {
    const int letter = static_cast<unsigned char>(bytes[subclassAt]) + kLandCodeSubclassShift;
    // The shifted byte may lie above 127, so it is converted on its own; unlike in Convert, the
    // result is already UTF-8 here.
    if (IsLandCodePrintable(letter)) result += platform::Cp1250ToUtf8(std::string(1, static_cast<char>(letter)));
  }
  return result;
}

std::unique_ptr<TOldLandsNumbersConvert> LoadOldLandsNumbers(const std::string& Path,
                                                             std::string& Error) {
  const std::optional<TLandCodeFileKind> kind = LandCodeFileKind(Path);
  if (!kind) {
    Error = kLandCodeFileNameError;
    return nullptr;
  }
  std::string bytes;
  if (platform::ReadSmallFile(Path, kMaxLandCodeFileSize, bytes) != platform::TSmallFileRead::Read) {
    Error = kLandCodeFileReadError + Path;
    return nullptr;
  }
  // A file with no usable line still gives a converter; its list is empty and it returns each
  // number unchanged.
  return std::make_unique<TOldLandsNumbersConvert>(bytes, *kind);
}
