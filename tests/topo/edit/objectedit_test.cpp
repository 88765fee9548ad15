// Deleting the active object and the record locks of an edit: the refusals
// before the question, the removal of the object's records and keys with
// its sub-objects set free, the history without the deleted object, the
// measures sent to a modifying program, and the locks against a second
// workstation (the helper program objeditpeer) that holds, deletes or
// changes the object, and two saves of one identifier at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/peer_process.h"
#include "controls/toolbars/toolbarbutton.h"
#include "foundation/users/users.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_menus.h"
#include "platform/gui/controls/controls_std.h"
#include "topo/windows/addobjectwnd.h"
#include "topo/windows/saveobject.h"
#include "topo/database/objectdb_fixture.h"
#include "topo/edit/objectedit.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace objectedit_test {

using platform::TScriptedResponder;

constexpr std::uint16_t kUser = 4711;

// A user of the program's user manager for one test, with Rights and the
// object rights groups in Groups; gone with the scope.
class ScopedUser {
 public:
  ScopedUser(std::uint32_t Rights, std::initializer_list<std::uint8_t> Groups) {
    TUserC::Record r{};
    r[kUserIdOffset] = kUser & 0xFF;
    r[kUserIdOffset + 1] = kUser >> 8;
    for (int i = 0; i < 4; ++i) r[kUserRightsOffset + i] = static_cast<std::uint8_t>(Rights >> (8 * i));
    for (const std::uint8_t g : Groups) r[kUserObjectRightsOffset + g / 8] |= static_cast<std::uint8_t>(1u << (g % 8));
    user_ = new TUserC(r);
    UserManager().Add(user_);
  }
  ~ScopedUser() { UserManager().Remove(user_); }
  ScopedUser(const ScopedUser&) = delete;
  ScopedUser& operator=(const ScopedUser&) = delete;

 private:
  TUserC* user_;
};

class ObjectEditTest : public ObjectDbTest {
 protected:
  ObjectEditTest() {
    objects->UserNumber = kUser;
    objects->Opened = true;
  }

  // Object BUD "1" of lines 1 and 2 with the sub-object ZESP "S" (line 3),
  // and GAR "2" of line 4; the database open, BUD active.
  TObjectDatabase& Build() {
    for (std::uint32_t id = 1; id <= 4; ++id) Line(id);
    sub = AddObject("ZESP", "~ZS", "S");
    AddParts(sub, ElementList, {Element(3)});
    bud = AddObject("BUD", "~XY", "1");
    AddParts(bud, ElementList, {Element(1), Element(2), Sub(sub)});
    SetParent(sub, bud);
    gar = AddObject("GAR", "~XY", "2");
    AddParts(gar, ElementList, {Element(4)});
    TObjectDatabase& db = Open();
    EXPECT_TRUE(objects->ActivateObject(db, bud, true));
    return db;
  }

  void SetParent(std::int32_t Number, std::int32_t Parent) {
    TObjectRecord r;
    ASSERT_TRUE(builder->ReadObject(Number, r));
    r.Parent = Parent;
    std::uint8_t bytes[ObjectRecSize];
    ASSERT_TRUE(EncodeObjectRecord(r, bytes));
    PutRec(builder->ObjectFile, Number, bytes);
  }

  std::vector<std::string> Texts(const TScriptedResponder& Responder) const {
    std::vector<std::string> texts;
    for (const auto& s : Responder.Shown()) texts.push_back(s.caption + "|" + s.text);
    return texts;
  }

  void Delete() {
    TToolbarButton button;
    objects->DeleteActiveObject(button);
  }

  std::int32_t sub = 0, bud = 0, gar = 0;
};

