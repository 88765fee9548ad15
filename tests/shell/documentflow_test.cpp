// A user's whole way through one set, offscreen: the main form started on
// the example profile, the set opened through the chooser, a sublayer made
// active by an activity-menu action, a line drawn with "&Linia", undone and
// redone with the frame's buttons, saved by the auto-save tick, the window
// closed without a question and the set opened again: the line is there
// with its identifier.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "common/example_set_folder.h"
#include "common/fail.h"
#include "common/scratch_folder.h"
#include "controls/toolbars/toolbarbutton.h"
#include "foundation/settings/profile.h"
#include "foundation/settings/settings.h"
#include "layers/store/layerapi.h"
#include "layers/tree/layertree.h"
#include "layers/tree/objectlist.h"
#include "layers/tree/sublayer.h"
#include "objects/libraries/linestylelib.h"
#include "objects/kinds/styledlines.h"
#include "objects/libraries/symbollib.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/app/messages.h"
#include "platform/gui/app/responder.h"
#include "shell/database/dbchooser.h"
#include "shell/frame/mainform.h"
#include "shell/document/mdichild.h"
#include "ui/activityrecord.h"
#include "view/tools/newtools.h"
#include "view/core/tvview.h"

namespace {

namespace fs = std::filesystem;
using namespace platform;

TPodwarstwa* Sublayer(TGrupaWarstw& Group, const std::string& Layer, int Index) {
  for (int i = 0; i < Group.GetCount(); ++i) {
    if (auto* layer = dynamic_cast<TWarstwa*>(Group.GetItem(i)))
      if (layer->Name == Layer) return layer->Sublayer(Index);
    if (auto* inner = dynamic_cast<TGrupaWarstw*>(Group.GetItem(i)))
      if (TPodwarstwa* found = Sublayer(*inner, Layer, Index)) return found;
  }
  return nullptr;
}

int Count(TPodwarstwa& Sub) { return Sub.Objects() != nullptr ? Sub.Objects()->Count() : 0; }

class DocumentFlow : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureApplication();
    exampleSet_.emplace(scratch_ / "set");
    // The example profile: its settings file beside the set, its menus in
    // ..\Menu, no users folder (the current folder's files are the
    // profile's).
    fs::copy_file(fs::path(TOLVIKA_EXAMPLE_MENUS).parent_path() / "tolvika.ini", "tolvika.ini",
                  fs::copy_options::overwrite_existing);
    fs::copy(TOLVIKA_EXAMPLE_MENUS, scratch_ / "Menu", fs::copy_options::recursive);
    saved_ = ProfileEnvironment();
    ClearProfile();
    ProfileEnvironment().ProgramFolder = scratch_ / "set";
    ProfileEnvironment().UseLoginName = false;
    ProfileEnvironment().UserName = "jan";
    ProfileEnvironment().PickProfile = [](const std::vector<std::string>&) { return 0; };
    ProfileEnvironment().Terminate = [] {};
  }
  void TearDown() override {
    Application().SetMainForm(nullptr);
    form.reset();
    PumpPostedMessages();
    ReleaseSymbolManager();
    ReleaseLineManager();
    DiscardGlobalnaKonfiguracja();
    ClearProfile();
    ProfileEnvironment() = saved_;
    exampleSet_.reset();
  }

  // "&Otwórz bazę", the chooser answered with the example set.
  TMDIChild* OpenThroughTheChooser() {
    TScriptedResponder responder(Fail);
    responder.AnswerForm(
        [](TForm& form) {
          auto& d = dynamic_cast<TChBaseDlg&>(form);
          d.SelectBaseId("Przyklad");
          d.OKBtn->Click();
        },
        "Wybór bazy");
    form->OpenDatabase->Click();
    Application().ProcessMessages();
    EXPECT_EQ(responder.Pending(), 0);
    return form->Documents().empty() ? nullptr : form->Documents().back();
  }

  ScratchFolder scratch_;
  std::optional<ExampleSetFolder> exampleSet_;
  TProfileEnvironment saved_;
  std::unique_ptr<TMainForm> form;
};

