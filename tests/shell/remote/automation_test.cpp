// The automation object's answers against the recording cadastral fake,
// without a bus: the three readiness refusals in their order, an unknown
// batch identifier, a set without a parcels base, a set that cannot be
// opened, a lower-case identifier, main and extra bases with OnlyMain, the
// areas, the first of two windows of a set activated, a set not open opened
// in a new window; an automation start; one object per caller.
#include "shell/remote/automation.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/cadastral_fake.h"
#include "common/example_set_folder.h"
#include "common/fail.h"
#include "common/scratch_folder.h"
#include "foundation/settings/settings.h"
#include "objects/libraries/linestylelib.h"
#include "objects/libraries/symbollib.h"
#include "platform/files/inifile.h"
#include "platform/gui/app/application.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/app/responder.h"
#include "shell/frame/mainform.h"
#include "shell/document/mdichild.h"
#include "shell/remote/remotecontrol.h"
#include "view/core/tvview.h"

namespace {

using namespace platform;

class AutomationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    exampleSet_.emplace(scratch_ / "set");
    {
      TIniFile settings("tolvika.ini");
      settings.WriteInteger("Okno", "RozmiarX", 300);
      settings.WriteInteger("Okno", "RozmiarY", 200);
      settings.UpdateFile();
    }
    SetGlobalnaKonfiguracja(std::make_unique<TGlobalnaKonfiguracja>("tolvika.ini"));
    guard_ = InstallCadastralFake(fake);
    fake.Main().KnownLots = {{"12/3", {1234.5, 1233.75}}, {"40", {10, 9.5}}, {"Ź/7", {70, 69}}};
    fake.Main().UnreadableLots = {"40"};
    fake.Extra(1).KnownLots = {{"12/3", {1, 1}}, {"88", {880, 879}}};
    fake.Extra(2).KnownLots = {{"99", {990, 989}}};
    form = MakeForm<TMainForm>();
    form->BazaFile = "baza.ini";
    form->ProfileIni = "tolvika.ini";
    // The example set under a batch identifier in upper case with Polish
    // letters, and a set "baza.ini" does not have.
    form->Settings.DBIds.push_back(std::make_unique<TDBId>("Przyklad", "OBRĘB ŚRÓDMIEŚCIE"));
    form->Settings.DBIds.push_back(std::make_unique<TDBId>("Brak", "BRAK"));
    Application().SetMainForm(form.get());
    form->Show();
    Application().ProcessMessages();
    // Ready: nobody needs to log on, batch control runs.
    form->RemoteControl->SetChecked(true);
    infos_ = std::make_unique<TInfoFactory>(*form);
  }
  void TearDown() override {
    infos_.reset();
    Application().SetMainForm(nullptr);
    form.reset();
    PumpPostedMessages();
    guard_.reset();
    ReleaseSymbolManager();
    ReleaseLineManager();
    FreeGlobalnaKonfiguracja();
    exampleSet_.reset();
  }

  TAutomationReply Exists(const std::string& BaseId, const std::string& Lot, bool OnlyMain = false,
                          const std::string& Caller = ":1.7") {
    TAutomationReply reply = infos().LotExists(Caller, BaseId, Lot, OnlyMain);
    Application().ProcessMessages();
    return reply;
  }
  TAutomationReply Area(const std::string& BaseId, const std::string& Lot, bool OnlyMain = false) {
    TAutomationReply reply = infos().LotArea(":1.7", BaseId, Lot, OnlyMain, 5, 6);
    Application().ProcessMessages();
    return reply;
  }

  ScratchFolder scratch_;
  std::optional<ExampleSetFolder> exampleSet_;
  TFakeCadastralView fake;
  std::unique_ptr<TCadastralFakeGuard> guard_;
  std::unique_ptr<TMainForm> form;
  std::unique_ptr<TInfoFactory> infos_;
  TInfoFactory& infos() { return *infos_; }
};

void ExpectRefused(const TAutomationReply& Reply, const std::string& Message) {
  EXPECT_EQ(Reply.Status, TAutomationStatus::Refused) << Reply.Message;
  EXPECT_EQ(Reply.Message, Message);
}

