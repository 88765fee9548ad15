// Selecting objects into a block: the window, point, polygon and filter
// searches, the pick of the nearest non-member, and the removals by window,
// polygon and filter.
#include "view/blocks/blockselect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "foundation/threads/cancel.h"
#include "layers/tree/layerfilter.h"
#include "layers/tree/sublayer.h"
#include "objects/kinds/layerline.h"
#include "objects/kinds/point.h"
#include "objects/libraries/styledcanvas.h"
#include "view/small_map_fixture.h"
#include "view/blocks/blocks.h"

namespace {

// A filter that passes the objects whose start point lies left of Limit and
// may call a hook on every decision (to cancel or fail halfway).
class TestFilter : public TLayerFiltrI {
public:
  // Match judges an object by its start point alone, so the mask names just that field.
  explicit TestFilter(double Limit) : limit_(Limit) { FieldMask = kFilterStartPoint; }
  bool Edit(std::uint32_t&, int&) override { return true; }
  // Counts and notes the layer before calling the hook, so a decision whose hook throws is still
  // on record. The hook gets the number of the decision, counted from 1, and runs ahead of the
  // verdict: a throw there means no answer at all, while a cancel set there leaves this answer as
  // it is. The comparison is strict, so a start point exactly on the limit does not pass.
  bool Match(const TLayerFilterRecord& Record, std::uint32_t& Colour) override {
    ++decisions;
    layers.push_back(Record.LayerName);
    if (OnDecision) OnDecision(decisions);
    Colour = 0;
    return Record.Start.X < limit_;
  }
  void Apply() override {}
  bool MarkOption() const override { return false; }

  int decisions = 0;
  // The layer name each decision's record carried.
  std::vector<std::string> layers;
  std::function<void(int)> OnDecision;

private:
  double limit_;
};

// File access that "opens" every sublayer and notes what is open.
class NotingAccess : public TFilterFileAccess {
public:
  bool PrepareFilter(TPodwarstwa& Sublayer, TLayerFiltrI&) override {
    open.push_back(&Sublayer);
    ++opened;
    return true;
  }
  void ReadStoredData(TPodwarstwa& Sublayer, TEGraphObj&, TLayerFiltrI&) override {
    // Stored data are read only from the sublayer whose file is open.
    if (open.empty() || open.back() != &Sublayer) ++readsWithoutFile;
    ++reads;
  }
  // A sublayer that is not on the list is counted and left at that, because erasing the end
  // iterator would be undefined. The counter thus shows a file closed twice or closed without
  // having been opened.
  void CloseFile(TPodwarstwa& Sublayer) override {
    auto it = std::find(open.begin(), open.end(), &Sublayer);
    if (it == open.end()) {
      ++closedNotOpen;
      return;
    }
    open.erase(it);
  }

  // In order of opening, the last entry being the file that reads are expected to use. Empty at
  // the end of a search means every opened file was closed again.
  std::vector<TPodwarstwa*> open;
  int opened = 0;
  int reads = 0;
  int readsWithoutFile = 0;
  int closedNotOpen = 0;
};

// The corners go round the outline, (X1,Y1), (X2,Y1), (X2,Y2), (X1,Y2); taken crosswise they would
// make a figure that cuts itself. The first point is not repeated at the end.
std::unique_ptr<TRealPolygon> Square(double X1, double Y1, double X2, double Y2) {
  auto p = std::make_unique<TRealPolygon>();
  p->AddPoint(TRealPoint{X1, Y1});
  p->AddPoint(TRealPoint{X2, Y1});
  p->AddPoint(TRealPoint{X2, Y2});
  p->AddPoint(TRealPoint{X1, Y2});
  return p;
}

}  // namespace

// Two line layers, "LINIE" and "DRUGA", and an active block of the view.
class BlockSelectTest : public SmallMapTest {
protected:
  void SetUp() override {
    // The base fixture comes first, since the layers and the view used below depend on it.
    SmallMapTest::SetUp();
    lines = AddLayer<TPodwarstwaLiniowa>(1, "LINIE");
    second = AddLayer<TPodwarstwaLiniowa>(1, "DRUGA");
    ASSERT_NE(lines, nullptr);
    ASSERT_NE(second, nullptr);
    // Gives the tests an active block from the start, which Block() dereferences without checking.
    BlockManager().NewBlock("", view.get());
  }

  void ReleaseMore() override {
    // The block manager goes before the messages are pumped, so whatever is still posted once it
    // is gone gets handled here and does not reach the next test.
    FreeBlockManager();
    platform::PumpPostedMessages();
  }

