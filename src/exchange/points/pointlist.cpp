/*
 * Reads and writes the three-part lines of the point lists; each reader takes its parts left to
 * right through one cursor and stops at the first that fails.
 */
#include "exchange/points/pointlist.h"

#include "exchange/text/sublayertext.h"
#include "exchange/text/textnumbers.h"

namespace {

// The width of the Y column of a spot-height line.
constexpr int kYWidth = 17;

}  // namespace

// On false, Out may already hold the parts read before the failing one.
bool ParseTextPointLine(std::string_view Line, TPointLine& Out) {
  TExchangeCursor C(Line);
  return C.NextToken(Out.Text) && C.NextReal(Out.X) && C.NextReal(Out.Y);
}

bool ParseSpotHeightLine(std::string_view Line, TPointLine& Out) {
  TExchangeCursor C(Line);
  return C.NextReal(Out.X) && C.NextReal(Out.Y) && C.NextToken(Out.Text);
}

void WriteSpotHeightLine(std::string& Out, double X, double Y, std::string_view Text, int D) {
  AppendFixed(Out, X, 0, D);
  Out += ' ';
  AppendFixed(Out, Y, kYWidth, D);
  Out += ' ';
  Out += Text;
}
