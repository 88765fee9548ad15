// The objects manager of a cadastral view over the example set's objects
// databases ("Sytuacja": the pond STAW 1 and the reservoir ZBIORNIK 2, area
// objects; the water network SIECWOD LIPOWA holding the pipes WODOCIAG
// LIPOWA-1 and LIPOWA-2; "Ewidencja": the house BUDYNEK 1) in an offscreen
// document window, driven through
// the main form's object buttons: opening and closing, pointing, the area
// pick, the history, the parent, the display level, the refusals during an
// edit, the view's questions and hooks, another set attached, and the
// submenu.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cadastre/view/example_window.h"
#include "common/fail.h"
#include "controls/toolbars/toolbarbutton.h"
#include "layers/tree/layertree.h"
#include "layers/tree/sublayer.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/controls/controls_menus.h"
#include "topo/database/colourmode.h"
#include "topo/database/objectdb.h"
#include "topo/install.h"
#include "topo/manager/objects.h"
#include "topo/store/objectstore.h"
#include "topo/windows/activeobjwnd.h"
#include "topo/windows/addobjectwnd.h"
#include "topo/windows/saveobject.h"
#include "platform/gui/controls/controls_std.h"
#include "view/blocks/blocks.h"
#include "view/tools/pointtools.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace manager_test {

using platform::TScriptedResponder;

constexpr std::int32_t kBudynkiLayer = 2;
constexpr std::int32_t kSytuacjaLayer = 12;
constexpr std::int32_t kUzbrojLayer = 13;
constexpr unsigned kStopIcon = platform::MB_ICONERROR;

class ManagerTest : public TExampleFrame {
 protected:
  void SetUp() override {
    SetUpFrame(true);
    InstallTopoObjects();
  }
  void TearDown() override {
    responder.reset();
    TearDownFrame();
  }

  // The example set in a window; its manager.
  void OpenSet() {
    window = OpenExample();
    ASSERT_NE(window, nullptr);
    objects = dynamic_cast<TObjects*>(&ViewOf(*window).Objects());
    ASSERT_NE(objects, nullptr);
    responder = std::make_unique<TScriptedResponder>([](const std::string& m) { ADD_FAILURE() << m; });
  }

  TToolbarButton& Button(int Index) { return *frame->ObjectButton(Index); }
  // The button set as a user leaves it, then its click.
  void Press(int Index, bool Down) {
    Button(Index).SetDown(Down);
    frame->ButtonClick(Button(Index));
  }
  void Click(int Index) { Press(Index, false); }

  // F6 on the example set: the databases of "Ewidencja" and "Sytuacja"
  // open without a word (the responder fails on any message); the tests
  // work on that of "Sytuacja".
  void OpenDatabases() {
    Press(kOpenObjectsButton, true);
    ASSERT_EQ(objects->Databases.size(), 2u);
    database = objects->DatabaseOfCatalogue(Catalogue("Sytuacja"));
    ASSERT_NE(database, nullptr);
  }

  // The set opened with the codes dictionary of "Ewidencja" unreadable (a
  // folder where the file should be: the tests may run as root, whom no
  // file mode stops), and F6, which reports the refusal (answered OK).
  void OpenWithEwidencjaRefused() {
    std::filesystem::remove("mapa/ewid/OPISY.TXT");
    std::filesystem::create_directory("mapa/ewid/OPISY.TXT");
    OpenSet();
    responder->AnswerMessageBox(platform::IDOK);
    Press(kOpenObjectsButton, true);
  }

  TKatalogWarstw* Catalogue(const std::string& Name) {
    TBazaWarstw* root = ViewOf(*window).Root();
    for (int i = 0; i < root->GetCount(); ++i)
      if (auto* c = dynamic_cast<TKatalogWarstw*>(root->GetItem(i)); c != nullptr && c->Name == Name) return c;
    return nullptr;
  }

  // The loaded element of the Sytuacja catalogue.
  TSearchHit Element(std::int32_t Layer, std::uint32_t Id) {
    TSearchHit hit;
    Catalogue("Sytuacja")->FindByRecordNumber(Layer, Id, hit);
    return hit;
  }

