/*
 * Computes the least-squares fits of a raster and writes their text reports into the raster's
 * temporary report file. One path fits a single similarity to the raster's fit points and lists a
 * residual for each. The other straightens the measured crossings of the precision grid, then fits
 * one similarity per grid square. The steps share state in the raster: the squares' report reads
 * the grid, and its outer ring, as ComputePrecisionFitSquares leaves them, so that call comes
 * first with the same NoBorder. A report that cannot be written is told through Outcome, while the
 * fit itself still returns true.
 */
#include "rasters/fit/fitreport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "drawing/windowdim.h"
#include "foundation/errors.h"
#include "foundation/text/filenames.h"
#include "parcels/reports/reportlayout.h"
#include "rasters/fit/fitdata.h"
#include "rasters/layers/rasterbase.h"

namespace {

constexpr char kEol[] = "\r\n";

// V with Decimals decimals, right-aligned in Width characters (wider when
// the number needs it).
std::string Fixed(double V, int Width, int Decimals) {
  char buffer[64];
  // snprintf cuts a huge number at 63 characters instead of running past the buffer.
  std::snprintf(buffer, sizeof buffer, "%*.*f", Width, Decimals, V);
  return buffer;
}

std::string Whole(long long V, int Width) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%*lld", Width, V);
  return buffer;
}

// A corner residual, never a negative zero: "-0.00" in its field is
// written as " 0.00".
std::string Residual(double V, int Width) {
  std::string text = Fixed(V, Width, 2);
  // The field is compared as text because only rounding shows the case: -0.004 in width 7 gives
  // two spaces and "-0.00", which becomes three spaces and "0.00", still 7 wide.
  const std::string negativeZero = std::string(static_cast<std::size_t>(std::max(Width - 5, 0)), ' ') + "-0.00";
  if (text == negativeZero) text = std::string(static_cast<std::size_t>(std::max(Width - 4, 0)), ' ') + "0.00";
  return text;
}

// Writes Text (UTF-8, CR LF lines) into the raster's report file, naming
// it on the first report.
TFitReportOutcome WriteReport(TRasterBase& Raster, const std::string& Text) {
  TFitReportOutcome outcome;
  // The name is kept in the raster, so later reports go to the same file and only the first one
  // can fail here for want of a name.
  if (Raster.ReportFile.empty()) {
    try {
      Raster.ReportFile = MakeTempFileName("Ras", ".tmp");
    } catch (const Exception& e) {
      outcome.State = TFitReportOutcome::TState::NotCreated;
      outcome.ErrorText = e.Message();
      return outcome;
    }
  }
  TReportTextFile file;
  if (!file.Open(Raster.ReportFile)) {
    outcome.State = TFitReportOutcome::TState::NotCreated;
    outcome.ErrorText = file.ErrorText();
    return outcome;
  }
  file.Put(Text);
  // Written is told only once Finish succeeds; until then the text does not count as stored.
  if (file.Finish()) {
    outcome.State = TFitReportOutcome::TState::Written;
  } else {
    outcome.State = TFitReportOutcome::TState::WriteFailed;
    outcome.ErrorText = file.ErrorText();
  }
  return outcome;
}

// Callers may pass null when they do not need the outcome.
void Tell(TFitReportOutcome* Outcome, TFitReportOutcome Value) {
  if (Outcome != nullptr) *Outcome = std::move(Value);
}

// A line P x + Q y + R = 0.
struct TGridLine {
  double P = 0.0;
  double Q = 0.0;
  double R = 0.0;
};

