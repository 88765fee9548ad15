// The common flow of the layer-exchange commands over a cadastral document
// window, driven by fake commands: the rights, the export folders and
// ExportDialog, the report of a failed run, and the menu items that follow
// the program's command table.
#include "shell/document/layerexchange.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/cadastral_fake.h"
#include "common/example_set_folder.h"
#include "common/scratch_folder.h"
#include "foundation/settings/settings.h"
#include "objects/libraries/linestylelib.h"
#include "objects/libraries/symbollib.h"
#include "platform/files/inifile.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/forms/dialogs.h"
#include "shell/document/nmdichild.h"
#include "shell/frame/mainform.h"
#include "view/core/tvview.h"

namespace {

using namespace platform;

// What the fake commands saw.
struct TFakeLog {
  // Counted in the fake's constructor, so zero shows that the flow stopped before it called its
  // factory at all.
  int Made = 0;
  int Shown = 0;
  std::vector<std::string> Runs;  // the export file of each run
};

// A run whose window answers Ok and whose worker answers Succeeds.
class TFakeRun : public TLayerExchangeRun {
 public:
  // The log is held by reference and filled while the run lives. The flow frees the run, so what a
  // test checks afterwards has to sit outside it, in the fixture's log.
  TFakeRun(TFakeLog& Log, bool Ok, bool Succeeds, std::string Report)
      : log_(Log), ok_(Ok), succeeds_(Succeeds), report_(std::move(Report)) {
    ++log_.Made;
  }
  bool ShowWindow(TNMDIChild&) override {
    // Counted before the answer is given, so a cancelled window counts as shown too.
    ++log_.Shown;
    return ok_;
  }
  // The file name is recorded whatever the answer, so a run that fails still appears in Runs. It
  // is an empty string when the flow asked for no export file.
  bool Run(TNMDIChild&, const std::string& ExportFile) override {
    log_.Runs.push_back(ExportFile);
    return succeeds_;
  }
  std::string ReportFile() const override { return report_; }

 private:
  TFakeLog& log_;
  bool ok_;
  bool succeeds_;
  std::string report_;
};

// Opens a real main frame over the example set with a faked cadastral view, and hands the tests
// flows whose window and worker answer as told. The frame's rights, the fake log and the two
// remembered export folders are the state the tests steer and read.
class LayerExchangeTest : public ::testing::Test {
 protected:
  // The order matters: the settings file is written before the configuration reads it, and the
  // fake view is installed before the set is opened, since opening it creates the document window
  // the tests use.
  void SetUp() override {
    exampleSet_.emplace(scratch_ / "set");
    {
      // The inner block ends the ini object's life before the global configuration is made from
      // the same file, and UpdateFile has written the values by then.
      TIniFile settings("tolvika.ini");
      settings.WriteInteger("Okno", "RozmiarX", 300);
      settings.WriteInteger("Okno", "RozmiarY", 200);
      settings.UpdateFile();
    }
    SetGlobalnaKonfiguracja(std::make_unique<TGlobalnaKonfiguracja>("tolvika.ini"));
    guard_ = InstallCadastralFake(fake_);
    frame = MakeForm<TMainForm>();
    frame->BazaFile = "baza.ini";
    frame->ProfileIni = "tolvika.ini";
    // The lambda reads the denied field at each call, so a test can change the rights after the
    // frame is up. One denied bit within Mask is enough to refuse: with denied holding the export
    // bit, a query for the import bit still passes.
    frame->HasRight = [this](std::uint16_t, std::uint32_t Mask) { return (Mask & denied) == 0; };
    Application().SetMainForm(frame.get());
    frame->Show();
    Application().ProcessMessages();
    ASSERT_TRUE(frame->OpenDatabaseSet("Przyklad", nullptr));
    Application().ProcessMessages();
    window = ActiveNMDIChild();
    ASSERT_NE(window, nullptr);
    // The two remembered folders outlive a fixture, as they are reached through functions that
    // return a changeable reference. They are emptied here and again in TearDown so that one
    // test's folder is not offered in the next.
    ExportLayerDir().clear();
    ExportLayer2Dir().clear();
  }
  // Takes down in dependency order: the frame and its windows first, then the messages they may
  // have left posted, then the cadastral fake, the symbol and line libraries, the settings and
  // last the example set. The line library follows the settings, so it has to go before them.
  void TearDown() override {
    ExportLayerDir().clear();
    ExportLayer2Dir().clear();
    Application().SetMainForm(nullptr);
    frame.reset();
    PumpPostedMessages();
    guard_.reset();
    ReleaseSymbolManager();
    ReleaseLineManager();
    FreeGlobalnaKonfiguracja();
    exampleSet_.reset();
  }

