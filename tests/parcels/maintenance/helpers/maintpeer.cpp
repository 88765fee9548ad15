// Second process for the two-process tests of the maintenance commands:
// another workstation (client 2) on the same parcel base with its lock
// manager and its reservation store. Reads one command a line from stdin
// and answers one line on stdout. Commands:
//   open <dir>              opens the base shared with its services and its
//                           reservation store -> ok <base error> <store open>
//   lockpoint <number>      publishes the number as this workstation's edit
//                           lock -> ok <locked>; unlockpoint <number> gives it
//                           up -> ok <unlocked>
//   locklot <number>        the same for a parcel number; unlocklot <number>
//   holdguard               takes the lock manager's guard -> held <taken>
//   releaseguard            leaves it -> released <left>
//   reserve <number>        reserves the number for the survey job "PM"
//                           1/2020/1 (added when missing) -> ok <job's count>
//   reserveloop <precinct> <count> <ms>
//                           reserves <precinct>-1 .. <precinct>-<count> one
//                           after another as a reserving workstation does:
//                           the base's point read transaction, then the
//                           reservation files' write locks; the first one
//                           answers "holding" once its read transaction is
//                           taken and waits <ms> before it reserves, so that
//                           the other process meets it half-way. Ends with
//                           ok <job's count>. A workstation caught in a lock
//                           wait that never ends is ended by an alarm after
//                           60 s (the test then reads the end of input).
//   quit (or the end of input)
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "cadbase/database.h"
#include "cadbase/services/lotsservice.h"
#include "cadbase/services/pointsservice.h"
#include "cadbase/services/reservationstore.h"
#include "foundation/storage/helpers/peer_loop.h"
#include "parcels/reservations/resbrowsers.h"
#include "platform/gui/app/application.h"
#include "platform/gui/forms/dialogs.h"
#include "ui/viewer.h"

namespace {

std::unique_ptr<TViewer> Grid(int Cols) {
  auto grid = std::make_unique<TViewer>();
  grid->SetColCount(Cols);
  grid->SetRowCount(11);
  grid->SetFixedRows(1);
  return grid;
}

// The survey job "PM" 1/2020/1, added when missing; its record number, 0 on
// a failure.
std::int32_t Job(TReservationStore& Store) {
  TResJobRecord job;
  job.Sek = TReservationStore::SekField("PM");
  job.Nr = 1;
  job.Year = 2020;
  job.Lp = 1;
  std::string key = TReservationStore::JobKey(job);
  std::int32_t recNo = 0;
  FindKey(Store.JobIndex(), recNo, key);
  if (DBOk && DBErrorCode == 0) return recNo;
  auto grid = Grid(3);
  {
    TResKERGBrowserManager manager(grid.get(), Store, [] {}, 1, nullptr);
    manager.Dialogs.EditJob = [&](TResJobRecord& Edited, const std::string&, const THalmeraLibrary*) {
      Edited = job;
      return true;
    };
    manager.AddRecords();
  }
  key = TReservationStore::JobKey(job);
  FindKey(Store.JobIndex(), recNo, key);
  return DBOk && DBErrorCode == 0 ? recNo : 0;
}

// Reserves Number alone for job RecNo; the job's count after.
int Reserve(TReservationStore& Store, std::int32_t RecNo, const std::string& Number) {
  auto grid = Grid(1);
  int count = -1;
  TResPointKERGBrowserManager manager(grid.get(), Store, [&](std::uint16_t C) { count = C; }, RecNo, 1);
  manager.Dialogs.AskPoints = [&](const TNumberFormat&, std::string& N, std::int32_t& C) {
    N = Number;
    C = 0;
    return true;
  };
  manager.AddRecords();
  return count;
}

}  // namespace

int main() {
  platform::EnsureApplication();
  std::unique_ptr<TDataBase> base;
  std::unique_ptr<TPointsService> points;
  std::unique_ptr<TLotsService> lots;
  TReservationStore* store = nullptr;
  return RunPeerLoop([&](const std::string& command, std::istringstream& in) {
    if (command == "open") {
      std::string dir;
      in >> dir;
      TDataBaseNeighbours neighbours;
      neighbours.Reservations = ReservationStoreFactory(
          [](const std::string&, const std::string&, unsigned) { return platform::IDNO; });
      base = std::make_unique<TDataBase>(dir, 2, true, true, true, kDefaultLotNumberFormat,
                                         kDefaultPointNumberFormat, std::move(neighbours));
      points = std::make_unique<TPointsService>(*base);
      lots = std::make_unique<TLotsService>(*base);
      store = dynamic_cast<TReservationStore*>(base->Reservations.get());
      std::cout << "ok " << base->Error << ' ' << (store != nullptr && store->IsOpen()) << std::endl;
      return true;
    }
    if (!base) {
      std::cout << "error no base" << std::endl;
      return true;
    }
    std::string number;
    if (command == "lockpoint") {
      in >> number;
      TObjList conflicts;
      std::cout << "ok " << points->LockPointName(number, conflicts, nullptr) << std::endl;
    } else if (command == "unlockpoint") {
      in >> number;
      std::cout << "ok " << points->UnlockPointName(number) << std::endl;
    } else if (command == "locklot") {
      in >> number;
      TObjList conflicts;
      std::cout << "ok " << lots->LockLotName(number, conflicts) << std::endl;
    } else if (command == "unlocklot") {
      in >> number;
      std::cout << "ok " << lots->UnlockLotName(number) << std::endl;
    } else if (command == "holdguard") {
      std::cout << "held " << (base->LockManager && base->LockManager->EnterGuard()) << std::endl;
    } else if (command == "releaseguard") {
      std::cout << "released " << (base->LockManager && base->LockManager->LeaveGuard()) << std::endl;
    } else if (command == "reserve") {
      in >> number;
      if (store == nullptr) {
        std::cout << "error no store" << std::endl;
        return true;
      }
      const std::int32_t job = Job(*store);
      std::cout << "ok " << (job > 0 ? Reserve(*store, job, number) : -1) << std::endl;
    } else if (command == "reserveloop") {
      std::string precinct;
      int count = 0;
      int ms = 0;
      in >> precinct >> count >> ms;
      if (store == nullptr) {
        std::cout << "error no store" << std::endl;
        return true;
      }
      const std::int32_t job = Job(*store);
      ::alarm(60);
      int reserved = -1;
      for (int k = 1; k <= count; ++k) {
        points->LockFiles(false);
        if (k == 1) {
          std::cout << "holding" << std::endl;
          std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        }
        reserved = Reserve(*store, job, precinct + "-" + std::to_string(k));
        points->UnlockFiles(false);
      }
      ::alarm(0);
      std::cout << "ok " << reserved << std::endl;
    } else {
      return false;
    }
    return true;
  });
}
