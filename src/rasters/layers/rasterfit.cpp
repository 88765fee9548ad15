// The old raster's fits to the map (raster.h): the similarity fit with its
// row scale, the questions, and the skew of level 1 (rasters/fit/oldfit.h).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "controls/progressbar.h"
#include "controls/smallwnd.h"
#include "foundation/errors.h"
#include "platform/gui/forms/dialogs.h"
#include "rasters/fit/fitreport.h"
#include "rasters/fit/oldfit.h"
#include "rasters/layers/raster.h"

namespace oldrasterfit {
namespace {

constexpr char kSkewCaption[] = "Skręcenie rastra";
constexpr char kAngleRefused[] = "Zbyt duży kąt skręcenia";
constexpr char kCutQuestion[] = "Obcięcie do ramki ?";
constexpr char kFitQuestion[] = "Dokonać wpasowania ?";
// The fit kinds of an old raster's header.
constexpr std::uint8_t kFitCorners = 1;
constexpr std::uint8_t kFitPoints = 2;
constexpr std::uint8_t kFitPrecision = 3;
// The state of a fitted raster not yet generalized.
constexpr std::uint8_t kStateFitted = 2;

void ShowStop(const std::string& Text) { platform::MessageBox(Text, "", platform::MB_OK | platform::MB_ICONERROR); }

int Ask(const std::string& Text, unsigned Buttons) {
  return platform::MessageBox(Text, "", Buttons | platform::MB_ICONQUESTION);
}

// "Średni błąd: " + the error with two decimals + " m\r\n" + Question.
std::string ErrorQuestion(double MeanError, const char* Question) {
  char number[64];
  std::snprintf(number, sizeof number, "%.2f", MeanError);
  return std::string("Średni błąd: ") + number + " m\r\n" + Question;
}

// Round to the nearest integer (halves to the even one), held within 32
// bits.
std::int32_t RoundInt(double V) {
  const double r = std::nearbyint(V);
  if (std::isnan(r)) return 0;
  return static_cast<std::int32_t>(std::clamp(r, -2147483648.0, 2147483647.0));
}

// The similarity fit kept, its row scale and its terms: pixel column =
// T1 + (1 + K) Y + R X, rows from the bottom = T2 + (1 + K) X - R Y.
struct TRowScaleChoice {
  double Factor = 1.0;
  std::uint32_t Height = 0;
  double MeanError = 0.0;
  double Tangent = 0.0;
  double K = 0, R = 0, T1 = 0, T2 = 0;
};

// One run of the similarity fit of the first N fit points for a raster
// Height rows high; false when it fails.
bool RunFit(TModRaster& Raster, int N, std::uint32_t Height, TRowScaleChoice& Out) {
  double p = 0, q = 0, c1 = 0, c2 = 0, r1 = 0, r2 = 0, m = 0;
  if (!WriteFitReport(Raster, N, p, q, c1, c2, r1, r2, m, static_cast<std::int32_t>(Height))) return false;
  if (r2 == 0.0) return false;
  Out.MeanError = m;
  Out.Tangent = r1 / r2;
  Out.K = p;
  Out.R = q;
  Out.T1 = c2;
  Out.T2 = c1;
  Out.Height = Height;
  return true;
}

// The fit with the height as it is and with the rows rescaled; the better
// one is kept (its fit points, report and terms). False when a run fails.
bool ChooseRowScale(TModRaster& Raster, int N, TRowScaleChoice& Out) {
  const std::vector<TRasterFitPoint> saved = Raster.FitPoints;
  const std::uint32_t h = Raster.Height();
  TRowScaleChoice plain;
  if (!RunFit(Raster, N, h, plain)) return false;
  Raster.FitPoints = saved;
  double factor = 1.0;
  Raster.RowScaleFactor(N, factor);
  const double scaled = std::nearbyint(h * factor);
  if (!(scaled >= 1 && scaled <= tvr::kMaxHeight)) return false;
  if (!RunFit(Raster, N, static_cast<std::uint32_t>(scaled), Out)) return false;
  Out.Factor = factor;
  if (plain.MeanError < Out.MeanError) {
    Raster.FitPoints = saved;
    if (!RunFit(Raster, N, h, Out)) return false;
    Out.Factor = 1.0;
  }
  return true;
}

// The fit points of the active points of Points, as the tiled raster makes
// them; their count.
int ActiveFitPoints(TModRaster& Raster, const TPointFitList& Points) {
  Raster.FitPoints.clear();
  for (const auto& p : Points)
    if (p && p->Active) Raster.FitPoints.push_back(RasterFitPointOf(*p));
  return static_cast<int>(Raster.FitPoints.size());
}

}  // namespace
}  // namespace oldrasterfit

