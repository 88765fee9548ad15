/*
 * Runs TIniFile against a real file in a scratch folder: raw bytes go in, an object is opened on
 * them, and both its answers and the resulting bytes are compared. Writes and deletions change an
 * image held by the object, and reads answer from that image. UpdateFile, or the destructor,
 * carries waiting changes to disk, so a test that looks at Bytes() must know which of the two has
 * already run. Expected bytes are in code page 1250, hence the hex escapes, while names and values
 * given to the class are ordinary Polish literals.
 */
#include "platform/files/inifile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/scratch_folder.h"
#include "common/unprivileged_child.h"

namespace {

namespace fs = std::filesystem;
using platform::EIniFileError;
using platform::TIniFile;
using Strings = std::vector<std::string>;

class IniFileTest : public ::testing::Test {
 protected:
  // Writes past TIniFile, straight to the name path_ holds, so a call made while an object is open
  // plays another program changing the file.
  std::string Put(const std::string& bytes) { return dir_.Put("ustawienia.ini", bytes); }
  // Raw bytes, not a second parse: line ends, blank lines and the code page are compared exactly.
  std::string Bytes() const { return ScratchFolder::Get(path_); }
  // The order of a directory listing is unspecified, so the result suits comparison with a list of
  // one name; longer lists would have to be sorted first.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_.Path()))
      names.push_back(e.path().filename().string());
    return names;
  }
  // Must stay above path_, whose initialiser uses it: members are initialised in the order of
  // declaration.
  ScratchFolder dir_;
  std::string path_ = dir_ / "ustawienia.ini";
};

TEST_F(IniFileTest, MissingFileReadsAsEmptyAndIsNotCreated) {
  TIniFile ini(path_);
  EXPECT_EQ(ini.ReadString("Files", "Symbole", "dom"), "dom");
  EXPECT_EQ(ini.ReadInteger("Files", "N", -7), -7);
  EXPECT_TRUE(ini.ReadBool("Files", "B", true));
  EXPECT_TRUE(ini.ReadSections().empty());
  EXPECT_TRUE(ini.ReadSection("Files").empty());
  EXPECT_FALSE(ini.SectionExists("Files"));
  EXPECT_FALSE(ini.ValueExists("Files", "Symbole"));
  // Checked after the reads above, so that a file created by one of them would show.
  EXPECT_FALSE(fs::exists(path_));
}

TEST_F(IniFileTest, WritesCodePage1250WithCrLfAndReadsBackWhateverTheCase) {
  TIniFile ini(path_);
  ini.WriteString("Działki", "Ścieżka", "C:\\Mapy\\łąka");
  ini.WriteInteger("Działki", "Skala", 500);
  ini.WriteBool("Inne", "Siatka", true);
  ini.WriteBool("Inne", "Opis", false);
  ini.UpdateFile();
  // The literal is broken after \x8C because a hex escape swallows the hex digits that follow it,
  // and the 'c' of "cie" is one. A blank line goes before the second section but not before the
  // first, which starts the file.
  EXPECT_EQ(Bytes(),
            "[Dzia\xB3ki]\r\n\x8C" "cie\xBFka=C:\\Mapy\\\xB3\xB9ka\r\nSkala=500\r\n\r\n"
            "[Inne]\r\nSiatka=1\r\nOpis=0\r\n");

  // A second object has to parse the file, so these checks cover the written bytes and not the
  // first object's image.
  TIniFile other(path_);
  EXPECT_EQ(other.ReadString("DZIAŁKI", "ścieżka", ""), "C:\\Mapy\\łąka");
  EXPECT_EQ(other.ReadInteger("działki", "SKALA", 0), 500);
  EXPECT_TRUE(other.ReadBool("inne", "siatka", false));
  EXPECT_FALSE(other.ReadBool("inne", "opis", true));
  // Lookups ignore case, Polish letters included, but listings give names back in the spelling
  // stored in the file.
  EXPECT_EQ(other.ReadSections(), (Strings{"Działki", "Inne"}));
  EXPECT_EQ(other.ReadSection("działki"), (Strings{"Ścieżka", "Skala"}));
  EXPECT_EQ(other.ReadSectionValues("Działki"), (Strings{"Ścieżka=C:\\Mapy\\łąka", "Skala=500"}));
}

