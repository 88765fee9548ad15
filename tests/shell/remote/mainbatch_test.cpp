// Batch control at the main form, the poll driven by hand with files in a
// scratch folder: a file runs once it held still for a poll (a touched one
// again, a growing one once and complete), never while a modal window is
// open; an unopenable file is told once per change; the records bring up
// their sets (an empty file closes every window after its close query, two
// records for one base, the first window the file has not named reused, the
// whole tree unloaded with "Usuwaj zawartość mapy") and go through the
// parcels group's loader (marking, neighbours, a number found on the map,
// the error question, an error code of the base, a single point's window).
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/cadastral_fake.h"
#include "common/example_set_folder.h"
#include "common/fail.h"
#include "common/first_layer.h"
#include "common/scratch_folder.h"
#include "controls/smallwnd.h"
#include "drawing/windowdim.h"
#include "foundation/settings/settings.h"
#include "layers/tree/layertree.h"
#include "layers/tree/sublayer.h"
#include "objects/libraries/linestylelib.h"
#include "objects/libraries/symbollib.h"
#include "platform/files/codepage.h"
#include "platform/files/inifile.h"
#include "platform/gui/app/application.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/app/responder.h"
#include "shell/frame/mainform.h"
#include "shell/document/mdichild.h"
#include "view/core/tvview.h"
#include "view/core/viewcfg.h"

namespace {

using namespace platform;
namespace fs = std::filesystem;

class MainBatchTest : public ::testing::Test {
protected:
  void SetUp() override {
    exampleSet_.emplace(scratch_ / "set");
    {
      // The example set once more under a second identifier.
      TIniFile ini("baza.ini");
      for (const std::string& key : ini.ReadSection("Przyklad")) ini.WriteString("Bez", key, ini.ReadString("Przyklad", key, ""));
      ini.WriteString("baza", "Bez", "");
      ini.UpdateFile();
      TIniFile settings("tolvika.ini");
      settings.WriteInteger("Okno", "RozmiarX", 300);
      settings.WriteInteger("Okno", "RozmiarY", 200);
      settings.UpdateFile();
    }
    SetGlobalnaKonfiguracja(std::make_unique<TGlobalnaKonfiguracja>("tolvika.ini"));
    TvViewCfg().LastBase.clear();
    guard_ = InstallCadastralFake(fake_);
    form = MakeForm<TMainForm>();
    form->BazaFile = "baza.ini";
    Application().SetMainForm(form.get());
    form->Show();
    Application().ProcessMessages();
    form->Settings.DBIds.clear();
    form->Settings.DBIds.push_back(std::make_unique<TDBId>("Przyklad", "Żółw"));
    form->Settings.DBIds.push_back(std::make_unique<TDBId>("Bez", "Druga"));
    file = scratch_ / "wsad.txt";
    form->LoadRemoteControls({file});
    fake_.Main().KnownLots = {{"1", {0, 0}}, {"2", {0, 0}}};
    stamp_ = fs::file_time_type::clock::now() - std::chrono::hours(1);
  }
  void TearDown() override {
    Application().SetMainForm(nullptr);
    form.reset();
    PumpPostedMessages();
    guard_.reset();
    ReleaseSymbolManager();
    ReleaseLineManager();
    FreeGlobalnaKonfiguracja();
    exampleSet_.reset();
  }

  // The file written anew (UTF-8 text in code page 1250) with a time of its
  // own, later than every one before.
  void Write(const std::string& Text) {
    scratch_.Put("wsad.txt", Utf8ToCp1250(Text));
    Touch(file);
  }
  void Touch(const std::string& Path) {
    stamp_ += std::chrono::seconds(10);
    fs::last_write_time(Path, stamp_);
  }
  void Poll(int Times = 1) {
    for (int i = 0; i < Times; ++i) form->RemoteTimerTimer();
    Application().ProcessMessages();
    PumpPostedMessages();
    Application().ProcessMessages();
  }
  // Batch control on, with the polls left to Poll: the form's own timer
  // would else poll too from inside the message pumping whenever a test
  // runs slower than its 500 ms, between steps that must not see a poll.
  void SwitchOn() {
    form->RemoteControlClick();
    ASSERT_TRUE(form->BatchControlRunning());
    form->RemoteTimer->SetEnabled(false);
  }
  int Loads(const std::string& Line) { return fake_.Log.Count("main.LoadBatchLine(" + Line + ")"); }
  TMDIChild* Open(const std::string& BaseId) {
    EXPECT_TRUE(form->OpenDatabaseSet(BaseId, nullptr));
    Application().ProcessMessages();
    return form->Documents().back();
  }
  std::vector<std::string> Shown() {
    std::vector<std::string> bases;
    for (TMDIChild* window : form->Documents()) bases.push_back(window->View().Baza());
    return bases;
  }

