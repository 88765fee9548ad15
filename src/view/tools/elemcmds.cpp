// The map view's element editing commands (delete, delete in a rectangle,
// parameters, position, move and copy to the active sublayer, information),
// the block commands they reach, and the idle tool's point handler.
//
// GUI thread only. The commands' tools belong to the view; an element picked
// belongs to its sublayer, and passes to an undo operation when a command
// changes it. An operation is recorded only when it changed something, and
// made before the change it records (it holds the element through its undo
// owner bit, so that a deletion never frees it). The survey document's
// number is asked for before anything changes: the service may ask the user
// to choose one and cancelling that must leave the map as it was.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "controls/toolbars/toolbarbutton.h"
#include "foundation/errors.h"
#include "foundation/text/datetime.h"
#include "foundation/users/users.h"
#include "layers/tree/layertree.h"
#include "layers/tree/searches.h"
#include "layers/tree/sublayer.h"
#include "layers/tree/treehost.h"
#include "layers/tree/undo.h"
#include "objects/interfaces/edittoolsi.h"
#include "objects/grobj.h"
#include "objects/infownd.h"
#include "objects/libraries/styledcanvas.h"
#include "platform/files/system.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/forms/forms.h"
#include "view/blocks/blockops.h"
#include "view/blocks/blocks.h"
#include "view/blocks/blocktools.h"
#include "view/tools/eleminfo.h"
#include "view/snap/latch.h"
#include "view/tools/newtools.h"
#include "view/tools/pointtools.h"
#include "view/markers/search.h"
#include "view/tools/topocmds.h"
#include "view/core/tvview.h"
#include "view/core/viewcfg.h"
#include "view/core/viewhost.h"

namespace {

constexpr char kNoActiveLayer[] = "Brak warstwy aktywnej";
constexpr char kNoActiveLine[] = "Brak aktywnej warstwy liniowej";
constexpr char kNoActiveText[] = "Brak aktywnej warstwy tekstowej";
constexpr char kReadOnlyLayer[] = "Warstwa tylko do odczytu";
constexpr char kErrorCaption[] = "Błąd";
constexpr char kConfirmCaption[] = "Potwierdź";
constexpr char kInformationCaption[] = "Informacja";
constexpr char kElementOfObject[] = "Element nie może zostać usunięty ponieważ należy do obiektu";
constexpr char kNoCatalogue[] = "Niedozwolona operacja w TTvView.UsunWskazanyAct";

constexpr char kDeleteBlockQuestion[] = "Blok zostanie usunięty razem z zawartością. Kontynuować?";
constexpr char kMoveBlockQuestion[] = "Blok zostanie przeniesiony na warstwę aktywną. Kontynuować?";
constexpr char kCopyBlockQuestion[] = "Skopiować blok na warstwę aktywną?";
constexpr char kBlockNeedsText[] = "Brak warstwy aktywnej. Aby skopiować blok trzeba uaktywnić warstwę tekstową.";
constexpr char kBlockNeedsLine[] = "Brak warstwy aktywnej. Aby skopiować blok trzeba uaktywnić warstwę liniową.";
constexpr char kBlockNeedsBoth[] =
    "Brak warstwy aktywnej. Aby skopiować blok trzeba uaktywnić warstwę tekstową i liniową.";

constexpr char kDeleteHint[] = "Wskaż element który ma zostać usuniety";
constexpr char kDeleteAreaHint[] = "Wskaż obszar który ma zostać usuniety";
constexpr char kEditHint[] = "Wskaż element do edycji";
constexpr char kMoveHint[] = "Wskaż element który ma zostać przeniesiony na warstwę aktywną";
constexpr char kCopyHint[] = "Wskaż element który ma zostać skopiowany na warstwę aktywną";
constexpr char kInfoHint[] = "Wskaż element o którym zostanie wyświetlona informacja";

constexpr char kDeleteName[] = "Usunięcie";
constexpr char kParametersName[] = "Modyfikacja parametrów";
constexpr char kPositionName[] = "Modyfikacja położenia";
constexpr char kMoveName[] = "Przenoszenie";
constexpr char kCopyName[] = "Kopiowanie";
constexpr char kCopyBlockName[] = "Kopiowanie bloku";
constexpr char kBlockPositionName[] = "Modyfikacja położenia bloku";

// The info window's rows.
constexpr int kCreatedRow = 4;
constexpr int kModifiedRow = 5;
constexpr int kOperatRow = 6;

// An element lying in the target within this distance of the copied
// element's start point, in X and in Y, is the same element.
constexpr double kSameElementTolerance = 0.01;

// An edit tool's edit index once a modification put its object back.
constexpr int kEditModified = -2;

// Locks an undo manager until the scope ends unless Keep is called.
class TUndoLock {
public:
  explicit TUndoLock(TUndoManager& Undo) : undo_(&Undo) { Undo.SetLocked(true); }
  ~TUndoLock() {
    if (undo_ != nullptr) undo_->SetLocked(false);
  }
  TUndoLock(const TUndoLock&) = delete;
  TUndoLock& operator=(const TUndoLock&) = delete;
  void Keep() { undo_ = nullptr; }

private:
  TUndoManager* undo_;
};

// Releases a toolbar button when the scope ends: a command that handles the
// active block at once does not stay, so its button comes up whatever
// happens (a refusal, an error).
class TButtonRelease {
public:
  explicit TButtonRelease(platform::TComponent* Button) : button_(Button) {}
  ~TButtonRelease() {
    if (auto* button = dynamic_cast<TToolbarButton*>(button_)) button->SetDown(false);
  }
  TButtonRelease(const TButtonRelease&) = delete;
  TButtonRelease& operator=(const TButtonRelease&) = delete;

private:
  platform::TComponent* button_;
};

std::int32_t BackgroundRGB() { return static_cast<std::int32_t>(ColorToRGB(TvViewCfg().KolorTla)); }

}  // namespace

