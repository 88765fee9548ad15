// The digitizer: its reader thread against the tests' driver on a
// pseudo-terminal (the messages it sends, its errors and end codes, Stop),
// the driver listing, and the settings group with its dialog pages.
//
// The driver (tests/view/helpers/fakedigitizer.c) is loaded twice: by the
// digitizer and by the test, which steers it through its control functions
// (the same loaded object). Its tablet answers with 24-byte lines.
#include "view/fit/digitizer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/scratch_folder.h"
#include "foundation/settings/configdialogi.h"
#include "platform/files/inifile.h"
#include "platform/files/serialport.h"
#include "platform/files/sharedlib.h"
#include "platform/gui/app/application.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/app/messages.h"
#include "platform/gui/app/responder.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The build supplies this path. It has no trailing slash, so the tests add "/" themselves, while
// DigitizerDriverFolder() returns the folder with one.
const std::string kDriverDir = TEST_DRIVER_DIR;

// What one WM_DIGITIZER message carried.
struct TSeen {
  std::uint32_t Kind;
  // For kinds 1 to 3 this is the button mask, in which button n is bit n-1, so 5 means buttons 1
  // and 3. For kind 4 it is the end code.
  std::uint32_t Low;
  double X;
  double Y;
  // Coordinates are compared exactly. That works because the tests use whole numbers and halves,
  // which pass through the tablet's three-decimal text unchanged.
  bool operator==(const TSeen&) const = default;
};

// It stands in the same namespace as TSeen so that gtest finds it and prints readable values when
// a comparison fails.
std::ostream& operator<<(std::ostream& Out, const TSeen& S) {
  return Out << "{" << S.Kind << ", " << S.Low << ", " << S.X << ", " << S.Y << "}";
}

// One tablet answer: "%10.3f%10.3f%3x\n".
std::string Answer(double X, double Y, unsigned Buttons) {
  char text[64];
  // The widths add up to 10 + 10 + 3 + 1 = 24 bytes, the fixed length of an answer. A coordinate
  // too wide for its ten columns would lengthen the line and shift all that follow. The buttons
  // are in hexadecimal.
  std::snprintf(text, sizeof text, "%10.3f%10.3f%3x\n", X, Y, Buttons);
  return text;
}

// The control functions of a loaded test driver.
class FakeDriver {
public:
  // The counters live in the loaded library, not in this object, and are reset here. A test
  // therefore creates its FakeDriver before Start; doing it later would wipe the calls already
  // counted.
  explicit FakeDriver(const std::string& Name) : library_(platform::TSharedLibrary::Load(kDriverDir + "/" + Name + ".so")) {
    if (!library_) return;
    library_->Entry<void()>("FakeDigitizerReset")();
  }
  // The other methods use library_ without checking it, so they may be called only when this is
  // true.
  bool Loaded() const { return library_ != nullptr; }
  void SetLength(std::int32_t Length) { library_->Entry<void(std::int32_t)>("FakeDigitizerSetLength")(Length); }
  void SetLine(std::uint32_t Baud, int Bits, int Parity, int Stop) {
    library_->Entry<void(std::uint32_t, int, int, int)>("FakeDigitizerSetLine")(Baud, Bits, Parity, Stop);
  }
  // While held, the driver stops over the answer it is decoding, and Holding() tells when it has
  // got there. Tests use this to place an event exactly between two reads.
  void Hold(bool On) { library_->Entry<void(int)>("FakeDigitizerHold")(On ? 1 : 0); }
  bool Holding() const { return Get("FakeDigitizerHolding") != 0; }
  int InitCalls() const { return Get("FakeDigitizerInitCalls"); }
  int DoneCalls() const { return Get("FakeDigitizerDoneCalls"); }
  int Questions() const { return Get("FakeDigitizerQuestions"); }
  int Answers() const { return Get("FakeDigitizerAnswers"); }

private:
  // The entry is looked up by name on each call, so the value is the driver's current one, changed
  // meanwhile by the digitizer's thread.
  int Get(const char* Name) const { return library_->Entry<int()>(Name)(); }
  std::unique_ptr<platform::TSharedLibrary> library_;
};

