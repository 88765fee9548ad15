// Point lines: one table of lines against the records they give or their
// refusal (the three forms, documents known and unknown, the number alone,
// trailing fields, blanks and tabs, Polish letters stored in code page 1250,
// numbers of a wrong format, non-finite reals), and the writer at 0, 2 and 6
// decimals, with fields that fill or exceed their widths, and the lines it
// writes read back.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "parcels/text_exchange/exchange_fakes.h"
#include "parcels/text_exchange/pointlines.h"

namespace pointlines_test {

using namespace exchange_fakes;

// The base: the default point number format and one stored point.
class FakePoints : public TFakePointBase {
 public:
  // Rec takes no link count, so LinkCount is set by hand. The Existing cases compare with this
  // stored record, so a reader that filled in only the fields Rec knows and left the links at 0
  // would fail.
  FakePoints() {
    TPointRecord p = Rec("5-77", 100.5, 200.25, 101, 202, 12, true, -3, 9);
    p.LinkCount = 2;
    Stored[p.Number] = p;
  }
};

// The document base: "1#OP_12/2024" is document 7; a missing one is added
// as 40 unless adding fails.
class FakeDocuments : public TFakeDocumentBase {
 public:
  FakeDocuments() : TFakeDocumentBase("1#OP_12/2024") {}
};

// The value picks the options in the test loop: Existing sets AllowExisting, Docs passes the
// document base, and DocsAdd passes it and also sets AddDocuments. Plain leaves these unset, which
// gives ParsePointLine a null document base.
enum class Reader {
  Plain,     // no documents, no existing points (the check pass without documents)
  Existing,  // existing points allowed (the parcel import without documents)
  Docs,      // documents read, none added (the check pass)
  DocsAdd,   // documents read and added (the import pass)
};

// One line and its outcome. The bytes go through DecodeExchangeLine before they are parsed, so
// non-ASCII letters here must be code page 1250, while the expected number is UTF-8.
struct Case {
  const char* What;
  std::string Bytes;  // the line as stored: code page 1250
  Reader With;
  std::optional<TPointRecord> Expected;  // nullopt: refused
  // Expected value of the reader's document argument, compared for accepted lines only: 0 when the
  // line brings no document, -1 when it names an unknown one that is not added, otherwise the
  // document's number.
  std::int32_t Document = 0;
};

// Builds the table. What is also the trace text that names a failing case, so it should stay
// distinct.
std::vector<Case> Cases() {
  // D stays 0 for a line that leaves the record without a document. An unknown document that is
  // not added gives 0 here too; only Case::Document, with -1, tells the two apart.
  const auto p = [](const char* N, double X, double Y, double NX, double NY, int F, bool S, int J,
                    std::uint32_t D = 0) { return std::optional<TPointRecord>(Rec(N, X, Y, NX, NY, F, S, J, D)); };
  // An empty optional stands for refusal. The loop then checks only the returned false, not what
  // the refused line left in the record.
  const std::optional<TPointRecord> refused;
  // The leader letter becomes the sign of the justification: "T T 5" gives -5 and "T N 5" gives 5.
  // A justification that is no integer falls back to 7 but keeps the sign, so "N t x" gives -7,
  // while the integers 0 and 10 refuse the line. Coordinates are rounded to hundredths, halves
  // away from zero: 12.3456 becomes 12.35 and -0.125 becomes -0.13.
  return {
      // Form 1 takes the defaults (feature 4, stabilised) and justification 7.
      {"form 1", "1-10 10.00 20.00", Reader::Plain, p("1-10", 10, 20, 10, 20, 4, true, 7)},
      {"form 1 refused with documents", "1-10 10.00 20.00", Reader::Docs, refused},
      {"form 1 rounded to the resolution", "1-10 12.3456 -12.3456", Reader::Plain,
       p("1-10", 12.35, -12.35, 12.35, -12.35, 4, true, 7)},
      {"a half rounded away from zero", "1-10 0.125 -0.125", Reader::Plain,
       p("1-10", 0.13, -0.13, 0.13, -0.13, 4, true, 7)},
      // Form 2.
      {"form 2", "1-10 10.00 20.00 3 T", Reader::Plain, p("1-10", 10, 20, 10, 20, 3, true, 7)},
      {"form 2 not stabilised", "1-10 10.00 20.00 3 N", Reader::Plain, p("1-10", 10, 20, 10, 20, 3, false, 7)},
      {"form 2 y is yes", "1-10 10 20 3 y", Reader::Plain, p("1-10", 10, 20, 10, 20, 3, true, 7)},
      {"form 2 another letter is no", "1-10 10 20 3 x", Reader::Plain, p("1-10", 10, 20, 10, 20, 3, false, 7)},
      {"form 2 with leader and justification", "1-10 10 20 3 T T 5", Reader::Plain,
       p("1-10", 10, 20, 10, 20, 3, true, -5)},
      {"four fields refused", "1-10 10.00 20.00 3", Reader::Plain, refused},
      // Form 3.
      {"form 3", "1-10 10.00 20.00 11.50 21.50 3 T N 5", Reader::Plain,
       p("1-10", 10, 20, 11.5, 21.5, 3, true, 5)},
      {"form 3 with leader", "1-10 10.00 20.00 11.50 21.50 3 T T 5", Reader::Plain,
       p("1-10", 10, 20, 11.5, 21.5, 3, true, -5)},
      {"form 3 a digit as number position", "1-10 10 20 1 2 3 N", Reader::Plain, p("1-10", 10, 20, 1, 2, 3, false, 7)},
      {"form 3 number position rounded", "1-10 10 20 11.555 -21.555 3 N", Reader::Plain,
       p("1-10", 10, 20, 11.56, -21.56, 3, false, 7)},
      {"form 3 justification not an integer", "1-10 10 20 11 21 3 N t x", Reader::Plain,
       p("1-10", 10, 20, 11, 21, 3, false, -7)},
      {"form 3 without stabilisation", "1-10 10 20 11 21 3", Reader::Plain, refused},
      {"form 3 stabilisation of two letters", "1-10 10 20 11 21 3 TT", Reader::Plain, refused},
      {"form 3 stabilisation a digit", "1-10 10 20 11 21 3 1", Reader::Plain, refused},
      // Ranges.
      {"feature 255", "1-10 10 20 255 T", Reader::Plain, p("1-10", 10, 20, 10, 20, 255, true, 7)},
      {"feature 256", "1-10 10 20 256 T", Reader::Plain, refused},
      {"feature not an integer", "1-10 10 20 3.5 T", Reader::Plain, refused},
      {"justification 10", "1-10 10 20 3 T N 10", Reader::Plain, refused},
      {"justification 0", "1-10 10 20 3 T N 0", Reader::Plain, refused},
      // Non-finite and incomplete reals.
      {"X inf", "1-10 inf 20", Reader::Plain, refused},
      {"Y nan", "1-10 10 nan", Reader::Plain, refused},
      {"X 1e999", "1-10 1e999 20", Reader::Plain, refused},
      {"number position -1e999", "1-10 10 20 11 -1e999 3 T", Reader::Plain, refused},
      {"number position infinity", "1-10 10 20 infinity 21 3 T", Reader::Plain, refused},
      {"X with a comma", "1-10 10,5 20", Reader::Plain, refused},
      {"X with a trailing letter", "1-10 10.5m 20", Reader::Plain, refused},
      {"an exponent", "1-10 1e2 -2.5E1", Reader::Plain, p("1-10", 100, -25, 100, -25, 4, true, 7)},
      // Numbers.
      {"empty line", "", Reader::Plain, refused},
      {"blanks only", " \t ", Reader::Plain, refused},
      {"number of a wrong format", "1.2.3 10 20", Reader::Plain, refused},
      {"number component too wide", "1234567-10 10 20", Reader::Plain, refused},
      {"number with a character not allowed", "1;2 10 20", Reader::Plain, refused},
      {"the longest number", "1234.1234-123456/12 10 20", Reader::Plain,
       p("1234.1234-123456/12", 10, 20, 10, 20, 4, true, 7)},
      {"Polish letters after the slash", "1-10/\x9C\xE6 10 20 3 \x8C", Reader::Plain,
       p("1-10/\xC5\x9B\xC4\x87", 10, 20, 10, 20, 3, false, 7)},
      // Blanks, tabs and what cannot begin a field.
      {"blanks and tabs", "\t  1-10 \t 10.00\t\t20.00   3\tT  ", Reader::Plain, p("1-10", 10, 20, 10, 20, 3, true, 7)},
      {"a CR at the end of the stored line", "1-10 10 20 3 T\r", Reader::Plain, p("1-10", 10, 20, 10, 20, 3, true, 7)},
      {"a leading plus is skipped", "1-10 +10 20", Reader::Plain, p("1-10", 10, 20, 10, 20, 4, true, 7)},
      {"fields after the last ignored", "1-10 10 20 11 21 3 T N 5 extra 99", Reader::Plain,
       p("1-10", 10, 20, 11, 21, 3, true, 5)},
      {"fields after the document ignored", "1-10 10 20 11 21 3 T N 5 1#OP_12/2024 more", Reader::Docs,
       p("1-10", 10, 20, 11, 21, 3, true, 5, 7), 7},
      // The number alone.
      {"number alone, existing", "5-77", Reader::Existing,
       p("5-77", 100.5, 200.25, 101, 202, 12, true, -3, 9), 9},
      {"number alone, not stored", "5-78", Reader::Existing, refused},
      {"number alone, existing not allowed", "5-77", Reader::Plain, refused},
      {"number alone, with documents", "5-77", Reader::Docs, refused},
      // Survey documents.
      {"document known", "1-10 10 20 11 21 3 T N 5 1#OP_12/2024", Reader::Docs,
       p("1-10", 10, 20, 11, 21, 3, true, 5, 7), 7},
      {"document unknown", "1-10 10 20 11 21 3 T N 5 2#NEW", Reader::Docs, p("1-10", 10, 20, 11, 21, 3, true, 5), -1},
      {"document unknown added", "1-10 10 20 11 21 3 T N 5 2#NEW", Reader::DocsAdd,
       p("1-10", 10, 20, 11, 21, 3, true, 5, 40), 40},
      {"no document", "1-10 10 20 11 21 3 T N 5 _", Reader::Docs, p("1-10", 10, 20, 11, 21, 3, true, 5)},
      {"malformed reference", "1-10 10 20 11 21 3 T N 5 9#X", Reader::DocsAdd, p("1-10", 10, 20, 11, 21, 3, true, 5)},
      {"document missing", "1-10 10 20 11 21 3 T N 5", Reader::Docs, refused},
      {"form 2 with a document", "1-10 10 20 3 T N 5 1#OP_12/2024", Reader::Docs,
       p("1-10", 10, 20, 10, 20, 3, true, 5, 7), 7},
      {"document ignored without a service", "1-10 10 20 11 21 3 T N 5 1#OP_12/2024", Reader::Plain,
       p("1-10", 10, 20, 11, 21, 3, true, 5)},
  };
}

// Runs the table with new fakes for each case, so a document added by one line cannot be a known
// one for the next.
TEST(PointLines, LinesGiveTheirRecordsOrAreRefused) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.What);
    FakePoints points;
    FakeDocuments documents;
    TPointLineOptions options;
    options.DefaultFeature = 4;
    options.DefaultStabilised = true;
    options.AllowExisting = c.With == Reader::Existing;
    options.AddDocuments = c.With == Reader::DocsAdd;
    // Both document modes get the base. A null pointer means that a document at the end of the
    // line is ignored, and that a line without one can be accepted.
    options.Documents = c.With == Reader::Docs || c.With == Reader::DocsAdd ? &documents : nullptr;
    TPointRecord point;
    point.Document = 55;  // left from an earlier line
    point.Archive = 1;
    // A value no case expects: the reader must overwrite it on an accepted line even without a
    // document base, where 0 is expected.
    std::int32_t document = 1234;
    const bool accepted = ParsePointLine(points, DecodeExchangeLine(c.Bytes), point, options, &document);
    // ASSERT rather than EXPECT, because c.Expected is dereferenced below and must hold a value
    // whenever the line was accepted. A mismatch ends the whole test, leaving the later cases
    // unrun.
    ASSERT_EQ(accepted, c.Expected.has_value());
    if (!accepted) continue;
    TPointRecord expected = *c.Expected;
    // The table's record for a number alone lacks the link count, so the stored record replaces
    // it: the line must give the point as the base has it, LinkCount 2 included.
    if (c.With == Reader::Existing) expected = points.Stored.at(expected.Number);
    EXPECT_EQ(point, expected);
    EXPECT_EQ(document, c.Document);
  }
}

