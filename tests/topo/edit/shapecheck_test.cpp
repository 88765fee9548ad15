// The shape checks of saving a polyline or graph object, over plain parts
// and over parts found in the layer tree.
#include "topo/edit/shapecheck.h"

#include <gtest/gtest.h>

#include "objects/kinds/circle.h"
#include "topo/database/objectdb_fixture.h"

namespace shapecheck_test {

using K = TShapePart::TKind;

TShapePart L(double X1, double Y1, double X2, double Y2) { return {K::Line, {X1, Y1}, {X2, Y2}}; }
TShapePart Text() { return {K::Text, {}, {}}; }
TShapePart Other() { return {K::Other, {}, {}}; }
TShapePart Missing() { return {K::Missing, {}, {}}; }
// A circle stands as a line whose two ends are both its centre, with the fourth field set. That is
// why the graph case below expects (5, 5) twice among its free ends.
TShapePart Circle(double X, double Y) { return {K::Line, {X, Y}, {X, Y}, true}; }

// std::pair supplies the == and < that the vector comparisons and std::sort rely on. Values are
// compared exactly, without a tolerance.
std::vector<std::pair<double, double>> EndPoints(const std::vector<TRealPoint>& P) {
  std::vector<std::pair<double, double>> out;
  for (const auto& p : P) out.emplace_back(p.X, p.Y);
  return out;
}

}  // namespace shapecheck_test

using namespace shapecheck_test;

TEST(ShapeCheck, PolylineAndGraphOverATableOfShapes) {
  struct Case {
    const char* Name;
    std::vector<TShapePart> Parts;
    bool Polyline;
    bool Passed;
    // Expected free ends or branch points. It may stay empty on a failed check too, as for the
    // closed ring or a missing part.
    std::vector<std::pair<double, double>> Markers;
    // Indices into Parts in the order to store them, so {2, 0, 1} puts the third part first. It is
    // empty for a failed check and for a graph, even one that passes.
    std::vector<std::size_t> Order;
  };
  // Ends join only when equal: 1 and 1.001 stay apart and leave four free ends. In the
  // reversed-line case the path runs (9, 9), (5, 5), (1, 0), (0, 0), which takes parts 2, 0, 1
  // whichever way each line was drawn.
  const Case cases[] = {
      {"two lines sharing an exact end point, stored along the path",
       {L(0, 0, 1, 0), L(1, 0, 2, 0)}, true, true, {}, {1, 0}},
      {"a line reversed in the list still joins", {L(5, 5, 1, 0), L(0, 0, 1, 0), L(5, 5, 9, 9)}, true, true,
       {}, {2, 0, 1}},
      {"a gap of 0.001: four free ends", {L(0, 0, 1, 0), L(1.001, 0, 2, 0)}, true, false,
       {{2, 0}, {1.001, 0}, {1, 0}, {0, 0}}, {}},
      {"three lines in one point: a branch", {L(0, 0, 1, 0), L(1, 0, 2, 0), L(1, 0, 1, 1)}, true, false,
       {{1, 0}}, {}},
      {"three lines in one point make a graph", {L(0, 0, 1, 0), L(1, 0, 2, 0), L(1, 0, 1, 1)}, false, true,
       {}, {}},
      {"a sub-object fails the polyline without markers", {L(0, 0, 1, 0), Missing()}, true, false, {}, {}},
      {"a sub-object fails the graph", {L(0, 0, 1, 0), Missing()}, false, false, {}, {}},
      // Parts that are neither texts nor lines are kept, after the texts
      // and before the lines.
      {"a circle and a point kept between texts and lines",
       {Other(), L(0, 0, 1, 0), Text(), Other(), L(1, 0, 2, 0), Text()}, true, true, {}, {5, 2, 3, 0, 4, 1}},
      {"a circle off the path kept before the lines", {L(0, 0, 1, 0), Circle(5, 5), L(1, 0, 2, 0)}, true, true,
       {}, {1, 2, 0}},
      {"a circle centred on the path kept too", {L(0, 0, 1, 0), Circle(1, 0), L(1, 0, 2, 0)}, true, true, {},
       {1, 2, 0}},
      {"a circle is a line of the graph", {L(0, 0, 1, 0), Circle(5, 5)}, false, false, {{0, 0}, {1, 0}, {5, 5}, {5, 5}},
       {}},
      {"a closed ring has no free end", {L(0, 0, 1, 0), L(1, 0, 1, 1), L(1, 1, 0, 0)}, true, false, {}, {}},
      // Lines off the path would be dropped from the object: refused.
      {"a path beside a separate ring", {L(0, 0, 1, 0), L(5, 5, 6, 5), L(6, 5, 6, 6), L(6, 6, 5, 5)}, true,
       false, {{5, 5}, {6, 5}, {6, 6}}, {}},
      {"texts alone are no polyline", {Text()}, true, false, {}, {}},
      {"texts alone are no graph", {Text()}, false, false, {}, {}},
      {"two groups: free ends group by group", {L(0, 0, 1, 0), L(5, 0, 6, 0), L(1, 0, 1, 1)}, false, false,
       {{0, 0}, {1, 1}, {5, 0}, {6, 0}}, {}},
      {"an empty polyline passes", {}, true, true, {}, {}},
      {"an empty graph passes", {}, false, true, {}, {}},
  };
  for (const Case& c : cases) {
    const TShapeCheck check = c.Polyline ? CheckPolyline(c.Parts) : CheckGraph(c.Parts);
    EXPECT_EQ(check.Passed, c.Passed) << c.Name;
    auto markers = EndPoints(check.Markers);
    auto expected = c.Markers;
    if (c.Polyline) {
      // The nodes' order is the table's: compare as sets.
      std::sort(markers.begin(), markers.end());
      std::sort(expected.begin(), expected.end());
    }
    EXPECT_EQ(markers, expected) << c.Name;
    // Compared unsorted for both checks, since the sequence itself is the result.
    EXPECT_EQ(check.Order, c.Order) << c.Name;
  }
}

