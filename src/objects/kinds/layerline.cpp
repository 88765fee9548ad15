/*
 * Gives layer lines, circles and arcs their snap points, info rows and edit tools, and draws their
 * TDefSpec variants in the canvas's current line style. The plain kinds turn into styled objects
 * through ToExtendedClass, and the TDefSpec kinds name the same styled classes when edited. Snap
 * points have one source, GetSnapPoints, from which CreateActivePoints fills its list. An arc
 * stores only its ends and signed radius, so whatever needs its centre asks GetCentre. Draw sets
 * the colour first, whereas the transformed and moved variants use the colour the canvas already
 * has.
 */
#include "objects/kinds/layerline.h"

#include <cmath>

#include "drawing/realcanvas.h"
#include "objects/activepoints.h"
#include "objects/interfaces/edittoolsi.h"
#include "objects/interfaces/layerobji.h"
#include "objects/kinds/styledlines.h"

namespace {

std::string Coord(double V) { return CursorFormat().FormatCoord(V); }

// Labels "<Prefix>X" (0), "Y" (2), "Z" (3) and the values of P at 1, 2, 3.
void PointRow(IGrObjInfo& Info, int Row, const char* XLabel, const TPointRec& P) {
  // Only the X label varies, so a caller can name the point there, as in "P1 X"; the row's columns
  // 0 to 3 are all used.
  Info.SetLabel(Row, 0, XLabel);
  Info.SetValue(Row, 1, Coord(P.X));
  Info.SetLabel(Row, 2, "Y");
  Info.SetValue(Row, 2, Coord(P.Y));
  Info.SetLabel(Row, 3, "Z");
  Info.SetValue(Row, 3, Coord(P.Z));
}

std::unique_ptr<TActivePoints> FilledPoints(const TEGraphObj& Obj, TDrawParamsImp& Params) {
  // GetSnapPoints is virtual, so this one helper serves all three kinds, and the list holds
  // exactly the points that snapping offers.
  auto points = std::make_unique<TActivePoints>(Params.Dims());
  Obj.GetSnapPoints(*points, &Params);
  return points;
}

}  // namespace

// Lines.

std::unique_ptr<TEGraphObj> TLinia::ToExtendedClass() const { return ConvertToClass<TLiniaSpecjalna>(); }

TEditToolPtr TLinia::EditKrzyz(IPodwarstwa* Sublayer, int Index, TRealCanvas& Canvas,
                               std::int32_t Colour) {
  // The object is passed by reference and the closing false leaves its ownership where it was, so
  // it has to outlive the tool.
  return RequireObjectEditors("TLinia.EditKrzyz")
      .MakeEditTool(TEditToolKind::Line, *this, Sublayer, Index, Canvas, Colour, false);
}

std::unique_ptr<TActivePoints> TLinia::CreateActivePoints(TDrawParamsImp& Params) const {
  return FilledPoints(*this, Params);
}

void TLinia::GetSnapPoints(IActivePoints& Points, const TDrawParamsImp*) const {
  Points.SetPoint(0, P1);
  Points.SetPoint(1, P2);
  // The count is set after the points and must match the indices filled above.
  Points.SetCount(2);
}

void TLinia::FillInfo(IGrObjInfo& Info) const {
  TEGraphObj::FillInfo(Info);
  Info.SetValue(0, 2, "Linia");
  Info.SetLabel(8, 0, "Współrzędne punktów końcowych linii");
  PointRow(Info, 9, "P1 X", Point1());
  PointRow(Info, 10, "P2 X", Point2());
}

bool TDefSpecLinia::Edit(IPodwarstwa* Sublayer, int Index, TRealCanvas& Canvas, std::int32_t EraseColour) {
  // An empty styled line, alive only during this call, tells EditWithClass which class to edit the
  // line as.
  const TLiniaSpecjalna prototype;
  return EditWithClass(Sublayer, Index, Canvas, EraseColour, prototype);
}

void TDefSpecLinia::Draw(TRealCanvas& Canvas) const {
  ApplyColor(Canvas);
  Canvas.StyledLineCurrent(P1.X, P1.Y, P2.X, P2.Y);
}

