// The cadastral view's display switches of the contour groups, the choice
// of an extra base whose parcels are selected, the loading of the extra and
// contour groups in a pointed rectangle, the main group's control-network
// reading and small-angle check, the dump of the parcels to layers and the
// intersection command.
#include <algorithm>

#include "cadastre/dialogs/lotstolayers.h"
#include "cadastre/dialogs/selectbase.h"
#include "cadastre/group/lotsdb.h"
#include "cadastre/view/ntvview.h"
#include "cadbase/loading/dataservice.h"
#include "foundation/threads/cancel.h"
#include "layers/tree/layertree.h"
#include "layers/tree/sublayer.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/forms/forms.h"
#include "shell/document/nmdichild.h"
#include "shell/frame/mainform.h"
#include "view/tools/hinttools.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace viewcommands {

constexpr std::uint32_t kCancelDelay = 2000;

// The normal cursor back however the loading ends.
class THourGlass {
 public:
  THourGlass() { platform::Application().SetScreenCursor(platform::crHourGlass); }
  ~THourGlass() { platform::Application().SetScreenCursor(platform::crDefault); }
  THourGlass(const THourGlass&) = delete;
  THourGlass& operator=(const THourGlass&) = delete;
};

TLoadExtent ExtentOf(const TRealRect& Rect) {
  TLoadExtent e;
  e.MinX = std::min(Rect.Left, Rect.Right);
  e.MaxX = std::max(Rect.Left, Rect.Right);
  e.MinY = std::min(Rect.Top, Rect.Bottom);
  e.MaxY = std::max(Rect.Top, Rect.Bottom);
  return e;
}

// Each group of List loaded in Extent under the cancel window Caption,
// until the user cancels.
void LoadGroups(const std::vector<TExtraLotsDB>& List, const TLoadExtent& Extent, bool ControlOnly,
                const char* Caption,
                const std::function<void(std::size_t Index, TCancel& Cancel)>& AfterGroup) {
  THourGlass hourGlass;
  TCancel cancel(kCancelDelay, Caption);
  // A copy: a message box of a group must not see the list change under it.
  const std::vector<TExtraLotsDB> groups = List;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    cancel.SetMessage(groups[i].Name);
    groups[i].Group->LoadInArea(Extent, ControlOnly, cancel);
    if (AfterGroup) AfterGroup(i, cancel);
    if (cancel.Canceled()) break;
  }
}

}  // namespace viewcommands

void TNTvView::UpdateLotTools(bool Value, int Index) {
  if (Index < 0 || Index > 5) return;
  for (const TExtraLotsDB& contour : contourBases_) {
    contour.Group->SetOption(Index, Value);
    // Points go with stabilised points, point numbers with control-point
    // numbers.
    if (Index == kSubPoints) contour.Group->SetOption(kSubStabilised, Value);
    if (Index == kSubPointNumbers) contour.Group->SetOption(kSubControlNumbers, Value);
    if (Value) TTvView::QueueRedraw(contour.Group);
  }
  // The contour information needs the contours' connections shown, the
  // parcel-number tool contour numbers; the main group's parcel tools decide
  // their buttons.
  if ((Index == kSubConnections || Index == kSubLotNumbers) && mainGroup_ != nullptr)
    mainGroup_->Lots().UpdateButtons();
  // Hidden elements must go from the picture.
  if (!Value) StartRedraw();
}

void TNTvView::QueueExtraLotsRedraws() {
  for (const TExtraLotsDB& extra : extraBases_) TTvView::QueueRedraw(extra.Group);
}

void TNTvView::SetContoursVisible(int Form) {
  for (const TExtraLotsDB& contour : contourBases_) contour.Group->SetLotNumberForm(Form);
  StartRedraw();
}

void TNTvView::LoadLotsInArea(const TRealRect& Rect, bool ControlOnly) {
  viewcommands::LoadGroups(extraBases_, viewcommands::ExtentOf(Rect), ControlOnly, "Ładowanie działek",
                           AfterAreaGroup);
}

void TNTvView::LoadContoursInArea(const TRealRect& Rect) {
  viewcommands::LoadGroups(contourBases_, viewcommands::ExtentOf(Rect), false,
                           "Ładowanie konturów klasyfikacyjnych", AfterAreaGroup);
}

void TNTvView::SelectExtraLotsByMouse() {
  StartZoomRect(
      false,
      [this](TKrzyz* Sender) {
        LoadLotsInArea(static_cast<TZoomRect*>(Sender)->Rect(), false);
        return true;
      },
      "Wskaż obszar z którego będą odczytane dodatkowe działki");
}