  ScratchFolder scratch_;
  std::optional<ExampleSetFolder> exampleSet_;
  TFakeCadastralView fake_;
  std::unique_ptr<TCadastralFakeGuard> guard_;
  std::unique_ptr<TMainForm> form;
  std::string file;
  fs::file_time_type stamp_;
};

TEST_F(MainBatchTest, SwitchedOnAndOffByTheItemAndAtStartUp) {
  EXPECT_FALSE(form->BatchControlRunning());
  EXPECT_FALSE(form->RemoteTimer->Enabled());
  form->Settings.Config.DefaultBatchControl = true;
  form->RemoteControl->SetEnabled(false);
  form->StartUpBatchControl();
  EXPECT_FALSE(form->BatchControlRunning()) << "a disabled item starts nothing";
  form->RemoteControl->SetEnabled(true);
  form->StartUpBatchControl();
  EXPECT_TRUE(form->BatchControlRunning());
  EXPECT_TRUE(form->RemoteTimer->Enabled());
  EXPECT_EQ(form->RemoteTimer->Interval(), 500u);
  form->RemoteControl->Click();
  EXPECT_FALSE(form->BatchControlRunning());
  EXPECT_FALSE(form->RemoteTimer->Enabled());
}

TEST_F(MainBatchTest, FileRunsOnceItHeldStillForAPoll) {
  Write("Żółw\nx\n1\n**\n");
  {
    SCOPED_TRACE("a file already there when batch control starts does not run");
    SwitchOn();
    Poll(3);
    EXPECT_TRUE(form->Documents().empty());
  }
  {
    SCOPED_TRACE("a changed file runs at the second poll that sees it so");
    Write("ŻÓŁW  \nx\n  1\n  **\n");
    Poll();
    EXPECT_TRUE(form->Documents().empty());
    Poll();
    EXPECT_EQ(Shown(), std::vector<std::string>{"Przyklad"});
    EXPECT_EQ(Loads("D1,sąsiednie"), 1);
    Poll(3);
    EXPECT_EQ(Loads("D1,sąsiednie"), 1) << "an unchanged file runs once";
  }
  {
    SCOPED_TRACE("touched: runs again in full");
    Touch(file);
    Poll(2);
    EXPECT_EQ(Loads("D1,sąsiednie"), 2);
  }
  {
    SCOPED_TRACE("growing between two polls: run once, complete");
    Write("żółw\nx\n1\n");
    Poll();
    scratch_.Put("wsad.txt", Utf8ToCp1250("żółw\nx\n1\n2\n**\n"));
    fs::last_write_time(file, stamp_);  // the same time, only the size changed
    Poll();
    EXPECT_EQ(Loads("D1,sąsiednie"), 2);
    Poll(3);
    EXPECT_EQ(Loads("D1,sąsiednie"), 3);
    EXPECT_EQ(Loads("D2,sąsiednie"), 1);
  }
  {
    SCOPED_TRACE("a file that went away is skipped silently, and runs when it comes back");
    fs::remove(file);
    Poll(2);
    Write("Żółw\nx\n2\n**\n");
    Poll(2);
    EXPECT_EQ(Loads("D2,sąsiednie"), 2);
  }
}

TEST_F(MainBatchTest, EntriesReplacedWhileRunningRunOnlyOnceTheirFilesChange) {
  SwitchOn();
  Write("Żółw\nx\n1\n**\n");
  // The configuration page hands the paths over while batch control runs.
  form->LoadRemoteControls({scratch_ / "inny.txt", file});
  Poll(3);
  EXPECT_TRUE(form->Documents().empty());
  Touch(file);
  Poll(2);
  EXPECT_EQ(Shown(), std::vector<std::string>{"Przyklad"});
}

TEST_F(MainBatchTest, NothingRunsWhileAModalWindowIsOpenOrTheMainWindowIsDisabled) {
  SwitchOn();
  Write("Żółw\nx\n1\n**\n");
  Application().EnterModal();
  Poll(3);
  Application().LeaveModal();
  EXPECT_TRUE(form->Documents().empty());
  form->SetEnabled(false);
  Poll(3);
  form->SetEnabled(true);
  EXPECT_TRUE(form->Documents().empty());
  Poll(2);
  EXPECT_EQ(Shown(), std::vector<std::string>{"Przyklad"});
}

TEST_F(MainBatchTest, UnopenableFileIsToldOncePerChange) {
  // A folder at the watched path: found, never opened as a text.
  fs::create_directory(file);
  SwitchOn();
  Touch(file);
  TScriptedResponder responder(Fail);
  responder.AnswerMessageBox(IDOK);
  Poll(4);
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].text, "Nie można otworzyć pliku: " + file);
  EXPECT_EQ(responder.Shown()[0].caption, "Sterowanie wsadowe");
  EXPECT_EQ(responder.Shown()[0].flags, MB_OK | MB_ICONERROR);
  Touch(file);
  responder.AnswerMessageBox(IDOK);
  Poll(4);
  EXPECT_EQ(responder.Shown().size(), 2u);
  EXPECT_EQ(responder.Pending(), 0);
}