// --- State and small services -------------------------------------------------

bool TTvView::DefaultPoint(TKrzyz* Sender) {
  RepeatToolButton();
  return false;
}

void TTvView::SetEditMode(bool On) {
  State = static_cast<std::uint8_t>(On ? (State | kEditMode) : (State & ~kEditMode));
}

void TTvView::SetOperatMode(bool On) {
  State = static_cast<std::uint8_t>(On ? (State | kSurveyMode) : (State & ~kSurveyMode));
}

bool TTvView::HasActiveBlock() const {
  // A block of another view is not this view's to change: its members lie
  // in another tree and their undo belongs to the other view.
  const TBlockManager* manager = ExistingBlockManager();
  if (manager == nullptr) return false;
  const TBlock* block = manager->ActiveBlock();
  return block != nullptr && block->View() == this && block->Count() > 0;
}

std::int32_t TTvView::ActiveOperat() {
  return static_cast<std::int32_t>(ViewServices().ActiveSurveyDocument());
}

void TTvView::SetToolButton(platform::TComponent* Button) {
  ToolButton = Button;
  if (krzyz_) krzyz_->SetButton(Button);
}

void TTvView::CheckEditMode() {
  if (IsEditMode() && ActiveLine == nullptr && ActiveText == nullptr) throw ETvError(kNoActiveLayer);
}

bool TTvView::ElementBelongsToObject(const TSearchHit& Hit) {
  if (Hit.Sublayer == nullptr || Hit.Object == nullptr) return false;
  const std::int32_t layer = Hit.Sublayer->GetLayerNumber();
  if (layer == 0) return false;
  TKatalogWarstw* catalogue = nullptr;
  for (TWarstwaOgolna* node = Hit.Sublayer; node != nullptr && catalogue == nullptr; node = node->Owner)
    catalogue = dynamic_cast<TKatalogWarstw*>(node);
  if (catalogue == nullptr) throw EInternalError(kNoCatalogue);
  return !ElementIsFree(catalogue, layer, static_cast<std::int32_t>(Hit.Object->GetIndex()));
}

