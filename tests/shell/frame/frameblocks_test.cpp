// The main frame's block list and block commands with the program's block
// manager and real document windows: the list of names with "Brak" first,
// "Nowy blok", "Odznacz blok", the choice in the list, renaming through the
// list's pop-up, the buttons following the manager's state through message
// 1032, and the manager going with the frame.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/scratch_folder.h"
#include "foundation/errors.h"
#include "foundation/settings/settings.h"
#include "layers/tree/undo.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_menus.h"
#include "platform/gui/forms/forms.h"
#include "platform/gui/app/messages.h"
#include "platform/gui/app/responder.h"
#include "shell/frame/mainformimp.h"
#include "shell/document/mdichild.h"
#include "view/blocks/blocks.h"
#include "view/core/tvview.h"

namespace {

// An undo operation that notes every object it is told to forget, and
// whether that object was still the active block then.
class TNotingOperation : public TUndoOperationImp {
public:
  TNotingOperation() : TUndoOperationImp(0) {}
  void Undo() override {}
  void Redo() override {}
  std::uint8_t RefersTo(const TEGraphObj*) const override { return 0; }
  void ForgetObject(const void* P) override {
    Forgotten.push_back(P);
    const TBlockManager* manager = ExistingBlockManager();
    if (manager != nullptr && manager->ActiveBlock() == P) ++ToldWhileActive;
  }
  std::vector<const void*> Forgotten;
  int ToldWhileActive = 0;
};

class FrameBlocks : public ::testing::Test {
protected:
  void SetUp() override {
    platform::EnsureApplication();
    SetGlobalnaKonfiguracja(std::make_unique<TGlobalnaKonfiguracja>(scratch / "tolvika.ini"));
    frame = platform::MakeForm<TMainFormImp>();
    frame->FormCreate();
    frame->HasRight = [](std::uint16_t, std::uint32_t) { return true; };
    frame->SetBounds(0, 0, 1100, 700);
    platform::Application().SetMainForm(frame.get());
    frame->Show();
    platform::Application().ProcessMessages();
  }
  void TearDown() override {
    documents.clear();
    platform::Application().SetMainForm(nullptr);
    frame.reset();
    platform::PumpPostedMessages();
    FreeBlockManager();
    FreeGlobalnaKonfiguracja();
  }
  TMDIChild* Document() {
    documents.push_back(std::make_unique<TMDIChild>(*frame));
    TMDIChild* document = documents.back().get();
    document->Show();
    platform::Application().ProcessMessages();
    return document;
  }
  // The posted notifications handled.
  static void Settle() {
    platform::Application().ProcessMessages();
    platform::PumpPostedMessages();
  }
  std::vector<std::string> Shown() const { return frame->BlocksList->Items().ToVector(); }

