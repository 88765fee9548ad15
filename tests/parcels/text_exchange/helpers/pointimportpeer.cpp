// Second process for the two-process tests of the point import: another
// workstation (client 2) on the same parcel base with its lock manager and
// its reservation store. Reads one command a line from stdin and answers
// one line on stdout. Commands:
//   open <dir>            opens the base shared with its services and its
//                         reservation store -> ok <base error> <store open>
//   lockpoint <number>    publishes the number as this workstation's edit
//                         lock -> ok <locked>
//   unlockpoint <number>  gives it up -> ok <unlocked>
//   guardwait             answers "waiting", then takes the guard and the
//                         base's write transaction as every writer does,
//                         answers "entered", and releases both
//   reserve <number>      adds a survey job and reserves the number for it
//                         -> ok <job's PointCount>
//   rewrite <path>        writes the second version of the import file
//                         over <path> -> ok <written>
//   quit (or the end of input)
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "cadbase/database.h"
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

// Adds the job "PI" 1/2020/1 (when missing); its record number, 0 on a
// failure.
std::int32_t AddJob(TReservationStore& Store) {
  TResJobRecord job;
  job.Sek = TReservationStore::SekField("PI");
  job.Nr = 1;
  job.Year = 2020;
  job.Lp = 1;
  auto grid = Grid(3);
  {
    TResKERGBrowserManager manager(grid.get(), Store, [] {}, 1, nullptr);
    manager.Dialogs.EditJob = [&](TResJobRecord& Edited, const std::string&, const THalmeraLibrary*) {
      Edited = job;
      return true;
    };
    manager.AddRecords();
  }
  std::string key = TReservationStore::JobKey(job);
  std::int32_t recNo = 0;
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
      store = dynamic_cast<TReservationStore*>(base->Reservations.get());
      std::cout << "ok " << base->Error << ' ' << (store != nullptr && store->IsOpen()) << std::endl;
    } else if (!base) {
      std::cout << "error no base" << std::endl;
    } else if (command == "lockpoint") {
      std::string number;
      in >> number;
      TObjList conflicts;
      std::cout << "ok " << points->LockPointName(number, conflicts, nullptr) << std::endl;
    } else if (command == "unlockpoint") {
      std::string number;
      in >> number;
      std::cout << "ok " << points->UnlockPointName(number) << std::endl;
    } else if (command == "guardwait") {
      std::cout << "waiting" << std::endl;
      const bool guard = base->LockManager && base->LockManager->EnterGuard();
      base->LockFiles(true);
      std::cout << "entered " << guard << std::endl;
      base->UnlockFiles(true);
      if (guard) base->LockManager->LeaveGuard();
    } else if (command == "reserve") {
      std::string number;
      in >> number;
      if (store == nullptr) {
        std::cout << "error no store" << std::endl;
        return true;
      }
      const std::int32_t job = AddJob(*store);
      std::cout << "ok " << (job > 0 ? Reserve(*store, job, number) : -1) << std::endl;
    } else if (command == "rewrite") {
      std::string path;
      in >> path;
      // Another program writes the file anew: other coordinates, a point
      // the check pass never saw, a line cut short.
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out << "6-1 900.00 900.00\r\n6-2 910.00 910.00\r\n6-99 1.00 1.00\r\n6-3 5";
      out.close();
      std::cout << "ok " << static_cast<bool>(out) << std::endl;
    } else {
      return false;
    }
    return true;
  });
}
