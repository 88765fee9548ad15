// Second process for the survey-document base tests: another workstation on
// the same base. Reads one command a line from stdin and answers one line on
// stdout. <at> is a moment in milliseconds of the system clock to wait for
// before acting (0: at once), so that two processes act together.
// Commands:
//   open <dir> <at>              opens the base -> ok <opened 0|1> <messages
//                                shown, "|" between them, "-" for none>
//   add <prefix> <n> <at>        FindOrAddOperatByRef of <prefix>0 ..
//                                <prefix><n-1> -> ok <numbers>
//   find <ref>                   FindOperatByRef -> ok <number>
//   lockrec <n>                  takes the record lock of document n
//                                -> ok <locked 0|1>
//   unlockrec <n>                releases it -> ok
//   close                        closes the base -> ok
//   quit (or the end of input)
#include <chrono>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cadbase/operats/operatservice.h"
#include "foundation/storage/helpers/peer_loop.h"
#include "platform/gui/app/application.h"

namespace {

void WaitUntil(std::int64_t at) {
  if (at <= 0) return;
  const std::chrono::system_clock::time_point moment{std::chrono::milliseconds(at)};
  std::this_thread::sleep_until(moment);
}

}  // namespace

int main() {
  // A missing index shows its progress window.
  platform::EnsureApplication();
  std::vector<std::string> shown;
  TOperatHooks hooks;
  hooks.MessageBox = [&shown](const std::string& Text, const std::string&, unsigned) {
    shown.push_back(Text);
    return 1;
  };
  TOperatService service(hooks);
  return RunPeerLoop([&](const std::string& command, std::istringstream& in) {
    if (command == "open") {
      std::string dir;
      std::int64_t at = 0;
      in >> dir >> at;
      shown.clear();
      WaitUntil(at);
      service.Open(dir);
      std::string messages;
      for (const std::string& text : shown) messages += (messages.empty() ? "" : "|") + text;
      std::cout << "ok " << service.Opened << ' ' << (messages.empty() ? "-" : messages) << std::endl;
    } else if (command == "add") {
      std::string prefix;
      int n = 0;
      std::int64_t at = 0;
      in >> prefix >> n >> at;
      WaitUntil(at);
      std::cout << "ok";
      for (int i = 0; i < n; ++i) std::cout << ' ' << service.FindOrAddOperatByRef(prefix + std::to_string(i));
      std::cout << std::endl;
    } else if (command == "find") {
      std::string ref;
      in >> ref;
      std::cout << "ok " << service.FindOperatByRef(ref) << std::endl;
    } else if (command == "lockrec") {
      std::int32_t n = 0;
      in >> n;
      std::cout << "ok " << LockRecord(service.Data, n) << std::endl;
    } else if (command == "unlockrec") {
      std::int32_t n = 0;
      in >> n;
      UnlockRecord(service.Data, n);
      std::cout << "ok" << std::endl;
    } else if (command == "close") {
      service.Close();
      std::cout << "ok" << std::endl;
    } else {
      return false;
    }
    return true;
  });
}
