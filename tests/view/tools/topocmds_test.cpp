// The line clean-up commands of the view: the windows "Połącz łamaną" and
// "Topologia" (first and kept values, the key filter, the OK checks, the
// keyboard), and the commands on the active block (joins and topology with
// one undo step each, the refusal of blocks holding read-only or object
// elements before anything is asked).
#include "view/tools/topocmds.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "layers/tree/layertree.h"
#include "layers/tree/objectlist.h"
#include "layers/tree/sublayer.h"
#include "layers/tree/treehost.h"
#include "layers/tree/undo.h"
#include "objects/kinds/layerline.h"
#include "objects/libraries/styledcanvas.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/app/messages.h"
#include "platform/gui/app/responder.h"
#include "view/small_map_fixture.h"
#include "view/blocks/blocks.h"
#include "view/core/tvview.h"

namespace {

using namespace platform;

// A view whose topographic-object test the test answers.
class ObjectView : public TTvView {
public:
  bool ElementIsFree(TKatalogWarstw*, std::int32_t, std::int32_t) override { return false; }
};

TNELinia* TopoLine(TEGraphObj* Obj) { return dynamic_cast<TNELinia*>(Obj); }

}  // namespace

// A line layer "LINIE", one active block of the view, the kept values as at
// start; every window answered by the responder.
class TopoCmdsTest : public SmallMapTest {
protected:
  void SetUp() override {
    SmallMapTest::SetUp();
    TopologyValues() = TTopologyValues{};
    view->SetBufferSize(200, 100);
    lines = AddLayer<TPodwarstwaLiniowa>(1, "LINIE");
    ASSERT_NE(lines, nullptr);
    BlockManager().NewBlock("", view.get());
    block = BlockManager().ActiveBlock();
  }
  void ReleaseMore() override {
    FreeBlockManager();
    PumpPostedMessages();
    TopologyValues() = TTopologyValues{};
  }

  TEGraphObj* AddLine(double X1, double Y1, double X2, double Y2) {
    auto* line = new TLinia(TRealPoint{X1, Y1}, TRealPoint{X2, Y2});
    lines->AddObject(line);
    BlockManager().AddToActiveBlock(line, lines);
    return line;
  }
  int Count() const { return lines->Objects() == nullptr ? 0 : lines->Objects()->Count(); }
  TUndoManager& Undo() { return *view->GetUndoManager(); }

  // A window made and shown, Fill acting as the user; its modal result.
  template <class T>
  int Show(std::function<void(TForm&)> Fill, const char* Caption, int MessageBoxes = 0) {
    auto form = MakeForm<T>();
    responder->AnswerForm(std::move(Fill), Caption);
    for (int i = 0; i < MessageBoxes; ++i) responder->AnswerMessageBox(IDOK);
    return form->ShowModal();
  }
  static void Type(TForm& F, const std::string& Text) {
    auto& e = F.Get<TEdit>("RadiusE");
    e.SetFocus();
    e.SelectAll();
    e.SendText(Text);
  }
  static std::string Radius(TForm& F) { return F.Get<TEdit>("RadiusE").Text(); }
  static void Ok(TForm& F) { F.Get<TBitBtn>("BitBtn1").Click(); }
  static void Cancel(TForm& F) { F.Get<TBitBtn>("BitBtn2").Click(); }
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const TShownModal& m : responder->Shown())
      if (m.kind == TModalKind::MessageBox) out.push_back(m.caption + ": " + m.text);
    return out;
  }
  std::vector<std::string> Forms() const {
    std::vector<std::string> out;
    for (const TShownModal& m : responder->Shown())
      if (m.kind != TModalKind::MessageBox) out.push_back(m.caption);
    return out;
  }

  TPodwarstwaLiniowa* lines = nullptr;
  TBlock* block = nullptr;
};

