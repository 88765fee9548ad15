#include "platform/files/process.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/env_value.h"
#include "common/scratch_folder.h"

using platform::TProcess;

namespace {

bool WaitEnded(TProcess& Process) {
  for (int i = 0; i < 500; ++i) {
    if (Process.Ended()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

std::string FileText(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool ProcessExists(long long Pid) { return ::access(("/proc/" + std::to_string(Pid)).c_str(), F_OK) == 0; }

}  // namespace

// The arguments reach the program one by one, blanks and all; the variables
// given are set over the program's own environment; the program leads a
// process group of its own.
TEST(ProcessTest, StartsWithItsArgumentsVariablesAndAGroupOfItsOwn) {
  ScratchFolder scratch;
  const std::string out = scratch / "out";
  EnvValue kept("TOLVIKA_TEST_KEPT", "kept");
  EnvValue replaced("TOLVIKA_TEST_REPLACED", "old");
  std::string error;
  auto process = TProcess::Start(
      "/bin/sh",
      {"-c", "printf '%s|%s|%s|%s|%s\\n' \"$1\" \"$2\" \"$TOLVIKA_TEST_KEPT\" \"$TOLVIKA_TEST_REPLACED\" "
             "\"$(cut -d' ' -f5 /proc/$$/stat)\" > \"$3\"",
       "sh", "a query file.n", "", out},
      {{"TOLVIKA_TEST_REPLACED", "new"}}, error);
  ASSERT_NE(process, nullptr) << error;
  ASSERT_TRUE(WaitEnded(*process));
  EXPECT_EQ(process->ExitCode(), 0);
  EXPECT_EQ(FileText(out), "a query file.n||kept|new|" + std::to_string(process->Id()) + "\n");
}

// Any exit code is an end, 259 too; a signal gives 128 plus its number; the
// ended program is reaped at once and the answer kept.
TEST(ProcessTest, AnyEndIsAnEndAndLeavesNoZombie) {
  struct Row {
    const char* script;
    int code;
  };
  for (const Row& row : {Row{"exit 0", 0}, Row{"exit 3", 3}, Row{"exit 259", 259 & 0xFF}, Row{"kill -9 $$", 137}}) {
    SCOPED_TRACE(row.script);
    std::string error;
    auto process = TProcess::Start("/bin/sh", {"-c", row.script}, {}, error);
    ASSERT_NE(process, nullptr) << error;
    ASSERT_TRUE(WaitEnded(*process));
    EXPECT_EQ(process->ExitCode(), row.code);
    EXPECT_FALSE(ProcessExists(process->Id()));
    EXPECT_TRUE(process->Ended());
    EXPECT_FALSE(process->KillGroup());
  }
}

// Killing the group stops the program and whatever it started.
TEST(ProcessTest, KillingTheGroupStopsTheProgramsChildrenToo) {
  ScratchFolder scratch;
  const std::string pidFile = scratch / "child";
  std::string error;
  auto process =
      TProcess::Start("/bin/sh", {"-c", "sleep 60 & echo $! > \"$1\"; wait", "sh", pidFile}, {}, error);
  ASSERT_NE(process, nullptr) << error;
  long long child = 0;
  for (int i = 0; i < 500 && child == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::istringstream(FileText(pidFile)) >> child;
  }
  ASSERT_GT(child, 0);
  EXPECT_FALSE(process->Ended());
  EXPECT_TRUE(process->KillGroup());
  ASSERT_TRUE(WaitEnded(*process));
  EXPECT_EQ(process->ExitCode(), 128 + 9);
  bool childGone = false;
  for (int i = 0; i < 500 && !childGone; ++i) {
    // The orphaned child is reaped by the system once killed.
    std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
    std::string text;
    std::getline(stat, text);
    childGone = text.empty() || text.find(") Z") != std::string::npos;
    if (!childGone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(childGone);
}

// A program that cannot be started says why, in Polish.
TEST(ProcessTest, AProgramThatCannotStartSaysWhy) {
  ScratchFolder scratch;
  const std::string text = scratch.Put("notes.txt", "not a program\n");
  const std::string script = scratch.Put("noexec.sh", "#!/bin/sh\nexit 0\n");
  ::chmod(script.c_str(), 0644);
  struct Row {
    std::string program;
    std::string error;
  };
  for (const Row& row : {Row{scratch / "missing", "Nie znaleziono programu"}, Row{"", "Nie znaleziono programu"},
                         Row{script, "Brak prawa do uruchomienia programu"},
                         Row{scratch.Path(), "Brak prawa do uruchomienia programu"}}) {
    SCOPED_TRACE(row.program);
    std::string error;
    EXPECT_EQ(TProcess::Start(row.program, {}, {}, error), nullptr);
    EXPECT_EQ(error, row.error);
  }
  ::chmod(text.c_str(), 0755);
  std::string error;
  // A file without a program's form: the system refuses it.
  auto process = TProcess::Start(text, {}, {}, error);
  if (process != nullptr) {
    // Some systems hand such a file to the shell; then it ends with an error.
    ASSERT_TRUE(WaitEnded(*process));
    EXPECT_NE(process->ExitCode(), 0);
  } else {
    EXPECT_EQ(error, "Plik nie jest programem");
  }
}
