#include "platform/files/system.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "common/env_value.h"
#include "common/machine_folder.h"
#include "common/scratch_folder.h"
#include "common/unprivileged_child.h"

namespace {


TEST(SystemTest, ConfigurationFolders) {
  // On a machine whose administrator made the switch file the variable
  // counts for nothing.
  struct stat st;
  const bool fixed = ::lstat("/etc/tolvika/TvUsr.ini", &st) == 0;
  {
    EnvValue sysdir("TOLVIKA_SYSDIR", "/srv/tolvika");
    EXPECT_EQ(platform::SystemConfigFolder(), fixed ? "/etc/tolvika" : "/srv/tolvika");
  }
  {
    EnvValue sysdir("TOLVIKA_SYSDIR", nullptr);
    EXPECT_EQ(platform::SystemConfigFolder(), "/etc/tolvika");
  }
  {
    EnvValue xdg("XDG_CONFIG_HOME", "/home/k/cfg");
    EXPECT_EQ(platform::UserConfigFolder(), "/home/k/cfg/tolvika");
  }
  {
    EnvValue xdg("XDG_CONFIG_HOME", nullptr);
    EnvValue home("HOME", "/home/k");
    EXPECT_EQ(platform::UserConfigFolder(), "/home/k/.config/tolvika");
  }
}

// The machine's folder is fixed by a switch file in it of any letter case,
// or by a link of that name whose target is missing; another file there,
// or none, leaves TOLVIKA_SYSDIR its say. Each case in a child's private
// mount namespace with its own folder over /etc/tolvika.
TEST(SystemTest, TheMachinesSwitchFileFixesTheFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting over the machine's folder needs root";
  TMachineFolderMountPoint point;
  ASSERT_TRUE(point.Usable());
  struct Case {
    const char* entry;  // made in the folder; "" for none
    bool link;
    bool fixed;
  };
  for (const Case& c : {Case{"TvUsr.ini", false, true}, Case{"TVUSR.INI", false, true},
                        Case{"TvUsr.ini", true, true}, Case{"tolvika.ini", false, false},
                        Case{"", false, false}}) {
    ScratchFolder scratch;
    if (*c.entry != '\0') {
      if (c.link)
        std::filesystem::create_symlink(scratch / "brak", scratch / c.entry);
      else
        scratch.Put(c.entry, "[Logowanie]\n");
    }
    EnvValue sysdir("TOLVIKA_SYSDIR", "/srv/tolvika");
    const int code = RunInChild([&] {
      if (!MountOverMachineFolder(scratch.Path())) return 2;
      return platform::SystemConfigFolder() == (c.fixed ? "/etc/tolvika" : "/srv/tolvika") ? 0 : 1;
    });
    EXPECT_EQ(code, 0) << c.entry << (c.link ? " (link)" : "");
  }
}

TEST(SystemTest, LoginName) {
  {
    EnvValue logname("LOGNAME", "geodeta");
    EXPECT_EQ(platform::LoginName(), "geodeta");
  }
  EnvValue logname("LOGNAME", nullptr);
  EXPECT_FALSE(platform::LoginName().empty()) << "taken from the password database";
}

TEST(SystemTest, ProgramFolderHoldsThisProgram) {
  std::string folder = platform::ProgramFolder();
  EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/test_platform")) << folder;
}

TEST(SystemTest, TickCountAdvancesAcrossASleep) {
  std::uint32_t start = platform::TickCount();
  platform::Sleep(30);
  std::uint32_t elapsed = platform::TickCount() - start;
  EXPECT_GE(elapsed, 30u);
  platform::Sleep(0);
}

TEST(SystemTest, NowIsTheLocalTime) {
  std::time_t before = std::time(nullptr);
  platform::LocalTime now = platform::Now();
  std::time_t after = std::time(nullptr);
  std::tm expected{}, later{};
  ::localtime_r(&before, &expected);
  ::localtime_r(&after, &later);
  if (expected.tm_hour != later.tm_hour) GTEST_SKIP() << "the hour changed meanwhile";
  EXPECT_EQ(now.year, expected.tm_year + 1900);
  EXPECT_EQ(now.month, expected.tm_mon + 1);
  EXPECT_EQ(now.day, expected.tm_mday);
  EXPECT_EQ(now.hour, expected.tm_hour);
  EXPECT_GE(now.millisecond, 0);
  EXPECT_LE(now.millisecond, 999);
}

}  // namespace