TEST_F(TopoCmdsTest, JoinWindowOpensWithZeroAndKeepsWhatOkAccepted) {
  EXPECT_EQ(Show<TConnectPolyLineD>(
                [](TForm& f) {
                  EXPECT_EQ(f.ClientWidth(), 264);
                  EXPECT_EQ(f.ClientHeight(), 149);
                  EXPECT_EQ(Radius(f), "0");
                  auto& type = f.Get<TRadioGroup>("ConnectType");
                  EXPECT_EQ(type.Caption(), "Łączyć");
                  EXPECT_EQ(type.Items().ToVector(),
                            (std::vector<std::string>{"Do średniej", "Do przecięcia", "Gwiazda"}));
                  EXPECT_EQ(type.Columns(), 2);
                  EXPECT_EQ(type.ItemIndex(), 0);
                  EXPECT_EQ(f.Get<TLabel>("Label1").Caption(), "Maksymalna odległość między łączonymi końcami");
                  Type(f, "1.5");
                  type.UserSelect(2);
                  Ok(f);
                },
                "Połącz łamaną"),
            mrOk);
  EXPECT_DOUBLE_EQ(TopologyValues().JoinDistance, 1.5);
  EXPECT_EQ(TopologyValues().JoinType, kJoinStar);
  // A cancelled window keeps nothing; the next one shows the kept values.
  EXPECT_EQ(Show<TConnectPolyLineD>(
                [](TForm& f) {
                  EXPECT_EQ(Radius(f), "1.5");
                  EXPECT_EQ(f.Get<TRadioGroup>("ConnectType").ItemIndex(), 2);
                  Type(f, "7");
                  f.Get<TRadioGroup>("ConnectType").UserSelect(1);
                  Cancel(f);
                },
                "Połącz łamaną"),
            mrCancel);
  EXPECT_DOUBLE_EQ(TopologyValues().JoinDistance, 1.5);
  EXPECT_EQ(TopologyValues().JoinType, kJoinStar);
}

TEST_F(TopoCmdsTest, TopologyWindowOpensWithTwoHundredthsAndBothBoxesAndKeepsWhatOkAccepted) {
  EXPECT_EQ(Show<TDCTopologiaD>(
                [](TForm& f) {
                  EXPECT_EQ(f.ClientWidth(), 264);
                  EXPECT_EQ(f.ClientHeight(), 158);
                  EXPECT_EQ(f.ActiveControl(), f.FindComponent("RadiusE"));
                  EXPECT_EQ(Radius(f), "0.02");
                  EXPECT_TRUE(f.Get<TCheckBox>("BreakCB").Checked());
                  EXPECT_TRUE(f.Get<TCheckBox>("AvCB").Checked());
                  EXPECT_EQ(f.Get<TCheckBox>("BreakCB").Caption(), "Punkty przecięcia dzielą ");
                  EXPECT_EQ(f.Get<TCheckBox>("AvCB").Caption(), "Uśredniać blisko leżące punkty przecięcia");
                  EXPECT_EQ(f.Get<TLabel>("Label2").Caption(), "[m]");
                  EXPECT_EQ(f.Get<TBitBtn>("BitBtn3").Caption(), "&Pomoc");
                  Type(f, "0.5");
                  f.Get<TCheckBox>("BreakCB").Click();
                  Ok(f);
                },
                "Topologia"),
            mrOk);
  EXPECT_DOUBLE_EQ(TopologyValues().TopologyDistance, 0.5);
  EXPECT_FALSE(TopologyValues().Split);
  EXPECT_TRUE(TopologyValues().Average);
  EXPECT_EQ(Show<TDCTopologiaD>(
                [](TForm& f) {
                  EXPECT_EQ(Radius(f), "0.5");
                  EXPECT_FALSE(f.Get<TCheckBox>("BreakCB").Checked());
                  EXPECT_TRUE(f.Get<TCheckBox>("AvCB").Checked());
                  Cancel(f);
                },
                "Topologia"),
            mrCancel);
}

// Only digits, the full stop and Backspace reach the distance fields.
TEST_F(TopoCmdsTest, MinusCommaAndLettersAreIgnoredInBothDistanceFields) {
  const auto check = [](TForm& f) {
    const std::string start = Radius(f);
    auto& e = f.Get<TEdit>("RadiusE");
    e.SetFocus();
    for (const char* key : {"-", ",", "e", "x"}) {
      e.SendText(key);
      EXPECT_EQ(Radius(f), start) << key;
    }
    Type(f, "-1,25e3");
    EXPECT_EQ(Radius(f), "1253");
    Cancel(f);
  };
  EXPECT_EQ(Show<TConnectPolyLineD>(check, "Połącz łamaną"), mrCancel);
  EXPECT_EQ(Show<TDCTopologiaD>(check, "Topologia"), mrCancel);
}

