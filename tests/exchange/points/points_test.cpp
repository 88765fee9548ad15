/*
 * Runs the point-list importers and exporters over a scratch text layer and compares what ends up
 * in the layer file or the exported file. An import case writes a list file, builds an importer on
 * targets from the fixture, runs it and reads the records back, mostly as one-line strings. Which
 * symbol names exist is decided by a process-wide symbol library, so the fixture fills it before
 * each test and releases it afterwards. Errors and progress arrive in a recording window
 * interface, which has to be reset between the cases of an import table. The line parsers and the
 * line writer are checked last, without a database.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "exchange/points/pointexporter.h"
#include "exchange/points/pointimporters.h"
#include "exchange/points/pointlist.h"
#include "exchange/sublayer/exchange_fixture.h"
#include "foundation/errors.h"
#include "objects/libraries/symbollib.h"
#include "platform/files/codepage.h"
#include "platform/files/faultinject.h"

namespace point_list_tests {

// The literals here are UTF-8 while list files and records hold code page 1250, where Ł is one
// byte, so expected text is converted before a byte comparison. Messages to the window stay UTF-8.
std::string Cp(const std::string& utf8) { return platform::Utf8ToCp1250(utf8); }

class PointLists : public ExchangeTest {
 protected:
  // The symbol manager outlives a single test, so it is released before the three names are added;
  // a name left by an earlier test could otherwise make a lookup succeed. The empty error box
  // keeps library messages from reaching a real window.
  void SetUp() override {
    ExchangeTest::SetUp();
    SetLibraryErrorBox([](const std::string&) {});
    ReleaseSymbolManager();
    for (const char* name : {"OSNP", "PIK", "ZNAK"}) SymbolManager().AddSymbol(name, std::make_unique<TSymbol>());
  }
  // Undoes the process-wide settings before the base class closes the database, so the next test
  // starts without these symbols or this error box.
  void TearDown() override {
    ReleaseSymbolManager();
    SetLibraryErrorBox(nullptr);
    ExchangeTest::TearDown();
  }

  // Empties sublayers 0 and 1 of the text layer (the next case of a table).
  void EmptyTexts() {
    // Moving a sublayer to -1 discards its elements. The layer must be open for writing for this
    // and closed again, because the importers and Records open it themselves.
    DBInt::OpenWarstwa(*store_, texts_, false);
    store_->MovePodwarstwa(texts_, 0, -1);
    store_->MovePodwarstwa(texts_, 1, -1);
    DBInt::CloseWarstwa(*store_, texts_);
    // A fresh recorder keeps the errors, caption and open flag of one case from being counted in
    // the next.
    ui_ = RecordingUi{};
  }

  // The stored text bytes of a record.
  static std::string TextOf(const ObjectSaveRecord& r) { return std::string(RecordTextBytes(r)); }
};

// What a record of the sublayer holds, in one comparable line.
std::string Describe(const ObjectSaveRecord& r) {
  // The text is appended after the buffer, so its length cannot overflow it. %g keeps six
  // significant digits: 100.25 prints whole, but a coordinate such as 5600123.5 would lose its
  // end, so cases compared this way need short numbers.
  char buf[200];
  std::snprintf(buf, sizeof buf, "%d (%g %g) h=%g f=%d ", r.GetKindByte(), r.GetDouble(kRecAnchorX),
                r.GetDouble(kRecAnchorY), static_cast<double>(r.GetHeight()), r.GetTextFlags());
  return buf + std::string(RecordTextBytes(r));
}

std::vector<std::string> Describe(const std::vector<ObjectSaveRecord>& records) {
  std::vector<std::string> out;
  for (const auto& r : records) out.push_back(Describe(r));
  return out;
}

// Each case runs against emptied sublayers with a default height of 3.5. A height of 0 selects
// that default, and any other height is stored as given.
TEST_F(PointLists, TextImportAsTextsOrSymbols) {
  struct Case {
    const char* Name;
    std::string File;
    double Height = 0;
    bool Underline = false;
    bool AsSymbols = false;
    bool AllSymbols = false;
    bool Result = true;
    std::vector<std::string> Records;  // a symbol keeps no text flags in the layer file
    std::string Error;
  };
  // At 60 characters it exceeds the 47 that a record's text keeps, so the case expects its first
  // 47.
  const std::string longText(60, 'a');
  const Case cases[] = {
      {"height 0 takes the sublayer's default", "A1 10.5 20\r\n\t12.5 -3 4.25 extra tokens\r\n", 0, false, false,
       false, true, {"2 (10.5 20) h=3.5 f=5 A1", "2 (-3 4.25) h=3.5 f=5 12.5"}, ""},
      {"a height of its own, underlined", "B 1 2\r\n", 1.25, true, false, false, true, {"2 (1 2) h=1.25 f=21 B"}, ""},
      {"a text of more than 47 characters is cut", longText + " 1 2\r\n", 2, false, false, false, true,
       {"2 (1 2) h=2 f=5 " + longText.substr(0, 47)}, ""},
      {"Polish letters kept as the file has them", Cp("Łąka 1 2\r\n"), 2, false, false, false, true,
       {"2 (1 2) h=2 f=5 " + Cp("Łąka")}, ""},
      {"as symbols: a name the library lacks is skipped", "osnp 1 2\r\nBRAK 3 4\r\nZNAK 5 6\r\n", 0.5, false, true,
       false, true, {"4 (1 2) h=0.5 f=0 osnp", "4 (5 6) h=0.5 f=0 ZNAK"}, ""},
      {"all symbols: made whatever the name", "osnp 1 2\r\nBRAK 3 4\r\n", 0.5, false, true, true, true,
       {"4 (1 2) h=0.5 f=0 osnp", "4 (3 4) h=0.5 f=0 BRAK"}, ""},
      {"one bad line among good ones imports nothing", "A 1 2\r\nB 3 x\r\nC 5 6\r\nD\r\n", 0, false, false, false,
       false, {}, "Błędny format linii: B 3 x"},
      {"a missing coordinate is bad", "A 1 2\r\nB 3\r\n", 0, false, false, false, false, {},
       "Błędny format linii: B 3"},
      {"a coordinate beyond any map is bad", "A 1 2\r\nB 3 1e300\r\n", 0, false, false, false, false, {},
       "Błędny format linii: B 3 1e300"},
      {"a line longer than the reader keeps is bad, named by its start", "A 1 2\r\n" + std::string(5000, 'x') +
       " 1 2\r\n", 0, false, false, false, false, {}, "Błędny format linii: " + std::string(200, 'x')},
      {"a bad line among symbols the library lacks", "BRAK 1 2\r\nBRAK x 2\r\n", 0, false, true, false, false, {},
       "Błędny format linii: BRAK x 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EmptyTexts();
    const std::string file = PathOf("teksty.txt");
    Write(file, c.File);
    // The flags go in as 0x25, which is 37, and come back as 5, because the layer file drops bit
    // 0x20. Underlining adds 16, which gives the 21 of the second case.
    TTextSubLayerImporter imp(Target(texts_, 1), 3.5, file, 0x25, c.Height, c.Underline, c.AsSymbols,
                              c.AllSymbols, false, false, 0, 100, ui_);
    EXPECT_EQ(imp.Import(), c.Result);
    EXPECT_EQ(Describe(Records(texts_, 1)), c.Records);
    if (c.Error.empty()) {
      EXPECT_TRUE(ui_.errors.empty());
    } else {
      // A file can hold several bad lines, as "B 3 x" and "D" do in one case, yet a single message
      // is expected, naming the first of them.
      ASSERT_EQ(ui_.errors.size(), 1u);
      EXPECT_EQ(ui_.errors[0], c.Error);
    }
    EXPECT_FALSE(ui_.open);
  }
}

TEST_F(PointLists, TextImportSkipsWhatExists) {
  // The existing text has height 2 and flags 7 while the import brings 3.5 and 5, so the match
  // must not depend on height or flags.
  Add(texts_, {Text(1, 2, "A", kTextKindText, 0)});
  const std::string file = PathOf("teksty.txt");
  // The first line lies 0.001 from the existing text and must count as the same place; the second
  // is new, which leaves two records and one addition.
  Write(file, "A 1.001 2\r\nB 3 4\r\n");
  TTextSubLayerImporter imp(Target(texts_, 0), 3.5, file, 5, 0, false, false, false, true, false, 0, 100, ui_);
  EXPECT_TRUE(imp.Import());
  const auto records = Records(texts_, 0);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(TextOf(records[1]), "B");
  EXPECT_EQ(imp.Added(), 1);
}

// Import returns true for a file it cannot open, so a caller learns of the failure from the
// message and not from the result.
TEST_F(PointLists, MissingFileIsToldAndNothingChanges) {
  const std::string file = PathOf("brak.txt");
  TTextSubLayerImporter texts(Target(texts_, 0), 3.5, file, 5, 0, false, false, false, false, false, 0, 100, ui_);
  EXPECT_TRUE(texts.Import());
  // This importer has two targets but tells of the missing file once, so the two importers
  // together leave two messages.
  TPikietySubLayerImporter heights(Target(texts_, 0), 3.5, Target(texts_, 1), file, 0, 0, 5, 0, false, "pik", 1,
                                   false, false, 0, 100, ui_);
  EXPECT_TRUE(heights.Import());
  EXPECT_EQ(ui_.errors, std::vector<std::string>(2, "Nie można otworzyć pliku: " + file));
  EXPECT_TRUE(Records(texts_, 0).empty());
  EXPECT_TRUE(Records(texts_, 1).empty());
}

// One line can make a text in one sublayer and a symbol in another. The shift of 1 and -2 applies
// to the text alone: 100.25 200 gives a text at 101.25 198 and a symbol at 100.25 200.
TEST_F(PointLists, SpotHeightImport) {
  struct Case {
    const char* Name;
    bool Texts;
    bool Symbols;
    std::string File;
    bool Result;
    std::vector<std::string> TextRecords;
    std::vector<std::string> SymbolRecords;
    std::string Error;
  };
  // The third token is kept as characters and not as a number, so "13.0" must not come back as 13.
  // Whatever follows it, like "uwaga", is ignored.
  const std::string file = "100.25 200 12.5\r\n110 -210.5 13.0 uwaga\r\n";
  const Case cases[] = {
      {"both sublayers: a shifted text and an unshifted symbol a line", true, true, file, true,
       {"2 (101.25 198) h=3.5 f=17 12.5", "2 (111 -212.5) h=3.5 f=17 13.0"},
       {"4 (100.25 200) h=0.75 f=0 PIK", "4 (110 -210.5) h=0.75 f=0 PIK"}, ""},
      {"symbol sublayer only: no text", false, true, file, true, {},
       {"4 (100.25 200) h=0.75 f=0 PIK", "4 (110 -210.5) h=0.75 f=0 PIK"}, ""},
      {"text sublayer only: no symbol", true, false, file, true,
       {"2 (101.25 198) h=3.5 f=17 12.5", "2 (111 -212.5) h=3.5 f=17 13.0"}, {}, ""},
      {"a line without its text is bad, for symbols too", false, true, "1 2 3\r\n4 5\r\n6 7 8\r\n", false, {}, {},
       "Błędny format linii: 4 5"},
      {"one bad line stops both passes", true, true, "1 2 3\r\n4 y 5\r\n", false, {}, {},
       "Błędny format linii: 4 y 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EmptyTexts();
    const std::string path = PathOf("pikiety.txt");
    Write(path, c.File);
    // A target left empty switches its pass off, but the lines are still checked in full: "4 5" is
    // bad even when no text is to be made.
    std::optional<TExchangeTarget> texts, symbols;
    if (c.Texts) texts = Target(texts_, 0);
    if (c.Symbols) symbols = Target(texts_, 1);
    TPikietySubLayerImporter imp(texts, 3.5, symbols, path, 1, -2, 1, 0, true, "pik", 0.75, false, false, 0, 100,
                                 ui_);
    // The name was given as "pik" and is held in capitals, the form the symbol records show as
    // well.
    EXPECT_EQ(imp.SymbolName(), "PIK");
    EXPECT_EQ(imp.Import(), c.Result);
    EXPECT_EQ(Describe(Records(texts_, 0)), c.TextRecords);
    EXPECT_EQ(Describe(Records(texts_, 1)), c.SymbolRecords);
    if (c.Error.empty()) {
      EXPECT_TRUE(ui_.errors.empty());
      // The last pass's progress, with the line count.
      EXPECT_EQ(ui_.caption, c.Symbols ? "Import symboli..." : "Import tekstów...");
      // The file has two lines, and the maximum stays 2 when both passes run, because each pass
      // has its own progress.
      EXPECT_EQ(ui_.maximum, 2);
    } else {
      EXPECT_EQ(ui_.errors, std::vector<std::string>{c.Error});
    }
    EXPECT_FALSE(ui_.open);
  }
}

// The pre-pass measures the texts' shifted points; the symbols of the
// second pass stand at the points themselves. The hash of existing symbols
// must reach them however far the texts are shifted.
TEST_F(PointLists, SpotHeightsSkipExistingSymbolsFarFromShiftedTexts) {
  ObjectSaveRecord sym = Text(100, 200, "PIK", kTextKindSymbol, 1);
  Add(texts_, {sym});
  const std::string path = PathOf("pikiety.txt");
  Write(path, "100 200 5.5\r\n");
  // With a shift of 5000 both ways the text lands at 5100 5200 while the symbol stays at 100 200,
  // where one already exists.
  TPikietySubLayerImporter imp(Target(texts_, 0), 3.5, Target(texts_, 1), path, 5000, 5000, 5, 0, false, "PIK", 1,
                               true, false, 0, 100, ui_);
  EXPECT_TRUE(imp.Import());
  EXPECT_EQ(Records(texts_, 1).size(), 1u);
  ASSERT_EQ(Records(texts_, 0).size(), 1u);
  // Imported again: the text exists as well now.
  TPikietySubLayerImporter again(Target(texts_, 0), 3.5, Target(texts_, 1), path, 5000, 5000, 5, 0, false, "PIK",
                                 1, true, false, 0, 100, ui_);
  EXPECT_TRUE(again.Import());
  EXPECT_EQ(Records(texts_, 0).size(), 1u);
  EXPECT_EQ(Records(texts_, 1).size(), 1u);
}

// Eight records give four lines. The symbol, the empty text, the lone "+" and the text of sublayer
// 1 are left out.
TEST_F(PointLists, SpotHeightExport) {
  ObjectSaveRecord ref = Text(50, 60, "R1", kTextKindRefText);
  // A reference text is exported at its anchor plus this offset: 50 + 1.5 = 51.50 and 60 - 2.25 =
  // 57.75.
  ref.SetRefOffset(TSingleVector{1.5f, -2.25f});
  ObjectSaveRecord fraction = Text(7, 8, "1/2", kTextKindFraction);
  Add(texts_, {Text(5.126, 6.456, "12.5"), Text(1, 2, "PIK", kTextKindSymbol), ref, Text(-1234567.5, 9, "x"),
               Text(3, 3, ""), Text(4, 4, "+"), fraction, Text(9, 9, "inny", kTextKindText, 1)});
  struct Case {
    int Decimals;
    const char* Expected;
  };
  const Case cases[] = {
      {2,
       "5.13              6.46 12.5\r\n"
       "51.50             57.75 R1\r\n"
       "-1234567.50              9.00 x\r\n"
       "7.00              8.00 1/2\r\n"},
      {0,
       "5                 6 12.5\r\n"
       "52                58 R1\r\n"
       "-1234568                 9 x\r\n"
       "7                 8 1/2\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Decimals);
    // Both cases write to the same path, so the second also shows that an export replaces the
    // earlier file instead of adding to it.
    const std::string out = PathOf("eksport.txt");
    TPikietySubLayerExporter e(Target(texts_, 0), nullptr, out, c.Decimals, ui_);
    e.Export();
    EXPECT_EQ(Read(out), c.Expected);
    EXPECT_TRUE(ui_.errors.empty());
    EXPECT_FALSE(ui_.open);
  }
}

// Written out and read back into another sublayer: the same texts at the
// same places.
TEST_F(PointLists, SpotHeightsReadBackAsWritten) {
  // Comes back as an ordinary text of kind 2 at 51.5 57.75, because a list line has no place for a
  // kind or an offset.
  ObjectSaveRecord ref = Text(50, 60, Cp("Ów"), kTextKindRefText);
  ref.SetRefOffset(TSingleVector{1.5f, -2.25f});
  Add(texts_, {Text(5.125, 6.5, "12.5"), ref, Text(-3, 4, "-0.75")});
  const std::string out = PathOf("eksport.txt");
  // Three decimals are needed for 5.125 to survive the trip; with two, the places would no longer
  // be equal.
  TPikietySubLayerExporter e(Target(texts_, 0), nullptr, out, 3, ui_);
  e.Export();
  TPikietySubLayerImporter imp(Target(texts_, 1), 2, std::nullopt, out, 0, 0, 5, 0, false, "", 0, false, false, 0,
                               1000, ui_);
  EXPECT_TRUE(imp.Import());
  EXPECT_EQ(Describe(Records(texts_, 1)),
            (std::vector<std::string>{"2 (5.125 6.5) h=2 f=5 12.5", "2 (51.5 57.75) h=2 f=5 " + Cp("Ów"),
                                      "2 (-3 4) h=2 f=5 -0.75"}));
}

TEST_F(PointLists, FailedExportWriteLeavesNoFile) {
  std::vector<ObjectSaveRecord> many;
  // A line takes at least 29 bytes, so the 3000 texts make over 80 000 bytes of output.
  for (int i = 0; i < 3000; ++i) many.push_back(Text(i, i, "12.5"));
  Add(texts_, many);
  const std::string out = PathOf("pikiety_out.txt");
  {
    // The fault is tied to the output file's name, so reads and writes of the layer file go on as
    // usual. The scope ends before the checks below.
    platform::FaultScope fault({platform::FaultOp::Write, 1, false, "pikiety_out.txt"});
    TPikietySubLayerExporter e(Target(texts_, 0), nullptr, out, 2, ui_);
    EXPECT_THROW(e.Export(), EInOutError);
  }
  EXPECT_FALSE(std::filesystem::exists(out));
  EXPECT_FALSE(ui_.open);
}

// The two line forms differ in order: a text line has the text first and then x and y, a spot
// height has x and y first and then the text.
TEST(PointListLines, ReadAndWrite) {
  TPointLine p;
  EXPECT_TRUE(ParseTextPointLine("abc\t1.5   -2 rest", p));
  EXPECT_EQ(p.Text, "abc");
  EXPECT_EQ(p.X, 1.5);
  EXPECT_EQ(p.Y, -2);
  EXPECT_TRUE(ParseSpotHeightLine("1 2 3", p));
  EXPECT_EQ(p.Text, "3");
  // Besides missing tokens, the parser must refuse nan, inf, a decimal comma and a magnitude of
  // 1e9, which a plain conversion to double could let through.
  for (const char* bad : {"", "1 2", "1 x 3", "nan 1 2", "1 inf 2", "1e9 1 2", "1,5 2 3"}) {
    EXPECT_FALSE(ParseSpotHeightLine(bad, p)) << bad;
  }
  for (const char* bad : {"", "a", "a 1", "a 1 y", "a 1 -1e9"}) EXPECT_FALSE(ParseTextPointLine(bad, p)) << bad;
  std::string out;
  // The second coordinate is right-aligned in 18 places: 123456789012.0 has 14 characters, so four
  // blanks precede it. The writer applies no range check, though the parser would refuse a number
  // this large.
  WriteSpotHeightLine(out, -0.5, 123456789012.0, "t", 1);
  EXPECT_EQ(out, "-0.5    123456789012.0 t");
}

}  // namespace point_list_tests
