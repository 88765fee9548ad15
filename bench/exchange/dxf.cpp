// The DXF export (src/exchange/dxfexport/): a generated layer set of
// 1,200,000 elements (and of 120,000, a tenth of each layer, for the memory
// comparison) written to an ASCII DXF file by TDXFLayerExporter on a small
// template, against ogr2ogr converting the program's own export of the same
// set into DXF. On /dev/shm (a scratch folder made once per process); real
// time.
//
// The set, five layers of one catalogue: DROGI (two line sublayers, 3/12
// lines and 1/12 arcs), RZEKI (2/12 lines and 1/12 circles), GRANICE (2/12
// lines), OPISY (2/12 texts in five justifications, every tenth with an
// underline, some with Polish letters) and SYMBOLE (1/12 symbols of three
// names). It is written through the layer-file interface before anything
// is timed.
//
// - dxf/export/<n>: the export of every layer into a DXF layer of its own
//   (symbols as INSERTs, the template's header and tables copied, a LAYER
//   entry per layer, letters standard 4, 2 decimals). Checked after each
//   run: no message, Written() = n, the file's entities counted by type
//   (LINE, ARC, CIRCLE, TEXT, INSERT) equal to the set's, the file ending
//   with EOF. Memory: peak_MiB is the growth of the process's peak
//   resident size over the export, minflt its minor page faults (the fresh
//   memory it touched), hwm_MiB the process's peak resident size at the
//   end (the set's making included); meaningful in a process of its own
//   (--benchmark_filter).
// - dxf/ogr2ogr/<n>: the yardstick, one run: `ogr2ogr -f DXF` of the
//   program's export of the same set (made before the timing) into a new
//   DXF file, with DXF_INLINE_BLOCKS FALSE (an INSERT of a block the file
//   does not define stays a point; GDAL would drop it otherwise), started
//   with system() and timed around it with std::chrono (the shell's start
//   is in it, a few milliseconds). Checked: exit status 0 and the output
//   file's entities: a LWPOLYLINE for every line, arc and circle, an MTEXT
//   for every text, a POINT for every symbol, the file ending with EOF.
//   The counter peak_MiB is the child's peak resident size (getrusage of
//   the children).
//
// Target (docs/performance.md): the export at least 10 times faster than
// ogr2ogr, its memory flat from 120,000 to 1,200,000 elements.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/benchmain.h"
#include "common/layerset.h"
#include "common/pagefaults.h"
#include "common/peak_memory.h"
#include "exchange/dxfexport/dxfexporter.h"
#include "exchange/dxflayers/dxfeidescr.h"
#include "objects/layerobjects.h"
#include "objects/libraries/symbollib.h"

