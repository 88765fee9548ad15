// The sheet sections of a document: a local system read from small
// definition files (names, extents, scales, sheet grids, comments and blanks
// in the prefixes, the errors and their messages), the state grid of a zone
// and the named areas, and which of the three answers.
#include "view/sheets/sections.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/fail.h"
#include "common/scratch_folder.h"
#include "platform/files/codepage.h"
#include "platform/gui/app/application.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/app/responder.h"
#include "view/sheets/godlo.h"

namespace {

using platform::TScriptedResponder;

const char* const kErrorText = "Błąd w pliku z definicjią układu lokalnego";
const char* const kOpenText = "Nie można otworzyć pliku z definicją układu lokalnego";

// Base 1:5000 of 2500 by 4000, one division by 2 (1:2500); the base sheet
// AB lies north of A, C east of A. Under A the name B1 is a division sheet
// as well, so that AB1 read as A + B1 would be found.
const char* const kTwoByTwo =
    "1:5000\n"
    "2500\n"
    "4000\n"
    "/2\n"
    "\n"
    "1 B1\n"
    "3 4\n"
    "\n"
    "/\n"
    "A 0 0\n"
    "AB 2500 0\n"
    "C 0 4000\n";

// The same base with the divisions 1:2500 (by 2) and 1:500 (by 10, named
// 1 to 100 row by row from the north).
std::string TwoDivisions() {
  std::string text = "1:5000\n2500\n4000\n/2\n\n1 2\n3 4\n\n/10\n\n";
  for (int row = 0; row < 10; ++row) {
    for (int column = 0; column < 10; ++column) text += std::to_string(row * 10 + column + 1) + " ";
    text += "\n";
  }
  text += "\n/\nA 0 0\n";
  return text;
}

class SectionsTest : public ::testing::Test {
protected:
  void SetUp() override { platform::EnsureApplication(); }

  // A definition file of the text (UTF-8, stored in code page 1250).
  std::string File(const std::string& Text, const std::string& Name = "uklad.def") {
    return scratch_.Put(Name, platform::Utf8ToCp1250(Text));
  }