// The sums of a least-squares line through n points.
struct TLineSums {
  double N = 0.0, X = 0.0, Y = 0.0, XY = 0.0, XX = 0.0, YY = 0.0;
  void Add(const TPoint& Pt) {
    const double x = Pt.X;
    const double y = Pt.Y;
    N += 1.0;
    X += x;
    Y += y;
    XY += x * y;
    XX += x * x;
    YY += y * y;
  }
  // y = b x + k as (b, -1, k); false when every x is the same.
  bool AlongX(TGridLine& L, double* Slope) const {
    // Zero when the points stand on one vertical, where y cannot be a function of x. For (0,1),
    // (1,3), (2,5): d = 3*5 - 3*3 = 6, b = (3*13 - 3*9) / 6 = 2, k = (9 - 2*3) / 3 = 1, giving (2,
    // -1, 1).
    const double d = N * XX - X * X;
    if (d == 0.0) return false;
    const double b = (N * XY - X * Y) / d;
    L = {b, -1.0, (Y - b * X) / N};
    if (Slope != nullptr) *Slope = b;
    return std::isfinite(L.P) && std::isfinite(L.R);
  }
  // x = a y + k as (-1, a, k); false when every y is the same.
  bool AlongY(TGridLine& L) const {
    // The same sums with x and y exchanged, for lines too steep for AlongX.
    const double d = N * YY - Y * Y;
    if (d == 0.0) return false;
    const double a = (N * XY - X * Y) / d;
    L = {-1.0, a, (X - a * Y) / N};
    return std::isfinite(L.Q) && std::isfinite(L.R);
  }
};


double Distance(const TPoint& A, const TPoint& B) {
  // Widened to double before subtracting, so that far apart 32-bit pixels cannot overflow.
  return std::hypot(static_cast<double>(A.X) - B.X, static_cast<double>(A.Y) - B.Y);
}

}  // namespace

// Fits u = (1 + P) x - Q y + C1, v = Q x + (1 + P) y + C2 from world (x, y) to pixels (u, v) over
// the first N fit points. It changes those records: they stay exchanged, flipped and centred, so a
// second call needs them filled anew. False means too few records, or a fit that has no solution;
// no report is written then.
bool WriteFitReport(TRasterBase& Raster, int N, double& P, double& Q, double& C1, double& C2, double& R1,
                    double& R2, double& MeanError, std::int32_t Height, TFitReportOutcome* Outcome) {
  // Cleared first, so that an early return does not leave the caller an older outcome.
  Tell(Outcome, {});
  if (N < 1 || static_cast<std::size_t>(N) > Raster.FitPoints.size()) return false;
  std::vector<TRasterFitPoint>& pts = Raster.FitPoints;
  // Fitting form: A becomes X and B Y; the row counted from the bottom goes
  // to D and the column to E.
  for (int i = 0; i < N; ++i) {
    TRasterFitPoint& p = pts[static_cast<std::size_t>(i)];
    std::swap(p.A, p.B);
    // The flip must come before the swap, while E still holds the row: with Height 1000, column
    // 300 and row 200 end as D = 800 and E = 300.
    p.E = Height - p.E;
    std::swap(p.D, p.E);
  }
  // The loop below centres the records in place; the residuals and the report need the uncentred
  // values.
  const std::vector<TRasterFitPoint> kept(pts.begin(), pts.begin() + N);
  double mX = 0, mY = 0, mU = 0, mV = 0;
  for (const TRasterFitPoint& p : kept) {
    mX += p.A;
    mY += p.B;
    mU += p.D;
    mV += p.E;
  }
  mX /= N;
  mY /= N;
  mU /= N;
  mV /= N;
  double s1 = 0, s2 = 0, s3 = 0, s4 = 0, nq = 0, xv = 0, yu = 0, yv = 0, xu = 0;
  for (int i = 0; i < N; ++i) {
    TRasterFitPoint& p = pts[static_cast<std::size_t>(i)];
    p.A -= mX;
    p.B -= mY;
    p.D -= mU;
    p.E -= mV;
    const double x = p.A, y = p.B, u = p.D, v = p.E;
    // Summing the differences u - x and v - y makes P the deviation of the scale term from 1,
    // which is why 1 + P appears wherever the fit is applied.
    s1 += (u - x) * x;
    s2 += (v - y) * y;
    s3 += (v - y) * x;
    s4 += (u - x) * y;
    nq += x * x + y * y;
    xv += x * v;
    yu += y * u;
    yv += y * v;
    xu += x * u;
  }
  // R1 and R2 equal nq * Q and nq * (1 + P), the unnormalised rotation and scale terms; they are
  // set even when the next test gives up.
  R1 = xv - yu;
  R2 = yv + xu;
  // Zero when all points share one world position, which fixes neither scale nor rotation.
  if (nq == 0.0) return false;
  P = (s1 + s2) / nq;
  Q = (s3 - s4) / nq;
  // Makes the fit carry the mean world point onto the mean pixel point, undoing the centring.
  C1 = mU - mX - P * mX + Q * mY;
  C2 = mV - mY - Q * mX - P * mY;
  MeanError = 0.0;

  std::string text = Raster.GetName() + kEol + kEol;
  // The squared scale of the fit and the divisor of its inverse; at zero, pixels cannot be taken
  // back to world coordinates.
  const double dq = (1.0 + P) * (1.0 + P) + Q * Q;
  if (dq == 0.0) return false;
  for (int i = 0; i < N; ++i) {
    const TRasterFitPoint& k = kept[static_cast<std::size_t>(i)];
    const double u = k.D - C1;
    const double v = k.E - C2;
    // The inverse fit takes the pixel back to the world, so residuals are in world units rather
    // than pixels.
    const double x = ((1.0 + P) * u + Q * v) / dq;
    const double y = ((1.0 + P) * v - Q * u) / dq;
    const double squares = (x - k.A) * (x - k.A) + (y - k.B) * (y - k.B);
    const double residual = std::sqrt(squares);
    pts[static_cast<std::size_t>(i)].Residual = static_cast<float>(residual);
    MeanError += squares;
    text += Whole(i + 1, 2) + Fixed(k.A, 11, 2) + Fixed(k.B, 11, 2) + Fixed(residual, 11, 2) + kEol;
  }
  // N points give 2N coordinates and the fit uses up 4 of them: 3 points divide by 2, 10 by 16.
  // One or two points leave nothing over, so the error is 0.
  MeanError = N > 2 ? std::sqrt(MeanError / (2.0 * N - 4.0)) : 0.0;
  text += kEol;
  text += "Średni błąd: " + Fixed(MeanError, 4, 2) + kEol;
  Tell(Outcome, WriteReport(Raster, text));
  return true;
}

