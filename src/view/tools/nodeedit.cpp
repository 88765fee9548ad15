// Node editing: the node block, the node drag tool and the view's command
// "Wskaż węzeł".
#include "view/tools/nodeedit.h"

#include <memory>
#include <string>
#include <utility>

#include "foundation/errors.h"
#include "layers/tree/layernode.h"
#include "layers/tree/sublayer.h"
#include "objects/grobj.h"
#include "objects/libraries/styledcanvas.h"
#include "view/blocks/blockselect.h"
#include "view/tools/pointtools.h"
#include "view/markers/search.h"
#include "view/core/tvview.h"
#include "view/core/viewcfg.h"

namespace {

// The elements ending on the node that may move: those of read-only
// sublayers stay where they are, as they do for every other edit.
class TWritableNodeToBlock : public TPointToBlock {
public:
  using TPointToBlock::TPointToBlock;

protected:
  bool Test(TEGraphObj& Obj) override {
    return CurrentSublayer() != nullptr && !CurrentSublayer()->IsReadOnly() && TPointToBlock::Test(Obj);
  }
};

}  // namespace

// --- TMoveNodeBlock ----------------------------------------------------------------

TMoveNodeBlock::TMoveNodeBlock(const TRealPoint& Vertex, TTvView* View, std::string Name)
    : TBlock(std::move(Name), View) {
  SetRefPoint1(Vertex);
}

std::int32_t TMoveNodeBlock::AddMember(TEGraphObj*, TPodwarstwa*) { return -1; }

std::int32_t TMoveNodeBlock::AddMemberUnchecked(TEGraphObj* Obj, TPodwarstwa* Sublayer) {
  const std::int32_t index = TBlock::AddMemberUnchecked(Obj, Sublayer);
  const int vertex = Obj->EndPointIndex(RefPoint1());
  if (index >= 0 && static_cast<std::size_t>(index) <= vertexIndices_.size())
    vertexIndices_.insert(vertexIndices_.begin() + index, vertex);
  else
    vertexIndices_.push_back(vertex);
  return index;
}

std::int32_t TMoveNodeBlock::AddMembersUnchecked(std::span<TEGraphObj* const> Objs, TPodwarstwa* Sublayer,
                                                 const TRealRect&) {
  std::int32_t first = -1;
  for (TEGraphObj* obj : Objs) {
    const std::int32_t index = AddMemberUnchecked(obj, Sublayer);
    if (first < 0) first = index;
  }
  return first;
}

int TMoveNodeBlock::VertexIndex(std::int32_t Index) const {
  if (Index < 0 || static_cast<std::size_t>(Index) >= vertexIndices_.size()) return 0;
  return vertexIndices_[static_cast<std::size_t>(Index)];
}

void TMoveNodeBlock::DrawVertexMoved(TRealCanvas& Canvas, const TAffineMatrix& M) {
  std::lock_guard<std::recursive_mutex> guard(Members().Lock());
  TPodwarstwa* previous = nullptr;
  for (std::int32_t i = 0; i < Count(); ++i) {
    TEGraphObj* obj = Member(i);
    TPodwarstwa* sublayer = MemberSublayer(i);
    if (sublayer != previous) {
      sublayer->PrepareCanvas(Canvas);
      previous = sublayer;
    }
    if (obj->IsSimpleDraw()) Canvas.RestoreCanvasState();
    obj->DrawPointTransformed(Canvas, VertexIndex(i), M);
  }
}

void TMoveNodeBlock::MoveVertex(TEGraphObj& Obj, const TAffineMatrix& M, std::int32_t Index) {
  Obj.TransformPoint(VertexIndex(Index), M);
}

std::unique_ptr<TBlockUndo> TMoveNodeBlock::Execute(std::int32_t Stamp, const TAffineMatrix& M) {
  const TRealPoint before = RefPoint1();
  const TRealPoint after = AffineTransformPoint(M, before);
  SetRefPoint1(after);
  auto undo = std::make_unique<TBlockUndo>(kNodeUndoName, this, before, RefPoint2(), after, RefPoint2());
  try {
    TransformMembersWithUndo(Stamp, M, *undo,
                             [this](TEGraphObj& Obj, const TAffineMatrix& T, std::int32_t I) { MoveVertex(Obj, T, I); });
  } catch (...) {
    SetRefPoint1(before);
    throw;
  }
  return undo;
}

void TMoveNodeBlock::Transform(std::int32_t Stamp, const TAffineMatrix& M) {
  SetRefPoint1(AffineTransformPoint(M, RefPoint1()));
  TransformMembers(Stamp, M, [this](TEGraphObj& Obj, const TAffineMatrix& T, std::int32_t I) { MoveVertex(Obj, T, I); });
}

// --- TNodeMoveKrzyz ----------------------------------------------------------------

