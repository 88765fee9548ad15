// The parcel editor: releasing the edit set (every state back as loaded,
// the hidden connection slots restored, moved numbers back, the question
// when something was changed, the name locks given back and a failed
// release said), the degrees of the points, the edit toolbar's enabling,
// switching editing on and off from the toolbar and ending it with the
// document window.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cadastre/group/lotsdb.h"
#include "cadastre/group/lotsview.h"
#include "cadastre/view/example_window.h"
#include "cadbase/database.h"
#include "cadbase/loading/dataservice.h"
#include "cadbase/locks/lockmanager.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/lotsservice.h"
#include "cadbase/services/pointsservice.h"
#include "cadbase/small_base.h"
#include "common/fail.h"
#include "common/scratch_folder.h"
#include "controls/toolbars/toolbar.h"
#include "controls/toolbars/toolbarbutton.h"
#include "foundation/containers/objlist.h"
#include "foundation/users/users.h"
#include "parcels/editor/editor_fixture.h"
#include "parcels/editor/editset.h"
#include "parcels/editor/etobject.h"
#include "platform/files/faultinject.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/forms/dialogs.h"
#include "shell/config/config.h"
#include "shell/document/cadastral.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace editor_test {

using namespace platform;

using EditorTest = editor_fixture::EditorFixture;

// --- Release ------------------------------------------------------------------------------------

// Each edit state goes back as loaded: connections 2/4 to 1, 3/5 to 0, 6 to
// 1, 7 to 0, 8/9 to 10, the others kept; parcels 1 and 3 to 0, 2 to 4 (a
// new parcel is discarded); points to 0; a slot of a deleted connection
// (v <= -2) holds the connection again. Nothing changed: nothing asked,
// the sets cleared and sized, the degrees dropped, the view redrawn in
// full after the default tool, the names given back.
TEST_F(EditorTest, ReleaseTurnsEveryStateBackAsLoaded) {
  const struct {
    std::uint8_t From, To;
  } connections[] = {{0, 0}, {1, 1}, {2, 1}, {3, 0}, {4, 1}, {5, 0}, {6, 1}, {7, 0}, {8, 10}, {9, 10}, {10, 10}};
  const struct {
    std::uint8_t From, To;
  } lots[] = {{0, 0}, {1, 0}, {2, 4}, {3, 0}, {4, 4}};
  for (const auto& c : connections) {
    SCOPED_TRACE(testing::Message() << "connection state " << int(c.From));
    for (const auto& l : lots) {
      SCOPED_TRACE(testing::Message() << "parcel state " << int(l.From));
      LockNames();
      MarkAll();
      const std::int32_t hidden = 3;
      const std::int32_t slot = SlotOf(hidden);
      ASSERT_GE(slot, 0);
      {
        std::unique_lock lock(group_->Lock());
        Connection(0).SetState(c.From);
        Lot(1).State = l.From;
        Table().Slots.Put(slot, THashTable::HiddenSlot(hidden));
      }
      TScriptedResponder responder(Fail);
      const int redraws = fake_->Redraws;
      EXPECT_TRUE(editor_->ReleaseLocks(true));
      EXPECT_TRUE(responder.Shown().empty());
      EXPECT_EQ(Connection(0).State(), c.To);
      EXPECT_EQ(Lot(1).State, l.To);
      EXPECT_EQ(Lot(0).State, 0);
      EXPECT_EQ(Table().Slots.Get(slot), hidden);
      for (std::int32_t i = 0; i < Points().Count(); ++i) EXPECT_EQ(Point(i).State, 0) << Point(i).Number;
      for (std::int32_t i = 0; i < 9; ++i) EXPECT_EQ(editor_->EditPoints.Get(i), 0) << i;
      for (std::int32_t i = 0; i < 3; ++i) EXPECT_EQ(editor_->EditLots.Get(i), 0) << i;
      EXPECT_EQ(editor_->EditPoints.BitCount(), 9);
      EXPECT_EQ(editor_->EditLots.BitCount(), 3);
      EXPECT_FALSE(editor_->PointDegrees.has_value());
      EXPECT_EQ(fake_->Redraws, redraws + 1);
      EXPECT_FALSE(fake_->BusyNow);
      EXPECT_TRUE(HeldLots({"2-1"}).empty());
      EXPECT_TRUE(HeldPoints({"1-1"}).empty());
      // The next row starts as loaded.
      std::unique_lock lock(group_->Lock());
      Connection(0).SetState(1);
      Lot(1).State = 0;
    }
  }
}

