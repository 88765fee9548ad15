// The view's element editing commands driven by gesture on a small map:
// the block delete's question and its button, the edit-mode refusal, the
// survey-document stamp of each command, read-only sublayers, copying in
// place and with a move, moving onto the active sublayer, the information
// window of a new element, the undo manager locked while a position edit
// runs, undo and redo showing the active block again, and the rectangle
// delete over a read-only sublayer. A pick on nothing leaves undo and redo
// as they were.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/toolbars/toolbarbutton.h"
#include "common/env_value.h"
#include "objtools/edit_fixture.h"
#include "foundation/errors.h"
#include "foundation/text/datetime.h"
#include "foundation/users/users.h"
#include "layers/tree/objectlist.h"
#include "layers/tree/treehost.h"
#include "objects/infownd.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/app/messages.h"
#include "view/blocks/blocks.h"
#include "view/tools/hinttools.h"
#include "view/core/viewhost.h"

namespace {

// The survey document's number (refuse: the user cancels choosing one) and
// its designation.
class SurveyServices : public TViewServicesI {
public:
  std::uint32_t ActiveSurveyDocument() override {
    ++asked;
    if (refuse) throw EAbort();
    return document;
  }
  std::string SurveyDocumentName(std::uint32_t Number) override { return "OP-" + std::to_string(Number); }
  std::uint32_t document = 7;
  bool refuse = false;
  int asked = 0;
};

// The tool library's editors with the line-style dialog answered by the
// test: accepted with thickness 3, or cancelled.
class ScriptedEditors : public TObjectEditors {
public:
  bool EditLineStyle(TLineStyleEditValues& V, IPodwarstwa*) override {
    ++asked;
    if (!accept) return false;
    V.Thickness = 3;
    return true;
  }
  bool accept = true;
  int asked = 0;
};

// The edit fixture's view with the line sublayer "LINIE" (sub), a text
// sublayer "OPISY" and a second line sublayer "WODY", outside edit mode
// unless a test says otherwise.
class ElemCmdsTest : public EditMapTest {
protected:
  void SetUp() override {
    EditMapTest::SetUp();
    SetObjectEditors(&editors);
    SetViewServices(&services);
    texts = AddLayer<TPodwarstwaTextowa>(0, "OPISY");
    water = AddLayer<TPodwarstwaLiniowa>(1, "WODY", [](TPodwarstwaLiniowa& Lines) {
      Lines.LineStyle = LineManager().GetLine(1);
    });
    ASSERT_NE(texts, nullptr);
    ASSERT_NE(water, nullptr);
    view->SetEditMode(false);
  }

  void ReleaseMore() override {
    EditMapTest::ReleaseMore();
    SetViewServices(nullptr);
    FreeBlockManager();
  }

  static int Count(TPodwarstwa* Sublayer) { return Sublayer->Objects() != nullptr ? Sublayer->Objects()->Count() : 0; }
  TUndoManager& Undo() { return *view->GetUndoManager(); }
  TUndoOperationItem* UndoItem(int Index) { return dynamic_cast<TUndoOperationItem*>(Undo().Operation(Index)); }
  TPunkt* AddPoint(TPodwarstwa* Sublayer, double X, double Y) {
    auto* point = new TPunkt(TRealPoint{X, Y});
    Sublayer->AddObject(point);
    return point;
  }
  TLinia* AddLineTo(TPodwarstwa* Sublayer, double X1, double Y1, double X2, double Y2) {
    auto* line = new TLinia(TRealPoint{X1, Y1}, TRealPoint{X2, Y2});
    Sublayer->AddObject(line);
    return line;
  }
  const platform::TShownModal& LastShown() { return responder->Shown().back(); }
  void ExpectNoToolErrors() {
    for (const std::string& e : errors) ADD_FAILURE() << e;
    errors.clear();
  }

