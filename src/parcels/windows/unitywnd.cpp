/*
 * Reports how many selected parcels and points are out of date, and on request lists their
 * numbers. The constructor builds the whole window at full height, hides the lower part and
 * shrinks the window to the message and buttons. The details handler reverses that and fills the
 * lists only then, so it reads the caller's vectors again through the stored pointers. The message
 * and the lists therefore agree only if the vectors stay unchanged while the window is open.
 */
#include "parcels/windows/unitywnd.h"

#include <algorithm>
#include <cstddef>

#include "cadbase/services/lotmodel.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/controls/stringgrid.h"

using namespace platform;

namespace unitywnd {

constexpr int kWidth = 400;
constexpr int kMargin = 8;
constexpr int kButtonWidth = 90;
constexpr int kButtonHeight = 25;
// The designed height and the part of it the collapsed window keeps.
constexpr int kDesignedHeight = 370;
constexpr int kCollapsedPart = 170;
constexpr int kButtonsTop = 128;
constexpr int kListsTop = 176;

constexpr char kFirstSentence[] = "Nie można zablokować wybranych działek i punktów.\r\n";
constexpr char kLotsSentence[] = " wśród wybranych działek jest nie aktualnych.\r\n";
constexpr char kPointsSentence[] = " wśród wybranych punktów jest nie aktualnych.";
constexpr char kLotsCaption[] = "Nieaktualne działki:";
constexpr char kPointsCaption[] = "Nieaktualne punkty:";
constexpr char kFirstLotsCaption[] = "Sto pierwszych nieaktualnych działek";
constexpr char kFirstPointsCaption[] = "Sto pierwszych nieaktualnych punktów";

// The numbers of the first kUnityListLimit items (null ones skipped) into Box.
template <class T>
void ListNumbers(const std::vector<T*>* Items, TListBox& Box) {
  if (Items == nullptr) return;
  // The limit counts positions, not shown numbers: three null items among the first hundred leave
  // 97 entries, and later items do not fill the gap.
  const std::size_t count = std::min(Items->size(), static_cast<std::size_t>(kUnityListLimit));
  for (std::size_t i = 0; i < count; ++i)
    if (const T* item = (*Items)[i]) Box.Items().Add(item->Number);
}

template <class T>
bool HasItems(const std::vector<T*>* Items) {
  return Items != nullptr && !Items->empty();
}

// Exactly 100 items keep the plain caption, since the list is then complete; from 101 on the
// caption says that only the first hundred are shown.
template <class T>
bool OverLimit(const std::vector<T*>* Items) {
  return Items != nullptr && Items->size() > static_cast<std::size_t>(kUnityListLimit);
}

}  // namespace unitywnd

int UnityCollapsedHeight(int FullHeight) {
  // A height of 370 gives 170, and 400 gives 184 (183.78 rounded).
  return MulDivRound(FullHeight, unitywnd::kCollapsedPart, unitywnd::kDesignedHeight);
}

std::string TUnityWindow::Message(const std::vector<TMLot*>* Lots, const std::vector<TMPointG*>* Points) {
  using namespace unitywnd;
  // The counts are the full vector sizes, null items included and not cut to the list limit, so
  // 250 parcels are reported as 250 though at most 100 are listed. With both vectors null or empty
  // only the first sentence remains.
  std::string text = kFirstSentence;
  if (HasItems(Lots)) text += std::to_string(Lots->size()) + kLotsSentence;
  if (HasItems(Points)) text += std::to_string(Points->size()) + kPointsSentence;
  return text;
}

