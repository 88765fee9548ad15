// Blocks and the block manager: names, membership and the in-block bit,
// members following their sublayers' changes, the state code, the notices
// to the main window, previews, searches, and a block drawn by the redraw
// thread while its sublayer drops its objects.
#include "view/blocks/blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "layers/tree/sublayer.h"
#include "layers/tree/treehost.h"
#include "layers/tree/undo.h"
#include "objects/kinds/layerline.h"
#include "objects/kinds/point.h"
#include "objects/libraries/styledcanvas.h"
#include "platform/gui/controls/controls_strings.h"
#include "view/small_map_fixture.h"

namespace {

// A line that counts its preview drawings instead of drawing them.
class CountingLine : public TLinia {
public:
  // The counters are held by reference, so they must outlive the line. A test that keeps its
  // counters in a loop body has to empty the sublayer before that body ends.
  CountingLine(const TRealPoint& A, const TRealPoint& B, int& Transformed, int& Moved)
      : TLinia(A, B), transformed_(Transformed), moved_(Moved) {}
  void DrawTransformed(TRealCanvas&, const TAffineMatrix&) const override { ++transformed_; }
  void DrawMoved(TRealCanvas&, const TRealPoint&) const override { ++moved_; }

private:
  int& transformed_;
  int& moved_;
};

// A line that notes the highlight it was drawn with.
class NotingLine : public TLinia {
public:
  NotingLine(const TRealPoint& A, const TRealPoint& B, std::vector<std::uint32_t>& Seen)
      : TLinia(A, B), seen_(Seen) {}
  // The index is shifted down before it is noted, so a line set to 1u << kColourHighlightShift is
  // recorded as 1. The redraw thread can call this too, so a test waits for the redraw before it
  // touches the list.
  void Draw(TRealCanvas&) const override { seen_.push_back(GetHighlightIndex() >> kColourHighlightShift); }

private:
  std::vector<std::uint32_t>& seen_;
};

// The handle points as written.
class PointsRecord : public IActivePoints {
public:
  void SetPoint(int I, const TRealPoint& P) override { points.at(static_cast<std::size_t>(I)) = P; }
  void SetCount(int N) override { count = N; }
  int HitTest(const TRealPoint&) const override { return 0; }
  std::vector<TRealPoint> points = std::vector<TRealPoint>(8);
  int count = 0;
};

// The bit sits on the object and does not say which block holds it. It answers "in at least one
// block", and the tests below rely on that.
bool HasInBlockBit(const TEGraphObj* Obj) { return (Obj->IndexWord & kIndexInBlock) != 0; }

}  // namespace

// The small map with two line layers, "LINIE" and "DRUGA", a back buffer (so
// that the blocks' redraws run on threads) and the block notices counted.
class BlocksTest : public SmallMapTest {
protected:
  // The base class runs first because the view it makes is used straight away. A failed assertion
  // here keeps the test body from running, so the tests use both sublayers without checking them
  // for null.
  void SetUp() override {
    SmallMapTest::SetUp();
    view->SetBufferSize(200, 100);
    // The callback captures the fixture and counts a message only if both its number and its W
    // value match. Other main form notices go by without changing the counts that the tests
    // compare.
    notices_ = platform::RegisterWindow([this](std::uint32_t Msg, std::uintptr_t W, std::intptr_t) -> std::intptr_t {
      if (Msg == kMsgMainFormNotify && W == kMainFormBlocksChanged) ++blockNotices_;
      return 0;
    });
    SetMainFormWindow(notices_);
    const auto styled = [](TPodwarstwaLiniowa& S) { S.LineStyle = LineManager().GetLine(1); };
    lines = AddLayer<TPodwarstwaLiniowa>(1, "LINIE", styled);
    second = AddLayer<TPodwarstwaLiniowa>(1, "DRUGA", styled);
    ASSERT_NE(lines, nullptr);
    ASSERT_NE(second, nullptr);
  }

  // The order matters: the manager is freed and the queue pumped while the window is still
  // registered, so late notices have somewhere to go. The window is unregistered last, before the
  // fixture its callback points to is gone.
  void ReleaseMore() override {
    FreeBlockManager();
    platform::PumpPostedMessages();
    SetMainFormWindow(0);
    platform::UnregisterWindow(notices_);
  }

  // The returned pointer is a plain view of an object the sublayer owns. It is no longer usable
  // once the sublayer has unloaded or deleted that object.
  TEGraphObj* AddLine(TPodwarstwa* Sub, double X1, double Y1, double X2, double Y2) {
    auto* line = new TLinia(TRealPoint{X1, Y1}, TRealPoint{X2, Y2});
    Sub->AddObject(line);  // the sublayer owns it from here
    return line;
  }

  // The block notices posted since the last call.
  int TakeNotices() {
    // A redraw still running could add to the queue, so it is finished before the queue is pumped.
    // Otherwise a notice might be counted for a later step.
    view->WaitForRedraw(false);
    platform::PumpPostedMessages();
    // Reading and zeroing in one go makes each call report just what came since the one before, so
    // a test can check its steps one by one.
    return std::exchange(blockNotices_, 0);
  }

  std::vector<TEGraphObj*> Members(const TBlock& Block) { return Block.MemberList(); }

  TPodwarstwaLiniowa* lines = nullptr;
  TPodwarstwaLiniowa* second = nullptr;

private:
  platform::HWND notices_ = 0;
  int blockNotices_ = 0;
};

