/*
 * Checks the path helpers: separators, splitting and joining of names, lookup of a path whatever
 * its case, and the choice of a temporary folder. ResolvePath is tried on a small tree whose names
 * mix cases and Polish letters, on a file system that must tell cases apart. The temporary folder
 * depends on TMPDIR and XDG_RUNTIME_DIR, so those tests set the variables for a scope and then
 * look at the owner and mode of the folder they are given. Environment and current folder belong
 * to the whole process and have to be put back for the tests that follow.
 */
#include "platform/files/paths.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "common/env_value.h"
#include "common/scratch_folder.h"
#include "common/unprivileged_child.h"

namespace {

namespace fs = std::filesystem;
using platform::ResolvePath;

TEST(PathsTest, BackslashesBecomeSlashes) {
  // The drive prefix stays as it is; just the separators change.
  EXPECT_EQ(platform::NormalizeSeparators("C:\\baza\\punkty.dat"), "C:/baza/punkty.dat");
  EXPECT_EQ(platform::NormalizeSeparators("a/b\\c"), "a/b/c");
}

class ResolvePathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "Baza/Działki");
    // The stored spelling differs from the requested ones in the folder, the name and the
    // extension.
    dir_.Put("Baza/Działki/Punkty.DAT", "x");
  }
  ScratchFolder dir_;
};

TEST_F(ResolvePathTest, FindsEveryComponentWhateverItsCase) {
  std::string real = dir_ / "Baza/Działki/Punkty.DAT";
  EXPECT_EQ(ResolvePath(dir_ / "baza\\DZIAŁKI\\punkty.dat"), real);
  EXPECT_EQ(ResolvePath(dir_ / "BAZA/działki/PUNKTY.DAT"), real);
  // A doubled separator counts as one, and below a trailing one is dropped.
  EXPECT_EQ(ResolvePath(dir_ / "Baza//Działki/Punkty.DAT"), real);
  EXPECT_EQ(ResolvePath(dir_ / "Baza/Działki/"), dir_ / "Baza/Działki");
}

TEST_F(ResolvePathTest, KeepsTheMissingTailAsWrittenForFilesToBeCreated) {
  // The two folders exist and take their stored case; the file does not and keeps the case it was
  // asked for.
  EXPECT_EQ(ResolvePath(dir_ / "baza\\działki\\Nowy.dat"), dir_ / "Baza/Działki/Nowy.dat");
  // Matching stops at the first missing component: "Baza" exists in the scratch folder, but not
  // under "brak".
  EXPECT_EQ(ResolvePath(dir_ / "brak/Baza/x"), dir_ / "brak/Baza/x");
}

TEST_F(ResolvePathTest, PrefersTheExactNameWhenSeveralCasesExist) {
  // From here two files differ in case alone, so a match that ignores case is no longer unique.
  dir_.Put("Baza/Działki/punkty.dat", "y");
  EXPECT_EQ(ResolvePath(dir_ / "baza/działki/punkty.dat"), dir_ / "Baza/Działki/punkty.dat");
  EXPECT_EQ(ResolvePath(dir_ / "baza/działki/Punkty.DAT"), dir_ / "Baza/Działki/Punkty.DAT");
  // Neither spelling exact: the ordinal first of the two.
  EXPECT_EQ(ResolvePath(dir_ / "baza/działki/PUNKTY.DAT"), dir_ / "Baza/Działki/Punkty.DAT");
}

TEST_F(ResolvePathTest, ResolvesRelativeNames) {
  // The current folder is shared by the whole process. The checks before it is restored are
  // EXPECTs, which do not leave the test early when they fail.
  fs::path saved = fs::current_path();
  fs::current_path(dir_.Path());
  // A relative name stays relative, and so does a leading "./" below.
  EXPECT_EQ(ResolvePath("baza\\działki\\punkty.dat"), "Baza/Działki/Punkty.DAT");
  EXPECT_EQ(ResolvePath(".\\BAZA"), "./Baza");
  fs::current_path(saved);
  EXPECT_EQ(ResolvePath(""), "");
}