namespace orf = oldrasterfit;

bool TModRaster::RowScaleFactor(int PointCount, double& Factor) {
  const std::size_t n = std::min(static_cast<std::size_t>(std::max(PointCount, 0)), FitPoints.size());
  Factor = oldfit::RowScaleFactor(std::span<TRasterFitPoint>(FitPoints.data(), n));
  return true;
}

bool TModRaster::CheckSkewAngle(double Tangent, const std::array<TPoint, 4>& Corners) {
  if (oldfit::SkewAngleAccepted(Tangent, Corners)) return true;
  orf::ShowStop(orf::kAngleRefused);
  return false;
}

// Skews level 1 under the progress window and puts the result in place;
// false after the message of an error, the raster then unchanged.
bool TModRaster::SkewInPlace(const oldfit::TSkewParams& Params, std::uint8_t FitKind, double MeanError) {
  oldfit::TSkewResult result;
  try {
    const auto progress = platform::MakeForm<TProgressWnd>(orf::kSkewCaption, static_cast<std::int32_t>(Height()));
    progress->Show();
    result = oldfit::Skew(file_, encoder_, Params,
                          [&](std::uint32_t Row) { progress->Bar->SetPosition(static_cast<std::int32_t>(Row)); });
  } catch (const Exception& e) {
    orf::ShowStop(e.Message());
    return false;
  } catch (const std::bad_alloc&) {
    orf::ShowStop("Brak pamięci");
    return false;
  }
  tvr::TTvrHeader& h = file_.Header;
  h.Width = result.Level.Width;
  h.Height = result.Level.Height;
  h.State = orf::kStateFitted;
  h.FitKind = FitKind;
  h.MeanError = MeanError;
  h.PlaceY1 = result.PlaceY1;
  h.PlaceX1 = result.PlaceX1;
  h.PlaceY2 = result.PlaceY2;
  h.PlaceX2 = result.PlaceX2;
  h.LevelCount = 1;
  h.LevelPos = {static_cast<std::uint32_t>(tvr::kHeaderSize), 0, 0, 0, 0};
  file_.Levels.clear();
  file_.Levels.push_back(std::move(result.Level));
  if (Params.Mode == oldfit::TSkewMode::Rotate) CornerPixels = result.Corners;
  return true;
}

bool TModRaster::FitByCorners() {
  const TRealRect frame = GetStoredRect();
  // Corner i onto the frame's corner i: bottom left, top left, top right,
  // bottom right (A the Y value, B the X value).
  const std::array<std::array<double, 2>, 4> map{std::array<double, 2>{frame.Left, frame.Top},
                                                 {frame.Left, frame.Bottom},
                                                 {frame.Right, frame.Bottom},
                                                 {frame.Right, frame.Top}};
  FitPoints.assign(4, TRasterFitPoint{});
  for (std::size_t i = 0; i < 4; ++i) {
    FitPoints[i].A = map[i][0];
    FitPoints[i].B = map[i][1];
    FitPoints[i].D = CornerPixels[i].X;
    FitPoints[i].E = CornerPixels[i].Y;
  }
  orf::TRowScaleChoice fit;
  if (!orf::ChooseRowScale(*this, 4, fit)) return false;
  oldfit::TSkewParams p;
  p.Corners = CornerPixels;
  for (TPoint& c : p.Corners) c.Y = orf::RoundInt(c.Y * fit.Factor);
  p.ColumnShift = std::abs(orf::RoundInt(fit.Height * fit.Tangent));
  p.RowShift = std::abs(orf::RoundInt(Width() * fit.Tangent));
  const int answer = orf::Ask(orf::ErrorQuestion(fit.MeanError, orf::kCutQuestion), platform::MB_YESNOCANCEL);
  if (answer != platform::IDYES && answer != platform::IDNO) return false;
  if (!CheckSkewAngle(fit.Tangent, p.Corners)) return false;
  p.Mode = oldfit::TSkewMode::Rotate;
  p.RowFactor = fit.Factor;
  p.Cut = answer == platform::IDYES;
  p.Tangent = fit.Tangent;
  p.MinY = frame.Left;
  p.MinX = frame.Top;
  p.MaxY = frame.Right;
  p.MaxX = frame.Bottom;
  return SkewInPlace(p, orf::kFitCorners, fit.MeanError);
}