namespace {

namespace fs = std::filesystem;

// The template drawing: a HEADER with the extents, TABLES with an LTYPE and
// a LAYER table, an empty BLOCKS section and the ENTITIES section.
std::string Template() {
  const char* lines[] = {"  0", "SECTION", "  2", "HEADER", "  9", "$ACADVER", "  1", "AC1009", "  9", "$EXTMIN",
                         " 10", "0.0", " 20", "0.0", "  9", "$EXTMAX", " 10", "100.0", " 20", "100.0", "  0",
                         "ENDSEC", "  0", "SECTION", "  2", "TABLES", "  0", "TABLE", "  2", "LTYPE", " 70", "     1",
                         "  0", "LTYPE", "  2", "CONTINUOUS", " 70", "    64", "  3", "Solid line", " 72", "    65",
                         " 73", "     0", " 40", "0.0", "  0", "ENDTAB", "  0", "TABLE", "  2", "LAYER", " 70",
                         "     1", "  0", "LAYER", "  2", "0", " 70", "     0", " 62", "     7", "  6", "CONTINUOUS",
                         "  0", "ENDTAB", "  0", "ENDSEC", "  0", "SECTION", "  2", "BLOCKS", "  0", "ENDSEC", "  0",
                         "SECTION", "  2", "ENTITIES", "  0", "ENDSEC", "  0", "EOF"};
  std::string t;
  for (const char* l : lines) t += std::string(l) + "\r\n";
  return t;
}

// Entities of each type in a set of N elements (N a multiple of 12).
struct TCounts {
  std::int64_t Lines = 0, Arcs = 0, Circles = 0, Texts = 0, Symbols = 0;
  std::int64_t Total() const { return Lines + Arcs + Circles + Texts + Symbols; }
};

TCounts CountsFor(std::int64_t N) {
  const std::int64_t u = N / 12;
  return TCounts{7 * u, u, u, 2 * u, u};
}

// Coordinates of element i of a layer: a 10 × 10 km square (X north, Y
// east), 2-decimal values.
double Xof(std::int64_t i, int Layer) {
  return 5600000.0 + static_cast<double>((i * 7919 + Layer * 131) % 1000000) / 100.0;
}
double Yof(std::int64_t i, int Layer) {
  return 4500000.0 + static_cast<double>((i * 104729 + Layer * 17) % 1000000) / 100.0;
}

ObjectSaveRecord Linear(std::uint8_t Kind, double X1, double Y1, double X2, double Y2, double R, std::uint8_t Sub) {
  ObjectSaveRecord r;
  r.SetKindByte(Kind);
  r.SetSublayer(Sub);
  r.SetDouble(kRecP1X, X1);
  r.SetDouble(kRecP1Y, Y1);
  r.SetDouble(kRecP2X, X2);
  r.SetDouble(kRecP2Y, Y2);
  r.SetDouble(kRecRadius, R);
  return r;
}

ObjectSaveRecord Text(double X, double Y, const std::string& Content, std::uint8_t Kind, std::uint8_t Flags) {
  ObjectSaveRecord r;
  r.SetKindByte(Kind);
  r.SetAnchor(TRealPoint{X, Y});
  r.SetText(Content);
  r.SetHeight(2.0f);
  r.SetAngle(Kind == kTextKindSymbol ? 0.0f : 0.25f);
  r.SetTextFlags(Flags);
  return r;
}

template <std::int64_t N>
struct TDxfData {
  TDxfData() : set(fs::path("/dev/shm") / ("tolvika_bench_dxf_" + std::to_string(::getpid()))) {
    RegisterLayerObjectClasses();
    // The sublayers look their line styles up in the program's library,
    // which the scratch set does not have: no message.
    SetLibraryErrorBox([](const std::string&) {});
    counts = CountsFor(N);
    const std::int64_t u = N / 12;
    set.Make({1, "DROGI", true, {0x0000FF, 0xFF0000}});
    set.Make({2, "RZEKI", true, {0xFF0000}});
    set.Make({3, "GRANICE", true, {0x00FF00}});
    set.Make({4, "OPISY", false, {0x808080}});
    set.Make({5, "SYMBOLE", false, {0x00FFFF}});
    set.Open(true);
    // DROGI: lines (3u, half in sublayer 1) and arcs (u) whose chord of
    // 5 m fits their radius of 4 m.
    set.Fill("DROGI", 4 * u, [&](std::int64_t i) {
      const double x = Xof(i, 1), y = Yof(i, 1);
      if (i % 4 == 3) return Linear(1, x, y, x + 3, y + 4, 4, 0);
      return Linear(0, x, y, x + 12.5, y + 7.25, 0, static_cast<std::uint8_t>(i % 2));
    });
    set.Fill("RZEKI", 3 * u, [&](std::int64_t i) {
      const double x = Xof(i, 2), y = Yof(i, 2);
      if (i % 3 == 2) return Linear(2, x, y, 0, 0, 2.5 + static_cast<double>(i % 7), 0);
      return Linear(0, x, y, x - 4.75, y + 30.5, 0, 0);
    });
    set.Fill("GRANICE", 2 * u, [&](std::int64_t i) {
      const double x = Xof(i, 3), y = Yof(i, 3);
      return Linear(0, x, y, x + 0.5, y - 22.25, 0, 0);
    });
    const std::uint8_t justifications[] = {0, 3, 5, 7, 8};
    set.Fill("OPISY", 2 * u, [&](std::int64_t i) {
      std::string t = (i % 5 == 0) ? "Łąka " + std::to_string(i) : std::to_string(i) + "/" + std::to_string(i % 97);
      std::uint8_t flags = justifications[i % 5];
      if (i % 10 == 0) flags |= 0x10;  // underlined
      return Text(Xof(i, 4), Yof(i, 4), t, kTextKindText, flags);
    });
    const char* symbols[] = {"KRZ", "DRZ", "SLUP"};
    set.Fill("SYMBOLE", u, [&](std::int64_t i) {
      return Text(Xof(i, 5), Yof(i, 5), symbols[i % 3], kTextKindSymbol, 0);
    });
    for (const char* name : {"DROGI", "RZEKI", "GRANICE"}) descrs.push_back(Descr(name, &set.Layer(name), nullptr));
    for (const char* name : {"OPISY", "SYMBOLE"}) descrs.push_back(Descr(name, nullptr, &set.Layer(name)));
    std::ofstream((set.Root() / "dane.DXF").string(), std::ios::binary) << Template();
  }
  ~TDxfData() {
    UnregisterClasses();
    SetLibraryErrorBox(nullptr);
  }

