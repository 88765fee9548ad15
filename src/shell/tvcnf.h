// The main settings group: binds the main settings record to the
// configuration window. It keeps no values of its own and reads and writes
// nothing in the settings file (the main form reads and writes the record
// itself); its two dialog operations fill the configuration window's pages
// from the active record and take them back.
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
  // The pages that show the main settings come with the configuration
  // window; until then there is nothing to fill.
  void ToDialog(TConfigDialogBase& Dialog) const override;
  // Nothing to take back yet (see ToDialog).
  void FromDialog(TConfigDialogBase& Dialog) override;
};

// Registers a new group with the global configuration (which keeps it, or
// merges it into the one it holds) and returns the group to use.
TTvCnf* RegisterTvCnf();