// The default number is the count of entries at the moment of creation, with "Brak" counted in.
// Deleting Blok_1 leaves "Brak" and Blok_2, two entries, so the next default name is Blok_2 again,
// at index 2 beside the older Blok_2 at index 1.
TEST_F(BlocksTest, DefaultNamesCountTheEntriesSoANumberRepeatsAfterADeletion) {
  TBlockManager& m = BlockManager();
  ASSERT_EQ(m.NameCount(), 1);
  EXPECT_EQ(m.Name(0), "Brak");
  // Two values mean that no block is active: -1 before one was ever chosen, and 0, the "Brak"
  // entry, after a deletion or an explicit choice.
  EXPECT_EQ(m.ActiveIndex(), -1);

  EXPECT_EQ(m.NewBlock("", view.get()), 1);
  EXPECT_EQ(m.Name(1), "Blok_1");
  EXPECT_EQ(m.NewBlock("", view.get()), 2);
  EXPECT_EQ(m.Name(2), "Blok_2");
  EXPECT_EQ(m.ActiveIndex(), 2);

  m.SetActiveIndex(1);
  m.DeleteActiveBlock();
  // Deleting the active block selects entry 0 and not the neighbour that moves into the freed
  // index, so a further delete cannot hit another block by accident.
  EXPECT_EQ(m.ActiveIndex(), 0);
  ASSERT_EQ(m.NameCount(), 2);
  EXPECT_EQ(m.Name(1), "Blok_2");
  EXPECT_EQ(m.NewBlock("", view.get()), 2);
  EXPECT_EQ(m.Name(2), "Blok_2");

  EXPECT_EQ(m.NewBlock("Działki", view.get()), 3);
  EXPECT_EQ(m.Name(3), "Działki");
  m.Rename(3, "Budynki");
  EXPECT_EQ(m.Name(3), "Budynki");
  // The name is kept both in the manager's list and in the block itself, and a rename has to
  // change the two together.
  EXPECT_EQ(m.Block(3)->Name, "Budynki");
  // An empty name and entry 0 are both refused by an exception, and the check after them shows
  // that a refused rename leaves the old name in place.
  EXPECT_THROW(m.Rename(3, ""), EBlockError);
  EXPECT_THROW(m.Rename(0, "X"), EBlockError);
  EXPECT_EQ(m.Name(3), "Budynki");
}