  // The elements of the object found by code and identifier in Database
  // (null: that of "Sytuacja"; activated and deactivated again), in the
  // order of its record.
  std::vector<std::pair<std::int32_t, std::uint32_t>> ElementsOf(const std::string& Code, const std::string& Id,
                                                                 TObjectDatabase* Database = nullptr) {
    EXPECT_TRUE((Database != nullptr ? Database : database)->FindAndShowObject(Code, "", Id));
    std::vector<std::pair<std::int32_t, std::uint32_t>> keys;
    for (const auto& part : objects->ShownParts)
      if (!part->IsSubObject()) keys.emplace_back(part->Layer, part->Identifier);
    objects->Deactivate();
    Drawn();
    return keys;
  }

  // The view drawn as it shows now: the searches look only into the
  // sublayers drawn.
  void Drawn() {
    platform::Application().ProcessMessages();
    ViewOf(*window).WaitForRedraw(false);
    platform::Application().ProcessMessages();
  }

  std::int32_t NumberOf(const std::string& Code, const std::string& Id) {
    EXPECT_TRUE(database->FindAndShowObject(Code, "", Id));
    const std::int32_t n = objects->ActiveObject;
    objects->Deactivate();
    return n;
  }

  std::string Code() const { return objects->ActiveObject == -1 ? std::string() : objects->ActiveRecord.Code; }

  // The point callback of the view's current tool at map point P.
  void PointAt(const TRealPoint& P) {
    auto* tool = dynamic_cast<TWskPunktKrzyz*>(ViewOf(*window).Krzyz());
    ASSERT_NE(tool, nullptr);
    tool->X = P.X;
    tool->Y = P.Y;
    EXPECT_FALSE(tool->OnPoint(tool));
  }

  int EnabledSwitchedButtons() {
    int n = 0;
    for (int i = kActiveObjectButton; i <= kSelectObjectButton; ++i) n += Button(i).Enabled() ? 1 : 0;
    return n;
  }

  std::unique_ptr<TScriptedResponder> responder;
  TNMDIChild* window = nullptr;
  TObjects* objects = nullptr;
  TObjectDatabase* database = nullptr;
};

// F6 opens a database for each catalogue with numbered layers, in the
// tree's order, without a word; the sixteen buttons follow, and F6 again
// closes everything.
TEST_F(ManagerTest, OpeningOpensEveryCataloguesDatabase) {
  OpenSet();
  EXPECT_EQ(EnabledSwitchedButtons(), 0);
  EXPECT_EQ(objects->LockDepth(), -99);
  OpenDatabases();
  EXPECT_TRUE(responder->Shown().empty());
  EXPECT_EQ(&objects->Databases[0]->Catalogue(), Catalogue("Ewidencja"));
  EXPECT_EQ(&objects->Databases[1]->Catalogue(), Catalogue("Sytuacja"));
  EXPECT_TRUE(objects->DatabasesOpen());
  EXPECT_EQ(EnabledSwitchedButtons(), 16);
  EXPECT_GE(objects->LockDepth(), 0);
  // The menu twin follows the button.
  EXPECT_TRUE(window->Twin(262)->Enabled());

  Click(kOpenObjectsButton);
  EXPECT_FALSE(objects->DatabasesOpen());
  EXPECT_TRUE(objects->Databases.empty());
  EXPECT_EQ(EnabledSwitchedButtons(), 0);
  EXPECT_FALSE(window->Twin(262)->Enabled());
  EXPECT_EQ(objects->LockDepth(), -99);
}

// A catalogue whose database cannot be read is refused and reported (stop
// icon, empty caption); the other stays open.
TEST_F(ManagerTest, OpeningReportsTheRefusedCatalogueAndKeepsTheOthers) {
  OpenWithEwidencjaRefused();
  const auto& shown = responder->Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, kOpenFailedText);
  EXPECT_EQ(shown[0].caption, "");
  EXPECT_TRUE(shown[0].flags & kStopIcon);
  ASSERT_EQ(objects->Databases.size(), 1u);
  EXPECT_EQ(&objects->Databases[0]->Catalogue(), Catalogue("Sytuacja"));
  EXPECT_EQ(objects->DatabaseOfCatalogue(Catalogue("Ewidencja")), nullptr);
  EXPECT_TRUE(objects->DatabasesOpen());
  EXPECT_EQ(EnabledSwitchedButtons(), 16);
}

