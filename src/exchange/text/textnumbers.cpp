/*
 * Formats numbers into a stack buffer with std::to_chars and appends them right-aligned to the
 * caller's string, and reads one integer token with std::from_chars; both calls ignore the locale.
 */
#include "exchange/text/textnumbers.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace {

void AppendPadded(std::string& Out, const char* First, const char* Last, int Width) {
  const auto Length = static_cast<int>(Last - First);
  if (Width > Length) Out.append(static_cast<std::size_t>(Width - Length), ' ');
  Out.append(First, Last);
}

}  // namespace

void AppendFixed(std::string& Out, double V, int Width, int D) {
  if (D < 0) D = 0;
  if (D > kExchangeMaxDecimals) D = kExchangeMaxDecimals;
  if (!std::isfinite(V)) V = 0;
  // A finite double in fixed notation has at most 309 digits before the
  // point.
  char Buffer[400];
  // The longest result, sign, 309 digits, point and 6 decimals, is 317 characters, so the call
  // fits the buffer and R.ec needs no check.
  const auto R = std::to_chars(Buffer, Buffer + sizeof Buffer, V, std::chars_format::fixed, D);
  AppendPadded(Out, Buffer, R.ptr, Width);
}

void AppendInteger(std::string& Out, std::int64_t V, int Width) {
  char Buffer[24];
  const auto R = std::to_chars(Buffer, Buffer + sizeof Buffer, V);
  AppendPadded(Out, Buffer, R.ptr, Width);
}

bool TokenToInt(std::string_view Token, std::int32_t& V) {
  if (Token.empty()) return false;
  std::int32_t X = 0;
  const auto R = std::from_chars(Token.data(), Token.data() + Token.size(), X);
  // from_chars stops at the first character it cannot use: "12a" gives 12 without an error, so the
  // end pointer is compared too.
  if (R.ec != std::errc() || R.ptr != Token.data() + Token.size()) return false;
  V = X;
  return true;
}