  // Builds a flow around a TFakeRun. Ok and Succeeds are captured by value because the factory is
  // called after this function has returned; the log and the scratch folder are reached through
  // the fixture. Redraw keeps its default unless the test sets it.
  TLayerExchangeFlow Flow(TExchangeRight Right, TExportFolder Folder, TExchangeReport Report, bool Ok = true,
                          bool Succeeds = true) {
    TLayerExchangeFlow flow;
    flow.Right = Right;
    flow.Folder = Folder;
    flow.Report = Report;
    flow.Make = [this, Ok, Succeeds] {
      return std::make_unique<TFakeRun>(log, Ok, Succeeds, scratch_ / "raport.txt");
    };
    return flow;
  }
  // A folder of the scratch folder, made.
  std::string Folder(const std::string& Name) {
    // An existing folder is no error here, so a test may ask for the same name twice.
    std::filesystem::create_directories(scratch_ / Name);
    return scratch_ / Name;
  }

  ScratchFolder scratch_;
  // Optional so that SetUp can make it first and TearDown can end it at a chosen point, after
  // everything that works on the set.
  std::optional<ExampleSetFolder> exampleSet_;
  TFakeCadastralView fake_;
  std::unique_ptr<TCadastralFakeGuard> guard_;
  std::unique_ptr<TMainForm> frame;
  TNMDIChild* window = nullptr;
  // Mask bits refused to the user; zero grants everything.
  std::uint32_t denied = 0;
  TFakeLog log;
};

TEST_F(LayerExchangeTest, AUserWithoutTheRightGetsTheMessageAndNoWindow) {
  struct Case {
    TExchangeRight right;
    std::uint32_t denied;
    const char* message;  // null: the command goes on
  };
  const Case cases[] = {
      {TExchangeRight::Export, kRightExportLayers, kNoExportRight},
      {TExchangeRight::Import, kRightImportLayers, kNoImportRight},
      // Each right is its own: the other one missing stops nothing.
      {TExchangeRight::Export, kRightImportLayers, nullptr},
      {TExchangeRight::Import, kRightExportLayers, nullptr},
      // The building areas need no right.
      {TExchangeRight::None, kRightExportLayers | kRightImportLayers, nullptr},
  };
  for (const Case& c : cases) {
    denied = c.denied;
    // Starts the counts afresh, so the expectations below hold for one case and not for the sum of
    // the cases so far.
    log = {};
    // What the responder reports through this callback becomes a test failure, so a case that
    // queues no answer also states that no modal window is expected.
    TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    if (c.message != nullptr) responder.AnswerMessageBox(IDOK);
    RunLayerExchange(*window, Flow(c.right, TExportFolder::None, TExchangeReport::None));
    if (c.message != nullptr) {
      ASSERT_EQ(responder.Shown().size(), 1u);
      EXPECT_EQ(responder.Shown()[0].kind, TModalKind::MessageBox);
      EXPECT_EQ(responder.Shown()[0].text, c.message);
      EXPECT_EQ(responder.Shown()[0].caption, "");
      // The mask keeps just the icon bits, so the message's buttons are left open by this check.
      EXPECT_EQ(responder.Shown()[0].flags & 0xF0u, MB_ICONERROR);
      // The right is tested before the run is made: a refused user costs neither a window nor a
      // worker.
      EXPECT_EQ(log.Made, 0);
      EXPECT_TRUE(log.Runs.empty());
    } else {
      EXPECT_TRUE(responder.Shown().empty());
      EXPECT_EQ(log.Shown, 1);
      // Exactly one run, with an empty file name, because a flow with TExportFolder::None asks for
      // no file.
      EXPECT_EQ(log.Runs, std::vector<std::string>{""});
    }
  }
}

// Three rounds over the same two remembered folders: the first fills one of them, the second fills
// the other, and the third cancels each dialog just to see which folder it is offered.
TEST_F(LayerExchangeTest, TheExportFoldersAreRememberedPerFolderAndOfferedAgain) {
  const std::string a = Folder("A");
  const std::string b = Folder("B");
  // The old-form export into A.
  {
    TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    // The lambda plays the user: it checks what the dialog offers, sets the chosen name and
    // returns true for OK. Casting to a reference throws if another kind of dialog comes up, which
    // fails the test.
    responder.AnswerDialog([&](TCommonDialog& Dialog) {
      auto& save = dynamic_cast<TSaveDialog&>(Dialog);
      EXPECT_EQ(save.Title(), kExportDialogTitle);
      EXPECT_EQ(save.FileName(), kExportDialogFileName);
      EXPECT_NE(save.Options() & ofOverwritePrompt, 0u);
      EXPECT_EQ(save.InitialDir(), "");
      save.SetFileName(a + "/stare.txt");
      return true;
    });
    RunLayerExchange(*window, Flow(TExchangeRight::Export, TExportFolder::Layer, TExchangeReport::None));
  }
  EXPECT_EQ(log.Runs, std::vector<std::string>{a + "/stare.txt"});
  // The folder is kept without the file name: choosing stare.txt in A leaves A, and the other
  // folder stays empty.
  EXPECT_EQ(ExportLayerDir(), a);
  EXPECT_EQ(ExportLayer2Dir(), "");
  // The spot heights (the same folder) are offered A, by the last name
  // without its folder; the current-form export keeps its own, chosen as B.
  {
    // Answers are used in the order they are queued, so the first belongs to the Layer run and the
    // second to the Layer2 run below.
    TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    responder.AnswerDialog([&](TCommonDialog& Dialog) {
      auto& save = dynamic_cast<TSaveDialog&>(Dialog);
      EXPECT_EQ(save.InitialDir(), a);
      EXPECT_EQ(save.FileName(), "stare.txt");
      save.SetFileName(a + "/pikiety.txt");
      return true;
    });
    responder.AnswerDialog([&](TCommonDialog& Dialog) {
      auto& save = dynamic_cast<TSaveDialog&>(Dialog);
      EXPECT_EQ(save.InitialDir(), "");
      save.SetFileName(b + "/nowe.txt");
      return true;
    });
    RunLayerExchange(*window, Flow(TExchangeRight::Export, TExportFolder::Layer, TExchangeReport::None));
    RunLayerExchange(*window, Flow(TExchangeRight::Export, TExportFolder::Layer2, TExchangeReport::None));
  }
  EXPECT_EQ(ExportLayerDir(), a);
  EXPECT_EQ(ExportLayer2Dir(), b);
  // The texts with their parcels are offered A, the current form again B.
  {
    TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    responder.AnswerDialog([&](TCommonDialog& Dialog) {
      EXPECT_EQ(dynamic_cast<TSaveDialog&>(Dialog).InitialDir(), a);
      return false;
    });
    responder.AnswerDialog([&](TCommonDialog& Dialog) {
      EXPECT_EQ(dynamic_cast<TSaveDialog&>(Dialog).InitialDir(), b);
      return false;
    });
    RunLayerExchange(*window, Flow(TExchangeRight::Export, TExportFolder::Layer, TExchangeReport::None));
    RunLayerExchange(*window, Flow(TExchangeRight::Export, TExportFolder::Layer2, TExchangeReport::None));
  }
  // Cancelled dialogs ran nothing.
  EXPECT_EQ(log.Runs.size(), 3u);
}

TEST_F(LayerExchangeTest, CancelInTheWindowOrTheDialogRunsNothingAndRemembersNoFolder) {
  const std::string a = Folder("A");
  // One folder is set beforehand and the other left empty, so the test sees both that a cancel
  // keeps an old value and that it stores no new one.
  ExportLayerDir() = a;
  {
    TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    // Cancel in the window: no dialog either.
    RunLayerExchange(*window, Flow(TExchangeRight::Export, TExportFolder::Layer, TExchangeReport::None, false));
    EXPECT_TRUE(responder.Shown().empty());
    // Cancel in the dialog, a file of another folder chosen meanwhile.
    responder.AnswerDialog([&](TCommonDialog& Dialog) {
      dynamic_cast<TSaveDialog&>(Dialog).SetFileName(Folder("B") + "/x.txt");
      return false;
    });
    responder.AnswerCancel();
    RunLayerExchange(*window, Flow(TExchangeRight::Export, TExportFolder::Layer, TExchangeReport::None));
    RunLayerExchange(*window, Flow(TExchangeRight::Export, TExportFolder::Layer2, TExchangeReport::None));
  }
  // All three windows were shown: the first was cancelled itself, the other two were accepted and
  // then stopped at the file dialog.
  EXPECT_EQ(log.Shown, 3);
  EXPECT_TRUE(log.Runs.empty());
  EXPECT_EQ(ExportLayerDir(), a);
  EXPECT_EQ(ExportLayer2Dir(), "");
}

TEST_F(LayerExchangeTest, AFailedRunOffersItsReportAsTheCommandSays) {
  struct Case {
    TExchangeReport report;
    bool succeeds;
    int answer;              // to the question; 0: no question
    const char* caption;     // of the question
    bool editor;             // the report shown in the editor
  };
  const Case cases[] = {
      {TExchangeReport::Question, false, IDYES, kImportFailedCaption, true},
      {TExchangeReport::Question, false, IDNO, kImportFailedCaption, false},
      {TExchangeReport::Question, false, IDCANCEL, kImportFailedCaption, false},
      {TExchangeReport::Question, true, 0, nullptr, false},
      {TExchangeReport::AtOnce, false, 0, nullptr, true},
      {TExchangeReport::AtOnce, true, 0, nullptr, false},
      {TExchangeReport::QuestionOnErrors, false, IDYES, "", true},
      {TExchangeReport::None, false, 0, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.report));
    SCOPED_TRACE(c.answer);
    TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    if (c.answer != 0) responder.AnswerMessageBox(c.answer);
    if (c.editor) responder.AnswerCancel();
    RunLayerExchange(*window, Flow(TExchangeRight::Import, TExportFolder::None, c.report, true, c.succeeds));
    // Index of the next expected modal window, the question before the editor. A failed run
    // answered with IDYES takes it from 0 to 2, a report shown at once from 0 to 1. The closing
    // comparison with the number shown proves that nothing else appeared.
    std::size_t next = 0;
    if (c.answer != 0) {
      ASSERT_GT(responder.Shown().size(), next);
      EXPECT_EQ(responder.Shown()[next].kind, TModalKind::MessageBox);
      EXPECT_EQ(responder.Shown()[next].text, kReportQuestion);
      EXPECT_EQ(responder.Shown()[next].caption, c.caption);
      EXPECT_EQ(responder.Shown()[next].flags, MB_YESNOCANCEL | MB_ICONQUESTION);
      ++next;
    }
    if (c.editor) {
      ASSERT_GT(responder.Shown().size(), next);
      EXPECT_EQ(responder.Shown()[next].kind, TModalKind::Form);
      EXPECT_EQ(responder.Shown()[next].caption, "raport.txt");
      ++next;
    }
    EXPECT_EQ(responder.Shown().size(), next);
  }
}

