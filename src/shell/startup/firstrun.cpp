/*
 * Seeds the two settings files with example entries, once per request recorded in the registry.
 * FirstRunSetup supplies the real registry and turns exceptions into a message; FirstRunSetupIn
 * decides whether to run, calls both writers and resets the registry value last. An exception from
 * a writer therefore skips the reset. Each writer first looks for its own entries and returns
 * early when they are there.
 */
#include "shell/startup/firstrun.h"

#include <stdexcept>

#include "platform/files/files.h"
#include "platform/files/inifile.h"
#include "platform/files/paths.h"
#include "platform/files/registry.h"
#include "platform/gui/forms/dialogs.h"

namespace {

constexpr const char* kVarnoxKey = "\\Software\\Varnox";
constexpr const char* kProductKey = "Tolvika Demo 3";
constexpr const char* kInstallValue = "Instaluj";

constexpr const char* kBaza = "baza";
constexpr const char* kExampleSet = "Przykład3";
constexpr const char* kExampleContours = "Przykład3 - Kontury";
constexpr const char* kOtherInterfaces = "Interfejsy dla okna wyboru, zwrotne i szukające";

// The example data folder's file in the program folder.
std::string ExamplePath(const TFirstRunFiles& Files, std::string_view Name) {
  return platform::JoinPath(platform::JoinPath(Files.ProgramFolder, "Bazy/Przyklad"), Name);
}

std::string ProgramPath(const TFirstRunFiles& Files, std::string_view Name) {
  return platform::JoinPath(Files.ProgramFolder, Name);
}

}  // namespace

void AddExampleMenu(platform::TIniFile& Ini, std::string_view Section, std::string_view Name,
                    std::string_view File, std::string_view Prefix) {
  // The next number comes from the key count, which relies on keys running from 1 without gaps.
  // With two keys present the new one is "3", and for the prefix "VMenuToolbar" the section erased
  // is "VMenuToolbar3".
  const std::string key = std::to_string(Ini.ReadSection(Section).size() + 1);
  Ini.WriteString(Section, key, std::string(Name) + "," + std::string(File));
  Ini.EraseSection(std::string(Prefix) + key);
}

void WriteExampleConfig(const TFirstRunFiles& Files) {
  if (!platform::FileExists(ExamplePath(Files, "Dzialki/Dzialki.dat"))) return;
  {
    platform::TIniFile baza(Files.BazaIni);
    // Leaves the whole function, not just this block, so the menus below are not appended a second
    // time.
    if (baza.ValueExists(kBaza, kExampleSet)) return;
    baza.WriteString(kBaza, kExampleSet, "");
    baza.WriteString(kExampleSet, "Dzialki", ExamplePath(Files, "Dzialki"));
    baza.WriteString(kExampleSet, "Kontury klasyfikacyjne1",
                     ExamplePath(Files, "Kontury") + ",,Przykładowe kontury");
    baza.WriteString(kExampleSet, "Kat1", ExamplePath(Files, "Warstwy"));
    baza.WriteString(kExampleSet, "Kat1Nazwa", "Przykładowe warstwy");
    baza.WriteString(kExampleSet, "Szrafury1",
                     ExamplePath(Files, "Szrafury") + ",Przykładowe szrafury");
    // Checked separately from the main set, so a set already registered under this name keeps its
    // contents.
    if (!baza.ValueExists(kBaza, kExampleContours)) {
      baza.WriteString(kBaza, kExampleContours, "");
      baza.WriteString(kExampleContours, "Dzialki", ExamplePath(Files, "Kontury"));
      baza.WriteString(kExampleContours, "Dodatkowe dzialki1",
                       ExamplePath(Files, "Dzialki") + ",,Przykładowe działki");
    }
    baza.UpdateFile();
  }
  platform::TIniFile ini(Files.TolvikaIni);
  AddExampleMenu(ini, "Menu widoczności", "Przykładowe menu widoczności",
                 ProgramPath(Files, "Menu/widocz.mnu"), "VMenuToolbar");
  AddExampleMenu(ini, "Menu aktywności", "Przykładowe menu aktywności",
                 ProgramPath(Files, "Menu/aktywn.mnu"), "AMenuToolbar");
  // Filled in only when no set is recorded, so the user's last choice is kept.
  if (ini.ReadString("Okno", "Poprzednio otwarte", "").empty())
    ini.WriteString("Okno", "Poprzednio otwarte", kExampleSet);
  ini.UpdateFile();
}

void WriteExampleInterfaces(const TFirstRunFiles& Files) {
  platform::TIniFile ini(Files.TolvikaIni);
  // Key "1" stands for the whole section: when it has a value, neither interface is written.
  if (!ini.ReadString(kOtherInterfaces, "1", "").empty()) return;
  ini.WriteString(kOtherInterfaces, "1", "3,Kopia," + ProgramPath(Files, "Kopia.exe") + ",0,0");
  ini.WriteString(kOtherInterfaces, "2", "2,Działki," + ProgramPath(Files, "SzrafDz.exe") + ",0,0");
  ini.UpdateFile();
}

bool FirstRunSetupIn(platform::TRegistry& Registry, const TFirstRunFiles& Files) {
  if (!Registry.OpenKey(kVarnoxKey, true))
    throw platform::ERegistryException("Nie można otworzyć klucza rejestru: " +
                                       std::string(kVarnoxKey));
  // The default "0" makes a missing product key or a missing value count as nothing to do.
  std::string value = "0";
  if (Registry.OpenSubKey(kProductKey, false) && Registry.ValueExists(kInstallValue))
    value = Registry.ReadString(kInstallValue);
  if (value.empty() || value == "0") return false;
  WriteExampleConfig(Files);
  WriteExampleInterfaces(Files);
  // The product key may be the open one by now, so the path is walked again from its parent before
  // writing.
  Registry.CloseKey();
  if (!Registry.OpenKey(kVarnoxKey, true) || !Registry.OpenSubKey(kProductKey, true))
    throw platform::ERegistryException("Nie można otworzyć klucza rejestru: " +
                                       std::string(kVarnoxKey) + "\\" + kProductKey);
  // Has to stay after both writers; resetting it earlier would lose the request if one of them
  // threw.
  Registry.WriteString(kInstallValue, "0");
  return true;
}

void FirstRunSetup(const std::string& ProgramFolder) {
  TFirstRunFiles files;
  files.ProgramFolder = ProgramFolder;
  try {
    platform::TRegistry registry;
    FirstRunSetupIn(registry, files);
  } catch (const std::exception& e) {
    platform::MessageBox("Nie można zapisać przykładowej konfiguracji: " + std::string(e.what()),
                         "", platform::MB_OK | platform::MB_ICONERROR);
  }
}
