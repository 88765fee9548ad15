// Block operations with undo: copy and move onto the active sublayers,
// delete, transform, the parameter change, the two joins of line ends, the
// question for large blocks, and failures half-way undone.
#include "view/blocks/blockops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "foundation/threads/cancel.h"
#include "layers/tree/objectlist.h"
#include "layers/tree/sublayer.h"
#include "layers/tree/treehost.h"
#include "layers/tree/undo.h"
#include "objects/kinds/layerline.h"
#include "objects/interfaces/layerobji.h"
#include "objects/libraries/styledcanvas.h"
#include "objects/kinds/texts.h"
#include "objects/interfaces/viewi.h"
#include "platform/gui/forms/dialogs.h"
#include "common/square_font.h"
#include "view/small_map_fixture.h"
#include "view/blocks/blocks.h"

namespace {

// What the fake parameters dialog was told, and how it answers.
struct ParamsScript {
  // Counts the dialogs constructed, so that a test can tell a change that ended before its dialog
  // was made from one where the dialog was shown.
  int made = 0;
  std::uint16_t capabilities = 0;
  bool assignOperat = false;
  bool ok = true;
  // Answers set by a test before the change: ok ends Execute, changeSet holds the ticked
  // parameters and height is the one value that varies. They stay set for later dialogs of the
  // same test, so a second change needs them set again when it should differ.
  std::uint16_t changeSet = 0;
  double height = 0;
  // Height read (the first text changed): the change is cancelled.
  bool cancelOnHeight = false;
  // Borrowed from the change that is running and stored by ChangeStarts; null until a change has
  // started, which Height checks before using it.
  TCancelImp* cancel = nullptr;
};

// One object is both the dialog and the values read from it. It keeps no state of its own: what it
// is told goes into the script and its answers come from there, so a test can still read them
// after the dialog is gone. The script must outlive each dialog made from it.
class FakeParams : public TBlockParamsDialogI, public TBlockEValues {
public:
  explicit FakeParams(ParamsScript& S) : s_(S) { ++s_.made; }
  void EnableControls(std::uint16_t Capabilities) override { s_.capabilities = Capabilities; }
  void SetAssignOperat(bool Checked) override { s_.assignOperat = Checked; }
  bool Execute() override { return s_.ok; }
  std::uint16_t GetChangeSet() const override { return s_.changeSet; }
  const TBlockEValues& Values() const override { return *this; }
  void ChangeStarts(TCancelImp& Cancel) override { s_.cancel = &Cancel; }

  const TLine* LineDef() const override { return nullptr; }
  int GruboscIndex() const override { return 0; }
  double Multiplier() const override { return 1; }
  // Reading the height doubles as the moment of the user's cancel. The call comes while a member
  // is being changed, so that member is still finished and the change stops before the next one.
  double Height() const override {
    if (s_.cancelOnHeight && s_.cancel != nullptr) s_.cancel->SetCanceled();
    return s_.height;
  }
  double Angle() const override { return 0; }
  std::uint8_t Just() const override { return 1; }
  std::string SymbolText() const override { return {}; }
  bool Underln() const override { return false; }
  bool Odn() const override { return false; }
  std::string Text() const override { return {}; }
  std::string Mianownik() const override { return {}; }

private:
  ParamsScript& s_;
};

// A view whose topographic-object test the test answers.
class TopoView : public TTvView {
public:
  std::function<bool(std::int32_t Index)> isFree;
  bool ElementIsFree(TKatalogWarstw*, std::int32_t, std::int32_t Index) override {
    // With no isFree set, each element counts as free.
    return isFree ? isFree(Index) : true;
  }
};

// Gives null for an object that is not a line. The tests use the result unchecked, so pass only
// members known to be lines.
TNELinia* AsLine(TEGraphObj* Obj) { return dynamic_cast<TNELinia*>(Obj); }

// Starts from the default matrix, which the tests use as the identity, and sets only the two
// offsets: Shift(2, 3) takes the point (1, 1) to (3, 4).
TAffineMatrix Shift(double Dx, double Dy) {
  TAffineMatrix m;
  m.c = Dx;
  m.f = Dy;
  return m;
}

// Line layers "LINIE" and "DRUGA" (the active line sublayer) and text layers
// "OPISY" and "AKTYWNE" (the active text sublayer); one block of the view.
class BlockOpsTest : public SmallMapTest {
protected:
  void SetUp() override {
    SmallMapTest::SetUp();
    PutSquareFont(scratch_);
    view->SetBufferSize(200, 100);
    lines = AddLayer<TPodwarstwaLiniowa>(1, "LINIE");
    activeLine = AddLayer<TPodwarstwaLiniowa>(1, "DRUGA");
    texts = AddLayer<TPodwarstwaTextowa>(0, "OPISY");
    activeText = AddLayer<TPodwarstwaTextowa>(0, "AKTYWNE");
    ASSERT_NE(lines, nullptr);
    ASSERT_NE(activeLine, nullptr);
    ASSERT_NE(texts, nullptr);
    ASSERT_NE(activeText, nullptr);
    // Each change gets a new dialog, and all of them share the fixture's one script. The maker
    // captures this, so ReleaseMore has to take it away before the fixture ends.
    SetBlockParamsDialogMaker([this] { return std::make_unique<FakeParams>(script); });
    BlockManager().NewBlock("", view.get());
    block = BlockManager().ActiveBlock();
  }

