/*
 * Resamples a one-bit, run-coded raster level by sending each set source pixel forward to its
 * destination, through one rotation or through the fitted squares of a grid. Skew runs two passes:
 * the first decodes source rows, lets TPixelMap place their pixels and TDestinationRows collect
 * and code the result; the second decodes those rows again and keeps only the wanted bytes and
 * rows. Memory stays low because TPixelMap also tells which destination rows are finished, so
 * source rows must be fed in ascending order. RowScaleFactor and SkewAngleAccepted work on fit
 * points and corners apart from that path.
 */
#include "rasters/fit/oldfit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "foundation/errors.h"
#include "rasters/formats/tvrimport.h"
#include "rasters/formats/tvrrotate.h"

namespace oldfit {

namespace {

constexpr char kTooLarge[] = "Zbyt duży raster wynikowy";
constexpr char kEmptyCut[] = "Obszar po obcięciu jest pusty";

// Round to the nearest integer, halves to the even one, within 32 bits.
std::int32_t RoundInt(double V) {
  std::int32_t out = 0;
  if (!RoundToInt(V, out)) throw ERangeError(kTooLarge);
  return out;
}

// Cuts toward zero, so 0.7 and -0.7 both give 0. The test is written negated so that NaN is
// refused too, before the cast.
std::int64_t TruncInt(double V) {
  if (!(std::abs(V) < 1e15)) throw ERangeError(kTooLarge);
  return static_cast<std::int64_t>(std::trunc(V));
}

double Distance(const TPoint& A, const TPoint& B) {
  return std::hypot(static_cast<double>(A.X) - B.X, static_cast<double>(A.Y) - B.Y);
}

// The destination rows while they can still receive pixels: each held
// uncoded until no later source row reaches it, then coded in order (rows
// that got no pixel as the zero row, coded once) and appended.
class TDestinationRows {
public:
  TDestinationRows(const tvr::TRunEncoder& Encoder, std::size_t RowLength)
      : encoder_(Encoder), length_(RowLength) {
    const std::vector<std::uint8_t> zero(RowLength, 0);
    tvr::EncodeRow(encoder_, zero, zeroCode_);
    offsets_.push_back(0);
    data_.reserve(tvr::kRowDataStep);
  }

  // Sets pixel X of row Y (from 1); pixels right of the row are dropped.
  void Set(std::int64_t X, std::int64_t Y) {
    // Positions left of column 0 or above row 1 are moved onto that edge, not dropped. A row below
    // next_ is already coded and can take no more pixels, so its pixel is ignored.
    X = std::max<std::int64_t>(X, 0);
    Y = std::max<std::int64_t>(Y, 1);
    if (static_cast<std::uint64_t>(X) >= 8 * length_ || Y < next_) return;
    if (Y > static_cast<std::int64_t>(tvr::kMaxHeight)) throw ERangeError(kTooLarge);
    auto it = held_.find(Y);
    if (it == held_.end()) {
      std::vector<std::uint8_t> row;
      if (!free_.empty()) {
        row = std::move(free_.back());
        free_.pop_back();
        std::fill(row.begin(), row.end(), 0);
      } else {
        row.assign(length_, 0);
      }
      it = held_.emplace(Y, std::move(row)).first;
      mostHeld_ = std::max(mostHeld_, held_.size());
    }
    // The leftmost pixel is the highest bit of a byte: X = 10 sets bit 0x20 of byte 1.
    it->second[static_cast<std::size_t>(X / 8)] |= static_cast<std::uint8_t>(0x80u >> (X % 8));
    largest_ = std::max(largest_, Y);
  }

  // Codes every held row above Row (numbers below it), with the rows
  // between them that got no pixel.
  void WriteBelow(std::int64_t Row) {
    // The map is sorted by row number, so its first entry is the next row due. Set refuses rows
    // below next_, so after the gap is filled next_ equals that entry's number, and the offsets
    // stay in row order.
    while (!held_.empty() && held_.begin()->first < Row) {
      auto it = held_.begin();
      while (next_ < it->first) Append(zeroCode_);
      code_.clear();
      tvr::EncodeRow(encoder_, it->second, code_);
      Append(code_);
      // The buffer goes back to the pool for Set, which clears it before reuse.
      free_.push_back(std::move(it->second));
      held_.erase(it);
    }
  }