  ScriptedEditors editors;
  SurveyServices services;
  TPodwarstwaTextowa* texts = nullptr;
  TPodwarstwaLiniowa* water = nullptr;
};

TEST_F(ElemCmdsTest, BlockDeleteAsksFirstAndReleasesTheButtonOnEitherAnswer) {
  TLinia* line = AddLine(50, 20, 50, 180);
  BlockManager().NewBlock("", view.get());
  BlockManager().AddToActiveBlock(line, sub);
  ASSERT_TRUE(view->HasActiveBlock());
  TToolbarButton button;
  TKrzyz* idle = view->Krzyz();

  button.SetDown(true);
  responder->AnswerMessageBox(platform::IDNO);
  view->CmdDelete(&button);
  EXPECT_EQ(LastShown().caption, "Potwierdź");
  EXPECT_EQ(LastShown().text, "Blok zostanie usunięty razem z zawartością. Kontynuować?");
  EXPECT_EQ(LastShown().flags, platform::MB_YESNO | platform::MB_ICONQUESTION);
  EXPECT_FALSE(button.Down());
  EXPECT_EQ(sub->GetObjectAt(0), line);
  EXPECT_NE(BlockManager().ActiveBlock(), nullptr);
  EXPECT_EQ(Undo().Count(), 0);
  // No tool was installed for it.
  EXPECT_EQ(view->Krzyz(), idle);

  button.SetDown(true);
  responder->AnswerMessageBox(platform::IDYES);
  view->CmdDelete(&button);
  EXPECT_FALSE(button.Down());
  EXPECT_EQ(Count(sub), 0);
  EXPECT_EQ(BlockManager().ActiveBlock(), nullptr);
  ASSERT_EQ(Undo().Count(), 1);
  EXPECT_EQ(Undo().GetUndoName(), "Usunięcie bloku");
  view->Undo(1);
  EXPECT_EQ(Count(sub), 1);
}

TEST_F(ElemCmdsTest, EditModeWithoutActiveSublayersRefusesBeforeAnyTool) {
  struct Case {
    const char* name;
    std::function<void(TTvView&)> run;
    bool editModeOnly;  // outside edit mode the command installs its tool
  };
  const std::vector<Case> cases = {
      {"delete", [](TTvView& v) { v.CmdDelete(nullptr); }, true},
      {"delete area", [](TTvView& v) { v.CmdDeleteArea(); }, true},
      {"parameters", [](TTvView& v) { v.CmdEditParameters(nullptr); }, true},
      {"position", [](TTvView& v) { v.CmdModifyPosition(); }, true},
      {"move", [](TTvView& v) { v.CmdMoveToActive(); }, false},
      {"copy in place", [](TTvView& v) { v.CmdCopyToActive(true); }, false},
      {"copy with a move", [](TTvView& v) { v.CmdCopyToActive(false); }, false},
  };
  for (const Case& c : cases) {
    for (bool editMode : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.name << (editMode ? " in edit mode" : ""));
      view->SetEditMode(editMode);
      TKrzyz* before = view->Krzyz();
      if (editMode || !c.editModeOnly) {
        try {
          c.run(*view);
          ADD_FAILURE() << "no refusal";
        } catch (const ETvError& e) {
          EXPECT_EQ(e.Message(), "Brak warstwy aktywnej");
        }
        EXPECT_EQ(view->Krzyz(), before);
      } else {
        c.run(*view);
        EXPECT_NE(view->Krzyz(), before);
        view->ResetKrzyz();
      }
    }
  }

  // Outside edit mode the delete tool reaches every layer.
  view->SetEditMode(false);
  AddLine(50, 20, 50, 180);
  AddPoint(texts, 70, 30);
  view->CmdDelete(nullptr);
  EXPECT_EQ(dynamic_cast<THintKrzyz*>(view->Krzyz())->Hint(), "Wskaż element który ma zostać usuniety");
  const int redraws = view->FullRedraws();
  Click(50, 100);
  Click(70, 30);
  ExpectNoToolErrors();
  EXPECT_EQ(Count(sub), 0);
  EXPECT_EQ(Count(texts), 0);
  // Each deletion draws the map again, so that nothing it crossed is left
  // cut where it was erased.
  EXPECT_EQ(view->FullRedraws(), redraws + 2);
  ASSERT_EQ(Undo().Count(), 2);
  EXPECT_EQ(Undo().GetUndoName(), "Usunięcie");

  // A pick on nothing leaves the operation waiting to be redone.
  view->Undo(1);
  Click(90, 190);
  EXPECT_EQ(Undo().Count(), 2);
  EXPECT_EQ(Undo().Position(), 1);
  EXPECT_TRUE(Undo().CanRedo());
}

