/*
 * Exercises a file opener that chooses between two routes by name: a leading star sends the
 * operation through an account session, while a plain name is handled without it. The tests run
 * against real files in a scratch folder, with a fake session whose state the test sets before the
 * logon and reads afterwards. The usual order is to build the opener, call Logon for one of two
 * prepared users, then use marked and plain names on the same files and compare. Failures come in
 * three forms that are kept apart here: a false or unopened result, EInOutError, and
 * ELogonUserFailed. The later tests cover listings, text files, record files and share modes.
 */
#include "foundation/storage/fileopener.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "foundation/users/users.h"
#include "platform/files/account.h"
#include "common/fake_account.h"
#include "common/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

using FakeSession = FakeAccountSession;

// state_ belongs to the fixture, not to the session, so a test can still read the operation count
// and the logon data after the session has moved into the opener. An opener made by MakeOpener is
// a local of the test body and is gone before these members are destroyed.
class FileOpenerTest : public ::testing::Test {
 protected:
  static constexpr std::uint16_t kBound = 1;    // bound to "geodeta"
  static constexpr std::uint16_t kUnbound = 2;  // no bound account

  void SetUp() override {
    users_.Add(std::make_unique<TUserC>(BoundUserRecord(kBound, "geodeta")));
    users_.Add(std::make_unique<TUserC>(BoundUserRecord(kUnbound, "")));
  }

  std::unique_ptr<TFileOpener> MakeOpener() {
    return std::make_unique<TFileOpener>(users_, std::make_unique<FakeSession>(state_));
  }
  std::string Path(const std::string& name) const { return scratch_ / name; }
  // The star goes before the whole path, not before the file name. With a pattern there are two
  // stars with different roles: in Marked("*.dat") the first is the mark and the later one the
  // wildcard. Marked("") stands for the scratch folder itself.
  std::string Marked(const std::string& name) const { return "*" + Path(name); }
  void Touch(const std::string& name, const std::string& text = "x") const { scratch_.Put(name, text); }

  ScratchFolder scratch_;
  TUserManager users_;
  FakeSession::State state_;
};