// With something changed the release asks first (Yes, No, Cancel, empty
// caption); only Yes releases, No and Cancel keep the set, every state, the
// moved snapshots, Modified and the names.
TEST_F(EditorTest, ReleaseQuestionOnlyYesReleases) {
  const struct {
    int Answer;
    bool Released;
  } rows[] = {{IDNO, false}, {IDCANCEL, false}, {IDYES, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Answer);
    LockNames();
    MarkAll();
    {
      std::unique_lock lock(group_->Lock());
      Connection(2).SetState(2);
    }
    editor_->MovedLots.emplace_back(Lot(0), 0);
    editor_->Modified = true;
    TScriptedResponder responder(Fail);
    responder.AnswerMessageBox(row.Answer);
    EXPECT_EQ(editor_->ReleaseLocks(true), row.Released);
    ASSERT_EQ(responder.Shown().size(), 1u);
    EXPECT_EQ(responder.Shown()[0].text,
              "Usunięcie blokady spowoduje anulowanie wszystkich zmian. Kontynuować ?");
    EXPECT_EQ(responder.Shown()[0].caption, "");
    EXPECT_EQ(responder.Shown()[0].flags & 0xF, MB_YESNOCANCEL);
    EXPECT_EQ(editor_->Modified, !row.Released);
    EXPECT_EQ(Connection(2).State(), row.Released ? 1 : 2);
    EXPECT_EQ(Lot(0).State, row.Released ? 0 : 1);
    EXPECT_EQ(editor_->EditLots.Get(0) != 0, !row.Released);
    EXPECT_EQ(editor_->MovedLots.size(), row.Released ? 0u : 1u);
    EXPECT_EQ(HeldLots({"2-1"}).empty(), row.Released);
    // The next row starts from nothing locked.
    editor_->Modified = false;
    ASSERT_TRUE(editor_->ReleaseLocks(true));
  }
}

// A number moved twice comes back to where it was loaded, with its
// justification; without restoring the snapshots are only dropped.
TEST_F(EditorTest, NumberMovedTwiceComesBackToItsLoadedPlace) {
  for (const bool restore : {true, false}) {
    SCOPED_TRACE(restore);
    MarkAll();
    TMLot& lot = Lot(1);
    const TMLot loaded = lot;
    auto move = [&](double D, std::int8_t J) {
      editor_->MovedLots.emplace_back(lot, 1);
      lot.X += D;
      lot.Y -= D;
      lot.NumberX += 2 * D;
      lot.NumberY += 3 * D;
      lot.Justification = J;
    };
    move(1.5, 4);
    move(7.25, -6);
    const TMLot moved = lot;
    TScriptedResponder responder(Fail);
    ASSERT_TRUE(editor_->ReleaseLocks(restore));
    const TMLot& expected = restore ? loaded : moved;
    EXPECT_EQ(lot.X, expected.X);
    EXPECT_EQ(lot.Y, expected.Y);
    EXPECT_EQ(lot.NumberX, expected.NumberX);
    EXPECT_EQ(lot.NumberY, expected.NumberY);
    EXPECT_EQ(lot.Justification, expected.Justification);
    EXPECT_TRUE(editor_->MovedLots.empty());
    lot.X = loaded.X, lot.Y = loaded.Y, lot.NumberX = loaded.NumberX, lot.NumberY = loaded.NumberY;
    lot.Justification = loaded.Justification;
  }
}

