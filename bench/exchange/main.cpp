// The sublayer text exchange (src/exchange/sublayer/): a current-form file
// of 1,000,000 lines imported into a line sublayer, and the sublayer
// exported again, against plain yardsticks of the same lines. On /dev/shm
// (a scratch folder made once); real time.
//
// - import/new: the file into an empty sublayer of a fresh layer file
//   (copied from an empty one before each import, outside the timing):
//   the pre-pass, then every line parsed again and added through the
//   layer-file interface. Checked: no error, 1,000,000 elements added.
// - import/skip-existing: the same file with "skip existing" into a copy of
//   the layer file holding its 1,000,000 elements (copied outside the
//   timing): the pre-pass, the element hash of every element inside the
//   file's extent, then every line looked up and found. Checked: no error,
//   nothing added.
// - plain/parse: the yardstick of both: the file read whole and every line
//   (fread) cut into its numbers with std::from_chars into a record of the same
//   fields (no tokenizer of the word set, no hash, no layer file). Checked:
//   1,000,000 records, the sum of their X1 as the generator's.
// - floor/add-records: what a new import cannot go below: the 1,000,000
//   records in memory added one by one through the layer-file interface
//   into the empty layer file, inside a bulk-add scope as the import adds.
// - floor/add-single: the same adds without the scope, each record written
//   at once.
// - export: the 1,000,000 elements of the full layer file written in the
//   current form (full variant, 2 decimals, no document service). Checked:
//   the file equals the import file byte for byte.
// - plain/format: the yardstick: the same lines written from the records
//   in memory with snprintf into a buffer and fwrite. Checked: the same
//   bytes.
//
// Targets (docs/performance.md): each import at most 3 times plain/parse,
// the export at most 2 times plain/format.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/benchmain.h"
#include "exchange/sublayer/exchangeui.h"
#include "exchange/sublayer/exporter.h"
#include "exchange/sublayer/importer.h"
#include "exchange/text/sublayertext.h"
#include "layers/store/bazai.h"
#include "layers/store/dberrors.h"
#include "layers/store/layerapi.h"
#include "layers/store/layerfiles.h"
#include "objects/saverecord.h"

