/*
 * Checks the text catalogue of rasters, which holds four numbers and a path per line in code page
 * 1250, and the short summary read from a raster's own header. The line tests work on strings; the
 * file tests put bytes into a ScratchFolder and read them back. OldHeader lays out the older
 * binary header by hand, so the parser's offsets are checked against numbers written here, while
 * tiled headers come from tvn::EncodeHeader. The upkeep tests cover path keys, appending and
 * rewriting; the path key test changes the current folder of the whole process and has to put it
 * back.
 */
#include "rasters/formats/rastercatalogue.h"

#include <array>
#include <filesystem>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/scratch_folder.h"
#include "foundation/storage/real48.h"
#include "platform/files/codepage.h"
#include "rasters/formats/tvnformat.h"

using namespace rastercat;

namespace {

TEST(RasterCatalogueLine, ReadsTheLinesOfTheTable) {
  struct Case {
    const char* Name;
    std::string Text;
    std::optional<TCatalogueLine> Expected;
  };
  const std::vector<Case> cases = {
      {"as written", "   5000.00    6000.50    5500.00    6400.25 /dane/rastry/A1.TVN",
       TCatalogueLine{5000, 6000.5, 5500, 6400.25, "/dane/rastry/A1.TVN"}},
      {"tabs and negative numbers", "-10\t-20.5\t10\t20 C:\\R\\B.TVR", TCatalogueLine{-10, -20.5, 10, 20, "C:\\R\\B.TVR"}},
      // A path with a blank is read whole, trailing blanks dropped.
      {"path with a blank", "1.00 2.00 3.00 4.00  /dane/moje rastry/arkusz 1.tvr  ",
       TCatalogueLine{1, 2, 3, 4, "/dane/moje rastry/arkusz 1.tvr"}},
      {"four numbers and no path", "   1.00    2.00    3.00    4.00", std::nullopt},
      {"four numbers and blanks", "1 2 3 4   \t ", std::nullopt},
      {"three numbers", "1 2 3 /a.tvn", std::nullopt},
      {"a word for a number", "1 2 abc 4 /a.tvn", std::nullopt},
      {"a number with a tail", "1 2 3x 4 /a.tvn", std::nullopt},
      {"not a finite number", "1 2 nan 4 /a.tvn", std::nullopt},
      {"an infinite number", "1 2 inf 4 /a.tvn", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const Case& c : cases) {
    // Filled with marker values first, so that a refused text can be shown to leave the caller's
    // line as it was.
    TCatalogueLine line{9, 9, 9, 9, "unchanged"};
    EXPECT_EQ(ParseCatalogueLine(c.Text, line), c.Expected.has_value()) << c.Name;
    EXPECT_EQ(line, c.Expected.value_or(TCatalogueLine{9, 9, 9, 9, "unchanged"})) << c.Name;
  }
}

TEST(RasterCatalogueLine, WritesRightAlignedNumbersAndReadsThemBack) {
  const TCatalogueLine line{5000, -6000.456, 123456789.5, 0.004, "/dane/moje rastry/Łódź 1.TVN"};
  const std::string text = FormatCatalogueLine(line);
  // Each number is rounded to two decimals and padded to 12 characters with no separator of its
  // own. 123456789.5 fills its 12 exactly and so runs into the number before it.
  EXPECT_EQ(text, "     5000.00    -6000.46123456789.50        0.00 /dane/moje rastry/Łódź 1.TVN");
  TCatalogueLine back;
  // The text above cannot be read back, because its second and third numbers have run together.
  // The round trip therefore uses small numbers and keeps only the path, with its blank and Polish
  // letters.
  ASSERT_TRUE(ParseCatalogueLine(FormatCatalogueLine({1, 2, 3, 4, line.Path}), back));
  EXPECT_EQ(back, (TCatalogueLine{1, 2, 3, 4, line.Path}));
}

TEST(RasterCatalogueFile, ReadsCodePageLinesAndSkipsTheBadOnes) {
  ScratchFolder folder;
  const std::vector<TCatalogueLine> lines = {{1, 2, 3, 4, "/r/Żółw.tvn"}, {5, 6, 7, 8, "/r/b c.tvr"}};
  std::string bytes = CatalogueBytes(lines);
  EXPECT_NE(bytes.find(platform::Utf8ToCp1250("Żółw")), std::string::npos) << "written in code page 1250";
  // Bad lines are put before and after the good ones: words, four numbers with no path, and empty
  // lines. This also needs CatalogueBytes to end its last line, otherwise "1 2 3 4" would become
  // part of the path "/r/b c.tvr".
  bytes = "zła linia\r\n" + bytes + "1 2 3 4\n\n\n";
  folder.Put(kCatalogueName, bytes);
  std::vector<TCatalogueLine> read;
  ASSERT_TRUE(ReadCatalogueFile(folder / kCatalogueName, read));
  EXPECT_EQ(read, lines);
  EXPECT_FALSE(ReadCatalogueFile(folder / "brak.cnf", read));
}

// An old raster header written by hand: the magic, the length at 3-4, the
// Real48 corners, the sizes and the two texts in the Mazovia code.
std::vector<std::uint8_t> OldHeader(const char* Magic, std::uint16_t Length) {
  // Bytes not set below stay zero, so a field read from a wrong offset tends to show up as 0.
  std::vector<std::uint8_t> h(475, 0);
  h[0] = static_cast<std::uint8_t>(Magic[0]);
  h[1] = static_cast<std::uint8_t>(Magic[1]);
  h[2] = 1;
  // Low byte first: 475 is 0x01DB, stored as DB 01.
  h[3] = static_cast<std::uint8_t>(Length & 0xFF);
  h[4] = static_cast<std::uint8_t>(Length >> 8);
  const std::array<double, 8> corners = {10, 20, 30, 40, 5010.5, 6020.25, 5030, 6040};
  // Six bytes per corner, so the eight fill bytes 6 to 53; the fifth, 5010.5, starts at 6 + 6 * 4
  // = 30.
  for (std::size_t i = 0; i < corners.size(); ++i) WriteReal48(&h[6 + 6 * i], corners[i]);
  // 70000 does not fit in 16 bits, so a reader that took only the low two bytes of the width would
  // give 4464.
  const std::uint32_t w = 70000, r = 16380;
  for (int b = 0; b < 4; ++b) {
    h[311 + b] = static_cast<std::uint8_t>(w >> (8 * b));
    h[315 + b] = static_cast<std::uint8_t>(r >> (8 * b));
  }
  // "Ł" is 0x9C in the Mazovia code.
  const std::string title = "7.125.30.01  \x9C" "ADNY";
  // The text is stored as a length byte and then its characters. The literal above is split after
  // \x9C because the following A and D are hex digits and would be drawn into the escape.
  h[346] = static_cast<std::uint8_t>(title.size());
  std::copy(title.begin(), title.end(), h.begin() + 347);
  h[397] = 200;  // longer than its 70 characters: cut
  // Fills exactly the 70 characters at 398 to 467. A reader that believed the length of 200 would
  // go on to byte 597, past the 475 of the header.
  std::fill(h.begin() + 398, h.begin() + 468, 'u');
  return h;
}

TEST(RasterSummary, OldHeaderFieldByField) {
  for (const char* magic : {"eS", "TV"}) {
    TRasterSummary s;
    ASSERT_TRUE(ParseRasterSummary(TRasterFileKind::Old, OldHeader(magic, 475), s)) << magic;
    EXPECT_EQ(s.Title, "7.125.30.01  ŁADNY");
    EXPECT_EQ(s.Remarks, std::string(70, 'u'));
    EXPECT_EQ(s.Width, 70000);
    EXPECT_EQ(s.Height, 16380);
    // The corners are stored in the order Y1, X1, Y2, X2, first for the frame and then for the
    // real ones, so the fourth value, 40, is FrameX2.
    EXPECT_DOUBLE_EQ(s.FrameY1, 10);
    EXPECT_DOUBLE_EQ(s.FrameX2, 40);
    EXPECT_DOUBLE_EQ(s.RealY1, 5010.5);
    EXPECT_DOUBLE_EQ(s.RealX1, 6020.25);
    EXPECT_DOUBLE_EQ(s.RealY2, 5030);
    EXPECT_DOUBLE_EQ(s.RealX2, 6040);
  }
  // A header that says it is short leaves the fields after it zero.
  TRasterSummary s;
  // The buffer still has 475 bytes and only the stated length is 40. RealY1 at 30 to 35 lies
  // inside it; RealX2 at 48, the sizes and the texts lie beyond.
  ASSERT_TRUE(ParseRasterSummary(TRasterFileKind::Old, OldHeader("TV", 40), s));
  EXPECT_DOUBLE_EQ(s.RealY1, 5010.5);
  EXPECT_DOUBLE_EQ(s.RealX2, 0);
  EXPECT_EQ(s.Width, 0);
  EXPECT_EQ(s.Title, "");
}

TEST(RasterSummary, RefusesWhatIsNotAHeader) {
  TRasterSummary s;
  std::vector<std::uint8_t> bytes = OldHeader("TV", 475);
  EXPECT_FALSE(ParseRasterSummary(TRasterFileKind::Old, std::span(bytes).first(4), s)) << "fewer than 5 bytes";
  // The header states 475 bytes but the span has 5, so missing bytes after the magic and length
  // are not a reason to refuse.
  EXPECT_TRUE(ParseRasterSummary(TRasterFileKind::Old, std::span(bytes).first(5), s)) << "5 bytes hold the magic";
  EXPECT_FALSE(ParseRasterSummary(TRasterFileKind::Tiled, bytes, s)) << "an old header is no tiled one";
  EXPECT_FALSE(ParseRasterSummary(TRasterFileKind::None, bytes, s));
  bytes[1] = 'X';
  EXPECT_FALSE(ParseRasterSummary(TRasterFileKind::Old, bytes, s)) << "wrong magic";
  // The tiled magic takes four bytes and the 16-bit header length two more, so five bytes cut the
  // length in half.
  const std::array<std::uint8_t, 5> tvc = {'T', 'V', 'C', '2', 0};
  EXPECT_FALSE(ParseRasterSummary(TRasterFileKind::Tiled, tvc, s)) << "fewer than 6 bytes";
}

TEST(RasterSummary, TiledHeaderAndFilesByExtension) {
  tvn::TTvnHeader h;
  h.Name = "7.125.30.02  ortofotomapa";
  h.Remarks = "uwagi";
  h.Width = 1000;
  h.Height = 600;
  h.Y1 = 1, h.X1 = 2, h.Y2 = 3, h.X2 = 4;
  h.RealY1 = 5000, h.RealX1 = 6000, h.RealY2 = 5100, h.RealX2 = 6060;
  // Only the encoded header goes into the file, with no levels after it: a summary must not depend
  // on the picture data.
  const auto area = tvn::EncodeHeader(h);
  ScratchFolder folder;
  folder.Put("ORTO.tvn", std::string(area.begin(), area.end()));
  const auto old = OldHeader("eS", 475);
  folder.Put("arkusz.TvR", std::string(old.begin(), old.end()));
  // The same bytes as arkusz.TvR, so the refusal below can come only from the extension. The mixed
  // case of "TvR" shows that letter case does not matter there.
  folder.Put("arkusz.bmp", std::string(old.begin(), old.end()));

  TRasterSummary s;
  ASSERT_TRUE(ReadRasterSummary(folder / "ORTO.tvn", s));
  EXPECT_EQ(s.Title, h.Name);
  EXPECT_EQ(s.Remarks, "uwagi");
  EXPECT_EQ(s.Width, 1000);
  EXPECT_EQ(s.Height, 600);
  EXPECT_DOUBLE_EQ(s.FrameX2, 4);
  EXPECT_DOUBLE_EQ(s.RealY1, 5000);
  EXPECT_DOUBLE_EQ(s.RealX2, 6060);
  ASSERT_TRUE(ReadRasterSummary(folder / "arkusz.TvR", s));
  // The summary still held 6060 from the tiled file, so 6040 shows that the second read replaced
  // it.
  EXPECT_DOUBLE_EQ(s.RealX2, 6040);
  EXPECT_FALSE(ReadRasterSummary(folder / "arkusz.bmp", s)) << "another extension";
  EXPECT_FALSE(ReadRasterSummary(folder / "brak.tvn", s)) << "a missing file";
}

// --- Keeping the catalogue up to date ---
TEST(RasterCatalogueUpkeep, PathKeysMatchWhateverTheCaseAndSeparators) {
  ScratchFolder folder;
  std::filesystem::create_directory(folder / "rastry");
  folder.Put("rastry/Arkusz.tvr", "x");
  // Relative paths are the set folder's, the current one.
  const std::string saved = std::filesystem::current_path().string();
  // The current folder belongs to the whole process. The checks below do not leave the test early
  // on failure, so the line that restores it is still reached before the scratch folder goes.
  std::filesystem::current_path(folder.Path());
  // The reference key is made from the full path, and the relative spellings below must come to
  // the same key through the current folder.
  const std::string key = CataloguePathKey(folder / "rastry/Arkusz.tvr");
  struct {
    const char* Path;
    bool Same;
  } cases[] = {{"rastry\\arkusz.tvr", true}, {"RASTRY\\ARKUSZ.TVR", true}, {"./rastry/ARKUSZ.tvr", true},
               {"rastry/../rastry/arkusz.tvr", true}, {"rastry/arkusz2.tvr", false}, {"arkusz.tvr", false}};
  for (const auto& c : cases) EXPECT_EQ(CataloguePathKey(c.Path) == key, c.Same) << c.Path;
  std::filesystem::current_path(saved);
}

TEST(RasterCatalogueUpkeep, RewritingAndAppendingLines) {
  ScratchFolder folder;
  const std::string file = folder / kCatalogueName;
  const std::vector<TCatalogueLine> lines = {{1, 2, 3, 4, "A.TVR"}, {5, 6, 7, 8, "B.TVN"}};
  // Starts at a value other than 0, so that the 0 expected below must have been stored by the
  // successful append.
  std::uint32_t code = 99;
  // Appending makes a missing file.
  ASSERT_TRUE(AppendCatalogueLine(file, lines[0], code));
  EXPECT_EQ(code, 0u);
  ASSERT_TRUE(AppendCatalogueLine(file, lines[1], code));
  std::vector<TCatalogueLine> read;
  ASSERT_TRUE(ReadCatalogueFile(file, read));
  EXPECT_EQ(read, lines);
  // Two lines become one, which shows that rewriting replaces the old content instead of adding to
  // it.
  ASSERT_TRUE(RewriteCatalogueFile(file, {lines[1]}, code));
  ASSERT_TRUE(ReadCatalogueFile(file, read));
  EXPECT_EQ(read, std::vector<TCatalogueLine>{lines[1]});
  // A folder that does not exist: both fail with a code.
  EXPECT_FALSE(AppendCatalogueLine(folder / "brak/rastry.cnf", lines[0], code));
  EXPECT_NE(code, 0u);
  // Cleared because the failed append left a code here, which would otherwise satisfy the check
  // after the rewrite.
  code = 0;
  EXPECT_FALSE(RewriteCatalogueFile(folder / "brak/rastry.cnf", lines, code));
  EXPECT_NE(code, 0u);
}

}  // namespace
