// The numbering answer of an objects database's interface program
// (topo/store/objexchange.h ParseNumberingAnswer): read from its bytes and
// from a file holding them, the two readings agree; an answer is read only
// from a file of at least two lines, and its number is one line within the
// line bound.
//
// Input: the answer file's bytes.
#include <cstdint>
#include <string>

#include "fuzz_common.h"
#include "topo/store/objexchange.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  TNumberingAnswer answer;
  const bool read = ParseNumberingAnswer(bytes, answer);
  if (read) {
    fuzz::Check(bytes.find_first_of("\r\n") != std::string::npos, "an answer of one line read");
    fuzz::Check(answer.Number.find_first_of("\r\n") == std::string::npos, "a line end in the number");
    // Recoding to UTF-8 makes a byte at most three.
    fuzz::Check(answer.Number.size() <= 3 * kMaxExchangeLine, "a number beyond the line bound");
  }
  const std::string path = fuzz::PutFile("tv_q1.ik", bytes);
  std::string again;
  fuzz::Check(ReadExchangeAnswerBytes(path, again), "the answer file could not be read");
  TNumberingAnswer fromFile;
  fuzz::Check(ParseNumberingAnswer(again, fromFile) == read, "the file and its bytes read differently");
  if (read)
    fuzz::Check(fromFile.Status == answer.Status && fromFile.Number == answer.Number,
                "the file and its bytes give different answers");
  return 0;
}
