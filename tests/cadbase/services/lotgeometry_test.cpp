#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cadbase/services/lotsservice.h"
#include "cadbase/scalecorrection.h"
#include "cadbase/small_base.h"
#include "common/scratch_folder.h"
#include "controls/progressbar.h"
#include "foundation/errors.h"
#include "platform/files/faultinject.h"
#include "platform/gui/app/application.h"

namespace {

// Texts ordered by X, then Y, as the export of texts orders them.
int ByXThenY(const TObject* A, const TObject* B) {
  const auto& a = *static_cast<const TTextElem*>(A);
  const auto& b = *static_cast<const TTextElem*>(B);
  if (a.X != b.X) return a.X < b.X ? -1 : 1;
  if (a.Y != b.Y) return a.Y < b.Y ? -1 : 1;
  return 0;
}

struct Pos {
  double X;
  double Y;
};

std::unique_ptr<TSortedObjList> Texts(const std::vector<Pos>& Positions) {
  auto list = std::make_unique<TSortedObjList>(1000, ByXThenY);
  for (const Pos& p : Positions) {
    auto text = std::make_unique<TTextElem>();
    text->Text = "t";
    text->X = p.X;
    text->Y = p.Y;
    list->Add(std::move(text));
  }
  list->Sort();
  return list;
}

const TTextElem& Text(const TSortedList& List, std::int32_t I) { return *List.ItemAs<TTextElem>(I); }

class LotGeometryTest : public ::testing::Test {
protected:
  void SetUp() override {
    platform::EnsureApplication();
    base = MakeSmallBase(dir.Path());
    ASSERT_EQ(base->Error, 0);
    lots = std::make_unique<TLotsService>(*base);
  }

  // The corners of a square of side Side at (X, Y), anticlockwise on the
  // map (X up, Y right) from its lower left corner: their record numbers.
  std::vector<std::uint32_t> Corners(double X, double Y, double Side) {
    const std::string n = std::to_string(++points);
    std::vector<std::uint32_t> recs;
    const Pos corners[] = {{X, Y}, {X, Y + Side}, {X + Side, Y + Side}, {X + Side, Y}};
    for (std::size_t i = 0; i < 4; ++i) {
      recs.push_back(static_cast<std::uint32_t>(
          PutSmallPoint(*base, n + "-" + std::to_string(i + 1), corners[i].X, corners[i].Y)));
    }
    return recs;
  }
  std::vector<std::uint32_t> Closed(std::vector<std::uint32_t> Ring) {
    Ring.push_back(Ring.front());
    return Ring;
  }
  std::vector<std::uint32_t> Reversed(std::vector<std::uint32_t> Ring) {
    std::reverse(Ring.begin(), Ring.end());
    return Ring;
  }
  // A parcel of the given ring point positions, closed here.
  std::int32_t LotOf(const std::string& Number, const std::vector<Pos>& Ring) {
    const std::string n = std::to_string(++points);
    std::vector<std::uint32_t> recs;
    for (std::size_t i = 0; i < Ring.size(); ++i)
      recs.push_back(
          static_cast<std::uint32_t>(PutSmallPoint(*base, n + "-" + std::to_string(i + 1), Ring[i].X, Ring[i].Y)));
    return PutSmallLot(*base, Number, Closed(recs));
  }
  TLotRecord Lot(std::int32_t RecNo) {
    TLotRecord lot;
    EXPECT_TRUE(lots->ReadLot(RecNo, lot));
    return lot;
  }
  void Archive(std::int32_t RecNo) {
    TLotRecord lot = Lot(RecNo);
    lot.Archive = RecordArchived;
    base->LockFiles(true);
    EXPECT_TRUE(WriteLotRecord(base->Lots, RecNo, lot));
    EXPECT_TRUE(base->UnlockFiles(true));
  }
  // Count parcel records that lie far from every text of the tests.
  void Fillers(std::int32_t Count) {
    TLotRecord filler;
    filler.Number = "9";
    filler.Extent = TExtent{-1000, -999, -1000, -999};
    base->LockFiles(true);
    for (std::int32_t i = 0; i < Count; ++i) {
      std::int32_t recNo = 0;
      ASSERT_TRUE(AddLotRecord(base->Lots, filler, recNo));
    }
    ASSERT_TRUE(base->UnlockFiles(true));
  }

