// The answer of a search interface program to the cadastral view
// (cadastre/view/searchanswer.h): read from its bytes and from a file
// holding them, the two readings agree; a known type read has its numbers,
// none empty or longer than a line after its recoding, with no line end in
// them, and a directory only for the types of another base.
//
// Input: the answer file's bytes.
#include <cstdint>
#include <string>

#include "cadastre/view/searchanswer.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  TSearchAnswer answer;
  const bool read = ParseSearchAnswer(bytes, answer);
  if (read && KnownSearchAnswerType(answer.Type)) {
    for (const std::string& item : answer.Items) {
      fuzz::Check(!item.empty(), "an empty number");
      fuzz::Check(item.find('\n') == std::string::npos, "a line end in a number");
      // Recoding to UTF-8 makes a byte at most three.
      fuzz::Check(item.size() <= 3 * kMaxSearchAnswerLine, "a number longer than a line");
    }
    fuzz::Check(SearchAnswerOfExternalBase(answer.Type) || answer.ExternalDir.empty(),
                "a directory in an answer of the searched base");
  }
  if (read && !KnownSearchAnswerType(answer.Type))
    fuzz::Check(answer.Items.empty() && answer.ExternalDir.empty(), "an unknown type read past its first line");
  const std::string path = fuzz::PutFile("answer.nz", bytes);
  TSearchAnswer fromFile;
  const TSearchAnswerRead fileRead = ReadSearchAnswerFile(path, fromFile);
  fuzz::Check(fileRead != TSearchAnswerRead::CannotOpen, "the answer file could not be opened");
  fuzz::Check((fileRead == TSearchAnswerRead::Read) == read, "the file and its bytes read differently");
  if (read) {
    fuzz::Check(fromFile.Type == answer.Type && fromFile.ExternalDir == answer.ExternalDir &&
                    fromFile.Items == answer.Items,
                "the file and its bytes give different answers");
  }
  return 0;
}
