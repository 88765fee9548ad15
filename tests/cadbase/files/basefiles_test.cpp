/*
 * Pins down the byte layout of the point, parcel, ring and link files by comparing the library's
 * readers and writers with bytes placed by hand. Sample builders come in pairs, one giving the
 * structure and one giving its bytes, so decoding and encoding are each judged against a fixed
 * answer. The tests then go through the file engine or a plain file handle and look at the raw
 * bytes on disk. Damaged input is tested as closely as sound input: a refused call must report
 * failure and leave the data the test names unchanged. Each test runs in its own scratch folder
 * with the engine's status variables reset.
 */
#include "cadbase/files/basefiles.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/file_bytes.h"
#include "common/scratch_folder.h"
#include "foundation/storage/bytes.h"

namespace {


// Hands the double's bit pattern to PutU64 as an integer, so no rounding or conversion touches the
// value. The caller must leave eight bytes free at the offset.
void PutF64At(Bytes& b, std::size_t off, double v) {
  PutU64(b.data() + off, std::bit_cast<std::uint64_t>(v));
}

// A short string put by hand: length byte and code-page bytes.
void PutTextAt(Bytes& b, std::size_t off, const std::string& cp) {
  // Nothing here checks the room: the cast keeps the low 8 bits of the size and the copy runs on
  // for the full length. Callers must pass text that fits its field.
  b[off] = static_cast<std::uint8_t>(cp.size());
  std::memcpy(b.data() + off + 1, cp.data(), cp.size());
}

// The point of the hand-made record below, field by field.
TPointRecord SamplePoint() {
  TPointRecord p;
  // In the structure the number is UTF-8. On disk the last letter is the single code page 1250
  // byte 0xBF, so this text takes 8 bytes in the file.
  p.Number = "12-345/ż";
  p.X = 5512345.25;
  p.Y = -4501234.5;
  p.NumberX = 5512346.0;
  p.NumberY = 4501235.125;
  p.Justification = -7;
  p.Archive = RecordArchived;
  p.Stabilised = 1;
  p.Feature = 42;
  p.LinkCount = 3;
  // LinkCount is 3 but all four slots are compared, so the unused one is set to the zero that its
  // bytes hold in the file.
  p.Links = {11, 0x01020304, 70000, 0};
  p.Document = 0x89ABCDEF;
  p.Created = 0x3A5C6B21;
  p.CreatedBy = 0x1234;
  p.Modified = 0x3A5D0000;
  p.ModifiedBy = 65535;
  p.Archived = 0x3A5E1111;
  p.ArchivedBy = 2;
  p.Changed = 0x3A5D0001;
  return p;
}

// SamplePoint as the file holds it, every field placed at its offset by hand.
Bytes SamplePointBytes() {
  // Starting from zeros matters: the text tail (9 to 19), the gaps at 52 to 59 and 61, and the
  // fourth link at 79 are not set below, and the encoder is expected to write zeros there.
  Bytes b(109, 0);
  PutTextAt(b, 0, std::string("12-345/\xBF"));
  PutF64At(b, 20, 5512345.25);
  PutF64At(b, 28, -4501234.5);
  PutF64At(b, 36, 5512346.0);
  PutF64At(b, 44, 4501235.125);
  // Two's complement in one byte: 256 - 7 = 249 = 0xF9.
  b[60] = 0xF9;  // -7
  b[62] = 1;
  b[63] = 1;
  b[64] = 42;
  // The fields are packed without padding, so from here on many multi-byte values sit at odd
  // offsets. They go in through byte helpers instead of a pointer cast.
  PutU16(b.data() + 65, 3);
  PutU32(b.data() + 67, 11);
  PutU32(b.data() + 71, 0x01020304);
  PutU32(b.data() + 75, 70000);
  PutU32(b.data() + 83, 0x89ABCDEF);
  PutU32(b.data() + 87, 0x3A5C6B21);
  PutU16(b.data() + 91, 0x1234);
  PutU32(b.data() + 93, 0x3A5D0000);
  PutU16(b.data() + 97, 65535);
  PutU32(b.data() + 99, 0x3A5E1111);
  PutU16(b.data() + 103, 2);
  PutU32(b.data() + 105, 0x3A5D0001);
  return b;
}

// Values are chosen to differ from field to field, with a negative NumberY and a negative bound in
// Extent, so that two swapped fields or a lost sign show up in the comparison.
TLotRecord SampleLot() {
  TLotRecord l;
  l.Number = "1.02-123456/7890123456";  // 22 characters: fields of 4, 2, 6, 10
  l.X = 100.5;
  l.Y = 200.25;
  l.NumberX = 101.0;
  l.NumberY = -202.0;
  l.Justification = 5;
  l.Archive = RecordActive;
  l.Extent = {10.0, 20.0, -30.0, 40.0};
  l.RingOffset = 0x00ABCDE4;
  l.RingCount = 65535;
  l.Document = 7;
  l.Created = 0x11111111;
  l.CreatedBy = 3;
  l.Modified = 0x22222222;
  l.ModifiedBy = 4;
  l.Archived = 0;
  l.ArchivedBy = 0;
  l.Changed = 0x33333333;
  return l;
}

// The parcel record has a 25-character number field, so X starts at 26 instead of 20. Bytes 123 to
// 128 stay zero and hold the sample's empty Archived and ArchivedBy, between ModifiedBy at 121 and
// Changed at 129.
Bytes SampleLotBytes() {
  Bytes b(133, 0);
  PutTextAt(b, 0, "1.02-123456/7890123456");
  PutF64At(b, 26, 100.5);
  PutF64At(b, 34, 200.25);
  PutF64At(b, 42, 101.0);
  PutF64At(b, 50, -202.0);
  b[66] = 5;
  b[68] = 0;
  PutF64At(b, 69, 10.0);
  PutF64At(b, 77, 20.0);
  PutF64At(b, 85, -30.0);
  PutF64At(b, 93, 40.0);
  PutU32(b.data() + 101, 0x00ABCDE4);
  PutU16(b.data() + 105, 65535);
  PutU32(b.data() + 107, 7);
  PutU32(b.data() + 111, 0x11111111);
  PutU16(b.data() + 115, 3);
  PutU32(b.data() + 117, 0x22222222);
  PutU16(b.data() + 121, 4);
  PutU32(b.data() + 129, 0x33333333);
  return b;
}

// Gives each test a fresh scratch folder, as googletest builds a new fixture object per test.
// Tests can therefore reuse the real data file names without meeting each other's files.
class BaseFilesTest : public ::testing::Test {
 protected:
  // These variables live outside the fixture and would otherwise carry an error or a mode from one
  // test into the next.
  void SetUp() override {
    DBMultiUser = false;
    DBErrorCode = 0;
    DBOk = true;
  }
  std::string PathOf(const std::string& name) const { return scratch_ / name; }

