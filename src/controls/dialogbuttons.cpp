/*
 * Builds a dialog's standard buttons as ready-wired controls: each function creates one on the
 * form, places it and gives it its role, so callers need no click handler.
 */
#include "controls/dialogbuttons.h"

#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/forms.h"

using namespace platform;

TButton* MakeOkButton(TForm& Form, int Left, int Top, int Width, const char* Name) {
  auto* button = Form.Create<TButton>(&Form, Name);
  button->SetBounds(Left, Top, Width, 25);
  button->SetCaption("OK");
  // Enter presses the default button; the modal result is what ends the dialog.
  button->SetDefault(true);
  button->SetModalResult(mrOk);
  return button;
}

TButton* MakeCancelButton(TForm& Form, int Left, int Top, int Width, const char* Name) {
  auto* button = Form.Create<TButton>(&Form, Name);
  button->SetBounds(Left, Top, Width, 25);
  button->SetCaption("Anuluj");
  button->SetCancel(true);
  button->SetModalResult(mrCancel);
  return button;
}

TBitBtn* MakeHelpButton(TForm& Form, int Left, int Top, int Width, const char* Name) {
  auto* button = Form.Create<TBitBtn>(&Form, Name);
  button->SetKind(TBitBtnKind::Help);
  // Set after the kind, so this text stands whatever caption the kind brings.
  button->SetCaption("&Pomoc");
  button->SetBounds(Left, Top, Width, 25);
  return button;
}
