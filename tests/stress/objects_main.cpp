// The multi-process stress run of a topographic objects database: several
// workstations creating, modifying and deleting objects of one database at
// once, some of them killed at random moments.
//
//   stress_objects [--seconds S] [--workers N] [--kills K] [--seed B] [--dir D] [--keep]
//
// Makes an empty objects database in a fresh folder (or in D) and starts N
// worker processes (this same program in "worker" mode), each opening the
// database in multi-user mode as a workstation does, for S seconds. A worker
// creates objects (record and keys, then the element records, in one
// exclusive hold of both file groups), and modifies or deletes objects it
// holds by their one-byte record lock: the record is first rewritten under
// an identifier of the worker's own and re-keyed, then the old element
// records go, then the new ones are written (or the record and its keys are
// freed). An object's identifier "w<incarnation>-<serial>" fixes its type
// and its element entries, so the end check knows what each object must
// hold, and a half-done change always carries the identifier of the worker
// that made it. The driver kills K workers (SIGKILL) at random moments, each
// while it holds the files exclusively for a change (stopped at moments up to
// a millisecond apart until it is found inside; after 4 s anywhere), and
// starts a new one in each place (without --kills, one every 3 s).
//
// The end check opens the database alone, runs the four re-indexing phases
// (their structure tests must find no bad record and ask nothing), and reads
// every element record back: each object in use must hold exactly the
// entries its identifier names, in records of the kinds its type needs,
// a polyline's or an area's records all reached along the chain from its
// head; element records of no object in use are faults. Two kinds of
// remains of a killed change are listed, not counted as faults: an object
// that differs when a killed worker wrote it (at most one per killed
// worker), and an element record holding a record's worth of entries of an
// object a killed worker wrote, found with another object or with none (a
// record appended before its key: no deletion finds it, and the re-indexing
// gives it to whichever object takes that number next). The seed is printed
// first; pass --seed B to repeat a run's choices (not the scheduler's
// interleaving).
//
// Exit code 0 when the check finds no fault, 1 otherwise, 2 for bad
// arguments. A clean run's folder is removed unless --keep or --dir.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/files/paths.h"
#include "platform/gui/app/application.h"
#include "platform/gui/forms/dialogs.h"
#include "stress_driver.h"
#include "topo/store/objectstore.h"

namespace objstress {
namespace {

struct Options {
  double Seconds = 10;
  int Workers = 4;
  int Kills = -1;
  std::uint64_t Seed = 0;
  bool SeedGiven = false;
  std::string Dir;
  bool Keep = false;
};

using stressdriver::Mix;

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// What an object of this identifier holds: its type and its entries.
struct TExpected {
  std::uint8_t Type = ObjectComplex;
  std::vector<TElementEntry> Entries;
};

TExpected ExpectedOf(const std::string& Identifier) {
  std::uint64_t h = 1469598103934665603ull;
  for (const char c : Identifier) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  h = Mix(h);
  TExpected e;
  e.Type = static_cast<std::uint8_t>(1 + h % 3);
  const int count = 1 + static_cast<int>((h >> 8) % 20);  // up to three records
  for (int i = 0; i < count; ++i) {
    const std::uint64_t v = Mix(h + static_cast<std::uint64_t>(i));
    e.Entries.push_back({static_cast<std::uint16_t>(1 + v % 5), static_cast<std::uint32_t>((v >> 8) & 0xFFFFFF),
                         static_cast<std::uint8_t>((v >> 40) % 4)});
  }
  return e;
}

// The incarnation named by an identifier "w<inc>-<serial>", or -1.
long IncarnationOf(const std::string& Identifier) {
  if (Identifier.size() < 4 || Identifier[0] != 'w') return -1;
  char* end = nullptr;
  const long inc = std::strtol(Identifier.c_str() + 1, &end, 10);
  return end != nullptr && *end == '-' ? inc : -1;
}

bool EngineOk() { return DBErrorCode == DBErrNone; }

// Shared between the driver and the workers (a mapped file beside the
// database): per place, 1 while its worker holds the files for a change.
constexpr int kMaxWorkers = 64;
constexpr long kMaxIncarnations = 4096;
constexpr char kSharedName[] = "stress-phases.bin";
struct Shared {
  std::int32_t InHold[kMaxWorkers];
  // Per incarnation, the last serial of its identifiers.
  std::int64_t Serial[kMaxIncarnations];
};

Shared* MapShared(const std::string& Dir, bool Create) {
  const int fd = ::open((Dir + kSharedName).c_str(), O_RDWR | O_CLOEXEC | (Create ? O_CREAT | O_TRUNC : 0), 0644);
  if (fd < 0) return nullptr;
  if (Create && ::ftruncate(fd, static_cast<off_t>(sizeof(Shared))) != 0) {
    ::close(fd);
    return nullptr;
  }
  void* map = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ::close(fd);
  return map == MAP_FAILED ? nullptr : static_cast<Shared*>(map);
}

// Marks a worker's place as inside a hold for the scope's life.
class InHoldMark {
public:
  InHoldMark(Shared* S, int Place) : flag_(S != nullptr ? &S->InHold[Place] : nullptr) {
    if (flag_ != nullptr) __atomic_store_n(flag_, 1, __ATOMIC_SEQ_CST);
  }
  ~InHoldMark() {
    if (flag_ != nullptr) __atomic_store_n(flag_, 0, __ATOMIC_SEQ_CST);
  }
  InHoldMark(const InHoldMark&) = delete;
  InHoldMark& operator=(const InHoldMark&) = delete;

private:
  std::int32_t* flag_;
};

// --- Worker -------------------------------------------------------------------------------

class Worker {
public:
  Worker(const std::string& Dir, int Place, long Inc, std::uint64_t Seed, std::int64_t Deadline)
      : store_(Dir, "stress", true,
               TObjectStoreNeighbours{[](const std::string&, const std::string&, unsigned) { return platform::IDNO; },
                                      {}}),
        shared_(MapShared(Dir, false)), place_(Place), inc_(Inc), rng_(Seed), deadline_(Deadline) {}

