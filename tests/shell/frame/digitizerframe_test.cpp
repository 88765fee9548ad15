// The digitizer at the main frame: the activation button and the
// calibration (opened before any calibration, cancelled, accepted, handed
// to a pointing tool on the map), the routing of the tablet's readings
// (message 1034: keys for buttons 2 to 16, a click in the map with button 1,
// the calibration rows), the screen saver held off through the desktop's
// service only while the thread runs with "ScreenSave" off, and the
// configuration window with no driver installed.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/private_bus.h"
#include "common/scratch_folder.h"
#include "common/recording_tool.h"
#include "foundation/settings/settings.h"
#include "objects/libraries/linestylelib.h"
#include "objects/libraries/symbollib.h"
#include "platform/files/inifile.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/app/messages.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/desktop/screensaver.h"
#include "shell/config/configdialog.h"
#include "shell/config/configwnd.h"
#include "shell/frame/mainformimp.h"
#include "shell/document/mdichild.h"
#include "ui/viewer.h"
#include "view/fit/calibrate.h"
#include "view/fit/digitizer.h"
#include "view/tools/krzyz.h"
#include "view/tools/krzyzconf.h"
#include "view/core/tvview.h"

extern char** environ;

namespace {

using namespace platform;
using E = TTvView::TExternalPointerEvent;

constexpr std::uintptr_t Msg(std::uint16_t Kind, std::uint16_t Buttons) {
  return (static_cast<std::uintptr_t>(Kind) << 16) | Buttons;
}

// A driver the digitizer can load: the tests' driver that asks the tablet
// nothing, from the tests' own driver folder (the folder beside the program
// stays without drivers), with the port's device a pseudo-terminal that
// stays silent.
class TestDriver {
 public:
  TestDriver() {
    SetDigitizerDriverFolder(TEST_DRIVER_DIR);
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0) device_ = ::ptsname(master_);
  }
  ~TestDriver() {
    if (master_ >= 0) ::close(master_);
    SetDigitizerDriverFolder("");
  }
  const std::string& Name() const { return name_; }
  const std::string& Device() const { return device_; }

 private:
  std::string name_ = "silentdig.so";
  std::string device_;
  int master_ = -1;
};

bool PumpUntil(const std::function<bool()>& Condition) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!Condition()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    Application().ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class DigitizerFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    SetGlobalnaKonfiguracja(std::make_unique<TGlobalnaKonfiguracja>(scratch / "tolvika.ini"));
    TDigitizerCfg& cfg = DigitizerCfg();
    cfg.Driver = driver.Name();
    cfg.Devices[static_cast<std::size_t>(cfg.Port)] = driver.Device();
    cfg.Sound = false;
    cfg.ScreenSave = true;
    frame = MakeForm<TMainFormImp>();
    frame->FormCreate();
    frame->HasRight = [](std::uint16_t, std::uint32_t) { return true; };
    // Never the desktop's own screen saver.
    frame->ScreenSaver = std::make_unique<TScreenSaverInhibitor>("unix:path=/nonexistent/bus");
    Application().SetMainForm(frame.get());
    frame->Show();
    Application().ProcessMessages();
  }
  void TearDown() override {
    window.reset();
    if (frame) {
      Application().SetMainForm(nullptr);
      frame.reset();
    }
    PumpPostedMessages();
    KrzyzConf().DigitizerOn = 0;
    // The configuration window's choosers made the libraries on this
    // configuration: they go with it.
    ReleaseSymbolManager();
    ReleaseLineManager();
    FreeGlobalnaKonfiguracja();
  }
  std::unique_ptr<TMDIChild> NewWindow() {
    auto made = MakeForm<TMDIChild>(*frame);
    made->Show();
    Application().ProcessMessages();
    return made;
  }
  // Sends a reading to the frame as the thread does: the point by value.
  void Reading(std::uint16_t Kind, std::uint16_t Buttons, TRealPoint Point) {
    SendMessage(frame->Handle(), WM_DIGITIZER, Msg(Kind, Buttons), reinterpret_cast<std::intptr_t>(&Point));
  }
  // Three map points whose tablet positions are (1, 1), (5, 1), (1, 4):
  // map = 2 * tablet + (100, 200).
  static void AddCalibrationPoints(TCalibrateDigitizer& W) {
    W.Points().push_back(std::make_unique<TPointFit>("1", 102, 202, 0));
    W.Points().push_back(std::make_unique<TPointFit>("2", 110, 202, 0));
    W.Points().push_back(std::make_unique<TPointFit>("3", 102, 208, 0));
    W.ShowPoints();
    W.Viewer->SetRow(1);
  }
  void PointAll(TCalibrateDigitizer&) {
    Reading(E::kButton, 1, {1, 1});
    Reading(E::kButton, 1, {5, 1});
    Reading(E::kButton, 1, {1, 4});
  }
  bool WaitForNoThread() {
    return PumpUntil([this] { return frame->Digitizer == nullptr; });
  }

  ScratchFolder scratch;
  TestDriver driver;
  std::unique_ptr<TMainFormImp> frame;
  std::unique_ptr<TMDIChild> window;
};

