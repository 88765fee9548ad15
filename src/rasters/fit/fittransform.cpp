/*
 * Resamples a raster's finest level into a new pixel grid and solves the fits that say where each
 * new pixel comes from. TFitTransform::Apply walks the new grid tile by tile, asks the virtual
 * MapPoint for the source pixel of each destination pixel, and replaces level 0 once all tiles are
 * built. The rotations, the mirror and the cut give MapPoint by plain arithmetic. The point fits
 * first compute the centroid, then an affine solution and the new extent, then the coefficients
 * their MapPoint reads, and they call Apply last. The shift stops at the extent and changes only
 * the header's coordinates. A refused fit shows a message and sets singular_, which WriteReport
 * reads.
 */
#include "rasters/fit/fittransform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <utility>

#include "controls/smallwnd.h"
#include "foundation/errors.h"
#include "foundation/geometry/lsq.h"
#include "foundation/text/filenames.h"
#include "parcels/reports/reportlayout.h"
#include "platform/gui/app/application.h"
#include "platform/gui/forms/dialogs.h"
#include "rasters/fit/terrain.h"
#include "rasters/tiled/newraster.h"
#include "rasters/tiled/rasterreader.h"

namespace {

// The data block of the new level grows by this much at a time.
constexpr std::size_t kFitDataStep = 524288;

// A source position for a value that is no 32-bit integer (an infinite or
// huge projective image): it lies outside every grid.
constexpr std::int32_t kFitOutside = std::numeric_limits<std::int32_t>::min();

// Round, halves to the even neighbour; kFitOutside for what no 32-bit
// integer holds.
std::int32_t FitRound(double V) {
  std::int32_t out = kFitOutside;
  // Callers need no separate test for failure: kFitOutside is negative, so the bounds check in
  // Apply rejects it like any position left of or above the raster.
  return RoundToInt(V, out) ? out : kFitOutside;
}

void FitStopMessage(const char* Text) { platform::MessageBox(Text, "", platform::MB_OK | platform::MB_ICONERROR); }

// The two source tiles at hand: the one last fetched and the one before it.
// Each is held by its own reference, so that the cache may drop either
// while the other is fetched.
class TFitSourceTiles {
public:
  // Needed is the least length a fetched tile must have, prefix and pixels together, because Apply
  // indexes into the tile without further checks.
  TFitSourceTiles(TNewRaster& Raster, std::size_t Needed) : raster_(Raster), needed_(Needed) {}

  // Keeps the two latest tiles, so a walk that alternates across a tile edge (A, B, A, B) fetches
  // twice and then only swaps. The returned pointer stays valid while its tile is in one of the
  // two slots, that is, until two other tiles have been fetched after it.
  const std::uint8_t* Tile(std::int32_t Index) {
    if (Index == lastIndex_) return last_->data();
    if (Index == beforeIndex_) {
      std::swap(last_, before_);
      std::swap(lastIndex_, beforeIndex_);
      return last_->data();
    }
    // Fetched into a local first: if the call throws or the tile is too short, both slots still
    // agree with their indices.
    TTileRef fetched = raster_.Reader().GetTile(raster_, 0, Index, false);
    if (!fetched || fetched->size() < needed_)
      throw EInternalError("TFitTransform.Apply: a source tile shorter than its pixels");
    // The older tile is released here and the last one takes its slot, so tiles and indices must
    // move together.
    before_ = std::move(last_);
    beforeIndex_ = lastIndex_;
    last_ = std::move(fetched);
    lastIndex_ = Index;
    return last_->data();
  }

private:
  TNewRaster& raster_;
  std::size_t needed_;
  TTileRef last_;
  TTileRef before_;
  // -1 marks an empty slot. Apply asks only for tiles of pixels inside the old raster, whose
  // indices are not negative, so an empty slot is not matched.
  std::int32_t lastIndex_ = -1;
  std::int32_t beforeIndex_ = -1;
};

// A number with 2 decimals at its natural width.
std::string FitNumber(double V) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2f", V);
  return buffer;
}

// Text right-aligned in 11 characters, after one blank.
std::string FitColumn(const std::string& Text) {
  char buffer[96];
  // The 11 is a minimum width: "12.50" comes out as seven blanks and five characters, while a
  // longer text widens the column rather than losing digits.
  std::snprintf(buffer, sizeof buffer, " %11s", Text.c_str());
  return buffer;
}

// Whether the points (first, second) of Values, centred, span a plane:
// their 2 x 2 scatter matrix is not singular (relative to its size).
bool FitSpansPlane(const std::vector<std::pair<double, double>>& Values) {
  // One or two points always lie on a line.
  if (Values.size() < 3) return false;
  double m1 = 0.0, m2 = 0.0;
  for (const auto& [a, b] : Values) {
    m1 += a;
    m2 += b;
  }
  m1 /= static_cast<double>(Values.size());
  m2 /= static_cast<double>(Values.size());
  // Summed from centred values in long double, since map coordinates are large compared with the
  // distances between the points.
  long double s11 = 0.0L, s22 = 0.0L, s12 = 0.0L;
  for (const auto& [a, b] : Values) {
    const long double d1 = a - m1, d2 = b - m2;
    s11 += d1 * d1;
    s22 += d2 * d2;
    s12 += d1 * d2;
  }
  const long double det = s11 * s22 - s12 * s12;
  // The determinant divided by s11 * s22 is 1 minus the squared correlation, so the limit does not
  // depend on units. Points (0,0), (1,1), (2,2) give s11 = s22 = s12 = 2 and a determinant of 0:
  // refused. Points (0,0), (1,0), (0,1) give 4/9 - 1/9 = 1/3: accepted. A NaN fails the
  // comparisons and is refused too.
  return s11 > 0.0L && s22 > 0.0L && det > 1e-12L * s11 * s22;
}

