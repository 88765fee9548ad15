// Parcel blocks: one table of files against what the block reader makes of
// them (the short and the full parcel line, leaders, a ring not closed, the
// angle-sum test, blanks anywhere, ring counts that a record cannot hold or
// a file cannot carry), the parcel's survey document (added when missing,
// none with the document base closed), and the block writer with its blocks
// read back.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "parcels/text_exchange/exchange_fakes.h"
#include "parcels/text_exchange/landcodefiles.h"
#include "parcels/text_exchange/lotblocks.h"

namespace lotblocks_test {

using namespace exchange_fakes;

using Points = TFakePointBase;

// "1#OP_1" is document 7; any other well-formed reference is added as 40,
// unless adding fails. A closed document base answers 0 to everything.
class Documents : public TFakeDocumentBase {
 public:
  Documents() : TFakeDocumentBase("1#OP_1") {}
};

using Messages = std::vector<std::pair<std::int32_t, std::string>>;

// Keeps each message in the order reported. The text arrives as a view, so it is copied into a
// string that stays valid after the reader's call returns.
class Report : public TLotImportReport {
 public:
  void ReportError(std::int32_t Id, std::string_view Text) override { Got.emplace_back(Id, std::string(Text)); }
  Messages Got;
};

// A square ring of form-1 point lines, the first repeated last.
const std::string kSquare = "5-1 0 0\r\n5-2 0 10\r\n5-3 10 10\r\n5-4 10 0\r\n5-1 0 0\r\n";

// Results has one entry for each call, while Lots and Rings get one only for a call that delivered
// a block, CheckFailed included. End and BadBlock add nothing to them, so Lots[i], Rings[i] and
// Results[i] belong together.
struct Outcome {
  std::vector<TReadParcelResult> Results;  // of every call up to End or BadBlock
  Messages Reported;
  std::vector<TLotRecord> Lots;            // of the blocks read
  std::vector<std::vector<TRingEntry>> Rings;
};

// Runs one reader over the whole of File with a point base and a report of its own, so no points
// or messages carry over between calls. A document base passed in Options belongs to the caller
// and does keep its state.
Outcome ReadAll(const std::string& File, TLotBlockReadOptions Options = {}) {
  Points points;
  Report report;
  TLotBlockReader reader(File, points, report, std::move(Options));
  Outcome out;
  // The limit of 100 calls stops a reader that would not reach the end. Results would then lack
  // its closing End or BadBlock, and a comparison with the expected list would fail.
  for (int guard = 0; guard < 100; ++guard) {
    TLotRecord lot;
    const TReadParcelResult r = reader.ReadParcel(lot);
    out.Results.push_back(r);
    // Leaving before the lines below keeps whatever a failed or final call left in the record out
    // of Lots.
    if (r == TReadParcelResult::End || r == TReadParcelResult::BadBlock) break;
    out.Lots.push_back(lot);
    // The ring is copied out before the next ReadParcel, so each entry keeps the points of its own
    // block.
    out.Rings.emplace_back(reader.Ring().begin(), reader.Ring().end());
  }
  out.Reported = report.Got;
  return out;
}

// The 2 added to the line size is for the CR and LF: "5-1 0 0" takes 9 bytes a line, so 65536
// lines reserve 589824 bytes at once.
std::string RepeatedLines(const std::string& Line, std::size_t Count) {
  std::string s;
  s.reserve((Line.size() + 2) * Count);
  for (std::size_t i = 0; i < Count; ++i) s += Line + "\r\n";
  return s;
}

TEST(LotBlockReader, ReadsBlocksAndRefusesBadOnes) {
  using R = TReadParcelResult;
  // As many lines as the count 65536 announces, so that row can only be refused for the count
  // itself and not for lines that are not there.
  const std::string bigRing = RepeatedLines("5-1 0 0", 65536);
  // Results and Reported are compared for every row. The columns after them are compared only when
  // a block was delivered, which includes a block that failed a check.
  struct Case {
    const char* Name;
    std::string File;
    bool WithDocuments;
    std::vector<R> Results;
    Messages Reported;
    // Of the first block read, when one is.
    double NumberX;
    // The sign carries the leader: "T 5" and "y 5" give -5, "n 5" gives 5. The short form has no
    // such field and gives 7.
    int Justification;
    std::uint32_t Document;
  };
  // Some rows differ by little. A ring closes only if its last line repeats the first as written:
  // "5-1 0.00 0" does not close "5-1 0 0", though the values are equal. A count of 6 with 10 bytes
  // left is refused on the count line, but with the 49 bytes of kSquare left the reader goes on
  // and meets the end of the file. A failed check lets reading continue with the next block, while
  // BadBlock ends it.
  const std::vector<Case> cases = {
      {"short form", "12-3/4\r\n100.5 200.25\r\n5\r\n" + kSquare, false, {R::Read, R::End}, {}, 100.5, 7, 0},
      {"full form, leader T", "12-3\r\n100 200 101.5 201 T 5\r\n5\r\n" + kSquare, false,
       {R::Read, R::End}, {}, 101.5, -5, 0},
      {"full form, leader y", "12-3\r\n100 200 101.5 201 y 5\r\n5\r\n" + kSquare, false,
       {R::Read, R::End}, {}, 101.5, -5, 0},
      {"full form, leader n", "12-3\r\n100 200 101.5 201 n 5\r\n5\r\n" + kSquare, false,
       {R::Read, R::End}, {}, 101.5, 5, 0},
      {"full form with a document", "12-3\r\n100 200 101 201 N 9 1#OP_1\r\n5\r\n"
       "5-1 0 0 3 T N 7 _\r\n5-2 0 10 3 T N 7 _\r\n5-3 10 10 3 T N 7 _\r\n5-4 10 0 3 T N 7 _\r\n5-1 0 0 3 T N 7 _\r\n", true,
       {R::Read, R::End}, {}, 101, 9, 7},
      {"fields after the last one ignored", "12-3\r\n100 200 101 201 N 9 x y\r\n5\r\n" + kSquare, false,
       {R::Read, R::End}, {}, 101, 9, 0},
      {"blank lines and leading blanks anywhere",
       "\r\n \r\n\t  12-3/4 \t\r\n\r\n   100.5 200.25\r\n\r\n\r\n 5\r\n  5-1 0 0\r\n\r\n\t5-2 0 10\r\n"
       "   5-3 10 10\r\n\r\n5-4 10 0\r\n \t5-1 0 0\r\n\r\n\r\n   \r\n",
       false, {R::Read, R::End}, {}, 100.5, 7, 0},
      {"two blocks, LF only and a byte 26 at the end",
       "1\n1 2\n5\n5-1 0 0\n5-2 0 10\n5-3 10 10\n5-4 10 0\n5-1 0 0\n\n"
       "2\n1 2\n5\n5-1 0 0\n5-2 0 10\n5-3 10 10\n5-4 10 0\n5-1 0 0\n\x1a 9\r\n",
       false, {R::Read, R::Read, R::End}, {}, 1, 7, 0},
      {"a ring not closed", "12\r\n1 2\r\n5\r\n5-1 0 0\r\n5-2 0 10\r\n5-3 10 10\r\n5-4 10 0\r\n5-1 0.00 0\r\n", false,
       {R::CheckFailed, R::End}, {{kLotMsgRingNotClosed, "12"}}, 1, 7, 0},
      {"a clockwise square", "12\r\n1 2\r\n5\r\n5-1 0 0\r\n5-4 10 0\r\n5-3 10 10\r\n5-2 0 10\r\n5-1 0 0\r\n", false,
       {R::Read, R::End}, {}, 1, 7, 0},
      {"a bow-tie fails the angle test", "12\r\n1 2\r\n5\r\n5-1 0 0\r\n5-2 0 10\r\n5-4 10 0\r\n5-3 10 10\r\n5-1 0 0\r\n",
       false, {R::CheckFailed, R::End}, {{kLotMsgAngleSum, "12"}}, 1, 7, 0},
      {"reading goes on after a failed check",
       "12\r\n1 2\r\n5\r\n5-1 0 0\r\n5-2 0 10\r\n5-4 10 0\r\n5-3 10 10\r\n5-1 0 0\r\n13\r\n1 2\r\n5\r\n" + kSquare,
       false, {R::CheckFailed, R::Read, R::End}, {{kLotMsgAngleSum, "12"}}, 1, 7, 0},
      {"an empty file", " \r\n\t\r\n", false, {R::End}, {}, 0, 0, 0},
      {"ring count 0", "12\r\n1 2\r\n0\r\n" + kSquare, false, {R::BadBlock}, {{kLotMsgTooFewPoints, "12"}}, 0, 0, 0},
      {"ring count 3", "12\r\n1 2\r\n3\r\n5-1 0 0\r\n5-2 0 10\r\n5-1 0 0\r\n", false, {R::BadBlock},
       {{kLotMsgTooFewPoints, "12"}}, 0, 0, 0},
      {"ring count 65536 with the lines present", "12\r\n1 2\r\n65536\r\n" + bigRing, false, {R::BadBlock},
       {{kLotMsgBadStructure, "65536"}}, 0, 0, 0},
      {"ring count 10^9", "12\r\n1 2\r\n1000000000\r\n" + kSquare, false, {R::BadBlock},
       {{kLotMsgBadStructure, "1000000000"}}, 0, 0, 0},
      {"ring count beyond the rest of the file", "12\r\n1 2\r\n6\r\n5-1\r\n5-2\r\n", false, {R::BadBlock},
       {{kLotMsgBadStructure, "6"}}, 0, 0, 0},
      {"ring count the file can hold, lines missing", "12\r\n1 2\r\n6\r\n" + kSquare, false, {R::BadBlock},
       {{kLotMsgUnexpectedEnd, ""}}, 0, 0, 0},
      {"ring count not an integer", "12\r\n1 2\r\n5.0\r\n" + kSquare, false, {R::BadBlock},
       {{kLotMsgBadStructure, "5.0"}}, 0, 0, 0},
      {"number of a wrong format", "1.2.3\r\n1 2\r\n5\r\n" + kSquare, false, {R::BadBlock},
       {{kLotMsgBadStructure, "1.2.3"}}, 0, 0, 0},
      {"the end after the number", "12\r\n\r\n", false, {R::BadBlock}, {{kLotMsgUnexpectedEnd, ""}}, 0, 0, 0},
      {"the end after the parcel line", "12\r\n1 2\r\n", false, {R::BadBlock}, {{kLotMsgUnexpectedEnd, ""}}, 0, 0, 0},
      {"a parcel line of four fields", "12\r\n1 2 3 4\r\n5\r\n" + kSquare, false, {R::BadBlock},
       {{kLotMsgBadStructure, "1 2 3 4"}}, 0, 0, 0},
      {"a parcel line of five fields", "12\r\n1 2 3 4 T\r\n5\r\n" + kSquare, false, {R::BadBlock},
       {{kLotMsgBadStructure, "1 2 3 4 T"}}, 0, 0, 0},
      {"justification 10", "12\r\n1 2 3 4 T 10\r\n5\r\n" + kSquare, false, {R::BadBlock},
       {{kLotMsgBadStructure, "1 2 3 4 T 10"}}, 0, 0, 0},
      {"justification 0", "12\r\n1 2 3 4 T 0\r\n5\r\n" + kSquare, false, {R::BadBlock},
       {{kLotMsgBadStructure, "1 2 3 4 T 0"}}, 0, 0, 0},
      {"an infinite coordinate", "12\r\n1e999 2\r\n5\r\n" + kSquare, false, {R::BadBlock},
       {{kLotMsgBadStructure, "1e999 2"}}, 0, 0, 0},
      {"a number position not a number", "12\r\n1 2 nan 4 T 5\r\n5\r\n" + kSquare, false, {R::BadBlock},
       {{kLotMsgBadStructure, "1 2 nan 4 T 5"}}, 0, 0, 0},
      {"short form with documents", "12\r\n1 2\r\n5\r\n" + kSquare, true, {R::BadBlock},
       {{kLotMsgBadStructure, "1 2"}}, 0, 0, 0},
      {"full form without its document", "12\r\n1 2 3 4 T 5\r\n5\r\n" + kSquare, true, {R::BadBlock},
       {{kLotMsgBadStructure, "1 2 3 4 T 5"}}, 0, 0, 0},
      {"a point line refused", "12\r\n1 2\r\n5\r\n5-1 0 0\r\n5-2 0 x\r\n5-3 10 10\r\n5-4 10 0\r\n5-1 0 0\r\n", false,
       {R::BadBlock}, {{kLotMsgBadStructure, "5-2 0 x"}}, 0, 0, 0},
      // Coordinates that the base's check would call damaged.
      {"a parcel X of 1e26", "12\r\n1e26 2\r\n5\r\n" + kSquare, false, {R::BadBlock},
       {{kLotMsgOutOfRange, "1e26 2"}}, 0, 0, 0},
      {"a parcel X too small to be told from 0", "12\r\n1e-25 2\r\n5\r\n" + kSquare, false, {R::BadBlock},
       {{kLotMsgOutOfRange, "1e-25 2"}}, 0, 0, 0},
      {"a number position Y of -5.8e306", "12\r\n1 2 3 -5.8e306 T 5\r\n5\r\n" + kSquare, false, {R::BadBlock},
       {{kLotMsgOutOfRange, "1 2 3 -5.8e306 T 5"}}, 0, 0, 0},
      {"a parcel line at the bound", "12\r\n1e20 -1e20\r\n5\r\n" + kSquare, false, {R::Read, R::End}, {}, 1e20, 7,
       0},
      {"a point line of Y 5.8e306",
       "12\r\n1 2\r\n5\r\n5-1 0 0\r\n5-2 0 5.8e306\r\n5-3 10 10\r\n5-4 10 0\r\n5-1 0 0\r\n", false,
       {R::BadBlock}, {{kLotMsgOutOfRange, "5-2 0 5.8e306"}}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // One document base serves all rows. The rows name no document but "1#OP_1" and "_", so
    // nothing is added that a later row could notice.
    static Documents documents;
    TLotBlockReadOptions options;
    // This one pointer sets the expected form of both line kinds: with it the parcel line and the
    // point lines must carry their document field, and the short parcel line is refused.
    if (c.WithDocuments) options.PointLines.Documents = &documents;
    const Outcome out = ReadAll(c.File, options);
    EXPECT_EQ(out.Results, c.Results);
    EXPECT_EQ(out.Reported, c.Reported);
    // A row whose first block was refused has no record or ring to compare, and indexing Lots[0]
    // below would be out of bounds.
    if (out.Lots.empty()) continue;
    const TLotRecord& lot = out.Lots[0];
    EXPECT_EQ(lot.NumberX, c.NumberX);
    EXPECT_EQ(lot.Justification, c.Justification);
    EXPECT_EQ(lot.Document, c.Document);
    // Holds for every row that gets here, since each first block announces 5 points and starts and
    // ends with 5-1. Rows that fail a check pass through here too, so their record and ring must
    // be filled as well.
    EXPECT_EQ(lot.RingCount, 5);
    ASSERT_EQ(out.Rings[0].size(), 5u);
    EXPECT_EQ(out.Rings[0][0].Number, "5-1");
    EXPECT_EQ(out.Rings[0][4].Number, "5-1");
  }
}

// The parcel line's document: found, added when missing, none for "_", a
// malformed reference or a closed document base; a missing document that
// cannot be added leaves the block out.
TEST(LotBlockReader, ParcelDocuments) {
  using R = TReadParcelResult;
  // The point lines all say "_", so any document found or added in this test comes from the parcel
  // line.
  const std::string ring =
      "5\r\n5-1 0 0 3 T N 7 _\r\n5-2 0 10 3 T N 7 _\r\n5-3 10 10 3 T N 7 _\r\n5-4 10 0 3 T N 7 _\r\n"
      "5-1 0 0 3 T N 7 _\r\n";
  struct Case {
    const char* Name;
    const char* Ref;
    bool Closed;
    bool AddFails;
    R Result;
    std::uint32_t Document;
    // Lists the references for which adding was tried, not those that succeeded: the row whose
    // adding fails still expects "2#NEW" here.
    std::vector<std::string> Added;
  };
  // The last four rows set AddFails although they expect no adding. Should the reader try it after
  // all, the attempt would show up in Added.
  const std::vector<Case> cases = {
      {"a known document", "1#OP_1", false, false, R::Read, 7, {}},
      {"a missing document added", "2#NEW", false, false, R::Read, 40, {"2#NEW"}},
      {"a missing document that cannot be added", "2#NEW", false, true, R::BadBlock, 0, {"2#NEW"}},
      {"no document", "_", false, true, R::Read, 0, {}},
      {"a malformed reference", "9#X", false, true, R::Read, 0, {}},
      {"a closed document base, a known reference", "1#OP_1", true, true, R::Read, 0, {}},
      {"a closed document base, another reference", "2#NEW", true, true, R::Read, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new base for each row, because Added is compared in full and must start empty.
    Documents documents;
    documents.Closed = c.Closed;
    documents.AddFails = c.AddFails;
    TLotBlockReadOptions options;
    options.PointLines.Documents = &documents;
    // Kept as a string of its own because the message for a refused block quotes the whole parcel
    // line.
    const std::string line = std::string("100 200 101 201 N 9 ") + c.Ref;
    const Outcome out = ReadAll("12-3\r\n" + line + "\r\n" + ring, options);
    EXPECT_EQ(out.Results[0], c.Result);
    EXPECT_EQ(documents.Added, c.Added);
    if (c.Result == R::BadBlock) {
      EXPECT_EQ(out.Reported, (Messages{{kLotMsgBadStructure, line}}));
      continue;
    }
    EXPECT_TRUE(out.Reported.empty());
    ASSERT_EQ(out.Lots.size(), 1u);
    EXPECT_EQ(out.Lots[0].Document, c.Document);
  }
}

// A line refused for its range adds no document it names: the parcel line
// and a point line alike.
TEST(LotBlockReader, OutOfRangeLinesAddNoDocument) {
  const std::string ring =
      "5\r\n5-1 0 0 3 T N 7 _\r\n5-2 0 10 3 T N 7 _\r\n5-3 10 10 3 T N 7 _\r\n5-4 10 0 3 T N 7 _\r\n"
      "5-1 0 0 3 T N 7 _\r\n";
  // The X of 1e21 is out of range, while 1e20 is still accepted in the table above. The line is
  // otherwise well formed and names a document that would have to be added.
  const std::string badPoint = "5-2 1e21 10 3 T N 7 3#NEW";
  // Each file is paired with the line its message must quote. The second announces 5 points but
  // holds only two lines: reading must stop at the bad one before the absent lines matter.
  const std::pair<std::string, std::string> files[] = {
      {"12-3\r\n100 200 1e21 201 N 9 2#NEW\r\n" + ring, "100 200 1e21 201 N 9 2#NEW"},
      {"12-3\r\n100 200 101 201 N 9 _\r\n5\r\n5-1 0 0 3 T N 7 _\r\n" + badPoint + "\r\n", badPoint},
  };
  for (const auto& [file, line] : files) {
    SCOPED_TRACE(line);
    Documents documents;
    TLotBlockReadOptions options;
    options.PointLines.Documents = &documents;
    const Outcome out = ReadAll(file, options);
    EXPECT_EQ(out.Results, std::vector<TReadParcelResult>{TReadParcelResult::BadBlock});
    EXPECT_EQ(out.Reported, (Messages{{kLotMsgOutOfRange, line}}));
    // This fixes an order in the reader: the range check has to come before the document is looked
    // up and added, or a refused line would leave a new document behind.
    EXPECT_TRUE(documents.Added.empty());
  }
}

TEST(LotBlockReader, ShortFormFillsTheRecordAndTheRing) {
  const Outcome out = ReadAll("\r\n  12-3/4\r\n100.5 200.25 \r\n 5\r\n" + kSquare);
  ASSERT_EQ(out.Lots.size(), 1u);
  // The whole record is compared, so the fields not set here must keep their default values. The
  // short form gives one point, which serves both as the inner point and as the position of the
  // number.
  TLotRecord expected;
  expected.Number = "12-3/4";
  expected.X = expected.NumberX = 100.5;
  expected.Y = expected.NumberY = 200.25;
  expected.Justification = 7;
  expected.RingCount = 5;
  EXPECT_EQ(out.Lots[0], expected);
  const std::vector<TRingEntry>& ring = out.Rings[0];
  EXPECT_EQ(ring[2].Number, "5-3");
  EXPECT_EQ(ring[2].X, 10);
  EXPECT_EQ(ring[2].Y, 10);
  // A short point line likewise gives the point's own coordinates to its number position, and
  // justification 7.
  EXPECT_EQ(ring[2].NumberX, 10);
  EXPECT_EQ(ring[2].Justification, 7);
}

// The largest count a record holds is read (its degenerate ring fails only
// the angle test), the next one is refused before any point line is read.
TEST(LotBlockReader, RingCountBoundary) {
  // 65535 is the largest 16-bit unsigned value. All lines are alike, so the ring counts as closed,
  // and a block that fails only a check is still delivered in Lots. The refusal of 65536 is a row
  // of the table above.
  const std::string ring = RepeatedLines("5-1 0 0", 65535);
  const Outcome ok = ReadAll("12\r\n1 2\r\n65535\r\n" + ring);
  ASSERT_EQ(ok.Lots.size(), 1u);
  EXPECT_EQ(ok.Lots[0].RingCount, 65535);
  EXPECT_EQ(ok.Rings[0].size(), 65535u);
}

TEST(LotBlockReader, ExistingPointsNumberConversionAndLandCodes) {
  Points points;
  TPointRecord stored;
  stored.Number = "5-9";
  stored.X = 3;
  stored.Y = 4;
  stored.Feature = 12;
  stored.Justification = -2;
  // The file names 5-9 without coordinates, so its feature 12 and justification -2 can only come
  // from this stored point.
  points.Stored[stored.Number] = stored;
  Report report;
  const TOldLandsNumbersConvert codes("12 R\r\n", TLandCodeFileKind::Detailed);
  TLotBlockReadOptions options;
  options.OldNumbers = &codes;
  // The callback sees the number after conversion. "123/1241" splits into 12 for R, 4 for IV and 1
  // for a, giving "123/RIVa", which is accepted. The code list has no number 99, so "123/99" gets
  // no letter code and is refused.
  options.CheckLandCode = [](std::string& Number) {
    if (Number.ends_with("/RIVa")) return true;
    return false;
  };
  const std::string file = "123/1241\r\n1 2\r\n5\r\n5-1 0 0\r\n5-9\r\n5-3 10 10\r\n5-4 10 0\r\n5-1 0 0\r\n"
                           "123/99\r\n1 2\r\n5\r\n" + kSquare;
  // One reader takes both blocks in turn, so the second call starts where the first block ended.
  TLotBlockReader reader(file, points, report, options);
  TLotRecord lot;
  EXPECT_EQ(reader.ReadParcel(lot), TReadParcelResult::Read);
  EXPECT_EQ(lot.Number, "123/RIVa");
  EXPECT_EQ(reader.Ring()[1].Number, "5-9");
  EXPECT_EQ(reader.Ring()[1].Feature, 12);
  EXPECT_EQ(reader.Ring()[1].Justification, -2);
  EXPECT_EQ(reader.ReadParcel(lot), TReadParcelResult::BadBlock);
  EXPECT_EQ(report.Got, (Messages{{kLotMsgBadDenominator, "123/99"}}));
}

// The count includes the repeated first point, so 5 means 4 corners. The inner angles of a simple
// ring add up to (4 - 2) * pi = 2 * pi, and measured on the other side to (4 + 2) * pi = 6 * pi. A
// deviation of pi / 4 still passes, while 4 * pi lies 2 * pi away from both sums.
TEST(LotBlockAngles, SumTest) {
  constexpr double pi = 3.14159265358979323846;
  EXPECT_TRUE(RingAngleSumPasses(2 * pi, 5));          // a square, one way
  EXPECT_TRUE(RingAngleSumPasses(6 * pi, 5));          // the same, the other way
  EXPECT_TRUE(RingAngleSumPasses(2 * pi + pi / 4, 5));
  EXPECT_FALSE(RingAngleSumPasses(4 * pi, 5));         // a crossing ring
}

// --- Writing ----------------------------------------------------------------------

TPointRecord Point(const char* Number, double X, double Y) { return Rec(Number, X, Y, X, Y, 3, true, 7, 7); }

// The same square as kSquare, with the first point repeated. Its 5 entries must agree with
// RingCount in SquareLot, or the writer refuses the block.
std::vector<TPointRecord> SquareRing() {
  return {Point("5-1", 0, 0), Point("5-2", 0, 10), Point("5-3", 10, 10), Point("5-4", 10, 0), Point("5-1", 0, 0)};
}

TLotRecord SquareLot() {
  TLotRecord lot;
  lot.Number = "12-3/ŁĄ";
  lot.X = 5.004;
  lot.Y = -5.006;
  lot.NumberX = 6;
  lot.NumberY = 7;
  lot.Justification = -4;
  lot.RingCount = 5;
  lot.Document = 7;
  return lot;
}

// Splits at CR LF and keeps blank lines, but adds no empty entry after the final line end. Text
// without a line end gets a marker, so a comparison cannot mistake it for a complete line.
std::vector<std::string> Lines(const std::string& Bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < Bytes.size()) {
    const std::size_t end = Bytes.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(Bytes.substr(start) + "<no line end>");
      break;
    }
    lines.push_back(Bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

TEST(LotBlockWriter, FullBlockAndItsReadingBack) {
  Documents documents;
  TLotBlockWriteOptions options;
  options.Documents = &documents;
  const std::vector<TPointRecord> ring = SquareRing();
  // Text already in the buffer shows that the writer appends; its 6 characters are cut off again
  // below.
  std::string out = "before";
  ASSERT_TRUE(AppendLotBlock(out, SquareLot(), ring, options));
  ASSERT_TRUE(out.starts_with("before"));
  const std::string block = out.substr(6);
  const std::vector<std::string> lines = Lines(block);
  // Number line, parcel line, count line, five point lines and a closing blank line.
  ASSERT_EQ(lines.size(), 9u);
  // Code page 1250: "Ł" and "Ą" take one byte each, and count as one character.
  EXPECT_EQ(lines[0], std::string(19, ' ') + "12-3/\xA3\xA5");
  const std::string pad14(14, ' ');
  // Each coordinate is right-aligned in 18 characters: 14 blanks and "5.00", or 13 blanks and
  // "-5.01".
  EXPECT_EQ(lines[1], pad14 + "5.00" + std::string(13, ' ') + "-5.01" + pad14 + "6.00" + pad14 + "7.00 T  4 1#OP_1");
  EXPECT_EQ(lines[2], "5");
  // The reader's closing test needs the last point line written exactly like the first.
  EXPECT_EQ(lines[3], lines[7]);
  EXPECT_EQ(lines[8], "");

  Points points;
  Report report;
  TLotBlockReadOptions read;
  read.PointLines.Documents = &documents;
  TLotBlockReader reader(block, points, report, read);
  TLotRecord lot;
  ASSERT_EQ(reader.ReadParcel(lot), TReadParcelResult::Read);
  EXPECT_EQ(report.Got, Messages{});
  EXPECT_EQ(lot.Number, "12-3/ŁĄ");
  // The values read back are the rounded ones from the file, not the 5.004 and -5.006 of the
  // record.
  EXPECT_EQ(lot.X, 5.0);
  EXPECT_EQ(lot.Y, -5.01);
  EXPECT_EQ(lot.NumberX, 6);
  EXPECT_EQ(lot.Justification, -4);
  EXPECT_EQ(lot.Document, 7u);
  ASSERT_EQ(reader.Ring().size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(reader.Ring()[i].Number, ring[i].Number);
    EXPECT_EQ(reader.Ring()[i].X, ring[i].X);
    EXPECT_EQ(reader.Ring()[i].Y, ring[i].Y);
    EXPECT_EQ(reader.Ring()[i].Feature, 3);
    EXPECT_EQ(reader.Ring()[i].Stabilised, 1);
    EXPECT_EQ(reader.Ring()[i].Document, 7u);
  }
  // The blank line that closes the block must not be taken for the start of another one.
  EXPECT_EQ(reader.ReadParcel(lot), TReadParcelResult::End);
}

// A number line longer than the record's 25 characters is stored cut; a cut
// that ends on blanks or tabs from inside the line (after a separator, in
// the contour part) leaves them out, so that the number written back with
// the block reads back the same.
TEST(LotBlockWriter, NumberCutOnBlanksReadsBack) {
  // Blanks around the number go before the cut to 25 characters: the first number is exactly 25
  // long and stays whole. In "1234. 12- 123456/abcdefg  h" the 25th character is a blank, so 24
  // remain. The last case keeps "12-" and 22 blanks after the cut, and then only "12-".
  const struct {
    const char* Name;
    std::string NumberLine;
    std::string Stored;
  } cases[] = {
      {"whole", "  1234.12-123456/abcdefghij\t", "1234.12-123456/abcdefghij"},
      {"cut after a letter", "1234. 12- 123456/abcdefghij", "1234. 12- 123456/abcdefgh"},
      {"cut on a blank", "1234. 12- 123456/abcdefg  h", "1234. 12- 123456/abcdefg"},
      {"cut on a tab", "1234. 12- 123456/abcdefg\t\th", "1234. 12- 123456/abcdefg"},
      {"cut within blanks after a separator", "12-" + std::string(30, ' ') + "3/4", "12-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const Outcome first = ReadAll(c.NumberLine + "\r\n100.5 200.25 6 7 T 4\r\n5\r\n" + kSquare);
    ASSERT_EQ(first.Lots.size(), 1u) << ::testing::PrintToString(first.Reported);
    EXPECT_EQ(first.Lots[0].Number, c.Stored);

    std::string block;
    // Without a document base the writer puts "_" in the document field, and ReadAll, also without
    // one, passes over it.
    ASSERT_TRUE(AppendLotBlock(block, first.Lots[0], SquareRing(), TLotBlockWriteOptions{}));
    const Outcome again = ReadAll(block);
    ASSERT_EQ(again.Lots.size(), 1u) << ::testing::PrintToString(again.Reported);
    EXPECT_EQ(again.Lots[0].Number, first.Lots[0].Number);
  }
}

// A number that stands past the cut, after characters the number check
// passes over, is refused: the cut would store those characters alone.
TEST(LotBlockWriter, NumberPastTheCutIsRefused) {
  // The characters before the number add up to 1 + 3 + 1 + 7 + 15 = 27, so the number starts
  // beyond the 25 that are stored. The NUL bytes are built with a count because a string literal
  // would end at the first one.
  const std::string line = std::string("\x16   \x01") + std::string(7, '\0') + std::string(15, ' ') + "12-30/713";
  const Outcome read = ReadAll(line + "\r\n100.5 200.25 6 7 T 4\r\n5\r\n" + kSquare);
  EXPECT_TRUE(read.Lots.empty());
  ASSERT_EQ(read.Reported.size(), 1u) << ::testing::PrintToString(read.Reported);
  EXPECT_EQ(read.Reported[0].first, kLotMsgBadStructure);
}

// The format of the old DOS version: the inner point alone and point lines
// without leader, justification and document; the reader takes it back
// with justification 7.
TEST(LotBlockWriter, DosVariantReadsBack) {
  TLotBlockWriteOptions options;
  // With all four parcel fields off only the inner point is written, which the reader takes as the
  // short form.
  options.LotFields = {false, false, false, false};
  options.PointFields.Reference = options.PointFields.Align = options.PointFields.Operat = false;
  options.Decimals = 0;
  std::string out;
  ASSERT_TRUE(AppendLotBlock(out, SquareLot(), SquareRing(), options));
  const std::vector<std::string> lines = Lines(out);
  ASSERT_EQ(lines.size(), 9u);
  // Without decimals the fields keep their width of 18, and 5.004 and -5.006 become 5 and -5.
  EXPECT_EQ(lines[1], std::string(17, ' ') + "5" + std::string(16, ' ') + "-5");

  // Two copies in a row show that the end of one block leads straight into the next.
  const Outcome back = ReadAll(out + out);
  EXPECT_EQ(back.Results, (std::vector<TReadParcelResult>{TReadParcelResult::Read, TReadParcelResult::Read,
                                                          TReadParcelResult::End}));
  ASSERT_EQ(back.Lots.size(), 2u);
  EXPECT_EQ(back.Lots[1].Justification, 7);
  // The number position 6 of the record is not written, so the reader fills it from the inner X of
  // 5.
  EXPECT_EQ(back.Lots[1].NumberX, 5);
  EXPECT_EQ(back.Rings[1][2].Feature, 3);
}

TEST(LotBlockWriter, NoPointFieldsWritesThreeLines) {
  TLotBlockWriteOptions options;
  options.PointFields = {false, false, false, false, false, false, false, false};
  options.LotFields.LOperat = false;
  std::string out;
  // With every point field off, an empty ring is accepted although the record says 5 points.
  // Otherwise the two have to agree.
  ASSERT_TRUE(AppendLotBlock(out, SquareLot(), {}, options));
  EXPECT_EQ(Lines(out).size(), 3u);
}

TEST(LotBlockWriter, OldContourNumbers) {
  const TOldLandsNumbersConvert codes("7 Ps\r\n", TLandCodeFileKind::Detailed);
  TLotBlockWriteOptions options;
  options.OldNumbers = &codes;
  TLotRecord lot = SquareLot();
  lot.Number = "15/PsIIIb";
  std::string out;
  ASSERT_TRUE(AppendLotBlock(out, lot, SquareRing(), options));
  // Ps is number 7, written in two digits as "07", III gives 3 and b gives 2. The result has 7
  // characters, and 19 blanks fill the line to 26.
  EXPECT_EQ(Lines(out)[0], std::string(19, ' ') + "15/0732");
}

// A coordinate wider than its field does not run into the field before it
// (the reader would take the two for one number).
TEST(LotBlockWriter, WideFieldsStaySeparate) {
  TLotBlockWriteOptions options;
  TLotRecord lot = SquareLot();
  // With two decimals 1e20 takes 24 characters and -1e17 takes 22, both more than the field's 18.
  // A blank must still precede each of them.
  lot.X = 1e20;
  lot.Y = -1e17;
  lot.Justification = -100;  // damaged: three digits
  std::string out;
  ASSERT_TRUE(AppendLotBlock(out, lot, SquareRing(), options));
  EXPECT_EQ(Lines(out)[1], " 100000000000000000000.00 -100000000000000000.00              6.00              7.00 T 100 _");
  // The reader accepts only one-digit justifications other than 0, so the damaged value is
  // replaced before the block is read back. The buffer is emptied because the writer appends.
  lot.Justification = -4;
  out.clear();
  ASSERT_TRUE(AppendLotBlock(out, lot, SquareRing(), options));
  const Outcome back = ReadAll(out);
  ASSERT_EQ(back.Lots.size(), 1u);
  EXPECT_EQ(back.Lots[0].X, 1e20);
  EXPECT_EQ(back.Lots[0].Y, -1e17);
}

// A block whose count line and point lines would disagree, or that could
// not be read back, is not written: every later block stays in step.
TEST(LotBlockWriter, RefusesBlocksTheReaderCouldNotFollow) {
  TLotBlockWriteOptions options;
  std::vector<TPointRecord> ring = SquareRing();
  std::string out = "kept";
  TLotRecord lot = SquareLot();
  // Four points against a RingCount of 5.
  EXPECT_FALSE(AppendLotBlock(out, lot, std::span(ring).first(4), options));
  // Here record and ring agree on 3, but the reader refuses so small a count, so the writer has to
  // refuse it too.
  lot.RingCount = 3;
  EXPECT_FALSE(AppendLotBlock(out, lot, std::span(ring).first(3), options));
  lot = SquareLot();
  lot.NumberY = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(AppendLotBlock(out, lot, ring, options));
  lot = SquareLot();
  // The bad value sits in the third point, after lines that could already have been written. The
  // buffer must still hold only "kept" at the end, so a refusal may leave no part of a block
  // behind.
  ring[2].X = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(AppendLotBlock(out, lot, ring, options));
  EXPECT_EQ(out, "kept");
}

}  // namespace lotblocks_test
