// A stand-in for the bound account of a program user, for tests of stores
// whose "*"-marked folders are reached through the program's file opener
// (FileOpener()). The fake takes no other identity: a marked name is
// handled as the opener hands it to the account session (the mark taken
// off), and the fake session (fake_account_session.h) does the operations
// itself and counts them, so that a test sees that a file went through the
// opener and under the account.
//
// One test thread at a time; the scope owns nothing of the program but the
// user it adds to UserManager() and the session it stands in.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/fake_account_session.h"
#include "foundation/storage/fileopener.h"
#include "foundation/users/users.h"
#include "platform/files/account.h"

// A user record of id Id who may log on, bound to Account (empty: none).
inline TUserC::Record BoundUserRecord(std::uint16_t Id, const std::string& Account) {
  TUserData data;
  data.Id = Id;
  data.LogonName = "u" + std::to_string(Id);
  data.AccountName = Account;
  data.Rights = kRightLogon;
  return EncodeUserRecord(data);
}

class FakeAccountScope {
 public:
  static constexpr std::uint16_t kBoundUser = 61;
  static constexpr std::uint16_t kUnboundUser = 62;

  // Adds a user bound to Account and one without an account to
  // UserManager(), stands the fake session in the program's opener and
  // logs the bound user on.
  explicit FakeAccountScope(std::string_view Account = "geodeta") {
    UserManager().Add(std::make_unique<TUserC>(BoundUserRecord(kBoundUser, std::string(Account))));
    UserManager().Add(std::make_unique<TUserC>(BoundUserRecord(kUnboundUser, "")));
    FileOpener().ReplaceSession(std::make_unique<FakeAccountSession>(state_));
    FileOpener().Logon(kBoundUser);
  }
  // Puts the real session back, without a program user.
  ~FakeAccountScope() {
    FileOpener().ReplaceSession(nullptr);
    FileOpener().Logon(0);
    UserManager().Clear();
  }
  FakeAccountScope(const FakeAccountScope&) = delete;
  FakeAccountScope& operator=(const FakeAccountScope&) = delete;

  // The program user of the opener from now on.
  void LogOn(std::uint16_t User) { FileOpener().Logon(User); }
  // Operations done under the account so far.
  int Switches() const { return state_.operations; }

 private:
  FakeAccountSession::State state_;
};
