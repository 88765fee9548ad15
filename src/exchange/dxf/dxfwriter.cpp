/*
 * Builds the lines of a DXF export from drawing data and hands them to a sink. The free functions
 * turn numbers, angles, colours, text widths and arc geometry into DXF terms, and the writer's
 * entity and table methods combine their results. All output passes through Group, which puts a
 * code line and then a value line. The writer keeps no state beyond its reference to the sink, so
 * the order of calls is the order in the output, and the caller is responsible for nesting, such
 * as ending a block it began.
 */
#include "exchange/dxf/dxfwriter.h"

#include <cmath>
#include <numbers>

#include "exchange/text/textnumbers.h"
#include "foundation/geometry/realgeom.h"

namespace {

// The code lines of the codes 0 to 999, made once: every group of an export
// starts with one.
const std::string* CachedCodeLine(int Code) {
  // A local static is filled on the first call, and the language makes that safe when threads race
  // for it. The table is never changed afterwards, so the returned pointers stay valid.
  static const std::vector<std::string> kLines = [] {
    std::vector<std::string> Lines(1000);
    for (int C = 0; C < 1000; ++C) AppendInteger(Lines[static_cast<std::size_t>(C)], C, 3);
    return Lines;
  }();
  return Code >= 0 && Code < 1000 ? &kLines[static_cast<std::size_t>(Code)] : nullptr;
}

}  // namespace

std::string DxfCodeLine(int Code) {
  // Codes outside the table are formatted on the spot, so both paths give the same layout.
  if (const std::string* Cached = CachedCodeLine(Code)) return *Cached;
  std::string S;
  AppendInteger(S, Code, 3);
  return S;
}

std::string DxfFixed(double V, int W, int D) {
  std::string S;
  AppendFixed(S, V, W, D);
  // A negative value that rounds to zero is written without its sign.
  if (S.find_first_not_of(" -0.") == std::string::npos) {
    // Reached when only blanks, a minus, zeros and a point are present. Taking the minus out
    // shortens the text, so a blank in front restores the column: -0.001 as F(6, 2) goes from "
    // -0.00" to "  0.00". With W = 0 nothing is padded.
    const std::size_t Minus = S.find('-');
    if (Minus != std::string::npos) {
      S.erase(Minus, 1);
      if (static_cast<int>(S.size()) < W) S.insert(0, 1, ' ');
    }
  }
  return S;
}

std::string DxfRotation(double A) {
  // Without this case an angle of 0 would come out as 360.000000.
  if (A == 0.0) return DxfFixed(0.0, 3, 1);
  // The result is not reduced to one turn: pi / 2 gives 270.000000, while -pi / 2 gives
  // 450.000000.
  return DxfFixed(360.0 - A * 180.0 / std::numbers::pi, 8, 6);
}

double DxfTextWidth(std::string_view Text) {
  // The sum is kept in whole units and scaled once at the end: "A.1" counts 6 + 4 + 6 = 16, which
  // gives 1.5488 heights.
  int Sum = 0;
  for (const char C : Text) {
    switch (C) {
      case '!':
        Sum += 2;
        break;
      case '|':
        Sum += 3;
        break;
      case '\'':
      case '.':
        Sum += 4;
        break;
      case '"':
      case '(':
      case ')':
      case ':':
      case ';':
      case '>':
      case 'I':
      case '[':
      case ']':
      case 'i':
      case 'l':
      case 't':
        Sum += 5;
        break;
      case '%':
        Sum += 7;
        break;
      default:
        Sum += 6;
        break;
    }
  }
  return Sum * 0.0968;
}

int NearestDxfColour(std::uint32_t Rgb) {
  static constexpr int kPalette[7][3] = {{255, 0, 0},   {255, 255, 0}, {0, 255, 0}, {0, 128, 128},
                                         {0, 0, 255},   {255, 0, 255}, {0, 0, 0}};
  // Red sits in the lowest byte and blue in the third; the top byte is ignored.
  const int R = static_cast<int>(Rgb & 0xFF);
  const int G = static_cast<int>((Rgb >> 8) & 0xFF);
  const int B = static_cast<int>((Rgb >> 16) & 0xFF);
  int Best = 0;
  long BestDistance = -1;
  for (int I = 0; I < 7; ++I) {
    const long DR = R - kPalette[I][0];
    const long DG = G - kPalette[I][1];
    const long DB = B - kPalette[I][2];
    const long D = DR * DR + DG * DG + DB * DB;
    // The negative start value lets the first colour in, and the strict comparison keeps the
    // earlier of equals. White is 65025 away from both yellow and magenta, so it becomes 2.
    if (BestDistance < 0 || D < BestDistance) {
      BestDistance = D;
      Best = I;
    }
  }
  return Best + 1;
}