  // Writes every row up to the largest set (at least one row); the coded
  // rows, the row numbered r at index r - 1.
  tvr::TTvrLevel Finish() {
    // A bound above every row number flushes all that is held. The coded data is moved out below,
    // so the object can take no rows afterwards; Largest and MostHeld still answer.
    WriteBelow(std::numeric_limits<std::int64_t>::max());
    while (next_ <= std::max<std::int64_t>(largest_, 1)) Append(zeroCode_);
    tvr::TTvrLevel level;
    level.Width = static_cast<std::uint32_t>(std::min<std::size_t>(8 * length_, UINT32_MAX));
    level.Height = static_cast<std::uint32_t>(offsets_.size() - 1);
    level.Offsets = std::move(offsets_);
    level.Data = std::move(data_);
    return level;
  }

  std::int64_t Largest() const { return std::max<std::int64_t>(largest_, 1); }
  std::size_t MostHeld() const { return mostHeld_; }

private:
  void Append(const std::vector<std::uint8_t>& Coded) {
    tvr::ReserveInSteps(data_, Coded.size(), tvr::kRowDataStep);
    data_.insert(data_.end(), Coded.begin(), Coded.end());
    // Offsets are stored in 32 bits, so the size is checked before the end of the row is recorded.
    if (data_.size() > UINT32_MAX) throw EOutOfMemory("Brak pamięci");
    offsets_.push_back(static_cast<std::uint32_t>(data_.size()));
    ++next_;
  }

  const tvr::TRunEncoder& encoder_;
  std::size_t length_;
  std::vector<std::uint8_t> zeroCode_;
  std::vector<std::uint8_t> code_;
  std::map<std::int64_t, std::vector<std::uint8_t>> held_;
  std::vector<std::vector<std::uint8_t>> free_;
  std::vector<std::uint32_t> offsets_;
  std::vector<std::uint8_t> data_;
  std::int64_t next_ = 1;  // the next row to be coded
  std::int64_t largest_ = 0;
  std::size_t mostHeld_ = 0;
};

// Decodes a coded row into Out (zeroed first; a row without coded bytes is
// blank).
void Decode(std::span<const std::uint8_t> Coded, const std::array<std::uint8_t, 256>& Codes,
            std::uint8_t Escape, std::span<std::uint8_t> Out) {
  std::fill(Out.begin(), Out.end(), 0);
  if (tvr::DecodeRow(Coded, Codes, Escape, Out) < 0) throw EInternalError("TVR: błędny wiersz rastra");
}

// The pixel mapping of the skew with the lowest destination row a source
// row can reach.
class TPixelMap {
public:
  TPixelMap(const TSkewParams& P, std::uint32_t Width, std::int32_t ColumnShift, std::int32_t RowShift)
      : p_(P), width_(Width), columnShift_(ColumnShift), rowShift_(RowShift) {
    // The angle from atan lies between -90 and 90 degrees, so the cosine is positive and
    // destination rows grow with the source row; LowestReached relies on this.
    const double angle = std::atan(P.Tangent);
    s_ = std::sin(angle);
    c_ = std::cos(angle);
    if (P.Mode == TSkewMode::Squares)
      for (std::size_t i = 0; i < P.Squares.size(); ++i)
        if (P.Squares[i].Fitted) {
          fitted_.push_back(i);
          // A square that turns rows upward bounds no later row: keep all.
          if (!(1.0 + P.Squares[i].P > 0.0)) monotone_ = false;
        }
  }

  // Sets the pixel (X, Y) of the source in Rows.
  void Map(std::int64_t X, std::int64_t Y, TDestinationRows& Rows) {
    const double x = static_cast<double>(X);
    const double y = static_cast<double>(Y);
    if (p_.Mode == TSkewMode::Rotate) {
      // Source positions count from 0 and destination rows from 1, hence the added 1.
      Rows.Set(TruncInt(x * c_ + y * s_) + columnShift_, TruncInt(-x * s_ + y * c_) + rowShift_ + 1);
      return;
    }
    const auto& box = p_.GridBox;
    if (X < box[0] || X > box[2] || Y < box[1] || Y > box[3]) return;
    const TPrecisionSquare* sq = nullptr;
    // The square of the previous pixel is tried first, which spares the search for neighbouring
    // pixels. Where squares overlap, it therefore wins over an earlier one in the list.
    if (last_ != nullptr && PointInSquare(*last_, x, y)) {
      sq = last_;
    } else {
      for (std::size_t i : fitted_)
        if (PointInSquare(p_.Squares[i], x, y)) {
          sq = &p_.Squares[i];
          break;
        }
    }
    if (sq == nullptr) return;
    last_ = sq;
    Rows.Set(RoundInt(sq->C1 + (1.0 + sq->P) * x - sq->Q * y),
             static_cast<std::int64_t>(RoundInt(sq->C2 + (1.0 + sq->P) * y + sq->Q * x)) + 1);
  }

