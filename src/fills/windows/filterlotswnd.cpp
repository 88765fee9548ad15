/*
 * Offers a choice of record filter in a drop-down list and hands back the chosen descriptor. The
 * constructor fills the list from descriptors gathered once in its initialiser, and SelectedFilter
 * maps the list index back to that same vector. A function-level static carries the index from one
 * window's destructor to the next window's constructor.
 */
#include "fills/windows/filterlotswnd.h"

#include <algorithm>

#include "cadastre/filters/filterdescr.h"
#include "foundation/users/users.h"
#include "layers/tree/treehost.h"
#include "platform/gui/controls/controls_std.h"
#include "shell/panel/layfiltr.h"

using namespace platform;

int& LastFilterLotsIndex() {
  static int index = 0;
  return index;
}

bool FilterPluginsAllowed() { return UserManager().UserHasRight(LayerTreeHost().LoggedUser, kRightFilterPlugins); }

// Without the right the result is empty, so the window still opens but offers only the no-filter
// entry.
std::vector<TFilterDescr*> ListedFilters(std::uint32_t Kind, bool Allowed) {
  if (!Allowed) return {};
  return FiltersOfKind(Kind);
}

TFilterLotsWnd::TFilterLotsWnd(bool ForLots) : TFilterLotsWnd(ForLots, FilterPluginsAllowed()) {}

TFilterLotsWnd::TFilterLotsWnd(bool ForLots, bool Allowed)
    : listed_(ListedFilters(ForLots ? TOLVIKA_FILTER_LOTS : TOLVIKA_FILTER_OBJECTS, Allowed)) {
  SetCaption(ForLots ? kFilterLotsCaption : kFilterObjectsCaption);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(360);
  SetClientHeight(96);

  FiltersLabel = Create<TLabel>(this, "FiltersLabel");
  FiltersLabel->SetBounds(12, 16, 44, 16);
  FiltersLabel->SetCaption("&Filtry:");
  Filters = Create<TComboBox>(this, "Filters");
  Filters->SetStyle(TComboBoxStyle::DropDownList);
  Filters->SetBounds(64, 12, 284, 21);
  FiltersLabel->SetFocusControl(Filters);
  BitBtn1 = Create<TBitBtn>(this, "BitBtn1");
  BitBtn1->SetKind(TBitBtnKind::OK);
  BitBtn1->SetBounds(92, 56, 80, 27);
  BitBtn2 = Create<TBitBtn>(this, "BitBtn2");
  BitBtn2->SetKind(TBitBtnKind::Cancel);
  BitBtn2->SetBounds(188, 56, 80, 27);

  Filters->Items().Add(kNoFilterText);
  // Entry i + 1 shows listed_[i]; SelectedFilter relies on this order.
  for (TFilterDescr* filter : listed_) Filters->Items().Add(filter->Description());
  // The list may be shorter than the last time (another user's rights).
  const int remembered = LastFilterLotsIndex();
  Filters->SetItemIndex(remembered >= 0 && remembered < Filters->Items().Count() ? remembered : 0);
  SetActiveControl(Filters);
}

// With nothing selected ItemIndex is -1, which is stored as 0, the no-filter entry.
TFilterLotsWnd::~TFilterLotsWnd() { LastFilterLotsIndex() = std::max(Filters->ItemIndex(), 0); }

TFilterDescr* TFilterLotsWnd::SelectedFilter() const {
  const int index = Filters->ItemIndex();
  // Index 2 gives listed_[1]; 0 and -1 both give null.
  if (index < 1 || index > static_cast<int>(listed_.size())) return nullptr;
  return listed_[static_cast<std::size_t>(index - 1)];
}
