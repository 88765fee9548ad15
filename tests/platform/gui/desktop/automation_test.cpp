// The automation object on a bus of the test's own: calls reach the service
// on the GUI thread with the caller's bus name, answers, refusals and
// failures come back as the client sees them, calls are answered one at a
// time even when an answer runs a nested event loop, a caller leaving the
// bus is told, the interface describes itself with the identifiers, and a
// second server cannot take the name. Besides: the command-line switches
// and the service file, with a write that fails.
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/env_value.h"

#include "common/private_bus.h"
#include "common/scratch_folder.h"
#include "platform/files/faultinject.h"
#include "platform/gui/app/application.h"
#include "platform/gui/desktop/automation.h"

namespace {

using namespace platform;

// Records every call; answers as told.
class FakeService final : public TAutomationService {
 public:
  // One call as the service got it. Record fills in OnGuiThread, so the overrides leave it out of
  // their braces; LotExists has no areas and stores zeros for them.
  struct TCall {
    std::string Method, Caller, BaseId, LotName;
    bool OnlyMain = false;
    double Area = 0, AreaP = 0;
    bool OnGuiThread = false;
  };
  std::vector<TCall> Calls;
  std::set<std::string> Gone;
  // Decides the reply to a call; while it is empty, a default reply goes back.
  std::function<TAutomationReply(const TCall&)> Answer;
  // Taken when the fake is constructed, so the fake must be made on the thread that pumps the
  // event loop.
  std::thread::id GuiThread = std::this_thread::get_id();
  // Depth is the number of calls being answered at this moment and MaxDepth its peak. A peak of 1
  // shows that no call was answered inside another one's nested loop.
  int Depth = 0;
  int MaxDepth = 0;

  TAutomationReply LotExists(const std::string& Caller, const std::string& BaseId, const std::string& LotName,
                             bool OnlyMain) override {
    return Record({"LotExists", Caller, BaseId, LotName, OnlyMain, 0, 0});
  }
  TAutomationReply LotArea(const std::string& Caller, const std::string& BaseId, const std::string& LotName,
                           bool OnlyMain, double Area, double AreaP) override {
    return Record({"LotArea", Caller, BaseId, LotName, OnlyMain, Area, AreaP});
  }
  void CallerGone(const std::string& Caller) override { Gone.insert(Caller); }

