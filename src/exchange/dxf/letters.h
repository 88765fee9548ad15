// The standards of Polish letters in DXF texts: the number of the coding of
// the 18 letters (foundation/text/polishletters.h) a DXF file's texts are
// written and read in, chosen by the setting "Standard polskich liter w
// DXF". Texts stay UTF-8 in memory; a recoded text holds, per letter, the
// character whose code page 1250 byte is the letter's code in the standard,
// so that the file boundary's conversion writes the standard's bytes.
//
// Pure functions: any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/text/polishletters.h"

inline constexpr int kDxfLettersCp1250 = pcCp1250;  // 4, the program's own
inline constexpr int kDxfLettersCp852 = pcCp852;    // 3
inline constexpr int kDxfLettersPlain = pcPlain;    // 1, without diacritics

// The standard of the setting's value: 0 → 4, 1 → 3, 2 → 1; other values
// count as 0.
int DxfLettersStandard(std::int32_t Setting);

// Text (the program's letters) in Standard, for writing into a DXF file.
std::string ToDxfLetters(std::string_view Text, int Standard);
// A DXF file's text in Standard back in the program's letters (standard 1
// changes nothing: plain letters cannot be told from ordinary text).
std::string FromDxfLetters(std::string_view Text, int Standard);