  int Run() {
    if (shared_ == nullptr || place_ < 0 || place_ >= kMaxWorkers || inc_ < 0 || inc_ >= kMaxIncarnations)
      return Fail("map");
    if (store_.Open() != 0) return Fail("open");
    while (NowMs() < deadline_) {
      const std::uint64_t op = rng_() % 10;
      const std::int32_t records = store_.ObjectFile.RecCount;
      bool ok = true;
      if (op < 4 || records < 12)
        ok = Create();
      else
        ok = Change(1 + static_cast<std::int32_t>(rng_() % static_cast<std::uint64_t>(std::max(records - 1, 1))),
                    op >= 7);
      if (!ok) return Fail("change");
      ++changes_;
    }
    std::printf("worker %ld: %ld changes\n", inc_, changes_);
    return store_.Close() ? 0 : Fail("close");
  }

private:
  int Fail(const char* Step) {
    std::fprintf(stderr, "worker %ld: %s failed, engine error %d\n", inc_, Step, static_cast<int>(DBErrorCode));
    return 1;
  }

  std::string NextIdentifier() {
    __atomic_store_n(&shared_->Serial[inc_], ++serial_, __ATOMIC_SEQ_CST);
    return "w" + std::to_string(inc_) + "-" + std::to_string(serial_);
  }

  bool Create() {
    TObjectRecord r;
    r.Code = "BUD";
    r.BaseType = "XY";
    r.Identifier = NextIdentifier();
    r.Modified = 1;
    const TExpected e = ExpectedOf(r.Identifier);
    r.ObjectType = e.Type;
    TObjectLockScope hold(store_, TObjectFiles::Both, true);
    InHoldMark mark(shared_, place_);
    std::int32_t number = 0;
    return hold.Usable() && store_.AddObject(r, number) &&
           store_.WriteElementRecords(number, e.Type, e.Entries) && hold.Release();
  }

