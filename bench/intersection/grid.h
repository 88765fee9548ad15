// The generated parcel bases of the intersection benchmark: a grid of
// parcels whose shared corners are jittered, and a finer grid of contours
// over the same area, shifted against it, whose corners are jittered too.
// Some edges bend at a shared middle point pushed sideways, so that one of
// the two cells beside it is concave: the parcels' edges running along Y,
// the contours' edges running along X. Both grids tile their area exactly
// (neighbours share their corner and middle points), so the contours cover
// every parcel but for a thin strip at two sides of the area, which gets the
// empty-area name.
//
// Cell (r, c) lies between grid lines r and r + 1 across X and c and c + 1
// across Y; its ring runs (r, c), (r, c + 1), (r + 1, c + 1), (r + 1, c) and
// back, with the middle points of its bent edges between. Coordinates are
// multiples of 0.01 m; numbers are made in the default number formats.
//
// Left to chance, a few corners of one grid come within centimetres of an
// edge of the other, and the slivers cut off there are smaller than the
// half unit of the last decimal that the intersection leaves out of its
// result lines: two of them in one parcel make an area-check line of
// 0.01 m² in the report (16 parcels of 100,000). SeparateGrid therefore
// draws again every corner and bend of the contours that comes closer than
// a margin to a parcel edge, or whose edge comes that close to a parcel
// corner, so that every piece of the overlay is well above that limit.
//
// Benchmark thread only; a TGrid owns what it holds.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "cadbase/database.h"
#include "cadbase/files/basefiles.h"
#include "cadbase/files/numbers.h"
#include "cadbase/services/lotsservice.h"
#include "cadbase/services/pointsservice.h"