void TNTvView::ReadExtraOsnowaByMouse() {
  StartZoomRect(
      false,
      [this](TKrzyz* Sender) {
        LoadLotsInArea(static_cast<TZoomRect*>(Sender)->Rect(), true);
        return true;
      },
      "Wskaż obszar z którego będzie doczytana osnowa z dodatkowych baz");
}

void TNTvView::SelectContoursByMouse() {
  StartZoomRect(
      false,
      [this](TKrzyz* Sender) {
        LoadContoursInArea(static_cast<TZoomRect*>(Sender)->Rect());
        return true;
      },
      "Wskaż obszar z którego będą doczytane kontury klasyfikacyjne");
}

void TNTvView::ReadOsnowa() {
  if (mainGroup_ == nullptr || !mainGroup_->ReadOsnowa()) return;
  StartZoomRect(
      false,
      [this](TKrzyz* Sender) {
        // The group may have gone with an attach while the tool waited.
        if (mainGroup_ == nullptr) return true;
        return mainGroup_->ReadOsnowaPicked(static_cast<TZoomRect*>(Sender)->Rect());
      },
      TLotsDB::kReadOsnowaPrompt);
}

void TNTvView::LotsToLayers() {
  if (mainGroup_ == nullptr) return;
  if (mainGroup_->EditingLots()) {
    platform::MessageBox("Zrzut na warstwy podczas edycji działek jest niemożliwy", "",
                         platform::MB_OK | platform::MB_ICONERROR);
    return;
  }
  // The point symbol dialog copies its choice into the main window's record
  // too, so that later windows and the profile written at exit keep it.
  TNMDIChild* const window = Window();
  TConfig* const mainSettings = window != nullptr ? &window->Main().Settings.Config : nullptr;
  auto wnd = platform::MakeForm<TLotsToLayersWnd>(*this, Settings(), mainSettings);
  if (wnd->ShowModal() != platform::mrOk) return;
  TLotsDB::TDumpFlags flags;
  flags.CutLotNumbers = wnd->CutLotNumbers->Checked();
  flags.CutPointNumbers = wnd->CutPointNumbers->Checked();
  flags.CutLandLotNumbers = wnd->CutLandLotNumbers->Checked();
  flags.MoveAllConnections = wnd->MoveAllConnections->Checked();
  flags.ChangePointsCoord = wnd->ChangePointsCoord->Checked();
  flags.CutConnections = wnd->CutConnections->Checked();
  flags.DefLineType = wnd->DefLineType->Checked();
  TPodwarstwa* const targets[] = {wnd->LotNumbersSub, wnd->PointNumbersSub, wnd->PointSymbolsSub,
                                  wnd->ConnectionsSub};
  {
    viewcommands::THourGlass hourGlass;
    auto dump = [&](TLotsDB& Group) { Group.LotsToLayers(targets[0], targets[1], targets[2], targets[3], flags); };
    dump(*mainGroup_);
    for (const TExtraLotsDB& extra : extraBases_) dump(*extra.Group);
    for (const TExtraLotsDB& contour : contourBases_) dump(*contour.Group);
  }
  for (TPodwarstwa* target : targets)
    if (target != nullptr) TTvView::QueueRedraw(target);
}

namespace viewcommands {
namespace {
bool crossRunning = false;
}  // namespace
}  // namespace viewcommands

void TNTvView::SetCrossRunning(bool Running) { viewcommands::crossRunning = Running; }

bool TNTvView::CrossRunning() { return viewcommands::crossRunning; }

void TNTvView::SmallAngles() {
  if (mainGroup_ == nullptr) return;
  mainGroup_->SmallAngles();
  ClearVisualUsed();
}

void TNTvView::ClearVisualUsed() {
  // The command may have ended with another attach: the group of now.
  if (mainGroup_ == nullptr || !mainGroup_->Service().VisualUsed) return;
  mainGroup_->Service().VisualUsed = false;
  StartRedraw();
}

void TNTvView::SelectExtraLots() {
  std::vector<TLotsDB*> extras;
  for (const TExtraLotsDB& extra : extraBases_) extras.push_back(extra.Group);
  auto dialog = platform::MakeForm<TSelDBWnd>();
  FillBaseItems(dialog->List->Items(), LotsBaseList(nullptr, extras, {}));
  if (dialog->ShowModal() != platform::mrOk) return;
  TLotsDB* const group = BaseOfItem(dialog->List->Items(), dialog->SelectedIndex());
  if (group == nullptr || !HasGroup(group)) return;
  group->Selection();
  StartRedraw();
}

void TNTvView::CrossCompute() {
  if (mainGroup_ == nullptr || viewcommands::crossRunning) return;
  mainGroup_->CrossCompute();
}