TEST_F(AutomationTest, ReadinessIsTestedInOrderAndARefusalChangesNothing) {
  form->LogonEnabled = true;
  form->LoggedUserNo = 0;
  form->RemoteControl->SetChecked(false);
  Application().EnterModal();
  ExpectRefused(Exists("obręb śródmieście", "12/3"), kNotLoggedOn);
  form->LoggedUserNo = 3;
  ExpectRefused(Exists("obręb śródmieście", "12/3"), kModalWindowOpen);
  Application().LeaveModal();
  ExpectRefused(Exists("obręb śródmieście", "12/3"), kBatchControlOff);
  EXPECT_TRUE(form->Documents().empty());
  form->LogonEnabled = false;
  form->LoggedUserNo = 0;
  // Batch control stopped refuses even with the set already open.
  form->RemoteControl->SetChecked(true);
  EXPECT_EQ(Exists("OBRĘB ŚRÓDMIEŚCIE", "12/3").Value, exMainLot);
  ASSERT_EQ(form->Documents().size(), 1u);
  form->RemoteControl->SetChecked(false);
  ExpectRefused(Area("OBRĘB ŚRÓDMIEŚCIE", "12/3"), kBatchControlOff);
}

TEST_F(AutomationTest, AnUnknownIdentifierASetWithoutParcelsAndASetThatDoesNotOpenAreRefused) {
  ExpectRefused(Exists("INNY", "12/3"), kUnknownBatchId);
  EXPECT_TRUE(form->Documents().empty());
  fake.HasMainBase = false;
  ExpectRefused(Exists("Obręb Śródmieście", "12/3"), "W bazie: Obręb Śródmieście nie ma bazy działek");
  EXPECT_EQ(infos().InfoOf(":1.7").LastBaseId(), "Obręb Śródmieście");
  // The window opened on the way stays.
  EXPECT_EQ(form->Documents().size(), 1u);
  {
    TScriptedResponder responder(Fail);
    responder.AnswerMessageBox(IDOK);
    ExpectRefused(Exists("brak", "12/3"), "Błąd podczas otwierania bazy: brak");
    EXPECT_EQ(responder.Shown().size(), 1u);
  }
  EXPECT_EQ(form->Documents().size(), 1u);
}

TEST_F(AutomationTest, TheParcelIsLookedUpInTheMainBaseThenInTheExtraBases) {
  struct TCase {
    const char* Lot;
    bool OnlyMain;
    std::int32_t Value;
  };
  const std::vector<TCase> cases = {
      {"12/3", false, exMainLot},      // in the main base and an extra one
      {"12/3", true, exMainLot},       //
      {"88", false, exExtraLot},       // in the first extra base only
      {"88", true, exLotNotExists},    //
      {"99", false, exExtraLot},       // in the second extra base only
      {"Ź/7", false, exMainLot},       // Polish letters as the base writes them
      {"ź/7", false, exLotNotExists},  // the number compared as written
      {"7", false, exLotNotExists},
      {"", false, exLotNotExists},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Lot) + (c.OnlyMain ? " only main" : ""));
    const TAutomationReply reply = Exists("obręb śródmieście", c.Lot, c.OnlyMain);
    EXPECT_EQ(reply.Status, TAutomationStatus::Done) << reply.Message;
    EXPECT_EQ(reply.Value, c.Value);
  }
  fake.HasExtraBases = false;
  EXPECT_EQ(Exists("obręb śródmieście", "88").Value, exLotNotExists);
  // One window served every question.
  EXPECT_EQ(form->Documents().size(), 1u);
}

TEST_F(AutomationTest, TheAreasComeFromTheBaseThatHasTheParcel) {
  struct TCase {
    const char* Lot;
    bool OnlyMain;
    std::int32_t Value;
    double Area, AreaP;
  };
  const std::vector<TCase> cases = {
      {"12/3", false, exMainLot, 1234.5, 1233.75},
      {"88", false, exExtraLot, 880, 879},
      {"88", true, exLotNotExists, 0, 0},
      {"brak/1", false, exLotNotExists, 0, 0},  // a missing parcel: both 0
      {"40", false, exMainLot, 0, 0},           // its record cannot be read
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Lot);
    const TAutomationReply reply = Area("OBRĘB ŚRÓDMIEŚCIE", c.Lot, c.OnlyMain);
    EXPECT_EQ(reply.Status, TAutomationStatus::Done) << reply.Message;
    EXPECT_EQ(reply.Value, c.Value);
    EXPECT_EQ(reply.Area, c.Area);
    EXPECT_EQ(reply.AreaP, c.AreaP);
  }
}

