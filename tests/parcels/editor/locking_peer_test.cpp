// Locking parcels for editing with a second workstation on the base (the
// helper program lockpeer, client 2): a name the other holds, a parcel the
// other changed since it was loaded and a full lock table each refuse the
// whole request with its report, leaving the edit set, the states and the
// lock file as they were; names of a workstation that died do not refuse;
// releasing, switching editing off and closing the document give every name
// back. Numbers of the parcel tools: a placed new number and the number of a
// deleted parcel stay locked against the other until the release; numbers
// the other holds, or no room in the lock table, refuse a new number. The
// group is the small base of the group tests, loaded whole:
//
//   1-4 --- 1-3 --- 1-6 --- 1-8
//    | 2-1   |  2-2  |  2-3  |        1-9 alone at (50, 50)
//   1-1 --- 1-2 --- 1-5 --- 1-7
//
// A request for 2-1 takes 2-2 in with it (they share 1-2 / 1-3), and the
// points 1-1 to 1-6.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "cadastre/group/lots_fixture.h"
#include "cadastre/load/selwindow.h"
#include "cadbase/locks/lockmanager.h"
#include "cadbase/services/lotmodel.h"
#include "common/fail.h"
#include "common/peer_process.h"
#include "controls/edits/numedit.h"
#include "controls/grid/datagrid.h"
#include "controls/toolbars/toolbarbutton.h"
#include "foundation/containers/sortedlist.h"
#include "parcels/editor/editset.h"
#include "parcels/editor/etobject.h"
#include "parcels/editor/locking.h"
#include "parcels/windows/generlotnamewnd.h"
#include "parcels/windows/lockwnd.h"
#include "parcels/windows/textpalette.h"
#include "parcels/windows/unity_answer.h"
#include "parcels/windows/unitywnd.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "view/tools/pointtools.h"
#include "view/tools/texttools.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace locking_peer_test {

using namespace platform;

const char kAllPeerPoints[] = "lockpts 1-1 1-2 1-3 1-4 1-5 1-6 1-7 1-8 1-9";
const char kAllPeerLots[] = "locklots 2-1 2-2 2-3";

class LockingPeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scene.LoadAll();
    ASSERT_NE(scene.Group->LoadedLots(), nullptr);
    ASSERT_EQ(scene.Group->LoadedLots()->Count(), 3);
    editor = dynamic_cast<TETObject*>(&scene.Group->Editor());
    ASSERT_NE(editor, nullptr) << "the parcel operations are installed";
    ASSERT_EQ(peer.Ask("openws " + scene.Dir.Path()), "ok 0");
  }

  // The parcels of these numbers requested as the pointing command does.
  bool LockLots(const std::vector<std::string>& Numbers) {
    TIntList records;
    for (const std::string& n : Numbers) records.Add(scene.Lot(n)->RecNo);
    records.Sort();
    TEditRequest request;
    request.LotRecords = &records;
    return LockForEditing(*editor, request);
  }

  // The names this workstation holds in the lock file, sorted: "lots:
  // 2-1 2-2 / points: 1-1 ...".
  std::string OwnNames() const {
    TLockManager& manager = *scene.Group->Base().LockManager;
    std::vector<std::string> lots;
    std::vector<std::string> points;
    EXPECT_TRUE(manager.ReadLotLocks(lots));
    EXPECT_TRUE(manager.ReadPointLocks(points));
    std::sort(lots.begin(), lots.end());
    std::sort(points.begin(), points.end());
    std::string text = "lots:";
    for (const std::string& n : lots) text += " " + n;
    text += " / points:";
    for (const std::string& n : points) text += " " + n;
    return text;
  }

  // The edit set and every state: "points <bits> <states> / lots <bits>
  // <states> / connections <states>".
  std::string EditSet() const {
    const TObjList& points = *scene.Group->LoadedPoints();
    const TObjList& lots = *scene.Group->LoadedLots();
    const TObjList& connections = *scene.Group->LoadedConnections();
    std::string text = "points ";
    for (std::int32_t i = 0; i < points.Count(); ++i) text += editor->EditPoints.Get(i) != 0 ? '1' : '0';
    text += ' ';
    for (std::int32_t i = 0; i < points.Count(); ++i) text += std::to_string(points.ItemAs<TMPointG>(i)->State);
    text += " / lots ";
    for (std::int32_t i = 0; i < lots.Count(); ++i) text += editor->EditLots.Get(i) != 0 ? '1' : '0';
    text += ' ';
    for (std::int32_t i = 0; i < lots.Count(); ++i) text += std::to_string(lots.ItemAs<TMLot>(i)->State);
    text += " / connections";
    for (std::int32_t i = 0; i < connections.Count(); ++i)
      text += " " + std::to_string(connections.ItemAs<TMConnection>(i)->State());
    return text;
  }

  // The state of the parcel of that number.
  std::uint8_t LotState(const std::string& Number) const { return scene.Lot(Number)->State; }

  TLotsScene scene;
  PeerProcess peer{HELPER_LOCKPEER};
  TETObject* editor = nullptr;
};

