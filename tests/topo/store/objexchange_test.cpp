// The files of the objects database's exchanges with interface programs:
// the object record block, the query files' lines, and the readers of the
// approval, marking and numbering answers.
#include "topo/store/objexchange.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/text/numtext.h"
#include "platform/files/codepage.h"

namespace {

using Lines = std::vector<std::string>;

std::uint16_t Day(std::uint16_t Year, std::uint16_t Month, std::uint16_t D) {
  TPackedDateTime packed = 0;
  PackDateTime(packed, TDateTimeRec{Year, Month, D, 0, 0, 0});
  return ObjectDateFromPacked(packed);
}

// A record of every field, values as the field type has them.
TObjectRecord FullRecord(std::uint8_t FieldType) {
  TObjectRecord r;
  r.Code = "BUD";
  r.BaseType = "~XY";
  r.Parent = 7;
  r.Identifier = "12/3";
  r.Created = Day(2024, 3, 5);
  r.Modified = Day(2025, 11, 30);
  r.Source = 3;
  r.ObjectType = ObjectArea;
  r.FieldType = FieldType;
  r.VolumeKind = 1;
  r.Values = {1.5, -2.25, 1000};
  r.Text = "ściana";
  return r;
}

Lines Block(const TObjectRecord& R, const TObjectRecordBlock& B) {
  Lines lines;
  WriteObjectRecord(lines, R, B);
  return lines;
}

}  // namespace

TEST(ObjectExchangeFiles, RecordBlockForEveryFieldType) {
  const Lines head{" 1 5", " 2 BUD", " 3 XY", " 4 7", " 5 12/3", " 6 2024.03.05", " 7 2025.11.30", " 8 3", " 9 3"};
  const struct {
    std::uint8_t type;
    Lines values;
  } cases[] = {
      {0, {}},
      {1, {"10 1", "11 1", "21 1.500"}},
      {2, {"10 2", "11 1", "21 1.500", "22 -2.250"}},
      {3, {"10 3", "11 1", "21 1.500", "22 -2.250", "23 1000.000"}},
      {4, {"10 4", "11 1", "21 1.500", "22 -2.250", "23 \"ścian\""}},
      {5, {"10 5", "11 1", "21 1.500", "22 \"ściana\""}},
      {6, {"10 6", "11 1", "21 \"ściana\""}},
  };
  for (const auto& c : cases) {
    TObjectRecord r = FullRecord(c.type);
    if (c.type == 0) r.VolumeKind = 0;
    TObjectRecordBlock b;
    b.Number = 5;
    b.Decimals = 3;
    Lines expected = head;
    expected.insert(expected.end(), c.values.begin(), c.values.end());
    EXPECT_EQ(Block(r, b), expected) << int(c.type);
  }
}

TEST(ObjectExchangeFiles, RecordBlockConditionsAndMeasures) {
  // A bare record: only the number and the type.
  TObjectRecord bare;
  bare.ObjectType = ObjectComplex;
  EXPECT_EQ(Block(bare, {}), (Lines{" 1 1", " 9 1"}));

  // A length of 0 is written, -1 is not; the previous state only when given.
  TObjectRecord before = FullRecord(0);
  before.Code = "GAR";
  before.Identifier = "stary";
  TObjectRecordBlock b;
  b.Number = 12;
  b.Decimals = 0;
  b.Length = 0;
  b.Area = -1;
  b.Volume = 2.5;
  b.Previous = &before;
  EXPECT_EQ(Block(bare, b), (Lines{" 1 12", " 9 1", "30 0", "32 2", "92 GAR", "95 stary"}));
  // The text of a long-text field is cut to its width.
  TObjectRecord text = FullRecord(6);
  text.Text = std::string(30, 'x');
  const Lines lines = Block(text, {});
  EXPECT_EQ(lines.back(), "21 \"" + std::string(17, 'x') + "\"");
}

TEST(ObjectExchangeFiles, QueryFiles) {
  TObjectRecord r = FullRecord(0);
  r.Code = "BUDYNEK";
  r.Identifier = std::string(40, '9');
  EXPECT_EQ(ObjectQueryLines("/t/tv_a1.n", "/k/", r, true),
            (Lines{"4 0 65 1", "/t/tv_a1.n", "/k/", "**", "BUDYNEK " + std::string(28, '9')}));
  EXPECT_EQ(ObjectQueryLines("/t/tv_a1.n", "/k/", r, false).back(), r.Identifier);

  TObjectRecord plain;
  plain.ObjectType = ObjectPolyline;
  plain.Code = "DROGA";
  EXPECT_EQ(NotificationQueryLines("/k/", plain, 2),
            (Lines{"0 3 0", "nul", "/k/", "**", " 1 1", " 2 DROGA", " 9 2", "99 0", "**"}));
  TObjectRecordBlock b;
  b.Number = 4;
  b.Length = 1.25;
  EXPECT_EQ(ApprovalQueryLines("/t/tv_a2.ip", "/k/", plain, b, TApprovalOperation::Delete),
            (Lines{"100 2 0", "/t/tv_a2.ip", "/k/", "**", " 1 4", " 2 DROGA", " 9 2", "30 1.25", "99 2", "**"}));
  EXPECT_EQ(MarkingQueryLines("/t/tv_a3.nz", "/k/"), (Lines{"0 0", "/t/tv_a3.nz", "/k/", "**"}));
  EXPECT_EQ(NumberingQueryLines(true, "BUD", "/k/", "12", std::make_pair(10.5, -3.0), 2),
            (Lines{"0", "3", "BUD", "/k/", "12", "0", "10.50 -3.00", "**"}));
  EXPECT_EQ(NumberingQueryLines(false, "BUD", "/k/", "", std::nullopt, 2),
            (Lines{"0", "1", "BUD", "/k/", "", "0", "0 0", "**"}));
}

