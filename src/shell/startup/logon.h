// The logon window "Logowanie": a name and a password, handed to the user
// manager's check when the window is closed with OK. A name or password the
// manager does not know keeps the window open ("Brak dostępu"), with the
// name selected for another try; there is no limit on the tries. Cancelling
// closes it without a check.
//
// GUI thread only. Whoever makes the window owns it; the window owns its
// controls. The user manager it checks against belongs to the caller and
// must outlive the window.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gui/forms/forms.h"

namespace platform {
class TBitBtn;
class TEdit;
class TLabel;
}  // namespace platform
class TUserManager;

class TLogonWnd : public platform::TForm {
public:
  static constexpr int kHelpContext = 14;

  explicit TLogonWnd(const TUserManager& Users);
  ~TLogonWnd() override;

  // The number of the user the last check found (0: none, or no check).
  std::uint16_t UserNo() const { return userNo_; }
  // The bound account's password stored for that user, opened with the
  // password typed (empty when none is stored); the window's copy is
  // overwritten.
  std::string TakeAccountPassword();

  platform::TLabel* Label1 = nullptr;
  platform::TEdit* UserName = nullptr;
  platform::TLabel* Label2 = nullptr;
  platform::TEdit* Password = nullptr;
  platform::TBitBtn* BitBtn1 = nullptr;
  platform::TBitBtn* BitBtn2 = nullptr;

  // Closing with OK checks the name and password (a refusal keeps the
  // window and says "Brak dostępu"); any other close checks nothing.
  bool CloseQuery() override;

private:
  const TUserManager& users_;
  std::uint16_t userNo_ = 0;
  std::string accountPassword_;
};

// Shows the logon window modally: the number of the user who logged on, or
// 0 when it was cancelled. Without a screen nobody can type a password: the
// window says so on the error stream and counts as cancelled. AccountPassword
// (when given) receives the user's stored account password (see
// TLogonWnd::TakeAccountPassword); the caller overwrites it after use.
std::uint16_t ShowLogon(const TUserManager& Users, std::string* AccountPassword = nullptr);
