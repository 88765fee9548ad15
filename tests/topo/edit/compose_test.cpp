// The composition commands of an object edit over the small objects
// database of the database tests, on a fake map view whose clicks are the
// gestures: the view's search offers the nearest of the elements it knows
// that the command's filter accepts, its closed outline is given by the
// test. Record locks are counted by a fake, so that a second lock or a
// missing unlock shows.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "topo/database/colourmode.h"
#include "topo/database/objectdb_fixture.h"
#include "topo/edit/compose.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace compose_test {

// An element the fake search can find: it lies at Point.
struct FakeElement {
  TRealPoint Point;
  std::int32_t Layer;
  std::int32_t Sublayer;
  std::uint32_t Id;
};

using Part = std::pair<std::uint16_t, std::uint32_t>;

class FakeComposeView : public TComposeViewI {
 public:
  void StartTool(bool PointTool, const std::string& Prompt,
                 std::function<void(const TRealPoint&, const TRealPoint&)> OnClick, std::function<void()> OnFinish) override {
    EndTool();
    Point = PointTool;
    Prompts.push_back(Prompt);
    click = std::move(OnClick);
    finish = std::move(OnFinish);
  }
  void SetCommandButtonDown(bool Down) override { ButtonDown = Down; }
  void SetEditMenu(TEditMenu M) override { Menu = M; }
  bool FindElement(const TRealPoint& P, const TRealPoint& Tolerance, const THitFilter& Filter, TObiektResult& Hit) override {
    // Nearest first, as the view's search.
    std::multimap<double, const FakeElement*> near;
    for (const FakeElement& e : Elements) {
      const double d = std::hypot(e.Point.X - P.X, e.Point.Y - P.Y);
      if (d <= Tolerance.X) near.emplace(d, &e);
    }
    for (const auto& [d, e] : near) {
      TObiektResult candidate{Catalogue, e->Layer, e->Sublayer, e->Id, Hit.Extra};
      if (Filter(candidate)) {
        Hit = candidate;
        return true;
      }
    }
    Hit.Catalogue = nullptr;
    return false;
  }
  void FindClosedOutline(const TRealPoint&, const std::string& Progress, const THitFilter& Filter,
                         bool SingleSublayer, TClosedOutline& Found) override {
    Progresses.push_back(Progress);
    SingleSublayers.push_back(SingleSublayer);
    for (const auto& [id, sublayer] : Outline.Elements) {
      TObiektResult hit{Outline.Catalogue, Outline.Layer, sublayer, id, 0};
      if (!Filter(hit)) return;
    }
    Found = Outline;
  }
  std::int32_t ChooseSubObject(TObjectDatabase&, std::vector<TRecObjC> Candidates, bool AddMode) override {
    std::vector<std::int32_t> numbers;
    for (const TRecObjC& c : Candidates) numbers.push_back(c.ObjectNumber);
    Offered.push_back(numbers);
    OfferedAddMode = AddMode;
    return Choice;
  }
  void ShowStop(const std::string& Text) override { Stops.push_back(Text); }

  // The gestures.
  void Click(const TRealPoint& P) {
    ASSERT_TRUE(click);
    click(P, TRealPoint{2, 2});
  }
  // The tool ends (cancelled, or another tool of the view replaces it).
  void EndTool() {
    auto f = std::move(finish);
    finish = {};
    click = {};
    if (f) f();
  }

  TKatalogWarstw* Catalogue = nullptr;
  std::vector<FakeElement> Elements;
  TClosedOutline Outline;
  std::int32_t Choice = -1;
  std::vector<std::vector<std::int32_t>> Offered;
  bool OfferedAddMode = false;
  bool Point = false;
  std::vector<std::string> Prompts;
  std::vector<std::string> Progresses;
  std::vector<bool> SingleSublayers;
  std::vector<std::string> Stops;
  bool ButtonDown = false;
  TEditMenu Menu = TEditMenu::None;

 private:
  std::function<void(const TRealPoint&, const TRealPoint&)> click;
  std::function<void()> finish;
};