// A distance that is no number (a lone full stop) keeps either window open
// and keeps nothing.
TEST_F(TopoCmdsTest, ADistanceThatIsNoNumberKeepsTheWindowOpen) {
  const auto fill = [](TForm& f) {
    Type(f, ".");
    Ok(f);
    EXPECT_EQ(f.ModalResult(), mrNone);
    EXPECT_EQ(f.ActiveControl(), f.FindComponent("RadiusE"));
    Cancel(f);
  };
  EXPECT_EQ(Show<TConnectPolyLineD>(fill, "Połącz łamaną", 1), mrCancel);
  EXPECT_EQ(Show<TDCTopologiaD>(fill, "Topologia", 1), mrCancel);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Błąd: Odległość musi być liczbą.", "Błąd: Odległość musi być liczbą."}));
  EXPECT_DOUBLE_EQ(TopologyValues().JoinDistance, 0.0);
  EXPECT_DOUBLE_EQ(TopologyValues().TopologyDistance, 0.02);
}

// Averaging needs a distance above zero; without averaging 0 is taken.
TEST_F(TopoCmdsTest, AveragingWithDistanceZeroIsRefusedAndWithoutAveragingTaken) {
  EXPECT_EQ(Show<TDCTopologiaD>(
                [](TForm& f) {
                  Type(f, "0");
                  Ok(f);
                  EXPECT_EQ(f.ModalResult(), mrNone);
                  EXPECT_EQ(f.ActiveControl(), f.FindComponent("RadiusE"));
                  f.Get<TCheckBox>("AvCB").Click();
                  Ok(f);
                },
                "Topologia", 1),
            mrOk);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Błąd: Odległość musi być większa od zera."}));
  EXPECT_DOUBLE_EQ(TopologyValues().TopologyDistance, 0.0);
  EXPECT_FALSE(TopologyValues().Average);
}