TEST_F(MainBatchTest, EmptyFileClosesEveryWindowAfterItsCloseQuery) {
  TMDIChild* kept = Open("Przyklad");
  Open("Bez");
  TWarstwa* layer = FirstLayer(*kept->View().Root());
  ASSERT_NE(layer, nullptr);
  layer->Sublayer(0)->SetFlag(kNodeChanged);
  SwitchOn();
  TScriptedResponder responder(Fail);
  responder.AnswerForm([](TForm& form) { dynamic_cast<TYesNoAll&>(form).CancelBtn->Click(); }, "Potwierdź");
  Write("  \n\nnieznana\nx\n1\n**\n");
  Poll(2);
  EXPECT_EQ(form->Documents(), std::vector<TMDIChild*>{kept}) << "the changed one kept by its question";
  EXPECT_EQ(responder.Pending(), 0);
  EXPECT_EQ(Loads("D1,sąsiednie"), 0);
  layer->Sublayer(0)->ClearFlag(kNodeChanged);
}

TEST_F(MainBatchTest, RecordsReuseWindowsTheFileHasNotNamed) {
  TMDIChild* first = Open("Bez");
  SwitchOn();
  {
    SCOPED_TRACE("the first window not named yet takes the set; the second record empties it again");
    Write("Żółw\nx\n1\n**\nżółw\nx\n2\n**\n");
    Poll(2);
    EXPECT_EQ(form->Documents(), std::vector<TMDIChild*>{first});
    EXPECT_EQ(first->View().Baza(), "Przyklad");
    EXPECT_EQ(fake_.Main().Loaded, std::vector<std::string>{"D2"});
    EXPECT_EQ(fake_.Log.Count("main.UnloadGroup"), 1);
  }
  {
    SCOPED_TRACE("a set no window shows and no window free: a new window");
    Write("Żółw\nx\n1\n**\nDruga\nx\n2\n**\n");
    Poll(2);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Przyklad", "Bez"}));
    EXPECT_EQ(form->Documents()[0], first);
  }
  {
    SCOPED_TRACE("only the second set named: the other window closes");
    Write("Druga\nx\n**\n");
    Poll(2);
    EXPECT_EQ(Shown(), std::vector<std::string>{"Bez"});
  }
}

TEST_F(MainBatchTest, ClearingTheMapUnloadsTheWholeTree) {
  TMDIChild* window = Open("Przyklad");
  TWarstwa* layer = FirstLayer(*window->View().Root());
  ASSERT_NE(layer, nullptr);
  ASSERT_TRUE(layer->IsLoaded());
  SwitchOn();
  Write("Żółw\nx\n1\n**\n");
  Poll(2);
  EXPECT_TRUE(layer->IsLoaded()) << "without the switch only the parcels group is emptied";
  EXPECT_EQ(fake_.Log.Count("main.UnloadGroup"), 1);
  form->Settings.Config.ClearMap = true;
  Touch(file);
  Poll(2);
  EXPECT_FALSE(layer->IsLoaded());
  EXPECT_EQ(fake_.Log.Count("main.UnloadGroup"), 1);
}

