// The automation object of the main form on a session bus of the test's
// own, asked through the command-line client tolvika-info: its output and
// exit code for answers, refusals and a wrong command line; and the
// program's "/REGSERVER" and "/UNREGSERVER" writing and removing the bus's
// service file in the user's data folder, ending at once.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/cadastral_fake.h"
#include "common/example_set_folder.h"
#include "common/private_bus.h"
#include "common/scratch_folder.h"
#include "foundation/settings/settings.h"
#include "objects/libraries/linestylelib.h"
#include "objects/libraries/symbollib.h"
#include "platform/files/inifile.h"
#include "platform/gui/app/application.h"
#include "platform/gui/desktop/automation.h"
#include "shell/remote/automation.h"
#include "shell/frame/mainform.h"
#include "shell/remote/remotecontrol.h"

namespace {

using namespace platform;

class AutomationOverBusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PrivateBus::DaemonInstalled()) GTEST_SKIP() << "dbus-daemon is not installed";
    bus_ = std::make_unique<PrivateBus>();
    ASSERT_TRUE(bus_->Started()) << "dbus-daemon did not start";
    exampleSet_.emplace(scratch_ / "set");
    {
      TIniFile settings("tolvika.ini");
      settings.WriteInteger("Okno", "RozmiarX", 300);
      settings.WriteInteger("Okno", "RozmiarY", 200);
      settings.UpdateFile();
    }
    SetGlobalnaKonfiguracja(std::make_unique<TGlobalnaKonfiguracja>("tolvika.ini"));
    guard_ = InstallCadastralFake(fake);
    fake.Main().KnownLots = {{"12/3", {1234.5, 1233.75}}};
    fake.Extra(1).KnownLots = {{"88", {880, 879}}};
    form = MakeForm<TMainForm>();
    form->BazaFile = "baza.ini";
    form->ProfileIni = "tolvika.ini";
    form->Settings.DBIds.push_back(std::make_unique<TDBId>("Przyklad", "OBRĘB ŚRÓDMIEŚCIE"));
    Application().SetMainForm(form.get());
    form->Show();
    Application().ProcessMessages();
    infos_ = std::make_unique<TInfoFactory>(*form);
    server_ = std::make_unique<TAutomationServer>(*infos_);
    std::string error;
    ASSERT_TRUE(server_->Start(error, bus_->Address())) << error;
  }
  void TearDown() override {
    server_.reset();
    infos_.reset();
    if (form) {
      Application().SetMainForm(nullptr);
      form.reset();
      PumpPostedMessages();
    }
    guard_.reset();
    ReleaseSymbolManager();
    ReleaseLineManager();
    FreeGlobalnaKonfiguracja();
    exampleSet_.reset();
    bus_.reset();
  }

  ProgramRun Info(std::vector<std::string> Args) {
    Args.insert(Args.begin(), TOLVIKA_INFO);
    return RunWhilePumping(Args, {{"TOLVIKA_BUS", bus_->Address()}}, [] { Application().ProcessMessages(); });
  }

  std::unique_ptr<PrivateBus> bus_;
  ScratchFolder scratch_;
  std::optional<ExampleSetFolder> exampleSet_;
  TFakeCadastralView fake;
  std::unique_ptr<TCadastralFakeGuard> guard_;
  std::unique_ptr<TMainForm> form;
  std::unique_ptr<TInfoFactory> infos_;
  std::unique_ptr<TAutomationServer> server_;
};

TEST_F(AutomationOverBusTest, TheClientPrintsAnswersAndRefusals) {
  struct TCase {
    std::vector<std::string> Args;
    bool BatchControl;
    int ExitCode;
    std::string Output;
    std::string Errors;
  };
  const std::vector<TCase> cases = {
      {{"LotExists", "obręb śródmieście", "12/3"}, false, 2, "", std::string(kBatchControlOff) + "\n"},
      {{"LotExists", "obręb śródmieście", "12/3"}, true, 0, "1 exMainLot\n", ""},
      {{"LotExists", "obręb śródmieście", "88"}, true, 0, "2 exExtraLot\n", ""},
      {{"LotExists", "obręb śródmieście", "88", "--only-main"}, true, 0, "0 exLotNotExists\n", ""},
      {{"LotArea", "OBRĘB ŚRÓDMIEŚCIE", "12/3"}, true, 0, "1 exMainLot 1234.5 1233.75\n", ""},
      {{"LotArea", "obręb śródmieście", "7"}, true, 0, "0 exLotNotExists 0 0\n", ""},
      {{"LotArea", "inny", "7"}, true, 2, "", std::string(kUnknownBatchId) + "\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Args[0] + " " + c.Args[2] + (c.BatchControl ? "" : " (batch control off)"));
    form->RemoteControl->SetChecked(c.BatchControl);
    const ProgramRun run = Info(c.Args);
    EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Errors;
    EXPECT_EQ(run.Output, c.Output);
    EXPECT_EQ(run.Errors, c.Errors);
  }
  // The set was opened once, by the first call that was let through.
  EXPECT_EQ(form->Documents().size(), 1u);
}

TEST_F(AutomationOverBusTest, TheClientRefusesAWrongCommandLineAndSaysWhenNobodyAnswers) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {}, {"LotExists", "b"}, {"LotCount", "b", "1"}, {"LotExists", "b", "1", "2"}}) {
    const ProgramRun run = Info(args);
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Errors.rfind("Użycie: tolvika-info", 0), 0u) << run.Errors;
  }
  server_.reset();
  const ProgramRun run = Info({"LotExists", "b", "1"});
  EXPECT_EQ(run.ExitCode, 3);
  EXPECT_NE(run.Errors, "");
  EXPECT_EQ(run.Output, "");
}

TEST(AutomationRegistration, RegserverAndUnregserverWriteAndRemoveTheServiceFileAndEnd) {
  ScratchFolder data;
  const std::string file = data / "dbus-1/services/Tlvk.Info.service";
  const std::map<std::string, std::string> environment = {{"XDG_DATA_HOME", data.Path()},
                                                          {"QT_QPA_PLATFORM", "offscreen"}};
  const ProgramRun registered = RunWhilePumping({TOLVIKA_PROGRAM, "/REGSERVER"}, environment, {});
  EXPECT_EQ(registered.ExitCode, 0) << registered.Errors;
  EXPECT_NE(registered.Output.find(file), std::string::npos) << registered.Output;
  const std::string program = std::filesystem::canonical(TOLVIKA_PROGRAM).string();
  EXPECT_EQ(ScratchFolder::Get(file), AutomationServiceText(program));
  EXPECT_NE(ScratchFolder::Get(file).find(" /AUTOMATION\n"), std::string::npos);

  const ProgramRun unregistered = RunWhilePumping({TOLVIKA_PROGRAM, "-unregserver"}, environment, {});
  EXPECT_EQ(unregistered.ExitCode, 0) << unregistered.Errors;
  EXPECT_FALSE(std::filesystem::exists(file));

  // A data folder where no folder can be made: an error and exit code 1.
  ScratchFolder blocked;
  blocked.Put("dbus-1", "x");
  const ProgramRun failed =
      RunWhilePumping({TOLVIKA_PROGRAM, "/RegServer"}, {{"XDG_DATA_HOME", blocked.Path()}}, {});
  EXPECT_EQ(failed.ExitCode, 1);
  EXPECT_NE(failed.Errors.find("Nie można utworzyć folderu"), std::string::npos) << failed.Errors;
}

}  // namespace
