// The block move and change tools driven by gestures on the small map view:
// moving, scaling and rotating by the handles, the changes of one installed
// tool undone in one step, Backspace while dragging, the cursors and hints
// of the handles, outline previews of large blocks, and undo kept for a
// block of exactly the undo limit.
#include "view/blocks/blocktools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "layers/tree/sublayer.h"
#include "layers/tree/undo.h"
#include "objects/kinds/layerline.h"
#include "objects/libraries/styledcanvas.h"
#include "platform/gui/app/application.h"
#include "view/small_map_fixture.h"
#include "view/blocks/blockops.h"
#include "view/blocks/blocks.h"
#include "view/tools/nodeedit.h"

namespace {

TNELinia* LineOfObject(TEGraphObj* Obj) { return dynamic_cast<TNELinia*>(Obj); }

}  // namespace

// A line sublayer "LINIE" and one active block of the view. The standard
// block is a frame of four lines, X 30..70 and Y 60..140, with reference
// point 1 at its centre (50, 100) and reference point 2 at (50, 130).
class BlockToolTest : public SmallMapTest {
protected:
  void SetUp() override {
    SmallMapTest::SetUp();
    view->SetBufferSize(200, 100);
    lines = AddLayer<TPodwarstwaLiniowa>(1, "LINIE");
    ASSERT_NE(lines, nullptr);
    BlockManager().NewBlock("", view.get());
    block = BlockManager().ActiveBlock();
  }

  void ReleaseMore() override {
    FreeBlockManager();
    platform::PumpPostedMessages();
  }

  TEGraphObj* AddLine(double X1, double Y1, double X2, double Y2) {
    auto* line = new TLinia(TRealPoint{X1, Y1}, TRealPoint{X2, Y2});
    lines->AddObject(line);
    BlockManager().AddToActiveBlock(line, lines);
    return line;
  }

  void MakeFrame() {
    AddLine(30, 60, 30, 140);
    AddLine(70, 60, 70, 140);
    AddLine(30, 60, 70, 60);
    AddLine(30, 140, 70, 140);
    SetRefPoints();
  }
  void SetRefPoints() {
    block->SetRefPoint1(TRealPoint{50, 100});
    block->SetRefPoint2(TRealPoint{50, 130});
  }

  // The change tool installed on the view, its callback answering false as
  // the view's command does, so that it stays for the next change.
  TBlockChangeKrzyz& InstallChange() {
    auto tool = std::make_unique<TBlockChangeKrzyz>(block, [this](TKrzyz*) {
      ++reports;
      return false;
    }, -1);
    TBlockChangeKrzyz& t = *tool;
    view->SetKrzyz(std::move(tool));
    return t;
  }

  static bool Click(TKrzyz& Tool, double X, double Y) {
    Tool.HandleMove(TRealPoint{X, Y});
    return Tool.HandleClick(TRealPoint{X, Y});
  }
  // Grabs at (GX, GY) and drops at (DX, DY).
  static void Drag(TKrzyz& Tool, double GX, double GY, double DX, double DY) {
    Click(Tool, GX, GY);
    Click(Tool, DX, DY);
  }

  static void ExpectPoint(const TRealPoint& P, double X, double Y, const char* What) {
    EXPECT_NEAR(P.X, X, 1e-9) << What;
    EXPECT_NEAR(P.Y, Y, 1e-9) << What;
  }
  // The ends of member I.
  void ExpectMember(std::int32_t I, double X1, double Y1, double X2, double Y2) {
    TNELinia* line = LineOfObject(block->Member(I));
    ASSERT_NE(line, nullptr);
    EXPECT_NEAR(line->P1.X, X1, 1e-9) << "member " << I;
    EXPECT_NEAR(line->P1.Y, Y1, 1e-9) << "member " << I;
    EXPECT_NEAR(line->P2.X, X2, 1e-9) << "member " << I;
    EXPECT_NEAR(line->P2.Y, Y2, 1e-9) << "member " << I;
  }