TDxfTextPlacement DxfTextPlacement(int J, double Height, std::string_view Text) {
  TDxfTextPlacement P;
  // The corrected code is stored in the result, and Text reads it back from there so that its
  // groups and these offsets agree.
  if (J < 1 || J > 9) J = 7;
  P.Justification = J;
  // Codes run along rows of three from the bottom left, so 8 gives column 1 and row 2: half the
  // width along the text and the full height across it.
  const int C = (J - 1) % 3;
  const int R = (J - 1) / 3;
  const double W = C == 0 ? 0.0 : DxfTextWidth(Text) * Height;
  P.U = C == 0 ? 0.0 : C == 1 ? W / 2.0 : W;
  P.V = R == 0 ? 0.0 : R == 1 ? Height / 2.0 : Height;
  return P;
}

namespace {

// Direction from C to P in [0, 2 pi) counter-clockwise from DXF X, degrees.
double DxfDirection(double CX, double CY, double PX, double PY) {
  double A = std::atan2(PY - CY, PX - CX);
  if (A < 0) A += 2.0 * std::numbers::pi;
  // A tiny negative angle plus a full turn can round to exactly 2 pi, which would break the
  // half-open range.
  if (A >= 2.0 * std::numbers::pi) A = 0;
  return A * 180.0 / std::numbers::pi;
}

}  // namespace

bool DxfArcOf(const TDxfMapPoint& P1, const TDxfMapPoint& P2, double R, TDxfArcGeometry& Arc) {
  // NaN fails every comparison and would otherwise slip into the branch for negative radii.
  if (!std::isfinite(R)) return false;
  const TRealPoint A{P1.X, P1.Y};
  const TRealPoint B{P2.X, P2.Y};
  TRealPoint C;
  // The geometry's centre lies on the right of its direction as seen with X
  // up and Y right, which is DXF's view: on the left of A -> B is on the
  // right of B -> A.
  const bool Found = R > 0 ? CircleCenterThroughTwoPoints(B, A, R, C) : CircleCenterThroughTwoPoints(A, B, -R, C);
  if (!Found) return false;
  // The centre was found in map order and is exchanged here: map (10, 20) becomes DXF (20, 10).
  // The direction calls below exchange their arguments for the same reason. Arc is left untouched
  // when the function returns false.
  Arc.CentreX = C.Y;
  Arc.CentreY = C.X;
  Arc.Radius = std::fabs(R);
  Arc.Start = DxfDirection(C.Y, C.X, A.Y, A.X);
  Arc.End = DxfDirection(C.Y, C.X, B.Y, B.X);
  return true;
}

// Value goes out as it is and has to be a single line, because a DXF reader tells codes from
// values by their position in pairs.
void TDxfWriter::Group(int Code, std::string_view Value) {
  if (const std::string* Cached = CachedCodeLine(Code))
    out_.PutLine(*Cached);
  else
    out_.PutLine(DxfCodeLine(Code));
  out_.PutLine(Value);
}

void TDxfWriter::Real(int Code, double V, int W, int D) { Group(Code, DxfFixed(V, W, D)); }

void TDxfWriter::Integer(int Code, std::int64_t V, int W) {
  std::string S;
  AppendInteger(S, V, W);
  Group(Code, S);
}

// Code names the DXF X group and Code + 10 the matching Y group, so 11 writes 11 and 21. Z is left
// to the caller.
void TDxfWriter::Coordinates(int Code, const TDxfMapPoint& P, const TDxfCoordFormat& F) {
  Real(Code, P.Y, F.Width, F.Decimals);
  Real(Code + 10, P.X, F.Width, F.Decimals);
}

void TDxfWriter::Line(std::string_view Layer, std::string_view LineType, const TDxfMapPoint& P1,
                      const TDxfMapPoint& P2, double Z1, double Z2, bool ThreeD, const TDxfCoordFormat& F) {
  Group(0, "LINE");
  Group(8, Layer);
  // An entity without group 6 takes the line type of its layer.
  if (!LineType.empty()) Group(6, LineType);
  Coordinates(10, P1, F);
  if (ThreeD) Real(30, Z1, F.Width, F.Decimals);
  Coordinates(11, P2, F);
  if (ThreeD) Real(31, Z2, F.Width, F.Decimals);
}

void TDxfWriter::Circle(std::string_view Layer, std::string_view LineType, const TDxfMapPoint& Centre,
                        double Radius, const TDxfCoordFormat& F) {
  Group(0, "CIRCLE");
  Group(8, Layer);
  if (!LineType.empty()) Group(6, LineType);
  Coordinates(10, Centre, F);
  Real(40, Radius, 8, 6);
}

