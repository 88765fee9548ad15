// Second process for the parcel base tests: another workstation on the same
// base. Reads one command a line from stdin and answers one line on stdout.
// Commands:
//   open <dir>                       opens the base shared, without services
//                                    -> ok <error>
//   race <dir> <ms>                  waits until <ms> since 1970 (wall
//                                    clock), then opens as "open" does
//                                    -> ok <error>
//   hold <write 0|1> <ms>            begins a transaction over all four
//                                    files -> ok; ends it <ms> later
//                                    -> released (failed <error> when
//                                    ending it reported a failure)
//   close                            frees the base -> ok
//   quit (or the end of input)
#include <chrono>
#include <cstdint>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "cadbase/database.h"
#include "foundation/storage/helpers/peer_loop.h"
#include "platform/gui/application.h"

namespace {

std::unique_ptr<TDataBase> OpenBase(const std::string& dir) {
  return std::make_unique<TDataBase>(dir, 2, true, true, false, kDefaultLotNumberFormat,
                                     kDefaultPointNumberFormat);
}

}  // namespace

int main() {
  // A missing index shows its progress window.
  platform::EnsureApplication();
  std::unique_ptr<TDataBase> base;
  return RunPeerLoop([&](const std::string& command, std::istringstream& in) {
    if (command == "open" || command == "race") {
      std::string dir;
      in >> dir;
      if (command == "race") {
        std::int64_t when = 0;
        in >> when;
        while (std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count() < when) {
          std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
      }
      base = OpenBase(dir);
      std::cout << "ok " << base->Error << std::endl;
    } else if (!base) {
      std::cout << "error no base" << std::endl;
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
    } else if (command == "close") {
      base.reset();
      std::cout << "ok" << std::endl;
    } else {
      return false;
    }
    return true;
  });
}