  // The device pixels the tool's XOR preview (its cursor figure, not the
  // snapping marker) covers inside the world box X1..X2, Y1..Y2: the pixels
  // that differ between the preview shown and hidden.
  int FigurePixelsIn(TKrzyz& Tool, double X1, double Y1, double X2, double Y2) {
    const TRealRect box{X1, Y1, X2, Y2};
    auto snapshot = [&] {
      std::vector<std::uint32_t> p;
      for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) p.push_back(view->PixelAt(x, y));
      return p;
    };
    Tool.HideCursor();
    const std::vector<std::uint32_t> hidden = snapshot();
    Tool.ShowCursor();
    const std::vector<std::uint32_t> shown = snapshot();
    int n = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 200; ++x) {
        TRealPoint w;
        view->ClientToWorld(TPoint{x, y}, w);
        const std::size_t i = static_cast<std::size_t>(y * 200 + x);
        if (RealRectContainsPoint(box, w) && hidden[i] != shown[i]) ++n;
      }
    return n;
  }

  TUndoManager& Undo() { return *view->GetUndoManager(); }

  TPodwarstwaLiniowa* lines = nullptr;
  TBlock* block = nullptr;
  int reports = 0;
};

// The inside grabbed anywhere drags reference point 1: dropping 10 units
// to the right moves every member and both reference points by 10.
TEST_F(BlockToolTest, InsideDroppedTenUnitsRightMovesMembersAndBothReferencePoints) {
  MakeFrame();
  TBlockChangeKrzyz& tool = InstallChange();
  Click(tool, 45, 80);
  EXPECT_EQ(tool.Handle(), TBlockChangeKrzyz::kHandleInside);
  EXPECT_EQ(tool.Stage, 2);
  tool.HandleMove(TRealPoint{50, 110});
  EXPECT_EQ(tool.Matrix().f, 10);
  EXPECT_EQ(tool.HandleClick(TRealPoint{50, 110}), false);  // the command keeps the tool
  EXPECT_EQ(reports, 1);
  ExpectMember(0, 30, 70, 30, 150);
  ExpectMember(1, 70, 70, 70, 150);
  ExpectMember(2, 30, 70, 70, 70);
  ExpectMember(3, 30, 150, 70, 150);
  ExpectPoint(block->RefPoint1(), 50, 110, "reference point 1");
  ExpectPoint(block->RefPoint2(), 50, 140, "reference point 2");
  EXPECT_EQ(view->Krzyz(), &tool);
  ASSERT_NE(tool.Undo(), nullptr);
  EXPECT_EQ(tool.Undo()->GetName(), "Modyfikacja bloku");
  // Back to hovering, with the handles of the moved block shown.
  EXPECT_LE(tool.Stage, 1);
  ASSERT_NE(tool.Handles(), nullptr);
  EXPECT_TRUE(tool.Handles()->Visible());
  ExpectPoint(tool.Handles()->Points.Points[0], 30, 70, "first handle");
  EXPECT_NE(block->Flags() & kBlockSelectionShown, 0);
}