void TTvView::PickEditableElement(TKrzyz* Tool, TSearchHit& Hit) {
  CheckEditMode();
  auto* pointer = static_cast<THintKrzyz*>(Tool);
  TRealPoint at;
  Tool->GetPoint(at);
  TSearch& s = Search();
  s.Reset();
  s.SearchKind = TSearch::kSubset;
  s.TypeMask = kMaskText | kMaskLine;
  s.RestrictToActive = IsEditMode();
  s.Run(at, pointer->GetCelownikSize(), Hit);
  if (Hit.Sublayer == nullptr) return;
  // Only an element its sublayer holds can be changed through it.
  if (Hit.Object == nullptr || Hit.Sublayer->IndexOfObject(Hit.Object) < 0) {
    Hit.Sublayer = nullptr;
    return;
  }
  if (Hit.Sublayer->IsReadOnly()) {
    platform::MessageBox(kReadOnlyLayer, kErrorCaption, platform::MB_OK | platform::MB_ICONERROR);
    Hit.Sublayer = nullptr;
  }
}

void TTvView::InstallPicker(const char* Hint, bool (TTvView::*Pick)(TKrzyz*), std::uint32_t Option) {
  auto tool = std::make_unique<TWskKoloKrzyz>(status_, [this, Pick](TKrzyz* Sender) { return (this->*Pick)(Sender); });
  tool->SetHint(Hint);
  tool->Extra = Option;
  SetKrzyz(std::move(tool));
}

void TTvView::InstallEditPicker(const char* Hint, bool (TTvView::*Pick)(TKrzyz*)) {
  CheckEditMode();
  InstallPicker(Hint, Pick, IsEditMode() ? 1 : 0);
}

// --- Delete -----------------------------------------------------------------------

void TTvView::CmdDelete(platform::TComponent* Sender) {
  if (HasActiveBlock()) {
    const TButtonRelease release(Sender);
    if (platform::MessageBox(kDeleteBlockQuestion, kConfirmCaption, platform::MB_YESNO | platform::MB_ICONQUESTION) !=
        platform::IDYES)
      return;
    std::unique_ptr<TBlockUndoOperationMove> deletion = BlockManager().DeleteActiveBlockObjects();
    if (deletion) GetUndoManager()->Add(std::move(deletion));
    StartRedraw();
    return;
  }
  InstallEditPicker(kDeleteHint, &TTvView::DeletePicked);
  SetToolButton(Sender);
}

bool TTvView::DeletePicked(TKrzyz* Tool) {
  THitScope found;
  PickEditableElement(Tool, found.Hit);
  if (found.Hit.Sublayer == nullptr) return false;
  if (ElementBelongsToObject(found.Hit)) {
    platform::MessageBox(kElementOfObject, kInformationCaption, platform::MB_OK);
    return false;
  }
  // The deleted element always carries the survey document that deleted it.
  const auto stamp = static_cast<std::uint32_t>(ActiveOperat());
  TPodwarstwa* sublayer = found.Hit.Sublayer;
  TEGraphObj* element = found.Hit.Object;
  WaitForRedraw(false);
  auto deletion = std::make_unique<TUndoOperation>(kUndoDelete, element, nullptr, sublayer, kDeleteName);
  // The operation holds the element from here on.
  found.Take();
  element->SetIdent(stamp);
  sublayer->DeleteObject(element);
  GetUndoManager()->Add(std::move(deletion));
  // The map is drawn again without it (drawn over in the background colour
  // it would take away the pixels it shares with the elements under it).
  StartRedraw();
  return false;
}

void TTvView::CmdDeleteArea() {
  CheckEditMode();
  auto tool = std::make_unique<TLWskRectKrzyz>(status_, [this](TKrzyz* Sender) { return DeleteArea(Sender); });
  tool->SetHint(kDeleteAreaHint);
  tool->Extra = IsEditMode() ? 1 : 0;
  SetKrzyz(std::move(tool));
}

bool TTvView::DeleteArea(TKrzyz* Tool) {
  CheckEditMode();
  auto* rect = static_cast<TLatchKrzyz*>(Tool);
  TRealPoint a;
  TRealPoint b;
  rect->GetFirstSegment(a, b);
  const TRealPoint centre{(a.X + b.X) / 2, (a.Y + b.Y) / 2};
  const TRealPoint half{std::fabs(a.X - b.X) / 2, std::fabs(a.Y - b.Y) / 2};
  WaitForRedraw(true);
  TSearch& s = Search();
  s.Reset();
  s.RestrictToActive = IsEditMode();
  s.SearchKind = TSearch::kDeleteInWindow;
  // The window search leaves read-only sublayers and the elements of
  // objects alone and records what it deleted (nothing when nothing).
  THitScope found;
  try {
    s.Run(centre, half, found.Hit);
  } catch (...) {
    StartRedraw();
    throw;
  }
  StartRedraw();
  return true;
}

