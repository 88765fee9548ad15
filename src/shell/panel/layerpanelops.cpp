// The layer panel's operations on whole layers: loading, unloading,
// restoring, saving, re-indexing, the state on a date, archive purging,
// statistics, the default order, marking through a filter, emptying, the
// list of layers and the transformation of coordinates. The panel's buttons
// call these; the walkers they run are in panelwalkers.h and the layer model.
#include "shell/panel/layerpanel.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "controls/edits/kbedit.h"
#include "foundation/errors.h"
#include "foundation/text/datetime.h"
#include "foundation/threads/cancel.h"
#include "layers/store/layerfile.h"
#include "layers/store/layerquery.h"
#include "layers/tree/layernode.h"
#include "layers/tree/statistics.h"
#include "layers/tree/walkers.h"
#include "objects/infownd.h"
#include "platform/files/registry.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/app/help.h"
#include "shell/panel/dateswnd.h"
#include "shell/panel/layfiltr.h"
#include "foundation/users/users.h"
#include "shell/frame/mainformimp.h"
#include "layers/tree/treehost.h"
#include "shell/panel/panelwalkers.h"
#include "shell/panel/warclrq.h"
#include "view/tools/hinttools.h"
#include "view/fit/transform.h"
#include "view/core/tvview.h"
#include "view/core/viewwalkers.h"

using namespace platform;

namespace {

constexpr char kSaveCaption[] = "Potwierdz";
constexpr char kConfirmCaption[] = "Potwierdź";
constexpr char kSaveBeforeLoad[] =
    "Warstwy, które zostaną doczytane, zostały zmienione. Zapisać przed doczytaniem?";
constexpr char kSaveBeforeUnload[] = "Warstwy, które zostaną usunięte z pamięci zostały zmienione. Zapisać?";
constexpr char kClearQuestion[] = "Usunąć zawartość zaznaczonych warstw?";
constexpr char kNoBackupQuestion[] = "Kopia nie zostanie utworzona. Kontynuować?";
constexpr char kDateHint[] = "Stan na dzień";
constexpr char kArchiveCaption[] = "Usuwanie archiwalnych elementów";
constexpr std::uint32_t kCancelDelay = 2000;
constexpr char kReadCaption[] = "Odczyt";
constexpr char kTransformCaption[] = "Transformacja współrzędnych";
constexpr int kHelpTopic = 41;

// The edges are passed by position as left, top, right, bottom, so this order has to match the one
// TLayerRect expects.
TLayerRect ToLayerRect(const TRealRect& R) { return TLayerRect{R.Left, R.Top, R.Right, R.Bottom}; }

// The date as "rrrr.mm.dd" with zeros for blanks.
std::string DateText(std::uint32_t Date) {
  TDateTimeRec r;
  UnpackDateTime(Date, r);
  char text[32];
  // Fixed widths pad with zeros: year 2024, month 3, day 7 gives "2024.03.07". The casts make the
  // arguments match %u whatever the types of the record's fields.
  std::snprintf(text, sizeof text, "%04u.%02u.%02u", static_cast<unsigned>(r.Year), static_cast<unsigned>(r.Month),
                static_cast<unsigned>(r.Day));
  return text;
}

}  // namespace

// Runs Walker over the root in ticked mode, else on the selected node.
static void RunOnChosen(TWarstwyControl& Panel, TUpdateWarstwa& Walker) {
  // Does no more than run the walker: without a view, or outside ticked mode without a selected
  // node, the walker stays as it was constructed. It is taken by reference so that the caller can
  // read its result afterwards, which RunWalker, freeing its walker, does not allow.
  if (Panel.View() == nullptr) return;
  if (Panel.Ticked()) {
    Panel.View()->WalkWarstwy(Walker);
  } else if (TWarstwaOgolna* node = Panel.SelectedNode()) {
    Walker.Execute(*node);
  }
}