// An import pass must not accept a point whose document could not be stored, whereas a pass that
// adds nothing accepts the same line and reports the document as unknown.
TEST(PointLines, DocumentThatCannotBeAddedRefusesTheLine) {
  FakePoints points;
  FakeDocuments documents;
  documents.AddFails = true;
  TPointLineOptions options;
  options.Documents = &documents;
  options.AddDocuments = true;
  TPointRecord point;
  EXPECT_FALSE(ParsePointLine(points, "1-10 10 20 11 21 3 T N 5 2#NEW", point, options));
  // The fake lists the reference although adding it failed, so Added holds attempts, not
  // successes. One entry shows that the refusal came from a single try at adding and not from an
  // earlier check.
  EXPECT_EQ(documents.Added, std::vector<std::string>{"2#NEW"});
  // Without adding, the unknown document is only reported.
  options.AddDocuments = false;
  std::int32_t document = 0;
  // AddFails is still set, so the line can pass only because no adding is required of it.
  EXPECT_TRUE(ParsePointLine(points, "1-10 10 20 11 21 3 T N 5 2#NEW", point, options, &document));
  EXPECT_EQ(document, -1);
  // The record itself looks like that of a line with no document; a caller learns of the unknown
  // one from the -1 alone.
  EXPECT_EQ(point.Document, 0u);
}

