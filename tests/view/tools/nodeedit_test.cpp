// Node editing: the picked element's nearer end as the node, every element
// ending there following the dragged node in one undo step, edit mode
// limiting the gathering to the active sublayers, the temporary node block
// let go however the drag ends, and the large node block asked about.
#include "view/tools/nodeedit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/square_font.h"
#include "foundation/errors.h"
#include "layers/tree/layertree.h"
#include "layers/tree/objectlist.h"
#include "layers/tree/sublayer.h"
#include "layers/tree/treehost.h"
#include "layers/tree/undo.h"
#include "objects/kinds/circle.h"
#include "objects/kinds/layerline.h"
#include "objects/kinds/linear.h"
#include "objects/libraries/styledcanvas.h"
#include "objects/kinds/texts.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/app/messages.h"
#include "platform/gui/app/responder.h"
#include "view/small_map_fixture.h"
#include "view/blocks/blocks.h"
#include "view/core/tvview.h"

namespace {

using namespace platform;

}  // namespace

// Line layers "LINIE" (the active line sublayer) and "INNE"; edit mode on.
class NodeEditTest : public SmallMapTest {
protected:
  void SetUp() override {
    SmallMapTest::SetUp();
    view->SetBufferSize(200, 100);
    lines = AddLayer<TPodwarstwaLiniowa>(1, "LINIE");
    other = AddLayer<TPodwarstwaLiniowa>(1, "INNE");
    ASSERT_NE(lines, nullptr);
    ASSERT_NE(other, nullptr);
    view->ActiveLine = lines;
    view->SetEditMode(true);
  }
  void ReleaseMore() override {
    FreeBlockManager();
    PumpPostedMessages();
    FontManager().SetFolder("");
  }

  static TEGraphObj* Put(TPodwarstwa* Sub, TEGraphObj* Obj) {
    Sub->AddObject(Obj);  // the sublayer owns it from here
    return Obj;
  }
  static TEGraphObj* Line(TPodwarstwa* Sub, double X1, double Y1, double X2, double Y2) {
    return Put(Sub, new TLinia(TRealPoint{X1, Y1}, TRealPoint{X2, Y2}));
  }
  void Click(double X, double Y) {
    using E = TTvView::TExternalPointerEvent;
    view->HandleExternalPointer({0, E::kMoved, TRealPoint{X, Y}});
    view->HandleExternalPointer({1, E::kButton, TRealPoint{X, Y}});
  }
  // The blocks the manager lists (the temporary node block among them).
  static std::int32_t Blocks() {
    const TBlockManager* m = ExistingBlockManager();
    return m == nullptr ? 0 : m->NameCount() - 1;
  }
  static TRealPoint Start(TPodwarstwa* Sub, int I) { return Sub->GetObjectAt(I)->GetStartPoint(); }
  static TRealPoint End(TPodwarstwa* Sub, int I) { return Sub->GetObjectAt(I)->GetEndPoint(); }
  TUndoManager& Undo() { return *view->GetUndoManager(); }
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const TShownModal& m : responder->Shown())
      if (m.kind == TModalKind::MessageBox) out.push_back(m.caption + ": " + m.text);
    return out;
  }

  TPodwarstwaLiniowa* lines = nullptr;
  TPodwarstwaLiniowa* other = nullptr;
};

#define EXPECT_POINT(P, X_, Y_)     \
  do {                              \
    EXPECT_NEAR((P).X, (X_), 1e-9); \
    EXPECT_NEAR((P).Y, (Y_), 1e-9); \
  } while (0)