void TDefSpecLinia::DrawTransformed(TRealCanvas& Canvas, const TAffineMatrix& M) const {
  // Only the transformed ends are drawn; P1 and P2 themselves stay as they are.
  const TRealPoint a = AffineTransformPoint(M, P1);
  const TRealPoint b = AffineTransformPoint(M, P2);
  Canvas.StyledLineCurrent(a.X, a.Y, b.X, b.Y);
}

void TDefSpecLinia::DrawMoved(TRealCanvas& Canvas, const TRealPoint& D) const {
  Canvas.StyledLineCurrent(P1.X + D.X, P1.Y + D.Y, P2.X + D.X, P2.Y + D.Y);
}

std::uint16_t TDefSpecLinia::GetCapabilities() const {
  // Adds the three lowest capability bits and keeps those of the plain line.
  return static_cast<std::uint16_t>(TLinia::GetCapabilities() | 0x0007);
}

// Circles.

std::unique_ptr<TEGraphObj> TOkrag::ToExtendedClass() const { return ConvertToClass<TOkragSpecjalny>(); }

TEditToolPtr TOkrag::EditKrzyz(IPodwarstwa* Sublayer, int Index, TRealCanvas& Canvas,
                               std::int32_t Colour) {
  return RequireObjectEditors("TOkrag.EditKrzyz")
      .MakeEditTool(TEditToolKind::Circle, *this, Sublayer, Index, Canvas, Colour, false);
}

std::unique_ptr<TActivePoints> TOkrag::CreateActivePoints(TDrawParamsImp& Params) const {
  return FilledPoints(*this, Params);
}

void TOkrag::GetSnapPoints(IActivePoints& Points, const TDrawParamsImp*) const {
  // The centre and three points of the circle. With centre (100, 200) and radius 10 they are (100,
  // 200), (100, 190) on the left, (100, 210) on the right and (110, 200) at the top, as X points
  // up and Y right.
  Points.SetPoint(0, XY(Centre));
  Points.SetPoint(1, TRealPoint{Centre.X, Centre.Y - Radius});
  Points.SetPoint(2, TRealPoint{Centre.X, Centre.Y + Radius});
  Points.SetPoint(3, TRealPoint{Centre.X + Radius, Centre.Y});
  Points.SetCount(4);
}

void TOkrag::FillInfo(IGrObjInfo& Info) const {
  TEGraphObj::FillInfo(Info);
  Info.SetValue(0, 2, "Okrąg");
  Info.SetLabel(8, 0, "Współrzędne środka okręgu");
  PointRow(Info, 9, "X", Centre);
  Info.SetLabel(10, 0, "Promień");
  Info.SetValue(10, 1, Coord(Radius));
}

bool TDefSpecOkrag::Edit(IPodwarstwa* Sublayer, int Index, TRealCanvas& Canvas, std::int32_t EraseColour) {
  const TOkragSpecjalny prototype;
  return EditWithClass(Sublayer, Index, Canvas, EraseColour, prototype);
}

void TDefSpecOkrag::Draw(TRealCanvas& Canvas) const {
  ApplyColor(Canvas);
  Canvas.StyledCircleCurrent(XY(Centre), Radius);
}

void TDefSpecOkrag::DrawTransformed(TRealCanvas& Canvas, const TAffineMatrix& M) const {
  // The radius is a length, so it takes only the scale of M: radius 10 with M.s = 2 is drawn as
  // 20.
  Canvas.StyledCircleCurrent(AffineTransformPoint(M, XY(Centre)), Radius * M.s);
}

void TDefSpecOkrag::DrawMoved(TRealCanvas& Canvas, const TRealPoint& D) const {
  Canvas.DrawCircle(TRealPoint{Centre.X + D.X, Centre.Y + D.Y}, Radius);
}

std::uint16_t TDefSpecOkrag::GetCapabilities() const {
  return static_cast<std::uint16_t>(TOkrag::GetCapabilities() | 0x0007);
}

// Arcs.

std::unique_ptr<TEGraphObj> TLuk::ToExtendedClass() const { return ConvertToClass<TLukSpecjalny>(); }

TEditToolPtr TLuk::EditKrzyz(IPodwarstwa* Sublayer, int Index, TRealCanvas& Canvas,
                             std::int32_t Colour) {
  return RequireObjectEditors("TLuk.EditKrzyz")
      .MakeEditTool(TEditToolKind::Arc, *this, Sublayer, Index, Canvas, Colour, false);
}

