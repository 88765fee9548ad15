// Closed areas: a contour assembled from the line, arc and circle elements
// of the layer tree that meet end to end. TPolygon holds such a contour as
// the chain of its elements in order of travel and answers questions about
// it (area, perimeter, outline, the elements that form it). The chain grows
// from one element by taking, at every junction, the branch that turns
// furthest to the left, so a chain that comes back to its first element is
// the smallest face to the left of the direction of travel; the first
// direction is chosen so that, for an element found by the ray to the right
// of a point, that face holds the point.
//
// The view builds one from a point (TTvView::ClosedAreaAt, FindClosedArea,
// ClosedAreaOutline, declared in tvview.h); other commands build one from a
// search hit that already names an element.
//
// GUI thread only; the cancel window's own thread only sets its flag, which
// the chain loop and the junction searches read. A polygon does not own the
// elements of the layers (each element hands its object to FreeGraphObj,
// which frees only an object that nothing else holds) and must not outlive
// a change of the layer tree that frees them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/containers/pairlist.h"
#include "foundation/geometry/realgeom.h"
#include "layers/tree/layernode.h"

class TBlock;
class TCancel;
class TRealCanvas;
class TEGraphObj;
class TRealPointsList;
class TRealPolygon;
class TWarstwaOgolna;

// One element of a chain.
class TPolygonElement {
public:
  TPolygonElement(TEGraphObj* Obj, bool Forward, TWarstwaOgolna* Sublayer)
      : Obj(Obj), Forward(Forward), Sublayer(Sublayer) {}
  TPolygonElement(const TPolygonElement&) = delete;
  TPolygonElement& operator=(const TPolygonElement&) = delete;
  // Hands Obj to FreeGraphObj.
  ~TPolygonElement();

  TEGraphObj* Obj;             // the line, arc or circle
  bool Forward;                // travelled from its start point to its end point
  std::int32_t Visits = 0;     // counted while the chain grows
  TWarstwaOgolna* Sublayer;    // the sublayer that holds Obj (not owned)

  // The point travel enters by (the start point when Forward) and the one
  // it leaves by.
  TRealPoint FirstPoint() const;
  TRealPoint FarPoint() const;
};

// The two ends of an element in order of travel.
struct TElementEnds {
  TRealPoint First;
  TRealPoint Far;
};

// The keys of a closed area's elements: pairs (object list index, layer
// number), both stored in the pointers' bits, sorted by index then layer.
class TElementKeyList : public TTwoPointerList {
public:
  std::int32_t AddKey(std::uint32_t Index, std::int32_t LayerNumber);
  std::uint32_t IndexAt(std::int32_t I) const;
  std::int32_t LayerAt(std::int32_t I) const;
  bool Contains(std::uint32_t Index, std::int32_t LayerNumber) const;

protected:
  void* KeyOf(const TPointerPair& Item) const override;
  int Compare(void* Key1, void* Key2) const override;
  const char* ClassName() const override { return "TElementKeyList"; }
};

class TPolygon {
public:
  // Status values.
  static constexpr std::uint8_t kClosed = 0;
  static constexpr std::uint8_t kOpen = 1;      // a junction had no continuation
  static constexpr std::uint8_t kLooped = 2;    // an element other than the first reached again
  static constexpr std::uint8_t kCanceled = 3;  // the user cancelled

  // Scope of the junction searches.
  static constexpr std::uint8_t kScopeSublayer = 0;
  static constexpr std::uint8_t kScopeLayer = 1;
  static constexpr std::uint8_t kScopeTree = 2;

  // Builds the chain from Hit's object and sublayer (read, not taken over).
  // Cancel may be null. Scope 1 with a sublayer that has no owner raises
  // EInternalError "TPolygon.CreateT". RayStart, when given, is the point
  // whose ray towards growing Y met Hit's object at Hit.Distance: an arc
  // is then travelled the way it passes that crossing towards growing X
  // (the point on its left), which its ends alone do not tell.
  TPolygon(const TSearchHit& Hit, TCancel* Cancel, std::uint8_t Scope = kScopeSublayer,
           const TRealPoint* RayStart = nullptr);
  TPolygon(const TPolygon&) = delete;
  TPolygon& operator=(const TPolygon&) = delete;
  ~TPolygon();

  TRealPoint StartPoint{};
  std::vector<std::unique_ptr<TPolygonElement>> Elements;
  TWarstwaOgolna* SearchNode = nullptr;
  std::uint8_t Status = kClosed;

  std::int32_t GetCount() const { return static_cast<std::int32_t>(Elements.size()); }
  // No status test; EInternalError for a bad index.
  TElementEnds GetElementEnds(std::int32_t Index) const;
  // Signed: positive for a contour running anticlockwise on the screen;
  // 0 unless closed.
  double Area() const;
  // The sum of the elements' lengths (arcs along the arc); no status test.
  double Perimeter() const;
  // The sum of Func (start point, end point, length) over the elements, with
  // each object's own start and end point (object order, not travel order).
  using TElementFunc = std::function<double(const TRealPoint& Start, const TRealPoint& End, double Length)>;
  double SumOverElements(const TElementFunc& Func) const;
  // The keys of the elements; null unless closed. The caller owns it.
  std::unique_ptr<TElementKeyList> ElementKeys() const;
  // The mean of both ends of every element (the zero point without any).
  TRealPoint VertexMean() const;
  // The vertices (arcs by their chords); null unless closed with at least
  // three elements. The caller owns it.
  std::unique_ptr<TRealPolygon> ToRealPolygon() const;
  // The outline points, arcs and circles by their outline, closed by the
  // first point again; null unless closed. The caller owns it.
  std::unique_ptr<TRealPointsList> OutlinePoints() const;
  // Draws the elements, each sublayer preparing the canvas when it changes.
  void Draw(TRealCanvas& Canvas) const;
  // The same in the configured highlight colour 3.
  void DrawHighlighted(TRealCanvas& Canvas) const;
  // Adds every element that is not a member yet to Block.
  void AddToBlock(TBlock& Block) const;
  // Removes every element from the active block of the block manager.
  void RemoveFromActiveBlock() const;
};