TEST_F(DigitizerFrameTest, TheButtonsNeedNoDocumentAndTheActivationOneToggles) {
  EXPECT_TRUE(frame->DigitizerSB->Enabled());
  EXPECT_TRUE(frame->DigitCalibrSB->Enabled());
  EXPECT_NE(frame->DigitizerSB->GroupIndex(), 0);
  EXPECT_TRUE(frame->DigitizerSB->AllowAllUp());
  EXPECT_FALSE(frame->DigitizerSB->Down());
}

// Before any calibration the button opens the calibration; cancelling it
// leaves the button up and no thread. Without a driver the failure is shown
// first and the window still opens.
TEST_F(DigitizerFrameTest, TheButtonBeforeAnyCalibrationOpensItAndCancellingLeavesItUp) {
  for (const bool installed : {true, false}) {
    SCOPED_TRACE(installed ? "driver installed" : "no driver");
    DigitizerCfg().Driver = installed ? driver.Name() : "brak-sterownika.so";
    TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    if (!installed) responder.AnswerMessageBox(IDOK);
    bool running = false;
    responder.AnswerForm(
        [&](TForm& form) {
          running = frame->DigitizerRunning();
          EXPECT_EQ(frame->CalibrationWnd.get(), &form);
          form.SetModalResult(mrCancel);
        },
        "Kalibracja digitizera");
    frame->DigitizerSB->SetDown(true);
    frame->DigitizerSBClick();
    EXPECT_EQ(running, installed) << "the readings come while the window is open";
    EXPECT_FALSE(frame->DigitizerSB->Down());
    EXPECT_FALSE(frame->DigitizerCalibrated);
    EXPECT_EQ(frame->CalibrationWnd, nullptr);
    EXPECT_TRUE(WaitForNoThread());
    EXPECT_EQ(KrzyzConf().DigitizerOn, 0);
    if (!installed) {
      ASSERT_FALSE(responder.Shown().empty());
      EXPECT_EQ(responder.Shown()[0].text.rfind("Zła nazwa drivera: " + DigitizerDriverFolder(), 0), 0u)
          << responder.Shown()[0].text;
    }
  }
}

// During the calibration button 1 fills the selected row and moves on,
// after the last row to row 1; moves show the position; " OK " makes the
// fit the calibration, and the button then starts the thread.
TEST_F(DigitizerFrameTest, CalibrationReadingsFillTheRowsAndOkStoresTheFit) {
  KrzyzConf().Decimals = 2;
  TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
  responder.AnswerForm([&](TForm& form) {
    auto& w = dynamic_cast<TCalibrateDigitizer&>(form);
    AddCalibrationPoints(w);
    Reading(E::kMoved, 0, {1.5, 2.25});
    EXPECT_EQ(w.WspX->Caption(), "1.50");
    EXPECT_EQ(w.WspY->Caption(), "2.25");
    std::vector<int> rows;
    Reading(E::kButton, 1, {1, 1});
    rows.push_back(w.Viewer->Row());
    Reading(E::kButton, 2, {9, 9});  // not button 1: nothing stored
    rows.push_back(w.Viewer->Row());
    Reading(E::kButton, 5, {5, 1});  // buttons 1 and 3
    rows.push_back(w.Viewer->Row());
    Reading(E::kReleased, 1, {5, 1});
    Reading(E::kButton, 1, {1, 4});
    rows.push_back(w.Viewer->Row());
    EXPECT_EQ(rows, (std::vector<int>{2, 2, 3, 1}));
    EXPECT_EQ(w.Points()[1]->PointedX, 5 * 128);
    EXPECT_TRUE(w.BitBtn1->Enabled());
    w.BitBtn1->Click();
  });
  frame->DigitizerSB->SetDown(true);
  frame->DigitizerSBClick();
  ASSERT_TRUE(frame->DigitizerCalibrated);
  EXPECT_NEAR(frame->CalibrationTransform.a, 2.0, 1e-9);
  EXPECT_NEAR(frame->CalibrationTransform.e, 2.0, 1e-9);
  EXPECT_NEAR(frame->CalibrationTransform.c, 100.0, 1e-7);
  EXPECT_NEAR(frame->CalibrationTransform.f, 200.0, 1e-7);
  EXPECT_TRUE(frame->DigitizerSB->Down());
  ASSERT_TRUE(frame->DigitizerRunning());
  EXPECT_NEAR(frame->Digitizer->Calibration().c, 100.0, 1e-7) << "the thread got the calibration";
  EXPECT_EQ(KrzyzConf().DigitizerOn, 1);
  // Up again: the thread is asked to end.
  frame->DigitizerSB->SetDown(false);
  frame->DigitizerSBClick();
  EXPECT_TRUE(WaitForNoThread());
  EXPECT_EQ(KrzyzConf().DigitizerOn, 0);
}

