// The template drawing of the DXF export: arbitrary bytes as the primary
// file of an export without layers, with the line types and blocks of the
// program's libraries merged into it or not. Oracles: no crash; the
// temporary merged copy never left behind; the output file either absent
// (the export stopped) or complete, ending with the end of the file.
//
// Input: choice byte (bit 0 line definitions, bit 1 symbol definitions,
// bits 2 to 4 the decimals), then the template.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "exchange/dxfexport/dxfexporter.h"
#include "exchange/sublayer/exchangeui.h"
#include "foundation/errors.h"
#include "fuzz_common.h"
#include "objects/libraries/symbollib.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"

namespace {

class TQuietUi : public TExchangeUi {
 public:
  void Error(const std::string&) override {}
  void ProgressStart(const std::string&, std::int64_t) override {}
  void ProgressPosition(std::int64_t) override {}
  void ProgressEnd() noexcept override {}
};

std::vector<std::string> TempCopies() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(platform::TempFolder(), ec)) {
    const std::string n = e.path().filename().string();
    if (n.starts_with("dxf") && n.ends_with(".tmp")) names.push_back(n);
  }
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The libraries of the program are not there: their loaders stay quiet.
  SetLibraryErrorBox([](const std::string&) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Choices in(data, size);
  const std::uint8_t choice = in.Byte();
  TDxfExportSettings s;
  s.PrimaryFile = fuzz::PutFile("dane.DXF", in.Rest(), in.RestSize());
  s.OutputFile = fuzz::PathOf("wynik.dxf");
  s.LineDefinitions = (choice & 1) != 0;
  s.SymbolDefinitions = (choice & 2) != 0;
  s.Decimals = (choice >> 2) & 7;
  fuzz::RemoveFile("wynik.dxf");
  const std::vector<std::string> before = TempCopies();
  TQuietUi ui;
  bool raised = false;
  try {
    TDXFLayerExporter(std::vector<TDXFEIDescr*>{}, nullptr, s, ui).Export();
  } catch (const Exception&) {
    // A count that is no number, a line too long to be a template's.
    raised = true;
  }
  fuzz::Check(TempCopies() == before, "a temporary copy of the template left behind");
  if (!platform::FileExists(s.OutputFile)) return 0;
  fuzz::Check(!raised, "an output file left after an error");
  const std::vector<std::uint8_t> out = fuzz::ReadFile(s.OutputFile);
  static const std::string kEnd = "  0\r\nEOF\r\n";
  fuzz::Check(out.size() >= kEnd.size() && std::string(out.end() - static_cast<std::ptrdiff_t>(kEnd.size()), out.end()) == kEnd,
              "an output that does not end with EOF");
  return 0;
}
