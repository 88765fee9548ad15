/*
 * Maps the setting to a coding number and recodes texts between that coding and the program's own,
 * the two directions differing only in argument order.
 */
#include "exchange/dxf/letters.h"

int DxfLettersStandard(std::int32_t Setting) {
  switch (Setting) {
    case 1:
      return kDxfLettersCp852;
    case 2:
      return kDxfLettersPlain;
    default:
      return kDxfLettersCp1250;
  }
}

std::string ToDxfLetters(std::string_view Text, int Standard) {
  return RecodePolishLetters(Text, kDxfLettersCp1250, Standard);
}

std::string FromDxfLetters(std::string_view Text, int Standard) {
  return RecodePolishLetters(Text, Standard, kDxfLettersCp1250);
}