// A lock file that fails while the names are given back: the release says
// which release failed ("Błąd", stop icon) and still clears the edit set.
TEST_F(EditorTest, FailedUnlockIsSaidAndTheSetStillCleared) {
  const struct {
    FaultPlan Plan;
    const char* Text;
  } rows[] = {
      {{FaultOp::Write, 1, true, "tolvika.loc"},
       "Nie udało się zwolnić blokad działek i punktów. Inne stanowiska mogą nie mieć dostępu do nich."},
      {{FaultOp::Write, 1, false, "tolvika.loc"},
       "Nie udało się zwolnić blokad działek. Inne stanowiska mogą nie mieć dostępu do tych działek."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Text);
    LockNames();
    MarkAll();
    TScriptedResponder responder(Fail);
    responder.AnswerMessageBox(IDOK);
    {
      FaultScope fault(row.Plan);
      EXPECT_TRUE(editor_->ReleaseLocks(true));
    }
    ASSERT_EQ(responder.Shown().size(), 1u);
    EXPECT_EQ(responder.Shown()[0].text, row.Text);
    EXPECT_EQ(responder.Shown()[0].caption, "Błąd");
    EXPECT_EQ(responder.Shown()[0].flags & 0xF0, MB_ICONERROR);
    EXPECT_EQ(Lot(0).State, 0);
    EXPECT_EQ(editor_->EditLots.Get(0), 0);
    EXPECT_EQ(Point(0).State, 0);
    // A later release gives the names back.
    TScriptedResponder again(Fail);
    EXPECT_TRUE(editor_->ReleaseLocks(true));
    EXPECT_TRUE(again.Shown().empty());
    EXPECT_TRUE(HeldLots({"2-1"}).empty());
    EXPECT_TRUE(HeldPoints({"1-1"}).empty());
  }
}

// --- Degrees --------------------------------------------------------------------------------------

// The degrees count the live connections at each point (not 6, 7, 9, 10);
// a point met by 256 or 300 connections counts them all, so it is drawn as
// a point with several connections, not as one with none.
TEST_F(EditorTest, DegreesCountLiveConnectionsWithoutWrapping) {
  editor_->RebuildPointDegrees();
  const std::map<std::string, std::uint32_t> loaded{{"1-1", 2}, {"1-2", 3}, {"1-3", 3}, {"1-4", 2}, {"1-5", 3},
                                                    {"1-6", 3}, {"1-7", 2}, {"1-8", 2}, {"1-9", 0}};
  for (const auto& [number, degree] : loaded) EXPECT_EQ(editor_->Degree(PointIndex(number)), degree) << number;

  const std::int32_t shared = [&] {
    for (std::int32_t i = 0; i < Connections().Count(); ++i)
      if (Point(Connection(i).PointLo).Number == "1-2" && Point(Connection(i).PointHi).Number == "1-3") return i;
    return -1;
  }();
  ASSERT_GE(shared, 0);
  for (const std::uint8_t dead : {6, 7, 9, 10}) {
    {
      std::unique_lock lock(group_->Lock());
      Connection(shared).SetState(dead);
    }
    editor_->RebuildPointDegrees();
    EXPECT_EQ(editor_->Degree(PointIndex("1-2")), 2u) << int(dead);
    EXPECT_EQ(editor_->Degree(PointIndex("1-3")), 2u) << int(dead);
  }

  const std::int32_t lone = PointIndex("1-9");
  for (const std::int32_t many : {256, 300}) {
    SCOPED_TRACE(many);
    {
      std::unique_lock lock(group_->Lock());
      while (Connections().Count() < 10 + many)
        Connections().Add(std::make_unique<TMConnection>(lone, lone, 0, 0));
    }
    editor_->RebuildPointDegrees();
    // Both ends of each added connection are the point.
    EXPECT_EQ(editor_->Degree(lone), static_cast<std::uint32_t>(2 * many));
    editor_->DrawPoint(lone);
    EXPECT_EQ(Point(lone).State, 1);
  }
}