// Scaling and rotating about reference point 1 (50, 100); for each handle
// the drop point, the matrix scale and the frame's first line after it.
TEST_F(BlockToolTest, HandlesScaleAndRotateAboutTheOrigin) {
  struct Case {
    const char* what;
    TRealPoint grab;
    TRealPoint drop;
    double scale;
    double line[4];  // member 0, the line (30, 60)-(30, 140), afterwards
    TRealPoint ref2;
  };
  const Case cases[] = {
      // Corner (Left, Top) dragged twice as far from the origin: doubled.
      {"corner", {30, 60}, {10, 20}, 2.0, {10, 20, 10, 180}, {50, 160}},
      // Corner (Right, Bottom) dragged to the same distance the other way.
      {"opposite corner", {70, 140}, {90, 180}, 2.0, {10, 20, 10, 180}, {50, 160}},
      // Side middle (Left, middle Y): scaled along X only, by 1.5.
      {"side X", {30, 100}, {20, 100}, 1.5, {20, 60, 20, 140}, {50, 130}},
      // Side middle (middle X, Bottom): scaled along Y only, by 0.5.
      {"side Y", {50, 140}, {50, 120}, 0.5, {30, 80, 30, 120}, {50, 115}},
      // Reference point 2, straight above the origin at (50, 130), dragged
      // to 90 degrees from it: x' = 150 - y, y' = x + 50.
      {"rotation", {50, 130}, {20, 100}, 1.0, {90, 80, 10, 80}, {20, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    block->Members().ClearMembers();
    MakeFrame();
    TBlockChangeKrzyz& tool = InstallChange();
    Click(tool, c.grab.X, c.grab.Y);
    ASSERT_EQ(tool.Stage, 2);
    tool.HandleMove(c.drop);
    EXPECT_NEAR(tool.Matrix().s, c.scale, 1e-12);
    tool.HandleClick(c.drop);
    ExpectMember(0, c.line[0], c.line[1], c.line[2], c.line[3]);
    ExpectPoint(block->RefPoint1(), 50, 100, "the origin stays");
    ExpectPoint(block->RefPoint2(), c.ref2.X, c.ref2.Y, "reference point 2");
    view->SetKrzyz(nullptr);
  }
}

// A rotation handle dragged onto the origin has no direction: nothing
// turns, and the block is left as it was.
TEST_F(BlockToolTest, RotationHandleDroppedOnTheOriginChangesNothing) {
  MakeFrame();
  TBlockChangeKrzyz& tool = InstallChange();
  Click(tool, 50, 130);
  ASSERT_EQ(tool.Handle(), TBlockChangeKrzyz::kHandleRotation);
  tool.HandleMove(TRealPoint{50, 100});
  EXPECT_EQ(tool.Matrix().a, 1.0);
  EXPECT_EQ(tool.Matrix().d, 0.0);
  tool.HandleClick(TRealPoint{50, 100});
  ExpectMember(0, 30, 60, 30, 140);
  ExpectPoint(block->RefPoint2(), 50, 130, "reference point 2");
}

TEST_F(BlockToolTest, ThreeChangesOfOneToolAreUndoneInOneStep) {
  MakeFrame();
  TEGraphObj* first = block->Member(0);
  TBlockChangeKrzyz& tool = InstallChange();
  Drag(tool, 45, 80, 50, 110);    // move by (0, 10)
  Drag(tool, 50, 110, 55, 110);   // inside again (now at reference point 1): by (5, 0)
  Drag(tool, 35, 75, 15, 30);     // corner (35, 70) twice as far from (55, 110)
  ExpectPoint(block->RefPoint1(), 55, 110, "reference point 1 after three changes");
  ExpectMember(0, 15, 30, 15, 190);
  std::unique_ptr<TBlockUndo> undo = tool.TakeUndo();
  ASSERT_NE(undo, nullptr);
  view->SetKrzyz(nullptr);
  const std::int32_t before = Undo().Count();
  Undo().Add(std::move(undo));
  EXPECT_EQ(Undo().Count(), before + 1);

  Undo().Undo(1);
  EXPECT_EQ(block->Member(0), first);
  ExpectMember(0, 30, 60, 30, 140);
  ExpectPoint(block->RefPoint1(), 50, 100, "reference point 1 undone");
  ExpectPoint(block->RefPoint2(), 50, 130, "reference point 2 undone");
  Undo().Redo(1);
  ExpectMember(0, 15, 30, 15, 190);
  ExpectPoint(block->RefPoint1(), 55, 110, "reference point 1 redone");
  ExpectPoint(block->RefPoint2(), 55, 170, "reference point 2 redone");
}

TEST_F(BlockToolTest, BackspaceWhileDraggingReturnsToTheGrabStepWithoutChangingTheBlock) {
  MakeFrame();
  TEGraphObj* first = block->Member(0);
  TBlockChangeKrzyz& tool = InstallChange();
  Click(tool, 30, 60);
  tool.HandleMove(TRealPoint{10, 20});
  ASSERT_EQ(tool.Stage, 2);
  EXPECT_EQ(block->Flags() & kBlockSelectionShown, 0);  // hidden for the drag
  EXPECT_FALSE(tool.Handles()->Visible());

  EXPECT_FALSE(tool.HandleBackspace());  // the tool stays
  EXPECT_EQ(view->Krzyz(), &tool);
  EXPECT_EQ(tool.Stage, 1);
  EXPECT_EQ(tool.Matrix().a, 1.0);
  EXPECT_EQ(tool.Matrix().s, 1.0);
  EXPECT_EQ(block->Member(0), first);
  ExpectMember(0, 30, 60, 30, 140);
  EXPECT_TRUE(tool.Handles()->Visible());
  EXPECT_NE(block->Flags() & kBlockSelectionShown, 0);
  EXPECT_EQ(tool.Undo(), nullptr);
  EXPECT_EQ(reports, 0);

  // The next grab and drop work as the first would have.
  Drag(tool, 45, 80, 50, 110);
  ExpectMember(0, 30, 70, 30, 150);
  // Backspace while hovering ends the tool.
  EXPECT_TRUE(tool.HandleBackspace());
}

// Hovering over each handle shows its cursor and names it in the hint;
// while dragging there is no cursor and the hint adds the snapping mode.
TEST_F(BlockToolTest, EachHandleHasItsCursorAndHint) {
  MakeFrame();
  struct Case {
    TRealPoint at;
    std::int32_t handle;
    int cursor;
    std::string hint;
  };
  const Case cases[] = {
      {{90, 10}, 0, 3, "Modyfikacja bloku, "},
      {{45, 80}, 1, 1, "Modyfikacja bloku, Położenie"},
      {{30, 60}, 2, platform::crSizeNESW, "Modyfikacja bloku, Rozmiar"},
      {{30, 140}, 3, platform::crSizeNWSE, "Modyfikacja bloku, Rozmiar"},
      {{70, 140}, 4, platform::crSizeNESW, "Modyfikacja bloku, Rozmiar"},
      {{70, 60}, 5, platform::crSizeNWSE, "Modyfikacja bloku, Rozmiar"},
      {{30, 100}, 6, platform::crSizeNS, "Modyfikacja bloku, Rozmiar pionowy"},
      {{50, 140}, 7, platform::crSizeWE, "Modyfikacja bloku, Rozmiar poziomy"},
      {{70, 100}, 8, platform::crSizeNS, "Modyfikacja bloku, Rozmiar pionowy"},
      {{50, 130}, 9, 2, "Modyfikacja bloku, Obrót"},
  };
  TBlockChangeKrzyz& tool = InstallChange();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.handle);
    tool.HandleMove(c.at);
    EXPECT_EQ(tool.Handle(), c.handle);
    EXPECT_EQ(tool.Cursor(), c.cursor);
    EXPECT_EQ(view->Cursor(), c.cursor);
    EXPECT_EQ(tool.GetHint(), c.hint);
  }
  EXPECT_EQ(TBlockChangeKrzyz::CursorFor(10), platform::crSizeNESW);

  Click(tool, 50, 130);
  tool.HandleMove(TRealPoint{40, 110});
  EXPECT_EQ(tool.Cursor(), -1);
  EXPECT_EQ(view->Cursor(), platform::crNone);
  EXPECT_EQ(tool.GetHint(), "Modyfikacja bloku, Obrót. " + tool.GetLatchModeName());
}

