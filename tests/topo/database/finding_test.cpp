// Picking objects by an element, finding them by code or base type and
// identifier, the selection walks and the numbering lookups.
#include <gtest/gtest.h>

#include "cadbase/loading/loadgroup.h"
#include "topo/database/colourmode.h"
#include "topo/database/objectdb_fixture.h"

namespace {

// Passes the objects whose tagged text holds Wanted; keeps every text.
class FakeFilter : public TRecordFilterI {
 public:
  explicit FakeFilter(std::string Wanted) : wanted_(std::move(Wanted)) {}
  // Keeps the text before deciding, so Texts also holds those of refused objects. The text is
  // copied, as a view need not outlive the call.
  bool PassFilter(std::string_view TaggedText) override {
    Texts.emplace_back(TaggedText);
    return TaggedText.find(wanted_) != std::string_view::npos;
  }
  std::vector<std::string> Texts;

 private:
  std::string wanted_;
};

}  // namespace

TEST_F(ObjectDbTest, PickingOneElementOfTwoObjectsCycles) {
  TEGraphObj* shared = Line(1);
  const std::int32_t first = AddObject("BUD", "~XY", "10");
  const std::int32_t second = AddObject("GAR", "~XY", "11");
  AddParts(first, ElementList, {Element(1)});
  // The shared element comes second in this list, so the pick must look past an object's first
  // entry.
  AddParts(second, ElementList, {Element(2), Element(1)});
  TObjectDatabase& db = Open();
  std::vector<std::int32_t> active;
  for (int i = 0; i < 3; ++i) {
    db.PickObjectByElement(kLineLayer, 1);
    active.push_back(objects->ActiveObject);
    EXPECT_EQ(Highlight(shared), kColourModeHighlight1);
  }
  // The third pick of the same element wraps round from the second object to the first.
  EXPECT_EQ(active, (std::vector<std::int32_t>{first, second, first}));
  ASSERT_EQ(objects->History.size(), 3u);
  // The position counts from 0, so 2 is the newest of the three entries.
  EXPECT_EQ(objects->HistoryPosition, 2);
  EXPECT_EQ(objects->History[1]->ObjectNumber, second);
  EXPECT_EQ(objects->History[1]->Database, &db);
  ASSERT_FALSE(view.Hints.empty());
  EXPECT_EQ(view.Hints.back(), "Obiekt: BUD   nr: 10");
  EXPECT_EQ(view.Hints[1], "Obiekt: GAR   nr: 11");

  // An element no object holds picks nothing, also when picked again.
  db.PickObjectByElement(kLineLayer, 7);
  db.PickObjectByElement(kLineLayer, 7);
  // A pick without a result clears the active object and its highlight but adds nothing to the
  // history.
  EXPECT_EQ(objects->ActiveObject, -1);
  EXPECT_EQ(Highlight(shared), 0u);
  EXPECT_EQ(objects->History.size(), 3u);
}

TEST_F(ObjectDbTest, FindAndShowObjectAcrossCodesOfOneBaseType) {
  Line(4);
  const std::int32_t garage = AddObject("GAR", "~XY", "12");
  AddParts(garage, ElementList, {Element(4)});
  AddObject("DROGA", "~", "12");
  TObjectDatabase& db = Open();
  // BUD's description gives the base type ~XY, under which GAR's object
  // was stored.
  EXPECT_TRUE(db.FindAndShowObject("bud", "", "12"));
  EXPECT_EQ(objects->ActiveObject, garage);
  ASSERT_EQ(view.Windows.size(), 1u);
  // The window is the extent of the garage's only element, the line made by Line(4).
  EXPECT_EQ(view.Windows[0], RealRect(4, 0, 4, 10));
  // The collecting of the extent must be switched off again once the object is shown.
  EXPECT_FALSE(db.CollectExtent);
  EXPECT_EQ(view.Hints.back(), "Obiekt: GAR   nr: 12");
  // By the base type's letters, and a code without base type.
  EXPECT_TRUE(db.FindAndShowObject("", "xy", "12"));
  EXPECT_EQ(objects->ActiveObject, garage);
  EXPECT_TRUE(db.FindAndShowObject("droga", "", "12"));
  // DROGA has the bare base type "~", so its own object 12 is found and not the garage of the same
  // identifier.
  EXPECT_NE(objects->ActiveObject, garage);
  // Not found: nothing changes.
  EXPECT_FALSE(db.FindAndShowObject("BUD", "", "13"));
  // The three successful searches made one entry each; the failed one made none.
  EXPECT_EQ(objects->History.size(), 3u);
}

