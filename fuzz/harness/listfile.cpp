// The list files of the selection window (cadbase/loading/listfile.h), read
// from disk and each line parsed: every file of the input's size is read, no
// more lines than line ends and one, no line end in a line; a comment line
// starts with ";"; a parcel or point line has a name from a letter or digit
// to before a space, found in its line after a kind letter and a space; a
// second parse gives the same. The raw bytes, not valid UTF-8, parse as one
// line without a crash.
//
// Input: the file.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cadbase/loading/listfile.h"
#include "fuzz_common.h"

namespace {

bool IsLineEnd(char C) { return C == '\r' || C == '\n'; }

void CheckLine(std::string_view Line) {
  const TListLine parsed = ParseListLine(Line);
  const TListLine again = ParseListLine(Line);
  fuzz::Check(again.Kind == parsed.Kind && again.Name == parsed.Name, "a second parse differs");
  switch (parsed.Kind) {
    case TListLineKind::Comment:
      fuzz::Check(!Line.empty() && Line.front() == ';', "a comment not starting with \";\"");
      break;
    case TListLineKind::Lot:
    case TListLineKind::Point: {
      const std::string& name = parsed.Name;
      fuzz::Check(!name.empty(), "a line with an empty name");
      fuzz::Check(name.find(' ') == std::string::npos, "a name with a space");
      fuzz::Check(NameLetterOrDigitLength(name, 0) > 0,
                  "a name not starting with a letter or digit");
      const std::size_t kind = Line.find_first_of(parsed.Kind == TListLineKind::Lot ? "Dd" : "Pp");
      fuzz::Check(kind != std::string_view::npos && Line.find_first_of("DdPp") == kind,
                  "a kind other than the first kind letter's");
      const std::size_t space = Line.find(' ', kind);
      fuzz::Check(space != std::string_view::npos, "a name without a space after the kind");
      const std::size_t at = Line.find(name, space + 1);
      fuzz::Check(at != std::string_view::npos, "a name not after the kind word");
      fuzz::Check(at + name.size() == Line.size() || Line[at + name.size()] == ' ',
                  "a name not ending at a space or the line's end");
      break;
    }
    case TListLineKind::Bad:
      fuzz::Check(parsed.Name.empty(), "a malformed line with a name");
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string path = fuzz::PutFile("lista.txt", data, size);
  std::vector<std::string> lines;
  fuzz::Check(ReadListFileLines(path, lines), "a small list file not read");
  const auto ends = std::count_if(bytes.begin(), bytes.end(), IsLineEnd);
  fuzz::Check(static_cast<std::ptrdiff_t>(lines.size()) <= ends + 1,
              "more lines than line ends and one");
  fuzz::Check(!lines.empty() || size == 0, "a file with bytes and no lines");
  for (const std::string& line : lines) {
    fuzz::Check(std::none_of(line.begin(), line.end(), IsLineEnd), "a line end in a line");
    CheckLine(line);
  }
  ParseListLine(bytes);

  fuzz::RemoveFile("lista.txt");
  fuzz::Check(!ReadListFileLines(path, lines) && lines.empty(), "a missing list file read");
  return 0;
}
