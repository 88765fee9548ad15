#include "view/fit/affinefit.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "foundation/errors.h"
#include "foundation/geometry/lsq.h"
#include "foundation/geometry/planegeom.h"

namespace {

// The spread of the source points across their main direction, squared and
// relative to their whole spread squared, below which they count as lying
// on one line: about (h / L)^2 for points along a length L that leave the
// line by h at most. 1e-16 is h = 10 micrometres over a kilometre: far below
// what a surveyed point means, far above the rounding of coordinates of
// thousands of kilometres (a nanometre) over a span of a few metres.
constexpr long double kCollinearRatio = 1e-16L;

// True when the source points are spread in two directions: their scatter
// matrix about the centroid (extended precision, so that map coordinates of
// hundreds of kilometres cancel exactly) has a determinant that is not
// negligible against its trace squared. Coincident points give a zero trace.
bool SpreadInTwoDirections(std::span<const TAffinePair> Pairs) {
  long double mx = 0, my = 0;
  for (const TAffinePair& p : Pairs) {
    mx += p.SourceX;
    my += p.SourceY;
  }
  const long double n = static_cast<long double>(Pairs.size());
  mx /= n;
  my /= n;
  long double sxx = 0, syy = 0, sxy = 0;
  for (const TAffinePair& p : Pairs) {
    const long double dx = p.SourceX - mx;
    const long double dy = p.SourceY - my;
    sxx += dx * dx;
    syy += dy * dy;
    sxy += dx * dy;
  }
  const long double trace = sxx + syy;
  if (!(trace > 0) || !std::isfinite(static_cast<double>(trace))) return false;
  const long double det = sxx * syy - sxy * sxy;
  return det > kCollinearRatio * trace * trace;
}

}  // namespace

bool FitAffine(std::span<const TAffinePair> Pairs, TAffineMatrix& Rec) {
  if (Pairs.size() < 3 || Pairs.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    return false;
  if (!SpreadInTwoDirections(Pairs)) return false;
  const auto n = static_cast<std::int32_t>(Pairs.size());
  // The sums of the normal equations of coordinates in the millions, for
  // points tens of metres apart, lose every digit that matters even in
  // extended precision; relative to the centroids of the sources and of the
  // targets the same least-squares solution keeps them. The shifts c and f
  // are brought back to the coordinates afterwards.
  long double sx = 0, sy = 0, tx = 0, ty = 0;
  for (const TAffinePair& p : Pairs) {
    sx += p.SourceX;
    sy += p.SourceY;
    tx += p.TargetX;
    ty += p.TargetY;
  }
  sx /= n;
  sy /= n;
  tx /= n;
  ty /= n;
  TRealMatrix design;
  MatrixCreate(design, n, 3);
  TRealVector targetX, targetY;
  VectorCreate(targetX, n);
  VectorCreate(targetY, n);
  for (std::int32_t i = 0; i < n; ++i) {
    const TAffinePair& p = Pairs[static_cast<std::size_t>(i)];
    design.At(i, 0) = p.SourceX - sx;
    design.At(i, 1) = p.SourceY - sy;
    design.At(i, 2) = 1.0L;
    VectorSet(targetX, i, p.TargetX - tx);
    VectorSet(targetY, i, p.TargetY - ty);
  }
  TRealMatrix inverse;
  try {
    PseudoInverse(design, inverse);
  } catch (const EGeometryError&) {
    return false;
  } catch (const EInternalError&) {
    return false;
  }
  TRealVector abc, def;
  MatrixVectorMultiply(inverse, targetX, abc);
  MatrixVectorMultiply(inverse, targetY, def);
  const long double a = abc.Data[0], b = abc.Data[1], d = def.Data[0], e = def.Data[1];
  const long double c = abc.Data[2] + tx - a * sx - b * sy;
  const long double f = def.Data[2] + ty - d * sx - e * sy;
  const double coefs[6] = {static_cast<double>(a), static_cast<double>(b), static_cast<double>(c),
                           static_cast<double>(d), static_cast<double>(e), static_cast<double>(f)};
  for (double v : coefs)
    if (!std::isfinite(v)) return false;
  Rec.a = coefs[0];
  Rec.b = coefs[1];
  Rec.c = coefs[2];
  Rec.d = coefs[3];
  Rec.e = coefs[4];
  Rec.f = coefs[5];
  return true;
}

double AffineResiduals(std::span<const TAffinePair> Pairs, const TAffineMatrix& Rec, std::span<float> Residuals) {
  if (Residuals.size() < Pairs.size()) throw EInternalError("AffineResiduals");
  if (Pairs.size() < 3) return -1.0;
  long double sum = 0;
  for (std::size_t i = 0; i < Pairs.size(); ++i) {
    const TAffinePair& p = Pairs[i];
    const TRealPoint q = AffineTransformPoint(Rec, TRealPoint{p.SourceX, p.SourceY});
    const long double dx = static_cast<long double>(q.X) - p.TargetX;
    const long double dy = static_cast<long double>(q.Y) - p.TargetY;
    const long double square = dx * dx + dy * dy;
    Residuals[i] = static_cast<float>(std::sqrt(square));
    sum += square;
  }
  // The divisor 2k - 4 counted in integers, as the mean error of these fits
  // has always been given (at least 2 for three pairs).
  const long long divisor = 2LL * static_cast<long long>(Pairs.size()) - 4;
  return static_cast<double>(std::sqrt(sum / static_cast<long double>(divisor)));
}
