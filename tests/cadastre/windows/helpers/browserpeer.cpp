// Second process for the two-process tests of the point and parcel
// browsers: another workstation (client 2) on the same parcel base. Reads
// one command a line from stdin and answers one line on stdout. Commands:
//   openws <dir>                 opens the base shared with its services
//                                -> ok <error>
//   lockpt <number>              locks a point number -> ok <locked> <error>
//   guardhold <ms>               takes the lock manager's guard -> ok; <ms>
//                                later begins a write transaction over the
//                                four files, ends it and leaves the guard
//                                -> released (failed when the guard could
//                                not be taken or left)
//   addlot <number> <p1> <p2> <p3>  adds a parcel on three existing points
//                                through the parcels service -> ok <result>
//   quit (or the end of input)
#include <chrono>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "cadbase/database.h"
#include "cadbase/locks/lockmanager.h"
#include "cadbase/services/lotsservice.h"
#include "cadbase/services/pointsservice.h"
#include "foundation/containers/objlist.h"
#include "foundation/storage/helpers/peer_loop.h"
#include "platform/gui/app/application.h"

int main() {
  platform::EnsureApplication();
  std::unique_ptr<TDataBase> base;
  return RunPeerLoop([&](const std::string& command, std::istringstream& in) {
    if (command == "openws") {
      std::string dir;
      in >> dir;
      base = std::make_unique<TDataBase>(dir, 2, true, true, true, kDefaultLotNumberFormat, kDefaultPointNumberFormat);
      std::cout << "ok " << base->Error << std::endl;
    } else if (!base) {
      std::cout << "error no base" << std::endl;
    } else if (command == "lockpt") {
      std::string number;
      in >> number;
      TPointsService points(*base);
      TObjList conflicts;
      const bool locked = points.LockPointName(number, conflicts, nullptr);
      std::cout << "ok " << locked << ' ' << points.Error << std::endl;
    } else if (command == "guardhold") {
      int ms = 0;
      in >> ms;
      if (!base->LockManager || !base->LockManager->EnterGuard()) {
        std::cout << "failed" << std::endl;
      } else {
        std::cout << "ok" << std::endl;
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        base->LockFiles(true);
        const bool ended = base->UnlockFiles(true);
        std::cout << (base->LockManager->LeaveGuard() && ended ? "released" : "failed") << std::endl;
      }
    } else if (command == "addlot") {
      TLotRecord lot;
      std::string a, b, c;
      in >> lot.Number >> a >> b >> c;
      TLotsService lots(*base);
      TObjList conflicts;
      std::cout << "ok " << lots.AddLot(lot, {a, b, c, a}, true, &conflicts, 0) << std::endl;
    } else {
      return false;
    }
    return true;
  });
}