// Solves Rows (Cols unknowns, one right-hand side each) in the least-squares
// sense into Out; false for a singular system or a result that is no
// number.
bool FitSolve(const TRealMatrix& A, const TRealVector& B, std::span<double> Out) {
  TRealVector x;
  try {
    LeastSquares(A, B, x);
  } catch (const Exception&) {
    return false;
  }
  if (x.N < static_cast<std::int32_t>(Out.size())) return false;
  // Out is filled as the values are checked, so after false it may hold part of a solution and
  // must not be used.
  for (std::size_t i = 0; i < Out.size(); ++i) {
    const double v = static_cast<double>(x.Data[i]);
    if (!std::isfinite(v)) return false;
    Out[i] = v;
  }
  return true;
}

// The 2 x 2 system A11 a + A12 b = R1, A21 a + A22 b = R2 by Cramer's rule;
// false when its determinant is 0.
bool FitCramer(double A11, double A12, double R1, double A21, double A22, double R2, double& A, double& B) {
  // For 2a + b = 5 and a + 3b = 10 the determinant is 5, a = (15 - 10) / 5 = 1 and b = (20 - 5) /
  // 5 = 3. Only an exact 0 is caught here; a quotient that overflows is caught by the last test.
  const double det = A11 * A22 - A12 * A21;
  if (det == 0.0 || !std::isfinite(det)) return false;
  A = (R1 * A22 - A12 * R2) / det;
  B = (A11 * R2 - R1 * A21) / det;
  return std::isfinite(A) && std::isfinite(B);
}

}  // namespace

std::uint8_t FitKindOfPointsFit(std::uint8_t Option) {
  switch (Option) {
    case kPointsFitSimilarity:
      return kFitKindPoints;
    case kPointsFitAffine:
      return kFitKindAffine;
    case kPointsFitOrtho:
      return kFitKindOrtho;
    case kPointsFitSimpleOrtho:
      return kFitKindSimpleOrtho;
    default:
      return kFitKindNone;
  }
}

// --- The base ---

TFitTransform::TFitTransform(TNewRaster& Raster, TPoint NewSize, std::uint32_t FillValue)
    : raster_(Raster), newWidth_(NewSize.X), newHeight_(NewSize.Y), fill_(FillValue) {}

TFitTransform::~TFitTransform() = default;

// With nothing to solve beforehand, resampling is the whole job. The point fits override this to
// prepare what their MapPoint reads.
bool TFitTransform::Compute() { return Apply(); }

// The point fits return -1 instead when their system cannot be solved, so 0 here does not signal a
// refusal.
double TFitTransform::MeanError() { return 0.0; }

void TFitTransform::WriteReport() {}

// Apply passes the whole raw tile, prefix included, and takes the returned count as the number of
// bytes of Dest to store.
std::size_t TFitTransform::CompressRawTile(std::span<std::uint8_t> Dest, std::span<const std::uint8_t> Raw) {
  return raster_.CompressTile(Dest, Raw, raster_.TileSide());
}

