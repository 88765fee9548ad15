/*
 * Checks how parcels of a main base are intersected with parcels of second bases, from number
 * texts up to whole runs that write a result file and a report. The first tests take the helpers
 * alone: fixed-point texts, sortable node keys, packed records and argument limits. Two fixtures
 * then share test bases, a fake progress window and a compute object: one reaches the division
 * into passes through a probe, the other runs everything and reads both files back. Tests that
 * need parcels add them before the compute object is built and run. The fake window counts polls
 * and can abort at a chosen one.
 */
#include "parcels/intersection/crosscompute.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "parcels/intersection/cross_fixture.h"
#include "platform/files/codepage.h"
#include "platform/files/faultinject.h"
#include "platform/files/files.h"

namespace {

// --- Number texts and node keys ----------------------------------------------------------

TEST(CrossNumbersTest, FixedPointIsRightAlignedAndNeverCut) {
  EXPECT_EQ(CrossFixed(1.5, 17, 2), "             1.50");
  EXPECT_EQ(CrossFixed(-1.5, 8, 3), "  -1.500");
  // The width is a minimum: the text needs 9 characters and gets them although 5 were asked for,
  // so a large area is never shortened into a wrong one.
  EXPECT_EQ(CrossFixed(123456.789, 5, 2), "123456.79");
  // 2.5 is held exactly in binary, so this is a true tie, and it goes to the even neighbour 2
  // rather than up to 3.
  EXPECT_EQ(CrossFixed(2.5, 0, 0), "2");
  // A value that rounds to zero carries no sign.
  EXPECT_EQ(CrossFixed(-0.001, 6, 2), "  0.00");
}

TEST(CrossNumbersTest, RoundingGoesThroughTheText) {
  EXPECT_DOUBLE_EQ(CrossRound(2.345678, 4), 2.3457);
  EXPECT_DOUBLE_EQ(CrossRound(2.345678, 2), 2.35);
  EXPECT_DOUBLE_EQ(CrossRound(-7.126, 2), -7.13);
  EXPECT_DOUBLE_EQ(CrossRound(1234567.4, 0), 1234567.0);
  // -0.001 becomes the text 0.00 and is read back from there, so the result is a plain zero.
  // EXPECT_EQ could not show this, because -0.0 and 0.0 compare equal.
  EXPECT_FALSE(std::signbit(CrossRound(-0.001, 2)));
}

TEST(CrossNodeKeyTest, WidthHoldsTheDecimals) {
  // The width is eight digits, a point and the decimals, but at least 11: two decimals need 8 + 1
  // + 2 = 11, three need 12, while zero and one decimal are padded up to 11.
  const std::vector<std::pair<int, int>> widths = {{0, 11}, {1, 11}, {2, 11}, {3, 12}, {4, 13}, {5, 14}, {6, 15}};
  for (const auto& [decimals, width] : widths) {
    EXPECT_EQ(CrossNodeKeyWidth(decimals), width) << decimals;
    // Every key of a reduced coordinate fills the width exactly or with
    // leading blanks.
    for (double v : {-39999999.0, -1.5, 0.0, 12.345678, 49999999.0}) {
      // Keys hold the value plus 50000000. The outermost values here give 10000001 and 99999999,
      // both still eight digits, so the length stays fixed over the range and no key carries a
      // minus sign.
      const std::string key = CrossNodeKey(v, decimals);
      EXPECT_EQ(key.size(), static_cast<std::size_t>(width)) << decimals << " " << v;
    }
  }
  EXPECT_EQ(CrossNodeKey(12.34, 2), "50000012.34");
  // A negative value lands below the offset: 50000000 - 1.5 = 49999998.50, which sorts before the
  // key of zero as text.
  EXPECT_EQ(CrossNodeKey(-1.5, 2), "49999998.50");
  EXPECT_EQ(CrossNodeKey(0.1234, 4), "50000000.1234");
  EXPECT_EQ(CrossNodeKey(7, 0), "   50000007");
}

TEST(CrossNodeKeyTest, KeysOrderAsTheValuesAndReadBack) {
  for (int decimals : {2, 4}) {
    SCOPED_TRACE(decimals);
    // With two decimals -0.0004, 0 and 0.0006 all become 0.00, and 0.1234 and 0.1244 both become
    // 0.12, so the branch for equal keys is used. With four decimals all nine values stay
    // distinct.
    const std::vector<double> values = {-12345.6789, -3.2, -0.0004, 0, 0.0006, 0.1234, 0.1244, 5, 1234567.891};
    std::vector<std::string> keys;
    for (double v : values) {
      keys.push_back(CrossNodeKey(v, decimals));
      // A key gives back the rounded value, not the one it was made from, so the comparison is
      // with CrossRound at the same number of decimals.
      EXPECT_DOUBLE_EQ(CrossNodeValue(keys.back(), decimals), CrossRound(v, decimals)) << v;
    }
    // Byte order is value order (equal rounded values give equal keys).
    for (std::size_t i = 1; i < keys.size(); ++i) {
      if (CrossRound(values[i - 1], decimals) == CrossRound(values[i], decimals)) {
        EXPECT_EQ(keys[i - 1], keys[i]);
      } else {
        EXPECT_LT(keys[i - 1], keys[i]) << values[i - 1] << " " << values[i];
      }
    }
  }
  // Text that is no number reads as NaN, which cannot be mistaken for a coordinate, as 0 could be.
  EXPECT_TRUE(std::isnan(CrossNodeValue("abc", 2)));
}

TEST(CrossNodeKeyTest, FourDecimalNodesThatDifferInTheThirdStayApart) {
  CrossBases bases;
  // As a pass's node index holds them: two nodes 0.001 apart are two keys.
  TCrossIndex index;
  // The index is created for one key length, so it must come from CrossNodeKeyWidth with the same
  // decimals that the keys are made with.
  ASSERT_TRUE(index.Create("prz4", CrossNodeKeyWidth(4), false));
  bool added = false;
  ASSERT_TRUE(index.Add(CrossNodeKey(10.1234, 4), 0, added));
  EXPECT_TRUE(added);
  ASSERT_TRUE(index.Add(CrossNodeKey(10.1244, 4), 1, added));
  EXPECT_TRUE(added);
  // Adding a key that is already there still succeeds. The return value tells whether the index
  // worked, and the flag whether the key was new, so a caller has to look at both.
  ASSERT_TRUE(index.Add(CrossNodeKey(10.1234, 4), 2, added));
  EXPECT_FALSE(added);
  std::string key;
  std::int32_t recNo = -1;
  ASSERT_TRUE(index.First(key, recNo));
  EXPECT_DOUBLE_EQ(CrossNodeValue(key, 4), 10.1234);
  ASSERT_TRUE(index.Next(key, recNo));
  EXPECT_DOUBLE_EQ(CrossNodeValue(key, 4), 10.1244);
  // Next fails after two keys, which shows that the repeated add left no third entry behind.
  EXPECT_FALSE(index.Next(key, recNo));
}

// --- Records -----------------------------------------------------------------------------

TEST(CrossRecordLayoutTest, PolygonRecordsReadBack) {
  TCrossPoly p;
  // The name mixes letters outside ASCII with digits and a slash, so a conversion that loses
  // Polish letters shows up in the comparison.
  p.Name = "Łąka żółta 123/45";
  p.Base = 8;
  p.Area = 12345.678901;
  p.FirstVertex = 1234567;
  p.VertexCount = 70000;  // more than 16 bits
  p.MeanY = -123.45;
  p.MeanX = 678.9;
  // The buffer starts with a filler other than zero, so a field that the encoder forgets reads
  // back as rubbish instead of passing as 0.
  std::vector<std::uint8_t> bytes(kCrossPolyRecSize, 0xEE);
  EncodeCrossPoly(p, bytes.data());
  TCrossPoly q;
  DecodeCrossPoly(bytes.data(), q);
  EXPECT_EQ(q.Name, p.Name);
  EXPECT_EQ(q.Base, p.Base);
  // The doubles are compared exactly, not within a tolerance, so they have to be stored in full
  // precision.
  EXPECT_EQ(q.Area, p.Area);
  EXPECT_EQ(q.FirstVertex, p.FirstVertex);
  EXPECT_EQ(q.VertexCount, p.VertexCount);
  EXPECT_EQ(q.MeanY, p.MeanY);
  EXPECT_EQ(q.MeanX, p.MeanX);
  // A header record; a name over 25 characters is cut to 25.
  TCrossPoly header;
  header.Name = "abcdefghijklmnopqrstuvwxyz0123";
  header.Base = 2;
  EncodeCrossPoly(header, bytes.data());
  // Both the buffer and q still hold the first polygon here. The -1 and 0 expected below therefore
  // prove that a header overwrites the old vertex fields 1234567 and 70000 instead of leaving
  // them.
  DecodeCrossPoly(bytes.data(), q);
  EXPECT_EQ(q.Name, "abcdefghijklmnopqrstuvwxy");
  EXPECT_EQ(q.FirstVertex, -1);
  EXPECT_EQ(q.VertexCount, 0u);
}

TEST(CrossRecordLayoutTest, TrapezoidRecordsReadBack) {
  TCrossTrap t;
  t.Next = 2030;
  // The largest key value has to survive the packing beside its neighbours Next and Base without
  // being cut or spilling into them.
  t.Poly = kCrossKeyMaxValue;
  t.Base = 8;
  t.S0 = 1000.25;
  t.S1 = 1000.75;
  t.S2 = 1020.5;
  t.S3 = 1019.0;
  std::uint8_t bytes[kCrossTrapRecSize];
  EncodeCrossTrap(t, bytes);
  TCrossTrap u;
  DecodeCrossTrap(bytes, u);
  EXPECT_EQ(u.Next, t.Next);
  EXPECT_EQ(u.Poly, t.Poly);
  EXPECT_EQ(u.Base, t.Base);
  EXPECT_EQ(u.S0, t.S0);
  EXPECT_EQ(u.S1, t.S1);
  EXPECT_EQ(u.S2, t.S2);
  EXPECT_EQ(u.S3, t.S3);
  // Abscissae that single precision cannot hold come back exactly.
  t.S1 = t.S0 + 0.1234567;
  t.S2 = t.S3 - 123.4567891;
  EncodeCrossTrap(t, bytes);
  DecodeCrossTrap(bytes, u);
  EXPECT_EQ(u.S1, t.S1);
  EXPECT_EQ(u.S2, t.S2);
}

// --- Arguments ---------------------------------------------------------------------------

TEST(CrossArgumentsTest, ValidArgumentsTable) {
  struct Case {
    int Passes;
    std::size_t Bases;
    int Precision;
    int Decimals;
    bool Valid;
  };
  // The accepted ranges are 1 to 99 passes, 1 to 7 second bases, and 0 to 6 for both precision and
  // decimals. Each refused row breaks just one limit, so a failure points at the check concerned.
  const Case cases[] = {
      {1, 1, 2, 2, true},   {99, 7, 6, 6, true},  {1, 1, 0, 0, true},    {0, 1, 2, 2, false},
      {-1, 1, 2, 2, false}, {100, 1, 2, 2, false}, {1, 8, 2, 2, false},   {1, 0, 2, 2, false},
      {1, 1, 7, 2, false},  {1, 1, -1, 2, false},  {1, 1, 2, 7, false},   {1, 1, 2, -1, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TCrossCompute::ValidArguments(c.Passes, c.Bases, c.Precision, c.Decimals), c.Valid)
        << c.Passes << " " << c.Bases << " " << c.Precision << " " << c.Decimals;
  }
}

TEST(CrossArgumentsTest, RefusedArgumentsMakeNoFile) {
  CrossBases bases;
  bases.MainLot("1", CrossRect(0, 0, 10, 10));
  // passes, second bases, precision, decimals
  const std::tuple<int, int, int, int> cases[] = {{0, 1, 2, 2}, {100, 1, 2, 2}, {1, 8, 2, 2}, {1, 1, 7, 2}, {1, 1, 2, 7}};
  for (const auto& [passes, count, precision, decimals] : cases) {
    SCOPED_TRACE(::testing::Message() << passes << " " << count << " " << precision << " " << decimals);
    TLotsDB::TCrossBaseList list;
    for (int i = 0; i < count; ++i) {
      auto item = std::make_unique<TLRekBaz>();
      // Nothing was put at this path. The run has to refuse its arguments before the second bases
      // matter, so the one message expected is the one about the wrong value.
      item->Path = bases.Dir() / "nowhere";
      item->Empty = "Brak";
      list.push_back(std::move(item));
    }
    FakeCrossProgress window;
    TCrossCompute compute(window, bases.Main(decimals), list, passes, false, precision);
    compute.Run(bases.Output(), bases.Report());
    EXPECT_EQ(window.Errors, std::vector<std::string>{"Niepoprawna wartość"});
    EXPECT_TRUE(window.Questions.empty());
    EXPECT_FALSE(platform::FileExists(bases.Output()));
    EXPECT_FALSE(platform::FileExists(bases.Report()));
    // Refusal comes before any side effect: no output, report or temporary file is made and the
    // window is not polled once.
    EXPECT_TRUE(bases.TempFiles().empty());
    EXPECT_EQ(window.Polls, 0);
  }
}

// --- The division into passes --------------------------------------------------------------

class CrossDivisionTest : public ::testing::Test {
 protected:
  // The pass lists of a division into Passes, after DivideIntoPasses.
  std::vector<std::vector<std::int32_t>> Divide(int Passes, bool* Done = nullptr) {
    // The second base has no parcels because the division looks at the chosen parcels of the main
    // base.
    auto second = bases.SecondBase({});
    // The vector is filled in a lambda because unique_ptr cannot be copied out of a braced
    // initializer list.
    list = CrossBaseList([&] {
      std::vector<std::unique_ptr<TLRekBaz>> items;
      items.push_back(std::move(second));
      return items;
    }());
    compute = std::make_unique<TCrossCompute>(window, bases.Main(), list, Passes, false, 2);
    TCrossComputeProbe probe{*compute};
    // The probe calls the division alone, without Run, so no result or report file is involved and
    // the pass lists can be read directly afterwards.
    const bool done = probe.DivideIntoPasses();
    if (Done != nullptr) *Done = done;
    return probe.PassLists();
  }
  // Every parcel of the chosen list in exactly one pass, each pass in the
  // chosen order.
  void ExpectPartition(const std::vector<std::vector<std::int32_t>>& Lists) {
    const std::vector<std::int32_t>& chosen = bases.Chosen();
    std::vector<std::int32_t> all;
    // Passes are numbered from 1 and list 0 stays empty, so a division into three passes has four
    // lists.
    for (std::size_t k = 1; k < Lists.size(); ++k) {
      const auto& pass = Lists[k];
      for (std::size_t i = 1; i < pass.size(); ++i) {
        const auto before = std::find(chosen.begin(), chosen.end(), pass[i - 1]);
        const auto after = std::find(chosen.begin(), chosen.end(), pass[i]);
        // The comparison is of positions in the chosen list, not of record numbers. It is strict,
        // so a parcel listed twice in a row within one pass fails here too.
        EXPECT_LT(before, after) << "pass " << k;
      }
      all.insert(all.end(), pass.begin(), pass.end());
    }
    // A failed ASSERT leaves this helper but not the test that called it, so the test's own checks
    // still run afterwards.
    ASSERT_TRUE(Lists.empty() || Lists[0].empty());
    std::sort(all.begin(), all.end());
    std::vector<std::int32_t> expected = chosen;
    std::sort(expected.begin(), expected.end());
    // Comparing the sorted lists as a whole catches a lost parcel as well as one that was put into
    // two passes.
    EXPECT_EQ(all, expected);
  }

