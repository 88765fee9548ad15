// The family of forms that show the layer tree of a map document so that the
// user can look at it or pick a node: the layer panel and every
// layer-choosing dialog derive from it.
//
// - TTreeForm: the tree, its node and state images and the expand button.
// - TWarstwyTreeForm: fills the tree from a view's root and gives the layer
//   nodes back when it goes (a layer node is shown in one tree at a time, so
//   creating one frees the layer panel first).
// - TWarstwyBrowse: picks one node and shows its path ("Przeglądaj").
//
// The layer panel belongs to the main frame, above this library; the frame
// installs a TLayerPanelOwnerI through which these forms free it.
//
// GUI thread only. A form owns its controls; its tree's items point at layer
// nodes the view owns. A tree form lives for one modal use.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gui/forms/forms.h"

namespace platform {
class TBitBtn;
class TImageList;
class TPanel;
class TSpeedButton;
class TTreeNode;
class TTreeView;
}  // namespace platform
class TTvView;
class TWarstwaOgolna;

// What the tree forms need of the main frame. Not owned by the forms.
class TLayerPanelOwnerI {
 public:
  virtual ~TLayerPanelOwnerI() = default;
  // Frees the layer panel when there is one.
  virtual void FreeLayersControl() = 0;
  // The map view of the active map document; null when none is open.
  virtual TTvView* ActiveMapView() { return nullptr; }
};
// Null: no frame (the forms then free nothing).
void SetLayerPanelOwner(TLayerPanelOwnerI* Owner);
TLayerPanelOwnerI* LayerPanelOwner();
// The active map document's view through the installed owner; null without
// an owner or a map document.
TTvView* ActiveMapView();

// Layer-node kinds that are not vector layer catalogues: points,
// descriptions, connections, grid, sheet names, rasters, hatched areas and
// the rest. FillTree without all leaves such children of the root out.
inline constexpr std::uint32_t kNonVectorKinds = 0xFFF00;

class TTreeForm : public platform::TForm {
 public:
  TTreeForm();
  ~TTreeForm() override;

  // The layer node an item shows (none for none).
  static TWarstwaOgolna* NodeOf(const platform::TTreeNode* Item);
  // "/" and the name of each node from the root down to the selected one;
  // empty without a selection.
  std::string GetSelectedPath() const;
  // The path of Node built the same way.
  static std::string PathOf(const TWarstwaOgolna& Node);
  // Expands the whole tree when ExpandAll is down, collapses it otherwise,
  // with the form's painting locked meanwhile.
  void ExpandAllClick();

  platform::TTreeView* WarstwyTree = nullptr;
  platform::TPanel* Panel3 = nullptr;
  platform::TSpeedButton* ExpandAll = nullptr;

  // The node images of the layer trees, by a layer node's GetImageIndex
  // (0 to 32): each shows the node's kind, on the left, and for the kinds
  // whose index tells it whether the node is visible (an open or a struck
  // eye, the kind faded when hidden) and loaded (a green mark), on the
  // right; 32 by 16 pixels. Made once, on the GUI thread.
  static const platform::TImageList& NodeImages();
  static constexpr int kNodeImageCount = 33;

 protected:
  // An item's images follow its layer node (GetImageIndex).
  static void UpdateImages(platform::TTreeNode& Item);
  // Every item's images again (after nodes were shown, hidden, loaded or
  // unloaded), and the tree repainted.
  void RefreshImages();
};

class TWarstwyTreeForm : public TTreeForm {
 public:
  // Frees the layer panel through the frame: the layer nodes are about to be
  // attached to this form's tree.
  TWarstwyTreeForm();
  // Gives the layer nodes back to the view (unless it is being destroyed)
  // so that the panel or another tree can show them.
  ~TWarstwyTreeForm() override;

  // Each child of the view's root with its descendants as a top-level item,
  // in the root's order; without All a child with any kind of
  // kNonVectorKinds is left out. The root itself is not shown.
  void FillTree(TTvView& View, bool All);
  TTvView* View() const { return view_; }

 protected:
  void ReleaseNodes();

 private:
  TTvView* view_ = nullptr;
};

class TWarstwyBrowse : public TWarstwyTreeForm {
 public:
  TWarstwyBrowse();

  // The selected node's path into PathP.
  void WarstwyTreeChange();
  // OK: stays open without a selection; otherwise takes the node and path.
  void BitBtn1Click();

  platform::TPanel* PathP = nullptr;
  platform::TBitBtn* BitBtn1 = nullptr;
  platform::TBitBtn* BitBtn2 = nullptr;
  platform::TBitBtn* BitBtn3 = nullptr;

  // Results: none and empty until OK.
  TWarstwaOgolna* ChosenNode = nullptr;
  std::string ChosenPath;
};
