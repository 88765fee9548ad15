// The program itself, run without a screen: a window that would have asked
// the user never aborts it. It says on stderr what it would have asked, takes
// the window's default answer and ends normally, with exit code 1 when it
// could not do its job.
#include <fcntl.h>
#include <signal.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/example_set_copy.h"
#include "foundation/users/users.h"
#include "mkexamples/exampleset.h"
#include "platform/files/inifile.h"
#include "common/child_env.h"
#include "common/scratch_folder.h"

namespace {

struct TRun {
  int exitCode = -1;  // -1: did not end normally (a signal, or no end in time)
  std::string errors;
};

// Runs a copy of the program that lives in bin/ of folder, inside work/ of
// folder, with no display; its stderr is kept.
TRun RunWithoutScreen(const ScratchFolder& folder) {
  const std::string program = folder / "bin/tolvika";
  const std::string work = folder / "work";
  const std::string errors = folder / "errors.txt";
  // Everything the child needs is made before the fork (child_env.h).
  ChildEnvironment env;
  env.Unset("DISPLAY").Unset("WAYLAND_DISPLAY").Set("QT_QPA_PLATFORM", "offscreen").Set("ASAN_OPTIONS", "detect_leaks=0");
  char** const envp = env.Pointers();
  char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(work.c_str()) != 0) ::_exit(126);
    const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) ::_exit(126);
    ::dup2(fd, 2);
    ::execve(program.c_str(), argv, envp);
    ::_exit(127);
  }
  TRun run;
  if (pid < 0) return run;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      run.errors = ScratchFolder::Get(errors);
      return run;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  run.errors = ScratchFolder::Get(errors);
  return run;
}

class ProgramWithoutScreen : public ::testing::Test {
protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    fs::create_directories(folder / "bin");
    fs::create_directories(folder / "work");
    // A hard link where the file system allows one: the program is large
    // and each test of the suite needs its own folder beside it.
    std::error_code linked;
    fs::create_hard_link(TOLVIKA_PROGRAM, folder / "bin/tolvika", linked);
    if (linked) fs::copy_file(TOLVIKA_PROGRAM, folder / "bin/tolvika");
    // The definition files lie beside the program, as an installation has
    // them: the main settings look up line styles and symbols in them.
    CopyExampleSet(folder / "set");
    for (const char* file : {"nk1l.lin", "nk1.sym", "litt.ch1", "font.ch1"})
      fs::copy_file(folder / (std::string("set/") + file), folder / (std::string("bin/") + file));
  }
  ScratchFolder folder;
};

// Two profile folders and none of the login's name: the profile window
// would ask; without a screen it takes its default (OK on the first listed
// profile) and the program goes on to its end.
TEST_F(ProgramWithoutScreen, ProfileWindowTakesItsDefaultInsteadOfAborting) {
  std::filesystem::create_directories(folder / "bin/users/profil_a");
  std::filesystem::create_directories(folder / "bin/users/profil_b");
  const TRun run = RunWithoutScreen(folder);
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_NE(run.errors.find("\"Profile użytkownika\""), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("Brak ekranu"), std::string::npos) << run.errors;
}

// A settings file that cannot be written at the end: the message box says
// so on stderr, and the exit code tells that the settings were not saved.
TEST_F(ProgramWithoutScreen, UnwritableSettingsFileEndsWithExitCodeOne) {
  std::filesystem::create_directories(folder / "work/tolvika.ini");  // a folder: no file can be written there
  const TRun run = RunWithoutScreen(folder);
  EXPECT_EQ(run.exitCode, 1) << run.errors;
  EXPECT_NE(run.errors.find("Problem podczas zapisu do pliku"), std::string::npos) << run.errors;
  // The main form's write-back and the settings groups' save both fail on
  // that one file: one message says so.
  std::size_t boxes = 0;
  for (std::size_t at = 0; (at = run.errors.find("Brak ekranu: okno komunikatu", at)) != std::string::npos; ++at)
    ++boxes;
  EXPECT_EQ(boxes, 1u) << run.errors;
}

// Without a screen the program builds its main frame, says that the frame
// is not shown and ends normally, writing back the toolbar positions and
// the settings groups into the profile's "tolvika.ini".
TEST_F(ProgramWithoutScreen, TheFrameIsBuiltAndItsSettingsWrittenBack) {
  const TRun run = RunWithoutScreen(folder);
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_NE(run.errors.find("Brak ekranu: okno główne nie zostanie pokazane."), std::string::npos) << run.errors;
  platform::TIniFile ini(folder / "work/tolvika.ini");
  EXPECT_EQ(ini.ReadString("ZoomToolbar", "DockedTo", ""), "DockTop");
  EXPECT_EQ(ini.ReadString("EdycjaToolbar", "Visible", ""), "0");
}

