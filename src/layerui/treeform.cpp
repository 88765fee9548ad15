/*
 * Builds the windows that show a map document's layers as a tree and reads the user's choice back
 * from it. A constructor only makes the controls; FillTree then has the view's layer nodes add
 * their items, and from there an item's data pointer is the way back to its layer node, from which
 * images, paths and results are taken. The frame is reached through one shared owner pointer, read
 * when a TWarstwyTreeForm is made, so it has to be installed before that. The view kept by
 * FillTree is used again in the destructor, so the form has to go before the view's memory does.
 */
#include "layerui/treeform.h"

#include <memory>
#include <string>
#include <vector>

#include "controls/toolbars/toolpictures.h"
#include "layers/tree/layertree.h"
#include "platform/gui/controls/controls_grids.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/paint/imagelist.h"
#include "view/core/tvview.h"

using namespace platform;

namespace {

// Returns a reference so that the setter can assign through it. As a local static it is ready on
// first use, whatever the order in which other statics are set up.
TLayerPanelOwnerI*& OwnerSlot() {
  static TLayerPanelOwnerI* owner = nullptr;
  return owner;
}

// What a node image shows: the kind's drawing, and whether the index tells
// the node visible or hidden, loaded or not.
enum class TNodeVisibility { Untold, Visible, Hidden };
// One row of the table below. Kind is a picture name for PictureSvg. Loaded false draws no mark,
// which covers both a node that is not loaded and a kind whose index does not tell.
struct TNodeImageLook {
  const char* Kind;
  TNodeVisibility Visibility;
  bool Loaded;
};

constexpr TNodeVisibility kLookShown = TNodeVisibility::Visible;
constexpr TNodeVisibility kLookHidden = TNodeVisibility::Hidden;
constexpr TNodeVisibility kLookUntold = TNodeVisibility::Untold;

// By image index, as the layer nodes answer GetImageIndex: text sublayers
// and layers 1 to 4 and line ones 5 to 8 (1 + 2 x loaded + visible; the
// sheet grid's elements take 3, 4, 7 and 8 too), the catalogue 9, the root
// 10, the parcels bases 11 to 16, the sheet grid 17 and 18, rasters 19, 20
// and 32, hatched areas 21 to 24 and their groups 28 to 31, outside layers
// 25 to 27.
const TNodeImageLook kNodeImageLooks[TTreeForm::kNodeImageCount] = {
    {"node-generic", kLookUntold, false},       // 0
    {"node-text", kLookHidden, false},          // 1
    {"node-text", kLookShown, false},           // 2
    {"node-text", kLookHidden, true},           // 3
    {"node-text", kLookShown, true},            // 4
    {"node-line", kLookHidden, false},          // 5
    {"node-line", kLookShown, false},           // 6
    {"node-line", kLookHidden, true},           // 7
    {"node-line", kLookShown, true},            // 8
    {"node-catalogue", kLookUntold, false},     // 9
    {"node-base", kLookUntold, false},          // 10
    {"node-parcels", kLookShown, false},        // 11
    {"node-parcels", kLookShown, true},         // 12
    {"node-parcels", kLookHidden, false},       // 13
    {"node-parcels", kLookHidden, true},        // 14
    {"node-contours", kLookShown, false},       // 15
    {"node-contours", kLookShown, true},        // 16
    {"node-grid", kLookShown, false},           // 17
    {"node-grid", kLookHidden, false},          // 18
    {"raster", kLookShown, false},              // 19
    {"raster", kLookHidden, false},             // 20
    {"hatch", kLookShown, true},                // 21
    {"hatch", kLookHidden, true},               // 22
    {"hatch", kLookShown, false},               // 23
    {"hatch", kLookHidden, false},              // 24
    {"node-external", kLookShown, false},       // 25
    {"node-external", kLookHidden, false},      // 26
    {"node-external-group", kLookUntold, false}, // 27
    {"node-hatch-group", kLookShown, true},     // 28
    {"node-hatch-group", kLookHidden, true},    // 29
    {"node-hatch-group", kLookShown, false},    // 30
    {"node-hatch-group", kLookHidden, false},   // 31
    {"node-raster-new", kLookShown, false},     // 32
};

// Applied to the kind's drawing alone; the struck eye and the loaded mark keep full opacity.
constexpr double kHiddenKindOpacity = 0.4;

}  // namespace

// Only the pointer is stored and it replaces the previous one. An owner that goes away must be
// replaced by null first, or the next tree form would call through a dangling pointer.
void SetLayerPanelOwner(TLayerPanelOwnerI* Owner) { OwnerSlot() = Owner; }
TLayerPanelOwnerI* LayerPanelOwner() { return OwnerSlot(); }
TTvView* ActiveMapView() { return OwnerSlot() != nullptr ? OwnerSlot()->ActiveMapView() : nullptr; }

