// The precision fit of a tiled raster: the squares turned for the
// resampling, the search of the square of a target pixel, and the
// resampling of level 0 tile by tile through the squares.
#include "rasters/fit/precisionfit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "controls/progressbar.h"
#include "controls/smallwnd.h"
#include "foundation/errors.h"
#include "platform/gui/app/application.h"
#include "platform/gui/forms/dialogs.h"
#include "rasters/fit/fitreport.h"
#include "rasters/fit/fittransform.h"
#include "rasters/layers/rasterbase.h"
#include "rasters/tiled/newraster.h"
#include "rasters/tiled/rasterreader.h"

namespace {

// The new tile data grows by this much at a time.
constexpr std::size_t kDataStep = 524288;
// A target grid larger than this a side is not made.
constexpr std::int32_t kMaxTargetSide = 1 << 24;

// A resampled level 0, not yet in place, with the pixel counts of its
// palette entries (8 bits).
struct TResampled {
  std::unique_ptr<TRasColorPlanHeaderC> Level;
  std::vector<std::uint32_t> Counts;
};

// The source tiles of a resampling: the one last fetched and the one
// before, held by the resampling so that the cache may evict them.
class TSourceTiles {
public:
  explicit TSourceTiles(TNewRaster& Raster) : raster_(Raster) {}
  // A repeated index is answered from the two held tiles; only a new one shifts the pair and lets
  // go of the older tile. A reference to that older tile may therefore end with the next fetch, so
  // the caller reads its pixel before asking again.
  const TTileData& Get(std::int32_t Index) {
    if (Index == currentIndex_) return *current_;
    if (Index == previousIndex_) return *previous_;
    previous_ = std::move(current_);
    previousIndex_ = currentIndex_;
    current_ = raster_.Reader().GetTile(raster_, 0, Index, false);
    currentIndex_ = Index;
    if (!current_) throw EInternalError("TNewRaster.Resample: brak kafla");
    return *current_;
  }

private:
  TNewRaster& raster_;
  TTileRef current_;
  TTileRef previous_;
  // An index of -1 marks an empty slot. The resampling computes its indices from non-negative
  // columns and rows, so an empty slot never matches a request.
  std::int32_t currentIndex_ = -1;
  std::int32_t previousIndex_ = -1;
};

// Level 0 of Raster resampled into W x H through Squares, built in memory;
// the raster is not touched. Fill: the background.
TResampled BuildResampled(TNewRaster& Raster, TSquareMap& Squares, std::int32_t W, std::int32_t H,
                          std::uint32_t Fill) {
  // The test comes first because the tile counts below use W - 1 and H - 1 as unsigned numbers,
  // which would wrap for a zero size.
  if (Raster.Levels.empty() || W <= 0 || H <= 0 || W > kMaxTargetSide || H > kMaxTargetSide)
    throw EInternalError("TNewRaster.Resample: rozmiar rastra poza zakresem");
  const TRasColorPlanHeaderC& old = *Raster.Levels.front();
  const std::uint32_t side = Raster.TileSide();
  const std::uint32_t shift = Raster.TileShift;
  const std::uint32_t mask = Raster.TileMask;
  const std::uint8_t bits = Raster.Header.BitsPerPixel;
  const std::size_t tileBytes = Raster.TileByteSize();
  const std::size_t prefix = Raster.TilePrefixLength();
  if (tileBytes == 0 || side == 0) throw EInternalError("TNewRaster.Resample: nieznana głębia rastra");
  // Rounds up, so a partly covered last tile is still made: W = 513 with a side of 256 gives 512 /
  // 256 + 1 = 3 tiles.
  const std::uint32_t across = (static_cast<std::uint32_t>(W) - 1) / side + 1;
  const std::uint32_t down = (static_cast<std::uint32_t>(H) - 1) / side + 1;
  const std::uint64_t tiles = std::uint64_t{across} * down;

  TResampled result;
  // One entry more than there are tiles: tile i occupies the bytes from table[i] up to table[i +
  // 1], and the first entry stays 0.
  std::vector<std::uint32_t> table(static_cast<std::size_t>(tiles) + 1, 0);
  std::vector<std::uint8_t> data;
  std::vector<std::uint8_t> raw(prefix + tileBytes + 3);
  std::vector<std::uint8_t> packed(2 * tileBytes);
  // Pixels are counted only at 8 bits. At other depths the vector is empty, so PutInPlace leaves
  // the palette's counts as they were.
  std::vector<std::uint64_t> counts(bits == 8 ? Raster.Palette.Entries.size() : 0, 0);
  const auto fillByte = static_cast<std::uint8_t>(Fill);
  TSourceTiles source(Raster);

  const platform::TMainFormDisabled disabled;
  const auto progress = platform::MakeForm<TProgressWnd>(
      kFitProgressCaption, static_cast<std::int32_t>(std::min<std::uint64_t>(tiles, INT32_MAX)));
  progress->Show();
  const std::int32_t half = static_cast<std::int32_t>(side / 2);
  const auto s = static_cast<std::int32_t>(side);
  for (std::uint32_t ty = 0; ty < down; ++ty)
    for (std::uint32_t tx = 0; tx < across; ++tx) {
      const std::uint64_t index = std::uint64_t{ty} * across + tx;
      if (progress->Bar != nullptr)
        progress->Bar->SetPosition(static_cast<std::int32_t>(std::min<std::uint64_t>(index, INT32_MAX)));
      // The buffer is reused from tile to tile, so it must be reset here. The 1-bit branch below
      // only ever sets bits and relies on starting from zeros.
      std::fill(raw.begin(), raw.end(), bits == 8 ? fillByte : std::uint8_t{0});
      // Must follow the fill above, which also ran over the prefix bytes in front of the pixels.
      std::fill_n(raw.begin(), prefix, std::uint8_t{0});
      const auto x0 = static_cast<std::int32_t>(tx * side), y0 = static_cast<std::int32_t>(ty * side);
      // One square serves the whole tile: the one that holds its centre or, failing that, the
      // first found at a corner. Pixels of the tile beyond that square's edges still go through
      // its transformation.
      std::int32_t found = Squares.FindSquare(x0 + half, y0 + half);
      for (const TPoint& corner : {TPoint{x0, y0}, TPoint{x0 + s, y0}, TPoint{x0, y0 + s}, TPoint{x0 + s, y0 + s}}) {
        if (found > 0) break;
        found = Squares.FindSquare(corner.X, corner.Y);
      }
      if (found > 0) {
        const TTargetSquare& sq = Squares.Square(found);
        std::uint8_t* pixels = raw.data() + prefix;
        // The tiles of the last column and row may reach past the target, so the loops stop at W
        // and H; the rest of such a tile keeps its starting bytes.
        for (std::int32_t y = 0; y < s && y0 + y < H; ++y)
          for (std::int32_t x = 0; x < s && x0 + x < W; ++x) {
            // Goes backwards, from target pixel to source pixel, so each visited target pixel gets
            // exactly one value and no gaps appear. The nearest source pixel is taken, without
            // blending. With P = 0.5 and Q = 0, dx = 10 and dy = 4 give column 5, row 2.
            const double dx = x0 + x - sq.R0, dy = y0 + y - sq.R1;
            const std::int32_t c = RoundHalfEven(dx * sq.P + dy * sq.Q);
            const std::int32_t r = RoundHalfEven(dy * sq.P - dx * sq.Q);
            const std::size_t at = static_cast<std::size_t>(y) * side + static_cast<std::size_t>(x);
            // The sign is tested before the casts, since a negative number would become a large
            // unsigned one. Results too big for 32 bits arrive here clamped by RoundHalfEven.
            if (c >= 0 && r >= 0 && static_cast<std::uint32_t>(c) < old.Width &&
                static_cast<std::uint32_t>(r) < old.Height) {
              const auto column = static_cast<std::uint32_t>(c), row = static_cast<std::uint32_t>(r);
              // The high bits choose the tile and the low bits the pixel in it. With shift 8, side
              // 256 and 4 tiles across, column 300 and row 520 fall in tile 2 * 4 + 1 = 9, at
              // pixel 8 * 256 + 44 = 2092.
              const TTileData& tile =
                  source.Get(static_cast<std::int32_t>((row >> shift) * old.TilesAcross + (column >> shift)));
              const std::size_t from = (row & mask) * std::size_t{side} + (column & mask);
              if (tile.size() < prefix + tileBytes) throw EInternalError("TNewRaster.Resample: krótki kafel");
              const std::uint8_t* src = tile.data() + prefix;
              if (bits == 1) {
                // The leftmost pixel is the highest bit of a byte: pixel 10 is in byte 1 under the
                // mask 0x20.
                if (src[from / 8] & (0x80u >> (from % 8)))
                  pixels[at / 8] |= static_cast<std::uint8_t>(0x80u >> (at % 8));
              } else if (bits == 8) {
                pixels[at] = src[from];
                // A pixel value past the end of the palette is copied but not counted.
                if (src[from] < counts.size()) ++counts[src[from]];
              } else {
                std::copy_n(src + 3 * from, 3, pixels + 3 * at);
              }
            } else if (bits == 8) {
              // The pixel already holds the fill value.
              if (fillByte < counts.size()) ++counts[fillByte];
            } else if (bits == 24) {
              // The low byte of Fill goes first: 0x112233 is stored as 33, 22, 11.
              pixels[3 * at] = static_cast<std::uint8_t>(Fill);
              pixels[3 * at + 1] = static_cast<std::uint8_t>(Fill >> 8);
              pixels[3 * at + 2] = static_cast<std::uint8_t>(Fill >> 16);
            }
          }
      }
      const std::size_t n =
          Raster.CompressTile(packed, std::span<const std::uint8_t>(raw.data(), prefix + tileBytes), side);
      // No coder (an unknown compression) gives nothing: the tile cannot be
      // stored.
      if (n == 0 || n > packed.size()) throw ETvError("Błąd podczas kompresji");
      // Added up in the wider type so that the test below sees an overflow before the offset is
      // cut to the table's 32 bits.
      const std::size_t end = static_cast<std::size_t>(table[index]) + n;
      if (end > std::numeric_limits<std::uint32_t>::max()) throw ETvError("Błąd podczas kompresji");
      // The old size plus n never exceeds the old capacity plus n, so one step is always enough
      // for this tile.
      if (end > data.capacity()) data.reserve(data.capacity() + std::max(kDataStep, n));
      data.insert(data.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(n));
      table[index + 1] = static_cast<std::uint32_t>(end);
    }
  data.shrink_to_fit();
  tvn::TLevelRecord record;
  record.Width = static_cast<std::uint32_t>(W);
  record.Height = static_cast<std::uint32_t>(H);
  record.TableOffset = old.TableOffset;
  record.DataOffset = old.DataOffset;
  result.Level = std::make_unique<TRasColorPlanHeaderC>(record, std::move(table), side);
  result.Level->Data = std::move(data);
  result.Level->Loaded = true;
  result.Counts.reserve(counts.size());
  for (std::uint64_t c : counts)
    result.Counts.push_back(static_cast<std::uint32_t>(std::min<std::uint64_t>(c, UINT32_MAX)));
  return result;
}

// Puts Resampled in place of level 0; then (only then) the pixel counts,
// the fit kind and the quality of Fit, and the turned squares.
void PutInPlace(TNewRaster& Raster, TResampled Resampled, const TSquareMap& Squares,
                std::optional<double> Quality) {
  // Comes first, so that an exception here leaves the counts, the fit kind and the squares as they
  // were.
  Raster.ReplaceLevel0(std::move(Resampled.Level));
  for (std::size_t i = 0; i < Resampled.Counts.size() && i < Raster.Palette.Entries.size(); ++i)
    Raster.Palette.Entries[i].PixelCount = Resampled.Counts[i];
  // Resample passes no quality, and the header then keeps its earlier fit kind and quality.
  if (Quality) {
    Raster.Header.FitKind = kFitKindPrecision;
    Raster.Header.Quality = *Quality;
  }
  Squares.StoreInto(Raster);
}

}  // namespace