// --- Parameters ---------------------------------------------------------------------

void TTvView::CmdEditParameters(platform::TComponent* Sender) {
  if (HasActiveBlock()) {
    const TButtonRelease release(Sender);
    ChangeBlockParameters();
    return;
  }
  InstallEditPicker(kEditHint, &TTvView::EditPicked);
  SetToolButton(Sender);
}

bool TTvView::EditPicked(TKrzyz* Tool) {
  THitScope found;
  PickEditableElement(Tool, found.Hit);
  if (found.Hit.Sublayer == nullptr) return false;
  TPodwarstwa* sublayer = found.Hit.Sublayer;
  // Asked before the dialog: a refused choice changes nothing.
  const bool stamping = IsOperatMode();
  const auto stamp = stamping ? static_cast<std::uint32_t>(ActiveOperat()) : 0u;
  sublayer->SelectSymbols();
  const int index = sublayer->IndexOfObject(found.Hit.Object);
  std::unique_ptr<TEGraphObj> extended = found.Hit.Object->ToExtendedClass();
  WaitForRedraw(false);
  TEGraphObj* copy = extended.release();
  // The sublayer holds the copy from here; the old element is out of it.
  TEGraphObj* old = sublayer->RestoreAtIndex(index, copy);
  found.Take();
  const auto putBack = [&] {
    sublayer->ReplaceAtIndex(index, old);
    old = nullptr;
  };
  try {
    const bool accepted = copy->Edit(sublayer, -1, *GetCanvas(), BackgroundRGB());
    TEGraphObj* now = sublayer->GetObjectAt(index);
    if (accepted && now != old) {
      if (stamping) now->SetIdent(stamp);
      GetUndoManager()->Add(std::make_unique<TUndoOperation>(kUndoModify, old, now, sublayer, kParametersName));
      InvalidateAll();
    } else if (now != old) {
      putBack();
    }
  } catch (...) {
    if (old != nullptr && old->IsUnowned()) putBack();
    if (ActiveText != nullptr) ActiveText->SelectSymbols();
    throw;
  }
  // Nothing else holds it when the dialog put it back by itself.
  if (old != nullptr) FreeGraphObj(old);
  if (ActiveText != nullptr) ActiveText->SelectSymbols();
  return false;
}

// --- Position ---------------------------------------------------------------------

void TTvView::CmdModifyPosition() {
  if (HasActiveBlock()) {
    CmdModifyBlockPosition();
    return;
  }
  InstallEditPicker(kEditHint, &TTvView::ModifyPicked);
}