// A calibration started with the digitizer off leaves it off; started with
// it on, it stays on with the new transformation (and readings in tablet
// units meanwhile). The thread's end closes an open calibration window.
TEST_F(DigitizerFrameTest, ACalibrationKeepsTheDigitizerAsItWas) {
  TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
  responder.AnswerForm([&](TForm& form) {
    auto& w = dynamic_cast<TCalibrateDigitizer&>(form);
    AddCalibrationPoints(w);
    PointAll(w);
    w.BitBtn1->Click();
  });
  frame->DigitCalibrSBClick();
  EXPECT_TRUE(frame->DigitizerCalibrated);
  EXPECT_FALSE(frame->DigitizerSB->Down());
  EXPECT_TRUE(WaitForNoThread()) << "off before, off after";

  frame->DigitizerOn();
  ASSERT_TRUE(frame->DigitizerRunning());
  const TDigitizer* before = frame->Digitizer.get();
  TAffineMatrix during;
  responder.AnswerForm([&](TForm& form) {
    during = frame->Digitizer->Calibration();
    auto& w = dynamic_cast<TCalibrateDigitizer&>(form);
    w.Points().push_back(std::make_unique<TPointFit>("1", 13, 22, 0));
    w.Points().push_back(std::make_unique<TPointFit>("2", 53, 22, 0));
    w.Points().push_back(std::make_unique<TPointFit>("3", 13, 52, 0));
    w.ShowPoints();
    w.Viewer->SetRow(1);
    PointAll(w);  // map = 10 * tablet + (3, 12)
    w.BitBtn1->Click();
  });
  frame->DigitCalibrSBClick();
  EXPECT_EQ(during.a, 1.0) << "raw tablet units while calibrating";
  EXPECT_EQ(during.c, 0.0);
  EXPECT_TRUE(frame->DigitizerSB->Down());
  ASSERT_TRUE(frame->DigitizerRunning());
  EXPECT_NE(frame->Digitizer.get(), nullptr);
  (void)before;
  EXPECT_NEAR(frame->Digitizer->Calibration().a, 10.0, 1e-9);
  EXPECT_NEAR(frame->Digitizer->Calibration().f, 12.0, 1e-7);

  // Cancelled: the thread gets the calibration back; the end message of
  // the thread closes the window.
  responder.AnswerForm([&](TForm&) {
    SendMessage(frame->Handle(), WM_DIGITIZER, Msg(E::kEnded, 2), 0);
  });
  frame->DigitCalibrSBClick();
  EXPECT_NEAR(frame->CalibrationTransform.a, 10.0, 1e-9);
  ASSERT_TRUE(frame->DigitizerRunning());
  EXPECT_NEAR(frame->Digitizer->Calibration().a, 10.0, 1e-9);
  frame->DigitizerOff();
  EXPECT_TRUE(WaitForNoThread());
}