  // Modifies or deletes object Number when it is in use and not held by
  // another workstation.
  bool Change(std::int32_t Number, bool Delete) {
    if (!LockRecord(store_.ObjectFile, Number)) return true;
    bool ok = true;
    {
      TObjectLockScope hold(store_, TObjectFiles::Both, true);
      InHoldMark mark(shared_, place_);
      TObjectRecord r;
      ok = hold.Usable();
      if (ok && store_.ReadObject(Number, r) && r.Status == DBRecInUse) {
        TObjectRecord changed = r;
        changed.Identifier = NextIdentifier();
        const TExpected e = ExpectedOf(changed.Identifier);
        changed.ObjectType = e.Type;
        std::uint8_t bytes[ObjectRecSize];
        ok = EncodeObjectRecord(changed, bytes);
        DBErrorCode = DBErrNone;
        if (ok) PutRec(store_.ObjectFile, Number, bytes);
        std::int32_t keyRec = Number;
        std::string key = IndexKey(ObjectRecordIdKey(r));
        if (ok && EngineOk()) DeleteKey(store_.ObjectIndex2, keyRec, key);
        key = IndexKey(ObjectRecordIdKey(changed));
        if (ok && EngineOk()) AddKey(store_.ObjectIndex2, Number, key);
        ok = ok && EngineOk() && store_.RemoveElementRecords(Number);
        if (ok && !Delete) {
          ok = store_.WriteElementRecords(Number, e.Type, e.Entries);
        } else if (ok) {
          DeleteRec(store_.ObjectFile, Number);
          keyRec = Number;
          key = IndexKey(ObjectRecordIdKey(changed));
          if (EngineOk()) DeleteKey(store_.ObjectIndex2, keyRec, key);
          keyRec = Number;
          key = IndexKey(ObjectCodeKey(changed));
          if (EngineOk()) DeleteKey(store_.ObjectIndex3, keyRec, key);
          ok = EngineOk();
        }
      }
      ok = hold.Release() && ok;
    }
    DBErrorCode = DBErrNone;
    UnlockRecord(store_.ObjectFile, Number);
    return ok && EngineOk();
  }

  TObjectStore store_;
  Shared* shared_;
  int place_;
  long inc_;
  std::mt19937_64 rng_;
  std::int64_t deadline_;
  long serial_ = 0;
  long changes_ = 0;
};

// --- End check ----------------------------------------------------------------------------

struct Report {
  std::vector<std::string> Faults;
  std::vector<std::string> Remains;
  long Objects = 0;
  long ElementRecords = 0;
};

std::string ObjectName(std::int32_t Number, const TObjectRecord& R) {
  return "object " + std::to_string(Number) + " \"" + R.Identifier + "\"";
}

// Whether the element records of an object of Type are as written: kind 1
// for a complex object; for a polyline or an area one head of kind 2 or 3
// and every other record of kind 21 or 31 reached along the chain from it.
std::string ChainFault(std::uint8_t Type, const std::map<std::int32_t, TObjectElementRecord>& Records) {
  if (Type == ObjectComplex) {
    for (const auto& [n, r] : Records)
      if (r.Kind != ElementList) return "record " + std::to_string(n) + " of kind " + std::to_string(r.Kind);
    return {};
  }
  const std::uint8_t head = Type == ObjectPolyline ? ElementChainFirst : ElementOutlineFirst;
  const std::uint8_t next = Type == ObjectPolyline ? ElementChainNext : ElementOutlineNext;
  std::int32_t at = 0;
  for (const auto& [n, r] : Records) {
    if (r.Kind == head && at != 0) return "two heads";
    if (r.Kind == head) at = n;
    else if (r.Kind != next) return "record " + std::to_string(n) + " of kind " + std::to_string(r.Kind);
  }
  if (at == 0) return "no head";
  std::set<std::int32_t> reached;
  while (at != 0 && reached.size() <= Records.size()) {
    const auto it = Records.find(at);
    if (it == Records.end()) return "the chain leaves the object at record " + std::to_string(at);
    if (!reached.insert(at).second) return "the chain loops";
    at = it->second.Next;
  }
  return reached.size() == Records.size() ? std::string() : "records off the chain";
}

using TChunk = std::vector<TElementEntry>;

bool EntryBefore(const TElementEntry& a, const TElementEntry& b) {
  return std::tie(a.Layer, a.Id, a.Label) < std::tie(b.Layer, b.Id, b.Label);
}

struct ChunkBefore {
  bool operator()(const TChunk& a, const TChunk& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), EntryBefore);
  }
};

TChunk Sorted(TChunk Entries) {
  std::sort(Entries.begin(), Entries.end(), EntryBefore);
  return Entries;
}

// The entries of each element record an object of Identifier is written in
// (records of up to 8 entries in entry order), sorted.
std::vector<TChunk> ChunksOf(const std::string& Identifier) {
  const TExpected e = ExpectedOf(Identifier);
  std::vector<TChunk> chunks;
  for (std::size_t i = 0; i < e.Entries.size(); i += ElementEntriesPerRecord)
    chunks.push_back(Sorted(TChunk(e.Entries.begin() + static_cast<std::ptrdiff_t>(i),
                                   e.Entries.begin() + static_cast<std::ptrdiff_t>(
                                                           std::min(i + ElementEntriesPerRecord, e.Entries.size())))));
  return chunks;
}