TEST(PointLines, CoordinatesOutsideTheBaseRangeAreRefusedWithTheirOwnReason) {
  // The base's check calls a record with a coordinate beyond 1e20 damaged
  // and its repair drops it: no line may bring one in, X, Y or the number
  // position alike. The bound itself passes; the structure is judged first.
  struct RangeCase {
    // Not only a label: a text beginning with "document" also gives the case a document base, see
    // the loop.
    const char* What;
    const char* Line;
    // Refused means the line is ill-formed, OutOfRange that it is well formed but holds a
    // coordinate beyond the bound.
    TPointLineRead Expected;
  };
  // The two last rows hold both faults at once, X of 1e26 and a missing field, and fix which
  // reason wins. In the row before them 1e-25 is accepted, so the bound limits the size of a
  // value, not its exponent.
  const RangeCase cases[] = {
      {"X 1e26", "1-10 1e26 20", TPointLineRead::OutOfRange},
      {"Y 5.8e306", "1-10 10 5.8e306 3 T", TPointLineRead::OutOfRange},
      {"negative Y", "1-10 10 -2e20", TPointLineRead::OutOfRange},
      {"number position X", "1-10 10 20 1e21 21 3 T", TPointLineRead::OutOfRange},
      {"number position Y", "1-10 10 20 11 -1e21 3 T N 5", TPointLineRead::OutOfRange},
      {"the bound", "1-10 1e20 -1e20 3 T", TPointLineRead::Read},
      {"a tiny value rounds to 0", "1-10 1e-25 20", TPointLineRead::Read},
      {"ill-formed before out of range", "1-10 1e26 20 3", TPointLineRead::Refused},
      {"document missing before out of range", "1-10 1e26 20 11 21 3 T N 5", TPointLineRead::Refused},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(c.What);
    FakePoints points;
    FakeDocuments documents;
    TPointLineOptions options;
    // Without the base the line "1-10 1e26 20 11 21 3 T N 5" would be complete and come out as
    // OutOfRange. With it the missing document is a fault of structure, which gives Refused.
    // Renaming that case would therefore change its result.
    options.Documents = std::string_view(c.What).starts_with("document") ? &documents : nullptr;
    TPointRecord point;
    EXPECT_EQ(ReadPointLine(points, c.Line, point, options), c.Expected);
    // ParsePointLine reduces the three results to a bool: only Read is true, and both kinds of
    // refusal are false.
    EXPECT_EQ(ParsePointLine(points, c.Line, point, options), c.Expected == TPointLineRead::Read);
  }
  // A refused line adds no document it names.
  FakePoints points;
  FakeDocuments documents;
  TPointLineOptions options;
  options.Documents = &documents;
  options.AddDocuments = true;
  TPointRecord point;
  // The line is complete and names an unknown document with adding allowed, so the coordinate is
  // its only fault. The range must be judged before the document is added, or the base would keep
  // a document brought in by a point that was not accepted.
  EXPECT_EQ(ReadPointLine(points, "1-10 1e26 20 11 21 3 T N 5 2#NEW", point, options), TPointLineRead::OutOfRange);
  EXPECT_TRUE(documents.Added.empty());
}

