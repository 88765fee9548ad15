// Layers to parcels: not offered (and doing nothing) while no extraction is
// installed; the window (the dump's tree and three choices, the options of
// the points added, the checks of OK in their order, the keyboard); the
// command with a test extraction: the job it gets, the report file's
// dialog, the guard and the base's write transaction held during the
// extraction and released after it on every way out, and the report
// offered when it found errors.
#include "parcels/maintenance/layerstolots.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "cadastre/group/lots_fixture.h"
#include "cadastre/group/lotsdb.h"
#include "cadbase/database.h"
#include "cadbase/files/basefiles.h"
#include "cadbase/locks/lockmanager.h"
#include "common/accelerators.h"
#include "common/fail.h"
#include "common/form_focus.h"
#include "common/layer_view.h"
#include "controls/edits/combodesc.h"
#include "parcels/maintenance/maintcmds.h"
#include "platform/files/files.h"
#include "platform/gui/app/help.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_grids.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "shell/config/config.h"

namespace layerstolots_test {

using namespace platform;

class LayersToLotsTest : public ::testing::Test {
 protected:
  void TearDown() override { SetLayersToLotsExtraction({}); }

  std::unique_ptr<TLayersToLotsWnd> Window() {
    return MakeForm<TLayersToLotsWnd>(*v.view, settings, scene.Group->PointsService());
  }
  static void Choose(TLayersToLotsWnd& W, TWarstwaOgolna* Node, int Target) {
    W.WarstwyTree->SetSelected(Node != nullptr ? Node->GetTreeNode() : nullptr);
    W.ChooseClick(Target);
  }
  // Whether another opener sees the guard, and the base's write
  // transaction, held.
  bool GuardHeld() const { return Held(kLockFileName, kLockGuardOffset, 1); }
  bool FilesHeld() const { return Held(LotsDataFileName, 16, 116); }
  bool Held(std::string_view Name, std::uint64_t Offset, std::uint64_t Length) const {
    File probe;
    EXPECT_TRUE(probe.Open(scene.Dir / std::string(Name), FileAccess::Read, FileShare::DenyNone));
    return probe.IsLockedByOther(Offset, Length);
  }