// Catalogues without numbered layers give no database, no message, and the
// databases count as opened; the element questions answer as for no
// database.
TEST_F(ManagerTest, CataloguesWithoutNumberedLayersOpenNothingQuietly) {
  std::filesystem::remove("mapa/ewid/baza.cnf");
  std::filesystem::remove("mapa/sytuacja/baza.cnf");
  OpenSet();
  Press(kOpenObjectsButton, true);
  EXPECT_TRUE(responder->Shown().empty());
  EXPECT_TRUE(objects->DatabasesOpen());
  EXPECT_TRUE(objects->Databases.empty());
  EXPECT_EQ(objects->LockDepth(), -99);
  EXPECT_TRUE(objects->IsElementFree(Catalogue("Sytuacja"), kSytuacjaLayer, 1));
  EXPECT_FALSE(objects->LayerHasObjectElements(Catalogue("Sytuacja"), kSytuacjaLayer));
}

// OpenObjects raised while an object is active and the pick tool runs: the
// object is unmarked, the tool ends (its button up) and the sixteen
// buttons are disabled; the commands return at once afterwards.
TEST_F(ManagerTest, ClosingEndsThePickAndUnmarks) {
  OpenSet();
  OpenDatabases();
  const auto arcs = ElementsOf("STAW", "1");
  ASSERT_EQ(arcs.size(), 4u);
  Press(kActiveObjectButton, true);
  ASSERT_NE(dynamic_cast<TWskKoloKrzyz*>(ViewOf(*window).Krzyz()), nullptr);
  database->PickObjectByElement(arcs[0].first, arcs[0].second);
  ASSERT_EQ(Code(), "STAW");
  TSearchHit arc = Element(arcs[0].first, arcs[0].second);
  ASSERT_NE(arc.Object, nullptr);
  EXPECT_EQ(arc.Object->GetHighlightIndex(), kColourModeHighlight1);

  Click(kOpenObjectsButton);
  EXPECT_EQ(arc.Object->GetHighlightIndex(), 0u);
  EXPECT_EQ(objects->ActiveObject, -1);
  EXPECT_TRUE(objects->ShownParts.empty());
  EXPECT_EQ(dynamic_cast<TWskKoloKrzyz*>(ViewOf(*window).Krzyz()), nullptr);
  EXPECT_FALSE(Button(kActiveObjectButton).Down());
  EXPECT_EQ(EnabledSwitchedButtons(), 0);
  // Closed: nothing answers, nothing is asked.
  Click(kInfoObjectButton);
  Click(kDeepSubObjectButton);
  EXPECT_TRUE(responder->Shown().empty());
}

// The same element picked three times when two objects hold it activates
// the first, the second, then the first again; each is in the hint and
// the history.
TEST_F(ManagerTest, PickingOneElementCyclesOverItsObjects) {
  {
    // A second area object on the pond's outline, written before the set
    // opens.
    TObjectStore store("mapa/sytuacja/", "Sytuacja", false);
    ASSERT_EQ(store.Open(), 0);
    TObjectRecord r;
    r.Code = "ZBIORNIK";
    r.BaseType = "~WOD";
    r.Identifier = "9";
    r.ObjectType = ObjectArea;
    std::int32_t n = 0;
    ASSERT_TRUE(store.AddObject(r, n));
    ASSERT_TRUE(store.Close());
  }
  OpenSet();
  OpenDatabases();
  const auto arcs = ElementsOf("STAW", "1");
  ASSERT_FALSE(arcs.empty());
  // The second object takes the pond's arcs through the database's store.
  const std::int32_t second = NumberOf("ZBIORNIK", "9");
  std::vector<TElementEntry> entries;
  for (const auto& [layer, id] : arcs) entries.push_back({static_cast<std::uint16_t>(layer), id, 0});
  ASSERT_TRUE(database->Store().AddElements(second, ElementOutlineFirst, entries));
  const std::size_t history = objects->History.size();
  TSearchHit arc = Element(arcs[0].first, arcs[0].second);
  ASSERT_NE(arc.Object, nullptr);
  const TRealPoint at = arc.Object->GetStartPoint();
  Press(kActiveObjectButton, true);
  std::vector<std::string> picked;
  for (int i = 0; i < 3; ++i) {
    PointAt(at);
    picked.push_back(Code() + " " + objects->ActiveRecord.Identifier);
  }
  EXPECT_EQ(picked, (std::vector<std::string>{"STAW 1", "ZBIORNIK 9", "STAW 1"}));
  EXPECT_EQ(objects->History.size(), history + 3);
  EXPECT_FALSE(objects->AreaPick);
  // The tool stays until its button comes up.
  Click(kActiveObjectButton);
  EXPECT_EQ(dynamic_cast<TWskKoloKrzyz*>(ViewOf(*window).Krzyz()), nullptr);
}

