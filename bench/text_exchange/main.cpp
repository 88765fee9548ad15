// The point and parcel text files (parcels/text_exchange/): export and
// import of 500,000 points and export of 100,000 parcels with their rings,
// on the disk (a scratch folder under the build folder's "tmp", or
// TOLVIKA_BENCH_DISK) and on the memory file system (/dev/shm), through the
// command cores the menu commands run, without their windows; and, as the
// yardstick, the point line writer and reader alone over the same lines in
// memory and the plain write and read of the file's bytes.
//
// - format/FormatPointLine: every point's line written and made into its
//   stored bytes (EncodeExchangeLine), as the export does; the bytes must
//   equal the point file's.
// - format/ParsePointLine: the point file's lines split, decoded and read
//   back (DecodeExchangeLine, ParsePointLine as the import's check pass
//   reads them); every line must be accepted with its point's coordinates.
// - floor/write, floor/read: the point file's bytes written to a new file
//   and read whole, the least an export and an import of them can cost.
//
// - export-points/500000: every point of the base in key order, every field
//   but the survey document (the document base is closed), through
//   ExportPointsToFile; the file must be the point file byte for byte.
// - export-lots/100000: every parcel in key order with its ring's six point
//   lines, every field but the documents, through ExportLotsToFile: ten
//   lines a parcel (1,000,000), each block its parcel's number and ring
//   count, the point lines of every 997th block checked against the writer.
// - import-points/...: import.cpp.
//
// The data (text_exchange/data.h) is built once before the first case: the
// base on /dev/shm through the services, copied to the disk. Every case
// reports lines a second (the counter "lines/s", over wall time) and fails
// on a wrong result. The exports' files are written over the same target
// every iteration (through a temporary file and a rename, as the command
// does).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cadbase/database.h"
#include "cadbase/services/lotsservice.h"
#include "cadbase/services/pointsservice.h"
#include "common/benchmain.h"
#include "parcels/text_exchange/lotexport.h"
#include "parcels/text_exchange/pointexport.h"
#include "text_exchange/data.h"
#include "text_exchange/run.h"