// Works backwards, from each new pixel to its source, so the new grid has no holes however the map
// stretches; several new pixels may share one source pixel. Returns false for an empty size, a
// raster without levels or an abort by the user. Failures during the build are thrown before the
// raster is touched.
bool TFitTransform::Apply() {
  TNewRaster& raster = raster_;
  if (newWidth_ <= 0 || newHeight_ <= 0 || raster.Levels.empty()) return false;
  const std::uint32_t side = raster.TileSide();
  const std::uint32_t shift = raster.TileShift;
  const std::uint32_t mask = raster.TileMask;
  const std::uint8_t bits = raster.Header.BitsPerPixel;
  const std::size_t plain = raster.TileByteSize();
  if (plain == 0 || side == 0) throw EInternalError("TFitTransform.Apply: a raster of no known depth");
  const std::size_t prefix = raster.TilePrefixLength();
  const std::size_t raw = prefix + plain;

  const TRasColorPlanHeaderC& old = *raster.Levels[0];
  // The old size bounds the source positions. It is read from the level that is overwritten at the
  // end, so the mapping must be finished before then.
  const std::int64_t oldWidth = old.Width;
  const std::int64_t oldHeight = old.Height;
  const std::int64_t oldAcross = old.TilesAcross;

  // Division rounded up: with tiles of side 256, a width of 256 gives 255 / 256 + 1 = 1 tile and
  // 257 gives 2. The check for positive sizes above keeps the subtraction from wrapping.
  const std::uint64_t across = (static_cast<std::uint64_t>(newWidth_) - 1) / side + 1;
  const std::uint64_t down = (static_cast<std::uint64_t>(newHeight_) - 1) / side + 1;
  const std::uint64_t tiles = across * down;
  // The table's entries and the tile numbers are 32-bit in the file.
  if (tiles >= std::numeric_limits<std::int32_t>::max()) throw EOutOfMemory("Brak pamięci");

  // Nothing of the raster changes before the new level is complete: the
  // table, the data, the counts and the work tiles are the transform's.
  std::vector<std::uint32_t> table(static_cast<std::size_t>(tiles) + 1, 0);
  std::vector<std::uint8_t> data;
  std::vector<std::uint8_t> dest(raw + 3);
  std::vector<std::uint8_t> packed(2 * plain);
  // One counter per palette index, needed only at 8 bits; at other depths the vector stays empty.
  std::vector<std::uint64_t> counts(bits == 8 ? 256 : 0, 0);
  TFitSourceTiles sources(raster, raw);
  const std::uint8_t fillByte = static_cast<std::uint8_t>(fill_ & 0xFF);
  // At 24 bits the fill's lowest byte goes first: 0x112233 is stored as 33, 22, 11. At 8 bits only
  // the lowest byte counts, as a palette index. At 1 bit the fill is not used and outside pixels
  // stay 0.
  const std::uint8_t fillColour[3] = {static_cast<std::uint8_t>(fill_ & 0xFF),
                                      static_cast<std::uint8_t>((fill_ >> 8) & 0xFF),
                                      static_cast<std::uint8_t>((fill_ >> 16) & 0xFF)};

  {
    // Declared before the progress window and so destroyed after it. The block ends both before
    // the new level is put in place.
    const platform::TMainFormDisabled mainOff;
    const auto progress = platform::MakeForm<TProgressAbortWnd>(
        ProgressCaption.empty() ? std::string(kFitProgressCaption) : ProgressCaption, static_cast<std::int32_t>(tiles));
    progress->Show();
    for (std::uint64_t ty = 0; ty < down; ++ty)
      for (std::uint64_t tx = 0; tx < across; ++tx) {
        const std::uint64_t index = ty * across + tx;
        progress->Step(static_cast<std::int32_t>(index));
        // Leaving here drops the local table and data, and the raster keeps its old level.
        if (progress->Aborted()) return false;

        // The buffer serves every tile, so it is cleared each time: the 1-bit case only sets bits,
        // and ones left from the previous tile would show through. Pixels of edge tiles beyond the
        // new size keep this 0, or the fill index at 8 bits.
        std::fill(dest.begin(), dest.end(), 0);
        if (bits == 8)
          std::fill(dest.begin() + static_cast<std::ptrdiff_t>(prefix), dest.begin() + static_cast<std::ptrdiff_t>(raw),
                    fillByte);
        std::uint8_t* const pixels = dest.data() + prefix;
        for (std::uint32_t rr = 0; rr < side; ++rr) {
          const std::int64_t row = static_cast<std::int64_t>(ty * side + rr);
          if (row >= newHeight_) break;
          for (std::uint32_t cc = 0; cc < side; ++cc) {
            const std::int64_t column = static_cast<std::int64_t>(tx * side + cc);
            if (column >= newWidth_) break;
            // The call is made for each pixel of the new size and is the only place where the
            // transforms differ in this loop.
            const TPoint source = MapPoint(TPoint{static_cast<std::int32_t>(column), static_cast<std::int32_t>(row)});
            const std::size_t to = std::size_t{rr} * side + cc;
            const bool inside = source.X >= 0 && source.X < oldWidth && source.Y >= 0 && source.Y < oldHeight;
            if (inside) {
              const std::uint32_t sx = static_cast<std::uint32_t>(source.X);
              const std::uint32_t sy = static_cast<std::uint32_t>(source.Y);
              // With side 256 (shift 8, mask 255) and 4 tiles across, source (300, 520) lies in
              // tile 2 * 4 + 1 = 9, at pixel 8 * 256 + 44 = 2092 of it. This relies on the side
              // being the power of two that shift and mask describe.
              const std::int64_t tile = static_cast<std::int64_t>(sy >> shift) * oldAcross + (sx >> shift);
              const std::uint8_t* const from = sources.Tile(static_cast<std::int32_t>(tile)) + prefix;
              const std::size_t at = std::size_t{sy & mask} * side + (sx & mask);
              switch (bits) {
                case 1:
                  // Bits run from the highest down: pixel 10 is bit 0x20 of byte 1. A zero needs
                  // no work, as the tile was cleared.
                  if ((from[at >> 3] & (0x80u >> (at & 7))) != 0)
                    pixels[to >> 3] = static_cast<std::uint8_t>(pixels[to >> 3] | (0x80u >> (to & 7)));
                  break;
                case 8:
                  pixels[to] = from[at];
                  break;
                default:
                  std::memcpy(pixels + 3 * to, from + 3 * at, 3);
                  break;
              }
            } else if (bits == 24) {
              std::memcpy(pixels + 3 * to, fillColour, 3);
            }
            // Counted from the destination, so fill pixels inside the new size are included, while
            // the padding of edge tiles is not, because the loops break before it.
            if (bits == 8) ++counts[pixels[to]];
          }
        }

        const std::size_t n = CompressRawTile(packed, std::span<const std::uint8_t>(dest.data(), raw));
        // Entry i of the table is where tile i starts and entry i + 1 where it ends. Tiles of 100
        // and 250 bytes give 0, 100, 350, so the tiles must be appended in index order.
        const std::uint64_t end = std::uint64_t{table[index]} + n;
        if (end > std::numeric_limits<std::uint32_t>::max()) throw EOutOfMemory("Brak pamięci");
        // Capacity grows in whole steps: an end of 600000 reserves 2 * 524288 = 1048576 bytes.
        // Without this the growth would be left to the vector, which may reserve far more than a
        // large level needs.
        if (end > data.capacity()) data.reserve((end / kFitDataStep + 1) * kFitDataStep);
        data.insert(data.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(n));
        table[index + 1] = static_cast<std::uint32_t>(end);
      }
  }
  data.shrink_to_fit();

  // The new level goes in place: the drawing stopped and the raster's tiles
  // forgotten first.
  raster.BeginChange();
  // The finished parts are only moved or assigned from here on. Table, data, counts and both sizes
  // describe one another and have to change together.
  TRasColorPlanHeaderC& level = *raster.Levels[0];
  level.Width = static_cast<std::uint32_t>(newWidth_);
  level.Height = static_cast<std::uint32_t>(newHeight_);
  level.Table = std::move(table);
  level.Data = std::move(data);
  level.Loaded = true;
  level.TableCount = static_cast<std::uint32_t>(tiles + 1);
  // The last table entry is the end of the last tile, and so the length of all data.
  level.DataLength = level.Table.back();
  level.TilesAcross = static_cast<std::uint32_t>(across);
  level.TilesDown = static_cast<std::uint32_t>(down);
  // The header repeats the size of level 0; ComputeExtent reads the old size from it, so it must
  // not change earlier.
  raster.Header.Width = static_cast<std::uint32_t>(newWidth_);
  raster.Header.Height = static_cast<std::uint32_t>(newHeight_);
  if (bits == 8) {
    std::vector<tvn::TColorEntry>& entries = raster.Palette.Entries;
    // The palette may have fewer than 256 entries; counts beyond it are dropped, and a count above
    // 32 bits is held at the maximum.
    for (std::size_t i = 0; i < entries.size() && i < counts.size(); ++i)
      entries[i].PixelCount =
          static_cast<std::uint32_t>(std::min<std::uint64_t>(counts[i], std::numeric_limits<std::uint32_t>::max()));
  }
  return true;
}

