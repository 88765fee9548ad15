// The DXF name files: transcription tables read from lines and from files
// (with their messages), the lines of the layers-description file, the
// reader's bounds, and the Polish letters standards.
#include "exchange/dxf/namefiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "common/scratch_folder.h"
#include "exchange/dxf/letters.h"
#include "platform/files/codepage.h"
#include "platform/files/faultinject.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/forms/dialogs.h"

namespace dxf_namefiles_test {

using TPairs = std::vector<std::pair<std::string, std::string>>;

// Lists the entries in index order, which lets the cases check the sorting as well. The cast needs
// a table that holds nothing but TTransEntry objects.
TPairs Entries(const TStrSOList& Table) {
  TPairs list;
  for (std::int32_t i = 0; i < Table.Count(); ++i) {
    const auto* e = static_cast<const TTransEntry*>(Table.Items(i));
    // Reading a table must leave the counter of each entry at zero.
    EXPECT_EQ(e->Count, 0);
    list.emplace_back(e->Key, e->Value);
  }
  return list;
}

// Binary mode keeps the CR LF pairs and code page 1250 bytes as given. An existing file is
// replaced, and the stream is closed on return, so a loader sees the whole content.
void WriteBytes(const std::string& Path, const std::string& Bytes) {
  std::ofstream out(Path, std::ios::binary | std::ios::trunc);
  out << Bytes;
}

struct TransCase {
  const char* what;
  TTransKind kind;
  TTransUse use;
  std::string bytes;  // code page 1250
  bool ok;
  TPairs entries;     // in key order
  // The line that stopped the reading, or empty when the whole text was accepted.
  std::string badLine;
};

TEST(DxfTransLines, Table) {
  using K = TTransKind;
  using U = TTransUse;
  // On export "drzewo blok" would be keyed DRZEWO, on import it is keyed BLOK. A line with only
  // blanks is skipped, but "#.!" has characters and no name, so it ends the reading; the entries
  // before it stay.
  const TransCase cases[] = {
      {"a second name", K::Symbols, U::Export, "drzewo Drz\r\n", true, {{"DRZEWO", "DRZ"}}, ""},
      {"one name maps to itself", K::LineTypes, U::Export, "kreska\r\n", true, {{"KRESKA", "KRESKA"}}, ""},
      {"blank lines and leading blanks skipped", K::Symbols, U::Export, "A B\r\n\r\n  \t \r\n\tC\n", true,
       {{"A", "B"}, {"C", "C"}}, ""},
      {"a line of characters that cannot begin a token", K::Symbols, U::Export, "A B\r\n#.!\r\nC D\r\n", false,
       {{"A", "B"}}, "#.!"},
      {"three names on a line-type line", K::LineTypes, U::Export, "A B\r\nC D E\r\n", false, {{"A", "B"}},
       "C D E"},
      {"three names on a symbol line: the third ignored", K::Symbols, U::Export, "C D E\r\n", true, {{"C", "D"}}, ""},
      {"the import keys by the DXF name", K::Symbols, U::Import, "drzewo blok\r\nsam\r\n", true,
       {{"BLOK", "DRZEWO"}, {"SAM", "SAM"}}, ""},
      {"sorted by key", K::LineTypes, U::Export, "Z 1\r\nA 2\r\nM\r\n", true, {{"A", "2"}, {"M", "M"}, {"Z", "1"}},
       ""},
      {"Polish letters upper-cased", K::Symbols, U::Export, "\xB3\xB9ka \xBF\xF3\xB3w\r\n", true,
       {{"ŁĄKA", "ŻÓŁW"}}, ""},
      {"characters before a token skipped", K::Symbols, U::Export, "#!A .B\r\n", true, {{"A", "B"}}, ""},
      {"no line end at the end", K::Symbols, U::Export, "A B", true, {{"A", "B"}}, ""},
      {"empty", K::Symbols, U::Export, "", true, {}, ""},
  };
  for (const TransCase& c : cases) {
    SCOPED_TRACE(c.what);
    TStrSOList table;
    // The bytes go in as code page 1250 and the names come out in UTF-8 and upper case: B3 B9
    // followed by "ka" becomes ŁĄKA.
    TNameText lines(c.bytes);
    std::string bad;
    EXPECT_EQ(ReadTransLines(table, lines, c.kind, c.use, bad), c.ok);
    EXPECT_EQ(Entries(table), c.entries);
    EXPECT_EQ(bad, c.badLine);
  }
}

TEST(DxfTransLines, LookupIsExact) {
  TStrSOList table;
  TNameText lines("Drzewo Blok\r\nkrzak\r\n");
  std::string bad;
  ASSERT_TRUE(ReadTransLines(table, lines, TTransKind::Symbols, TTransUse::Export, bad));
  const TTransEntry* e = FindTrans(table, "DRZEWO");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Value, "BLOK");
  // The kind passed to the reader decides the class of the entries it creates.
  EXPECT_NE(dynamic_cast<const TSymbolTrans*>(e), nullptr);
  // Keys are upper-cased when they are stored, but the lookup does not fold case, so a caller must
  // pass the name in upper case already.
  EXPECT_EQ(FindTrans(table, "Drzewo"), nullptr);
  // BLOK is the value of an entry and not its key; the lookup does not search the values.
  EXPECT_EQ(FindTrans(table, "BLOK"), nullptr);
  ASSERT_NE(FindTrans(table, "KRZAK"), nullptr);
  EXPECT_EQ(TSymbolTrans("Ala", "ma", 3).Key, "ALA");
  EXPECT_EQ(TLineTrans("Ala", "żółw", 3).Value, "ŻÓŁW");
}

