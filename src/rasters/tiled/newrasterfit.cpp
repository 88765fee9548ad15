// The tiled raster's geometric operations: the quarter turns and the
// mirror, the cut to a map rectangle, the fits by the sheet's corners and by
// fit points, and the mean error of a points fit. The pixel work is done by
// the fit transforms (rasters/fit/fittransform.h); here are the sizes, the
// placement, the questions and the order of the steps.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "platform/gui/forms/dialogs.h"
#include "rasters/fit/fitreport.h"
#include "rasters/fit/precisionfit.h"
#include "rasters/fit/fittransform.h"
#include "rasters/fit/terrain.h"
#include "rasters/tiled/newraster.h"
#include "rasters/tiled/rasterreader.h"

namespace {

void Stop(const std::string& Text) { platform::MessageBox(Text, "", platform::MB_OK | platform::MB_ICONERROR); }

// The placement and fit fields of the header, kept so that a fit that does
// not end puts them back.
struct TPlacement {
  explicit TPlacement(const tvn::TTvnHeader& H)
      : Frame{H.Y1, H.X1, H.Y2, H.X2}, Extent{H.RealY1, H.RealX1, H.RealY2, H.RealX2}, FitKind(H.FitKind),
        Quality(H.Quality) {}
  // Only these fields go back. The picked corners are not held here, so FitByPoints keeps its own
  // copy of CornerPixels beside this one.
  void Restore(tvn::TTvnHeader& H) const {
    H.Y1 = Frame.Y1;
    H.X1 = Frame.X1;
    H.Y2 = Frame.Y2;
    H.X2 = Frame.X2;
    H.RealY1 = Extent.Y1;
    H.RealX1 = Extent.X1;
    H.RealY2 = Extent.Y2;
    H.RealX2 = Extent.X2;
    H.FitKind = FitKind;
    H.Quality = Quality;
  }
  TMapRect Frame;
  TMapRect Extent;
  std::uint8_t FitKind;
  double Quality;
};

// The active points as fit point records, in list order.
std::vector<TRasterFitPoint> ActiveRecords(const TPointFitList& Points) {
  // Null entries and inactive points are left out and the order is kept, so record k belongs to
  // the k-th active point. ComputeFitError counts on that when it hands the residuals back.
  std::vector<TRasterFitPoint> records;
  for (const auto& p : Points)
    if (p && p->Active) records.push_back(RasterFitPointOf(*p));
  return records;
}

// The least number of points each kind of a points fit needs, as the
// fit windows ask for it.
std::size_t LeastPoints(std::uint8_t Kind) {
  switch (Kind) {
    case kPointsFitOrtho: return 6;
    case kPointsFitSimpleOrtho: return 4;
    default: return 3;
  }
}

// The transform of a points fit of Kind 1 to 4 over Records.
std::unique_ptr<TAfiFit> PointsTransform(TNewRaster& Raster, std::uint8_t Kind, std::uint32_t Fill,
                                         std::vector<TRasterFitPoint>& Records, TOrtoLandDescr* Terrain) {
  const auto count = static_cast<std::int32_t>(Records.size());
  // The similarity kind would end in the default branch; both callers deal with it before they
  // come here. The transform gets a pointer into Records, so the callers keep that vector alive
  // and unresized as long as the transform.
  switch (Kind) {
    case kPointsFitAffine: return std::make_unique<TAfiFit>(Raster, Fill, Records.data(), count);
    case kPointsFitOrtho:
      if (Terrain == nullptr) throw EInternalError("TNewRaster.FitByPoints: wpasowanie ortofotomapy bez opisu terenu");
      return std::make_unique<TOrtoFit>(Raster, Fill, Records.data(), count, *Terrain);
    case kPointsFitSimpleOrtho: return std::make_unique<TSimpleOrtoFit>(Raster, Fill, Records.data(), count);
    case kPointsFitShift: return std::make_unique<TMoveFit>(Raster, Fill, Records.data(), count);
    default: throw EInternalError("TNewRaster.FitByPoints: nieznany rodzaj wpasowania " + std::to_string(Kind));
  }
}

double Distance(const TPoint& A, const TPoint& B) {
  return std::hypot(static_cast<double>(A.X) - B.X, static_cast<double>(A.Y) - B.Y);
}

}  // namespace

