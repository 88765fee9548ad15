/*
 * Passes each printed segment through an ordered list of outline groups, so that only its
 * uncovered pieces reach the canvas. Collect walks the layer tree, where each shown text sublayer
 * appends its groups, created by the factory that InstallPrintClipFactory puts into the tree's
 * host. SelectSublayer then switches the check groups on or off for the sublayer about to print,
 * and DrawClippedLine applies whatever is active. These steps share one TImpl, so groups must be
 * collected before a sublayer is selected.
 */
#include "printing/run/occlusion.h"

#include <utility>
#include <vector>

#include "drawing/drawparams.h"
#include "layers/tree/layertree.h"
#include "layers/tree/sublayer.h"
#include "layers/tree/treehost.h"
#include "printing/run/occlusiongroups.h"

// The groups in the order the text sublayers were met, and the drawing
// parameters the outlines are measured with.
struct TTextBoundsList::TImpl {
  std::unique_ptr<TDrawParams> Params;
  std::vector<std::unique_ptr<TClipBounds>> Groups;
};

TTextBoundsList::TTextBoundsList(std::unique_ptr<TDrawParams> Params) : impl_(std::make_unique<TImpl>()) {
  // Without the canvas's parameters texts are measured with the defaults.
  impl_->Params = Params ? std::move(Params) : std::make_unique<TDrawParams>();
}

TTextBoundsList::~TTextBoundsList() = default;

void TTextBoundsList::Collect(TObject* Root) {
  auto* node = dynamic_cast<TWarstwaOgolna*>(Root);
  if (node == nullptr) return;
  TCreateTextBounds walker(*this);
  walker.Execute(*node);
}

void TTextBoundsList::SelectSublayer(TObject* Sublayer) {
  auto* node = dynamic_cast<TWarstwaOgolna*>(Sublayer);
  if (node == nullptr) return;
  // Groups that are not TCheckClip hold for every sublayer and are passed over here.
  for (const std::unique_ptr<TClipBounds>& g : impl_->Groups)
    if (auto* check = dynamic_cast<TCheckClip*>(g.get())) check->Select(*node);
}

// An active check group counts as applying even before its outlines are collected, so false does
// not promise that a line will be cut.
bool TTextBoundsList::NothingApplies() const {
  for (const std::unique_ptr<TClipBounds>& g : impl_->Groups) {
    const auto* group = dynamic_cast<const TClipAll*>(g.get());
    if (group != nullptr && !group->IsIdle()) return false;
  }
  return true;
}

void TTextBoundsList::DrawClippedLine(const TRealEnds& Seg, TRealCanvas& Canvas) {
  TLineList lines(Seg);
  // The pieces left by one group are the input of the next, and no further group is tested once
  // the whole segment is hidden.
  for (const std::unique_ptr<TClipBounds>& g : impl_->Groups) {
    if (lines.Items.empty()) return;
    if (auto* group = dynamic_cast<TClipAll*>(g.get())) group->ClipLines(lines, impl_->Params.get());
  }
  for (const TRealEnds& piece : lines.Items) Canvas.LineOrDot(piece);
}

// --- TCreateTextBounds ---

TCreateTextBounds::TCreateTextBounds(TTextBoundsList& List) : TWalkLeaf(kMaskText), List(List) {}

void TCreateTextBounds::VisitLeaf(TWarstwaOgolna& Node) {
  auto* texts = dynamic_cast<TPodwarstwaTextowa*>(&Node);
  if (texts == nullptr || !texts->IsShown()) return;
  texts->BuildClipTests(List.impl_->Groups, List.impl_->Params.get());
}

// --- The factory the text sublayers build their groups with ---

namespace {

class TPrintClipFactory final : public TClipFactoryI {
 public:
  std::unique_ptr<TClipBounds> MakeClipAll(TPodwarstwaTextowa&,
                                           std::vector<std::unique_ptr<TClipBounds>> Outlines) override {
    return std::make_unique<TClipAll>(std::move(Outlines));
  }
  std::unique_ptr<TClipBounds> MakeLayerClip(TPodwarstwaTextowa& Texts, TWarstwa& Layer) override {
    return std::make_unique<TWarstwaCheckClip>(Texts, Layer);
  }
  std::unique_ptr<TClipBounds> MakeSublayerClip(TPodwarstwaTextowa& Texts, std::uint8_t Count,
                                                const std::uint8_t (&Numbers)[10], TWarstwa& Layer) override {
    return std::make_unique<TPodwarstwaCheckClip>(Texts, Count, Numbers, Layer);
  }
};

}  // namespace

void InstallPrintClipFactory() {
  // The host is given a bare address, so the factory is static; installing twice stores the same
  // one.
  static TPrintClipFactory factory;
  LayerTreeHost().Clips = &factory;
}
