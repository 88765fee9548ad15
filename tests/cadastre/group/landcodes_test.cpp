/*
 * Checks ReadLandCodes, which reads an ini file in a base folder into a TLandCodes: one character
 * that replaces the slash, and a list of codes made by joining a key with its comma-separated
 * items. A table of texts covers the parsing. The other tests cover the spelling of the folder and
 * file name, the state left by a failed read, and the overload that goes through a TFileOpener for
 * folders marked for account access. Results are often filled with stale values first, so that a
 * reader that appends or forgets to reset is caught.
 */
#include "cadastre/group/landcodes.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "common/fake_account.h"
#include "common/scratch_folder.h"
#include "foundation/storage/fileopener.h"
#include "foundation/users/users.h"
#include "platform/files/account.h"
#include "platform/files/codepage.h"

namespace {

// A base folder holding "Kody_U.ini" with Text (UTF-8, stored in code page
// 1250 with CR LF line ends as the program's ini files are).
void PutCodes(const ScratchFolder& Base, const std::string& Text, const char* Name = kLandCodesFile) {
  std::string crlf;
  for (char c : Text) {
    // Texts must come with bare line feeds, as a CR LF already in them would get a second CR.
    // Going byte by byte is harmless in UTF-8, where no byte of a longer character equals a line
    // feed.
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  Base.Put(Name, platform::Utf8ToCp1250(crlf));
}

struct ReadCase {
  const char* what;
  std::string text;
  // A whole character and not a byte: "ł" takes two bytes in UTF-8 but has to come back as one
  // value.
  char32_t slash;
  std::vector<std::string> codes;
};

TEST(LandCodes, ReadsTheReplacementAndTheCodesInFileOrder) {
  const std::string codes = "[Kontury klasyfikacyjne]\nR=I,II,IIIa\n";
  // A code is the key followed by one item, so R=I,II,IIIa gives RI, RII and RIIIa. A replacement
  // that is missing, empty or a lone quote gives a blank.
  const std::vector<ReadCase> cases = {
      {"quoted replacement", "[Ustawienia]\nZastąp /=\"_\"\n" + codes, U'_', {"RI", "RII", "RIIIa"}},
      {"bare replacement", "[Ustawienia]\nZastąp /=_\n" + codes, U'_', {"RI", "RII", "RIIIa"}},
      {"only the first character counts", "[Ustawienia]\nZastąp /=-+\n", U'-', {}},
      {"quoted: the character after the quote", "[Ustawienia]\nZastąp /=\"#x\"\n", U'#', {}},
      {"empty replacement", "[Ustawienia]\nZastąp /=\n" + codes, U' ', {"RI", "RII", "RIIIa"}},
      {"lone quote", "[Ustawienia]\nZastąp /=\"\n", U' ', {}},
      {"missing key", "[Ustawienia]\nInny=x\n" + codes, U' ', {"RI", "RII", "RIIIa"}},
      {"a Polish letter", "[Ustawienia]\nZastąp /=ł\n", U'ł', {}},
      {"a quoted Polish letter", "[Ustawienia]\nZastąp /=\"Ś\"\n", U'Ś', {}},
      {"names in other case", "[USTAWIENIA]\nZASTĄP /=_\n[kontury KLASYFIKACYJNE]\nŁ=I\n", U'_', {"ŁI"}},
      {"several keys in file order",
       "[Kontury klasyfikacyjne]\nR=IVa,IVb\nŁ=III,IV\nPs=V\nLs=\nS=\n",
       U' ',
       {"RIVa", "RIVb", "ŁIII", "ŁIV", "PsV"}},
      {"an empty value adds nothing", "[Kontury klasyfikacyjne]\nR=\nLs=VI\n", U' ', {"LsVI"}},
      // Items are cut at every comma as they stand: blanks kept, an empty
      // item between commas gives the key alone, a trailing comma nothing.
      {"items as the splitter gives them", "[Kontury klasyfikacyjne]\nR=I, II,,III,\n", U' ',
       {"RI", "R II", "R", "RIII"}},
      {"a key written twice keeps its first value", "[Kontury klasyfikacyjne]\nR=I\nR=II\n", U' ', {"RI"}},
      {"sections missing", "[Inne]\nR=I\n", U' ', {}},
      {"empty file", "", U' ', {}},
      {"no ini at all", "\x01\x02 garbage\n=,,=\n[\n", U' ', {}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder base;
    PutCodes(base, c.text);
    TLandCodes read;
    // Neither preset may survive: the list has to be replaced and not extended, and no case
    // expects '?', so the blank must be written even when the key is missing.
    read.Codes = {"stale"};
    read.SlashReplacement = U'?';
    // True even for the empty and the garbage file: the result tells that the file was read, not
    // that anything was found in it.
    ASSERT_TRUE(ReadLandCodes(base.Path(), read));
    EXPECT_EQ(read.SlashReplacement, c.slash);
    EXPECT_EQ(read.Codes, c.codes);
  }
}

TEST(LandCodes, FolderWithOrWithoutSeparatorAndFileNameInAnyCase) {
  ScratchFolder base;
  // Stored under another case than the reader's own name for it, so an exact match on a
  // case-sensitive file system would miss it.
  PutCodes(base, "[Kontury klasyfikacyjne]\nR=I\n", "KODY_U.INI");
  for (const std::string& dir : {base.Path(), base.Path() + "/", base.Path() + "\\"}) {
    SCOPED_TRACE(dir);
    TLandCodes read;
    ASSERT_TRUE(ReadLandCodes(dir, read));
    EXPECT_EQ(read.Codes, std::vector<std::string>{"RI"});
  }
}

TEST(LandCodes, NothingReadWithoutAReadableFile) {
  ScratchFolder base;
  // A failed read must still reset both fields, or a caller ignoring the result would go on with
  // the codes of another base.
  const auto expectNothing = [](const std::string& dir) {
    TLandCodes read;
    read.Codes = {"stale"};
    read.SlashReplacement = U'_';
    EXPECT_FALSE(ReadLandCodes(dir, read));
    EXPECT_TRUE(read.Codes.empty());
    EXPECT_EQ(read.SlashReplacement, U' ');
  };
  {
    SCOPED_TRACE("missing file");
    expectNothing(base.Path());
  }
  {
    SCOPED_TRACE("missing folder");
    expectNothing(base / "nie-ma");
  }
  {
    SCOPED_TRACE("a folder of that name");
    ScratchFolder other;
    // The name exists but cannot be read as a file, so a test for existence alone would not be
    // enough.
    std::filesystem::create_directory(other / kLandCodesFile);
    expectNothing(other.Path());
  }
  {
    SCOPED_TRACE("oversized file");
    ScratchFolder big;
    PutCodes(big, "[Kontury klasyfikacyjne]\nR=I\n");
    // The contents stay valid at the start and the size is one byte over the limit, so only the
    // size can be the reason for refusing it.
    std::filesystem::resize_file(big / kLandCodesFile, kMaxLandCodesFileSize + 1);
    expectNothing(big.Path());
  }
}

using FakeSession = FakeAccountSession;

// A marked base folder is read under the bound account and only there: a
// user without one reads nothing, never the file under the program's own
// identity; an unmarked folder takes no account.
TEST(LandCodes, MarkedFolderReadUnderTheBoundAccount) {
  constexpr std::uint16_t kBound = 1;
  constexpr std::uint16_t kUnbound = 2;
  TUserManager users;
  users.Add(std::make_unique<TUserC>(BoundUserRecord(kBound, "geodeta")));
  users.Add(std::make_unique<TUserC>(BoundUserRecord(kUnbound, "")));
  // Declared ahead of the opener, which owns the session, so the counter can be read here and
  // outlives its user.
  FakeSession::State state;
  TFileOpener opener(users, std::make_unique<FakeSession>(state));
  ScratchFolder base;
  PutCodes(base, "[Ustawienia]\nZastąp /=_\n[Kontury klasyfikacyjne]\nR=I,II\n");
  const std::string marked = AddAccountMark(base.Path());

  opener.Logon(kBound);
  TLandCodes read;
  ASSERT_TRUE(ReadLandCodes(opener, marked, read));
  EXPECT_EQ(read.Codes, (std::vector<std::string>{"RI", "RII"}));
  EXPECT_EQ(read.SlashReplacement, U'_');
  EXPECT_EQ(state.operations, 1);  // one open; the bytes are read from its descriptor

  // The same opener and user, but the path without the mark: the count of account operations must
  // stand still.
  const int before = state.operations;
  ASSERT_TRUE(ReadLandCodes(opener, base.Path(), read));
  EXPECT_EQ(read.Codes.size(), 2u);
  EXPECT_EQ(state.operations, before);

  opener.Logon(kUnbound);
  // Only the list needs a stale value; the replacement still holds '_' from the read before, so
  // the blank expected below proves the reset.
  read.Codes = {"stale"};
  EXPECT_FALSE(ReadLandCodes(opener, marked, read));
  EXPECT_TRUE(read.Codes.empty());
  EXPECT_EQ(read.SlashReplacement, U' ');
  // The refusal comes before any account operation is tried.
  EXPECT_EQ(state.operations, before);
}

}  // namespace
