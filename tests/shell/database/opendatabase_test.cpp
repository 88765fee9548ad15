// Opening and closing sets: "&Otwórz bazę" with the chooser and the set
// opened last preselected, the chosen set in a new document window or in
// the active one, a cancelled save question keeping the old set and
// leaving no new set open, a set that cannot be opened told without a
// window, an empty description captioning the window with the identifier,
// "&Zamknij bazę".
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/example_set_folder.h"
#include "common/fail.h"
#include "common/first_layer.h"
#include "common/scratch_folder.h"
#include "controls/smallwnd.h"
#include "foundation/settings/settings.h"
#include "layers/tree/layertree.h"
#include "layers/tree/sublayer.h"
#include "objects/libraries/linestylelib.h"
#include "objects/libraries/symbollib.h"
#include "platform/files/inifile.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/app/responder.h"
#include "shell/database/dbchooser.h"
#include "shell/frame/mainform.h"
#include "layers/store/layerapi.h"
#include "shell/document/mdichild.h"
#include "view/core/tvview.h"
#include "view/core/viewcfg.h"

namespace {

using namespace platform;

// Each test runs a real main form on its own copy of the example set. SetUp writes the ini files
// before the settings object and the form that use them are made, and TearDown takes everything
// down in the reverse direction. Modal windows are answered by handlers queued beforehand, so a
// test queues its answers and then clicks.
class OpenDatabaseTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Has to come first: the block below copies the section "Przyklad" out of baza.ini, so the
    // example set must already be in place.
    exampleSet_.emplace(scratch_ / "set");
    {
      // A second set, which the test takes out of the file while the
      // chooser shows it.
      TIniFile ini("baza.ini");
      ini.WriteString("baza", "Brak", "Zbiór bez sekcji");
      // The example set once more under an identifier without a
      // description.
      for (const std::string& key : ini.ReadSection("Przyklad")) ini.WriteString("Bez", key, ini.ReadString("Przyklad", key, ""));
      ini.WriteString("baza", "Bez", "");
      ini.UpdateFile();
      TIniFile settings("tolvika.ini");
      settings.WriteInteger("Okno", "RozmiarX", 300);
      settings.WriteInteger("Okno", "RozmiarY", 200);
      // The sizes have to be in the file before the settings object is built from it below.
      settings.UpdateFile();
    }
    SetGlobalnaKonfiguracja(std::make_unique<TGlobalnaKonfiguracja>("tolvika.ini"));
    // This configuration is held outside the fixture, so a set opened by an earlier test could
    // otherwise be preselected; the test expects "" from its first chooser.
    TvViewCfg().LastBase.clear();
    form = MakeForm<TMainForm>();
    form->BazaFile = "baza.ini";
    Application().SetMainForm(form.get());
    form->Show();
    Application().ProcessMessages();
  }
  void TearDown() override {
    // The application must let go of the form before the form is destroyed, or it would keep a
    // dangling pointer. Messages posted during destruction are pumped while the managers and
    // settings still exist.
    Application().SetMainForm(nullptr);
    form.reset();
    PumpPostedMessages();
    ReleaseSymbolManager();
    ReleaseLineManager();
    FreeGlobalnaKonfiguracja();
    exampleSet_.reset();
  }

  // Answers the chooser: notes the identifier it came up with, chooses Id
  // (none: Anuluj) and sets "Nowe okno".
  void Choose(TScriptedResponder& Responder, std::optional<std::string> Id, bool NewWindow,
              std::function<void()> Meanwhile = {}) {
    // Only queues the handler, which runs later, when the chooser opens inside OpenDatabaseClick.
    // Id, NewWindow and Meanwhile are therefore captured by value: the parameters are gone by
    // then.
    Responder.AnswerForm(
        [this, Id, NewWindow, Meanwhile](TForm& form) {
          if (Meanwhile) Meanwhile();
          auto& d = dynamic_cast<TChBaseDlg&>(form);
          // Noted before the cancel branch, so a cancelled chooser leaves an entry too.
          preselected.push_back(d.BaseId());
          if (!Id) {
            d.CancelBtn->Click();
            return;
          }
          d.SelectBaseId(*Id);
          d.NewWindowCB->SetChecked(NewWindow);
          d.OKBtn->Click();
        },
        "Wybór bazy");
  }

  ScratchFolder scratch_;
  std::optional<ExampleSetFolder> exampleSet_;
  std::unique_ptr<TMainForm> form;
  std::vector<std::string> preselected;
};