  ScratchFolder dir;
  std::unique_ptr<TDataBase> base;
  std::unique_ptr<TLotsService> lots;
  int points = 0;
};

// --- Area --------------------------------------------------------------------

TEST_F(LotGeometryTest, SquareAreaEitherWayRound) {
  const auto corners = Corners(0, 0, 10);
  const std::int32_t anticlockwise = PutSmallLot(*base, "1", Closed(corners));
  const std::int32_t clockwise = PutSmallLot(*base, "2", Closed(Reversed(corners)));
  for (std::int32_t recNo : {anticlockwise, clockwise}) {
    double area = -1;
    double corrected = -1;
    ASSERT_TRUE(lots->LotArea(Lot(recNo), area, corrected)) << recNo;
    EXPECT_DOUBLE_EQ(area, 100) << recNo;
    EXPECT_DOUBLE_EQ(corrected, 100) << "zone 0 corrects nothing";
  }
}

// The corrected area is taken at the mean of the corners, the closing
// repeat counted once.
TEST_F(LotGeometryTest, CorrectedAreaAtTheMeanOfTheCorners) {
  const std::int32_t recNo = PutSmallLot(*base, "1", Closed(Corners(5467000, 4637000, 10)));
  lots->Zone = 1;
  double area = 0;
  double corrected = 0;
  ASSERT_TRUE(lots->LotArea(Lot(recNo), area, corrected));
  EXPECT_DOUBLE_EQ(area, 100);
  EXPECT_DOUBLE_EQ(corrected, CorrectArea(1, 100, 5467005, 4637005));
  // k is about -200 there: the area grows by 0.04 per cent.
  EXPECT_NEAR(corrected, 100.04, 1e-6);
}

// A ring of fewer than two entries has no corners to average, and a ring
// outside Polaczen.dat cannot be read: no area, the values left alone.
TEST_F(LotGeometryTest, RingOfFewerThanTwoEntriesHasNoArea) {
  const auto corners = Corners(0, 0, 10);
  TLotRecord outside = Lot(PutSmallLot(*base, "3", Closed(corners)));
  outside.RingOffset = 1u << 30;
  const std::vector<TLotRecord> rings{Lot(PutSmallLot(*base, "1", {corners[0]})),
                                      Lot(PutSmallLot(*base, "2", {})), outside};
  for (const TLotRecord& lot : rings) {
    double area = -7;
    double corrected = -8;
    EXPECT_FALSE(lots->LotArea(lot, area, corrected)) << lot.Number;
    EXPECT_EQ(area, -7) << lot.Number;
    EXPECT_EQ(corrected, -8) << lot.Number;
  }
}

// --- Point in parcel -----------------------------------------------------------

TEST_F(LotGeometryTest, ContainsPointLeftSideInRightSideOut) {
  const TLotRecord square = Lot(PutSmallLot(*base, "1", Closed(Corners(0, 0, 10))));
  const struct {
    Pos P;
    bool Inside;
  } cases[] = {
      {{0, 5}, true},   {{10, 5}, false}, {{5, 5}, true},   {{5, 0.5}, true}, {{5, -1}, false},
      {{5, 11}, false}, {{-1, 5}, false}, {{11, 5}, false}, {{9.9, 9.9}, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(lots->LotContainsPoint(square, c.P.X, c.P.Y), c.Inside) << c.P.X << ", " << c.P.Y;
  TLotRecord unreadable = square;
  unreadable.RingOffset = 1u << 30;
  EXPECT_FALSE(lots->LotContainsPoint(unreadable, 5, 5));
}

// A ring corner exactly on the test line counts for neither of its edges:
// a notch whose tip lies on the line above the position adds no crossing.
TEST_F(LotGeometryTest, CornerOnTheTestLineCountsForNoEdge) {
  const double line = 5 + 0.00012345;
  const TLotRecord notched = Lot(LotOf("1", {{0, 0}, {10, 0}, {10, 4}, {line, 6}, {10, 8}, {10, 10}, {0, 10}}));
  EXPECT_TRUE(lots->LotContainsPoint(notched, 5, 3));
  EXPECT_TRUE(lots->LotContainsPoint(notched, 5, 1));
  // Beside the line the notch's edges count as any other.
  EXPECT_FALSE(lots->LotContainsPoint(notched, 8, 6));
  EXPECT_FALSE(lots->LotContainsPoint(notched, 5.5, 6));
  EXPECT_TRUE(lots->LotContainsPoint(notched, 5.5, 7));
}

// --- Parcel numbers of texts -----------------------------------------------------

TEST_F(LotGeometryTest, NoTextsReadsTheWholeFileAndChangesNothing) {
  LotOf("1", {{0, 0}, {0, 10}, {10, 10}, {10, 0}});
  Fillers(250);
  auto texts = Texts({});
  TNewProgressBar bar;
  bar.SetParams(0, 1000);
  EXPECT_EQ(lots->AssignLotNumbers(*texts, 3, &bar), 0);
  EXPECT_EQ(texts->Count(), 0);
  // The bar moves every hundred records: the last record seen was past 200.
  EXPECT_EQ(bar.Position(), 200);
}

// An archived version and the active one usually share a ring, so one text
// is hit twice; the text after it still gets its number, and a text keeps
// the number of the last record that contains it.
TEST_F(LotGeometryTest, EveryTextNumberedThoughOneIsHitTwice) {
  const auto corners = Corners(0, 0, 10);
  const std::int32_t old = PutSmallLot(*base, "1", Closed(corners));
  Archive(old);
  PutSmallLot(*base, "2", Closed(corners));
  LotOf("3", {{0, 20}, {0, 30}, {10, 30}, {10, 20}});
  // As many hits as texts before the second text's parcel is read.
  auto texts = Texts({{5, 5}, {5, 25}});
  EXPECT_EQ(lots->AssignLotNumbers(*texts, 42, nullptr), 3);
  EXPECT_EQ(Text(*texts, 0).LotNumber, "2");
  EXPECT_EQ(Text(*texts, 0).Tag, 42);
  EXPECT_EQ(Text(*texts, 1).LotNumber, "3");
  EXPECT_EQ(Text(*texts, 1).Tag, 42);
  EXPECT_EQ(Text(*texts, 1).Text, "t");
}

// The parcel file is read in blocks of a thousand records: a parcel at the
// end of a full block, and one opening a new block, are both seen; a file
// of exactly one full block ends without a read past its end.
TEST_F(LotGeometryTest, ParcelsAtBlockEdgesAreSeen) {
  for (const std::int32_t fillers : {998, 999, 1000}) {
    SCOPED_TRACE(fillers);
    ScratchFolder own;
    lots.reset();
    base = MakeSmallBase(own.Path());
    ASSERT_EQ(base->Error, 0);
    lots = std::make_unique<TLotsService>(*base);
    Fillers(fillers);
    const std::int32_t recNo = LotOf("7", {{0, 0}, {0, 10}, {10, 10}, {10, 0}});
    ASSERT_EQ(recNo, fillers + 1);
    auto texts = Texts({{5, 5}, {50, 50}});
    EXPECT_EQ(lots->AssignLotNumbers(*texts, 1, nullptr), 1);
    EXPECT_EQ(Text(*texts, 0).LotNumber, "7");
    EXPECT_EQ(Text(*texts, 1).LotNumber, "") << "inside no parcel";
    EXPECT_EQ(Text(*texts, 1).Tag, 0);
    lots.reset();
    base.reset();
  }
}

TEST_F(LotGeometryTest, ReadErrorRaisesAndTheBaseStaysUsable) {
  LotOf("1", {{0, 0}, {0, 10}, {10, 10}, {10, 0}});
  auto texts = Texts({{5, 5}});
  {
    platform::FaultScope fault({platform::FaultOp::Read, 1, true, LotsDataFileName});
    try {
      lots->AssignLotNumbers(*texts, 1, nullptr);
      ADD_FAILURE() << "no error raised";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "Błąd podczas odczytu danych");
    }
    EXPECT_TRUE(platform::FaultStruck());
  }
  EXPECT_NE(lots->Error, 0);
  EXPECT_EQ(Text(*texts, 0).LotNumber, "");
  // The transaction was ended: a change can take the base, and a new scan
  // numbers the text.
  base->LockFiles(true);
  EXPECT_TRUE(base->UnlockFiles(true));
  EXPECT_EQ(lots->AssignLotNumbers(*texts, 1, nullptr), 1);
  EXPECT_EQ(Text(*texts, 0).LotNumber, "1");
}

// A release of the read transaction that fails reaches the caller as the
// same error; the texts keep the numbers given.
TEST_F(LotGeometryTest, FailedReleaseRaises) {
  LotOf("1", {{0, 0}, {0, 10}, {10, 10}, {10, 0}});
  auto texts = Texts({{5, 5}});
  {
    platform::FaultScope fault({platform::FaultOp::Unlock, 1, true, LotsDataFileName});
    try {
      lots->AssignLotNumbers(*texts, 1, nullptr);
      ADD_FAILURE() << "no error raised";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "Błąd podczas odczytu danych");
    }
    EXPECT_TRUE(platform::FaultStruck());
  }
  EXPECT_NE(lots->Error, 0);
  EXPECT_EQ(Text(*texts, 0).LotNumber, "1");
}

}  // namespace
