// The composition commands on a real cadastral view of the example set,
// through the view's adapter: the pick tools the commands install, the
// right-click menus and the button they set, the closed outline traced
// around a point inside the pond, the network's pipes removed and taken
// back as sub-objects under the object file's record locks, and the end of
// the tool ending the edit.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "cadastre/view/example_window.h"
#include "common/peer_process.h"
#include "controls/toolbars/toolbarbutton.h"
#include "layers/tree/layertree.h"
#include "layers/tree/sublayer.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "topo/database/objectdb.h"
#include "topo/edit/compose.h"
#include "topo/edit/composeview.h"
#include "topo/edit/objectedit.h"
#include "topo/windows/saveobject.h"
#include "topo/windows/addobjectwnd.h"
#include "topo/install.h"
#include "topo/manager/objects.h"
#include "view/tools/pointtools.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace composeview_test {

using Keys = std::vector<std::pair<std::int32_t, std::uint32_t>>;

class ComposeViewTest : public TExampleFrame {
 protected:
  void SetUp() override {
    SetUpFrame(true);
    InstallTopoObjects();
    window = OpenExample();
    ASSERT_NE(window, nullptr);
    objects = dynamic_cast<TObjects*>(&ViewOf(*window).Objects());
    ASSERT_NE(objects, nullptr);
    responder = std::make_unique<platform::TScriptedResponder>([](const std::string& m) { ADD_FAILURE() << m; });
    TToolbarButton& open = *frame->ObjectButton(kOpenObjectsButton);
    open.SetDown(true);
    frame->ButtonClick(open);
    TBazaWarstw* root = ViewOf(*window).Root();
    for (int i = 0; i < root->GetCount(); ++i)
      if (auto* c = dynamic_cast<TKatalogWarstw*>(root->GetItem(i)); c != nullptr && c->Name == "Sytuacja")
        database = objects->DatabaseOfCatalogue(c);
    ASSERT_NE(database, nullptr);
    view = std::make_unique<TMapComposeView>(*objects);
    locks = std::make_unique<TStoreRecordLocks>(*database);
    // The labels as the program chooses them (the example codes used here
    // have no element-label records: label 0 without a window).
    composer = std::make_unique<TObjectComposer>(*database, *view, *locks);
  }
  void TearDown() override {
    composer.reset();
    responder.reset();
    TearDownFrame();
  }

  void Drawn() {
    platform::Application().ProcessMessages();
    ViewOf(*window).WaitForRedraw(false);
    platform::Application().ProcessMessages();
  }

  // The parts of the shown object, sorted.
  Keys Parts() const {
    Keys keys;
    for (const auto& part : objects->ShownParts) keys.emplace_back(part->Layer, part->Identifier);
    std::sort(keys.begin(), keys.end());
    return keys;
  }
  std::int32_t Activate(const std::string& Code, const std::string& Id) {
    EXPECT_TRUE(database->FindAndShowObject(Code, "", Id));
    Drawn();
    return objects->ActiveObject;
  }
  TRealPoint StartOf(std::int32_t Layer, std::uint32_t Id) {
    TSearchHit hit;
    TSearchHitGuard guard(hit);
    database->Catalogue().FindByRecordNumber(Layer, Id, hit);
    EXPECT_NE(hit.Object, nullptr);
    return hit.Object != nullptr ? hit.Object->GetStartPoint() : TRealPoint{};
  }
  // A point inside the shown outline: beside the mean of its parts' starts.
  TRealPoint InsideShown() {
    TRealPoint middle{0, 0};
    const Keys parts = Parts();
    for (const auto& [layer, id] : parts) {
      const TRealPoint p = StartOf(layer, id);
      middle.X += p.X / static_cast<double>(parts.size());
      middle.Y += p.Y / static_cast<double>(parts.size());
    }
    middle.X += 1.5;
    return middle;
  }
  // A click of the view's current pick tool at map point P.
  void PointAt(const TRealPoint& P) {
    auto* tool = dynamic_cast<TWskPunktKrzyz*>(ViewOf(*window).Krzyz());
    ASSERT_NE(tool, nullptr);
    tool->X = P.X;
    tool->Y = P.Y;
    EXPECT_FALSE(tool->OnPoint(tool));
  }

