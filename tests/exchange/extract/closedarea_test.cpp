#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "../sublayer/exchange_fixture.h"
#include "exchange/extract/layersextractor.h"
#include "foundation/errors.h"
#include "platform/files/codepage.h"

namespace {

constexpr double kPi = std::numbers::pi;

struct TVertex {
  double X;
  double Y;
  bool operator==(const TVertex&) const = default;
};

// Line sublayer 0 of DROGI as the search sees it.
class ClosedAreaSearch : public ExchangeTest {
 protected:
  void Load(const std::vector<ObjectSaveRecord>& Records, TSearchMode Mode, int Sublayer = 0) {
    Add(lines_, Records);
    LoadOnly(Mode, Sublayer);
  }
  void LoadOnly(TSearchMode Mode, int Sublayer = 0) {
    DBInt::OpenWarstwa(*store_, lines_, true);
    x_->LoadSegments(*store_, lines_, Mode, Sublayer);
    DBInt::CloseWarstwa(*store_, lines_);
    x_->WriteVertex = [this](double X, double Y) { vertices_.push_back({X, Y}); };
  }
  // A new scratch set and extractor for the next case of a table.
  void Fresh() {
    TearDown();
    std::filesystem::remove_all(scratch_ / "kat");
    SetUp();
    x_ = std::make_unique<TLayersExtractor>();
  }
  int Find(TSearchMode Mode, double X, double Y, bool Collect = true) {
    vertices_.clear();
    elements_.clear();
    return x_->FindClosedAreas(area_, Mode, X, Y, Collect, elements_);
  }
  // The loaded entry of the segment from (X1, Y1) to (X2, Y2).
  const TSegment* Entry(double X1, double Y1, double X2, double Y2) const {
    for (std::size_t i = 1; i <= x_->SegmentCount(); ++i) {
      const TSegment& s = x_->Segment(i);
      if (s.X1 == X1 && s.Y1 == Y1 && s.X2 == X2 && s.Y2 == Y2) return &s;
    }
    return nullptr;
  }
  // A ring of lines through the corners, the last one back to the first.
  static std::vector<ObjectSaveRecord> Ring(const std::vector<TVertex>& Corners) {
    std::vector<ObjectSaveRecord> lines;
    for (std::size_t i = 0; i < Corners.size(); ++i) {
      const TVertex& a = Corners[i];
      const TVertex& b = Corners[(i + 1) % Corners.size()];
      lines.push_back(Line(a.X, a.Y, b.X, b.Y));
    }
    return lines;
  }
  static std::vector<ObjectSaveRecord> Square(double X0, double Y0, double Size) {
    return Ring({{X0, Y0}, {X0, Y0 + Size}, {X0 + Size, Y0 + Size}, {X0 + Size, Y0}});
  }
  static ObjectSaveRecord Circle(double X, double Y, double R) {
    ObjectSaveRecord c = Line(X, Y, 0, 0, 0, 10);
    c.SetRadius(R);
    return c;
  }
  static std::vector<ObjectSaveRecord> Join(std::vector<ObjectSaveRecord> A, const std::vector<ObjectSaveRecord>& B) {
    A.insert(A.end(), B.begin(), B.end());
    return A;
  }