TEST_F(IniFileTest, ReadsMalformedHandMadeFiles) {
  // Code page 1250 without a byte-order mark, CRLF and LF mixed, text before
  // the first section, lines without '=', a comment, blanks around '=', a
  // section given twice and a key given twice.
  Put("wolny=tekst\r\n"
      "[Krzy\xBF]\r\n"
      "bez znaku r\xF3wno\xB6" "ci\r\n"
      ";Rozmiar=99\r\n"
      "  Rozmiar   =  12  \r\n"
      "=bez klucza\n"
      "rozmiar=13\r\n"
      "\xA3\xB9ka = zielona \r\n"
      "[ krzy\xAF ]\r\n"
      "Kolor=5\r\n"
      "[Pusta\r\n");
  TIniFile ini(path_);
  // Four lines bear on this key: ";Rozmiar=99" is a comment, "  Rozmiar   =  12  " gives 12 once
  // the blanks are cut, and "rozmiar=13" comes too late, as the first of equal keys wins.
  EXPECT_EQ(ini.ReadString("Krzyż", "Rozmiar", ""), "12");
  EXPECT_EQ(ini.ReadString("KRZYŻ", "łąka", ""), "zielona");
  EXPECT_EQ(ini.ReadString("Krzyż", "Kolor", "brak"), "brak") << "first section wins";
  EXPECT_EQ(ini.ReadString("Krzyż", "bez znaku równości", "brak"), "brak");
  // Text before the first header belongs to no section, not even to one asked for by an empty
  // name.
  EXPECT_EQ(ini.ReadString("", "wolny", "brak"), "brak");
  // "=bez klucza" has nothing before its '=' and is not listed; the repeated key appears once, in
  // its first spelling.
  EXPECT_EQ(ini.ReadSection("Krzyż"), (Strings{"Rozmiar", "Łąka"}));
  // "[ krzyŻ ]" is the first section again after trimming and folding, so it adds no name.
  // "[Pusta" counts as a header although its bracket is not closed.
  EXPECT_EQ(ini.ReadSections(), (Strings{"Krzyż", "Pusta"}));
  EXPECT_TRUE(ini.SectionExists("pusta"));
  EXPECT_TRUE(ini.ValueExists("krzyż", "ROZMIAR"));
}

TEST_F(IniFileTest, NumbersAndBooleans) {
  struct Case {
    const char* text;
    std::int32_t integer;  // read with default -1
    bool boolean;          // read with default true
  };
  // Integers are signed 32-bit: 2147483647 and -2147483648 are read, one more than the former
  // gives the default. Both "$" and "0x" start a hexadecimal number, so $1F is 1*16+15 = 31. Text
  // must be a number to its end: "12abc" yields the default, not 12. As a boolean, 0 is false,
  // another number is true, and text that is no number gives the default.
  const Case cases[] = {
      {"12", 12, true},           {"-5", -5, true},           {"0", 0, false},
      {"$1F", 31, true},          {"0x10", 16, true},         {" 7 ", 7, true},
      {"$FFFFFFFF", -1, true},    {"12abc", -1, true},        {"", -1, true},
      {"tak", -1, true},          {"99999999999", -1, true},  {"2147483647", 2147483647, true},
      {"-2147483648", INT32_MIN, true},                       {"2147483648", -1, true},
  };
  // Names a row by its index from zero, k0 for the first, which ties the file text below to the
  // table.
  auto key = [](std::size_t i) {
    std::string name(1, 'k');
    name += std::to_string(i);
    return name;
  };
  std::string text = "[N]\r\n";
  for (std::size_t i = 0; i < std::size(cases); ++i)
    text += key(i) + "=" + cases[i].text + "\r\n";
  Put(text);
  TIniFile ini(path_);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].text);
    EXPECT_EQ(ini.ReadInteger("N", key(i), -1), cases[i].integer);
    EXPECT_EQ(ini.ReadBool("N", key(i), true), cases[i].boolean);
  }
  // k9 is the row "tak"; a row inserted before it moves the number. With default true the loop got
  // true, here the same text gives false, so the answer comes from the default.
  EXPECT_FALSE(ini.ReadBool("N", "k9", false)) << "\"tak\" is no number: the default";
}