 private:
  // The call is stored before Answer runs, so a call whose answer throws is still on record.
  // Answer gets the local copy, not the vector's element, which another call's push could move in
  // memory.
  TAutomationReply Record(TCall Call) {
    Call.OnGuiThread = std::this_thread::get_id() == GuiThread;
    Calls.push_back(Call);
    ++Depth;
    MaxDepth = std::max(MaxDepth, Depth);
    TAutomationReply reply = Answer ? Answer(Call) : TAutomationReply{};
    --Depth;
    return reply;
  }
};

// Serves the GUI thread's event loop until Done, at most Seconds.
void PumpUntil(const std::function<bool()>& Done, int Seconds = 30) {
  // Running out of time is not reported, so callers must check the outcome themselves. Done is
  // asked before the first pass, and the short sleep keeps the loop from taking a whole processor.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(Seconds);
  while (!Done() && std::chrono::steady_clock::now() < deadline) {
    Application().ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

class AutomationBusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // TearDown runs after a skip or a failed start as well; resetting pointers that were never
    // filled does nothing.
    if (!PrivateBus::DaemonInstalled()) GTEST_SKIP() << "dbus-daemon is not installed";
    EnsureApplication();
    bus_ = std::make_unique<PrivateBus>();
    ASSERT_TRUE(bus_->Started()) << "dbus-daemon did not start";
    server_ = std::make_unique<TAutomationServer>(service_);
    std::string error;
    ASSERT_TRUE(server_->Start(error, bus_->Address())) << error;
  }
  void TearDown() override {
    // The server goes first, while the bus it is connected to still runs.
    server_.reset();
    bus_.reset();
  }

  // A client call from another thread, the GUI thread serving meanwhile.
  TAutomationReply Call(const TAutomationCall& Call) {
    // The server answers from this thread's event loop, so a blocking call made here would wait
    // for an answer that could not come. The reply is read only after join, when the client has
    // finished writing it. If the pump gives up first, join still waits for the client to return.
    std::atomic<bool> done{false};
    TAutomationReply reply;
    std::thread client([&] {
      reply = CallAutomation(Call, bus_->Address(), 20000);
      done = true;
    });
    PumpUntil([&] { return done.load(); });
    client.join();
    return reply;
  }

  // Declared before the server, which is built on it, so it is destroyed after the server.
  FakeService service_;
  std::unique_ptr<PrivateBus> bus_;
  std::unique_ptr<TAutomationServer> server_;
};

TEST_F(AutomationBusTest, CallsReachTheServiceAndTheirAnswersTheClient) {
  // Answer is what the fake service is told to give; the fields after it are what the client
  // should see.
  struct TCase {
    const char* Name;
    TAutomationCall Call;
    TAutomationReply Answer;
    TAutomationStatus Status;
    std::int32_t Value;
    double Area, AreaP;
    std::string Message;
  };
  const auto reply = [](TAutomationStatus Status, std::int32_t Value, double Area, double AreaP, std::string Text) {
    TAutomationReply r;
    r.Status = Status;
    r.Value = Value;
    r.Area = Area;
    r.AreaP = AreaP;
    r.Message = std::move(Text);
    return r;
  };
  const std::vector<TCase> cases = {
      {"exists", {"LotExists", "OBRĘB 1", "12/3", false, 0, 0}, reply(TAutomationStatus::Done, 1, 0, 0, ""),
       TAutomationStatus::Done, exMainLot, 0, 0, ""},
      {"exists only main", {"LotExists", "b", "ź/1", true, 0, 0}, reply(TAutomationStatus::Done, 2, 0, 0, ""),
       TAutomationStatus::Done, exExtraLot, 0, 0, ""},
      {"area", {"LotArea", "b", "7", false, 5.5, 6.5}, reply(TAutomationStatus::Done, 1, 1234.5, 1233.25, ""),
       TAutomationStatus::Done, exMainLot, 1234.5, 1233.25, ""},
      {"refused", {"LotExists", "b", "7", false, 0, 0},
       reply(TAutomationStatus::Refused, 1, 0, 0, "TOLVIKA niedostępna spowodu wyświetlanego modalnego okienka"),
       TAutomationStatus::Refused, 0, 0, 0, "TOLVIKA niedostępna spowodu wyświetlanego modalnego okienka"},
      {"failed", {"LotArea", "b", "7", false, 0, 0}, reply(TAutomationStatus::Failed, 1, 3, 3, "Błąd odczytu"),
       TAutomationStatus::Failed, 0, 0, 0, "Błąd odczytu"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    service_.Calls.clear();
    // Holds a reference to the current case, so it is replaced in each round before the call is
    // made.
    service_.Answer = [&c](const FakeService::TCall&) { return c.Answer; };
    const TAutomationReply got = Call(c.Call);
    EXPECT_EQ(got.Status, c.Status) << got.Message;
    EXPECT_EQ(got.Message, c.Message);
    // The number and the areas are compared for a completed call; for a refusal or a failure the
    // status and the text are what counts.
    if (c.Status == TAutomationStatus::Done) {
      EXPECT_EQ(got.Value, c.Value);
      EXPECT_EQ(got.Area, c.Area);
      EXPECT_EQ(got.AreaP, c.AreaP);
    }
    // Exactly one call, neither lost nor repeated. The test must stop here otherwise, since the
    // next line takes the first element.
    ASSERT_EQ(service_.Calls.size(), 1u);
    const FakeService::TCall& call = service_.Calls[0];
    EXPECT_EQ(call.Method, c.Call.Method);
    EXPECT_EQ(call.BaseId, c.Call.BaseId);
    EXPECT_EQ(call.LotName, c.Call.LotName);
    EXPECT_EQ(call.OnlyMain, c.Call.OnlyMain);
    EXPECT_EQ(call.Area, c.Call.Method == "LotArea" ? c.Call.Area : 0);
    EXPECT_EQ(call.AreaP, c.Call.Method == "LotArea" ? c.Call.AreaP : 0);
    EXPECT_TRUE(call.OnGuiThread);
    // The caller's unique bus name, not the server's own.
    EXPECT_EQ(call.Caller.rfind(':', 0), 0u) << call.Caller;
    // Server and client live in one process but use separate connections, so their bus names
    // differ.
    EXPECT_NE(call.Caller, server_->UniqueName());
  }
}

// The exception's text becomes the client's message, and the exception itself does not escape
// through the event loop into the test.
TEST_F(AutomationBusTest, AnExceptionOfTheServiceReachesTheClientAsAFailure) {
  // The return type is written out because a body that only throws would be deduced as void, which
  // does not fit Answer.
  service_.Answer = [](const FakeService::TCall&) -> TAutomationReply {
    throw std::runtime_error("Plik działek uszkodzony");
  };
  const TAutomationReply got = Call({"LotExists", "b", "1", false, 0, 0});
  EXPECT_EQ(got.Status, TAutomationStatus::Failed);
  EXPECT_EQ(got.Message, "Plik działek uszkodzony");
}

// The first answer runs a nested event loop (as a message box would) while
// a second client calls: the second call waits for the first one's end.
TEST_F(AutomationBusTest, ACallArrivingDuringANestedLoopWaitsForTheAnswerInProgress) {
  // These two flags set the order: the second client holds back until the first answer has begun,
  // and the first answer goes on pumping until the second client is about to call.
  std::atomic<bool> firstEntered{false};
  std::atomic<bool> secondSent{false};
  service_.Answer = [&](const FakeService::TCall& Call) {
    if (Call.LotName == "pierwsza") {
      firstEntered = true;
      PumpUntil([&] { return secondSent.load(); });
      // Time for the second call to reach this process and be queued.
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
      while (std::chrono::steady_clock::now() < until) Application().ProcessMessages();
    }
    TAutomationReply r;
    // The value tells which request a reply belongs to, 1 for the first and 2 for the other, so
    // swapped replies would show.
    r.Value = Call.LotName == "pierwsza" ? 1 : 2;
    return r;
  };
  std::atomic<int> finished{0};
  TAutomationReply first, second;
  std::thread a([&] {
    first = CallAutomation({"LotExists", "b", "pierwsza", false, 0, 0}, bus_->Address(), 20000);
    ++finished;
  });
  std::thread b([&] {
    while (!firstEntered) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Must be set before the call, which blocks until its answer. That answer waits for the first
    // one to end, so setting the flag afterwards would keep the first answer pumping until its
    // time ran out.
    secondSent = true;
    second = CallAutomation({"LotExists", "b", "druga", false, 0, 0}, bus_->Address(), 20000);
    ++finished;
  });
  // The first answer's nested loop runs inside this pump. The second call gets its turn once that
  // answer has returned.
  PumpUntil([&] { return finished.load() == 2; });
  a.join();
  b.join();
  EXPECT_EQ(first.Value, 1) << first.Message;
  EXPECT_EQ(second.Value, 2) << second.Message;
  // Had the second call been answered from the nested loop, the peak would be 2.
  EXPECT_EQ(service_.MaxDepth, 1);
  ASSERT_EQ(service_.Calls.size(), 2u);
  EXPECT_EQ(service_.Calls[0].LotName, "pierwsza");
}

TEST_F(AutomationBusTest, ACallerLeavingTheBusIsTold) {
  // The reply does not matter here; the call is made to learn the bus name of a client that then
  // leaves.
  Call({"LotExists", "b", "1", false, 0, 0});
  ASSERT_EQ(service_.Calls.size(), 1u);
  const std::string caller = service_.Calls[0].Caller;
  // The client's connection went when its call returned.
  PumpUntil([&] { return service_.Gone.count(caller) > 0; }, 10);
  EXPECT_EQ(service_.Gone.count(caller), 1u);
}

TEST_F(AutomationBusTest, TheInterfaceDescribesItselfWithItsIdentifiers) {
  // dbus-send is a process of its own and finds the private bus through its environment. The
  // callback keeps this thread's loop serving meanwhile; without it the request would get no
  // answer.
  const ProgramRun run = RunWhilePumping(
      {"/usr/bin/dbus-send", "--session", "--print-reply", "--dest=Tlvk.Info", "/Info",
       "org.freedesktop.DBus.Introspectable.Introspect"},
      {{"DBUS_SESSION_BUS_ADDRESS", bus_->Address()}}, [] { Application().ProcessMessages(); });
  ASSERT_EQ(run.ExitCode, 0) << run.Errors;
  // The texts are looked for one by one, so their order in the description is left open.
  for (const char* text :
       {"interface name=\"Tlvk.IInfo\"", "method name=\"LotExists\"", "method name=\"LotArea\"",
        "{77213287-075D-488B-A76D-0D9254813B77}", "{7721328A-075D-488B-A76D-0D9254813B77}",
        "{77213288-075D-488B-A76D-0D9254813B77}", "{77213289-075D-488B-A76D-0D9254813B77}",
        "value=\"Tlvk.Info\"", "exLotNotExists=0 exMainLot=1 exExtraLot=2"})
    EXPECT_NE(run.Output.find(text), std::string::npos) << text << "\n" << run.Output;
}

TEST_F(AutomationBusTest, WrongArgumentsAndUnknownMethodsAreErrorsNotCalls) {
  struct TCase {
    std::vector<std::string> Args;
    // Part of the D-Bus error name that dbus-send prints, such as InvalidArgs.
    const char* Error;
  };
  // LotExists comes without its boolean, LotArea without its two areas, and LotCount is no method
  // of the interface.
  const std::vector<TCase> cases = {
      {{"Tlvk.IInfo.LotExists", "string:b", "string:1"}, "InvalidArgs"},
      {{"Tlvk.IInfo.LotArea", "string:b", "string:1", "boolean:false"}, "InvalidArgs"},
      {{"Tlvk.IInfo.LotCount", "string:b"}, "UnknownMethod"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Args[0]);
    std::vector<std::string> args = {"/usr/bin/dbus-send", "--session", "--print-reply", "--dest=Tlvk.Info", "/Info"};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    const ProgramRun run = RunWhilePumping(args, {{"DBUS_SESSION_BUS_ADDRESS", bus_->Address()}},
                                           [] { Application().ProcessMessages(); });
    EXPECT_NE(run.ExitCode, 0);
    EXPECT_NE(run.Errors.find(c.Error), std::string::npos) << run.Errors;
  }
  // Checked after all the cases: none of the wrong calls got as far as the service.
  EXPECT_TRUE(service_.Calls.empty());
}

TEST_F(AutomationBusTest, ASecondServerCannotTakeTheName) {
  FakeService other;
  // Joins the bus on which the fixture's server already holds the name, so Start must fail and
  // leave this server stopped.
  TAutomationServer second(other);
  std::string error;
  EXPECT_FALSE(second.Start(error, bus_->Address()));
  EXPECT_NE(error.find("zajęta"), std::string::npos) << error;
  EXPECT_FALSE(second.Started());
  // The first one still answers.
  service_.Answer = [](const FakeService::TCall&) {
    TAutomationReply r;
    r.Value = 2;
    return r;
  };
  EXPECT_EQ(Call({"LotExists", "b", "1", false, 0, 0}).Value, 2);
}

// Needs no dbus-daemon, so unlike the fixture's tests it is not skipped where the daemon is
// missing.
TEST(AutomationServer, WithoutABusItDoesNotStartAndSaysWhy) {
  EnsureApplication();
  FakeService service;
  TAutomationServer server(service);
  std::string error;
  EXPECT_FALSE(server.Start(error, "unix:path=/nonexistent/tolvika-bus"));
  // Just the beginning is compared, which leaves room for a reason after it.
  EXPECT_EQ(error.rfind("Brak magistrali sesji D-Bus", 0), 0u) << error;
  EXPECT_FALSE(server.Started());
  EXPECT_EQ(server.UniqueName(), "");
}

// Sets or unsets environment values for its lifetime, then puts the old
// ones back.
class ScopedEnvironment {
 public:
  // No value unsets the variable, while an empty string sets it to empty; the address test tells
  // these two apart.
  void Set(const char* Name, const std::optional<std::string>& Value) {
    const char* old = std::getenv(Name);
    // The old value is copied before the change, because the pointer from getenv may not outlive a
    // setenv.
    saved_.emplace_back(Name, old ? std::optional<std::string>(old) : std::nullopt);
    if (Value)
      ::setenv(Name, Value->c_str(), 1);
    else
      ::unsetenv(Name);
  }
  ~ScopedEnvironment() {
    // Undone backwards, so a name set twice ends with the value it had before the first Set.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second)
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        ::unsetenv(it->first.c_str());
    }
  }

 private:
  // Names with their earlier values; no value means that the variable was not set.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(AutomationSessionBus, TheAddressComesFromTheEnvironmentOrTheRuntimeFoldersSocket) {
  ScratchFolder plainFile;  // "bus" is a file, no socket
  plainFile.Put("bus", "");
  ScratchFolder empty;
  ScratchFolder odd;  // a folder whose name needs escaping in an address
  // The space, the percent sign and the two UTF-8 bytes of the last letter should come out as %20,
  // %25 and %c5%82.
  const std::string oddRuntime = odd / "run time%ł";
  std::filesystem::create_directory(oddRuntime);
  struct TCase {
    const char* Name;
    std::optional<std::string> Named, Runtime;
    bool Socket;  // a socket "bus" made in Runtime
    std::string Expected;
  };
  // A named address is returned as it stands, even when the runtime folder has a socket. Without
  // one, the runtime folder counts if its path is absolute and its "bus" is a socket; a missing or
  // plain file gives an empty address.
  const std::vector<TCase> cases = {
      {"named", "unix:path=/run/user/7/bus", std::nullopt, false, "unix:path=/run/user/7/bus"},
      {"named wins", "tcp:host=localhost,port=1", empty.Path(), true, "tcp:host=localhost,port=1"},
      {"empty named, no runtime", std::string(), std::nullopt, false, ""},
      {"runtime socket", std::nullopt, empty.Path(), true, "unix:path=" + empty.Path() + "/bus"},
      {"runtime escaped", std::nullopt, oddRuntime, true,
       "unix:path=" + odd.Path() + "/run%20time%25%c5%82/bus"},
      {"runtime without socket", std::nullopt, empty.Path(), false, ""},
      {"runtime with a plain file", std::nullopt, plainFile.Path(), false, ""},
      {"relative runtime", std::nullopt, "run", false, ""},
      {"nothing", std::nullopt, std::nullopt, false, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::optional<PrivateBus> bus;
    ScopedEnvironment environment;
    environment.Set("DBUS_SESSION_BUS_ADDRESS", c.Named);
    environment.Set("XDG_RUNTIME_DIR", c.Runtime);
    if (c.Socket) {
      // A listening socket of the test's own stands for the bus.
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      ASSERT_GE(fd, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      const std::string path = *c.Runtime + "/bus";
      // Strictly shorter, so that a zero byte of the cleared structure still ends the path after
      // the copy. A scratch folder with too long a name fails here instead of being cut off.
      ASSERT_LT(path.size(), sizeof address.sun_path);
      std::memcpy(address.sun_path, path.c_str(), path.size());
      // Binding creates the socket file in the folder. Nothing accepts connections on it, so the
      // address must be found without a successful connection.
      ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
      // Checked while the socket file exists. Closing does not delete that file, so it is unlinked
      // next; a later case uses the same folder and expects no bus.
      EXPECT_EQ(SessionBusAddress(), c.Expected);
      ::close(fd);
      ::unlink(path.c_str());
    } else {
      EXPECT_EQ(SessionBusAddress(), c.Expected);
    }
  }
}

TEST(AutomationSessionBus, WithoutASessionBusNoneIsLaunchedAndTheServerSaysSo) {
  EnsureApplication();
  ScratchFolder runtime;
  ScopedEnvironment environment;
  // With this variable unset and the runtime folder empty, both sources of an address give
  // nothing.
  environment.Set("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
  environment.Set("XDG_RUNTIME_DIR", runtime.Path());
  FakeService service;
  TAutomationServer server(service);
  std::string error;
  // A launched bus would have connected, or failed with the launcher's
  // words after the message.
  EXPECT_FALSE(server.Start(error));
  // The whole text is compared, so that any words added by a launcher would fail the test.
  EXPECT_EQ(error, "Brak magistrali sesji D-Bus");
  EXPECT_FALSE(server.Started());
  // Can be called on this thread without pumping, since the client gives up before there is an
  // answer to wait for.
  EXPECT_EQ(CallAutomation({"LotExists", "b", "1", false, 0, 0}).Message, "Brak magistrali sesji D-Bus");
}

TEST(AutomationSessionBus, TheServerAndTheClientFindTheBusInTheRuntimeFolder) {
  if (!PrivateBus::DaemonInstalled()) GTEST_SKIP() << "dbus-daemon is not installed";
  EnsureApplication();
  // The daemon's socket is named as the lookup in the runtime folder expects it, and the daemon's
  // folder then serves as that runtime folder.
  PrivateBus bus(/*SocketNamedBus=*/true);
  ASSERT_TRUE(bus.Started()) << "dbus-daemon did not start";
  ScopedEnvironment environment;
  environment.Set("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
  environment.Set("XDG_RUNTIME_DIR", bus.Folder());
  FakeService service;
  service.Answer = [](const FakeService::TCall&) {
    TAutomationReply reply;
    reply.Value = exMainLot;
    return reply;
  };
  TAutomationServer server(service);
  std::string error;
  ASSERT_TRUE(server.Start(error)) << error;
  std::atomic<bool> done{false};
  TAutomationReply reply;
  std::thread client([&] {
    // The empty address makes the client look for the bus itself, as Start did above.
    reply = CallAutomation({"LotExists", "b", "1", false, 0, 0}, {}, 20000);
    done = true;
  });
  PumpUntil([&] { return done.load(); });
  client.join();
  EXPECT_EQ(reply.Status, TAutomationStatus::Done) << reply.Message;
  EXPECT_EQ(reply.Value, exMainLot);
}

TEST(AutomationClient, WithoutABusOrWithoutTheProgramTheClientFailsInPolish) {
  EXPECT_EQ(CallAutomation({"LotExists", "b", "1", false, 0, 0}, "unix:path=/nonexistent/tolvika-bus").Message.rfind(
                "Brak magistrali sesji D-Bus", 0),
            0u);
  // No server is started here, and the expected text is about the method's name, not about a
  // missing bus.
  EXPECT_EQ(CallAutomation({"LotCount", "b", "1", false, 0, 0}).Message, "Nieznana metoda: LotCount");
}

TEST(AutomationSwitches, TheFirstServerSwitchCounts) {
  struct TCase {
    std::vector<const char*> Args;
    TServerSwitch Expected;
  };
  // A switch is one slash or hyphen and the whole word in either case. Other arguments are passed
  // over, and of two switches the earlier wins: "/automation" before "/regserver" gives
  // Automation.
  const std::vector<TCase> cases = {
      {{"tolvika"}, TServerSwitch::None},
      {{"tolvika", "/REGSERVER"}, TServerSwitch::RegServer},
      {{"tolvika", "-regserver"}, TServerSwitch::RegServer},
      {{"tolvika", "/UnRegServer"}, TServerSwitch::UnregServer},
      {{"tolvika", "/AUTOMATION"}, TServerSwitch::Automation},
      {{"tolvika", "-Embedding"}, TServerSwitch::Automation},
      {{"tolvika", "plik.ini", "/automation", "/regserver"}, TServerSwitch::Automation},
      {{"tolvika", "REGSERVER"}, TServerSwitch::None},
      {{"tolvika", "/REGSERVERX"}, TServerSwitch::None},
      {{"tolvika", "--regserver"}, TServerSwitch::None},
  };
  for (const TCase& c : cases) {
    // The program's name is the same in all the cases, so the trace shows the argument after it.
    SCOPED_TRACE(c.Args.size() > 1 ? c.Args[1] : "(none)");
    EXPECT_EQ(FindServerSwitch(static_cast<int>(c.Args.size()), c.Args.data()), c.Expected);
  }
}


TEST(AutomationServiceFile, TheFileLiesInTheUsersDataFolder) {
  {
    // The slash at the end must not be doubled in the result.
    EnvValue data("XDG_DATA_HOME", "/tmp/dane/");
    EXPECT_EQ(AutomationServiceFile(), "/tmp/dane/dbus-1/services/Tlvk.Info.service");
  }
  {
    // A relative data folder is passed over, and the default below the home folder is used.
    EnvValue data("XDG_DATA_HOME", "wzgledna");
    EnvValue home("HOME", "/home/jan");
    EXPECT_EQ(AutomationServiceFile(), "/home/jan/.local/share/dbus-1/services/Tlvk.Info.service");
  }
  {
    EnvValue data("XDG_DATA_HOME", nullptr);
    EnvValue home("HOME", nullptr);
    // With neither folder known there is no place for the file, which the empty path tells.
    EXPECT_EQ(AutomationServiceFile(), "");
  }
}

TEST(AutomationServiceFile, TheCommandStartsTheProgramAsAnAutomationServer) {
  struct TCase {
    const char* Program;
    const char* Exec;
  };
  // A plain path stays as it is, and one with a space is put in single quotes. An apostrophe
  // cannot stand inside such quotes, so it closes them, follows as a backslash and apostrophe, and
  // opens them again.
  const std::vector<TCase> cases = {
      {"/opt/tolvika/tolvika", "Exec=/opt/tolvika/tolvika /AUTOMATION\n"},
      {"/home/jan/moje programy/tolvika", "Exec='/home/jan/moje programy/tolvika' /AUTOMATION\n"},
      {"/home/jan's/tolvika", "Exec='/home/jan'\\''s/tolvika' /AUTOMATION\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Program);
    EXPECT_EQ(AutomationServiceText(c.Program), std::string("[D-BUS Service]\nName=Tlvk.Info\n") + c.Exec);
  }
}

TEST(AutomationServiceFile, RegisteringWritesTheFileAndUnregisteringRemovesIt) {
  ScratchFolder folder;
  EnvValue data("XDG_DATA_HOME", folder.Path().c_str());
  // The scratch folder starts without these subfolders, so registering has to make them.
  const std::string file = folder / "dbus-1/services/Tlvk.Info.service";
  std::string error;
  ASSERT_TRUE(RegisterAutomationServer("/opt/tolvika/tolvika", error)) << error;
  EXPECT_EQ(ScratchFolder::Get(file), AutomationServiceText("/opt/tolvika/tolvika"));
  // Again, over the file there.
  ASSERT_TRUE(RegisterAutomationServer("/usr/bin/tolvika", error)) << error;
  EXPECT_EQ(ScratchFolder::Get(file), AutomationServiceText("/usr/bin/tolvika"));
  // One entry in the folder: writing over the old file left no temporary beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder / "dbus-1/services"),
                          std::filesystem::directory_iterator()),
            1);
  ASSERT_TRUE(UnregisterAutomationServer(error)) << error;
  EXPECT_FALSE(std::filesystem::exists(file));
  // Nothing to remove is no error.
  EXPECT_TRUE(UnregisterAutomationServer(error)) << error;
}

TEST(AutomationServiceFile, AFileThatCannotBeWrittenLeavesTheOldOneAndNoTemporary) {
  ScratchFolder folder;
  EnvValue data("XDG_DATA_HOME", folder.Path().c_str());
  const std::string file = folder / "dbus-1/services/Tlvk.Info.service";
  std::string error;
  ASSERT_TRUE(RegisterAutomationServer("/opt/stary/tolvika", error)) << error;
  // The fault strikes in turn at writing, at flushing and at the final rename. At each of them the
  // file registered before must still be whole.
  for (FaultOp op : {FaultOp::Write, FaultOp::Flush, FaultOp::Rename}) {
    SCOPED_TRACE(static_cast<int>(op));
    error.clear();
    {
      // The fault ends with this block, so the checks after it read the files undisturbed.
      FaultScope fault({op, 1, false, "Tlvk.Info"});
      EXPECT_FALSE(RegisterAutomationServer("/opt/nowy/tolvika", error));
      // Shows that registering failed because of the planted fault and not for some other reason.
      EXPECT_TRUE(FaultStruck());
    }
    EXPECT_NE(error.find("Nie można zapisać pliku"), std::string::npos) << error;
    EXPECT_EQ(ScratchFolder::Get(file), AutomationServiceText("/opt/stary/tolvika"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder / "dbus-1/services"),
                            std::filesystem::directory_iterator()),
              1);
  }
  // The data folder's "dbus-1" a plain file: no folder can be made there.
  ScratchFolder other;
  // Takes the place of the first folder's value until the test ends; being destroyed first, it
  // gives way to the earlier one in order.
  EnvValue otherData("XDG_DATA_HOME", other.Path().c_str());
  other.Put("dbus-1", "x");
  EXPECT_FALSE(RegisterAutomationServer("/opt/nowy/tolvika", error));
  EXPECT_EQ(error.rfind("Nie można utworzyć folderu", 0), 0u) << error;
  // The file standing in the way is neither removed nor changed.
  EXPECT_EQ(ScratchFolder::Get(other / "dbus-1"), "x");
}

}  // namespace