  std::unique_ptr<TLayersExtractor> x_ = std::make_unique<TLayersExtractor>();
  double area_ = -1;
  std::vector<TVertex> vertices_;
  std::vector<std::uint32_t> elements_;
};

// The drawings of the table: a square of 10 with its corner at (0, 0), its
// lines numbered 1 to 4 from the bottom side (X = 0) counterclockwise.
struct TSearchCase {
  const char* name;
  std::vector<ObjectSaveRecord> drawing;
  TSearchMode mode;
  double x, y;
  int code;
  double area;  // when found; the tolerance below
  double tolerance;
  std::vector<std::uint32_t> elements;  // building mode, when given
};

TEST_F(ClosedAreaSearch, CasesOfTheSearch) {
  using M = TSearchMode;
  const auto square = Square(0, 0, 10);
  const double tiny = std::nextafter(0.0, 1.0);
  std::vector<TSearchCase> cases = {
      {"square, building", square, M::Building, 5, 5, kAreaFound, 100, 0, {3, 4, 1, 2}},
      {"square, parcel", square, M::Parcel, 5, 5, kAreaFound, 100, 0, {}},
      {"nothing east of the point", square, M::Building, 5, 20, kNoCrossing, 0, 0, {}},
      {"outside, lines east", square, M::Building, 5, -5, kAngleSumMismatch, 0, 0, {}},
      {"outside, parcel mode", square, M::Parcel, 5, -5, kAngleSumMismatch, 0, 0, {}},
      {"nearest crossing on a circle", Join(square, {Circle(5, 7, 2)}), M::Building, 5, 6, kAreaFound, kPi * 4, 0, {}},
      {"circle alone", {Circle(100, 100, 5)}, M::Building, 100, 100, kAreaFound, kPi * 25, 0, {}},
      {"exact duplicate of an edge passed over", Join(square, {Line(10, 10, 10, 0)}), M::Building, 5, 5, kAreaFound,
       100, 0, {}},
      {"element back along the edge, shorter", Join(square, {Line(10, 10, 5, 10)}), M::Building, 5, 5,
       kOverlappingElements, 0, 0, {}},
      {"element back along the edge, longer", Join(square, {Line(10, 10, -5, 10)}), M::Parcel, 5, 5,
       kOverlappingElements, 0, 0, {}},
      {"gap in the last digit",
       {Line(0, 0, 0, 10), Line(0, 10, 10, 10), Line(10, 10, 10, 0), Line(10, 0, tiny, 0)},
       M::Building, 5, 5, kNoContinuation, 0, 0, {}},
      {"zero-length elements never loaded", Join(square, {Line(10, 10, 10, 10), Line(0, 10, 0, 10)}), M::Building, 5,
       5, kAreaFound, 100, 0, {3, 4, 1, 2}},
      // A line into the ring that ends inside has no continuation at its
      // free end.
      {"dangling line", Join(square, {Line(10, 10, 8, 9)}), M::Building, 5, 5, kNoContinuation, 0, 0, {}},
      {"dangling line, parcel mode", Join(square, {Line(10, 10, 8, 9)}), M::Parcel, 5, 5, kNoContinuation, 0, 0, {}},
      // The ray meets the dangling line first: the walk goes round the ring
      // and back to it, and the angles do not fit.
      {"dangling line met by the ray", Join(square, {Line(10, 10, 5, 8)}), M::Building, 5, 5, kAngleSumMismatch, 0,
       0, {}},
      // Half a disc west of a line: the area follows the arc, not its
      // chord (which encloses nothing); no angle test. The radius widened
      // by 0.00001 puts the centre 0.01 east of the diameter, so that the
      // arc encloses 10 × 0.01 less than the half disc.
      {"outline with an arc", {Line(-5, 0, 5, 0), Arc(5, 0, -5, 0, 5)}, M::Building, 0, -2, kAreaFound,
       kPi * 12.5 - 0.1, 0.01, {2, 1}},
      // An arc as the start element, walked against its direction.
      {"arc as the start element", {Line(-5, 0, 5, 0), Arc(5, 0, -5, 0, 5)}, M::Building, 0, -4.99, kAreaFound,
       kPi * 12.5 - 0.1, 0.01, {1, 2}},
      // Another sublayer's line is not loaded.
      {"other sublayer not loaded", Join(square, {Line(2, 0, 2, 10, 1)}), M::Building, 5, 5, kAreaFound, 100, 0, {}},
  };
  for (TSearchCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Load(c.drawing, c.mode);
    EXPECT_EQ(Find(c.mode, c.x, c.y), c.code);
    if (c.code == kAreaFound) {
      EXPECT_NEAR(area_, c.area, c.tolerance);
      if (!c.elements.empty()) EXPECT_EQ(elements_, c.elements);
    }
  }
}

TEST_F(ClosedAreaSearch, SquareInParcelModeGivesAClosedRingOfFiveVertices) {
  Load(Square(0, 0, 10), TSearchMode::Parcel);
  ASSERT_EQ(Find(TSearchMode::Parcel, 5, 5), kAreaFound);
  EXPECT_EQ(area_, 100);
  const std::vector<TVertex> ring{{0, 10}, {10, 10}, {10, 0}, {0, 0}, {0, 10}};
  EXPECT_EQ(vertices_, ring);
  // Each side served one outline.
  for (std::size_t i = 1; i <= x_->SegmentCount(); ++i) EXPECT_EQ(x_->Segment(i).Uses, 1);
}

TEST_F(ClosedAreaSearch, ZeroLengthElementsAreNotLoaded) {
  Load(Join(Square(0, 0, 10), {Line(3, 3, 3, 3), Arc(4, 4, 4, 4, 2)}), TSearchMode::Building);
  EXPECT_EQ(x_->SegmentCount(), 4u);
}

TEST_F(ClosedAreaSearch, EveryRecordWhenAllSublayersAreAsked) {
  Load(Join(Square(0, 0, 10), {Line(20, 20, 30, 30, 2)}), TSearchMode::Parcel, kAllSublayers);
  EXPECT_EQ(x_->SegmentCount(), 5u);
}

// A line from the outer ring to an inner ring: the face between them is
// walked along both sides of the line, the inner ring left out of the area.
TEST_F(ClosedAreaSearch, BridgeToAnInnerRingIsWalkedOnBothSides) {
  const auto drawing = Join(Join(Square(0, 0, 30), Square(10, 10, 10)), {Line(0, 0, 10, 10)});
  Load(drawing, TSearchMode::Building);
  ASSERT_EQ(Find(TSearchMode::Building, 5, 15), kAreaFound);
  EXPECT_EQ(area_, 800);
  EXPECT_EQ(elements_.size(), 10u);
  EXPECT_EQ(std::count(elements_.begin(), elements_.end(), 9u), 2);

  Fresh();
  Load(drawing, TSearchMode::Parcel);
  ASSERT_EQ(Find(TSearchMode::Parcel, 5, 15), kAreaFound);
  EXPECT_EQ(vertices_.size(), 11u);
  EXPECT_EQ(vertices_.front(), vertices_.back());
  // Both uses of the bridge are spent: no other outline may take it.
  ASSERT_NE(Entry(0, 0, 10, 10), nullptr);
  EXPECT_EQ(Entry(0, 0, 10, 10)->Uses, 2);
}

TEST_F(ClosedAreaSearch, SegmentSharedByTwoParcelsRefusesAThirdWalk) {
  // The second square takes the first one's side at Y = 10.
  Load(Join(Square(0, 0, 10), {Line(0, 10, 0, 20), Line(0, 20, 10, 20), Line(10, 20, 10, 10)}), TSearchMode::Parcel);
  EXPECT_EQ(Find(TSearchMode::Parcel, 5, 5), kAreaFound);
  EXPECT_EQ(Find(TSearchMode::Parcel, 5, 15), kAreaFound);
  EXPECT_EQ(area_, 100);
  ASSERT_NE(Entry(0, 10, 10, 10), nullptr);
  EXPECT_EQ(Entry(0, 10, 10, 10)->Uses, 2);
  EXPECT_EQ(Find(TSearchMode::Parcel, 5, 5), kSegmentOfThreeLots);
}

// The use list of the building mode lives for one search only.
TEST_F(ClosedAreaSearch, BuildingSearchesDoNotShareUses) {
  Load(Square(0, 0, 10), TSearchMode::Building);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Find(TSearchMode::Building, 5, 5), kAreaFound);
}