// Waits (without serving the GUI queue) until Done holds; false after 20 s.
template <class Pred>
bool WaitFor(Pred Done) {
  // Since posted messages are not delivered here, a condition on the fixture's messages or
  // terminations would never come true; those need Serve. This one suits driver counters and the
  // thread's own state.
  const auto deadline = Clock::now() + 20s;
  while (!Done()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

class DigitizerThread : public ::testing::Test {
protected:
  void SetUp() override {
    platform::EnsureApplication();
    SetDigitizerDriverFolder(kDriverDir);
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs without a line.
    ASSERT_TRUE(line.Open()) << "no pseudo-terminal: error " << line.Error();
    window = platform::RegisterWindow([this](std::uint32_t Msg, std::uintptr_t WParam, std::intptr_t LParam) {
      if (Msg != WM_DIGITIZER) return std::intptr_t{0};
      // WParam packs two 16-bit halves: 0x00020005 is kind 2 with the button mask 5.
      const std::uint32_t kind = static_cast<std::uint32_t>(WParam >> 16);
      TSeen seen{kind, static_cast<std::uint32_t>(WParam & 0xFFFF), 0.0, 0.0};
      if (kind != kDigitizerEnded) {
        // LParam is the address of the point, so the coordinates are copied while the message is
        // being handled. The end message has no point, and its LParam must not be followed.
        const auto* p = reinterpret_cast<const TRealPoint*>(LParam);
        seen.X = p->X;
        seen.Y = p->Y;
      } else {
        EXPECT_EQ(LParam, 0);
      }
      messages.push_back(seen);
      return std::intptr_t{0};
    });
  }

  void TearDown() override {
    // The digitizer goes first, while its window and line still exist. Messages it left in the
    // queue are then handled before the window is unregistered. The test's own FakeDriver is
    // already gone by now, which is why the digitizer needs its own load of the driver.
    digitizer.reset();
    platform::PumpPostedMessages();
    platform::UnregisterWindow(window);
    SetDigitizerDriverFolder("");
  }

  // The port number shows up in messages as COMn, while Device is the path that is opened. An
  // empty Device selects the pseudo-terminal.
  void Start(const std::string& Driver, std::int32_t Port = 2, std::string Device = {}) {
    if (Device.empty()) Device = line.SlavePath();
    digitizer = std::make_unique<TDigitizer>(Driver + ".so", Port, Device, window, [this](TDigitizer* D) {
      ++terminations;
      // This comparison relies on the report coming through the GUI queue: by the time it is
      // served, the assignment to digitizer is complete.
      EXPECT_EQ(D, digitizer.get());
      EXPECT_TRUE(D->Finished());
    });
  }

  // Serves the GUI queue until Done holds; false after 20 s.
  template <class Pred>
  bool Serve(Pred Done) {
    const auto deadline = Clock::now() + 20s;
    for (;;) {
      // The queue is served before the condition is tested, so a message already waiting is
      // counted in the first round.
      platform::PumpPostedMessages();
      if (Done()) return true;
      if (Clock::now() > deadline) return false;
      std::this_thread::sleep_for(1ms);
    }
  }

  // Sends one answer and waits until the driver decoded it (the GUI queue
  // is not served meanwhile).
  void Tablet(FakeDriver& Driver, double X, double Y, unsigned Buttons) {
    // The count is taken before writing. Taken afterwards, it could already include this answer,
    // and the wait would run into its deadline. Waiting for each answer also keeps two calls from
    // being read together, so every reading is judged on its own.
    const int before = Driver.Answers();
    ASSERT_TRUE(line.WriteMaster(Answer(X, Y, Buttons)));
    ASSERT_TRUE(WaitFor([&] { return Driver.Answers() > before; }));
  }

  // Ends the thread with Stop and serves the queue until its report came.
  void StopAndWait() {
    digitizer->Stop();
    // WaitFor lasts until the thread has ended, but the termination report still sits in the queue
    // and needs Serve. A test that starts a second digitizer must set terminations back to 0, or
    // this would return on the old report.
    digitizer->WaitFor();
    ASSERT_TRUE(Serve([&] { return terminations > 0; }));
  }

  // Only the last message counts, so anything delivered after the end message makes this false.
  bool EndSeen() const { return !messages.empty() && messages.back().Kind == kDigitizerEnded; }

  platform::TPseudoTerminal line;
  platform::HWND window = 0;
  std::vector<TSeen> messages;
  std::unique_ptr<TDigitizer> digitizer;
  int terminations = 0;
};

TEST_F(DigitizerThread, ReadingsBecomeMovesPressesAndReleasesWithTheLastPosition) {
  FakeDriver driver("fakedig");
  ASSERT_TRUE(driver.Loaded());
  Start("fakedig");
  Tablet(driver, 10, 20, 0);   // moved
  Tablet(driver, 10, 20, 0);   // same position, same buttons: nothing
  Tablet(driver, 10, 20, 1);   // button 1 down
  Tablet(driver, 10, 20, 0);   // and up
  Tablet(driver, 30, 40, 5);   // buttons 1 and 3 together, at a new place
  Tablet(driver, 30, 40, 0);
  Tablet(driver, 30, 40, 4);   // button 3 down
  Tablet(driver, 30.5, 40, 4); // moved with button 3 held
  // Eight answers give seven messages: the repeated one gives none, and the one that changes place
  // and buttons at once gives a single press at the new place, with no separate move.
  ASSERT_TRUE(Serve([&] { return messages.size() >= 7; }));
  // No calibration: the points are the tablet's coordinates.
  EXPECT_EQ(messages, (std::vector<TSeen>{{1, 0, 10, 20},
                                          {2, 1, 10, 20},
                                          {3, 1, 10, 20},
                                          {2, 5, 30, 40},
                                          {3, 5, 30, 40},
                                          {2, 4, 30, 40},
                                          {1, 4, 30.5, 40}}));
  // The messages are compared before stopping, since a stop may or may not add an end message,
  // depending on where it meets the thread.
  StopAndWait();
  EXPECT_EQ(terminations, 1);
  EXPECT_EQ(driver.InitCalls(), 1);
  EXPECT_EQ(driver.DoneCalls(), 1);
}

TEST_F(DigitizerThread, OfAnswersArrivingTogetherOnlyTheLastMovesAndEarlierButtonsUseTheLastPosition) {
  FakeDriver driver("fakedig");
  Start("fakedig");
  Tablet(driver, 1, 2, 0);
  ASSERT_TRUE(Serve([&] { return messages.size() == 1; }));

  // The driver waits over one answer while three more arrive behind it:
  // they are read together.
  driver.Hold(true);
  ASSERT_TRUE(line.WriteMaster(Answer(5, 5, 0)));
  ASSERT_TRUE(WaitFor([&] { return driver.Holding(); }));
  // Three answers of 24 bytes make 72 bytes, all behind the held answer.
  const std::string together = Answer(7, 7, 1) + Answer(8, 8, 0) + Answer(9, 9, 0);
  ASSERT_TRUE(line.WriteMaster(together));
  // All 72 bytes must be waiting before the driver is released; otherwise the reader could take
  // them in several portions, each with a last answer of its own.
  ASSERT_TRUE(WaitFor([&] { return line.PendingInput() >= static_cast<int>(together.size()); }));
  driver.Hold(false);
  ASSERT_TRUE(WaitFor([&] { return driver.Answers() == 5; }));
  ASSERT_TRUE(Serve([&] { return messages.size() >= 5; }));
  // The answer at (5, 5) was read alone and moves. Of the three read together, the first presses
  // button 1 and the second releases it, both reported at (5, 5), the last position sent. Only the
  // third moves, to (9, 9), so 7 and 8 never appear.
  EXPECT_EQ(messages, (std::vector<TSeen>{{1, 0, 1, 2}, {1, 0, 5, 5}, {2, 1, 5, 5}, {3, 1, 5, 5}, {1, 0, 9, 9}}));
  StopAndWait();
}

TEST_F(DigitizerThread, CalibrationTurnsTabletUnitsIntoMapUnits) {
  FakeDriver driver("fakedig");
  Start("fakedig");
  // Until a calibration is set, the transformation is the identity.
  EXPECT_EQ(digitizer->Calibration().a, 1.0);
  TAffineMatrix calibration;
  calibration.a = 2.0;
  calibration.b = 0.5;
  calibration.c = 1000.0;
  calibration.d = -0.5;
  calibration.e = 3.0;
  calibration.f = -200.0;
  // Set before the first answer is sent, so that answer must already use it.
  digitizer->SetCalibration(calibration);
  EXPECT_EQ(digitizer->Calibration().f, -200.0);
  Tablet(driver, 10, 20, 0);
  ASSERT_TRUE(Serve([&] { return !messages.empty(); }));
  // X is 2 * 10 + 0.5 * 20 + 1000 = 1030 and Y is -0.5 * 10 + 3 * 20 - 200 = -145.
  const TRealPoint expected = AffineTransformPoint(calibration, TRealPoint{10, 20});
  EXPECT_EQ(messages[0], (TSeen{1, 0, expected.X, expected.Y}));
  // Guards against a pass in which neither side transformed anything.
  EXPECT_NE(expected.X, 10.0);
  StopAndWait();
}

TEST_F(DigitizerThread, ADriverWithQuestionsAsksAndOneWithoutAsksNothing) {
  {
    FakeDriver driver("fakedig");
    Start("fakedig");
    EXPECT_EQ(line.ReadMaster(10000), "?");
    Tablet(driver, 3, 4, 0);
    // The second question shows that the driver is asked again after each answer, not just once at
    // the start.
    ASSERT_TRUE(WaitFor([&] { return driver.Questions() >= 2; }));
    StopAndWait();
  }
  digitizer.reset();
  // Discards the question the first driver sent after its answer, which would otherwise look like
  // one from the silent driver below.
  line.ReadMaster(100);
  messages.clear();
  terminations = 0;
  {
    FakeDriver driver("silentdig");
    Start("silentdig");
    Tablet(driver, 3, 4, 0);
    Tablet(driver, 5, 6, 0);
    ASSERT_TRUE(Serve([&] { return messages.size() >= 2; }));
    EXPECT_EQ(messages[1], (TSeen{1, 0, 5, 6}));
    EXPECT_EQ(line.ReadMaster(100), "");
    EXPECT_EQ(driver.Questions(), 0);
    StopAndWait();
  }
}

TEST_F(DigitizerThread, StopEndsAWaitForTheTabletAtOnceWithoutTheEndMessage) {
  FakeDriver driver("fakedig");
  Start("fakedig");
  // The question went out: the thread waits for the answer (up to 10 s).
  ASSERT_EQ(line.ReadMaster(10000), "?");
  // Gives the thread time to get from sending its question into the wait; without the pause, Stop
  // might come before the wait had begun.
  std::this_thread::sleep_for(20ms);
  const auto start = Clock::now();
  digitizer->Stop();
  digitizer->WaitFor();
  // The limit is well below the ten-second wait, so a Stop that merely let the wait run out would
  // fail here.
  EXPECT_LT(Clock::now() - start, 3s);
  EXPECT_TRUE(digitizer->Finished());
  ASSERT_TRUE(Serve([&] { return terminations == 1; }));
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(driver.DoneCalls(), 1);
}

TEST_F(DigitizerThread, EndRequestSeenBetweenReadsEndsWithCodeZero) {
  FakeDriver driver("fakedig");
  Start("fakedig");
  // The hold is set before the answer is written, so the driver cannot finish decoding before Stop
  // is called.
  driver.Hold(true);
  ASSERT_TRUE(line.WriteMaster(Answer(1, 1, 0)));
  ASSERT_TRUE(WaitFor([&] { return driver.Holding(); }));
  // Asked while the driver decodes the last answer: the loop sees it before
  // the next question.
  digitizer->Stop();
  // Released only after Stop, so the request is already there when decoding ends. The answer in
  // hand is still reported as a move, and the end message follows it.
  driver.Hold(false);
  digitizer->WaitFor();
  ASSERT_TRUE(Serve([&] { return terminations == 1 && EndSeen(); }));
  EXPECT_EQ(messages, (std::vector<TSeen>{{1, 0, 1, 1}, {4, kDigitizerEndNormal, 0, 0}}));
  EXPECT_EQ(driver.DoneCalls(), 1);
}

TEST_F(DigitizerThread, TwentyReadingsQueuedBehindABusyGuiThreadKeepTheirOwnPoints) {
  FakeDriver driver("fakedig");
  Start("fakedig");
  // The GUI queue is not served while the readings come.
  for (int i = 1; i <= 20; ++i) Tablet(driver, i, 100 + i, 0);
  // Each queued message must own its point. If they shared one buffer, all twenty would show the
  // last reading, (20, 120).
  ASSERT_TRUE(Serve([&] { return messages.size() >= 20; }));
  ASSERT_EQ(messages.size(), 20u);
  for (int i = 1; i <= 20; ++i)
    EXPECT_EQ(messages[static_cast<std::size_t>(i - 1)], (TSeen{1, 0, double(i), 100.0 + i})) << i;
  StopAndWait();
}

TEST_F(DigitizerThread, CalibrationSetWhileReadingIsNeverSeenHalfWritten) {
  FakeDriver driver("fakedig");
  Start("fakedig");
  // In both matrices c equals f, so a correct reading is shifted equally in X and Y. Unequal
  // shifts reveal a mixture of the two.
  TAffineMatrix up;
  up.c = 1000.0;
  up.f = 1000.0;
  TAffineMatrix down;
  down.c = -1000.0;
  down.f = -1000.0;
  // Set before any answer is sent, so no reading can be transformed by the initial identity.
  digitizer->SetCalibration(up);
  std::atomic<bool> done{false};
  // The answers come from a second thread because this one is busy replacing the calibration. One
  // answer is sent at a time, so message i belongs to answer i + 1.
  std::thread tablet([&] {
    for (int i = 1; i <= 15; ++i) {
      const int before = driver.Answers();
      line.WriteMaster(Answer(i, i, 0));
      WaitFor([&] { return driver.Answers() > before; });
    }
    done = true;
  });
  for (int n = 0; !done; ++n) digitizer->SetCalibration(n % 2 == 0 ? up : down);
  tablet.join();
  ASSERT_TRUE(Serve([&] { return messages.size() >= 15; }));
  for (std::size_t i = 0; i < messages.size(); ++i) {
    // Reading 3 must arrive as (1003, 1003) or (-997, -997); (1003, -997) would come from a
    // half-written matrix.
    const double x = messages[i].X - double(i + 1);
    EXPECT_TRUE(x == 1000.0 || x == -1000.0) << messages[i];
    EXPECT_EQ(messages[i].Y - double(i + 1), x) << messages[i];
  }
  StopAndWait();
}

TEST_F(DigitizerThread, ABusyPortIsReportedAndEndsWithCodeTwo) {
  platform::TSerialPort other;
  // This port stays open to the end of the test, so the digitizer finds the same device taken.
  ASSERT_TRUE(other.Open(line.SlavePath()));
  FakeDriver driver("fakedig");
  // The callback turns a complaint from the responder into a test failure. The answer must be
  // scripted before Start, since the box is shown while the queue is served.
  platform::TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
  responder.AnswerMessageBox(platform::IDOK);
  Start("fakedig", 3);
  ASSERT_TRUE(Serve([&] { return terminations == 1 && EndSeen(); }));
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].text, "Port COM3 zajęty przez inne urządzenie/aplikację");
  EXPECT_EQ(messages, (std::vector<TSeen>{{4, kDigitizerEndError, 0, 0}}));
  // The port never opened: the driver was neither started nor finished.
  EXPECT_EQ(driver.InitCalls(), 0);
  EXPECT_EQ(driver.DoneCalls(), 0);
}

