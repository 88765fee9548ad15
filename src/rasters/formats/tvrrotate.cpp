/*
 * Rebuilds level 1 of a two-colour raster turned or mirrored, and forms the file name and
 * extension list for an export. Both kinds of turn follow one path: the checked first level is
 * decoded, its pixels are rearranged, and a TCodedLevelWriter codes the new rows in order from the
 * top. The old level is read through a reference into File while the new one grows beside it, so
 * File is altered only after the last new row is written. A row that fails to decode therefore
 * leaves the raster as it was.
 */
#include "rasters/formats/tvrrotate.h"

#include <algorithm>
#include <array>

#include "foundation/errors.h"
#include "platform/files/codepage.h"
#include "platform/files/paths.h"
#include "rasters/formats/tvrimport.h"

namespace tvr {

namespace {

// The bits of each byte value in reverse order.
constexpr std::array<std::uint8_t, 256> kReversedBits = [] {
  std::array<std::uint8_t, 256> t{};
  for (unsigned b = 0; b < 256; ++b) {
    unsigned r = 0;
    // Bit i from the bottom goes to place i from the top: 0x06 becomes 0x60.
    for (unsigned i = 0; i < 8; ++i)
      if (b & (1u << i)) r |= 0x80u >> i;
    t[b] = static_cast<std::uint8_t>(r);
  }
  return t;
}();

// The offset table needs one entry more than there are rows, since each row's coded bytes end
// where the next row's begin. A level that breaks this is refused before a row is looked up.
const TTvrLevel& FirstLevel(const TTvrFile& File) {
  if (File.Levels.empty() || File.Levels[0].Offsets.size() != std::size_t{File.Levels[0].Height} + 1)
    throw EInternalError("TVR: brak poziomu 1");
  return File.Levels[0];
}

// The new level 1 in place of all levels, placed as a file writes it.
void ReplaceLevels(TTvrFile& File, TTvrLevel Level) {
  Level.Encoding = 1;
  Level.TablePos = static_cast<std::uint32_t>(kHeaderSize + kLevelRecordSize);
  // The offset table has Height + 1 entries of 4 bytes, so a level of 3 rows has its data 16 bytes
  // after TablePos.
  Level.DataPos = Level.TablePos + 4 * (Level.Height + 1);
  // References got from FirstLevel end here; the new level is a separate object and survives the
  // clearing.
  File.Levels.clear();
  File.Levels.push_back(std::move(Level));
  File.Header.Width = File.Levels[0].Width;
  File.Header.Height = File.Levels[0].Height;
  File.Header.LevelCount = 1;
  File.Header.LevelPos = {static_cast<std::uint32_t>(kHeaderSize), 0, 0, 0, 0};
}

void Report(const TTurnProgress& Progress, std::uint32_t Position) {
  if (Progress && Position % kProgressStep == 0) Progress(Position);
}

}  // namespace

TCodedLevelWriter::TCodedLevelWriter(const TRunEncoder& Encoder, std::uint32_t Width, std::uint32_t Height)
    : encoder_(Encoder) {
  level_.Width = Width;
  level_.Height = Height;
  level_.Offsets.reserve(std::size_t{Height} + 1);
  level_.Offsets.push_back(0);
  level_.Data.reserve(kRowDataStep);
}

void TCodedLevelWriter::Add(std::span<const std::uint8_t> Row) {
  std::vector<std::uint8_t>& data = level_.Data;
  // The table starts with one offset before any row is added, so more than Height entries means
  // that the level is already full.
  if (level_.Offsets.size() > level_.Height) throw EInternalError("TVR: za dużo wierszy");
  // A coded row takes at most twice its bytes.
  ReserveInSteps(data, 2 * Row.size(), kRowDataStep);
  EncodeRow(encoder_, Row, data);
  if (data.size() > UINT32_MAX) throw EOutOfMemory("Brak pamięci");
  level_.Offsets.push_back(static_cast<std::uint32_t>(data.size()));
}

TTvrLevel TCodedLevelWriter::Finish() {
  if (level_.Offsets.size() != std::size_t{level_.Height} + 1) throw EInternalError("TVR: brak wierszy");
  level_.Data.shrink_to_fit();
  // Moves the level out, so the writer is spent after this call.
  return std::move(level_);
}

void ReverseRow(std::span<std::uint8_t> Row, std::uint32_t Width) {
  const std::size_t n = RowBytes(Width);
  if (Row.size() < n) throw EInternalError("TVR: wiersz za krótki");
  std::reverse(Row.begin(), Row.begin() + static_cast<std::ptrdiff_t>(n));
  for (std::size_t i = 0; i < n; ++i) Row[i] = kReversedBits[Row[i]];
  // The padding bits now lead the row: move it left by as many bits.
  const unsigned shift = (8 - Width % 8) % 8;
  // For Width 10 there are 2 bytes and the shift is 6: the row C0 40 (pixels 0, 1 and 9) is 02 03
  // once reversed and 80 C0 once moved, which is pixels 0, 8 and 9.
  if (shift == 0 || n == 0) return;
  // Going from left to right, Row[i + 1] is still unmoved when its top bits are taken.
  for (std::size_t i = 0; i + 1 < n; ++i)
    Row[i] = static_cast<std::uint8_t>((Row[i] << shift) | (Row[i + 1] >> (8 - shift)));
  Row[n - 1] = static_cast<std::uint8_t>(Row[n - 1] << shift);
}

void TurnHalf(TTvrFile& File, bool Mirror, const TTurnProgress& Progress) {
  const TTvrLevel& old = FirstLevel(File);
  const std::uint32_t w = old.Width, h = old.Height;
  const std::size_t n = RowBytes(w);
  const TRunEncoder encoder = MakeEncoder(File.Header.Codes, File.Header.Escape);
  TCodedLevelWriter writer(encoder, w, h);
  std::vector<std::uint8_t> row(n);
  for (std::uint32_t r = 0; r < h; ++r) {
    Report(Progress, r);
    // A half turn is the mirror of each row plus the rows taken from the last to the first; the
    // mirror alone keeps their order.
    const std::uint32_t from = Mirror ? r : h - 1 - r;
    if (DecodeRow(old.CodedRow(from), File.Header.Codes, File.Header.Escape, row) != static_cast<std::int64_t>(n))
      throw EInternalError("TVR: wiersz " + std::to_string(from));
    ReverseRow(row, w);
    writer.Add(row);
  }
  ReplaceLevels(File, writer.Finish());
}

void TurnQuarter(TTvrFile& File, bool Anticlockwise, const TTurnProgress& Progress) {
  const TTvrLevel& old = FirstLevel(File);
  const std::uint32_t h = old.Height;
  const std::size_t l = RowBytes(old.Width);
  // Compared in 64 bits before newHeight is narrowed to 32, and before anything is allocated.
  if (8 * std::uint64_t{l} > kMaxHeight) throw ERangeError("Raster jest za szeroki do obrotu");
  const auto newHeight = static_cast<std::uint32_t>(8 * l);
  const std::size_t newBytes = RowBytes(h);
  const TRunEncoder encoder = MakeEncoder(File.Header.Codes, File.Header.Escape);
  TCodedLevelWriter writer(encoder, h, newHeight);

  // The strip: up to kStripColumns byte columns of every old row, column
  // after column (column k of the strip is the bytes [k * h, (k + 1) * h)).
  std::vector<std::uint8_t> strip(kStripColumns * std::size_t{h});
  std::vector<std::uint8_t> row(l);
  std::vector<std::uint8_t> rows(8 * newBytes);
  std::size_t first = 0, count = 0;  // byte columns [first, first + count) in the strip
  // Loads the strip with Count byte columns from First on. A run-coded row can only be decoded
  // from its start, so the columns before First are decoded as well and then passed over.
  const auto fill = [&](std::size_t First, std::size_t Count) {
    first = First;
    count = Count;
    const std::span<std::uint8_t> prefix(row.data(), First + Count);
    for (std::uint32_t y = 0; y < h; ++y) {
      if (DecodeRowPrefix(old.CodedRow(y), File.Header.Codes, File.Header.Escape, prefix) !=
          static_cast<std::int64_t>(prefix.size()))
        throw EInternalError("TVR: wiersz " + std::to_string(y));
      for (std::size_t k = 0; k < Count; ++k) strip[k * h + y] = row[First + k];
    }
  };

  for (std::size_t g = 0; g < l; ++g) {
    Report(Progress, static_cast<std::uint32_t>(g));
    // Byte column g counted from the left (clockwise) or the right.
    const std::size_t column = Anticlockwise ? l - 1 - g : g;
    // True on the first pass, when count is 0, and whenever the walk leaves the strip. With 150
    // byte columns, the clockwise loads start at 0, 64 and 128; the anticlockwise ones cover 86 to
    // 149, 22 to 85 and 0 to 21.
    if (column < first || column >= first + count) {
      if (Anticlockwise) {
        const std::size_t take = std::min(kStripColumns, column + 1);
        fill(column + 1 - take, take);
      } else {
        fill(column, std::min(kStripColumns, l - column));
      }
    }
    const std::uint8_t* bytes = strip.data() + (column - first) * h;
    // The eight new rows of the column: bit b (from the most significant
    // clockwise, from the least anticlockwise) of old row y gives new row
    // 8g + b its pixel h - 1 - y (clockwise) or y.
    std::fill(rows.begin(), rows.end(), std::uint8_t{0});
    for (std::uint32_t y = 0; y < h; ++y) {
      const std::uint8_t v = bytes[y];
      // The new rows were cleared beforehand, so background bytes need no work.
      if (v == 0) continue;
      // Clockwise, the bottom old row becomes the leftmost new column. With h = 10, old row 0
      // lands in pixel 9, which is byte 1, bit 0x40.
      const std::uint32_t c = Anticlockwise ? y : h - 1 - y;
      const auto bit = static_cast<std::uint8_t>(0x80u >> (c % 8));
      for (unsigned b = 0; b < 8; ++b) {
        const unsigned mask = Anticlockwise ? 1u << b : 0x80u >> b;
        if (v & mask) rows[b * newBytes + c / 8] |= bit;
      }
    }
    for (unsigned b = 0; b < 8; ++b) writer.Add(std::span<const std::uint8_t>(rows.data() + b * newBytes, newBytes));
  }
  TTvrHeader& header = File.Header;
  // Both spans are taken before either corner is changed, as each new span comes from the other
  // axis.
  const double dx = header.PlaceX2 - header.PlaceX1, dy = header.PlaceY2 - header.PlaceY1;
  TTvrLevel level = writer.Finish();
  header.PlaceY2 = header.PlaceY1 + dx;
  header.PlaceX2 = header.PlaceX1 + dy;
  ReplaceLevels(File, std::move(level));
}

std::string ExportFileName(const std::string& Chosen, const std::string& Extension) {
  const std::string name = platform::ExtractFileName(Chosen);
  // A name without a dot is kept whole, because find then gives npos.
  const std::string base = name.substr(0, name.find('.'));
  const std::string file = platform::UpperCase(base + "." + Extension);
  const std::string folder = Chosen.substr(0, Chosen.size() - name.size());
  return folder + file;
}

std::vector<std::string> SplitExtensions(const std::string& List) {
  std::vector<std::string> out;
  std::size_t at = 0;
  // An index equal to the size is still a valid start and yields an empty last entry; the step
  // past it ends the loop.
  while (at <= List.size()) {
    const std::size_t comma = std::min(List.find(',', at), List.size());
    std::string entry = List.substr(at, comma - at);
    const std::size_t a = entry.find_first_not_of(' ');
    const std::size_t b = entry.find_last_not_of(' ');
    if (a != std::string::npos) out.push_back(entry.substr(a, b - a + 1));
    at = comma + 1;
  }
  return out;
}

}  // namespace tvr