// The sets follow the lists as they grow: new bits clear, old ones kept,
// the degrees built when the points changed or were never built.
TEST_F(EditorTest, AdjustEditSetsFollowsTheLists) {
  editor_->EditLots.Put(1, 1);
  editor_->AdjustEditSets();
  EXPECT_TRUE(editor_->PointDegrees.has_value());
  EXPECT_EQ(editor_->EditLots.Get(1) != 0, true);
  {
    std::unique_lock lock(group_->Lock());
    Lots().Add(std::make_unique<TMLot>("2-9", 2, 0, 0, 0, 0, 0, 0));
    Connections().Add(std::make_unique<TMConnection>(0, 8, 3, 0));
  }
  editor_->AdjustEditSets();
  EXPECT_EQ(editor_->EditLots.BitCount(), 4);
  EXPECT_EQ(editor_->EditLots.Get(3), 0);
  EXPECT_NE(editor_->EditLots.Get(1), 0);
  // The point count is unchanged: the degrees stay as built.
  EXPECT_EQ(editor_->Degree(8), 0u);
  editor_->PointDegrees.reset();
  editor_->AdjustEditSets();
  EXPECT_EQ(editor_->Degree(8), 1u);
}

// --- Buttons --------------------------------------------------------------------------------------

// The enabling by the display switches and editing, with every tool in the
// program: parcel numbers off keep the four number buttons (305, 306, 307,
// 321) disabled; connections on but both point switches off keep the
// connection buttons disabled; UndoDelete only with a deleted connection
// waiting; UnSel follows editing alone. Without the coming tools only the
// locking and release buttons are ever enabled.
TEST_F(EditorTest, EditButtonsFollowDisplayAndEditing) {
  const std::vector<int> saved = WorkingEditTools();
  std::vector<int> all;
  for (int tag = 301; tag <= 321; ++tag) all.push_back(tag);
  TScriptedResponder responder(Fail);
  TToolbarButton& openEdit = view_.Tools.Button(313);
  openEdit.SetDown(true);
  group_->ToggleEditWithoutSaving(openEdit);
  ASSERT_TRUE(group_->EditingOn());
  TMConnection deleted(0, 1, 0, 0);
  const struct {
    bool AllTools, Points, Stabilised, Connections, Numbers, Deleted;
    const char* Enabled;  // 301-305 306-310 311-316 317-321 (without 313)
  } rows[] = {
      {true, true, false, true, true, false, "11111 11111 11110 11111"},
      {true, true, false, true, false, false, "11110 00111 11110 11110"},
      {true, false, false, true, true, false, "00101 11000 00000 00001"},
      {true, false, true, true, true, true, "11111 11111 11111 11111"},
      {true, true, true, false, false, true, "00100 00000 00000 00000"},
      {false, true, false, true, true, true, "11111 11111 11111 11111"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Enabled);
    SetWorkingEditTools(row.AllTools ? all : saved);
    group_->SetShown(kSubPoints, row.Points);
    group_->SetShown(kSubStabilised, row.Stabilised);
    group_->SetShown(kSubConnections, row.Connections);
    group_->SetShown(kSubLotNumbers, row.Numbers);
    TETObject& editor = dynamic_cast<TETObject&>(group_->Editor());
    editor.LastDeleted = row.Deleted ? &deleted : nullptr;
    editor.EnableEditButtons(true);
    EXPECT_EQ(view_.Tools.Enabled(), row.Enabled);
    editor.EnableEditButtons(false);
    EXPECT_EQ(view_.Tools.Enabled(), "00000 00000 00000 00000");
    editor.LastDeleted = nullptr;
  }
  // Another document window is the active one: the shared buttons stay.
  SetWorkingEditTools(all);
  view_.Active = false;
  dynamic_cast<TETObject&>(group_->Editor()).EnableEditButtons(true);
  view_.Active = true;
  EXPECT_EQ(view_.Tools.Enabled(), "00000 00000 00000 00000");
  SetWorkingEditTools(saved);
}