std::unique_ptr<TActivePoints> TLuk::CreateActivePoints(TDrawParamsImp& Params) const {
  return FilledPoints(*this, Params);
}

void TLuk::GetSnapPoints(IActivePoints& Points, const TDrawParamsImp*) const {
  const double dx = P2.X - P1.X;
  const double dy = P2.Y - P1.Y;
  const double len = Hypot(dx, dy);
  // Coincident ends give no chord direction; the middle then stays at P1 and the division by len
  // is avoided.
  TRealPoint middle = P1;
  if (len > 0.0) {
    const TRealPoint c = GetCentre();
    const double r = std::fabs(Radius);
    // Goes from the centre by |Radius| at right angles to the chord, towards its right, where the
    // arc lies for either sign of Radius. For P1 (0, 0), P2 (10, 0) and radius 5 the centre is
    // about (5, 0) and the middle about (5, 5).
    middle = TRealPoint{c.X - r * dy / len, c.Y + r * dx / len};
  }
  Points.SetPoint(0, P1);
  Points.SetPoint(1, middle);
  Points.SetPoint(2, P2);
  Points.SetCount(3);
}

void TLuk::FillInfo(IGrObjInfo& Info) const {
  TEGraphObj::FillInfo(Info);
  Info.SetValue(0, 2, "Łuk");
  Info.SetLabel(8, 0, "Współrzędne punktów końcowych łuku");
  PointRow(Info, 9, "P1 X", Point1());
  PointRow(Info, 10, "P2 X", Point2());
  // For ends without a proper centre these rows show the midpoint between them, which is what
  // GetCentre returns then.
  const TRealPoint c = GetCentre();
  Info.SetLabel(11, 0, "Współrzędne środka łuku");
  Info.SetLabel(12, 0, "X");
  Info.SetValue(12, 1, Coord(c.X));
  Info.SetLabel(12, 2, "Y");
  Info.SetValue(12, 2, Coord(c.Y));
  Info.SetLabel(13, 0, "Promień");
  // Shown without its sign, which only tells on which side of the chord the centre lies.
  Info.SetValue(13, 1, Coord(std::fabs(Radius)));
}

bool TDefSpecLuk::Edit(IPodwarstwa* Sublayer, int Index, TRealCanvas& Canvas, std::int32_t EraseColour) {
  const TLukSpecjalny prototype;
  return EditWithClass(Sublayer, Index, Canvas, EraseColour, prototype);
}

void TDefSpecLuk::Draw(TRealCanvas& Canvas) const {
  ApplyColor(Canvas);
  // The radius keeps its sign here, unlike in the info rows, since the sign separates the shorter
  // arc from the longer one between the same ends.
  Canvas.StyledArcCurrent(TRealEnds{P1, P2}, GetCentre(), Radius);
}

void TDefSpecLuk::DrawTransformed(TRealCanvas& Canvas, const TAffineMatrix& M) const {
  // The centre is found from the stored ends and then transformed with them, so it is not worked
  // out anew from the transformed ends and scaled radius.
  Canvas.StyledArcCurrent(TRealEnds{AffineTransformPoint(M, P1), AffineTransformPoint(M, P2)},
                          AffineTransformPoint(M, GetCentre()), Radius * M.s);
}

void TDefSpecLuk::DrawMoved(TRealCanvas& Canvas, const TRealPoint& D) const {
  // A shift keeps the arc's shape, so the centre takes the same D as the ends and the radius
  // stays.
  const TRealPoint c = GetCentre();
  Canvas.StyledArcCurrent(TRealEnds{TRealPoint{P1.X + D.X, P1.Y + D.Y}, TRealPoint{P2.X + D.X, P2.Y + D.Y}},
                          TRealPoint{c.X + D.X, c.Y + D.Y}, Radius);
}

std::uint16_t TDefSpecLuk::GetCapabilities() const {
  return static_cast<std::uint16_t>(TLuk::GetCapabilities() | 0x0007);
}

// A loaded layer holds a million line objects: the heights of lines and arcs
// lie apart from their reals, so that nothing pads them (64 and 72 bytes
// rather than 72 and 80).
static_assert(sizeof(TLinia) == 64);
// The two float heights of an arc share 8 bytes. A field added to these classes or their bases
// that changes the size stops the build here.
static_assert(sizeof(TLuk) == 72);
