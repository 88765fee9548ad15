// The answer of an interface program to the selection window
// (interfaces/protocol.h): read from its bytes and from a file holding them,
// the two readings agree, and a list file read is a line of at most
// kMaxAnswerLine bytes before its recoding, with no line end in it.
//
// Input: the answer file's bytes.
#include <cstdint>
#include <string>

#include "fuzz_common.h"
#include "interfaces/protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string list;
  const bool read = ParseSelectionAnswer(bytes, list);
  if (read) {
    fuzz::Check(list.find('\n') == std::string::npos && list.find('\r') == std::string::npos,
                "a line end in the list file's name");
    // Recoding to UTF-8 makes a byte at most three.
    fuzz::Check(list.size() <= 3 * kMaxAnswerLine, "a list file's name longer than a line");
  }
  const std::string path = fuzz::PutFile("answer.no", bytes);
  std::string fromFile;
  fuzz::Check(ReadSelectionAnswer(path, fromFile) == read, "the file and its bytes read differently");
  if (read) fuzz::Check(fromFile == list, "the file and its bytes give different list files");
  return 0;
}
