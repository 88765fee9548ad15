// The groups of occlusion outlines that the text sublayers build through the
// layer tree's clip factory, the segments they cut, and the walker that
// lets the text sublayers build them.
//
// A TClipAll holds outlines that cut the lines of every sublayer (a text
// sublayer whose target is "*"). A TCheckClip holds the outlines of one text
// sublayer that cut only the lines of the sublayers it is selected for: a
// TWarstwaCheckClip the line sublayers of one layer, a TPodwarstwaCheckClip
// the line sublayers of that layer with the listed numbers. A check group
// collects its outlines from its text sublayer when a segment first needs
// them and drops them when a line sublayer of another layer is selected, so
// that only one target layer's outlines are held at a time.
//
// With many outlines a group keeps a grid of their bounding boxes and tests
// a segment only against the outlines whose boxes lie in the cells the
// segment passes through, in the group's order: the pieces are the same as
// when every outline is tested.
//
// GUI thread only (the print run's). A group owns its outlines and its grid;
// it does not own the sublayers and layers it names, which must outlive it
// (the print canvas drops its groups before the tree changes).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "drawing/realcanvas.h"
#include "layers/tree/walkers.h"
#include "objects/clipbounds.h"
#include "printing/run/occlusion.h"

class TDrawParamsImp;
class TPodwarstwaTextowa;
class TWarstwa;
class TWarstwaOgolna;

// The pieces of one printed segment while the groups cut it.
class TLineList {
 public:
  TLineList() = default;
  explicit TLineList(const TRealEnds& Seg) : Items{Seg} {}

  int Count() const { return static_cast<int>(Items.size()); }

  std::vector<TRealEnds> Items;
};

// The bounding boxes of a group's outlines in a uniform grid (private to the
// groups; built when they are collected).
class TOutlineGrid;

// Outlines that cut the lines of every sublayer.
class TClipAll : public TClipBounds {
 public:
  TClipAll();
  explicit TClipAll(std::vector<std::unique_ptr<TClipBounds>> Outlines);
  ~TClipAll() override;
  TClipAll(const TClipAll&) = delete;
  TClipAll& operator=(const TClipAll&) = delete;

  // A group is no outline of its own: it cuts through ClipLines. Here it
  // leaves the segment whole (OnePiece).
  TCutResult CutSegment(TRealEnds& Seg, TRealEnds& Second) const override;

  // Cuts every piece of Lines by the group's outlines: a piece under an
  // outline is dropped, a shortened piece kept, and a piece split off is
  // appended to Lines and cut by every outline in its turn. Params: the print
  // canvas's drawing parameters (the check groups collect with them).
  virtual void ClipLines(TLineList& Lines, TDrawParamsImp* Params);
  // Base: whether the group holds no outline.
  virtual bool IsIdle() const;

  int OutlineCount() const { return static_cast<int>(outlines_.size()); }
  // Whether the group may keep a grid of its outlines (on by default; the
  // grid is made only from kGridThreshold outlines on). Off, every piece is
  // tested against every outline.
  void SetGridAllowed(bool B);
  static constexpr int kGridThreshold = 32;

 protected:
  // Replaces the outlines (those whose geometry is not finite are left out:
  // they would hide everything or nothing by chance) and rebuilds the grid.
  void SetOutlines(std::vector<std::unique_ptr<TClipBounds>> Outlines);
  void DropOutlines();

 private:
  void RebuildGrid();

  std::vector<std::unique_ptr<TClipBounds>> outlines_;
  std::unique_ptr<TOutlineGrid> grid_;
  bool gridAllowed_ = true;
};

// The outlines of one text sublayer, applied while the group is active.
class TCheckClip : public TClipAll {
 public:
  explicit TCheckClip(TPodwarstwaTextowa& Source) : Source(&Source) {}

  // While active: collects the source's outlines when they are not held,
  // then cuts as TClipAll does. Inactive: nothing.
  void ClipLines(TLineList& Lines, TDrawParamsImp* Params) override;
  // Whether the group is not active.
  bool IsIdle() const override;
  // Sublayer is about to print: the group decides whether it applies.
  // Base: nothing.
  virtual void Select(TWarstwaOgolna& Sublayer);

  bool IsActive() const { return active_; }
  bool IsCollected() const { return collected_; }

  TPodwarstwaTextowa* Source;

 protected:
  void SetActive(bool B) { active_ = B; }
  // The outlines are dropped and collected again on the next need.
  void Forget();

 private:
  bool active_ = false;
  bool collected_ = false;
};

// The outlines of a text sublayer cut the line sublayers of one layer.
class TWarstwaCheckClip : public TCheckClip {
 public:
  TWarstwaCheckClip(TPodwarstwaTextowa& Source, TWarstwa& Target) : TCheckClip(Source), Target(&Target) {}

  // A line sublayer: active when it belongs to the target layer; inactive,
  // the outlines are dropped. Any other node leaves the group as it was.
  void Select(TWarstwaOgolna& Sublayer) override;

  TWarstwa* Target;
};

// The outlines of a text sublayer cut the line sublayers of one layer whose
// numbers are among the first Count of Numbers.
class TPodwarstwaCheckClip : public TWarstwaCheckClip {
 public:
  static constexpr int kMaxNumbers = 10;

  // Count above kMaxNumbers is taken as kMaxNumbers.
  TPodwarstwaCheckClip(TPodwarstwaTextowa& Source, std::uint8_t Count, const std::uint8_t (&Numbers)[kMaxNumbers],
                       TWarstwa& Target);

  // As the layer group; then, while active, active only for a listed number
  // (the outlines are kept for the layer's other sublayers).
  void Select(TWarstwaOgolna& Sublayer) override;

  std::uint8_t Count;
  std::uint8_t Numbers[kMaxNumbers];
};

// Walks the leaves below a layer node and lets every shown text sublayer
// build its groups into List (with List's drawing parameters). Lives for one
// Collect; does not own List.
class TCreateTextBounds : public TWalkLeaf {
 public:
  explicit TCreateTextBounds(TTextBoundsList& List);

  void VisitLeaf(TWarstwaOgolna& Node) override;

  TTextBoundsList& List;
};