bool TDxfWriter::Arc(std::string_view Layer, std::string_view LineType, const TDxfMapPoint& P1,
                     const TDxfMapPoint& P2, double R) {
  TDxfArcGeometry A;
  // The geometry is settled before the first group goes out, so a refusal leaves no half-written
  // entity.
  if (!DxfArcOf(P1, P2, R, A)) return false;
  Group(0, "ARC");
  Group(8, Layer);
  if (!LineType.empty()) Group(6, LineType);
  Real(10, A.CentreX, 8, 6);
  Real(20, A.CentreY, 8, 6);
  Real(40, A.Radius, 8, 6);
  Real(50, A.Start, 8, 6);
  Real(51, A.End, 8, 6);
  return true;
}

void TDxfWriter::Text(std::string_view Layer, const TDxfText& T, int D) {
  const TDxfTextPlacement P = DxfTextPlacement(T.Justification, T.Height, T.Text);
  const int J = P.Justification;
  const int C = (J - 1) % 3;
  const int R = (J - 1) / 3;
  double North = 0;
  double East = 0;
  // Code 1 has no offsets, so groups 10 and 20 then repeat the point written in 11 and 21.
  if (P.U != 0.0 || P.V != 0.0) {
    North = P.V * std::cos(T.Angle) + P.U * std::sin(T.Angle);
    East = P.V * std::sin(T.Angle) + P.U * std::cos(T.Angle);
  }
  const TDxfCoordFormat F = DxfLayerFormat(D);
  Group(0, "TEXT");
  Group(8, Layer);
  Real(10, T.At.Y - East, F.Width, F.Decimals);
  Real(20, T.At.X - North, F.Width, F.Decimals);
  Real(40, T.Height, 8, 6);
  if (T.Underline)
    Group(1, "%%U" + T.Text);
  else
    Group(1, T.Text);
  // The full centre has its own value 4 in group 72 and needs no group 73. Otherwise the column
  // goes to 72 and the row plus one to 73: code 9 writes 2 and 3, code 1 writes neither, since
  // left and baseline are the defaults.
  if (J == 5)
    Integer(72, 4, 4);
  else if (C == 1)
    Integer(72, 1, 4);
  else if (C == 2)
    Integer(72, 2, 4);
  Coordinates(11, T.At, F);
  if (J != 5 && R > 0) Integer(73, R + 1, 4);
  Group(50, DxfRotation(T.Angle));
  if (T.Italic) Group(51, "15.0");
}

void TDxfWriter::Insert(std::string_view Layer, std::string_view Block, const TDxfMapPoint& P, double Angle, int D) {
  Group(0, "INSERT");
  Group(8, Layer);
  Group(2, Block);
  Coordinates(10, P, DxfLayerFormat(D));
  Group(50, DxfRotation(Angle));
}

void TDxfWriter::LayerEntry(std::string_view Name, int Colour) {
  Group(0, "LAYER");
  Group(2, Name);
  Integer(70, 0, 6);
  // The colour is not checked here; NearestDxfColour yields a fitting 1 to 7, and a negative
  // number would mean a layer that is switched off.
  Integer(62, Colour, 6);
  Group(6, "CONTINUOUS");
}

void TDxfWriter::LineTypeEntry(std::string_view Name, const std::vector<float>& Pattern) {
  // Gaps are negative elements, so the length needs absolute values: {0.5, -0.25} gives 0.7500
  // while the elements keep their signs. An empty pattern writes a count and a length of 0.
  double Total = 0;
  for (const float E : Pattern) Total += std::fabs(static_cast<double>(E));
  Group(0, "LTYPE");
  Group(2, Name);
  Group(3, Name);
  Integer(70, 64);
  Integer(72, 65);
  Integer(73, static_cast<std::int64_t>(Pattern.size()));
  Real(40, Total, 0, 4);
  for (const float E : Pattern) Real(49, E, 0, 4);
}

// Entities written from here until BlockEnd belong to the block. With the base point at 0, their
// coordinates are relative to the point that Insert later gives.
void TDxfWriter::BlockBegin(std::string_view Name) {
  Group(0, "BLOCK");
  Group(8, "0");
  Group(2, Name);
  Integer(70, 64);
  Integer(10, 0);
  Integer(20, 0);
  Integer(30, 0);
  Group(3, Name);
}

void TDxfWriter::BlockEnd() {
  Group(0, "ENDBLK");
  Group(8, "0");
}
