/*
 * Checks the settings by a round trip: text goes to disk as an ini file, ReadMainSettings turns it
 * into a TMainSettings, WriteMainSettings puts that into a second ini file, and a fresh TIniFile
 * reads back what was stored. The fixture's Read and Write wrap those two halves around a scratch
 * folder, and a small fake library stands in for the line styles and symbols that some rows name.
 * Two tables of default text serve as the expected output and, edited in places, as the input for
 * the whole-file test. Values have to be flushed with UpdateFile before the path is opened again.
 */
#include "shell/config/config.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/scratch_folder.h"
#include "foundation/settings/settings.h"
#include "objects/libraries/linestylelib.h"
#include "objects/libraries/symbollib.h"
#include "platform/files/codepage.h"
#include "platform/files/inifile.h"
#include "view/tools/krzyzconf.h"

// The main settings as the profile's settings file holds them: each type's
// rule on a value read, the text written back, the rows' keys and order, the
// batch-control entries, the database batch identifiers, the print layouts
// and the user-menu sections.

namespace {

// Writes a file of the folder in code page 1250 (Text is UTF-8).
std::string PutCp(const ScratchFolder& Folder, const std::string& Name, const std::string& Text) {
  // Section names and keys carry Polish letters, so the bytes on disk must be in the code page of
  // a real settings file. Plain UTF-8 bytes would test a different input.
  return Folder.Put(Name, platform::Utf8ToCp1250(Text));
}

using platform::TIniFile;

// A small line-style and symbol library: styles by name and number,
// symbols by exact name.
class FakeLibraries : public TConfigLibraries {
 public:
  // Numbers are given by position, counting from 1, and have nothing to do with the name. In
  // FullLibraries the style called "2" stands fourth and so has the number 4.
  explicit FakeLibraries(std::vector<std::string> Lines, std::vector<std::string> Symbols = {}) {
    std::uint16_t number = 1;
    for (const std::string& name : Lines) {
      auto line = std::make_unique<TLine>();
      line->Name = name;
      // The post-increment gives the first style the number 1, which is the style the last
      // fallback looks for.
      line->Number = number++;
      lines_.push_back(std::move(line));
    }
    for (const std::string& name : Symbols) symbols_.emplace_back(name, std::make_unique<TSymbol>());
  }
  // The comparison ignores case, which is why the text "guz" in a settings file resolves to the
  // style GUZ. A name that is not found gives null, and the fallback tests depend on that.
  const TLine* LineByName(std::string_view Name) const override {
    for (const auto& line : lines_)
      if (platform::UpperCase(line->Name) == platform::UpperCase(Name)) return line.get();
    return nullptr;
  }
  // With an empty list even number 1 is not found, so the caller gets null on its last resort too.
  const TLine* LineByNumber(std::uint16_t Number) const override {
    for (const auto& line : lines_)
      if (line->Number == Number) return line.get();
    return nullptr;
  }
  std::string LineName(const TLine& Line) const override { return Line.Name; }
  // Unlike the line styles, a symbol has to match letter for letter.
  const TSymbol* SymbolByName(std::string_view Name) const override {
    for (const auto& [name, symbol] : symbols_)
      if (name == Name) return symbol.get();
    return nullptr;
  }
  // The symbol object holds no name here, so the pair is found by comparing addresses. A symbol
  // that belongs to another library gives an empty name.
  std::string SymbolName(const TSymbol& Symbol) const override {
    for (const auto& [name, symbol] : symbols_)
      if (symbol.get() == &Symbol) return name;
    return {};
  }

 private:
  // The styles sit behind unique_ptr so that the pointers handed out do not move when the vector
  // grows. They are good as long as the library lives.
  std::vector<std::unique_ptr<TLine>> lines_;
  // The name is kept beside the symbol because both lookups, from name to symbol and from symbol
  // to name, go through this list.
  std::vector<std::pair<std::string, std::unique_ptr<TSymbol>>> symbols_;
};

// Style 1 first, so that it has the number 1.
const FakeLibraries& FullLibraries() {
  // Built at the first call and kept until the program ends, so a style or symbol pointer taken
  // from it outlives each single test. The names cover the defaults of the rows, for example GDE
  // and GUZ for lines and GRO to OSNP for symbols.
  static const FakeLibraries libraries({"1", "GDE", "GUZ", "2"},
                                       {"GRO", "GRT", "OSN1", "OSN2", "OSN3", "OSNP"});
  return libraries;
}

// GoogleTest builds a new fixture for each test, so every test starts with its own folder and with
// the file counter at zero.
class ConfigTest : public ::testing::Test {
 protected:
  // Reads the settings from Text (the settings file) and an empty "baza.ini".
  TMainSettings Read(const std::string& Text, const TConfigLibraries& Libraries = FullLibraries()) {
    // Each call uses the same file name, so a test that calls Read more than once replaces the
    // text of its earlier call.
    const std::string path = PutCp(folder_, "tolvika.ini", Text);
    TIniFile ini(path);
    // Read puts no such file in the folder, so the database part has nothing to list. The test of
    // the batch identifiers needs one and therefore calls ReadMainSettings itself.
    TIniFile baza(folder_ / "baza.ini");
    TMainSettings s;
    ReadMainSettings(ini, baza, s, Libraries);
    return s;
  }
  // Writes S into a fresh file and returns its path.
  std::string Write(const TMainSettings& S, bool Degrees = true) {
    // The counter is raised first, which gives out1.ini, out2.ini and so on. A new name each time
    // matters for the checks that a key is absent: a key left over from an earlier write would
    // make them fail.
    const std::string path = folder_ / ("out" + std::to_string(++written_) + ".ini");
    TIniFile ini(path);
    // Success is part of what every caller of this helper checks. A test that wants the write to
    // fail has to call WriteMainSettings directly.
    EXPECT_TRUE(WriteMainSettings(ini, S, Degrees));
    // Callers open the returned path with a TIniFile of their own, so the values must be on disk
    // before the path leaves this function.
    ini.UpdateFile();
    return path;
  }

