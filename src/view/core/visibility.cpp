// The map view's runs of visibility-menu actions: the passes of walks over
// the layer tree that unload, load, show and hide the layers an item names,
// the one save question of a run, the one redraw at its end and the menu's
// continuation posted afterwards. GUI thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "foundation/threads/cancel.h"
#include "layers/tree/layertree.h"
#include "platform/gui/forms/dialogs.h"
#include "ui/usermenu.h"
#include "view/tools/hinttools.h"
#include "view/core/tvview.h"
#include "view/core/viewhost.h"
#include "view/core/viewwalkers.h"

namespace {

constexpr std::uint32_t kVisibilityCancelDelay = 2000;
constexpr char kVisibilityCancelCaption[] = "Akcja menu widoczności";
constexpr char kSaveQuestionCaption[] = "Potwierdz";
constexpr char kSaveBeforeUnload[] = "Warstwy, które zostaną usuniete z pamięci zostały zmienione. Zapisać?";
constexpr char kSaveBeforeLoad[] =
    "Warstwy, które zostaną doczytane, zostały zmienione. Zapisać przed doczytaniem?";

// The user's answer to the save question, given once a run.
enum class TSaveAnswer { None, Save, DontSave };

bool IsLoadAction(std::uint8_t Action) {
  return Action == vaLoadRect || Action == vaLoadExtent || Action == vaLoadWhole;
}

bool IsVisibleAction(std::uint8_t Action) {
  return Action == vaShow || Action == vaHide || Action == vaShowRedraw;
}

// One run of the passes: its cancel window, its save answer and the redraw
// flag the walks hand on to each other.
class TVisibilityRun {
public:
  explicit TVisibilityRun(TTvView& View)
      : view_(View), tree_(View), cancel_(std::in_place, kVisibilityCancelDelay, kVisibilityCancelCaption) {}

  // The full redraw asked for so far.
  bool Redraw = false;
  // A walk that changes the tree has begun.
  bool Changed = false;

  TTreeActionViewI* Tree() { return &tree_; }
  TCancel* Cancel() { return cancel_ ? &*cancel_ : nullptr; }
  void CloseCancel() { cancel_.reset(); }

  // Before Item's layers leave memory or are loaded over: when one of them
  // is changed, the answer of this run (asked for the first time with
  // Question) says whether they are saved; Cancel ends the run.
  void AskToSave(const TVItem& Item, const char* Question) {
    const std::uint32_t mask = MenuKindMask(Item.LayerKind);
    TVMCheckBrudna check(mask, Item.Path, false, Tree(), Cancel());
    Run(check);
    if (!check.Found) return;
    if (answer_ == TSaveAnswer::None) {
      // The cancel window, when already shown, gives way to the question.
      if (cancel_) cancel_->HideWindow();
      const int pressed = platform::MessageBox(Question, kSaveQuestionCaption,
                                               platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION);
      if (cancel_) cancel_->ShowWindow();
      if (pressed == platform::IDYES)
        answer_ = TSaveAnswer::Save;
      else if (pressed == platform::IDNO)
        answer_ = TSaveAnswer::DontSave;
      else
        throw EAbort();
    }
    if (answer_ != TSaveAnswer::Save) return;
    TVMSave save(mask, Item.Path, false, Tree(), Cancel());
    Run(save);
  }

  // A walk that changes the tree: its redraw flag becomes the run's, also
  // when the walk ends with an error.
  void Change(TVMenuAction& Action) {
    Changed = true;
    try {
      Run(Action);
    } catch (...) {
      Redraw = Action.FullRedraw;
      throw;
    }
    Redraw = Action.FullRedraw;
  }

private:
  // The walks skip every node once the user cancelled; the cancel ends the
  // run after the walk.
  void Run(TVMenuAction& Action) {
    if (TWarstwaOgolna* root = view_.Root()) Action.Execute(*root);
    if (cancel_) cancel_->CheckCanceled();
  }

