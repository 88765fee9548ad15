/*
 * Tests a sheet template from its text to its pixels. The base fixture writes the text to a
 * scratch file and loads it, and the first tests check the errors, pens, options, margins and
 * objects that come out. The field tests then pass the frame through FillParamsGrid, which expands
 * predefined fields and makes grid rows, and ReadParamsGrid, which puts the user's values back
 * into the texts. The drawing tests render a frame on a small bitmap and read its pixels. The last
 * typeface and the line manager outlive a single frame, so the fixture resets both around a test.
 */
#include "printing/frames/formatka.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "common/fail.h"
#include "common/scratch_folder.h"
#include "common/picturebytes.h"
#include "foundation/errors.h"
#include "foundation/settings/settings.h"
#include "objects/libraries/linestylelib.h"
#include "platform/files/codepage.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_grids.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/app/responder.h"
#include "platform/paint/gdiimage.h"
#include "platform/paint/picture.h"
#include "printing/frames/formatkaparams.h"
#include "printing/run/printcanvas.h"
#include "printing/run/printdims.h"

namespace {

// The print scale's denominator in thousands, so 1.0 is a print at 1:1000. The "SKALA" option is
// kept in the same unit: 500 reads as 0.5.
constexpr double kScale = 1.0;
// X runs down the paper and Y across it, so this area is 297 mm down and 210 mm across.
const TRealPoint kArea{297.0, 210.0};

class FormatkaTest : public ::testing::Test {
protected:
  // A type 3 line without a typeface takes the last one named, even in an earlier template.
  // Without the reset a test could pick up the typeface of the one run before it.
  void SetUp() override { TFormatka::ResetLastTypeface(); }
  // The line styles a frame looked up are bound to the settings of this
  // test: they go with it, before a later test replaces the settings.
  void TearDown() override { ReleaseLineManager(); }