  // Holds the input files and the written ones of a single test.
  ScratchFolder folder_;
  int written_ = 0;
};

// One row of the table below: a single key set in an otherwise empty file, so every other setting
// has its default while Check runs.
struct CodecCase {
  const char* Section;
  const char* Key;
  const char* Text;                            // the value in the file
  std::function<bool(const TConfig&)> Check;   // what it reads as
  const char* Written;                         // written back; null: not written
};

// Small whole numbers are cut to their low byte before the range is checked. For the decimals 256
// becomes 0, and -1 becomes 255, which is over the limit and ends as 6, just as 9 does. For the
// justification 265 - 256 = 9 is accepted, while 0 and 10 lie outside 1 to 9 and give 7. A text
// such as "3,5" is no whole number and gives the default 2.
TEST_F(ConfigTest, EachTypeReadsByItsRuleAndWritesItsText) {
  // Lists fall back piece by piece: ",3,,7,9" keeps the default 0.5, takes 3, keeps the default 2,
  // takes 7 and ignores the fifth piece. A font cut short is a trap: "Arial,12" ends in 1,1,
  // although the default font of a missing key ends in 0,0. Writing may also lose digits, since
  // 0.0005 is held exactly as read but written as 0.001. An unknown symbol leaves the reference
  // empty and its key unwritten, whereas an unknown line style is replaced.
  const std::vector<CodecCase> cases = {
      {"Działki", "Ilość cyfr po przecinku", "9",
       [](const TConfig& c) { return c.Decimals == 6 && c.DecimalFactor == 1000000; }, "6"},
      {"Działki", "Ilość cyfr po przecinku", "256",
       [](const TConfig& c) { return c.Decimals == 0 && c.DecimalFactor == 1; }, "0"},
      {"Działki", "Ilość cyfr po przecinku", "-1",
       [](const TConfig& c) { return c.Decimals == 6 && c.DecimalFactor == 1000000; }, "6"},
      {"Działki", "Ilość cyfr po przecinku", "3,5",
       [](const TConfig& c) { return c.Decimals == 2 && c.DecimalFactor == 100; }, "2"},
      {"Działki", "Strefa odwzorowawcza", "6", [](const TConfig& c) { return c.Zone == 0; }, "0"},
      {"Działki", "Strefa odwzorowawcza", "5", [](const TConfig& c) { return c.Zone == 5; }, "5"},
      {"Działki", "Domyślna justyfikacja", "0",
       [](const TConfig& c) { return c.DefaultJustification == 7; }, "7"},
      {"Działki", "Domyślna justyfikacja", "10",
       [](const TConfig& c) { return c.DefaultJustification == 7; }, "7"},
      {"Działki", "Domyślna justyfikacja", "9",
       [](const TConfig& c) { return c.DefaultJustification == 9; }, "9"},
      {"Działki", "Domyślna justyfikacja", "265",  // the low byte is 9
       [](const TConfig& c) { return c.DefaultJustification == 9; }, "9"},
      {"Siatka kwadratów", "Justyfikacja godeł", "0",
       [](const TConfig& c) { return c.GridCodeJustification == 7; }, "7"},
      {"Siatka kwadratów", "Justyfikacja godeł", "10",
       [](const TConfig& c) { return c.GridCodeJustification == 7; }, "7"},
      {"Różności", "Standard polskich liter w DXF", "3",
       [](const TConfig& c) { return c.DxfLetters == 0; }, "0"},
      {"Różności", "Standard polskich liter w DXF", "-1",
       [](const TConfig& c) { return c.DxfLetters == 0; }, "0"},
      {"Różności", "Standard polskich liter w DXF", "2",
       [](const TConfig& c) { return c.DxfLetters == 2; }, "2"},
      {"Działki", "Kolor połączeń", "00FF00",
       [](const TConfig& c) { return c.ConnectionColour == 0x00ff00; }, "00FF00"},
      {"Działki", "Kolor połączeń", "zz", [](const TConfig& c) { return c.ConnectionColour == 0; },
       "000000"},
      {"Działki", "Kolor połączeń", "ff", [](const TConfig& c) { return c.ConnectionColour == 0xff; },
       "0000FF"},
      {"Działki", "Kolor połączeń", "", [](const TConfig& c) { return c.ConnectionColour == 0; },
       "000000"},
      {"Działki", "Kolor rastrów", "1ffffff",
       [](const TConfig& c) { return c.RasterColour == 0x1ffffff; }, "1FFFFFF"},
      {"Siatka kwadratów", "Wysokość godeł", "abc",
       [](const TConfig& c) { return c.GridCodeHeight == 10; }, "10.00"},
      {"Działki", "Wysokość fontu dla numerów działek", "3",
       [](const TConfig& c) { return c.ParcelNumberHeight == 3; }, "3.000000"},
      {"Działki", "Wysokość fontu dla numerów działek", "2,75",
       [](const TConfig& c) { return c.ParcelNumberHeight == 2.5; }, "2.500000"},
      {"Działki", "Wysokość fontu dla numerów działek", "1e999",
       [](const TConfig& c) { return c.ParcelNumberHeight == 2.5; }, "2.500000"},
      // Rows without a fallback read a text that is no number as their default.
      {"Rastry", "Wielkość cache'u", "dużo", [](const TConfig& c) { return c.RasterCacheSize == 5; },
       "5.0"},
      {"Siatka kwadratów", "Grubość siatki dodatkowej przy wydruku", "x",
       [](const TConfig& c) { return c.PrintGridSecondaryWidth == 0.5f; }, "0.50"},
      {"Działki", "Grubość punktów przy wydruku", "1e39",  // beyond a 4-byte real
       [](const TConfig& c) { return c.PrintPointWidth == 0.1f; }, "0.10"},
      {"Działki", "Warunek wyświetlania punktów", "0.0005",
       [](const TConfig& c) { return c.PointCondition == 0.0005f; }, "0.001"},
      {"Działki", "Promień kół dla punktów stabilizowanych", "1,x",
       [](const TConfig& c) { return c.StabilisedRadii == TFourReals{1, 0.4f, 0.4f, 0.3f}; },
       "1.000,0.400,0.400,0.300"},
      {"Działki", "Współczynniki dla numerów punktów", ",3,,7,9",
       [](const TConfig& c) { return c.PointNumberFactors == TFourReals{0.5f, 3, 2, 7}; },
       "0.500,3.000,2.000,7.000"},
      {"Działki", "Czcionka", "Arial,12",
       [](const TConfig& c) { return c.Font == TFontSpec{"Arial", 12, 238, 1, 1}; },
       "Arial,12,238,1,1"},
      {"Działki", "Czcionka", ",x,200,0,0",
       [](const TConfig& c) { return c.Font == TFontSpec{"Courier New", 10, 200, 0, 0}; },
       "Courier New,10,200,0,0"},
      {"Rastry", "Priorytet dekompresji rastrów 16M kolorów", "257",
       [](const TConfig& c) { return c.JpegPriority == 1; }, "1"},
      {"Rastry", "Jakość kompresji rastrów 16M kolorów", "0x10",
       [](const TConfig& c) { return c.JpegQuality == 80; }, "80"},
      {"Rastry", "Wygładzanie rastrów 16M kolorów", "2",
       [](const TConfig& c) { return c.JpegSmoothing; }, "1"},
      {"Rastry", "Wygładzanie rastrów 16M kolorów", "nie",
       [](const TConfig& c) { return c.JpegSmoothing; }, "1"},
      {"Siatka kwadratów", "Wyświetlanie pogrubionej siatki dodatkowej", "0",
       [](const TConfig& c) { return !c.GridSecondaryThick; }, "0"},
      {"Różności", "Katalog ze wzorcowymi warstwami", "C:\\Wzorce, stare",
       [](const TConfig& c) { return c.TemplateLayerFolder == "C:\\Wzorce, stare"; },
       "C:\\Wzorce, stare"},
      {"Działki", "Rodzaj linii dla działek", "brak",
       [](const TConfig& c) { return c.ParcelLine.Name == "GDE"; }, "GDE"},
      {"Działki", "Rodzaj linii dla konturów klasyfikacyjnych", "guz",
       [](const TConfig& c) { return c.ContourLine.Name == "GUZ"; }, "GUZ"},
      {"Siatka kwadratów", "Rodzaj linii dla krzyży", "brak",
       [](const TConfig& c) { return c.GridCrossLine.Name == "1"; }, "1"},
      {"Siatka kwadratów", "Rodzaj linii dla krzyży", "2",
       [](const TConfig& c) { return c.GridCrossLine.Name == "2"; }, "2"},
      {"Działki", "Symbol punktu przy zrzucie na warstwy", "NIEMA",
       [](const TConfig& c) { return c.PointSymbol.Empty(); }, nullptr},
      {"Działki", "Symbol punktu przy zrzucie na warstwy", "OSN2",
       [](const TConfig& c) { return c.PointSymbol.Name == "OSN2"; }, "OSN2"},
  };
  // Each case goes through its own read and its own output file, so no case sees the values of the
  // one before.
  for (const CodecCase& c : cases) {
    // Many cases share a key, so the trace names the value as well, to tell which one failed.
    SCOPED_TRACE(std::string(c.Key) + "=" + c.Text);
    const TMainSettings s = Read("[" + std::string(c.Section) + "]\n" + c.Key + "=" + c.Text + "\n");
    // The value in memory is checked apart from the text, because the two can differ: 0.0005 stays
    // in the field while the file gets 0.001.
    EXPECT_TRUE(c.Check(s.Config));
    TIniFile out(Write(s));
    // A null text asks for the key to be missing altogether. Comparing it with an empty string
    // would not tell a missing key from an empty value.
    if (c.Written == nullptr) {
      EXPECT_FALSE(out.ValueExists(c.Section, c.Key));
    } else {
      // The fallback text equals none of the expected texts, so a key that was not written fails
      // here and shows up as such in the message.
      EXPECT_EQ(out.ReadString(c.Section, c.Key, "<brak>"), c.Written);
    }
  }
}

// Follows one unknown style name through three libraries, each of which takes away one more step
// of the fallback.
TEST_F(ConfigTest, LineStyleFallsBackToGdeThenToStyleOne) {
  // Here "1" stands first and so has the number 1, while GDE is missing. The search by name fails
  // and the one by number succeeds.
  const FakeLibraries withoutGde({"1", "GUZ"});
  const FakeLibraries withoutAny({});
  // The name "brak" is in none of the three libraries, so the result comes from the fallback
  // alone.
  const std::string text = "[Działki]\nRodzaj linii dla działek=brak\n";
  EXPECT_EQ(Read(text, FullLibraries()).Config.ParcelLine.Name, "GDE");
  const TMainSettings one = Read(text, withoutGde);
  EXPECT_EQ(one.Config.ParcelLine.Name, "1");
  // The replacement is what gets written, so after one save the file holds "1" and the unknown
  // name is gone.
  EXPECT_EQ(TIniFile(Write(one)).ReadString("Działki", "Rodzaj linii dla działek", ""), "1");
  // Not even style 1: the reference stays empty and the key is not written.
  const TMainSettings none = Read(text, withoutAny);
  EXPECT_TRUE(none.Config.ParcelLine.Empty());
  // This key is not in the text at all. Its default "1" goes through the same lookup, finds
  // nothing and stays empty as well.
  EXPECT_TRUE(none.Config.GridPrimaryLine.Empty());
  TIniFile out(Write(none));
  EXPECT_FALSE(out.ValueExists("Działki", "Rodzaj linii dla działek"));
  EXPECT_FALSE(out.ValueExists("Siatka kwadratów", "Rodzaj linii dla siatki podstawowej"));
}

// The third argument of WriteMainSettings decides the text, not Config.Degrees. The settings say
// degrees in both writes, yet the first one stores "0".
TEST_F(ConfigTest, AngleUnitIsWrittenFromTheGivenUnit) {
  TMainSettings s = Read("[Działki]\nStopnie=1\n");
  EXPECT_TRUE(s.Config.Degrees);
  EXPECT_EQ(TIniFile(Write(s, false)).ReadString("Działki", "Stopnie", ""), "0");
  EXPECT_EQ(TIniFile(Write(s, true)).ReadString("Działki", "Stopnie", ""), "1");
}

// Every row in the order of writing (2, 3, 1, 4 … 150), with the default
// text of each, grouped by section in the order the sections appear.
const std::vector<std::pair<std::string, std::vector<std::string>>> kDefaultRows = {
    {"Różności",
     {
         "Katalog ze wzorcowymi warstwami=",
         "Potwierdzenie zamknięcia okna=0",
         "Standard polskich liter w DXF=0",
         "Domyślne sterowanie wsadowe=0",
         "Punktowy wydruk rastra=0",
     }},
    {"Działki",
     {
         "Długość tablicy mieszającej=0",
         "Ilość cyfr po przecinku=2",
         "Strefa odwzorowawcza=1",
         "Stopnie=1",
         "Wysokość fontu dla numerów działek=2.500000",
         "Wysokość fontu dla numerów punktów=2.000000",
         "Wyświetlanie szybkie rastrów=1",
         "Kolor rastrów=404040",
         "Kolor połączeń=000000",
         "Kolor edytowanych połączeń=00FF00",
         "Kolor granicznych połączeń=0000FF",
         "Kolor numerów działek=000000",
         "Kolor numerów punktów=000000",
         "Kolor numerów punktów w obszarze edytowanych działek=00FF00",
         "Kolor numerów działek edytowanych=00FF00",
         "Kolor numerów działek nowo dodanych=FF0000",
         "Kolor nowo dodanych połączeń=FF0000",
         "Kolor obwodnicy w analizie przylegania=0000FF",
         "Kolor punktów=000000",
         "Kolor punktów w obszarze edytowanych działek=00FF00",
         "Kolor punktów z jednym połączeniem lub bez nich w obszarze edytowanych działek=FF0000",
         "Wielkość punktów w obszarze edytowanych działek=2",
         "Wielkość punktów=1",
         "Promień kół dla punktów stabilizowanych=0.500,0.400,0.400,0.300",
         "Promień kół dla przesłaniania końców połączeń=0.500,0.500,0.500,0.500",
         "Promień kół dla punktów osnowy klasy I=3.500000",
         "Promień kół dla punktów osnowy klasy II=2.500000",
         "Promień kół dla punktów osnowy klasy III=1.500000",
         "Promień kół dla punktów osnowy klasy pomiarowej=0.800000",
         "Podkreślenie nazw punktów osnowy=1",
         "Zezwolenie na zmianę justyfikacji=0",
         "Domyślna justyfikacja=7",
         "Wysokość symboli osnowy=1.000000",
         "Współczynnik skalowania linii=1.000000",
         "Rodzaj linii dla działek=GDE",
         "Rodzaj linii dla konturów klasyfikacyjnych=GUZ",
         "Rodzaj linii dla działek z dodatkowych baz=GDE",
         "Kolor połączeń dla konturów klasyfikacyjnych=00FF00",
         "Kolor numerów konturów klasyfikacyjnych=00FF00",
         "Kolor numerów punktów dla konturów klasyfikacyjnych=00FF00",
         "Kolor punktów dla konturów klasyfikacyjnych=00FF00",
         "Kolor połączeń dla działek z dodatkowych baz=000000",
         "Kolor numerów działek dla działek z dodatkowych baz=000000",
         "Kolor numerów punktów dla działek z dodatkowych baz=000000",
         "Kolor punktów dla działek z dodatkowych baz=000000",
         "Szrafurowanie tylko wybranych działek=1",
         "Pochylenie tekstów=0",
         "Zmieniać kolor obiektów nowo dodanych lub zmienionych=0",
         "Kolor obiektów nowo dodanych lub zmienionych=00FF00",
         "Filtrowanie odpowiedzi interfejsów zwrotnych dla obiektów=0",
         "Symbol punktu przy zrzucie na warstwy=GRO",
         "Symbol punktu stabilizowanego przy zrzucie na warstwy=GRT",
         "Symbol punktu osnowy klasy I przy zrzucie na warstwy=OSN1",
         "Symbol punktu osnowy klasy II przy zrzucie na warstwy=OSN2",
         "Symbol punktu osnowy klasy III przy zrzucie na warstwy=OSN3",
         "Symbol punktu osnowy pomiarowej przy zrzucie na warstwy=OSNP",
         "Kolor połączeń przy wydruku=000000",
         "Kolor numerów działek przy wydruku=000000",
         "Kolor numerów punktów przy wydruku=000000",
         "Kolor punktów przy wydruku=000000",
         "Kolor połączeń dla konturów klasyfikacyjnych przy wydruku=00FF00",
         "Kolor numerów konturów klasyfikacyjnych przy wydruku=00FF00",
         "Kolor numerów punktów dla konturów klasyfikacyjnych przy wydruku=00FF00",
         "Kolor punktów dla konturów klasyfikacyjnych przy wydruku=00FF00",
         "Kolor połączeń dla działek z dodatkowych baz przy wydruku=000000",
         "Kolor numerów działek dla działek z dodatkowych baz przy wydruku=000000",
         "Kolor numerów punktów dla działek z dodatkowych baz przy wydruku=000000",
         "Kolor punktów dla działek z dodatkowych baz przy wydruku=000000",
         "Grubość połączeń przy wydruku=0.00",
         "Grubość numerów działek przy wydruku=0.00",
         "Grubość punktów przy wydruku=0.10",
         "Grubość numerów punktów przy wydruku=0.00",
         "Grubość połączeń dla konturów klasyfikacyjnych przy wydruku=0.00",
         "Grubość numerów konturów klasyfikacyjnych przy wydruku=0.00",
         "Grubość punktów dla konturów klasyfikacyjnych przy wydruku=0.10",
         "Grubość numerów punktów dla konturów klasyfikacyjnych przy wydruku=0.00",
         "Grubość połączeń dla działek z dodatkowych baz przy wydruku=0.00",
         "Grubość numerów działek dla działek z dodatkowych baz przy wydruku=0.00",
         "Grubość punktów dla działek z dodatkowych baz przy wydruku=0.10",
         "Grubość numerów punktów dla działek z dodatkowych baz przy wydruku=0.00",
         "Dociąganie połączeń do punktów granicznych=0",
         "Automatyczne dobieranie grubości numerów działek przy wydruku=0",
         "Automatyczne dobieranie grubości numerów punktów przy wydruku=0",
         "Automatyczne dobieranie grubości numerów konturów klasyfikacyjnych przy wydruku=0",
         "Automatyczne dobieranie grubości numerów punktów konturów klasyfikacyjnych przy wydruku=0",
         "Automatyczne dobieranie grubości numerów działek z dodatkowych baz przy wydruku=0",
         "Automatyczne dobieranie grubości numerów punktów z dodatkowych baz przy wydruku=0",
         "Warunek wyświetlania numerów działek=0.000",
         "Warunek wyświetlania numerów punktów=0.000",
         "Warunek wyświetlania punktów=0.000",
         "Warunek wyświetlania połączeń=0.000",
         "Warunek wyświetlania numerów działek dla konturów klasyfikacyjnych=0.000",
         "Warunek wyświetlania numerów punktów dla konturów klasyfikacyjnych=0.000",
         "Warunek wyświetlania punktów dla konturów klasyfikacyjnych=0.000",
         "Warunek wyświetlania połączeń dla konturów klasyfikacyjnych=0.000",
         "Współczynniki dla numerów działek=0.500,1.000,2.000,5.000",
         "Współczynniki dla numerów punktów=0.500,1.000,2.000,5.000",
         "Współczynniki dla numerów działek dla konturów klasyfikacyjnych=0.500,1.000,2.000,5.000",
         "Współczynniki dla numerów punktów dla konturów klasyfikacyjnych=0.500,1.000,2.000,5.000",
         "Drukuj do pliku=0",
         "Nazwa pliku=",
         "Numeruj strony=1",
         "Tekst przed numerem strony=Strona",
         "Lewy margines=0",
         "Czcionka=Courier New,10,238,0,0",
     }},
    {"Sterowanie wsadowe",
     {
         "Pokazuj działki sąsiednie=1",
         "Aktywacja TOLVIKY=1",
         "Zaznaczaj wybrane działki=0",
         "Usuwaj zawartość mapy=0",
     }},
    {"Siatka kwadratów",
     {
         "Kolor siatki podstawowej=000000",
         "Kolor siatki dodatkowej=000000",
         "Kolor krzyży=000000",
         "Kolor godeł=000000",
         "Rodzaj linii dla siatki podstawowej=1",
         "Rodzaj linii dla siatki dodatkowej=1",
         "Rodzaj linii dla krzyży=1",
         "Wyświetlanie pogrubionej siatki podstawowej=0",
         "Wyświetlanie pogrubionej siatki dodatkowej=1",
         "Wyświetlanie pogrubionych krzyży=0",
         "Pochylenie godeł=0",
         "Wysokość godeł=10.00",
         "Justyfikacja godeł=7",
         "Skala podstawowa=500.00",
         "Skala dodatkowa=2000.00",
         "Domyślna widoczność siatki podstawowej=0",
         "Domyślna widoczność siatki dodatkowej=0",
         "Domyślna widoczność krzyży=0",
         "Domyślna widoczność godeł=0",
         "Kolor siatki podstawowej dla wydruku=000000",
         "Kolor siatki dodatkowej dla wydruku=000000",
         "Kolor krzyży dla wydruku=000000",
         "Kolor godeł dla wydruku=000000",
         "Grubość siatki podstawowej przy wydruku=0.00",
         "Grubość siatki dodatkowej przy wydruku=0.50",
         "Grubość krzyży przy wydruku=0.00",
         "Grubość numerów godeł przy wydruku=0.00",
     }},
    {"Rastry",
     {
         "Wielkość cache'u=5.0",
         "Max rozmiar danych rastrów monochromatycznych=0",
         "Max rozmiar danych rastrów 256 kolorów=0",
         "Max rozmiar danych rastrów 16M kolorów=0",
         "Jakość kompresji rastrów 16M kolorów=80",
         "Priorytet dekompresji rastrów 16M kolorów=0",
         "Wygładzanie rastrów 16M kolorów=1",
     }},
    {"Halmera",
     {
         "Kontrola KERGu=0",
         "Kontrola operatu=0",
     }},

};

// The place in this list is also the place of the layout in TMainSettings::Layouts, and the
// whole-file test edits entries by number here. A layout or line added in the middle shifts those
// numbers. Keys such as "Tytuł" return in several sections, so they identify a value only together
// with the section.
const std::vector<std::pair<std::string, std::vector<std::string>>> kDefaultLayouts = {
    {"Konfiguracja wydruku dla interfejsu pytajacego",
     {"Tytuł=", "Całość=0", "Numeruj strony=1", "Tekst przed numerem strony=Strona",
      "Informacje na oddzielnych stronach=0", "Informacje oddzielaj pustą linią=1",
      "Informacje oddzielaj linią=0", "Lewy margines=0",
      "Nie dziel jednej informacji na dwie strony=0"}},
    {"Konfiguracja wydruku dla rezerwacji punktów",
     {"Tytuł=Rezerwacja punktów", "Numeruj strony=1", "Tekst przed numerem strony=Strona",
      "Lewy margines=0", "Ilość kolumn=3", "Czcionka=Courier New,10,238,0,0"}},
    {"Konfiguracja wydruku dla współrzędnych punktów",
     {"Tytuł=Wykaz współrzędnych punktów granicznych", "Obcinanie numerów=0", "Współrzędne=1",
      "Stabilizacja=1", "Cecha=1", "Operat=1"}},
    {"Konfiguracja wydruku dla pól działek",
     {"Tytuł=Wykaz pól działek", "Obcinanie numerów=0", "Suma=1", "Operat=0"}},
    {"Konfiguracja wydruku działek puktów i czołówek",
     {"Tytuł=Wykaz działek", "Obcinanie numerów=0", "Współrzędne=1", "Stabilizacja=1", "Cecha=1",
      "Operat dla punktów=1", "Czołówki=1", "Operat dla działek=1",
      "Działki na oddzielnej stronie=0", "Działki oddzielaj linią=0",
      "Działki oddzielaj pustą linią=1", "Nie dziel jednej działki na dwie strony=0"}},
};

// Turns a table into the text of a settings file, in the same order, so that one table can serve
// as both the input and the expected output.
std::string FileText(const std::vector<std::pair<std::string, std::vector<std::string>>>& Sections) {
  std::string text;
  for (const auto& [section, lines] : Sections) {
    text += "[" + section + "]\n";
    for (const std::string& line : lines) text += line + "\n";
  }
  return text;
}

// Compares whole sections as ordered lists of "key=value" lines. A key too many, a key missing or
// two keys swapped all fail, but a section that is not in the table goes unnoticed.
void ExpectSections(const TIniFile& Ini,
                    const std::vector<std::pair<std::string, std::vector<std::string>>>& Sections) {
  for (const auto& [section, lines] : Sections) {
    SCOPED_TRACE(section);
    // The comparison is of text, so a number has to be spelt exactly as the writer formats it, for
    // example "0.50" and not "0.5".
    EXPECT_EQ(Ini.ReadSectionValues(section), lines);
  }
}

TEST_F(ConfigTest, WithoutSettingsFileEveryRowTakesItsDefaultAndEveryKeyIsWritten) {
  const TMainSettings s = Read("");
  // The default of 2 decimals gives 10 * 10 = 100. The factor has no row of its own and must be
  // derived even when the file is empty.
  EXPECT_EQ(s.Config.DecimalFactor, 100);
  // Without batch entries no numbered keys precede the four rows of "Sterowanie wsadowe", as the
  // table expects.
  EXPECT_TRUE(s.RemoteControls.empty());
  TIniFile out(Write(s));
  ExpectSections(out, kDefaultRows);
  ExpectSections(out, kDefaultLayouts);
  // The section comparison cannot see a row in a section the table lacks. Comparing the number of
  // lines with the number of rows closes that gap, so a new row needs its line in kDefaultRows.
  std::size_t keys = 0;
  for (const auto& section : kDefaultRows) keys += section.second.size();
  EXPECT_EQ(keys, ConfigRows().size());
}

// Without the third argument WriteMainSettings takes the unit from the cursor settings: a full
// angle of 400 is written as "0" and one of 360 as "1". Config.Degrees is true in both rounds and
// has no say.
TEST_F(ConfigTest, ShutDownWritesTheAngleUnitOfTheCursorSettings) {
  // This object is shared by the whole process and tied to a file in this test's folder. It is
  // therefore removed again at the end, so that later tests do not meet it or its changed angle.
  SetGlobalnaKonfiguracja(std::make_unique<TGlobalnaKonfiguracja>(folder_ / "global.ini"));
  TMainSettings s = Read("[Działki]\nStopnie=1\n");
  for (const auto& [fullAngle, written] : {std::pair{400.0, "0"}, std::pair{360.0, "1"}}) {
    KrzyzConf().FullAngle = fullAngle;
    // Both rounds use the same file, so the second also shows that a stored "0" is replaced by
    // "1".
    const std::string path = folder_ / "stopnie.ini";
    {
      // The block closes this TIniFile before the path is opened again for the check.
      TIniFile ini(path);
      EXPECT_TRUE(WriteMainSettings(ini, s));
      ini.UpdateFile();
    }
    EXPECT_EQ(TIniFile(path).ReadString("Działki", "Stopnie", ""), written) << fullAngle;
  }
  SetGlobalnaKonfiguracja(nullptr);
}

TEST_F(ConfigTest, WholeFileReadsAndIsWrittenBackAsItStood) {
  // Every row and layout key changed from its default, the swapped
  // point-colour keys among them.
  auto rows = kDefaultRows;
  // Looked up by key alone, without the section. Rows not named here keep their default text. The
  // new values must already have the form the writer produces: "1.25" would be read correctly but
  // come back as "1.250" and fail the comparison.
  const std::map<std::string, std::string> changed = {
      {"Katalog ze wzorcowymi warstwami", "/dane/wzorce"},
      {"Standard polskich liter w DXF", "2"},
      {"Kolor numerów punktów dla konturów klasyfikacyjnych", "123456"},
      {"Kolor punktów dla konturów klasyfikacyjnych", "654321"},
      {"Kolor numerów punktów dla działek z dodatkowych baz", "ABCDEF"},
      {"Kolor numerów punktów przy wydruku", "010203"},
      {"Kolor numerów punktów dla konturów klasyfikacyjnych przy wydruku", "FEDCBA"},
      {"Promień kół dla przesłaniania końców połączeń", "1.250,0.500,0.500,2.000"},
      {"Rodzaj linii dla działek", "GUZ"},
      {"Rodzaj linii dla siatki dodatkowej", "2"},
      {"Symbol punktu osnowy pomiarowej przy zrzucie na warstwy", "GRO"},
      {"Grubość połączeń przy wydruku", "0.35"},
      {"Warunek wyświetlania połączeń", "0.125"},
      {"Czcionka", "Liberation Mono,9,238,1,0"},
      {"Tekst przed numerem strony", "Str."},
      {"Wielkość cache'u", "12.5"},
      {"Pokazuj działki sąsiednie", "0"},
  };
  for (auto& [section, lines] : rows)
    for (std::string& line : lines) {
      // The line is cut at the first "=", so whatever the value holds cannot disturb the key.
      const std::string key = line.substr(0, line.find('='));
      // Only the text after "=" changes. Key and position stay, because the same lines are later
      // compared in order with the output.
      if (auto it = changed.find(key); it != changed.end()) line = key + "=" + it->second;
    }
  auto layouts = kDefaultLayouts;
  layouts[1].second[0] = "Tytuł=Rezerwacje";
  layouts[1].second[5] = "Czcionka=Arial,8,238,0,1";
  layouts[4].second[8] = "Działki na oddzielnej stronie=1";
  const TMainSettings s = Read(FileText(rows) + FileText(layouts));
  // The round trip alone cannot show which field a key fills, because a swap made in both reading
  // and writing cancels out. For the contours the key that speaks of point numbers (123456) sets
  // the colour of the points, and the key that speaks of points (654321) sets that of the numbers.
  EXPECT_EQ(s.Config.ContourPointColour, 0x123456u);
  EXPECT_EQ(s.Config.ContourPointNumberColour, 0x654321u);
  // The key of the point numbers fills the point colour for the additional databases too.
  EXPECT_EQ(s.Config.ExtraPointColour, 0xABCDEFu);
  // The plain print colours are not swapped: the key of the point numbers sets the colour of the
  // numbers. The contour print colours on the next line are swapped again.
  EXPECT_EQ(s.Config.PrintPointNumberColour, 0x010203u);
  EXPECT_EQ(s.Config.PrintContourPointColour, 0xFEDCBAu);
  // Layouts holds variants, and std::get throws if the entry at this place has another type, so
  // the order of the layouts is checked along with the values.
  EXPECT_EQ(std::get<TResPrnConfig>(s.Layouts[1]).Font, (TFontSpec{"Arial", 8, 238, 0, 1}));
  EXPECT_TRUE(std::get<TLPPrnConfig>(s.Layouts[4]).ParcelsOnSeparatePage);
  TIniFile out(Write(s));
  ExpectSections(out, rows);
  ExpectSections(out, layouts);
}

// Entries are taken in the order of the file, not by their number: 5, 1 and 7 become 0, 1 and 2.
// The key "x" is no number and "3" has no path, so both are left out and do not return when the
// settings are written.
TEST_F(ConfigTest, BatchEntriesAreRenumberedAndOtherKeysOfTheirSectionDropped) {
  TMainSettings s = Read(
      "[Sterowanie wsadowe]\n"
      "5=/wsad/b.txt\n"
      "x=/wsad/nie.txt\n"
      "1=/wsad/a.txt\n"
      "3=\n"
      "Aktywacja TOLVIKY=0\n"
      "7=/wsad/c.txt\n");
  // An ASSERT and not an EXPECT, because the lines below index the list and must not run when it
  // is shorter.
  ASSERT_EQ(s.RemoteControls.size(), 3u);
  EXPECT_EQ(s.RemoteControls[0]->Path, "/wsad/b.txt");
  EXPECT_EQ(s.RemoteControls[1]->Path, "/wsad/a.txt");
  EXPECT_EQ(s.RemoteControls[2]->Path, "/wsad/c.txt");
  // The named settings share the section with the numbered entries. They are still read as
  // ordinary rows and are not taken for batch files.
  EXPECT_FALSE(s.Config.ActivateProgram);
  TIniFile out(Write(s));
  // The numbered entries come first and the four rows follow in their usual order, including those
  // the input did not mention.
  EXPECT_EQ(out.ReadSectionValues("Sterowanie wsadowe"),
            (std::vector<std::string>{"0=/wsad/b.txt", "1=/wsad/a.txt", "2=/wsad/c.txt",
                                      "Pokazuj działki sąsiednie=1", "Aktywacja TOLVIKY=0",
                                      "Zaznaczaj wybrane działki=0", "Usuwaj zawartość mapy=0"}));

  // Loading replaces the list instead of adding to it: three entries before, one after. The Time
  // of the new entry is 0.
  LoadRemoteControls(s.RemoteControls, {"/inny/z.txt"});
  ASSERT_EQ(s.RemoteControls.size(), 1u);
  EXPECT_EQ(s.RemoteControls[0]->Path, "/inny/z.txt");
  EXPECT_EQ(s.RemoteControls[0]->Time, 0u);
}

// The section "baza" lists the databases as key=description, and a section named after the key may
// hold "Sterowanie". "Zachód" has it and gives ZAC. For "Wschód" it is empty, which counts as
// missing, so the description is used. "Północ" has neither, so its own key serves. The order is
// that of the list.
TEST_F(ConfigTest, BatchIdentifierIsSterowanieElseDescriptionElseKey) {
  PutCp(folder_, "baza.ini", "[baza]\nZachód=Gmina zachodnia\nWschód=Gmina wschodnia\nPółnoc=\n"
              "[Zachód]\nSterowanie=ZAC\n[Wschód]\nSterowanie=\n");
  // This test puts no file of that name in the folder, so only the database file contributes to
  // what is checked.
  TIniFile ini(folder_ / "brak.ini");
  TIniFile baza(folder_ / "baza.ini");
  TMainSettings s;
  ReadMainSettings(ini, baza, s, FullLibraries());
  ASSERT_EQ(s.DBIds.size(), 3u);
  EXPECT_EQ(s.DBIds[0]->BaseId, "Zachód");
  EXPECT_EQ(s.DBIds[0]->BatchId, "ZAC");
  EXPECT_EQ(s.DBIds[1]->BatchId, "Gmina wschodnia");
  EXPECT_EQ(s.DBIds[2]->BaseId, "Północ");
  EXPECT_EQ(s.DBIds[2]->BatchId, "Północ");
}

// Two values contain line breaks, one in a row and one in a layout title, and an ini value has to
// fit on one line. The write reports false but goes on, so the good values around them must still
// arrive.
TEST_F(ConfigTest, ValueTheFileCannotHoldFailsTheWriteButNotTheOtherValues) {
  TMainSettings s = Read("");
  // This row comes first in its section, so the check of the key after it shows that the writer
  // did not stop at the failure.
  s.Config.TemplateLayerFolder = "dwie\nlinie";
  s.Config.PointSize = 4;
  s.InterPrn().Title = "Tytuł\r\n";
  s.AreaPrn().Sum = false;
  const std::string path = folder_ / "zly.ini";
  {
    TIniFile ini(path);
    // Called directly, since the fixture's Write expects success.
    EXPECT_FALSE(WriteMainSettings(ini, s, true));
    // The flush is still needed after a failed write, otherwise the values that were accepted
    // would not be in the file opened below.
    ini.UpdateFile();
  }
  TIniFile out(path);
  // The key is left out entirely, so neither a shortened text nor the first line alone is stored.
  EXPECT_FALSE(out.ValueExists("Różności", "Katalog ze wzorcowymi warstwami"));
  EXPECT_EQ(out.ReadString("Różności", "Potwierdzenie zamknięcia okna", ""), "0");
  EXPECT_EQ(out.ReadString("Działki", "Wielkość punktów", ""), "4");
  // The font is the last row of its section, which shows that the rows were written through to the
  // end.
  EXPECT_EQ(out.ReadString("Działki", "Czcionka", ""), "Courier New,10,238,0,0");
  EXPECT_EQ(out.ReadString("Konfiguracja wydruku dla pól działek", "Suma", ""), "0");
}

// An entry needs a name, a comma and a file. Entry 2 is empty, 3 has nothing after the comma and 4
// has no comma, so only 1 and 7 remain. The third piece "reszta" of entry 7 is ignored. The keys
// stay as they stood and are not renumbered, unlike those of the batch entries.
TEST_F(ConfigTest, UserMenuSectionKeepsGoodMenusWithTheirKeys) {
  const std::string path = PutCp(folder_, "tolvika.ini", "[Menu aktywności]\n"
                                       "1=Pierwsze,/menu/a.mnu\n"
                                       "2=\n"
                                       "3=Bez pliku,\n"
                                       "4=Bez przecinka\n"
                                       "7=Drugie,/menu/b.mnu,reszta\n");
  TIniFile ini(path);
  const std::vector<TUserMenuEntry> entries = ReadUserMenuEntries(ini, "Menu aktywności");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].Key, "1");
  EXPECT_EQ(entries[0].Name, "Pierwsze");
  EXPECT_EQ(entries[0].File, "/menu/a.mnu");
  EXPECT_EQ(entries[1].Key, "7");
  EXPECT_EQ(entries[1].File, "/menu/b.mnu");
  EXPECT_EQ(entries[1].Name, "Drugie");
  // A section missing from the file gives an empty list, the same as one without a good entry.
  EXPECT_TRUE(ReadUserMenuEntries(ini, "Menu widoczności").empty());
}

