// Reading an object with its elements and sub-objects, and what it paints.
#include <gtest/gtest.h>

#include "topo/database/colourmode.h"
#include "topo/database/objectdb_fixture.h"

namespace {

// The tests lay down objects and element records, open the database, call ReadObject and check the
// status, the colours left on the lines and the manager's lists. Direct parts of the object read
// go to ShownParts and take the colour mode passed in. Elements reached through sub-objects go to
// SubElements and are painted with kColourModeHighlight2. Reads expected to complain run under a
// scripted responder with one prepared answer, and the whole list of messages is compared, so a
// repeated message fails as well.
void ExpectMessages(const platform::TScriptedResponder& Responder, const std::vector<std::string>& Texts) {
  std::vector<std::string> shown;
  for (const auto& m : Responder.Shown()) {
    EXPECT_EQ(m.caption, "");
    shown.push_back(m.text);
  }
  EXPECT_EQ(shown, Texts);
}

}  // namespace

TEST_F(ObjectDbTest, ObjectWithoutElementRecordsReadsEmpty) {
  const std::int32_t n = AddObject("BUD", "~XY", "1");
  TObjectDatabase& db = Open();
  // Having no element records is a valid state and not a structure error. The object still becomes
  // the active one, as the record and database checks below show.
  EXPECT_EQ(db.ReadObject(n, kColourModeHighlight1, 0, 0, true), TReadStatus::Done);
  EXPECT_TRUE(objects->ShownParts.empty());
  EXPECT_EQ(objects->CurrentDatabase, &db);
  EXPECT_EQ(objects->ActiveRecord.Code, "BUD");
  EXPECT_TRUE(view.Redrawn.empty());
}

TEST_F(ObjectDbTest, FirstIndexHitOfKind31StartsAtTheChainHead) {
  TEGraphObj* a = Line(11);
  TEGraphObj* b = Line(12);
  const std::int32_t n = AddObject("BUD", "~XY", "1", ObjectArea);
  // The tail of the outline has the lower record number, so the index
  // finds it first.
  const std::int32_t tail = PutElements(Record(n, ElementOutlineNext, {Element(12)}));
  // The head links back to the tail, whose own Next is 0. A read that began at the index's first
  // hit would show 12 alone; going to the head first gives 11, then 12.
  PutElements(Record(n, ElementOutlineFirst, {Element(11)}, tail));
  TObjectDatabase& db = Open();
  EXPECT_EQ(db.ReadObject(n, kColourModeHighlight1, 0, 0, true), TReadStatus::Done);
  EXPECT_EQ(ShownIds(), (std::vector<std::uint32_t>{11, 12}));
  EXPECT_EQ(Highlight(a), kColourModeHighlight1);
  EXPECT_EQ(Highlight(b), kColourModeHighlight1);
}

TEST_F(ObjectDbTest, SixHundredSubObjectsAreAllFollowed) {
  const std::int32_t top = AddObject("ZESP", "~ZS", "Z");
  std::vector<TElementEntry> subs;
  std::vector<TEGraphObj*> painted;
  for (std::uint32_t i = 1; i <= 600; ++i) {
    painted.push_back(Line(i));
    const std::int32_t sub = AddObject("BUD", "~XY", std::to_string(i));
    AddParts(sub, ElementList, {Element(i)});
    subs.push_back(Sub(sub));
  }
  // The count field of a record is one byte, so 600 entries cannot sit in one record and the read
  // has to follow the chain.
  AddParts(top, ElementList, subs);
  TObjectDatabase& db = Open();
  EXPECT_EQ(db.ReadObject(top, kColourModeHighlight1, 0, 0, true), TReadStatus::Done);
  // ShownParts holds the 600 sub-object entries themselves, while SubElements holds the 600 lines
  // found inside them.
  EXPECT_EQ(objects->ShownParts.size(), 600u);
  ASSERT_EQ(objects->SubElements.size(), 600u);
  for (TEGraphObj* obj : painted) EXPECT_EQ(Highlight(obj), kColourModeHighlight2);
  // Every sub-element carries the sub-object it was painted for.
  for (const auto& e : objects->SubElements) EXPECT_EQ(e->SubObject, static_cast<std::int32_t>(e->Identifier) + 1);
}