// A layer file whose sublayer header counts fewer records than it holds
// (here none, with 150 records): every record is loaded, so the square
// written last is still found.
TEST_F(ClosedAreaSearch, StaleHeaderLosesNoSegment) {
  std::vector<ObjectSaveRecord> drawing;
  for (int i = 0; i < 146; ++i) drawing.push_back(Line(1000 + i, 1000, 1000 + i, 1001));
  for (const auto& side : Square(0, 0, 10)) drawing.push_back(side);
  Add(lines_, drawing);
  PatchLiveCount(lines_, 0, 0);
  LoadOnly(TSearchMode::Building);
  EXPECT_EQ(x_->SegmentCount(), 150u);
  ASSERT_EQ(Find(TSearchMode::Building, 5, 5), kAreaFound);
  EXPECT_EQ(area_, 100);
  EXPECT_EQ(elements_, (std::vector<std::uint32_t>{149, 150, 147, 148}));
}

// Star-shaped simple polygons around their centre: the walked area equals
// the plain shoelace sum of the corners.
TEST_F(ClosedAreaSearch, AreasOfRandomPolygonsMatchTheShoelaceSum) {
  std::mt19937 random(20261218);
  std::uniform_real_distribution<double> radius(5, 50);
  std::uniform_int_distribution<int> count(3, 40);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    Fresh();
    const int n = count(random);
    std::vector<TVertex> corners;
    const double cx = 5000 + round * 1000.25, cy = 7000.5;
    for (int i = 0; i < n; ++i) {
      const double a = 2 * kPi * (i + 0.5) / n;
      const double r = radius(random);
      corners.push_back({std::round((cx + r * std::sin(a)) * 100) / 100, std::round((cy + r * std::cos(a)) * 100) / 100});
    }
    double twice = 0;
    for (int i = 0; i < n; ++i) {
      const TVertex& p = corners[static_cast<std::size_t>(i)];
      const TVertex& q = corners[static_cast<std::size_t>((i + 1) % n)];
      twice += p.Y * q.X - q.Y * p.X;
    }
    const TSearchMode mode = round % 2 == 0 ? TSearchMode::Parcel : TSearchMode::Building;
    Load(Ring(corners), mode);
    ASSERT_EQ(Find(mode, cx, cy), kAreaFound);
    EXPECT_NEAR(area_, std::fabs(twice) / 2, 1e-6 * std::fabs(twice));
    if (mode == TSearchMode::Parcel) EXPECT_EQ(vertices_.size(), static_cast<std::size_t>(n + 1));
  }
}

