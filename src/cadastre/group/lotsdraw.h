// The drawing of a parcels group: four passes over what the group has
// loaded (boundary connections as styled lines, points as symbols, circles
// or squares, parcel and point numbers as stroke texts with leaders), by the
// document's settings at every drawing, on the screen and on paper; the
// displayed number texts the hit tests and the editing tools share; and the
// small answers with which the editing tools draw a point as the group does.
//
// Threads: the passes run on the view's redraw thread (and a print run's);
// each takes the group's lock shared for its whole loop (the caller must not
// hold it), under it does nothing but read the group and draw on the
// canvas, and changes only the group's walk draw marks and the canvas's
// state. The settings are read
// from the group's settings record at every pass. The other functions read
// the group's display state and settings without locking: GUI thread, or a
// thread holding the group's lock shared (the passes call them so).
//
// The canvas is a styled one (a view's, a preview's or a print canvas):
// symbols and the text proportions need it. Nothing is owned here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class TLotsDB;
class TRealCanvas;
struct TControlClass;

// The connections by state (in an adjacency analysis by the number of
// parcels that use them) as styled lines; on paper, except in a contours
// group, cut back at their ends around point circles and symbols.
void DrawConnections(TLotsDB& Group, TRealCanvas& Canvas);
// The points (in an adjacency analysis the ends of the outer connections)
// as control symbols, circles or squares, each by its shown flag. Once per
// walk (the first walk draw mark), or always outside a walk.
void DrawPoints(TLotsDB& Group, TRealCanvas& Canvas);
// The parcel numbers by state and, with the view's switch, the inserted
// numbers; none in an adjacency analysis.
void DrawLotNumbers(TLotsDB& Group, TRealCanvas& Canvas);
// The numbers of the points DrawPoints draws: a control point's by either
// number flag, any other by the point-numbers flag. Once per walk (the
// second walk draw mark), or always outside a walk.
void DrawPointNumbers(TLotsDB& Group, TRealCanvas& Canvas);

// Out := the shown text of a point number (the group's point display mode)
// and of a parcel number (its slash replacement and parcel display mode). A
// mode outside the table leaves Out as it was.
void PointDisplayName(const TLotsDB& Group, std::string_view Number, std::string& Out);
void LotDisplayName(const TLotsDB& Group, std::string_view Number, std::string& Out);

// Whether a point number of this feature code and justification byte is
// drawn with a line under it or a leader.
bool UnderlineNumber(const TLotsDB& Group, std::uint8_t Feature, std::int8_t Justification);
// The italic flag of the number of a point with this feature code: the
// control numbers' for a control point (class 1 to 4), else the point
// numbers'. The point-numbers pass uses the same.
bool PointNumberItalic(const TLotsDB& Group, std::uint8_t Feature);
// The radius of the circle drawn for such a point at the view's scale, for
// 1:1000 as the canvas's scaled circles take it (0: none).
double PointCircleRadius(const TLotsDB& Group, std::uint8_t Feature, bool Stabilised);

// The entry of the base's control-network table for a feature code; null
// without a table. A code beyond the table (the point record holds any
// byte) has the zeroed entry: no class, no symbol.
const TControlClass* ControlEntry(const TLotsDB& Group, std::uint8_t Feature);
// Whether a control class is one of the network's (I, II, III or the
// measurement network).
bool IsControlClass(std::uint8_t Class);