TEST_F(DigitizerThread, FailuresEndTheThreadWithAMessageAndCodeTwo) {
  struct Case {
    const char* driver;
    std::int32_t length;  // 0: the variant's own
    std::string device;   // "": the pseudo-terminal
    bool answer;          // send one answer
    std::string message;
    // Expected DoneCalls: 1 once the driver was initialised, even when the length it gave was
    // refused, and 0 when the port did not open.
    int done;
  };
  const Case cases[] = {
      {"badinitdig", 0, "", false,
       "Sterownik digitizera badinitdig.so podał niepoprawną długość odpowiedzi tabletu: 0 (dozwolone od 1 do 512)", 1},
      {"badinitdig", -1, "", false,
       "Sterownik digitizera badinitdig.so podał niepoprawną długość odpowiedzi tabletu: -1 (dozwolone od 1 do 512)", 1},
      {"badinitdig", 513, "", false,
       "Sterownik digitizera badinitdig.so podał niepoprawną długość odpowiedzi tabletu: 513 (dozwolone od 1 do 512)", 1},
      {"stuckdig", 0, "", true, "Sterownik digitizera stuckdig.so nie przyjął żadnego bajtu odpowiedzi tabletu", 1},
      {"fakedig", 0, "/dev/nie-ma-takiego-portu", false,
       "Nie można otworzyć portu COM2 (/dev/nie-ma-takiego-portu): Nie ma takiego urządzenia", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    FakeDriver driver(c.driver);
    ASSERT_TRUE(driver.Loaded());
    // Comes after the reset in FakeDriver's constructor and before Start, so the driver reports
    // this length when it is initialised.
    if (c.length != 0) driver.SetLength(c.length);
    platform::TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    responder.AnswerMessageBox(platform::IDOK);
    messages.clear();
    terminations = 0;
    Start(c.driver, 2, c.device);
    if (c.answer) {
      // Written directly, because Tablet() waits for the count of decoded answers to grow, and
      // this driver accepts no byte.
      ASSERT_TRUE(line.WriteMaster(Answer(1, 1, 0)));
    }
    ASSERT_TRUE(Serve([&] { return terminations == 1 && EndSeen(); }));
    ASSERT_EQ(responder.Shown().size(), 1u);
    EXPECT_EQ(responder.Shown()[0].text, c.message);
    EXPECT_EQ(messages, (std::vector<TSeen>{{4, kDigitizerEndError, 0, 0}}));
    EXPECT_EQ(driver.DoneCalls(), c.done);
    digitizer.reset();
    // Throws away whatever the finished case left on the line, so the next one starts with nothing
    // pending.
    line.ReadMaster(0);
  }
}

TEST_F(DigitizerThread, LineSettingsTheSerialLineCannotTakeAreAnError) {
  FakeDriver driver("fakedig");
  // Serial lines are set up for 5 to 8 data bits, so 9 cannot be applied.
  driver.SetLine(9600, 9, 0, 0);
  platform::TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
  responder.AnswerMessageBox(platform::IDOK);
  Start("fakedig");
  ASSERT_TRUE(Serve([&] { return terminations == 1 && EndSeen(); }));
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].text,
            "Sterownik digitizera fakedig.so podał ustawienia, których port COM2 nie przyjmuje: 9600 b/s, "
            "bity danych 9, parzystość 0, bity stopu 0");
  EXPECT_EQ(messages.back(), (TSeen{4, kDigitizerEndError, 0, 0}));
}

