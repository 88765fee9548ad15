// Sheet designations of the state map-sheet grid: a text of digits and
// points, 3 to 13 characters long, giving the coordinate zone, the
// 1:100 000 sheet within the zone and the successive divisions down to the
// sheet of the wanted scale (pattern Zrc.qqq.nnq.q at 1:500). GodloToRect
// turns a designation into its sheet's rectangle, RectToGodlo names the
// sheet of a given size that holds a point.
//
// Coordinates are geodetic: X the northing, Y the easting, in metres; every
// sheet corner is a whole metre. Sheets are half-open: a point on a sheet's
// south or west edge belongs to it, one on its north or east edge to the
// neighbour.
//
// Pure functions and constant tables: any thread, the redraw thread
// included.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The north-west corner of a coordinate zone: X0 its north edge, Y0 its west
// edge. A zone holds 10 rows (southwards) by 10 columns (eastwards) of
// 1:100 000 sheets.
struct TGodloZone {
  std::int32_t X0;
  std::int32_t Y0;
};

inline constexpr std::int32_t kGodloZoneCount = 5;
// Zones 1 to 5 at indexes 0 to 4.
inline constexpr std::array<TGodloZone, kGodloZoneCount> kGodloZones{{
    {5680000, 4352000},
    {6000000, 4352000},
    {6160000, 3264000},
    {5800000, 3520000},
    {1000000, 128000},
}};

// One sheet scale of the grid: its denominator, the sheet's extent along X
// (Height) and along Y (Width) in metres, and the length of its designation.
struct TGodloScale {
  std::int32_t Scale;
  std::int32_t Height;
  std::int32_t Width;
  std::int32_t Length;
};

inline constexpr std::int32_t kGodloScaleCount = 8;
// Ascending by scale; index 0 is 1:500.
inline constexpr std::array<TGodloScale, kGodloScaleCount> kGodloScales{{
    {500, 250, 400, 13},
    {1000, 500, 800, 11},
    {2000, 1000, 1600, 10},
    {5000, 2500, 4000, 9},
    {10000, 5000, 8000, 7},
    {25000, 10000, 16000, 6},
    {50000, 20000, 32000, 5},
    {100000, 40000, 64000, 3},
}};

// The longest designation (1:500).
inline constexpr std::size_t kGodloMaxLength = 13;

// The index in kGodloScales of the scale equal to Scale; -1 when none is.
std::int32_t GodloScaleIndex(double Scale);

// The sheet of a designation: X1 its south edge, Y1 its west edge, X2 and Y2
// the north and east edges. Only the first 13 characters count, and trailing
// blanks among them are dropped (leading ones are not). False, the outputs
// untouched, for a text that is no valid designation.
bool GodloToRect(std::string_view Designation, double& X1, double& Y1, double& X2, double& Y2);

// The designation of the sheet of size SizeX by SizeY (a row of kGodloScales)
// in Zone (1 to 5) that holds (X, Y). False, Designation untouched, when the
// point lies outside the zone's sheets, is not finite, or Zone or the size is
// not one of the tables'.
bool RectToGodlo(std::int32_t Zone, std::int32_t SizeX, double X, double Y, std::int32_t SizeY,
                 std::string& Designation);