// Decimals are clamped to 0 to 6, and the resolution is 10 to the power of the clamped number: 200
// counts as 6 and gives 1000000. Reader and writer agree only if both go through this clamp.
TEST(PointLines, DecimalsAndResolution) {
  EXPECT_EQ(PointLineDecimals(-1), 0);
  EXPECT_EQ(PointLineDecimals(2), 2);
  EXPECT_EQ(PointLineDecimals(9), 6);
  EXPECT_EQ(PointLineResolution(0), 1);
  EXPECT_EQ(PointLineResolution(2), 100);
  EXPECT_EQ(PointLineResolution(200), 1000000);
}

// The values make rounding visible. At 0 decimals -7456.5 must give -7457, where rounding halves
// to even would give -7456. At 2 decimals 5124.004 loses its fraction and 7457.996 carries to
// 7458.00. The justification -5 is written as the leader T and a 5.
TPointRecord WrittenPoint() {
  TPointRecord r = Rec("12-345", 5123.456789, -7456.5, 5124.004, 7457.996, 3, true, -5, 7);
  return r;
}

// One record with the exact text expected for it. Decimals is passed on unclamped, to the writer
// and to PointLineResolution alike, so the case with 9 tests the limit in both.
struct WriterCase {
  const char* What;
  TPointRecord Point;
  TPointLineFields Fields;
  int Decimals;
  // False writes "_" even for a record that has a document, since there is no base to give its
  // reference.
  bool WithDocuments;
  const char* Line;
  bool ReadsBack = true;  // false: a damaged record whose line is refused
};