class FakeLocks : public TObjectRecordLocksI {
 public:
  bool Lock(std::int32_t N) override {
    ++LockCalls[N];
    if (HeldElsewhere.count(N) != 0) return false;
    EXPECT_EQ(Held.count(N), 0u) << "record " << N << " locked twice";
    Held.insert(N);
    return true;
  }
  bool Unlock(std::int32_t N) override {
    EXPECT_EQ(Held.count(N), 1u) << "record " << N << " unlocked without a lock";
    Held.erase(N);
    return FailingUnlock.count(N) == 0;
  }
  std::set<std::int32_t> FailingUnlock;
  std::set<std::int32_t> Held;
  std::set<std::int32_t> HeldElsewhere;
  std::map<std::int32_t, int> LockCalls;
};

class ComposeTest : public ObjectDbTest {
 protected:
  // A group object with Parent (0: none).
  std::int32_t AddChild(const std::string& Ident, std::int32_t Parent) {
    return AddObject("ZESP", "~ZS", Ident, ObjectComplex, Parent);
  }
  // A line of the line layer the fake search finds at (Id, 5).
  TEGraphObj* Known(std::uint32_t Id) {
    TEGraphObj* line = Line(Id);
    fake.Elements.push_back({{double(Id), 5}, kLineLayer, 0, Id});
    return line;
  }

  // Opens the database and begins the edit of Active as the edit start
  // does: activated, its record and its direct sub-objects locked, the
  // flags set.
  void Begin(std::int32_t Active, std::uint32_t DescriptionFlags) {
    if (db == nullptr) db = &Open();
    fake.Catalogue = cat;
    if (Active > 0) {
      ASSERT_TRUE(objects->ActivateObject(*db, Active, false));
      db->Working = objects->ActiveRecord;
      ASSERT_TRUE(locks.Lock(Active));
      for (const auto& p : objects->ShownParts)
        if (p->IsSubObject()) ASSERT_TRUE(locks.Lock(static_cast<std::int32_t>(p->Identifier)));
    } else {
      db->Working = TObjectRecord{};
      db->Working.Code = "BUD";
    }
    db->EditFlags = StartEditFlags(DescriptionFlags, db->Working);
    composer = std::make_unique<TObjectComposer>(
        *db, fake, locks,
        [this](const std::string& Code, std::int32_t Layer, std::int32_t, std::uint32_t Id, bool Ask,
               std::uint8_t& Label) {
          Asked.push_back({Code, Layer, Id, Ask});
          if (ThrowLabel) throw std::runtime_error("label");
          if (CancelLabel) return false;
          Label = NextLabel;
          return true;
        });
  }

  std::vector<Part> Parts() const {
    std::vector<Part> parts;
    for (const auto& p : objects->ShownParts) parts.emplace_back(p->Layer, p->Identifier);
    return parts;
  }
  const TRecShowC& PartAt(std::size_t i) const { return *objects->ShownParts.at(i); }

  struct AskedLabel {
    std::string Code;
    std::int32_t Layer;
    std::uint32_t Id;
    bool Ask;
  };

  FakeComposeView fake;
  FakeLocks locks;
  TObjectDatabase* db = nullptr;
  std::unique_ptr<TObjectComposer> composer;
  std::vector<AskedLabel> Asked;
  bool CancelLabel = false;
  bool ThrowLabel = false;
  std::uint8_t NextLabel = 7;
};