TEST_F(ObjectDbTest, DisplayLevelBoundsTheSubObjectsFollowed) {
  TEGraphObj* a = Line(1);
  TEGraphObj* b = Line(2);
  TEGraphObj* c = Line(3);
  const std::int32_t na = AddObject("ZESP", "~ZS", "A");
  const std::int32_t nb = AddObject("ZESP", "~ZS", "B");
  const std::int32_t nc = AddObject("BUD", "~XY", "C");
  AddParts(na, ElementList, {Element(1), Sub(nb)});
  AddParts(nb, ElementList, {Element(2), Sub(nc)});
  AddParts(nc, ElementList, {Element(3)});
  TObjectDatabase& db = Open();
  // The level counts objects from the top one: 1 paints A alone, 2 adds B, and 3 adds C. Level 0
  // sets no bound, so it gives the same result as 3 here.
  const struct {
    std::int32_t level;
    std::uint32_t b, c;
  } cases[] = {
      {0, kColourModeHighlight2, kColourModeHighlight2},
      {1, 0, 0},
      {2, kColourModeHighlight2, 0},
      {3, kColourModeHighlight2, kColourModeHighlight2},
  };
  for (const auto& t : cases) {
    // Colours stay on the lines between reads. Without the reset, the row for level 1 would still
    // find the second highlight that level 0 left on b and c.
    for (TEGraphObj* obj : {a, b, c}) obj->SetHighlightIndex(0);
    objects->SubObjectLevel = t.level;
    EXPECT_EQ(db.ReadObject(na, kColourModeHighlight1, 0, 0, true), TReadStatus::Done);
    EXPECT_EQ(Highlight(a), kColourModeHighlight1) << t.level;
    EXPECT_EQ(Highlight(b), t.b) << t.level;
    EXPECT_EQ(Highlight(c), t.c) << t.level;
  }
}

TEST_F(ObjectDbTest, SubObjectCycleEndsWithTheMessage) {
  Line(1);
  Line(2);
  const std::int32_t na = AddObject("ZESP", "~ZS", "A");
  const std::int32_t nb = AddObject("ZESP", "~ZS", "B");
  const std::int32_t self = AddObject("ZESP", "~ZS", "S");
  // A holds B and B holds A, so the walk returns to its start after two steps; the object S below
  // does so after one.
  AddParts(na, ElementList, {Element(1), Sub(nb)});
  AddParts(nb, ElementList, {Element(2), Sub(na)});
  AddParts(self, ElementList, {Sub(self)});
  TObjectDatabase& db = Open();
  for (const std::int32_t n : {na, self}) {
    // A new responder for each object starts with an empty list of messages. Its callback turns
    // any complaint of the responder into a test failure.
    platform::TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    responder.AnswerMessageBox(platform::IDOK);
    // Running into a cycle still ends with Done, and the message is the sign that the walk was cut
    // short. Damaged record chains, by contrast, end with StructureError.
    EXPECT_EQ(db.ReadObject(n, kColourModeHighlight1, 0, 0, true), TReadStatus::Done);
    ExpectMessages(responder, {kTooManySubObjectsText});
  }
}

TEST_F(ObjectDbTest, SubObjectsNestedTooDeepEndWithTheMessage) {
  std::vector<std::int32_t> chain;
  // Six objects more than the limit put the last one clearly beyond it, so the test does not
  // depend on whether the top object counts as a level.
  for (int i = 0; i < kMaxSubObjectDepth + 6; ++i) chain.push_back(AddObject("ZESP", "~ZS", std::to_string(i)));
  // The bound i + 1 leaves the last object without a sub-object, so this chain ends by itself and
  // depth alone causes the message.
  for (std::size_t i = 0; i + 1 < chain.size(); ++i) AddParts(chain[i], ElementList, {Sub(chain[i + 1])});
  Line(7);
  AddParts(chain.back(), ElementList, {Element(7)});
  TObjectDatabase& db = Open();
  platform::TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
  responder.AnswerMessageBox(platform::IDOK);
  EXPECT_EQ(db.ReadObject(chain.front(), kColourModeHighlight1, 0, 0, true), TReadStatus::Done);
  ExpectMessages(responder, {kTooManySubObjectsText});
  // The one line hangs on the deepest object, so an empty list shows that it was not collected.
  EXPECT_TRUE(objects->SubElements.empty());
}