// A value that RoundToInt refuses is clamped by its sign; a NaN refused there gives the minimum,
// because V > 0 is false for it.
std::int32_t RoundHalfEven(double V) {
  std::int32_t out = 0;
  if (RoundToInt(V, out)) return out;
  return V > 0 ? std::numeric_limits<std::int32_t>::max() : std::numeric_limits<std::int32_t>::min();
}

std::string FitQuestion(double Mean, const std::string& Question) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", Mean);
  return std::string("Średni błąd: ") + text + " m\r\n" + Question;
}

bool PointInSquare(double X, double Y, const TTargetSquare& Square) {
  if (!Square.Fitted) return false;
  // Edge ends are whole pixels, so for a whole Y the test row passes between them. In a square
  // from (0, 0) to (10, 10), row 0 is inside and row 10 outside, which gives a shared border row
  // to one neighbour only.
  const double y = Y + kSquareRowNudge;
  int crossings = 0;
  for (const auto& edge : Square.Edges) {
    const double sx = edge[0].X, sy = edge[0].Y, ex = edge[1].X, ey = edge[1].Y;
    // The strict tests also drop horizontal edges, so ey - sy is never zero in the division below.
    if (!((sy < y && ey > y) || (sy > y && ey < y))) continue;
    if (sx + (ex - sx) / (ey - sy) * (y - sy) > X) ++crossings;
  }
  return crossings % 2 == 1;
}