// Only the very first character counts as the mark. Stripping removes one star at most, so "**x"
// becomes "*x", which is still marked; adding leaves a marked name as it is, so "**x" stays "**x".
// Leading blanks are not skipped: " *a" is unmarked and gets a star of its own.
TEST(AccountMark, MarksAreTheFirstStar) {
  struct Case {
    const char* name;
    bool marked;
    const char* stripped;
    const char* added;
  };
  const Case cases[] = {
      {"", false, "", "*"},
      {"*", true, "", "*"},
      {"*a/b.dat", true, "a/b.dat", "*a/b.dat"},
      {"**x", true, "*x", "**x"},
      {"a*", false, "a*", "*a*"},
      {" *a", false, " *a", "* *a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HasAccountMark(c.name), c.marked);
    EXPECT_EQ(StripAccountMark(c.name), c.stripped);
    EXPECT_EQ(AddAccountMark(c.name), c.added);
  }
}

TEST(AccountMark, StripAccountMarkKeepsLongNames) {
  // A long path cut to 300 characters would name another file.
  const std::string name = "*" + std::string(400, 'a');
  EXPECT_EQ(StripAccountMark(name), std::string(400, 'a'));
}

// Logon without account support is no logon failure: the error stays 0, so marked names are
// refused by ordinary results or EInOutError, not by ELogonUserFailed.
TEST_F(FileOpenerTest, WithoutAccountSupportMarkedNamesFail) {
  state_.supported = false;
  auto opener = MakeOpener();
  EXPECT_FALSE(opener->IsNT());
  opener->Logon(kBound);
  EXPECT_FALSE(opener->HasToken());
  EXPECT_EQ(opener->LastLogonError(), 0u);
  Touch("a.dat");

  EXPECT_FALSE(opener->FileOpen(Marked("a.dat"), fmOpenRead | fmShareDenyNone).IsOpen());
  EXPECT_FALSE(opener->FileCreate(Marked("b.dat")).IsOpen());
  EXPECT_FALSE(fs::exists(Path("b.dat")));
  EXPECT_FALSE(opener->FileExists(Marked("a.dat")));
  EXPECT_FALSE(opener->DeleteFile(Marked("a.dat")));
  // One marked name is enough to refuse the rename, even though the source is plain. The source
  // must still be in place afterwards.
  EXPECT_FALSE(opener->RenameFile(Path("a.dat"), Marked("c.dat")));
  EXPECT_TRUE(fs::exists(Path("a.dat")));
  TSearchRec search;
  // Differs from the kErrorFileNotFound that a plain pattern without a match returns, so a caller
  // can tell a refused listing from an empty one.
  EXPECT_EQ(opener->FindFirst(Marked("*"), faAnyFile, search), kFindNotHandled);
  try {
    opener->MkDir(Marked("d"));
    FAIL() << "MkDir of a marked name must raise";
  } catch (const EInOutError& e) {
    EXPECT_STREQ(e.what(), "Nie można utworzyć katalogu");
  }
  TTextFile text(Marked("a.dat"));
  try {
    opener->ResetText(text);
    FAIL() << "ResetText of a marked name must raise";
  } catch (const EInOutError& e) {
    EXPECT_STREQ(e.what(), "Błąd podczas otwierania pliku");
  }
  TUntypedFile file(Marked("a.dat"));
  EXPECT_THROW(opener->RewriteFile(file, 4), EInOutError);
  // The refusals above come before the session is asked for anything, hence no operation is
  // counted.
  EXPECT_EQ(state_.operations, 0);

  // Unmarked names are handled as usual.
  EXPECT_TRUE(opener->FileExists(Path("a.dat")));
  EXPECT_TRUE(opener->FileOpen(Path("a.dat"), fmOpenRead | fmShareDenyNone).IsOpen());
}

TEST_F(FileOpenerTest, GetTempFileNameFailureIsZero) {
  // Callers test for non-zero; a refused marked folder must not look like success.
  state_.supported = false;
  auto opener = MakeOpener();
  opener->Logon(kBound);
  std::string name = "unchanged";
  EXPECT_EQ(opener->GetTempFileName(Marked(""), "tmp", 0, name), 0u);
  // On failure the output name is left untouched, so the returned number has to be tested before
  // the name is used.
  EXPECT_EQ(name, "unchanged");
  EXPECT_TRUE(fs::is_empty(scratch_.Path()));
}

// Logon itself does not throw. It keeps the error code, and each marked operation tried here
// raises it later, including those that would otherwise return false.
TEST_F(FileOpenerTest, FailedLogonRaisesAtEveryMarkedOperation) {
  state_.logonResult = 1326;
  auto opener = MakeOpener();
  opener->Logon(kBound);
  EXPECT_FALSE(opener->HasToken());
  EXPECT_EQ(opener->LastLogonError(), 1326u);
  Touch("a.dat");

  try {
    opener->FileExists(Marked("a.dat"));
    FAIL() << "expected ELogonUserFailed";
  } catch (const ELogonUserFailed& e) {
    const std::string message = e.what();
    // rfind with start position 0 can match only at the beginning, so this is a prefix test that
    // leaves the rest of the message free.
    EXPECT_EQ(message.rfind("Błąd numer 1326 podczas logowania użytkownika geodeta", 0), 0u) << message;
    EXPECT_NE(message.find("nie przyjęło hasła"), std::string::npos) << message;
    EXPECT_EQ(e.ErrorCode, 1326u);
  }
  EXPECT_THROW(opener->FileOpen(Marked("a.dat"), fmOpenRead), ELogonUserFailed);
  // Here only the source is marked, which is already enough to raise.
  EXPECT_THROW(opener->RenameFile(Marked("a.dat"), Path("b.dat")), ELogonUserFailed);
  EXPECT_THROW(opener->MkDir(Marked("d")), ELogonUserFailed);
  std::string name;
  EXPECT_THROW(opener->GetTempFileName(Marked(""), "t", 0, name), ELogonUserFailed);
  // Unmarked names are not affected.
  EXPECT_TRUE(opener->FileExists(Path("a.dat")));
  EXPECT_TRUE(opener->DeleteFile(Path("a.dat")));

  // The next logon clears the failure.
  opener->Logon(kUnbound);
  // logonResult is still 1326 at this point, yet a user without an account gives 0, and the marked
  // name below answers false instead of throwing.
  EXPECT_EQ(opener->LastLogonError(), 0u);
  EXPECT_FALSE(opener->FileExists(Marked("a.dat")));
}

// A known user without an account and an unknown id differ in User(), which is set for the first
// and null for the second. For marked names both end the same way, with a refusal and no exception
// from FileExists.
TEST_F(FileOpenerTest, UserWithoutBoundAccount) {
  auto opener = MakeOpener();
  opener->Logon(kUnbound);
  ASSERT_NE(opener->User(), nullptr);
  EXPECT_EQ(opener->User()->Id(), kUnbound);
  EXPECT_FALSE(opener->HasToken());
  Touch("a.dat");
  EXPECT_FALSE(opener->FileExists(Marked("a.dat")));
  EXPECT_FALSE(opener->FileOpen(Marked("a.dat"), fmOpenRead | fmShareDenyNone).IsOpen());
  TTextFile text(Marked("a.dat"));
  EXPECT_THROW(opener->ResetText(text), EInOutError);
  EXPECT_EQ(state_.operations, 0);

  // An id without a record is no user at all.
  opener->Logon(99);
  EXPECT_EQ(opener->User(), nullptr);
  EXPECT_FALSE(opener->FileExists(Marked("a.dat")));
}

// The steps build on one another: each works on the a.dat left by the one before, and the
// operation count runs through the whole test, so inserting or moving a marked call changes the
// expected numbers.
TEST_F(FileOpenerTest, MarkedOperationsGoThroughTheSession) {
  auto opener = MakeOpener();
  opener->Logon(kBound, "hasło konta");
  ASSERT_TRUE(opener->HasToken());
  EXPECT_EQ(state_.loggedAccount, "geodeta");
  EXPECT_EQ(state_.password, "hasło konta");

  platform::File created = opener->FileCreate(Marked("a.dat"));
  ASSERT_TRUE(created.IsOpen());
  ASSERT_EQ(created.WriteAt(0, "abc", 3), 3);
  created.Close();
  EXPECT_EQ(ScratchFolder::Get(Path("a.dat")), "abc");
  EXPECT_TRUE(opener->FileExists(Marked("a.dat")));
  EXPECT_FALSE(opener->FileExists(Marked(""))) << "a folder is no file";
  // The session's descriptor is a handle like any other: shared, locked.
  platform::File open = opener->FileOpen(Marked("a.dat"), fmOpenReadWrite | fmShareDenyWrite);
  ASSERT_TRUE(open.IsOpen());
  EXPECT_TRUE(open.LockRange(0, 1));
  // The plain open denies nothing itself but asks for write access, which the marked open above
  // denies to others. LastError is read straight afterwards, before another file call can replace
  // it.
  EXPECT_FALSE(opener->FileOpen(Path("a.dat"), fmOpenReadWrite | fmShareDenyNone).IsOpen())
      << "the share mode of a marked open binds an own open";
  EXPECT_EQ(platform::LastError(), platform::kErrorSharingViolation);
  // Gives up the deny-write share, which would stand in the way of the create below, as that needs
  // to write to the same file.
  open.Close();
  // Creating emptied an existing file only once its share mode was granted.
  EXPECT_TRUE(opener->FileCreate(Marked("a.dat")).IsOpen());
  EXPECT_EQ(ScratchFolder::Get(Path("a.dat")), "");
  // The five are the create, the two FileExists calls, the marked open and the second create. The
  // refused plain open in between is not counted.
  EXPECT_EQ(state_.operations, 5);

  TTextFile missing(Marked("missing.txt"));
  try {
    opener->ResetText(missing);
    FAIL() << "a missing file cannot be read";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, static_cast<int>(platform::kErrorFileNotFound));
  }
  // The mark is taken off even though the open failed, so a caller that needs the marked name
  // again has to keep its own copy.
  EXPECT_EQ(missing.Name, Path("missing.txt")) << "the variable gets the unmarked name";

  EXPECT_TRUE(opener->ReplaceFile(Marked("a.dat"), "new text", "~tv"));
  EXPECT_EQ(ScratchFolder::Get(Path("a.dat")), "new text");
  // The whole listing is compared, so any leftover would show, whatever its name.
  EXPECT_EQ(FolderNames(scratch_.Path()), std::vector<std::string>{"a.dat"}) << "no temporary file left";
  EXPECT_TRUE(opener->DeleteFile(Marked("a.dat")));
  EXPECT_FALSE(fs::exists(Path("a.dat")));
  EXPECT_FALSE(opener->DeleteFile(Marked("a.dat")));
  EXPECT_EQ(platform::LastError(), platform::kErrorFileNotFound);

  // Unmarked names never go through the session.
  const int before = state_.operations;
  Touch("b.dat");
  EXPECT_TRUE(opener->FileExists(Path("b.dat")));
  EXPECT_TRUE(opener->FileOpen(Path("b.dat"), fmOpenRead | fmShareDenyNone).IsOpen());
  EXPECT_EQ(state_.operations, before);
}

