// Point-list lines (exchange/points/pointlist.h): the "text X Y" lines of
// the text and symbol import and the "X Y text" lines of the spot heights.
// Every line is parsed or refused; an accepted line gives a text of one
// token (no blank, beginning where a token may) and coordinates within the
// record bound. Its values written by the spot-height exporter's line writer
// and read back give the same text and the coordinates within the rounding
// of the decimals written, and written again give the same line.
//
// Input: a choice byte (bit 0: a spot-height list, else a text list; bits
// 1-3: the decimals, 7 as 6), then the lines.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "exchange/points/pointlist.h"
#include "fuzz_common.h"
#include "objects/saverecord.h"

namespace {

bool Near(double A, double B, int D) {
  return std::fabs(A - B) <= 0.5 * std::pow(10.0, -D) + 1e-7;
}

void OneLine(bool SpotHeights, int D, std::string_view Line) {
  TPointLine First;
  const bool Ok = SpotHeights ? ParseSpotHeightLine(Line, First) : ParseTextPointLine(Line, First);
  if (!Ok) return;
  fuzz::Check(!First.Text.empty(), "an empty text taken");
  fuzz::Check(First.Text.find_first_of(" \t") == std::string_view::npos, "a text with a blank");
  fuzz::Check(First.Text.data() >= Line.data() && First.Text.data() + First.Text.size() <= Line.data() + Line.size(),
              "a text outside its line");
  fuzz::Check(std::fabs(First.X) <= kMaxRecordCoordinate && std::fabs(First.Y) <= kMaxRecordCoordinate,
              "a coordinate beyond the record bound");
  const std::string Text(First.Text);
  std::string Line1;
  WriteSpotHeightLine(Line1, First.X, First.Y, Text, D);
  TPointLine Second;
  fuzz::Check(ParseSpotHeightLine(Line1, Second), "a written line does not read back: " + Line1);
  fuzz::Check(Second.Text == Text, "a text changed by a round: " + Line1);
  fuzz::Check(Near(First.X, Second.X, D) && Near(First.Y, Second.Y, D), "coordinates moved by a round: " + Line1);
  std::string Line2;
  WriteSpotHeightLine(Line2, Second.X, Second.Y, std::string(Second.Text), D);
  fuzz::Check(Line1 == Line2, "a line written again otherwise: " + Line1 + " / " + Line2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Choices in(data, size);
  const std::uint8_t c = in.Byte();
  const bool SpotHeights = (c & 1) != 0;
  const int D = std::min((c >> 1) & 7, 6);
  const std::string_view Rest(reinterpret_cast<const char*>(in.Rest()), in.RestSize());
  std::size_t Start = 0;
  int Lines = 0;
  while (Start <= Rest.size() && Lines < 200) {
    std::size_t End = Rest.find('\n', Start);
    if (End == std::string_view::npos) End = Rest.size();
    std::string_view Line = Rest.substr(Start, End - Start);
    if (!Line.empty() && Line.back() == '\r') Line.remove_suffix(1);
    if (Line.size() <= 4096) OneLine(SpotHeights, D, Line);
    ++Lines;
    Start = End + 1;
  }
  return 0;
}