  // The returned pointer is only for looking the line up later; the caller must not delete it.
  TEGraphObj* AddLine(TPodwarstwa* Sub, double X1, double Y1, double X2, double Y2) {
    auto* line = new TLinia(TRealPoint{X1, Y1}, TRealPoint{X2, Y2});
    Sub->AddObject(line);  // the sublayer owns it from here
    return line;
  }

  // Asks the manager on every call, so after DeleteActiveBlock and NewBlock it gives the new
  // block. A reference kept from before such a change must not be used.
  TBlock& Block() { return *BlockManager().ActiveBlock(); }

  // Runs Search over the view's tree as the view's search runner does.
  void Run(TDoSearch& Search) {
    // Each run gets drawing parameters of its own, set before the walk starts. Exceptions from the
    // walk pass through to the caller, which the cancel and error tests rely on.
    Search.DrawParams = view->GetCanvas()->CreateDrawParams();
    Search.Check(*view->Root());
  }

  std::vector<TEGraphObj*> Members() { return Block().MemberList(); }

  // IndexOf answers with a negative number for an object that is not in the block.
  bool IsMember(const TEGraphObj* Obj) { return Block().IndexOf(Obj) >= 0; }

  TPodwarstwaLiniowa* lines = nullptr;
  TPodwarstwaLiniowa* second = nullptr;
};

TEST_F(BlockSelectTest, WindowSearchAddsOnlyTheNewObjectsOfTheWindowEachOnce) {
  TEGraphObj* old = AddLine(lines, 10, 10, 20, 20);
  TEGraphObj* a = AddLine(lines, 12, 30, 18, 30);
  TEGraphObj* b = AddLine(second, 40, 10, 45, 15);  // another sublayer
  TEGraphObj* crossing = AddLine(lines, 0, 25, 100, 25);  // passes through the window
  TEGraphObj* outside = AddLine(lines, 70, 70, 80, 80);
  // Made a member beforehand, so the search meets an object in its window that it must not add
  // again.
  ASSERT_GE(Block().AddMember(old, lines), 0);

  // The arguments are the centre and half the size: 30 ± 20 and 25 ± 15 give a window of X 10 to
  // 50 and Y 10 to 40. The line b touches its lower edge, and crossing has both ends outside it.
  TWindowToBlock search(TRealPoint{30, 25}, TRealPoint{20, 15}, Block());
  Run(search);

  EXPECT_FALSE(search.Found()) << "the objects went to the block, no hit is left";
  EXPECT_EQ(Block().Count(), 4);
  for (TEGraphObj* o : {old, a, b, crossing}) EXPECT_TRUE(IsMember(o));
  EXPECT_FALSE(IsMember(outside));
  const std::vector<TEGraphObj*> m = Members();
  EXPECT_EQ(std::count(m.begin(), m.end(), old), 1);
  EXPECT_EQ(Block().MemberSublayer(Block().IndexOf(b)), second);

  // Once more over the same window: everything there is a member already.
  TWindowToBlock again(TRealPoint{30, 25}, TRealPoint{20, 15}, Block());
  Run(again);
  EXPECT_EQ(Block().Count(), 4);
}

// A window search that notes what its window test passed and stops the walk
// at the Stop-th test: by a cancel (the test still passes; the next offer
// raises) or by an error of the test itself.
class StoppingWindowSearch : public TWindowToBlock {
public:
  // Centre 50 and half size 50 cover 0 to 100 both ways, so all the lines of the test using it lie
  // in the window. Cancel points to the object's own member, so the two live equally long.
  StoppingWindowSearch(TBlock& Block, int Stop, bool ByCancel)
      : TWindowToBlock(TRealPoint{50, 50}, TRealPoint{50, 50}, Block), stop_(Stop), byCancel_(ByCancel) {
    Cancel = &cancel_;
  }

  std::vector<std::pair<TEGraphObj*, TPodwarstwa*>> passed;

protected:
  bool Test(TEGraphObj& Obj) override {
    // Tests are counted from 1. An error leaves before the object is noted, whereas a cancel only
    // sets the flag and lets this object be noted and passed. So stopping at 3 by error notes 2
    // objects, and stopping at 2 by cancel notes 2 as well.
    if (++tests_ == stop_) {
      if (!byCancel_) throw EInOutError("Błąd odczytu");
      cancel_.SetCanceled();
    }
    passed.emplace_back(&Obj, CurrentSublayer());
    return true;
  }

private:
  TCancel cancel_{2000, "Wyszukiwanie"};
  int tests_ = 0;
  int stop_;
  bool byCancel_;
};

