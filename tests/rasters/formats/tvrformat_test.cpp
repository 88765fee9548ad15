/*
 * Checks reading, writing and run coding of TVR rasters. A one-level file laid out byte by byte is
 * the reference: tests read it, compare its fields, and patch or damage copies to see what the
 * reader makes of them. The run code tests encode and decode rows directly, while the file tests
 * let BuildLevels make sheets and pass them through writer and reader, in memory or in a scratch
 * folder. The code table and escape byte in the header tie this together, since a row has to be
 * decoded with the same pair it was coded with.
 */
#include "rasters/formats/tvrformat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/scratch_folder.h"
#include "foundation/text/polishletters.h"
#include "platform/files/faultinject.h"

namespace {

using tvr::TTvrFault;
using Bytes = std::vector<std::uint8_t>;

// Stores the low byte first, as the file does; At + 1 must lie inside B, because nothing here
// checks the range.
void Put16(Bytes& B, std::size_t At, std::uint16_t V) {
  B[At] = static_cast<std::uint8_t>(V);
  B[At + 1] = static_cast<std::uint8_t>(V >> 8);
}
void Put32(Bytes& B, std::size_t At, std::uint32_t V) {
  for (int i = 0; i < 4; ++i) B[At + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(V >> (8 * i));
}
// The top byte is widened to unsigned before the shift, because a byte of 0x80 or more shifted by
// 24 as an int would reach the sign bit.
std::uint32_t Get32(const Bytes& B, std::size_t At) {
  return B[At] | (B[At + 1] << 8) | (B[At + 2] << 16) | (static_cast<std::uint32_t>(B[At + 3]) << 24);
}

// A one-level file written by hand: width 16, two rows, the code table
// making byte 0x10 a zero run of 2 and byte 0x20 a 0xFF run of 2, escape
// 0x01. Row 0 is coded 0x10 (00 00), row 1 is 0x20 (FF FF).
Bytes HandFile() {
  // Header, level record, row table and data follow each other: 475 + 19 puts the table at 494,
  // its three 4-byte offsets put the data at 506, and the two coded bytes end the file at 508. The
  // positions written below depend on these sums.
  Bytes b(475 + 19 + 12 + 2, 0);
  b[0] = 'e';
  b[1] = 'S';
  b[2] = 1;
  Put16(b, 3, 475);
  b[5] = 3;
  // Frame Y1 = 1.0, X1 = -1.0, Y2 = 2.5, X2 = 0 (6-byte reals by hand).
  const std::uint8_t one[6] = {0x81, 0, 0, 0, 0, 0}, minusOne[6] = {0x81, 0, 0, 0, 0, 0x80},
                     twoAndHalf[6] = {0x82, 0, 0, 0, 0, 0x20};
  // The first byte is the exponent, with 0x81 for 2^0; the top bit of the last byte is the sign
  // and the bits below it begin the fraction. So 0x82 with 0x20 is 2 * (1 + 0x20/0x80) = 2.5.
  // Bytes 24 to 29 stay zero, which reads as X2 = 0.
  std::memcpy(&b[6], one, 6);
  std::memcpy(&b[12], minusOne, 6);
  std::memcpy(&b[18], twoAndHalf, 6);
  // Placement Y1 = 1, X1 = 1, Y2 = 2.5, X2 = 2.5.
  std::memcpy(&b[30], one, 6);
  std::memcpy(&b[36], one, 6);
  std::memcpy(&b[42], twoAndHalf, 6);
  std::memcpy(&b[48], twoAndHalf, 6);
  b[54] = 0x01;
  // The table has one entry per byte value, from 55 to 310. An entry up to 200 is a zero run's
  // length, a larger one is a 0xFF run's length plus 200, and 0 leaves the byte plain.
  b[55 + 0x10] = 2;
  b[55 + 0x20] = 202;
  Put32(b, 311, 16);
  Put32(b, 315, 2);
  Put16(b, 319, 300);
  b[321] = 2;
  b[322] = 1;
  Put16(b, 323, static_cast<std::uint16_t>((24 << 9) | (5 << 5) | 17));
  b[325] = 1;
  Put32(b, 326, 475);
  Put32(b, 330, 0xFFFFFFF0);  // a second position the count does not ask for
  // Title "Ł-1" in Mazovia, remarks "ok".
  b[346] = 3;
  // The text follows its length byte and takes one byte per letter, whereas the header in memory
  // holds the Polish letter as UTF-8.
  b[347] = PolishLetterByte(pcMazovia, 3);
  b[348] = '-';
  b[349] = '1';
  b[397] = 2;
  b[398] = 'o';
  b[399] = 'k';
  std::memcpy(&b[468], minusOne, 6);
  b[474] = 7;
  // Level record, table, data.
  Put16(b, 475, 19);
  // Width and height repeat those of the header at 311 and 315; the reader refuses a level 1 whose
  // width differs.
  Put32(b, 477, 16);
  Put32(b, 481, 2);
  b[485] = 1;
  Put32(b, 486, 494);
  Put32(b, 490, 506);
  // Height + 1 offsets, relative to the data: row y runs from entry y up to entry y + 1, so the
  // last entry equals the size of the data.
  Put32(b, 494, 0);
  Put32(b, 498, 1);
  Put32(b, 502, 2);
  b[506] = 0x10;
  b[507] = 0x20;
  return b;
}

TTvrFault Read(const Bytes& B, tvr::TTvrFile& F) {
  tvn::TMemorySource source(B);
  return tvr::ReadTvrFile(source, F);
}

TEST(TvrHeader, AHandWrittenFileReadsFieldByField) {
  tvr::TTvrFile f;
  ASSERT_EQ(Read(HandFile(), f), TTvrFault::None);
  const tvr::TTvrHeader& h = f.Header;
  EXPECT_EQ(h.FrameY1, 1.0);
  EXPECT_EQ(h.FrameX1, -1.0);
  EXPECT_EQ(h.FrameY2, 2.5);
  EXPECT_EQ(h.FrameX2, 0.0);
  EXPECT_EQ(h.PlaceY2, 2.5);
  EXPECT_EQ(h.Escape, 0x01);
  EXPECT_EQ(h.Width, 16u);
  EXPECT_EQ(h.Height, 2u);
  EXPECT_EQ(h.Resolution, 300);
  EXPECT_EQ(h.Acquisition, 2);
  EXPECT_EQ(h.FitKind, 1);
  EXPECT_EQ(tvr::DateWordToText(h.Date), "24.05.17");
  EXPECT_EQ(h.Title, "Ł-1");
  EXPECT_EQ(h.Remarks, "ok");
  EXPECT_EQ(h.MeanError, -1.0);
  EXPECT_EQ(h.Generalization, 7);
  // Exactly the one level the header counts, its rows as coded.
  ASSERT_EQ(f.Levels.size(), 1u);
  std::uint8_t row[2];
  // Row 1 is the single byte 0x20, which expands to two 0xFF bytes; the result is the number of
  // bytes decoded.
  EXPECT_EQ(tvr::DecodeRow(f.Levels[0].CodedRow(1), h.Codes, h.Escape, row), 2);
  EXPECT_EQ(row[0], 0xFF);
  // Written again, the same bytes (the unused position is dropped).
  Bytes expected = HandFile();
  Put32(expected, 330, 0);
  tvn::TMemorySink sink;
  tvr::WriteTvrFile(sink, f);
  EXPECT_EQ(sink.Bytes(), expected);
}

TEST(TvrHeader, BothMagicsReadAndTheHeaderLengthBoundsTheRead) {
  Bytes tv = HandFile();
  tv[0] = 'T';
  tv[1] = 'V';
  tvr::TTvrFile a, b;
  ASSERT_EQ(Read(HandFile(), a), TTvrFault::None);
  ASSERT_EQ(Read(tv, b), TTvrFault::None);
  EXPECT_EQ(a.Header.Title, b.Header.Title);
  EXPECT_EQ(a.Levels[0].Data, b.Levels[0].Data);

  Bytes longer = HandFile();
  // 600 is more than the whole 508-byte file. It still reads, because the known header ends at 475
  // and the level is found through its absolute position, not through this length.
  Put16(longer, 3, 600);
  tvr::TTvrFile c;
  ASSERT_EQ(Read(longer, c), TTvrFault::None);
  EXPECT_EQ(c.Header.MeanError, -1.0) << "475 bytes read";

  Bytes shorter = HandFile();
  // Bytes 0 to 399 still count, so the remarks, whose last letter is at 399, survive, while the
  // mean error at 468 falls outside.
  Put16(shorter, 3, 400);
  tvr::TTvrFile d;
  ASSERT_EQ(Read(shorter, d), TTvrFault::None);
  EXPECT_EQ(d.Header.Remarks, "ok");
  EXPECT_EQ(d.Header.MeanError, 0.0) << "past 400 the header stays zero";
  EXPECT_EQ(d.Header.Generalization, 0);
}

TEST(TvrHeader, RefusalsAndTheirMessages) {
  struct Case {
    const char* name;
    void (*damage)(Bytes&);
    TTvrFault fault;
  };
  // Each case changes one thing in a fresh file. For example, a table at 505 needs 12 bytes and
  // would end at 517, past 508; an entry of 3 makes row 0 three bytes long where the width gives
  // two; a plain 0x00 yields only one; and a row of just the escape lacks the byte it should
  // introduce.
  const Case cases[] = {
      {"state 1", [](Bytes& b) { b[5] = 1; }, TTvrFault::NotFitted},
      {"state 2", [](Bytes& b) { b[5] = 2; }, TTvrFault::NotGeneralized},
      {"magic", [](Bytes& b) { b[0] = 'X'; }, TTvrFault::BadStructure},
      {"four bytes", [](Bytes& b) { b.resize(4); }, TTvrFault::BadStructure},
      {"no level", [](Bytes& b) { b[325] = 0; }, TTvrFault::BadStructure},
      {"two levels, one there", [](Bytes& b) { b[325] = 2; }, TTvrFault::BadStructure},
      {"truncated data", [](Bytes& b) { b.pop_back(); }, TTvrFault::BadStructure},
      {"record past the end", [](Bytes& b) { Put32(b, 326, 600); }, TTvrFault::BadStructure},
      {"record length", [](Bytes& b) { Put16(b, 475, 20); }, TTvrFault::BadStructure},
      {"level width not the header's", [](Bytes& b) { Put32(b, 477, 24); }, TTvrFault::BadStructure},
      {"huge height", [](Bytes& b) { Put32(b, 481, 0x40000000); }, TTvrFault::BadStructure},
      {"table past the end", [](Bytes& b) { Put32(b, 486, 505); }, TTvrFault::BadStructure},
      {"offsets descending", [](Bytes& b) { Put32(b, 498, 3); }, TTvrFault::BadStructure},
      {"first offset not 0", [](Bytes& b) { Put32(b, 494, 1); }, TTvrFault::BadStructure},
      {"row decoding past its width", [](Bytes& b) { b[55 + 0x10] = 3; }, TTvrFault::BadStructure},
      {"row shorter than its width", [](Bytes& b) { b[506] = 0x00; }, TTvrFault::BadStructure},
      {"escape ending a row", [](Bytes& b) { b[507] = 0x01; }, TTvrFault::BadStructure},
      {"escape with a run entry", [](Bytes& b) { b[55 + 0x01] = 4; }, TTvrFault::BadStructure},
  };
  for (const Case& c : cases) {
    Bytes b = HandFile();
    c.damage(b);
    tvr::TTvrFile f;
    EXPECT_EQ(Read(b, f), c.fault) << c.name;
    // A refused file must leave no partly read levels behind.
    EXPECT_TRUE(f.Levels.empty()) << c.name;
  }
  EXPECT_EQ(tvr::TvrFaultMessage(TTvrFault::BadStructure, "/a/b.tvr"), "Błędna struktura pliku: /a/b.tvr");
  EXPECT_EQ(tvr::TvrFaultMessage(TTvrFault::NotFitted, "x"), "Nie dokonano wpasowania i generalizacji");
  EXPECT_EQ(tvr::TvrFaultMessage(TTvrFault::NotGeneralized, "x"), "Nie dokonano generalizacji");
  EXPECT_EQ(tvr::TvrFaultMessage(TTvrFault::CannotRead, "x"), "Nie można odczytać pliku: x");
}

TEST(TvrRunCode, EdgeCasesCodeAndDecodeBack) {
  // Zero runs of 2..4 (bytes 0x10..0x12), 0xFF runs of 2 (0x20), escape 0x01.
  std::array<std::uint8_t, 256> codes{};
  codes[0x10] = 2;
  codes[0x11] = 3;
  codes[0x12] = 4;
  codes[0x20] = 202;
  const tvr::TRunEncoder e = tvr::MakeEncoder(codes, 0x01);
  EXPECT_EQ(e.MaxZeroRun, 3);
  // The single 0xFF entry gives a longest run of 1, below the shortest run of 2, so the encoder
  // writes 0xFF bytes plain although the decoder understands 0x20.
  EXPECT_EQ(e.MaxOnesRun, 1);
  struct Case {
    const char* name;
    Bytes row, coded;
  };
  const Case cases[] = {
      // The longest zero run coded is 3 (the count of zero-run entries).
      {"zeros longer than the longest run", Bytes(7, 0x00), {0x11, 0x11, 0x00}},
      {"a data byte equal to a code byte", {0x10, 0x20, 0x11}, {0x01, 0x10, 0x01, 0x20, 0x01, 0x11}},
      {"a data byte equal to the escape", {0x01, 0x02}, {0x01, 0x01, 0x02}},
      {"a single 0xFF", {0x33, 0xFF, 0x33}, {0x33, 0xFF, 0x33}},
      {"0xFF runs beyond the longest", {0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF}},
      {"a single zero", {0x00, 0x44}, {0x00, 0x44}},
  };
  for (const Case& c : cases) {
    Bytes coded;
    EXPECT_EQ(tvr::EncodeRow(e, c.row, coded), coded.size()) << c.name;
    EXPECT_EQ(coded, c.coded) << c.name;
    // The worst case is a row where each byte needs the escape, as in the second case: three bytes
    // become six.
    EXPECT_LE(coded.size(), 2 * c.row.size()) << c.name;
    Bytes back(c.row.size());
    EXPECT_EQ(tvr::DecodeRow(coded, codes, 0x01, back), static_cast<std::int64_t>(c.row.size())) << c.name;
    EXPECT_EQ(back, c.row) << c.name;
  }
  // A run the buffer cannot take is refused without writing past it.
  Bytes small(3, 0xAA);
  // This byte stands for four zeros, but the span offers two bytes; the third byte of the buffer
  // is the sentinel.
  const Bytes run{0x12};
  EXPECT_EQ(tvr::DecodeRow(run, codes, 0x01, std::span<std::uint8_t>(small).first(2)), -1);
  EXPECT_EQ(small[2], 0xAA);
}

TEST(TvrRunCode, TheChosenTableCodesEveryRow) {
  // Rows using many byte values: every row comes back, the table has the
  // escape and 90 zero-run and 10 0xFF-run codes.
  std::vector<std::uint8_t> rows;
  // Since 13 is odd, i * 13 runs through all 256 byte values, so no value is free and the codes
  // must displace bytes that occur, which then need the escape.
  for (int i = 0; i < 4000; ++i) rows.push_back(static_cast<std::uint8_t>((i * 37) % 7 == 0 ? 0 : (i * 13) & 0xFF));
  std::array<std::uint8_t, 256> codes{};
  std::uint8_t escape = 0;
  tvr::ChooseRunCode(rows, codes, escape);
  EXPECT_EQ(codes[escape], 0);
  int zero = 0, ones = 0;
  // The conditional picks the counter to raise, not a value. An entry of 0 picks zero but adds
  // nothing; 202 adds one to ones.
  for (std::uint8_t t : codes) (t >= 1 && t <= 200 ? zero : t > 200 ? ones : zero) += t != 0;
  EXPECT_EQ(zero, 90);
  EXPECT_EQ(ones, 10);
  const tvr::TRunEncoder e = tvr::MakeEncoder(codes, escape);
  Bytes coded;
  tvr::EncodeRow(e, rows, coded);
  Bytes back(rows.size());
  EXPECT_EQ(tvr::DecodeRow(coded, codes, escape, back), static_cast<std::int64_t>(rows.size()));
  EXPECT_EQ(back, rows);
}

// A small sheet made by the writer.
tvr::TTvrFile Sheet(std::uint32_t W, std::uint32_t H) {
  std::vector<std::uint8_t> rows(tvr::RowBytes(W) * H, 0);
  // Puts one inked byte in each row, moving along with y and wrapping: with 5-byte rows, row 7 has
  // it in byte 2.
  for (std::uint32_t y = 0; y < H; ++y) rows[tvr::RowBytes(W) * y + (y % tvr::RowBytes(W))] = 0x81;
  tvr::TTvrFile f;
  // Y is paired with the width and X with the height.
  f.Header.PlaceY2 = W;
  f.Header.PlaceX2 = H;
  tvr::BuildLevels(f, W, H, rows);
  return f;
}

TEST(TvrFile, MagicByHeightAndLevelTwoReduced) {
  // The two heights sit on either side of the switch: 16379 is the last to get the first magic.
  for (const auto& [height, magic] : {std::pair{16379u, "eS"}, std::pair{16380u, "TV"}}) {
    tvr::TTvrFile f = Sheet(8, height);
    tvn::TMemorySink sink;
    tvr::WriteTvrFile(sink, f);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sink.Bytes().data()), 2), magic) << height;
    tvr::TTvrFile back;
    ASSERT_EQ(Read(sink.Bytes(), back), TTvrFault::None);
    ASSERT_EQ(back.Levels.size(), 2u);
    EXPECT_EQ(back.Levels[1].Width, 2u);
    // BuildLevels rounds up, so a partial block still gets a row: 16379 gives 4095.
    EXPECT_EQ(back.Levels[1].Height, (height + 3) / 4);
    EXPECT_EQ(Get32(sink.Bytes(), 326), 475u);
    // The second record starts right after the first level's 19-byte record, its height + 1
    // offsets and its data.
    EXPECT_EQ(Get32(sink.Bytes(), 330), 475u + 19 + 4 * (height + 1) + back.Levels[0].Data.size());
  }
  // Level 2: a pixel is ink when any of its 4 x 4 block is.
  std::vector<std::uint8_t> rows(2 * 8, 0);
  rows[2 * 6 + 1] = 0x01;  // pixel (15, 6)
  tvr::TTvrFile f;
  tvr::BuildLevels(f, 16, 8, rows);
  std::uint8_t row[1];
  ASSERT_EQ(tvr::DecodeRow(f.Levels[1].CodedRow(1), f.Header.Codes, f.Header.Escape, row), 1);
  // Pixel (15, 6) falls into block (3, 1), and 0x80 >> 3 is 0x10.
  EXPECT_EQ(row[0], 0x10);
  ASSERT_EQ(tvr::DecodeRow(f.Levels[1].CodedRow(0), f.Header.Codes, f.Header.Escape, row), 1);
  EXPECT_EQ(row[0], 0x00);
}

