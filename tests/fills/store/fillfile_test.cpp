/*
 * Checks the fill file reader and writer against bytes laid out by hand. TBytes appends fields one
 * after another, Header and Record build the two fixed structures from it, and the tests pass the
 * result to ReadFillFile or compare it with what WriteFillFile gives. The helpers do not compute
 * offsets: each test passes them in, so they must agree with the order in which it appends, unless
 * a wrong offset is the point of the case.
 */
#include "fills/store/fillfile.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>

namespace {

// A fill file put together field by field, as the layout gives it.
class TBytes {
 public:
  // Raw copies the value as it lies in memory, so the bytes come in the order of the machine
  // running the test.
  TBytes& U16(std::uint16_t v) { return Raw(&v, 2); }
  TBytes& U32(std::uint32_t v) { return Raw(&v, 4); }
  TBytes& F64(double v) { return Raw(&v, 8); }
  // A string field of capacity n holding text (code page 1250 bytes).
  TBytes& Str(std::size_t n, const std::string& text) {
    s.push_back(static_cast<char>(text.size()));
    s += text;
    s.append(n - text.size(), '\0');
    return *this;
  }
  TBytes& Text(const std::string& t) {
    s += t;
    return *this;
  }
  TBytes& Zeros(std::size_t n) {
    s.append(n, '\0');
    return *this;
  }
  TBytes& Raw(const void* p, std::size_t n) {
    s.append(static_cast<const char*>(p), n);
    return *this;
  }
  // The view does not own the bytes; appending to s may move them and leave it dangling.
  std::span<const std::uint8_t> Span() const { return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}; }
  std::string s;
};

