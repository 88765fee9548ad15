// One exchange with an interface program, run as the editor runs it, for the
// screen check: the run window "Interfejs" shows on the screen while the
// program (argv[1]) works, a user ends the wait from the keyboard or the
// program answers, and the window goes.
//
//   interfaces_runwndshow PROGRAM [DATABASE-ID]
//
// Prints "przerwano" when the exchange was aborted (the program's group
// killed, both files deleted) or "odpowiedź <answer's first line>" when the
// answer was read; exit status 0 when what it saw holds together, 1 when
// not, 2 when the exchange could not be made.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "interfaces/processes.h"
#include "interfaces/protocol.h"
#include "interfaces/runwnd.h"
#include "platform/files/process.h"
#include "platform/gui/app/application.h"
#include "platform/gui/forms/forms.h"
#include "platform/gui/desktop/localendpoint.h"

using namespace platform;

namespace {

struct TOutcome {
  bool answered = false;
  std::string firstLine;
  bool freed = false;
};

class TShowRunWnd : public TInterfaceRunWnd {
 public:
  TShowRunWnd(TOutcome& Outcome, const TExchangeFiles& Files, const std::string& Program, const std::string& Id)
      : TInterfaceRunWnd(Files.Query, Files.Answer, "", Program, Id, true, false), outcome_(Outcome) {}
  ~TShowRunWnd() override {
    outcome_.freed = true;
    Application().Terminate();
  }

 protected:
  void ProcessAnswer() override {
    outcome_.answered = true;
    std::ifstream in(AnswerFile(), std::ios::binary);
    std::getline(in, outcome_.firstLine);
    if (!outcome_.firstLine.empty() && outcome_.firstLine.back() == '\r') outcome_.firstLine.pop_back();
    EraseFiles(false, true);
  }

 private:
  TOutcome& outcome_;
};

class THost : public TInterfaceHostI {
 public:
  TProcesses List;
  TLocalEndpoint Main;
  TProcesses& Processes() override { return List; }
  std::string MainEndpoint() override { return Main.Listening() ? Main.Path() : std::string(); }
  std::string DefaultDatabaseId() override { return ""; }
  bool RunWindowPlace(int& Left, int& Top) override {
    Left = 200;
    Top = 200;
    return true;
  }
  void RememberRunWindowPlace(int, int) override {}
};

bool Exists(const std::string& Path) { return ::access(Path.c_str(), F_OK) == 0; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  EnsureApplication();
  THost host;
  std::string error;
  const std::string main = EndpointPath("runwndshow");
  if (!main.empty()) host.Main.Listen(main, error);
  host.Main.OnLine = [&host](const std::string& Line) { host.List.TakeAnnouncement(Line); };
  SetInterfaceHost(&host);

  TExchangeFiles files;
  if (!CreateExchangeFiles(".n", files)) return 2;
  std::vector<std::string> lines = QueryFrame(PickingQueryHeader(3, 1), files.Answer, {DataLine("")});
  lines.push_back("Tekst warstwy");
  if (!WriteExchangeFile(files.Query, lines)) return 2;

  TOutcome outcome;
  auto* window = CreateRunWnd<TShowRunWnd>(ApplicationForms(), outcome, files, argv[1], argc > 2 ? argv[2] : "");
  window->RunProgram();
  if (!outcome.freed) Application().Run();

  bool sound = outcome.freed && !Exists(files.Query) && !Exists(files.Answer);
  if (outcome.answered) {
    std::printf("odpowiedź %s\n", outcome.firstLine.c_str());
  } else {
    std::printf("przerwano\n");
    // The aborted program's group was killed.
    for (std::size_t k = 0; k < host.List.Count(); ++k) {
      const auto& process = host.List.Record(k).Process;
      for (int i = 0; i < 100 && !process->Ended(); ++i) usleep(20000);
      sound = sound && process->Ended();
    }
  }
  // A resident program ends when told the editor closes.
  host.List.NotifyAllClosing();
  SetInterfaceHost(nullptr);
  FreeApplicationForms();
  return sound ? 0 : 1;
}