// The exception leaves RunLayerExchange unchanged, and the destructor's flag shows that the run
// did not outlive the call.
TEST_F(LayerExchangeTest, AWorkersErrorReachesTheItemsHandlerAfterTheRunIsFreed) {
  struct TRaisingRun : TLayerExchangeRun {
    explicit TRaisingRun(bool& Freed) : freed(Freed) {}
    ~TRaisingRun() override { freed = true; }
    bool ShowWindow(TNMDIChild&) override { return true; }
    bool Run(TNMDIChild&, const std::string&) override { throw std::runtime_error("Nie można otworzyć pliku"); }
    bool& freed;
  };
  bool freed = false;
  TLayerExchangeFlow flow;
  flow.Make = [&] { return std::make_unique<TRaisingRun>(freed); };
  EXPECT_THROW(RunLayerExchange(*window, flow), std::runtime_error);
  EXPECT_TRUE(freed);
}

TEST_F(LayerExchangeTest, TheMapIsDrawnAgainAfterAnImportWhateverItsOutcome) {
  struct Case {
    bool redraw;
    bool ok;        // the window closed with OK
    bool succeeds;  // the run
  };
  const Case cases[] = {
      {true, true, true}, {true, true, false}, {true, false, true}, {false, true, true}, {false, true, false}};
  for (const Case& c : cases) {
    TLayerExchangeFlow flow = Flow(TExchangeRight::Import, TExportFolder::None, TExchangeReport::None, c.ok, c.succeeds);
    flow.Redraw = c.redraw;
    // Redraws are compared as a difference, since the view's counter keeps growing from case to
    // case.
    const int before = window->View().FullRedraws();
    RunLayerExchange(*window, flow);
    // The expected value is one redraw when Redraw is set and the window was accepted, else none.
    // So {true, true, false} gives 1 although the run failed, while {true, false, true} gives 0
    // because the worker was never reached.
    EXPECT_EQ(window->View().FullRedraws() - before, c.redraw && c.ok ? 1 : 0)
        << c.redraw << c.ok << c.succeeds;
  }
  // A run that raises: drawn again all the same, the error going on.
  struct TRaisingRun : TLayerExchangeRun {
    bool ShowWindow(TNMDIChild&) override { return true; }
    bool Run(TNMDIChild&, const std::string&) override { throw std::runtime_error("Błąd zapisu warstwy"); }
  };
  TLayerExchangeFlow raising;
  raising.Redraw = true;
  raising.Make = [] { return std::make_unique<TRaisingRun>(); };
  const int before = window->View().FullRedraws();
  EXPECT_THROW(RunLayerExchange(*window, raising), std::runtime_error);
  EXPECT_EQ(window->View().FullRedraws() - before, 1);
}

