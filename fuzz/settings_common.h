// What the harnesses of the settings groups share: a group written into a
// fresh settings file of the scratch folder, and the round trip every group
// keeps (what it read writes, reads back and writes again to the same bytes).
// One thread, as every harness.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "platform/files/inifile.h"

namespace fuzz {

// The bytes of a fresh settings file Name holding what Write puts there.
template <class Writer>
std::vector<std::uint8_t> WrittenIni(const std::string& Name, Writer&& Write) {
  const std::string path = PathOf(Name);
  std::error_code ec;
  std::filesystem::remove(path, ec);
  {
    platform::TIniFile ini(path);
    Write(ini);
    ini.UpdateFile();
  }
  return ReadFile(path);
}

// Group (read from the input) written, read into a fresh Group, written
// again: both files hold the same bytes.
template <class Group>
void CheckGroupRoundTrip(const Group& First, const std::string& What) {
  const std::vector<std::uint8_t> written =
      WrittenIni(What + "-1.ini", [&](platform::TIniFile& Ini) { First.Write(Ini); });
  Group second;
  {
    const platform::TIniFile ini(PathOf(What + "-1.ini"));
    second.Read(ini);
  }
  const std::vector<std::uint8_t> again =
      WrittenIni(What + "-2.ini", [&](platform::TIniFile& Ini) { second.Write(Ini); });
  Check(again == written, What + ": the settings do not read back as written");
}

}  // namespace fuzz
