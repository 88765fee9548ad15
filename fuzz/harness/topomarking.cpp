// The marking answer of an objects database's interface program
// (topo/store/objexchange.h ParseMarkingAnswer): read from its bytes and
// from a file holding them, the two readings agree; a refused answer marks
// nothing (a body error keeps the objects before it); every object marked
// has a colour of the palette, no line end in its code or identifier, an
// identifier within its bound, and there are never more objects than pairs
// of lines; the filter name keeps its bound and has no blanks around it;
// the standard colours stay unless a palette line set them.
//
// Input: the answer file's bytes.
#include <algorithm>
#include <cstdint>
#include <string>

#include "foundation/text/numtext.h"
#include "fuzz_common.h"
#include "topo/store/objexchange.h"

namespace {

std::size_t Chars(const std::string& Text) {
  return static_cast<std::size_t>(
      std::count_if(Text.begin(), Text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool NoLineEnd(const std::string& Text) { return Text.find_first_of("\r\n") == std::string::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const TMarkingAnswer answer = ParseMarkingAnswer(bytes);
  if (answer.Error != TMarkingError::None && answer.Error != TMarkingError::BadBody)
    fuzz::Check(answer.Items.empty(), "a refused answer marks objects");
  const std::size_t lines = ExchangeAnswerLines(bytes).size();
  fuzz::Check(answer.Items.size() * 2 <= lines, "more objects than pairs of lines");
  for (const TMarkingItem& item : answer.Items) {
    fuzz::Check(std::find(answer.Palette.begin(), answer.Palette.end(), item.Colour) != answer.Palette.end(),
                "a colour that is not in the palette");
    fuzz::Check(NoLineEnd(item.Code) && NoLineEnd(item.Identifier), "a line end in a name");
    fuzz::Check(Chars(item.Identifier) <= kMaxMarkingIdentifier, "an identifier beyond its bound");
  }
  fuzz::Check(Chars(answer.Filter) <= kMaxMarkingFilter, "a filter name beyond its bound");
  fuzz::Check(answer.Filter.empty() || (answer.Filter.front() != ' ' && answer.Filter.back() != ' '),
              "blanks around the filter name");
  if (bytes.find("PALETA") == std::string::npos)
    for (std::uint16_t i = 0; i < 16; ++i) fuzz::Check(answer.Palette[i] == StdColor(i), "a standard colour lost");

  const std::string path = fuzz::PutFile("tv_a1.nz", bytes);
  std::string read;
  fuzz::Check(ReadExchangeAnswerBytes(path, read), "the answer file could not be read");
  const TMarkingAnswer fromFile = ParseMarkingAnswer(read);
  fuzz::Check(fromFile.Error == answer.Error && fromFile.Items == answer.Items &&
                  fromFile.Palette == answer.Palette && fromFile.Filter == answer.Filter &&
                  fromFile.Statistics == answer.Statistics && fromFile.Markers == answer.Markers,
              "the file and its bytes read differently");
  return 0;
}
