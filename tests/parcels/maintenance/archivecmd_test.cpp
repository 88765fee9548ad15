// "Usuwanie działek i punktów archiwalnych": the moment read from the date
// window (an unreadable one gives "Błędna postać daty" and touches
// nothing), the refusals before the date window, the date window's texts,
// "Anuluj" at the backup question, and a real run on the example set that
// leaves no archived parcel behind.
#include "parcels/maintenance/archivecmd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cadastre/group/lots_fixture.h"
#include "cadastre/group/lotsdb.h"
#include "cadastre/view/example_window.h"
#include "cadbase/database.h"
#include "cadbase/loading/dataservice.h"
#include "cadbase/small_base.h"
#include "common/fail.h"
#include "foundation/storage/recordfile.h"
#include "parcels/maintenance/maint_fixture.h"
#include "parcels/maintenance/maintcmds.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "shell/panel/dateswnd.h"

namespace archivecmd_test {

using namespace platform;
using namespace maint_fixture;

constexpr char kLoadedText[] = "Nie można usuwać archiwum kiedy są wybrane jakieś działki lub punkty";

TEST(ArchiveMoment, ReadsOnlyWholeDatesAndHours) {
  const struct {
    const char* Date;
    const char* Time;
    bool Read;
    TDateTimeRec Moment;
  } cases[] = {
      {"2023.05.07", "08.05", true, {2023, 5, 7, 8, 5, 0}},
      {"2024.02.29", "23.59", true, {2024, 2, 29, 23, 59, 0}},
      {"1980.01.01", "00.00", true, {1980, 1, 1, 0, 0, 0}},
      {"2107.12.31", " 8. 5", true, {2107, 12, 31, 8, 5, 0}},
      {"2023.02.29", "08.05", false, {}},
      {"2023.04.31", "08.05", false, {}},
      {"2023.13.01", "08.05", false, {}},
      {"2023.00.10", "08.05", false, {}},
      {"2023.05.00", "08.05", false, {}},
      {"1979.12.31", "08.05", false, {}},
      {"2108.01.01", "08.05", false, {}},
      {"2023.05.07", "24.00", false, {}},
      {"2023.05.07", "08.60", false, {}},
      {"    .  .  ", "  .  ", false, {}},
      {"2023.05.07", "  .  ", false, {}},
      {"2023.0a.07", "08.05", false, {}},
      {"2023.05.07", "8:05", false, {}},
      {"2023-05-07", "08.05", false, {}},
      {"", "", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Date) + " " + c.Time);
    TPackedDateTime moment = 0;
    EXPECT_EQ(ReadArchiveMoment(c.Date, c.Time, moment), c.Read);
    if (!c.Read) continue;
    TDateTimeRec r;
    UnpackDateTime(moment, r);
    EXPECT_EQ(r, c.Moment);
  }
}

class ArchiveCommandTest : public ::testing::Test {
 protected:
  TRightsUsers users;
  TLotsScene scene;
};

// Each refusal is said with the stop icon before the date window, and
// nothing is written.
TEST_F(ArchiveCommandTest, RefusalsComeBeforeTheDateWindow) {
  const std::string before = SmallBaseFilesText(scene.Dir.Path());
  for (const TRefusal& r : Refusals(kLoadedText)) {
    SCOPED_TRACE(r.What);
    Apply(scene, r);
    TScriptedResponder responder(Fail);
    responder.AnswerMessageBox(IDOK);
    RunDeleteArchive(*scene.Group);
    EXPECT_EQ(responder.Pending(), 0);
    ASSERT_EQ(responder.Shown().size(), 1u);
    EXPECT_EQ(responder.Shown()[0].text, r.Text);
    EXPECT_EQ(responder.Shown()[0].caption, r.ReadOnlyCaption ? "Nie można usunąć archiwum" : "");
    EXPECT_EQ(responder.Shown()[0].flags, MB_OK | MB_ICONERROR);
    EXPECT_EQ(SmallBaseFilesText(scene.Dir.Path()), before);
  }
}

