// Our side: the database built through the objects store (AddObject and
// AddElements, single-user, outside the timing), then opened as a
// workstation opens it (multi-user: every read takes the shared lock of the
// six files) for the workloads.
#include <cstdio>
#include <filesystem>
#include <memory>

#include "topo/common.h"
#include "topo/store/objectstore.h"

namespace topobench {

namespace {

std::string Dir(int n) { return ScratchPath("objects_" + std::to_string(n)) + "/"; }

// Rebuild deletes these four so that Open finds them missing; the object and element files
// themselves are not listed and stay as built.
const char* const kIndexNames[] = {ObjectIndex2Name, ObjectIndex3Name, ElementIndex1Name, ElementIndex2Name};

// Every message fails the store's step: the benchmark's database is sound.
TObjectStoreNeighbours Quiet(std::string& shown) {
  TObjectStoreNeighbours hooks;
  // The hook keeps a reference to the caller's string and writes to it whenever the store shows a
  // message, so that string must outlive the store. Callers therefore declare it before the store.
  hooks.MessageBox = [&shown](const std::string& text, const std::string&, unsigned) {
    if (text.find(ObjMsgCreate) != std::string::npos) return 6;  // yes: a new database
    // A later message overwrites an earlier one. Rebuild also reads this string as a verdict:
    // anything in it counts as a failure, even when Open returns 0.
    shown = text;
    return 7;
  };
  return hooks;
}

// Returns an empty string on success, otherwise the reason. The folder is emptied first, so a
// database left from before cannot shift the record numbers checked below.
std::string BuildOnce(const TTopoData& d, const std::string& dir) {
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(dir, ec);
  std::string shown;
  TObjectStore store(dir, "Bench", false, Quiet(shown));
  if (store.Open() != 0) return "store not created, error " + std::to_string(store.Error) + " " + shown;
  for (int i = 0; i < d.Objects; ++i) {
    std::int32_t n = 0;
    // The number must be i + 1 because parents, sub-object entries and the read probes compute
    // object numbers from i instead of looking them up.
    if (!store.AddObject(d.Record(i), n) || n != i + 1) return "AddObject " + std::to_string(i);
    std::int32_t first = 0;
    const std::vector<TElementEntry> entries = d.Entries(i);
    // The first record number is compared with the one worked out in advance. Object 0 is complex
    // and takes record 1, object 1 takes records 2 to 5, so object 2 must start at 6.
    if (!store.AddElements(n, d.ElementKind(i), entries, &first) || first != d.FirstRecord(i))
      return "AddElements " + std::to_string(i);
  }
  // Record numbers start at 1, and each file length is expected to be one above the count of
  // records added.
  if (FileLen(store.ObjectFile) != d.Objects + 1 || FileLen(store.ElementFile) != d.ElementRecords + 1)
    return "the files hold other counts";
  store.Close();
  // Close is judged by DBErrorCode, so this test has to come straight after it.
  return DBErrorCode == DBErrNone ? "" : "close failed";
}

// Builds the database at the first call for a size and remembers the outcome, failure included, so
// later workloads and rounds are skipped without another attempt. Callers run it ahead of their
// timing loop.
bool Ready(benchmark::State& state, int n) {
  static std::map<int, bool> built;
  auto it = built.find(n);
  if (it == built.end()) {
    const std::string why = BuildOnce(Data(n), Dir(n));
    if (!why.empty()) std::fprintf(stderr, "objects store, %d objects: %s\n", n, why.c_str());
    it = built.emplace(n, why.empty()).first;
  }
  if (!it->second) state.SkipWithError("database not built");
  return it->second;
}

// The database opened as a workstation opens it.
std::unique_ptr<TObjectStore> Opened(benchmark::State& state, int n, std::string& shown) {
  auto store = std::make_unique<TObjectStore>(Dir(n), "Bench", true, Quiet(shown));
  // On failure the message is copied into the skip reason before the store is dropped; the null
  // pointer then makes TimedReads leave before its loop.
  if (store->Open() != 0) {
    state.SkipWithError(("store does not open: " + shown).c_str());
    store.reset();
  }
  return store;
}

// Times Reads over the opened database, each repetition inside one reader
// hold of Files; Reads answers whether every answer was right, and a wrong
// one (or a failed release) fails the workload with Miss.
template <class Reads>
void TimedReads(benchmark::State& state, int n, TObjectFiles Files, const char* Miss, Reads reads) {
  if (!Ready(state, n)) return;
  const TTopoData& d = Data(n);
  std::string shown;
  auto store = Opened(state, n, shown);
  if (!store) return;
  for (auto _ : state) {
    // The lock is taken and released inside the timed loop, as SQLite's side has its BEGIN and
    // COMMIT there.
    TObjectLockScope read(*store, Files, false);
    const bool right = reads(*store, d);
    // Release is called explicitly because its result counts, and it stands first so that the lock
    // is given up even when the answers were wrong.
    if (!read.Release() || !right) {
      state.SkipWithError(Miss);
      break;
    }
  }
}

void FindById(benchmark::State& state, int n) {
  TimedReads(state, n, TObjectFiles::Objects, "lookups missed or misread objects",
             [](TObjectStore& store, const TTopoData& d) {
               int right = 0;
               for (const int i : d.ObjectProbes) {
                 std::string key = IndexKey(ObjectIdKey(d.Code(i), d.BaseType(i), d.Id(i)));
                 std::int32_t rec = 0;
                 FindKey(store.ObjectIndex2, rec, key);
                 TObjectRecord r;
                 // DBOk carries the result of FindKey and is tested first, so a missed lookup
                 // never goes on to read rec. The whole condition adds 0 or 1.
                 right += DBOk && store.ReadObject(rec, r) && r.Identifier == d.Id(i) && r.Code == d.Code(i);
               }
               return right == kProbes;
             });
}

void FindElements(benchmark::State& state, int n) {
  TimedReads(state, n, TObjectFiles::Both, "lookups missed elements or their owners",
             [](TObjectStore& store, const TTopoData& d) {
               int right = 0;
               for (const auto& p : d.ElementProbes) {
                 std::string key = IndexKey(ElementKey(p.Layer, p.Id));
                 std::int32_t rec = 0;
                 FindKey(store.ElementIndex2, rec, key);
                 TObjectElementRecord e;
                 TObjectRecord owner;
                 // The steps depend on their order: the index gives the element record, and its
                 // Owner gives the object. Layer 2, identifier 7 is the first element of object 1:
                 // it leads to record 2, owner number 2 and identifier "N1".
                 right += DBOk && store.ReadElements(rec, e) && store.ReadObject(e.Owner, owner) &&
                          owner.Identifier == d.Id(p.Owner);
               }
               return right == kProbes;
             });
}

void ReadObjects(benchmark::State& state, int n) {
  TimedReads(state, n, TObjectFiles::Both, "objects read with other element records",
             [](TObjectStore& store, const TTopoData& d) {
               int right = 0;
               std::vector<TObjectElementRecord> records;
               for (const int i : d.ObjectProbes) {
                 TObjectRecord r;
                 // A skipped object is simply not counted, which leaves right below kProbes and
                 // fails the workload.
                 if (!store.ReadObject(i + 1, r) || r.Identifier != d.Id(i)) continue;
                 const std::string wanted = IndexKey(ObjectNumberKey(static_cast<std::uint32_t>(i + 1)));
                 std::string key = wanted;
                 std::int32_t rec = 0;
                 records.clear();
                 // SearchKey places the walk and NextKey moves it on, both changing key and rec;
                 // wanted keeps the original for comparison. The walk ends at the first other key
                 // or when the index reports no further one.
                 for (SearchKey(store.ElementIndex1, rec, key); DBOk && DBErrorCode == DBErrNone && key == wanted;
                      NextKey(store.ElementIndex1, rec, key)) {
                   TObjectElementRecord e;
                   if (!store.ReadElements(rec, e)) break;
                   records.push_back(e);
                 }
                 // The count must match exactly, so a walk broken off by a failed read is caught
                 // here. The empty test guards front().
                 right += !records.empty() && static_cast<int>(records.size()) == d.RecordsOf(i) &&
                          records.front().Kind == d.ElementKind(i);
               }
               return right == kProbes;
             });
}

void SelectByCode(benchmark::State& state, int n) {
  TimedReads(state, n, TObjectFiles::Objects, "the walk found another count",
             [](TObjectStore& store, const TTopoData& d) {
               int found = 0;
               for (const char* code : kWalkCodes) {
                 TObjectRecord probe;
                 probe.Code = code;
                 const std::string wanted = IndexKey(ObjectCodeKey(probe));
                 std::string key = wanted;
                 std::int32_t rec = 0;
                 // Objects of one code lie side by side in this index, so the walk stops at the
                 // first different key. With 100,000 objects each code has 5,000, and found must
                 // reach 10,000.
                 for (SearchKey(store.ObjectIndex3, rec, key); DBOk && DBErrorCode == DBErrNone && key == wanted;
                      NextKey(store.ObjectIndex3, rec, key)) {
                   TObjectRecord r;
                   if (!store.ReadObject(rec, r) || r.Code != code) break;
                   ++found;
                 }
               }
               return found == d.WalkCount;
             });
}

void Rebuild(benchmark::State& state, int n) {
  if (!Ready(state, n)) return;
  for (auto _ : state) {
    // Deleting the index files and constructing the store stay outside the timing; the clock runs
    // for Open, which does the rebuild.
    state.PauseTiming();
    for (const char* name : kIndexNames) std::filesystem::remove(Dir(n) + name);
    std::string shown;
    TObjectStore store(Dir(n), "Bench", true, Quiet(shown));
    state.ResumeTiming();
    const std::int32_t error = store.Open();
    state.PauseTiming();
    const bool whole = error == 0 && shown.empty();
    // The rebuilt indexes hold a key for every record (every entry).
    const TTopoData& d = Data(n);
    std::int32_t rec = 0;
    // Looks up the last object added, whose number must be n; finding it shows that the rebuilt
    // identifier index reaches the end of the object file.
    std::string key = IndexKey(ObjectIdKey(d.Code(n - 1), d.BaseType(n - 1), d.Id(n - 1)));
    if (whole) FindKey(store.ObjectIndex2, rec, key);
    // The timer has to be running again when the pass ends, because the benchmark library stops it
    // itself after the last one.
    state.ResumeTiming();
    if (!whole || !DBOk || rec != n) {
      state.SkipWithError(("rebuild failed: " + shown).c_str());
      break;
    }
  }
}

}  // namespace

// Registered before main() runs.
[[maybe_unused]] const bool kOursRegistered = [] {
  // OurSide() creates its map on first call, so this works whatever order the source files are
  // initialised in. The names must match kWorkloads, since RegisterAll fetches them with at(),
  // which throws on a missing one.
  OurSide() = {{"find-id", FindById},
               {"find-element", FindElements},
               {"read-objects", ReadObjects},
               {"select-code", SelectByCode},
               {"rebuild", Rebuild}};
  return true;
}();

}  // namespace topobench