// A click on nothing grabs nothing: no drag starts and the next click on a
// handle still grabs it.
TEST_F(BlockToolTest, AClickBesideTheBlockGrabsNothing) {
  MakeFrame();
  TBlockChangeKrzyz& tool = InstallChange();
  Click(tool, 90, 10);
  EXPECT_LE(tool.Stage, 1);
  EXPECT_NE(tool.Flags & TKrzyz::kPointRefused, 0);
  EXPECT_TRUE(tool.Handles()->Visible());
  Click(tool, 30, 60);
  EXPECT_EQ(tool.Stage, 2);
  EXPECT_EQ(tool.Handle(), 2);
}

// Previews draw every member below 256 members and only the outline (the
// change tool) or the frame (the move tool) from 256 on. The members are
// short lines in a grid well inside the block's bounds X 25..70 and
// Y 20..180; the two corner lines stretch the bounds.
TEST_F(BlockToolTest, PreviewsDrawOnlyTheOutlineFrom256Members) {
  for (const int count : {255, 256}) {
    SCOPED_TRACE(count);
    block->Members().ClearMembers();
    AddLine(25, 20, 26, 21);
    AddLine(69, 179, 70, 180);
    for (int i = 0; i < count - 2; ++i) {
      const double x = 30 + 2.0 * (i % 18);
      const double y = 30 + 10.0 * (i / 18);
      AddLine(x, y, x, y + 6);
    }
    ASSERT_EQ(block->Count(), count);
    SetRefPoints();
    view->PaintNow();

    // The change tool, dragging the inside by nothing.
    TBlockChangeKrzyz& tool = InstallChange();
    Click(tool, 45, 80);
    tool.HandleMove(TRealPoint{50, 100});
    ASSERT_EQ(tool.Stage, 2);
    const int inside = FigurePixelsIn(tool, 28, 24, 66, 176);
    const int outline = FigurePixelsIn(tool, 24, 19, 71, 181) - inside;
    if (count < 256) {
      EXPECT_GT(inside, 100) << "every member drawn";
    } else {
      EXPECT_EQ(inside, 0) << "the members are not drawn";
      EXPECT_GT(outline, 100) << "the outline is";
    }
    view->SetKrzyz(nullptr);

    // The move tool, its pointer at the origin.
    view->PaintNow();
    auto move = std::make_unique<TBlockMoveKrzyz>(block, [](TKrzyz*) { return false; });
    TBlockMoveKrzyz& m = *move;
    view->SetKrzyz(std::move(move));
    m.HandleMove(TRealPoint{50, 100});
    const int movedInside = FigurePixelsIn(m, 28, 24, 66, 176);
    const int frame = FigurePixelsIn(m, 24, 19, 71, 181) - movedInside;
    if (count < 256) {
      EXPECT_GT(movedInside, 100);
    } else {
      EXPECT_EQ(movedInside, 0);
      EXPECT_GT(frame, 100);
    }
    view->SetKrzyz(nullptr);
  }
}