TEST_F(ObjectEditTest, DeletionRefusalsComeBeforeTheQuestion) {
  const struct {
    const char* name;
    std::uint32_t rights;
    std::initializer_list<std::uint8_t> groups;
    bool readOnly;
    bool subObject;  // the sub-object active instead
    std::string shown;
  } cases[] = {
      {"no right", 0, {1}, false, false, std::string(kCannotDeleteCaption) + "|" + kNoModifyRightText},
      {"read-only", kRightModifyObjects, {1}, true, false,
       std::string(kCannotDeleteCaption) + "|" + kReadOnlyDatabaseText},
      {"code right", kRightModifyObjects, {2}, false, false, std::string("|") + kNoCodeRightText},
      {"sub-object", kRightModifyObjects, {1}, false, true, std::string(kCannotDeleteCaption) + "|" + kHasParentText},
  };
  TObjectDatabase& db = Build();
  for (const auto& c : cases) {
    ScopedUser user(c.rights, c.groups);
    db.Store().ReadOnly = c.readOnly;
    ASSERT_TRUE(objects->ActivateObject(db, c.subObject ? sub : bud, false));
    TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    responder.AnswerMessageBox(platform::IDOK);
    Delete();
    EXPECT_EQ(Texts(responder), std::vector<std::string>{c.shown}) << c.name;
    EXPECT_NE(objects->ActiveObject, -1) << c.name;
  }
  db.Store().ReadOnly = false;
  ScopedUser user(kRightModifyObjects, {1});
  objects->Deactivate();
  TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
  responder.AnswerMessageBox(platform::IDOK);
  Delete();
  EXPECT_EQ(Texts(responder), std::vector<std::string>{std::string(kCannotDeleteCaption) + "|" + kNoActiveObjectText});
}

TEST_F(ObjectEditTest, AnsweringNoKeepsTheObject) {
  TObjectDatabase& db = Build();
  ScopedUser user(kRightModifyObjects, {1});
  TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
  responder.AnswerMessageBox(platform::IDNO);
  Delete();
  EXPECT_EQ(Texts(responder), std::vector<std::string>{std::string("|") + kDeleteQuestionText});
  EXPECT_EQ(objects->ActiveObject, bud);
  TObjectRecord r;
  ASSERT_TRUE(db.ReadObjectRecord(bud, r));
  EXPECT_EQ(r.Status, DBRecInUse);
}

// The object's record, keys and element records go; its sub-object stays
// with parent 0; the other object is untouched; the history no longer names
// it, so browsing back does not reach a freed record.
TEST_F(ObjectEditTest, DeletionRemovesTheObjectAndItsHistory) {
  TObjectDatabase& db = Build();
  ASSERT_TRUE(objects->ActivateObject(db, gar, true));
  ASSERT_TRUE(objects->ActivateObject(db, bud, true));
  ASSERT_EQ(objects->History.size(), 3u);
  ScopedUser user(kRightModifyObjects, {1});
  TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
  responder.AnswerMessageBox(platform::IDYES);
  Delete();
  EXPECT_EQ(Texts(responder), std::vector<std::string>{std::string("|") + kDeleteQuestionText});
  EXPECT_EQ(objects->ActiveObject, -1);
  TObjectRecord r;
  ASSERT_TRUE(db.Store().ReadObject(bud, r));
  EXPECT_NE(r.Status, DBRecInUse);
  ASSERT_TRUE(db.ReadObjectRecord(sub, r));
  EXPECT_EQ(r.Parent, 0);
  std::vector<TElementEntry> entries;
  ASSERT_TRUE(db.ReadObjectEntries(bud, entries));
  EXPECT_TRUE(entries.empty());
  ASSERT_TRUE(db.ReadObjectEntries(gar, entries));
  EXPECT_EQ(entries, std::vector<TElementEntry>{Element(4)});
  EXPECT_FALSE(db.ElementInAnyObject(kLineLayer, 1));
  EXPECT_TRUE(db.ElementInAnyObject(kLineLayer, 3));
  std::string found;
  EXPECT_FALSE(db.IdentifierLookup(TIdLookup::Find, "1", found) && found == "1");
  // Only the GAR activation is left, and the position names it.
  ASSERT_EQ(objects->History.size(), 1u);
  EXPECT_EQ(objects->History[0]->ObjectNumber, gar);
  EXPECT_EQ(objects->HistoryPosition, 0);
  // The deleted object's record and the sub-object's are free for others.
  EXPECT_TRUE(LockRecord(db.Store().ObjectFile, sub));
  UnlockRecord(db.Store().ObjectFile, sub);
}

