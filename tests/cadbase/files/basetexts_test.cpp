/*
 * Writes small osnowy.cnf and cechy.cnf files into a scratch folder, reads them with
 * ReadControlClasses and ReadFeatures, and compares the resulting tables. The two readers answer
 * trouble differently: one malformed line makes the control-class reader drop its whole table,
 * while the feature reader skips the line and goes on. When the file is missing or unreadable, the
 * control-class table stays as it was, but the feature names come out empty. Files are stored in
 * code page 1250 and the expected names are UTF-8, so the conversion on reading is covered too.
 */
#include "cadbase/files/basetexts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/scratch_folder.h"
#include "objects/libraries/symbollib.h"
#include "platform/files/codepage.h"

namespace {

class BaseTextsTest : public ::testing::Test {
 protected:
  // Writes a file of the base directory from UTF-8 text, in code page 1250.
  void PutText(const std::string& Name, const std::string& Text) {
    dir_.Put(Name, platform::Utf8ToCp1250(Text));
  }

  // Starts from a null table, so a null result means the reader made none or dropped the one it
  // had begun. The default Lookup is empty, which is the case of having no symbol library.
  std::unique_ptr<TControlClasses> ReadClasses(const TSymbolLookup& Lookup = {}) {
    std::unique_ptr<TControlClasses> table;
    ReadControlClasses(dir_.Path(), Lookup, table);
    return table;
  }

  TFeatureNames ReadNames() {
    TFeatureNames names;
    // Filled beforehand, so the tests can tell that ReadFeatures clears old names, even when it
    // cannot read the file.
    names[42] = "stale";
    ReadFeatures(dir_.Path(), names);
    return names;
  }

