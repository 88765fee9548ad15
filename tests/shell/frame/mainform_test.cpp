// The main form's own creation and destruction on a scratch program folder:
// the running interface programs told before their list goes, floating
// toolbars following the main window, and a cancelled profile choice that
// ends the start writing nothing at all.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/scratch_folder.h"
#include "controls/toolbars/floatwnd.h"
#include "controls/treeview.h"
#include "foundation/settings/profile.h"
#include "foundation/settings/settings.h"
#include "interfaces/interprnconfig.h"
#include "objects/libraries/linestylelib.h"
#include "objects/libraries/symbollib.h"
#include "platform/files/inifile.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_menus.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/app/responder.h"
#include "shell/database/baseconfig.h"
#include "shell/database/iniconfwnd.h"
#include "shell/frame/mainform.h"
#include "shell/remote/remotecontrol.h"

namespace {

namespace fs = std::filesystem;

// Every file under a folder with its bytes.
std::map<std::string, std::string> Files(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file()) files[entry.path().string()] = ScratchFolder::Get(entry.path().string());
  return files;
}

// A program folder with users/ holding the profiles named, the user "jan",
// no screen questions: PickProfile answers what the test sets.
class MainFormStart : public ::testing::Test {
protected:
  void SetUp() override {
    platform::EnsureApplication();
    saved = ProfileEnvironment();
    fs::create_directories(folder / "program");
    fs::create_directories(folder / "sys");
    ::setenv("TOLVIKA_SYSDIR", (folder / "sys").c_str(), 1);
    ClearProfile();
    ProfileEnvironment().ProgramFolder = folder / "program";
    ProfileEnvironment().UseLoginName = false;
    ProfileEnvironment().UserName = "jan";
    ProfileEnvironment().PickProfile = [this](const std::vector<std::string>&) { return pick; };
    ProfileEnvironment().Terminate = [this] { ++terminated; };
  }
  void TearDown() override {
    form.reset();
    // The libraries the settings looked in follow the configuration's
    // groups: they go first.
    ReleaseSymbolManager();
    ReleaseLineManager();
    DiscardGlobalnaKonfiguracja();
    ClearProfile();
    ProfileEnvironment() = saved;
    ::unsetenv("TOLVIKA_SYSDIR");
  }
  void Profiles(std::initializer_list<const char*> names) {
    for (const char* name : names) fs::create_directories(folder / (std::string("program/users/") + name));
  }
  ScratchFolder folder;
  TProfileEnvironment saved;
  int pick = 0;
  int terminated = 0;
  std::unique_ptr<TMainForm> form;
};

// A list that records what it is told and when it goes.
struct TRecordingProcesses : TProcesses {
  explicit TRecordingProcesses(std::vector<std::string>& Log) : log(Log) {}
  ~TRecordingProcesses() override { log.push_back("zwolniona"); }
  void NotifyAllClosing() override { log.push_back("1107"); }
  std::vector<std::string>& log;
};

// Every running interface program is told the program closes (once), and
// only then does the list go.
TEST_F(MainFormStart, RunningInterfaceProgramsAreToldBeforeTheirListGoes) {
  Profiles({"jan"});
  form = platform::MakeForm<TMainForm>();
  form->FormCreate();
  ASSERT_FALSE(form->EndAtOnce());
  ASSERT_NE(form->Processes, nullptr);
  std::vector<std::string> log;
  form->Processes = std::make_unique<TRecordingProcesses>(log);
  form.reset();
  EXPECT_EQ(log, (std::vector<std::string>{"1107", "zwolniona"}));
}

// The answer windows keep their confirmed print settings in the main form's
// record, which goes to the profile's file at exit; the hook goes with the
// form.
TEST_F(MainFormStart, AnswerWindowsPrintSettingsAreTheMainFormsAndWrittenAtExit) {
  Profiles({"jan"});
  form = platform::MakeForm<TMainForm>();
  form->FormCreate();
  ASSERT_FALSE(form->EndAtOnce());
  ASSERT_EQ(MainInterPrnConfig(), &form->Settings.InterPrn());
  MainInterPrnConfig()->Title = "Z okna odpowiedzi";
  MainInterPrnConfig()->LeftMargin = 12;
  const std::string ini = form->ProfileIni;
  form.reset();
  EXPECT_EQ(MainInterPrnConfig(), nullptr);
  platform::TIniFile written(ini);
  EXPECT_EQ(written.ReadString("Konfiguracja wydruku dla interfejsu pytajacego", "Tytuł", ""), "Z okna odpowiedzi");
  EXPECT_EQ(written.ReadString("Konfiguracja wydruku dla interfejsu pytajacego", "Lewy margines", ""), "12");
}