namespace {

using textbench::Data;
using textbench::LinesPerSecond;
using textbench::Medium;
using textbench::OpenBase;
using textbench::ReadWhole;
using textbench::TExchangeData;

// The exports' messages and progress window: counted, never shown. A
// message means a failure or something left out.
class TQuietExportUi : public TExportUi {
 public:
  void Message(const std::string& Text, const std::string&, unsigned) override {
    if (messages++ == 0) first = Text;
  }
  void ProgressShow(const std::string&, std::int32_t) override { ++shown; }
  void ProgressPosition(std::int32_t) override { ++positions; }
  void ProgressHide() override { ++hidden; }
  int messages = 0;
  std::string first;
  int shown = 0;
  int positions = 0;
  int hidden = 0;
};

// --- The commands' cores ---------------------------------------------------------

// Runs Export(ui) every iteration until it fails, then checks what every
// export must give: the file written without a message, Want items written
// and none left out (else LeftOut is the error), the progress window hidden
// as often as shown and no temporary file left. False when the case failed.
template <class ExportFn>
bool RunExport(benchmark::State& state, const TExchangeData& data, Medium m, int Want, const char* LeftOut,
               ExportFn Export) {
  TQuietExportUi ui;
  TExportResult result;
  for (auto _ : state) {
    result = Export(ui);
    if (result.Outcome != TExportOutcome::Written) break;
  }
  if (result.Outcome != TExportOutcome::Written || ui.messages != 0) {
    const std::string why = "export failed: " + ui.first;
    state.SkipWithError(why.c_str());
    return false;
  }
  if (result.Written != Want || !result.LeftOut.empty() || ui.shown != ui.hidden) {
    state.SkipWithError(LeftOut);
    return false;
  }
  if (textbench::ExportTempLeft(data.Folder(m).Root)) {
    state.SkipWithError("a temporary file of the export was left");
    return false;
  }
  return true;
}

// Every point of the base, in key order, with every field but the survey
// document (the document base is closed): the file must be the point file.
void BM_ExportPoints(benchmark::State& state, Medium m) {
  TExchangeData& data = Data(state);
  if (!data.why.empty()) return;
  auto base = OpenBase(data.Folder(m).Dir("base"), false);
  if (!base) {
    state.SkipWithError("base does not open");
    return;
  }
  TPointsService points(*base);
  TBasePointExportSource source(points, nullptr);
  TPointExportOptions options;
  options.Fields = textbench::ExportedFields();
  options.Decimals = textbench::kDecimals;
  const std::string path = data.Folder(m).File("Punkty.txt");
  if (!RunExport(state, data, m, textbench::kPoints, "points left out, or the progress window left shown",
                 [&](TQuietExportUi& ui) { return ExportPointsToFile(source, data.pointRecNos, options, path, ui); }))
    return;
  if (ReadWhole(path) != data.fileBytes) {
    state.SkipWithError("the file differs from the point file");
    return;
  }
  LinesPerSecond(state, textbench::kPoints);
}

// What is wrong with the parcel file Bytes, or an empty text: kLinesPerLot
// lines a parcel in the order of data.lotRecNos, every block's number line
// the parcel's number, its ring count line 6 and, for every kProbeStep-th
// block, its point lines those of the parcel's ring.
std::string CheckLotFile(const TExchangeData& data, std::string_view Bytes) {
  std::vector<std::string_view> lines;
  std::size_t pos = 0;
  while (pos < Bytes.size()) {
    std::size_t end = Bytes.find('\n', pos);
    if (end == std::string_view::npos) return "the last line has no line end";
    std::string_view line = Bytes.substr(pos, end - pos);
    if (line.empty() || line.back() != '\r') return "a line not ended by CR LF";
    line.remove_suffix(1);
    lines.push_back(line);
    pos = end + 1;
  }
  const std::size_t want = static_cast<std::size_t>(textbench::kLots) * textbench::kLinesPerLot;
  if (lines.size() != want) return std::to_string(lines.size()) + " lines, not " + std::to_string(want);
  const TPointLineFields fields = textbench::ExportedFields();
  for (std::size_t b = 0; b < data.lotRecNos.size(); ++b) {
    const std::string_view* block = &lines[b * textbench::kLinesPerLot];
    const int i = data.lotRecNos[b] - 1;
    const std::string& number = data.d.LotNumbers[static_cast<std::size_t>(i)];
    std::string_view numberLine = block[0];
    while (!numberLine.empty() && numberLine.front() == ' ') numberLine.remove_prefix(1);
    if (numberLine != number) return "block " + std::to_string(b) + " is not parcel " + number;
    std::string_view countLine = block[2];
    while (!countLine.empty() && countLine.front() == ' ') countLine.remove_prefix(1);
    if (countLine != std::to_string(cadbench::kRingEntries)) return "parcel " + number + ": ring count line wrong";
    if (!block[textbench::kLinesPerLot - 1].empty()) return "parcel " + number + ": no empty line after it";
    if (b % textbench::kProbeStep != 0) continue;
    for (int k = 0; k < cadbench::kRingEntries; ++k) {
      const int j = cadbench::kPointsPerLot * i + k % cadbench::kPointsPerLot;
      std::string line;
      FormatPointLine(textbench::PointRecord(data.d, j), fields, textbench::kDecimals, nullptr, line);
      if (EncodeExchangeLine(line) != std::string(block[3 + k]) + "\r\n")
        return "parcel " + number + ": point line " + std::to_string(k) + " wrong";
    }
  }
  return "";
}

// Every parcel of the base, in key order, with its ring's point lines,
// every field but the survey documents.
void BM_ExportLots(benchmark::State& state, Medium m) {
  TExchangeData& data = Data(state);
  if (!data.why.empty()) return;
  auto base = OpenBase(data.Folder(m).Dir("base"), false);
  if (!base) {
    state.SkipWithError("base does not open");
    return;
  }
  TLotsService lots(*base);
  TBaseLotExportSource source(*base, lots, nullptr);
  TLotExportOptions options;
  options.Write.LotFields.LOperat = false;
  options.Write.PointFields = textbench::ExportedFields();
  options.Write.Decimals = textbench::kDecimals;
  const std::string path = data.Folder(m).File("Dzialki.txt");
  if (!RunExport(state, data, m, textbench::kLots, "parcels left out, or the progress window left shown",
                 [&](TQuietExportUi& ui) {
                   return ExportLotsToFile(source, data.lotRecNos, options, nullptr, path, ui);
                 }))
    return;
  if (const std::string why = CheckLotFile(data, ReadWhole(path)); !why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  LinesPerSecond(state, static_cast<double>(textbench::kLots) * textbench::kLinesPerLot);
}

// --- The yardstick ---------------------------------------------------------------

void BM_FormatLines(benchmark::State& state) {
  TExchangeData& data = Data(state);
  if (!data.why.empty()) return;
  const TPointLineFields fields = textbench::ExportedFields();
  std::string bytes;
  for (auto _ : state) {
    bytes.clear();
    std::string line;
    for (const std::int32_t recNo : data.pointRecNos) {
      const TPointRecord p = textbench::PointRecord(data.d, recNo - 1);
      if (!FormatPointLine(p, fields, textbench::kDecimals, nullptr, line)) break;
      bytes += EncodeExchangeLine(line);
    }
    benchmark::DoNotOptimize(bytes.data());
  }
  if (bytes != data.fileBytes) {
    state.SkipWithError("the lines written differ from the point file");
    return;
  }
  LinesPerSecond(state, textbench::kPoints);
}

void BM_ParseLines(benchmark::State& state) {
  TExchangeData& data = Data(state);
  if (!data.why.empty()) return;
  textbench::TNoPoints lookup;
  TPointLineOptions options;
  options.Resolution = PointLineResolution(textbench::kDecimals);
  int accepted = 0;
  bool same = true;
  for (auto _ : state) {
    accepted = 0;
    same = true;
    const std::string_view bytes = data.fileBytes;
    std::size_t pos = 0;
    TPointRecord p;
    while (pos < bytes.size()) {
      std::size_t end = bytes.find('\n', pos);
      if (end == std::string_view::npos) end = bytes.size();
      const std::string line = DecodeExchangeLine(bytes.substr(pos, end - pos));
      pos = end + 1;
      if (!ParsePointLine(lookup, line, p, options)) continue;
      if (accepted % textbench::kProbeStep == 0) {
        const std::int32_t recNo = data.pointRecNos[static_cast<std::size_t>(accepted)];
        const TPointRecord want = textbench::PointRecord(data.d, recNo - 1);
        same = same && p.Number == want.Number && p.X == want.X && p.Y == want.Y && p.Feature == want.Feature &&
               p.Justification == want.Justification;
      }
      ++accepted;
    }
    benchmark::DoNotOptimize(accepted);
  }
  if (accepted != textbench::kPoints || !same) {
    const std::string why = std::to_string(accepted) + " lines accepted" + (same ? "" : ", a point read wrong");
    state.SkipWithError(why.c_str());
    return;
  }
  LinesPerSecond(state, textbench::kPoints);
}

void BM_WriteFloor(benchmark::State& state, Medium m) {
  TExchangeData& data = Data(state);
  if (!data.why.empty()) return;
  const std::string path = data.Folder(m).File("floor.txt");
  bool written = true;
  for (auto _ : state) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    written = f != nullptr && std::fwrite(data.fileBytes.data(), 1, data.fileBytes.size(), f) == data.fileBytes.size();
    if (f != nullptr && std::fclose(f) != 0) written = false;
  }
  std::error_code ec;
  if (!written || std::filesystem::file_size(path, ec) != data.fileBytes.size()) {
    state.SkipWithError("the file was not written whole");
    return;
  }
  LinesPerSecond(state, textbench::kPoints);
}

void BM_ReadFloor(benchmark::State& state, Medium m) {
  TExchangeData& data = Data(state);
  if (!data.why.empty()) return;
  const std::string path = data.Folder(m).File("points.txt");
  std::string bytes;
  bool read = true;
  for (auto _ : state) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    read = f != nullptr && std::fseek(f, 0, SEEK_END) == 0;
    const long size = read ? std::ftell(f) : -1;
    read = read && size >= 0 && std::fseek(f, 0, SEEK_SET) == 0;
    bytes.resize(read ? static_cast<std::size_t>(size) : 0);
    read = read && std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (f != nullptr) std::fclose(f);
    benchmark::DoNotOptimize(bytes.data());
  }
  if (!read || bytes != data.fileBytes) {
    state.SkipWithError("the file read differs from the point file");
    return;
  }
  LinesPerSecond(state, textbench::kPoints);
}

}  // namespace

BENCHMARK_CAPTURE(BM_ExportPoints, disk, Medium::Disk)
    ->Name("text_exchange/export-points/500000/disk")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExportPoints, shm, Medium::Memory)
    ->Name("text_exchange/export-points/500000/shm")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExportLots, disk, Medium::Disk)
    ->Name("text_exchange/export-lots/100000/disk")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExportLots, shm, Medium::Memory)
    ->Name("text_exchange/export-lots/100000/shm")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormatLines)
    ->Name("text_exchange/format/FormatPointLine/500000")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseLines)
    ->Name("text_exchange/format/ParsePointLine/500000")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteFloor, disk, Medium::Disk)
    ->Name("text_exchange/floor/write/disk")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteFloor, shm, Medium::Memory)
    ->Name("text_exchange/floor/write/shm")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadFloor, disk, Medium::Disk)
    ->Name("text_exchange/floor/read/disk")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadFloor, shm, Medium::Memory)
    ->Name("text_exchange/floor/read/shm")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return benchmain::RunBenchmarks(argc, argv); }
