// The object information window, its label totals and the attribute rows it
// shares with the windows that fill an object's record.
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "parcels/windows/infownd.h"
#include "platform/files/codepage.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/paint/gdiimage.h"
#include "controls/ownerdrawlist.h"
#include "topo/database/colourmode.h"
#include "topo/database/objectdb_fixture.h"
#include "topo/windows/attrrows.h"
#include "topo/windows/attrwnd.h"
#include "topo/windows/objectinfo.h"
#include "view/core/viewhost.h"

namespace {

// The objects database of the fixture with an information window that
// shows TObjectInfoWnd, the codes of the tests and a symbol and texts on
// the text layer.
class ObjectInfoTest : public ObjectDbTest {
 protected:
  ObjectInfoTest() {
    objects = std::make_unique<TObjects>(1, TObjectNeighbours{&view, &notifier, &info});
    scratch.Put("OPISY.TXT", platform::Utf8ToCp1250(
                                 "\"BUD\",2,\"Budynek\",\"XY\",0,0,2,1,2,\"Wysokość\",\"Kondygnacje\",\"\"\r\n"
                                 "\"ZESP\",0,\"Zespół\",\"ZS\",0,0,0,1,0,\"\",\"\",\"\"\r\n"));
  }
  ~ObjectInfoTest() override { objects.reset(); }

  // A line of the line layer from A to B.
  TEGraphObj* Segment(std::uint32_t Id, TRealPoint A, TRealPoint B) {
    auto* line = new TLinia(A, B);
    line->SetIndexUnchanged(Id);
    lines->AddObject(line);
    return line;
  }
  void Text(std::uint32_t Id, const std::string& S) {
    auto* text = new TWysKatOdnNapis({0, 0}, S, 2.5, 7, false, 0.0f, {1, 1});
    text->SetIndexUnchanged(Id);
    texts->AddObject(text);
  }
  void Symbol(std::uint32_t Id) {
    auto* symbol = new TGrSymbol({5, 5}, nullptr);
    symbol->SetIndexUnchanged(Id);
    texts->AddObject(symbol);
  }
  static TElementEntry Labelled(std::uint32_t Id, std::uint8_t Label, std::uint16_t Layer = kLineLayer) {
    return {Layer, Id, Label};
  }

  // Object Number becomes the manager's active object.
  void Activate(TObjectDatabase& Db, std::int32_t Number) {
    ASSERT_EQ(Db.ReadObject(Number, kColourModeHighlight1, 0, 0, true), TReadStatus::Done);
    objects->ActiveObject = Number;
  }

  // What the window showed when the manager opened it for the active object.
  struct TShownInfo {
    std::map<std::string, std::string> Values;  // visible value labels by name
    int Height = 0;
  };
  TShownInfo ShowInfo(TObjectDatabase& Db) {
    TShownInfo shown;
    platform::TScriptedResponder responder;
    responder.AnswerForm(
        [&](platform::TForm& Form) {
          auto& w = dynamic_cast<TObjectInfoWnd&>(Form);
          for (platform::TLabel* l : {w.Code, w.Name, w.DBType, w.ID, w.ObjType, w.CreateDate, w.ModificationDate,
                                      w.From, w.Length, w.Area, w.Volume, w.Attr[0], w.Attr[1], w.Attr[2]})
            if (l != nullptr && l->Visible()) shown.Values[l->Name()] = l->Caption();
          for (platform::TLabel* l : w.LabelAttr)
            if (l != nullptr && l->Visible()) shown.Values[l->Name()] = l->Caption();
          shown.Height = w.ClientHeight();
          Form.SetModalResult(platform::mrOk);
        },
        "Informacja o obiekcie");
    Db.ShowObjectInfo(objects->ActiveObject);
    EXPECT_EQ(responder.Pending(), 0);
    return shown;
  }

  static std::string Real(double V) { return InfoRealText(V, ViewServices().CoordinateDecimals()); }

