// The layer pickers of the menu editor's definition pages: a modal window
// with the layer tree of the active map document in which the user chooses
// a node for a grid row.
//
// - TExplorerSelectWnd: any node; its result is the node's path below the
//   view's root ("\K\L\3" for sublayer 3 of layer L of catalogue K).
// - TLayerExplorerSelectWnd: a node of the vector layer catalogues; its
//   results are the catalogue, layer and sublayer the node lies in.
//
// Both open on the node their start path names (see WalkMenuPickerPath) and
// fill their tree from ActiveMapView() (an empty tree without a map
// document). The caller makes one, runs ShowModal, reads the results after
// mrOk and frees it; the owner given is not used for ownership.
//
// GUI thread only. The window owns its controls; its tree's items point at
// layer nodes the view owns, given back when the window goes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "layerui/treeform.h"

namespace platform {
class TBitBtn;
class TComponent;
}  // namespace platform
class TBazaWarstw;
class TWarstwaOgolna;

// The node a picker's start path names below root, or null when its first
// name names nothing. Every "/" counts as "\", one leading "\" is dropped
// and the rest is cut at "\" into names; from root, each name is looked for
// among the children of the node reached so far whose type mask shares a
// bit with kindMask: a child matches when its name equals the text without
// regard to case (Polish letters included) or, for a sublayer, when its
// number equals the text read as an integer. The first match is taken; the
// walk goes on into a group and ends at any other node, at a name that
// matches nothing (the last match is the result) or after
// kMenuPickerMaxDepth names, so no path or tree can keep it going.
inline constexpr int kMenuPickerMaxDepth = 64;
TWarstwaOgolna* WalkMenuPickerPath(TBazaWarstw& root, std::string_view path, std::uint32_t kindMask);
// The path of node as the pickers give it: "\" and the name of each node
// from below root down to node, a sublayer by its number; empty for root
// itself or a node not under root.
std::string MenuPickerPathOf(const TWarstwaOgolna& node, const TBazaWarstw& root);

class TExplorerSelectWnd : public TWarstwyTreeForm {
 public:
  // allKinds: every top-level node is shown, else only the vector layer
  // catalogues. The nodes the walk along path passes are expanded one
  // level and the last one is selected.
  TExplorerSelectWnd(platform::TComponent* owner, const std::string& path, std::uint32_t kindMask, bool allKinds);

  // After mrOk with a selected node: its path (MenuPickerPathOf); else empty.
  std::string SelectedPath;
  platform::TBitBtn* OKBtn = nullptr;
  platform::TBitBtn* CancelBtn = nullptr;

 protected:
  // The form closes with modalResult: the results are taken.
  virtual void FormCloseResult(int modalResult);
  void DoClose(platform::TCloseAction& action) override;
  // The layer node of the selected tree item when the form closed with mrOk
  // and one is selected, else null.
  TWarstwaOgolna* ChosenNode(int modalResult) const;
};

class TLayerExplorerSelectWnd : public TExplorerSelectWnd {
 public:
  // Only the vector layer catalogues are shown.
  TLayerExplorerSelectWnd(platform::TComponent* owner, std::uint32_t kindMask, const std::string& path);

  // After mrOk with a selected node: the names of the catalogue and layer
  // and the sublayer number the node lies in or is (empty, -1 for what it
  // lies above, e.g. only the catalogue for a catalogue).
  std::string SelectedCatalogue;
  std::string SelectedLayer;
  std::int32_t SelectedSubLayer = -1;

 protected:
  void FormCloseResult(int modalResult) override;
};
