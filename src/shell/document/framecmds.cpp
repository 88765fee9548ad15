// The main frame's commands: the buttons that forward to the active
// document window, the right-button menus of the drop-down buttons, the
// arrangement of the MDI children, the help, the block list, and the
// work-area, screen and registry helpers other parts use. GUI thread only.
#include <string>
#include <utility>
#include <vector>

#include "platform/files/registry.h"
#include "platform/gui/app/application.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/forms/dragframe.h"
#include "platform/gui/app/help.h"
#include "shell/panel/layerpanel.h"
#include "shell/frame/mainformimp.h"
#include "shell/document/mdichild.h"
#include "view/blocks/blocks.h"
#include "view/core/tvview.h"

using namespace platform;

namespace {

// What the frame leaves around the children's area on each side (the
// sunken edge of the area).
constexpr int kWorkAreaMargin = 4;
// The help request for the help file's contents.
constexpr int kHelpContents = 11;

// The input box of "Zmień nazwę".
constexpr const char* kBlockNameCaption = "Nazwa bloku";
constexpr const char* kBlockNamePrompt = "Nowa nazwa bloku";

}  // namespace

TScreenSize GetScreenSize() {
  return TScreenSize{SystemMetric(TSystemMetric::ScreenWidth), SystemMetric(TSystemMetric::ScreenHeight)};
}

bool DeleteRegistryKeyTree(TRegistry& Registry, const std::string& Key) {
  // One change of the file: a failure part-way leaves the whole tree, never
  // half of it.
  return Registry.DeleteKeyTree(Key);
}

// Gives null both when no child is active and when the active child is of another class, because
// the cast then fails. Callers in this file test the result before using it, so a button pressed
// without a document does nothing.
TMDIChild* TMainFormImp::ActiveMDIDocument() const { return dynamic_cast<TMDIChild*>(ActiveMDIChild()); }

int TMainFormImp::GetWorkAreaWidth() const {
  // A client width of 1000 with docks of 50 and 30 gives 1000 - 50 - 30 - 4 = 916.
  return ClientWidth() - DockLeft->Width() - DockRight->Width() - kWorkAreaMargin;
}

int TMainFormImp::GetWorkAreaHeight() const {
  // The status bar takes height but no width, so it is subtracted only here: a client height of
  // 700 with docks of 60 and 0 and a bar of 20 gives 700 - 60 - 0 - 20 - 4 = 616.
  return ClientHeight() - DockTop->Height() - DockBottom->Height() - StatusBar->Height() - kWorkAreaMargin;
}

void TMainFormImp::HorzTileClick() { TileSideBySide(); }

void TMainFormImp::MinimizeAllClick() {
  MinimizeMDIChildren();
  // The active child gets the state set on it directly, so it ends up minimized whatever the call
  // above did with it.
  if (TForm* active = ActiveMDIChild()) active->SetWindowState(TWindowState::Minimized);
}

void TMainFormImp::HelpContentsClick() { ShowHelp(HelpFile(), kHelpContents); }

// The button's own pressed state is the source of the flag. ToggleActFlag posts a refresh for
// later; the direct call after it refreshes at once and also runs when there is no document.
void TMainFormImp::ActFlagClick() {
  if (TMDIChild* document = ActiveMDIDocument()) document->ToggleActFlag(ActFlag->Down());
  WMRefreshTools(kRefreshAll);
}

void TMainFormImp::SetOperatClick() {
  if (TMDIChild* document = ActiveMDIDocument()) document->SetOperat(SetOperatSB->Down());
}

