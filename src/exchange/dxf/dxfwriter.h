// The writing side of the DXF codec: group-code lines (the code
// right-aligned in three characters), reals in fixed-point notation with
// "." and never an exponent, and the entities and table entries of an
// export (LINE, CIRCLE, ARC, TEXT, INSERT, LAYER, LTYPE, BLOCK). Lines go
// to a line sink one at a time, so an export keeps nothing but the entity
// being written; the file sink adds CR LF.
//
// Every text handed in (layer, line-type and block names, the text of a
// TEXT) is already in the bytes of the file (code page 1250, or recoded by
// the letters standard); the codec copies bytes and never converts.
//
// Coordinates come in map order (X north, Y east) and are written with the
// axes exchanged: DXF X (codes 10 to 13) takes the map Y, DXF Y (20 to 23)
// the map X. Angles come in radians, counter-clockwise from the map's X as
// the records hold them, and go out in degrees as 360 minus the angle.
//
// Threads: plain functions and small objects; one thread uses a sink at a
// time. A sink is owned by its creator; TDxfWriter only refers to one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TDxfSink {
 public:
  virtual ~TDxfSink() = default;
  // One line without its line end. A failing write raises (the file sink:
  // EInOutError).
  virtual void PutLine(std::string_view Line) = 0;
};

// Collects the lines with CR LF; for the tests and the fuzz harness.
class TDxfStringSink : public TDxfSink {
 public:
  void PutLine(std::string_view Line) override {
    Text.append(Line);
    Text += "\r\n";
  }
  std::string Text;
};

// "  0", " 10", "999": Code right-aligned in three characters.
std::string DxfCodeLine(int Code);
// F(W, D): V with D decimals (0 to 6, no decimal point for 0), rounded to
// nearest, right-aligned in W characters; a longer value is written whole.
// Never an exponent; a value that is not finite is written as 0.
std::string DxfFixed(double V, int W, int D);
// The rotation of a TEXT or INSERT for an angle in radians: "0.0" for 0,
// else 360 - A in degrees as F(8, 6).
std::string DxfRotation(double A);
// The width of a text in heights, as the export and the import estimate it:
// per byte 2 for "!", 3 for "|", 4 for "'" and ".", 5 for the double quote
// and ( ) : ; > I [ ] i l t, 7 for "%", 6 for anything else; the sum times
// 0.0968.
double DxfTextWidth(std::string_view Text);
// The DXF colour number 1 to 7 of an RGB colour (0x00BBGGRR): one plus the
// index of the nearest of red, yellow, green, (0, 128, 128), blue, magenta
// and black in RGB space, the first of equal distances.
int NearestDxfColour(std::uint32_t Rgb);

// How a writer formats the coordinates of an entity: F(Width, Decimals).
struct TDxfCoordFormat {
  int Width = 4;
  int Decimals = 2;
};
// Layer elements: F(D + 2, D); block elements and text decoration lines:
// F(D + 2, 4).
inline TDxfCoordFormat DxfLayerFormat(int D) { return TDxfCoordFormat{D + 2, D}; }
inline TDxfCoordFormat DxfBlockFormat(int D) { return TDxfCoordFormat{D + 2, 4}; }

// A point in map order.
struct TDxfMapPoint {
  double X = 0;
  double Y = 0;
};

// The justification groups of a TEXT of keypad code J (1 to 9, 0 read as
// 7) and its offsets from the written point: U along the text (0, W / 2 or
// W for the left, centre and right columns) and V across it (0, H / 2, H
// for the baseline, middle and top rows), W the estimated width times H.
struct TDxfTextPlacement {
  int Justification = 7;
  double U = 0;
  double V = 0;
};
TDxfTextPlacement DxfTextPlacement(int J, double Height, std::string_view Text);

// A simple TEXT: the point where the text stands (its justification point),
// height, the bytes of the text, the keypad justification, the angle in
// radians, the underline ("%%U" before the text) and the italic slant of
// 15 degrees (code 51).
struct TDxfText {
  TDxfMapPoint At;
  double Height = 0;
  std::string Text;
  int Justification = 7;
  double Angle = 0;
  bool Underline = false;
  bool Italic = false;
};

// The arc of a record: end points in map order and the signed radius (the
// centre on the left of P1 -> P2 as DXF shows them for a positive radius,
// of P2 -> P1 for a negative one), so that the arc runs counter-clockwise
// from P1 to P2 or from P2 to P1.
struct TDxfArcGeometry {
  double CentreX = 0;  // DXF X (map Y)
  double CentreY = 0;  // DXF Y (map X)
  double Radius = 0;   // absolute
  double Start = 0;    // degrees, [0, 360)
  double End = 0;
};
// False when no centre exists (coincident end points, or farther apart than
// the diameter).
bool DxfArcOf(const TDxfMapPoint& P1, const TDxfMapPoint& P2, double R, TDxfArcGeometry& Arc);

class TDxfWriter {
 public:
  explicit TDxfWriter(TDxfSink& Out) : out_(Out) {}

  TDxfSink& Sink() { return out_; }
  // A code line and its value line.
  void Group(int Code, std::string_view Value);
  void Real(int Code, double V, int W, int D);
  // An integer right-aligned in W characters (0: unpadded).
  void Integer(int Code, std::int64_t V, int W = 0);

  // LINE on Layer, with group 6 when LineType is not empty and groups 30 and
  // 31 (Z1, Z2) when ThreeD.
  void Line(std::string_view Layer, std::string_view LineType, const TDxfMapPoint& P1, const TDxfMapPoint& P2,
            double Z1, double Z2, bool ThreeD, const TDxfCoordFormat& F);
  // CIRCLE: centre in F, radius as F(8, 6); no Z.
  void Circle(std::string_view Layer, std::string_view LineType, const TDxfMapPoint& Centre, double Radius,
              const TDxfCoordFormat& F);
  // ARC of the record's geometry; false (nothing written) when it has no
  // centre. Centre, radius and angles as F(8, 6); no Z.
  bool Arc(std::string_view Layer, std::string_view LineType, const TDxfMapPoint& P1, const TDxfMapPoint& P2,
           double R);
  // TEXT on Layer with coordinates in F(D + 2, D).
  void Text(std::string_view Layer, const TDxfText& T, int D);
  // INSERT of Block at P (F(D + 2, D)) with the rotation of Angle; no scale
  // factors, no Z.
  void Insert(std::string_view Layer, std::string_view Block, const TDxfMapPoint& P, double Angle, int D);

  // A LAYER table entry: flags 0 and the colour number right-aligned in 6,
  // line type "CONTINUOUS".
  void LayerEntry(std::string_view Name, int Colour);
  // An LTYPE table entry: the name as 2 and 3, flags 64, alignment 65, the
  // number of elements, the total length (sum of absolute values) and the
  // elements, all as F(0, 4).
  void LineTypeEntry(std::string_view Name, const std::vector<float>& Pattern);
  // The head of a BLOCK definition on layer 0 at the origin, and its end.
  void BlockBegin(std::string_view Name);
  void BlockEnd();

 private:
  void Coordinates(int Code, const TDxfMapPoint& P, const TDxfCoordFormat& F);
  TDxfSink& out_;
};
