/*
 * Holds the label and file-dialog steps the exchange windows have in common, with the dialog's
 * folder taken from and returned to the store in remembered.cpp.
 */
#include "exchange/windows/windowparts.h"

#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"

namespace exchangewindows {

using namespace platform;

TLabel* LabelFor(TComponent& Owner, TWinControl& Parent, const char* Name, const char* Caption, int Left, int Top, int Width,
                 TWinControl* Focus) {
  auto* label = Owner.Create<TLabel>(&Parent, Name);
  label->SetBounds(Left, Top, Width, 16);
  label->SetCaption(Caption);
  label->SetFocusControl(Focus);
  return label;
}

void ChooseFile(TOpenDialog& Dialog, const char* Title, TEdit& Edit, TExchangeFolder Folder, const char* Filter) {
  Dialog.SetTitle(Title);
  Dialog.SetFilter(Filter);
  Dialog.SetInitialDir(RememberedFolder(Folder));
  Dialog.SetFileName(Edit.Text());
  // Cancelling leaves both the edit and the remembered folder as they were.
  if (!Dialog.Execute()) return;
  Edit.SetText(Dialog.FileName());
  // A name without a separator keeps the folder remembered before.
  RememberFolderOf(Folder, Dialog.FileName());
}

}  // namespace exchangewindows
