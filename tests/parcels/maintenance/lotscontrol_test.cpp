// "Kontrola danych": the window (its start, the report file's dialog, the
// keyboard), the refusals of an index rebuild or a repair before any file
// is touched, a report alone on a read-only base by a user without rights,
// "Anuluj" at the backup question, a clean base said so and a damaged one's
// report shown in the text editor.
#include "parcels/maintenance/lotscontrol.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cadastre/group/lots_fixture.h"
#include "cadastre/group/lotsdb.h"
#include "cadbase/database.h"
#include "cadbase/small_base.h"
#include "common/accelerators.h"
#include "common/fail.h"
#include "common/form_focus.h"
#include "common/scratch_folder.h"
#include "parcels/maintenance/maint_fixture.h"
#include "platform/files/files.h"
#include "platform/gui/app/help.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"

namespace lotscontrol_test {

using namespace platform;
using namespace maint_fixture;

constexpr char kLoadedText[] = "Nie można usuwać problemów w bazie kiedy są wybrane jakieś działki lub punkty";

class LotsControlTest : public ::testing::Test {
 protected:
  // The window answered with the boxes ticked as asked and the report file.
  void AnswerWindow(TScriptedResponder& Responder, bool Index, bool Control, bool Report) {
    Responder.AnswerForm(
        [=, this](TForm& F) {
          auto& w = dynamic_cast<TLotsControlWnd&>(F);
          if (Index) w.MakeIndex->Click();
          if (Control) w.MakeControl->Click();
          if (Report) w.MakeRaport->Click();
          w.RaportFile->SetText(report_);
          w.OkBtn->Click();
        },
        "Kontrola danych");
  }