TEST_F(DigitizerThread, TheOwnerMayDestroyTheObjectInItsReportOrBeforeIt) {
  FakeDriver driver("fakedig");
  platform::TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
  responder.AnswerMessageBox(platform::IDOK);
  // One answer for each of the two digitizers, as both fail to open their port.
  responder.AnswerMessageBox(platform::IDOK);
  bool reported = false;
  digitizer = std::make_unique<TDigitizer>("fakedig.so", 2, "/dev/nie-ma", window, [&](TDigitizer* D) {
    EXPECT_EQ(D, digitizer.get());
    // The comparison above must come first, since D points at nothing after this.
    digitizer.reset();
    reported = true;
  });
  ASSERT_TRUE(Serve([&] { return reported; }));
  EXPECT_EQ(digitizer, nullptr);

  // Destroyed before its report was served: the report is dropped.
  auto early = std::make_unique<TDigitizer>("fakedig.so", 2, "/dev/nie-ma", window, [&](TDigitizer*) { ADD_FAILURE(); });
  // Served until its error was shown, then no more until it ended.
  ASSERT_TRUE(Serve([&] { return responder.Pending() == 0; }));
  // Waits without serving the queue, so the termination report is still undelivered when the
  // object is destroyed.
  ASSERT_TRUE(WaitFor([&] { return early->Finished(); }));
  early.reset();
  // Were the report still in the queue, this would deliver it and the callback would fail the
  // test.
  platform::PumpPostedMessages();
}