TEST(DxfTransFiles, LoadFileAndItsMessages) {
  ScratchFolder scratch;
  const std::string good = scratch / "linie.txt";
  const std::string bad = scratch / "zle.txt";
  const std::string missing = scratch / "brak.txt";
  WriteBytes(good, "kreska KR\r\nkropka\r\n");
  WriteBytes(bad, "kreska KR\r\nA B C\r\n");

  // Any message box without a queued answer fails the test, so the loads before the first
  // AnswerMessageBox are also shown to be silent.
  platform::TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
  TStrSOList table;
  // An old entry, to show that loading empties the table first, even when the path is empty. An
  // empty path counts as success with no entries.
  table.Add(std::make_unique<TLineTrans>("stary", "wpis", 0));
  EXPECT_TRUE(TLineTrans::LoadFile(table, ""));
  EXPECT_EQ(table.Count(), 0);

  EXPECT_TRUE(TLineTrans::LoadFile(table, good));
  EXPECT_EQ(Entries(table), (TPairs{{"KRESKA", "KR"}, {"KROPKA", "KROPKA"}}));
  // The same file read for import swaps key and value, and its entries replace those of the export
  // instead of joining them.
  EXPECT_TRUE(TLineTrans::LoadFile(table, good, TTransUse::Import));
  EXPECT_EQ(Entries(table), (TPairs{{"KR", "KRESKA"}, {"KROPKA", "KROPKA"}}));

  // One answer for each of the three loads that fail below: the missing file, the bad line and the
  // read error.
  responder.AnswerMessageBox(platform::IDOK);
  responder.AnswerMessageBox(platform::IDOK);
  responder.AnswerMessageBox(platform::IDOK);
  EXPECT_FALSE(TSymbolTrans::LoadFile(table, missing));
  EXPECT_EQ(table.Count(), 0);
  EXPECT_FALSE(TLineTrans::LoadFile(table, bad));
  // The entries before the bad line stay; the caller stops on false.
  EXPECT_EQ(Entries(table), (TPairs{{"KRESKA", "KR"}}));
  EXPECT_TRUE(TSymbolTrans::LoadFile(table, bad));  // three names are accepted for symbols
  {
    // The read fault applies to linie.txt and ends with this block, so the load further down reads
    // normally.
    platform::FaultScope fault({platform::FaultOp::Read, 1, true, "linie.txt"});
    EXPECT_FALSE(TSymbolTrans::LoadFile(table, good));
  }
  ASSERT_EQ(responder.Shown().size(), 3u);
  EXPECT_EQ(responder.Shown()[0].text, "Nie można otworzyć pliku: " + missing);
  EXPECT_EQ(responder.Shown()[1].text, "Błąd w pliku z traskrypcją linii: " + bad);
  EXPECT_EQ(responder.Shown()[2].text, "Błąd odczytu pliku: " + good);
  for (const auto& shown : responder.Shown()) {
    EXPECT_EQ(shown.caption, "");
    // Only the error icon is checked; other flags may be set beside it.
    EXPECT_EQ(shown.flags & platform::MB_ICONERROR, platform::MB_ICONERROR);
  }
  // A symbol file's error names the symbols.
  platform::TScriptedResponder second([](const std::string& m) { ADD_FAILURE() << m; });
  second.AnswerMessageBox(platform::IDOK);
  // Three names would be accepted for symbols, so the bad line here is one on which no name can
  // begin.
  WriteBytes(bad, "A\r\n%%%\r\n");
  EXPECT_FALSE(TSymbolTrans::LoadFile(table, bad));
  ASSERT_EQ(second.Shown().size(), 1u);
  EXPECT_EQ(second.Shown()[0].text, "Błąd w pliku z traskrypcją symboli: " + bad);
}