  std::unique_ptr<TFormatka> Load(const std::string& Text, const TRealPoint& Size = kArea) {
    // The template file is in code page 1250 while the test's literals are UTF-8, hence the
    // conversion before writing. The name is the same for each load, so a second Load in a test
    // overwrites the file; a frame loaded earlier can still be used. Pictures put into this folder
    // are found by their bare names.
    return TFormatka::LoadFromFile(folder.Put("f.for", platform::Utf8ToCp1250(Text)), kScale, Size);
  }
  // The message Load raises, or "" when it loads.
  std::string Error(const std::string& Text) {
    // Caught as std::exception because the cases expect more than the template's own error: failed
    // conversions and a list index out of range come through here too.
    try {
      Load(Text);
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }

  ScratchFolder folder;
};

// Pen 1, put in front of templates whose lines refer to it: frame, line and text kinds name a pen
// by number, and an undefined number fails the load.
const char* kPen1 = "0 1 0.5 x ciągła 1\n";

// Every line kind and its failures, as the user meets them.
TEST_F(FormatkaTest, ReadingFailuresNameTheLineOrTheValue) {
  struct Case {
    const char* text;
    const char* error;  // "" loads; "*" any conversion error
  };
  // Some results are easy to misread. A short type 3 line is reported as type 2. A type 4 line
  // takes both sizes or neither, so one size alone fails. A pen's colour is one number, or a
  // number followed by three components; two components fail. Scales and corrections must be above
  // 0, while a print size of 0 0 is accepted.
  const std::vector<Case> cases = {
      {"1 5 0 0 10 10\n", "Błąd formatki: Pisak 5 niezdefiniowany"},
      {"0 5 0.3 x x 1\n1 5 0 0 10 10\n", ""},
      {"0 5 0.3 x x\n", "Błąd formatki: Błędna linia typu 0"},
      {"0 5 0.3 x x 9 1 2\n", "Błąd formatki: Błędna linia typu 0"},
      {"0 1 0.3 x x 1\n1 1 0 0 10\n", "Błąd formatki: Błędna linia typu 1"},
      {"0 1 0.3 x x 1\n2 1 0 0 3 0 n 7\n", "Błąd formatki: Błędna linia typu 2"},
      {"0 1 0.3 x x 1\n3 1 0 0 3 0 n 7\n", "Błąd formatki: Błędna linia typu 2"},
      {"4 0 0\n", "Błąd formatki: Błędna linia typu 4"},
      {"4 0 0 a.svg 10\n", "Błąd formatki: Błędna linia typu 4"},
      {"5 1 0 0 0\n", "Błąd formatki: Błędna linia typu 5"},
      {"6 3\n", "Błąd formatki: Pisak 3 niezdefiniowany"},
      {"7 odbi t\n", ""},
      {"7 odb t\n", "Błąd formatki: Błędny parametr odb"},
      {"7 zoom t\n", "Błąd formatki: Błędny parametr zoom"},
      {"7 PALETA DLA_W\n", ""},
      {"7 PALETA kolorowa\n", "Błąd formatki: Błędny parametr PALETA"},
      {"7 PALETA\n", "Błąd formatki: Błędna linia typu 7"},
      {"7 SKALA\n", "Błąd formatki: Błędna linia typu 7"},
      {"7 KOREKTAXY 1\n", "Błąd formatki: Błędna linia typu 7"},
      {"7 ROZMIAR_WYRYSU 1\n", "Błąd formatki: Błędna linia typu 7"},
      // The scale, the corrections and the print size that would divide by
      // 0, turn the print over or give a negative size limit.
      {"7 SKALA 0\n", "Błąd formatki: Błędna linia typu 7"},
      {"7 SKALA -500\n", "Błąd formatki: Błędna linia typu 7"},
      {"7 KOREKTAXY 0 1\n", "Błąd formatki: Błędna linia typu 7"},
      {"7 KOREKTAXY 1 -0.5\n", "Błąd formatki: Błędna linia typu 7"},
      {"7 ROZMIAR_WYRYSU -1 10\n", "Błąd formatki: Błędna linia typu 7"},
      {"7 ROZMIAR_WYRYSU 0 0\n", ""},
      // Comments and skipped types.
      {"8 to jest komentarz\n; i to\nKomentarz\n9 x\n", ""},
      {"   \n", ""},
      {" x 1 2\n", "*"},
      {"0 1 abc x x 1\n", "*"},
      {"0 1.5 1 x x 1\n", "*"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string e = Error(c.text);
    // A conversion error is matched by a part of its message, the other errors by their full text.
    if (std::string(c.error) == "*")
      EXPECT_NE(e.find("Błąd konwersji"), std::string::npos) << e;
    else if (std::string(c.error) == "" )
      EXPECT_EQ(e, "");
    else
      EXPECT_EQ(e, c.error);
  }
  // A switch without its value: the split line's index error.
  EXPECT_EQ(Error("7 REGION\n"), "Indeks listy poza zakresem (2)");
}

TEST_F(FormatkaTest, FileThatCannotBeOpened) {
  const std::string name = folder / "brak.for";
  try {
    TFormatka::LoadFromFile(name, 1.0, kArea);
    // Reached when the load raises nothing, which would otherwise let the test pass.
    FAIL();
  } catch (const EFormatkaError& e) {
    EXPECT_EQ(std::string(e.what()), "Błąd formatki: Błąd podczas otwierania pliku " + name);
  }
}

TEST_F(FormatkaTest, PensFirstDefinitionHoldsColoursCutToEightBits) {
  // Pen 3 is defined twice, so four lines give three pens and the first width, 0.25, stays.
  // Components keep their low eight bits: 300 becomes 44 (300 - 256), 256 becomes 0 and -1 becomes
  // 255.
  auto f = Load(
      "0 3 0.25 x nieznany 5\n"
      "0 3 0.7 x x 2\n"
      "0 4 0.1 x x 0 300 256 -1\n"
      "0 2 0.1 x x 8\n");
  ASSERT_EQ(f->Pens().Count(), 3);
  const TPisak* p3 = f->Pens().FindPen(3);
  ASSERT_NE(p3, nullptr);
  EXPECT_FLOAT_EQ(p3->Width, 0.25f);
  EXPECT_EQ(p3->Colour, platform::RGB(181, 108, 100));
  EXPECT_EQ(p3->Style, nullptr);  // an unknown style: the plain line
  EXPECT_EQ(f->Pens().FindPen(4)->Colour, platform::RGB(44, 0, 255));
  EXPECT_EQ(f->Pens().FindPen(2)->Colour, platform::RGB(0, 128, 128));
}

TEST_F(FormatkaTest, OptionsAndMargins) {
  auto f = Load(
      "7 odbi t\n7 OD_G n\n7 tylko T\n7 paleta mono\n7 SKALA 500\n7 KOREKTAXY 1.5 0.5\n"
      "7 ROZMIAR_WYRYSU 100 50\n5 4 1 2 3 4\n");
  const TFormatkaOptions& o = f->Options();
  // Present records which switches the template gives, Values which of the yes/no ones were
  // answered "t". "OD_G n" therefore sets its bit in Present but adds none to Values, which leaves
  // two bits for the two "t" answers. Switch names and answers are read in either letter case.
  EXPECT_EQ(o.Present, foOdbicie | foOdGory | foTylkoFormatka | foPaleta | foSkala | foKorekta | foRozmiar);
  EXPECT_EQ(o.Values, 0x02 | 0x08);
  EXPECT_EQ(o.Palette, 2u);
  EXPECT_DOUBLE_EQ(o.Scale, 0.5);
  EXPECT_DOUBLE_EQ(o.CorrectionX, 1.5);
  EXPECT_DOUBLE_EQ(o.CorrectionY, 0.5);
  EXPECT_DOUBLE_EQ(o.SizeX, 100.0);
  EXPECT_DOUBLE_EQ(o.SizeY, 50.0);
  EXPECT_TRUE(f->HasMargins());
  EXPECT_EQ(f->AnchorCode(), 4);
  // The order is top, left, bottom, right, as on the type 5 line.
  EXPECT_EQ(f->Margins(), (std::array<double, 4>{1, 2, 3, 4}));

  // An empty template loads without an error, so callers must expect a null Frame().
  auto none = Load("");
  EXPECT_FALSE(none->HasMargins());
  EXPECT_EQ(none->Frame(), nullptr);
  EXPECT_EQ(none->Options().Present, 0);
}

TEST_F(FormatkaTest, AnchorsAboveTenRecomputeTheMarginsFromTheArea) {
  struct Case {
    const char* text;
    TRealPoint size;
    int anchor;
    bool anchored;
    std::array<double, 4> margins;
  };
  // Codes 11 to 19 mean anchor 1 to 9 with the area's size taken off the margins; 25 lies outside
  // that range and falls back to anchor 1 with its margins untouched. In the third case the anchor
  // is the bottom right corner: top 400 - 297 = 103, left 300 - 210 = 90. In the last, 2000
  // against 1000 makes the 100 mm area 200 mm, so bottom is 600 - 200 = 400.
  const std::vector<Case> cases = {
      {"5 25 10 20 30 40\n", kArea, 1, false, {10, 20, 30, 40}},
      // h 2, v 2: top - 297, left - 210, bottom and right kept; cut at 0.
      {"5 13 10 20 30 40\n", kArea, 3, true, {0, 0, 30, 40}},
      {"5 13 400 300 30 40\n", kArea, 3, true, {103, 90, 30, 40}},
      // h 1, v 1: half the area from every side.
      {"5 15 200 200 200 200\n", kArea, 5, true, {51.5, 95, 51.5, 95}},
      // "SKALA" 2000 against a print at 1:1000: the area is twice as large.
      {"7 SKALA 2000\n5 17 0 300 600 0\n", TRealPoint{100, 100}, 7, true, {0, 300, 400, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto f = Load(c.text, c.size);
    EXPECT_EQ(f->AnchorCode(), c.anchor);
    EXPECT_EQ(f->Anchored(), c.anchored);
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(f->Margins()[static_cast<std::size_t>(i)], c.margins[static_cast<std::size_t>(i)]) << i;
  }
}

TEST_F(FormatkaTest, FrameTakesTheAnchorAndItsRectangleHangsOnIt) {
  auto f = Load(std::string(kPen1) + "6 1\n5 19 0 0 0 0\n");
  ASSERT_NE(f->Frame(), nullptr);
  // The frame gets the reduced code, 19 - 10 = 9, not the number written in the template.
  EXPECT_EQ(f->Frame()->Anchor, 9);
  struct Case {
    int anchor;
    TRealRect rect;
  };
  // 100 along X (down the paper), 60 along Y (across).
  for (const Case& c : std::vector<Case>{{1, {0, 0, 100, 60}}, {5, {-50, -30, 50, 30}}, {9, {-100, -60, 0, 0}},
                                         {7, {-100, 0, 0, 60}}}) {
    TRamka r;
    r.Width = 100;
    r.Height = 60;
    r.Anchor = c.anchor;
    // The rectangle is relative to the anchor's point, with X growing up the paper. The anchors
    // lie as on a numeric keypad: 7 is the top left corner, so the frame reaches down from it, X
    // from -100 to 0, and right, Y from 0 to 60.
    EXPECT_EQ(r.Rect(), c.rect) << c.anchor;
  }
}

TEST_F(FormatkaTest, TextsKeepPositionAngleFlagsAndTypeface) {
  auto f = Load(std::string(kPen1) +
                "2 1 -5 7 3.5 90 t 17 \"Zażółć gęślą\"\n"
                "3 1 0 0 2 0 n 5 A Arial\n"
                "3 1 0 0 2 0 n 5 B\n");
  ASSERT_EQ(f->Objects().size(), 3u);
  const auto* t = dynamic_cast<const TFNapis*>(f->Objects()[0].get());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Text, "Zażółć gęślą");
  EXPECT_EQ(t->Position, (TRealPoint{-5, 7}));
  EXPECT_FLOAT_EQ(t->Height, 3.5f);
  EXPECT_NEAR(t->Angle, std::numbers::pi / 2, 1e-6);
  // The number 17 is 0x11, and the "t" before it adds 0x80; an "n" would leave that bit out.
  EXPECT_EQ(t->Flags, 0x80 | 0x11);
  EXPECT_EQ(dynamic_cast<const TFWndNapis&>(*f->Objects()[1]).Face, "Arial");
  // A later type-3 line without a typeface takes the last one named, also
  // in the next template.
  EXPECT_EQ(dynamic_cast<const TFWndNapis&>(*f->Objects()[2]).Face, "Arial");
  auto g = Load(std::string(kPen1) + "3 1 0 0 2 0 n 5 C\n");
  EXPECT_EQ(dynamic_cast<const TFWndNapis&>(*g->Objects()[0]).Face, "Arial");
}

// --- fields ---

class FieldsTest : public FormatkaTest {
protected:
  void SetUp() override {
    FormatkaTest::SetUp();
    platform::EnsureApplication();
    params.Add("MMSize.x", 297.26);
    params.Add("MMSize.y", 210.0);
    params.Add("G", std::string("6.155.27.13.4"));
    params.Add("S", std::int64_t{500});
  }
  // The index counts drawn objects: pens and the type 6 frame line are not among them, so the
  // first text after those is 0. An object that is not a text makes the cast throw.
  std::string Shown(const TFormatka& F, std::size_t I) { return dynamic_cast<const TFNapis&>(*F.Objects()[I]).Text; }

  TPreDefParams params;
  platform::TStringGrid grid;
};

TEST_F(FieldsTest, PredefinedFieldsFillAtOnceUserFieldsGetRows) {
  grid.SetColCount(2);
  auto f = Load(std::string(kPen1) + "6 1\n" +
                "2 1 0 0 3 0 n 1 \"Skala 1:@~S@\"\n"
                "2 1 0 0 3 0 n 1 \"Arkusz @Arkusz;~G@\"\n"
                "2 1 0 0 3 0 n 1 \"@Data@ / @A@ @B;x@\"\n"
                "2 1 0 0 3 0 n 1 \"[@~MMSize.x,6,1@] [@~mmsize.y,3,0@] [@~nieznany@] [@~MMSize.x@]\"\n"
                "2 1 0 0 3 0 n 1 \"koniec @bez zamknięcia\"\n");
  const std::vector<std::string> none;
  // The result counts the heading row as well: four user fields, Arkusz, Data, A and B, give 5.
  // Fields starting with "~" get no row.
  EXPECT_EQ(f->FillParamsGrid(grid, params, none), 5);
  EXPECT_EQ(Shown(*f, 0), "Skala 1:500");
  // The numbers after a name are width and decimals: 297.26 with 6,1 becomes "297.3" padded on the
  // left to six characters. Without them the value is rounded to a whole number, and an unknown
  // name leaves an empty text.
  EXPECT_EQ(Shown(*f, 3), "[ 297.3] [210] [] [297]");
  EXPECT_EQ(Shown(*f, 4), "koniec @bez zamknięcia");
  EXPECT_EQ(grid.Cols(0), (std::vector<std::string>{"", "Arkusz", "Data", "A", "B"}));
  EXPECT_EQ(grid.Cols(1), (std::vector<std::string>{"", "6.155.27.13.4", "", "", "x"}));
  EXPECT_DOUBLE_EQ(f->Frame()->Width, 297.26);
  EXPECT_DOUBLE_EQ(f->Frame()->Height, 210.0);

  // The user's values go back into their places and are kept for the next
  // fill of the same template, row by row; a "~" default is filled anew.
  grid.SetCells(1, 1, "zmienione");
  grid.SetCells(1, 2, "2024-05-01");
  grid.SetCells(1, 3, "a");
  grid.SetCells(1, 4, "b");
  std::vector<std::string> last;
  f->ReadParamsGrid(grid, last);
  EXPECT_EQ(Shown(*f, 1), "Arkusz zmienione");
  EXPECT_EQ(Shown(*f, 2), "2024-05-01 / a b");
  EXPECT_EQ(last, (std::vector<std::string>{"", "zmienione", "2024-05-01", "a", "b"}));
  // Filling again with the kept values restores rows 2 to 4, but row 1 returns to the sheet
  // designation although "zmienione" was kept for it, because its default is a predefined field.
  EXPECT_EQ(f->FillParamsGrid(grid, params, last), 5);
  EXPECT_EQ(grid.Cols(1), (std::vector<std::string>{"", "6.155.27.13.4", "2024-05-01", "a", "b"}));
}

TEST_F(FieldsTest, FieldTexts) {
  TPreDefParams p;
  p.Add("R", 1234.5678);
  p.Add("I", std::int64_t{-42});
  p.Add("T", std::string("Zażółć"));
  struct Case {
    const char* field;
    const char* text;
  };
  // A text longer than its width loses its beginning: 1234.6 in four places is "34.6". Width
  // counts characters, not bytes, so "Zażółć" in three gives "ółć". Names match in either letter
  // case.
  for (const Case& c : std::vector<Case>{{"R", "1235"},
                                         {"r,10,2", "   1234.57"},
                                         {"R,4,1", "34.6"},
                                         {"I", "-42"},
                                         {"T", "Zażółć"},
                                         {"T,3,0", "ółć"},
                                         {"nic", ""},
                                         {"nic,3,1", ""}})
    EXPECT_EQ(p.FieldText(c.field), c.text) << c.field;
  // Width and decimals go together: a width alone fails just as a width that is not a number does.
  EXPECT_THROW(p.FieldText("R,6"), EConvertError);
  EXPECT_THROW(p.FieldText("R,a,1"), EConvertError);
}

TEST_F(FieldsTest, TemplateWithoutUserFieldsAnswersTheHeadingOnly) {
  grid.SetColCount(2);
  auto f = Load(std::string(kPen1) + "2 1 0 0 3 0 n 1 \"@~G@\"\n1 1 0 0 1 1\n");
  EXPECT_EQ(f->FillParamsGrid(grid, params, {}), 1);
  EXPECT_EQ(grid.RowCount(), 1);
  EXPECT_EQ(Shown(*f, 0), "6.155.27.13.4");
}

// --- the parameters window ---

TEST_F(FieldsTest, ParametersWindowHeadingButtonsAndResults) {
  auto f = Load(std::string(kPen1) + "2 1 0 0 3 0 n 1 \"@Data@ @Nr;7@\"\n");
  auto w = platform::MakeForm<TFormatkaParams>();
  EXPECT_EQ(w->Caption(), "Parametry formatki");
  EXPECT_EQ(w->StringGrid1->Cells(0, 0), "Parametry:");
  EXPECT_EQ(w->StringGrid1->Cells(1, 0), "Wartości:");
  EXPECT_GT(w->StringGrid1->ColWidths(1), w->StringGrid1->ColWidths(0));
  // Heading row plus the two user fields, Data and Nr.
  ASSERT_EQ(f->FillParamsGrid(*w->StringGrid1, params, {}), 3);

  struct Case {
    std::function<void(TFormatkaParams&)> act;
    int result;
  };
  const std::vector<Case> cases = {
      {[](TFormatkaParams& d) { d.BitBtn4->Click(); }, TFormatkaParams::kWsteczResult},
      {[](TFormatkaParams& d) { d.BitBtn2->Click(); }, platform::mrCancel},
      // OK without any check, the value column empty.
      {[](TFormatkaParams& d) {
         d.StringGrid1->SetCells(1, 2, "");
         EXPECT_TRUE(d.StringGrid1->UserEditCell(1, 1, "dziś"));
         EXPECT_FALSE(d.StringGrid1->UserEditCell(0, 1, "nazwa"));
         d.BitBtn1->Click();
       },
       platform::mrOk},
  };
  // One window is shown three times, so the grid keeps its contents between showings. The OK case
  // comes last, and its edits are what ReadParamsGrid takes below.
  for (const Case& c : cases) {
    platform::TScriptedResponder responder(Fail);
    responder.AnswerForm([&](platform::TForm& form) { c.act(dynamic_cast<TFormatkaParams&>(form)); },
                         "Parametry formatki");
    EXPECT_EQ(w->ShowModal(), c.result);
  }
  std::vector<std::string> last;
  f->ReadParamsGrid(*w->StringGrid1, last);
  // The space between the two fields stays: "dziś", the space, then the emptied Nr.
  EXPECT_EQ(Shown(*f, 0), "dziś ");
  EXPECT_EQ(w->StringGrid1->Cells(0, 1), "Data");
}

TEST_F(FieldsTest, ParametersWindowKeyboard) {
  auto w = platform::MakeForm<TFormatkaParams>();
  platform::TScriptedResponder responder(Fail);
  std::vector<std::string> order;
  responder.AnswerForm([&](platform::TForm& form) {
    auto& d = dynamic_cast<TFormatkaParams&>(form);
    order.push_back(d.ActiveControl()->Name());
    // Five steps from the first control lead back to it, which also proves that the order wraps
    // round. BitBtn4 comes before BitBtn3.
    for (int i = 0; i < 5; ++i) {
      d.ActiveControl()->SendKey(platform::VK_TAB);
      order.push_back(d.ActiveControl()->Name());
    }
    // With the focus on the OK button, Escape must still cancel.
    d.BitBtn1->SetFocus();
    d.BitBtn1->SendKey(platform::VK_ESCAPE);
  });
  EXPECT_EQ(w->ShowModal(), platform::mrCancel);
  EXPECT_EQ(order, (std::vector<std::string>{"StringGrid1", "BitBtn1", "BitBtn2", "BitBtn4", "BitBtn3", "StringGrid1"}));
  platform::TScriptedResponder enter(Fail);
  enter.AnswerForm([&](platform::TForm& form) { form.ActiveControl()->SendKey(platform::VK_RETURN); });
  EXPECT_EQ(w->ShowModal(), platform::mrOk);
}

// --- drawing ---

bool Dark(const platform::TBitmap& B, int X, int Y) { return B.Pixel(X, Y) != platform::clWhite; }

// A 200 x 200 page at 1 pixel a millimetre; the frame page anchored top
// left: template (X, Y) lands on device (Y, -X).
class FormatkaDrawTest : public FormatkaTest {
protected:
  // The scales of 1.0 make a pixel a millimetre, so the tests can compare template millimetres
  // with pixel positions directly.
  FormatkaDrawTest() : bitmap(200, 200), canvas(dims, konf, nullptr) {
    platform::EnsureApplication();
    dims.Width = 200;
    dims.Height = 200;
    dims.SetScales(1.0, 1.0);
    canvas.SetPrintScale(0.1);
    dims.AreaWidth = 200;
    dims.AreaHeight = 200;
    canvas.SetReferencePoint(TRealPoint{0.0, 0.0});
    canvas.BindCanvas(&bitmap.Canvas());
    canvas.BeginHandleOutput(TPageOffset{0, 0});
  }
  // The anchor is handed over before drawing, since the template's coordinates count from that
  // point of the area. The flush comes before any pixel is read.
  void Draw(TFormatka& F) {
    canvas.EndHandleOutput(TPageOffset{0, 0}, F.AnchorCode());
    F.Draw(canvas);
    canvas.FlushLines();
  }

  // Members are built in this order, whatever the initialiser list says: konf and dims must exist
  // before the canvas built from them, and the bitmap must outlive the canvas bound to it.
  TKonfiguracja konf;
  TPrintWindowDim dims;
  platform::TBitmap bitmap;
  TPrintRealcanvas canvas;
};

TEST_F(FormatkaDrawTest, FrameAndLinesInTheirPensColoursAndWidths) {
  auto f = Load(
      "0 1 0 x x 4\n0 2 5 x x 0 0 0 255\n"
      "5 7 0 0 0 0\n6 1\n1 2 -100 20 -100 180\n");
  platform::TStringGrid grid;
  grid.SetColCount(2);
  TPreDefParams p;
  p.Add("MMSize.x", 150.0);
  p.Add("MMSize.y", 120.0);
  // Needed even though this template has no fields: the frame takes its width and height from
  // MMSize.x and MMSize.y here, before it is drawn.
  f->FillParamsGrid(grid, p, {});
  Draw(*f);
  // The frame from the anchor: 120 across, 150 down, in maroon.
  EXPECT_EQ(bitmap.Pixel(60, 0), platform::RGB(128, 0, 0));
  std::vector<int> edges;
  for (int x = 0; x < 200; ++x)
    if (bitmap.Pixel(x, 60) == platform::RGB(128, 0, 0)) edges.push_back(x);
  ASSERT_EQ(edges.size(), 2u);
  EXPECT_EQ(edges[0], 0);
  EXPECT_NEAR(edges[1], 120, 1);
  EXPECT_FALSE(Dark(bitmap, 60, 60));
  // The line 5 mm wide, blue, drawn after the frame and over it.
  EXPECT_EQ(bitmap.Pixel(150, 100), platform::RGB(0, 0, 255));
  EXPECT_EQ(bitmap.Pixel(150, 102), platform::RGB(0, 0, 255));
  EXPECT_EQ(bitmap.Pixel(120, 100), platform::RGB(0, 0, 255));
  EXPECT_FALSE(Dark(bitmap, 150, 106));
}

// The frame line drawn from the anchor's point of the area: an area of
// 160 x 160 pixels inside margins of 20, a frame 100 mm down and 60 across
// in a hairline.
TEST_F(FormatkaDrawTest, FrameRectangleDrawnFromItsAnchorPoint) {
  dims.SetMargins(20.0, 20.0, 20.0, 20.0);
  dims.AreaWidth = 160;
  dims.AreaHeight = 160;
  ASSERT_EQ(dims.MarginLeft, 20);
  ASSERT_EQ(dims.MarginTop, 20);
  struct Case {
    int anchor;
    int left, top, right, bottom;  // device pixels
  };
  // The area spans pixels 20 to 180 both ways. Anchor 1 is its bottom left corner (20, 180), so
  // the frame runs 60 right to 80 and 100 up to 80. Anchor 5 is the centre (100, 100), giving 70
  // to 130 across and 50 to 150 down.
  for (const Case& c : {Case{1, 20, 80, 80, 180}, Case{5, 70, 50, 130, 150}, Case{9, 120, 20, 180, 120}}) {
    SCOPED_TRACE(c.anchor);
    // A fresh page for each anchor, so that the sides of an earlier frame are not counted.
    platform::TBitmap page(200, 200);
    canvas.BindCanvas(&page.Canvas());
    auto f = Load("0 1 0 x x 1\n5 " + std::to_string(c.anchor) + " 20 20 20 20\n6 1\n");
    platform::TStringGrid grid;
    grid.SetColCount(2);
    TPreDefParams p;
    p.Add("MMSize.x", 100.0);
    p.Add("MMSize.y", 60.0);
    f->FillParamsGrid(grid, p, {});
    Draw(*f);
    // Across the middle row only the left and right sides, down the middle
    // column only the top and bottom ones.
    std::vector<int> across, down;
    for (int x = 0; x < 200; ++x)
      if (Dark(page, x, (c.top + c.bottom) / 2)) across.push_back(x);
    for (int y = 0; y < 200; ++y)
      if (Dark(page, (c.left + c.right) / 2, y)) down.push_back(y);
    // Exactly two dark pixels also show that the hairline is one pixel wide and the inside is not
    // filled.
    ASSERT_EQ(across.size(), 2u);
    ASSERT_EQ(down.size(), 2u);
    EXPECT_NEAR(across[0], c.left, 1);
    EXPECT_NEAR(across[1], c.right, 1);
    EXPECT_NEAR(down[0], c.top, 1);
    EXPECT_NEAR(down[1], c.bottom, 1);
  }
}

TEST_F(FormatkaDrawTest, PlatformFontTextTurnedAndUnderlined) {
  auto plain = Load("5 7 0 0 0 0\n0 1 0.1 x x 3\n3 1 -100 100 20 90 n 5 MMMM \"Liberation Sans\"\n");
  Draw(*plain);
  // The farthest dark pixel from (100, 100), where the text's position lands, measured separately
  // along each axis.
  int across = 0, down = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x)
      if (Dark(bitmap, x, y)) {
        across = std::max(across, std::abs(x - 100));
        down = std::max(down, std::abs(y - 100));
      }
  // Turned by 90 degrees, the text runs down the page.
  EXPECT_GT(down, across);

  platform::TBitmap underlined(200, 200);
  canvas.BindCanvas(&underlined.Canvas());
  auto u = Load("5 7 0 0 0 0\n0 1 0.1 x x 3\n3 1 -100 100 20 90 n 21 MMMM \"Liberation Sans\"\n");
  canvas.EndHandleOutput(TPageOffset{0, 0}, 7);
  u->Draw(canvas);
  canvas.FlushLines();
  // The difference in dark pixels between the two pages. The templates differ in 21 against 5,
  // that is by 16, so the surplus is the underline.
  int more = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x) more += (Dark(underlined, x, y) ? 1 : 0) - (Dark(bitmap, x, y) ? 1 : 0);
  EXPECT_GT(more, 10);
}

TEST_F(FormatkaDrawTest, PicturesOfTheThreeKindsAtOwnSizeStretchedAndOffThePage) {
  folder.Put("p.svg", picturebytes::Svg());
  folder.Put("p.emf", picturebytes::Emf());
  folder.Put("p.wmf", picturebytes::Wmf());
  for (const char* name : {"p.svg", "p.emf", "p.wmf"}) {
    SCOPED_TRACE(name);
    platform::TBitmap page(200, 200);
    canvas.BindCanvas(&page.Canvas());
    // The first picture has no size and is drawn at its own; the second gives height before width,
    // 40 down and 80 across; the third lies 300 mm down, past the page's 200.
    auto f = Load(std::string("4 -50 50 ") + name + "\n4 -100 20 " + name + " 40 80\n4 -300 20 " + name + "\n");
    const auto& own = dynamic_cast<const TFMetafile&>(*f->Objects()[0]);
    EXPECT_NEAR(own.Picture->WidthHmm(), 2000, 15 + 11);
    EXPECT_NEAR(own.Picture->HeightHmm(), 1000, 15 + 5);
    // These templates have no type 5 line, so the test names the top left anchor itself instead of
    // going through Draw.
    canvas.EndHandleOutput(TPageOffset{0, 0}, 7);
    f->Draw(canvas);
    // Its own size: 20 across and 10 down from (50, 50).
    EXPECT_TRUE(Dark(page, 52, 52));
    EXPECT_TRUE(Dark(page, 67, 57));
    EXPECT_FALSE(Dark(page, 73, 55));
    EXPECT_FALSE(Dark(page, 60, 63));
    EXPECT_FALSE(Dark(page, 47, 55));
    // Stretched: 80 across and 40 down from (20, 100).
    EXPECT_TRUE(Dark(page, 22, 102));
    EXPECT_TRUE(Dark(page, 97, 137));
    EXPECT_FALSE(Dark(page, 103, 120));
    EXPECT_FALSE(Dark(page, 60, 143));
    // Below the page: nothing of it.
    int dark = 0;
    // The stretched picture ends at row 140, so anything dark from 150 on could come only from the
    // third one.
    for (int y = 150; y < 200; ++y)
      for (int x = 0; x < 200; ++x) dark += Dark(page, x, y) ? 1 : 0;
    EXPECT_EQ(dark, 0);
  }
}

TEST_F(FormatkaDrawTest, DamagedOrMissingPictureFailsTheTemplateNamingTheFile) {
  std::string emf = picturebytes::Emf();
  emf[40] = 'X';  // no signature: not taken for a metafile, nor an SVG
  folder.Put("zly.emf", emf);
  std::string wmf = picturebytes::Wmf();
  wmf[14] = 0;  // 0 units an inch
  wmf[15] = 0;
  folder.Put("zly.wmf", wmf);
  // A header that lies about its largest record or its size, or a record
  // that runs past the end: refused before the picture library sizes its
  // buffers by them (it asked for gigabytes).
  auto setU32 = [](std::string& B, std::size_t At, std::uint32_t V) {
    // Metafile numbers are stored with the lowest byte first.
    for (int i = 0; i < 4; ++i) B[At + static_cast<std::size_t>(i)] = static_cast<char>((V >> (8 * i)) & 0xFF);
  };
  std::string bigRecord = picturebytes::Wmf();
  // The offset skips the 22-byte placeable header; 12 is the largest record's place in the header
  // that follows.
  setU32(bigRecord, 22 + 12, 0x2C7A0000);
  folder.Put("duzy.wmf", bigRecord);
  std::string bigSize = picturebytes::Wmf();
  setU32(bigSize, 22 + 6, 0x40000000);
  folder.Put("rozmiar.wmf", bigSize);
  std::string longRecord = picturebytes::Wmf();
  // The first record starts after the 18-byte header, and its size counts 16-bit words: 5000
  // claims 10000 bytes.
  setU32(longRecord, 22 + 18, 5000);
  folder.Put("rekord.wmf", longRecord);
  for (const char* name : {"zly.emf", "zly.wmf", "brak.svg", "duzy.wmf", "rozmiar.wmf", "rekord.wmf"}) {
    const std::string e = Error(std::string("4 0 0 ") + name + "\n");
    // Compares the beginning of the message up to the bracket; the reason inside it differs with
    // the damage. "brak.svg" is never written, so it stands for the missing file.
    EXPECT_EQ(e.rfind(std::string("Błąd formatki: Nie można wczytać rysunku ") + name + " (", 0), 0u) << e;
  }
}

}  // namespace