TEST(TvrFile, SavedWithPolishLettersAndReadBack) {
  ScratchFolder dir;
  tvr::TTvrFile f = Sheet(40, 30);
  f.Header.Title = "7.125.30.01  Łódź Żółć ąęś";
  f.Header.Remarks = "Uwagi: źdźbło";
  // A power of two is exact in the 6-byte real, so the value can be compared for equality after
  // reading.
  f.Header.MeanError = 0.25;
  std::string error;
  const std::string path = dir / "arkusz.tvr";
  ASSERT_TRUE(tvr::SaveTvrFile(path, f, error)) << error;
  tvr::TTvrFile back;
  ASSERT_EQ(tvr::ReadTvrFile(path, back), TTvrFault::None);
  EXPECT_EQ(back.Header.Title, f.Header.Title);
  EXPECT_EQ(back.Header.Remarks, f.Header.Remarks);
  EXPECT_EQ(back.Header.MeanError, 0.25);
  EXPECT_EQ(back.Levels[0].Data, f.Levels[0].Data);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1) << "no temporary file left";
  EXPECT_EQ(tvr::ReadTvrFile(dir / "none.tvr", back), TTvrFault::CannotRead);
}

TEST(TvrFile, ASaveFailingHalfWayLeavesTheOldFile) {
  ScratchFolder dir;
  const std::string path = dir / "arkusz.tvr";
  tvr::TTvrFile old = Sheet(16, 8);
  std::string error;
  ASSERT_TRUE(tvr::SaveTvrFile(path, old, error));
  const std::string before = ScratchFolder::Get(path);
  for (platform::FaultOp op : {platform::FaultOp::Write, platform::FaultOp::Flush, platform::FaultOp::Rename}) {
    // A different size from the old sheet, so that an overwritten file would show in the
    // comparison.
    tvr::TTvrFile bigger = Sheet(64, 64);
    {
      platform::FaultPlan plan;
      plan.Op = op;
      // The write fault strikes later than the first write, so that the save is already under way.
      plan.Nth = op == platform::FaultOp::Write ? 3 : 1;
      // The inner block ends the fault before the folder and the old file are examined.
      platform::FaultScope fault(plan);
      EXPECT_FALSE(tvr::SaveTvrFile(path, bigger, error));
    }
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ScratchFolder::Get(path), before) << static_cast<int>(op);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1) << static_cast<int>(op);
  }
  EXPECT_FALSE(tvr::SaveTvrFile(dir / "no/such/folder.tvr", old, error));
  EXPECT_EQ(error, "Nie można utworzyć pliku z rastrem");
}

TEST(TvrDateWord, TextAndBack) {
  struct Case {
    const char* text;
    std::uint16_t word;
  };
  const Case cases[] = {
      {"99.12.31", static_cast<std::uint16_t>((99 << 9) | (12 << 5) | 31)},
      {"05.01.02", static_cast<std::uint16_t>((5 << 9) | (1 << 5) | 2)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tvr::DateWordToText(c.word), c.text);
    EXPECT_EQ(tvr::TextToDateWord(c.text), c.word);
  }
  // Single digits and other separators are accepted too.
  EXPECT_EQ(tvr::TextToDateWord("5-1-2"), (5 << 9) | (1 << 5) | 2);
  EXPECT_EQ(tvr::TextToDateWord("05..02"), 0) << "a part without digits";
  EXPECT_EQ(tvr::TextToDateWord(""), 0);
  // Zero is also what unusable text gives, so the word alone cannot tell the two apart.
  EXPECT_EQ(tvr::DateWordToText(0), "00.00.00");
}

}  // namespace
