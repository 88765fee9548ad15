// The DXF export (src/exchange/dxfexport/) and import
// (src/exchange/dxfimport/): a generated layer set of 1,200,000 elements
// (and of 120,000, a tenth of each layer, for the memory comparison)
// written to an ASCII DXF file by TDXFLayerExporter on a small template,
// against ogr2ogr converting the program's own export of the same set into
// DXF; that file imported again into empty layers, against ogr2ogr
// converting it into a GeoPackage. On /dev/shm (a scratch folder made once
// per process); real time.
//
// The set, five layers of one catalogue: DROGI (two line sublayers, 3/12
// lines and 1/12 arcs), RZEKI (2/12 lines and 1/12 circles), GRANICE (2/12
// lines), OPISY (2/12 texts in five justifications, every tenth with an
// underline, some with Polish letters) and SYMBOLE (1/12 symbols of three
// names). It is written through the layer-file interface before anything
// is timed. The export writes no polylines (its entities are LINE, ARC,
// CIRCLE, TEXT and INSERT), so the file the import reads holds none.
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
// - dxf/import/<n>: the export's file of the set (written once, before
//   anything is timed) imported by TDXFLayerImporter, both passes, into
//   five empty layers of the same names (a fresh set made before each
//   import), symbols and line types without transcription, the temporary
//   store on /dev/shm. pass1_ms runs from the call to the second pass's
//   first progress (the file read, the records into the store and the
//   store finished), pass2_ms from there to the return (the store read back
//   into the layer files, the store deleted); store_MB is the size of the
//   store's two files at that moment. The importer has no timers of its
//   own: the split is taken from its window interface. Checked: no
//   message, Read() = Written() = n, the elements read back from each
//   layer counted by kind (lines, arcs, circles, texts, symbols) equal to
//   the set's, no temporary file left. Memory as for the export.
// - dxf/ogr2gpkg/<n>: the yardstick, one run: `ogr2ogr -f GPKG` of the
//   same file into a new GeoPackage, DXF_INLINE_BLOCKS FALSE as above,
//   timed as above. Checked: exit status 0 and the GeoPackage's features
//   counted per DXF layer (ogrinfo) equal to the set's layers.
//
// Targets (docs/performance.md): the export at least 10 times faster than
// ogr2ogr, its memory flat from 120,000 to 1,200,000 elements; the import
// at least 10 times faster than ogr2ogr into a GeoPackage.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/benchmain.h"
#include "common/layerset.h"
#include "common/pagefaults.h"
#include "common/peak_memory.h"
#include "exchange/dxfexport/dxfexporter.h"
#include "exchange/dxfimport/dxfimporter.h"
#include "exchange/dxflayers/dxfeidescr.h"
#include "foundation/containers/sortedlist.h"
#include "objects/layerobjects.h"
#include "objects/libraries/symbollib.h"
#include "platform/files/paths.h"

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

// The set's five layers, empty, in Set (opened with its tree): the export's
// sources and the import's targets.
void MakeLayers(benchlayers::TLayerSet& Set) {
  Set.Make({1, "DROGI", true, {0x0000FF, 0xFF0000}});
  Set.Make({2, "RZEKI", true, {0xFF0000}});
  Set.Make({3, "GRANICE", true, {0x00FF00}});
  Set.Make({4, "OPISY", false, {0x808080}});
  Set.Make({5, "SYMBOLE", false, {0x00FFFF}});
  Set.Open(true);
}

