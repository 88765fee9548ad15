// The run window and the process list with a program of the tests playing
// the interface program (helpers/fakeinterf.cpp): it reads its behaviour
// from the environment, which the editor passes on.
#include "interfaces/runwnd.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/env_value.h"
#include "common/fail.h"
#include "common/scratch_folder.h"
#include "interfaces/answerwnd.h"
#include "interfaces/interfdescr.h"
#include "interfaces/processes.h"
#include "interfaces/protocol.h"
#include "interfaces/run_fixture.h"
#include "platform/files/process.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/forms/dragframe.h"
#include "platform/gui/desktop/localendpoint.h"
#include "platform/gui/app/responder.h"

using namespace platform;
using runfixture::Exists;
using runfixture::FileText;
using runfixture::PumpFor;
using runfixture::PumpUntil;

namespace {

const std::string kFakeProgram = HELPER_FAKEINTERF;

// The state of a process in /proc: 'Z' ended and not reaped, 0 gone.
char ProcState(long long Pid) {
  std::ifstream stat("/proc/" + std::to_string(Pid) + "/stat");
  std::string text;
  std::getline(stat, text);
  const std::size_t paren = text.rfind(") ");
  return paren == std::string::npos ? 0 : text[paren + 2];
}

// What a window's exchange left behind; the window frees itself, this
// outlives it.
struct TOutcome {
  bool answered = false;
  std::string answer;  // the answer file's bytes when it was read
  bool freed = false;
};

class TProbeRunWnd : public TInterfaceRunWnd {
 public:
  TProbeRunWnd(TOutcome& Outcome, const TExchangeFiles& Files, const std::string& Program, const std::string& Id,
               bool Wait, bool Minimised = false)
      : TInterfaceRunWnd(Files.Query, Files.Answer, "proba", Program, Id, Wait, Minimised), outcome_(Outcome) {}
  ~TProbeRunWnd() override { outcome_.freed = true; }

 protected:
  void ProcessAnswer() override {
    outcome_.answered = true;
    outcome_.answer = FileText(AnswerFile());
    EraseFiles(false, true);
  }

 private:
  TOutcome& outcome_;
};

class RunWndTest : public ::testing::Test, protected runfixture::TRunEnvironment {
 protected:
  void SetUp() override { SetUpRun(); }
  void TearDown() override { TearDownRun(); }