TEST_F(ObjectDbTest, SubObjectsSharedAlongManyPathsEndWithTheMessage) {
  // Each level holds the next one twice: 2^20 paths to the last object.
  std::vector<std::int32_t> levels;
  // There are 21 objects and 20 steps between them, each doubling the paths: 2, 4, 8 and so on up
  // to 1,048,576. No object contains itself, so looking for cycles alone would not stop this walk.
  for (int i = 0; i < 21; ++i) levels.push_back(AddObject("ZESP", "~ZS", std::to_string(i)));
  for (std::size_t i = 0; i + 1 < levels.size(); ++i)
    AddParts(levels[i], ElementList, {Sub(levels[i + 1]), Sub(levels[i + 1])});
  TObjectDatabase& db = Open();
  platform::TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
  responder.AnswerMessageBox(platform::IDOK);
  EXPECT_EQ(db.ReadObject(levels.front(), kColourModeHighlight1, 0, 0, true), TReadStatus::Done);
  ExpectMessages(responder, {kTooManySubObjectsText});
}

TEST_F(ObjectDbTest, DamagedChainsAreStructureErrors) {
  Line(1);
  Line(2);
  const std::int32_t loop = AddObject("BUD", "~XY", "1", ObjectArea);
  // The head is stored with Next 0 because the tail has no number yet; SetNext closes the loop
  // once it has.
  const std::int32_t head = PutElements(Record(loop, ElementOutlineFirst, {Element(1)}));
  const std::int32_t tail = PutElements(Record(loop, ElementOutlineNext, {Element(2)}, head));
  SetNext(head, tail);
  const std::int32_t beyond = AddObject("BUD", "~XY", "2", ObjectArea);
  // The file holds just a handful of records, so 100000 lies far past its end. The third object
  // has a link below zero, the other way to leave the valid range.
  PutElements(Record(beyond, ElementOutlineFirst, {Element(1)}, 100000));
  const std::int32_t negative = AddObject("BUD", "~XY", "3", ObjectArea);
  PutElements(Record(negative, ElementOutlineFirst, {Element(1)}, -5));
  TObjectDatabase& db = Open();
  for (const std::int32_t n : {loop, beyond, negative}) {
    platform::TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    responder.AnswerMessageBox(platform::IDOK);
    EXPECT_EQ(db.ReadObject(n, kColourModeHighlight1, 0, 0, true), TReadStatus::StructureError) << n;
    ExpectMessages(responder, {ObjMsgStructure});
    // The walks of outlines and lengths stop as well.
    TObjectRecord rec;
    TRealPointsList points;
    // The outline walk reports the damage by returning false.
    EXPECT_FALSE(db.GetObjectElements(n, rec, true, points));
    // The length itself is not checked. The point is that the call returns, as a walk without a
    // stop would circle forever on the looped chain.
    db.ObjectElementsLength(n, rec);
  }
}

TEST_F(ObjectDbTest, ColourModesOnTheColourWord) {
  TEGraphObj* line = Line(5);
  const std::int32_t n = AddObject("BUD", "~XY", "1");
  AddParts(n, ElementList, {Element(5)});
  TObjectDatabase& db = Open();
  // A highlight mode replaces the bits of 0x18000000 and does not add to them: 0x08000000 with the
  // second highlight gives 0x10000000, not 0x18000000. The other bits stay, as in 0x010000FF
  // becoming 0x190000FF. The sublayer mode sets 0x01000000 and keeps the rest. A plain colour
  // replaces the low 24 bits and clears that bit but leaves the highlight, so 0x110000FF with
  // 0x00123456 becomes 0x10123456.
  const struct {
    std::uint32_t before, mode, after;
  } cases[] = {
      {0x00000000, kColourModeHighlight1, 0x08000000},
      {0x08000000, kColourModeHighlight2, 0x10000000},
      {0x010000FF, kColourModeHighlight3, 0x190000FF},
      {0x180000FF, kColourModeNormal, 0x000000FF},
      {0x18000000, 0x09000000, 0x08000000},
      {0x100000FF, kColourModeSublayer, 0x110000FF},
      {0x110000FF, 0x00123456, 0x10123456},
  };
  for (const auto& c : cases) {
    line->ColourWord = c.before;
    // The fake view adds to this list with each repaint, so it is emptied to let a row see its own
    // repaint alone.
    view.Redrawn.clear();
    EXPECT_TRUE(db.MarkElement(c.mode, kLineLayer, 5, false));
    EXPECT_EQ(line->ColourWord, c.after) << std::hex << c.mode;
    EXPECT_EQ(view.Redrawn, std::vector<TEGraphObj*>{line});
  }
  // An element is found by layer and identifier together: 6 is not in the line layer, and 5 exists
  // there but not in the text layer.
  EXPECT_FALSE(db.MarkElement(kColourModeHighlight1, kLineLayer, 6, false));
  EXPECT_FALSE(db.MarkElement(kColourModeHighlight1, kTextLayer, 5, false));
  EXPECT_TRUE(view.Markers.empty());
}

