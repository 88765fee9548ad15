// Second process for the objects store tests: another workstation on the
// same objects database, opened in multi-user mode. Reads one command a line
// from stdin and answers one line:
//   open <dir>            opens the database (declining any creation) -> ok <error word>
//   lockrecord <n>        locks object record n                       -> ok <1 locked, 0 not>
//   hold-elements         takes the writer hold of ELEMENTY.1          -> ok <error word>
//   release-elements      releases it                                  -> ok <error word>
//   reindex-die <n> <dir> opens the database with the n-th write of
//                         OBIEKTY.2 ending this process (exit code 9)  -> ok <error word>
//   quit
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/files/faultinject.h"
#include "platform/gui/app/application.h"
#include "platform/gui/forms/dialogs.h"
#include "topo/store/objectstore.h"

namespace {

std::unique_ptr<TObjectStore> OpenStore(const std::string& dir) {
  TObjectStoreNeighbours n;
  n.MessageBox = [](const std::string&, const std::string&, unsigned) { return platform::IDNO; };
  auto store = std::make_unique<TObjectStore>(dir, "peer", true, std::move(n));
  store->Open();
  return store;
}

}  // namespace

int main() {
  platform::EnsureApplication();
  std::unique_ptr<TObjectStore> store;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string command;
    in >> command;
    if (command == "quit") break;
    if (command == "open") {
      std::string dir;
      in >> dir;
      store = OpenStore(dir);
      std::cout << "ok " << store->Error << std::endl;
    } else if (command == "lockrecord" && store) {
      int n = 0;
      in >> n;
      std::cout << "ok " << (LockRecord(store->ObjectFile, n) ? 1 : 0) << std::endl;
    } else if (command == "hold-elements" && store) {
      DBErrorCode = 0;
      LockIndexFile(store->ElementIndex1, true, true);
      std::cout << "ok " << DBErrorCode << std::endl;
    } else if (command == "release-elements" && store) {
      DBErrorCode = 0;
      LockIndexFile(store->ElementIndex1, false, true);
      std::cout << "ok " << DBErrorCode << std::endl;
    } else if (command == "reindex-die") {
      platform::FaultPlan plan;
      plan.Op = platform::FaultOp::Write;
      in >> plan.Nth;
      std::string dir;
      in >> dir;
      plan.PathContains = ObjectIndex2Name;
      plan.ExitCode = 9;
      platform::ArmFault(plan);
      store = OpenStore(dir);
      platform::DisarmFault();
      std::cout << "ok " << store->Error << std::endl;
    } else {
      std::cout << "error unknown command" << std::endl;
    }
  }
  return 0;
}
