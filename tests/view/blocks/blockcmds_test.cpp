// The view's block commands: filling the active block by pick, rectangle,
// closed area, polygon marker, filter and topographic object, emptying it
// the same ways, its reference points, copying it with a move, changing its
// position with the undo manager locked, and a block tool ending with its
// block.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "controls/toolbars/toolbarbutton.h"
#include "foundation/errors.h"
#include "foundation/geometry/polygon.h"
#include "layers/tree/layerfilter.h"
#include "layers/tree/objectlist.h"
#include "layers/tree/sublayer.h"
#include "layers/tree/undo.h"
#include "objects/kinds/layerline.h"
#include "objects/libraries/styledcanvas.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/forms/forms.h"
#include "platform/gui/app/messages.h"
#include "platform/gui/app/responder.h"
#include "view/small_map_fixture.h"
#include "view/blocks/blockfilter.h"
#include "view/blocks/blocks.h"
#include "view/blocks/blocktools.h"
#include "view/markers/markers.h"
#include "view/tools/pointtools.h"
#include "view/core/tvview.h"
#include "view/core/viewhost.h"

namespace {

using namespace platform;
using TKeys = std::vector<std::pair<std::int32_t, std::uint32_t>>;

// The polygon look the views' markers are made from.
class TPolygonServices : public TViewServicesI {
public:
  std::unique_ptr<TPaintItem> CreatePolygonMarker(TTvView& View) override {
    return Look != nullptr ? Look->CreateViewMarker(View) : nullptr;
  }
  TPolygonMarker* Look = nullptr;
};

// A view whose active topographic object is the keys the test gives.
class TObjectView : public TTvView {
public:
  bool ListActiveObjectElements(TKeys& Keys, TWarstwaOgolna*& Node) override {
    if (ObjectNode == nullptr) return false;
    Keys = ObjectKeys;
    Node = ObjectNode;
    return true;
  }
  TKeys ObjectKeys;
  TWarstwaOgolna* ObjectNode = nullptr;
};

// Passes the elements starting left of a limit.
class TLeftOf : public TLayerFiltrI {
public:
  explicit TLeftOf(double Limit) : limit_(Limit) { FieldMask = kFilterStartPoint; }
  bool Edit(std::uint32_t&, int&) override { return true; }
  bool Match(const TLayerFilterRecord& Record, std::uint32_t& Colour) override {
    Colour = 0;
    return Record.Start.X < limit_;
  }
  void Apply() override {}
  bool MarkOption() const override { return false; }

private:
  double limit_;
};

// Line layers "LINIE" and "INNE"; an active block of the view; a polygon
// marker look; edit mode off; modal windows answered by the responder.
class BlockCmdsTest : public SmallMapTest {
protected:
  void SetUp() override {
    EnsureApplication();
    holder = MakeForm<TForm>();
    look = std::make_unique<TPolygonMarker>(holder->Create<TToolbarButton>(holder.get(), "PolygonMarkerSB"),
                                            kPolygonMarkerColor);
    services.Look = look.get();
    SetViewServices(&services);
    SmallMapTest::SetUp();
    view->MakeMarkersCurrent();
    view->SetBufferSize(200, 100);
    view->SetEditMode(false);
    lines = AddLayer<TPodwarstwaLiniowa>(1, "LINIE");
    other = AddLayer<TPodwarstwaLiniowa>(1, "INNE");
    ASSERT_NE(lines, nullptr);
    ASSERT_NE(other, nullptr);
    BlockManager().NewBlock("", view.get());
    block = BlockManager().ActiveBlock();
  }
  void ReleaseMore() override {
    SetLayerFiltrBlockMaker({});
    FreeBlockManager();
    PumpPostedMessages();
    SetViewServices(nullptr);
    look.reset();
    holder.reset();
  }
  std::unique_ptr<TTvView> CreateView() override { return std::make_unique<TObjectView>(); }
  TObjectView& ObjectView() { return static_cast<TObjectView&>(*view); }

