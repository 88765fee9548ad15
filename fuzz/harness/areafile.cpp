// The area file of the building-area extraction as the transfer to objects
// reads it (topo/store/areafile.h TAreaFileReader): read from its text and
// from a file holding it, the two readings agree; no area is handed out
// after one whose "-1" was never read; each object line is one line without
// blanks around it; there are never more areas, nor more element numbers,
// than lines; a second reader over the same text reads the same.
//
// Input: the file's bytes after its header line (code page 1250).
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/storage/fileopener.h"
#include "fuzz_common.h"
#include "platform/files/codepage.h"
#include "topo/store/areafile.h"

namespace {

std::vector<TAreaFileEntry> ReadAll(TLineSourceI& Lines) {
  std::vector<TAreaFileEntry> areas;
  TAreaFileReader reader(Lines);
  TAreaFileEntry entry;
  while (reader.Next(entry)) areas.push_back(entry);
  // Once ended, the reader stays ended.
  fuzz::Check(!reader.Next(entry), "a reader that ended read on");
  return areas;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string text = platform::Cp1250ToUtf8(bytes);
  TTextLineSource source(text);
  const std::vector<TAreaFileEntry> areas = ReadAll(source);

  std::size_t lines = 0;
  for (char c : bytes) lines += c == '\n';
  lines += !bytes.empty() && bytes.back() != '\n';
  std::size_t elements = 0;
  for (std::size_t i = 0; i < areas.size(); ++i) {
    const TAreaFileEntry& a = areas[i];
    fuzz::Check(a.Ended || i + 1 == areas.size(), "an area after one that did not end");
    fuzz::Check(a.ObjectLine.find('\n') == std::string::npos, "a line end in an object line");
    const std::string& trimmed = a.ObjectLine;
    fuzz::Check(trimmed.empty() || (trimmed.front() != ' ' && trimmed.front() != '\t' && trimmed.back() != ' ' &&
                                    trimmed.back() != '\t'),
                "blanks around an object line");
    elements += a.Elements.size();
  }
  fuzz::Check(areas.size() <= lines, "more areas than lines");
  fuzz::Check(elements <= lines, "more element numbers than lines");

  TTextLineSource again(text);
  fuzz::Check(ReadAll(again) == areas, "a second reading differs");

  const std::string path = fuzz::PutFile("Obj.txt", bytes);
  TTextFile file(path);
  FileOpener().ResetText(file);
  TTextFileLineSource fromFile(file);
  fuzz::Check(ReadAll(fromFile) == areas, "the file and its text read differently");
  return 0;
}