bool TModRaster::FitByPoints(const TPointFitList& Points, std::uint8_t, TOrtoLandDescr*) {
  const int n = orf::ActiveFitPoints(*this, Points);
  if (n == 0) return false;
  // The frame: the bounding box of the points' map coordinates.
  oldfit::TSkewParams p;
  p.MinY = p.MaxY = FitPoints[0].A;
  p.MinX = p.MaxX = FitPoints[0].B;
  for (const TRasterFitPoint& f : FitPoints) {
    p.MinY = std::min(p.MinY, f.A);
    p.MaxY = std::max(p.MaxY, f.A);
    p.MinX = std::min(p.MinX, f.B);
    p.MaxX = std::max(p.MaxX, f.B);
  }
  orf::TRowScaleChoice fit;
  if (!orf::ChooseRowScale(*this, n, fit)) return false;
  const std::array<std::array<double, 2>, 4> frame{std::array<double, 2>{p.MinY, p.MinX},
                                                   {p.MinY, p.MaxX},
                                                   {p.MaxY, p.MaxX},
                                                   {p.MaxY, p.MinX}};
  for (std::size_t i = 0; i < 4; ++i) {
    const double y = frame[i][0], x = frame[i][1];
    p.Corners[i] = {orf::RoundInt(fit.T1 + (1.0 + fit.K) * y + fit.R * x),
                    static_cast<std::int32_t>(fit.Height) - orf::RoundInt(fit.T2 + (1.0 + fit.K) * x - fit.R * y)};
  }
  p.ColumnShift = std::abs(orf::RoundInt(fit.Height * fit.Tangent));
  p.RowShift = std::abs(orf::RoundInt(Width() * fit.Tangent));
  if (orf::Ask(orf::ErrorQuestion(fit.MeanError, orf::kFitQuestion), platform::MB_YESNO) != platform::IDYES)
    return false;
  if (!CheckSkewAngle(fit.Tangent, p.Corners)) return false;
  p.Mode = oldfit::TSkewMode::Rotate;
  p.RowFactor = fit.Factor;
  p.Tangent = fit.Tangent;
  if (!SkewInPlace(p, orf::kFitPoints, fit.MeanError)) return false;
  file_.Header.FrameY1 = p.MinY;
  file_.Header.FrameX1 = p.MinX;
  file_.Header.FrameY2 = p.MaxY;
  file_.Header.FrameX2 = p.MaxX;
  return true;
}

double TModRaster::ComputeFitError(const TPointFitList& Points, std::uint8_t) {
  try {
    const int n = orf::ActiveFitPoints(*this, Points);
    orf::TRowScaleChoice fit;
    if (n == 0 || !orf::ChooseRowScale(*this, n, fit)) return -1.0;
    std::size_t k = 0;
    for (const auto& p : Points) {
      if (!p) continue;
      p->Residual = p->Active ? FitPoints[k++].Residual : 0.0f;
    }
    return fit.MeanError;
  } catch (...) {
    return -1.0;
  }
}

double TModRaster::ApplyFit(const TPointFitList& Points, std::uint8_t Option) {
  return ComputeFitError(Points, Option);
}

bool TModRaster::PrecisionFit() {
  const int answer = orf::Ask(orf::kCutQuestion, platform::MB_YESNOCANCEL);
  if (answer != platform::IDYES && answer != platform::IDNO) return false;
  const bool cut = answer == platform::IDYES;
  double tangent = 0.0;
  if (!ComputePrecisionFitSquares(*this, cut, tangent)) return false;
  std::int32_t v = 0, w = 0;
  double m = 0.0;
  if (!WritePrecisionFitReport(*this, cut, v, w, m)) return false;
  if (orf::Ask(orf::ErrorQuestion(m, orf::kFitQuestion), platform::MB_YESNO) != platform::IDYES) return false;
  if (!CheckSkewAngle(tangent, CornerPixels)) return false;
  const TRealRect frame = GetStoredRect();
  oldfit::TSkewParams p;
  p.Mode = oldfit::TSkewMode::Squares;
  p.ColumnShift = w;
  p.RowShift = std::abs(orf::RoundInt(w * tangent)) + 10;
  p.RowFactor = 1.0;
  p.RowOffset = v;
  p.Cut = cut;
  p.Tangent = 0.0;
  p.MinY = frame.Left;
  p.MinX = frame.Top;
  p.MaxY = frame.Right;
  p.MaxX = frame.Bottom;
  p.Squares = std::span<const TPrecisionSquare>(
      Squares.data(), std::min(Squares.size(), static_cast<std::size_t>(std::max(SquareCount, 0))));
  p.GridBox = GridBox;
  p.SquaresAcross = Grid.LastColumn;
  return SkewInPlace(p, orf::kFitPrecision, m);
}