  TObjectInfoWindow info;
};

TEST_F(ObjectInfoTest, ComplexObjectShowsNoAreaRowsAndSumsOnlyItsLines) {
  Line(1);  // 10 long each
  Line(2);
  Text(3, "Ab");
  const std::int32_t sub = AddObject("BUD", "~XY", "S", ObjectArea);
  AddParts(sub, ElementList, {Element(9)});
  Line(9);
  const std::int32_t n = AddObject("ZESP", "~ZS", "Z-1");
  AddParts(n, ElementList, {Element(1), Element(2), Element(3, kTextLayer), Sub(sub)});
  TObjectDatabase& db = Open();
  Activate(db, n);
  const TShownInfo shown = ShowInfo(db);
  EXPECT_EQ(shown.Values.at("ObjType"), "ZŁOŻONY");
  EXPECT_EQ(shown.Values.at("DBType"), "ZS");
  EXPECT_EQ(shown.Values.at("ID"), "Z-1");
  EXPECT_EQ(shown.Values.at("Name"), "Zespół");
  // The sub-object's line and the text add nothing.
  EXPECT_EQ(shown.Values.at("Length"), Real(20));
  EXPECT_EQ(shown.Values.count("Area"), 0u);
  EXPECT_EQ(shown.Values.count("Volume"), 0u);
  // Field type 0: no attribute rows.
  EXPECT_EQ(shown.Values.count("Attr1"), 0u);
  // Dates never set read empty.
  EXPECT_EQ(shown.Values.at("CreateDate"), "");
}

TEST_F(ObjectInfoTest, AreaObjectWithVolumeKindShowsAreaVolumeAndAttributes) {
  Segment(1, {0, 0}, {10, 0});
  Segment(2, {10, 0}, {10, 10});
  Segment(3, {10, 10}, {0, 10});
  Segment(4, {0, 10}, {0, 0});
  TObjectRecord r;
  r.Code = "BUD";
  r.BaseType = "~XY";
  r.Identifier = "B1";
  r.ObjectType = ObjectArea;
  r.VolumeKind = 2;
  r.FieldType = 2;
  r.Values = {4.5, 3, 0};
  r.Source = 7;
  std::int32_t n = 0;
  ASSERT_TRUE(builder->AddObject(r, n));
  AddParts(n, ElementOutlineFirst, {Element(1), Element(2), Element(3), Element(4)});
  // The same shape without a volume kind, for the heights.
  r.VolumeKind = 0;
  r.Identifier = "B2";
  std::int32_t plain = 0;
  ASSERT_TRUE(builder->AddObject(r, plain));
  AddParts(plain, ElementOutlineFirst, {Element(1), Element(2), Element(3), Element(4)});
  TObjectDatabase& db = Open();

  Activate(db, n);
  const TShownInfo shown = ShowInfo(db);
  EXPECT_EQ(shown.Values.at("ObjType"), "KUBATUROWY");
  EXPECT_EQ(shown.Values.at("Area"), Real(100));
  // Area times the second value.
  EXPECT_EQ(shown.Values.at("Volume"), Real(300));
  EXPECT_EQ(shown.Values.at("From"), "7");
  EXPECT_EQ(shown.Values.at("LabelAttr1"), "Wysokość: ");
  EXPECT_EQ(shown.Values.at("Attr1"), Real(4.5));
  EXPECT_EQ(shown.Values.at("LabelAttr2"), "Kondygnacje: ");
  EXPECT_EQ(shown.Values.at("Attr2"), Real(3));
  EXPECT_EQ(shown.Values.count("Attr3"), 0u);

  objects->Deactivate();
  Activate(db, plain);
  const TShownInfo plainShown = ShowInfo(db);
  EXPECT_EQ(plainShown.Values.at("ObjType"), "POWIERZCHNIOWY");
  EXPECT_EQ(plainShown.Values.at("Area"), Real(100));
  EXPECT_EQ(plainShown.Values.count("Volume"), 0u);
  // The window shrinks by the hidden volume row.
  EXPECT_LT(plainShown.Height, shown.Height);
}

TEST(ObjectInfoTexts, SourceAndTypeTexts) {
  const struct {
    std::uint8_t source;
    const char* text;
  } sources[] = {{0, "nieznany"}, {1, "pomiar bezpośredni"}, {5, "wskazanie branżowe"},
                 {6, "6"},        {7, "7"},                  {17, "A"}};
  for (const auto& c : sources) EXPECT_EQ(ObjectSourceText(c.source), c.text) << int(c.source);

  const struct {
    std::uint8_t type, volume;
    const char* text;
  } types[] = {{ObjectDamaged, 0, "USZKODZONY"},  {ObjectComplex, 2, "ZŁOŻONY"},
               {ObjectPolyline, 0, "LINIA ŁAMANA"}, {ObjectArea, 0, "POWIERZCHNIOWY"},
               {ObjectArea, 1, "KUBATUROWY"},      {9, 0, ""}};
  for (const auto& c : types) {
    TObjectRecord r;
    r.ObjectType = c.type;
    r.VolumeKind = c.volume;
    EXPECT_EQ(ObjectTypeText(r), c.text) << int(c.type) << " " << int(c.volume);
  }
}

TEST(AttributeRowsTest, RowsFollowTheFieldType) {
  TRecDescrC d;
  d.ValueNames = {"Powierzchnia użytkowa", "B", "C"};
  TObjectRecord r;
  r.Values = {1.5, 2, 3};
  r.Text = "tekst";
  // Per field type: the text width of each row, -1 hidden, 0 a number.
  const struct {
    std::uint8_t type;
    int widths[3];
  } cases[] = {{0, {-1, -1, -1}}, {1, {0, -1, -1}}, {2, {0, 0, -1}}, {3, {0, 0, 0}},
               {4, {0, 0, 5}},    {5, {0, 11, -1}}, {6, {17, -1, -1}}, {7, {-1, -1, -1}}};
  for (const auto& c : cases) {
    const TAttributeRows rows = AttributeRows(c.type, d, r, 2);
    EXPECT_EQ(AnyAttributeRow(rows), c.widths[0] >= 0) << int(c.type);
    for (int i = 0; i < 3; ++i) {
      const TAttributeRow& row = rows[static_cast<std::size_t>(i)];
      EXPECT_EQ(row.Visible, c.widths[i] >= 0) << int(c.type) << " row " << i;
      if (!row.Visible) continue;
      EXPECT_EQ(row.TextWidth, c.widths[i]) << int(c.type) << " row " << i;
      EXPECT_EQ(row.Value, c.widths[i] > 0 ? std::string("tekst") : InfoRealText(r.Values[static_cast<std::size_t>(
                                                                                      row.NumberIndex)],
                                                                                  2));
    }
  }
  // Numbers are taken in row order, past a text row too.
  EXPECT_EQ(AttributeRows(4, d, r, 1)[1].Value, "2.0");
  // The caption with its ": " is cut to 14 characters, Polish letters
  // counted as one each.
  EXPECT_EQ(AttributeRows(1, d, r, 2)[0].Caption, "Powierzchnia u");
  d.ValueNames[0] = "Łąka";
  EXPECT_EQ(AttributeRows(1, d, r, 2)[0].Caption, "Łąka: ");
}

// KODATR.TXT of the label tests: BUD's labels 1 (DŁ, priority 5), 2 (OP,
// priority 1) and 3 (SYM, priority 9); label 4 has no definition, nor has
// label 1 of another code.
class ElementLabelsTest : public ObjectInfoTest {
 protected:
  ElementLabelsTest() {
    scratch.Put("KODATR.TXT",
                "\"BUD\",1,\"DL\",\"Dlugosc\",5,1\r\n"
                "\"BUD\",2,\"OP\",\"Opis\",1,0\r\n"
                "\"BUD\",3,\"SYM\",\"Znak\",9,3\r\n"
                "\"ZESP\",4,\"ZZ\",\"Inny kod\",0,0\r\n");
  }
};

TEST_F(ElementLabelsTest, LinesSummedTextsApartUndefinedLast) {
  platform::TScriptedResponder quiet([](const std::string&) {});
  Line(1);
  Line(2);
  Line(3);
  Text(4, "Ab");
  Text(5, "Cd");
  Symbol(6);
  Symbol(7);
  Line(8);
  const std::int32_t sub = AddObject("BUD", "~XY", "S");
  const std::int32_t n = AddObject("BUD", "~XY", "B1", ObjectComplex);
  AddParts(n, ElementList,
           {Labelled(3, 4), Labelled(1, 1), Labelled(4, 2, kTextLayer), Labelled(2, 1), Labelled(5, 2, kTextLayer),
            Labelled(6, 3, kTextLayer), Labelled(7, 3, kTextLayer), Element(8), Sub(sub)});
  TObjectDatabase& db = Open();
  Activate(db, n);
  const std::vector<TPrefLabel> rows = SumElementLabels(objects->ShownParts, "BUD", db.Labels, db.Catalogue());
  std::vector<std::string> lines;
  for (const TPrefLabel& r : rows) lines.push_back(PrefLabelLine(r, 1));
  // Priority 1 texts in their order, the sum of the two lines, the symbol
  // count, then the label without a definition; the element without a
  // label and the sub-object add nothing.
  // (The order of rows of one priority is not fixed.)
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(std::set<std::string>(lines.begin(), lines.begin() + 2), (std::set<std::string>{"OP: Ab", "OP: Cd"}));
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()),
            (std::vector<std::string>{"DL: 20.0", "SYM: 2", "4: 10.0"}));
  EXPECT_EQ(rows.back().Priority, kUndefinedLabelPriority);

  // "Etykiety" shows the same lines in its window.
  std::vector<std::string> listed;
  platform::TScriptedResponder responder;
  responder.AnswerForm(
      [&](platform::TForm& Form) {
        auto& info = dynamic_cast<TObjectInfoWnd&>(Form);
        platform::TScriptedResponder inner;
        inner.AnswerForm(
            [&](platform::TForm& Labels) {
              auto& w = dynamic_cast<TAttrInfoWnd&>(Labels);
              for (int i = 0; i < w.List->Items().Count(); ++i) listed.push_back(w.List->Items()[i]);
              Labels.SetModalResult(platform::mrOk);
            },
            "Etykiety elementów obiektu");
        info.Button3->Click();
        EXPECT_EQ(inner.Pending(), 0);
        Form.SetModalResult(platform::mrOk);
      },
      "Informacja o obiekcie");
  db.ShowObjectInfo(n);
  ASSERT_EQ(listed.size(), 5u);
  EXPECT_EQ(listed[2], "DL: " + Real(20));
  EXPECT_EQ(listed[4], "4: " + Real(10));
}

