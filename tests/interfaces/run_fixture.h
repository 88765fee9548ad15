// What the tests of the run windows and of the query builders share: the
// run windows' host (a process list, a main endpoint, a remembered place),
// the environment the test's interface program (helpers/fakeinterf.cpp)
// reads its behaviour from, and small helpers to wait for the event loop
// and to read files. Test thread only.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/env_value.h"
#include "common/scratch_folder.h"
#include "interfaces/processes.h"
#include "interfaces/runwnd.h"
#include "platform/files/process.h"
#include "platform/gui/app/application.h"
#include "platform/gui/desktop/localendpoint.h"

namespace runfixture {

inline std::string FileText(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline bool Exists(const std::string& Path) { return ::access(Path.c_str(), F_OK) == 0; }

// Pumps the event loop until Done or about ten seconds have passed.
inline bool PumpUntil(const std::function<bool()>& Done) {
  for (int i = 0; i < 1000 && !Done(); ++i) {
    platform::Application().ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return Done();
}

inline void PumpFor(int Ms) {
  for (int i = 0; i < Ms / 10; ++i) {
    platform::Application().ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

class TFakeHost : public TInterfaceHostI {
 public:
  TProcesses List;
  std::string Main;
  std::string DefaultId;
  bool HasDocument = true;
  int PlaceLeft = 40, PlaceTop = 60;
  std::vector<std::pair<int, int>> Remembered;

  TProcesses& Processes() override { return List; }
  std::string MainEndpoint() override { return Main; }
  std::string DefaultDatabaseId() override { return DefaultId; }
  bool RunWindowPlace(int& Left, int& Top) override {
    if (!HasDocument) return false;
    Left = PlaceLeft;
    Top = PlaceTop;
    return true;
  }
  void RememberRunWindowPlace(int Left, int Top) override {
    Remembered.emplace_back(Left, Top);
    PlaceLeft = Left;
    PlaceTop = Top;
  }
};

// The run windows' surroundings for one test: the temporary folder and the
// runtime folder in a scratch folder, the fake program's log there and its
// mode "answer", a listening main endpoint and the fake host installed.
// SetUpRun and TearDownRun belong in the fixture's SetUp and TearDown.
class TRunEnvironment {
 protected:
  void SetUpRun() {
    platform::EnsureApplication();
    Keep("TMPDIR", scratch.Path());
    const std::string run = scratch / "run";
    std::filesystem::create_directory(run);
    ::chmod(run.c_str(), 0700);
    Keep("XDG_RUNTIME_DIR", run);
    log = scratch / "fake.log";
    Keep("FAKEINTERF_LOG", log);
    Keep("FAKEINTERF_MODE", "answer");
    host.Main = run + "/main";
    std::string error;
    ASSERT_TRUE(mainEndpoint.Listen(host.Main, error)) << error;
    mainEndpoint.OnLine = [this](const std::string& Line) { host.List.TakeAnnouncement(Line); };
    SetInterfaceHost(&host);
  }
  void TearDownRun() {
    // Resident programs end on 1107; anything left is stopped.
    host.List.NotifyAllClosing();
    PumpFor(200);
    for (std::size_t k = 0; k < host.List.Count(); ++k) {
      const auto& process = host.List.Record(k).Process;
      if (process == nullptr) continue;
      if (!process->Ended()) process->KillGroup();
      EXPECT_TRUE(PumpUntil([&] { return process->Ended(); }));
    }
    // Windows released meanwhile are freed.
    PumpFor(50);
    SetInterfaceHost(nullptr);
    // Put back in the reverse order of setting.
    while (!env_.empty()) env_.pop_back();
  }
  // Name := Value until the test ends (the program passes its environment
  // on to the programs it starts).
  void Keep(const char* Name, const std::string& Value) { env_.push_back(std::make_unique<EnvValue>(Name, Value)); }

  std::vector<std::string> LogLines() {
    std::vector<std::string> lines;
    std::istringstream in(FileText(log));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  int LogCount(const std::string& Prefix) {
    int count = 0;
    for (const std::string& line : LogLines()) count += line.rfind(Prefix, 0) == 0 ? 1 : 0;
    return count;
  }

  ScratchFolder scratch;
  std::string log;
  TFakeHost host;
  platform::TLocalEndpoint mainEndpoint;

 private:
  std::vector<std::unique_ptr<EnvValue>> env_;
};

}  // namespace runfixture