TEST_F(ElemCmdsTest, DeleteAlwaysStampsParametersAndPositionOnlyInSurveyMode) {
  struct Case {
    const char* name;
    bool surveyMode;
    std::uint32_t stamp;
  };
  const Case cases[] = {
      {"delete", false, 7},     {"delete", true, 7},   {"parameters", false, 0},
      {"parameters", true, 7},  {"position", false, 0}, {"position", true, 7},
  };
  double x = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << (c.surveyMode ? " in survey mode" : ""));
    view->ClearUndo();
    view->SetOperatMode(c.surveyMode);
    AddLine(x, 20, x, 180);
    const std::string name = c.name;
    if (name == "delete") {
      view->CmdDelete(nullptr);
      Click(x, 100);
    } else if (name == "parameters") {
      view->CmdEditParameters(nullptr);
      Click(x, 100);
    } else {
      view->CmdModifyPosition();
      Click(x, 100);
      Drag(x, 20, x, 25);  // the start handle dragged along the line
      Backspace();         // the edit tool ends, the change is recorded
    }
    ExpectNoToolErrors();
    ASSERT_EQ(Undo().Count(), 1);
    TUndoOperationItem* item = UndoItem(0);
    ASSERT_NE(item, nullptr);
    TEGraphObj* stamped = name == "delete" ? item->OldObject() : item->NewObject();
    EXPECT_EQ(stamped->GetIdent(), c.stamp);
    view->ResetKrzyz();
    x += 12;
  }
}

TEST_F(ElemCmdsTest, RefusedSurveyDocumentChangesNothing) {
  view->SetOperatMode(true);
  services.refuse = true;
  TLinia* line = AddLine(50, 20, 50, 180);
  for (int command = 0; command < 3; ++command) {
    SCOPED_TRACE(command);
    if (command == 0) view->CmdDelete(nullptr);
    if (command == 1) view->CmdEditParameters(nullptr);
    if (command == 2) view->CmdModifyPosition();
    Click(50, 100);
    EXPECT_EQ(sub->GetObjectAt(0), line);
    EXPECT_EQ(Undo().Count(), 0);
    EXPECT_FALSE(Undo().Locked());
    EXPECT_EQ(view->Krzyz()->Nested, nullptr);
  }
  EXPECT_EQ(editors.asked, 0);
  EXPECT_TRUE(errors.empty());  // a cancel is silent
}

TEST_F(ElemCmdsTest, CancelledParameterDialogPutsTheElementBack) {
  TLinia* line = AddLine(50, 20, 50, 180);
  editors.accept = false;
  view->CmdEditParameters(nullptr);
  Click(50, 100);
  ExpectNoToolErrors();
  EXPECT_EQ(editors.asked, 1);
  EXPECT_EQ(sub->GetObjectAt(0), line);
  EXPECT_EQ(Count(sub), 1);
  EXPECT_EQ(Undo().Count(), 0);

  editors.accept = true;
  Click(50, 100);
  ASSERT_EQ(Undo().Count(), 1);
  EXPECT_EQ(Undo().GetUndoName(), "Modyfikacja parametrów");
  EXPECT_EQ(UndoItem(0)->OldObject(), line);
  EXPECT_EQ(UndoItem(0)->NewObject(), sub->GetObjectAt(0));
  view->Undo(1);
  EXPECT_EQ(sub->GetObjectAt(0), line);
}

TEST_F(ElemCmdsTest, ReadOnlySublayerIsReportedAndKept) {
  TLinia* line = AddLine(50, 20, 50, 180);
  sub->SetFlag(kNodeReadOnly);
  const std::vector<std::function<void()>> commands = {
      [this] { view->CmdDelete(nullptr); },
      [this] { view->CmdEditParameters(nullptr); },
      [this] { view->CmdModifyPosition(); },
  };
  for (std::size_t i = 0; i < commands.size(); ++i) {
    SCOPED_TRACE(i);
    commands[i]();
    responder->AnswerMessageBox(platform::IDOK);
    Click(50, 100);
    EXPECT_EQ(LastShown().text, "Warstwa tylko do odczytu");
    EXPECT_EQ(LastShown().caption, "Błąd");
    EXPECT_EQ(LastShown().flags, platform::MB_OK | platform::MB_ICONERROR);
    EXPECT_EQ(sub->GetObjectAt(0), line);
    EXPECT_EQ(Undo().Count(), 0);
    EXPECT_FALSE(Undo().Locked());
  }
  EXPECT_EQ(editors.asked, 0);
  ExpectNoToolErrors();
}