TEST_F(TopoCmdsTest, EnterIsOkEscapeCancelsAndTabFollowsTheScreen) {
  EXPECT_EQ(Show<TConnectPolyLineD>(
                [](TForm& f) {
                  Type(f, "2");
                  f.Get<TEdit>("RadiusE").SendKey(VK_RETURN);
                },
                "Połącz łamaną"),
            mrOk);
  EXPECT_DOUBLE_EQ(TopologyValues().JoinDistance, 2.0);
  EXPECT_EQ(Show<TDCTopologiaD>(
                [](TForm& f) {
                  Type(f, "3");
                  f.Get<TEdit>("RadiusE").SendKey(VK_ESCAPE);
                },
                "Topologia"),
            mrCancel);
  EXPECT_DOUBLE_EQ(TopologyValues().TopologyDistance, 0.02);

  struct Case {
    bool topology;
    std::vector<std::string> order;
  };
  const Case cases[] = {
      {false, {"ConnectType", "BitBtn1", "BitBtn2", "RadiusE"}},
      {true, {"BreakCB", "AvCB", "BitBtn1", "BitBtn2", "BitBtn3", "RadiusE"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.topology ? "Topologia" : "Połącz łamaną");
    std::vector<std::string> order;
    const auto walk = [&](TForm& f) {
      f.Get<TEdit>("RadiusE").SetFocus();
      for (std::size_t i = 0; i < c.order.size(); ++i) {
        auto* focused = dynamic_cast<TWinControl*>(f.ActiveControl());
        ASSERT_NE(focused, nullptr);
        focused->SendKey(VK_TAB);
        order.push_back(f.ActiveControl() != nullptr ? f.ActiveControl()->Name() : "");
      }
      Cancel(f);
    };
    if (c.topology)
      Show<TDCTopologiaD>(walk, "Topologia");
    else
      Show<TConnectPolyLineD>(walk, "Połącz łamaną");
    EXPECT_EQ(order, c.order);
  }
}

// Each join type of the window reaches its join; the join is one undo step
// that puts both lines back.
TEST_F(TopoCmdsTest, JoinCommandJoinsByTheChosenTypeInOneUndoStep) {
  struct Case {
    int type;
    TRealPoint meet;  // where the two ends meet
  };
  // The end (10, 10) of the first line and the start (11, 10.4) of the
  // second lie 1.08 apart; the second line runs along Y = 10.4.
  TEGraphObj* a = AddLine(0, 0, 10, 10);
  TEGraphObj* b = AddLine(11, 10.4, 20, 10.4);
  const Case cases[] = {{kJoinByAverage, {10.5, 10.2}}, {kJoinAtCrossing, {10.4, 10.4}}, {kJoinStar, {10.5, 10.2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    responder->AnswerForm(
        [&](TForm& f) {
          Type(f, "2");
          f.Get<TRadioGroup>("ConnectType").UserSelect(c.type);
          Ok(f);
        },
        "Połącz łamaną");
    view->CmdConnectPolylines();
    ASSERT_EQ(Undo().Position(), 1);
    EXPECT_EQ(Undo().Operation(0)->GetName(), "Modyfikacja bloku");
    TNELinia* ja = TopoLine(block->Member(0));
    TNELinia* jb = TopoLine(block->Member(1));
    ASSERT_NE(ja, nullptr);
    ASSERT_NE(jb, nullptr);
    EXPECT_NEAR(ja->P2.X, c.meet.X, 1e-9);
    EXPECT_NEAR(ja->P2.Y, c.meet.Y, 1e-9);
    EXPECT_NEAR(jb->P1.X, c.meet.X, 1e-9);
    EXPECT_NEAR(jb->P1.Y, c.meet.Y, 1e-9);
    Undo().Undo(1);
    EXPECT_EQ(Undo().Position(), 0);
    EXPECT_EQ(block->MemberList(), (std::vector<TEGraphObj*>{a, b}));
    EXPECT_DOUBLE_EQ(TopoLine(a)->P2.X, 10);
    EXPECT_DOUBLE_EQ(TopoLine(b)->P1.Y, 10.4);
  }
}

// The topology with the window's first values cuts two crossing lines into
// four; one undo puts the two back. A cancelled window changes nothing.
TEST_F(TopoCmdsTest, TopologyCommandCutsCrossingLinesInOneUndoStep) {
  AddLine(0, 0, 10, 10);
  AddLine(0, 10, 10, 0);
  responder->AnswerCancel();
  view->CmdBuildTopology();
  EXPECT_EQ(Count(), 2);
  EXPECT_EQ(Undo().Count(), 0);

  responder->AnswerForm([](TForm& f) { Ok(f); }, "Topologia");
  view->CmdBuildTopology();
  EXPECT_EQ(Count(), 4);
  ASSERT_EQ(Undo().Count(), 1);
  Undo().Undo(1);
  EXPECT_EQ(Count(), 2);
}

// Both commands refuse a block holding an element of a read-only sublayer,
// or an element of a topographic object, before their window opens, even
// when that element would not be touched; nothing changes.
TEST_F(TopoCmdsTest, JoinRefusesReadOnlyAndObjectMembersAsTopologyDoes) {
  AddLine(0, 0, 10, 10);
  AddLine(10.5, 10, 20, 10);
  auto* other = AddLayer<TPodwarstwaLiniowa>(1, "TYLKO");
  ASSERT_NE(other, nullptr);
  auto* far = new TLinia(TRealPoint{90, 190}, TRealPoint{95, 195});
  other->AddObject(far);
  BlockManager().AddToActiveBlock(far, other);
  other->SetFlag(kNodeReadOnly);

  const std::function<void()> commands[] = {[&] { view->CmdConnectPolylines(); },
                                            [&] { view->CmdBuildTopology(); }};
  for (const auto& command : commands) {
    try {
      command();
      ADD_FAILURE() << "no refusal";
    } catch (const ETvError& E) {
      EXPECT_STREQ(E.what(), "Blok zawiera elementy z warstwy tylko do odczytu");
    }
  }
  EXPECT_TRUE(Forms().empty());
  EXPECT_EQ(Count(), 2);
  EXPECT_DOUBLE_EQ(TopoLine(block->Member(0))->P2.X, 10);
  EXPECT_EQ(Undo().Count(), 0);

  // Elements of a topographic object, in a view whose object test says so.
  auto objects = std::make_unique<ObjectView>();
  lines->Layer()->LayerNumber = 3;
  BlockManager().NewBlock("", objects.get());
  BlockManager().AddToActiveBlock(lines->GetObjectAt(0), lines);
  BlockManager().AddToActiveBlock(lines->GetObjectAt(1), lines);
  const std::function<void()> onObjects[] = {[&] { objects->CmdConnectPolylines(); },
                                             [&] { objects->CmdBuildTopology(); }};
  for (const auto& command : onObjects) {
    try {
      command();
      ADD_FAILURE() << "no refusal";
    } catch (const ETvError& E) {
      EXPECT_STREQ(E.what(), "Blok zawiera elementy należące do obiektów");
    }
  }
  EXPECT_TRUE(Forms().empty());
  EXPECT_EQ(Count(), 2);
  BlockManager().RemoveBlocksOfView(*objects);
}
