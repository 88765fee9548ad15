// The import of a two-colour image into level 1 of an old raster, through a
// row source written here, and the generalization to level 2.
#include "rasters/formats/tvrimport.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "common/scratch_folder.h"
#include "platform/files/files.h"
#include "rasters/formats/tvrgeneralize.h"

namespace tvrimport_test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Ink = std::function<bool(std::int64_t X, std::int64_t Y)>;

// An image in a graphic file: pixel (X, Y) of the image (Y from the top) is
// Ink(X, Y); the file stores it top down (RowOrder 1) or bottom up (0).
// Rows in Missing (file row numbers) are never delivered.
class TFakeRows : public tvr::TImportRowSource {
public:
  TFakeRows(std::int32_t W, std::int32_t H, Ink Pixel, std::uint8_t RowOrder = 1)
      : W(W), H(H), Pixel(std::move(Pixel)), RowOrder(RowOrder) {}
  bool GetLine(std::int32_t Row, std::span<std::uint8_t> Buffer) override {
    Asked.push_back(Row);
    EXPECT_GE(Buffer.size(), tvr::RowBytes(static_cast<std::uint32_t>(W)));
    if (Row < 1 || Row > H || Missing.count(Row) != 0) return false;
    const std::int64_t y = RowOrder != 0 ? Row - 1 : H - Row;
    std::fill(Buffer.begin(), Buffer.end(), std::uint8_t{0});
    for (std::int64_t x = 0; x < W; ++x)
      if (Pixel(x, y)) Buffer[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    return true;
  }
  tvr::TImportInput Input(std::int32_t Reduction = 0) const { return {W, H, RowOrder, Reduction, 0x1234}; }

  std::int32_t W, H;
  Ink Pixel;
  std::uint8_t RowOrder;
  std::set<std::int32_t> Missing;
  std::vector<std::int32_t> Asked;
};

// Row Row of a level, decoded.
Bytes Decoded(const tvr::TTvrFile& File, std::size_t Level, std::uint32_t Row) {
  const tvr::TTvrLevel& level = File.Levels.at(Level);
  Bytes row(tvr::RowBytes(level.Width));
  EXPECT_EQ(tvr::DecodeRow(level.CodedRow(Row), File.Header.Codes, File.Header.Escape, row),
            static_cast<std::int64_t>(row.size()));
  return row;
}

bool At(const Bytes& Row, std::int64_t X) { return (Row[static_cast<std::size_t>(X / 8)] & (0x80 >> (X % 8))) != 0; }

tvr::TTvrFile Import(TFakeRows& Source, std::int32_t Reduction = 0, std::vector<std::int32_t>* Differences = nullptr) {
  tvr::TTvrFile file;
  std::vector<std::int32_t> seen;
  EXPECT_TRUE(tvr::ImportRows(Source, Source.Input(Reduction), {},
                              [&](std::int32_t D) { seen.push_back(D); }, file));
  if (Differences != nullptr) *Differences = seen;
  else EXPECT_EQ(seen, std::vector<std::int32_t>{});
  return file;
}

// Every level-1 pixel as the image gives it at (X Step, Y Step).
void ExpectImage(const tvr::TTvrFile& File, const Ink& Pixel, std::int64_t Step) {
  const tvr::TTvrLevel& level = File.Levels.at(0);
  for (std::uint32_t y = 0; y < level.Height; ++y) {
    const Bytes row = Decoded(File, 0, y);
    for (std::int64_t x = 0; x < level.Width; ++x)
      ASSERT_EQ(At(row, x), Pixel(x * Step, y * Step)) << "pixel " << x << ", row " << y;
    // The bits past the last pixel are clear.
    for (std::int64_t x = level.Width; x < static_cast<std::int64_t>(row.size()) * 8; ++x) ASSERT_FALSE(At(row, x));
  }
}

const Ink kPattern = [](std::int64_t X, std::int64_t Y) { return (X * 7 + Y * 3) % 5 == 0 || (X / 40 + Y / 30) % 2 == 0; };

TEST(TvrImport, ReductionKeepsEvenlySpreadRowsAndColumnsFromTheFirst) {
  struct {
    std::int32_t W, H, Reduction, W2, H2, Step;
  } cases[] = {{1000, 1000, 0, 1000, 1000, 1}, {1000, 1000, 50, 500, 500, 2}, {1001, 3, 0, 1001, 3, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Reduction);
    TFakeRows source(c.W, c.H, kPattern);
    const tvr::TTvrFile file = Import(source, c.Reduction);
    const tvr::TTvrHeader& h = file.Header;
    EXPECT_EQ(h.Width, static_cast<std::uint32_t>(c.W2));
    EXPECT_EQ(h.Height, static_cast<std::uint32_t>(c.H2));
    ASSERT_EQ(file.Levels.size(), 1u);
    EXPECT_EQ(file.Levels[0].Height, h.Height);
    EXPECT_EQ(file.Levels[0].Offsets.size(), std::size_t(c.H2) + 1);
    EXPECT_EQ(file.Levels[0].Offsets.back(), file.Levels[0].Data.size());
    EXPECT_EQ(file.Levels[0].Data.capacity(), file.Levels[0].Data.size());
    ExpectImage(file, kPattern, c.Step);
    // The new raster's header.
    EXPECT_EQ(h.State, 1);
    EXPECT_EQ(h.LevelCount, 1);
    EXPECT_EQ(h.LevelPos[0], 475u);
    EXPECT_EQ(file.Levels[0].TablePos, 494u);
    EXPECT_EQ(file.Levels[0].DataPos, 494u + 4 * (h.Height + 1));
    EXPECT_EQ(h.Date, 0x1234);
    EXPECT_EQ(h.MeanError, -1);
    EXPECT_EQ(h.FrameY2, 800);
    EXPECT_EQ(h.FrameX2, 500);
    EXPECT_EQ(h.PlaceY2, 800);
    EXPECT_DOUBLE_EQ(h.PlaceX2, 800.0 * c.H2 / c.W2);
  }
}

TEST(TvrImport, BottomUpFilesAreAskedFromTheirLastRowSoThatRowZeroIsTheTop) {
  // 70,000 rows: past what 16 bits hold.
  const Ink pixel = [](std::int64_t X, std::int64_t Y) { return (Y % 3 == 0 && X == 0) || (Y == 69999 && X == 5); };
  TFakeRows source(8, 70000, pixel, 0);
  const tvr::TTvrFile file = Import(source);
  ASSERT_EQ(source.Asked.size(), 140000u);
  EXPECT_EQ(source.Asked[0], 1) << "the statistics read from row 1";
  EXPECT_EQ(source.Asked[70000], 70000) << "the coding asks row H first";
  EXPECT_EQ(source.Asked[70001], 69999);
  EXPECT_EQ(source.Asked.back(), 1);
  EXPECT_EQ(file.Header.Magic, (std::array<char, 2>{'T', 'V'}));
  ExpectImage(file, pixel, 1);
}

TEST(TvrImport, TheEscapeByteIsTheRarestValueAndCodesItselfBehindItself) {
  // Every value but 0x00 and 0xFF twice or more, 0x5A once: the escape.
  std::array<std::uint64_t, 256> counts{};
  for (int b = 0; b < 256; ++b) counts[std::size_t(b)] = 2 + std::size_t(b) % 7;
  counts[0x5A] = 1;
  std::array<std::uint8_t, 256> codes{};
  std::uint8_t escape = 0;
  tvr::ChooseImportCode(counts, codes, escape);
  EXPECT_EQ(escape, 0x5A);
  EXPECT_EQ(codes[0x5A], 0);
  // Ninety zero-run codes 2..91 and ten 0xFF-run codes 202..211 on the
  // next rarest values, by increasing byte value.
  std::vector<int> zeros, ones;
  for (int b = 0; b < 256; ++b) {
    const int t = codes[std::size_t(b)];
    if (t >= 2 && t <= 91) zeros.push_back(b);
    else if (t >= 202 && t <= 211) ones.push_back(b);
    else EXPECT_EQ(t, 0) << b;
  }
  ASSERT_EQ(zeros.size(), 90u);
  ASSERT_EQ(ones.size(), 10u);
  for (std::size_t i = 0; i < zeros.size(); ++i) EXPECT_EQ(codes[std::size_t(zeros[i])], 2 + i);
  for (std::size_t i = 0; i < ones.size(); ++i) EXPECT_EQ(codes[std::size_t(ones[i])], 202 + i);
  // No value left plain is rarer than a code.
  std::uint64_t rarestPlain = ~std::uint64_t{0}, commonestCode = 0;
  for (int b = 1; b < 255; ++b)
    if (codes[std::size_t(b)] != 0) commonestCode = std::max(commonestCode, counts[std::size_t(b)]);
    else if (b != escape) rarestPlain = std::min(rarestPlain, counts[std::size_t(b)]);
  EXPECT_LE(commonestCode, rarestPlain);

  // Through an import: a row holding the rarest byte codes it behind the
  // escape byte.
  const Bytes line = {0x5A, 0x00, 0x00, 0x00, 0x11};
  TFakeRows source(40, 120, [&](std::int64_t X, std::int64_t Y) {
    // Rows 1..119 use every byte but 0x5A twice or more; row 0 is the line above.
    const std::uint8_t b = Y == 0 ? line[std::size_t(X / 8)]
                                  : static_cast<std::uint8_t>((Y * 5 + X / 8) % 254 + 1 == 0x5A ? 0x5B : (Y * 5 + X / 8) % 254 + 1);
    return (b & (0x80 >> (X % 8))) != 0;
  });
  const tvr::TTvrFile file = Import(source);
  EXPECT_EQ(file.Header.Escape, 0x5A);
  const auto coded = file.Levels[0].CodedRow(0);
  ASSERT_GE(coded.size(), 2u);
  EXPECT_EQ(coded[0], 0x5A);
  EXPECT_EQ(coded[1], 0x5A);
  EXPECT_EQ(Decoded(file, 0, 0), line);
}

TEST(TvrImport, RowsOfZerosAndOnesDecodeToThemselvesWhenThoseBytesAreRarest) {
  // A negative scan: every other byte value common, 0x00 and 0xFF rare.
  for (const std::uint8_t rare : {std::uint8_t{0x00}, std::uint8_t{0xFF}}) {
    SCOPED_TRACE(int(rare));
    std::array<std::uint64_t, 256> counts{};
    counts.fill(1000);
    counts[0x00] = rare == 0x00 ? 1 : 5000;
    counts[0xFF] = rare == 0xFF ? 1 : 5000;
    std::array<std::uint8_t, 256> codes{};
    std::uint8_t escape = 0;
    tvr::ChooseImportCode(counts, codes, escape);
    EXPECT_NE(escape, 0x00);
    EXPECT_NE(escape, 0xFF);
    EXPECT_EQ(codes[0x00], 0);
    EXPECT_EQ(codes[0xFF], 0);
  }
  // The image: rows of 0x55 bytes, one row of zeros, one of ones, one mixed.
  const std::vector<Bytes> rows = {Bytes(16, 0x00), Bytes(16, 0xFF), {0x00, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x12, 0x00}};
  TFakeRows source(128, 1000, [&](std::int64_t X, std::int64_t Y) {
    const std::size_t i = std::size_t(X / 8);
    const std::uint8_t b = Y < 3 ? (i < rows[std::size_t(Y)].size() ? rows[std::size_t(Y)][i] : 0x33)
                                 : static_cast<std::uint8_t>((Y + X / 8) % 254 + 1);
    return (b & (0x80 >> (X % 8))) != 0;
  });
  const tvr::TTvrFile file = Import(source);
  for (std::uint32_t y = 0; y < 3; ++y) {
    Bytes want(16, 0x33);
    std::copy(rows[y].begin(), rows[y].end(), want.begin());
    EXPECT_EQ(Decoded(file, 0, y), want) << y;
  }
  ExpectImage(file, source.Pixel, 1);
}

TEST(TvrImport, RowsNotDeliveredLeaveEmptyRowsAtTheEndAfterTheWarning) {
  TFakeRows source(24, 10, [](std::int64_t X, std::int64_t Y) { return X == Y; });
  source.Missing = {4, 10};
  std::vector<std::int32_t> differences;
  tvr::TTvrFile file = Import(source, 0, &differences);
  EXPECT_EQ(differences, std::vector<std::int32_t>{2});
  const tvr::TTvrLevel& level = file.Levels[0];
  ASSERT_EQ(level.Height, 10u);
  ASSERT_EQ(level.Offsets.size(), 11u);
  // The rows delivered close up; the last two are empty.
  for (std::uint32_t y = 0; y < 8; ++y) {
    const std::int64_t line = y < 3 ? y : y + 1;  // file row 4 (line 3) is missing
    const Bytes row = Decoded(file, 0, y);
    for (std::int64_t x = 0; x < 24; ++x) EXPECT_EQ(At(row, x), x == line) << x << "," << y;
  }
  EXPECT_TRUE(level.CodedRow(8).empty());
  EXPECT_TRUE(level.CodedRow(9).empty());
  EXPECT_EQ(level.Offsets[8], level.Data.size());

  // Generalized and saved, the file reads back, the empty rows blank.
  tvr::GeneralizeLevels(file, tvr::MakeEncoder(file.Header.Codes, file.Header.Escape), 1);
  ScratchFolder folder;
  std::string error;
  ASSERT_TRUE(tvr::SaveTvrFile(folder / "a.tvr", file, error)) << error;
  tvr::TTvrFile back;
  ASSERT_EQ(tvr::ReadTvrFile(folder / "a.tvr", back), tvr::TTvrFault::None);
  EXPECT_TRUE(back.Levels[0].CodedRow(9).empty());
}

TEST(TvrImport, ASecondReadingThatDeliversMoreRowsGetsNoMoreThanTheHeight) {
  // The statistics miss a row the coding then gets: the level keeps H'.
  class TFlaky : public TFakeRows {
  public:
    using TFakeRows::TFakeRows;
    bool GetLine(std::int32_t Row, std::span<std::uint8_t> Buffer) override {
      return TFakeRows::GetLine(Row, Buffer) && !(Row == 2 && ++calls == 1);
    }
    int calls = 0;
  } source(16, 6, [](std::int64_t X, std::int64_t Y) { return X == 2 * Y; });
  std::vector<std::int32_t> differences;
  const tvr::TTvrFile file = Import(source, 0, &differences);
  EXPECT_EQ(differences, std::vector<std::int32_t>{1});
  EXPECT_EQ(file.Levels[0].Offsets.size(), 7u);
  ExpectImage(file, source.Pixel, 1);
}

TEST(TvrImport, InputsThatCannotMakeARasterAreRefused) {
  TFakeRows source(10, 10, kPattern);
  const tvr::TImportInput bad[] = {{0, 10, 1, 0, 0}, {10, -1, 1, 0, 0}, {1, 10, 1, 50, 0},
                                   {10, 10, 1, 100, 0}, {0x1000000, 1, 1, 0, 0}};
  for (const auto& input : bad) {
    tvr::TTvrFile file;
    EXPECT_FALSE(tvr::ImportRows(source, input, {}, {}, file));
    EXPECT_TRUE(file.Levels.empty());
  }
  EXPECT_TRUE(source.Asked.empty());
}

TEST(TvrImport, ALargeSheetImportsRowByRow) {
  // A sheet 30,000 pixels wide, 4,000 rows of it (a tenth of a large
  // scan; the work memory does not depend on the height): the top row ink,
  // then rows of a frame line and a grid line every 1,000 columns, made a
  // row at a time.
  class TSheet : public tvr::TImportRowSource {
  public:
    TSheet() : top(3750, 0xFF), line(3750, 0) {
      for (std::size_t x = 0; x < 30000; x += 1000) line[(x + 7) / 8] |= static_cast<std::uint8_t>(0x80 >> ((x + 7) % 8));
      line[0] |= 0x80;
    }
    bool GetLine(std::int32_t Row, std::span<std::uint8_t> Buffer) override {
      const Bytes& row = Row == 1 ? top : line;
      std::copy(row.begin(), row.end(), Buffer.begin());
      ++asked;
      return true;
    }
    Bytes top, line;
    int asked = 0;
  } source;
  std::int32_t phases = 0, last = 0;
  tvr::TImportProgress progress;
  progress.Phase = [&](const std::string&, std::int32_t Maximum) {
    ++phases;
    EXPECT_EQ(Maximum, 4000);
  };
  progress.Step = [&](std::int32_t Position) { last = Position; };
  tvr::TTvrFile file;
  ASSERT_TRUE(tvr::ImportRows(source, {30000, 4000, 1, 0, 0}, progress, {}, file));
  EXPECT_EQ(source.asked, 8000);
  EXPECT_EQ(phases, 2);
  EXPECT_EQ(last, 4000);
  const tvr::TTvrLevel& level = file.Levels[0];
  EXPECT_EQ(level.Width, 30000u);
  EXPECT_EQ(level.Height, 4000u);
  // The coded level is small, held at its size.
  EXPECT_LT(level.Data.size(), std::size_t{1} << 20);
  EXPECT_EQ(level.Data.capacity(), level.Data.size());
  EXPECT_EQ(Decoded(file, 0, 0), source.top);
  EXPECT_EQ(Decoded(file, 0, 1), source.line);
  EXPECT_EQ(Decoded(file, 0, 3999), source.line);
}

TEST(TvrImport, TheRowDataGrowsInWholeSteps) {
  Bytes data;
  tvr::ReserveInSteps(data, 10, 1000);
  EXPECT_EQ(data.capacity(), 1000u);
  data.resize(995);
  tvr::ReserveInSteps(data, 5, 1000);
  EXPECT_EQ(data.capacity(), 1000u);
  tvr::ReserveInSteps(data, 2500, 1000);
  EXPECT_EQ(data.capacity(), 4000u);
}

// --- Generalization ---

// A raster of W x H whose level 1 is the image.
tvr::TTvrFile Level1(std::int32_t W, std::int32_t H, const Ink& Pixel) {
  TFakeRows source(W, H, Pixel);
  return Import(source);
}

TEST(TvrGeneralize, ABlockIsInkWhenAtLeastTheDegreeOfItsPixelsAre) {
  // Block k of the top band has k ink pixels (k = 0..16), the bottom band
  // none.
  const Ink pixel = [](std::int64_t X, std::int64_t Y) { return Y < 4 && (X % 4) + 4 * Y < X / 4; };
  struct {
    int Degree;
    int FirstInk;  // the first block inked
  } cases[] = {{1, 1}, {5, 5}, {15, 15}, {0, 1}, {16, 15}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Degree);
    tvr::TTvrFile file = Level1(17 * 4, 8, pixel);
    tvr::GeneralizeLevels(file, tvr::MakeEncoder(file.Header.Codes, file.Header.Escape), c.Degree);
    ASSERT_EQ(file.Levels.size(), 2u);
    EXPECT_EQ(file.Header.State, 3);
    EXPECT_EQ(file.Header.LevelCount, 2);
    EXPECT_EQ(file.Header.Generalization, std::clamp(c.Degree, 1, 15));
    EXPECT_EQ(file.Levels[1].Width, 17u);
    EXPECT_EQ(file.Levels[1].Height, 2u);
    const Bytes top = Decoded(file, 1, 0), bottom = Decoded(file, 1, 1);
    for (int k = 0; k < 17; ++k) {
      EXPECT_EQ(At(top, k), k >= c.FirstInk) << k;
      EXPECT_FALSE(At(bottom, k));
    }
  }
}