  // A row number below every destination row that source row Y or any
  // later one sets.
  std::int64_t LowestReached(std::int64_t Y) const {
    const double y = static_cast<double>(Y);
    double low = 0.0;
    if (p_.Mode == TSkewMode::Rotate) {
      // The lowest row comes from whichever end of the source row turns further up. With sine 0.6,
      // cosine 0.8, width 101, row shift 60 and Y = 51 it is 40.8 - 60 + 60 + 1 = 41.8, and the
      // answer is 39.
      low = y * c_ + std::min(0.0, -(static_cast<double>(width_) - 1.0) * s_) + rowShift_ + 1.0;
    } else {
      if (!monotone_) return 1;
      low = std::numeric_limits<double>::max();
      for (std::size_t i : fitted_) {
        const TPrecisionSquare& sq = p_.Squares[i];
        // The row is linear in x, so its minimum over the grid box lies at one of the two side
        // edges.
        const double across = std::min(sq.Q * p_.GridBox[0], sq.Q * p_.GridBox[2]);
        low = std::min(low, sq.C2 + (1.0 + sq.P) * y + across + 1.0);
      }
      // Without fitted squares no pixel is ever set, so no row needs to wait.
      if (fitted_.empty()) return std::numeric_limits<std::int64_t>::max();
    }
    // For NaN or a huge value the answer 1 makes WriteBelow code nothing yet: more memory, but no
    // lost pixels.
    if (!(std::abs(low) < 1e15)) return 1;
    // Truncation and rounding move a row by less than one; one more spare.
    return static_cast<std::int64_t>(std::floor(low)) - 2;
  }

private:
  const TSkewParams& p_;
  std::uint32_t width_;
  std::int32_t columnShift_;
  std::int32_t rowShift_;
  double s_ = 0.0, c_ = 1.0;
  std::vector<std::size_t> fitted_;
  // Points into the Squares of the parameters, which must stay alive and unchanged while the map
  // is used.
  const TPrecisionSquare* last_ = nullptr;
  bool monotone_ = true;
};

}  // namespace

// Compares map units per pixel row with map units per pixel column, using for each point its
// farthest partner in either map direction. Sums of 1000 units over 500 rows and 1000 units over
// 1000 columns give 2 / 1 = 2. When the factor lies within the limits, each point's E is
// multiplied by it in place; otherwise the points stay as they are and 1 is returned.
double RowScaleFactor(std::span<TRasterFitPoint> Points) {
  const std::size_t n = Points.size();
  if (n <= 1) return 1.0;
  double sy = 0, sc = 0, sx = 0, sr = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const TRasterFitPoint& p = Points[i];
    std::size_t j = n, k = n;
    double dy = 0, dx = 0;
    for (std::size_t m = 0; m < n; ++m) {
      if (std::abs(Points[m].A - p.A) > dy) {
        dy = std::abs(Points[m].A - p.A);
        j = m;
      }
      if (std::abs(Points[m].B - p.B) > dx) {
        dx = std::abs(Points[m].B - p.B);
        k = m;
      }
    }
    // A point with no partner apart from it in one map direction gives no usable distance and is
    // left out of all four sums.
    if (j == n || k == n) continue;
    sy += dy;
    sc += std::abs(Points[j].D - p.D);
    sx += dx;
    sr += std::abs(Points[k].E - p.E);
  }
  if (sr == 0.0 || sc == 0.0 || sy == 0.0) return 1.0;
  const double factor = (sx / sr) / (sy / sc);
  // The negated form also turns away NaN.
  if (!(factor >= kMinRowFactor && factor <= kMaxRowFactor)) return 1.0;
  for (TRasterFitPoint& p : Points) p.E *= factor;
  return factor;
}

bool SkewAngleAccepted(double Tangent, const std::array<TPoint, 4>& Corners) {
  return std::abs(Tangent) < kMaxSkewTangent && Corners[0].Y > Corners[1].Y;
}