// A name that leads out of the driver folder, or names the folder itself, is
// refused without loading anything, also when it reaches a working driver
// ("../testdrivers/silentdig.so" is one, seen from the folder).
TEST_F(DigitizerThread, ADriverThatDoesNotLoadIsABadDriverName) {
  const std::string outside = "../" + std::filesystem::path(kDriverDir).filename().string() + "/silentdig.so";
  // Shows that the path itself does load, so the refusal below is due to the name and not to a
  // missing file.
  ASSERT_NE(platform::TSharedLibrary::Load(kDriverDir + "/" + outside), nullptr);
  for (const std::string& name : {std::string("brak.so"), std::string("incompletedig.so"), std::string(), outside,
                                  kDriverDir + "/silentdig.so", std::string("sub\\silentdig.so"), std::string("."),
                                  std::string("..")}) {
    try {
      // The constructor must throw, so the object never comes to exist and its empty report
      // handler is never needed.
      TDigitizer bad(name, 2, line.SlavePath(), window, {});
      ADD_FAILURE() << name << " loaded";
    } catch (const EDriverError& e) {
      // The folder is put in front of the name as given, even when the name is an absolute path.
      EXPECT_EQ(std::string(e.what()), "Zła nazwa drivera: " + kDriverDir + "/" + name);
    }
  }
  platform::PumpPostedMessages();
  EXPECT_TRUE(messages.empty());
}