TEST_F(ObjectDbTest, ForEachObjectByIdPrefixAndExact) {
  const std::int32_t ab = AddObject("BUD", "~XY", "AB");
  const std::int32_t abc = AddObject("GAR", "~XY", "ABC");
  const std::int32_t ab1 = AddObject("BUD", "~XY", "AB1");
  AddObject("BUD", "~XY", "AC");
  AddObject("ZESP", "~ZS", "AB");
  AddObject("DROGA", "~", "AB");
  TObjectDatabase& db = Open();
  const struct {
    std::string code, baseType, pattern;
    // The order counts: objects come sorted by identifier, AB, AB1, ABC, although ABC was added
    // before AB1. A trailing * asks for a prefix, no * for the exact identifier, and an empty
    // pattern for the whole base type, where ab + 3 is the object AC. A code given with the bare
    // "~" stands for the base type of its description, so GAR also finds BUD's AB.
    std::vector<std::int32_t> visited;
  } cases[] = {
      {"", "~XY", "AB*", {ab, ab1, abc}},
      {"", "~XY", "AB", {ab}},
      {"BUD", "~", "AB*", {ab, ab1, abc}},
      {"GAR", "~", "AB", {ab}},
      {"", "~XY", "", {ab, ab1, abc, ab + 3}},
  };
  for (const auto& c : cases) {
    std::vector<std::int32_t> visited;
    db.ForEachObjectById(c.code, c.baseType, c.pattern, [&](std::int32_t n) { visited.push_back(n); });
    EXPECT_EQ(visited, c.visited) << c.code << c.baseType << c.pattern;
  }
}

TEST_F(ObjectDbTest, SelectionsWalkUnderLocksAndFilter) {
  Line(1);
  Line(2);
  Line(3);
  const std::int32_t bud = AddObject("BUD", "~XY", "1");
  const std::int32_t gar = AddObject("GAR", "~XY", "2");
  const std::int32_t road = AddObject("DROGA", "~", "3");
  AddParts(bud, ElementList, {Element(1)});
  AddParts(gar, ElementList, {Element(2)});
  AddParts(road, ElementList, {Element(3)});
  TObjectDatabase& db = Open();

  const struct {
    std::string code, baseType, pattern;
    bool all;
    // With all set, the expected order is that of the codes, BUD, DROGA, GAR, and not of the
    // record numbers. With every text empty and all false nothing is visited.
    std::vector<std::int32_t> visited;
  } cases[] = {
      {"bud", "", "", false, {bud}},
      {"", "", "*", true, {bud, road, gar}},
      {"*", "", "", true, {bud, road, gar}},
      {"", "", "", false, {}},
      {"", "xy", "*", false, {bud, gar}},
  };
  for (const auto& c : cases) {
    std::vector<std::int32_t> visited;
    std::int32_t depth = -1;
    db.SelectObjects(c.code, c.baseType, c.pattern, c.all, false, [&](std::int32_t n) {
      visited.push_back(n);
      // Read inside the visit, since the locks are held only while the selection walks; afterwards
      // the depth must be 0 again.
      depth = db.LockDepth();
    });
    EXPECT_EQ(visited, c.visited) << c.code << "/" << c.baseType << "/" << c.pattern;
    // A selection that visits nothing never runs the callback, so depth would still be -1 there.
    if (!visited.empty()) EXPECT_GT(depth, 0);
    EXPECT_EQ(db.LockDepth(), 0);
  }
  // One preparation and one marker redraw for each of the five cases, the empty selection
  // included.
  EXPECT_EQ(view.Prepared, 5);
  EXPECT_EQ(view.MarkerRedraws, 5);

  // The marker flag puts a cross at the first element of each object read;
  // the filter sees each record's tagged text.
  FakeFilter filter("[Cod]GAR");
  TSelectContext context;
  context.ColourMode = kColourModeHighlight3;
  context.Filter = &filter;
  context.FieldMask = 0x4;
  // Both objects of ~XY are read and reach the filter, but only GAR passes. The one cross is
  // therefore at X 2, where its element 2 lies.
  db.SelectObjects("", "xy", "", false, true, [&](std::int32_t n) { db.ReadObjectByKey(n, context); });
  EXPECT_EQ(filter.Texts, (std::vector<std::string>{"|[Cod]BUD|", "|[Cod]GAR|"}));
  ASSERT_EQ(view.Markers.size(), 1u);
  EXPECT_EQ(view.Markers[0].X, 2);
  EXPECT_FALSE(db.FirstMarker);

  // Marking by an answer's name: a code, or a base type.
  view.Markers.clear();
  // The filter must go first, as it would refuse the DROGA object marked below.
  context.Filter = nullptr;
  // Surrounding blanks and lower case are accepted, and the leading ~ tells a base type from a
  // code. This finds GAR's object 2; the next call takes every identifier of DROGA.
  db.MarkObjectsById(" ~xy ", " 2 ", context, true);
  db.MarkObjectsById("droga", "*", context, true);
  ASSERT_EQ(view.Markers.size(), 2u);
  EXPECT_EQ(view.Markers[0].X, 2);
  EXPECT_EQ(view.Markers[1].X, 3);
  EXPECT_FALSE(db.FirstMarker);
}