// --- Switching editing on and off -------------------------------------------------------------

// The refusals in their order: the right to modify parcels before the
// read-only base, then the adjacency analysis and the archive parcels; each
// said and the switch up again, editing off. Allowed: editing on, the group
// answers so to the loading, the buttons enabled.
TEST_F(EditorTest, SwitchingOnRefusalsInOrder) {
  ScratchFolder users;
  TUsersFileEditor file;
  file.New();
  file.AddUser(7, "kreslarz", "Kreślarz");
  file.SetRights(7, 0x1000 | 0x0400);
  file.AddUser(8, "geodeta", "Geodeta");
  file.SetRights(8, 0x0100);
  ASSERT_EQ(file.Save(users / "users.dat"), kUsersOk);
  UserManager().Clear();
  ASSERT_EQ(UserManager().Load(users / "users.dat"), kUsersOk);

  const struct {
    std::uint16_t User;
    bool ReadOnly, Analysis, Archive;
    const char* Text;
    const char* Caption;
    unsigned Icon;
  } rows[] = {
      {7, true, true, true, "Użytkownik nie posiada praw modyfikacji działek", "", MB_ICONERROR},
      {8, true, true, true, "Baza otwarta tylko do odczytu", "Nie można dokonać modyfikacji działek", MB_ICONERROR},
      {8, false, true, true, "Nie można modyfikować działek podczas analizy przylegania", "", MB_ICONINFORMATION},
      {8, false, false, true, "Nie można dokonywać modyfikacji po wybraniu działek archiwalnych", "",
       MB_ICONINFORMATION},
      {8, false, false, false, nullptr, nullptr, 0},
  };
  TDataBase& base = group_->Base();
  TToolbarButton& openEdit = view_.Tools.Button(313);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Text != nullptr ? row.Text : "allowed");
    base.ClientId = row.User;
    base.ReadOnly = row.ReadOnly;
    group_->SetAnalysis(row.Analysis);
    group_->SetArchiveState(row.Archive);
    TScriptedResponder responder(Fail);
    if (row.Text != nullptr) responder.AnswerMessageBox(IDOK);
    openEdit.SetDown(true);
    group_->ToggleEditWithoutSaving(openEdit);
    if (row.Text == nullptr) {
      EXPECT_TRUE(responder.Shown().empty());
      EXPECT_TRUE(openEdit.Down());
      EXPECT_TRUE(group_->EditingOn());
      EXPECT_TRUE(group_->EditingLots());
      EXPECT_TRUE(view_.Tools.Button(303).Enabled());
      continue;
    }
    ASSERT_EQ(responder.Shown().size(), 1u);
    EXPECT_EQ(responder.Shown()[0].text, row.Text);
    EXPECT_EQ(responder.Shown()[0].caption, row.Caption);
    EXPECT_EQ(responder.Shown()[0].flags & 0xF0, row.Icon);
    EXPECT_FALSE(openEdit.Down());
    EXPECT_FALSE(group_->EditingOn());
    EXPECT_FALSE(group_->EditingLots());
  }
  base.ClientId = 7;
  UserManager().Clear();
  UserManager().Loaded = false;
}

