// Second process for the parcel base tests: another workstation on the same
// base. Reads one command a line from stdin and answers one line on stdout.
// Commands:
//   open <dir> [<ms>]                opens the base shared, without services
//                                    -> ok <error>; a missing index made on
//                                    the way waits <ms> after it is made and
//                                    before it is filled (a slow workstation)
//   openws <dir>                     opens it shared with its services (lock
//                                    manager, reservations) -> ok <error>
//   keys                             -> ok <keys in Punkty.idx>
//   guard <ms>                       takes the lock manager's guard -> ok;
//                                    leaves it <ms> later -> released
//   lockpt <number>                  locks a point number through the points
//                                    service -> ok <locked 0|1> <error>
//   addpt <number> <x> <y>           appends an active point without links
//                                    and its key in one write transaction
//                                    -> ok <record number> (failed <error>)
//   hold <write 0|1> <ms>            begins a transaction over all four
//                                    files -> ok; ends it <ms> later
//                                    -> released (failed <error> when
//                                    ending it reported a failure)
//   watch <dir> <ms>                 opens and frees the base over and over
//                                    for <ms>, and after a refused open on
//                                    until an open succeeds (at most 60 s
//                                    more: a loaded machine may hold the
//                                    base longer) -> ok <refused opens> and,
//                                    for each distinct set of files it
//                                    opened, <records of Dzialki.dat>/<of
//                                    Punkty.dat>/<bytes of Polaczen.dat>/<of
//                                    PunktDz.dat>
//   modpt <number> <x> <die at>      a significant change of the point (its
//                                    X becomes <x>; ModifyPoint without
//                                    checks); <die at> 0: -> ok <result>
//                                    <writes>, the file writes it made; n:
//                                    the process ends (code 86) at the
//                                    change's n-th write, before it is made
//                                    (-> ok ... when the change has fewer)
//   modlot <number> <new number> <x> <die at> <ring numbers, closed>
//                                    the same for a parcel (ModifyLot): its
//                                    number, X and ring become those given
//   close                            frees the base -> ok
//   quit (or the end of input)
#include <chrono>
#include <cstdint>
#include <functional>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cadbase/database.h"
#include "cadbase/point_index.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/lotsservice.h"
#include "cadbase/services/pointsservice.h"
#include "foundation/storage/helpers/peer_loop.h"
#include "platform/files/faultinject.h"
#include "platform/gui/app/application.h"

namespace {

std::unique_ptr<TDataBase> OpenBase(const std::string& dir, int pauseMs, bool services = false) {
  TDataBaseNeighbours neighbours;
  neighbours.ProgressShown = [pauseMs](TProgressWnd&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
  };
  return std::make_unique<TDataBase>(dir, 2, true, true, services, kDefaultLotNumberFormat,
                                     kDefaultPointNumberFormat, std::move(neighbours));
}

constexpr int kDiedInChange = 86;

// Runs Change with the file switch counting every write from now on; with
// DieAt above 0 the DieAt-th of them ends the process instead. Answers the
// change's result and the writes it made.
void CountedChange(std::uint32_t DieAt, const std::function<int()>& Change) {
  platform::FaultPlan plan;
  plan.Op = platform::FaultOp::Write;
  plan.Nth = DieAt > 0 ? DieAt : UINT32_MAX;
  plan.ExitCode = kDiedInChange;
  platform::ArmFault(plan);
  const int result = Change();
  const std::uint32_t writes = platform::FaultCalls();
  platform::DisarmFault();
  std::cout << "ok " << result << ' ' << writes << std::endl;
}

}  // namespace

