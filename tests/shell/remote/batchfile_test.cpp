#include "shell/remote/batchfile.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "common/scratch_folder.h"
#include "platform/files/codepage.h"

// The batch-control file read into records: identifiers matched in Polish
// upper case after their trailing blanks, blanks skipped before the lines,
// unknown records skipped to an exact end line, the kind and number of a
// line; the file read whole or refused; the window a record is shown in.

namespace {

TDBIds Ids() {
  TDBIds ids;
  ids.push_back(std::make_unique<TDBId>("Przyklad", "Żółta łąka"));
  ids.push_back(std::make_unique<TDBId>("Druga", "B2"));
  return ids;
}

// A record as "<base or ?>|<identifier>|<kind><number>,…" (kind D a
// parcel, P a point).
std::string Describe(const TBatchRecord& Record) {
  std::string text = (Record.Id != nullptr ? Record.Id->BaseId : "?") + "|" + Record.Identifier + "|";
  for (std::size_t i = 0; i < Record.Lines.size(); ++i) {
    if (i > 0) text += ",";
    text += (Record.Lines[i].Kind == TBatchItemKind::Point ? "P" : "D") + Record.Lines[i].Number;
  }
  return text;
}

struct TParseCase {
  const char* Name;
  const char* File;  // UTF-8, written in code page 1250
  std::vector<std::string> Records;
};

TEST(BatchFileTest, RecordsOfTheFile) {
  const TDBIds ids = Ids();
  const std::vector<TParseCase> cases = {
      {"one record, Windows line ends", "B2\r\nokno 1\r\n12/3\r\n**\r\n", {"Druga|B2|D12/3"}},
      {"trailing blanks, tabs and control characters of the identifier",
       "b2 \t\x01\nx\n7\n**\n", {"Druga|b2|D7"}},
      {"another letter case, Polish letters included", "ŻÓŁTA ŁĄKA\n\n5\n**\n", {"Przyklad|ŻÓŁTA ŁĄKA|D5"}},
      {"blanks and empty lines skipped before the identifier and the lines",
       "\n\n   \t B2\nnie czytane\n\n   9\n\t \n  \t10\n**\n", {"Druga|B2|D9,D10"}},
      {"the line after the identifier is never a parcel, even empty", "B2\n\n1\n**\n", {"Druga|B2|D1"}},
      {"an indented end line ends a handled record", "B2\nx\n1\n   **\n2\n", {"Druga|B2|D1", "?|2|"}},
      {"an end line with a blank after it does not end a handled record", "B2\nx\n1\n** \n2\n**\n",
       {"Druga|B2|D1,D**,D2"}},
      {"a skipped record ends only at an exact end line", "nieznana\nx\n  **\n**\nB2\nx\n3\n**\n",
       {"?|nieznana|", "Druga|B2|D3"}},
      {"the lines of a skipped record are not read as identifiers", "zla\nB2\n4\n**\nB2\nx\n5\n**\n",
       {"?|zla|", "Druga|B2|D5"}},
      {"a point line and a parcel line with a kind", "B2\nx\nP 100\np\t101\nD 7/1\nDz 8 reszta\n**\n",
       {"Druga|B2|P100,P101,D7/1,D8"}},
      {"a single token is the number and gives its kind", "B2\nx\nP12\n12\npunkt\n**\n",
       {"Druga|B2|PP12,D12,Ppunkt"}},
      {"no final end line", "B2\nx\n1\n2", {"Druga|B2|D1,D2"}},
      {"an identifier as the last line", "B2", {"Druga|B2|"}},
      {"two records for one base", "B2\nx\n1\n**\nb2\ny\n2\n**\n", {"Druga|B2|D1", "Druga|b2|D2"}},
      {"an unknown identifier without its end line swallows the rest", "obca\nx\nB2\nx\n1\n", {"?|obca|"}},
      {"only blanks", " \t\r\n\n  ", {}},
      {"empty", "", {}},
  };
  for (const TParseCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::string> got;
    for (const TBatchRecord& record : ParseBatchFile(platform::Utf8ToCp1250(c.File), ids))
      got.push_back(Describe(record));
    EXPECT_EQ(got, c.Records);
  }
}

TEST(BatchFileTest, LineKeepsItsTextFromTheFirstToken) {
  const TDBIds ids = Ids();
  const auto records = ParseBatchFile(platform::Utf8ToCp1250("B2\nx\n   P  Łąka-1  \n**\n"), ids);
  ASSERT_EQ(records.size(), 1u);
  ASSERT_EQ(records[0].Lines.size(), 1u);
  EXPECT_EQ(records[0].Lines[0], (TBatchLine{"P  Łąka-1  ", TBatchItemKind::Point, "Łąka-1"}));
}

TEST(BatchFileTest, FileIsReadWholeOrRefused) {
  ScratchFolder folder;
  std::string bytes = "x";
  {
    SCOPED_TRACE("read whole, bytes as written");
    const std::string path = folder.Put("plik.txt", std::string("B2\r\n\xAF\r\n", 8));
    EXPECT_EQ(ReadBatchFile(path, bytes), TBatchRead::Ok);
    EXPECT_EQ(bytes, std::string("B2\r\n\xAF\r\n", 8));
  }
  {
    SCOPED_TRACE("an empty file");
    EXPECT_EQ(ReadBatchFile(folder.Put("pusty.txt", ""), bytes), TBatchRead::Ok);
    EXPECT_TRUE(bytes.empty());
  }
  {
    SCOPED_TRACE("missing");
    EXPECT_EQ(ReadBatchFile(folder / "brak.txt", bytes), TBatchRead::CannotOpen);
  }
  {
    SCOPED_TRACE("a folder");
    EXPECT_EQ(ReadBatchFile(folder.Path(), bytes), TBatchRead::CannotOpen);
  }
  if (::geteuid() != 0) {
    SCOPED_TRACE("not readable");
    const std::string path = folder.Put("zamkniety.txt", "B2\n");
    ::chmod(path.c_str(), 0);
    EXPECT_EQ(ReadBatchFile(path, bytes), TBatchRead::CannotOpen);
  }
  {
    SCOPED_TRACE("too large: refused unread");
    const std::string path = folder.Put("duzy.txt", "");
    ASSERT_EQ(::truncate(path.c_str(), kMaxBatchFileSize + 1), 0);
    bytes = "x";
    EXPECT_EQ(ReadBatchFile(path, bytes), TBatchRead::TooLarge);
    EXPECT_TRUE(bytes.empty());
  }
}

TEST(BatchFileTest, WindowOfAShownRecord) {
  struct TCase {
    const char* Name;
    std::vector<std::pair<double, double>> Texts;
    TRealRect Group;
    TRealRect Window;
  };
  const std::vector<TCase> cases = {
      {"the parcels loaded", {}, {10, 20, 30, 40}, {10, 20, 30, 40}},
      {"numbers on the map widened to the parcels", {{0, 5}, {50, 60}}, {10, 20, 30, 40}, {0, 5, 50, 60}},
      {"numbers on the map, no parcels loaded", {{100, 200}, {110, 230}}, {}, {100, 200, 110, 230}},
      {"a single point: 100 by 100 around it", {}, {500, 700, 500, 700}, {450, 650, 550, 750}},
      {"a flat extent: its own height kept", {}, {500, 700, 600, 700}, {450, 650, 550, 750}},
      {"a single number on the map", {{5, 5}, {5, 5}}, {}, {-45, -45, 55, 55}},
      {"nothing loaded: passed on as it is", {}, {}, {}},
      {"empty with Left 0: passed on as it is", {}, {0, 10, 0, 10}, {0, 10, 0, 10}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBatchExtent texts;
    for (const auto& [x, y] : c.Texts) texts.Include(x, y);
    EXPECT_EQ(BatchWindow(texts, c.Group), c.Window);
  }
}

}  // namespace