TEST_F(BlockSelectTest, WindowSearchStoppedHalfwayKeepsWhatItFoundEachOnceAndAnotherRunAddsTheRest) {
  struct Case {
    const char* name;
    int stop;  // the window test that stops the walk (each sublayer offers 5)
    bool byCancel;
  };
  // With 5 lines in each sublayer, stops 1 to 5 fall in the first and 6 to 10 in the second. The
  // cases in the second check that the finds of the finished sublayer are kept along with the part
  // of the current one. An error at test 1 leaves the block empty.
  const Case cases[] = {
      {"cancel in the first sublayer", 2, true},
      {"cancel in the second sublayer", 8, true},
      {"error in the first sublayer", 3, false},
      {"error in the second sublayer", 7, false},
      {"error at the first test", 1, false},
  };
  // The ten lines are made once and serve every case; only the block is replaced between cases.
  std::vector<TEGraphObj*> all;
  for (TPodwarstwa* sub : {static_cast<TPodwarstwa*>(lines), static_cast<TPodwarstwa*>(second)})
    for (int i = 0; i < 5; ++i) all.push_back(AddLine(sub, 10 + 10 * i, sub == lines ? 20 : 60, 15 + 10 * i, 30));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh block for each case, or the members left by the previous one would be skipped by the
    // search and upset the counts.
    BlockManager().DeleteActiveBlock();
    BlockManager().NewBlock("", view.get());
    // Declared outside the throwing call, so its notes can still be read after the exception.
    StoppingWindowSearch search(Block(), c.stop, c.byCancel);
    if (c.byCancel)
      EXPECT_THROW(Run(search), ECanceled);
    else
      EXPECT_THROW(Run(search), EInOutError);

    // Exactly what passed before the stop, each once, with its sublayer.
    ASSERT_EQ(Block().Count(), static_cast<std::int32_t>(search.passed.size()));
    // A cancel at test 8 keeps 8 objects, the 5 of the first sublayer and 3 of the second; an
    // error at test 7 keeps 6.
    EXPECT_EQ(search.passed.size(), static_cast<std::size_t>(c.byCancel ? c.stop : c.stop - 1));
    for (const auto& [obj, sub] : search.passed) {
      const std::int32_t i = Block().IndexOf(obj);
      ASSERT_GE(i, 0);
      EXPECT_EQ(Block().MemberSublayer(i), sub);
      // The mark on the object itself must agree with the block's list even when the walk was
      // broken off.
      EXPECT_NE(obj->IndexWord & kIndexInBlock, 0u);
    }
    EXPECT_FALSE(search.Found());
    // Only the case that stops at the first test leaves no members, and then no bounds are asked
    // for. In the others the bounds must be valid although the walk ended in an exception.
    EXPECT_TRUE(Block().Count() == 0 || Block().BoundsValid());

    // The members taken so far are known as members: the next run adds
    // only the rest.
    TWindowToBlock again(TRealPoint{50, 50}, TRealPoint{50, 50}, Block());
    Run(again);
    std::vector<TEGraphObj*> members = Members();
    // The order of the members does not matter here. Comparing the sorted lists still shows both a
    // missing line and one taken twice.
    std::sort(members.begin(), members.end());
    std::vector<TEGraphObj*> expected = all;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(members, expected);
    // The bounds take in every member, whichever batch brought it.
    TRealRect bounds = all.front()->GetBounds();
    for (TEGraphObj* o : all) bounds = UnionRealRect(bounds, o->GetBounds());
    ASSERT_TRUE(Block().BoundsValid());
    EXPECT_EQ(Block().Bounds().Left, bounds.Left);
    EXPECT_EQ(Block().Bounds().Top, bounds.Top);
    EXPECT_EQ(Block().Bounds().Right, bounds.Right);
    EXPECT_EQ(Block().Bounds().Bottom, bounds.Bottom);
  }
}

TEST_F(BlockSelectTest, WindowSearchSkipsHiddenSublayers) {
  TEGraphObj* a = AddLine(lines, 12, 30, 18, 30);
  TEGraphObj* hidden = AddLine(second, 14, 30, 16, 30);
  // The window below spans X 5 to 25 and Y 20 to 40 and holds both lines, so visibility alone
  // tells them apart.
  second->SetVisible(false);
  TWindowToBlock search(TRealPoint{15, 30}, TRealPoint{10, 10}, Block());
  Run(search);
  EXPECT_TRUE(IsMember(a));
  EXPECT_FALSE(IsMember(hidden));
}