// A point inside the pond activates it (with the history); a point inside
// no area object activates nothing.
TEST_F(ManagerTest, AreaPickActivatesTheAreaObjectAroundThePoint) {
  OpenSet();
  OpenDatabases();
  const auto arcs = ElementsOf("STAW", "1");
  ASSERT_EQ(arcs.size(), 4u);
  // Near the pond's middle (the mean of its arcs' ends), off the line
  // through its northern and southern ends, where the area search's ray
  // would pass between two arcs.
  TRealPoint middle{0, 0};
  for (const auto& [layer, id] : arcs) {
    const TRealPoint p = Element(layer, id).Object->GetStartPoint();
    middle.X += p.X / 4;
    middle.Y += p.Y / 4;
  }
  middle.X += 1.5;
  Press(kActiveAreaObjectButton, true);
  PointAt(middle);
  EXPECT_TRUE(objects->AreaPick);
  EXPECT_EQ(Code(), "STAW");
  EXPECT_EQ(objects->History.back()->ObjectNumber, objects->ActiveObject);
  EXPECT_EQ(objects->PickedPoint.X, middle.X);
  // Outside every area object: nothing changes.
  PointAt(TRealPoint{middle.X + 5000, middle.Y + 5000});
  EXPECT_EQ(Code(), "STAW");
  Click(kActiveAreaObjectButton);
}

// The history moves within its ends; an entry whose read fails leaves the
// position moved and no object active.
TEST_F(ManagerTest, HistoryStopsAtItsEndsAndSurvivesAFailedRead) {
  OpenSet();
  OpenDatabases();
  // Nothing in the history: both do nothing.
  Click(kNextObjectButton);
  Click(kPrevObjectButton);
  EXPECT_EQ(objects->ActiveObject, -1);
  ASSERT_TRUE(database->FindAndShowObject("STAW", "", "1"));
  ASSERT_TRUE(database->FindAndShowObject("ZBIORNIK", "", "2"));
  ASSERT_EQ(objects->HistoryPosition, 1);
  Click(kNextObjectButton);
  EXPECT_EQ(Code(), "ZBIORNIK");
  Click(kPrevObjectButton);
  EXPECT_EQ(Code(), "STAW");
  EXPECT_EQ(objects->HistoryPosition, 0);
  Click(kPrevObjectButton);
  EXPECT_EQ(Code(), "STAW");
  EXPECT_EQ(objects->HistoryPosition, 0);
  Click(kNextObjectButton);
  EXPECT_EQ(Code(), "ZBIORNIK");
  EXPECT_EQ(objects->History.size(), 2u);

  // An entry of a record beyond the file.
  objects->History.push_back(std::make_unique<THistory>(database, 99999));
  responder->AnswerMessageBox(platform::IDOK);
  Click(kNextObjectButton);
  EXPECT_EQ(objects->HistoryPosition, 2);
  EXPECT_EQ(objects->ActiveObject, -1);
  EXPECT_TRUE(objects->ShownParts.empty());
  Click(kPrevObjectButton);
  EXPECT_EQ(Code(), "ZBIORNIK");
  EXPECT_EQ(objects->History.size(), 3u);
}

// The parent as read at the activation; an object without one is told so
// with the information icon, and nothing active is refused.
TEST_F(ManagerTest, ParentOfTheActiveObject) {
  OpenSet();
  OpenDatabases();
  responder->AnswerMessageBox(platform::IDOK);
  responder->AnswerMessageBox(platform::IDOK);
  Click(kAncestorObjectButton);
  ASSERT_TRUE(database->FindAndShowObject("STAW", "", "1"));
  Click(kAncestorObjectButton);
  EXPECT_EQ(Code(), "STAW");
  ASSERT_TRUE(database->FindAndShowObject("WODOCIAG", "", "LIPOWA-2"));
  Click(kAncestorObjectButton);
  EXPECT_EQ(Code(), "SIECWOD");
  EXPECT_EQ(objects->History.back()->ObjectNumber, objects->ActiveObject);

  const auto& shown = responder->Shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, kNoActiveObjectText);
  EXPECT_TRUE(shown[0].flags & kStopIcon);
  EXPECT_EQ(shown[1].text, kNoParentText);
  EXPECT_TRUE(shown[1].flags & platform::MB_ICONINFORMATION);
  EXPECT_EQ(shown[1].caption, "");
}