  // A plain file with the given bytes, opened for reading and writing.
  platform::File OpenPlain(const std::string& name, const Bytes& bytes) {
    WriteBytes(PathOf(name), bytes);
    platform::File f;
    // An ASSERT macro returns without a value and so cannot be used in a function that returns a
    // File. Sharing is left open because tests read the same path with ReadBytes while this handle
    // is still in use.
    EXPECT_TRUE(
        f.Open(PathOf(name), platform::FileAccess::ReadWrite, platform::FileShare::DenyNone));
    return f;
  }

  ScratchFolder scratch_;
};

// --- Records --------------------------------------------------------------------

TEST_F(BaseFilesTest, PointRecordReadFromHandMadeBytesAndWrittenBackByteForByte) {
  // Both directions are compared with the hand-made bytes. A plain round trip would pass even if
  // encoder and decoder shared the same wrong offset.
  const Bytes hand = SamplePointBytes();
  TPointRecord read;
  DecodePointRecord(hand.data(), read);
  EXPECT_EQ(read, SamplePoint());

  // The 0xEE fill exposes a byte the encoder skips: it would stay 0xEE where the expected record
  // has zero.
  Bytes written(109, 0xEE);
  ASSERT_TRUE(EncodePointRecord(SamplePoint(), written.data()));
  EXPECT_EQ(written, hand);
}

TEST_F(BaseFilesTest, LotRecordReadFromHandMadeBytesAndWrittenBackByteForByte) {
  const Bytes hand = SampleLotBytes();
  TLotRecord read;
  DecodeLotRecord(hand.data(), read);
  EXPECT_EQ(read, SampleLot());

  Bytes written(133, 0xEE);
  ASSERT_TRUE(EncodeLotRecord(SampleLot(), written.data()));
  EXPECT_EQ(written, hand);
}

TEST_F(BaseFilesTest, ReservedBytesAndTextTailAreNotSignificantAndWrittenAsZero) {
  Bytes point = SamplePointBytes();
  // The length byte is 8, so the text ends at byte 8 and the tail runs from 9 to 19.
  for (std::size_t i = 9; i < 20; ++i) point[i] = 0xA5;  // after the text
  for (std::size_t i = 52; i < 60; ++i) point[i] = 0xA5;
  point[61] = 0xA5;
  TPointRecord p;
  DecodePointRecord(point.data(), p);
  EXPECT_EQ(p, SamplePoint());

  Bytes lot = SampleLotBytes();
  for (std::size_t i = 58; i < 66; ++i) lot[i] = 0x5A;
  lot[67] = 0x5A;
  TLotRecord l;
  DecodeLotRecord(lot.data(), l);
  EXPECT_EQ(l, SampleLot());

  // The record decoded from the dirtied bytes is encoded again. The junk must not have been
  // carried along, so the result equals the clean sample.
  Bytes again(133, 0xEE);
  ASSERT_TRUE(EncodeLotRecord(l, again.data()));
  EXPECT_EQ(again, SampleLotBytes());
}

TEST_F(BaseFilesTest, LengthByteAboveTheFieldReadsTheWholeField) {
  Bytes b(109, 0);
  // A length of 200 is cut to the 19 characters the field can hold, and the record is still read.
  b[0] = 200;
  for (std::size_t i = 1; i < 20; ++i) b[i] = 'A';
  b[20] = 'Z';  // the first byte of X, never part of the number
  TPointRecord p;
  DecodePointRecord(b.data(), p);
  EXPECT_EQ(p.Number, std::string(19, 'A'));

  Bytes l(133, 0);
  // Here the length is just one above the 25 characters of the field. Byte 26 already belongs to X
  // but is also set to 'B', so reading one character too many would give 26 of them.
  l[0] = 26;
  for (std::size_t i = 1; i < 27; ++i) l[i] = 'B';
  TLotRecord lot;
  DecodeLotRecord(l.data(), lot);
  EXPECT_EQ(lot.Number, std::string(25, 'B'));
}

TEST_F(BaseFilesTest, NumbersThatDoNotFitTheirFieldAreRefused) {
  struct Case {
    std::string number;
    std::size_t width;
    bool fits;
  };
  const Case cases[] = {
      {std::string(19, '9'), 19, true},
      {std::string(20, '9'), 19, false},
      {"ąćęłńóśźżĄĆĘŁŃÓŚŹŻ€x", 19, false},  // 20 code-page characters
      {"ąćęłńóśźżĄĆĘŁŃÓŚŹŻ€", 19, true},    // 19, though 39 bytes of UTF-8
      {"12/\xE6\x97\xA5", 19, false},       // a character code page 1250 lacks
      {"12/\xFF", 19, false},               // no UTF-8
      {std::string(25, '1'), 25, true},
      {std::string(26, '1'), 25, false},
  };
  // The width picks the record type: 19 goes through the point encoder and 25 through the parcel
  // encoder. FitsStringField and the encoder must agree on every case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(FitsStringField(c.number, c.width), c.fits);
    if (c.width == 19) {
      TPointRecord p;
      p.Number = c.number;
      Bytes b(109, 0xEE);
      EXPECT_EQ(EncodePointRecord(p, b.data()), c.fits);
      // A refused number must leave the whole output buffer as it was, so the encoder has to check
      // the text before it writes its first byte.
      if (!c.fits) {
        EXPECT_EQ(b, Bytes(109, 0xEE));
      }
    } else {
      TLotRecord l;
      l.Number = c.number;
      Bytes b(133, 0xEE);
      EXPECT_EQ(EncodeLotRecord(l, b.data()), c.fits);
      if (!c.fits) {
        EXPECT_EQ(b, Bytes(133, 0xEE));
      }
    }
  }
}

