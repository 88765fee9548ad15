/*
 * Decides whether the parts of an edited object form one polyline or one connected graph.
 * ShapePartsOf turns the shown parts into plain records by looking them up in the layer tree, and
 * the two checks then work on that list alone. The polyline check counts line ends at each point
 * and walks from one free end to the other; the graph check spreads from line to line through
 * shared end points. Both return a TShapeCheck, whose markers ShowShapeMarkers puts on the view
 * and whose Order the caller uses to rearrange its parts.
 */
#include "topo/edit/shapecheck.h"

#include <algorithm>

#include "layers/tree/layertree.h"
#include "objects/kinds/circle.h"
#include "topo/database/objectparts.h"
#include "topo/edit/elementclass.h"
#include "topo/manager/neighbours.h"

namespace {

bool SamePoint(const TRealPoint& A, const TRealPoint& B) { return A.X == B.X && A.Y == B.Y; }

// A node of the polyline check: a distinct end point, how many line ends
// meet there and the first two of those lines (-1: none).
struct TNode {
  TRealPoint Point;
  int Ends = 0;
  long First = -1;
  long Second = -1;
};

// A third or later end only raises Ends, since such a node fails the check anyway. A line that
// closes on itself adds both its ends to one node, giving Ends 2 with First and Second the same
// line, and so no free end.
void AddEnd(std::vector<TNode>& Nodes, const TRealPoint& Point, long Line) {
  for (TNode& n : Nodes) {
    if (!SamePoint(n.Point, Point)) continue;
    ++n.Ends;
    if (n.Ends == 2) n.Second = Line;
    return;
  }
  Nodes.push_back({Point, 1, Line, -1});
}

// What both checks settle first, without markers: an empty list passes, a
// list with a missing part fails. True when settled so.
bool SettledFirst(const std::vector<TShapePart>& Parts, TShapeCheck& Check) {
  Check.Passed = Parts.empty();
  for (const TShapePart& p : Parts)
    if (p.Kind == TShapePart::TKind::Missing) return true;
  return Check.Passed;
}

}  // namespace

TShapeCheck CheckPolyline(const std::vector<TShapePart>& Parts) {
  TShapeCheck check;
  if (SettledFirst(Parts, check)) return check;
  std::vector<std::size_t> texts;
  std::vector<std::size_t> others;
  std::vector<TNode> nodes;
  std::size_t lines = 0;
  // Runs from last to first, which gives texts and others their reversed order and makes the path
  // start at a free end met early from the back of the list.
  for (std::size_t i = Parts.size(); i-- > 0;) {
    const TShapePart& p = Parts[i];
    if (p.Kind == TShapePart::TKind::Text) {
      texts.push_back(i);
    } else if (p.Kind == TShapePart::TKind::Line && !p.Circle) {
      AddEnd(nodes, p.Start, static_cast<long>(i));
      AddEnd(nodes, p.End, static_cast<long>(i));
      ++lines;
    } else {
      // Parts that are neither texts nor lines, and circles, stay in the
      // object.
      others.push_back(i);
    }
  }
  check.ShowMarkers = true;
  bool branch = false;
  std::vector<std::size_t> freeEnds;
  for (std::size_t n = 0; n < nodes.size(); ++n) {
    if (nodes[n].Ends > 2) {
      check.Markers.push_back(nodes[n].Point);
      branch = true;
    } else if (nodes[n].Ends == 1) {
      freeEnds.push_back(n);
    }
  }
  // Branches are reported alone; free ends are not marked while a branch exists.
  if (branch) return check;
  // A single closed ring has no free end, so it fails here without any marker, though ShowMarkers
  // still empties the view's set.
  if (freeEnds.size() != 2) {
    for (const std::size_t n : freeEnds) check.Markers.push_back(nodes[n].Point);
    return check;
  }
  // Along the path from the first free end; every line is taken once at
  // most, so the walk ends whatever the nodes say.
  std::vector<std::size_t> path;
  std::size_t node = freeEnds.front();
  long line = nodes[node].First;
  while (line >= 0 && path.size() < lines) {
    path.push_back(static_cast<std::size_t>(line));
    // The node count stands for "no other node holds this line".
    std::size_t next = nodes.size();
    for (std::size_t n = 0; n < nodes.size(); ++n)
      if (n != node && (nodes[n].First == line || nodes[n].Second == line)) {
        next = n;
        break;
      }
    if (next == nodes.size()) break;
    // Leaves the node by its other line; at the far free end that is -1, which ends the loop.
    line = nodes[next].First == line ? nodes[next].Second : nodes[next].First;
    node = next;
  }
  if (path.size() != lines) {
    // Lines off the path (a separate ring): not one polyline, and dropping
    // them would lose them.
    for (std::size_t i = 0; i < Parts.size(); ++i)
      if (Parts[i].Kind == TShapePart::TKind::Line && !Parts[i].Circle && std::find(path.begin(), path.end(), i) == path.end())
        check.Markers.push_back(Parts[i].Start);
    return check;
  }
  check.Passed = true;
  check.Order = texts;
  check.Order.insert(check.Order.end(), others.begin(), others.end());
  check.Order.insert(check.Order.end(), path.begin(), path.end());
  return check;
}

