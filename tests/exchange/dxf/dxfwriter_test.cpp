// The DXF entity writers against hand-written entity text: numbers and
// group-code lines, LINE with and without Z at 0, 2 and 6 decimals, CIRCLE,
// ARC (signed radius, a chord longer than the diameter), TEXT with its
// justifications, underline and italics, INSERT, and the LAYER, LTYPE and
// BLOCK entries; the nearest of the seven colours.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "exchange/dxf/dxfwriter.h"

namespace dxfwriter_test {

// The lines joined with CR LF, as a sink receives them.
std::string Lines(std::initializer_list<const char*> L) {
  std::string S;
  for (const char* Line : L) {
    S += Line;
    S += "\r\n";
  }
  return S;
}

TEST(DxfWriterTest, NumbersAndCodeLines) {
  EXPECT_EQ(DxfCodeLine(0), "  0");
  EXPECT_EQ(DxfCodeLine(62), " 62");
  EXPECT_EQ(DxfCodeLine(999), "999");
  const struct {
    double v;
    int w, d;
    const char* text;
  } cases[] = {
      {0.0, 3, 1, "0.0"},
      {-99999.0, 4, 2, "-99999.00"},
      {9999999.0, 4, 0, "9999999"},
      {5.0, 2, 0, " 5"},
      {5.25, 8, 6, "5.250000"},
      {1.5, 6, 2, "  1.50"},
      {1e20, 0, 2, "100000000000000000000.00"},  // never an exponent
      {-0.001, 4, 2, "0.00"},                     // no "-0.00"
      {2.5, 0, 4, "2.5000"},
      {std::nan(""), 4, 1, " 0.0"},
  };
  for (const auto& c : cases) EXPECT_EQ(DxfFixed(c.v, c.w, c.d), c.text) << c.v;
  EXPECT_EQ(DxfRotation(0.0), "0.0");
  EXPECT_EQ(DxfRotation(std::numbers::pi / 2), "270.000000");
  EXPECT_EQ(DxfRotation(std::numbers::pi), "180.000000");
}

TEST(DxfWriterTest, LineWithAndWithoutZ) {
  const struct {
    int d;
    bool threeD;
    const char* lineType;
    std::string text;
  } cases[] = {
      {0, false, "", Lines({"  0", "LINE", "  8", "DROGI", " 10", " 7", " 20", " 5", " 11", "220", " 21", "110"})},
      {2, true, "KRESKI",
       Lines({"  0", "LINE", "  8", "DROGI", "  6", "KRESKI", " 10", "7.00", " 20", "5.00", " 30", "1.50", " 11",
              "220.25", " 21", "110.50", " 31", "-2.00"})},
      {6, false, "",
       Lines({"  0", "LINE", "  8", "DROGI", " 10", "7.000000", " 20", "5.000000", " 11", "220.250000", " 21",
              "110.500000"})},
  };
  for (const auto& c : cases) {
    TDxfStringSink Out;
    TDxfWriter W(Out);
    const TDxfMapPoint P2 = c.d == 0 ? TDxfMapPoint{110.0, 220.0} : TDxfMapPoint{110.5, 220.25};
    W.Line("DROGI", c.lineType, TDxfMapPoint{5.0, 7.0}, P2, 1.5, -2.0, c.threeD, DxfLayerFormat(c.d));
    EXPECT_EQ(Out.Text, c.text) << c.d;
  }
  // Block elements: four decimals in a field of D + 2.
  TDxfStringSink Out;
  TDxfWriter(Out).Line("0", "", TDxfMapPoint{1.0, 2.0}, TDxfMapPoint{3.0, 4.0}, 0, 0, true, DxfBlockFormat(0));
  EXPECT_EQ(Out.Text, Lines({"  0", "LINE", "  8", "0", " 10", "2.0000", " 20", "1.0000", " 30", "0.0000", " 11",
                             "4.0000", " 21", "3.0000", " 31", "0.0000"}));
}

TEST(DxfWriterTest, CircleAndArcs) {
  TDxfStringSink Out;
  TDxfWriter W(Out);
  W.Circle("L", "KRESKI", TDxfMapPoint{100.0, 200.0}, 5.5, DxfLayerFormat(2));
  EXPECT_EQ(Out.Text,
            Lines({"  0", "CIRCLE", "  8", "L", "  6", "KRESKI", " 10", "200.00", " 20", "100.00", " 40", "5.500000"}));

  // A quarter of the circle of radius 100 about the origin (the radius
  // widened by 0.00001 moves the centre a little): from DXF (100, 0) to
  // (0, 100) counter-clockwise; the same arc by a negative radius with the
  // ends exchanged has its angles exchanged.
  const TDxfMapPoint A{0.0, 100.0};
  const TDxfMapPoint B{100.0, 0.0};
  Out.Text.clear();
  EXPECT_TRUE(W.Arc("L", "", A, B, 100.0));
  EXPECT_EQ(Out.Text, Lines({"  0", "ARC", "  8", "L", " 10", "-0.000010", " 20", "-0.000010", " 40", "100.000000",
                             " 50", "0.000006", " 51", "89.999994"}));
  Out.Text.clear();
  EXPECT_TRUE(W.Arc("L", "", B, A, -100.0));
  EXPECT_EQ(Out.Text, Lines({"  0", "ARC", "  8", "L", " 10", "-0.000010", " 20", "-0.000010", " 40", "100.000000",
                             " 50", "89.999994", " 51", "0.000006"}));
  // A chord longer than the diameter, coincident ends, a radius that is no
  // number: nothing.
  Out.Text.clear();
  EXPECT_FALSE(W.Arc("L", "", TDxfMapPoint{0, 0}, TDxfMapPoint{0, 300}, 100.0));
  EXPECT_FALSE(W.Arc("L", "", TDxfMapPoint{0, 0}, TDxfMapPoint{0, 0}, 100.0));
  EXPECT_FALSE(W.Arc("L", "", TDxfMapPoint{0, 0}, TDxfMapPoint{0, 1}, std::nan("")));
  EXPECT_EQ(Out.Text, "");
}

TEST(DxfWriterTest, TextJustifications) {
  // "AB" is 12 units wide: 1.1616 heights; at height 2, W = 2.3232.
  const struct {
    int j;
    double angle;
    const char* x10;
    const char* y20;
    const char* align72;  // "" none
    const char* align73;
    const char* rotation;
  } cases[] = {
      {0, 0.0, "200.00", "98.00", "", "   3", "0.0"},  // 0 is 7, top left
      {7, 0.0, "200.00", "98.00", "", "   3", "0.0"},
      {3, 0.0, "197.68", "100.00", "   2", "", "0.0"},
      {5, 0.0, "198.84", "99.00", "   4", "", "0.0"},
      {8, 0.0, "198.84", "98.00", "   1", "   3", "0.0"},
      {1, 0.0, "200.00", "100.00", "", "", "0.0"},
      {4, 0.0, "200.00", "99.00", "", "   2", "0.0"},
      {7, std::numbers::pi / 2, "198.00", "100.00", "", "   3", "270.000000"},
  };
  for (const auto& c : cases) {
    TDxfStringSink Out;
    TDxfText T;
    T.At = TDxfMapPoint{100.0, 200.0};
    T.Height = 2.0;
    T.Text = "AB";
    T.Justification = c.j;
    T.Angle = c.angle;
    TDxfWriter(Out).Text("OPISY", T, 2);
    std::string Expected = Lines({"  0", "TEXT", "  8", "OPISY", " 10", c.x10, " 20", c.y20, " 40", "2.000000", "  1", "AB"});
    if (*c.align72) Expected += Lines({" 72", c.align72});
    Expected += Lines({" 11", "200.00", " 21", "100.00"});
    if (*c.align73) Expected += Lines({" 73", c.align73});
    Expected += Lines({" 50", c.rotation});
    EXPECT_EQ(Out.Text, Expected) << c.j << " " << c.angle;
  }
}

TEST(DxfWriterTest, UnderlinedItalicTextAndInsert) {
  TDxfStringSink Out;
  TDxfWriter W(Out);
  TDxfText T;
  T.At = TDxfMapPoint{5.0, 7.0};
  T.Height = 1.0;
  T.Text = "Ab";
  T.Justification = 1;
  T.Underline = true;
  T.Italic = true;
  W.Text("OPISY", T, 0);
  W.Insert("SYMBOLE", "DRZEWO", TDxfMapPoint{100.0, 200.0}, 0.0, 2);
  EXPECT_EQ(Out.Text, Lines({"  0", "TEXT", "  8", "OPISY", " 10", " 7", " 20", " 5", " 40", "1.000000", "  1", "%%UAb",
                             " 11", " 7", " 21", " 5", " 50", "0.0", " 51", "15.0", "  0", "INSERT", "  8", "SYMBOLE",
                             "  2", "DRZEWO", " 10", "200.00", " 20", "100.00", " 50", "0.0"}));
}

TEST(DxfWriterTest, TextWidthEstimate) {
  EXPECT_DOUBLE_EQ(DxfTextWidth(""), 0.0);
  EXPECT_DOUBLE_EQ(DxfTextWidth("!|'.\"%A"), (2 + 3 + 4 + 4 + 5 + 7 + 6) * 0.0968);
  EXPECT_DOUBLE_EQ(DxfTextWidth("()>:;I[]ilt"), 11 * 5 * 0.0968);
  EXPECT_DOUBLE_EQ(DxfTextWidth("\xA3\xF3"), 12 * 0.0968);  // Polish letters as any other
}

TEST(DxfWriterTest, TableEntries) {
  TDxfStringSink Out;
  TDxfWriter W(Out);
  W.LayerEntry("DROGI", 1);
  W.LineTypeEntry("KRESKA", std::vector<float>{2.5f, -1.25f});
  W.BlockBegin("DRZEWO");
  W.BlockEnd();
  EXPECT_EQ(Out.Text, Lines({"  0", "LAYER", "  2", "DROGI", " 70", "     0", " 62", "     1", "  6", "CONTINUOUS",
                             "  0", "LTYPE", "  2", "KRESKA", "  3", "KRESKA", " 70", "64", " 72", "65", " 73", "2",
                             " 40", "3.7500", " 49", "2.5000", " 49", "-1.2500", "  0", "BLOCK", "  8", "0", "  2",
                             "DRZEWO", " 70", "64", " 10", "0", " 20", "0", " 30", "0", "  3", "DRZEWO", "  0",
                             "ENDBLK", "  8", "0"}));
}

TEST(DxfWriterTest, NearestOfTheSevenColours) {
  const struct {
    std::uint32_t rgb;  // 0x00BBGGRR
    int colour;
  } cases[] = {
      {0x0000FF, 1}, {0x00FFFF, 2}, {0x00FF00, 3}, {0x808000, 4}, {0xFF0000, 5},
      {0xFF00FF, 6}, {0x000000, 7}, {0x808080, 4},  // grey: nearest the dark cyan
      {0xFFFFFF, 2},                                // white: yellow, the first of three
      {0x1010E0, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(NearestDxfColour(c.rgb), c.colour) << std::hex << c.rgb;
}

}  // namespace dxfwriter_test