// The display level: a number is taken, a text that is none is refused
// and the level kept, a cancelled box keeps it too.
TEST_F(ManagerTest, DisplayLevelTakesOnlyANumber) {
  OpenSet();
  OpenDatabases();
  responder->AnswerInputBox("2");
  responder->AnswerInputBox("x");
  responder->AnswerMessageBox(platform::IDOK);
  responder->AnswerInputBox(std::nullopt);
  Click(kDeepSubObjectButton);
  EXPECT_EQ(objects->SubObjectLevel, 2);
  Click(kDeepSubObjectButton);
  EXPECT_EQ(objects->SubObjectLevel, 2);
  Click(kDeepSubObjectButton);
  EXPECT_EQ(objects->SubObjectLevel, 2);
  const auto& shown = responder->Shown();
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0].caption, kLevelCaption);
  EXPECT_EQ(shown[0].text, kLevelPrompt);
  EXPECT_EQ(shown[2].text, kBadNumberText);
  EXPECT_TRUE(shown[2].flags & kStopIcon);

  // Level 2 shows the network's pipes, level 1 only its own elements.
  std::size_t painted2 = 0;
  for (int level : {2, 1}) {
    objects->SubObjectLevel = level;
    ASSERT_TRUE(database->FindAndShowObject("SIECWOD", "", "LIPOWA"));
    if (level == 2) painted2 = objects->SubElements.size();
    else EXPECT_TRUE(objects->SubElements.empty());
  }
  EXPECT_GT(painted2, 0u);
}

// While EditObject or AddObject is down, browsing, finding, the parent and
// the deactivation are refused and nothing changes.
TEST_F(ManagerTest, EditRefusesBrowsingFindingParentAndDeactivation) {
  OpenSet();
  OpenDatabases();
  ASSERT_TRUE(database->FindAndShowObject("STAW", "", "1"));
  ASSERT_TRUE(database->FindAndShowObject("WODOCIAG", "", "LIPOWA-1"));
  for (int edit : {kEditObjectButton, kAddObjectButton}) {
    Button(edit).SetDown(true);
    for (int command : {kNextObjectButton, kPrevObjectButton, kActiveObjectByNumberButton, kAncestorObjectButton,
                        kDeactiveObjectButton}) {
      const std::size_t before = responder->Shown().size();
      responder->AnswerMessageBox(platform::IDOK);
      Click(command);
      ASSERT_EQ(responder->Shown().size(), before + 1) << command;
      EXPECT_EQ(responder->Shown().back().text, kEditingText) << command;
      EXPECT_EQ(Code(), "WODOCIAG") << command;
      EXPECT_EQ(objects->HistoryPosition, 1) << command;
    }
    Button(edit).SetDown(false);
  }
  Click(kDeactiveObjectButton);
  EXPECT_EQ(objects->ActiveObject, -1);
}

// EditObject with "Modyfikacja części opisowej obiektu": the pond is saved
// at once, its elements take the document's colour of changed objects,
// the edit button comes up and the user is back in activating objects.
TEST_F(ManagerTest, DescriptiveEditSavesMarksAndReturnsToActivation) {
  OpenSet();
  OpenDatabases();
  window->WindowConfig.RecolourChangedObjects = true;
  window->WindowConfig.ChangedObjectColour = 0x0000FF;
  ASSERT_TRUE(database->FindAndShowObject("STAW", "", "1"));
  const std::int32_t pond = objects->ActiveObject;
  LastModifyDescr() = false;
  responder->AnswerForm([](platform::TForm& Form) {
    dynamic_cast<TAddObjectWnd&>(Form).ModifyDescr->SetChecked(true);
    Form.SetModalResult(platform::mrOk);
  });
  responder->AnswerForm([](platform::TForm& Form) { Form.SetModalResult(platform::mrOk); }, kSaveObjectCaption);
  Press(kEditObjectButton, true);
  LastModifyDescr() = false;
  EXPECT_FALSE(Button(kEditObjectButton).Down());
  EXPECT_TRUE(Button(kActiveObjectButton).Down());
  EXPECT_FALSE(objects->Editing);
  EXPECT_EQ(objects->ActiveObject, pond);
  ASSERT_FALSE(objects->ShownParts.empty());
  for (const auto& part : objects->ShownParts) {
    if (part->IsSubObject()) continue;
    TSearchHit hit = Element(part->Layer, part->Identifier);
    ASSERT_NE(hit.Object, nullptr);
    EXPECT_EQ(hit.Object->ColourWord & 0xFFFFFFu, 0x0000FFu) << part->Identifier;
  }
  TObjectRecord r;
  ASSERT_TRUE(database->ReadObjectRecord(pond, r));
  EXPECT_EQ(r.Identifier, "1");
  EXPECT_EQ(r.ObjectType, ObjectArea);
  Press(kActiveObjectButton, false);
}

