// The usual buttons of a dialog window: OK (the default button, closing with
// mrOk), "Anuluj" (the cancel button, closing with mrCancel) and "&Pomoc"
// (the help kind, opening the window's help topic), each made on Form at
// (Left, Top), Width x 25, under the names the windows' tests and checks
// look them up by.
//
// GUI thread only. The form owns the buttons.
#pragma once

namespace platform {
class TBitBtn;
class TButton;
class TForm;
}  // namespace platform

platform::TButton* MakeOkButton(platform::TForm& Form, int Left, int Top, int Width = 88, const char* Name = "OkBtn");
platform::TButton* MakeCancelButton(platform::TForm& Form, int Left, int Top, int Width = 88,
                                    const char* Name = "CancelBtn");
platform::TBitBtn* MakeHelpButton(platform::TForm& Form, int Left, int Top, int Width = 88,
                                  const char* Name = "HelpBtn");
