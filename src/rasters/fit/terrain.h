// Terrain descriptions: the height of the terrain at a map point, which the
// orthophoto fit asks for every pixel it builds and which gives the values
// of a new descriptive raster. Four kinds answer GetZ(Y, X) (map coordinates
// on the geodetic axes: X north, Y east, taken in the order Y, X):
//   TOrtoPermanentZ  one constant height;
//   TOrtoSquare1..3  rectangles with one height each, read from a terrain
//                    description file (".ofd") of type 1, 2 or 3;
//   TOrtoTriangle    triangles, each the plane through three points with
//                    heights, read from a file of type 4 or delivered by the
//                    triangulation library (GetTrojkatyCheck, GetTrojkaty).
// A point outside every rectangle or triangle gets the default height: the
// constant, or the mean of all heights the description holds.
//
// Terrain description file: text lines in code page 1250.
//   1. Header lines KEY=value (TTextHeaderReader): "Typ" (1 to 4, read by
//      whoever chooses the kind); type 1 also "x", "y", "dx", "dy"; type 2
//      "dx", "dy". Values are reals in map units.
//   2. The first line that begins with "**" (after leading blanks); every
//      line before it is skipped. Without it a file has no data lines.
//   3. Data lines of numbers separated by blanks or tabs; empty lines and
//      leading blanks are ignored.
//      type 1: one grid row a line, heights of consecutive cells from west to
//              east, the last line the southernmost row; cell k of row j
//              (j counted upward from the last line) covers Y from
//              y + k*dy to y + (k+1)*dy and X from x + j*dx to x + (j+1)*dx;
//              a line ends at its first token that is not a number;
//      type 2: X Y Z: a cell of dx (along X) by dy (along Y) centred on (X, Y);
//      type 3: X1 Y1 X2 Y2 Z: the rectangle between two corners;
//      type 4: X1 Y1 Z1 X2 Y2 Z2 X3 Y3 Z3: one triangle.
//      A line of type 2, 3 or 4 with fewer numbers raises "Błędna linia: "
//      followed by the line; numbers after the required ones are ignored.
//
// Threads: a description is used by one thread at a time (GetZ moves the
// rectangle or triangle it found to the front of its list and remembers the
// last bucket and crossing for the next call). The owner of a description
// frees it; the fit transforms only borrow it. The triangulation library
// functions are for the GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/geometry/extent.h"
#include "foundation/geometry/planegeom.h"

class TTextHeaderReader;

// The messages of the readers.
inline constexpr char kTerrainBadLine[] = "Błędna linia: ";
inline constexpr char kTerrainNoSquares[] = "Nie wymieniono kwadratów w pliku opisu terenu";
inline constexpr char kTerrainNoTriangles[] = "Nie wymieniono trójkątów w pliku opisu terenu";
inline constexpr char kTerrainCannotOpen[] = "Nie można otworzyć pliku";

// A terrain description. The base holds the default height; every kind
// answers GetZ.
class TOrtoLandDescr {
 public:
  explicit TOrtoLandDescr(double DefaultZ = 0.0) : DefaultZ_(DefaultZ) {}
  virtual ~TOrtoLandDescr() = default;
  TOrtoLandDescr(const TOrtoLandDescr&) = delete;
  TOrtoLandDescr& operator=(const TOrtoLandDescr&) = delete;

  // The terrain height at the map point (Y, X); the default height where the
  // description says nothing.
  virtual double GetZ(double Y, double X) = 0;

  // The constant height, or the mean of all heights of the description.
  double DefaultZ() const { return DefaultZ_; }

 protected:
  double DefaultZ_;
};

// One height everywhere.
class TOrtoPermanentZ : public TOrtoLandDescr {
 public:
  explicit TOrtoPermanentZ(double Z) : TOrtoLandDescr(Z) {}
  double GetZ(double, double) override { return DefaultZ_; }
};

// Rectangles with heights. GetZ answers the height of the first rectangle in
// list order whose extent holds (Y, X), bounds included, and moves it to the
// front of the list; outside all of them the default height.
class TOrtoSquare : public TOrtoLandDescr {
 public:
  double GetZ(double Y, double X) override;

  // The rectangles in list order: extents with the Y bounds as the first axis
  // (MinX, MaxX) and the X bounds as the second (MinY, MaxY), normalised.
  const std::vector<TRectZ>& Rects() const { return Rects_; }

 protected:
  TOrtoSquare() = default;
  // Adds the rectangle between (Y1, X1) and (Y2, X2) with height Z.
  void AddRect(double Y1, double X1, double Y2, double X2, double Z);
  // The default height as the mean of all rectangles' heights; raises
  // kTerrainNoSquares when there is none.
  void Finish();

 private:
  std::vector<TRectZ> Rects_;
};

// Type 1: a regular grid; Header gives "x", "y", "dx", "dy" (0 when absent).
class TOrtoSquare1 : public TOrtoSquare {
 public:
  TOrtoSquare1(const TTextHeaderReader& Header, std::string_view FileName);
};

// Type 2: cells centred on points; Header gives "dx", "dy" (0 when absent).
class TOrtoSquare2 : public TOrtoSquare {
 public:
  TOrtoSquare2(const TTextHeaderReader& Header, std::string_view FileName);
};

// Type 3: rectangles between two corners.
class TOrtoSquare3 : public TOrtoSquare {
 public:
  explicit TOrtoSquare3(std::string_view FileName);
};

