/*
 * Turns tablet readings into fit points and fits them to the map. A reading arrives in tablet
 * units, is stored on the selected point as a whole number of 1/128 units, and is divided by 128
 * again when the active points become pairs for FitAffine. Evaluate and Compute both build those
 * pairs anew from the shared point list, so neither depends on the other having run: the first
 * writes residuals back to the points, the second hands out the matrix.
 */
#include "view/fit/calibrate.h"

#include <cmath>
#include <limits>
#include <vector>

#include "ui/viewer.h"
#include "view/fit/affinefit.h"
#include "view/tools/krzyzconf.h"

using namespace platform;

namespace {

constexpr double kTabletScale = 128.0;

// The pairs of the active points: the indicated tablet position (back in
// tablet units) to the map point. Index: the point each pair came from.
std::vector<TAffinePair> ActivePairs(const TPointFitList& Points, std::vector<std::size_t>* Index = nullptr) {
  std::vector<TAffinePair> pairs;
  for (std::size_t i = 0; i < Points.size(); ++i) {
    const TPointFit& p = *Points[i];
    if (!p.Active) continue;
    // A stored 192 goes into the fit as 1.5 tablet units; the division is in floating point, so
    // the fraction survives.
    pairs.push_back(TAffinePair{p.PointedX / kTabletScale, p.PointedY / kTabletScale, p.X, p.Y});
    if (Index != nullptr) Index->push_back(i);
  }
  return pairs;
}

}  // namespace

TCalibrateDigitizer::TCalibrateDigitizer(TComponent* Owner, TPointFitList& Points)
    : TPointsFitWndBase(Owner, Points, 1) {
  SetCaption(kCaption);
  SetHelpContext(kHelpContext);
  BitBtn1->SetCaption(" OK ");
  // The tablet's position below the table.
  SetClientHeight(ClientHeight() + 32);
  Panel2 = Create<TPanel>(this, "Panel2");
  Panel2->SetBounds(8, ClientHeight() - 36, 260, 28);
  Panel2->SetCaption("");
  WspXLabel = Create<TLabel>(Panel2, "WspXLabel");
  WspXLabel->SetBounds(8, 6, 16, 16);
  WspXLabel->SetCaption("X:");
  WspX = Create<TLabel>(Panel2, "WspX");
  WspX->SetBounds(26, 6, 100, 16);
  WspX->SetCaption("0");
  WspYLabel = Create<TLabel>(Panel2, "WspYLabel");
  WspYLabel->SetBounds(134, 6, 16, 16);
  WspYLabel->SetCaption("Y:");
  WspY = Create<TLabel>(Panel2, "WspY");
  WspY->SetBounds(152, 6, 100, 16);
  WspY->SetCaption("0");
  Start();
}

std::optional<std::int32_t> TCalibrateDigitizer::ScaledReading(double Value) {
  const double v = Value * kTabletScale;
  if (!std::isfinite(v)) return std::nullopt;
  double r = std::floor(v);
  const double diff = v - r;
  // A tie moves up only from an odd floor: 2.5 stays 2, 3.5 becomes 4, and -2.5 has floor -3 and
  // becomes -2.
  if (diff > 0.5 || (diff == 0.5 && std::fmod(r, 2.0) != 0.0)) r += 1.0;
  // Tested after the rounding, which can itself carry a value past the largest integer; converting
  // such a double would be undefined.
  if (r < static_cast<double>(std::numeric_limits<std::int32_t>::min()) ||
      r > static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::nullopt;
  return static_cast<std::int32_t>(r);
}

void TCalibrateDigitizer::AssignReading(const TRealPoint& P) {
  TPointFitList& points = Points();
  const int count = static_cast<int>(points.size());
  const int row = Viewer->Row();
  if (row < 1 || row > count) return;
  const std::optional<std::int32_t> x = ScaledReading(P.X);
  const std::optional<std::int32_t> y = ScaledReading(P.Y);
  // Both coordinates are checked before either is stored, so a refused reading leaves the point as
  // it was and the selection on the same row.
  if (!x || !y) return;
  TPointFit& point = *points[static_cast<std::size_t>(row - 1)];
  point.PointedX = *x;
  point.PointedY = *y;
  point.Pointed = true;
  ShowPoints();
  Viewer->SetRow(row < count ? row + 1 : 1);
}

void TCalibrateDigitizer::ShowPosition(const TRealPoint& P) {
  const TKrzyzConf& conf = KrzyzConf();
  WspX->SetCaption(conf.FormatCoord(P.X));
  WspY->SetCaption(conf.FormatCoord(P.Y));
}

bool TCalibrateDigitizer::Compute(TAffineMatrix& Rec) {
  const std::vector<TAffinePair> pairs = ActivePairs(Points());
  return FitAffine(pairs, Rec);
}

double TCalibrateDigitizer::Evaluate() {
  std::vector<std::size_t> index;
  const std::vector<TAffinePair> pairs = ActivePairs(Points(), &index);
  TAffineMatrix rec;
  if (!FitAffine(pairs, rec)) return kFitDegenerate;
  std::vector<float> residuals(pairs.size());
  const double mean = AffineResiduals(pairs, rec, residuals);
  // Residuals are numbered by pair, not by point: with point 1 of 0..2 inactive, index is {0, 2}
  // and residuals[1] goes to point 2. Inactive points keep the residual they had.
  for (std::size_t i = 0; i < index.size(); ++i) Points()[index[i]]->Residual = residuals[i];
  return mean;
}

void TCalibrateDigitizer::EnableAccept(bool Enabled) { BitBtn1->SetEnabled(Enabled); }

void TCalibrateDigitizer::DoShow() {
  TPointsFitWndBase::DoShow();
  ShowPoints();
}