TEST_F(BlockSelectTest, PointSearchTakesLinesEndingOnThePointNotThosePassingThrough) {
  TEGraphObj* starts = AddLine(lines, 50, 50, 60, 70);
  TEGraphObj* ends = AddLine(second, 30, 40, 50, 50);
  // Runs over the point at its middle, with its ends 10 away on either side.
  TEGraphObj* through = AddLine(lines, 40, 50, 60, 50);
  // Starts 0.001 beside the point, which is already too far to count as ending on it.
  TEGraphObj* nearly = AddLine(lines, 50.001, 50, 70, 50);
  // The search is given no point of its own, only the block, so the reference point has to be set
  // before it is built.
  Block().SetRefPoint1(TRealPoint{50, 50});

  TPointToBlock search(Block());
  Run(search);

  EXPECT_TRUE(IsMember(starts));
  EXPECT_TRUE(IsMember(ends));
  EXPECT_FALSE(IsMember(through));
  EXPECT_FALSE(IsMember(nearly));
  EXPECT_EQ(Block().Count(), 2);
}

TEST_F(BlockSelectTest, PolygonSearchTakesALineByItsStartOrItsEndPoint) {
  TEGraphObj* endInside = AddLine(lines, 0, 0, 20, 20);
  TEGraphObj* startInside = AddLine(second, 15, 15, 90, 90);
  TEGraphObj* across = AddLine(lines, 0, 20, 50, 20);  // meets the polygon, both ends out
  TEGraphObj* outside = AddLine(lines, 60, 60, 70, 70);

  TInsidePolygonToBlock search(Square(10, 10, 30, 30), Block());
  // The search takes the polygon's extent as its window: the centre is (10 + 30) / 2 = 20 and half
  // the height is (30 - 10) / 2 = 10.
  EXPECT_DOUBLE_EQ(search.Point.X, 20);
  EXPECT_DOUBLE_EQ(search.Tolerance.Y, 10);
  Run(search);

  EXPECT_TRUE(IsMember(endInside));
  EXPECT_TRUE(IsMember(startInside));
  EXPECT_FALSE(IsMember(across));
  EXPECT_FALSE(IsMember(outside));
}

TEST_F(BlockSelectTest, RemovingByWindowTakesTheSameMembersWhicheverWayTheCornersCome) {
  struct Corners {
    TRealPoint A, B;
  };
  // All four pairs describe the same window, X 10 to 40 and Y 10 to 30.
  const Corners cases[] = {
      {{10, 10}, {40, 30}},  // lower left, upper right
      {{40, 30}, {10, 10}},  // upper right, lower left
      {{10, 30}, {40, 10}},  // X rising, Y falling
      {{40, 10}, {10, 30}},  // X falling, Y rising
  };
  for (const Corners& c : cases) {
    SCOPED_TRACE(testing::Message() << c.A.X << "," << c.A.Y << " - " << c.B.X << "," << c.B.Y);
    BlockManager().DeleteActiveBlock();
    BlockManager().NewBlock("", view.get());
    // The lines of earlier rounds stay in their sublayers, but the removal looks only at members
    // of the block, so they do not disturb the result.
    TEGraphObj* in = AddLine(lines, 15, 15, 20, 20);
    TEGraphObj* across = AddLine(second, 0, 20, 100, 20);
    TEGraphObj* out = AddLine(lines, 60, 60, 70, 70);
    for (TEGraphObj* o : {in, across, out}) Block().AddMember(o, o == across ? second : lines);

    // Owned here and lent to the call as a plain pointer, so it has to outlive the call.
    std::unique_ptr<TDrawParamsImp> params = view->GetCanvas()->CreateDrawParams();
    BlockManager().RemoveRectFromActiveBlock(c.A, c.B, params.get());

    // Touching the window is enough for removal: across goes too, though both its ends lie
    // outside. Removal by polygon differs in this.
    EXPECT_EQ(Members(), std::vector<TEGraphObj*>{out});
    // Removing members leaves the block's bounds marked as not valid, even with one member
    // remaining.
    EXPECT_FALSE(Block().BoundsValid());
    EXPECT_NE(Block().Flags() & kBlockSelectionShown, 0) << "the selection is shown again";
  }
}

