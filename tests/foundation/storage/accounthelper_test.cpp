// The bound account through the real account helper: two local accounts
// made for the test (a person A and the bound account B with a password), a
// copy of the helper installed setuid root, and the file opener in children
// running as A. Needs root (to make the accounts and install the copy);
// skipped otherwise.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/scratch_folder.h"
#include "common/unprivileged_child.h"
#include "foundation/storage/fileopener.h"
#include "foundation/users/users.h"
#include "platform/files/account.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kPerson = "tvkosoba";
constexpr const char* kAccount = "tvkkonto";
constexpr const char* kAccountPassword = "Konto-B 7ż";
constexpr const char* kLogonPassword = "logowanie A";

int Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

bool Ids(const char* name, uid_t& uid, gid_t& gid) {
  const passwd* pw = ::getpwnam(name);
  if (pw == nullptr) return false;
  uid = pw->pw_uid;
  gid = pw->pw_gid;
  return true;
}

// The accounts exist for the suite only; stale ones of an earlier run that
// ended early are removed first.
class SystemAccounts : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (::geteuid() != 0) return;
    RemoveAccounts();
    made_ = Shell(std::string("useradd -M -s /usr/sbin/nologin ") + kPerson) == 0 &&
            Shell(std::string("useradd -M -s /usr/sbin/nologin ") + kAccount) == 0 &&
            Shell(std::string("printf '%s:%s\\n' ") + kAccount + " '" + kAccountPassword + "' | chpasswd") == 0;
  }
  static void TearDownTestSuite() {
    if (::geteuid() == 0) RemoveAccounts();
  }
  static void RemoveAccounts() {
    Shell(std::string("userdel ") + kPerson);
    Shell(std::string("userdel ") + kAccount);
  }

  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make accounts";
    ASSERT_TRUE(made_) << "useradd or chpasswd failed";
    ASSERT_TRUE(Ids(kPerson, personUid_, personGid_));
    ASSERT_TRUE(Ids(kAccount, accountUid_, accountGid_));
    // A folder everybody may pass, with a part only the account reaches.
    fs::permissions(data_.Path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::create_directory(data_ / "b");
    data_.Put("b/tajne.txt", "tylko dla B");
    ASSERT_EQ(::chown((data_ / "b/tajne.txt").c_str(), accountUid_, accountGid_), 0);
    ASSERT_EQ(::chmod((data_ / "b/tajne.txt").c_str(), 0600), 0);
    ASSERT_EQ(::chown((data_ / "b").c_str(), accountUid_, accountGid_), 0);
    ASSERT_EQ(::chmod((data_ / "b").c_str(), 0700), 0);
    // The helper installed as an administrator would, and a copy without
    // its rights.
    for (ScratchFolder* folder : {&installed_, &plain_}) {
      fs::permissions(folder->Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                          fs::perms::others_read | fs::perms::others_exec);
      fs::copy_file(TOLVIKA_KONTO, *folder / "tolvika-konto");
    }
    struct statvfs fsInfo {};
    ASSERT_EQ(::statvfs(installed_.Path().c_str(), &fsInfo), 0);
    if (fsInfo.f_flag & ST_NOSUID) GTEST_SKIP() << "the temporary folder is mounted nosuid";
    ASSERT_EQ(::chown((installed_ / "tolvika-konto").c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod((installed_ / "tolvika-konto").c_str(), 04755), 0);
    ASSERT_EQ(::chmod((plain_ / "tolvika-konto").c_str(), 0755), 0);
  }

  // Runs Check as the person A, the helper named by the variable as the
  // program would take it; its exit code.
  template <class F>
  pid_t StartAsPerson(const std::string& helper, F&& Check) {
    ChildIdentity person;
    person.Uid = personUid_;
    person.Gid = personGid_;
    return StartAs(person, [&] {
      ::setenv("TOLVIKA_KONTO", helper.c_str(), 1);
      if (platform::RaisedPrivileges()) return 80;
      return Check();
    });
  }

  // An opener whose one user is bound to account, logged on to it with
  // password.
  static std::unique_ptr<TFileOpener> LoggedOn(TUserManager& users, const std::string& account,
                                               const std::string& password) {
    TUserData data;
    data.Id = 1;
    data.LogonName = "a";
    data.AccountName = account;
    data.Rights = kRightLogon;
    users.Add(std::make_unique<TUserC>(EncodeUserRecord(data)));
    auto opener = std::make_unique<TFileOpener>(users);
    opener->Logon(1, password);
    return opener;
  }

  std::string Helper() const { return installed_ / "tolvika-konto"; }

  static inline bool made_ = false;
  uid_t personUid_ = 0, accountUid_ = 0;
  gid_t personGid_ = 0, accountGid_ = 0;
  ScratchFolder data_, installed_, plain_;
};