// --- TTreeForm ------------------------------------------------------------------

TTreeForm::TTreeForm() {
  SetCaption("TreeForm");
  SetBorderStyle(TFormBorderStyle::Dialog);
  Panel3 = Create<TPanel>(this, "Panel3");
  Panel3->SetBounds(0, 0, 40, 28);
  Panel3->SetCaption("");
  ExpandAll = Create<TSpeedButton>(Panel3, "ExpandAll");
  ExpandAll->SetBounds(2, 2, 24, 24);
  ExpandAll->SetCaption("+");
  SetButtonPicture(*ExpandAll, "expand-tree");
  ExpandAll->SetFlat(true);
  // A toggle: it stays down until pressed again.
  ExpandAll->SetGroupIndex(1);
  // Without this the only button of its group could not be released by a second click, and
  // ExpandAllClick would never get to collapse.
  ExpandAll->SetAllowAllUp(true);
  ExpandAll->SetHint("Rozwiń/zwiń drzewo");
  ExpandAll->SetShowHint(true);
  ExpandAll->OnClick = [this](TComponent&) { ExpandAllClick(); };
  WarstwyTree = Create<TTreeView>(this, "WarstwyTree");
  WarstwyTree->SetReadOnly(true);
  WarstwyTree->SetIndent(35);
  // The tree gets a pointer to one list shared by the tree forms. The list is a static that is not
  // rebuilt, so it outlasts any single form.
  WarstwyTree->SetImages(&NodeImages());
}

// The first call builds the list, later calls return the same one. One image is added per table
// row in row order, so an image's index is its row. Row 3, for instance, gives a text drawing at
// opacity 0.4 with the loaded mark in the same left square, and the struck eye from x = 16.
const TImageList& TTreeForm::NodeImages() {
  static const std::unique_ptr<TImageList> images = [] {
    auto list = std::make_unique<TImageList>(32, 16);
    const std::string visible = PictureSvg("node-visible");
    const std::string hidden = PictureSvg("node-hidden");
    const std::string loaded = PictureSvg("node-loaded");
    for (const TNodeImageLook& look : kNodeImageLooks) {
      const std::string kind = PictureSvg(look.Kind);
      std::vector<TSvgLayer> layers;
      layers.push_back({kind, 0, 0, 16, 16, look.Visibility == kLookHidden ? kHiddenKindOpacity : 1.0});
      if (look.Loaded) layers.push_back({loaded, 0, 0, 16, 16, 1.0});
      if (look.Visibility == kLookShown) layers.push_back({visible, 16, 0, 16, 16, 1.0});
      if (look.Visibility == kLookHidden) layers.push_back({hidden, 16, 0, 16, 16, 1.0});
      // A drawing the program lacks leaves an empty image in its place, so
      // that the indexes stay.
      if (list->AddSvg(layers) < 0) list->AddSvg({});
    }
    return list;
  }();
  return *images;
}

void TTreeForm::RefreshImages() {
  for (TTreeNode* n = WarstwyTree->GetFirstNode(); n != nullptr; n = n->GetNext()) UpdateImages(*n);
  WarstwyTree->Invalidate();
}

TTreeForm::~TTreeForm() = default;

// The cast is unchecked: whatever fills the tree must have stored a TWarstwaOgolna pointer as the
// item's data, not a pointer to some other type.
TWarstwaOgolna* TTreeForm::NodeOf(const TTreeNode* Item) {
  return Item != nullptr ? static_cast<TWarstwaOgolna*>(Item->Data()) : nullptr;
}

// Climbs the Owner chain and puts each name in front, so the topmost owner comes first: a node L
// in K in a root R gives "/R/K/L". The root's name is part of the path although FillTree shows no
// item for it. A "/" inside a name is not escaped.
std::string TTreeForm::PathOf(const TWarstwaOgolna& Node) {
  std::string path;
  for (const TWarstwaOgolna* n = &Node; n != nullptr; n = n->Owner) path = "/" + n->Name + path;
  return path;
}

std::string TTreeForm::GetSelectedPath() const {
  TWarstwaOgolna* node = NodeOf(WarstwyTree->Selected());
  return node != nullptr ? PathOf(*node) : std::string();
}

void TTreeForm::ExpandAllClick() {
  TTreeView::TUpdateLock lock(*WarstwyTree);
  // The button's state is read, not changed, so a call from code applies whatever state the button
  // is in.
  const bool expand = ExpandAll->Down();
  for (int i = 0; i < WarstwyTree->TopCount(); ++i) {
    TTreeNode* top = WarstwyTree->TopItems(i);
    // The true argument takes in all descendants, which is why looping over the top-level items is
    // enough.
    if (expand) top->Expand(true);
    else top->Collapse(true);
  }
}

