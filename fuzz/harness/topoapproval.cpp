// The approval answer of an objects database's interface program
// (topo/store/objexchange.h ParseApprovalAnswer): read from its bytes and
// from a file holding them, the two readings agree, and an approval comes
// only from a first line whose first blank-separated token is 100 (a
// plus sign and leading zeros allowed).
//
// Input: the answer file's bytes.
#include <algorithm>
#include <cstdint>
#include <string>

#include "fuzz_common.h"
#include "topo/store/objexchange.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const bool approved = ParseApprovalAnswer(bytes);
  if (approved) {
    // The first token, without a plus sign and leading zeros, is "100".
    const std::string first = bytes.substr(0, bytes.find_first_of("\r\n"));
    std::size_t start = first.find_first_not_of(" \t");
    fuzz::Check(start != std::string::npos, "approved by a blank line");
    const std::size_t end = std::min(first.find_first_of(" \t", start), first.size());
    if (first[start] == '+') ++start;
    while (start + 1 < end && first[start] == '0') ++start;
    fuzz::Check(first.substr(start, end - start) == "100", "approved without 100 first");
  }
  const std::string path = fuzz::PutFile("tv_a1.ip", bytes);
  std::string read;
  fuzz::Check(ReadExchangeAnswerBytes(path, read), "the answer file could not be read");
  fuzz::Check(ParseApprovalAnswer(read) == approved, "the file and its bytes read differently");
  return 0;
}