TNodeMoveKrzyz::TNodeMoveKrzyz(std::uint32_t Status, TMoveNodeBlock* Block, TKrzyzPointEvent OnPoint)
    : TBlockMoveKrzyz(Status, Block, std::move(OnPoint)) {}

void TNodeMoveKrzyz::DrawCursor() {
  TMoveNodeBlock* block = NodeBlock();
  if (Moved == 0 || Canvas == nullptr || block == nullptr) return;
  Canvas->RestoreCanvasState();
  block->DrawVertexMoved(*Canvas, Transform());
  Canvas->FlushLines();
}

// --- The view's command ------------------------------------------------------------

void TTvView::CmdEditNode() {
  CheckEditMode();
  auto tool = std::make_unique<TWskKoloKrzyz>(0, [this](TKrzyz* Sender) { return NodePicked(Sender); });
  tool->SetHint(kNodePickHint);
  tool->Extra = IsEditMode() ? 1 : 0;
  SetKrzyz(std::move(tool));
}

bool TTvView::NodePicked(TKrzyz* Tool) {
  CheckEditMode();
  // A drag still under way (its tool ended without a point) lets its
  // block go first.
  ReleaseNodeBlock();
  TRealPoint at;
  Tool->GetPoint(at);
  TSearch& s = Search();
  s.Reset();
  s.SearchKind = TSearch::kPointSubset;
  s.TypeMask = kMaskText | kMaskLine;
  // In edit mode only the active sublayers' elements can move: a nearer
  // point of another sublayer must not take the pick from them.
  s.RestrictToActive = IsEditMode();
  TSearchHit hit;
  s.Run(at, static_cast<THintKrzyz*>(Tool)->GetCelownikSize(), hit);
  if (hit.Sublayer == nullptr || hit.Object == nullptr) {
    ClearSearchHit(hit);
    return false;
  }
  TPointRec nearest{};
  hit.Object->NearestPoint(at, nearest);
  ClearSearchHit(hit);
  const TRealPoint node{nearest.X, nearest.Y};

  auto made = std::make_unique<TMoveNodeBlock>(node, this, std::string{});
  TMoveNodeBlock* block = made.get();
  BlockManager().AddBlock(std::move(made));
  nodeBlock_ = block;

  // The point search over the line and text sublayers (the active ones in
  // edit mode) takes every element with an end on the node, the block's
  // reference point 1, that its sublayer lets change; it leaves no hit.
  s.Reset();
  s.RestrictToActive = IsEditMode();
  try {
    TSearchHit gathered;
    s.Execute(std::make_unique<TWritableNodeToBlock>(*block), gathered);
    ClearSearchHit(gathered);
  } catch (const ECanceled&) {
    // What was gathered before the cancel is moved.
  } catch (...) {
    ReleaseNodeBlock();
    throw;
  }
  if (block->Count() == 0) {
    ReleaseNodeBlock();
    return false;
  }
  block->HideSelection(ColorToRGB(TvViewCfg().KolorTla));

  auto mover = std::make_unique<TNodeMoveKrzyz>(status_, block, [this](TKrzyz* Sender) { return NodeMoved(Sender); });
  mover->SetHint(kNodeMoveHint);
  mover->OnFinish = [this](TKrzyz*, std::int32_t) { ReleaseNodeBlock(); };
  Tool->StartNestedInner(std::move(mover));
  return false;
}

bool TTvView::NodeMoved(TKrzyz* Tool) {
  auto* mover = static_cast<TNodeMoveKrzyz*>(Tool);
  TMoveNodeBlock* block = mover->NodeBlock();
  if (block == nullptr || block != nodeBlock_) return true;
  const std::int32_t stamp = IsOperatMode() ? ActiveOperat() : -1;
  const TAffineMatrix shift = mover->Transform();
  try {
    // Up to the limit the move is undone in one step; above it only after
    // the user agrees to lose the undo (and a refusal moves nothing).
    if (block->Count() <= kNodeUndoLimit) {
      std::unique_ptr<TBlockUndo> undo = block->Execute(stamp, shift);
      if (undo) GetUndoManager()->Add(std::move(undo));
    } else if (!block->ConfirmNoUndo()) {
      block->Transform(stamp, shift);
    }
  } catch (...) {
    ReleaseNodeBlock();
    throw;
  }
  ReleaseNodeBlock();
  StartRedraw();
  return true;
}

void TTvView::ReleaseNodeBlock() {
  TMoveNodeBlock* block = nodeBlock_;
  nodeBlock_ = nullptr;
  if (block == nullptr) return;
  TBlockManager* manager = ExistingBlockManager();
  if (manager == nullptr) return;
  // The manager may have let it go with the view's other blocks already.
  for (std::int32_t i = 1; i < manager->NameCount(); ++i) {
    if (manager->Block(i) != block) continue;
    block->ShowSelection();
    manager->RemoveBlock(block);
    return;
  }
}