TEST_F(ObjectInfoTest, LabelsWithoutDefinitionsFileRefused) {
  Line(1);
  const std::int32_t n = AddObject("BUD", "~XY", "B1", ObjectComplex);
  AddParts(n, ElementList, {Labelled(1, 1)});
  TObjectDatabase& db = Open();
  ASSERT_TRUE(db.Labels.empty());
  Activate(db, n);
  platform::TScriptedResponder responder;
  responder.AnswerForm(
      [&](platform::TForm& Form) {
        platform::TScriptedResponder inner;
        inner.AnswerMessageBox(platform::IDOK);
        dynamic_cast<TObjectInfoWnd&>(Form).Button3->Click();
        ASSERT_EQ(inner.Shown().size(), 1u);
        EXPECT_EQ(inner.Shown()[0].kind, platform::TModalKind::MessageBox);
        EXPECT_EQ(inner.Shown()[0].text, "Brak pliku z definicją etykiet");
        EXPECT_EQ(inner.Shown()[0].caption, "");
        EXPECT_EQ(inner.Shown()[0].flags & 0xF0u, platform::MB_ICONERROR);
        Form.SetModalResult(platform::mrOk);
      },
      "Informacja o obiekcie");
  db.ShowObjectInfo(n);
  EXPECT_EQ(responder.Pending(), 0);
}