// A deletion stopped half way (here ELEMENTY.2 refuses the change, where a
// workstation killed in the deletion would stop) leaves the object in use
// with its parts and says so: the element records go before the object
// record, so an object added later under a freed number never takes over
// parts still in use.
TEST_F(ObjectEditTest, ADeletionStoppedHalfWayLeavesNoPartsToALaterObject) {
  TObjectDatabase& db = Build();
  ScopedUser user(kRightModifyObjects, {1});
  TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
  responder.AnswerMessageBox(platform::IDYES);
  responder.AnswerMessageBox(platform::IDOK);
  db.Store().ElementIndex2.ReadOnly = true;
  Delete();
  db.Store().ElementIndex2.ReadOnly = false;
  EXPECT_EQ(Texts(responder), (std::vector<std::string>{std::string("|") + kDeleteQuestionText,
                                                        std::string("|") + ObjMsgStructure}));
  TObjectRecord r;
  ASSERT_TRUE(db.Store().ReadObject(bud, r));
  EXPECT_EQ(r.Status, DBRecInUse);
  std::vector<TElementEntry> entries;
  ASSERT_TRUE(db.ReadObjectEntries(bud, entries));
  EXPECT_EQ(entries.size(), 3u);

  std::int32_t later = 0;
  TObjectRecord added;
  added.Code = "GAR";
  added.BaseType = "~XY";
  added.Identifier = "9";
  added.ObjectType = ObjectComplex;
  ASSERT_TRUE(db.Store().AddObject(added, later));
  ASSERT_TRUE(db.ReadObjectEntries(later, entries));
  EXPECT_TRUE(entries.empty()) << "object " << later << " took over parts";
}

TEST(ObjectEditHistory, ForgettingAnObjectKeepsThePositionOnItsEntry) {
  const struct {
    std::vector<std::int32_t> numbers;
    std::int32_t position;
    std::vector<std::int32_t> left;
    std::int32_t newPosition;
  } cases[] = {
      {{1, 9, 2, 9, 3}, 4, {1, 2, 3}, 2},  // entries before the position
      {{1, 9, 2, 9, 3}, 0, {1, 2, 3}, 0},  // after it
      {{1, 9, 2}, 1, {1, 2}, 0},           // on it: the one before
      {{9, 2}, 0, {2}, 0},                 // on the first: the next
      {{9, 9}, 1, {}, -1},
  };
  for (const auto& c : cases) {
    TObjects objects(1);
    for (const std::int32_t n : c.numbers) objects.History.push_back(std::make_unique<THistory>(nullptr, n));
    objects.HistoryPosition = c.position;
    objects.ForgetHistoryObject(nullptr, 9);
    std::vector<std::int32_t> left;
    for (const auto& h : objects.History) left.push_back(h->ObjectNumber);
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(objects.HistoryPosition, c.newPosition);
  }
}

TEST_F(ObjectEditTest, MeasuresOfTheShownParts) {
  TObjectDatabase& db = Build();
  double length = 0, area = 0, volume = 0;
  TObjectRecord record = objects->ActiveRecord;
  objects->ActiveObjectMeasures(record, length, area, volume);
  EXPECT_DOUBLE_EQ(length, 20);
  EXPECT_EQ(area, -1);
  EXPECT_EQ(volume, -1);
  // A part that is not loaded makes the measures unknown.
  objects->ShownParts.push_back(std::make_unique<TRecShowC>(Element(99)));
  objects->ActiveObjectMeasures(record, length, area, volume);
  EXPECT_EQ(length, -1);
  EXPECT_EQ(area, -1);
  objects->ShownParts.pop_back();
  // Without parts: 0, 0 and -1.
  objects->Deactivate();
  objects->ActiveObjectMeasures(record, length, area, volume);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(area, 0);
  EXPECT_EQ(volume, -1);
  (void)db;
}

// --- Starting and ending an edit ----------------------------------------------------------

TEST_F(ObjectEditTest, EditStartRefusalsBeforeTheWindow) {
  const struct {
    const char* name;
    std::uint32_t rights;
    std::initializer_list<std::uint8_t> groups;
    bool readOnly;
    const char* shown;
  } cases[] = {
      {"no right", 0, {1}, false, kNoModifyRightText},
      {"read-only", kRightModifyObjects, {1}, true, kReadOnlyDatabaseText},
      {"code right", kRightModifyObjects, {2}, false, kNoCodeRightText},
  };
  TObjectDatabase& db = Build();
  for (const auto& c : cases) {
    ScopedUser user(c.rights, c.groups);
    db.Store().ReadOnly = c.readOnly;
    TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    responder.AnswerMessageBox(platform::IDOK);
    EXPECT_FALSE(objects->BeginObjectEdit()) << c.name;
    EXPECT_EQ(Texts(responder), std::vector<std::string>{std::string("|") + c.shown}) << c.name;
    EXPECT_FALSE(objects->Editing) << c.name;
  }
}

