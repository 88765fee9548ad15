// The label number an element gets when it joins an object.
#include "topo/edit/labels.h"

#include <gtest/gtest.h>

#include "controls/ownerdrawlist.h"
#include "objects/kinds/point.h"
#include "platform/gui/controls/controls_std.h"
#include "topo/database/colourmode.h"
#include "topo/database/objectdb_fixture.h"
#include "topo/windows/attrwnd.h"

namespace labels_test {

// Builds the list of label numbers permitted for one code on one layer. Count tells how many
// entries at the front of Labels are meant, so an empty Numbers gives a record that exists but
// permits nothing. The copy has no bound of its own: Numbers must fit into Labels.
TRecCodeC LayerLabels(const std::string& Code, std::uint16_t Layer, std::vector<std::uint8_t> Numbers) {
  TRecCodeC r;
  r.Code = Code;
  r.Layer = Layer;
  r.Count = static_cast<std::uint8_t>(Numbers.size());
  std::copy(Numbers.begin(), Numbers.end(), r.Labels.begin());
  return r;
}

// Builds one dictionary row. The code is fixed to BUD, so no other code used in these tests, such
// as DROGA, has a row in the dictionary.
TRecCodeAttrC Label(std::uint8_t Number, const std::string& LabelCode, const std::string& Description,
                    std::uint8_t Type) {
  TRecCodeAttrC a;
  a.Code = "BUD";
  a.Number = Number;
  a.LabelCode = LabelCode;
  a.Description = Description;
  a.LabelType = Type;
  return a;
}

}  // namespace labels_test

using namespace labels_test;

class LabelTest : public ObjectDbTest {
 protected:
  // Both elements are put on the line layer, so their numbers must differ. The table uses 999
  // there as the number of an element that is not loaded.
  static constexpr std::uint32_t kLine = 5;
  static constexpr std::uint32_t kPoint = 6;

  void SetUp() override {
    Line(kLine);
    point = new TPunkt(TRealPoint{1, 1});
    point->SetIndexUnchanged(kPoint);
    lines->AddObject(point);
    db = &Open();
    // DROGA permits a single number, BUD permits six on two layers, and layer 9 has a record with
    // an empty list. GAR is left out on purpose: it stands for a code without any record.
    db->ElementLabels = {LayerLabels("DROGA", kLineLayer, {7}), LayerLabels("BUD", kLineLayer, {1, 2, 3, 4, 5, 6}),
                         LayerLabels("BUD", kTextLayer, {1, 2, 3, 4, 5, 6}), LayerLabels("BUD", 9, {})};
    // Numbers 1 to 6 carry the label types 0 to 5 in order, so number = type + 1 when reading the
    // cases. Number 7 is of type 0 but is missing from BUD's permitted numbers; it would turn up
    // in the rows for texts if the permitted list were ignored.
    db->Labels = {Label(1, "TXT", "Dowolny", 0),   Label(2, "RL", "Rzeczywista", 1), Label(3, "INT", "Całkowita", 2),
                  Label(4, "SY", "Symbol", 3),     Label(5, "ab", "Nazwa", 4),       Label(6, "SB", "Budowany", 5),
                  Label(7, "ZZ", "Nie wolny", 0)};
  }

  // A text (or a symbol of that name) on the text layer.
  void Text(std::uint32_t Id, const std::string& Value, bool Symbol = false) {
    TNapis* t = Symbol ? new TGrSymbol : new TNapis;
    t->Text = Value;
    t->SetIndexUnchanged(Id);
    texts->AddObject(t);
  }

  TObjectDatabase* db = nullptr;
  TPunkt* point = nullptr;
};