// Point 1 is the first member's start. Point 2 is its end, or one unit to the right when the
// object has no length: a point at (10, 20) gives (11, 20), a line to (30, 40) gives (30, 40).
TEST_F(BlocksTest, ReferencePointsComeFromTheFirstMember) {
  struct Case {
    const char* name;
    TRealPoint start, end;
    TRealPoint ref2;
  };
  const Case cases[] = {
      {"point", {10, 20}, {10, 20}, {11, 20}},
      {"line", {10, 20}, {30, 40}, {30, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Equal start and end choose a point object, so the table needs no separate field for the
    // kind.
    TEGraphObj* obj = SameRealPoint(c.start, c.end) ? static_cast<TEGraphObj*>(new TPunkt(c.start))
                                                   : new TLinia(c.start, c.end);
    lines->AddObject(obj);
    TBlock block("", view.get());
    ASSERT_EQ(block.AddMember(obj, lines), 0);
    EXPECT_EQ(block.RefPoint1().X, c.start.X);
    EXPECT_EQ(block.RefPoint1().Y, c.start.Y);
    EXPECT_EQ(block.RefPoint2().X, c.ref2.X);
    EXPECT_EQ(block.RefPoint2().Y, c.ref2.Y);
    // A second member leaves them alone.
    block.AddMember(AddLine(lines, 90, 90, 95, 95), lines);
    EXPECT_EQ(block.RefPoint1().X, c.start.X);
    // Point 2 never falls on point 1.
    block.SetRefPoint2(block.RefPoint1());
    // For the line, X stays 30 and does not become 11, so a request to put point 2 on point 1
    // leaves the old point 2 as it was.
    EXPECT_EQ(block.RefPoint2().X, c.ref2.X);
  }
}

TEST_F(BlocksTest, AMemberOfTwoBlocksKeepsItsBitUntilItLeavesBoth) {
  TBlockManager& m = BlockManager();
  TEGraphObj* obj = AddLine(lines, 10, 10, 20, 20);
  m.NewBlock("A", view.get());
  // NewBlock makes the new block the active one, so ActiveBlock gives a pointer to it. Adding
  // another block later does not invalidate that pointer; the test still uses it after B exists.
  TBlock* a = m.ActiveBlock();
  EXPECT_EQ(a->AddMember(obj, lines), 0);
  // Adding a member a second time returns -1 and leaves the count at 1, so a block holds an object
  // at most once.
  EXPECT_EQ(a->AddMember(obj, lines), -1);
  EXPECT_EQ(a->Count(), 1);
  EXPECT_TRUE(HasInBlockBit(obj));

  m.NewBlock("B", view.get());
  TBlock* b = m.ActiveBlock();
  m.AddToActiveBlock(obj, lines);
  ASSERT_EQ(b->Count(), 1);

  m.SetActiveIndex(1);
  m.RemoveFromActiveBlock(obj);
  EXPECT_EQ(a->Count(), 0);
  // A has let the object go but B still holds it. Clearing the bit on the first removal would make
  // the object look free while a block still points to it.
  EXPECT_TRUE(HasInBlockBit(obj));
  // Removing an object the active block does not hold is an error, unlike adding one twice, which
  // is quietly ignored.
  EXPECT_THROW(m.RemoveFromActiveBlock(obj), EBlockError);

  m.SetActiveIndex(2);
  m.RemoveFromActiveBlock(obj);
  EXPECT_FALSE(HasInBlockBit(obj));
  // The sublayer still holds it.
  EXPECT_EQ(lines->IndexOfObject(obj), 0);
}

// Members are kept in runs, one run per sublayer, ordered by when the sublayer first joined.
// Adding b1, a1, b2, a2 gives b1, b2, a1, a2, because b2 is put in front of a1.
TEST_F(BlocksTest, RunsFollowTheOrderSublayersJoinedNotTheirAddresses) {
  TEGraphObj* b1 = AddLine(second, 1, 1, 2, 2);
  TEGraphObj* a1 = AddLine(lines, 3, 3, 4, 4);
  TEGraphObj* b2 = AddLine(second, 5, 5, 6, 6);
  TEGraphObj* a2 = AddLine(lines, 7, 7, 8, 8);
  TBlock block("", view.get());
  for (TEGraphObj* o : {b1, a1, b2})
    block.AddMember(o, o == a1 ? lines : second);
  block.AddMember(a2, lines);
  EXPECT_EQ(Members(block), (std::vector<TEGraphObj*>{b1, b2, a1, a2}));

  // A sublayer whose last member left joins again at the end.
  block.DeleteAt(0);
  // The second deletion empties that sublayer's run. The objects still live in their sublayer, so
  // b1 can be added again, and its run now starts after a1 and a2.
  block.DeleteAt(0);
  block.AddMember(b1, second);
  EXPECT_EQ(Members(block), (std::vector<TEGraphObj*>{a1, a2, b1}));
}

// Two blocks get the same objects, one as a batch and one singly, and the single additions serve
// as the expected result for order, sublayers, bounds and reference points.
TEST_F(BlocksTest, ABatchOfOneSublayerPlacesItsMembersAsAddingEachInTurnWould) {
  TPodwarstwaLiniowa* third = AddLayer<TPodwarstwaLiniowa>(1, "TRZECIA");
  ASSERT_NE(third, nullptr);
  TPodwarstwa* const subs[] = {lines, second, third};
  struct Case {
    const char* name;
    std::vector<int> before;  // the sublayer (of subs) of each member added first, one at a time
    bool staleBounds;         // a member deleted before the batch
    int batch;                // the batch's sublayer
    int size;                 // its objects, all new
  };
  // In the fourth case the runs start with sizes 2, 1 and 1, and the batch joins the first. Its
  // three objects take indices 2 to 4, and the two members behind them move from 2 and 3 to 5 and
  // 6.
  const Case cases[] = {
      {"into an empty block", {}, false, 0, 3},
      {"a new sublayer's run goes last", {1, 1}, false, 0, 3},
      {"the last run grows", {1, 0, 0}, false, 0, 2},
      {"the first run grows before the others", {1, 0, 2, 1}, false, 1, 3},
      {"a middle run grows", {1, 0, 2, 0}, false, 0, 2},
      {"bounds not valid stay so", {1, 0}, true, 1, 2},
      {"an empty batch", {1, 0}, false, 0, 0},
  };
  // The counter is shared by all cases, so no two lines have the same place. A member left out of
  // the bounds therefore has a chance to show up as a different edge.
  double x = 0;
  const auto newLine = [&](TPodwarstwa* Sub) {
    x += 3;
    return AddLine(Sub, x, x / 2, x + 1, x / 2 + 5);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBlock batched("", view.get());
    TBlock single("", view.get());
    for (int s : c.before) {
      TEGraphObj* o = newLine(subs[s]);
      batched.AddMemberUnchecked(o, subs[s]);
      single.AddMemberUnchecked(o, subs[s]);
    }
    // Adding a member and deleting it again leaves the bounds marked as not valid. The batch must
    // not turn them valid from its own objects alone, since the older members would then be
    // missing.
    if (c.staleBounds) {
      TEGraphObj* o = newLine(subs[0]);
      for (TBlock* b : {&batched, &single}) {
        b->AddMemberUnchecked(o, subs[0]);
        b->DeleteAt(b->IndexOf(o));
      }
    }
    std::vector<TEGraphObj*> objs;
    for (int i = 0; i < c.size; ++i) objs.push_back(newLine(subs[c.batch]));

    // The batch returns the index of its first object. For an empty batch that is -1, which
    // matches firstSingle because the loop that would set it does not run.
    const std::int32_t index = batched.AddMembersUnchecked(objs, subs[c.batch]);
    for (TEGraphObj* o : objs) EXPECT_TRUE(HasInBlockBit(o));
    std::int32_t firstSingle = -1;
    for (TEGraphObj* o : objs) {
      const std::int32_t i = single.AddMemberUnchecked(o, subs[c.batch]);
      if (firstSingle < 0) firstSingle = i;
    }

    EXPECT_EQ(index, firstSingle);
    ASSERT_EQ(batched.Count(), single.Count());
    for (std::int32_t i = 0; i < single.Count(); ++i) {
      EXPECT_EQ(batched.Member(i), single.Member(i)) << i;
      EXPECT_EQ(batched.MemberSublayer(i), single.MemberSublayer(i)) << i;
    }
    ASSERT_EQ(batched.BoundsValid(), single.BoundsValid());
    // The edges are compared just when they are valid; for stale bounds the matching flags are the
    // whole check.
    if (single.BoundsValid()) {
      EXPECT_EQ(batched.Bounds().Left, single.Bounds().Left);
      EXPECT_EQ(batched.Bounds().Top, single.Bounds().Top);
      EXPECT_EQ(batched.Bounds().Right, single.Bounds().Right);
      EXPECT_EQ(batched.Bounds().Bottom, single.Bounds().Bottom);
    }
    EXPECT_TRUE(SameRealPoint(batched.RefPoint1(), single.RefPoint1()));
    EXPECT_TRUE(SameRealPoint(batched.RefPoint2(), single.RefPoint2()));
  }
}

TEST_F(BlocksTest, ABatchIntoANewSublayerFollowsThatSublayersChanges) {
  TEGraphObj* a = AddLine(lines, 1, 1, 2, 2);
  std::vector<TEGraphObj*> batch;
  for (int i = 0; i < 3; ++i) batch.push_back(AddLine(second, 3 + i, 3, 4 + i, 4));
  TBlock block("", view.get());
  block.AddMember(a, lines);
  EXPECT_EQ(block.AddMembersUnchecked(batch, second), 1);
  EXPECT_EQ(block.AddMembersUnchecked(std::vector<TEGraphObj*>{}, second), -1);
  // The null comes second on purpose: the batch has to be checked as a whole before its first
  // object is added. The count stays at 4, one single member plus the three of the good batch.
  EXPECT_THROW(block.AddMembersUnchecked(std::vector<TEGraphObj*>{a, nullptr}, lines), EInternalError);
  EXPECT_THROW(block.AddMembersUnchecked(std::vector<TEGraphObj*>{a}, nullptr), EInternalError);
  EXPECT_EQ(block.Count(), 4) << "a refused batch adds nothing";
  // The unloaded objects leave the block before they are freed (the
  // sanitizer checks that nothing touches them afterwards).
  view->WaitForRedraw(false);
  // The batch was this sublayer's first contact with the block, so the members can leave here just
  // because the batch also made the block listen to the sublayer.
  second->Unload();
  EXPECT_EQ(Members(block), std::vector<TEGraphObj*>{a});
}

TEST_F(BlocksTest, UnloadingASublayerRemovesItsMembersFromEveryBlock) {
  TEGraphObj* a1 = AddLine(lines, 1, 1, 2, 2);
  TEGraphObj* b1 = AddLine(second, 3, 3, 4, 4);
  TEGraphObj* a2 = AddLine(lines, 5, 5, 6, 6);
  TEGraphObj* b2 = AddLine(second, 7, 7, 8, 8);
  TBlockManager& m = BlockManager();
  for (const char* name : {"A", "B"}) {
    m.NewBlock(name, view.get());
    for (TEGraphObj* o : {a1, b1, a2, b2}) m.AddToActiveBlock(o, o == a1 || o == a2 ? lines : second);
  }
  view->WaitForRedraw(false);
  // The unloaded objects are freed once no block holds them (the sanitizer
  // checks that nothing touches them afterwards).
  second->Unload();
  // The sublayers were added in turn, yet what remains is the whole run of the other sublayer in
  // its old order.
  for (int i : {1, 2}) EXPECT_EQ(Members(*m.Block(i)), (std::vector<TEGraphObj*>{a1, a2}));
  b1 = AddLine(second, 3, 3, 4, 4);
  b2 = AddLine(second, 7, 7, 8, 8);
  // The sublayer had dropped out of both blocks when it was unloaded. Adding its new objects has
  // to start the listening afresh, and its run goes behind a1 and a2.
  for (int i : {1, 2})
    for (TEGraphObj* o : {b1, b2}) m.Block(i)->AddMember(o, second);
  lines->Unload();
  for (int i : {1, 2}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Members(*m.Block(i)), (std::vector<TEGraphObj*>{b1, b2}));
  }
  // The blocks no longer listen to the unloaded sublayer.
  lines->AddObject(new TLinia(TRealPoint{0, 0}, TRealPoint{1, 1}));
  lines->Unload();
  EXPECT_EQ(m.Block(1)->Count(), 2);
}

TEST_F(BlocksTest, ReplacedObjectStaysAMemberAndADeletedOneLeaves) {
  TEGraphObj* old = AddLine(lines, 1, 1, 2, 2);
  TEGraphObj* kept = AddLine(lines, 5, 5, 6, 6);
  TBlock block("", view.get());
  block.AddMember(old, lines);
  block.AddMember(kept, lines);

  auto* replacement = new TLinia(TRealPoint{1, 1}, TRealPoint{3, 3});
  // A replacement takes over the old object's place in the block, so the order and the sublayer's
  // run stay as they were. Deleting the object takes the member out.
  lines->ReplaceObject(old, replacement);
  EXPECT_EQ(Members(block), (std::vector<TEGraphObj*>{static_cast<TEGraphObj*>(replacement), kept}));
  EXPECT_TRUE(HasInBlockBit(replacement));

  lines->DeleteObject(replacement);
  EXPECT_EQ(Members(block), (std::vector<TEGraphObj*>{kept}));
  EXPECT_EQ(block.MemberSublayer(0), lines);
}

// The notices find a member next to the last one found or in its sublayer's
// run; replacements and deletions in no particular order, of members that
// two blocks share and of objects no block holds, reach every block.
TEST_F(BlocksTest, ReplacementsAndDeletionsInAnyOrderReachEveryBlock) {
  std::vector<TEGraphObj*> objs;
  for (int i = 0; i < 12; ++i) objs.push_back(AddLine(i % 2 == 0 ? lines : second, i, 1, i, 2));
  // This object is in a watched sublayer but in no block. The blocks are told of its replacement
  // as well and must find nothing to change.
  TEGraphObj* outsider = AddLine(lines, 50, 1, 50, 2);
  TBlock a("", view.get());
  TBlock b("", view.get());
  // Runs filled alternately; b holds every third object.
  for (int i = 0; i < 12; ++i) a.AddMember(objs[static_cast<std::size_t>(i)], i % 2 == 0 ? lines : second);
  // b gets objects 0, 3, 6 and 9, so its runs are 0, 6 and then 3, 9, while a holds all twelve.
  // Shared members thus sit at different positions in the two blocks.
  for (int i = 0; i < 12; i += 3) b.AddMember(objs[static_cast<std::size_t>(i)], i % 2 == 0 ? lines : second);
  const std::vector<TEGraphObj*> beforeA = Members(a);
  const std::vector<TEGraphObj*> beforeB = Members(b);

  // now follows the current object behind each original number, while objs keeps the old pointers
  // as keys for the comparison below.
  std::vector<TEGraphObj*> now = objs;
  for (int i : {7, 0, 11, 4, 9, 2, 5, 10, 1, 6, 3, 8}) {
    TPodwarstwa* sub = i % 2 == 0 ? lines : second;
    auto* replacement = new TLinia(TRealPoint{i + 0.5, 1}, TRealPoint{i + 0.5, 2});
    sub->ReplaceObject(now[static_cast<std::size_t>(i)], replacement);
    now[static_cast<std::size_t>(i)] = replacement;
  }
  lines->ReplaceObject(outsider, new TLinia(TRealPoint{51, 1}, TRealPoint{51, 2}));
  ASSERT_EQ(a.Count(), 12);
  ASSERT_EQ(b.Count(), 4);
  // Each member's place now holds its replacement.
  const auto replaced = [&](const TBlock& Block, const std::vector<TEGraphObj*>& Before) {
    for (std::int32_t k = 0; k < Block.Count(); ++k) {
      // The old pointers are compared by value and not followed, because their objects have been
      // replaced. Example: a's position 6 is the first of the odd run, so it is found as number 1
      // and must hold now[1].
      const auto at = std::find(objs.begin(), objs.end(), Before[static_cast<std::size_t>(k)]) - objs.begin();
      EXPECT_EQ(Block.Member(k), now[static_cast<std::size_t>(at)]) << k;
      EXPECT_TRUE(HasInBlockBit(Block.Member(k)));
    }
  };
  replaced(a, beforeA);
  replaced(b, beforeB);

  for (int i : {9, 0, 4}) (i % 2 == 0 ? lines : second)->DeleteObject(now[static_cast<std::size_t>(i)]);
  // Of 9, 0 and 4, a loses all three and goes from 12 to 9. b holds just 9 and 0 of them and goes
  // from 4 to 2.
  EXPECT_EQ(a.Count(), 9);
  EXPECT_EQ(b.Count(), 2);
  for (int i : {9, 0, 4}) {
    EXPECT_LT(a.IndexOf(now[static_cast<std::size_t>(i)]), 0);
    EXPECT_LT(b.IndexOf(now[static_cast<std::size_t>(i)]), 0);
  }
}

// In mode 1 the code is 20 with no active block. An active block adds 8, being in the asked view
// adds 1 and having members adds 2: 28, 29 and 31. In mode 0 the code is 0 for both views.
TEST_F(BlocksTest, StateCodeForTheBlockButtons) {
  TBlockManager& m = BlockManager();
  TTvView other;
  EXPECT_EQ(m.StateCode(view.get()), 20);
  m.NewBlock("", &other);
  EXPECT_EQ(m.StateCode(view.get()), 28);
  EXPECT_EQ(m.StateCode(&other), 29);
  m.NewBlock("", view.get());
  EXPECT_EQ(m.StateCode(view.get()), 29);
  m.AddToActiveBlock(AddLine(lines, 1, 1, 2, 2), lines);
  EXPECT_EQ(m.StateCode(view.get()), 31);
  m.SetMode(0);
  EXPECT_EQ(m.StateCode(view.get()), 0);
  EXPECT_EQ(m.StateCode(&other), 0);
  m.SetMode(1);
  m.SetActiveIndex(0);
  EXPECT_EQ(m.StateCode(view.get()), 20);
}

// The steps run in order on one manager and each builds on the state before it. "add again" posts
// nothing because the object is already a member, and "delete at 0" because no block is active.
TEST_F(BlocksTest, EveryChangePostsOneNoticeAndNonChangesNone) {
  TBlockManager& m = BlockManager();
  TEGraphObj* obj = AddLine(lines, 10, 10, 20, 20);
  struct Step {
    const char* name;
    std::function<void()> run;
    int notices;
  };
  const Step steps[] = {
      {"new block", [&] { m.NewBlock("", view.get()); }, 1},
      {"add", [&] { m.AddToActiveBlock(obj, lines); }, 1},
      {"add again", [&] { m.AddToActiveBlock(obj, lines); }, 0},
      {"show", [&] { m.ShowActiveBlock(); }, 1},
      {"remove", [&] { m.RemoveFromActiveBlock(obj); }, 1},
      {"rename", [&] { m.Rename(1, "X"); }, 1},
      {"mode", [&] { m.SetMode(1); }, 1},
      {"active 0", [&] { m.SetActiveIndex(0); }, 1},
      {"active 0 again", [&] { m.SetActiveIndex(0); }, 0},
      {"delete at 0", [&] { m.DeleteActiveBlock(); }, 0},
      {"active 1", [&] { m.SetActiveIndex(1); }, 1},
      {"delete", [&] { m.DeleteActiveBlock(); }, 1},
  };
  // Whatever was posted while the test was being set up is thrown away, so that the first step is
  // charged with its own notice alone.
  TakeNotices();
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    s.run();
    EXPECT_EQ(TakeNotices(), s.notices);
  }
  EXPECT_EQ(m.NameCount(), 1);
  EXPECT_EQ(m.ActiveIndex(), 0);
}

