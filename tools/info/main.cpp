// tolvika-info: one question to the running editor's automation object.
//
//   tolvika-info LotExists BAZA DZIAŁKA [--only-main]
//   tolvika-info LotArea BAZA DZIAŁKA [--only-main]
//
// LotExists prints the answer as its number and name ("1 exMainLot"),
// LotArea the answer, the area and the reduced area on one line
// ("1 exMainLot 1234.5 1233.9"). A refusal or an error of the editor is
// printed on the error stream. Exit code: 0 answered, 1 wrong command line,
// 2 refused (the editor not ready), 3 any other error. The environment
// variable TOLVIKA_BUS names another bus than the session bus.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/gui/desktop/automation.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "Użycie: tolvika-info LotExists BAZA DZIAŁKA [--only-main]\n"
               "        tolvika-info LotArea BAZA DZIAŁKA [--only-main]\n");
  return 1;
}

const char* ValueName(std::int32_t Value) {
  switch (Value) {
    case platform::exLotNotExists: return "exLotNotExists";
    case platform::exMainLot: return "exMainLot";
    case platform::exExtraLot: return "exExtraLot";
    default: return "?";
  }
}

// The shortest text that reads back as the same number, with a point.
std::string Number(double Value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, Value);
  return std::string(buffer, result.ptr);
}

}  // namespace

int main(int argc, char** argv) {
  platform::TAutomationCall call;
  int positional = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--only-main") == 0) {
      call.OnlyMain = true;
      continue;
    }
    switch (positional++) {
      case 0: call.Method = argv[i]; break;
      case 1: call.BaseId = argv[i]; break;
      case 2: call.LotName = argv[i]; break;
      default: return Usage();
    }
  }
  if (positional != 3 || (call.Method != "LotExists" && call.Method != "LotArea")) return Usage();
  const char* bus = std::getenv("TOLVIKA_BUS");
  const platform::TAutomationReply reply = platform::CallAutomation(call, bus != nullptr ? bus : "");
  int code = 3;
  switch (reply.Status) {
    case platform::TAutomationStatus::Done:
      if (call.Method == "LotArea")
        std::printf("%d %s %s %s\n", static_cast<int>(reply.Value), ValueName(reply.Value),
                    Number(reply.Area).c_str(), Number(reply.AreaP).c_str());
      else
        std::printf("%d %s\n", static_cast<int>(reply.Value), ValueName(reply.Value));
      code = 0;
      break;
    case platform::TAutomationStatus::Refused:
      std::fprintf(stderr, "%s\n", reply.Message.c_str());
      code = 2;
      break;
    case platform::TAutomationStatus::Failed:
      std::fprintf(stderr, "%s\n", reply.Message.c_str());
      code = 3;
      break;
  }
  // The bus module's own thread may still be winding down while the
  // toolkit's globals go at a normal exit, and then writes warnings of its
  // own: the answer is out, the process ends here.
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(code);
}
