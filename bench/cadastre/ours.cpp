// Our side: a parcel base shared as a workstation opens it (client 7).
//
// The build opens the base without services: no lock manager, so AddPoint
// and AddLot take no guard (a bulk load publishes no names and checks
// none), and their transactions nest inside the outer write transaction and
// only count, so the base is flushed once, when it ends. The lookups open
// it without services too (readers take no guard; every lookup and ring
// read takes its own read transactions). The single changes open it with
// services, as a workstation does: guard, write transaction and the flushes
// at its end, with the lock-file check (Check) on. The check, the repair and
// the parcel numbers of texts read the lookups' base (the repair a copy of
// it), each against a plain read of the same files.
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cadastre/common.h"
#include "cadastre/filters/filterdescr.h"
#include "cadastre/ourbase.h"
#include "cadbase/database.h"
#include "cadbase/loading/dataservice.h"
#include "cadbase/services/lotsservice.h"
#include "cadbase/services/pointsservice.h"
#include "foundation/containers/sortedlist.h"
#include "interfaces/plugins.h"
#include "platform/files/sharedlib.h"
#include "platform/gui/forms/dialogs.h"

namespace cadbench {

namespace {

std::string BaseDir(Medium medium, const std::string& name) { return ScratchPath(medium, name) + "/"; }

// The base the lookups read, built by the build workload or here.
std::map<int, bool>& Built() {
  static std::map<int, bool> built;
  return built;
}

std::string LookupDir(int lots) { return BaseDir(Medium::Disk, "base_" + std::to_string(lots)); }

bool Ready(benchmark::State& state, int lots) {
  auto it = Built().find(lots);
  if (it == Built().end()) {
    const TBaseData& d = BaseData(lots);
    // The path is made here: the child's scratch folder must be this one.
    const std::string where = LookupDir(lots);
    const std::string why = InChild([&] { return BuildOnce(where, d); });
    if (!why.empty()) std::fprintf(stderr, "ours, base of %d: %s\n", lots, why.c_str());
    it = Built().emplace(lots, why.empty()).first;
  }
  if (!it->second) state.SkipWithError("base not built");
  return it->second;
}

void Build(benchmark::State& state, int lots) {
  const TBaseData& d = BaseData(lots);
  const std::string dir = LookupDir(lots);
  Built().erase(lots);
  MemoryStart();
  std::string why;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<TDataBase> base;
    if (!MakeEmpty(dir) || !(base = OpenBase(dir, false))) why = "base not made";
    state.ResumeTiming();
    if (why.empty()) why = Fill(std::move(base), d);
    if (!why.empty()) break;
  }
  if (why.empty()) why = Counted(dir, d);
  if (!why.empty()) {
    state.SkipWithError(why.c_str());
  } else {
    Built()[lots] = true;
  }
  state.SetItemsProcessed(state.iterations() * (d.Lots + d.Points));
  MemoryReport(state);
}

// The lookups' base of n parcels opened as a workstation opens it, with
// the memory count started; none (the workload skipped, or the base not
// built) when it cannot be had.
std::unique_ptr<TDataBase> OpenLookupBase(benchmark::State& state, int lots) {
  if (!Ready(state, lots)) return nullptr;
  MemoryStart();
  auto base = OpenBase(LookupDir(lots), false);
  if (!base) state.SkipWithError("base does not open");
  return base;
}

void FindPoints(benchmark::State& state, int lots) {
  const TBaseData& d = BaseData(lots);
  auto base = OpenLookupBase(state, lots);
  if (!base) return;
  TPointsService service(*base);
  for (auto _ : state) {
    int right = 0;
    for (const int j : d.PointProbes) {
      const std::string& number = d.PointNumbers[static_cast<std::size_t>(j)];
      TPointGClass point;
      right += service.FindPointEx(number, point, true) && point.Rec.Number == number && point.Rec.X == d.PointX(j) &&
               point.Rec.Y == d.PointY(j) && point.Rec.LinkCount == 1;
    }
    if (right != kLookups) {
      state.SkipWithError("FindPointEx missed or misread points");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kLookups);
  MemoryReport(state);
}

// FindLotEx's index lookup and record read each take a read transaction of
// their own; Bracketed runs each lookup inside one parcel-file read
// transaction of the caller's, as FindPointEx does for points itself, to
// show what one transaction per lookup would give.
void FindLotsIn(benchmark::State& state, int lots, bool bracketed) {
  const TBaseData& d = BaseData(lots);
  auto base = OpenLookupBase(state, lots);
  if (!base) return;
  TLotsService service(*base);
  for (auto _ : state) {
    int right = 0;
    for (const int i : d.LotProbes) {
      const std::string& number = d.LotNumbers[static_cast<std::size_t>(i)];
      TLotClass lot;
      if (bracketed) service.LockFiles(false);
      const bool found = service.FindLotEx(number, lot, true);
      const bool released = !bracketed || service.UnlockFiles(false);
      right += found && released && lot.Rec.Number == number && lot.Rec.X == d.LotX(i) &&
               lot.Rec.RingCount == kRingEntries;
    }
    if (right != kLookups) {
      state.SkipWithError("FindLotEx missed or misread parcels");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kLookups);
  MemoryReport(state);
}

void FindLots(benchmark::State& state, int lots) { FindLotsIn(state, lots, false); }
void FindLotsBracketed(benchmark::State& state, int lots) { FindLotsIn(state, lots, true); }

void Rings(benchmark::State& state, int lots) {
  const TBaseData& d = BaseData(lots);
  auto base = OpenLookupBase(state, lots);
  if (!base) return;
  TLotsService service(*base);
  // The parcels as loaded before their rings are read (outside the timing).
  std::vector<TLotRecord> records;
  for (const int i : d.RingProbes) {
    TLotClass lot;
    if (!service.FindLotEx(d.LotNumbers[static_cast<std::size_t>(i)], lot, true)) {
      state.SkipWithError("parcel not found");
      return;
    }
    records.push_back(lot.Rec);
  }
  for (auto _ : state) {
    int right = 0;
    for (std::size_t k = 0; k < records.size(); ++k) {
      const int i = d.RingProbes[k];
      TObjList ring;
      bool same = service.ReadLotRing(records[k], kRingPoints, ring) && ring.Count() == kRingEntries;
      for (int e = 0; same && e < kRingEntries; ++e) {
        const int j = kPointsPerLot * i + e % kPointsPerLot;
        const TPointGClass* p = ring.ItemAs<TPointGClass>(e);
        same = p->Rec.Number == d.PointNumbers[static_cast<std::size_t>(j)] && p->Rec.X == d.PointX(j);
      }
      right += same;
    }
    if (right != kRingReads) {
      state.SkipWithError("ReadLotRing missed or misread rings");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kRingReads);
  MemoryReport(state);
}

// --- Single changes -------------------------------------------------------------------

std::string ChangeDir(Medium m) { return BaseDir(m, "changes"); }

bool ChangeBaseReady(benchmark::State& state, Medium m) {
  static std::map<Medium, bool> built;
  auto it = built.find(m);
  if (it == built.end()) {
    const std::string why = BuildOnce(ChangeDir(m), BaseData(kChangeBaseLots));
    if (!why.empty()) std::fprintf(stderr, "ours, change base on %s: %s\n", MediumName(m), why.c_str());
    it = built.emplace(m, why.empty()).first;
  }
  if (!it->second) state.SkipWithError("change base not built");
  return it->second;
}

// Numbers of the points added by the change workload: a precinct the base
// does not use, the running number going on from one repetition to the next.
std::string NewPointNumber(int n) {
  return std::to_string(900 + n / 100000) + "." + std::to_string(1 + (n / 10000) % 10) + "-" + std::to_string(1 + n % 10000);
}

void AddPoints(benchmark::State& state, Medium m) {
  static std::map<Medium, int> next;
  if (!ChangeBaseReady(state, m)) return;
  auto base = OpenBase(ChangeDir(m), true);
  if (!base || !base->LockManager) {
    state.SkipWithError("base does not open with services");
    return;
  }
  TPointsService service(*base);
  const int first = next[m];
  for (auto _ : state) {
    TPointRecord p;
    p.Number = NewPointNumber(next[m]++);
    p.X = 4000000.0 + next[m];
    p.Y = 7000000.0;
    TObjList conflicts;
    const int result = service.AddPoint(p, 0, true, &conflicts, 1000);
    if (result != kPointWritten) {
      state.SkipWithError(("AddPoint: " + std::to_string(result)).c_str());
      break;
    }
  }
  // Every point added is found under its number.
  for (int n = first; n < next[m]; ++n) {
    TPointGClass found;
    if (!service.FindPointEx(NewPointNumber(n), found, true) || found.Rec.X != 4000000.0 + n + 1) {
      state.SkipWithError("added point not found");
      break;
    }
  }
}

void ModifyLots(benchmark::State& state, Medium m) {
  static std::map<Medium, std::size_t> next;
  if (!ChangeBaseReady(state, m)) return;
  const TBaseData& d = BaseData(kChangeBaseLots);
  auto base = OpenBase(ChangeDir(m), true);
  if (!base || !base->LockManager) {
    state.SkipWithError("base does not open with services");
    return;
  }
  TLotsService service(*base);
  // The parcels as the workstation loaded them (outside the timing).
  const std::size_t first = next[m];
  const auto count = static_cast<std::size_t>(state.max_iterations);
  if (first + count > d.LotOrder.size()) {
    state.SkipWithError("change base has too few parcels for the repetitions");
    return;
  }
  std::vector<TLotRecord> loaded;
  for (std::size_t k = first; k < first + count; ++k) {
    TLotClass lot;
    if (!service.FindLotEx(d.LotNumbers[static_cast<std::size_t>(d.LotOrder[k])], lot, true)) {
      state.SkipWithError("parcel not found");
      return;
    }
    loaded.push_back(lot.Rec);
  }
  std::size_t k = 0;
  for (auto _ : state) {
    const int i = d.LotOrder[first + k];
    TLotRecord changed = loaded[k];
    TObjList conflicts;
    const int result = service.ModifyLot(changed, loaded[k], true, &conflicts, -1, d.SmallerRing(i));
    ++k;
    if (result != kLotWritten) {
      state.SkipWithError(("ModifyLot: " + std::to_string(result)).c_str());
      break;
    }
  }
  next[m] = first + k;
  // Every parcel changed has the new ring.
  for (std::size_t c = first; c < first + k; ++c) {
    const int i = d.LotOrder[c];
    TLotClass lot;
    TStrList ring;
    bool same = service.FindLotEx(d.LotNumbers[static_cast<std::size_t>(i)], lot, true) &&
                service.ReadLotRing(lot.Rec, kRingNumbers, ring) && ring.Count() == kRingEntries - 1;
    const std::vector<std::string> want = d.SmallerRing(i);
    for (int e = 0; same && e < ring.Count(); ++e) same = ring.Get(e) == want[static_cast<std::size_t>(e)];
    if (!same) {
      state.SkipWithError("changed parcel has not the new ring");
      break;
    }
  }
}

// --- Check, repair and parcel numbers of texts, against a plain read ------------------

// Messages of the check and repair are counted, not shown (answered OK).
std::unique_ptr<TDataBase> OpenForMaintenance(const std::string& dir, int& messages) {
  TDataBaseNeighbours neighbours;
  neighbours.MessageBox = [&messages](const std::string&, const std::string&, unsigned) {
    ++messages;
    return platform::IDOK;
  };
  auto base = std::make_unique<TDataBase>(dir, kClient, true, true, false, kDefaultLotNumberFormat,
                                          kDefaultPointNumberFormat, std::move(neighbours));
  if (base->Error != 0) base.reset();
  return base;
}

std::int64_t FileSize(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  return ec ? -1 : static_cast<std::int64_t>(size);
}

// What the check reads, in its order, with none of its checking: every
// record of Dzialki.dat, then of Punkty.dat, read and decoded, and
// Polaczen.dat and PunktDz.dat read whole; inside one read transaction over
// the two record files. The records are read one by one with GetRec, as a
// reader of the base reads them (plain-read), or in blocks of kRecordBlock
// records with GetRecBlock, the least reading the passes can do
// (plain-read-blocks).
void PlainRead(benchmark::State& state, int lots, bool InBlocks) {
  const TBaseData& d = BaseData(lots);
  auto base = OpenLookupBase(state, lots);
  if (!base) return;
  std::vector<std::uint8_t> rings, links;
  auto whole = [](platform::File& file, std::vector<std::uint8_t>& image) {
    const std::int64_t size = file.Size();
    image.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
    return size >= 0 && (size == 0 || file.ReadAt(0, image.data(), image.size()) == size);
  };
  // Every record of File decoded by Decode; false when one is not read.
  auto readAll = [InBlocks](TDataFile& file, auto decode) {
    const std::int32_t recs = FileLen(file);
    const std::int32_t step = InBlocks ? kRecordBlock : 1;
    std::vector<std::uint8_t> block(static_cast<std::size_t>(step) * file.RecSize);
    for (std::int32_t first = 1; first < recs;) {
      const std::int32_t want = std::min(step, recs - first);
      DBErrorCode = DBErrNone;
      if (InBlocks) {
        if (GetRecBlock(file, first, want, block.data()) != want) return false;
      } else {
        GetRec(file, first, block.data());
      }
      if (DBErrorCode != DBErrNone) return false;
      for (std::int32_t i = 0; i < want; ++i) decode(block.data() + static_cast<std::size_t>(i) * file.RecSize);
      first += want;
    }
    return true;
  };
  for (auto _ : state) {
    TLotRecord lot;
    TPointRecord point;
    int active = 0;
    base->LockDataFiles(false);
    bool read = readAll(base->Lots, [&](const std::uint8_t* bytes) {
      DecodeLotRecord(bytes, lot);
      active += lot.Archive == RecordActive;
    });
    read = read && readAll(base->Points, [&](const std::uint8_t* bytes) {
      DecodePointRecord(bytes, point);
      active += point.Archive == RecordActive;
    });
    read = base->UnlockDataFiles(false) && read;
    read = read && whole(base->RingFile, rings) && whole(base->LinkFile, links);
    if (!read || active != d.Lots + d.Points || rings.size() != static_cast<std::size_t>(d.Lots) * kRingEntries * 4) {
      state.SkipWithError("plain read missed records");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * (d.Lots + d.Points));
  MemoryReport(state);
}

// ControlAndRepair with the report alone; the sound base has no finding.
void CheckBase(benchmark::State& state, int lots) {
  const TBaseData& d = BaseData(lots);
  if (!Ready(state, lots)) return;
  MemoryStart();
  int messages = 0;
  auto base = OpenForMaintenance(LookupDir(lots), messages);
  if (!base) {
    state.SkipWithError("base does not open");
    return;
  }
  const std::string report = ScratchPath(Medium::Disk, "check_" + std::to_string(lots) + ".txt");
  for (auto _ : state) {
    const bool sound = base->ControlAndRepair(false, false, true, report, false);
    if (!sound || messages != 0 || FileSize(report) != 0 || base->Error != 0) {
      state.SkipWithError("the check found problems in the sound base");
      break;
    }
  }
  if (base->LotCount() != d.Lots || base->PointCount() != d.Points) state.SkipWithError("base lost records");
  state.SetItemsProcessed(state.iterations() * (d.Lots + d.Points));
  MemoryReport(state);
}

// Op (answering what went wrong, or nothing) timed on a fresh copy of the
// base; the copy is made and opened outside the timing, and the base must
// hold n parcels and 5n points afterwards.
template <typename TOp>
void OnFreshCopy(benchmark::State& state, int lots, const std::string& name, TOp&& Op) {
  const TBaseData& d = BaseData(lots);
  if (!Ready(state, lots)) return;
  MemoryStart();
  const std::string dir = BaseDir(Medium::Disk, name + "_" + std::to_string(lots));
  std::string why;
  for (auto _ : state) {
    state.PauseTiming();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::copy(LookupDir(lots), dir, ec);
    int messages = 0;
    std::unique_ptr<TDataBase> base;
    if (ec || !(base = OpenForMaintenance(dir, messages))) why = "copy of the base not made";
    state.ResumeTiming();
    if (!why.empty()) break;
    why = Op(*base);
    state.PauseTiming();
    if (why.empty() && (messages != 0 || base->Error != 0))
      why = name + " failed (" + std::to_string(messages) + " messages, error " + std::to_string(base->Error) + ")";
    else if (why.empty() && (base->LotCount() != d.Lots || base->PointCount() != d.Points))
      why = "the base holds " + std::to_string(base->LotCount()) + " parcels and " +
            std::to_string(base->PointCount()) + " points after the " + name;
    base.reset();
    state.ResumeTiming();
    if (!why.empty()) break;
  }
  if (!why.empty()) state.SkipWithError(why.c_str());
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  state.SetItemsProcessed(state.iterations() * (d.Lots + d.Points));
  MemoryReport(state);
}

// ControlAndRepair repairing the base, without a backup.
void RepairBase(benchmark::State& state, int lots) {
  OnFreshCopy(state, lots, "repair", [](TDataBase& base) -> std::string {
    // A repair always reports that it rebuilt the links: false.
    return base.ControlAndRepair(false, true, false, "", false) ? "the repair found nothing to report" : "";
  });
}

// DeleteArchive with the limit now, without a backup: the base has no
// archived version, so every record is copied and every ring and link
// written anew.
void RemoveArchive(benchmark::State& state, int lots) {
  TPackedDateTime now = 0;
  NowPackedDateTime(now);
  OnFreshCopy(state, lots, "archive-removal", [now](TDataBase& base) -> std::string {
    return base.DeleteArchive(now, false) ? "" : "the archive removal did not replace the files";
  });
}

int TextsByX(const TObject* A, const TObject* B) {
  const auto& a = *static_cast<const TTextElem*>(A);
  const auto& b = *static_cast<const TTextElem*>(B);
  if (a.X != b.X) return a.X < b.X ? -1 : 1;
  if (a.Y != b.Y) return a.Y < b.Y ? -1 : 1;
  return 0;
}

// AssignLotNumbers of one text at the middle of every parcel, the texts
// ordered by X; each text's own text is its parcel's number, to check.
void AssignNumbers(benchmark::State& state, int lots) {
  const TBaseData& d = BaseData(lots);
  auto base = OpenLookupBase(state, lots);
  if (!base) return;
  TLotsService service(*base);
  TSortedObjList texts(lots, TextsByX);
  for (int i = 0; i < lots; ++i) {
    auto text = std::make_unique<TTextElem>();
    text->Text = d.LotNumbers[static_cast<std::size_t>(i)];
    text->X = d.LotX(i);
    text->Y = d.LotY(i);
    texts.Add(std::move(text));
  }
  texts.Sort();
  for (auto _ : state) {
    state.PauseTiming();
    for (std::int32_t k = 0; k < texts.Count(); ++k) texts.ItemAs<TTextElem>(k)->LotNumber.clear();
    state.ResumeTiming();
    service.AssignLotNumbers(texts, 5, nullptr);
    int right = 0;
    for (std::int32_t k = 0; k < texts.Count(); ++k) {
      const TTextElem& t = *texts.ItemAs<TTextElem>(k);
      right += t.LotNumber == t.Text && t.Tag == 5;
    }
    if (right != lots) {
      state.SkipWithError("AssignLotNumbers missed texts");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * lots);
  MemoryReport(state);
}

// --- Loading into the in-memory model ---------------------------------------------------


// Filter plug-ins: a filter passing every record, with the full parcel
// mask, as an in-process library (the loader's table for tests), and the
// group that builds the parcels' texts for it.
namespace passall {
std::int64_t Passed = 0;
std::string LastText;
void Info(char* Description, std::uint32_t* Kind, std::uint32_t* Mask) {
  std::strcpy(Description, "Wszystko");
  *Kind = TOLVIKA_FILTER_LOTS;
  *Mask = 0xFFFF;
}
std::int32_t Open() { return 1; }
void Close() {}
std::int32_t Pass(const char* Text) {
  ++Passed;
  if (Passed == 1) LastText = Text;
  return 1;
}
}  // namespace passall

class TFilteredGroup : public TBareLoadGroup {
 public:
  TFilterDescr* Filter = nullptr;
  std::string LotTaggedText(const TLotRecord& Lot, std::int32_t RecNo) override {
    return Filter != nullptr ? LotRecordText(Lot, Filter->FieldMask(), Filter->Services)
                             : TBareLoadGroup::LotTaggedText(Lot, RecNo);
  }
};

// The pass-everything filter, loaded once.
TFilterDescr& PassAllFilter() {
  static std::unique_ptr<TFilterLibrary> library;
  static std::unique_ptr<TFilterDescr> descr;
  if (!descr) {
    platform::SetLibraryTableForTests([](const std::string&) -> platform::TSymbolTable {
      return [](const char* name) -> void* {
        const std::string n = name;
        if (n == "GetFilterInfo") return reinterpret_cast<void*>(&passall::Info);
        if (n == "OpenFilter") return reinterpret_cast<void*>(&passall::Open);
        if (n == "CloseFilter") return reinterpret_cast<void*>(&passall::Close);
        if (n == "PassFilter") return reinterpret_cast<void*>(&passall::Pass);
        return nullptr;
      };
    });
    library = std::make_unique<TFilterLibrary>(platform::TSharedLibrary::Load("/passall.so"), "passall.so");
    platform::SetLibraryTableForTests({});
    descr = TFilterDescr::Create(*library);
    descr->Services.UserName = [](std::uint16_t N) { return "U" + std::to_string(N); };
    descr->OpenFilter();
  }
  return *descr;
}

// The group's lists and colours.
struct OurModel {
  TObjList Lots;
  TObjList Points;
  TObjList Connections;
  TIntList LotRecords;
  TIntList PointRecords;
  TColorMng Colours;
  std::uint8_t Indexes[4] = {3, 4, 5, 6};
  TFilteredGroup Group;
};

// One load in layer mode as the group asks for it: the whole base as the
// selection window's "load everything" runs it, the others through
// SelectAndLoad.
void LoadModel(benchmark::State& state, int lots, LoadKind kind, bool Filtered = false) {
  const TBaseData& d = BaseData(lots);
  auto base = OpenLookupBase(state, lots);
  if (!base) return;
  const TLoadCounts want = ExpectedLoad(d, kind);
  const TLoadRegion r = LoadRegion(d);
  TStrList listed;
  for (const int j : ListedPoints(d)) listed.Add(d.PointNumbers[static_cast<std::size_t>(j)]);
  MemoryStart();
  for (auto _ : state) {
    state.PauseTiming();
    auto m = std::make_unique<OurModel>();
    auto service = std::make_unique<TDataBaseService>(*base, m->Colours, m->Indexes, m->Group);
    if (Filtered) {
      m->Group.Filter = &PassAllFilter();
      service->LotFilter = m->Group.Filter;
      passall::Passed = 0;
    }
    state.ResumeTiming();
    bool analysis = false;
    std::unique_ptr<TCancel> none;
    auto load = [&](const TLoadArg& arg, int how) {
      service->SelectAndLoad(m->Lots, m->Points, m->Connections, m->LotRecords, m->PointRecords, kModeLayer,
                             analysis, arg, how, none);
    };
    switch (kind) {
      case LoadKind::All:
        service->Attach(m->Lots, m->Points, m->Connections, m->LotRecords, m->PointRecords, kModeLayer);
        service->PrepareTables();
        service->LoadAll(none);
        break;
      case LoadKind::Star: load(TLoadName{true, false, "*"}, kHowName); break;
      case LoadKind::Region: load(TLoadExtent{r.MinX, r.MaxX, r.MinY, r.MaxY}, kHowRegion); break;
      case LoadKind::List: load(&listed, kHowList); break;
    }
    state.PauseTiming();
    const TLoadCounts got{m->Lots.Count(), m->Points.Count(), m->Connections.Count()};
    const std::int32_t error = service->ErrorCode;
    service.reset();
    m.reset();
    state.ResumeTiming();
    if (Filtered && (passall::Passed != d.Lots || passall::LastText.find("|[Are]") == std::string::npos)) {
      state.SkipWithError(("the filter saw " + std::to_string(passall::Passed) + " parcels").c_str());
      break;
    }
    if (error != 0 || !(got == want)) {
      state.SkipWithError(("load gave " + std::to_string(got.Lots) + " parcels, " + std::to_string(got.Points) +
                           " points, " + std::to_string(got.Connections) + " connections, error " +
                           std::to_string(error))
                              .c_str());
      break;
    }
  }
  MemoryReport(state);
}

struct Registrar {
  Registrar() {
    TSides& s = OurSide();
    s.BySize["build"] = Build;
    s.BySize["find-point"] = FindPoints;
    s.BySize["find-lot"] = FindLots;
    s.BySize["find-lot-bracketed"] = FindLotsBracketed;
    s.BySize["ring"] = Rings;
    s.BySize["load-all"] = [](benchmark::State& state, int lots) { LoadModel(state, lots, LoadKind::All); };
    s.BySize["load-star-filtered"] = [](benchmark::State& state, int lots) {
      LoadModel(state, lots, LoadKind::Star, true);
    };
    s.BySize["load-star"] = [](benchmark::State& state, int lots) { LoadModel(state, lots, LoadKind::Star); };
    s.BySize["load-region"] = [](benchmark::State& state, int lots) { LoadModel(state, lots, LoadKind::Region); };
    s.BySize["load-list"] = [](benchmark::State& state, int lots) { LoadModel(state, lots, LoadKind::List); };
    s.BySize["plain-read"] = [](benchmark::State& state, int lots) { PlainRead(state, lots, false); };
    s.BySize["plain-read-blocks"] = [](benchmark::State& state, int lots) { PlainRead(state, lots, true); };
    s.BySize["check"] = CheckBase;
    s.BySize["repair"] = RepairBase;
    s.BySize["archive-removal"] = RemoveArchive;
    s.BySize["assign-numbers"] = AssignNumbers;
    s.ByMedium["add-point"] = AddPoints;
    s.ByMedium["modify-lot"] = ModifyLots;
  }
} registrar;

}  // namespace

}  // namespace cadbench