TEST_F(BlocksTest, DeleteActiveBlockWithNoBlockActiveDoesNothing) {
  TBlockManager& m = BlockManager();
  m.NewBlock("", view.get());
  m.SetActiveIndex(0);
  TakeNotices();
  m.DeleteActiveBlock();
  EXPECT_EQ(m.NameCount(), 2);
  EXPECT_EQ(m.ActiveIndex(), 0);
  EXPECT_EQ(TakeNotices(), 0);
}

// The two sizes sit on either side of the limit: 255 members are drawn one by one, giving 255
// calls per preview, and at 256 neither preview calls a member.
TEST_F(BlocksTest, PreviewsDrawAnOutlineFrom256MembersAndEachMemberBelow) {
  for (int members : {255, 256}) {
    SCOPED_TRACE(members);
    int transformed = 0;
    int moved = 0;
    TBlock block("", view.get());
    for (int i = 0; i < members; ++i) {
      auto* line = new CountingLine(TRealPoint{0, double(i)}, TRealPoint{10, double(i)}, transformed, moved);
      lines->AddObject(line);
      block.AddMember(line, lines);
    }
    TDefRealCanvas& canvas = *view->GetCanvas();
    // The test draws on the view's own canvas from this thread, so a redraw still using it has to
    // finish first.
    view->WaitForRedraw(false);
    block.DrawTransformed(canvas, TAffineMatrix{});
    block.DrawMoved(canvas, TRealPoint{5, 5});
    const int expected = members < kBlockOutlineLimit ? members : 0;
    EXPECT_EQ(transformed, expected);
    EXPECT_EQ(moved, expected);
    canvas.ClearLines();
    // The lines refer to counters that live in this loop body, so they are unloaded before it
    // ends. This also empties the sublayer for the next size.
    lines->Unload();
  }
}

