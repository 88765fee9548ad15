// The small list window "Kody atrybutów" (TAttrWnd) from which the user
// picks one of a list of attribute numbers: a caption label (Lab) above an
// owner-drawn list (List) whose rows are texts with tab-separated columns,
// OK and "Anuluj". Its user fills the label and the rows, shows it modally
// and reads the chosen row after OK.
//
// Each row is drawn from the row's left edge with one tab stop every 50
// pixels at 120 pixels per inch, scaled to the screen, in rows 400 pixels
// wide that Left and Right scroll sideways. A double click on a row closes
// the window with OK once a row is chosen.
//
// GUI thread only. Whoever makes the window owns it; it owns its controls.
#pragma once

#include <string>
#include <string_view>

#include "platform/gui/forms/forms.h"

class TOwnerDrawList;
namespace platform {
class TBitBtn;
class TCanvas;
class TLabel;
}  // namespace platform

// The distance between two tab stops of the list for a screen of
// PixelsPerInch (at least 1).
int AttrTabStep(int PixelsPerInch);

// Draws Text at (X, Y) on Canvas, each tab moving on to the next multiple
// of TabStep from X.
void DrawTabbedText(platform::TCanvas& Canvas, int X, int Y, std::string_view Text, int TabStep);

class TAttrWnd : public platform::TForm {
 public:
  explicit TAttrWnd(platform::TComponent* Owner = nullptr);

  platform::TLabel* Lab = nullptr;
  TOwnerDrawList* List = nullptr;
  platform::TBitBtn* OkBtn = nullptr;
  platform::TBitBtn* CancelBtn = nullptr;

  // A double click: OK when a row is chosen.
  void ListDblClick();
};