namespace crossbench {

struct TGridSpec {
  int Rows = 0;          // cells across X
  int Cols = 0;          // cells across Y
  int Cells = 0;         // cells kept, row by row (at most Rows x Cols)
  double X0 = 0, Y0 = 0;  // the corner of cell (0, 0) before the jitter
  double CellX = 0, CellY = 0;
  double Jitter = 0;     // every corner moved by up to this across X and Y
  bool BendAlongY = false;  // which edges bend: those running along Y (else along X)
  double BendShare = 0;  // the share of those edges that bend
  double Bend = 0;       // how far their middle point moves sideways: Bend / 2 to Bend
  int FirstNumber = 1;   // the first part of the cells' numbers starts here
  std::uint64_t Seed = 0;
};

struct TGridCell {
  std::string Number;
  double X = 0, Y = 0;       // its parcel point: the middle of the cell before the jitter
  std::vector<int> Ring;     // point indexes, the first repeated at the end
  double Area = 0;           // of the ring, m²
};

struct TGrid {
  std::vector<std::string> PointNumbers;
  std::vector<double> X, Y;  // by point
  std::vector<TGridCell> Cells;
  // How the points were drawn: corners 0 .. FirstBend - 1 (row by row),
  // then the bends, each the middle of its edge's corners moved by its push.
  int FirstBend = 0;
  std::vector<int> BendFrom, BendTo;
  std::vector<double> BendPush;
};

// "a.b-c" from three numbers.
inline std::string GridNumber(int a, int b, int c) {
  char text[48];
  std::snprintf(text, sizeof text, "%d.%d-%d", a, b, c);
  return text;
}

inline double Centi(double V) { return std::round(V * 100.0) / 100.0; }

// The corner (r, c) of s at random, and the push of a bend.
inline void DrawCorner(const TGridSpec& s, int r, int c, std::mt19937_64& Rng, double& X, double& Y) {
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  X = Centi(s.X0 + r * s.CellX + s.Jitter * unit(Rng));
  Y = Centi(s.Y0 + c * s.CellY + s.Jitter * unit(Rng));
}
inline double DrawPush(const TGridSpec& s, std::mt19937_64& Rng) {
  std::uniform_real_distribution<double> share(0.0, 1.0);
  const double sign = share(Rng) < 0.5 ? -1 : 1;
  return sign * s.Bend * (0.5 + 0.5 * share(Rng));
}
// Bend k placed anew from its corners.
inline void PlaceBend(const TGridSpec& s, TGrid& g, std::size_t k) {
  const auto a = static_cast<std::size_t>(g.BendFrom[k]), b = static_cast<std::size_t>(g.BendTo[k]);
  const auto j = static_cast<std::size_t>(g.FirstBend) + k;
  const double mx = (g.X[a] + g.X[b]) / 2, my = (g.Y[a] + g.Y[b]) / 2;
  g.X[j] = Centi(s.BendAlongY ? mx + g.BendPush[k] : mx);
  g.Y[j] = Centi(s.BendAlongY ? my : my + g.BendPush[k]);
}

inline double RingArea(const TGrid& g, const std::vector<int>& Ring) {
  double a2 = 0;
  for (std::size_t k = 1; k < Ring.size(); ++k) {
    const auto p = static_cast<std::size_t>(Ring[k - 1]), q = static_cast<std::size_t>(Ring[k]);
    a2 += g.X[p] * g.Y[q] - g.X[q] * g.Y[p];
  }
  return std::fabs(a2) / 2;
}

inline TGrid MakeGrid(const TGridSpec& s, std::mt19937_64& rng) {
  TGrid g;
  std::uniform_real_distribution<double> share(0.0, 1.0);
  const auto addPoint = [&g](double X, double Y) {
    const int j = static_cast<int>(g.X.size());
    g.X.push_back(X);
    g.Y.push_back(Y);
    g.PointNumbers.push_back(GridNumber(1 + j / 100000, 1 + (j / 10000) % 10, 1 + j % 10000));
    return j;
  };
  // Corners (r, c) first, row by row.
  const auto corner = [&s](int r, int c) { return r * (s.Cols + 1) + c; };
  for (int r = 0; r <= s.Rows; ++r)
    for (int c = 0; c <= s.Cols; ++c) {
      double x = 0, y = 0;
      DrawCorner(s, r, c, rng, x, y);
      addPoint(x, y);
    }
  g.FirstBend = static_cast<int>(g.X.size());
  // The middle points of the bent edges: along Y the edge (r, c) - (r, c + 1)
  // moved across X; along X the edge (r, c) - (r + 1, c) moved across Y.
  const int rowsOfEdges = s.BendAlongY ? s.Rows + 1 : s.Rows;
  const int colsOfEdges = s.BendAlongY ? s.Cols : s.Cols + 1;
  std::vector<int> middle(static_cast<std::size_t>(rowsOfEdges) * static_cast<std::size_t>(colsOfEdges), -1);
  for (int r = 0; r < rowsOfEdges; ++r)
    for (int c = 0; c < colsOfEdges; ++c) {
      if (share(rng) >= s.BendShare) continue;
      g.BendFrom.push_back(corner(r, c));
      g.BendTo.push_back(s.BendAlongY ? corner(r, c + 1) : corner(r + 1, c));
      g.BendPush.push_back(DrawPush(s, rng));
      middle[static_cast<std::size_t>(r) * static_cast<std::size_t>(colsOfEdges) + static_cast<std::size_t>(c)] =
          addPoint(0, 0);
      PlaceBend(s, g, g.BendPush.size() - 1);
    }
  const auto middleOf = [&](int r, int c) {
    return middle[static_cast<std::size_t>(r) * static_cast<std::size_t>(colsOfEdges) + static_cast<std::size_t>(c)];
  };
  g.Cells.reserve(static_cast<std::size_t>(s.Cells));
  for (int i = 0; i < s.Cells; ++i) {
    const int r = i / s.Cols, c = i % s.Cols;
    TGridCell cell;
    cell.Number = GridNumber(s.FirstNumber + i / 50000, 1 + (i % 50000) / 10000, 1 + i % 10000);
    cell.X = Centi(s.X0 + (r + 0.5) * s.CellX);
    cell.Y = Centi(s.Y0 + (c + 0.5) * s.CellY);
    const auto bent = [&](int m) {
      if (m >= 0) cell.Ring.push_back(m);
    };
    cell.Ring.push_back(corner(r, c));
    if (s.BendAlongY) bent(middleOf(r, c));
    cell.Ring.push_back(corner(r, c + 1));
    if (!s.BendAlongY) bent(middleOf(r, c + 1));
    cell.Ring.push_back(corner(r + 1, c + 1));
    if (s.BendAlongY) bent(middleOf(r + 1, c));
    cell.Ring.push_back(corner(r + 1, c));
    if (!s.BendAlongY) bent(middleOf(r, c));
    cell.Ring.push_back(cell.Ring.front());
    cell.Area = RingArea(g, cell.Ring);
    g.Cells.push_back(std::move(cell));
  }
  return g;
}

inline TGrid MakeGrid(const TGridSpec& s) {
  std::mt19937_64 rng(s.Seed);
  return MakeGrid(s, rng);
}

// The distance of (X, Y) from the segment A - B.
inline double SegmentDistance(double X, double Y, double AX, double AY, double BX, double BY) {
  const double dx = BX - AX, dy = BY - AY;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((X - AX) * dx + (Y - AY) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(X - (AX + t * dx), Y - (AY + t * dy));
}

// Calls Each(cell index) for the cells of s within one cell of (X, Y).
template <class EachFn>
void CellsNear(const TGridSpec& s, double X, double Y, EachFn Each) {
  const int r0 = static_cast<int>(std::floor((X - s.X0) / s.CellX));
  const int c0 = static_cast<int>(std::floor((Y - s.Y0) / s.CellY));
  for (int r = r0 - 1; r <= r0 + 1; ++r)
    for (int c = c0 - 1; c <= c0 + 1; ++c) {
      if (r < 0 || r >= s.Rows || c < 0 || c >= s.Cols) continue;
      const int i = r * s.Cols + c;
      if (i < s.Cells) Each(i);
    }
}

// Draws the corners and bends of Moving (made by MakeGrid(s, Rng)) again
// until none lies closer than Margin to an edge of Fixed and no edge of
// Moving lies that close to a corner of Fixed; then its cells' areas anew.
// The cells near a point are found through the nominal grids, which the
// jitter and the bends of both grids never leave by a whole cell. Rounds:
// at most 50; false when points were still too close after them.
inline bool SeparateGrid(TGrid& Moving, const TGridSpec& s, const TGrid& Fixed, const TGridSpec& f, double Margin,
                         std::mt19937_64& Rng) {
  const auto tooClose = [](const TGrid& g, const TGridCell& cell, double X, double Y, double Margin, auto&& Mark) {
    for (std::size_t k = 1; k < cell.Ring.size(); ++k) {
      const auto a = static_cast<std::size_t>(cell.Ring[k - 1]), b = static_cast<std::size_t>(cell.Ring[k]);
      if (SegmentDistance(X, Y, g.X[a], g.Y[a], g.X[b], g.Y[b]) < Margin)
        Mark(static_cast<int>(a), static_cast<int>(b));
    }
  };
  std::vector<char> redraw(Moving.X.size());
  for (int round = 0; round < 50; ++round) {
    std::fill(redraw.begin(), redraw.end(), 0);
    bool any = false;
    // Points of Moving near an edge of Fixed.
    for (std::size_t j = 0; j < Moving.X.size(); ++j)
      CellsNear(f, Moving.X[j], Moving.Y[j], [&](int i) {
        tooClose(Fixed, Fixed.Cells[static_cast<std::size_t>(i)], Moving.X[j], Moving.Y[j], Margin, [&](int, int) {
          redraw[j] = 1;
          any = true;
        });
      });
    // Corners of Fixed near an edge of Moving: both ends of the edge.
    for (std::size_t j = 0; j < Fixed.X.size(); ++j)
      CellsNear(s, Fixed.X[j], Fixed.Y[j], [&](int i) {
        tooClose(Moving, Moving.Cells[static_cast<std::size_t>(i)], Fixed.X[j], Fixed.Y[j], Margin, [&](int a, int b) {
          redraw[static_cast<std::size_t>(a)] = redraw[static_cast<std::size_t>(b)] = 1;
          any = true;
        });
      });
    if (!any) {
      for (TGridCell& cell : Moving.Cells) cell.Area = RingArea(Moving, cell.Ring);
      return true;
    }
    // A bend lies on the line of its corners' middle: they are drawn again too.
    for (std::size_t k = 0; k < Moving.BendPush.size(); ++k)
      if (redraw[static_cast<std::size_t>(Moving.FirstBend) + k] != 0)
        redraw[static_cast<std::size_t>(Moving.BendFrom[k])] = redraw[static_cast<std::size_t>(Moving.BendTo[k])] = 1;
    for (int j = 0; j < Moving.FirstBend; ++j)
      if (redraw[static_cast<std::size_t>(j)] != 0)
        DrawCorner(s, j / (s.Cols + 1), j % (s.Cols + 1), Rng, Moving.X[static_cast<std::size_t>(j)],
                   Moving.Y[static_cast<std::size_t>(j)]);
    for (std::size_t k = 0; k < Moving.BendPush.size(); ++k) {
      if (redraw[static_cast<std::size_t>(Moving.FirstBend) + k] != 0) Moving.BendPush[k] = DrawPush(s, Rng);
      PlaceBend(s, Moving, k);
    }
  }
  return false;
}

// Every point, then every cell as a parcel, into the base in Dir (made
// before) in one write transaction; what went wrong, or "".
inline std::string WriteGrid(const std::string& Dir, std::uint16_t Client, const TGrid& g) {
  TDataBase base(Dir, Client, true, true, false, kDefaultLotNumberFormat, kDefaultPointNumberFormat);
  if (base.Error != 0) return "base " + Dir + " does not open, error " + std::to_string(base.Error);
  std::string why;
  {
    TPointsService points(base);
    TLotsService lots(base);
    base.LockFiles(true);
    for (std::size_t j = 0; why.empty() && j < g.X.size(); ++j) {
      TPointRecord p;
      p.Number = g.PointNumbers[j];
      p.X = g.X[j];
      p.Y = g.Y[j];
      p.NumberX = p.X;
      p.NumberY = p.Y;
      const int result = points.AddPoint(p, 0, false, nullptr, 0);
      if (result != kPointWritten) why = "AddPoint " + p.Number + ": " + std::to_string(result);
    }
    std::vector<std::string> ring;
    for (std::size_t i = 0; why.empty() && i < g.Cells.size(); ++i) {
      const TGridCell& cell = g.Cells[i];
      TLotRecord l;
      l.Number = cell.Number;
      l.X = cell.X;
      l.Y = cell.Y;
      l.NumberX = l.X;
      l.NumberY = l.Y;
      ring.clear();
      for (const int j : cell.Ring) ring.push_back(g.PointNumbers[static_cast<std::size_t>(j)]);
      const int result = lots.AddLot(l, ring, false, nullptr, 0);
      if (result != kLotWritten) why = "AddLot " + l.Number + ": " + std::to_string(result);
    }
    if (!base.UnlockFiles(true) && why.empty()) why = "transaction end failed, error " + std::to_string(base.Error);
  }
  if (why.empty() && base.LotCount() != static_cast<std::int32_t>(g.Cells.size()))
    why = "the base " + Dir + " was not filled";
  return why;
}

}  // namespace crossbench