bool TTvView::ModifyPicked(TKrzyz* Tool) {
  THitScope found;
  PickEditableElement(Tool, found.Hit);
  if (found.Hit.Sublayer == nullptr) return false;
  TPodwarstwa* sublayer = found.Hit.Sublayer;
  const bool stamping = IsOperatMode();
  const auto stamp = stamping ? static_cast<std::uint32_t>(ActiveOperat()) : 0u;
  TUndoLock lock(*GetUndoManager());
  const int index = sublayer->IndexOfObject(found.Hit.Object);
  std::unique_ptr<TEGraphObj> clone = found.Hit.Object->Clone();
  WaitForRedraw(false);
  TEGraphObj* copy = clone.release();
  TEGraphObj* old = sublayer->RestoreAtIndex(index, copy);
  found.Take();
  std::unique_ptr<TKrzyz> edit;
  try {
    edit = TakeEditTool(copy->EditKrzyz(sublayer, -1, *GetCanvas(), BackgroundRGB()));
    if (!edit) throw EInternalError("TTvView.ModifyPicked: brak narzędzia edycji");
  } catch (...) {
    // The element goes back as it was; the copy goes with the replacement.
    sublayer->ReplaceAtIndex(index, old);
    throw;
  }
  // The tool keeps the old element until its finish decides where it goes.
  edit->Data.reset(old);
  edit->OnFinish = [this, sublayer, stamping, stamp](TKrzyz* Sender, std::int32_t) {
    auto* site = dynamic_cast<IEditToolSite*>(Sender);
    auto* moving = dynamic_cast<TNewMoveGraphObjKrzyz*>(Sender);
    auto* previous = static_cast<TEGraphObj*>(Sender->Data.get());
    TUndoManager& undo = *GetUndoManager();
    const int result = site != nullptr ? site->EditIndex() : -1;
    // Unlocked whatever happens below.
    struct TUnlock {
      TUndoManager& Undo;
      ~TUnlock() { Undo.SetLocked(false); }
    } unlock{undo};
    TEGraphObj* edited = moving != nullptr ? moving->Template() : nullptr;
    if (previous == nullptr) return;
    if (result == kEditModified && edited != nullptr) {
      if (stamping) edited->SetIdent(stamp);
      undo.Add(std::make_unique<TUndoOperation>(kUndoModify, previous, edited, sublayer, kPositionName));
    } else if (result >= 0) {
      sublayer->ReplaceAtIndex(result, previous);
    } else if (edited != nullptr) {
      sublayer->ReplaceObject(edited, previous);
    } else {
      return;  // the tool frees it
    }
    // The undo operation or the sublayer holds it now.
    (void)Sender->Data.release();
  };
  lock.Keep();
  Tool->StartNestedInner(std::move(edit));
  return false;
}

// --- Move and copy to the active sublayer -------------------------------------------

bool TTvView::CmdMoveToActive() {
  if (HasActiveBlock()) {
    CheckActiveLayersForBlock();
    if (platform::MessageBox(kMoveBlockQuestion, kConfirmCaption, platform::MB_YESNO | platform::MB_ICONQUESTION) !=
        platform::IDYES)
      return false;
    std::unique_ptr<TBlockUndoOperationMove> move =
        BlockManager().ActiveBlock()->MoveToActiveLayer(ActiveLine, ActiveText);
    if (move) {
      GetUndoManager()->Add(std::move(move));
      StartRedraw();
    }
    return false;
  }
  if (ActiveLine == nullptr && ActiveText == nullptr) throw ETvError(kNoActiveLayer);
  InstallPicker(kMoveHint, &TTvView::MovePicked, 0);
  return true;
}

namespace {

// The search mask of the kinds the active sublayers take.
std::uint32_t ActiveKinds(const TTvView& View) {
  return (View.ActiveLine != nullptr ? kMaskLine : 0u) | (View.ActiveText != nullptr ? kMaskText : 0u);
}

}  // namespace

bool TTvView::MovePicked(TKrzyz* Tool) {
  if (ActiveLine == nullptr && ActiveText == nullptr) throw ETvError(kNoActiveLayer);
  TRealPoint at;
  Tool->GetPoint(at);
  TSearch& s = Search();
  s.Reset();
  s.SearchKind = TSearch::kSubset;
  s.TypeMask = ActiveKinds(*this);
  THitScope found;
  s.Run(at, static_cast<THintKrzyz*>(Tool)->GetCelownikSize(), found.Hit);
  TPodwarstwa* source = found.Hit.Sublayer;
  TEGraphObj* element = found.Hit.Object;
  if (source == nullptr || element == nullptr || source->IndexOfObject(element) < 0) return false;
  TPodwarstwa* target = nullptr;
  if (element->IsLinearObj()) {
    if (ActiveLine == nullptr) throw ETvError(kNoActiveLine);
    target = ActiveLine;
  } else {
    if (ActiveText == nullptr) throw ETvError(kNoActiveText);
    target = ActiveText;
  }
  if (source == target) return false;
  if (ElementBelongsToObject(found.Hit)) return false;
  // A read-only sublayer keeps its elements (its deletion would refuse
  // half-way through the move).
  if (source->IsReadOnly()) {
    platform::MessageBox(kReadOnlyLayer, kErrorCaption, platform::MB_OK | platform::MB_ICONERROR);
    return false;
  }
  const auto stamp = static_cast<std::uint32_t>(ActiveOperat());
  WaitForRedraw(false);
  element->SetIdent(stamp);
  std::unique_ptr<TEGraphObj> made = element->Clone();
  TEGraphObj* copy = made.get();
  auto move = std::make_unique<TUndoChangeWarstwaOperation>(element, copy, source, target, kMoveName);
  made.release();  // the operation holds it
  found.Take();
  // The blocks follow first: the deletion would drop the element from them.
  if (TBlockManager* blocks = ExistingBlockManager()) blocks->RemoveObjectFromBlocks(*move, false);
  source->DeleteObject(element);
  target->AddObject(copy);
  GetUndoManager()->Add(std::move(move));
  RedrawPodwarstwa(TGrObjItem{copy, target});
  return false;
}