TEST_F(LayerExchangeTest, AnItemIsEnabledOnlyWhileItsCommandIsInstalled) {
  TMenuItem* item = window->Item("ImportPikiety");
  ASSERT_NE(item, nullptr);
  EXPECT_FALSE(TNMDIChild::LayerCommandInstalled("ImportPikiety"));
  EXPECT_FALSE(item->Enabled());
  int ran = 0;
  // The command table belongs to the class, not to a window, so installing here affects every open
  // window. The lambda refers to this test's local counter and must be removed from the table
  // before the test ends.
  TNMDIChild::SetLayerCommand("ImportPikiety", [&](TNMDIChild& Window) {
    EXPECT_EQ(&Window, window);
    ++ran;
  });
  // The open window follows at once, and a window opened later starts so.
  EXPECT_TRUE(item->Enabled());
  item->Click();
  EXPECT_EQ(ran, 1);
  ASSERT_TRUE(frame->OpenDatabaseSet("Przyklad", nullptr));
  Application().ProcessMessages();
  TNMDIChild* second = ActiveNMDIChild();
  ASSERT_NE(second, window);
  EXPECT_TRUE(second->Item("ImportPikiety")->Enabled());
  EXPECT_FALSE(second->Item("ImportText")->Enabled());
  TNMDIChild::SetLayerCommand("ImportPikiety", {});
  EXPECT_FALSE(item->Enabled());
  EXPECT_FALSE(second->Item("ImportPikiety")->Enabled());
  // A click on the disabled item runs nothing, so the count stays at 1.
  item->Click();
  EXPECT_EQ(ran, 1);
}

TEST_F(LayerExchangeTest, TheItemsCommandShowsWhatItRaises) {
  TNMDIChild::SetLayerCommand("ExportText", [](TNMDIChild&) { throw std::runtime_error("Błąd zapisu pliku"); });
  {
    TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    responder.AnswerMessageBox(IDOK);
    window->Item("ExportText")->Click();
    ASSERT_EQ(responder.Shown().size(), 1u);
    // Searched for as a part of the text, so the message may carry more words around the error.
    EXPECT_NE(responder.Shown()[0].text.find("Błąd zapisu pliku"), std::string::npos);
  }
  // An empty function uninstalls the command; left in the shared table it would still be there for
  // later tests.
  TNMDIChild::SetLayerCommand("ExportText", {});
}

}  // namespace