  // The files of one picking exchange with Items as its item lines.
  TExchangeFiles Query(const std::vector<std::string>& Items) {
    TExchangeFiles files;
    EXPECT_TRUE(CreateExchangeFiles(".n", files));
    std::vector<std::string> lines = QueryFrame(PickingQueryHeader(1, 1), files.Answer, {DataLine("/dane")});
    lines.insert(lines.end(), Items.begin(), Items.end());
    EXPECT_TRUE(WriteExchangeFile(files.Query, lines));
    return files;
  }
  TProbeRunWnd* Run(TOutcome& Outcome, const TExchangeFiles& Files, const std::string& Id, bool Wait = true,
                    const std::string& Program = kFakeProgram) {
    auto* window = CreateRunWnd<TProbeRunWnd>(ApplicationForms(), Outcome, Files, Program, Id, Wait);
    window->RunProgram();
    return window;
  }
};

const char kAnswerOf12[] = "0 0 40 10\r\n**\r\n1 Odpowiedz\r\n12/3\r\n**\r\n";

// A resident program: the first query starts it; once it has announced
// itself the next query of the same program and identifier reaches it by
// 1105 (no second process); another identifier starts a second one.
TEST_F(RunWndTest, AResidentProgramIsReusedForTheSameIdentifierOnly) {
  Keep("FAKEINTERF_MODE", "resident");
  TOutcome first;
  const TExchangeFiles files1 = Query({"12/3"});
  Run(first, files1, "BAZA");
  ASSERT_TRUE(PumpUntil([&] { return first.freed; }));
  EXPECT_TRUE(first.answered);
  EXPECT_EQ(first.answer, kAnswerOf12);
  EXPECT_FALSE(Exists(files1.Query));
  ASSERT_EQ(host.List.Count(), 1u);
  ASSERT_TRUE(PumpUntil([&] { return !host.List.Record(0).Window.empty(); }));
  EXPECT_FALSE(host.List.Record(0).Process->Ended());

  TOutcome second;
  const TExchangeFiles files2 = Query({"7"});
  Run(second, files2, "BAZA");
  ASSERT_TRUE(PumpUntil([&] { return second.freed; }));
  EXPECT_EQ(second.answer, "0 0 40 10\r\n**\r\n1 Odpowiedz\r\n7\r\n**\r\n");
  EXPECT_EQ(host.List.Count(), 1u);
  EXPECT_EQ(LogCount("start "), 1);
  EXPECT_EQ(LogCount("query " + files2.Query), 1);

  // The empty identifier is the document's default, so it is the same.
  host.DefaultId = "BAZA";
  TOutcome third;
  Run(third, Query({"8"}), "");
  ASSERT_TRUE(PumpUntil([&] { return third.freed; }));
  EXPECT_EQ(host.List.Count(), 1u);

  TOutcome other;
  Run(other, Query({"9"}), "INNA");
  ASSERT_TRUE(PumpUntil([&] { return other.freed; }));
  EXPECT_TRUE(other.answered);
  EXPECT_EQ(host.List.Count(), 2u);
  EXPECT_EQ(LogCount("start "), 2);

  // Both hear of a change of context and of the editor's end; an endpoint
  // that refuses is passed over.
  std::string error;
  auto stray = TProcess::Start("/bin/sleep", {"30"}, {}, error);
  ASSERT_NE(stray, nullptr) << error;
  host.List.Add("/bin/sleep", "", stray);
  host.List.SetWindowOf(scratch / "run/gone", stray->Id());
  host.List.NotifyAllChanged();
  ASSERT_TRUE(PumpUntil([&] { return LogCount("1108") == 2; }));
  host.List.NotifyAllClosing();
  ASSERT_TRUE(PumpUntil([&] { return LogCount("1107") == 2; }));
  stray->KillGroup();
}

// A program that never announces itself is started anew for every query;
// an ended program stays in the list until a search for it finds it ended,
// and leaves no zombie meanwhile.
TEST_F(RunWndTest, AProgramThatNeverAnnouncesItselfIsStartedAnew) {
  TOutcome first, second;
  Run(first, Query({"1"}), "B");
  ASSERT_TRUE(PumpUntil([&] { return first.freed; }));
  ASSERT_EQ(host.List.Count(), 1u);
  const long long pid = host.List.Record(0).Id;
  EXPECT_EQ(ProcState(pid), 0) << "an ended program still in /proc";
  EXPECT_EQ(host.List.FindRunning(kFakeProgram, "other"), nullptr);
  EXPECT_EQ(host.List.Count(), 1u);

  Run(second, Query({"2"}), "B");
  ASSERT_TRUE(PumpUntil([&] { return second.freed; }));
  EXPECT_TRUE(second.answered);
  EXPECT_EQ(LogCount("start "), 2);
  ASSERT_EQ(host.List.Count(), 1u);
  EXPECT_NE(host.List.Record(0).Id, pid);
  EXPECT_EQ(host.List.FindRunning(kFakeProgram, "B"), nullptr);
  EXPECT_EQ(host.List.Count(), 0u);
}

// The end of the program ends the wait whatever its code, with or without
// 1106: the answer is read at the next poll.
TEST_F(RunWndTest, AnyEndOfTheProgramHasItsAnswerRead) {
  for (const char* mode : {"answer", "noreport", "exit3"}) {
    SCOPED_TRACE(mode);
    Keep("FAKEINTERF_MODE", mode);
    TOutcome outcome;
    const TExchangeFiles files = Query({"12/3"});
    Run(outcome, files, "");
    ASSERT_TRUE(PumpUntil([&] { return outcome.freed; }));
    EXPECT_TRUE(outcome.answered);
    EXPECT_EQ(outcome.answer, kAnswerOf12);
    EXPECT_FALSE(Exists(files.Query));
    EXPECT_FALSE(Exists(files.Answer));
  }
}

// "Przerwij" while the program runs kills its group at the next poll and
// deletes both files unread; after the program has ended, the answer is
// still read.
TEST_F(RunWndTest, AbortKillsARunningProgramButNotAnEndedOne) {
  Keep("FAKEINTERF_MODE", "silent");
  TOutcome aborted;
  const TExchangeFiles files = Query({"1"});
  TProbeRunWnd* window = Run(aborted, files, "");
  EXPECT_TRUE(window->Visible());
  EXPECT_EQ(window->Caption(), "Interfejs");
  EXPECT_EQ(window->AbortBtn->Caption(), "Przerwij");
  const long long pid = window->Process()->Id();
  ASSERT_TRUE(PumpUntil([&] { return LogCount("start ") == 1; }));
  window->AbortBtn->Click();
  EXPECT_FALSE(aborted.freed);
  ASSERT_TRUE(PumpUntil([&] { return aborted.freed; }));
  EXPECT_FALSE(aborted.answered);
  EXPECT_FALSE(Exists(files.Query));
  EXPECT_FALSE(Exists(files.Answer));
  ASSERT_TRUE(PumpUntil([&] { return host.List.Record(0).Process->Ended(); }));
  EXPECT_EQ(ProcState(pid), 0);

  // The program ends before the poll sees the abort: its answer is read.
  Keep("FAKEINTERF_MODE", "answer");
  TOutcome late;
  window = Run(late, Query({"12/3"}), "");
  const long long latePid = window->Process()->Id();
  // No events pass meanwhile, so the poll cannot run before the click.
  for (int i = 0; i < 1000 && ProcState(latePid) != 'Z'; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(ProcState(latePid), 'Z');
  window->AbortBtn->Click();
  ASSERT_TRUE(PumpUntil([&] { return late.freed; }));
  EXPECT_TRUE(late.answered);
  EXPECT_EQ(late.answer, kAnswerOf12);
}

// Without wait the window never shows, the answer file goes at once and the
// query file stays for the program.
TEST_F(RunWndTest, WithoutWaitTheWindowNeverShowsAndTheQueryStays) {
  Keep("FAKEINTERF_MODE", "silent");
  TOutcome outcome;
  const TExchangeFiles files = Query({"1"});
  Run(outcome, files, "", false);
  EXPECT_FALSE(Exists(files.Answer));
  EXPECT_TRUE(Exists(files.Query));
  ASSERT_TRUE(PumpUntil([&] { return outcome.freed; }));
  EXPECT_FALSE(outcome.answered);
  ASSERT_EQ(host.List.Count(), 1u);
  EXPECT_FALSE(host.List.Record(0).Process->Ended());
}

// A program that cannot be started: both files deleted, the message with
// the program's path as its caption, nothing in the list.
TEST_F(RunWndTest, AProgramThatCannotStartIsSaidWithItsPath) {
  TScriptedResponder responder(Fail);
  responder.AnswerMessageBox(IDOK);
  TOutcome outcome;
  const TExchangeFiles files = Query({"1"});
  const std::string missing = scratch / "brak programu";
  Run(outcome, files, "", true, missing);
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].text, "Nie można uruchomić programu interfejsu");
  EXPECT_EQ(responder.Shown()[0].caption, missing);
  EXPECT_EQ(responder.Shown()[0].flags & MB_ICONERROR, MB_ICONERROR);
  EXPECT_FALSE(Exists(files.Query));
  EXPECT_FALSE(Exists(files.Answer));
  ASSERT_TRUE(PumpUntil([&] { return outcome.freed; }));
  EXPECT_EQ(host.List.Count(), 0u);
}