  void ReleaseMore() override {
    SetBlockParamsDialogMaker({});
    FreeBlockManager();
    platform::PumpPostedMessages();
    FontManager().SetFolder("");
  }

  // Returns the raw pointer so that tests can compare identity: an undo must bring back this very
  // object, not an equal one. With Member false the line is only stored in the sublayer, for tests
  // that choose the block's members, or their order, themselves.
  TEGraphObj* AddLine(TPodwarstwa* Sub, double X1, double Y1, double X2, double Y2, bool Member = true) {
    auto* line = new TLinia(TRealPoint{X1, Y1}, TRealPoint{X2, Y2});
    Sub->AddObject(line);
    if (Member) BlockManager().AddToActiveBlock(line, Sub);
    return line;
  }

  TEGraphObj* AddText(TPodwarstwa* Sub, double X, double Y, const std::string& Text) {
    auto* text = new TNapis(TRealPoint{X, Y}, Text);
    Sub->AddObject(text);
    BlockManager().AddToActiveBlock(text, Sub);
    return text;
  }

  // A sublayer may have no object list at all, which counts as empty.
  static int Count(TPodwarstwa* Sub) { return Sub->Objects() == nullptr ? 0 : Sub->Objects()->Count(); }

  TUndoManager& Undo() { return *view->GetUndoManager(); }

  // Block operations return their undo step without recording it; adding it here is what makes
  // Undo(1) and Redo(1) reach it. The assertion leaves only this helper and not the test, so the
  // tests check the pointer themselves before they use it.
  void Record(std::unique_ptr<TUndoOperationImp> Op) {
    ASSERT_NE(Op, nullptr);
    Undo().Add(std::move(Op));
  }

