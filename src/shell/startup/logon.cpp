/*
 * Builds the logon form in code and does the credential check inside its close query, so a refused
 * logon simply vetoes the close. An accepted one leaves the user's number and the opened account
 * password in the window, where ShowLogon collects them before the form is destroyed. Password
 * copies held in strings here are wiped as soon as they have been used.
 */
#include "shell/startup/logon.h"

#include "foundation/users/users.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/app/responder.h"

using namespace platform;

TLogonWnd::TLogonWnd(const TUserManager& Users) : users_(Users) {
  SetCaption("Logowanie");
  SetHelpContext(kHelpContext);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(297);
  SetClientHeight(124);

  // Each label on the row of its edit, the buttons in a row below: Tab goes
  // name, password, OK, "Anuluj".
  Label1 = Create<TLabel>(this, "Label1");
  Label1->SetBounds(12, 18, 128, 16);
  Label1->SetCaption("&Nazwa użytkownika:");
  UserName = Create<TEdit>(this, "UserName");
  UserName->SetBounds(144, 14, 141, 21);
  UserName->SetMaxLength(static_cast<int>(kUserLogonNameMax));
  // Ties the label's "&" accelerator to the edit, since a label cannot take the focus itself.
  Label1->SetFocusControl(UserName);
  Label2 = Create<TLabel>(this, "Label2");
  Label2->SetBounds(12, 50, 128, 16);
  Label2->SetCaption("&Hasło:");
  Password = Create<TEdit>(this, "Password");
  Password->SetBounds(144, 46, 141, 21);
  Password->SetPasswordChar(U'*');
  Label2->SetFocusControl(Password);

  BitBtn1 = Create<TBitBtn>(this, "BitBtn1");
  BitBtn1->SetKind(TBitBtnKind::OK);
  BitBtn1->SetBounds(62, 84, 85, 28);
  BitBtn2 = Create<TBitBtn>(this, "BitBtn2");
  BitBtn2->SetKind(TBitBtnKind::Cancel);
  BitBtn2->SetCaption("Anuluj");
  BitBtn2->SetBounds(155, 84, 85, 28);

  SetActiveControl(UserName);
}

bool TLogonWnd::CloseQuery() {
  if (!TForm::CloseQuery()) return false;
  if (ModalResult() != mrOk) return true;
  std::string password = Password->Text();
  userNo_ = users_.CheckLogon(UserName->Text(), password);
  // Wiped before the result is looked at, so a password from an earlier check cannot remain beside
  // a different user number.
  WipePassword(accountPassword_);
  if (userNo_ != 0) {
    // The typed password is the key that opens the stored one, so this must happen before the
    // local copy is wiped.
    if (const TUserC* user = users_.FindUser(userNo_); user && user->HasAccountPassword())
      user->AccountPassword(password, accountPassword_);
    WipePassword(password);
    return true;
  }
  WipePassword(password);
  UserName->SelectAll();
  UserName->SetFocus();
  Application().MessageBox("Brak dostępu", "", MB_OK | MB_ICONERROR);
  return false;
}

TLogonWnd::~TLogonWnd() { WipePassword(accountPassword_); }

std::string TLogonWnd::TakeAccountPassword() {
  // Copied before the wipe, which destroys the member's contents.
  std::string taken = accountPassword_;
  WipePassword(accountPassword_);
  return taken;
}

std::uint16_t ShowLogon(const TUserManager& Users, std::string* AccountPassword) {
  auto window = MakeForm<TLogonWnd>(Users);
  if (HowToAnswer() == TModalAnswer::Default) {
    // Without a screen and without a responder the window would take OK
    // with an empty name and tell a refusal nobody asked for.
    TellWithoutScreen(TModalKind::Form, window->Caption(), {}, "Anuluj");
    return 0;
  }
  if (window->ShowModal() != mrOk) return 0;
  // When the caller passes no string, the window's copy is wiped by the destructor instead.
  if (AccountPassword) *AccountPassword = window->TakeAccountPassword();
  return window->UserNo();
}
