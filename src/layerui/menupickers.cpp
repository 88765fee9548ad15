/*
 * Turns backslash paths into nodes of the layer tree and back, and offers two modal forms for
 * picking a node. A form fills its tree, walks the given path to select a starting node, and on
 * closing converts the selected node into its public result fields, which callers read after
 * ShowModal. The layer form extends the general one by splitting the choice into catalogue, layer
 * and sublayer.
 */
#include "layerui/menupickers.h"

#include "foundation/text/numtext.h"
#include "layers/tree/layertree.h"
#include "layers/tree/sublayer.h"
#include "platform/files/codepage.h"
#include "platform/gui/controls/controls_grids.h"
#include "platform/gui/controls/controls_std.h"
#include "view/core/tvview.h"

using namespace platform;

namespace {

// The child of group that the name matches among those of the kinds asked
// for, or null.
TWarstwaOgolna* MatchingChild(const TGrupaWarstw& group, std::string_view name, std::uint32_t kindMask) {
  // A sublayer can be addressed by number as well as by name, so the name is converted once,
  // before the loop.
  std::int32_t number = 0;
  const bool isNumber = TryStrToInt(name, number);
  for (int i = 0; i < group.GetCount(); ++i) {
    TWarstwaOgolna* child = group.GetItem(i);
    // The mask applies at every level of the walk, so a group on the way must pass it too, and a
    // child of the right name but the wrong kind is passed over.
    if (child == nullptr || (child->GetTypeMask() & kindMask) == 0) continue;
    if (SameText(child->Name, name)) return child;
    if (isNumber && dynamic_cast<const TPodwarstwa*>(child) != nullptr && child->GetNumber() == number)
      return child;
  }
  return nullptr;
}

// Calls visit for each node the walk along path reaches, in order.
template <class Visit>
TWarstwaOgolna* Walk(TBazaWarstw& root, std::string_view path, std::uint32_t kindMask, Visit visit) {
  // A copy, so that both kinds of slash can be made one. The string views below point into it.
  std::string names(path);
  for (char& c : names) {
    if (c == '/') c = '\\';
  }
  std::string_view rest(names);
  // Accepts both "\K\W", the form MenuPickerPathOf produces, and "K\W".
  if (!rest.empty() && rest.front() == '\\') rest.remove_prefix(1);
  TGrupaWarstw* group = &root;
  TWarstwaOgolna* last = nullptr;
  for (int depth = 0; depth < kMenuPickerMaxDepth && group != nullptr; ++depth) {
    const std::size_t cut = rest.find('\\');
    const std::string_view name = rest.substr(0, cut);
    TWarstwaOgolna* match = MatchingChild(*group, name, kindMask);
    // A failed match is not an error: the walk stops and the deepest node reached is returned. If
    // W has no sublayer 3, "K\W\3" gives W; if K is missing, the result is null.
    if (match == nullptr || !visit(*match)) break;
    last = match;
    // A node that is no group ends the loop, and whatever is left of the path is ignored.
    group = match->IsGroup() ? dynamic_cast<TGrupaWarstw*>(match) : nullptr;
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  return last;
}

}  // namespace

TWarstwaOgolna* WalkMenuPickerPath(TBazaWarstw& root, std::string_view path, std::uint32_t kindMask) {
  return Walk(root, path, kindMask, [](TWarstwaOgolna&) { return true; });
}

std::string MenuPickerPathOf(const TWarstwaOgolna& node, const TBazaWarstw& root) {
  std::string path;
  const TWarstwaOgolna* n = &node;
  // A layer tree is a few levels deep; the bound only keeps a broken owner
  // chain from running on.
  for (int depth = 0; n != &root; ++depth) {
    // A node that does not hang under root, or a chain that is too deep, gives an empty path, as
    // does root itself.
    if (n == nullptr || depth >= kMenuPickerMaxDepth) return {};
    // Sublayers are written by number, which MatchingChild accepts when the path is walked again.
    const std::string part = dynamic_cast<const TPodwarstwa*>(n) != nullptr ? std::to_string(n->GetNumber()) : n->Name;
    // Built from the node upwards: "\3", then "\W\3", then "\K\W\3".
    path = "\\" + part + path;
    n = n->Owner;
  }
  return path;
}

// --- TExplorerSelectWnd ---------------------------------------------------------

TExplorerSelectWnd::TExplorerSelectWnd(TComponent* /*owner*/, const std::string& path, std::uint32_t kindMask,
                                       bool allKinds) {
  SetCaption("Wybór warstwy");
  SetFormStyle(TFormStyle::StayOnTop);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(271);
  SetClientHeight(382);
  Panel3->SetBounds(4, 4, 263, 28);
  WarstwyTree->SetBounds(4, 36, 263, 304);
  WarstwyTree->SetShowStateImages(false);
  OKBtn = Create<TBitBtn>(this, "OKBtn");
  OKBtn->SetKind(TBitBtnKind::OK);
  OKBtn->SetCaption("&OK");
  OKBtn->SetBounds(94, 348, 83, 27);
  CancelBtn = Create<TBitBtn>(this, "CancelBtn");
  CancelBtn->SetKind(TBitBtnKind::Cancel);
  CancelBtn->SetCaption("&Anuluj");
  CancelBtn->SetBounds(184, 348, 83, 27);
  SetActiveControl(WarstwyTree);

  TTvView* view = ActiveMapView();
  if (view == nullptr) return;
  // Must precede the walk, which needs the tree nodes that filling creates.
  FillTree(*view, allKinds);
  if (view->Root() == nullptr) return;
  Walk(*view->Root(), path, kindMask, [this](TWarstwaOgolna& node) {
    TTreeNode* item = node.GetTreeNode();
    // A node the tree leaves out ends the walk where it stands.
    if (item == nullptr || &item->TreeView() != WarstwyTree) return false;
    WarstwyTree->SetSelected(item);
    // Opens each level on the way down; the last node reached stays selected.
    item->Expand(false);
    return true;
  });
}

void TExplorerSelectWnd::DoClose(TCloseAction& action) {
  TWarstwyTreeForm::DoClose(action);
  // Virtual, so a derived form adds its own results while the tree selection can still be read.
  FormCloseResult(ModalResult());
}

TWarstwaOgolna* TExplorerSelectWnd::ChosenNode(int modalResult) const {
  if (modalResult != mrOk) return nullptr;
  return NodeOf(WarstwyTree->Selected());
}

void TExplorerSelectWnd::FormCloseResult(int modalResult) {
  // Cleared first, so a cancelled form or an empty selection leaves an empty path.
  SelectedPath.clear();
  TWarstwaOgolna* node = ChosenNode(modalResult);
  if (node != nullptr && View() != nullptr && View()->Root() != nullptr)
    SelectedPath = MenuPickerPathOf(*node, *View()->Root());
}

// --- TLayerExplorerSelectWnd ----------------------------------------------------

TLayerExplorerSelectWnd::TLayerExplorerSelectWnd(TComponent* owner, std::uint32_t kindMask, const std::string& path)
    : TExplorerSelectWnd(owner, path, kindMask, false) {}

void TLayerExplorerSelectWnd::FormCloseResult(int modalResult) {
  TExplorerSelectWnd::FormCloseResult(modalResult);
  SelectedCatalogue.clear();
  SelectedLayer.clear();
  SelectedSubLayer = -1;
  TWarstwaOgolna* node = ChosenNode(modalResult);
  if (node == nullptr) return;
  // Climbs from the chosen node, recording each level it recognises. Choosing sublayer 3 of layer
  // W in catalogue K fills all three fields; choosing K alone leaves the layer empty and the
  // sublayer at -1. A null owner is harmless, as dynamic_cast of null gives null.
  if (dynamic_cast<TPodwarstwa*>(node) != nullptr) {
    SelectedSubLayer = node->GetNumber();
    node = node->Owner;
  }
  if (dynamic_cast<TWarstwa*>(node) != nullptr) {
    SelectedLayer = node->Name;
    node = node->Owner;
  }
  if (dynamic_cast<TKatalogWarstw*>(node) != nullptr) SelectedCatalogue = node->Name;
}
