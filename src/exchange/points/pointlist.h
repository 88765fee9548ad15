// The lines of the point lists: a text or symbol list holds one text, X and
// Y a line ("text X Y"), a spot-height list X, Y and a text ("X Y text").
// Tokens are split as the exchange files are read (TExchangeCursor of
// exchange/text/sublayertext.h: blanks and tabs separate them, a token
// begins at a character of the word start set), so a text is one token and
// holds no blank; tokens after the three are ignored. Reals are plain
// decimals with "." within the coordinate bound of the layer records.
//
// Lines are bytes in code page 1250, as the records keep their texts: nothing
// is converted. The views a reader returns point into the line.
//
// Plain functions and values; any thread.
#pragma once

#include <string>
#include <string_view>

struct TPointLine {
  std::string_view Text;
  double X = 0;
  double Y = 0;
};

// "text X Y": false when a part is missing or a number does not convert.
bool ParseTextPointLine(std::string_view Line, TPointLine& Out);
// "X Y text": likewise.
bool ParseSpotHeightLine(std::string_view Line, TPointLine& Out);

// Appends a spot-height line without its line end: X with D decimals (0 to
// 6, no decimal point for 0) and no padding, a blank, Y with D decimals
// right-aligned in 17 characters, a blank, the text as it is.
void WriteSpotHeightLine(std::string& Out, double X, double Y, std::string_view Text, int D);
