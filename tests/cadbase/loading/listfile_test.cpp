/*
 * Checks the two steps that turn a list of parcels and points into names: ReadListFileLines splits
 * a file into UTF-8 lines, and ParseListLine gives the kind and the name found in one line. Tables
 * of input and expected result drive the parsing and line-end tests, while sizes and unreadable
 * paths have tests of their own. The long-line test joins the two steps by parsing a line that
 * came from a file.
 */
#include "cadbase/loading/listfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/scratch_folder.h"
#include "platform/files/codepage.h"

namespace listfile_tests {

struct LineCase {
  const char* line;
  TListLineKind kind;
  const char* name;
};

TEST(ListFile, LinesGiveTheirKindAndName) {
  // The first d or p, small or capital, sets the kind; the name starts at the first letter or
  // digit after the next space and runs to the space after it. In "dp12 5" the d decides, "p12" is
  // passed over and the name is 5. A semicolon makes a comment as the first character, so " ;d 7"
  // is still a parcel.
  const LineCase cases[] = {
      {"; d 12", TListLineKind::Comment, ""},
      {"d 12", TListLineKind::Lot, "12"},
      {"Dzialka 12/3", TListLineKind::Lot, "12/3"},
      {"p 12:15", TListLineKind::Point, "12:15"},
      {"P 12*", TListLineKind::Point, "12*"},
      {"x 12", TListLineKind::Bad, ""},
      {"", TListLineKind::Bad, ""},
      {"D", TListLineKind::Bad, ""},
      {"d12", TListLineKind::Bad, ""},
      // Junk before the kind letter, and before the name after the space.
      {"xyz d 12", TListLineKind::Lot, "12"},
      {" ;d 7", TListLineKind::Lot, "7"},
      {"ść punkt 5", TListLineKind::Point, "5"},
      {"Punkt: -(1-5)", TListLineKind::Point, "1-5)"},
      // The first kind letter decides, wherever it stands.
      {"dp12 5", TListLineKind::Lot, "5"},
      {"  Pd 5", TListLineKind::Point, "5"},
      // Polish letters start a name.
      {"d -Ł12", TListLineKind::Lot, "Ł12"},
      {"p ąb.1", TListLineKind::Point, "ąb.1"},
      // The name ends at the next space.
      {"d 12 reszta wiersza", TListLineKind::Lot, "12"},
      {"d  ;  12*  x", TListLineKind::Lot, "12*"},
      // No letter or digit after the space: no name.
      {"d *", TListLineKind::Bad, ""},
      {"D   ", TListLineKind::Bad, ""},
  };
  for (const LineCase& c : cases) {
    const TListLine parsed = ParseListLine(c.line);
    EXPECT_EQ(parsed.Kind, c.kind) << c.line;
    EXPECT_EQ(parsed.Name, c.name) << c.line;
  }
}

TEST(ListFile, NameStartsOnlyAtLettersAndDigits) {
  // The result is a length in UTF-8 bytes, so a Polish letter gives 2, and 0 means that no name
  // can start here.
  EXPECT_EQ(NameLetterOrDigitLength("7", 0), 1u);
  EXPECT_EQ(NameLetterOrDigitLength("z", 0), 1u);
  EXPECT_EQ(NameLetterOrDigitLength("Ż", 0), 2u);
  EXPECT_EQ(NameLetterOrDigitLength("ó", 0), 2u);
  // Letters of code page 1250 that are not Polish, and other characters.
  EXPECT_EQ(NameLetterOrDigitLength("ä", 0), 0u);
  EXPECT_EQ(NameLetterOrDigitLength("ß", 0), 0u);
  EXPECT_EQ(NameLetterOrDigitLength(".", 0), 0u);
  EXPECT_EQ(NameLetterOrDigitLength("*", 0), 0u);
  EXPECT_EQ(NameLetterOrDigitLength("\xC5", 0), 0u);  // a cut sequence
  // A position at the very end of the text gives 0.
  EXPECT_EQ(NameLetterOrDigitLength("7", 1), 0u);
}

struct FileCase {
  const char* title;
  std::string bytes;
  std::vector<std::string> lines;
};

TEST(ListFile, FilesAreReadInTheirCodePageWithAnyLineEnds) {
  const FileCase cases[] = {
      {"CRLF", "d 12\r\np 3\r\n", {"d 12", "p 3"}},
      {"no final line end", "d 12\r\np 3", {"d 12", "p 3"}},
      {"LF and lone CR", "d 1\np 2\rd 3\n", {"d 1", "p 2", "d 3"}},
      {"empty lines kept", "d 1\r\n\r\n\np 2\r\n\r\n", {"d 1", "", "", "p 2", ""}},
      {"empty file", "", {}},
      {"code page 1250",
       platform::Utf8ToCp1250("Działka Ł-7\r\n; żółw"),
       {"Działka Ł-7", "; żółw"}},
      {"any byte",
       std::string("d \x00\x81\xFF", 5),
       {std::string("d \0", 3) + "\xC2\x81" + "\xCB\x99"}},
  };
  ScratchFolder dir;
  for (const FileCase& c : cases) {
    const std::string path = dir.Put("lista.txt", c.bytes);
    // The old entry must go: the reader replaces the list's contents, even for an empty file.
    std::vector<std::string> lines{"stale"};
    EXPECT_TRUE(ReadListFileLines(path, lines)) << c.title;
    EXPECT_EQ(lines, c.lines) << c.title;
  }
}

TEST(ListFile, LongLinesAndLargeFiles) {
  ScratchFolder dir;
  // A line of a megabyte is read whole.
  const std::string name(1 << 20, '7');
  std::vector<std::string> lines;
  ASSERT_TRUE(ReadListFileLines(dir.Put("long.txt", "x\r\nd " + name + " reszta\r\n"), lines));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(ParseListLine(lines[1]).Name, name);

  // Up to the limit the file is read; one byte more and it is refused.
  const std::string big = dir / "big.txt";
  dir.Put("big.txt", "d 1");
  // Growing the file fills it with zero bytes and adds no line end, so it comes back as one line
  // of exactly the limit's size.
  std::filesystem::resize_file(big, static_cast<std::uintmax_t>(kMaxListFileSize));
  EXPECT_TRUE(ReadListFileLines(big, lines));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].size(), static_cast<std::size_t>(kMaxListFileSize));
  std::filesystem::resize_file(big, static_cast<std::uintmax_t>(kMaxListFileSize) + 1);
  EXPECT_FALSE(ReadListFileLines(big, lines));
  // The list still held the line of the read before, so a refusal has to empty it as well.
  EXPECT_TRUE(lines.empty());
}

TEST(ListFile, MissingFilesAndFoldersAreNotRead) {
  ScratchFolder dir;
  std::vector<std::string> lines{"stale"};
  EXPECT_FALSE(ReadListFileLines(dir / "brak.txt", lines));
  EXPECT_TRUE(lines.empty());
  EXPECT_FALSE(ReadListFileLines(dir.Path(), lines));
  EXPECT_FALSE(ReadListFileLines("", lines));
}

}  // namespace listfile_tests