// --- The simple transforms ---

TRotateFit::TRotateFit(TNewRaster& Raster, TPoint NewSize, std::uint32_t FillValue, const TRotationBlock& Rotation)
    : TFitTransform(Raster, NewSize, FillValue), rotation_(Rotation) {}

// Shifts, rotates about the origin, rounds, then shifts again. With no first shift, Cos 0, Sin 1
// and a second shift of (9, 0), destination (3, 5) turns to (-5, 3) and ends at (4, 3).
TPoint TRotateFit::MapPoint(TPoint Dest) const {
  const double c = static_cast<double>(Dest.X) + rotation_.PreShift.X;
  const double r = static_cast<double>(Dest.Y) + rotation_.PreShift.Y;
  const std::int32_t column = FitRound(c * rotation_.Cos - r * rotation_.Sin);
  const std::int32_t row = FitRound(c * rotation_.Sin + r * rotation_.Cos);
  // Tested before the second shift, so that the marker for an impossible position is passed on
  // unchanged.
  if (column == kFitOutside || row == kFitOutside) return TPoint{kFitOutside, kFitOutside};
  // Added in 64 bits and clamped, since a 32-bit sum could overflow and land back inside the
  // raster.
  return TPoint{static_cast<std::int32_t>(
                    std::clamp<std::int64_t>(std::int64_t{column} + rotation_.PostShift.X, kFitOutside, INT32_MAX)),
                static_cast<std::int32_t>(
                    std::clamp<std::int64_t>(std::int64_t{row} + rotation_.PostShift.Y, kFitOutside, INT32_MAX))};
}

// A quarter turn clockwise; the new size must be the old one with its sides swapped. For an old
// raster 4 wide and 3 high the new width is 3, and the new top left pixel comes from (0, 2), the
// old bottom left.
TPoint TRotate90::MapPoint(TPoint Dest) const { return TPoint{Dest.Y, NewWidth() - 1 - Dest.X}; }

// Needs the new size equal to the old: at 4 x 3 the new (0, 0) comes from (3, 2).
TPoint TRotate180::MapPoint(TPoint Dest) const { return TPoint{NewWidth() - 1 - Dest.X, NewHeight() - 1 - Dest.Y}; }

// A quarter turn anticlockwise, again with the sides swapped: for an old 4 x 3 raster the new
// height is 4, and the new top left pixel comes from (3, 0), the old top right.
TPoint TRotate270::MapPoint(TPoint Dest) const { return TPoint{NewHeight() - 1 - Dest.Y, Dest.X}; }

// Reverses the columns and keeps the rows: at width 4, column 0 comes from column 3.
TPoint TRotateMirror::MapPoint(TPoint Dest) const { return TPoint{NewWidth() - 1 - Dest.X, Dest.Y}; }

// Fill is 0, so a cut reaching past the old raster gets index 0, or black at 24 bits, there.
TCut::TCut(TNewRaster& Raster, TPoint NewSize, TPoint Offset) : TFitTransform(Raster, NewSize, 0), offset_(Offset) {}