// --- The driver list --------------------------------------------------------

class DigitizerDrivers : public ::testing::Test {
protected:
  void TearDown() override { SetDigitizerDriverFolder(""); }
  ScratchFolder folder;
};

TEST_F(DigitizerDrivers, ListsTheLibrariesWithAllFiveEntriesByFileName) {
  SetDigitizerDriverFolder(kDriverDir);
  EXPECT_EQ(DigitizerDriverFolder(), kDriverDir + "/");
  // The old entry must be gone afterwards: listing replaces the contents rather than adding to
  // them.
  std::vector<TDigitizerDriverInfo> list{{"stare", "stare.so"}};
  ListDigitizerDrivers(list);
  std::vector<std::string> names;
  for (const TDigitizerDriverInfo& d : list) names.push_back(d.FileName + "=" + d.Description);
  // The one without Done is no driver.
  EXPECT_EQ(names, (std::vector<std::string>{"badinitdig.so=Tablet bez długości", "fakedig.so=Tablet testowy",
                                             "silentdig.so=Tablet bez pytań", "stuckdig.so=Tablet zablokowany"}));
}

TEST_F(DigitizerDrivers, OtherFilesAreSkippedAndNoDriverIsAnError) {
  const std::string dir = folder.Path();
  SetDigitizerDriverFolder(dir);
  // Three kinds of junk: a folder with a library's extension, a text file with that extension
  // which cannot be loaded, and a file with another extension.
  std::filesystem::create_directory(folder / "katalog.so");

  { std::FILE* f = std::fopen((folder / "zepsuty.so").c_str(), "w"); std::fputs("nie biblioteka", f); std::fclose(f); }
  { std::FILE* f = std::fopen((folder / "opis.txt").c_str(), "w"); std::fclose(f); }
  std::vector<TDigitizerDriverInfo> list;
  try {
    ListDigitizerDrivers(list);
    ADD_FAILURE() << "no error";
  } catch (const EDriverError& e) {
    EXPECT_EQ(std::string(e.what()), "Nie znaleziono driver`ów digitizera. Katalog " + dir + "/");
  }
  EXPECT_TRUE(list.empty());

  // Copied under a new name to show that the file name comes from the folder and the description
  // from the driver. With one driver present, the junk beside it no longer leads to an error.
  std::filesystem::copy_file(kDriverDir + "/silentdig.so", folder / "tablet.so");
  ListDigitizerDrivers(list);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].FileName, "tablet.so");
  EXPECT_EQ(list[0].Description, "Tablet bez pytań");
}

TEST_F(DigitizerDrivers, TheFolderBesideTheProgram) {
  const std::string folderName = DigitizerDriverFolder();
  // "/drivers/" has nine characters; with a shorter name the unsigned subtraction below would wrap
  // and substr would throw.
  ASSERT_GE(folderName.size(), 9u);
  EXPECT_EQ(folderName.substr(folderName.size() - 9), "/drivers/");
}

// --- The settings group -----------------------------------------------------