// Switching off with changes asks; No keeps editing (the switch down
// again), Yes releases everything and disables the buttons. A later
// adjacency analysis does not keep editing from being switched off.
TEST_F(EditorTest, SwitchingOffAsksAndReleases) {
  TToolbarButton& openEdit = view_.Tools.Button(313);
  TScriptedResponder on(Fail);
  openEdit.SetDown(true);
  group_->ToggleEditWithoutSaving(openEdit);
  ASSERT_TRUE(group_->EditingOn());
  TETObject& editor = dynamic_cast<TETObject&>(group_->Editor());
  LockNames();
  editor.AdjustEditSets();
  editor.EditLots.Put(0, 1);
  Lot(0).State = 1;
  editor.Modified = true;
  group_->SetAnalysis(true);

  {
    TScriptedResponder responder(Fail);
    responder.AnswerMessageBox(IDNO);
    openEdit.SetDown(false);
    group_->ToggleEditWithoutSaving(openEdit);
    ASSERT_EQ(responder.Shown().size(), 1u);
    EXPECT_EQ(responder.Shown()[0].text, "Zamknięcie edycji spowoduje anulowanie wszystkich zmian. Kontynuować ?");
    EXPECT_TRUE(openEdit.Down());
    EXPECT_TRUE(group_->EditingOn());
    EXPECT_EQ(Lot(0).State, 1);
    EXPECT_EQ(HeldLots({"2-1"}), std::vector<std::string>{"2-1"});
  }
  {
    TScriptedResponder responder(Fail);
    responder.AnswerMessageBox(IDYES);
    openEdit.SetDown(false);
    group_->ToggleEditWithoutSaving(openEdit);
    EXPECT_EQ(responder.Shown().size(), 1u);
    EXPECT_FALSE(openEdit.Down());
    EXPECT_FALSE(group_->EditingOn());
    EXPECT_EQ(Lot(0).State, 0);
    EXPECT_EQ(editor.EditLots.Get(0), 0);
    EXPECT_TRUE(HeldLots({"2-1"}).empty());
    EXPECT_TRUE(HeldPoints({"1-1"}).empty());
    EXPECT_EQ(view_.Tools.Enabled(), "00000 00000 00000 00000");
  }
}

// The document ends the edit without asking: the default tool, the
// right-click hook, the set and every name lock given back; the group's
// editing off; the editor's end with editing still on gives the names back
// as well.
TEST_F(EditorTest, EndEditGivesEveryNameBack) {
  TToolbarButton& openEdit = view_.Tools.Button(313);
  TScriptedResponder responder(Fail);
  openEdit.SetDown(true);
  group_->ToggleEditWithoutSaving(openEdit);
  LockNames();
  MarkAll();
  editor_->Modified = true;
  editor_->EndEdit();
  EXPECT_TRUE(responder.Shown().empty());
  EXPECT_EQ(fake_->DefaultTools, 1);
  EXPECT_EQ(fake_->HookClears, 1);
  EXPECT_EQ(Lot(0).State, 0);
  EXPECT_FALSE(editor_->Modified);
  EXPECT_TRUE(HeldLots({"2-1"}).empty());
  EXPECT_TRUE(HeldPoints({"1-1"}).empty());

  // The group's editor goes while editing is on (its set replaced).
  LockNames();
  ASSERT_TRUE(group_->EditingOn());
  editor_.reset();
  group_.reset();
  EXPECT_TRUE(HeldLots({"2-1"}).empty());
  EXPECT_TRUE(HeldPoints({"1-1"}).empty());
}

// --- The document window --------------------------------------------------------------------------

// The example set's window closed with editing on: no question without
// changes, every name of the edit released in the lock file, the switch
// up. With changes the close asks, and No keeps the window and the names.
class EditorWindowTest : public ExampleWindowTest {
 protected:
  static TToolbarButton* OpenEditButton(TCadastralToolsI& Tools) {
    TToolbar* bar = Tools.CadToolbar(TCadToolbar::EditLot);
    for (int i = 0; bar != nullptr && i < bar->ControlCount(); ++i)
      if (auto* b = dynamic_cast<TToolbarButton*>(bar->Controls(i)); b != nullptr && b->Tag() == 313) return b;
    return nullptr;
  }
};

