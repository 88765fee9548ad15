/*
 * Runs FirstRunSetupIn on a registry file and ini files in a scratch folder, then checks what it
 * left in them. A test sets up the files and the switch, calls the function once, and reads the
 * result back through new TRegistry and TIniFile objects instead of the one handed to the
 * function. Four tests share the fixture's paths and registry; the table test builds its own set
 * for each row.
 */
#include "shell/startup/firstrun.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/scratch_folder.h"
#include "platform/files/codepage.h"
#include "platform/files/inifile.h"
#include "platform/files/registry.h"
#include "platform/gui/app/responder.h"

// The first-run step: the registry switch "Instaluj", the example database
// set written only when its parcel file exists and only once, the example
// menus, the last-opened set and the example interfaces.

namespace {

// Writes a file of the folder in code page 1250 (Text is UTF-8).
std::string PutCp(const ScratchFolder& Folder, const std::string& Name, const std::string& Text) {
  // A Polish letter such as "ś" takes two bytes in the literal but one in the file written here.
  return Folder.Put(Name, platform::Utf8ToCp1250(Text));
}

using platform::TIniFile;
using platform::TRegistry;

class FirstRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    files_.ProgramFolder = folder_ / "program";
    files_.BazaIni = folder_ / "baza.ini";
    files_.TolvikaIni = folder_ / "tolvika.ini";
    // Only the folder is made. Without PutExampleParcels a test therefore runs with the example
    // data missing.
    std::filesystem::create_directories(files_.ProgramFolder + "/Bazy/Przyklad/Dzialki");
  }
  void PutExampleParcels() {
    // One byte is enough, since the tests that call this still get the example set written or
    // kept.
    PutCp(folder_, "program/Bazy/Przyklad/Dzialki/Dzialki.dat", "x");
  }
  // Sets "Instaluj" (absent when Value is null).
  void SetInstall(const char* Value) {
    if (Value == nullptr) return;
    ASSERT_TRUE(registry_.OpenKey("\\Software\\Varnox\\Tolvika Demo 3", true));
    registry_.WriteString("Instaluj", Value);
    // Closed so that FirstRunSetupIn receives the registry with no key left open.
    registry_.CloseKey();
  }
  std::string Install() {
    // A second object on the same file, so registry_ keeps its state. "<brak>" tells a missing key
    // or value from an empty one.
    TRegistry reg(registry_.FileName());
    if (!reg.OpenKey("\\Software\\Varnox\\Tolvika Demo 3", false) || !reg.ValueExists("Instaluj"))
      return "<brak>";
    return reg.ReadString("Instaluj");
  }
  std::string Example(const std::string& Name) {
    return files_.ProgramFolder + "/Bazy/Przyklad/" + Name;
  }

  ScratchFolder folder_;
  // Must stay below folder_: members are built in declaration order, and this path needs the
  // folder.
  TRegistry registry_{folder_ / "registry.reg"};
  TFirstRunFiles files_;
};

TEST_F(FirstRunTest, OnlyAnInstallValueOtherThanZeroOrEmptyWritesTheExamples) {
  struct Case {
    const char* Value;
    bool Runs;
  };
  for (const Case c : {Case{nullptr, false}, Case{"0", false}, Case{"", false}, Case{"1", true}}) {
    SCOPED_TRACE(c.Value == nullptr ? "<brak>" : c.Value);
    // A new folder and registry for each row, so nothing written by one row can decide the next.
    ScratchFolder folder;
    TRegistry registry(folder / "registry.reg");
    // Filled by position, so the order must match the fields of TFirstRunFiles.
    TFirstRunFiles files{folder / "program", folder / "baza.ini", folder / "tolvika.ini"};
    std::filesystem::create_directories(files.ProgramFolder + "/Bazy/Przyklad/Dzialki");
    // The example data is present in every row, which leaves the switch as the only difference.
    folder.Put("program/Bazy/Przyklad/Dzialki/Dzialki.dat", "x");
    if (c.Value != nullptr) {
      ASSERT_TRUE(registry.OpenKey("\\Software\\Varnox\\Tolvika Demo 3", true));
      registry.WriteString("Instaluj", c.Value);
      registry.CloseKey();
    }
    EXPECT_EQ(FirstRunSetupIn(registry, files), c.Runs);
    EXPECT_EQ(std::filesystem::exists(files.BazaIni), c.Runs);
    EXPECT_EQ(std::filesystem::exists(files.TolvikaIni), c.Runs);
    TRegistry check(registry.FileName());
    ASSERT_TRUE(check.OpenKey("\\Software\\Varnox", false));  // made in any case
    if (c.Value == nullptr) {
      EXPECT_FALSE(check.KeyExists("Tolvika Demo 3"));
    } else {
      ASSERT_TRUE(check.OpenSubKey("Tolvika Demo 3", false));
      // "1" is turned to "0" by the run, while "0" and the empty text stay as they were.
      EXPECT_EQ(check.ReadString("Instaluj"), c.Runs ? "0" : c.Value);
    }
  }
}