void TTvView::CmdCopyToActive(bool InPlace) {
  if (HasActiveBlock()) {
    CopyBlock(InPlace);
    return;
  }
  if (ActiveLine == nullptr && ActiveText == nullptr) throw ETvError(kNoActiveLayer);
  InstallPicker(kCopyHint, &TTvView::CopyPicked, InPlace ? 1 : 0);
}

void TTvView::CopyElementToActive(const TEGraphObj& Element) {
  TPodwarstwa* target = Element.IsLinearObj() ? static_cast<TPodwarstwa*>(ActiveLine)
                                              : static_cast<TPodwarstwa*>(ActiveText);
  if (target == nullptr) throw ETvError(kNoActiveLayer);
  const auto stamp = static_cast<std::uint32_t>(ActiveOperat());
  std::unique_ptr<TEGraphObj> made = Element.Clone();
  made->SetIdent(stamp);
  TEGraphObj* copy = made.get();
  auto addition = std::make_unique<TUndoOperation>(kUndoAdd, nullptr, copy, target, kCopyName);
  made.release();  // the operation holds it
  WaitForRedraw(false);
  target->AddObject(copy);
  GetUndoManager()->Add(std::move(addition));
  RedrawPodwarstwa(TGrObjItem{copy, target});
}

bool TTvView::CopyPicked(TKrzyz* Tool) {
  if (ActiveLine == nullptr && ActiveText == nullptr) throw ETvError(kNoActiveLayer);
  TRealPoint at;
  Tool->GetPoint(at);
  TSearch& s = Search();
  s.Reset();
  s.SearchKind = TSearch::kSubset;
  s.TypeMask = ActiveKinds(*this);
  THitScope found;
  s.Run(at, static_cast<THintKrzyz*>(Tool)->GetCelownikSize(), found.Hit);
  if (found.Hit.Sublayer == nullptr || found.Hit.Object == nullptr) return false;
  const TEGraphObj& element = *found.Hit.Object;
  if (Tool->Extra != 0) {
    if (found.Hit.Sublayer == ActiveLine || found.Hit.Sublayer == ActiveText) return false;
    TPodwarstwa* target = element.IsLinearObj() ? static_cast<TPodwarstwa*>(ActiveLine)
                                                : static_cast<TPodwarstwa*>(ActiveText);
    if (target != nullptr) {
      TPSubSetSearchTheSame same(element.GetStartPoint(), TRealPoint{kSameElementTolerance, kSameElementTolerance},
                                 kMaskText | kMaskLine, &element);
      same.DrawParams = GetCanvas()->CreateDrawParams();
      same.Check(*target);
      const bool there = same.Found();
      same.ClearResult();
      if (there) return false;
    }
    CopyElementToActive(element);
    return false;
  }
  TPodwarstwa* target = element.IsLinearObj() ? static_cast<TPodwarstwa*>(ActiveLine)
                                              : static_cast<TPodwarstwa*>(ActiveText);
  if (target == nullptr) throw ETvError(element.IsLinearObj() ? kNoActiveLine : kNoActiveText);
  std::unique_ptr<TEGraphObj> made = element.Clone();
  TPointRec nearest{};
  element.NearestPoint(at, nearest);
  TEGraphObj* copy = made.get();
  auto mover = std::make_unique<TMoveGraphObjKrzyz>(status_, copy, target, [this](TKrzyz* Sender) {
    auto* tool = static_cast<TMoveGraphObjKrzyz*>(Sender);
    if (tool->Template() != nullptr) CopyElementToActive(*tool->Template());
    return false;
  });
  // The tool frees the moved copy with itself.
  mover->Data = std::move(made);
  MoveCursorTo(TRealPoint{nearest.X, nearest.Y});
  Tool->StartNestedInner(std::move(mover));
  return false;
}