// The first window opens where the document says (its client corner until
// one was closed over it); a closing window leaves its place there.
TEST_F(RunWndTest, AWindowOpensWhereTheLastOneClosed) {
  Keep("FAKEINTERF_MODE", "silent");
  TOutcome outcome;
  TProbeRunWnd* window = Run(outcome, Query({"1"}), "");
  auto corner = [](TProbeRunWnd* Window) {
    const TGdiPoint point = ClientToScreen(*Window, 0, 0);
    return std::make_pair(point.X, point.Y);
  };
  EXPECT_EQ(corner(window), std::make_pair(40, 60));
  window->SetBounds(120, 130, window->Width(), window->Height());
  window->AbortBtn->Click();
  ASSERT_TRUE(PumpUntil([&] { return outcome.freed; }));
  ASSERT_EQ(host.Remembered.size(), 1u);
  EXPECT_EQ(host.Remembered[0], std::make_pair(120, 130));
  TOutcome next;
  window = Run(next, Query({"1"}), "");
  EXPECT_EQ(corner(window), std::make_pair(120, 130));
  window->AbortBtn->Click();
  ASSERT_TRUE(PumpUntil([&] { return next.freed; }));
  ASSERT_EQ(host.Remembered.size(), 2u);
  EXPECT_EQ(host.Remembered[1], std::make_pair(120, 130));
}