TEST_F(FirstRunTest, ExampleSetMenusAndInterfacesAreWrittenOnce) {
  PutExampleParcels();
  // Entries 1 and 2 are taken, so the example visibility menu becomes 3 and the old VMenuToolbar3
  // section goes, while VMenuToolbar2 stays. There is no activity menu yet, so that one becomes 1
  // and AMenuToolbar1 goes.
  PutCp(folder_, "tolvika.ini", "[Menu widoczności]\n1=Jedno,/m/1.mnu\n2=Drugie,/m/2.mnu\n"
              "[VMenuToolbar3]\nDock=Left\n[VMenuToolbar2]\nDock=Top\n"
              "[AMenuToolbar1]\nDock=Right\n");
  SetInstall("1");
  ASSERT_TRUE(FirstRunSetupIn(registry_, files_));
  EXPECT_EQ(Install(), "0");
  {
    TIniFile baza(files_.BazaIni);
    EXPECT_EQ(baza.ReadSectionValues("baza"),
              (std::vector<std::string>{"Przykład3=", "Przykład3 - Kontury="}));
    EXPECT_EQ(baza.ReadSectionValues("Przykład3"),
              (std::vector<std::string>{
                  "Dzialki=" + Example("Dzialki"),
                  "Kontury klasyfikacyjne1=" + Example("Kontury") + ",,Przykładowe kontury",
                  "Kat1=" + Example("Warstwy"), "Kat1Nazwa=Przykładowe warstwy",
                  "Szrafury1=" + Example("Szrafury") + ",Przykładowe szrafury"}));
    // The two sets mirror each other: the main folder of one is the additional folder of the
    // other.
    EXPECT_EQ(baza.ReadSectionValues("Przykład3 - Kontury"),
              (std::vector<std::string>{
                  "Dzialki=" + Example("Kontury"),
                  "Dodatkowe dzialki1=" + Example("Dzialki") + ",,Przykładowe działki"}));
  }
  TIniFile ini(files_.TolvikaIni);
  EXPECT_EQ(ini.ReadString("Menu widoczności", "3", ""),
            "Przykładowe menu widoczności," + files_.ProgramFolder + "/Menu/widocz.mnu");
  EXPECT_FALSE(ini.SectionExists("VMenuToolbar3"));
  EXPECT_TRUE(ini.SectionExists("VMenuToolbar2"));
  EXPECT_EQ(ini.ReadString("Menu aktywności", "1", ""),
            "Przykładowe menu aktywności," + files_.ProgramFolder + "/Menu/aktywn.mnu");
  EXPECT_FALSE(ini.SectionExists("AMenuToolbar1"));
  EXPECT_EQ(ini.ReadString("Okno", "Poprzednio otwarte", ""), "Przykład3");
  const char* interfaces = "Interfejsy dla okna wyboru, zwrotne i szukające";
  EXPECT_EQ(ini.ReadSectionValues(interfaces),
            (std::vector<std::string>{
                "1=3,Kopia," + files_.ProgramFolder + "/Kopia.exe,0,0",
                "2=2,Działki," + files_.ProgramFolder + "/SzrafDz.exe,0,0"}));
}

TEST_F(FirstRunTest, ExistingExampleSetChangesNothingOfEitherFile) {
  PutExampleParcels();
  const std::string baza = "[baza]\nInna=Opis\nPrzykład3=\n[Przykład3]\nDzialki=/stare\n";
  const std::string tolvika =
      "[Okno]\nPoprzednio otwarte=\n"
      "[Interfejsy dla okna wyboru, zwrotne i szukające]\n1=1,Mój,/bin/moj,1,1\n";
  PutCp(folder_, "baza.ini", baza);
  PutCp(folder_, "tolvika.ini", tolvika);
  // Text that is neither "0" nor empty counts as switched on, so the call returns true and clears
  // the switch even though the set already exists.
  SetInstall("tak");
  ASSERT_TRUE(FirstRunSetupIn(registry_, files_));
  EXPECT_EQ(Install(), "0");
  TIniFile b(files_.BazaIni);
  EXPECT_EQ(b.ReadSections(), (std::vector<std::string>{"baza", "Przykład3"}));
  EXPECT_EQ(b.ReadSectionValues("baza"), (std::vector<std::string>{"Inna=Opis", "Przykład3="}));
  EXPECT_EQ(b.ReadSectionValues("Przykład3"), (std::vector<std::string>{"Dzialki=/stare"}));
  TIniFile t(files_.TolvikaIni);
  EXPECT_EQ(t.ReadSections(),
            (std::vector<std::string>{"Okno", "Interfejsy dla okna wyboru, zwrotne i szukające"}));
  // The default "?" would show up if the key were gone, so an empty result proves that it is still
  // there and still empty.
  EXPECT_EQ(t.ReadString("Okno", "Poprzednio otwarte", "?"), "");
}

// The switch is cleared here too, so parcel data added later does not bring the set by itself.
TEST_F(FirstRunTest, MissingExampleDataWritesNoSetButTheInterfaces) {
  SetInstall("1");
  ASSERT_TRUE(FirstRunSetupIn(registry_, files_));
  EXPECT_EQ(Install(), "0");
  EXPECT_FALSE(std::filesystem::exists(files_.BazaIni));
  TIniFile t(files_.TolvikaIni);
  EXPECT_FALSE(t.SectionExists("Menu widoczności"));
  EXPECT_FALSE(t.SectionExists("Okno"));
  EXPECT_EQ(t.ReadSection("Interfejsy dla okna wyboru, zwrotne i szukające").size(), 2u);
}

TEST_F(FirstRunTest, UnwritableFileKeepsTheSwitchForTheNextStart) {
  PutExampleParcels();
  SetInstall("1");
  // The settings file's folder does not exist: it cannot be written.
  files_.BazaIni = folder_ / "brak/baza.ini";
  // The error must reach the caller before the switch is cleared, otherwise the next start would
  // skip the setup. The absent tolvika.ini shows that a failure on baza.ini stops the run before
  // that file is saved.
  EXPECT_THROW(FirstRunSetupIn(registry_, files_), platform::EIniFileError);
  EXPECT_EQ(Install(), "1");
  EXPECT_FALSE(std::filesystem::exists(files_.TolvikaIni));
}

}  // namespace
