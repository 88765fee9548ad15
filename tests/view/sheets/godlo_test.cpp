// Sheet designations of the state grid: points of every zone at every scale
// named and the names turned back into the sheets that hold them, the sheets
// of one point from 1:100 000 down to 1:500, the edges of the zone and of a
// sheet, and the texts that are no designation.
#include "view/sheets/godlo.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct TRect {
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};

bool Decode(const std::string& Text, TRect& R) { return GodloToRect(Text, R.X1, R.Y1, R.X2, R.Y2); }

// The designation, or "" when there is none (the output then untouched).
std::string Encode(int Zone, const TGodloScale& Scale, double X, double Y) {
  std::string text = "unchanged";
  if (RectToGodlo(Zone, Scale.Height, X, Y, Scale.Width, text)) return text;
  EXPECT_EQ(text, "unchanged");
  return {};
}

// Points of every zone, each at every scale: the designation has the
// scale's length, its sheet has the scale's size and holds the point (south
// and west edges included), and the sheet's own corner names it again.
TEST(Godlo, EveryZoneAndScaleNamesTheSheetThatHoldsThePoint) {
  // Offsets south of X0 and east of Y0: inside, on sheet edges of every
  // scale, on a corner, a fraction of a metre from an edge.
  const std::vector<std::pair<double, double>> offsets = {
      {1, 1},        {123456.7, 234567.8}, {80000, 128000}, {399999.5, 639999.5},
      {12500, 4000}, {250.25, 400},        {39999, 63999},  {200000, 320000.4}};
  for (int zone = 1; zone <= kGodloZoneCount; ++zone) {
    const TGodloZone& origin = kGodloZones[static_cast<std::size_t>(zone - 1)];
    for (const auto& [dx, dy] : offsets) {
      const double x = origin.X0 - dx;
      const double y = origin.Y0 + dy;
      for (const TGodloScale& scale : kGodloScales) {
        SCOPED_TRACE(testing::Message() << "zone " << zone << " point " << x << ", " << y << " 1:" << scale.Scale);
        const std::string text = Encode(zone, scale, x, y);
        ASSERT_EQ(text.size(), static_cast<std::size_t>(scale.Length)) << text;
        EXPECT_EQ(text[0], static_cast<char>('0' + zone));
        TRect r;
        ASSERT_TRUE(Decode(text, r)) << text;
        EXPECT_EQ(r.X2 - r.X1, scale.Height);
        EXPECT_EQ(r.Y2 - r.Y1, scale.Width);
        EXPECT_TRUE(r.X1 <= x && x < r.X2 && r.Y1 <= y && y < r.Y2)
            << text << ": " << r.X1 << ", " << r.Y1 << " to " << r.X2 << ", " << r.Y2;
        EXPECT_EQ(Encode(zone, scale, r.X1, r.Y1), text);
        EXPECT_EQ(Encode(zone, scale, r.X2 - 0.5, r.Y2 - 0.5), text);
      }
    }
  }
}

TEST(Godlo, OnePointFromTheLargestSheetToTheSmallest) {
  struct TCase {
    int ScaleIndex;
    const char* Text;
    TRect Sheet;  // {0} when only containment is checked
  };
  const TCase cases[] = {
      {7, "110", {5600000, 4352000, 5640000, 4416000}},
      {6, "110.4", {5600000, 4384000, 5620000, 4416000}},
      {5, "110.44", {}},
      {4, "110.443", {}},
      {3, "110.443.3", {}},
      {2, "110.443.21", {5600000, 4400000, 5601000, 4401600}},
      {1, "110.443.213", {}},
      {0, "110.443.213.3", {5600000, 4400000, 5600250, 4400400}},
  };
  const double x = 5600100, y = 4400100;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(Encode(1, kGodloScales[static_cast<std::size_t>(c.ScaleIndex)], x, y), c.Text);
    TRect r;
    ASSERT_TRUE(Decode(c.Text, r));
    EXPECT_TRUE(r.X1 <= x && x < r.X2 && r.Y1 <= y && y < r.Y2);
    if (c.Sheet.X2 != 0) {
      EXPECT_EQ(r.X1, c.Sheet.X1);
      EXPECT_EQ(r.Y1, c.Sheet.Y1);
      EXPECT_EQ(r.X2, c.Sheet.X2);
      EXPECT_EQ(r.Y2, c.Sheet.Y2);
    }
  }
}

TEST(Godlo, EightScalesWithTheirLengthsAndSizes) {
  const int scales[] = {500, 1000, 2000, 5000, 10000, 25000, 50000, 100000};
  const int lengths[] = {13, 11, 10, 9, 7, 6, 5, 3};
  const int heights[] = {250, 500, 1000, 2500, 5000, 10000, 20000, 40000};
  const int widths[] = {400, 800, 1600, 4000, 8000, 16000, 32000, 64000};
  for (int i = 0; i < kGodloScaleCount; ++i) {
    const TGodloScale& s = kGodloScales[static_cast<std::size_t>(i)];
    EXPECT_EQ(s.Scale, scales[i]);
    EXPECT_EQ(s.Length, lengths[i]);
    EXPECT_EQ(s.Height, heights[i]);
    EXPECT_EQ(s.Width, widths[i]);
    EXPECT_EQ(GodloScaleIndex(scales[i]), i);
  }
  EXPECT_EQ(GodloScaleIndex(750), -1);
  EXPECT_EQ(GodloScaleIndex(0), -1);
}