// The search point is at X 10. The nearest line, at distance 0, is no member and must be passed
// over, so the member at X 11 wins with distance 1 over the one at X 12.
TEST_F(BlocksTest, SearchesLookOnlyAtMembers) {
  TBlock block("", view.get());
  TDoSearch search(TRealPoint{10, 10}, TRealPoint{2, 2});
  TSearchHit hit;
  block.Search(search, hit);
  EXPECT_EQ(hit.Object, nullptr);
  EXPECT_EQ(hit.Sublayer, nullptr);
  // Searching an empty block leaves the hit as it was made, with a distance so large that a real
  // find will be smaller.
  EXPECT_EQ(hit.Distance, 1.7e308);

  AddLine(lines, 10, 0, 10, 50);  // not a member, on the point
  TEGraphObj* near = AddLine(second, 11, 0, 11, 50);
  TEGraphObj* far = AddLine(lines, 12, 0, 12, 50);
  // The farther member is added first, so a search that took the first match and not the nearest
  // one would fail.
  block.AddMember(far, lines);
  block.AddMember(near, second);
  block.Search(search, hit);
  EXPECT_EQ(hit.Object, near);
  EXPECT_EQ(hit.Sublayer, second);
  EXPECT_NEAR(hit.Distance, 1.0, 1e-9);
  EXPECT_NE(hit.TypeMask & kMaskBlock, 0u);

  auto hash = block.BuildHash();
  EXPECT_TRUE(hash->Contains(near));
  EXPECT_TRUE(hash->Contains(far));
  EXPECT_FALSE(hash->Contains(lines->GetObjectAt(0)));
}

