// The first-run step of start-up: when the registry value "Instaluj" (key
// "\Software\Varnox\Tolvika Demo 3" of the current user) is set to anything
// but "0" or empty, the example database set, the example user menus and
// the example interfaces are written into "baza.ini" and "tolvika.ini" (by
// bare name), and "Instaluj" becomes "0".
//
// GUI thread only (a failure is shown in a message box). Nothing is kept.
#pragma once

#include <string>
#include <string_view>

namespace platform {
class TIniFile;
class TRegistry;
}  // namespace platform

// The files the first-run step writes and the folder it looks in.
struct TFirstRunFiles {
  std::string ProgramFolder;
  std::string BazaIni = "baza.ini";
  std::string TolvikaIni = "tolvika.ini";
};

// The program block's step, on the current user's registry and the bare
// names. A file or registry failure is shown ("Nie można zapisać
// przykładowej konfiguracji") and leaves "Instaluj" as it was, so the next
// start tries again.
void FirstRunSetup(const std::string& ProgramFolder);
// The same on Registry and Files; a failure throws (platform::EIniFileError,
// platform::ERegistryException) with "Instaluj" unchanged. True when the
// example writers ran.
bool FirstRunSetupIn(platform::TRegistry& Registry, const TFirstRunFiles& Files);

// The example database set ("Przykład3" and "Przykład3 - Kontury" of
// "baza.ini") with the example menus and the last-opened set of
// "tolvika.ini", when the example parcel file exists and the set is not
// there yet. Throws when a file cannot be written.
void WriteExampleConfig(const TFirstRunFiles& Files);
// The two example interfaces of the selection window, unless the section
// has a key "1" already. Throws when the file cannot be written.
void WriteExampleInterfaces(const TFirstRunFiles& Files);
// Appends Name + "," + File to Section under the key n+1 (n keys there) and
// erases the saved position of the toolbar that will show it (the section
// Prefix followed by n+1).
void AddExampleMenu(platform::TIniFile& Ini, std::string_view Section, std::string_view Name,
                    std::string_view File, std::string_view Prefix);