// One table: which number each element gets, which rows the window offers
// and what an answer to it gives.
TEST_F(LabelTest, ChoiceByRecordSymbolNameOrWindow) {
  // The values differ in what they can be read as: 12 as a whole number, 1.5 only as a real one,
  // A1 as neither. The two symbols are named after label codes, 23 in another case.
  Text(20, "12");
  Text(21, "1.5");
  Text(22, "A1");
  Text(23, "Ab", true);
  Text(24, "SY", true);
  // Row0, Row1 and Row2 must stay consecutive, because the list index is computed as Given - Row0.
  enum Answer { NoWindow, Cancel, Row0, Row1, Row2 };
  struct Case {
    const char* Name;
    std::string Code;
    std::uint16_t Layer;
    std::uint8_t Sublayer;
    std::uint32_t Id;
    bool Ask;
    Answer Given;
    bool Result;
    std::uint8_t Number;
    std::vector<std::string> Rows;
  };
  // Number is the label number behind the chosen row, not the row's index. For the line the rows
  // are numbers 2, 3 and 6, so Row1 gives 3, and without asking the first row gives 2. A single
  // permitted number is returned without looking at the element, which is why DROGA succeeds with
  // 999 while BUD fails with it.
  const Case cases[] = {
      {"a code without element-label records", "GAR", kLineLayer, 0, kLine, true, NoWindow, true, 0, {}},
      {"no record for the sublayer", "BUD", kLineLayer, 3, kLine, true, NoWindow, true, 0, {}},
      {"a record permitting none", "BUD", 9, 0, kLine, true, NoWindow, true, 0, {}},
      {"one permitted label, element not even loaded", "DROGA", kLineLayer, 0, 999, true, NoWindow, true, 7, {}},
      {"an element not loaded", "BUD", kLineLayer, 0, 999, true, NoWindow, false, 0, {}},
      {"a symbol named as a type-4 label code in another case", "BUD", kTextLayer, 0, 23, true, NoWindow, true, 5,
       {}},
      {"a type-3 label is never matched by name", "BUD", kTextLayer, 0, 24, true, Row0, true, 4,
       {"SY\tSymbol", "ab\tNazwa", "SB\tBudowany"}},
      {"a text 12: types 0, 1, 2", "BUD", kTextLayer, 0, 20, true, Row2, true, 3,
       {"TXT\tDowolny", "RL\tRzeczywista", "INT\tCałkowita"}},
      {"a text 1.5: types 0, 1", "BUD", kTextLayer, 0, 21, true, Row1, true, 2, {"TXT\tDowolny", "RL\tRzeczywista"}},
      {"a text A1: type 0", "BUD", kTextLayer, 0, 22, true, Row0, true, 1, {"TXT\tDowolny"}},
      {"a line: types 1, 2, 5", "BUD", kLineLayer, 0, kLine, true, Row1, true, 3,
       {"RL\tRzeczywista", "INT\tCałkowita", "SB\tBudowany"}},
      {"the window cancelled", "BUD", kTextLayer, 0, 20, true, Cancel, false, 0,
       {"TXT\tDowolny", "RL\tRzeczywista", "INT\tCałkowita"}},
      {"without asking: the first row", "BUD", kLineLayer, 0, kLine, false, NoWindow, true, 2, {}},
      {"without asking, nothing offered", "BUD", kLineLayer, 0, kPoint, false, NoWindow, false, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh responder for each case keeps the count of shown windows below to this case alone.
    platform::TScriptedResponder responder{[](const std::string& m) { ADD_FAILURE() << m; }};
    std::vector<std::string> rows;
    std::string caption;
    std::uint32_t highlightShown = 0;
    if (c.Given != NoWindow)
      responder.AnswerForm(
          [&](platform::TForm& Form) {
            auto& w = dynamic_cast<TAttrWnd&>(Form);
            caption = w.Lab->Caption();
            for (int i = 0; i < w.List->Count(); ++i) rows.push_back(w.List->Text(i));
            // The highlight has to be read while the window is open, as it is taken off again
            // afterwards. If the element were not found, highlightShown would stay 0 and the check
            // after the call would fail.
            TSearchHit hit;
            TSearchHitGuard guard(hit);
            cat->FindByRecordNumber(c.Layer, c.Id, hit);
            if (hit.Object) highlightShown = Highlight(hit.Object);
            if (c.Given == Cancel) {
              Form.SetModalResult(platform::mrCancel);
              return;
            }
            w.List->SetItemIndex(c.Given - Row0);
            w.ListDblClick();
          },
          "Kody atrybutów");
    int restored = 0;
    // 99 is the number of no label, so the check of Number also proves that the call writes its
    // result each time, including 0 when it returns false.
    std::uint8_t label = 99;
    EXPECT_EQ(ChooseElementLabel(*db, c.Code, c.Layer, label, c.Ask, c.Id, c.Sublayer,
                                 {[&] { ++restored; }}),
              c.Result);
    EXPECT_EQ(label, c.Number);
    EXPECT_EQ(rows, c.Rows);
    EXPECT_EQ(responder.Shown().size(), c.Given == NoWindow ? 0u : 1u);
    if (c.Given != NoWindow) {
      EXPECT_EQ(caption, "Wybierz nr atrybutu na podstawie kodu atrybutu");
      EXPECT_EQ(highlightShown, kColourModeHighlight3) << "the element stands out while asked";
      // The callback runs exactly once for each window, also when the window was cancelled.
      EXPECT_EQ(restored, 1);
    }
  }
}

// Without a label dictionary the window offers the permitted numbers.
TEST_F(LabelTest, WithoutLabelDictionaryTheNumbersAreOffered) {
  // Only the dictionary is emptied; the permitted numbers in ElementLabels stay and become the
  // rows.
  db->Labels.clear();
  platform::TScriptedResponder responder{[](const std::string& m) { ADD_FAILURE() << m; }};
  std::vector<std::string> rows;
  std::string caption;
  responder.AnswerForm([&](platform::TForm& Form) {
    auto& w = dynamic_cast<TAttrWnd&>(Form);
    caption = w.Lab->Caption();
    for (int i = 0; i < w.List->Count(); ++i) rows.push_back(w.List->Text(i));
    // Index 4 is the fifth row, "5", hence label 5. The answer is accepted through the modal
    // result here, not by a double click as in the table.
    w.List->SetItemIndex(4);
    Form.SetModalResult(platform::mrOk);
  });
  std::uint8_t label = 0;
  // The same point is offered nothing while the dictionary is filled, since no label type there
  // suits it. Here all six numbers appear, so the kind of element does not narrow this list.
  EXPECT_TRUE(ChooseElementLabel(*db, "BUD", kLineLayer, label, true, kPoint, 0));
  EXPECT_EQ(label, 5);
  EXPECT_EQ(caption, "Wybierz nr atrybutu");
  EXPECT_EQ(rows, (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));
  EXPECT_EQ(Highlight(point), 0u) << "marked normal again";
}

// Calls the row builder directly, without a database or window, to pin the text format of a row.
TEST(LabelRows, CodeColumnAndRowAreCut) {
  TRecCodeC record;
  // The first label has a four-character code and a description of 40 characters, too long for a
  // row; the second is short in both.
  std::vector<TRecCodeAttrC> labels{Label(1, "ŻÓŁW", std::string(40, 'x'), 0), Label(2, "AB", "Ąę", 0)};
  const TLabelChoice choice = LabelChoiceItems(true, labels, record, TElementClass::Text, "");
  ASSERT_EQ(choice.Items.size(), 2u);
  // The four-character code is followed directly by the description, with no tab, and 30 of the 40
  // characters remain. The shorter code below keeps its tab. The Polish letters must come through
  // whole, not cut inside a multi-byte character.
  EXPECT_EQ(choice.Items[0].first, "ŻÓŁW" + std::string(30, 'x'));
  EXPECT_EQ(choice.Items[1].first, "AB\tĄę");
  EXPECT_EQ(choice.Items[1].second, 2);
}