TEST_F(DocumentFlow, DrawUndoRedoSaveCloseAndReopen) {
  form = MakeForm<TMainForm>();
  form->FormCreate();
  ASSERT_FALSE(form->EndAtOnce());
  form->LoggedUserNo = 0;
  Application().SetMainForm(form.get());
  form->Show();
  Application().ProcessMessages();
  ASSERT_FALSE(form->AMenus.empty());

  TMDIChild* document = OpenThroughTheChooser();
  ASSERT_NE(document, nullptr);
  TTvView& view = document->View();

  // The activity menu's action makes DZIALKI's first sublayer the active
  // line sublayer.
  TActivityRecord record;
  record.Typ = 1;
  record.Warstwa = "DZIALKI";
  record.Podwarstwa = 0;
  record.Katalog = "Ewidencja";
  document->ExecuteMenuCommand(ActivityBit(apTyp) | ActivityBit(apWarstwa) | ActivityBit(apPodwarstwa) |
                                   ActivityBit(apKatalog),
                               record, nullptr);
  Application().ProcessMessages();
  TPodwarstwa* sublayer = Sublayer(*view.Root(), "DZIALKI", 0);
  ASSERT_NE(sublayer, nullptr);
  ASSERT_EQ(static_cast<TPodwarstwa*>(view.ActiveLine), sublayer);
  ASSERT_TRUE(document->Linia->Enabled());
  const int before = Count(*sublayer);

  // "&Linia": the tool, the frame's button down, the line completed.
  document->Linia->Click();
  EXPECT_TRUE(form->AddLineB->Down());
  auto* tool = dynamic_cast<TNewGraphObjKrzyz*>(view.Krzyz());
  ASSERT_NE(tool, nullptr);
  auto* line = dynamic_cast<TLiniaSpecjalna*>(tool->Template());
  ASSERT_NE(line, nullptr);
  line->SetPoint1(TPointRec{5601400.0, 5823700.0, 0});
  line->SetPoint2(TPointRec{5601450.0, 5823760.0, 0});
  view.Krzyz()->Fire(true, TRealPoint{});
  view.ResetKrzyz();
  EXPECT_FALSE(form->AddLineB->Down());
  Application().ProcessMessages();
  ASSERT_EQ(Count(*sublayer), before + 1);
  EXPECT_TRUE(sublayer->IsChanged());
  EXPECT_TRUE(form->UndoSB->Enabled());
  EXPECT_EQ(form->UndoSB->Hint(), "Cofnij Dodanie");

  // The frame's buttons undo and redo it.
  form->UndoSB->Click();
  Application().ProcessMessages();
  EXPECT_EQ(Count(*sublayer), before);
  EXPECT_TRUE(form->RedoSB->Enabled());
  form->RedoSB->Click();
  Application().ProcessMessages();
  ASSERT_EQ(Count(*sublayer), before + 1);

  // The auto-save tick writes it.
  form->AutoSaveTimer().OnTimer();
  EXPECT_FALSE(sublayer->IsChanged());
  // The drawn line, as saved.
  const TDefSpecLinia* saved = nullptr;
  for (int i = 0; i < Count(*sublayer) && saved == nullptr; ++i) {
    auto* candidate = dynamic_cast<const TDefSpecLinia*>(sublayer->Objects()->Get(i));
    if (candidate != nullptr && candidate->P1.X == 5601400.0 && candidate->P2.Y == 5823760.0) saved = candidate;
  }
  ASSERT_NE(saved, nullptr);
  const std::uint32_t index = saved->GetIndex();
  const std::uint32_t ident = saved->GetIdent();

  // Closing asks nothing: everything is saved.
  {
    TScriptedResponder responder(Fail);
    form->CloseBase->Click();
    Application().ProcessMessages();
    PumpPostedMessages();
    Application().ProcessMessages();
  }
  EXPECT_TRUE(form->Documents().empty());
  EXPECT_EQ(form->Store().BaseCount(), 0u);

  // Opened again: the line is there with its identifier.
  document = OpenThroughTheChooser();
  ASSERT_NE(document, nullptr);
  TPodwarstwa* reread = Sublayer(*document->View().Root(), "DZIALKI", 0);
  ASSERT_NE(reread, nullptr);
  EXPECT_EQ(Count(*reread), before + 1);
  const TDefSpecLinia* found = nullptr;
  // The object under the identifier the saved line had.
  for (int i = 0; i < Count(*reread) && found == nullptr; ++i)
    if (reread->Objects()->Get(i)->GetIndex() == index)
      found = dynamic_cast<const TDefSpecLinia*>(reread->Objects()->Get(i));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->GetIdent(), ident);
  EXPECT_EQ(found->P1.X, 5601400.0);
  EXPECT_EQ(found->P1.Y, 5823700.0);
  EXPECT_EQ(found->P2.X, 5601450.0);
  EXPECT_EQ(found->P2.Y, 5823760.0);
}

}  // namespace
