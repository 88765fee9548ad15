// The multi-process stress run of a parcel base: several workstations
// editing one base at once.
//
//   stress_cadbase [--seconds S] [--workers N] [--kills K] [--seed B]
//                  [--dir D] [--keep] [--stall S]
//                  [--crash-at chain-node-rewritten | parcel-added-unkeyed] [--plant-revival]
//   stress_cadbase --check-only --dir D [--workers N]
//
// Makes a base in a fresh folder (or in D, which may lie on a memory file
// system such as /dev/shm): a grid of points and square parcels, and in one
// corner fans of triangles around hub points shared by eight parcels, whose
// links are chains in PunktDz.dat. Starts N worker processes (this same
// program in "worker" mode, cadbase_worker.cpp), each opening the base as a
// workstation does, for S seconds; kills K of them (SIGKILL) at random
// moments - inside a name-lock call (the lock manager's guard), inside a
// change (the guard and the write transaction), holding names between the
// steps of an edit, registered between edits, inside a read transaction -
// and starts a new one in each place. Then checks the base against its
// invariants and the workers' logs (cadbase_check.cpp), runs the base check
// over it (each finding must be a remain of a killed change) and repairs a
// copy of it (every committed change kept, the copy's check clean). The base
// seed is
// printed first; the workers' seeds and the kill plan follow from it (the
// interleaving is the scheduler's). Without --kills, one kill every 3 s.
//
// A worker to be killed is first stopped (SIGSTOP) and marked dead in the
// claims table, so that the names it held never count against the next
// holder; it is marked reaped once the system has taken its locks away.
//
// --crash-at chain-node-rewritten makes the first worker die inside its first
// parcel deletion that takes a link out of the middle of a chain, after the
// link file's writes and before the point records are written (injected
// write failures, then SIGKILL).
//
// --crash-at parcel-added-unkeyed makes the first worker die right after it
// appended a parcel record under its own number "2-900", before any key
// (what a killed addition leaves); the second worker then adds and deletes
// "2-900" by committed changes. A repair must archive the remain, not key
// it. --plant-revival makes it active again in the repaired copy before
// the end check, which must then find exactly that revival.
//
// --check-only runs the end check alone on the files a run left in D, as
// after a run without kills.
//
// Exit code 0 when the check finds no fault, 1 otherwise, 2 for bad
// arguments. A clean run's folder is removed unless --keep or --dir.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cadbase/database.h"
#include "cadbase/services/lotsservice.h"
#include "cadbase/services/pointsservice.h"
#include "cadbase_check.h"
#include "cadbase_layout.h"
#include "cadbase_worker.h"
#include "stall_clock.h"
#include "platform/files/paths.h"
#include "stress_driver.h"

namespace cadstress {
namespace {

struct Options {
  double Seconds = 10;
  int Workers = 8;
  int Kills = -1;
  std::uint64_t Seed = 0;
  bool SeedGiven = false;
  std::string Dir;
  bool Keep = false;
  int StallSeconds = 30;
  bool CheckOnly = false;  // check the base and logs already in Dir (no kills assumed)
  std::string CrashAt;     // injected crash of the first worker
  bool PlantRevival = false;  // a revival planted in the repaired copy must be found
};

using stressdriver::Mix;

bool Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--keep" || a == "--check-only" || a == "--plant-revival") {
      (a == "--keep" ? o.Keep : a == "--check-only" ? o.CheckOnly : o.PlantRevival) = true;
      continue;
    }
    if (i + 1 >= argc) return false;
    const char* v = argv[++i];
    if (a == "--seconds") o.Seconds = std::atof(v);
    else if (a == "--workers") o.Workers = std::atoi(v);
    else if (a == "--kills") o.Kills = std::atoi(v);
    else if (a == "--seed") o.Seed = std::strtoull(v, nullptr, 10), o.SeedGiven = true;
    else if (a == "--dir") o.Dir = v;
    else if (a == "--stall") o.StallSeconds = std::atoi(v);
    else if (a == "--crash-at") o.CrashAt = v;
    else return false;
  }
  return o.Seconds > 0 && o.Workers >= 1 && o.Workers <= kMaxWorkers && (!o.CheckOnly || !o.Dir.empty());
}

