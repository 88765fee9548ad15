/*
 * Pins down the text forms in which sublayer elements are written and read: the current form, with
 * its DOS and 3D variants, and the numbers-only form. Small builders make records, a writer turns
 * a record into one line, and ReadCurrent or ReadPlain parses a line into a cleared record. The
 * tests compare written lines with fixed layouts, whole records after a round trip, and parse
 * codes for lines that are short, damaged or ambiguous. The last test compares the cursor's number
 * conversion with the standard one.
 */
#include "exchange/text/sublayertext.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "objects/saverecord.h"

namespace {

// Builds lines, arcs and circles alike; the caller sets the radius afterwards where one is needed.
// Scale is the stored word, in thousandths: 1500 is written as 1.5000.
ObjectSaveRecord LineRec(double X1, double Y1, double X2, double Y2, std::uint8_t Kind = 0, std::uint8_t Variant = 1,
                         std::uint16_t Style = 0, std::uint16_t Scale = 0) {
  ObjectSaveRecord R;
  // The kind sits in the low three bits and the variant above them, so a line of variant 1 has
  // kind byte 8 and a circle of variant 2 has 2 + 16 = 18.
  R.SetKindByte(static_cast<std::uint8_t>(Kind + Variant * 8));
  R.SetDouble(kRecP1X, X1);
  R.SetDouble(kRecP1Y, Y1);
  R.SetDouble(kRecP2X, X2);
  R.SetDouble(kRecP2Y, Y2);
  R.SetStyleNumber(Style);
  R.SetWord(kRecMultiplier, Scale);
  return R;
}

// A is in radians, though the lines carry degrees: 0.5 is written as 28.65 with two decimals. Text
// may hold a zero byte, which stands for a line break, so its length has to come from the view.
ObjectSaveRecord TextRec(std::uint8_t Kind, double X, double Y, std::string_view Text, float H = 1.5f, float A = 0,
                         std::uint8_t Flags = 0) {
  ObjectSaveRecord R;
  R.SetKindByte(Kind);
  R.SetDouble(kRecAnchorX, X);
  R.SetDouble(kRecAnchorY, Y);
  SetRecordTextBytes(R, Text);
  R.SetHeight(H);
  R.SetAngle(A);
  R.SetTextFlags(Flags);
  return R;
}

// The records of the layout table.
ObjectSaveRecord Line2() {
  // The Z values below reach the output in the 3D form only; the 2D and DOS rows for the same
  // record leave them out.
  ObjectSaveRecord R = LineRec(1.5, 2.25, -3.0, 4.126, 0, 1, 3, 1500);
  R.SetSingle(kRecZ1, 1.5f);
  R.SetSingle(kRecZ2, -2.0f);
  return R;
}
ObjectSaveRecord Arc() {
  ObjectSaveRecord R = LineRec(10, 20, 30, 40, 1, 0, 20, 0);
  R.SetRadius(-12.5);
  return R;
}
ObjectSaveRecord Circle() {
  // 65535 is the largest scale a word can hold and is written as 65.5350.
  ObjectSaveRecord R = LineRec(5, 6, 0, 0, 2, 2, 0, 65535);
  R.SetRadius(2.75);
  return R;
}
// The bar and the quote are there for the escaping: the bar is doubled in the line, the quote is
// written as it is. Flags 0x47 come out as 71, and as 7 in the DOS variant, which drops 0x40.
ObjectSaveRecord Text() { return TextRec(kTextKindText, 100.25, 200.5, "a|b\"c", 1.5f, 0.5f, 0x47); }
ObjectSaveRecord RefText() {
  // The flags lack the reference bit 0x20, yet the writer sets it: 0x15 is 21 and the line shows
  // 53. The offset is relative to the anchor, while the line carries the point itself: 1 + 0.5 =
  // 1.5 and 2 - 0.25 = 1.75.
  ObjectSaveRecord R = TextRec(kTextKindRefText, 1, 2, "X", 2.0f, 0, 0x15);
  R.SetRefOffset(TSingleVector{0.5f, -0.25f});
  return R;
}
ObjectSaveRecord Symbol() { return TextRec(kTextKindSymbol, 3, 4, "S|1", 0.5f, 0, 0); }

using Writer = std::function<void(std::string&, const ObjectSaveRecord&, int)>;

// Binds the fixed arguments of a current-form writer, so that it can stand in the same table as
// the numbers-only writers, which take just the decimals.
Writer Current(void (*W)(std::string&, const ObjectSaveRecord&, std::string_view, const TCurrentFormat&,
                         std::string_view),
               std::string_view Prefix, bool Dos, bool ThreeD, std::string_view Ref) {
  // Prefix and Ref are captured as views, not as copies of their text. The callers pass string
  // literals, which live long enough; a temporary string here would leave the stored function with
  // a dangling view.
  return [=](std::string& Out, const ObjectSaveRecord& R, int D) {
    W(Out, R, Prefix, TCurrentFormat{D, Dos, ThreeD}, Ref);
  };
}

TEST(SublayerTextWriters, EveryLayoutAtZeroTwoAndSixDecimals) {
  struct Case {
    const char* Name;
    ObjectSaveRecord Rec;
    Writer Write;
    std::array<const char*, 3> Expected;  // D = 0, 2, 6
  };
  // Exact halves go to the even neighbour with 0 decimals: 1.5 becomes 2, but 0.5 becomes 0, 200.5
  // becomes 200 and -12.5 becomes -12. In the DOS rows the attribute also carries the style times
  // 16: style 3 gives 48 for the line, and style 20 is held at 15 for the arc, 15 * 16 + 1 = 241.
  // The numbers-only rows keep neither style, flags, reference point nor document, and a line ends
  // there with a radius of 0.
  const Case cases[] = {
      {"line 2D full", Line2(), Current(WriteCurrentLine, "0 ", false, false, "5#AB_1"),
       {"0    4                 2                 2                -3                 4       3  1.5000 5#AB_1",
        "0    4              1.50              2.25             -3.00              4.13       3  1.5000 5#AB_1",
        "0    4          1.500000          2.250000         -3.000000          4.126000       3  1.5000 5#AB_1"}},
      {"line 3D full", Line2(), Current(WriteCurrentLine, "3 ", false, true, "5#AB_1"),
       {"3    4                 2                 2         2                -3                 4        -2       3  "
        "1.5000 5#AB_1",
        "3    4              1.50              2.25      1.50             -3.00              4.13     -2.00       3  "
        "1.5000 5#AB_1",
        "3    4          1.500000          2.250000  1.500000         -3.000000          4.126000 -2.000000       3  "
        "1.5000 5#AB_1"}},
      {"line DOS", Line2(), Current(WriteCurrentLine, "0 ", true, false, "5#AB_1"),
       {"0   48                 2                 2                -3                 4",
        "0   48              1.50              2.25             -3.00              4.13",
        "0   48          1.500000          2.250000         -3.000000          4.126000"}},
      {"arc full", Arc(), Current(WriteCurrentArc, "1 ", false, false, "_"),
       {"1   21                10                20                30                40       -12      20  0.0000 _",
        "1   21             10.00             20.00             30.00             40.00    -12.50      20  0.0000 _",
        "1   21         10.000000         20.000000         30.000000         40.000000 -12.500000      20  0.0000 _"}},
      {"arc DOS", Arc(), Current(WriteCurrentArc, "1 ", true, false, "_"),
       {"1  241                10                20                30                40       -12",
        "1  241             10.00             20.00             30.00             40.00    -12.50",
        "1  241         10.000000         20.000000         30.000000         40.000000 -12.500000"}},
      {"circle full", Circle(), Current(WriteCurrentCircle, "2 ", false, false, "_"),
       {"2   14                 5                 6         3       0 65.5350 _",
        "2   14              5.00              6.00      2.75       0 65.5350 _",
        "2   14          5.000000          6.000000  2.750000       0 65.5350 _"}},
      {"circle DOS", Circle(), Current(WriteCurrentCircle, "2 ", true, false, "_"),
       {"2   10                 5                 6         3", "2   10              5.00              6.00      2.75",
        "2   10          5.000000          6.000000  2.750000"}},
      {"text full", Text(), Current(WriteCurrentText, "", false, false, "5#AB_1"),
       {"100               200         2        29   71 \"a||b\"c\" 5#AB_1",
        "100.25            200.50      1.50     28.65   71 \"a||b\"c\" 5#AB_1",
        "100.250000        200.500000  1.500000 28.647890   71 \"a||b\"c\" 5#AB_1"}},
      {"text DOS", Text(), Current(WriteCurrentText, "", true, false, "5#AB_1"),
       {"100               200         2        29    7 \"a||b\"c\"",
        "100.25            200.50      1.50     28.65    7 \"a||b\"c\"",
        "100.250000        200.500000  1.500000 28.647890    7 \"a||b\"c\""}},
      {"text with reference point", RefText(), Current(WriteCurrentText2, "", false, false, "_"),
       {"1                 2         2         0   53                 2                 2 \"X\" _",
        "1.00              2.00      2.00      0.00   53              1.50              1.75 \"X\" _",
        "1.000000          2.000000  2.000000  0.000000   53          1.500000          1.750000 \"X\" _"}},
      {"symbol", Symbol(), Current(WriteCurrentSymbol, "", false, false, "_"),
       {"3                 4         0         0    0 \"\xFES||1\" _",
        "3.00              4.00      0.50      0.00    0 \"\xFES||1\" _",
        "3.000000          4.000000  0.500000  0.000000    0 \"\xFES||1\" _"}},
      {"numbers-only line", Line2(), WritePlainLine,
       {"2                 2                -3                 4                 0",
        "1.50              2.25             -3.00              4.13              0.00",
        "1.500000          2.250000         -3.000000          4.126000          0.000000"}},
      {"numbers-only arc", Arc(), WritePlainArc,
       {"10                20                30                40               -12",
        "10.00             20.00             30.00             40.00            -12.50",
        "10.000000         20.000000         30.000000         40.000000        -12.500000"}},
      {"numbers-only circle", Circle(), WritePlainCircle,
       {"5                 6                 0                 0                 3",
        "5.00              6.00              0.00              0.00              2.75",
        "5.000000          6.000000          0.000000          0.000000          2.750000"}},
      {"numbers-only text", Text(), WritePlainText,
       {"100               200         2        29 \"a||b\"c\"", "100.25            200.50      1.50     28.65 \"a||b\"c\"",
        "100.250000        200.500000  1.500000 28.647890 \"a||b\"c\""}},
      {"numbers-only text with reference point", RefText(), WritePlainText,
       {"1                 2         2         0 \"X\"", "1.00              2.00      2.00      0.00 \"X\"",
        "1.000000          2.000000  2.000000  0.000000 \"X\""}},
      {"numbers-only symbol", Symbol(), WritePlainSymbol,
       {"3                 4         0         0 \"\xFES||1\"", "3.00              4.00      0.50      0.00 \"\xFES||1\"",
        "3.000000          4.000000  0.500000  0.000000 \"\xFES||1\""}},
  };
  const int decimals[] = {0, 2, 6};
  for (const Case& c : cases) {
    // decimals and the Expected array of a row run in parallel, so a new precision needs an entry
    // in both and a new bound here.
    for (int i = 0; i < 3; ++i) {
      std::string out;
      c.Write(out, c.Rec, decimals[i]);
      EXPECT_EQ(out, c.Expected[i]) << c.Name << ", D = " << decimals[i];
    }
  }
}

// Parses a line of the current form into a fresh record.
int ReadCurrent(std::string_view Line, bool Linear, ObjectSaveRecord& R, TParseContext Ctx = {}) {
  // Fields the line does not carry keep their cleared value. The round trips compare whole records
  // byte by byte, so leftovers of an earlier parse would show up as differences.
  R.Clear();
  TParseResult res;
  return Linear ? ParseCurrentLinear(Line, Ctx, R, res) : ParseCurrentText(Line, Ctx, R, res);
}

// The same for the numbers-only form, which takes no context: neither a demand for Z nor documents
// apply to it.
int ReadPlain(std::string_view Line, bool Linear, ObjectSaveRecord& R) {
  R.Clear();
  TParseResult res;
  return Linear ? ParsePlainLinear(Line, R, res) : ParsePlainText(Line, R, res);
}

// Six decimals are enough for the values used here to come back exactly, including the angle,
// which goes from radians to degrees and back. Each record may hold only what its form can carry,
// which is why the records are adjusted first.
TEST(SublayerTextRoundTrip, FullVariantGivesTheSameRecord) {
  ObjectSaveRecord line3 = Line2();
  // Has no Z, because the 2D form would lose it and the byte comparison would fail. The record
  // called line3 does have Z and is written in the 3D form.
  ObjectSaveRecord line2 = LineRec(1.5, 2.25, -3.0, 4.126, 0, 0, 7, 250);
  ObjectSaveRecord refText = RefText();
  refText.SetTextFlags(0x35);  // the reader keeps the reference bit it reads
  // The literal is split so that the zero byte is not read together with the 5 as one octal
  // escape. The length 4 is given because the text would otherwise end at the zero byte.
  ObjectSaveRecord fraction = TextRec(kTextKindFraction, 7, 8, std::string("12\0" "5", 4), 1.0f, 0.25f, 0x11);
  ObjectSaveRecord text = Text();
  text.SetAngle(0.5f);
  struct Case {
    const char* Name;
    ObjectSaveRecord Rec;
    Writer Write;
    bool Linear;
    bool ThreeD;
  };
  const Case cases[] = {
      {"line 2D", line2, Current(WriteCurrentLine, "0 ", false, false, "_"), true, false},
      {"line 3D", line3, Current(WriteCurrentLine, "3 ", false, true, "_"), true, true},
      {"arc", Arc(), Current(WriteCurrentArc, "1 ", false, false, "_"), true, false},
      {"circle", Circle(), Current(WriteCurrentCircle, "2 ", false, false, "_"), true, false},
      {"text", text, Current(WriteCurrentText, "", false, false, "_"), false, false},
      {"multi-line text", fraction, Current(WriteCurrentText, "", false, false, "_"), false, false},
      {"text with reference point", refText, Current(WriteCurrentText2, "", false, false, "_"), false, false},
      {"symbol", Symbol(), Current(WriteCurrentSymbol, "", false, false, "_"), false, false},
  };
  for (const Case& c : cases) {
    std::string out;
    c.Write(out, c.Rec, 6);
    ObjectSaveRecord back;
    ASSERT_EQ(ReadCurrent(out, c.Linear, back), kParseOk) << c.Name << ": " << out;
    // Compares the whole record, so a field that is neither written nor left at its cleared value
    // is noticed too.
    EXPECT_EQ(back.Bytes(), c.Rec.Bytes()) << c.Name << ": " << out;
  }
}

// The DOS variant has less room than the full one, so the expected values are what must come back,
// not what was put in. Two decimals are enough, as coordinates are not compared here.
TEST(SublayerTextRoundTrip, DosVariantLosesExactlyWhatItCannotCarry) {
  struct Case {
    const char* Name;
    ObjectSaveRecord Rec;
    Writer Write;
    bool Linear;
    std::uint8_t Kind;     // kind byte read back
    std::uint16_t Style;   // style read back
    std::uint16_t Scale;   // scale word read back
    std::uint8_t Flags;    // text flags read back
  };
  // Kind bytes read back are kind plus variant times 8: the line of variant 0 returns as 0 + 8 =
  // 8, the arc of variant 1 as 1 + 8 = 9, the circle of variant 2 as 2 + 16 = 18. The circle's
  // style 20 returns as 15. For the text 0x57 loses 0x40 and leaves 0x17.
  const Case cases[] = {
      // Variant 0 becomes 1; a style below 15 rides in the attribute, the scale is lost.
      {"line variant 0 style 3", LineRec(1, 2, 3, 4, 0, 0, 3, 1500), Current(WriteCurrentLine, "0 ", true, false, "_"),
       true, 8, 3, 0, 0},
      // From 15 up the style part is written and keeps style and scale.
      {"line style 40", LineRec(1, 2, 3, 4, 0, 2, 40, 2500), Current(WriteCurrentLine, "0 ", true, false, "_"), true,
       16, 40, 2500, 0},
      {"arc style 9", [] { auto r = LineRec(1, 2, 3, 4, 1, 1, 9, 700); r.SetRadius(5); return r; }(),
       Current(WriteCurrentArc, "1 ", true, false, "_"), true, 9, 9, 0, 0},
      // An arc or circle keeps no style of 15 or more.
      {"circle style 20", [] { auto r = LineRec(1, 2, 0, 0, 2, 2, 20, 0); r.SetRadius(5); return r; }(),
       Current(WriteCurrentCircle, "2 ", true, false, "_"), true, 18, 15, 0, 0},
      // The overline bit goes, underline and justification stay.
      {"text overline", TextRec(kTextKindText, 1, 2, "t", 1, 0, 0x57), Current(WriteCurrentText, "", true, false, "_"),
       false, kTextKindText, 0, 0, 0x17},
  };
  for (const Case& c : cases) {
    std::string out;
    c.Write(out, c.Rec, 2);
    ObjectSaveRecord back;
    ASSERT_EQ(ReadCurrent(out, c.Linear, back), kParseOk) << c.Name << ": " << out;
    EXPECT_EQ(back.GetKindByte(), c.Kind) << c.Name;
    // Style and scale belong to linear records and flags to texts, so the other columns of a row
    // are only fillers.
    if (c.Linear) {
      EXPECT_EQ(back.GetStyleNumber(), c.Style) << c.Name;
      EXPECT_EQ(back.GetWord(kRecMultiplier), c.Scale) << c.Name;
    } else {
      EXPECT_EQ(back.GetTextFlags(), c.Flags) << c.Name;
    }
  }
}

// The text runs from the first quote to the last one, so quotes inside need no escape. A doubled
// bar is one bar, while a single bar becomes a zero byte and turns the text into a multi-line
// kind.
TEST(SublayerTextTexts, EscapingLengthsAndQuotes) {
  struct Case {
    const char* Name;
    std::string Line;  // current-form text line
    int Code;
    std::string Text;  // text field read
    std::uint8_t Kind;
  };
  // 47 characters is the longest text that is accepted.
  const std::string t47(47, 'x');
  // The limit applies after unescaping: 46 characters and a doubled bar take 48 places in the line
  // but 47 in the record, and pass. Flags of 32 announce a reference point, so two more numbers, 3
  // and 4, stand before the quote. In the symbol row the literal is split after \xFE because the A
  // that follows is a hex digit and would be drawn into the escape.
  const Case cases[] = {
      {"47 characters", "1 2 1 0 0 \"" + t47 + "\"", kParseOk, t47, kTextKindText},
      {"48 characters", "1 2 1 0 0 \"" + t47 + "y\"", kParseBadText, "", 0},
      {"47 with an escaped bar", "1 2 1 0 0 \"" + std::string(46, 'x') + "||\"", kParseOk,
       std::string(46, 'x') + "|", kTextKindText},
      {"bar", "1 2 1 0 0 \"a||b\"", kParseOk, "a|b", kTextKindText},
      {"line break", "1 2 1 0 0 \"a|b\"", kParseOk, std::string("a\0b", 3), kTextKindFraction},
      {"line break with reference point", "1 2 1 0 32 3 4 \"a|b\"", kParseOk, std::string("a\0b", 3),
       kTextKindRefFraction},
      {"quotes inside", "1 2 1 0 0 \"say \"hi\"\" _", kParseOk, "say \"hi\"", kTextKindText},
      {"one quote", "1 2 1 0 0 \"abc", kParseBadText, "", 0},
      {"symbol with a bar in its name", "1 2 1 0 0 \"\xFE" "A||B\"", kParseOk, "A|B", kTextKindSymbol},
  };
  for (const Case& c : cases) {
    ObjectSaveRecord r;
    ASSERT_EQ(ReadCurrent(c.Line, false, r), c.Code) << c.Name;
    // Text and kind of a refused line are not looked at, so the fillers in those rows promise
    // nothing about the record.
    if (c.Code != kParseOk) continue;
    EXPECT_EQ(std::string(RecordTextBytes(r)), c.Text) << c.Name;
    EXPECT_EQ(r.GetKindByte(), c.Kind) << c.Name;
  }
  // A bad text of the current form quotes the rest after the numbers, of
  // the numbers-only form the whole line.
  ObjectSaveRecord r;
  TParseResult res;
  // The detail starts at the blank after the fifth number, which is why it begins with a space.
  ParseCurrentText("1 2 1 0 0 \"abc", {}, r, res);
  EXPECT_EQ(res.Detail, " \"abc");
  ParsePlainText("1 2 1 0 \"abc", r, res);
  // The parser also leaves its code in the result, so the return value can be ignored here.
  EXPECT_EQ(res.Code, kParseBadText);
  EXPECT_EQ(res.Detail, "1 2 1 0 \"abc");
}

// The form has no kind of its own, so the count of numbers and the values decide. Two numbers make
// a line whose ends coincide. With five, R = 0 means a line; otherwise a second point of (0, 0)
// means a circle and any other an arc.
TEST(SublayerTextNumbersOnly, LinearLinesByTheirCount) {
  struct Case {
    const char* Line;
    int Code;
    std::uint8_t Kind;
    std::array<double, 5> V;  // X1 Y1 X2 Y2 R read
  };
  // Three, four or seven numbers are refused rather than cut or filled up. A "nan" is refused as
  // well, though number conversions commonly accept it.
  const Case cases[] = {
      {"1 2", kParseOk, 0, {1, 2, 1, 2, 0}},            // a point
      {"1 2 3", kParseMalformed, 0, {}},
      {"1 2 3 4", kParseMalformed, 0, {}},
      {"1 2 3 4 0", kParseOk, 0, {1, 2, 3, 4, 0}},
      {"1 2 0 0 0", kParseOk, 0, {1, 2, 0, 0, 0}},      // R = 0 is a line even with X2 = Y2 = 0
      {"1 2 0 0 5", kParseOk, 2, {1, 2, 0, 0, 5}},      // an arc ending at (0, 0) reads as a circle
      {"1 2 3 4 5", kParseOk, 1, {1, 2, 3, 4, 5}},
      {"9 1 2 3 4 5", kParseOk, 1, {1, 2, 3, 4, 5}},    // six: the first is ignored
      {"9 1 2 3 4 5 6", kParseMalformed, 0, {}},
      {"1 x 3 4 5", kParseMalformed, 0, {}},
      {"+1 2", kParseOk, 0, {1, 2, 1, 2, 0}},           // "+" is skipped by the tokenizer
      {"1 nan", kParseMalformed, 0, {}},
  };
  for (const Case& c : cases) {
    ObjectSaveRecord r;
    ASSERT_EQ(ReadPlain(c.Line, true, r), c.Code) << c.Line;
    if (c.Code != kParseOk) continue;
    EXPECT_EQ(r.GetKindByte(), c.Kind) << c.Line;
    EXPECT_EQ(r.GetDouble(kRecP1X), c.V[0]) << c.Line;
    EXPECT_EQ(r.GetDouble(kRecP1Y), c.V[1]) << c.Line;
    EXPECT_EQ(r.GetDouble(kRecP2X), c.Kind == 2 ? 0 : c.V[2]) << c.Line;
    EXPECT_EQ(r.GetDouble(kRecP2Y), c.Kind == 2 ? 0 : c.V[3]) << c.Line;
    EXPECT_EQ(r.GetRadius(), c.V[4]) << c.Line;
  }
}

// A text line has X, Y, height and angle in front of the quote. There is no kind number, so a
// symbol is known by the \xFE byte that opens its text, and that byte is not part of the name read
// back.
TEST(SublayerTextNumbersOnly, TextLines) {
  ObjectSaveRecord r;
  ASSERT_EQ(ReadPlain("1 2 3 90 \"abc\"", false, r), kParseOk);
  EXPECT_EQ(r.GetKindByte(), kTextKindText);
  // 90 degrees are stored as pi / 2 in single precision, hence the tolerance.
  EXPECT_NEAR(r.GetAngle(), 1.5707963, 1e-6);
  EXPECT_EQ(r.GetHeight(), 3.0f);
  // A fifth number: the first is a prefix.
  ASSERT_EQ(ReadPlain("7 1 2 3 90 \"\xFE" "sym\"", false, r), kParseOk);
  EXPECT_EQ(r.GetKindByte(), kTextKindSymbol);
  EXPECT_EQ(r.GetDouble(kRecAnchorX), 1.0);
  EXPECT_EQ(std::string(RecordTextBytes(r)), "sym");
  // Numbers without a quoted text are malformed, whether there are four of them or five with a
  // prefix.
  EXPECT_EQ(ReadPlain("1 2 3 90", false, r), kParseMalformed);
  EXPECT_EQ(ReadPlain("7 1 2 3 90", false, r), kParseMalformed);
}

// The first integer selects the layout: 0 is a plain line, 1 an arc, and 3 a line with a Z after
// each point. In "3 4 1 2 5 3 4 6" the 4 is the attribute, (1, 2, 5) the first point and (3, 4, 6)
// the second.
TEST(SublayerTextCurrent, LinearKindsDimensionsAndPrefixes) {
  struct Case {
    const char* Name;
    const char* Line;
    bool ZRequired;
    int Code;
    std::uint8_t Kind;
    float Z1;
  };
  // Kinds 10 and 13 read like 0 and 3 with one more integer before the attribute: in "10 99 20 1 2
  // 3 4" the 99 is passed over and 20 is the attribute, giving kind byte 0. The arc "1 4 1 2 3 4"
  // is refused because its radius is missing. A style has to be followed by its scale, so a lone 7
  // at the end is an error.
  const Case cases[] = {
      {"3 into a 2D sublayer keeps Z", "3 4 1 2 5 3 4 6", false, kParseOk, 8, 5.0f},
      {"3 into a Z sublayer", "3 4 1 2 5 3 4 6", true, kParseOk, 8, 5.0f},
      {"0 into a Z sublayer", "0 4 1 2 3 4", true, kParseMissingZ, 0, 0},
      {"0 into a 2D sublayer", "0 4 1 2 3 4", false, kParseOk, 8, 0},
      {"kind 10 with its third integer", "10 99 20 1 2 3 4", false, kParseOk, 0, 0},
      {"kind 13 with its third integer", "13 5 4 1 2 5 3 4 6", false, kParseOk, 8, 5.0f},
      {"kind 12 without its third integer", "12 4", false, kParseMalformed, 0, 0},
      {"wrong linear kind", "5 4 1 2 3", false, kParseWrongLinearKind, 0, 0},
      {"missing coordinate", "1 4 1 2 3 4", false, kParseMalformed, 0, 0},
      {"style without scale", "0 4 1 2 3 4 7", false, kParseMalformed, 0, 0},
      {"no attribute", "0", false, kParseMalformed, 0, 0},
  };
  for (const Case& c : cases) {
    ObjectSaveRecord r;
    TParseContext ctx;
    // Concerns lines without Z only: kind 3 is accepted either way and keeps its Z even where none
    // is asked for.
    ctx.ZRequired = c.ZRequired;
    ASSERT_EQ(ReadCurrent(c.Line, true, r, ctx), c.Code) << c.Name;
    if (c.Code != kParseOk) continue;
    EXPECT_EQ(r.GetKindByte(), c.Kind) << c.Name;
    EXPECT_EQ(r.GetSingle(kRecZ1), c.Z1) << c.Name;
  }
  // With documents the token after the style part is the reference.
  ObjectSaveRecord r;
  TParseResult res;
  TParseContext docs;
  // With documents switched on the reference is no longer optional after a style part or a text: a
  // line that ends before it is malformed. A reference of "_" is accepted and handed on as it
  // stands.
  docs.TakeDocuments = true;
  ASSERT_EQ(ParseCurrentLinear("0 4 1 2 3 4 1 1.0 12#A_B", docs, r, res), kParseOk);
  EXPECT_EQ(res.DocRef, "12#A_B");
  EXPECT_EQ(ParseCurrentLinear("0 4 1 2 3 4 1 1.0", docs, r, res), kParseMalformed);
  EXPECT_EQ(ParseCurrentText("1 2 1 0 0 \"a\"", docs, r, res), kParseMalformed);
  ASSERT_EQ(ParseCurrentText("1 2 1 0 0 \"a\" _", docs, r, res), kParseOk);
  EXPECT_EQ(res.DocRef, "_");
}

// With 0 decimals the X of a text line is an integer like a prefix: the
// reader tells them apart by the count of numbers before the quote.
TEST(SublayerTextMends, TextLinesWithoutDecimalsReadBack) {
  // The records hold whole numbers, because anything finer would be lost with 0 decimals and the
  // byte comparison would fail.
  const ObjectSaveRecord records[] = {
      TextRec(kTextKindText, 100, 200, "a", 2, 0, 7),
      [] {
        // 0x27 already has the reference bit 0x20. The writer would set it anyway, and without it
        // here the record read back would differ.
        ObjectSaveRecord r = TextRec(kTextKindRefText, 100, 200, "b", 2, 0, 0x27);
        r.SetRefOffset(TSingleVector{5, 6});
        return r;
      }(),
      TextRec(kTextKindSymbol, 100, 200, "s", 2, 0, 0),
  };
  for (const ObjectSaveRecord& rec : records) {
    std::string out;
    TCurrentFormat f{0, false, false};
    // The writers do not choose among themselves, so the kind has to be matched here. A text with
    // a reference point needs WriteCurrentText2, which adds the two extra numbers.
    if (rec.GetKindByte() == kTextKindRefText) {
      WriteCurrentText2(out, rec, "", f, "_");
    } else if (rec.GetKindByte() == kTextKindSymbol) {
      WriteCurrentSymbol(out, rec, "", f, "_");
    } else {
      WriteCurrentText(out, rec, "", f, "_");
    }
    ObjectSaveRecord back;
    ASSERT_EQ(ReadCurrent(out, false, back), kParseOk) << out;
    EXPECT_EQ(back.Bytes(), rec.Bytes()) << out;
  }
  // A prefixed line still drops its prefix, with or without decimals.
  struct Case {
    const char* Line;
    double X;
  };
  // Without a reference point five numbers belong to the text, so a sixth in front is a prefix.
  // Flags 39 contain 0x20, which adds two numbers: seven are then complete and the eighth is the
  // prefix. Counting alone would not do, as the flags decide how many are expected.
  const Case cases[] = {
      {"17 100.50 200.00 2.00 0.00 7 \"a\" _", 100.5},
      {"17 100 200 2 0 7 \"a\" _", 100},
      {"17 100 200 2 0 39 105 206 \"a\" _", 100},
      {"100 200 2 0 39 105 206 \"a\" _", 100},
      {"100 200 2 0 7 \"a\" _", 100},
  };
  for (const Case& c : cases) {
    ObjectSaveRecord back;
    ASSERT_EQ(ReadCurrent(c.Line, false, back), kParseOk) << c.Line;
    // Taking the prefix for X would give 17 here.
    EXPECT_EQ(back.GetDouble(kRecAnchorX), c.X) << c.Line;
  }
}

// The scale has two spellings. The writers give thousandths as a fraction, so 1.2340 is the word
// 1234; larger numbers are the word itself, so 1500 stays 1500.
TEST(SublayerTextMends, StyleScalesUpTo65535ReadAsUnits) {
  struct Case {
    const char* Scale;
    std::uint16_t Word;
  };
  // 65.5350 is the largest fraction a word can hold: 65.5350 * 1000 = 65535. 66 would not fit when
  // multiplied by 1000 and is therefore taken as the word 66.
  const Case cases[] = {
      {"1.2340", 1234}, {"0.0010", 1}, {"65.0000", 65000}, {"65.0010", 65001},
      {"65.5350", 65535}, {"66", 66}, {"1500", 1500}, {"0", 0},
  };
  for (const Case& c : cases) {
    ObjectSaveRecord r;
    const std::string line = std::string("0 4 1 2 3 4 5 ") + c.Scale + " _";
    ASSERT_EQ(ReadCurrent(line, true, r), kParseOk) << line;
    EXPECT_EQ(r.GetWord(kRecMultiplier), c.Word) << c.Scale;
  }
  // Every stored word reads back as written.
  for (std::uint32_t w : {1u, 999u, 1234u, 65000u, 65001u, 65534u, 65535u}) {
    // The written form is the word divided by 1000 with four decimals, so 999 becomes 0.9990. The
    // values around 65000 and 65535 are those where the two spellings lie closest together.
    ObjectSaveRecord rec = LineRec(1, 2, 3, 4, 0, 1, 5, static_cast<std::uint16_t>(w));
    std::string out;
    WriteCurrentLine(out, rec, "0 ", TCurrentFormat{2, false, false}, "_");
    ObjectSaveRecord back;
    ASSERT_EQ(ReadCurrent(out, true, back), kParseOk);
    EXPECT_EQ(back.GetWord(kRecMultiplier), w) << out;
  }
}

// A bar left single would be read as a line break, and the name would come back with a zero byte
// in it. Both forms are written and read because each has its own symbol writer.
TEST(SublayerTextMends, SymbolNamesAreEscaped) {
  // Names made of bars alone are the hard case: "||" has to be written as four bars, or it would
  // come back as one.
  for (std::string_view name : {"A|B", "||", "|"}) {
    const ObjectSaveRecord rec = TextRec(kTextKindSymbol, 1, 2, name, 1, 0, 0);
    std::string current, plain;
    WriteCurrentSymbol(current, rec, "", TCurrentFormat{2, false, false}, "_");
    WritePlainSymbol(plain, rec, 2);
    ObjectSaveRecord a, b;
    ASSERT_EQ(ReadCurrent(current, false, a), kParseOk) << current;
    ASSERT_EQ(ReadPlain(plain, false, b), kParseOk) << plain;
    EXPECT_EQ(a.GetKindByte(), kTextKindSymbol) << current;
    EXPECT_EQ(std::string(RecordTextBytes(a)), name) << current;
    EXPECT_EQ(b.GetKindByte(), kTextKindSymbol) << plain;
    EXPECT_EQ(std::string(RecordTextBytes(b)), name) << plain;
  }
}

}  // namespace