  // The button set as a user leaves it, then its click.
  void Press(int Index) {
    TToolbarButton& button = *frame->ObjectButton(Index);
    button.SetDown(true);
    frame->ButtonClick(button);
  }
  // The item Tag of Menu, clicked as the document window passes it on.
  void MenuClick(platform::TPopupMenu* Menu, std::intptr_t Tag) {
    ASSERT_NE(Menu, nullptr);
    platform::TMenuItem& items = Menu->Items();
    for (int i = 0; i < items.Count(); ++i)
      if (items.Items(i)->Tag() == Tag) {
        window->EditObjectClick(*items.Items(i));
        return;
      }
    ADD_FAILURE() << "no item " << Tag;
  }
  // "Zapis obiektu" answered with Identifier (unchanged when empty).
  void AnswerSave(std::string Identifier) {
    responder->AnswerForm(
        [Identifier](platform::TForm& Form) {
          if (!Identifier.empty()) dynamic_cast<TSaveObject&>(Form).ID->SetText(Identifier);
          Form.SetModalResult(platform::mrOk);
        },
        kSaveObjectCaption);
  }

  std::unique_ptr<platform::TScriptedResponder> responder;
  TNMDIChild* window = nullptr;
  TObjects* objects = nullptr;
  TObjectDatabase* database = nullptr;
  std::unique_ptr<TMapComposeView> view;
  std::unique_ptr<TStoreRecordLocks> locks;
  std::unique_ptr<TObjectComposer> composer;
};

// A new object of the area code: the closed outline around a point inside
// the pond gives the pond's arcs (flag 0x80 set) under the area menu and
// the point tool; switching to adding elements keeps them and changes the
// menu and the tool; ending the view's tool ends the edit, the button up
// and the menu gone.
TEST_F(ComposeViewTest, ClosedOutlineOfANewAreaObject) {
  const std::int32_t pond = Activate("STAW", "1");
  ASSERT_GE(pond, 0);
  const Keys arcs = Parts();
  ASSERT_EQ(arcs.size(), 4u);
  const TRealPoint middle = InsideShown();
  objects->Deactivate();
  Drawn();

  database->Working = TObjectRecord{};
  database->Working.Code = "STAW";
  database->EditFlags = StartEditFlags(0x02, database->Working);
  TToolbarButton& add = *frame->ObjectButton(kAddObjectButton);
  add.SetDown(true);
  composer->Start(TComposeCommand::AddClosedElements);
  TNTvView& map = ViewOf(*window);
  EXPECT_NE(dynamic_cast<TWskPunktKrzyz*>(map.Krzyz()), nullptr);
  EXPECT_EQ(dynamic_cast<TWskKoloKrzyz*>(map.Krzyz()), nullptr);
  EXPECT_EQ(map.PopupMenu, window->EditAreaObjectMenu);
  EXPECT_TRUE(add.Down());
  PointAt(middle);
  EXPECT_EQ(Parts(), arcs);
  EXPECT_EQ(database->EditFlags, 0x82u);

  composer->Start(TComposeCommand::AddElements);
  EXPECT_NE(dynamic_cast<TWskKoloKrzyz*>(map.Krzyz()), nullptr);
  EXPECT_EQ(map.PopupMenu, window->EditObjectMenu);
  EXPECT_TRUE(add.Down());
  EXPECT_EQ(Parts(), arcs);
  // An arc of the outline again: already a part.
  PointAt(StartOf(arcs[0].first, arcs[0].second));
  EXPECT_EQ(objects->ShownParts.size(), 4u);

  map.ResetKrzyz();
  EXPECT_FALSE(add.Down());
  EXPECT_EQ(map.PopupMenu, nullptr);
  EXPECT_TRUE(objects->ShownParts.empty());
}