TEST_F(BlockSelectTest, RemovingByPolygonTakesMembersWithAnEndInside) {
  TEGraphObj* endInside = AddLine(lines, 0, 0, 20, 20);
  TEGraphObj* across = AddLine(lines, 0, 20, 50, 20);
  TEGraphObj* outside = AddLine(second, 60, 60, 70, 70);
  for (TEGraphObj* o : {endInside, across}) Block().AddMember(o, lines);
  Block().AddMember(outside, second);
  // The temporary polygon lives until the end of this statement, which covers the whole call.
  BlockManager().RemovePolygonFromActiveBlock(*Square(10, 10, 30, 30));
  // The line across the polygon stays because neither end is inside. The comparison also fixes the
  // order: those left keep the order in which they were added.
  EXPECT_EQ(Members(), (std::vector<TEGraphObj*>{across, outside}));
}

TEST_F(BlockSelectTest, FilterSearchAddsWhatThePassesAndClosesEveryFileItOpened) {
  TEGraphObj* left1 = AddLine(lines, 10, 10, 20, 20);
  TEGraphObj* right = AddLine(lines, 60, 10, 70, 20);
  TEGraphObj* left2 = AddLine(second, 5, 90, 8, 95);
  TEGraphObj* member = AddLine(second, 1, 1, 2, 2);
  Block().AddMember(member, second);

  // With the limit at 50 the lines starting at X 10, 5 and 1 pass and the one at 60 does not. The
  // existing member would pass as well, so it is its membership that must keep it from being added
  // again.
  TestFilter filter(50);
  NotingAccess access;
  TFiltrToBlock search(filter, Block(), &access);
  Run(search);

  EXPECT_TRUE(IsMember(left1));
  EXPECT_TRUE(IsMember(left2));
  EXPECT_FALSE(IsMember(right));
  EXPECT_EQ(Block().Count(), 3) << "the member is not added twice";
  EXPECT_EQ(access.opened, 2);
  EXPECT_TRUE(access.open.empty());
  // Four lines, four reads: the existing member is read and judged like the others.
  EXPECT_EQ(access.reads, 4);
  EXPECT_EQ(access.readsWithoutFile, 0);
  EXPECT_FALSE(search.FileOpen());
  EXPECT_FALSE(search.Found());
  // Each record names the layer its element lies on.
  EXPECT_EQ(std::count(filter.layers.begin(), filter.layers.end(), "LINIE"), 2);
  EXPECT_EQ(std::count(filter.layers.begin(), filter.layers.end(), "DRUGA"), 2);
}

TEST_F(BlockSelectTest, FilterSearchCancelledHalfwayLeavesTheFileClosedAndKeepsWhatWasAdded) {
  // All twelve lines start left of 50 and pass the filter, so the number of members depends only
  // on where the walk stops.
  for (int i = 0; i < 6; ++i) AddLine(lines, 10 + i, 10, 20 + i, 20);
  for (int i = 0; i < 6; ++i) AddLine(second, 10 + i, 50, 20 + i, 60);

  TCancel cancel(2000, "Wyszukiwanie");
  TestFilter filter(50);
  filter.OnDecision = [&](int N) {
    // The third object is still accepted after this; the cancel takes effect at the next offer.
    // Hence the 3 members expected below, all from one sublayer of 6.
    if (N == 3) cancel.SetCanceled();
  };
  NotingAccess access;
  TFiltrToBlock search(filter, Block(), &access);
  search.Cancel = &cancel;
  EXPECT_THROW(Run(search), ECanceled);

  EXPECT_TRUE(access.open.empty()) << "the current sublayer's file is closed";
  // Cleaning up after the exception must close the file once and not a second time.
  EXPECT_EQ(access.closedNotOpen, 0);
  EXPECT_FALSE(search.FileOpen());
  EXPECT_EQ(Block().Count(), 3) << "the objects accepted before the cancel stay";
}

TEST_F(BlockSelectTest, FilterFailingHalfwayLeavesTheFileClosed) {
  for (int i = 0; i < 4; ++i) AddLine(lines, 10 + i, 10, 20 + i, 20);
  TestFilter filter(50);
  filter.OnDecision = [](int N) {
    // Thrown from within the second decision, while the sublayer's file is open. That object gets
    // no verdict, so only the first one is in the block.
    if (N == 2) throw EInOutError("Błąd odczytu");
  };
  NotingAccess access;
  TFiltrToBlock search(filter, Block(), &access);
  EXPECT_THROW(Run(search), EInOutError);
  EXPECT_TRUE(access.open.empty());
  EXPECT_EQ(Block().Count(), 1);
}