// Map Y gives the column and map X the row, counted down from the top. With Width 1000, Height 800
// and an extent of 500 by 400, a point 100 east and 50 north of the south-west corner falls at
// column 200 and row 800 - 100 = 700. The east edge gives Width and the south edge Height, one
// past the last pixel.
TPoint TNewRaster::MapToPixel(double Y, double X) const {
  const double yMin = std::min(Header.RealY1, Header.RealY2);
  const double xMin = std::min(Header.RealX1, Header.RealX2);
  const double dY = std::abs(Header.RealY2 - Header.RealY1);
  const double dX = std::abs(Header.RealX2 - Header.RealX1);
  const double w = Header.Width, h = Header.Height;
  const std::int32_t column = dY > 0.0 ? RoundHalfEven((Y - yMin) * w / dY) : 0;
  const std::int32_t up = dX > 0.0 ? RoundHalfEven((X - xMin) * h / dX) : 0;
  return TPoint{column, RoundHalfEven(h - static_cast<double>(up))};
}

// Takes ownership of Level and makes the header's size follow it, as MapToPixel reads the size
// there. Higher levels still show the former picture until Generalize drops and rebuilds them.
void TNewRaster::ReplaceLevel0(std::unique_ptr<TRasColorPlanHeaderC> Level) {
  BeginChange();
  Header.Width = Level->Width;
  Header.Height = Level->Height;
  if (Levels.empty())
    Levels.push_back(std::move(Level));
  else
    Levels.front() = std::move(Level);
}

bool TNewRaster::Turn(TRasterTurn How) {
  if (Levels.empty()) return false;
  const auto w = static_cast<std::int32_t>(Header.Width);
  const auto h = static_cast<std::int32_t>(Header.Height);
  const bool quarter = How == TRasterTurn::Rotate90 || How == TRasterTurn::Rotate270;
  const TPoint size = quarter ? TPoint{h, w} : TPoint{w, h};
  std::unique_ptr<TFitTransform> turn;
  switch (How) {
    case TRasterTurn::Rotate90: turn = std::make_unique<TRotate90>(*this, size, 0); break;
    case TRasterTurn::Rotate180: turn = std::make_unique<TRotate180>(*this, size, 0); break;
    case TRasterTurn::Rotate270: turn = std::make_unique<TRotate270>(*this, size, 0); break;
    case TRasterTurn::Mirror: turn = std::make_unique<TRotateMirror>(*this, size, 0); break;
  }
  turn->ProgressCaption = How == TRasterTurn::Mirror ? "Odbicie lustrzane rastra" : kRotateProgressCaption;
  if (!turn->Apply()) return false;
  // A half turn and the mirror keep the extent. For a quarter turn both spans are taken before any
  // bound is written, since each new bound needs the span of the other axis: 500 wide and 400 high
  // becomes 400 wide and 500 high.
  if (quarter) {
    // The south-west corner stays; the sizes change places.
    const double dX = Header.RealX2 - Header.RealX1;
    const double dY = Header.RealY2 - Header.RealY1;
    Header.RealY2 = Header.RealY1 + dX;
    Header.RealX2 = Header.RealX1 + dY;
    Header.Y2 = Header.Y1 + dX;
    Header.X2 = Header.X1 + dY;
  }
  return Generalize(Header.Generalization);
}

// The corners of Area may come in any order. When Area and the extent do not overlap, or only
// touch along an edge, the result is false and Tiles is left unwritten.
bool TNewRaster::TilesUnder(const TMapRect& Area, TTileRect& Tiles) const {
  if (Levels.empty()) return false;
  const double west = std::max(std::min(Area.Y1, Area.Y2), std::min(Header.RealY1, Header.RealY2));
  const double south = std::max(std::min(Area.X1, Area.X2), std::min(Header.RealX1, Header.RealX2));
  const double east = std::min(std::max(Area.Y1, Area.Y2), std::max(Header.RealY1, Header.RealY2));
  const double north = std::min(std::max(Area.X1, Area.X2), std::max(Header.RealX1, Header.RealX2));
  if (!(west < east) || !(south < north)) return false;
  const TPoint nw = MapToPixel(west, north);
  const TPoint se = MapToPixel(east, south);
  const TRasColorPlanHeaderC& level = *Levels.front();
  const auto lastColumn = static_cast<std::int32_t>(level.TilesAcross) - 1;
  const auto lastRow = static_cast<std::int32_t>(level.TilesDown) - 1;
  // The east and south edges map one past the last pixel, so the shift can name a tile that is not
  // there: with a TileShift of 8 and a width of 512, column 512 gives tile 2 while the last is 1.
  // Using the first tile as the lower limit of the last keeps the range from running backwards.
  Tiles.FirstColumn = std::clamp(nw.X >> TileShift, 0, std::max(lastColumn, 0));
  Tiles.FirstRow = std::clamp(nw.Y >> TileShift, 0, std::max(lastRow, 0));
  Tiles.LastColumn = std::clamp(se.X >> TileShift, Tiles.FirstColumn, std::max(lastColumn, 0));
  Tiles.LastRow = std::clamp(se.Y >> TileShift, Tiles.FirstRow, std::max(lastRow, 0));
  return lastColumn >= 0 && lastRow >= 0;
}