  LayerViewEnvironment env;
  TestLayerView v;
  TConfig settings;
  TLotsScene scene;
};

TEST_F(LayersToLotsTest, NotOfferedWithoutAnExtraction) {
  EXPECT_FALSE(LayersToLotsOffered());
  TScriptedResponder responder(Fail);
  RunLayersToLots(*v.view, settings, *scene.Group);
  EXPECT_TRUE(responder.Shown().empty());
  SetLayersToLotsExtraction([](const TLayersToLotsJob&) { return false; });
  EXPECT_TRUE(LayersToLotsOffered());
  SetLayersToLotsExtraction({});
  EXPECT_FALSE(LayersToLotsOffered());
}

// The dump's options are hidden; the three choices, the first point
// (empty), the feature ("0", the base's features offered) and the
// stabilisation (clear) are shown; distinct accelerators.
TEST_F(LayersToLotsTest, WindowKeepsTheTreeAndThreeChoices) {
  scene.Group->Base().FeatureNames[12] = "słup";
  auto w = Window();
  EXPECT_EQ(w->Caption(), "Przeniesienie warstw do postaci działek");
  EXPECT_EQ(w->HelpContext(), 3314);
  for (TControl* c : std::initializer_list<TControl*>{w->WarstwyTree, w->LotsNumberButton, w->PointsNumberButton,
                                                      w->ConnectionsButton, w->FirstPoint, w->Feature, w->Stab})
    EXPECT_TRUE(c->Visible()) << c->Name();
  for (TControl* c : std::initializer_list<TControl*>{w->PointsButton, w->CutLotNumbers, w->CutPointNumbers,
                                                      w->CutLandLotNumbers, w->MoveAllConnections,
                                                      w->ChangePointsCoord, w->CutConnections, w->DefLineType,
                                                      w->SymbolsButton})
    EXPECT_FALSE(c->Visible()) << c->Name();
  EXPECT_EQ(w->FirstPointLabel->Caption(), "Po&czątkowy numer punktu:");
  EXPECT_EQ(w->FeatureLabel->Caption(), "Cec&hy dodawanych punktów:");
  EXPECT_EQ(w->Stab->Caption(), "Dodane punkty będą stab&ilizowane");
  EXPECT_EQ(w->FirstPoint->Text(), "");
  EXPECT_EQ(w->Feature->Text(), "0");
  EXPECT_NE(std::find(w->Feature->Items2.begin(), w->Feature->Items2.end(), "12 - słup"), w->Feature->Items2.end());
  EXPECT_FALSE(w->Stab->Checked());
  EXPECT_TRUE(ControlAcceleratorClashes(*w).empty());
  // A choice of the wrong kind is ignored.
  Choose(*w, v.line0, TLotsToLayersWnd::kLotNumbers);
  EXPECT_EQ(w->LotNumbersSub, nullptr);
  Choose(*w, v.text0, TLotsToLayersWnd::kConnections);
  EXPECT_EQ(w->ConnectionsSub, nullptr);
}

// OK's checks in their order, each keeping the window open: the layers
// (the point numbers may be replaced by a first point), the first point
// (a precinct alone stands for its point 0), the feature.
TEST_F(LayersToLotsTest, OkChecksTheLayersTheFirstPointAndTheFeature) {
  const struct {
    const char* What;
    bool LotNumbers, PointNumbers, Connections;
    const char* First;
    const char* Feature;
    const char* Message;  // null: OK closes
    const char* Focus;
  } cases[] = {
      {"nothing chosen", false, false, false, "", "0", kLayersToLotsNoLayers, nullptr},
      {"no connections", true, true, false, "", "0", kLayersToLotsNoLayers, nullptr},
      {"no parcel numbers", false, true, true, "", "0", kLayersToLotsNoLayers, nullptr},
      {"no point numbers, no first point", true, false, true, "", "0", kLayersToLotsNoLayers, nullptr},
      {"a wrong feature is checked after the layers", true, false, false, "", "x", kLayersToLotsNoLayers, nullptr},
      {"a precinct alone", true, false, true, "12", "0", nullptr, nullptr},
      {"a point number", true, false, true, "12-100", "5", nullptr, nullptr},
      {"point numbers chosen", true, true, true, "", "99", nullptr, nullptr},
      {"a first point beside point numbers is checked", true, true, true, "1.2.3", "0", kLayersToLotsBadPoint,
       "FirstPoint"},
      {"a first point too long", true, false, true, "123456789012345678901234567890", "0", kLayersToLotsBadPoint,
       "FirstPoint"},
      {"a wrong first point before a wrong feature", true, false, true, "1@", "x", kLayersToLotsBadPoint,
       "FirstPoint"},
      {"a feature that is no number", true, false, true, "12", "x", kLayersToLotsBadFeature, "Feature"},
      {"a feature past 99", true, false, true, "12", "100", kLayersToLotsBadFeature, "Feature"},
      {"a negative feature", true, false, true, "12", "-1", kLayersToLotsBadFeature, "Feature"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    auto w = Window();
    TScriptedResponder responder(Fail);
    std::string focused;
    responder.AnswerForm([&](TForm& F) {
      auto& f = dynamic_cast<TLayersToLotsWnd&>(F);
      if (c.LotNumbers) Choose(f, v.text0, TLotsToLayersWnd::kLotNumbers);
      if (c.PointNumbers) Choose(f, v.text0, TLotsToLayersWnd::kPointNumbers);
      if (c.Connections) Choose(f, v.line1, TLotsToLayersWnd::kConnections);
      f.FirstPoint->SetText(c.First);
      f.Feature->SetText(c.Feature);
      f.OkButton->SetFocus();
      f.OkButton->Click();
    });
    if (c.Message != nullptr) {
      responder.AnswerMessageBox(IDOK);
      responder.AnswerForm([&](TForm& F) {
        focused = Focused(F);
        dynamic_cast<TLayersToLotsWnd&>(F).CancelButton->Click();
      });
    }
    EXPECT_EQ(w->ShowModal(), c.Message != nullptr ? mrCancel : mrOk);
    EXPECT_EQ(responder.Pending(), 0);
    if (c.Message == nullptr) {
      EXPECT_EQ(responder.Shown().size(), 1u);
      continue;
    }
    ASSERT_EQ(responder.Shown().size(), 2u);
    EXPECT_EQ(responder.Shown()[1].text, c.Message);
    EXPECT_EQ(responder.Shown()[1].caption, "");
    EXPECT_EQ(responder.Shown()[1].flags, MB_OK | MB_ICONERROR);
    if (c.Focus != nullptr) {
      EXPECT_EQ(focused, c.Focus);
    }
  }
}

// The focus on the tree; Tab down the right column, then the buttons;
// "Pomoc" asks for topic 3314; Escape is "Anuluj".
TEST_F(LayersToLotsTest, Keyboard) {
  auto w = Window();
  std::vector<int> topics;
  SetHelpHandler([&](const std::string&, int Context) { topics.push_back(Context); });
  TScriptedResponder responder(Fail);
  std::string first;
  std::vector<std::string> tabs;
  responder.AnswerForm([&](TForm& F) {
    first = Focused(F);
    tabs = TabThrough(F, 11);
    w->HelpButton->SetFocus();
    w->HelpButton->SendKey(VK_SPACE);
    w->FirstPoint->SetFocus();
    w->FirstPoint->SendKey(VK_ESCAPE);
  });
  EXPECT_EQ(w->ShowModal(), mrCancel);
  SetHelpHandler(nullptr);
  EXPECT_EQ(first, "WarstwyTree");
  // The right column top to bottom after the tree, then the buttons.
  EXPECT_EQ(tabs, (std::vector<std::string>{"LotsNumberButton", "PointsNumberButton", "ConnectionsButton",
                                            "FirstPoint", "Feature", "Stab", "HelpButton", "OkButton",
                                            "CancelButton", "WarstwyTree", "LotsNumberButton"}));
  EXPECT_EQ(topics, std::vector<int>{3314});
}

// The command with a test extraction: the window, the report file's
// dialog, the job as chosen, the guard and the write transaction held
// during the extraction and released after it; errors offer the report
// ("Tak": the text editor on it).
TEST_F(LayersToLotsTest, CommandRunsTheExtractionUnderTheLocks) {
  ScratchFolder out;
  const std::string report = out / "WarBledy.rap";
  std::vector<TLayersToLotsJob> jobs;
  bool guardDuring = false, filesDuring = false;
  SetLayersToLotsExtraction([&](const TLayersToLotsJob& Job) {
    jobs.push_back(Job);
    guardDuring = GuardHeld();
    filesDuring = FilesHeld();
    File file;
    EXPECT_TRUE(file.Open(report, FileAccess::Write, FileShare::DenyWrite, FileCreation::CreateAlways));
    EXPECT_EQ(file.WriteAt(0, "blad\r\n", 6), 6);
    file.Close();
    return true;
  });
  TScriptedResponder responder(Fail);
  responder.AnswerForm([&](TForm& F) {
    auto& f = dynamic_cast<TLayersToLotsWnd&>(F);
    Choose(f, v.text0, TLotsToLayersWnd::kLotNumbers);
    Choose(f, v.line0, TLotsToLayersWnd::kConnections);
    f.FirstPoint->SetText("12");
    f.Feature->SetText("7");
    f.Stab->Click();
    f.OkButton->Click();
  });
  std::string title, proposed;
  unsigned options = 0;
  responder.AnswerDialog([&](TCommonDialog& D) {
    auto& save = dynamic_cast<TSaveDialog&>(D);
    title = save.Title();
    proposed = save.FileName();
    options = save.Options();
    save.SetFileName(report);
    return true;
  });
  responder.AnswerMessageBox(IDYES);
  std::string editor;
  responder.AnswerForm([&](TForm& F) {
    editor = F.Caption();
    F.SetModalResult(mrCancel);
  });
  RunLayersToLots(*v.view, settings, *scene.Group);
  EXPECT_EQ(responder.Pending(), 0);
  EXPECT_EQ(title, "Podaj nazwę pliku raportem o błędach");
  EXPECT_EQ(proposed, "WarBledy.rap");
  EXPECT_TRUE(options & ofOverwritePrompt);
  EXPECT_TRUE(options & ofPathMustExist);
  ASSERT_EQ(jobs.size(), 1u);
  const TLayersToLotsJob& job = jobs[0];
  EXPECT_EQ(job.Group, scene.Group.get());
  EXPECT_EQ(job.LotNumbers, v.text0);
  EXPECT_EQ(job.PointNumbers, nullptr);
  EXPECT_EQ(job.Connections, v.line0);
  EXPECT_EQ(job.Operat, 0);
  EXPECT_EQ(job.Feature, 7);
  EXPECT_TRUE(job.Stab);
  EXPECT_EQ(job.FirstPoint, "12");
  EXPECT_EQ(job.ReportFile, report);
  EXPECT_TRUE(guardDuring);
  EXPECT_TRUE(filesDuring);
  EXPECT_FALSE(GuardHeld());
  EXPECT_FALSE(FilesHeld());
  ASSERT_GE(responder.Shown().size(), 3u);
  const TShownModal& question = responder.Shown()[2];
  EXPECT_EQ(question.text, "Wykryto błędy. Wyświetlić plik z raportem ?");
  EXPECT_EQ(question.caption, "Przeniesienie nie może zostać przeprowadzone");
  EXPECT_EQ(question.flags, MB_YESNOCANCEL | MB_ICONQUESTION);
  EXPECT_NE(editor.find("WarBledy.rap"), std::string::npos) << editor;
}

// An extraction that raises: the locks are released, then its message is
// said; a cancelled report dialog runs nothing; no errors ask nothing.
TEST_F(LayersToLotsTest, LocksReleasedOnEveryWayOut) {
  ScratchFolder out;
  int runs = 0;
  bool raise = true;
  SetLayersToLotsExtraction([&](const TLayersToLotsJob&) -> bool {
    ++runs;
    if (raise) throw std::runtime_error("Nie można odczytać warstwy");
    return false;
  });
  const auto answerWindow = [&](TScriptedResponder& R) {
    R.AnswerForm([&](TForm& F) {
      auto& f = dynamic_cast<TLayersToLotsWnd&>(F);
      Choose(f, v.text0, TLotsToLayersWnd::kLotNumbers);
      Choose(f, v.text0, TLotsToLayersWnd::kPointNumbers);
      Choose(f, v.line0, TLotsToLayersWnd::kConnections);
      f.OkButton->Click();
    });
  };
  TScriptedResponder responder(Fail);
  answerWindow(responder);
  responder.AnswerCancel();
  RunLayersToLots(*v.view, settings, *scene.Group);
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(responder.Pending(), 0);

  TScriptedResponder raising(Fail);
  answerWindow(raising);
  raising.AnswerFileName(out / "WarBledy.rap");
  raising.AnswerMessageBox(IDOK);
  RunLayersToLots(*v.view, settings, *scene.Group);
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(GuardHeld());
  EXPECT_FALSE(FilesHeld());
  ASSERT_EQ(raising.Shown().size(), 3u);
  EXPECT_EQ(raising.Shown()[2].text, "Nie można odczytać warstwy");
  EXPECT_EQ(raising.Shown()[2].flags, MB_OK | MB_ICONERROR);

  raise = false;
  TScriptedResponder clean(Fail);
  answerWindow(clean);
  clean.AnswerFileName(out / "WarBledy.rap");
  RunLayersToLots(*v.view, settings, *scene.Group);
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(clean.Shown().size(), 2u);
  EXPECT_FALSE(GuardHeld());
  EXPECT_FALSE(FilesHeld());
}

}  // namespace layerstolots_test