TEST(ObjectExchangeFiles, ApprovalAnswer) {
  const struct {
    const char* bytes;
    bool approved;
  } cases[] = {
      {"100\r\n", true},     {"  100 1\r\nx\r\n", true}, {"100", true},     {"100x\r\n", false},
      {"99\r\n100\r\n", false}, {"1000\r\n", false},    {"\r\n100\r\n", false}, {"", false},
      {"x 100\r\n", false},  {"-100\r\n", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseApprovalAnswer(c.bytes), c.approved) << c.bytes;
}

TEST(ObjectExchangeFiles, MarkingAnswer) {
  const auto parse = [](const Lines& L) {
    std::string bytes;
    for (const std::string& line : L) bytes += platform::Utf8ToCp1250(line) + "\r\n";
    return ParseMarkingAnswer(bytes);
  };
  // The bad header marks nothing; nor does a palette entry beyond the
  // palette, which stops the reading.
  TMarkingAnswer a = parse({"0 3", "BUD", "**", "1 0", "12", "**"});
  EXPECT_EQ(a.Error, TMarkingError::BadHeader);
  EXPECT_TRUE(a.Items.empty());
  a = parse({"x", "BUD", "**"});
  EXPECT_EQ(a.Error, TMarkingError::BadHeader);
  a = parse({"0 4", "BUD", "PALETA1000=1,2,3", "**", "1 0", "12", "**"});
  EXPECT_EQ(a.Error, TMarkingError::PaletteIndex);
  EXPECT_TRUE(a.Items.empty());
  // Blanks alone: nothing and no error.
  a = ParseMarkingAnswer("  \r\n \t\r\n");
  EXPECT_EQ(a.Error, TMarkingError::None);
  EXPECT_TRUE(a.Items.empty());

  a = parse({"0 4", " BUD ", "PALETAx=1,2,3", "PALETA-1=9,9,9", "PALETA20=10,20,30", "PALETA21=1,2,3x",
             "PALETA22=1,x,3", "PALETA 999 = 255 , 0 ,128  ", "STATYSTYKA=10", "MARKERY=1",
             "FILTR plug-in =  wybór.so  ", "INNE", "**",
             "5 0 20",  "GAR;7",           // the third integer names the colour
             "5 0",     "12/3",            // the first, without a third
             "x",                          // not two integers: skipped alone
             "1 0",     "KOD;",            // an empty identifier
             "-1 0",    "skipped;1",       // outside the palette: the pair
             "3 0 1000", "skipped;2",      // skipped whole
             "999 1",   "P;" + std::string(120, 'i'),
             "**", "7 0", "after the end"});
  EXPECT_EQ(a.Error, TMarkingError::None);
  EXPECT_EQ(a.DefaultCode, "BUD");
  ASSERT_TRUE(a.Statistics.has_value());
  EXPECT_FALSE(*a.Statistics);
  ASSERT_TRUE(a.Markers.has_value());
  EXPECT_TRUE(*a.Markers);
  EXPECT_EQ(a.Filter, "wybór.so");
  // Entries 0 to 15 standard, the rest black until set; the skipped lines
  // set nothing.
  for (std::uint16_t i = 0; i < 16; ++i) EXPECT_EQ(a.Palette[i], StdColor(i)) << i;
  EXPECT_EQ(a.Palette[20], 0x1E140Au);
  EXPECT_EQ(a.Palette[21], 0u);
  EXPECT_EQ(a.Palette[22], 0u);
  EXPECT_EQ(a.Palette[999], 0x8000FFu);
  const std::vector<TMarkingItem> expected{
      {0x1E140A, "GAR", "7"},
      {StdColor(5), "BUD", "12/3"},
      {StdColor(1), "KOD", ""},
      {0x8000FF, "P", std::string(100, 'i')},
  };
  EXPECT_EQ(a.Items, expected);

  // A colour line without its name line is a body error; the pairs before
  // it stay, whether the file or the body ends there.
  a = parse({"0 4", "BUD", "STATYSTYKA=1", "MARKERY 0", "**", "2 0"});
  EXPECT_TRUE(*a.Statistics);
  EXPECT_FALSE(*a.Markers);
  EXPECT_EQ(a.Error, TMarkingError::BadBody);
  EXPECT_TRUE(a.Items.empty());
  a = parse({"0 4", "BUD", "**", "1 0", "7", "2 0", "**", "3 0", "8"});
  EXPECT_EQ(a.Error, TMarkingError::BadBody);
  EXPECT_EQ(a.Items, (std::vector<TMarkingItem>{{StdColor(1), "BUD", "7"}}));
}

TEST(ObjectExchangeFiles, NumberingAnswer) {
  const struct {
    const char* bytes;
    bool read;
    std::int32_t status;
    const char* number;
  } cases[] = {
      {"0 0\r\n123/4\r\n", true, 0, "123/4"},
      {"1 2\r\nA-7\r\n**\r\n", true, 2, "A-7"},
      {"0 2\nB 8", true, 2, "B 8"},
      {"0 2\r7\r\n", true, 2, "7"},  // a lone CR ends a line too
      {"0 0\r\n", false, 0, ""},
      {"0\r\n12\r\n", false, 0, ""},
      {"x 0\r\n12\r\n", false, 0, ""},
      {"", false, 0, ""},
  };
  for (const auto& c : cases) {
    TNumberingAnswer answer;
    EXPECT_EQ(ParseNumberingAnswer(c.bytes, answer), c.read) << c.bytes;
    if (!c.read) continue;
    EXPECT_EQ(answer.Status, c.status) << c.bytes;
    EXPECT_EQ(answer.Number, c.number) << c.bytes;
  }
}