TChunk EntriesOf(const TObjectElementRecord& R) {
  TChunk entries;
  for (int i = 0; i < std::min<int>(R.Count, ElementEntriesPerRecord); ++i)
    entries.push_back(R.Entries[static_cast<std::size_t>(i)]);
  return Sorted(std::move(entries));
}

// Killed: each killed incarnation and the last serial it reached.
Report Check(const std::string& Dir, const std::map<long, std::int64_t>& Killed) {
  Report report;
  // A killed change may leave element records that no key leads to (killed
  // between a record and its key): a deletion cannot find them, and once
  // the object number is taken again the re-indexing gives them to the new
  // object. Each such record holds a record's worth of entries of an
  // identifier a killed worker wrote.
  std::set<TChunk, ChunkBefore> killedChunks;
  for (const auto& [inc, last] : Killed)
    for (std::int64_t serial = 1; serial <= last; ++serial)
      for (TChunk& c : ChunksOf("w" + std::to_string(inc) + "-" + std::to_string(serial)))
        killedChunks.insert(std::move(c));
  const auto stray = [&](std::int32_t Number, const TObjectElementRecord& R, const std::string& Where) {
    if (killedChunks.count(EntriesOf(R)) == 0) return false;
    report.Remains.push_back("element record " + std::to_string(Number) + " of a killed worker's object, " + Where);
    return true;
  };
  std::vector<std::string> asked;
  TObjectStore store(Dir, "stress", false,
                     TObjectStoreNeighbours{[&asked](const std::string& Text, const std::string&, unsigned) {
                                              asked.push_back(Text);
                                              return platform::IDNO;
                                            },
                                            {}});
  if (store.Open() != 0) {
    report.Faults.push_back("the database does not open: error " + std::to_string(store.Error));
    return report;
  }
  const bool phases = store.ReindexObjects2() && store.ReindexObjects3() && store.ReindexElements1() &&
                      store.ReindexElements2();
  if (!phases) report.Faults.push_back("a re-indexing phase failed: error " + std::to_string(store.Error));
  for (const std::string& text : asked) report.Faults.push_back("the re-indexing asked: " + text);

  std::map<std::int32_t, std::map<std::int32_t, TObjectElementRecord>> byOwner;
  TObjectElementRecord e;
  for (std::int32_t n = 1; n < store.ElementFile.RecCount && store.ReadElements(n, e); ++n) {
    if (e.Status != DBRecInUse) continue;
    ++report.ElementRecords;
    byOwner[e.Owner][n] = e;
  }
  std::map<long, int> remainsOf;
  TObjectRecord r;
  for (std::int32_t n = 1; n < store.ObjectFile.RecCount && store.ReadObject(n, r); ++n) {
    if (r.Status != DBRecInUse) continue;
    ++report.Objects;
    const auto owned = byOwner.find(n);
    std::map<std::int32_t, TObjectElementRecord> records;
    if (owned != byOwner.end()) records = std::move(owned->second), byOwner.erase(owned);
    const TExpected expected = ExpectedOf(r.Identifier);
    const std::vector<TChunk> own = ChunksOf(r.Identifier);
    for (auto it = records.begin(); it != records.end();) {
      const bool ours = std::find(own.begin(), own.end(), EntriesOf(it->second)) != own.end();
      it = !ours && stray(it->first, it->second, "read with " + ObjectName(n, r)) ? records.erase(it) : std::next(it);
    }
    std::string fault;
    std::vector<TElementEntry> read;
    for (const auto& [rn, rec] : records)
      for (int i = 0; i < std::min<int>(rec.Count, ElementEntriesPerRecord); ++i)
        read.push_back(rec.Entries[static_cast<std::size_t>(i)]);
    read = Sorted(std::move(read));
    const std::vector<TElementEntry> want = Sorted(expected.Entries);
    if (r.ObjectType != expected.Type) fault = "type " + std::to_string(r.ObjectType);
    else if (read != want) fault = std::to_string(read.size()) + " entries of " + std::to_string(want.size());
    else fault = ChainFault(r.ObjectType, records);
    if (fault.empty()) continue;
    const long inc = IncarnationOf(r.Identifier);
    if (Killed.count(inc) != 0 && ++remainsOf[inc] == 1)
      report.Remains.push_back(ObjectName(n, r) + " of a killed worker: " + fault);
    else
      report.Faults.push_back(ObjectName(n, r) + ": " + fault);
  }
  for (const auto& [owner, records] : byOwner)
    for (const auto& [rn, rec] : records)
      if (!stray(rn, rec, "with no object in use"))
        report.Faults.push_back("element record " + std::to_string(rn) + " of object " + std::to_string(owner) +
                                ", which is not in use");
  if (!store.Close()) report.Faults.push_back("closing failed: engine error " + std::to_string(DBErrorCode));
  return report;
}

