#include "exchange/windows/runcontext.h"

#include <algorithm>

int ExchangeDecimals(int Decimals) { return std::clamp(Decimals, 0, 6); }

std::int32_t RoundingMultiplier(int Decimals) {
  std::int32_t multiplier = 1;
  for (int i = 0; i < ExchangeDecimals(Decimals); ++i) multiplier *= 10;
  return multiplier;
}