// One continuous scenario: each block starts from the windows and open sets the previous one left,
// so blocks cannot be reordered or dropped alone. The number of open sets goes 0, 1, 1, 1, 2, 2,
// then 1 and 0 as the windows are closed.
TEST_F(OpenDatabaseTest, ChooserOpensTheSetInANewWindowOrInTheActiveOne) {
  std::string description;
  form->Store().GetBaseNames("Przyklad", description);
  // With an empty description the caption would be the identifier, and the caption checks below
  // would not tell the two cases apart.
  ASSERT_FALSE(description.empty());
  {
    SCOPED_TRACE("cancelled");
    TScriptedResponder responder(Fail);
    Choose(responder, std::nullopt, false);
    form->OpenDatabaseClick();
    EXPECT_TRUE(form->Documents().empty());
    EXPECT_EQ(form->Store().BaseCount(), 0u);
  }
  {
    SCOPED_TRACE("no window yet: a new one whatever \"Nowe okno\" says");
    TScriptedResponder responder(Fail);
    Choose(responder, "Przyklad", false);
    form->OpenDatabaseClick();
    Application().ProcessMessages();
    ASSERT_EQ(form->Documents().size(), 1u);
    EXPECT_EQ(form->Documents()[0]->Caption(), description);
    EXPECT_EQ(form->ActiveMDIChild(), form->Documents()[0]);
    EXPECT_EQ(form->Store().BaseCount(), 1u);
    EXPECT_TRUE(form->CloseBase->Enabled());
  }
  // Kept for the whole test: replacing the set reuses this window object. The layer below belongs
  // to the set shown now, so it is used only until that set is replaced.
  TMDIChild* first = form->Documents()[0];
  TWarstwa* layer = FirstLayer(*first->View().Root());
  ASSERT_NE(layer, nullptr);
  {
    SCOPED_TRACE("into the active window, the save question cancelled: the old set stays, no set left open");
    // The changed flag is what brings up the save question when the set is about to be replaced.
    layer->Sublayer(0)->SetFlag(kNodeChanged);
    TScriptedResponder responder(Fail);
    Choose(responder, "Bez", false);
    responder.AnswerForm([](TForm& form) { dynamic_cast<TYesNoAll&>(form).CancelBtn->Click(); }, "Potwierdź");
    form->OpenDatabaseClick();
    EXPECT_EQ(form->Documents(), std::vector<TMDIChild*>{first});
    EXPECT_EQ(first->View().Baza(), "Przyklad");
    EXPECT_EQ(first->Caption(), description);
    EXPECT_TRUE(layer->Sublayer(0)->IsChanged());
    EXPECT_EQ(responder.Pending(), 0);
    EXPECT_EQ(form->Store().BaseCount(), 1u);
    // Cleared so that the next block replaces the set without a question; its responder has no
    // answer queued for one.
    layer->Sublayer(0)->ClearFlag(kNodeChanged);
  }
  {
    SCOPED_TRACE("into the active window: the set replaced, the caption follows (the identifier: no description)");
    TScriptedResponder responder(Fail);
    Choose(responder, "Bez", false);
    form->OpenDatabaseClick();
    EXPECT_EQ(form->Documents(), std::vector<TMDIChild*>{first});
    EXPECT_EQ(first->View().Baza(), "Bez");
    EXPECT_EQ(first->Caption(), "Bez");
    EXPECT_EQ(form->Store().BaseCount(), 1u);
    EXPECT_EQ(responder.Pending(), 0);
  }
  {
    SCOPED_TRACE("\"Nowe okno\": a second window");
    TScriptedResponder responder(Fail);
    Choose(responder, "Przyklad", true);
    form->OpenDatabaseClick();
    Application().ProcessMessages();
    ASSERT_EQ(form->Documents().size(), 2u);
    EXPECT_EQ(form->Documents()[0], first);
    EXPECT_EQ(form->Store().BaseCount(), 2u);
  }
  {
    SCOPED_TRACE("a set that cannot be opened: told, no window made");
    TScriptedResponder responder(Fail);
    // Runs while the chooser is already open, so "Brak" can still be chosen although its entry has
    // just left the file.
    Choose(responder, "Brak", true, [] {
      TIniFile ini("baza.ini");
      ini.DeleteKey("baza", "Brak");
      ini.UpdateFile();
    });
    responder.AnswerMessageBox(IDOK);
    form->OpenDatabaseClick();
    EXPECT_EQ(form->Documents().size(), 2u);
    // The chooser itself counts as the first thing shown, so the message is at index 1.
    ASSERT_EQ(responder.Shown().size(), 2u);
    EXPECT_EQ(responder.Shown()[1].kind, TModalKind::MessageBox);
    EXPECT_EQ(form->Store().BaseCount(), 2u);
  }
  // Each chooser came up with the set opened last.
  EXPECT_EQ(preselected, (std::vector<std::string>{"", "", "Przyklad", "Przyklad", "Bez", "Przyklad"}));

  {
    SCOPED_TRACE("leaving the program asks each window about its changed layers; Anuluj keeps it");
    TWarstwa* changed = FirstLayer(*form->Documents()[1]->View().Root());
    changed->Sublayer(0)->SetFlag(kNodeChanged);
    TScriptedResponder responder(Fail);
    responder.AnswerForm([](TForm& form) { dynamic_cast<TYesNoAll&>(form).CancelBtn->Click(); }, "Potwierdź");
    EXPECT_FALSE(form->CloseQuery());
    EXPECT_EQ(responder.Pending(), 0);
    EXPECT_EQ(form->Documents().size(), 2u);
    EXPECT_TRUE(changed->Sublayer(0)->IsChanged());
    changed->Sublayer(0)->ClearFlag(kNodeChanged);
    // CloseQuery only asks: with no changed layer it agrees without a question, and both windows
    // are still there for the next block.
    EXPECT_TRUE(form->CloseQuery());
  }
  {
    SCOPED_TRACE("\"&Zamknij bazę\" closes the active window and its set");
    TMDIChild* active = dynamic_cast<TMDIChild*>(form->ActiveMDIChild());
    ASSERT_NE(active, nullptr);
    form->CloseBase->Click();
    // Messages are processed before and after the posted ones are pumped, so that work queued by
    // either round is done before the counts are read.
    Application().ProcessMessages();
    PumpPostedMessages();
    Application().ProcessMessages();
    EXPECT_EQ(form->Documents().size(), 1u);
    EXPECT_EQ(form->Store().BaseCount(), 1u);
  }
  {
    SCOPED_TRACE("the last one closed: the frame's document controls go off");
    form->CloseBase->Click();
    Application().ProcessMessages();
    PumpPostedMessages();
    Application().ProcessMessages();
    EXPECT_TRUE(form->Documents().empty());
    EXPECT_EQ(form->Store().BaseCount(), 0u);
    EXPECT_FALSE(form->CloseBase->Enabled());
  }
}

}  // namespace