TEST_F(IniFileTest, WriteKeepsOtherLinesAndPlacesNewKeysInTheirSection) {
  Put("; ustawienia\r\n[A]\r\nx=1\r\n; uwaga\r\n\r\n[B]\r\ny=2\r\n");
  TIniFile ini(path_);
  // Found as [A] and x despite the case; the line keeps its place and its old spelling, and just
  // the value changes.
  ini.WriteString("a", "X", "10");
  // A new key goes after the last line of its section that is not blank, here the comment, so the
  // blank line still separates [A] from [B].
  ini.WriteString("A", "z", "3");
  // A section not yet in the file is added at the end, after a blank line.
  ini.WriteString("C", "w", "4");
  ini.UpdateFile();
  EXPECT_EQ(Bytes(),
            "; ustawienia\r\n[A]\r\nx=10\r\n; uwaga\r\nz=3\r\n\r\n[B]\r\ny=2\r\n\r\n[C]\r\nw=4\r\n");
}

TEST_F(IniFileTest, KeepsLfLineEnds) {
  Put("[A]\nx=1\n");
  TIniFile ini(path_);
  // The added line takes the LF the file already uses; a file made from nothing gets CRLF.
  ini.WriteString("A", "y", "2");
  ini.UpdateFile();
  EXPECT_EQ(Bytes(), "[A]\nx=1\ny=2\n");
}

TEST_F(IniFileTest, EraseSectionAndDeleteKey) {
  Put("[A]\r\nx=1\r\nX=2\r\ny=3\r\n[B]\r\nz=4\r\n[a]\r\nv=5\r\n");
  TIniFile ini(path_);
  // Removes both "x=1" and "X=2". Were just the first taken, the second would become the value
  // that reads find.
  ini.DeleteKey("A", "x");
  EXPECT_FALSE(ini.ValueExists("A", "x")) << "a second key of that name does not show up";
  EXPECT_EQ(ini.ReadSectionValues("A"), (Strings{"y=3"}));
  // Deleting a key or section that is not there is no error and changes nothing.
  ini.DeleteKey("A", "brak");
  ini.DeleteKey("Brak", "x");
  // Takes [A] and the later [a] together, though [B] stands between them.
  ini.EraseSection("a");
  EXPECT_FALSE(ini.SectionExists("A")) << "nor does a second section of that name";
  ini.UpdateFile();
  EXPECT_EQ(Bytes(), "[B]\r\nz=4\r\n");
  ini.EraseSection("B");
  ini.UpdateFile();
  // With its last section gone the file stays, with no bytes in it.
  EXPECT_EQ(Bytes(), "");
  EXPECT_EQ(Entries(), (Strings{"ustawienia.ini"})) << "no temporary file left";
}

TEST_F(IniFileTest, SeesChangesMadeByOthers) {
  TIniFile first(path_), second(path_);
  EXPECT_EQ(first.ReadString("A", "x", "brak"), "brak");
  second.WriteString("A", "x", "1");
  EXPECT_EQ(first.ReadString("A", "x", "brak"), "brak") << "not written yet";
  second.UpdateFile();
  EXPECT_EQ(first.ReadString("A", "x", "brak"), "1");
  // One more change from outside, while first is still open with nothing waiting: its next read
  // must give 22, not the 1 it read before.
  Put("[A]\r\nx=22\r\n");
  EXPECT_EQ(first.ReadInteger("A", "x", 0), 22);
}

TEST_F(IniFileTest, NamesAndValuesTheFormatCannotHoldAreRefused) {
  Put("[A]\r\nx=1\r\n");
  TIniFile ini(path_);
  // Each refused text would read back as something else: "k=v" splits at its '=', "[B]" is a
  // header, ";k" a comment, "A]" closes its header early, a blank name trims to nothing, and a
  // line break in a value starts a new line.
  EXPECT_THROW(ini.WriteString("A", "k=v", "1"), EIniFileError);
  EXPECT_THROW(ini.WriteString("A", "", "1"), EIniFileError);
  EXPECT_THROW(ini.WriteString("A", "[B]", "1"), EIniFileError);
  EXPECT_THROW(ini.WriteString("A", ";k", "1"), EIniFileError);
  EXPECT_THROW(ini.WriteString("A]", "k", "1"), EIniFileError);
  EXPECT_THROW(ini.WriteString(" ", "k", "1"), EIniFileError);
  EXPECT_THROW(ini.WriteString("A", "k", "1\r\n[B]"), EIniFileError);
  EXPECT_EQ(Bytes(), "[A]\r\nx=1\r\n");
}