TEST_F(ObjectDbTest, ShapePartsFromTheLayerTreeAndTheirMarkersOnTheView) {
  Line(3);
  auto* circle = new TOkrag({7, 7, 0}, 2);
  circle->SetIndexUnchanged(4);
  // The circle goes in among the lines, so its record needs no layer argument, unlike the text's
  // below.
  lines->AddObject(circle);
  auto* text = new TNapis({4, 4}, "A1");
  text->SetIndexUnchanged(9);
  texts->AddObject(text);
  std::vector<std::unique_ptr<TRecShowC>> shown;
  for (const TElementEntry& e : {Element(3), Element(9, kTextLayer), Sub(2), Element(77), Element(4)})
    shown.push_back(std::make_unique<TRecShowC>(e));
  // Gives one part per record in the same order. Records that resolve to nothing keep their place
  // as Missing, so the indices below match the list above.
  const auto parts = ShapePartsOf(*cat, shown);
  // An assert, because the lines below index up to parts[4].
  ASSERT_EQ(parts.size(), 5u);
  EXPECT_EQ(parts[4].Kind, K::Line);
  EXPECT_TRUE(parts[4].Circle);
  EXPECT_FALSE(parts[0].Circle);
  EXPECT_EQ(parts[0].Kind, K::Line);
  EXPECT_EQ(EndPoints({parts[0].Start, parts[0].End}), (std::vector<std::pair<double, double>>{{3, 0}, {3, 10}}));
  EXPECT_EQ(parts[1].Kind, K::Text);
  EXPECT_EQ(parts[2].Kind, K::Missing) << "a sub-object";
  EXPECT_EQ(parts[3].Kind, K::Missing) << "not loaded";

  // A single line has two free ends and no branch, so it passes as a polyline.
  ShowShapeMarkers(view, CheckPolyline({parts[0]}));
  EXPECT_EQ(view.Prepared, 1) << "a passed check empties the markers";
  EXPECT_TRUE(view.Markers.empty());
  // The same line passes as a graph, but here the view is not touched and the count stays at 1.
  ShowShapeMarkers(view, CheckGraph({parts[0]}));
  EXPECT_EQ(view.Prepared, 1) << "a passed graph leaves them";
  ShowShapeMarkers(view, CheckPolyline({parts[0], L(3, 10, 4, 10), L(3, 10, 2, 10)}));
  EXPECT_EQ(view.Prepared, 2);
  EXPECT_EQ(EndPoints(view.Markers), (std::vector<std::pair<double, double>>{{3, 10}}));
  // One redraw for each of the two polyline results, none for the passed graph.
  EXPECT_EQ(view.MarkerRedraws, 2);
}