  static void UnregisterClasses() {
    for (int c = 1; c <= static_cast<int>(TRecordClass::WysKatSymbol); ++c)
      UnregisterRecordClass(static_cast<TRecordClass>(c));
  }

  static TDXFEIDescr Descr(const std::string& Name, TWarstwa* Lines, TWarstwa* Texts) {
    TDXFEIDescr d;
    d.Name = Name;
    d.DxfName = Name;
    d.LineLayer = Lines;
    d.TextLayer = Texts;
    return d;
  }

  TDxfExportSettings Settings(const std::string& Output) const {
    TDxfExportSettings s;
    s.OutputFile = Output;
    s.PrimaryFile = (set.Root() / "dane.DXF").string();
    s.ExportSymbols = true;
    s.ExportLineTypes = false;
    s.Decimals = 2;
    s.Letters = 4;
    return s;
  }

  // One export into Output; empty when it wrote what it should, else why not.
  std::string Export(const std::string& Output) {
    std::vector<TDXFEIDescr*> list;
    for (TDXFEIDescr& d : descrs) list.push_back(&d);
    benchlayers::TQuietUi ui;
    TDXFLayerExporter exporter(list, nullptr, Settings(Output), ui);
    exporter.Export();
    if (!ui.errors.empty()) return "the export said: " + ui.errors.front();
    if (exporter.Written() != N) return "the export wrote " + std::to_string(exporter.Written()) + " elements";
    return {};
  }