TEST_F(IniFileTest, ReadOnlyFileIsNotReplaced) {
  Put("[A]\r\nx=1\r\n");
  ::chmod(path_.c_str(), 0444);
  TIniFile ini(path_);
  ini.WriteString("A", "x", "2");
  // On Linux, renaming a new file over an old one needs rights to the folder, not to the file, so
  // mode 0444 would not by itself stop a replacement.
  EXPECT_THROW(ini.UpdateFile(), EIniFileError);
  EXPECT_EQ(Bytes(), "[A]\r\nx=1\r\n");
  EXPECT_EQ(Entries(), (Strings{"ustawienia.ini"}));
  // The change waits: once the file may be written, it goes in.
  EXPECT_TRUE(ini.Modified());
  EXPECT_EQ(ini.ReadString("A", "x", ""), "2");
  ::chmod(path_.c_str(), 0644);
  ini.UpdateFile();
  EXPECT_EQ(Bytes(), "[A]\r\nx=2\r\n");
  // The refused attempt is not counted, just the one that succeeded.
  EXPECT_EQ(ini.FileReplacements(), 1u);
}

TEST_F(IniFileTest, WriteIntoReadOnlyFolderFailsAndLeavesTheOldFile) {
  // The file is opened to everyone and the folder closed to writing, so the folder alone is what
  // makes the write fail.
  Put("[A]\r\nx=1\r\n");
  ::chmod(path_.c_str(), 0666);
  ::chmod(dir_.Path().c_str(), 0555);
  // Folder permissions bind only an unprivileged user: run the write as one.
  EXPECT_EQ(RunUnprivileged([&] {
              TIniFile ini(path_);
              try {
                ini.WriteString("A", "x", "2");
                ini.UpdateFile();
              } catch (const EIniFileError&) {
                // Leaving here destroys ini while its change still waits. An exception escaping
                // from the destructor would end the child, and the result would not be 0.
                return 0;
              }
              return 1;
            }),
            0)
      << "1: the write did not fail";
  EXPECT_EQ(Bytes(), "[A]\r\nx=1\r\n");
  EXPECT_EQ(Entries(), (Strings{"ustawienia.ini"}));
}

TEST_F(IniFileTest, WriteKeepsTheFileMode) {
  Put("[A]\r\nx=1\r\n");
  ::chmod(path_.c_str(), 0640);
  TIniFile ini(path_);
  ini.WriteString("A", "x", "2");
  ini.UpdateFile();
  struct stat st;
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  // The mask drops the file type bits. A replacement is a new file, so 0640 has to be carried over
  // to it.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(IniFileTest, NameIsResolvedCaseInsensitively) {
  Put("[A]\r\nx=1\r\n");
  TIniFile ini(dir_ / "USTAWIENIA.INI");
  EXPECT_EQ(ini.ReadString("A", "x", ""), "1");
  ini.WriteString("A", "x", "2");
  ini.UpdateFile();
  EXPECT_EQ(Bytes(), "[A]\r\nx=2\r\n");
  // Written under the name found on disk; a second file spelled as in the constructor would show
  // up here.
  EXPECT_EQ(Entries(), (Strings{"ustawienia.ini"}));
}

// A text and a number, built piece by piece (Numbered("k", i) draws a
// false overlap warning from g++ 12 in release builds).
std::string Numbered(const char* text, int i) {
  std::string result = text;
  result += std::to_string(i);
  return result;
}

