// The view's active sublayers, the layer panel's tree, the overlay painter,
// the entry points of the view's markers and the measurement window.
#include <cmath>
#include <exception>
#include <string>
#include <utility>

#include "foundation/errors.h"
#include "layers/tree/layertree.h"
#include "layers/tree/sublayer.h"
#include "layers/tree/treehost.h"
#include "platform/gui/controls/controls.h"
#include "platform/gui/controls/controls_grids.h"
#include "view/core/tvview.h"
#include "view/core/viewwalkers.h"

namespace {

constexpr char kReadOnlyActivation[] = "Próba uaktywnienia warstwy tylko do odczytu";

}  // namespace

void TTvView::PostActiveChanged() { PostMainFormNotify(kMainFormActiveChanged); }

// Line and text sublayers have separate slots, so activating one kind leaves the other active.
// Null empties both. Presets belonging to a changed slot have their Flags reset, and the caption
// and the main form are told last, when the new state is complete.
void TTvView::SetActivePodwarstwa(TWarstwaOgolna* Sub) {
  if (Sub == nullptr) {
    if (ActiveLine != nullptr) ActiveLine->SetActive(false);
    if (ActiveText != nullptr) ActiveText->SetActive(false);
    ActiveLine = nullptr;
    ActiveText = nullptr;
    LinePresets.Flags = 0;
    TextPresets.Flags = 0;
    UpdateCaption();
    PostActiveChanged();
    return;
  }
  // Refused before anything is changed, so the sublayers active until now stay active when this
  // throws.
  if (Sub->IsReadOnly()) throw ETolvikaError(kReadOnlyActivation);
  // Already active: no redraw, no notification, and the presets keep their Flags.
  if (Sub == ActiveLine || Sub == ActiveText) return;

  // Activating a hidden sublayer shows it; only that sublayer is drawn.
  auto makeShown = [this](TPodwarstwa& S) {
    // IsShown is compared before and after the call, so a redraw is queued only when the
    // sublayer's shown state really changed.
    const bool wasShown = S.IsShown();
    S.SetVisible(true);
    if (S.IsShown() != wasShown) QueueRedraw(&S);
  };
  if (auto* line = dynamic_cast<TPodwarstwaLiniowa*>(Sub)) {
    if (ActiveLine != nullptr) ActiveLine->SetActive(false);
    ActiveLine = line;
    line->SetActive(true);
    makeShown(*line);
    LinePresets.Flags = 0;
  } else if (auto* text = dynamic_cast<TPodwarstwaTextowa*>(Sub)) {
    if (ActiveText != nullptr) ActiveText->SetActive(false);
    ActiveText = text;
    text->SetActive(true);
    makeShown(*text);
    TextPresets.Flags = 0;
  }
  UpdateCaption();
  PostActiveChanged();
}

// Acts only on a sublayer that is active; for any other node neither the caption nor the main form
// is touched. The other slot keeps its sublayer.
void TTvView::ReleaseActiveWarstwa(TWarstwaOgolna* Sub) {
  if (Sub == nullptr) return;
  if (Sub == ActiveLine) {
    ActiveLine->SetActive(false);
    ActiveLine = nullptr;
    LinePresets.Flags = 0;
  } else if (Sub == ActiveText) {
    ActiveText->SetActive(false);
    ActiveText = nullptr;
    TextPresets.Flags = 0;
  } else {
    return;
  }
  UpdateCaption();
  PostActiveChanged();
}

void TTvView::SetActiveWarstwa(TWarstwaOgolna* Node) {
  // The panel clears its tree next: no node may keep an item of it.
  root_->DetachTreeNode();
  ActiveNode = Node;
}

void TTvView::FillLayerTree(platform::TTreeView& Tree) {
  // The tree is filled first, because the selection below looks for the active node's item in it.
  platform::TTreeNode* rootItem = root_->AddTreeNode(Tree, nullptr);
  platform::TTreeNode* item = ActiveNode != nullptr ? ActiveNode->GetTreeNode() : nullptr;
  // An item of another tree (a dialog's, attached over the panel's) is not
  // this tree's to select.
  if (item == nullptr || &item->TreeView() != &Tree) item = rootItem;
  if (item != nullptr) Tree.SetSelected(item);
}

// Only the root's direct children are tested against Mask. The root gets no item of its own here,
// so each child that passes is added without a parent item.
void TTvView::FillLayerTreeByType(platform::TTreeView& Tree, std::uint32_t Mask) {
  for (int i = 0; i < root_->GetCount(); ++i) {
    TWarstwaOgolna* child = root_->GetItem(i);
    if ((child->GetTypeMask() & Mask) != 0) child->AddTreeNode(Tree, nullptr);
  }
}