TEST(PathsTest, SplitsNames) {
  struct Case {
    const char* path;
    const char* name;
    const char* dir;
    const char* ext;
  };
  // Both separators split, and the folder part keeps the ones it had. The root keeps its slash, as
  // nothing would remain without it. The extension starts at the last dot of the name: ".gz" for
  // "c.tar.gz", none for "a.b/plik", whose dot is in the folder.
  const Case cases[] = {
      {"C:\\baza\\punkty.dat", "punkty.dat", "C:\\baza", ".dat"},
      {"a/b/c.tar.gz", "c.tar.gz", "a/b", ".gz"},
      {"/plik", "plik", "/", ""},
      {"plik", "plik", "", ""},
      {"katalog/", "", "katalog", ""},
      {"a.b/plik", "plik", "a.b", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(platform::ExtractFileName(c.path), c.name);
    EXPECT_EQ(platform::ExtractFileDir(c.path), c.dir);
    EXPECT_EQ(platform::ExtractFileExt(c.path), c.ext);
  }
}

TEST(PathsTest, JoinsWithOneSeparator) {
  EXPECT_EQ(platform::JoinPath("a", "b"), "a/b");
  EXPECT_EQ(platform::JoinPath("a/", "b"), "a/b");
  // A backslash at the end already counts as the separator and is not changed.
  EXPECT_EQ(platform::JoinPath("a\\", "b"), "a\\b");
  // An empty first part adds no slash, which would turn a relative name into an absolute one; an
  // absolute second part replaces the first.
  EXPECT_EQ(platform::JoinPath("", "b"), "b");
  EXPECT_EQ(platform::JoinPath("a", "/b"), "/b");
}

TEST(PathsTest, SharedTempFolderFollowsTmpdir) {
  const char* old = std::getenv("TMPDIR");
  // Copied, because the pointer from getenv may not survive the setenv calls below.
  std::string saved = old != nullptr ? old : "";
  ::setenv("TMPDIR", "/var/tmp/x", 1);
  EXPECT_EQ(platform::SharedTempFolder(), "/var/tmp/x");
  ::setenv("TMPDIR", "", 1);
  // An empty variable counts as one that is not set.
  EXPECT_EQ(platform::SharedTempFolder(), "/tmp");
  ::unsetenv("TMPDIR");
  EXPECT_EQ(platform::SharedTempFolder(), "/tmp");
  // If the variable was not set at the start, the unsetenv above has already restored that state.
  if (old != nullptr) ::setenv("TMPDIR", saved.c_str(), 1);
}

// Whether Folder is a folder (not a link) of the effective user that nobody
// else may enter.
::testing::AssertionResult OwnPrivateFolder(const std::string& Folder) {
  struct stat st;
  // lstat does not follow links, so a link to a private folder fails S_ISDIR.
  if (::lstat(Folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return ::testing::AssertionFailure() << Folder << " is no folder";
  // The mask 07777 takes in the set-id and sticky bits too: 02700 would not pass for 0700.
  if (st.st_uid != ::geteuid() || (st.st_mode & 07777) != 0700)
    return ::testing::AssertionFailure() << Folder << " is " << std::oct << (st.st_mode & 07777) << std::dec
                                         << " of " << st.st_uid;
  return ::testing::AssertionSuccess();
}

// Without a runtime folder the temporary folder is one made in TMPDIR for
// this process: 0700, the person's, the same on every call, another for
// another TMPDIR, and removed at program end when empty (but not when a file
// is left in it).
TEST(PathsTest, TempFolderIsAPrivateFolderMadeInTmpdir) {
  ScratchFolder scratch;
  EnvValue runtime("XDG_RUNTIME_DIR", nullptr);
  EnvValue tmpdir("TMPDIR", scratch.Path());
  const std::string folder = platform::TempFolder();
  EXPECT_EQ(platform::ExtractFileDir(folder), scratch.Path());
  // The eight characters of the prefix are fixed; the rest of the name is left open.
  EXPECT_EQ(platform::ExtractFileName(folder).substr(0, 8), "tolvika-");
  EXPECT_TRUE(OwnPrivateFolder(folder));
  EXPECT_EQ(platform::TempFolder(), folder);
  {
    EnvValue other("TMPDIR", scratch / "inny");
    EXPECT_EQ(platform::ExtractFileDir(platform::TempFolder()), scratch / "inny") << "made when missing";
  }
  // The first folder is remembered although another TMPDIR was used in between.
  EXPECT_EQ(platform::TempFolder(), folder);
  ::rmdir(folder.c_str());

  for (const bool leaveAFile : {false, true}) {
    ScratchFolder own;
    EnvValue childTmpdir("TMPDIR", own.Path());
    const int code = RunInChild([&] {
      const std::string made = platform::TempFolder();
      // creat gives -1 on failure and close(-1) fails as well, so one comparison covers both
      // calls.
      if (made.empty() || (leaveAFile && ::close(::creat((made + "/plik").c_str(), 0600)) != 0)) return 1;
      // quick_exit runs neither static destructors nor atexit handlers, so the removal checked
      // below cannot rest on those.
      std::quick_exit(0);  // a program's end, without the test program's own destructors
      return 0;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(FolderNames(own.Path()).size(), leaveAFile ? 1u : 0u) << leaveAFile;
  }
}

// The runtime folder is used only when it is the person's and closed to
// everyone else: a group-writable one, one of another owner, a link to an
// own folder, or a relative name sends the files to the folder made in
// TMPDIR instead.
TEST(PathsTest, TempFolderTakesOnlyAPrivateRuntimeFolder) {
  ScratchFolder scratch;
  EnvValue tmpdir("TMPDIR", scratch / "tmp");
  const std::string good = scratch / "run";
  ::mkdir(good.c_str(), 0700);
  {
    EnvValue runtime("XDG_RUNTIME_DIR", good);
    // In an accepted runtime folder the name is fixed, without the ending that the folders in
    // TMPDIR carry.
    EXPECT_EQ(platform::TempFolder(), good + "/tolvika");
    EXPECT_TRUE(OwnPrivateFolder(good + "/tolvika"));
  }
  struct Case {
    const char* name;
    mode_t mode;
    bool otherOwner;
    bool link;
  };
  // Modes 0770 and 0701 fail on their bits; the other rows are 0700, so owner, link or relative
  // name is what has to be noticed.
  for (const Case& c : {Case{"grupa", 0770, false, false}, Case{"inni", 0701, false, false},
                        Case{"obcy", 0700, true, false}, Case{"dowiazanie", 0700, false, true},
                        Case{"wzgledny", 0700, false, false}}) {
    // Giving a folder to another owner takes root, so the row is left out for other users.
    if (c.otherOwner && ::geteuid() != 0) continue;
    const std::string planted = scratch / c.name;
    // The umask cuts the mode given to mkdir, 0770 becoming 0750 under 022, so chmod sets the
    // exact one afterwards.
    if (c.link) {
      std::filesystem::create_directory_symlink(good, planted);
    } else {
      ::mkdir(planted.c_str(), c.mode);
      ::chmod(planted.c_str(), c.mode);
      if (c.otherOwner) ASSERT_EQ(::chown(planted.c_str(), kOtherPerson.Uid, kOtherPerson.Gid), 0);
    }
    const bool relative = std::string(c.name) == "wzgledny";
    const std::string saved = std::filesystem::current_path();
    // From here the relative name does lead to an existing 0700 folder, which leaves its being
    // relative as the reason to refuse it.
    if (relative) std::filesystem::current_path(scratch.Path());
    EnvValue runtime("XDG_RUNTIME_DIR", relative ? std::string(c.name) : planted);
    const std::string folder = platform::TempFolder();
    if (relative) std::filesystem::current_path(saved);
    EXPECT_EQ(platform::ExtractFileDir(folder), scratch / "tmp") << c.name;
    EXPECT_TRUE(OwnPrivateFolder(folder)) << c.name;
    // Not asked for the link: it leads to the good folder, where "tolvika" was made above.
    if (!c.link) EXPECT_FALSE(std::filesystem::exists(planted + "/tolvika")) << c.name;
  }
}

}  // namespace
