// Logon and logout at the main form.
#include "shell/mainform.h"

void TMainForm::StartUpLogon() {}

void TMainForm::CheckUserRights(std::uint16_t UserNo) { LoggedUserNo = UserNo; }

void TMainForm::LoginClick() {}

bool TMainForm::LogoutClick() { return true; }