TSquareMap::TSquareMap(const TRasterBase& Raster) {
  const std::size_t count = std::min(Raster.Squares.size(), static_cast<std::size_t>(std::max(Raster.SquareCount, 0)));
  squares_.reserve(count);
  for (std::size_t k = 0; k < count; ++k) {
    const TPrecisionSquare& from = Raster.Squares[k];
    TTargetSquare sq;
    sq.Fitted = from.Fitted;
    sq.R0 = from.C1;
    sq.R1 = from.C2;
    // The stored P is the coefficient less 1, so P = 0 and Q = 0 mean a plain shift by C1 and C2.
    const double a = 1.0 + from.P, b = from.Q;
    auto target = [&](const TPoint& P) {
      return TPoint{RoundHalfEven(P.X * a - P.Y * b + sq.R0), RoundHalfEven(P.Y * a + P.X * b + sq.R1)};
    };
    for (std::size_t e = 0; e < 4; ++e)
      sq.Edges[e] = {target(from.Edges[e].First), target(from.Edges[e].Second)};
    // Inverts the similarity by dividing by a * a + b * b. With a = 0, b = 2 and no shift, source
    // (3, 1) maps to (-2, 6); then P = 0 and Q = 0.5 lead back to column 6 * 0.5 = 3 and row 2 *
    // 0.5 = 1.
    const double d = a * a + b * b;
    if (d > 0.0) {
      sq.P = a / d;
      sq.Q = b / d;
    } else {
      sq.Fitted = false;
    }
    // Squares without a transformation are added too, because StoreInto matches them to the
    // raster's squares by index.
    squares_.push_back(sq);
  }
}