// A pick in the middle of a short line (both its ends within the sight),
// nearer its start: the start is the node; the other line ending there
// follows, the far ends stay.
// Members added in batches still note which of their ends lies on the node,
// in member order also when a batch goes in before another sublayer's run.
TEST_F(NodeEditTest, BatchesIntoANodeBlockNoteEachMembersEndOnTheNode) {
  TEGraphObj* l1 = Line(lines, 10, 10, 20, 20);
  TEGraphObj* l2 = Line(lines, 0, 0, 10, 10);
  TEGraphObj* o1 = Line(other, 10, 10, 30, 0);
  TEGraphObj* l3 = Line(lines, 5, 20, 10, 10);
  TMoveNodeBlock block(TRealPoint{10, 10}, view.get(), "Węzeł");
  block.AddMembersUnchecked(std::vector<TEGraphObj*>{l1}, lines);
  block.AddMembersUnchecked(std::vector<TEGraphObj*>{o1}, other);
  EXPECT_EQ(block.AddMembersUnchecked(std::vector<TEGraphObj*>{l2, l3}, lines), 1);
  const std::pair<TEGraphObj*, int> expected[] = {{l1, 1}, {l2, 2}, {l3, 2}, {o1, 1}};
  ASSERT_EQ(block.Count(), 4);
  for (std::int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(block.Member(i), expected[i].first) << i;
    EXPECT_EQ(block.VertexIndex(i), expected[i].second) << i;
  }
  EXPECT_TRUE(SameRealPoint(block.RefPoint1(), TRealPoint{10, 10})) << "the node stays the reference point";
}

TEST_F(NodeEditTest, PickInTheMiddleOfALineGrabsItsNearerEnd) {
  Line(lines, 50, 20, 50, 28);
  Line(lines, 80, 20, 50, 20);
  view->CmdEditNode();
  Click(50, 23);
  EXPECT_EQ(Blocks(), 1);
  Click(60, 30);
  EXPECT_POINT(Start(lines, 0), 60, 30);
  EXPECT_POINT(End(lines, 0), 50, 28);
  EXPECT_POINT(Start(lines, 1), 80, 20);
  EXPECT_POINT(End(lines, 1), 60, 30);
  EXPECT_EQ(Blocks(), 0);
  EXPECT_TRUE(lines->GetObjectAt(0)->HasDefaultColor());
  EXPECT_TRUE(lines->GetObjectAt(1)->HasDefaultColor());
  ASSERT_EQ(Undo().Position(), 1);
  EXPECT_EQ(Undo().Operation(0)->GetName(), "Modyfikacja węzła");
  EXPECT_TRUE(errors.empty());

  // The pointer stays: the next pick starts another drag, this time of the
  // end nearer to the pick.
  Click(50, 27);
  Click(50, 40);
  EXPECT_POINT(End(lines, 0), 50, 40);
  EXPECT_POINT(Start(lines, 0), 60, 30);
  EXPECT_EQ(Undo().Position(), 2);
}

// Two lines and an arc ending in one node all follow it; one undo step puts
// all three back, and redo moves them again.
TEST_F(NodeEditTest, TwoLinesAndAnArcFollowTheNodeAndOneUndoPutsThemBack) {
  TEGraphObj* a = Line(lines, 50, 50, 50, 100);
  TEGraphObj* b = Line(lines, 90, 50, 50, 50);
  TEGraphObj* arc = Put(lines, new TLuk(TPointRec{50, 50, 0}, TPointRec{20, 20, 0}, 30));
  view->CmdEditNode();
  Click(50, 52.5);
  Click(55, 60);
  EXPECT_POINT(Start(lines, 0), 55, 60);
  EXPECT_POINT(End(lines, 0), 50, 100);
  EXPECT_POINT(End(lines, 1), 55, 60);
  EXPECT_POINT(Start(lines, 1), 90, 50);
  EXPECT_POINT(Start(lines, 2), 55, 60);
  ASSERT_EQ(Undo().Position(), 1);

  Undo().Undo(1);
  EXPECT_EQ(lines->GetObjectAt(0), a);
  EXPECT_EQ(lines->GetObjectAt(1), b);
  EXPECT_EQ(lines->GetObjectAt(2), arc);
  EXPECT_POINT(a->GetStartPoint(), 50, 50);
  EXPECT_POINT(b->GetEndPoint(), 50, 50);
  EXPECT_POINT(arc->GetStartPoint(), 50, 50);
  EXPECT_POINT(arc->GetEndPoint(), 20, 20);
  Undo().Redo(1);
  EXPECT_POINT(Start(lines, 0), 55, 60);
  EXPECT_POINT(End(lines, 1), 55, 60);
  EXPECT_POINT(Start(lines, 2), 55, 60);
}

