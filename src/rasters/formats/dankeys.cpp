/*
 * Splits control file lines into key and value, turns values into numbers and back, and words the
 * messages for bad input. The steps are separate and keep no state: SplitLine accepts any key
 * text, FindKey then matches the upper-case name SplitLine left, and ReadReal or ReadInteger
 * converts the value when called on it. AppendLine builds the text in the other direction, one
 * line per call.
 */
#include "rasters/formats/dankeys.h"

#include "foundation/text/numtext.h"
#include "foundation/text/textutil.h"
#include "platform/files/codepage.h"
#include "platform/files/paths.h"
#include "platform/files/smallfile.h"

namespace dan {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view DropLeading(std::string_view S) {
  std::size_t i = 0;
  while (i < S.size() && IsBlank(S[i])) ++i;
  return S.substr(i);
}

std::string_view DropBlanks(std::string_view S, TBlanks Blanks) {
  return Blanks == TBlanks::BothEnds ? TrimBlanks(S) : DropLeading(S);
}

}  // namespace

std::optional<TKey> FindKey(std::string_view Name) {
  // The index becomes the TKey, so kKeyNames and the enum must stay in the same order.
  for (std::size_t i = 0; i < kKeyCount; ++i)
    if (kKeyNames[i] == Name) return static_cast<TKey>(i);
  return std::nullopt;
}

TLineKind SplitLine(std::string_view Line, TBlanks Blanks, TLine& Out) {
  if (TrimBlanks(Line).empty()) return TLineKind::Blank;
  // Later signs belong to the value: "OPIS=a=b" gives the key OPIS and the value "a=b".
  const std::size_t eq = Line.find('=');
  if (eq == std::string_view::npos) return TLineKind::NoEqual;
  Out.Key = UpperAsciiText(DropBlanks(Line.substr(0, eq), Blanks));
  // The value is cut before its blanks are dropped: what lies beyond the
  // 100 characters after the sign is never read.
  Out.Value = DropBlanks(Line.substr(eq + 1, kValueLength), Blanks);
  return TLineKind::Entry;
}

std::string BadLineMessage(std::string_view Line, std::size_t MaxLength) {
  return "Błędna linia: " + platform::Cp1250ToUtf8(Line.substr(0, MaxLength));
}

bool ReadReal(std::string_view Value, double& X) { return TryStrToReal(Value, X); }

bool ReadInteger(std::string_view Value, std::int32_t& N) { return TryStrToInt(Value, N); }

bool CheckPlacement(double Y1, double X1, double Y2, double X2, std::string& Message) {
  // The negated test also refuses a NaN, which a test for Y1 >= Y2 would let through.
  if (!(Y1 < Y2)) {
    Message = "Błędne określenie RZECZY1 i RZECZY2";
    return false;
  }
  if (!(X1 < X2)) {
    Message = "Błędne określenie RZECZX1 i RZECZX2";
    return false;
  }
  return true;
}

std::string RealText(double X) { return RealToStr(X, 2); }

std::string IntegerText(std::int64_t N) { return std::to_string(N); }

void AppendLine(std::string& Out, TKey Key, std::string_view Value) {
  Out += KeyName(Key);
  Out += '=';
  for (const char c : Value) Out += c == '\r' || c == '\n' ? ' ' : c;
  Out += "\r\n";
}

std::string DanFileName(const std::string& FileName) {
  const std::string ext = platform::ExtractFileExt(FileName);
  // "map.tvr" loses the 4 characters of ".tvr" and becomes "map.dan".
  return FileName.substr(0, FileName.size() - ext.size()) + ".dan";
}

bool ReadControlFile(const std::string& DanFile, std::string& Bytes) {
  return platform::ReadSmallFile(platform::ResolvePath(DanFile), kMaxFileBytes, Bytes) ==
         platform::TSmallFileRead::Read;
}

}  // namespace dan