// Compares the written text exactly, then reads it and writes it again. The second step shows that
// fields which outgrow their columns still come apart at the blanks.
TEST(PointLines, WriterFieldsAndDecimals) {
  TPointLineFields all;
  TPointLineFields old;  // the older format
  // With these three off the line ends after the stabilisation letter, so it has no document field
  // and must be read without a document base.
  old.Reference = old.Align = old.Operat = false;
  TPointLineFields noNumberPosition;
  // The line becomes form 2, whose reader takes the number position from X and Y. The original
  // 5124.004 is lost on reading, which the second write does not show because it leaves that field
  // out again.
  noNumberPosition.NCoordinates = false;
  TPointRecord plain = Rec("1", 0.5, 2, 0.5, 2, 0, false, 7);
  // The number has 6 characters but 8 bytes in UTF-8. The expected line puts 14 blanks before it,
  // filling 20 columns by characters; padding by bytes would shift the line by two.
  TPointRecord polish = Rec("1-2/\xC5\xBC\xC3\xB3", 1, 2, 1, 2, 255, false, 1, 0);
  // Texts that fill or exceed their widths: one blank keeps each apart from
  // the field before it, none goes before the line's first field.
  TPointRecord wide = Rec("2", 1e20, 0, 1e20, 0, 0, false, 7);
  // With two decimals 123456789012345.00 and -12345678901234.50 take exactly the 18 columns of a
  // coordinate, so no padding is left and the separating blank must be added.
  TPointRecord filling = Rec("3", 123456789012345.0, -12345678901234.5, -12345678901234.5, 123456789012345.0, 0,
                             false, 7);
  // The sign goes into the leader and the magnitude, 128, fills the three columns of the field.
  // Reading refuses it because a justification above 9 is not accepted.
  TPointRecord damagedJustification = Rec("4", 1, 2, 1, 2, 0, false, -128);
  // One character more than the 20 columns of the number. It is written in full rather than cut,
  // so that reading refuses it instead of finding another, valid number.
  TPointRecord longNumber = Rec("123456789012345678901", 1, 2, 1, 2, 0, false, 7);
  TPointLineFields noNumber;
  noNumber.Number = false;
  // The columns are right-aligned: 20 for the number, 18 for a coordinate, 4 for the feature, 2
  // for a letter and 3 for the justification. The reference follows after one blank.
  const std::vector<WriterCase> cases = {
      {"d = 2, all fields", WrittenPoint(), all, 2, true,
       "              12-345           5123.46          -7456.50           5124.00           7458.00   3 T T  5 "
       "1#OP_12/2024"},
      {"d = 0", WrittenPoint(), all, 0, true,
       "              12-345              5123             -7457              5124              7458   3 T T  5 "
       "1#OP_12/2024"},
      {"d = 6", WrittenPoint(), all, 6, true,
       "              12-345       5123.456789      -7456.500000       5124.004000       7457.996000   3 T T  5 "
       "1#OP_12/2024"},
      {"d above 6 counts as 6", WrittenPoint(), old, 9, true,
       "              12-345       5123.456789      -7456.500000       5124.004000       7457.996000   3 T"},
      {"older format", WrittenPoint(), old, 2, true,
       "              12-345           5123.46          -7456.50           5124.00           7458.00   3 T"},
      {"without number position (form 2)", WrittenPoint(), noNumberPosition, 2, true,
       "              12-345           5123.46          -7456.50   3 T T  5 1#OP_12/2024"},
      {"no document service", WrittenPoint(), all, 2, false,
       "              12-345           5123.46          -7456.50           5124.00           7458.00   3 T T  5 _"},
      {"no document, no leader", plain, all, 2, true,
       "                   1              0.50              2.00              0.50              2.00   0 N N  7 _"},
      {"Polish letters count as one", polish, all, 0, true,
       "              1-2/\xC5\xBC\xC3\xB3"
       "                 1                 2                 1                 2 255 N N  1 _"},
      {"coordinates wider than their fields", wide, all, 2, true,
       "                   2 100000000000000000000.00              0.00 100000000000000000000.00              0.00"
       "   0 N N  7 _"},
      {"coordinates filling their fields", filling, old, 2, true,
       "                   3 123456789012345.00 -12345678901234.50 -12345678901234.50 123456789012345.00   0 N"},
      {"a wide first field has no blank before it", wide, noNumber, 2, true,
       "100000000000000000000.00              0.00 100000000000000000000.00              0.00   0 N N  7 _"},
      {"a damaged justification filling its field", damagedJustification, all, 0, true,
       "                   4                 1                 2                 1                 2   0 N T 128 _",
       false},
      {"a damaged number wider than its field", longNumber, old, 0, true,
       "123456789012345678901                 1                 2                 1                 2   0 N", false},
  };
  FakePoints points;
  FakeDocuments documents;
  for (const WriterCase& c : cases) {
    SCOPED_TRACE(c.What);
    std::string line;
    ASSERT_TRUE(FormatPointLine(c.Point, c.Fields, c.Decimals, c.WithDocuments ? &documents : nullptr, line));
    EXPECT_EQ(line, c.Line);
    if (!c.Fields.Number) continue;  // a line without its number is not read
    // Read back, the line gives the record as written (the same line again),
    // or it is refused, never read as other fields.
    TPointLineOptions options;
    // Must match the decimals of the line. At hundredths 5123.456789 would be read as 5123.46, and
    // the second line would differ from the first.
    options.Resolution = PointLineResolution(c.Decimals);
    // A reader with a document base refuses a line that has no document field, so the base is
    // passed only when the field was written.
    options.Documents = c.Fields.Operat ? &documents : nullptr;
    TPointRecord read;
    ASSERT_EQ(ParsePointLine(points, line, read, options), c.ReadsBack);
    if (!c.ReadsBack) continue;
    std::string again;
    // Texts are compared, not records, since the first write has already rounded the coordinates.
    // The base can be passed even where the first write had none: "_" was read as no document and
    // is written as "_" again.
    ASSERT_TRUE(FormatPointLine(read, c.Fields, c.Decimals, &documents, again));
    EXPECT_EQ(again, line);
  }
}

