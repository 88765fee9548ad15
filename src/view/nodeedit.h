// Node editing: a node is a point where elements end or meet. The view's
// command "Wskaż węzeł" (TTvView::CmdEditNode) picks an element, takes its
// end nearest to the pick, gathers every element ending at that point into
// a node block and lets the user drag the point; every gathered element
// moves that end along, as one undo step "Modyfikacja węzła".
//
//   TMoveNodeBlock - the temporary block around one node: each member with
//                    the index of its end on the node (1 start, 2 end).
//   TNodeMoveKrzyz - the snapping tool that drags the node, drawing the
//                    members with that end moved.
//   GatherNodeMembers - puts every line-like element whose start or end is
//                    the node into a node block.
//
// GUI thread only. The block manager owns a node block while it is listed
// (AddBlock, RemoveBlock); the tool does not own its block; the sublayers
// own the members.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/geometry/realgeom.h"
#include "layers/tree/undo.h"
#include "view/blocks.h"
#include "view/latch.h"

class TRealCanvas;
class TSearch;

// The undo name and the hints of node editing.
inline constexpr const char* kNodeUndoName = "Modyfikacja węzła";
inline constexpr const char* kNodePickHint = "Wskaż węzeł";
inline constexpr const char* kNodeMoveHint = "Modyfikacja węzła";
// A node block of more members than this moves only without undo, after
// the user agrees (TBlock::ConfirmNoUndo asks above the same limit).
inline constexpr std::int32_t kNodeUndoLimit = 1024;

class TMoveNodeBlock : public TBlock {
public:
  // A block of View around Vertex (reference point 1); its origin marker
  // is never shown.
  TMoveNodeBlock(const TRealPoint& Vertex, TTvView* View, std::string Name);

  // Only unchecked adds are taken: -1.
  std::int32_t AddMember(TEGraphObj* Obj, TPodwarstwa* Sublayer) override;
  // Adds the pair and records which end of Obj lies on the node.
  std::int32_t AddMemberUnchecked(TEGraphObj* Obj, TPodwarstwa* Sublayer) override;
  // The reference points stay the node's.
  void SetRefPointsFrom(const TEGraphObj& Obj) override {}

  // The end of member Index on the node (1 start, 2 end, 0 none).
  int VertexIndex(std::int32_t Index) const;

  // The preview: every member with its node end transformed by M.
  void DrawVertexMoved(TRealCanvas& Canvas, const TAffineMatrix& M);
  // The node end of every member transformed by M, recorded as one undo
  // operation "Modyfikacja węzła" (with the node point before and after).
  std::unique_ptr<TBlockUndo> Execute(std::int32_t Stamp, const TAffineMatrix& M);
  // The same without undo.
  void Transform(std::int32_t Stamp, const TAffineMatrix& M);

private:
  void MoveVertex(TEGraphObj& Obj, const TAffineMatrix& M, std::int32_t Index);

  // Parallel to the members in member order.
  std::vector<int> vertexIndices_;
};

// The node drag: one point (clicked, snapped or typed) ends it with the
// point callback, which reads the shift from GetTransform.
class TNodeMoveKrzyz : public TLatchKrzyz {
public:
  TNodeMoveKrzyz(std::uint32_t Status, TMoveNodeBlock* Block, TKrzyzPointEvent OnPoint);

  std::int32_t Move(const TRealPoint& Point) override;
  void DrawCursor() override;
  void DrawMarker() override;
  bool AddPoint(const TLatchEntry& Entry) override;

  // The identity with the shift from the node to the current point.
  TAffineMatrix GetTransform() const;
  TMoveNodeBlock* Block() const { return block_; }
  bool Moved() const { return moved_ != 0; }

private:
  std::int32_t moved_ = 0;
  TMoveNodeBlock* block_;  // not owned
};

// Every element of the searched sublayers (Search's scope: the active ones
// when it is restricted) whose start or end lies on Block's node joins
// Block. A cancel (ECanceled) passes on; what was gathered stays.
void GatherNodeMembers(TSearch& Search, TMoveNodeBlock& Block);
