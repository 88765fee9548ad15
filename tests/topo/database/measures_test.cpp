// Area, perimeter and volume of objects, the area object under a pointed
// point, and the first point of an object.
#include <gtest/gtest.h>

#include "foundation/geometry/polygon.h"
#include "foundation/storage/real48.h"
#include "topo/database/objectdb_fixture.h"

namespace {

TRealPointsList Points(const std::vector<TRealPoint>& List) {
  TRealPointsList points;
  for (const TRealPoint& p : List) points.Add(p);
  return points;
}

class MeasuresTest : public ObjectDbTest {
 protected:
  // A line of the line layer from A to B with identifier Id.
  void Segment(std::uint32_t Id, TRealPoint A, TRealPoint B) {
    auto* line = new TLinia(A, B);
    line->SetIndexUnchanged(Id);
    lines->AddObject(line);
  }

  // An area object whose outline chain holds the lines Ids in order.
  std::int32_t AreaObject(const std::string& Ident, const std::vector<std::uint32_t>& Ids) {
    const std::int32_t n = AddObject("BUD", "~XY", Ident, ObjectArea);
    std::vector<TElementEntry> entries;
    for (const std::uint32_t id : Ids) entries.push_back(Element(id));
    AddParts(n, ElementOutlineFirst, entries);
    return n;
  }

  // The square X0..X0+10 by 0..10 from the lines First to First + 3.
  void Square(std::uint32_t First, double X0) {
    Segment(First, {X0, 0}, {X0 + 10, 0});
    Segment(First + 1, {X0 + 10, 0}, {X0 + 10, 10});
    Segment(First + 2, {X0 + 10, 10}, {X0, 10});
    Segment(First + 3, {X0, 10}, {X0, 0});
  }
};

}  // namespace

TEST_F(MeasuresTest, OutlineMeasuresGivenAndRead) {
  const struct {
    const char* name;
    std::vector<TRealPoint> points;
    bool result;
    double perimeter, area;
  } cases[] = {
      {"square anticlockwise", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, true, 40, 100},
      {"square clockwise", {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}, true, 40, 100},
      {"one point", {{3, 4}}, true, 0, 0},
      {"no point", {}, false, 0, 0},
  };
  TObjectDatabase& db = Open();
  for (const auto& c : cases) {
    const TRealPointsList outline = Points(c.points);
    double perimeter = -1, area = -1;
    EXPECT_EQ(db.ComputeAreaAndPerimeter(1, &outline, perimeter, area), c.result) << c.name;
    EXPECT_DOUBLE_EQ(perimeter, c.perimeter) << c.name;
    EXPECT_DOUBLE_EQ(area, c.area) << c.name;
  }
}

TEST_F(MeasuresTest, OutlineReadForTheObjectWhenNoneIsGiven) {
  Square(1, 0);
  const std::int32_t area = AreaObject("A", {1, 2, 3, 4});
  const std::int32_t complex = AddObject("ZESP", "~ZS", "Z");
  AddParts(complex, ElementList, {Element(1)});
  const std::int32_t empty = AddObject("BUD", "~XY", "E", ObjectArea);
  TObjectDatabase& db = Open();
  double perimeter = -1, size = -1;
  EXPECT_TRUE(db.ComputeAreaAndPerimeter(area, nullptr, perimeter, size));
  EXPECT_DOUBLE_EQ(perimeter, 40);
  EXPECT_DOUBLE_EQ(size, 100);
  for (const std::int32_t n : {complex, empty, 999}) {
    perimeter = size = -1;
    EXPECT_FALSE(db.ComputeAreaAndPerimeter(n, nullptr, perimeter, size)) << n;
    EXPECT_EQ(perimeter, 0) << n;
    EXPECT_EQ(size, 0) << n;
  }
}

TEST_F(MeasuresTest, VolumeByKindWhateverTheType) {
  TObjectDatabase& db = Open();
  const struct {
    std::uint8_t type, kind;
    bool result;
    double volume;  // -1: left untouched
  } cases[] = {
      {ObjectArea, 1, true, 20},     {ObjectArea, 3, true, 80},  {ObjectComplex, 2, false, 40},
      {ObjectArea, 0, false, -1},    {ObjectArea, 4, false, -1}, {ObjectPolyline, 0, false, -1},
  };
  for (const auto& c : cases) {
    TObjectRecord r;
    r.ObjectType = c.type;
    r.VolumeKind = c.kind;
    // Values 2, 4 and 8 in the value area, whatever the field type (0 here).
    for (int i = 0; i < 3; ++i) WriteReal48(r.ValueArea.data() + 6 * i, 2 << i);
    double volume = -1;
    EXPECT_EQ(db.ObjectVolume(r, volume, 10), c.result) << int(c.type) << "/" << int(c.kind);
    EXPECT_DOUBLE_EQ(volume, c.volume) << int(c.type) << "/" << int(c.kind);
  }
}