// Replaces each crossing by the intersection of the straight lines fitted through its grid column
// and its grid row, then extends the grid by a ring unless NoBorder. False comes only from a grid
// that does not fit; a line or intersection that cannot be computed ends the work early with true.
bool ComputePrecisionFitSquares(TRasterBase& Raster, bool NoBorder, double& MaxSlope) {
  TPrecisionGrid& g = Raster.Grid;
  MaxSlope = 0.0;
  if (!g.MeasuredFits()) return false;
  const int L = g.LastRow;
  const int M = g.LastColumn;
  // Tells whether a step between rows runs mainly along pixel x. The factor settles grids near 45
  // degrees in favour of x: a step of (100, 105) counts as across, since 105 < 110.
  const bool across = std::abs(static_cast<double>(g.At(1, 0).Y) - g.At(0, 0).Y) <
                      1.1 * std::abs(static_cast<double>(g.At(1, 0).X) - g.At(0, 0).X);
  std::vector<TGridLine> columns(static_cast<std::size_t>(M) + 1);
  std::vector<TGridLine> rows(static_cast<std::size_t>(L) + 1);
  for (int c = 0; c <= M; ++c) {
    TLineSums sums;
    for (int r = 0; r <= L; ++r) sums.Add(g.At(r, c));
    TGridLine& line = columns[static_cast<std::size_t>(c)];
    if (across) {
      double b = 0.0;
      if (!sums.AlongX(line, &b)) return true;
      MaxSlope = std::max(MaxSlope, std::abs(b));
    } else {
      // Columns running mainly along y have no usable slope over x, so a fixed 100 is reported
      // instead of a measured maximum.
      MaxSlope = 100.0;
      if (!sums.AlongY(line)) return true;
    }
  }
  for (int r = 0; r <= L; ++r) {
    TLineSums sums;
    for (int c = 0; c <= M; ++c) sums.Add(g.At(r, c));
    TGridLine& line = rows[static_cast<std::size_t>(r)];
    // Grid rows run crosswise to the columns, so they take the other regression.
    if (!(across ? sums.AlongY(line) : sums.AlongX(line, nullptr))) return true;
  }
  // All lines are finished before this loop, since it overwrites the crossings they were fitted
  // to.
  for (int r = 0; r <= L; ++r) {
    for (int c = 0; c <= M; ++c) {
      const TGridLine& a = columns[static_cast<std::size_t>(c)];
      const TGridLine& b = rows[static_cast<std::size_t>(r)];
      // Cramer's rule, with zero for parallel lines. Column y = 10 as (0, -1, 10) and row x = 20
      // as (-1, 0, 20) give dd = -1 and the crossing (20, 10).
      const double dd = a.P * b.Q - b.P * a.Q;
      if (dd == 0.0) return true;
      TPoint crossing;
      if (!RoundToInt((a.Q * b.R - b.Q * a.R) / dd, crossing.X) ||
          !RoundToInt((a.R * b.P - b.R * a.P) / dd, crossing.Y))
        return true;
      g.At(r, c) = crossing;
    }
  }
  if (NoBorder) return true;
  // Mirrors the inner neighbour across the edge crossing: edge 100 and inner 110 give 90. The sum
  // is formed in 64 bits and saturated.
  auto outward = [](const TPoint& Edge, const TPoint& Inner) {
    return TPoint{SaturateInt32(2 * static_cast<std::int64_t>(Edge.X) - Inner.X),
                  SaturateInt32(2 * static_cast<std::int64_t>(Edge.Y) - Inner.Y)};
  };
  for (int c = 0; c <= M; ++c) {
    g.At(-1, c) = outward(g.At(0, c), g.At(1, c));
    g.At(L + 1, c) = outward(g.At(L, c), g.At(L - 1, c));
  }
  // Runs over the ring rows too, which must be filled already: the four corners of the ring are
  // extended from them.
  for (int r = -1; r <= L + 1; ++r) {
    g.At(r, -1) = outward(g.At(r, 0), g.At(r, 1));
    g.At(r, M + 1) = outward(g.At(r, M), g.At(r, M - 1));
  }
  return true;
}