  ScratchFolder scratch_;
};

std::string NameAt(const TLocalSections& S, double X, double Y, double Scale) {
  std::string name = "unchanged";
  return S.GetSectionName(X, Y, Scale, name) ? name : "false:" + name;
}

std::vector<double> ExtentOf(const TLocalSections& S, const std::string& Name) {
  TExtent e{-1, -1, -1, -1};
  if (!S.GetSectionExtent(Name, e)) return {};
  return {e.MinX, e.MaxX, e.MinY, e.MaxY};
}

std::vector<std::string> Scales(const TLocalSections& S) {
  std::vector<std::string> list = {"old"};
  S.ListScales(list);
  return list;
}

using Extent = std::vector<double>;

TEST_F(SectionsTest, LongerBaseNameIsFoundFirstAndCaseDoesNotMatter) {
  TScriptedResponder responder(Fail);
  TLocalSections s(File(kTwoByTwo));
  ASSERT_TRUE(s.Loaded());
  EXPECT_EQ(ExtentOf(s, "AB1"), (Extent{3750, 5000, 0, 2000}));
  EXPECT_EQ(ExtentOf(s, "ab1"), (Extent{3750, 5000, 0, 2000}));
  EXPECT_EQ(ExtentOf(s, "AB"), (Extent{2500, 5000, 0, 4000}));
  EXPECT_EQ(ExtentOf(s, "ab"), (Extent{2500, 5000, 0, 4000}));
  EXPECT_EQ(ExtentOf(s, "AB4"), (Extent{2500, 3750, 2000, 4000}));
  // Taken under AB, whose rest B2 is no sheet: never A followed by B.
  EXPECT_EQ(ExtentOf(s, "AB2"), Extent{});
  EXPECT_EQ(ExtentOf(s, "AB3"), (Extent{2500, 3750, 0, 2000}));
  EXPECT_EQ(ExtentOf(s, "Ab3"), (Extent{2500, 3750, 0, 2000}));
  EXPECT_EQ(ExtentOf(s, "a4"), (Extent{0, 1250, 2000, 4000}));
  EXPECT_EQ(ExtentOf(s, "X1"), Extent{});
  EXPECT_EQ(ExtentOf(s, "A5"), Extent{});
  EXPECT_EQ(NameAt(s, 3800, 100, 2500), "AB1");
  EXPECT_EQ(NameAt(s, 3800, 2100, 2500), "ABB1");
  EXPECT_TRUE(responder.Shown().empty());
}

TEST_F(SectionsTest, PolishLettersAreFoundInEitherCase) {
  TScriptedResponder responder(Fail);
  TLocalSections s(File("1:5000\n2500\n4000\n/2\nź\nŻ ą\nć Ś\n\n/\nŁĄKA 0 0\n"));
  ASSERT_TRUE(s.Loaded());
  EXPECT_EQ(ExtentOf(s, "łąkaźż"), (Extent{1250, 2500, 0, 2000}));
  EXPECT_EQ(ExtentOf(s, "łąKAŹĄ"), (Extent{1250, 2500, 2000, 4000}));
  EXPECT_EQ(NameAt(s, 0, 0, 2500), "ŁĄKAźć");
}

// A point on a sheet's south or west edge is the sheet's, one on its north
// or east edge the neighbour's.
TEST_F(SectionsTest, SheetsHoldTheirSouthAndWestEdges) {
  TScriptedResponder responder(Fail);
  TLocalSections s(File(kTwoByTwo));
  struct TCase {
    double X, Y, Scale;
    const char* Name;
  };
  const TCase cases[] = {
      {0, 0, 5000, "A"},
      {2499.999, 3999.999, 5000, "A"},
      {2500, 0, 5000, "AB"},
      {0, 4000, 5000, "C"},
      {5000, 0, 5000, "false:"},
      {-0.001, 0, 5000, "false:"},
      {0, 0, 2500, "A3"},
      {1250, 0, 2500, "A1"},
      {0, 2000, 2500, "A4"},
      // Scale 0 is the finest division.
      {1249.99, 1999.99, 0, "A3"},
      {1250, 2000, 0, "AB1"},  // A's sheet B1
      {2500, 4000, 0, "false:"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(NameAt(s, c.X, c.Y, c.Scale), c.Name) << c.X << ", " << c.Y << " 1:" << c.Scale;
}

TEST_F(SectionsTest, ScalesOfTwoDivisionsAndTheBase) {
  TScriptedResponder responder(Fail);
  TLocalSections s(File(TwoDivisions()));
  ASSERT_TRUE(s.Loaded());
  EXPECT_EQ(Scales(s), (std::vector<std::string>{"500", "2500", "5000"}));
  EXPECT_EQ(s.GetScaleAt(0), 500);
  EXPECT_EQ(s.GetScaleAt(1), 2500);
  EXPECT_EQ(s.GetScaleAt(2), 5000);
  EXPECT_EQ(s.GetScaleAt(7), 5000);
  EXPECT_EQ(s.GetScaleAt(-1), 5000);
  // Scale 0 answers at the finest division: 10 by 10 sheets of 250 by 400.
  EXPECT_EQ(NameAt(s, 0, 0, 0), "A91");
  EXPECT_EQ(NameAt(s, 2499, 3999, 0), "A10");
  EXPECT_EQ(NameAt(s, 2499, 3999, 500), "A10");
  EXPECT_EQ(NameAt(s, 2499, 3999, 2500), "A2");
  EXPECT_EQ(ExtentOf(s, "A45"), (Extent{1250, 1500, 1600, 2000}));
  // A scale that is no division's.
  EXPECT_EQ(NameAt(s, 0, 0, 1000), "false:");
  EXPECT_EQ(s.NormalizeScale(1000), 5000);
  EXPECT_EQ(s.NormalizeScale(500), 500);
  EXPECT_EQ(s.NormalizeScale(2500), 2500);

  TSheetGrid grid;
  ASSERT_TRUE(s.GetSheetGrid(500, grid));
  EXPECT_EQ(grid.Height, 250);
  EXPECT_EQ(grid.Width, 400);
  ASSERT_TRUE(s.GetSheetGrid(5000, grid));
  EXPECT_EQ(grid.Height, 2500);
  EXPECT_FALSE(s.GetSheetGrid(1000, grid));
  EXPECT_FALSE(s.GetSheetGrid(0, grid));
  double spacing = 0, arm = 0;
  ASSERT_TRUE(s.GetCrossSizes(25000, spacing, arm));
  EXPECT_DOUBLE_EQ(spacing, 2500);
  EXPECT_DOUBLE_EQ(arm, 125);
}

// Division by 2 then 5 of one chain: the second level's names go on from
// the first level's, its sheets lie within their parents, and the suffix
// goes to the last level only.
TEST_F(SectionsTest, ChainOfTwoFactorsNamesTheSecondLevelAfterTheFirst) {
  TScriptedResponder responder(Fail);
  std::string text = "1:10000\n5000\n8000\n/2/5\n.\na b\nc d\n-\n";
  for (int row = 0; row < 5; ++row) {
    for (int column = 0; column < 5; ++column) text += std::to_string(row * 5 + column + 1) + " ";
    text += "\n";
  }
  text += "_x\n/\n110.44 5600000 4400000\n";
  TLocalSections s(File(text));
  ASSERT_TRUE(s.Loaded());
  EXPECT_EQ(Scales(s), (std::vector<std::string>{"1000", "5000", "10000"}));
  // North-west quarter a (2500 by 4000), its south-east sheet 25 of 500 by 800.
  EXPECT_EQ(NameAt(s, 5602500, 4403200, 1000), "110.44.a-25 x");
  EXPECT_EQ(ExtentOf(s, "110.44.A-25 X"), (Extent{5602500, 5603000, 4403200, 4404000}));
  EXPECT_EQ(NameAt(s, 5602500, 4403200, 5000), "110.44.a");
  EXPECT_EQ(ExtentOf(s, "110.44.d"), (Extent{5600000, 5602500, 4404000, 4408000}));
  EXPECT_EQ(NameAt(s, 5600000, 4407999, 1000), "110.44.d-25 x");
}

TEST_F(SectionsTest, FactorThreeGivesThirdsOfTheBase) {
  TScriptedResponder responder(Fail);
  TLocalSections s(File("1:5000\n2500\n4000\n/3\n\na b c\nd e f\ng h i\n\n/\nA 0 0\n"));
  ASSERT_TRUE(s.Loaded());
  EXPECT_EQ(Scales(s), (std::vector<std::string>{"1667", "5000"}));
  EXPECT_EQ(s.GetScaleAt(0), 5000.0 / 3);
  TSheetGrid grid;
  ASSERT_TRUE(s.GetSheetGrid(5000.0 / 3, grid));
  EXPECT_EQ(grid.Height, 2500.0 / 3);
  EXPECT_EQ(grid.Width, 4000.0 / 3);
  // 1667 itself is no division's scale.
  EXPECT_FALSE(s.GetSheetGrid(1667, grid));
  EXPECT_EQ(NameAt(s, 2499, 3999, 0), "Ac");
  EXPECT_EQ(NameAt(s, 0, 0, 0), "Ag");
  EXPECT_EQ(NameAt(s, 1250, 2000, 0), "Ae");
}

// "&" starts a comment and "_" stands for a blank in the prefix and suffix
// lines only; name grids and sheet lines are taken as they stand.
TEST_F(SectionsTest, CommentsAndBlanksInPrefixesOnly) {
  TScriptedResponder responder(Fail);
  TLocalSections s(File("  1:5000  & skala\n\n 2500 wysokość\n\t4000\n\n/2 komentarz\n"
                        "  _-_  & przedrostek\n"
                        "1& 2_\n"
                        "3 4 5 6\n"
                        "_/_ & przyrostek\n"
                        "\n/\n\nA_1 0 0 & arkusz\n\n"));
  ASSERT_TRUE(s.Loaded());
  EXPECT_EQ(NameAt(s, 2000, 0, 0), "A_1 - 1& / ");
  EXPECT_EQ(NameAt(s, 2000, 3000, 0), "A_1 - 2_ / ");
  EXPECT_EQ(NameAt(s, 0, 0, 0), "A_1 - 3 / ");
  EXPECT_EQ(ExtentOf(s, "a_1 - 4 / "), (Extent{0, 1250, 2000, 4000}));
  EXPECT_EQ(ExtentOf(s, "A_1"), (Extent{0, 2500, 0, 4000}));
}

TEST_F(SectionsTest, CrLfAndLoneCrEndLines) {
  TScriptedResponder responder(Fail);
  TLocalSections crlf(File("1:5000\r\n2500\r\n4000\r\n/\r\nA 0 0\r\n"));
  EXPECT_TRUE(crlf.Loaded());
  TLocalSections cr(File("1:5000\r2500\r4000\r/2\r\r1 2\r3 4\r\r/\rA 0 0"));
  ASSERT_TRUE(cr.Loaded());
  EXPECT_EQ(NameAt(cr, 0, 0, 0), "A3");
  // Without divisions the base is the default.
  EXPECT_EQ(NameAt(crlf, 0, 0, 0), "A");
  EXPECT_EQ(Scales(crlf), std::vector<std::string>{"5000"});
  EXPECT_EQ(crlf.GetScaleAt(0), 5000);
}

TEST_F(SectionsTest, ErrorsInTheFileAreReportedAndLeaveNothingLoaded) {
  struct TCase {
    const char* What;
    std::string Text;
  };
  const std::string grid = "/2\n\n1 2\n3 4\n\n";
  const TCase cases[] = {
      {"empty file", ""},
      {"no base scale", "5000\n2500\n4000\n/\nA 0 0\n"},
      {"base scale not a number", "1:x\n2500\n4000\n/\nA 0 0\n"},
      {"base scale zero", "1:0\n2500\n4000\n/\nA 0 0\n"},
      {"height not a number", "1:5000\n25OO\n4000\n/\nA 0 0\n"},
      {"width missing", "1:5000\n2500\n"},
      {"width negative", "1:5000\n2500\n-4000\n/\nA 0 0\n"},
      {"no end of divisions", "1:5000\n2500\n4000\nA 0 0\n"},
      {"end of file after the sizes", "1:5000\n2500\n4000\n"},
      {"chain without a factor", "1:5000\n2500\n4000\n/x\n\n1\n\n/\nA 0 0\n"},
      {"factor 0", "1:5000\n2500\n4000\n/0\n\n/\nA 0 0\n"},
      {"factor too large", "1:5000\n2500\n4000\n/99999\n\n/\nA 0 0\n"},
      {"grid line short", "1:5000\n2500\n4000\n/2\n\n1 2\n3\n\n/\nA 0 0\n"},
      {"blank line in the grid", "1:5000\n2500\n4000\n/2\n\n1 2\n\n3 4\n\n/\nA 0 0\n"},
      {"grid cut by the end", "1:5000\n2500\n4000\n/2\n\n1 2\n"},
      {"no suffix line", "1:5000\n2500\n4000\n/2\n\n1 2\n3 4"},
      {"division line not a chain", "1:5000\n2500\n4000\n" + grid + "A 0 0\n"},
      {"no base sheet", "1:5000\n2500\n4000\n" + grid + "/\n"},
      {"no base sheet after a chain", "1:5000\n2500\n4000\n" + grid},
      {"sheet without Y", "1:5000\n2500\n4000\n/\nA 0\n"},
      {"sheet X not a number", "1:5000\n2500\n4000\n/\nA 0,5 0\n"},
      {"sheet name too long", "1:5000\n2500\n4000\n/\n" + std::string(256, 'N') + " 0 0\n"},
      {"too many division sheets", "1:5000\n2500\n4000\n/400/400\n\n/\nA 0 0\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TScriptedResponder responder(Fail);
    responder.AnswerMessageBox(platform::IDOK);
    TLocalSections s(File(c.Text));
    EXPECT_FALSE(s.Loaded());
    ASSERT_EQ(responder.Shown().size(), 1u);
    EXPECT_EQ(responder.Shown()[0].text, kErrorText);
    EXPECT_EQ(responder.Shown()[0].caption, "");
    EXPECT_EQ(responder.Shown()[0].flags, platform::MB_ICONERROR);
    EXPECT_EQ(Scales(s), std::vector<std::string>{});
    EXPECT_EQ(NameAt(s, 0, 0, 0), "false:");
  }
}

TEST_F(SectionsTest, FileThatCannotBeOpenedIsReported) {
  TScriptedResponder responder(Fail);
  responder.AnswerMessageBox(platform::IDOK);
  TLocalSections s(scratch_ / "brak.def");
  EXPECT_FALSE(s.Loaded());
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].text, kOpenText);
  EXPECT_EQ(responder.Shown()[0].caption, "");
  EXPECT_EQ(responder.Shown()[0].flags, platform::MB_ICONERROR);
}

TEST_F(SectionsTest, WithoutAFileNameNothingIsReadOrShown) {
  TScriptedResponder responder(Fail);
  TLocalSections s("");
  EXPECT_FALSE(s.LoadFromFile());
  EXPECT_FALSE(s.Loaded());
  EXPECT_TRUE(responder.Shown().empty());
}

// Loaded, the sections answer from the file; a reload that fails leaves
// them on the state grid of their zone, one that succeeds brings the file
// back.
TEST_F(SectionsTest, FailedReloadFallsBackToTheStateGrid) {
  TScriptedResponder responder(Fail);
  const std::string path = File(kTwoByTwo);
  TSections s(path, 1, nullptr);
  ASSERT_TRUE(s.Loaded());
  EXPECT_EQ(Scales(s), (std::vector<std::string>{"2500", "5000"}));
  EXPECT_EQ(NameAt(s, 0, 0, 0), "A3");

  File("1:5000\n2500\n");
  responder.AnswerMessageBox(platform::IDOK);
  EXPECT_FALSE(s.LoadFromFile());
  EXPECT_FALSE(s.Loaded());
  EXPECT_EQ(Scales(s).size(), 8u);
  EXPECT_EQ(NameAt(s, 5600100, 4400100, 0), "110.443.213.3");
  EXPECT_EQ(ExtentOf(s, "A"), Extent{});

  File(kTwoByTwo);
  EXPECT_TRUE(s.LoadFromFile());
  EXPECT_EQ(NameAt(s, 0, 0, 0), "A3");
  EXPECT_EQ(responder.Shown().size(), 1u);
}

TEST_F(SectionsTest, FailedLoadWithoutZoneFallsBackToTheNamedAreas) {
  TScriptedResponder responder(Fail);
  responder.AnswerMessageBox(platform::IDOK);
  const std::vector<TIdent> areas = {TIdent("Centrum", TExtent{0, 100, 0, 200})};
  TSections s(File("1:5000\n"), 0, areas);
  EXPECT_FALSE(s.Loaded());
  EXPECT_EQ(NameAt(s, 50, 50, 500), "Centrum");
  EXPECT_EQ(ExtentOf(s, "CENTRUM"), (Extent{0, 100, 0, 200}));
  EXPECT_EQ(Scales(s), std::vector<std::string>{});
}

TEST_F(SectionsTest, StateGridAnswers) {
  TSections s("", 1, nullptr);
  EXPECT_EQ(s.Zone(), 1);
  EXPECT_EQ(Scales(s), (std::vector<std::string>{"500", "1000", "2000", "5000", "10000", "25000", "50000", "100000"}));
  for (int i = 0; i < kGodloScaleCount; ++i) EXPECT_EQ(s.GetScaleAt(i), kGodloScales[static_cast<std::size_t>(i)].Scale);
  EXPECT_EQ(s.GetScaleAt(8), 500);
  EXPECT_EQ(s.GetScaleAt(-1), 500);
  EXPECT_EQ(s.NormalizeScale(750), 500);
  EXPECT_EQ(s.NormalizeScale(25000), 25000);
  EXPECT_EQ(s.NormalizeScale(0), 500);

  EXPECT_EQ(NameAt(s, 5600100, 4400100, 0), "110.443.213.3");
  EXPECT_EQ(NameAt(s, 5600100, 4400100, 750), "110.443.213.3");
  EXPECT_EQ(NameAt(s, 5600100, 4400100, 2000), "110.443.21");
  EXPECT_EQ(NameAt(s, 5600100, 4400100, 100000), "110");
  EXPECT_EQ(NameAt(s, 5680000, 4400100, 100000), "false:");
  EXPECT_EQ(ExtentOf(s, "110.443.21"), (Extent{5600000, 5601000, 4400000, 4401600}));
  EXPECT_EQ(ExtentOf(s, "110.443.2x"), Extent{});

  TSheetGrid grid;
  EXPECT_FALSE(s.GetSheetGrid(750, grid));
  ASSERT_TRUE(s.GetSheetGrid(1000, grid));
  EXPECT_EQ(grid.X0, 5680000);
  EXPECT_EQ(grid.Y0, 4352000);
  EXPECT_EQ(grid.Height, 500);
  EXPECT_EQ(grid.Width, 800);

  double spacing = 0, arm = 0;
  EXPECT_FALSE(s.GetCrossSizes(25000, spacing, arm));
  ASSERT_TRUE(s.GetCrossSizes(10000, spacing, arm));
  EXPECT_DOUBLE_EQ(spacing, 1000);
  ASSERT_TRUE(s.GetCrossSizes(500, spacing, arm));
  EXPECT_DOUBLE_EQ(spacing, 50);
  EXPECT_DOUBLE_EQ(arm, 2.5);
}

// A zone the database's settings give outside 0 to 5 means no zone: the
// designation tables know zones 1 to 5 only.
TEST_F(SectionsTest, ZoneOutsideZeroToFiveIsNoZone) {
  for (int zone : {-1, 6, 9, 255}) {
    TSections s("", zone, nullptr);
    EXPECT_EQ(s.Zone(), 0) << zone;
    EXPECT_EQ(Scales(s), std::vector<std::string>{}) << zone;
    EXPECT_EQ(NameAt(s, 5600100, 4400100, 0), "") << zone;
  }
  EXPECT_EQ(TSections("", 5, nullptr).Zone(), 5);
}

TEST_F(SectionsTest, NamedAreasKnowNoScale) {
  TIdentList list;
  list.Add(std::make_unique<TIdent>("Północ", TExtent{100, 200, 0, 50}));
  list.Add(std::make_unique<TIdent>("Rynek", TExtent{0, 100, 0, 100}));
  TSections s("", 0, &list);
  EXPECT_EQ(NameAt(s, 100, 50, 0), "Północ");  // edges included, first first
  EXPECT_EQ(NameAt(s, 50, 50, 500), "Rynek");
  EXPECT_EQ(NameAt(s, 500, 500, 500), "");
  EXPECT_EQ(ExtentOf(s, "PÓŁNOC"), (Extent{100, 200, 0, 50}));
  EXPECT_EQ(ExtentOf(s, "rynek"), (Extent{0, 100, 0, 100}));
  EXPECT_EQ(ExtentOf(s, "Ryn"), Extent{});
  EXPECT_EQ(Scales(s), std::vector<std::string>{});
  EXPECT_EQ(s.NormalizeScale(500), 0);
  EXPECT_EQ(s.GetScaleAt(0), 0);
  TSheetGrid grid;
  EXPECT_FALSE(s.GetSheetGrid(500, grid));
  double spacing = 0, arm = 0;
  EXPECT_TRUE(s.GetCrossSizes(500, spacing, arm));
  EXPECT_FALSE(s.GetCrossSizes(25000, spacing, arm));

  TSections none("", 0, nullptr);
  EXPECT_EQ(NameAt(none, 0, 0, 0), "");
  EXPECT_EQ(ExtentOf(none, "Rynek"), Extent{});
}

// The object made with a copy of the areas keeps its own.
TEST_F(SectionsTest, CopiedNamedAreasOutliveTheirSource) {
  auto areas = std::make_unique<std::vector<TIdent>>(std::vector<TIdent>{TIdent("Rynek", TExtent{0, 1, 0, 1})});
  TSections s("", 0, *areas);
  areas.reset();
  EXPECT_EQ(NameAt(s, 0.5, 0.5, 0), "Rynek");
}

}  // namespace