bool TNewRaster::Cut(const TMapRect& Area) {
  const double west = std::max(std::min(Area.Y1, Area.Y2), std::min(Header.RealY1, Header.RealY2));
  const double south = std::max(std::min(Area.X1, Area.X2), std::min(Header.RealX1, Header.RealX2));
  const double east = std::min(std::max(Area.Y1, Area.Y2), std::max(Header.RealY1, Header.RealY2));
  const double north = std::min(std::max(Area.X1, Area.X2), std::max(Header.RealX1, Header.RealX2));
  if (Levels.empty() || !(west < east) || !(south < north)) {
    Stop("Wskazany obszar do obcięcia znajduje się poza rastrem");
    return false;
  }
  // Both corners are turned into pixels before Apply, as MapToPixel reads the extent and the size
  // that the cut replaces. West and north give the top left pixel, east and south the exclusive
  // end.
  const TPoint offset = MapToPixel(west, north);
  const TPoint far = MapToPixel(east, south);
  TCut cut(*this, TPoint{far.X - offset.X, far.Y - offset.Y}, offset);
  cut.ProgressCaption = kCutProgressCaption;
  if (!cut.Apply()) return false;
  // Frame and extent become one rectangle, the asked bounds limited to the old extent. They are
  // written only after Apply has succeeded.
  Header.RealY1 = Header.Y1 = west;
  Header.RealX1 = Header.X1 = south;
  Header.RealY2 = Header.Y2 = east;
  Header.RealX2 = Header.X2 = north;
  Generalize(Header.Generalization);
  return true;
}

// Turns the raster by the angle of the vector (A, B), whose length does not matter, and derives
// the extent from where the picked corners land. With Cut the result is the box round the rotated
// corners, otherwise the box round the whole rotated raster. The header's frame must already be
// the one the corners belong to.
bool TNewRaster::RotateToFrame(bool Cut, std::uint32_t Fill, double A, double B) {
  const double angle = std::atan2(B, A);
  const double sine = std::sin(angle), cosine = std::cos(angle);
  const auto w = static_cast<std::int32_t>(Header.Width);
  const auto h = static_cast<std::int32_t>(Header.Height);
  const TPoint pre = Cut ? CornerPixels[0] : TPoint{0, 0};
  std::array<TPoint, 4> corners{};
  if (Cut) {
    for (std::size_t k = 0; k < 4; ++k) corners[k] = {CornerPixels[k].X - pre.X, CornerPixels[k].Y - pre.Y};
  } else {
    corners = {TPoint{0, 0}, TPoint{0, h}, TPoint{w, h}, TPoint{w, 0}};
  }
  // The image of a pixel (x, y) relative to the pre-shift in the rotated
  // grid, before the post-shift.
  auto rotate = [&](const TPoint& P) {
    return TPoint{RoundHalfEven(P.X * cosine + P.Y * sine), RoundHalfEven(-P.X * sine + P.Y * cosine)};
  };
  std::array<TPoint, 4> rotated{};
  rotated[0] = {0, 0};
  for (std::size_t k = 1; k < 4; ++k) rotated[k] = rotate(corners[k]);
  // The new size is the spread of the rotated corners. With sine 1 and cosine 0, a raster of 100
  // by 50 has them at (0, 0), (50, 0), (50, -100) and (0, -100), so least is (0, -100) and the
  // size 50 by 100.
  TPoint least = rotated[0], most = rotated[0];
  for (const TPoint& p : rotated) {
    least = {std::min(least.X, p.X), std::min(least.Y, p.Y)};
    most = {std::max(most.X, p.X), std::max(most.Y, p.Y)};
  }
  // The transform turns a new pixel back: the new pixel plus the least
  // rotated corner, rotated back, plus the first picked corner (with cut).
  TRotationBlock block;
  block.Sin = sine;
  block.Cos = cosine;
  block.PreShift = least;
  block.PostShift = pre;
  TRotateFit fit(*this, TPoint{most.X - least.X, most.Y - least.Y}, Fill, block);
  if (!fit.Compute()) return false;

  // The picked corners at their new places, and the extent from them.
  for (TPoint& c : CornerPixels) {
    // pre is a copy, so overwriting the first corner does not disturb the shift of the other
    // three. Taking least away brings each corner into the new raster's own pixel grid.
    const TPoint r = rotate(TPoint{c.X - pre.X, c.Y - pre.Y});
    c = {r.X - least.X, r.Y - least.Y};
  }
  // The corners go south-west, north-west, north-east, south-east, as FitByCorners pairs them.
  // Opposite sides are averaged because picked corners need not form an exact rectangle: lh from
  // bottom and top, lv from left and right.
  const auto& k = CornerPixels;
  const double lh = 0.5 * (Distance(k[0], k[3]) + Distance(k[1], k[2]));
  const double lv = 0.5 * (Distance(k[0], k[1]) + Distance(k[2], k[3]));
  const double pY = lh > 0.0 ? (Header.Y2 - Header.Y1) / lh : 0.0;
  const double pX = lv > 0.0 ? (Header.X2 - Header.X1) / lv : 0.0;
  const double width = Header.Width, height = Header.Height;
  // The extent is laid outwards from the frame. At 0.5 map units per pixel, left corners at column
  // 10 on average put RealY1 5 units west of Y1, and bottom corners at row 180 of 200 put RealX1
  // 10 units south of X1.
  Header.RealY1 = Header.Y1 - 0.5 * (k[0].X + k[1].X) * pY;
  Header.RealY2 = Header.RealY1 + width * pY;
  Header.RealX1 = Header.X1 + (0.5 * (k[0].Y + k[3].Y) - height) * pX;
  Header.RealX2 = Header.RealX1 + height * pX;
  Generalize(Header.Generalization);
  return true;
}

