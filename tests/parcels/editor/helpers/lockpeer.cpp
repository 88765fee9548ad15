// Second process for the two-process tests of locking parcels for editing:
// another workstation (client 2) on the same parcel base. Reads one command
// a line from stdin and answers one line on stdout. Commands:
//   openws <dir>              opens the base shared with its lock manager
//                             -> ok <error>
//   lockpts <number>...       locks point numbers one by one, up to the
//                             first refused -> ok <all locked> <error>
//   locklots <number>...      locks parcel numbers in one call
//                             -> ok <locked> <error>
//   unlockall                 gives back every name this client holds
//                             -> ok <parcels released> <points released>
//   movelot <number>          moves the parcel point of that parcel by one
//                             unit in X through the parcels service (the
//                             record is rewritten and stamped) -> ok <result>
//   movepoint <number>        moves that point by one unit in X through the
//                             points service (the record is written anew and
//                             stamped) -> ok <result>
//   quit (or the end of input)
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cadbase/database.h"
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
    } else if (command == "lockpts" || command == "locklots") {
      TStrList names;
      for (std::string name; in >> name;) names.Add(name);
      TObjList conflicts;
      if (command == "lockpts") {
        // One call a name: the points service locks one name at a time.
        TPointsService points(*base);
        bool locked = true;
        for (std::int32_t i = 0; i < names.Count() && locked; ++i)
          locked = points.LockPointName(names.Get(i), conflicts, nullptr);
        std::cout << "ok " << locked << ' ' << points.Error << std::endl;
      } else {
        TLotsService lots(*base);
        const bool locked = lots.LockLotNamesList(names, conflicts);
        std::cout << "ok " << locked << ' ' << lots.Error << std::endl;
      }
    } else if (command == "unlockall") {
      const bool lots = TLotsService(*base).UnlockAllLots();
      const bool points = TPointsService(*base).UnlockAllPoints();
      std::cout << "ok " << lots << ' ' << points << std::endl;
    } else if (command == "movelot") {
      std::string number;
      in >> number;
      TLotsService lots(*base);
      TLotClass old;
      TStrList ring;
      if (!lots.FindLotEx(number, old, true) || !lots.ReadLotRing(old.Rec, kRingNumbers, ring)) {
        std::cout << "error no parcel" << std::endl;
        return true;
      }
      std::vector<std::string> corners;
      for (std::int32_t i = 0; i < ring.Count(); ++i) corners.push_back(ring.Get(i));
      TLotRecord moved = old.Rec;
      moved.X += 1;
      TObjList conflicts;
      std::cout << "ok " << lots.ModifyLot(moved, old.Rec, true, &conflicts, -1, corners) << std::endl;
    } else if (command == "movepoint") {
      // Point tools: a point another workstation changed.
      std::string number;
      in >> number;
      TPointsService points(*base);
      TPointGClass old;
      if (!points.FindPointEx(number, old, true)) {
        std::cout << "error no point" << std::endl;
        return true;
      }
      TPointRecord moved = old.Rec;
      moved.X += 1;
      TObjList conflicts;
      std::cout << "ok " << points.ModifyPoint(moved, old.Rec, true, &conflicts, -1, -1) << std::endl;
    } else {
      return false;
    }
    return true;
  });
}
