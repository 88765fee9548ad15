// File operations under another local account. The program itself never
// holds a privilege (RaisedPrivileges refuses such a start): the real
// session starts the account helper tolvika-konto (tools/konto), installed
// setuid root beside the program, hands it the account's name and password
// and lets it check them through PAM and drop to the account for good. Every
// operation of the session is then done by the helper, which hands opened
// files back as descriptors. Without the helper, or when it refuses, a logon
// fails with kErrorPrivilegeNotHeld or kErrorLogonFailure and nothing is
// done under another account.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Logon failures, with the meaning of the Windows codes of the same value.
inline constexpr std::uint32_t kErrorPrivilegeNotHeld = 1314;  // no helper with its rights
inline constexpr std::uint32_t kErrorLogonFailure = 1326;      // refused account or wrong password

// A Polish sentence saying why a logon failed (for the codes above and the
// other platform error codes).
std::string LogonErrorText(std::uint32_t code);

// What Stat tells of a path.
struct PathStatus {
  bool isDirectory = false;
  bool isRegular = false;
  std::int64_t size = 0;
  std::int64_t modified = 0;  // seconds since 1970-01-01 UTC
  std::uint32_t uid = 0;
};

// The logon of one account and the operations done under it. A session
// belongs to one owner; its operations may be called from any thread (the
// real one serialises them). Each operation answers 0 or the errno value of
// the failure (EIO when the session is gone); a descriptor that Open gives
// belongs to the caller. The base is abstract so that tests can stand in a
// fake.
class AccountSession {
 public:
  virtual ~AccountSession() = default;

  // True where the process may ever run operations under another account.
  virtual bool Supported() const = 0;
  // Drops a held logon, then logs on to account with its password: 0 on
  // success, else kErrorLogonFailure or kErrorPrivilegeNotHeld. The session
  // keeps no copy of the password.
  virtual std::uint32_t Logon(std::string_view account, std::string_view password) = 0;
  // Drops a held logon.
  virtual void Logoff() = 0;
  virtual bool LoggedOn() const = 0;

  // open(2) of path with flags (access, O_CREAT, O_EXCL, O_TRUNC, O_APPEND,
  // O_DIRECTORY, O_NOFOLLOW; others are refused) and the creation mode; the
  // descriptor is close-on-exec.
  virtual int Open(const std::string& path, int flags, unsigned mode, int& fd) = 0;
  virtual int Stat(const std::string& path, PathStatus& status) = 0;
  virtual int Unlink(const std::string& path) = 0;
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  virtual int MakeDirectory(const std::string& path, unsigned mode) = 0;
  virtual int RemoveDirectory(const std::string& path) = 0;
};

// The real session over the account helper.
std::unique_ptr<AccountSession> MakeAccountSession();

// The account helper's path: the environment variable TOLVIKA_KONTO when it
// is set (tests; a helper a person names himself holds no privilege), else
// tolvika-konto in the program's folder.
std::string AccountHelperPath();

// True when this process runs with raised privileges: started set-user-id
// or set-group-id or with file capabilities (AT_SECURE), with a real id
// other than the effective one, or with any effective or permitted capability while its
// real user id is not root's. A person logged on as root is not raised.
bool RaisedPrivileges();

// The account name of a user id ("" when unknown); for checks of owners.
std::string AccountNameOfUid(std::uint32_t uid);
// Owner user id of a file, or -1 when it cannot be read.
std::int64_t FileOwnerUid(std::string_view path);

}  // namespace platform