// Offset is the old position of the new top left pixel: with (100, 50), destination (0, 0) reads
// (100, 50). The clamp keeps a large sum from wrapping into the raster.
TPoint TCut::MapPoint(TPoint Dest) const {
  return TPoint{
      static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{Dest.X} + offset_.X, kFitOutside, INT32_MAX)),
      static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{Dest.Y} + offset_.Y, kFitOutside, INT32_MAX))};
}

// --- The affine fit ---

TAfiFit::TAfiFit(TNewRaster& Raster, std::uint32_t FillValue, TRasterFitPoint* Points, std::int32_t Count)
    : TFitTransform(Raster, TPoint{0, 0}, FillValue),
      points_(Points),
      count_(Points == nullptr ? 0 : std::max(Count, 0)) {}

// Marks the fit as failed as well as telling the user; each solver clears the mark when it starts.
void TAfiFit::Refuse(const char* Text) {
  singular_ = true;
  FitStopMessage(Text);
}

// Elements 0 and 1 are the mean map Y and X (A, B), 2 and 3 the mean pixel column and row (D, E).
// The solvers and mappings work with differences from these means, which keeps the equations well
// scaled. It must run before any of them, and with the same points.
void TAfiFit::ComputeCentroid() {
  centroid_ = {};
  if (count_ == 0) return;
  for (std::int32_t i = 0; i < count_; ++i) {
    const TRasterFitPoint& p = points_[i];
    centroid_[0] += p.A;
    centroid_[1] += p.B;
    centroid_[2] += p.D;
    centroid_[3] += p.E;
  }
  for (double& m : centroid_) m /= count_;
}

// Fits one direction at a time: with ToMap, pixel to map into pixelToMapY_ and pixelToMapX_;
// otherwise map to pixel into p_ (column) and q_ (row). In each result element 0 is the constant
// and 1 and 2 multiply the centred coordinates of the known side. The two directions are separate
// least-squares fits, not exact inverses of each other when the points disagree.
bool TAfiFit::SolveLeastSquares(bool ToMap) {
  singular_ = false;
  // The three columns are dependent when the points of the known side lie
  // on one line: refused before the decomposition, which would otherwise
  // see a tiny pivot rather than a zero one.
  std::vector<std::pair<double, double>> known;
  for (std::int32_t i = 0; i < count_; ++i)
    known.emplace_back(ToMap ? points_[i].D : points_[i].A, ToMap ? points_[i].E : points_[i].B);
  if (!FitSpansPlane(known)) {
    Refuse(SingularText());
    return false;
  }
  TRealMatrix a;
  MatrixCreate(a, count_, 3);
  TRealVector first, second;
  VectorCreate(first, count_);
  VectorCreate(second, count_);
  for (std::int32_t i = 0; i < count_; ++i) {
    const TRasterFitPoint& p = points_[i];
    const double u = p.D - centroid_[2], v = p.E - centroid_[3];
    const double y = p.A - centroid_[0], x = p.B - centroid_[1];
    a.At(i, 0) = 1.0L;
    a.At(i, 1) = ToMap ? u : y;
    a.At(i, 2) = ToMap ? v : x;
    VectorSet(first, i, ToMap ? y : u);
    VectorSet(second, i, ToMap ? x : v);
  }
  std::array<double, 3>& one = ToMap ? pixelToMapY_ : p_;
  std::array<double, 3>& two = ToMap ? pixelToMapX_ : q_;
  // Both target coordinates depend on the same known side, so one matrix serves two right-hand
  // sides.
  if (!FitSolve(a, first, one) || !FitSolve(a, second, two)) {
    Refuse(SingularText());
    return false;
  }
  return true;
}

