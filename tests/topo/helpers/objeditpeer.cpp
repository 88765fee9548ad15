// Second process for the object edit tests: another workstation on the same
// objects database, opened in multi-user mode. Reads one command a line from
// stdin and answers one line:
//   open <dir>              opens the database                -> ok <error word>
//   lockrecord <n>          locks object record n             -> ok <1 locked, 0 not>
//   unlockrecord <n>        unlocks it                        -> ok <error word>
//   delete <n>              frees object record n             -> ok <error word>
//   rename <n> <identifier> rewrites record n with another identifier and
//                           the same dates                    -> ok <error word>
//   reserve <code> <base type> <identifier>
//                           adds a locked record with its keys, as a save
//                           reserves an identifier while a modifying
//                           program runs                      -> ok <number>
//   save <code> <base type> <identifier> <barrier>
//                           saves a new object as the save does: makes
//                           <barrier>.peer, waits (bounded) for
//                           <barrier>.here, then, under the object files'
//                           exclusive lock, tests the identifier's key and
//                           adds the record with its keys
//                                   -> ok <number>, ok taken, or error <word>
//   quit
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "platform/gui/app/application.h"
#include "platform/gui/forms/dialogs.h"
#include "topo/database/objectdb.h"
#include "topo/store/objectstore.h"

int main() {
  platform::EnsureApplication();
  std::unique_ptr<TObjectStore> store;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string command;
    in >> command;
    if (command == "quit") break;
    int n = 0;
    if (command == "open") {
      std::string dir;
      in >> dir;
      TObjectStoreNeighbours neighbours;
      neighbours.MessageBox = [](const std::string&, const std::string&, unsigned) { return platform::IDNO; };
      store = std::make_unique<TObjectStore>(dir, "peer", true, std::move(neighbours));
      store->Open();
      std::cout << "ok " << store->Error << std::endl;
    } else if (command == "lockrecord" && store) {
      in >> n;
      std::cout << "ok " << (LockRecord(store->ObjectFile, n) ? 1 : 0) << std::endl;
    } else if (command == "unlockrecord" && store) {
      in >> n;
      DBErrorCode = 0;
      UnlockRecord(store->ObjectFile, n);
      std::cout << "ok " << DBErrorCode << std::endl;
    } else if (command == "delete" && store) {
      in >> n;
      DBErrorCode = 0;
      DeleteRec(store->ObjectFile, n);
      std::cout << "ok " << DBErrorCode << std::endl;
    } else if (command == "rename" && store) {
      std::string identifier;
      in >> n >> identifier;
      TObjectRecord r;
      DBErrorCode = 0;
      if (store->ReadObject(n, r)) {
        r.Identifier = identifier;
        std::uint8_t bytes[ObjectRecSize];
        if (EncodeObjectRecord(r, bytes)) PutRec(store->ObjectFile, n, bytes);
      }
      std::cout << "ok " << DBErrorCode << std::endl;
    } else if (command == "reserve" && store) {
      TObjectRecord r;
      in >> r.Code >> r.BaseType >> r.Identifier;
      std::int32_t number = 0;
      const bool added = store->AddObject(r, number) && LockRecord(store->ObjectFile, number);
      std::cout << "ok " << (added ? number : 0) << std::endl;
    } else if (command == "save" && store) {
      TObjectRecord r;
      std::string barrier;
      in >> r.Code >> r.BaseType >> r.Identifier >> barrier;
      r.ObjectType = ObjectComplex;
      r.Status = DBRecInUse;
      std::ofstream(barrier + ".peer") << "ready";
      // Both saves start together: the test process marks its own arrival.
      bool met = false;
      for (int i = 0; i < 60000 && !met; ++i) {
        met = std::filesystem::exists(barrier + ".here");
        if (!met) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      if (!met) {
        std::cout << "error barrier" << std::endl;
        continue;
      }
      TObjectLockScope hold(*store, TObjectFiles::Objects, true);
      std::int32_t found = 0;
      std::string key = IndexKey(ObjectRecordIdKey(r));
      DBErrorCode = 0;
      FindKey(store->ObjectIndex2, found, key);
      std::int32_t number = 0;
      if (!hold.Usable())
        std::cout << "error " << DBErrorCode << std::endl;
      else if (IndexFound())
        std::cout << "ok taken" << std::endl;
      else if (store->AddObject(r, number))
        std::cout << "ok " << number << std::endl;
      else
        std::cout << "error " << DBErrorCode << std::endl;
    } else {
      std::cout << "error unknown command" << std::endl;
    }
  }
  return 0;
}
