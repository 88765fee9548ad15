/*
 * Converts survey-document records between their fixed-size byte images and TOperatRec, and
 * derives from a record the texts that name or list it. Decoder and encoder share one set of field
 * offsets, so they cannot disagree on the layout. Texts are UTF-8 in memory and code page 1250 in
 * the file, which is why widths are counted in code-page bytes.
 */
#include "cadbase/operats/operatfiles.h"

#include <algorithm>
#include <cstring>

#include "platform/files/codepage.h"

namespace {

// Each text takes a length byte plus its width: 2+1+25 = 28, 28+1+40 = 69, and 69+1+65 gives the
// record's 135 bytes.
constexpr std::size_t kStatusAt = 0;
constexpr std::size_t kKindAt = 1;
constexpr std::size_t kBaseAt = 2;
constexpr std::size_t kDescrAt = kBaseAt + 1 + OperatBaseLength;
constexpr std::size_t kRemarkAt = kDescrAt + 1 + OperatDescrLength;
static_assert(kDescrAt == 28 && kRemarkAt == 69);
static_assert(kRemarkAt + 1 + OperatRemarkLength == OperatRecSize);

// The width an export line gives the quoted designation.
constexpr std::size_t kExportBaseWidth = 25;

std::string GetText(const std::uint8_t* p, std::size_t MaxChars) {
  const std::size_t length = std::min<std::size_t>(p[0], MaxChars);
  return platform::Cp1250ToUtf8(std::string_view(reinterpret_cast<const char*>(p + 1), length));
}

// Cutting before the copy keeps the text inside its field and its size within the length byte.
void PutText(std::uint8_t* p, std::size_t MaxChars, std::string_view Text) {
  const std::string cp = platform::Utf8ToCp1250(platform::TruncateCp1250(Text, MaxChars));
  std::memset(p, 0, MaxChars + 1);
  p[0] = static_cast<std::uint8_t>(cp.size());
  std::memcpy(p + 1, cp.data(), cp.size());
}

// Text in double quotes, every inner quote doubled (code-page bytes).
std::string Quoted(std::string_view Utf8) {
  std::string out = "\"";
  for (const char c : platform::Utf8ToCp1250(Utf8)) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace

void DecodeOperatRec(const std::uint8_t* Bytes, TOperatRec& R) {
  R.Status = Bytes[kStatusAt];
  R.Kind = Bytes[kKindAt];
  R.Base = GetText(Bytes + kBaseAt, OperatBaseLength);
  R.Descr = GetText(Bytes + kDescrAt, OperatDescrLength);
  R.Remark = GetText(Bytes + kRemarkAt, OperatRemarkLength);
}

void EncodeOperatRec(const TOperatRec& R, std::uint8_t* Bytes) {
  std::memset(Bytes, 0, OperatRecSize);
  Bytes[kStatusAt] = R.Status;
  Bytes[kKindAt] = R.Kind;
  PutText(Bytes + kBaseAt, OperatBaseLength, R.Base);
  PutText(Bytes + kDescrAt, OperatDescrLength, R.Descr);
  PutText(Bytes + kRemarkAt, OperatRemarkLength, R.Remark);
}

// One kind character plus a full 25-character designation exactly fills the 26-character key.
std::string MakeOperatKey(std::uint8_t Kind, std::string_view Designation) {
  const std::string key =
      platform::Cp1250ToUtf8(std::string(1, static_cast<char>(Kind))) + std::string(Designation);
  return platform::TruncateCp1250(key, static_cast<std::size_t>(OperatKeyLength));
}

std::string FormatOperatRef(const TOperatRec& R) {
  std::string ref = std::to_string(R.Kind) + "#" + R.Base;
  std::replace(ref.begin(), ref.end(), ' ', '_');
  return ref;
}

// On false both outputs are untouched. "2#P_12/3" gives kind 2 and "P 12/3"; "2#" alone passes
// with an empty designation.
bool ParseOperatRef(std::string_view Ref, std::uint8_t& Kind, std::string& Designation) {
  if (Ref.size() < 2 || Ref[1] != '#') return false;
  if (Ref[0] < '0' + OperatMinKind || Ref[0] > '0' + OperatMaxKind) return false;
  Kind = static_cast<std::uint8_t>(Ref[0] - '0');
  std::string text = platform::TruncateCp1250(Ref.substr(2), OperatBaseLength);
  std::replace(text.begin(), text.end(), '_', ' ');
  // The form the designation takes once stored, so that its key is the
  // stored document's key.
  Designation = platform::Cp1250ToUtf8(platform::Utf8ToCp1250(text));
  return true;
}

std::string OperatExportLine(const TOperatRec& R) {
  const std::string base = Quoted(R.Base);
  // The test keeps the unsigned subtraction from wrapping: "P 12/3" is 8 bytes quoted and gets 17
  // blanks, while a quoted text of 27 gets none.
  std::string line(base.size() < kExportBaseWidth ? kExportBaseWidth - base.size() : 0, ' ');
  line += base;
  line += ' ';
  line += Quoted(R.Descr);
  line += ' ';
  line += Quoted(R.Remark);
  return line;
}