// Byte 0 of a record is the length of its number, so adding a record must
// not touch it (a status byte of 0 would empty every number).
TEST_F(BaseFilesTest, RecordsAddedThroughTheEngineKeepTheirBytes) {
  TDataFile points;
  // A new file starts with one record-sized header as record 0, so the first record added gets
  // number 1.
  MakeFile(points, nullptr, PathOf(PointsDataFileName), PointRecSize, false, true);
  ASSERT_TRUE(points.IsOpen);
  TPointRecord second = SamplePoint();
  second.Number = "7";
  std::int32_t n1 = 0, n2 = 0;
  ASSERT_TRUE(AddPointRecord(points, SamplePoint(), n1));
  ASSERT_TRUE(AddPointRecord(points, second, n2));
  EXPECT_EQ(n1, 1);
  EXPECT_EQ(n2, 2);
  TPointRecord back;
  ASSERT_TRUE(ReadPointRecord(points, 1, back));
  EXPECT_EQ(back, SamplePoint());
  second.Feature = 99;
  // Rewrites record 2 in place, so the file must still hold three records when its size is checked
  // below.
  ASSERT_TRUE(WritePointRecord(points, 2, second));
  CloseFile(points);

  TDataFile lots;
  MakeFile(lots, nullptr, PathOf(LotsDataFileName), LotRecSize, false, true);
  std::int32_t l1 = 0;
  ASSERT_TRUE(AddLotRecord(lots, SampleLot(), l1));
  EXPECT_EQ(l1, 1);
  CloseFile(lots);

  const Bytes pf = ReadBytes(PathOf(PointsDataFileName));
  // Header plus two records, 3 * 109 = 327 bytes. Record n starts at n * 109, so record 1 covers
  // 109 to 217 and record 2 starts at 218.
  ASSERT_EQ(pf.size(), 3u * 109);
  EXPECT_EQ(Bytes(pf.begin() + 109, pf.begin() + 218), SamplePointBytes());
  EXPECT_EQ(pf[218], 1);  // "7"
  EXPECT_EQ(pf[218 + 64], 99);
  const Bytes lf = ReadBytes(PathOf(LotsDataFileName));
  ASSERT_EQ(lf.size(), 2u * 133);
  EXPECT_EQ(Bytes(lf.begin() + 133, lf.end()), SampleLotBytes());
}