// The digitizer pages as plain fields.
class FakeDigitizerPage : public TConfigDialogBase, public TDigitizerPageI {
public:
  bool ExecuteModal() override { return true; }
  std::string SelectedDriver() const override { return index >= 0 ? listed[std::size_t(index)] : ""; }
  void SelectDriver(const std::string& FileName) override {
    // A name that is not listed leaves -1, meaning nothing selected, which SelectedDriver()
    // returns as an empty name.
    index = -1;
    for (std::size_t i = 0; i < listed.size(); ++i)
      if (listed[i] == FileName) index = int(i);
  }
  int PortIndex() const override { return port; }
  void SetPortIndex(int Index) override { port = Index; }
  bool ScreenSaveChecked() const override { return screenSave; }
  void SetScreenSaveChecked(bool Checked) override { screenSave = Checked; }
  bool SoundChecked() const override { return sound; }
  void SetSoundChecked(bool Checked) override { sound = Checked; }
  std::string ButtonKeysText(std::int32_t Button) const override { return keys[std::size_t(Button)]; }
  void SetButtonKeysText(std::int32_t Button, const std::string& Keys) override { keys[std::size_t(Button)] = Keys; }

  std::vector<std::string> listed{"a.so", "b.so"};
  // The start values -2 differ from -1, so a test can tell "nothing selected" from "never set".
  int index = -2;
  int port = -2;
  bool screenSave = false, sound = false;
  // Indexed directly by button number, which for 16 buttons takes 17 places; place 0 is unused.
  std::array<std::string, 17> keys;
};

class DigitizerSettings : public ::testing::Test {
protected:
  std::string Ini(const std::string& Text) {
    const std::string name = folder / "tolvika.ini";
    std::FILE* f = std::fopen(name.c_str(), "w");
    std::fputs(Text.c_str(), f);
    std::fclose(f);
    return name;
  }
  // Cfg written to a file of its own and read back from it.
  TDigitizerCfg WrittenAndReadBack(const TDigitizerCfg& Cfg) {
    const std::string name = folder / "zapis.ini";
    {
      platform::TIniFile ini(name);
      Cfg.Write(ini);
      // The values must reach the file before it is opened again below, so this comes first.
      ini.UpdateFile();
    }
    TDigitizerCfg back;
    back.Read(platform::TIniFile(name));
    return back;
  }
  ScratchFolder folder;
};

TEST_F(DigitizerSettings, DefaultsWhenTheFileHasNoKeysPortTwoAmongThem) {
  TDigitizerCfg cfg;
  cfg.Read(platform::TIniFile(Ini("[Digitizer]\nDriver=tablet.so\n")));
  EXPECT_EQ(cfg.Driver, "tablet.so");
  EXPECT_EQ(cfg.Port, 2);
  // Port n defaults to /dev/ttyS(n-1), so port 2 is ttyS1.
  EXPECT_EQ(cfg.PortDevice(cfg.Port), "/dev/ttyS1");
  EXPECT_TRUE(cfg.ScreenSave);
  EXPECT_TRUE(cfg.Sound);
  for (int n = 2; n <= 16; ++n) EXPECT_EQ(cfg.GetButtonKeys(n), "{ESC}") << n;
  // Only buttons 2 to 16 have keys; numbers outside that range give an empty text instead of an
  // error.
  EXPECT_EQ(cfg.GetButtonKeys(1), "");
  EXPECT_EQ(cfg.GetButtonKeys(17), "");
}

TEST_F(DigitizerSettings, KeysOfTheSectionAndThePortDevices) {
  TDigitizerCfg cfg;
  cfg.Read(platform::TIniFile(Ini("[Digitizer]\nDriver=x.so\nPort=4\nScreenSave=0\nSound=0\nButton3=abc\n"
                                  "Button16={F1}\nCOM1=/dev/ttyUSB0\n")));
  EXPECT_EQ(cfg.Port, 4);
  EXPECT_FALSE(cfg.ScreenSave);
  EXPECT_FALSE(cfg.Sound);
  EXPECT_EQ(cfg.GetButtonKeys(3), "abc");
  EXPECT_EQ(cfg.GetButtonKeys(16), "{F1}");
  EXPECT_EQ(cfg.GetButtonKeys(2), "{ESC}");
  EXPECT_EQ(cfg.PortDevice(1), "/dev/ttyUSB0");
  EXPECT_EQ(cfg.PortDevice(4), "/dev/ttyS3");
  EXPECT_EQ(cfg.PortDevice(6), "/dev/ttyS5");
  EXPECT_EQ(cfg.PortDevice(0), "");

  // Written and read back.
  TDigitizerCfg back = WrittenAndReadBack(cfg);
  // AssignFrom tells whether anything changed, so false means that every value it compares
  // survived the round trip.
  EXPECT_FALSE(back.AssignFrom(&cfg)) << "nothing differs";
  EXPECT_EQ(back.PortDevice(1), "/dev/ttyUSB0");
}

