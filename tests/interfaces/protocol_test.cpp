#include "interfaces/protocol.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/env_value.h"
#include "common/scratch_folder.h"
#include "common/unprivileged_child.h"
#include "platform/files/faultinject.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"

namespace {


std::string Bytes(const std::string& Path) {
  platform::File file;
  std::string bytes;
  if (!file.Open(Path, platform::FileAccess::Read, platform::FileShare::DenyNone)) return "<none>";
  bytes.resize(static_cast<std::size_t>(file.Size()));
  if (!bytes.empty()) file.ReadAt(0, bytes.data(), bytes.size());
  return bytes;
}

}  // namespace

// The mode bits of a file and whether its owner is the effective user.
std::string ModeAndOwner(const std::string& Path) {
  struct stat st;
  if (::lstat(Path.c_str(), &st) != 0) return "<none>";
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
  return std::string(mode) + (st.st_uid == ::geteuid() ? " own" : " foreign");
}

// The two files of an exchange: made empty in the person's own temporary
// folder (0700, made in TMPDIR when there is no runtime folder), each for
// its owner only, the prefixes with a number of 0 to 9999 without leading
// zeros, one extension.
TEST(InterfaceProtocol, AnExchangeMakesTwoEmptyFilesOfOneExtension) {
  ScratchFolder scratch;
  EnvValue runtime("XDG_RUNTIME_DIR", nullptr);
  EnvValue temp("TMPDIR", scratch.Path());
  const std::string folder = platform::TempFolder();
  EXPECT_EQ(platform::ExtractFileDir(folder), scratch.Path());
  EXPECT_EQ(ModeAndOwner(folder), "0700 own");
  std::set<std::string> names;
  for (int round = 0; round < 20; ++round) {
    TExchangeFiles files;
    ASSERT_TRUE(CreateExchangeFiles(".nz", files));
    for (const auto& [path, prefix] : {std::pair{files.Query, "tv_q"}, std::pair{files.Answer, "tv_a"}}) {
      SCOPED_TRACE(path);
      EXPECT_EQ(platform::ExtractFileDir(path), folder);
      EXPECT_EQ(ModeAndOwner(path), "0600 own");
      const std::string name = platform::ExtractFileName(path);
      ASSERT_GT(name.size(), 4 + 3u);
      EXPECT_EQ(name.substr(0, 4), prefix);
      EXPECT_EQ(name.substr(name.size() - 3), ".nz");
      const std::string number = name.substr(4, name.size() - 7);
      EXPECT_TRUE(number.size() >= 1 && number.size() <= 4);
      EXPECT_TRUE(number == "0" || number[0] != '0');
      EXPECT_EQ(number.find_first_not_of("0123456789"), std::string::npos);
      EXPECT_EQ(Bytes(path), "");
      EXPECT_TRUE(names.insert(path).second) << "drawn twice";
    }
  }
}

// A name taken by any file is never used: the number is drawn again, and
// when every candidate is taken no file is made (a prefix of seven
// characters leaves ten candidates).
TEST(InterfaceProtocol, ATakenNameIsDrawnAgainAndNeverOverwritten) {
  ScratchFolder scratch;
  EnvValue runtime("XDG_RUNTIME_DIR", nullptr);
  EnvValue temp("TMPDIR", scratch.Path());
  const std::string folder = platform::TempFolder();
  for (int n = 0; n < 10; ++n)
    if (n != 7) std::ofstream(platform::JoinPath(folder, "tv_qabc" + std::to_string(n) + ".n")) << "someone else's";
  std::string name;
  ASSERT_TRUE(CreateExchangeFile("tv_qabc", ".n", name));
  EXPECT_EQ(name, platform::JoinPath(folder, "tv_qabc7.n"));
  for (int n = 0; n < 10; ++n)
    if (n != 7) {
      EXPECT_EQ(Bytes(platform::JoinPath(folder, "tv_qabc" + std::to_string(n) + ".n")), "someone else's");
    }
  // Now every candidate is taken.
  EXPECT_FALSE(CreateExchangeFile("tv_qabc", ".n", name));
  EXPECT_EQ(name, "");
  // A relative temporary folder gives absolute names; one whose name code
  // page 1250 cannot hold gives none (a program could not be told it).
  {
    const std::string saved = std::filesystem::current_path();
    std::filesystem::current_path(scratch.Path());
    std::filesystem::create_directory("rel");
    EnvValue relative("TMPDIR", "rel");
    ASSERT_TRUE(CreateExchangeFile("tv_q", ".n", name));
    EXPECT_EQ(platform::ExtractFileDir(platform::ExtractFileDir(name)), scratch / "rel");
    std::filesystem::current_path(saved);
  }
  {
    const std::string foreign = scratch / "文字";
    std::filesystem::create_directory(foreign);
    EnvValue foreignTemp("TMPDIR", foreign);
    EXPECT_FALSE(CreateExchangeFile("tv_q", ".n", name));
    EXPECT_TRUE(std::filesystem::is_empty(platform::TempFolder()));
  }
  // A folder that cannot take files: no exchange, nothing left behind.
  const std::string locked = scratch / "locked";
  std::filesystem::create_directory(locked);
  ::chmod(locked.c_str(), 0500);
  EnvValue lockedTemp("TMPDIR", locked);
  TExchangeFiles files;
  if (::access(locked.c_str(), W_OK) != 0) {
    EXPECT_FALSE(CreateExchangeFiles(".n", files));
    EXPECT_EQ(files.Query, "");
    EXPECT_EQ(files.Answer, "");
  }
}

