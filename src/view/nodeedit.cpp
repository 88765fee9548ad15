// Node editing: the node block, the node drag tool, the gathering search and
// the view's command "Wskaż węzeł".
#include "view/nodeedit.h"

#include <memory>
#include <string>
#include <utility>

#include "foundation/errors.h"
#include "layers/tree/layernode.h"
#include "layers/tree/searches.h"
#include "layers/tree/sublayer.h"
#include "objects/grobj.h"
#include "objects/styledcanvas.h"
#include "view/pointtools.h"
#include "view/search.h"
#include "view/tvview.h"
#include "view/viewcfg.h"

namespace {

// The half size of the window the gathering search looks in around the
// node; whether an element ends on the node is its own EndPointIndex.
constexpr double kNodeWindow = 0.001;

// Lists every element of the walked line and text sublayers whose start or
// end is the node into the node block. Nothing ever becomes the hit, so the
// walk goes through every sublayer in reach.
class TNodeGatherSearch : public TSubSetSearch {
public:
  explicit TNodeGatherSearch(TMoveNodeBlock& Block)
      : TSubSetSearch(Block.RefPoint1(), TRealPoint{kNodeWindow, kNodeWindow}, kMaskText | kMaskLine),
        block_(Block) {}

  void Search(TWarstwaOgolna& Node, TSearchHit& Hit) override {
    Hit.Sublayer = nullptr;
    if (auto* sublayer = dynamic_cast<TPodwarstwa*>(&Node)) {
      current_ = sublayer;
      sublayer->SearchInRect(*this, Hit);
      current_ = nullptr;
      Hit.Sublayer = nullptr;
      return;
    }
    // Groups walk their children through Check; blocks and other leaves
    // are no sublayers of the map.
    if (dynamic_cast<TGrupaWarstw*>(&Node) != nullptr) Node.Search(*this, Hit);
    Hit.Sublayer = nullptr;
  }

  bool Accept(TEGraphObj* Obj) override {
    // Only an element its sublayer holds can be changed through it; an
    // element made on the fly for the search is none.
    if (Obj == nullptr || current_ == nullptr || Obj->IsUnowned()) return false;
    if (Obj->EndPointIndex(Point) == 0) return false;
    if (block_.IndexOf(Obj) >= 0 || current_->IndexOfObject(Obj) < 0) return false;
    block_.AddMemberUnchecked(Obj, current_);
    return false;
  }

private:
  TMoveNodeBlock& block_;
  TPodwarstwa* current_ = nullptr;  // the sublayer being searched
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
    : TLatchKrzyz(Status, std::move(OnPoint)), block_(Block) {}

std::int32_t TNodeMoveKrzyz::Move(const TRealPoint& Point) {
  moved_ = 1;
  return TLatchKrzyz::Move(Point);
}

void TNodeMoveKrzyz::DrawCursor() {
  if (moved_ == 0 || Canvas == nullptr || block_ == nullptr) return;
  Canvas->RestoreCanvasState();
  block_->DrawVertexMoved(*Canvas, GetTransform());
  Canvas->FlushLines();
}

void TNodeMoveKrzyz::DrawMarker() {
  if (moved_ == 0 || Canvas == nullptr) return;
  Canvas->RestoreCanvasState();
  Canvas->Pen->SetWidth(1);
  Canvas->Pen->SetMode(0);
  ShowHide(CurrentEntry());
}

bool TNodeMoveKrzyz::AddPoint(const TLatchEntry& Entry) {
  HideAll();
  CurrentEntry() = Entry;
  moved_ = 1;
  return true;
}

TAffineMatrix TNodeMoveKrzyz::GetTransform() const {
  TAffineMatrix m;
  if (block_ == nullptr) return m;
  const TLatchEntry& at = CurrentEntry();
  const TRealPoint node = block_->RefPoint1();
  m.c = at.X - node.X;
  m.f = at.Y - node.Y;
  return m;
}

// --- Gathering -----------------------------------------------------------------

void GatherNodeMembers(TSearch& Search, TMoveNodeBlock& Block) {
  TSearchHit hit;
  Search.Execute(std::make_unique<TNodeGatherSearch>(Block), hit);
  ClearSearchHit(hit);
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

  s.Reset();
  s.RestrictToActive = IsEditMode();
  try {
    GatherNodeMembers(s, *block);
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
  TMoveNodeBlock* block = mover->Block();
  if (block == nullptr || block != nodeBlock_) return true;
  const std::int32_t stamp = IsOperatMode() ? ActiveOperat() : -1;
  const TAffineMatrix shift = mover->GetTransform();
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
