// The manager's activation over the small objects database of the database
// tests (no map view): the previous object unmarked first, the history and
// the hint, a failed read leaving nothing active; the document window's
// activation telling the interface programs only while CanRunInterface is
// down; the closing forgetting everything that refers to the databases;
// the code and type lists of the picker.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/fail.h"
#include "platform/gui/app/responder.h"
#include "topo/database/colourmode.h"
#include "topo/database/objectdb_fixture.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace activation_test {

class ActivationTest : public ObjectDbTest {};

// Each activation unmarks the one before; a read that fails leaves no
// object active, nothing highlighted, and an empty hint.
TEST_F(ActivationTest, ActivationUnmarksThePreviousAndRecordsTheHistory) {
  TEGraphObj* a = Line(10);
  TEGraphObj* b = Line(20);
  const std::int32_t first = AddObject("BUD", "~XY", "1");
  AddParts(first, ElementList, {Element(10)});
  const std::int32_t second = AddObject("GAR", "~XY", "2");
  AddParts(second, ElementList, {Element(20)});
  TObjectDatabase& db = Open();

  EXPECT_TRUE(objects->ActivateObject(db, first, true));
  EXPECT_EQ(Highlight(a), kColourModeHighlight1);
  EXPECT_EQ(view.Hints.back(), "Obiekt: BUD   nr: 1");
  EXPECT_TRUE(objects->ActivateObject(db, second, false));
  EXPECT_EQ(Highlight(a), 0u);
  EXPECT_EQ(Highlight(b), kColourModeHighlight1);
  EXPECT_EQ(objects->History.size(), 1u);

  platform::TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
  responder.AnswerMessageBox(platform::IDOK);
  EXPECT_FALSE(objects->ActivateObject(db, 9999, true));
  EXPECT_EQ(objects->ActiveObject, -1);
  EXPECT_EQ(Highlight(b), 0u);
  EXPECT_TRUE(objects->ShownParts.empty());
  EXPECT_EQ(view.Hints.back(), "");
  EXPECT_EQ(objects->History.size(), 1u);
}

// The document window's activation: with CanRunInterface down, becoming
// active tells the active object's notification programs and becoming
// inactive tells every running program; up, nothing is told.
TEST_F(ActivationTest, DocumentActivationTellsTheProgramsOnlyWithTheButtonDown) {
  const std::int32_t n = AddObject("BUD", "~XY", "7");
  TObjectDatabase& db = Open();
  objects->Opened = true;
  ASSERT_TRUE(objects->ActivateObject(db, n, true));
  notifier.Notified.clear();
  notifier.Changed = 0;

  objects->DocumentActivationChanged(true);
  objects->DocumentActivationChanged(false);
  EXPECT_TRUE(notifier.Notified.empty());
  EXPECT_EQ(notifier.Changed, 0);

  notifier.Down = true;
  objects->DocumentActivationChanged(true);
  EXPECT_EQ(notifier.Notified, (std::vector<std::string>{"7"}));
  EXPECT_EQ(notifier.Changed, 0);
  objects->DocumentActivationChanged(false);
  EXPECT_EQ(notifier.Changed, 1);
  EXPECT_EQ(notifier.Notified.size(), 1u);

  // No active object: becoming active tells nobody.
  objects->Deactivate();
  objects->DocumentActivationChanged(true);
  EXPECT_EQ(notifier.Notified.size(), 1u);
}

// Closing forgets the databases and all that refers to them; the commands
// then return at once and the element questions answer as for no database.
TEST_F(ActivationTest, ClosingForgetsWhatRefersToTheDatabases) {
  Line(10);
  const std::int32_t n = AddObject("BUD", "~XY", "1");
  AddParts(n, ElementList, {Element(10)});
  TObjectDatabase& db = Open();
  objects->Opened = true;
  ASSERT_TRUE(objects->ActivateObject(db, n, true));
  EXPECT_FALSE(objects->IsElementFree(cat, kLineLayer, 10));
  EXPECT_GE(objects->LockDepth(), 0);
  objects->SelectionParams.Chosen = true;

  objects->CloseDatabases(true);
  EXPECT_FALSE(objects->DatabasesOpen());
  EXPECT_TRUE(objects->Databases.empty());
  EXPECT_EQ(objects->CurrentDatabase, nullptr);
  EXPECT_EQ(objects->ActiveObject, -1);
  EXPECT_TRUE(objects->History.empty());
  EXPECT_FALSE(objects->SelectionParams.Chosen);
  EXPECT_EQ(objects->LockDepth(), -99);
  EXPECT_TRUE(objects->IsElementFree(cat, kLineLayer, 10));
  EXPECT_FALSE(objects->LayerHasObjectElements(cat, kLineLayer));
}

// The picker's lists: the codes of the dictionary and the base types
// without their "~", each carrying the database.
TEST_F(ActivationTest, CodeAndTypeListsCarryTheirDatabase) {
  TObjectDatabase& db = Open();
  TObjects::TNamedList list{{"stale", nullptr}};
  objects->ForEachCodeDescr(nullptr, list);
  EXPECT_EQ(list, (TObjects::TNamedList{{"BUD", &db}, {"GAR", &db}, {"DROGA", &db}, {"ZESP", &db}}));
  objects->ForEachTypeDescr(&db, list);
  EXPECT_EQ(list, (TObjects::TNamedList{{"XY", &db}, {"XY", &db}, {"ZS", &db}}));
}

}  // namespace activation_test