TEST_F(EditorWindowTest, ClosingTheDocumentReleasesEveryName) {
  TNMDIChild* window = OpenExample();
  ASSERT_NE(window, nullptr);
  TLotsDB* group = ViewOf(*window).MainGroup();
  ASSERT_NE(group, nullptr);
  TCadastralToolsI& tools = *CadastralToolsOf(frame.get());
  TToolbarButton* openEdit = OpenEditButton(tools);
  ASSERT_NE(openEdit, nullptr);
  const std::string dir = group->Base().Directory;
  TScriptedResponder responder(Fail);
  openEdit->SetDown(true);
  tools.ButtonClick(*openEdit);
  ASSERT_TRUE(group->EditingOn());
  TObjList conflicts;
  ASSERT_TRUE(group->LotsService().LockLotName("EDYCJA-1", conflicts));
  ASSERT_TRUE(group->PointsService().LockPointName("EDYCJA-P", conflicts, nullptr));
  auto held = [&] {
    TLockManager peer(dir, 9);
    TObjList lots, points;
    EXPECT_TRUE(peer.FindLockedLots({"EDYCJA-1"}, lots));
    EXPECT_TRUE(peer.FindLockedPoints({"EDYCJA-P"}, points));
    return lots.Count() + points.Count();
  };
  ASSERT_EQ(held(), 2);

  // Changes: the close asks; No keeps the window, the edit and the names.
  dynamic_cast<TETObject&>(group->Editor()).Modified = true;
  responder.AnswerMessageBox(IDNO);
  window->Close();
  Application().ProcessMessages();
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].text, "Zamknięcie edycji spowoduje anulowanie wszystkich zmian. Kontynuować ?");
  EXPECT_TRUE(group->EditingOn());
  EXPECT_EQ(held(), 2);

  responder.AnswerMessageBox(IDYES);
  Close(window);
  EXPECT_EQ(responder.Shown().size(), 2u);
  EXPECT_EQ(held(), 0);
  EXPECT_FALSE(openEdit->Down());
}

// The program's end (the frame closes; its document windows are not
// closed one by one) and another set opened into the window end the edit
// as the window's close does: every name released, editing off.
TEST_F(EditorWindowTest, ProgramEndAndAnotherSetReleaseEveryName) {
  for (const bool programEnd : {true, false}) {
    SCOPED_TRACE(programEnd ? "program end" : "another set");
    TNMDIChild* window = OpenExample();
    ASSERT_NE(window, nullptr);
    TLotsDB* group = ViewOf(*window).MainGroup();
    ASSERT_NE(group, nullptr);
    TCadastralToolsI& tools = *CadastralToolsOf(frame.get());
    TToolbarButton* openEdit = OpenEditButton(tools);
    ASSERT_NE(openEdit, nullptr);
    const std::string dir = group->Base().Directory;
    TScriptedResponder responder(Fail);
    openEdit->SetDown(true);
    tools.ButtonClick(*openEdit);
    ASSERT_TRUE(group->EditingOn());
    TObjList conflicts;
    ASSERT_TRUE(group->LotsService().LockLotName("EDYCJA-2", conflicts));
    ASSERT_TRUE(group->PointsService().LockPointName("EDYCJA-Q", conflicts, nullptr));
    if (programEnd) {
      ASSERT_TRUE(frame->CloseQuery());
      TCloseAction action = TCloseAction::Hide;
      frame->DoClose(action);
      EXPECT_FALSE(group->EditingOn());
    } else {
      Open("Przyklad", window);
    }
    TLockManager peer(dir, 9);
    TObjList lots, points;
    EXPECT_TRUE(peer.FindLockedLots({"EDYCJA-2"}, lots));
    EXPECT_TRUE(peer.FindLockedPoints({"EDYCJA-Q"}, points));
    EXPECT_EQ(lots.Count(), 0);
    EXPECT_EQ(points.Count(), 0);
    EXPECT_FALSE(openEdit->Down());
    EXPECT_TRUE(responder.Shown().empty());
    Close(window);
  }
}

}  // namespace editor_test
