// Stand-in: the main settings group.
#pragma once
#include <memory>
#include "foundation/settings/settings.h"
class TTvCnf : public TParametryConf {
public:
  std::unique_ptr<TParametryConf> Clone() const override { return std::make_unique<TTvCnf>(); }
};