  CrossBases bases;
  FakeCrossProgress window;
  TLotsDB::TCrossBaseList list;
  // Members are destroyed in reverse order, so the compute object goes before the list, window and
  // bases it was built with. Keep it last.
  std::unique_ptr<TCrossCompute> compute;
};

TEST_F(CrossDivisionTest, ParcelsAreDividedIntoStripsOfAboutEqualCount) {
  // 450 parcels along Y, chosen in a shuffled order.
  std::vector<int> order(450);
  // 7 shares no factor with 450, so each number from 0 to 449 comes up exactly once: i = 64 gives
  // 448, and i = 65 gives 455 - 450 = 5.
  for (int i = 0; i < 450; ++i) order[static_cast<std::size_t>(i)] = (i * 7) % 450;
  for (int i : order) bases.MainLot(std::to_string(i + 1), CrossRect(0, i * 10.0, 5, i * 10.0 + 5));
  const auto lists = Divide(3);
  ASSERT_EQ(lists.size(), 4u);
  ExpectPartition(lists);
  std::vector<std::pair<double, double>> spans;
  for (std::size_t k = 1; k <= 3; ++k) {
    // An even share is 450 / 3 = 150. Ten either way are allowed, as the strips need only be about
    // equal.
    EXPECT_GE(lists[k].size(), 140u) << k;
    EXPECT_LE(lists[k].size(), 160u) << k;
    double lo = 1e300, hi = -1e300;
    for (std::int32_t rec : lists[k]) {
      TLotRecord lot;
      ASSERT_TRUE(bases.Lots().ReadLot(rec, lot));
      lo = std::min(lo, lot.Y);
      hi = std::max(hi, lot.Y);
    }
    spans.emplace_back(lo, hi);
  }
  // Strips across Y, one after another.
  EXPECT_LT(spans[0].second, spans[1].first);
  EXPECT_LT(spans[1].second, spans[2].first);
  // The pass bar ran over three sweeps and ends full.
  EXPECT_EQ(window.Ranges[TCrossProgress::kBarPass], 3 * 450);
  EXPECT_EQ(window.Positions[TCrossProgress::kBarPass], 3 * 450);
}

TEST_F(CrossDivisionTest, MorePassesThanParcelsLeavesSomeEmpty) {
  for (int i = 0; i < 5; ++i) bases.MainLot(std::to_string(i + 1), CrossRect(0, i * 100.0, 5, i * 100.0 + 5));
  const auto lists = Divide(10);
  ASSERT_EQ(lists.size(), 11u);
  ExpectPartition(lists);
  std::size_t empty = 0;
  for (std::size_t k = 1; k <= 10; ++k) empty += lists[k].empty() ? 1 : 0;
  // Five parcels can fill at most five of the ten passes, so at least five lists have to be empty.
  EXPECT_GE(empty, 5u);
}

TEST_F(CrossDivisionTest, AllParcelsOnOneYGoIntoOnePass) {
  // Rings without any width in Y: the bin step would be 0.
  for (int i = 0; i < 4; ++i)
    bases.MainLot(std::to_string(i + 1), {{i * 10.0, 100}, {i * 10.0 + 5, 100}, {i * 10.0 + 8, 100}});
  bool done = false;
  const auto lists = Divide(3, &done);
  EXPECT_TRUE(done);
  ExpectPartition(lists);
  // Together with the partition check this leaves passes 2 and 3 empty.
  EXPECT_EQ(lists[1].size(), 4u);
}

TEST_F(CrossDivisionTest, UnreadableParcelsStayInTheFirstPass) {
  for (int i = 0; i < 40; ++i) bases.MainLot(std::to_string(i + 1), CrossRect(0, i * 10.0, 5, i * 10.0 + 5));
  // A record number beyond the file: its reader lists it in the first pass.
  bases.Chosen().push_back(100000);
  const auto lists = Divide(2);
  ExpectPartition(lists);
  EXPECT_NE(std::find(lists[1].begin(), lists[1].end(), 100000), lists[1].end());
}

TEST_F(CrossDivisionTest, AnAbortStopsTheDivision) {
  for (int i = 0; i < 50; ++i) bases.MainLot(std::to_string(i + 1), CrossRect(0, i * 10.0, 5, i * 10.0 + 5));
  // Polls come at parcels 0, 20, 40 of each sweep: abort in each sweep.
  for (int poll : {1, 3, 4, 7}) {
    SCOPED_TRACE(poll);
    window = FakeCrossProgress();
    window.AbortAtPoll = poll;
    bool done = true;
    Divide(2, &done);
    EXPECT_FALSE(done);
    // The count stops at the aborting poll, so the division returns at once and starts no further
    // sweep.
    EXPECT_EQ(window.Polls, poll);
  }
}

// --- The run -----------------------------------------------------------------------------

// The lines of a file the run wrote, as UTF-8.
std::vector<std::string> CcLines(const std::string& File) {
  std::vector<std::string> lines = CrossBases::Lines(File);
  for (std::string& line : lines) line = platform::Cp1250ToUtf8(line);
  return lines;
}

// The padding is counted in CP1250 characters, not in UTF-8 bytes, or a name with Polish letters
// would get too few blanks. The name may have at most 25 characters; Pusty_obszar has 12 and gets
// 13 blanks.
std::string CcPad(const std::string& Name) { return Name + std::string(25 - platform::Cp1250Length(Name), ' '); }

// Fixture for whole runs. A test adds main parcels and puts second bases into second, then calls
// Make, which moves them into list and builds the compute object, and then Run.
class CrossRunTest : public ::testing::Test {
 protected:
  // Two main parcels far apart in Y (so that two passes each get one), each
  // covered by one parcel of the second base.
  void TwoParcels() {
    // The main parcels have areas of 10 x 10 = 100 and 20 x 10 = 200. The covering parcels reach 5
    // beyond them on each side, so the whole areas are expected in the result.
    bases.MainLot("1", CrossRect(0, 0, 10, 10));
    bases.MainLot("2", CrossRect(0, 1000, 20, 1010));
    second.push_back(bases.SecondBase({{"A", CrossRect(-5, -5, 15, 15)}, {"B", CrossRect(-5, 995, 25, 1015)}}));
  }
  TCrossCompute& Make(int Passes, int Precision = 2) {
    std::vector<std::unique_ptr<TLRekBaz>> items;
    for (auto& item : second) items.push_back(std::move(item));
    // The pointers left behind by the moves are null. Without the clear, a second call of Make
    // would pass them on as bases.
    second.clear();
    // A later Make finds second empty and keeps the list of the first call, which lets a test
    // build several compute objects over the same bases.
    if (!items.empty()) list = CrossBaseList(std::move(items));
    compute = std::make_unique<TCrossCompute>(window, bases.Main(), list, Passes, false, Precision);
    return *compute;
  }
  void Run() { compute->Run(bases.Output(), bases.Report()); }