bool TNewRaster::FitByCorners() {
  if (Levels.empty()) return false;
  FitPoints.assign(4, TRasterFitPoint{});
  const std::array<std::pair<double, double>, 4> frame{
      std::pair{Header.Y1, Header.X1}, std::pair{Header.Y1, Header.X2}, std::pair{Header.Y2, Header.X2},
      std::pair{Header.Y2, Header.X1}};
  for (std::size_t k = 0; k < 4; ++k) {
    FitPoints[k].A = frame[k].first;
    FitPoints[k].B = frame[k].second;
    FitPoints[k].D = CornerPixels[k].X;
    FitPoints[k].E = CornerPixels[k].Y;
  }
  double p = 0, q = 0, c1 = 0, c2 = 0, b = 0, a = 0, mean = 0;
  if (!WriteFitReport(*this, 4, p, q, c1, c2, b, a, mean, static_cast<std::int32_t>(Header.Height))) return false;
  const int answer = platform::MessageBox(FitQuestion(mean, "Obcięcie do ramki ?"), "",
                                          platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION);
  // Yes means the cut to the frame and No the whole rotated raster; any other answer ends without
  // a fit.
  if (answer != platform::IDYES && answer != platform::IDNO) return false;
  std::uint32_t fill = 0;
  if (!PickColor(fill)) return false;
  const std::array<TPoint, 4> picked = CornerPixels;
  if (!RotateToFrame(answer == platform::IDYES, fill, a, b)) {
    CornerPixels = picked;
    return false;
  }
  Header.FitKind = kFitKindCorners;
  Header.Quality = mean;
  return true;
}

