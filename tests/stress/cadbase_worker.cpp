// One worker of the parcel-base stress run: opens the base shared, with its
// services, as client Inc + 1 (so with a lock slot of its own), and until its
// deadline makes edits as the editing commands make them - lock the names
// (parcels with their points, or single points), change, unlock - beside
// read transactions. Every change is logged (cadbase_layout.h); every lock
// is checked against the claims table in shared memory. A fault it sees
// ends it with exit code 3 and a line on standard error.
#include "cadbase_worker.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "cadbase/files/basefiles.h"
#include "cadbase/database.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/lotsservice.h"
#include "cadbase/files/numbers.h"
#include "cadbase/services/pointsservice.h"
#include "cadbase/services/reservationstore.h"
#include "platform/files/faultinject.h"
#include "platform/files/paths.h"
#include "platform/gui/forms/dialogs.h"

namespace cadstress {

std::int64_t NowMs() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

namespace {

std::string Num(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

class Worker {
public:
  Worker(const WorkerArgs& Args, Shared* Sh) : a_(Args), sh_(Sh), st_(Sh->Workers[Args.Place]), rng_(Args.Seed) {}

  int Run() {
    const std::string log = platform::JoinPath(a_.Dir, "clog-" + std::to_string(a_.Inc) + ".txt");
    log_ = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (log_ < 0) return 3;
    st_.Phase = kStarting;
    // The program's reservation store, its questions answered "no" (a
    // worker shows no window).
    TDataBaseNeighbours neighbours;
    neighbours.Reservations =
        ReservationStoreFactory([](const std::string&, const std::string&, unsigned) { return platform::IDNO; });
    base_ = std::make_unique<TDataBase>(a_.Dir, static_cast<std::uint16_t>(a_.Inc + 1), true, true, true,
                                        kDefaultLotNumberFormat, kDefaultPointNumberFormat, std::move(neighbours));
    if (base_->Error != 0 || !base_->LockManager) Fault("the base did not open: " + std::to_string(base_->Error));
    points_ = std::make_unique<TPointsService>(*base_);
    lots_ = std::make_unique<TLotsService>(*base_);
    if (base_->LockManager->GetSlot() < 0) Fault("no lock slot");
    startLots_ = base_->LotCount();
    st_.Phase = kIdle;
    if (a_.CrashAt == "parcel-added-unkeyed" && a_.Inc == 0) DieAfterUnkeyedParcel();
    if (a_.CrashAt == "parcel-added-unkeyed" && a_.Inc == 1) AddAndDeleteAfterUnkeyedParcel();
    while (NowMs() < a_.DeadlineMs) {
      if (rng_() % 100 < 30)
        Read();
      else
        Edit();
      st_.Phase = kIdle;
    }
    lots_.reset();
    points_.reset();
    st_.Phase = kStarting;
    base_.reset();
    ::close(log_);
    return 0;
  }

private:
  [[noreturn]] void Fault(const std::string& what) {
    Log("E " + what);
    std::fprintf(stderr, "worker %u (seed %" PRIu64 "): %s\n", a_.Inc, a_.Seed, what.c_str());
    std::fflush(stderr);
    ::_exit(3);
  }

  void Log(const std::string& text) {
    const std::string line = LogLine(text);
    if (::write(log_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) ::_exit(3);
  }

  Claim& ClaimOf(Kind k, int n) { return k == kPoint ? sh_->Points[n] : sh_->Lots[n]; }

  // Marks a name just locked as this worker's. A claim of a live worker
  // still standing means two workers hold the name; one of a stopped or
  // killed worker is stale and taken over.
  void MarkClaim(Kind k, const std::string& name) {
    const int n = NameIndex(k, name);
    if (n == 0) Fault("locked a name outside the run's numbers: " + name);
    Claim& c = ClaimOf(k, n);
    const std::int32_t me = static_cast<std::int32_t>(a_.Inc) + 1;
    std::int32_t cur = __atomic_load_n(&c.Holder, __ATOMIC_SEQ_CST);
    for (;;) {
      if (cur == me) Fault("name " + name + " locked twice by this worker");
      if (cur != 0 && __atomic_load_n(&sh_->IncState[cur - 1], __ATOMIC_SEQ_CST) == 0)
        Fault("name " + name + " locked while live worker " + std::to_string(cur - 1) + " holds it");
      if (__atomic_compare_exchange_n(&c.Holder, &cur, me, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST)) break;
    }
    __atomic_add_fetch(&c.Generation, 1, __ATOMIC_SEQ_CST);
    held_.push_back({k, n});
  }

  bool Holds(Kind k, const std::string& name) {
    const int n = NameIndex(k, name);
    return n != 0 && __atomic_load_n(&ClaimOf(k, n).Holder, __ATOMIC_SEQ_CST) ==
                         static_cast<std::int32_t>(a_.Inc) + 1;
  }

  std::string At(Kind k, const std::string& name) {
    const int n = NameIndex(k, name);
    return name + "@" + std::to_string(n == 0 ? -1 : ClaimOf(k, n).Generation);
  }

  // Conflicts of a refused lock: a holder killed and reaped must no longer
  // hold anything.
  void CheckConflicts(const TObjList& Conflicts, const std::vector<std::string>& Names) {
    for (std::int32_t i = 0; i < Conflicts.Count(); ++i) {
      const auto* e = Conflicts.ItemAs<TErrorElem>(i);
      const int holder = static_cast<int>(e->ClientId) - 1;
      const std::string name =
          e->Index >= 0 && static_cast<std::size_t>(e->Index) < Names.size() ? Names[static_cast<std::size_t>(e->Index)] : "?";
      if (holder == static_cast<int>(a_.Inc)) Fault("own lock reported as a conflict for " + name);
      if (holder >= 0 && holder < kMaxIncarnations &&
          __atomic_load_n(&sh_->IncState[holder], __ATOMIC_SEQ_CST) == 2)
        Fault("name " + name + " still held by killed worker " + std::to_string(holder));
    }
  }

  // Clears the claims, then gives every name up.
  void ReleaseAll() {
    const std::int32_t me = static_cast<std::int32_t>(a_.Inc) + 1;
    for (const auto& [k, n] : held_) {
      std::int32_t cur = me;
      if (!__atomic_compare_exchange_n(&ClaimOf(k, n).Holder, &cur, 0, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST))
        Fault("claim of " + NameText(k, n) + " taken by " + std::to_string(cur - 1) + " while held");
    }
    const bool hadPoints = std::any_of(held_.begin(), held_.end(), [](auto& h) { return h.first == kPoint; });
    const bool hadLots = std::any_of(held_.begin(), held_.end(), [](auto& h) { return h.first == kLot; });
    held_.clear();
    st_.Phase = kUnlocking;
    if (hadPoints && !points_->UnlockAllPoints()) Fault("UnlockAllPoints failed: " + std::to_string(points_->Error));
    if (hadLots && !lots_->UnlockAllLots()) Fault("UnlockAllLots failed: " + std::to_string(lots_->Error));
    st_.Phase = kIdle;
  }

  bool LockPoint(const std::string& name) {
    TObjList conflicts;
    st_.Phase = kLocking;
    const bool ok = points_->LockPointName(name, conflicts, nullptr);
    st_.Phase = held_.empty() ? kIdle : kHolding;
    if (!ok) {
      if (points_->Error != 0 && points_->Error != 10006) Fault("LockPointName error " + std::to_string(points_->Error));
      CheckConflicts(conflicts, {name});
      return false;
    }
    MarkClaim(kPoint, name);
    st_.Phase = kHolding;
    return true;
  }

  bool LockLot(const std::string& name) {
    TObjList conflicts;
    st_.Phase = kLocking;
    const bool ok = lots_->LockLotName(name, conflicts);
    st_.Phase = held_.empty() ? kIdle : kHolding;
    if (!ok) {
      if (lots_->Error != 0 && lots_->Error != 10006) Fault("LockLotName error " + std::to_string(lots_->Error));
      CheckConflicts(conflicts, {name});
      return false;
    }
    MarkClaim(kLot, name);
    st_.Phase = kHolding;
    return true;
  }

  // Parcels (stored) with their points, all or nothing.
  bool LockWithPoints(const std::vector<TLotClass*>& Lots, const std::vector<TPointGClass*>& Points) {
    std::vector<std::unique_ptr<TMLot>> ml;
    std::vector<std::unique_ptr<TMPointG>> mp;
    std::vector<TMLot*> lp;
    std::vector<TMPointG*> pp;
    std::vector<std::string> lotNames, pointNames;
    for (TLotClass* l : Lots) {
      ml.push_back(std::make_unique<TMLot>(l->Rec, l->RecNo, 0));
      lp.push_back(ml.back().get());
      lotNames.push_back(l->Rec.Number);
    }
    for (TPointGClass* p : Points) {
      mp.push_back(std::make_unique<TMPointG>(p->Rec, p->RecNo, 0, 0));
      pp.push_back(mp.back().get());
      pointNames.push_back(p->Rec.Number);
    }
    TObjList lc, pc;
    std::vector<TMLot*> cl;
    std::vector<TMPointG*> cp;
    st_.Phase = kLocking;
    const bool ok = lots_->LockLotsWithPoints(lp, pp, lc, pc, cl, cp);
    st_.Phase = held_.empty() ? kIdle : kHolding;
    if (!ok) {
      if (lots_->Error != 0 && lots_->Error != 10006) Fault("LockLotsWithPoints error " + std::to_string(lots_->Error));
      CheckConflicts(lc, lotNames);
      CheckConflicts(pc, pointNames);
      return false;
    }
    for (const std::string& n : lotNames) MarkClaim(kLot, n);
    for (const std::string& n : pointNames) MarkClaim(kPoint, n);
    st_.Phase = kHolding;
    return true;
  }

  std::string RandomPointName() { return NameText(kPoint, 1 + static_cast<int>(rng_() % kPointNames)); }
  // In the "parcel-added-unkeyed" case the unkeyed parcel's number is the
  // scripted workers' alone: a random addition of it after its scripted
  // deletion would leave it live at the end, and the repaired copy then
  // holds no remain without a key to plant a revival of.
  std::string RandomLotName() {
    const int names = a_.CrashAt == "parcel-added-unkeyed" ? kUnkeyedLot - 1 : kLotNames;
    return NameText(kLot, 1 + static_cast<int>(rng_() % static_cast<std::uint64_t>(names)));
  }

  // An existing active point near a random number (the first key at or
  // after it), within the run's numbers.
  bool SomePoint(TPointGClass& p) {
    for (int i = 0; i < 4; ++i)
      if (points_->FindPointEx(RandomPointName(), p, false) && NameIndex(kPoint, p.Rec.Number) != 0 &&
          p.Rec.Archive == RecordActive)
        return true;
    return false;
  }
  bool SomeLot(TLotClass& l) {
    for (int i = 0; i < 4; ++i)
      if (lots_->FindLotEx(RandomLotName(), l, false) && NameIndex(kLot, l.Rec.Number) != 0 &&
          l.Rec.Archive == RecordActive)
        return true;
    return false;
  }

  // The distinct corners of a parcel's ring, in ring order; false when the
  // ring cannot be read.
  bool Corners(const TLotRecord& lot, TObjList& ring, std::vector<TPointGClass*>& corners) {
    if (!lots_->ReadLotRing(lot, kRingPoints, ring)) return false;
    corners.clear();
    for (std::int32_t i = 0; i + 1 < ring.Count(); ++i) {
      auto* p = ring.ItemAs<TPointGClass>(i);
      bool seen = false;
      for (auto* q : corners) seen = seen || q->Rec.Number == p->Rec.Number;
      if (!seen) corners.push_back(p);
    }
    return corners.size() >= 3;
  }

  std::string PointContent(const TPointRecord& p) {
    return "P " + p.Number + " " + Num(p.X) + " " + Num(p.Y) + " " + Num(p.NumberX) + " " + Num(p.NumberY) + " " +
           std::to_string(p.Stabilised) + " " + std::to_string(p.Feature) + " " + std::to_string(p.Document);
  }
  std::string LotContent(const TLotRecord& l, const std::vector<std::string>& ring) {
    std::string s = "L " + l.Number + " " + Num(l.X) + " " + Num(l.Y) + " " + std::to_string(l.Document);
    for (const std::string& r : ring) s += " " + r;
    return s;
  }

  void Intent(const std::string& op, const std::string& names, const std::string& content) {
    ++seq_;
    Log("I " + std::to_string(seq_) + " " + op + " " + names + " " + content);
    st_.Phase = kChanging;
  }
  void Commit(int result) {
    st_.Phase = kHolding;
    Log("C " + std::to_string(seq_) + " " + std::to_string(result));
    st_.Changes = st_.Changes + 1;
  }

  void RequireHeld(Kind k, const std::string& name) {
    if (!Holds(k, name)) Fault("about to write " + name + " without holding it");
  }

  void Edit() {
    const int pick = static_cast<int>(rng_() % 100);
    // The parcel population stays near its start: additions give way to
    // deletions above it and deletions to additions below it.
    const std::int32_t lotCount = base_->LotCount();
    const bool manyLots = lotCount > startLots_ * 12 / 10;
    const bool fewLots = lotCount < startLots_ * 8 / 10;
    if (pick < 14) AddPoint();
    else if (pick < 28) ChangePoint(false);
    else if (pick < 42) ChangePoint(true);
    else if (pick < 48) DeletePoint();
    else if (pick < 62) manyLots ? DeleteLot() : AddLot();
    else if (pick < 88) ChangeLot();
    else fewLots ? AddLot() : DeleteLot();
    if (!held_.empty()) ReleaseAll();
  }

  void AddPoint() {
    const std::string name = RandomPointName();
    if (!LockPoint(name)) return;
    std::string key;
    if (!FormatNumberFieldEx(name, base_->PointFormat, key)) Fault("no key for " + name);
    if (points_->FindPoint(key) >= 0) return;
    TPointRecord p;
    p.Number = name;
    p.X = static_cast<double>(rng_() % 200);
    p.Y = static_cast<double>(rng_() % 200);
    p.NumberX = p.X + 1;
    p.NumberY = p.Y + 1;
    p.Document = static_cast<std::uint32_t>(rng_() % 1000);
    RequireHeld(kPoint, name);
    Intent("pa", At(kPoint, name), PointContent(p));
    Commit(points_->AddPoint(p, p.Document, false, nullptr, -1));
  }

  void ChangePoint(bool significant) {
    TPointGClass seen;
    if (!SomePoint(seen)) return;
    const std::string name = seen.Rec.Number;
    if (!LockPoint(name)) return;
    TPointGClass now;
    if (!points_->FindPointEx(name, now, true)) return;
    TPointRecord n = now.Rec;
    if (significant) {
      if (rng_() % 4 == 0) {
        n.Stabilised = static_cast<std::uint8_t>(n.Stabilised ^ 1);
      } else {
        n.X += static_cast<double>(rng_() % 5) - 2;
        n.Y += static_cast<double>(rng_() % 5) - 2;
        if (n.X == now.Rec.X && n.Y == now.Rec.Y) n.X += 1;
      }
    } else {
      n.NumberX += 1;
      n.NumberY -= 1;
    }
    n.Document = static_cast<std::uint32_t>(rng_() % 1000);
    RequireHeld(kPoint, name);
    Intent(significant ? "ps" : "pm", At(kPoint, name), PointContent(n));
    Commit(points_->ModifyPoint(n, now.Rec, false, nullptr, -1, static_cast<std::int32_t>(n.Document)));
  }

  void DeletePoint() {
    TIntList isolated;
    if (rng_() % 4 == 0) {
      if (!points_->ListIsolatedPoints(isolated) || isolated.Count() == 0) return;
    }
    TPointGClass seen;
    if (isolated.Count() > 0) {
      const std::int32_t rec = isolated.Get(static_cast<std::int32_t>(rng_() % static_cast<std::uint64_t>(isolated.Count())));
      if (!points_->ReadPoint(rec, seen.Rec)) return;
    } else if (!SomePoint(seen)) {
      return;
    }
    const std::string name = seen.Rec.Number;
    if (NameIndex(kPoint, name) == 0 || !LockPoint(name)) return;
    TPointGClass now;
    if (!points_->FindPointEx(name, now, true) || now.Rec.LinkCount != 0) return;
    RequireHeld(kPoint, name);
    Intent("pd", At(kPoint, name), "-");
    Commit(points_->DeletePoint(name, static_cast<std::uint32_t>(rng_() % 1000), false, nullptr));
  }

  // A new parcel Name over Corners as an addition makes it, every name held;
  // Names: its ring's number texts, closed.
  TLotRecord NewLot(const std::string& Name, const std::vector<TPointGClass*>& Corners, std::uint32_t Document,
                    std::vector<std::string>& Names) {
    Names.clear();
    for (auto* c : Corners) {
      RequireHeld(kPoint, c->Rec.Number);
      Names.push_back(c->Rec.Number);
    }
    Names.push_back(Names.front());
    TLotRecord l;
    l.Number = Name;
    l.X = Corners[0]->Rec.X + 1;
    l.Y = Corners[0]->Rec.Y + 1;
    l.NumberX = l.X;
    l.NumberY = l.Y;
    l.Justification = 5;
    l.Document = Document;
    RequireHeld(kLot, Name);
    return l;
  }

  void AddLot() {
    TLotClass model;
    if (!SomeLot(model)) return;
    TObjList ring;
    std::vector<TPointGClass*> corners;
    if (!Corners(model.Rec, ring, corners)) return;
    TPointGClass extra;
    const int shape = static_cast<int>(rng_() % 3);
    if (shape == 1 && corners.size() > 3) {
      corners.erase(corners.begin() + static_cast<std::ptrdiff_t>(rng_() % corners.size()));
    } else if (shape == 2 && SomePoint(extra)) {
      bool dup = false;
      for (auto* c : corners) dup = dup || c->Rec.Number == extra.Rec.Number;
      if (!dup) corners.insert(corners.begin() + static_cast<std::ptrdiff_t>(rng_() % corners.size()), &extra);
    }
    for (auto* c : corners)
      if (NameIndex(kPoint, c->Rec.Number) == 0) return;
    const std::string name = RandomLotName();
    if (!LockWithPoints({}, corners)) return;
    if (!LockLot(name)) return;
    if (lots_->FindLot(name) >= 0) return;
    std::vector<std::string> names;
    TLotRecord l = NewLot(name, corners, static_cast<std::uint32_t>(rng_() % 1000), names);
    Intent("la", At(kLot, name), LotContent(l, names));
    Commit(lots_->AddLot(l, names, false, nullptr, l.Document));
  }

  // Locks a parcel found near a random number with its points and reads it
  // again under the locks.
  bool LockSomeLot(TLotClass& now, TObjList& ring, std::vector<TPointGClass*>& corners) {
    TLotClass seen;
    if (!SomeLot(seen)) return false;
    TObjList seenRing;
    std::vector<TPointGClass*> seenCorners;
    if (!Corners(seen.Rec, seenRing, seenCorners)) return false;
    for (auto* c : seenCorners)
      if (NameIndex(kPoint, c->Rec.Number) == 0) return false;
    TLotClass* lp = &seen;
    if (!LockWithPoints({lp}, seenCorners)) return false;
    if (!lots_->FindLotEx(seen.Rec.Number, now, true)) return false;
    if (!Corners(now.Rec, ring, corners)) return false;
    for (auto* c : corners)
      if (!Holds(kPoint, c->Rec.Number)) return false;  // changed before the lock: give up
    return true;
  }

  void ChangeLot() {
    TLotClass now;
    TObjList ring;
    std::vector<TPointGClass*> corners;
    if (!LockSomeLot(now, ring, corners)) return;
    TLotRecord n = now.Rec;
    std::string names = At(kLot, now.Rec.Number);
    const int what = static_cast<int>(rng_() % 4);
    TPointGClass extra;
    if (what == 0) {
      n.X += 1;
    } else if (what == 1) {
      const std::string renamed = RandomLotName();
      if (renamed == now.Rec.Number || !LockLot(renamed) || lots_->FindLot(renamed) >= 0) return;
      n.Number = renamed;
      names += " " + At(kLot, renamed);
    } else if (what == 2 && corners.size() > 3) {
      corners.erase(corners.begin() + static_cast<std::ptrdiff_t>(rng_() % corners.size()));
    } else {
      if (!SomePoint(extra) || NameIndex(kPoint, extra.Rec.Number) == 0) return;
      for (auto* c : corners)
        if (c->Rec.Number == extra.Rec.Number) return;
      if (!LockPoint(extra.Rec.Number)) return;
      // Seen before the lock: it may have been deleted or moved since.
      TPointGClass locked;
      if (!points_->FindPointEx(extra.Rec.Number, locked, true)) return;
      extra = locked;
      corners.insert(corners.begin() + static_cast<std::ptrdiff_t>(rng_() % corners.size()), &extra);
    }
    std::vector<std::string> ringNames;
    for (auto* c : corners) {
      RequireHeld(kPoint, c->Rec.Number);
      ringNames.push_back(c->Rec.Number);
    }
    ringNames.push_back(ringNames.front());
    n.Document = static_cast<std::uint32_t>(rng_() % 1000);
    RequireHeld(kLot, now.Rec.Number);
    RequireHeld(kLot, n.Number);
    Intent("lm", names, LotContent(n, ringNames));
    Commit(lots_->ModifyLot(n, now.Rec, false, nullptr, static_cast<std::int32_t>(n.Document), ringNames));
  }

  void DeleteLot() {
    TLotClass now;
    TObjList ring;
    std::vector<TPointGClass*> corners;
    if (!LockSomeLot(now, ring, corners)) return;
    const std::uint32_t rewrites = CrashDue() ? NodeRewrites(now.RecNo, corners) : 0;
    RequireHeld(kLot, now.Rec.Number);
    Intent("ld", At(kLot, now.Rec.Number), "-");
    if (rewrites > 0) {
      // Every write of the point files after the chain nodes' rewrites
      // fails, the put-back included, and the worker dies: the files stay
      // as a kill right before the point records' writes leaves them.
      platform::ArmFault({platform::FaultOp::Write, rewrites + 1, true, "Punkt"});
      const int result = lots_->DeleteLot(now.Rec.Number, static_cast<std::uint32_t>(rng_() % 1000), false, nullptr);
      if (platform::FaultStruck()) {
        // Marked as the driver marks a worker it is about to kill, so that
        // the names this one holds never count against their next holder.
        __atomic_store_n(&sh_->IncState[a_.Inc], 1, __ATOMIC_SEQ_CST);
        ::raise(SIGKILL);
      }
      platform::DisarmFault();  // fewer writes than foreseen: no crash this time
      Commit(result);
      return;
    }
    Commit(lots_->DeleteLot(now.Rec.Number, static_cast<std::uint32_t>(rng_() % 1000), false, nullptr));
  }

  // The parcel the "parcel-added-unkeyed" case leaves unkeyed and then adds
  // and deletes by committed changes: the last number of the run.
  static constexpr int kUnkeyedLot = kLotNames;
  static std::string UnkeyedParcelName() { return NameText(kLot, kUnkeyedLot); }

  // What an addition of that parcel killed after its record and before its
  // key leaves: the record, active, over the ring of an existing parcel,
  // named by no key and linked from no point. Then the worker dies as a
  // killed one does.
  [[noreturn]] void DieAfterUnkeyedParcel() {
    const std::string name = UnkeyedParcelName();
    TLotClass model;
    TObjList ring;
    std::vector<TPointGClass*> corners;
    bool found = false;
    for (int i = 0; i < 100 && !found; ++i) found = SomeLot(model) && Corners(model.Rec, ring, corners);
    if (!found) Fault("no parcel to copy for " + name);
    if (!LockLot(name)) Fault("cannot lock " + name);
    std::vector<std::string> names;
    for (auto* c : corners) names.push_back(c->Rec.Number);
    names.push_back(names.front());
    TLotRecord l = model.Rec;
    l.Number = name;
    RequireHeld(kLot, name);
    Intent("la", At(kLot, name), LotContent(l, names));
    base_->LockFiles(true);
    std::int32_t recNo = 0;
    if (!AddLotRecord(base_->Lots, l, recNo)) Fault("the record of " + name + " was not written");
    if (!base_->UnlockFiles(true)) Fault("the transaction writing " + name + " did not end");
    __atomic_store_n(&sh_->IncState[a_.Inc], 1, __ATOMIC_SEQ_CST);
    ::raise(SIGKILL);
    ::_exit(3);
  }

  // Once the first worker has died, adds that parcel and deletes it by
  // committed changes (the addition left out when another worker added it
  // meanwhile): a repair must leave it deleted.
  void AddAndDeleteAfterUnkeyedParcel() {
    const std::string name = UnkeyedParcelName();
    const std::int64_t giveUp = NowMs() + 30000;
    while (__atomic_load_n(&sh_->IncState[0], __ATOMIC_SEQ_CST) != 2) {
      if (NowMs() > giveUp) Fault("the first worker did not die");
      ::usleep(1000);
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
      TLotClass model;
      TObjList ring;
      std::vector<TPointGClass*> corners;
      if (!SomeLot(model) || !Corners(model.Rec, ring, corners)) continue;
      bool inRun = true;
      for (auto* c : corners) inRun = inRun && NameIndex(kPoint, c->Rec.Number) != 0;
      if (!inRun) continue;
      if (!LockWithPoints({}, corners) || !LockLot(name)) {
        if (!held_.empty()) ReleaseAll();
        continue;
      }
      if (lots_->FindLot(name) < 0) {
        std::vector<std::string> names;
        TLotRecord l = NewLot(name, corners, 900, names);
        Intent("la", At(kLot, name), LotContent(l, names));
        const int added = lots_->AddLot(l, names, false, nullptr, l.Document);
        Commit(added);
        if (added != 0) Fault("the addition of " + name + " answered " + std::to_string(added));
      }
      Intent("ld", At(kLot, name), "-");
      const int deleted = lots_->DeleteLot(name, 901, false, nullptr);
      Commit(deleted);
      if (deleted != 0) Fault("the deletion of " + name + " answered " + std::to_string(deleted));
      ReleaseAll();
      return;
    }
    Fault("could not lock " + name + " with the points of a parcel");
  }

  // The injected crash is due at the first deletion that rewrites a chain
  // node in place.
  bool CrashDue() const { return a_.CrashAt == "chain-node-rewritten" && a_.Inc == 0; }

  // How many corners of parcel Lot keep their links in a chain of more than
  // five nodes whose first node of Lot is not the head: the removal of the
  // link rewrites the node before it in place.
  std::uint32_t NodeRewrites(std::int32_t Lot, const std::vector<TPointGClass*>& Corners) {
    std::uint32_t n = 0;
    for (const TPointGClass* c : Corners) {
      TPointRecord p;
      if (!points_->ReadPoint(c->RecNo, p) || p.LinkCount <= MaxInlineLinks + 1) continue;
      std::vector<TLinkChainItem> chain;
      if (!ReadLinkChain(base_->LinkFile, p.Links[0], p.LinkCount, chain)) return 0;
      for (std::size_t i = 0; i < chain.size(); ++i)
        if (chain[i].Node.Lot == static_cast<std::uint32_t>(Lot)) {
          n += i > 0;
          break;
        }
    }
    return n;
  }

  // A read transaction over the base: a parcel, its ring, the parcels of
  // its points, a point's history. Links out of step with a ring are noted
  // (A lines): only a killed change may leave them.
  void Read() {
    st_.Phase = kReading;
    base_->LockFiles(false);
    TLotClass lot;
    if (SomeLot(lot)) {
      TObjList ring;
      if (!lots_->ReadLotRing(lot.Rec, kRingPoints, ring)) {
        Log("A ring of " + lot.Rec.Number + " unreadable");
      } else {
        for (std::int32_t i = 0; i + 1 < ring.Count(); ++i) {
          const auto* p = ring.ItemAs<TPointGClass>(i);
          TObjList linked;
          if (!points_->ReadPointLots(p->Rec, linked)) {
            Log("A links of " + p->Rec.Number + " unreadable");
            continue;
          }
          int count = 0;
          for (std::int32_t k = 0; k < linked.Count(); ++k) count += linked.ItemAs<TLotClass>(k)->RecNo == lot.RecNo;
          if (count != 1)
            Log("A point " + p->Rec.Number + " links " + std::to_string(count) + " times to parcel " + lot.Rec.Number);
        }
      }
    }
    TObjList history;
    points_->ReadPointHistory(RandomPointName(), history);
    const bool ok = base_->UnlockFiles(false);
    st_.Reads = st_.Reads + 1;
    st_.Phase = kIdle;
    if (!ok) Fault("UnlockFiles after reading failed: " + std::to_string(base_->Error));
  }

  WorkerArgs a_;
  Shared* sh_;
  WorkerStatus& st_;
  std::mt19937_64 rng_;
  int log_ = -1;
  std::uint64_t seq_ = 0;
  std::int32_t startLots_ = 0;
  std::unique_ptr<TDataBase> base_;
  std::unique_ptr<TPointsService> points_;
  std::unique_ptr<TLotsService> lots_;
  std::vector<std::pair<Kind, int>> held_;
};

}  // namespace

int RunWorker(const WorkerArgs& Args) {
  const std::string path = platform::JoinPath(Args.Dir, kSharedName);
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return 3;
  void* map = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ::close(fd);
  if (map == MAP_FAILED) return 3;
  Shared* sh = static_cast<Shared*>(map);
  sh->Workers[Args.Place].Pid = static_cast<std::int32_t>(::getpid());
  return Worker(Args, sh).Run();
}

}  // namespace cadstress