// --- Information --------------------------------------------------------------------

void TTvView::CmdInfo() { InstallPicker(kInfoHint, &TTvView::InfoPicked, 0); }

bool TTvView::InfoPicked(TKrzyz* Tool) {
  TRealPoint at;
  Tool->GetPoint(at);
  TSearch& s = Search();
  s.Reset();
  s.SearchKind = TSearch::kSubset;
  s.TypeMask = kMaskText | kMaskLine;
  THitScope found;
  s.Run(at, static_cast<THintKrzyz*>(Tool)->GetCelownikSize(), found.Hit);
  if (found.Hit.Sublayer == nullptr || found.Hit.Object == nullptr) return false;
  const TEGraphObj& element = *found.Hit.Object;
  // A cadastral view's window fills the survey-document row itself.
  std::unique_ptr<TGrObjInfo> info;
  if (const TElementInfoMaker& maker = ElementInfoMaker()) info = maker(*this, element.GetIdent());
  const bool ownOperatRow = info == nullptr;
  if (info == nullptr) info = platform::MakeForm<TGrObjInfo>();
  info->SetLabel(kCreatedRow, 1, "Utworzył");
  info->SetLabel(kCreatedRow, 2, "data");
  info->SetLabel(kModifiedRow, 1, "Modyfikował");
  info->SetLabel(kModifiedRow, 2, "data");
  if (element.GetIndex() == 0) {
    // Not saved yet: made by whoever is logged on, now.
    // Without a program user logged on, the system's login names who is
    // working now.
    const std::uint16_t logged = LayerTreeHost().LoggedUser;
    std::string user = UserManager().GetUserName(logged);
    if (const std::string login = platform::LoginName(); logged == kUserIdUnknown && !login.empty()) user = login;
    TPackedDateTime now = 0;
    NowPackedDateTime(now);
    const std::string when = PackedDateTimeToStr(now, true);
    info->SetValue(kCreatedRow, 1, user);
    info->SetValue(kCreatedRow, 2, when);
    info->SetValue(kModifiedRow, 1, user);
    info->SetValue(kModifiedRow, 2, when);
  }
  found.Hit.Sublayer->DescribeLocation(*info, element.GetIndex());
  if (ownOperatRow && element.GetIdent() != 0) {
    info->SetLabel(kOperatRow, 1, "Podstawa zmian");
    info->SetValue(kOperatRow, 1, ViewServices().SurveyDocumentName(element.GetIdent()));
  }
  element.FillInfo(*info);
  info->ShowModal();
  return false;
}

// --- Block commands -----------------------------------------------------------------

void TTvView::CheckBlockWritable() {
  const TBlockManager* manager = ExistingBlockManager();
  const TBlock* block = manager != nullptr ? manager->ActiveBlock() : nullptr;
  // A read-only sublayer's elements change no more through a block than
  // one by one.
  if (block != nullptr && block->HasReadOnlyMember()) throw ETvError(kTopoReadOnlyMember);
}

void TTvView::CheckActiveLayersForBlock() {
  const TBlockManager* manager = ExistingBlockManager();
  TBlock* block = manager != nullptr ? manager->ActiveBlock() : nullptr;
  if (block == nullptr) return;
  switch (block->GetTypeMask() & (kMaskText | kMaskLine)) {
    case kMaskText:
      if (ActiveText == nullptr) throw ETvError(kBlockNeedsText);
      break;
    case kMaskLine:
      if (ActiveLine == nullptr) throw ETvError(kBlockNeedsLine);
      break;
    case kMaskText | kMaskLine:
      if (ActiveLine == nullptr || ActiveText == nullptr) throw ETvError(kBlockNeedsBoth);
      break;
    default:
      break;
  }
}