// A mark on either side is enough to carry the rename out under the account, and a plain source
// with a marked target counts as one operation, not two.
TEST_F(FileOpenerTest, RenameWithOnlyTheNewNameMarked) {
  auto opener = MakeOpener();
  opener->Logon(kBound);
  Touch("old.dat", "abc");
  EXPECT_TRUE(opener->RenameFile(Path("old.dat"), Marked("new.dat")));
  EXPECT_FALSE(fs::exists(Path("old.dat")));
  EXPECT_EQ(ScratchFolder::Get(Path("new.dat")), "abc");
  EXPECT_EQ(state_.operations, 1);
  EXPECT_TRUE(opener->RenameFile(Marked("new.dat"), Path("back.dat")));
  EXPECT_TRUE(fs::exists(Path("back.dat")));
}

TEST_F(FileOpenerTest, TempFileNames) {
  auto opener = MakeOpener();
  opener->Logon(kBound);
  std::string name;
  // Number 0 asks for a free name and also creates the file. The name comes back with its mark, so
  // it can be passed straight to DeleteFile below.
  const std::uint32_t n = opener->GetTempFileName(Marked(""), "abcdef", 0, name);
  ASSERT_NE(n, 0u);
  ASSERT_TRUE(HasAccountMark(name)) << name;
  EXPECT_TRUE(fs::exists(StripAccountMark(name)));
  // Only the first three letters of the prefix are checked; what becomes of "def" is left open.
  EXPECT_EQ(fs::path(StripAccountMark(name)).filename().string().rfind("abc", 0), 0u);
  EXPECT_TRUE(opener->DeleteFile(name));

  std::string plain;
  // A given number is returned as it is and written in hexadecimal after the prefix: "x" and
  // 0x12AB make "x12AB.tmp".
  EXPECT_EQ(opener->GetTempFileName(scratch_.Path(), "x", 0x12AB, plain), 0x12ABu);
  EXPECT_EQ(plain, Path("x12AB.tmp"));
  EXPECT_FALSE(fs::exists(plain)) << "a given number only names the file";
}

