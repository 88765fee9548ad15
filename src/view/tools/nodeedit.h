// Node editing: a node is a point where elements end or meet. The view's
// command "Wskaż węzeł" (TTvView::CmdEditNode) picks an element, takes its
// end nearest to the pick, gathers every element ending at that point into
// a node block and lets the user drag the point; every gathered element
// moves that end along, as one undo step "Modyfikacja węzła".
//
//   TMoveNodeBlock - the temporary block around one node: each member with
//                    the index of its end on the node (1 start, 2 end).
//   TNodeMoveKrzyz - the block move tool that drags the node, drawing the
//                    members with that end moved.
//
// The members are gathered by the block point search (TPointToBlock): every
// element of the searched line and text sublayers whose start or end is the
// node, the block's reference point 1.
//
// GUI thread only. The block manager owns a node block while it is listed
// (AddBlock, RemoveBlock); the tool does not own its block; the sublayers
// own the members.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "foundation/geometry/realgeom.h"
#include "layers/tree/undo.h"
#include "view/blocks/blocks.h"
#include "view/blocks/blocktools.h"

class TRealCanvas;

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
  // AddMemberUnchecked for each of Objs in turn (each records its end).
  using TBlock::AddMembersUnchecked;
  std::int32_t AddMembersUnchecked(std::span<TEGraphObj* const> Objs, TPodwarstwa* Sublayer,
                                   const TRealRect& Bounds) override;
  // The reference points stay the node's.
  void SetRefPointsFrom(const TEGraphObj& Obj) override {}

  // The end of member Index on the node (1 start, 2 end, 0 none).
  int VertexIndex(std::int32_t Index) const;

  // The preview: every member with its node end transformed by M.
  void DrawVertexMoved(TRealCanvas& Canvas, const TAffineMatrix& M);
  // The node end of every member transformed by M, recorded as one undo
  // operation "Modyfikacja węzła" (with the node point before and after).
  std::unique_ptr<TBlockUndo> Execute(std::int32_t Stamp, const TAffineMatrix& M);
  // The same without undo (the node's own form beside the tree's).
  using TBlock::Transform;
  void Transform(std::int32_t Stamp, const TAffineMatrix& M);

private:
  void MoveVertex(TEGraphObj& Obj, const TAffineMatrix& M, std::int32_t Index);

  // Parallel to the members in member order.
  std::vector<int> vertexIndices_;
};

// The node drag: the block move tool over a node block, one point (clicked,
// snapped or typed) ending it with the point callback, which reads the shift
// from GetTransform. Only its preview differs: the members are drawn with
// their node end moved, not shifted whole.
class TNodeMoveKrzyz : public TBlockMoveKrzyz {
public:
  // Status: the tool status of the view that installs it.
  TNodeMoveKrzyz(std::uint32_t Status, TMoveNodeBlock* Block, TKrzyzPointEvent OnPoint);

  void DrawCursor() override;

  TMoveNodeBlock* NodeBlock() const { return static_cast<TMoveNodeBlock*>(block_); }
};