TEST_F(BaseFilesTest, RecordOutsideItsFileIsAFailedReadOfThatRecord) {
  TDataFile lots;
  MakeFile(lots, nullptr, PathOf(LotsDataFileName), LotRecSize, false, true);
  std::int32_t n = 0;
  ASSERT_TRUE(AddLotRecord(lots, SampleLot(), n));
  TLotRecord l;
  l.Number = "untouched";
  // 0 is the header, 2 is one past the last record, and 0x7FFFFFFF times the record size of 133
  // does not fit in 32 bits, so the range check must not rely on a 32-bit product.
  for (std::int32_t bad : {0, -1, 2, 0x7FFFFFFF}) {
    SCOPED_TRACE(bad);
    // Cleared on each pass, so the error code seen below comes from this read and not from the one
    // before.
    DBErrorCode = 0;
    EXPECT_FALSE(ReadLotRecord(lots, bad, l));
    EXPECT_EQ(DBErrorCode, DBErrRead);
    EXPECT_EQ(l.Number, "untouched");
  }
  DBErrorCode = 0;
  // Record 0 is the header, and writing a parcel over it would destroy the file's own data.
  EXPECT_FALSE(WriteLotRecord(lots, 0, SampleLot()));
  EXPECT_EQ(DBErrorCode, DBErrWrite);
  TLotRecord tooLong = SampleLot();
  tooLong.Number = std::string(26, '1');
  EXPECT_FALSE(AddLotRecord(lots, tooLong, n));
  // The refused add changes neither the number from the earlier successful add nor the file.
  // FileLen counts the header too, so 2 means one parcel.
  EXPECT_EQ(n, 1);
  EXPECT_EQ(FileLen(lots), 2);
  CloseFile(lots);
}

// --- User header ------------------------------------------------------------------

TEST_F(BaseFilesTest, UserHeaderIsZeroForDefaultFormatsAndHoldsAnOtherParcelFormat) {
  struct Case {
    TNumberFormat lots;
    Bytes lotHeader;
  };
  // The stored header is five bytes, a kind byte and four widths. The default format is stored as
  // five zeros, and another format as kind 1 followed by its widths.
  const Case cases[] = {
      {kDefaultLotNumberFormat, {0, 0, 0, 0, 0}},
      {{5, 2, 5, 10}, {1, 5, 2, 5, 10}},
  };
  for (const Case& c : cases) {
    // The byte is widened to int because a uint8_t would be printed as a character.
    SCOPED_TRACE(int{c.lotHeader[0]});
    TDataFile lots, points;
    MakeFile(lots, nullptr, PathOf(LotsDataFileName), LotRecSize, false, true);
    MakeFile(points, nullptr, PathOf(PointsDataFileName), PointRecSize, false, true);
    EXPECT_EQ(WriteNumberFormat(lots, TBaseFileKind::Lots, c.lots), TFormatResult::Ok);
    EXPECT_EQ(WriteNumberFormat(points, TBaseFileKind::Points, kDefaultPointNumberFormat),
              TFormatResult::Ok);
    CloseFile(lots);
    CloseFile(points);

    const Bytes lf = ReadBytes(PathOf(LotsDataFileName));
    const Bytes pf = ReadBytes(PathOf(PointsDataFileName));
    // The user header sits at bytes 16 to 20 of record 0.
    EXPECT_EQ(Bytes(lf.begin() + 16, lf.begin() + 21), c.lotHeader);
    EXPECT_EQ(Bytes(pf.begin() + 16, pf.begin() + 21), Bytes(5, 0));

    // The file is opened again so that the format has to come from the stored header. In the
    // default case five zeros must turn back into the default widths.
    OpenFile(lots, nullptr, PathOf(LotsDataFileName), LotRecSize, false, true, false);
    TNumberFormat w{};
    EXPECT_EQ(ReadNumberFormat(lots, TBaseFileKind::Lots, w), TFormatResult::Ok);
    EXPECT_EQ(w, c.lots);
    CloseFile(lots);
  }
}