// Another local user who takes every name of the shared temporary folder
// (tv_q0.n to tv_q9999.n, as another identity where the tests run as root)
// stops no query: the exchange files go to the person's own folder.
TEST(InterfaceProtocol, NamesPlantedInTheSharedFolderStopNoQuery) {
  ScratchFolder shared;
  std::filesystem::permissions(shared.Path(), std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
  EnvValue runtime("XDG_RUNTIME_DIR", nullptr);
  EnvValue temp("TMPDIR", shared.Path());
  const auto plant = [&] {
    for (int n = 0; n < 10000; ++n) {
      const int fd = ::open((shared / ("tv_q" + std::to_string(n) + ".n")).c_str(), O_CREAT | O_EXCL | O_WRONLY, 0644);
      if (fd < 0 || ::close(fd) != 0) return 1;
    }
    return 0;
  };
  const int code = ::geteuid() == 0 ? RunAs(kOtherPerson, plant) : RunInChild(plant);
  ASSERT_EQ(code, 0);
  ASSERT_EQ(FolderNames(shared.Path()).size(), 10000u);

  TExchangeFiles files;
  ASSERT_TRUE(CreateExchangeFiles(".n", files));
  EXPECT_EQ(platform::ExtractFileDir(files.Query), platform::TempFolder());
  EXPECT_NE(platform::ExtractFileDir(files.Query), shared.Path());
  EXPECT_EQ(ModeAndOwner(files.Query), "0600 own");
  EXPECT_EQ(ModeAndOwner(platform::TempFolder()), "0700 own");
  EraseExchangeFile(files.Query);
  EraseExchangeFile(files.Answer);
}

// The frames of the writers and their bytes: code page 1250, CR LF.
TEST(InterfaceProtocol, QueryFramesAreWrittenInCodePage1250WithCrLf) {
  struct Row {
    std::string header;
    std::string answer;
    std::vector<std::string> data;
    std::vector<std::string> items;
    std::string bytes;
  };
  const std::vector<Row> rows = {
      {PickingQueryHeader(1, 1), "/tmp/tv_a12.n", {DataLine("/dane/ąę")}, {"12/3", "Łódź 5"},
       "1 0 50 1\r\n/tmp/tv_a12.n\r\n/dane/\xB9\xEA/\r\n**\r\n12/3\r\n\xA3\xF3\x64\x9F 5\r\n"},
      {PickingQueryHeader(3, 7), "/tmp/tv_a1.n", {DataLine("")}, {}, "3 0 50 7\r\n/tmp/tv_a1.n\r\nxxx\r\n**\r\n"},
      {kSearchQueryHeader, "/tmp/tv_a9.nz", {DataLine("/d/")}, {}, "0 0\r\n/tmp/tv_a9.nz\r\n/d/\r\n**\r\n"},
      {kSelectionQueryHeader, "/tmp/tv_a0.no", {DataLine("/d"), DataLine("/home/jan")}, {},
       "0\r\n/tmp/tv_a0.no\r\n/d/\r\n/home/jan/\r\n**\r\n"},
      {kHandOverQueryHeader, "", {DataLine("x")}, {"1 2", "99"}, "0 3 0\r\nnul\r\nx/\r\n**\r\n1 2\r\n99\r\n"},
  };
  ScratchFolder scratch;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.header);
    std::vector<std::string> lines = QueryFrame(row.header, row.answer, row.data);
    lines.insert(lines.end(), row.items.begin(), row.items.end());
    EXPECT_EQ(ExchangeFileBytes(lines), row.bytes);
    const std::string path = scratch.Put("q", "a longer text the query replaces entirely");
    ASSERT_TRUE(WriteExchangeFile(path, lines));
    EXPECT_EQ(Bytes(path), row.bytes);
  }
  EXPECT_FALSE(WriteExchangeFile(scratch / "no/such/folder/q", {"x"}));
  // A write that fails is told, and the file holds no half of the query.
  const std::string path = scratch.Put("failing", "");
  {
    platform::FaultScope fault(platform::FaultPlan{platform::FaultOp::Write, 1, true, "failing"});
    EXPECT_FALSE(WriteExchangeFile(path, {"1 0 50 1", "/tmp/tv_a1.n", "xxx", "**", "12/3"}));
    EXPECT_TRUE(platform::FaultStruck());
  }
  EXPECT_EQ(Bytes(path), "");
}

