// The numbers of the layer exchange text files: reals in fixed-point
// notation with D decimals and integers, each right-aligned in a field of
// width W (a longer value is written whole), always with "." as the decimal
// point whatever the locale; and the reading of one token as an integer,
// which must convert completely (reals are read by the line cursor of
// sublayertext.h).
//
// Plain functions; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The most decimals a writer takes; more are written as this many.
inline constexpr int kExchangeMaxDecimals = 6;

// Appends V with D decimals (0 to kExchangeMaxDecimals; no decimal point for
// 0), rounded to nearest, padded on the left with blanks to Width. A value
// that is not finite is written as 0.
void AppendFixed(std::string& Out, double V, int Width, int D);
// Appends V in decimal, padded on the left with blanks to Width.
void AppendInteger(std::string& Out, std::int64_t V, int Width);

// The token as a decimal 32-bit integer (optional "-"); false when it does
// not convert completely or does not fit.
bool TokenToInt(std::string_view Token, std::int32_t& V);