TUnityWindow::TUnityWindow(const std::vector<TMLot*>* Lots, const std::vector<TMPointG*>* Points)
    : lots_(Lots), points_(Points) {
  using namespace unitywnd;
  SetName("UnityWindow");
  SetCaption(kUnityWindowCaption);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetBorderIcons(biSystemMenu);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(kWidth);

  const int inner = kWidth - 2 * kMargin;
  Panel1 = Create<TPanel>(this, "Panel1");
  Panel1->SetBounds(kMargin, kMargin, inner, kButtonsTop - 2 * kMargin);
  Panel1->SetBevelOuter(TBevelCut::Lowered);
  Panel1->SetCaption("");
  MsgTxt = Create<TLabel>(Panel1, "MsgTxt");
  // The label is a child of the panel, so its position is relative to the panel: 112 pixels of
  // panel height less a margin above and below leave 96.
  MsgTxt->SetBounds(kMargin, kMargin, inner - 2 * kMargin, kButtonsTop - 4 * kMargin);
  MsgTxt->SetWordWrap(true);

  const int half = kWidth / 2;
  BitBtn1 = Create<TBitBtn>(this, "BitBtn1");
  BitBtn1->SetKind(TBitBtnKind::OK);
  // The two buttons stand 10 pixels either side of the middle: OK spans 100 to 190 and the details
  // button 210 to 300.
  BitBtn1->SetBounds(half - kButtonWidth - 10, kButtonsTop, kButtonWidth, kButtonHeight);
  // Escape closes the window as well: it has nothing to cancel.
  BitBtn1->SetCancel(true);
  Details = Create<TButton>(this, "Details");
  Details->SetBounds(half + 10, kButtonsTop, kButtonWidth, kButtonHeight);
  Details->SetCaption("&Szczegóły");
  Details->OnClick = [this](TComponent&) { DetailsClick(); };

  LListTxt = Create<TLabel>(this, "LListTxt");
  LListTxt->SetBounds(kMargin, kListsTop, half - 2 * kMargin, 16);
  LListTxt->SetCaption(kLotsCaption);
  LList = Create<TListBox>(this, "LList");
  LList->SetBounds(kMargin, kListsTop + 18, half - 2 * kMargin, kDesignedHeight - kListsTop - 18 - kMargin);
  LListTxt->SetFocusControl(LList);
  PListTxt = Create<TLabel>(this, "PListTxt");
  PListTxt->SetBounds(half + kMargin, kListsTop, half - 2 * kMargin, 16);
  PListTxt->SetCaption(kPointsCaption);
  PList = Create<TListBox>(this, "PList");
  PList->SetBounds(half + kMargin, kListsTop + 18, half - 2 * kMargin, kDesignedHeight - kListsTop - 18 - kMargin);
  PListTxt->SetFocusControl(PList);

  // Collapsed, the lists are out of sight and out of the Tab order.
  for (TControl* lower : {static_cast<TControl*>(LListTxt), static_cast<TControl*>(LList),
                          static_cast<TControl*>(PListTxt), static_cast<TControl*>(PList)})
    lower->SetVisible(false);

  SetHeight(kDesignedHeight);
  // The height is read back from the form, so that both the collapsed height and the later
  // restoring start from the value the form reports. This must come before the shrinking below, or
  // the full height would be lost.
  fullHeight_ = Height();
  SetHeight(UnityCollapsedHeight(fullHeight_));
  MsgTxt->SetCaption(Message(Lots, Points));
  SetActiveControl(BitBtn1);
}

void TUnityWindow::DetailsClick() {
  using namespace unitywnd;
  // Filling appends to the list boxes without clearing them, so a second run would show each
  // number twice. The disabled button is the only record that the details are already open.
  if (!Details->Enabled()) return;
  // The focus goes back to OK before its button goes grey.
  SetActiveControl(BitBtn1);
  Details->SetEnabled(false);
  SetHeight(fullHeight_);
  for (TControl* lower : {static_cast<TControl*>(LListTxt), static_cast<TControl*>(LList),
                          static_cast<TControl*>(PListTxt), static_cast<TControl*>(PList)})
    lower->SetVisible(true);
  // Each caption is chosen on its own: 120 parcels and 5 points change only the parcels' caption.
  if (OverLimit(lots_)) LListTxt->SetCaption(kFirstLotsCaption);
  if (OverLimit(points_)) PListTxt->SetCaption(kFirstPointsCaption);
  ListNumbers(lots_, *LList);
  ListNumbers(points_, *PList);
}

void ShowUnityWindow(const std::vector<TMLot*>* Lots, const std::vector<TMPointG*>* Points) {
  // The modal call returns only after the window closes, which keeps the caller waiting, with its
  // vectors in place, for as long as the details can be opened.
  auto window = MakeForm<TUnityWindow>(Lots, Points);
  window->ShowModal();
}