TEST_F(FileOpenerTest, MkDirAndFailures) {
  auto opener = MakeOpener();
  opener->Logon(kBound);
  opener->MkDir(Marked("d"));
  EXPECT_TRUE(fs::is_directory(Path("d")));
  try {
    // The plain name meets the folder just made through the marked one. The message text is the
    // same for other causes, so ErrorCode is what tells them apart.
    opener->MkDir(Path("d"));
    FAIL() << "an existing folder cannot be made again";
  } catch (const EInOutError& e) {
    EXPECT_STREQ(e.what(), "Nie można utworzyć katalogu");
    EXPECT_EQ(e.ErrorCode, static_cast<int>(platform::kErrorAlreadyExists));
  }
  // Missing parent folders are not created along the way.
  EXPECT_THROW(opener->MkDir(Path("no/such")), EInOutError);
}

TEST_F(FileOpenerTest, FindFileIterator) {
  auto opener = MakeOpener();
  Touch("b.dat");
  Touch("a.dat");
  Touch("c.txt");
  fs::create_directory(Path("sub"));
  {
    TFindFileIterator none(*opener, Path("*.xyz"));
    std::string name = "x";
    EXPECT_FALSE(none.Next(name));
    // Asked again after the end, the iterator keeps answering false.
    EXPECT_FALSE(none.Next(name));
  }
  {
    TFindFileIterator dats(*opener, Path("*.dat"));
    std::vector<std::string> names;
    for (std::string name; dats.Next(name);) names.push_back(name);
    // b.dat was created first, but the names are expected in sorted order without sorting them
    // here.
    EXPECT_EQ(names, (std::vector<std::string>{"a.dat", "b.dat"}));
  }
  {
    // Every entry, folders and "." and ".." included.
    TFindFileIterator all(*opener, Path("*"));
    std::vector<std::string> names;
    for (std::string name; all.Next(name);) names.push_back(name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "a.dat", "b.dat", "c.txt", "sub"}));
  }
  {
    // A folder that does not exist gives an empty listing, not an exception.
    TFindFileIterator missing(*opener, Path("nothere/*"));
    std::string name;
    EXPECT_FALSE(missing.Next(name));
  }
  // Without the folder attribute folders are left out.
  TSearchRec search;
  std::vector<std::string> files;
  for (int r = opener->FindFirst(Path("*"), faArchive, search); r == 0; r = opener->FindNext(Path("*"), search))
    files.push_back(search.Name);
  // Ends the first search before the same record is reused below.
  TFileOpener::FindClose(search);
  EXPECT_EQ(files, (std::vector<std::string>{"a.dat", "b.dat", "c.txt"}));
  EXPECT_EQ(opener->FindFirst(Path("*.xyz"), faAnyFile, search), static_cast<int>(platform::kErrorFileNotFound));
}

