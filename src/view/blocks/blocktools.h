// The cursor tools that act on a whole block with rubber-band previews.
//
//   TBlockMoveKrzyz   - the user drags the block by its origin (reference
//                       point 1) to a new place; one point ends the
//                       interaction and the command reads the shift as a
//                       matrix (GetTransform).
//   TBlockChangeKrzyz - the user grabs one of the block's handles (the inside
//                       of its outline, a corner, a side middle or the
//                       rotation handle) and drags it: the block is moved,
//                       scaled uniformly, scaled along X or Y, or rotated
//                       about its origin, again and again while the tool is
//                       installed. All the changes made with one installed
//                       tool form one undo operation (TakeUndo).
//
// Both are snapping tools: the dropped point is entered with snapping and
// coordinate entry. Previews draw every member below kBlockOutlineLimit
// members and only the outline (or the shifted frame) from there on.
//
// Undo of the change tool: the first drop on a block of at most
// kBlockUndoLimit members replaces the members by transformed clones
// (TBlock::ModifyWithUndo) and keeps that operation; every later drop
// changes the clones in place, and the operation's after-points follow the
// block. Undo therefore restores the block as it was before the first
// change, redo as it is after the last. Larger blocks (the command asked
// the user first, TBlock::ConfirmNoUndo) change without undo.
//
// Threads: GUI thread only.
// Ownership: the block belongs to the block manager and must outlive the
// tool. The change tool owns its handle overlay while it is detached; while
// it is attached the view's PaintItems hold it and the tool only points at
// it (Detach takes it back and frees it). The undo operation belongs to the
// tool until the command takes it with TakeUndo.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "foundation/geometry/realgeom.h"
#include "objects/activepoints.h"
#include "view/tools/newtools.h"
#include "view/core/viewhost.h"

class TBlock;
class TBlockUndo;

// The change tool's hint and the words of its handles.
inline constexpr const char* kBlockChangeHint = "Modyfikacja bloku, ";
inline constexpr const char* kBlockHandlePosition = "Położenie";
inline constexpr const char* kBlockHandleSize = "Rozmiar";
inline constexpr const char* kBlockHandleHeight = "Rozmiar pionowy";
inline constexpr const char* kBlockHandleWidth = "Rozmiar poziomy";
inline constexpr const char* kBlockHandleRotation = "Obrót";

// Drags the block by its origin; every entered point is reported.
class TBlockMoveKrzyz : public TLatchKrzyz {
public:
  TBlockMoveKrzyz(TBlock* Block, TKrzyzPointEvent OnPoint) : TBlockMoveKrzyz(0, Block, std::move(OnPoint)) {}

  // The block drawn shifted from reference point 1 to the current point.
  void DrawCursor() override;
  // The snapping marker at the current point.
  void DrawMarker() override;
  // Moved := 1, then the current point follows.
  std::int32_t Move(const TRealPoint& Point) override;
  // The point becomes the current one: true.
  bool AddPoint(const TLatchEntry& Entry) override;

  // The identity shifted from reference point 1 to the current point.
  void GetTransform(TAffineMatrix& M) const;
  TAffineMatrix Transform() const {
    TAffineMatrix m;
    GetTransform(m);
    return m;
  }

  TBlock* Block() const { return block_; }
  std::int32_t Moved = 0;

protected:
  // A drag tool with the given tool status (the node drag takes the view's).
  TBlockMoveKrzyz(std::uint32_t Status, TBlock* Block, TKrzyzPointEvent OnPoint);

  TBlock* block_;  // not owned
};

// The handle overlay of the change tool as one of the view's paint items.
class TBlockHandlesItem : public TPaintItem {
public:
  TBlockHandlesItem(const TWindowDim* Dims, const TAffineMatrix& Matrix) : Points(Dims, Matrix) {}
  bool Visible() const override { return Points.Visible; }
  void Paint(TDefRealCanvas& Canvas) override;
  TBlockActivePoints Points;
};

class TBlockChangeKrzyz : public TNewMoveImpKrzyz {
public:
  // Handles as the overlay's hit test gives them.
  static constexpr std::int32_t kHandleNone = 0;
  static constexpr std::int32_t kHandleInside = 1;
  static constexpr std::int32_t kHandleRotation = 9;

  // Recomputes the block's bounds; the block manager's mode goes to 0
  // (the main form's block buttons are disabled) until the tool is freed.
  // Stamp: the survey-document stamp of the changes, -1 for none.
  TBlockChangeKrzyz(TBlock* Block, TKrzyzPointEvent OnPoint, std::int32_t Stamp);
  // Detaches (the handles leave the view); the manager's mode back to 1.
  ~TBlockChangeKrzyz() override;

  void DrawCursor() override;
  void DrawMarker() override;
  std::int32_t Move(const TRealPoint& Point) override;
  bool Click(const TRealPoint& Point) override;
  void SetViewCursor() override;
  // The block's selection shown again; then the base result.
  std::int32_t GetResult() override;
  std::string GetHint() override;
  // While dragging: back to the grab step (1); else 0 (the tool ends).
  std::int32_t Backspace() override;
  std::int32_t RightClick(TRealPoint& Point, const TPoint& ScreenPoint) override;
  // The handles join the view's paint items, shown.
  void Attach() override;
  void Detach() override;
  std::int32_t KeyDown(std::int32_t Key) override;
  // The snapping keys while dragging (step 2 on).
  bool ClaimsKey(std::int32_t Key) const override { return Stage >= 2 && TNewMoveImpKrzyz::ClaimsKey(Key); }
  // Below step 2 a grab (false), else a drop that changes the block (true).
  bool AddPoint(const TLatchEntry& Entry) override;
  void NextPoint() override;

  // Hover: the handle under the current point and its cursor; true when a
  // handle or the inside was hit. While dragging: true, no cursor. The
  // view's hint follows.
  virtual bool UpdateGrip();
  // The point the grabbed handle stands for (the current point for none).
  virtual void GetGripPoint(TRealPoint& Point);

  // The cursor shown over Handle while nothing is dragged.
  static std::int16_t CursorFor(std::int32_t Handle);

  // The undo operation of the changes made so far (none before the first
  // one and for a block changed without undo); the caller owns it.
  std::unique_ptr<TBlockUndo> TakeUndo();
  const TBlockUndo* Undo() const { return undo_.get(); }

  TBlock* Block() const { return block_; }
  const TAffineMatrix& Matrix() const { return matrix_; }
  std::int32_t Handle() const { return handle_; }
  std::int16_t Cursor() const { return cursor_; }
  double BaseDistance() const { return baseDistance_; }
  // The overlay while attached, else none.
  TBlockHandlesItem* Handles() const { return handles_; }

private:
  // The previewed change from the grabbed handle and the current point.
  void ComputeMatrix();
  // The size the grabbed handle stands for at the start of a drag.
  void ComputeBaseDistance(const TRealPoint& Grip);
  void SetHandlesVisible(bool Show);
  void RefillHandles();
  // KolorTla as an RGB value.
  static std::uint32_t BackgroundRGB();

  TBlock* block_;  // not owned
  TBlockHandlesItem* handles_ = nullptr;  // the view's PaintItems own it
  TAffineMatrix matrix_{};
  std::int32_t handle_ = kHandleNone;
  std::int16_t cursor_ = 3;
  std::unique_ptr<TBlockUndo> undo_;
  std::int32_t stamp_;
  double baseDistance_ = 1.0;
};