// A modification shows the object's database and code in "Modyfikacja
// obiektu"; OK starts the edit with the object's record, and its end
// unlocks and deactivates.
TEST_F(ObjectEditTest, ModificationWindowAndEnd) {
  TObjectDatabase& db = Build();
  ScopedUser user(kRightModifyObjects, {1});
  LastModifyDescr() = false;
  TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
  responder.AnswerForm(
      [&](platform::TForm& Form) {
        auto& w = dynamic_cast<TAddObjectWnd&>(Form);
        EXPECT_EQ(w.Names->Text(), "Sytuacja");
        EXPECT_FALSE(w.Names->Enabled());
        EXPECT_EQ(w.Codes->Text(), "BUD");
        EXPECT_TRUE(w.ModifyDescr->Visible());
        w.ModifyDescr->SetChecked(true);
        Form.SetModalResult(platform::mrOk);
      },
      kModifyObjectCaption);
  ASSERT_TRUE(objects->BeginObjectEdit());
  EXPECT_TRUE(objects->Editing);
  EXPECT_TRUE(objects->DescriptivePart);
  EXPECT_EQ(db.Working, objects->ActiveRecord);
  objects->EndObjectEdit();
  EXPECT_FALSE(objects->Editing);
  EXPECT_EQ(objects->ActiveObject, -1);
  LastModifyDescr() = false;
}

// A new object: the edit record holds zero bytes but its code; a read-only
// database is refused after the window.
TEST_F(ObjectEditTest, NewObjectTakesTheChosenCode) {
  TObjectDatabase& db = Build();
  objects->Deactivate();
  ScopedUser user(kRightModifyObjects, {1});
  const auto answer = [](TScriptedResponder& Responder, const char* Code) {
    Responder.AnswerForm(
        [Code](platform::TForm& Form) {
          auto& w = dynamic_cast<TAddObjectWnd&>(Form);
          EXPECT_FALSE(w.ModifyDescr->Visible());
          w.Codes->SetText(Code);
          Form.SetModalResult(platform::mrOk);
        },
        kAddObjectCaption);
  };
  {
    TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    answer(responder, "gar");
    ASSERT_TRUE(objects->BeginObjectEdit());
    TObjectRecord expected;
    const std::uint8_t zeros[ObjectRecSize] = {};
    DecodeObjectRecord(zeros, expected);
    expected.Code = "GAR";
    EXPECT_EQ(db.Working, expected);
    EXPECT_FALSE(objects->DescriptivePart);
    EXPECT_EQ(objects->CurrentDatabase, &db);
    objects->EndObjectEdit();
  }
  const struct {
    const char* code;
    bool readOnly;
    const char* shown;
  } cases[] = {{"NIEMA", false, kCodeNotFoundText}, {"GAR", true, kReadOnlyDatabaseText}};
  for (const auto& c : cases) {
    db.Store().ReadOnly = c.readOnly;
    TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    answer(responder, c.code);
    responder.AnswerMessageBox(platform::IDOK);
    EXPECT_FALSE(objects->BeginObjectEdit()) << c.code;
    EXPECT_EQ(Texts(responder).back(), std::string("|") + c.shown) << c.code;
    EXPECT_FALSE(objects->Editing);
  }
  db.Store().ReadOnly = false;
}

// --- Saving ------------------------------------------------------------------------------

class ObjectSaveTest : public ObjectEditTest {
 protected:
  // Starts a new object of Code (the active object deactivated first) or,
  // with Code null, the modification of the active object.
  void Start(const char* Code) {
    if (Code != nullptr) objects->Deactivate();
    TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    responder.AnswerForm([Code](platform::TForm& Form) {
      if (Code != nullptr) dynamic_cast<TAddObjectWnd&>(Form).Codes->SetText(Code);
      dynamic_cast<TAddObjectWnd&>(Form).ModifyDescr->SetChecked(false);
      Form.SetModalResult(platform::mrOk);
    });
    ASSERT_TRUE(objects->BeginObjectEdit());
    TRecDescrC description;
    ASSERT_TRUE(objects->CurrentDatabase->FindDescription(description, objects->CurrentDatabase->Working.Code));
    objects->CurrentDatabase->EditFlags = description.KindFlags;
  }
  void AddPart(const TElementEntry& Entry) { objects->ShownParts.push_back(std::make_unique<TRecShowC>(Entry)); }
  // Saves with Identifier typed in "Zapis obiektu"; the messages shown.
  bool Save(const std::string& Identifier, std::vector<std::string>& Shown, int Messages = 0) {
    TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    responder.AnswerForm(
        [Identifier](platform::TForm& Form) {
          dynamic_cast<TSaveObject&>(Form).ID->SetText(Identifier);
          Form.SetModalResult(platform::mrOk);
        },
        kSaveObjectCaption);
    for (int i = 0; i < Messages; ++i) responder.AnswerMessageBox(platform::IDOK);
    const bool saved = objects->CurrentDatabase->SaveObject();
    Shown.clear();
    for (const auto& m : responder.Shown())
      if (m.kind == platform::TModalKind::MessageBox) Shown.push_back(m.caption + "|" + m.text);
    return saved;
  }
};