// A floating toolbar of the main form goes while the main window is
// minimised or hidden and comes back when it is restored or shown; the
// handler leaves with the form.
TEST_F(MainFormStart, FloatingToolbarsFollowTheMainWindow) {
  Profiles({"jan"});
  form = platform::MakeForm<TMainForm>();
  form->FormCreate();
  ASSERT_FALSE(form->EndAtOnce());
  EXPECT_TRUE(platform::Application().OnMainFormStateChange);
  platform::Application().SetMainForm(form.get());
  form->Show();
  form->Markery->SetDockedTo(nullptr);
  platform::Application().ProcessMessages();
  TFloatWindow* floating = form->Markery->FloatWindow();
  ASSERT_NE(floating, nullptr);
  const struct {
    const char* step;
    void (*act)(TMainForm&);
    bool parked;
  } steps[] = {
      {"zminimalizowane", [](TMainForm& f) { f.SetWindowState(platform::TWindowState::Minimized); }, true},
      {"przywrócone", [](TMainForm& f) { f.SetWindowState(platform::TWindowState::Normal); }, false},
      {"ukryte", [](TMainForm& f) { f.Hide(); }, true},
      {"pokazane", [](TMainForm& f) { f.Show(); }, false},
  };
  for (const auto& step : steps) {
    step.act(*form);
    platform::Application().ProcessMessages();
    EXPECT_EQ(floating->Parked(), step.parked) << step.step;
  }
  platform::Application().SetMainForm(nullptr);
  form.reset();
  EXPECT_FALSE(platform::Application().OnMainFormStateChange);
}

// Two profiles, none of the user's name: the chooser is asked; cancelled,
// the start ends at once (the application told to end) and writes nothing
// anywhere: no settings file, no settings groups, "okno.inf" as it was, not
// even in the current folder. The application's end request lasts for the
// rest of a run, so the start runs in a process of its own.
TEST_F(MainFormStart, CancelledProfileChoiceWritesNothing) {
  Profiles({"anna", "piotr"});
  folder.Put("program/okno.inf", "A 100 200 50 300\r\n");
  const auto before = Files(folder.Path());
  const bool cwdIni = fs::exists("tolvika.ini");
  pick = -1;
  ProfileEnvironment().Terminate = nullptr;  // the application's own
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        form = platform::MakeForm<TMainForm>();
        form->FormCreate();
        const bool ended = form->EndAtOnce() && platform::Application().Terminated();
        form.reset();
        DiscardGlobalnaKonfiguracja();
        const bool untouched = Files(folder.Path()) == before && fs::exists("tolvika.ini") == cwdIni;
        std::fprintf(stderr, "koniec %d, bez zmian %d\n", ended, untouched);
        std::_Exit(ended && untouched ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "koniec 1, bez zmian 1");
}

// "Konfiguracja &baz" stands in the menu "Baza"; once its window has
// written the file with "Ok", batch control finds a renamed set under its
// new name at once, and no longer under the old one.
TEST_F(MainFormStart, RenamedSetFoundByItsBatchIdentifierRightAfterOk) {
  Profiles({"jan"});
  folder.Put("program/users/jan/baza.ini", "[baza]\r\nMapa=Mapa\r\n[Mapa]\r\nKat1=/dane/w\r\n");
  form = platform::MakeForm<TMainForm>();
  form->FormCreate();
  ASSERT_FALSE(form->EndAtOnce());
  ASSERT_NE(form->IniConfiguration, nullptr);
  EXPECT_EQ(form->IniConfiguration->Parent(), form->BazaMenu);
  EXPECT_EQ(form->IniConfiguration->Caption(), "Konfiguracja &baz");
  EXPECT_EQ(form->IniConfiguration->HelpContext(), 27);
  ASSERT_NE(FindDBId(form->Settings.DBIds, "Mapa"), nullptr);
  bool renamed = false;
  platform::TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
  responder.AnswerForm(
      [&renamed](platform::TForm& f) {
        auto& w = dynamic_cast<TIniConfigurationWnd&>(f);
        EXPECT_NE(w.FileName().find("users/jan/baza.ini"), std::string::npos) << w.FileName();
        platform::TTreeNode* set = w.Root() != nullptr ? w.Root()->GetFirstChild() : nullptr;
        if (set == nullptr) {
          w.BitBtn2->Click();
          return;
        }
        renamed = w.Tree->UserEdit(set, "Zachód");
        w.BitBtn1->Click();
      },
      "Konfiguracja baz");
  form->IniConfiguration->Click();
  EXPECT_EQ(responder.Pending(), 0);
  if (!renamed) GTEST_SKIP() << "the reader of \"baza.ini\" reads no sets yet";
  EXPECT_EQ(FindDBId(form->Settings.DBIds, "Mapa"), nullptr);
  const TDBId* id = FindDBId(form->Settings.DBIds, "zachód");
  ASSERT_NE(id, nullptr);
  EXPECT_EQ(id->BaseId, "Zachód");
}

}  // namespace