// The peer holds a corner of 2-1: the lock window names the points held, and
// nothing joins the edit set or the lock file, the parcels included.
TEST_F(LockingPeerTest, APointThePeerHoldsRefusesTheWholeRequest) {
  ASSERT_EQ(peer.Ask("lockpts 1-2"), "ok 1 0");
  const std::string before = EditSet();
  TScriptedResponder responder(Fail);
  std::string message;
  responder.AnswerForm(
      [&](TForm& f) {
        auto& w = dynamic_cast<TLockWindow&>(f);
        message = w.Info->Caption();
        w.BitBtn1->Click();
      },
      kLockWindowCaption);
  EXPECT_FALSE(LockLots({"2-1"}));
  EXPECT_EQ(responder.Pending(), 0);
  EXPECT_EQ(responder.Shown().size(), 1u) << "no parcel was held: one window, for the points";
  EXPECT_EQ(message, "1 punktów było już wcześniej zablokowane");
  EXPECT_EQ(EditSet(), before);
  EXPECT_EQ(OwnNames(), "lots: / points:");
  EXPECT_TRUE(scene.View.Redraws.empty());
  // The peer can take the parcels: nothing of this workstation holds them.
  EXPECT_EQ(peer.Ask("locklots 2-1 2-2"), "ok 1 0");
}

// The peer moved 2-1's parcel point after this workstation loaded it: the
// unity window lists it, and nothing is locked.
TEST_F(LockingPeerTest, AParcelThePeerChangedOpensTheUnityWindow) {
  ASSERT_EQ(peer.Ask("movelot 2-1"), "ok 0");
  const std::string before = EditSet();
  TScriptedResponder responder(Fail);
  std::vector<std::string> listed, others;
  AnswerUnityWindow(responder, listed, others);
  EXPECT_FALSE(LockLots({"2-1"}));
  EXPECT_EQ(responder.Pending(), 0);
  EXPECT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(listed, std::vector<std::string>{"2-1"});
  EXPECT_EQ(EditSet(), before);
  EXPECT_EQ(OwnNames(), "lots: / points:");
}

