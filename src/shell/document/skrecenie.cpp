/*
 * Builds a small modal form that holds an angle in radians but shows and reads it in the unit set
 * by KrzyzConf. SetAngle fills both the field and the edit, and a click on OK parses the edit back
 * into the field.
 */
#include "shell/document/skrecenie.h"

#include <cmath>
#include <numbers>
#include <string>

#include "foundation/text/numtext.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "view/tools/krzyzconf.h"

using namespace platform;

TSkrecenieD::TSkrecenieD() {
  SetCaption("Podaj skręcenie");
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(264);
  SetClientHeight(84);

  x1 = Create<TLabel>(this, "x1");
  x1->SetBounds(8, 16, 80, 16);
  x1->SetCaption("Skręcenie:");
  Edit1 = Create<TEdit>(this, "Edit1");
  Edit1->SetBounds(96, 12, 160, 21);
  x1->SetFocusControl(Edit1);
  // Only what a number of this form is made of: digits, the point, the
  // minus sign and Backspace.
  Edit1->OnKeyPress = [](TComponent&, char32_t& Key) {
    // Each key is judged alone, so a text such as "1-2" still gets in and OkClick has to check the
    // whole.
    if (!(Key >= U'0' && Key <= U'9') && Key != U'-' && Key != U'.' && Key != 8) Key = 0;
  };

  x2 = Create<TButton>(this, "x2");
  x2->SetBounds(8, 50, 75, 25);
  x2->SetCaption("OK");
  x2->SetDefault(true);
  x2->SetModalResult(mrOk);
  x2->OnClick = [this](TComponent&) { OkClick(); };
  x3 = Create<TButton>(this, "x3");
  x3->SetBounds(94, 50, 75, 25);
  x3->SetCaption("Anuluj");
  x3->SetCancel(true);
  x3->SetModalResult(mrCancel);
  x4 = Create<TButton>(this, "x4");
  x4->SetBounds(180, 50, 75, 25);
  x4->SetCaption("Wskaż");
  x4->SetModalResult(kPointResult);
  SetActiveControl(Edit1);
}

void TSkrecenieD::SetAngle(double Value) {
  angle_ = Value;
  Edit1->SetText(KrzyzConf().FormatAngle(Value));
}

void TSkrecenieD::OkClick() {
  double value = 0.0;
  // The button carries mrOk, so a refused text must set mrNone to keep the dialog open; angle_
  // stays as it was.
  if (!TryStrToReal(Edit1->Text(), value) || !std::isfinite(value)) {
    SetModalResult(mrNone);
    MessageBox("Błędna liczba", "Błąd", MB_OK | MB_ICONERROR);
    Edit1->SetFocus();
    SetActiveControl(Edit1);
    return;
  }
  // FullAngle is one full turn in the shown unit: at 360, a typed 90 gives 2π · 90 / 360 = π/2.
  angle_ = 2.0 * std::numbers::pi * value / KrzyzConf().FullAngle;
}