// An edit of the pond (an area code) makes the area edit menu the view's
// right-click menu; its "Przerwij edycje obiektów" ends the edit, which
// takes the menu away, raises the button and lets the records go.
TEST_F(ManagerTest, EditMenuIsTheViewsRightClickMenuUntilTheEditEnds) {
  OpenSet();
  OpenDatabases();
  ASSERT_TRUE(database->FindAndShowObject("STAW", "", "1"));
  const std::int32_t pond = objects->ActiveObject;
  LastModifyDescr() = false;
  responder->AnswerForm([](platform::TForm& Form) { Form.SetModalResult(platform::mrOk); });
  Press(kEditObjectButton, true);
  ASSERT_TRUE(objects->Editing);
  EXPECT_TRUE(Button(kEditObjectButton).Down());
  EXPECT_EQ(ViewOf(*window).PopupMenu, window->EditAreaObjectMenu);
  platform::TMenuItem* cancel = nullptr;
  platform::TMenuItem& items = window->EditAreaObjectMenu->Items();
  for (int i = 0; i < items.Count(); ++i)
    if (items.Items(i)->Tag() == 19) cancel = items.Items(i);
  ASSERT_NE(cancel, nullptr);
  window->EditObjectClick(*cancel);
  EXPECT_FALSE(objects->Editing);
  EXPECT_FALSE(Button(kEditObjectButton).Down());
  EXPECT_EQ(ViewOf(*window).PopupMenu, nullptr);
  EXPECT_EQ(objects->ActiveObject, -1);
  // Unlocked: the record locks again here through another handle.
  TObjectStore other(database->Store().Directory(), "Sytuacja", true);
  ASSERT_EQ(other.Open(), 0);
  EXPECT_TRUE(LockRecord(other.ObjectFile, pond));
  UnlockRecord(other.ObjectFile, pond);
}

// The element questions: a catalogue without an open database (its codes
// dictionary unreadable) has every element free and no object layer; the
// pond's arcs are taken, its layer has objects and a layer of none has not.
TEST_F(ManagerTest, ElementQuestionsForCataloguesWithAndWithoutADatabase) {
  OpenWithEwidencjaRefused();
  ASSERT_EQ(objects->Databases.size(), 1u);
  database = objects->Databases.front().get();
  const auto arcs = ElementsOf("STAW", "1");
  ASSERT_FALSE(arcs.empty());
  TKatalogWarstw* ewid = Catalogue("Ewidencja");
  TKatalogWarstw* sytuacja = Catalogue("Sytuacja");
  EXPECT_TRUE(objects->IsElementFree(ewid, arcs[0].first, arcs[0].second));
  EXPECT_FALSE(objects->LayerHasObjectElements(ewid, kSytuacjaLayer));
  EXPECT_FALSE(objects->IsElementFree(sytuacja, arcs[0].first, arcs[0].second));
  EXPECT_TRUE(objects->IsElementFree(sytuacja, kSytuacjaLayer, 999999));
  EXPECT_TRUE(objects->LayerHasObjectElements(sytuacja, kSytuacjaLayer));
  EXPECT_TRUE(objects->LayerHasObjectElements(sytuacja, kUzbrojLayer));
  EXPECT_FALSE(objects->LayerHasObjectElements(sytuacja, 11));
  // No active object: no list, and the user is told.
  std::vector<std::pair<std::int32_t, std::uint32_t>> keys;
  TKatalogWarstw* from = nullptr;
  responder->AnswerMessageBox(platform::IDOK);
  EXPECT_FALSE(objects->ListActiveObjectElements(keys, from));
  EXPECT_EQ(responder->Shown().back().text, kNoActiveObjectText);
}

