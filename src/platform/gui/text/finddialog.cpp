/*
 * Builds the find dialog and, on top of it, the replace dialog, and forwards their button clicks
 * to the owner's handlers. The derived constructor runs after the base one has created and laid
 * out the shared controls, so it calls LayOut again with a lower options row and then places its
 * own controls. Handlers receive the dialog itself and can read the texts and options from it.
 */
#include "platform/gui/text/finddialog.h"

#include <algorithm>

#include <QWidget>

#include "platform/gui/controls/controls_impl.h"

namespace platform {

TFindDialog::TFindDialog() {
  SetCaption("Znajdź");
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetClientWidth(364);
  FindLabel = Create<TLabel>(this, "FindLabel");
  FindLabel->SetCaption("Zn&ajdź:");
  FindEdit = Create<TEdit>(this, "FindEdit");
  FindLabel->SetFocusControl(FindEdit);
  MatchCaseBox = Create<TCheckBox>(this, "MatchCaseBox");
  MatchCaseBox->SetCaption("&Uwzględniaj wielkość liter");
  WholeWordBox = Create<TCheckBox>(this, "WholeWordBox");
  WholeWordBox->SetCaption("&Tylko całe wyrazy");
  FindNextBtn = Create<TButton>(this, "FindNextBtn");
  FindNextBtn->SetCaption("Znajdź &następny");
  FindNextBtn->SetDefault(true);
  FindNextBtn->OnClick = [this](TComponent&) {
    if (OnFind) OnFind(*this);
  };
  CancelBtn = Create<TButton>(this, "CancelBtn");
  CancelBtn->SetCaption("Anuluj");
  CancelBtn->SetCancel(true);
  CancelBtn->OnClick = [this](TComponent&) { CloseDialog(); };
  LayOut(40);
}

// With optionsTop 40 the check boxes stand at 40 and 62, Cancel at 62, and the height is max(90,
// 95) = 95.
void TFindDialog::LayOut(int optionsTop) {
  FindLabel->SetBounds(8, 12, 70, 16);
  FindEdit->SetBounds(84, 8, 170, 21);
  MatchCaseBox->SetBounds(8, optionsTop, 240, 20);
  WholeWordBox->SetBounds(8, optionsTop + 22, 240, 20);
  FindNextBtn->SetBounds(264, 8, 92, 25);
  // Cancel is the last button, below the others.
  const int cancelTop = std::max(optionsTop + 22, 38);
  CancelBtn->SetBounds(264, cancelTop, 92, 25);
  SetClientHeight(std::max(optionsTop + 50, cancelTop + 33));
}

void TFindDialog::Execute(int x, int y) {
  // A window of its owner's: it stays usable while the owner is shown
  // modally, and above it.
  if (auto* owner = dynamic_cast<TForm*>(Owner())) {
    QWidget* window = Impl().widget.data();
    QWidget* ownerWindow = owner->Impl().widget.data();
    // Reparenting hides a window, so it is done only when the owner differs. Passing the present
    // flags keeps the dialog a window; without them it would become a child inside the owner's
    // area.
    if (window != nullptr && ownerWindow != nullptr && window->parentWidget() != ownerWindow)
      window->setParent(ownerWindow, window->windowFlags());
  }
  SetBounds(x, y, Width(), Height());
  Show();
  FindEdit->SetFocus();
  // With the old text selected, typing replaces it at once.
  FindEdit->SelectAll();
}

TReplaceDialog::TReplaceDialog() {
  SetCaption("Zamień");
  ReplaceLabel = Create<TLabel>(this, "ReplaceLabel");
  ReplaceLabel->SetCaption("Za&mień na:");
  ReplaceEdit = Create<TEdit>(this, "ReplaceEdit");
  ReplaceLabel->SetFocusControl(ReplaceEdit);
  ReplaceBtn = Create<TButton>(this, "ReplaceBtn");
  ReplaceBtn->SetCaption("&Zamień");
  ReplaceBtn->OnClick = [this](TComponent&) {
    // Set before the handler is called, since the handler tells the two buttons apart through
    // ReplaceAll.
    replaceAll_ = false;
    if (OnReplace) OnReplace(*this);
  };
  ReplaceAllBtn = Create<TButton>(this, "ReplaceAllBtn");
  ReplaceAllBtn->SetCaption("Zamień &wszystko");
  ReplaceAllBtn->OnClick = [this](TComponent&) {
    replaceAll_ = true;
    if (OnReplace) OnReplace(*this);
  };
  LayOut(68);
  ReplaceLabel->SetBounds(8, 40, 74, 16);
  ReplaceEdit->SetBounds(84, 36, 170, 21);
  ReplaceBtn->SetBounds(264, 36, 92, 25);
  ReplaceAllBtn->SetBounds(264, 64, 92, 25);
  // Overrides the place LayOut(68) gave Cancel, 90, so that the four buttons stand 28 pixels
  // apart: 8, 36, 64 and 92.
  CancelBtn->SetBounds(264, 92, 92, 25);
  SetClientHeight(124);
}

}  // namespace platform
