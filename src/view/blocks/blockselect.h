// Selecting objects into a block: the searches that fill a block over the
// view's layer tree (by window, by the block's reference point, by polygon,
// by layer filter) and the one that points at the nearest object outside
// the block. The removals by window, polygon and filter are TBlock's own
// operations (declared in blocks.h, built in blockselect.cpp).
//
// Each adding search is a TSubSetSearch of the line and text sublayers (type
// mask 3). The caller runs it through the view's search runner (TSearch::
// Execute), which sets its cancel window and drawing parameters. Accept
// polls the cancel window and raises ECanceled when the user cancelled; the
// objects added until then stay in the block. An adding search never leaves
// a hit behind: what it found is in the block.
//
// The objects a sublayer offers are gathered while the walk is in it and go
// into the block together (TBlock::AddMembersUnchecked: one hold of the
// member list's lock, one union of the bounds) when the walk leaves that
// node, also when it leaves it with an error or a cancel; an object offered
// outside a walk (Accept called on its own) goes in at once. The members'
// order is the order of the offers, as if each had gone in on its own.
//
// Threads: GUI thread only, like the tree walk and the block's member list.
//
// Ownership: the searches do not own the block nor the filter; the window
// searches own the membership table they build at creation (the block's
// members then) and the list of the current node's gathered objects, the
// polygon search owns its polygon. The members stay their sublayers'
// objects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/geometry/polygon.h"
#include "foundation/geometry/realgeom.h"
#include "layers/tree/layernode.h"
#include "layers/tree/searches.h"

class TBlock;
class TBlockHash;
class TEGraphObj;
class TLayerFiltrI;
class TPodwarstwa;

// Only line and text sublayers are visited.
inline constexpr std::uint32_t kBlockSelectMask = 3;

// Every object of a shown, loaded sublayer whose window test (IsNear with
// the centre, the half-sizes and the drawing parameters) passes and which
// was no member when the search was made joins the block.
class TWindowToBlock : public TSubSetSearch {
 public:
  TWindowToBlock(const TRealPoint& Centre, const TRealPoint& HalfSize, TBlock& Block);
  ~TWindowToBlock() override;

  // A sublayer becomes the current one; its window search (the spatial
  // index) offers the objects, which go into the block when it returns;
  // the hit is cleared, also on an error.
  void Search(TWarstwaOgolna& Node, TSearchHit& Hit) override;
  // Polls the cancel window; takes Obj for the block when Test passes and
  // it is new.
  bool Accept(TEGraphObj* Obj) override;

  TBlock& Block() const { return block_; }
  TPodwarstwa* CurrentSublayer() const { return current_; }

 protected:
  // The test of this kind of search (here the window test).
  virtual bool Test(TEGraphObj& Obj);
  // Obj was a member when the search was made.
  bool WasMember(const TEGraphObj& Obj) const;
  // Polls, tests and gathers: the shared body of Accept.
  bool TakeIfNew(TEGraphObj& Obj);
  void PollCancel();
  // Room in the member list for N more pairs (doubling a large list).
  void ReserveFor(std::size_t N);
  // The gathered objects into the block as members of the current sublayer;
  // the gathering is empty afterwards, also when this raises.
  void AddGathered();
  // The same on the way out of an error: its own error is dropped, the
  // first one is the one the caller hears of.
  void AddGatheredAfterError() noexcept;

  // Counts the nodes the walk is in (Search calls nest through the groups).
  class TNodeScope {
   public:
    explicit TNodeScope(int& Depth) : depth_(Depth) { ++depth_; }
    ~TNodeScope() { --depth_; }
    TNodeScope(const TNodeScope&) = delete;
    TNodeScope& operator=(const TNodeScope&) = delete;

   private:
    int& depth_;
  };

  TPodwarstwa* current_ = nullptr;  // not owned
  TBlock& block_;                   // not owned
  int depth_ = 0;

 private:
  std::unique_ptr<TBlockHash> hash_;
  // Offered by the current node, tested, not yet in the block, and the
  // union of their bounds (made while each object is at hand).
  std::vector<TEGraphObj*> gathered_;
  TRealRect gatheredBounds_{};
};

// The objects one of whose end points lies exactly on the block's reference
// point 1 (a line merely passing through it is not taken).
class TPointToBlock : public TWindowToBlock {
 public:
  explicit TPointToBlock(TBlock& Block);

 protected:
  bool Test(TEGraphObj& Obj) override;
};

// The objects whose start point, or failing that end point, the polygon
// contains; the window is the polygon's bounds.
class TInsidePolygonToBlock : public TWindowToBlock {
 public:
  TInsidePolygonToBlock(std::unique_ptr<TRealPolygon> Polygon, TBlock& Block);

  const TRealPolygon& Polygon() const { return *polygon_; }

 protected:
  bool Test(TEGraphObj& Obj) override;

 private:
  std::unique_ptr<TRealPolygon> polygon_;
};

// Access to the stored records a layer filter may need. The filter of this
// program decides on attributes the loaded objects hold, so the default
// opens no file; a filter that needs the stored user and date words gives
// its own access. Whatever PrepareFilter opened, CloseFile closes.
class TFilterFileAccess {
 public:
  virtual ~TFilterFileAccess() = default;
  // Prepares Sublayer for Filter; true when it opened the layer file.
  virtual bool PrepareFilter(TPodwarstwa& Sublayer, TLayerFiltrI& Filter);
  // Reads Obj's stored data into Filter (the file is open).
  virtual void ReadStoredData(TPodwarstwa& Sublayer, TEGraphObj& Obj, TLayerFiltrI& Filter);
  // Closes the layer file PrepareFilter opened.
  virtual void CloseFile(TPodwarstwa& Sublayer);
};

// The access without files (shared; it keeps no state).
TFilterFileAccess& DefaultFilterFileAccess();

// Every object of a shown, loaded sublayer that the filter passes (and that
// was no member) joins the block. A layer file opened for the filter is
// closed when the walk leaves its sublayer, also on an error or a cancel.
class TFiltrToBlock : public TWindowToBlock {
 public:
  // Access none: DefaultFilterFileAccess. Neither is owned.
  TFiltrToBlock(TLayerFiltrI& Filter, TBlock& Block, TFilterFileAccess* Access = nullptr);

  void Search(TWarstwaOgolna& Node, TSearchHit& Hit) override;
  bool Accept(TEGraphObj* Obj) override;

  bool FileOpen() const { return fileOpen_; }

 protected:
  bool Test(TEGraphObj& Obj) override;

 private:
  TLayerFiltrI& filter_;       // not owned
  TFilterFileAccess& access_;  // not owned
  bool fileOpen_ = false;
};

// The nearest object (the plain nearest search, mask 3) that is not a member
// of the block; the command then adds it.
class TWskToBlock : public TSubSetSearch {
 public:
  TWskToBlock(const TRealPoint& Point, const TRealPoint& Tolerance, const TBlock& Block);

  bool Accept(TEGraphObj* Obj) override;

 private:
  const TBlock& block_;  // not owned
};