// This workstation's slot of the lock table has room for 2-1 with its
// neighbour and their points (172 bytes) but not for everything loaded (258
// bytes): the message comes once, nothing of the request is locked, and the
// command queues no drawing. With room again the same command locks every
// loaded parcel and point.
TEST_F(LockingPeerTest, AFullLockTableRefusesEverythingOnce) {
  TLockManager& manager = *scene.Group->Base().LockManager;
  const std::int32_t fillers = (kLockSlotDataSize - 176) / kLockPointEntrySize;
  std::vector<std::string> names;
  for (std::int32_t i = 0; i < fillers; ++i) names.push_back("Z" + std::to_string(i));
  ASSERT_TRUE(manager.LockPointNames(names));
  const std::string before = EditSet();
  TToolbarButton button;
  {
    TScriptedResponder responder(Fail);
    responder.AnswerMessageBox(IDOK);
    editor->LockSelectedLots(button);
    EXPECT_EQ(responder.Pending(), 0);
    ASSERT_EQ(responder.Shown().size(), 1u);
    EXPECT_EQ(responder.Shown()[0].kind, TModalKind::MessageBox);
    EXPECT_EQ(responder.Shown()[0].caption, "Błąd");
    EXPECT_EQ(responder.Shown()[0].text, "Zbyt dużo działek i punktów do zablokowania");
    EXPECT_EQ(responder.Shown()[0].flags & MB_ICONERROR, MB_ICONERROR);
  }
  EXPECT_EQ(EditSet(), before);
  std::vector<std::string> points;
  std::vector<std::string> lots;
  ASSERT_TRUE(manager.ReadPointLocks(points));
  ASSERT_TRUE(manager.ReadLotLocks(lots));
  EXPECT_EQ(points.size(), static_cast<std::size_t>(fillers)) << "none of the request's points";
  EXPECT_TRUE(lots.empty());
  EXPECT_TRUE(scene.View.Redraws.empty());

  ASSERT_TRUE(manager.UnlockAllPoints());
  {
    TScriptedResponder responder(Fail);
    editor->LockSelectedLots(button);
    EXPECT_TRUE(responder.Shown().empty());
  }
  EXPECT_EQ(OwnNames(), "lots: 2-1 2-2 2-3 / points: 1-1 1-2 1-3 1-4 1-5 1-6 1-7 1-8 1-9");
  EXPECT_EQ(EditSet().substr(0, 16), "points 111111111");
  // The free point is met by no connection, every other by two or more.
  for (int i = 1; i <= 9; ++i) EXPECT_EQ(scene.Point("1-" + std::to_string(i))->State, i == 9 ? 2 : 1) << i;
  for (const char* n : {"2-1", "2-2", "2-3"}) EXPECT_EQ(LotState(n), 1) << n;
  ASSERT_EQ(scene.View.Redraws.size(), 1u);
  EXPECT_EQ(scene.View.Redraws[0], scene.Group.get());
}

// The peer took names and died without giving them back: its slot is dead
// and refuses nothing.
TEST_F(LockingPeerTest, NamesOfAPeerThatDiedDoNotRefuse) {
  ASSERT_EQ(peer.Ask("lockpts 1-2 1-3"), "ok 1 0");
  ASSERT_EQ(peer.Ask("locklots 2-1"), "ok 1 0");
  peer.Kill();
  TScriptedResponder responder(Fail);
  EXPECT_TRUE(LockLots({"2-1"}));
  EXPECT_TRUE(responder.Shown().empty());
  EXPECT_EQ(OwnNames(), "lots: 2-1 2-2 / points: 1-1 1-2 1-3 1-4 1-5 1-6");
  EXPECT_EQ(LotState("2-1"), 1);
  EXPECT_EQ(LotState("2-2"), 1);
  EXPECT_EQ(LotState("2-3"), 0);
}

// A parcel discarded in the editor (state 4) is not locked by a request for
// everything, and keeps its state; its points are locked with the others.
// A second request over what is locked asks nothing and changes nothing.
TEST_F(LockingPeerTest, DiscardedParcelsAndSecondRequestsLockNothingNew) {
  {
    std::unique_lock hold(scene.Group->Lock());
    scene.Lot("2-3")->State = 4;
  }
  TScriptedResponder responder(Fail);
  TToolbarButton button;
  editor->LockSelectedLots(button);
  EXPECT_EQ(OwnNames(), "lots: 2-1 2-2 / points: 1-1 1-2 1-3 1-4 1-5 1-6 1-7 1-8 1-9");
  EXPECT_EQ(LotState("2-3"), 4);
  const std::string locked = EditSet();
  const std::string names = OwnNames();
  EXPECT_TRUE(LockLots({"2-1", "2-2"}));
  editor->LockSelectedLots(button);
  EXPECT_TRUE(responder.Shown().empty());
  EXPECT_EQ(EditSet(), locked);
  EXPECT_EQ(OwnNames(), names);
}