// Two walks over the same layers: the first looks for a changed one, the second saves and runs
// only after a positive answer. Without a view or a changed layer the caller goes on with no
// question asked.
bool TWarstwyControl::AskSaveFirst(bool Loading) {
  if (view_ == nullptr) return true;
  TCheckBrudna check(Ticked(), kWalkParams, this);
  RunOnChosen(*this, check);
  if (!check.Found) return true;
  const int answer = Loading ? MessageBox(kSaveBeforeLoad, kSaveCaption, MB_OKCANCEL | MB_ICONQUESTION)
                             : MessageBox(kSaveBeforeUnload, kSaveCaption, MB_YESNOCANCEL | MB_ICONQUESTION);
  if (answer == IDCANCEL) return false;
  // One test serves both boxes, OK coming from the load question and Yes from the unload one. No
  // falls through to the true result: the unload goes on and the changes are not written. The load
  // question has no such way, so there it is save or cancel.
  if (answer == IDOK || answer == IDYES) {
    // The ticks stay, so that the load or unload reaches the same layers.
    TSave save(Ticked(), kWalkParams, this);
    save.UpdateStateImages = false;
    RunOnChosen(*this, save);
  }
  return true;
}

// Needs a view; the loads check for one before they come here. The ticked mask is recomputed first
// so that UpdateControls at the end shows the controls for the ticks that remain after the walk.
void TWarstwyControl::FinishLoad() {
  RecomputeTickedMask();
  view_->ChildNotify();
  if (view_->ZoomAllOnce()) SetRedrawPending(false);
  else FlushRedraw();
  UpdateControls();
}

void TWarstwyControl::LoadAllClick() {
  TWarstwaOgolna* node = SelectedNode();
  // A selected node is required only outside ticked mode. Past this line node may be null while
  // nodes are ticked, so it may be used only in the branches for !Ticked().
  if (view_ == nullptr || (!Ticked() && node == nullptr)) return;
  // Asked before anything is read: cancelling leaves the layers as they are and skips FinishLoad
  // too.
  if (!AskSaveFirst(true)) return;
  if (!Ticked()) {
    TCancel cancel(kCancelDelay, kReadCaption);
    std::unique_ptr<TWarQuery> filter;
    // Without a state on a date the filter stays null and the node is loaded unfiltered. The node
    // gets a bare pointer; the filter is owned here and outlives the call.
    if (stateOnDate_) filter = std::make_unique<TStanNaDzienQuery>(date_);
    node->Load(filter.get(), &cancel);
    NodeChanged(node, true);
  } else {
    std::unique_ptr<TLoadSelectedAll> walk;
    // The walker takes over the query here, unlike the single-node branch, where the filter stays
    // with this method.
    if (stateOnDate_) walk = std::make_unique<TLoadSelectedQuery>(this, std::make_unique<TStanNaDzienQuery>(date_));
    else walk = std::make_unique<TLoadSelectedAll>(this);
    view_->WalkWarstwy(*walk);
  }
  FinishLoad();
}

void TWarstwyControl::LoadExtentClick() {
  TWarstwaOgolna* node = SelectedNode();
  if (view_ == nullptr || (!Ticked() && node == nullptr)) return;
  if (!AskSaveFirst(true)) return;
  TRealRect extent;
  view_->GetDataExtent(extent);
  // An extent equal to a default rectangle counts as no extent at all. The load then drops the
  // rectangle and reads everything, or everything for the date, instead of searching an empty
  // window.
  const bool empty = extent == TRealRect{};
  // Captures by reference, so it may be called only within this method. It is called only when the
  // state on a date is on.
  auto dateFilter = [&]() -> std::unique_ptr<TWarQuery> {
    if (empty) return std::make_unique<TStanNaDzienQuery>(date_);
    return std::make_unique<TStanNaDzienRectQuery>(date_, ToLayerRect(extent));
  };
  if (!Ticked()) {
    TCancel cancel(kCancelDelay, kReadCaption);
    // The temporary filter lives until the end of this full statement, so the bare pointer stays
    // valid for the whole load.
    if (stateOnDate_) node->Load(dateFilter().get(), &cancel);
    else if (empty) node->Load(nullptr, &cancel);
    else node->LoadInWindow(extent, &cancel);
    NodeChanged(node, true);
  } else {
    std::unique_ptr<TLoadSelectedAll> walk;
    if (stateOnDate_) walk = std::make_unique<TLoadSelectedQuery>(this, dateFilter());
    else if (empty) walk = std::make_unique<TLoadSelectedAll>(this);
    else walk = std::make_unique<TLoadSelectedRect>(this, extent);
    view_->WalkWarstwy(*walk);
  }
  FinishLoad();
}