bool TNewRaster::FitByPoints(const TPointFitList& Points, std::uint8_t Kind, TOrtoLandDescr* Terrain) {
  if (Levels.empty()) return false;
  std::vector<TRasterFitPoint> records = ActiveRecords(Points);
  const TPlacement before(Header);
  if (Kind == kPointsFitSimilarity) {
    if (records.empty()) return false;
    // The bounding box of the points serves as the frame, so the fit can go on as in FitByCorners,
    // with corners computed instead of picked.
    TMapRect frame{records[0].A, records[0].B, records[0].A, records[0].B};
    for (const TRasterFitPoint& r : records) {
      frame.Y1 = std::min(frame.Y1, r.A);
      frame.Y2 = std::max(frame.Y2, r.A);
      frame.X1 = std::min(frame.X1, r.B);
      frame.X2 = std::max(frame.X2, r.B);
    }
    FitPoints = records;
    double p = 0, q = 0, c1 = 0, c2 = 0, b = 0, a = 0, mean = 0;
    const auto height = static_cast<std::int32_t>(Header.Height);
    if (!WriteFitReport(*this, static_cast<int>(records.size()), p, q, c1, c2, b, a, mean, height)) return false;
    // The frame's corners in pixels, in the order of the picked corners.
    const std::array<std::pair<double, double>, 4> corners{
        std::pair{frame.Y1, frame.X1}, std::pair{frame.Y1, frame.X2}, std::pair{frame.Y2, frame.X2},
        std::pair{frame.Y2, frame.X1}};
    std::array<TPoint, 4> pixels{};
    for (std::size_t k = 0; k < 4; ++k) {
      const double y = corners[k].first, x = corners[k].second;
      // The fit counts rows up from the bottom, hence the subtraction from the height. With p 1, q
      // 0, c1 0, c2 5 and a height of 200, the map point y 100, x 20 falls at column 205 and row
      // 160.
      pixels[k] = {RoundHalfEven((1.0 + p) * y + q * x + c2), height - RoundHalfEven((1.0 + p) * x - q * y + c1)};
    }
    if (platform::MessageBox(FitQuestion(mean, "Dokonać wpasowania ?"), "",
                             platform::MB_YESNO | platform::MB_ICONQUESTION) != platform::IDYES)
      return false;
    std::uint32_t fill = 0;
    if (!PickColor(fill)) return false;
    const std::array<TPoint, 4> picked = CornerPixels;
    // RotateToFrame reads the corners and the frame from the raster itself, so both are put in
    // place first and taken back when it fails or throws.
    CornerPixels = pixels;
    Header.Y1 = frame.Y1;
    Header.X1 = frame.X1;
    Header.Y2 = frame.Y2;
    Header.X2 = frame.X2;
    bool done = false;
    try {
      done = RotateToFrame(false, fill, a, b);
    } catch (...) {
      CornerPixels = picked;
      before.Restore(Header);
      throw;
    }
    if (!done) {
      CornerPixels = picked;
      before.Restore(Header);
      return false;
    }
    Header.FitKind = kFitKindPoints;
    Header.Quality = mean;
    return true;
  }

  // Kind and terrain are tested before the colour question, so an impossible fit stops before the
  // user is asked for anything.
  if (Kind > kPointsFitShift)
    throw EInternalError("TNewRaster.FitByPoints: nieznany rodzaj wpasowania " + std::to_string(Kind));
  if (Kind == kPointsFitOrtho && Terrain == nullptr)
    throw EInternalError("TNewRaster.FitByPoints: wpasowanie ortofotomapy bez opisu terenu");
  std::uint32_t fill = 0;
  // The shift fit goes on with fill 0 and no question; further down it also writes no report and
  // rebuilds no levels.
  if (Kind != kPointsFitShift && !PickColor(fill)) return false;
  std::unique_ptr<TAfiFit> fit = PointsTransform(*this, Kind, fill, records, Terrain);
  bool done = false;
  try {
    if (Kind != kPointsFitShift) fit->WriteReport();
    done = fit->Compute();
  } catch (...) {
    before.Restore(Header);
    throw;
  }
  if (!done) {
    // The report may have stored its mean error: the raster stays as it was.
    before.Restore(Header);
    return false;
  }
  fit.reset();
  if (Kind != kPointsFitShift) Generalize(Header.Generalization);
  return true;
}

// Returns the mean error of a trial fit, or -1 when the active points are too few, the kind is
// unknown or the computation throws. The points' residuals are rewritten in each of these cases.
double TNewRaster::ComputeFitError(const TPointFitList& Points, std::uint8_t Kind) {
  std::vector<TRasterFitPoint> records = ActiveRecords(Points);
  double result = -1.0;
  if (records.size() >= LeastPoints(Kind) && Kind <= kPointsFitShift) {
    try {
      if (Kind == kPointsFitSimilarity) {
        const std::vector<TRasterFitPoint> kept = FitPoints;
        FitPoints = records;
        double p = 0, q = 0, c1 = 0, c2 = 0, b = 0, a = 0, mean = 0;
        if (WriteFitReport(*this, static_cast<int>(records.size()), p, q, c1, c2, b, a, mean,
                           static_cast<std::int32_t>(Header.Height))) {
          result = mean;
          // The report works on the raster's own FitPoints, so the residuals are fetched from
          // there before the kept list returns.
          for (std::size_t i = 0; i < records.size(); ++i) records[i].Residual = FitPoints[i].Residual;
        }
        FitPoints = kept;
      } else {
        // The mean error of the orthophoto fit does not ask the terrain.
        TOrtoPermanentZ flat(0.0);
        const TPlacement before(Header);
        std::unique_ptr<TAfiFit> fit = PointsTransform(*this, Kind, 0, records, &flat);
        result = fit->MeanError();
        before.Restore(Header);
      }
    } catch (...) {
      result = -1.0;
    }
  }
  std::size_t i = 0;
  for (const auto& p : Points) {
    if (!p) continue;
    // The index moves only at active points and so keeps step with ActiveRecords: if the second of
    // three points is inactive, the third takes record 1. An inactive point gets 0.
    p->Residual = p->Active && i < records.size() ? records[i++].Residual : 0.0f;
  }
  return result;
}
