// The automation side of the main form.
#include "shell/mainform.h"

void TMainForm::ApplyAutomationStart() {}
