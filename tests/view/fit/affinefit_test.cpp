// The least-squares fit of an affine transformation to point pairs and its
// residuals: exact fits through three pairs (also far from the origin), the
// least-squares answer and mean error of an overdetermined fit, and pairs
// whose sources lie on one line or coincide giving no fit and leaving the
// record as it was.
#include "view/fit/affinefit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/errors.h"

namespace {

TAffineMatrix Sentinel() {
  TAffineMatrix m;
  m.a = 11, m.b = 12, m.c = 13, m.d = 14, m.e = 15, m.f = 16, m.s = 17;
  return m;
}

void ExpectSame(const TAffineMatrix& A, const TAffineMatrix& B) {
  EXPECT_EQ(A.a, B.a);
  EXPECT_EQ(A.b, B.b);
  EXPECT_EQ(A.c, B.c);
  EXPECT_EQ(A.d, B.d);
  EXPECT_EQ(A.e, B.e);
  EXPECT_EQ(A.f, B.f);
  EXPECT_EQ(A.s, B.s);
}

// Three pairs whose targets are their sources shifted by (100, 200): the
// shift exactly, every residual 0 and the mean error 0 (divisor 2); the
// same in map coordinates of thousands of kilometres with the points ten
// metres apart (where normal equations of the raw coordinates were off by a
// metre). The scale is not touched.
TEST(AffineFit, ThreeShiftedPairsGiveTheShiftAlsoTenMetresApartFarFromTheOrigin) {
  for (double origin : {0.0, 5500000.0}) {
    SCOPED_TRACE(origin);
    const std::vector<TAffinePair> pairs = {
        {origin + 0, origin + 0, origin + 100, origin + 200},
        {origin + 10, origin + 0, origin + 110, origin + 200},
        {origin + 3, origin + 7, origin + 103, origin + 207},
    };
    TAffineMatrix rec = Sentinel();
    ASSERT_TRUE(FitAffine(pairs, rec));
    EXPECT_NEAR(rec.a, 1.0, 1e-12);
    EXPECT_NEAR(rec.b, 0.0, 1e-12);
    EXPECT_NEAR(rec.c, 100.0, 1e-5);
    EXPECT_NEAR(rec.d, 0.0, 1e-12);
    EXPECT_NEAR(rec.e, 1.0, 1e-12);
    EXPECT_NEAR(rec.f, 200.0, 1e-5);
    EXPECT_EQ(rec.s, 17.0);
    std::vector<float> residuals(3, -1.0f);
    EXPECT_NEAR(AffineResiduals(pairs, rec, residuals), 0.0, 1e-6);
    for (float r : residuals) EXPECT_NEAR(r, 0.0f, 1e-6f);
  }
}

// A rotation with scale through three pairs is met exactly.
TEST(AffineFit, ThreePairsDefineAGeneralTransformation) {
  TAffineMatrix truth;
  truth.a = 0.8, truth.b = -0.6, truth.c = 5, truth.d = 0.6, truth.e = 0.8, truth.f = -3;
  std::vector<TAffinePair> pairs;
  for (TRealPoint p : {TRealPoint{1, 2}, TRealPoint{-4, 7}, TRealPoint{9, -3}}) {
    const TRealPoint q = AffineTransformPoint(truth, p);
    pairs.push_back({p.X, p.Y, q.X, q.Y});
  }
  TAffineMatrix rec;
  ASSERT_TRUE(FitAffine(pairs, rec));
  EXPECT_NEAR(rec.a, truth.a, 1e-12);
  EXPECT_NEAR(rec.b, truth.b, 1e-12);
  EXPECT_NEAR(rec.c, truth.c, 1e-12);
  EXPECT_NEAR(rec.d, truth.d, 1e-12);
  EXPECT_NEAR(rec.e, truth.e, 1e-12);
  EXPECT_NEAR(rec.f, truth.f, 1e-12);
}

// The corners of a unit square, one target moved up by delta: least squares
// share the error out as a quarter of delta on every point, and the mean
// error sqrt(S / (2k - 4)) is delta / 4 as well.
TEST(AffineFit, FourPairsAreFittedByLeastSquares) {
  const double delta = 0.4;
  const std::vector<TAffinePair> pairs = {
      {0, 0, 0, 0}, {1, 0, 1, 0}, {0, 1, 0, 1}, {1, 1, 1, 1 + delta}};
  TAffineMatrix rec;
  ASSERT_TRUE(FitAffine(pairs, rec));
  EXPECT_NEAR(rec.a, 1.0, 1e-12);
  EXPECT_NEAR(rec.b, 0.0, 1e-12);
  EXPECT_NEAR(rec.c, 0.0, 1e-12);
  EXPECT_NEAR(rec.d, delta / 2, 1e-12);
  EXPECT_NEAR(rec.e, 1 + delta / 2, 1e-12);
  EXPECT_NEAR(rec.f, -delta / 4, 1e-12);
  std::vector<float> residuals(4);
  EXPECT_NEAR(AffineResiduals(pairs, rec, residuals), delta / 4, 1e-12);
  for (float r : residuals) EXPECT_NEAR(r, delta / 4, 1e-6);
}

// Sources on one line (exactly, far from the origin, or off it by less than
// the rounding of the coordinates), coincident sources and fewer than three
// pairs: no fit, the record as it was. A thin triangle that is still a
// triangle (a centimetre off a kilometre's line) is fitted.
TEST(AffineFit, CollinearOrCoincidentSourcesGiveNoFitAndLeaveTheRecord) {
  const double far = 5500000.0;
  const struct {
    const char* name;
    std::vector<TAffinePair> pairs;
    bool fits;
  } cases[] = {
      {"two pairs", {{0, 0, 1, 1}, {1, 0, 2, 1}}, false},
      {"no pairs", {}, false},
      {"on one line", {{0, 0, 5, 5}, {1, 1, 6, 6}, {2, 2, 7, 8}}, false},
      {"on one line far away",
       {{far, far, 1, 1}, {far + 0.1, far + 0.3, 2, 3}, {far + 0.7, far + 2.1, 5, 2}, {far + 1.3, far + 3.9, 9, 9}},
       false},
      {"off the line by a nanometre", {{0, 0, 0, 0}, {1000, 0, 1000, 0}, {500, 1e-9, 500, 0}}, false},
      {"coinciding", {{far, far, 1, 1}, {far, far, 2, 2}, {far, far, 3, 3}}, false},
      {"two of three coinciding", {{0, 0, 0, 0}, {0, 0, 1, 1}, {4, 4, 4, 4}}, false},
      {"a thin triangle", {{0, 0, 0, 0}, {1000, 0, 1000, 0}, {500, 0.01, 500, 0.01}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TAffineMatrix rec = Sentinel();
    EXPECT_EQ(FitAffine(c.pairs, rec), c.fits);
    if (!c.fits) ExpectSame(rec, Sentinel());
  }
}

// Fewer than three pairs have no mean error and keep their residuals; a
// residual list too short for the pairs is refused.
TEST(AffineFit, ResidualsNeedThreePairsAndRoomForThem) {
  const std::vector<TAffinePair> two = {{0, 0, 1, 1}, {1, 0, 2, 1}};
  std::vector<float> residuals(2, 7.0f);
  EXPECT_LT(AffineResiduals(two, TAffineMatrix{}, residuals), 0.0);
  EXPECT_EQ(residuals, (std::vector<float>{7.0f, 7.0f}));
  const std::vector<TAffinePair> three = {{0, 0, 0, 0}, {1, 0, 1, 0}, {0, 1, 0, 1}};
  std::vector<float> shortList(2);
  EXPECT_THROW(AffineResiduals(three, TAffineMatrix{}, shortList), EInternalError);
}

}  // namespace