// The date window with its caption and texts and the current moment; a
// date the calendar does not have gives "Błędna postać daty" and ends the
// command; "Anuluj" there or at the backup question changes nothing.
TEST_F(ArchiveCommandTest, UnreadableDateIsSaidAndNothingChanges) {
  scene.Group->Base().ClientId = kBothRights;
  const std::string before = SmallBaseFilesText(scene.Dir.Path());
  TScriptedResponder responder(Fail);
  std::vector<std::string> texts;
  std::string shownDate;
  responder.AnswerForm([&](TForm& F) {
    auto& w = dynamic_cast<TDatesWindow&>(F);
    texts = {F.Caption(), w.TitleLabel->Caption(), w.DayLabel->Caption(), w.HourLabel->Caption()};
    shownDate = w.Date->EditText();
    w.Date->SetText("2023.02.30");
    w.BitBtn1->Click();
  });
  responder.AnswerMessageBox(IDOK);
  RunDeleteArchive(*scene.Group);
  EXPECT_EQ(responder.Pending(), 0);
  EXPECT_EQ(texts, (std::vector<std::string>{"Usuwanie działek i punktów archiwalnych", "Usuń archiwum sprzed:",
                                             "dnia:", "godziny:"}));
  TPackedDateTime now = 0;
  NowPackedDateTime(now);
  EXPECT_EQ(shownDate, PackedDateToStr(now));
  ASSERT_EQ(responder.Shown().size(), 2u);
  EXPECT_EQ(responder.Shown()[1].text, "Błędna postać daty");
  EXPECT_EQ(responder.Shown()[1].flags, MB_OK | MB_ICONERROR);

  responder.AnswerForm(mrCancel);
  RunDeleteArchive(*scene.Group);
  responder.AnswerForm([](TForm& F) { dynamic_cast<TDatesWindow&>(F).BitBtn1->Click(); });
  responder.AnswerMessageBox(IDCANCEL);
  RunDeleteArchive(*scene.Group);
  EXPECT_EQ(responder.Pending(), 0);
  ASSERT_EQ(responder.Shown().size(), 5u);
  EXPECT_EQ(responder.Shown()[4].text, kBackupQuestion);
  EXPECT_EQ(responder.Shown()[4].flags, MB_YESNOCANCEL | MB_ICONQUESTION);
  EXPECT_EQ(SmallBaseFilesText(scene.Dir.Path()), before);
}

// The example set's base holds archived parcels and points of 2023: with
// the moment now and "Nie" at the backup question the base is rebuilt
// without an archived parcel, keeping every current one.
class ArchiveExampleTest : public ExampleWindowTest {};

TEST_F(ArchiveExampleTest, RunWithTheCurrentMomentLeavesNoArchivedParcel) {
  TRightsUsers users;
  TNMDIChild* window = OpenExample();
  ASSERT_NE(window, nullptr);
  TNTvView& view = ViewOf(*window);
  TLotsDB* group = view.MainGroup();
  ASSERT_NE(group, nullptr);
  // Loaded and thrown out again, as the map and the layer panel do: the
  // loading service keeps its tables of the files as they were.
  group->Load(nullptr, nullptr);
  ASSERT_GT(group->LoadedLots()->Count(), 0);
  group->UnloadGroup();
  TDataBase& base = group->Base();
  base.ClientId = kBothRights;
  const std::int32_t lots = base.LotCount();
  const std::int32_t points = base.PointCount();
  ASSERT_GT(FileLen(base.Lots) - 1, lots) << "the example set holds no archived parcel";
  TScriptedResponder responder(Fail);
  responder.AnswerForm([](TForm& F) { dynamic_cast<TDatesWindow&>(F).BitBtn1->Click(); });
  responder.AnswerMessageBox(IDNO);
  DeleteArchiveCommand(view, *group);
  EXPECT_EQ(responder.Pending(), 0);
  EXPECT_EQ(responder.Shown().size(), 2u);
  EXPECT_EQ(base.Error, 0);
  EXPECT_EQ(base.LotCount(), lots);
  EXPECT_EQ(base.PointCount(), points);
  EXPECT_EQ(FileLen(base.Lots) - 1, lots);
  // The loading service starts on the new files: a choice is not taken for
  // a change of the base.
  EXPECT_FALSE(group->Service().BaseChanged);
  group->Service().RefreshCounts();
  EXPECT_FALSE(group->Service().BaseChanged);
  EXPECT_FALSE(group->Service().ChoiceStale);
  Close(window);
}

}  // namespace archivecmd_test
