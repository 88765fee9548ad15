// Logon and logout at the main form.
#include <vector>

#include "foundation/storage/fileopener.h"
#include "foundation/users/users.h"
#include "layers/tree/treehost.h"
#include "shell/startup/logon.h"
#include "shell/frame/mainform.h"
#include "shell/document/mdichild.h"

namespace {

// The shown document windows from the bottom of the frame's stack up to the
// active one: the order in which a logout asks and closes them.
std::vector<TMDIChild*> StackedDocuments(const TMainForm& Form) {
  std::vector<TMDIChild*> documents;
  for (int i = 0; i < Form.MDIChildCount(); ++i)
    if (auto* document = dynamic_cast<TMDIChild*>(Form.MDIChildren(i)))
      if (document->Visible()) documents.push_back(document);
  return documents;
}

}  // namespace

void TMainForm::StartUpLogon() {
  if (!LogonEnabled) {
    Login->SetEnabled(false);
    Logout->SetEnabled(false);
    return;
  }
  LogonWithWindow();
  if (LoggedUserNo == 0) {
    OpenDatabase->SetEnabled(false);
    RemoteControl->SetEnabled(false);
    return;
  }
  OpenDatabase->Click();
}

void TMainForm::LogonWithWindow() {
  std::string accountPassword;
  const std::uint16_t userNo = ShowLogon(UserManager(), &accountPassword);
  CheckUserRights(userNo, accountPassword);
  WipePassword(accountPassword);
}

void TMainForm::CheckUserRights(std::uint16_t UserNo, std::string_view AccountPassword) {
  // The rights checks read the user from here on, also when the account
  // logon below fails (that failure is the opener's to raise).
  LoggedUserNo = UserNo;
  LayerTreeHost().LoggedUser = UserNo;
  if (AccountLogon)
    AccountLogon(UserNo);
  else
    FileOpener().Logon(UserNo, AccountPassword);
}

void TMainForm::LoginClick() {
  if (!LogoutClick()) return;
  LogonWithWindow();
  if (LoggedUserNo == 0) return;
  OpenDatabase->SetEnabled(true);
  if (!AutomationStart) RemoteControl->SetEnabled(true);
  OpenDatabase->Click();
  // The logout stopped batch control: the inversion starts it.
  if (Settings.Config.DefaultBatchControl && RemoteControl->Enabled()) RemoteControlClick();
}

bool TMainForm::LogoutClick() {
  // Every window agrees first; one refusal leaves all of them, and the user,
  // as they are (the window said why itself, if anything).
  const std::vector<TMDIChild*> documents = StackedDocuments(*this);
  for (TMDIChild* document : documents)
    if (!document->CloseQuery()) return false;
  for (TMDIChild* document : documents) document->CloseAgreed();
  CheckUserRights(0);
  OpenDatabase->SetEnabled(false);
  RemoteControl->SetEnabled(false);
  RemoteControl->SetChecked(AutomationStart);
  RemoteTimer->SetEnabled(false);
  return true;
}