// After each way out of editing the peer can lock every name again.
TEST_F(LockingPeerTest, EveryWayOutOfEditingGivesTheNamesBack) {
  const struct {
    const char* Name;
    std::function<void(TETObject&)> Leave;
  } cases[] = {
      {"release (303)",
       [](TETObject& E) {
         TToolbarButton button;
         E.ReleaseLocks(button);
       }},
      {"editing switched off", [](TETObject& E) { EXPECT_TRUE(E.CancelEdit()); }},
      {"document closed", [](TETObject& E) { E.EndEdit(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TScriptedResponder responder(Fail);
    TToolbarButton button;
    editor->LockSelectedLots(button);
    ASSERT_EQ(OwnNames(), "lots: 2-1 2-2 2-3 / points: 1-1 1-2 1-3 1-4 1-5 1-6 1-7 1-8 1-9");
    EXPECT_EQ(peer.Ask("lockpts 1-9"), "ok 0 0") << "held by this workstation";
    c.Leave(*editor);
    EXPECT_TRUE(responder.Shown().empty());
    EXPECT_EQ(OwnNames(), "lots: / points:");
    EXPECT_EQ(peer.Ask(kAllPeerPoints), "ok 1 0");
    EXPECT_EQ(peer.Ask(kAllPeerLots), "ok 1 0");
    EXPECT_EQ(peer.Ask("unlockall"), "ok 1 1");
  }
}

// The selection window (317): cancelled, nothing happens; 2-3 alone chosen,
// it is locked with the neighbour that shares a connection with it.
TEST_F(LockingPeerTest, TheSelectionWindowLocksTheChosenParcels) {
  TToolbarButton button;
  const std::string before = EditSet();
  {
    TScriptedResponder responder(Fail);
    responder.AnswerCancel();
    editor->LockLotsInSelectionWindow(button);
    EXPECT_EQ(responder.Pending(), 0);
  }
  EXPECT_EQ(EditSet(), before);
  EXPECT_EQ(OwnNames(), "lots: / points:");
  {
    TScriptedResponder responder(Fail);
    responder.AnswerForm(
        [](TForm& f) {
          auto& w = dynamic_cast<TSelWindow&>(f);
          // The window starts with every loaded parcel chosen: emptied
          // first, then one parcel chosen.
          w.DeleteButton->Click();
          w.EditTxt->SetFocus();
          w.EditTxt->SetText("");
          w.EditTxt->SendText("2-3");
          w.EditTxt->SendKey(VK_RETURN);
          w.BitBtn1->Click();
        },
        TSelWindow::kCaption);
    editor->LockLotsInSelectionWindow(button);
    EXPECT_EQ(responder.Pending(), 0);
    EXPECT_EQ(responder.Shown().size(), 1u);
  }
  EXPECT_EQ(OwnNames(), "lots: 2-2 2-3 / points: 1-2 1-3 1-5 1-6 1-7 1-8");
  EXPECT_EQ(LotState("2-1"), 0);
  EXPECT_EQ(LotState("2-2"), 1);
  EXPECT_EQ(LotState("2-3"), 1);
}


// --- Numbers of new and deleted parcels ---------------------------------------------------------

// A new parcel placed keeps its number locked against the peer until the
// edit set is released; the number is free for the peer afterwards.
TEST_F(LockingPeerTest, APlacedNewNumberStaysLockedUntilTheRelease) {
  ASSERT_TRUE(LockLots({"2-1"}));
  TScriptedResponder responder(Fail);
  responder.AnswerForm(
      [](TForm& f) {
        dynamic_cast<TAddLotWnd&>(f).LotName->SetText("7/5");
        f.SetModalResult(mrOk);
      },
      kAddLotCaption);
  {
    std::unique_ptr<TWskNapisKrzyz> tool = editor->AskNewLot();
    ASSERT_NE(tool, nullptr);
    tool->X = 40;
    tool->Y = 40;
    EXPECT_TRUE(tool->OnPoint(tool.get()));
  }
  EXPECT_EQ(LotState("7/5"), 2);
  EXPECT_EQ(OwnNames().substr(0, 20), "lots: 2-1 2-2 7/5 / ");
  EXPECT_EQ(peer.Ask("locklots 7/5"), "ok 0 0") << "held by this workstation";
  responder.AnswerMessageBox(IDYES);
  EXPECT_TRUE(editor->ReleaseLocks(true));
  EXPECT_EQ(peer.Ask("locklots 7/5"), "ok 1 0");
}

// A parcel of the base deleted in the editor stays in the base until it is
// written: its number stays locked against the peer until the release.
TEST_F(LockingPeerTest, ADeletedParcelStaysLockedUntilTheRelease) {
  ASSERT_TRUE(LockLots({"2-1"}));
  const TObjList& lots = *scene.Group->LoadedLots();
  std::int32_t index = 0;
  while (index < lots.Count() && lots.ItemAs<TMLot>(index)->Number != "2-1") ++index;
  editor->Modified = true;
  editor->MarkLotDeleted(index);
  EXPECT_EQ(LotState("2-1"), 3);
  EXPECT_EQ(peer.Ask("locklots 2-1"), "ok 0 0") << "held by this workstation";
  TScriptedResponder responder(Fail);
  responder.AnswerMessageBox(IDYES);
  EXPECT_TRUE(editor->ReleaseLocks(true));
  EXPECT_EQ(LotState("2-1"), 0);
  EXPECT_EQ(peer.Ask("locklots 2-1"), "ok 1 0");
}

// Numbers the peer holds: adding one opens the lock window, replacing by a
// list holding one opens it with the count; neither changes the parcels, the
// states or the names this workstation holds.
TEST_F(LockingPeerTest, NewNumbersThePeerHoldsAreRefused) {
  ASSERT_TRUE(LockLots({"2-1"}));
  {
    // 2-1 is picked by its inner point: its number has a leader.
    std::unique_lock hold(scene.Group->Lock());
    TMLot& lot = *scene.Lot("2-1");
    lot.X = 5;
    lot.Y = 5;
    lot.Justification = -5;
  }
  ASSERT_EQ(peer.Ask("locklots 2-7 2-8"), "ok 1 0");
  const std::string before = EditSet();
  const std::string names = OwnNames();
  TScriptedResponder responder(Fail);
  std::vector<std::string> messages;
  auto answerLockWindow = [&] {
    responder.AnswerForm(
        [&](TForm& f) {
          auto& w = dynamic_cast<TLockWindow&>(f);
          messages.push_back(w.Info->Caption());
          w.BitBtn1->Click();
        },
        kLockWindowCaption);
  };
  answerLockWindow();
  EXPECT_FALSE(editor->TakeNewLotNumber("2-7"));

  responder.AnswerForm(
      [](TForm& f) {
        auto& w = dynamic_cast<TGenerLotNameWnd&>(f);
        w.Grid->SetRowCount(3);
        w.Grid->SetCells(0, 1, "2-9");
        w.Grid->SetCells(0, 2, "2-8");
        w.BitBtn1->Click();
      },
      kGenerLotNameCaption);
  answerLockWindow();
  TWskKoloKrzyz pick(0, nullptr);
  editor->ReplaceLotDone(pick, TRealPoint{5, 5}, TRealPoint{1, 1});
  EXPECT_EQ(pick.Nested, nullptr);

  EXPECT_EQ(responder.Pending(), 0);
  EXPECT_EQ(messages, (std::vector<std::string>{"Działka o tym numerze jest już zablokowana",
                                                "1 działek było już wcześniej zablokowane"}));
  EXPECT_EQ(EditSet(), before);
  EXPECT_EQ(OwnNames(), names);
  EXPECT_TRUE(editor->NewLotNumbers.empty());
}


// No room left in this workstation's slot for one more parcel name: adding
// a number says so and changes nothing.
TEST_F(LockingPeerTest, AFullLockTableRefusesANewNumber) {
  ASSERT_TRUE(LockLots({"2-1"}));
  TLockManager& manager = *scene.Group->Base().LockManager;
  // 2-1 and 2-2 with their six points take 172 bytes; what the fillers
  // leave is less than one parcel name.
  std::vector<std::string> names;
  for (std::uint32_t i = 0; i < (kLockSlotDataSize - 172) / kLockPointEntrySize; ++i)
    names.push_back("Z" + std::to_string(i));
  ASSERT_TRUE(manager.LockPointNames(names));
  ASSERT_FALSE(manager.HasRoom(0, 1));
  const std::string before = EditSet();
  std::vector<std::string> lots;
  TScriptedResponder responder(Fail);
  responder.AnswerMessageBox(IDOK);
  EXPECT_FALSE(editor->TakeNewLotNumber("2-7"));
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].text, "Zbyt dużo działek do zablokowania");
  EXPECT_EQ(responder.Shown()[0].caption, "Błąd");
  EXPECT_EQ(EditSet(), before);
  ASSERT_TRUE(manager.ReadLotLocks(lots));
  std::sort(lots.begin(), lots.end());
  EXPECT_EQ(lots, (std::vector<std::string>{"2-1", "2-2"}));
}

}  // namespace locking_peer_test
