// The object information window: label and value cells, their appearance,
// rows appended on demand, and the rows the layer objects write.
#include "objects/infownd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layer_fixture.h"
#include "objects/kinds/layerline.h"
#include "objects/kinds/fraction.h"
#include "objects/kinds/point.h"
#include "objects/kinds/styledlines.h"
#include "objects/kinds/symbol.h"
#include "objects/kinds/texts.h"

namespace {

// Supplies a fresh empty window for each test. Assigning a new form to w in mid-test drops the old
// window with its rows, so text left by one case or object cannot satisfy the next.
class InfoWindow : public LayerObjectsFixture {
 protected:
  std::unique_ptr<TGrObjInfo> w = platform::MakeForm<TGrObjInfo>();
  // The plain text of a row with its tabs. Colour and weight are not in it and have to be checked
  // separately.
  std::string Row(int I) { return w->Info().Line(I); }
};

TEST_F(InfoWindow, CellsAsTheCommandAndTheObjectsWriteThem) {
  // One cell write: Label picks SetLabel, otherwise SetValue. The order of a case's writes
  // matters, since a later one may replace an earlier cell or go in before it.
  struct Op {
    bool Label;
    int Row, Col;
    const char* Text;
  };
  // A label brings its own colon and tab. Label columns 0 and 1 both mean the first label: in the
  // archived row "Usunął" at column 1 replaces "Modyfikował" from column 0 and leaves "jan" alone.
  // A value at column 3 lands straight behind "x" with no tab, giving "xz".
  const struct {
    const char* Name;
    std::vector<Op> Ops;
    int Row;
    const char* Want;
  } cases[] = {
      {"value at column 2 of an empty window", {{false, 0, 2, "Linia"}}, 0, "\tLinia"},
      {"created row",
       {{true, 4, 0, "Utworzył"}, {true, 4, 2, "data"}, {false, 4, 1, "jan"}, {false, 4, 2, "2026-12-10"}},
       4,
       "Utworzył:\tjan\tdata:\t2026-12-10"},
      {"archived row keeps the rest",
       {{true, 5, 0, "Modyfikował"}, {false, 5, 1, "jan"}, {true, 5, 2, "data"}, {false, 5, 2, "d"},
        {true, 5, 1, "Usunął"}},
       5,
       "Usunął:\tjan\tdata:\td"},
      {"value beyond the last column is appended", {{true, 1, 0, "A"}, {false, 1, 1, "x"}, {false, 1, 3, "z"}},
       1,
       "A:\txz"},
      {"value replaces the old value only",
       {{true, 2, 0, "X"}, {false, 2, 1, "1"}, {true, 2, 2, "Y"}, {false, 2, 2, "2"}, {false, 2, 1, "100"}},
       2,
       "X:\t100\tY:\t2"},
      {"label at column 3 of an empty row", {{true, 3, 3, "Z"}}, 3, "\t\tZ:\t"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    w = platform::MakeForm<TGrObjInfo>();
    for (const Op& o : c.Ops) {
      if (o.Label)
        w->SetLabel(o.Row, o.Col, o.Text);
      else
        w->SetValue(o.Row, o.Col, o.Text);
    }
    EXPECT_EQ(Row(c.Row), c.Want);
  }
}

TEST_F(InfoWindow, RowsAreAppendedOnDemandAndCellsGetTheirAppearance) {
  // Writing to row 10 of an empty window must create rows 0 to 9 as well, hence 11 lines, with the
  // skipped ones blank.
  w->SetLabel(10, 0, "Promień");
  EXPECT_EQ(w->Info().LineCount(), 11);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Row(i), "");
  w->SetValue(10, 1, "12.5");
  EXPECT_EQ(Row(10), "Promień:\t12.5");
  // "Promień:" blue and regular, the value black and bold.
  for (int pos : {0, 6, 7}) {
    // Counted in characters, "Promień" takes 0 to 6 and its colon 7, so the colon shares the
    // label's look. The tab is at 8 and "12.5" fills 9 to 12; the tab's own look is left
    // unchecked.
    EXPECT_EQ(w->Info().ColorInLine(10, pos), TGrObjInfo::kLabelColour) << pos;
    EXPECT_FALSE(w->Info().BoldInLine(10, pos)) << pos;
  }
  for (int pos : {9, 12}) {
    EXPECT_EQ(w->Info().ColorInLine(10, pos), TGrObjInfo::kValueColour) << pos;
    EXPECT_TRUE(w->Info().BoldInLine(10, pos)) << pos;
  }
  EXPECT_EQ(w->Info().TabStopsPoints(), (std::vector<double>{52, 110, 170}));
  // Every row carries the stops, the appended ones too.
  for (int row : {0, 5, 10}) {
    const std::vector<double> stops = w->Info().TabStopsPointsInLine(row);
    // Stops the test on a wrong count, as the lines below index three elements.
    ASSERT_EQ(stops.size(), 3u) << row;
    EXPECT_NEAR(stops[0], 52, 0.01);
    EXPECT_NEAR(stops[1], 110, 0.01);
    EXPECT_NEAR(stops[2], 170, 0.01);
  }
}

TEST_F(InfoWindow, ShowingPutsTheCaretAtTheStart) {
  w->SetLabel(3, 0, "Tekst");
  w->SetValue(3, 1, "abc");
  // This edit goes straight to the box after the last cell write, so the caret check does not rest
  // on where SetLabel or SetValue leave it.
  w->Info().ReplaceInLine(0, 0, 0, "x");
  w->Show();
  EXPECT_EQ(w->Info().CaretPosition(), 0);
  w->SetVisible(false);
}

// Shown, the window keeps its designed size for short rows and grows, its
// OK button with it, until long rows (a date and time, three coordinates)
// and many rows show whole, without a scroll bar.
TEST_F(InfoWindow, ShowingGrowsTheWindowToItsRows) {
  // With grows set, the box must exceed its designed width or height; either one is enough. Three
  // long rows press on the width, thirty short ones on the height.
  struct Case {
    const char* name;
    int rows;
    const char* value;
    bool grows;
  } cases[] = {{"short", 3, "abc", false},
               {"long", 3, "X: 5601234.56  Y: 5823456.78  Z: 123.45  2026-12-14 18:30:12 Użytkownik pierwotny", true},
               {"many", 30, "abc", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto form = platform::MakeForm<TGrObjInfo>();
    for (int row = 0; row < c.rows; ++row) {
      form->SetLabel(row, 1, "Utworzył");
      form->SetValue(row, 1, c.value);
      // Only the "long" case gets the second label and value. The "many" rows stay short, so that
      // their growth comes from the row count.
      if (c.grows && c.rows < 10) {
        form->SetLabel(row, 2, "data");
        form->SetValue(row, 2, "2026-12-14 18:30:12");
      }
    }
    form->Show();
    platform::TCellRichEdit& box = form->Info();
    // Content no larger than the box in either direction is what makes scroll bars needless.
    EXPECT_GE(box.Width(), box.ContentWidth());
    EXPECT_GE(box.Height(), box.ContentHeight());
    EXPECT_EQ(box.Width() > TGrObjInfo::kDesignedWidth || box.Height() > TGrObjInfo::kDesignedBoxHeight, c.grows);
    EXPECT_GE(box.Width(), TGrObjInfo::kDesignedWidth);
    EXPECT_GE(form->ClientWidth(), box.Width());
    // At least 30 units stay free under the box for the button, which must start below the box's
    // bottom edge.
    EXPECT_GE(form->ClientHeight(), box.Height() + 30);
    EXPECT_GT(form->Ok().Top(), box.Height());
    // Centred on the box's actual width, so the button has to move when the box widens.
    EXPECT_EQ(form->Ok().Left(), (box.Width() - form->Ok().Width()) / 2);
    form->SetVisible(false);
  }
}

TEST_F(InfoWindow, WindowIsADialogWithAnOkButton) {
  EXPECT_EQ(w->Caption(), "Informacja");
  EXPECT_FALSE(w->Info().WordWrap());
  EXPECT_FALSE(w->Info().TabStop());
  EXPECT_TRUE(w->Ok().Default());
  // Enter and Esc both close it with OK.
  EXPECT_TRUE(w->DialogKey(platform::VK_ESCAPE));
  EXPECT_EQ(w->ModalResult(), platform::mrOk);
  // Clears the result left by Esc; otherwise the check after Enter would pass even if Enter did
  // nothing.
  w->SetModalResult(platform::mrNone);
  EXPECT_TRUE(w->DialogKey(platform::VK_RETURN));
  EXPECT_EQ(w->ModalResult(), platform::mrOk);
  EXPECT_FALSE(w->Resizable());
}

TEST_F(InfoWindow, ObjectsFillTheirRows) {
  // The ends are given without a height, and the row still shows Z as 0.000. The new line has no
  // modification data, so row 5 holds the label alone.
  TDefSpecLinia line(TRealPoint{1, 2}, TRealPoint{3, 4});
  line.FillInfo(*w);
  EXPECT_EQ(Row(0), "\tLinia");
  EXPECT_EQ(Row(5), "Modyfikował:\t");
  EXPECT_EQ(Row(8), "Współrzędne punktów końcowych linii:\t");
  EXPECT_EQ(Row(9), "P1 X:\t1.000\tY:\t2.000\tZ:\t0.000");

  w = platform::MakeForm<TGrObjInfo>();
  // Height 0 reads as the default height, justification 7 as left and top, and the true flag as
  // underlined.
  TWysKatNapis text(TRealPoint{1, 2}, "I", 0, 7, true, 0.0f);
  text.FillInfo(*w);
  EXPECT_EQ(Row(0), "\tTekst");
  EXPECT_EQ(Row(10), "Wysokość:\tDomyślna\tKąt:\t0.00rad");
  EXPECT_EQ(Row(11), "Justyfikacja:\tlewa,górna\tStyl:\tPodkreślenie");

  w = platform::MakeForm<TGrObjInfo>();
  TPunkt p(TRealPoint{1, 2});
  p.FillInfo(*w);
  EXPECT_EQ(Row(9), "X:\t1.000\tY:\t2.000\tZ:\t0.000");
}

TEST_F(InfoWindow, RowsOfTheOtherClassesThroughTheCells) {
  // Each object writes into a new window, so blank rows and the line count reflect that object
  // alone. The reference parameter lets temporaries be passed, as they live until the call
  // returns.
  const auto rows = [&](const TEGraphObj& Obj) {
    w = platform::MakeForm<TGrObjInfo>();
    Obj.FillInfo(*w);
  };
  TOkragSpecjalny circle(TPointRec{1, 2, 3}, 4);
  // The null line type shows as the default one, 0.1234 is rounded to 0.123, and width 2 reads as
  // "Gruba".
  circle.Style.InitStyle(nullptr, 0.1234, 2);
  rows(circle);
  EXPECT_EQ(Row(0), "\tOkrąg");
  EXPECT_EQ(Row(9), "X:\t1.000\tY:\t2.000\tZ:\t3.000");
  EXPECT_EQ(Row(10), "Promień:\t4.000");
  EXPECT_EQ(Row(11), "Typ linii:\tDomyślny");
  EXPECT_EQ(Row(12), "Grubość:\tGruba\tMnożnik:\t0.123");

  // The radius of -13 is shown without its sign, as 13.000.
  rows(TLuk(TPointRec{0, 0, 0}, TPointRec{0, 10, 0}, -13));
  EXPECT_EQ(Row(0), "\tŁuk");
  EXPECT_EQ(Row(10), "P2 X:\t0.000\tY:\t10.000\tZ:\t0.000");
  EXPECT_EQ(Row(11), "Współrzędne środka łuku:\t");
  EXPECT_EQ(Row(13), "Promień:\t13.000");

  // The reference point adds rows 12 and 13 below the ordinary text rows, with X and Y but no Z.
  rows(TWysKatOdnNapis(TRealPoint{1, 2}, "I", 2.5, 5, false, 0.0f, TRealPoint{4, 5}));
  EXPECT_EQ(Row(8), "Tekst:\tI");
  EXPECT_EQ(Row(10), "Wysokość:\t2.5\tKąt:\t0.00rad");
  EXPECT_EQ(Row(11), "Justyfikacja:\tśrodkowa,środkowa\tStyl:\t---");
  EXPECT_EQ(Row(12), "Współrzędne odnośnika:\t");
  EXPECT_EQ(Row(13), "X:\t4.000\tY:\t5.000");

  // Both parts of the fraction share row 8, where a text has its single string. Row 12 stays blank
  // because there is no reference point.
  rows(TLicznikMianownik(TRealPoint{1, 2}, "125", "3", 0, 7, false, 0.0f));
  EXPECT_EQ(Row(0), "\tUłamek");
  EXPECT_EQ(Row(8), "Licznik:\t125\tMianownik:\t3");
  EXPECT_EQ(Row(12), "");

  TWysKatSymbol symbol;
  symbol.Position = TRealPoint{7, 8};
  symbol.Text = "KAMIEN";
  symbol.Height = 1.5f;
  rows(symbol);
  EXPECT_EQ(Row(0), "\tSymbol");
  EXPECT_EQ(Row(8), "Nazwa:\tKAMIEN");
  EXPECT_EQ(Row(9), "X:\t7.000\tY:\t8.000");
  EXPECT_EQ(Row(10), "Wysokość:\t1.5\tKąt:\t0.00rad");
  // The height and angle in row 10 come last: 11 lines mean a symbol adds no justification or
  // style row.
  EXPECT_EQ(w->Info().LineCount(), 11);
}

}  // namespace