// Finds the menu by the button's address. The table is built on each call because the pop-ups
// belong to the document that is active now; a static table would keep pointers into a closed
// window. Null means no document or a button without a menu.
TPopupMenu* TMainFormImp::DropDownPopup(const TToolbarButton& Button) const {
  TMDIChild* document = ActiveMDIDocument();
  if (document == nullptr) return nullptr;
  const std::pair<const TToolbarButton*, TPopupMenu*> popups[] = {
      {AreaPom, document->PowierzchniaPop},         {PrintSB, document->PrintPopup},
      {AddAreaBlockSB, document->BlockAddPopUp},    {DelAreaBlockSB, document->BlockDelPopUp},
      {CopySB, document->CopyPopup},                {ModifyPosition, document->ModifyPositionPopup},
      {FindWarstwaSB, document->UstalWarstwePopup}, {CzolowkaSB, document->czolowkaPopUp},
  };
  for (const auto& [button, popup] : popups)
    if (button == &Button) return popup;
  return nullptr;
}

void TMainFormImp::DropDownButtonPress(TToolbarButton& Button, int X, int Y) {
  TPopupMenu* popup = DropDownPopup(Button);
  if (popup == nullptr) return;
  // The pressed button is recorded as the pop-up's component before the menu opens, as its item
  // handlers may run while Popup is still open.
  popup->SetPopupComponent(&Button);
  // The press position is relative to the button, while the pop-up is placed in screen
  // coordinates, hence the conversion.
  const TGdiPoint at = ClientToScreen(Button, X, Y);
  popup->Popup(at.X, at.Y);
}

void TMainFormImp::BindCommands() {
  // The buttons that run a command of the active document window; without
  // one they do nothing.
  using TDocumentCommand = void (TMDIChild::*)();
  // Entries ending in ByMode run the variant checked in the document's drop-down menu; the others
  // have one fixed command.
  const std::pair<TToolbarButton*, TDocumentCommand> forwarded[] = {
      {ZoomRect, &TMDIChild::ZoomRectClick},
      {ZoomAll, &TMDIChild::ZoomAllClick},
      {ZoomMove, &TMDIChild::PanClick},
      {ZoomPrev, &TMDIChild::ZoomPrevClick},
      {LocalCfgSB, &TMDIChild::SettingsClick},
      {FindWarstwaSB, &TMDIChild::FindLayerByMode},
      {PrintSB, &TMDIChild::PrintByMode},
      {LengthPom, &TMDIChild::LengthClick},
      {DistPom, &TMDIChild::DistanceClick},
      {AreaPom, &TMDIChild::AreaClick},
      {AddLineB, &TMDIChild::NewLineClick},
      {AddLineSB, &TMDIChild::NewLineLoopClick},
      {Circle, &TMDIChild::NewCircleClick},
      {Newtext, &TMDIChild::NewTextClick},
      {NewSymbol, &TMDIChild::NewSymbolClick},
      {GeneratorSB, &TMDIChild::GeneratorClick},
      {CzolowkaSB, &TMDIChild::CzolowkaByMode},
      {InfoSB, &TMDIChild::InformacjaClick},
      {UndoSB, &TMDIChild::UndoClick},
      {RedoSB, &TMDIChild::RedoClick},
      {DelSB, &TMDIChild::DeleteClick},
      {DelRectSB, &TMDIChild::DeleteAreaClick},
      {ModifyParams, &TMDIChild::ModifyParamsClick},
      {ModifyPosition, &TMDIChild::ModifyPositionByMode},
      {MoveObj, &TMDIChild::MoveClick},
      {CopySB, &TMDIChild::CopyByMode},
      {AddBlockSB, &TMDIChild::AddBlockElementClick},
      {DelBlockSB, &TMDIChild::RemoveBlockElementClick},
      {AddAreaBlockSB, &TMDIChild::AddToBlockByMode},
      {DelAreaBlockSB, &TMDIChild::RemoveFromBlockByMode},
      {BlockOriginSB, &TMDIChild::BlockReferencePointClick},
      {ConnectSB, &TMDIChild::ConnectClick},
  };
  for (const auto& [button, command] : forwarded) {
    // Each handler looks the active document up when it is clicked, so one binding serves
    // whichever window is active then. The member pointer is copied into the handler because the
    // table is gone once this method returns.
    button->OnClick = [this, command = command](TComponent&) {
      if (TMDIChild* document = ActiveMDIDocument()) (document->*command)();
    };
  }
  WarstwyControlSB->OnClick = [this](TComponent&) { ShowLayersControl(true); };
  for (TToolbarButton* button : {ZoomIn, ZoomOut}) {
    button->OnClick = [this, button](TComponent&) {
      // The step and its direction come from the button's Tag; the document's menu passes -1 to
      // enlarge and 1 to reduce through the same Zoom.
      if (TMDIChild* document = ActiveMDIDocument()) document->Zoom(static_cast<int>(button->Tag()));
    };
  }
  Redraw->OnClick = [this](TComponent&) {
    if (TMDIChild* document = ActiveMDIDocument()) document->View().StartRedraw();
  };
  ActFlag->OnClick = [this](TComponent&) { ActFlagClick(); };
  SetOperatSB->OnClick = [this](TComponent&) { SetOperatClick(); };
  SpisTresci->OnClick = [this](TComponent&) { HelpContentsClick(); };
  NewBlockSB->OnClick = [this](TComponent&) { NewBlockClick(); };
  BlockDelSB->OnClick = [this](TComponent&) { BlockDelClick(); };
  BlocksList->OnChange = [this](TComponent&) { BlocksListChange(); };
  ZmienNazwe->OnClick = [this](TComponent&) { BlockRenameClick(); };

  // The drop-down buttons open the document window's mode pop-up on a
  // right-button press.
  for (TToolbarButton* button :
       {AreaPom, PrintSB, AddAreaBlockSB, DelAreaBlockSB, CopySB, ModifyPosition, FindWarstwaSB, CzolowkaSB}) {
    // These are the eight buttons DropDownPopup knows. A button added here but not there would
    // find no menu and its right press would do nothing.
    button->OnMouseDown = [this, button](TComponent&, TMouseButton Which, TShiftState, int X, int Y) {
      if (Which == TMouseButton::Right) DropDownButtonPress(*button, X, Y);
    };
  }
}