// For a root named "Map" with the active sublayers "Roads" and "Names" the caption is "Map -
// Roads, Names"; with the text sublayer alone it is "Map - Names", and with none just "Map".
void TTvView::UpdateCaption() {
  std::string caption = root_->Name;
  if (ActiveLine != nullptr || ActiveText != nullptr) {
    caption += " - ";
    if (ActiveLine != nullptr) caption += ActiveLine->GetDescription();
    if (ActiveLine != nullptr && ActiveText != nullptr) caption += ", ";
    if (ActiveText != nullptr) caption += ActiveText->GetDescription();
  }
  Document().SetDocumentCaption(caption);
}

// A sublayer that is read-only by now adds nothing, even though it is still active. Masks 1 and 2
// combine to 3, and 0 means that no active sublayer can be written.
std::uint32_t TTvView::ActiveTypeMask() {
  std::uint32_t mask = 0;
  if (ActiveLine != nullptr && !ActiveLine->IsReadOnly()) mask |= ActiveLine->GetTypeMask();
  if (ActiveText != nullptr && !ActiveText->IsReadOnly()) mask |= ActiveText->GetTypeMask();
  return mask;
}

void TTvView::SaveActiveWarstwy() {
  // The text sublayer's changes are written even when the line sublayer's
  // could not be; the caller hears of the first failure.
  std::exception_ptr failure;
  // The casts give the braced list a single element type; with two different pointer types it
  // would not compile.
  for (TPodwarstwa* sub : {static_cast<TPodwarstwa*>(ActiveLine), static_cast<TPodwarstwa*>(ActiveText)}) {
    if (sub == nullptr) continue;
    try {
      sub->Save();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

// True means that closing may go on. A cancelled save query ends the matter before the plugins are
// asked; without a root they alone decide.
bool TTvView::QuerySaveAll() {
  if (Root() != nullptr) {
    TQuerySave query;
    query.Execute(*Root());
    if (query.Cancelled) return false;
  }
  return ViewServices().PluginsCanClose(*this);
}

// --- Overlay --------------------------------------------------------------------

void TTvView::SetPaintInPaint(std::unique_ptr<TOverlayPainter> Painter) {
  // PaintItems owns the painter and overlayPainter_ merely points at it. The pointer is therefore
  // cleared before the entry is erased, so that it does not outlive the object. A null Painter
  // just removes the old overlay.
  if (overlayPainter_ != nullptr) {
    InvalidateAll();
    TPaintItem* old = std::exchange(overlayPainter_, nullptr);
    std::erase_if(PaintItems, [old](const std::unique_ptr<TPaintItem>& Item) { return Item.get() == old; });
  }
  if (Painter) {
    // Taken before the move, which leaves Painter empty.
    overlayPainter_ = Painter.get();
    PaintItems.push_back(std::move(Painter));
    InvalidateAll();
  }
}

bool TTvView::OverlayVisible() const { return overlayPainter_ != nullptr && overlayPainter_->Shown; }

void TTvView::SetOverlayVisible(bool Visible) {
  // Setting the state it already has causes no repaint.
  if (overlayPainter_ == nullptr || overlayPainter_->Shown == Visible) return;
  overlayPainter_->Shown = Visible;
  InvalidateAll();
}

// The overlay's rectangle is not used to limit the area: the painter may
// draw beyond what it states.
void TTvView::InvalidateOverlay() { InvalidateAll(); }

// --- Markers --------------------------------------------------------------------

void TTvView::ClearLastViewMarker() {
  // The last marker is the one most recently placed at the end of ViewMarkers; with an empty list
  // this call and the two below do nothing.
  if (!ViewMarkers.empty()) ViewMarkers.back()->Clear();
}

void TTvView::AddToLastViewMarker(double X, double Y) {
  if (!ViewMarkers.empty()) ViewMarkers.back()->AddPoint(X, Y);
}

void TTvView::ShowLastViewMarker() {
  if (ViewMarkers.empty()) return;
  TViewMarkerI& marker = *ViewMarkers.back();
  marker.SelectVisible(*Dims());
  marker.ResetVisible();
}

void TTvView::MakeMarkersCurrent() {
  for (auto& marker : ViewMarkers) marker->MakeCurrent();
  if (rectMarker_ != nullptr) rectMarker_->MakeCurrent();
  if (polygonMarker_ != nullptr) polygonMarker_->MakeCurrent();
  ViewServices().ShowRulerScale(Dims()->ScaleY);
  if (krzyz_) krzyz_->UpdateButton(true);
}

void TTvView::ViewMarkerCommand(std::int32_t Index, std::int32_t Tag) {
  // Index may come in out of range and is then ignored: with two markers 0 and 1 are passed on,
  // while -1 and 2 are not.
  if (Index < 0 || static_cast<std::size_t>(Index) >= ViewMarkers.size()) return;
  ViewMarkers[static_cast<std::size_t>(Index)]->Command(Tag);
}