namespace {

namespace fs = std::filesystem;

constexpr int kLines = 1000000;

// Nothing shown: the benchmark has no windows.
class TQuietUi : public TExchangeUi {
 public:
  void Error(const std::string& Text) override { errors.push_back(Text); }
  void ProgressStart(const std::string&, std::int64_t) override {}
  void ProgressPosition(std::int64_t) override {}
  void ProgressEnd() noexcept override {}
  std::vector<std::string> errors;
};

// Line i: a segment of a grid of 1000 columns, 2-decimal coordinates.
ObjectSaveRecord LineRecord(int i) {
  ObjectSaveRecord r;
  const double x = 5600000.0 + (i % 1000) * 10.37;
  const double y = 4500000.0 + (i / 1000) * 7.19;
  r.SetKindByte(8);
  r.SetDouble(kRecP1X, x);
  r.SetDouble(kRecP1Y, y);
  r.SetDouble(kRecP2X, x + 3.25);
  r.SetDouble(kRecP2Y, y + 4.5);
  r.SetStyleNumber(static_cast<std::uint16_t>(i % 20));
  r.SetWord(kRecMultiplier, 1000);
  return r;
}

struct TData {
  TData() {
    root = fs::path("/dev/shm") / ("tolvika_bench_exchange_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "kat");
    cat = (root / "kat").string() + "/";
    records.reserve(kLines);
    for (int i = 0; i < kLines; ++i) records.push_back(LineRecord(i));
    std::string line;
    for (const ObjectSaveRecord& r : records) {
      line.clear();
      WriteCurrentLine(line, r, "0 ", TCurrentFormat{2, false, false}, "_");
      text += line;
      text += "\r\n";
    }
    input = (root / "in.txt").string();
    std::ofstream(input, std::ios::binary) << text;
    TUserLayerBase base(1);
    TMainWarstwaHeader h;
    h.Kind = 1;
    h.Slots = 10;
    TNewLinWarstwaFile::CreateNew(&base, cat, h, "DROGI---.--l");
    layerPath = cat + "DROGI---.--l";
    fs::copy_file(layerPath, (root / "empty.l").string());
    std::ofstream((root / "baza.ini").string()) << "[baza]\nB=B\n[B]\nKat1=" << cat << "\n";
    store = std::make_unique<TLayerStore>((root / "baza.ini").string());
    baza = DBInt::OpenBase(*store, 1, "B");
    TAllWarstwaHeader e;
    for (int r = DBInt::GetWarstwyList(*store, e, baza); r == kDBOk; r = DBInt::GetWzorceList(*store, e, baza)) {
      if (e.Name == "DROGI") layer = e.File;
    }
    // The full layer file: the import of the file, kept as a template.
    TQuietUi ui;
    TSubLayerImporter2 imp(Target(), input, (root / "WarImp").string(), false, false, 0, 100, nullptr, false, ui);
    if (!imp.Import() || imp.Added() != kLines) why = "the full layer file was not made";
    fs::copy_file(layerPath, (root / "full.l").string());
  }
  ~TData() {
    if (store && baza) DBInt::CloseBase(*store, baza);
    store.reset();
    fs::remove_all(root);
  }
  TExchangeTarget Target() {
    TExchangeTarget t;
    t.Store = store.get();
    t.Layer = layer;
    t.Number = 0;
    t.Linear = true;
    t.TypeMask = 0x2 | 0x8;
    return t;
  }
  // The layer file replaced by a copy of a template.
  void Restore(const char* name) {
    fs::copy_file((root / name).string(), layerPath, fs::copy_options::overwrite_existing);
  }

  fs::path root;
  std::string cat, input, layerPath, text, why;
  std::vector<ObjectSaveRecord> records;
  std::unique_ptr<TLayerStore> store;
  TBaza* baza = nullptr;
  TWarstwaFile* layer = nullptr;
};

TData& Data() { return benchmain::Fixture<TData>(); }

bool FileHolds(const std::string& Path, const std::string& Text) {
  std::ifstream in(Path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()) == Text;
}

void Lines(benchmark::State& state) {
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(kLines) * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
}

void Import(benchmark::State& state, bool skip) {
  TData& d = Data();
  if (!d.why.empty()) return state.SkipWithError(d.why.c_str());
  for (auto _ : state) {
    state.PauseTiming();
    d.Restore(skip ? "full.l" : "empty.l");
    TQuietUi ui;
    TSubLayerImporter2 imp(d.Target(), d.input, (d.root / "WarImp").string(), skip, false, 0, 100, nullptr, false,
                           ui);
    state.ResumeTiming();
    const bool ok = imp.Import();
    state.PauseTiming();
    if (!ok || !ui.errors.empty() || imp.Added() != (skip ? 0 : kLines)) {
      state.SkipWithError("the import did not add what it should");
      break;
    }
    state.ResumeTiming();
  }
  Lines(state);
}

void BM_ImportNew(benchmark::State& state) { Import(state, false); }
void BM_ImportSkipExisting(benchmark::State& state) { Import(state, true); }

// The plain parse: the numbers of each line by std::from_chars.
struct TPlainLine {
  int Kind = 0, Attr = 0, Style = 0;
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0, Scale = 0;
};

void BM_PlainParse(benchmark::State& state) {
  TData& d = Data();
  if (!d.why.empty()) return state.SkipWithError(d.why.c_str());
  double expected = 0;
  for (const ObjectSaveRecord& r : d.records) expected += r.GetDouble(kRecP1X);
  for (auto _ : state) {
    std::string bytes(static_cast<std::size_t>(fs::file_size(d.input)), '\0');
    std::FILE* f = std::fopen(d.input.c_str(), "rb");
    const std::size_t got = f ? std::fread(bytes.data(), 1, bytes.size(), f) : 0;
    if (f) std::fclose(f);
    bytes.resize(got);
    std::vector<TPlainLine> out;
    out.reserve(kLines);
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    auto skip = [&] {
      while (p < end && (*p == ' ' || *p == '\r' || *p == '\n')) ++p;
    };
    while (p < end) {
      TPlainLine l;
      skip();
      if (p >= end) break;
      p = std::from_chars(p, end, l.Kind).ptr, skip();
      p = std::from_chars(p, end, l.Attr).ptr, skip();
      p = std::from_chars(p, end, l.X1).ptr, skip();
      p = std::from_chars(p, end, l.Y1).ptr, skip();
      p = std::from_chars(p, end, l.X2).ptr, skip();
      p = std::from_chars(p, end, l.Y2).ptr, skip();
      p = std::from_chars(p, end, l.Style).ptr, skip();
      p = std::from_chars(p, end, l.Scale).ptr;
      while (p < end && *p != '\n') ++p;  // the document reference
      out.push_back(l);
    }
    double sum = 0;
    for (const TPlainLine& l : out) sum += l.X1;
    if (out.size() != static_cast<std::size_t>(kLines) || std::abs(sum - expected) > 1e-3 * kLines) {
      state.SkipWithError("the plain parse read otherwise");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  Lines(state);
}

// The records in memory added one by one through the layer-file interface
// into the empty layer file, nothing read or parsed; with Scope inside a
// bulk-add scope as the import adds (the floor of a new import), without
// it each record written at once.
void AddAll(benchmark::State& state, bool Scope) {
  TData& d = Data();
  if (!d.why.empty()) return state.SkipWithError(d.why.c_str());
  for (auto _ : state) {
    state.PauseTiming();
    d.Restore("empty.l");
    state.ResumeTiming();
    DBInt::OpenWarstwa(*d.store, d.layer, false);
    {
      std::unique_ptr<TBulkAddScope> bulk = Scope ? std::make_unique<TBulkAddScope>(*d.store, d.layer) : nullptr;
      for (const ObjectSaveRecord& r : d.records) d.store->AddRecord(d.layer, r);
      if (bulk) bulk->End();
    }
    DBInt::CloseWarstwa(*d.store, d.layer);
  }
  Lines(state);
}

void BM_AddRecords(benchmark::State& state) { AddAll(state, true); }
void BM_AddSingle(benchmark::State& state) { AddAll(state, false); }

void BM_Export(benchmark::State& state) {
  TData& d = Data();
  if (!d.why.empty()) return state.SkipWithError(d.why.c_str());
  d.Restore("full.l");
  const std::string out = (d.root / "out.txt").string();
  for (auto _ : state) {
    TQuietUi ui;
    TSubLayerExporter2 e(d.Target(), nullptr, false, out, 2, nullptr, ui);
    e.Export();
    state.PauseTiming();
    if (!FileHolds(out, d.text)) {
      state.SkipWithError("the export differs from the import file");
      break;
    }
    state.ResumeTiming();
  }
  Lines(state);
}

void BM_PlainFormat(benchmark::State& state) {
  TData& d = Data();
  if (!d.why.empty()) return state.SkipWithError(d.why.c_str());
  const std::string out = (d.root / "plain.txt").string();
  for (auto _ : state) {
    std::FILE* f = std::fopen(out.c_str(), "wb");
    char buf[256];
    for (const ObjectSaveRecord& r : d.records) {
      const int n = std::snprintf(buf, sizeof buf, "0 %4d %17.2f %17.2f %17.2f %17.2f %7d %7.4f _\r\n", 4,
                                  r.GetDouble(kRecP1X), r.GetDouble(kRecP1Y), r.GetDouble(kRecP2X),
                                  r.GetDouble(kRecP2Y), r.GetStyleNumber(), r.GetWord(kRecMultiplier) * 0.001);
      std::fwrite(buf, 1, static_cast<std::size_t>(n), f);
    }
    std::fclose(f);
    state.PauseTiming();
    if (!FileHolds(out, d.text)) {
      state.SkipWithError("the plain lines differ from the import file");
      break;
    }
    state.ResumeTiming();
  }
  Lines(state);
}

}  // namespace

BENCHMARK(BM_PlainParse)->Name("plain/parse")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportNew)->Name("import/new")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportSkipExisting)->Name("import/skip-existing")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AddRecords)->Name("floor/add-records")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AddSingle)->Name("floor/add-single")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainFormat)->Name("plain/format")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Export)->Name("export")->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  benchmain::TRunOptions options;
  options.Offscreen = false;
  return benchmain::RunBenchmarks(argc, argv, options);
}