// The node takes every element ending there whatever else holds it: a line
// of the view's active block joins too, and the active block keeps holding
// the line the sublayer holds, moved and after undo alike; a text of the
// active text sublayer standing on the node moves with it.
TEST_F(NodeEditTest, ActiveBlockMembersAndTextsOnTheNodeFollowIt) {
  PutSquareFont(scratch_);
  auto* texts = AddLayer<TPodwarstwaTextowa>(0, "OPISY");
  ASSERT_NE(texts, nullptr);
  view->ActiveText = texts;
  TEGraphObj* member = Line(lines, 50, 50, 50, 100);
  Line(lines, 90, 50, 50, 50);
  Put(texts, new TNapis(TRealPoint{50, 50}, "A"));
  BlockManager().NewBlock("", view.get());
  TBlock* active = BlockManager().ActiveBlock();
  ASSERT_NE(active, nullptr);
  BlockManager().AddToActiveBlock(member, lines);

  view->CmdEditNode();
  Click(50, 52.5);
  EXPECT_EQ(Blocks(), 2);
  Click(40, 60);
  EXPECT_POINT(Start(lines, 0), 40, 60);
  EXPECT_POINT(End(lines, 0), 50, 100);
  EXPECT_POINT(End(lines, 1), 40, 60);
  EXPECT_POINT(Start(texts, 0), 40, 60);
  ASSERT_EQ(Undo().Position(), 1);

  EXPECT_EQ(Blocks(), 1);
  EXPECT_EQ(BlockManager().ActiveBlock(), active);
  ASSERT_EQ(active->Count(), 1);
  EXPECT_EQ(active->Member(0), lines->GetObjectAt(0));
  EXPECT_NE(lines->GetObjectAt(0)->IndexWord & kIndexInBlock, 0u);

  Undo().Undo(1);
  EXPECT_EQ(lines->GetObjectAt(0), member);
  EXPECT_POINT(Start(texts, 0), 50, 50);
  ASSERT_EQ(active->Count(), 1);
  EXPECT_EQ(active->Member(0), member);
  EXPECT_NE(member->IndexWord & kIndexInBlock, 0u);
  EXPECT_TRUE(errors.empty());
}

// In edit mode only the active sublayer's elements join the node; outside
// it every shown sublayer's do.
TEST_F(NodeEditTest, EditModeLimitsTheNodeToTheActiveSublayers) {
  struct Case {
    bool editMode;
    bool otherFollows;
  };
  for (const Case& c : {Case{true, false}, Case{false, true}}) {
    SCOPED_TRACE(c.editMode);
    Line(lines, 50, 50, 50, 100);
    Line(other, 90, 50, 50, 50);
    view->SetEditMode(c.editMode);
    view->CmdEditNode();
    Click(50, 52.5);
    Click(40, 60);
    EXPECT_POINT(Start(lines, lines->Objects()->Count() - 1), 40, 60);
    const TRealPoint end = End(other, other->Objects()->Count() - 1);
    if (c.otherFollows)
      EXPECT_POINT(end, 40, 60);
    else
      EXPECT_POINT(end, 50, 50);
    view->ResetKrzyz();
    // The next case's lines lie elsewhere.
    lines->GetObjectAt(lines->Objects()->Count() - 1)->Move(TRealPoint{0, 100});
  }
}

// In edit mode a point of another sublayer nearer to the pick than the
// active line's end does not take the pick: the active line's end moves.
TEST_F(NodeEditTest, InEditModeANearerPointOfAnotherSublayerDoesNotTakeThePick) {
  Line(lines, 50, 50, 50, 100);
  Line(other, 51, 50, 51, 10);  // its end nearer to the pick below
  view->CmdEditNode();
  Click(51, 50.5);
  Click(40, 60);
  EXPECT_POINT(Start(lines, 0), 40, 60);
  EXPECT_POINT(Start(other, 0), 51, 50);
}

