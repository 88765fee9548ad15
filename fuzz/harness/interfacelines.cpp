// The interface sections of the settings file: a settings file of the input
// read into both interface lists as the main form reads them at start.
// Afterwards every query interface has a font name, wait and the two flags
// are plain booleans, and only item kind 3 carries a layer; writing both
// lists back never fails, the sections then hold the keys 1 … N in order,
// and reading that file and writing it again gives the same lines.
//
// Input: the ini file.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "interfaces/interfdescr.h"
#include "platform/files/inifile.h"

namespace {

// The written lines of both lists, query interfaces first.
std::vector<std::string> Lines(const TInterfaceQList& query, const TInterfaceList& other) {
  std::vector<std::string> lines;
  for (const auto& d : query) lines.push_back(InterfaceQLine(*d));
  lines.emplace_back("--");
  for (const auto& d : other) lines.push_back(InterfaceLine(*d));
  return lines;
}

void CheckKeys(const platform::TIniFile& ini, const char* section, std::size_t count) {
  const std::vector<std::string> keys = ini.ReadSection(section);
  fuzz::Check(keys.size() == count, std::string("section ") + section + " holds another number of keys");
  for (std::size_t i = 0; i < keys.size(); ++i)
    fuzz::Check(keys[i] == std::to_string(i + 1), std::string("section ") + section + " is not keyed 1 … N");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::PutFile("tolvika.ini", data, size);
  TInterfaceQList query;
  TInterfaceList other;
  {
    platform::TIniFile ini(path);
    ReadInterfaceSections(ini, query, other);
  }
  for (const auto& d : query) {
    fuzz::Check(!d->FontName.empty(), "a query interface without a font name");
    fuzz::Check(d->ItemKind == 3 || (d->LayerName.empty() && d->SublayerNo == 0),
                "a layer on a query interface not of item kind 3");
    fuzz::Check(d->Kind == 0 && !d->FilterParcelAnswers && !d->ChooseParcelBase,
                "a query interface with the other interfaces' fields");
  }

  const std::string copy = fuzz::PathOf("copy.ini");
  std::filesystem::remove(copy);
  {
    platform::TIniFile ini(copy);
    WriteInterfaceSections(ini, query, other);  // what was read can always be written
    ini.UpdateFile();
  }
  const std::vector<std::string> first = Lines(query, other);
  TInterfaceQList query2;
  TInterfaceList other2;
  {
    platform::TIniFile ini(copy);
    CheckKeys(ini, kQueryInterfacesSection, query.size());
    CheckKeys(ini, kOtherInterfacesSection, other.size());
    ReadInterfaceSections(ini, query2, other2);
  }
  fuzz::Check(Lines(query2, other2) == first, "the interfaces do not read back as written");
  return 0;
}