// Two exchanges at once, each with its own window and files.
TEST_F(RunWndTest, TwoExchangesRunAtOnce) {
  Keep("FAKEINTERF_DELAY_MS", "300");
  TOutcome a, b;
  const TExchangeFiles filesA = Query({"A"});
  const TExchangeFiles filesB = Query({"B"});
  EXPECT_NE(filesA.Query, filesB.Query);
  EXPECT_NE(filesA.Answer, filesB.Answer);
  TProbeRunWnd* windowA = Run(a, filesA, "");
  TProbeRunWnd* windowB = Run(b, filesB, "");
  EXPECT_NE(windowA, windowB);
  ASSERT_TRUE(PumpUntil([&] { return a.freed && b.freed; }));
  EXPECT_EQ(a.answer, "0 0 40 10\r\n**\r\n1 Odpowiedz\r\nA\r\n**\r\n");
  EXPECT_EQ(b.answer, "0 0 40 10\r\n**\r\n1 Odpowiedz\r\nB\r\n**\r\n");
}

// The selection window: the callback gets the list file, which is deleted
// after it; a missing answer is said and the callback not called; the
// caller's busy flag is cleared when the window goes.
TEST_F(RunWndTest, TheSelectionWindowHandsOverItsListFile) {
  Keep("FAKEINTERF_MODE", "select");
  bool busy = true;
  std::string listPath, listText;
  TExchangeFiles files;
  ASSERT_TRUE(CreateExchangeFiles(".no", files));
  ASSERT_TRUE(WriteExchangeFile(files.Query, QueryFrame(kSelectionQueryHeader, files.Answer, {"/d/", "/home/"})));
  auto* window = CreateRunWnd<TInterfaceSRunWnd>(
      ApplicationForms(), files.Query, files.Answer, "", kFakeProgram,
      [&](const std::string& List) {
        listPath = List;
        listText = FileText(List);
      },
      &busy);
  window->RunProgram();
  ASSERT_TRUE(PumpUntil([&] { return !busy; }));
  EXPECT_FALSE(listPath.empty());
  EXPECT_FALSE(Exists(listPath));
  EXPECT_FALSE(Exists(files.Answer));
  EXPECT_FALSE(Exists(files.Query));

  // A program that leaves no answer file.
  const std::string eraser = scratch.Put("eraser", "#!/bin/sh\nrm -f \"$(sed -n 2p \"$1\" | tr -d '\\r')\"\n");
  ::chmod(eraser.c_str(), 0755);
  TScriptedResponder responder(Fail);
  responder.AnswerMessageBox(IDOK);
  busy = true;
  bool called = false;
  ASSERT_TRUE(CreateExchangeFiles(".no", files));
  ASSERT_TRUE(WriteExchangeFile(files.Query, QueryFrame(kSelectionQueryHeader, files.Answer, {"/d/"})));
  window = CreateRunWnd<TInterfaceSRunWnd>(
      ApplicationForms(), files.Query, files.Answer, "", eraser, [&](const std::string&) { called = true; }, &busy);
  window->RunProgram();
  ASSERT_TRUE(PumpUntil([&] { return !busy; }));
  EXPECT_FALSE(called);
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].text, "Błąd w pliku odpowiedzi lub jego brak");
  EXPECT_EQ(responder.Shown()[0].caption, "");
}