// Takes the four raster corners to the map, encloses them in an upright rectangle and chooses a
// pixel count that keeps the old resolution. It needs the pixel-to-map solution and the old size
// still in the header.
bool TAfiFit::ComputeExtent() {
  const double w0 = Raster().Header.Width;
  const double h0 = Raster().Header.Height;
  const auto toMap = [this](double Column, double Row) {
    const double u = Column - centroid_[2], v = Row - centroid_[3];
    return std::pair<double, double>{centroid_[0] + pixelToMapY_[0] + pixelToMapY_[1] * u + pixelToMapY_[2] * v,
                                     centroid_[1] + pixelToMapX_[0] + pixelToMapX_[1] * u + pixelToMapX_[2] * v};
  };
  // Bottom left, top left, top right, bottom right.
  const std::array<std::pair<double, double>, 4> corner = {toMap(0, h0), toMap(0, 0), toMap(w0, 0), toMap(w0, h0)};
  double minY = corner[0].first, maxY = minY, minX = corner[0].second, maxX = minX;
  for (const auto& [y, x] : corner) {
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
  }
  const auto length = [&](int I, int J) {
    return std::hypot(corner[I].first - corner[J].first, corner[I].second - corner[J].second);
  };
  // Mean map length of the horizontal edges (bottom and top), then of the vertical ones; w0 / lh
  // and h0 / lv are thus old pixels per map unit.
  const double lh = 0.5 * (length(0, 3) + length(1, 2));
  const double lv = 0.5 * (length(0, 1) + length(3, 2));
  // A 1000 x 1000 raster with edges of 500 map units, turned by 45 degrees, has a box 707.1 wide
  // and gets 707.1 * 1000 / 500, about 1414 columns. A zero edge gives infinity or NaN here and is
  // refused by the negated tests below, which NaN also fails.
  const double width = std::nearbyint((maxY - minY) * w0 / lh);
  const double height = std::nearbyint((maxX - minX) * h0 / lv);
  // What would raise in the arithmetic (a zero edge, a size that is no
  // integer) refuses the fit.
  if (!(lh > 0.0) || !(lv > 0.0) || !(width >= 1.0) || !(height >= 1.0) ||
      width > std::numeric_limits<std::int32_t>::max() || height > std::numeric_limits<std::int32_t>::max() ||
      !std::isfinite(minY) || !std::isfinite(maxY) || !std::isfinite(minX) || !std::isfinite(maxX)) {
    Refuse(SingularText());
    return false;
  }
  // Order is lowest Y, lowest X, highest Y, highest X; Apply copies it to the header as Y1, X1,
  // Y2, X2.
  newRect_ = {minY, minX, maxY, maxX};
  SetNewSize(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
  // Derived from the rounded counts, so that the whole grid spans the rectangle exactly.
  pixelWidth_ = (maxY - minY) / width;
  pixelHeight_ = (maxX - minX) / height;
  return true;
}

// Columns run with growing Y, rows with falling X, so row 0 is at the highest X. With a rectangle
// of 1000, 2000, 1500, 2400 and pixels of 0.5, destination (10, 20) is Y = 1005, X = 2390.
void TAfiFit::DestinationMapPoint(TPoint Dest, double& Y, double& X) const {
  Y = newRect_[0] + Dest.X * pixelWidth_;
  X = newRect_[3] - Dest.Y * pixelHeight_;
}

// Goes from new pixel to map, then by the map-to-pixel solution to the old raster; the pixel
// centroid is added back before rounding.
TPoint TAfiFit::MapPoint(TPoint Dest) const {
  double y = 0.0, x = 0.0;
  DestinationMapPoint(Dest, y, x);
  const double u = y - centroid_[0], v = x - centroid_[1];
  return TPoint{FitRound(p_[0] + centroid_[2] + p_[1] * u + p_[2] * v),
                FitRound(q_[0] + centroid_[3] + q_[1] * u + q_[2] * v)};
}

bool TAfiFit::Apply() {
  // The coordinates follow only a completed resampling; after an abort the old pixels keep their
  // old extent.
  if (!TFitTransform::Apply()) return false;
  tvn::TTvnHeader& h = Raster().Header;
  h.Y1 = h.RealY1 = newRect_[0];
  h.X1 = h.RealX1 = newRect_[1];
  h.Y2 = h.RealY2 = newRect_[2];
  h.X2 = h.RealX2 = newRect_[3];
  return true;
}

// The order is fixed: the extent needs the first solution, and MapPoint, called from Apply, needs
// the extent and the second one.
bool TAfiFit::Compute() {
  ComputeCentroid();
  if (!SolveLeastSquares(true) || !ComputeExtent() || !SolveLeastSquares(false)) return false;
  if (!Apply()) return false;
  Raster().Header.FitKind = kFitKindAffine;
  // Without an earlier successful WriteReport there is no mean to store and the header keeps its
  // quality.
  if (reported_) Raster().Header.Quality = reportedMean_;
  return true;
}

// Four points with residuals of 0.5 give a sum of 1, a divisor of 4 and a mean of 0.5. With two
// points or fewer the divisor is not positive and the result is 0.
double TAfiFit::MeanOfResiduals() const {
  double sum = 0.0;
  for (std::int32_t i = 0; i < count_; ++i) sum += double{points_[i].Residual} * points_[i].Residual;
  const std::int32_t divisor = 2 * count_ - 4;
  return divisor > 0 ? std::sqrt(sum / divisor) : 0.0;
}

// Also stores each point's residual in the caller's array, as the map distance between the point's
// transformed pixel and its measured position. ReportLine and MeanOfResiduals read those values.
// Returns -1 after a refusal, which has already been shown.
double TAfiFit::MeanError() {
  ComputeCentroid();
  if (!SolveLeastSquares(true)) return -1.0;
  for (std::int32_t i = 0; i < count_; ++i) {
    TRasterFitPoint& p = points_[i];
    const double u = p.D - centroid_[2], v = p.E - centroid_[3];
    const double y = centroid_[0] + pixelToMapY_[0] + pixelToMapY_[1] * u + pixelToMapY_[2] * v;
    const double x = centroid_[1] + pixelToMapX_[0] + pixelToMapX_[1] * u + pixelToMapX_[2] * v;
    p.Residual = static_cast<float>(std::hypot(y - p.A, x - p.B));
  }
  return MeanOfResiduals();
}

std::string TAfiFit::ReportLine(const TRasterFitPoint& Point) const {
  return FitColumn(FitNumber(Point.B)) + FitColumn(FitNumber(Point.A)) + FitColumn(FitNumber(Point.Residual));
}

void TAfiFit::WriteReport() {
  const double mean = MeanError();
  // MeanError has shown the reason, and no file is made or replaced.
  if (singular_) return;
  // The quality goes into the raster with the new level (Compute), so that
  // a fit that does not end keeps the quality it had.
  reported_ = true;
  reportedMean_ = mean;
  TNewRaster& raster = Raster();
  // The name is made once and stays with the raster, so later reports go to the same file.
  if (raster.ReportFile.empty()) {
    try {
      raster.ReportFile = MakeTempFileName("Ras", ".tmp");
    } catch (const Exception&) {
      FitStopMessage(kFitReportNotCreatedText);
      return;
    }
  }
  TReportTextFile file;
  if (!file.Open(raster.ReportFile)) {
    FitStopMessage(kFitReportNotCreatedText);
    return;
  }
  file.Put(raster.GetName());
  file.EndLine();
  file.EndLine();
  for (std::int32_t i = 0; i < count_; ++i) {
    char number[16];
    std::snprintf(number, sizeof number, "%2d", i + 1);
    file.Put(number);
    file.Put(ReportLine(points_[i]));
    file.EndLine();
  }
  file.EndLine();
  char last[64];
  std::snprintf(last, sizeof last, "%4.2f", mean);
  file.Put(std::string("Średni błąd: ") + last);
  file.EndLine();
  if (!file.Finish()) FitStopMessage(kFitReportNotCreatedText);
}

// --- The orthophoto fit ---

TOrtoFit::TOrtoFit(TNewRaster& Raster, std::uint32_t FillValue, TRasterFitPoint* Points, std::int32_t Count,
                   TOrtoLandDescr& Terrain)
    : TAfiFit(Raster, FillValue, Points, Count), terrain_(Terrain) {}

bool TOrtoFit::SolveProjective() {
  singular_ = false;
  // Eleven unknowns need eleven equations; heights all equal make the
  // height's columns those of the constant; points on one line leave the
  // plane undetermined. Each is refused before the decomposition.
  bool heightsDiffer = false;
  std::vector<std::pair<double, double>> map, pixels;
  for (std::int32_t i = 0; i < count_; ++i) {
    heightsDiffer = heightsDiffer || points_[i].C != points_[0].C;
    map.emplace_back(points_[i].A, points_[i].B);
    pixels.emplace_back(points_[i].D, points_[i].E);
  }
  // Each point gives two equations, so 5 points (10) are too few and 6 (12) are enough.
  if (2 * count_ < 11 || !heightsDiffer || !FitSpansPlane(map) || !FitSpansPlane(pixels)) {
    Refuse(SingularText());
    return false;
  }
  TRealMatrix m;
  MatrixCreate(m, 2 * count_, 11);
  TRealVector rhs;
  VectorCreate(rhs, 2 * count_);
  for (std::int32_t i = 0; i < count_; ++i) {
    const TRasterFitPoint& p = points_[i];
    const long double a = p.A - centroid_[0], b = p.B - centroid_[1], z = p.C;
    const long double u = p.D - centroid_[2], v = p.E - centroid_[3];
    // The model is u = (l0 a + l1 b + l2 z + l3) / (l8 a + l9 b + l10 z + 1), and v likewise with
    // l4 to l7. Multiplying by the denominator makes it linear, which puts the products with -u
    // and -v in the last three columns. The u equations fill the first count_ rows and the v
    // equations the rest.
    const long double top[11] = {a, b, z, 1, 0, 0, 0, 0, -a * u, -b * u, -z * u};
    const long double bottom[11] = {0, 0, 0, 0, a, b, z, 1, -a * v, -b * v, -z * v};
    MatrixSetRow(m, i, top, 10);
    MatrixSetRow(m, i + count_, bottom, 10);
    VectorSet(rhs, i, u);
    VectorSet(rhs, i + count_, v);
  }
  if (!FitSolve(m, rhs, l_)) {
    Refuse(SingularText());
    return false;
  }
  return true;
}

// Looks up the terrain height under each new pixel, which the projection needs besides Y and X. A
// denominator of 0 gives an infinite or NaN image, which FitRound turns into a position outside
// the raster.
TPoint TOrtoFit::MapPoint(TPoint Dest) const {
  double y = 0.0, x = 0.0;
  DestinationMapPoint(Dest, y, x);
  const double z = terrain_.GetZ(y, x);
  const double a = y - centroid_[0], b = x - centroid_[1];
  const double d = l_[8] * a + l_[9] * b + l_[10] * z + 1.0;
  return TPoint{FitRound((l_[0] * a + l_[1] * b + l_[2] * z + l_[3]) / d + centroid_[2]),
                FitRound((l_[4] * a + l_[5] * b + l_[6] * z + l_[7]) / d + centroid_[3])};
}

bool TOrtoFit::Compute() {
  ComputeCentroid();
  // The affine solution serves only to find the extent and size; the pixels themselves are mapped
  // by the projective one.
  if (!SolveLeastSquares(true) || !ComputeExtent() || !SolveProjective()) return false;
  if (!Apply()) return false;
  Raster().Header.FitKind = kFitKindOrtho;
  if (reported_) Raster().Header.Quality = reportedMean_;
  return true;
}

double TOrtoFit::MeanError() {
  ComputeCentroid();
  if (!SolveProjective()) return -1.0;
  for (std::int32_t i = 0; i < count_; ++i) {
    TRasterFitPoint& p = points_[i];
    const double u = p.D - centroid_[2], v = p.E - centroid_[3], z = p.C;
    double a = 0.0, b = 0.0;
    // Runs the projection backwards at the point's known height: multiplying out the denominator
    // and gathering a and b leaves two linear equations. The residual is therefore a distance on
    // the map, as in the affine fit, not in pixels.
    if (!FitCramer(l_[0] - l_[8] * u, l_[1] - l_[9] * u, u + l_[10] * z * u - l_[2] * z - l_[3], l_[4] - l_[8] * v,
                   l_[5] - l_[9] * v, v + l_[10] * z * v - l_[6] * z - l_[7], a, b)) {
      Refuse(SingularText());
      return -1.0;
    }
    p.Residual = static_cast<float>(std::hypot(a + centroid_[0] - p.A, b + centroid_[1] - p.B));
  }
  return MeanOfResiduals();
}

std::string TOrtoFit::ReportLine(const TRasterFitPoint& Point) const {
  // Same columns as the affine report, with the point's height added before the residual.
  return FitColumn(FitNumber(Point.B)) + FitColumn(FitNumber(Point.A)) + FitColumn(FitNumber(Point.C)) +
         FitColumn(FitNumber(Point.Residual));
}

// --- The simplified orthophoto fit ---

bool TSimpleOrtoFit::SolvePlaneProjective() {
  singular_ = false;
  std::vector<std::pair<double, double>> map, pixels;
  for (std::int32_t i = 0; i < count_; ++i) {
    map.emplace_back(points_[i].A, points_[i].B);
    pixels.emplace_back(points_[i].D, points_[i].E);
  }
  // Without the height there are eight unknowns: 4 points give exactly 8 equations, 3 give only 6.
  // Equal heights are no obstacle here.
  if (2 * count_ < 8 || !FitSpansPlane(map) || !FitSpansPlane(pixels)) {
    Refuse(SingularText());
    return false;
  }
  TRealMatrix m;
  MatrixCreate(m, 2 * count_, 8);
  TRealVector rhs;
  VectorCreate(rhs, 2 * count_);
  for (std::int32_t i = 0; i < count_; ++i) {
    const TRasterFitPoint& p = points_[i];
    const long double a = p.A - centroid_[0], b = p.B - centroid_[1];
    const long double u = p.D - centroid_[2], v = p.E - centroid_[3];
    // The same linearised form without z: l0 to l2 for the column, l3 to l5 for the row, l6 and l7
    // in the shared denominator. These indices differ from those of the full orthophoto fit.
    const long double top[8] = {a, b, 1, 0, 0, 0, -a * u, -b * u};
    const long double bottom[8] = {0, 0, 0, a, b, 1, -a * v, -b * v};
    MatrixSetRow(m, i, top, 7);
    MatrixSetRow(m, i + count_, bottom, 7);
    VectorSet(rhs, i, u);
    VectorSet(rhs, i + count_, v);
  }
  // Only the first eight elements are solved for; the others are left at 0.
  l_ = {};
  if (!FitSolve(m, rhs, std::span<double>(l_.data(), 8))) {
    Refuse(SingularText());
    return false;
  }
  return true;
}

// As in the full fit but without terrain, so the map plane is taken as flat.
TPoint TSimpleOrtoFit::MapPoint(TPoint Dest) const {
  double y = 0.0, x = 0.0;
  DestinationMapPoint(Dest, y, x);
  const double a = y - centroid_[0], b = x - centroid_[1];
  const double d = l_[6] * a + l_[7] * b + 1.0;
  return TPoint{FitRound((l_[0] * a + l_[1] * b + l_[2]) / d + centroid_[2]),
                FitRound((l_[3] * a + l_[4] * b + l_[5]) / d + centroid_[3])};
}

bool TSimpleOrtoFit::Compute() {
  ComputeCentroid();
  // The affine step again supplies only the extent.
  if (!SolveLeastSquares(true) || !ComputeExtent() || !SolvePlaneProjective()) return false;
  if (!Apply()) return false;
  Raster().Header.FitKind = kFitKindSimpleOrtho;
  if (reported_) Raster().Header.Quality = reportedMean_;
  return true;
}

double TSimpleOrtoFit::MeanError() {
  ComputeCentroid();
  if (!SolvePlaneProjective()) return -1.0;
  for (std::int32_t i = 0; i < count_; ++i) {
    TRasterFitPoint& p = points_[i];
    const double u = p.D - centroid_[2], v = p.E - centroid_[3];
    double a = 0.0, b = 0.0;
    // The equations of the full fit with the height terms left out, solved for the map position of
    // the measured pixel.
    if (!FitCramer(l_[0] - l_[6] * u, l_[1] - l_[7] * u, u - l_[2], l_[3] - l_[6] * v, l_[4] - l_[7] * v, v - l_[5], a,
                   b)) {
      Refuse(SingularText());
      return -1.0;
    }
    p.Residual = static_cast<float>(std::hypot(a + centroid_[0] - p.A, b + centroid_[1] - p.B));
  }
  return MeanOfResiduals();
}

// --- The shift ---

bool TMoveFit::Compute() {
  // The pixels are not resampled: the raster keeps its grid and size and only gets the fitted
  // extent as its coordinates. A refusal returns before BeginChange, leaving the header as it was.
  ComputeCentroid();
  if (!SolveLeastSquares(true) || !ComputeExtent()) return false;
  TNewRaster& raster = Raster();
  raster.BeginChange();
  tvn::TTvnHeader& h = raster.Header;
  h.Y1 = h.RealY1 = newRect_[0];
  h.X1 = h.RealX1 = newRect_[1];
  h.Y2 = h.RealY2 = newRect_[2];
  h.X2 = h.RealX2 = newRect_[3];
  return true;
}