int main() {
  // A missing index shows its progress window.
  platform::EnsureApplication();
  std::unique_ptr<TDataBase> base;
  return RunPeerLoop([&](const std::string& command, std::istringstream& in) {
    if (command == "open") {
      std::string dir;
      int pauseMs = 0;
      in >> dir >> pauseMs;
      base = OpenBase(dir, pauseMs);
      std::cout << "ok " << base->Error << std::endl;
    } else if (command == "openws") {
      std::string dir;
      in >> dir;
      base = OpenBase(dir, 0, true);
      std::cout << "ok " << base->Error << std::endl;
    } else if (command == "watch") {
      std::string dir;
      int ms = 0;
      in >> dir >> ms;
      const auto start = std::chrono::steady_clock::now();
      const auto until = start + std::chrono::milliseconds(ms);
      const auto latest = until + std::chrono::seconds(60);
      int refused = 0;
      bool lastRefused = false;
      std::set<std::string> seen;
      for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= latest || (now >= until && !lastRefused)) break;
        auto watched = OpenBase(dir, 0);
        lastRefused = watched->Error != 0;
        if (lastRefused) {
          ++refused;
          continue;
        }
        seen.insert(std::to_string(FileLen(watched->Lots)) + "/" + std::to_string(FileLen(watched->Points)) + "/" +
                    std::to_string(watched->RingFile.Size()) + "/" + std::to_string(watched->LinkFile.Size()));
      }
      std::cout << "ok " << refused;
      for (const std::string& s : seen) std::cout << ' ' << s;
      std::cout << std::endl;
    } else if (!base) {
      std::cout << "error no base" << std::endl;
    } else if (command == "guard") {
      int ms = 0;
      in >> ms;
      if (!base->LockManager || !base->LockManager->EnterGuard()) {
        std::cout << "failed" << std::endl;
      } else {
        std::cout << "ok" << std::endl;
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        std::cout << (base->LockManager->LeaveGuard() ? "released" : "failed") << std::endl;
      }
    } else if (command == "lockpt") {
      std::string number;
      in >> number;
      TPointsService points(*base);
      TObjList conflicts;
      const bool locked = points.LockPointName(number, conflicts, nullptr);
      std::cout << "ok " << locked << ' ' << points.Error << std::endl;
    } else if (command == "keys") {
      std::cout << "ok " << PointIndexRecords(*base).size() << std::endl;
    } else if (command == "addpt") {
      TPointRecord point;
      in >> point.Number >> point.X >> point.Y;
      std::string key;
      std::int32_t recNo = 0;
      bool ok = FormatNumberFieldEx(point.Number, base->PointFormat, key);
      base->LockFiles(true);
      ok = ok && AddPointRecord(base->Points, point, recNo);
      if (ok) {
        AddKey(base->PointIndex, recNo, key);
        ok = DBOk && DBErrorCode == DBErrNone;
      }
      ok = base->UnlockFiles(true) && ok;
      if (ok) {
        std::cout << "ok " << recNo << std::endl;
      } else {
        std::cout << "failed " << base->Error << std::endl;
      }
    } else if (command == "hold") {
      int write = 0;
      int ms = 0;
      in >> write >> ms;
      base->LockFiles(write != 0);
      std::cout << "ok" << std::endl;
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      if (base->UnlockFiles(write != 0)) {
        std::cout << "released" << std::endl;
      } else {
        std::cout << "failed " << base->Error << std::endl;
      }
    } else if (command == "modpt") {
      std::string number;
      double x = 0;
      std::uint32_t dieAt = 0;
      in >> number >> x >> dieAt;
      TPointsService points(*base);
      TPointGClass now;
      if (!points.FindPointEx(number, now, true)) {
        std::cout << "failed not found" << std::endl;
      } else {
        TPointRecord changed = now.Rec;
        changed.X = x;
        CountedChange(dieAt, [&] { return points.ModifyPoint(changed, now.Rec, false, nullptr, -1, -1); });
      }
    } else if (command == "modlot") {
      std::string number, newNumber;
      double x = 0;
      std::uint32_t dieAt = 0;
      in >> number >> newNumber >> x >> dieAt;
      std::vector<std::string> ring;
      for (std::string name; in >> name;) ring.push_back(name);
      TLotsService lots(*base);
      TLotClass now;
      if (!lots.FindLotEx(number, now, true)) {
        std::cout << "failed not found" << std::endl;
      } else {
        TLotRecord changed = now.Rec;
        changed.Number = newNumber;
        changed.X = x;
        CountedChange(dieAt, [&] { return lots.ModifyLot(changed, now.Rec, false, nullptr, -1, ring); });
      }
    } else if (command == "close") {
      base.reset();
      std::cout << "ok" << std::endl;
    } else {
      return false;
    }
    return true;
  });
}