// The program's arguments: the query file one argument, blanks and all; an
// empty identifier left out.
TEST(InterfaceProtocol, TheQueryFileIsOneArgumentAndAnEmptyIdentifierIsLeftOut) {
  EXPECT_EQ(ProgramArguments("/tmp/a b/tv_q1.n", "BAZA 1"), (std::vector<std::string>{"/tmp/a b/tv_q1.n", "BAZA 1"}));
  EXPECT_EQ(ProgramArguments("/tmp/tv_q1.n", ""), (std::vector<std::string>{"/tmp/tv_q1.n"}));
}

// Records written read back; a query record's path runs to the line's end.
TEST(InterfaceProtocol, RecordsReadBack) {
  std::string endpoint, query;
  ASSERT_TRUE(ParseQueryRecord(QueryRecord("/run/u/tolvika-5-1", "/tmp/a b/tv_q3.n") + "\r\n", endpoint, query));
  EXPECT_EQ(endpoint, "/run/u/tolvika-5-1");
  EXPECT_EQ(query, "/tmp/a b/tv_q3.n");
  EXPECT_EQ(NoticeRecord(kMsgInterfaceClosing), "1107 0 0");
  EXPECT_EQ(NoticeRecord(kMsgInterfaceChanged), "1108 0 0");
  EXPECT_EQ(NoticeRecord(kMsgInterfaceAnswered), "1106 0 0");
  for (const char* bad : {"1105 /x", "1105 /x ", "1105  /q", "1106 /x /q", "1105 /x /q\x01", "", "1105"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseQueryRecord(bad, endpoint, query));
  }
}

// The selection window's answer: the second line is the list file; anything
// short of two lines, or an overlong line, is no answer.
TEST(InterfaceProtocol, TheSelectionAnswerIsItsSecondLine) {
  struct Row {
    std::string bytes;
    bool ok;
    std::string list;
  };
  const std::vector<Row> rows = {
      {"0\r\n/tmp/lista \xB9.txt\r\n", true, "/tmp/lista ą.txt"},
      {"0\n/tmp/l\n", true, "/tmp/l"},
      {"0\r\n/tmp/l", true, "/tmp/l"},
      {"0\r\n/tmp/l\r\nmore\r\n", true, "/tmp/l"},
      {"0\r\n", false, ""},
      {"", false, ""},
      {"\r\n\r\n", true, ""},
      {std::string(5000, 'x') + "\r\n/l\r\n", false, ""},
      {"0\r\n" + std::string(kMaxAnswerLine, 'y') + "\r\n", true, std::string(kMaxAnswerLine, 'y')},
      {"0\r\n" + std::string(kMaxAnswerLine + 1, 'y'), false, ""},
  };
  ScratchFolder scratch;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.bytes.substr(0, 40));
    std::string list;
    EXPECT_EQ(ParseSelectionAnswer(row.bytes, list), row.ok);
    if (row.ok) {
      EXPECT_EQ(list, row.list);
    }
    list.clear();
    EXPECT_EQ(ReadSelectionAnswer(scratch.Put("a.no", row.bytes), list), row.ok);
    if (row.ok) {
      EXPECT_EQ(list, row.list);
    }
  }
  std::string list;
  EXPECT_FALSE(ReadSelectionAnswer(scratch / "missing.no", list));
}