// Blanks around the name or the file are no part of them: "Nazwa, plik.mnu"
// opens "plik.mnu", a file of blanks only is no file, and a trailing blank
// (which the configuration window's writer drops) does not make the entry
// read back otherwise after the window saved it.
TEST_F(ConfigTest, UserMenuEntryPiecesLoseTheBlanksAroundThem) {
  // Entry 2 has blanks and tabs on both sides of its pieces and yields "Drogi" and "drogi.mnu".
  // The blanks inside "plik z odstępem.mnu" are part of the name and stay. Entry 3 has only blanks
  // after the comma, so it is dropped like an entry without a file.
  const std::string path = PutCp(folder_, "tolvika.ini", "[Menu widoczności]\n"
                                       "1=Widok, plik z odstępem.mnu\n"
                                       "2= Drogi \t,drogi.mnu \t,reszta\n"
                                       "3=Puste,   \n");
  TIniFile ini(path);
  const std::vector<TUserMenuEntry> entries = ReadUserMenuEntries(ini, "Menu widoczności");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].Name, "Widok");
  EXPECT_EQ(entries[0].File, "plik z odstępem.mnu");
  EXPECT_EQ(entries[1].Name, "Drogi");
  EXPECT_EQ(entries[1].File, "drogi.mnu");
}

// A value is found by section and key, so two rows sharing both would overwrite each other on
// writing and read the same text. The same key in different sections is allowed.
TEST(ConfigRowsTest, NoKeyIsUsedTwiceInOneSection) {
  std::map<std::string, int> seen;
  // The count is raised before the comparison, so a pair gives 1 when first met and fails with 2
  // at the row that repeats it, whose key is then printed.
  for (const TConfigRow& row : ConfigRows())
    EXPECT_EQ(++seen[std::string(row.Section) + "/" + row.Key], 1) << row.Key;
}

}  // namespace