TEST(DxfNameFile, LongLinesAreCutAndPassedOver) {
  ScratchFolder scratch;
  // The line must be cut at the limit and its remainder dropped. If the remainder came back as
  // further lines, the next call would not give "B C".
  const std::string path = scratch / "dlugie.txt";
  // A line far longer than the buffer, then an ordinary one.
  WriteBytes(path, "A" + std::string(200000, 'x') + " Z\r\nB C\r\n");
  TNameFile file(path);
  ASSERT_TRUE(file.Open());
  std::string line;
  ASSERT_TRUE(file.NextLine(line));
  EXPECT_EQ(line.size(), kNameLineMax);
  ASSERT_TRUE(file.NextLine(line));
  EXPECT_EQ(line, "B C");
  EXPECT_FALSE(file.NextLine(line));
  // Neither the cut line nor the end of the file counts as a read error.
  EXPECT_FALSE(file.Failed());
  file.Close();

  // The reader over text in memory keeps the same limit as the one over a file.
  TNameText text("A" + std::string(10000, 'y') + "\nB");
  ASSERT_TRUE(text.NextLine(line));
  EXPECT_EQ(line.size(), kNameLineMax);
  ASSERT_TRUE(text.NextLine(line));
  EXPECT_EQ(line, "B");
}

struct DescrCase {
  const char* line;
  bool ok;
  bool ignored;
  const char* name;
  const char* dxfName;
  // -1 stands for no sublayer; 0 is a valid number.
  int sublayer;
};

TEST(DxfDescrLines, Table) {
  // A single name serves as both names. A third word that is no number, or a negative one, gives
  // -1 without failing the line, and words after the third are ignored. A leading "-" marks the
  // line as ignored but stays in Name.
  const DescrCase cases[] = {
      {"", false, false, "", "", -1},
      {"  \t", false, false, "", "", -1},
      {"- WARSTWA_DXF", true, true, "-", "WARSTWA_DXF", -1},
      {"drogi", true, false, "DROGI", "DROGI", -1},
      {"drogi Ulice", true, false, "DROGI", "ULICE", -1},
      {"drogi ulice 2", true, false, "DROGI", "ULICE", 2},
      {"drogi ulice x", true, false, "DROGI", "ULICE", -1},
      {"drogi ulice -3", true, false, "DROGI", "ULICE", -1},
      {"\xB3\xB9ki \xBF 0 dalej", true, false, "ŁĄKI", "Ż", 0},
  };
  for (const DescrCase& c : cases) {
    SCOPED_TRACE(c.line);
    TDxfDescrLine d;
    // The parser takes UTF-8, unlike TNameText, so the code page 1250 bytes of the case are
    // converted first.
    EXPECT_EQ(ParseDxfDescrLine(platform::Cp1250ToUtf8(c.line), d), c.ok);
    // After a refused line the fields are not compared, so nothing is promised about their
    // content.
    if (!c.ok) continue;
    EXPECT_EQ(d.Ignored, c.ignored);
    EXPECT_EQ(d.Name, c.name);
    EXPECT_EQ(d.DxfName, c.dxfName);
    EXPECT_EQ(d.Sublayer, c.sublayer);
  }
  EXPECT_EQ(DxfDescrLineText("DROGI", "ULICE", 2), "DROGI ULICE 2");
  // Without a first name the line begins with a blank and the sublayer is left out.
  EXPECT_EQ(DxfDescrLineText("", "ULICE", 2), " ULICE");
  EXPECT_EQ(TransFileLine("", "BLOK"), " BLOK");
}

TEST(DxfLetters, Standards) {
  // Settings outside 0 to 2, here 3 and -1, fall back to the same standard as 0.
  const std::pair<int, int> settings[] = {{0, 4}, {1, 3}, {2, 1}, {3, 4}, {-1, 4}};
  for (const auto& [setting, standard] : settings) EXPECT_EQ(DxfLettersStandard(setting), standard) << setting;

  EXPECT_EQ(ToDxfLetters("Łóźż Ala", kDxfLettersPlain), "Lozz Ala");
  // The plain standard drops the marks for good: Lozz cannot become Łóźż again. Reading leaves the
  // text as it is, Polish letters included.
  EXPECT_EQ(FromDxfLetters("Lozz Ala", kDxfLettersPlain), "Lozz Ala");
  EXPECT_EQ(FromDxfLetters("Łóźż", kDxfLettersPlain), "Łóźż");
  EXPECT_EQ(ToDxfLetters("Łóźż", kDxfLettersCp1250), "Łóźż");

  const std::string letters = "ĄĆĘŁŃÓŚŹŻąćęłńóśźż";
  // The result is still UTF-8, with each letter replaced by the character whose code page 1250
  // byte equals the CP852 byte. Converting it to 1250 therefore yields the CP852 bytes, Ą giving
  // A4.
  const std::string cp852 = platform::Utf8ToCp1250(ToDxfLetters(letters, kDxfLettersCp852));
  EXPECT_EQ(cp852, "\xA4\x8F\xA8\x9D\xE3\xE0\x97\x8D\xBD\xA5\x86\xA9\x88\xE4\xA2\x98\xAB\xBE");
  // The round trip covers all eighteen letters, among them ł and ś, whose CP852 bytes 88 and 98
  // have no character assigned in code page 1250.
  EXPECT_EQ(FromDxfLetters(ToDxfLetters(letters, kDxfLettersCp852), kDxfLettersCp852), letters);
  EXPECT_EQ(ToDxfLetters(letters, kDxfLettersPlain), "ACELNOSZZacelnoszz");
}

}  // namespace dxf_namefiles_test
