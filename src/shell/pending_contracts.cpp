// Temporary bodies of functions other branches provide (see src/shell/pending/);
// deleted when they are merged.
#include "interfaces/plugins.h"
#include "platform/files/system.h"
#include "shell/about.h"
#include "shell/config.h"
#include "shell/firstrun.h"
#include "shell/windowareas.h"
#include "shell/winieta.h"

// The record stays as the caller made it; a fresh one keeps empty lists.
void ReadMainSettings(const platform::TIniFile&, const platform::TIniFile&, TMainSettings&) {}
void WriteMainSettings(platform::TIniFile&, const TMainSettings&) {}
void FirstRunSetup(const std::string&) {}
std::vector<TIdent> ReadWindowAreas(const std::string&) { return {}; }
// Null, so callers must test the result before using it.
std::unique_ptr<TWinieta> TWinieta::ShowSplash() { return nullptr; }
// Returns true at once, with no window shown.
bool TAboutDialog::Execute() { return true; }
// Both lists come back empty.
TPluginLibraries LoadPluginLibraries(const std::string&) { return {}; }
std::string PluginFolder() { return platform::ProgramFolder() + "/plugins"; }
