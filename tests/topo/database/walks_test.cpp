// Walks over object trees and selections: the area objects of a tree, the
// fill of hatched areas, the objects handed to an interface library and the
// lines of the object list.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "cadbase/loading/loadgroup.h"
#include "foundation/geometry/clip.h"
#include "foundation/storage/fileopener.h"
#include "foundation/storage/real48.h"
#include "foundation/text/numtext.h"
#include "interfaces/interfindescr.h"
#include "topo/database/fillsink.h"
#include "topo/database/listline.h"
#include "topo/database/objectdb_fixture.h"

namespace walks_test {

// Only the texts are kept, in the order shown, so comparing the whole vector checks both the
// wording and the number of messages.
std::vector<std::string> Messages(const platform::TScriptedResponder& Responder) {
  std::vector<std::string> shown;
  for (const auto& m : Responder.Shown()) shown.push_back(m.text);
  return shown;
}

// Each kind of call goes into its own list, so a test can check the order within one kind but not
// between, say, a style call and a polygon call. Of the top record only the identifier is copied.
class RecordingSink : public TObjectFillSinkI {
 public:
  struct TPolygon {
    std::int32_t Colour, Style;
    std::string TopIdentifier;
    std::vector<double> Points;
    // Count is in points while Points holds two numbers for each, so a valid polygon has
    // Points.size() equal to 2 * Count.
    std::int32_t Count;
    TExtent Extent;
  };
  void SetEntryValue(std::int32_t Index, std::uint32_t Colour) override { Entries.push_back({Index, Colour}); }
  void SetColorStyle(std::int32_t Index, std::int32_t Style) override { Styles.push_back({Index, Style}); }
  void AddPolygon(std::int32_t ColourIndex, std::int32_t StyleIndex, const TObjectRecord& Top,
                  std::vector<double> Points, std::int32_t Count, const TExtent& Extent) override {
    Polygons.push_back({ColourIndex, StyleIndex, Top.Identifier, std::move(Points), Count, Extent});
  }
  std::vector<std::pair<std::int32_t, std::uint32_t>> Entries;
  std::vector<std::pair<std::int32_t, std::int32_t>> Styles;
  std::vector<TPolygon> Polygons;
};

class RecordingFilter : public TRecordFilterI {
 public:
  // The text is stored before the answer is given, so refused objects leave a text too. Pass may
  // be switched between two calls on the same filter.
  bool PassFilter(std::string_view Text) override {
    Texts.emplace_back(Text);
    return Pass;
  }
  bool Pass = true;
  std::vector<std::string> Texts;
};

class WalksTest : public ObjectDbTest {
 protected:
  void Segment(std::uint32_t Id, TRealPoint A, TRealPoint B) {
    auto* line = new TLinia(A, B);
    line->SetIndexUnchanged(Id);
    lines->AddObject(line);
  }
  // The square X0..X0+10 by 0..10 from the lines First to First + 3.
  void Square(std::uint32_t First, double X0) {
    Segment(First, {X0, 0}, {X0 + 10, 0});
    Segment(First + 1, {X0 + 10, 0}, {X0 + 10, 10});
    Segment(First + 2, {X0 + 10, 10}, {X0, 10});
    Segment(First + 3, {X0, 10}, {X0, 0});
  }
  // With no Ids the object gets no parts at all, which makes an area object without an outline.
  // Otherwise the ids must be given in ring order, as they are stored in that order as the
  // outline.
  std::int32_t Area(const std::string& Code, const std::string& BaseType, const std::string& Ident,
                    const std::vector<std::uint32_t>& Ids) {
    const std::int32_t n = AddObject(Code, BaseType, Ident, ObjectArea);
    std::vector<TElementEntry> entries;
    for (const std::uint32_t id : Ids) entries.push_back(Element(id));
    if (!entries.empty()) AddParts(n, ElementOutlineFirst, entries);
    return n;
  }
  // Returns the visited numbers in the order of the visits. Top is the caller's: an empty one is
  // filled by the walk, a filled one is left as it is.
  std::vector<std::int32_t> Tree(TObjectDatabase& Db, std::int32_t Root, std::optional<TObjectRecord>& Top) {
    std::vector<std::int32_t> visited;
    Db.ReadObjectTree(Root, Top, [&](std::int32_t N, const TObjectRecord& T) {
      visited.push_back(N);
      // Top is dereferenced during the visit, so the walk must have filled it before the first
      // callback and must hand that same record to every visit.
      EXPECT_EQ(T, *Top);
    });
    return visited;
  }
};


TEST_F(WalksTest, AreaRootIsVisitedOnceWithItsOwnRecord) {
  const std::int32_t n = Area("BUD", "~XY", "A1", {});
  TObjectDatabase& db = Open();
  std::optional<TObjectRecord> top;
  EXPECT_EQ(Tree(db, n, top), std::vector<std::int32_t>{n});
  ASSERT_TRUE(top.has_value());
  EXPECT_EQ(top->Identifier, "A1");
  // A top record given beforehand is kept.
  TObjectRecord given;
  given.Identifier = "dany";
  top = given;
  EXPECT_EQ(Tree(db, n, top), std::vector<std::int32_t>{n});
  EXPECT_EQ(top->Identifier, "dany");
}

TEST_F(WalksTest, EverySubObjectIsVisitedBeyondFiveHundred) {
  const std::int32_t root = AddObject("ZESP", "~ZS", "Z");
  std::vector<TElementEntry> subs;
  std::set<std::int32_t> areas;
  // The 501 sub-objects do not fit into one record of the list, so the walk has to go on through
  // the further records of the object.
  for (int i = 0; i < 501; ++i) {
    const std::int32_t a = Area("BUD", "~XY", std::to_string(i), {});
    areas.insert(a);
    subs.push_back(Sub(a));
  }
  AddParts(root, ElementList, subs);
  TObjectDatabase& db = Open();
  platform::TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
  std::optional<TObjectRecord> top;
  const std::vector<std::int32_t> visited = Tree(db, root, top);
  // The count and the set work together: 501 visits rule out an object visited twice, and the
  // equal sets rule out one missed or foreign.
  EXPECT_EQ(visited.size(), 501u);
  EXPECT_EQ(std::set<std::int32_t>(visited.begin(), visited.end()), areas);
  // Each record's entries from the last: the first record holds 1..8.
  EXPECT_EQ(visited.front(), subs[7].Id);
  EXPECT_EQ(top->Identifier, "Z");
}

TEST_F(WalksTest, CycleAndDepthStopTheObjectsRestWithTheMessage) {
  // A -> {a1, B}; B -> {a2, A, a3}: entries are followed from the last, so
  // B meets A (on the path) after a3 and leaves a2 out; A goes on to a1.
  const std::int32_t a = AddObject("ZESP", "~ZS", "A");
  const std::int32_t b = AddObject("ZESP", "~ZS", "B");
  const std::int32_t a1 = Area("BUD", "~XY", "a1", {});
  const std::int32_t a2 = Area("BUD", "~XY", "a2", {});
  const std::int32_t a3 = Area("BUD", "~XY", "a3", {});
  AddParts(a, ElementList, {Sub(a1), Sub(b)});
  AddParts(b, ElementList, {Sub(a2), Sub(a), Sub(a3)});
  // A chain deeper than the limit, an area object at every level.
  std::vector<std::int32_t> chain;
  // Five objects more than the limit, so the walk must stop inside the chain and not at its
  // natural end.
  for (int i = 0; i < kMaxSubObjectDepth + 5; ++i) chain.push_back(AddObject("ZESP", "~ZS", "C" + std::to_string(i)));
  std::vector<std::int32_t> levelAreas;
  for (std::size_t i = 0; i < chain.size(); ++i) {
    levelAreas.push_back(Area("BUD", "~XY", "L" + std::to_string(i), {}));
    // The area comes first and the next chain object last. As entries are followed from the last,
    // the walk goes down the chain before it visits the area of a level.
    std::vector<TElementEntry> parts{Sub(levelAreas.back())};
    if (i + 1 < chain.size()) parts.push_back(Sub(chain[i + 1]));
    AddParts(chain[i], ElementList, parts);
  }
  TObjectDatabase& db = Open();
  {
    // Each case has a responder of its own in its own block, so the messages of the first walk are
    // not counted in the second.
    platform::TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    responder.AnswerMessageBox(platform::IDOK);
    std::optional<TObjectRecord> top;
    EXPECT_EQ(Tree(db, a, top), (std::vector<std::int32_t>{a3, a1}));
    // Exactly one message is expected although the walk goes on after it: only the rest of B is
    // dropped, and A still reaches a1.
    EXPECT_EQ(Messages(responder), std::vector<std::string>{kTooManySubObjectsText});
  }
  {
    platform::TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    responder.AnswerMessageBox(platform::IDOK);
    std::optional<TObjectRecord> top;
    const std::vector<std::int32_t> visited = Tree(db, chain.front(), top);
    EXPECT_EQ(Messages(responder), std::vector<std::string>{kTooManySubObjectsText});
    // The path holds at most the limit's number of objects: the last one
    // on it follows none of its sub-objects.
    std::vector<std::int32_t> sorted = visited;
    // The areas are visited on the way back up, not in level order. They were created level by
    // level, so sorting by number restores the order of levelAreas.
    std::sort(sorted.begin(), sorted.end());
    // The last object on the path adds no area, so one fewer than the limit is visited. With a
    // limit of 3 the path would be C0, C1, C2 and the areas L0 and L1.
    EXPECT_EQ(sorted, std::vector<std::int32_t>(levelAreas.begin(), levelAreas.begin() + kMaxSubObjectDepth - 1));
  }
}

TEST_F(WalksTest, FillObjectAreasByBaseTypeOrCode) {
  Square(1, 0);
  Square(11, 20);
  // "BUD" has the base type ~XY; "DROGA" has none, so its code is the
  // prefix of its names.
  const std::int32_t house = Area("BUD", "~XY", "1", {1, 2, 3, 4});
  // The road has no outline of its own; what is filled for it comes from the area objects below
  // it.
  const std::int32_t road = AddObject("DROGA", "~", "D1");
  const std::int32_t part = Area("BUD", "~XY", "2", {11, 12, 13, 14});
  // An area object without an outline adds no polygon, which is why the road yields one polygon
  // from its two sub-objects.
  const std::int32_t bare = Area("BUD", "~XY", "3", {});
  AddParts(road, ElementList, {Sub(part), Sub(bare)});
  (void)house;
  TObjectDatabase& db = Open();
  const struct {
    const char* code;
    const char* ident;
    std::int32_t colour;
    const char* top;
    double firstY, firstX;
    // The order is lowest X, highest X, lowest Y, highest Y: the second square gives {20, 30, 0,
    // 10}. The points themselves have Y first.
    TExtent extent;
  } cases[] = {
      {"~xy", "1", 3, "1", 0, 0, {0, 10, 0, 10}},
      {"bud", "1", 20, "1", 0, 0, {0, 10, 0, 10}},
      {"Droga", "D1", 15, "D1", 0, 20, {20, 30, 0, 10}},
  };
  for (const auto& c : cases) {
    RecordingSink sink;
    EXPECT_TRUE(db.FillObjectAreas(c.code, c.ident, nullptr, c.colour, 7, sink)) << c.code;
    ASSERT_EQ(sink.Polygons.size(), 1u) << c.code;
    const auto& p = sink.Polygons[0];
    EXPECT_EQ(p.Colour, c.colour);
    EXPECT_EQ(p.Style, 7);
    // The polygon carries the object that was asked for, not the area it came from: the road's
    // polygon is the outline of "2" but is reported with "D1".
    EXPECT_EQ(p.TopIdentifier, c.top);
    ASSERT_EQ(p.Points.size(), static_cast<std::size_t>(2 * p.Count));
    // A square needs at least its four corners; whether the first point is repeated at the end is
    // left open.
    ASSERT_GE(p.Count, 4);
    // Y first, X second.
    EXPECT_EQ(std::make_pair(p.Points[0], p.Points[1]), std::make_pair(c.firstY, c.firstX)) << c.code;
    EXPECT_EQ(p.Extent, c.extent) << c.code;
    // Only colours below 16 get a palette entry, with the standard colour of that number. So 3 and
    // 15 are set once, and 20 is used without an entry.
    if (c.colour < 16)
      EXPECT_EQ(sink.Entries, (std::vector<std::pair<std::int32_t, std::uint32_t>>{{c.colour, StdColor(c.colour)}}));
    else
      EXPECT_TRUE(sink.Entries.empty());
    EXPECT_EQ(sink.Styles, (std::vector<std::pair<std::int32_t, std::int32_t>>{{7, 7}}));
  }
  // Unknown names, an empty code, the wrong prefix: nothing.
  for (const auto& [code, ident] : std::vector<std::pair<std::string, std::string>>{
           {"BUD", "9"}, {"", "1"}, {"~ZS", "1"}, {"DROGA", "1"}}) {
    RecordingSink sink;
    // Finding nothing is no failure: the call returns true and leaves the sink empty. The last
    // pair names an identifier that exists, but under "BUD" and not under "DROGA".
    EXPECT_TRUE(db.FillObjectAreas(code, ident, nullptr, 1, 1, sink));
    EXPECT_TRUE(sink.Polygons.empty()) << code << " " << ident;
  }
  // The filter sees the object's text first and may refuse it.
  RecordingFilter filter;
  TSelectContext context;
  context.Filter = &filter;
  // The mask chooses the fields of the text given to the filter, here code, identifier and area.
  // The bit 0x8 alone gives just the identifier, as the interface test below shows.
  context.FieldMask = 0x4 | 0x8 | 0x4000;
  RecordingSink sink;
  EXPECT_TRUE(db.FillObjectAreas("BUD", "1", &context, 1, 1, sink));
  EXPECT_EQ(sink.Polygons.size(), 1u);
  filter.Pass = false;
  EXPECT_TRUE(db.FillObjectAreas("BUD", "1", &context, 1, 1, sink));
  // The sink is the same as in the accepted call, so a count still at 1 means that the refused
  // object added nothing.
  EXPECT_EQ(sink.Polygons.size(), 1u);
  ASSERT_EQ(filter.Texts.size(), 2u);
  // The area is that of the 10 by 10 square, 100.00.
  EXPECT_EQ(filter.Texts[0], "|[Cod]BUD|[ID ]1|[Are]100.00|");
  EXPECT_EQ(db.LockDepth(), 0);
}

TEST_F(WalksTest, InterfaceFeedTakesCodesOfTheLibraryPointsAndClip) {
  Line(1);
  Line(5);
  const std::int32_t inside = AddObject("BUD", "~XY", "1");
  AddParts(inside, ElementList, {Element(1)});
  const std::int32_t outside = AddObject("BUD", "~XY", "2");
  AddParts(outside, ElementList, {Element(5)});
  AddObject("BUD", "~XY", "3");  // no first point
  const std::int32_t road = AddObject("DROGA", "~", "D");
  AddParts(road, ElementList, {Element(1)});
  // The group is expected in no case: the library entry for its type belongs to the other library,
  // and the entry naming this library is of the query type.
  const std::int32_t group = AddObject("ZESP", "~ZS", "Z");
  AddParts(group, ElementList, {Element(1)});
  TObjectDatabase& db = Open();
  bool ok = false;
  TObjInterfInDescr dll(scratch.Path() + "/brak.so", ok);
  TObjInterfInDescr other(scratch.Path() + "/inny.so", ok);
  auto entry = [](const std::string& Code, TObjInterfInDescr* Dll) {
    TInterfaceODescr e;
    e.Code = Code;
    e.Type = kInterfaceLibrary;
    e.Dll = Dll;
    return e;
  };
  // "~XY" is listed twice for the same library, yet each of its objects must be handed over once.
  // "DROGA" has no base type, so its entry goes by the code.
  db.Interfaces = {entry("~XY", &dll), entry("DROGA", &dll), entry("~ZS", &other), entry("~XY", &dll)};
  db.Interfaces.push_back(entry("~ZS", &dll));
  db.Interfaces.back().Type = kInterfaceQuery2;  // not a library entry
  const TRectClip clip(-1, -1, 2, 1);
  const struct {
    const char* name;
    // Both patterns ignore case, and the type is given without its leading "~": "xy" finds the
    // objects of "~XY". An empty pattern lets everything through.
    std::string code, type;
    const TClip* clip;
    std::vector<std::string> handed;
  } cases[] = {
      {"all", "", "", nullptr, {"|[ID ]1|", "|[ID ]2|", "|[ID ]D|"}},
      {"clip", "", "", &clip, {"|[ID ]1|", "|[ID ]D|"}},
      {"type", "", "xy", nullptr, {"|[ID ]1|", "|[ID ]2|"}},
      {"code", "droga", "", nullptr, {"|[ID ]D|"}},
      {"type of another library", "", "ZS", nullptr, {}},
  };
  for (const auto& c : cases) {
    TSelectionParams selection;
    selection.CodePattern = c.code;
    selection.TypePattern = c.type;
    selection.InterfaceDll = &dll;
    std::vector<std::string> handed;
    EXPECT_TRUE(db.FeedObjects(selection, c.clip, {}, 0x8, [&](const std::string& T) { handed.push_back(T); }))
        << c.name;
    // The order of handing over is not part of the check, so the texts are sorted to match the
    // sorted lists of the cases.
    std::sort(handed.begin(), handed.end());
    EXPECT_EQ(handed, c.handed) << c.name;
  }
  EXPECT_EQ(db.LockDepth(), 0);
}

TEST(ObjectListLine, ColumnChoices) {
  TObjectRecord area;
  area.Code = "BUD";
  area.BaseType = "~XY";
  area.Identifier = "12/3";
  area.ObjectType = ObjectArea;
  area.Source = 4;
  TPackedDateTime created = 0;
  PackDateTime(created, TDateTimeRec{2023, 5, 17, 0, 0, 0});
  area.Created = ObjectDateFromPacked(created);
  area.FieldType = 3;
  area.Values = {1.5, -2, 1234567.891};
  // Only the object type differs from the area record, so the blank measures of this case come
  // from the type alone.
  TObjectRecord complex = area;
  complex.ObjectType = ObjectComplex;
  TRecDescrC d;
  d.ValueNames = {"Wysokość", "Kondygnacje13", ""};
  const TObjectListMeasures known{true, 100.126, true, 250.5};
  // A missing volume beside a known area is printed as blanks. When the area is missing too, an
  // area object gets stars in both columns, and another object gets blanks whatever the measures
  // say.
  const TObjectListMeasures noVolume{true, 100.126, false, 0};
  const TObjectListMeasures unknown{};
  // The field type decides which values are printed and how far the text is cut: type 4 shows two
  // values and 5 characters, type 5 one value and 11 characters, type 6 the text alone, types 0
  // and 7 nothing.
  auto typed = [&](std::uint8_t Type, const std::string& Text = {}) {
    TObjectRecord r = area;
    r.FieldType = Type;
    r.Text = Text;
    return r;
  };
  TObjectListColumns code;
  code.Code = true;
  TObjectListColumns names;
  names.BaseType = names.Identifier = names.Source = names.Created = names.Modified = names.ObjectType = true;
  TObjectListColumns measures;
  measures.Area = measures.Volume = true;
  TObjectListColumns params;
  params.Param1 = params.Param2 = params.Param3 = true;
  TObjectListColumns named = params;
  // A name is printed with a colon and the two together are cut to 13 characters. "Kondygnacje13"
  // already fills them, so its colon is lost, while "Wysokość:" fits whole.
  named.ParamNames = true;
  const std::string stars(16, '*');
  const std::string blanks(16, ' ');
  const struct {
    const char* name;
    TObjectRecord record;
    TObjectListColumns columns;
    const TRecDescrC* description;
    TObjectListMeasures measures;
    // The decimals apply to measures and parameters alike, with rounding: 100.126 becomes 100.13
    // with two and 100 with none, and 1234567.891 becomes 1234568.
    int decimals;
    std::string line;
  } cases[] = {
      {"code alone", area, code, &d, known, 2, "BUD         "},
      {"names and dates", area, names, &d, known, 2,
       "XY   12/3                     4 2023.05.17           " + std::string(11, ' ') + "3 "},
      {"area and volume", area, measures, &d, known, 2, "          100.13           250.50 "},
      {"area, no volume kind", area, measures, &d, noVolume, 0, "             100 " + blanks + " "},
      {"area object without outline", area, measures, &d, unknown, 2, stars + " " + stars + " "},
      {"not an area object", complex, measures, &d, known, 2, blanks + " " + blanks + " "},
      {"type 0", typed(0), params, &d, known, 2, ""},
      {"type 1", typed(1), params, &d, known, 2, "        1.50 "},
      {"type 2", typed(2), params, &d, known, 6, "    1.500000    -2.000000 "},
      {"type 3", typed(3), params, &d, known, 0, "           2           -2      1234568 "},
      {"type 4", typed(4, "abcdefg"), params, &d, known, 2, "        1.50        -2.00 abcde "},
      {"type 5", typed(5, "0123456789ABC"), params, &d, known, 2, "        1.50 0123456789A "},
      {"type 6", typed(6, "tekst"), params, &d, known, 2, "tekst "},
      {"type 7", typed(7), params, &d, known, 2, ""},
      {"names cut to 13", typed(2), named, &d, known, 2, "Wysokość:        1.50 Kondygnacje13       -2.00 "},
      {"names without a description", typed(2), named, nullptr, known, 2, "        1.50        -2.00 "},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ObjectListLine(c.record, c.columns, c.description, c.measures, c.decimals), c.line) << c.name;
  TObjectRecord anonymous = typed(1);
  // Without an identifier the names are left out even though the column is on and a description is
  // given; the value keeps its width of 12.
  anonymous.Identifier.clear();
  EXPECT_EQ(ObjectListLine(anonymous, named, &d, known, 2), "        1.50 ");
}

TEST_F(WalksTest, ObjectListWritesMeasuredLines) {
  Square(1, 0);
  const std::int32_t measured = Area("BUD", "~XY", "1", {1, 2, 3, 4});
  // An area object without an outline stays in the list, with stars in place of its area. The
  // "DROGA" object is left out by the code pattern.
  Area("BUD", "~XY", "2", {});
  AddObject("DROGA", "~", "D");
  (void)measured;
  TObjectDatabase& db = Open();
  TTextFile file(scratch / "lista.txt");
  FileOpener().RewriteText(file);
  TObjectListContext context;
  context.Columns.Code = context.Columns.Identifier = context.Columns.Area = true;
  context.Decimals = 1;
  context.File = &file;
  std::string error;
  EXPECT_TRUE(db.WriteObjectList("bud", "", "", context, error));
  EXPECT_TRUE(error.empty());
  // A code that matches nothing still succeeds and adds no line, so the file holds just the two
  // lines of the first call.
  EXPECT_TRUE(db.WriteObjectList("NIEZNANY", "", "", context, error));
  // The file is closed before it is read back, so that all written lines are in it.
  file.Close();
  // The identifier column is 25 characters wide: one digit and 24 blanks.
  const std::string pad(25 - 1, ' ');
  EXPECT_EQ(ScratchFolder::Get(scratch / "lista.txt"), "BUD         1" + pad + "           100.0 \r\n" + "BUD         2" + pad +
                                           std::string(16, '*') + " \r\n");
  EXPECT_EQ(db.LockDepth(), 0);
}

}  // namespace walks_test