// The view's hooks: a question with the databases closed opens them
// (OpenObjects pressed, the other buttons enabled, no word to the user)
// and answers from them: the house's walls of "Ewidencja" and the pond's
// arcs are taken. A block holding an object's element counts as holding
// an object member, and "Dodaj aktywny obiekt" takes the active object's
// elements, its sub-objects' included.
TEST_F(ManagerTest, ViewHooksOpenTheDatabasesAndAskTheManager) {
  OpenSet();
  TNTvView& view = ViewOf(*window);
  TKatalogWarstw* ewid = Catalogue("Ewidencja");
  TKatalogWarstw* sytuacja = Catalogue("Sytuacja");
  EXPECT_TRUE(view.LayerHasObjects(ewid, kBudynkiLayer));
  EXPECT_TRUE(Button(kOpenObjectsButton).Down());
  EXPECT_TRUE(objects->DatabasesOpen());
  EXPECT_EQ(EnabledSwitchedButtons(), 16);
  EXPECT_TRUE(window->Twin(262)->Enabled());
  EXPECT_TRUE(responder->Shown().empty());
  ASSERT_EQ(objects->Databases.size(), 2u);
  database = objects->DatabaseOfCatalogue(sytuacja);
  ASSERT_NE(database, nullptr);
  EXPECT_FALSE(view.LayerHasObjects(ewid, 1));
  EXPECT_TRUE(view.LayerHasObjects(sytuacja, kSytuacjaLayer));
  EXPECT_FALSE(view.LayerHasObjects(sytuacja, 11));
  const auto arcs = ElementsOf("STAW", "1");
  ASSERT_EQ(arcs.size(), 4u);
  EXPECT_FALSE(view.ElementIsFree(sytuacja, arcs[0].first, static_cast<std::int32_t>(arcs[0].second)));
  EXPECT_TRUE(view.ElementIsFree(ewid, arcs[0].first, static_cast<std::int32_t>(arcs[0].second)));

  const auto walls = ElementsOf("BUDYNEK", "1", objects->DatabaseOfCatalogue(ewid));
  ASSERT_EQ(walls.size(), 4u);
  EXPECT_EQ(walls[0].first, kBudynkiLayer);

  // Closed again, a block holding one of the house's walls opens them when
  // asked whether it holds an object member (a block deletion asks so), and
  // it does; the walls and the arcs are taken.
  Click(kOpenObjectsButton);
  ASSERT_FALSE(objects->DatabasesOpen());
  BlockManager().NewBlock("", &view);
  TSearchHit wall;
  ewid->FindByRecordNumber(walls[0].first, walls[0].second, wall);
  ASSERT_NE(wall.Object, nullptr);
  BlockManager().AddToActiveBlock(wall.Object, wall.Sublayer);
  EXPECT_TRUE(BlockManager().ActiveBlock()->HasObjectMember());
  EXPECT_TRUE(objects->DatabasesOpen());
  EXPECT_TRUE(Button(kOpenObjectsButton).Down());
  EXPECT_TRUE(responder->Shown().empty());
  EXPECT_FALSE(view.ElementIsFree(ewid, walls[1].first, static_cast<std::int32_t>(walls[1].second)));
  EXPECT_FALSE(view.ElementIsFree(sytuacja, arcs[0].first, static_cast<std::int32_t>(arcs[0].second)));
  database = objects->DatabaseOfCatalogue(sytuacja);
  ASSERT_NE(database, nullptr);
  TSearchHit arc = Element(arcs[0].first, arcs[0].second);
  BlockManager().AddToActiveBlock(arc.Object, arc.Sublayer);

  // The network with its two pipes' elements and its manholes.
  objects->SubObjectLevel = 0;
  ASSERT_TRUE(database->FindAndShowObject("SIECWOD", "", "LIPOWA"));
  std::vector<std::pair<std::int32_t, std::uint32_t>> keys;
  TWarstwaOgolna* node = nullptr;
  ASSERT_TRUE(view.ListActiveObjectElements(keys, node));
  EXPECT_EQ(node, sytuacja);
  EXPECT_EQ(keys.size(), objects->SubElements.size() +
                             static_cast<std::size_t>(std::count_if(
                                 objects->ShownParts.begin(), objects->ShownParts.end(),
                                 [](const auto& p) { return !p->IsSubObject(); })));
  const std::int32_t before = BlockManager().ActiveBlock()->Count();
  view.CmdAddObjectToBlock();
  EXPECT_EQ(BlockManager().ActiveBlock()->Count(), before + static_cast<std::int32_t>(keys.size()));
}

