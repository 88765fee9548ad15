#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/scratch_folder.h"
#include "platform/files/faultinject.h"
#include "platform/files/files.h"

// Copying a file by name and every file of a folder: existing targets are
// kept unless replacing is asked for, and a copy that fails leaves neither a
// partial file nor a changed target behind.

namespace {

namespace fs = std::filesystem;
using platform::FaultOp;
using platform::FaultPlan;
using platform::FaultScope;

// The names in a folder, temporaries included.
std::set<std::string> Names(const std::string& Folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(Folder)) names.insert(entry.path().filename().string());
  return names;
}

class FileCopyTest : public ::testing::Test {
 protected:
  void TearDown() override { platform::DisarmFault(); }
  ScratchFolder dir_;
};

TEST_F(FileCopyTest, CopiesOrKeepsTheTargetAsAsked) {
  // Longer than one copy block, so the copy takes several.
  const std::string big(platform::kCopyBlock * 2 + 17, 'x');
  struct Case {
    const char* name;
    const char* existing;  // the target's name before the copy, nullptr: none
    bool overwrite;
    bool copied;
    std::uint32_t error;
  };
  const Case cases[] = {
      {"new target", nullptr, false, true, 0},
      {"new target, replacing allowed", nullptr, true, true, 0},
      {"existing target kept", "cel.ini", false, false, platform::kErrorFileExists},
      {"existing target in another case kept", "CEL.INI", false, false, platform::kErrorFileExists},
      {"existing target replaced", "cel.ini", true, true, 0},
      {"existing target in another case replaced", "Cel.Ini", true, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder dir;
    const std::string from = dir.Put("zrodlo.wzr", big);
    fs::create_directories(dir / "kat");
    if (c.existing != nullptr) dir.Put(std::string("kat/") + c.existing, "stare");
    const bool ok = platform::CopyFileByName(from, dir / "kat\\cel.ini", c.overwrite);
    EXPECT_EQ(ok, c.copied);
    if (!ok) {
      EXPECT_EQ(platform::LastError(), c.error);
    }
    const std::string held = dir / (std::string("kat/") + (c.existing != nullptr ? c.existing : "cel.ini"));
    EXPECT_EQ(ScratchFolder::Get(held), c.copied ? big : std::string("stare"));
    EXPECT_EQ(Names(dir / "kat").size(), 1u) << "one file, no temporary left";
    EXPECT_EQ(ScratchFolder::Get(from), big) << "the source is untouched";
  }
}

TEST_F(FileCopyTest, MissingSourceOrFolderCopiesNothing) {
  const std::string from = dir_.Put("zrodlo.wzr", "dane");
  EXPECT_FALSE(platform::CopyFileByName(dir_ / "brak.wzr", dir_ / "cel.ini", true));
  EXPECT_EQ(platform::LastError(), platform::kErrorFileNotFound);
  EXPECT_FALSE(fs::exists(dir_ / "cel.ini"));
  EXPECT_FALSE(platform::CopyFileByName(from, dir_ / "brak/cel.ini", true));
  EXPECT_EQ(platform::LastError(), platform::kErrorPathNotFound);
  fs::create_directories(dir_ / "kat");
  EXPECT_FALSE(platform::CopyFileByName(from, dir_ / "kat", true)) << "a folder is never replaced";
  EXPECT_TRUE(fs::is_directory(dir_ / "kat"));
}

// The disk says no while the copy is written, or when it is put in place:
// the old target stays byte for byte, a new one does not appear, and no
// temporary file is left.
TEST_F(FileCopyTest, FailedCopyLeavesTheTargetAsItWas) {
  struct Case {
    const char* name;
    FaultOp op;
    bool existing;
    bool overwrite;
  };
  const Case cases[] = {
      {"write fails, new target", FaultOp::Write, false, false},
      {"write fails, replacing", FaultOp::Write, true, true},
      {"flush fails, replacing", FaultOp::Flush, true, true},
      {"read fails, replacing", FaultOp::Read, true, true},
      {"rename fails, replacing", FaultOp::Rename, true, true},
      {"rename fails, new target", FaultOp::Rename, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder dir;
    const std::string from = dir.Put("zrodlo.wzr", std::string(1000, 'n'));
    fs::create_directories(dir / "kat");
    if (c.existing) dir.Put("kat/cel.ini", "stare");
    {
      FaultScope fault(FaultPlan{c.op, 1, false, {}});
      EXPECT_FALSE(platform::CopyFileByName(from, dir / "kat/cel.ini", c.overwrite));
      EXPECT_TRUE(platform::FaultStruck());
    }
    if (c.existing) {
      EXPECT_EQ(ScratchFolder::Get(dir / "kat/cel.ini"), "stare");
    } else {
      EXPECT_FALSE(fs::exists(dir / "kat/cel.ini"));
    }
    EXPECT_EQ(Names(dir / "kat").size(), c.existing ? 1u : 0u) << "no temporary left";
  }
}

// A file takes a name only while no file of that name exists, in any
// letter case; otherwise, or when the move fails, both names stay as they were.
TEST_F(FileCopyTest, MoveWithoutReplacingTakesOnlyAFreeName) {
  struct Case {
    const char* name;
    const char* existing;  // a file in the target folder before the move, nullptr: none
    const char* target;
    bool fault;
    bool moved;
    std::uint32_t error;
  };
  const Case cases[] = {
      {"free name", nullptr, "kat/cel.dat", false, true, 0},
      {"free name, folder written the Windows way", nullptr, "KAT\\cel.dat", false, true, 0},
      {"name taken", "cel.dat", "kat/cel.dat", false, false, platform::kErrorFileExists},
      {"name taken in another case", "CEL.DAT", "kat/cel.dat", false, false, platform::kErrorFileExists},
      {"folder missing", nullptr, "brak/cel.dat", false, false, platform::kErrorPathNotFound},
      {"move refused", nullptr, "kat/cel.dat", true, false, platform::kErrorAccessDenied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder dir;
    const std::string from = dir.Put("nowy.tmp", "nowy");
    fs::create_directories(dir / "kat");
    if (c.existing != nullptr) dir.Put(std::string("kat/") + c.existing, "stary");
    if (c.fault) platform::ArmFault(FaultPlan{FaultOp::Rename, 1, false, "nowy.tmp"});
    const bool ok = platform::MoveFileNoReplace(from, dir / c.target);
    if (c.fault) {
      EXPECT_TRUE(platform::FaultStruck());
      platform::DisarmFault();
    }
    EXPECT_EQ(ok, c.moved);
    if (!ok) {
      EXPECT_EQ(platform::LastError(), c.error);
    }
    EXPECT_EQ(fs::exists(from), !c.moved);
    if (c.existing != nullptr) {
      EXPECT_EQ(ScratchFolder::Get(dir / (std::string("kat/") + c.existing)), "stary");
      EXPECT_EQ(Names(dir / "kat").size(), 1u);
    } else if (c.moved) {
      EXPECT_EQ(ScratchFolder::Get(dir / "kat/cel.dat"), "nowy");
    }
  }
}

// Several threads move their own files to one free name at once: exactly
// one takes it, and every other file stays under its own name.
TEST_F(FileCopyTest, MovesToOneNameAtOnceLetExactlyOneWin) {
  constexpr int kMovers = 8;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    ScratchFolder dir;
    std::vector<std::string> files;
    for (int i = 0; i < kMovers; ++i) files.push_back(dir.Put("n" + std::to_string(i) + ".tmp", std::to_string(i)));
    std::atomic<int> ready{0};
    std::vector<int> won(kMovers, 0);
    std::vector<std::uint32_t> errors(kMovers, 0);
    std::vector<std::thread> movers;
    for (int i = 0; i < kMovers; ++i) {
      movers.emplace_back([&, i] {
        ++ready;
        while (ready.load() < kMovers) {
        }
        won[i] = platform::MoveFileNoReplace(files[i], dir / "Operat.dat") ? 1 : 0;
        if (won[i] == 0) errors[i] = platform::LastError();
      });
    }
    for (std::thread& t : movers) t.join();
    int winner = -1;
    for (int i = 0; i < kMovers; ++i) {
      if (won[i] == 0) {
        EXPECT_EQ(errors[i], platform::kErrorFileExists);
        EXPECT_TRUE(fs::exists(files[i]));
      } else {
        EXPECT_EQ(winner, -1) << "a second winner";
        winner = i;
      }
    }
    ASSERT_NE(winner, -1);
    EXPECT_EQ(ScratchFolder::Get(dir / "Operat.dat"), std::to_string(winner));
    EXPECT_EQ(Names(dir.Path()).size(), static_cast<std::size_t>(kMovers));
  }
}

// Every plain file is copied under its name; sub-folders are not, and
// files the target already has (in any letter case) keep their content.
TEST_F(FileCopyTest, FolderCopyTakesFilesAndKeepsExistingOnes) {
  fs::create_directories(dir_ / "wzory/pod");
  fs::create_directories(dir_ / "nowy");
  dir_.Put("wzory/DZIALKI", "wzor dzialek");
  dir_.Put("wzory/budynki", "wzor budynkow");
  dir_.Put("wzory/baza.cnf", "numery");
  dir_.Put("wzory/pod/ukryty", "nie");
  dir_.Put("nowy/Budynki", "moje budynki");
  std::vector<std::string> failed{"z poprzedniego razu"};
  EXPECT_TRUE(platform::CopyFolderFiles(dir_ / "wzory", dir_ / "nowy", failed));
  EXPECT_TRUE(failed.empty());
  EXPECT_EQ(Names(dir_ / "nowy"), (std::set<std::string>{"Budynki", "DZIALKI", "baza.cnf"}));
  EXPECT_EQ(ScratchFolder::Get(dir_ / "nowy/DZIALKI"), "wzor dzialek");
  EXPECT_EQ(ScratchFolder::Get(dir_ / "nowy/baza.cnf"), "numery");
  EXPECT_EQ(ScratchFolder::Get(dir_ / "nowy/Budynki"), "moje budynki");

  // Again: everything is there already, nothing changes.
  dir_.Put("nowy/DZIALKI", "zmienione");
  EXPECT_TRUE(platform::CopyFolderFiles(dir_ / "wzory", dir_ / "nowy", failed));
  EXPECT_EQ(ScratchFolder::Get(dir_ / "nowy/DZIALKI"), "zmienione");
}

// A file that cannot be read is named and the others are copied all the
// same; a folder that cannot be listed names nothing and says so.
TEST_F(FileCopyTest, FolderCopyNamesTheFilesThatFailed) {
  fs::create_directories(dir_ / "wzory");
  dir_.Put("wzory/a.lay", "a");
  dir_.Put("wzory/b.lay", "b");
  dir_.Put("wzory/c.lay", "c");
  fs::create_directories(dir_ / "nowy");
  std::vector<std::string> failed;
  {
    FaultScope fault(FaultPlan{FaultOp::Read, 1, true, "b.lay"});
    EXPECT_FALSE(platform::CopyFolderFiles(dir_ / "wzory", dir_ / "nowy", failed));
  }
  EXPECT_EQ(platform::LastError(), platform::kErrorGeneralFailure);
  EXPECT_EQ(failed, std::vector<std::string>{"b.lay"});
  EXPECT_EQ(Names(dir_ / "nowy"), (std::set<std::string>{"a.lay", "c.lay"}));

  EXPECT_FALSE(platform::CopyFolderFiles(dir_ / "brak", dir_ / "nowy", failed));
  EXPECT_EQ(platform::LastError(), platform::kErrorPathNotFound);
  EXPECT_TRUE(failed.empty());

  // A target folder that is missing fails every file.
  EXPECT_FALSE(platform::CopyFolderFiles(dir_ / "wzory", dir_ / "brak", failed));
  EXPECT_EQ(failed, (std::vector<std::string>{"a.lay", "b.lay", "c.lay"}));
}

}  // namespace