  ScratchFolder scratch;
  std::unique_ptr<TMainFormImp> frame;
  std::vector<std::unique_ptr<TMDIChild>> documents;
};

// The list shows the manager's names from the frame's creation on, "Brak"
// first and chosen; "Nowy blok" makes a block of the active document's view
// and chooses it.
TEST_F(FrameBlocks, TheListStartsWithBrakAndANewBlockIsChosen) {
  EXPECT_EQ(Shown(), std::vector<std::string>{"Brak"});
  EXPECT_EQ(frame->BlocksList->ItemIndex(), 0);
  EXPECT_EQ(BlockManager().NameList(), &frame->BlocksList->Items());

  // Without a document window nothing is made.
  frame->NewBlockClick();
  EXPECT_EQ(BlockManager().NameCount(), 1);

  TMDIChild* first = Document();
  TMDIChild* second = Document();
  Settle();
  frame->NewBlockSB->Click();
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Brak", "Blok_1"}));
  EXPECT_EQ(frame->BlocksList->ItemIndex(), 1);
  EXPECT_EQ(BlockManager().ActiveBlock()->View(), &second->View());

  first->Show();
  platform::Application().ProcessMessages();
  ASSERT_EQ(frame->ActiveMDIChild(), first);
  frame->NewBlockSB->Click();
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Brak", "Blok_1", "Blok_2"}));
  EXPECT_EQ(frame->BlocksList->ItemIndex(), 2);
  EXPECT_EQ(BlockManager().ActiveBlock()->View(), &first->View());
}

// The block buttons follow the manager's state code as its notices (1032,
// code 5) arrive, and the list shows the active block whoever changed it.
TEST_F(FrameBlocks, BlockButtonsFollowTheStateCodeOfTheNotices) {
  TMDIChild* first = Document();
  TMDIChild* second = Document();
  Settle();
  ASSERT_EQ(frame->ActiveMDIChild(), second);
  TBlockManager& m = BlockManager();
  struct Case {
    const char* what;
    void (*change)(TBlockManager& M, TTvView& Mine, TTvView& Other);
    std::int32_t list;
    bool newBlock, blockDel, listEnabled;
  };
  const Case cases[] = {
      {"bez bloku", [](TBlockManager&, TTvView&, TTvView&) {}, 0, true, false, true},
      {"blok tego widoku", [](TBlockManager& M, TTvView& Mine, TTvView&) { M.NewBlock("", &Mine); }, 1, true, true,
       true},
      {"blok innego widoku", [](TBlockManager& M, TTvView&, TTvView& Other) { M.NewBlock("", &Other); }, 2, true, true,
       true},
      {"wybór z widoku", [](TBlockManager& M, TTvView&, TTvView&) { M.SetActiveIndex(1); }, 1, true, true, true},
      {"usunięty w widoku", [](TBlockManager& M, TTvView&, TTvView&) { M.DeleteActiveBlock(); }, 0, true, false,
       true},
      {"praca blokowa wyłączona", [](TBlockManager& M, TTvView&, TTvView&) { M.SetMode(0); }, 0, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change(m, second->View(), first->View());
    Settle();
    EXPECT_EQ(frame->NewBlockSB->Enabled(), c.newBlock);
    EXPECT_EQ(frame->BlockDelSB->Enabled(), c.blockDel);
    EXPECT_EQ(frame->BlocksList->Enabled(), c.listEnabled);
    EXPECT_EQ(frame->BlocksList->ItemIndex(), c.list);
    // An empty block enables none of the buttons that need members.
    EXPECT_FALSE(frame->DelBlockSB->Enabled());
    EXPECT_FALSE(frame->BlockOriginSB->Enabled());
  }
}

// "Odznacz blok" tells the undo operations of every document window that
// the block is going, while it still is the active block, then the block
// goes and "Brak" is chosen. Without an active block only "Brak" is chosen.
TEST_F(FrameBlocks, OdznaczBlokTellsEveryDocumentsUndoAndChoosesBrak) {
  TMDIChild* first = Document();
  TMDIChild* second = Document();
  auto firstOp = std::make_unique<TNotingOperation>();
  auto secondOp = std::make_unique<TNotingOperation>();
  TNotingOperation* firstNoted = firstOp.get();
  TNotingOperation* secondNoted = secondOp.get();
  first->View().GetUndoManager()->Add(std::move(firstOp));
  second->View().GetUndoManager()->Add(std::move(secondOp));
  Settle();

  frame->NewBlockSB->Click();
  frame->NewBlockSB->Click();
  const TBlock* going = BlockManager().ActiveBlock();
  ASSERT_NE(going, nullptr);
  ASSERT_EQ(going->View(), &second->View());
  Settle();
  ASSERT_TRUE(frame->BlockDelSB->Enabled());

  frame->BlockDelSB->Click();
  EXPECT_EQ(firstNoted->ToldWhileActive, 1);
  EXPECT_EQ(secondNoted->ToldWhileActive, 1);
  EXPECT_EQ(firstNoted->Forgotten, std::vector<const void*>{going});
  EXPECT_FALSE(secondNoted->Forgotten.empty());
  for (const void* p : secondNoted->Forgotten) EXPECT_EQ(p, going);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Brak", "Blok_1"}));
  EXPECT_EQ(frame->BlocksList->ItemIndex(), 0);
  EXPECT_EQ(BlockManager().ActiveIndex(), 0);
  Settle();
  EXPECT_FALSE(frame->BlockDelSB->Enabled());

  // Nothing active: nothing to forget, nothing deleted.
  frame->BlocksList->SetItemIndex(1);
  frame->BlockDelClick();
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Brak", "Blok_1"}));
  EXPECT_EQ(frame->BlocksList->ItemIndex(), 0);
  EXPECT_EQ(firstNoted->Forgotten.size(), 1U);
}

// A choice in the list makes that block active; "Brak" leaves none active.
TEST_F(FrameBlocks, AChoiceInTheListActivatesThatBlock) {
  Document();
  Settle();
  frame->NewBlockSB->Click();
  frame->NewBlockSB->Click();
  TBlockManager& m = BlockManager();
  ASSERT_EQ(m.ActiveIndex(), 2);
  for (const int choice : {1, 0, 2}) {
    SCOPED_TRACE(choice);
    frame->BlocksList->UserSelect(choice);
    EXPECT_EQ(m.ActiveIndex(), choice);
    Settle();
    EXPECT_EQ(frame->BlockDelSB->Enabled(), choice != 0);
    EXPECT_EQ(frame->BlocksList->ItemIndex(), choice);
  }
}

// "Zmień nazwę" of the list's pop-up offers the chosen block's name; OK
// renames it in the list and the manager, and it stays chosen; a cancelled
// box and an empty name leave the name; "Brak" is never offered.
TEST_F(FrameBlocks, RenamingThroughThePopupAndCancelled) {
  Document();
  Settle();
  frame->NewBlockSB->Click();
  frame->NewBlockSB->Click();
  frame->BlocksList->UserSelect(1);
  TBlockManager& m = BlockManager();
  ASSERT_EQ(frame->BlocksList->PopupMenu(), frame->BlockChName);
  ASSERT_EQ(frame->ZmienNazwe->Caption(), "Zmień nazwę");

  platform::TScriptedResponder responder([](const std::string& failure) { ADD_FAILURE() << failure; });
  responder.AnswerInputBox("Granica działki");
  frame->ZmienNazwe->Click();
  ASSERT_EQ(responder.Shown().size(), 1U);
  EXPECT_EQ(responder.Shown()[0].kind, platform::TModalKind::InputBox);
  EXPECT_EQ(responder.Shown()[0].caption, "Nazwa bloku");
  EXPECT_EQ(responder.Shown()[0].text, "Nowa nazwa bloku");
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Brak", "Granica działki", "Blok_2"}));
  EXPECT_EQ(m.Block(1)->Name, "Granica działki");
  EXPECT_EQ(frame->BlocksList->ItemIndex(), 1);

  responder.AnswerCancel();
  frame->ZmienNazwe->Click();
  responder.AnswerInputBox("");
  EXPECT_THROW(frame->ZmienNazwe->Click(), EBlockError);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Brak", "Granica działki", "Blok_2"}));
  EXPECT_EQ(m.Name(1), "Granica działki");
  EXPECT_EQ(frame->BlocksList->ItemIndex(), 1);

  // "Brak" stands for no block: no box, no new text.
  frame->BlocksList->UserSelect(0);
  const std::size_t boxes = responder.Shown().size();
  frame->ZmienNazwe->Click();
  EXPECT_EQ(responder.Shown().size(), boxes);
  EXPECT_EQ(Shown()[0], "Brak");
}

// The frame's destruction frees the manager (the blocks with it) while the
// list still exists; a manager made afterwards has no list to write to.
TEST_F(FrameBlocks, TheManagerGoesWithTheFrameAndKeepsNoListPointer) {
  Document();
  Settle();
  frame->NewBlockSB->Click();
  frame->NewBlockSB->Click();
  documents.clear();
  ASSERT_NE(ExistingBlockManager(), nullptr);
  platform::Application().SetMainForm(nullptr);
  frame.reset();
  platform::PumpPostedMessages();
  EXPECT_EQ(ExistingBlockManager(), nullptr);

  TBlockManager& fresh = BlockManager();
  EXPECT_EQ(fresh.NameList(), nullptr);
  fresh.NewBlock("", nullptr);
  fresh.Rename(1, "Po ramie");
  fresh.SetActiveIndex(1);
  fresh.DeleteActiveBlock();
  EXPECT_EQ(fresh.NameCount(), 1);
}

}  // namespace