// --- Driver -------------------------------------------------------------------------------

using stressdriver::SelfPath;

class Driver {
public:
  explicit Driver(const Options& o) : o_(o), rng_(Mix(o.Seed)) {}

  int Run() {
    if (!Prepare()) return 1;
    const std::int64_t start = NowMs();
    deadline_ = start + static_cast<std::int64_t>(o_.Seconds * 1000);
    for (int p = 0; p < o_.Workers; ++p) Spawn(p);
    const int kills = o_.Kills >= 0 ? o_.Kills : static_cast<int>(o_.Seconds / 3);
    std::vector<std::pair<std::int64_t, int>> plan;
    std::uniform_real_distribution<double> when(0.1, 0.8);
    for (int k = 0; k < kills; ++k)
      plan.emplace_back(start + static_cast<std::int64_t>(when(rng_) * o_.Seconds * 1000),
                        static_cast<int>(rng_() % static_cast<std::uint64_t>(o_.Workers)));
    std::sort(plan.begin(), plan.end());
    Supervise(plan);
    Report report;
    std::map<long, std::int64_t> killed;
    for (const long inc : killed_) killed[inc] = __atomic_load_n(&shared_->Serial[inc], __ATOMIC_SEQ_CST);
    if (faults_.empty()) report = Check(dir_, killed);
    for (const std::string& f : faults_) report.Faults.push_back(f);
    std::printf("end check: %ld objects in use, %ld element records\n", report.Objects, report.ElementRecords);
    for (const std::string& s : report.Remains) std::printf("  remain: %s\n", s.c_str());
    if (report.Faults.empty()) {
      std::printf("no faults\n");
    } else {
      std::printf("FAULTS (%zu), seed %" PRIu64 ":\n", report.Faults.size(), o_.Seed);
      for (const std::string& s : report.Faults) std::printf("  %s\n", s.c_str());
    }
    const bool clean = report.Faults.empty();
    stressdriver::FinishFolder(clean, o_.Keep, !o_.Dir.empty(), dir_);
    return clean ? 0 : 1;
  }

private:
  bool Prepare() {
    self_ = SelfPath();
    if (!o_.Dir.empty()) {
      dir_ = o_.Dir;
      std::error_code ec;
      std::filesystem::remove_all(dir_, ec);
      std::filesystem::create_directories(dir_, ec);
    } else {
      std::string pattern = platform::JoinPath(platform::SharedTempFolder(), "tolvika-objstress-XXXXXX");
      if (::mkdtemp(pattern.data()) == nullptr) return false;
      dir_ = pattern;
    }
    dir_ += "/";
    TObjectStore made(dir_, "stress", false,
                      TObjectStoreNeighbours{
                          [](const std::string&, const std::string&, unsigned) { return platform::IDYES; }, {}});
    shared_ = MapShared(dir_, true);
    if (shared_ == nullptr || made.Open() != 0 || !made.Close()) {
      std::fprintf(stderr, "cannot make the database in %s\n", dir_.c_str());
      return false;
    }
    return true;
  }

  void Spawn(int Place) {
    if (nextInc_ >= kMaxIncarnations) return;
    const long inc = nextInc_++;
    shared_->InHold[Place] = 0;
    std::vector<std::string> args = {self_, "worker", dir_, std::to_string(Place), std::to_string(inc),
                                     std::to_string(Mix(o_.Seed ^ Mix(static_cast<std::uint64_t>(inc) + 1))),
                                     std::to_string(deadline_)};
    const pid_t pid = stressdriver::SpawnSelf(std::move(args));
    running_[pid] = {Place, inc};
  }