  TRightsUsers users;
  ScratchFolder out;
  const std::string report_ = out / "kontrola.rap";
};

TEST_F(LotsControlTest, WindowStartsUntickedAndBrowsesForTheReport) {
  EnsureApplication();
  auto w = MakeForm<TLotsControlWnd>();
  EXPECT_EQ(w->Caption(), "Kontrola danych");
  EXPECT_EQ(w->HelpContext(), 352);
  EXPECT_EQ(w->MakeIndex->Caption(), "&Indeksowanie bazy działek");
  EXPECT_EQ(w->MakeControl->Caption(), "&Usuwanie problemów w bazie");
  EXPECT_EQ(w->MakeRaport->Caption(), "&Tworzenie raportu o problemach w bazie");
  EXPECT_EQ(w->RaportFileLabel->Caption(), "Plik z &raportem:");
  for (TCheckBox* box : {w->MakeIndex, w->MakeControl, w->MakeRaport}) EXPECT_FALSE(box->Checked());
  EXPECT_EQ(w->RaportFile->Text(), "kontrola.rap");
  EXPECT_TRUE(ControlAcceleratorClashes(*w).empty());

  TScriptedResponder responder(Fail);
  std::string title, proposed;
  unsigned options = 0;
  responder.AnswerDialog([&](TCommonDialog& D) {
    auto& save = dynamic_cast<TSaveDialog&>(D);
    title = save.Title();
    proposed = save.FileName();
    options = save.Options();
    save.SetFileName(report_);
    return true;
  });
  w->BrowseBtn->Click();
  EXPECT_EQ(title, "Podaj nazwę pliku z raportem");
  EXPECT_EQ(proposed, "kontrola.rap");
  EXPECT_TRUE(options & ofOverwritePrompt);
  EXPECT_TRUE(options & ofPathMustExist);
  EXPECT_EQ(w->RaportFile->Text(), report_);
  // A cancelled dialog keeps the name.
  responder.AnswerCancel();
  w->BrowseBtn->Click();
  EXPECT_EQ(w->RaportFile->Text(), report_);

  std::vector<int> topics;
  SetHelpHandler([&](const std::string&, int Context) { topics.push_back(Context); });
  std::string first;
  std::vector<std::string> tabs;
  responder.AnswerForm([&](TForm& F) {
    first = Focused(F);
    tabs = TabThrough(F, 8);
    w->HelpBtn->SetFocus();
    w->HelpBtn->SendKey(VK_SPACE);
    w->MakeIndex->SetFocus();
    w->MakeIndex->SendKey(VK_ESCAPE);
  });
  EXPECT_EQ(w->ShowModal(), mrCancel);
  SetHelpHandler(nullptr);
  EXPECT_EQ(first, "MakeIndex");
  EXPECT_EQ(tabs, (std::vector<std::string>{"MakeControl", "MakeRaport", "RaportFile", "BrowseBtn", "OkBtn",
                                            "CancelBtn", "HelpBtn", "MakeIndex"}));
  EXPECT_EQ(topics, std::vector<int>{352});
}

// An index rebuild or a repair is refused, in the order of the checks,
// with the base's files, the report and the chosen parcels untouched.
TEST_F(LotsControlTest, RefusalsComeBeforeAnyFileIsTouched) {
  TLotsScene scene;
  const std::string before = SmallBaseFilesText(scene.Dir.Path());
  for (const bool control : {false, true}) {
    for (const TRefusal& r : Refusals(kLoadedText)) {
      SCOPED_TRACE(std::string(r.What) + (control ? " repair" : " index"));
      Apply(scene, r);
      TScriptedResponder responder(Fail);
      AnswerWindow(responder, !control, control, true);
      responder.AnswerMessageBox(IDOK);
      RunLotsControl(*scene.Group);
      EXPECT_EQ(responder.Pending(), 0);
      ASSERT_EQ(responder.Shown().size(), 2u);
      EXPECT_EQ(responder.Shown()[1].text, r.Text);
      EXPECT_EQ(responder.Shown()[1].caption, r.ReadOnlyCaption ? "Nie można usunąć problemów w bazie" : "");
      EXPECT_EQ(responder.Shown()[1].flags, MB_OK | MB_ICONERROR);
      EXPECT_FALSE(FileExists(report_));
      EXPECT_EQ(SmallBaseFilesText(scene.Dir.Path()), before);
    }
  }
}

// A report alone needs no right and runs on a read-only base with parcels
// loaded: the clean base is said so; nothing ticked runs nothing.
TEST_F(LotsControlTest, ReportAloneRunsOnAReadOnlyBaseWithoutRights) {
  TLotsScene scene;
  scene.Group->Base().ReadOnly = true;
  scene.Group->Base().ClientId = kNoRights;
  scene.LoadAll();
  TScriptedResponder responder(Fail);
  AnswerWindow(responder, false, false, false);
  RunLotsControl(*scene.Group);
  EXPECT_EQ(responder.Shown().size(), 1u);
  EXPECT_FALSE(FileExists(report_));

  AnswerWindow(responder, false, false, true);
  responder.AnswerMessageBox(IDOK);
  RunLotsControl(*scene.Group);
  EXPECT_EQ(responder.Pending(), 0);
  ASSERT_EQ(responder.Shown().size(), 3u);
  EXPECT_EQ(responder.Shown()[2].text, "Nie wykryto żadnych błędów");
  EXPECT_EQ(responder.Shown()[2].caption, "");
  EXPECT_EQ(responder.Shown()[2].flags, MB_OK | MB_ICONINFORMATION);
  EXPECT_TRUE(FileExists(report_));
  EXPECT_EQ(scene.Group->Base().Error, 0);
}

// "Anuluj" at the backup question of a repair changes nothing and writes no
// report; "Nie" repairs without a copy.
TEST_F(LotsControlTest, CancelAtTheBackupQuestionChangesNothing) {
  TLotsScene scene;
  scene.Group->Base().ClientId = kBothRights;
  const std::string before = SmallBaseFilesText(scene.Dir.Path());
  TScriptedResponder responder(Fail);
  AnswerWindow(responder, false, true, true);
  responder.AnswerMessageBox(IDCANCEL);
  RunLotsControl(*scene.Group);
  EXPECT_EQ(responder.Pending(), 0);
  ASSERT_EQ(responder.Shown().size(), 2u);
  EXPECT_EQ(responder.Shown()[1].text, kBackupQuestion);
  EXPECT_EQ(responder.Shown()[1].flags, MB_YESNOCANCEL | MB_ICONQUESTION);
  EXPECT_EQ(SmallBaseFilesText(scene.Dir.Path()), before);
  EXPECT_FALSE(FileExists(report_));
}

// A base whose parcel has a ring that is not closed: the report is shown in
// the text editor, not "Nie wykryto żadnych błędów".
TEST_F(LotsControlTest, ProblemsFoundShowTheReport) {
  TLotsScene scene([](std::unique_ptr<TDataBase> Base, TLotsViewI& View, TConfig& Config) {
    const std::int32_t a = PutSmallPoint(*Base, "5-1", 100, 0);
    const std::int32_t b = PutSmallPoint(*Base, "5-2", 110, 0);
    const std::int32_t c = PutSmallPoint(*Base, "5-3", 110, 10);
    PutSmallLot(*Base, "6-1", {static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b),
                               static_cast<std::uint32_t>(c)});
    return std::make_unique<TLotsDB>(std::move(Base), kLotsMain, "", "ID", View, Config, "Główna baza", "");
  });
  TScriptedResponder responder(Fail);
  AnswerWindow(responder, false, false, true);
  std::string caption;
  responder.AnswerForm([&](TForm& F) {
    caption = F.Caption();
    F.SetModalResult(mrCancel);
  });
  RunLotsControl(*scene.Group);
  EXPECT_EQ(responder.Pending(), 0);
  for (const TShownModal& shown : responder.Shown()) EXPECT_NE(shown.kind, TModalKind::MessageBox) << shown.text;
  EXPECT_NE(caption.find("kontrola.rap"), std::string::npos) << caption;
  EXPECT_NE(ScratchFolder::Get(report_).find("6-1"), std::string::npos);
}

}  // namespace lotscontrol_test
