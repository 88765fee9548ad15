// The users file as the machine's administrator sets it up, checked with two
// system identities: root, who makes the machine's files, and a person of
// his own numeric uid in a forked child.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "common/env_value.h"
#include "common/machine_folder.h"
#include "common/scratch_folder.h"
#include "common/unprivileged_child.h"
#include "foundation/users/users.h"
#include "platform/files/faultinject.h"
#include "platform/files/inifile.h"
#include "platform/files/system.h"

namespace fs = std::filesystem;

namespace {

// A users file of one user with that logon name.
void MakeUsersFile(const std::string& Path, const std::string& Logon) {
  TUsersFileEditor editor;
  editor.AddUser(1, Logon, "");
  ASSERT_EQ(editor.Save(Path), kUsersOk);
}

void NameUsersFile(const std::string& Ini, const std::string& Section, const std::string& Name) {
  platform::TIniFile ini(Ini);
  ini.WriteString(Section, "Użytkownicy", Name);
  ini.UpdateFile();
}

// The logon name of the first user of the users file FindUsersFile names for
// the profile, or the load's error code in words.
std::string FirstUserOfNamedFile(const std::string& Profile) {
  const TUsersFileLocation location = FindUsersFile(Profile);
  TUserManager users;
  const int code = users.Load(location.FileName);
  if (code != kUsersOk) return "błąd " + std::to_string(code) + ": " + location.FileName;
  return users.User(0)->LogonName();
}

// Once /etc/tolvika/TvUsr.ini exists, a person's TOLVIKA_SYSDIR with his own
// TvUsr.ini and users file, and his profile's key, no longer choose: he gets
// the administrator's users file (named relative to the machine's folder,
// so the current folder does not choose either). Without the machine's file
// his folder still counts, and a machine's file he cannot read ends in the
// open error instead of letting him choose.
TEST(UsersMachineTest, TheMachinesSwitchFileDecidesForEveryPerson) {
  if (::geteuid() != 0) GTEST_SKIP() << "the machine's folder needs root";
  TMachineFolderMountPoint point;
  ASSERT_TRUE(point.Usable());

  ScratchFolder scratch;
  fs::permissions(scratch.Path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  const std::string admin = scratch / "etc";
  const std::string own = scratch / "own";
  fs::create_directory(admin);
  fs::create_directory(own);
  MakeUsersFile(platform::JoinPath(admin, "uzytk.dat"), "administrator");
  NameUsersFile(platform::JoinPath(admin, "TvUsr.ini"), "Logowanie", "uzytk.dat");
  MakeUsersFile(platform::JoinPath(own, "swoi.dat"), "osoba");
  NameUsersFile(platform::JoinPath(own, "TvUsr.ini"), "Logowanie", platform::JoinPath(own, "swoi.dat"));
  const std::string profile = platform::JoinPath(own, "tolvika.ini");
  NameUsersFile(profile, "Różności", platform::JoinPath(own, "swoi.dat"));
  for (const auto& entry : fs::recursive_directory_iterator(own))
    ASSERT_EQ(::chown(entry.path().c_str(), kOtherPerson.Uid, kOtherPerson.Gid), 0);
  ASSERT_EQ(::chown(own.c_str(), kOtherPerson.Uid, kOtherPerson.Gid), 0);

  EnvValue sysdir("TOLVIKA_SYSDIR", own);
  const auto expect = [&](bool Mounted, const std::string& Logon) {
    return RunAs(
        kOtherPerson, [&] { return !Mounted || MountOverMachineFolder(admin); },
        [&] {
          if (::chdir(own.c_str()) != 0) return 2;
          if (Mounted && platform::SystemConfigFolder() != platform::kFixedSystemConfigFolder) return 3;
          return FirstUserOfNamedFile(profile) == Logon ? 0 : 1;
        });
  };
  EXPECT_EQ(expect(false, "osoba"), 0) << "no machine's file: the person's folder counts";
  EXPECT_EQ(expect(true, "administrator"), 0) << "the machine's file decides";

  // A machine's file the person cannot read: the open error, not his file.
  fs::permissions(platform::JoinPath(admin, "TvUsr.ini"), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(expect(true, "błąd " + std::to_string(kUsersCannotOpen) + ": /etc/tolvika/TvUsr.ini"), 0);
}

struct TFileOwnership {
  mode_t Mode;
  uid_t Owner;
  gid_t Group;
  bool operator==(const TFileOwnership&) const = default;
};

TFileOwnership OwnershipOf(const std::string& Path) {
  struct stat st {};
  if (::stat(Path.c_str(), &st) != 0) return {0, 0, 0};
  return {static_cast<mode_t>(st.st_mode & 07777), st.st_uid, st.st_gid};
}

void PrintTo(const TFileOwnership& O, std::ostream* Out) {
  *Out << std::oct << O.Mode << std::dec << " " << O.Owner << ":" << O.Group;
}

// Saving the users file keeps the old file's mode, owner and group (a file
// only the office's group may read stays so; as root, another owner's file
// stays his); a failed write leaves the old file and nothing else.
TEST(UsersMachineTest, SaveKeepsTheOldFilesModeOwnerAndGroup) {
  ScratchFolder scratch;
  const std::string path = scratch / "uzytk.dat";
  const bool root = ::geteuid() == 0;
  const uid_t me = ::geteuid();
  const gid_t myGroup = ::getegid();
  const mode_t oldMask = ::umask(022);
  for (const TFileOwnership& old :
       {TFileOwnership{0640, me, myGroup}, TFileOwnership{0600, me, myGroup},
        TFileOwnership{0640, root ? kOtherPerson.Uid : me, root ? kOtherPerson.Gid : myGroup},
        TFileOwnership{0660, me, root ? kOtherPerson.Gid + 1 : myGroup}}) {
    TUsersFileEditor editor;
    editor.AddUser(1, "kierownik", "");
    ASSERT_EQ(editor.Save(path), kUsersOk);
    ASSERT_EQ(::chown(path.c_str(), old.Owner, old.Group), 0);
    ASSERT_EQ(::chmod(path.c_str(), old.Mode), 0);

    editor.AddUser(2, "geodeta", "");
    EXPECT_EQ(editor.Save(path), kUsersOk);
    EXPECT_EQ(OwnershipOf(path), old);
    TUserManager users;
    EXPECT_EQ(users.Load(path), kUsersOk);
    EXPECT_EQ(users.Count(), 2);

    // A write that fails: the old file as it was, no temporary file left.
    const std::string before = ScratchFolder::Get(path);
    editor.AddUser(3, "praktykant", "");
    {
      platform::FaultScope fault(platform::FaultPlan{platform::FaultOp::Write, 1, false, scratch / "usr"});
      EXPECT_EQ(editor.Save(path), kUsersCannotCreate);
      EXPECT_TRUE(platform::FaultStruck());
    }
    EXPECT_EQ(ScratchFolder::Get(path), before);
    EXPECT_EQ(OwnershipOf(path), old);
    EXPECT_EQ(FolderNames(scratch.Path()), std::vector<std::string>{"uzytk.dat"});
    fs::remove(path);
  }
  ::umask(oldMask);
}

}  // namespace