// Adding elements: an element already in the list is not offered (the
// label is never asked), a new one is appended with its label in
// highlight 1 and clears the outline flag, a cancelled label changes
// nothing, and a layer the code's label records do not name is refused.
TEST_F(ComposeTest, AddingElements) {
  TEGraphObj* a = Known(10);
  TEGraphObj* b = Known(20);
  Known(30);
  const std::int32_t object = AddObject("BUD", "~XY", "1", ObjectArea);
  AddParts(object, ElementList, {Element(10)});
  Begin(object, 0x02);
  EXPECT_EQ(db->EditFlags, 0x82u);
  composer->Start(TComposeCommand::AddElements);
  EXPECT_EQ(fake.Prompts.back(), kAddElementsPrompt);
  EXPECT_FALSE(fake.Point);
  EXPECT_TRUE(fake.ButtonDown);
  EXPECT_EQ(fake.Menu, TEditMenu::EditObject);

  fake.Click({10, 5});
  EXPECT_TRUE(Asked.empty());
  EXPECT_EQ(Parts(), (std::vector<Part>{{kLineLayer, 10}}));
  EXPECT_EQ(db->EditFlags, 0x82u);

  CancelLabel = true;
  fake.Click({20, 5});
  ASSERT_EQ(Asked.size(), 1u);
  EXPECT_TRUE(Asked[0].Ask);
  EXPECT_EQ(Parts().size(), 1u);
  EXPECT_NE(Highlight(b), kColourModeHighlight1);

  CancelLabel = false;
  fake.Click({20, 5});
  EXPECT_EQ(Parts(), (std::vector<Part>{{kLineLayer, 10}, {kLineLayer, 20}}));
  EXPECT_EQ(PartAt(1).Label, 7);
  EXPECT_EQ(PartAt(1).SubObject, 0);
  EXPECT_EQ(Highlight(a), kColourModeHighlight1);
  EXPECT_EQ(Highlight(b), kColourModeHighlight1);
  EXPECT_EQ(db->EditFlags, 0x02u);

  // Label records of the code that name another layer only.
  TRecCodeC only;
  only.Code = "BUD";
  only.Layer = kTextLayer;
  db->ElementLabels.push_back(only);
  fake.Click({30, 5});
  EXPECT_EQ(Parts().size(), 2u);
  EXPECT_EQ(Asked.size(), 2u);
  EXPECT_TRUE(fake.Stops.empty());
}

// The closed outline, one row per case: into an empty list (flag 0x80
// set, one label asked for the first element and used for all), into a
// list of a code without 0x02 (present elements skipped, 0x80 cleared),
// into a list of an area code (refused before any search), and with
// labels per element (never asked, a failure giving 0).
TEST_F(ComposeTest, ClosedOutlines) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> present;
    std::uint32_t flags;
    bool cancelLabel;
    std::vector<Part> parts;
    std::uint32_t editFlags;
    std::vector<std::uint8_t> labels;
    bool refused;
  };
  const std::vector<Case> cases = {
      {"empty", {}, 0x02, false, {{kLineLayer, 10}, {kLineLayer, 20}, {kLineLayer, 30}}, 0x82, {7, 7, 7}, false},
      {"kept", {20}, 0x00, false, {{kLineLayer, 20}, {kLineLayer, 10}, {kLineLayer, 30}}, 0x00, {0, 7, 7}, false},
      {"area code", {20}, 0x02, false, {{kLineLayer, 20}}, 0x02, {0}, true},
      {"per element", {}, 0x20, true, {{kLineLayer, 10}, {kLineLayer, 20}, {kLineLayer, 30}}, 0xA0, {0, 0, 0},
       false},
      {"label cancelled", {}, 0x00, true, {}, 0x00, {}, false},
  };
  for (std::uint32_t id : {10u, 20u, 30u}) Line(id);
  const std::int32_t holding = AddObject("BUD", "~XY", "1", ObjectComplex);
  AddParts(holding, ElementList, {Element(20)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake = FakeComposeView{};
    Asked.clear();
    const std::int32_t object = c.present.empty() ? 0 : holding;
    Begin(object, c.flags);
    fake.Outline.Catalogue = cat;
    fake.Outline.Layer = kLineLayer;
    fake.Outline.Elements = {{10, 0}, {20, 0}, {30, 0}};
    CancelLabel = c.cancelLabel;
    composer->Start(TComposeCommand::AddClosedElements);
    EXPECT_TRUE(fake.Point);
    EXPECT_EQ(fake.Menu, (c.flags & 0x02) != 0 ? TEditMenu::EditAreaObject : TEditMenu::EditObject);
    fake.Click({15, 5});

    EXPECT_EQ(Parts(), c.parts);
    EXPECT_EQ(db->EditFlags, c.editFlags);
    std::vector<std::uint8_t> labels;
    for (const auto& p : objects->ShownParts) labels.push_back(p->Label);
    EXPECT_EQ(labels, c.labels);
    EXPECT_EQ(fake.Stops, c.refused ? std::vector<std::string>{kOutlineChosenText} : std::vector<std::string>{});
    EXPECT_EQ(fake.Progresses.size(), c.refused ? 0u : 1u);
    if (!c.refused) EXPECT_EQ(fake.SingleSublayers.back(), (c.flags & 0x20) == 0);
    for (const Part& p : c.parts) {
      TSearchHit hit;
      TSearchHitGuard guard(hit);
      cat->FindByRecordNumber(p.first, p.second, hit);
      ASSERT_NE(hit.Object, nullptr);
      EXPECT_EQ(Highlight(hit.Object), kColourModeHighlight1);
    }
    for (const AskedLabel& a : Asked) EXPECT_EQ(a.Ask, (c.flags & 0x20) == 0);
    fake.EndTool();
    EXPECT_TRUE(locks.Held.empty());
    for (std::uint32_t id : {10u, 20u, 30u}) db->MarkElement(kColourModeNormal, kLineLayer, id, false);
  }
}