TEST_F(BlocksTest, UndoOfAMoveBetweenSublayersCarriesTheMembership) {
  TEGraphObj* before = AddLine(lines, 1, 1, 2, 2);
  auto* after = new TLinia(TRealPoint{1, 1}, TRealPoint{2, 2});
  second->AddObject(after);
  TBlockManager& m = BlockManager();
  m.NewBlock("", view.get());
  m.AddToActiveBlock(before, lines);
  TUndoChangeWarstwaOperation move(before, after, lines, second, "Przeniesienie");
  // With false the membership goes from the old object to the new one and to the new sublayer;
  // with true it goes back. Both objects exist throughout, so what moves is the membership and its
  // bit.
  m.RemoveObjectFromBlocks(move, false);
  TBlock* block = m.ActiveBlock();
  ASSERT_EQ(block->Count(), 1);
  EXPECT_EQ(block->Member(0), after);
  EXPECT_EQ(block->MemberSublayer(0), second);
  EXPECT_FALSE(HasInBlockBit(before));
  m.RemoveObjectFromBlocks(move, true);
  EXPECT_EQ(block->Member(0), before);
  EXPECT_EQ(block->MemberSublayer(0), lines);
}

// A listener that frees a block while the sublayer is still telling its
// listeners: the freed block's list is skipped, not reached.
TEST_F(BlocksTest, BlockFreedWhileItsSublayerNotifiesIsNotReached) {
  TBlockManager& m = BlockManager();
  TEGraphObj* obj = AddLine(lines, 1, 1, 2, 2);
  m.NewBlock("A", view.get());
  m.AddToActiveBlock(obj, lines);
  TBlock* a = m.ActiveBlock();
  auto victim = std::make_unique<TBlock>("B", view.get());
  TBlock* b = victim.get();
  m.AddBlock(std::move(victim));
  bool freed = false;
  TSublayerListener killer;
  // The address of freed also serves as the key under which the listener is removed at the end.
  killer.Data = &freed;
  // The flag makes the removal happen once. After the first call b points to a block that is gone
  // and must not be handed to the manager again.
  killer.Call = [&](TPodwarstwa&, TEGraphObj*, TEGraphObj*) {
    if (!freed) m.RemoveBlock(b);
    freed = true;
  };
  lines->AddChangeListener(killer);
  b->AddMember(obj, lines);  // B listens after the killer

  lines->Unload();
  EXPECT_TRUE(freed);
  EXPECT_EQ(a->Count(), 0);
  EXPECT_EQ(m.NameCount(), 2);
  // The listener refers to locals of this test, so it has to leave the sublayer before they go out
  // of scope; the sublayer itself lives on until the fixture is torn down.
  lines->RemoveChangeListener(&freed);
}