  benchlayers::TLayerSet set;
  std::vector<TDXFEIDescr> descrs;
  TCounts counts;
};

// The entities of an ASCII DXF file by type: the values of the groups 0
// inside the ENTITIES section, the file read as pairs of a group-code line
// and a value line (leading blanks of the codes ignored). Ends: whether
// the last pair is "0 EOF".
std::map<std::string, std::int64_t> CountEntities(const std::string& Path, bool& Ends) {
  std::ifstream in(Path, std::ios::binary);
  std::map<std::string, std::int64_t> types;
  std::string code, value;
  bool section = false, entities = false;
  Ends = false;
  while (std::getline(in, code) && std::getline(in, value)) {
    if (!code.empty() && code.back() == '\r') code.pop_back();
    if (!value.empty() && value.back() == '\r') value.pop_back();
    const int c = std::atoi(code.c_str());
    Ends = c == 0 && value == "EOF";
    if (section) {
      entities = c == 2 && value == "ENTITIES";
      section = false;
    } else if (c == 0 && value == "SECTION") {
      section = true;
    } else if (c == 0 && value == "ENDSEC") {
      entities = false;
    } else if (c == 0 && entities) {
      ++types[value];
    }
  }
  return types;
}

std::string List(const std::map<std::string, std::int64_t>& Types) {
  std::string list;
  for (const auto& [name, count] : Types) list += " " + name + ":" + std::to_string(count);
  return list;
}

template <std::int64_t N>
void BM_DxfExport(benchmark::State& state) {
  TDxfData<N>& d = benchmain::Fixture<TDxfData<N>>();
  const std::string out = (d.set.Root() / "wynik.dxf").string();
  double peak = 0;
  double faults = 0;
  for (auto _ : state) {
    state.PauseTiming();
    benchmemory::MemoryStart();
    const std::int64_t faultsBefore = benchfaults::MinorFaults();
    state.ResumeTiming();
    const std::string why = d.Export(out);
    state.PauseTiming();
    faults = std::max(faults, static_cast<double>(benchfaults::MinorFaults() - faultsBefore));
    benchmemory::MemoryReport(state);
    peak = std::max(peak, static_cast<double>(state.counters["peak_MiB"]));
    if (!why.empty()) {
      state.SkipWithError(why.c_str());
      break;
    }
    bool ends = false;
    std::map<std::string, std::int64_t> types = CountEntities(out, ends);
    const TCounts& c = d.counts;
    if (!ends || types.size() != 5 || types["LINE"] != c.Lines || types["ARC"] != c.Arcs ||
        types["CIRCLE"] != c.Circles || types["TEXT"] != c.Texts || types["INSERT"] != c.Symbols) {
      state.SkipWithError(("the DXF file does not hold the set's entities:" + List(types)).c_str());
      break;
    }
    state.ResumeTiming();
  }
  state.counters["peak_MiB"] = peak;
  state.counters["minflt"] = faults;
  state.counters["hwm_MiB"] = static_cast<double>(benchmemory::StatusKiB("VmHWM")) / 1024.0;
  state.counters["MB"] = static_cast<double>(fs::file_size(out)) / 1e6;
  state.counters["elements/s"] =
      benchmark::Counter(static_cast<double>(N) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

template <std::int64_t N>
void BM_Ogr2Ogr(benchmark::State& state) {
  TDxfData<N>& d = benchmain::Fixture<TDxfData<N>>();
  const std::string in = (d.set.Root() / "ours.dxf").string();
  const std::string out = (d.set.Root() / "gdal.dxf").string();
  if (const std::string why = d.Export(in); !why.empty()) return state.SkipWithError(why.c_str());
  // The INSERTs of blocks the file does not define stay points (GDAL would
  // drop them otherwise).
  const std::string command =
      "ogr2ogr --config DXF_INLINE_BLOCKS FALSE -f DXF '" + out + "' '" + in + "' >/dev/null 2>&1";
  for (auto _ : state) {
    fs::remove(out);
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("ogr2ogr failed");
      break;
    }
    // Lines, arcs and circles become line strings, texts MTEXT and the
    // symbols points.
    bool ends = false;
    std::map<std::string, std::int64_t> types = CountEntities(out, ends);
    const TCounts& c = d.counts;
    if (!ends || types.size() != 3 || types["LWPOLYLINE"] != c.Lines + c.Arcs + c.Circles ||
        types["MTEXT"] != c.Texts || types["POINT"] != c.Symbols) {
      state.SkipWithError(("ogr2ogr wrote otherwise:" + List(types)).c_str());
      break;
    }
  }
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  state.counters["peak_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  if (fs::exists(out)) state.counters["MB"] = static_cast<double>(fs::file_size(out)) / 1e6;
  state.counters["elements/s"] =
      benchmark::Counter(static_cast<double>(N) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_DxfExport<120000>)->Name("dxf/export/120000")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DxfExport<1200000>)->Name("dxf/export/1200000")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Ogr2Ogr<120000>)
    ->Name("dxf/ogr2ogr/120000")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK(BM_Ogr2Ogr<1200000>)
    ->Name("dxf/ogr2ogr/1200000")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