// The move tool reports the entered point, and its matrix is the shift from
// reference point 1 to that point.
TEST_F(BlockToolTest, MoveToolReportsTheShiftFromTheOrigin) {
  MakeFrame();
  std::vector<TAffineMatrix> reported;
  auto move = std::make_unique<TBlockMoveKrzyz>(block, [&reported](TKrzyz* Sender) {
    reported.push_back(static_cast<TBlockMoveKrzyz*>(Sender)->Transform());
    return false;
  });
  TBlockMoveKrzyz& m = *move;
  view->SetKrzyz(std::move(move));
  Click(m, 62, 95);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].a, 1.0);
  EXPECT_EQ(reported[0].c, 12.0);
  EXPECT_EQ(reported[0].f, -5.0);
  EXPECT_EQ(reported[0].s, 1.0);
  ExpectMember(0, 30, 60, 30, 140);  // the tool itself changes nothing
}

// The node drag is the move tool with another preview: the move tool draws
// the block shifted whole, the node drag only the node end moved, the far
// end staying where it is. Both report the same shift.
TEST_F(BlockToolTest, NodeDragPreviewMovesOnlyTheNodeEndWhereTheMoveToolShiftsTheWholeBlock) {
  // One line from the node (50, 100), reference point 1, to (30, 140), in
  // the active block and in a node block around its start.
  TEGraphObj* line = AddLine(50, 100, 30, 140);
  SetRefPoints();
  auto made = std::make_unique<TMoveNodeBlock>(TRealPoint{50, 100}, view.get(), std::string{});
  TMoveNodeBlock* node = made.get();
  BlockManager().AddBlock(std::move(made));
  node->AddMemberUnchecked(line, lines);
  ASSERT_EQ(node->VertexIndex(0), 1);

  struct Case {
    const char* tool;
    bool nodeDrag;
    bool farEndStays;
  };
  for (const Case& c : {Case{"move", false, false}, Case{"node", true, true}}) {
    SCOPED_TRACE(c.tool);
    std::vector<TAffineMatrix> reported;
    const auto report = [&reported](TKrzyz* Sender) {
      reported.push_back(static_cast<TBlockMoveKrzyz*>(Sender)->Transform());
      return false;
    };
    std::unique_ptr<TBlockMoveKrzyz> installed;
    if (c.nodeDrag)
      installed = std::make_unique<TNodeMoveKrzyz>(0, node, report);
    else
      installed = std::make_unique<TBlockMoveKrzyz>(block, report);
    TBlockMoveKrzyz& tool = *installed;
    view->SetKrzyz(std::move(installed));
    tool.HandleMove(TRealPoint{60, 100});
    // The preview's line near its far end: at (30, 140) when that end
    // stays, at (40, 140) when the whole line is shifted.
    const int atFarEnd = FigurePixelsIn(tool, 27, 134, 34, 141);
    const int atShiftedFarEnd = FigurePixelsIn(tool, 37, 134, 44, 141);
    if (c.farEndStays) {
      EXPECT_GT(atFarEnd, 0);
      EXPECT_EQ(atShiftedFarEnd, 0);
    } else {
      EXPECT_EQ(atFarEnd, 0);
      EXPECT_GT(atShiftedFarEnd, 0);
    }
    tool.HandleClick(TRealPoint{60, 100});
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].c, 10.0);
    EXPECT_EQ(reported[0].f, 0.0);
    view->SetKrzyz(nullptr);
  }
  // The tools change nothing themselves.
  EXPECT_NEAR(line->GetStartPoint().X, 50, 1e-9);
  EXPECT_NEAR(line->GetEndPoint().X, 30, 1e-9);
}