  void Ended(pid_t Pid, int Status) {
    const auto it = running_.find(Pid);
    if (it == running_.end()) return;
    if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0)
      faults_.push_back("worker " + std::to_string(it->second.second) + " ended with " +
                        (WIFEXITED(Status) ? "exit code " + std::to_string(WEXITSTATUS(Status))
                                           : "signal " + std::to_string(WTERMSIG(Status))));
    running_.erase(it);
  }

  // Kills the planned workers, starting a new one in each place, and waits
  // for the rest to end after the deadline (at most two minutes more).
  void Supervise(const std::vector<std::pair<std::int64_t, int>>& Plan) {
    std::size_t next = 0;
    for (;;) {
      int status = 0;
      pid_t pid;
      while ((pid = ::waitpid(-1, &status, WNOHANG)) > 0) Ended(pid, status);
      const std::int64_t now = NowMs();
      if (running_.empty() && now >= deadline_) return;
      if (now > deadline_ + 120000) {
        faults_.push_back("workers still running two minutes after the end (a deadlock)");
        for (const auto& [p, w] : running_) ::kill(p, SIGKILL);
        while (::waitpid(-1, &status, 0) > 0) {
        }
        return;
      }
      if (next < Plan.size() && now >= Plan[next].first) {
        const int place = Plan[next++].second;
        for (const auto& [p, w] : running_) {
          if (w.first != place) continue;
          Kill(p, place, w.second);
          break;
        }
        continue;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  // Stops the worker at moments up to a millisecond apart until it is found
  // inside a hold (after 4 s: anywhere), kills it and starts a new one.
  void Kill(pid_t Victim, int Place, long Inc) {
    const std::int64_t anyAfter = NowMs() + 4000;
    int status = 0;
    for (;;) {
      if (::kill(Victim, SIGSTOP) != 0 || ::waitpid(Victim, &status, WUNTRACED) != Victim) return;
      if (!WIFSTOPPED(status)) {
        Ended(Victim, status);
        return;
      }
      const bool inside = __atomic_load_n(&shared_->InHold[Place], __ATOMIC_SEQ_CST) != 0;
      if (inside || NowMs() > anyAfter) {
        ::kill(Victim, SIGKILL);
        ::waitpid(Victim, &status, 0);
        running_.erase(Victim);
        killed_.insert(Inc);
        std::printf("killed worker %ld in place %d%s\n", Inc, Place, inside ? " inside a hold" : "");
        if (deadline_ - NowMs() > 500) Spawn(Place);
        return;
      }
      ::kill(Victim, SIGCONT);
      std::this_thread::sleep_for(std::chrono::microseconds(rng_() % 1000));
    }
  }

  Options o_;
  std::mt19937_64 rng_;
  Shared* shared_ = nullptr;
  std::string self_, dir_;
  std::int64_t deadline_ = 0;
  long nextInc_ = 0;
  std::map<pid_t, std::pair<int, long>> running_;  // place and incarnation
  std::set<long> killed_;
  std::vector<std::string> faults_;
};

bool Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--keep") {
      o.Keep = true;
      continue;
    }
    if (i + 1 >= argc) return false;
    const char* v = argv[++i];
    if (a == "--seconds") o.Seconds = std::atof(v);
    else if (a == "--workers") o.Workers = std::atoi(v);
    else if (a == "--kills") o.Kills = std::atoi(v);
    else if (a == "--seed") o.Seed = std::strtoull(v, nullptr, 10), o.SeedGiven = true;
    else if (a == "--dir") o.Dir = v;
    else return false;
  }
  return o.Seconds > 0 && o.Workers >= 1 && o.Workers <= kMaxWorkers;
}

}  // namespace
}  // namespace objstress

int main(int argc, char** argv) {
  // The re-indexing shows a progress window: no display is needed.
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  platform::EnsureApplication();
  if (argc == 7 && std::string(argv[1]) == "worker")
    return objstress::Worker(argv[2], std::atoi(argv[3]), std::atol(argv[4]), std::strtoull(argv[5], nullptr, 10),
                             std::strtoll(argv[6], nullptr, 10))
        .Run();
  objstress::Options o;
  if (!objstress::Parse(argc, argv, o)) {
    std::fprintf(stderr, "usage: %s [--seconds S] [--workers N] [--kills K] [--seed B] [--dir D] [--keep]\n",
                 argv[0]);
    return 2;
  }
  if (!o.SeedGiven) o.Seed = std::random_device{}() * 65536ull + std::random_device{}();
  std::printf("stress run of an objects database: seed %" PRIu64 ", %d workers, %.0f s\n", o.Seed, o.Workers,
              o.Seconds);
  std::fflush(stdout);
  return objstress::Driver(o).Run();
}