void TTvView::ChangeBlockParameters() {
  CheckBlockWritable();
  ResetKrzyz();
  TUndoLock lock(*GetUndoManager());
  struct TSymbolsBack {
    TTvView& View;
    ~TSymbolsBack() {
      if (View.ActiveText != nullptr) View.ActiveText->SelectSymbols();
    }
  } symbols{*this};
  const std::int32_t operat = ActiveOperat();
  const std::int32_t stamp = IsOperatMode() ? operat : -operat;
  std::unique_ptr<TBlockUndoOperation> change = BlockManager().ActiveBlock()->ChangeParameters(stamp);
  if (change) {
    GetUndoManager()->Add(std::move(change));
    StartRedraw();
  }
}

void TTvView::CopyBlock(bool InPlace) {
  CheckActiveLayersForBlock();
  if (!InPlace) {
    TBlock* block = BlockManager().ActiveBlock();
    if (block == nullptr) return;
    auto tool = std::make_unique<TBlockMoveKrzyz>(block, [this](TKrzyz* Sender) { return CopyPlaced(Sender); });
    tool->SetHint(kCopyBlockName);
    SetKrzyz(std::move(tool));
    return;
  }
  if (platform::MessageBox(kCopyBlockQuestion, kConfirmCaption, platform::MB_YESNO | platform::MB_ICONQUESTION) !=
      platform::IDYES)
    return;
  std::unique_ptr<TBlockUndoOperation> copy =
      BlockManager().ActiveBlock()->CopyToActiveLayer(ActiveLine, ActiveText, TAffineMatrix{});
  if (!copy) return;
  GetUndoManager()->Add(std::move(copy));
  if (ActiveLine != nullptr) QueueRedraw(ActiveLine);
  if (ActiveText != nullptr) QueueRedraw(ActiveText);
}

bool TTvView::CopyPlaced(TKrzyz* Tool) {
  CheckActiveLayersForBlock();
  auto* tool = static_cast<TBlockMoveKrzyz*>(Tool);
  std::unique_ptr<TBlockUndoOperation> copy =
      tool->Block()->CopyToActiveLayer(ActiveLine, ActiveText, tool->Transform());
  if (copy) GetUndoManager()->Add(std::move(copy));
  if (ActiveLine != nullptr) QueueRedraw(ActiveLine);
  if (ActiveText != nullptr) QueueRedraw(ActiveText);
  // Every further click places one more copy.
  return false;
}

void TTvView::CmdModifyBlockPosition() {
  TBlock* block = BlockManager().ActiveBlock();
  if (block == nullptr) return;
  CheckBlockWritable();
  if (block->ConfirmNoUndo()) return;
  TUndoLock lock(*GetUndoManager());
  auto tool = std::make_unique<TBlockChangeKrzyz>(
      block, [](TKrzyz*) { return false; }, BlockStamp());
  tool->SetHint(kBlockPositionName);
  tool->OnFinish = [this](TKrzyz* Sender, std::int32_t) {
    // The changes of the tool's life are one undo step; the manager
    // takes operations again.
    std::unique_ptr<TBlockUndo> changes = static_cast<TBlockChangeKrzyz*>(Sender)->TakeUndo();
    GetUndoManager()->SetLocked(false);
    if (changes) GetUndoManager()->Add(std::move(changes));
  };
  SetKrzyz(std::move(tool));
  // The tool's end unlocks the manager from here on.
  lock.Keep();
}

void TTvView::BlockGoing(const TBlock& Block) {
  // A tool dragging or copying the block must not outlive it; one inside
  // its own callback ends with the callback's return instead.
  TKrzyz* tool = krzyz_.get();
  if (tool == nullptr || tool->IsBusy()) return;
  const TBlock* worked = nullptr;
  if (const auto* move = dynamic_cast<const TBlockMoveKrzyz*>(tool))
    worked = move->Block();
  else if (const auto* change = dynamic_cast<const TBlockChangeKrzyz*>(tool))
    worked = change->Block();
  if (worked == &Block) ResetKrzyz();
}