// The driver name is kept as written, also one the digitizer will refuse
// (one leading out of the driver folder): the user's setting does not
// vanish, and is written back as it was.
TEST_F(DigitizerSettings, TheDriverNameIsKeptAsWrittenEvenOneLeadingOutOfTheFolder) {
  for (const char* name : {"../../tmp/obcy.so", "/usr/lib/libc.so.6", "sub\\x.so", "..", ".", "tablet.so",
                           "..tablet.so", "brak.so"}) {
    TDigitizerCfg cfg;
    cfg.Read(platform::TIniFile(Ini(std::string("[Digitizer]\nDriver=") + name + "\n")));
    EXPECT_EQ(cfg.Driver, name);
    EXPECT_EQ(WrittenAndReadBack(cfg).Driver, name);
  }
}

// A port whose device path is empty in the file would have no serial line
// to open: it keeps its default device, as when the key is missing.
TEST_F(DigitizerSettings, AnEmptyDevicePathReadsAsThePortsDefault) {
  TDigitizerCfg cfg;
  // COM2 holds only blanks, which count as empty too.
  cfg.Read(platform::TIniFile(Ini("[Digitizer]\nCOM1=\nCOM2=  \nCOM3=/dev/ttyUSB1\n")));
  EXPECT_EQ(cfg.PortDevice(1), "/dev/ttyS0");
  EXPECT_EQ(cfg.PortDevice(2), "/dev/ttyS1");
  EXPECT_EQ(cfg.PortDevice(3), "/dev/ttyUSB1");
  EXPECT_EQ(cfg.PortDevice(4), "/dev/ttyS3");
}

TEST_F(DigitizerSettings, DialogPagesShowAndTakeBackTheValues) {
  TDigitizerCfg cfg;
  cfg.Driver = "b.so";
  cfg.Port = 3;
  cfg.ScreenSave = false;
  cfg.Buttons[5] = "{TAB}";
  FakeDigitizerPage page;
  cfg.ToDialog(page);
  EXPECT_EQ(page.index, 1);
  // The list position is the port number less one: port 3 is entry 2.
  EXPECT_EQ(page.port, 2);
  EXPECT_FALSE(page.screenSave);
  EXPECT_TRUE(page.sound);
  EXPECT_EQ(page.keys[5], "{TAB}");
  EXPECT_EQ(page.keys[16], "{ESC}");

  int changes = 0;
  struct Counter {
    int* n;
    void Changed(TParametryConf*) { ++*n; }
  } counter{&changes};
  cfg.AddChangeHandler(TConfNotify(&counter, &Counter::Changed));
  cfg.FromDialog(page);
  // Taking back unchanged values must not notify anyone.
  EXPECT_EQ(changes, 0);
  page.index = 0;
  page.port = 0;
  page.sound = false;
  page.keys[2] = "x";
  cfg.FromDialog(page);
  // Four values changed, yet there is one notification for the whole dialog.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(cfg.Driver, "a.so");
  EXPECT_EQ(cfg.Port, 1);
  EXPECT_FALSE(cfg.Sound);
  EXPECT_EQ(cfg.GetButtonKeys(2), "x");

  // Nothing selected (no driver installed, a port the list lacks): the
  // settings stay.
  cfg.Port = 7;
  cfg.ToDialog(page);
  // Port 7 has no entry in the list, so nothing is selected; taking that back must not overwrite
  // the 7.
  EXPECT_EQ(page.port, -1);
  page.index = -1;
  cfg.FromDialog(page);
  EXPECT_EQ(cfg.Driver, "a.so");
  EXPECT_EQ(cfg.Port, 7);
  // The handler points at a local that is destroyed before cfg, so it is taken off first.
  cfg.RemoveChangeHandler(TConfNotify(&counter, &Counter::Changed));
}

TEST_F(DigitizerSettings, CloneCopiesEveryValue) {
  TDigitizerCfg cfg;
  cfg.Driver = "d.so";
  cfg.Port = 1;
  cfg.Sound = false;
  cfg.Buttons[9] = "q";
  cfg.Devices[2] = "/dev/ttyACM0";
  auto copy = cfg.Clone();
  // Clone returns the base type, so the cast also checks that the copy is of the right class.
  auto* same = dynamic_cast<TDigitizerCfg*>(copy.get());
  ASSERT_NE(same, nullptr);
  EXPECT_EQ(same->Driver, "d.so");
  EXPECT_EQ(same->Port, 1);
  EXPECT_FALSE(same->Sound);
  EXPECT_EQ(same->GetButtonKeys(9), "q");
  EXPECT_EQ(same->PortDevice(2), "/dev/ttyACM0");
  TDigitizerCfg other;
  // True because the copy differs from the defaults; the next line checks that the device paths
  // are carried over as well.
  EXPECT_TRUE(other.AssignFrom(same));
  EXPECT_EQ(other.PortDevice(2), "/dev/ttyACM0");
}

}  // namespace