  TPodwarstwaLiniowa* lines = nullptr;
  TPodwarstwaLiniowa* activeLine = nullptr;
  TPodwarstwaTextowa* texts = nullptr;
  TPodwarstwaTextowa* activeText = nullptr;
  TBlock* block = nullptr;
  ParamsScript script;
};

TEST_F(BlockOpsTest, CopyPutsALineAndATextOnTheirActiveSublayersAndOneUndoTakesBoth) {
  TEGraphObj* line = AddLine(lines, 1, 1, 5, 1);
  TEGraphObj* text = AddText(texts, 3, 3, "12");
  auto op = block->CopyToActiveLayer(activeLine, activeText, Shift(10, 0));
  ASSERT_NE(op, nullptr);
  EXPECT_EQ(op->GetName(), "Kopiowanie bloku");
  ASSERT_EQ(Count(activeLine), 1);
  ASSERT_EQ(Count(activeText), 1);
  // The shift is applied to the copies: the line's start goes from X 1 to 11 and the text's from 3
  // to 13.
  EXPECT_DOUBLE_EQ(AsLine(activeLine->GetObjectAt(0))->P1.X, 11);
  EXPECT_EQ(activeText->GetObjectAt(0)->GetText(), "12");
  EXPECT_DOUBLE_EQ(activeText->GetObjectAt(0)->GetStartPoint().X, 13);
  Record(std::move(op));

  Undo().Undo(1);
  EXPECT_EQ(Count(activeLine), 0);
  EXPECT_EQ(Count(activeText), 0);
  // Copying does not hand the block over to the copies: its members are still the originals, at
  // their old coordinates.
  EXPECT_EQ(block->MemberList(), (std::vector<TEGraphObj*>{line, text}));
  EXPECT_DOUBLE_EQ(AsLine(line)->P1.X, 1);
  Undo().Redo(1);
  EXPECT_EQ(Count(activeLine), 1);
  EXPECT_EQ(Count(activeText), 1);
}

TEST_F(BlockOpsTest, MoveGivesTheBlockTheCopiesAndUndoGivesItTheOriginalsBack) {
  TEGraphObj* line = AddLine(lines, 1, 1, 5, 1);
  TEGraphObj* text = AddText(texts, 3, 3, "12");
  auto op = block->MoveToActiveLayer(activeLine, activeText);
  ASSERT_NE(op, nullptr);
  EXPECT_EQ(op->GetName(), "Przenoszenie bloku");
  EXPECT_EQ(Count(lines), 0);
  EXPECT_EQ(Count(texts), 0);
  ASSERT_EQ(Count(activeLine), 1);
  ASSERT_EQ(Count(activeText), 1);
  ASSERT_EQ(block->Count(), 2);
  // The copies take the members' places in the same order, the line first and the text second,
  // each paired with the active sublayer of its kind.
  EXPECT_EQ(block->Member(0), activeLine->GetObjectAt(0));
  EXPECT_EQ(block->MemberSublayer(0), activeLine);
  EXPECT_EQ(block->Member(1), activeText->GetObjectAt(0));
  EXPECT_EQ(block->MemberSublayer(1), activeText);
  Record(std::move(op));

  Undo().Undo(1);
  EXPECT_EQ(Count(activeLine), 0);
  EXPECT_EQ(Count(activeText), 0);
  // The undo returns the original objects themselves, so pointers held from before the move are
  // valid list entries again.
  EXPECT_EQ(lines->GetObjectAt(0), line);
  EXPECT_EQ(texts->GetObjectAt(0), text);
  // The runs come back in the order the undo gave them back.
  ASSERT_EQ(block->Count(), 2);
  ASSERT_GE(block->IndexOf(line), 0);
  ASSERT_GE(block->IndexOf(text), 0);
  EXPECT_EQ(block->MemberSublayer(block->IndexOf(line)), lines);
  EXPECT_EQ(block->MemberSublayer(block->IndexOf(text)), texts);
}

TEST_F(BlockOpsTest, DeleteIsRecordedAndRefusedForAnElementOfATopographicObject) {
  TEGraphObj* a = AddLine(lines, 1, 1, 5, 1);
  TEGraphObj* b = AddLine(lines, 1, 2, 5, 2);
  auto op = block->Delete();
  ASSERT_NE(op, nullptr);
  EXPECT_EQ(op->GetName(), "Usunięcie bloku");
  EXPECT_EQ(Count(lines), 0);
  EXPECT_EQ(block->Count(), 2);  // members until the block itself goes
  Record(std::move(op));
  Undo().Undo(1);
  ASSERT_EQ(Count(lines), 2);
  // The members stayed in the block while deleted, so after the undo the unchanged member list
  // matches the sublayer's contents again.
  EXPECT_EQ(block->MemberList(), (std::vector<TEGraphObj*>{a, b}));

  // A block of a view that says its lines are elements of an object.
  auto topo = std::make_unique<TopoView>();
  topo->isFree = [](std::int32_t) { return false; };
  lines->Layer()->LayerNumber = 3;
  TBlockManager& m = BlockManager();
  m.NewBlock("", topo.get());
  m.AddToActiveBlock(a, lines);
  m.AddToActiveBlock(b, lines);
  TBlock* owned = m.ActiveBlock();
  // The first half of the test has already used the undo manager, so the refusals are checked
  // against this count and not against zero.
  const std::int32_t before = Undo().Count();
  try {
    owned->Delete();
    ADD_FAILURE() << "no refusal";
  } catch (const EBlockError& E) {
    EXPECT_STREQ(E.what(), "Jeden z elementów bloku należy do obiektu. Usunięcie niemożliwe");
  }
  // A move also takes the originals off their sublayer, so it meets the same refusal as a
  // deletion.
  EXPECT_THROW(owned->MoveToActiveLayer(activeLine, activeText), EBlockError);
  EXPECT_EQ(Count(lines), 2);
  EXPECT_EQ(Undo().Count(), before);
  // topo is destroyed when this test body ends, before ReleaseMore frees the block manager. Its
  // blocks have to go while the view they refer to still exists.
  m.RemoveBlocksOfView(*topo);
}

// A read-only sublayer refuses the deletion of the block's second run: the
// first run's deletions are undone.
TEST_F(BlockOpsTest, DeleteRefusedHalfWayLeavesEverySublayerAsItWas) {
  TEGraphObj* a = AddLine(lines, 1, 1, 5, 1);
  TEGraphObj* b = AddLine(activeLine, 1, 2, 5, 2);
  // The members lie on two sublayers and so form two runs: a on lines is deleted first, then b
  // meets this flag.
  activeLine->SetFlag(kNodeReadOnly);
  EXPECT_THROW(block->Delete(), EWarstwaError);
  ASSERT_EQ(Count(lines), 1);
  EXPECT_EQ(lines->GetObjectAt(0), a);
  EXPECT_EQ(activeLine->GetObjectAt(0), b);
  EXPECT_EQ(block->MemberList(), (std::vector<TEGraphObj*>{a, b}));
  EXPECT_EQ(Undo().Count(), 0);
}

TEST_F(BlockOpsTest, TransformWithUndoMovesMembersAndReferencePointsAndUndoPutsThemBack) {
  TEGraphObj* a = AddLine(lines, 1, 1, 5, 1);
  TEGraphObj* b = AddLine(activeLine, 1, 2, 5, 2);
  const TRealPoint r1 = block->RefPoint1();
  const TRealPoint r2 = block->RefPoint2();
  auto op = block->ModifyWithUndo(9, Shift(2, 3));
  ASSERT_NE(op, nullptr);
  EXPECT_EQ(op->GetName(), "Modyfikacja bloku");
  EXPECT_DOUBLE_EQ(block->RefPoint1().X, r1.X + 2);
  EXPECT_DOUBLE_EQ(block->RefPoint2().Y, r2.Y + 3);
  TEGraphObj* movedA = block->Member(0);
  // With undo, a member is not changed itself: a transformed clone takes its place in the sublayer
  // and in the block, while the original is kept for the undo.
  ASSERT_NE(movedA, a);
  EXPECT_EQ(lines->GetObjectAt(0), movedA);
  EXPECT_DOUBLE_EQ(AsLine(movedA)->P1.X, 3);
  EXPECT_DOUBLE_EQ(AsLine(movedA)->P1.Y, 4);
  EXPECT_EQ(movedA->GetIdent(), 9u);
  EXPECT_DOUBLE_EQ(AsLine(block->Member(1))->P2.Y, 5);
  Record(std::move(op));

  Undo().Undo(1);
  EXPECT_EQ(block->MemberList(), (std::vector<TEGraphObj*>{a, b}));
  EXPECT_DOUBLE_EQ(AsLine(a)->P1.X, 1);
  // The reference points belong to the block and not to any object, so the undo step has to carry
  // their old and new positions as well as the objects.
  EXPECT_DOUBLE_EQ(block->RefPoint1().X, r1.X);
  EXPECT_DOUBLE_EQ(block->RefPoint1().Y, r1.Y);
  EXPECT_DOUBLE_EQ(block->RefPoint2().X, r2.X);
  Undo().Redo(1);
  // Read through the block again, because the redo has put the clone back in place of a.
  EXPECT_DOUBLE_EQ(AsLine(block->Member(0))->P1.X, 3);
  EXPECT_DOUBLE_EQ(block->RefPoint1().X, r1.X + 2);
}

// Members taken in an order other than their list's, with and without
// record numbers: each transformed clone takes its original's list place,
// and the undo puts every original back there.
TEST_F(BlockOpsTest, TransformWithUndoKeepsTheListOrderWhateverTheMemberOrder) {
  std::vector<TEGraphObj*> objs;
  for (int i = 0; i < 40; ++i) {
    // Line i stands at X = i, so its coordinate shows which list place it belongs to: after the
    // shift by 100 a clone at place 7 must start at X 107.
    TEGraphObj* line = AddLine(lines, i, 1, i, 2, false);
    // The first half as read from a file (record numbers 1..20), the rest new.
    if (i < 20) line->SetIndexUnchanged(static_cast<std::uint32_t>(i + 1));
    objs.push_back(line);
  }
  // Fifteen members in mixed order: short ascending runs such as 5, 6, 7, jumps backwards, both
  // ends of the list (0 and 39), and 19, 20, which straddle the border between numbered and new
  // lines.
  for (int i : {5, 6, 7, 30, 31, 0, 39, 12, 3, 25, 26, 27, 19, 20, 1})
    BlockManager().AddToActiveBlock(objs[static_cast<std::size_t>(i)], lines);
  const std::int32_t members = block->Count();
  auto op = block->ModifyWithUndo(-1, Shift(100, 0));
  ASSERT_NE(op, nullptr);
  ASSERT_EQ(Count(lines), 40);
  for (int i = 0; i < 40; ++i) {
    TEGraphObj* at = lines->GetObjectAt(i);
    const bool member = block->IndexOf(at) >= 0;
    // The block now holds the clones, so a place found in the block must have a new object and
    // each other place its original one.
    EXPECT_EQ(at == objs[static_cast<std::size_t>(i)], !member) << i;
    EXPECT_DOUBLE_EQ(at->GetStartPoint().X, member ? i + 100 : i) << i;
  }
  EXPECT_EQ(block->Count(), members);
  Record(std::move(op));
  Undo().Undo(1);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(lines->GetObjectAt(i), objs[static_cast<std::size_t>(i)]) << i;
  // Originals start below X 40 and clones at 100 or more, so this proves that the block, and not
  // just the sublayer, has its originals back.
  for (std::int32_t k = 0; k < block->Count(); ++k) EXPECT_LT(block->Member(k)->GetStartPoint().X, 40);
  EXPECT_EQ(block->Count(), members);
}

TEST_F(BlockOpsTest, TransformWithoutUndoChangesTheMembersInPlace) {
  TEGraphObj* a = AddLine(lines, 1, 1, 5, 1);
  const TRealPoint r1 = block->RefPoint1();
  // A negative identifier means that none is written: a keeps 0 here, while the call with 6 below
  // stamps it. That second call shifts by zero, so only the identifier changes.
  block->ModifyNoUndo(-1, Shift(2, 0));
  EXPECT_EQ(block->Member(0), a);
  EXPECT_DOUBLE_EQ(AsLine(a)->P1.X, 3);
  EXPECT_EQ(a->GetIdent(), 0u);
  EXPECT_DOUBLE_EQ(block->RefPoint1().X, r1.X + 2);
  block->ModifyNoUndo(6, Shift(0, 0));
  EXPECT_EQ(a->GetIdent(), 6u);
  EXPECT_EQ(Undo().Count(), 0);
}

TEST_F(BlockOpsTest, TransformFailingHalfWayIsUndone) {
  TEGraphObj* a = AddLine(lines, 1, 1, 5, 1);
  TEGraphObj* b = AddLine(lines, 1, 2, 5, 2);
  const TRealPoint r1 = block->RefPoint1();
  // The undo step is built by hand to call the inner transform directly. All four reference points
  // are the same, as only the members' return is checked here.
  TBlockUndo undo("Modyfikacja bloku", block, r1, r1, r1, r1);
  // Takes the place of the usual transformation. Index 0 is transformed normally and index 1
  // throws, so the failure comes when the first member already has its clone in place.
  const auto failSecond = [](TEGraphObj& Obj, const TAffineMatrix& M, std::int32_t Index) {
    if (Index == 1) throw EWarstwaError("odmowa");
    Obj.Transform(M);
  };
  EXPECT_THROW(block->TransformMembersWithUndo(-1, Shift(1, 1), undo, failSecond), EWarstwaError);
  EXPECT_EQ(block->MemberList(), (std::vector<TEGraphObj*>{a, b}));
  EXPECT_EQ(lines->GetObjectAt(0), a);
  EXPECT_DOUBLE_EQ(AsLine(a)->P1.X, 1);
}

TEST_F(BlockOpsTest, Over1024MembersTheUserIsAskedAndNoGivesNothing) {
  for (int i = 0; i < kBlockUndoLimit; ++i) AddLine(lines, i * 0.01, 1, i * 0.01, 2);
  // 1024 members: nothing is asked (the responder fails any question).
  EXPECT_FALSE(block->ConfirmNoUndo());
  script.changeSet = kBlockOperat;
  // Only the survey-document stamp is to be changed, which applies to plain lines too, so each of
  // the 1024 members gives one entry in the undo step.
  auto op = block->ChangeParameters(7);
  ASSERT_NE(op, nullptr);
  EXPECT_EQ(static_cast<TBlockUndoOperation*>(op.get())->Count(), kBlockUndoLimit);
  EXPECT_EQ(block->Member(1000)->GetIdent(), 7u);
  Record(std::move(op));

  // The 1025th member takes the block over the limit, and the question appears from here on.
  TEGraphObj* last = AddLine(lines, 50, 1, 50, 2);
  responder->AnswerMessageBox(platform::IDNO);
  // True here means that the user said no and the caller must stop. Each scripted answer serves
  // one question, so the next call needs its own.
  EXPECT_TRUE(block->ConfirmNoUndo());
  responder->AnswerMessageBox(platform::IDNO);
  const int made = script.made;
  EXPECT_EQ(block->ChangeParameters(8), nullptr);
  // The question comes before the dialog: after a no, none has been constructed.
  EXPECT_EQ(script.made, made);
  EXPECT_EQ(last->GetIdent(), 0u);
  EXPECT_EQ(Undo().Count(), 1);

  // Yes: the change runs in place, without undo.
  responder->AnswerMessageBox(platform::IDYES);
  // Null is returned both for a refusal and for a change made without undo, so the result alone
  // does not tell them apart; the identifiers below show that the change was made.
  EXPECT_EQ(block->ChangeParameters(8), nullptr);
  // The last line was replaced in place by a copy of its extended class.
  EXPECT_EQ(block->Member(block->Count() - 1)->GetIdent(), 8u);
  EXPECT_EQ(block->Member(0)->GetIdent(), 8u);
  EXPECT_EQ(Undo().Count(), 1);
}

TEST_F(BlockOpsTest, ParameterChangeOffersTheUnionAndKeepsWhatWasChangedBeforeACancel) {
  AddLine(lines, 1, 1, 5, 1);
  AddLine(lines, 1, 2, 5, 2);
  // Plain lines: only the survey-document box.
  script.ok = false;
  // With a negative identifier the survey-document box is offered but not ticked; the call with 4
  // further down finds it ticked.
  EXPECT_EQ(block->ChangeParameters(-4), nullptr);
  EXPECT_EQ(script.capabilities, kBlockOperat);
  EXPECT_FALSE(script.assignOperat);
  EXPECT_EQ(Undo().Count(), 0);

  TEGraphObj* t1 = AddText(texts, 1, 10, "A");
  TEGraphObj* t2 = AddText(texts, 1, 20, "B");
  script.ok = true;
  script.changeSet = 0;
  // OK with an empty change set is no change: null comes back and there is nothing to record.
  EXPECT_EQ(block->ChangeParameters(4), nullptr);
  EXPECT_EQ(script.capabilities, kCapsText);
  EXPECT_TRUE(script.assignOperat);

  // The height applies to the texts only; the first one cancels the change.
  script.changeSet = kBlockHght;
  script.height = 2.5;
  // The path of the cancel: ChangeStarts hands over the cancel object, the two lines have no
  // height and are passed by, t1 asks for the height and thereby cancels, and t2 is never reached.
  script.cancelOnHeight = true;
  auto op = block->ChangeParameters(4);
  ASSERT_NE(op, nullptr);
  auto* group = static_cast<TBlockUndoOperation*>(op.get());
  ASSERT_EQ(group->Count(), 1);
  TEGraphObj* changed = block->Member(2);
  ASSERT_NE(changed, t1);
  // A plain text has no height of its own, so the change replaces it with an object of a class
  // that has one. This is why the member is a new object, not an altered t1.
  auto* high = dynamic_cast<TWysNapis*>(changed);
  ASSERT_NE(high, nullptr);
  EXPECT_FLOAT_EQ(high->Height, 2.5f);
  EXPECT_EQ(block->Member(3), t2);
  Record(std::move(op));
  Undo().Undo(1);
  EXPECT_EQ(block->Member(2), t1);
}

// Two lines along X whose facing ends are Gap apart; the join of the first
// one's end with the second one's start.
TEST_F(BlockOpsTest, JoinsOfTwoEndsByToleranceAndByCrossing) {
  struct Case {
    const char* name;
    bool byAverage;
    double tolerance;
    double secondY2;  // the second line's far end: 0 parallel
    bool joined;
    double x;
    double y;
  };
  const Case cases[] = {
      {"average within 1.0", true, 1.0, 0, true, 10.25, 0},
      {"average beyond 0.4", true, 0.4, 0, false, 0, 0},
      {"crossing of parallel lines", false, 1.0, 0, false, 0, 0},
      {"crossing of a bent line", false, 1.0, 10, true, 10.5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new block for each case: lines left on the sublayer by earlier cases are not its members
    // and take no part in the join.
    BlockManager().NewBlock("", view.get());
    block = BlockManager().ActiveBlock();
    TEGraphObj* a = AddLine(lines, 0, 0, 10, 0);
    // The parallel line starts at (10.5, 0), a gap of 0.5, which is within 1.0 but beyond 0.4. The
    // bent one runs straight up from (10.5, 0.5), about 0.71 from (10, 0), and its extension meets
    // the first line at (10.5, 0).
    TEGraphObj* b = c.secondY2 == 0 ? AddLine(lines, 10.5, 0, 20, 0) : AddLine(lines, 10.5, 0.5, 10.5, c.secondY2);
    const std::int32_t count = Undo().Count();
    auto op = block->ConnectPolylines(c.byAverage, 5, c.tolerance);
    if (!c.joined) {
      EXPECT_EQ(op, nullptr);
      EXPECT_EQ(block->MemberList(), (std::vector<TEGraphObj*>{a, b}));
      EXPECT_DOUBLE_EQ(AsLine(a)->P2.X, 10);
      EXPECT_EQ(Undo().Count(), count);
      continue;
    }
    ASSERT_NE(op, nullptr);
    TNELinia* na = AsLine(block->Member(0));
    TNELinia* nb = AsLine(block->Member(1));
    // By average the ends meet halfway, (10 + 10.5) / 2 = 10.25; by crossing both move to where
    // the lines intersect, X 10.5.
    EXPECT_NEAR(na->P2.X, c.x, 1e-9);
    EXPECT_NEAR(na->P2.Y, c.y, 1e-9);
    EXPECT_NEAR(nb->P1.X, c.x, 1e-9);
    EXPECT_NEAR(nb->P1.Y, c.y, 1e-9);
    EXPECT_EQ(na->GetIdent(), 5u);
    EXPECT_DOUBLE_EQ(na->P1.X, 0);  // the far ends stay
    Record(std::move(op));
    Undo().Undo(1);
    EXPECT_EQ(block->MemberList(), (std::vector<TEGraphObj*>{a, b}));
    EXPECT_DOUBLE_EQ(AsLine(a)->P2.X, 10);
  }
}

TEST_F(BlockOpsTest, ThreeEndsNearOnePointMeetAtTheirAverage) {
  // The three ends are (10, 0), (10.3, 0.3) and (9.9, -0.6). The widest pair, the second and
  // third, is about 0.985 apart, so each pair is within the tolerance of 1.0. The common point is
  // about (10.067, -0.1).
  AddLine(lines, 0, 0, 10, 0);
  AddLine(lines, 10.3, 0.3, 20, 5);
  AddLine(lines, 9.9, -0.6, 10, -10);
  auto op = block->ConnectPolylinesAll(-1, 1.0);
  ASSERT_NE(op, nullptr);
  const double x = (10 + 10.3 + 9.9) / 3;
  const double y = (0 + 0.3 - 0.6) / 3;
  EXPECT_NEAR(AsLine(block->Member(0))->P2.X, x, 1e-9);
  EXPECT_NEAR(AsLine(block->Member(0))->P2.Y, y, 1e-9);
  EXPECT_NEAR(AsLine(block->Member(1))->P1.X, x, 1e-9);
  EXPECT_NEAR(AsLine(block->Member(2))->P1.Y, y, 1e-9);
  EXPECT_DOUBLE_EQ(AsLine(block->Member(1))->P2.X, 20);
  // One entry for each line, although all three were moved to a single point.
  EXPECT_EQ(static_cast<TBlockUndoOperation*>(op.get())->Count(), 3);
}

// The third line is a member its sublayer does not hold: replacing it fails
// after the first two lines were joined; those joins are undone.
TEST_F(BlockOpsTest, JoinFailingHalfWayIsUndone) {
  TEGraphObj* a = AddLine(lines, 0, 0, 10, 0);
  TEGraphObj* b = AddLine(lines, 10.5, 0, 20, 0);
  auto* stray = new TLinia(TRealPoint{20.5, 0}, TRealPoint{30, 0});
  // The block is told that activeLine holds the line, but it was never added there. Looking it up
  // for the replacement is what fails.
  block->AddMember(stray, activeLine);  // the block frees it
  // Both joins run on the same block, so the second round also depends on the first having
  // restored everything.
  for (const bool all : {false, true}) {
    SCOPED_TRACE(all ? "all" : "pairs");
    EXPECT_THROW(all ? block->ConnectPolylinesAll(-1, 1.0) : block->ConnectPolylines(true, -1, 1.0), EWarstwaError);
    EXPECT_EQ(block->MemberList(), (std::vector<TEGraphObj*>{a, b, stray}));
    ASSERT_EQ(Count(lines), 2);
    EXPECT_EQ(lines->GetObjectAt(0), a);
    EXPECT_EQ(lines->GetObjectAt(1), b);
    EXPECT_DOUBLE_EQ(AsLine(a)->P2.X, 10);
    // The middle line has a gap of 0.5 at both ends, to a and to the stray line, so both of its
    // ends must be back where they were.
    EXPECT_DOUBLE_EQ(AsLine(b)->P1.X, 10.5);
    EXPECT_DOUBLE_EQ(AsLine(b)->P2.X, 20);
    EXPECT_EQ(Undo().Count(), 0);
  }
}

TEST_F(BlockOpsTest, NothingToDoRecordsNothing) {
  EXPECT_EQ(block->CopyToActiveLayer(activeLine, activeText, TAffineMatrix{}), nullptr);
  EXPECT_EQ(block->Delete(), nullptr);
  EXPECT_EQ(block->ChangeParameters(1), nullptr);
  // An empty block ends the parameter change before a dialog is made.
  EXPECT_EQ(script.made, 0);
  AddLine(lines, 0, 0, 1, 0);
  // The nearest ends, (1, 0) and (5, 5), are about 6.4 apart, far over the tolerance of 1.0, so
  // neither join finds a pair.
  AddLine(lines, 5, 5, 6, 5);
  EXPECT_EQ(block->ConnectPolylines(true, -1, 1.0), nullptr);
  EXPECT_EQ(block->ConnectPolylinesAll(-1, 1.0), nullptr);
  // A member without its active sublayer: a clear error before any change.
  EXPECT_THROW(block->CopyToActiveLayer(nullptr, activeText, TAffineMatrix{}), EBlockError);
  EXPECT_EQ(Count(activeText), 0);
  EXPECT_EQ(Undo().Count(), 0);
}

// A horizontal line (0,0)-(10,0) crossed by vertical lines; tolerance 0.02.
TEST_F(BlockOpsTest, TopologyCutsAtCrossingsAndSnapsEndsNearThem) {
  struct Case {
    const char* name;
    bool split;
    bool average;
    std::vector<double> crossX;  // vertical lines from y -5 to 5 at these X
    std::vector<std::pair<double, double>> pieces;  // the horizontal line's pieces along X
  };
  const Case cases[] = {
      {"split at a middle crossing", true, false, {5}, {{0, 5}, {5, 10}}},
      {"a middle crossing without split keeps the line", false, false, {5}, {{0, 10}}},
      {"an end past a crossing moves back onto it", false, false, {9.99}, {{0, 9.99}}},
      {"an end short of a crossing moves onto it", false, false, {10.01}, {{0, 10.01}}},
      {"close crossings without averaging", true, false, {5, 5.01}, {{0, 5}, {5, 5.01}, {5.01, 10}}},
      {"close crossings averaged", true, true, {5, 5.01}, {{0, 5.005}, {5.005, 10}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BlockManager().NewBlock("", view.get());
    block = BlockManager().ActiveBlock();
    TEGraphObj* horizontal = AddLine(activeLine, 0, 0, 10, 0);
    for (const double x : c.crossX) AddLine(activeLine, x, -5, x, 5);
    const std::vector<TEGraphObj*> before = block->MemberList();
    // Lines of earlier cases stay on the sublayer, so the undo is checked against this count.
    const int stored = Count(activeLine);
    auto op = block->BuildTopology(c.split, c.average, nullptr, 3, 0.02);
    // False only when the horizontal line is expected to stay whole from 0 to 10.
    const bool changed = c.pieces.size() != 1 || c.pieces[0] != std::make_pair(0.0, 10.0);
    if (c.split) {
      ASSERT_NE(op, nullptr);
    }
    // The horizontal line's pieces: the members lying on y = 0 throughout.
    std::vector<std::pair<double, double>> pieces;
    for (TEGraphObj* m : block->MemberList()) {
      TNELinia* l = AsLine(m);
      // Pieces of the vertical lines have at least one end off y = 0 and drop out here. The rest
      // come in member order, which must run from left to right to match the expected pieces.
      if (l->P1.Y == 0 && l->P2.Y == 0) pieces.emplace_back(l->P1.X, l->P2.X);
    }
    ASSERT_EQ(pieces.size(), c.pieces.size());
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      // The ends at 9.99 and 10.01 are 0.01 from the line's end at 10, inside the tolerance of
      // 0.02, so the end snaps to them. Crossings at 5 and 5.01 are as close: averaging merges
      // them into 5.005, and without it a piece 0.01 long remains between them.
      EXPECT_NEAR(pieces[k].first, c.pieces[k].first, 1e-6);
      EXPECT_NEAR(pieces[k].second, c.pieces[k].second, 1e-6);
    }
    if (!changed && !c.split) {
      EXPECT_EQ(op, nullptr);
      // With nothing to cut or snap, the member is still the same object and not a clone.
      EXPECT_EQ(block->Member(0), horizontal);
      continue;
    }
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(block->Member(0)->GetIdent(), 3u);
    Record(std::move(op));
    Undo().Undo(1);
    EXPECT_EQ(Count(activeLine), stored);
    EXPECT_EQ(block->MemberList(), before);
    EXPECT_DOUBLE_EQ(AsLine(horizontal)->P2.X, 10);
  }
}

TEST_F(BlockOpsTest, TopologyWithoutCrossingsOrRefusedChangesNothing) {
  AddLine(lines, 0, 0, 10, 0);
  AddLine(lines, 0, 5, 10, 5);
  EXPECT_EQ(block->BuildTopology(true, true, nullptr, -1, 0.02), nullptr);
  // Adds 1023 lines to the two above, which makes 1025 members, one over the limit, so the
  // question is asked. They stand from X 20.02 on, clear of the first two lines, which end at 10.
  for (int i = 2; i <= kBlockUndoLimit; ++i) AddLine(lines, 20 + i * 0.01, 1, 20 + i * 0.01, 2);
  responder->AnswerMessageBox(platform::IDNO);
  TCancel cancel(kBlockParamsCancelDelay, "Budowa topologii");
  EXPECT_EQ(block->BuildTopology(true, true, &cancel, -1, 0.02), nullptr);
  // A refusal still leaves the caller's cancel object visible.
  EXPECT_TRUE(cancel.Visible());
  EXPECT_EQ(Count(lines), kBlockUndoLimit + 1);
  EXPECT_EQ(Undo().Count(), 0);
}

// The crossing line is a member its sublayer does not hold: its change fails
// after the first line was cut; that cut is undone.
TEST_F(BlockOpsTest, TopologyFailingHalfWayIsUndone) {
  TEGraphObj* a = AddLine(lines, 0, 0, 10, 0);
  auto* stray = new TLinia(TRealPoint{5, -5}, TRealPoint{5, 5});
  block->AddMember(stray, activeLine);  // the block frees it
  EXPECT_THROW(block->BuildTopology(true, false, nullptr, -1, 0.02), EWarstwaError);
  // The cut had put pieces in place of a, so the undo must remove them as well as bring a back; a
  // list of exactly two members shows both.
  EXPECT_EQ(block->MemberList(), (std::vector<TEGraphObj*>{a, stray}));
  ASSERT_EQ(Count(lines), 1);
  EXPECT_EQ(lines->GetObjectAt(0), a);
  EXPECT_DOUBLE_EQ(AsLine(a)->P2.X, 10);
  EXPECT_EQ(Undo().Count(), 0);
}

// The second text is a member its sublayer does not hold: its replacement
// fails after the first text was changed; that change is undone.
TEST_F(BlockOpsTest, ParameterChangeFailingHalfWayIsUndone) {
  TEGraphObj* t1 = AddText(texts, 1, 10, "A");
  auto* stray = new TNapis(TRealPoint{1, 20}, "B");
  // The text names texts as its sublayer but was never added to it, so t1 is replaced normally and
  // the failure comes at the second member.
  block->AddMember(stray, texts);  // the block frees it
  script.changeSet = kBlockHght;
  script.height = 2.5;
  EXPECT_THROW(block->ChangeParameters(-1), EWarstwaError);
  EXPECT_EQ(block->MemberList(), (std::vector<TEGraphObj*>{t1, stray}));
  ASSERT_EQ(Count(texts), 1);
  EXPECT_EQ(texts->GetObjectAt(0), t1);
  // The error leaves by exception and no undo step is returned, so the user's undo list does not
  // show the failed change.
  EXPECT_EQ(Undo().Count(), 0);
}

}  // namespace
