/*
 * Turns the rows of a foreign image into a one-level raster in two passes over the source. The
 * first pass counts the byte values of the reduced rows, from which the run code table is chosen;
 * the second reads the source again and codes the rows by that table. Both passes reduce rows and
 * columns through TLineChoice, so the source must be able to deliver its rows twice. The result is
 * not yet fitted: its header carries state 1.
 */
#include "rasters/formats/tvrimport.h"

#include <algorithm>
#include <vector>

#include "foundation/errors.h"

namespace tvr {
namespace {

constexpr std::size_t kImportStep = std::size_t{1} << 20;
// Where level 1's record, table and data lie in a one-level file.
constexpr std::uint32_t kLevel1Table = kHeaderSize + kLevelRecordSize;

// The buffer the source is offered: W x 4 div 8 bytes, at least a row.
std::size_t SourceBufferBytes(std::int32_t Width) {
  // Width 1 gives 4 div 8 = 0, hence the lower bound of one row.
  return std::max<std::size_t>(std::size_t(Width) * 4 / 8, RowBytes(static_cast<std::uint32_t>(Width)));
}

// Clears the bits after pixel Width of a row of RowBytes(Width) bytes.
void ClearPadding(std::span<std::uint8_t> Row, std::int32_t Width) {
  // With used = 3 the mask's low byte is 0xE0, keeping the top three bits. A full last byte is
  // skipped, since the mask would be 0x00 and erase eight real pixels.
  const int used = Width % 8;
  if (used != 0 && !Row.empty()) Row.back() &= static_cast<std::uint8_t>(0xFF00u >> used);
}

// The row of the reduced image in Work: Source reduced, or Source itself
// (its first RowBytes(W') bytes) when nothing is reduced; padding cleared.
std::span<std::uint8_t> PrepareRow(const TImportInput& Input, std::int32_t ReducedWidth,
                                   std::vector<std::uint8_t>& Source, std::vector<std::uint8_t>& Work) {
  const std::size_t bytes = RowBytes(static_cast<std::uint32_t>(ReducedWidth));
  // The span returned looks into Work, so it holds only until the next call with the same buffer.
  std::span<std::uint8_t> row(Work.data(), bytes);
  if (ReducedWidth == Input.Width)
    std::copy_n(Source.begin(), bytes, row.begin());
  else
    ReduceRow(Source, Input.Width, ReducedWidth, row);
  // Stray padding bits would be counted, break runs and end up in the file as ink past the last
  // pixel.
  ClearPadding(row, ReducedWidth);
  return row;
}

}  // namespace

std::int32_t ReducedSize(std::int32_t Size, std::int32_t Reduction) {
  // Rounds down: size 1001 reduced by 25 gives 750.
  return static_cast<std::int32_t>((100 - std::int64_t{Reduction}) * Size / 100);
}

bool ImportInputValid(const TImportInput& Input) {
  if (Input.Width < 1 || Input.Height < 1 || static_cast<std::uint32_t>(Input.Width) > kMaxWidth ||
      static_cast<std::uint32_t>(Input.Height) > kMaxHeight || Input.Reduction < 0 || Input.Reduction > 99)
    return false;
  // Size 99 reduced by 99 gives 0 and is refused; ImportHeader relies on this when it divides by
  // the width.
  return ReducedSize(Input.Width, Input.Reduction) >= 1 && ReducedSize(Input.Height, Input.Reduction) >= 1;
}

TLineChoice::TLineChoice(std::int64_t Total, std::int64_t Kept) : total_(Total), kept_(Kept) { Restart(); }

void TLineChoice::Restart() {
  first_ = true;
  error_ = 2 * (kept_ - 1) - (total_ - 1);
}

bool TLineChoice::Next() {
  if (first_) {
    first_ = false;
    return true;
  }
  if (error_ >= 0) {
    error_ += 2 * (kept_ - total_);
    return true;
  }
  error_ += 2 * (kept_ - 1);
  return false;
}

void ReduceRow(std::span<const std::uint8_t> Source, std::int32_t Width, std::int32_t ReducedWidth,
               std::span<std::uint8_t> Out) {
  std::fill(Out.begin(), Out.end(), std::uint8_t{0});
  // A fresh choice for each row keeps the same columns in all rows, so upright lines stay upright.
  TLineChoice columns(Width, ReducedWidth);
  std::int64_t k = 0;
  for (std::int64_t c = 0; c < Width && k < ReducedWidth; ++c) {
    if (!columns.Next()) continue;
    if (Source[static_cast<std::size_t>(c >> 3)] & (0x80u >> (c & 7)))
      Out[static_cast<std::size_t>(k >> 3)] |= static_cast<std::uint8_t>(0x80u >> (k & 7));
    ++k;
  }
}

void ChooseImportCode(const std::array<std::uint64_t, 256>& Counts, std::array<std::uint8_t, 256>& Codes,
                      std::uint8_t& Escape) {
  // Most used first, by exchanges: a value moves forward whenever a later
  // one is used more.
  std::array<std::uint8_t, 256> order{};
  for (int i = 0; i < 256; ++i) order[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  // Values used equally often stay where the exchanges leave them, so another sorting method could
  // give a different table for the same counts.
  for (std::size_t i = 0; i < 255; ++i)
    for (std::size_t j = i + 1; j < 256; ++j)
      if (Counts[order[j]] > Counts[order[i]]) std::swap(order[i], order[j]);
  // From the least used end, 0x00 and 0xFF left out: the escape byte, ten
  // 0xFF-run codes, ninety zero-run codes.
  std::array<std::uint8_t, 101> rare{};
  std::size_t n = 0;
  for (std::size_t i = 256; i-- > 0 && n < rare.size();)
    if (order[i] != 0x00 && order[i] != 0xFF) rare[n++] = order[i];
  Escape = rare[0];
  std::array<std::uint8_t, 10> ones{};
  std::array<std::uint8_t, 90> zeros{};
  std::copy_n(rare.begin() + 1, ones.size(), ones.begin());
  std::copy_n(rare.begin() + 11, zeros.size(), zeros.begin());
  std::sort(ones.begin(), ones.end());
  std::sort(zeros.begin(), zeros.end());
  // The escape byte's entry stays 0, as the decoder expects. With all counts equal the escape is
  // 254, bytes 244 to 253 code 0xFF runs of 2 to 11, and bytes 154 to 243 code zero runs of 2 to
  // 91.
  Codes.fill(0);
  for (std::size_t t = 0; t < zeros.size(); ++t) Codes[zeros[t]] = static_cast<std::uint8_t>(2 + t);
  for (std::size_t t = 0; t < ones.size(); ++t) Codes[ones[t]] = static_cast<std::uint8_t>(202 + t);
}

TImportStatistics AnalyseRows(TImportRowSource& Source, const TImportInput& Input, const TImportProgress& Progress) {
  TImportStatistics stats;
  const std::int32_t w = ReducedSize(Input.Width, Input.Reduction);
  const std::int32_t h = ReducedSize(Input.Height, Input.Reduction);
  std::vector<std::uint8_t> line(SourceBufferBytes(Input.Width)), work(RowBytes(static_cast<std::uint32_t>(w)));
  TLineChoice rows(Input.Height, h);
  if (Progress.Phase) Progress.Phase("Analiza pliku wejściowego", Input.Height);
  for (std::int32_t r = 1; r <= Input.Height; ++r) {
    if (Progress.Step) Progress.Step(r);
    // The order matters: a row not delivered does not advance the choice, which counts delivered
    // rows only.
    if (!Source.GetLine(r, line) || !rows.Next()) continue;
    for (const std::uint8_t b : PrepareRow(Input, w, line, work)) ++stats.Counts[b];
    ++stats.Rows;
  }
  return stats;
}

TTvrHeader ImportHeader(const TImportInput& Input, const std::array<std::uint8_t, 256>& Codes, std::uint8_t Escape) {
  TTvrHeader h;
  const std::int32_t w = ReducedSize(Input.Width, Input.Reduction);
  const std::int32_t ht = ReducedSize(Input.Height, Input.Reduction);
  h.Version = 1;
  h.HeaderLength = kHeaderSize;
  h.State = 1;
  h.Width = static_cast<std::uint32_t>(w);
  h.Height = static_cast<std::uint32_t>(ht);
  h.FrameY1 = 0;
  h.FrameX1 = 0;
  h.FrameY2 = 800;
  h.FrameX2 = 500;
  h.PlaceY1 = 0;
  h.PlaceX1 = 0;
  h.PlaceY2 = 800;
  // Keeps the image's proportions against the fixed 800: 2000 x 1000 pixels give 400.
  h.PlaceX2 = 800.0 * ht / w;
  h.MeanError = -1;
  h.LevelCount = 1;
  h.Date = Input.Date;
  h.LevelPos[0] = kHeaderSize;
  h.Codes = Codes;
  h.Escape = Escape;
  h.Magic = h.Height >= kTvMagicRows ? std::array<char, 2>{'T', 'V'} : std::array<char, 2>{'e', 'S'};
  return h;
}

void ReserveInSteps(std::vector<std::uint8_t>& Data, std::size_t Needed, std::size_t Step) {
  const std::size_t want = Data.size() + Needed;
  if (want <= Data.capacity()) return;
  // Grows by whole steps: capacity 1,048,576 with 1,049,000 wanted lacks 424 bytes and asks for
  // one more step. The caller passes the most a coded row can take, so EncodeRow appends without
  // reallocating.
  Data.reserve(Data.capacity() + (want - Data.capacity() + Step - 1) / Step * Step);
}

TTvrLevel ConvertRows(TImportRowSource& Source, const TImportInput& Input, const TRunEncoder& Encoder,
                      const TImportProgress& Progress) {
  const std::int32_t w = ReducedSize(Input.Width, Input.Reduction);
  const std::int32_t h = ReducedSize(Input.Height, Input.Reduction);
  const std::size_t rowBytes = RowBytes(static_cast<std::uint32_t>(w));
  TTvrLevel level;
  level.Width = static_cast<std::uint32_t>(w);
  level.Height = static_cast<std::uint32_t>(h);
  level.Encoding = 1;
  level.TablePos = kLevel1Table;
  level.DataPos = static_cast<std::uint32_t>(kLevel1Table + 4 * (std::uint64_t{level.Height} + 1));
  level.Offsets.reserve(std::size_t(h) + 1);
  level.Offsets.push_back(0);
  level.Data.reserve(kImportStep);
  std::vector<std::uint8_t> line(SourceBufferBytes(Input.Width)), work(rowBytes);
  TLineChoice rows(Input.Height, h);
  if (Progress.Phase) Progress.Phase("Konwersja pliku wejściowego", Input.Height);
  for (std::int32_t step = 1; step <= Input.Height; ++step) {
    // RowOrder 0 reads from the last row back: of 10 rows, step 1 takes row 10. Progress hears the
    // step, not the row.
    const std::int32_t r = Input.RowOrder != 0 ? step : Input.Height - step + 1;
    if (Progress.Step) Progress.Step(step);
    if (!Source.GetLine(r, line) || !rows.Next()) continue;
    // A second reading that delivers more rows than the first gets no
    // more room than the level has.
    if (level.Offsets.size() > std::size_t(h)) continue;
    ReserveInSteps(level.Data, 2 * rowBytes, kImportStep);
    EncodeRow(Encoder, PrepareRow(Input, w, line, work), level.Data);
    // Tested before the offset is narrowed to 32 bits, where it would wrap.
    if (level.Data.size() > 0xFFFFFFFFu) throw EInOutError("Raster za duży do zapisania");
    level.Offsets.push_back(static_cast<std::uint32_t>(level.Data.size()));
  }
  // The rows not delivered: empty, at the end of the data.
  level.Offsets.resize(std::size_t(h) + 1, static_cast<std::uint32_t>(level.Data.size()));
  level.Data.shrink_to_fit();
  return level;
}

bool ImportRows(TImportRowSource& Source, const TImportInput& Input, const TImportProgress& Progress,
                const std::function<void(std::int32_t Difference)>& HeightDifference, TTvrFile& File) {
  if (!ImportInputValid(Input)) return false;
  const TImportStatistics stats = AnalyseRows(Source, Input, Progress);
  const std::int32_t h = ReducedSize(Input.Height, Input.Reduction);
  // Counted in reduced rows and never negative, as the choice keeps at most h: 100 expected and 97
  // kept reports 3.
  if (stats.Rows != h && HeightDifference) HeightDifference(h - stats.Rows);
  std::array<std::uint8_t, 256> codes{};
  std::uint8_t escape = 0;
  ChooseImportCode(stats.Counts, codes, escape);
  TTvrFile file;
  file.Header = ImportHeader(Input, codes, escape);
  file.Levels.push_back(ConvertRows(Source, Input, MakeEncoder(codes, escape), Progress));
  // Assigned last, so a refused input or an exception in either pass leaves the caller's File as
  // it was.
  File = std::move(file);
  return true;
}

}  // namespace tvr