TEST_F(MainBatchTest, LinesGoThroughTheParcelsGroup) {
  SwitchOn();
  {
    SCOPED_TRACE("marking and neighbours as set");
    form->Settings.Config.MarkChosen = true;
    form->Settings.Config.ShowNeighbours = false;
    Write("Żółw\nx\n1\nP 7\n2\n**\n");
    fake_.Main().KnownPoints = {{"7", {10, 20}}};
    Poll(2);
    EXPECT_EQ(Loads("D1,znaczone"), 1);
    EXPECT_EQ(Loads("P7,znaczone"), 1);
    EXPECT_EQ(fake_.Main().Marked, (std::vector<std::string>{"D1", "D2"}));
    EXPECT_EQ(fake_.Log.Count("main.ClearMarkers"), 1);
    EXPECT_EQ(fake_.Log.Count("main.RefreshMarkers"), 1);
    EXPECT_EQ(fake_.Log.Count("main.ShowSelection"), 1);
    EXPECT_EQ(fake_.Log.Count("main.ExtendOwnerExtent"), 1);
  }
  {
    SCOPED_TRACE("a number found on the map switches marking on");
    form->Settings.Config.MarkChosen = false;
    fake_.Main().MapTexts = {{"9", {100, 200, 110, 210}}};
    fake_.Log.Clear();
    Write("Żółw\nx\n1\n9\n2\n**\n");
    Poll(2);
    EXPECT_EQ(Loads("D1"), 1);
    EXPECT_EQ(Loads("D2,znaczone"), 1);
    EXPECT_EQ(fake_.Main().Marked, (std::vector<std::string>{"T9", "D2"}));
    EXPECT_EQ(fake_.Log.Count("main.RefreshMarkers"), 1);
  }
  {
    SCOPED_TRACE("without a parcels group the lines are only read");
    fake_.HasMainBase = false;
    fake_.Log.Clear();
    Touch(file);
    Poll(2);
    EXPECT_EQ(Shown(), std::vector<std::string>{"Przyklad"});
    EXPECT_EQ(std::count_if(fake_.Log.Calls.begin(), fake_.Log.Calls.end(),
                            [](const std::string& call) { return call.rfind("main.", 0) == 0; }),
              0);
    fake_.HasMainBase = true;
  }
}

TEST_F(MainBatchTest, LoadErrorsAskWhetherToGoOn) {
  SwitchOn();
  form->Settings.Config.ShowNeighbours = false;
  const std::string more = "\nPokazywać dalsze komunikaty o błędach ?";
  {
    SCOPED_TRACE("No: the rest of that record is silent, the next record asks again");
    TScriptedResponder responder(Fail);
    responder.AnswerMessageBox(IDNO);
    responder.AnswerMessageBox(IDYES);
    Write("Żółw\nx\na\nb\n1\n**\nŻółw\nx\nc\n2\n**\n");
    Poll(2);
    ASSERT_EQ(responder.Shown().size(), 2u);
    EXPECT_EQ(responder.Shown()[0].text, "Brak działki a" + more);
    EXPECT_EQ(responder.Shown()[0].caption, "Błąd");
    EXPECT_EQ(responder.Shown()[0].flags, MB_YESNOCANCEL | MB_ICONERROR);
    EXPECT_EQ(responder.Shown()[1].text, "Brak działki c" + more);
    EXPECT_EQ(Loads("Db"), 1);
    EXPECT_EQ(Loads("D1"), 1);
    EXPECT_EQ(Loads("D2"), 1);
  }
  {
    SCOPED_TRACE("Cancel fails the line and drops the rest of its record only");
    TScriptedResponder responder(Fail);
    responder.AnswerMessageBox(IDCANCEL);
    fake_.Log.Clear();
    Write("Żółw\nx\na\n1\n**\nŻółw\nx\n2\n**\n");
    Poll(2);
    EXPECT_EQ(responder.Shown().size(), 1u);
    EXPECT_EQ(Loads("D1"), 0);
    EXPECT_EQ(Loads("D2"), 1);
  }
  {
    SCOPED_TRACE("an error code of the base is told and fails the line");
    fake_.Main().ErrorLots = {{"5", "Brak pamięci"}};
    TScriptedResponder responder(Fail);
    responder.AnswerMessageBox(IDOK);
    fake_.Log.Clear();
    Write("Żółw\nx\n5\n1\n**\n");
    Poll(2);
    ASSERT_EQ(responder.Shown().size(), 1u);
    EXPECT_EQ(responder.Shown()[0].text, "Brak pamięci");
    EXPECT_EQ(Loads("D1"), 0);
  }
}

TEST_F(MainBatchTest, SinglePointIsShownInA100By100Window) {
  SwitchOn();
  fake_.Main().KnownPoints = {{"7", {5000, 6000}}};
  form->SetWindowState(TWindowState::Minimized);
  Application().ProcessMessages();
  Write("Żółw\nx\nP 7\n**\n");
  Poll(2);
  EXPECT_NE(form->WindowState(), TWindowState::Minimized) << "the main window restored";
  ASSERT_EQ(form->Documents().size(), 1u);
  const TWindowDim* dims = form->Documents()[0]->View().Dims();
  ASSERT_NE(dims, nullptr);
  EXPECT_TRUE(dims->PointInWindow({5000, 6000}));
  EXPECT_TRUE(dims->RectInWindow({4951, 5951, 5049, 6049}));
  EXPECT_FALSE(dims->RectInWindow({4800, 5800, 5200, 6200})) << "the window is about 100 across";
}

}  // namespace