// A users file that the settings name but that is missing: the message box
// says so, the program ends, and nothing at all is written back (the
// profile's file keeps its bytes, no other file appears).
TEST_F(ProgramWithoutScreen, AMissingUsersFileEndsTheProgramAndWritesNothing) {
  namespace fs = std::filesystem;
  fs::create_directories(folder / "sys");
  ::setenv("TOLVIKA_SYSDIR", (folder / "sys").c_str(), 1);
  {
    platform::TIniFile ini(folder / "work/tolvika.ini");
    ini.WriteString("Różności", "Użytkownicy", "brak.usr");
    ini.UpdateFile();
  }
  const std::string before = ScratchFolder::Get(folder / "work/tolvika.ini");
  const TRun run = RunWithoutScreen(folder);
  ::unsetenv("TOLVIKA_SYSDIR");
  EXPECT_EQ(run.exitCode, 1) << run.errors;
  EXPECT_NE(run.errors.find("Brak pliku z użytkownikami"), std::string::npos) << run.errors;
  EXPECT_EQ(ScratchFolder::Get(folder / "work/tolvika.ini"), before);
  int files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder / "work")) ++files;
  EXPECT_EQ(files, 1);
}

// With a users file the logon window would ask; without a screen nobody can
// type a password: it counts as cancelled (no refusal is told), nobody is
// logged on and the program ends normally.
TEST_F(ProgramWithoutScreen, LogonWindowCountsAsCancelled) {
  TUsersFileEditor editor;
  editor.New();
  editor.AddUser(1, "anna", "Anna");
  editor.SetPassword(1, "tajne");
  editor.SetRights(1, 0xFFFFFFFF);
  ASSERT_EQ(editor.Save(folder / "work/users.dat"), kUsersOk);
  {
    platform::TIniFile ini(folder / "work/tolvika.ini");
    ini.WriteString("Różności", "Użytkownicy", folder / "work/users.dat");
    ini.UpdateFile();
  }
  const TRun run = RunWithoutScreen(folder);
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_NE(run.errors.find("Brak ekranu: okno modalne \"Logowanie\" - odpowiedź: Anuluj"), std::string::npos)
      << run.errors;
  EXPECT_EQ(run.errors.find("Brak dostępu"), std::string::npos) << run.errors;
}

}  // namespace

namespace {

// Runs argv (argv[0] the file to start) with no display; exit code and stderr.
TRun RunPlain(const ScratchFolder& folder, std::vector<std::string> args) {
  const std::string errors = folder / "privileges.txt";
  ChildEnvironment env;
  env.Unset("DISPLAY").Unset("WAYLAND_DISPLAY").Set("QT_QPA_PLATFORM", "offscreen").Set("ASAN_OPTIONS", "detect_leaks=0");
  char** const envp = env.Pointers();
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) ::_exit(126);
    ::dup2(fd, 2);
    ::execve(argv[0], argv.data(), envp);
    ::_exit(127);
  }
  TRun run;
  int status = 0;
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  run.errors = ScratchFolder::Get(errors);
  return run;
}

constexpr const char* kRaised = "Program nie może działać z podwyższonymi uprawnieniami";

// The program never runs with raised privileges: an effective capability
// of a person other than root, or a set-user-id start, ends it before any
// window with the message on stderr. Root itself is not raised (the tests
// run as root), and the same person without the capability runs.
TEST(ProgramPrivileges, ARaisedStartIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give capabilities and set-user-id";
  if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "no setpriv";
  namespace fs = std::filesystem;
  ScratchFolder folder;
  fs::permissions(folder.Path(), fs::perms::all);
  const std::vector<std::string> person = {"/usr/bin/setpriv", "--reuid=61000", "--regid=61500", "--clear-groups"};
  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool refused;
  };
  std::vector<Case> cases = {
      {"root", {TOLVIKA_PROGRAM, "--version"}, false},
      {"a person", person, false},
      {"a person with a capability", person, true},
  };
  cases[1].args.insert(cases[1].args.end(), {TOLVIKA_PROGRAM, "--version"});
  cases[2].args.insert(cases[2].args.end(), {"--inh-caps=+dac_override", "--ambient-caps=+dac_override",
                                             TOLVIKA_PROGRAM, "--version"});
  // A copy set-user-id to another user, started by root.
  fs::create_directory(folder / "bin");
  fs::permissions(folder / "bin", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
  struct statvfs fsInfo {};
  ASSERT_EQ(::statvfs(folder.Path().c_str(), &fsInfo), 0);
  if (fsInfo.f_flag & ST_NOSUID) GTEST_SKIP() << "the temporary folder is mounted nosuid";
  const std::string copy = folder / "bin/tolvika";
  fs::copy_file(TOLVIKA_PROGRAM, copy);
  const bool setUid = ::chown(copy.c_str(), 61000, 61500) == 0 && ::chmod(copy.c_str(), 04755) == 0;
  ASSERT_TRUE(setUid);
  cases.push_back({"set-user-id", {copy, "--version"}, true});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TRun run = RunPlain(folder, c.args);
    EXPECT_EQ(run.exitCode, c.refused ? 1 : 0) << run.errors;
    EXPECT_EQ(run.errors.find(kRaised) != std::string::npos, c.refused) << run.errors;
  }
}

}  // namespace
