/*
 * Pins down the stored bytes of object and element records, the index keys built from them, the
 * checks that mark a record bad or blank, and the stored form of object dates. The layout tests
 * fill a record, encode it into a byte array, compare slices at fixed offsets with bytes built by
 * the small helpers, then decode the array and compare with what went in. The key, check and date
 * tests call their functions directly on boundary values. The tests share no state, so their order
 * does not matter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "foundation/storage/real48.h"
#include "platform/files/codepage.h"
#include "topo/store/objrecords.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::string Hex(std::string_view s) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  // The unsigned type matters: a plain char may be signed, and a byte such as 0xFF would then give
  // a negative index into the digits.
  for (unsigned char c : s) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

Bytes Real48(double v) {
  const TReal48Bytes b = DoubleToReal48(v);
  return Bytes(b.begin(), b.end());
}

// There is no bounds check, so the caller must keep at + n within the array.
Bytes Slice(const std::uint8_t* p, std::size_t at, std::size_t n) { return Bytes(p + at, p + at + n); }

// A length byte and the code-page characters of a text.
Bytes Field(const std::string& utf8) {
  // The length is counted after conversion: "Łąka-12" has 9 bytes in UTF-8 but 7 in the code page,
  // so its length byte is 7.
  const std::string cp = platform::Utf8ToCp1250(utf8);
  Bytes b{static_cast<std::uint8_t>(cp.size())};
  b.insert(b.end(), cp.begin(), cp.end());
  return b;
}

}  // namespace

// Multi-byte numbers lie low byte first. Texts sit in fixed fields of a length byte plus 4, 24 and
// 11 characters, at offsets 5, 10 and 35, so a short text never shifts the field after it.
TEST(ObjectRecordLayout, EveryFieldLiesAtItsOffset) {
  TObjectRecord r;
  r.Parent = 0x01020304;
  r.BaseType = "~BUD";
  r.Identifier = "Łąka-12";
  r.Code = "BUDYNEK";
  r.Created = 0xA1B2;
  r.Modified = 0xC3D4;
  r.Source = 5;
  r.User = 0x0102;
  r.ObjectType = ObjectArea;
  r.FieldType = 3;
  r.VolumeKind = 2;
  r.Values = {1.5, -2.25, 1e6};
  std::uint8_t b[ObjectRecSize];
  ASSERT_TRUE(EncodeObjectRecord(r, b));
  EXPECT_EQ(b[0], 0);
  EXPECT_EQ(Slice(b, 1, 4), (Bytes{4, 3, 2, 1}));
  EXPECT_EQ(Slice(b, 5, 5), Field("~BUD"));
  const Bytes id = Field("Łąka-12");
  EXPECT_EQ(Slice(b, 10, id.size()), id);
  // Offset 10 holds the length and 11 the first letter, so the second letter is at 12.
  EXPECT_EQ(b[10 + 1 + 1], 0xB9) << "ą in code page 1250";
  EXPECT_EQ(Slice(b, 35, 8), Field("BUDYNEK"));
  EXPECT_EQ(Slice(b, 47, 4), (Bytes{0xB2, 0xA1, 0xD4, 0xC3}));
  EXPECT_EQ(Slice(b, 51, 6), (Bytes{5, 2, 1, ObjectArea, 3, 2}));
  EXPECT_EQ(Slice(b, 57, 6), Real48(1.5));
  EXPECT_EQ(Slice(b, 63, 6), Real48(-2.25));
  EXPECT_EQ(Slice(b, 69, 6), Real48(1e6));
  TObjectRecord back;
  DecodeObjectRecord(b, back);
  // Decoding also fills ValueArea, which was never set in r, so it is copied across before the
  // whole records are compared.
  r.ValueArea = back.ValueArea;
  EXPECT_EQ(back, r);
}

// The value area by field type: which Real48 and which string[N] each type
// writes, and what reads back.
TEST(ObjectRecordLayout, ValueAreaByFieldType) {
  struct Case {
    std::uint8_t Type;
    int Numbers;
    std::size_t TextAt;  // offset in the record, 0: no text
    std::size_t TextWidth;
  };
  // Each text ends at the same place, offset 75: type 4 has 69 + 1 + 5, type 5 has 63 + 1 + 11 and
  // type 6 has 57 + 1 + 17.
  const Case cases[] = {{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 2, 0, 0}, {3, 3, 0, 0},
                        {4, 2, 69, 5}, {5, 1, 63, 11}, {6, 0, 57, 17}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Type));
    TObjectRecord r;
    r.Code = "K";
    r.FieldType = c.Type;
    // These values are exact in binary, so they survive the trip through Real48 and can be
    // compared for equality.
    r.Values = {10.5, 20.25, 30.125};
    r.Text = c.TextWidth ? std::string(c.TextWidth, 'x') : "";
    std::uint8_t b[ObjectRecSize];
    ASSERT_TRUE(EncodeObjectRecord(r, b));
    for (int i = 0; i < c.Numbers; ++i) EXPECT_EQ(Slice(b, 57 + 6 * i, 6), Real48(r.Values[i])) << i;
    if (c.TextWidth) EXPECT_EQ(Slice(b, c.TextAt, c.TextWidth + 1), Field(r.Text));
    if (c.Type == 0) EXPECT_EQ(Slice(b, 57, 18), Bytes(18, 0));
    TObjectRecord back;
    DecodeObjectRecord(b, back);
    // Numbers the field type does not store come back as 0, not as leftovers: for type 5, 20.25
    // and 30.125 are lost.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(back.Values[i], i < c.Numbers ? r.Values[i] : 0.0) << i;
    EXPECT_EQ(back.Text, r.Text);
    // A text one character too long is refused, nothing written.
    if (c.TextWidth) {
      r.Text += "y";
      std::uint8_t untouched[ObjectRecSize] = {};
      EXPECT_FALSE(EncodeObjectRecord(r, untouched));
      EXPECT_EQ(Slice(untouched, 0, ObjectRecSize), Bytes(ObjectRecSize, 0));
    }
  }
}

TEST(ObjectRecordLayout, FieldsThatCannotBeStoredAreRefused) {
  TObjectRecord good;
  good.Code = "ABC";
  // Type 1 stores the first number, which lets the cases on Values[0] reach the number conversion.
  good.FieldType = 1;
  std::uint8_t b[ObjectRecSize];
  ASSERT_TRUE(EncodeObjectRecord(good, b));
  // Each change is made to a fresh copy of the good record, so a refusal has one cause.
  auto refused = [&](auto change) {
    TObjectRecord r = good;
    change(r);
    return !EncodeObjectRecord(r, b);
  };
  EXPECT_TRUE(refused([](TObjectRecord& r) { r.Identifier = std::string(25, 'a'); }));
  EXPECT_FALSE(refused([](TObjectRecord& r) { r.Identifier = std::string(24, 'a'); }));
  EXPECT_TRUE(refused([](TObjectRecord& r) { r.Code = "ABCDEFGHIJKL"; }));
  EXPECT_TRUE(refused([](TObjectRecord& r) { r.BaseType = "~ABCD"; }));
  EXPECT_TRUE(refused([](TObjectRecord& r) { r.Identifier = "日本"; }));
  EXPECT_TRUE(refused([](TObjectRecord& r) { r.Values[0] = std::numeric_limits<double>::quiet_NaN(); }));
  // Finite as a double, but far beyond the largest Real48, about 1.7e38.
  EXPECT_TRUE(refused([](TObjectRecord& r) { r.Values[0] = 1e300; }));
}

// Length bytes of 255 exceed each field's width, so decoding must stop at 4, 24 and 11 characters
// instead of running into the next field. Sizes are taken in the code page, as a character may
// need several bytes in UTF-8.
TEST(ObjectRecordLayout, HostileLengthBytesReadTheWholeField) {
  std::uint8_t b[ObjectRecSize];
  for (std::size_t i = 0; i < ObjectRecSize; ++i) b[i] = 0xFF;
  TObjectRecord r;
  DecodeObjectRecord(b, r);
  EXPECT_EQ(platform::Utf8ToCp1250(r.BaseType).size(), 4u);
  EXPECT_EQ(platform::Utf8ToCp1250(r.Identifier).size(), 24u);
  EXPECT_EQ(platform::Utf8ToCp1250(r.Code).size(), 11u);
  EXPECT_EQ(r.Values, (std::array<double, 3>{}));  // field type 255 has none
}

// The header takes 7 bytes, as does each entry, so entry n, counted from 1, starts at 7 * n. The
// eighth ends at 62 and the link follows at 63.
TEST(ElementRecordLayout, EntriesAtSevenTimesTheirNumberAndTheNextLink) {
  TObjectElementRecord r;
  r.Owner = 0x0A0B0C0D;
  r.Kind = ElementOutlineFirst;
  r.Count = 8;
  for (int i = 0; i < 8; ++i)
    r.Entries[i] = {static_cast<std::uint16_t>(0x100 + i), 0x11223344u + static_cast<std::uint32_t>(i),
                    static_cast<std::uint8_t>(i + 1)};
  r.Entries[7].Layer = SubObjectLayer;
  r.Next = 77;
  std::uint8_t b[ElementRecSize];
  EncodeElementRecord(r, b);
  EXPECT_EQ(Slice(b, 0, 7), (Bytes{0, 0x0D, 0x0C, 0x0B, 0x0A, 3, 8}));
  EXPECT_EQ(Slice(b, 7, 7), (Bytes{0x00, 0x01, 0x44, 0x33, 0x22, 0x11, 1}));
  // The number is 0x11223344 + 7 = 0x1122334B, low byte first.
  EXPECT_EQ(Slice(b, 7 * 8, 7), (Bytes{0xFF, 0xFF, 0x4B, 0x33, 0x22, 0x11, 8}));
  EXPECT_EQ(Slice(b, 63, 4), (Bytes{77, 0, 0, 0}));
  TObjectElementRecord back;
  DecodeElementRecord(b, back);
  EXPECT_EQ(back, r);
}

TEST(ObjectKeys, KeysOfTheEdgeCases) {
  EXPECT_EQ(Hex(ObjectNumberKey(1)), "00 00 00 01");
  EXPECT_EQ(Hex(ObjectNumberKey(256)), "00 00 01 00");
  // Keys compare byte by byte, hence the high byte first: 00 00 00 ff sorts before 00 00 01 00,
  // while low byte first would reverse the two.
  EXPECT_LT(ObjectNumberKey(255), ObjectNumberKey(256)) << "byte order is numeric order";
  EXPECT_LT(ObjectNumberKey(0x00FFFFFF), ObjectNumberKey(0x01000000));
  EXPECT_EQ(Hex(ElementKey(0x0102, 0x03040506)), "01 02 03 04 05 06");
  EXPECT_EQ(Hex(ElementEntryKey({SubObjectLayer, 9, 0})), "ff ff 00 00 00 09");

  // The prefix is padded with zero bytes to 11, so the identifier always starts at offset 11: 4 +
  // 7 here, 5 + 6 for the code below.
  EXPECT_EQ(ObjectIdKey("BUDYNEK", "~ABC", "12"), std::string("~ABC") + std::string(7, '\0') + "12");
  EXPECT_EQ(ObjectIdKey("ABCDE", "~", "12"), std::string("ABCDE") + std::string(6, '\0') + "12");
  const std::string id24(24, 'n');
  const std::string key = ObjectIdKey("ABCDEFGHIJK", "~", id24);
  EXPECT_EQ(key.size(), 35u);
  EXPECT_EQ(key, "ABCDEFGHIJK" + id24) << "the whole identifier fits";
  // A base type other than "~" alone is the prefix, whatever the code.
  EXPECT_EQ(ObjectIdKey("X", "~AB", "").size(), 11u);
  // Polish letters are keyed by their code-page bytes.
  EXPECT_EQ(Hex(ObjectIdKey("Ż", "~", "ł").substr(0, 1)), "af");
  EXPECT_EQ(Hex(ObjectIdKey("Ż", "~", "ł").substr(11)), "b3");

  TObjectRecord r;
  r.Code = "DROGA";
  EXPECT_EQ(ObjectCodeKey(r), "DROGA");
  // Keys go to the engine without loss, whatever their bytes.
  std::string every;
  for (int c = 0; c < 256; ++c) every += static_cast<char>(c);
  EXPECT_EQ(KeyBytes(IndexKey(every)), every);
}

// Statuses 0 and 2 pass, since a record locked elsewhere is still in use. Source and type are
// accepted up to 245, and type 255 is an exception above that limit.
TEST(ObjectRecordChecks, BadAndBlankRecords) {
  struct Case {
    const char* What;
    void (*Change)(TObjectRecord&);
    bool Bad;
  };
  const Case cases[] = {
      {"sound", [](TObjectRecord&) {}, false},
      {"locked elsewhere", [](TObjectRecord& r) { r.Status = 2; }, false},
      {"free", [](TObjectRecord& r) { r.Status = 1; }, true},
      {"status 3", [](TObjectRecord& r) { r.Status = 3; }, true},
      {"negative parent", [](TObjectRecord& r) { r.Parent = -1; }, true},
      {"source 245", [](TObjectRecord& r) { r.Source = 245; }, false},
      {"source 246", [](TObjectRecord& r) { r.Source = 246; }, true},
      {"type 245", [](TObjectRecord& r) { r.ObjectType = 245; }, false},
      {"type 246", [](TObjectRecord& r) { r.ObjectType = 246; }, true},
      {"type 254", [](TObjectRecord& r) { r.ObjectType = 254; }, true},
      {"type 255", [](TObjectRecord& r) { r.ObjectType = 255; }, false},
  };
  for (const Case& c : cases) {
    TObjectRecord r;
    r.Code = "A";
    c.Change(r);
    EXPECT_EQ(IsBadObjectRecord(r), c.Bad) << c.What;
  }
  TObjectRecord blank;
  blank.Code = "";
  EXPECT_TRUE(IsBlankObjectRecord(blank));
  // One nonzero field is enough to make the record no longer blank.
  blank.Modified = 1;
  EXPECT_FALSE(IsBlankObjectRecord(blank));

  TObjectElementRecord e;
  e.Count = 1;
  EXPECT_FALSE(IsBadElementRecord(e));
  e.Count = 8;
  EXPECT_FALSE(IsBadElementRecord(e));
  e.Count = 9;
  EXPECT_TRUE(IsBadElementRecord(e));
  e.Count = 0;
  EXPECT_TRUE(IsBadElementRecord(e));
  // The count goes back to a valid value so that the owner alone decides; the owner is restored
  // below for the same reason.
  e.Count = 1;
  e.Owner = -5;
  EXPECT_TRUE(IsBadElementRecord(e));
  e.Owner = 1;
  e.Status = 1;
  EXPECT_TRUE(IsBadElementRecord(e));
}

// Object dates: the year field of the stored word (bits 9-15) and the year
// read back.
TEST(ObjectDates, YearFieldAndTheYearReadBack) {
  struct Case {
    std::uint16_t Year;
    unsigned Field;
  };
  // 2028 and later overflowed the seven bits before: stored as year - 2000.
  const Case cases[] = {{1980, 80}, {1999, 99}, {2005, 105}, {2027, 127}, {2028, 28}, {2031, 31}, {2079, 79}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Year);
    TPackedDateTime packed = 0;
    // The time of day must leave no trace in the date word.
    PackDateTime(packed, {c.Year, 12, 31, 23, 59, 58});
    const std::uint16_t date = ObjectDateFromPacked(packed);
    EXPECT_EQ(date >> 9, c.Field);
    EXPECT_EQ((date >> 5) & 0x0F, 12u);
    EXPECT_EQ(date & 0x1F, 31u);
    EXPECT_EQ(ObjectDateToStr(date), std::to_string(c.Year) + ".12.31");
  }
  // A year field of 5, as another workstation may store 2005, reads 2005.
  EXPECT_EQ(ObjectDateToStr(static_cast<std::uint16_t>(5 << 9 | 3 << 5 | 7)), "2005.03.07");
  // Zero stands for no date and gives an empty text, not a day in 2000.
  EXPECT_EQ(ObjectDateToStr(0), "");
  EXPECT_EQ(ObjectDateFromPacked(0), 0);
}