// A vertex of a terrain triangle.
struct TTerrainVertex {
  double Y = 0;
  double X = 0;
  double Z = 0;
};

// What the inside test remembers from call to call for its row-order
// shortcut: the point of the last successful test and the crossing east of
// it found then (kNoCrossing after a failed test, which disables it).
struct TInsideMemo {
  static constexpr double kNoCrossing = -1.7e308;
  double X = 0;
  double Y = 0;
  double Crossing = kNoCrossing;
};

// One triangle of a triangle description: its plane A*Y + B*X + C*Z + D = 0
// (C is never 0) and its three vertices in ascending order of X.
class TSurfaceC {
 public:
  TSurfaceC(const TPlaneEquation& Plane, const TTerrainVertex& V1, const TTerrainVertex& V2,
            const TTerrainVertex& V3);

  // Whether (Y, X) lies inside: the crossings of the line through the point
  // parallel to the Y axis with the edges, counted east of the point, each
  // edge over its half-open X range [lower end, upper end); an odd count is
  // inside. Unless Fresh, a point on the X of the last success and west of
  // the crossing remembered then is inside at once (the points of a row come
  // with Y growing, and the triangle that held the one before is tried
  // first); the shortcut answers exactly as the full test.
  bool Inside(double Y, double X, bool Fresh, TInsideMemo& Memo) const;
  // The height of the plane at (Y, X).
  double Z(double Y, double X) const { return -(Plane_.A * Y + Plane_.B * X + Plane_.D) / Plane_.C; }

  const TPlaneEquation& Plane() const { return Plane_; }
  // Vertex 0 to 2, X ascending (Y and X only).
  const TTerrainVertex& Vertex(int I) const { return V_[static_cast<std::size_t>(I)]; }

 private:
  TPlaneEquation Plane_;
  std::array<TTerrainVertex, 3> V_;
};

// Triangles with heights, found through a grid of 30 x 30 buckets over the
// extent of all vertices (the maximum Y and X raised by 0.01). GetZ looks
// in the point's bucket only: the first triangle there that holds the point
// gives the height of its plane and moves to the bucket's front. A point
// outside the extent's Y bounds, on its raised maximum Y (past the last
// column), on or outside its X bounds, or outside every triangle gets the
// default height (the mean of all vertex heights). Each description keeps
// its own last bucket and shortcut memo.
class TOrtoTriangle : public TOrtoLandDescr {
 public:
  static constexpr int kGridSide = 30;

  // With a name, the triangles of a type 4 file; with an empty name, those
  // the triangulation library delivers. Triangles whose vertices are
  // collinear in the plan (or make the plane fail) are skipped. Raises
  // kTerrainCannotOpen, kTerrainBadLine + line, kTerrainNoTriangles.
  explicit TOrtoTriangle(std::string_view FileName);
  // The triangles given (the readers' common end, also for tests).
  explicit TOrtoTriangle(const std::vector<std::array<TTerrainVertex, 3>>& Triangles);

  double GetZ(double Y, double X) override;
  // The same answer by testing every triangle of the bucket in full,
  // without the row-order shortcut and without moving anything.
  double GetZFull(double Y, double X) const;

  std::size_t Count() const { return Triangles_.size(); }
  const TSurfaceC& Triangle(std::size_t I) const { return Triangles_[I]; }
  // Y bounds as the first axis, X bounds as the second; maxima raised.
  const TExtent& Extent() const { return Extent_; }
  double CellWidth() const { return CellWidth_; }
  double CellHeight() const { return CellHeight_; }
  // The triangles listed in a bucket (row * 30 + column), in their order.
  const std::vector<std::uint32_t>& Bucket(int Index) const { return Buckets_[static_cast<std::size_t>(Index)]; }

 private:
  void Build(const std::vector<std::array<TTerrainVertex, 3>>& Triangles);
  // The bucket of (Y, X), or -1 when the point lies outside the grid.
  int BucketOf(double Y, double X) const;

  std::vector<TSurfaceC> Triangles_;
  TExtent Extent_{};
  double CellWidth_ = 0;
  double CellHeight_ = 0;
  std::vector<std::vector<std::uint32_t>> Buckets_;
  int LastBucket_ = -1;
  TInsideMemo Memo_;
};

// The triangulation library: the shared object "warstwic.so" of the
// program's plug-in folder, looked up once on first use by its full path and
// kept loaded to the end of the program. Its two C entry points:
//   int32_t getTrojkatyCheck(void);           non-zero: triangles can come
//   int32_t getTrojkaty(void* Record);        >= 0: Record holds one more
// Record is kTrianglesRecordSize bytes: three vertices, each X (f64), Y (f64),
// Z (f32), little-endian, no padding. GUI thread only.
inline constexpr char kTriangulationFileName[] = "warstwic.so";
inline constexpr std::size_t kTrianglesRecordSize = 60;

// The library's check; 0 when the library or its entry is missing.
std::int32_t GetTrojkatyCheck();
// Fills Triangle with the next triangle; the library's answer, negative when
// there are no more. Raises EInternalError "GetTrojkaty" when the library or
// its entry is missing.
std::int32_t GetTrojkaty(std::array<TTerrainVertex, 3>& Triangle);
// The vertices of one 60-byte record.
std::array<TTerrainVertex, 3> DecodeTrianglesRecord(const unsigned char* Record);

// For the tests: forgets the library looked up so far (unloading it) and
// looks in Folder at the next use (the plug-in folder again when empty).
void SetTriangulationFolderForTests(const std::string& Folder);