TEST_F(BaseFilesTest, StoredHeadersAreCheckedAgainstTheirFile) {
  struct Case {
    TBaseFileKind kind;
    Bytes header;
    bool valid;
    TNumberFormat widths;
  };
  // The accepted point widths add up to 16 (2 + 6 + 6 + 2), while 4 + 4 + 6 + 3 = 17 is refused.
  // The kind byte is checked as well: kind 2 fails even with widths that add up to 22, as 5 + 2 +
  // 5 + 10 does in the test above.
  const Case cases[] = {
      {TBaseFileKind::Points,
       {0, 9, 9, 9, 9},
       true,
       kDefaultPointNumberFormat},                                 // widths only with kind 1
      {TBaseFileKind::Points, {1, 4, 4, 6, 3}, false, {}},  // sum 17
      {TBaseFileKind::Points, {1, 2, 6, 6, 2}, true, {2, 6, 6, 2}},
      {TBaseFileKind::Lots, {1, 4, 4, 6, 2}, false, {}},  // a point format in a parcel file
      {TBaseFileKind::Lots, {2, 4, 2, 6, 10}, false, {}},
      {TBaseFileKind::Lots, {1, 255, 255, 255, 65}, false, {}},  // sums past a byte
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.header));
    // Filled with 7s so that a refused header can be seen to leave the caller's widths alone.
    TNumberFormat w{7, 7, 7, 7};
    EXPECT_EQ(DecodeNumberFormatHeader(c.kind, c.header.data(), w), c.valid);
    const TNumberFormat untouched{7, 7, 7, 7};
    EXPECT_EQ(w, c.valid ? c.widths : untouched);

    const bool lots = c.kind == TBaseFileKind::Lots;
    const std::string path = PathOf(lots ? LotsDataFileName : PointsDataFileName);
    const std::uint16_t size = lots ? LotRecSize : PointRecSize;
    // The header record is built by hand because WriteNumberFormat refuses invalid widths and
    // could not produce the bad cases. The record size goes in at offset 12 and the user header at
    // 16.
    Bytes file(size, 0);
    PutU32(file.data(), 0xFFFFFFFF);
    PutU16(file.data() + 12, size);
    std::copy(c.header.begin(), c.header.end(), file.begin() + 16);
    WriteBytes(path, file);
    TDataFile f;
    OpenFile(f, nullptr, path, size, false, true, false);
    ASSERT_TRUE(f.IsOpen);
    EXPECT_EQ(ReadNumberFormat(f, c.kind, w), c.valid ? TFormatResult::Ok : TFormatResult::Invalid);
    CloseFile(f);
  }
}

TEST_F(BaseFilesTest, InvalidWidthsAreNotWritten) {
  TDataFile points;
  MakeFile(points, nullptr, PathOf(PointsDataFileName), PointRecSize, false, true);
  EXPECT_EQ(WriteNumberFormat(points, TBaseFileKind::Points, {4, 4, 6, 3}), TFormatResult::Invalid);
  // Widths valid for parcels are still refused for a point file, so the kind passed in must match
  // the file being written.
  EXPECT_EQ(WriteNumberFormat(points, TBaseFileKind::Points, kDefaultLotNumberFormat),
            TFormatResult::Invalid);
  CloseFile(points);
  const Bytes pf = ReadBytes(PathOf(PointsDataFileName));
  // Both refusals happened before anything was written: the header still holds the zeros of a new
  // file.
  EXPECT_EQ(Bytes(pf.begin() + 16, pf.begin() + 21), Bytes(5, 0));
}

// --- Rings --------------------------------------------------------------------------