// The network's pipe removed by pointing at one of its pieces is detached
// (its record stays locked by this edit) and taken back as the same child;
// the edit's end releases every record, so that a new lock of each
// succeeds.
TEST_F(ComposeViewTest, PipeDetachedAndTakenBackUnderItsLock) {
  const std::int32_t network = Activate("SIECWOD", "LIPOWA");
  ASSERT_GE(network, 0);
  std::vector<std::int32_t> pipes;
  for (const auto& part : objects->ShownParts)
    if (part->IsSubObject()) pipes.push_back(static_cast<std::int32_t>(part->Identifier));
  ASSERT_EQ(pipes.size(), 2u);
  database->Working = objects->ActiveRecord;
  database->EditFlags = StartEditFlags(0, database->Working);
  ASSERT_TRUE(locks->Lock(network));
  for (std::int32_t pipe : pipes) ASSERT_TRUE(locks->Lock(pipe));
  const auto element = std::find_if(objects->SubElements.begin(), objects->SubElements.end(),
                                    [&](const auto& e) { return e->SubObject == pipes[0]; });
  ASSERT_NE(element, objects->SubElements.end());
  const TRealPoint piece = StartOf((*element)->Layer, (*element)->Identifier);
  const std::size_t parts = objects->ShownParts.size();

  frame->ObjectButton(kEditObjectButton)->SetDown(true);
  composer->Start(TComposeCommand::RemoveParts);
  PointAt(piece);
  ASSERT_EQ(objects->ShownParts.size(), parts - 1);
  EXPECT_EQ(objects->DetachedSubObjects, std::vector<std::int32_t>{pipes[0]});

  composer->Start(TComposeCommand::AddSubObjects);
  PointAt(piece);
  ASSERT_EQ(objects->ShownParts.size(), parts);
  EXPECT_EQ(objects->ShownParts.back()->Identifier, static_cast<std::uint32_t>(pipes[0]));
  EXPECT_EQ(objects->ShownParts.back()->SubObject, 1);
  EXPECT_TRUE(objects->DetachedSubObjects.empty());

  ViewOf(*window).ResetKrzyz();
  EXPECT_FALSE(frame->ObjectButton(kEditObjectButton)->Down());
  EXPECT_EQ(objects->ActiveObject, -1);
}

// A click of the edit's tool that throws goes through the tool's dispatch:
// the error is shown, the tool answers the click as done (the view then
// drops it without its finish), and the edit has already ended, every
// record it held free for another workstation: the network and its two
// pipes, detached by "Kasuj wybrane elementy" but locked until the end.
TEST_F(ComposeViewTest, AnExceptionInAToolStepFreesTheRecordsForAnotherWorkstation) {
  std::vector<std::string> errors;
  SetKrzyzErrorDisplay([&errors](const std::string& Text) { errors.push_back(Text); });
  struct TDisplayReset {
    ~TDisplayReset() { SetKrzyzErrorDisplay(nullptr); }
  } displayReset;
  const std::int32_t network = Activate("SIECWOD", "LIPOWA");
  ASSERT_GE(network, 0);
  std::vector<std::int32_t> records{network};
  TRealPoint well;
  for (const auto& part : objects->ShownParts)
    if (part->IsSubObject())
      records.push_back(static_cast<std::int32_t>(part->Identifier));
    else
      well = StartOf(part->Layer, part->Identifier);
  ASSERT_EQ(records.size(), 3u);
  database->Working = objects->ActiveRecord;
  database->EditFlags = StartEditFlags(0, database->Working);
  for (const std::int32_t n : records) ASSERT_TRUE(locks->Lock(n));
  composer = std::make_unique<TObjectComposer>(
      *database, *view, *locks,
      [](const std::string&, std::int32_t, std::int32_t, std::uint32_t, bool, std::uint8_t&) -> bool {
        throw std::runtime_error("etykieta");
      });
  PeerProcess peer(HELPER_OBJEDITPEER);
  ASSERT_EQ(peer.Ask("open " + database->Store().Directory()), "ok 0");
  for (const std::int32_t n : records) EXPECT_EQ(peer.Ask("lockrecord " + std::to_string(n)), "ok 0") << n;

  frame->ObjectButton(kEditObjectButton)->SetDown(true);
  composer->Start(TComposeCommand::AddElements);
  // "Kasuj wybrane elementy": the pipes detached, still locked; a manhole
  // pointed at again asks its label, which throws.
  ASSERT_TRUE(objects->ClearChosenElements());
  ASSERT_EQ(objects->DetachedSubObjects, (std::vector<std::int32_t>{records[1], records[2]}));
  TNTvView& map = ViewOf(*window);
  TKrzyz* tool = map.Krzyz();
  ASSERT_NE(dynamic_cast<TWskKoloKrzyz*>(tool), nullptr);
  EXPECT_TRUE(tool->HandleClick(well));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("etykieta"), std::string::npos) << errors[0];
  EXPECT_FALSE(frame->ObjectButton(kEditObjectButton)->Down());
  EXPECT_EQ(map.PopupMenu, nullptr);
  EXPECT_EQ(objects->ActiveObject, -1);
  for (const std::int32_t n : records) {
    EXPECT_EQ(peer.Ask("lockrecord " + std::to_string(n)), "ok 1") << n;
    EXPECT_EQ(peer.Ask("unlockrecord " + std::to_string(n)), "ok 0") << n;
  }
  // The view lets the tool go as after any accepted click.
  map.FreeKrzyz();
  map.SetDefaultKrzyz();
}