// A point on a sheet's corner belongs to the sheet whose south-west corner
// it is; the zone's north edge is outside, its south edge inside.
TEST(Godlo, EdgesOfTheSheetAndOfTheZone) {
  const TGodloScale& s500 = kGodloScales[0];
  EXPECT_EQ(Encode(1, s500, 5640000, 4416000), "101.333.213.3");
  TRect r;
  ASSERT_TRUE(Decode("101.333.213.3", r));
  EXPECT_EQ(r.X1, 5640000);
  EXPECT_EQ(r.Y1, 4416000);

  const TGodloScale& s100k = kGodloScales[7];
  EXPECT_EQ(Encode(1, s100k, 5680000, 4400000), "");
  EXPECT_EQ(Encode(1, s100k, 5679999.5, 4400000), "100");
  EXPECT_EQ(Encode(1, s100k, 5280000, 4400000), "190");
  EXPECT_EQ(Encode(1, s100k, 5279999, 4400000), "");
  EXPECT_EQ(Encode(1, s100k, 5600000, 4352000 - 1), "");
  EXPECT_EQ(Encode(1, s100k, 5600000, 4352000 + 640000), "");
  EXPECT_EQ(Encode(1, s100k, 5600000, 4352000 + 639999), "119");
}

TEST(Godlo, OutsideTheDomainIsRefused) {
  std::string text = "x";
  EXPECT_FALSE(RectToGodlo(0, 250, 5600100, 4400100, 400, text));
  EXPECT_FALSE(RectToGodlo(6, 250, 5600100, 4400100, 400, text));
  EXPECT_FALSE(RectToGodlo(1, 250, 5600100, 4400100, 800, text));  // no such sheet
  EXPECT_FALSE(RectToGodlo(1, 250, 1e300, 4400100, 400, text));
  EXPECT_FALSE(RectToGodlo(1, 250, -1e300, 4400100, 400, text));
  EXPECT_FALSE(RectToGodlo(1, 250, 5600100, std::nan(""), 400, text));
  EXPECT_EQ(text, "x");
}

TEST(Godlo, TextsThatAreNoDesignation) {
  const char* invalid[] = {"",
                           " 110",            // a leading blank
                           "1",
                           "11",
                           "110.",            // four characters
                           "110.443.",        // eight
                           "110.443.213.",    // twelve
                           "010",             // zone 0
                           "610",
                           "910",
                           "1a0",
                           "110.5",           // quarter 5
                           "110.0",
                           "110,4",
                           "110.443.00",      // 1:2 000 numbers 00 and 26
                           "110.443.26",
                           "110.443.+1",
                           "110.443. 1",
                           "110.443.2 3",
                           "110.443.213,3",
                           "110.443.5",
                           "110.443.2a",
                           "110.44.3",
                           "110.4434"};
  for (const char* text : invalid) {
    TRect r{-1, -2, -3, -4};
    EXPECT_FALSE(Decode(text, r)) << '"' << text << '"';
    EXPECT_EQ(r.X1, -1);
    EXPECT_EQ(r.Y2, -4);
  }
}

TEST(Godlo, TrailingBlanksAndCharactersAfterTheThirteenthDoNotCount) {
  TRect plain, blank, longer;
  ASSERT_TRUE(Decode("110.443.213.3", plain));
  ASSERT_TRUE(Decode("110.443.213.3X", longer));
  EXPECT_EQ(longer.X1, plain.X1);
  EXPECT_EQ(longer.Y1, plain.Y1);
  ASSERT_TRUE(Decode("110.443 ", blank));
  TRect ten;
  ASSERT_TRUE(Decode("110.443", ten));
  EXPECT_EQ(blank.X2, ten.X2);
  // The blanks after the thirteenth character are not reached; a blank
  // within the first thirteen shortens the text.
  EXPECT_TRUE(Decode("110.443.21   X", blank));
  EXPECT_EQ(blank.X2 - blank.X1, 1000);
  EXPECT_FALSE(Decode("110.443.21  X", blank));
}

// The 1:2 000 numbers run row by row from the northern row, west to east.
TEST(Godlo, NumberedSheetsRunFromTheNorthWestCorner) {
  TRect parent;
  ASSERT_TRUE(Decode("110.443", parent));
  for (int n = 1; n <= 25; ++n) {
    const std::string text = std::string("110.443.") + (n < 10 ? "0" : "") + std::to_string(n);
    TRect r;
    ASSERT_TRUE(Decode(text, r)) << text;
    EXPECT_EQ(r.X2, parent.X2 - ((n - 1) / 5) * 1000) << text;
    EXPECT_EQ(r.Y1, parent.Y1 + ((n - 1) % 5) * 1600) << text;
  }
}

}  // namespace