TEST(TvrGeneralize, RowsAndColumnsPastTheLastWholeBlockAreLeftOut) {
  // 1,001 x 1,001: ink only in the last row and the last column.
  tvr::TTvrFile file = Level1(1001, 1001, [](std::int64_t X, std::int64_t Y) { return X == 1000 || Y == 1000; });
  tvr::GeneralizeLevels(file, tvr::MakeEncoder(file.Header.Codes, file.Header.Escape), 1);
  const tvr::TTvrLevel& two = file.Levels[1];
  EXPECT_EQ(two.Width, 250u);
  EXPECT_EQ(two.Height, 250u);
  for (std::uint32_t y = 0; y < 250; ++y) EXPECT_EQ(Decoded(file, 1, y), Bytes(32, 0)) << y;
  // A raster smaller than a block keeps a level 2 of one pixel.
  tvr::TTvrFile small = Level1(3, 2, [](std::int64_t X, std::int64_t Y) { return X == 2 && Y == 1; });
  tvr::GeneralizeLevels(small, tvr::MakeEncoder(small.Header.Codes, small.Header.Escape), 1);
  EXPECT_EQ(small.Levels[1].Width, 1u);
  EXPECT_EQ(small.Levels[1].Height, 1u);
  EXPECT_EQ(Decoded(small, 1, 0), Bytes{0x80});
}