// Each write used to replace and flush the whole file: the two hundred
// settings written at program end took a second on a local disk.
TEST_F(IniFileTest, ManyWritesReplaceTheFileOnceWhenUpdated) {
  Put("; ustawienia\r\n[A]\r\nk0=stara\r\n");
  const std::string before = Bytes();
  TIniFile ini(path_);
  // Odd numbers go to [A], even ones to [B], a hundred each. k0 therefore lands in [B], and
  // "k0=stara" in [A] must survive.
  for (int i = 0; i < 200; ++i)
    ini.WriteString(i % 2 ? "A" : "B", Numbered("k", i), Numbered("w", i));
  EXPECT_EQ(Bytes(), before) << "nothing written before UpdateFile";
  EXPECT_EQ(ini.ReadString("B", "k0", ""), "w0") << "reads see the waiting changes";
  ini.UpdateFile();
  ini.UpdateFile();  // nothing waits: no second replacement
  EXPECT_EQ(ini.FileReplacements(), 1u);
  EXPECT_FALSE(ini.Modified());
  EXPECT_EQ(Entries(), (Strings{"ustawienia.ini"}));

  TIniFile other(path_);
  for (int i = 0; i < 200; ++i)
    EXPECT_EQ(other.ReadString(i % 2 ? "A" : "B", Numbered("k", i), ""), Numbered("w", i));
  EXPECT_EQ(other.ReadSections(), (Strings{"A", "B"}));
  // rfind with position 0 can match at the start alone, so this is a test of the prefix: the old
  // lines first, then k1 as the first key added to [A].
  EXPECT_EQ(Bytes().rfind("; ustawienia\r\n[A]\r\nk0=stara\r\nk1=w1\r\n", 0), 0u);
}

TEST_F(IniFileTest, ChangesStillWaitingAreWrittenWhenTheObjectGoesAway) {
  Put("[A]\r\nx=1\r\n");
  {
    TIniFile ini(path_);
    ini.WriteInteger("A", "x", 5);
    // Deleting a missing key must not disturb the change already waiting.
    ini.DeleteKey("A", "brak");
    EXPECT_EQ(Bytes(), "[A]\r\nx=1\r\n");
  }
  EXPECT_EQ(Bytes(), "[A]\r\nx=5\r\n");
  {
    // Read from and not written to, so its destructor has nothing to put into the file.
    TIniFile unchanged(path_);
    unchanged.ReadString("A", "x", "");
    ::chmod(path_.c_str(), 0444);  // a replacement would now fail
  }
  EXPECT_EQ(Bytes(), "[A]\r\nx=5\r\n");
  EXPECT_EQ(Entries(), (Strings{"ustawienia.ini"}));
}

// A stray carriage return ("\r\r\n" line ends) stayed in the value and was
// refused when the value was written back, so one damaged key stopped the
// writing of the keys after it.
TEST_F(IniFileTest, StrayCarriageReturnIsDroppedOnReadingSoTheValueCanBeWrittenBack) {
  // In "x=1\r\r\n" the last \r belongs to the line end and the one before it is dropped; "p\rq"
  // becomes "pq" and "[B\r]" becomes [B].
  Put("[A]\r\nx=1\r\r\ny=p\rq\r\n[B\r]\r\r\nz=C:\\a\r\r\n");
  TIniFile ini(path_);
  EXPECT_EQ(ini.ReadString("A", "x", ""), "1");
  EXPECT_EQ(ini.ReadString("A", "y", ""), "pq");
  EXPECT_EQ(ini.ReadString("B", "z", ""), "C:\\a");
  for (const std::string& section : ini.ReadSections())
    for (const std::string& key : ini.ReadSection(section))
      EXPECT_NO_THROW(ini.WriteString(section, key, ini.ReadString(section, key, "")));
  ini.WriteString("A", "x", "2");
  ini.UpdateFile();
  // The header of B was not written by name and is still free of its stray character, as the
  // dropping is done on the whole text when it is read.
  EXPECT_EQ(Bytes(), "[A]\r\nx=2\r\ny=pq\r\n[B]\r\nz=C:\\a\r\n");
}

