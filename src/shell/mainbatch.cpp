// Batch control at the main form.
#include "shell/mainform.h"

void TMainForm::StartUpBatchControl() {}

void TMainForm::RemoteControlClick() {}

void TMainForm::RemoteTimerTimer() {}

void TMainForm::LoadRemoteControls(const std::vector<std::string>& List) {
  ::LoadRemoteControls(Settings.RemoteControls, List);
}