  ScratchFolder dir_;
};

// A symbol library of one symbol, "GRO", that records the names it is asked for.
struct FakeLibrary {
  // Only the address matters: tests compare the pointer stored in the table with it.
  TSymbol Gro;
  // Kept in the order of asking, repeats included, which shows which lines reached the lookup and
  // where the reading stopped.
  std::vector<std::string> Asked;
  TSymbolLookup Lookup() {
    // The function captures this, so the FakeLibrary has to outlive it and stay in place.
    return [this](std::string_view Name) -> TSymbol* {
      Asked.emplace_back(Name);
      return Name == "GRO" ? &Gro : nullptr;
    };
  }
};

// --- osnowy.cnf ------------------------------------------------------------------

TEST_F(BaseTextsTest, ControlClassesWithCommentsBlankLinesAndSymbols) {
  // Class 257 is stored as 257 - 256 = 1 and class -1 as 255. A word after the symbol is ignored,
  // and tabs separate fields as well as spaces do.
  PutText("osnowy.cnf",
          "; osnowa pozioma\r\n"
          "1 2 GRO\r\n"
          "\r\n"
          " \t \r\n"
          "\t7\t3\tBRAK\r\n"
          "99 257\r\n"
          "0 -1 GRO nadmiar\r\n"
          ";5 x\r\n"
          "12 4");
  FakeLibrary library;
  const auto table = ReadClasses(library.Lookup());
  ASSERT_NE(table, nullptr);
  EXPECT_EQ((*table)[1].Class, 2);
  EXPECT_EQ((*table)[1].Symbol, &library.Gro);
  EXPECT_EQ((*table)[7].Class, 3);
  EXPECT_EQ((*table)[7].Symbol, nullptr) << "the library has no such symbol";
  EXPECT_EQ((*table)[99].Class, 1) << "the low byte of the class is kept";
  EXPECT_EQ((*table)[99].Symbol, nullptr);
  EXPECT_EQ((*table)[0].Class, 255);
  EXPECT_EQ((*table)[0].Symbol, &library.Gro);
  EXPECT_EQ((*table)[12].Class, 4) << "the last line needs no line end";
  EXPECT_EQ((*table)[5].Class, 0) << "a feature the file does not list";
  // Only the lines that name a symbol ask the library.
  EXPECT_EQ(library.Asked, (std::vector<std::string>{"GRO", "BRAK", "GRO"}));
}

TEST_F(BaseTextsTest, ControlClassesWithoutALibraryAttachNoSymbol) {
  PutText("osnowy.cnf", "1 2 GRO\n3 4\n");
  const auto table = ReadClasses();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ((*table)[1].Class, 2);
  EXPECT_EQ((*table)[1].Symbol, nullptr);
  EXPECT_EQ((*table)[3].Class, 4);
}

TEST_F(BaseTextsTest, ALaterLineForTheSameFeatureReplacesItsClass) {
  // The second line replaces the symbol as well: GRO is found, INNY is not, and the entry must end
  // with null instead of keeping the earlier pointer.
  PutText("osnowy.cnf", "4 1 GRO\n4 2 INNY\n");
  FakeLibrary library;
  const auto table = ReadClasses(library.Lookup());
  ASSERT_NE(table, nullptr);
  EXPECT_EQ((*table)[4].Class, 2);
  EXPECT_EQ((*table)[4].Symbol, nullptr);
}

TEST_F(BaseTextsTest, BadClassOnTheSecondLineLeavesNoTableAndEndsTheReading) {
  // The third line is valid and names GRO, so a single name in Asked shows both that the bad class
  // stopped line two before its lookup and that line three was not reached.
  PutText("osnowy.cnf", "1 2 GRO\n2 x GRO\n3 4 GRO\n");
  FakeLibrary library;
  std::unique_ptr<TControlClasses> table = std::make_unique<TControlClasses>();
  ReadControlClasses(dir_.Path(), library.Lookup(), table);
  EXPECT_EQ(table, nullptr) << "an earlier table is dropped as well";
  EXPECT_EQ(library.Asked, (std::vector<std::string>{"GRO"}));
}

TEST_F(BaseTextsTest, EveryMalformedControlClassLineDropsTheTable) {
  struct Case {
    const char* Why;
    const char* Line;
  };
  // 4294967301 is 2^32 + 5 and 4294967297 is 2^32 + 1. A parser that wrapped to 32 bits would take
  // them for the valid feature 5 and class 1.
  const std::vector<Case> cases = {
      {"no class", "5"},
      {"no class after blanks", "5  \t"},
      {"non-numeric feature", "x 1 GRO"},
      {"non-numeric class", "5 1.5 GRO"},
      {"feature above 99", "100 1"},
      {"negative feature", "-1 1"},
      {"feature beyond 32 bits", "4294967301 1"},
      {"class beyond 32 bits", "5 4294967297"},
      {"no field at all", "..."},
  };
  for (const Case& c : cases) {
    // The bad line stands between two good ones, so the entry already read from the first line has
    // to go too.
    PutText("osnowy.cnf", std::string("1 2\n") + c.Line + "\n3 4\n");
    EXPECT_EQ(ReadClasses(), nullptr) << c.Why << ": " << c.Line;
  }
}

TEST_F(BaseTextsTest, MissingControlClassesFileKeepsTheTableAsItWas) {
  std::unique_ptr<TControlClasses> table;
  // With no file and no earlier table the pointer stays null; no zero table is made.
  ReadControlClasses(dir_.Path(), {}, table);
  EXPECT_EQ(table, nullptr);

  PutText("osnowy.cnf", "8 6\n");
  ReadControlClasses(dir_.Path(), {}, table);
  ASSERT_NE(table, nullptr);
  // Removed after a good read, so the class of 8 checked below can only come from the earlier
  // table.
  std::filesystem::remove(dir_ / "osnowy.cnf");
  ReadControlClasses(dir_.Path(), {}, table);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ((*table)[8].Class, 6);
}

TEST_F(BaseTextsTest, UnreadableControlClassesFileKeepsTheTableAsItWas) {
  // A directory under the file's name exists but cannot be read as a file, which is a different
  // failure from a missing name.
  std::filesystem::create_directory(dir_ / "osnowy.cnf");
  auto table = std::make_unique<TControlClasses>();
  (*table)[3].Class = 9;
  ReadControlClasses(dir_.Path(), {}, table);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ((*table)[3].Class, 9);
}

TEST_F(BaseTextsTest, RereadingReplacesTheWholeTable) {
  PutText("osnowy.cnf", "8 6\n");
  std::unique_ptr<TControlClasses> table;
  ReadControlClasses(dir_.Path(), {}, table);
  PutText("osnowy.cnf", "9 1\n");
  ReadControlClasses(dir_.Path(), {}, table);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ((*table)[8].Class, 0);
  EXPECT_EQ((*table)[9].Class, 1);
}

TEST_F(BaseTextsTest, EmptyControlClassesFileGivesAZeroTable) {
  // An empty file counts as a successful read: the table exists and is all zero, whereas a missing
  // file makes no table.
  PutText("osnowy.cnf", "");
  const auto table = ReadClasses();
  ASSERT_NE(table, nullptr);
  for (const TControlClass& entry : *table) {
    EXPECT_EQ(entry.Class, 0);
    EXPECT_EQ(entry.Symbol, nullptr);
  }
}

// --- cechy.cnf -------------------------------------------------------------------

TEST_F(BaseTextsTest, FeatureNamesWithCommentsEmptyLinesAndRepeats) {
  // Numbers 100 and -1 are out of range and "x 6" does not start with a number; such lines are
  // skipped without ending the reading, since the name on the last line still arrives.
  PutText("cechy.cnf",
          "; cechy punktów\r\n"
          "1 Punkt graniczny\r\n"
          "\r\n"
          "2\t\tSłup  betonowy  \r\n"
          "100 Poza zakresem\r\n"
          "-1 Ujemny\r\n"
          "1 Kamień graniczny\r\n"
          ";3 Komentarz\r\n"
          "4\r\n"
          "5   \r\n"
          "x 6 Bez numeru\r\n"
          "+7 Ze znakiem\r\n"
          "99 Ostatnia");
  const TFeatureNames names = ReadNames();
  EXPECT_EQ(names[1], "Kamień graniczny") << "a later line replaces the name";
  EXPECT_EQ(names[2], "Słup  betonowy  ") << "the rest of the line, blanks inside and after kept";
  EXPECT_EQ(names[99], "Ostatnia");
  EXPECT_EQ(names[7], "Ze znakiem");
  // 3 stands only in a comment, 4 and 5 have no text after the number, 6 follows an x, and 42 held
  // "stale" before the read.
  for (std::size_t n : {0, 3, 4, 5, 6, 42}) EXPECT_EQ(names[n], "") << n;
}

TEST_F(BaseTextsTest, FeatureNameIsCutTo200Characters) {
  std::string polish;
  for (int i = 0; i < 150; ++i) polish += "ż";
  // The name has 250 characters, 100 of one UTF-8 byte and 150 of two. The cut keeps 100 + 100
  // characters, which is 300 bytes, so the limit does not count UTF-8 bytes.
  PutText("cechy.cnf", "3 " + std::string(100, 'a') + polish + "\n");
  const TFeatureNames names = ReadNames();
  EXPECT_EQ(names[3], std::string(100, 'a') + polish.substr(0, 100 * std::string("ż").size()));
}

TEST_F(BaseTextsTest, OverlongLinesAreReadUpToTheLimit) {
  // The tail of an overlong line must not be taken for a line of its own; the entry for 4 shows
  // that reading resumes at the next real line.
  PutText("cechy.cnf", "3 " + std::string(100000, 'a') + "\n4 Dalej\n");
  PutText("osnowy.cnf", "3 1 " + std::string(100000, 'G') + "\n4 2\n");
  const TFeatureNames names = ReadNames();
  EXPECT_EQ(names[3], std::string(200, 'a'));
  EXPECT_EQ(names[4], "Dalej");
  const auto table = ReadClasses();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ((*table)[3].Class, 1);
  EXPECT_EQ((*table)[4].Class, 2);
}

TEST_F(BaseTextsTest, MissingOrUnreadableFeaturesFileLeavesNoNames) {
  EXPECT_EQ(ReadNames(), TFeatureNames{});
  std::filesystem::create_directory(dir_ / "cechy.cnf");
  EXPECT_EQ(ReadNames(), TFeatureNames{});
}

}  // namespace