TEST_F(ObjectSaveTest, NewObjectIsWrittenAndActive) {
  TObjectDatabase& db = Build();
  Line(5);
  ScopedUser user(kRightModifyObjects, {1});
  Start("GAR");
  AddPart(Element(5));
  std::vector<std::string> shown;
  ASSERT_TRUE(Save("7", shown));
  EXPECT_TRUE(shown.empty());
  EXPECT_FALSE(objects->Editing);
  const std::int32_t number = objects->ActiveObject;
  ASSERT_GT(number, gar);
  TObjectRecord r;
  ASSERT_TRUE(db.ReadObjectRecord(number, r));
  EXPECT_EQ(r.Code, "GAR");
  EXPECT_EQ(r.Identifier, "7");
  EXPECT_EQ(r.User, kUser);
  EXPECT_EQ(r.ObjectType, ObjectArea);  // GAR is an area code
  EXPECT_NE(r.Modified, 0);
  EXPECT_EQ(r.Created, r.Modified);
  EXPECT_EQ(objects->ActiveRecord, r);
  std::vector<TElementEntry> entries;
  ASSERT_TRUE(db.ReadObjectEntries(number, entries));
  EXPECT_EQ(entries, std::vector<TElementEntry>{Element(5)});
  std::string found;
  EXPECT_TRUE(db.IdentifierLookup(TIdLookup::Find, "7", found) || found == "7");
  EXPECT_EQ(objects->History.back()->ObjectNumber, number);
}

// An identifier of the same base type is taken: nothing is written and the
// edit goes on; a modification keeping its identifier is not refused, and
// its sub-object keeps the object as parent.
TEST_F(ObjectSaveTest, IdentifierTakenAndUnchanged) {
  TObjectDatabase& db = Build();
  Line(5);
  ScopedUser user(kRightModifyObjects, {1});
  Start("GAR");
  AddPart(Element(5));
  std::vector<std::string> shown;
  EXPECT_FALSE(Save("1", shown, 1));
  EXPECT_EQ(shown, std::vector<std::string>{std::string("|") + kIdentifierTakenText});
  EXPECT_TRUE(objects->Editing);
  TObjectRecord r;
  EXPECT_FALSE(db.Store().ReadObject(gar + 1, r) && r.Status == DBRecInUse);
  objects->EndObjectEdit();

  ASSERT_TRUE(objects->ActivateObject(db, bud, false));
  Start(nullptr);
  ASSERT_TRUE(Save("1", shown));
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(objects->ActiveObject, bud);
  ASSERT_TRUE(db.ReadObjectRecord(sub, r));
  EXPECT_EQ(r.Parent, bud);
  std::vector<TElementEntry> entries;
  ASSERT_TRUE(db.ReadObjectEntries(bud, entries));
  EXPECT_EQ(entries.size(), 3u);
  // The edit's locks are gone with the save.
  EXPECT_TRUE(LockRecord(db.Store().ObjectFile, bud));
  UnlockRecord(db.Store().ObjectFile, bud);
}

// "Modyfikacja części opisowej obiektu" saves at once when the edit starts:
// the record changes, the parts stay, the edit is over and the object
// stays active.
TEST_F(ObjectSaveTest, DescriptivePartIsSavedAtOnce) {
  TObjectDatabase& db = Build();
  ScopedUser user(kRightModifyObjects, {1});
  LastModifyDescr() = false;
  // The main form's EditObject button: group 4, may be up.
  TToolbarButton button;
  button.SetGroupIndex(4);
  button.SetAllowAllUp(true);
  button.SetDown(true);
  TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
  responder.AnswerForm([](platform::TForm& Form) {
    dynamic_cast<TAddObjectWnd&>(Form).ModifyDescr->SetChecked(true);
    Form.SetModalResult(platform::mrOk);
  });
  responder.AnswerForm([](platform::TForm& Form) {
    dynamic_cast<TSaveObject&>(Form).ID->SetText("9");
    Form.SetModalResult(platform::mrOk);
  });
  objects->EditObjectButton(button);
  EXPECT_FALSE(objects->Editing);
  EXPECT_FALSE(button.Down());
  EXPECT_EQ(objects->ActiveObject, bud);
  TObjectRecord r;
  ASSERT_TRUE(db.ReadObjectRecord(bud, r));
  EXPECT_EQ(r.Identifier, "9");
  std::vector<TElementEntry> entries;
  ASSERT_TRUE(db.ReadObjectEntries(bud, entries));
  EXPECT_EQ(entries.size(), 3u);
  LastModifyDescr() = false;
}