TEST_F(BlocksTest, AViewsBlocksGoWithTheView) {
  TBlockManager& m = BlockManager();
  auto other = std::make_unique<TTvView>();
  m.NewBlock("", view.get());
  m.NewBlock("", other.get());
  m.NewBlock("", other.get());
  TakeNotices();
  // The view takes two blocks with it, the active one among them. The active index falls to 0, and
  // the main window gets one notice for the whole change, not one per block.
  other.reset();
  ASSERT_EQ(m.NameCount(), 2);
  EXPECT_EQ(m.Block(1)->View(), view.get());
  EXPECT_EQ(m.ActiveIndex(), 0);
  EXPECT_EQ(TakeNotices(), 1);
}

TEST_F(BlocksTest, DrawHighlightsBySelectionStateAndPutsTheColourBack) {
  std::vector<std::uint32_t> seen;
  auto* line = new NotingLine(TRealPoint{1, 1}, TRealPoint{2, 2}, seen);
  lines->AddObject(line);
  line->SetHighlightIndex(1u << kColourHighlightShift);
  TBlock block("", view.get());
  block.AddMember(line, lines);
  TDefRealCanvas& canvas = *view->GetCanvas();
  struct Case {
    const char* name;
    std::function<void()> set;
    std::uint32_t drawn;
  };
  // The cases run in order on one block. Hiding draws with 0 although the selection is still on,
  // which is why showing it again gives 3 and not 1.
  const Case cases[] = {
      {"plain", [] {}, 1},
      {"selected", [&] { block.SetSelectionVisible(true, true); }, 3},
      {"hidden for a change", [&] { block.HideSelection(0xFFFFFF); }, 0},
      {"shown again", [&] { block.ShowSelection(); }, 3},
      {"unselected", [&] { block.SetSelectionVisible(false, true); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.set();
    // Changing the selection can start a redraw that draws the same line on another thread.
    // Without the wait its entry could land in the list beside the one from the direct draw.
    view->WaitForRedraw(false);
    seen.clear();
    block.Draw(canvas);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], c.drawn);
    // The block puts its own highlight on the member just for the drawing. The member must have
    // its own value back afterwards, whichever one it was drawn with.
    EXPECT_EQ(line->GetHighlightIndex(), 1u << kColourHighlightShift);
  }
  // Hidden for a change the members took the given colour; shown again they
  // take their sublayer's.
  EXPECT_TRUE(line->HasDefaultColor());
}

TEST_F(BlocksTest, BoundsAndHandlePoints) {
  TBlock block("", view.get());
  EXPECT_EQ(block.Origin()->Shown, false);
  block.SetSelectionVisible(true, false);
  EXPECT_EQ(block.Origin()->Shown, false);  // an empty block shows no marker
  TEGraphObj* line = AddLine(lines, 0, 0, 10, 20);
  auto* point = new TPunkt(TRealPoint{30, 5});
  lines->AddObject(point);
  block.AddMember(line, lines);
  block.AddMember(point, lines);
  block.RecalcBounds();
  // The point counts as a square of half side 1.
  EXPECT_EQ(block.Bounds().Left, 0);
  EXPECT_EQ(block.Bounds().Top, 0);
  // The point at (30, 5) covers X 29 to 31 and Y 4 to 6. Joined with the line's box from (0, 0) to
  // (10, 20), that gives 31 on the right and leaves the other edges to the line.
  EXPECT_EQ(block.Bounds().Right, 31);
  EXPECT_EQ(block.Bounds().Bottom, 20);
  PointsRecord handles;
  block.FillActivePoints(handles);
  EXPECT_EQ(handles.count, 8);
  // Four corners come first, then the middles of three edges, such as 15.5 halfway between 0 and
  // 31. The last handle is no edge middle: (10, 20) is the end of the first member, where
  // reference point 2 lies.
  const TRealPoint expected[8] = {{0, 0}, {0, 20}, {31, 20}, {31, 0}, {0, 10}, {15.5, 20}, {31, 10}, {10, 20}};
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(handles.points[static_cast<std::size_t>(i)].X, expected[i].X);
    EXPECT_EQ(handles.points[static_cast<std::size_t>(i)].Y, expected[i].Y);
  }
  block.SetSelectionVisible(true, true);
  EXPECT_TRUE(block.Origin()->Shown);
  // Deleting a member leaves the bounds to be computed again.
  block.DeleteAt(block.IndexOf(point));
  // The deleted point may have been what held an edge in place, so the old bounds cannot just be
  // kept. Computed from the line alone, the right edge falls from 31 to 10.
  EXPECT_FALSE(block.BoundsValid());
  block.CalcBounds();
  EXPECT_EQ(block.Bounds().Right, 10);
}

