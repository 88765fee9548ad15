/*
 * Takes three panels from the kit on construction; loading, saving and committing leave the
 * record, the panels and the menu-change flag as they were.
 */
#include "shell/configmenus.h"

#include "shell/configdialog.h"

// The flag starts false through its member initializer.
TConfigMenuPages::TConfigMenuPages(TConfigPageKit& Kit, TConfigDialogI& Dialog) : kit_(Kit), dialog_(Dialog) {
  VMenu = kit_.Page("VMenu");
  AMenu = kit_.Page("AMenu");
  Users = kit_.Page("Users");
}

void TConfigMenuPages::LoadVMenu(const TConfig&) {}
void TConfigMenuPages::SaveVMenu(TConfig&) {}
void TConfigMenuPages::LoadAMenu(const TConfig&) {}
void TConfigMenuPages::SaveAMenu(TConfig&) {}
void TConfigMenuPages::LoadUsers(const TConfig&) {}
void TConfigMenuPages::SaveUsers(TConfig&) {}
void TConfigMenuPages::CommitEdits() {}
