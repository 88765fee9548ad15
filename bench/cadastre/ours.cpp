// Our side: a parcel base shared as a workstation opens it (client 7).
//
// The build opens the base without services: no lock manager, so AddPoint
// and AddLot take no guard (a bulk load publishes no names and checks
// none), and their transactions nest inside the outer write transaction and
// only count, so the base is flushed once, when it ends. The lookups open
// it without services too (readers take no guard; every lookup and ring
// read takes its own read transactions). The single changes open it with
// services, as a workstation does: guard, write transaction and the flushes
// at its end, with the lock-file check (Check) on.
#include <filesystem>
#include <memory>
#include <string>

#include "cadastre/common.h"
#include "cadbase/database.h"
#include "cadbase/lotsservice.h"
#include "cadbase/pointsservice.h"

namespace cadbench {

namespace {

constexpr std::uint16_t kClient = 7;

std::string BaseDir(Medium medium, const std::string& name) { return ScratchPath(medium, name) + "/"; }

std::unique_ptr<TDataBase> OpenBase(const std::string& dir, bool services) {
  auto base = std::make_unique<TDataBase>(dir, kClient, true, true, services, kDefaultLotNumberFormat,
                                          kDefaultPointNumberFormat);
  if (base->Error != 0) base.reset();
  return base;
}

// An empty base made anew in dir (outside the timing).
bool MakeEmpty(const std::string& dir) {
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(dir, ec);
  TDataBase made(dir, kClient, true, false, false, kDefaultLotNumberFormat, kDefaultPointNumberFormat);
  return made.Error == 0;
}

// Adds every point, then every parcel, in one outer write transaction, and
// closes the base; an empty text, or what went wrong.
std::string Fill(std::unique_ptr<TDataBase> base, const TBaseData& d) {
  TPointsService points(*base);
  TLotsService lots(*base);
  base->LockFiles(true);
  std::string why;
  for (const int j : d.PointOrder) {
    TPointRecord p = d.PointToAdd(j);
    const int result = points.AddPoint(p, 0, false, nullptr, 0);
    if (result != kPointWritten) {
      why = "AddPoint " + p.Number + ": " + std::to_string(result) + ", error " + std::to_string(points.Error);
      break;
    }
  }
  for (std::size_t k = 0; why.empty() && k < d.LotOrder.size(); ++k) {
    const int i = d.LotOrder[k];
    TLotRecord l = d.LotToAdd(i);
    const int result = lots.AddLot(l, d.Ring(i), false, nullptr, 0);
    if (result != kLotWritten) why = "AddLot " + l.Number + ": " + std::to_string(result) + ", error " + std::to_string(lots.Error);
  }
  if (!base->UnlockFiles(true) && why.empty()) why = "transaction end failed, error " + std::to_string(base->Error);
  base.reset();
  if (why.empty() && DBErrorCode != 0) why = "close failed, error " + std::to_string(DBErrorCode);
  return why;
}

// Whether the base in dir holds exactly the generated parcels and points.
std::string Counted(const std::string& dir, const TBaseData& d) {
  auto base = OpenBase(dir, false);
  if (!base) return "base does not open";
  if (base->LotCount() != d.Lots || base->PointCount() != d.Points)
    return "base holds " + std::to_string(base->LotCount()) + " parcels and " + std::to_string(base->PointCount()) +
           " points";
  return "";
}

std::string BuildOnce(const std::string& dir, const TBaseData& d) {
  if (!MakeEmpty(dir)) return "base not made";
  auto base = OpenBase(dir, false);
  if (!base) return "base does not open";
  std::string why = Fill(std::move(base), d);
  return why.empty() ? Counted(dir, d) : why;
}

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

void FindPoints(benchmark::State& state, int lots) {
  const TBaseData& d = BaseData(lots);
  if (!Ready(state, lots)) return;
  MemoryStart();
  auto base = OpenBase(LookupDir(lots), false);
  if (!base) {
    state.SkipWithError("base does not open");
    return;
  }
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
  if (!Ready(state, lots)) return;
  MemoryStart();
  auto base = OpenBase(LookupDir(lots), false);
  if (!base) {
    state.SkipWithError("base does not open");
    return;
  }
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
  if (!Ready(state, lots)) return;
  MemoryStart();
  auto base = OpenBase(LookupDir(lots), false);
  if (!base) {
    state.SkipWithError("base does not open");
    return;
  }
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

struct Registrar {
  Registrar() {
    TSides& s = OurSide();
    s.BySize["build"] = Build;
    s.BySize["find-point"] = FindPoints;
    s.BySize["find-lot"] = FindLots;
    s.BySize["find-lot-bracketed"] = FindLotsBracketed;
    s.BySize["ring"] = Rings;
    s.ByMedium["add-point"] = AddPoints;
    s.ByMedium["modify-lot"] = ModifyLots;
  }
} registrar;

}  // namespace

}  // namespace cadbench