// The interface buttons hand the kept record on: the query refuses a record
// without identifier, the notification (errors shown) one whose code has no
// notification program.
TEST_F(ObjectInfoTest, InterfaceButtonsHandTheRecordOn) {
  Line(1);
  const std::int32_t n = AddObject("BUD", "~XY", "", ObjectComplex);
  AddParts(n, ElementList, {Element(1)});
  TObjectDatabase& db = Open();
  Activate(db, n);
  const struct {
    int button;
    const char* text;
  } cases[] = {{1, "Obiekt nie posiada identyfikatora"}, {2, "Brak programu interfejsu"}};
  for (const auto& c : cases) {
    platform::TScriptedResponder responder;
    responder.AnswerForm(
        [&](platform::TForm& Form) {
          auto& w = dynamic_cast<TObjectInfoWnd&>(Form);
          platform::TScriptedResponder inner;
          inner.AnswerMessageBox(platform::IDOK);
          (c.button == 1 ? w.Button1 : w.Button2)->Click();
          ASSERT_EQ(inner.Shown().size(), 1u) << c.button;
          EXPECT_EQ(inner.Shown()[0].text, c.text);
          EXPECT_EQ(inner.Shown()[0].caption, "");
          Form.SetModalResult(platform::mrOk);
        },
        "Informacja o obiekcie");
    db.ShowObjectInfo(n);
    EXPECT_EQ(responder.Pending(), 0);
  }
}