  TTvView& view_;
  TViewTreeActions tree_;
  std::optional<TCancel> cancel_;
  TSaveAnswer answer_ = TSaveAnswer::None;
};

// What a tool waiting for the rectangle keeps: its own copy of the actions
// and the continuation, freed with the tool when the rectangle never comes.
struct TPendingVisibilityRun {
  std::vector<std::unique_ptr<TVItem>> Actions;
  std::unique_ptr<TDeferredOperation> Continuation;
};

}  // namespace

void TTvView::RunVisibilityActions(const std::vector<std::unique_ptr<TVItem>>& Actions,
                                   std::unique_ptr<TDeferredOperation> Continuation) {
  bool inRect = false;
  for (const auto& item : Actions)
    if (item && item->Action == vaLoadRect) inRect = true;
  if (!inRect) {
    ApplyVisibilityActions(Actions, TRealRect{}, std::move(Continuation));
    return;
  }
  auto pending = std::make_shared<TPendingVisibilityRun>();
  pending->Actions.reserve(Actions.size());
  for (const auto& item : Actions)
    if (item) pending->Actions.push_back(std::make_unique<TVItem>(*item));
  pending->Continuation = std::move(Continuation);
  // The finished rectangle completes the command; an error in the run is
  // shown by the tool and ends it all the same.
  auto tool = std::make_unique<TZoomRect>(status_, [this, pending](TKrzyz* Sender) {
    const TRealRect rect = static_cast<TZoomRect*>(Sender)->Rect();
    ApplyVisibilityActions(pending->Actions, rect, std::move(pending->Continuation));
    return true;
  });
  SetKrzyz(std::move(tool));
}

void TTvView::ApplyVisibilityActions(const std::vector<std::unique_ptr<TVItem>>& Actions, const TRealRect& Rect,
                                     std::unique_ptr<TDeferredOperation> Continuation) {
  TVisibilityRun run(*this);
  try {
    for (const auto& item : Actions) {
      if (!item || item->Action != vaUnload) continue;
      run.AskToSave(*item, kSaveBeforeUnload);
      TVMAUsun unload(MenuKindMask(item->LayerKind), item->Path, run.Redraw, run.Tree(), run.Cancel());
      run.Change(unload);
    }
    // A window never fitted to the data is drawn whole.
    if ((State & kFitted) == 0) run.Redraw = true;
    for (const auto& item : Actions) {
      if (!item || !IsLoadAction(item->Action)) continue;
      run.AskToSave(*item, kSaveBeforeLoad);
      const std::uint32_t mask = MenuKindMask(item->LayerKind);
      if (item->Action == vaLoadWhole) {
        TVMALoadAll load(mask, item->Path, run.Redraw, run.Tree(), run.Cancel());
        run.Change(load);
        continue;
      }
      TRealRect window = Rect;
      if (item->Action == vaLoadExtent) GetDataExtent(window);
      TVMALoadRect load(mask, item->Path, run.Redraw, window, run.Tree(), run.Cancel());
      run.Change(load);
    }
    // A fit that changed the window has started a full redraw already; one
    // that left it as it was has not.
    const int before = fullRedraws_;
    if (ZoomAllOnce() && fullRedraws_ != before) run.Redraw = false;
    for (const auto& item : Actions) {
      if (!item || !IsVisibleAction(item->Action)) continue;
      TVMAVisible visible(MenuKindMask(item->LayerKind), item->Path, run.Redraw, item->Action != vaHide,
                          run.Tree(), run.Cancel());
      run.Change(visible);
      if (item->Action == vaShowRedraw) run.Redraw = true;
    }
  } catch (...) {
    // What was unloaded or loaded stays so; the image must not go on
    // showing what left memory.
    run.CloseCancel();
    if (run.Changed && run.Redraw) StartRedraw();
    throw;
  }
  run.CloseCancel();
  if (run.Redraw) StartRedraw();
  if (Continuation) Document().PostDeferred(std::move(Continuation));
}