TEST(EntryIndex, InsertAndEnumerationFollowTheSameSlots) {
  TEntryIndex index;
  index.Allocate(7);
  for (std::int32_t e = 1; e <= 5; ++e) index.Insert(3, e);
  TEntryIndex::TCursor walk(index, 3);
  std::vector<std::int32_t> seen;
  for (std::int32_t e = walk.Next(); e != -1; e = walk.Next()) seen.push_back(e);
  // Drawn slots may come again: an entry is met once per visit of its slot,
  // in the order of insertion.
  std::vector<std::int32_t> firsts;
  for (std::int32_t e : seen)
    if (std::find(firsts.begin(), firsts.end(), e) == firsts.end()) firsts.push_back(e);
  EXPECT_EQ(firsts, (std::vector<std::int32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(walk.Next(), -1);
  // Two more fill the index; an eighth entry has no room and is refused.
  index.Insert(0, 6);
  index.Insert(6, 7);
  EXPECT_THROW(index.Insert(1, 8), EInternalError);
  // A full index still ends every enumeration.
  TEntryIndex::TCursor full(index, 2);
  int steps = 0;
  while (full.Next() != -1 && steps < 1000) ++steps;
  EXPECT_LT(steps, 1000);
  index.Empty();
  EXPECT_EQ(TEntryIndex::TCursor(index, 3).Next(), -1);
}

TEST(EntryIndex, HomeSlotOfAPoint) {
  // frac keeps the sign; the sum's magnitude is taken.
  EXPECT_EQ(TLayersExtractor::NodeHome(-12.5, 0, 100000), 1250u);
  EXPECT_EQ(TLayersExtractor::NodeHome(12.5, 25, 1000000000), 25001250u);
  EXPECT_EQ(TLayersExtractor::NodeHome(12.5, 25, 1000), 250u);
  EXPECT_EQ(TLayersExtractor::NodeSlotsFor(0), 240u);
  EXPECT_EQ(TLayersExtractor::NodeSlotsFor(10), 264u);
}

TEST_F(ClosedAreaSearch, ReportLinesAndMessages) {
  const std::string path = PathOf("raport.txt");
  ASSERT_TRUE(x_->CreateErrorReport(path));
  EXPECT_FALSE(x_->ErrorFlag);
  x_->Decimals = 2;
  x_->WriteErrorLine("12/3", 5.004, -7.5, kAngleSumMismatch);
  x_->WriteErrorLine("bardzo-długi-numer-działki", 1, 2, kNoCrossing);
  x_->WriteErrorMessage(kOutOfMemory);
  x_->WriteErrorMessage(42);
  x_->CloseErrorReport();
  EXPECT_TRUE(x_->ErrorFlag);
  EXPECT_EQ(Read(path), platform::Utf8ToCp1250("           12/3 X:5.00 Y:-7.50  Niezgodna suma kątów\r\n"
                                               "bardzo-długi-numer-działki X:1.00 Y:2.00  Brak kontynuacji połączenia\r\n"
                                               "Brak pamięci\r\n"
                                               "\r\n"));
  EXPECT_FALSE(x_->CreateErrorReport(PathOf("brak/raport.txt")));
}

}  // namespace