// Fits square K (counted from 1) from its measured corners to an ideal square of size Side at (X0,
// Y0). The corners are read from the First point of the four edges, so these must be set, and in
// walking order, before the call. Sum accumulates over calls.
void FitSquare(TRasterBase& Raster, int K, double X0, double Y0, double Side, std::string* Report, double& Sum,
               double Kx, double Ky, int Label) {
  TPrecisionSquare& sq = Raster.Squares.at(static_cast<std::size_t>(K) - 1);
  sq.Fitted = false;
  // The order must match the edges' First points: [r, c], [r, c+1], [r+1, c+1], [r+1, c], with X
  // growing by row and Y by column.
  const std::array<TRealPoint, 4> ideal{TRealPoint{X0, Y0}, TRealPoint{X0, Y0 + Side},
                                        TRealPoint{X0 + Side, Y0 + Side}, TRealPoint{X0 + Side, Y0}};
  std::array<TRealPoint, 4> measured;
  for (int i = 0; i < 4; ++i)
    measured[static_cast<std::size_t>(i)] = {static_cast<double>(sq.Edges[static_cast<std::size_t>(i)].First.X),
                                             static_cast<double>(sq.Edges[static_cast<std::size_t>(i)].First.Y)};
  double ms = 0, mt = 0, mS = 0, mT = 0;
  for (int i = 0; i < 4; ++i) {
    ms += measured[static_cast<std::size_t>(i)].X;
    mt += measured[static_cast<std::size_t>(i)].Y;
    mS += ideal[static_cast<std::size_t>(i)].X;
    mT += ideal[static_cast<std::size_t>(i)].Y;
  }
  ms /= 4;
  mt /= 4;
  mS /= 4;
  mT /= 4;
  double s1 = 0, s2 = 0, s3 = 0, s4 = 0, nq = 0;
  for (int i = 0; i < 4; ++i) {
    const double s = measured[static_cast<std::size_t>(i)].X - ms;
    const double t = measured[static_cast<std::size_t>(i)].Y - mt;
    const double S = ideal[static_cast<std::size_t>(i)].X - mS;
    const double T = ideal[static_cast<std::size_t>(i)].Y - mT;
    s1 += s * (S - s);
    s2 += t * (T - t);
    s3 += s * (T - t);
    s4 += t * (S - s);
    nq += s * s + t * t;
  }
  // All four corners coincide: the square stays marked unfitted and adds neither to the report nor
  // to Sum.
  if (nq == 0.0) return;
  const double p = (s1 + s2) / nq;
  const double q = (s3 - s4) / nq;
  sq.P = p;
  sq.Q = q;
  sq.C1 = (mS - ms) + mt * q - ms * p;
  sq.C2 = (mT - mt) - ms * q - mt * p;
  sq.Fitted = true;
  const bool write = Report != nullptr && Label != 0;
  if (write) *Report += Whole(Label, 3);
  double squares = 0.0;
  for (int i = 0; i < 4; ++i) {
    const TRealPoint& m = measured[static_cast<std::size_t>(i)];
    const double predictedS = (1.0 + p) * m.X - q * m.Y + sq.C1;
    const double predictedT = q * m.X + (1.0 + p) * m.Y + sq.C2;
    // Kx and Ky turn the deviation from grid pixels into units of the raster's stored rectangle.
    const double ex = (predictedS - ideal[static_cast<std::size_t>(i)].X) * Kx;
    const double ey = (predictedT - ideal[static_cast<std::size_t>(i)].Y) * Ky;
    squares += ex * ex + ey * ey;
    if (write) *Report += Residual(ex, 9) + Residual(ey, 7);
  }
  // Label 0 marks a ring square: it gets its transformation but stays out of the report and the
  // mean error.
  if (Label == 0) return;
  Sum += squares;
  if (write) *Report += "    (" + Fixed(std::sqrt(squares / 4.0), 4, 2) + ")" + kEol;
}

