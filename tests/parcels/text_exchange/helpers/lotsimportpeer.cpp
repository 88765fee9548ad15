// Second process for the two-process tests of the parcel import's check
// pass: another workstation (client 2) on the same parcel base with its lock
// manager. Reads one command a line from stdin and answers one line on
// stdout. Commands:
//   open <dir>          opens the base shared with its services -> ok <base error>
//   lockpoint <number>  publishes the point number as this workstation's
//                       edit lock -> ok <locked>
//   locklot <number>    the same for a parcel number -> ok <locked>
//   guardwait           answers "waiting", then takes the guard and the
//                       base's write transaction as every writer does,
//                       answers "entered <guard taken>", and releases both
//   quit (or the end of input)
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cadbase/database.h"
#include "cadbase/locks/lockmanager.h"
#include "foundation/storage/helpers/peer_loop.h"
#include "platform/gui/app/application.h"

int main() {
  platform::EnsureApplication();
  std::unique_ptr<TDataBase> base;
  return RunPeerLoop([&](const std::string& command, std::istringstream& in) {
    if (command == "open") {
      std::string dir;
      in >> dir;
      base = std::make_unique<TDataBase>(dir, 2, true, true, true, kDefaultLotNumberFormat, kDefaultPointNumberFormat);
      std::cout << "ok " << base->Error << std::endl;
    } else if (!base || !base->LockManager) {
      std::cout << "error no base" << std::endl;
    } else if (command == "lockpoint" || command == "locklot") {
      std::string number;
      in >> number;
      std::vector<std::string> names{number};
      const bool locked = command == "lockpoint" ? base->LockManager->LockPointNames(names)
                                                 : base->LockManager->LockLotNames(names);
      std::cout << "ok " << locked << std::endl;
    } else if (command == "guardwait") {
      std::cout << "waiting" << std::endl;
      const bool guard = base->LockManager->EnterGuard();
      base->LockFiles(true);
      std::cout << "entered " << guard << std::endl;
      base->UnlockFiles(true);
      if (guard) base->LockManager->LeaveGuard();
    } else {
      return false;
    }
    return true;
  });
}
