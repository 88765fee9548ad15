/*
 * Fetches four page panels from the kit on construction and keeps them as plain pointers; loading,
 * saving and committing leave both the settings record and the panels as they are.
 */
#include "shell/configinterf.h"

#include "shell/configdialog.h"

// Binds both references before the body asks the kit for pages, so the kit and the dialog must
// outlive this object.
TConfigInterfacePages::TConfigInterfacePages(TConfigPageKit& Kit, TConfigDialogI& Dialog) : kit_(Kit), dialog_(Dialog) {
  ShowRemote = kit_.Page("ShowRemote");
  InterfaceQ = kit_.Page("InterfaceQ");
  Interfaces = kit_.Page("Interfaces");
  InterfHalmera = kit_.Page("InterfHalmera");
}

void TConfigInterfacePages::LoadShowRemote(const TConfig&) {}
void TConfigInterfacePages::SaveShowRemote(TConfig&) {}
void TConfigInterfacePages::LoadInterfaceQ(const TConfig&) {}
void TConfigInterfacePages::SaveInterfaceQ(TConfig&) {}
void TConfigInterfacePages::LoadInterfaces(const TConfig&) {}
void TConfigInterfacePages::SaveInterfaces(TConfig&) {}
void TConfigInterfacePages::LoadInterfHalmera(const TConfig&) {}
void TConfigInterfacePages::SaveInterfHalmera(TConfig&) {}
void TConfigInterfacePages::CommitEdits() {}