// Tablet buttons 2 to 16 type their keys into the focused control and do
// not reach the map; the lowest pressed button counts; no button does
// nothing.
TEST_F(DigitizerFrameTest, TabletButtonsTypeTheirKeysIntoTheFocusedControlNotTheMap) {
  window = NewWindow();
  std::vector<TRealPoint> moves, clicks;
  window->View().SetKrzyz(std::make_unique<RecordingTool>(moves, clicks));
  Application().ProcessMessages();
  moves.clear();  // the tool's start at the pointer
  TDigitizerCfg& cfg = DigitizerCfg();
  cfg.Buttons[2] = "b";
  cfg.Buttons[3] = "c";
  cfg.Buttons[16] = "+p";
  auto form = MakeForm<TForm>();
  form->SetCaption("Klawisze");
  auto* edit = form->Create<TEdit>(form.get(), "Edit");
  edit->SetBounds(8, 8, 200, 24);
  form->Show();
  edit->SetFocus();
  Application().ProcessMessages();
  TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
  const struct {
    std::uint16_t Buttons;
    const char* Typed;
  } cases[] = {{0x0004, "c"}, {0x0006, "b"}, {0x000C, "c"}, {0x8000, "P"}, {0x0000, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Buttons);
    edit->SetText("");
    Reading(E::kButton, c.Buttons, {10, 20});
    for (int i = 0; i < 5; ++i) Application().ProcessMessages();
    EXPECT_EQ(edit->Text(), c.Typed);
  }
  EXPECT_TRUE(clicks.empty());
  EXPECT_TRUE(moves.empty());
  EXPECT_TRUE(responder.Shown().empty());
}

// Button 1 wins: pressed with button 3 it is a click in the map; moves move
// the map's tool; releases click nothing; without a document window the
// readings are dropped.
TEST_F(DigitizerFrameTest, ButtonOneWithOthersIsAClickInTheMap) {
  DigitizerCfg().Buttons[3] = "c";
  Reading(E::kButton, 5, {1, 1});  // no document: dropped
  window = NewWindow();
  std::vector<TRealPoint> moves, clicks;
  window->View().SetKrzyz(std::make_unique<RecordingTool>(moves, clicks));
  Application().ProcessMessages();
  moves.clear();  // the tool's start at the pointer
  Reading(E::kMoved, 0, {1100, 2100});
  Reading(E::kButton, 5, {1200, 2200});
  Reading(E::kReleased, 5, {1200, 2200});
  Reading(E::kButton, 0, {1300, 2300});  // no button at all
  EXPECT_EQ(moves, (std::vector<TRealPoint>{{1100, 2100}}));
  EXPECT_EQ(clicks, (std::vector<TRealPoint>{{1200, 2200}}));
  EXPECT_EQ(window->View().ExternalPoint, (TRealPoint{1200, 2200}));
  // A reading without its point is dropped.
  SendMessage(frame->Handle(), WM_DIGITIZER, Msg(E::kButton, 1), 0);
  EXPECT_EQ(clicks.size(), 1u);
}

// The document views follow the activation: their outside pointer and the
// cursor settings' flag are on while the digitizer is.
TEST_F(DigitizerFrameTest, TheViewsFollowTheDigitizerAndAFailedStartReleasesTheButton) {
  window = NewWindow();
  frame->DigitizerCalibrated = true;
  frame->DigitizerSB->SetDown(true);
  frame->DigitizerSBClick();
  EXPECT_TRUE(frame->DigitizerRunning());
  EXPECT_NE(window->View().State & TTvView::kExternalPointer, 0);
  EXPECT_EQ(KrzyzConf().DigitizerOn, 1);
  // The thread ending by itself (an error already shown) brings the button
  // and the mouse back.
  frame->Digitizer->Stop();
  EXPECT_TRUE(WaitForNoThread());
  EXPECT_FALSE(frame->DigitizerSB->Down());
  EXPECT_EQ(window->View().State & TTvView::kExternalPointer, 0);
  EXPECT_EQ(KrzyzConf().DigitizerOn, 0);

  // A driver that cannot be loaded, and one written by hand into the
  // profile that leads out of the driver folder (to a working driver): the
  // setting stays as written, the error naming it reaches the user, the
  // button comes up, the views stay with the mouse.
  for (const std::string& name : {std::string("brak-sterownika.so"), "../testdrivers/" + driver.Name()}) {
    SCOPED_TRACE(name);
    {
      TIniFile file(scratch / "reczny.ini");
      file.WriteString("Digitizer", "Driver", name);
      file.UpdateFile();
    }
    DigitizerCfg().Read(TIniFile(scratch / "reczny.ini"));
    ASSERT_EQ(DigitizerCfg().Driver, name);
    TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    responder.AnswerMessageBox(IDOK);
    frame->DigitizerSB->SetDown(true);
    frame->DigitizerSBClick();
    EXPECT_FALSE(frame->DigitizerSB->Down());
    EXPECT_EQ(frame->Digitizer, nullptr);
    EXPECT_EQ(window->View().State & TTvView::kExternalPointer, 0);
    ASSERT_EQ(responder.Shown().size(), 1u);
    EXPECT_EQ(responder.Shown()[0].text, "Zła nazwa drivera: " + DigitizerDriverFolder() + name);
    // From the document menu the same: "&Aktywacja" presses the button.
    responder.AnswerMessageBox(IDOK);
    window->DigitizerMenu->Items(1)->Click();
    EXPECT_FALSE(frame->DigitizerSB->Down());
    EXPECT_EQ(responder.Shown().size(), 2u);
    EXPECT_EQ(DigitizerCfg().Driver, name);
  }
}