TEST_F(FileOpenerTest, MarkedListingUnderTheAccount) {
  auto opener = MakeOpener();
  opener->Logon(kBound);
  Touch("a.dat");
  TFindFileIterator it(*opener, Marked("*.dat"));
  std::string name;
  ASSERT_TRUE(it.Next(name));
  // The name found carries neither the folder nor the mark; a caller has to put both back before
  // opening the file.
  EXPECT_EQ(name, "a.dat");
  EXPECT_FALSE(it.Next(name));
  EXPECT_EQ(state_.operations, 2) << "the folder opened and the one entry looked at";
}

TEST_F(FileOpenerTest, TextFilesHoldCodePage1250Lines) {
  auto opener = MakeOpener();
  TTextFile out(Path("t.txt"));
  opener->RewriteText(out);
  out.WriteLn("Zażółć gęślą jaźń");
  // Write leaves the line open, so this and the empty WriteLn after it give the single line
  // "druga".
  out.Write("druga");
  out.WriteLn();
  out.Close();
  // Each Polish letter takes one byte in the file, and lines end in CR LF. A hex escape swallows
  // any hex digits that follow it, so a changed text with a letter from a to f right after an
  // escape needs the literal split.
  EXPECT_EQ(ScratchFolder::Get(Path("t.txt")), "Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1\r\ndruga\r\n");

  // Mixes LF and CR LF endings, an empty line and a last line without an ending; the reader must
  // return all four.
  scratch_.Put("u.txt", "one\ntwo\r\n\nlast");
  TTextFile in(Path("u.txt"));
  opener->ResetText(in);
  std::vector<std::string> lines;
  for (std::string line; in.ReadLn(line);) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "", "last"}));
  EXPECT_TRUE(in.Eof());
  in.Close();

  TTextFile missing(Path("none.txt"));
  try {
    opener->ResetText(missing);
    FAIL();
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, static_cast<int>(platform::kErrorFileNotFound));
  }
}

