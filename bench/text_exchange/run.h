// What the cases of the text-exchange benchmark share: the data fixture,
// the lines-a-second counter, the base opened as a workstation opens it, the
// test for an export's temporary file left behind and a file read whole.
//
// Benchmark thread only.
#pragma once

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>

#include "cadbase/database.h"
#include "common/benchmain.h"
#include "parcels/text_exchange/pointexport.h"
#include "text_exchange/data.h"

namespace textbench {

// The data, built on first use; a case whose data failed is skipped with
// the reason.
inline TExchangeData& Data(benchmark::State& state) {
  TExchangeData& data = benchmain::Fixture<TExchangeData>();
  if (!data.why.empty()) state.SkipWithError(data.why.c_str());
  return data;
}

// The counter "lines/s": Lines a timed iteration over wall time (the cases
// use real time).
inline void LinesPerSecond(benchmark::State& state, double Lines) {
  state.counters["lines/s"] =
      benchmark::Counter(Lines * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The base in Dir opened as a workstation opens it (client kClient, shared),
// with the lock manager when Services; none when it does not open.
inline std::unique_ptr<TDataBase> OpenBase(const std::string& Dir, bool Services) {
  auto base = std::make_unique<TDataBase>(Dir, kClient, true, true, Services, kDefaultLotNumberFormat,
                                          kDefaultPointNumberFormat);
  if (base->Error != 0) base.reset();
  return base;
}

// Whether Folder holds a temporary file of an export (kExportTempPrefix),
// which a finished export must not leave.
inline bool ExportTempLeft(const std::filesystem::path& Folder) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(Folder, ec))
    if (entry.path().filename().string().rfind(kExportTempPrefix, 0) == 0) return true;
  return false;
}

inline std::string ReadWhole(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace textbench
