// The answer of an interface program to an information query
// (interfaces/answerwnd.h): read from its bytes and from a file holding
// them, the two readings agree, the file is deleted exactly when it was
// read, the reading keeps within its bounds, and the markup of every line
// read splits into stretches that give the line back without its marks.
//
// Input: the answer file's bytes.
#include <cstdint>
#include <string>

#include "fuzz_common.h"
#include "interfaces/answerwnd.h"
#include "platform/files/files.h"

namespace {

// Line without its marks: each "~" with the character after it taken out.
std::string Unmarked(const std::string& Line) {
  std::string text;
  for (std::size_t i = 0; i < Line.size();) {
    if (Line[i] != '~') {
      text += Line[i++];
      continue;
    }
    ++i;
    if (i == Line.size()) break;
    // The character after the mark goes whole: a lead byte with its
    // continuation bytes.
    ++i;
    while (i < Line.size() && (static_cast<unsigned char>(Line[i]) & 0xC0) == 0x80) ++i;
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  TInterfaceAnswer answer;
  const bool read = ParseInterfaceAnswer(bytes, answer);
  fuzz::Check(answer.Width >= 0 && answer.Height >= 0, "a negative window size");
  fuzz::Check(answer.Blocks.size() <= kMaxInterfaceAnswerBlocks, "more blocks than the bound");
  std::size_t lines = 0;
  for (const TInterfaceElem& block : answer.Blocks) {
    fuzz::Check(block.Title.find_first_of("\r\n") == std::string::npos, "a line end in a title");
    // Recoding to UTF-8 makes a byte at most three.
    fuzz::Check(block.Title.size() <= 3 * kMaxInterfaceAnswerLine, "a title longer than a line");
    for (const std::string& line : block.Lines) {
      fuzz::Check(line.find_first_of("\r\n") == std::string::npos, "a line end in a text line");
      fuzz::Check(line.size() <= 3 * kMaxInterfaceAnswerLine, "a text line longer than the bound");
      std::string joined;
      for (const TMarkupRun& run : MarkupRuns(line)) {
        fuzz::Check(!run.Text.empty(), "an empty stretch");
        fuzz::Check(run.Text.find('~') == std::string::npos, "a mark left in a stretch");
        joined += run.Text;
      }
      fuzz::Check(joined == Unmarked(line), "the stretches do not give the line back");
    }
    lines += block.Lines.size();
  }
  fuzz::Check(lines <= kMaxInterfaceAnswerLines, "more text lines than the bound");
  if (!read) fuzz::Check(answer.Blocks.empty() && answer.Width == 0, "a refused answer with content");

  const std::string path = fuzz::PutFile("answer.n", bytes);
  TInterfaceAnswer fromFile;
  fuzz::Check(ReadInterfaceAnswer(path, fromFile) == read, "the file and its bytes read differently");
  fuzz::Check(platform::FileExists(path) != read, "the file deleted when not read, or kept when read");
  if (read) {
    fuzz::Check(fromFile.Width == answer.Width && fromFile.Height == answer.Height &&
                    fromFile.Convert == answer.Convert && fromFile.Blocks == answer.Blocks,
                "the file and its bytes give different answers");
  }
  return 0;
}