  TEGraphObj* Line(TPodwarstwa* Sub, double X1, double Y1, double X2, double Y2) {
    auto* line = new TLinia(TRealPoint{X1, Y1}, TRealPoint{X2, Y2});
    Sub->AddObject(line);  // the sublayer owns it from here
    return line;
  }
  TEGraphObj* Member(TPodwarstwa* Sub, double X1, double Y1, double X2, double Y2) {
    TEGraphObj* line = Line(Sub, X1, Y1, X2, Y2);
    BlockManager().AddToActiveBlock(line, Sub);
    return line;
  }
  // The square 40..60 x 90..110 around (50, 100).
  void Square(TPodwarstwa* Sub) {
    Line(Sub, 40, 90, 60, 90);
    Line(Sub, 60, 90, 60, 110);
    Line(Sub, 60, 110, 40, 110);
    Line(Sub, 40, 110, 40, 90);
  }
  void Click(double X, double Y) {
    using E = TTvView::TExternalPointerEvent;
    view->HandleExternalPointer({0, E::kMoved, TRealPoint{X, Y}});
    view->HandleExternalPointer({1, E::kButton, TRealPoint{X, Y}});
  }
  bool IsMember(const TEGraphObj* Obj) const { return block->IndexOf(Obj) >= 0; }
  TUndoManager& Undo() { return *view->GetUndoManager(); }
  void SetPolygon(const std::vector<TRealPoint>& Points) {
    auto polygon = std::make_unique<TRealPolygon>();
    for (const TRealPoint& p : Points) polygon->AddPoint(p);
    polygon->Orient();
    view->PolygonMarker()->Polygon = std::move(polygon);
  }

