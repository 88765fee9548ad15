#include "layerui/treeform.h"

#include "layers/tree/layertree.h"
#include "platform/gui/controls/controls_grids.h"
#include "platform/gui/controls/controls_std.h"
#include "view/core/tvview.h"

using namespace platform;

namespace {

TLayerPanelOwnerI*& OwnerSlot() {
  static TLayerPanelOwnerI* owner = nullptr;
  return owner;
}

}  // namespace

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
  ExpandAll->SetFlat(true);
  // A toggle: it stays down until pressed again.
  ExpandAll->SetGroupIndex(1);
  ExpandAll->SetAllowAllUp(true);
  ExpandAll->SetHint("Rozwiń/zwiń drzewo");
  ExpandAll->SetShowHint(true);
  ExpandAll->OnClick = [this](TComponent&) { ExpandAllClick(); };
  WarstwyTree = Create<TTreeView>(this, "WarstwyTree");
  WarstwyTree->SetReadOnly(true);
  WarstwyTree->SetIndent(35);
}

TTreeForm::~TTreeForm() = default;

TWarstwaOgolna* TTreeForm::NodeOf(const TTreeNode* Item) {
  return Item != nullptr ? static_cast<TWarstwaOgolna*>(Item->Data()) : nullptr;
}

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
  const bool expand = ExpandAll->Down();
  for (int i = 0; i < WarstwyTree->TopCount(); ++i) {
    TTreeNode* top = WarstwyTree->TopItems(i);
    if (expand) top->Expand(true);
    else top->Collapse(true);
  }
}

void TTreeForm::UpdateImages(TTreeNode& Item) {
  if (TWarstwaOgolna* node = NodeOf(&Item)) {
    Item.SetImageIndex(node->GetImageIndex());
    Item.SetSelectedIndex(node->GetImageIndex());
  }
}

// --- TWarstwyTreeForm -----------------------------------------------------------

TWarstwyTreeForm::TWarstwyTreeForm() {
  SetCaption("WarstwyTreeForm");
  if (TLayerPanelOwnerI* owner = LayerPanelOwner()) owner->FreeLayersControl();
}

TWarstwyTreeForm::~TWarstwyTreeForm() { ReleaseNodes(); }

void TWarstwyTreeForm::ReleaseNodes() {
  if (view_ != nullptr && !view_->Destroying()) view_->SetActiveWarstwa(nullptr);
  view_ = nullptr;
}

void TWarstwyTreeForm::FillTree(TTvView& View, bool All) {
  view_ = &View;
  TBazaWarstw* root = View.Root();
  if (root == nullptr) return;
  TTreeView::TUpdateLock lock(*WarstwyTree);
  for (int i = 0; i < root->GetCount(); ++i) {
    TWarstwaOgolna* child = root->GetItem(i);
    if (!All && (child->GetTypeMask() & kNonVectorKinds) != 0) continue;
    child->AddTreeNode(*WarstwyTree, nullptr);
  }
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
  BitBtn3->SetBounds(184, 348, 83, 27);
  SetActiveControl(WarstwyTree);
}

void TWarstwyBrowse::WarstwyTreeChange() { PathP->SetCaption(GetSelectedPath()); }

void TWarstwyBrowse::BitBtn1Click() {
  TTreeNode* item = WarstwyTree->Selected();
  if (item == nullptr) {
    SetModalResult(mrNone);
    return;
  }
  ChosenNode = NodeOf(item);
  ChosenPath = GetSelectedPath();
}
