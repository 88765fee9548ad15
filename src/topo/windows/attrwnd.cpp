/*
 * Builds a modal pick list whose rows are texts with tab-separated columns. The constructor works
 * out one tab step from the screen's resolution and hands it to the list's draw handler, which
 * paints the row's background and leaves the columns to DrawTabbedText. OK, or a double click
 * while a row is chosen, ends the window with mrOk. The label and the rows start empty, for the
 * caller to fill.
 */
#include "topo/windows/attrwnd.h"

#include "controls/ownerdrawlist.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/controls/stringgrid.h"
#include "platform/gui/desktop/syscolors.h"
#include "platform/paint/gdi.h"

using namespace platform;

namespace attrwnd {

constexpr char kCaption[] = "Kody atrybutów";
// The tab stops of the rows: every 50 pixels of a 120 pixels-per-inch
// screen.
constexpr int kTabPixels = 50;
constexpr int kTabPixelsPerInch = 120;
// The width of the list's rows.
constexpr int kRowWidth = 400;
constexpr TColor kSelected = RGB(0, 0, 128);
constexpr TColor kSelectedText = RGB(255, 255, 255);

}  // namespace attrwnd

// Integer arithmetic: 96 pixels per inch give 50 * 96 / 120 = 40. The lower bound of 1 matters
// because DrawTabbedText divides by the step.
int AttrTabStep(int PixelsPerInch) {
  const int step = attrwnd::kTabPixels * PixelsPerInch / attrwnd::kTabPixelsPerInch;
  return step > 0 ? step : 1;
}

// Stops count from X, not from the canvas edge. With X = 4 and a step of 40, a part ending at 50
// moves the pen to 4 + (46 / 40 + 1) * 40 = 84, and one ending exactly at 44 goes to 84 as well,
// so neighbouring columns do not touch. TabStep must not be 0.
void DrawTabbedText(TCanvas& Canvas, int X, int Y, std::string_view Text, int TabStep) {
  int x = X;
  std::size_t start = 0;
  while (start <= Text.size()) {
    const std::size_t tab = Text.find('\t', start);
    const std::string_view part =
        Text.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start);
    if (!part.empty()) {
      Canvas.TextOut(x, Y, part);
      x += Canvas.TextExtent(part).X;
    }
    if (tab == std::string_view::npos) break;
    // The next stop strictly right of the pen.
    x = X + ((x - X) / TabStep + 1) * TabStep;
    start = tab + 1;
  }
}

TAttrWnd::TAttrWnd(TComponent* /*Owner*/) {
  using namespace attrwnd;
  SetName("AttrWnd");
  SetCaption(kCaption);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetBorderIcons(biSystemMenu);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(296);
  SetClientHeight(262);

  Lab = Create<TLabel>(this, "Lab");
  Lab->SetBounds(8, 8, 280, 16);
  List = Create<TOwnerDrawList>(this, "List");
  List->SetBounds(8, 26, 280, 190);
  // Long rows of attributes reach past the list: they scroll sideways.
  List->SetHorizontalExtent(kRowWidth);
  Lab->SetFocusControl(List);
  const int step = AttrTabStep(ScreenPixelsPerInch());
  List->OnDrawItem = [step](TOwnerDrawList& L, TCanvas& Canvas, int Index, const TGdiRect& Rect, bool Selected) {
    Canvas.FillRect(Rect, TBrush{Selected ? kSelected : L.Color()});
    Canvas.SetTextColor(Selected ? kSelectedText : SystemColor(kSysColorWindowText));
    DrawTabbedText(Canvas, Rect.Left, Rect.Top, L.Text(Index), step);
  };
  List->OnDblClick = [this](TComponent&) { ListDblClick(); };

  OkBtn = Create<TBitBtn>(this, "OkBtn");
  OkBtn->SetKind(TBitBtnKind::OK);
  OkBtn->SetBounds(64, 226, 80, 27);
  OkBtn->SetDefault(true);
  CancelBtn = Create<TBitBtn>(this, "CancelBtn");
  CancelBtn->SetKind(TBitBtnKind::Cancel);
  CancelBtn->SetBounds(152, 226, 80, 27);
  SetActiveControl(List);
}

// A double click while no row is chosen leaves the window open.
void TAttrWnd::ListDblClick() {
  if (List->ItemIndex() >= 0) SetModalResult(mrOk);
}