// Two rings by hand: at 0 a parcel of five points (six entries), at 24 a
// triangle (four entries); then a ring whose last entry is not its first.
Bytes SampleRings() {
  Bytes b;
  auto put = [&](std::uint32_t v) {
    // Grows the buffer by one entry first, then fills the last four bytes. The rings thus start at
    // 0, 6 * 4 = 24 and 24 + 16 = 40, and the file ends at 52.
    b.resize(b.size() + 4);
    PutU32(b.data() + b.size() - 4, v);
  };
  for (std::uint32_t v : {3u, 9u, 4u, 100000u, 5u, 3u}) put(v);
  for (std::uint32_t v : {8u, 1u, 2u, 8u}) put(v);
  for (std::uint32_t v : {6u, 7u, 8u}) put(v);
  return b;
}

TEST_F(BaseFilesTest, RingsAreReadFromTheFileAndFromItsImage) {
  const Bytes rings = SampleRings();
  platform::File file = OpenPlain(RingFileName, rings);
  struct Case {
    std::uint32_t offset;
    std::uint16_t count;
    TRingResult result;
    std::vector<std::uint32_t> entries;
  };
  // An offset is in bytes and a count in entries, so 44 with 3 entries would end at 56, past 52.
  // For 0xFFFFFFFC with 2 entries the end wraps to 4 in 32 bits, so the bounds check needs wider
  // arithmetic. A ring that is not closed still delivers its entries, and a count of 0 is a valid
  // empty ring.
  const Case cases[] = {
      {0, 6, TRingResult::Ok, {3, 9, 4, 100000, 5, 3}},
      {24, 4, TRingResult::Ok, {8, 1, 2, 8}},
      {40, 3, TRingResult::NotClosed, {6, 7, 8}},
      {40, 0, TRingResult::Ok, {}},
      {44, 3, TRingResult::Unreadable, {}},          // runs past the end
      {52, 1, TRingResult::Unreadable, {}},          // starts at the end
      {0xFFFFFFFC, 2, TRingResult::Unreadable, {}},  // far outside
      {0, 65535, TRingResult::Unreadable, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.offset) + "/" + std::to_string(c.count));
    // The 42 is a leftover that must be gone after each call, including the calls that fail.
    std::vector<std::uint32_t> entries{42};
    EXPECT_EQ(ReadRing(file, c.offset, c.count, entries), c.result);
    EXPECT_EQ(entries, c.entries);
    entries = {42};
    // The overload working on an image in memory must give the same result and the same entries as
    // the one reading the file.
    EXPECT_EQ(ReadRing(std::span<const std::uint8_t>(rings), c.offset, c.count, entries), c.result);
    EXPECT_EQ(entries, c.entries);
  }
}

TEST_F(BaseFilesTest, RingsAreAppendedOnWholeEntriesAndRewrittenOnlyInPlace) {
  // A file whose last ring was cut short by a failed write.
  Bytes torn = SampleRings();
  // Leaves six whole entries (24 bytes) and 2 bytes of a seventh. The next append must start at
  // 28, the next multiple of 4, since reading from 26 would mix stray bytes into entries.
  torn.resize(26);
  platform::File file = OpenPlain(RingFileName, torn);
  const std::vector<std::uint32_t> ring{10, 11, 12, 10};
  std::uint32_t offset = 0;
  ASSERT_TRUE(AppendRing(file, ring, offset));
  EXPECT_EQ(offset, 28u);
  std::uint32_t next = 0;
  ASSERT_TRUE(AppendRing(file, ring, next));
  EXPECT_EQ(next, 44u);

  // A point got a new record number: its slot is rewritten.
  const std::vector<std::uint32_t> renumbered{10, 77, 12, 10};
  ASSERT_TRUE(WriteRing(file, offset, renumbered));
  std::vector<std::uint32_t> back;
  EXPECT_EQ(ReadRing(file, offset, 4, back), TRingResult::Ok);
  EXPECT_EQ(back, renumbered);
  // The neighbouring ring, which starts right where the rewritten one ends (28 + 16 = 44), must be
  // unchanged.
  EXPECT_EQ(ReadRing(file, next, 4, back), TRingResult::Ok);
  EXPECT_EQ(back, ring);

  // Nothing outside the file is written over, and no ring is too long.
  const Bytes before = ReadBytes(PathOf(RingFileName));
  // The file is 60 bytes long, so 52 + 16 = 68 would run past its end. WriteRing only replaces
  // existing bytes and growing the file is left to AppendRing. In the next call 0xFFFFFFF0 + 16
  // wraps to 0 in 32 bits.
  EXPECT_FALSE(WriteRing(file, 52, ring));
  EXPECT_FALSE(WriteRing(file, 0xFFFFFFF0, ring));
  // One more than 65535, the largest count a 16-bit RingCount can hold.
  const std::vector<std::uint32_t> huge(65536, 1);
  EXPECT_FALSE(AppendRing(file, huge, offset));
  EXPECT_FALSE(WriteRing(file, 0, huge));
  EXPECT_EQ(ReadBytes(PathOf(RingFileName)), before);
  EXPECT_EQ(before.size(), 60u);
}