TEST_F(ObjectDbTest, IdentifierLookupStaysWithinItsPrefix) {
  AddObject("BUD", "~XW", "9");
  AddObject("BUD", "~XY", "1");
  AddObject("GAR", "~XY", "2");
  AddObject("BUD", "~XZ", "3");
  TObjectDatabase& db = Open();
  // The lookups take their prefix from Working, so it must be filled in first. The prefix is the
  // base type: identifier 2 is found although GAR stored it and Code is BUD.
  db.Working.Code = "BUD";
  db.Working.BaseType = "~XY";
  std::string id;
  EXPECT_TRUE(db.IdentifierLookup(TIdLookup::Find, "2", id));
  EXPECT_EQ(id, "2");
  // Identifier 3 exists, but only under ~XZ.
  EXPECT_FALSE(db.IdentifierLookup(TIdLookup::Find, "3", id));
  // Search settles for the next identifier when there is no exact one: as text, "15" sorts after
  // "1" and before "2".
  EXPECT_TRUE(db.IdentifierLookup(TIdLookup::Search, "15", id));
  EXPECT_EQ(id, "2");
  // From the last identifier of ~XY the next key is ~XZ's: not found.
  EXPECT_TRUE(db.IdentifierLookup(TIdLookup::Find, "2", id));
  EXPECT_FALSE(db.IdentifierLookup(TIdLookup::Next, "2", id));
  // From the first, the previous key is ~XW's: not found.
  EXPECT_TRUE(db.IdentifierLookup(TIdLookup::Find, "1", id));
  EXPECT_FALSE(db.IdentifierLookup(TIdLookup::Previous, "1", id));
  // Found anew after the failed step, so that Next starts from identifier 1.
  EXPECT_TRUE(db.IdentifierLookup(TIdLookup::Find, "1", id));
  EXPECT_TRUE(db.IdentifierLookup(TIdLookup::Next, "1", id));
  EXPECT_EQ(id, "2");
}

TEST_F(ObjectDbTest, ElementQueriesAndDictionaryLookups) {
  const std::int32_t n = AddObject("BUD", "~XY", "1");
  AddParts(n, ElementList, {Element(5), Element(6, kTextLayer)});
  TObjectDatabase& db = Open();
  EXPECT_TRUE(db.ElementInAnyObject(kLineLayer, 5));
  // An element is known by layer and number together: number 6 is held, but in the text layer.
  EXPECT_FALSE(db.ElementInAnyObject(kLineLayer, 6));
  EXPECT_TRUE(db.LayerHasElements(kTextLayer));
  EXPECT_FALSE(db.LayerHasElements(3));
  TRecDescrC d;
  EXPECT_TRUE(db.FindDescription(d, "GAR"));
  EXPECT_EQ(d.BaseType, "~XY");
  // This lookup takes the code exactly as stored, unlike FindAndShowObject, which accepts "bud".
  EXPECT_FALSE(db.FindDescription(d, "gar"));
  std::vector<std::pair<std::string, TObjectDatabase*>> list;
  db.ListBaseTypes(list);
  ASSERT_EQ(list.size(), 3u);
  // Base types are listed without the tilde that the records carry.
  EXPECT_EQ(list[2].first, "ZS");
}
