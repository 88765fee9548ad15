/*
 * Supplies copying and registration for a settings group whose two dialog operations have empty
 * bodies.
 */
#include "shell/tvcnf.h"

std::unique_ptr<TParametryConf> TTvCnf::Clone() const { return std::make_unique<TTvCnf>(*this); }

void TTvCnf::ToDialog(TConfigDialogBase& Dialog) const {}

void TTvCnf::FromDialog(TConfigDialogBase& Dialog) {}

TTvCnf* RegisterTvCnf() { return GlobalnaKonfiguracja().GetGroup(std::make_unique<TTvCnf>()); }