// --- Blocks ---------------------------------------------------------------------

void TMainFormImp::NewBlockClick() {
  TFrameDocumentI* document = ActiveDocument();
  TTvView* view = document != nullptr ? document->DocumentView() : nullptr;
  if (view == nullptr) return;
  // NewBlock's result is used directly as the list position, so the list and the manager must
  // number the blocks alike.
  BlocksList->SetItemIndex(BlockManager().NewBlock(std::string(), view));
}

// The order matters: the undo operations are told while the block still exists, then it is
// deleted, then the list falls back to position 0. Without a manager only the list is reset.
void TMainFormImp::BlockDelClick() {
  if (TBlockManager* manager = ExistingBlockManager()) {
    // A block's own view forgets it when it is freed; the undo operations of
    // the other documents are told here, before it goes.
    if (const TBlock* block = manager->ActiveBlock()) {
      for (int i = 0; i < MDIChildCount(); ++i) {
        // Children that are not documents, or have no view, are skipped.
        auto* document = dynamic_cast<TFrameDocumentI*>(MDIChildren(i));
        TTvView* view = document != nullptr ? document->DocumentView() : nullptr;
        if (view != nullptr) view->GetUndoManager()->ForEachHook(block);
      }
    }
    manager->DeleteActiveBlock();
  }
  BlocksList->SetItemIndex(0);
}

void TMainFormImp::BlocksListChange() {
  TBlockManager* manager = ExistingBlockManager();
  const int index = BlocksList->ItemIndex();
  // Position 0 is accepted here, unlike in the rename, because choosing no block is a valid
  // choice. With three names the positions 0 to 2 pass; a negative index means nothing is
  // selected.
  if (manager == nullptr || index < 0 || index >= manager->NameCount()) return;
  manager->SetActiveIndex(index);
}

