/*
 * Carries out the edit commands' requests on the manager's map view: it installs tools, runs
 * searches and keeps the toolbar button and right-click menu in step. Calls that need the map view
 * fetch it anew and allow for null. Both searches pass the caller's filter through a small
 * recorder, since a filter answers for many candidates while the caller needs the answer that
 * belongs to the one found.
 */
#include "topo/edit/composeview.h"

#include <map>
#include <tuple>

#include "cadastre/view/ntvview.h"
#include "controls/toolbars/toolbarbutton.h"
#include "layers/tree/layertree.h"
#include "layers/tree/sublayer.h"
#include "platform/gui/forms/dialogs.h"
#include "shell/document/nmdichild.h"
#include "topo/manager/objects.h"
#include "view/measure/closedarea.h"
#include "view/tools/pointtools.h"

void TMapComposeView::StartTool(bool PointTool, const std::string& Prompt,
                                std::function<void(const TRealPoint&, const TRealPoint&)> Click,
                                std::function<void()> Finish) {
  TNTvView* view = owner_.MapView();
  if (view == nullptr) return;
  // The casts must match the tool installed below for the same PointTool, so the two choices have
  // to change together. A point pick has no circle and reports a zero tolerance.
  TKrzyzPointEvent onPoint = [Click = std::move(Click), PointTool](TKrzyz* Sender) {
    auto& pick = static_cast<TWskPunktKrzyz&>(*Sender);
    const TRealPoint tolerance =
        PointTool ? TRealPoint{0, 0} : static_cast<TWskKoloKrzyz&>(*Sender).GetCelownikSize();
    Click(TRealPoint{pick.X, pick.Y}, tolerance);
    // The tool stays for the next click.
    return false;
  };
  // Installing finishes the tool before it.
  TKrzyz* tool = PointTool ? static_cast<TKrzyz*>(view->StartWskPunktKrzyz(0, std::move(onPoint), Prompt))
                           : static_cast<TKrzyz*>(view->StartWskKoloKrzyz(0, std::move(onPoint), Prompt));
  // Attached after installing, which has already run the old tool's finish. Without a tool, Finish
  // is dropped and never called.
  if (tool != nullptr) tool->OnFinish = [Finish = std::move(Finish)](TKrzyz*, std::int32_t) { Finish(); };
}

void TMapComposeView::SetCommandButtonDown(bool Down) {
  if (Down || button_ == nullptr) {
    // The button that started the edit; a command switched to after the
    // old tool's finish raised it presses the same one again.
    TToolbarButton* edit = owner_.ObjectButton(kEditObjectButton);
    // Switching commands first raises the button and forgets it, so EditObject may no longer be
    // down by now. EditButton is tried first because the fallback would then press AddObject.
    if (owner_.EditButton != nullptr)
      button_ = owner_.EditButton;
    else
      button_ = edit != nullptr && edit->Down() ? edit : owner_.ObjectButton(kAddObjectButton);
  }
  if (button_ != nullptr && button_->Down() != Down) button_->SetDown(Down);
  // Forgotten on release, so the next press looks the button up again.
  if (!Down) button_ = nullptr;
  TNTvView* view = owner_.MapView();
  if (TNMDIChild* window = view != nullptr ? view->Window() : nullptr) window->SyncMenuEnabled();
}

void TMapComposeView::SetEditMenu(TEditMenu Menu) {
  TNTvView* view = owner_.MapView();
  if (view == nullptr) return;
  TNMDIChild* window = view->Window();
  if (Menu == TEditMenu::None || window == nullptr)
    view->PopupMenu = nullptr;
  else
    view->PopupMenu = Menu == TEditMenu::EditAreaObject ? window->EditAreaObjectMenu : window->EditObjectMenu;
}

namespace {

// The spare fields a filter left for the elements it was asked about during
// one search, so that the hit the search settles on carries its own.
class TFilterAnswers {
 public:
  // Keeps a reference to the filter, so it must not outlive the search call that made it.
  TFilterAnswers(const THitFilter& Filter, std::uint32_t Start) : filter_(Filter), start_(Start) {}
  bool Check(const TObiektPath& Path) {
    // Each candidate starts from the same value. A filter overwrites the field, and passing that
    // on would lose a removal request before the next candidate.
    TObiektResult hit{Path.Catalogue, Path.LayerNumber, Path.SublayerNumber, Path.Index, start_};
    if (!filter_(hit)) return false;
    extras_[{Path.Catalogue, Path.LayerNumber, Path.Index}] = hit.Extra;
    return true;
  }
  std::uint32_t ExtraOf(const TObiektResult& Hit) const {
    auto found = extras_.find({Hit.Catalogue, Hit.LayerNumber, Hit.Index});
    return found != extras_.end() ? found->second : start_;
  }

 private:
  const THitFilter& filter_;
  std::uint32_t start_;
  std::map<std::tuple<TKatalogWarstw*, std::int32_t, std::uint32_t>, std::uint32_t> extras_;
};

}  // namespace

bool TMapComposeView::FindElement(const TRealPoint& Point, const TRealPoint& Tolerance, const THitFilter& Filter,
                                  TObiektResult& Hit) {
  TNTvView* view = owner_.MapView();
  TFilterAnswers answers(Filter, Hit.Extra);
  TObiektResult found;
  if (view != nullptr)
    view->Search().FindObiekt(Point, Tolerance, found,
                              [&answers](const TObiektPath& Path) { return answers.Check(Path); });
  // If the filter left 0 for element 12 and then 3 for element 15, and the search settles on 12,
  // the hit gets 0 and not the last answer.
  found.Extra = answers.ExtraOf(found);
  Hit = found;
  return Hit.Catalogue != nullptr;
}

void TMapComposeView::FindClosedOutline(const TRealPoint& Point, const std::string& Progress,
                                        const THitFilter& Filter, bool SingleSublayer, TClosedOutline& Outline) {
  // Emptied first, so that an early return leaves a null catalogue, which the caller reads as no
  // outline.
  Outline = TClosedOutline{};
  TNTvView* view = owner_.MapView();
  if (view == nullptr) return;
  TFilterAnswers answers(Filter, 0);
  TInPolygonResult result;
  view->Search().FindInPolygon(Point, Progress, result, SingleSublayer,
                               [&answers](const TObiektPath& Path) { return answers.Check(Path); });
  if (result.Catalogue == nullptr || result.Keys == nullptr) return;
  Outline.Catalogue = result.Catalogue;
  Outline.Layer = result.LayerNumber;
  for (std::int32_t i = 0; i < result.Keys->Count(); ++i) {
    const std::uint32_t id = result.Keys->IndexAt(i);
    // The sublayer each element lies in, for its label.
    TSearchHit hit;
    TSearchHitGuard guard(hit);
    // An element whose sublayer is not found gets number 0 and stays in the outline, keeping the
    // order whole.
    result.Catalogue->FindByRecordNumber(result.Keys->LayerAt(i), id, hit);
    Outline.Elements.emplace_back(id, hit.Sublayer != nullptr ? hit.Sublayer->Number : 0);
  }
}

std::int32_t TMapComposeView::ChooseSubObject(TObjectDatabase& Database, std::vector<TRecObjC> Candidates,
                                              bool AddMode) {
  return ChooseSubObjectInWindow(Database, std::move(Candidates), AddMode);
}

void TMapComposeView::ShowStop(const std::string& Text) {
  platform::MessageBox(Text, "", platform::MB_OK | platform::MB_ICONERROR);
}
