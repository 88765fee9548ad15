/*
 * Checks a hatched-area set and its polygons in memory, without reading a fill file or drawing
 * anything. Rings are written as (Y, X) points, while hit tests and rectangles take X first, so
 * the two orders must not be mixed when a case is added. Ring derives the extent that AddPolygon
 * expects beside the points, Square builds on Ring, and Add puts the result into a set with colour
 * slot 0 and style slot 0. The tests then ask the polygon, the set or the group layer above it for
 * hits, descriptions, palette slots, extents and tree answers.
 */
#include "fills/layers/filledarea.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/scratch_folder.h"
#include "fills/layers/filledobjects.h"
#include "layers/tree/treehost.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/forms/dialogs.h"

namespace {

// A ring of (Y, X) points with its extent.
struct TRing {
  std::vector<TFillPoint> Points;
  TPolygonExtent Extent;
};

// The extent starts inverted, so the first point sets both ends of each range. An empty ring would
// keep the inverted values. The loop must read r.Points, because the parameter has already been
// moved from.
TRing Ring(std::vector<TFillPoint> points) {
  TRing r{std::move(points), {1e308, -1e308, 1e308, -1e308}};
  for (const TFillPoint& p : r.Points) {
    r.Extent.MinY = std::min(r.Extent.MinY, p.Y);
    r.Extent.MaxY = std::max(r.Extent.MaxY, p.Y);
    r.Extent.MinX = std::min(r.Extent.MinX, p.X);
    r.Extent.MaxX = std::max(r.Extent.MaxX, p.X);
  }
  return r;
}

// The default description is an empty string, not nullopt, so AddPolygon sees a description as
// given. The returned reference is kept across later additions by the topmost test, which relies
// on polygons not moving inside the set.
TFilledPolygon& Add(TFilledArea& set, const TRing& r, std::optional<std::string> description = std::string()) {
  return set.AddPolygon(0, 0, r.Extent, r.Points, {}, description);
}

// Closed square of side s with its lower left corner at (y, x).
TRing Square(double y, double x, double s) { return Ring({{y, x}, {y + s, x}, {y + s, x + s}, {y, x + s}, {y, x}}); }

TEST(FilledPolygon, ContainsPointByTheCrossingsOfItsListedEdges) {
  // Points are (Y, X); the questions are world (X, Y).
  const TRing diamond = Ring({{5, 0}, {10, 5}, {5, 10}, {0, 5}, {5, 0}});
  // At X = 8, Y = 5 the edges at Y = 6 and Y = 10 lie to the right: two crossings, so outside. At
  // X = 2 only the edge at Y = 10 does: one crossing, so inside.
  const TRing notch = Ring({{0, 0}, {10, 0}, {10, 10}, {6, 10}, {6, 4}, {4, 4}, {4, 10}, {0, 10}, {0, 0}});
  // The square without the edge from its last point back to the first (its
  // right side).
  const TRing open = Ring({{10, 10}, {0, 10}, {0, 0}, {10, 0}});
  struct Case {
    const char* Name;
    const TRing* Polygon;
    double X, Y;
    bool Inside;
  };
  // Crossings count towards greater Y. The first case meets the diamond's vertex (10, 5), shared
  // by two edges; counting it twice would give an even number and put the point outside. The open
  // ring has only its left side at X = 5, behind the point, so nothing is crossed.
  const Case cases[] = {
      {"level with the right vertex, counted once", &diamond, 5, 2, true},
      {"on the bottom vertex", &diamond, 0, 5, true},
      {"inside the extent, outside the ring", &diamond, 9, 9, false},
      {"outside the extent", &diamond, 5, 11, false},
      {"in the notch of a concave ring", &notch, 8, 5, false},
      {"in the body of a concave ring", &notch, 2, 5, true},
      {"an open ring misses its right side", &open, 5, 5, false},
  };
  for (const Case& c : cases) {
    TFilledPolygon p(0, 0, c.Polygon->Extent, c.Polygon->Points, "");
    EXPECT_EQ(p.ContainsPoint(c.X, c.Y), c.Inside) << c.Name;
  }
}

TEST(FilledArea, FindPolygonAtGivesTheTopmost) {
  TFilledArea set("t");
  TFilledPolygon& low = Add(set, Square(0, 0, 10));
  TFilledPolygon& high = Add(set, Square(5, 5, 10));
  // (7, 7) lies in both squares, and the one added later wins; (2, 2) lies only in the first.
  EXPECT_EQ(set.FindPolygonAt(7, 7), &high);
  EXPECT_EQ(set.FindPolygonAt(2, 2), &low);
  EXPECT_EQ(set.FindPolygonAt(20, 20), nullptr);
}

TEST(FilledPolygon, DescriptionKinds) {
  const std::string long40(40, 'z');
  struct Case {
    std::string Description;
    int Kind;
    std::string First, Second;
  };
  // Byte 1 separates an object's two parts and marks the kind even when nothing follows it. A
  // leading space marks other text: it is dropped and the rest cut to 36 characters, so 40 letters
  // give 36. The literals are split after \x01 because a hex escape would swallow the digits that
  // follow.
  const Case cases[] = {
      {"12/3", dkParcel, "", "12/3"},
      {"BUD\x01" "0042", dkObject, "BUD", "0042"},
      {"BUD\x01", dkObject, "BUD", ""},
      {" uwaga", dkOther, "", "uwaga"},
      {" " + long40, dkOther, "", std::string(36, 'z')},
      {"", dkNone, "", ""},
  };
  for (const Case& c : cases) {
    TFilledPolygon p(0, 0, {}, {}, c.Description);
    const TDescriptionParts parts = p.SplitDescription();
    EXPECT_EQ(parts.Kind, c.Kind) << c.Description;
    EXPECT_EQ(parts.First, c.First) << c.Description;
    EXPECT_EQ(parts.Second, c.Second) << c.Description;
  }
}

TEST(FilledArea, DescriptionFromAnObjectRecord) {
  auto record = [](const std::string& kind) {
    std::vector<std::uint8_t> r(kObjectRecordLength, 0);
    // Writes a length byte at the offset and the characters after it; the rest of the record stays
    // zero.
    auto put = [&](std::size_t at, const std::string& s) {
      r[at] = static_cast<std::uint8_t>(s.size());
      std::copy(s.begin(), s.end(), r.begin() + static_cast<std::ptrdiff_t>(at) + 1);
    };
    put(5, kind);
    put(10, "ID-\xB3" "1");  // "ID-ł1" in code page 1250
    put(35, "KOD7");
    return r;
  };
  TFilledArea set("t");
  const TRing sq = Square(0, 0, 1);
  EXPECT_EQ(set.AddPolygon(0, 0, sq.Extent, sq.Points, record("BUDY")).Description, "BUDY\x01" "ID-ł1");
  // Kind "~" takes the text at offset 35 alone, which reads as a parcel; the kind "BUDY" above is
  // joined by byte 1 to the text at offset 10.
  TFilledPolygon& tilde = set.AddPolygon(0, 0, sq.Extent, sq.Points, record("~"));
  EXPECT_EQ(tilde.Description, "KOD7");
  EXPECT_EQ(tilde.SplitDescription().Kind, dkParcel);
  // A given description wins over the record.
  EXPECT_EQ(set.AddPolygon(0, 0, sq.Extent, sq.Points, record("~"), std::string("dz")).Description, "dz");
  EXPECT_EQ(set.AddPolygon(0, 0, sq.Extent, sq.Points).Description, "");
  const std::vector<std::uint8_t> shortRecord(40, 0);
  EXPECT_THROW(set.AddPolygon(0, 0, sq.Extent, sq.Points, shortRecord), EInternalError);
  // The four successful calls remain; the refused short record must leave no polygon behind.
  EXPECT_EQ(set.Polygons.size(), 4u);
}

// Colour slots run from 0 to 1000, and an index outside them is refused with nothing written.
// Style slots refuse a negative index but redirect one that is too high.
TEST(FilledArea, SlotsOutsideTheTablesAreRefused) {
  TFilledArea set("t");
  EXPECT_FALSE(set.SetColor(-1, 5));
  EXPECT_FALSE(set.SetColor(1001, 5));
  EXPECT_FALSE(set.SetColorDescription(-3, "x"));
  EXPECT_FALSE(set.SetColorDescription(1001, "x"));
  EXPECT_FALSE(set.SetStyleSlot(-1, 4));
  for (const TFillColourSlot& s : set.ColourSlots) EXPECT_TRUE(s.Colour == -1 && s.Description.empty());
  for (std::int32_t s : set.StyleSlots) EXPECT_EQ(s, -1);
  EXPECT_TRUE(set.SetColor(1000, 0xFF));
  EXPECT_TRUE(set.SetColorDescription(1000, "rola"));
  EXPECT_EQ(set.ColourSlots[1000].Colour, 0xFF);
  // A slot above 31 is slot 0, a style above 30 is 1.
  EXPECT_TRUE(set.SetStyleSlot(40, 31));
  EXPECT_EQ(set.StyleSlots[0], 1);
  EXPECT_TRUE(set.SetStyleSlot(31, 30));
  EXPECT_EQ(set.StyleSlots[31], 30);
  set.ClearPalette();
  EXPECT_EQ(set.ColourSlots[1000].Colour, -1);
  EXPECT_EQ(set.ColourSlots[1000].Description, "");
  EXPECT_EQ(set.StyleSlots[31], -1);
}

TEST(FilledArea, ExtentInTheTreesOrder) {
  struct Case {
    const char* Name;
    bool Visible, Loaded, Polygons;
    TRealRect Expected;
  };
  const Case cases[] = {
      {"shown", true, true, true, RealRect(1, 2, 11, 12)},
      {"hidden", false, true, true, TRealRect{}},
      {"not loaded", true, false, true, TRealRect{}},
      {"without polygons", true, true, false, TRealRect{}},
  };
  for (const Case& c : cases) {
    TFilledArea set("t");
    // Y from 2 to 12, X from 1 to 11.
    if (c.Polygons) Add(set, Square(2, 1, 10));
    set.Visible = c.Visible;
    set.Loaded = c.Loaded;
    // The loop never calls RecalcExtent, so adding the polygon must be enough for the rectangle.
    // It holds min X, min Y, max X, max Y, whereas TExtent below pairs them as min X, max X, min
    // Y, max Y.
    const TRealRect r = set.GetObszar();
    EXPECT_EQ(r.Left, c.Expected.Left) << c.Name;
    EXPECT_EQ(r.Top, c.Expected.Top) << c.Name;
    EXPECT_EQ(r.Right, c.Expected.Right) << c.Name;
    EXPECT_EQ(r.Bottom, c.Expected.Bottom) << c.Name;
  }
  TFilledArea set("t");
  Add(set, Square(2, 1, 10));
  set.RecalcExtent();
  EXPECT_EQ(set.Extent, (TExtent{1, 11, 2, 12}));
  // Clearing the list directly bypasses the set, so the extent has to be recalculated; with no
  // polygons it becomes zeros, not an inverted range.
  set.Polygons.clear();
  set.RecalcExtent();
  EXPECT_EQ(set.Extent, (TExtent{0, 0, 0, 0}));
}

TEST(FilledArea, LayerAnswers) {
  TFilledArea set("Użytki");
  set.Name = "Użytki";
  EXPECT_EQ(set.GetTypeMask(), kMaskFilledArea);
  EXPECT_EQ(set.GetSortName(), "2Użytki");
  EXPECT_TRUE(set.IsLoaded());
  TLayerInfo info;
  set.ShowInfo(info);
  EXPECT_EQ(info.Page, TLayerInfo::TPage::FilledArea);
  // A hidden set gives 24, or 22 once loaded; a visible one gives 23, or 21 once loaded.
  const int images[2][2] = {{24, 22}, {23, 21}};  // [visible][loaded]
  for (bool visible : {false, true})
    for (bool loaded : {false, true}) {
      set.Visible = visible;
      set.Loaded = loaded;
      EXPECT_EQ(set.GetImageIndex(), images[visible][loaded]);
    }
  EXPECT_THROW(set.SetVisibleAll(true), ENotImplemented);
  TFilledObjects objects;
  EXPECT_EQ(objects.GetSortName(), "\x01");
  EXPECT_EQ(objects.Name, "Szrafury");
  EXPECT_EQ(objects.GetTypeMask(), kMaskFilledArea);
  // The group hears of a set's visibility.
  auto* child = new TFilledArea("c");
  // The group takes ownership here; the raw pointer stays usable only while the group holds the
  // child.
  objects.AddChild(std::unique_ptr<TWarstwaOgolna>(child));
  ASSERT_TRUE(objects.IsVisible());
  child->SetVisible(false);
  EXPECT_FALSE(child->IsVisible());
  EXPECT_FALSE(objects.IsVisible());
  child->SetVisible(true);
  EXPECT_TRUE(objects.IsVisible());
}

}  // namespace