TEST_F(MeasuresTest, AreaObjectUnderAPoint) {
  // Two squares side by side sharing the line 2 (x = 10); a third with
  // a roof whose ridge vertex lies at x = 25, and a fourth object made of
  // the same lines as the first, later in the files.
  Square(1, 0);
  Segment(5, {20, 0}, {20, 10});
  Segment(6, {20, 10}, {10, 10});
  Segment(7, {10, 0}, {20, 0});
  Segment(11, {20, 0}, {30, 0});
  Segment(12, {30, 0}, {30, 10});
  Segment(13, {30, 10}, {25, 15});
  Segment(14, {25, 15}, {20, 10});
  Segment(15, {20, 10}, {20, 0});
  const std::int32_t left = AreaObject("L", {1, 2, 3, 4});
  const std::int32_t right = AreaObject("R", {7, 5, 6, 2});
  const std::int32_t roof = AreaObject("D", {11, 12, 13, 14, 15});
  const std::int32_t twin = AreaObject("T", {1, 2, 3, 4});
  const std::int32_t complex = AddObject("ZESP", "~ZS", "Z");
  AddParts(complex, ElementList, {Element(2)});
  TObjectDatabase& db = Open();
  ASSERT_NE(twin, left);
  const struct {
    std::uint32_t element;
    TRealPoint point;
    std::int32_t found;  // 0: none
  } cases[] = {
      {2, {5, 5}, left},     // the first of the two holding the point
      {2, {15, 5}, right},   // the other object of the shared line
      {2, {25, 5}, 0},       // beyond both
      {12, {25, 5}, roof},   // right below the ridge vertex
      {12, {25, 14}, roof},  // just under the ridge
      {12, {25, 16}, 0},     // above it
      {99, {5, 5}, 0},       // an element of no object
  };
  for (const auto& c : cases) {
    std::int32_t found = -7;
    EXPECT_EQ(db.FindAreaObjectAt(found, kLineLayer, c.element, c.point), c.found != 0)
        << c.element << " " << c.point.X << "," << c.point.Y;
    EXPECT_EQ(found, c.found != 0 ? c.found : -7) << c.element << " " << c.point.X << "," << c.point.Y;
  }
  EXPECT_EQ(db.LockDepth(), 0);
}

TEST_F(MeasuresTest, FirstPointFollowsFirstSubObjectsAndStopsAtACycle) {
  Segment(1, {3, 4}, {5, 6});
  Segment(2, {7, 8}, {9, 9});
  const std::int32_t plain = AddObject("BUD", "~XY", "1");
  AddParts(plain, ElementList, {Element(1), Element(2)});
  const std::int32_t parent = AddObject("ZESP", "~ZS", "2");
  const std::int32_t middle = AddObject("ZESP", "~ZS", "3");
  const std::int32_t leaf = AddObject("BUD", "~XY", "4");
  AddParts(parent, ElementList, {Sub(middle), Element(1)});
  AddParts(middle, ElementList, {Sub(leaf)});
  AddParts(leaf, ElementList, {Element(2)});
  // A damaged pair: each names the other as its first part.
  const std::int32_t a = AddObject("ZESP", "~ZS", "5");
  const std::int32_t b = AddObject("ZESP", "~ZS", "6");
  AddParts(a, ElementList, {Sub(b)});
  AddParts(b, ElementList, {Sub(a), Element(1)});
  const std::int32_t self = AddObject("ZESP", "~ZS", "7");
  AddParts(self, ElementList, {Sub(self)});
  const std::int32_t empty = AddObject("BUD", "~XY", "8");
  const std::int32_t unloaded = AddObject("BUD", "~XY", "9");
  AddParts(unloaded, ElementList, {Element(77)});
  TObjectDatabase& db = Open();

  TRealPoint p{-1, -1};
  ASSERT_TRUE(db.FirstObjectPoint(plain, p));
  EXPECT_EQ(p.X, 3);
  EXPECT_EQ(p.Y, 4);
  ASSERT_TRUE(db.FirstObjectPoint(parent, p));
  EXPECT_EQ(p.X, 7);
  EXPECT_EQ(p.Y, 8);
  for (const std::int32_t n : {a, b, self, empty, unloaded, 999}) {
    p = {-1, -1};
    EXPECT_FALSE(db.FirstObjectPoint(n, p)) << n;
    EXPECT_EQ(p.X, -1) << n;
  }
}
