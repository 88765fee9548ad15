// Second process for the layers-to-parcels tests: another workstation (client
// 2) on the same parcel base. Reads one command a line from stdin and
// answers one line on stdout.
// Commands:
//   openws <dir>           opens the base shared with its services -> ok <error>
//   lockpt <number>        publishes a point number in the lock file -> ok <0|1>
//   locklot <number>       publishes a parcel number -> ok <0|1>
//   addpt <number> <x> <y> adds a point through the points service (its
//                          guard and transaction) -> ok <result>
//   quit (or the end of input)
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cadbase/database.h"
#include "cadbase/locks/lockmanager.h"
#include "cadbase/services/pointsservice.h"
#include "foundation/storage/helpers/peer_loop.h"

int main() {
  std::unique_ptr<TDataBase> base;
  std::unique_ptr<TPointsService> points;
  return RunPeerLoop([&](const std::string& command, std::istringstream& in) {
    if (command == "openws") {
      std::string dir;
      in >> dir;
      base = std::make_unique<TDataBase>(dir, 2, true, true, true, kDefaultLotNumberFormat, kDefaultPointNumberFormat);
      points = std::make_unique<TPointsService>(*base);
      std::cout << "ok " << base->Error << std::endl;
    } else if (!base || !base->LockManager) {
      std::cout << "error no base" << std::endl;
    } else if (command == "lockpt" || command == "locklot") {
      std::string number;
      in >> number;
      std::vector<std::string> names{number};
      TLockManager& manager = *base->LockManager;
      const bool ok = manager.EnterGuard() &&
                      (command == "lockpt" ? manager.LockPointNames(names) : manager.LockLotNames(names));
      manager.LeaveGuard();
      std::cout << "ok " << (ok ? 1 : 0) << std::endl;
    } else if (command == "addpt") {
      TPointRecord point;
      in >> point.Number >> point.X >> point.Y;
      std::cout << "ok " << points->AddPoint(point, 0, true, nullptr, 100) << std::endl;
    } else {
      return false;
    }
    return true;
  });
}
