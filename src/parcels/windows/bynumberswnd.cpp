/*
 * Turns two typed point numbers into indices of the group's loaded points and has the parcel
 * editor add or delete the connection between them. Both button handlers take the same path:
 * GetPointsOffset checks and looks up the edits, the handler stops with a message on a bad format
 * or a missing point, the editor does the work, and ChainEdits prepares the next pair. The indices
 * are looked up afresh at each click, so nothing about the points is kept between two actions;
 * only the text in the edits carries over.
 */
#include "parcels/windows/bynumberswnd.h"

#include <string>

#include "cadastre/group/lotsdb.h"
#include "cadbase/database.h"
#include "cadbase/files/numbers.h"
#include "cadbase/loading/dataservice.h"
#include "cadbase/services/lotmodel.h"
#include "foundation/containers/bitarray.h"
#include "foundation/containers/objlist.h"
#include "parcels/editor/etobject.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"

using namespace platform;

namespace bynumberswnd {

constexpr int kWidth = 220;
constexpr int kMargin = 8;
constexpr int kButtonWidth = 85;
constexpr int kButtonHeight = 25;
constexpr int kEditHeight = 21;

constexpr char kBadFirst[] = "Zły format pierwszego punktu";
constexpr char kBadSecond[] = "Zły format drugiego punktu";
constexpr char kCannotAdd[] = "Połączenie nie może zostać zrealizowane";
constexpr char kCannotDelete[] = "Połączenie nie istnieje lub nie może zostać usunięte";
constexpr char kNoConnection[] = "Połączenie nie istnieje";

void Stop(const char* Text) { MessageBox(Text, "", MB_OK | MB_ICONERROR); }

}  // namespace bynumberswnd

TByNumbersWnd::TByNumbersWnd(TETObject& Editor, TLotsDB& Group, const TBit& EditPoints, bool AddMode)
    : editor_(Editor), group_(Group), editPoints_(EditPoints) {
  using namespace bynumberswnd;
  SetName("ByNumbersWnd");
  SetCaption(AddMode ? kByNumbersAddCaption : kByNumbersDelCaption);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetBorderIcons(biSystemMenu);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(kWidth);

  // top runs down the window as rows are placed: 8 for the first label, 8 + 18 + 21 + 8 = 55 for
  // the second, 55 + 18 + 21 + 12 = 106 for the buttons. The client height follows from it as 106
  // + 25 + 8 = 139, so a new row only has to advance top.
  const int inner = kWidth - 2 * kMargin;
  int top = kMargin;
  Label1 = Create<TLabel>(this, "Label1");
  Label1->SetCaption("Punkt &pierwszy:");
  Label1->SetBounds(kMargin, top, inner, 16);
  FirstPoint = Create<TEdit>(this, "FirstPoint");
  FirstPoint->SetBounds(kMargin, top + 18, inner, kEditHeight);
  // Ties the label's Alt+P to the edit, since a label cannot take the focus itself.
  Label1->SetFocusControl(FirstPoint);
  top += 18 + kEditHeight + 8;
  Label2 = Create<TLabel>(this, "Label2");
  Label2->SetCaption("Punkt d&rugi:");
  Label2->SetBounds(kMargin, top, inner, 16);
  SecondPoint = Create<TEdit>(this, "SecondPoint");
  SecondPoint->SetBounds(kMargin, top + 18, inner, kEditHeight);
  Label2->SetFocusControl(SecondPoint);
  top += 18 + kEditHeight + 12;

  // "Dodaj" and "Usuń" share one place; the mode shows one of them.
  AddBtn = Create<TBitBtn>(this, "AddBtn");
  AddBtn->SetCaption("&Dodaj");
  AddBtn->SetBounds(kMargin, top, kButtonWidth, kButtonHeight);
  AddBtn->OnClick = [this](TComponent&) { AddBtnClick(); };
  DelBtn = Create<TBitBtn>(this, "DelBtn");
  DelBtn->SetCaption("&Usuń");
  DelBtn->SetBounds(kMargin, top, kButtonWidth, kButtonHeight);
  DelBtn->OnClick = [this](TComponent&) { DelBtnClick(); };
  // Visibility and default go together, so Enter never presses the hidden button.
  AddBtn->SetVisible(AddMode);
  AddBtn->SetDefault(AddMode);
  DelBtn->SetVisible(!AddMode);
  DelBtn->SetDefault(!AddMode);
  // Closing is the window's only way out: Escape closes as it does.
  BitBtn1 = Create<TBitBtn>(this, "BitBtn1");
  BitBtn1->SetCaption("&Zamknij");
  BitBtn1->SetModalResult(mrOk);
  BitBtn1->SetCancel(true);
  BitBtn1->SetBounds(kWidth - kMargin - kButtonWidth, top, kButtonWidth, kButtonHeight);
  SetClientHeight(top + kButtonHeight + kMargin);
  SetActiveControl(FirstPoint);
}