// Sub-objects: one with another parent is never offered; several holders
// of one element are offered in the choice window; a child removed earlier
// in the edit is offered again and taken back without a second lock; one
// added and removed in the same edit is unlocked at once; one another
// workstation holds is refused with its message.
TEST_F(ComposeTest, SubObjectsAndTheirLocks) {
  Known(10);
  Known(20);
  Known(30);
  Known(40);
  const std::int32_t object = AddObject("ZESP", "~ZS", "Z");
  const std::int32_t child = AddChild("C", object);
  const std::int32_t foreign = AddChild("F", 999);
  const std::int32_t free1 = AddChild("A", 0);
  const std::int32_t free2 = AddChild("B", 0);
  const std::int32_t held = AddChild("H", 0);
  AddParts(object, ElementList, {Sub(child)});
  AddParts(child, ElementList, {Element(10)});
  AddParts(foreign, ElementList, {Element(20)});
  AddParts(free1, ElementList, {Element(30)});
  AddParts(free2, ElementList, {Element(30)});
  AddParts(held, ElementList, {Element(40)});
  Begin(object, 0);
  EXPECT_EQ(locks.Held, (std::set<std::int32_t>{object, child}));

  composer->Start(TComposeCommand::AddSubObjects);
  fake.Click({20, 5});
  EXPECT_EQ(Parts().size(), 1u);
  EXPECT_EQ(locks.LockCalls.count(foreign), 0u);
  EXPECT_TRUE(fake.Offered.empty());

  // Two holders: the window; cancelled, nothing changes.
  fake.Click({30, 5});
  ASSERT_EQ(fake.Offered.size(), 1u);
  EXPECT_EQ(fake.Offered[0], (std::vector<std::int32_t>{free1, free2}));
  EXPECT_EQ(locks.LockCalls.count(free1) + locks.LockCalls.count(free2), 0u) << "nothing locked before a choice";
  EXPECT_TRUE(fake.OfferedAddMode);
  EXPECT_EQ(Parts().size(), 1u);
  fake.Choice = free2;
  fake.Click({30, 5});
  ASSERT_EQ(Parts().size(), 2u);
  EXPECT_EQ(Parts()[1], (Part{SubObjectLayer, static_cast<std::uint32_t>(free2)}));
  EXPECT_EQ(PartAt(1).SubObject, 0);
  EXPECT_TRUE(locks.Held.count(free2));

  locks.HeldElsewhere.insert(held);
  fake.Click({40, 5});
  EXPECT_EQ(fake.Stops, std::vector<std::string>{kAttachLockedText});
  EXPECT_EQ(Parts().size(), 2u);

  // Removing: the child is detached and stays locked, the new one is
  // unlocked at once; the elements go back to normal.
  composer->Start(TComposeCommand::RemoveParts);
  fake.Click({10, 5});
  EXPECT_EQ(objects->DetachedSubObjects, std::vector<std::int32_t>{child});
  EXPECT_TRUE(locks.Held.count(child));
  fake.Choice = free2;
  fake.Click({30, 5});
  EXPECT_TRUE(Parts().empty());
  EXPECT_FALSE(locks.Held.count(free2));
  EXPECT_EQ(fake.Offered.size(), 2u) << "one candidate in remove mode needs no window";

  // The detached child is offered again and taken back under its lock.
  composer->Start(TComposeCommand::AddSubObjects);
  fake.Click({10, 5});
  ASSERT_EQ(Parts().size(), 1u);
  EXPECT_EQ(Parts()[0], (Part{SubObjectLayer, static_cast<std::uint32_t>(child)}));
  EXPECT_EQ(PartAt(0).SubObject, 1);
  EXPECT_TRUE(objects->DetachedSubObjects.empty());
  EXPECT_EQ(locks.LockCalls[child], 1);

  // The end of the edit releases every lock, reporting a failed release
  // after making the others.
  locks.FailingUnlock.insert(child);
  EXPECT_FALSE(composer->EndEditTool());
  EXPECT_TRUE(locks.Held.empty());
  EXPECT_EQ(objects->ActiveObject, -1);
  EXPECT_TRUE(objects->ShownParts.empty());
  EXPECT_TRUE(objects->SubElements.empty());
}