// Outside edit mode every shown sublayer's elements follow the node, but a
// read-only sublayer's stay where they are.
TEST_F(NodeEditTest, AReadOnlySublayersElementsStayAtTheNode) {
  Line(lines, 50, 50, 50, 100);
  Line(other, 90, 50, 50, 50);
  other->SetFlag(kNodeReadOnly);
  view->SetEditMode(false);
  view->CmdEditNode();
  Click(50, 52.5);
  Click(40, 60);
  EXPECT_POINT(Start(lines, 0), 40, 60);
  EXPECT_POINT(End(other, 0), 50, 50);
}

// Ending the tool while a node is held lets the node block go and moves
// nothing; a pick on nothing makes no block.
TEST_F(NodeEditTest, EndingTheDragOrPickingNothingLeavesNoBlock) {
  Line(lines, 50, 20, 50, 100);
  view->CmdEditNode();
  Click(10, 180);
  EXPECT_EQ(Blocks(), 0);
  ASSERT_TRUE(lines->GetObjectAt(0)->HasDefaultColor());
  Click(50, 23);
  EXPECT_EQ(Blocks(), 1);
  // Hidden in the background colour while the preview shows it.
  EXPECT_FALSE(lines->GetObjectAt(0)->HasDefaultColor());
  view->ResetKrzyz();
  EXPECT_EQ(Blocks(), 0);
  EXPECT_TRUE(lines->GetObjectAt(0)->HasDefaultColor());
  EXPECT_POINT(Start(lines, 0), 50, 20);
  EXPECT_EQ(Undo().Position(), 0);
}

TEST_F(NodeEditTest, WithoutActiveSublayersInEditModeTheCommandRefuses) {
  view->ActiveLine = nullptr;
  try {
    view->CmdEditNode();
    ADD_FAILURE() << "no refusal";
  } catch (const ETvError& E) {
    EXPECT_STREQ(E.what(), "Brak warstwy aktywnej");
  }
}

// A node block of up to 1024 elements moves with undo and without a
// question; above that the large-block question decides: No moves nothing,
// Yes moves without undo.
TEST_F(NodeEditTest, LargeNodeAsksTheLargeBlockQuestionInsteadOfKomunikatAndKeepsUndoTo1024) {
  struct Case {
    int count;
    int answer;  // 0: no question expected
    bool moved;
    int undoSteps;
  };
  const Case cases[] = {{1024, 0, true, 1}, {1025, IDNO, false, 0}, {1025, IDYES, true, 0}};
  int layer = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " " + std::to_string(c.answer));
    // Each case on a sublayer of its own, the active one (edit mode keeps
    // the earlier cases' lines out).
    auto* sub = AddLayer<TPodwarstwaLiniowa>(1, "DUZA" + std::to_string(++layer));
    ASSERT_NE(sub, nullptr);
    view->ActiveLine = sub;
    for (int i = 0; i < c.count; ++i) Line(sub, 50, 50, 50 + 40.0 * i / c.count, 100);
    const std::size_t shownBefore = responder->Shown().size();
    const std::int32_t undoBefore = Undo().Position();
    if (c.answer != 0) responder->AnswerMessageBox(c.answer);
    view->CmdEditNode();
    Click(50, 52);
    Click(45, 52);
    const std::vector<TShownModal> shown(responder->Shown().begin() + static_cast<std::ptrdiff_t>(shownBefore),
                                         responder->Shown().end());
    if (c.answer == 0) {
      EXPECT_TRUE(shown.empty());
    } else {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].kind, TModalKind::MessageBox);
      EXPECT_EQ(shown[0].caption, "Potwierdź");
      EXPECT_EQ(shown[0].text,
                "Blok zawiera więcej niż 1000 elementów. Nie będzie można cofnąć operacji. Kontynuować?.");
    }
    for (int i : {0, c.count - 1}) {
      if (c.moved)
        EXPECT_POINT(Start(sub, i), 45, 52);
      else
        EXPECT_POINT(Start(sub, i), 50, 50);
      EXPECT_NEAR(End(sub, i).Y, 100, 1e-9);
    }
    EXPECT_EQ(Undo().Position() - undoBefore, c.undoSteps);
    EXPECT_EQ(Blocks(), 0);
    view->ResetKrzyz();
  }
}