TEST_F(ElemCmdsTest, CopyInPlaceMakesNoSecondCopy) {
  AddLine(50, 20, 50, 180);
  view->SetActivePodwarstwa(water);
  view->CmdCopyToActive(true);
  Click(50, 100);
  ExpectNoToolErrors();
  ASSERT_EQ(Count(water), 1);
  EXPECT_EQ(water->GetObjectAt(0)->GetIdent(), 7u);
  EXPECT_EQ(Undo().GetUndoName(), "Kopiowanie");
  // The same element lies there now.
  Click(50, 100);
  EXPECT_EQ(Count(water), 1);
  EXPECT_EQ(Count(sub), 1);
  EXPECT_EQ(Undo().Count(), 1);
}

TEST_F(ElemCmdsTest, CopyWithAMovePlacesOneCopyPerClick) {
  AddLine(50, 20, 50, 180);
  view->SetActivePodwarstwa(water);
  view->CmdCopyToActive(false);
  view->ExternalPoint = TRealPoint{50, 100};
  Click(50, 100);
  ASSERT_NE(view->Krzyz()->Nested, nullptr);
  Click(30, 100);
  Click(20, 100);
  ExpectNoToolErrors();
  ASSERT_EQ(Count(water), 2);
  EXPECT_DOUBLE_EQ(water->GetObjectAt(0)->GetStartPoint().X, 30.0);
  EXPECT_DOUBLE_EQ(water->GetObjectAt(1)->GetStartPoint().X, 20.0);
  EXPECT_EQ(Count(sub), 1);
  EXPECT_EQ(Undo().Count(), 2);
  // Replacing the tool ends the copying (its moved copy goes with it).
  view->ResetKrzyz();
  EXPECT_EQ(Count(water), 2);
}

TEST_F(ElemCmdsTest, MovingAnElementAlreadyOnTheActiveSublayerDoesNothing) {
  TLinia* here = AddLine(50, 20, 50, 180);
  TLinia* there = AddLineTo(water, 30, 20, 30, 180);
  view->SetActivePodwarstwa(sub);
  EXPECT_TRUE(view->CmdMoveToActive());
  Click(50, 100);
  EXPECT_EQ(sub->GetObjectAt(0), here);
  EXPECT_EQ(Undo().Count(), 0);

  Click(30, 100);
  ExpectNoToolErrors();
  EXPECT_EQ(Count(water), 0);
  ASSERT_EQ(Count(sub), 2);
  EXPECT_EQ(there->GetIdent(), 7u);
  EXPECT_EQ(Undo().GetUndoName(), "Przenoszenie");
  view->Undo(1);
  EXPECT_EQ(Count(sub), 1);
  ASSERT_EQ(Count(water), 1);
  EXPECT_EQ(water->GetObjectAt(0), there);
}