// True speaks only for the format of both edits; the callers must still test both indices for -1
// before using them.
bool TByNumbersWnd::GetPointsOffset(std::int32_t& First, std::int32_t& Second) {
  using namespace bynumberswnd;
  const TNumberFormat& format = group_.Base().PointFormat;
  const std::string first = FirstPoint->Text();
  const std::string second = SecondPoint->Text();
  std::string key;
  // FormatNumberFieldEx serves as a check here: key is not read afterwards, and the search below
  // compares the raw text.
  if (first.empty() || !FormatNumberFieldEx(first, format, key)) {
    Stop(kBadFirst);
    FirstPoint->SetFocus();
    FirstPoint->SelectAll();
    return false;
  }
  if (second.empty() || !FormatNumberFieldEx(second, format, key)) {
    Stop(kBadSecond);
    SecondPoint->SetFocus();
    SecondPoint->SelectAll();
    return false;
  }

  // Only points of the edit set count, matched exactly as typed. The same
  // number twice finds no second point: a connection needs two.
  First = -1;
  Second = -1;
  const TObjList* points = group_.LoadedPoints();
  if (points == nullptr) return true;
  for (std::int32_t i = 0; i < points->Count(); ++i) {
    // Bit i of the edit set belongs to item i of the loaded list, so the index found serves both.
    if (editPoints_.Get(i) == 0) continue;
    const TMPointG* point = points->ItemAs<TMPointG>(i);
    if (point == nullptr) continue;
    // The first match in list order wins.
    if (First == -1 && point->Number == first) First = i;
    if (Second == -1 && point->Number == second) {
      // Reached when both edits hold the same text: First was set to i just above, and leaving
      // here keeps Second at -1.
      if (i == First) break;
      Second = i;
    }
    if (First != -1 && Second != -1) break;
  }
  return true;
}

void TByNumbersWnd::AddBtnClick() {
  std::int32_t first = -1;
  std::int32_t second = -1;
  if (!GetPointsOffset(first, second)) return;
  if (first < 0 || second < 0) {
    bynumberswnd::Stop(bynumberswnd::kCannotAdd);
    return;
  }
  editor_.AddConnection(first, second);
  ChainEdits();
}

void TByNumbersWnd::DelBtnClick() {
  std::int32_t first = -1;
  std::int32_t second = -1;
  if (!GetPointsOffset(first, second)) return;
  if (first < 0 || second < 0) {
    bynumberswnd::Stop(bynumberswnd::kCannotDelete);
    return;
  }
  std::int32_t slot = -1;
  // slot is filled by the search and goes to DeleteConnection together with the connection it
  // belongs to.
  TMConnection* connection = group_.Service().FindConnection(first, second, slot);
  if (connection == nullptr) {
    bynumberswnd::Stop(bynumberswnd::kNoConnection);
    return;
  }
  // The editor refuses a connection it may not delete (not edited, or a
  // border shared with a parcel outside the edit set) without a word: say
  // so, and keep the numbers for another try.
  if (!editor_.DeleteConnection(*connection, slot)) {
    bynumberswnd::Stop(bynumberswnd::kCannotDelete);
    return;
  }
  ChainEdits();
}

// After 1-1 and 1-2 both edits hold 1-2, with the second selected; typing 1-3 over it gives the
// pair 1-2, 1-3. Confirming without typing finds no second point and ends in the handler's
// message.
void TByNumbersWnd::ChainEdits() {
  FirstPoint->SetText(SecondPoint->Text());
  SecondPoint->SetFocus();
  SecondPoint->SelectAll();
}