// Another set attached with the databases open closes them: nothing
// active, the buttons disabled; F6 opens them again for the new tree.
TEST_F(ManagerTest, AnotherSetAttachedClosesTheDatabases) {
  OpenSet();
  OpenDatabases();
  ASSERT_TRUE(database->FindAndShowObject("STAW", "", "1"));
  WriteSet("Drugi", {});
  Open("Drugi", window);
  EXPECT_FALSE(objects->DatabasesOpen());
  EXPECT_TRUE(objects->Databases.empty());
  EXPECT_EQ(objects->ActiveObject, -1);
  EXPECT_TRUE(objects->History.empty());
  EXPECT_EQ(EnabledSwitchedButtons(), 0);
  EXPECT_FALSE(Button(kOpenObjectsButton).Down());
  OpenDatabases();
  EXPECT_EQ(&database->Catalogue(), Catalogue("Sytuacja"));
}

// The document window closed with the databases open takes them with it:
// OpenObjects up and the other buttons disabled.
TEST_F(ManagerTest, ClosingTheWindowClosesTheDatabases) {
  OpenSet();
  OpenDatabases();
  ASSERT_TRUE(database->FindAndShowObject("STAW", "", "1"));
  Close(window);
  window = nullptr;
  EXPECT_FALSE(Button(kOpenObjectsButton).Down());
  EXPECT_EQ(EnabledSwitchedButtons(), 0);
}

// The submenu "Lista &narzędziowa" of "&Obiekty" in its Tag order, all but
// the first disabled until the databases open.
TEST_F(ManagerTest, SubmenuInTagOrder) {
  OpenSet();
  platform::TMenuItem* tools = window->Item("ObjectTools");
  ASSERT_NE(tools, nullptr);
  std::vector<int> tags;
  std::vector<bool> enabled;
  for (int i = 0; i < tools->Count(); ++i) {
    const int tag = static_cast<int>(tools->Items(i)->Tag());
    if (tag < 261 || tag > 277) continue;
    tags.push_back(tag);
    enabled.push_back(tools->Items(i)->Enabled());
  }
  EXPECT_EQ(tags, (std::vector<int>{261, 266, 262, 271, 268, 267, 263, 264, 265, 272, 269, 270, 277, 276, 273, 275,
                                    274}));
  ASSERT_EQ(enabled.size(), 17u);
  EXPECT_TRUE(enabled[0]);
  EXPECT_EQ(std::count(enabled.begin(), enabled.end(), true), 1);
}

// The information window of nothing active is refused under its caption.
TEST_F(ManagerTest, InformationWithoutAnActiveObjectIsRefused) {
  OpenSet();
  OpenDatabases();
  responder->AnswerMessageBox(platform::IDOK);
  Click(kInfoObjectButton);
  ASSERT_EQ(responder->Shown().size(), 1u);
  EXPECT_EQ(responder->Shown().back().text, kNoActiveObjectText);
  EXPECT_EQ(responder->Shown().back().caption, kNoInfoCaption);
}

// "Uaktywnij obiekt": OK with no database name asks every database, with a
// name only that one; a name not listed and an object not found are
// refused.
TEST_F(ManagerTest, FindDialogActivatesOrRefuses) {
  OpenSet();
  OpenDatabases();
  struct Row {
    std::string Name, Code, Type, Id;
    std::string Message;  // empty: found
    std::string Active;
  };
  const Row rows[] = {
      {"", "STAW", "", "1", "", "STAW"},
      {"", "", "WOD", "2", "", "ZBIORNIK"},
      {"Sytuacja", "WODOCIAG", "", "LIPOWA-1", "", "WODOCIAG"},
      {"Inna", "STAW", "", "1", kUnknownDatabaseText, ""},
      {"", "STAW", "", "7", kNotFoundText, ""},
      {"Sytuacja", "STAW", "", "7", kNotFoundText, ""},
  };
  for (const Row& r : rows) {
    objects->Deactivate();
    responder->AnswerForm(
        [&](platform::TForm& Form) {
          auto& w = dynamic_cast<TActiveObjectWnd&>(Form);
          w.Names->SetText(r.Name);
          w.Codes->SetText(r.Code);
          w.Types->SetText(r.Type);
          w.ID->SetText(r.Id);
          Form.SetModalResult(platform::mrOk);
        },
        kActiveObjectCaption);
    if (!r.Message.empty()) responder->AnswerMessageBox(platform::IDOK);
    Click(kActiveObjectByNumberButton);
    EXPECT_EQ(Code(), r.Active) << r.Code << " " << r.Id;
    if (!r.Message.empty()) EXPECT_EQ(responder->Shown().back().text, r.Message) << r.Code << " " << r.Id;
  }
}

}  // namespace manager_test
