#include "shell/document/windowareas.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/scratch_folder.h"
#include "platform/files/codepage.h"

// The named map areas of "okno.inf": the good lines become areas with
// normalised extents, the bad ones are skipped and reading goes on.

namespace {

// Writes a file of the folder in code page 1250 (Text is UTF-8).
std::string PutCp(const ScratchFolder& Folder, const std::string& Name, const std::string& Text) {
  return Folder.Put(Name, platform::Utf8ToCp1250(Text));
}

TEST(WindowAreasTest, LinesWithoutFourNumbersAreSkipped) {
  ScratchFolder folder;
  const std::string path = PutCp(folder, kWindowAreasFile, "A 100 200 50 300\r\n"
                                      "B 1 2 3\r\n"
                                      "C 0 0 10 dziesięć\r\n"
                                      "\t Łąka\t-5.5  7 -10 2 reszta wiersza\n"
                                      "\n"
                                      "D 1e999 0 1 1\n"
                                      "E 1,5 0 1 1\n"
                                      "F 0 0 0 0");
  const std::vector<TIdent> areas = ReadWindowAreas(path);
  ASSERT_EQ(areas.size(), 3u);
  EXPECT_EQ(areas[0].Name, "A");
  EXPECT_EQ(areas[0].Extent, (TExtent{50, 100, 200, 300}));
  EXPECT_EQ(areas[1].Name, "Łąka");
  EXPECT_EQ(areas[1].Extent, (TExtent{-10, -5.5, 2, 7}));
  EXPECT_EQ(areas[2].Name, "F");
}

TEST(WindowAreasTest, NameIsReadInCodePage1250) {
  ScratchFolder folder;
  // "Żabno" with the code-page byte of "Ż".
  const std::string path = folder.Put(kWindowAreasFile, "\xAF" "abno 0 0 1 1\n");
  const std::vector<TIdent> areas = ReadWindowAreas(path);
  ASSERT_EQ(areas.size(), 1u);
  EXPECT_EQ(areas[0].Name, "Żabno");
}

// Found by fuzzing: a lone CR inside a line ended up in the area's name.
TEST(WindowAreasTest, LoneCarriageReturnEndsALine) {
  const std::vector<TIdent> areas = ParseWindowAreas("K\rA 1000 0 250 300\rB 0 0 1 1");
  ASSERT_EQ(areas.size(), 2u);
  EXPECT_EQ(areas[0].Name, "A");
  EXPECT_EQ(areas[0].Extent, (TExtent{250, 1000, 0, 300}));
  EXPECT_EQ(areas[1].Name, "B");
}

TEST(WindowAreasTest, MissingFileGivesNoAreas) {
  ScratchFolder folder;
  EXPECT_TRUE(ReadWindowAreas(folder / kWindowAreasFile).empty());
  EXPECT_TRUE(ReadWindowAreas(folder.Path()).empty());  // a folder, not a file
}

}  // namespace