using stressdriver::SelfPath;

// Writes the starting base through the services, logging every change as
// the workers do (incarnation "base", generation 0).
class BaseMaker {
public:
  explicit BaseMaker(const std::string& Dir) : dir_(Dir) {}

  bool Make() {
    log_ = std::fopen(platform::JoinPath(dir_, "clog-base.txt").c_str(), "w");
    if (log_ == nullptr) return false;
    {
      TDataBase made(dir_, 1, true, false, false, kDefaultLotNumberFormat, kDefaultPointNumberFormat);
      if (made.Error != 0) return false;
    }
    TDataBase base(dir_, 1, true, true, false, kDefaultLotNumberFormat, kDefaultPointNumberFormat);
    if (base.Error != 0) return false;
    TPointsService points(base);
    TLotsService lots(base);
    constexpr int G = 12;
    auto grid = [](int r, int c) { return r * G + c + 1; };
    bool ok = true;
    for (int r = 0; r < G; ++r)
      for (int c = 0; c < G; ++c) ok = ok && Point(points, grid(r, c), c * 10.0, r * 10.0);
    int nextPoint = G * G + 1;
    int nextLot = 1;
    for (int r = 0; r + 1 < G; ++r)
      for (int c = 0; c + 1 < G; ++c)
        ok = ok && Lot(lots, nextLot++, {grid(r, c), grid(r, c + 1), grid(r + 1, c + 1), grid(r + 1, c)});
    // The chain-heavy corner: three hubs, each in a fan of eight triangles.
    for (int h = 0; h < 3; ++h) {
      const double cx = -40.0 - 30.0 * h, cy = -40.0;
      const int hub = nextPoint++;
      ok = ok && Point(points, hub, cx, cy);
      std::vector<int> rim;
      for (int k = 0; k < 8; ++k) {
        rim.push_back(nextPoint);
        const double dx[] = {10, 7, 0, -7, -10, -7, 0, 7}, dy[] = {0, 7, 10, 7, 0, -7, -10, -7};
        ok = ok && Point(points, nextPoint++, cx + dx[k], cy + dy[k]);
      }
      for (int k = 0; k < 8; ++k) ok = ok && Lot(lots, nextLot++, {hub, rim[static_cast<std::size_t>(k)], rim[static_cast<std::size_t>((k + 1) % 8)]});
    }
    std::fclose(log_);
    return ok;
  }

private:
  void Log(const std::string& text) { std::fputs(LogLine(text).c_str(), log_); }

  bool Point(TPointsService& s, int n, double x, double y) {
    TPointRecord p;
    p.Number = NameText(kPoint, n);
    p.X = x;
    p.Y = y;
    p.NumberX = x + 1;
    p.NumberY = y + 1;
    p.Document = 1;
    Log("I " + std::to_string(++seq_) + " pa " + p.Number + "@0 P " + p.Number + " " + Num(x) + " " + Num(y) + " " +
        Num(x + 1) + " " + Num(y + 1) + " 0 0 1");
    const int r = s.AddPoint(p, 1, false, nullptr, -1);
    Log("C " + std::to_string(seq_) + " " + std::to_string(r));
    return r == 0;
  }

  bool Lot(TLotsService& s, int n, const std::vector<int>& corners) {
    TLotRecord l;
    l.Number = NameText(kLot, n);
    l.X = 1;
    l.Y = 1;
    l.Justification = 5;
    l.Document = 1;
    std::vector<std::string> ring;
    for (int c : corners) ring.push_back(NameText(kPoint, c));
    ring.push_back(ring.front());
    std::string text = "I " + std::to_string(++seq_) + " la " + l.Number + "@0 L " + l.Number + " 1 1 1";
    for (const auto& r : ring) text += " " + r;
    Log(text);
    const int r = s.AddLot(l, ring, false, nullptr, 1);
    Log("C " + std::to_string(seq_) + " " + std::to_string(r));
    return r == 0;
  }

  static std::string Num(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
  }

  std::string dir_;
  std::FILE* log_ = nullptr;
  std::uint64_t seq_ = 0;
};