// Entries before the active one leave: the same block stays active (its
// index follows it down).
TEST_F(BlocksTest, ActiveBlockStaysActiveWhenAnEarlierEntryLeaves) {
  TBlockManager& m = BlockManager();
  auto other = std::make_unique<TTvView>();
  m.NewBlock("", other.get());
  auto temporary = std::make_unique<TBlock>("", view.get());
  TBlock* node = temporary.get();
  m.AddBlock(std::move(temporary));
  m.NewBlock("Mój", view.get());
  TBlock* mine = m.ActiveBlock();
  ASSERT_EQ(m.ActiveIndex(), 3);

  // The entry before the active one goes, so the index drops from 3 to 2; closing the other view
  // removes entry 1 and brings it to 1. Without this shift the index would point past the user's
  // block.
  m.RemoveBlock(node);
  EXPECT_EQ(m.ActiveIndex(), 2);
  EXPECT_EQ(m.ActiveBlock(), mine);
  other.reset();
  EXPECT_EQ(m.ActiveIndex(), 1);
  EXPECT_EQ(m.ActiveBlock(), mine);
  EXPECT_EQ(m.Name(1), "Mój");
  EXPECT_EQ(m.StateCode(view.get()), 29);
}

// The redraw thread draws the active block while the GUI thread drops the
// sublayer that holds its members (the thread sanitizer build runs it).
class ViewRedrawBlocksTest : public BlocksTest {};

TEST_F(ViewRedrawBlocksTest, BlockDrawnWhileItsSublayerUnloads) {
  TBlockManager& m = BlockManager();
  m.NewBlock("", view.get());
  TBlock* block = m.ActiveBlock();
  for (int round = 0; round < 5; ++round) {
    // Two thousand members give the redraw thread enough work to make it likely that it is still
    // drawing when the sublayer is unloaded below.
    for (int i = 0; i < 2000; ++i) block->AddMember(AddLine(lines, i % 100, 0, i % 100, 200), lines);
    block->AddMember(AddLine(second, 1, 1, 2, 2), second);
    view->StartRedraw();
    m.RefreshActiveBlock();
    // There is deliberately no wait before this call: the overlap with the running redraw is what
    // the test is about.
    lines->Unload();
    // The unloaded sublayer's members are gone, while the one line added to the other sublayer per
    // round stays: 1 after the first round, 5 after the last.
    EXPECT_EQ(block->Count(), round + 1);
    view->WaitForRedraw(false);
  }
  EXPECT_EQ(m.StateCode(view.get()), 31);
}

// The bound list of names (the main form's block picker) shows entry i at
// position i through every change of the names, is filled anew when someone
// else changed it, keeps what it shows once unbound, and is left with "Brak"
// alone when the manager goes.
TEST_F(BlocksTest, TheBoundNameListFollowsTheNamesPositionForPosition) {
  const auto names = [](const TBlockManager& M) {
    std::vector<std::string> all;
    for (std::int32_t i = 0; i < M.NameCount(); ++i) all.push_back(M.Name(i));
    return all;
  };
  TBlockManager& m = BlockManager();
  auto other = std::make_unique<TTvView>();
  m.NewBlock("Przed", view.get());
  platform::TStrings shown;
  shown.Add("stare");
  // A sorted list would put "Ala" before "Brak" and break the match of positions, so binding has
  // to turn the sorting off as well as drop the old entry.
  shown.SetSorted(true);
  m.SetNameList(&shown);
  EXPECT_EQ(m.NameList(), &shown);
  EXPECT_EQ(shown.ToVector(), (std::vector<std::string>{"Brak", "Przed"}));

  auto temporary = std::make_unique<TBlock>("", view.get());
  TBlock* node = temporary.get();
  // The steps capture by reference, which lets them use the unique pointers although std::function
  // needs a copyable callable. They depend on their order; the temporary block, for example, must
  // be added before it is removed.
  const std::vector<std::pair<const char*, std::function<void()>>> steps = {
      {"nowy", [&] { m.NewBlock("", other.get()); }},
      {"nazwany", [&] { m.NewBlock("Ala", view.get()); }},
      {"tymczasowy", [&] { m.AddBlock(std::move(temporary)); }},
      {"nazwa", [&] { m.Rename(2, "Zmieniony"); }},
      {"usunięty tymczasowy", [&] { m.RemoveBlock(node); }},
      {"wybrany", [&] { m.SetActiveIndex(1); }},
      {"odznaczony", [&] { m.DeleteActiveBlock(); }},
      {"rozjechana lista", [&] {
         // The foreign entry puts the list out of step with the names. Adding "Po" at the end
         // would not be enough, so the whole list has to be filled again.
         shown.Add("obcy");
         m.NewBlock("Po", view.get());
       }},
      {"widok zamknięty", [&] { other.reset(); }},
  };
  for (const auto& [what, step] : steps) {
    SCOPED_TRACE(what);
    step();
    EXPECT_EQ(shown.ToVector(), names(m));
  }
  EXPECT_EQ(shown.ToVector(), (std::vector<std::string>{"Brak", "Ala", "Po"}));

  m.SetNameList(nullptr);
  m.NewBlock("Nie widać", view.get());
  // The manager now has four names and the list still shows three, so an unbound list is neither
  // updated nor cleared.
  EXPECT_EQ(shown.Count(), 3);

  m.SetNameList(&shown);
  // The list is a local of this test, so the manager has to let go of it here. ReleaseMore calls
  // the same function again, which must then cope with a manager already freed.
  FreeBlockManager();
  EXPECT_EQ(shown.ToVector(), std::vector<std::string>{"Brak"});
}