// --- Links ----------------------------------------------------------------------------

// A chain as a writer starts it when a point gets its fifth link: the four
// inline links 21, 22, 23, 24 in nodes at 8, 16, 24, 32 (each pointing to the
// one before, the first ending the chain), then the new link 25 at 40, the
// head. Offset 0 holds a node that fell out of use.
Bytes SampleLinks() {
  Bytes b(48, 0);
  // A node is 8 bytes, the parcel first and then the offset of the next node. All nodes here start
  // at multiples of 8.
  auto node = [&](std::uint32_t at, std::uint32_t lot, std::uint32_t next) {
    PutU32(b.data() + at, lot);
    PutU32(b.data() + at + 4, next);
  };
  node(0, 99, 0xFFFFFFFF);
  node(8, 21, 0xFFFFFFFF);
  node(16, 22, 8);
  node(24, 23, 16);
  node(32, 24, 24);
  node(40, 25, 32);
  return b;
}

// Builds a point whose first link slot is the offset of the chain's head, as it is once there are
// more than four links. The other slots hold filler, so a reader that used them would give wrong
// parcels or fail.
TPointRecord PointWithChain(std::uint32_t head, std::uint16_t count) {
  TPointRecord p;
  p.Number = "1";
  p.LinkCount = count;
  p.Links = {head, 0xDEADBEEF, 0xDEADBEEF, 0xDEADBEEF};
  return p;
}

TEST_F(BaseFilesTest, FiveNodeChainIsWalkedNewestFirst) {
  const Bytes links = SampleLinks();
  platform::File file = OpenPlain(LinkFileName, links);
  const std::vector<std::uint32_t> expected{25, 24, 23, 22, 21};
  std::vector<std::uint32_t> lots;
  EXPECT_TRUE(ReadPointLinks(PointWithChain(40, 5), file, lots));
  EXPECT_EQ(lots, expected);
  EXPECT_TRUE(ReadPointLinks(PointWithChain(40, 5), std::span<const std::uint8_t>(links), lots));
  EXPECT_EQ(lots, expected);

  std::vector<TLinkChainItem> items;
  ASSERT_TRUE(ReadLinkChain(file, 40, 5, items));
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0].Offset, 40u);
  EXPECT_EQ(items[4].Offset, 8u);
  EXPECT_EQ(items[4].Node.Next, LinkChainEnd);

  // Exactly the count of nodes is walked, whatever the last next says.
  ASSERT_TRUE(ReadLinkChain(file, 40, 3, items));
  ASSERT_EQ(items.size(), 3u);
  // The last item is the node at 24, whose next is 16 and not the end mark. The count alone
  // stopped the walk.
  EXPECT_EQ(items[2].Node, (TLinkNode{23, 16}));
}

TEST_F(BaseFilesTest, InlineLinksNeedNoLinkFile) {
  platform::File none;  // not open: must not be read
  // Up to four links the slots hold the parcels themselves, so the head passed here is replaced by
  // real values on the next line. Success with a file that is not open shows that this path does
  // not depend on it.
  TPointRecord p = PointWithChain(31, 4);
  p.Links = {31, 32, 33, 34};
  std::vector<std::uint32_t> lots;
  EXPECT_TRUE(ReadPointLinks(p, none, lots));
  EXPECT_EQ(lots, (std::vector<std::uint32_t>{31, 32, 33, 34}));
  p.LinkCount = 2;
  EXPECT_TRUE(ReadPointLinks(p, none, lots));
  EXPECT_EQ(lots, (std::vector<std::uint32_t>{31, 32}));
  // The vector still holds two parcels from the call before, so it must be emptied for a point
  // without links.
  p.LinkCount = 0;
  EXPECT_TRUE(ReadPointLinks(p, none, lots));
  EXPECT_TRUE(lots.empty());
}