// A temporary string may be passed only when the span is used within the same full expression, as
// in ReadFillFile(AsSpan(WriteFillFile(c)), read).
std::span<const std::uint8_t> AsSpan(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Header with the given lengths and offsets; the title "Ł1" in code page 1250.
TBytes Header(std::uint16_t headerLength, std::uint16_t recordLength, std::uint32_t palette, std::uint32_t paletteLength,
              std::uint32_t styles, std::uint32_t styleLength, std::uint32_t first) {
  TBytes b;
  // The literal is split because a hex escape takes every hex digit after it: "\xA31" would be one
  // character, not two.
  b.Text("TVS2").U16(headerLength).U16(recordLength).Str(99, "\xA3" "1");
  b.F64(100).F64(200).F64(300).F64(400);
  b.U32(palette).U32(paletteLength).U32(styles).U32(styleLength).U32(first);
  return b;
}

// One polygon record at offset at with its points offset and count.
void Record(TBytes& b, std::uint16_t pal, std::uint16_t style, std::uint32_t count, std::uint32_t points,
            const std::string& description) {
  b.U16(pal).U16(style).F64(1).F64(2).F64(3).F64(4).U32(count).U32(points).Str(36, description);
}

// The file the writer is expected to give for KnownContent.
std::string KnownFile() {
  // The palette starts right after the header at 160 and takes 4 + 80 = 84 bytes, the styles start
  // at 244 and take 2 * 4 = 8, so the first polygon lies at 252.
  TBytes b = Header(160, 81, 160, 84, 244, 8, 252);
  b.U32(0x0000FF).Str(79, "\xB3\xB9ka");  // "łąka"
  b.U32(5).U32(26);
  // The offset counts from the start of the file: 252 + 81 = 333, directly behind the record.
  Record(b, 0, 1, 3, 252 + 81, "12/3");
  b.F64(1).F64(3).F64(2).F64(4).F64(1).F64(3);
  return b.s;
}

// The header's lengths and offsets are not set here, yet the written bytes must hold them.
TFillFileContent KnownContent() {
  TFillFileContent c;
  c.Header.Title = "Ł1";
  c.Header.Extent = TExtent{100, 200, 300, 400};
  c.Palette = {{0x0000FF, "łąka"}};
  c.Styles = {5, 26};
  TFillPolygonRecord p;
  p.PaletteIndex = 0;
  p.StyleIndex = 1;
  p.Extent = TPolygonExtent{1, 2, 3, 4};
  p.Points = {{1, 3}, {2, 4}, {1, 3}};
  p.Description = "12/3";
  c.Polygons.push_back(p);
  return c;
}

TEST(FillFile, WriterGivesTheKnownBytesAndTheReaderTheContent) {
  const std::string known = KnownFile();
  EXPECT_EQ(WriteFillFile(KnownContent()), known);
  TFillFileContent read;
  ReadFillFile(AsSpan(known), read);
  EXPECT_EQ(read.Header.HeaderLength, 160);
  EXPECT_EQ(read.Header.RecordLength, 81);
  EXPECT_EQ(read.Header.Title, "Ł1");
  EXPECT_EQ(read.Header.Extent, (TExtent{100, 200, 300, 400}));
  EXPECT_EQ(read.Palette, KnownContent().Palette);
  EXPECT_EQ(read.Styles, KnownContent().Styles);
  EXPECT_EQ(read.Polygons, KnownContent().Polygons);
}

// With both tables empty the first polygon offset equals the file size, 160, which the reader must
// take as an empty list and not as an error. The cleared extent has its lower bounds above its
// upper ones.
TEST(FillFile, EmptyListIsTheBareHeaderWithTheEmptyExtent) {
  TFillFileContent c;
  ClearExtent(c.Header.Extent);
  const std::string bytes = WriteFillFile(c);
  ASSERT_EQ(bytes.size(), 160u);
  TFillFileContent read;
  ReadFillFile(AsSpan(bytes), read);
  EXPECT_EQ(read.Header.FirstPolygon, 160u);
  EXPECT_EQ(read.Header.PaletteLength, 0u);
  EXPECT_EQ(read.Header.StyleLength, 0u);
  EXPECT_EQ(read.Header.Extent, (TExtent{1.7e308, -1.7e308, 1.7e308, -1.7e308}));
  EXPECT_TRUE(read.Polygons.empty());
}

TEST(FillFile, LongerHeaderAndRecordsAreReadThroughTheirOffsets) {
  // A header of 200 bytes (40 not read) and records of 90 bytes whose
  // points lie 9 bytes after the first 81.
  TBytes b = Header(200, 90, 200, 84, 284, 4, 288);
  b.Zeros(40).U32(7).Str(79, "").U32(3);
  // The points start at 288 + 90 = 378. One point takes 16 bytes, so the second record starts at
  // 394, and its own points at 394 + 90 = 484.
  Record(b, 0, 0, 1, 288 + 90, "a");
  b.Text("ZZZZZZZZZ").F64(5).F64(6);
  Record(b, 0, 0, 2, 288 + 90 + 16 + 90, "b");
  b.Text("ZZZZZZZZZ").F64(7).F64(8).F64(9).F64(10);
  TFillFileContent read;
  ReadFillFile(b.Span(), read);
  ASSERT_EQ(read.Polygons.size(), 2u);
  EXPECT_EQ(read.Polygons[0].Points, (std::vector<TFillPoint>{{5, 6}}));
  EXPECT_EQ(read.Polygons[1].Points, (std::vector<TFillPoint>{{7, 8}, {9, 10}}));
  EXPECT_EQ(read.Polygons[1].Description, "b");
  EXPECT_EQ(read.Palette.size(), 1u);
  EXPECT_EQ(read.Styles, (std::vector<std::int32_t>{3}));
}

TEST(FillFile, LongTablesAreCutToTheSlotsASetHas) {
  // 2000 palette entries and 40 styles in the header; the file holds the
  // 1001 and 32 that are read.
  TBytes b = Header(160, 81, 160, 2000 * 84, 160 + 1001 * 84, 40 * 4, 160 + 1001 * 84 + 32 * 4);
  for (int k = 0; k < 1001; ++k) b.U32(static_cast<std::uint32_t>(k)).Str(79, "");
  // The remainder keeps the style numbers within 0 to 30.
  for (int k = 0; k < 32; ++k) b.U32(static_cast<std::uint32_t>(k % 31));
  TFillFileContent read;
  ReadFillFile(b.Span(), read);
  EXPECT_EQ(read.Palette.size(), 1001u);
  EXPECT_EQ(read.Palette[1000].Colour, 1000u);
  EXPECT_EQ(read.Styles.size(), 32u);
  EXPECT_TRUE(read.Polygons.empty());
}

TEST(FillFile, HostileFilesAreRefusedWhole) {
  struct Case {
    const char* Name;
    std::string Bytes;
  };
  std::vector<Case> cases;
  {
    std::string s = KnownFile();
    s[3] = '1';
    cases.push_back({"no magic", s});
  }
  {
    TBytes b = Header(160, 81, 160, 0, 160, 0, 160);
    // 2^31 points of 16 bytes make 2^35, which is 0 in 32 bits, so a size check done in 32 bits
    // would let this count through.
    Record(b, 0, 0, 0x80000000u, 160 + 81, "");
    b.F64(1).F64(2);
    cases.push_back({"a point count of 2^31", b.s});
  }
  {
    TBytes b = Header(160, 81, 160, 0, 160, 0, 160);
    // Only 160 + 81 + 16 = 257 bytes exist.
    Record(b, 0, 0, 1, 100000, "");
    b.F64(1).F64(2);
    cases.push_back({"points offset beyond the end", b.s});
  }
  {
    // Points before their record: reading would never move on.
    TBytes b = Header(160, 81, 160, 0, 160, 0, 160);
    Record(b, 0, 0, 1, 0, "");
    cases.push_back({"points offset before the record", b.s});
  }
  {
    TBytes b = Header(160, 81, 160, 0, 160, 0, 160);
    // The first record is whole and has no points, so the next one would start at 241, where only
    // 40 of its 81 bytes are left.
    Record(b, 0, 0, 0, 241, "");
    b.Zeros(40);
    cases.push_back({"a record cut by the end", b.s});
  }
  cases.push_back({"palette beyond the end", Header(160, 81, 160, 84, 160, 0, 160).s});
  // The styles would run from 150 to 190 in a file of 160 bytes.
  cases.push_back({"styles beyond the end", Header(160, 81, 160, 0, 150, 40, 160).s});
  cases.push_back({"first polygon beyond the end", Header(160, 81, 160, 0, 160, 0, 500).s});
  cases.push_back({"record length below 81", Header(160, 44, 160, 0, 160, 0, 160).s});
  cases.push_back({"three bytes", "TVS"});
  for (const Case& c : cases) {
    TFillFileContent read;
    // Entries left from earlier show that a refused file also empties what the caller passed in.
    read.Palette.resize(3);
    EXPECT_THROW(ReadFillFile(AsSpan(c.Bytes), read), EFillFileError) << c.Name;
    EXPECT_TRUE(read.Palette.empty() && read.Polygons.empty()) << c.Name;
  }
}

TEST(FillFile, StringsAreCutToTheirFields) {
  const std::string long120(120, 'x');
  TFillFileContent c;
  c.Header.Title = long120;
  c.Palette = {{1, long120}};
  c.Styles = {1};
  c.Polygons.push_back({0, 0, {}, {{1, 2}}, long120});
  TFillFileContent read;
  ReadFillFile(AsSpan(WriteFillFile(c)), read);
  EXPECT_EQ(read.Header.Title, std::string(99, 'x'));
  EXPECT_EQ(read.Palette[0].Description, std::string(79, 'x'));
  EXPECT_EQ(read.Polygons[0].Description, std::string(36, 'x'));
  // A stored length byte above the field's capacity reads as the capacity.
  std::string bytes = WriteFillFile(c);
  // Byte 8, after the magic and the two 16-bit lengths, is the title's length byte.
  bytes[8] = static_cast<char>(250);
  EXPECT_EQ(ReadFillHeader(AsSpan(bytes)).Title, std::string(99, 'x'));
}

// Only the last extension is replaced, whatever its case. A dot in a folder name is no extension,
// and a name without one gets .dfa appended.
TEST(FillFile, CompanionName) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\SZR\\a.tvs", "C:\\SZR\\a.dfa"},
      {"/d/plik.x.TVS", "/d/plik.x.dfa"},
      {"/d.e/plik", "/d.e/plik.dfa"},
      {"plik", "plik.dfa"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(DfaFileName(in), out) << in;
}

}  // namespace