TEST(AttrWndTest, TabStopsAndDoubleClick) {
  platform::EnsureApplication();
  EXPECT_EQ(AttrTabStep(120), 50);
  EXPECT_EQ(AttrTabStep(96), 40);
  EXPECT_EQ(AttrTabStep(1), 1);
  auto w = platform::MakeForm<TAttrWnd>();
  EXPECT_EQ(w->Caption(), "Kody atrybutów");
  w->List->Add("1\tDL\tDługość", nullptr);
  // Without a chosen row a double click does nothing.
  w->ListDblClick();
  EXPECT_EQ(w->ModalResult(), platform::mrNone);
  w->List->SetItemIndex(0);
  w->ListDblClick();
  EXPECT_EQ(w->ModalResult(), platform::mrOk);
}

// The rows are 400 pixels wide from the start: Right brings their far end
// into the narrower list.
TEST(AttrWndTest, RowsScrollSidewaysToTheirFarEnd) {
  platform::EnsureApplication();
  auto w = platform::MakeForm<TAttrWnd>();
  w->List->Add("1\tDL\tDługość", nullptr);
  EXPECT_EQ(w->List->HorizontalExtent(), 400);
  ASSERT_LT(w->List->ClientWidth(), 400);
  EXPECT_EQ(w->List->ItemRect(0).Right, 400);
  for (int i = 0; i < 100; ++i) w->List->SendKey(platform::VK_RIGHT);
  EXPECT_EQ(w->List->ItemRect(0).Right, w->List->ClientWidth());
}

// The columns of a row start at the tab stops: text drawn after a tab
// begins at the next multiple of the step from the row's left edge, also
// when the text before it is wider than one step.
TEST(AttrWndTest, TabsMoveToTheNextStop) {
  platform::EnsureApplication();
  // The leftmost inked column of the bitmap at or right of From.
  auto firstInk = [](platform::TBitmap& B, int From) {
    for (int x = From; x < B.Width(); ++x)
      for (int y = 0; y < B.Height(); ++y)
        if (B.Pixel(x, y) != platform::clWhite) return x;
    return -1;
  };
  // The text before the tabs, the tabs, and the stop the last column
  // starts at (0: the first stop past the text before it).
  const struct {
    const char* before;
    int tabs;
    int stop;
  } cases[] = {{"1", 1, 50}, {"", 1, 50}, {"1", 2, 100}, {"WWWWWWWWWWWW", 1, 0}};
  for (const auto& c : cases) {
    platform::TBitmap bitmap(300, 20);
    platform::TCanvas& canvas = bitmap.Canvas();
    platform::TFont font;
    font.Height = -11;
    canvas.SetFont(font);
    canvas.SetBkMode(platform::TBkMode::Transparent);
    const int before = canvas.TextExtent(c.before).X;
    const int stop = c.stop != 0 ? c.stop : (before / 50 + 1) * 50;
    if (c.stop == 0) ASSERT_GT(stop, 50) << "the text before the tab must reach past the first stop";
    DrawTabbedText(canvas, 0, 2, c.before + std::string(static_cast<std::size_t>(c.tabs), '\t') + "DL", 50);
    const int ink = firstInk(bitmap, before + 1);
    EXPECT_GE(ink, stop) << c.before << " " << c.tabs;
    EXPECT_LT(ink, stop + 4) << c.before << " " << c.tabs;
  }
}

}  // namespace