// A click that throws (here in the label choice) ends the edit before the
// exception goes on, as the view drops the tool without its finish: the
// object, its child and a sub-object added in this edit unlocked, the
// button up, the menu gone; a finish run later releases nothing twice.
TEST_F(ComposeTest, AnExceptionInAClickEndsTheEdit) {
  Known(10);
  Known(20);
  Known(30);
  const std::int32_t object = AddObject("ZESP", "~ZS", "Z");
  const std::int32_t child = AddChild("C", object);
  const std::int32_t added = AddChild("A", 0);
  AddParts(object, ElementList, {Sub(child)});
  AddParts(child, ElementList, {Element(10)});
  AddParts(added, ElementList, {Element(20)});
  Begin(object, 0);
  composer->Start(TComposeCommand::AddSubObjects);
  fake.Click({20, 5});
  ASSERT_EQ(locks.Held, (std::set<std::int32_t>{object, child, added}));
  composer->Start(TComposeCommand::AddElements);

  ThrowLabel = true;
  EXPECT_THROW(fake.Click({30, 5}), std::runtime_error);
  EXPECT_TRUE(locks.Held.empty());
  EXPECT_FALSE(fake.ButtonDown);
  EXPECT_EQ(fake.Menu, TEditMenu::None);
  EXPECT_EQ(objects->ActiveObject, -1);
  EXPECT_TRUE(Parts().empty());
  fake.EndTool();
  EXPECT_TRUE(locks.Held.empty());
  for (const std::int32_t n : {object, child, added}) EXPECT_EQ(locks.LockCalls[n], 1) << n;
}

// Neither the edited object (whose own element is pointed at) nor its
// ancestor, though without a parent, is offered as its sub-object: either
// would close a cycle in the tree of objects.
TEST_F(ComposeTest, NoCycleThroughTheEditedObjectOrItsAncestors) {
  Known(50);
  Known(60);
  Known(70);
  const std::int32_t top = AddChild("TOP", 0);
  const std::int32_t edited = AddChild("E", top);
  const std::int32_t other = AddChild("O", 0);
  AddParts(top, ElementList, {Sub(edited), Element(60)});
  AddParts(edited, ElementList, {Element(50)});
  AddParts(other, ElementList, {Element(50), Element(70)});
  Begin(edited, 0);
  composer->Start(TComposeCommand::AddSubObjects);
  fake.Click({60, 5});
  fake.Click({50, 5});
  EXPECT_TRUE(fake.Offered.empty()) << "only the other object holds element 50 as a candidate";
  EXPECT_EQ(locks.LockCalls.count(top), 0u);
  ASSERT_EQ(Parts().size(), 2u);
  EXPECT_EQ(Parts()[1], (Part{SubObjectLayer, static_cast<std::uint32_t>(other)}));
  fake.EndTool();
  EXPECT_TRUE(locks.Held.empty());
}