void TWarstwyControl::LoadPickedClick() {
  if (view_ == nullptr) return;
  // Set before the tool starts, because CloseQuery refuses to close the panel while it is set and
  // both callbacks below hold a bare pointer to the panel.
  pickTool_ = true;
  // A call without a tool returns true at once and loads nothing.
  view_->StartZoomRectTool([this](TKrzyz* Tool) { return Tool == nullptr || LoadInPickedRect(*Tool); },
                           [this](TKrzyz*, std::int32_t) { RectPickEnded(); });
}

bool TWarstwyControl::LoadInPickedRect(TKrzyz& Tool) {
  // The selection and the ticks are read when the rectangle arrives, not when the button was
  // clicked, so changes made in between count.
  TWarstwaOgolna* node = SelectedNode();
  // The callback receives the general tool type, but the rectangle comes from TZoomKrzyz. With
  // another kind of tool the cast gives null and nothing is loaded.
  auto* rectTool = dynamic_cast<TZoomKrzyz*>(&Tool);
  if (view_ == nullptr || rectTool == nullptr || (!Ticked() && node == nullptr)) {
    pickTool_ = false;
    return true;
  }
  UpdateControls();
  if (!AskSaveFirst(true)) {
    pickTool_ = false;
    return true;
  }
  const TRealRect rect = rectTool->Rect();
  if (!Ticked()) {
    TCancel cancel(kCancelDelay, kReadCaption);
    if (stateOnDate_) {
      TStanNaDzienRectQuery filter(date_, ToLayerRect(rect));
      node->Load(&filter, &cancel);
    } else {
      node->LoadInWindow(rect, &cancel);
    }
    NodeChanged(node, true);
  } else {
    std::unique_ptr<TLoadSelectedAll> walk;
    if (stateOnDate_)
      walk = std::make_unique<TLoadSelectedQuery>(this,
                                                  std::make_unique<TStanNaDzienRectQuery>(date_, ToLayerRect(rect)));
    else walk = std::make_unique<TLoadSelectedRect>(this, rect);
    view_->WalkWarstwy(*walk);
  }
  FinishLoad();
  // Cleared only after FinishLoad, so the panel refuses to close for as long as the load and its
  // finish are running.
  pickTool_ = false;
  return true;
}

void TWarstwyControl::RectPickEnded() {
  // A hidden panel is not refreshed. This callback clears the flag as well, which covers a tool
  // that ends without reaching LoadInPickedRect; otherwise the panel would go on refusing to
  // close.
  if (Visible()) UpdateControls();
  pickTool_ = false;
}

void TWarstwyControl::UnloadClick() {
  TWarstwaOgolna* node = SelectedNode();
  if (view_ == nullptr || (!Ticked() && node == nullptr)) return;
  if (!AskSaveFirst(false)) return;
  // The wait has to come before the nodes give up their data. When it returns true a redraw is
  // marked as owed, and FlushRedraw below starts it if immediate redrawing is ticked.
  if (view_->WaitForRedraw(true)) redrawPending_ = true;
  if (!Ticked()) {
    node->Unload();
    NodeChanged(node, false);
  } else {
    TUsunSelected walk(this);
    view_->WalkWarstwy(walk);
  }
  RecomputeTickedMask();
  FlushRedraw();
  view_->ChildNotify();
  UpdateControls();
}

void TWarstwyControl::RestoreOriginalClick() {
  TWarstwaOgolna* node = SelectedNode();
  if (view_ == nullptr || (!Ticked() && node == nullptr)) return;
  if (!Ticked()) {
    // Only a true result refreshes the controls and reports the node as changed. The steps after
    // the branches run either way.
    if (node->RestoreOriginal()) {
      ShowSelected();
      NodeChanged(node, false);
    }
  } else {
    TPrzywrocPierwotneSelected walk(this);
    view_->WalkWarstwy(walk);
  }
  RecomputeTickedMask();
  FlushRedraw();
  ShowSelected();
}

void TWarstwyControl::DelSelectionsClick() {
  if (view_ == nullptr || view_->Root() == nullptr) return;
  TDelSelections walk;
  view_->WalkWarstwy(walk);
  // The walk covers the tree from the root, whatever is selected, so the mask can simply be
  // cleared instead of recomputed.
  ClearTickedMask();
}