bool WritePrecisionFitReport(TRasterBase& Raster, bool NoBorder, std::int32_t& GridHeight,
                             std::int32_t& GridWidth, double& MeanError, TFitReportOutcome* Outcome) {
  Tell(Outcome, {});
  TPrecisionGrid& g = Raster.Grid;
  if (!g.MeasuredFits()) return false;
  const int L = g.LastRow;
  const int M = g.LastColumn;
  // Room for the grid with its ring: 3 by 4 measured squares need 5 * 6 = 30. Without the ring
  // only the first 12 are filled, and SquareCount tells how many.
  Raster.Squares.assign(static_cast<std::size_t>(M + 2) * static_cast<std::size_t>(L + 2), TPrecisionSquare{});
  const int c0 = NoBorder ? 0 : -1;
  const int c1 = NoBorder ? M : M + 1;
  const int r0 = NoBorder ? 0 : -1;
  const int r1 = NoBorder ? L : L + 1;

  std::array<std::int32_t, 4> box{10000000, 10000000, -1000000, -100000000};
  for (int c = c0; c <= c1; ++c)
    for (int r = r0; r <= r1; ++r) {
      const TPoint& pt = g.At(r, c);
      box[0] = std::min(box[0], pt.X);
      box[1] = std::min(box[1], pt.Y);
      box[2] = std::max(box[2], pt.X);
      box[3] = std::max(box[3], pt.Y);
    }
  Raster.GridBox = box;
  double side = 1000000.0;
  for (int c = c0; c < c1; ++c)
    for (int r = r0; r < r1; ++r) {
      // The common side is the shortest of the edges examined, cut to whole pixels: 100.9 and 98.7
      // give 98.
      side = std::min(side, std::trunc(Distance(g.At(r, c), g.At(r + 1, c))));
      side = std::min(side, std::trunc(Distance(g.At(r, c), g.At(r, c + 1))));
    }
  const std::int32_t s = static_cast<std::int32_t>(side);
  // Serves as FitSquare's running sum of squares until it is turned into the error at the end.
  MeanError = 0.0;

  const TRealRect stored = Raster.GetStoredRect();
  const auto& corners = Raster.CornerPixels;
  const double kx = std::abs(stored.Right - stored.Left) / Distance(corners[1], corners[2]);
  const double ky = std::abs(stored.Bottom - stored.Top) / Distance(corners[1], corners[0]);

  std::string text = Raster.GetName() + kEol + kEol;
  text += "Lewy dolny narożnik.  X: " + Fixed(stored.Top, 11, 2) + "  Y: " + Fixed(stored.Left, 11, 2) + kEol;
  text += "Prawy górny narożnik. X: " + Fixed(stored.Bottom, 11, 2) + "  Y: " + Fixed(stored.Right, 11, 2) + kEol;
  text += kEol;
  text += std::string("Układ kwadratów wpasowania:") + kEol;
  for (int c = 0; c < M; ++c) {
    // Prints one line per grid column, numbered as the squares are labelled below: with L = 3 the
    // lines are 1 2 3, then 4 5 6.
    for (int n = c * L + 1; n <= c * L + L; ++n) text += Whole(n, 4);
    text += kEol;
  }
  text += kEol;
  text += std::string("Kwadrat  DX     DY       DX     DY       DX     DY       DX     DY      Błąd") + kEol;

  int count = 0;
  for (int c = c0; c < c1; ++c) {
    for (int r = r0; r < r1; ++r) {
      const int k = ++count;
      TPrecisionSquare& sq = Raster.Squares[static_cast<std::size_t>(k) - 1];
      const std::array<std::array<TPoint, 2>, 4> edges{
          std::array<TPoint, 2>{g.At(r, c), g.At(r, c + 1)},
          std::array<TPoint, 2>{g.At(r, c + 1), g.At(r + 1, c + 1)},
          std::array<TPoint, 2>{g.At(r + 1, c + 1), g.At(r + 1, c)},
          std::array<TPoint, 2>{g.At(r + 1, c), g.At(r, c)},
      };
      for (std::size_t e = 0; e < 4; ++e) {
        sq.Edges[e].First = edges[e][0];
        sq.Edges[e].Second = edges[e][1];
      }
      int label = k;
      if (!NoBorder) {
        const bool ring = c == c0 || c == c1 - 1 || r == r0 || r == r1 - 1;
        // Leaves the ring out of the numbering: with L = 3 the square r = 1, c = 1 is the 13th
        // visited but is labelled 5. Without a ring, k already equals this number.
        label = ring ? 0 : L * c + r + 1;
      }
      // Shifted by one side when there is a ring, so that row and column -1 start at 0.
      const double x0 = static_cast<double>(s) * r + (NoBorder ? 0 : s);
      const double y0 = static_cast<double>(s) * c + (NoBorder ? 0 : s);
      FitSquare(Raster, k, x0, y0, s, &text, MeanError, kx, ky, label);
      for (TSquareEdge& edge : sq.Edges) {
        // Ordering the ends by y must wait until FitSquare has run, as it would break the corner
        // order that FitSquare reads from First.
        if (edge.Second.Y < edge.First.Y) std::swap(edge.First, edge.Second);
        if (edge.First.X == edge.Second.X) {
          edge.Slope = 100000.0;
        } else {
          edge.Slope = (static_cast<double>(edge.Second.Y) - edge.First.Y) /
                       (static_cast<double>(edge.Second.X) - edge.First.X);
          // Keeps falling edges apart from rising ones: slope 1 stays 1, a vertical edge is 100000
          // and slope -1 becomes 199999.
          if (edge.Slope < 0.0) edge.Slope += 200000.0;
        }
      }
    }
  }
  Raster.SquareCount = count;
  // Only labelled squares count here, since ring squares added nothing to the sum. Each brings 8
  // coordinates: 12 squares divide by 92.
  const double q = NoBorder ? count : static_cast<double>(M) * L;
  MeanError = count > 2 && 8.0 * q - 4.0 > 0.0 ? std::sqrt(MeanError / (8.0 * q - 4.0)) : 0.0;
  text += kEol;
  text += "Średni błąd współrzędnej liczony dla wszystkich punktów: " + Fixed(MeanError, 4, 2) + kEol;
  Tell(Outcome, WriteReport(Raster, text));
  // The size of the ideal grid, ring included when there is one: 3 measured rows of squares with
  // side 98 give 294, or 490 with the ring.
  GridHeight = (r1 - r0) * s;
  GridWidth = (c1 - c0) * s;
  return true;
}
