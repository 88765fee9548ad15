/*
 * Makes the editor form through MakeForm and gives it the file name as caption and the help
 * context.
 */
#include "controls/kbedit.h"

using namespace platform;

TkbeditForm::TkbeditForm() = default;

std::unique_ptr<TkbeditForm> TkbeditForm::EditFile(const std::string& FileName, bool, int HelpContext) {
  auto form = MakeForm<TkbeditForm>();
  form->SetCaption(FileName);
  form->SetHelpContext(HelpContext);
  return form;
}

TOpenEditButton::TOpenEditButton() = default;