// Neighbouring tiles mostly share a square, so the last one is tried first. Where squares overlap,
// the answer thus depends on the calls before; after a miss the next call searches from the start.
std::int32_t TSquareMap::FindSquare(double X, double Y) {
  if (last_ > 0 && PointInSquare(X, Y, Square(last_))) return last_;
  last_ = -1;
  for (std::int32_t k = 1; k <= Count(); ++k)
    if (PointInSquare(X, Y, Square(k))) {
      last_ = k;
      break;
    }
  return last_;
}

// From here on the raster's P and Q lead from target to source and are no longer in the form the
// TSquareMap constructor reads.
void TSquareMap::StoreInto(TRasterBase& Raster) const {
  for (std::size_t k = 0; k < squares_.size() && k < Raster.Squares.size(); ++k) {
    TPrecisionSquare& to = Raster.Squares[k];
    to.P = squares_[k].P;
    to.Q = squares_[k].Q;
    for (std::size_t e = 0; e < 4; ++e)
      to.Targets[e] = {static_cast<double>(squares_[k].Edges[e][0].X), static_cast<double>(squares_[k].Edges[e][0].Y)};
  }
}

// Without cutting, the frame grows by one grid step on all four sides: Y from 0 to 500 with 5
// steps gives a margin of 100 and a real extent from -100 to 600. A grid without steps gets no
// margin, which also avoids dividing by zero.
void TNewRaster::ExtentFromFrame(bool Cut) {
  const std::int32_t across = Grid.LastRow;
  const double margin = Cut || across <= 0 ? 0.0 : (Header.Y2 - Header.Y1) / across;
  Header.RealY1 = Header.Y1 - margin;
  Header.RealY2 = Header.Y2 + margin;
  Header.RealX1 = Header.X1 - margin;
  Header.RealX2 = Header.X2 + margin;
}

void TNewRaster::Resample(bool Cut, std::int32_t W, std::int32_t H, std::uint32_t Fill) {
  BeginChange();
  TSquareMap squares(*this);
  // The new level is complete before PutInPlace starts, so an exception while building leaves
  // level 0 in place.
  PutInPlace(*this, BuildResampled(*this, squares, W, H, Fill), squares, std::nullopt);
  ExtentFromFrame(Cut);
  Generalize(Header.Generalization);
}

// The squares are computed first, then the report yields the target size and the mean error that
// its question shows. Each refusal or failed step returns false before BeginChange and before
// level 0 is replaced.
bool TNewRaster::PrecisionFit() {
  if (Levels.empty()) return false;
  const int answer =
      platform::MessageBox("Obcięcie do ramki ?", "", platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION);
  if (answer != platform::IDYES && answer != platform::IDNO) return false;
  const bool cut = answer == platform::IDYES;
  double slope = 0.0;
  if (!ComputePrecisionFitSquares(*this, cut, slope)) return false;
  std::int32_t w = 0, h = 0;
  double mean = 0.0;
  if (!WritePrecisionFitReport(*this, cut, w, h, mean)) return false;
  if (platform::MessageBox(FitQuestion(mean, "Dokonać wpasowania ?"), "",
                           platform::MB_YESNO | platform::MB_ICONQUESTION) != platform::IDYES)
    return false;
  std::uint32_t fill = 0;
  if (!PickColor(fill)) return false;
  BeginChange();
  TSquareMap squares(*this);
  // The mean error the user accepted becomes the header's quality.
  PutInPlace(*this, BuildResampled(*this, squares, w, h, fill), squares, mean);
  ExtentFromFrame(cut);
  // Runs last, when the new level 0 and its extent are both in place.
  Generalize(Header.Generalization);
  return true;
}