  std::unique_ptr<TForm> holder;
  std::unique_ptr<TPolygonMarker> look;
  TPolygonServices services;
  TPodwarstwaLiniowa* lines = nullptr;
  TPodwarstwaLiniowa* other = nullptr;
  TBlock* block = nullptr;
};

// In edit mode the adding commands refuse without an active sublayer and
// then take only elements of the active sublayers; a second pick at the
// same place takes the next element that is not yet a member.
TEST_F(BlockCmdsTest, PickAddsNonMembersAndEditModeLimitsItToTheActiveSublayers) {
  TEGraphObj* near = Line(lines, 50, 20, 50, 60);
  TEGraphObj* beside = Line(lines, 52, 20, 52, 60);
  TEGraphObj* foreign = Line(other, 51, 20, 51, 60);
  view->SetEditMode(true);
  for (auto command : {&TTvView::CmdAddToBlock, &TTvView::CmdAddRectToBlock}) {
    try {
      (view.get()->*command)();
      ADD_FAILURE() << "no refusal";
    } catch (const ETvError& e) {
      EXPECT_STREQ(e.what(), "Brak warstwy aktywnej");
    }
  }
  view->ActiveLine = lines;
  view->CmdAddToBlock();
  TKrzyz* tool = view->Krzyz();
  Click(50.5, 40);
  Click(50.5, 40);
  Click(50.5, 40);
  EXPECT_TRUE(IsMember(near));
  EXPECT_TRUE(IsMember(beside));
  EXPECT_FALSE(IsMember(foreign));
  EXPECT_EQ(block->Count(), 2);
  EXPECT_EQ(view->Krzyz(), tool);  // the pick tool stays
}

// The rectangle adds what meets it and ends; removing by a rectangle given
// from its other corner takes the members in it out again.
TEST_F(BlockCmdsTest, RectangleAddsWhatMeetsItAndRemovingByRectangleTakesItOut) {
  TEGraphObj* inside = Line(lines, 20, 20, 30, 30);
  TEGraphObj* crossing = Line(other, 35, 25, 80, 25);
  TEGraphObj* outside = Line(lines, 70, 150, 80, 160);
  view->CmdAddRectToBlock();
  TKrzyz* tool = view->Krzyz();
  Click(10, 10);
  Click(40, 40);
  EXPECT_TRUE(IsMember(inside));
  EXPECT_TRUE(IsMember(crossing));
  EXPECT_FALSE(IsMember(outside));
  EXPECT_NE(view->Krzyz(), tool);

  view->CmdRemoveRectFromBlock();
  Click(33, 33);
  Click(15, 15);
  EXPECT_FALSE(IsMember(inside));
  EXPECT_TRUE(IsMember(crossing));
}

// Each pick of the remove tool takes the member under it out; the tool
// ends with the last member.
TEST_F(BlockCmdsTest, RemovingTheLastMemberEndsTheRemoveTool) {
  TEGraphObj* a = Member(lines, 20, 20, 20, 60);
  TEGraphObj* b = Member(lines, 80, 20, 80, 60);
  Line(lines, 50, 20, 50, 60);  // not a member: a pick there does nothing
  view->CmdRemoveFromBlock();
  TKrzyz* tool = view->Krzyz();
  Click(50, 40);
  EXPECT_EQ(block->Count(), 2);
  Click(20, 40);
  EXPECT_FALSE(IsMember(a));
  EXPECT_EQ(view->Krzyz(), tool);
  Click(80, 40);
  EXPECT_FALSE(IsMember(b));
  EXPECT_EQ(block->Count(), 0);
  EXPECT_NE(view->Krzyz(), tool);
}

// A closed boundary joins the block; a pick inside an open one adds
// nothing; the remove tool takes a closed boundary out again.
TEST_F(BlockCmdsTest, ClosedAreaAddsItsBoundaryAndAnOpenOneAddsNothing) {
  Square(lines);
  // Three sides of a square around (50, 30): open at the bottom.
  Line(lines, 40, 20, 40, 40);
  Line(lines, 40, 40, 60, 40);
  Line(lines, 60, 40, 60, 20);
  view->CmdAddAreaToBlock(0);
  TKrzyz* tool = view->Krzyz();
  Click(50, 30);
  EXPECT_EQ(block->Count(), 0);
  Click(50, 100);
  EXPECT_EQ(block->Count(), 4);
  EXPECT_EQ(view->Krzyz(), tool);

  view->CmdRemoveAreaFromBlock();
  Click(50, 100);
  EXPECT_EQ(block->Count(), 0);
}

// Without a polygon marker both polygon commands refuse; with one, the
// elements with an end inside join and leave.
TEST_F(BlockCmdsTest, PolygonCommandsNeedTheMarkerAndTakeWhatEndsInside) {
  for (auto command : {&TTvView::CmdAddPolygonToBlock, &TTvView::CmdRemovePolygonFromBlock}) {
    try {
      (view.get()->*command)();
      ADD_FAILURE() << "no refusal";
    } catch (const ETvError& e) {
      EXPECT_STREQ(e.what(), "Brak markera typu wielokąt");
    }
  }
  TEGraphObj* endInside = Line(lines, 20, 20, 80, 80);
  TEGraphObj* passing = Line(lines, 5, 50, 95, 50);
  SetPolygon({{10, 10}, {30, 10}, {30, 30}, {10, 30}});
  view->CmdAddPolygonToBlock();
  EXPECT_TRUE(IsMember(endInside));
  EXPECT_FALSE(IsMember(passing));
  view->CmdRemovePolygonFromBlock();
  EXPECT_EQ(block->Count(), 0);
}

// A cancelled filter window ends both filter commands silently; an
// accepted one adds and removes what it passes.
TEST_F(BlockCmdsTest, FilterCommandsEndSilentlyWhenCancelledAndOtherwiseTakeWhatPasses) {
  TEGraphObj* left = Line(lines, 10, 20, 10, 60);
  TEGraphObj* right = Line(lines, 80, 20, 80, 60);
  Member(other, 20, 20, 20, 60);
  SetLayerFiltrBlockMaker([]() -> std::unique_ptr<TLayerFiltrI> { throw EAbort(); });
  EXPECT_THROW(view->CmdAddLayerToBlock(), EAbort);
  EXPECT_THROW(view->CmdRemoveFilteredFromBlock(), EAbort);
  EXPECT_EQ(block->Count(), 1);

  SetLayerFiltrBlockMaker([] { return std::make_unique<TLeftOf>(50); });
  view->CmdAddLayerToBlock();
  EXPECT_TRUE(IsMember(left));
  EXPECT_FALSE(IsMember(right));
  EXPECT_EQ(block->Count(), 2);
  view->CmdRemoveFilteredFromBlock();
  EXPECT_EQ(block->Count(), 0);
}

// The active topographic object's elements join once each (keys naming
// nothing are skipped) and leave again; the plain view has no object.
TEST_F(BlockCmdsTest, ActiveObjectElementsJoinOnceAndLeave) {
  // Stored elements: records 1 to 3.
  std::vector<TEGraphObj*> stored;
  for (int i = 0; i < 3; ++i) {
    auto* line = new TLinia(TRealPoint{10.0 + 20 * i, 10}, TRealPoint{20.0 + 20 * i, 10});
    line->SetIndexUnchanged(static_cast<std::uint32_t>(i + 1));
    lines->AddObject(line);
    stored.push_back(line);
  }
  TEGraphObj* first = stored[0];
  TEGraphObj* third = stored[2];
  BlockManager().AddToActiveBlock(third, lines);
  view->CmdAddObjectToBlock();
  EXPECT_EQ(block->Count(), 1);

  const std::int32_t layer = lines->GetLayerNumber();
  ObjectView().ObjectNode = lines;
  ObjectView().ObjectKeys = {{layer, first->GetIndex()}, {layer, third->GetIndex()}, {layer, 999}};
  view->CmdAddObjectToBlock();
  EXPECT_TRUE(IsMember(first));
  EXPECT_EQ(block->Count(), 2);
  view->CmdRemoveObjectFromBlock();
  EXPECT_EQ(block->Count(), 0);
}

// The segment's end becomes reference point 1 and its start point 2.
TEST_F(BlockCmdsTest, ReferencePointsComeFromTheSegment) {
  Member(lines, 10, 10, 20, 10);
  view->CmdBlockReferencePoint();
  TKrzyz* tool = view->Krzyz();
  Click(30, 40);
  Click(70, 120);
  EXPECT_EQ(block->RefPoint1().X, 70);
  EXPECT_EQ(block->RefPoint1().Y, 120);
  EXPECT_EQ(block->RefPoint2().X, 30);
  EXPECT_EQ(block->RefPoint2().Y, 40);
  EXPECT_NE(view->Krzyz(), tool);
}

// Every click of the copy tool places one more copy, shifted from the
// block's origin, each its own undo step; the block stays as it was.
TEST_F(BlockCmdsTest, CopyWithAMovePlacesOneCopyPerClickEachItsOwnUndoStep) {
  TEGraphObj* original = Member(lines, 10, 10, 10, 30);
  view->ActiveLine = other;
  view->CopyBlock(false);
  TKrzyz* tool = view->Krzyz();
  const TRealPoint origin = block->RefPoint1();
  Click(origin.X + 10, origin.Y);
  Click(origin.X + 20, origin.Y + 5);
  ASSERT_EQ(other->Objects()->Count(), 2);
  EXPECT_EQ(other->GetObjectAt(0)->GetStartPoint().X, 20);
  EXPECT_EQ(other->GetObjectAt(1)->GetStartPoint().X, 30);
  EXPECT_EQ(other->GetObjectAt(1)->GetStartPoint().Y, 15);
  EXPECT_EQ(view->Krzyz(), tool);
  EXPECT_EQ(Undo().GetUndoName(), "Kopiowanie bloku");
  Undo().Undo(1);
  EXPECT_EQ(other->Objects()->Count(), 1);
  EXPECT_EQ(Undo().GetUndoName(), "Kopiowanie bloku");
  EXPECT_EQ(original->GetStartPoint().X, 10);
  EXPECT_TRUE(IsMember(original));
}

// Copying needs only the active sublayers of the kinds the block holds.
TEST_F(BlockCmdsTest, CopyNeedsOnlyTheActiveSublayersOfTheBlocksKinds) {
  Member(lines, 10, 10, 10, 30);
  view->ActiveLine = nullptr;
  try {
    view->CopyBlock(false);
    ADD_FAILURE() << "no refusal";
  } catch (const ETvError& e) {
    EXPECT_STREQ(e.what(), "Brak warstwy aktywnej. Aby skopiować blok trzeba uaktywnić warstwę liniową.");
  }
  view->ActiveLine = other;
  EXPECT_NO_THROW(view->CopyBlock(false));  // no active text sublayer needed
  view->ResetKrzyz();
}

// The change tool keeps the undo manager locked while it lives; its end
// unlocks it and leaves one undo step.
TEST_F(BlockCmdsTest, PositionChangeLocksUndoWhileTheToolLivesAndLeavesOneStep) {
  Member(lines, 30, 60, 30, 140);
  Member(lines, 70, 60, 70, 140);
  view->CmdModifyBlockPosition();
  auto* tool = dynamic_cast<TBlockChangeKrzyz*>(view->Krzyz());
  ASSERT_NE(tool, nullptr);
  EXPECT_TRUE(Undo().Locked());
  // Grab the inside (the grip is the origin, the first member's start) and
  // drop it 10 units to the right.
  ASSERT_EQ(block->RefPoint1().X, 30);
  ASSERT_EQ(block->RefPoint1().Y, 60);
  Click(45, 80);
  Click(40, 60);
  EXPECT_EQ(lines->GetObjectAt(0)->GetStartPoint().X, 40);
  EXPECT_EQ(lines->GetObjectAt(1)->GetStartPoint().X, 80);
  view->ResetKrzyz();
  EXPECT_FALSE(Undo().Locked());
  EXPECT_EQ(Undo().GetUndoName(), "Modyfikacja bloku");
  Undo().Undo(1);
  EXPECT_EQ(lines->GetObjectAt(0)->GetStartPoint().X, 30);
  EXPECT_FALSE(Undo().CanUndo());
}

// A block above 1024 members asks first; No leaves no tool and no lock.
TEST_F(BlockCmdsTest, PositionChangeOfALargeBlockRefusedLeavesNothing) {
  for (int i = 0; i < 1025; ++i) Member(lines, 1 + i * 0.05, 10, 1 + i * 0.05, 20);
  TKrzyz* before = view->Krzyz();
  responder->AnswerMessageBox(IDNO);
  view->CmdModifyBlockPosition();
  EXPECT_EQ(view->Krzyz(), before);
  EXPECT_FALSE(Undo().Locked());
}

// A block freed while a copy or change tool works on it ends that tool
// first (its changes reach the undo manager), so no click reaches a freed
// block.
TEST_F(BlockCmdsTest, FreeingTheBlockEndsTheToolsWorkingOnIt) {
  Member(lines, 30, 60, 30, 140);
  view->ActiveLine = other;
  view->CopyBlock(false);
  ASSERT_NE(dynamic_cast<TBlockMoveKrzyz*>(view->Krzyz()), nullptr);
  BlockManager().DeleteActiveBlock();
  EXPECT_EQ(dynamic_cast<TBlockMoveKrzyz*>(view->Krzyz()), nullptr);
  Click(50, 100);
  EXPECT_EQ(other->Objects() == nullptr ? 0 : other->Objects()->Count(), 0);

  BlockManager().NewBlock("", view.get());
  block = BlockManager().ActiveBlock();
  Member(lines, 70, 60, 70, 140);
  Member(lines, 90, 60, 90, 140);
  view->CmdModifyBlockPosition();
  Click(75, 80);
  Click(80, 60);
  BlockManager().DeleteActiveBlock();
  EXPECT_EQ(dynamic_cast<TBlockChangeKrzyz*>(view->Krzyz()), nullptr);
  EXPECT_FALSE(Undo().Locked());
  EXPECT_EQ(Undo().GetUndoName(), "Modyfikacja bloku");
  Undo().Undo(1);
  EXPECT_EQ(lines->GetObjectAt(1)->GetStartPoint().X, 70);
  EXPECT_EQ(lines->GetObjectAt(2)->GetStartPoint().X, 90);
}

// A block holding an element of a read-only sublayer is neither moved nor
// given new parameters: both refuse before any tool or window, nothing
// changes and the undo manager stays free.
TEST_F(BlockCmdsTest, PositionAndParameterChangesRefuseReadOnlyMembers) {
  Member(lines, 30, 60, 30, 140);
  Member(other, 70, 60, 70, 140);
  other->SetFlag(kNodeReadOnly);
  TKrzyz* before = view->Krzyz();
  for (auto command : {&TTvView::CmdModifyBlockPosition, &TTvView::ChangeBlockParameters}) {
    try {
      (view.get()->*command)();
      ADD_FAILURE() << "no refusal";
    } catch (const ETvError& e) {
      EXPECT_STREQ(e.what(), "Blok zawiera elementy z warstwy tylko do odczytu");
    }
    EXPECT_EQ(view->Krzyz(), before);
    EXPECT_FALSE(Undo().Locked());
  }
  EXPECT_EQ(other->GetObjectAt(0)->GetStartPoint().X, 70);
}

}  // namespace
