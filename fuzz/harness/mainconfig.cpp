// The main settings: a settings file of the input read as start-up reads
// the rows, the batch-control entries, the batch identifiers (the same file
// standing for "baza.ini") and the print layouts. Afterwards every value
// lies in its range, everything read can be written back, and what is
// written reads back to the same text when written again.
//
// Input: the ini file.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_common.h"
#include "objects/libraries/linestylelib.h"
#include "objects/libraries/symbollib.h"
#include "platform/files/inifile.h"
#include "shell/config/config.h"

namespace {

// Two line styles (1 and "GDE") and one symbol ("GRO").
class SmallLibraries : public TConfigLibraries {
 public:
  SmallLibraries() {
    one_.Name = "1";
    one_.Number = 1;
    gde_.Name = "GDE";
    gde_.Number = 2;
  }
  const TLine* LineByName(std::string_view Name) const override {
    if (Name == "1") return &one_;
    if (Name == "GDE" || Name == "gde") return &gde_;
    return nullptr;
  }
  const TLine* LineByNumber(std::uint16_t Number) const override {
    return Number == 1 ? &one_ : Number == 2 ? &gde_ : nullptr;
  }
  std::string LineName(const TLine& Line) const override { return Line.Name; }
  const TSymbol* SymbolByName(std::string_view Name) const override {
    return Name == "GRO" ? &gro_ : nullptr;
  }
  std::string SymbolName(const TSymbol& Symbol) const override { return "GRO"; }

 private:
  TLine one_;
  TLine gde_;
  TSymbol gro_;
};

void Read(const std::string& Path, TMainSettings& S, const TConfigLibraries& Libraries) {
  platform::TIniFile ini(Path);
  ReadConfigRows(ini, S.Config, Libraries);
  S.RemoteControls = ReadRemoteControls(ini);
  S.DBIds = ReadDBIds(ini);
  ReadPrintLayouts(ini, S.Layouts);
}

// Writes S as shut-down does (without the interface sections) and returns
// the file's bytes.
std::vector<std::uint8_t> Write(const std::string& Path, const TMainSettings& S) {
  std::filesystem::remove(Path);
  {
    platform::TIniFile ini(Path);
    WriteRemoteControls(ini, S.RemoteControls);
    WriteConfigRows(ini, S.Config, S.Config.Degrees);  // a value read can always be written
    WritePrintLayouts(ini, S.Layouts);
    ini.UpdateFile();
  }
  return fuzz::ReadFile(Path);
}

void CheckRanges(const TConfig& c) {
  fuzz::Check(c.Decimals <= 6, "decimals beyond 6");
  std::int32_t factor = 1;
  for (int i = 0; i < c.Decimals; ++i) factor *= 10;
  fuzz::Check(c.DecimalFactor == factor, "a decimal factor not 10 to the decimals");
  fuzz::Check(c.Zone <= 5, "a zone beyond 5");
  fuzz::Check(c.DxfLetters >= 0 && c.DxfLetters <= 2, "a DXF letters standard out of 0..2");
  fuzz::Check(c.DefaultJustification >= 1 && c.DefaultJustification <= 9 &&
                  c.GridCodeJustification >= 1 && c.GridCodeJustification <= 9,
              "a justification out of 1..9");
  fuzz::Check(!c.ParcelLine.Empty() && !c.ContourLine.Empty() && !c.GridPrimaryLine.Empty(),
              "a line style without its fallback");
  for (const TConfigRow& row : ConfigRows()) {
    if (auto m = std::get_if<double TConfig::*>(&row.Member))
      fuzz::Check(std::isfinite(c.**m), std::string("a real not finite: ") + row.Key);
    if (auto m = std::get_if<float TConfig::*>(&row.Member))
      fuzz::Check(std::isfinite(c.**m), std::string("a real not finite: ") + row.Key);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const SmallLibraries libraries;
  const std::string path = fuzz::PutFile("tolvika.ini", data, size);
  TMainSettings first;
  Read(path, first, libraries);
  CheckRanges(first.Config);
  for (const auto& entry : first.RemoteControls) fuzz::Check(!entry->Path.empty(), "an empty batch entry");
  for (const auto& id : first.DBIds) fuzz::Check(!id->BatchId.empty(), "an empty batch identifier");

  const std::string copy = fuzz::PathOf("copy.ini");
  const std::vector<std::uint8_t> written = Write(copy, first);
  TMainSettings second;
  Read(copy, second, libraries);
  fuzz::Check(second.RemoteControls.size() == first.RemoteControls.size(),
              "the batch entries do not read back as written");
  const std::vector<std::uint8_t> again = Write(fuzz::PathOf("again.ini"), second);
  fuzz::Check(again == written, "the settings do not read back as written");
  return 0;
}
