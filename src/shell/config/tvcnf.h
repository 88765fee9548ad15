// The main settings group: binds the main settings record to the
// configuration window. It keeps no values of its own and reads and writes
// nothing in the settings file (the main form reads and writes the record
// itself); its two dialog operations fill the configuration window's pages
// from the active record (the active document window's copy, else the main
// form's) and take them back, then act on the window's reread requests.
//
// GUI thread only. The global configuration owns the registered instance.
#pragma once

#include <memory>

#include "foundation/settings/settings.h"

class TTvCnf : public TParametryConf {
 public:
  TTvCnf() = default;
  TTvCnf(const TTvCnf& Source) : TParametryConf(Source) {}

  std::unique_ptr<TParametryConf> Clone() const override;
  // A configuration window (TConfigWnd) gets the edited record; other
  // dialogs have nothing of this group.
  void ToDialog(TConfigDialogBase& Dialog) const override;
  // The pages back into the edited record; with a document active the
  // record is copied over the main form's and the document's view applies
  // it; then the interface list is refilled, the user menus reloaded when
  // they changed and the named areas reread when "okno.inf" was saved.
  void FromDialog(TConfigDialogBase& Dialog) override;
};

// Registers a new group with the global configuration (which keeps it, or
// merges it into the one it holds) and returns the group to use.
TTvCnf* RegisterTvCnf();
