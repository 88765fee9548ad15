// The frame's "&Otwórz bazę": the chooser with the set opened last
// preselected, the chosen set in a new map window or in place of the open
// one, a cancelled save question keeping the old window, a set that cannot
// be opened told without a window.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/example_set_folder.h"
#include "common/scratch_folder.h"
#include "controls/smallwnd.h"
#include "foundation/settings/settings.h"
#include "layers/tree/layertree.h"
#include "layers/tree/sublayer.h"
#include "objects/linestylelib.h"
#include "objects/symbollib.h"
#include "platform/files/inifile.h"
#include "platform/gui/application.h"
#include "platform/gui/controls_std.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/responder.h"
#include "shell/dbchooser.h"
#include "shell/mainform.h"
#include "shell/mapwindow.h"
#include "view/tvview.h"
#include "view/viewcfg.h"

namespace {

using namespace platform;

void Fail(const std::string& failure) { ADD_FAILURE() << failure; }

// The first layer of a group, depth first.
TWarstwa* FirstLayer(TGrupaWarstw& Group) {
  for (int i = 0; i < Group.GetCount(); ++i) {
    if (auto* layer = dynamic_cast<TWarstwa*>(Group.GetItem(i))) return layer;
    if (auto* inner = dynamic_cast<TGrupaWarstw*>(Group.GetItem(i)))
      if (TWarstwa* found = FirstLayer(*inner)) return found;
  }
  return nullptr;
}

class OpenDatabaseTest : public ::testing::Test {
protected:
  void SetUp() override {
    exampleSet_.emplace(scratch_ / "set");
    {
      // A second set, which the test takes out of the file while the
      // chooser shows it.
      TIniFile ini("baza.ini");
      ini.WriteString("baza", "Brak", "Zbiór bez sekcji");
      ini.UpdateFile();
      TIniFile settings("tolvika.ini");
      settings.WriteInteger("Okno", "RozmiarX", 300);
      settings.WriteInteger("Okno", "RozmiarY", 200);
      settings.UpdateFile();
    }
    SetGlobalnaKonfiguracja(std::make_unique<TGlobalnaKonfiguracja>("tolvika.ini"));
    TvViewCfg().LastBase.clear();
    form = MakeForm<TMainForm>();
    form->BazaFile = "baza.ini";
  }
  void TearDown() override {
    form.reset();
    ReleaseSymbolManager();
    ReleaseLineManager();
    FreeGlobalnaKonfiguracja();
    exampleSet_.reset();
  }

  // Answers the chooser: notes the identifier it came up with, chooses Id
  // (none: Anuluj) and sets "Nowe okno".
  void Choose(TScriptedResponder& Responder, std::optional<std::string> Id, bool NewWindow,
              std::function<void()> Meanwhile = {}) {
    Responder.AnswerForm(
        [this, Id, NewWindow, Meanwhile](TForm& form) {
          if (Meanwhile) Meanwhile();
          auto& d = dynamic_cast<TChBaseDlg&>(form);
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

TEST_F(OpenDatabaseTest, ChooserOpensTheSetInANewWindowOrInPlaceOfTheOpenOne) {
  {
    SCOPED_TRACE("cancelled");
    TScriptedResponder responder(Fail);
    Choose(responder, std::nullopt, false);
    form->OpenDatabaseClick();
    EXPECT_TRUE(form->MapWindows().empty());
  }
  {
    SCOPED_TRACE("no window yet: a new one whatever \"Nowe okno\" says");
    TScriptedResponder responder(Fail);
    Choose(responder, "Przyklad", false);
    form->OpenDatabaseClick();
    ASSERT_EQ(form->MapWindows().size(), 1u);
    EXPECT_EQ(form->MapWindows()[0]->Caption(), "Tolvika - Przyklad");
  }
  TMapWindow* first = form->MapWindows()[0];
  TWarstwa* layer = FirstLayer(*first->View().Root());
  ASSERT_NE(layer, nullptr);
  {
    SCOPED_TRACE("in place, the save question cancelled: the old window stays");
    layer->Sublayer(0)->SetFlag(kNodeChanged);
    TScriptedResponder responder(Fail);
    Choose(responder, "Przyklad", false);
    responder.AnswerForm([](TForm& form) { dynamic_cast<TYesNoAll&>(form).CancelBtn->Click(); }, "Potwierdź");
    form->OpenDatabaseClick();
    EXPECT_EQ(form->MapWindows(), std::vector<TMapWindow*>{first});
    EXPECT_TRUE(layer->Sublayer(0)->IsChanged());
    EXPECT_EQ(responder.Pending(), 0);
    layer->Sublayer(0)->ClearFlag(kNodeChanged);
  }
  {
    SCOPED_TRACE("\"Nowe okno\": a second window");
    TScriptedResponder responder(Fail);
    Choose(responder, "Przyklad", true);
    form->OpenDatabaseClick();
    ASSERT_EQ(form->MapWindows().size(), 2u);
    EXPECT_EQ(form->MapWindows()[0], first);
  }
  {
    SCOPED_TRACE("a set that cannot be opened: told, no window made");
    TScriptedResponder responder(Fail);
    // Taken out of "baza.ini" while the chooser still lists it.
    Choose(responder, "Brak", true, [] {
      TIniFile ini("baza.ini");
      ini.DeleteKey("baza", "Brak");
      ini.UpdateFile();
    });
    responder.AnswerMessageBox(IDOK);
    form->OpenDatabaseClick();
    EXPECT_EQ(form->MapWindows().size(), 2u);
    ASSERT_EQ(responder.Shown().size(), 2u);
    EXPECT_EQ(responder.Shown()[1].kind, TModalKind::MessageBox);
  }
  {
    SCOPED_TRACE("in place of the newest window, nothing changed: no question");
    TScriptedResponder responder(Fail);
    Choose(responder, "Przyklad", false);
    form->OpenDatabaseClick();
    ASSERT_EQ(form->MapWindows().size(), 2u);
    EXPECT_EQ(form->MapWindows()[0], first);
    EXPECT_EQ(form->MapWindows()[1]->Caption(), "Tolvika - Przyklad");
    EXPECT_EQ(responder.Pending(), 0);
  }
  // Nothing was opened before the first; each later chooser came up with
  // the set opened last.
  EXPECT_EQ(preselected, (std::vector<std::string>{"", "", "Przyklad", "Przyklad", "Przyklad", "Przyklad"}));
}

}  // namespace