// Follows a record through line, bytes, line and record, and checks the values themselves. The
// writer test would miss an error that reading and writing make alike; the fixed numbers here
// would not.
TEST(PointLines, WrittenLinesReadBack) {
  FakePoints points;
  FakeDocuments documents;
  TPointRecord written = WrittenPoint();
  for (int decimals : {0, 2, 6}) {
    SCOPED_TRACE(decimals);
    std::string line;
    ASSERT_TRUE(FormatPointLine(written, {}, decimals, &documents, line));
    // Through the file's bytes and back.
    const std::string bytes = EncodeExchangeLine(line);
    // The cut below relies on this ending.
    ASSERT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    TPointLineOptions options;
    options.Resolution = PointLineResolution(decimals);
    options.Documents = &documents;
    TPointRecord read;
    std::int32_t document = 0;
    // Only the LF is cut off, as reading a file line by line would do. The CR stays, and
    // DecodeExchangeLine has to remove it.
    ASSERT_TRUE(ParsePointLine(points, DecodeExchangeLine(bytes.substr(0, bytes.size() - 1)), read, options,
                               &document));
    // The coordinates as written: rounded half away from zero.
    const std::map<int, std::vector<double>> rounded = {
        {0, {5123, -7457, 5124, 7458}},
        {2, {5123.46, -7456.5, 5124, 7458}},
        {6, {5123.456789, -7456.5, 5124.004, 7457.996}},
    };
    // Only the four coordinates may differ from the written record; the other fields must come
    // back unchanged.
    TPointRecord expected = written;
    // A number of decimals added to the loop needs its own row in the table, as at() throws for a
    // missing one.
    expected.X = rounded.at(decimals)[0];
    expected.Y = rounded.at(decimals)[1];
    expected.NumberX = rounded.at(decimals)[2];
    expected.NumberY = rounded.at(decimals)[3];
    EXPECT_EQ(read.Number, expected.Number);
    EXPECT_DOUBLE_EQ(read.X, expected.X);
    EXPECT_DOUBLE_EQ(read.Y, expected.Y);
    EXPECT_DOUBLE_EQ(read.NumberX, expected.NumberX);
    EXPECT_DOUBLE_EQ(read.NumberY, expected.NumberY);
    EXPECT_EQ(read.Feature, expected.Feature);
    EXPECT_EQ(read.Stabilised, expected.Stabilised);
    EXPECT_EQ(read.Justification, expected.Justification);
    // The file holds the reference, not the number 7: the writer looks up the text and the reader
    // finds the document again by it.
    EXPECT_EQ(read.Document, 7u);
    EXPECT_EQ(document, 7);
  }
}