TShapeCheck CheckGraph(const std::vector<TShapePart>& Parts) {
  TShapeCheck check;
  if (SettledFirst(Parts, check)) return check;
  std::vector<const TShapePart*> lines;
  for (const TShapePart& p : Parts)
    if (p.Kind == TShapePart::TKind::Line) lines.push_back(&p);
  if (lines.empty()) return check;
  const auto touch = [](const TShapePart& A, const TShapePart& B) {
    return SamePoint(A.Start, B.Start) || SamePoint(A.Start, B.End) || SamePoint(A.End, B.Start) ||
           SamePoint(A.End, B.End);
  };
  // Group number of each line, 0 while not reached.
  std::vector<int> group(lines.size(), 0);
  int groups = 0;
  for (std::size_t seed = 0; seed < lines.size(); ++seed) {
    if (group[seed] != 0) continue;
    ++groups;
    // Flood fill with an explicit stack. A line gets its group number when it is pushed, so it is
    // never pushed twice.
    std::vector<std::size_t> stack{seed};
    group[seed] = groups;
    while (!stack.empty()) {
      const std::size_t at = stack.back();
      stack.pop_back();
      for (std::size_t other = 0; other < lines.size(); ++other)
        if (group[other] == 0 && touch(*lines[at], *lines[other])) {
          group[other] = groups;
          stack.push_back(other);
        }
    }
  }
  if (groups == 1) {
    check.Passed = true;
    return check;
  }
  // Asks about other lines only: a line whose own two ends coincide does not share them with
  // itself, so when isolated it gets two markers at the same point.
  const auto shared = [&](std::size_t Line, const TRealPoint& End) {
    for (std::size_t other = 0; other < lines.size(); ++other)
      if (other != Line && (SamePoint(lines[other]->Start, End) || SamePoint(lines[other]->End, End))) return true;
    return false;
  };
  check.ShowMarkers = true;
  for (int g = 1; g <= groups; ++g)
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (group[i] != g) continue;
      if (!shared(i, lines[i]->Start)) check.Markers.push_back(lines[i]->Start);
      if (!shared(i, lines[i]->End)) check.Markers.push_back(lines[i]->End);
    }
  return check;
}

std::vector<TShapePart> ShapePartsOf(TKatalogWarstw& Catalogue, const std::vector<std::unique_ptr<TRecShowC>>& Shown) {
  std::vector<TShapePart> parts;
  parts.reserve(Shown.size());
  for (const auto& s : Shown) {
    // Starts as Missing and is still added when it is a sub-object or is not found, so indexes
    // keep matching Shown and both checks fail on it.
    TShapePart part;
    if (!s->IsSubObject()) {
      TSearchHit hit;
      TSearchHitGuard guard(hit);
      Catalogue.FindByRecordNumber(s->Layer, s->Identifier, hit);
      if (hit.Object != nullptr && hit.Sublayer != nullptr) {
        switch (ElementClassOf(*hit.Object)) {
          case TElementClass::Symbol:
          case TElementClass::Text:
            part.Kind = TShapePart::TKind::Text;
            break;
          case TElementClass::Line:
            part.Kind = TShapePart::TKind::Line;
            // The points are copied into the part, so the checks do not need the found element
            // after the guard's scope ends.
            part.Start = hit.Object->GetStartPoint();
            part.End = hit.Object->GetEndPoint();
            part.Circle = dynamic_cast<const TNEOkrag*>(hit.Object) != nullptr;
            break;
          case TElementClass::Other:
            part.Kind = TShapePart::TKind::Other;
            break;
        }
      }
    }
    parts.push_back(part);
  }
  return parts;
}

void ShowShapeMarkers(TObjectViewI& View, const TShapeCheck& Check) {
  // Goes by ShowMarkers and not by Markers: a passed polyline check has no markers but must still
  // clear those of an earlier failure.
  if (!Check.ShowMarkers) return;
  View.PrepareMarkers();
  for (const TRealPoint& p : Check.Markers) View.AddMarker(p.X, p.Y);
  View.RedrawMarkers();
}