void TTreeForm::UpdateImages(TTreeNode& Item) {
  if (TWarstwaOgolna* node = NodeOf(&Item)) {
    Item.SetImageIndex(node->GetImageIndex());
    // The same image for both states, so that selecting an item does not change its picture.
    Item.SetSelectedIndex(node->GetImageIndex());
  }
}

// --- TWarstwyTreeForm -----------------------------------------------------------

TWarstwyTreeForm::TWarstwyTreeForm() {
  SetCaption("WarstwyTreeForm");
  if (TLayerPanelOwnerI* owner = LayerPanelOwner()) owner->FreeLayersControl();
}

// The release has to run in this body, while the tree and its items still exist; the base parts
// that hold them are destroyed afterwards.
TWarstwyTreeForm::~TWarstwyTreeForm() { ReleaseNodes(); }

// Clearing view_ makes a second call do nothing. The Destroying test covers a form that goes while
// its view is being torn down, when the view must not be asked to change its active layer.
void TWarstwyTreeForm::ReleaseNodes() {
  if (view_ != nullptr && !view_->Destroying()) view_->SetActiveWarstwa(nullptr);
  view_ = nullptr;
}

void TWarstwyTreeForm::FillTree(TTvView& View, bool All) {
  // Kept before the root is checked, so View() answers and the release runs even when the view has
  // no root and the tree stays empty.
  view_ = &View;
  TBazaWarstw* root = View.Root();
  if (root == nullptr) return;
  TTreeView::TUpdateLock lock(*WarstwyTree);
  for (int i = 0; i < root->GetCount(); ++i) {
    TWarstwaOgolna* child = root->GetItem(i);
    // One shared bit is enough to leave a child out: a mask of 0x101 meets 0xFFF00 in 0x100 and is
    // skipped, while 0x01 meets it in nothing and stays.
    if (!All && (child->GetTypeMask() & kNonVectorKinds) != 0) continue;
    child->AddTreeNode(*WarstwyTree, nullptr);
  }
  // A separate pass over all items, because the loop above touches only the root's children while
  // their descendants need images too. The update lock still holds here.
  for (TTreeNode* n = WarstwyTree->GetFirstNode(); n != nullptr; n = n->GetNext()) UpdateImages(*n);
}

// --- TWarstwyBrowse -------------------------------------------------------------

TWarstwyBrowse::TWarstwyBrowse() {
  SetCaption("Przeglądaj");
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(271);
  SetClientHeight(382);
  PathP = Create<TPanel>(this, "PathP");
  PathP->SetBounds(4, 4, 263, 22);
  PathP->SetBevelOuter(TBevelCut::Lowered);
  PathP->SetAlignment(TAlignment::LeftJustify);
  PathP->SetCaption("");
  Panel3->SetBounds(4, 30, 263, 28);
  WarstwyTree->SetBounds(4, 60, 263, 280);
  WarstwyTree->SetShowStateImages(false);
  WarstwyTree->OnChange = [this](TComponent&, TTreeNode*) { WarstwyTreeChange(); };
  BitBtn1 = Create<TBitBtn>(this, "BitBtn1");
  BitBtn1->SetKind(TBitBtnKind::OK);
  BitBtn1->SetBounds(4, 348, 83, 27);
  BitBtn1->OnClick = [this](TComponent&) { BitBtn1Click(); };
  BitBtn2 = Create<TBitBtn>(this, "BitBtn2");
  BitBtn2->SetKind(TBitBtnKind::Cancel);
  BitBtn2->SetCaption("Anuluj");
  BitBtn2->SetBounds(94, 348, 83, 27);
  BitBtn3 = Create<TBitBtn>(this, "BitBtn3");
  BitBtn3->SetKind(TBitBtnKind::Help);
  BitBtn3->SetCaption("&Pomoc");
  // The three buttons fill the same width as the tree: 4 to 87, 94 to 177 and 184 to 267, leaving
  // the margin of 4 in the client width of 271.
  BitBtn3->SetBounds(184, 348, 83, 27);
  SetActiveControl(WarstwyTree);
}

void TWarstwyBrowse::WarstwyTreeChange() { PathP->SetCaption(GetSelectedPath()); }

void TWarstwyBrowse::BitBtn1Click() {
  TTreeNode* item = WarstwyTree->Selected();
  if (item == nullptr) {
    // Takes back the result the OK button would close the form with.
    SetModalResult(mrNone);
    return;
  }
  // The node still belongs to the view, so this pointer is good only as long as the view keeps the
  // node; the path is a copy of its own.
  ChosenNode = NodeOf(item);
  ChosenPath = GetSelectedPath();
}