// A polyline code cannot hold a sub-object: the save is refused and the
// edit goes on.
TEST_F(ObjectSaveTest, PolylineWithASubObjectIsRefused) {
  Build();
  ScopedUser user(kRightModifyObjects, {1});
  Start("DROGA");
  AddPart(Element(1));
  // Taken as the sub-object tool takes it: locked.
  ASSERT_TRUE(LockRecord(objects->CurrentDatabase->Store().ObjectFile, sub));
  AddPart(Sub(sub));
  TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
  responder.AnswerMessageBox(platform::IDOK);
  EXPECT_FALSE(objects->CurrentDatabase->SaveObject());
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].caption + "|" + responder.Shown()[0].text,
            std::string(kCannotSaveCaption) + "|" + kNotPolylineText);
  EXPECT_TRUE(objects->Editing);
  objects->EndObjectEdit();
}

// --- Two workstations ---------------------------------------------------------------------

class ObjectEditPeerTest : public ObjectEditTest {
 protected:
  // Refused: a refusal is expected and answered.
  bool Lock(std::vector<std::string>& Shown, bool Refused = true) {
    TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    if (Refused) responder.AnswerMessageBox(platform::IDOK);
    const bool locked = objects->LockActiveObject(objects->ActiveRecord, kCannotEditCaption);
    Shown = Texts(responder);
    return locked;
  }
};

TEST_F(ObjectEditPeerTest, RefusalsLeaveNothingLockedHere) {
  TObjectDatabase& db = Build();
  (void)db;
  PeerProcess peer(HELPER_OBJEDITPEER);
  ASSERT_EQ(peer.Ask("open " + directory), "ok 0");
  std::vector<std::string> shown;

  // The peer edits the object.
  ASSERT_EQ(peer.Ask("lockrecord " + std::to_string(bud)), "ok 1");
  EXPECT_FALSE(Lock(shown));
  EXPECT_EQ(shown, std::vector<std::string>{std::string("|") + kCannotEditCaption + kLockedByOtherText});
  EXPECT_EQ(peer.Ask("lockrecord " + std::to_string(sub)), "ok 1");
  EXPECT_EQ(peer.Ask("unlockrecord " + std::to_string(sub)), "ok 0");
  EXPECT_EQ(peer.Ask("unlockrecord " + std::to_string(bud)), "ok 0");

  // The peer edits the sub-object: the object's own lock is given back.
  ASSERT_EQ(peer.Ask("lockrecord " + std::to_string(sub)), "ok 1");
  EXPECT_FALSE(Lock(shown));
  EXPECT_EQ(shown, std::vector<std::string>{std::string("|") + kCannotEditCaption + kSubObjectLockedText});
  EXPECT_EQ(peer.Ask("lockrecord " + std::to_string(bud)), "ok 1");
  EXPECT_EQ(peer.Ask("unlockrecord " + std::to_string(bud)), "ok 0");
  EXPECT_EQ(peer.Ask("unlockrecord " + std::to_string(sub)), "ok 0");

  // Free: both are locked here until released.
  EXPECT_TRUE(Lock(shown, false));
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(peer.Ask("lockrecord " + std::to_string(bud)), "ok 0");
  EXPECT_EQ(peer.Ask("lockrecord " + std::to_string(sub)), "ok 0");
  EXPECT_TRUE(objects->ReleaseEditLocks());
  EXPECT_EQ(peer.Ask("lockrecord " + std::to_string(bud)), "ok 1");
  EXPECT_EQ(peer.Ask("lockrecord " + std::to_string(sub)), "ok 1");
}