// "Dodaj punkty przez wskazanie": the points are picked on the map, each
// opening the window again for its tablet position; the digitizer is off
// while picking and on afterwards.
TEST_F(DigitizerFrameTest, PointsPickedOnTheMapReturnToTheCalibrationWindow) {
  window = NewWindow();
  frame->UpdateControls();
  TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
  EXPECT_EQ(window->DigitizerMenu->Items(0)->Caption(), "&Kalibracja");
  EXPECT_TRUE(window->DigitizerMenu->Enabled());
  responder.AnswerForm([](TForm& form) { dynamic_cast<TCalibrateDigitizer&>(form).AddPointsClick(); });
  window->DigitizerMenu->Items(0)->Click();
  ASSERT_NE(frame->CalibrationWnd, nullptr) << "handed to the pointing tool";
  EXPECT_FALSE(frame->DigitizerSB->Down());
  EXPECT_TRUE(WaitForNoThread());
  ASSERT_NE(window->View().Krzyz(), nullptr);

  // Each pick opens the window with the point named by its number.
  const TRealPoint picks[] = {{102, 202}, {110, 202}, {102, 208}};
  int shown = 0;
  for (const TRealPoint& pick : picks) {
    responder.AnswerForm([&](TForm& form) {
      auto& w = dynamic_cast<TCalibrateDigitizer&>(form);
      ++shown;
      EXPECT_TRUE(frame->DigitizerRunning()) << "the tablet is read while the window is open";
      ASSERT_EQ(static_cast<int>(w.Points().size()), shown);
      EXPECT_EQ(w.Points().back()->Name, std::to_string(shown));
      EXPECT_EQ(w.Points().back()->X, pick.X);
      EXPECT_EQ(w.Points().back()->Y, pick.Y);
      if (shown < 3) {
        w.AddPointsClick();
        return;
      }
      w.Viewer->SetRow(1);
      PointAll(w);
      w.BitBtn1->Click();
    });
    window->View().Krzyz()->HandleClick(pick);
    Application().ProcessMessages();
  }
  EXPECT_EQ(shown, 3);
  EXPECT_TRUE(frame->DigitizerCalibrated);
  EXPECT_NEAR(frame->CalibrationTransform.c, 100.0, 1e-7);
  EXPECT_EQ(frame->CalibrationWnd, nullptr);
  EXPECT_TRUE(frame->DigitizerSB->Down());
  ASSERT_TRUE(frame->DigitizerRunning());
  EXPECT_NEAR(frame->Digitizer->Calibration().a, 2.0, 1e-9);
  frame->DigitizerOff();
  EXPECT_TRUE(WaitForNoThread());
}