// Unlike the save in AskSaveFirst, UpdateStateImages keeps its default here, as no later step
// depends on the ticks.
void TWarstwyControl::SaveClick() { RunWalker(std::make_unique<TSave>(Ticked(), kWalkParams, this)); }

void TWarstwyControl::SaveAllClick() {
  // Goes straight to the view, so neither the ticks nor the selected node limit what is saved.
  if (view_ != nullptr) view_->SaveAll();
}

void TWarstwyControl::ReIndexClick() { RunWalker(std::make_unique<TIndexUpdate>(Ticked(), this)); }

void TWarstwyControl::ArchiwumClick() {
  // The button works as a switch: a click while the state is on only turns it off. The date is
  // kept, and the dialog offers it again next time.
  if (stateOnDate_) {
    stateOnDate_ = false;
    ArchiwumSB->SetDown(false);
    ArchiwumSB->SetHint(kDateHint);
    return;
  }
  auto dialog = MakeForm<TDatesWindow>();
  dialog->SetDateTime(date_);
  if (dialog->ShowModal() != mrOk) {
    // The click may already have pressed the button, so cancelling has to release it; stateOnDate_
    // is already false at this point.
    ArchiwumSB->SetDown(false);
    return;
  }
  date_ = dialog->GetDateTime();
  stateOnDate_ = true;
  ArchiwumSB->SetDown(true);
  // For 7 March 2024 the hint reads "Stan na dzień: 2024.03.07".
  ArchiwumSB->SetHint(std::string(kDateHint) + ": " + DateText(date_));
}

void TWarstwyControl::DeleteArchiveClick() {
  auto dialog = MakeForm<TDatesWindow>();
  dialog->SetCaption(kArchiveCaption);
  dialog->TitleLabel->SetCaption("Usuń archiwum sprzed:");
  dialog->DayLabel->SetCaption("Dnia:");
  dialog->HourLabel->SetCaption("Godziny:");
  TPackedDateTime now = 0;
  NowPackedDateTime(now);
  // The dialog starts at the present moment, and the chosen date stays local: the panel's own
  // date_ for the state on a date is not touched.
  dialog->SetDateTime(now);
  if (dialog->ShowModal() != mrOk) return;
  const TPackedDateTime date = dialog->GetDateTime();
  dialog.reset();
  // The walker holds the address of this local object. That works because RunWalker runs and frees
  // the walker before it returns.
  TCancel cancel(kCancelDelay, kArchiveCaption);
  RunWalker(std::make_unique<TDeleteOldArch>(Ticked(), date, &cancel));
}

void TWarstwyControl::StatLoadedClick() {
  TWarstwaOgolna* node = SelectedNode();
  if (view_ == nullptr || (!Ticked() && node == nullptr)) return;
  // The title is fixed before RunWalker, which may clear the ticks and so change what Ticked()
  // answers. In ticked mode one result under a common name covers all the ticked nodes.
  TStatystyka stats(Ticked() ? kSelectedLayersName : node->Name);
  RunWalker(std::make_unique<TDoStatystyka>(Ticked(), &stats));
  auto info = MakeForm<TGrObjInfo>();
  stats.AddLayerLines(0, *info);
  info->ShowModal();
}

void TWarstwyControl::StatAllClick() {
  TWarstwaOgolna* node = SelectedNode();
  if (view_ == nullptr || (!Ticked() && node == nullptr)) return;
  TStatystyka stats(Ticked() ? kSelectedLayersName : node->Name);
  TDBStatystykaItems items;
  RunWalker(std::make_unique<TDoDBStatystyka>(Ticked(), &items));
  // The walker only collects into items; they enter the statistics here, once the walk is over and
  // before the lines are written out.
  stats.AddFileStatistics(items);
  auto info = MakeForm<TGrObjInfo>();
  stats.AddLayerLines(0, *info);
  info->ShowModal();
}

void TWarstwyControl::DefaultOrderClick() {
  if (view_ == nullptr || view_->Root() == nullptr) return;
  TDefaultOrder order;
  view_->WalkWarstwy(order);
  // The selected node goes to the view and the tree is built anew, with
  // the tree's painting held meanwhile.
  RefreshTree();
  // Forget the stored order of this base; the view writes it again when it
  // keeps the order.
  const std::string key = std::string(kLayerOrderKey) + "\\" + view_->GetBaseName();
  // An empty LayerOrderRegistry selects the default registry object, otherwise the one opened for
  // that value.
  std::unique_ptr<TRegistry> registry = view_->LayerOrderRegistry.empty()
                                            ? std::make_unique<TRegistry>()
                                            : std::make_unique<TRegistry>(view_->LayerOrderRegistry);
  // A missing key means there is nothing to forget. The recursive delete is tried only when the
  // plain one fails.
  if (registry->KeyExists(key) && !registry->DeleteKey(key)) DeleteRegistryKeyTree(*registry, key);
}

