// Second process for the reservation store tests: another workstation on the
// same base, reserving point numbers as the reservation windows do. Reads one
// command a line from stdin and answers one line on stdout.
// Commands:
//   open <dir>                       opens the base shared (client 2, no
//                                    services) and its reservation store
//                                    -> ok <store open 0|1>
//   reserve <job> <precinct> <count> <runs>
//                                    reserves <runs> runs of <count> numbers
//                                    <precinct>-1, -2, ... for job record
//                                    <job>, each run in the order every
//                                    workstation keeps: the base's read
//                                    transaction, then the job-point pair and
//                                    the point pair for writing; a number is
//                                    reserved when it is free
//                                    -> ok <numbers reserved> <engine errors>
//   close                            frees the store and the base -> ok
//   quit (or the end of input)
#include <cstdint>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "cadbase/database.h"
#include "cadbase/services/reservationstore.h"
#include "foundation/storage/helpers/peer_loop.h"
#include "platform/gui/app/application.h"
#include "platform/gui/forms/dialogs.h"

namespace {

// One number reserved for Job inside the caller's locks; false on an engine
// error.
bool Reserve(TReservationStore& Store, std::uint32_t Job, const std::string& Key) {
  TResPointRecord point;
  point.PointNumber = NormalizeNumberText(Key);
  point.Job = Job;
  TResPointImage image{};
  EncodeResPointRecord(point, image.data());
  std::int32_t recNo = 0;
  AddRec(Store.PointFile(), recNo, image.data());
  if (DBErrorCode != DBErrNone) return false;
  std::string jobPoint = TReservationStore::JobPointKey(Job, Key);
  AddKey(Store.JobPointIndex(), recNo, jobPoint);
  if (DBErrorCode != DBErrNone) return false;
  std::string key = Key;
  AddKey(Store.PointIndex(), recNo, key);
  return DBErrorCode == DBErrNone;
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
      store = std::make_unique<TReservationStore>(
          dir, *base, true, false, [](const std::string&, const std::string&, unsigned) { return platform::IDNO; });
      store->OpenFiles(false);
      std::cout << "ok " << (store->IsOpen() ? 1 : 0) << std::endl;
    } else if (command == "reserve") {
      std::uint32_t job = 0;
      std::string precinct;
      int count = 0;
      int runs = 0;
      in >> job >> precinct >> count >> runs;
      int reserved = 0;
      int errors = 0;
      for (int run = 0; run < runs && store && store->IsOpen(); ++run) {
        base->LockPointFiles(false);
        const bool jobPoints = store->LockJobPoints(true);
        const bool held = store->LockPoints(true) && jobPoints;
        for (int i = 1; held && i <= count; ++i) {
          std::string key;
          FormatNumberFieldEx(precinct + "-" + std::to_string(run * count + i), base->PointFormat, key);
          if (!store->IsNumberAvailable(key)) {
            if (store->CannotCheck()) ++errors;
            continue;
          }
          if (Reserve(*store, job, key))
            ++reserved;
          else
            ++errors;
        }
        if (!store->UnlockPoints(true)) ++errors;
        if (!store->UnlockJobPoints(true)) ++errors;
        if (!base->UnlockPointFiles(false)) ++errors;
        if (!held) ++errors;
      }
      std::cout << "ok " << reserved << " " << errors << std::endl;
    } else if (command == "close") {
      store.reset();
      base.reset();
      std::cout << "ok" << std::endl;
    } else {
      return false;
    }
    return true;
  });
}