  CrossBases bases;
  FakeCrossProgress window;
  std::vector<std::unique_ptr<TLRekBaz>> second;
  TLotsDB::TCrossBaseList list;
  std::unique_ptr<TCrossCompute> compute;
};

TEST_F(CrossRunTest, ARunWithoutErrorsEndsWithOneReportLineAndNoQuestion) {
  TwoParcels();
  for (int passes : {1, 2}) {
    SCOPED_TRACE(passes);
    window = FakeCrossProgress();
    Make(passes);
    Run();
    EXPECT_EQ(CcLines(bases.Report()), std::vector<std::string>{"Nie wykryto niezgodności sumy powierzchni"});
    // A result line is two names padded to 25 characters and the area right-aligned in 17, hence
    // 11 blanks before 100.00.
    EXPECT_EQ(CcLines(bases.Output()), (std::vector<std::string>{CcPad("1") + CcPad("A") + "           100.00",
                                                                   CcPad("2") + CcPad("B") + "           200.00"}));
    EXPECT_TRUE(window.Questions.empty());
    EXPECT_TRUE(window.Errors.empty());
    EXPECT_FALSE(compute->ErrorsFound());
    EXPECT_FALSE(compute->Aborted());
    EXPECT_TRUE(bases.TempFiles().empty());
    // The pass label names each pass.
    ASSERT_FALSE(window.PassLabels.empty());
    EXPECT_EQ(window.PassLabels.front(), "Przebieg: (1)");
    EXPECT_EQ(window.PassLabels.back(), "Przebieg: (" + std::to_string(passes) + ")");
    EXPECT_EQ(window.DivisionLabel, false);
    // The division gives the same bar a range of three times the parcel count, so the run has to
    // set it anew: with two parcels and two passes it ends at 2, not 6.
    EXPECT_EQ(window.Ranges[TCrossProgress::kBarPass], passes);
  }
}

TEST_F(CrossRunTest, TheResultsOfAPassAreTheSameWhateverTheNumberOfPasses) {
  // Twelve parcels in a row, half covered by a strip of the second base.
  for (int i = 0; i < 12; ++i) bases.MainLot(std::to_string(i + 1), CrossRect(0, i * 10.0, 10, i * 10.0 + 10));
  // The margin takes the strip in by its parcel point from every pass.
  second.push_back(bases.SecondBase({{"S", CrossRect(5, -10, 20, 130)}}, "Pusty obszar", 200));
  Make(1);
  Run();
  std::vector<std::string> one = CcLines(bases.Output());
  // Each of the twelve parcels gives two lines, one for the half under the strip and one for the
  // half that nothing covers.
  ASSERT_EQ(one.size(), 24u);
  // Twelve passes match the number of parcels and twenty exceed it, so passes without a parcel are
  // part of the comparison.
  for (int passes : {3, 12, 20}) {
    SCOPED_TRACE(passes);
    window = FakeCrossProgress();
    compute = std::make_unique<TCrossCompute>(window, bases.Main(), list, passes, false, 2);
    Run();
    std::vector<std::string> many = CcLines(bases.Output());
    // Lines come out pass by pass, so only their set is compared and not their order.
    std::sort(many.begin(), many.end());
    std::vector<std::string> sorted = one;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(many, sorted);
    EXPECT_TRUE(bases.TempFiles().empty());
    EXPECT_FALSE(compute->ErrorsFound());
  }
  // The strip starts at 5 across a parcel 10 wide, leaving 5 x 10 = 50 uncovered. The blank in the
  // base's text for empty ground is written as an underscore.
  EXPECT_EQ(one[0], CcPad("1") + CcPad("Pusty_obszar") + "            50.00");
  EXPECT_EQ(one[1], CcPad("1") + CcPad("S") + "            50.00");
}

TEST_F(CrossRunTest, ErrorsAskWhetherToShowTheReport) {
  TwoParcels();
  for (bool answer : {false, true}) {
    SCOPED_TRACE(answer);
    window = FakeCrossProgress();
    window.Answer = answer;
    Make(1);
    // Every write of the result file fails.
    {
      platform::FaultScope fault({platform::FaultOp::Write, 1, true, "PrzBaz"});
      Run();
      EXPECT_TRUE(platform::FaultStruck());
    }
    // However many writes fail, the error is listed once, and the closing line that no discrepancy
    // was found is left out.
    EXPECT_EQ(CcLines(bases.Report()), std::vector<std::string>{"Błąd podczas zapisu na dysku"});
    EXPECT_TRUE(compute->ErrorsFound());
    EXPECT_EQ(window.Questions, std::vector<std::string>{"Wykryto błędy. Wyświetlić plik z raportem ?"});
    // The question is asked either way, but the report is opened only after a yes.
    EXPECT_EQ(window.Reports, answer ? std::vector<std::string>{bases.Report()} : std::vector<std::string>{});
    EXPECT_TRUE(bases.TempFiles().empty());
  }
}

TEST_F(CrossRunTest, AReportOrOutputThatCannotBeMadeIsSaid) {
  TwoParcels();
  // A file stands where the folder should be.
  const std::string blocked = bases.Dir().Put("plik", "x");
  Make(1);
  // The report is made before the output, so when it fails the output file is not created at all.
  compute->Run(bases.Output(), blocked + "/Raport.txt");
  EXPECT_EQ(window.Errors, std::vector<std::string>{"Nie można utworzyć pliku z raportem"});
  EXPECT_FALSE(platform::FileExists(bases.Output()));

  window = FakeCrossProgress();
  compute->Run(blocked + "/PrzBaz.txt", bases.Report());
  EXPECT_EQ(window.Errors, std::vector<std::string>{"Nie można utworzyć pliku wyjściowego"});
  // The report was made, and closed again without a line.
  EXPECT_EQ(platform::FileSizeByName(bases.Report()), 0);
  EXPECT_TRUE(window.Questions.empty());
  EXPECT_EQ(window.Polls, 0);
  EXPECT_TRUE(bases.TempFiles().empty());
}

TEST_F(CrossRunTest, AnAbortDuringTheDivisionEndsWithoutReportLines) {
  TwoParcels();
  window.AbortAtPoll = 1;
  // With two passes the run starts by dividing the parcels, which is where the first poll falls.
  Make(2);
  Run();
  EXPECT_TRUE(compute->Aborted());
  // An aborted run must not claim that the areas agree, so even the closing line is missing and
  // both files stay empty.
  EXPECT_EQ(platform::FileSizeByName(bases.Report()), 0);
  EXPECT_EQ(platform::FileSizeByName(bases.Output()), 0);
  EXPECT_TRUE(window.Questions.empty());
  EXPECT_TRUE(window.Errors.empty());
  EXPECT_TRUE(bases.TempFiles().empty());
}

TEST_F(CrossRunTest, NoTemporaryFileIsLeftAfterAnAbortAfterTheFirstPass) {
  TwoParcels();
  Make(2);
  int passes = 0;
  // AfterStage is called as the stages of a pass end, and returning false ends the run as an
  // abort. Stage 4 closes a pass, so here the run stops between the first pass and the second.
  compute->AfterStage = [&](int Stage) {
    if (Stage == 4) ++passes;
    // Every file of the pass is there while it runs.
    EXPECT_EQ(bases.TempFiles().size(), 8u) << Stage;
    return Stage != 4;
  };
  Run();
  EXPECT_EQ(passes, 1);
  EXPECT_TRUE(compute->Aborted());
  EXPECT_TRUE(bases.TempFiles().empty());
  // The first pass's lines are written, the second pass never ran.
  EXPECT_EQ(CcLines(bases.Output()).size(), 1u);
}

TEST_F(CrossRunTest, NoTemporaryFileIsLeftWhereverTheRunIsAborted) {
  TwoParcels();
  Make(2);
  Run();
  // A complete run first counts the polls, so that the aborts below can be placed at the start, in
  // the middle and at the very last poll whatever the total is.
  const std::int64_t polls = window.Polls;
  ASSERT_GT(polls, 3);
  for (std::int64_t at : {std::int64_t{1}, std::int64_t{3}, polls / 2, polls - 1, polls}) {
    SCOPED_TRACE(at);
    window = FakeCrossProgress();
    window.AbortAtPoll = at;
    Run();
    EXPECT_TRUE(compute->Aborted());
    EXPECT_TRUE(bases.TempFiles().empty());
  }
}

TEST_F(CrossRunTest, AnExceptionPassesOnWithTheFilesClosedAndRemoved) {
  TwoParcels();
  Make(2);
  compute->AfterStage = [](int Stage) -> bool {
    // Stage 2 lies in the middle of a pass, while its temporary files exist, so the clean-up has
    // to happen as the exception unwinds through Run.
    if (Stage == 2) throw std::runtime_error("stage");
    return true;
  };
  EXPECT_THROW(Run(), std::runtime_error);
  EXPECT_TRUE(bases.TempFiles().empty());
  // Neither file is held any more: both open for writing again.
  for (const std::string& name : {bases.Output(), bases.Report()}) {
    platform::File file;
    EXPECT_TRUE(file.Open(name, platform::FileAccess::Write, platform::FileShare::Exclusive)) << name;
  }
}

TEST_F(CrossRunTest, AWriteFailureOfATemporaryFileStopsTheStage) {
  TwoParcels();
  window.Answer = false;
  Make(1);
  {
    platform::FaultScope fault({platform::FaultOp::Write, 1, true, "prz"});
    Run();
    EXPECT_TRUE(platform::FaultStruck());
  }
  const std::vector<std::string> report = CcLines(bases.Report());
  // The error is searched for rather than compared with the whole report, as other lines may stand
  // beside it.
  EXPECT_NE(std::find(report.begin(), report.end(), "Błąd podczas zapisu na dysku"), report.end());
  EXPECT_EQ(std::find(report.begin(), report.end(), "Nie wykryto niezgodności sumy powierzchni"), report.end());
  // The stage stopped: no result line of a pass that did not end.
  EXPECT_TRUE(CcLines(bases.Output()).empty());
  EXPECT_EQ(window.Questions.size(), 1u);
  EXPECT_TRUE(bases.TempFiles().empty());
}

TEST_F(CrossRunTest, TemporaryFilesThatCannotBeMadeStopTheRun) {
  TwoParcels();
  // Temporary files go under TMPDIR, and a path below a plain file cannot be created. The variable
  // belongs to the whole process, so it is set back right after the run, before a later test can
  // meet it.
  const std::string blocked = bases.Dir().Put("blocked", "x");
  ::setenv("TMPDIR", (blocked + "/tmp").c_str(), 1);
  Make(1);
  Run();
  ::setenv("TMPDIR", bases.TempDir().c_str(), 1);
  EXPECT_EQ(CcLines(bases.Report()), std::vector<std::string>{"Błąd podczas zapisu na dysku"});
  EXPECT_TRUE(CcLines(bases.Output()).empty());
  EXPECT_EQ(window.Questions.size(), 1u);
}

TEST_F(CrossRunTest, EmptyPassesMakeNoTemporaryFiles) {
  // One parcel, five passes: four passes are empty and skipped.
  bases.MainLot("1", CrossRect(0, 0, 10, 10));
  second.push_back(bases.SecondBase({{"A", CrossRect(-5, -5, 15, 15)}}));
  Make(5);
  int passes = 0;
  compute->AfterStage = [&](int Stage) {
    // Counting stage 1 counts the passes that really started. The skipped ones reach no stage, yet
    // their labels are still shown, hence five labels below.
    passes += Stage == 1 ? 1 : 0;
    return true;
  };
  Run();
  EXPECT_EQ(passes, 1);
  EXPECT_EQ(window.PassLabels.size(), 5u);
  EXPECT_EQ(CcLines(bases.Output()).size(), 1u);
  EXPECT_FALSE(compute->ErrorsFound());
}

TEST_F(CrossRunTest, ParcelsOnOneYRunWithoutHarm) {
  for (int i = 0; i < 3; ++i)
    bases.MainLot(std::to_string(i + 1), {{i * 10.0, 100}, {i * 10.0 + 5, 100}, {i * 10.0 + 8, 100}});
  second.push_back(bases.SecondBase({{"A", CrossRect(-5, 95, 40, 105)}}));
  Make(3);
  Run();
  EXPECT_FALSE(compute->Aborted());
  // The rings lie inside A but have no area, and an overlap of zero area gives no result line.
  EXPECT_TRUE(CcLines(bases.Output()).empty());
  EXPECT_TRUE(bases.TempFiles().empty());
}

// Another workstation writes the records of the second base between the two
// passes: the second pass sees the base as it is then, whatever the run kept
// of it from the first pass.
TEST_F(CrossRunTest, ASecondBaseWrittenBetweenPassesIsSeenAsItIsThen) {
  using TChange = std::function<void(TLotRecord & A, TLotRecord & B)>;
  struct Case {
    const char* Name;
    TChange Change;
    std::string Second;  // the second pass's line
  };
  const Case cases[] = {
      {"nothing written", nullptr, CcPad("2") + CcPad("B") + "           200.00"},
      // The two records trade places but for their numbers: the record count,
      // the size and the free list stay, only the change count moves.
      {"A and B trade places",
       [](TLotRecord& A, TLotRecord& B) {
         // After both swaps record 1 is still called A but holds the rest of B. Parcel 2 therefore
         // falls in A during the second pass; entries kept from the first pass would still name B.
         std::swap(A, B);
         std::swap(A.Number, B.Number);
       },
       CcPad("2") + CcPad("A") + "           200.00"},
      {"B archived", [](TLotRecord&, TLotRecord& B) { B.Archive = RecordArchived; },
       CcPad("2") + CcPad("Brak") + "           200.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case needs its own files, because the change is written into the second base itself.
    CrossBases fresh;
    fresh.MainLot("1", CrossRect(0, 0, 10, 10));
    fresh.MainLot("2", CrossRect(0, 1000, 20, 1010));
    auto item = fresh.SecondBase({{"A", CrossRect(-5, -5, 15, 15)}, {"B", CrossRect(-5, 995, 25, 1015)}});
    // The path is copied now because item is null once it has been moved into the list.
    const std::string path = item->Path;
    std::vector<std::unique_ptr<TLRekBaz>> items;
    items.push_back(std::move(item));
    // This local list hides the fixture's member of the same name; the files of this test belong
    // to fresh.
    const TLotsDB::TCrossBaseList bases = CrossBaseList(std::move(items));
    FakeCrossProgress progress;
    TCrossCompute run(progress, fresh.Main(), bases, 2, false, 2);
    int passes = 0;
    run.AfterStage = [&](int Stage) {
      // The order of the conditions matters. The counter goes up only at stage 4, and before
      // Change is looked at, so both passes are counted even in the case that writes nothing. The
      // change is made once, after the first pass.
      if (Stage != 4 || ++passes != 1 || !c.Change) return true;
      TDataBase other(path, 9, true, true, false, kDefaultLotNumberFormat, kDefaultPointNumberFormat);
      // EXPECT is used because ASSERT returns without a value, which a lambda returning bool does
      // not allow.
      EXPECT_EQ(other.Error, 0);
      // The records are read, changed and written under one lock, with the run's own compute
      // object still in the middle of its work.
      other.LockFiles(true);
      TLotRecord a, b;
      EXPECT_TRUE(ReadLotRecord(other.Lots, 1, a) && ReadLotRecord(other.Lots, 2, b));
      EXPECT_EQ(a.Number, "A");
      c.Change(a, b);
      EXPECT_TRUE(WriteLotRecord(other.Lots, 1, a) && WriteLotRecord(other.Lots, 2, b));
      EXPECT_TRUE(other.UnlockFiles(true));
      return true;
    };
    run.Run(fresh.Output(), fresh.Report());
    EXPECT_EQ(passes, 2);
    // The first line is the same in all cases, since it was written before the change; only the
    // second pass may see the new state.
    EXPECT_EQ(CcLines(fresh.Output()), (std::vector<std::string>{CcPad("1") + CcPad("A") + "           100.00", c.Second}));
    EXPECT_EQ(CcLines(fresh.Report()), std::vector<std::string>{"Nie wykryto niezgodności sumy powierzchni"});
    EXPECT_TRUE(fresh.TempFiles().empty());
  }
}

// What the run keeps of a second base between passes only saves reading:
// when it cannot be written or read back, every pass reads the base whole
// and the results and the report are the same.
TEST_F(CrossRunTest, KeptEntriesThatCannotBeWrittenOrReadCostNothingButTime) {
  TwoParcels();
  for (const platform::FaultOp op : {platform::FaultOp::Write, platform::FaultOp::Read}) {
    SCOPED_TRACE(op == platform::FaultOp::Write ? "write" : "read");
    window = FakeCrossProgress();
    Make(2);
    {
      platform::FaultScope fault({op, 1, true, "/crs"});
      Run();
      // The results below are those of an undisturbed run, so this is the one check that shows the
      // fault really hit a file.
      EXPECT_TRUE(platform::FaultStruck());
    }
    EXPECT_EQ(CcLines(bases.Report()), std::vector<std::string>{"Nie wykryto niezgodności sumy powierzchni"});
    EXPECT_EQ(CcLines(bases.Output()), (std::vector<std::string>{CcPad("1") + CcPad("A") + "           100.00",
                                                                   CcPad("2") + CcPad("B") + "           200.00"}));
    EXPECT_TRUE(window.Questions.empty());
    EXPECT_TRUE(bases.TempFiles().empty());
  }
}

// --- Inside a run ------------------------------------------------------------------------

TEST(CrossReductionTest, TheFirstValuesSetTheOriginOfThePass) {
  CrossBases bases;
  FakeCrossProgress window;
  TLotsDB::TCrossBaseList list;
  // Run is not called here, so one entry with default fields is enough.
  list.push_back(std::make_unique<TLRekBaz>());
  TCrossCompute compute(window, bases.Main(2), list, 1, false, 2);
  TCrossComputeProbe probe{compute};
  // The first value becomes the origin, unrounded, and so reduces to 0. Later values are returned
  // as rounded distances from it: 5500133.4 - 5500123.456 = 9.944, which gives 9.94.
  EXPECT_EQ(probe.ReduceX(5500123.456), 0.0);
  EXPECT_EQ(probe.OriginX(), 5500123.456);
  // X and Y have separate origins: reducing an X leaves that of Y unset.
  EXPECT_EQ(probe.OriginY(), TCrossComputeProbe::NoOrigin());
  EXPECT_DOUBLE_EQ(probe.ReduceX(5500133.4), 9.94);
  EXPECT_EQ(probe.ReduceY(7400000.0), 0.0);
  // Values below the origin are allowed and come out negative: 7399990.123 - 7400000 = -9.877,
  // rounded to -9.88.
  EXPECT_DOUBLE_EQ(probe.ReduceY(7399990.123), -9.88);
  EXPECT_DOUBLE_EQ(probe.ReduceX(5500100.0), CrossRound(-23.456, 2));
}

TEST(CrossPollTest, AnAbortIsKeptForTheRestOfTheRun) {
  CrossBases bases;
  FakeCrossProgress window;
  TLotsDB::TCrossBaseList list;
  list.push_back(std::make_unique<TLRekBaz>());
  TCrossCompute compute(window, bases.Main(2), list, 1, false, 2);
  TCrossComputeProbe probe{compute};
  window.AbortAtPoll = 2;
  // A poll does two things: it moves the given bar to the position and returns whether to go on.
  EXPECT_TRUE(probe.PollWindow(TCrossProgress::kBarCut, 7));
  EXPECT_EQ(window.Positions[TCrossProgress::kBarCut], 7);
  EXPECT_FALSE(probe.PollWindow(TCrossProgress::kBarCut, 8));
  EXPECT_TRUE(compute.Aborted());
  window.AbortAtPoll = 0;
  // The window no longer asks for an abort, but the compute object remembers the earlier one.
  // Loops that poll later therefore stop too, even if the window reports the abort only once.
  EXPECT_FALSE(probe.PollWindow(TCrossProgress::kBarOverlay, 1));
}

}  // namespace