// The command asks about working without undo only above 1024 members, so
// a block of exactly 1024 members keeps its undo; one more member goes
// without it.
TEST_F(BlockToolTest, ABlockOfExactly1024MembersIsChangedWithUndo) {
  for (const int count : {kBlockUndoLimit, kBlockUndoLimit + 1}) {
    SCOPED_TRACE(count);
    block->Members().ClearMembers();
    AddLine(30, 60, 30, 140);
    AddLine(70, 60, 70, 140);
    for (int i = 2; i < count; ++i) AddLine(40 + (i % 20), 70 + (i / 20) * 0.5, 41 + (i % 20), 70 + (i / 20) * 0.5);
    ASSERT_EQ(block->Count(), count);
    SetRefPoints();
    if (count <= kBlockUndoLimit) {
      EXPECT_FALSE(block->ConfirmNoUndo());  // nothing asked up to the limit
    }
    TEGraphObj* first = block->Member(0);
    TBlockChangeKrzyz& tool = InstallChange();
    Drag(tool, 45, 80, 50, 110);
    ExpectMember(0, 30, 70, 30, 150);
    std::unique_ptr<TBlockUndo> undo = tool.TakeUndo();
    view->SetKrzyz(nullptr);
    if (count <= kBlockUndoLimit) {
      ASSERT_NE(undo, nullptr);
      Undo().Add(std::move(undo));
      Undo().Undo(1);
      EXPECT_EQ(block->Member(0), first);
      ExpectMember(0, 30, 60, 30, 140);
      ExpectPoint(block->RefPoint1(), 50, 100, "reference point 1 undone");
    } else {
      EXPECT_EQ(undo, nullptr);
      EXPECT_EQ(block->Member(0), first);  // changed in place
    }
  }
}

// While the change tool is installed the main form's block buttons are off.
TEST_F(BlockToolTest, ChangeToolHoldsTheBlockManagerModeAtZero) {
  MakeFrame();
  InstallChange();
  EXPECT_EQ(BlockManager().Mode(), 0);
  view->SetKrzyz(nullptr);
  EXPECT_EQ(BlockManager().Mode(), 1);
}


// After a drop the handles stand where the changed block is, and hovering
// finds them there (not through the change just applied).
TEST_F(BlockToolTest, AfterADropTheMovedHandlesAreHitWhereTheyStand) {
  MakeFrame();
  TBlockChangeKrzyz& tool = InstallChange();
  Drag(tool, 45, 80, 50, 140);  // by (0, 40): the frame is now Y 100..180
  tool.HandleMove(TRealPoint{30, 100});
  EXPECT_EQ(tool.Handle(), 2);
  EXPECT_EQ(tool.Cursor(), platform::crSizeNESW);
  tool.HandleMove(TRealPoint{45, 120});
  EXPECT_EQ(tool.Handle(), TBlockChangeKrzyz::kHandleInside);
}