// The tests' screen-saver service on a bus of the test's own.
class FakeScreenSaver {
 public:
  FakeScreenSaver() {
    if (!bus_.Started()) return;
    log_ = folder_ / "log.txt";
    std::vector<std::string> args = {HELPER_FAKESCREENSAVER, bus_.Address(), kScreenSaverService, log_};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&pid_, HELPER_FAKESCREENSAVER, nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
    ready_ = pid_ > 0 && WaitFor("ready\n");
  }
  ~FakeScreenSaver() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  bool Ready() const { return ready_; }
  const std::string& Address() const { return bus_.Address(); }
  std::string Log() const { return ScratchFolder::Get(log_); }
  bool WaitFor(const std::string& Text) const {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Log().find(Text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > limit) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

 private:
  PrivateBus bus_;
  ScratchFolder folder_;
  std::string log_;
  pid_t pid_ = -1;
  bool ready_ = false;
};

// The screen saver is held off only while the thread runs with
// "ScreenSave" off: through the desktop's service, and by dropping the
// system's screen-saver command.
TEST_F(DigitizerFrameTest, TheScreenSaverIsHeldOffOnlyWhileTheThreadRunsWithScreenSaveOff) {
  if (!PrivateBus::DaemonInstalled()) GTEST_SKIP() << "dbus-daemon is not installed";
  FakeScreenSaver service;
  ASSERT_TRUE(service.Ready()) << service.Log();
  frame->ScreenSaver = std::make_unique<TScreenSaverInhibitor>(service.Address());
  TDigitizerCfg& cfg = DigitizerCfg();

  cfg.ScreenSave = false;
  EXPECT_FALSE(frame->WMSysCommand(kScScreenSave)) << "no thread";
  EXPECT_EQ(service.Log(), "ready\n");

  cfg.ScreenSave = true;
  frame->DigitizerOn();
  EXPECT_FALSE(frame->WMSysCommand(kScScreenSave));
  EXPECT_FALSE(frame->ScreenSaver->Inhibited());
  // Switched off while the thread runs: held off at once.
  cfg.ScreenSave = false;
  cfg.NotifyChanged();
  EXPECT_TRUE(frame->ScreenSaver->Inhibited());
  EXPECT_TRUE(frame->WMSysCommand(kScScreenSave));
  EXPECT_FALSE(frame->WMSysCommand(0xF060));
  EXPECT_TRUE(service.WaitFor("Inhibit Tolvika Digitizer jest włączony 1\n"));
  frame->DigitizerOff();
  EXPECT_TRUE(WaitForNoThread());
  EXPECT_TRUE(service.WaitFor("UnInhibit 1\n"));
  EXPECT_FALSE(frame->WMSysCommand(kScScreenSave));

  // A restart holds it again; switching "ScreenSave" on gives it back.
  frame->DigitizerOn();
  EXPECT_TRUE(service.WaitFor("Inhibit Tolvika Digitizer jest włączony 2\n"));
  cfg.ScreenSave = true;
  cfg.NotifyChanged();
  EXPECT_TRUE(service.WaitFor("UnInhibit 2\n"));
  frame->DigitizerOff();
  EXPECT_TRUE(WaitForNoThread());
  EXPECT_EQ(service.Log(),
            "ready\nInhibit Tolvika Digitizer jest włączony 1\nUnInhibit 1\n"
            "Inhibit Tolvika Digitizer jest włączony 2\nUnInhibit 2\n");

  // No such service on the bus: nothing is held, the digitizer still runs.
  cfg.ScreenSave = false;
  frame->ScreenSaver = std::make_unique<TScreenSaverInhibitor>(service.Address(), "org.example.Brak");
  frame->DigitizerOn();
  EXPECT_TRUE(frame->DigitizerRunning());
  EXPECT_FALSE(frame->ScreenSaver->Inhibited());
  EXPECT_TRUE(frame->WMSysCommand(kScScreenSave)) << "the system's command is still dropped";
  frame->DigitizerOff();
  EXPECT_TRUE(WaitForNoThread());
}

// With no driver installed the configuration window opens without a message
// (the driver list is merely empty).
TEST_F(DigitizerFrameTest, TheConfigurationWindowOpensWithoutAMessageWhenNoDriverIsInstalled) {
  SetDigitizerDriverLister([](std::vector<TDigitizerDriver>& Drivers) {
    std::vector<TDigitizerDriverInfo> found;
    ListDigitizerDrivers(found);
    for (const TDigitizerDriverInfo& d : found) Drivers.push_back(TDigitizerDriver{d.Description, d.FileName});
  });
  // The line-style choosers' missing definition file is no concern here.
  SetLibraryErrorBox([](const std::string&) {});
  TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
  responder.AnswerForm([](TForm& form) {
    auto& w = dynamic_cast<TConfigWnd&>(form);
    w.ShowPage(w.DigitizerP);
    form.SetModalResult(mrCancel);
  });
  GlobalnaKonfiguracja().ShowDialog([] { return MakeForm<TConfigWnd>(); });
  SetDigitizerDriverLister({});
  SetLibraryErrorBox(nullptr);
  std::string shownTexts;
  for (const TShownModal& shown : responder.Shown()) shownTexts += shown.caption + ": " + shown.text + "\n";
  ASSERT_EQ(responder.Shown().size(), 1u) << shownTexts;
  EXPECT_EQ(responder.Shown()[0].kind, TModalKind::Form);
}

}  // namespace