TEST_F(BaseFilesTest, DamagedChainsEndAsAFailedReadOfThatPoint) {
  Bytes links = SampleLinks();
  // 48: a node pointing to itself; 56: a pair pointing to each other
  // (56 -> 64 -> 56); 72: a node whose next lies past the end of the file.
  links.resize(88, 0);
  PutU32(links.data() + 48, 31);
  PutU32(links.data() + 52, 48);
  PutU32(links.data() + 56, 32);
  PutU32(links.data() + 60, 64);
  PutU32(links.data() + 64, 33);
  PutU32(links.data() + 68, 56);
  PutU32(links.data() + 72, 34);
  PutU32(links.data() + 76, 4000);
  PutU32(links.data() + 80, 35);
  PutU32(links.data() + 84, 0xFFFFFFF8);  // at the edge of 32-bit offsets
  // The node at 80 keeps 6 of its 8 bytes. Its parcel is complete but its next is not, so the
  // whole node counts as unreadable and contributes no link.
  links.resize(86);                       // and the file ends inside the node at 80
  platform::File file = OpenPlain(LinkFileName, links);
  struct Case {
    std::uint32_t head;
    std::uint16_t count;
    std::vector<std::uint32_t> before;  // the links read before the failure
  };
  // A chain must supply as many nodes as the count asks for. The pair at 56 and 64 stops when 56
  // comes up a second time, after two links, instead of going round 65535 times.
  const Case cases[] = {
      {40, 6, {25, 24, 23, 22, 21}},  // the chain ends before its count
      {48, 5, {31}},                  // loops on itself
      {56, 65535, {32, 33}},          // loops through two nodes
      {72, 5, {34}},                  // next node past the end of the file
      {80, 5, {}},                    // the head node is cut short
      {4000, 5, {}},                  // head past the end
      {0xFFFFFFFF, 5, {}},            // head is the end mark
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.head) + "/" + std::to_string(c.count));
    std::vector<std::uint32_t> lots{42};
    EXPECT_FALSE(ReadPointLinks(PointWithChain(c.head, c.count), file, lots));
    // Links read before the damage are kept although the call fails, and the old 42 is dropped. A
    // caller must go by the return value, since the vector may hold part of a chain.
    EXPECT_EQ(lots, c.before);
    lots = {42};
    EXPECT_FALSE(ReadPointLinks(PointWithChain(c.head, c.count),
                                std::span<const std::uint8_t>(links), lots));
    EXPECT_EQ(lots, c.before);
  }
}

TEST_F(BaseFilesTest, NodesAreAppendedOnWholeNodesAndRewrittenOnlyInPlace) {
  Bytes torn = SampleLinks();
  // Five whole nodes take 40 bytes and 5 bytes of the sixth remain. The append skips to the next
  // multiple of 8, which is 48.
  torn.resize(45);
  platform::File file = OpenPlain(LinkFileName, torn);
  std::uint32_t offset = 0;
  ASSERT_TRUE(AppendLinkNode(file, {26, 40}, offset));
  EXPECT_EQ(offset, 48u);
  TLinkNode node;
  ASSERT_TRUE(ReadLinkNode(file, 48, node));
  EXPECT_EQ(node, (TLinkNode{26, 40}));

  // Shortening a chain rewrites the node before the one dropped.
  ASSERT_TRUE(WriteLinkNode(file, 24, {23, 8}));
  std::vector<TLinkChainItem> items;
  ASSERT_TRUE(ReadLinkChain(file, 24, 2, items));
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1].Offset, 8u);
  EXPECT_EQ(items[1].Node.Lot, 21u);

  const Bytes before = ReadBytes(PathOf(LinkFileName));
  EXPECT_EQ(before.size(), 56u);
  // After the append the file is 56 bytes long. A write at 56 would make it grow, and one at 52
  // would need bytes up to 60, so both are refused.
  EXPECT_FALSE(WriteLinkNode(file, 56, {1, 2}));
  EXPECT_FALSE(WriteLinkNode(file, 52, {1, 2}));
  EXPECT_FALSE(ReadLinkNode(file, 52, node));
  EXPECT_EQ(ReadBytes(PathOf(LinkFileName)), before);

  Bytes bytes(8);
  EncodeLinkNode({0x01020304, LinkChainEnd}, bytes.data());
  // Low byte first: 0x01020304 is stored as 4, 3, 2, 1, and the end mark as four 0xFF bytes.
  EXPECT_EQ(bytes, (Bytes{4, 3, 2, 1, 0xFF, 0xFF, 0xFF, 0xFF}));
}

}  // namespace