class Driver {
  struct KillPlan {
    std::int64_t At;
    int Place;
    std::int32_t Phase;  // the phase to kill in
  };

public:
  explicit Driver(const Options& o) : o_(o), rng_(Mix(o.Seed)) {}

  int Run() {
    if (o_.CheckOnly) {
      std::uint32_t incs = 0;
      while (std::filesystem::exists(platform::JoinPath(o_.Dir, "clog-" + std::to_string(incs) + ".txt"))) ++incs;
      const BaseReport report = CheckBase(o_.Dir, incs, {}, o_.Workers);
      Print(report, 0, 1000);
      return report.Faults.empty() ? 0 : 1;
    }
    if (!Prepare()) return 1;
    start_ = NowMs();
    deadline_ = start_ + static_cast<std::int64_t>(o_.Seconds * 1000);
    for (int p = 0; p < o_.Workers; ++p) Spawn(p);
    PlanKills();
    const bool finished = Supervise();
    const std::int64_t elapsed = NowMs() - start_;
    BaseReport report;
    if (finished) {
      report = CheckBase(dir_, nextInc_, killed_, o_.Workers);
      CheckAndRepairCopy(dir_, nextInc_, killed_, o_.Workers, report, o_.PlantRevival);
    }
    for (const std::string& f : faults_) report.Faults.push_back(f);
    std::int64_t reads = 0;
    for (int p = 0; p < o_.Workers; ++p) reads += sh_->Workers[p].Reads;
    Print(report, reads, elapsed);
    const bool clean = report.Faults.empty();
    ::munmap(sh_, sizeof(Shared));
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
      std::filesystem::create_directories(dir_);
    } else {
      std::string pattern = platform::JoinPath(platform::SharedTempFolder(), "tolvika-cadstress-XXXXXX");
      if (::mkdtemp(pattern.data()) == nullptr) return false;
      dir_ = pattern;
    }
    if (!BaseMaker(dir_).Make()) {
      std::fprintf(stderr, "cannot make the base in %s\n", dir_.c_str());
      return false;
    }
    const std::string path = platform::JoinPath(dir_, kSharedName);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(sizeof(Shared))) != 0) return false;
    void* map = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED) return false;
    sh_ = static_cast<Shared*>(map);
    std::memset(map, 0, sizeof(Shared));
    return true;
  }

  // How long no change or read may end before the run counts as hung: the
  // stall window, or two minutes while a worker is still starting (a
  // sanitized process opening the base takes a while on a loaded machine,
  // and it waits for nobody's names yet).
  std::int64_t StallLimitMs() const {
    for (int p = 0; p < o_.Workers; ++p)
      if (sh_->Workers[p].Pid > 0 && sh_->Workers[p].Phase == kStarting) return std::int64_t{120} * 1000;
    return std::int64_t{o_.StallSeconds} * 1000;
  }

  void Spawn(int place) {
    if (nextInc_ >= static_cast<std::uint32_t>(kMaxIncarnations)) return;
    const std::uint32_t inc = nextInc_++;
    const std::uint64_t seed = Mix(o_.Seed ^ Mix(inc + 1));
    WorkerStatus& w = sh_->Workers[place];
    w.Inc = static_cast<std::int32_t>(inc);
    w.Phase = kStarting;
    std::vector<std::string> args = {self_, "worker", dir_, std::to_string(place), std::to_string(inc),
                                     std::to_string(seed), std::to_string(deadline_),
                                     o_.CrashAt.empty() ? "-" : o_.CrashAt};
    const pid_t pid = stressdriver::SpawnSelf(std::move(args));
    w.Pid = pid;
    pidPlace_[pid] = place;
    pidInc_[pid] = inc;
  }

  void PlanKills() {
    const int kills = o_.Kills >= 0 ? o_.Kills : static_cast<int>(o_.Seconds / 3);
    const std::int32_t phases[] = {kLocking, kChanging, kChanging, kHolding, kIdle, kReading, kUnlocking};
    std::uniform_real_distribution<double> when(0.1, 0.8);
    for (int k = 0; k < kills; ++k)
      plan_.push_back({start_ + static_cast<std::int64_t>(when(rng_) * o_.Seconds * 1000),
                       static_cast<int>(rng_() % static_cast<std::uint64_t>(o_.Workers)),
                       phases[rng_() % (sizeof phases / sizeof phases[0])]});
    std::sort(plan_.begin(), plan_.end(), [](const KillPlan& a, const KillPlan& b) { return a.At < b.At; });
  }

  // Stops the worker of a place at moments up to a millisecond apart until
  // it stands in the planned phase (after 4 s: in any phase but starting),
  // marks it dead, kills it, and marks it reaped once the system took its
  // locks.
  void Kill(const KillPlan& k) {
    WorkerStatus& w = sh_->Workers[k.Place];
    const pid_t pid = w.Pid;
    if (pid <= 0) return;
    const std::int64_t anyAfter = NowMs() + 4000, giveUp = NowMs() + 8000;
    bool done = false;
    std::uint32_t inc = pidInc_[pid];
    while (!done && NowMs() < giveUp) {
      int status = 0;
      if (::kill(pid, SIGSTOP) != 0 || ::waitpid(pid, &status, WUNTRACED) != pid) return;
      if (!WIFSTOPPED(status)) {
        Ended(pid, status);
        return;
      }
      const std::int32_t phase = w.Phase;
      if (phase == k.Phase || (NowMs() > anyAfter && phase != kStarting)) {
        __atomic_store_n(&sh_->IncState[inc], 1, __ATOMIC_SEQ_CST);
        ::kill(pid, SIGKILL);
        done = true;
      } else {
        ::kill(pid, SIGCONT);
        std::this_thread::sleep_for(std::chrono::microseconds(rng_() % 1000));
      }
    }
    if (!done) {
      std::printf("no kill: worker %u not found in a phase to kill\n", inc);
      return;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    __atomic_store_n(&sh_->IncState[inc], 2, __ATOMIC_SEQ_CST);
    pidPlace_.erase(pid);
    w.Pid = 0;
    killed_.insert(inc);
    std::printf("killed worker %u in place %d, %s\n", inc, k.Place, PhaseName(w.Phase));
    if (deadline_ - NowMs() > 500) Spawn(k.Place);
  }

  void Ended(pid_t pid, int status) {
    auto it = pidPlace_.find(pid);
    if (it == pidPlace_.end()) return;
    const std::uint32_t inc = pidInc_[pid];
    const int place = it->second;
    sh_->Workers[place].Pid = 0;
    pidPlace_.erase(it);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL && !o_.CrashAt.empty() && inc == 0) {
      __atomic_store_n(&sh_->IncState[inc], 2, __ATOMIC_SEQ_CST);
      killed_.insert(inc);
      std::printf("worker %u killed itself at %s\n", inc, o_.CrashAt.c_str());
      if (deadline_ - NowMs() > 500) Spawn(place);
      return;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      faults_.push_back("worker " + std::to_string(inc) + " ended with " +
                        (WIFEXITED(status) ? "exit code " + std::to_string(WEXITSTATUS(status))
                                           : "signal " + std::to_string(WTERMSIG(status))));
  }

  bool Supervise() {
    std::size_t next = 0;
    std::int64_t lastCount = -1;
    stallclock::TStallClock stall;
    stall.Progress(NowMs());
    for (;;) {
      int status = 0;
      pid_t pid;
      while ((pid = ::waitpid(-1, &status, WNOHANG)) > 0) Ended(pid, status);
      const std::int64_t now = NowMs();
      if (pidPlace_.empty() && now >= deadline_) return true;
      if (next < plan_.size() && now >= plan_[next].At) {
        Kill(plan_[next++]);
        continue;
      }
      std::int64_t count = 0;
      for (int p = 0; p < o_.Workers; ++p) count += sh_->Workers[p].Changes + sh_->Workers[p].Reads;
      std::int64_t queued = 0;
      if (count != lastCount) {
        lastCount = count;
        stall.Progress(now);
      } else if (!pidPlace_.empty() && stall.StalledMs(now, pidPlace_, &queued) > StallLimitMs()) {
        std::string where;
        for (int p = 0; p < o_.Workers; ++p)
          if (sh_->Workers[p].Pid > 0)
            where += "\n  worker " + std::to_string(sh_->Workers[p].Inc) + " (pid " +
                     std::to_string(sh_->Workers[p].Pid) + "): " + PhaseName(sh_->Workers[p].Phase);
        faults_.push_back("no change or read ended for " + std::to_string(o_.StallSeconds) +
                          " s of time the workers could run (a deadlock; the longest wait for a processor " +
                          std::to_string(queued) + " ms):" + where);
        for (const auto& [p, place] : pidPlace_) ::kill(p, SIGKILL);
        while (::waitpid(-1, &status, 0) > 0) {
        }
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  void Print(const BaseReport& r, std::int64_t reads, std::int64_t ms) {
    const double seconds = static_cast<double>(ms) / 1000.0;
    std::printf("end check: %" PRId64 " changes committed, %" PRId64 " refused; %" PRId64 " active points (%" PRId64
                " with link chains), %" PRId64 " active parcels\n",
                r.Committed, r.Refused, r.ActivePoints, r.Chains, r.ActiveLots);
    if (!r.Remains.empty()) {
      std::printf("remains of killed changes (%zu):\n", r.Remains.size());
      for (const std::string& s : r.Remains) std::printf("  %s\n", s.c_str());
    }
    if (r.BaseChecked)
      std::printf("base check and repair of a copy: %zu findings and losses, each standing for a remain\n",
                  r.CheckFindings.size());
    for (const std::string& s : r.CheckFindings) std::printf("  %s\n", s.c_str());
    if (r.Repaired)
      std::printf("repair of a copy: equal to the committed state in every number (%" PRId64
                  " remains archived, %" PRId64 " records dropped for damage), its check clean\n",
                  r.RemainsArchived, r.Dropped);
    if (!r.Faults.empty()) {
      std::printf("FAULTS (%zu), seed %" PRIu64 ":\n", r.Faults.size(), o_.Seed);
      for (const std::string& s : r.Faults) std::printf("  %s\n", s.c_str());
    } else {
      std::printf("no faults\n");
    }
    std::printf("%" PRId64 " read transactions; %.1f changes per second (%d workers, %.1f s)\n", reads,
                static_cast<double>(r.Committed) / seconds, o_.Workers, seconds);
  }

  Options o_;
  std::mt19937_64 rng_;
  std::string self_, dir_;
  Shared* sh_ = nullptr;
  std::int64_t start_ = 0, deadline_ = 0;
  std::uint32_t nextInc_ = 0;
  std::map<pid_t, int> pidPlace_;
  std::map<pid_t, std::uint32_t> pidInc_;
  std::vector<KillPlan> plan_;
  std::set<std::uint32_t> killed_;
  std::vector<std::string> faults_;
};

}  // namespace
}  // namespace cadstress

int main(int argc, char** argv) {
  if (argc == 8 && std::string(argv[1]) == "worker") {
    cadstress::WorkerArgs a;
    a.Dir = argv[2];
    a.Place = std::atoi(argv[3]);
    a.Inc = static_cast<std::uint32_t>(std::strtoul(argv[4], nullptr, 10));
    a.Seed = std::strtoull(argv[5], nullptr, 10);
    a.DeadlineMs = std::strtoll(argv[6], nullptr, 10);
    a.CrashAt = std::string(argv[7]) == "-" ? std::string() : std::string(argv[7]);
    return cadstress::RunWorker(a);
  }
  cadstress::Options o;
  if (!cadstress::Parse(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: %s [--seconds S] [--workers N] [--kills K] [--seed B] [--dir D] [--keep] [--stall S]\n"
                 "          [--crash-at chain-node-rewritten | parcel-added-unkeyed] [--plant-revival]\n"
                 "       %s --check-only --dir D [--workers N]\n",
                 argv[0], argv[0]);
    return 2;
  }
  if (!o.SeedGiven) o.Seed = std::random_device{}() * 65536ull + std::random_device{}();
  std::printf("stress run of a parcel base: seed %" PRIu64 ", %d workers, %.0f s\n", o.Seed, o.Workers, o.Seconds);
  std::fflush(stdout);
  return cadstress::Driver(o).Run();
}