void TWarstwyControl::HelpClick() { ShowHelp(HelpFile(), kHelpTopic); }

void TWarstwyControl::MarkElementsClick() {
  if (view_ == nullptr) return;
  TLayerFiltr filter(UserManager().UserHasRight(LayerTreeHost().LoggedUser, kRightFilterPlugins),
                     FillFilterPlugins());
  // When the filter does not start, nothing is marked. Otherwise it stays alive on the stack while
  // the walker uses it by pointer.
  if (!filter.Start()) return;
  RunWalker(std::make_unique<TWalkFiltr>(Ticked(), &filter, this));
}

void TWarstwyControl::UnmarkElementsClick() {
  auto walk = std::make_unique<TObjDefaultColors>(Ticked(), kMaskText | kMaskLine, this);
  walk->UpdateStateImages = false;
  RunWalker(std::move(walk));
}

// Nothing is emptied until each question has been passed: the general one, the window listing the
// layers, and a further one when no backup folder was given. Refusing at any of them returns
// before TCleanWarstwy is created.
void TWarstwyControl::ClearLayersClick() {
  TWarstwaOgolna* node = SelectedNode();
  if (view_ == nullptr || (!Ticked() && node == nullptr)) return;
  if (MessageBox(kClearQuestion, kConfirmCaption, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  auto window = MakeForm<TClearWarstwaQ>();
  std::vector<std::string> layers;
  {
    // Listing keeps the ticks, so that the emptying reaches the same layers.
    TCreateList list(Ticked(), kMaskText | kMaskLine, &layers);
    list.UpdateStateImages = false;
    RunOnChosen(*this, list);
  }
  window->SetLayers(layers);
  if (window->ShowModal() != mrOk) return;
  // Copied out before the window is freed, since the text is needed after that.
  const std::string backup = window->BackupDir();
  window.reset();
  if (backup.empty() && MessageBox(kNoBackupQuestion, kConfirmCaption, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  RunWalker(std::make_unique<TCleanWarstwy>(Ticked(), kMaskText | kMaskLine, backup, this));
}

void TWarstwyControl::ListLayersClick() {
  TWarstwaOgolna* node = SelectedNode();
  if (view_ == nullptr || (!Ticked() && node == nullptr)) return;
  // Added to the options already set, so that choosing an existing file asks before it is
  // overwritten.
  PrintWarstwyparamsD->SetOptions(PrintWarstwyparamsD->Options() | ofOverwritePrompt);
  if (!PrintWarstwyparamsD->Execute()) return;
  {
    TPrintParams walk(PrintWarstwyparamsD->FileName());
    if (Ticked()) view_->WalkWarstwy(walk);
    else walk.Describe(*node);
    // Closed before the editor below opens the same file, so that it finds the complete list.
    walk.Close();
  }
  RecomputeTickedMask();
  UpdateControls();
  // The list is shown in the text editor, where it can be read, printed or
  // saved elsewhere.
  std::unique_ptr<TkbeditForm> editor = TkbeditForm::EditFile(PrintWarstwyparamsD->FileName(), true, 0);
  editor->ShowModal();
}

void TWarstwyControl::TransformClick() {
  TWarstwaOgolna* node = SelectedNode();
  // Works on the selected node alone, even in ticked mode, so ticks do not replace a missing
  // selection here.
  if (view_ == nullptr || node == nullptr) return;
  auto dialog = MakeForm<TTransformD>();
  if (dialog->ShowModal() != mrOk) return;
  const TAffineMatrix transform = dialog->Coefs();
  const std::string target = dialog->GetTargetDir();
  dialog.reset();
  // The node writes its transformed copy into the folder; what it had
  // there is overwritten (the dialog says so).
  TCancel cancel(kCancelDelay, kTransformCaption);
  node->Transform(transform, target, &cancel);
}
