// The DXF import's reader and element builders over hand-written entity
// text and a recording sink: group code lines, the ENTITIES section found
// after a code line with and without leading blanks, lines, arcs, circles,
// polylines with bulges (closed and open), faces with invisible edges,
// texts (height, cut, underline, line breaks, placement by the alignment
// groups against the sublayer's justification), attributes and symbols,
// line types; no value of one entity reaching the next; the light scan.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "exchange/dxf/dxfentities.h"
#include "exchange/dxf/dxfreader.h"
#include "exchange/dxf/dxfwriter.h"
#include "exchange/dxf/namefiles.h"
#include "foundation/containers/sortedlist.h"
#include "platform/files/codepage.h"

namespace dxfentities_test {

constexpr double kPi = std::numbers::pi;

std::string Lines(std::initializer_list<std::string> L) {
  std::string S;
  for (const std::string& Line : L) {
    S += Line;
    S += "\r\n";
  }
  return S;
}

// A file of the given entities after an ENTITIES section header.
std::string File(const std::string& Entities, const std::string& Code = "  2") {
  return Lines({"  0", "SECTION", Code, "HEADER", "  0", "ENDSEC", "  0", "SECTION", Code, "ENTITIES"}) + Entities +
         Lines({"  0", "ENDSEC", "  0", "EOF"});
}

struct TStored {
  std::int32_t Descriptor;
  bool Linear;
  ObjectSaveRecord Rec;
};

// DXF layer "A": descriptor 0 for lines and texts; "B": descriptor 1, texts
// only (height, justification as set); "0": none unless Zero is set.
class TRecordingSink : public TDxfElementSink {
 public:
  bool Target(std::string_view Layer, bool Linear, TDxfTarget& T) override {
    T = TDxfTarget{};
    if (Layer == "A") {
      T.Descriptor = 0;
      T.Sublayer = 1;
      T.TextHeight = 3.0;
      return true;
    }
    if (Layer == "B" && !Linear) {
      T = B;
      T.Descriptor = 1;
      return true;
    }
    if (Layer == "0" && Zero) {
      T.Descriptor = 2;
      return true;
    }
    return false;
  }
  void Store(const TDxfTarget& T, bool Linear, const ObjectSaveRecord& Rec) override {
    Stored.push_back(TStored{T.Descriptor, Linear, Rec});
  }
  TDxfTarget B;
  bool Zero = false;
  std::vector<TStored> Stored;
};

std::vector<TStored> Build(const std::string& Entities, TDxfImportOptions Options = {},
                           TRecordingSink* Sink = nullptr) {
  TRecordingSink Own;
  TRecordingSink& S = Sink != nullptr ? *Sink : Own;
  TDxfStringSource Source(File(Entities));
  TDxfEntityReader Reader(Source);
  EXPECT_TRUE(Reader.FindEntities());
  TDxfEntityBuilder Builder(Options, S);
  Builder.ReadEntities(Reader);
  return S.Stored;
}

std::string Line(const std::string& Layer, double X1, double Y1, double X2, double Y2) {
  return Lines({"  0", "LINE", "  8", Layer, " 10", std::to_string(X1), " 20", std::to_string(Y1), " 11",
                std::to_string(X2), " 21", std::to_string(Y2)});
}

std::string Vertex(double X, double Y, double Bulge = 0) {
  std::string S = Lines({"  0", "VERTEX", "  8", "A", " 10", std::to_string(X), " 20", std::to_string(Y)});
  if (Bulge != 0) S += Lines({" 42", std::to_string(Bulge)});
  return S;
}

TEST(DxfReaderTest, GroupCodeLines) {
  const struct {
    const char* line;
    int code;
  } cases[] = {{"0", 0}, {"  2", 2}, {" 10 ", 10}, {"\t72", 72}, {"+5", 5}, {"99", 99}, {"100", 99},
               {"1071", 99}, {"-1", 99}, {"", 1}, {"abc", 1}, {"2x", 1}, {"99999999999999999999", 99}};
  for (const auto& c : cases) EXPECT_EQ(DxfGroupCode(c.line), c.code) << '"' << c.line << '"';
}

TEST(DxfReaderTest, EntitiesFoundAfterTheSectionNameWithOrWithoutBlanks) {
  // The import once wanted the code line "2" without blanks and refused the
  // standard "  2" (and its own export's files).
  for (const char* code : {"2", "  2", " 2 "}) {
    TDxfStringSource Source(File(Line("A", 1, 2, 3, 4), code));
    TDxfEntityReader Reader(Source);
    ASSERT_TRUE(Reader.FindEntities()) << code;
    std::string Type;
    ASSERT_TRUE(Reader.NextEntity(Type));
    EXPECT_EQ(Type, "LINE");
    int Code = 0;
    std::string Value;
    ASSERT_TRUE(Reader.NextGroup(Code, Value));
    EXPECT_EQ(Code, 8);
    EXPECT_EQ(Value, "A");
    // The groups not taken are passed over.
    ASSERT_TRUE(Reader.NextEntity(Type));
    EXPECT_EQ(Type, "ENDSEC");
  }
  // No ENTITIES, a code line 20 before the name, a binary file, nothing.
  for (const std::string& text :
       {Lines({"  0", "SECTION", "  2", "HEADER", "  0", "ENDSEC", "  0", "EOF"}),
        Lines({" 20", "ENTITIES", "  0", "EOF"}), std::string("AB Binary DXF\r\n\x1a\0\0\x02\0ENTITIES\0", 28),
        std::string()}) {
    TDxfStringSource Source(text);
    TDxfEntityReader Reader(Source);
    EXPECT_FALSE(Reader.FindEntities());
    const TDxfScanResult R = ScanDxfSource(Source, "x.dxf", true);
    EXPECT_EQ(R.Status, TDxfScanStatus::BadStructure);
    EXPECT_EQ(R.Message, "Błędna struktura pliku DXF: x.dxf");
  }
}

TEST(DxfBuilderTest, LinesCirclesAndArcsInMapAxes) {
  const auto S = Build(Line("A", 10, 20, 30, 40) +
                       Lines({"  0", "CIRCLE", "  8", "A", " 10", "5", " 20", "6", " 40", "2.5"}) +
                       Lines({"  0", "ARC", "  8", "A", " 10", "0", " 20", "0", " 40", "1", " 50", "0", " 51", "90"}) +
                       Lines({"  0", "ARC", "  8", "A", " 10", "0", " 20", "0", " 40", "1", " 50", "0", " 51", "270"}) +
                       Lines({"  0", "ARC", "  8", "A", " 10", "0", " 20", "0", " 40", "1", " 50", "270", " 51", "0"}));
  ASSERT_EQ(S.size(), 5u);
  // X (north) from DXF Y, Y (east) from DXF X.
  EXPECT_EQ(S[0].Rec.GetLineKind(), kLineKindLine);
  EXPECT_EQ(S[0].Rec.GetPoint1(), (TPointRec{20, 10, 0}));
  EXPECT_EQ(S[0].Rec.GetPoint2(), (TPointRec{40, 30, 0}));
  EXPECT_EQ(S[0].Rec.GetSublayer(), 1);
  EXPECT_EQ(S[0].Rec.GetWord(kRecMultiplier), 1000);  // the import scale
  EXPECT_EQ(S[1].Rec.GetLineKind(), kLineKindCircle);
  EXPECT_EQ(S[1].Rec.GetPoint1(), (TPointRec{6, 5, 0}));
  EXPECT_EQ(S[1].Rec.GetRadius(), 2.5);
  const struct {
    double x1, y1, x2, y2, r;
  } arcs[] = {
      {0, 1, 1, 0, 1},    // a quarter from east to north
      {0, 1, -1, 0, -1},  // three quarters: more than half a circle
      {-1, 0, 0, 1, 1},   // 270 to 0 (through 360): a quarter
  };
  for (std::size_t i = 0; i < 3; ++i) {
    const ObjectSaveRecord& r = S[2 + i].Rec;
    EXPECT_EQ(r.GetLineKind(), kLineKindArc) << i;
    EXPECT_NEAR(r.GetPoint1().X, arcs[i].x1, 1e-9) << i;
    EXPECT_NEAR(r.GetPoint1().Y, arcs[i].y1, 1e-9) << i;
    EXPECT_NEAR(r.GetPoint2().X, arcs[i].x2, 1e-9) << i;
    EXPECT_NEAR(r.GetPoint2().Y, arcs[i].y2, 1e-9) << i;
    EXPECT_EQ(r.GetRadius(), arcs[i].r) << i;
  }
}

TEST(DxfBuilderTest, ArcBackThroughTheExportGeometry) {
  // The export's arc of a record is read back into the same record.
  const struct {
    TDxfMapPoint p1, p2;
    double r;
  } cases[] = {{{0, 10}, {10, 0}, 10}, {{0, 10}, {10, 0}, -10}, {{5, 5}, {5, 15}, 6}, {{5, 5}, {5, 15}, -6}};
  for (const auto& c : cases) {
    TDxfArcGeometry g;
    ASSERT_TRUE(DxfArcOf(c.p1, c.p2, c.r, g));
    ObjectSaveRecord rec;
    DxfArcRecord(g.CentreX, g.CentreY, g.Radius, g.Start, g.End, rec);
    // The export's angles carry six decimals of a degree.
    EXPECT_NEAR(rec.GetPoint1().X, c.p1.X, 1e-4);
    EXPECT_NEAR(rec.GetPoint1().Y, c.p1.Y, 1e-4);
    EXPECT_NEAR(rec.GetPoint2().X, c.p2.X, 1e-4);
    EXPECT_NEAR(rec.GetPoint2().Y, c.p2.Y, 1e-4);
    EXPECT_NEAR(rec.GetRadius(), c.r, 1e-9);
  }
}

TEST(DxfBuilderTest, PolylinesWithBulges) {
  const std::string square = Vertex(0, 0) + Vertex(10, 0) + Vertex(10, 10) + Vertex(0, 10);
  const struct {
    const char* flags;
    std::size_t segments;
  } cases[] = {{"1", 4}, {"0", 3}, {"9", 4}};
  for (const auto& c : cases) {
    const auto S = Build(Lines({"  0", "POLYLINE", "  8", "A", " 66", "1", " 70", c.flags}) + square +
                         Lines({"  0", "SEQEND", "  8", "A"}));
    ASSERT_EQ(S.size(), c.segments) << c.flags;
    EXPECT_EQ(S.back().Rec.GetPoint2(), (TPointRec{c.segments == 4 ? 0.0 : 10.0, 0, 0})) << c.flags;
  }
  // Half circles by bulge 1 (counter-clockwise from the first vertex) and
  // -1 (the ends exchanged); a bulge over a zero chord stays a line; a
  // bulge of 2 is more than half a circle; the closing segment takes the
  // last vertex's bulge.
  const auto S = Build(Lines({"  0", "POLYLINE", "  8", "A", " 70", "1"}) + Vertex(0, 0, 1) + Vertex(10, 0, -1) +
                       Vertex(20, 0, 0.5) + Vertex(20, 0, 2) + Vertex(30, 0, -0.25) +
                       Lines({"  0", "SEQEND"}));
  ASSERT_EQ(S.size(), 5u);
  EXPECT_EQ(S[0].Rec.GetLineKind(), kLineKindArc);
  EXPECT_EQ(S[0].Rec.GetPoint1(), (TPointRec{0, 0, 0}));
  EXPECT_EQ(S[0].Rec.GetPoint2(), (TPointRec{0, 10, 0}));
  EXPECT_NEAR(S[0].Rec.GetRadius(), 5, 1e-9);
  EXPECT_EQ(S[1].Rec.GetPoint1(), (TPointRec{0, 20, 0}));  // exchanged
  EXPECT_EQ(S[1].Rec.GetPoint2(), (TPointRec{0, 10, 0}));
  EXPECT_NEAR(S[1].Rec.GetRadius(), 5, 1e-9);
  EXPECT_EQ(S[2].Rec.GetLineKind(), kLineKindLine);
  EXPECT_EQ(S[2].Rec.GetRadius(), 0);
  // Bulge 2: half-angle 2 atan 2 > 90 degrees, radius 5 / sin(2 atan 2) negated.
  EXPECT_NEAR(S[3].Rec.GetRadius(), -5 / std::sin(2 * std::atan(2.0)), 1e-9);
  // Closing with -0.25: from the first vertex back to the last, exchanged.
  EXPECT_EQ(S[4].Rec.GetPoint1(), (TPointRec{0, 0, 0}));
  EXPECT_EQ(S[4].Rec.GetPoint2(), (TPointRec{0, 30, 0}));
  EXPECT_NEAR(S[4].Rec.GetRadius(), 15 / std::sin(2 * std::atan(0.25)), 1e-9);
}

TEST(DxfBuilderTest, FacesOutlinedWithInvisibleEdges) {
  const auto face = [](const char* type, std::initializer_list<double> c, const char* flags) {
    std::vector<double> v(c);
    return Lines({"  0", type, "  8", "A", "  6", "3", " 10", std::to_string(v[0]), " 20", std::to_string(v[1]),
                  " 11", std::to_string(v[2]), " 21", std::to_string(v[3]), " 12", std::to_string(v[4]), " 22",
                  std::to_string(v[5]), " 13", std::to_string(v[6]), " 23", std::to_string(v[7]), " 70", flags});
  };
  // A triangle (the fourth corner repeats the third), edge 1 invisible.
  auto S = Build(face("3DFACE", {0, 0, 10, 0, 10, 10, 10, 10}, "2"));
  ASSERT_EQ(S.size(), 3u);
  EXPECT_EQ(S[0].Rec.GetStyleNumber(), 3);
  EXPECT_EQ(S[1].Rec.GetStyleNumber(), 14);
  EXPECT_EQ(S[2].Rec.GetStyleNumber(), 3);
  EXPECT_EQ(S[2].Rec.GetPoint2(), (TPointRec{0, 0, 0}));
  // A SOLID in its own corner order 1, 2, 4, 3 and a 3DFACE in outline
  // order: both outline the square without crossing.
  for (const char* type : {"SOLID", "3DFACE"}) {
    S = Build(std::string(type) == "SOLID" ? face(type, {0, 0, 10, 0, 0, 10, 10, 10}, "0")
                                           : face(type, {0, 0, 10, 0, 10, 10, 0, 10}, "0"));
    ASSERT_EQ(S.size(), 4u) << type;
    double perimeter = 0;
    for (const TStored& s : S)
      perimeter += std::hypot(s.Rec.GetPoint2().X - s.Rec.GetPoint1().X, s.Rec.GetPoint2().Y - s.Rec.GetPoint1().Y);
    EXPECT_NEAR(perimeter, 40, 1e-9) << type;
    EXPECT_EQ(S[3].Rec.GetPoint2(), S[0].Rec.GetPoint1()) << type;
  }
}

TEST(DxfBuilderTest, NoValueOfAnEntityReachesTheNext) {
  // The import kept one record and most group values through the pass: a
  // circle got the line's end point, a line the arc's radius, an entity
  // without group 8 the layer before it, an ARC without 51 the end angle
  // before it.
  TRecordingSink Sink;
  Sink.Zero = true;
  const auto S =
      Build(Line("A", 1, 2, 3, 4) + Lines({"  0", "CIRCLE", "  8", "A", " 10", "5", " 20", "6", " 40", "1"}) +
                Lines({"  0", "ARC", "  8", "A", " 10", "0", " 20", "0", " 40", "1", " 50", "0", " 51", "180"}) +
                Lines({"  0", "LINE", "  8", "A", " 10", "7", " 20", "8"}) +
                Lines({"  0", "LINE", " 10", "1", " 20", "1", " 11", "2", " 21", "2"}) +
                Lines({"  0", "ARC", "  8", "A", " 10", "0", " 20", "0", " 40", "1", " 50", "90"}),
            {}, &Sink);
  ASSERT_EQ(S.size(), 6u);
  EXPECT_EQ(S[1].Rec.GetPoint2(), (TPointRec{0, 0, 0}));  // the circle
  EXPECT_EQ(S[3].Rec.GetRadius(), 0);                     // the line after the arc
  EXPECT_EQ(S[3].Rec.GetPoint2(), (TPointRec{0, 0, 0}));  // no 11/21 of its own
  EXPECT_EQ(S[4].Descriptor, 2);                          // no group 8: layer "0"
  // The ARC from 90 to 0 (no 51): three quarters, radius -1.
  EXPECT_EQ(S[5].Rec.GetRadius(), -1);
  EXPECT_NEAR(S[5].Rec.GetPoint1().X, 1, 1e-9);
  // Without a descriptor for "0" the entity is dropped.
  EXPECT_EQ(Build(Lines({"  0", "LINE", " 10", "1", " 20", "1"})).size(), 0u);
}

TEST(DxfBuilderTest, LineTypes) {
  TStrSOList Table(10);
  Table.Add(std::make_unique<TLineTrans>("KRESKA", "5", 0).release());
  Table.Add(std::make_unique<TLineTrans>("PUSTA", "", 0).release());
  TDxfImportOptions O;
  O.LineTypes = &Table;
  O.StyleByName = [](std::string_view Name) { return Name == "PUSTA" ? 9 : Name == "GRANICA" ? 21 : 0; };
  const struct {
    const char* type;
    int style;
  } cases[] = {{"7", 7},         {"13", 13},     {"14", 0},       {"0", 0},     {"kreska", 5},
               {"PUSTA", 9},     {"granica", 21}, {"BYLAYER", 0},  {"", 0},      {" 7 ", 7}};
  for (const auto& c : cases) {
    const auto S = Build(Lines({"  0", "LINE", "  8", "A", "  6", c.type}), O);
    ASSERT_EQ(S.size(), 1u);
    EXPECT_EQ(S[0].Rec.GetStyleNumber(), c.style) << c.type;
  }
}

TEST(DxfBuilderTest, Texts) {
  TDxfImportOptions O;
  O.Scale = 500;
  O.ImportJustification = false;
  const std::string long50(50, 'x');
  const auto S = Build(Lines({"  0", "TEXT", "  8", "A", " 10", "1", " 20", "2", " 40", "0", "  1", "zero"}) +
                           Lines({"  0", "TEXT", "  8", "A", " 40", "1.25", "  1", long50, " 50", "90"}) +
                           Lines({"  0", "TEXT", "  8", "A", "  1", platform::Utf8ToCp1250("%%UPod|kreśl||a")}) +
                           Lines({"  0", "TEXT", "  8", "A", "  1", platform::Utf8ToCp1250(" z odstępem ")}),
                       O);
  ASSERT_EQ(S.size(), 4u);
  EXPECT_FALSE(S[0].Linear);
  EXPECT_EQ(S[0].Rec.GetKindByte(), kTextKindText);
  EXPECT_EQ(S[0].Rec.GetAnchor().X, 2);
  EXPECT_EQ(S[0].Rec.GetAnchor().Y, 1);
  EXPECT_EQ(S[0].Rec.GetHeight(), 3.0f);  // the sublayer's
  EXPECT_EQ(S[0].Rec.GetTextFlags(), 1);
  EXPECT_EQ(S[1].Rec.GetHeight(), 2.5f);  // 1.25 at 1:500
  EXPECT_EQ(S[1].Rec.GetText(), std::string(47, 'x'));
  EXPECT_FLOAT_EQ(S[1].Rec.GetAngle(), static_cast<float>(1.5 * kPi));  // 90 degrees
  EXPECT_EQ(S[2].Rec.GetKindByte(), 18);  // a line break makes it multi-line
  EXPECT_EQ(S[2].Rec.GetText(), std::string("Pod\0kreśl|a", 12));
  EXPECT_EQ(S[2].Rec.GetTextFlags(), 1 | kTextFlagUnderline);
  EXPECT_EQ(S[3].Rec.GetText(), " z odstępem ");
}

TEST(DxfBuilderTest, TextPlacementByAlignment) {
  // Height 3, width W = DxfTextWidth("AB") per unit, angle 0; the alignment
  // point (100, 200) in map order.
  const double h = 3;
  const double W = DxfTextWidth("AB");
  const struct {
    int H, V;
    bool free;
    int J;  // the sublayer's justification byte
    double dx, dy;
    int flags;
  } cases[] = {
      // Free: keypad codes, a baseline text (73 = 1) raised by h/3.
      {0, 0, true, 0, 0, 0, 1},        {1, 0, true, 0, 0, 0, 2},      {2, 0, true, 0, 0, 0, 3},
      {4, 0, true, 0, 0, 0, 5},        {0, 1, true, 0, h / 3, 0, 1},  {2, 1, true, 0, h / 3, 0, 3},
      {0, 2, true, 0, 0, 0, 4},        {1, 2, true, 0, 0, 0, 5},      {2, 3, true, 0, 0, 0, 9},
      {9, 9, true, 0, 0, 0, 1},  // outside the keypad
      // Imposed 1 (bottom left): to the top left corner, then down by h.
      {0, 0, false, 1, 0, 0, 1},       {2, 0, false, 1, 0, -W * h, 1}, {1, 3, false, 1, -h, -W * h / 2, 1},
      {0, 1, false, 1, h / 3, 0, 1},   {4, 0, false, 1, -h / 2, -W * h / 2, 1},
      // Imposed 5 (middle), 9 (top right) and 0 (read as 7, top left; the flags stay 0).
      {0, 0, false, 5, h / 2, W * h / 2, 5}, {1, 2, false, 5, 0, 0, 5},  {2, 3, false, 9, 0, 0, 9},
      {0, 0, false, 9, h, W * h, 9},   {0, 0, false, 0, h, 0, 0},      {1, 2, false, 0, h / 2, -W * h / 2, 0},
  };
  for (const auto& c : cases) {
    TDxfTarget t;
    t.FreeJustification = c.free;
    t.Justification = static_cast<std::uint8_t>(c.J);
    const TDxfPlacedText p = DxfPlaceText(100, 200, c.H, c.V, 0, h, W, t);
    EXPECT_NEAR(p.X, 100 + c.dx, 1e-9) << c.H << "/" << c.V << " J" << c.J << (c.free ? " free" : "");
    EXPECT_NEAR(p.Y, 200 + c.dy, 1e-9) << c.H << "/" << c.V << " J" << c.J << (c.free ? " free" : "");
    EXPECT_EQ(p.Flags, c.flags) << c.H << "/" << c.V << " J" << c.J;
  }
  // Along a text at an angle a: (u, v) moves X by v cos a + u sin a and Y by
  // v sin a + u cos a.
  TDxfTarget t;
  t.FreeJustification = false;
  t.Justification = 3;
  const double a = 0.5;
  const TDxfPlacedText p = DxfPlaceText(0, 0, 0, 3, a, h, W, t);  // top left to bottom right: (W h, -h)
  EXPECT_NEAR(p.X, -h * std::cos(a) + W * h * std::sin(a), 1e-9);
  EXPECT_NEAR(p.Y, -h * std::sin(a) + W * h * std::cos(a), 1e-9);

  // Through the builder: the alignment point (11, 21) or point 1 when both are 0.
  TRecordingSink Sink;
  Sink.B.FreeJustification = true;
  TDxfImportOptions O;
  const auto S = Build(Lines({"  0", "TEXT", "  8", "B", " 10", "1", " 20", "2", " 40", "3", "  1", "AB", " 72",
                              "2", " 11", "50", " 21", "60", " 73", "3"}) +
                           Lines({"  0", "TEXT", "  8", "B", " 10", "1", " 20", "2", " 40", "3", "  1", "%%UAB"}),
                       O, &Sink);
  ASSERT_EQ(S.size(), 2u);
  EXPECT_EQ(S[0].Rec.GetAnchor().X, 60);
  EXPECT_EQ(S[0].Rec.GetAnchor().Y, 50);
  EXPECT_EQ(S[0].Rec.GetTextFlags(), 9);
  EXPECT_EQ(S[1].Rec.GetAnchor().X, 2);
  EXPECT_EQ(S[1].Rec.GetTextFlags(), 1 | kTextFlagUnderline);
}

TEST(DxfBuilderTest, SymbolsAndAttributes) {
  TStrSOList Table(10);
  Table.Add(std::make_unique<TSymbolTrans>("DRZEWO", "DRZ", 0).release());
  Table.Add(std::make_unique<TSymbolTrans>("PUSTY", "", 0).release());
  const std::string inserts =
      Lines({"  0", "INSERT", "  8", "B", "  2", "drzewo", " 10", "5", " 20", "6", " 50", "90", " 66", "1"}) +
      Lines({"  0", "ATTRIB", "  8", "0", " 10", "1", " 20", "1", "  1", "atr"}) +
      Lines({"  0", "ATTRIB", " 10", "1", " 20", "1", "  1", "bez8"}) + Lines({"  0", "SEQEND", "  8", "0"}) +
      Lines({"  0", "ATTRIB", "  8", "B", "  1", "po SEQEND"}) +
      Lines({"  0", "INSERT", "  8", "B", "  2", "OBCY", " 10", "5", " 20", "6"}) +
      Lines({"  0", "INSERT", "  8", "B", "  2", "PUSTY", " 10", "5", " 20", "6"});
  const struct {
    bool attributes, eliminate;
    std::vector<std::string> texts;
  } cases[] = {
      {true, false, {"DRZ", "atr", "bez8", "OBCY", "PUSTY"}},
      {false, false, {"DRZ", "OBCY", "PUSTY"}},
      {true, true, {"DRZ", "atr", "bez8", "PUSTY"}},
  };
  for (const auto& c : cases) {
    TDxfImportOptions O;
    O.Scale = 2000;
    O.Symbols = &Table;
    O.ImportAttributes = c.attributes;
    O.EliminateSymbols = c.eliminate;
    const auto S = Build(inserts, O);
    std::vector<std::string> texts;
    for (const TStored& s : S) {
      texts.push_back(s.Rec.GetText());
      EXPECT_EQ(s.Descriptor, 1);  // the attributes on layer 0 go to the INSERT's layer
    }
    EXPECT_EQ(texts, c.texts);
    ASSERT_FALSE(S.empty());
    EXPECT_EQ(S[0].Rec.GetKindByte(), kTextKindSymbol);
    EXPECT_EQ(S[0].Rec.GetHeight(), 2.0f);  // scale * 0.001
    EXPECT_FLOAT_EQ(S[0].Rec.GetAngle(), static_cast<float>(1.5 * kPi));
    EXPECT_EQ(S[0].Rec.GetAnchor().X, 6);
  }
}

TEST(DxfScanTest, CountsAndNamesOfTheEntities) {
  const std::string entities =
      Lines({"  0", "LINE", "  8", " Drogi ", "  6", "KRESKA"}) + Lines({"  0", "LINE", "  8", "Drogi", "  6", "BYLAYER"}) +
      Lines({"  0", "VERTEX", "  8", "Drogi", "  6", "ByBlock"}) +
      Lines({"  0", "ARC", "  8", "Drogi", "  6", "kreska"}) +
      Lines({"  0", "INSERT", "  8", "Drogi", "  2", "DRZEWO", " 66", "1"}) +
      Lines({"  0", "ATTRIB", "  8", "0", "  2", "TAG"}) + Lines({"  0", "SEQEND", "  8", "0"}) +
      Lines({"  0", "TEXT", "  8", "Opisy", "  1", "x"}) + Lines({"  0", "MTEXT", "  8", "Inne", "  1", "x"}) +
      Lines({"  0", "POINT", "  8", "Inne"});
  for (bool attributes : {true, false}) {
    TDxfStringSource Source(File(entities));
    const TDxfScanResult R = ScanDxfSource(Source, "a.dxf", attributes);
    ASSERT_TRUE(R.Ok()) << R.Message;
    EXPECT_EQ(R.LineTypes, (std::map<std::string, std::int32_t>{{"KRESKA", 1}, {"kreska", 1}}));
    if (attributes) {
      EXPECT_EQ(R.Symbols, (std::map<std::string, std::int32_t>{{"DRZEWO", 1}, {"TAG", 1}}));
      EXPECT_EQ(R.TextLayers, (std::map<std::string, std::int32_t>{{"0", 1}, {"Drogi", 1}, {"Opisy", 1}}));
    } else {
      EXPECT_EQ(R.Symbols, (std::map<std::string, std::int32_t>{{"DRZEWO", 1}}));
      EXPECT_EQ(R.TextLayers, (std::map<std::string, std::int32_t>{{"Drogi", 1}, {"Opisy", 1}}));
    }
    EXPECT_EQ(R.LinearLayers, (std::map<std::string, std::int32_t>{{"Drogi", 4}}));
  }
  EXPECT_EQ(ScanDxfFile("", true).Status, TDxfScanStatus::NoFileName);
  EXPECT_EQ(ScanDxfFile("", true).Message, "Nie wybrano pliku do importu");
  const TDxfScanResult missing = ScanDxfFile("/nonexistent/brak.dxf", true);
  EXPECT_EQ(missing.Status, TDxfScanStatus::CannotOpen);
  EXPECT_EQ(missing.Message, "Nie można otworzyć pliku: /nonexistent/brak.dxf");
  // An overlong line is a read error, not a crash.
  TDxfStringSource Long(File(Lines({"  0", "TEXT", "  1", std::string(kMaxDxfLine + 10, 'x')})));
  EXPECT_EQ(ScanDxfSource(Long, "d.dxf", true).Status, TDxfScanStatus::ReadError);
}

}  // namespace dxfentities_test