namespace {

// The cursor converts plain decimals itself: every value must be the one
// the standard conversion gives, bit for bit.
TEST(SublayerTextNumbers, DecimalsReadAsTheStandardConversionReadsThem) {
  // A fixed start makes the random texts the same in each run, so a failure can be repeated. It
  // must not be 0, because the shifts and exclusive ors below would then give nothing but 0.
  std::uint64_t state = 88172645463325252ull;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  // Picked for the edges: a negative zero, a point without decimals, leading zeros, 15 and 16
  // digits, a very small value and an exponent.
  const char* fixed[] = {"0", "-0", "-0.00", "0.1", "1.", "00012.50", "99999999.999999", "123456789012345",
                         "1234567890123456", "0.000000000000000000001", "4500300.125", "5600123.45", "1e5"};
  std::vector<std::string> texts(std::begin(fixed), std::end(fixed));
  for (int i = 0; i < 20000; ++i) {
    // The loops write whole + 1 digits before the point, 1 to 9, and 0 to 8 after it. The longest
    // text thus has 17 digits, more than the 15 a double is sure to hold, where a careless
    // conversion goes wrong in the last bit.
    const int whole = static_cast<int>(next() % 9);
    const int decimals = static_cast<int>(next() % 9);
    std::string t = next() % 4 == 0 ? "-" : "";
    for (int k = 0; k <= whole; ++k) t += static_cast<char>('0' + next() % 10);
    if (decimals > 0) {
      t += '.';
      for (int k = 0; k < decimals; ++k) t += static_cast<char>('0' + next() % 10);
    }
    texts.push_back(t);
  }
  for (const std::string& t : texts) {
    double expected = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), expected);
    // Makes sure the standard conversion used up the whole text; otherwise the expected value
    // would belong to a shorter number.
    ASSERT_EQ(r.ptr, t.data() + t.size()) << t;
    double got = 0;
    // The token behind the number shows afterwards where the cursor stopped: reading "x" next
    // means that no digit was left over and nothing beyond was consumed.
    const std::string line = t + " x";
    TExchangeCursor c(line);
    // Beyond the coordinate limit the cursor has to refuse the number, on either side of zero,
    // even though it is well formed. The value and the following token are not examined then.
    if (std::fabs(expected) > kMaxRecordCoordinate) {
      EXPECT_FALSE(c.NextReal(got)) << t;
      continue;
    }
    ASSERT_TRUE(c.NextReal(got)) << t;
    // Bits are compared because -0 and 0 are equal as doubles, and a lost sign would go unnoticed.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(expected)) << t;
    std::string_view rest;
    ASSERT_TRUE(c.NextToken(rest));
    EXPECT_EQ(rest, "x");
  }
}

}  // namespace