TEST_F(ObjectDbTest, StatisticsCountKindsLengthsAndObjects) {
  // No symbol file beside the tests: the library's message goes unanswered.
  platform::TScriptedResponder quiet([](const std::string&) {});
  Line(1);  // 10 long
  Line(2);
  auto* text = new TWysKatOdnNapis({0, 0}, "Ab", 2.5, 7, false, 0.0f, {1, 1});
  text->SetIndexUnchanged(3);
  texts->AddObject(text);
  auto* symbol = new TGrSymbol({5, 5}, nullptr);
  symbol->SetIndexUnchanged(4);
  texts->AddObject(symbol);
  const std::int32_t first = AddObject("BUD", "~XY", "1");
  AddParts(first, ElementList, {Element(1), Element(3, kTextLayer), Element(4, kTextLayer)});
  const std::int32_t second = AddObject("BUD", "~XY", "2");
  AddParts(second, ElementList, {Element(99), Element(2)});
  const std::int32_t none = AddObject("BUD", "~XY", "3");
  // Its one element does not exist, so this object adds nothing, and three reads give an object
  // count of 2.
  AddParts(none, ElementList, {Element(98)});
  TObjectDatabase& db = Open();
  objects->StatisticsOn = true;
  for (const std::int32_t n : {first, second, none}) db.ReadObject(n, kColourModeHighlight3, 0, 0, false);
  const TMarkStatistics& s = objects->Statistics;
  EXPECT_EQ(s.Lines, 2);
  EXPECT_EQ(s.Texts, 1);
  EXPECT_EQ(s.Symbols, 1);
  EXPECT_EQ(s.Objects, 2);
  // The 20 comes from two lines of 10. Text and symbol are asked for their own lengths, so the
  // test does not fix those numbers.
  const double expected = 20 + text->GetLength() + symbol->GetLength();
  EXPECT_DOUBLE_EQ(s.Length, expected);
  // The correction of 1000 parts per million shortens the total by a thousandth; the two lines
  // alone would go from 20 to 19.98.
  EXPECT_NEAR(s.CorrectedLength, expected * (1 - 1000e-6), 1e-9);
  objects->ClearMarkStatistics();
  EXPECT_EQ(objects->Statistics.Objects, 0);
  EXPECT_EQ(objects->Statistics.Length, 0);
}

TEST_F(ObjectDbTest, TopReadTellsTheInterfacesOnlyWhenTheyRun) {
  const std::int32_t n = AddObject("BUD", "~XY", "1");
  TObjectDatabase& db = Open();
  db.ReadObject(n, kColourModeHighlight1, 0, 0, true);
  EXPECT_EQ(notifier.Changed, 0);
  // Of the two reads that follow, the one with true as its last argument notifies and the one with
  // false does not, hence one change and one identifier.
  notifier.Down = true;
  db.ReadObject(n, kColourModeHighlight1, 0, 0, true);
  db.ReadObject(n, kColourModeHighlight3, 0, 0, false);
  EXPECT_EQ(notifier.Changed, 1);
  EXPECT_EQ(notifier.Notified, std::vector<std::string>{"1"});
}

TEST_F(ObjectDbTest, UnmarkingRepaintsShownElementsAndSubObjects) {
  TEGraphObj* a = Line(1);
  TEGraphObj* b = Line(2);
  TEGraphObj* other = Line(3);
  const std::int32_t na = AddObject("ZESP", "~ZS", "A");
  const std::int32_t nb = AddObject("BUD", "~XY", "B");
  AddParts(na, ElementList, {Element(1), Sub(nb)});
  AddParts(nb, ElementList, {Element(2)});
  TObjectDatabase& db = Open();
  db.PickObjectByElement(kLineLayer, 1);
  ASSERT_EQ(objects->ActiveObject, na);
  EXPECT_EQ(Highlight(b), kColourModeHighlight2);
  // This line belongs to no object and is coloured by hand. It must keep its colour, which shows
  // that unmarking works from what was shown and does not sweep the whole layer.
  other->SetHighlightIndex(kColourModeHighlight3);
  objects->UnmarkShownElements();
  EXPECT_EQ(Highlight(a), 0u);
  EXPECT_EQ(Highlight(b), 0u);
  EXPECT_EQ(Highlight(other), kColourModeHighlight3);
  // Both lists are emptied along with the repaint, so no stale parts are carried into the next
  // read.
  EXPECT_TRUE(objects->ShownParts.empty());
  EXPECT_TRUE(objects->SubElements.empty());
}