TEST_F(BlockSelectTest, RemovingByFilterOpensEachSublayerOnceAndClosesItAlsoOnAnError) {
  TEGraphObj* l1 = AddLine(lines, 10, 10, 20, 20);
  TEGraphObj* r1 = AddLine(lines, 60, 10, 70, 20);
  TEGraphObj* l2 = AddLine(second, 10, 50, 20, 60);
  TEGraphObj* r2 = AddLine(second, 60, 50, 70, 60);
  for (TEGraphObj* o : {l1, r1}) Block().AddMember(o, lines);
  for (TEGraphObj* o : {l2, r2}) Block().AddMember(o, second);

  {
    TestFilter filter(50);
    NotingAccess access;
    BlockManager().RemoveFilteredFromActiveBlock(filter, &access);
    EXPECT_EQ(Members(), (std::vector<TEGraphObj*>{r1, r2}));
    // DRUGA comes first although its members were added last: the list is walked from its end, so
    // a removal does not shift the members still to be visited. Members of one sublayer lie side
    // by side here, which is why each file is opened once.
    EXPECT_EQ(filter.layers, (std::vector<std::string>{"DRUGA", "DRUGA", "LINIE", "LINIE"}))
        << "each record names its member's layer";
    EXPECT_EQ(access.opened, 2);
    EXPECT_TRUE(access.open.empty());
    EXPECT_EQ(access.readsWithoutFile, 0);
    EXPECT_NE(Block().Flags() & kBlockSelectionShown, 0);
  }
  {
    // Both remaining members start at X 60 and pass this limit. From the end of the list r2 is
    // decided first and removed; the error comes at the decision on r1, which therefore stays.
    TestFilter filter(100);
    filter.OnDecision = [](int N) {
      if (N == 2) throw EInOutError("Błąd odczytu");
    };
    NotingAccess access;
    EXPECT_THROW(BlockManager().RemoveFilteredFromActiveBlock(filter, &access), EInOutError);
    EXPECT_TRUE(access.open.empty());
    EXPECT_EQ(Members(), std::vector<TEGraphObj*>{r1}) << "the member removed before the error stays out";
    EXPECT_NE(Block().Flags() & kBlockSelectionShown, 0) << "the selection is shown again";
  }
}

TEST_F(BlockSelectTest, PointingPicksTheNearestNonMemberEvenWhenAMemberIsNearer) {
  TEGraphObj* member = AddLine(lines, 0, 50, 100, 50);
  TEGraphObj* other = AddLine(second, 0, 53, 100, 53);
  Block().AddMember(member, lines);

  TWskToBlock pick(TRealPoint{50, 50.5}, TRealPoint{5, 5}, Block());
  Run(pick);
  // Stops the test here if nothing was found, as the hit is examined next.
  ASSERT_TRUE(pick.Found());
  EXPECT_EQ(pick.Hit.Object, other);
  EXPECT_EQ(pick.Hit.Sublayer, second);

  // Where only members lie, nothing is found.
  Block().AddMember(other, second);
  TWskToBlock none(TRealPoint{50, 50.5}, TRealPoint{5, 5}, Block());
  Run(none);
  EXPECT_FALSE(none.Found());
}

TEST_F(BlockSelectTest, WindowSearchAddingManyThousandsKeepsEveryOneOnce) {
  // Past the member list's growth step the search doubles the list itself.
  std::vector<TEGraphObj*> added;
  // A grid of 100 by 100 short lines, 0.9 apart. The furthest ends at 1 + 99 * 0.9 + 0.5 = 90.6,
  // so the window of 0 to 100 used below holds them all.
  for (int i = 0; i < 10000; ++i) {
    const double x = 1 + (i % 100) * 0.9;
    const double y = 1 + (i / 100) * 0.9;
    added.push_back(AddLine(lines, x, y, x + 0.5, y + 0.5));
  }
  // One from the middle is a member beforehand, which leaves 9999 for the search to add.
  TEGraphObj* old = added[5000];
  Block().AddMember(old, lines);
  TWindowToBlock search(TRealPoint{50, 50}, TRealPoint{50, 50}, Block());
  Run(search);
  ASSERT_EQ(Block().Count(), 10000);
  std::vector<TEGraphObj*> members = Members();
  std::sort(members.begin(), members.end());
  std::sort(added.begin(), added.end());
  EXPECT_EQ(members, added) << "every line once, the old member not twice";
}