// Tries both infinities and NaN in X, Y and the two number position fields in turn, with the other
// three left finite, so one bad coordinate is enough to refuse the record.
TEST(PointLines, NonFiniteCoordinatesAreNotWritten) {
  const double values[] = {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()};
  for (double v : values) {
    for (int field = 0; field < 4; ++field) {
      TPointRecord p = WrittenPoint();
      (field == 0 ? p.X : field == 1 ? p.Y : field == 2 ? p.NumberX : p.NumberY) = v;
      // Text from an earlier line: a failed write must empty it, so that a caller ignoring the
      // result cannot write the previous point twice.
      std::string line = "old";
      EXPECT_FALSE(FormatPointLine(p, {}, 2, nullptr, line)) << field;
      EXPECT_TRUE(line.empty());
      // A field left out is not looked at.
      TPointLineFields fields;
      (field < 2 ? fields.Coordinates : fields.NCoordinates) = false;
      // X and Y share one switch and the number position has the other. Turning off the pair that
      // holds the bad value must make the same record writable.
      EXPECT_TRUE(FormatPointLine(p, fields, 2, nullptr, line)) << field;
    }
  }
}

// Encoding appends CR LF, and decoding drops a CR only at the very end, so one inside the text is
// kept and an empty line stays empty.
TEST(PointLines, ExchangeLinesCrossTheCodePage) {
  EXPECT_EQ(EncodeExchangeLine("\xC5\xBC\xC3\xB3\xC5\x82w \xC4\x84"), "\xBF\xF3\xB3w \xA5\r\n");
  EXPECT_EQ(DecodeExchangeLine("\xBF\xF3\xB3w \xA5\r"), "\xC5\xBC\xC3\xB3\xC5\x82w \xC4\x84");
  EXPECT_EQ(DecodeExchangeLine("a\rb"), "a\rb");
  EXPECT_EQ(DecodeExchangeLine(""), "");
}

}  // namespace pointlines_test