// A DXF layer of the same name for each layer of Set (sublayer 0 of the
// import's targets).
std::vector<TDXFEIDescr> Descriptors(benchlayers::TLayerSet& Set) {
  std::vector<TDXFEIDescr> list;
  for (const char* name : {"DROGI", "RZEKI", "GRANICE", "OPISY", "SYMBOLE"}) {
    const bool linear = list.size() < 3;
    TDXFEIDescr d;
    d.Name = name;
    d.DxfName = name;
    d.LineLayer = linear ? &Set.Layer(name) : nullptr;
    d.TextLayer = linear ? nullptr : &Set.Layer(name);
    list.push_back(d);
  }
  return list;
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
    MakeLayers(set);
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
    descrs = Descriptors(set);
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

// The yardstick's run: Command started by system() and timed around it
// (the shell's start included) as the iteration's time; true when it
// exited with status 0.
bool TimedCommand(benchmark::State& state, const std::string& Command) {
  const auto start = std::chrono::steady_clock::now();
  const int status = std::system(Command.c_str());
  const auto end = std::chrono::steady_clock::now();
  state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The peak resident size of the largest child waited for, in MiB.
double ChildrenPeakMiB() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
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
    if (!TimedCommand(state, command)) {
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
  state.counters["peak_MiB"] = ChildrenPeakMiB();
  if (fs::exists(out)) state.counters["MB"] = static_cast<double>(fs::file_size(out)) / 1e6;
  state.counters["elements/s"] =
      benchmark::Counter(static_cast<double>(N) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The import's data: the export's set and its export into "import.dxf",
// made once; the temporary store on /dev/shm with the files (TMPDIR, the
// runtime folder unset).
template <std::int64_t N>
struct TDxfImportData {
  TDxfImportData() {
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("TMPDIR", "/dev/shm", 1);
    tempFolder = platform::TempFolder();
    input = (source.set.Root() / "import.dxf").string();
    why = source.Export(input);
    targetRoot = source.set.Root().string() + "_cele";
  }

  // The store's files in the temporary folder, in bytes (-1: none there).
  std::int64_t StoreBytes() const {
    std::int64_t bytes = -1;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(tempFolder, ec)) {
      const std::string n = e.path().filename().string();
      if (n.starts_with("tv_i") && n.ends_with(".tmp"))
        bytes = std::max<std::int64_t>(bytes, 0) + static_cast<std::int64_t>(e.file_size(ec));
    }
    return bytes;
  }

  TDxfData<N> source;
  std::string tempFolder, input, why, targetRoot;
};

// The importer's window interface: quiet, noting when the second pass
// starts (its first progress) and how big the store is then (the first
// pass has finished it).
class TPassUi : public benchlayers::TQuietUi {
 public:
  explicit TPassUi(std::function<std::int64_t()> StoreBytes) : storeBytes_(std::move(StoreBytes)) {}
  void ProgressStart(const std::string&, std::int64_t) override {
    if (second) return;
    second = std::chrono::steady_clock::now();
    storeBytes = storeBytes_();
  }
  std::optional<std::chrono::steady_clock::time_point> second;
  std::int64_t storeBytes = -1;

 private:
  std::function<std::int64_t()> storeBytes_;
};

// The elements of each kind in the five target layers after an import,
// read back record by record; empty when they are the set's, else what
// they are.
std::string CheckImported(benchlayers::TLayerSet& Set, const TCounts& C) {
  std::map<std::string, std::int64_t> got;
  for (const std::string name : {"DROGI", "RZEKI", "GRANICE", "OPISY", "SYMBOLE"}) {
    TWarstwa& l = Set.Layer(name);
    const bool linear = name != "OPISY" && name != "SYMBOLE";
    if (DBInt::OpenWarstwa(Set.Store(), l.FileHandle, true) != kDBOk) return "cannot open " + name;
    ObjectSaveRecord rec;
    for (int r = DBInt::ReadCurrent(Set.Store(), l.FileHandle, rec); r == kDBOk;
         r = DBInt::ReadRecord(Set.Store(), l.FileHandle, rec)) {
      static const char* lineKinds[] = {"line", "arc", "circle"};
      const int k = linear ? rec.GetLineKind() : rec.GetKindByte();
      std::string kind = linear ? (k < 3 ? lineKinds[k] : "other")
                                : (k == kTextKindText ? "text" : k == kTextKindSymbol ? "symbol" : "other");
      ++got[name + "." + kind];
    }
    DBInt::CloseWarstwa(Set.Store(), l.FileHandle);
  }
  const std::int64_t u = C.Lines / 7;
  const std::map<std::string, std::int64_t> expected = {
      {"DROGI.line", 3 * u}, {"DROGI.arc", u},   {"RZEKI.line", 2 * u},  {"RZEKI.circle", u},
      {"GRANICE.line", 2 * u}, {"OPISY.text", 2 * u}, {"SYMBOLE.symbol", u}};
  return got == expected ? std::string() : "the layers hold" + List(got);
}

template <std::int64_t N>
void BM_DxfImport(benchmark::State& state) {
  TDxfImportData<N>& d = benchmain::Fixture<TDxfImportData<N>>();
  if (!d.why.empty()) return state.SkipWithError(d.why.c_str());
  double first = 0, second = 0, storeMB = 0, peak = 0, faults = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Fresh empty layers for every import.
    auto targets = std::make_unique<benchlayers::TLayerSet>(d.targetRoot);
    MakeLayers(*targets);
    std::vector<TDXFEIDescr> descrs = Descriptors(*targets);
    std::vector<TDXFEIDescr*> list;
    for (TDXFEIDescr& x : descrs) list.push_back(&x);
    TDxfImportSettings settings;
    settings.DxfFile = d.input;
    settings.SymbolTransFile = kDxfTemporarySettings;
    settings.LineTransFile = kDxfTemporarySettings;
    settings.Scale = 1000;
    settings.Letters = 4;
    settings.RoundingMultiplier = 100;
    TStrSOList symbols{100};
    TStrSOList lineTypes{100};
    TPassUi ui([&d] { return d.StoreBytes(); });
    TDXFLayerImporter importer(list, settings, symbols, lineTypes, ui);
    benchmemory::MemoryStart();
    const std::int64_t faultsBefore = benchfaults::MinorFaults();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    const bool ok = importer.Import();
    const auto end = std::chrono::steady_clock::now();
    state.PauseTiming();
    faults = std::max(faults, static_cast<double>(benchfaults::MinorFaults() - faultsBefore));
    benchmemory::MemoryReport(state);
    peak = std::max(peak, static_cast<double>(state.counters["peak_MiB"]));
    if (!ok || !ui.errors.empty() || !ui.second) {
      state.SkipWithError(("the import failed: " + (ui.errors.empty() ? std::string("-") : ui.errors.front())).c_str());
      break;
    }
    if (importer.Read() != N || importer.Written() != N) {
      state.SkipWithError(("the import read " + std::to_string(importer.Read()) + " and wrote " +
                           std::to_string(importer.Written()) + " elements")
                              .c_str());
      break;
    }
    if (const std::string why = CheckImported(*targets, d.source.counts); !why.empty()) {
      state.SkipWithError(why.c_str());
      break;
    }
    if (d.StoreBytes() >= 0) {
      state.SkipWithError("the temporary store was left behind");
      break;
    }
    first += std::chrono::duration<double>(*ui.second - start).count();
    second += std::chrono::duration<double>(end - *ui.second).count();
    storeMB = static_cast<double>(ui.storeBytes) / 1e6;
    targets.reset();
    state.ResumeTiming();
  }
  const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["pass1_ms"] = first / n * 1000.0;
  state.counters["pass2_ms"] = second / n * 1000.0;
  state.counters["store_MB"] = storeMB;
  state.counters["peak_MiB"] = peak;
  state.counters["minflt"] = faults;
  state.counters["hwm_MiB"] = static_cast<double>(benchmemory::StatusKiB("VmHWM")) / 1024.0;
  state.counters["MB"] = static_cast<double>(fs::file_size(d.input)) / 1e6;
  state.counters["elements/s"] =
      benchmark::Counter(static_cast<double>(N) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The features of each DXF layer in a GeoPackage written by ogr2ogr
// (ogrinfo's SQL over its one layer "entities"), as "<layer>:<count>".
std::map<std::string, std::int64_t> GpkgLayers(const std::string& Path) {
  std::map<std::string, std::int64_t> layers;
  const std::string command =
      "ogrinfo -q -sql 'SELECT Layer, COUNT(*) AS n FROM entities GROUP BY Layer' '" + Path + "' 2>/dev/null";
  std::FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return layers;
  char line[512];
  std::string layer;
  while (std::fgets(line, sizeof line, p) != nullptr) {
    std::string l(line);
    const std::size_t eq = l.find(" = ");
    if (eq == std::string::npos) continue;
    std::string value = l.substr(eq + 3);
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
    if (l.find("Layer (String)") != std::string::npos) layer = value;
    else if (l.find("n (Integer") != std::string::npos) layers[layer] = std::atoll(value.c_str());
  }
  ::pclose(p);
  return layers;
}

template <std::int64_t N>
void BM_Ogr2Gpkg(benchmark::State& state) {
  TDxfImportData<N>& d = benchmain::Fixture<TDxfImportData<N>>();
  if (!d.why.empty()) return state.SkipWithError(d.why.c_str());
  const std::string out = (d.source.set.Root() / "gdal.gpkg").string();
  // The INSERTs of blocks the file does not define stay points (GDAL would
  // drop them otherwise).
  const std::string command =
      "ogr2ogr --config DXF_INLINE_BLOCKS FALSE -f GPKG '" + out + "' '" + d.input + "' >/dev/null 2>&1";
  double peak = 0;
  for (auto _ : state) {
    fs::remove(out);
    if (!TimedCommand(state, command)) {
      state.SkipWithError("ogr2ogr failed");
      break;
    }
    peak = ChildrenPeakMiB();
    const std::int64_t u = N / 12;
    const std::map<std::string, std::int64_t> expected = {
        {"DROGI", 4 * u}, {"RZEKI", 3 * u}, {"GRANICE", 2 * u}, {"OPISY", 2 * u}, {"SYMBOLE", u}};
    if (const auto got = GpkgLayers(out); got != expected) {
      state.SkipWithError(("ogr2ogr wrote otherwise:" + List(got)).c_str());
      break;
    }
  }
  state.counters["peak_MiB"] = peak;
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
BENCHMARK(BM_DxfImport<120000>)->Name("dxf/import/120000")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DxfImport<1200000>)
    ->Name("dxf/import/1200000")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_Ogr2Gpkg<120000>)
    ->Name("dxf/ogr2gpkg/120000")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK(BM_Ogr2Gpkg<1200000>)
    ->Name("dxf/ogr2gpkg/1200000")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