// Switching from one command to another keeps the edit (nothing unlocked,
// the parts kept, the button down again); a save's end of the tool unlocks
// but keeps the parts; cancelling ends the edit and unmarks the parts.
TEST_F(ComposeTest, SwitchingCommandsKeepsTheEditAndCancellingEndsIt) {
  TEGraphObj* a = Known(10);
  const std::int32_t object = AddObject("BUD", "~XY", "1");
  AddParts(object, ElementList, {Element(10)});
  Begin(object, 0);
  composer->Start(TComposeCommand::AddElements);
  composer->Start(TComposeCommand::RemoveParts);
  composer->Start(TComposeCommand::AddClosedElements);
  EXPECT_EQ(locks.Held, std::set<std::int32_t>{object});
  EXPECT_EQ(objects->ActiveObject, object);
  EXPECT_EQ(Parts().size(), 1u);
  EXPECT_TRUE(fake.ButtonDown);
  EXPECT_FALSE(db->CommandGuard);

  db->SavingGuard = true;
  fake.EndTool();
  db->SavingGuard = false;
  EXPECT_TRUE(locks.Held.empty());
  EXPECT_EQ(objects->ActiveObject, object);
  EXPECT_EQ(Parts().size(), 1u);
  EXPECT_FALSE(fake.ButtonDown);
  EXPECT_EQ(fake.Menu, TEditMenu::None);

  ASSERT_TRUE(locks.Lock(object));
  composer->Start(TComposeCommand::AddElements);
  fake.EndTool();
  EXPECT_TRUE(locks.Held.empty());
  EXPECT_EQ(objects->ActiveObject, -1);
  EXPECT_TRUE(Parts().empty());
  EXPECT_EQ(Highlight(a), 0u);
}

// Removing a sub-object that shares an element with the edited object
// paints its elements normal and then the edited object again, so the
// shared element keeps its highlight 1 and the others of the sub-object
// lose theirs.
TEST_F(ComposeTest, RemovingASubObjectKeepsTheSharedElementHighlighted) {
  TEGraphObj* shared = Known(10);
  TEGraphObj* own = Known(20);
  const std::int32_t object = AddObject("ZESP", "~ZS", "Z");
  const std::int32_t child = AddChild("C", object);
  AddParts(object, ElementList, {Element(10), Sub(child)});
  AddParts(child, ElementList, {Element(10), Element(20)});
  Begin(object, 0);
  composer->Start(TComposeCommand::RemoveParts);
  fake.Click({20, 5});
  EXPECT_EQ(Parts(), (std::vector<Part>{{kLineLayer, 10}}));
  EXPECT_EQ(Highlight(shared), kColourModeHighlight1);
  EXPECT_EQ(Highlight(own), 0u);
  EXPECT_TRUE(objects->SubElements.empty());
  fake.EndTool();
  EXPECT_TRUE(locks.Held.empty());
}

// Recolouring a sub-object touches only its entries of the tag; removing
// takes those entries out.
TEST_F(ComposeTest, RecolourSubObjectByTag) {
  TEGraphObj* a = Line(10);
  TEGraphObj* b = Line(20);
  TEGraphObj* c = Line(30);
  Begin(0, 0);
  objects->SubElements.push_back(std::make_unique<TSubElement>(5, kLineLayer, 10, kColourModeHighlight2));
  objects->SubElements.push_back(std::make_unique<TSubElement>(5, kLineLayer, 20, kColourModeHighlight3));
  objects->SubElements.push_back(std::make_unique<TSubElement>(6, kLineLayer, 30, kColourModeHighlight2));
  composer->RecolourSubObject(5, kColourModeHighlight3, false, kColourModeHighlight2);
  EXPECT_EQ(Highlight(a), kColourModeHighlight3);
  EXPECT_EQ(objects->SubElements.size(), 3u);
  composer->RecolourSubObject(5, kColourModeNormal, true, kColourModeHighlight2);
  EXPECT_EQ(Highlight(a), 0u);
  EXPECT_EQ(Highlight(b), 0u) << "never painted: another tag";
  EXPECT_EQ(Highlight(c), 0u) << "never painted: another sub-object";
  ASSERT_EQ(objects->SubElements.size(), 2u);
  EXPECT_EQ(objects->SubElements[0]->Identifier, 20u);
}

}  // namespace compose_test
