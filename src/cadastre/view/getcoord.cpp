// The cadastral view's get-coordinates command: the main form's button
// GetCoordBtn (tag 504) with its pop-up of the ways of picking, the
// snapping point tool that opens the get-coordinates window at every point,
// and the window over the active block's members. GUI thread only.
#include <memory>
#include <optional>
#include <vector>

#include "cadastre/group/lotsdb.h"
#include "cadastre/view/ntvview.h"
#include "cadastre/windows/getcoordwnd.h"
#include "controls/toolbars/toolbarbutton.h"
#include "controls/toolbars/toolpictures.h"
#include "platform/gui/controls/controls_menus.h"
#include "platform/gui/forms/dialogs.h"
#include "shell/document/nmdichild.h"
#include "view/snap/latch.h"

namespace getcoord {
namespace {

// The tag of GetCoordBtn, which the point tool keeps as its Data.
constexpr std::uint32_t kGetCoordTag = 504;
// The tags of the pop-up's items.
constexpr std::intptr_t kByCross = 0;
constexpr std::intptr_t kByBlock = 1;
constexpr char kPrompt[] = "Wskaż punkt, którego współrzędne chcesz sprawdzić lub pobrać";
constexpr char kNoBlock[] = "Brak elementów w bloku";
// The button's picture for each way of picking, by the item's tag.
constexpr const char* kGlyphs[] = {"get-coordinates", "block-new"};

TToolbarButton* CoordButton(TNMDIChild* Window) {
  TCadastralToolsI* tools = Window != nullptr ? Window->Tools() : nullptr;
  return tools != nullptr ? tools->CoordButton(4) : nullptr;
}

// The pop-up's item of that tag (null: no such item).
platform::TMenuItem* MenuItem(TNMDIChild* Window, std::intptr_t Tag) {
  if (Window == nullptr || Window->GetCoordMenu == nullptr) return nullptr;
  platform::TMenuItem& items = Window->GetCoordMenu->Items();
  for (int i = 0; i < items.Count(); ++i)
    if (items.Items(i)->Tag() == Tag) return items.Items(i);
  return nullptr;
}

void RaiseButton(TNMDIChild* Window) {
  if (TToolbarButton* button = CoordButton(Window)) button->SetDown(false);
}

}  // namespace
}  // namespace getcoord

using namespace getcoord;

void TNTvView::GetCoordinateTool(TToolbarButton& Button) {
  if (!Button.Down()) {
    ResetKrzyz();
    return;
  }
  platform::TMenuItem* byBlock = MenuItem(Window(), kByBlock);
  if (byBlock != nullptr && byBlock->Checked()) {
    Button.SetDown(false);
    GetCoordFromBlock();
    return;
  }
  StartLWskPunktKrzyz(kGetCoordTag, false, [this](TKrzyz* Tool) { return GetCoordPicked(Tool); }, kPrompt);
  if (TKrzyz* tool = Krzyz()) tool->OnFinish = [this](TKrzyz* Tool, std::int32_t) { GetCoordFinished(Tool); };
}

bool TNTvView::GetCoordPicked(TKrzyz* Tool) {
  auto* latch = dynamic_cast<TLatchKrzyz*>(Tool);
  if (latch == nullptr) return false;
  TRealPoint point;
  latch->GetPrevPoint(point);
  auto window = platform::MakeForm<TGetCoordWnd>(*this, Settings().Decimals, GetCoordGroups(), point, nullptr);
  if (window->ShowModal() != platform::mrNo) return false;
  RaiseButton(Window());
  return true;
}

void TNTvView::GetCoordFinished(TKrzyz* /*Tool*/) { RaiseButton(Window()); }

void TNTvView::GetCoordFromBlock() {
  std::optional<std::vector<TEGraphObj*>> members = ActiveBlockMembers();
  if (!members || members->empty()) {
    platform::MessageBox(kNoBlock, "", platform::MB_OK | platform::MB_ICONERROR);
    return;
  }
  auto window = platform::MakeForm<TGetCoordWnd>(*this, Settings().Decimals, GetCoordGroups(), TRealPoint{0, 0},
                                                 &*members);
  window->ShowModal();
}

void TNTvView::ShowGetCoordMenu(int ScreenX, int ScreenY) {
  TNMDIChild* window = Window();
  if (window != nullptr && window->GetCoordMenu != nullptr) window->GetCoordMenu->Popup(ScreenX, ScreenY);
}

void TNTvView::AddPointToGetCoordWnd(int ScreenX, int ScreenY) { ShowGetCoordMenu(ScreenX, ScreenY); }

void TNTvView::GetCoordSelect(platform::TMenuItem& Item) {
  TNMDIChild* window = Window();
  TToolbarButton* button = CoordButton(window);
  if (button != nullptr && button->Down()) ResetKrzyz();
  const std::intptr_t tag = Item.Tag() == kByBlock ? kByBlock : kByCross;
  // The two items are one radio group.
  for (std::intptr_t way : {kByCross, kByBlock})
    if (platform::TMenuItem* item = MenuItem(window, way)) item->SetChecked(way == tag);
  if (button == nullptr) return;
  SetButtonPicture(*button, kGlyphs[tag]);
  button->SetDown(true);
  if (TCadastralToolsI* tools = window->Tools()) tools->ButtonClick(*button);
}

std::vector<const TLotsDB*> TNTvView::GetCoordGroups() const {
  std::vector<const TLotsDB*> groups;
  if (mainGroup_ != nullptr) groups.push_back(mainGroup_);
  for (const TExtraLotsDB& extra : extraBases_) groups.push_back(extra.Group);
  for (const TExtraLotsDB& contour : contourBases_) groups.push_back(contour.Group);
  return groups;
}