// The other variants: a frame program's callback gets the name given, an
// objects-database program's callback is called; both delete the answer
// and clear the busy flag. A query path with a blank reaches the program
// whole.
TEST_F(RunWndTest, FrameAndObjectProgramsCallBackAndClearTheirFlag) {
  std::filesystem::create_directory(scratch / "z odstępem");
  Keep("TMPDIR", scratch / "z odstępem");
  bool busy = true;
  std::string name;
  TExchangeFiles files = Query({"1"});
  auto* frame = CreateRunWnd<TInterfaceFRunWnd>(ApplicationForms(), files.Query, files.Answer, "Ramka A4", kFakeProgram, "",
                                                [&](const std::string& Name) { name = Name; }, &busy);
  frame->RunProgram();
  ASSERT_TRUE(PumpUntil([&] { return !busy; }));
  EXPECT_EQ(name, "Ramka A4");
  EXPECT_FALSE(Exists(files.Answer));
  EXPECT_EQ(LogCount("start "), 1);
  EXPECT_NE(FileText(log).find(" " + files.Query + " "), std::string::npos);

  busy = true;
  bool called = false;
  files = Query({"1"});
  auto* object = CreateRunWnd<TInterfaceObjRunWnd>(ApplicationForms(), files.Query, files.Answer, kFakeProgram, "OB", true,
                                                   [&] { called = true; }, &busy);
  object->RunProgram();
  ASSERT_TRUE(PumpUntil([&] { return !busy; }));
  EXPECT_TRUE(called);
  EXPECT_FALSE(Exists(files.Answer));
}

// The query interfaces' windows show the answer in "Informacja", owned by
// the run window's owner, in the interface's font; the program starts
// minimised exactly when the window waits for it.
TEST_F(RunWndTest, QueryWindowsShowTheAnswerInAnInformationWindow) {
  TInterfaceQDescr descr;
  descr.Program = kFakeProgram;
  descr.FontName = "Liberation Mono";
  descr.FontSize = 12;
  descr.FontCharset = 0;
  std::unique_ptr<TForm> owner = MakeForm<TForm>();
  struct TCase {
    const char* Name;
    std::function<TInterfaceQRunWnd*(const TExchangeFiles&)> Make;
  };
  const TCase cases[] = {
      {"from a query descriptor",
       [&](const TExchangeFiles& Files) {
         return CreateRunWnd<TInterfaceQRunWnd>(*owner, Files.Query, Files.Answer, "", descr);
       }},
      {"from plain values",
       [&](const TExchangeFiles& Files) {
         return CreateRunWnd<TInterfaceQRunWnd>(*owner, Files.Query, Files.Answer, "", kFakeProgram, true,
                                                "Liberation Mono", 12, 0);
       }},
      {"an objects-database interface",
       [&](const TExchangeFiles& Files) -> TInterfaceQRunWnd* {
         return CreateRunWnd<TInterfaceQObjRunWnd>(*owner, Files.Query, Files.Answer, "", kFakeProgram, true,
                                                   "Liberation Mono", 12, 0);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TExchangeFiles files = Query({"12/3", "7"});
    TInterfaceQRunWnd* window = c.Make(files);
    EXPECT_TRUE(window->Waits());
    EXPECT_EQ(window->Program(), kFakeProgram);
    EXPECT_EQ(window->FontName(), "Liberation Mono");
    window->RunProgram();
    TInterfaceWnd* shown = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
      for (int i = 0; i < owner->ComponentCount() && shown == nullptr; ++i)
        shown = dynamic_cast<TInterfaceWnd*>(owner->Components(i));
      return shown != nullptr;
    }));
    EXPECT_EQ(shown->Caption(), "Informacja");
    EXPECT_TRUE(shown->Visible());
    ASSERT_EQ(shown->Out->Blocks.size(), 1u);
    EXPECT_EQ(shown->Out->Blocks[0].Lines, (std::vector<std::string>{"12/3", "7"}));
    EXPECT_EQ(shown->Out->FontName, "Liberation Mono");
    EXPECT_EQ(shown->Out->FontSize, 12);
    EXPECT_FALSE(Exists(files.Query));
    EXPECT_FALSE(Exists(files.Answer));
    shown->Close();
    ASSERT_TRUE(PumpUntil([&] { return owner->ComponentCount() == 0; }));
  }
  EXPECT_EQ(LogCount("start "), 3);
}

}  // namespace
