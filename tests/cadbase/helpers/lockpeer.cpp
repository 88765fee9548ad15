// Second process for the lock-file tests: another workstation on the same
// base. Reads one command a line from stdin and answers one line on stdout.
// Commands:
//   open <dir> <client id>            -> ok <error>
//   race <dir> <client id> <ms>       waits until <ms> since 1970 (wall
//                                     clock), then opens and registers
//                                     -> ok <error> <slot>
//   register                          -> ok <error> <slot>
//   lockpt <name>                     -> ok <result 0|1> <error>
//   findpt <name>                     -> ok <result 0|1> <hits> {<client id>}
//                                        own <own hits>
//   guard                             EnterGuard -> ok (failed <error>)
//   leave                             LeaveGuard -> ok (failed <error>)
//   close                             destroys the manager -> ok
//   quit (or the end of input)
#include <chrono>
#include <cstdint>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cadbase/locks/lockmanager.h"
#include "cadbase/services/lotmodel.h"
#include "foundation/storage/helpers/peer_loop.h"

int main() {
  std::unique_ptr<TLockManager> manager;
  return RunPeerLoop([&](const std::string& command, std::istringstream& in) {
    if (command == "open" || command == "race") {
      std::string dir;
      unsigned id = 0;
      in >> dir >> id;
      if (command == "race") {
        std::int64_t when = 0;
        in >> when;
        while (std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count() < when) {
          std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
      }
      manager = std::make_unique<TLockManager>(dir, static_cast<std::uint16_t>(id));
      if (command == "race") {
        manager->Register();
        std::cout << "ok " << manager->Error() << ' ' << manager->CurrentSlot() << std::endl;
      } else {
        std::cout << "ok " << manager->Error() << std::endl;
      }
    } else if (!manager) {
      std::cout << "error no manager" << std::endl;
    } else if (command == "register") {
      manager->Register();
      std::cout << "ok " << manager->Error() << ' ' << manager->CurrentSlot() << std::endl;
    } else if (command == "lockpt") {
      std::vector<std::string> names(1);
      in >> names[0];
      const bool ok = manager->LockPointNames(names);
      std::cout << "ok " << ok << ' ' << manager->Error() << std::endl;
    } else if (command == "findpt") {
      std::vector<std::string> names(1);
      in >> names[0];
      TObjList result;
      std::vector<std::int32_t> own;
      const bool ok = manager->FindLockedPoints(names, result, &own);
      std::cout << "ok " << ok << ' ' << result.Count();
      for (std::int32_t i = 0; i < result.Count(); ++i) {
        std::cout << ' ' << result.ItemAs<TErrorElem>(i)->ClientId;
      }
      std::cout << " own " << own.size() << std::endl;
    } else if (command == "guard") {
      if (manager->EnterGuard()) {
        std::cout << "ok" << std::endl;
      } else {
        std::cout << "failed " << manager->Error() << std::endl;
      }
    } else if (command == "leave") {
      if (manager->LeaveGuard()) {
        std::cout << "ok" << std::endl;
      } else {
        std::cout << "failed " << manager->Error() << std::endl;
      }
    } else if (command == "close") {
      manager.reset();
      std::cout << "ok" << std::endl;
    } else {
      return false;
    }
    return true;
  });
}