void TMainFormImp::BlockRenameClick() {
  TBlockManager* manager = ExistingBlockManager();
  const int index = BlocksList->ItemIndex();
  // Position 0 ("Brak") names no block: there is nothing to rename.
  if (manager == nullptr || index < 1 || index >= manager->NameCount()) return;
  // The pointer serves only as an identity to look for after the input box; it is not
  // dereferenced, since the block may be gone by then.
  const TBlock* block = manager->Block(index);
  std::string name = manager->Name(index);
  if (!InputQuery(kBlockNameCaption, kBlockNamePrompt, name)) return;
  // While the box was open the list may have changed: the block is looked
  // for again, and one that went is not renamed.
  manager = ExistingBlockManager();
  if (manager == nullptr) return;
  // Starts at 1 because position 0 names no block. A block that stood at 3 and moved to 2 when an
  // earlier one was deleted is found at 2, and that new position is renamed and selected.
  for (int i = 1; i < manager->NameCount(); ++i) {
    if (manager->Block(i) != block) continue;
    manager->Rename(i, name);
    BlocksList->SetItemIndex(i);
    return;
  }
}

// --- The layer panel ------------------------------------------------------------

void TMainFormImp::ShowLayersControl(bool Show) {
  // The panel is made on the first call and only shown or hidden afterwards. A call with false on
  // a missing panel still creates it, which FindWarstwa depends on.
  if (layersControl_ != nullptr) {
    layersControl_->SetVisible(Show);
    if (Show) layersControl_->SetFocus();
    return;
  }
  layersControl_ = Create<TWarstwyControl>(nullptr, "WarstwyControl");
  // When the panel goes by itself this clears the frame's pointer, so the next call makes a new
  // panel instead of using a freed one.
  layersControl_->OnGone = [this] { LayersControlClosed(); };
  LayerTreeHost().Panel = layersControl_;
  layersControl_->SetVisible(Show);
  TMDIChild* document = ActiveMDIDocument();
  layersControl_->SetView(document != nullptr ? &document->View() : nullptr);
}

void TMainFormImp::FindWarstwa() {
  // Hides a visible panel and, if there is none, makes one; after this call layersControl_ can be
  // used without a null test.
  ShowLayersControl(false);
  layersControl_->FindWarstwaClick(FindWarstwaSB);
}

void TMainFormImp::RefreshLayersControl() {
  if (layersControl_ != nullptr) layersControl_->RefreshTree();
}

void TMainFormImp::UpdateLayersControl() {
  if (layersControl_ != nullptr) layersControl_->UpdateControls();
}

void TMainFormImp::LayersControlClosed() {
  // The host's pointer is cleared only if it still names this panel, so another panel registered
  // meanwhile keeps its place.
  if (LayerTreeHost().Panel == layersControl_) LayerTreeHost().Panel = nullptr;
  layersControl_ = nullptr;
}

void TMainFormImp::FreeLayersControl() {
  // The member is cleared before the panel is removed, so anything that calls back into the frame
  // during the removal no longer finds the dying panel.
  TWarstwyControl* panel = std::exchange(layersControl_, nullptr);
  if (panel == nullptr) return;
  if (LayerTreeHost().Panel == panel) LayerTreeHost().Panel = nullptr;
  RemoveComponent(panel);
}

TTvView* TMainFormImp::ActiveMapView() {
  TFrameDocumentI* document = ActiveDocument();
  return document != nullptr ? document->DocumentView() : nullptr;
}

// With the last document gone the panel is freed, even while the frame is being destroyed; that is
// why the count is tested before destroying_. An active child that is no TMDIChild leaves the
// panel on the view it had.
void TMainFormImp::FollowActiveDocument() {
  if (layersControl_ == nullptr) return;
  if (DocumentCount() == 0) {
    FreeLayersControl();
    return;
  }
  if (destroying_) return;
  TMDIChild* document = ActiveMDIDocument();
  if (document != nullptr) layersControl_->SetView(&document->View());
}
