// The land-use code files "kody_uz" and "kody_uz1"
// (parcels/text_exchange/landcodefiles.h), read from their bytes. Oracles:
// no more pairs than lines; every code a field (not empty, no blank, tab or
// line end); the pairs sorted by code, letter case aside; a number with a
// code of the list turned into the old notation and back gives the code as
// the list writes it (under "kody_uz" with a class and a subclass, for code
// numbers of at most two digits); every line of the file taken as a number
// converts both ways without a line end or a control character appearing.
//
// Input: a choice byte (bit 0 "kody_uz", else "kody_uz1"), then the file.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_common.h"
#include "parcels/text_exchange/landcodefiles.h"
#include "platform/files/codepage.h"

namespace {

bool HasControl(std::string_view Text) {
  return std::any_of(Text.begin(), Text.end(), [](char c) { return static_cast<unsigned char>(c) < 32; });
}

// A code the notations carry whole: its code-page text converts back to it,
// it fits the contour part with its class and subclass, and under "kody_uz"
// no "I" or "V" after its first character ends it early.
bool CarriedWhole(const std::string& Code, bool Detailed) {
  const std::string bytes = platform::Utf8ToCp1250(Code);
  if (platform::Cp1250ToUtf8(bytes) != Code || bytes.size() > 21 || Code.find('/') != std::string::npos)
    return false;
  return !Detailed || bytes.find_first_of("IV", 1) == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Choices choices(data, size);
  const bool detailed = (choices.Byte() & 1) != 0;
  const std::string_view file(reinterpret_cast<const char*>(choices.Rest()), choices.RestSize());
  const TOldLandsNumbersConvert list(file, detailed ? TLandCodeFileKind::Detailed : TLandCodeFileKind::Plain);

  const auto lines = static_cast<std::size_t>(std::count(file.begin(), file.end(), '\n') +
                                              std::count(file.begin(), file.end(), '\r')) + 1;
  fuzz::Check(list.Pairs().size() <= lines, "more pairs than lines");
  for (std::size_t i = 0; i < list.Pairs().size(); ++i) {
    const std::string& code = list.Pairs()[i].Code;
    fuzz::Check(!code.empty() && code.find_first_of(" \t\r\n") == std::string::npos, "a code not a field");
    if (i > 0)
      fuzz::Check(platform::CompareText(list.Pairs()[i - 1].Code, code) <= 0, "pairs out of order");
  }

  std::size_t tried = 0;
  for (const TLandCodePair& pair : list.Pairs()) {
    if (++tried > 64) break;
    if (!CarriedWhole(pair.Code, detailed)) continue;
    const TLandCodePair* found = list.FindCode(pair.Code);
    fuzz::Check(found != nullptr, "a code of the list not found");
    const TLandCodePair* first = list.FindNumber(found->Number);
    fuzz::Check(first != nullptr, "a number of the list not found");
    if (!detailed) {
      const std::string old = list.Convert("15/" + pair.Code);
      fuzz::Check(old == "15/" + std::to_string(found->Number), "a plain code not converted: " + old);
      fuzz::Check(list.ConvertBack(old) == "15/" + first->Code, "a plain number not converted back");
    } else if (found->Number >= -9 && found->Number <= 99) {
      const std::string old = list.Convert("15/" + pair.Code + "IVb");
      fuzz::Check(list.ConvertBack(old) == "15/" + first->Code + "IVb",
                  "a detailed code not converted back: " + old);
    }
  }

  std::size_t start = 0;
  while (start < file.size()) {
    std::size_t end = file.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = file.size();
    const std::string number = platform::Cp1250ToUtf8(file.substr(start, std::min<std::size_t>(end - start, 60)));
    start = end + 1;
    if (HasControl(number)) continue;
    fuzz::Check(!HasControl(list.Convert(number)), "a control character made");
    fuzz::Check(!HasControl(list.ConvertBack(number)), "a control character made back");
  }
  return 0;
}