// Two free objects holding a piece of a pipe (whose own parent is the
// network, so never offered) are offered in "Dodawanie podobiektów"; the
// second row chosen there joins the new object.
TEST_F(ComposeViewTest, SeveralHoldersAreChosenInTheWindow) {
  ASSERT_GE(Activate("WODOCIAG", "LIPOWA-1"), 0);
  ASSERT_FALSE(objects->ShownParts.empty());
  const TElementEntry piece{objects->ShownParts[0]->Layer, objects->ShownParts[0]->Identifier, 0};
  objects->Deactivate();
  Drawn();
  std::vector<std::int32_t> holders;
  for (const char* id : {"A", "B"}) {
    TObjectRecord r;
    r.Code = "SIECWOD";
    r.BaseType = "~UZB";
    r.Identifier = id;
    r.ObjectType = ObjectComplex;
    std::int32_t n = 0;
    ASSERT_TRUE(database->Store().AddObject(r, n));
    ASSERT_TRUE(database->Store().AddElements(n, ElementList, std::vector<TElementEntry>{piece}));
    holders.push_back(n);
  }
  database->Working = TObjectRecord{};
  database->Working.Code = "SIECWOD";
  database->EditFlags = StartEditFlags(0, database->Working);
  frame->ObjectButton(kAddObjectButton)->SetDown(true);
  composer->Start(TComposeCommand::AddSubObjects);
  std::vector<std::int32_t> offered;
  responder->AnswerForm([&offered](platform::TForm& Form) {
    auto& window = dynamic_cast<TAddSubObjectWnd&>(Form);
    for (const TRecObjC& c : window.Candidates()) offered.push_back(c.ObjectNumber);
    window.ListBox->UserSelect(1);
    window.ListBoxDblClick();
  });
  PointAt(StartOf(piece.Layer, piece.Id));
  EXPECT_EQ(offered, holders);
  ASSERT_EQ(objects->ShownParts.size(), 1u);
  EXPECT_EQ(objects->ShownParts[0]->Identifier, static_cast<std::uint32_t>(holders[1]));
  EXPECT_EQ(objects->ShownParts[0]->SubObject, 0);
  ViewOf(*window).ResetKrzyz();
  EXPECT_TRUE(objects->ShownParts.empty());
}

// The program's path of a new area object: "Dodawanie obiektów" with the
// area code starts the closed-outline command, a point inside the pond
// gives its arcs, and "Zapisz obiekt" of the area menu saves them as a
// second pond that is then active and found by its identifier.
TEST_F(ComposeViewTest, NewAreaObjectFromTheOutlineIsSaved) {
  const std::int32_t pond = Activate("STAW", "1");
  ASSERT_GE(pond, 0);
  const Keys arcs = Parts();
  ASSERT_EQ(arcs.size(), 4u);
  const TRealPoint middle = InsideShown();
  composer.reset();

  responder->AnswerForm(
      [](platform::TForm& Form) {
        dynamic_cast<TAddObjectWnd&>(Form).Codes->SetText("staw");
        Form.SetModalResult(platform::mrOk);
      },
      kAddObjectCaption);
  Press(kAddObjectButton);
  ASSERT_TRUE(objects->Editing);
  EXPECT_EQ(objects->ActiveObject, -1);
  TNTvView& map = ViewOf(*window);
  EXPECT_NE(dynamic_cast<TWskPunktKrzyz*>(map.Krzyz()), nullptr);
  EXPECT_EQ(dynamic_cast<TWskKoloKrzyz*>(map.Krzyz()), nullptr);
  EXPECT_EQ(map.PopupMenu, window->EditAreaObjectMenu);
  PointAt(middle);
  EXPECT_EQ(Parts(), arcs);
  EXPECT_NE(database->EditFlags & kEditAreaOutline, 0u);

  AnswerSave("7");
  MenuClick(window->EditAreaObjectMenu, kEditCommandSave);
  EXPECT_FALSE(objects->Editing);
  EXPECT_FALSE(frame->ObjectButton(kAddObjectButton)->Down());
  EXPECT_EQ(map.PopupMenu, nullptr);
  const std::int32_t saved = objects->ActiveObject;
  ASSERT_GE(saved, 0);
  EXPECT_NE(saved, pond);
  TObjectRecord record;
  ASSERT_TRUE(database->ReadObjectRecord(saved, record));
  EXPECT_EQ(record.Code, "STAW");
  EXPECT_EQ(record.Identifier, "7");
  EXPECT_EQ(record.ObjectType, ObjectArea);
  std::vector<TElementEntry> entries;
  ASSERT_TRUE(database->ReadObjectEntries(saved, entries));
  Keys stored;
  for (const TElementEntry& e : entries) stored.emplace_back(e.Layer, e.Id);
  std::sort(stored.begin(), stored.end());
  EXPECT_EQ(stored, arcs);
  // Every record of the edit was let go.
  EXPECT_TRUE(locks->Lock(saved));
  EXPECT_TRUE(locks->Unlock(saved));
  objects->Deactivate();
  EXPECT_TRUE(database->FindAndShowObject("STAW", "", "7"));
  EXPECT_EQ(objects->ActiveObject, saved);
}