// A new element was made by whoever works now: the program user logged on,
// or, with nobody logged on, the system's login.
TEST_F(ElemCmdsTest, InfoOfANewElementShowsTheUserAndTimeInBothRows) {
  TLinia* line = AddLine(50, 20, 50, 180);
  line->SetIdent(5);
  EnvValue login("LOGNAME", "geodeta");
  const std::uint16_t logged = LayerTreeHost().LoggedUser;
  const struct {
    std::uint16_t user;
    const char* name;
  } cases[] = {{kUserIdUnknown, "geodeta"}, {kUserIdOriginal, "Użytkownik pierwotny"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LayerTreeHost().LoggedUser = c.user;
    TPackedDateTime before = 0;
    NowPackedDateTime(before);
    std::vector<std::string> rows;
    responder->AnswerForm([&rows](platform::TForm& Form) {
      auto& info = dynamic_cast<TGrObjInfo&>(Form);
      for (int i = 0; i < info.Info().LineCount(); ++i) rows.push_back(info.Info().Line(i));
      Form.SetModalResult(platform::mrOk);
    });
    view->CmdInfo();
    Click(50, 100);
    TPackedDateTime after = 0;
    NowPackedDateTime(after);
    ExpectNoToolErrors();
    ASSERT_GT(rows.size(), 6u);
    // The stamp is taken while the command runs: any moment from before to
    // after (seconds apart on a loaded machine). Packed moments count up in
    // time order.
    const auto stampedMeanwhile = [&](const std::string& Row) {
      for (TPackedDateTime t = before; t <= after; ++t)
        if (Row.find(PackedDateTimeToStr(t, true)) != std::string::npos) return true;
      return false;
    };
    EXPECT_THAT(rows[4], testing::HasSubstr(std::string("Utworzył:\t") + c.name));
    EXPECT_TRUE(stampedMeanwhile(rows[4])) << rows[4];
    EXPECT_THAT(rows[5], testing::HasSubstr(std::string("Modyfikował:\t") + c.name));
    EXPECT_TRUE(stampedMeanwhile(rows[5])) << rows[5];
    EXPECT_THAT(rows[6], testing::HasSubstr("Podstawa zmian:\tOP-5"));
    EXPECT_THAT(rows[3], testing::HasSubstr("LINIE"));
    view->ResetKrzyz();
  }
  LayerTreeHost().LoggedUser = logged;
}

TEST_F(ElemCmdsTest, UndoManagerIsLockedWhilePositionEditRuns) {
  TLinia* line = AddLine(50, 20, 50, 180);
  view->CmdModifyPosition();
  Click(90, 190);  // nothing there
  EXPECT_FALSE(Undo().Locked());
  Click(50, 100);
  ASSERT_NE(view->Krzyz()->Nested, nullptr);
  EXPECT_TRUE(Undo().Locked());
  EXPECT_FALSE(Undo().CanUndo());
  // The edit tool works on a copy in the element's place.
  EXPECT_NE(sub->GetObjectAt(0), line);
  // Ended without a change: the element is back, nothing is recorded.
  Backspace();
  EXPECT_EQ(view->Krzyz()->Nested, nullptr);
  EXPECT_FALSE(Undo().Locked());
  EXPECT_EQ(Undo().Count(), 0);
  EXPECT_EQ(sub->GetObjectAt(0), line);
  ExpectNoToolErrors();
}

TEST_F(ElemCmdsTest, UndoAndRedoShowTheActiveBlockAgain) {
  TLinia* line = AddLine(50, 20, 50, 180);
  AddPoint(texts, 70, 30);
  BlockManager().NewBlock("", view.get());
  BlockManager().AddToActiveBlock(line, sub);
  TBlock* block = BlockManager().ActiveBlock();
  BlockManager().SetActiveIndex(0);  // the delete tool, not the block's delete
  view->CmdDelete(nullptr);
  Click(70, 30);
  ASSERT_EQ(Undo().Count(), 1);
  BlockManager().SetActiveIndex(1);
  ASSERT_EQ(BlockManager().ActiveBlock(), block);

  block->SetSelectionVisible(false, false);
  view->Undo(1);
  EXPECT_NE(block->Flags() & kBlockSelectionShown, 0);
  block->SetSelectionVisible(false, false);
  view->Redo(1);
  EXPECT_NE(block->Flags() & kBlockSelectionShown, 0);
}

TEST_F(ElemCmdsTest, DeleteAreaLeavesAReadOnlySublayerAlone) {
  AddLine(50, 20, 50, 180);
  AddPoint(texts, 70, 30);
  texts->SetFlag(kNodeReadOnly);
  view->CmdDeleteArea();
  Click(10, 10);
  Click(90, 190);
  ExpectNoToolErrors();
  EXPECT_EQ(Count(sub), 0);
  EXPECT_EQ(Count(texts), 1);
  ASSERT_EQ(Undo().Count(), 1);
  EXPECT_EQ(Undo().GetUndoName(), "Usuwanie");

  // A rectangle over nothing records nothing: the undone deletion can still
  // be redone.
  view->Undo(1);
  view->CmdDeleteArea();
  Click(95, 195);
  Click(99, 199);
  EXPECT_EQ(Undo().Count(), 1);
  EXPECT_TRUE(Undo().CanRedo());
}

TEST_F(ElemCmdsTest, IdleClickOrEnterPressesTheRememberedButtonAgain) {
  view->ResetKrzyz();
  const auto presses = [this] { return platform::TakePostedMessages(view->Handle(), kMsgPressToolButton).size(); };
  presses();
  // Without a remembered button nothing is pressed.
  EXPECT_FALSE(view->Krzyz()->HandleClick(TRealPoint{50, 100}));
  EXPECT_EQ(presses(), 0u);
  TToolbarButton button;
  view->ToolButton = &button;
  EXPECT_FALSE(view->Krzyz()->HandleClick(TRealPoint{50, 100}));
  EXPECT_EQ(presses(), 1u);
  EXPECT_EQ(view->Krzyz()->HandleKey(kVkReturn), kKeyHandled);
  EXPECT_EQ(presses(), 1u);
  EXPECT_NE(dynamic_cast<TNullKrzyz*>(view->Krzyz()), nullptr);
  view->ToolButton = nullptr;
}

}  // namespace
