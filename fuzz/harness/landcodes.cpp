// The land codes of a parcel base's "Kody_U.ini" (cadastre/group/landcodes.h),
// read from a base folder as the parcels group reads them. Oracles: a file
// that is there is read; reading it again gives the same; the replacement is
// a character of the file's code page; every code begins with a key of the
// codes section and holds no line break; there are no more codes than keys
// and commas together.
//
// Input: the file.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "cadastre/group/landcodes.h"
#include "fuzz_common.h"
#include "platform/files/codepage.h"
#include "platform/files/inifile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::PutFile(kLandCodesFile, data, size);
  TLandCodes codes;
  fuzz::Check(ReadLandCodes(fuzz::Scratch(), codes), "a small file not read");
  TLandCodes again;
  fuzz::Check(ReadLandCodes(fuzz::Scratch() + "/", again) && again.Codes == codes.Codes &&
                  again.SlashReplacement == codes.SlashReplacement,
              "a second reading differs");
  fuzz::Check(platform::UnicodeToCp1250(codes.SlashReplacement) >= 0,
              "a replacement the file cannot hold");

  std::vector<std::string> keys;
  for (const auto& entry : platform::TIniFile(path).ReadSectionKeyValues("Kontury klasyfikacyjne"))
    keys.push_back(entry.first);
  const auto commas = std::count(data, data + size, ',');
  fuzz::Check(static_cast<std::ptrdiff_t>(codes.Codes.size()) <=
                  static_cast<std::ptrdiff_t>(keys.size()) + commas,
              "more codes than keys and commas");
  for (const std::string& code : codes.Codes) {
    fuzz::Check(code.find_first_of("\r\n") == std::string::npos, "a code with a line break");
    fuzz::Check(std::any_of(keys.begin(), keys.end(),
                            [&](const std::string& key) { return code.starts_with(key); }),
                "a code of no key: " + code);
  }
  return 0;
}