TEST(TvrGeneralize, GeneralizingAgainReplacesLevelTwoAndTheFileKeepsItsSize) {
  tvr::TTvrFile file = Level1(333, 250, kPattern);
  const tvr::TRunEncoder encoder = tvr::MakeEncoder(file.Header.Codes, file.Header.Escape);
  std::vector<std::uint32_t> rows;
  tvr::GeneralizeLevels(file, encoder, 3, [&](std::uint32_t Row) { rows.push_back(Row); });
  EXPECT_EQ(rows, (std::vector<std::uint32_t>{0, 100, 200}));
  ScratchFolder folder;
  std::string error;
  ASSERT_TRUE(tvr::SaveTvrFile(folder / "a.tvr", file, error)) << error;
  const std::int64_t size = platform::FileSizeByName(folder / "a.tvr");
  const tvr::TTvrLevel first = file.Levels[1];
  tvr::GeneralizeLevels(file, encoder, 3);
  EXPECT_EQ(file.Levels.size(), 2u);
  EXPECT_EQ(file.Levels[1].Data, first.Data);
  EXPECT_EQ(file.Levels[1].Offsets, first.Offsets);
  ASSERT_TRUE(tvr::SaveTvrFile(folder / "a.tvr", file, error)) << error;
  EXPECT_EQ(platform::FileSizeByName(folder / "a.tvr"), size);
  tvr::TTvrFile back;
  ASSERT_EQ(tvr::ReadTvrFile(folder / "a.tvr", back), tvr::TTvrFault::None);
  EXPECT_EQ(back.Levels[1].Data, first.Data);
}

}  // namespace
}  // namespace tvrimport_test