// The date of a change holds only the day: a change the peer made after the
// activation on the same day is still seen.
TEST_F(ObjectEditPeerTest, ObjectDeletedOrChangedAfterTheActivationIsRefused) {
  TObjectDatabase& db = Build();
  PeerProcess peer(HELPER_OBJEDITPEER);
  ASSERT_EQ(peer.Ask("open " + directory), "ok 0");
  std::vector<std::string> shown;

  ASSERT_EQ(peer.Ask("rename " + std::to_string(bud) + " 7"), "ok 0");
  EXPECT_FALSE(Lock(shown));
  EXPECT_EQ(shown, std::vector<std::string>{std::string("|") + kCannotEditCaption + kStaleText});
  EXPECT_EQ(peer.Ask("lockrecord " + std::to_string(bud)), "ok 1");
  EXPECT_EQ(peer.Ask("unlockrecord " + std::to_string(bud)), "ok 0");

  // Activated again, the object's parts changed by another workstation.
  ASSERT_TRUE(objects->ActivateObject(db, bud, false));
  objects->ShownParts.pop_back();
  EXPECT_FALSE(Lock(shown));
  EXPECT_EQ(shown, std::vector<std::string>{std::string("|") + kCannotEditCaption + kStaleText});

  ASSERT_TRUE(objects->ActivateObject(db, bud, false));
  ASSERT_EQ(peer.Ask("delete " + std::to_string(bud)), "ok 0");
  EXPECT_FALSE(Lock(shown));
  EXPECT_EQ(shown, std::vector<std::string>{std::string("|") + kCannotEditCaption + kDeletedByOtherText});
  EXPECT_EQ(peer.Ask("lockrecord " + std::to_string(bud)), "ok 1");
}

// Every way out of an edit lets the object and its sub-objects go: a
// cancelled window, a code not found, "Przerwij edycje obiektów", closing the
// databases; a sub-object cleared by "Kasuj wybrane elementy" stays locked
// until the end.
TEST_F(ObjectEditPeerTest, EveryEndOfAnEditReleasesTheLocks) {
  TObjectDatabase& db = Build();
  ScopedUser user(kRightModifyObjects, {1});
  PeerProcess peer(HELPER_OBJEDITPEER);
  ASSERT_EQ(peer.Ask("open " + directory), "ok 0");
  const auto free = [&](std::int32_t Number) {
    const bool locked = peer.Ask("lockrecord " + std::to_string(Number)) == "ok 1";
    if (locked) peer.Ask("unlockrecord " + std::to_string(Number));
    return locked;
  };
  const auto start = [&](TScriptedResponder& Responder, const char* Code) {
    ASSERT_TRUE(objects->ActivateObject(db, bud, false));
    Responder.AnswerForm([Code](platform::TForm& Form) {
      dynamic_cast<TAddObjectWnd&>(Form).Codes->SetText(Code);
      Form.SetModalResult(platform::mrOk);
    });
  };
  {
    TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    responder.AnswerForm(platform::mrCancel);
    EXPECT_FALSE(objects->BeginObjectEdit());
    EXPECT_TRUE(free(bud));
    EXPECT_TRUE(free(sub));
  }
  {
    TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    start(responder, "NIEMA");
    responder.AnswerMessageBox(platform::IDOK);
    EXPECT_FALSE(objects->BeginObjectEdit());
    EXPECT_TRUE(free(bud));
    EXPECT_TRUE(free(sub));
  }
  platform::TMenuItem clear, cancel;
  clear.SetTag(kEditCommandClear);
  cancel.SetTag(kEditCommandCancel);
  {
    TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    start(responder, "BUD");
    ASSERT_TRUE(objects->BeginObjectEdit());
    EXPECT_FALSE(free(bud));
    objects->EditObjectCommand(clear);
    EXPECT_TRUE(objects->ShownParts.empty());
    EXPECT_EQ(objects->DetachedSubObjects, std::vector<std::int32_t>{sub});
    EXPECT_FALSE(free(sub));
    objects->EditObjectCommand(cancel);
    EXPECT_FALSE(objects->Editing);
    EXPECT_TRUE(free(bud));
    EXPECT_TRUE(free(sub));
  }
  {
    TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    start(responder, "BUD");
    ASSERT_TRUE(objects->BeginObjectEdit());
    objects->CloseDatabases(false);
    EXPECT_TRUE(free(bud));
    EXPECT_TRUE(free(sub));
  }
}