// A header without a name ("[]" or a lone "[") was listed as a section ""
// that no write could take, so its values could never be written back.
TEST_F(IniFileTest, SectionWithoutANameIsNotListedAndItsLinesAreKept) {
  // An empty name, a header left open with nothing in it, and a blank that trims to nothing.
  for (const char* header : {"[]", "[", "[ ]"}) {
    Put(std::string("[A]\r\nx=1\r\n") + header + "\r\nk=v\r\n");
    TIniFile ini(path_);
    EXPECT_EQ(ini.ReadSections(), (Strings{"A"})) << header;
    EXPECT_EQ(ini.ReadString("", "k", "none"), "none") << header;
    EXPECT_EQ(ini.ReadSection("A"), (Strings{"x"})) << header;  // the header ends [A]
    ini.WriteString("A", "x", "2");
    ini.UpdateFile();
    // The unnamed header and the key under it pass through as plain lines, although no read can
    // reach them.
    EXPECT_EQ(Bytes(), std::string("[A]\r\nx=2\r\n") + header + "\r\nk=v\r\n") << header;
  }
}

TEST_F(IniFileTest, SectionKeysWithTheirValuesInFileOrder) {
  // \x9f and \x8f are the small and the capital of one Polish letter, so the fifth key repeats the
  // fourth. "b= 2 " loses its blanks, and "a=" is a key with an empty value, not a missing one.
  Put("[A]\r\nb= 2 \r\n; uwaga\r\na=\r\nB=3\r\n\x9fle=4\r\n\x8fLE=5\r\n[a]\r\nc=6\r\n[C]\r\nd=7\r\n");
  TIniFile ini(path_);
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  // A key met again (in any case, Polish letters included) keeps its first
  // value, as ReadString reads it; a second section of the name is not read.
  EXPECT_EQ(ini.ReadSectionKeyValues("a"), (Pairs{{"b", "2"}, {"a", ""}, {"źle", "4"}}));
  EXPECT_EQ(ini.ReadSection("A"), (Strings{"b", "a", "źle"}));
  EXPECT_TRUE(ini.ReadSectionKeyValues("Brak").empty());
  // The image waiting to be written is what is read.
  ini.WriteString("C", "e", "8");
  EXPECT_EQ(ini.ReadSectionKeyValues("C"), (Pairs{{"d", "7"}, {"e", "8"}}));
}

TEST_F(IniFileTest, ClearMakesWhatIsWrittenAfterwardsTheWholeFile) {
  Put("; opis\r\n[A]\r\nx=1\r\n[]\r\nk=v\r\n[B]\r\ny=2\r\n");
  TIniFile ini(path_);
  // Drops comments and unnamed headers as well as sections. [B] written next is thus a new
  // section: y=2 does not return, and no blank line comes before it.
  ini.Clear();
  EXPECT_TRUE(ini.ReadSections().empty());
  ini.WriteString("B", "z", "3");
  EXPECT_EQ(Bytes(), "; opis\r\n[A]\r\nx=1\r\n[]\r\nk=v\r\n[B]\r\ny=2\r\n") << "nothing before UpdateFile";
  ini.UpdateFile();
  EXPECT_EQ(Bytes(), "[B]\r\nz=3\r\n");

  // Clearing a missing file leaves nothing waiting and creates no file.
  const std::string missing = dir_ / "brak.ini";
  TIniFile none(missing);
  none.Clear();
  EXPECT_FALSE(none.Modified());
  none.UpdateFile();
  EXPECT_FALSE(fs::exists(missing));
}

TEST_F(IniFileTest, DiscardedChangesAreNeitherReadNorWrittenByTheDestructor) {
  Put("[A]\r\nx=1\r\n");
  {
    TIniFile ini(path_);
    ini.Clear();
    ini.WriteString("A", "y", "2");
    // Takes back Clear and the write after it together; reads then see the content of the file
    // again.
    ini.DiscardChanges();
    EXPECT_FALSE(ini.Modified());
    EXPECT_EQ(ini.ReadSectionValues("A"), (Strings{"x=1"}));
    // Changes made after discarding are kept again.
    ini.WriteString("A", "x", "3");
    // Discarded as the last act before destruction: had x=3 stayed waiting, the destructor would
    // have written it.
    ini.DiscardChanges();
  }
  EXPECT_EQ(Bytes(), "[A]\r\nx=1\r\n");
  EXPECT_EQ(Entries(), (Strings{"ustawienia.ini"}));
}

}  // namespace