TEST_F(AutomationTest, ASetNotOpenOpensInANewWindowAndOfTwoWindowsTheFirstIsActivated) {
  // Another set's window is there: the set still gets a window of its own.
  {
    TIniFile ini("baza.ini");
    for (const std::string& key : ini.ReadSection("Przyklad")) ini.WriteString("Drugi", key, ini.ReadString("Przyklad", key, ""));
    ini.WriteString("baza", "Drugi", "Drugi zbiór");
    ini.UpdateFile();
  }
  ASSERT_TRUE(form->OpenDatabaseSet("Drugi", nullptr));
  Application().ProcessMessages();
  ASSERT_EQ(form->Documents().size(), 1u);
  TMDIChild* other = form->Documents()[0];
  EXPECT_EQ(Exists("obręb śródmieście", "12/3").Value, exMainLot);
  ASSERT_EQ(form->Documents().size(), 2u);
  TMDIChild* first = form->Documents()[1];
  EXPECT_EQ(first->View().GetBaseName(), "Przyklad");
  EXPECT_EQ(form->ActiveMDIChild(), first);
  // A second window of the set, made the active one; then the other set's.
  ASSERT_TRUE(form->OpenDatabaseSet("Przyklad", nullptr));
  Application().ProcessMessages();
  ASSERT_EQ(form->Documents().size(), 3u);
  other->Show();
  Application().ProcessMessages();
  ASSERT_EQ(form->ActiveMDIChild(), other);
  EXPECT_EQ(Exists("obręb śródmieście", "12/3").Value, exMainLot);
  EXPECT_EQ(form->Documents().size(), 3u);
  EXPECT_EQ(form->ActiveMDIChild(), first);
}

TEST_F(AutomationTest, EveryCallerHasItsOwnObjectUntilItLeaves) {
  fake.HasMainBase = false;
  ExpectRefused(Exists("obręb śródmieście", "1", false, ":1.7"), "W bazie: obręb śródmieście nie ma bazy działek");
  ExpectRefused(Exists("OBRĘB Śródmieście", "1", false, ":1.9"), "W bazie: OBRĘB Śródmieście nie ma bazy działek");
  EXPECT_EQ(infos().InfoOf(":1.7").LastBaseId(), "obręb śródmieście");
  EXPECT_EQ(infos().InfoOf(":1.9").LastBaseId(), "OBRĘB Śródmieście");
  // A refused call keeps the identifier asked for before.
  ExpectRefused(Exists("INNY", "1", false, ":1.9"), kUnknownBatchId);
  EXPECT_EQ(infos().InfoOf(":1.9").LastBaseId(), "OBRĘB Śródmieście");
  infos().CallerGone(":1.7");
  EXPECT_EQ(infos().CallerCount(), 1u);
  EXPECT_EQ(infos().InfoOf(":1.9").LastBaseId(), "OBRĘB Śródmieście");
}

TEST_F(AutomationTest, AnErrorOfTheLookupIsAFailureWithItsText) {
  fake.Extra(1).LookupError = "Błąd odczytu pliku działek";
  const TAutomationReply failed = Exists("obręb śródmieście", "88");
  EXPECT_EQ(failed.Status, TAutomationStatus::Failed);
  EXPECT_EQ(failed.Message, "Błąd odczytu pliku działek");
  // The main base answered first: the extra base was not asked.
  EXPECT_EQ(Exists("obręb śródmieście", "12/3").Value, exMainLot);
}

TEST_F(AutomationTest, AnAutomationStartLeavesBatchControlCheckedAndDisabled) {
  form->RemoteControl->SetChecked(false);
  form->ApplyAutomationStart();
  EXPECT_FALSE(form->RemoteControl->Checked());
  form->AutomationStart = true;
  form->ApplyAutomationStart();
  EXPECT_TRUE(form->RemoteControl->Checked());
  EXPECT_FALSE(form->RemoteControl->Enabled());
  EXPECT_FALSE(form->RemoteTimer->Enabled());
  // Which is all the object asks of batch control.
  EXPECT_EQ(Exists("obręb śródmieście", "12/3").Value, exMainLot);
}

TEST(AutomationLotName, ALotNameIsCutToItsFirst255Characters) {
  struct TCase {
    std::string Name;
    std::string Expected;
  };
  const std::string a255(255, 'a');
  std::string polish255;
  for (int i = 0; i < 255; ++i) polish255 += "ł";
  const std::vector<TCase> cases = {
      {"", ""},
      {"12/3", "12/3"},
      {a255, a255},
      {a255 + "b", a255},
      {polish255 + "ż", polish255},
      {polish255, polish255},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name.size());
    EXPECT_EQ(ShortLotName(c.Name), c.Expected);
  }
}

}  // namespace