// The program's path of a modification: "Edycja obiektów" of the
// reservoir starts the closed-outline command; the menu's "Dodawanie
// elementów" switches to the element pick without ending the edit (the
// EditObject button stays down), an arc of the pond pointed at joins the
// reservoir, and "Zapisz obiekt" stores it with the unchanged identifier,
// the reservoir active again and its record free.
TEST_F(ComposeViewTest, ElementAddedToAnObjectIsSaved) {
  ASSERT_GE(Activate("STAW", "1"), 0);
  ASSERT_FALSE(objects->ShownParts.empty());
  const std::pair<std::int32_t, std::uint32_t> piece{objects->ShownParts[0]->Layer,
                                                     objects->ShownParts[0]->Identifier};
  const TRealPoint at = StartOf(piece.first, piece.second);
  const std::int32_t pond = Activate("ZBIORNIK", "2");
  ASSERT_GE(pond, 0);
  const Keys before = Parts();
  composer.reset();

  LastModifyDescr() = false;
  responder->AnswerForm([](platform::TForm& Form) { Form.SetModalResult(platform::mrOk); }, kModifyObjectCaption);
  Press(kEditObjectButton);
  ASSERT_TRUE(objects->Editing);
  TNTvView& map = ViewOf(*window);
  EXPECT_EQ(map.PopupMenu, window->EditAreaObjectMenu);
  platform::TMenuItem add;
  add.SetTag(kEditCommandAddElements);
  objects->EditObjectCommand(add);
  ASSERT_TRUE(objects->Editing);
  EXPECT_NE(dynamic_cast<TWskKoloKrzyz*>(map.Krzyz()), nullptr);
  EXPECT_EQ(map.PopupMenu, window->EditObjectMenu);
  EXPECT_TRUE(frame->ObjectButton(kEditObjectButton)->Down());
  // The start of the arc is shared with its neighbour: one of the two.
  PointAt(at);
  const Keys expected = Parts();
  ASSERT_EQ(expected.size(), before.size() + 1);
  EXPECT_TRUE(std::includes(expected.begin(), expected.end(), before.begin(), before.end()));
  EXPECT_EQ(expected.back().first, piece.first);

  AnswerSave("");
  MenuClick(window->EditObjectMenu, kEditCommandSave);
  EXPECT_FALSE(objects->Editing);
  EXPECT_EQ(objects->ActiveObject, pond);
  std::vector<TElementEntry> entries;
  ASSERT_TRUE(database->ReadObjectEntries(pond, entries));
  Keys stored;
  for (const TElementEntry& e : entries) stored.emplace_back(e.Layer, e.Id);
  std::sort(stored.begin(), stored.end());
  EXPECT_EQ(stored, expected);
  TObjectRecord record;
  ASSERT_TRUE(database->ReadObjectRecord(pond, record));
  EXPECT_EQ(record.Identifier, "2");
  EXPECT_TRUE(locks->Lock(pond));
  EXPECT_TRUE(locks->Unlock(pond));
}

}  // namespace composeview_test