// The peer's save reserves an identifier while its modifying program runs:
// a save here of the same base type and identifier is refused, and nothing
// is written.
TEST_F(ObjectEditPeerTest, AnIdentifierReservedByThePeerIsTaken) {
  TObjectDatabase& db = Build();
  Line(5);
  ScopedUser user(kRightModifyObjects, {1});
  PeerProcess peer(HELPER_OBJEDITPEER);
  ASSERT_EQ(peer.Ask("open " + directory), "ok 0");
  ASSERT_EQ(peer.Ask("reserve BUD ~XY 7"), "ok " + std::to_string(gar + 1));
  objects->Deactivate();
  TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
  responder.AnswerForm([](platform::TForm& Form) {
    dynamic_cast<TAddObjectWnd&>(Form).Codes->SetText("GAR");
    Form.SetModalResult(platform::mrOk);
  });
  responder.AnswerForm([](platform::TForm& Form) {
    dynamic_cast<TSaveObject&>(Form).ID->SetText("7");
    Form.SetModalResult(platform::mrOk);
  });
  responder.AnswerMessageBox(platform::IDOK);
  ASSERT_TRUE(objects->BeginObjectEdit());
  objects->ShownParts.push_back(std::make_unique<TRecShowC>(Element(5)));
  EXPECT_FALSE(db.SaveObject());
  EXPECT_EQ(responder.Shown().back().text, kIdentifierTakenText);
  TObjectRecord r;
  EXPECT_FALSE(db.Store().ReadObject(gar + 2, r) && r.Status == DBRecInUse);
  objects->EndObjectEdit();
}

// Two workstations save new objects of one base type with one identifier at
// the same moment: both meet at a barrier (files beside the database) just
// before the uniqueness test, so the two tests and writes really overlap.
// Whichever takes the object files first writes its object; the other is
// refused, and exactly one record in use holds the identifier.
TEST_F(ObjectEditPeerTest, SimultaneousSavesOfOneIdentifierLeaveOneObject) {
  TObjectDatabase& db = Build();
  Line(5);
  ScopedUser user(kRightModifyObjects, {1});
  PeerProcess peer(HELPER_OBJEDITPEER);
  ASSERT_EQ(peer.Ask("open " + directory), "ok 0");
  const std::string barrier = directory + "barrier";
  objects->Deactivate();
  bool savedHere = false;
  {
    // The refusal's message box is answered only when this process loses.
    TScriptedResponder responder([&savedHere](const std::string& m) {
      if (!(savedHere && m.rfind("Niewykorzystane", 0) == 0)) ADD_FAILURE() << m;
    });
    responder.AnswerForm([](platform::TForm& Form) {
      dynamic_cast<TAddObjectWnd&>(Form).Codes->SetText("BUD");
      Form.SetModalResult(platform::mrOk);
    });
    bool met = false;
    responder.AnswerForm([&](platform::TForm& Form) {
      dynamic_cast<TSaveObject&>(Form).ID->SetText("7");
      // The save window closes when the peer is about to save as well.
      for (int i = 0; i < 60000 && !met; ++i) {
        met = std::filesystem::exists(barrier + ".peer");
        if (!met) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      std::ofstream(barrier + ".here") << "ready";
      Form.SetModalResult(platform::mrOk);
    });
    responder.AnswerMessageBox(platform::IDOK);
    ASSERT_TRUE(objects->BeginObjectEdit());
    objects->ShownParts.push_back(std::make_unique<TRecShowC>(Element(5)));
    peer.Send("save GAR ~XY 7 " + barrier);
    savedHere = db.SaveObject();
    ASSERT_TRUE(met);
    const std::string peerAnswer = peer.Read();
    if (savedHere) {
      EXPECT_EQ(peerAnswer, "ok taken");
      EXPECT_EQ(Texts(responder).size(), 2u);  // the two windows only
    } else {
      EXPECT_EQ(peerAnswer.rfind("ok ", 0), 0u) << peerAnswer;
      EXPECT_NE(peerAnswer, "ok taken");
      EXPECT_EQ(Texts(responder).back(), std::string("|") + kIdentifierTakenText);
      EXPECT_TRUE(objects->Editing);
      objects->EndObjectEdit();
    }
  }
  int holding = 0;
  TObjectRecord r;
  for (std::int32_t n = 1; db.Store().ReadObject(n, r); ++n)
    if (r.Status == DBRecInUse && r.Identifier == "7") ++holding;
  EXPECT_EQ(holding, 1);
}

TEST_F(ObjectEditPeerTest, LocksOfAKilledPeerAreGone) {
  Build();
  {
    PeerProcess peer(HELPER_OBJEDITPEER);
    ASSERT_EQ(peer.Ask("open " + directory), "ok 0");
    ASSERT_EQ(peer.Ask("lockrecord " + std::to_string(bud)), "ok 1");
    ASSERT_EQ(peer.Ask("lockrecord " + std::to_string(sub)), "ok 1");
    peer.Kill();
  }
  std::vector<std::string> shown;
  EXPECT_TRUE(Lock(shown, false));
  EXPECT_TRUE(shown.empty());
  EXPECT_TRUE(objects->ReleaseEditLocks());
}

}  // namespace objectedit_test