// The right password through the sealed record: the marked file only B may
// read is read, a new marked file belongs to B, and the person's own
// identity still cannot reach B's folder.
TEST_F(SystemAccounts, TheRightPasswordOpensTheAccountsFiles) {
  const std::string folder = data_ / "b";
  const pid_t child = StartAsPerson(Helper(), [&] {
    // The account password as the logon window gets it: sealed in the
    // record, opened with the logon password.
    TUsersFileEditor editor;
    editor.New();
    editor.AddUser(1, "a", "Osoba A");
    editor.SetRights(1, kRightLogon);
    editor.SetAccount(1, kAccount);
    editor.SetPassword(1, kLogonPassword);
    editor.SetAccountPassword(1, kLogonPassword, kAccountPassword);
    TUserManager users;
    users.Add(std::make_unique<TUserC>(EncodeUserRecord(editor.Users()[0])));
    std::string password;
    if (!users.User(0)->AccountPassword(kLogonPassword, password)) return 1;
    TFileOpener opener(users);
    opener.Logon(1, password);
    WipePassword(password);
    if (!opener.HasToken()) return 100 + static_cast<int>(opener.LastLogonError() % 100);
    platform::File secret = opener.FileOpen("*" + folder + "/tajne.txt", fmOpenRead | fmShareDenyNone);
    std::string bytes;
    if (!secret.IsOpen() || !ReadWholeFile(secret, bytes) || bytes != "tylko dla B") return 3;
    platform::File created = opener.FileCreate("*" + folder + "/nowy.dat");
    if (!created.IsOpen() || created.WriteAt(0, "x", 1) != 1 || !created.Close()) return 4;
    if (!opener.FileExists("*" + folder + "/nowy.dat")) return 5;
    TSearchRec search;
    if (opener.FindFirst("*" + folder + "/*.txt", faAnyFile, search) != 0 || search.Name != "tajne.txt" ||
        search.Size != 11)
      return 6;
    // Without the mark the person is himself: B's folder stays closed.
    if (opener.FileOpen(folder + "/tajne.txt", fmOpenRead | fmShareDenyNone).IsOpen()) return 7;
    return 0;
  });
  ASSERT_EQ(WaitChild(child), 0);
  struct stat st {};
  ASSERT_EQ(::stat((data_ / "b/nowy.dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, accountUid_);
  EXPECT_EQ(ScratchFolder::Get(data_ / "b/nowy.dat"), "x");
}

// Each refusal fails the logon with its code, and nothing marked is done
// then. The children run at once: the wrong password waits out PAM's delay.
TEST_F(SystemAccounts, RefusalsFailTheLogonWithTheirCodes) {
  struct Case {
    const char* what;
    std::string account;
    std::string password;
    std::string helper;
    std::uint32_t code;
  };
  const std::vector<Case> cases = {
      {"wrong password", kAccount, "zle haslo", Helper(), platform::kErrorLogonFailure},
      {"root", "root", kAccountPassword, Helper(), platform::kErrorLogonFailure},
      {"system account", "daemon", kAccountPassword, Helper(), platform::kErrorLogonFailure},
      {"no such account", "tvkbrak", kAccountPassword, Helper(), platform::kErrorLogonFailure},
      {"helper without setuid", kAccount, kAccountPassword, plain_ / "tolvika-konto",
       platform::kErrorPrivilegeNotHeld},
      {"no helper", kAccount, kAccountPassword, installed_ / "brak", platform::kErrorPrivilegeNotHeld},
  };
  const std::string secret = "*" + (data_ / "b/tajne.txt");
  std::vector<pid_t> children;
  for (const Case& c : cases) {
    children.push_back(StartAsPerson(c.helper, [&] {
      TUserManager users;
      const auto opener = LoggedOn(users, c.account, c.password);
      const std::uint32_t code = opener->LastLogonError();
      if (opener->HasToken()) return 10;
      if (code != c.code) return code == platform::kErrorLogonFailure ? 11 : code == platform::kErrorPrivilegeNotHeld ? 12 : 13;
      try {
        opener->FileOpen(secret, fmOpenRead | fmShareDenyNone);
        return 20;
      } catch (const ELogonUserFailed& e) {
        const std::string text = e.what();
        if (text.rfind("Błąd numer " + std::to_string(c.code) + " podczas logowania użytkownika " + c.account, 0) != 0)
          return 21;
        if (text.find("CAP_") != std::string::npos) return 22;
      }
      return 0;
    }));
  }
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(WaitChild(children[i]), 0) << cases[i].what;
}

// The program refuses to run with raised privileges, a person logged on as
// root excepted (the tests run so).
TEST_F(SystemAccounts, RaisedPrivilegesAreRecognised) {
  EXPECT_FALSE(platform::RaisedPrivileges()) << "root is not raised";
  // A person's ordinary process: the drop from root empties every set.
  const pid_t plain = ::fork();
  if (plain == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setresgid(personGid_, personGid_, personGid_) != 0 ||
        ::setresuid(personUid_, personUid_, personUid_) != 0)
      ::_exit(kNoUnprivilegedUser);
    ::_exit(platform::RaisedPrivileges() ? 1 : 0);
  }
  EXPECT_EQ(WaitChild(plain), 0);
  // A person's process that kept its capabilities: permitted ones count,
  // since the process could make them effective, and an effective one too.
  const pid_t kept = ::fork();
  if (kept == 0) {
    if (::prctl(PR_SET_KEEPCAPS, 1) != 0 || ::setgroups(0, nullptr) != 0 ||
        ::setresgid(personGid_, personGid_, personGid_) != 0 || ::setresuid(personUid_, personUid_, personUid_) != 0)
      ::_exit(kNoUnprivilegedUser);
    if (!platform::RaisedPrivileges()) ::_exit(1);  // permitted set kept, effective emptied
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    data[0].effective = data[0].permitted = 1u << CAP_DAC_OVERRIDE;
    if (::syscall(SYS_capset, &header, data) != 0) ::_exit(2);
    ::_exit(platform::RaisedPrivileges() ? 0 : 3);
  }
  EXPECT_EQ(WaitChild(kept), 0);
  // A real user id other than the effective one, as a set-user-id start gives.
  const pid_t switched = ::fork();
  if (switched == 0) {
    if (::setresuid(personUid_, 0, 0) != 0) ::_exit(kNoUnprivilegedUser);
    ::_exit(platform::RaisedPrivileges() ? 0 : 1);
  }
  EXPECT_EQ(WaitChild(switched), 0);
}

}  // namespace
