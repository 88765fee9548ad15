// The geometry of the base intersection (parcels/intersection/crossgeometry.h):
// polygons made from the input are cut into slab trapezoids at every vertex
// X and the slabs overlaid, main polygons against the second bases, as the
// cutting and overlay stages do over their temporary files. Nothing may
// crash, loop without end or give a value that is not a number; for valid
// input (simple polygons, the polygons of one second base side by side)
// every polygon's trapezoids and every main polygon's final pieces add up to
// its area.
//
// Input: one choice byte (bit 0: raw rings instead of valid shapes; bits
// 1-2: second bases less one, up to three), then the shapes:
//   valid: main polygons (a count byte, then per polygon the centre, the
//          corner count and each corner's radius: star-shaped rings), then
//          per second base a partition into strips across Y (boundaries,
//          levels, gaps between the boundaries at each level, strips left
//          out);
//   raw:   per base a polygon count, per polygon a corner count and the
//          corners as byte pairs.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "parcels/intersection/crossgeometry.h"

namespace {

using crossgeom::TCrossPiece;
using crossgeom::TCrossPoint;

// One polygon of a base.
struct Shape {
  int Base = 1;  // 1 the main base, 2.. the second bases
  std::vector<TCrossPoint> Ring;
};

// A trapezoid of a slab, as the chain of the slab holds it.
struct SlabTrap {
  int Base = 1;
  std::uint32_t Poly = 0;
  TCrossPiece Piece;
};

struct Slab {
  double Lower = 0;
  bool Written = false;
  float MinY = 3.4e38f;
  float MaxY = -3.4e38f;
  std::vector<SlabTrap> Traps;  // newest first
};

double Area(const std::vector<TCrossPoint>& Ring) { return crossgeom::PieceArea(Ring.data(), Ring.size()); }

bool Finite(const TCrossPiece& P) {
  return std::isfinite(P.S0) && std::isfinite(P.S1) && std::isfinite(P.S2) && std::isfinite(P.S3);
}

// A coordinate on a grid of a quarter metre, as exact in binary as the
// reduced coordinates of a run are in decimals.
double Grid(double V) { return std::round(V * 4) / 4; }

void ValidShapes(fuzz::Choices& C, int SecondBases, std::vector<Shape>& Shapes) {
  // Star-shaped main polygons: corners at evenly spaced angles.
  const int mains = 1 + C.Byte() % 4;
  for (int m = 0; m < mains; ++m) {
    Shape s;
    const double x0 = 40 + C.Byte(), y0 = 40 + C.Byte();
    const int corners = 3 + C.Byte() % 40;
    for (int k = 0; k < corners; ++k) {
      const double a = 2 * M_PI * k / corners;
      const double r = 4 + C.Byte() % 36;
      s.Ring.push_back({Grid(y0 + r * std::cos(a)), Grid(x0 + r * std::sin(a))});
    }
    Shapes.push_back(s);
  }
  // Each second base: strips between boundaries that run from south to
  // north through the same levels, in increasing Y at every level.
  for (int b = 0; b < SecondBases; ++b) {
    const int boundaries = 2 + C.Byte() % 7;
    const int levels = 2 + C.Byte() % 5;
    std::vector<double> xs;
    for (int j = 0; j < levels; ++j) xs.push_back(j == 0 ? 0 : (j == levels - 1 ? 400 : xs.back() + 1 + C.Byte()));
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::vector<std::vector<double>> ys(static_cast<std::size_t>(boundaries), std::vector<double>(xs.size()));
    for (std::size_t j = 0; j < xs.size(); ++j) {
      double y = C.Byte() % 40;
      for (int k = 0; k < boundaries; ++k) {
        ys[static_cast<std::size_t>(k)][j] = y;
        y += 0.25 + (C.Byte() % 128) * 0.75;
      }
    }
    const std::uint8_t gaps = C.Byte();
    for (int k = 0; k + 1 < boundaries; ++k) {
      if ((gaps >> (k % 8)) & 1) continue;  // a strip left out: a gap of the base
      Shape s;
      s.Base = 2 + b;
      for (std::size_t j = 0; j < xs.size(); ++j) s.Ring.push_back({ys[static_cast<std::size_t>(k) + 1][j], xs[j]});
      for (std::size_t j = xs.size(); j-- > 0;) s.Ring.push_back({ys[static_cast<std::size_t>(k)][j], xs[j]});
      // Counter-clockwise: east boundary going north, west boundary south.
      Shapes.push_back(s);
    }
  }
}

void RawShapes(fuzz::Choices& C, int SecondBases, std::vector<Shape>& Shapes) {
  for (int b = 1; b <= 1 + SecondBases; ++b) {
    const int polygons = 1 + C.Byte() % 6;
    for (int p = 0; p < polygons; ++p) {
      Shape s;
      s.Base = b;
      const int corners = C.Byte() % 48;
      for (int k = 0; k < corners; ++k) {
        const double x = C.Byte();
        const double y = C.Byte();
        s.Ring.push_back({y * 0.5, x * 0.5});
      }
      Shapes.push_back(s);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Choices c(data, size);
  const std::uint8_t choice = c.Byte();
  const bool raw = (choice & 1) != 0;
  const int secondBases = 1 + ((choice >> 1) & 3) % 3;
  std::vector<Shape> shapes;
  if (raw) {
    RawShapes(c, secondBases, shapes);
  } else {
    ValidShapes(c, secondBases, shapes);
  }
  // Main polygons first, as the polygon index orders them.
  std::stable_sort(shapes.begin(), shapes.end(), [](const Shape& A, const Shape& B) { return (A.Base == 1) > (B.Base == 1); });

  // The nodes: every distinct X; the extent of the main polygons.
  std::vector<double> nodes;
  double minY = 1.7e308, maxY = -1.7e308, minX = 1.7e308, maxX = -1.7e308;
  for (const Shape& s : shapes) {
    for (const TCrossPoint& p : s.Ring) {
      nodes.push_back(p.X);
      if (s.Base != 1) continue;
      minY = std::min(minY, p.Y);
      maxY = std::max(maxY, p.Y);
      minX = std::min(minX, p.X);
      maxX = std::max(maxX, p.X);
    }
  }
  std::sort(nodes.begin(), nodes.end());
  nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
  if (minY > maxY) return 0;

  // Cutting.
  std::vector<Slab> slabs(nodes.size());
  crossgeom::TCrossCutter cutter;
  for (std::size_t poly = 0; poly < shapes.size(); ++poly) {
    const Shape& s = shapes[poly];
    cutter.Ring() = s.Ring;
    double lo = 0, hi = 0;
    if (!cutter.Start(lo, hi)) continue;
    double trapArea = 0;
    const auto first = std::upper_bound(nodes.begin(), nodes.end(), lo);
    for (auto it = first; it != nodes.end() && *it <= hi; ++it) {
      const std::size_t n = static_cast<std::size_t>(it - nodes.begin());
      cutter.CutAt(*it, minX, maxX);
      fuzz::Check(cutter.Ring().size() <= 4 * s.Ring.size() + 8, "the rest of a cut grew beyond the ring's crossings");
      Slab& slab = slabs[n];
      for (const TCrossPiece& piece : cutter.Pieces()) {
        fuzz::Check(Finite(piece), "a trapezoid corner is not a number");
        trapArea += 0.5 * ((piece.S3 - piece.S0) + (piece.S2 - piece.S1)) * (*it - cutter.Lower());
        if (!crossgeom::KeepSlabPiece(s.Base == 1, piece, slab.MinY, slab.MaxY)) continue;
        if (!slab.Written) {
          slab.Lower = cutter.Lower();
          slab.Written = true;
        }
        slab.Traps.insert(slab.Traps.begin(), {s.Base, static_cast<std::uint32_t>(poly), piece});
      }
    }
    // Within the main extent every polygon is cut whole.
    if (!raw && s.Base == 1) {
      const double area = Area(s.Ring);
      fuzz::Check(std::fabs(trapArea - area) <= 1e-9 * area + 1e-9, "the trapezoids of a polygon miss its area");
    }
  }

  // Overlay.
  std::vector<std::uint32_t> headers(static_cast<std::size_t>(secondBases) + 2, 0);
  for (std::size_t k = 2; k < headers.size(); ++k) headers[k] = 100000 + static_cast<std::uint32_t>(k);
  crossgeom::TCrossSlabOverlay overlay(headers);
  std::map<std::uint32_t, double> mainArea;
  for (std::size_t n = 0; n < slabs.size(); ++n) {
    const Slab& slab = slabs[n];
    if (!slab.Written) continue;
    overlay.Start(slab.Lower, nodes[n]);
    for (const SlabTrap& t : slab.Traps) overlay.AddTrapezoid(t.Base, t.Poly, t.Piece);
    if (!overlay.HasMain()) continue;
    const crossgeom::TCrossPieces& pieces = overlay.Overlay(minY, maxY);
    for (std::size_t i = 0; i < pieces.Size(); ++i) {
      const double a = crossgeom::PieceArea(pieces.Points(i), pieces.Entry(i).Count);
      fuzz::Check(std::isfinite(a), "a piece's area is not a number");
      const std::uint32_t* combo = pieces.Combo(i);
      fuzz::Check(combo[0] < shapes.size() && shapes[combo[0]].Base == 1, "a piece without its main polygon");
      for (std::size_t k = 1; k < pieces.Width(); ++k) {
        const bool header = combo[k] == headers[k + 1];
        fuzz::Check(header || (combo[k] < shapes.size() && shapes[combo[k]].Base == static_cast<int>(k) + 1),
                    "a piece names a polygon of another base");
      }
      mainArea[combo[0]] += a;
    }
  }
  if (!raw) {
    for (std::size_t poly = 0; poly < shapes.size(); ++poly) {
      if (shapes[poly].Base != 1) continue;
      const double area = Area(shapes[poly].Ring);
      const double got = mainArea[static_cast<std::uint32_t>(poly)];
      fuzz::Check(std::fabs(got - area) <= 1e-7 * area + 1e-7,
                  "the pieces of main polygon " + std::to_string(poly) + " give " + std::to_string(got) +
                      " instead of " + std::to_string(area));
    }
  }
  return 0;
}
