// Second process for the two-process tests of the reservation browsers:
// another workstation (client 2) on the same parcel base with its own
// reservation store. Reads one command a line from stdin and answers one
// line on stdout. Commands:
//   open <dir>                  opens the base shared and its reservation
//                               store -> ok <base error> <store open>
//   lockjob <recno>             takes the record lock of a job record, as an
//                               open points window does -> ok <held>
//   unlockjob <recno>           releases it -> ok <engine error>
//   reserve <recno> <number> <count>
//                               reserves numbers for the job through its
//                               points browser -> ok <job's PointCount>
//   reserveloop <recno> <group> <runs>
//                               answers "started", then reserves runs of
//                               three numbers from the pattern "<group>-?"
//                               -> done <job's PointCount>
//   basehold <ms> <number>      takes the base's write transaction (as the
//                               point import does) -> held; <ms> later tests
//                               whether the number is reserved for another
//                               job, then releases the base
//                               -> released <reserved> <release ok>
//   quit (or the end of input)
#include <chrono>
#include <iostream>
#include <thread>
#include <memory>
#include <sstream>
#include <string>

#include "cadbase/database.h"
#include "cadbase/services/reservationstore.h"
#include "foundation/storage/helpers/peer_loop.h"
#include "parcels/reservations/resbrowsers.h"
#include "platform/gui/app/application.h"
#include "platform/gui/forms/dialogs.h"
#include "ui/viewer.h"

namespace {

// Reserves Count numbers from Number for job RecNo; the job's count after.
int Reserve(TReservationStore& Store, std::int32_t RecNo, const std::string& Number, std::int32_t Count) {
  TViewer grid;
  grid.SetColCount(1);
  grid.SetRowCount(11);
  grid.SetFixedRows(1);
  int count = -1;
  TResPointKERGBrowserManager manager(&grid, Store, [&](std::uint16_t C) { count = C; }, RecNo, 1);
  manager.Dialogs.AskPoints = [&](const TNumberFormat&, std::string& N, std::int32_t& C) {
    N = Number;
    C = Count;
    return true;
  };
  manager.AddRecords();
  return count;
}

}  // namespace

int main() {
  platform::EnsureApplication();
  std::unique_ptr<TDataBase> base;
  std::unique_ptr<TReservationStore> store;
  return RunPeerLoop([&](const std::string& command, std::istringstream& in) {
    if (command == "open") {
      std::string dir;
      in >> dir;
      base = std::make_unique<TDataBase>(dir, 2, true, true, false, kDefaultLotNumberFormat,
                                         kDefaultPointNumberFormat);
      store = std::make_unique<TReservationStore>(base->Directory, *base, true, false,
                                                  [](const std::string&, const std::string&, unsigned) {
                                                    return platform::IDNO;
                                                  });
      store->OpenFiles(false);
      std::cout << "ok " << base->Error << ' ' << store->IsOpen() << std::endl;
    } else if (!store) {
      std::cout << "error no store" << std::endl;
    } else if (command == "lockjob") {
      std::int32_t recNo = 0;
      in >> recNo;
      std::cout << "ok " << LockRecord(store->JobFile(), recNo) << std::endl;
    } else if (command == "unlockjob") {
      std::int32_t recNo = 0;
      in >> recNo;
      DBErrorCode = DBErrNone;
      UnlockRecord(store->JobFile(), recNo);
      std::cout << "ok " << DBErrorCode << std::endl;
    } else if (command == "reserve") {
      std::int32_t recNo = 0;
      std::string number;
      std::int32_t count = 0;
      in >> recNo >> number >> count;
      std::cout << "ok " << Reserve(*store, recNo, number, count) << std::endl;
    } else if (command == "basehold") {
      int ms = 0;
      std::string number;
      in >> ms >> number;
      base->LockFiles(true);
      std::cout << "held" << std::endl;
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      std::string key;
      store->PointKeyField(number, key);
      const bool reserved = store->IsReservedForOther(key, false);
      const bool released = base->UnlockFiles(true);
      std::cout << "released " << reserved << ' ' << released << std::endl;
    } else if (command == "reserveloop") {
      std::int32_t recNo = 0;
      std::string group;
      int runs = 0;
      in >> recNo >> group >> runs;
      std::cout << "started" << std::endl;
      int count = -1;
      for (int i = 0; i < runs; ++i) count = Reserve(*store, recNo, group + "-?", 3);
      std::cout << "done " << count << std::endl;
    } else {
      return false;
    }
    return true;
  });
}