TEST_F(FileOpenerTest, UntypedFilesAndSharing) {
  auto opener = MakeOpener();
  TUntypedFile out(Path("r.bin"));
  opener->RewriteFile(out, 4);
  // Counts, sizes and positions are in records of the size given at opening: 3 records of 4 bytes
  // write 12 bytes, and FileSize answers 3.
  out.BlockWrite("AAAABBBBCCCC", 3);
  EXPECT_EQ(out.FileSize(), 3);
  out.Close();

  TUntypedFile in(Path("r.bin"));
  // The mode has to be set before ResetFile, which opens the file with it.
  in.FileMode = fmOpenRead | fmShareDenyNone;
  opener->ResetFile(in, 4);
  char buffer[16] = {};
  in.Seek(1);
  // Seek(1) skips 4 bytes. Of the 4 records asked for only 2 remain, so the call reports 2, fills
  // 8 bytes of the buffer and leaves the position at 3, the end.
  EXPECT_EQ(in.BlockRead(buffer, 4), 2u) << "two records left";
  EXPECT_EQ(std::string(buffer, 8), "BBBBCCCC");
  EXPECT_EQ(in.FilePos(), 3);

  // An exclusive open conflicts with any other; the code tells the sharing violation.
  platform::File exclusive = opener->FileOpen(Path("r.bin"), fmOpenReadWrite | fmShareExclusive);
  EXPECT_FALSE(exclusive.IsOpen()) << "a shared open is held";
  // With the shared reader gone, the same exclusive open succeeds, which shows that the reader
  // alone was in the way.
  in.Close();
  exclusive = opener->FileOpen(Path("r.bin"), fmOpenReadWrite | fmShareExclusive);
  ASSERT_TRUE(exclusive.IsOpen());
  TUntypedFile second(Path("r.bin"));
  second.FileMode = fmOpenRead | fmShareDenyNone;
  try {
    opener->ResetFile(second, 4);
    FAIL();
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, static_cast<int>(platform::kErrorSharingViolation));
  }
  EXPECT_FALSE(opener->FileOpen(Path("r.bin"), fmOpenRead | fmShareDenyWrite).IsOpen())
      << "an exclusive open denies reading too";
  exclusive.Close();
  platform::File a = opener->FileOpen(Path("r.bin"), fmOpenRead | fmShareDenyNone);
  platform::File b = opener->FileOpen(Path("r.bin"), fmOpenReadWrite | fmShareDenyNone);
  EXPECT_TRUE(a.IsOpen());
  EXPECT_TRUE(b.IsOpen());
}

// Deny-write and deny-read are share modes of their own, not deny-all: two
// readers that deny writing share a file, and keep a writer out.
TEST_F(FileOpenerTest, DenyWriteReadersShareTheFile) {
  auto opener = MakeOpener();
  opener->FileCreate(Path("r.bin")).Close();
  platform::File a = opener->FileOpen(Path("r.bin"), fmOpenRead | fmShareDenyWrite);
  platform::File b = opener->FileOpen(Path("r.bin"), fmOpenRead | fmShareDenyWrite);
  EXPECT_TRUE(a.IsOpen());
  EXPECT_TRUE(b.IsOpen());
  // This open denies nothing; it fails because it wants to write while a and b deny writing.
  EXPECT_FALSE(opener->FileOpen(Path("r.bin"), fmOpenReadWrite | fmShareDenyNone).IsOpen());
  EXPECT_EQ(platform::LastError(), platform::kErrorSharingViolation);
  TUntypedFile reader(Path("r.bin"));
  reader.FileMode = fmOpenRead | fmShareDenyNone;
  opener->ResetFile(reader, 4);
  EXPECT_TRUE(reader.IsOpen()) << "a reader that denies nothing joins them";
  // Both go before the next check, so that only the reader that denies nothing can cause the
  // refusal.
  a.Close();
  b.Close();
  // The reverse direction: the reader would allow a writer, but the new open wants to deny reading
  // while a reader is already there.
  EXPECT_FALSE(opener->FileOpen(Path("r.bin"), fmOpenWrite | fmShareDenyRead).IsOpen())
      << "deny-read meets the reader still open";
  reader.Close();
  EXPECT_TRUE(opener->FileOpen(Path("r.bin"), fmOpenWrite | fmShareDenyRead).IsOpen());
}

}  // namespace