// Counts the edges to the right of the point; an odd count means inside. Edges must run from the
// smaller Y to the larger, since others never pass the first test. The half-open range counts a
// corner shared by two stacked edges once.
bool PointInSquare(const TPrecisionSquare& Square, double X, double Y) {
  int count = 0;
  for (const TSquareEdge& e : Square.Edges) {
    const double x1 = e.First.X, y1 = e.First.Y, x2 = e.Second.X, y2 = e.Second.Y;
    if (!(y1 <= Y && Y < y2)) continue;
    if (x1 >= X && x2 >= X) {
      ++count;
    } else if (std::min(x1, x2) <= X && X <= std::max(x1, x2)) {
      // Ranks the direction from First to the point: rightward slopes as they are, straight up
      // 100000, leftward ones raised by 200000; Slope has to use the same scale. For an edge from
      // (0,0) to (10,10) with slope 1, the point (2,6) gives 3, so the edge lies to its right and
      // counts.
      double t = 0.0;
      if (x1 == X)
        t = 100000.0;
      else if (x1 > X)
        t = (Y - y1) / (X - x1) + 200000.0;
      else
        t = (Y - y1) / (X - x1);
      if (t > e.Slope) ++count;
    }
  }
  return count % 2 == 1;
}

TSkewResult Skew(const tvr::TTvrFile& File, const tvr::TRunEncoder& Encoder, const TSkewParams& Params,
                 const TSkewProgress& Progress) {
  if (File.Levels.empty() || File.Levels[0].Offsets.size() != std::size_t{File.Levels[0].Height} + 1)
    throw EInternalError("TVR: brak poziomu 1");
  const tvr::TTvrLevel& source = File.Levels[0];
  const std::uint32_t w = source.Width;
  const bool rotate = Params.Mode == TSkewMode::Rotate;
  // The row holds the image with the shifts as given: the turn by a
  // positive tangent moves the lower rows right by up to the column shift
  // even though it starts at column 0.
  const std::int64_t spanColumns =
      rotate ? std::int64_t{std::abs(Params.ColumnShift)} + w : std::int64_t{std::abs(Params.ColumnShift)};
  // Whole bytes with at least one spare column: a span of 1024 gives 129 bytes, or 1032 columns.
  const std::int64_t rowLength = spanColumns / 8 + 1;
  if (rowLength * 8 > std::int64_t{tvr::kMaxWidth}) throw ERangeError(kTooLarge);
  // A rotation needs only one shift. A positive tangent drives rows negative but never columns, a
  // negative one the reverse, so the other shift is dropped.
  std::int32_t columnShift = Params.ColumnShift;
  std::int32_t rowShift = Params.RowShift;
  if (rotate) {
    if (Params.Tangent >= 0)
      columnShift = 0;
    else
      rowShift = 0;
  }

  // First pass: every ink pixel into the destination rows.
  TDestinationRows rows(Encoder, static_cast<std::size_t>(rowLength));
  TPixelMap map(Params, w, columnShift, rowShift);
  std::vector<std::uint8_t> line(tvr::RowBytes(w));
  double a = 0.0;
  std::int64_t d = 1;
  for (std::uint32_t r = 0; r < source.Height; ++r) {
    if (Progress && r % tvr::kProgressStep == 0) Progress(r);
    // Carries the row scaling as a running remainder. With factor 1.25 the fifth source row brings
    // it to 1.25 and is written twice, then every fourth one after it; with 0.75 the same rows are
    // skipped.
    a += Params.RowFactor - 1.0;
    if (a < -1.0) {
      a += 1.0;
      continue;
    }
    Decode(source.CodedRow(r), File.Header.Codes, File.Header.Escape, line);
    for (;;) {
      const std::int64_t y = d - 1;
      for (std::size_t b = 0; b < line.size(); ++b) {
        const std::uint8_t byte = line[b];
        if (byte == 0) continue;
        for (unsigned i = 0; i < 8; ++i)
          if (byte & (0x80u >> i)) map.Map(static_cast<std::int64_t>(8 * b + i), y, rows);
      }
      ++d;
      // Must follow the mapping of the current row: d - 1 is now the next scaled row, and
      // everything below its reach is final.
      rows.WriteBelow(map.LowestReached(d - 1));
      if (a > 1.0) {
        a -= 1.0;
        continue;
      }
      break;
    }
  }
  const tvr::TTvrLevel first = rows.Finish();
  const std::int64_t largest = rows.Largest();

  // The kept part.
  TSkewResult result;
  result.MostRowsHeld = rows.MostHeld();
  std::int64_t firstRow = 1, lastRow = largest, firstByte = 1, keptBytes = rowLength;
  const double spanY = Params.MaxY - Params.MinY;
  const double spanX = Params.MaxX - Params.MinX;
  if (rotate) {
    const double angle = std::atan(Params.Tangent);
    const double s = std::sin(angle), c = std::cos(angle);
    for (std::size_t i = 0; i < 4; ++i) {
      // Corners count from 1, so they are moved to 0 for the turn and back after it, with the same
      // reduced shifts as the pixels.
      const double x = Params.Corners[i].X - 1.0, y = Params.Corners[i].Y - 1.0;
      result.Corners[i] = {RoundInt(x * c + y * s) + columnShift + 1, RoundInt(-x * s + y * c) + rowShift + 1};
    }
    const auto& k = result.Corners;
    if (Params.Cut) {
      // Turns a column counted from 1 into its byte, also counted from 1: column 9 lies in byte 2,
      // column 30 in byte 4, which keeps 3 bytes.
      firstByte = (std::min(k[0].X, k[1].X) + std::int64_t{7}) / 8;
      keptBytes = (std::max(k[2].X, k[3].X) + std::int64_t{7}) / 8 - firstByte + 1;
      firstRow = std::min(k[1].Y, k[2].Y);
      lastRow = std::max(k[0].Y, k[3].Y);
      // The frame may reach past the turned image: keep what exists.
      firstByte = std::max<std::int64_t>(firstByte, 1);
      keptBytes = std::min(keptBytes, rowLength - firstByte + 1);
      firstRow = std::max<std::int64_t>(firstRow, 1);
    }
    // Pixel sizes come from the mean length of opposite frame sides; a side of zero length gives
    // size 0 instead of a division by zero.
    const double lh = 0.5 * (Distance(k[0], k[3]) + Distance(k[1], k[2]));
    const double lv = 0.5 * (Distance(k[0], k[1]) + Distance(k[2], k[3]));
    const double pw = lh > 0 ? spanY / lh : 0.0;
    const double ph = lv > 0 ? spanX / lv : 0.0;
    result.PlaceY1 = Params.MinY + ((firstByte - 1) * 8.0 - 0.5 * (k[0].X + static_cast<double>(k[1].X))) * pw;
    result.PlaceY2 = result.PlaceY1 + keptBytes * 8.0 * pw;
    result.PlaceX1 = Params.MinX + (0.5 * (k[0].Y + static_cast<double>(k[3].Y)) - lastRow) * ph;
    result.PlaceX2 = result.PlaceX1 + static_cast<double>(lastRow - firstRow) * ph;
  }
  lastRow = std::min(lastRow, largest);
  if (keptBytes < 1 || lastRow < firstRow) throw ERangeError(kEmptyCut);
  if (!rotate) {
    const double across = std::max(Params.SquaresAcross, 1);
    // With squares, ColumnShift carries the width of the result in pixels. Uncut, a margin one
    // square wide surrounds the grid: a span of 800 over 8 squares and 2000 columns gives m = 100
    // and p = 1000 / 2000 = 0.5. The row then has 2008 columns, and the 8 spare ones move PlaceY2
    // by 4 units.
    const double target = Params.ColumnShift;
    const double m = Params.Cut ? 0.0 : spanY / across;
    const double p = target == 0 ? 0.0 : Params.Cut ? spanY / target : spanY * (across + 2) / (across * target);
    result.PlaceY1 = Params.MinY - m;
    result.PlaceY2 = Params.MaxY + m + (keptBytes * 8.0 - target) * p;
    result.PlaceX1 = Params.MinX - m + static_cast<double>(Params.RowOffset - lastRow) * p;
    result.PlaceX2 = Params.MaxX + m;
  }

  // Second pass: the kept rows, from their first kept byte.
  const std::uint32_t height = static_cast<std::uint32_t>(lastRow - firstRow + 1);
  const std::uint32_t width = static_cast<std::uint32_t>(keptBytes * 8);
  tvr::TCodedLevelWriter writer(Encoder, width, height);
  std::vector<std::uint8_t> wide(static_cast<std::size_t>(rowLength));
  const auto from = static_cast<std::ptrdiff_t>(firstByte - 1);
  for (std::int64_t row = firstRow; row <= lastRow; ++row) {
    // These rows were coded in the first pass, so they need the encoder's codes, not those of the
    // source file.
    Decode(first.CodedRow(static_cast<std::uint32_t>(row - 1)), Encoder.Codes, Encoder.Escape, wide);
    writer.Add(std::span<const std::uint8_t>(wide.data() + from, static_cast<std::size_t>(keptBytes)));
  }
  result.Level = writer.Finish();
  result.Level.Encoding = 1;
  result.Level.TablePos = static_cast<std::uint32_t>(tvr::kHeaderSize + tvr::kLevelRecordSize);
  // The offset table holds one 4-byte entry per row plus the end: 404 bytes for 100 rows.
  result.Level.DataPos = result.Level.TablePos + 4 * (height + 1);
  return result;
}

}  // namespace oldfit
