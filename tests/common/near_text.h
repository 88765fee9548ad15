// A text whose hit distance is its anchor's distance, for the tests of
// searches that pick the nearest text (the stroke font's outline is not
// what they are about). Test thread only.
#pragma once

#include <cmath>

#include "objects/kinds/texts.h"

class NearText : public TNapis {
 public:
  using TNapis::TNapis;
  bool HitDistance(const TRealPoint& P, const TRealPoint& Tol, const TDrawParamsImp*, double& D) const override {
    if (!IsNear(P, Tol, nullptr)) return false;
    D = std::hypot(P.X - Position.X, P.Y - Position.Y);
    return true;
  }
};
